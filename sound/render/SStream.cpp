/*
 * Plays a resource from disc through the asynchronous stream reader, pull by pull. PreSetResource
 * opens the file and takes one of a limited number of slots, kept in a list shared by all sources.
 * Once the reader has finished its disc reads, GetDataByte moves the handle from the current to
 * the ending one and gives the slot back, so a next region can be opened while the old one drains.
 * Pulls empty the ending stream before they touch the current one.
 */
#include "sound/render/SStream.h"

#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndStrmFile.h"

#include <cstdio>
#include <cstring>

// Counts the sources that hold a slot; the first entries of the id list belong to them.
DWORD gs_ulNbActiveSStreams = 0;
INT gs_lResId[MAX_NB_SSTREAM];

namespace
{
enum { LIMIT_MESSAGE = 1024 };

// Appends Piece when it fits below the message's limit.
void Append(char* Message, const char* Piece)
{
    // The strict comparison keeps a byte for the terminator: 1,000 characters take a piece of 23,
    // not one of 24.
    if (std::strlen(Message) + std::strlen(Piece) < LIMIT_MESSAGE)
        std::strcat(Message, Piece);
    else
        _snd_assert_message("FALSE", __FILE__, __LINE__, "The message does not fit.");
}
} // namespace

SStream::SStream()
    : m_hStrmAsync(SND_C_STRMFILE_FAILED), m_hStrmAsyncEnding(SND_C_STRMFILE_FAILED), m_ulPos(0), m_bResetPos(0),
      m_ulResCurrentSize(0), m_ulResEndingSize(0), m_ulResCurrentRest(0), m_ulResEndingRest(0), m_bUsingStream(0)
{
    m_stOutputFormat.eFormatType = SND_E_FORMAT_BYTES;
    m_szFileName[0] = 0;
    m_pfnDestroy = Destroy_SStream;
}

SStream::~SStream()
{
    // Both handles can be open at once, when a next region was opened while the previous one
    // drained. Pending reads are aborted before the stream they belong to is destroyed.
    for (INT* Handle : {&m_hStrmAsync, &m_hStrmAsyncEnding})
        if (*Handle != SND_C_STRMFILE_FAILED)
        {
            SND_fn_vAbortLastStreamAsyncSnd(*Handle);
            SND_fn_vDestroyStreamAsyncSnd(*Handle);
            *Handle = SND_C_STRMFILE_FAILED;
        }
    RemoveStream();
}

DWORD SStream::ResId() const
{
    // Read from the resource at each call, so the resource must stay alive and unchanged from
    // AddNewStream to RemoveStream, or its list entry is not found again.
    return m_pResource ? m_pResource->ulId : 0;
}

bool SStream::CheckIfExceedsMaximumNumberOfStream()
{
    const unsigned int Allowed = SND_fn_ulGetNumberOfStreams();
    if (!Allowed)
        _tool_assert("ulNbStreams >= 1", __FILE__, __LINE__, "SStream Error: Should have at least 1 stream.");
    // True means refused: with 4 allowed and 4 active, a fifth source is turned away and the
    // message names those already streaming.
    if (gs_ulNbActiveSStreams < Allowed)
        return false;
    char Message[LIMIT_MESSAGE];
    std::snprintf(Message, sizeof(Message),
                  "There are currently more than %d Streaming Source playing at the same time !\n->Res 0x%x cannot be "
                  "started because ",
                  (int)Allowed, ResId());
    const DWORD Listed = gs_ulNbActiveSStreams < (DWORD)MAX_NB_SSTREAM ? gs_ulNbActiveSStreams : (DWORD)MAX_NB_SSTREAM;
    for (DWORD i = 0; i < Listed; i++)
    {
        char Piece[32];
        // The separator depends on the place in the list, so three ids read "0x1, 0x2 and 0x3".
        std::snprintf(Piece, sizeof(Piece), i == 0 ? "0x%x" : i + 1 == Listed ? " and 0x%x" : ", 0x%x", gs_lResId[i]);
        Append(Message, Piece);
    }
    Append(Message, " are already being streamed.\n");
    SND_fn_vDisplayError(SND_ERR_REQUEST, Message);
    return true;
}

void SStream::AddNewStream()
{
    TOOL_ASSERT(!m_bUsingStream, "!m_bUsingStream");
    TOOL_ASSERT(gs_ulNbActiveSStreams < MAX_NB_SSTREAM, "Exceeded maximum number of streams.");
    if (gs_ulNbActiveSStreams < MAX_NB_SSTREAM)
        gs_lResId[gs_ulNbActiveSStreams] = (INT)ResId();
    gs_ulNbActiveSStreams++;
    m_bUsingStream = 1;
}

void SStream::RemoveStream()
{
    // The flag makes a second call harmless: the destructor calls this even when the handover in
    // GetDataByte has already freed the slot.
    if (!m_bUsingStream)
        return;
    const DWORD Listed = gs_ulNbActiveSStreams < (DWORD)MAX_NB_SSTREAM ? gs_ulNbActiveSStreams : (DWORD)MAX_NB_SSTREAM;
    // The same resource may be listed twice. Dropping the first match is enough, because equal
    // entries are interchangeable.
    for (DWORD i = 0; i < Listed; i++)
        if (gs_lResId[i] == (INT)ResId())
        {
            // Closes the gap: removing 5 from 5, 7, 9 gives 7, 9. The old last entry remains
            // behind but falls outside the reduced count.
            for (DWORD j = i + 1; j < Listed; j++)
                gs_lResId[j - 1] = gs_lResId[j];
            break;
        }
    gs_ulNbActiveSStreams--;
    m_bUsingStream = 0;
}

bool SStream::PreSetResource(const _SND_tdstToolSourceFormat* pFormat)
{
    if (!pFormat)
        return false;
    // Holds for a new source and again after the handover, which clears both the handle and the
    // size.
    TOOL_ASSERT(m_hStrmAsync == SND_C_STRMFILE_FAILED, "Should be invalid.");
    TOOL_ASSERT(m_ulResCurrentSize == 0, "m_ulResCurrentSize == 0");
    if (CheckIfExceedsMaximumNumberOfStream())
        return false;
    std::memcpy(m_szFileName, pFormat->szFileName, SND_SOURCE_NAME);
    // The copy takes a fixed number of bytes and may bring no terminator, so one is set behind it.
    m_szFileName[SND_SOURCE_NAME] = 0;
    char Path[256];
    SND_fn_vResolveFileName(m_szFileName, Path, sizeof(Path));
    m_hStrmAsync = SND_fn_hCreateStreamAsyncSnd(Path, (INT)pFormat->ulBytesPerSecond);
    if (m_hStrmAsync == SND_C_STRMFILE_FAILED)
        return false;
    SND_fn_vStartStreamAsyncSnd(m_hStrmAsync, pFormat->ulFileOffset, pFormat->ulNbBytes);
    m_ulResCurrentSize = m_ulResCurrentRest = pFormat->ulNbBytes;
    // The slot is taken last, so a refused or failed opening leaves nothing to give back.
    AddNewStream();
    return true;
}

bool SStream::SetResource(const _SND_tdstToolSourceFormat*, _tdstBlockResourceMem* pRes)
{
    // The stream was already opened by PreSetResource; this notes the resource and answers whether
    // a current stream is open.
    m_pResource = pRes;
    return m_hStrmAsync != SND_C_STRMFILE_FAILED;
}

bool SStream::IsInputFormatValid(const _SND_tdstToolFormat*) const
{
    _tool_assert("FALSE", __FILE__, __LINE__, "not implmented yet");
    return false;
}

void SStream::SetPosByte(unsigned int ulPos)
{
    // Zero and the current position are accepted but move nothing; the position goes back to 0 in
    // GetDataByte, after a region has drained.
    if (ulPos != 0 && ulPos != m_ulPos)
        _tool_assert("FALSE", __FILE__, __LINE__, "SStream Error: Cannot change streaming position.");
}

unsigned int SStream::GetPosByte()
{
    return m_eState == SND_E_TOOL_DONE ? (unsigned int)SND_TOOL_POS_FINISHED : m_ulPos;
}

// The draining stream is done with: the position restarts at the next pull.
int SStream::EndDraining()
{
    SND_fn_vDestroyStreamAsyncSnd(m_hStrmAsyncEnding);
    m_hStrmAsyncEnding = SND_C_STRMFILE_FAILED;
    // Zeroing the position here would be too early: GetDataByte still adds this pull's bytes to it
    // after the return.
    m_bResetPos = 1;
    m_ulResEndingSize = 0;
    return C_END_OF_STREAM;
}

int SStream::GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int)
{
    if (m_bResetPos)
    {
        m_bResetPos = 0;
        m_ulPos = 0;
    }
    *pulNbBytesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;

    int Result;
    unsigned int Got = 0;
    if (m_hStrmAsyncEnding != SND_C_STRMFILE_FAILED && m_ulResEndingRest == 0)
    {
        // The pull that found the last disc read done took every byte left:
        // nothing remains to drain (asking the reader for none would answer
        // "all there" for ever).
        Result = EndDraining();
    }
    else if (m_hStrmAsyncEnding != SND_C_STRMFILE_FAILED)
    {
        // Never asks beyond the region, as the rest is unsigned and is reduced by what arrives.
        const DWORD Want = pBuffer->ulNbBytes < m_ulResEndingRest ? pBuffer->ulNbBytes : m_ulResEndingRest;
        const INT Code = SND_fn_eSynchStreamAsyncSnd(m_hStrmAsyncEnding, Want, pBuffer->pData, &Got);
        m_ulResEndingRest -= Got;
        switch (Code)
        {
        case SNDSTRMFILE_NOERROR:
            Result = C_TOOL_OK;
            break;
        case SNDSTRMFILE_ENDOFFILE:
            TOOL_ASSERT(Got == Want, "SStream problem : Not really end of stream...");
            TOOL_ASSERT(m_ulResEndingRest == 0, "SStream problem : Not really end of stream...");
            // The position does not yet include this pull's bytes, hence the sum.
            TOOL_ASSERT(m_ulPos + Got == m_ulResEndingSize, "SStream problem : Not really end of stream...");
            Result = EndDraining();
            break;
        case SNDSTRMFILE_LACKOFDATA:
            if (m_ulResEndingRest)
            {
                // The bytes that did arrive are still counted and handed over; the remainder is
                // left for later pulls.
                Result = BUFFER_INCOMPLETE;
                break;
            }
            SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "GetData requested too many data while streaming %s.", m_szFileName);
            Result = EndDraining();
            break;
        case SNDSTRMFILE_SHORT:
            if (Got < Want)
                SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "Size of file %s size was lower than expected.", m_szFileName);
            Result = EndDraining();
            break;
        default:
            SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "Unexpected return value %d for SND_fn_eSynchStreamAsyncSnd.", Code);
            Result = C_TOOL_FAILED;
            break;
        }
    }
    else if (m_hStrmAsync == SND_C_STRMFILE_FAILED)
    {
        _tool_assert("m_hStrmAsync", __FILE__, __LINE__, "SStream without a stream.");
        return C_END_OF_STREAM;
    }
    else if (SND_fn_bIsLastStreamAsyncDoneSnd(m_hStrmAsync))
    {
        // Every disc read is done: this region drains from now on, and its
        // slot is free for another source.
        const DWORD Want = pBuffer->ulNbBytes < m_ulResCurrentRest ? pBuffer->ulNbBytes : m_ulResCurrentRest;
        const INT Code = SND_fn_eSynchStreamAsyncSnd(m_hStrmAsync, Want, pBuffer->pData, &Got);
        TOOL_ASSERT((Code == SNDSTRMFILE_NOERROR || Code == SNDSTRMFILE_ENDOFFILE) && Got == Want,
                    "SStream problem : the last read is not all there.");
        m_ulResCurrentRest -= Got;
        m_hStrmAsyncEnding = m_hStrmAsync;
        m_hStrmAsync = SND_C_STRMFILE_FAILED;
        m_ulResEndingSize = m_ulResCurrentSize;
        m_ulResEndingRest = m_ulResCurrentRest;
        // Clearing these lets PreSetResource open the next region while this one drains.
        m_ulResCurrentSize = m_ulResCurrentRest = 0;
        RemoveStream();
        Result = C_IMMINENT_END_OF_STREAM;
    }
    else
    {
        DWORD Want = pBuffer->ulNbBytes;
        // Normally the handover comes well before the rest fits in one buffer; if not, the request
        // is cut to the region.
        if (m_ulResCurrentRest <= Want)
        {
            _tool_assert("FALSE", __FILE__, __LINE__, "SND_fn_bIsLastStreamAsyncDoneSnd should have returned TRUE a while ago.");
            Want = m_ulResCurrentRest;
        }
        const INT Code = SND_fn_eSynchStreamAsyncSnd(m_hStrmAsync, Want, pBuffer->pData, &Got);
        m_ulResCurrentRest -= Got;
        switch (Code)
        {
        case SNDSTRMFILE_NOERROR:
            Result = C_TOOL_OK;
            break;
        case SNDSTRMFILE_LACKOFDATA:
            Result = BUFFER_INCOMPLETE;
            break;
        case SNDSTRMFILE_ENDOFFILE:
        case SNDSTRMFILE_SHORT:
            SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "End of file %s occured too soon (file is probably not big enough).",
                                  m_szFileName);
            Result = C_END_OF_STREAM;
            break;
        default:
            SND_fn_vDisplayErrorf(SND_ERR_READ, 0, "Unexpected error %d while streaming %s.", Code, m_szFileName);
            Result = C_END_OF_STREAM;
            break;
        }
    }
    // Reached by each branch that asked the reader, so a partly filled buffer also moves the
    // position by what it received.
    m_ulPos += Got;
    *pulNbBytesFilled = Got;
    return Result;
}

int Create_SStream(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    SStream* Source = new SStream;
    if (!Source)
    {
        SND_fn_vDisplayError(0, "SStream Error: Not enough memory to create streaming source.");
        return -1;
    }
    // Must come before PreSetResource, which reads the resource's id for the slot list and for the
    // refusal message.
    Source->m_pResource = pRes;
    if (!Source->PreSetResource(pFormat))
    {
        delete Source;
        return -1;
    }
    *ppSource = Source;
    return 0;
}

void Destroy_SStream(CSource** ppSource)
{
    if (*ppSource)
    {
        delete *ppSource;
        *ppSource = nullptr;
    }
}
