/*
 * Makes blocking remote calls to the sound module on the IOP and holds the IOP address of the
 * music buffer. A command goes through only while the open flag is set, which OpenModule does
 * around its own Init command. rpcInitialize sets up the remote interface, binds the RPC client,
 * allocates the buffer and opens the module; rpcReinitialize later clears the ring state and opens
 * the module again, keeping the same buffer.
 */
#include "sound/render/SndIOPLink.h"

#include "console/IopMemory.h"
#include "console/IopProtocol.h"
#include "console/KeptState.h"
#include "console/Sif.h"
#include "console/Spu.h"
#include "platform/SndRpc.h"
#include "sound/core/SndError.h"
#include "sound/core/SndString.h"

#include <cstdio>
#include <cstring>

UBOOL g_bInitSoundDone = 0;

namespace
{
// Made once at start-up and never freed: kept across the restart in place.
XN_KEPT DWORD s_pMusicIOPBuffer = 0;

// Both blocks need sizes that are multiples of 16 as well as the alignment, or
// SND_fn_iIOPCommandRPC refuses them.
alignas(16) BYTE g_InitData[SNDSEND_Init];
alignas(16) BYTE iSmallAligned[SNDREPLY_Init];

bool Aligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// Command 0 with the engine's version; the link is open only around it.
void OpenModule()
{
    g_bInitSoundDone = 1;
    std::memset(g_InitData, 0, sizeof(g_InitData));
    std::strcpy(reinterpret_cast<char*>(g_InitData), SND_C_VERSION);
    // A refused command leaves the reply untouched, so without this a 1 from an earlier opening
    // would pass for success.
    std::memset(iSmallAligned, 0, sizeof(iSmallAligned));
    SND_fn_iIOPCommandRPC(SNDCMD_Init, g_InitData, sizeof(g_InitData), iSmallAligned, sizeof(iSmallAligned));
    SND_ASSERT_MSG(appGetLE32(iSmallAligned) == SND_E_INIT_OK, "eRet == SND_E_INIT_OK");
    g_bInitSoundDone = 0;
}
} // namespace

INT SND_fn_iIOPCommandRPC(INT lCommand, const void* pSend, INT lSendSize, void* pReceive, INT lReceiveSize)
{
    if (!g_bInitSoundDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot send request to IOP, IRX sound module not loaded yet.");
        return -1;
    }
    SifRpcClient* Client = SndRpcClient();
    // The RPC client is shared, so a call still in progress on it must finish first.
    while (sceSifCheckStatRpc(Client))
    {
    }
    const char* Refusal = nullptr;
    if (lSendSize % 16)
        Refusal = "RPC source data not multiple of 16 bytes.";
    else if (!Aligned16(pSend))
        Refusal = "RPC source data pointer not aligned on 16 bytes.";
    else if (lReceiveSize % 16)
        Refusal = "RPC destination data not multiple of 16 bytes.";
    else if (!Aligned16(pReceive))
        Refusal = "RPC destination data pointer not aligned on 16 bytes.";
    if (Refusal)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, Refusal);
        return -1;
    }
    if (lCommand < 0 || lCommand >= (INT)SNDCMD_Count)
    {
        std::printf("IOP Command #%d not valid\n", lCommand);
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid IOP command.");
        return -1;
    }
    sceSifCallRpc(Client, (DWORD)lCommand, SIF_RPC_MODE_WAIT, pSend, lSendSize, pReceive, lReceiveSize, nullptr,
                  nullptr);
    return 0;
}

void rpcInitialize()
{
    sceSdRemoteInit();
    sceSdRemote(0, SD_REMOTE_Init, 0);
    if (SND_fn_eInitRPC() == SND_E_INIT_FAILED)
        _snd_assert("ret != SND_E_INIT_FAILED", __FILE__, __LINE__);
    SND_ASSERT_MSG(s_pMusicIOPBuffer == 0, "s_pMusicIOPBuffer == NULL");
    // Kept when it already exists, so the 128 KB are taken from the IOP heap only once.
    if (!s_pMusicIOPBuffer)
        s_pMusicIOPBuffer = sceSifAllocIopHeap(MUSIC_IOP_BUF_SIZE);
    OpenModule();
}

void rpcReinitialize()
{
    // Clears the ring while its address and size are still set; they are zeroed just after.
    mvClearMusicIOPBuffer();
    g_ulIOPBufferSizeBytes = 0;
    g_ulIOPBuffAddr = 0;
    g_ulEEBufferOut = nullptr;
    OpenModule();
}

DWORD rpcGetMusicIOPBuffer(INT lSize)
{
    // A ring that would not fit is refused rather than let run past the buffer.
    if (lSize > MUSIC_IOP_BUF_SIZE)
    {
        _snd_assert("size<=MUSIC_IOP_BUF_SIZE", __FILE__, __LINE__);
        return 0;
    }
    return s_pMusicIOPBuffer;
}
