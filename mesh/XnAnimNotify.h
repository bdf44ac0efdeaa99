// Animation notifies: objects a sequence carries at points in its time, fired
// by playback as a channel passes them. Each kind does one thing: call a
// script function or event of the owner, play a sound on the owning pawn,
// spawn an effect at a bone, or remove the owner's tagged effects.
#pragma once

#include "core/XnClass.h"
#include "core/XnVector.h"

class UMeshInstance;
class AActor;
class USound;

class UAnimNotify : public UObject
{
    DECLARE_ENGINE_CLASS(UAnimNotify, UObject, 0, Engine)
public:
    INT Revision;

    UAnimNotify() {}
    ~UAnimNotify() override { ConditionalDestroy(); }

    // Fires as playback passes the notify; the base does nothing.
    virtual void Notify(UMeshInstance* Instance, AActor* Owner);
    void PostEditChange() override;
};

// Runs the notify object's own script event "Notify" with the owner.
class UAnimNotify_Scripted : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_Scripted, UAnimNotify, 0, Engine)
public:
    UAnimNotify_Scripted() {}
    ~UAnimNotify_Scripted() override { ConditionalDestroy(); }
    void Notify(UMeshInstance* Instance, AActor* Owner) override;

    // The classes already warned of a missing "Notify" event: once per class
    // and run.
    static TArray<UClass*> WarnedClasses;
};

// Calls the owner's script function NotifyName, when it has one.
class UAnimNotify_Script : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_Script, UAnimNotify, 0, Engine)
public:
    FName NotifyName;

    UAnimNotify_Script() {}
    ~UAnimNotify_Script() override { ConditionalDestroy(); }
    void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

// Plays Sound on the first pawn among the owner and its next two owners.
class UAnimNotify_Sound : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_Sound, UAnimNotify, 0, Engine)
public:
    INT ScriptSettings[2]; // the script's, not read here
    USound* Sound;

    UAnimNotify_Sound() {}
    ~UAnimNotify_Sound() override { ConditionalDestroy(); }
    void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

// Removes the effects of the owner that carry DestroyTag; emitters are
// stopped instead when bExpireParticles is set.
class UAnimNotify_DestroyEffect : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_DestroyEffect, UAnimNotify, 0, Engine)
public:
    DWORD bExpireParticles : 1;
    DWORD : 31;
    FName DestroyTag;

    UAnimNotify_DestroyEffect() {}
    ~UAnimNotify_DestroyEffect() override { ConditionalDestroy(); }
    void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

// Spawns an actor of EffectClass at a bone of the owner (offset along the
// bone's axes), or attached to it, or at the owner.
class UAnimNotify_Effect : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_Effect, UAnimNotify, 0, Engine)
public:
    DWORD bAttach : 1;
    DWORD : 31;
    FLOAT DrawScale;
    FName Bone;
    FName Tag;
    UClass* EffectClass;
    FVector OffsetLocation;
    FRotator OffsetRotation;
    FVector DrawScale3D;
    INT ScriptSettings[4]; // the script's, not read here

    UAnimNotify_Effect() {}
    ~UAnimNotify_Effect() override { ConditionalDestroy(); }
    void Notify(UMeshInstance* Instance, AActor* Owner) override;
};
