#include "platform/SndRpc.h"

#include "console/IopProtocol.h"
#include "console/KeptState.h"
#include "console/Sif.h"
#include "core/XnAnsi.h"
#include "platform/IopLink.h"

#include <cstring>

DWORD g_ulIOPBufferSizeBytes = 0;
DWORD g_ulIOPBuffAddr = 0;
BYTE* g_ulEEBufferOut = nullptr;

namespace
{

// Binding is answered at once on the host: a server that is still missing
// after this many tries was never started, and waiting longer would hang.
enum { BIND_TRIES = 1000 };

// Bound once at start-up, before the restart point: kept across restarts.
XN_KEPT SifRpcClient GSndClient;
XN_KEPT int GSndCDMode = 0;

} // namespace

int SND_fn_eInitRPC()
{
    for (int Try = 0;; Try++)
    {
        sceSifBindRpc(&GSndClient, IOP_SERVICE_SERVER, 0);
        if (SifRpcIsBound(&GSndClient))
            break;
        if (Try == BIND_TRIES)
            appErrorf("IOP server 0x%08X does not answer", (unsigned)IOP_SERVICE_SERVER);
    }
    ssRpcInit(&GSndClient, sndGetCDMode());
    return 1;
}

SifRpcClient* SndRpcClient()
{
    return &GSndClient;
}

void SND_fn_vEnterCriticalSectionThreadSnd_() {}

void SND_fn_vQuitCriticalSectionThreadSnd() {}

void sndSetCDMode(int CdMode)
{
    GSndCDMode = CdMode;
}

int sndGetCDMode()
{
    return GSndCDMode;
}

void mvClearMusicIOPBuffer()
{
    if (!g_ulIOPBuffAddr || !g_ulEEBufferOut || !g_ulIOPBufferSizeBytes)
        return;
    std::memset(g_ulEEBufferOut, 0, g_ulIOPBufferSizeBytes);
    // The link's transfer waits for its end, so nothing is left in flight.
    ssEEToIOP(g_ulEEBufferOut, g_ulIOPBuffAddr, (INT)g_ulIOPBufferSizeBytes);
}

int sndGetMovieVolume()
{
    return 13106;
}
