/*
 * Plays themes: sequences of sound parts chained on one transition voice per channel. A play call
 * expands the resource's part table into a CTheme and hands it to a channel, where it starts or
 * waits for its turn. From then on the voice drives things by callbacks: the imminent one picks
 * and queues the next part, the effective one records that the oldest queued part has ended. A
 * per-frame synchronisation starts delayed fades. Theme handles are CTheme addresses; a replaced
 * theme stays on its channel's old list until a query finds it finished or it is stopped.
 */
#include "sound/render/SndTheme.h"

#include <cstring>
#include <new>

#include "console/Addr32.h"
#include "sound/core/SndComposite.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"

CThemeManager* g_pThemeManager = nullptr;

namespace
{
// Objects are built by placement new in a block from the sound allocator, so they must be released
// with ThemeDelete, not delete; the result is null when there is no memory.
template <typename T, typename... Args> T* ThemeNew(Args... Arguments)
{
    void* Block = SND_fn_pvMallocSnd(sizeof(T));
    return Block ? new (Block) T(Arguments...) : nullptr;
}

template <typename T> void ThemeDelete(T* pObject)
{
    if (!pObject)
        return;
    pObject->~T();
    SND_fn_vFreeSnd(pObject);
}

_tdstBlockResourceMem* LoadedPart(const _tdstThemePart& Entry)
{
    _tdstBlockResourceMem* Res = SndResAt(Entry.ulRes);
    return Res && Res->bIsLoaded ? Res : nullptr;
}

SndReal PartLength(const CThemePart* pPart)
{
    return pPart && pPart->pRes ? SND_fn_rGetLengthSnd(pPart->pRes) : 0;
}

// The play order of a theme's table (outro left out, unloaded entries
// skipped): written to pOut when given; its length either way, or more than
// the largest taken when it would be longer.
unsigned long long ExpandPlayOrder(const _tdstThemeResMem& T, CThemePart* pOut)
{
    // 64 bits wide because loop counts come from the data: a single count near 4 billion must
    // exceed the bound, not wrap round under it.
    unsigned long long Count = 0;
    // Without pOut this just counts, so a first pass can size the array and a second one fill it
    // by the same rules.
    auto Push = [&](_tdstBlockResourceMem* pRes, unsigned long long Times) {
        for (unsigned long long k = 0; pOut && k < Times; k++)
            pOut[Count + k].pRes = pRes;
        Count += Times;
    };
    const DWORD n = T.ulNbParts;
    auto Plays = [&](DWORD i) { return &T.pParts[i] != T.pOutro ? LoadedPart(T.pParts[i]) : nullptr; };
    for (DWORD i = 0; i < n && Count <= SND_THEME_MAX_PLAYED_PARTS; i++)
    {
        _tdstBlockResourceMem* Res = Plays(i);
        if (!Res)
            continue;
        const BYTE Flags = T.pParts[i].ucFlags;
        // A part that both starts and ends a loop is written exactly ulLoopCount times, so a count
        // of 0 drops it.
        if (!(Flags & SND_THEME_LOOP_START))
            Push(Res, 1);
        else if (Flags & SND_THEME_LOOP_END)
            Push(Res, T.pParts[i].ulLoopCount);
        else
        {
            DWORD End = i + 1;
            while (End < n && !(Plays(End) && (T.pParts[End].ucFlags & SND_THEME_LOOP_END)))
                End++;
            if (End == n)
            {
                // Reported while filling, not while counting, so the two passes do not repeat the
                // message; the loop then runs to the table's last entry.
                if (pOut)
                    SND_fn_vDisplayError(SND_ERR_REQUEST, "There is no loop end part in this theme");
                End = n - 1;
            }
            // With A (loop start, count 2), B (loop end) and C, this writes A B A B, the push
            // below adds A, and the outer loop goes on to B and C, giving A B A B A B C.
            for (DWORD r = 0; r < T.pParts[i].ulLoopCount && Count <= SND_THEME_MAX_PLAYED_PARTS; r++)
                for (DWORD j = i; j <= End; j++)
                    if (_tdstBlockResourceMem* Part = Plays(j))
                        Push(Part, 1);
            Push(Res, 1);
        }
    }
    return Count;
}
} // namespace

/*-----------------------------------------------------------------------------
	Themes.
-----------------------------------------------------------------------------*/

CTheme::CTheme(_tdstBlockResourceMem* pRes)
    : m_pRes(pRes), m_pOutro{nullptr}, m_pParts(nullptr), m_ulNbParts(0), m_rCumulPos(0), m_bPlaying(false),
      m_ulCurrentPart(0)
{
    // Counts first, then allocates and fills. With nothing to play, too many parts or no memory,
    // the constructor returns with no part array and a count of 0.
    const _tdstThemeResMem& T = pRes->uRes.stTheme;
    const unsigned long long Count = ExpandPlayOrder(T, nullptr);
    if (Count == 0 || Count > SND_THEME_MAX_PLAYED_PARTS)
        return;
    m_pParts = static_cast<CThemePart*>(SND_fn_pvMallocSnd((unsigned int)(Count * sizeof(CThemePart))));
    if (!m_pParts)
        return;
    m_ulNbParts = (DWORD)ExpandPlayOrder(T, m_pParts);
    // m_pOutro is a part held by value, not a pointer; its pRes stays null without a loaded outro.
    if (T.pOutro)
        m_pOutro.pRes = LoadedPart(*T.pOutro);
}

CTheme::~CTheme()
{
    SND_fn_vFreeSnd(m_pParts);
}

CThemePart* CTheme::GetNextPart(const CThemePart* pPart)
{
    // The outro and the parts of other themes lie outside the array and have no successor here.
    if (!pPart || pPart < m_pParts || pPart >= m_pParts + m_ulNbParts)
        return nullptr;
    const DWORD Index = (DWORD)(pPart - m_pParts);
    if (Index + 1 < m_ulNbParts)
        return &m_pParts[Index + 1];
    if (m_pRes->uRes.stTheme.bPlayOnce)
        return nullptr;
    return PartAt(m_pRes->uRes.stTheme.ulLoopBackIndex);
}

// Marks the theme as finished but frees nothing: the handle stays usable until the channel
// destroys the theme.
void CTheme::Stop()
{
    m_bPlaying = false;
    m_rCumulPos = SND_TOOL_POS_FINISHED;
}

INT CTheme::GetTransitionType() const
{
    return m_pRes->uRes.stTheme.eTransitionType;
}

// pPart has just ended. m_rCumulPos holds the summed lengths of ended parts, to which the channel
// adds the voice's own position; the finished marker is set after the outro, or after the last
// part of a play-once theme with no outro.
void CTheme::EffectiveTransition(const CThemePart* pPart)
{
    if (m_rCumulPos == SND_TOOL_POS_FINISHED)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Should not receved an effective transition when theme is ended");
        return;
    }
    const _tdstThemeResMem& T = m_pRes->uRes.stTheme;
    m_ulCurrentPart = m_ulCurrentPart + 1 < m_ulNbParts ? m_ulCurrentPart + 1 : 0;
    const bool Last = m_ulNbParts && pPart == &m_pParts[m_ulNbParts - 1];
    if (!Last)
    {
        m_rCumulPos = pPart == &m_pOutro ? SND_TOOL_POS_FINISHED : m_rCumulPos + PartLength(pPart);
        return;
    }
    if (T.bPlayOnce)
    {
        m_rCumulPos = GetOuttroPart() ? m_rCumulPos + PartLength(pPart) : SND_TOOL_POS_FINISHED;
        return;
    }
    // Looping puts the position back to the start of the loop-back part: with lengths 2, 3 and 5
    // and loop-back index 1 it becomes 2, not 10.
    const DWORD Back = T.ulLoopBackIndex < m_ulNbParts ? T.ulLoopBackIndex : 0;
    m_ulCurrentPart = Back;
    m_rCumulPos = 0;
    for (DWORD i = 0; i < Back; i++)
        m_rCumulPos += PartLength(&m_pParts[i]);
}

/*-----------------------------------------------------------------------------
	Channels.
-----------------------------------------------------------------------------*/

CThemeChannel::CThemeChannel(INT lId)
    : m_eState(THEME_CHANNEL_NEW), m_hTransitionVoice(-1), m_lId(lId), m_rSwitchOffset(0), m_pCurrentTheme(nullptr),
      m_pReportedTheme(nullptr), m_pNextTheme(nullptr), m_pPreviousTheme(nullptr), m_pPreviousPart(nullptr),
      m_pPartSent(nullptr), m_bFadeOutPending(0), m_bFadedOut(0), m_bFadeLocked(0)
{
}

CThemeChannel::~CThemeChannel()
{
    // The voice may still be playing this channel's parts, so it is stopped before the themes are
    // freed. Leftover themes are reported, then released.
    if (m_hTransitionVoice != -1)
        SND_fn_vStopTransitionSnd(m_hTransitionVoice);
    if (m_pCurrentTheme)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "memory in m_pCurrentTheme is not freed");
    if (m_pNextTheme)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "memory in m_pNextTheme is not freed");
    if (!m_OldThemeList.IsEmpty())
        SND_fn_vDisplayError(SND_ERR_REQUEST, "memory in m_pOldTheme is not freed");
    // Whatever is left goes with the channel.
    ThemeDelete(m_pCurrentTheme);
    if (m_pNextTheme != m_pCurrentTheme)
        ThemeDelete(m_pNextTheme);
    while (!m_OldThemeList.IsEmpty())
        ThemeDelete(m_OldThemeList.RemoveHead());
    m_PartInfos.RemoveAll();
}

// Works on a copy, so the caller's parameters stay as given. A negative theme volume is added and
// floored; zero or above changes nothing. After EndChannel the reported theme is used, as its last
// parts may still be sounding.
_SoundParam CThemeChannel::ThemeParam(const _SoundParam* pParam) const
{
    _SoundParam P = *pParam;
    const CTheme* Theme = m_pCurrentTheme ? m_pCurrentTheme : m_pReportedTheme;
    const SndReal Volume = Theme ? Theme->GetThemeRes()->rVolume : 0;
    if (Volume < 0)
        P.rVolume = P.rVolume + Volume < C_SOUNDVOL_MINI_DB ? C_SOUNDVOL_MINI_DB : P.rVolume + Volume;
    return P;
}

void CThemeChannel::ToOldThemes(CTheme* pTheme)
{
    if (pTheme && !m_OldThemeList.Find(pTheme))
        m_OldThemeList.AddTail(pTheme);
}

// Nothing more is queued, but the voice is left to finish: the theme moves to the old list and
// stays the reported one.
void CThemeChannel::EndChannel()
{
    ToOldThemes(m_pCurrentTheme);
    m_pCurrentTheme = nullptr;
    m_eState = THEME_CHANNEL_ENDED;
}

// Clears the channel's references to the theme before freeing it; a part pointer into its array or
// to its outro would dangle otherwise.
void CThemeChannel::DestroyTheme(CTheme* pTheme)
{
    if (SNDPOSITION At = m_OldThemeList.Find(pTheme))
        m_OldThemeList.RemoveAt(At);
    if (m_pCurrentTheme == pTheme)
        m_pCurrentTheme = nullptr;
    if (m_pNextTheme == pTheme)
        m_pNextTheme = nullptr;
    if (m_pReportedTheme == pTheme)
        m_pReportedTheme = nullptr;
    if (m_pPreviousTheme == pTheme)
        m_pPreviousTheme = nullptr;
    // No queued part may name a theme that is gone.
    SNDPOSITION Position = m_PartInfos.GetHeadPosition();
    while (Position)
    {
        const SNDPOSITION At = Position;
        const _tdstThemePartInfo& Info = m_PartInfos.GetNext(Position);
        if (Info.pTheme == pTheme)
            m_PartInfos.RemoveAt(At);
    }
    // The parts lie in one array, so a range test tells whether the sent part belongs to this
    // theme.
    if (m_pPartSent && pTheme->PartAt(0) && m_pPartSent >= pTheme->PartAt(0) &&
        m_pPartSent < pTheme->PartAt(0) + pTheme->GetNbPart())
        m_pPartSent = nullptr;
    if (m_pPartSent == pTheme->GetOuttroPart())
        m_pPartSent = nullptr;
    m_pPreviousPart = nullptr;
    ThemeDelete(pTheme);
}

// Compares pointers without reading the theme, so it can also be asked about a handle that is no
// longer valid.
bool CThemeChannel::IsThemeUsed(const CTheme* pTheme) const
{
    if (!pTheme)
        return false;
    return pTheme == m_pCurrentTheme || pTheme == m_pNextTheme || pTheme == m_pReportedTheme ||
           m_OldThemeList.Find(const_cast<CTheme*>(pTheme)) != nullptr;
}

bool CThemeChannel::CanDelete() const
{
    return !m_pCurrentTheme && !m_pNextTheme && m_OldThemeList.IsEmpty();
}

void CThemeChannel::SetNextTheme(CTheme* pTheme)
{
    if (m_pCurrentTheme)
    {
        // One theme waits at a time: a newer one replaces the waiting one, which is stopped and
        // kept on the old list until its handle is released.
        if (m_pNextTheme)
        {
            m_pNextTheme->Stop();
            ToOldThemes(m_pNextTheme);
        }
        m_pNextTheme = pTheme;
        // Transition type 3 switches at the next part without playing an outro, so the fade-out is
        // prepared now.
        if (m_pCurrentTheme->GetTransitionType() == 3)
            StartFadeOut();
        return;
    }
    SND_ASSERT_MSG(m_pNextTheme == nullptr, "NextTheme should be NULL here");
    if (m_pNextTheme)
    {
        m_pNextTheme->Stop();
        ToOldThemes(m_pNextTheme);
        m_pNextTheme = nullptr;
    }
    m_pCurrentTheme = pTheme;
}

// Chooses what to send after m_pPartSent, without sending it. A waiting theme comes first, either
// in step or after the outro; otherwise the current theme goes on: first part, next parts, then
// the outro, then null. Apart from eState, it changes only m_rSwitchOffset.
CThemePart* CThemeChannel::GetNextPart(BYTE& eState)
{
    eState = m_eState;
    if (m_eState == THEME_CHANNEL_ENDED || !m_pCurrentTheme)
        return nullptr;
    if (m_pNextTheme && m_pCurrentTheme->GetTransitionType() == 3)
    {
        // The next theme is entered one step further than the current one has reached: at played
        // part 3 it starts at index 4 if it has at least 5 parts, else at 0.
        DWORD n = m_pCurrentTheme->GetNbPlayedPart() + 1;
        if (n >= m_pNextTheme->GetNbPart())
            n = 0;
        CThemePart* Part = m_pNextTheme->GetFirsPart();
        m_rSwitchOffset = 0;
        for (DWORD k = 0; k < n && Part; k++)
        {
            // The lengths skipped on the way become the next theme's starting position, applied
            // when the switch is heard.
            m_rSwitchOffset += PartLength(Part);
            Part = m_pNextTheme->GetNextPart(Part);
        }
        if (!Part)
        {
            m_rSwitchOffset = 0;
            Part = m_pNextTheme->GetFirsPart();
        }
        eState = THEME_CHANNEL_SWITCH_IN_STEP;
        return Part;
    }
    if (m_pNextTheme)
    {
        CThemePart* Outro = m_pCurrentTheme->GetOuttroPart();
        // The outro is sent once before the switch; when it is already the part last sent, the
        // next theme follows.
        if (Outro && Outro != m_pPartSent)
        {
            eState = THEME_CHANNEL_OUTRO;
            return Outro;
        }
        eState = THEME_CHANNEL_SWITCH;
        return m_pNextTheme->GetFirsPart();
    }
    eState = THEME_CHANNEL_PLAYING;
    if (!m_pPartSent)
        return m_pCurrentTheme->GetFirsPart();
    CThemePart* Outro = m_pCurrentTheme->GetOuttroPart();
    // After the outro nothing follows (it would otherwise play again).
    if (m_pPartSent == Outro)
        return nullptr;
    CThemePart* Next = m_pCurrentTheme->GetNextPart(m_pPartSent);
    return Next ? Next : Outro;
}

INT CThemeChannel::Play(_SoundParam* pParam, INT lArgument)
{
    if (!m_pCurrentTheme)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "There is no theme to play");
        return -1;
    }
    m_pPartSent = nullptr;
    m_eState = THEME_CHANNEL_PLAYING;
    BYTE State;
    CThemePart* First = GetNextPart(State);
    if (!First || !pParam)
        return -1;
    m_eState = State;
    if (State == THEME_CHANNEL_SWITCH_IN_STEP)
        StartFadeOut();
    _SoundParam P = ThemeParam(pParam);
    // A voice that ended is forgotten and a new one started.
    if (m_hTransitionVoice != -1 && !SND_fn_bSetParamTransitionSnd(m_hTransitionVoice, &P))
        m_hTransitionVoice = -1;
    // The voice of an earlier theme on this channel can still be sounding, so the new part is
    // queued behind it, not started on a second voice.
    if (m_hTransitionVoice != -1)
    {
        if (!SND_fn_bSetNextTransitionSnd(m_hTransitionVoice, First->pRes))
        {
            EndChannel();
            return -1;
        }
    }
    else
    {
        // The channel's address travels with the voice and comes back as the callbacks' argument.
        m_hTransitionVoice = SND_fn_lPlayTransitionSnd(First->pRes, nullptr, &P, lArgument, (INT)PtrToAddr32(this));
        if (m_hTransitionVoice == -1)
            return -1;
    }
    m_pReportedTheme = m_pCurrentTheme;
    m_pCurrentTheme->SetPlaying(true);
    // New entries go in at the head and the effective transition takes them from the tail, so the
    // queue keeps play order.
    m_PartInfos.AddHead({First, m_pCurrentTheme});
    m_pPreviousPart = m_pPartSent = First;
    return m_hTransitionVoice;
}

// Runs when the voice needs its next part, before that part is heard. With nothing to send, or if
// the voice refuses the part, the channel ends while what is already queued goes on.
void CThemeChannel::TransitToNextPart()
{
    BYTE State;
    CThemePart* Part = GetNextPart(State);
    if (!Part)
    {
        EndChannel();
        return;
    }
    if (State == THEME_CHANNEL_SWITCH || State == THEME_CHANNEL_SWITCH_IN_STEP)
    {
        // Carries the step count over, so a further in-step switch goes on from the step reached
        // here.
        if (State == THEME_CHANNEL_SWITCH_IN_STEP)
            m_pNextTheme->SetNbPlayedPart(m_pCurrentTheme->GetNbPlayedPart() + 1);
        m_pPreviousTheme = m_pCurrentTheme;
        ToOldThemes(m_pCurrentTheme);
        m_pCurrentTheme = m_pNextTheme;
        m_pNextTheme = nullptr;
    }
    m_eState = State;
    m_pPreviousPart = m_pPartSent;
    m_pPartSent = Part;
    if (m_hTransitionVoice != -1 && SND_fn_bSetNextTransitionSnd(m_hTransitionVoice, Part->pRes))
    {
        m_bFadeLocked = 0;
        m_PartInfos.AddHead({Part, m_pCurrentTheme});
    }
    else
        EndChannel();
}

// The part at the tail has just ended and the one behind it is now heard. With A's last part at
// the tail and B's first behind it, A is told its part ended, then stopped, and B becomes the
// reported theme.
void CThemeChannel::EffectiveTransition()
{
    if (m_PartInfos.IsEmpty())
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "incoherence in part list");
        return;
    }
    const _tdstThemePartInfo Oldest = m_PartInfos.RemoveTail();
    Oldest.pTheme->EffectiveTransition(Oldest.pPart);
    if (m_PartInfos.IsEmpty())
        return; // the theme's last part: nothing follows
    CTheme* Next = m_PartInfos.GetTail().pTheme;
    if (Next == Oldest.pTheme)
        return;
    // The switch to another theme is heard now.
    if (m_bFadedOut)
        StartFadeIn();
    // Comes after the theme's own effective transition, which reports an error once the position
    // is marked finished.
    Oldest.pTheme->Stop();
    m_pReportedTheme = Next;
    Next->SetPlaying(true);
    if (m_rSwitchOffset != 0)
    {
        Next->SetCumulPos(m_rSwitchOffset);
        m_rSwitchOffset = 0;
    }
}

// Time left in the part last sent, taking the voice's position as a position in that part; a
// negative position counts as 0.
SndReal CThemeChannel::RemainingOfSentPart()
{
    const SndReal Pos = m_hTransitionVoice != -1 ? SND_fn_rGetPosTransitionSnd(m_hTransitionVoice) : 0;
    return PartLength(m_pPartSent) - (Pos > 0 ? Pos : 0);
}

void CThemeChannel::FadeMaskedTracks(SndReal rVolume, SndReal rDuration, INT eType, bool bUnmaskedToo)
{
    const CTheme* Theme = m_pCurrentTheme ? m_pCurrentTheme : m_pReportedTheme;
    if (!Theme || !m_pPartSent || !m_pPartSent->pRes || m_pPartSent->pRes->eType != TYPE_MULTITRACK)
        return;
    const _tdstMultiTrackResMem& M = m_pPartSent->pRes->uRes.stMultiTrack;
    const DWORD Mask = Theme->GetThemeRes()->uRes.stTheme.ulTrackMask;
    // Bit i of the mask selects track i, so tracks past the 32nd are left alone: mask 5 fades
    // tracks 0 and 2. With bUnmaskedToo the others are set to volume 0 with no fade time.
    for (DWORD i = 0; i < M.ulNbTracks && i < 32; i++)
    {
        if (Mask & (1u << i))
            SND_fn_vStartIndexFadeSnd(rVolume, rDuration, eType, (INT)i, M.lChannel);
        else if (bUnmaskedToo)
            SND_fn_vStartIndexFadeSnd(0, 0, eType, (INT)i, M.lChannel);
    }
}

void CThemeChannel::StartFadeOut()
{
    const CTheme* Theme = m_pCurrentTheme;
    if (!Theme || !m_pPartSent || !m_pPartSent->pRes || m_pPartSent->pRes->eType != TYPE_MULTITRACK)
        return;
    const _tdstThemeResMem& T = Theme->GetThemeRes()->uRes.stTheme;
    if (T.bFadeAtOnce)
    {
        FadeMaskedTracks(C_SOUNDVOL_MINI_DB, T.rFadeOutDuration, T.eFadeOutType, false);
        m_bFadedOut = 1;
        return;
    }
    // A fade of 2 with 10 left is put off until SynchroTheme sees 2 or less remaining; with 1.5
    // left and one part queued it starts now and lasts 1.5, so it ends with the part.
    const SndReal Remaining = RemainingOfSentPart();
    if (T.rFadeOutDuration < Remaining)
        m_bFadeOutPending = 1;
    else if (m_PartInfos.GetCount() > 1)
    {
        // A further part is already queued, so the lock holds the fade back until
        // TransitToNextPart has sent another one.
        m_bFadeOutPending = 1;
        m_bFadeLocked = 1;
    }
    else
    {
        FadeMaskedTracks(C_SOUNDVOL_MINI_DB, Remaining, T.eFadeOutType, false);
        m_bFadedOut = 1;
    }
}

void CThemeChannel::StartFadeIn()
{
    const CTheme* Theme = m_pCurrentTheme ? m_pCurrentTheme : m_pReportedTheme;
    if (!Theme)
        return;
    const _tdstThemeResMem& T = Theme->GetThemeRes()->uRes.stTheme;
    FadeMaskedTracks(0, T.rFadeInDuration, T.eFadeInType, true);
    m_bFadedOut = 0;
}

// Starts a put-off fade once the time left is down to the fade's length; the fade then lasts
// exactly what is left.
void CThemeChannel::SynchroTheme()
{
    if (!m_bFadeOutPending || m_bFadeLocked || !m_pCurrentTheme)
        return;
    const _tdstThemeResMem& T = m_pCurrentTheme->GetThemeRes()->uRes.stTheme;
    const SndReal Remaining = RemainingOfSentPart();
    if (T.rFadeOutDuration < Remaining)
        return;
    if (!m_pPartSent || !m_pPartSent->pRes || m_pPartSent->pRes->eType != TYPE_MULTITRACK)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid type of part (should be multitrack)");
        m_bFadeOutPending = 0;
        return;
    }
    FadeMaskedTracks(C_SOUNDVOL_MINI_DB, Remaining, T.eFadeOutType, false);
    m_bFadeOutPending = 0;
    m_bFadedOut = 1;
}

// Stops the whole channel, whichever of its themes is named. Themes go through the old list, where
// just pTheme is destroyed; the others wait there until their own handles are queried or stopped.
void CThemeChannel::Stop(CTheme* pTheme)
{
    if (m_hTransitionVoice != -1)
        SND_fn_vStopTransitionSnd(m_hTransitionVoice);
    m_hTransitionVoice = -1;
    m_pReportedTheme = nullptr;
    for (CTheme** Slot : {&m_pCurrentTheme, &m_pNextTheme})
        if (*Slot)
        {
            (*Slot)->Stop();
            ToOldThemes(*Slot);
            *Slot = nullptr;
        }
    if (pTheme && m_OldThemeList.Find(pTheme))
        DestroyTheme(pTheme);
    m_PartInfos.RemoveAll();
    m_pPartSent = m_pPreviousPart = nullptr;
    m_bFadeOutPending = m_bFadeLocked = 0;
    m_eState = THEME_CHANNEL_ENDED;
}

void CThemeChannel::Pause()
{
    if (m_hTransitionVoice != -1)
        SND_fn_vPauseTransitionSnd(m_hTransitionVoice);
}

void CThemeChannel::Resume()
{
    if (m_hTransitionVoice != -1)
        SND_fn_vResumeTransitionSnd(m_hTransitionVoice);
}

bool CThemeChannel::IsThemePlaying(CTheme* pTheme)
{
    if (m_OldThemeList.Find(pTheme))
    {
        // A finished theme on the old list is freed by this query, so false means the handle must
        // not be used again.
        if (!pTheme->IsPlaying())
        {
            DestroyTheme(pTheme);
            return false;
        }
        return true;
    }
    if (pTheme == m_pNextTheme || pTheme == m_pCurrentTheme)
        return true;
    SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid Theme handle");
    return true;
}

bool CThemeChannel::SetParam(CTheme* pTheme, _SoundParam* pParam)
{
    const bool Old = m_OldThemeList.Find(pTheme) != nullptr;
    if (Old && !pTheme->IsPlaying())
    {
        DestroyTheme(pTheme);
        return false;
    }
    // A waiting theme is not on the voice yet: the call succeeds without applying anything.
    if (pTheme == m_pNextTheme)
        return true;
    if (pParam && m_hTransitionVoice != -1)
    {
        _SoundParam P = ThemeParam(pParam);
        if (SND_fn_bSetParamTransitionSnd(m_hTransitionVoice, &P))
            return true;
    }
    m_hTransitionVoice = -1;
    // Without a voice the theme is over: its handle is released.
    DestroyTheme(pTheme);
    return false;
}

// The voice's position belongs to the reported theme, so other themes give their stored one. With
// ended parts summing to 5 and the voice at 1.5, the reported theme is at 6.5.
SndReal CThemeChannel::GetPosTheme(CTheme* pTheme)
{
    if (pTheme != m_pReportedTheme)
        return pTheme->GetPos();
    if (m_hTransitionVoice == -1)
        return SND_TOOL_POS_NONE;
    // The finished marker is tested first, since adding a voice position to it would hide it.
    if (pTheme->GetPos() == SND_TOOL_POS_FINISHED)
        return SND_TOOL_POS_FINISHED;
    const SndReal Pos = SND_fn_rGetPosTransitionSnd(m_hTransitionVoice);
    return (Pos > 0 ? Pos : 0) + pTheme->GetPos();
}

/*-----------------------------------------------------------------------------
	The manager.
-----------------------------------------------------------------------------*/

CThemeChannel* CThemeManager::FindThemeChannelById(INT lId)
{
    // Id -1 matches no channel, so a play call with it opens a new channel.
    if (lId == -1)
        return nullptr;
    for (SNDPOSITION P = m_Channels.GetHeadPosition(); P;)
    {
        CThemeChannel* Channel = m_Channels.GetNext(P);
        if (Channel->GetId() == lId)
            return Channel;
    }
    return nullptr;
}

// Serves as the validity test for handles: a theme that no channel knows gives null without being
// read.
CThemeChannel* CThemeManager::FindThemeChannelByTheme(const CTheme* pTheme)
{
    for (SNDPOSITION P = m_Channels.GetHeadPosition(); P;)
    {
        CThemeChannel* Channel = m_Channels.GetNext(P);
        if (Channel->IsThemeUsed(pTheme))
            return Channel;
    }
    return nullptr;
}

// Frees channels left without themes, so a CThemeChannel pointer must not be used after this call;
// callers take their result first.
void CThemeManager::CleanThemeChannelList()
{
    SNDPOSITION P = m_Channels.GetHeadPosition();
    while (P)
    {
        const SNDPOSITION At = P;
        CThemeChannel* Channel = m_Channels.GetNext(P);
        if (Channel->CanDelete())
        {
            m_Channels.RemoveAt(At);
            ThemeDelete(Channel);
        }
    }
}

INT CThemeManager::PlayTheme(INT lId, _tdstBlockResourceMem* pRes, _SoundParam* pParam, INT lArgument)
{
    CThemeChannel* Channel = FindThemeChannelById(lId);
    if (!Channel)
    {
        Channel = ThemeNew<CThemeChannel>(lId);
        if (!Channel)
            return -1;
        m_Channels.AddHead(Channel);
    }
    CTheme* Theme = ThemeNew<CTheme>(pRes);
    if (!Theme || !Theme->IsValid())
    {
        ThemeDelete(Theme);
        CleanThemeChannelList();
        return -1;
    }
    Channel->SetNextTheme(Theme);
    // A running channel needs nothing more here: the waiting theme is picked up at the voice's
    // next imminent transition. A new or ended one has sent no part to follow, so it is started
    // now.
    if (Channel->GetState() == THEME_CHANNEL_NEW || Channel->GetState() == THEME_CHANNEL_ENDED)
    {
        if (Channel->Play(pParam, lArgument) == -1)
        {
            // Stop also destroys Theme, which SetNextTheme had handed to the channel.
            Channel->Stop(Theme);
            CleanThemeChannelList();
            return -1;
        }
    }
    return (INT)PtrToAddr32(Theme);
}

void CThemeManager::StopTheme(CTheme* pTheme)
{
    if (!pTheme)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Trying to stop an invalid theme");
        return;
    }
    CThemeChannel* Channel = FindThemeChannelByTheme(pTheme);
    if (!Channel)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Theme to stop not found");
        return;
    }
    Channel->Stop(pTheme);
    CleanThemeChannelList();
}

void CThemeManager::PauseTheme(CTheme* pTheme)
{
    if (!pTheme)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Trying to pause an invalid theme");
    else if (CThemeChannel* Channel = FindThemeChannelByTheme(pTheme))
        Channel->Pause();
}

void CThemeManager::ResumeTheme(CTheme* pTheme)
{
    if (!pTheme)
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Trying to resume an invalid theme");
    else if (CThemeChannel* Channel = FindThemeChannelByTheme(pTheme))
        Channel->Resume();
}

bool CThemeManager::IsThemePlaying(CTheme* pTheme)
{
    if (!pTheme)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid Theme");
        return false;
    }
    CThemeChannel* Channel = FindThemeChannelByTheme(pTheme);
    if (!Channel)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ThemeChannel not found");
        return false;
    }
    const bool Playing = Channel->IsThemePlaying(pTheme);
    CleanThemeChannelList();
    return Playing;
}

bool CThemeManager::SetParam(CTheme* pTheme, _SoundParam* pParam)
{
    if (!pTheme)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid Theme");
        return false;
    }
    CThemeChannel* Channel = FindThemeChannelByTheme(pTheme);
    if (!Channel)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ThemeChannel not found");
        return false;
    }
    const bool Set = Channel->SetParam(pTheme, pParam);
    CleanThemeChannelList();
    return Set;
}

SndReal CThemeManager::GetPosTheme(CTheme* pTheme)
{
    if (!pTheme)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Trying to do a getpos on an invalid theme");
        return SND_TOOL_POS_NONE;
    }
    CThemeChannel* Channel = FindThemeChannelByTheme(pTheme);
    return Channel ? Channel->GetPosTheme(pTheme) : SND_TOOL_POS_NONE;
}

void CThemeManager::SynchroTheme()
{
    for (SNDPOSITION P = m_Channels.GetHeadPosition(); P;)
        m_Channels.GetNext(P)->SynchroTheme();
}

namespace
{
// The channel a callback names, if it still exists.
CThemeChannel* LiveChannel(int lChannel)
{
    if (!g_pThemeManager || !lChannel)
        return nullptr;
    // The callback brings just a number; looking it up in the list before use rejects a channel
    // that was deleted meanwhile.
    CThemeChannel* Channel = Addr32ToPtr<CThemeChannel>((DWORD)lChannel);
    return g_pThemeManager->m_Channels.Find(Channel) ? Channel : nullptr;
}
} // namespace

void CThemeManager::ImminentTransitionCallBack(int lChannel)
{
    if (CThemeChannel* Channel = LiveChannel(lChannel))
        Channel->TransitToNextPart();
}

void CThemeManager::EffectiveTransitionCallBack(int lChannel)
{
    if (CThemeChannel* Channel = LiveChannel(lChannel))
        Channel->EffectiveTransition();
}

/*-----------------------------------------------------------------------------
	The engine's theme functions.
-----------------------------------------------------------------------------*/

namespace
{
CTheme* ThemeOf(INT hTheme)
{
    return hTheme ? Addr32ToPtr<CTheme>((DWORD)hTheme) : nullptr;
}
} // namespace

void SND_fn_vInitTheme()
{
    if (g_pThemeManager)
        return;
    g_pThemeManager = ThemeNew<CThemeManager>();
    if (!g_pThemeManager)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "not enought memory to create the theme manager");
        return;
    }
    // Set once the manager exists; LiveChannel also copes with callbacks that come after it is
    // gone.
    SND_fn_vSetImminentCallbackTransitionSnd(CThemeManager::ImminentTransitionCallBack);
    SND_fn_vSetEffectiveCallbackTransitionSnd(CThemeManager::EffectiveTransitionCallBack);
}

void SND_fn_vDesInitTheme()
{
    if (!g_pThemeManager)
        return;
    while (!g_pThemeManager->m_Channels.IsEmpty())
    {
        // Taken off the list before it is stopped, so a callback naming it finds no channel. Its
        // themes are then freed by the destructor.
        CThemeChannel* Channel = g_pThemeManager->m_Channels.RemoveHead();
        Channel->Stop(nullptr);
        ThemeDelete(Channel);
    }
    ThemeDelete(g_pThemeManager);
    g_pThemeManager = nullptr;
}

void SND_fn_vSynchroTheme()
{
    if (g_pThemeManager)
        g_pThemeManager->SynchroTheme();
}

INT SND_fn_lPlayTheme(INT lChannelId, _tdstBlockResourceMem* pTheme, _SoundParam* pPar, INT lArgument)
{
    if (!g_pThemeManager || !pTheme || pTheme->eType != TYPE_THEME)
        return -1;
    const _tdstThemeResMem& T = pTheme->uRes.stTheme;
    // Unlike ExpandPlayOrder, which skips unloaded entries, a play call refuses the theme when one
    // entry of the table is not loaded.
    for (DWORD i = 0; i < T.ulNbParts; i++)
        if (!LoadedPart(T.pParts[i]))
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "One or more parts of Theme is not loaded.");
            return -1;
        }
    return g_pThemeManager->PlayTheme(lChannelId, pTheme, pPar, lArgument);
}

UBOOL SND_fn_bSetParamTheme(INT hTheme, _SoundParam* pPar, _MultiLayerParam*)
{
    return g_pThemeManager ? g_pThemeManager->SetParam(ThemeOf(hTheme), pPar) : 0;
}

UBOOL SND_fn_bTestIsPlayingTheme(INT hTheme)
{
    return g_pThemeManager ? g_pThemeManager->IsThemePlaying(ThemeOf(hTheme)) : 0;
}

void SND_fn_vStopTheme(INT hTheme)
{
    if (g_pThemeManager)
        g_pThemeManager->StopTheme(ThemeOf(hTheme));
}

void SND_fn_vPauseTheme(INT hTheme)
{
    if (g_pThemeManager)
        g_pThemeManager->PauseTheme(ThemeOf(hTheme));
}

void SND_fn_vResumeTheme(INT hTheme)
{
    if (g_pThemeManager)
        g_pThemeManager->ResumeTheme(ThemeOf(hTheme));
}

SndReal SND_fn_rGetPosTheme(INT hTheme)
{
    return g_pThemeManager ? g_pThemeManager->GetPosTheme(ThemeOf(hTheme)) : SND_TOOL_POS_NONE;
}

SndReal SND_fn_rGetLengthTheme(const _tdstBlockResourceMem* pRes)
{
    return pRes ? pRes->uRes.stTheme.rLength : SND_TOOL_POS_NONE;
}

/*-----------------------------------------------------------------------------
	Binding at bank load.
-----------------------------------------------------------------------------*/

namespace
{
// Copies the bytes, so the record need not be aligned for a 32-bit read; ulOffset is in bytes.
DWORD ThemeDiskWord(const _tdstBlockResourceDisk* pDisk, DWORD ulOffset)
{
    DWORD Word;
    std::memcpy(&Word, pDisk->aucBytes + ulOffset, 4);
    return Word;
}
} // namespace

void SND_fn_vConvertResDiskToMemTheme(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem)
{
    pMem->ulId = ThemeDiskWord(pDisk, 0);
    pMem->eType = (INT)ThemeDiskWord(pDisk, 4);
    pMem->rVolume = (SndReal)ThemeDiskWord(pDisk, 20);
    _tdstThemeResMem& T = pMem->uRes.stTheme;
    T.ulLoopBackIndex = ThemeDiskWord(pDisk, 24);
    T.bPlayOnce = (INT)ThemeDiskWord(pDisk, 28);
    T.rLength = (SndReal)ThemeDiskWord(pDisk, 32);
    T.ulNbParts = T.ulNbPartsTable = ThemeDiskWord(pDisk, 40);
    T.rFadeInDuration = (SndReal)ThemeDiskWord(pDisk, 48);
    T.eFadeInType = (INT)ThemeDiskWord(pDisk, 52);
    // A duration of minus one asks for the engine's default, and the default fade type then
    // replaces the stored one too.
    if (T.rFadeInDuration == -C_SNDREAL_1)
    {
        T.rFadeInDuration = SND_fn_rGetDefaultIndexedFadeInDur();
        T.eFadeInType = SND_fn_eGetDefaultIndexedFadeInType();
    }
    T.rFadeOutDuration = (SndReal)ThemeDiskWord(pDisk, 56);
    T.eFadeOutType = (INT)ThemeDiskWord(pDisk, 60);
    if (T.rFadeOutDuration == -C_SNDREAL_1)
    {
        T.rFadeOutDuration = SND_fn_rGetDefaultIndexedFadeOutDur();
        T.eFadeOutType = SND_fn_eGetDefaultIndexedFadeOutType();
    }
    T.bFadeAtOnce = (INT)ThemeDiskWord(pDisk, 64);
    T.ulTrackMask = ThemeDiskWord(pDisk, 68);
    T.eTransitionType = (INT)ThemeDiskWord(pDisk, 72);
}

UBOOL CheckTheme(_tdstBlockResourceMem* pMem)
{
    const _tdstThemeResMem& T = pMem->uRes.stTheme;
    if (T.ulNbParts == 0 || !T.pParts)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "\nThe Theme have no part\n");
        return 0;
    }
    if (T.ulLoopBackIndex >= T.ulNbParts || T.ulNbParts != T.ulNbPartsTable)
        return 0;
    // Loops may not nest: Depth goes to 1 at a start and back to 0 at an end, so two starts in a
    // row, an end without a start, or an unclosed loop are refused. One part flagged with both
    // passes.
    INT Depth = 0;
    for (DWORD i = 0; i < T.ulNbParts; i++)
    {
        const _tdstBlockResourceMem* Res = LoadedPart(T.pParts[i]);
        if (!Res)
            continue;
        if (Res->eType != TYPE_SAMPLE && Res->eType != TYPE_MULTITRACK && Res->eType != TYPE_SILENCE)
        {
            SND_fn_vDisplayError(SND_ERR_READ,
                                 "\nTheme resource only accept TYPE_SAMPLE, TYPE_MULTITRACK or TYPE_SILENCE as a part.");
            return 0;
        }
        if ((T.pParts[i].ucFlags & SND_THEME_LOOP_START) && ++Depth >= 2)
            return 0;
        if ((T.pParts[i].ucFlags & SND_THEME_LOOP_END) && --Depth < 0)
            return 0;
    }
    if (Depth != 0)
        return 0;
    // Repetitions come from the data: a play order past the bound is refused.
    if (ExpandPlayOrder(T, nullptr) > SND_THEME_MAX_PLAYED_PARTS)
    {
        SND_fn_vDisplayError(SND_ERR_READ, "Theme plays too many parts.");
        return 0;
    }
    return 1;
}

UBOOL SND_fn_bLoadResBinaryTheme(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                 DWORD ulBaseSize)
{
    const DWORD Offset = ThemeDiskWord(pDisk, 12), Count = ThemeDiskWord(pDisk, 40);
    const DWORD OutroOffset = ThemeDiskWord(pDisk, 44);
    _tdstThemePart* Table = SndTableInExtra<_tdstThemePart>(pBase, ulBaseSize, Offset, Count);
    if (!Table)
        return 0;
    const unsigned long long End = (unsigned long long)Offset + (unsigned long long)Count * sizeof(_tdstThemePart);
    for (DWORD i = 0; i < Count; i++)
        Table[i].ulRes = SndResolveResourceReference(Table[i].ulRes);
    _tdstThemePart* Outro = nullptr;
    // The outro's offset counts from the table's start; 0xFFFFFFFF means there is none.
    if (OutroOffset != 0xFFFFFFFFu)
    {
        // The outro entry is one of the table's (already resolved) or an entry
        // of its own inside the extra data.
        const unsigned long long At = (unsigned long long)Offset + OutroOffset;
        if ((OutroOffset & 3) || At + sizeof(_tdstThemePart) > ulBaseSize)
            return 0;
        Outro = reinterpret_cast<_tdstThemePart*>(pBase + At);
        // Table entries were resolved above; resolving one again would look up an already
        // converted reference, so only an outro outside the table is resolved here.
        const bool InTable = At < End && (OutroOffset % sizeof(_tdstThemePart)) == 0;
        if (!InTable)
        {
            if (At < End)
                return 0; // inside the table but not on an entry
            Outro->ulRes = SndResolveResourceReference(Outro->ulRes);
        }
    }
    SND_fn_vConvertResDiskToMemTheme(pDisk, pMem);
    // The resource keeps pointers into the extra data, so that block must outlive it.
    pMem->uRes.stTheme.pParts = Table;
    pMem->uRes.stTheme.pOutro = Outro;
    // Runs last, as it needs the converted fields and the part table.
    return CheckTheme(pMem);
}
