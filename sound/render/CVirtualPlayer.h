// Virtual voices: every hardware sound is kept as a virtual voice in one
// list ranked by importance (priority, then loudness, then the later play),
// and real hardware voices go, at every synchronisation, to the most
// important ones that fit in the hardware modules' budgets. A looping sound
// that loses its real voice waits for room; a one-shot sound is dropped.
#pragma once

#include "sound/core/SndMicro.h"

struct _tdstBlockResourceMem;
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

enum { SND_C_PLAY_FAILED = -1 };

struct _tdstVirtualVoice
{
    unsigned int ulNbHWVoice;
    INT lVoice; // the real voice, -1 while virtual
    SndReal rNorme;
    INT lPrio;
    unsigned int ulStamp;
    _tdstBlockResourceMem* res;
    _SoundParam stSoundParam;
    unsigned int ulHwModuleId;
    BYTE ucFlags; // SND_VIRTUAL_PAUSED, SND_VIRTUAL_DEAD
    _tdstVirtualVoice* pNext;
    _tdstVirtualVoice* pPrev;
};
enum
{
    SND_VIRTUAL_PAUSED = 0x01,
    SND_VIRTUAL_DEAD = 0x02,
};

// A module's budget as the player keeps it.
struct _tdstVirtualHwModule
{
    unsigned int ulMaxAudibleVoices;
    unsigned int ulAudibleVoicesUsed;
};

class CVirtualPlayer
{
public:
    CVirtualPlayer();
    ~CVirtualPlayer();

    // One module of ulMaxAudibleVoices voices.
    bool Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices);
    bool Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices, const _tdstHwModuleInfo* pHwModuleInfo,
              unsigned int ulNumberOfHwModuleInfo);
    // Refused while any virtual voice exists.
    bool SetHwModuleInfo(unsigned int ulMaxAudibleVoices, const _tdstHwModuleInfo* pHwModuleInfo,
                         unsigned int ulNumberOfHwModuleInfo);
    INT Play(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
    bool SetParam(INT hVoice, _SoundParam* pPar);
    bool TestIsPlaying(INT hVoice);
    void Stop(INT hVoice);
    // Silences every voice playing pRes and marks it dead (its owner learns
    // at its next query): the resource is about to be unloaded.
    void KillVoicesOf(const _tdstBlockResourceMem* pRes);
    void Pause(INT hVoice);
    void Resume(INT hVoice);
    SndReal GetPos(INT hVoice);
    void Synchro();

    INT GetNbVirtualVoices() const { return m_lNbVoices; }
    _tdstVirtualVoice* GetFirstVirtualVoice() const { return m_pFirst; }

    UBOOL m_bInitialized;
    _tdstVirtualVoice* m_pFirst;
    _tdstVirtualVoice* m_pLast;
    INT m_lNbVoices;
    unsigned int m_ulPlayStamp;
    unsigned int m_ulMaxAudibleVoices;
    _SND_tdstVirtFunc* m_pstVirtFunc;
    _tdstVirtualHwModule* m_pHwModuleInfo;
    unsigned int m_ulNumberOfHwModule;

private:
    bool Check(const char* szWhere) const;
    bool SetModules(const char* szWhere, _SND_tdstVirtFunc* pFunc, unsigned int ulMaxAudibleVoices,
                    const _tdstHwModuleInfo* pHwModuleInfo, unsigned int ulNumberOfHwModuleInfo);
    void ResortVirtualVoice(_tdstVirtualVoice* pVoice);
    void Unlink(_tdstVirtualVoice* pVoice);
    void DelVirtualVoice(_tdstVirtualVoice* pVoice);
    void SynchroVirtualVoices();
    void SwitchToAudible(_tdstVirtualVoice* pVoice);
    void SwitchToVirtual(_tdstVirtualVoice* pVoice);
    void CheckIntegrity();
    bool Fits(const _tdstVirtualVoice* pVoice, unsigned int ulTotal) const;
};
