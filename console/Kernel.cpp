/*
 * Gives the host a cache flush that does nothing and a program hand-over that ends the process.
 */
#include "console/Kernel.h"
#include "console/host/DemoDiscHost.h"

#include <cstdio>
#include <cstdlib>

void FlushCache(int) {}

void LoadExecPS2(const char* Filename, int Argc, char* Argv[])
{
    std::printf("LoadExecPS2 \"%s\"", Filename ? Filename : "");
    for (int i = 0; i < Argc; i++)
        std::printf(" \"%s\"", Argv && Argv[i] ? Argv[i] : "");
    std::printf("\n");
    DemoDiscHostLeaving();
    // _Exit flushes no stdio buffers, so output still held would be lost.
    std::fflush(nullptr);
    std::_Exit(EXIT_LoadExec);
}
