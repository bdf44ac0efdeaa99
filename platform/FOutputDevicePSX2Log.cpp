#include "platform/FOutputDevicePSX2Log.h"
#include "core/XnNames.h"

#include <cstdio>

void FOutputDevicePSX2Log::Serialize(const char* V, EName Event)
{
    if (Event >= NAME_White && Event <= NAME_Yellow)
        return;
    char Line[1024];
    appStrncpy(Line, V, sizeof(Line));
    std::puts(Line);
}
