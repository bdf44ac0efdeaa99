// A movie file from arbitrary data, played as the full-screen loop plays it:
// the host-mode player reads it through its main ring, demultiplexes it into
// the video ring and the audio staging, decodes every picture and builds its
// upload chain; the first picture's chain is walked into the GS (drawing is
// the slow part, and every chain is built the same way). Then the player
// restarts once and plays again.
// Nothing may crash, hang, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/IopService.h"
#include "platform/SndRpc.h"
#include "program/PSX2Movie.h"
#include "program/Startup.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
enum { MAX_PICTURES = 64 };

fs::path GDir;

void Start()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    static FThrowingError Error;
    GError = &Error;
    GLog = GNull;
    GDir = MakeTempDir("xnfuzzmovie");
    if (GDir.empty())
        std::abort();
    HostFileIoSetRoot("host0:", GDir.c_str());
    IopServiceStart();
    SND_fn_eInitRPC();
    gMovieSetting = 1;
}

void RunChain(UPSX2Movie* Movie, bool Walk)
{
    Movie->Draw(128, 4096, 0, 0, true);
    if (!Walk)
        return;
    DmaPutReg(D2_QWC, 0);
    DmaPutReg(D2_TADR, PtrToAddr32(Movie->ChainArea));
    DmaPutReg(D2_CHCR, 0x145);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Start();
    {
        std::ofstream Out(GDir / "movie.pss", std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data), (std::streamsize)Size);
    }
    UPSX2Movie* Movie = CreateSceMpeg("movie.pss", false, 0, 0, false, 0, 0, false);
    if (!Movie)
        return 0;
    for (INT Pass = 0; Pass < 2; Pass++)
    {
        for (INT Pictures = 0; Pictures < MAX_PICTURES && PlayMpeg(true); Pictures++)
            RunChain(Movie, Pictures == 0);
        RestartMpeg();
    }
    ReleaseMpeg();
    return 0;
}
