// UInput: a viewport's input object with its held keys.
#pragma once

#include "engine/XnNativeClass.h"

class UViewport;

class UInput : public UObject
{
    DECLARE_ENGINE_CLASS(UInput, UObject, CLASS_Transient, Engine)

public:
    // Non-zero while the key is held, one byte per key code.
    BYTE KeyDownTable[255];
    UViewport* Viewport;

    UInput() {}
    ~UInput() override { ConditionalDestroy(); }

    // Clears the held keys.
    virtual void ResetInput();
};
