/*
 * Answers the program's IOP commands on the host. Once the service is started, Serve receives each
 * command, logs it, and passes it either to the registered sound handler or to the function for
 * its group. Disc commands go on to the disc image functions, while the sound group only updates
 * GState and plays nothing itself. Parameters are read through FParams and replies written through
 * PutWord, which both keep to the sizes that came with the call. The state and the log can be read
 * from outside to see what the program asked for.
 */
#include "console/host/IopService.h"

#include "console/KeptState.h"

#include "console/Addr32.h"
#include "console/host/IopDiscImage.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/SifServer.h"

#include <cstdio>
#include <cstring>

namespace
{

FIopServiceState InitialState()
{
    FIopServiceState State;
    std::memset(&State, 0, sizeof(State));
    // Zero is a valid image handle, the one a successful load returns, so "none loaded" has to be
    // -1.
    State.ImageHandle = -1;
    State.MasterVolume = 16383;
    State.Simple.Volume = 16383;
    return State;
}

// Plain data outside the engine heap: survives the engine's restart in place.
XN_KEPT FIopServiceState GState = InitialState();
// Kept apart from GState, so a service reset leaves the handler in place.
XN_KEPT FIopSoundCommandFunc GSoundHandler = nullptr;
XN_KEPT FIopLogEntry GLog[IOP_LOG_CAPACITY];
// The log is a ring: GLogStart is the slot of the oldest entry and GLogCount the number of valid
// ones.
XN_KEPT INT GLogStart = 0;
XN_KEPT INT GLogCount = 0;

void ResetState()
{
    GState = InitialState();
}

void Record(DWORD Command, const BYTE* Params, INT ParamSize, INT ReplySize)
{
    FIopLogEntry* Entry;
    if (GLogCount < IOP_LOG_CAPACITY)
        Entry = &GLog[(GLogStart + GLogCount++) % IOP_LOG_CAPACITY];
    else
    {
        // When the ring is full the oldest slot is reused and the start moves on. With a capacity
        // of 4 and start 1, slot 1 is overwritten and slot 2 becomes the oldest.
        Entry = &GLog[GLogStart];
        GLogStart = (GLogStart + 1) % IOP_LOG_CAPACITY;
    }
    std::memset(Entry, 0, sizeof(*Entry));
    Entry->Command = Command;
    Entry->SendSize = ParamSize;
    Entry->RecvSize = ReplySize;
    // Only the first IOP_LOG_PARAM_BYTES are kept, while SendSize holds the full size. The memset
    // above makes the rest of a short block read as zero.
    std::memcpy(Entry->Params, Params, (size_t)(ParamSize < IOP_LOG_PARAM_BYTES ? ParamSize : IOP_LOG_PARAM_BYTES));
}

// Reading the parameter block: every field is checked against what arrived.
struct FParams
{
    const BYTE* Data;
    INT Size;

    DWORD Word(INT Offset) const
    {
        // A word that is not wholly inside the block reads as 0: with Size 8, offset 4 is read and
        // offset 8 gives 0. Commands sent with too few parameters therefore act on zeros.
        if (Offset < 0 || Offset + 4 > Size)
            return 0;
        return appGetLE32(Data + Offset);
    }
    INT Int(INT Offset) const { return (INT)Word(Offset); }
    _WORD Half(INT Offset) const
    {
        if (Offset < 0 || Offset + 2 > Size)
            return 0;
        return (_WORD)(Data[Offset] | Data[Offset + 1] << 8);
    }
    // The string at Offset, or null when it is not terminated inside the block.
    const char* String(INT Offset, INT Limit) const
    {
        if (Offset < 0 || Limit <= Offset || Limit > Size)
            return nullptr;
        // The terminator must come before Limit, not just somewhere in the block, so a string
        // cannot run on into the field behind it.
        if (!std::memchr(Data + Offset, 0, (size_t)(Limit - Offset)))
            return nullptr;
        return reinterpret_cast<const char*>(Data + Offset);
    }
    const char* String(INT Offset) const { return Offset < Size ? String(Offset, Size) : nullptr; }
};

void PutWord(BYTE* Reply, INT ReplySize, INT Index, DWORD Value)
{
    const INT Offset = Index * 4;
    // A word that does not fit is dropped: with a 4-byte reply, index 1 would end at byte 8 and is
    // not written.
    if (Offset + 4 > ReplySize)
        return;
    appPutLE32(Reply + Offset, Value);
}

void SystemCommand(DWORD Command, const FParams& P)
{
    switch (Command)
    {
    case IOPCMD_LinkStart:
        GState.LinkStarted = 1;
        GState.CdMode = P.Int(0);
        break;
    case IOPCMD_IopToEe:
    {
        // Copy from IOP memory into main memory, done by the module's DMA.
        const DWORD Ee = P.Word(0), IopAddr = P.Word(4);
        const INT Size = P.Int(8);
        // An empty or negative size ends the command before the address check, so it is not fatal
        // even with address 0.
        if (Size <= 0)
            break;
        if (Ee == 0 || (Ee & 15))
            IopFatal("IOP-to-EE copy of %d bytes into 0x%08X: DMA needs a 16-byte aligned address", Size, Ee);
        const BYTE* Src = IopMemoryPtr(IopAddr, (DWORD)Size);
        std::memcpy(Addr32ToPtr<BYTE>(Ee), Src, (size_t)Size);
        break;
    }
    default:
        break;
    }
}

void DiscImageCommand(DWORD Command, const FParams& P, BYTE* Reply, INT ReplySize)
{
    switch (Command)
    {
    case IOPCMD_LoadImage:
    {
        const char* Path = P.String(0);
        // An unterminated path gives -1 in the same way as a failed load.
        GState.ImageHandle = Path ? IopDiscImageLoad(Path) : -1;
        PutWord(Reply, ReplySize, 0, (DWORD)GState.ImageHandle);
        break;
    }
    case IOPCMD_UnloadImage:
        IopDiscImageUnload();
        GState.ImageHandle = -1;
        break;
    case IOPCMD_SearchFile:
    case IOPCMD_SearchFileEx:
    {
        DWORD Attribs[4] = {};
        const char* Name = P.String(0);
        const INT Id = Name ? IopDiscImageSearch(Name, Attribs) : -1;
        PutWord(Reply, ReplySize, 0, (DWORD)Id);
        // A failed search writes only the id word of -1; the attribute words of the reply are left
        // untouched.
        if (Command == IOPCMD_SearchFileEx && Id >= 0)
            for (INT i = 0; i < 4; i++)
                PutWord(Reply, ReplySize, 1 + i, Attribs[i]);
        break;
    }
    case IOPCMD_StartRead:
        PutWord(Reply, ReplySize, 0,
                (DWORD)IopDiscImageStartRead(P.Int(0), P.Word(4), P.Int(8), P.Int(12), P.Int(16)));
        break;
    case IOPCMD_PollRead:
    {
        // The finished flag is 1 even for a failed read, so failure shows only as -1 in the second
        // word.
        INT Bytes = 0;
        PutWord(Reply, ReplySize, 0, (DWORD)IopDiscImagePollRead(P.Int(0), &Bytes));
        PutWord(Reply, ReplySize, 1, (DWORD)Bytes);
        break;
    }
    case IOPCMD_EndRead:
        // A missing wait word reads as 0 and so cancels the read.
        IopDiscImageEndRead(P.Int(0), P.Int(4));
        break;
    default:
        // The file cache and the prefetch stream have nothing to do on the
        // host: there is no cache, and no prefetch stream is ever opened.
        break;
    }
}

// Play-simple-sound block: padded length, left name, padded length, right
// name, word3, word4.
void PlaySimpleSound(const FParams& P)
{
    // With two 3-letter names, both padded lengths are 4: the right length is at 8, the two words
    // at 16, and the block is 24 bytes. Nothing in S changes until the whole block has been
    // checked, so a malformed one leaves the previous sound as it was.
    FIopSimpleSound& S = GState.Simple;
    const INT LeftLen = P.Int(0);
    // Each length is held to the block size before it is added to an offset, which keeps the sums
    // small and positive.
    if (LeftLen <= 0 || LeftLen > P.Size)
        return;
    const INT RightAt = 4 + LeftLen;
    const INT RightLen = P.Int(RightAt);
    if (RightLen <= 0 || RightLen > P.Size)
        return;
    const INT WordsAt = RightAt + 4 + RightLen;
    const char* Left = P.String(4, 4 + LeftLen);
    const char* Right = P.String(RightAt + 4, WordsAt);
    if (!Left || !Right || WordsAt + 8 > P.Size)
        return;
    std::snprintf(S.Left, sizeof(S.Left), "%s", Left);
    std::snprintf(S.Right, sizeof(S.Right), "%s", Right);
    S.Word3 = P.Word(WordsAt);
    S.Word4 = P.Word(WordsAt + 4);
    S.Playing = 1;
}

void SoundCommand(DWORD Command, const FParams& P, BYTE* Reply, INT ReplySize)
{
    FIopMovieAudio& M = GState.Movie;
    switch (Command)
    {
    case IOPCMD_MasterVolume:
        GState.MasterVolume = P.Int(0);
        break;
    case IOPCMD_MovInit:
        // Also zeroes the stop and reset counters, which create and destroy leave alone.
        std::memset(&M, 0, sizeof(M));
        M.Initialised = 1;
        break;
    case IOPCMD_MovCreate:
        M.Created = 1;
        M.IopSize = P.Int(IOPMOV_IopSize);
        M.IopAddr[0] = P.Word(IOPMOV_IopLeft);
        M.IopAddr[1] = P.Word(IOPMOV_IopRight);
        M.SpuSize = P.Int(IOPMOV_SpuSize);
        M.SpuAddr[0] = P.Word(IOPMOV_SpuLeft);
        M.SpuAddr[1] = P.Word(IOPMOV_SpuRight);
        M.Channel[0] = P.Half(IOPMOV_Channel0);
        M.Channel[1] = P.Half(IOPMOV_Channel1);
        // A new movie starts without the end position of the one before it; DataEnd counts only
        // while DataEndSet is 1.
        M.DataEndSet = 0;
        M.Playing = 0;
        break;
    case IOPCMD_MovDestroy:
        M.Created = 0;
        M.Playing = 0;
        break;
    case IOPCMD_MovDataEnd:
        M.DataEndSet = 1;
        M.DataEnd = P.Int(0);
        break;
    case IOPCMD_MovStart:
        M.Playing = 1;
        M.Pitch = P.Int(0);
        M.Volume = P.Int(4);
        break;
    case IOPCMD_MovStop:
        M.Playing = 0;
        M.Stops++;
        M.LastStopFinal = P.Int(0);
        break;
    // Forgets the end position but does not touch Playing; only a stop, destroy, create or init
    // clears that.
    case IOPCMD_MovReset:
        M.Resets++;
        M.DataEndSet = 0;
        M.DataEnd = 0;
        break;
    case IOPCMD_Sound107:
        PutWord(Reply, ReplySize, 0, 0);
        break;
    case IOPCMD_PlaySimple:
        PlaySimpleSound(P);
        break;
    case IOPCMD_SimpleVolume:
        GState.Simple.Volume = P.Int(0);
        break;
    case IOPCMD_StopSimple:
        // Names, words and volume stay in the state, so the last sound can still be read after it
        // stops.
        GState.Simple.Playing = 0;
        break;
    default:
        break;
    }
}

void Serve(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize, void*)
{
    // Logging comes before dispatch, so commands that are unknown or have no handler appear in the
    // log too.
    Record(Command, Params, ParamSize, ReplySize);
    if (!(Command & IOPCMD_LINK))
    {
        if (GSoundHandler)
            GSoundHandler(Command, Params, ParamSize, Reply, ReplySize);
        return;
    }
    const FParams P = { Params, ParamSize };
    // For 0x80020010 the shift gives 0x8002 and the mask leaves 2, the disc group; without the
    // mask bit 31 would remain in the value.
    switch (IopCommandGroup(Command))
    {
    case IOPGROUP_SYSTEM:
        SystemCommand(Command, P);
        break;
    case IOPGROUP_DISC:
        DiscImageCommand(Command, P, Reply, ReplySize);
        break;
    case IOPGROUP_SOUND:
        SoundCommand(Command, P, Reply, ReplySize);
        break;
    default:
        break;
    }
}

} // namespace

DWORD FIopLogEntry::Word(INT Index) const
{
    const INT Offset = Index * 4;
    if (Index < 0 || Offset + 4 > IOP_LOG_PARAM_BYTES)
        return 0;
    return appGetLE32(Params + Offset);
}

const char* FIopLogEntry::String(INT Offset) const
{
    if (Offset < 0 || Offset > IOP_LOG_PARAM_BYTES)
        return "";
    return reinterpret_cast<const char*>(Params + Offset);
}

void IopServiceStart()
{
    SifRegisterServer(IOP_SERVICE_SERVER, Serve, nullptr);
}

// Returns the state, disc files, queued reads and log to their beginnings. The disc root, the
// sound handler and the server registration are kept, so the service goes on answering without a
// new start.
void IopServiceReset()
{
    ResetState();
    IopDiscImageReset();
    IopLogClear();
}

void IopServiceSetSoundHandler(FIopSoundCommandFunc Handler)
{
    GSoundHandler = Handler;
}

// Refers to the live state, so later commands show through it; copy it to compare before and
// after.
const FIopServiceState& IopServiceState()
{
    return GState;
}

INT IopLogCount()
{
    return GLogCount;
}

// Index 0 is the oldest entry. Once the ring is full, each new command moves the remaining entries
// down by one index, so an index should not be held across commands.
const FIopLogEntry& IopLogEntry(INT Index)
{
    if (Index < 0 || Index >= GLogCount)
        IopFatal("IOP log entry %d of %d", Index, GLogCount);
    return GLog[(GLogStart + Index) % IOP_LOG_CAPACITY];
}

// The old entries keep their bytes but can no longer be reached, and Record zeroes a slot before
// reusing it.
void IopLogClear()
{
    GLogStart = 0;
    GLogCount = 0;
}

// Searches from older to newer. Passing the found index + 1 as From continues to the next match,
// and a negative From starts at the oldest entry.
INT IopLogFind(DWORD Command, INT From)
{
    for (INT i = From < 0 ? 0 : From; i < GLogCount; i++)
        if (IopLogEntry(i).Command == Command)
            return i;
    return -1;
}
