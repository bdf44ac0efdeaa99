// Voice paths: the chain of tools that plays one resource for one voice.
// The manager links a path's last tool under the final adder and asks that
// tool whether the path is done. Paths are made and destroyed by their own
// functions (no virtual destructor); they live in the sound heap.
#pragma once

#include <cstddef>

#include "sound/core/SndTypes.h"
#include "sound/render/SndToolFormat.h"

class CSource;
class CTool;
struct _SoundParam;
struct _tdstBlockResourceMem;
struct SND_tdstFadeInfo_;

typedef void (*SND_td_pfn_vEndOfFade)(int lParam);

class CPath
{
public:
    static void* operator new(size_t Size) noexcept;
    static void operator delete(void* Block);

    CPath();

    // Given, PCM, 16 bits, 1 or 2 channels.
    virtual bool IsFormatValid(const _SND_tdstToolFormat* pFormat) const;
    virtual bool SetOutputFormat(const _SND_tdstToolFormat* pFormat);
    virtual void Pause() const {}
    virtual void Resume() const {}
    virtual void SetPos(int) {}
    virtual void StartFade(int, INT, int, SND_td_pfn_vEndOfFade, int) {}
    virtual void InitFadeVolume(int) {}
    virtual int GetPos() { return SND_TOOL_POS_NONE; }
    virtual void GetFinalVolume(int&, int&) const {}
    virtual CTool* GetLastTool() const { return nullptr; }
    // The last tool's; false (asserted) without one.
    virtual bool IsDone() const;
    virtual void SetPublicSndParam(_SoundParam*) {}
    virtual void SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel);
    virtual void IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel);
    virtual void GetFadeInfos(SND_tdstFadeInfo_*) {}
    virtual void SetFadeInfos(SND_tdstFadeInfo_*) {}

    _tdstBlockResourceMem* m_pResource;
    _SND_tdstToolFormat m_stOutputFormat;
};

class OneShotPath : public CPath
{
public:
    OneShotPath();

    // Chain a next resource part on the same path.
    virtual bool PreSetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) = 0;
    virtual bool SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) = 0;

    void SetDolbyPL2Angle(int lAngle) { m_lDolbyPL2Angle = lAngle; }
    int GetDolbyPL2Angle() const { return m_lDolbyPL2Angle; }

    void (*m_pfnDestroy)(OneShotPath** ppPath);
    _SND_tdstToolSourceFormat m_stSourceFormat;
    int m_lDolbyPL2Angle;
};

// A one-shot path reading its resource through a source. A next part read
// in the other mode (streamed or in memory) gets a source of its own, which
// takes the current one's place when the part is set.
class OneShotSourcePath : public OneShotPath
{
public:
    bool PreSetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) override;
    // Puts the next part's source, if one was made, in place of the current.
    void TakeNextSource();
    void DestroySources();

    CSource* m_pSource = nullptr;
    CSource* m_pNextSource = nullptr;
};

// By the resource's type: Silence, MultiTrack or Sample; 0, or -1.
int Create_OneShotPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                       _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_OneShotPath(OneShotPath** ppPath);
