#include "game/objects/XnKvScriptedSequence.h"

IMPLEMENT_CLASS(AKvScriptedSequence)
IMPLEMENT_CLASS(AKvScriptedController)
IMPLEMENT_CLASS(AKvBlackHawk)
IMPLEMENT_CLASS(UKvScriptedAction)
IMPLEMENT_CLASS(UKvLatentScriptedAction)
IMPLEMENT_CLASS(UKvACTION_GotoActionSpot)
IMPLEMENT_CLASS(UKvACTION_MoveToPoint)
IMPLEMENT_CLASS(UKvScriptedEvent)

void UKvScriptedAction::Destroy()
{
    GKvScriptedActionsGone++;
    UObject::Destroy();
}
