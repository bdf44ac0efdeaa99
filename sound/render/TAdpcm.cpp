/*
 * Decodes the byte stream of its one child into interleaved 16-bit frames. GetDataSample reads the
 * prefix and header once, then loops: a state block at the start of each group, then one chunk,
 * which Decoder unpacks and decodes into m_pDecoded. Frames the caller has no room for wait at the
 * front of that buffer and go out first on the next call. SetOutputFormat must come before the
 * first pull, as it makes the codec states and sets the frame size. SetPos only records a target
 * and clears the header flag, so the next pull starts again from the first chunk.
 */
#include "sound/render/TAdpcm.h"

#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"

namespace
{
// Clamps instead of wrapping: 40000 becomes 32767 and -40000 becomes -32768.
SWORD Sat16(INT v)
{
    return (SWORD)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// True for the two results after which the bytes can be used and more may follow. C_END_OF_STREAM
// is not among them, so callers that accept it test for it themselves.
bool Delivers(int Result)
{
    return Result == C_TOOL_OK || Result == C_IMMINENT_END_OF_STREAM;
}

// Bytes a chunk of n codes occupies.
DWORD ChunkBytes(DWORD ulCodes, DWORD ulBits)
{
    // The 1 is added even when the codes end on a byte boundary: 4 codes of 6 bits are 24 bits,
    // which gives 3 + 1 = 4 bytes, and 3 codes give 2 + 1 = 3.
    return ((ulCodes * ulBits) >> 3) + 1;
}

// Bytes the byte reversal covers: ceil(6n / 8), whatever the code width.
DWORD ReversedBytes(DWORD ulCodes)
{
    // For 8 codes of 4 bits this gives 6 bytes while the chunk itself holds 5, so the input buffer
    // must have readable bytes past the chunk.
    return (ulCodes * 6 + 7) / 8;
}

// Reverses each full group of four bytes in place. A tail of two or three bytes is reversed within
// itself and a single last byte stays where it is.
void ReverseBytes(BYTE* p, DWORD ulBytes)
{
    DWORD i = 0;
    for (; i + 4 <= ulBytes; i += 4)
    {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
    if (ulBytes - i == 2)
        std::swap(p[i], p[i + 1]);
    else if (ulBytes - i == 3)
        std::swap(p[i], p[i + 2]);
}

// Acc works as a shift register whose low Avail bits are still unread; older bits above them are
// removed by the mask. With 6-bit codes the bits left over after each code are 2, 4, 6 and 0, so
// four codes use up exactly three bytes.
void unpack_input(const BYTE* pBytes, DWORD* pCodes, DWORD ulBits, DWORD ulCodes)
{
    DWORD Acc = 0, Avail = 0;
    const DWORD Mask = (1u << ulBits) - 1;
    for (DWORD i = 0; i < ulCodes; i++)
    {
        while (Avail < ulBits)
        {
            Acc = (Acc << 8) | *pBytes++;
            Avail += 8;
        }
        pCodes[i] = (Acc >> (Avail - ulBits)) & Mask;
        Avail -= ulBits;
    }
}
// Block holding Count entries: kept where its Room suffices, else made anew
// (null when the heap fails).
template <typename T>
T* Reserve(T*& Block, DWORD& Room, DWORD Count)
{
    // Room counts entries, not bytes. A kept block still holds its old contents and a new one
    // receives no copy of them, so callers must fill or clear what they use.
    if (Block && Room >= Count)
        return Block;
    SND_fn_vFreeSnd(Block);
    Block = static_cast<T*>(SND_fn_pvMallocSnd(Count * (DWORD)sizeof(T)));
    // A failed allocation leaves a null block with no room, so a later call tries again.
    Room = Block ? Count : 0;
    return Block;
}
} // namespace

TAdpcm::TAdpcm()
    : m_aulHeader{}, m_pStates(nullptr), m_pInput(nullptr), m_ulInputBytes(0),
      m_pDecoded(nullptr), m_ulDecodedFrames(0), m_ulUndelivered(0), m_pCodes(nullptr), m_ulInputRoom(0),
      m_ulDecodedRoom(0), m_ulCodesRoom(0), m_ulStatesRoom(0), m_aucCarry{}, m_ulCarry(0),
      m_ulBytesPerFrame(0), m_bHeaderRead(0), m_bStatesInstalled(0), m_bFirstFramePending(0), m_aFirstFrame{},
      m_ulChunk(0), m_ulChunksSinceState(0), m_ulPosition(0), m_bSeekPending(0), m_ulSeekFrame(0),
      m_ulFramesToSkip(0), m_lLastChildResult(C_TOOL_OK)
{
    // Destroy_TDecoder reaches the right destroy function through this pointer.
    m_pfnDestroy = Destroy_TAdpcm;
}

TAdpcm::~TAdpcm()
{
    // FreeBuffers leaves m_pStates alone, because the states are sized by the output format and
    // not by a stream's header; they are released separately here.
    FreeBuffers();
    SND_fn_vFreeSnd(m_pStates);
}

void TAdpcm::FreeBuffers()
{
    // Pointers and rooms are cleared together, so the next Reserve allocates anew instead of
    // trusting a released block.
    SND_fn_vFreeSnd(m_pInput);
    SND_fn_vFreeSnd(m_pDecoded);
    SND_fn_vFreeSnd(m_pCodes);
    m_pInput = nullptr;
    m_pDecoded = nullptr;
    m_pCodes = nullptr;
    m_ulInputBytes = m_ulDecodedFrames = 0;
    m_ulInputRoom = m_ulDecodedRoom = m_ulCodesRoom = 0;
}

bool TAdpcm::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat) || pFormat->uFormat.stPCM.uwNbBitsPerSample != 16)
        return false;
    const DWORD Channels = pFormat->uFormat.stPCM.uwNbChannels;
    // Two bytes per sample, so stereo gives 4. InitHeader and the header check halve this value to
    // get the output's channel count back.
    m_ulBytesPerFrame = 2 * Channels;
    // (A tool replayed keeps its blocks: no allocation a sound played.)
    if (Reserve(m_pStates, m_ulStatesRoom, Channels))
        std::memset(m_pStates, 0, Channels * sizeof(state_cod));
    return m_pStates != nullptr;
}

void TAdpcm::Reset()
{
    // Prepares the tool for another stream but keeps its memory blocks and their rooms. The child
    // is let go, not destroyed. With m_ulBytesPerFrame at 0 the header check matches no channel
    // count, so SetOutputFormat has to run again before the next pull.
    CTool::Reset();
    m_eState = SND_E_TOOL_RUNNING;
    m_pChild = nullptr;
    m_lNbChildren = 0;
    m_ulBytesPerFrame = 0;
    m_bHeaderRead = m_bStatesInstalled = m_bFirstFramePending = 0;
    m_ulChunk = m_ulChunksSinceState = 0;
    m_ulCarry = 0;
    m_ulPosition = 0;
    m_bSeekPending = 0;
    m_ulFramesToSkip = 0;
    m_ulUndelivered = 0;
    m_lLastChildResult = C_TOOL_OK;
}

void TAdpcm::SetPos(int rPosSeconds)
{
    // The child goes back to its first byte because the header will be read again and decoding can
    // only start from the first chunk.
    if (m_pChild)
        m_pChild->SetPosByte(0);
    const DWORD Rate = m_stOutputFormat.uFormat.stPCM.ulFrequency;
    const SndReal Frame = SND_fn_rMulRealRealSnd(rPosSeconds, (SndReal)Rate);
    // A negative position is taken as the start of the stream.
    m_ulSeekFrame = Frame > 0 ? (DWORD)Frame : 0;
    m_bSeekPending = 1;
    m_ulPosition = m_ulSeekFrame;
    m_bHeaderRead = 0;
    m_ulUndelivered = 0;
    m_lLastChildResult = C_TOOL_OK;
}

int TAdpcm::GetPos()
{
    if (m_eState == SND_E_TOOL_DONE ||
        (unsigned long long)m_ulPosition > (unsigned long long)m_aulHeader[ADPCM_H_LENGTH] * m_ulBytesPerFrame)
        return SND_TOOL_POS_FINISHED;
    return SND_fn_rDivRealRealSnd((SndReal)m_ulPosition, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

int TAdpcm::Read(void* pDest, DWORD ulBytes, DWORD* pulGot)
{
    _SND_tdstToolBufferByte Buffer = {ulBytes, pDest};
    unsigned int Got = 0;
    // The child's result is handed back as it came, even after the assertion below. The count is
    // capped at the request, but a short read is not an error here: callers compare *pulGot with
    // the size they asked for.
    const int Result = m_pChild->GetDataByte(&Buffer, &Got, CallerId());
    if (Result == C_TOOL_FAILED || Result == C_TOOL_PAUSED)
        _tool_assert("FALSE", __FILE__, __LINE__, "Invalid getdata value returned from child-tool");
    *pulGot = Got > ulBytes ? ulBytes : Got;
    return Result;
}

bool TAdpcm::InitHeader()
{
    // The buffers are sized for the larger of a normal chunk and the last one, since the header
    // gives the two sizes separately and nothing makes the last the smaller.
    const DWORD B = m_aulHeader[ADPCM_H_CODES], L = m_aulHeader[ADPCM_H_LAST_CODES];
    const DWORD Most = B > L ? B : L;
    if (Most > SND_ADPCM_MAX_CODES)
    {
        FreeBuffers();
        return false;
    }
    // The reversal covers ceil(6n / 8) bytes, past a 4-bit chunk's own: room
    // for both, zero past what was read.
    m_ulInputBytes = ChunkBytes(Most, 8) + 8;
    // One code makes one sample, counted over all channels, so twice this number of entries holds
    // any accepted chunk.
    m_ulDecodedFrames = Most + 8;
    // Blocks with room enough from the last stream are kept.
    if (!Reserve(m_pInput, m_ulInputRoom, m_ulInputBytes) || !Reserve(m_pDecoded, m_ulDecodedRoom, m_ulDecodedFrames * 2) ||
        !Reserve(m_pCodes, m_ulCodesRoom, Most + 1))
        return false;
    const DWORD Channels = m_ulBytesPerFrame / 2;
    for (DWORD c = 0; c < Channels; c++)
    {
        // All of the state but dbg goes back to its starting values. For codecs 1 and 3 the first
        // state block then overwrites it; with other codec values decoding starts from what is set
        // here.
        const INT Dbg = m_pStates[c].dbg;
        std::memset(&m_pStates[c], 0, sizeof(state_cod));
        m_pStates[c].dbg = Dbg;
        m_pStates[c].y = 5;
    }
    m_ulUndelivered = 0;
    return true;
}

bool TAdpcm::Decoder(DWORD ulCodes)
{
    // The reversal changes m_pInput in place, so this may run only once on each chunk read, and it
    // must come before the unpacking, which expects the bytes in their final order.
    const DWORD Channels = HeaderChannels(), Bits = HeaderBits();
    ReverseBytes(m_pInput, ReversedBytes(ulCodes));
    unpack_input(m_pInput, m_pCodes, Bits, ulCodes);
    // Codec 1 selects the adaptive decoder and every other value the fixed one. Both update the
    // state they are given, so codes must be decoded in stream order.
    const bool Adaptive = m_aulHeader[ADPCM_H_CODEC] == 1;
    auto Code = [&](DWORD c, state_cod* s) { return Adaptive ? my_g721_dec((INT)c, s) : ADPCM_fast_dec_asm((INT)c, s); };
    SWORD* Out = m_pDecoded + (size_t)m_ulUndelivered * Channels;
    if (Channels == 1)
    {
        for (DWORD i = 0; i < ulCodes; i++)
            Out[i] = Sat16(Code(m_pCodes[i], &m_pStates[0]));
        return true;
    }
    const bool MidSide = m_aulHeader[ADPCM_H_MIDSIDE] == 1;
    // Codes alternate between the two states. In mid and side mode r0 = 30000 and r1 = 10000 give
    // 40000, held at 32767, on the left and 20000 on the right. An odd last code has no partner
    // and is left out.
    for (DWORD f = 0; f < ulCodes / 2; f++)
    {
        const INT r0 = Code(m_pCodes[2 * f], &m_pStates[0]);
        const INT r1 = Code(m_pCodes[2 * f + 1], &m_pStates[1]);
        // A wrapped sample would be a full-scale click: left and right saturate.
        Out[2 * f] = Sat16(MidSide ? r0 + r1 : r0);
        Out[2 * f + 1] = Sat16(MidSide ? r0 - r1 : r1);
    }
    return true;
}

// Fills the buffer from waiting frames first, then from new chunks, until it is full, the stream
// ends or the child cannot deliver. Frames already placed are still counted when the child's
// result cuts the call short.
int TAdpcm::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild || !m_pStates)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "TAdpcm without a source.");
        return C_TOOL_FAILED;
    }
    int Combined = C_TOOL_OK;
    // Once an imminent end has been seen, only a real end replaces it: OK, imminent, OK combines
    // to imminent, so the warning still reaches the caller.
    auto Combine = [&](int Result) {
        if (Combined != C_IMMINENT_END_OF_STREAM || Result == C_END_OF_STREAM)
            Combined = Result;
    };
    if (!m_bHeaderRead)
    {
        BYTE Bytes[SND_ADPCM_PREFIX + SND_ADPCM_HEADER];
        DWORD Got = 0;
        // The two sizes differ, which is how the loop body tells where each part goes. The prefix
        // is read only to get past it.
        for (const DWORD Size : {(DWORD)SND_ADPCM_PREFIX, (DWORD)SND_ADPCM_HEADER})
        {
            const int Result = Read(Bytes + (Size == SND_ADPCM_PREFIX ? 0 : SND_ADPCM_PREFIX), Size, &Got);
            if (Got != 0 && Got != Size)
                _tool_assert("FALSE", __FILE__, __LINE__, "Invalid filled number of bytes");
            // A result that delivers but with the wrong byte count becomes a failure; any other
            // result is passed up unchanged and the header stays unread.
            if (!Delivers(Result) || Got != Size)
                return Delivers(Result) ? C_TOOL_FAILED : Result;
            Combine(Result);
        }
        std::memcpy(m_aulHeader, Bytes + SND_ADPCM_PREFIX, SND_ADPCM_HEADER);
        if (m_aulHeader[ADPCM_H_VERSION] != SND_ADPCM_VERSION)
        {
            const _tdstBlockResourceMem* Res = m_pResource;
            char Name[SND_SOURCE_NAME + 1] = "unknown";
            if (Res && Res->eType == TYPE_SAMPLE && Res->uRes.stSample.stSource.bStream)
            {
                std::memcpy(Name, Res->uRes.stSample.stSource.szFileName, SND_SOURCE_NAME);
                // The terminator is added by hand because a name that fills the whole field would
                // bring none with it.
                Name[SND_SOURCE_NAME] = 0;
            }
            SND_fn_vDisplayErrorf(SND_ERR_READ, 0,
                                  "ADPCM file used by ResId %x (file=%s) is too old.\n\n Please recompress the original "
                                  "wave file with Ovix Sound Editor",
                                  Res ? Res->ulId : 0u, Name);
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_DONE;
        }
        const DWORD Channels = HeaderChannels();
        if (Channels != 1 && Channels != 2 && Channels != 4 && Channels != 6)
        {
            SND_fn_vDisplayError(0, "Adpcm allows only sound files with 1, 2, 4 and 6 channels");
            return C_TOOL_FAILED;
        }
        // Above two channels only codec 1 with separately coded channels is accepted.
        if (Channels > 2 && (m_aulHeader[ADPCM_H_CODEC] != 1 || m_aulHeader[ADPCM_H_MIDSIDE] == 1))
        {
            SND_fn_vDisplayError(0, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels");
            return C_TOOL_FAILED;
        }
        // One state per output channel: a resource of other channels than the
        // output's would decode past them.
        if (Channels != m_ulBytesPerFrame / 2 || (HeaderBits() != 4 && HeaderBits() != 6) || m_aulHeader[ADPCM_H_GROUP] == 0)
        {
            _tool_assert("FALSE", __FILE__, __LINE__, "ADPCM resource and output do not match.");
            return C_TOOL_FAILED;
        }
        if (!InitHeader())
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Memory Full");
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_DONE;
        }
        m_ulChunk = 0;
        // Starting at a full group makes the loop's first test true, so a state block is read
        // before the first chunk.
        m_ulChunksSinceState = m_aulHeader[ADPCM_H_GROUP];
        m_bStatesInstalled = 0;
        m_ulCarry = 0;
        m_bHeaderRead = 1;
        if (m_bSeekPending)
        {
            // Decoding restarts at the first chunk; the frames before the
            // target are decoded and dropped, so the states stay exact.
            m_ulFramesToSkip = m_ulSeekFrame;
            m_bSeekPending = 0;
        }
    }

    const DWORD Channels = HeaderChannels();
    DWORD Wanted = pBuffer->ulNbSamples, Placed = 0;
    SWORD* Out = pBuffer->pData;
    // Callers must cap Frames at Wanted, which is unsigned and would wrap. The position counts
    // delivered frames only; SetPos has already moved it to the target, so frames dropped on the
    // way there must not be added.
    auto Deliver = [&](DWORD From, DWORD Frames) {
        std::memcpy(Out + (size_t)Placed * Channels, m_pDecoded + (size_t)From * Channels,
                    (size_t)Frames * Channels * sizeof(SWORD));
        Placed += Frames;
        Wanted -= Frames;
        m_ulPosition += Frames;
    };
    // Waiting frames always begin at the front of m_pDecoded. The two ranges can overlap, as when
    // 100 frames move down by 40, hence memmove.
    auto KeepFrom = [&](DWORD From, DWORD Frames) {
        std::memmove(m_pDecoded, m_pDecoded + (size_t)From * Channels, (size_t)Frames * Channels * sizeof(SWORD));
        m_ulUndelivered = Frames;
    };
    if (m_ulUndelivered)
    {
        const DWORD Have = m_ulUndelivered;
        const DWORD Take = Have < Wanted ? Have : Wanted;
        Deliver(0, Take);
        KeepFrom(Take, Have - Take);
        if (Wanted == 0)
        {
            *pulNbSamplesFilled = Placed;
            if (m_ulUndelivered == 0 && m_lLastChildResult == C_END_OF_STREAM)
            {
                m_eState = SND_E_TOOL_DONE;
                return C_END_OF_STREAM;
            }
            return C_TOOL_OK;
        }
        // The waiting frames were the last ones. Marking the tool done skips the loop, and the
        // code after it reports the end together with the frames just placed.
        if (m_lLastChildResult == C_END_OF_STREAM)
            m_eState = SND_E_TOOL_DONE;
    }

    const DWORD N = m_aulHeader[ADPCM_H_LAST_CHUNK], B = m_aulHeader[ADPCM_H_CODES];
    int LastRead = C_TOOL_OK;
    while (Wanted > 0 && m_eState != SND_E_TOOL_DONE)
    {
        if (m_ulChunksSinceState >= m_aulHeader[ADPCM_H_GROUP])
        {
            const DWORD BlockBytes = (DWORD)sizeof(state_cod) * Channels;
            DWORD Got = 0;
            // A state block may arrive over several calls. m_ulCarry counts the bytes already
            // held, and only the remainder is requested.
            const int Result = Read(m_aucCarry + m_ulCarry, BlockBytes - m_ulCarry, &Got);
            if (!Delivers(Result) && Result != C_END_OF_STREAM)
            {
                // The chunk counters have not moved yet, so the next call comes back here and
                // continues the same block.
                m_ulCarry += Got;
                *pulNbSamplesFilled = Placed;
                return Result;
            }
            Combine(Result);
            const DWORD Total = m_ulCarry + Got;
            m_ulCarry = 0;
            if (Total != BlockBytes)
            {
                _tool_assert("FALSE", __FILE__, __LINE__, "ADPCM file has an invalid header size");
                m_eState = SND_E_TOOL_DONE;
                break;
            }
            state_cod Block[2];
            std::memcpy(Block, m_aucCarry, BlockBytes);
            for (DWORD c = 0; c < Channels; c++)
                TOOL_ASSERT(Block[c].dbg == 2, "ADPCM state block is invalid.");
            // Only the first block after a header is installed. Later ones are read to get past
            // them and checked, while the decoder carries on with its own running states.
            if (!m_bStatesInstalled)
            {
                if (m_aulHeader[ADPCM_H_CODEC] == 1 || m_aulHeader[ADPCM_H_CODEC] == 3)
                {
                    std::memcpy(m_pStates, Block, BlockBytes);
                    // The sez1 values are kept as the very first output frame and replace what the
                    // decoder makes for it.
                    for (DWORD c = 0; c < Channels; c++)
                        m_aFirstFrame[c] = (SWORD)Block[c].sez1;
                    m_bFirstFramePending = 1;
                }
                m_bStatesInstalled = 1;
            }
            m_ulChunksSinceState = 0;
        }

        // Chunks are numbered from 1 and counted before the read. With N = 3, chunks 1 and 2 hold
        // B codes and chunk 3 holds the last-chunk count.
        m_ulChunk++;
        m_ulChunksSinceState++;
        if (m_ulChunk > N)
        {
            m_eState = SND_E_TOOL_DONE;
            _tool_assert("FALSE", __FILE__, __LINE__, "ADCPM : we try to read after the end of stream");
            return C_TOOL_FAILED;
        }
        const DWORD Codes = m_ulChunk < N ? B : m_aulHeader[ADPCM_H_LAST_CODES];
        const DWORD Bytes = ChunkBytes(Codes, HeaderBits());
        DWORD Got = 0;
        const int Result = Read(m_pInput, Bytes, &Got);
        // Before the last chunk only a delivering result will do; on the last one an end of stream
        // is expected. The counters are stepped back so that the next call asks for this chunk
        // again.
        if (m_ulChunk < N ? !Delivers(Result) : Result == BUFFER_INCOMPLETE)
        {
            m_ulChunk--;
            m_ulChunksSinceState--;
            *pulNbSamplesFilled = Placed;
            return Result;
        }
        if (m_ulChunk == N && Result == C_TOOL_DONE)
        {
            m_eState = SND_E_TOOL_DONE;
            *pulNbSamplesFilled = Placed;
            return C_TOOL_DONE;
        }
        if (Got < Bytes)
            _tool_assert("FALSE", __FILE__, __LINE__,
                         m_ulChunk < N ? "Chunk have invalid size" : "Lack of data; file is smaller than expected");
        // Clears what a short read left unfilled, along with the extra bytes the reversal touches,
        // so no bytes of the previous chunk are decoded.
        std::memset(m_pInput + Got, 0, m_ulInputBytes - Got);
        LastRead = Result;
        Combine(Result);

        const DWORD Frames = Codes / Channels;
        // Nothing is lost here: the loop goes on only while frames are wanted, which means the
        // previous chunk was fully delivered or dropped.
        m_ulUndelivered = 0;
        if (!Decoder(Codes))
        {
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        // Done before any frames are dropped, so a seek past the start discards this frame like
        // the others.
        if (m_bFirstFramePending && Frames > 0)
        {
            for (DWORD c = 0; c < Channels; c++)
                m_pDecoded[c] = m_aFirstFrame[c];
            m_bFirstFramePending = 0;
        }
        // With 250 frames to skip and 100 per chunk, two chunks are dropped whole, leaving 50; the
        // third is delivered from its frame 50.
        if (Frames <= m_ulFramesToSkip)
            m_ulFramesToSkip -= Frames;
        else
        {
            const DWORD Skip = m_ulFramesToSkip, Left = Frames - Skip;
            const DWORD Take = Left < Wanted ? Left : Wanted;
            Deliver(Skip, Take);
            KeepFrom(Skip + Take, Left - Take);
            m_ulFramesToSkip = 0;
        }
        if (Result == C_END_OF_STREAM || m_ulChunk == N)
        {
            if (m_ulUndelivered > 0)
            {
                // The stream has ended but frames still wait. The end is remembered for the call
                // that drains them, and this call reports OK; marking the tool done now would lose
                // them.
                m_lLastChildResult = C_END_OF_STREAM;
                Combined = C_TOOL_OK;
                LastRead = C_TOOL_OK;
                break;
            }
            m_eState = SND_E_TOOL_DONE;
        }
    }
    *pulNbSamplesFilled = Placed;
    // The end is reported along with the last frames, so the filled count can be above zero here.
    // Calls after this one get C_TOOL_DONE.
    if (m_eState == SND_E_TOOL_DONE || Placed == 0)
    {
        m_eState = SND_E_TOOL_DONE;
        return C_END_OF_STREAM;
    }
    if (LastRead == C_END_OF_STREAM)
        m_eState = SND_E_TOOL_DONE;
    return Combined;
}

int Create_TAdpcm(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    TAdpcm* Decoder = new TAdpcm;
    if (!Decoder)
        return -1;
    // Kept so that the message about an outdated file can name the resource. *ppDecoder is written
    // only on success.
    Decoder->m_pResource = pRes;
    if (!Decoder->SetOutputFormat(pFormat))
    {
        delete Decoder;
        return -1;
    }
    *ppDecoder = Decoder;
    return 0;
}

void Destroy_TAdpcm(TDecoder** ppDecoder)
{
    if (*ppDecoder)
    {
        // The destructor is virtual, so the buffers and states are released through the base
        // pointer too.
        delete *ppDecoder;
        *ppDecoder = nullptr;
    }
}
