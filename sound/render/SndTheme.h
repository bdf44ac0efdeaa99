// Interactive music: themes (pieces cut into Sample, MultiTrack or Silence
// parts, with loops over runs of parts, an optional outro and rules for
// switching to another theme) played on theme channels, each through one
// transition voice whose callbacks drive the choice of the next part. Also
// binds theme resources when a bank loads.
#pragma once

#include "sound/core/SndList.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndTypes.h"
#include "sound/render/SndToolFormat.h"

struct _MultiLayerParam;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;

// One part of a theme's play order.
struct CThemePart
{
    _tdstBlockResourceMem* pRes;
};

class CTheme
{
public:
    // The play order expanded from the resource's part table.
    explicit CTheme(_tdstBlockResourceMem* pRes);
    ~CTheme();
    bool IsValid() const { return m_pParts != nullptr; }

    CThemePart* GetFirsPart() { return m_ulNbParts ? &m_pParts[0] : nullptr; }
    CThemePart* GetNextPart(const CThemePart* pPart);
    CThemePart* GetOuttroPart() { return m_pOutro.pRes ? &m_pOutro : nullptr; }
    DWORD GetNbPart() const { return m_ulNbParts; }
    DWORD GetNbPlayedPart() const { return m_ulCurrentPart; }
    void SetNbPlayedPart(DWORD ulPart) { m_ulCurrentPart = ulPart < m_ulNbParts ? ulPart : 0; }
    SndReal GetPos() const { return m_rCumulPos; }
    void SetCumulPos(SndReal rPos) { m_rCumulPos = rPos; }
    void SetPlaying(bool bPlaying) { m_bPlaying = bPlaying; }
    bool IsPlaying() const { return m_rCumulPos != SND_TOOL_POS_FINISHED; }
    void Stop();
    // The part just finished: the bookkeeping of the position and index.
    void EffectiveTransition(const CThemePart* pPart);
    INT GetTransitionType() const;
    _tdstBlockResourceMem* GetThemeRes() const { return m_pRes; }
    CThemePart* PartAt(DWORD ulIndex) { return ulIndex < m_ulNbParts ? &m_pParts[ulIndex] : nullptr; }

    _tdstBlockResourceMem* m_pRes;
    CThemePart m_pOutro;
    CThemePart* m_pParts;
    DWORD m_ulNbParts;
    SndReal m_rCumulPos;
    bool m_bPlaying;
    DWORD m_ulCurrentPart;
};

enum _eThemeChannelState : BYTE
{
    THEME_CHANNEL_NEW = 1,
    THEME_CHANNEL_PLAYING = 2,
    THEME_CHANNEL_SWITCH = 3,
    THEME_CHANNEL_OUTRO = 4,
    THEME_CHANNEL_SWITCH_IN_STEP = 5,
    THEME_CHANNEL_ENDED = 6,
};

struct _tdstThemePartInfo
{
    CThemePart* pPart;
    CTheme* pTheme;
};

class CThemeChannel
{
public:
    explicit CThemeChannel(INT lId);
    ~CThemeChannel();

    INT Play(_SoundParam* pParam, INT lArgument);
    void Stop(CTheme* pTheme);
    void Pause();
    void Resume();
    bool SetParam(CTheme* pTheme, _SoundParam* pParam);
    bool IsThemePlaying(CTheme* pTheme);
    SndReal GetPosTheme(CTheme* pTheme);
    void SetNextTheme(CTheme* pTheme);
    CThemePart* GetNextPart(BYTE& eState);
    void TransitToNextPart();
    void EffectiveTransition();
    void StartFadeOut();
    void StartFadeIn();
    void SynchroTheme();
    bool CanDelete() const;
    bool IsThemeUsed(const CTheme* pTheme) const;
    INT GetId() const { return m_lId; }
    BYTE GetState() const { return m_eState; }
    CTheme* GetCurrentTheme() const { return m_pCurrentTheme; }

    BYTE m_eState;
    INT m_hTransitionVoice;
    INT m_lId;
    SndReal m_rSwitchOffset;
    CTheme* m_pCurrentTheme;
    CTheme* m_pReportedTheme;
    CTheme* m_pNextTheme;
    CTheme* m_pPreviousTheme;
    sndCList<CTheme*> m_OldThemeList;
    CThemePart* m_pPreviousPart;
    CThemePart* m_pPartSent;
    sndCList<_tdstThemePartInfo> m_PartInfos; // newest first
    INT m_bFadeOutPending;
    INT m_bFadedOut;
    INT m_bFadeLocked;

private:
    void ToOldThemes(CTheme* pTheme);
    void EndChannel();
    void FadeMaskedTracks(SndReal rVolume, SndReal rDuration, INT eType, bool bUnmaskedToo);
    SndReal RemainingOfSentPart();
    _SoundParam ThemeParam(const _SoundParam* pParam) const;
    void DestroyTheme(CTheme* pTheme);
};

class CThemeManager
{
public:
    INT PlayTheme(INT lId, _tdstBlockResourceMem* pRes, _SoundParam* pParam, INT lArgument);
    void StopTheme(CTheme* pTheme);
    void PauseTheme(CTheme* pTheme);
    void ResumeTheme(CTheme* pTheme);
    void SynchroTheme();
    bool IsThemePlaying(CTheme* pTheme);
    bool SetParam(CTheme* pTheme, _SoundParam* pParam);
    SndReal GetPosTheme(CTheme* pTheme);
    CThemeChannel* FindThemeChannelById(INT lId);
    CThemeChannel* FindThemeChannelByTheme(const CTheme* pTheme);
    void CleanThemeChannelList();
    static void ImminentTransitionCallBack(int lChannel);
    static void EffectiveTransitionCallBack(int lChannel);

    sndCList<CThemeChannel*> m_Channels; // newest first
};

extern CThemeManager* g_pThemeManager;

void SND_fn_vInitTheme();
void SND_fn_vDesInitTheme();
void SND_fn_vSynchroTheme();
INT SND_fn_lPlayTheme(INT lChannelId, _tdstBlockResourceMem* pTheme, _SoundParam* pPar, INT lArgument);
UBOOL SND_fn_bSetParamTheme(INT hTheme, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingTheme(INT hTheme);
void SND_fn_vStopTheme(INT hTheme);
void SND_fn_vPauseTheme(INT hTheme);
void SND_fn_vResumeTheme(INT hTheme);
SndReal SND_fn_rGetPosTheme(INT hTheme);
SndReal SND_fn_rGetLengthTheme(const _tdstBlockResourceMem* pRes);
// Binds a theme of a bank: its part table lies in the ulBaseSize bytes at
// pBase; references become the loaded records' addresses.
UBOOL SND_fn_bLoadResBinaryTheme(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                 DWORD ulBaseSize);
void SND_fn_vConvertResDiskToMemTheme(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem);
UBOOL CheckTheme(_tdstBlockResourceMem* pMem);
