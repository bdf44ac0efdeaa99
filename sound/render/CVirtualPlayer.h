// Virtual voices: every hardware sound is kept as a virtual voice and real
// hardware voices go to the most important ones that fit. This is the
// player's interface as the sound manager uses it; it gives no real voice
// yet (Play answers -1), the voice ranking comes with the hardware voices.
#pragma once

#include "sound/core/SndTypes.h"

struct _tdstBlockResourceMem;
struct _SoundParam;
struct _tdstHwModuleInfo;

// The renderer's hardware voice functions, in this order.
struct _SND_tdstVirtFunc
{
    INT (*pfnPlay)(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
    UBOOL (*pfnSetParam)(INT hVoice, _SoundParam* pPar);
    void (*pfnPause)(INT hVoice);
    void (*pfnResume)(INT hVoice);
    void (*pfnStop)(INT hVoice);
    SndReal (*pfnGetPos)(INT hVoice);
    UBOOL (*pfnTestIsPlaying)(INT hVoice);
    INT (*pfnGetHwModuleId)(_tdstBlockResourceMem* pRes); // may be null with one module
};

class CVirtualPlayer
{
public:
    CVirtualPlayer();
    ~CVirtualPlayer();

    // One module of ulMaxAudibleVoices voices.
    bool Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices);
    bool SetHwModuleInfo(unsigned int ulMaxAudibleVoices, _tdstHwModuleInfo* pHwModuleInfo,
                         unsigned int ulNumberOfHwModuleInfo);
    INT Play(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
    bool SetParam(INT hVoice, _SoundParam* pPar);
    bool TestIsPlaying(INT hVoice);
    void Stop(INT hVoice);
    void Pause(INT hVoice);
    void Resume(INT hVoice);
    SndReal GetPos(INT hVoice);
    void Synchro();

    UBOOL m_bInitialized;
    unsigned int m_ulPlayStamp;
    unsigned int m_ulMaxAudibleVoices;
    _SND_tdstVirtFunc* m_pstVirtFunc;
    unsigned int m_ulNumberOfHwModule;
};
