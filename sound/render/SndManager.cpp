/*
 * Plays resources as voices over two back ends: software voices are paths of tools feeding a final
 * adder, and the others go to the virtual voice layer, which calls the renderer's hardware
 * functions. Play creates a voice record, picks the back end and returns a handle to the record,
 * which later calls turn back into the record. Polling a voice that has ended deletes its record,
 * so a false result means the handle is dead. Sound flows from the adder through the slow-motion
 * pitch shifter to the renderer. Init must succeed before a voice is played, and callbacks are
 * queued until SendCallback runs them.
 */
#include "sound/render/SndManager.h"

#include <cstring>

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndThread.h"
#include "sound/render/CSource.h"
#include "sound/render/LoopingPath.h"
#include "sound/render/RPS2.h"
#include "sound/render/TAdder.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/ThemePath.h"

// Shared by the whole class and reset by the constructor, so only one manager may exist at a time.
CRenderer* SndManager::m_pRenderer = nullptr;
// The mode last accepted by SetAudioMode. The tools' mode below is kept apart because the renderer
// chooses it and it can differ.
BYTE SndManager::m_tdeAudioModeOVIX = SND_E_AUDIO_STEREO;
BYTE SndManager::m_tdeAudioModeTOOL = SND_E_AUDIO_STEREO;
// Changes together with the tools' mode in SetAudioModeTool: angles for surround, pan for stereo.
BYTE SndManager::m_tdePositionFormatTOOL = SND_E_CONV_PAN;
// Set by the first positioned sound played without a micro, so that the warning is not repeated
// for each sound.
bool gs_bNoMicroWarned = false;

namespace
{
sndCList<stCallBackRequest_>& CallBackRequestList()
{
    // A local static is built on first use, so the list is ready even if it is needed during the
    // start-up of other globals.
    static sndCList<stCallBackRequest_> gs_CallBackRequestList;
    return gs_CallBackRequestList;
}

_VOICE* VoiceOf(INT hVoice)
{
    // A value that is not a record handle gives null, which the callers must test before using the
    // record.
    return SndIsRecordHandle(hVoice) ? SndFromHandle<_VOICE>(hVoice) : nullptr;
}

// The renderer's hardware voice functions in the virtual layer's shape.
INT HwPlay(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT)
{
    // The third argument of this slot has no counterpart in RPS2::Play and is dropped.
    return RPS2::Play(pRes, pPar);
}
UBOOL HwSetParam(INT hVoice, _SoundParam* pPar)
{
    return RPS2::SetParam(hVoice, pPar);
}
INT HwModuleId(_tdstBlockResourceMem* pRes)
{
    return RPS2::GetHwModuleId(pRes);
}

void ReportThemeHardware(const _tdstBlockResourceMem* pRes, bool bSpace)
{
    // The id holds the group in its high 16 bits and the resource in its low 16: 0x00030007 is
    // resource 7 of group 3.
    SND_fn_vDisplayErrorf(32, 0,
                          "Theme only support resource part using tool software mixing, hardware resources are not "
                          "supported.%s(resource %d from the group %d)",
                          bSpace ? " " : "", (INT)(pRes->ulId & 0xFFFF), (INT)(pRes->ulId >> 16));
}

bool IsHardwareSample(const _tdstBlockResourceMem* pRes)
{
    // Only samples can be hardware resources here; multitracks and silences pass without asking
    // the renderer.
    return pRes->eType == TYPE_SAMPLE && !SndManager::IsResourcePlayedByTools(pRes);
}
} // namespace

// Being noexcept, a null return makes the new expression give null without running the
// constructor. The null test in Create_SndManager relies on this.
void* SndManager::operator new(size_t Size) noexcept
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void SndManager::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

SndManager::SndManager()
    : m_lSlowMotionChildId(-1), m_pFinalAdder(nullptr), m_pSlowMotion(nullptr), m_stOutputFormat(),
      m_pFirstVoice(nullptr), m_pLastVoice(nullptr), m_lNbVoices(0)
{
    m_pRenderer = nullptr;
    SetAudioModeTool(SND_E_AUDIO_STEREO);
    m_tdeAudioModeOVIX = SND_E_AUDIO_STEREO;
    // Filled by position, so the order must match the members of the function table; two entries
    // with the same signature could be swapped without a compile error.
    m_stVirtFunc = {HwPlay, HwSetParam, RPS2::Pause, RPS2::Resume, RPS2::Stop, RPS2::GetPos, RPS2::TestIsPlaying,
                    HwModuleId};
}

SndManager::~SndManager() = default;

int Create_SndManager(SndManager** ppManager, const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit)
{
    if (!pInit)
        return -1;
    SndManager* Manager = new SndManager();
    if (!Manager)
        return -1;
    // Init undoes its own work when it fails, so the object is deleted without DesInit. The
    // caller's pointer is written only on success.
    if (Manager->Init(pFormat, pInit) != 0)
    {
        delete Manager;
        return -1;
    }
    *ppManager = Manager;
    return 0;
}

// DesInit has to be called here because the destructor releases nothing itself. A null or already
// cleared pointer is accepted, and clearing it at the end makes a second call do nothing.
void Destroy_SndManager(SndManager** ppManager)
{
    if (!ppManager || !*ppManager)
        return;
    (*ppManager)->DesInit();
    delete *ppManager;
    *ppManager = nullptr;
}

int SndManager::Init(const _SND_tdstToolFormat* pFormat, const _SND_tdstInitStruct* pInit)
{
    m_pFirstVoice = m_pLastVoice = nullptr;
    m_lNbVoices = 0;
    // A renderer that already exists is reused; otherwise a failed creation leaves the pointer
    // null for the test below.
    if (!m_pRenderer && Create_RPS2(&m_pRenderer, pFormat, pInit) != 0)
        m_pRenderer = nullptr;
    if (!m_pRenderer)
        return -1;
    // The virtual layer needs the renderer's voice count, which reads as 0 while there is no
    // renderer, so this can't move above its creation.
    if (!CVirtualPlayer::Init(m_stVirtFunc, GetMaxAudibleVoices()))
    {
        Destroy_RPS2(&m_pRenderer);
        return -1;
    }
    // Read before the tools are built, since the shifter, the adder and later every voice path are
    // created with this format.
    m_pRenderer->GetOutputFormat(&m_stOutputFormat);
    Create_TPitchShifter(&m_pSlowMotion, &m_stOutputFormat);
    Create_TAdder(&m_pFinalAdder, &m_stOutputFormat);
    SND_ASSERT_MSG(m_pRenderer && m_pSlowMotion && m_pFinalAdder, "Invalid Tools and/or Renderer.");
    bool Linked = m_pSlowMotion && m_pFinalAdder;
    if (Linked)
    {
        // The id is kept because DesInit needs it to detach the shifter. The adder is linked only
        // if the shifter was accepted.
        m_lSlowMotionChildId = m_pRenderer->AddChild(m_pSlowMotion);
        Linked = m_lSlowMotionChildId != -1 && m_pSlowMotion->AddChild(m_pFinalAdder) != -1;
    }
    if (!Linked)
    {
        SND_ASSERT_MSG(false, "FALSE");
        // Undone in the reverse order of creation, leaving the renderer last because the tools
        // were built on its format.
        Destroy_TAdder(&m_pFinalAdder);
        Destroy_TPitchShifter(&m_pSlowMotion);
        Destroy_RPS2(&m_pRenderer);
        return -1;
    }
    // The renderer decides which mode the software tools use.
    SetAudioModeTool(m_pRenderer->GetAudioModeForTool());
    return 0;
}

// The shifter is detached from the renderer before it is destroyed, so the renderer is not left
// holding a dead child. Voices should be stopped before this, since their paths are children of
// the adder destroyed here.
void SndManager::DesInit()
{
    if (m_pRenderer)
        m_pRenderer->RemoveChild(m_lSlowMotionChildId);
    Destroy_TAdder(&m_pFinalAdder);
    Destroy_TPitchShifter(&m_pSlowMotion);
    Destroy_RPS2(&m_pRenderer);
}

/*-----------------------------------------------------------------------------
	Voice records.
-----------------------------------------------------------------------------*/

_VOICE* SndManager::CreateVoice(UBOOL bTool, _tdeVoiceType eType, _tdstBlockResourceMem* pRes)
{
    // Makes the record and links it into the voice list, but starts no sound. bToolVoice selects
    // which member of the uVoice union is valid, so other methods must test it before they read
    // either one.
    _VOICE* Voice = SndNewKeptRecord<_VOICE>();
    if (!Voice)
        return nullptr;
    Voice->eType = eType;
    Voice->bToolVoice = bTool;
    if (bTool)
    {
        // A theme never has reverb, whatever its first resource says. A child id of -1 means the
        // voice is not connected to the adder.
        Voice->uVoice.stToolVoice.bReverb = eType == THEME_VOICE ? 0 : IsResourceReverbable(pRes);
        Voice->uVoice.stToolVoice.lChildId = -1;
    }
    else
        Voice->uVoice.lVirtualVoice = -1;
    // Appended at the tail. With an empty list the new record becomes the first as well as the
    // last.
    Voice->pPrev = m_pLastVoice;
    (m_pLastVoice ? m_pLastVoice->pNext : m_pFirstVoice) = Voice;
    m_pLastVoice = Voice;
    m_lNbVoices++;
    return Voice;
}

// Unlinks and frees the record only. A tool voice's path must be disconnected and destroyed before
// this, because its pointer is lost with the record.
void SndManager::DeleteVoice(_VOICE* pVoice)
{
    (pVoice->pPrev ? pVoice->pPrev->pNext : m_pFirstVoice) = pVoice->pNext;
    (pVoice->pNext ? pVoice->pNext->pPrev : m_pLastVoice) = pVoice->pPrev;
    m_lNbVoices--;
    SndFreeKeptRecord(pVoice);
}

void SndManager::DestroyPath(_VOICE* pVoice)
{
    // A reference to the record's own field, so that the assignment at the end clears the pointer
    // in the record. The path must already be disconnected from the adder.
    CPath*& Path = pVoice->uVoice.stToolVoice.PathPtr;
    switch (pVoice->eType)
    {
    case THEME_VOICE: {
        ThemePath* Theme = static_cast<ThemePath*>(Path);
        // Requests still queued under this theme's parameter are dropped first, so none is
        // delivered after the path is gone. Every request with that parameter goes, whichever path
        // queued it.
        RemoveCallbacks(Theme->GetCallbackParameter());
        Destroy_ThemePath(&Theme);
        break;
    }
    case LOOPING_VOICE: {
        LoopingPath* Looping = static_cast<LoopingPath*>(Path);
        Destroy_LoopingPath(&Looping);
        break;
    }
    case ONESHOT_VOICE: {
        OneShotPath* OneShot = static_cast<OneShotPath*>(Path);
        Destroy_OneShotPath(&OneShot);
        break;
    }
    default:
        // With an unknown type the right destructor can't be chosen, so the pointer is left as it
        // is.
        SND_ASSERT_MSG(false, "Invalid voice type.");
        return;
    }
    Path = nullptr;
}

/*-----------------------------------------------------------------------------
	Voices.
-----------------------------------------------------------------------------*/

INT SndManager::Play(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    // Null arguments are refused with -1, but a resource that is not loaded is only asserted on.
    SND_ASSERT_MSG(pRes, "Invalid resource.");
    SND_ASSERT_MSG(pPar, "Invalid sound parameters.");
    if (!pRes || !pPar)
        return -1;
    SND_ASSERT_MSG(pRes->bIsLoaded, "Manager should not be called for not loaded resources");
    const UBOOL bTool = IsResourcePlayedByTools(pRes);
    const bool bLooping = IsResourceLooping(pRes) != 0;
    // The record comes first because the helpers below store the path and its connection in it.
    _VOICE* Voice = CreateVoice(bTool, bLooping ? LOOPING_VOICE : ONESHOT_VOICE, pRes);
    if (!Voice)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Out of Memory!");
        return -1;
    }
    // Only a warning: the sound is played all the same. Sounds flagged as having no position don't
    // need a micro.
    if (!(pPar->iFlags & C_SOUNDPARAM_NO_POSITION) && SND_GetNbMicro() == 0 && !gs_bNoMicroWarned)
    {
        gs_bNoMicroWarned = true;
        SND_fn_vDisplayError(SND_ERR_REQUEST, "You are playing a 3D sound and there is no micro");
    }
    // The helpers return 0 or -1, while the virtual layer returns its voice number, which is also
    // stored in the record. In both cases -1 means that nothing is playing.
    INT Result;
    if (bTool)
        Result = bLooping ? PlayLoopingVoice(Voice, pRes, pPar) : PlayOneShotVoice(Voice, pRes, pPar);
    else
        Result = Voice->uVoice.lVirtualVoice = CVirtualPlayer::Play(pRes, pPar, lPrio);
    if (Result == -1)
    {
        // A helper that fails has already destroyed its path, so only the record remains to be
        // released.
        DeleteVoice(Voice);
        return -1;
    }
    // The handle refers to the record, not to the path or the virtual voice, so callers need not
    // know which back end is in use.
    return SndHandleOf(Voice);
}

// Builds the path, stores it in the record and connects it to the mix. On -1 no path is left
// behind, and the caller deletes the record.
INT SndManager::PlayOneShotVoice(_VOICE* pVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    SND_ASSERT(pRes->eType == TYPE_SAMPLE || pRes->eType == TYPE_MULTITRACK || pRes->eType == TYPE_SILENCE);
    OneShotPath* Path = nullptr;
    // A silence has no source format, so null is passed for it and the path has to work from the
    // resource itself.
    if (Create_OneShotPath(&Path, GetResourceToolSourceFormat(pRes), &m_stOutputFormat, pRes, pPar) != 0)
        return -1;
    // Stored before Connect, which takes the path from the record.
    pVoice->uVoice.stToolVoice.PathPtr = Path;
    pVoice->uVoice.stToolVoice.bConnected = 1;
    if (!Connect(pVoice))
    {
        SND_ASSERT_MSG(false, "Error while connecting OneShotPath on ToolGraph.");
        Destroy_OneShotPath(&Path);
        pVoice->uVoice.stToolVoice.PathPtr = nullptr;
        return -1;
    }
    return 0;
}

// Follows the same steps and the same failure rule as PlayOneShotVoice.
INT SndManager::PlayLoopingVoice(_VOICE* pVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    // A silence can't arrive here, because IsResourceLooping answers 0 for it.
    SND_ASSERT(pRes->eType == TYPE_SAMPLE || pRes->eType == TYPE_MULTITRACK);
    LoopingPath* Path = nullptr;
    if (Create_LoopingPath(&Path, GetResourceToolSourceFormat(pRes), &m_stOutputFormat, 1, pRes, pPar) != 0)
        return -1;
    pVoice->uVoice.stToolVoice.PathPtr = Path;
    pVoice->uVoice.stToolVoice.bConnected = 1;
    if (!Connect(pVoice))
    {
        SND_ASSERT_MSG(false, "Error while connecting OneShotPath on ToolGraph.");
        Destroy_LoopingPath(&Path);
        pVoice->uVoice.stToolVoice.PathPtr = nullptr;
        return -1;
    }
    return 0;
}

bool SndManager::Connect(_VOICE* pVoice)
{
    SND_ASSERT(pVoice->bToolVoice);
    CTool* Last = pVoice->uVoice.stToolVoice.PathPtr->GetLastTool();
    // A path without a last tool counts as a failed connection. Otherwise the adder's id is kept,
    // as DisConnect needs it to remove this child.
    const INT Id = Last ? m_pFinalAdder->AddChild(Last) : -1;
    pVoice->uVoice.stToolVoice.lChildId = Id;
    if (Id == -1)
    {
        SND_ASSERT_MSG(false, "Error while connecting tool to graph.");
        return false;
    }
    return true;
}

// Must run while the path still exists, before DestroyPath. On failure the child id stays in the
// record; on success it goes back to -1, so a second call would not name the old child.
bool SndManager::DisConnect(_VOICE* pVoice)
{
    CPath* Path = pVoice->uVoice.stToolVoice.PathPtr;
    if (!Path || !Path->GetLastTool() || !m_pFinalAdder->RemoveChild(pVoice->uVoice.stToolVoice.lChildId))
    {
        SND_ASSERT_MSG(false, "Error while disconnecting tool from graph.");
        return false;
    }
    pVoice->uVoice.stToolVoice.lChildId = -1;
    return true;
}

void SndManager::Pause(INT hVoice)
{
    _VOICE* Voice = VoiceOf(hVoice);
    if (!Voice)
    {
        SND_ASSERT_MSG(false, "Invalid voice.");
        return;
    }
    if (!Voice->bToolVoice)
    {
        CVirtualPlayer::Pause(Voice->uVoice.lVirtualVoice);
        return;
    }
    SND_ASSERT_MSG(Voice->uVoice.stToolVoice.PathPtr, "Invalid path pointer.");
    if (Voice->uVoice.stToolVoice.PathPtr)
        Voice->uVoice.stToolVoice.PathPtr->Pause();
    // The flag is set even when the voice has no path to pause.
    Voice->uVoice.stToolVoice.bPaused = 1;
}

void SndManager::Resume(INT hVoice)
{
    _VOICE* Voice = VoiceOf(hVoice);
    if (!Voice)
    {
        SND_ASSERT_MSG(false, "Invalid voice.");
        return;
    }
    if (!Voice->bToolVoice)
    {
        CVirtualPlayer::Resume(Voice->uVoice.lVirtualVoice);
        return;
    }
    SND_ASSERT_MSG(Voice->uVoice.stToolVoice.PathPtr, "Invalid path pointer.");
    if (Voice->uVoice.stToolVoice.PathPtr)
        Voice->uVoice.stToolVoice.PathPtr->Resume();
    // Cleared even when there is no path, matching Pause.
    Voice->uVoice.stToolVoice.bPaused = 0;
}

void SndManager::Stop(INT hVoice)
{
    _VOICE* Voice = VoiceOf(hVoice);
    SND_ASSERT(Voice);
    if (!Voice)
        return;
    if (Voice->bToolVoice)
    {
        if (Voice->uVoice.stToolVoice.PathPtr)
        {
            // Taken out of the adder before the path is destroyed, so the mix can't read from a
            // tool that no longer exists.
            DisConnect(Voice);
            // Only the two kinds made by Play are handled here; theme voices are ended with
            // StopTransition.
            if (Voice->eType == ONESHOT_VOICE || Voice->eType == LOOPING_VOICE)
                DestroyPath(Voice);
            else
                SND_ASSERT_MSG(false, "Invalid voice type.");
        }
    }
    else
        CVirtualPlayer::Stop(Voice->uVoice.lVirtualVoice);
    // The handle is dead from here on, for either back end.
    DeleteVoice(Voice);
}

SndReal SndManager::GetPos(INT hVoice)
{
    _VOICE* Voice = VoiceOf(hVoice);
    // Only reads: unlike TestIsPlaying, asking for the position never deletes the voice, even if
    // its sound has ended.
    if (!Voice)
        return SND_TOOL_POS_NONE;
    if (!Voice->bToolVoice)
        return CVirtualPlayer::GetPos(Voice->uVoice.lVirtualVoice);
    CPath* Path = Voice->uVoice.stToolVoice.PathPtr;
    return Path ? Path->GetPos() : SND_TOOL_POS_NONE;
}

// Tells whether a software voice still sounds. When it has ended, the path is disconnected and
// destroyed here but the record is left, so a caller that gets false must delete the record
// itself.
bool SndManager::TestIsPlayingToolVoice(_VOICE* pVoice)
{
    if (!pVoice || !pVoice->bToolVoice)
    {
        SND_ASSERT_MSG(false, pVoice ? "Invalid voice type." : "Invalid voice.");
        return false;
    }
    CPath* Path = pVoice->uVoice.stToolVoice.PathPtr;
    if (pVoice->uVoice.stToolVoice.bConnected && Path && !Path->IsDone())
        return true;
    if (Path)
    {
        DisConnect(pVoice);
        if (pVoice->uVoice.stToolVoice.bConnected)
            DestroyPath(pVoice);
    }
    return false;
}

bool SndManager::TestIsPlaying(INT hVoice)
{
    _VOICE* Voice = VoiceOf(hVoice);
    if (!Voice)
        return false;
    const bool Playing = Voice->bToolVoice ? TestIsPlayingToolVoice(Voice)
                                           : CVirtualPlayer::TestIsPlaying(Voice->uVoice.lVirtualVoice);
    // Polling is what frees a voice that ended by itself. After false, the caller must forget the
    // handle.
    if (!Playing)
        DeleteVoice(Voice);
    return Playing;
}

bool SndManager::SetParam(INT hVoice, _SoundParam* pPar)
{
    _VOICE* Voice = VoiceOf(hVoice);
    if (!Voice)
        return false;
    bool Playing;
    if (Voice->bToolVoice)
    {
        // The voice is tested first, because an ended one loses its path in the test and has
        // nothing to take the parameters.
        Playing = TestIsPlayingToolVoice(Voice);
        if (Playing)
            Voice->uVoice.stToolVoice.PathPtr->SetPublicSndParam(pPar);
    }
    else
        Playing = CVirtualPlayer::SetParam(Voice->uVoice.lVirtualVoice, pPar);
    // As in TestIsPlaying, false means the record is gone and the handle with it.
    if (!Playing)
        DeleteVoice(Voice);
    return Playing;
}

/*-----------------------------------------------------------------------------
	Transition (theme) voices.
-----------------------------------------------------------------------------*/

INT SndManager::PlayTransition(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar,
                               INT, INT lCallbackParam)
{
    if (!pFirst)
        return -1;
    // Both resources are checked before anything is created, so a refusal has nothing to undo.
    // pNext may be null, and is then given to the path as it is.
    if (IsHardwareSample(pFirst))
    {
        ReportThemeHardware(pFirst, false);
        return -1;
    }
    if (pNext && IsHardwareSample(pNext))
    {
        ReportThemeHardware(pNext, true);
        return -1;
    }
    // A theme is always a software voice, so the tool flag is set without asking the renderer.
    _VOICE* Voice = CreateVoice(1, THEME_VOICE, pFirst);
    if (!Voice)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Out of Memory!");
        return -1;
    }
    ThemePath* Path = nullptr;
    if (Create_ThemePath(&Path, &m_stOutputFormat, 1, pFirst, pNext, pPar) != 0)
    {
        // The record does not point to the path yet, so the path is released through the local
        // pointer.
        Destroy_ThemePath(&Path);
        DeleteVoice(Voice);
        return -1;
    }
    // Set before Connect makes the path part of the mix, so callbacks raised by mixing carry the
    // right parameter. DestroyPath later uses the same value to find this theme's queued requests.
    Path->SetCallbackParameter(lCallbackParam);
    Voice->uVoice.stToolVoice.PathPtr = Path;
    Voice->uVoice.stToolVoice.bConnected = 1;
    if (!Connect(Voice))
    {
        SND_ASSERT_MSG(false, "Error while connecting OneShotPath on ToolGraph.");
        Destroy_ThemePath(&Path);
        DeleteVoice(Voice);
        return -1;
    }
    // The handle has the same form as those from Play, but the record's type reserves it for the
    // transition calls.
    return SndHandleOf(Voice);
}

namespace
{
// The checks every transition operation makes; null for a voice it refuses.
_VOICE* TransitionVoice(INT hVoice, bool bPath)
{
    _VOICE* Voice = VoiceOf(hVoice);
    SND_ASSERT_MSG(Voice, "Invalid voice.");
    if (!Voice)
        return nullptr;
    SND_ASSERT_MSG(Voice->bToolVoice, "Non-Tool voice.");
    SND_ASSERT_MSG(Voice->eType == THEME_VOICE, "Non-Transition voice.");
    if (!Voice->bToolVoice || Voice->eType != THEME_VOICE)
        return nullptr;
    // bPath only adds an assertion. A record without a path is still returned, so callers must
    // test PathPtr themselves.
    if (bPath)
        SND_ASSERT_MSG(Voice->uVoice.stToolVoice.PathPtr, "Invalid path pointer.");
    return Voice;
}
} // namespace

bool SndManager::SetParamTransition(INT hVoice, _SoundParam* pPar)
{
    _VOICE* Voice = TransitionVoice(hVoice, false);
    if (!Voice)
        return false;
    const bool Playing = TestIsPlayingToolVoice(Voice);
    if (!Playing)
    {
        // The path of an ended theme is already destroyed by the test above; this releases the
        // record, and the handle is no longer valid.
        DeleteVoice(Voice);
        return false;
    }
    Voice->uVoice.stToolVoice.PathPtr->SetPublicSndParam(pPar);
    return true;
}

SndReal SndManager::GetPosTransition(INT hVoice)
{
    _VOICE* Voice = TransitionVoice(hVoice, false);
    // A refused voice and a voice without a path both report that there is no position, and
    // neither is deleted.
    if (!Voice || !Voice->uVoice.stToolVoice.PathPtr)
        return SND_TOOL_POS_NONE;
    return Voice->uVoice.stToolVoice.PathPtr->GetPos();
}

bool SndManager::SetNextTransition(INT hVoice, _tdstBlockResourceMem* pRes)
{
    _VOICE* Voice = TransitionVoice(hVoice, true);
    // A null resource is refused here, although PlayTransition accepts a theme with no next
    // resource.
    if (!Voice || !Voice->uVoice.stToolVoice.PathPtr || !pRes)
        return false;
    // The same rule as in PlayTransition. The theme goes on playing unchanged after a refusal.
    if (IsHardwareSample(pRes))
    {
        ReportThemeHardware(pRes, true);
        return false;
    }
    return static_cast<ThemePath*>(Voice->uVoice.stToolVoice.PathPtr)->SetNextTransition(pRes);
}

void SndManager::StopTransition(INT hVoice)
{
    _VOICE* Voice = TransitionVoice(hVoice, true);
    if (!Voice)
        return;
    if (Voice->uVoice.stToolVoice.PathPtr)
    {
        // Disconnected first for the same reason as in Stop. DestroyPath then also drops the
        // theme's queued callbacks, so none of them is delivered after this call.
        DisConnect(Voice);
        DestroyPath(Voice);
    }
    DeleteVoice(Voice);
}

void SndManager::PauseTransition(INT hVoice)
{
    _VOICE* Voice = TransitionVoice(hVoice, true);
    // A voice without a path is left alone; the record is kept in either case.
    if (Voice && Voice->uVoice.stToolVoice.PathPtr)
        Voice->uVoice.stToolVoice.PathPtr->Pause();
}

void SndManager::ResumeTransition(INT hVoice)
{
    _VOICE* Voice = TransitionVoice(hVoice, true);
    if (Voice && Voice->uVoice.stToolVoice.PathPtr)
        Voice->uVoice.stToolVoice.PathPtr->Resume();
}

void SndManager::SetImminentCallbackTransition(void (*pfn)(int))
{
    // Takes no voice: the function is set for the ThemePath class, not for one theme.
    ThemePath::SetImminentTransitionCallback(pfn);
}

void SndManager::SetEffectiveCallbackTransition(void (*pfn)(int))
{
    ThemePath::SetEffectiveTransitionCallback(pfn);
}

/*-----------------------------------------------------------------------------
	Callbacks raised while mixing.
-----------------------------------------------------------------------------*/

void SndManager::AddCallBack(void (*pfn)(int), int lParam)
{
    // Only queues the request; the function runs when SendCallback is next called. Equal requests
    // are not merged, so each one is delivered.
    CallBackRequestList().AddTail({pfn, lParam});
}

void SndManager::SendCallback()
{
    // The callbacks run inside the critical section, so they should be short and must not wait for
    // a thread that needs it.
    SND_ENTER_CRITICAL();
    sndCList<stCallBackRequest_>& List = CallBackRequestList();
    while (!List.IsEmpty())
    {
        // Copied and taken off the list before the call, so a callback may add or remove requests
        // without upsetting the loop. A request added by a callback is delivered in this same
        // pass.
        const stCallBackRequest_ Request = List.RemoveHead();
        if (Request.pfnCallback)
            Request.pfnCallback(Request.lParam);
    }
    SND_QUIT_CRITICAL();
}

void SndManager::RemoveCallbacks(int lParam)
{
    sndCList<stCallBackRequest_>& List = CallBackRequestList();
    SNDPOSITION Position = List.GetHeadPosition();
    while (Position)
    {
        // GetNext moves Position on, so the current place is saved first; removing it then leaves
        // Position at the next entry. With parameters 5, 7, 5, removing 5 leaves only 7.
        const SNDPOSITION At = Position;
        if (List.GetNext(Position).lParam == lParam)
            List.RemoveAt(At);
    }
}

INT SndManager::CallbackCount()
{
    return CallBackRequestList().GetCount();
}

/*-----------------------------------------------------------------------------
	Renderer, mode and configuration.
-----------------------------------------------------------------------------*/

CRenderer* SndManager::Renderer()
{
    // Outside the span between Init and DesInit this can be null, so callers must not count on the
    // assertion alone.
    SND_ASSERT_MSG(m_pRenderer, "Invalid renderer value.");
    return m_pRenderer;
}

SndReal SndManager::GetRendererRate()
{
    // A rate of 0 means there is no renderer, so test it before dividing by it.
    return m_pRenderer ? m_pRenderer->GetRendererRate() : 0;
}

SndReal SndManager::GetRendererLatency()
{
    return m_pRenderer ? m_pRenderer->GetLatency() : 0;
}

unsigned int SndManager::GetMaxAudibleVoices()
{
    if (!m_pRenderer)
        return 0;
    const unsigned int Count = m_pRenderer->GetMaxAudibleVoices();
    // Zero is reported but still returned, so the caller has to cope with having no voices.
    if (Count == 0)
        SND_fn_vDisplayErrorEx(SND_ERR_REQUEST, "Number of voices is set to \"0\" in your .ini file!", 3);
    return Count;
}

bool SndManager::SetAudioMode(INT eMode)
{
    // The hardware mode is set first, because the renderer is then asked which mode the tools
    // should use with it. The recorded mode changes only when each step succeeds.
    if (!m_pRenderer || !m_pRenderer->SetAudioModeHW(eMode) || !SetAudioModeTool(m_pRenderer->GetAudioModeForTool()))
        return false;
    m_tdeAudioModeOVIX = (BYTE)eMode;
    return true;
}

bool SndManager::SetAudioModeTool(INT eMode)
{
    if (eMode == SND_E_AUDIO_SURROUND)
    {
        m_tdeAudioModeTOOL = SND_E_AUDIO_SURROUND;
        m_tdePositionFormatTOOL = SND_E_CONV_ANGLE;
        return true;
    }
    // Every mode other than surround sets stereo with pan positions. An unknown mode therefore
    // leaves the tools in a usable state, but returns false.
    m_tdeAudioModeTOOL = SND_E_AUDIO_STEREO;
    m_tdePositionFormatTOOL = SND_E_CONV_PAN;
    if (eMode == SND_E_AUDIO_STEREO)
        return true;
    SND_ASSERT_MSG(false, "SndManager::SetAudioModeTool : Bad mode for tools");
    return false;
}

void SndManager::SetDefaultRollOff(_RollOffParam* pRollOff)
{
    if (m_pRenderer)
        m_pRenderer->SetDefaultRollOff(pRollOff);
}

INT SndManager::CreateMicro(_MicroParam* pParam, INT lSxdId)
{
    SND_ASSERT_MSG(lSxdId != 0, "Software micro creation problem");
    SND_ASSERT_MSG(m_pRenderer, "Renderer has not been created");
    // The renderer is given no id, so it can't tell one micro from another through this call. The
    // caller's id comes back unchanged even if there is no renderer.
    if (m_pRenderer)
        m_pRenderer->CreateMicro(pParam);
    return lSxdId;
}

void SndManager::SetMicroParam(INT, _MicroParam* pParam)
{
    // The id is ignored, as the renderer's call takes none.
    if (m_pRenderer)
        m_pRenderer->SetMicroParam(pParam);
}

void SndManager::DestroyMicro(INT)
{
    if (m_pRenderer)
        m_pRenderer->DestroyMicro();
}

void SndManager::SetEffect(INT lEffect)
{
    // An effect set before the renderer exists is reported and not remembered, so the caller must
    // set it again after Init.
    if (m_pRenderer)
        m_pRenderer->SetEffect(lEffect);
    else
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot set effect until Renderer has been initialized.");
}

INT SndManager::InitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator)
{
    // 0 when there is no renderer to set up the allocator.
    return m_pRenderer ? m_pRenderer->InitSoundMemoryAllocator(pAllocator) : 0;
}

bool SndManager::PostInitEngineConf()
{
    if (!m_pRenderer)
        return false;
    _tdstHwModuleInfo* Info = nullptr;
    unsigned int Count = 0;
    // The renderer describes its hardware modules and the virtual layer receives that description
    // together with the voice limit. Both must be in place before voices are shared out among the
    // modules.
    m_pRenderer->GetHwModuleInfo(&Info, &Count);
    CVirtualPlayer::SetHwModuleInfo(GetMaxAudibleVoices(), Info, Count);
    // The source module comes before the renderer's own step, and a failure here skips that step.
    if (!SND_fn_bInitSourceModule())
        return false;
    return m_pRenderer->PostInitEngineConf() == 1;
}

void SndManager::PostDesInitEngineConf()
{
    // The reverse order of PostInitEngineConf: the renderer first, then the source module, which
    // is released even without a renderer.
    if (m_pRenderer)
        m_pRenderer->PostDesInitEngineConf();
    SND_fn_vDesInitSourceModule();
}

void SndManager::Synchro()
{
    // The virtual layer is updated before the renderer whose voices it drives.
    CVirtualPlayer::Synchro();
    if (m_pRenderer)
        m_pRenderer->Synchro();
}

/*-----------------------------------------------------------------------------
	Multitrack track volumes.
-----------------------------------------------------------------------------*/

void SndManager::InitMTTrackVolumeArray(_tdstMTTrackVolume* pArray)
{
    // The empty state: UpdateTrackVolumes allocates the array when a first volume is stored.
    // Existing contents are not freed, so this is for a fresh record.
    pArray->prVolumes = nullptr;
    pArray->lCount = 0;
}

void SndManager::DesInitMTTrackVolumeArray(_tdstMTTrackVolume* pArray)
{
    // Returns the record to its empty state after freeing, so a later volume starts a new array.
    SND_fn_vFreeSnd(pArray->prVolumes);
    pArray->prVolumes = nullptr;
    pArray->lCount = 0;
}

void SndManager::UpdateTrackVolumes(SndReal rVol, INT lTrack, INT lChannel)
{
    _tdstMTTrackVolume* Record = SND_fn_pstGetMTTrackVolume(lChannel);
    // A multitrack has at most 8 tracks: a larger index from the data would
    // grow the array to any size.
    if (!Record || lTrack < 0 || lTrack >= SND_MAX_MT_TRACKS)
        return;
    // The array grows only as far as the track being set. With 2 entries and track 5, it gets 6:
    // entries 2, 3 and 4 become 0, entry 5 takes the volume and the count is 6.
    if (lTrack >= Record->lCount)
    {
        void* Grown = Record->prVolumes
                          ? SND_fn_pvReAllocSnd(Record->prVolumes, (unsigned int)(lTrack + 1) * sizeof(SndReal))
                          : SND_fn_pvMallocSnd((unsigned int)(lTrack + 1) * sizeof(SndReal));
        // When memory runs out, the record keeps its old array and count, and the new volume is
        // lost.
        if (!Grown)
            return;
        Record->prVolumes = static_cast<SndReal*>(Grown);
        for (INT i = Record->lCount; i < lTrack; i++)
            Record->prVolumes[i] = 0;
        Record->lCount = lTrack + 1;
    }
    Record->prVolumes[lTrack] = rVol;
}

void SndManager::ChangeTrackVolume(SndReal rVol, SndReal rFadeDuration, INT eFade, INT lTrack, INT lChannel)
{
    // The target volume is stored at once, without the fade, and apart from the voices, so it is
    // kept even when none is playing.
    UpdateTrackVolumes(rVol, lTrack, lChannel);
    // Every software voice with a path is told, whatever its channel; the channel is passed on for
    // the path to compare.
    for (_VOICE* Voice = m_pFirstVoice; Voice; Voice = Voice->pNext)
        if (Voice->bToolVoice && Voice->uVoice.stToolVoice.PathPtr)
            Voice->uVoice.stToolVoice.PathPtr->SetTrackVolume(rVol, rFadeDuration, eFade, lTrack, lChannel);
}

void SndManager::IndexedFadeTrack(SndReal rVol, SndReal rFadeDuration, INT eFade, INT lTrack, INT lChannel)
{
    // Reaches the same voices as ChangeTrackVolume but does not store the volume, so the channel's
    // record keeps its former value.
    for (_VOICE* Voice = m_pFirstVoice; Voice; Voice = Voice->pNext)
        if (Voice->bToolVoice && Voice->uVoice.stToolVoice.PathPtr)
            Voice->uVoice.stToolVoice.PathPtr->IndexedFadeTrack(rVol, rFadeDuration, eFade, lTrack, lChannel);
}

/*-----------------------------------------------------------------------------
	Resources.
-----------------------------------------------------------------------------*/

UBOOL SndManager::IsResourcePlayedByTools(const _tdstBlockResourceMem* pRes)
{
    return RPS2::IsResPlayedByTools(pRes);
}

UBOOL SndManager::IsResourceLoopingMultiTrack(const _tdstBlockResourceMem* pRes)
{
    // Null and other resource types are reported and count as not looping.
    if (!pRes)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid ressource.");
    else if (pRes->eType != TYPE_MULTITRACK)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not a multitrack.");
    else
        return pRes->uRes.stMultiTrack.bLoop != 0;
    return 0;
}

UBOOL SndManager::IsResourceLooping(const _tdstBlockResourceMem* pRes)
{
    // Null is read as type 0, the value that unloading leaves in a resource, so both end in the
    // error branch.
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_SILENCE:
        return 0;
    case TYPE_MULTITRACK:
        return IsResourceLoopingMultiTrack(pRes);
    case TYPE_SAMPLE:
        return RPS2::IsResLooping(pRes);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid resource type.");
        return 0;
    }
}

UBOOL SndManager::IsResourceReverbable(const _tdstBlockResourceMem* pRes)
{
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_SILENCE:
        return 0;
    case TYPE_MULTITRACK:
        // A multitrack has a field of its own for reverb, while a sample carries it as a flag bit.
        return pRes->uRes.stMultiTrack.lReverb != 0;
    case TYPE_SAMPLE:
        return (pRes->uRes.stSample.ulFlags & SND_SAMPLE_MODULE_FLAG) != 0;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not concerned by flag reverb.");
        return 0;
    }
}

_SND_tdstToolSourceFormat* SndManager::GetResourceToolSourceFormat(_tdstBlockResourceMem* pRes)
{
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_SILENCE:
        // Null is a normal answer for a silence, which has no data to read, and is not reported as
        // an error.
        return nullptr;
    case TYPE_MULTITRACK:
        // Points inside the resource, so it is valid only as long as the resource is, and changes
        // made through it reach the resource.
        return &pRes->uRes.stMultiTrack.stSource;
    case TYPE_SAMPLE:
        return &pRes->uRes.stSample.stSource;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Resource is not concerned by this function.");
        return nullptr;
    }
}

_WORD SndManager::GetResourceNbChannelMultiTrack(const _tdstBlockResourceMem* pRes)
{
    SND_ASSERT(pRes && pRes->eType == TYPE_MULTITRACK);
    if (!pRes || pRes->eType != TYPE_MULTITRACK)
        return 0;
    // The largest channel count among the tracks: tracks with 1, 2 and 1 channels give 2. Without
    // a track table the answer is 0.
    _WORD Most = 0;
    const _tdstMultiTrackResMem& M = pRes->uRes.stMultiTrack;
    for (DWORD i = 0; M.pTracks && i < M.ulNbTrackEntries; i++)
        Most = M.pTracks[i].uwNbChannels > Most ? M.pTracks[i].uwNbChannels : Most;
    return Most;
}

namespace
{
DWORD DiskWordAt(const _tdstBlockResourceDisk* pDisk, unsigned int ulOffset)
{
    DWORD Word;
    // Copied byte by byte because the record is a plain byte array, which need not be aligned for
    // a 32-bit read.
    std::memcpy(&Word, pDisk->aucBytes + ulOffset, 4);
    return Word;
}
} // namespace

UBOOL SndManager::LoadBinaryResourceMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem,
                                               char* pData)
{
    // The track table is not copied: the pointer leads into pData, at the offset stored in the
    // record, so that block must stay in memory as long as the resource is used.
    _tdstMultiTrackResMem& M = pMem->uRes.stMultiTrack;
    M.ulNbTrackEntries = DiskWordAt(pDisk, 32);
    // No tracks, no table: its offset may then point anywhere.
    M.pTracks = M.ulNbTrackEntries ? reinterpret_cast<const _tdstMTTrackInfo*>(pData + DiskWordAt(pDisk, 12)) : nullptr;
    ConvertResDiskToMemMultiTrack(pDisk, pMem, pData);
    return 1;
}

void SndManager::ConvertResDiskToMemMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem,
                                               char* pData)
{
    SND_ASSERT_MSG(DiskWordAt(pDisk, 4) == TYPE_MULTITRACK, "pResDisk->eType == TYPE_MULTITRACK");
    pMem->ulId = DiskWordAt(pDisk, 0);
    pMem->eType = (INT)DiskWordAt(pDisk, 4);
    pMem->rVolume = (SndReal)DiskWordAt(pDisk, 20);
    _tdstMultiTrackResMem& M = pMem->uRes.stMultiTrack;
    M.lChannel = (INT)DiskWordAt(pDisk, 24);
    M.ulBytesPerSecond = DiskWordAt(pDisk, 28);
    M.ulNbTracks = DiskWordAt(pDisk, 32);
    M.lReverb = (INT)DiskWordAt(pDisk, 36);
    M.bLoop = (INT)DiskWordAt(pDisk, 40);
    _SND_tdstToolSourceFormat& S = M.stSource;
    // Cleared first because the two branches below fill different fields: a streamed source keeps
    // a null data pointer, and one in memory keeps an empty file name.
    std::memset(&S, 0, sizeof(S));
    S.bStream = (INT)DiskWordAt(pDisk, 44);
    if (S.bStream)
    {
        // The name on disk may fill all 37 bytes with no terminator, so one is added after them.
        std::memcpy(S.szFileName, pDisk->aucBytes + 48, 37);
        S.szFileName[37] = 0;
        S.ulFileOffset = DiskWordAt(pDisk, 88);
    }
    else
        S.pvData = pData;
    S.ulBytesPerSecond = M.ulBytesPerSecond;
    // The sizes are read alike for both kinds, streamed or in memory.
    S.ulNbBytes = DiskWordAt(pDisk, 96);
    S.ulNbFrames = DiskWordAt(pDisk, 100);
}

UBOOL SndManager::LoadBinaryResourceSilence(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem)
{
    // A silence has only a duration and no data, so nothing here depends on a data block staying
    // loaded.
    pMem->ulId = DiskWordAt(pDisk, 0);
    pMem->eType = (INT)DiskWordAt(pDisk, 4);
    pMem->rVolume = (SndReal)DiskWordAt(pDisk, 20);
    pMem->uRes.stSilence.rDuration = (SndReal)DiskWordAt(pDisk, 24);
    return 1;
}

void SndManager::UnloadResourceBinary(_tdstBlockResourceMem* pMem)
{
    switch (pMem->eType)
    {
    case TYPE_SILENCE:
        pMem->eType = 0;
        break;
    case TYPE_MULTITRACK:
        // Both unload calls below pass 0 for bFree, so the data is not freed with the single
        // resource; only the pointers and the type are reset.
        UnloadResourceMultiTrack(pMem, 0);
        break;
    case TYPE_SAMPLE:
        UnloadResourceSample(pMem, 0);
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "This resource should not be treated here.");
    }
}

void SndManager::UnloadResourceSample(_tdstBlockResourceMem* pMem, UBOOL bFree)
{
    _SND_tdstToolSourceFormat& S = pMem->uRes.stSample.stSource;
    // Worked out before the renderer gets the resource, since UnLoadRes is given a writable record
    // and could change the flags read here.
    const bool InMemoryTools = (pMem->uRes.stSample.ulFlags & SND_SAMPLE_TOOLS) && !S.bStream;
    if (m_pRenderer)
        m_pRenderer->UnLoadRes(pMem, bFree);
    else
        pMem->eType = 0;
    if (InMemoryTools)
    {
        // Freed only on request, but the pointer is cleared either way, so an unloaded resource
        // can't lead back to its old data.
        if (bFree)
            SND_fn_vFreeSnd(S.pvData);
        S.pvData = nullptr;
    }
}

void SndManager::UnloadResourceMultiTrack(_tdstBlockResourceMem* pMem, UBOOL bFree)
{
    _SND_tdstToolSourceFormat& S = pMem->uRes.stMultiTrack.stSource;
    // Only a loaded resource held in memory has data to free; a streamed one has just a file name
    // and an offset.
    if (bFree && pMem->bIsLoaded && !S.bStream)
        SND_fn_vFreeSnd(S.pvData);
    if (!S.bStream)
        S.pvData = nullptr;
    // Type 0 marks the record as empty, and the type switches above then report it as invalid.
    pMem->eType = 0;
}
