#include "console/HostThread.h"

#include <unistd.h>

bool HostIsMainThread()
{
    // Asked on every allocation: each thread asks the kernel once.
    static thread_local int IsMain = -1;
    if (IsMain < 0)
        IsMain = gettid() == getpid() ? 1 : 0;
    return IsMain == 1;
}

namespace
{
thread_local int GLibraryDepth = 0;
} // namespace

FHostLibraryScope::FHostLibraryScope()
{
    GLibraryDepth++;
}

FHostLibraryScope::~FHostLibraryScope()
{
    GLibraryDepth--;
}

bool HostInLibrary()
{
    return GLibraryDepth > 0;
}
