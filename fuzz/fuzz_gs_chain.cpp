// Random DMA chains for channel 1 in a scratch arena of main memory, walked
// through VIF1, VU1 and its programs, the GIF and the GS. The input is a run
// of records, each one tag: a byte whose low three bits are the tag's ID, a
// byte of QWC (up to 31), two bytes naming a qword of the arena (the tag's
// address), the tag's two VIF words, then QWC qwords of data behind the tag
// (a ref tag's data is what the arena holds at its address). A refusal of the
// stand-ins (their fatal errors) ends a run; whatever they accept must keep
// inside their memories, however the registers are set. Drawing is capped
// per input (a few large sprites cover millions of pixels, which under the
// sanitizers takes seconds each); past the cap a run ends as refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Fatal.h"
#include "console/host/DmaHost.h"
#include "console/gs/GsRaster.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "console/host/HostMemoryControl.h"

namespace
{
constexpr size_t ArenaQwords = 4096;
constexpr size_t MaxQwc = 31;
// A zeroed guard past the records, so no read leaves the arena: a zero qword
// is a tag the walker refuses.
alignas(16) BYTE GArena[(ArenaQwords + MaxQwc + 1) * 16];

struct FRefused
{
};

[[noreturn]] void Refuse(const char*)
{
    throw FRefused();
}

constexpr QWORD MaxPixels = 1 << 22;

// Draws each primitive with the stand-in's own rasteriser while the input's
// pixels stay under the cap (the hook steps aside for the call).
void DrawCapped(INT Type, const FGsVertex* V, DWORD Attr)
{
    if (GsRasterStats().Pixels > MaxPixels)
        throw FRefused();
    GsRasterSetHook(nullptr);
    GsRasterDraw(Type, V, Attr);
    GsRasterSetHook(DrawCapped);
}

void ResetStandIns()
{
    DmaHostReset();
    Vif1Reset();
    GifReset();
    GsResetRegisters();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool Ready =
        (ConsoleSetFatalHook(Refuse), DmaHostSetTagLimit(4096), HostLimitMainMemory(GArena, sizeof(GArena)), true);
    (void)Ready;
    std::memset(GArena, 0, sizeof(GArena));
    GsRasterStats() = FGsRasterStats{};
    GsRasterSetHook(DrawCapped);
    size_t At = 0, Q = 0;
    while (At + 12 <= Size && Q < ArenaQwords)
    {
        const DWORD Id = Data[At] & 7, Qwc = Data[At + 1] & MaxQwc;
        const DWORD Target = (DWORD)((Data[At + 2] | Data[At + 3] << 8) % (ArenaQwords - MaxQwc));
        const QWORD Tag = Qwc | (QWORD)Id << 28 | (QWORD)PtrToAddr32(GArena + Target * 16) << 32;
        std::memcpy(GArena + Q * 16, &Tag, 8);
        std::memcpy(GArena + Q * 16 + 8, Data + At + 4, 8);
        At += 12, Q++;
        if (Id == 3)
            continue;
        const size_t Bytes = std::min({(size_t)Qwc * 16, Size - At, (ArenaQwords - Q) * 16});
        std::memcpy(GArena + Q * 16, Data + At, Bytes);
        At += Bytes, Q += (Bytes + 15) / 16;
    }
    try
    {
        DmaPutReg(D1_QWC, 0);
        DmaPutReg(D1_TADR, PtrToAddr32(GArena));
        DmaPutReg(D1_CHCR, 0x145);
    }
    catch (const FRefused&)
    {
    }
    ResetStandIns();
    return 0;
}
