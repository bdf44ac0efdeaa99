// The level's frame tick and its tick groups; the frame ticks of actors,
// controllers, player controllers, pawns and line-of-sight triggers.
#include <cmath>

#include "engine/KvTimers.h"
#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "engine/XnEngine.h"
#include "engine/XnInteractionMaster.h"
#include "world/XnBulletTracer.h"
#include "mesh/XnMeshInstance.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "mesh/XnSkeletalMeshInstance.h"

// Advances one level by a frame: the level tick keeps level time, then ticks actors in three
// groups, group 2 every frame and groups 0 and 1 in turn, or runs a reduced pass while paused. An
// actor's tick returns 1 when it is done and 0 when its owner, or a pawn's controller, has not
// ticked yet; the caller then retries it later in the same pass. "Already ticked" is a parity
// match: bTicked is compared with the running group's Parity, which is flipped after the pass
// instead of clearing every actor. The actor code then picks a path by network role, through
// script event, state code, timers and physics.
INT g_bInitialFadeFromBlack = 1;

namespace
{
// The delta the actors get: at least 0.0005 s, below 0.4 s (which also
// catches a delta that is not a number).
FLOAT ClampDelta(FLOAT Delta)
{
    // For example 0 or a negative delta gives 0.0005, 0.02 passes unchanged and a 1.5 s hitch
    // gives 0.4.
    if (Delta < 0.0005f)
        return 0.0005f;
    if (!(Delta < 0.4f))
        return 0.4f;
    return Delta;
}

BYTE FlipParity(BYTE Parity)
{
    return Parity == 0 ? 1 : 0;
}

// Puts the actor at the head of the level's retry list, which holds deferred actors as well as
// whatever the name suggests. Nodes live on GEngineMem and are released when ULevel::Tick pops its
// mark, so the list must not outlive the tick.
void PushNewlySpawned(ULevel* Level, AActor* Actor)
{
    FActorLink* Link = New<FActorLink>(GEngineMem);
    Link->Actor = Actor;
    Link->Next = Level->NewlySpawned;
    Level->NewlySpawned = Link;
}

// Lists an index into Actors, not a pointer, so that the retry can look the actor up again and
// test it afresh. Entries go in at the head, so each retry pass walks them in reverse order.
void PushDeferred(ULevel* Level, INT Index)
{
    FDeferredTick* Entry = New<FDeferredTick>(GEngineMem);
    Entry->Index = Index;
    Entry->Next = Level->DeferredTicks;
    Level->DeferredTicks = Entry;
}

// Ticks an actor in the paused frame; a deferred one is listed to tick again
// once, as its own owner check may already have listed it (two nodes per
// deferral would double the list at every pass).
INT TickPaused(ULevel* Level, AActor* Actor, FLOAT DeltaSeconds, ELevelTick TickType)
{
    // Tick may have listed the actor itself through CheckOwnerUpdated. An unchanged head, or a
    // head for another actor, means it did not, and only then is a node added.
    const FActorLink* const Before = Level->NewlySpawned;
    const INT Result = Actor->Tick(DeltaSeconds, TickType);
    if (!Result && (Level->NewlySpawned == Before || Level->NewlySpawned->Actor != Actor))
        PushNewlySpawned(Level, Actor);
    return Result;
}

// Whether nothing blocks the line from Start to End (world geometry, level
// and movers, zero extent, stopping at the first hit).
UBOOL ClearLine(ULevel* Level, AActor* Source, const FVector& Start, const FVector& End)
{
    if (!Level)
        return 1;
    FCheckResult Hit(1.0f);
    // The call takes the end point before the start point. Its nonzero result means that nothing
    // was hit.
    return Level->SingleLineCheck(Hit, Source, End, Start,
                                  TRACE_StopAtFirstHit | TRACE_WorldGeometry | TRACE_Level | TRACE_Movers,
                                  FVector(0, 0, 0));
}

// Zeroes the controller's input floats (property flag 0x4).
void ClearInputFloats(APlayerController* Controller)
{
    // The iterator also visits inherited properties, and each value is written through its raw
    // offset in the object, so the controller must really be of the class being iterated.
    for (TFieldIterator<UFloatProperty> It(Controller->GetClass()); It; ++It)
        if (It->PropertyFlags & PF_Input)
            *(FLOAT*)((BYTE*)Controller + It->Offset) = 0.0f;
}

void SendDeltaEvent(UObject* Object, FName Name, FLOAT DeltaSeconds)
{
    // ProcessEvent reads the parameters as raw memory, so this struct has to match the script
    // function's parameter layout: a single float.
    struct
    {
        FLOAT DeltaTime;
    } Parms{DeltaSeconds};
    Object->ProcessEvent(Object->FindFunctionChecked(Name), &Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	The level tick.
-----------------------------------------------------------------------------*/

UBOOL ULevel::IsPaused()
{
    // Level time stands still while this holds, so a pause lasts until Pauser is cleared or
    // PauseDelay is moved past the current time. A level without info is never paused.
    ALevelInfo* Info = GetLevelInfo();
    return Info && Info->Pauser && TimeSeconds >= Info->PauseDelay;
}

void ULevel::Tick(ELevelTick TickType, FLOAT DeltaSeconds)
{
    ALevelInfo* Info = GetLevelInfo();
    // A level without its level info has no time to keep.
    if (!Info)
        return;
    // Both marks are popped at the end of the tick, which releases in one go every list node
    // allocated from GEngineMem during it.
    FMemStackMark MemMark(GMem);
    FMemStackMark EngineMemMark(GEngineMem);

    GInitRunaway();
    InTick = 1;
    const INT InitialFade = g_bInitialFadeFromBlack;

    // The tracers get the delta as passed in, before dilation and clamping.
    if (BulletTracers)
        BulletTracers->Update(DeltaSeconds);
    if (Hash)
        Hash->Tick();

    // Level time takes the dilated delta unclamped, while actors get the clamped one: a 1 s hitch
    // at dilation 1 moves TimeSeconds by 1.0 but actors by 0.4.
    DeltaSeconds *= Info->TimeDilation;
    // Script sets the dilation: a delta that is negative or not finite
    // never moves the level time.
    if (!IsPaused() && std::isfinite(DeltaSeconds) && DeltaSeconds >= 0.0f)
        TimeSeconds += DeltaSeconds;
    Info->TimeSeconds = TimeSeconds;
    UpdateTime(Info);

    if (Info->bTickPlayersOnly)
        TickType = LEVELTICK_ViewportsOnly;
    if (Info->NetMode == 0 && Info->Game && InitialFade)
        Info->Game->ProcessEvent(Info->Game->FindFunctionChecked(FName("ResetRoundTime")), nullptr);

    DeltaSeconds = ClampDelta(DeltaSeconds);
    Info->FrameDeltaTime = DeltaSeconds;

    // Asked again because time may just have moved past PauseDelay: with a delay of 10.0, a time
    // of 9.99 and a delta of 0.02, the clock reaches 10.01 and this same frame already runs as
    // paused.
    const UBOOL bPaused = IsPaused();
    if (TickType != LEVELTICK_TimeOnly && !bPaused)
    {
        // A one-shot list: it is emptied after the loop, so a pawn must be added again to get
        // another TickNext. A paused frame leaves the list as it is.
        for (INT i = 0; i < TickNextPawns.Num(); i++)
            if (APawn* Pawn = TickNextPawns(i))
                if (!Pawn->bDeleteMe)
                    Pawn->TickNext(DeltaSeconds, TickType);
        // The storage stays for the next frame.
        TickNextPawns.Count = 0;
        NewlySpawned = nullptr;

        CurrentTickGroup = 2;
        TickGroups[2].PendingDelta = DeltaSeconds;
        TickGroup(TickType, DeltaSeconds);

        // Groups 0 and 1 alternate, each ticking every second running frame with the time it has
        // saved up. At 0.02 s a frame both gain 0.02 each frame, and the one whose turn it is
        // ticks with 0.04. As the clamp is per frame, that sum can reach 0.8.
        CurrentAIGroup = CurrentAIGroup ? 0 : 1;
        CurrentTickGroup = CurrentAIGroup;
        TickGroups[0].PendingDelta += DeltaSeconds;
        TickGroups[1].PendingDelta += DeltaSeconds;
        // FrameDeltaTime has to agree with the delta the group's actors receive, so it holds the
        // saved-up sum during this pass and goes back to the frame's delta afterwards.
        Info->FrameDeltaTime = TickGroups[CurrentAIGroup].PendingDelta;
        TickGroup(TickType, TickGroups[CurrentAIGroup].PendingDelta);
        Info->FrameDeltaTime = DeltaSeconds;

        // After the flip, members that ticked no longer match their group's Parity and so count as
        // not yet ticked for its next pass. Only the groups that ran are flipped; flipping the
        // waiting one would upset its members' marks.
        TickGroups[CurrentAIGroup].Parity = FlipParity(TickGroups[CurrentAIGroup].Parity);
        TickGroups[2].Parity = FlipParity(TickGroups[2].Parity);
        TickGroups[CurrentAIGroup].PendingDelta = 0.0f;
    }
    else if (bPaused)
    {
        NewlySpawned = nullptr;
        // GroupParity reads the current group, so in the paused pass all owner checks go by group
        // 2, whatever group an actor belongs to.
        CurrentTickGroup = 2;
        INT Progress = 1;
        for (INT i = iFirstDynamicActor; i < Actors.Num(); i++)
        {
            AActor* Actor = Actors(i);
            if (!Actor)
                continue;
            APlayerController* Player = Cast<APlayerController>(Actor);
            if (Player && Player->Player)
            {
                // Players with a viewport still have their input read while paused, but their
                // controller does not tick. The floats are cleared only after the PlayerInput
                // event has had its chance to use them.
                Player->Player->ReadInput(DeltaSeconds);
                if (Player->PlayerInput)
                    SendDeltaEvent(Player->PlayerInput, FName(NAME_PlayerInput), DeltaSeconds);
                ClearInputFloats(Player);
                Player->bTicked = TickGroups[2].Parity;
            }
            else if (Actor->bTickWhilePaused && !Actor->bDeleteMe)
            {
                // Some early returns in Tick do not set bTicked to this parity, so it is set here;
                // otherwise the retry loop below could tick a listed actor twice.
                if (TickPaused(this, Actor, DeltaSeconds, TickType))
                    Actor->bTicked = TickGroups[2].Parity;
            }
        }
        // Each pass detaches the whole list, and actors that are still waiting list themselves
        // anew. A pass in which nobody ticks ends the loop, so two actors waiting on each other
        // cannot hang the frame. Progress starts at 1 to let the first pass run.
        while (NewlySpawned && Progress)
        {
            FActorLink* Link = NewlySpawned;
            NewlySpawned = nullptr;
            Progress = 0;
            for (; Link; Link = Link->Next)
            {
                AActor* Actor = Link->Actor;
                if (Actor->bTicked == TickGroups[2].Parity || Actor->bDeleteMe)
                    continue;
                if (!Actor->bTickWhilePaused)
                    Actor->bTicked = FrameParity & 1;
                else if (TickPaused(this, Actor, DeltaSeconds, TickType))
                    Progress++;
            }
        }
        TickGroups[2].Parity = TickGroups[CurrentAIGroup].Parity ? 0 : 1;
    }

    // Runs in paused frames too, with the dilated and clamped delta.
    if (Engine && Engine->Client && Engine->Client->InteractionMaster)
        Engine->Client->InteractionMaster->MasterProcessTick(DeltaSeconds);

    FrameParity = FrameParity == 0 ? 1 : 0;
    InTick = 0;

    MemMark.Pop();
    EngineMemMark.Pop();
    // The nodes were released with the mark above, so both heads must be cleared or the next user
    // would follow dangling pointers.
    NewlySpawned = nullptr;
    DeferredTicks = nullptr;
    CleanupDestroyed(0);
}

void ULevel::TickGroup(ELevelTick TickType, FLOAT DeltaSeconds)
{
    LevelGroup& G = TickGroups[CurrentTickGroup];
    if (G.GroupActors.Num() == 0)
        return;
    // Keep is the write position for compacting the index list in place. It never passes the read
    // position, and an entry that is not written back, such as one for a deleted actor, drops out
    // of the group.
    INT Keep = 0;
    INT Progress = 0;

    // The count is read at every step: actors spawned into the group during
    // the pass tick in it.
    for (INT k = 0; k < G.GroupActors.Num(); k++)
    {
        const INT Idx = G.GroupActors(k);
        AActor* Actor = Idx >= 0 && Idx < Actors.Num() ? Actors(Idx) : nullptr;
        if (!Actor || Actor->bDeleteMe)
            continue;
        const UBOOL Result = Actor->Tick(DeltaSeconds, TickType);
        if (Result)
        {
            G.GroupActors(Keep++) = Idx;
            Progress += Result;
            continue;
        }
        // A tick that returned 0 waits for an owner or controller. If the owner, or failing that
        // the actor's own TickGroupIndex, points to another group, the actor is moved there,
        // because owner checks only work against the parity of the group being run.
        AActor* Owner = Actor->Owner;
        INT Target = CurrentTickGroup;
        if (Owner && Owner->TickGroupIndex != CurrentTickGroup)
        {
            // An owner's marker (or any value outside the groups) resolves
            // as an actor's own does.
            Target = Owner->TickGroupIndex;
            if (Target == 3)
                Target = EmptierAIGroup(Actor);
            else if (Target < 0 || Target > 3)
                Target = 2;
        }
        else if (Actor->TickGroupIndex != CurrentTickGroup)
        {
            Target = Actor->TickGroupIndex;
            if (Target == 3)
                Target = EmptierAIGroup(Actor);
            else if (Target < 0 || Target > 3)
                Target = 2;
        }
        // A resolved target can still be the current group: an owner index of 7 becomes 2, so
        // while group 2 runs the actor is deferred, not moved.
        if (Target != CurrentTickGroup)
            MoveGroupActor(Actor, Idx, CurrentTickGroup, Target);
        else
            PushDeferred(this, Idx);
    }

    // Members appended from here on (actors spawned during a retry) are
    // past every position the retries write; they stay in the group.
    const INT FirstPassCount = G.GroupActors.Num();

    // Retry the deferred members while a pass still makes progress.
    while (DeferredTicks && Progress)
    {
        FDeferredTick* Entry = DeferredTicks;
        DeferredTicks = nullptr;
        Progress = 0;
        for (; Entry; Entry = Entry->Next)
        {
            const INT Idx = Entry->Index;
            AActor* Actor = Idx >= 0 && Idx < Actors.Num() ? Actors(Idx) : nullptr;
            if (Actor && Actor->bTicked != G.Parity && !Actor->bDeleteMe)
            {
                const UBOOL Result = Actor->Tick(DeltaSeconds, TickType);
                if (Result)
                {
                    G.GroupActors(Keep++) = Idx;
                    Progress += Result;
                }
                else
                    PushDeferred(this, Idx);
            }
            else
                G.GroupActors(Keep++) = Idx;
        }
    }
    // What still waits when progress stops, for example owners in a cycle, stays a member without
    // having ticked in this pass.
    for (FDeferredTick* Entry = DeferredTicks; Entry; Entry = Entry->Next)
        G.GroupActors(Keep++) = Entry->Index;
    DeferredTicks = nullptr;
    // Closes the gap left by dropped members. Keep is at most FirstPassCount, so the copy never
    // overwrites an entry it has yet to read.
    for (INT k = FirstPassCount; k < G.GroupActors.Num(); k++)
        G.GroupActors(Keep++) = G.GroupActors(k);

    if (Keep < G.GroupActors.Num())
        G.GroupActors.Remove(Keep, G.GroupActors.Num() - Keep);
}

/*-----------------------------------------------------------------------------
	Actor ticks.
-----------------------------------------------------------------------------*/

namespace
{
// The value bTicked must have for an actor to count as ticked in the pass now running. It depends
// on the level's CurrentTickGroup, not on the actor's own group.
BYTE GroupParity(const AActor* Actor)
{
    const ULevel* Level = Actor->XLevel;
    return Level->TickGroups[Level->CurrentTickGroup].Parity;
}

// True for actors that opted in, have no movement beyond rotation and were last rendered over five
// seconds ago, and only under NetMode 0.
UBOOL IsUnseenAndStill(const AActor* Actor)
{
    return Actor->bSkipTickWhenUnseen && (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating) &&
           Actor->XLevel->TimeSeconds - Actor->LastRenderTime > 5.0f && Actor->Level && Actor->Level->NetMode == 0;
}

// The controller's sight counter: grows by Step once it is below zero,
// then counts the frame down; the pawn shows itself.
void CountSight(AController* Controller, FLOAT DeltaSeconds, UBOOL bMayCheckEnemy)
{
    // Adds one step at most per call. From 0.0 with a delta of 0.02 the counter goes to -0.02,
    // then to 0.08 and down to 0.06, so enemy checks come about every 0.1 s. A delta longer than
    // the step leaves it below zero and the check runs on each tick.
    if (Controller->SightCounter < 0.0f)
    {
        if (bMayCheckEnemy && Controller->Enemy && IsProbed(Controller, FName(NAME_EnemyNotVisible)))
        {
            Controller->CheckEnemyVisible();
            Controller->SightCounter += 0.1f;
        }
        else
            Controller->SightCounter += 0.2f;
    }
    Controller->SightCounter -= DeltaSeconds;
    if (Controller->Pawn && !Controller->Pawn->bHidden)
        Controller->ShowSelf();
}
} // namespace

UBOOL AActor::Tick(FLOAT DeltaSeconds, ELevelTick TickType)
{
    if (bNeverTick)
        return 1;
    FKvTimerScope Timer(stKvProfStats[KVPROF_ActorTick]);
    FMemDebugScope Tag(23);

    if (IsUnseenAndStill(this))
    {
        bTicked = XLevel->FrameParity & 1;
        return 1;
    }
    // Nothing may be changed before this check, since a 0 makes the caller run the whole tick
    // again later.
    if (!CheckOwnerUpdated())
        return 0;
    // From here on, actors owned by this one pass their owner check.
    bTicked = GroupParity(this);
    // Returning 1 counts the actor as done, so it keeps its place in the group and is not retried.
    if (TickType == LEVELTICK_ViewportsOnly && !PlayerControlled())
        return 1;

    {
        FKvTimerScope AnimationTimer(stKvProfStats[KVPROF_ActorUpdateAnimation]);
        UpdateAnimation(DeltaSeconds);
    }
    if (Level && Level->NetMode == 1 && Mesh && Mesh->IsA(USkeletalMesh::StaticClass()))
    {
        if (UMeshInstance* Instance = Mesh->MeshGetInstance(this))
        {
            INT LODRequest = 0;
            // Neither the result nor LODRequest is read; the call is made for its effect on the
            // mesh instance.
            Instance->GetFrame(this, nullptr, nullptr, 0, LODRequest, 2);
        }
    }

    // RemoteRole is tested first because an actor with authority here can also have an autonomous
    // proxy at the other end, and the Role test would otherwise claim it.
    if (RemoteRole == ROLE_AutonomousProxy)
        TickAutonomousProxy(DeltaSeconds);
    else if (Role >= ROLE_AutonomousProxy)
        TickAuthoritative(DeltaSeconds);
    else if (Role == ROLE_SimulatedProxy)
        TickSimulated(DeltaSeconds);
    else if (Physics == PHYS_Rotating || (Physics == PHYS_Falling && !bDeleteMe))
        performPhysics(DeltaSeconds);

    // Script, timers or an expired life span may have destroyed the actor. It still reports 1, and
    // the group drops it on a later pass.
    if (bDeleteMe)
        return 1;
    TickSpecial(DeltaSeconds);
    return 1;
}

void AActor::TickAutonomousProxy(FLOAT DeltaSeconds)
{
    // The top of the owner chain; a cycle counts as no local player.
    AActor* Top = this;
    UBOOL bCycle = 0;
    for (INT Steps = 0; Top->Owner; Steps++)
    {
        Top = Top->Owner;
        // Coming back to the start finds a cycle through this actor. A cycle further up, such as A
        // to B to C to B, never returns to A, so the walk also ends once it has taken more steps
        // than the level has actors.
        if (Top == this || Steps > XLevel->Actors.Num())
        {
            bCycle = 1;
            break;
        }
    }
    APlayerController* Player = bCycle ? nullptr : Cast<APlayerController>(Top);
    if (Player && Player->LocalPlayerController())
        TickAuthoritative(DeltaSeconds);
    else
    {
        if (Instigator && Instigator->bFreeWeapon && Physics == PHYS_Falling)
            performPhysics(DeltaSeconds);
        {
            FKvTimerScope StateTimer(stKvProfStats[KVPROF_ActorProcessState]);
            ProcessState(DeltaSeconds);
        }
        FKvTimerScope TimersTimer(stKvProfStats[KVPROF_ActorUpdateTimers]);
        UpdateTimers(DeltaSeconds);
    }
}

UBOOL AActor::CheckOwnerUpdated()
{
    // An actor without an owner passes at once. Otherwise it is listed for the paused frame's
    // retry; in a running frame TickGroup acts on the returned 0 and keeps its own list.
    if (Owner && Owner->bTicked != GroupParity(this))
    {
        PushNewlySpawned(XLevel, this);
        return 0;
    }
    return 1;
}

// A pawn waits for its controller as well as its owner, so it moves after the controller has
// ticked. Returning at the first failure keeps it to one list node per deferral.
UBOOL APawn::CheckOwnerUpdated()
{
    if (!AActor::CheckOwnerUpdated())
        return 0;
    if (Controller && Controller->bTicked != GroupParity(this))
    {
        PushNewlySpawned(XLevel, this);
        return 0;
    }
    return 1;
}

void AActor::UpdateTimers(FLOAT DeltaSeconds)
{
    // The negated test treats a rate that is zero, negative or not a number as a stopped timer.
    if (!(TimerRate > 0.0f))
        return;
    TimerCounter += DeltaSeconds;
    if (!(TimerCounter >= TimerRate))
        return;
    // In double: a tiny rate gives a huge count, never an overflow (nor an
    // infinite one that would leave the counter at minus infinity).
    const DOUBLE Periods = std::floor((DOUBLE)TimerCounter / TimerRate);
    // Whole periods are removed and the rest is kept: a rate of 0.5 and a counter of 1.1 make two
    // periods and leave 0.1. The Timer event is nevertheless sent once per tick, however many
    // periods have passed.
    TimerCounter = (FLOAT)(TimerCounter - (DOUBLE)TimerRate * Periods);
    // A one-shot timer is stopped before the event, so a new rate set by the script inside Timer
    // is not wiped out.
    if (Periods != 0.0 && !bTimerLoop)
        TimerRate = 0.0f;
    ProcessEvent(FindFunctionChecked(FName(NAME_Timer)), nullptr);
}

void AActor::TickAuthoritative(FLOAT DeltaSeconds)
{
    {
        FKvTimerScope EventTimer(stKvProfStats[KVPROF_ActorEventTick]);
        SendDeltaEvent(this, FName(NAME_Tick), DeltaSeconds);
    }
    {
        FKvTimerScope StateTimer(stKvProfStats[KVPROF_ActorProcessState]);
        ProcessState(DeltaSeconds);
    }
    {
        FKvTimerScope TimersTimer(stKvProfStats[KVPROF_ActorUpdateTimers]);
        UpdateTimers(DeltaSeconds);
    }
    // A LifeSpan of 0 means no limit. Destroying at 0.0001 or below keeps a countdown that lands
    // exactly on 0 from being taken for that.
    if (LifeSpan != 0.0f)
    {
        LifeSpan -= DeltaSeconds;
        if (LifeSpan <= 0.0001f)
        {
            XLevel->DestroyActor(this);
            return;
        }
    }
    if (!bDeleteMe && Physics != PHYS_None && Role != ROLE_AutonomousProxy)
        performPhysics(DeltaSeconds);
}

void AActor::TickSimulated(FLOAT DeltaSeconds)
{
    TickAuthoritative(DeltaSeconds);
}

void AActor::TickSpecial(FLOAT)
{
}

UBOOL AActor::PlayerControlled()
{
    return 0;
}

/*-----------------------------------------------------------------------------
	Pawn ticks.
-----------------------------------------------------------------------------*/

void APawn::TickSimulated(FLOAT DeltaSeconds)
{
    // Acceleration becomes the unit direction of travel, or zero below a speed of about 0.0003,
    // where normalising would mean little. The pawn is then moved straight along its velocity;
    // state code, timers, life span and performPhysics are not run on this path.
    Acceleration = Velocity.SizeSquared() < 1e-7f ? FVector(0, 0, 0) : Velocity.SafeNormal();
    moveSmooth(Velocity * DeltaSeconds);
    SendDeltaEvent(this, FName(NAME_Tick), DeltaSeconds);
}

void APawn::TickSpecial(FLOAT DeltaSeconds)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_PawnTickSpecial]);
    if (Level && Level->NetMode == 2 && Controller && !Controller->LocalPlayerController())
        VisibilityPoint += Velocity * DeltaSeconds;
    if (CooldownTime > 0.0f)
        CooldownTime -= DeltaSeconds;
    if (bAnimateMovement && Mesh)
    {
        FKvTimerScope AnimationTimer(stKvProfStats[KVPROF_PawnUpdateMovementAnimation]);
        UpdateMovementAnimation(DeltaSeconds);
    }

    if (EngineWeapon && !bFreeWeapon)
    {
        // Carried along by the hash alone: no touch or encroachment.
        FKvTimerScope WeaponTimer(stKvProfStats[KVPROF_PawnWeaponFarMoveActor]);
        FCollisionHashBase* LevelHash = XLevel ? XLevel->Hash : nullptr;
        // The hash files actors by place, so the weapon must leave it under its old location and
        // re-enter under the new one. The condition is taken once so that removal and insertion
        // stay paired.
        const UBOOL bInHash = EngineWeapon->bCollideActors && LevelHash;
        if (bInHash)
            LevelHash->RemoveActor(EngineWeapon);
        EngineWeapon->Location = Location;
        if (bInHash)
            LevelHash->AddActor(EngineWeapon);
    }

    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(MeshInstance);
    if (!Instance)
        return;
    const FLOAT MaxAge = GGameplaySettings ? GGameplaySettings->HitMarkMaxAge : 0.0f;
    // SavedInt is the number of stains in use, limited here to the array's range so that a
    // negative or oversized count cannot index outside it.
    const INT Marks = Instance->SavedInt < USkeletalMeshInstance::NUM_BLOOD_STAINS
                          ? (Instance->SavedInt > 0 ? Instance->SavedInt : 0)
                          : (INT)USkeletalMeshInstance::NUM_BLOOD_STAINS;
    for (INT i = 0; i < Marks; i++)
    {
        FLOAT& Age = Instance->BloodStains[i].Age;
        // Ages stop at MaxAge, and a stain that starts at or beyond it is left alone. Without
        // settings the limit is 0 and no stain ages.
        if (Age < MaxAge)
            Age = Age + DeltaSeconds < MaxAge ? Age + DeltaSeconds : MaxAge;
    }
    // All hits since the last tick yield one mark, placed from the latest hit: a count going from
    // 3 to 5 adds one.
    if (HitCount == HitMarksShown)
        return;
    // Updated before the test for a full array, so hits that arrive when there is no room are
    // dropped, not held back.
    HitMarksShown = HitCount;
    if (Marks >= USkeletalMeshInstance::NUM_BLOOD_STAINS)
        return;
    FVector Axis1, Axis2;
    LastHitDirection.FindBestAxisVectors(Axis1, Axis2);
    // 65536 units a turn; the doubled value wraps.
    const INT Angle = (INT)(((DWORD)appRand() * 2u) & 0xFFFFu);
    Axis1 = Axis1.RotateAngleAxis(Angle, LastHitDirection);
    Axis2 = Axis2.RotateAngleAxis(Angle, LastHitDirection);
    USkeletalMeshInstance::BloodStain& Mark = Instance->BloodStains[Marks];
    Mark.Placement = FCoords(LastHitLocation, Axis1, Axis2, LastHitDirection).Matrix();
    Mark.Age = LastHitKind >= 5 && LastHitKind <= 9 ? 65536.0f : 0.0f;
    Instance->SavedInt = Marks + 1;
}

/*-----------------------------------------------------------------------------
	Controller ticks.
-----------------------------------------------------------------------------*/

UBOOL AController::Tick(FLOAT DeltaSeconds, ELevelTick TickType)
{
    // Unlike an actor's tick, this one makes no owner check and never defers, so a pawn waiting
    // for its controller does not wait on a longer chain.
    FKvTimerScope Timer(stKvProfStats[KVPROF_ControllerTick]);
    const BYTE Parity = GroupParity(this);
    if (!bHearNoises || bSkipTickWhenUnseen || TickType == LEVELTICK_ViewportsOnly || (Pawn && IsUnseenAndStill(Pawn)))
    {
        // Marked as ticked even when skipped, or the pawn would fail its controller check.
        bTicked = Parity;
        return 1;
    }

    // Radar refresh of the pawn's replication info.
    AGameInfo* Game = Level ? Level->Game : nullptr;
    if (Level && Level->bRadarActive && Game && PawnReplicationInfo && GGameplaySettings)
    {
        const BYTE Rule = Game->RadarRule;
        const BYTE NetMode = Level->NetMode;
        // Under NetMode 0 rules 1 and 2 qualify, under 1 and 2 only rule 3, and under other modes
        // none does.
        const UBOOL bRule = NetMode == 0 ? (Rule == 1 || Rule == 2) : (NetMode == 1 || NetMode == 2) ? Rule == 3 : 0;
        AKvPawnReplicationInfo* Info = PawnReplicationInfo;
        if (bRule && Info->PawnState == AKvPawnReplicationInfo::PAWN_Alive && Pawn && Pawn->IsAlive() &&
            Level->TimeSeconds - Info->LastRadarUpdateTime > GGameplaySettings->RadarUpdateInterval)
        {
            Info->RadarLocation = Pawn->Location;
            Info->RadarUpdateCount++;
            Info->LastRadarUpdateTime = Level->TimeSeconds;
            Info->bNetUpdatePending = 1;
        }
    }

    bTicked = Parity;
    if (Role >= ROLE_SimulatedProxy)
        TickAuthoritative(DeltaSeconds);
    if (Role == ROLE_Authority && TickType == LEVELTICK_All)
        CountSight(this, DeltaSeconds, 1);
    // Done after the script and state code, so a focus chosen in this tick already turns the pawn.
    // The controller then copies the pawn's rotation, not the reverse.
    if (Pawn)
    {
        if (Pawn->bTurnToFocus)
            Pawn->rotateToward(Focus, FocalPoint);
        Rotation = Pawn->Rotation;
    }
    return 1;
}

UBOOL APlayerController::Tick(FLOAT DeltaSeconds, ELevelTick TickType)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_PlayerControllerTick]);
    bTicked = GroupParity(this);
    // The result is dropped here; the code below reads the ViewTarget field.
    GetViewTarget();
    if (!bFirstTickDone)
    {
        FirstTickReset1 = 0;
        FirstTickReset2 = 0;
        bFirstTickDone = 1;
    }
    {
        FKvTimerScope EventTimer(stKvProfStats[KVPROF_PlayerControllerEventTick]);
        SendDeltaEvent(this, FName(NAME_Tick), DeltaSeconds);
    }

    if (RemoteRole == ROLE_AutonomousProxy && !LocalPlayerController())
    {
        // The server's copy of a remote player.
        if (ViewTarget != (AActor*)Pawn && ViewTarget && ViewTarget->GetPlayerPawn())
            SpectatorViewRotation = Rotation;
        ProcessState(DeltaSeconds);
        UpdateTimers(DeltaSeconds);
    }
    else if (Role >= ROLE_SimulatedProxy)
    {
        // Leaves before input, state code, timers and sight counting, yet counts as ticked.
        if (IsA(ACamera::StaticClass()) && !(ShowFlags & 0x800))
            return 1;
        if (Player)
        {
            // The script event is expected to create PlayerInput, but that is tested again below
            // before it is relied on.
            if (!PlayerInput)
            {
                ProcessEvent(FindFunctionChecked(FName("InitInputSystem")), nullptr);
                if (Level && Level->NetMode != 0)
                    ProcessEvent(FindFunctionChecked(FName("InitMultiPlayerOptions")), nullptr);
            }
            if (PlayerInput)
            {
                Player->ReadInput(DeltaSeconds);
                PlayerTick(DeltaSeconds);
                Player->ReadInput(-1.0f);
            }
        }
        ProcessState(DeltaSeconds);
        UpdateTimers(DeltaSeconds);
        // State code or a timer may have destroyed the controller, so neither physics nor sight
        // counting may follow.
        if (bDeleteMe)
            return 1;
        if (Physics != PHYS_None && Role != ROLE_AutonomousProxy)
            performPhysics(DeltaSeconds);
    }

    // The 0 rules out the enemy check, so the counter grows by 0.2 and only ShowSelf remains.
    if (Role == ROLE_Authority && TickType == LEVELTICK_All)
        CountSight(this, DeltaSeconds, 0);
    return 1;
}

/*-----------------------------------------------------------------------------
	Line-of-sight trigger.
-----------------------------------------------------------------------------*/

void ALineOfSightTrigger::TickAuthoritative(FLOAT DeltaSeconds)
{
    AActor::TickAuthoritative(DeltaSeconds);
    // The render time test comes first as a cheap filter: unless the watched actor was drawn since
    // the last check, no line is traced.
    if (bTriggerActive && !bTriggerFired && WatchedActor && WatchedActor->LastRenderTime >= LastCheckTime && Level)
    {
        for (AController* C = Level->ControllerList; C; C = C->nextController)
        {
            APlayerController* Player = Cast<APlayerController>(C);
            if (!Player || !Player->LocalPlayerController())
                continue;
            AActor* ViewTarget = Player->GetViewTarget();
            // Distance is measured from the view target to the trigger itself, not to the watched
            // actor, and compared squared to avoid a root.
            if ((ViewTarget->Location - Location).SizeSquared() >= MaxSightDistance * MaxSightDistance)
                continue;
            FVector Dir = WatchedActor->Location - Player->ViewTarget->Location;
            Dir = Dir.SizeSquared() < 1e-7f ? FVector(0, 0, 0) : Dir.SafeNormal();
            // The dot product of two unit vectors is the cosine of the angle between them, so a
            // MinViewDot of 0.7 allows about 45 degrees off the view direction. The line trace
            // comes last because it costs the most.
            if ((Player->Rotation.Vector() | Dir) > MinViewDot && ClearLine(XLevel, this, Player->ViewTarget->Location, WatchedActor->Location))
            {
                struct
                {
                    APlayerController* Player;
                } Parms{Player};
                ProcessEvent(FindFunctionChecked(FName("PlayerSeesMe")), &Parms);
            }
            // Only the first local player within range is tested, whether or not the event was
            // sent; players out of range were passed over above.
            break;
        }
    }
    LastCheckTime = Level ? Level->TimeSeconds : LastCheckTime;
}
