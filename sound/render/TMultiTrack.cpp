/*
 * Splits one byte stream into several tracks, each pulled by its own caller through GetDataByte.
 * Chunks read from the single child land in a ring shared by the tracks; a chunk carries a part
 * for each track, and each track keeps its own slot and read position. Associate has to tie a
 * caller to a track first, because the caller's id selects the track. The first pulls read the
 * main header and the track headers and allocate the ring; later, a track that runs out of data
 * reads the next chunk for all. While the source has no data, the other tracks are held back too.
 */
#include "sound/render/TMultiTrack.h"

#include <cstdio>
#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/render/OneChild.h"

namespace
{
DWORD MtWord(const BYTE* p)
{
    // The casts keep the shift of the top byte out of signed arithmetic.
    return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
}
} // namespace

TMultiTrack::TMultiTrack()
    : m_pChild(nullptr), m_pRing(nullptr), m_pulChunkSeq(nullptr), m_pulTrackStart(nullptr), m_pulTrackSize(nullptr),
      m_pulReadPos(nullptr), m_aulCaller{}, m_pulBufferIndex{}, m_abTrackEnded{}, m_bInitialized(0), m_bChunkRead(0),
      m_bMainHeaderRead(0), m_bFileInvalid(0), m_bWaiting(0), m_lWaitingTrack(-1), m_bImminentPending(0), m_bImminentReceived(0),
      m_ulNbBuffer(0), m_ulRingSize(0), _uiNbTrack(0), m_ulMaxRequested(0), m_ulTrack0Bytes(0), m_ulChunkSeq(0),
      m_ulLastChunkSeq(0), ulTrackIdx(0), m_aulMainHeader{}, m_pTrackHeaders(nullptr), m_ulTrackHeadersRead(0),
      m_astHeader{}
{
    m_stOutputFormat.eFormatType = SND_E_FORMAT_BYTES;
}

TMultiTrack::~TMultiTrack()
{
    FreeBuffers();
}

void TMultiTrack::FreeBuffers()
{
    SND_fn_vFreeSnd(m_pRing);
    SND_fn_vFreeSnd(m_pulChunkSeq);
    SND_fn_vFreeSnd(m_pulTrackStart);
    SND_fn_vFreeSnd(m_pulTrackSize);
    SND_fn_vFreeSnd(m_pulReadPos);
    SND_fn_vFreeSnd(m_pTrackHeaders);
    // The pointers are cleared because UpdateParams can come through here again before the
    // destructor does. The header table is cleared as well, since its pData pointers lead into
    // m_pTrackHeaders.
    m_pRing = m_pTrackHeaders = nullptr;
    m_pulChunkSeq = m_pulTrackStart = m_pulTrackSize = m_pulReadPos = nullptr;
    m_ulNbBuffer = m_ulRingSize = 0;
    std::memset(m_astHeader, 0, sizeof(m_astHeader));
}

bool TMultiTrack::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return pFormat && pFormat->eFormatType == SND_E_FORMAT_BYTES;
}

int TMultiTrack::AddChild(CTool* pChild)
{
    // A child is refused while another one is connected, and so is one whose output is not plain
    // bytes.
    if (!pChild || m_pChild)
        return -1;
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!IsInputFormatValid(&Format))
        return -1;
    m_pChild = pChild;
    m_lNbChildren = 1;
    return 0;
}

bool TMultiTrack::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool TMultiTrack::ChangeChild(CTool* pChild, int lIndex)
{
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

void TMultiTrack::InitArray()
{
    std::memset(m_aulCaller, 0, sizeof(m_aulCaller));
}

bool TMultiTrack::Associate(unsigned int ulCaller, unsigned int ulTrack)
{
    // 0 marks a free track in m_aulCaller, so it cannot serve as a caller id. A track that already
    // has a caller is refused, not taken over.
    if (ulCaller == 0 || ulTrack >= _uiNbTrack || m_aulCaller[ulTrack] != 0)
        return false;
    m_aulCaller[ulTrack] = ulCaller;
    return true;
}

bool TMultiTrack::DesAssociate(unsigned int ulCaller)
{
    const int Track = GetAssociatedTrack(ulCaller);
    if (Track < 0)
        return false;
    m_aulCaller[Track] = 0;
    return true;
}

int TMultiTrack::GetAssociatedTrack(unsigned int ulCaller) const
{
    // A caller id of 0 skips the loop, as it would match the free entries. The lowest matching
    // track wins.
    for (unsigned int i = 0; ulCaller && i < _uiNbTrack; i++)
        if (m_aulCaller[i] == ulCaller)
            return (int)i;
    return -1;
}

bool TMultiTrack::AlreadyAssociated(unsigned int ulTrack) const
{
    return ulTrack < _uiNbTrack && m_aulCaller[ulTrack] != 0;
}

bool TMultiTrack::UpdateParams(unsigned int ulNbTrack)
{
    // A refused count leaves everything as it was. An accepted one drops the ring, the header
    // progress and the associations, so initialisation starts over and the callers have to
    // associate again.
    if (ulNbTrack < 2 || ulNbTrack > MAX_NB_TRACK)
        return false;
    _uiNbTrack = ulNbTrack;
    FreeBuffers();
    m_bInitialized = m_bChunkRead = m_bMainHeaderRead = m_bFileInvalid = 0;
    m_bWaiting = m_bImminentPending = m_bImminentReceived = 0;
    m_lWaitingTrack = -1;
    m_ulTrack0Bytes = m_ulChunkSeq = m_ulLastChunkSeq = m_ulTrackHeadersRead = 0;
    ulTrackIdx = 0;
    std::memset(m_abTrackEnded, 0, sizeof(m_abTrackEnded));
    std::memset(m_pulBufferIndex, 0, sizeof(m_pulBufferIndex));
    InitArray();
    return true;
}

unsigned int TMultiTrack::GetPosByte()
{
    if (m_pChild && m_pChild->GetPosByte() == (unsigned int)SND_TOOL_POS_FINISHED)
        return (unsigned int)SND_TOOL_POS_FINISHED;
    // Counts the chunk data delivered to track 0; the bytes of its track header are not included.
    return m_ulTrack0Bytes;
}

bool TMultiTrack::FileIsValid()
{
    const DWORD* H = m_aulMainHeader;
    if (H[MT_H_VERSION] != SND_MT_VERSION)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "You have an old MultiTrack version. Rebuild your MultiTrack files!");
        return false;
    }
    // Three words and one size word per track, so 20 bytes for two tracks. Among the checks below,
    // the limit of half the ring maximum lets AllocateBuffers fit its minimum of two chunks, and
    // the nonzero track bytes keep its division from dividing by zero.
    const DWORD ChunkHeader = (_uiNbTrack + 3) * 4;
    // Beyond the format's own rules: a chunk holds at least its header, the
    // track header area at least its size words, within bounds.
    const bool Valid = H[MT_H_NB_TRACK] == _uiNbTrack && H[MT_H_SIZE] > SND_MT_MAIN_HEADER &&
                       H[MT_H_LAST_CHUNK] != 0 && H[MT_H_CHUNK_HEADER] == ChunkHeader &&
                       H[MT_H_CHUNK_SIZE] >= ChunkHeader && H[MT_H_CHUNK_SIZE] <= SND_MT_MAX_RING_BYTES / 2 &&
                       H[MT_H_MIN_TRACK_BYTES] != 0 && H[MT_H_TRACK_HEADERS] >= _uiNbTrack * 4 &&
                       H[MT_H_TRACK_HEADERS] <= SND_MT_MAX_TRACK_HEADERS;
    if (!Valid)
        SND_fn_vDisplayError(SND_ERR_READ, "Invalid MultiTrack file.");
    return Valid;
}

int TMultiTrack::ReadExactly(void* pDest, DWORD ulBytes, DWORD& ulRead)
{
    _SND_tdstToolBufferByte Buffer = {ulBytes, pDest};
    unsigned int Got = 0;
    // This is one pull, not a loop: it can come short, so the callers look at ulRead. A count
    // above the request is cut down, which keeps later offsets inside the destination.
    const int Result = m_pChild->GetDataByte(&Buffer, &Got, CallerId());
    ulRead = Got > ulBytes ? ulBytes : Got;
    return Result;
}

bool TMultiTrack::AllocateBuffers()
{
    const DWORD PerTrack = m_aulMainHeader[MT_H_MIN_TRACK_BYTES];
    // Twice the number of chunks that cover the largest request, at the least track bytes a chunk
    // promises. A largest request of 5000 and 2048 bytes per chunk round up to 3 chunks, so the
    // ring gets 6.
    DWORD Count = 2 * ((m_ulMaxRequested + PerTrack - 1) / PerTrack);
    if (Count < 2)
        Count = 2;
    const DWORD ChunkSize = m_aulMainHeader[MT_H_CHUNK_SIZE];
    // The product is formed in 64 bits, as both factors come from the file and could overflow a
    // DWORD before the limit is tested.
    if ((unsigned long long)Count * ChunkSize > SND_MT_MAX_RING_BYTES)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "Invalid MultiTrack file.");
        return false;
    }
    m_ulNbBuffer = Count;
    m_ulRingSize = Count * ChunkSize;
    // The tables reserve MAX_NB_TRACK cells for each ring slot, whatever the actual track count
    // is.
    const unsigned int Cells = Count * MAX_NB_TRACK * sizeof(DWORD);
    m_pRing = static_cast<BYTE*>(SND_fn_pvMallocSnd(m_ulRingSize));
    m_pulChunkSeq = static_cast<DWORD*>(SND_fn_pvMallocSnd(Count * sizeof(DWORD)));
    m_pulTrackStart = static_cast<DWORD*>(SND_fn_pvMallocSnd(Cells));
    m_pulTrackSize = static_cast<DWORD*>(SND_fn_pvMallocSnd(Cells));
    m_pulReadPos = static_cast<DWORD*>(SND_fn_pvMallocSnd(Cells));
    // Blocks that were obtained before a failure stay in the members until FreeBuffers releases
    // them.
    if (!m_pRing || !m_pulChunkSeq || !m_pulTrackStart || !m_pulTrackSize || !m_pulReadPos)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Out of Memory!");
        return false;
    }
    // Each track's header follows the size words and the headers before it.
    DWORD Offset = _uiNbTrack * 4;
    // Offset starts no higher than Area, which FileIsValid has checked, and each accepted size
    // keeps it there, so Area - Offset cannot wrap. For two tracks with headers of 40 and 24
    // bytes, the headers start at 8 and 48.
    const DWORD Area = m_aulMainHeader[MT_H_TRACK_HEADERS];
    for (unsigned int i = 0; i < _uiNbTrack; i++)
    {
        const DWORD Size = MtWord(m_pTrackHeaders + 4 * i);
        if (Size > Area - Offset)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Invalid MultiTrack file.");
            return false;
        }
        // A track without header bytes counts as done from the start, so it goes straight to the
        // chunk data.
        m_astHeader[i] = {Size, m_pTrackHeaders + Offset, 0, Size == 0};
        Offset += Size;
    }
    return true;
}

void TMultiTrack::InitBuffers()
{
    std::memset(m_pulBufferIndex, 0, sizeof(m_pulBufferIndex));
    std::memset(m_abTrackEnded, 0, sizeof(m_abTrackEnded));
    // Sequence 0 marks a slot that was never filled; the first chunk read gets number 1.
    std::memset(m_pulChunkSeq, 0, m_ulNbBuffer * sizeof(DWORD));
    const size_t Cells = (size_t)m_ulNbBuffer * MAX_NB_TRACK * sizeof(DWORD);
    std::memset(m_pulTrackStart, 0, Cells);
    std::memset(m_pulTrackSize, 0, Cells);
    std::memset(m_pulReadPos, 0, Cells);
}

int TMultiTrack::InitializeStruct()
{
    // This method can be entered several times: m_bMainHeaderRead and m_ulTrackHeadersRead record
    // the finished steps, so a pull after BUFFER_INCOMPLETE resumes at the read that had no data.
    DWORD Read = 0;
    if (!m_bMainHeaderRead)
    {
        BYTE Bytes[SND_MT_MAIN_HEADER];
        const int Result = ReadExactly(Bytes, SND_MT_MAIN_HEADER, Read);
        if (Result == BUFFER_INCOMPLETE && Read == 0)
        {
            m_bWaiting = 1;
            return BUFFER_INCOMPLETE;
        }
        if (Result == C_TOOL_FAILED)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Initialize : Problem getting data from source!");
            return C_TOOL_FAILED;
        }
        // The flag has to go down once data arrives. m_lWaitingTrack is still -1 during
        // initialisation, so a flag left up would make GetDataByte turn away each track.
        m_bWaiting = 0;
        for (INT i = 0; i < 8; i++)
            m_aulMainHeader[i] = Read == SND_MT_MAIN_HEADER ? MtWord(Bytes + 4 * i) : 0;
        if (Read != SND_MT_MAIN_HEADER || !FileIsValid())
        {
            if (Read != SND_MT_MAIN_HEADER)
                SND_fn_vDisplayError(SND_ERR_READ, "Invalid MultiTrack file.");
            m_bFileInvalid = 1;
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        m_bMainHeaderRead = 1;
        m_pTrackHeaders = static_cast<BYTE*>(SND_fn_pvMallocSnd(m_aulMainHeader[MT_H_TRACK_HEADERS]));
        if (!m_pTrackHeaders)
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Out of Memory!");
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        m_ulTrackHeadersRead = 0;
    }
    const DWORD Area = m_aulMainHeader[MT_H_TRACK_HEADERS];
    if (m_ulTrackHeadersRead < Area)
    {
        const int Result = ReadExactly(m_pTrackHeaders + m_ulTrackHeadersRead, Area - m_ulTrackHeadersRead, Read);
        if (Result == BUFFER_INCOMPLETE && Read == 0)
        {
            m_bWaiting = 1;
            return BUFFER_INCOMPLETE;
        }
        if (Result == C_TOOL_FAILED)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Initialize : Problem getting data from source!");
            return C_TOOL_FAILED;
        }
        m_bWaiting = 0;
        m_ulTrackHeadersRead += Read;
        // Apart from an empty BUFFER_INCOMPLETE, the track headers have to arrive complete in one
        // read; a shorter one marks the file invalid and ends the tool.
        if (m_ulTrackHeadersRead != Area)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Invalid MultiTrack file.");
            m_bFileInvalid = 1;
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
    }
    // This has to wait for both headers: the ring size comes from the main header, and the header
    // table is built from the size words at the start of the track headers.
    if (!AllocateBuffers())
    {
        m_bFileInvalid = 1;
        m_eState = SND_E_TOOL_DONE;
        return C_TOOL_FAILED;
    }
    InitBuffers();
    m_bInitialized = 1;
    return C_TOOL_OK;
}

void TMultiTrack::TryFreeHeaderBuffers()
{
    if (!m_pTrackHeaders)
        return;
    // The block is shared, so it stays until the last track has taken its header. Clearing the
    // table afterwards also clears the bDone flags; they are set again so that GetDataByte does
    // not try to copy from the released block.
    for (unsigned int i = 0; i < _uiNbTrack; i++)
        if (!m_astHeader[i].bDone)
            return;
    SND_fn_vFreeSnd(m_pTrackHeaders);
    m_pTrackHeaders = nullptr;
    std::memset(m_astHeader, 0, sizeof(m_astHeader));
    for (unsigned int i = 0; i < _uiNbTrack; i++)
        m_astHeader[i].bDone = 1;
}

bool TMultiTrack::VerifyBufferOverflow(unsigned int ulTrack, DWORD ulBuffer) const
{
    // True when the slot may be overwritten: no other track that is still running stands on it.
    // Tracks that have ended no longer need its data.
    for (unsigned int i = 0; i < _uiNbTrack; i++)
        if (i != ulTrack && m_pulBufferIndex[i] == ulBuffer && !m_abTrackEnded[i])
            return false;
    return true;
}

bool TMultiTrack::UpdatePositions(DWORD ulBuffer, DWORD ulBytes)
{
    const BYTE* Chunk = m_pRing + (size_t)ulBuffer * m_aulMainHeader[MT_H_CHUNK_SIZE];
    const DWORD Header = (_uiNbTrack + 3) * 4;
    if (ulBytes < Header)
        return false;
    DWORD Pos = Header;
    for (unsigned int i = 0; i < _uiNbTrack; i++)
    {
        // The track sizes follow the first three words, and the parts lie one after another in
        // track order. For two tracks of 100 and 60 bytes, the header takes 20, so the parts start
        // at 20 and 120. The test uses the bytes really read, and since Pos never exceeds ulBytes
        // the subtraction cannot wrap.
        const DWORD Count = MtWord(Chunk + 12 + 4 * i);
        if (Count > ulBytes - Pos)
            return false;
        m_pulTrackStart[At(ulBuffer, i)] = Pos;
        m_pulTrackSize[At(ulBuffer, i)] = Count;
        m_pulReadPos[At(ulBuffer, i)] = 0;
        Pos += Count;
    }
    return true;
}

int TMultiTrack::GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int ulCaller)
{
    *pulNbBytesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "TMultiTrack without a source.");
        return C_TOOL_FAILED;
    }
    if (!m_bInitialized)
    {
        // The first pull of a turn initialises; the other tracks' pulls of
        // that turn wait for it.
        if (ulTrackIdx != 0)
        {
            // With two tracks, the first pull sets the counter to 1 and tries to initialise. If
            // the source has no data, the second pull brings the counter to 2, which wraps to 0,
            // and the third pull tries again.
            if (++ulTrackIdx >= _uiNbTrack)
                ulTrackIdx = 0;
            return BUFFER_INCOMPLETE;
        }
        ulTrackIdx = 1;
        const int Result = InitializeStruct();
        if (Result != C_TOOL_OK)
            return Result;
        ulTrackIdx = 0;
    }
    const int Track = GetAssociatedTrack(ulCaller);
    if (Track < 0)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Problem associating tracks!");
        _tool_assert("FALSE", __FILE__, __LINE__, "Problem associating tracks!");
        return C_TOOL_FAILED;
    }
    // While one track waits for the source, the others are turned away even if the ring holds data
    // for them, so just the waiting track reads from the source until the wait ends.
    if (m_bWaiting && Track != m_lWaitingTrack)
        return BUFFER_INCOMPLETE;

    BYTE* Out = static_cast<BYTE*>(pBuffer->pData);
    const DWORD Want = pBuffer->ulNbBytes;
    DWORD Filled = 0;

    // What a pull that meets a lack of data gives back.
    const DWORD SavedBuffer = m_pulBufferIndex[Track];
    const DWORD SavedTrack0 = m_ulTrack0Bytes;
    const DWORD SavedReadPos = m_pulReadPos[At(SavedBuffer, (unsigned int)Track)];
    const _tdstMTTrackHeader SavedHeader = m_astHeader[Track];

    _tdstMTTrackHeader& Header = m_astHeader[Track];
    if (!Header.bDone)
    {
        const DWORD Left = Header.ulSize - Header.ulDelivered;
        const DWORD n = Want < Left ? Want : Left;
        std::memcpy(Out, Header.pData + Header.ulDelivered, n);
        Header.ulDelivered += n;
        Filled = n;
        if (Header.ulDelivered == Header.ulSize)
            Header.bDone = 1;
        // The header bytes go out ahead of the chunk data. A request they fill completely returns
        // here without touching the ring; otherwise the loop below fills the rest.
        if (Filled == Want)
        {
            TryFreeHeaderBuffers();
            *pulNbBytesFilled = Filled;
            return C_TOOL_OK;
        }
    }

    // A track that has ended gets the end again on further pulls, with no bytes, while other
    // tracks are still running.
    if (m_ulLastChunkSeq && m_pulChunkSeq[m_pulBufferIndex[Track]] == m_ulLastChunkSeq && m_abTrackEnded[Track])
        return C_END_OF_STREAM;

    const DWORD ChunkSize = m_aulMainHeader[MT_H_CHUNK_SIZE];
    int Last = C_TOOL_OK;
    bool ImminentNow = false;
    // Each round copies what the track's current slot still has, then either steps to the next
    // loaded slot or reads a chunk into one. A single request can therefore span several chunks.
    while (Filled < Want && m_eState != SND_E_TOOL_DONE)
    {
        DWORD Buf = m_pulBufferIndex[Track];
        const DWORD Cell = At(Buf, (unsigned int)Track);
        // The slot is still empty when the first chunk has not been read; the copy is skipped and
        // the round goes on to the read.
        if (m_pulChunkSeq[Buf] != 0)
        {
            const DWORD Left = m_pulTrackSize[Cell] - m_pulReadPos[Cell];
            const DWORD n = Want - Filled < Left ? Want - Filled : Left;
            std::memcpy(Out + Filled,
                        m_pRing + (size_t)Buf * ChunkSize + m_pulTrackStart[Cell] + m_pulReadPos[Cell], n);
            m_pulReadPos[Cell] += n;
            Filled += n;
            if (Track == 0)
                m_ulTrack0Bytes += n;
            // This comes before the test for the last chunk, so a request that uses up the track's
            // data exactly returns without the end. The next pull finds nothing left and reports
            // C_END_OF_STREAM with no bytes.
            if (Filled == Want)
                break;
            if (m_ulLastChunkSeq && m_pulChunkSeq[Buf] == m_ulLastChunkSeq)
            {
                // The tool is done only when the last of the tracks has ended; from then on pulls
                // get C_TOOL_DONE.
                m_abTrackEnded[Track] = 1;
                bool All = true;
                for (unsigned int i = 0; i < _uiNbTrack; i++)
                    All = All && m_abTrackEnded[i];
                if (All)
                    m_eState = SND_E_TOOL_DONE;
                TryFreeHeaderBuffers();
                *pulNbBytesFilled = Filled;
                return C_END_OF_STREAM;
            }
        }
        // The track's part of this chunk is used up: on to the next one.
        const DWORD Next = GetNextIndexBuffer(Buf);
        // The sequence number tells the following chunk from an old one still lying in the slot.
        // In a ring of four, after chunk 5 the next slot holds either chunk 6 or still chunk 2.
        if (m_pulChunkSeq[Buf] != 0 && m_pulChunkSeq[Next] == m_pulChunkSeq[Buf] + 1 && !m_bWaiting)
        {
            m_pulBufferIndex[Track] = Next;
            continue;
        }
        DWORD Target = 0;
        // The first chunk goes to slot 0, where the track indexes start, so no index moves. Later
        // chunks go to the slot after the reading track's own, and the track moves there with
        // them.
        if (m_bChunkRead)
        {
            Target = Next;
            // A track this far behind would lose its chunk: only a file
            // whose sizes lie makes tracks drift so far apart.
            if (!VerifyBufferOverflow((unsigned int)Track, Target))
            {
                _tool_assert("m_pulBufferIndex[i] != m_pulBufferIndex[uiTrackID]", __FILE__, __LINE__,
                             "MultiTrack tracks drift apart beyond the ring.");
                m_eState = SND_E_TOOL_DONE;
                Last = C_TOOL_FAILED;
                break;
            }
            m_pulBufferIndex[Track] = Target;
        }
        DWORD Got = 0;
        const int Result = ReadExactly(m_pRing + (size_t)Target * ChunkSize, ChunkSize, Got);
        if (Result == BUFFER_INCOMPLETE)
        {
            m_bWaiting = 1;
            m_lWaitingTrack = Track;
            // The buffers the track entered in this pull were new to it.
            for (DWORD b = SavedBuffer; b != m_pulBufferIndex[Track];)
            {
                b = GetNextIndexBuffer(b);
                m_pulReadPos[At(b, (unsigned int)Track)] = 0;
            }
            // The filled count returned is still 0, so the bytes copied in this pull do not count:
            // slot, read position, track 0 count and header progress go back to the values saved
            // at the start.
            m_pulBufferIndex[Track] = SavedBuffer;
            m_pulReadPos[At(SavedBuffer, (unsigned int)Track)] = SavedReadPos;
            m_ulTrack0Bytes = SavedTrack0;
            m_astHeader[Track] = SavedHeader;
            // An imminent end seen earlier in this pull would be lost with this return, so it is
            // noted for a later one.
            if (ImminentNow)
                m_bImminentPending = 1;
            return BUFFER_INCOMPLETE;
        }
        m_bWaiting = 0;
        m_lWaitingTrack = -1;
        Last = Result;
        if (Result == C_TOOL_FAILED)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "GetDataByte : Problem getting data from source!");
            break;
        }
        if (Result == C_TOOL_DONE || Result == C_TOOL_PAUSED)
        {
            m_eState = SND_E_TOOL_DONE;
            break;
        }
        // The tracks' imminent end: from the source, or at the latest with
        // the last chunk (a source may end without saying it first).
        if (Result == C_IMMINENT_END_OF_STREAM ||
            ((Result == C_END_OF_STREAM || Result == C_END_OF_STREAM_NO_DATA) && !m_bImminentReceived))
        {
            ImminentNow = true;
            m_bImminentReceived = 1;
        }
        const BYTE* Chunk = m_pRing + (size_t)Target * ChunkSize;
        // The length test comes first, so the type word is read only from bytes that really
        // arrived. UpdatePositions then fills the slot's table entries, which the copy at the top
        // of the loop depends on.
        if (Got < 12 || MtWord(Chunk + 8) != SND_MT_CHUNK_TYPE || !UpdatePositions(Target, Got))
        {
            char Text[128];
            std::snprintf(Text, sizeof(Text),
                          "Current chunk (ID = %d) is not valid, invalid data taken from source",
                          Got >= 4 ? (int)MtWord(Chunk) : -1);
            _tool_assert("FALSE", __FILE__, __LINE__, Text);
            m_bFileInvalid = 1;
            m_eState = SND_E_TOOL_DONE;
            Last = C_TOOL_FAILED;
            break;
        }
        m_bChunkRead = 1;
        // The slot gets its number only after the chunk has passed the checks, and the number is
        // what makes it readable for the tracks.
        m_pulChunkSeq[Target] = ++m_ulChunkSeq;
        // The chunk's first word is its id; the main header names the id of the last one.
        const bool IsLast = MtWord(Chunk) == m_aulMainHeader[MT_H_LAST_CHUNK];
        const bool Ended = Result == C_END_OF_STREAM || Result == C_END_OF_STREAM_NO_DATA;
        if (IsLast && !Ended)
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Problem found with stream source, C_END_OF_STREAM never returned!!");
        if (Ended && !IsLast)
            SND_fn_vDisplayError(SND_ERR_REQUEST,
                                 "Incoherency found with Last Chunk ID when getting C_END_OF_STREAM from source");
        // Nothing follows the source's end: that chunk is the last one too.
        if (IsLast || Ended)
            m_ulLastChunkSeq = m_ulChunkSeq;
    }
    // The header block is released only on the ways out that keep the pull's progress. The
    // rollback above restores an entry that points into it, so it has to last until the loop is
    // over.
    TryFreeHeaderBuffers();
    *pulNbBytesFilled = Filled;
    if (Last == C_TOOL_FAILED)
        return C_TOOL_FAILED;
    if (ImminentNow)
        m_bImminentPending = 1;
    // The notice goes out once, with a pull whose last result is C_TOOL_OK or the imminent end
    // itself. If the same read also brought the source's end, this pull returns C_TOOL_OK and the
    // notice stays pending.
    if (m_bImminentPending && (Last == C_TOOL_OK || Last == C_IMMINENT_END_OF_STREAM))
    {
        m_bImminentPending = 0;
        return C_IMMINENT_END_OF_STREAM;
    }
    // The source's end is not the track's: that comes with its part of the
    // last chunk.
    if (Last == C_END_OF_STREAM || Last == C_END_OF_STREAM_NO_DATA || Last == C_IMMINENT_END_OF_STREAM)
        return C_TOOL_OK;
    return Last;
}

int Create_TMultiTrack(TMultiTrack** ppTool, unsigned int nbTrack)
{
    // A count of 0 or above MAX_NB_TRACK gives -1 and leaves *ppTool unwritten. The upper limit
    // protects the arrays that have one entry per track.
    if (nbTrack == 0)
        return -1;
    if (nbTrack > MAX_NB_TRACK)
    {
        _snd_assert("_uiNbTrack <= MAX_NB_TRACK", __FILE__, __LINE__);
        return -1;
    }
    TMultiTrack* Tool = new TMultiTrack;
    if (!Tool)
        return -1;
    Tool->_uiNbTrack = nbTrack;
    Tool->InitArray();
    *ppTool = Tool;
    return 0;
}

void Destroy_TMultiTrack(TMultiTrack** ppTool)
{
    // The caller's pointer is cleared after the delete, so a second call with it does nothing.
    if (ppTool && *ppTool)
    {
        delete *ppTool;
        *ppTool = nullptr;
    }
}
