// The reusable chain of a voice: decoder -> pitch shifter -> volume/pan ->
// fader, turning one encoded stream into a placed stereo signal. Its child
// is the source; its last tool is the fader.
#pragma once

#include <cstddef>

#include "sound/core/SndTypes.h"
#include "sound/render/SndToolFormat.h"

class CTool;
class TDecoder;
class TPitchShifter;
class TVolPan;
class TFader;
struct _PrivateSoundParam;
struct _tdstBlockResourceMem;
struct SND_tdstFadeInfo_;

class BranchPath
{
public:
    static void* operator new(size_t Size) noexcept;
    static void operator delete(void* Block);

    BranchPath();
    ~BranchPath();

    bool UpdateBranchPath(const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                          _tdstBlockResourceMem* pRes);
    // Unlinks and resets the tools for a next resource part, dropping the
    // decoder of another compression and the pitch shifter of another
    // channel count; UpdateBranchPath rebuilds.
    bool SetBranch(const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                   _tdstBlockResourceMem* pRes);
    bool SetInputFormat(const _SND_tdstToolFormat* pFormat);
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat);
    int AddChild(CTool* pChild);
    bool RemoveChild(int lIndex);
    CTool* GetFirstTool() const;
    CTool* GetLastTool() const;
    int GetMaxRequestedDataSize() const;
    // The position of what is heard: the decoder's less the renderer's
    // latency, 0 while below it; -1.0 and -2.0 passed on.
    int GetPos() const;
    void SetPos(int rPos);
    void GetFinalVolume(int& rLeft, int& rRight) const;
    void StartFade(int rDuration, INT eType, int rVolume);
    void InitFadeVolume(int rVolume);
    void Pause();
    void Resume();
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) const;
    void SetFadeInfos(SND_tdstFadeInfo_* pInfo);
    void SetPrivateSndParam(const _PrivateSoundParam* pParam);
    void DestroyPath();

    _SND_tdstToolFormat m_stInputFormat;
    _SND_tdstToolFormat m_stOutputFormat;
    INT m_eZip;
    TDecoder* m_pTDecoder;
    TPitchShifter* m_pTPitch;
    TVolPan* m_pTVolPan;
    TFader* m_pTFader;
    INT m_lFaderChildId;
    INT m_lPitchChildId;
    INT m_lVolPanChildId;
    INT m_lDolbyAngle;
    SndReal m_lRendererLatency;

private:
    bool CreateBranch(_tdstBlockResourceMem* pRes);
    bool CreateBranch_Failure();
};

int Create_BranchPath(BranchPath** ppBranch, const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                      _tdstBlockResourceMem* pRes);
void Destroy_BranchPath(BranchPath** ppBranch);
