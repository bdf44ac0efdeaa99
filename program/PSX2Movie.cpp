/*
 * Plays MPEG program streams and builds the DMA chains that show their pictures. File blocks enter
 * a load ring; fileRead copies pieces out of it and fillBuff feeds them to the demuxer, whose
 * callbacks sort video into the IPU's ring and sound into two staging buffers. The decoder pulls:
 * when the IPU runs dry, nodataProcess calls fillBuff until a transfer can start. The callbacks,
 * global functions and hooks share one player, UPSX2Movie::inst. MovieLoop32 runs a full-screen
 * movie to its end, while an in-game one plays from a preloaded buffer through the hooks.
 */
#include "program/PSX2Movie.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "console/Addr32.h"
#include "console/Clock.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/HostFileIo.h"
#include "console/IopMemory.h"
#include "console/Kernel.h"
#include "console/Pad.h"
#include "console/Timer.h"
#include "core/FMalloc.h"
#include "core/XnCore.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/IopLink.h"
#include "platform/IopLinkDisc.h"
#include "platform/MovieHooks.h"
#include "platform/PSX2Main.h"
#include "platform/SndRpc.h"
#include "program/Startup.h"

INT frameVSync = 0;
bool s_bSkipAll = false;
BYTE GMovieSkipped = 0;
BYTE* InGameBuff = nullptr;
DWORD InGameBuffSize = 0;
// Start of the block last copied into the ring, so StartBlock moves it on before copying the next.
BYTE* InGameReadHead = nullptr;
// Stays 0 until a preload succeeds; an in-game player made before that finds no file and is given
// up.
DWORD bg_movie_size = 0;
UPSX2Movie* UPSX2Movie::inst = nullptr;

namespace
{
enum
{
    STAGING_HALF = MOVIE_STAGING_SIZE / 2,
    AUDIO_PREFIX = 4,
    AUDIO_TAIL = 64, // the body's last bytes, never played
    IPU_CHUNK = 4096,
    READ_AHEAD_HBLANKS = 400,
    TAG_CNT = 1,
    TAG_REF = 3,
    TAG_RET = 6,
    TAG_END = 7,
    GIF_AD = 0xE,
    VIF_DIRECT = 0x50000000,
    PAD_START = 0x0800,
    PAD_CROSS = 0x0040,
    // A canvas chain of the largest picture: header, macroblocks, sprite.
    CHAIN_FIXED_QWORDS = 4 + 16 + 1,
    // One macroblock takes a cnt tag, a GIF tag, two registers, the image GIF tag and the ref tag.
    // PutUpload must keep to this number, or MacroblockCount's limit no longer protects the chain
    // area.
    CHAIN_QWORDS_PER_MB = 6,
};

const char HostPrefix[] = "host0:";

// 64-byte aligned blocks of the engine heap; the block's own start is kept
// in the 8 bytes before the aligned address.
BYTE* AllocAligned(INT Size, const char* Tag)
{
    BYTE* Raw = static_cast<BYTE*>(appMalloc((unsigned)Size + 64 + 8, Tag));
    // From a block at 0x1000 this gives 0x1040, with the block's start kept at 0x1038. At most 71
    // of the 72 spare bytes are used up. Such memory must go back through FreeAligned, since
    // appFree needs the block's own start.
    BYTE* Aligned = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(Raw) + 8 + 63) & ~(uintptr_t)63);
    std::memcpy(Aligned - 8, &Raw, sizeof(Raw));
    return Aligned;
}

// Null is accepted because an in-game player has no staging buffers, yet its destructor passes
// them here.
void FreeAligned(BYTE* Aligned)
{
    if (!Aligned)
        return;
    BYTE* Raw;
    std::memcpy(&Raw, Aligned - 8, sizeof(Raw));
    appFree(Raw);
}

// Data the DMA channels read are written through the uncached segment on
// the console; host memory is coherent, so a plain copy.
void CopyUncached(BYTE* Dst, const BYTE* Src, INT Count)
{
    std::memcpy(Dst, Src, (size_t)Count);
}

DWORD ReadLE32(const BYTE* P)
{
    return (DWORD)P[0] | (DWORD)P[1] << 8 | (DWORD)P[2] << 16 | (DWORD)P[3] << 24;
}

// The name as the player stores it: "host0:" first in host mode. False when
// it does not fit (the player refuses it rather than open a cut name).
bool StoredName(const char* Name, char (&Out)[MOVIE_NAME_SIZE])
{
    const char* Prefix = gMovieSetting == 1 ? HostPrefix : "";
    const size_t PrefixLength = std::strlen(Prefix), NameLength = std::strlen(Name);
    // Equality is refused too, as the terminator needs a byte: with the 6 characters of "host0:" a
    // name may have at most MOVIE_NAME_SIZE - 7.
    if (PrefixLength + NameLength >= MOVIE_NAME_SIZE)
        return false;
    std::memcpy(Out, Prefix, PrefixLength);
    std::memcpy(Out + PrefixLength, Name, NameLength + 1);
    return true;
}

bool HostFileOpens(const char* Stored)
{
    const INT Fd = sceOpen(Stored, SCE_RDONLY);
    if (Fd < 0)
        return false;
    sceClose(Fd);
    return true;
}

INT VideoCallback(sceMpeg*, sceMpegCbDataStr* Str, void*)
{
    // A 0 says that the packet was not taken. fillBuff then keeps the bytes that were not demuxed
    // for its next call.
    return UPSX2Movie::inst ? UPSX2Movie::inst->videoProcess(Str->data, (INT)Str->len) : 0;
}

INT ADPCMCallback(sceMpeg*, sceMpegCbDataStr* Str, void*)
{
    UPSX2Movie* Movie = UPSX2Movie::inst;
    // The in-game player has no audio: its packets are dropped.
    if (!Movie || Movie->bInGame)
        return 1;
    // CopyAudioData answers 1 on every path, so sound never holds up the demuxer, even when it is
    // dropped.
    return Movie->Audio.CopyAudioData(Str->data, (INT)Str->len);
}

INT NodataCallback(sceMpeg*, sceMpegCbData*, void*)
{
    return UPSX2Movie::inst ? UPSX2Movie::inst->nodataProcess() : 1;
}

INT ErrorCallback(sceMpeg*, sceMpegCbData*, void*)
{
    return 1;
}

// Each pass's wait: the clock moves on until the blank count's half changes.
void WaitHalfBlank(INT& HalfCount)
{
    // Blank counts 6 and 7 share the half 3, so a pass that began there goes on at 8. A pass that
    // is already late goes on at once. The count moves through movVsyncCallback, so
    // InstallMoviePlayer must have run or this never ends.
    while (frameVSync / 2 == HalfCount)
        ClockIdle();
    HalfCount = frameVSync / 2;
}

} // namespace

/*-----------------------------------------------------------------------------
	Audio staging.
-----------------------------------------------------------------------------*/

INT AdpcmDec::Interleave() const
{
    // Like the body size, this is valid only once the whole header has arrived, that is, after
    // bHeaderPending is cleared.
    return (INT)ReadLE32(Header + 20);
}

INT AdpcmDec::BodySize() const
{
    return (INT)ReadLE32(Header + 36);
}

// Leaves Left and Right alone, so that a restart goes on with the same staging buffers. The header
// is awaited again because the stream starts over.
void AdpcmDec::Reset()
{
    bHeaderPending = 1;
    LeftFill = RightFill = 0;
    bSecondHalfNext = 0;
    bRight = 0;
    ChunkBytes = 0;
    Total = 0;
    HeaderHave = 0;
    Written[0] = Written[1] = 0;
    HalvesSent = 0;
    bDone = 0;
    bDropped = 0;
}

void AdpcmDec::SendReadyHalves()
{
    // One write carries the same half of both channels, so the channel that is behind decides how
    // many halves are ready.
    const INT Both = Written[0] < Written[1] ? Written[0] : Written[1];
    while ((HalvesSent + 1) * STAGING_HALF <= Both)
    {
        const INT Offset = bSecondHalfNext ? STAGING_HALF : 0;
        ssMovWriteData(Left + Offset, Right + Offset, STAGING_HALF, 0, 0);
        bSecondHalfNext = !bSecondHalfNext;
        HalvesSent++;
    }
}

void AdpcmDec::SendLast()
{
    bDone = 1;
    // The unsent bytes of the longer channel go out in whole halves; past
    // each channel's end they are silent. The last write marks the end.
    INT From = HalvesSent * STAGING_HALF;
    const INT Longer = Written[0] > Written[1] ? Written[0] : Written[1];
    // With halves of 4096 bytes, 3 of them sent and 13,000 and 12,500 bytes written, From is
    // 12,288 and To 16,384. Both channels are silenced up to 16,384, and one half goes out with
    // 712 as its count of real bytes.
    const INT To = From + (Longer - From + STAGING_HALF - 1) / STAGING_HALF * STAGING_HALF;
    for (INT c = 0; c < 2; c++)
        for (INT At = Written[c]; At < To; At++)
            (c ? Right : Left)[At % MOVIE_STAGING_SIZE] = 0;
    // Everything has gone out already, or the body held nothing to play: an empty write still has
    // to carry the end mark.
    if (From == To)
    {
        ssMovWriteData(Left, Right, 0, 1, 0);
        return;
    }
    while (From < To)
    {
        const INT Offset = From % MOVIE_STAGING_SIZE;
        const INT Size = Offset == 0 && To - From > (INT)STAGING_HALF ? (INT)MOVIE_STAGING_SIZE : (INT)STAGING_HALF;
        const bool Last = From + Size == To;
        ssMovWriteData(Left + Offset, Right + Offset, Size, Last, Last ? Longer - From : 0);
        From += Size;
    }
}

INT AdpcmDec::CopyAudioData(const BYTE* Data, INT Length)
{
    if (bDone || bDropped)
        return 1;
    if (Length <= AUDIO_PREFIX)
        return 1;
    Data += AUDIO_PREFIX;
    Length -= AUDIO_PREFIX;
    if (bHeaderPending)
    {
        // The header may be cut between packets: nothing is read past one.
        const INT Want = (INT)MOVIE_AUDIO_HEADER - HeaderHave;
        // Takes no more than the header still lacks; whatever follows it in the packet is sound
        // and is handled below.
        const INT N = Length < Want ? Length : Want;
        std::memcpy(Header + HeaderHave, Data, (size_t)N);
        HeaderHave += N;
        Data += N;
        Length -= N;
        if (HeaderHave < MOVIE_AUDIO_HEADER)
            return 1;
        bHeaderPending = 0;
        const INT Interleave_ = Interleave(), Body = BodySize();
        // An interleave that divides the staging size makes the fill positions land exactly on the
        // buffer's end, so no chunk is copied past it. A body shorter than the tail would make End
        // negative.
        if (Interleave_ <= 0 || MOVIE_STAGING_SIZE % Interleave_ != 0 || Body < AUDIO_TAIL)
        {
            bDropped = 1;
            GLog->Logf("Movie sound dropped: interleave %d, body of %d bytes", Interleave_, Body);
            return 1;
        }
        if (Body == AUDIO_TAIL)
        {
            SendLast();
            return 1;
        }
    }
    const INT Interleave_ = Interleave(), End = BodySize() - AUDIO_TAIL;
    // Cuts off the tail and anything after it: with a body of 1000 bytes End is 936, so at a Total
    // of 900 a packet of 100 bytes gives only 36.
    INT Len = Length < End - Total ? Length : End - Total;
    while (Len > 0)
    {
        // A chunk may be split between packets, and bRight and ChunkBytes carry the place over. At
        // an interleave of 512, a packet of 700 bytes gives 512 to the left and 188 to the right;
        // the next packet starts with the right's other 324.
        const INT N = Len < Interleave_ - ChunkBytes ? Len : Interleave_ - ChunkBytes;
        INT& Fill = bRight ? RightFill : LeftFill;
        std::memcpy((bRight ? Right : Left) + Fill, Data, (size_t)N);
        Fill += N;
        Written[bRight] += N;
        ChunkBytes += N;
        Total += N;
        Data += N;
        Len -= N;
        if (ChunkBytes == Interleave_)
        {
            bRight = !bRight;
            ChunkBytes = 0;
            if (LeftFill == MOVIE_STAGING_SIZE)
                LeftFill = 0;
            if (RightFill == MOVIE_STAGING_SIZE)
                RightFill = 0;
        }
        // Called after every copy, so that a full half is sent before the fill position comes
        // round to it again.
        SendReadyHalves();
    }
    if (Total == End)
        SendLast();
    return 1;
}

/*-----------------------------------------------------------------------------
	The player.
-----------------------------------------------------------------------------*/

UPSX2Movie::UPSX2Movie(const char* Name, bool InGame, INT InWidth, INT InHeight, bool RenderList)
{
    Fade = 0;
    Played = 0;
    AudioStream = 0;
    bInGame = InGame;
    bRenderList = RenderList;
    bRepeat = 0;
    bPlaying = 1;
    Audio.Left = Audio.Right = nullptr;
    Audio.Reset();
    sceMpegInit();
    // The result needs no test here, because Create has already refused a name that does not fit.
    StoredName(Name, FileName);
    // A size counts only when both sides are given; otherwise the player is built for 512 by 512.
    Width = InWidth && InHeight ? (DWORD)InWidth : 512;
    Height = InWidth && InHeight ? (DWORD)InHeight : 512;
    // For 512 by 512 this is 1,179,648 + 10,240 = 1,189,888 bytes.
    WorkAreaSize = (INT)(Width * Height * 9 / 2 + 10240);
    WorkArea = AllocAligned(WorkAreaSize, "MovieWork");
    RgbBuffer = AllocAligned((INT)(Width * Height * 4), "MovieRgb");
    std::memset(RgbBuffer, 0, Width * Height * 4);
    sceMpegCreate(&Mpeg, WorkArea, WorkAreaSize);
    Piece = AllocAligned(MOVIE_PIECE_SIZE, "MoviePiece");
    VideoSize = InGame ? MOVIE_VIDEO_RING_INGAME : MOVIE_VIDEO_RING;
    VideoBase = AllocAligned(VideoSize, "MovieVideo");
    std::memset(VideoBase, 0, (size_t)VideoSize);
    sceMpegAddStrCallback(&Mpeg, sceMpegStrM2V, 0, VideoCallback, nullptr);
    sceMpegAddStrCallback(&Mpeg, sceMpegStrADPCM, 0, ADPCMCallback, nullptr);
    sceMpegAddCallback(&Mpeg, sceMpegCbNodata, NodataCallback, nullptr);
    sceMpegAddCallback(&Mpeg, sceMpegCbError, ErrorCallback, nullptr);
    if (!InGame)
    {
        Audio.Left = AllocAligned(MOVIE_STAGING_SIZE, "MovieLeft");
        Audio.Right = AllocAligned(MOVIE_STAGING_SIZE, "MovieRight");
    }
    AudioStarted = 0;
    PieceLeft = 0;
    ResetVideoRing();
    DiscSlot = -1;
    HostFd = -1;
    ChainArea = AllocAligned(MOVIE_CHAIN_SIZE, "MovieChain");
    ChainAt = 0;
    RingBase = nullptr;
    // Comes last since it uses bInGame, FileName and DiscSlot. It reports failure by leaving
    // FileSize at 0, which Create looks at.
    InitRingBuffer();
}

UPSX2Movie::~UPSX2Movie()
{
    if (!bInGame)
    {
        ssMovStop(1);
        ssMovDestroy();
    }
    sceMpegReset(&Mpeg);
    // The decoder works inside WorkArea, so it is deleted before that memory is freed.
    sceMpegDelete(&Mpeg);
    FreeAligned(VideoBase);
    FreeAligned(WorkArea);
    FreeAligned(RgbBuffer);
    if (DiscSlot >= 0)
    {
        // A read may still be on its way into the ring, so the slot is closed before RingBase is
        // freed.
        diCloseAsyncRead(DiscSlot, 1);
        DiscSlot = -1;
    }
    FreeAligned(RingBase);
    FreeAligned(Piece);
    FreeAligned(Audio.Left);
    FreeAligned(Audio.Right);
    FreeAligned(ChainArea);
}

UPSX2Movie* UPSX2Movie::Create(const char* Name, bool InGame, INT InWidth, INT InHeight, bool RenderList)
{
    char Stored[MOVIE_NAME_SIZE];
    if (!Name || !StoredName(Name, Stored))
        return nullptr;
    // inst is set only when the constructor has returned. The callbacks find the player through
    // it, so nothing may be demuxed inside the constructor. The memory comes from appMalloc, which
    // is why ReleaseMpeg calls the destructor by hand.
    inst = new (appMalloc(sizeof(UPSX2Movie), "UPSX2Movie")) UPSX2Movie(Name, InGame, InWidth, InHeight, RenderList);
    UPSX2Movie* Movie = inst;
    if (Movie->FileSize == 0)
    {
        ReleaseMpeg();
        return nullptr;
    }
    if (!InGame)
    {
        mvClearMusicIOPBuffer();
        // A third of the largest free IOP block, rounded down to a multiple of 16,384: 1,000,000
        // bytes free give 327,680.
        ssMovCreate((INT)(sceSifQueryMaxFreeMemSize() / 3 / 16384 * 16384), 4096);
    }
    // Fills up before the first picture, until the video ring takes no more or the file is used
    // up.
    while (Movie->fillBuff(&Movie->Mpeg) > 0)
    {
    }
    return Movie;
}

void UPSX2Movie::ResetVideoRing()
{
    // The write position and IpuEnd are equal, which means nothing is waiting. IpuRead stands one
    // qword behind, so videoProcess sees the whole ring but 16 bytes as free.
    VideoWrite = VideoBase + 16;
    IpuRead = VideoBase;
    IpuEnd = VideoBase + 16;
}

INT UPSX2Movie::Loaded() const
{
    const INT Bytes = (INT)(RingWrite - RingRead);
    // Equal positions mean empty, so the ring may never be loaded completely; CheckNextBlock keeps
    // to that.
    return Bytes < 0 ? Bytes + RingSize : Bytes;
}

void UPSX2Movie::InitRingBuffer()
{
    if (bInGame)
    {
        // In each mode the block size divides the ring size (65,536 / 32,768 = 2, for one), so the
        // write position reaches RingEnd exactly before it wraps and no block is split.
        RingSize = gMovieSetting == 1 ? 1048576 : 65536;
        BlockSize = gMovieSetting == 1 ? 65536 : 32768;
    }
    else
    {
        RingSize = 3145728;
        BlockSize = gMovieSetting == 1 ? RingSize / 2 : RingSize / 64;
    }
    RingBase = AllocAligned(RingSize, "MovieRing");
    RingEnd = RingBase + RingSize;
    FileSize = 0;
    LoadFirstBlocks(true);
}

void UPSX2Movie::ResetRingBuffer()
{
    LoadFirstBlocks(false);
}

// The ring's first loaded block and the next block's load; Fresh finds the
// file, otherwise the known file starts again.
void UPSX2Movie::LoadFirstBlocks(bool Fresh)
{
    RingRead = RingWrite = RingBase;
    Consumed = 0;
    if (bInGame)
    {
        if (Fresh)
            FileSize = (INT)bg_movie_size;
        if (!FileSize || !InGameBuff)
        {
            FileSize = 0;
            return;
        }
        InGameReadHead = InGameBuff;
        const INT First = FileSize < BlockSize ? FileSize : BlockSize;
        std::memcpy(RingWrite, InGameReadHead, (size_t)First);
        // FilePos is the file offset of the block at RingWrite, and it may lie past the end. A
        // 20,000-byte file with blocks of 32,768 gives 32,768 here; fileRead stops by Consumed and
        // FileSize, not by the ring's positions.
        FilePos = BlockSize;
        RingWrite += BlockSize;
        InGameReadHead += BlockSize;
        if (FilePos < FileSize)
        {
            const INT Next = FileSize - FilePos < BlockSize ? FileSize - FilePos : BlockSize;
            // RingWrite stays at the start of this block, so its bytes do not count as loaded
            // until CheckNextBlock moves on.
            std::memcpy(RingWrite, InGameReadHead, (size_t)Next);
        }
        return;
    }
    if (gMovieSetting == 1)
    {
        INT Fd = sceOpen(FileName, SCE_RDONLY);
        if (Fd < 0)
        {
            FileSize = 0;
            return;
        }
        sceRead(Fd, RingWrite, BlockSize);
        if (Fresh)
            FileSize = sceLseek(Fd, 0, 2);
        sceClose(Fd);
        if (FileSize <= 0)
        {
            FileSize = 0;
            return;
        }
        FilePos = BlockSize;
        RingWrite += BlockSize;
        StartBlock();
        return;
    }
    if (!Fresh)
        diWaitAsyncRead(DiscSlot); // the read in flight ends before the ring is reused
    else
    {
        const INT FileId = diSearchFileEx(FileName, &FileSize, nullptr, nullptr, nullptr);
        if (FileId < 0 || FileSize <= 0)
        {
            FileSize = 0;
            return;
        }
        DiscSlot = diOpenAsyncRead2(FileId);
        if (DiscSlot < 0)
        {
            FileSize = 0;
            return;
        }
    }
    // The first block is waited for, as the demuxer needs it at once; the second one loads in the
    // background.
    diStartAsyncRead(DiscSlot, RingWrite, 0, BlockSize, 0);
    diWaitAsyncRead(DiscSlot);
    FilePos = BlockSize;
    RingWrite += BlockSize;
    if (FilePos < FileSize)
        diStartAsyncRead(DiscSlot, RingWrite, FilePos, BlockSize, 0);
}

// Starts loading the block at the write position (the file position's).
void UPSX2Movie::StartBlock()
{
    if (FilePos >= FileSize)
    {
        FilePos = FileSize;
        return;
    }
    const INT N = FileSize - FilePos < BlockSize ? FileSize - FilePos : BlockSize;
    if (bInGame)
    {
        // FilePos has already moved to the new block, while the head still stands at the one
        // before.
        InGameReadHead += BlockSize;
        std::memcpy(RingWrite, InGameReadHead, (size_t)N);
    }
    else if (gMovieSetting == 1)
    {
        const INT Fd = sceOpen(FileName, SCE_RDONLY);
        if (Fd >= 0)
        {
            sceLseek(Fd, FilePos, 0);
            sceRead(Fd, RingWrite, BlockSize);
            sceClose(Fd);
        }
    }
    else
    {
        // The slot's earlier read has to end before the next one starts. The length is rounded up
        // to whole qwords: 1000 bytes are read as 1008.
        diWaitAsyncRead(DiscSlot);
        diStartAsyncRead(DiscSlot, RingWrite, FilePos, (N + 15) & ~15, 0);
    }
}

void UPSX2Movie::CheckNextBlock(bool Force)
{
    if (FilePos >= FileSize)
    {
        FilePos = FileSize;
        return;
    }
    if (Force)
    {
        // fileRead forces the step only when the ring is empty, so no unread bytes can be
        // overwritten and the room test is left out.
        FilePos += BlockSize;
        RingWrite += BlockSize;
        if (RingWrite >= RingEnd)
            RingWrite -= RingSize;
    }
    else
    {
        // A disc block still loading is left for a later call; PlayMpeg comes by again after each
        // decoded picture.
        if (!bInGame && gMovieSetting != 1 && !diIsAsyncReadFinished(DiscSlot, nullptr))
            return;
        BYTE* Next = RingWrite + BlockSize;
        if (Next >= RingEnd)
            Next -= RingSize;
        INT Used = (INT)(Next - RingRead);
        if (Used <= 0)
            Used += RingSize;
        // Next to the bytes in use there must be room for one more block, with some left over so
        // that full never looks like empty. Of 64 blocks, 62 in use pass and 63 do not. In a ring
        // of two blocks this always returns, and only the forced step moves on.
        if (Used + BlockSize >= RingSize)
            return;
        FilePos += BlockSize;
        RingWrite = Next;
    }
    StartBlock();
}

INT UPSX2Movie::fileRead(BYTE* Dst)
{
    if (Loaded() == 0)
        CheckNextBlock(true);
    INT N = FileSize - Consumed < MOVIE_PIECE_SIZE ? FileSize - Consumed : MOVIE_PIECE_SIZE;
    if (N <= 0)
        return 0;
    if (RingRead + N > RingEnd)
    {
        const INT First = (INT)(RingEnd - RingRead);
        CopyUncached(Dst, RingRead, First);
        CopyUncached(Dst + First, RingBase, N - First);
        RingRead = RingBase + (N - First);
    }
    else
    {
        CopyUncached(Dst, RingRead, N);
        RingRead += N;
        // A position left at RingEnd would never equal a write position that has wrapped to the
        // base, and Loaded would be wrong.
        if (RingRead == RingEnd)
            RingRead = RingBase;
    }
    Consumed += N;
    return N;
}

INT UPSX2Movie::fillBuff(sceMpeg* Mp)
{
    if (PieceLeft == 0)
    {
        const INT N = fileRead(Piece);
        if (N == 0)
            return 0;
        PieceLeft = N;
        PieceAt = 0;
    }
    // The demuxer may take less than it is offered, so the rest of the piece waits. A result of 0
    // means either the file's end or that nothing could be taken.
    const INT Taken = sceMpegDemuxPss(Mp, Piece + PieceAt, PieceLeft);
    PieceAt += Taken;
    PieceLeft -= Taken;
    return Taken;
}

INT UPSX2Movie::videoProcess(const BYTE* Data, INT Length)
{
    // Measured up to IpuRead and not IpuEnd, so the bytes of the transfer in progress are not
    // overwritten.
    INT Free = (INT)(IpuRead - VideoWrite);
    if (Free < 0)
        Free += VideoSize;
    if (Free == 0 && IpuRead == IpuEnd)
        Free = VideoSize;
    // The ring never fills up to the IPU's read position: a full ring would
    // look empty.
    if (Free <= Length)
        return 0;
    const INT ToEnd = (INT)(VideoBase + VideoSize - VideoWrite);
    // A packet that ends exactly at the ring's end also comes here: the second copy is then empty
    // and the write position wraps to the base.
    if (Length >= ToEnd)
    {
        CopyUncached(VideoWrite, Data, ToEnd);
        CopyUncached(VideoBase, Data + ToEnd, Length - ToEnd);
        VideoWrite = VideoBase + (Length - ToEnd);
    }
    else
    {
        CopyUncached(VideoWrite, Data, Length);
        VideoWrite += Length;
    }
    return 1;
}

INT UPSX2Movie::nodataProcess()
{
    // The IPU asks again only when the last transfer is used up, so its bytes are given back to
    // the ring here.
    IpuRead = IpuEnd;
    const auto Avail = [this]
    {
        const INT Bytes = (INT)(VideoWrite - IpuEnd);
        return Bytes < 0 ? Bytes + VideoSize : Bytes;
    };
    INT Available = Avail();
    bool Last = false;
    while (Available < IPU_CHUNK)
    {
        // Runs the demuxer, which calls videoProcess and so moves VideoWrite; that is why Avail is
        // worked out anew after it.
        if (fillBuff(&Mpeg) == 0)
        {
            // The stream's last bytes go out in a whole qword.
            Available += 15;
            Last = true;
            break;
        }
        Available = Avail();
    }
    // Only whole qwords are sent. 100 last bytes become 115 and then 112, of which 12 are padding;
    // without Last, an odd remainder waits for the next transfer.
    INT Count = Available & ~15;
    if (Count > IPU_CHUNK)
        Count = IPU_CHUNK;
    const INT ToEnd = (INT)(VideoBase + VideoSize - IpuRead);
    // The transfer runs straight through memory, so it stops at the ring's end and the rest
    // follows from the base next time.
    if (Count > ToEnd)
        Count = ToEnd;
    DmaPutReg(D4_QWC, (DWORD)Count / 16);
    DmaPutReg(D4_MADR, PtrToAddr32(IpuRead));
    // Written last, because this register starts the channel with the count and address set above.
    DmaPutReg(D4_CHCR, 0x101);
    IpuEnd = IpuRead + Count;
    // The padding past the last byte is not the ring's: the end stays at
    // the write position, so the next transfer does not run on into old data.
    if (Last && Count > Avail())
        IpuEnd = VideoWrite;
    if (IpuEnd >= VideoBase + VideoSize)
        IpuEnd -= VideoSize;
    return 1;
}

INT UPSX2Movie::PlayMpeg(bool Advance)
{
    // When the counts agree, the picture in RgbBuffer stands and nothing is decoded. While the
    // size is still 0, decoding goes ahead whatever the counts say.
    if (Played == Mpeg.frameCount && Mpeg.width && Mpeg.height)
    {
        if (Advance)
            Played++;
        return 1;
    }
    if (!bInGame && !AudioStarted)
    {
        // Sound starts with the first decoding call, when Create has already filled the buffers.
        ssMovStart(48000, sndGetMovieVolume());
        AudioStarted = 1;
    }
    // The 0 tells the caller that the movie is over. A full-screen one leaves black behind; an
    // in-game one keeps its last picture.
    if (sceMpegIsEnd(&Mpeg))
    {
        if (!bInGame)
            std::memset(RgbBuffer, 0, Width * Height * 4);
        return 0;
    }
    // The last argument is the buffer's size in macroblocks of 16 by 16 pixels, 1024 for 512 by
    // 512. A failure is only logged, and the call still returns 1.
    if (sceMpegGetPicture(&Mpeg, RgbBuffer, (INT)(Width * Height / 256)) < 0)
        GError->Logf("sceMpegGetPicture failed\n");
    CheckNextBlock(false);
    if (Advance)
        Played++;
    return 1;
}

INT UPSX2Movie::Restart()
{
    if (!bInGame)
    {
        ssMovStop(0);
        ssMovReset();
        Audio.Reset();
    }
    AudioStarted = 0;
    sceMpegReset(&Mpeg);
    ResetRingBuffer();
    // Drops what is left of the old piece; otherwise the demuxer would get bytes from the old
    // place ahead of the file's start.
    PieceLeft = 0;
    ResetVideoRing();
    return 1;
}

/*-----------------------------------------------------------------------------
	DMA chains.
-----------------------------------------------------------------------------*/

INT UPSX2Movie::MacroblockCount(INT& Columns, INT& Rows) const
{
    Columns = Mpeg.width / 16;
    Rows = Mpeg.height / 16;
    INT Count = Columns * Rows;
    const INT Held = (INT)(Width * Height / 256);
    // The picture's size comes from the stream, so the count is held to what RgbBuffer and the
    // chain area can take. 512 by 448 makes 32 by 28, or 896 macroblocks, within the 1024 of a 512
    // by 512 buffer.
    const INT Fits = (MOVIE_CHAIN_SIZE / 16 - CHAIN_FIXED_QWORDS) / CHAIN_QWORDS_PER_MB;
    if (Count > Held)
        Count = Held;
    return Count < Fits ? Count : Fits;
}

void UPSX2Movie::PutQword(QWORD Lo, QWORD Hi)
{
    std::memcpy(ChainArea + ChainAt, &Lo, 8);
    std::memcpy(ChainArea + ChainAt + 8, &Hi, 8);
    ChainAt += 16;
}

void UPSX2Movie::PutTag(DWORD Id, DWORD Qwc, DWORD Addr)
{
    // Run from the render device's display list, each tag's data goes on
    // through VIF1 with a DIRECT code for as many qwords. A tag without data
    // (the closing return) carries none: a DIRECT of 0 stands for 65,536
    // qwords and would swallow the display list after the call.
    const QWORD Upper = bRenderList && Qwc ? (QWORD)(VIF_DIRECT + Qwc) << 32 : 0;
    // The count is in the low bits, the id from bit 28 and the address from bit 32: a cnt tag of 3
    // qwords reads 0x10000003, and its DIRECT code is 0x50000003.
    PutQword(Qwc | (QWORD)Id << 28 | (QWORD)Addr << 32, Upper);
}

void UPSX2Movie::PutGifTag(DWORD Nloop, bool Eop, DWORD Flg)
{
    // Format 0 carries one register, address and data, per loop. Format 2 is image data, where
    // Nloop counts qwords.
    const QWORD Tag = Nloop | (QWORD)Eop << 15 | (QWORD)Flg << 58 | (QWORD)(Flg == 0 ? 1 : 0) << 60;
    PutQword(Tag, Flg == 0 ? GIF_AD : 0);
}

void UPSX2Movie::PutReg(DWORD Reg, QWORD Value)
{
    PutQword(Value, Reg);
}

// The upload header and every macroblock's transfer by a ref tag into the
// RGB buffer, placed from (X, Y) of a buffer Dbw 64-pixel units wide.
void UPSX2Movie::PutUpload(DWORD Dbp, DWORD Dbw, INT X, INT Y)
{
    PutTag(TAG_CNT, 3);
    PutGifTag(2, true, 0);
    PutReg(GS_REG_BITBLTBUF, (QWORD)Dbp << 32 | (QWORD)Dbw << 48 | (QWORD)SCE_GS_PSMCT32 << 56);
    PutReg(GS_REG_TRXREG, 16 | (QWORD)16 << 32);
    INT Columns, Rows;
    const INT Count = MacroblockCount(Columns, Rows);
    INT Mb = 0;
    // RgbBuffer holds the macroblocks column by column. With 28 rows, number 30 is column 1, row
    // 2: it goes to (16, 32) and is read from byte 30,720.
    for (INT Column = 0; Column < Columns && Mb < Count; Column++)
        for (INT Row = 0; Row < Rows && Mb < Count; Row++, Mb++)
        {
            PutTag(TAG_CNT, 4);
            PutGifTag(2, true, 0);
            PutReg(GS_REG_TRXPOS, (QWORD)(DWORD)(X + 16 * Column) << 32 | (QWORD)(DWORD)(Y + 16 * Row) << 48);
            // Writing TRXDIR starts the transfer, so it has to follow the position.
            PutReg(GS_REG_TRXDIR, 0);
            PutGifTag(64, Mb == Count - 1, 2);
            // Only the address goes into the chain, 64 qwords being the 1024 bytes of a
            // macroblock. RgbBuffer must therefore not change until the DMA has run.
            PutTag(TAG_REF, 64, PtrToAddr32(RgbBuffer + (size_t)Mb * 1024));
        }
}

void UPSX2Movie::Draw(INT Fbp, INT Tbp, INT X, INT Y, bool Centre)
{
    ChainAt = 0;
    // With a frame buffer given, a black sprite clears it first. 0x7000 to 0x9000 is 8192
    // sixteenths, or 512 pixels, each way. A negative Fbp leaves this out.
    if (Fbp >= 0)
    {
        PutTag(TAG_CNT, 10);
        PutGifTag(9, true, 0);
        PutReg(GS_REG_FRAME_1, (QWORD)(DWORD)Fbp | (QWORD)8 << 16);
        PutReg(GS_REG_XYOFFSET_1, 0x7000 | (QWORD)0x7000 << 32);
        PutReg(GS_REG_SCISSOR_1, (QWORD)511 << 16 | (QWORD)511 << 48);
        PutReg(GS_REG_TEST_1, 0x20002);
        PutReg(GS_REG_PRIM, 0x116);
        PutReg(GS_REG_RGBAQ, 0x0000FFFF80000000ull);
        PutReg(GS_REG_XYZF2, 0x7000 | (QWORD)0x7000 << 16);
        PutReg(GS_REG_RGBAQ, 0x0000FFFF80000000ull);
        PutReg(GS_REG_XYZF2, 0x9000 | (QWORD)0x9000 << 16);
    }
    if (Centre)
    {
        // The X and Y passed in are replaced: a 512 by 448 picture goes to (0, 32).
        X = (512 - Mpeg.width) / 2;
        Y = (512 - Mpeg.height) / 2;
    }
    // Into a frame buffer the upload takes the frame's width (512 pixels), so
    // that the picture lands where the display reads it; into texture memory
    // the picture's own.
    PutUpload((DWORD)Tbp, Fbp >= 0 ? 8 : (DWORD)(Mpeg.width + 63) / 64, X, Y);
    PutTag(TAG_END, 0);
}

void UPSX2Movie::PreRender2(INT X, INT Y, FLOAT Scale)
{
    ChainAt = 0;
    PutUpload(0x2000, (DWORD)(Mpeg.width + 63) / 64, 0, 0);
    const DWORD W = (DWORD)Mpeg.width, H = (DWORD)Mpeg.height;
    DWORD Tw = 0, Th = 0;
    // Finds the power of two that covers the side, at most 1024: both 448 and 512 give 9.
    while ((1u << Tw) < W && Tw < 10)
        Tw++;
    while ((1u << Th) < H && Th < 10)
        Th++;
    const DWORD Tbw = W ? (W - 1) / 64 + 1 : 1;
    // Turns a place on a 640 by 480 screen into sixteenths of a 512 by 512 one: X = 320 gives
    // 4096, which is 256 pixels.
    const QWORD X1 = 0x7000 + (QWORD)(X * 8192 / 640), Y1 = 0x7000 + (QWORD)(Y * 8192 / 480);
    const QWORD X2 = 0x7000 + (QWORD)(INT)(16.0f * ((FLOAT)X + (FLOAT)W * Scale));
    const QWORD Y2 = 0x7000 + (QWORD)(INT)(16.0f * ((FLOAT)Y + (FLOAT)H * Scale));
    PutTag(TAG_CNT, 15);
    PutGifTag(14, true, 0);
    // The texture was uploaded just now, so texels cached from before must not be used.
    PutReg(GS_REG_TEXFLUSH, 0);
    PutReg(GS_REG_FRAME_1, 0x80040);
    PutReg(GS_REG_XYOFFSET_1, 0x7000 | (QWORD)0x7000 << 32);
    PutReg(GS_REG_TEX0_1, 0x2000 | (QWORD)Tbw << 14 | (QWORD)SCE_GS_PSMCT32 << 20 | (QWORD)Tw << 26 |
                              (QWORD)Th << 30 | (QWORD)1 << 34 | (QWORD)1 << 61);
    PutReg(GS_REG_CLAMP_1, 0x000007FC007FC005ull);
    PutReg(GS_REG_TEX1_1, 0x60);
    PutReg(GS_REG_TEST_1, 0x20002);
    PutReg(GS_REG_PRIM, 0x116);
    PutReg(GS_REG_RGBAQ, 0x0000FFFF80808080ull);
    PutReg(GS_REG_UV, 0);
    PutReg(GS_REG_XYZF2, (X1 & 0xFFFF) | (Y1 & 0xFFFF) << 16);
    PutReg(GS_REG_RGBAQ, 0x0000FFFF80808080ull);
    PutReg(GS_REG_UV, (QWORD)(16 * W) | (QWORD)(16 * H) << 16);
    PutReg(GS_REG_XYZF2, (X2 & 0xFFFF) | (Y2 & 0xFFFF) << 16);
    // Called from the render device's list, the chain has to return to it; an end tag would stop
    // the whole list.
    PutTag(bRenderList ? TAG_RET : TAG_END, 0);
}

/*-----------------------------------------------------------------------------
	Global operations.
-----------------------------------------------------------------------------*/

UPSX2Movie* CreateSceMpeg(const char* Name, bool InGame, INT Width, INT Height, bool RenderList, INT, INT, bool)
{
    char Stored[MOVIE_NAME_SIZE];
    if (!Name || !StoredName(Name, Stored))
        return nullptr;
    // The refusals come before the release, so a request turned down here leaves the current movie
    // playing.
    if (gMovieSetting == 1 && !HostFileOpens(Stored))
        return nullptr;
    if (InGame && UPSX2Movie::inst && std::strcmp(UPSX2Movie::inst->FileName, Stored) == 0)
        return nullptr;
    ReleaseMpeg();
    return UPSX2Movie::Create(Name, InGame, Width, Height, RenderList);
}

INT PlayMpeg(bool Advance)
{
    // Needs a player: inst is not tested here, nor in RestartMpeg.
    return UPSX2Movie::inst->PlayMpeg(Advance);
}

INT RestartMpeg()
{
    return UPSX2Movie::inst->Restart();
}

INT ReleaseMpeg()
{
    if (UPSX2Movie* Movie = UPSX2Movie::inst)
    {
        Movie->~UPSX2Movie();
        appFree(Movie);
    }
    UPSX2Movie::inst = nullptr;
    return 1;
}

void movSkipAll(bool bSkip)
{
    // Start sets this flag during a movie, which makes MovieLoop32 pass over the disc movies that
    // follow. MainLoop clears it on each pass.
    s_bSkipAll = bSkip;
}

void movVsyncCallback()
{
    // Wraps at 32 bits like the console's counter.
    frameVSync = (INT)((DWORD)frameVSync + 1u);
}

INT MovieLoop32(const char* Name, bool, bool, bool Skippable)
{
    std::printf("start to play movie!\n");
    char Stored[MOVIE_NAME_SIZE];
    if (!Name || !StoredName(Name, Stored))
        return 0;
    // Tested before the GS is reset, so a movie that cannot be found leaves the display as it was.
    // The result is 1 only when the viewer skipped.
    if (gMovieSetting == 0)
    {
        INT Size = 0;
        if (s_bSkipAll || !diIsImageLoaded() || diSearchFileEx(Name, &Size, nullptr, nullptr, nullptr) < 0 ||
            Size == 0)
            return 0;
    }
    else if (!HostFileOpens(Stored))
        return 0;
    sceGsResetPath();
    sceGsResetGraph(0, 1, 3, 1);
    UPSX2Movie* Movie = CreateSceMpeg(Name, false, 0, 0, false, 0, 0, false);
    if (!Movie)
        return 0;

    INT Result = 0;
    GsPutPrivReg(GS_PMODE, 0x7F63);
    GsPutPrivReg(GS_SMODE2, 1);
    GsPutPrivReg(GS_DISPFB1, 0x1000);
    GsPutPrivReg(GS_DISPFB2, 0x1000);
    GsPutPrivReg(GS_DISPLAY1, 0x001FE9FF0204A27Cull);
    GsPutPrivReg(GS_DISPLAY2, 0x001FE9FF0204A27Cull);
    GsPutPrivReg(GS_BGCOLOR, 0x3F80000080000000ull);
    ZeroVideoMemory();
    sceGsSyncV(0);

    frameVSync = 0;
    const INT Start = frameVSync;
    INT Buffer = 0;
    DWORD Buttons = 0, Previous = 0;
    INT HalfCount = frameVSync / 2;
    alignas(64) static BYTE PadReadData[SCE_PAD_READ_SIZE];
    for (;;)
    {
        TimerPutReg(T0_MODE, 0x83);
        TimerPutReg(T0_COUNT, 0);
        GsPutPrivReg(GS_DISPFB1, 0x1000 + (QWORD)Buffer * 128);
        GsPutPrivReg(GS_DISPFB2, 0x1000 + (QWORD)Buffer * 128);
        bool Going = Movie->PlayMpeg(true) != 0;
        // A picture lasts two blanks. At frameCount 10 and 23 blanks since the start, 21 exceeds
        // 20, so PlayMpeg is called once more to catch up; at 22 blanks it is not.
        if ((INT)((DWORD)frameVSync - (DWORD)Start - 2u) > 2 * Movie->Mpeg.frameCount && Going)
            Going = Movie->PlayMpeg(true) != 0;

        if (scePadInfoMode(0, 0, InfoModeCurID, 0) == PAD_ID_Digital)
            scePadSetMainMode(0, 0, 1, 3);
        scePadRead(0, 0, PadReadData);
        if (scePadGetState(0, 0) == scePadStateStable)
        {
            if (scePadRead(0, 0, PadReadData) > 0)
            {
                Previous = Buttons;
                // A pressed button reads as 0, hence the inversion: bytes 0xF7 and 0xFF give
                // 0x0800, which is PAD_START.
                Buttons = ~(DWORD)(PadReadData[2] << 8 | PadReadData[3]) & 0xFFFF;
            }
            else
                Buttons = Previous = 0;
        }
        if (!Going)
            break;
        if (Skippable)
        {
            // Previous lets a button count once per press and not for as long as it is held. For
            // movie 2 Start alone does not skip.
            const bool StartPressed = (Buttons & PAD_START) && !(Previous & PAD_START) && GDemoMovieID != 2;
            const bool Cross = (Buttons & PAD_CROSS) && !(Previous & PAD_CROSS);
            if (StartPressed || Cross)
            {
                if (Buttons & PAD_START)
                    s_bSkipAll = true;
                Result = 1;
                GMovieSkipped = 1;
                break;
            }
        }
        Buffer = 1 - Buffer;
        // Both numbers name the same memory: 128 units of 2048 words and 4096 units of 64 words
        // are 262,144 words each, one 512 by 512 frame. It is shown at the top of the next pass.
        Movie->Draw(Buffer * 128, Buffer * 4096, 0, 0, true);

        // What decoding and drawing left of the 400 lines goes into reading ahead: after 150
        // lines, 250 remain.
        const INT Budget = READ_AHEAD_HBLANKS - (INT)TimerGetReg(T0_COUNT);
        TimerPutReg(T0_MODE, 0x83);
        TimerPutReg(T0_COUNT, 0);
        while (Budget > 0 && (INT)TimerGetReg(T0_COUNT) < Budget)
            Movie->fillBuff(&Movie->Mpeg);

        DmaPutReg(D2_QWC, 0);
        DmaPutReg(D2_TADR, PtrToAddr32(Movie->ChainArea));
        DmaPutReg(D_STAT, 4);
        // The chain must have reached memory before the write to D2_CHCR starts the channel.
        FlushCache(0);
        DmaPutReg(D2_CHCR, 0x145);
        // The next pass rewrites RgbBuffer and the chain, so this one has to be through first.
        sceGsSyncPath(0, 0);
        WaitHalfBlank(HalfCount);
    }
    FlushCache(0);
    sceGsSyncPath(0, 0);
    sceGsSyncV(0);
    ReleaseMpeg();
    std::printf("end to play movie!\n");
    for (INT i = 0; i < 20; i++)
        sceGsSyncV(0);
    return Result;
}

void PreloadInGameMenuMovie()
{
    InGameBuffSize = MOVIE_PRELOAD_SIZE;
    // One buffer for the program's life, reused by every preload.
    if (!InGameBuff)
        InGameBuff = AllocAligned(MOVIE_PRELOAD_SIZE, "InGameBuff");
    InGameReadHead = InGameBuff;
    TArray<BYTE> Bytes;
    if (LoadFileToArrayFromLinear(Bytes, "bgDemo_menu_PAL.pss"))
    {
        // A file that is too large changes neither the buffer nor bg_movie_size, so an earlier
        // preload stays usable.
        if (Bytes.Num() > MOVIE_PRELOAD_SIZE)
            GLog->Logf("The menu movie bgDemo_menu_PAL.pss (%d bytes) is larger than the preload buffer of %d bytes",
                       Bytes.Num(), MOVIE_PRELOAD_SIZE);
        else
        {
            bg_movie_size = (DWORD)Bytes.Num();
            std::memcpy(InGameBuff, Bytes.GetData(), (size_t)Bytes.Num());
        }
    }
    Bytes.Empty();
}

void InstallMoviePlayer()
{
    GBlankCallback = movVsyncCallback;
    GMovieHooks.PreloadInGameMenuMovie = PreloadInGameMenuMovie;
    // Gives 0 also when the named movie is already the current one, since CreateSceMpeg then makes
    // no new player.
    GMovieHooks.OpenInGame = [](const char* Name, INT Width, INT Height) -> INT
    { return CreateSceMpeg(Name, true, Width, Height, true, 0, 0, false) != nullptr; };
    GMovieHooks.Current = [](FMoviePlayerView& Out)
    {
        UPSX2Movie* Movie = UPSX2Movie::inst;
        if (!Movie)
            return false;
        // These point into the player itself, so the view is good only until ReleaseMpeg or the
        // next CreateSceMpeg that replaces it.
        Out = {&Movie->bRepeat, &Movie->bPlaying, &Movie->Fade, PtrToAddr32(Movie->ChainArea)};
        return true;
    };
    GMovieHooks.PlayMpeg = PlayMpeg;
    GMovieHooks.RestartMpeg = RestartMpeg;
    GMovieHooks.PreRender2 = [](INT X, INT Y, FLOAT Scale) { UPSX2Movie::inst->PreRender2(X, Y, Scale); };
    GMovieHooks.ReleaseMpeg = ReleaseMpeg;
}
