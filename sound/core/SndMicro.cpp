/*
 * Keeps two doubly linked lists of microphones and turns game callbacks into the parameters the
 * sound code uses. Each public micro stores the handle of a lower-level micro, and
 * fn_vSynchroMicros reads position, speed, normal and tangent through the callback table and
 * passes them to that handle. The Sxd functions manage the second list, whose records hold the
 * converted vectors and an inactive flag. GetObjectParam works from the object side, filling in
 * position, speed, roll-off and one link per public micro. The two init functions reset their list
 * without freeing nodes, so they belong before any creation.
 */
#include "sound/core/SndMicro.h"

#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndThread.h"

#include <cstring>

namespace
{

void fn_vRetMicroSoundSndVectorFloatDefault(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 0.0f};
}

// With the tangent default below, this gives a micro without game callbacks two perpendicular unit
// vectors, so neither null-vector check in GetMicroParam fires.
void fn_vRetMicroSoundNormalDefault(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 1.0f};
}

void fn_vRetMicroSoundTangeantDefault(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {1.0f, 0.0f, 0.0f};
}

// A public micro: its tool-graph micro, in creation order.
struct FSoundMicro
{
    INT hMicroSxd;
    FSoundMicro* pNext;
    FSoundMicro* pPrev;
};

// Intrusive list: T supplies pNext and pPrev, and the list neither allocates nor frees nodes.
template <typename T>
struct TSndList
{
    T* pHead;
    T* pTail;
    INT lCount;

    // An empty list has a null tail, so the conditional picks pHead as the pointer to set;
    // otherwise it picks the old tail's pNext. pTail moves last because both earlier steps need
    // its old value.
    void Append(T* Node)
    {
        Node->pNext = nullptr;
        Node->pPrev = pTail;
        (pTail ? pTail->pNext : pHead) = Node;
        pTail = Node;
        lCount++;
    }
    // Node must be in this list, since membership is not checked. A missing neighbour means the
    // head or tail moves instead; removing the sole node sets both to null. The node keeps its own
    // links.
    void Remove(T* Node)
    {
        (Node->pPrev ? Node->pPrev->pNext : pHead) = Node->pNext;
        (Node->pNext ? Node->pNext->pPrev : pTail) = Node->pPrev;
        lCount--;
    }
};

TSndList<FSoundMicro> micros_sound = {nullptr, nullptr, 0};
// Goes up and down with micros_sound; fn_vSynchroMicros asserts that it equals the number of nodes
// walked.
INT gs_iNbActiveMicros = 0;
TSndList<SND_tdstMicroSxd> gs_stMicrosSxd = {nullptr, nullptr, 0};
INT g_iNbMicrosSxd = 0;

void CopyVectors(SND_tdstMicroSxd* Micro, const _MicroParam* pParam)
{
    Micro->stPos = pParam->stPos;
    Micro->stSpeed = pParam->stSpeed;
    Micro->stNormal = pParam->stNormal;
    Micro->stTangent = pParam->stTangent;
}

// Compares the handle with the address of each live node instead of turning it into a pointer, so
// an unknown handle gives null and is not dereferenced.
SND_tdstMicroSxd* FindMicroSxd(INT hMicro)
{
    for (SND_tdstMicroSxd* M = gs_stMicrosSxd.pHead; M; M = M->pNext)
        if ((INT)PtrToAddr32(M) == hMicro)
            return M;
    return nullptr;
}

void ReadVector(SND_td_pfn_vRetMicroSound Callback, INT hMicro, _SndVector* pOut)
{
    // A callback the game left null is never called.
    _SND_tdstVectorFloat F = {0.0f, 0.0f, 0.0f};
    if (Callback)
        Callback(hMicro, &F);
    // With a null callback this converts the zeros set above; for a normal or tangent,
    // GetMicroParam then substitutes an axis.
    fn_vSndVectorFloatToSndVector(pOut, &F);
}

} // namespace

// Indexed by the SND_MICRO_ constants, so the initialiser order and the messages in
// SND_fn_vSetRetSoundMicros must follow them.
SND_td_pfn_vRetMicroSound g_st_pfnRetMicroSound[SND_MICRO_CALLBACKS] = {
    fn_vRetMicroSoundSndVectorFloatDefault, fn_vRetMicroSoundSndVectorFloatDefault, fn_vRetMicroSoundNormalDefault,
    fn_vRetMicroSoundTangeantDefault};

void init_micro_fct()
{
    micros_sound = {nullptr, nullptr, 0};
    g_st_pfnRetMicroSound[SND_MICRO_POS] = fn_vRetMicroSoundSndVectorFloatDefault;
    g_st_pfnRetMicroSound[SND_MICRO_SPEED] = fn_vRetMicroSoundSndVectorFloatDefault;
    g_st_pfnRetMicroSound[SND_MICRO_NORMAL] = fn_vRetMicroSoundNormalDefault;
    g_st_pfnRetMicroSound[SND_MICRO_TANGEANT] = fn_vRetMicroSoundTangeantDefault;
    gs_iNbActiveMicros = 0;
}

INT SND_fn_lCreateSoundMicro()
{
    // Tested before anything is allocated, so a refusal leaves nothing to undo.
    if (gs_iNbActiveMicros >= SND_MAX_MICROS)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "No more micro can be created.");
        return -1;
    }
    FSoundMicro* Node = SndNewRecord<FSoundMicro>();
    if (!Node)
        return -1;
    // No parameters exist yet; the next fn_vSynchroMicros supplies the vectors.
    Node->hMicroSxd = SND_fn_lCreateMicroSnd(nullptr);
    micros_sound.Append(Node);
    gs_iNbActiveMicros++;
    return SndHandleOf(Node);
}

void SND_fn_vDestroyAllSoundMicros()
{
    gs_iNbActiveMicros = 0;
    for (FSoundMicro* Node = micros_sound.pHead; Node;)
    {
        // The successor is read first because the node is freed before the loop advances.
        FSoundMicro* Next = Node->pNext;
        SND_fn_vDestroyMicroSnd(Node->hMicroSxd);
        SND_fn_vFreeSnd(Node);
        Node = Next;
    }
    micros_sound = {nullptr, nullptr, 0};
}

void SND_fn_vSetRetSoundMicros(const SND_td_pfn_vRetMicroSound apfnCallbacks[SND_MICRO_CALLBACKS])
{
    static const char* const Invalid[SND_MICRO_CALLBACKS] = {
        "Invalid Micro Position callback function.", "Invalid Micro Speed callback function.",
        "Invalid Micro Normal callback function.", "Invalid Micro Tangeant callback function."};
    for (INT i = 0; i < SND_MICRO_CALLBACKS; i++)
    {
        SND_ASSERT_MSG(apfnCallbacks[i], Invalid[i]);
        g_st_pfnRetMicroSound[i] = apfnCallbacks[i];
    }
}

INT SndActiveMicroCount()
{
    return gs_iNbActiveMicros;
}

void GetMicroParam(INT hMicro, _MicroParam* pParam)
{
    ReadVector(g_st_pfnRetMicroSound[SND_MICRO_POS], hMicro, &pParam->stPos);
    ReadVector(g_st_pfnRetMicroSound[SND_MICRO_SPEED], hMicro, &pParam->stSpeed);
    ReadVector(g_st_pfnRetMicroSound[SND_MICRO_NORMAL], hMicro, &pParam->stNormal);
    ReadVector(g_st_pfnRetMicroSound[SND_MICRO_TANGEANT], hMicro, &pParam->stTangent);
    // The references see the converted values, so the test covers both a callback that returned
    // zeros and one that is null. If both vectors are null, the replacements are the x and y axes,
    // still perpendicular.
    const _SndVector& N = pParam->stNormal;
    if (!N.x && !N.y && !N.z)
    {
        _snd_assert_message("Normal", __FILE__, __LINE__, "Microphone's normal vector must not be null");
        pParam->stNormal = {C_SNDREAL_1, 0, 0};
    }
    const _SndVector& T = pParam->stTangent;
    if (!T.x && !T.y && !T.z)
    {
        _snd_assert_message("Tangeant", __FILE__, __LINE__, "Microphone's tangeant vector must not be null");
        pParam->stTangent = {0, C_SNDREAL_1, 0};
    }
}

void fn_vSynchroMicros()
{
    INT i = 0;
    for (FSoundMicro* Node = micros_sound.pHead; Node; Node = Node->pNext, i++)
    {
        _MicroParam Param;
        // The game callbacks receive the public handle, while the result goes to the micro behind
        // hMicroSxd.
        GetMicroParam(SndHandleOf(Node), &Param);
        SND_fn_vSetMicroParamSnd(Node->hMicroSxd, &Param);
    }
    SND_ASSERT_MSG(gs_iNbActiveMicros == i, "gs_iNbActiveMicros == i");
}

INT SND_fn_eInitSxdMic()
{
    gs_stMicrosSxd = {nullptr, nullptr, 0};
    g_iNbMicrosSxd = 0;
    return 1;
}

// Without parameters the record is listed but flagged inactive, until SND_fn_vSetMicroParamSxdMic
// gives it vectors and clears the flag.
INT SND_fn_lCreateMicroSxdMic(const _MicroParam* pParam)
{
    SND_tdstMicroSxd* Micro = SndNewRecord<SND_tdstMicroSxd>();
    if (!Micro)
        return -1;
    if (pParam)
        CopyVectors(Micro, pParam);
    else
        Micro->ucFlags |= SND_MICRO_INACTIVE;
    gs_stMicrosSxd.Append(Micro);
    g_iNbMicrosSxd++;
    return SndHandleOf(Micro);
}

void SND_fn_vSetMicroParamSxdMic(INT hMicro, const _MicroParam* pParam)
{
    if (SND_tdstMicroSxd* Micro = FindMicroSxd(hMicro))
    {
        Micro->ucFlags &= (BYTE)~SND_MICRO_INACTIVE;
        CopyVectors(Micro, pParam);
    }
}

void SND_fn_vDestroyMicroSxdMic(INT hMicro)
{
    SND_tdstMicroSxd* Micro = SndIsRecordHandle(hMicro) ? FindMicroSxd(hMicro) : nullptr;
    if (!Micro)
        return;
    // Unlinking comes before the free because Remove reads the node's links.
    gs_stMicrosSxd.Remove(Micro);
    g_iNbMicrosSxd--;
    SND_fn_vFreeSnd(Micro);
}

// Inactive micros are counted too.
INT SND_GetNbMicro()
{
    return g_iNbMicrosSxd;
}

const SND_tdstMicroSxd* SND_fn_pstGetFirstMicroSxd()
{
    return gs_stMicrosSxd.pHead;
}

// Fills the four roll-off distances from the object type's callback, or from the defaults when
// there is no callback or it returns false. C_SOUNDPARAM_ROLLOFF is set only in the first case.
void GetDynamicRollOff(INT lObject, INT lType, _SoundParam* pParam)
{
    pParam->iFlags &= ~C_SOUNDPARAM_ROLLOFF;
    _RollOffParam& R = pParam->stRollOff;
    R = {SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE};
    const SND_td_pfn_bRetObjectSoundRollOff Callback = SndObjectType(lType).pfnRollOff;
    _SND_tdstRollOffParam F;
    if (Callback && Callback(lObject, &F))
    {
        // Exactly -1.0f means disabled; another negative value would be converted as a distance.
        if (F.fDistSatur == -1.0f)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid RollOff parameter received: fDistSatur cannot be disabled.");
            R.rDistSatur = 0;
        }
        else
            R.rDistSatur = M_OruFloatToRealSnd(F.fDistSatur);
        R.rDistBackGround = F.fDistBackGround == -1.0f ? SND_ROLLOFF_DISABLED : M_OruFloatToRealSnd(F.fDistBackGround);
        const bool Transit = F.fDistTransitLinear != -1.0f, Inaudible = F.fDistInaudible != -1.0f;
        // Both start disabled and are replaced only as a valid pair. Transition 20 with inaudible
        // 50 is kept; 50 with 20, or -1 with 50, reports an error and leaves both disabled.
        R.rDistTransitLinear = R.rDistInaudible = SND_ROLLOFF_DISABLED;
        if (Transit && Inaudible && F.fDistInaudible <= F.fDistTransitLinear)
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid RollOff parameter received: Inaudible distance must be "
                                                  "greater than transition distance.");
        else if (Transit != Inaudible)
            SND_fn_vDisplayError(SND_ERR_REQUEST,
                                 "Invalid RollOff parameter received: Transition and inaudible distances are not in phase.");
        else if (Transit)
        {
            R.rDistTransitLinear = M_OruFloatToRealSnd(F.fDistTransitLinear);
            R.rDistInaudible = M_OruFloatToRealSnd(F.fDistInaudible);
        }
        pParam->iFlags |= C_SOUNDPARAM_ROLLOFF;
    }
    _RollOffParam Default;
    SND_fn_vGetDefaultRollOff(&Default);
    // Walks the struct as an array, so the four distances must stay consecutive SndReal fields
    // starting at rDistSatur.
    SndReal* Values = &R.rDistSatur;
    const SndReal* Defaults = &Default.rDistSatur;
    for (INT i = 0; i < 4; i++)
        if (Values[i] == SND_C_INVALID_VALUE)
            Values[i] = Defaults[i];
}

// The caller sets iNbLinks beforehand to the number of astLinks entries that may be filled. A
// channel other than -1 takes priority over the object for position and speed; with neither, both
// stay zero and the flags say so.
void GetObjectParam(INT lChannel, INT lObject, INT lType, _SoundParam* pParam)
{
    const _SND_tdstTypeObjectSoundInfo& Info = SndObjectType(lType);
    const _SND_tdstAllRetSoundObject& Type = Info.stCallbacks;
    pParam->iFlags = 0;
    pParam->ucPan = C_SOUNDPAN_CENTER;
    _SND_tdstVectorFloat Pos = {0.0f, 0.0f, 0.0f}, Speed = {0.0f, 0.0f, 0.0f};
    if (lChannel != -1)
    {
        Info.stChannel.pfnPosition(lObject, lChannel, &Pos);
        Info.stChannel.pfnSpeed(lObject, lChannel, &Speed);
    }
    else if (lObject != -1)
    {
        Type.pfnPosition(lObject, &Pos);
        Type.pfnSpeed(lObject, &Speed);
    }
    else
        pParam->iFlags = C_SOUNDPARAM_NO_POSITION | C_SOUNDPARAM_NO_DOPPLER;
    fn_vSndVectorFloatToSndVector(&pParam->stPos, &Pos);
    fn_vSndVectorFloatToSndVector(&pParam->stSpeed, &Speed);
    // Runs after iFlags has been assigned, because GetDynamicRollOff adds its flag to the existing
    // ones.
    if (lObject != -1)
        GetDynamicRollOff(lObject, lType, pParam);
    else
        pParam->stRollOff = {SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE};
    pParam->bSwitchValueValid = 0;
    INT i = 0;
    for (FSoundMicro* Node = micros_sound.pHead; Node; Node = Node->pNext, i++)
    {
        // Checked before the write, so astLinks is never filled past the limit. With iNbLinks 1
        // and two micros, the first link is written and the second pass reports and stops.
        if (i == pParam->iNbLinks || i == SND_MAX_MICROS)
        {
            _snd_assert_message("i != _pstParam->iNbLinks", __FILE__, __LINE__, "i != _pstParam->iNbLinks");
            break;
        }
        pParam->astLinks[i].hMicro = Node->hMicroSxd;
        // Without an object there is nothing to ask, so the sound is linked to every micro.
        pParam->astLinks[i].bLinked = lObject != -1 ? Type.pfnMicroLink(lObject, SndHandleOf(Node)) : 1;
    }
    pParam->rVolume = 0;
}

// Copies the whole struct byte for byte; the two must not overlap.
void SND_fn_vCopySoundParam(_SoundParam* pDest, const _SoundParam* pSrc)
{
    std::memcpy(pDest, pSrc, sizeof(*pDest));
}
