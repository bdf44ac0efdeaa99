// The decoder of Ogg Vorbis resources, mono or stereo: the source's bytes go
// to libogg in 512-byte blocks, the three Vorbis header packets are taken
// in (over as many calls as the source needs), then audio packets are
// decoded by libvorbis and converted to 16-bit samples.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "sound/render/TDecoder.h"

// Allocation hooks of the sound heap for the Ogg and Vorbis libraries: a
// size of 0 allocates one byte; Vorbis_calloc zeroes what it gives.
void* SND_fn_pvMallocSnd0(unsigned int ulSize);
void* ogg_realloc(void* pvBlock, unsigned int ulSize);
void* Vorbis_calloc(unsigned int ulCount, unsigned int ulSize);
void SND_fn_vFreeSnd0(void* pvBlock);

// A temporary buffer of one call in place of a stack allocation: one
// allocation at most, freed with the object.
class AutoFreeStack
{
public:
    AutoFreeStack() : m_pvBlock(nullptr) {}
    ~AutoFreeStack() { SND_fn_vFreeSnd0(m_pvBlock); }
    AutoFreeStack(const AutoFreeStack&) = delete;
    AutoFreeStack& operator=(const AutoFreeStack&) = delete;
    void* Alloc(unsigned int ulSize);

    void* m_pvBlock;
};

enum : BYTE
{
    SND_OGG_EOS_NONE = 0,
    SND_OGG_EOS_RECEIVED = 1,
    SND_OGG_EOS_SEND = 2,
};

enum
{
    SND_OGG_READ_SIZE = 512,
    SND_OGG_MAX_REQUEST = 7168,
};

class TOggVorbis : public TByteDecoder
{
public:
    TOggVorbis();
    ~TOggVorbis() override;

    // Only 0 (asserted otherwise); the source rewinds and decoding starts
    // again from the headers either way.
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetLatency() override { return 0; }
    void Reset() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    int lGetMaxRequestedDataSize() override { return SND_OGG_MAX_REQUEST; }

    // The header pass: false on a fatal error; true with the tool still not
    // initialised while the source lacks data.
    bool InitTool();
    // A float sample as 16 bits: x 32767, truncated toward zero, clamped.
    static SWORD ConvertSample(float fValue);

    INT m_bInitDone;
    INT m_bInitStarted;
    BYTE m_eImminentEOS;
    BYTE m_eEOS;
    _SND_tdstToolBufferByte m_stRead;
    DWORD m_ulPosition; // frames delivered
    DWORD m_ulTotalBytes;
    INT m_lHeaders;     // header packets taken
    // Frames converted by a call that then met a lack of data, delivered
    // first by the next one.
    SWORD* m_pHeld;
    DWORD m_ulHeldFrames;
    DWORD m_ulHeldRoom;
    ogg_sync_state m_oy;
    ogg_stream_state m_os;
    ogg_page m_og;
    ogg_packet m_op;
    vorbis_info m_vi;
    vorbis_comment m_vc;
    vorbis_dsp_state m_vd;
    vorbis_block m_vb;
    INT m_bSyncInit, m_bStreamInit, m_bInfoInit, m_bDspInit;

private:
    int ReadSource();
    DWORD Convert(SWORD* pOut, DWORD ulFrames);
    bool HeaderFailure(const char* szMessage);
    void ClearStates();
    bool Hold(const SWORD* pFrames, DWORD ulFrames);
};

int Create_TOggVorbis(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_TOggVorbis(TDecoder** ppDecoder);
