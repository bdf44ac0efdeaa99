// The interaction master: hands input, ticks, messages and drawing to the
// global interactions and to each viewport's local ones.
#pragma once

#include "engine/XnInteraction.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"

class UClient;
class UCanvas;

// Parameter blocks of the master's routing events, laid out as the script
// declares them.
struct FKeyEventParms
{
    TArray<UInteraction*> Interactions;
    BYTE Key;
    BYTE Action;
    FLOAT Delta;
    UBOOL ReturnValue;
};
struct FKeyTypeParms
{
    TArray<UInteraction*> Interactions;
    BYTE Key;
    UBOOL ReturnValue;
};
struct FMessageParms
{
    FString Msg;
    FLOAT MsgLife;
    TArray<UInteraction*> Interactions;
};
struct FTickParms
{
    TArray<UInteraction*> Interactions;
    FLOAT DeltaTime;
};
struct FRenderParms
{
    TArray<UInteraction*> Interactions;
    UCanvas* Canvas;
};

class UInteractionMaster : public UInteractions
{
    DECLARE_ENGINE_CLASS(UInteractionMaster, UInteractions, 0x8, Engine)

public:
    UClient* Client;
    UInteraction* MenuInteraction;
    UInteraction* Console;
    TArrayNoInit<UInteraction*> GlobalInteractions;

    UInteractionMaster() {}
    ~UInteractionMaster() override { ConditionalDestroy(); }

    // Routing: each offers snapshots of the lists to one script event. The
    // key events answer whether an interaction consumed the event.
    UBOOL MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta);
    UBOOL MasterProcessKeyType(EInputKey Key);
    void MasterProcessMessage(const FString& Msg, FLOAT MsgLife);
    void MasterProcessTick(FLOAT DeltaTime);
    void MasterProcessPreRender(UCanvas* Canvas);
    void MasterProcessPostRender(UCanvas* Canvas);
    void MasterProcessLocalPostRender(UCanvas* Canvas);
    void MasterProcessGlobalPostRender(UCanvas* Canvas);

    // Console commands go to the client's first viewport.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar);

    // Natives.
    DECLARE_FUNCTION(execSetFocusTo)
    DECLARE_FUNCTION(execTravel)
};
