// The renderer of this console: it pulls its one child in blocks of 256
// frames, lays each block out as the sound processor reads it (256 left
// samples, then 256 right) and sends it by SIF DMA into a ring in the IOP's
// music buffer, which the sound processor plays in a loop. Mixing is polled
// (SND_fn_vUpdateRenderer), at most every 20 ms; the ring holds 0.6 s.
#pragma once

#include "sound/render/CRenderer.h"

struct _SND_tdstInitStruct;
struct _SoundParam;

enum
{
    RPS2_BLOCK_FRAMES = 256,
    RPS2_BLOCK_BYTES = 1024,
    RPS2_LATENCY = 39321,        // 0.6 s
    RPS2_MIX_PERIOD = 1311,      // 20 ms
    RPS2_QUEUED_TRANSFERS = 2,
};

class RPS2 final : public CRenderer
{
public:
    RPS2();
    ~RPS2();

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    bool SetAudioModeHW(INT eMode) override;
    bool bIsAudioModeHWSupported(INT eMode) override;
    INT GetAudioModeForTool() override;
    void GetHwModuleInfo(_tdstHwModuleInfo** ppInfo, unsigned int* pulCount) override;
    int GetLatency() override;
    int GetRendererRate() override;
    unsigned int GetMaxAudibleVoices() override;
    void Synchro() override;
    void SetDefaultRollOff(_RollOffParam* pRollOff) override;
    void SetDopplerFactor(int rFactor) override;
    void CreateMicro(_MicroParam* pParam) override;
    void SetMicroParam(_MicroParam* pParam) override;
    void DestroyMicro() override;
    INT PostInitEngineConf() override;
    void PostDesInitEngineConf() override;
    void SetEffect(int lEffect) override;
    INT InitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator) override;
    UBOOL LoadResScript(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem) override;
    UBOOL LoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase, char* pName) override;
    void ConvertRes(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, void* pBase) override;
    void UnLoadRes(_tdstBlockResourceMem* pMem, int lFlags) override;
    INT ASyncLoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                           char* pName) override;
    INT TestASyncLoadResBinary(unsigned int ulHandle) override;
    // Refused once a renderer exists and for anything but PCM samples.
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;

    // The hardware voices' operations, forwarded to the voice player.
    static INT Play(const _tdstBlockResourceMem* pRes, const _SoundParam* pParam);
    static UBOOL SetParam(INT hVoice, const _SoundParam* pParam);
    static void Pause(INT hVoice);
    static void Resume(INT hVoice);
    static void Stop(INT hVoice);
    static SndReal GetPos(INT hVoice);
    static UBOOL TestIsPlaying(INT hVoice);
    static INT GetHwModuleId(const _tdstBlockResourceMem* pRes);
    // What the graph asks about resources.
    static SndReal GetResLength(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResStreamed(const _tdstBlockResourceDisk* pDisk);
    static INT GetResNbChannels(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResLooping(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResPlayedByTools(const _tdstBlockResourceMem* pRes);
    static INT GetNbHWVoice(const _tdstBlockResourceMem* pRes);

    // One mixing step: the free blocks of the ring rendered and sent.
    void UpdateBuffer();
    // The ring silenced.
    bool ClearBuffer();
    // Renders Frames (a multiple of 256) into pDest in the sound processor's
    // layout.
    void GetDataSample(BYTE* pDest, unsigned int ulFrames);
    INT GetPositionFormatForRenderer() const;

    bool m_bReady; // its buffers were made and the ring silenced
    BYTE m_eAudioModeHW;
    CTool* m_pChild;
    INT m_lNbChildren;
    DWORD m_ulFrameSize;
    DWORD m_ulIOPWriteAddr;
    DWORD m_ulIOPBufferSizeBytes;
    DWORD m_ulIOPBuffAddr;
    BYTE* m_ulEEBufferOut;
    void* m_pEEBufferBlock; // the allocation behind the output buffer
    alignas(16) SWORD m_aScratch[RPS2_BLOCK_FRAMES * 2];
};

// The one renderer, or null.
extern RPS2* gs_pPS2Renderer;
extern INT gs_lTimerId;
// The ring's read position the last update saw (it writes only when it
// moved); a run starts at 0.
extern DWORD gs_ulPrevPosition;

// 0, or -1: another renderer lives, the voice player won't start, the
// initialisation's vertical-sync mode is not 1 or 2, or the format is not
// 48,000 Hz 16-bit stereo PCM.
int Create_RPS2(CRenderer** ppRenderer, const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit);
void Destroy_RPS2(CRenderer** ppRenderer);

// The mixing step, polled from the frame's update and from blocking reads.
void SND_fn_vUpdateRenderer();

// Sends Size bytes (16-byte aligned, a multiple of 16) to the IOP by SIF DMA;
// the bytes started, 0 when none.
unsigned int fn_ulSendToIOP(DWORD ulIOPDest, const void* pSrc, unsigned int ulSize);
void fn_vWaitForLastIOPTransfers();
void fn_vConvertLRto512LR(const SWORD* pSrc, unsigned int ulFrames, BYTE* pDest);
void fn_vChangeSoundDataInputAreaVolume(INT lVolume);
