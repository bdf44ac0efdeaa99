// Destroying actors, the clean-up of the destroyed and the actor list's
// compaction.
#include "mesh/XnMeshInstance.h"
#include "ps2render/XnPS2Present.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevelPrivate.h"

/*-----------------------------------------------------------------------------
	Destroying.
-----------------------------------------------------------------------------*/

UBOOL ULevel::DestroyActor(AActor* Actor, UBOOL)
{
    if (Actor->bStatic || Actor->bNoDelete)
        return 0;
    if (Actor->bDeleteMe)
        return 1;
    // Actors kept out of the list (map preparation drops those not kept in
    // it) are still torn down.
    const INT Index = Actors.FindItem(Actor);
    if (Index == INDEX_NONE)
        GLog->Logf(NAME_Warning, "Actor not found: %s", Actor->GetFullName());

    Actor->bPendingDelete = 1;
    FStateFrame* Frame = Actor->GetStateFrame();
    if (Frame && Frame->StateNode)
    {
        SendEvent(Actor, Events().EndState);
        if (Actor->bDeleteMe)
            return 1;
    }
    if (Actor->Base)
    {
        Actor->SetBase(nullptr, FVector(0, 0, 1), 1);
        if (Actor->bDeleteMe)
            return 1;
    }
    // Each detach takes the rider out of Attached: walk a copy, skipping
    // riders a handler already moved elsewhere.
    const TArray<AActor*> Riders = Actor->Attached;
    for (AActor* Other : Riders)
        if (Other && Other->Base == Actor)
            Other->SetBase(nullptr, FVector(0, 0, 1), 1);
    SendEvent(Actor, Events().Destroyed);
    Actor->PostScriptDestroyed();
    if (Actor->bDeleteMe)
        return 1;
    // A controller still listed (script normally takes it out in its
    // "Destroyed") leaves the list here, so the clean-up cannot cut off the
    // controllers behind it.
    if (AController* Controller = Cast<AController>(Actor))
        if (Controller->IsListed())
            Controller->RemoveController();

    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Other = Actors(i);
        if (!Other)
            continue;
        if (Other->Owner == Actor)
        {
            Other->SetOwner(nullptr);
            if (Actor->bDeleteMe)
                return 1;
        }
        if (Other->Touching.ContainsItem(Actor))
        {
            Actor->EndTouch(Other, 1);
            if (Actor->bDeleteMe)
                return 1;
        }
    }
    if (Actor->Owner)
    {
        SendEvent(Actor->Owner, Events().LostChild, Actor);
        if (Actor->bDeleteMe)
            return 1;
    }
    if (Hash)
    {
        if (Actor->bCollideActors)
            Hash->RemoveActor(Actor);
        Hash->CheckActorNotReferenced(Actor);
    }
    // Slots only move in the clean-up, never during a tear-down.
    if (Index != INDEX_NONE && Actors(Index) == Actor)
        Actors(Index) = nullptr;
    Actor->bDeleteMe = 1;
    // The volume search's list is built once and never rebuilt: unlink a
    // dying volume so the search never reaches it once it is freed.
    if (APhysicsVolume* Volume = Cast<APhysicsVolume>(Actor))
        if (ALevelInfo* Info = GetLevelInfo())
            for (APhysicsVolume** Link = &Info->PhysicsVolumeList; *Link; Link = &(*Link)->NextPhysicsVolume)
                if (*Link == Volume)
                {
                    *Link = Volume->NextPhysicsVolume;
                    Volume->NextPhysicsVolume = nullptr;
                    break;
                }
    if (UAudioSubsystem* Audio = LevelAudio(this))
        Audio->NoteDestroy(Actor);
    Actor->ConditionalDestroy();
    Actor->Deleted = FirstDeleted;
    FirstDeleted = Actor;
    return 1;
}

namespace
{
// A damaged archive can link the destroyed list into a loop, which the
// clean-up would follow into actors it has already freed. Finds the loop
// (two walkers at different speeds), warns and opens it at its last link,
// so every member is still freed once.
void OpenDestroyedLoop(ULevel* Level)
{
    AActor* Slow = Level->FirstDeleted;
    AActor* Fast = Level->FirstDeleted;
    while (Fast && Fast->Deleted)
    {
        Slow = Slow->Deleted;
        Fast = Fast->Deleted->Deleted;
        if (Slow != Fast)
            continue;
        // Where the loop starts: as far from the head as the meeting point
        // is from it, going round.
        AActor* Start = Level->FirstDeleted;
        while (Start != Slow)
        {
            Start = Start->Deleted;
            Slow = Slow->Deleted;
        }
        AActor* Last = Start;
        while (Last->Deleted != Start)
            Last = Last->Deleted;
        GLog->Logf(NAME_Warning, "%s: the destroyed list loops back to %s", Level->GetFullName(),
                   Start->GetFullName());
        Last->Deleted = nullptr;
        return;
    }
}
} // namespace

void ULevel::CleanupDestroyed(UBOOL bForce)
{
    if (!bForce)
        CompactActors();
    if (!FirstDeleted)
        return;
    OpenDestroyedLoop(this);
    if (!bForce)
    {
        INT Count = 0;
        for (AActor* Actor = FirstDeleted; Actor && Count < DESTROY_BATCH; Actor = Actor->Deleted)
            Count++;
        if (Count < DESTROY_BATCH)
            return;
    }
    for (INT i = 0; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i))
            Actor->GetClass()->CleanupDestroyed((BYTE*)Actor);
    // The level's own lists hold no property records: they drop the
    // destroyed actors here.
    auto Prune = [](auto& List) {
        for (INT i = 0; i < List.Num();)
        {
            const AActor* Entry = reinterpret_cast<const AActor*>(List(i));
            if (Entry && Entry->bDeleteMe)
                List.Remove(i);
            else
                i++;
        }
    };
    Prune(TickNextPawns);
    Prune(SkyZoneActors);
    Prune(LightProjectors);
    Prune(RenderActors);

    while (AActor* Actor = FirstDeleted)
    {
        FirstDeleted = Actor->Deleted;
        // Only a damaged archive puts a live actor here: it stays alive.
        if (!Actor->bDeleteMe)
        {
            GLog->Logf(NAME_Warning, "%s: %s on the destroyed list was never destroyed", GetFullName(),
                       Actor->GetFullName());
            Actor->Deleted = nullptr;
            continue;
        }
        if (Actor->MeshInstance && !GIsLoading)
        {
            if (!bForce)
                g_need_skip_ps2buffer = 1;
            WaitDma1();
            delete Actor->MeshInstance;
            Actor->MeshInstance = nullptr;
        }
        delete Actor;
    }
}

namespace
{
// The groups keep their storage and count their controllers afresh as the
// actors are added again.
void EmptyTickGroups(ULevel* Level)
{
    for (auto& Group : Level->TickGroups)
    {
        Group.GroupActors.Reset();
        Group.ControllerCount = 0;
    }
}
} // namespace

namespace
{
// Asks the cache for the head of an actor's record that a re-add reads: the
// virtual table, the class, the flag words with the group index, the owner.
// A list past the threshold outgrows the cache; fetching a few actors ahead
// overlaps their misses.
void PrefetchActorHead(const AActor* Actor)
{
    const char* Owner = (const char*)&Actor->Owner;
    for (const char* Line = (const char*)Actor; Line < Owner; Line += 64)
        __builtin_prefetch(Line);
    __builtin_prefetch(Owner);
}
} // namespace

void ULevel::CompactActors()
{
    if (Actors.Num() <= COMPACT_THRESHOLD)
        return;
    // One pass drops the empty and destroyed slots and files each live actor
    // again at its new slot, in slot order as a separate refile would: a
    // re-add reads the actor, its owner and the groups, never the list.
    EmptyTickGroups(this);
    const INT Num = Actors.Num();
    const INT First = iFirstDynamicActor > 0 ? iFirstDynamicActor : 0;
    INT Write = First;
    constexpr INT Ahead = 8;
    for (INT Read = First; Read < Num; Read++)
    {
        if (Read + Ahead < Num && Actors(Read + Ahead))
            PrefetchActorHead(Actors(Read + Ahead));
        AActor* Actor = Actors(Read);
        if (Actor && !Actor->bDeleteMe)
        {
            Actors(Write) = Actor;
            AddActor(Actor, Write++);
        }
    }
    if (Write < Num)
        Actors.Remove(Write, Num - Write);
}

void ULevel::RefileTickGroups()
{
    EmptyTickGroups(this);
    for (INT i = iFirstDynamicActor > 0 ? iFirstDynamicActor : 0; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i); Actor && !Actor->bDeleteMe)
            AddActor(Actor, i);
}
