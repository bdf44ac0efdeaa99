#include "sound/core/SndAsso.h"

#include <cstring>

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndTimer.h"

_MultiLayerParam gs_stMLParam;

namespace
{
// The association list.
ASSOCIATION_DESCRIPTION_* gs_pFirstAsso = nullptr;
ASSOCIATION_DESCRIPTION_* gs_pLastAsso = nullptr;
INT gs_lNbAsso = 0;

// Destroyed associations wait here until the outermost request or update
// that destroyed them returns: walks of the list and callers up the stack
// may still hold them (they are marked dead and unlinked).
ASSOCIATION_DESCRIPTION_* gs_pGraveyard = nullptr;
INT gs_lAssoDepth = 0;

struct FDeadMark
{
    UBOOL bDead;
    ASSOCIATION_DESCRIPTION_* pGraveNext;
};

// Dead marks live beside the record, in the same block.
struct FAssoBlock
{
    ASSOCIATION_DESCRIPTION_ Asso;
    FDeadMark Mark;
};

FDeadMark& MarkOf(ASSOCIATION_DESCRIPTION_* pAsso)
{
    return reinterpret_cast<FAssoBlock*>(pAsso)->Mark;
}

void FreeGraveyard()
{
    while (gs_pGraveyard)
    {
        ASSOCIATION_DESCRIPTION_* Next = MarkOf(gs_pGraveyard).pGraveNext;
        SndFreeKeptRecord(reinterpret_cast<FAssoBlock*>(gs_pGraveyard));
        gs_pGraveyard = Next;
    }
}

// Skips associations destroyed since the walk took them.
ASSOCIATION_DESCRIPTION_* Live(ASSOCIATION_DESCRIPTION_* pAsso)
{
    while (pAsso && MarkOf(pAsso).bDead)
        pAsso = pAsso->pNext;
    return pAsso;
}

const SndReal MinDb = C_SOUNDVOL_MINI_DB;


// The play association a switch or stop-n-go association plays through.
const ASSOCIATION_DESCRIPTION_* PlayOf(const ASSOCIATION_DESCRIPTION_* pAsso)
{
    for (INT Depth = 0; pAsso && Depth < 64; Depth++)
    {
        if (pAsso->eType == ASSO_PLAY)
            return pAsso;
        pAsso = pAsso->eType == ASSO_SWITCH ? pAsso->uParam.stSwitchParam.pPart : pAsso->uParam.stStopNGoParam.pPart;
    }
    return nullptr;
}

ASSOCIATION_DESCRIPTION_*& PartOf(ASSOCIATION_DESCRIPTION_* pAsso)
{
    return pAsso->eType == ASSO_SWITCH ? pAsso->uParam.stSwitchParam.pPart : pAsso->uParam.stStopNGoParam.pPart;
}

SndReal FadeInDuration(const _SND_tdstBlockEvent* pEvent, INT* peType)
{
    const INT w = pEvent->eType == EVT_SON_PLAY ? 5 : 10;
    const SndReal Duration = (SndReal)SndEvtWord(pEvent, w);
    *peType = Duration != 0 ? (INT)SndEvtWord(pEvent, w + 1) : 0;
    return Duration;
}

SndReal DeTune(const _SND_tdstBlockEvent* pEvent)
{
    SndReal d = 0;
    if (pEvent->eType == EVT_SON_PLAY)
        d = (SndReal)SndEvtWord(pEvent, 3);
    else if (pEvent->eType >= EVT_SON_PITCH && pEvent->eType <= EVT_SON_PAN)
        d = (SndReal)SndEvtWord(pEvent, 5);
    if (d == 0)
        return C_SNDREAL_1;
    // A spread past the whole pitch (only damaged data holds one) is taken
    // as the whole pitch: the doubled range cannot overflow.
    if (d < 0 || d > C_SNDREAL_1)
        d = C_SNDREAL_1;
    return SND_fn_rGetRandomSnd(2 * d) + C_SNDREAL_1 - d;
}

void DestroyTimer(INT& lTimer)
{
    if (lTimer != SND_C_INVALID_VALUE)
        SND_fn_vDestroyTimer(lTimer);
    lTimer = SND_C_INVALID_VALUE;
}

void Unlink(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (!pAsso->bListed)
        return;
    (pAsso->pPrev ? pAsso->pPrev->pNext : gs_pFirstAsso) = pAsso->pNext;
    (pAsso->pNext ? pAsso->pNext->pPrev : gs_pLastAsso) = pAsso->pPrev;
    pAsso->bListed = 0;
    gs_lNbAsso--;
}

void PauseAssoRecursif(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->eType == ASSO_PLAY)
    {
        if (pAsso->uParam.stPlayParam.hVoice != -1)
            SND_fn_vPauseSnd(pAsso->uParam.stPlayParam.hVoice);
    }
    else if (ASSOCIATION_DESCRIPTION_* Part = PartOf(pAsso))
        PauseAssoRecursif(Part);
}

void ResumeAssoRecursif(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->eType == ASSO_PLAY)
    {
        if (pAsso->uParam.stPlayParam.hVoice != -1)
            SND_fn_vResumeSnd(pAsso->uParam.stPlayParam.hVoice);
    }
    else if (ASSOCIATION_DESCRIPTION_* Part = PartOf(pAsso))
        ResumeAssoRecursif(Part);
}

// The object's parameters as the update computes them.
void ObjectParam(const ASSOCIATION_DESCRIPTION_* pAsso, _SoundParam* pParam)
{
    std::memset(pParam, 0, sizeof(*pParam));
    pParam->rPitch = C_SNDREAL_1;
    pParam->iNbLinks = SndActiveMicroCount();
    GetObjectParam(pAsso->lChannel, pAsso->lObject, pAsso->lType, pParam);
}

void GetSwitchParam(ASSOCIATION_DESCRIPTION_* pAsso, _SoundParam* pParam)
{
    const DWORD Mask = pAsso->bSwitchRead ? pAsso->pEvent->ulSwitchMaskUpdate : pAsso->pEvent->ulSwitchMaskCreate;
    pAsso->bSwitchRead = 1;
    const _SND_tdstTypeObjectSoundInfo& Type = SndObjectType(pAsso->lType);
    for (INT k = 0; k < C_NB_SWITCH_TYPE_MAX; k++)
        if (Mask & (1u << k))
            pParam->alSwitchValues[k] = Type.stCallbacks.pfnSwitch(pAsso->lObject, k);
    pParam->bSwitchValueValid = 1;
}

void GetMultiLayerParam(const ASSOCIATION_DESCRIPTION_* pAsso)
{
    const _SND_tdstBlockEvent* E = pAsso->pEvent;
    const _SND_tdstTypeObjectSoundInfo& Type = SndObjectType(pAsso->lType);
    for (INT k = 0; k < SND_MULTILAYER_PARAMS; k++)
    {
        INT Value = 0;
        if (E->ulMLValueMask & (1u << k))
        {
            Value = Type.stCallbacks.pfnMultiLayer(pAsso->lObject, k, 0);
            if (Value == -1)
            {
                SND_fn_vDisplayError(SND_ERR_REQUEST, "The parameter returned for this MultiLayer resource is invalid "
                                                      "(default value was returned).");
                Value = 0;
            }
        }
        gs_stMLParam.alValues[k] = Value;
    }
    gs_stMLParam.ulFlags = 0;
    for (INT k = 0; k < SND_MULTILAYER_PARAMS; k++)
    {
        if (!(E->ulMLFlagMask & (1u << k)))
            continue;
        INT Value = Type.stCallbacks.pfnMultiLayer(pAsso->lObject, k, 1);
        if (Value == -1)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST,
                                 "The parameter returned for this MultiLayer resource is invalid (default value was "
                                 "returned).");
            Value = 0;
        }
        if (Value != 0)
            gs_stMLParam.ulFlags |= 1u << k;
    }
}

// A coefficient pair applied to the game's coefficient c: B + c * A, kept
// to 32 bits as the product is (the pair comes from the bank's data).
SndReal Coefficient(FLOAT c, SndReal A, SndReal B)
{
    return (SndReal)((DWORD)B + (DWORD)SND_fn_rMulRealRealSnd(SndFloatToInt(c * 65536.0f), A));
}
} // namespace

/*-----------------------------------------------------------------------------
	The list.
-----------------------------------------------------------------------------*/

namespace
{
// Keeps destroyed associations allocated while a request or the update runs.
struct FAssoScope
{
    FAssoScope() { gs_lAssoDepth++; }
    ~FAssoScope()
    {
        if (--gs_lAssoDepth == 0)
            FreeGraveyard();
    }
};
} // namespace

void init_association()
{
    gs_pFirstAsso = gs_pLastAsso = nullptr;
    gs_lNbAsso = 0;
    FreeGraveyard();
}

INT SndAssoCount()
{
    return gs_lNbAsso;
}

ASSOCIATION_DESCRIPTION_* SndFirstAsso()
{
    return gs_pFirstAsso;
}

INT GetCanalVoice(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent)
{
    if (!(pEvent->ulFlags & SND_EVT_CHANNEL_VOICE))
        return -1;
    INT Largest = 0;
    for (ASSOCIATION_DESCRIPTION_* A = gs_pFirstAsso; A; A = A->pNext)
    {
        const ASSOCIATION_DESCRIPTION_* Play = PlayOf(A);
        if (!Play)
            continue;
        const INT Number = Play->uParam.stPlayParam.lCanalVoice;
        if (A->lObject == lObject && A->lType == lType && (Play->pEvent->ulFlags & SND_EVT_CHANNEL_VOICE))
            return Number;
        Largest = Number > Largest ? Number : Largest;
    }
    return Largest + 1;
}

ASSOCIATION_DESCRIPTION_* AllocAsso(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent)
{
    if (gs_lNbAsso >= SND_MAX_ASSOCIATIONS)
    {
        SND_fn_vDisplayErrorEx(SND_ERR_TOO_MANY_ASSOC, "Too many associations.", 3);
        return nullptr;
    }
    FAssoBlock* Block = SndNewKeptRecord<FAssoBlock>();
    if (!Block)
        return nullptr;
    ASSOCIATION_DESCRIPTION_* A = &Block->Asso;
    A->bLive = 1;
    A->pEvent = pEvent;
    A->lChannel = lChannel;
    A->lObject = lObject;
    A->lType = lType;
    A->lHandle = GenerateNewSoundHandle();
    switch (pEvent->eType)
    {
    case EVT_SON_STOP_N_GO:
        A->eType = ASSO_STOPNGO;
        break;
    case EVT_SON_SWITCH:
        A->eType = ASSO_SWITCH;
        A->uParam.stSwitchParam.lValue = SND_C_INVALID_VALUE;
        break;
    default:
        A->eType = ASSO_PLAY;
        A->uParam.stPlayParam.hVoice = -1;
        A->uParam.stPlayParam.FadeInParam.lFadeTimer = SND_C_INVALID_VALUE;
        A->uParam.stPlayParam.FadeOutParam.lFadeTimer = SND_C_INVALID_VALUE;
        A->uParam.stPlayParam.lCanalVoice = GetCanalVoice(lObject, lType, pEvent);
        A->uParam.stPlayParam.rDetunePitch = DeTune(pEvent);
        A->uParam.stPlayParam.pRes = GetResHi(pEvent);
    }
    return A;
}

void AddAsso(ASSOCIATION_DESCRIPTION_* pAsso)
{
    ASSOCIATION_DESCRIPTION_* After = nullptr;
    for (ASSOCIATION_DESCRIPTION_* A = gs_pFirstAsso; A && !After; A = A->pNext)
        if (A->lObject == pAsso->lObject && A->lType == pAsso->lType)
            After = A;
    if (!After)
        After = gs_pLastAsso;
    pAsso->pPrev = After;
    pAsso->pNext = After ? After->pNext : gs_pFirstAsso;
    (pAsso->pNext ? pAsso->pNext->pPrev : gs_pLastAsso) = pAsso;
    (After ? After->pNext : gs_pFirstAsso) = pAsso;
    pAsso->bListed = 1;
    gs_lNbAsso++;
}

ASSOCIATION_DESCRIPTION_* GetAsso(INT hSound)
{
    for (ASSOCIATION_DESCRIPTION_* A = gs_pFirstAsso; A; A = A->pNext)
        if (A->lHandle == hSound)
            return A;
    return nullptr;
}

bool IsAssoDynamic(const ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->eType == ASSO_PLAY)
        return pAsso->bLive && (pAsso->pEvent->ulFlags & SND_EVT_DYNAMIC);
    const ASSOCIATION_DESCRIPTION_* Part = pAsso->eType == ASSO_SWITCH ? pAsso->uParam.stSwitchParam.pPart
                                                                       : pAsso->uParam.stStopNGoParam.pPart;
    return Part ? IsAssoDynamic(Part) : pAsso->bLive != 0;
}

bool IsAssoStopable(const ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->eType == ASSO_PLAY)
        return (pAsso->pEvent->ulFlags & SND_EVT_STOPPABLE) != 0;
    const ASSOCIATION_DESCRIPTION_* Part = pAsso->eType == ASSO_SWITCH ? pAsso->uParam.stSwitchParam.pPart
                                                                       : pAsso->uParam.stStopNGoParam.pPart;
    return Part ? IsAssoStopable(Part) : true;
}

/*-----------------------------------------------------------------------------
	Parameters.
-----------------------------------------------------------------------------*/

void GetEventParam(ASSOCIATION_DESCRIPTION_* pAsso, _SoundParam* pParam)
{
    const _SND_tdstBlockEvent* E = pAsso->pEvent;
    const INT eType = E->eType;
    const _SND_tdstTypeObjectSoundInfo& Type = SndObjectType(pAsso->lType);

    // Static roll-off.
    const INT RollOff = eType == EVT_SON_PLAY ? 7 : 6;
    SndReal Static[4];
    bool Given = false;
    for (INT i = 0; i < 4; i++)
    {
        Static[i] = (SndReal)SndEvtWord(E, RollOff + i);
        Given |= Static[i] != SND_C_INVALID_VALUE;
    }
    if (Given)
    {
        _RollOffParam Default;
        SND_fn_vGetDefaultRollOff(&Default);
        const SndReal* Defaults = &Default.rDistSatur;
        SndReal* Values = &pParam->stRollOff.rDistSatur;
        for (INT i = 0; i < 4; i++)
            Values[i] = Static[i] != SND_C_INVALID_VALUE ? Static[i] : Defaults[i];
        pParam->iFlags |= C_SOUNDPARAM_ROLLOFF;
    }
    if (!(E->ulFlags & SND_EVT_DOPPLER))
        pParam->iFlags |= C_SOUNDPARAM_NO_DOPPLER;
    if (!(E->ulFlags & SND_EVT_3D))
        pParam->iFlags |= C_SOUNDPARAM_NO_POSITION;

    if (Type.pVolumeLine)
        pParam->rVolume = SndAddDb(pParam->rVolume, Type.pVolumeLine->rVolume);
    pParam->rVolume = SndAddDb(pParam->rVolume, GetDynamicVolumeForType(pAsso->lType, 1));
    pParam->rVolume = SndAddDb(pParam->rVolume, GetDynamicVolumeForObject(pAsso->lObject, pAsso->lType, 1));

    pParam->rPitch = pAsso->eType == ASSO_PLAY ? pAsso->uParam.stPlayParam.rDetunePitch : C_SNDREAL_1;
    if (eType == EVT_SON_PLAY && (SndReal)SndEvtWord(E, 4) != C_SNDREAL_1)
        pParam->rPitch = SND_fn_rMulRealRealSnd(pParam->rPitch, (SndReal)SndEvtWord(E, 4));

    if ((eType >= EVT_SON_PITCH && eType <= EVT_SON_PAN) || eType == EVT_SON_EXTRA)
    {
        SndReal A[3] = {}, B[3] = {};
        bool Used[3] = {};
        if (eType == EVT_SON_EXTRA)
            for (INT i = 0; i < 3; i++)
            {
                Used[i] = SndEvtWord(E, 3 + i) != 0;
                SND_fn_vSndRealTwinToSndReal((INT)SndEvtWord(E, 3 + i), &A[i], &B[i]);
            }
        else
        {
            const INT i = eType - EVT_SON_PITCH; // 0 pitch, 1 volume, 2 pan
            Used[i] = true;
            A[i] = (SndReal)SndEvtWord(E, 3);
            B[i] = (SndReal)SndEvtWord(E, 4);
        }
        // The callback fills only what it knows: the others stay at 1.0.
        FLOAT Pitch = 1.0f, Volume = 1.0f, Pan = 1.0f;
        Type.stCallbacks.pfnExtraCoef(pAsso->lObject, E, Used[0] ? &Pitch : nullptr, Used[2] ? &Pan : nullptr,
                                      Used[1] ? &Volume : nullptr);
        if (Used[0])
        {
            const SndReal x = Coefficient(Pitch, A[0], B[0]);
            pParam->rPitch = SND_fn_rMulRealRealSnd(pParam->rPitch, x);
            if (pParam->rPitch <= 0)
            {
                SND_fn_vDisplayError(SND_ERR_REQUEST,
                                     "The resulting pitch of the Extra_Pitch event callback was below 0. Verify "
                                     "Coefficient A and B of the Extra Pitch (or Extra All) event");
                pParam->rPitch = C_SNDREAL_1;
            }
        }
        if (Used[1])
        {
            const SndReal x = Coefficient(Volume, A[1], B[1]);
            if (x < MinDb)
                pParam->rVolume = MinDb;
            else if (x <= 0)
                pParam->rVolume = SndAddDb(pParam->rVolume, x);
            else
                pParam->rVolume = 0;
        }
        if (Used[2])
        {
            const INT Whole = Coefficient(Pan, A[2], B[2]) >> 16;
            pParam->ucPan = (BYTE)(Whole < 0 ? 0 : Whole > 128 ? 128 : Whole);
            pParam->iFlags |= C_SOUNDPARAM_NO_POSITION;
        }
    }
    if ((E->ulFlags & SND_EVT_SWITCH) && !pParam->bSwitchValueValid)
        GetSwitchParam(pAsso, pParam);
    if (E->ulMLValueMask || E->ulMLFlagMask)
        GetMultiLayerParam(pAsso);
}

/*-----------------------------------------------------------------------------
	Destruction.
-----------------------------------------------------------------------------*/

void KillAndDestroyAsso(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (!pAsso || MarkOf(pAsso).bDead)
        return;
    MarkOf(pAsso).bDead = 1;
    FAssoScope Scope;
    switch (pAsso->eType)
    {
    case ASSO_PLAY: {
        auto& P = pAsso->uParam.stPlayParam;
        if (P.hVoice != -1)
            SND_fn_vStopSnd(P.hVoice);
        P.hVoice = -1;
        DestroyTimer(P.FadeInParam.lFadeTimer);
        DestroyTimer(P.FadeOutParam.lFadeTimer);
        break;
    }
    case ASSO_SWITCH:
        KillAndDestroyAsso(pAsso->uParam.stSwitchParam.pPart);
        pAsso->uParam.stSwitchParam.pPart = nullptr;
        break;
    case ASSO_STOPNGO: {
        auto& S = pAsso->uParam.stStopNGoParam;
        for (INT i = 0; i < S.lNbHandles; i++)
            KillAndDestroyAsso(GetAsso(S.plHandles[i]));
        SND_fn_vFreeSnd(S.plHandles);
        S.plHandles = nullptr;
        S.lNbHandles = 0;
        KillAndDestroyAsso(S.pPart);
        S.pPart = nullptr;
        break;
    }
    }
    Unlink(pAsso);
    MarkOf(pAsso).pGraveNext = gs_pGraveyard;
    gs_pGraveyard = pAsso;
}

bool KillAssoIfNotPlaying(ASSOCIATION_DESCRIPTION_* pAsso)
{
    bool Playing;
    if (pAsso->eType == ASSO_PLAY)
    {
        auto& P = pAsso->uParam.stPlayParam;
        Playing = P.hVoice != -1 && SND_fn_bTestIsPlayingSnd(P.hVoice);
        if (!Playing)
            P.hVoice = -1;
    }
    else
    {
        ASSOCIATION_DESCRIPTION_*& Part = PartOf(pAsso);
        Playing = Part && KillAssoIfNotPlaying(Part);
        if (!Playing)
            Part = nullptr;
    }
    if (!Playing)
        KillAndDestroyAsso(pAsso);
    return Playing;
}

/*-----------------------------------------------------------------------------
	Creation.
-----------------------------------------------------------------------------*/

namespace
{
// An association that never made it into the list.
void Discard(ASSOCIATION_DESCRIPTION_* pAsso)
{
    KillAndDestroyAsso(pAsso);
}
} // namespace

INT CreateAssoPlay(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT,
                   FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut)
{
    *ppOut = nullptr;
    if (!SndIsPlayEvent(pEvent->eType))
    {
        SND_ASSERT_MSG(false, "Invalid event type.");
        return 0;
    }
    SND_ASSERT_MSG(fSeconds >= 0.0f, "Invalid fade duration given in parameter.");
    if (!GetResHi(pEvent))
        return 0;
    ASSOCIATION_DESCRIPTION_* A = AllocAsso(lChannel, lObject, lType, pEvent);
    if (!A)
        return 0;
    FAssoScope Scope;
    auto& P = A->uParam.stPlayParam;
    INT FadeType = 0;
    SndReal Duration;
    if (fSeconds > 0.0f)
    {
        Duration = SndFloatToInt(fSeconds * 65536.0f);
        FadeType = eFadeType;
    }
    else
        Duration = FadeInDuration(pEvent, &FadeType);

    _SoundParam Param;
    if (pParam)
        SND_fn_vCopySoundParam(&Param, pParam);
    else
        ObjectParam(A, &Param);
    GetEventParam(A, &Param);

    if (Duration < 0 && Duration != SND_M_USE_DEFAULT_FADEDURATION)
        SND_ASSERT_MSG(false, "Invalid fade duration for sound event, please check sound data.");
    if (Duration > 0 || Duration == SND_M_USE_DEFAULT_FADEDURATION)
    {
        SND_ASSERT_MSG(P.FadeInParam.lFadeTimer == SND_C_INVALID_VALUE, "Fading parameter of pAsso not initialised");
        P.FadeInParam.lFadeTimer = SND_fn_lCreateTimer();
        SND_ASSERT_MSG(P.FadeInParam.lFadeTimer != SND_C_INVALID_VALUE, "Error while creating timer.");
        P.FadeInParam.rDuration = Duration;
        P.FadeInParam.eFadeType = FadeType;
        P.FadeInParam.rTimeOffset = 0;
        Param.rVolume = MinDb;
    }
    P.hVoice = SND_fn_lPlaySnd(P.pRes, P.lCanalVoice, &Param, pEvent->lPriority, &gs_stMLParam);
    if (P.hVoice == -1)
    {
        Discard(A);
        return 0;
    }
    P.FadeInParam.bWaitForStart = 0;
    if (P.FadeInParam.lFadeTimer != SND_C_INVALID_VALUE && SND_fn_rGetPosSnd(P.hVoice) == 0)
    {
        P.FadeInParam.bWaitForStart = 1;
        SND_fn_vPauseTimer(P.FadeInParam.lFadeTimer);
    }
    *ppOut = A;
    return 1;
}

namespace
{
const _SND_tdstBlockEvent* GetSwitchEventElement(const _SND_tdstBlockEvent* pEvent, INT lValue)
{
    const DWORD Table = SndEvtWord(pEvent, 5), Count = SndEvtWord(pEvent, 6);
    const _SND_tdstSwitchElement* Elements = Table ? Addr32ToPtr<const _SND_tdstSwitchElement>(Table) : nullptr;
    for (DWORD i = 0; Elements && i < Count; i++)
    {
        if (Elements[i].lValue != lValue)
            continue;
        const _SND_tdstBlockEvent* Chosen = SND_fn_hGetSoundEventHandleFromEditorId(Elements[i].ulEventId);
        if (!Chosen || !(Chosen->ulFlags & SND_EVT_LOADED))
        {
            SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "SwitchEvent 0x%x trying to play an unloaded sound event 0x%x.",
                                  pEvent->ulId, Elements[i].ulEventId);
            return nullptr;
        }
        return Chosen;
    }
    return SndEvtEvent(pEvent, 4);
}
} // namespace

INT CreateAssoSwitch(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
                     FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut)
{
    *ppOut = nullptr;
    if (pEvent->eType != EVT_SON_SWITCH)
    {
        SND_ASSERT_MSG(false, "Invalid event type.");
        return 0;
    }
    const INT Value = SndObjectType(lType).stCallbacks.pfnSwitch(lObject, (INT)SndEvtWord(pEvent, 3));
    const _SND_tdstBlockEvent* Chosen = GetSwitchEventElement(pEvent, Value);
    if (!Chosen)
        return 1;
    // A switch may choose another switch; a bank whose switches choose each
    // other in a cycle would nest without end (authored banks nest a few).
    static INT Depth = 0;
    if (Depth >= SND_MAX_SWITCH_DEPTH)
    {
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "SwitchEvent 0x%x nests deeper than %d switches.", pEvent->ulId,
                              SND_MAX_SWITCH_DEPTH);
        return 0;
    }
    struct FDepth
    {
        FDepth() { Depth++; }
        ~FDepth() { Depth--; }
    } Nested;
    ASSOCIATION_DESCRIPTION_* A = AllocAsso(lChannel, lObject, lType, pEvent);
    if (!A)
        return 0;
    FAssoScope Scope;
    A->uParam.stSwitchParam.lValue = Value;
    ASSOCIATION_DESCRIPTION_* Part = nullptr;
    if (!CreateAsso(lChannel, lObject, lType, Chosen, lReserved, fSeconds, eFadeType, pParam, &Part))
    {
        Discard(A);
        return 0;
    }
    A->uParam.stSwitchParam.pPart = Part;
    *ppOut = A;
    return 1;
}

namespace
{
const _SND_tdstBlockEvent* StopTarget(const _SND_tdstBlockEvent* pEvent)
{
    return SndEvtEvent(pEvent, 2);
}

void ProcessStopOfStopNGo(const ASSOCIATION_DESCRIPTION_* pAsso, FLOAT fSeconds, INT eFadeType)
{
    const _SND_tdstBlockEvent* E = pAsso->pEvent;
    SndReal Duration;
    INT FadeType = 0;
    if (fSeconds > 0.0f)
    {
        Duration = SndFloatToInt(fSeconds * 65536.0f);
        FadeType = eFadeType;
    }
    else
    {
        Duration = (SndReal)SndEvtWord(E, 4);
        FadeType = Duration != 0 ? (INT)SndEvtWord(E, 5) : 0;
    }
    if (SndEvtWord(E, 7))
        StopAllSoundWithFade(pAsso->lObject, pAsso->lType, Duration, FadeType);
    else
        StopSoundEventWithFade(pAsso->lObject, pAsso->lType, StopTarget(E), Duration, FadeType);
}
} // namespace

INT CreateAssoStopNGo(INT lChannel, INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, INT lReserved,
                      FLOAT fSeconds, INT eFadeType, const _SoundParam* pParam, ASSOCIATION_DESCRIPTION_** ppOut)
{
    *ppOut = nullptr;
    if (pEvent->eType != EVT_SON_STOP_N_GO)
    {
        SND_ASSERT_MSG(false, "Invalid event type.");
        return 0;
    }
    // Go events that lead back to their own stop would start without end.
    if (gs_lAssoDepth >= 32)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "StopNGo events nested too deep.");
        return 0;
    }
    const SndReal Duration = (SndReal)SndEvtWord(pEvent, 4);
    const _SND_tdstBlockEvent* Target = StopTarget(pEvent);
    const bool StopAll = SndEvtWord(pEvent, 7) != 0;
    bool GoAtOnce;
    if (Duration == SND_M_USE_DEFAULT_FADEDURATION)
        GoAtOnce = SND_fn_rGetDefaultEventFadeOutDur() == 0;
    else
        GoAtOnce = Duration == 0 || SndEvtWord(pEvent, 6) != 0 ||
                   (!StopAll && !(Target && (Target->ulFlags & SND_EVT_STOPPABLE)));
    ASSOCIATION_DESCRIPTION_* A = AllocAsso(lChannel, lObject, lType, pEvent);
    if (!A)
        return 0;
    FAssoScope Scope;
    const _SND_tdstBlockEvent* Go = SndEvtEvent(pEvent, 3);
    // Without a go event there is nothing to wait for: the targets are
    // stopped and the request answers a handle without an association.
    if (!Go)
    {
        ProcessStopOfStopNGo(A, fSeconds, eFadeType);
        Discard(A);
        return 1;
    }
    auto& S = A->uParam.stStopNGoParam;
    if (!GoAtOnce)
    {
        for (ASSOCIATION_DESCRIPTION_* B = gs_pFirstAsso; B; B = B->pNext)
        {
            if (B->lObject != lObject || B->lType != lType || (!StopAll && B->pEvent != Target))
                continue;
            void* Grown = SND_fn_pvReAllocSnd(S.plHandles, (unsigned int)(S.lNbHandles + 1) * sizeof(INT));
            if (!Grown)
            {
                SND_fn_vFreeSnd(S.plHandles);
                S.plHandles = nullptr;
                S.lNbHandles = 0;
                SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Cannot launch StopNGo event correctly, out of memory.");
                break;
            }
            S.plHandles = static_cast<INT*>(Grown);
            S.plHandles[S.lNbHandles++] = B->lHandle;
        }
        if (S.lNbHandles > 0)
        {
            ProcessStopOfStopNGo(A, fSeconds, eFadeType);
            *ppOut = A;
            return 1;
        }
    }
    ProcessStopOfStopNGo(A, fSeconds, eFadeType);
    ASSOCIATION_DESCRIPTION_* Part = nullptr;
    const INT Created = CreateAsso(lChannel, lObject, lType, Go, lReserved, 0.0f, 0, pParam, &Part);
    if (!Created || !Part)
    {
        // A go event that acts at once leaves nothing to own.
        Discard(A);
        return Created;
    }
    S.pPart = Part;
    *ppOut = A;
    return 1;
}

/*-----------------------------------------------------------------------------
	Update.
-----------------------------------------------------------------------------*/

namespace
{
bool SetParamAssoPlay(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam)
{
    auto& P = pAsso->uParam.stPlayParam;
    _SoundParam Param;
    SND_fn_vCopySoundParam(&Param, pObjectParam);
    GetEventParam(pAsso, &Param);

    SND_tdstAssoFadeOut& Out = P.FadeOutParam;
    if (Out.lFadeTimer != SND_C_INVALID_VALUE)
    {
        const SndReal t = SND_fn_rGetCurrentTime(Out.lFadeTimer);
        SndReal d = Out.rDuration;
        INT FadeType = Out.eFadeType;
        if (d == SND_M_USE_DEFAULT_FADEDURATION)
        {
            d = SND_fn_rGetDefaultEventFadeOutDur();
            FadeType = SND_fn_eGetDefaultEventFadeOutType();
        }
        if (t >= d)
        {
            KillAndDestroyAsso(pAsso);
            return false;
        }
        Param.rVolume = SndAddDb(Param.rVolume,
                              fn_rGetVolFadeAttenuation(SND_fn_rDivRealRealQuickSnd(d - t, d), FadeType));
    }

    SND_tdstAssoFadeIn& In = P.FadeInParam;
    if (In.lFadeTimer != SND_C_INVALID_VALUE)
    {
        if (In.bWaitForStart)
        {
            const SndReal Pos = SND_fn_rGetPosSnd(P.hVoice);
            if (Pos == SND_TOOL_POS_NONE || Pos > 0)
            {
                SND_fn_vResumeTimer(In.lFadeTimer);
                In.bWaitForStart = 0;
            }
        }
        const SndReal t = SND_fn_rGetCurrentTime(In.lFadeTimer) + In.rTimeOffset;
        SndReal d = In.rDuration;
        INT FadeType = In.eFadeType;
        if (d == SND_M_USE_DEFAULT_FADEDURATION)
        {
            d = SND_fn_rGetDefaultEventFadeInDur();
            FadeType = SND_fn_eGetDefaultEventFadeInType();
        }
        if (t >= d)
            DestroyTimer(In.lFadeTimer);
        else
            Param.rVolume =
                SndAddDb(Param.rVolume, fn_rGetVolFadeAttenuation(SND_fn_rDivRealRealSnd(t, d), FadeType));
    }

    if (pAsso->lPauseCount > 0)
        return true;
    if (!SND_fn_bSetParamSnd(P.hVoice, &Param, &gs_stMLParam))
    {
        P.hVoice = -1;
        KillAndDestroyAsso(pAsso);
        return false;
    }
    if (pAsso->bResumePending)
    {
        ResumeAssoRecursif(pAsso);
        pAsso->bResumePending = 0;
    }
    return true;
}

// Updates the part of a switch or stop-n-go association.
bool UpdatePart(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam)
{
    ASSOCIATION_DESCRIPTION_*& Part = PartOf(pAsso);
    if (!Part)
        return true;
    if (!SetParamAsso(Part, pObjectParam))
    {
        Part = nullptr;
        KillAndDestroyAsso(pAsso);
        return false;
    }
    if (pAsso->bResumePending)
    {
        ResumeAssoRecursif(Part);
        pAsso->bResumePending = 0;
    }
    return true;
}

// Replaces a switch's or stop-n-go's part by the association of Event.
bool CreatePart(ASSOCIATION_DESCRIPTION_* pAsso, const _SND_tdstBlockEvent* pEvent, const _SoundParam* pObjectParam)
{
    ASSOCIATION_DESCRIPTION_* Part = nullptr;
    const INT Created =
        CreateAsso(pAsso->lChannel, pAsso->lObject, pAsso->lType, pEvent, 0, 0.0f, 0, pObjectParam, &Part);
    if (MarkOf(pAsso).bDead)
    {
        KillAndDestroyAsso(Part);
        return false;
    }
    if (!Created || !Part)
    {
        KillAndDestroyAsso(pAsso);
        return false;
    }
    PartOf(pAsso) = Part;
    return true;
}

bool SetParamAssoSwitch(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam)
{
    const _SND_tdstBlockEvent* E = pAsso->pEvent;
    if (SndEvtWord(E, 2))
    {
        const INT Value = SndObjectType(pAsso->lType).stCallbacks.pfnSwitch(pAsso->lObject, (INT)SndEvtWord(E, 3));
        if (Value != pAsso->uParam.stSwitchParam.lValue)
        {
            KillAndDestroyAsso(pAsso->uParam.stSwitchParam.pPart);
            pAsso->uParam.stSwitchParam.pPart = nullptr;
            if (pAsso->lPauseCount > 0)
                return true;
            const _SND_tdstBlockEvent* Chosen = GetSwitchEventElement(E, Value);
            if (!Chosen)
            {
                KillAndDestroyAsso(pAsso);
                return false;
            }
            if (!CreatePart(pAsso, Chosen, pObjectParam))
                return false;
            pAsso->uParam.stSwitchParam.lValue = Value;
            return true;
        }
    }
    return UpdatePart(pAsso, pObjectParam);
}

bool SetParamAssoStopNGo(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam)
{
    auto& S = pAsso->uParam.stStopNGoParam;
    if (S.pPart)
        return UpdatePart(pAsso, pObjectParam);
    bool OneGone = S.lNbHandles == 0;
    for (INT i = 0; i < S.lNbHandles && !OneGone; i++)
        OneGone = GetAsso(S.plHandles[i]) == nullptr;
    if (!OneGone)
        return true;
    SND_fn_vFreeSnd(S.plHandles);
    S.plHandles = nullptr;
    S.lNbHandles = 0;
    return CreatePart(pAsso, SndEvtEvent(pAsso->pEvent, 3), pObjectParam);
}
} // namespace

bool SetParamAsso(ASSOCIATION_DESCRIPTION_* pAsso, const _SoundParam* pObjectParam)
{
    FAssoScope Scope;
    switch (pAsso->eType)
    {
    case ASSO_PLAY:
        return SetParamAssoPlay(pAsso, pObjectParam);
    case ASSO_SWITCH:
        return SetParamAssoSwitch(pAsso, pObjectParam);
    case ASSO_STOPNGO:
        return SetParamAssoStopNGo(pAsso, pObjectParam);
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid association.");
        return false;
    }
}

void fn_vSynchroAssociations()
{
    FAssoScope Scope;
    _SoundParam Param;
    const ASSOCIATION_DESCRIPTION_* Previous = nullptr;
    INT PrevChannel = 0, PrevObject = 0, PrevType = 0;
    for (ASSOCIATION_DESCRIPTION_* A = gs_pFirstAsso; A;)
    {
        ASSOCIATION_DESCRIPTION_* Next = A->pNext;
        if (A->bLive && A->lObject != -1)
        {
            const _SND_tdstTypeObjectSoundInfo& Type = SndObjectType(A->lType);
            A->bLive = Type.stChannel.pfnActive(A->lObject, A->lChannel);
            if (!A->bLive)
                SND_fn_vKillSoundChannel(A->lChannel, A->lObject, A->lType);
        }
        if (IsAssoDynamic(A))
        {
            if (!Previous || PrevChannel != A->lChannel || PrevObject != A->lObject || PrevType != A->lType)
                ObjectParam(A, &Param);
            Previous = A;
            PrevChannel = A->lChannel;
            PrevObject = A->lObject;
            PrevType = A->lType;
            SetParamAsso(A, &Param);
        }
        else
            KillAssoIfNotPlaying(A);
        A = Live(Next);
    }
}

/*-----------------------------------------------------------------------------
	Stop, pause, resume, position.
-----------------------------------------------------------------------------*/

void StopAssoWithFade(ASSOCIATION_DESCRIPTION_* pAsso, SndReal rDuration, INT eFadeType)
{
    if (!pAsso || MarkOf(pAsso).bDead)
        return;
    FAssoScope Scope;
    if (rDuration == 0)
    {
        KillAndDestroyAsso(pAsso);
        return;
    }
    if (pAsso->eType == ASSO_STOPNGO)
    {
        if (pAsso->uParam.stStopNGoParam.pPart)
            StopAssoWithFade(pAsso->uParam.stStopNGoParam.pPart, rDuration, eFadeType);
        else
            KillAndDestroyAsso(pAsso);
        return;
    }
    if (pAsso->eType == ASSO_SWITCH)
    {
        StopAssoWithFade(pAsso->uParam.stSwitchParam.pPart, rDuration, eFadeType);
        return;
    }
    SND_tdstAssoFadeOut& Out = pAsso->uParam.stPlayParam.FadeOutParam;
    if (Out.lFadeTimer == SND_C_INVALID_VALUE)
    {
        Out.lFadeTimer = SND_fn_lCreateTimer();
        SND_ASSERT_MSG(Out.lFadeTimer != SND_C_INVALID_VALUE, "Error while creating timer.");
        Out.rDuration = rDuration;
        Out.rTimeOffset = 0;
    }
    else
    {
        const SndReal Default = SND_fn_rGetDefaultEventFadeOutDur();
        const SndReal Running = Out.rDuration == SND_M_USE_DEFAULT_FADEDURATION ? Default : Out.rDuration;
        const SndReal Asked = rDuration == SND_M_USE_DEFAULT_FADEDURATION ? Default : rDuration;
        const SndReal Elapsed = SND_fn_rGetCurrentTime(Out.lFadeTimer);
        if (Asked < Running - Elapsed)
            Out.rDuration = Elapsed + Asked;
    }
    Out.eFadeType = eFadeType;
}

void PauseAsso(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->bFinishing)
        return;
    if (++pAsso->lPauseCount == 1)
    {
        pAsso->bResumePending = 0;
        PauseAssoRecursif(pAsso);
    }
}

void ResumeAsso(ASSOCIATION_DESCRIPTION_* pAsso)
{
    if (pAsso->bFinishing || pAsso->lPauseCount == 0)
        return;
    if (--pAsso->lPauseCount > 0)
        return;
    // The update resumes a dynamic association after giving it fresh
    // parameters; nothing updates the others, so they resume here.
    if (IsAssoDynamic(pAsso))
        pAsso->bResumePending = 1;
    else
        ResumeAssoRecursif(pAsso);
}

FLOAT GetPosAsso(ASSOCIATION_DESCRIPTION_* pAsso)
{
    switch (pAsso->eType)
    {
    case ASSO_PLAY: {
        const INT Voice = pAsso->uParam.stPlayParam.hVoice;
        return Voice == -1 ? -1.0f : M_RealToOruFloatSnd(SND_fn_rGetPosSnd(Voice));
    }
    case ASSO_SWITCH:
        return pAsso->uParam.stSwitchParam.pPart ? GetPosAsso(pAsso->uParam.stSwitchParam.pPart) : -1.0f;
    case ASSO_STOPNGO:
        return pAsso->uParam.stStopNGoParam.pPart ? GetPosAsso(pAsso->uParam.stStopNGoParam.pPart) : 0.0f;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid association.");
        return -1.0f;
    }
}

namespace
{
// Stops one association by the stop rules of stop events.
void StopByRules(ASSOCIATION_DESCRIPTION_* pAsso, SndReal rDuration, INT eFadeType)
{
    if (IsAssoStopable(pAsso) || pAsso->lPauseCount > 0)
        StopAssoWithFade(pAsso, rDuration, eFadeType);
    else
    {
        pAsso->bFinishing = 1;
        pAsso->bLive = 0;
    }
}

// Calls Action on every listed association Match accepts.
template <typename FMatch, typename FAction> void ForEachAsso(FMatch Match, FAction Action)
{
    FAssoScope Scope;
    for (ASSOCIATION_DESCRIPTION_* A = gs_pFirstAsso; A;)
    {
        ASSOCIATION_DESCRIPTION_* Next = A->pNext;
        if (Match(A))
            Action(A);
        A = Live(Next);
    }
}
} // namespace

void StopSoundEventWithFade(INT lObject, INT lType, const _SND_tdstBlockEvent* pEvent, SndReal rDuration,
                            INT eFadeType)
{
    if (!pEvent)
        return;
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return A->lObject == lObject && A->lType == lType && A->pEvent == pEvent; },
                [&](ASSOCIATION_DESCRIPTION_* A) { StopByRules(A, rDuration, eFadeType); });
}

void StopAllSoundWithFade(INT lObject, INT lType, SndReal rDuration, INT eFadeType)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return A->lObject == lObject && A->lType == lType; },
                [&](ASSOCIATION_DESCRIPTION_* A) { StopByRules(A, rDuration, eFadeType); });
}

void StopAllSoundObjectsWithFade(SndReal rDuration, INT eFadeType)
{
    ForEachAsso([](ASSOCIATION_DESCRIPTION_*) { return true; },
                [&](ASSOCIATION_DESCRIPTION_* A) { StopAssoWithFade(A, rDuration, eFadeType); });
}

void StopObjectTypeWithFade(INT lType, SndReal rDuration, INT eFadeType)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return A->lType == lType; },
                [&](ASSOCIATION_DESCRIPTION_* A) { StopAssoWithFade(A, rDuration, eFadeType); });
}

void StopAllButOneTypeWithFade(INT lType, SndReal rDuration, INT eFadeType)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return A->lType != lType; },
                [&](ASSOCIATION_DESCRIPTION_* A) { StopAssoWithFade(A, rDuration, eFadeType); });
}

void PauseAssoOfType(INT lType)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return lType == -1 || A->lType == lType; }, PauseAsso);
}

void ResumeAssoOfType(INT lType)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return lType == -1 || A->lType == lType; }, ResumeAsso);
}

void StopAssoOfEvent(const _SND_tdstBlockEvent* pEvent)
{
    ForEachAsso([&](ASSOCIATION_DESCRIPTION_* A) { return A->pEvent == pEvent; },
                [&](ASSOCIATION_DESCRIPTION_* A) {
                    SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0,
                                          "WARNING: Event 0x%x needed to be stopped because it is beign unloaded. The "
                                          "gamedata should be modified so that never happens again.",
                                          pEvent->ulId);
                    KillAndDestroyAsso(A);
                });
}
