/*
 * Carries a byte payload over a restart by parking it in IOP memory. SaveRestartInfo builds the
 * whole block in main memory and sends it; LoadRestartInfo fetches it back, checks it and appends
 * the payload. GWantLoadItems links the two, so one save allows one load.
 */
#include "platform/RestartInfo.h"

#include "console/KeptState.h"
#include "core/FOutputDevice.h"
#include "core/FMalloc.h"
#include "platform/IopLink.h"

const DWORD s_dwIOPBufMagicWord = 0x20285056;
XN_KEPT DWORD g_dwIOPRestartBuf = 0;
XN_KEPT UBOOL GWantLoadItems = 0;

UBOOL SaveRestartInfo(TArray<BYTE>* Data)
{
    // Cleared first, so that every refusal below leaves nothing to load.
    GWantLoadItems = 0;
    const INT Length = Data ? Data->Num() : 0;
    if (Length == 0)
        return 0;
    if (Length > RESTART_PAYLOAD_MAX)
    {
        GLog->Logf("SaveRestartInfo: a travel payload of %i bytes does not fit the restart block (at most %i)",
                   Length, (INT)RESTART_PAYLOAD_MAX);
        return 0;
    }
    if (!g_dwIOPRestartBuf)
    {
        GLog->Logf("SaveRestartInfo: there is no restart block");
        return 0;
    }
    // 16-byte aligned, as the transfer to the IOP needs (the heap's blocks are).
    BYTE* Buffer = (BYTE*)appMalloc(RESTART_BLOCK_SIZE, "RestartInfo");
    if (!Buffer)
    {
        GLog->Logf("SaveRestartInfo: no memory for the restart block");
        return 0;
    }
    appPutLE32(Buffer, s_dwIOPBufMagicWord);
    appPutLE32(Buffer + 4, (DWORD)Length);
    appMemcpy(Buffer + 8, Data->GetData(), Length);
    // With 100 payload bytes, the zeros start at 108 and fill 16,276 bytes.
    appMemset(Buffer + 8 + Length, 0, RESTART_BLOCK_SIZE - 8 - Length);
    ssEEToIOP(Buffer, g_dwIOPRestartBuf, RESTART_BLOCK_SIZE);
    appFree(Buffer);
    GWantLoadItems = 1;
    return 1;
}

void LoadRestartInfo(TArray<BYTE>* Out)
{
    if (!GWantLoadItems)
        return;
    // Cleared before the checks, so a failed load is not tried again.
    GWantLoadItems = 0;
    if (!g_dwIOPRestartBuf || !Out)
        return;
    BYTE* Buffer = (BYTE*)appMalloc(RESTART_BLOCK_SIZE, "RestartInfo");
    if (!Buffer)
        return;
    ssIOPToEE(Buffer, g_dwIOPRestartBuf, RESTART_BLOCK_SIZE);
    // A stored length of 0x80000000 or more turns negative here and fails the lower bound.
    const INT Length = (INT)appGetLE32(Buffer + 4);
    if (appGetLE32(Buffer) == s_dwIOPBufMagicWord && Length >= 1 && Length <= RESTART_PAYLOAD_MAX)
    {
        const INT At = Out->Add(Length);
        appMemcpy((BYTE*)Out->GetData() + At, Buffer + 8, Length);
    }
    appFree(Buffer);
}
