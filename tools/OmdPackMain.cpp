// omdpack FOLDER ARCHIVE: packs every file under FOLDER into the disc
// archive ARCHIVE.
#include <cstdio>
#include <string>
#include <vector>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"
#include "tools/OmdPack.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: omdpack FOLDER ARCHIVE\n");
        return 2;
    }
    // The allocator is static, so it outlives main's locals once appInitHeap has been given its
    // address.
    static FMallocAnsi Malloc;
    appInitHeap(&Malloc);
    std::string Error;
    std::vector<std::string> Warnings;
    const bool Packed = OmdPackFolder(argv[1], argv[2], Error, &Warnings);
    // Warnings are printed before the result is looked at, so left-out files are reported on
    // success too, where the exit code remains 0.
    for (const std::string& Warning : Warnings)
        std::fprintf(stderr, "omdpack: %s\n", Warning.c_str());
    if (!Packed)
    {
        std::fprintf(stderr, "omdpack: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}
