/*
 * Holds the table of sound object types, each type's list of object volumes and the list of volume
 * lines, and passes on kill, pause and resume requests. Volume readers fall back to type 0, so
 * init_object_type has to run before other types are added. Immediate and timed changes meet in
 * one fade record: setters write its target, and EvaluateFade works out the present level and
 * closes a fade whose time is over. No periodic step does this here, so a finished fade keeps its
 * timer until it is read, replaced or removed.
 */
#include "sound/core/SndObjectType.h"

#include "sound/core/SndAsso.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndThread.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndTimer.h"

// Reallocated for each added type, so a pointer or reference into it holds only until the next
// SND_fn_lAddSoundObjectType; keep the index instead. Records must stay plain data with no pointer
// into themselves.
_SND_tdstTypeObjectSoundInfo* g_d_pstTypeObjectSoundInfos = nullptr;

namespace
{
INT gs_lNbObjectTypes = 0;

// This list owns the volume lines. Types keep bare pointers to them, so a line must outlive the
// types that use it.
_SND_tdstVolumeLine* gs_pFirstVolumeLine = nullptr;
_SND_tdstVolumeLine* gs_pLastVolumeLine = nullptr;
INT gs_ulNbVolumeLines = 0;

void fn_rRetObjectSoundSndVectorFloatDefault(INT, _SND_tdstVectorFloat* pOut)
{
    if (pOut)
        *pOut = {0.0f, 0.0f, 0.0f};
}
void fn_vRetObjectSoundExtraCoefDefault(INT, const _SND_tdstBlockEvent*, FLOAT* pPitch, FLOAT* pPan, FLOAT* pVolume)
{
    for (FLOAT* p : {pPitch, pPan, pVolume})
        if (p)
            *p = 1.0f;
}
INT fn_lRetObjectSoundSwitchDefault(INT, INT)
{
    return 0;
}
// Gives 0, not the -1 that marks an invalid parameter, so an object without this callback reads as
// a valid 0.
INT fn_vRetObjectSoundMultiLayerDefault(INT, INT, INT)
{
    return 0;
}
UBOOL fn_bRetObjectSoundMicroLinkDefault(INT, INT)
{
    return 1;
}
void fn_rRetChannelSoundSndVectorFloatDefault(INT, INT, _SND_tdstVectorFloat* pOut)
{
    if (pOut)
        *pOut = {0.0f, 0.0f, 0.0f};
}
UBOOL fn_bRetChannelSoundActiveDefault(INT, INT)
{
    return 1;
}

const _SND_tdstChannelSoundInfos g_astChannelSoundInfosDefault = {
    fn_rRetChannelSoundSndVectorFloatDefault, fn_rRetChannelSoundSndVectorFloatDefault,
    fn_bRetChannelSoundActiveDefault, 1};

// Puts a default in place of each null, so these entries can be called without a test. In and Out
// may be the same struct, as in SndObjectType, because each entry is read before it is written.
// The info and roll-off callbacks lie outside this struct and get no default.
void fn_vUpdateTypeObjectSoundInfos(_SND_tdstAllRetSoundObject& Out, const _SND_tdstAllRetSoundObject& In)
{
    Out = In;
    Out.pfnPosition = In.pfnPosition ? In.pfnPosition : fn_rRetObjectSoundSndVectorFloatDefault;
    Out.pfnSpeed = In.pfnSpeed ? In.pfnSpeed : fn_rRetObjectSoundSndVectorFloatDefault;
    Out.pfnExtraCoef = In.pfnExtraCoef ? In.pfnExtraCoef : fn_vRetObjectSoundExtraCoefDefault;
    Out.pfnSwitch = In.pfnSwitch ? In.pfnSwitch : fn_lRetObjectSoundSwitchDefault;
    Out.pfnMultiLayer = In.pfnMultiLayer ? In.pfnMultiLayer : fn_vRetObjectSoundMultiLayerDefault;
    Out.pfnMicroLink = In.pfnMicroLink ? In.pfnMicroLink : fn_bRetObjectSoundMicroLinkDefault;
    for (SND_td_pfn_vRetObjectSoundVector& Axis : Out.apfnAxis)
        Axis = Axis ? Axis : fn_rRetObjectSoundSndVectorFloatDefault;
}

// The record of a type index inside the table, else null.
_SND_tdstTypeObjectSoundInfo* TypeAt(INT lType)
{
    if (!g_d_pstTypeObjectSoundInfos || lType < 0 || lType >= gs_lNbObjectTypes)
        return nullptr;
    return &g_d_pstTypeObjectSoundInfos[lType];
}

// Only reports a level outside the range; it neither clamps nor returns a result, so callers go on
// with the value they had.
void CheckVolume(SndReal rVolume)
{
    if (rVolume < C_SOUNDVOL_MINI_DB || rVolume > C_SOUNDVOL_MAXI_DB)
        _snd_assert_message("M_RealToOruFloatSnd(fNewVolume) >= C_SOUNDVOL_MINI_DB && "
                            "M_RealToOruFloatSnd(fNewVolume) <= C_SOUNDVOL_MAXI_DB",
                            __FILE__, __LINE__, "The volume must be comprise between -96.0 and 0.0 dB");
}

// Stops a fade: its timer destroyed, the fields cleared.
void EndFade(_SND_tdstVolumeFade& Fade)
{
    if (Fade.lFadeTimer != SND_C_INVALID_VALUE)
        SND_fn_vDestroyTimer(Fade.lFadeTimer);
    // Resetting the handle lets EndFade run twice without destroying the timer twice. The start
    // and target volumes are kept, so after an early stop the target still holds the level aimed
    // at.
    Fade.lFadeTimer = SND_C_INVALID_VALUE;
    Fade.ucFadeState = 0;
    Fade.rFadeDuration = 0;
    Fade.rTimeOffset = 0;
    Fade.eFadeType = 0;
}

// The level of a fade now; a fade whose time is over ends here.
SndReal EvaluateFade(_SND_tdstVolumeFade& Fade, UBOOL bEvaluate)
{
    // With bEvaluate 0 the answer is the target, even in mid-fade, and nothing changes.
    if (!Fade.ucFadeState || !bEvaluate)
        return Fade.rTargetVolume;
    const SndReal t = SND_fn_rGetCurrentTime(Fade.lFadeTimer) + Fade.rTimeOffset;
    // Both times are in 1/65536 s: 1 s into a 4 s fade compares 65536 with 262144 and gives the
    // curve a ratio of one quarter. The strict test also keeps a zero duration away from the
    // division.
    if (t < Fade.rFadeDuration)
        return fn_rGetVolFadeAttenuationFromTo(SND_fn_rDivRealRealQuickSnd(t, Fade.rFadeDuration), Fade.eFadeType,
                                               Fade.rStartVolume, Fade.rTargetVolume);
    EndFade(Fade);
    Fade.rStartVolume = Fade.rTargetVolume;
    return Fade.rTargetVolume;
}

void SetImmediate(_SND_tdstVolumeFade& Fade, SndReal rVolume)
{
    // Both fields are tested because StartFade comes here with the state set but no timer when the
    // timer could not be created.
    if (Fade.ucFadeState || Fade.lFadeTimer != SND_C_INVALID_VALUE)
        EndFade(Fade);
    Fade.rStartVolume = rVolume;
    Fade.rTargetVolume = rVolume;
}

_SND_tdstObjectVolume* FindObject(_SND_tdstTypeObjectSoundInfo& Type, INT lObject)
{
    for (_SND_tdstObjectVolume* O = Type.pFirstObject; O; O = O->pNext)
        if (O->lObject == lObject)
            return O;
    return nullptr;
}

// Callers try FindObject first, which keeps one record per id in a type's list. pNext is not set
// here, so the record has to come cleared from SndNewRecord.
_SND_tdstObjectVolume* AppendObject(_SND_tdstTypeObjectSoundInfo& Type, INT lObject)
{
    _SND_tdstObjectVolume* O = SndNewRecord<_SND_tdstObjectVolume>();
    if (!O)
        return nullptr;
    O->lObject = lObject;
    // A cleared field would hold 0, which is not the no-timer value, and EndFade would then try to
    // destroy timer 0.
    O->stFade.lFadeTimer = SND_C_INVALID_VALUE;
    O->pPrev = Type.pLastObject;
    (Type.pLastObject ? Type.pLastObject->pNext : Type.pFirstObject) = O;
    Type.pLastObject = O;
    Type.lNbObjects++;
    return O;
}

void RemoveObject(_SND_tdstTypeObjectSoundInfo& Type, _SND_tdstObjectVolume* O)
{
    // The timer goes before the record, since freeing the record first would lose its handle.
    EndFade(O->stFade);
    (O->pPrev ? O->pPrev->pNext : Type.pFirstObject) = O->pNext;
    (O->pNext ? O->pNext->pPrev : Type.pLastObject) = O->pPrev;
    Type.lNbObjects--;
    SND_fn_vFreeSnd(O);
}

// Starts a timed fade from Start to the fade's target; without a timer the
// target is applied at once.
void StartFade(_SND_tdstVolumeFade& Fade, SndReal rStart, FLOAT fSeconds, INT eFadeType, const char* szTimerError)
{
    // The caller must already have set rTargetVolume and ended the previous fade: the target is
    // read below, and the timer handle is overwritten without a check.
    Fade.rStartVolume = rStart;
    // Seconds become 16.16 fixed point: 1.5 s is stored as 98304.
    Fade.rFadeDuration = SndFloatToInt(fSeconds * 65536.0f);
    Fade.rTimeOffset = 0;
    Fade.eFadeType = eFadeType;
    // Equal levels give 2, so the state is nonzero either way and the fade lasts its full time
    // even when the level does not move.
    Fade.ucFadeState = rStart < Fade.rTargetVolume ? 1 : 2;
    Fade.lFadeTimer = SND_fn_lCreateTimer();
    if (Fade.lFadeTimer == SND_C_INVALID_VALUE)
    {
        SND_ASSERT_MSG(false, szTimerError);
        SetImmediate(Fade, Fade.rTargetVolume);
    }
}

SndReal FloatVolume(FLOAT fVolume)
{
    return M_OruFloatToRealSnd(fVolume);
}
} // namespace

INT SndObjectTypeCount()
{
    return gs_lNbObjectTypes;
}

const _SND_tdstTypeObjectSoundInfo& SndObjectType(INT lType)
{
    // Built once, on the first call, and returned while no type exists. Passing the empty
    // callbacks as both source and destination fills every entry with its default.
    static _SND_tdstTypeObjectSoundInfo Default = [] {
        _SND_tdstTypeObjectSoundInfo T = {};
        fn_vUpdateTypeObjectSoundInfos(T.stCallbacks, T.stCallbacks);
        T.stChannel = g_astChannelSoundInfosDefault;
        T.fadeInfo.lFadeTimer = SND_C_INVALID_VALUE;
        return T;
    }();
    const _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        Type = TypeAt(0);
    return Type ? *Type : Default;
}

// Adds type 0 from empty callbacks. It has to come first, since index 0 is what the lookups fall
// back on.
void init_object_type()
{
    gs_lNbObjectTypes = 0;
    const _SND_tdstAllRetSoundObject None = {};
    SND_fn_lAddSoundObjectType(&None, 0);
}

void desinit_object_type()
{
    for (INT i = 0; i < gs_lNbObjectTypes; i++)
    {
        _SND_tdstTypeObjectSoundInfo& Type = g_d_pstTypeObjectSoundInfos[i];
        EndFade(Type.fadeInfo);
        // RemoveObject moves pFirstObject on, which ends the loop, and destroys each object's fade
        // timer; freeing the table alone would leave both records and timers behind.
        while (Type.pFirstObject)
            RemoveObject(Type, Type.pFirstObject);
    }
    SND_fn_vFreeSnd(g_d_pstTypeObjectSoundInfos);
    g_d_pstTypeObjectSoundInfos = nullptr;
    gs_lNbObjectTypes = 0;
}

void desinit_volume_lines()
{
    while (gs_pFirstVolumeLine)
    {
        _SND_tdstVolumeLine* Next = gs_pFirstVolumeLine->pNext;
        SND_fn_vFreeSnd(gs_pFirstVolumeLine);
        gs_pFirstVolumeLine = Next;
    }
    gs_pLastVolumeLine = nullptr;
    gs_ulNbVolumeLines = 0;
}

// Returns the new type's index, or -1 for null callbacks or a failed allocation. Types are not
// removed singly, so an index holds until desinit_object_type.
INT SND_fn_lAddSoundObjectType(const _SND_tdstAllRetSoundObject* pCallbacks, INT hVolumeLine)
{
    if (!pCallbacks)
    {
        SND_ASSERT_MSG(false, "Parameter ptrfct cannot be NULL.");
        return -1;
    }
    // The result is tested before it reaches the global, so a failed growth leaves the old pointer
    // and the count as they were.
    void* Grown = SND_fn_pvReAllocSnd(g_d_pstTypeObjectSoundInfos,
                                      (unsigned int)((gs_lNbObjectTypes + 1) * sizeof(_SND_tdstTypeObjectSoundInfo)));
    if (!Grown)
        return -1;
    g_d_pstTypeObjectSoundInfos = static_cast<_SND_tdstTypeObjectSoundInfo*>(Grown);
    _SND_tdstTypeObjectSoundInfo& Type = g_d_pstTypeObjectSoundInfos[gs_lNbObjectTypes];
    // Memory gained by growing has no defined content, so the record is cleared before its fields
    // are set.
    Type = {};
    Type.fadeInfo.lFadeTimer = SND_C_INVALID_VALUE;
    fn_vUpdateTypeObjectSoundInfos(Type.stCallbacks, *pCallbacks);
    Type.stChannel = g_astChannelSoundInfosDefault;
    Type.pVolumeLine = SndIsRecordHandle(hVolumeLine) ? SndFromHandle<_SND_tdstVolumeLine>(hVolumeLine) : nullptr;
    return gs_lNbObjectTypes++;
}

// Type 0 and indexes outside the table are ignored, here and in the roll-off setter below.
void SND_fn_vSetRetInfoSoundObjectType(INT lType, SND_td_pfn_vRetObjectSoundInfo pfn)
{
    if (lType >= 1 && lType < gs_lNbObjectTypes)
        g_d_pstTypeObjectSoundInfos[lType].pfnInfo = pfn;
}

void SND_fn_vSetRetRollOffSoundObjectType(INT lType, SND_td_pfn_bRetObjectSoundRollOff pfn)
{
    if (lType >= 1 && lType < gs_lNbObjectTypes)
        g_d_pstTypeObjectSoundInfos[lType].pfnRollOff = pfn;
}

void SetLastEventForSoundObjectType(INT lType, const _SND_tdstBlockEvent* pEvent)
{
    if (_SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType))
        Type->pLastEvent = pEvent;
}

void ForgetLastEventForSoundObjectTypes(const _SND_tdstBlockEvent* pEvent)
{
    // Several types may share the same last event, so the search goes on after a match.
    for (INT i = 0; i < gs_lNbObjectTypes; i++)
        if (g_d_pstTypeObjectSoundInfos[i].pLastEvent == pEvent)
            g_d_pstTypeObjectSoundInfos[i].pLastEvent = nullptr;
}

/*-----------------------------------------------------------------------------
	Type and object volumes.
-----------------------------------------------------------------------------*/

void ChangeVolumeForType(INT lType, SndReal rVolume)
{
    if (_SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType))
        SetImmediate(Type->fadeInfo, rVolume);
}

void ChangeVolumeForTypeWithFade(INT lType, SndReal rVolume, FLOAT fSeconds, INT eFadeType)
{
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        return;
    if (fSeconds == 0.0f)
    {
        ChangeVolumeForType(lType, rVolume);
        return;
    }
    _SND_tdstVolumeFade& Fade = Type->fadeInfo;
    const bool Fading = Fade.ucFadeState != 0;
    // Read before EndFade, which clears the times this level is worked out from. Starting from it
    // lets a new fade take over a running one without a jump.
    const SndReal Current = EvaluateFade(Fade, 1);
    const SndReal Start = Fade.ucFadeState ? Current : (Fading ? Current : Fade.rTargetVolume);
    if (Fade.lFadeTimer != SND_C_INVALID_VALUE)
        EndFade(Fade);
    Fade.rTargetVolume = rVolume;
    SND_ASSERT_MSG(Fade.lFadeTimer == SND_C_INVALID_VALUE, "Timer leak");
    StartFade(Fade, Start, fSeconds, eFadeType, "ChangeVolumeForTypeWithFade> Error while creating timer.");
}

// An unknown index reads type 0. With bEvaluate set, the read can end a finished fade and so
// change the type's state.
SndReal GetDynamicVolumeForType(INT lType, UBOOL bEvaluate)
{
    if (!g_d_pstTypeObjectSoundInfos)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid type object info.");
        return 0;
    }
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        Type = TypeAt(0);
    return EvaluateFade(Type->fadeInfo, bEvaluate);
}

void ChangeVolumeForObject(INT lObject, INT lType, SndReal rVolume)
{
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        return;
    _SND_tdstObjectVolume* O = FindObject(*Type, lObject);
    // An object with no record counts as 0 dB, so setting 0 deletes the record, and its fade with
    // it, instead of storing the value.
    if (rVolume == 0)
    {
        if (O)
            RemoveObject(*Type, O);
        return;
    }
    if (!O && !(O = AppendObject(*Type, lObject)))
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot change volume for object, out of memory.");
        return;
    }
    SetImmediate(O->stFade, rVolume);
}

void ChangeVolumeForObjectWithFade(INT lObject, INT lType, SndReal rVolume, FLOAT fSeconds, INT eFadeType)
{
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        return;
    if (fSeconds == 0.0f)
    {
        ChangeVolumeForObject(lObject, lType, rVolume);
        return;
    }
    // Has to come before FindObject: this read deletes the record when a fade to 0 dB has just
    // ended, and a pointer taken earlier would be left dangling.
    const SndReal Current = GetDynamicVolumeForObject(lObject, lType, 1);
    _SND_tdstObjectVolume* O = FindObject(*Type, lObject);
    if (!O)
    {
        if (!(O = AppendObject(*Type, lObject)))
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY,
                                 "ChangeVolumeForObjectWithFade> Cannot change volume for object, out of memory.");
            return;
        }
    }
    else if (O->stFade.rTargetVolume == rVolume)
    {
        // The level asked for is already the target, so it applies at once and a fade toward it is
        // cut short, not restarted.
        ChangeVolumeForObject(lObject, lType, rVolume);
        return;
    }
    else
        EndFade(O->stFade);
    O->stFade.rTargetVolume = rVolume;
    StartFade(O->stFade, Current, fSeconds, eFadeType, "ChangeVolumeForObjectWithFade> Error while creating timer.");
    // No state after StartFade means the timer failed and the target was applied directly. At 0 dB
    // the record is then dropped here, as no fade end will come to do it.
    if (!O->stFade.ucFadeState && rVolume == 0)
        RemoveObject(*Type, O);
}

SndReal GetDynamicVolumeForObject(INT lObject, INT lType, UBOOL bEvaluate)
{
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type && !(Type = TypeAt(0)))
        return 0;
    _SND_tdstObjectVolume* O = FindObject(*Type, lObject);
    if (!O)
        return 0;
    const bool Fading = O->stFade.ucFadeState != 0;
    const SndReal Volume = EvaluateFade(O->stFade, bEvaluate);
    // Only a fade that ended in this very call at 0 dB drops its record, and Volume was copied out
    // first.
    if (Fading && !O->stFade.ucFadeState && Volume == 0)
        RemoveObject(*Type, O);
    return Volume;
}

void ResetVolumeForObject(INT lObject, INT lType)
{
    _SND_tdstTypeObjectSoundInfo* Type = TypeAt(lType);
    if (!Type)
        return;
    if (_SND_tdstObjectVolume* O = FindObject(*Type, lObject))
        RemoveObject(*Type, O);
}

void SND_fn_vChangeVolumeSoundObjectType(INT lType, FLOAT fVolume)
{
    const SndReal Volume = FloatVolume(fVolume);
    CheckVolume(Volume);
    ChangeVolumeForType(lType, Volume);
    SND_fn_vSynchroSound();
}

void SND_fn_vChangeVolumeAllSoundObjectTypes(FLOAT fVolume)
{
    // -1 matches no index, so type 0 and all the others are changed.
    SND_fn_vChangeVolumeAllSoundObjectTypesButOne(-1, fVolume);
}

void SND_fn_vChangeVolumeAllSoundObjectTypesButOne(INT lTypeExcluded, FLOAT fVolume)
{
    const SndReal Volume = FloatVolume(fVolume);
    CheckVolume(Volume);
    for (INT i = 0; i < gs_lNbObjectTypes; i++)
        if (i != lTypeExcluded)
            ChangeVolumeForType(i, Volume);
    // One engine update after the loop serves all the types; the public single-type setter would
    // run one for each.
    SND_fn_vSynchroSound();
}

FLOAT SND_fn_fGetVolumeSoundObjectType(INT lType)
{
    // Reads the target, not the level of the moment: during a fade from 0 to -20 dB this gives -20
    // throughout.
    return M_RealToOruFloatSnd(GetDynamicVolumeForType(lType, 0));
}

void SND_fn_vChangeVolumeSoundObject(INT lObject, INT lType, FLOAT fVolume)
{
    const SndReal Volume = FloatVolume(fVolume);
    CheckVolume(Volume);
    ChangeVolumeForObject(lObject, lType, Volume);
    SND_fn_vSynchroSound();
}

/*-----------------------------------------------------------------------------
	Volume lines.
-----------------------------------------------------------------------------*/

INT SND_fn_lAddSoundVolumeLine()
{
    // The volume is not set here, so a cleared record starts the line at 0 dB. A return of 0 means
    // out of memory.
    _SND_tdstVolumeLine* Line = SndNewRecord<_SND_tdstVolumeLine>();
    if (!Line)
        return 0;
    Line->pPrev = gs_pLastVolumeLine;
    (gs_pLastVolumeLine ? gs_pLastVolumeLine->pNext : gs_pFirstVolumeLine) = Line;
    gs_pLastVolumeLine = Line;
    gs_ulNbVolumeLines++;
    return SndHandleOf(Line);
}

void SND_fn_vSetSoundVolumeLine(INT hLine, FLOAT fVolume)
{
    const SndReal Volume = FloatVolume(fVolume);
    CheckVolume(Volume);
    // A handle that fails the test changes no line, but the engine update still runs.
    if (SndIsRecordHandle(hLine))
        SndFromHandle<_SND_tdstVolumeLine>(hLine)->rVolume = Volume;
    SND_fn_vSynchroSound();
}

FLOAT SND_fn_fGetSoundVolumeLine(INT hLine)
{
    // A refused handle gives 0.0, the same as a line at full level, so the result cannot tell them
    // apart.
    return SndIsRecordHandle(hLine) ? M_RealToOruFloatSnd(SndFromHandle<_SND_tdstVolumeLine>(hLine)->rVolume) : 0.0f;
}

INT SndVolumeLineCount()
{
    return gs_ulNbVolumeLines;
}

/*-----------------------------------------------------------------------------
	Kill, pause and resume.
-----------------------------------------------------------------------------*/

void SND_fn_vKillAllSoundObjects(INT lType)
{
    fn_vKillAllSoundObjectsWithFade(lType, 0.0f, 0);
}

void fn_vKillAllSoundObjectsWithFade(INT lType, FLOAT fSeconds, INT eFadeType)
{
    SND_ENTER_CRITICAL();
    StopObjectTypeWithFade(lType, M_OruFloatToRealSnd(fSeconds), eFadeType);
    // The type goes back to 0 dB at once, even when the stop is given a fade time, and a volume
    // fade running on the type is dropped. Object volumes are not reset here.
    ChangeVolumeForType(lType, 0);
    SND_QUIT_CRITICAL();
}

void SND_fn_vKillAllSoundObjectTypes()
{
    fn_vKillAllSoundObjectTypesWithFade(0.0f, 0);
}

void fn_vKillAllSoundObjectTypesWithFade(FLOAT fSeconds, INT eFadeType)
{
    SND_ENTER_CRITICAL();
    StopAllSoundObjectsWithFade(M_OruFloatToRealSnd(fSeconds), eFadeType);
    for (INT i = 0; i < gs_lNbObjectTypes; i++)
        ChangeVolumeForType(i, 0);
    SND_QUIT_CRITICAL();
}

void SND_fn_vKillAllSoundObjectTypesButOne(INT lType)
{
    fn_vKillAllSoundObjectTypesButOneWithFade(lType, 0.0f, 0);
}

void fn_vKillAllSoundObjectTypesButOneWithFade(INT lType, FLOAT fSeconds, INT eFadeType)
{
    SND_ENTER_CRITICAL();
    // No type volume is reset here, unlike in the two kill functions above.
    StopAllButOneTypeWithFade(lType, M_OruFloatToRealSnd(fSeconds), eFadeType);
    SND_QUIT_CRITICAL();
}

void SND_fn_vPauseAllSoundObjectTypes()
{
    // Without an initialised engine the call returns before entering the critical section, as the
    // other pause and resume calls do.
    if (!SND_g_bInitDoneSound)
        return;
    SND_ENTER_CRITICAL();
    // -1 is no type index; it stands for all types at once.
    PauseAssoOfType(-1);
    SND_QUIT_CRITICAL();
}

void SND_fn_vResumeAllSoundObjectTypes()
{
    if (!SND_g_bInitDoneSound)
        return;
    SND_ENTER_CRITICAL();
    ResumeAssoOfType(-1);
    SND_QUIT_CRITICAL();
}

void SND_fn_vPauseSoundObjectType(INT lType)
{
    if (!SND_g_bInitDoneSound)
        return;
    SND_ENTER_CRITICAL();
    PauseAssoOfType(lType);
    SND_QUIT_CRITICAL();
}

void SND_fn_vResumeSoundObjectType(INT lType)
{
    if (!SND_g_bInitDoneSound)
        return;
    SND_ENTER_CRITICAL();
    ResumeAssoOfType(lType);
    SND_QUIT_CRITICAL();
}
