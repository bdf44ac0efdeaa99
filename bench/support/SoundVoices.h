// The voices the sound benchmarks play and their plain reference: mono
// quiet sines at a rate, played at pitch 1.0, pan 32, resampled to 48 kHz
// stereo with 12 fraction bits, scaled by (s x g) >> 14 and summed as the
// adder sums them.
#pragma once

#include <vector>

#include <benchmark/benchmark.h>

#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/BranchPath.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

namespace SoundVoices
{

constexpr INT OutRate = 48000, Seconds = 10, OutFrames = OutRate * Seconds, Block = 256;

inline _SND_tdstToolFormat Stereo()
{
    _SND_tdstToolFormat F = {};
    F.eFormatType = SND_E_FORMAT_PCM;
    F.uFormat.stPCM = {16, 2, (DWORD)OutRate};
    return F;
}

// 11 s of a quiet mono sine at Rate: no voice ends within the 10 s pulled.
inline const std::vector<SWORD>& Voice(DWORD Rate)
{
    static std::vector<SWORD> Samples[3];
    std::vector<SWORD>& S = Samples[Rate == 48000 ? 0 : Rate == 22050 ? 1 : 2];
    if (S.empty())
        for (DWORD i = 0; i < Rate * (Seconds + 1); i++)
        {
            const INT Phase = (INT)(i % 441), d = (Phase * 360 / 441) % 180, p = d * (180 - d);
            S.push_back((SWORD)((Phase < 220 ? 1 : -1) * 4 * 300 * p / (40500 - p)));
        }
    return S;
}

inline _tdstBlockResourceMem Resource(DWORD Rate)
{
    const std::vector<SWORD>& S = Voice(Rate);
    _tdstBlockResourceMem R = {};
    R.eType = TYPE_SAMPLE;
    _tdstSampleResMem& M = R.uRes.stSample;
    M.uwNbChannels = 1;
    M.ulFrequency = Rate;
    M.eZip = SAMPLE_PCM;
    M.stSource.pvData = const_cast<SWORD*>(S.data());
    M.stSource.ulNbBytes = (DWORD)S.size() * 2;
    M.stSource.ulNbFrames = (DWORD)S.size();
    M.stSource.ulBytesPerSecond = Rate * 2;
    return R;
}

inline _SoundParam Param()
{
    _SoundParam P = {};
    P.rPitch = C_SNDREAL_1;
    P.ucPan = 32;
    P.iFlags = C_SOUNDPARAM_NO_POSITION;
    return P;
}

// The gains (1/16384) and step the engine's path gives a voice.
struct FVoiceSteps
{
    INT GainL, GainR, Ratio;
};
inline FVoiceSteps Steps(DWORD Rate)
{
    static FVoiceSteps Cache[3];
    FVoiceSteps& S = Cache[Rate == 48000 ? 0 : Rate == 22050 ? 1 : 2];
    if (!S.Ratio)
    {
        _tdstBlockResourceMem R = Resource(Rate);
        _SoundParam P = Param();
        const _SND_tdstToolFormat F = Stereo();
        OneShotPath* Path = nullptr;
        Create_OneShotPath(&Path, &R.uRes.stSample.stSource, &F, &R, &P);
        const BranchPath* B = static_cast<OneShotSAMPLEPath*>(Path)->m_pBranchPath;
        int L = 0, Rt = 0;
        B->m_pTVolPan->GetVolPan(L, Rt);
        S = {L >> 2, Rt >> 2, B->m_pTPitch->m_ratio};
        Destroy_OneShotPath(&Path);
    }
    return S;
}

inline SWORD Sat16(INT v)
{
    return (SWORD)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The same work written plainly: each voice resampled and scaled into its
// own stereo block, the blocks summed as the adder does.
inline void PlainVoices(INT N, DWORD Rate, SWORD* Out)
{
    const std::vector<SWORD>& S = Voice(Rate);
    const FVoiceSteps St = Steps(Rate);
    std::vector<DWORD> Phase(N, 0);
    alignas(16) static SWORD Work[Block * 2];
    alignas(16) static INT Acc[Block * 2];
    for (INT Frame = 0; Frame < OutFrames; Frame += Block)
    {
        SWORD* Dest = Out + (size_t)Frame * 2;
        for (INT v = 0; v < N; v++)
        {
            SWORD* W = v == 0 ? Dest : Work;
            DWORD p = Phase[v];
            for (INT i = 0; i < Block; i++, p += (DWORD)St.Ratio)
            {
                const DWORD j = p >> 12, f = p & 4095;
                const SWORD s = St.Ratio == 4096 ? S[j] : (SWORD)(S[j] + ((((INT)S[j + 1] - S[j]) * (INT)f) >> 12));
                W[2 * i] = (SWORD)((s * St.GainL) >> 14);
                W[2 * i + 1] = (SWORD)((s * St.GainR) >> 14);
            }
            Phase[v] = p;
            if (N == 2 && v == 1)
                for (INT i = 0; i < Block * 2; i++)
                    Dest[i] = Sat16(Dest[i] + Work[i]);
            else if (N > 2)
            {
                if (v == 0)
                    for (INT i = 0; i < Block * 2; i++)
                        Acc[i] = Dest[i];
                else
                    for (INT i = 0; i < Block * 2; i++)
                        Acc[i] += Work[i];
            }
        }
        if (N > 2)
            for (INT i = 0; i < Block * 2; i++)
                Dest[i] = Sat16(Acc[i]);
    }
}

// ns per voice-frame and times faster than real time.
inline void VoiceCounters(benchmark::State& State, INT N)
{
    const double Frames = (double)State.iterations() * OutFrames;
    State.counters["ns/voice-frame"] =
        benchmark::Counter(Frames * N, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

} // namespace SoundVoices
