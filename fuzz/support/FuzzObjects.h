// Shared by the targets that build objects in memory: the object system
// brought up once, as the program brings it up.
#pragma once

#include "core/XnName.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"

// Starts the names and the object system, RegisterClasses (the engine's
// classes, or none) running in between; true the first time only, when the
// caller goes on to build what its runs share.
inline bool FuzzStartObjects(void (*RegisterClasses)() = nullptr)
{
    static bool Started = false;
    if (Started)
        return false;
    Started = true;
    GIsStarted = 1;
    FName::StaticInit();
    if (RegisterClasses)
        RegisterClasses();
    UObject::StaticInit();
    return true;
}
