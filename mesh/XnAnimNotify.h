// Animation notify objects in the least form loading needs until the
// notify code lands: the base class, whose Notify records the call, and the
// script notify that names a function of the owner.
#pragma once

#include "core/XnClass.h"

class UMeshInstance;
class AActor;

class UAnimNotify : public UObject
{
    DECLARE_ENGINE_CLASS(UAnimNotify, UObject, 0, Engine)
public:
    INT Revision;

    UAnimNotify() {}
    ~UAnimNotify() override { ConditionalDestroy(); }

    // Fires as playback passes the notify; recorded (with the owner) until
    // the notify code lands.
    virtual void Notify(UMeshInstance* Instance, AActor* Owner);
};

class UAnimNotify_Script : public UAnimNotify
{
    DECLARE_ENGINE_CLASS(UAnimNotify_Script, UAnimNotify, 0, Engine)
public:
    FName NotifyName;

    UAnimNotify_Script() {}
    ~UAnimNotify_Script() override { ConditionalDestroy(); }
};
