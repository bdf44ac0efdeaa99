/*
 * Passes the sound engine's calls on to the one sound manager held in pManager. The voice,
 * settings, micro and transition calls share one path: test pManager, return a fallback value if
 * it is null, otherwise take the tool critical section and forward. The MultiTrack and Silence
 * voice calls go through their Sample counterparts, so a change there affects all three families.
 * Resource calls mostly go to static functions of SndManager and RPS2, or read the resource block
 * directly, and work without a manager. SND_fn_eInitSxd has to succeed before the forwarding calls
 * have any effect.
 */
#include "sound/render/SndXdTool.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndThread.h"
#include "sound/render/RPS2.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndTheme.h"

SndManager* pManager = nullptr;

namespace
{
// Each forwarding call runs inside the tool critical section.
struct FToolSection
{
    // lLine is the line where TOOL_SECTION() stands, not a line of this constructor, so each entry
    // reported to MouchardThreadTool can be told apart.
    FToolSection(INT lLine)
    {
        EnterCriticalSectionTool_();
        MouchardThreadTool("sndxdtool", lLine);
    }
    // Runs after a return expression has been evaluated, so a forwarded call has finished before
    // the section is left, whichever way the function ends.
    ~FToolSection() { QuitCriticalSectionTool(); }
};
// Declares a local named Section: use it once per scope, as a statement of its own. The section
// stays held until the enclosing block closes.
#define TOOL_SECTION() FToolSection Section(__LINE__)

// The format the manager is created with: 16-bit stereo at 48,000 frames a second, which makes 2 *
// 2 * 48,000 = 192,000 bytes a second.
const _SND_tdstToolFormat OutputFormat = {SND_E_FORMAT_PCM, {{16, 2, 48000}}};
} // namespace

// The micro list starts first, before the section is taken; if it fails, the manager is not
// created and pManager is left alone. Mind the two conventions: Create_SndManager answers 0 for
// success, which is turned into 1 here.
INT SND_fn_eInitSxd(const _SND_tdstInitStruct* pInit)
{
    if (SND_fn_eInitSxdMic() != 1)
        return 0;
    TOOL_SECTION();
    return Create_SndManager(&pManager, &OutputFormat, pInit) == 0 ? 1 : 0;
}

void SND_fn_vDesInitSxd()
{
    TOOL_SECTION();
    Destroy_SndManager(&pManager);
}

// Having no manager counts as success, since there is nothing to configure. Any non-zero answer of
// the manager is reduced to 1.
INT SND_fn_ePostInitEngineConf()
{
    if (!pManager)
        return 1;
    TOOL_SECTION();
    return pManager->PostInitEngineConf() ? 1 : 0;
}

void SND_fn_vPostDesInitEngineConf()
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->PostDesInitEngineConf();
}

INT SND_fn_eInitSoundMemoryAllocatorSxd(_tdstSoundMemoryAllocator* p)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->InitSoundMemoryAllocator(p);
}

// The inner block closes the section before the themes are synchronised, so this function does not
// hold it during that call. The themes are synchronised even without a manager.
void SND_fn_vSynchroSxd()
{
    if (pManager)
    {
        TOOL_SECTION();
        pManager->Synchro();
    }
    SND_fn_vSynchroTheme();
}

UBOOL SND_bSetAudioModeSxd(INT eMode)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->SetAudioMode(eMode);
}

// The fallback is an ordinary mode value, not an error code: a caller can't tell a missing manager
// from stereo output.
INT SND_bGetAudioModeSxd()
{
    if (!pManager)
        return SND_E_AUDIO_STEREO;
    TOOL_SECTION();
    return pManager->GetAudioMode();
}

/*-----------------------------------------------------------------------------
	Voices: the three families share the manager's operations.
-----------------------------------------------------------------------------*/

INT SND_fn_lPlaySxd(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    if (!pManager)
        return -1;
    TOOL_SECTION();
    return pManager->Play(pRes, pPar, lPrio);
}

// Adds nothing that marks the voice as multitrack: the manager gets only the resource, the
// parameters and the priority. The test of pManager, the section and the -1 fallback all come from
// SND_fn_lPlaySxd.
INT SND_fn_lPlayMultiTrackSxd(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    return SND_fn_lPlaySxd(pRes, pPar, lPrio);
}

INT SND_fn_lPlaySilence(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    return SND_fn_lPlaySxd(pRes, pPar, lPrio);
}

void SND_fn_vPauseSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->Pause(hVoice);
}

void SND_fn_vPauseMultiTrack(INT hVoice)
{
    SND_fn_vPauseSxd(hVoice);
}

void SND_fn_vPauseSilence(INT hVoice)
{
    SND_fn_vPauseSxd(hVoice);
}

void SND_fn_vResumeSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->Resume(hVoice);
}

void SND_fn_vResumeMultiTrack(INT hVoice)
{
    SND_fn_vResumeSxd(hVoice);
}

void SND_fn_vResumeSilence(INT hVoice)
{
    SND_fn_vResumeSxd(hVoice);
}

void SND_fn_vStopSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->Stop(hVoice);
}

void SND_fn_vStopMultiTrack(INT hVoice)
{
    SND_fn_vStopSxd(hVoice);
}

void SND_fn_vStopSilence(INT hVoice)
{
    SND_fn_vStopSxd(hVoice);
}

UBOOL SND_fn_bTestIsPlayingSxd(INT hVoice)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->TestIsPlaying(hVoice);
}

UBOOL SND_fn_bTestIsPlayingMultiTrack(INT hVoice)
{
    return SND_fn_bTestIsPlayingSxd(hVoice);
}

UBOOL SND_fn_bTestIsPlayingSilence(INT hVoice)
{
    return SND_fn_bTestIsPlayingSxd(hVoice);
}

UBOOL SND_fn_bSetParamSxd(INT hVoice, _SoundParam* pPar)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->SetParam(hVoice, pPar);
}

UBOOL SND_fn_bSetParamMultiTrack(INT hVoice, _SoundParam* pPar)
{
    return SND_fn_bSetParamSxd(hVoice, pPar);
}

UBOOL SND_fn_bSetParamSilence(INT hVoice, _SoundParam* pPar)
{
    return SND_fn_bSetParamSxd(hVoice, pPar);
}

// Positions are 16.16 seconds, so the fallback of -65536 reads as -1.0. Callers have to check for
// the negative markers before using the result as a time.
SndReal SND_fn_rGetPosSxd(INT hVoice)
{
    if (!pManager)
        return SND_TOOL_POS_NONE;
    TOOL_SECTION();
    return pManager->GetPos(hVoice);
}

SndReal SND_fn_rGetPosMultiTrack(INT hVoice)
{
    return SND_fn_rGetPosSxd(hVoice);
}

SndReal SND_fn_rGetPosSilence(INT hVoice)
{
    return SND_fn_rGetPosSxd(hVoice);
}

/*-----------------------------------------------------------------------------
	Settings and micros.
-----------------------------------------------------------------------------*/

void SND_fn_vSetDefaultRollOffSxd(const _RollOffParam* pRollOff)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    // The manager gets a local copy, so the caller's const record can't be changed through this
    // call. The copy dies on return, so a pointer to it must not be kept. pRollOff itself must not
    // be null once a manager exists.
    _RollOffParam Copy = *pRollOff;
    pManager->SetDefaultRollOff(&Copy);
}

// Unlike the other setters here, which ignore the call silently, this one reports an error when
// there is no manager.
void SND_fn_vSetEffectSxd(INT lEffect)
{
    if (!pManager)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot set effect until Manager has been initialized.");
        return;
    }
    TOOL_SECTION();
    pManager->SetEffect(lEffect);
}

// The micro list hands out the id, and the manager is then given that same id, so both know the
// micro by one number. The value returned is the manager's answer. A null pParam is passed on as
// null to both; the empty Copy is then not used.
INT SND_fn_lCreateMicroSxd(const _MicroParam* pParam)
{
    if (!pManager)
        return -1;
    const INT Id = SND_fn_lCreateMicroSxdMic(pParam);
    TOOL_SECTION();
    _MicroParam Copy = pParam ? *pParam : _MicroParam{};
    return pManager->CreateMicro(pParam ? &Copy : nullptr, Id);
}

// Updates the list first and the manager second, as creation does. In contrast to creation, pParam
// must not be null, because it is copied without a test.
void SND_fn_vSetMicroParamSxd(INT hMicro, const _MicroParam* pParam)
{
    if (!pManager)
        return;
    SND_fn_vSetMicroParamSxdMic(hMicro, pParam);
    TOOL_SECTION();
    _MicroParam Copy = *pParam;
    pManager->SetMicroParam(hMicro, &Copy);
}

void SND_fn_vDestroyMicroSxd(INT hMicro)
{
    if (!pManager)
        return;
    SND_fn_vDestroyMicroSxdMic(hMicro);
    TOOL_SECTION();
    pManager->DestroyMicro(hMicro);
}

/*-----------------------------------------------------------------------------
	Transition voices.
-----------------------------------------------------------------------------*/

void SND_fn_vSetImminentCallbackTransitionSxd(void (*pfn)(int))
{
    // The callback is set through a static function, yet it is still dropped when there is no
    // manager. Set it after SND_fn_eInitSxd has succeeded, or it is lost without notice.
    if (!pManager)
        return;
    TOOL_SECTION();
    SndManager::SetImminentCallbackTransition(pfn);
}

// Follows the same rule as the imminent callback: a call made before the manager exists has no
// effect.
void SND_fn_vSetEffectiveCallbackTransitionSxd(void (*pfn)(int))
{
    if (!pManager)
        return;
    TOOL_SECTION();
    SndManager::SetEffectiveCallbackTransition(pfn);
}

INT SND_fn_lPlayTransitionExSxd(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar,
                                INT lPrio, INT lCallbackParam)
{
    if (!pManager)
        return -1;
    TOOL_SECTION();
    return pManager->PlayTransition(pFirst, pNext, pPar, lPrio, lCallbackParam);
}

UBOOL SND_fn_bSetParamTransitionSxd(INT hVoice, _SoundParam* pPar)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->SetParamTransition(hVoice, pPar);
}

SndReal SND_fn_rGetPosTransitionSxd(INT hVoice)
{
    if (!pManager)
        return SND_TOOL_POS_NONE;
    TOOL_SECTION();
    return pManager->GetPosTransition(hVoice);
}

UBOOL SND_fn_bSetNextTransitionSxd(INT hVoice, _tdstBlockResourceMem* pRes)
{
    if (!pManager)
        return 0;
    TOOL_SECTION();
    return pManager->SetNextTransition(hVoice, pRes);
}

void SND_fn_vStopTransitionSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->StopTransition(hVoice);
}

void SND_fn_vPauseTransitionSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->PauseTransition(hVoice);
}

void SND_fn_vResumeTransitionSxd(INT hVoice)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->ResumeTransition(hVoice);
}

/*-----------------------------------------------------------------------------
	Track volumes.
-----------------------------------------------------------------------------*/

void SND_fn_vStartIndexFadeSxd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->IndexedFadeTrack(rVol, rDuration, eFade, lTrack, lChannel);
}

void SND_fn_vChangeTrackVolumeSxd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel)
{
    if (!pManager)
        return;
    TOOL_SECTION();
    pManager->ChangeTrackVolume(rVol, rDuration, eFade, lTrack, lChannel);
}

// Needs neither manager nor section: the array belongs to the caller and goes to a static
// function. The same holds for the matching DesInit call.
void SND_fn_vInitMTTrackVolumeArraySxd(_tdstMTTrackVolume* pArray)
{
    SndManager::InitMTTrackVolumeArray(pArray);
}

void SND_fn_vDesInitMTTrackVolumeArraySxd(_tdstMTTrackVolume* pArray)
{
    SndManager::DesInitMTTrackVolumeArray(pArray);
}

/*-----------------------------------------------------------------------------
	Resources.
-----------------------------------------------------------------------------*/

INT SND_fn_hASyncLoadResBinarySxd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName,
                                  char* pPath)
{
    CRenderer* Renderer = SndManager::Renderer();
    // The renderer takes path before name, the reverse of this function's own parameters; keep the
    // swap when editing. Without a renderer the load fails with -1.
    return Renderer ? Renderer->ASyncLoadResBinary(pDisk, pMem, pPath, pName) : -1;
}

INT SND_fn_eTestAsyncLoadResBinarySxd(INT hLoad)
{
    CRenderer* Renderer = SndManager::Renderer();
    // The handle is converted to unsigned, so a -1 from a failed load would arrive as
    // 4,294,967,295. Without a renderer the answer is 0.
    return Renderer ? Renderer->TestASyncLoadResBinary((unsigned int)hLoad) : 0;
}

UBOOL SND_fn_bLoadResBinaryMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pData)
{
    return SndManager::LoadBinaryResourceMultiTrack(pDisk, pMem, pData);
}

UBOOL SND_fn_bLoadResBinarySilence(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem)
{
    return SndManager::LoadBinaryResourceSilence(pDisk, pMem);
}

void SND_fn_vUnLoadResBinarySxd(_tdstBlockResourceMem* pMem)
{
    // No voice may read the resource once it is gone.
    if (pManager)
        pManager->KillVoicesOf(pMem);
    // Static, so a resource can be unloaded even when there is no manager and therefore no voice
    // to stop.
    SndManager::UnloadResourceBinary(pMem);
}

SndReal SND_fn_rGetLengthSxd(const _tdstBlockResourceMem* pRes)
{
    return RPS2::GetResLength(pRes);
}

// The first track alone gives the length; the others are not consulted. Frames and frequency are
// both cast unscaled, as the scale cancels out in the division: 96,000 frames at 48,000 a second
// are 2 seconds. An empty track table answers SND_TOOL_POS_NONE.
SndReal SND_fn_rGetLengthMultiTrack(const _tdstBlockResourceMem* pRes)
{
    const _tdstMultiTrackResMem& M = pRes->uRes.stMultiTrack;
    if (!M.pTracks || M.ulNbTrackEntries == 0)
        return SND_TOOL_POS_NONE;
    return SND_fn_rDivRealRealSnd((SndReal)M.pTracks[0].ulNbFrames, (SndReal)M.pTracks[0].ulFrequency);
}

SndReal SND_fn_rGetLengthSilence(const _tdstBlockResourceMem* pRes)
{
    return pRes->uRes.stSilence.rDuration;
}

UBOOL SND_fn_bIsResourceLoopingSxd(const _tdstBlockResourceMem* pRes)
{
    return RPS2::IsResLooping(pRes);
}

_WORD SND_fn_uwGetResourceNbChannelSxd(const _tdstBlockResourceMem* pRes)
{
    return (_WORD)RPS2::GetResNbChannels(pRes);
}

unsigned int SND_fn_ulGetNbHWVoiceSxd(const _tdstBlockResourceMem* pRes)
{
    return (unsigned int)RPS2::GetNbHWVoice(pRes);
}

UBOOL SND_fn_bIsResourceStreamedSxd(const _tdstBlockResourceDisk* pDisk)
{
    return RPS2::IsResStreamed(pDisk);
}

UBOOL SND_fn_bIsResourceLoopingMultiTrack(const _tdstBlockResourceMem* pRes)
{
    return SndManager::IsResourceLoopingMultiTrack(pRes);
}

// The parameter is unnamed because the answer does not depend on it: multitrack resources always
// count as streamed.
UBOOL SND_fn_bIsResourceStreamedMultiTrack(const _tdstBlockResourceDisk*)
{
    return 1;
}

_WORD SND_fn_uwGetResourceNbChannelMultiTrack(const _tdstBlockResourceMem* pRes)
{
    return SndManager::GetResourceNbChannelMultiTrack(pRes);
}

// Both calls of this pair are empty, so their order, or leaving them out, makes no difference.
void SND_fn_vInitMultiTrackSxd() {}
void SND_fn_vDesInitMultiTrackSxd() {}
