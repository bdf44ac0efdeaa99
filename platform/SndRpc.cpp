#include "platform/SndRpc.h"

#include "console/IopProtocol.h"
#include "console/Sif.h"
#include "core/XnAnsi.h"
#include "platform/IopLink.h"

namespace
{

// Binding is answered at once on the host: a server that is still missing
// after this many tries was never started, and waiting longer would hang.
enum { BIND_TRIES = 1000 };

SifRpcClient GSndClient;
int GSndCDMode = 0;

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
    return 0;
}

INT GRpcReinitializeCalls = 0;

void rpcReinitialize()
{
    GRpcReinitializeCalls++;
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
