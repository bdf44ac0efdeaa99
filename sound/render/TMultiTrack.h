// The multitrack splitter: one source holds 2 to 8 tracks interleaved chunk
// by chunk; each track's decoder pulls its own byte stream (the track's
// header, then its bytes of every chunk in order) from this tool, which tells
// the decoders apart by the caller value of their pulls. A ring of chunk
// buffers lets fast tracks read ahead while slow ones catch up.
#pragma once

#include "sound/render/CTool.h"

enum
{
    MAX_NB_TRACK = 8,
    SND_MT_VERSION = 4,
    SND_MT_MAIN_HEADER = 32,
    SND_MT_CHUNK_TYPE = 3,
    // Larger rings or track header areas are refused as corrupt files.
    SND_MT_MAX_RING_BYTES = 8 << 20,
    SND_MT_MAX_TRACK_HEADERS = 1 << 20,
};

// Main header words.
enum
{
    MT_H_VERSION = 0,
    MT_H_NB_TRACK = 1,
    MT_H_SIZE = 2,
    MT_H_LAST_CHUNK = 3,
    MT_H_CHUNK_HEADER = 4,
    MT_H_CHUNK_SIZE = 5,
    MT_H_MIN_TRACK_BYTES = 6,
    MT_H_TRACK_HEADERS = 7,
};

struct _tdstMTTrackHeader
{
    DWORD ulSize;
    const BYTE* pData;
    DWORD ulDelivered;
    UBOOL bDone;
};

class TMultiTrack : public CTool
{
public:
    TMultiTrack();
    ~TMultiTrack() override;

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    unsigned int GetPosByte() override;
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int ulCaller) override;

    bool Associate(unsigned int ulCaller, unsigned int ulTrack);
    bool DesAssociate(unsigned int ulCaller);
    int GetAssociatedTrack(unsigned int ulCaller) const;
    bool AlreadyAssociated(unsigned int ulTrack) const;
    void SetMaxRequestedDataSize(DWORD ulBytes) { m_ulMaxRequested = ulBytes; }
    // For a next resource: fewer than 2 tracks refused; back to uninitialised.
    bool UpdateParams(unsigned int ulNbTrack);

    CTool* m_pChild;
    // The ring: per buffer its chunk (header first), the chunk's order of
    // reading (0: empty), and per buffer and track the start, size and read
    // position of the track's bytes.
    BYTE* m_pRing;
    DWORD* m_pulChunkSeq;
    DWORD* m_pulTrackStart;
    DWORD* m_pulTrackSize;
    DWORD* m_pulReadPos;
    unsigned int m_aulCaller[MAX_NB_TRACK];
    DWORD m_pulBufferIndex[MAX_NB_TRACK];
    UBOOL m_abTrackEnded[MAX_NB_TRACK];
    UBOOL m_bInitialized;
    UBOOL m_bChunkRead;
    UBOOL m_bMainHeaderRead;
    UBOOL m_bFileInvalid;
    UBOOL m_bWaiting;
    INT m_lWaitingTrack;
    UBOOL m_bImminentPending;
    UBOOL m_bImminentReceived;
    DWORD m_ulNbBuffer;
    DWORD m_ulRingSize;
    unsigned int _uiNbTrack;
    DWORD m_ulMaxRequested;
    DWORD m_ulTrack0Bytes;
    DWORD m_ulChunkSeq; // chunks read so far
    DWORD m_ulLastChunkSeq; // the order of the last chunk once read, else 0
    // Each splitter keeps its own turn of first pulls while it initialises.
    DWORD ulTrackIdx;
    DWORD m_aulMainHeader[8];
    BYTE* m_pTrackHeaders;
    DWORD m_ulTrackHeadersRead;
    _tdstMTTrackHeader m_astHeader[MAX_NB_TRACK];

    void InitArray();

private:
    bool FileIsValid();
    int InitializeStruct();
    bool AllocateBuffers();
    void InitBuffers();
    void FreeBuffers();
    void TryFreeHeaderBuffers();
    DWORD GetNextIndexBuffer(DWORD ulIndex) const { return ulIndex + 1 == m_ulNbBuffer ? 0 : ulIndex + 1; }
    bool VerifyBufferOverflow(unsigned int ulTrack, DWORD ulBuffer) const;
    bool UpdatePositions(DWORD ulBuffer, DWORD ulBytes);
    int ReadExactly(void* pDest, DWORD ulBytes, DWORD& ulRead);
    DWORD At(DWORD ulBuffer, unsigned int ulTrack) const { return ulBuffer * MAX_NB_TRACK + ulTrack; }
};

int Create_TMultiTrack(TMultiTrack** ppTool, unsigned int nbTrack);
void Destroy_TMultiTrack(TMultiTrack** ppTool);
