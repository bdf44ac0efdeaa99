#include "sound/core/SndStrmFile.h"

#include "sound/core/SndError.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"

#include <cstdio>
#include <cstring>

unsigned int g_ulNbStreamAudio = 1;

namespace
{

enum
{
    STATE_IDLE = 0,
    STATE_STREAMING = 1,
    STATE_ALL_READ = 2,
};

enum
{
    RING_UNIT = 16384,
    RING_SPARE = 64,          // reads rounded up to 16 bytes at the ring's end
    DEFAULT_RING_PER_STREAM = 102400,
    LARGE_RING = 102400,      // rings above this read at the lower priority
    PRIORITY_SMALL_RING = 101,
    PRIORITY_LARGE_RING = 100,
};

struct FSndStrmFile
{
    DWORD ulState;
    INT hFile; // -1 when not open
    DWORD ulRead;     // bytes of the range read from the file so far
    DWORD ulSize;     // size of the range
    DWORD ulOffset;   // file offset of the next read
    DWORD ulInFlight; // size of the read in flight, 0 for none
    DWORD bMusic;
    BYTE* pRing;
    DWORD ulRingSize;
    DWORD ulReadIdx;
    DWORD ulWriteIdx;
    DWORD ulBuffered;
    char szName[SND_FILE_NAME];
};

FSndStrmFile* StreamOf(INT hStream)
{
    return SndIsRecordHandle(hStream) ? SndFromHandle<FSndStrmFile>(hStream) : nullptr;
}

DWORD RoundUp16(DWORD Value)
{
    return (Value + 15) & ~15u;
}

INT Priority(const FSndStrmFile* S)
{
    return S->ulRingSize <= LARGE_RING ? PRIORITY_SMALL_RING : PRIORITY_LARGE_RING;
}

bool StartRead(FSndStrmFile* S, DWORD Piece)
{
    if (!SND_fn_bReadFileAsyncSnd(S->hFile, RoundUp16(Piece), S->ulOffset, S->pRing + S->ulWriteIdx, Priority(S)))
        return false;
    S->ulInFlight = Piece;
    return true;
}

// Takes the read in flight when it has finished.
void CollectRead(FSndStrmFile* S)
{
    unsigned int Bytes = 0;
    if (!SND_fn_bTestLastAsyncReadSnd(S->hFile, &Bytes))
        return;
    const DWORD Got = Bytes < S->ulInFlight ? Bytes : S->ulInFlight;
    if (Got != S->ulInFlight)
        SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR,
                              "Error reading file %s; cannot read expected number of bytes.", S->szName);
    S->ulWriteIdx += Got;
    if (S->ulWriteIdx >= S->ulRingSize)
        S->ulWriteIdx = 0;
    S->ulBuffered += Got;
    S->ulRead += Got;
    S->ulOffset += Got;
    if (S->ulRead >= S->ulSize)
        S->ulState = STATE_ALL_READ;
    S->ulInFlight = 0;
}

// Copies Count buffered bytes out from the read index, wrapping.
void CopyOut(FSndStrmFile* S, BYTE* Dest, DWORD Count)
{
    const DWORD First = S->ulRingSize - S->ulReadIdx < Count ? S->ulRingSize - S->ulReadIdx : Count;
    std::memcpy(Dest, S->pRing + S->ulReadIdx, First);
    std::memcpy(Dest + First, S->pRing, Count - First);
    S->ulReadIdx = First < Count ? Count - First : S->ulReadIdx + First;
    if (S->ulReadIdx >= S->ulRingSize)
        S->ulReadIdx = 0;
}

// Starts the next read when there is room: pieces of at least half the ring
// in multiples of 32 bytes, never wrapping, the last one what is left.
// False when a read could not be started.
bool Refill(FSndStrmFile* S)
{
    if (S->ulState != STATE_STREAMING || S->ulInFlight)
        return true;
    DWORD Free = S->ulRingSize - S->ulBuffered;
    const bool ReachesEnd = S->ulWriteIdx + Free >= S->ulRingSize;
    if (ReachesEnd)
        Free = S->ulRingSize - S->ulWriteIdx;
    bool Last = false;
    if (S->ulRead + Free >= S->ulSize)
    {
        Free = S->ulSize - S->ulRead;
        Last = true;
    }
    else if (Free < S->ulRingSize / 2 && !ReachesEnd)
        return true;
    DWORD Piece = Last ? Free : Free & ~31u;
    // The read call rounds up to 16 bytes: inside the ring that must not
    // reach the bytes still to be delivered (the ring's end has spare bytes).
    if (!ReachesEnd && RoundUp16(Piece) > S->ulRingSize - S->ulBuffered)
        return true;
    if (!Piece)
        return true;
    return StartRead(S, Piece);
}

void ClearProgress(FSndStrmFile* S)
{
    S->ulState = STATE_IDLE;
    S->ulRead = S->ulSize = S->ulOffset = S->ulInFlight = 0;
    S->ulReadIdx = S->ulWriteIdx = S->ulBuffered = 0;
}

} // namespace

unsigned int SndStreamRingSize(INT lRequestSize)
{
    const FLOAT Wanted = lRequestSize == -2 ? (FLOAT)DEFAULT_RING_PER_STREAM * (FLOAT)g_ulNbStreamAudio
                                            : 2.0f * (FLOAT)lRequestSize;
    // Computed in single precision; what no ring can be is left to fail at
    // the allocation.
    DWORD Size = Wanted <= 0.0f ? 0 : Wanted >= 4294901760.0f ? 0xFFFF0000u : (DWORD)Wanted;
    if (Size < 16001)
        Size = 16000;
    Size &= ~31u;
    if (Size % RING_UNIT)
        Size = Size < 0xFFFF0000u ? (Size / RING_UNIT + 1) * RING_UNIT : 0xFFFF0000u;
    return Size;
}

UBOOL SND_fn_bInitStreamAsyncSnd(unsigned int ulNbStreams, FLOAT fPrefetchLength)
{
    g_ulNbStreamAudio = ulNbStreams;
    if ((FLOAT)ulNbStreams > fPrefetchLength)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "The sound project's streaming prefetch buffer length is too small.");
    return SND_fn_bInitAsyncSnd(ulNbStreams);
}

void SND_fn_vDesInitStreamAsyncSnd()
{
    SND_fn_vDesInitAsyncSnd();
}

INT SND_fn_hCreateStreamAsyncSnd(const char* szName, INT lRequestSize)
{
    FSndStrmFile* S = static_cast<FSndStrmFile*>(SND_fn_pvMallocSnd(sizeof(FSndStrmFile)));
    if (!S)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "SndStrmFile: Not enough memory to open file.");
        return SND_C_STRMFILE_FAILED;
    }
    std::memset(S, 0, sizeof(*S));
    S->hFile = -1;
    std::snprintf(S->szName, sizeof(S->szName), "%s", szName);

    S->ulRingSize = SndStreamRingSize(lRequestSize);
    S->pRing = static_cast<BYTE*>(SND_fn_pvMallocSnd(S->ulRingSize + RING_SPARE));
    if (!S->pRing)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "SndStrmFile: Not enough memory for streaming buffer.");
        SND_fn_vFreeSnd(S);
        return SND_C_STRMFILE_FAILED;
    }
    S->hFile = SND_fn_hOpenFileReadAsyncSnd(szName);
    if (S->hFile == -1)
    {
        SND_fn_vFreeSnd(S->pRing);
        SND_fn_vFreeSnd(S);
        return SND_C_STRMFILE_FAILED;
    }
    char Upper[SND_FILE_NAME];
    std::snprintf(Upper, sizeof(Upper), "%s", S->szName);
    for (char* p = Upper; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
    S->bMusic = std::strstr(Upper, "MUSIC") != nullptr;
    return SndHandleOf(S);
}

void SND_fn_vStartStreamAsyncSnd(INT hStream, unsigned int ulOffset, unsigned int ulSize)
{
    FSndStrmFile* S = StreamOf(hStream);
    if (!S || !ulSize || S->ulState == STATE_STREAMING)
        return;
    S->ulInFlight = S->ulRead = 0;
    S->ulReadIdx = S->ulWriteIdx = S->ulBuffered = 0;
    S->ulOffset = ulOffset;
    S->ulSize = ulSize;
    if (StartRead(S, ulSize < S->ulRingSize ? ulSize : S->ulRingSize))
        S->ulState = STATE_STREAMING;
}

INT SND_fn_eSynchStreamAsyncSnd(INT hStream, unsigned int ulCount, void* pvDest, unsigned int* pulDelivered)
{
    if (pulDelivered)
        *pulDelivered = 0;
    FSndStrmFile* S = StreamOf(hStream);
    if (!S)
        return SNDSTRMFILE_INVALID;
    if (!ulCount)
        return SNDSTRMFILE_NOERROR;
    if (S->ulInFlight)
        CollectRead(S);
    if (ulCount > S->ulRingSize)
        return SNDSTRMFILE_TOOBIG;

    INT Status;
    DWORD Copied = 0;
    if (S->ulBuffered >= ulCount)
    {
        Status = S->ulState == STATE_ALL_READ && S->ulBuffered == ulCount ? SNDSTRMFILE_ENDOFFILE : SNDSTRMFILE_NOERROR;
        Copied = ulCount;
    }
    else if (S->ulState == STATE_ALL_READ && S->ulBuffered)
    {
        Status = SNDSTRMFILE_SHORT;
        Copied = S->ulBuffered;
    }
    else
        Status = SNDSTRMFILE_LACKOFDATA;
    if (Copied)
        CopyOut(S, static_cast<BYTE*>(pvDest), Copied);
    S->ulBuffered -= Copied;
    if (pulDelivered)
        *pulDelivered = Copied;

    if (!Refill(S))
    {
        Status = SNDSTRMFILE_SHORT;
        if (pulDelivered)
            *pulDelivered = 0;
    }
    return Status;
}

UBOOL SND_fn_bIsLastStreamAsyncDoneSnd(INT hStream)
{
    const FSndStrmFile* S = StreamOf(hStream);
    return S && S->ulState == STATE_ALL_READ;
}

void SND_fn_vAbortLastStreamAsyncSnd(INT hStream)
{
    FSndStrmFile* S = StreamOf(hStream);
    if (!S)
        return;
    // A read in flight must not land in the ring after the reset.
    if (S->ulInFlight)
        fn_vAbortLastAsyncReadSnd(S->hFile);
    ClearProgress(S);
}

void SND_fn_vDestroyStreamAsyncSnd(INT hStream)
{
    FSndStrmFile* S = StreamOf(hStream);
    if (!S)
        return;
    ClearProgress(S);
    SND_fn_vCloseFileAsyncSnd(S->hFile);
    SND_fn_vFreeSnd(S->pRing);
    SND_fn_vFreeSnd(S);
}

unsigned int SndStreamRingSizeOf(INT hStream)
{
    const FSndStrmFile* S = StreamOf(hStream);
    return S ? S->ulRingSize : 0;
}

UBOOL SndStreamIsMusic(INT hStream)
{
    const FSndStrmFile* S = StreamOf(hStream);
    return S && S->bMusic;
}
