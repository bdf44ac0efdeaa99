/*
 * Carries out the effects that animation playback triggers through the virtual Notify, with the
 * mesh instance and its actor as input. The kinds keep no link to one another, but spawning and
 * removing effects meet through the actor's owner and tag. When something needed is missing, such
 * as the owner, level or audio, a notify mostly just returns; a scripted one without its event
 * also logs a warning.
 */
#include "mesh/XnAnimNotify.h"

#include "core/XnCoords.h"
#include "engine/XnEngine.h"
#include "materials/particles/XnParticleSystem.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnPawn.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActor.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UAnimNotify)
IMPLEMENT_CLASS(UAnimNotify_Scripted)
IMPLEMENT_CLASS(UAnimNotify_Script)
IMPLEMENT_CLASS(UAnimNotify_Sound)
IMPLEMENT_CLASS(UAnimNotify_DestroyEffect)
IMPLEMENT_CLASS(UAnimNotify_Effect)

TArray<UClass*> UAnimNotify_Scripted::WarnedClasses;

void UAnimNotify::Notify(UMeshInstance*, AActor*) {}

void UAnimNotify::PostEditChange()
{
    UObject::PostEditChange();
    NextRevision(Revision);
}

void UAnimNotify_Scripted::Notify(UMeshInstance*, AActor* Owner)
{
    if (!GIsScriptable)
        return;
    // Looked up on the notify object itself, whereas UAnimNotify_Script searches the owner.
    UFunction* Event = FindFunction(FName("Notify"));
    if (!Event)
    {
        // A class without the event is damaged data: said once per class,
        // and the animation plays on.
        if (WarnedClasses.FindItem(GetClass()) == INDEX_NONE)
        {
            // Recorded by class, so further notify objects of the same class stay quiet as well.
            WarnedClasses.AddItem(GetClass());
            GWarn->Logf("Failed to find function Notify in %s; the notify does nothing", GetClass()->GetPathName());
        }
        return;
    }
    // Serves as the event's parameter block, so its layout must match the script event's single
    // actor parameter.
    struct
    {
        AActor* Owner;
    } Parms{Owner};
    ProcessEvent(Event, &Parms);
}

void UAnimNotify_Script::Notify(UMeshInstance*, AActor* Owner)
{
    if (NotifyName == NAME_None || !Owner)
        return;
    // No parameter block is passed, so the named function must not expect parameters.
    if (UFunction* Function = Owner->FindFunction(NotifyName))
        Owner->ProcessEvent(Function, nullptr);
}

void UAnimNotify_Sound::Notify(UMeshInstance*, AActor* Owner)
{
    if (!Sound || !Owner || !Owner->XLevel || !Owner->XLevel->Engine || !Owner->XLevel->Engine->Audio)
        return;
    AActor* Candidate = Owner;
    // Steps 0, 1 and 2 test the owner, its owner and that one's owner. A weapon held by a pawn
    // thus sounds from the pawn at step 1; with no pawn in reach nothing plays.
    for (INT Step = 0; Step < 3 && Candidate; Step++, Candidate = Candidate->Owner)
        if (Candidate->IsA(APawn::StaticClass()))
        {
            Owner->XLevel->Engine->Audio->PlaySound(Candidate, Sound, 3, 0);
            return;
        }
}

void UAnimNotify_DestroyEffect::Notify(UMeshInstance*, AActor* Owner)
{
    if (DestroyTag == NAME_None || !Owner || !Owner->XLevel)
        return;
    ULevel* Level = Owner->XLevel;
    // Backwards: destroying takes the actor out of the list.
    for (INT i = Level->Actors.Num() - 1; i >= 0; i--)
    {
        // Destroying one actor may take others with it, so the list can shrink by more than one.
        // If i is 7 and only 6 entries remain, the slot is passed over.
        AActor* Actor = i < Level->Actors.Num() ? Level->Actors(i) : nullptr;
        if (!Actor || Actor->Owner != Owner || Actor->Tag != DestroyTag)
            continue;
        if (bExpireParticles && Actor->IsA(AEmitter::StaticClass()))
            ((AEmitter*)Actor)->Kill();
        else
            Level->DestroyActor(Actor, 0);
    }
}

void UAnimNotify_Effect::Notify(UMeshInstance* Instance, AActor* Owner)
{
    if (!EffectClass || !Owner || !Owner->XLevel)
        return;
    // Null for other kinds of instance; a notify that names a bone then spawns at the owner's own
    // location and rotation, without the offsets.
    USkeletalMeshInstance* Skeletal = Cast<USkeletalMeshInstance>(Instance);
    FVector Location = Owner->Location;
    FRotator Rotation = Owner->Rotation;
    if (Bone == NAME_None)
    {
        // Both offsets are taken in the owner's frame.
        FCoords Frame = GMath.IdentityCoords;
        Frame *= Owner->Rotation;
        Location = Owner->Location + OffsetLocation.TransformVectorBy(Frame);
        FCoords R = GMath.IdentityCoords / OffsetRotation;
        R *= Frame;
        Rotation = R.OrthoRotation();
    }
    else if (Skeletal && !bAttach)
    {
        // Both offsets are taken along the bone's axes.
        const FCoords BoneFrame = Skeletal->GetBoneCoords((DWORD)Skeletal->MatchRefBone(Bone), 0);
        // The bone frame turns world vectors into bone axes, so its inverse is needed to bring the
        // offset out to the world. A vector transform ignores the origin, which is why that is
        // added separately.
        const FCoords Inverse = BoneFrame.Inverse();
        Location = BoneFrame.Origin + OffsetLocation.TransformVectorBy(Inverse);
        FCoords R = GMath.IdentityCoords / OffsetRotation;
        R *= Inverse;
        Rotation = R.OrthoRotation();
    }
    AActor* Effect =
        Owner->XLevel->SpawnActor(EffectClass, NAME_None, Location, Rotation, nullptr, 0, 0, Owner, nullptr);
    if (!Effect)
        return;
    // UAnimNotify_DestroyEffect compares this tag with its DestroyTag; with no Tag given, the
    // spawned actor keeps its own.
    if (Tag != NAME_None)
        Effect->Tag = Tag;
    Effect->DrawScale = DrawScale;
    Effect->DrawScale3D = DrawScale3D;
    if (bAttach && Skeletal && Bone != NAME_None)
    {
        // An attached effect was spawned at the owner without offsets; they go into the relative
        // placement here, so they are not applied twice.
        Owner->AttachToBone(Effect, Bone);
        Effect->RelativeLocation = OffsetLocation;
        Effect->RelativeRotation = OffsetRotation;
    }
}
