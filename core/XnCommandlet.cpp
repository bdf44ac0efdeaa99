/*
 * Runs a commandlet by packing the command line, empty when null, into the script event's
 * parameter block and returning the result left there.
 */
#include "core/XnCommandlet.h"

IMPLEMENT_CLASS(UCommandlet)

INT UCommandlet::Main(const char* Parms)
{
    UCommandlet_eventMain_Parms EventParms;
    EventParms.InParms = Parms ? Parms : "";
    EventParms.ReturnValue = 0;
    if (GIsScriptable)
    {
        UFunction* Function = FindFunction(FName(NAME_Main));
        if (!Function)
            appErrorf("Failed to find function %s in %s", *FName(NAME_Main), GetFullName());
        ProcessEvent(Function, &EventParms);
    }
    return EventParms.ReturnValue;
}
