/*
 * Packs commands for the IOP and sends them over one SIF RPC client, with master-volume fading and
 * a two-channel ring for streamed sound built on top. ssRpcInit comes first: until then a command
 * that is not batched gets a reply of -1 words. ssRpcSendCommand picks a builder by command group;
 * the builder takes the variadic arguments in a fixed order and fills one parameter block, which
 * is either sent at once or appended to the batch. The wrappers have to pass arguments whose order
 * and types match the builder's case.
 */
#include "platform/IopLink.h"

#include "console/IopMemory.h"
#include "console/IopProtocol.h"
#include "console/Sif.h"
#include "core/XnAddr.h"
#include "core/XnPSX2.h"
#include "platform/SndRpc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

INT g_MovPlaying = 0;

namespace
{

// What a group's builder fills in for one command.
struct _rpcSendParam
{
    DWORD command;
    BYTE* send;
    INT sendSize;
    INT recvSize;
    // Room for the block at send; a field that would not fit sets overflow.
    INT room;
    bool overflow;

    BYTE* Reserve(INT Bytes)
    {
        // Once a field is refused, all later ones are too, even those that would fit, so a block
        // never has a hole with later fields moved up.
        if (overflow || Bytes > room - sendSize)
        {
            overflow = true;
            return nullptr;
        }
        BYTE* At = send + sendSize;
        sendSize += Bytes;
        return At;
    }
    void Word(DWORD Value)
    {
        if (BYTE* At = Reserve(4))
            appPutLE32(At, Value);
    }
    void Half(_WORD Value)
    {
        if (BYTE* At = Reserve(2))
            appPutLE16(At, Value);
    }
    // The string's bytes with its terminating zero, padded with zeros to PadTo.
    void String(const char* Text, INT PadTo = 0)
    {
        if (!Text)
            Text = "";
        const size_t Len = std::strlen(Text) + 1;
        if (Len > (size_t)room)
        {
            overflow = true;
            return;
        }
        const INT Bytes = (INT)Len > PadTo ? (INT)Len : PadTo;
        if (BYTE* At = Reserve(Bytes))
        {
            std::memcpy(At, Text, Len);
            std::memset(At + Len, 0, (size_t)Bytes - Len);
        }
    }
    // Args is taken by reference so that the next field continues after these. Each argument has
    // to be passed as a 32-bit integer; pointers go through Address, which takes them at their own
    // size.
    void Words(va_list& Args, INT Count)
    {
        for (INT i = 0; i < Count; i++)
            Word((DWORD)va_arg(Args, int));
    }
    void Address(va_list& Args) { Word(PtrToAddr32(va_arg(Args, void*))); }
};

struct FRpcInfo
{
    BYTE initialised;
    BYTE realtime;
    BYTE* send;
    BYTE* recv;
    BYTE* batch;
    SifRpcClient* client;
};

alignas(64) BYTE s_rpcSyncSendBuf[IOP_LINK_BUFFER_SIZE];
alignas(64) BYTE s_rpcRecvBuf[IOP_LINK_BUFFER_SIZE];
alignas(64) BYTE s_rpcBatchSendBuf[IOP_LINK_BUFFER_SIZE];

FRpcInfo s_rpcInfo = { 0, 0, s_rpcSyncSendBuf, s_rpcRecvBuf, s_rpcBatchSendBuf, nullptr };
FIopLinkMVol s_ssMVol = {};
FIopLinkMovie s_movInfo = {};

FIopLinkClock GClock = nullptr;

// The calls nest: ssMovCreate and ssMovWriteData hold the section while ssRpcSendCommand enters it
// again. Each return path needs its own exit, and realtime must not change between the two.
void enter_critical_section()
{
    if (s_rpcInfo.realtime)
        SND_fn_vEnterCriticalSectionThreadSnd_();
}

void exit_critical_section()
{
    if (s_rpcInfo.realtime)
        SND_fn_vQuitCriticalSectionThreadSnd();
}

void BuildSystem(_rpcSendParam& P, va_list& Args)
{
    switch (P.command)
    {
    case IOPCMD_LinkStart:
        P.Words(Args, 1);
        break;
    case IOPCMD_System6:
        P.Words(Args, 4);
        break;
    case IOPCMD_IopToEe:
        P.Address(Args);
        P.Words(Args, 2);
        break;
    default:
        break;
    }
}

void BuildDiscImage(_rpcSendParam& P, va_list& Args)
{
    switch (P.command)
    {
    case IOPCMD_Disc1:
    case IOPCMD_Disc20:
        P.Words(Args, 1);
        break;
    case IOPCMD_LoadImage:
    case IOPCMD_SearchFile:
        P.String(va_arg(Args, const char*));
        P.recvSize = IOPREPLY_SearchFile;
        break;
    case IOPCMD_SearchFileEx:
        P.String(va_arg(Args, const char*));
        P.recvSize = IOPREPLY_SearchFileEx;
        break;
    case IOPCMD_StartRead:
        P.Words(Args, 1);
        P.Address(Args);
        P.Words(Args, 3);
        P.recvSize = IOPREPLY_StartRead;
        break;
    case IOPCMD_PollRead:
        P.Words(Args, 1);
        P.recvSize = IOPREPLY_PollRead;
        break;
    case IOPCMD_EndRead:
    case IOPCMD_Disc15:
        P.Words(Args, 2);
        break;
    case IOPCMD_Disc13:
    case IOPCMD_Disc21:
        P.String(va_arg(Args, const char*));
        break;
    case IOPCMD_ReadPrefetch:
        P.Address(Args);
        P.Words(Args, 1);
        break;
    default:
        break;
    }
}

void BuildSound(_rpcSendParam& P, va_list& Args)
{
    switch (P.command)
    {
    case IOPCMD_MasterVolume:
    case IOPCMD_MovDataEnd:
    case IOPCMD_MovStop:
    case IOPCMD_SimpleVolume:
        P.Words(Args, 1);
        break;
    case IOPCMD_MovCreate:
        P.Words(Args, 6);
        P.Half(0);
        P.Half(1);
        break;
    case IOPCMD_MovStart:
        P.Words(Args, 2);
        break;
    case IOPCMD_Sound107:
        P.recvSize = IOPREPLY_Sound107;
        break;
    case IOPCMD_PlaySimple:
    {
        const char* Names[2];
        Names[0] = va_arg(Args, const char*);
        Names[1] = va_arg(Args, const char*);
        for (const char* Name : Names)
        {
            const size_t Len = std::strlen(Name ? Name : "") + 1;
            if (Len > IOP_LINK_BUFFER_SIZE)
            {
                P.overflow = true;
                return;
            }
            // Rounds up to 4 so that the words after the name stay aligned: "abc" takes 4 bytes
            // with its terminator, "abcd" takes 8. The padded length goes first; a null name is
            // sent as 4 zero bytes.
            const INT Padded = (INT)((Len + 3) & ~size_t(3));
            P.Word((DWORD)Padded);
            P.String(Name, Padded);
        }
        P.Words(Args, 2);
        break;
    }
    default:
        break;
    }
}

// The answer of a command that could not be sent: -1 in every word.
BYTE* FailedReply(DWORD Command, const char* Why)
{
    std::printf("IOP command 0x%08X not sent: %s\n", Command, Why);
    std::memset(s_rpcRecvBuf, 0xFF, sizeof(s_rpcRecvBuf));
    return s_rpcRecvBuf;
}

} // namespace

void IopLinkSetClock(FIopLinkClock Clock)
{
    GClock = Clock;
}

double IopLinkSeconds()
{
    return GClock ? GClock() : appSeconds();
}

void ssRpcInit(SifRpcClient* Client, INT CdMode)
{
    if (s_rpcInfo.initialised)
        return;
    s_rpcInfo.client = Client;
    s_rpcInfo.send = s_rpcSyncSendBuf;
    s_rpcInfo.recv = s_rpcRecvBuf;
    s_rpcInfo.batch = s_rpcBatchSendBuf;
    // Set before the command below, which ssRpcSendCommand would otherwise refuse because the link
    // is not started.
    s_rpcInfo.initialised = 1;
    ssRpcSendCommand(IOPCMD_LinkStart, CdMode);
}

// Returns the shared receive buffer, which a later command may overwrite, so a caller has to read
// it first. A command with no reply leaves the previous content there, and a batched command
// returns null whether or not it was stored.
BYTE* ssRpcSendCommand(DWORD Command, ...)
{
    enter_critical_section();
    const bool Batched = (Command & IOPCMD_BATCH) && !(Command & IOPCMD_LINK);
    Command &= ~IOPCMD_BATCH;

    _rpcSendParam P = {};
    P.command = Command;
    if (Batched)
    {
        const INT Used = (INT)(s_rpcInfo.batch - s_rpcBatchSendBuf);
        if (Used + 4 > IOP_LINK_BUFFER_SIZE)
        {
            exit_critical_section();
            FailedReply(Command, "the batch buffer is full");
            return nullptr;
        }
        P.send = s_rpcInfo.batch + 4;
        P.room = IOP_LINK_BUFFER_SIZE - Used - 4;
    }
    else
    {
        if (!s_rpcInfo.initialised)
        {
            exit_critical_section();
            return FailedReply(Command, "the IOP link is not started");
        }
        // Zeroed, so that the padding up to 16 bytes carries no stale data.
        std::memset(s_rpcSyncSendBuf, 0, sizeof(s_rpcSyncSendBuf));
        P.send = s_rpcSyncSendBuf;
        P.room = IOP_LINK_BUFFER_SIZE;
    }

    va_list Args;
    va_start(Args, Command);
    switch (IopCommandGroup(Command))
    {
    case IOPGROUP_SYSTEM:
        BuildSystem(P, Args);
        break;
    case IOPGROUP_DISC:
        BuildDiscImage(P, Args);
        break;
    case IOPGROUP_SOUND:
        BuildSound(P, Args);
        break;
    default:
        break;
    }
    va_end(Args);

    if (P.overflow)
    {
        exit_critical_section();
        BYTE* Reply = FailedReply(Command, "parameters exceed 128 bytes");
        return Batched ? nullptr : Reply;
    }

    if (Batched)
    {
        // An entry is the command word and then its parameters: two words take 12 bytes. The batch
        // pointer moves only here, so a block that overflowed adds no entry.
        appPutLE32(s_rpcInfo.batch, Command);
        s_rpcInfo.batch += 4 + P.sendSize;
        exit_critical_section();
        return nullptr;
    }

    while (sceSifCheckStatRpc(s_rpcInfo.client))
    {
    }
    // Sizes go up to multiples of 16, the unit of SIF transfers: 12 bytes of parameters are sent
    // as 16. A reply size of 0 stays 0, and then no receive buffer is passed.
    const INT SendSize = (P.sendSize + 15) & ~15;
    const INT RecvSize = (P.recvSize + 15) & ~15;
    // Host memory is coherent: no data-cache write-back is needed here.
    sceSifCallRpc(s_rpcInfo.client, Command, SIF_RPC_MODE_WAIT, s_rpcSyncSendBuf, SendSize,
                  RecvSize ? s_rpcRecvBuf : nullptr, RecvSize, nullptr, nullptr);
    s_rpcInfo.send = s_rpcSyncSendBuf;
    exit_critical_section();
    return s_rpcInfo.recv;
}

UBOOL ssIsRealtimeLoadingMode()
{
    return s_rpcInfo.realtime;
}

INT ssIOPToEE(void* EeDest, DWORD IopSrc, INT Size)
{
    if (Size > 0)
        ssRpcSendCommand(IOPCMD_IopToEe, EeDest, (INT)IopSrc, Size);
    return Size;
}

INT ssEEToIOP(const void* EeSrc, DWORD IopDest, INT Size)
{
    if (Size > 0)
    {
        const SifDmaTransfer Transfer = { PtrToAddr32(EeSrc), IopDest, Size, 0 };
        DWORD Id;
        // An id of 0 means that the transfer could not be queued, so it is tried again. The second
        // loop waits until the status turns negative, which means done; after that the caller may
        // reuse EeSrc.
        while ((Id = sceSifSetDma(&Transfer, 1)) == 0)
        {
        }
        while (sceSifDmaStat(Id) >= 0)
        {
        }
    }
    return Size;
}

void set_mvol(FLOAT Volume)
{
    // Truncated toward zero and clamped before the conversion, so that no
    // value (a NaN included) converts out of range.
    const double Scaled = Volume * 16383.0;
    INT Value = 0;
    if (Scaled >= (double)IOP_MVOL_MAX)
        Value = IOP_MVOL_MAX;
    else if (Scaled > 0)
        Value = (INT)Scaled;
    ssRpcSendCommand(IOPCMD_MasterVolume, Value);
    // Keeps the volume as asked for, not the clamped value that was sent; a fade that follows
    // starts from it.
    s_ssMVol.Volume = Volume;
}

void ssSndInitMVol(FLOAT Volume)
{
    s_ssMVol = {};
    set_mvol(Volume);
}

void ssSndChangeMVol(FLOAT Target, FLOAT Duration)
{
    // Written as a negated test so that a NaN duration, like zero or a negative one, sets the
    // volume at once; ssSndMVolMgr divides by Duration.
    if (!(Duration > 0))
    {
        s_ssMVol.Fading = 0;
        set_mvol(Target);
        return;
    }
    s_ssMVol.Fading = 1;
    s_ssMVol.Start = s_ssMVol.Volume;
    s_ssMVol.Target = Target;
    s_ssMVol.StartTime = IopLinkSeconds();
    s_ssMVol.Duration = Duration;
}

void ssSndMVolMgr()
{
    if (!s_ssMVol.Fading)
        return;
    // The fade moves only when this function is called. From 1.0 to 0.0 over 2 seconds, a call
    // after 0.5 s gives T = 0.25 and a volume of 0.75; the first call at or past the end sets
    // Target exactly and stops the fade.
    const double T = (IopLinkSeconds() - s_ssMVol.StartTime) / s_ssMVol.Duration;
    FLOAT Volume;
    if (T < 1.0)
        Volume = (FLOAT)(s_ssMVol.Start + T * (s_ssMVol.Target - s_ssMVol.Start));
    else
    {
        s_ssMVol.Fading = 0;
        Volume = s_ssMVol.Target;
    }
    set_mvol(Volume);
}

void ssMovInit()
{
    s_movInfo = {};
    ssRpcSendCommand(IOPCMD_MovInit);
}

void ssMovCreate(INT IopSize, INT SpuSize)
{
    enter_critical_section();
    // A second create without a destroy must not lose the first buffers.
    for (DWORD& Addr : s_movInfo.IopAddr)
    {
        if (Addr)
            sceSifFreeIopHeap(Addr);
        Addr = 0;
    }
    s_movInfo.IopSize = IopSize;
    s_movInfo.SpuSize = SpuSize;
    for (INT c = 0; c < 2; c++)
    {
        // IopSize is the size of one channel's ring. A failed allocation leaves 0, and
        // ssMovWriteData then drops the data of both channels.
        s_movInfo.IopAddr[c] = IopSize > 0 ? sceSifAllocIopHeap((DWORD)IopSize) : 0;
        // The two channels lie back to back: with SpuSize 0x4000 they start at 0x10010 and
        // 0x14010.
        s_movInfo.SpuAddr[c] = 0x10010u + (DWORD)c * (DWORD)SpuSize;
    }
    s_movInfo.WritePos = 0;
    s_movInfo.Total = 0;
    g_MovPlaying = 1;
    ssRpcSendCommand(IOPCMD_MovCreate, s_movInfo.IopSize, (INT)s_movInfo.IopAddr[0], (INT)s_movInfo.IopAddr[1],
                     s_movInfo.SpuSize, (INT)s_movInfo.SpuAddr[0], (INT)s_movInfo.SpuAddr[1]);
    exit_critical_section();
}

void ssMovDestroy()
{
    for (DWORD& Addr : s_movInfo.IopAddr)
    {
        if (Addr)
            sceSifFreeIopHeap(Addr);
        Addr = 0;
    }
    ssRpcSendCommand(IOPCMD_MovDestroy);
    g_MovPlaying = 0;
}

void ssMovWriteData(const void* Left, const void* Right, INT Size, INT Last, INT ValidBytes)
{
    if (!s_movInfo.IopAddr[0] || !s_movInfo.IopAddr[1] || Size < 0 || s_movInfo.IopSize <= 0)
        return;
    enter_critical_section();
    s_movInfo.Total = (INT)((DWORD)s_movInfo.Total + (DWORD)Size);
    const INT Start = s_movInfo.WritePos;
    const BYTE* Src[2] = { static_cast<const BYTE*>(Left), static_cast<const BYTE*>(Right) };

    // The first part fills the ring up to its end, the rest starts again at
    // its beginning; a write longer than the ring keeps wrapping rather than
    // running past the buffer.
    INT Pos = Start;
    INT Done = 0;
    // With a ring of 4096 bytes and Start 3072, 2048 bytes go as 1024 at 3072 and 1024 at 0,
    // leaving WritePos 1024. A write that stops exactly at the ring's end leaves Pos at IopSize,
    // and the next one wraps it.
    while (Done < Size)
    {
        if (Pos >= s_movInfo.IopSize)
            Pos = 0;
        const INT Room = s_movInfo.IopSize - Pos;
        const INT Part = Size - Done < Room ? Size - Done : Room;
        for (INT c = 0; c < 2; c++)
            ssEEToIOP(Src[c] + Done, s_movInfo.IopAddr[c] + (DWORD)Pos, Part);
        Pos += Part;
        Done += Part;
    }
    s_movInfo.WritePos = Pos;

    // The end is counted from where this write began and is not wrapped: Start 3072 with 1500
    // valid bytes gives 4572 even in a ring of 4096.
    if (Last)
        ssRpcSendCommand(IOPCMD_MovDataEnd, (INT)((DWORD)Start + (DWORD)ValidBytes));
    exit_critical_section();
}

void ssMovStart(INT Rate, INT Volume)
{
    // 4096 is the SPU2 pitch of 48000 Hz: 44100 Hz gives 3763. The product is 64-bit because rates
    // above 524287 would overflow 32 bits.
    const SQWORD Pitch = (SQWORD)Rate * 4096 / 48000;
    ssRpcSendCommand(IOPCMD_MovStart, (INT)Pitch, Volume);
}

void ssMovStop(INT Final)
{
    ssRpcSendCommand(IOPCMD_MovStop, Final);
}

void ssMovReset()
{
    s_movInfo.WritePos = 0;
    s_movInfo.Total = 0;
    ssRpcSendCommand(IOPCMD_MovReset);
}

void ssPlaySimpleSound(const char* LeftName, const char* RightName, INT Word3, INT Word4)
{
    // Both padded names, their two length words and the two words after them share the 128 bytes,
    // so the names have 112 together; beyond that nothing is sent.
    ssRpcSendCommand(IOPCMD_PlaySimple, LeftName, RightName, Word3, Word4);
}

void ssSetVolSimpleSound(INT Volume)
{
    ssRpcSendCommand(IOPCMD_SimpleVolume, Volume);
}

void ssStopSimpleSound()
{
    ssRpcSendCommand(IOPCMD_StopSimple);
}

const FIopLinkMVol& IopLinkMVol()
{
    // This refers to the live state, which later calls change; a caller that needs a fixed value
    // has to copy it.
    return s_ssMVol;
}

const FIopLinkMovie& IopLinkMovie()
{
    return s_movInfo;
}

