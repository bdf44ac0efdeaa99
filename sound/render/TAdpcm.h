// The decoder of the engine's own ADPCM resources: a prefix, a 48-byte
// header, then groups of chunks each preceded by a state block (one codec
// state per channel). Codes are packed most significant bit first in byte-
// reversed 32-bit words; 4-bit codes use the adaptive codec, 6-bit ones the
// fixed predictor. Stereo is coded as two channels or as mid and side.
#pragma once

#include "sound/render/SndAdpcmCodec.h"
#include "sound/render/TDecoder.h"

enum
{
    SND_ADPCM_PREFIX = 8,
    SND_ADPCM_HEADER = 48,
    SND_ADPCM_VERSION = 8,
    SND_ADPCM_CARRY = 104,
    // The largest chunk taken (codes of all channels): larger ones are refused
    // as a file no encoder makes, before anything is allocated for them.
    SND_ADPCM_MAX_CODES = 1 << 16,
};

// Header words.
enum
{
    ADPCM_H_VERSION = 0,
    ADPCM_H_LENGTH = 1,
    ADPCM_H_LAST_CHUNK = 2,
    ADPCM_H_LAST_CODES = 3,
    ADPCM_H_CODES = 4,
    ADPCM_H_GROUP = 5,
    ADPCM_H_MIDSIDE = 7,
    ADPCM_H_BITS = 9,
    ADPCM_H_CODEC = 10,
    ADPCM_H_CHANNELS = 11,
};

class TAdpcm : public TByteDecoder
{
public:
    TAdpcm();
    ~TAdpcm() override;

    // 16 bits; one codec state per output channel.
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetLatency() override { return 0; }
    void Reset() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    int lGetMaxRequestedDataSize() override { return 1153; }

    // Unpacks and decodes one chunk of n codes from m_pInput into m_pDecoded.
    bool Decoder(DWORD ulCodes);

    DWORD m_aulHeader[12];
    state_cod* m_pStates;
    BYTE* m_pInput;          // the chunk being decoded
    DWORD m_ulInputBytes;
    SWORD* m_pDecoded;       // decoded frames, those not yet delivered first
    DWORD m_ulDecodedFrames; // room
    DWORD m_ulUndelivered;
    DWORD* m_pCodes;
    // The buffers' room (entries), kept from one stream to the next.
    DWORD m_ulInputRoom, m_ulDecodedRoom, m_ulCodesRoom, m_ulStatesRoom;
    BYTE m_aucCarry[SND_ADPCM_CARRY]; // a state block read in pieces
    DWORD m_ulCarry;
    DWORD m_ulBytesPerFrame;
    UBOOL m_bHeaderRead;
    UBOOL m_bStatesInstalled;
    UBOOL m_bFirstFramePending;
    SWORD m_aFirstFrame[2];
    DWORD m_ulChunk;
    DWORD m_ulChunksSinceState;
    DWORD m_ulPosition; // frames
    UBOOL m_bSeekPending;
    DWORD m_ulSeekFrame;
    DWORD m_ulFramesToSkip;
    INT m_lLastChildResult;

private:
    bool InitHeader();
    void FreeBuffers();
    DWORD HeaderChannels() const { return m_aulHeader[ADPCM_H_CHANNELS]; }
    DWORD HeaderBits() const { return m_aulHeader[ADPCM_H_BITS]; }
    // Reads exactly Bytes (all or nothing) into pDest.
    int Read(void* pDest, DWORD ulBytes, DWORD* pulGot);
};

int Create_TAdpcm(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_TAdpcm(TDecoder** ppDecoder);
