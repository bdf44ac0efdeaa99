/*
 * Decodes an Ogg Vorbis byte stream into interleaved 16-bit frames and wraps the sound heap for
 * the codec libraries. Bytes enter libogg's sync state through ReadSource, leave it as pages,
 * become packets in the stream state and samples in the synthesis state, from which Convert takes
 * them. GetDataSample works this chain from its far end, so it asks the source for bytes only when
 * no sample, packet or page is left. InitTool has to take in the three header packets first,
 * possibly over several calls, and ClearStates undoes its work on a rewind, a reset or a failure.
 */
#include "sound/render/TOggVorbis.h"

#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"

void* SND_fn_pvMallocSnd0(unsigned int ulSize)
{
    return SND_fn_pvMallocSnd(ulSize ? ulSize : 1);
}

void* ogg_realloc(void* pvBlock, unsigned int ulSize)
{
    // A null block becomes a plain allocation, as with the standard realloc, so a caller can grow
    // a buffer it has not allocated yet.
    return pvBlock ? SND_fn_pvReAllocSnd(pvBlock, ulSize ? ulSize : 1) : SND_fn_pvMallocSnd0(ulSize);
}

void* Vorbis_calloc(unsigned int ulCount, unsigned int ulSize)
{
    // The product is formed in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and yield
    // a tiny block; here it is refused with null.
    const unsigned long long Bytes = (unsigned long long)ulCount * ulSize;
    if (Bytes > 0xFFFFFFFFull)
        return nullptr;
    void* Block = SND_fn_pvMallocSnd0((unsigned int)Bytes);
    if (Block)
        std::memset(Block, 0, (size_t)Bytes);
    return Block;
}

void SND_fn_vFreeSnd0(void* pvBlock)
{
    SND_fn_vFreeSnd(pvBlock);
}

void* AutoFreeStack::Alloc(unsigned int ulSize)
{
    SND_ASSERT_MSG(m_pvBlock == nullptr, "Only one allocation is implemented");
    // A second request gets null and leaves the first block in place, so the destructor still
    // frees the block that was handed out.
    if (m_pvBlock)
        return nullptr;
    m_pvBlock = SND_fn_pvMallocSnd0(ulSize);
    SND_ASSERT_MSG(m_pvBlock != nullptr, "Memory allocation failed");
    return m_pvBlock;
}

TOggVorbis::TOggVorbis()
    : m_bInitDone(0), m_bInitStarted(0), m_eImminentEOS(SND_OGG_EOS_NONE),
      m_eEOS(SND_OGG_EOS_NONE), m_stRead{}, m_ulPosition(0), m_ulTotalBytes(0), m_lHeaders(0), m_pHeld(nullptr),
      m_ulHeldFrames(0), m_ulHeldRoom(0), m_bSyncInit(0), m_bStreamInit(0), m_bInfoInit(0), m_bDspInit(0)
{
    m_pfnDestroy = Destroy_TOggVorbis;
    std::memset(&m_oy, 0, sizeof(m_oy));
    std::memset(&m_os, 0, sizeof(m_os));
    std::memset(&m_og, 0, sizeof(m_og));
    std::memset(&m_op, 0, sizeof(m_op));
    std::memset(&m_vi, 0, sizeof(m_vi));
    std::memset(&m_vc, 0, sizeof(m_vc));
    std::memset(&m_vd, 0, sizeof(m_vd));
    std::memset(&m_vb, 0, sizeof(m_vb));
}

TOggVorbis::~TOggVorbis()
{
    ClearStates();
    SND_fn_vFreeSnd(m_pHeld);
}

// Each flag records that its libogg or libvorbis state was set up, so this can run after an
// initialisation that stopped at any stage, and again with nothing left to clear. The order
// matters: the block goes before the synthesis state it belongs to, and the stream info goes after
// both because the synthesis state refers to it.
void TOggVorbis::ClearStates()
{
    if (m_bDspInit)
    {
        vorbis_block_clear(&m_vb);
        vorbis_dsp_clear(&m_vd);
    }
    if (m_bInfoInit)
    {
        vorbis_comment_clear(&m_vc);
        vorbis_info_clear(&m_vi);
    }
    if (m_bStreamInit)
        ogg_stream_clear(&m_os);
    if (m_bSyncInit)
        ogg_sync_clear(&m_oy);
    m_bDspInit = m_bInfoInit = m_bStreamInit = m_bSyncInit = 0;
    // With both flags down, the next GetDataSample enters InitTool again and reads the headers
    // anew.
    m_bInitDone = m_bInitStarted = 0;
    m_lHeaders = 0;
    // Only the count is dropped; the buffer and its room stay for the next Hold, and the
    // destructor frees them.
    m_ulHeldFrames = 0;
}

void TOggVorbis::Reset()
{
    CTool::Reset();
    ClearStates();
    // The child is only detached here, not destroyed; a new one has to be connected before the
    // next pull.
    m_pChild = nullptr;
    m_lNbChildren = 0;
    m_eImminentEOS = m_eEOS = SND_OGG_EOS_NONE;
    m_ulTotalBytes = 0;
    m_ulPosition = 0;
}

void TOggVorbis::SetPos(int rPosSeconds)
{
    TOOL_ASSERT(rPosSeconds == 0, "Only SetPos of 0 is supported");
    if (m_pChild)
        m_pChild->SetPosByte(0);
    // The stream starts again from its headers.
    ClearStates();
    // This also revives a decoder that had gone to the done state after a failure.
    m_eState = SND_E_TOOL_RUNNING;
    m_eImminentEOS = m_eEOS = SND_OGG_EOS_NONE;
    m_ulTotalBytes = 0;
    m_ulPosition = 0;
}

int TOggVorbis::GetPos()
{
    if (m_eState == SND_E_TOOL_DONE)
        return SND_TOOL_POS_FINISHED;
    return SND_fn_rDivRealRealSnd((SndReal)m_ulPosition, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

SWORD TOggVorbis::ConvertSample(float fValue)
{
    const float Scaled = 32767.0f * fValue;
    // The comparison is written in the negative so that NaN, which fails every comparison, enters
    // this branch and gives 0. For ordinary values, 1.0 gives 32767, and 0.5 gives 16383.5, cut to
    // 16383.
    if (!(Scaled < 32767.0f)) // also NaN
        return Scaled != Scaled ? 0 : 32767;
    if (Scaled <= -32768.0f)
        return -32768;
    return (SWORD)(INT)Scaled;
}

// Moves one block from the source into libogg and reduces the source's answer to the few results
// that the callers handle. The end-of-stream news is kept in m_eImminentEOS and m_eEOS, since
// decoded data may still be waiting when it arrives.
int TOggVorbis::ReadSource()
{
    // libogg lends room in its own buffer and the child writes straight into it. The pointer is
    // fetched for each read, since libogg may move the buffer as it grows.
    char* Block = ogg_sync_buffer(&m_oy, SND_OGG_READ_SIZE);
    if (!Block)
        return C_TOOL_FAILED;
    m_stRead = {SND_OGG_READ_SIZE, Block};
    unsigned int Got = 0;
    int Result = m_pChild->GetDataByte(&m_stRead, &Got, CallerId());
    if (Got > SND_OGG_READ_SIZE)
        Got = SND_OGG_READ_SIZE;
    switch (Result)
    {
    case BUFFER_INCOMPLETE:
        TOOL_ASSERT(Got == 0, "Recieved a buffer incomplete with a non zero bytes filled");
        break;
    case C_IMMINENT_END_OF_STREAM:
    case C_IMMINENT_END_OF_STREAM_NO_DATA:
        // The mark only moves on from NONE, so a source that repeats the warning after it was
        // passed on does not cause a second one.
        if (m_eImminentEOS == SND_OGG_EOS_NONE)
            m_eImminentEOS = SND_OGG_EOS_RECEIVED;
        break;
    case C_END_OF_STREAM:
    case C_END_OF_STREAM_NO_DATA:
    case C_TOOL_DONE:
        TOOL_ASSERT(m_eImminentEOS != SND_OGG_EOS_NONE, "Receive an end of stream before the Imminent");
        if (m_eEOS == SND_OGG_EOS_NONE)
            m_eEOS = SND_OGG_EOS_RECEIVED;
        // The three ways of ending become one result, so the callers have a single case to treat.
        Result = C_END_OF_STREAM;
        break;
    case C_TOOL_OK:
        // A source that gives nothing and goes on would be read for ever.
        if (Got == 0 && m_eEOS == SND_OGG_EOS_NONE)
        {
            m_eEOS = SND_OGG_EOS_RECEIVED;
            Result = C_END_OF_STREAM;
        }
        break;
    default:
        Result = C_TOOL_FAILED;
        break;
    }
    // This closes the ogg_sync_buffer call above and is reached for every result, so bytes that
    // came along with an end of stream are decoded too.
    ogg_sync_wrote(&m_oy, (long)Got);
    m_ulTotalBytes += Got;
    return Result;
}

// Returns false so that InitTool can report and leave in one statement; GetDataSample then clears
// the states.
bool TOggVorbis::HeaderFailure(const char* szMessage)
{
    SND_fn_vDisplayError(SND_ERR_READ, szMessage);
    return false;
}

bool TOggVorbis::InitTool()
{
    // Set up only once per header pass: when the source runs dry, the next call must go on with
    // the pages and the header count it already has.
    if (!m_bInitStarted)
    {
        ClearStates();
        m_ulPosition = 0;
        ogg_sync_init(&m_oy);
        m_bSyncInit = 1;
        m_bInitStarted = 1;
    }
    while (m_lHeaders < 3)
    {
        if (m_lHeaders == 0)
        {
            int Page;
            while ((Page = ogg_sync_pageout(&m_oy, &m_og)) < 0)
                ; // bytes before the first page skipped
            if (Page == 1)
            {
                // The stream state is tied to the serial number of the first page found. The flags
                // are raised right after each init so that a failure further down is still cleaned
                // up by ClearStates.
                ogg_stream_init(&m_os, ogg_page_serialno(&m_og));
                m_bStreamInit = 1;
                vorbis_info_init(&m_vi);
                vorbis_comment_init(&m_vc);
                m_bInfoInit = 1;
                if (ogg_stream_pagein(&m_os, &m_og) < 0)
                    return HeaderFailure("Error reading first page of Ogg bitstream data.");
                if (ogg_stream_packetout(&m_os, &m_op) != 1)
                    return HeaderFailure("Error reading initial header packet.");
                if (vorbis_synthesis_headerin(&m_vi, &m_vc, &m_op) < 0)
                    return HeaderFailure("This Ogg bitstream does not contain Vorbis audio data.");
                m_lHeaders = 1;
                continue;
            }
            // The first page of a Vorbis stream is far shorter than a read.
            if (m_ulTotalBytes >= SND_OGG_READ_SIZE)
                return HeaderFailure("Input does not appear to be an Ogg bitstream.");
        }
        else
        {
            // The second and third headers may share a page or span several, so packets are tried
            // first, then buffered pages, and only then the source.
            const int Packet = ogg_stream_packetout(&m_os, &m_op);
            if (Packet < 0)
                return HeaderFailure("Corrupt secondary header.");
            if (Packet == 1)
            {
                if (vorbis_synthesis_headerin(&m_vi, &m_vc, &m_op) < 0)
                    return HeaderFailure("Corrupt secondary header.");
                m_lHeaders++;
                continue;
            }
            if (ogg_sync_pageout(&m_oy, &m_og) == 1)
            {
                ogg_stream_pagein(&m_os, &m_og);
                continue;
            }
        }
        // Checked only once the buffered pages gave nothing more, so headers that arrived with the
        // last bytes are still accepted.
        if (m_eEOS != SND_OGG_EOS_NONE)
            return HeaderFailure("End of file before finding all Vorbis headers!");
        const int Result = ReadSource();
        if (Result == BUFFER_INCOMPLETE)
            return true; // resumed by the next call
        if (Result == C_TOOL_FAILED)
            return HeaderFailure("End of file before finding all Vorbis headers!");
    }
    // Only mono and stereo, as many channels as the output: the samples are
    // written with the stream's stride.
    if (m_vi.channels > 2)
    {
        _tool_assert("FALSE", __FILE__, __LINE__, "Multi Channel in OggVorbis not supported for now.");
        return HeaderFailure("Multi Channel in OggVorbis not supported for now.");
    }
    if (m_vi.channels != (int)m_stOutputFormat.uFormat.stPCM.uwNbChannels)
        return HeaderFailure("OggVorbis stream and output channels differ.");
    if (vorbis_synthesis_init(&m_vd, &m_vi) != 0)
        return HeaderFailure("This Ogg bitstream does not contain Vorbis audio data.");
    vorbis_block_init(&m_vd, &m_vb);
    // Raised after both inits, because ClearStates clears the block and the synthesis state
    // together under this one flag.
    m_bDspInit = 1;
    m_bInitDone = 1;
    m_bInitStarted = 0;
    m_eState = SND_E_TOOL_RUNNING;
    return true;
}

DWORD TOggVorbis::Convert(SWORD* pOut, DWORD ulFrames)
{
    float** Pcm = nullptr;
    // The library gives one float array per channel and keeps ownership of them. Frames beyond
    // ulFrames stay in it and come out at the next call.
    const int Available = vorbis_synthesis_pcmout(&m_vd, &Pcm);
    if (Available <= 0 || ulFrames == 0)
        return 0;
    const DWORD n = (DWORD)Available < ulFrames ? (DWORD)Available : ulFrames;
    const INT Channels = m_vi.channels;
    for (INT c = 0; c < Channels; c++)
    {
        const float* In = Pcm[c];
        for (DWORD k = 0; k < n; k++)
            pOut[k * Channels + c] = ConvertSample(In[k]);
    }
    // Tells the library how many frames were used; without it the same frames would be returned
    // again.
    vorbis_synthesis_read(&m_vd, (int)n);
    m_ulPosition += n;
    return n;
}

// Keeps the frames of a pull that cannot be completed, because BUFFER_INCOMPLETE is returned with
// a count of 0. Overwriting is correct: the caller gets here only with its request unfilled, which
// means that the earlier held frames were all taken out first.
bool TOggVorbis::Hold(const SWORD* pFrames, DWORD ulFrames)
{
    const DWORD Channels = (DWORD)m_vi.channels;
    if (ulFrames > m_ulHeldRoom)
    {
        void* Grown = m_pHeld ? SND_fn_pvReAllocSnd(m_pHeld, ulFrames * Channels * sizeof(SWORD))
                              : SND_fn_pvMallocSnd(ulFrames * Channels * sizeof(SWORD));
        if (!Grown)
            return false;
        m_pHeld = static_cast<SWORD*>(Grown);
        m_ulHeldRoom = ulFrames;
    }
    std::memcpy(m_pHeld, pFrames, ulFrames * Channels * sizeof(SWORD));
    m_ulHeldFrames = ulFrames;
    // Convert already counted these frames as delivered; they are counted again when the next pull
    // hands them out.
    m_ulPosition -= ulFrames;
    return true;
}

int TOggVorbis::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "TOggVorbis without a source.");
        return C_TOOL_FAILED;
    }
    if (!m_bInitDone)
    {
        if (!InitTool())
        {
            ClearStates();
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        if (!m_bInitDone)
            return BUFFER_INCOMPLETE;
    }
    const DWORD Want = pBuffer->ulNbSamples;
    const DWORD Channels = (DWORD)m_vi.channels;
    SWORD* Out = pBuffer->pData;
    DWORD Placed = 0;
    // Ends a pull that was filled completely. The warning of the coming end goes out once, with
    // the first full buffer after it was received, and the mark then moves to SEND.
    auto Filled = [&]() {
        *pulNbSamplesFilled = Placed;
        if (m_eImminentEOS == SND_OGG_EOS_RECEIVED)
        {
            m_eImminentEOS = SND_OGG_EOS_SEND;
            return C_IMMINENT_END_OF_STREAM;
        }
        return C_TOOL_OK;
    };
    if (m_ulHeldFrames)
    {
        Placed = m_ulHeldFrames < Want ? m_ulHeldFrames : Want;
        std::memcpy(Out, m_pHeld, Placed * Channels * sizeof(SWORD));
        // With a request smaller than the held count, the rest moves to the front: of 300 held
        // frames and 100 wanted, 200 stay for the next pull.
        std::memmove(m_pHeld, m_pHeld + Placed * Channels, (m_ulHeldFrames - Placed) * Channels * sizeof(SWORD));
        m_ulHeldFrames -= Placed;
        m_ulPosition += Placed;
    }
    for (;;)
    {
        Placed += Convert(Out + Placed * Channels, Want - Placed);
        // Also ends a request for 0 frames at once. Past this line the synthesis state has been
        // drained, so it can take another block.
        if (Placed == Want)
            return Filled();
        const int Packet = ogg_stream_packetout(&m_os, &m_op);
        if (Packet > 0)
        {
            // A packet that libvorbis rejects is skipped and decoding goes on. The first audio
            // packet yields no samples by itself, since Vorbis overlaps neighbouring blocks, so
            // the loop simply comes round again.
            if (vorbis_synthesis(&m_vb, &m_op) == 0)
                vorbis_synthesis_blockin(&m_vd, &m_vb);
            continue;
        }
        if (Packet < 0)
            continue; // a hole in the data: the next packet
        const int Page = ogg_sync_pageout(&m_oy, &m_og);
        if (Page < 0)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Corrupt or missing data in OggVorbis bitstream.");
            continue;
        }
        if (Page > 0)
        {
            ogg_stream_pagein(&m_os, &m_og);
            continue;
        }
        // The end counts only when packets and pages are used up, so everything read before it is
        // played. The last, partly filled buffer goes out with the end result.
        if (m_eEOS != SND_OGG_EOS_NONE)
        {
            m_eEOS = SND_OGG_EOS_SEND;
            *pulNbSamplesFilled = Placed;
            return C_END_OF_STREAM;
        }
        const int Result = ReadSource();
        if (Result == BUFFER_INCOMPLETE)
        {
            // What this call converted waits for the next one.
            if (Placed && !Hold(Out, Placed))
            {
                m_eState = SND_E_TOOL_DONE;
                return C_TOOL_FAILED;
            }
            return BUFFER_INCOMPLETE;
        }
        if (Result == C_TOOL_FAILED)
        {
            // Later pulls get C_TOOL_DONE until SetPos starts the stream again; the frames placed
            // so far are still reported.
            m_eState = SND_E_TOOL_DONE;
            *pulNbSamplesFilled = Placed;
            return C_TOOL_FAILED;
        }
    }
}

int Create_TOggVorbis(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    TOggVorbis* Tool = new TOggVorbis;
    if (!Tool)
        return -1;
    Tool->m_pResource = pRes;
    // The output format has to be set before the first pull, as InitTool compares the stream's
    // channel count with it. On failure *ppDecoder is left untouched.
    if (!Tool->SetOutputFormat(pFormat))
    {
        delete Tool;
        return -1;
    }
    *ppDecoder = Tool;
    return 0;
}

void Destroy_TOggVorbis(TDecoder** ppDecoder)
{
    if (ppDecoder && *ppDecoder)
    {
        delete static_cast<TOggVorbis*>(*ppDecoder);
        *ppDecoder = nullptr;
    }
}
