/*
 * Turns disc-image requests into IOP link commands and tracks the read slots in one static record.
 * A read goes from a file id through diOpenAsyncRead2 and diStartAsyncRead to a poll or wait, and
 * ends with diCloseAsyncRead, which frees the slot. A slot holds at most one read in flight.
 * diSyncRead2 runs that whole path itself to give a blocking read of any size. Reply words are
 * taken out at once, because the next command reuses the link's buffer.
 */
#include "platform/IopLinkDisc.h"

#include "console/IopProtocol.h"
#include "platform/IopLink.h"
#include "platform/SndRpc.h"

#include <cstring>

namespace
{

FIopLinkDisc s_diInfo = {
    0, -1, { { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 },
             { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 }, { 0, -1, -1, 0 } }
};

// File id of the prefetch stream; no prefetch stream is ever opened.
const INT s_fdPStream = -1;

// Bounce buffer for the tail of a synchronous read.
alignas(16) BYTE s_16bytes[16];

// Index counts 4-byte words, so index 3 takes bytes 12 to 15 of the reply.
INT ReplyWord(const BYTE* Reply, INT Index)
{
    return (INT)appGetLE32(Reply + Index * 4);
}

// Null for a slot out of range or not open, so callers may pass on the -1 of a failed open
// unchecked.
FIopLinkDiscSlot* OpenSlot(INT Slot)
{
    if (Slot < 0 || Slot >= DI_READ_SLOTS || !s_diInfo.Slots[Slot].InUse)
        return nullptr;
    return &s_diInfo.Slots[Slot];
}

// Clearing ReadId marks the slot idle: a later poll reports it finished and no second end command
// goes out for the same read.
void EndRead(FIopLinkDiscSlot& S, INT Wait)
{
    ssRpcSendCommand(IOPCMD_EndRead, S.ReadId, Wait);
    S.ReadId = -1;
}

} // namespace

void diEnterCriticalSection()
{
    if (ssIsRealtimeLoadingMode())
        SND_fn_vEnterCriticalSectionThreadSnd_();
}

void diQuitCriticalSection()
{
    if (ssIsRealtimeLoadingMode())
        SND_fn_vQuitCriticalSectionThreadSnd();
}

void diInitialize()
{
    // A repeated call must not wipe slots that are in use.
    if (s_diInfo.Initialised)
        return;
    s_diInfo.Initialised = 1;
    s_diInfo.ImageHandle = -1;
    for (FIopLinkDiscSlot& S : s_diInfo.Slots)
        S = { 0, -1, -1, 0 };
}

UBOOL diIsImageLoaded()
{
    return s_diInfo.ImageHandle >= 0;
}

// A negative reply is stored too, and makes diIsImageLoaded false.
INT diLoadImage(const char* Path)
{
    s_diInfo.ImageHandle = ReplyWord(ssRpcSendCommand(IOPCMD_LoadImage, Path), 0);
    return s_diInfo.ImageHandle;
}

void diUnloadImage()
{
    ssRpcSendCommand(IOPCMD_UnloadImage);
}

INT diSearchFile(const char* Name)
{
    return ReplyWord(ssRpcSendCommand(IOPCMD_SearchFile, Name), 0);
}

INT diSearchFileEx(const char* Name, INT* Out1, INT* Out2, INT* Out3, INT* Out4)
{
    const BYTE* Reply = ssRpcSendCommand(IOPCMD_SearchFileEx, Name);
    const INT FileId = ReplyWord(Reply, 0);
    // The outputs are written only when the file was found; a null one is skipped.
    if (FileId >= 0)
    {
        INT* Outs[4] = { Out1, Out2, Out3, Out4 };
        for (INT i = 0; i < 4; i++)
            if (Outs[i])
                *Outs[i] = ReplyWord(Reply, 1 + i);
    }
    return FileId;
}

INT diOpenAsyncRead2(INT FileId)
{
    if (FileId < 0)
        return -1;
    for (INT Slot = 0; Slot < DI_READ_SLOTS; Slot++)
    {
        FIopLinkDiscSlot& S = s_diInfo.Slots[Slot];
        if (S.InUse)
            continue;
        // ReadId needs no reset here: a free slot already holds -1, set by the initial values or
        // by diCloseAsyncRead.
        S.InUse = 1;
        S.FileId = FileId;
        S.Requested = 0;
        return Slot;
    }
    return -1;
}

INT diOpenAsyncRead(const char* Name)
{
    // The negative id of a failed search passes through and comes back as -1.
    return diOpenAsyncRead2(diSearchFile(Name));
}

UBOOL diStartAsyncRead(INT Slot, void* EeBuffer, INT Offset, INT Size, INT Request)
{
    FIopLinkDiscSlot* S = OpenSlot(Slot);
    if (!S)
        return false;
    diEnterCriticalSection();
    const INT Count = (INT)((DWORD)Size & ~15u);
    // The slot remembers one read id, so an earlier read is waited for first; otherwise its id
    // would be lost while the IOP could still be filling its buffer.
    if (S->ReadId >= 0)
        EndRead(*S, 1);
    S->ReadId = ReplyWord(ssRpcSendCommand(IOPCMD_StartRead, S->FileId, EeBuffer, Offset, Count, Request), 0);
    // Keeps the caller's Size, not Count: for 100 bytes, 96 are requested and
    // diIsAsyncReadFinished reports 100.
    S->Requested = Size;
    diQuitCriticalSection();
    return S->ReadId >= 0;
}

INT diIsAsyncReadFinished(INT Slot, INT* BytesOut)
{
    if (BytesOut)
        *BytesOut = 0;
    FIopLinkDiscSlot* S = OpenSlot(Slot);
    // An unopened or idle slot counts as finished with 0 bytes, so a polling loop ends.
    if (!S || S->ReadId < 0)
        return true;
    diEnterCriticalSection();
    const INT Finished = ReplyWord(ssRpcSendCommand(IOPCMD_PollRead, S->ReadId), 0);
    if (Finished)
    {
        S->ReadId = -1;
        if (BytesOut)
            *BytesOut = S->Requested;
    }
    diQuitCriticalSection();
    return Finished;
}

void diWaitAsyncRead(INT Slot)
{
    FIopLinkDiscSlot* S = OpenSlot(Slot);
    if (S && S->ReadId >= 0)
        EndRead(*S, 1);
}

// Ends the read without waiting; the slot stays open and can start another.
void diCancelAsyncRead(INT Slot)
{
    FIopLinkDiscSlot* S = OpenSlot(Slot);
    if (S && S->ReadId >= 0)
        EndRead(*S, 0);
}

void diCloseAsyncRead(INT Slot, INT Wait)
{
    FIopLinkDiscSlot* S = OpenSlot(Slot);
    if (!S)
        return;
    diEnterCriticalSection();
    if (S->ReadId >= 0)
        EndRead(*S, Wait);
    *S = { 0, -1, -1, 0 };
    diQuitCriticalSection();
}

void diCloseAllAsyncRead(INT Wait)
{
    for (INT Slot = 0; Slot < DI_READ_SLOTS; Slot++)
        diCloseAsyncRead(Slot, Wait);
}

INT diSyncRead(INT FileId, void* EeBuffer, INT Offset, INT Size)
{
    return diSyncRead2(FileId, EeBuffer, Offset, Size, DI_REQUEST_SYNC);
}

INT diSyncRead2(INT FileId, void* EeBuffer, INT Offset, INT Size, INT Request)
{
    if (Size <= 0)
        return Size;
    // For 100 bytes Body is 96 and Tail 4. The body goes straight to the caller; the tail is read
    // as 16 bytes into s_16bytes and 4 are copied, since reading it in place would write 12 bytes
    // past the end.
    const INT Body = (INT)((DWORD)Size & ~15u);
    const INT Tail = Size - Body;
    BYTE* Dest = static_cast<BYTE*>(EeBuffer);

    diEnterCriticalSection();
    const INT Slot = diOpenAsyncRead2(FileId);
    // Without a slot, or when the module refuses a part, nothing usable was
    // read: say so rather than hand back the buffer as it was.
    bool Read = Slot >= 0 && diStartAsyncRead(Slot, Dest, Offset, Body, Request);
    diWaitAsyncRead(Slot);
    if (Read && Tail)
    {
        Read = diStartAsyncRead(Slot, s_16bytes, (INT)((DWORD)Offset + (DWORD)Body), 16, Request);
        diWaitAsyncRead(Slot);
        if (Read)
            std::memcpy(Dest + Body, s_16bytes, (size_t)Tail);
    }
    // Both parts have been waited for by now, so there is no read left to wait for.
    diCloseAsyncRead(Slot, 0);
    diQuitCriticalSection();
    return Read ? Size : 0;
}

void diResetFileCache()
{
    ssRpcSendCommand(IOPCMD_ResetFileCache);
}

UBOOL diIsPrefetchStream(INT FileId)
{
    // True only for id -1, so never for a file that a search found.
    return FileId == s_fdPStream;
}

void diReadPrefetchStream(void* EeBuffer, INT Size)
{
    ssRpcSendCommand(IOPCMD_ReadPrefetch, EeBuffer, Size);
}

const FIopLinkDisc& IopLinkDisc()
{
    return s_diInfo;
}
