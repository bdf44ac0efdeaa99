// Fuzz target: the globals snapshot file "GVSOFF.DAT". An input whose first
// byte is even is a whole file (inflated and checked as LoadGVs does, but
// never applied: a sound file of this build would set the globals it
// names); an odd first byte makes the rest the records that follow this
// build's identity record, so that the checks past it are reached too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/BaseTypes.h"
#include "console/ProgramData.h"
#include "program/GlobalVars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 20)
        return 0;
    if (!(Data[0] & 1))
    {
        ApplyGVs(Data + 1, (INT)(Size - 1), 0);
        return 0;
    }
    INT IdSize;
    const BYTE* Id = ProgramBuildId(IdSize);
    std::vector<BYTE> Records(8 + IdSize);
    appPutLE32(Records.data(), GVS_KEY_BUILD);
    appPutLE32(Records.data() + 4, (DWORD)IdSize);
    std::copy(Id, Id + IdSize, Records.data() + 8);
    Records.insert(Records.end(), Data + 1, Data + Size);
    CheckGVs(Records.data(), (INT)Records.size());
    return 0;
}
