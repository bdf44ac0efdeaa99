#include "menu/XnKvZolvaInteraction.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(UKvZolvaInteraction)
IMPLEMENT_CLASS(UKvZolvaInteractionMain)

UObject* g_CurrentMenu = nullptr;

void UKvZolvaInteraction::Load()
{
    RecordStandInCall("UKvZolvaInteraction::Load", this);
}

void UKvZolvaInteraction::Unload()
{
    RecordStandInCall("UKvZolvaInteraction::Unload", this);
}

void UKvZolvaInteraction::DisplayEngineError(const FString& Text)
{
    EngineError = Text;
    RecordStandInCall("UKvZolvaInteraction::DisplayEngineError", this);
}
