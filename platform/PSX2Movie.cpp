#include "platform/PSX2Movie.h"

INT frameVSync = 0;

void movVsyncCallback()
{
    // Wraps at 32 bits like the console's counter.
    frameVSync = (INT)((DWORD)frameVSync + 1u);
}

void PreloadInGameMenuMovie() {}
