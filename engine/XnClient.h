// UClient: the object that owns the viewports of the running game.
#pragma once

#include "engine/XnNativeClass.h"

class UEngine;
class UViewport;
class UInteractionMaster;

class UClient : public UObject
{
    DECLARE_ENGINE_CLASS(UClient, UObject, CLASS_Transient, Engine)

public:
    // The first entry is the first viewport.
    TArray<UViewport*> Viewports;
    UEngine* Engine;
    UInteractionMaster* InteractionMaster;

    UClient() {}
    ~UClient() override { ConditionalDestroy(); }
};
