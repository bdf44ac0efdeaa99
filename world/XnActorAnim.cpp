// The actor's animation and bone natives, and the latent waits for a time,
// an animation's end and an interpolation's end, for actors and for
// controllers (whose animations play on their pawn).
#include <cstddef>

#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "world/XnActor.h"
#include "world/XnController.h"

namespace
{
// Poll numbers of the latent waits.
enum
{
    // These numbers go into the state frame's LatentAction, where the engine looks up the native
    // to poll while the state's code is held. Zero means no wait, and that is what the poll
    // natives below write to end one.
    WAIT_FinishInterpolation = 302,
    WAIT_Sleep = 384,
    WAIT_FinishAnim = 385,
};

// Writes the poll number that holds the object's state code, or zero to release it. An object
// without a state frame is left alone, so for it no wait begins.
void SetLatent(UObject* Object, INT Poll)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = Poll;
}

// Results are written up to the last component only: a script vector's
// storage may end after Z.
void StoreVector(void* Dest, const FVector& V)
{
    // Copies exactly three floats. Copying sizeof(FVector) could overwrite whatever follows the
    // script variable if the native type carries padding.
    appMemcpy(Dest, &V, 3 * sizeof(FLOAT));
}
void StoreRotator(void* Dest, const FRotator& R)
{
    appMemcpy(Dest, &R, sizeof(FRotator));
}
void StoreCoords(void* Dest, const FCoords& C)
{
    // Takes everything before ZAxis, padding included, and then only the three floats of ZAxis.
    // This relies on ZAxis being the last member of FCoords.
    appMemcpy(Dest, &C, offsetof(FCoords, ZAxis) + 3 * sizeof(FLOAT));
}

// The actor's mesh instance (any mesh class), or null without a mesh.
UMeshInstance* InstanceOf(AActor* Actor)
{
    return Actor && Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
}

// The actor's skeletal instance, or null unless its mesh is skeletal.
USkeletalMeshInstance* SkeletalOf(AActor* Actor)
{
    // The mesh class is tested before an instance is asked for, so a mesh of another class is
    // never queried here. Cast also turns a missing mesh into null, which covers an actor without
    // one.
    if (!Actor || !Cast<USkeletalMesh>(Actor->Mesh))
        return nullptr;
    return Cast<USkeletalMeshInstance>(Actor->Mesh->MeshGetInstance(Actor));
}

// PlayAnim and LoopAnim: the sequence, then optional rate (1), tween time,
// channel and the two flags.
void PlayAnimFromScript(AActor* Actor, FFrame& Stack, INT bLoop)
{
    // The macros read the arguments from the script's code stream in turn, so their order must
    // stay that of the script declaration. P_FINISH has to run before the native acts or returns,
    // or the script would resume in the middle of its arguments.
    P_GET_NAME(Sequence);
    P_GET_FLOAT_OPTX(Rate, 1.0f);
    P_GET_FLOAT_OPTX(TweenTime, 0.0f);
    P_GET_INT_OPTX(Channel, 0);
    P_GET_INT_OPTX(Flag1, 0);
    P_GET_INT_OPTX(Flag2, 0);
    P_FINISH;
    Actor->PlayAnim(Channel, Sequence, Rate, TweenTime, bLoop, Flag1, Flag2);
}

// What the actor's skeletal instance answers through Get (a root location
// or rotation), zero without one.
template <class T>
T RootMotionOf(AActor* Actor, T (USkeletalMeshInstance::*Get)())
{
    // Get is a member pointer, so one helper serves the four root natives. T must be constructible
    // from three zeros, as FVector and FRotator both are.
    USkeletalMeshInstance* Instance = SkeletalOf(Actor);
    return Instance ? (Instance->*Get)() : T(0, 0, 0);
}

// Stops a loop so that the wait ends with the current cycle, then waits
// while the channel plays on.
void StartPoll(AActor* Actor, UObject* Waiter, INT Channel)
{
    // Actor owns the mesh that plays and Waiter owns the state code that is held. They are the
    // same object for an actor, but pawn and controller for a controller.
    UMeshInstance* Instance = InstanceOf(Actor);
    if (!Instance)
        return;
    // The loop has to be stopped before the wait starts, since a looping channel would keep
    // starting new cycles and the poll might never see its end.
    if (Instance->IsAnimLooping(Channel))
        Instance->AnimStopLooping(Channel);
    // If the channel is idle or already past its last frame, no poll number is set and the script
    // runs on without waiting.
    if (Actor->IsAnimating(Channel) && !Instance->IsAnimPastLastFrame(Channel))
        SetLatent(Waiter, WAIT_FinishAnim);
}

// Counts a missing mesh instance or an idle channel as finished, so a wait still ends when the
// mesh is taken away or the animation is stopped halfway.
UBOOL AnimFinished(AActor* Actor, INT Channel)
{
    UMeshInstance* Instance = InstanceOf(Actor);
    if (!Instance || !Actor->IsAnimating(Channel))
        return 1;
    return Instance->IsAnimPastLastFrame(Channel);
}
} // namespace

/*-----------------------------------------------------------------------------
	Playing and waiting.
-----------------------------------------------------------------------------*/

void AActor::PlayAnim(INT Channel, FName Sequence, FLOAT Rate, FLOAT TweenTime, INT bLoop, INT Flag1, INT Flag2)
{
    // Does nothing without a mesh instance; PlayAnim, LoopAnim and TweenAnim all reach the mesh
    // through here.
    if (UMeshInstance* Instance = InstanceOf(this))
        Instance->PlayAnim(Channel, Sequence, Rate, TweenTime, bLoop, Flag1, Flag2);
}

void AActor::StartAnimPoll()
{
    // LatentFloat must already hold the channel, which execFinishAnim stores just before calling
    // this.
    StartPoll(this, this, appTrunc(LatentFloat));
}

UBOOL AActor::CheckAnimFinished(INT Channel)
{
    return AnimFinished(this, Channel);
}

void AController::StartAnimPoll()
{
    // Without a pawn no wait is set, so FinishAnim returns to the script at once.
    if (Pawn)
        StartPoll(Pawn, this, appTrunc(LatentFloat));
}

UBOOL AController::CheckAnimFinished(INT Channel)
{
    // Losing the pawn during a wait counts as finished; otherwise the controller's state would
    // stay held with nothing left to play.
    return !Pawn || AnimFinished(Pawn, Channel);
}

void AActor::execSleep(FFrame& Stack, void*)
{
    P_GET_FLOAT(Seconds);
    P_FINISH;
    // LatentFloat is shared by the waits: seconds left for Sleep, the channel number for
    // FinishAnim. This works because a state frame holds one latent action at a time.
    SetLatent(this, WAIT_Sleep);
    LatentFloat = Seconds;
}

void AActor::execPollSleep(FFrame&, void* Result)
{
    // For a poll native, Result carries the frame's delta time in and is not a place for an
    // answer.
    const FLOAT Delta = *(FLOAT*)Result;
    // With frames of 0.1 s, Sleep(0.14) has 0.04 left after one poll, which is below 0.05, and
    // ends. Sleep(0.16) has 0.06 left and takes a second poll. The wait is thus rounded to the
    // nearest frame instead of always running over.
    LatentFloat -= Delta;
    // Ends once less than half a frame remains; a time that is not a number
    // ends at once (no comparison would ever hold).
    if (LatentFloat < 0.5f * Delta || appIsNan(LatentFloat))
        SetLatent(this, 0);
}

void AActor::execFinishAnim(FFrame& Stack, void*)
{
    P_GET_INT_OPTX(Channel, 0);
    P_FINISH;
    // The channel is kept as a float between polls and truncated back when read. Small whole
    // numbers survive this exactly.
    LatentFloat = (FLOAT)Channel;
    StartAnimPoll();
}

void AActor::execPollFinishAnim(FFrame&, void*)
{
    // The channel is checked afresh on each poll, so an animation stopped or replaced during the
    // wait is judged by what the channel is doing now.
    if (CheckAnimFinished(appTrunc(LatentFloat)))
        SetLatent(this, 0);
}

void AActor::execFinishInterpolation(FFrame& Stack, void*)
{
    P_FINISH;
    // The wait is set without looking at bInterpolating. If nothing is interpolating, the first
    // poll ends it.
    SetLatent(this, WAIT_FinishInterpolation);
}

void AActor::execPollFinishInterpolation(FFrame&, void*)
{
    if (!bInterpolating)
        SetLatent(this, 0);
}

/*-----------------------------------------------------------------------------
	Sequences.
-----------------------------------------------------------------------------*/

void AActor::execPlayAnim(FFrame& Stack, void*)
{
    PlayAnimFromScript(this, Stack, 0);
}

void AActor::execLoopAnim(FFrame& Stack, void*)
{
    PlayAnimFromScript(this, Stack, 1);
}

void AActor::execTweenAnim(FFrame& Stack, void*)
{
    P_GET_NAME(Sequence);
    P_GET_FLOAT(Time);
    P_GET_INT_OPTX(Channel, 0);
    P_FINISH;
    // A tween is a PlayAnim at rate 0 with the given tween time and no loop: the sequence is
    // blended in but not advanced.
    PlayAnim(Channel, Sequence, 0.0f, Time, 0, 0, 0);
}

void AActor::execHasAnim(FFrame& Stack, void* Result)
{
    P_GET_NAME(Sequence);
    P_FINISH;
    UMeshInstance* Instance = InstanceOf(this);
    if (!Instance)
    {
        // A missing mesh is logged and answered with 0, whereas IsTweening answers 0 silently. The
        // arguments are already consumed, so returning here is fine for the script.
        Stack.Logf(NAME_ScriptWarning, "HasAnim: No mesh");
        *(DWORD*)Result = 0;
        return;
    }
    *(DWORD*)Result = Instance->GetAnimNamed(Sequence) != nullptr;
}

void AActor::execIsAnimating(FFrame& Stack, void* Result)
{
    P_GET_INT_OPTX(Channel, 0);
    P_FINISH;
    *(DWORD*)Result = IsAnimating(Channel);
}

void AActor::execIsTweening(FFrame& Stack, void* Result)
{
    P_GET_INT(Channel);
    P_FINISH;
    UMeshInstance* Instance = InstanceOf(this);
    *(DWORD*)Result = Instance ? Instance->IsAnimTweening(Channel) : 0;
}

void AActor::execFreezeAnimAt(FFrame& Stack, void*)
{
    P_GET_FLOAT(Time);
    P_GET_INT_OPTX(Channel, 0);
    P_FINISH;
    if (UMeshInstance* Instance = InstanceOf(this))
        Instance->FreezeAnimAt(Time, Channel);
}

void AActor::execStopAnimating(FFrame& Stack, void*)
{
    P_GET_INT_OPTX(Channel, 0);
    P_FINISH;
    if (UMeshInstance* Instance = InstanceOf(this))
        Instance->StopAnimating(Channel);
}

void AActor::execLinkMesh(FFrame& Stack, void*)
{
    P_GET_OBJECT(UMesh, NewMesh);
    P_GET_UBOOL_OPTX(bKeepInstance, 0);
    P_FINISH;
    // Linking the mesh already in use changes nothing, whatever bKeepInstance says.
    if (Mesh == NewMesh)
        return;
    // Mesh is set before the instance is fetched, so that MeshGetInstance sees the actor with its
    // new mesh. A null NewMesh simply leaves the actor without one.
    Mesh = NewMesh;
    if (NewMesh && bKeepInstance && NewMesh->IsA(USkeletalMesh::StaticClass()))
        if (UMeshInstance* Instance = NewMesh->MeshGetInstance(this))
            Instance->SetMesh(NewMesh);
}

void AActor::execDbgAddLine(FFrame&, void*) {}
void AActor::execDbgVectorAdd(FFrame&, void*) {}
void AActor::execDbgVectorReset(FFrame&, void*) {}

/*-----------------------------------------------------------------------------
	Channels, blends and bones.
-----------------------------------------------------------------------------*/

void AActor::execGetAnimParams(FFrame& Stack, void*)
{
    P_GET_INT(Channel);
    // The three outputs point at the caller's variables. They are cleared before the mesh is
    // looked up, so without an instance the script reads None, 0 and 0 and not its old values.
    P_GET_NAME_REF(OutSequence);
    P_GET_FLOAT_REF(OutFrame);
    P_GET_FLOAT_REF(OutRate);
    P_FINISH;
    *OutSequence = NAME_None;
    *OutFrame = *OutRate = 0.0f;
    if (UMeshInstance* Instance = InstanceOf(this))
    {
        *OutSequence = Instance->GetActiveAnimSequence(Channel);
        *OutFrame = Instance->GetActiveAnimFrame(Channel);
        *OutRate = Instance->GetActiveAnimRate(Channel);
    }
}

void AActor::execSetBoneDirection(FFrame& Stack, void*)
{
    P_GET_NAME(BoneName);
    P_GET_ROTATOR(Rotation);
    P_GET_VECTOR_OPTX(Offset, FVector(0, 0, 0));
    // Alpha defaults to 1 here but to 0 in SetBoneRotation and SetBoneLocation, so a script that
    // leaves it out passes a different weight to each.
    P_GET_FLOAT_OPTX(Alpha, 1.0f);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetBoneDirection(BoneName, Rotation, Offset, Alpha);
}

void AActor::execSetBoneRotation(FFrame& Stack, void*)
{
    P_GET_NAME(BoneName);
    P_GET_ROTATOR(Rotation);
    P_GET_INT_OPTX(Space, 0);
    P_GET_FLOAT_OPTX(Alpha, 0.0f);
    P_GET_FLOAT_OPTX(BlendTime, 0.0f);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetBoneRotation(BoneName, Rotation, Space, Alpha, BlendTime);
}

void AActor::execSetBoneLocation(FFrame& Stack, void*)
{
    P_GET_NAME(BoneName);
    P_GET_VECTOR(Offset);
    P_GET_FLOAT_OPTX(Alpha, 0.0f);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetBoneLocation(BoneName, Offset, Alpha);
}

void AActor::execSetBoneScale(FFrame& Stack, void*)
{
    P_GET_INT(Slot);
    P_GET_FLOAT_OPTX(Scale, 1.0f);
    // The bone name comes last and may be left out: SetBoneScale(3) passes slot 3, scale 1 and
    // None.
    P_GET_NAME_OPTX(BoneName, NAME_None);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetBoneScale(Slot, Scale, BoneName);
}

void AActor::execEnableChannelNotify(FFrame& Stack, void*)
{
    P_GET_INT(Channel);
    P_GET_INT_OPTX(bEnable, 1);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->EnableChannelNotify(Channel, bEnable);
}

void AActor::execGetNotifyChannel(FFrame& Stack, void* Result)
{
    P_FINISH;
    // An answer of 0 can mean channel 0 or no skeletal instance; the script cannot tell them
    // apart.
    USkeletalMeshInstance* Instance = SkeletalOf(this);
    *(INT*)Result = Instance ? Instance->NotifyChannel : 0;
}

void AActor::execGetAnimBlendAlpha(FFrame& Stack, void* Result)
{
    P_GET_INT(Channel);
    P_FINISH;
    USkeletalMeshInstance* Instance = SkeletalOf(this);
    *(FLOAT*)Result = Instance ? Instance->GetBlendAlpha(Channel) : 0.0f;
}

void AActor::execAnimBlendToAlpha(FFrame& Stack, void*)
{
    P_GET_INT(Channel);
    P_GET_FLOAT(Target);
    P_GET_FLOAT(Time);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->BlendToAlpha(Channel, Target, Time);
}

void AActor::execAnimBlendParams(FFrame& Stack, void*)
{
    P_GET_INT(Channel);
    P_GET_FLOAT_OPTX(BlendAlpha, 0.0f);
    P_GET_FLOAT_OPTX(InTime, 0.0f);
    P_GET_FLOAT_OPTX(OutTime, 0.0f);
    P_GET_NAME_OPTX(BoneName, NAME_None);
    P_GET_INT_OPTX(bGlobalPose, 0);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetBlendParams(Channel, BlendAlpha, InTime, OutTime, BoneName, bGlobalPose);
}

void AActor::execLockRootMotion(FFrame& Stack, void*)
{
    P_GET_INT(bLock);
    P_GET_INT_OPTX(Mode, 1);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->LockRootMotion(bLock, Mode);
}

void AActor::execGetRootRotationDelta(FFrame& Stack, void* Result)
{
    P_FINISH;
    StoreRotator(Result, RootMotionOf(this, &USkeletalMeshInstance::GetRootRotationDelta));
}

void AActor::execGetRootLocationDelta(FFrame& Stack, void* Result)
{
    P_FINISH;
    StoreVector(Result, RootMotionOf(this, &USkeletalMeshInstance::GetRootLocationDelta));
}

void AActor::execGetRootRotation(FFrame& Stack, void* Result)
{
    P_FINISH;
    StoreRotator(Result, RootMotionOf(this, &USkeletalMeshInstance::GetRootRotation));
}

void AActor::execGetRootLocation(FFrame& Stack, void* Result)
{
    P_FINISH;
    StoreVector(Result, RootMotionOf(this, &USkeletalMeshInstance::GetRootLocation));
}

void AActor::execGetBoneRotation(FFrame& Stack, void* Result)
{
    P_GET_NAME(BoneName);
    P_GET_INT_OPTX(Space, 0);
    P_FINISH;
    FRotator Rotation(0, 0, 0);
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
    {
        // The index is tested while still signed. As a DWORD, -1 would become 4294967295 and pass
        // for a bone number. An unknown bone leaves the rotation at zero.
        const INT Bone = Instance->MatchRefBone(BoneName);
        if (Bone >= 0)
            Rotation = Instance->GetBoneRotation((DWORD)Bone, Space);
    }
    StoreRotator(Result, Rotation);
}

void AActor::execGetBoneCoords(FFrame& Stack, void* Result)
{
    P_GET_NAME(BoneName);
    P_GET_INT_OPTX(bNoUpdate, 0);
    P_FINISH;
    // Without a skeletal mesh: the unit system (never unwritten values); an
    // unknown bone: the first bone's.
    FCoords Coords = GMath.IdentityCoords;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
    {
        const INT Bone = Instance->MatchRefBone(BoneName);
        // The fallback to bone 0 also passes 0 for the second argument, so the caller's bNoUpdate
        // counts only when the bone is found.
        Coords = Bone >= 0 ? Instance->GetBoneCoords((DWORD)Bone, bNoUpdate) : Instance->GetBoneCoords(0, 0);
    }
    StoreCoords(Result, Coords);
}

void AActor::execWasSkeletonUpdated(FFrame& Stack, void* Result)
{
    P_FINISH;
    USkeletalMeshInstance* Instance = SkeletalOf(this);
    *(DWORD*)Result = Instance ? Instance->WasSkeletonUpdated() : 0;
}

void AActor::execLinkSkelAnim(FFrame& Stack, void*)
{
    P_GET_OBJECT(UMeshAnimation, Anim);
    // Without a LinkedMesh argument, null is handed on to SetSkelAnim along with the animation.
    P_GET_OBJECT_OPTX(USkeletalMesh, LinkedMesh, nullptr);
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->SetSkelAnim(Anim, LinkedMesh);
}

void AActor::execUnLinkSkelAnim(FFrame& Stack, void*)
{
    P_FINISH;
    if (USkeletalMeshInstance* Instance = SkeletalOf(this))
        Instance->ClearSkelAnims();
}
