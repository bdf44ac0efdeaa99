#include "game/XnKvGameInfo.h"

IMPLEMENT_CLASS(AKvAbstractGameInfo)
IMPLEMENT_CLASS(AKvGameInfo)
IMPLEMENT_CLASS(AKvMultiPlayerGameInfo)
IMPLEMENT_CLASS(AKvAbstractExtractionZone)
IMPLEMENT_CLASS(AKvAbstractInsertionZone)
IMPLEMENT_CLASS(AKvMissionObjectiveMgr)
IMPLEMENT_CLASS(UKvMObjWaitForEvent)
IMPLEMENT_CLASS(AKvHostageMgr)
IMPLEMENT_CLASS(UKvAbstractNoiseMgr)
IMPLEMENT_CLASS(UKvNoiseMgr)

namespace
{
// A string the manager's event of that name answers.
FString ObjectiveText(AKvMissionObjectiveMgr* Manager, const char* Event)
{
    struct
    {
        FString ReturnValue;
    } Parms;
    Manager->ProcessEvent(Manager->FindFunctionChecked(FName(Event)), &Parms);
    return Parms.ReturnValue;
}
} // namespace

FString AKvMissionObjectiveMgr::eventGetCurrentObjectiveDesc()
{
    return ObjectiveText(this, "GetCurrentObjectiveDesc");
}

FString AKvMissionObjectiveMgr::eventGetDescriptionFailure()
{
    return ObjectiveText(this, "GetDescriptionFailure");
}
