/*
 * Turns events sent by the game into sound work and answers questions about running requests. A
 * request passes the checks in fn_lSendSoundRequestOnChannelWithFadeIn and goes to CreateAsso,
 * which chooses by event type between building an association and acting at once. The handle it
 * returns is later used with GetAsso to stop the sound or ask about it. Sending, stopping and
 * unloading change the association list inside the sound critical section.
 */
#include "sound/core/SndEvent.h"

#include "sound/core/SndAsso.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndThread.h"

namespace
{
// Next handle to give out. It is unsigned, so counting past 0x7FFFFFFF is well defined and later
// handles come out as negative INTs.
DWORD gs_ulNextHandle = 1;

// Events that act at once: no association.
void SendEventStop(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent)
{
    // Word 2 is the event to stop, word 3 the fade duration in fixed point and word 4 the fade
    // type.
    StopSoundEventWithFade(lObject, lType, SndEvtEvent(pEvent, 2), (SndReal)SndEvtWord(pEvent, 3),
                           (INT)SndEvtWord(pEvent, 4));
}

void SendEventStopAll(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent)
{
    // There is no target event here, so the fade words start at 2 instead of 3.
    StopAllSoundWithFade(lObject, lType, (SndReal)SndEvtWord(pEvent, 2), (INT)SndEvtWord(pEvent, 3));
}

void SendEventChangeVolume(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent)
{
    SndReal Duration = (SndReal)SndEvtWord(pEvent, 4);
    INT FadeType = (INT)SndEvtWord(pEvent, 5);
    // The marker is compared as a raw fixed-point value, -65536 for -1.0. It replaces the fade
    // type as well, so the event's own word 5 is ignored in that case.
    if (Duration == SND_M_USE_DEFAULT_FADEDURATION)
    {
        Duration = SND_fn_rGetDefaultEventFadeChangeVolumeDur();
        FadeType = SND_fn_eGetDefaultEventFadeChangeVolumeType();
    }
    const SndReal Volume = (SndReal)SndEvtWord(pEvent, 3);
    const INT Track = (INT)SndEvtWord(pEvent, 6);
    // A track number other than -1 sends the change to that track alone. This call takes the
    // duration in fixed point, while the two calls further down take float seconds.
    if (Track != -1)
    {
        SND_fn_vChangeTrackVolumeSnd(Volume, Duration, FadeType, Track, (INT)SndEvtWord(pEvent, 7));
        return;
    }
    const FLOAT Seconds = M_RealToOruFloatSnd(Duration);
    // A non-zero word 2 applies the change to the whole object type and leaves lObject unused;
    // zero limits it to this object.
    if (SndEvtWord(pEvent, 2))
        ChangeVolumeForTypeWithFade(lType, Volume, Seconds, FadeType);
    else
        ChangeVolumeForObjectWithFade(lObject, lType, Volume, Seconds, FadeType);
    SND_fn_vSynchroSound();
}

void ReportNotLoaded(const _SND_tdstBlockEvent* pEvent)
{
    SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "Zivez3A cannot play event 0x%x; event is not loaded.", pEvent->ulId);
}
} // namespace

_tdstBlockResourceMem* SndEvtRes(const _SND_tdstBlockEvent* pEvent, INT n)
{
    return SndResAt(SndEvtWord(pEvent, n));
}

const _SND_tdstBlockEvent* SndEvtEvent(const _SND_tdstBlockEvent* pEvent, INT n)
{
    const DWORD Addr = SndEvtWord(pEvent, n);
    return Addr ? Addr32ToPtr<const _SND_tdstBlockEvent>(Addr) : nullptr;
}

bool SndIsPlayEvent(INT eType)
{
    // The range test relies on pitch, volume and pan having consecutive values, 5 to 7. Type 8, an
    // effect, falls outside it, and type 9 needs its own test.
    return eType == EVT_SON_PLAY || (eType >= EVT_SON_PITCH && eType <= EVT_SON_PAN) || eType == EVT_SON_EXTRA;
}

_tdstBlockResourceMem* GetResHi(const _SND_tdstBlockEvent* pEvent)
{
    // Word 2 means something else for other types, such as the event to stop or an effect number,
    // so it is read as a resource for play kinds only.
    return SndIsPlayEvent(pEvent->eType) ? SndEvtRes(pEvent, 2) : nullptr;
}

INT GenerateNewSoundHandle()
{
    const INT Handle = (INT)gs_ulNextHandle;
    gs_ulNextHandle++;
    // After 0xFFFFFFFE has been given out the counter would reach 0xFFFFFFFF, which is -1 as an
    // INT and means a refused request. It restarts at 1, which also keeps it off 0, the value for
    // a failed creation.
    if (gs_ulNextHandle == 0xFFFFFFFFu)
        gs_ulNextHandle = 1;
    return Handle;
}

void SndSetNextSoundHandle(INT hNext)
{
    // The value is handed out unchanged by the next GenerateNewSoundHandle, so it must be neither
    // 0 nor -1, which senders read as failures.
    gs_ulNextHandle = (DWORD)hNext;
}

// Returns 1 on success and 0 on failure. Success with *ppOut still null means that the event acted
// at once and left nothing to add to the list, so callers must test both.
INT CreateAsso(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
               FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut)
{
    *ppOut = nullptr;
    if (!(pEvent->ulFlags & SND_EVT_LOADED))
    {
        ReportNotLoaded(pEvent);
        return 0;
    }
    switch (pEvent->eType)
    {
    case EVT_SON_PLAY:
    case EVT_SON_PITCH:
    case EVT_SON_VOLUME:
    case EVT_SON_PAN:
    case EVT_SON_EXTRA:
        return CreateAssoPlay(lChannel, lObject, lType, pEvent, lReserved, fSeconds, eFadeType, pParam, ppOut);
    case EVT_SON_STOP_N_GO:
        return CreateAssoStopNGo(lChannel, lObject, lType, pEvent, lReserved, fSeconds, eFadeType, pParam, ppOut);
    case EVT_SON_SWITCH:
        return CreateAssoSwitch(lChannel, lObject, lType, pEvent, lReserved, fSeconds, eFadeType, pParam, ppOut);
    case EVT_SON_STOP:
        SendEventStop(lObject, lType, pEvent);
        return 1;
    case EVT_SON_STOP_ALL:
        SendEventStopAll(lObject, lType, pEvent);
        return 1;
    case EVT_SON_EFFET:
        SND_fn_vSetSoundEffect((INT)SndEvtWord(pEvent, 2));
        return 1;
    case EVT_SON_CHANGE_VOLUME:
        SendEventChangeVolume(lObject, lType, pEvent);
        return 1;
    default:
        SND_fn_vDisplayError(SND_ERR_UNKNOWN_EVENT, "Unknown sound event type.");
        return 0;
    }
}

INT SND_fn_lSendSoundRequestOnChannel(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent,
                                      INT lReserved)
{
    return fn_lSendSoundRequestOnChannelWithFadeIn(lChannel, lObject, lType, pEvent, lReserved, 0.0f, 0);
}

INT fn_lSendSoundRequestOnChannelWithFadeIn(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent,
                                            INT lReserved, FLOAT fSeconds, INT eFadeType)
{
    if (!SND_g_bInitDoneSound || !pEvent)
        return -1;
    // Tested here before entering the critical section so that an unloaded event gives -1; the
    // same test inside CreateAsso would end as 0.
    if (!(pEvent->ulFlags & SND_EVT_LOADED))
    {
        ReportNotLoaded(pEvent);
        return -1;
    }
    SND_ENTER_CRITICAL();
    ASSOCIATION_DESCRIPTION_* Asso = nullptr;
    INT Handle = 0;
    if (CreateAsso(lChannel, lObject, lType, pEvent, lReserved, fSeconds, eFadeType, nullptr, &Asso))
    {
        if (Asso)
        {
            AddAsso(Asso);
            Handle = Asso->lHandle;
        }
        else
            Handle = GenerateNewSoundHandle();
    }
    // The event is remembered for its object type even when its creation failed. The pointer is
    // kept beyond this call, which is why unloading has to make the types forget it.
    SetLastEventForSoundObjectType(lType, pEvent);
    SND_QUIT_CRITICAL();
    return Handle;
}

void SND_fn_vStopSoundRequest(INT hSound)
{
    fn_vStopSoundRequestWithFade(hSound, 0.0f, 0);
}

void fn_vStopSoundRequestWithFade(INT hSound, FLOAT fSeconds, INT eFadeType)
{
    SND_ENTER_CRITICAL();
    // A handle without an association is ignored. The seconds become fixed point, so 1.5 is passed
    // on as 98304.
    if (ASSOCIATION_DESCRIPTION_* Asso = GetAsso(hSound))
        StopAssoWithFade(Asso, SndFloatToInt(fSeconds * 65536.0f), eFadeType);
    SND_QUIT_CRITICAL();
}

UBOOL SND_fn_bIsSoundRequestPlaying(INT hSound)
{
    // A handle of -1 means that the send was refused and is reported as the caller's mistake.
    // Other handles without an association just answer no.
    if (hSound == -1)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "SND_fn_bIsSoundRequestPlaying has been called with an invalid handle "
                                              "(ie play failed).\nThis error may occur when Game Engine doesn't check "
                                              "whether play failed.");
        return 0;
    }
    return GetAsso(hSound) != nullptr;
}

FLOAT SND_fn_fGetPosSoundRequest(INT hSound)
{
    if (hSound == -1)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "SND_fn_fGetPosSoundRequest should not be called with an invalid handle "
                                              "(ie maybe the SND_fn_lSendSoundRequest failed ?).");
        return -1.0f;
    }
    ASSOCIATION_DESCRIPTION_* Asso = GetAsso(hSound);
    // -2.0 tells the caller that the request has no association now, as opposed to -1.0 for an
    // invalid handle.
    return Asso ? GetPosAsso(Asso) : -2.0f;
}

FLOAT SND_fn_fGetLengthSoundEvent(const _SND_tdstBlockEvent* pEvent)
{
    if (!pEvent)
        return -1.0f;
    switch (pEvent->eType)
    {
    case EVT_SON_PLAY:
    case EVT_SON_PITCH:
    case EVT_SON_VOLUME:
    case EVT_SON_PAN:
    case EVT_SON_EXTRA:
        return M_RealToOruFloatSnd(SND_fn_rGetLengthSnd(GetResHi(pEvent)));
    // These known types, and type 0, have no length of their own and give -1.0 quietly; only a
    // type outside the list is reported.
    case 0:
    case EVT_SON_STOP:
    case EVT_SON_STOP_ALL:
    case EVT_SON_STOP_N_GO:
    case EVT_SON_EFFET:
    case EVT_SON_CHANGE_VOLUME:
    case EVT_SON_SWITCH:
        return -1.0f;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid sound event type.");
        return -1.0f;
    }
}

void SND_fn_vKillSoundChannel(INT lChannel, INT lObject, INT lType)
{
    if (lChannel == -1)
        return;
    for (ASSOCIATION_DESCRIPTION_* A = SndFirstAsso(); A; A = A->pNext)
        if (A->lChannel == lChannel && A->lObject == lObject && A->lType == lType)
        {
            // The association is only marked as not live and stays in the list. The search ends at
            // the first match, so further ones on the same channel, object and type are left
            // alone.
            A->bLive = 0;
            return;
        }
}

void SND_fn_vSetSoundEffect(INT lEffect)
{
    SND_fn_vSetEffectSnd(lEffect);
}

void SND_fn_vStopEventBeforeUnloadSound(const _SND_tdstBlockEvent* pEvent)
{
    SND_ENTER_CRITICAL();
    // Both steps must be done before the event's memory is released: associations may still use
    // the record, and the object types may still hold its address as their last event.
    StopAssoOfEvent(pEvent);
    ForgetLastEventForSoundObjectTypes(pEvent);
    SND_QUIT_CRITICAL();
}
