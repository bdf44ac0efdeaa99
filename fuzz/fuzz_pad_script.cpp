// Fuzz target: the input script of the pad, multitap and keyboard stand-ins,
// read whole and then applied as the clock runs past its frames.
#include <cstddef>
#include <cstdint>

#include "console/host/ClockControl.h"
#include "console/host/PadHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ClockStart(CLOCK_Virtual);
    PadHostReset();
    char Error[256];
    if (PadScriptParse(reinterpret_cast<const char*>(Data), Size, "fuzz", Error, sizeof(Error)))
    {
        ClockVblanks(64);
        PadHostApplyScript();
    }
    return 0;
}
