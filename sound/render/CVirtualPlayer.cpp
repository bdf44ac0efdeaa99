/*
 * Shares a limited number of real voices among any number of requested ones. Each request becomes
 * a virtual voice in a list sorted by rank, and lVoice holds its real voice or SND_C_PLAY_FAILED
 * while it has none. Play and Synchro walk the list to stop and start real voices through the
 * callback table, within a total limit and one per hardware module. A voice that is over is
 * flagged dead and stays listed until SetParam, TestIsPlaying or Stop is called with its handle.
 * Init must succeed before the rest can be used.
 */
#include "sound/render/CVirtualPlayer.h"

#include <cstdio>

#include "sound/core/Snd3D.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndResource.h"
#include "sound/render/CRenderer.h"
#include "sound/render/SndXdTool.h"

namespace
{
// -48 dB or quieter never plays.
constexpr SndReal AudibleNorme = -48 * 65536;

// Any value that is not a record handle gives null, which the public calls treat as no voice.
_tdstVirtualVoice* VirtualVoiceOf(INT hVoice)
{
    return SndIsRecordHandle(hVoice) ? SndFromHandle<_tdstVirtualVoice>(hVoice) : nullptr;
}

// Whether A does not rank below B: priority, then loudness, then the later.
bool RanksFirst(const _tdstVirtualVoice* A, const _tdstVirtualVoice* B)
{
    if (A->lPrio != B->lPrio)
        return A->lPrio > B->lPrio;
    if (A->rNorme != B->rNorme)
        return A->rNorme > B->rNorme;
    // With equal priority and loudness, stamp 7 goes ahead of stamp 5. Play renumbers stamps
    // before they grow large, so the signed comparison does not meet a negative value.
    return (INT)A->ulStamp >= (INT)B->ulStamp;
}

// Decides whether a voice without a real one may wait for its turn or is finished.
bool Loops(const _tdstVirtualVoice* pVoice)
{
    return SND_fn_bIsResourceLoopingSxd(pVoice->res) != 0;
}
} // namespace

CVirtualPlayer::CVirtualPlayer()
    : m_bInitialized(0), m_pFirst(nullptr), m_pLast(nullptr), m_lNbVoices(0), m_ulPlayStamp(0),
      m_ulMaxAudibleVoices(0), m_pstVirtFunc(nullptr), m_pHwModuleInfo(nullptr), m_ulNumberOfHwModule(0)
{
}

CVirtualPlayer::~CVirtualPlayer()
{
    while (m_pFirst)
    {
        // Read before the record is freed, since the link lives inside it.
        _tdstVirtualVoice* Next = m_pFirst->pNext;
        SND_fn_vFreeSnd(m_pFirst);
        m_pFirst = Next;
    }
    SND_fn_vFreeSnd(m_pHwModuleInfo);
}

bool CVirtualPlayer::Check(const char* szWhere) const
{
    if (!m_bInitialized)
        SND_ASSERT_MSG(false, szWhere);
    return m_bInitialized != 0;
}

// Every check and the allocation come before any member changes, so a failure leaves the previous
// table and limits in use.
bool CVirtualPlayer::SetModules(const char* szWhere, _SND_tdstVirtFunc* pFunc, unsigned int ulMaxAudibleVoices,
                                const _tdstHwModuleInfo* pHwModuleInfo, unsigned int ulNumberOfHwModuleInfo)
{
    char Text[160];
    if (!pHwModuleInfo)
    {
        std::snprintf(Text, sizeof(Text), "CVirtualPlayer::%s> pHwModuleInfo is NULL", szWhere);
        SND_ASSERT_MSG(false, Text);
        return false;
    }
    if (ulNumberOfHwModuleInfo == 0)
    {
        std::snprintf(Text, sizeof(Text), "CVirtualPlayer::%s> ulNumberOfHwModuleInfo must be bigger than 0", szWhere);
        SND_ASSERT_MSG(false, Text);
        return false;
    }
    // With a single module Play can fall back on index 0; with more, only the callback can tell
    // which one a resource needs.
    if (ulNumberOfHwModuleInfo > 1 && !pFunc->pfnGetHwModuleId)
    {
        std::snprintf(Text, sizeof(Text),
                      "CVirtualPlayer::%s> stVirtFunc.pfnGetHwModuleId cannot be NULL if ulNumberOfHwModuleInfo is "
                      "bigger than 1",
                      szWhere);
        SND_ASSERT_MSG(false, Text);
        return false;
    }
    auto* Table = static_cast<_tdstVirtualHwModule*>(
        SND_fn_pvMallocSnd((unsigned int)(ulNumberOfHwModuleInfo * sizeof(_tdstVirtualHwModule))));
    if (!Table)
        return false;
    for (unsigned int i = 0; i < ulNumberOfHwModuleInfo; i++)
        Table[i] = {pHwModuleInfo[i].ulNbVoices, 0};
    SND_fn_vFreeSnd(m_pHwModuleInfo);
    m_pHwModuleInfo = Table;
    m_ulNumberOfHwModule = ulNumberOfHwModuleInfo;
    m_ulMaxAudibleVoices = ulMaxAudibleVoices;
    return true;
}

bool CVirtualPlayer::Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices)
{
    // One module with the full budget: for 32 voices the module limit and the total limit are both
    // 32, so the module never restricts further.
    const _tdstHwModuleInfo One = {ulMaxAudibleVoices};
    return Init(stVirtFunc, ulMaxAudibleVoices, &One, 1);
}

bool CVirtualPlayer::Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices,
                          const _tdstHwModuleInfo* pHwModuleInfo, unsigned int ulNumberOfHwModuleInfo)
{
    if (m_bInitialized)
    {
        SND_ASSERT_MSG(false, "CVirtualPlayer::Init> Already initialized");
        return false;
    }
    if (!SetModules("Init", &stVirtFunc, ulMaxAudibleVoices, pHwModuleInfo, ulNumberOfHwModuleInfo))
        return false;
    // The address is kept, not a copy, so the caller's table must outlive the player.
    m_pstVirtFunc = &stVirtFunc;
    m_bInitialized = 1;
    return true;
}

bool CVirtualPlayer::SetHwModuleInfo(unsigned int ulMaxAudibleVoices, const _tdstHwModuleInfo* pHwModuleInfo,
                                     unsigned int ulNumberOfHwModuleInfo)
{
    if (!Check("CVirtualPlayer::SetHwModuleInfo>Invalid virtual player module."))
        return false;
    // Listed voices hold indexes into the module table, which a shorter table would leave out of
    // range. Dead voices still awaiting deletion count here too.
    if (m_lNbVoices > 0)
    {
        SND_ASSERT_MSG(false, "CVirtualPlayer::SetHwModuleInfo> Cannot set new config while sounds are playing");
        return false;
    }
    return SetModules("SetHwModuleInfo", m_pstVirtFunc, ulMaxAudibleVoices, pHwModuleInfo, ulNumberOfHwModuleInfo);
}

/*-----------------------------------------------------------------------------
	The list.
-----------------------------------------------------------------------------*/

void CVirtualPlayer::Unlink(_tdstVirtualVoice* pVoice)
{
    (pVoice->pPrev ? pVoice->pPrev->pNext : m_pFirst) = pVoice->pNext;
    (pVoice->pNext ? pVoice->pNext->pPrev : m_pLast) = pVoice->pPrev;
    pVoice->pNext = pVoice->pPrev = nullptr;
}

// Places a voice whose rank may have changed. The voice must already be linked; it is taken out
// first so that it is not compared with itself. For priorities 9, 5, 2, a new 7 passes the 9 and
// stops in front of the 5.
void CVirtualPlayer::ResortVirtualVoice(_tdstVirtualVoice* pVoice)
{
    Unlink(pVoice);
    _tdstVirtualVoice* Before = m_pFirst;
    while (Before && !RanksFirst(pVoice, Before))
        Before = Before->pNext;
    pVoice->pNext = Before;
    // No voice to stand before means the end of the list, so the old last voice becomes the
    // predecessor.
    pVoice->pPrev = Before ? Before->pPrev : m_pLast;
    (pVoice->pPrev ? pVoice->pPrev->pNext : m_pFirst) = pVoice;
    (Before ? Before->pPrev : m_pLast) = pVoice;
}

// The record must no longer own a real voice, because its number is lost with the record. Callers
// stop the voice or clear lVoice first.
void CVirtualPlayer::DelVirtualVoice(_tdstVirtualVoice* pVoice)
{
    SND_ASSERT(pVoice->lVoice == SND_C_PLAY_FAILED);
    Unlink(pVoice);
    m_lNbVoices--;
    SndFreeKeptRecord(pVoice);
}

// Starts with the stored parameters, so a voice that waited gets the last ones given to SetParam.
// A refused start marks the voice dead, even a looping one, and it is not tried again.
void CVirtualPlayer::SwitchToAudible(_tdstVirtualVoice* pVoice)
{
    SND_ASSERT_MSG(!(pVoice->ucFlags & SND_VIRTUAL_DEAD), "!pVoice->bDead");
    SND_ASSERT_MSG(pVoice->lVoice == SND_C_PLAY_FAILED, "pVoice->lVoice==SND_C_PLAY_FAILED");
    pVoice->lVoice = m_pstVirtFunc->pfnPlay(pVoice->res, &pVoice->stSoundParam, pVoice->lPrio);
    if (pVoice->lVoice == SND_C_PLAY_FAILED)
        pVoice->ucFlags |= SND_VIRTUAL_DEAD;
}

// Gives up the real voice but keeps the record, its rank and its parameters; whether the voice may
// return is up to the caller.
void CVirtualPlayer::SwitchToVirtual(_tdstVirtualVoice* pVoice)
{
    SND_ASSERT_MSG(pVoice->lVoice != SND_C_PLAY_FAILED, "pVoice->lVoice!=SND_C_PLAY_FAILED");
    m_pstVirtFunc->pfnStop(pVoice->lVoice);
    pVoice->lVoice = SND_C_PLAY_FAILED;
}

// Needs the running totals of the same pass. With a limit of 32 and 31 in use, a voice needing 2
// gives 33 and does not fit, while one needing 1 does.
bool CVirtualPlayer::Fits(const _tdstVirtualVoice* pVoice, unsigned int ulTotal) const
{
    const _tdstVirtualHwModule& M = m_pHwModuleInfo[pVoice->ulHwModuleId];
    return ulTotal + pVoice->ulNbHWVoice <= m_ulMaxAudibleVoices &&
           M.ulAudibleVoicesUsed + pVoice->ulNbHWVoice <= M.ulMaxAudibleVoices && pVoice->rNorme > AudibleNorme;
}

// Works in two passes so that real voices are released before new ones are started. With room for
// two and B and C playing, a higher-ranked newcomer A first pushes C out, then gets its own voice
// in the second pass. The list must already be in rank order.
void CVirtualPlayer::SynchroVirtualVoices()
{
    // Take away: what does not fit loses its real voice.
    for (unsigned int i = 0; i < m_ulNumberOfHwModule; i++)
        m_pHwModuleInfo[i].ulAudibleVoicesUsed = 0;
    unsigned int Total = 0;
    for (_tdstVirtualVoice* V = m_pFirst; V; V = V->pNext)
    {
        // Skipped before its resource is looked at, which KillVoicesOf relies on.
        if (V->ucFlags & SND_VIRTUAL_DEAD)
            continue;
        if (Fits(V, Total))
        {
            // Room is reserved for voices that have no real voice yet, which is how a
            // higher-ranked one displaces a lower one that is playing.
            m_pHwModuleInfo[V->ulHwModuleId].ulAudibleVoicesUsed += V->ulNbHWVoice;
            Total += V->ulNbHWVoice;
        }
        else if (V->lVoice != SND_C_PLAY_FAILED)
        {
            SwitchToVirtual(V);
            // A looping sound can come back later; one that plays once is over when it loses its
            // voice.
            if (!Loops(V))
                V->ucFlags |= SND_VIRTUAL_DEAD;
        }
    }
    // Give: the first voices in rank that fit get a real voice.
    for (unsigned int i = 0; i < m_ulNumberOfHwModule; i++)
        m_pHwModuleInfo[i].ulAudibleVoicesUsed = 0;
    // Counted afresh, because this pass counts only voices that really hold a real one.
    Total = 0;
    for (_tdstVirtualVoice* V = m_pFirst; V; V = V->pNext)
    {
        if (V->ucFlags & SND_VIRTUAL_DEAD)
            continue;
        // Ends the pass instead of looking further, so a small voice is not started ahead of a
        // higher-ranked one that lacks room: with 3 of 4 used, a voice needing 2 stops the search
        // even if a later one needs 1.
        if (Total + V->ulNbHWVoice > m_ulMaxAudibleVoices)
            break;
        const _tdstVirtualHwModule& M = m_pHwModuleInfo[V->ulHwModuleId];
        // A full module or a too quiet voice rules out this voice alone; later ones may use
        // another module.
        if (M.ulAudibleVoicesUsed + V->ulNbHWVoice > M.ulMaxAudibleVoices || V->rNorme <= AudibleNorme)
            continue;
        // A paused voice without a real one is not started, and so takes no room in this pass.
        if (V->lVoice == SND_C_PLAY_FAILED && !(V->ucFlags & SND_VIRTUAL_PAUSED))
            SwitchToAudible(V);
        // Tested again because the start may just have failed, in which case nothing is used up.
        if (V->lVoice != SND_C_PLAY_FAILED)
        {
            m_pHwModuleInfo[V->ulHwModuleId].ulAudibleVoicesUsed += V->ulNbHWVoice;
            Total += V->ulNbHWVoice;
        }
    }
}

// Recounts the list and the real voices in use and asserts on any mismatch, without repairing it.
// It also leaves the module counters holding the actual use.
void CVirtualPlayer::CheckIntegrity()
{
    for (unsigned int i = 0; i < m_ulNumberOfHwModule; i++)
        m_pHwModuleInfo[i].ulAudibleVoicesUsed = 0;
    INT Count = 0;
    unsigned int Audible = 0;
    for (_tdstVirtualVoice* V = m_pFirst; V; V = V->pNext, Count++)
    {
        // Bounds the walk, so a list linked into a ring cannot loop forever. With three voices
        // recorded, a fourth node is caught here, and a list ending after two is caught by the
        // comparison after the loop.
        if (Count >= m_lNbVoices)
        {
            _snd_assert_message("i < SNDLST2_M_DynamicGetNumberOfElements(&m_stVirtualVoiceList.pList)", __FILE__,
                                __LINE__, "Incoherence in sndvirt list.");
            break;
        }
        if (V->lVoice != SND_C_PLAY_FAILED)
        {
            m_pHwModuleInfo[V->ulHwModuleId].ulAudibleVoicesUsed += V->ulNbHWVoice;
            Audible += V->ulNbHWVoice;
        }
    }
    if (Count != m_lNbVoices)
        _snd_assert_message("i == SNDLST2_M_DynamicGetNumberOfElements(&m_stVirtualVoiceList.pList)", __FILE__, __LINE__,
                            "Incoherence in sndvirt list.");
    SND_ASSERT(Audible <= m_ulMaxAudibleVoices);
    for (unsigned int i = 0; i < m_ulNumberOfHwModule; i++)
        if (m_pHwModuleInfo[i].ulAudibleVoicesUsed > m_pHwModuleInfo[i].ulMaxAudibleVoices)
            _snd_assert_message("m_pHwModuleInfo[it].ulAudibleVoicesUsed <= m_pHwModuleInfo[it].ulMaxAudibleVoices",
                                __FILE__, __LINE__, "CheckIntegrity> Incoherence in sndvirt list.");
}

/*-----------------------------------------------------------------------------
	Voices.
-----------------------------------------------------------------------------*/

INT CVirtualPlayer::Play(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    if (!Check("Invalid virtual player module."))
        return -1;
    _tdstVirtualVoice* Voice = SndNewKeptRecord<_tdstVirtualVoice>();
    if (!Voice)
    {
        SND_ASSERT_MSG(false, "Can't play virtual voice, not enough memory.");
        return -1;
    }
    // Linked at the tail first because ResortVirtualVoice begins by unlinking; the real place is
    // found once rank and stamp are set.
    Voice->pPrev = m_pLast;
    (m_pLast ? m_pLast->pNext : m_pFirst) = Voice;
    m_pLast = Voice;
    m_lNbVoices++;
    Voice->lVoice = SND_C_PLAY_FAILED;
    Voice->ulNbHWVoice = SND_fn_ulGetNbHWVoiceSxd(pRes);
    Voice->rNorme = SND_fn_rGetNormeSxd(pPar);
    // Keeps stamps small without losing the order of recent voices. At 0x10000000 the newest
    // stamp, 0x0FFFFFFF, becomes 0x07FFFFFF and the counter restarts at 0x8000000, still ahead of
    // it. Stamps of 0x8000000 or less all become 0 and rank as equally old.
    if (m_ulPlayStamp >= 0x10000000u)
    {
        for (_tdstVirtualVoice* V = m_pFirst; V; V = V->pNext)
            V->ulStamp = V->ulStamp > 0x8000000u ? V->ulStamp - 0x8000000u : 0;
        m_ulPlayStamp = 0x8000000u;
    }
    Voice->ulStamp = m_ulPlayStamp++;
    Voice->lPrio = lPrio;
    Voice->res = pRes;
    SND_fn_vCopySoundParam(&Voice->stSoundParam, pPar);
    const INT Module = m_pstVirtFunc->pfnGetHwModuleId ? m_pstVirtFunc->pfnGetHwModuleId(pRes) : 0;
    Voice->ulHwModuleId = (unsigned int)Module;
    if (Module < 0 || (unsigned int)Module >= m_ulNumberOfHwModule)
    {
        SND_ASSERT_MSG(false, "Play> HwModuleId of the voice isn't valid !");
        // Other code indexes the module table with this value unchecked, so an invalid one is
        // replaced by the first module.
        Voice->ulHwModuleId = 0;
    }
    ResortVirtualVoice(Voice);
    SynchroVirtualVoices();
    // A looping voice may wait for room, but one that plays once has missed its moment. If its
    // start was refused it is already dead, and the record is dropped with -1. If there was merely
    // no room, the caller still gets a handle, and the next TestIsPlaying or SetParam reports the
    // end and frees the record.
    if (Voice->lVoice == SND_C_PLAY_FAILED && !Loops(Voice))
    {
        if (Voice->ucFlags & SND_VIRTUAL_DEAD)
        {
            DelVirtualVoice(Voice);
            CheckIntegrity();
            return -1;
        }
        Voice->ucFlags |= SND_VIRTUAL_DEAD;
    }
    CheckIntegrity();
    return SndHandleOf(Voice);
}

// False for a listed voice means its record has been deleted, so the caller must drop the handle.
bool CVirtualPlayer::SetParam(INT hVoice, _SoundParam* pPar)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    if (!Voice || !Check("Invalid virtual player module."))
        return false;
    if (Voice->ucFlags & SND_VIRTUAL_DEAD)
    {
        SND_ASSERT_MSG(Voice->lVoice == SND_C_PLAY_FAILED, "pVoice->lVoice == SND_C_PLAY_FAILED");
        Voice->lVoice = SND_C_PLAY_FAILED;
        DelVirtualVoice(Voice);
        return false;
    }
    // A refusal means the real voice is gone, so lVoice is cleared without a stop call.
    if (Voice->lVoice != SND_C_PLAY_FAILED && !m_pstVirtFunc->pfnSetParam(Voice->lVoice, pPar))
    {
        Voice->lVoice = SND_C_PLAY_FAILED;
        DelVirtualVoice(Voice);
        return false;
    }
    SND_fn_vCopySoundParam(&Voice->stSoundParam, pPar);
    Voice->rNorme = SND_fn_rGetNormeSxd(pPar);
    // New loudness can change the rank, but real voices are only redistributed at the next Play or
    // Synchro.
    ResortVirtualVoice(Voice);
    return true;
}

// Polling is also what frees finished voices: a dead record, or one whose real voice has ended, is
// deleted before false is returned.
bool CVirtualPlayer::TestIsPlaying(INT hVoice)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    if (!Voice || !Check("Invalid virtual player module."))
        return false;
    if (Voice->ucFlags & SND_VIRTUAL_DEAD)
    {
        Voice->lVoice = SND_C_PLAY_FAILED;
        DelVirtualVoice(Voice);
        return false;
    }
    // A voice waiting for room still counts as playing.
    if (Voice->lVoice == SND_C_PLAY_FAILED)
        return true;
    if (!m_pstVirtFunc->pfnTestIsPlaying(Voice->lVoice))
    {
        Voice->lVoice = SND_C_PLAY_FAILED;
        DelVirtualVoice(Voice);
        return false;
    }
    return true;
}

void CVirtualPlayer::Stop(INT hVoice)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    if (!Voice || !Check("Invalid virtual player module."))
        return;
    // The real voice is stopped first, since deleting the record would lose its number.
    if (Voice->lVoice != SND_C_PLAY_FAILED)
        SwitchToVirtual(Voice);
    DelVirtualVoice(Voice);
    CheckIntegrity();
}

// Ends every voice of a resource but keeps the records, so handles still held by callers can be
// looked up and later freed. Once dead, a voice's resource pointer is compared but no longer
// followed.
void CVirtualPlayer::KillVoicesOf(const _tdstBlockResourceMem* pRes)
{
    for (_tdstVirtualVoice* V = m_pFirst; V; V = V->pNext)
    {
        if (V->res != pRes || (V->ucFlags & SND_VIRTUAL_DEAD))
            continue;
        if (V->lVoice != SND_C_PLAY_FAILED)
            SwitchToVirtual(V);
        V->ucFlags |= SND_VIRTUAL_DEAD;
    }
}

void CVirtualPlayer::Pause(INT hVoice)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    if (!Voice || !Check("Invalid virtual player module."))
        return;
    // The flag is set even without a real voice, so that the next pass does not start one. A real
    // voice already held is kept and goes on counting against the limits.
    Voice->ucFlags |= SND_VIRTUAL_PAUSED;
    if (Voice->lVoice != SND_C_PLAY_FAILED)
        m_pstVirtFunc->pfnPause(Voice->lVoice);
}

void CVirtualPlayer::Resume(INT hVoice)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    if (!Voice || !Check("Invalid virtual player module."))
        return;
    // A waiting voice is only made eligible again; the next Play or Synchro may start it.
    Voice->ucFlags &= (BYTE)~SND_VIRTUAL_PAUSED;
    if (Voice->lVoice != SND_C_PLAY_FAILED)
        m_pstVirtFunc->pfnResume(Voice->lVoice);
}

SndReal CVirtualPlayer::GetPos(INT hVoice)
{
    _tdstVirtualVoice* Voice = VirtualVoiceOf(hVoice);
    // Without a real voice there is no position to read, so minus one stands for none.
    if (!Voice || !Check("Invalid virtual player module.") || Voice->lVoice == SND_C_PLAY_FAILED)
        return -C_SNDREAL_1;
    return m_pstVirtFunc->pfnGetPos(Voice->lVoice);
}

// Applies what has changed since the last pass, such as new loudness, resumed voices and room left
// by stopped ones, so it has to be called regularly.
void CVirtualPlayer::Synchro()
{
    if (!Check("Invalid virtual player module."))
        return;
    SynchroVirtualVoices();
    CheckIntegrity();
}
