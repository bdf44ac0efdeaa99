// The interaction master: hands input, ticks, messages and drawing to the
// global interactions and to each viewport's local ones.
#pragma once

#include "engine/XnInteraction.h"

class UClient;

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

    // Natives.
    // A log line of a viewport, with its event number as its life.
    virtual void MasterProcessMessage(const char* /*Msg*/, FLOAT /*MsgLife*/) {}

    DECLARE_FUNCTION(execSetFocusTo)
    DECLARE_FUNCTION(execTravel)
};
