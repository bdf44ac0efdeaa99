// The one-shot paths: a Sample (source -> branch) and a Silence (a virtual
// sample). A looping or theme path may switch one to a next resource part
// with PreSetResource then SetResource while it stays linked.
#pragma once

#include "sound/render/CPath.h"

class BranchPath;
class CSource;
class TVirtualSample;

// A voice playing one sample. It owns its branch and works with the source held by its base class,
// linking the two as child and parent.
class OneShotSAMPLEPath final : public OneShotSourcePath
{
public:
    OneShotSAMPLEPath();
    ~OneShotSAMPLEPath();

    void Pause() const override;
    void Resume() const override;
    void SetPos(int rPos) override;
    void StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam) override;
    void InitFadeVolume(int rVolume) override;
    int GetPos() override;
    void GetFinalVolume(int& rLeft, int& rRight) const override;
    CTool* GetLastTool() const override;
    void SetPublicSndParam(_SoundParam* pParam) override;
    // One sample has no separate tracks, so track volumes and track fades are accepted and do
    // nothing.
    void SetTrackVolume(int, int, INT, int, int) override {}
    void IndexedFadeTrack(int, int, INT, int, int) override {}
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void SetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    bool SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) override;

    // Needs the resource, source format and output format in place. A false return means the path
    // has been emptied.
    bool CreatePathAudible();
    void DestroyPath();

    // The source's index in the branch, or -1 while they are not linked.
    INT m_lSourceChildId;
    BranchPath* m_pBranchPath;
};

// A voice that plays nothing for a set duration. Its single tool is both the start and the end of
// the chain.
class OneShotSILENCEPath final : public OneShotPath
{
public:
    OneShotSILENCEPath();
    ~OneShotSILENCEPath();

    void Pause() const override;
    void Resume() const override;
    void SetPos(int rPos) override;
    void StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam) override;
    void InitFadeVolume(int rVolume) override;
    int GetPos() override;
    void GetFinalVolume(int& rLeft, int& rRight) const override;
    CTool* GetLastTool() const override;
    bool PreSetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) override;
    bool SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) override;

    // Overwrites m_pTVirtual, so an earlier virtual sample must be destroyed first.
    bool CreatePath();

    // Owned here, and handed out by GetLastTool.
    TVirtualSample* m_pTVirtual;
};

// Both factories return 0 on success and -1 on failure, and write *ppPath only on success.
int Create_OneShotSAMPLEPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                             _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_OneShotSAMPLEPath(OneShotPath** ppPath);
int Create_OneShotSILENCEPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                              _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_OneShotSILENCEPath(OneShotPath** ppPath);
