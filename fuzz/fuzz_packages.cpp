// Opens arbitrary bytes as a package file and loads every object in it, with
// the core's and the engine's packages present and the engine's classes
// registered: structs, functions, properties, their code, levels and actors
// load through their own serialisers, and every lazy array is read. Fatal
// errors arrive as exceptions from a throwing error device and count as
// expected outcomes; nothing may crash, hang, overrun or leak into a
// sanitizer report.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzPackages.h"
#include "world/XnEngineClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    FuzzStartPackages(&RegisterEngineClasses);
    FuzzWriteFile("Fuzz.u", std::vector<uint8_t>(Data, Data + Size));
    FuzzLoadPackage("Fuzz", "Fuzz.u");
    FuzzCleanUp();
    return 0;
}
