// UCommandlet: the base of command-line programs, run through the script
// event "Main". Its members mirror the properties its script class declares.
#pragma once

#include "core/XnClass.h"

class UCommandlet : public UObject
{
    DECLARE_CLASS(UCommandlet, UObject, CLASS_Abstract | CLASS_Transient | CLASS_Localized, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    FStringNoInit HelpCmd;
    FStringNoInit HelpOneLiner;
    FStringNoInit HelpUsage;
    FStringNoInit HelpWebLink;
    FStringNoInit HelpParm[16];
    FStringNoInit HelpDesc[16];
    DWORD CommandletFlags;

    UCommandlet() {}

    // Sends "Main" with Parms; answers the event's result (0 while script
    // does not run).
    virtual INT Main(const char* Parms);
    // Main from script: one string argument, the result as an int.
    DECLARE_FUNCTION(execMain)
};

// The parameter block of the event "Main".
struct UCommandlet_eventMain_Parms
{
    FString InParms;
    INT ReturnValue;
};
