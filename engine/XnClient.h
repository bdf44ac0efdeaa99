// The client: owner of the viewports and of the interaction master. Its
// display settings and window operations come with the console client.
#pragma once

#include "engine/XnNativeClass.h"

class UEngine;
class UViewport;
class UInteractionMaster;

class UClient : public UObject
{
    DECLARE_ABSTRACT_CLASS(UClient, UObject, 0x5, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    UEngine* Engine;
    TArray<UViewport*> Viewports;
    UInteractionMaster* InteractionMaster;

    UClient() : Engine(nullptr), InteractionMaster(nullptr) {}
    ~UClient() override { ConditionalDestroy(); }
};
