/*
 * Ends the process where a console would go back to its launcher, and answers the launch values,
 * of which only the play mode can vary.
 */
#include "console/DemoDisc.h"
#include "console/host/DemoDiscHost.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void (*GLeaveHook)() = nullptr;
} // namespace

void DemoDiscHostSetLeaveHook(void (*Hook)())
{
    GLeaveHook = Hook;
}

void DemoDiscHostLeaving()
{
    if (GLeaveHook)
        GLeaveHook();
}

void sceeDemoEnd()
{
    std::printf("sceeDemoEnd\n");
    DemoDiscHostLeaving();
    // _Exit runs no exit handlers and need not flush, so buffered output, the hook's included,
    // goes out here.
    std::fflush(nullptr);
    std::_Exit(EXIT_DemoEnd);
}

namespace
{
_WORD GHostPlayMode = 0;
} // namespace

void DemoDiscHostSetPlayMode(_WORD PlayMode)
{
    GHostPlayMode = PlayMode;
}

void sceeDemoStart(int, char**, _WORD* Language, _WORD* Aspect, _WORD* PlayMode, _WORD* ToInactive, _WORD* ToTotal)
{
    *Language = 0;
    *Aspect = 0;
    *PlayMode = GHostPlayMode;
    *ToInactive = 0;
    *ToTotal = 0;
}
