#include "engine/XnInteractionMaster.h"

IMPLEMENT_CLASS(UInteractions)
IMPLEMENT_CLASS(UInteraction)
IMPLEMENT_CLASS(UConsole)
IMPLEMENT_CLASS(UInteractionMaster)

namespace
{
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
} // namespace

UBOOL UInteractionMaster::MasterProcessKeyEvent(UViewport* /*Viewport*/, EInputKey Key, EInputAction Action,
                                                FLOAT Delta)
{
    FKeyEventParms Parms;
    Parms.Interactions = GlobalInteractions;
    Parms.Key = Key;
    Parms.Action = (BYTE)Action;
    Parms.Delta = Delta;
    Parms.ReturnValue = 0;
    if (UFunction* Function = FindFunctionChecked(FName("Process_KeyEvent")))
        ProcessEvent(Function, &Parms);
    return Parms.ReturnValue != 0;
}

UBOOL UInteractionMaster::MasterProcessKeyType(EInputKey Key)
{
    FKeyTypeParms Parms;
    Parms.Interactions = GlobalInteractions;
    Parms.Key = Key;
    Parms.ReturnValue = 0;
    if (UFunction* Function = FindFunctionChecked(FName("Process_KeyType")))
        ProcessEvent(Function, &Parms);
    return Parms.ReturnValue != 0;
}
