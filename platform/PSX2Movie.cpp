#include "platform/PSX2Movie.h"

INT frameVSync = 0;
bool s_bSkipAll = false;

void movSkipAll(bool bSkip)
{
    s_bSkipAll = bSkip;
}

void movVsyncCallback()
{
    // Wraps at 32 bits like the console's counter.
    frameVSync = (INT)((DWORD)frameVSync + 1u);
}

void PreloadInGameMenuMovie() {}
