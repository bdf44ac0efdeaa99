// The sound manager: owns the software mixing graph (voice paths -> final
// adder -> slow-motion pitch shifter -> renderer) and every voice played
// through it. A play becomes a software voice (a path linked under the final
// adder) or a hardware voice (through the virtual voice layer). It keeps the
// audio mode, forwards listener, roll-off and effect settings to the
// renderer, holds the multitrack track volumes and queues the callbacks that
// paths raise while mixing until the mixing pass is over.
#pragma once

#include "sound/core/SndList.h"
#include "sound/render/CVirtualPlayer.h"
#include "sound/render/SndToolFormat.h"

class CRenderer;
class CPath;
class TAdder;
class TPitchShifter;
struct _SND_tdstInitStruct;
struct _RollOffParam;
struct _MicroParam;
struct _tdstSoundMemoryAllocator;
struct _tdstBlockResourceDisk;
struct _tdstMTTrackVolume;

enum _tdeVoiceType : BYTE
{
    ONESHOT_VOICE = 0,
    LOOPING_VOICE = 1,
    THEME_VOICE = 2,
};

struct _VOICE
{
    _tdeVoiceType eType;
    UBOOL bToolVoice;
    union
    {
        struct
        {
            BYTE bConnected;
            UBOOL bPaused;
            UBOOL bReverb;
            CPath* PathPtr;
            INT lChildId;
        } stToolVoice;
        INT lVirtualVoice;
    } uVoice;
    _VOICE* pNext;
    _VOICE* pPrev;
};

struct stCallBackRequest_
{
    void (*pfnCallback)(int);
    int lParam;
};

class SndManager : public CVirtualPlayer
{
public:
    static void* operator new(size_t Size) noexcept;
    static void operator delete(void* Block);

    SndManager();
    ~SndManager();

    int Init(const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit);
    void DesInit();

    INT Play(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
    void Pause(INT hVoice);
    void Resume(INT hVoice);
    void Stop(INT hVoice);
    SndReal GetPos(INT hVoice);
    bool TestIsPlaying(INT hVoice);
    bool SetParam(INT hVoice, _SoundParam* pPar);
    bool TestIsPlayingToolVoice(_VOICE* pVoice);
    bool Connect(_VOICE* pVoice);
    bool DisConnect(_VOICE* pVoice);

    INT PlayTransition(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar, INT lPrio,
                       INT lCallbackParam);
    bool SetParamTransition(INT hVoice, _SoundParam* pPar);
    SndReal GetPosTransition(INT hVoice);
    bool SetNextTransition(INT hVoice, _tdstBlockResourceMem* pRes);
    void StopTransition(INT hVoice);
    void PauseTransition(INT hVoice);
    void ResumeTransition(INT hVoice);
    static void SetImminentCallbackTransition(void (*pfn)(int));
    static void SetEffectiveCallbackTransition(void (*pfn)(int));

    static void AddCallBack(void (*pfn)(int), int lParam);
    // Delivers the queued callbacks in order; runs after each mixing pass.
    static void SendCallback();
    static void RemoveCallbacks(int lParam);
    static INT CallbackCount();

    static CRenderer* Renderer();
    // The render period; 0 without a renderer.
    static SndReal GetRendererRate();
    // The renderer's latency; 0 without one.
    static SndReal GetRendererLatency();
    unsigned int GetMaxAudibleVoices();
    bool SetAudioMode(INT eMode);
    static INT GetAudioMode() { return m_tdeAudioModeOVIX; }
    static bool SetAudioModeTool(INT eMode);
    static INT GetPositionFormatForTool() { return m_tdePositionFormatTOOL; }
    void SetDefaultRollOff(_RollOffParam* pRollOff);
    INT CreateMicro(_MicroParam* pParam, INT lSxdId);
    void SetMicroParam(INT lSxdId, _MicroParam* pParam);
    void DestroyMicro(INT lSxdId);
    void SetEffect(INT lEffect);
    INT InitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator);
    bool PostInitEngineConf();
    void PostDesInitEngineConf();
    void Synchro();

    static void InitMTTrackVolumeArray(_tdstMTTrackVolume* pArray);
    static void DesInitMTTrackVolumeArray(_tdstMTTrackVolume* pArray);
    static void UpdateTrackVolumes(SndReal rVol, INT lTrack, INT lChannel);
    void ChangeTrackVolume(SndReal rVol, SndReal rFadeDuration, INT eFade, INT lTrack, INT lChannel);
    void IndexedFadeTrack(SndReal rVol, SndReal rFadeDuration, INT eFade, INT lTrack, INT lChannel);

    // Resource queries and loading of the kinds the graph plays.
    static UBOOL IsResourcePlayedByTools(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResourceLooping(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResourceLoopingMultiTrack(const _tdstBlockResourceMem* pRes);
    static UBOOL IsResourceReverbable(const _tdstBlockResourceMem* pRes);
    static _SND_tdstToolSourceFormat* GetResourceToolSourceFormat(_tdstBlockResourceMem* pRes);
    static _WORD GetResourceNbChannelMultiTrack(const _tdstBlockResourceMem* pRes);
    static UBOOL LoadBinaryResourceMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pData);
    static void ConvertResDiskToMemMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pData);
    static UBOOL LoadBinaryResourceSilence(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem);
    static void UnloadResourceBinary(_tdstBlockResourceMem* pMem);
    static void UnloadResourceSample(_tdstBlockResourceMem* pMem, UBOOL bFree);
    static void UnloadResourceMultiTrack(_tdstBlockResourceMem* pMem, UBOOL bFree);

    _SND_tdstVirtFunc m_stVirtFunc;
    INT m_lSlowMotionChildId;
    TAdder* m_pFinalAdder;
    TPitchShifter* m_pSlowMotion;
    _SND_tdstToolFormat m_stOutputFormat;
    _VOICE* m_pFirstVoice;
    _VOICE* m_pLastVoice;
    INT m_lNbVoices;

    static CRenderer* m_pRenderer;
    static BYTE m_tdeAudioModeOVIX;
    static BYTE m_tdeAudioModeTOOL;
    static BYTE m_tdePositionFormatTOOL;

private:
    _VOICE* CreateVoice(UBOOL bTool, _tdeVoiceType eType, _tdstBlockResourceMem* pRes);
    void DeleteVoice(_VOICE* pVoice);
    INT PlayOneShotVoice(_VOICE* pVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar);
    INT PlayLoopingVoice(_VOICE* pVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar);
    void DestroyPath(_VOICE* pVoice);
};

// Set once "You are playing a 3D sound and there is no micro" has been said:
// once per program run.
extern bool gs_bNoMicroWarned;

int Create_SndManager(SndManager** ppManager, const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit);
void Destroy_SndManager(SndManager** ppManager);
