// UEngine: the base of the game engine object, with the subsystems it owns
// and the console history.
#pragma once

#include "core/XnColor.h"
#include "core/XnSubsystem.h"
#include "engine/XnNativeClass.h"

class UClient;
class UViewport;
class UPrimitive;
class URenderDevice;
class USubsystem;

class UEngine : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(UEngine, USubsystem, CLASS_Abstract | CLASS_Transient | CLASS_Config, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    UClient* Client;
    UClient* StandbyClient;
    USubsystem* Audio;
    USubsystem* ParkedAudio;
    URenderDevice* RenderDevice;
    // The shared collision cylinder of actors without a primitive of their own.
    UPrimitive* Cylinder;
    INT CurrentMapNum;
    FStringNoInit CampaignParam;
    FStringNoInit SaveGameFile;
    UBOOL bSaveGamePending;
    UBOOL bLoadGamePending;
    UBOOL bSaveLoadWaitFrame;
    FLOAT EngineTime;
    FStringNoInit ConsoleMessages[32];
    FColor ConsoleMessageColors[32];
    INT ConsoleMessageCount;

    UEngine() {}
    ~UEngine() override { ConditionalDestroy(); }

    virtual void Init() {}
    virtual void Exit() {}
    virtual void Flush(INT /*AllowPrecache*/) {}
    UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) override { return 0; }
    // Mouse movement and clicks of a viewport (8: a drag starts, 16: it ends).
    virtual void MouseDelta(UViewport* /*Viewport*/, DWORD /*ClickFlags*/, FLOAT /*DX*/, FLOAT /*DY*/) {}
};

// The engine object, set by the game engine's start-up.
extern UEngine* g_pEngine;

// The engine package's native numbers: registers every numbered native of
// the engine classes and the latent polls. Runs once; later calls do nothing.
void RegisterEngineNatives();
