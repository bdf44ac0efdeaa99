// One voice chain per voice, as the manager builds it (SMemory -> TPCM ->
// pitch shifter -> vol/pan at pan 32 -> fader, under the final adder), for
// N mono voices at 48,000 Hz (pass-through), 22,050 Hz (interpolated) and
// 24,000 Hz, 10 s of 48 kHz stereo pulled in 256-frame blocks; against a
// plain loop over the same samples doing the same fixed-point steps (linear
// interpolation with 12 fraction bits, (s x g) >> 14, the adder's sums).
// Reports ns per voice-frame and the times faster than real time; the
// outputs are checked equal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/BranchPath.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/TAdder.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

namespace
{

constexpr INT OutRate = 48000, Seconds = 10, OutFrames = OutRate * Seconds, Block = 256;

_SND_tdstToolFormat Stereo()
{
    _SND_tdstToolFormat F = {};
    F.eFormatType = SND_E_FORMAT_PCM;
    F.uFormat.stPCM = {16, 2, (DWORD)OutRate};
    return F;
}

// 11 s of a quiet mono sine at Rate: no voice ends within the 10 s pulled.
const std::vector<SWORD>& Voice(DWORD Rate)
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

_tdstBlockResourceMem Resource(DWORD Rate)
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

_SoundParam Param()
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
FVoiceSteps Steps(DWORD Rate)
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

void Counters(benchmark::State& State, INT N)
{
    const double Frames = (double)State.iterations() * OutFrames;
    State.counters["ns/voice-frame"] =
        benchmark::Counter(Frames * N, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

std::vector<SWORD>& Output(bool Engine)
{
    static std::vector<SWORD> Out[2];
    Out[Engine].resize((size_t)OutFrames * 2);
    return Out[Engine];
}

void BM_VoiceChain(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    _tdstBlockResourceMem R = Resource(Rate);
    const _SND_tdstToolFormat F = Stereo();
    std::vector<SWORD>& Out = Output(true);
    std::vector<OneShotPath*> Paths(N, nullptr);
    for (auto _ : State)
    {
        State.PauseTiming();
        TAdder* Adder = nullptr;
        Create_TAdder(&Adder, &F);
        for (OneShotPath*& Path : Paths)
        {
            _SoundParam P = Param();
            Create_OneShotPath(&Path, &R.uRes.stSample.stSource, &F, &R, &P);
            Adder->AddChild(Path->GetLastTool());
        }
        State.ResumeTiming();
        for (INT Frame = 0; Frame < OutFrames; Frame += Block)
        {
            _SND_tdstToolBufferSample B = {Block, Out.data() + (size_t)Frame * 2};
            unsigned int Filled = 0;
            Adder->GetDataSample(&B, &Filled, 0);
        }
        State.PauseTiming();
        for (OneShotPath*& Path : Paths)
            Destroy_OneShotPath(&Path);
        Destroy_TAdder(&Adder);
        State.ResumeTiming();
    }
    Counters(State, N);
}

SWORD Sat16(INT v)
{
    return (SWORD)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The same work written plainly: each voice resampled and scaled into its
// own stereo block, the blocks summed as the adder does.
void PlainVoices(INT N, DWORD Rate, SWORD* Out)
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

void BM_PlainVoices(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    std::vector<SWORD>& Out = Output(false);
    for (auto _ : State)
        PlainVoices(N, Rate, Out.data());
    Counters(State, N);
}

// The engine's output for (N, Rate) against the plain loop's.
bool Equal(INT N, DWORD Rate)
{
    _tdstBlockResourceMem R = Resource(Rate);
    const _SND_tdstToolFormat F = Stereo();
    TAdder* Adder = nullptr;
    Create_TAdder(&Adder, &F);
    std::vector<OneShotPath*> Paths(N, nullptr);
    for (OneShotPath*& Path : Paths)
    {
        _SoundParam P = Param();
        Create_OneShotPath(&Path, &R.uRes.stSample.stSource, &F, &R, &P);
        Adder->AddChild(Path->GetLastTool());
    }
    std::vector<SWORD> Engine((size_t)OutFrames * 2), Plain((size_t)OutFrames * 2);
    for (INT Frame = 0; Frame < OutFrames; Frame += Block)
    {
        _SND_tdstToolBufferSample B = {Block, Engine.data() + (size_t)Frame * 2};
        unsigned int Filled = 0;
        Adder->GetDataSample(&B, &Filled, 0);
    }
    for (OneShotPath*& Path : Paths)
        Destroy_OneShotPath(&Path);
    Destroy_TAdder(&Adder);
    PlainVoices(N, Rate, Plain.data());
    return Engine == Plain;
}

void BM_CheckEqual(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    bool Same = true;
    for (auto _ : State)
        Same = Equal(N, Rate);
    if (!Same)
        State.SkipWithError("the voice chains' output differs from the plain loop's");
}

void Args(benchmark::internal::Benchmark* B)
{
    for (INT Rate : {48000, 22050, 24000})
        for (INT N : {1, 8, 32, 128})
            B->Args({N, Rate});
}

BENCHMARK(BM_VoiceChain)->Apply(Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVoices)->Apply(Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEqual)->Apply(Args)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"1 voice chain at 48 kHz, 10 s", "BM_VoiceChain/1/48000", "BM_PlainVoices/1/48000", 1.5},
         {"8 voice chains at 48 kHz, 10 s", "BM_VoiceChain/8/48000", "BM_PlainVoices/8/48000", 1.5},
         {"32 voice chains at 48 kHz, 10 s", "BM_VoiceChain/32/48000", "BM_PlainVoices/32/48000", 1.5},
         {"128 voice chains at 48 kHz, 10 s", "BM_VoiceChain/128/48000", "BM_PlainVoices/128/48000", 1.5},
         {"1 voice chain at 22,050 Hz, 10 s", "BM_VoiceChain/1/22050", "BM_PlainVoices/1/22050", 1.5},
         {"8 voice chains at 22,050 Hz, 10 s", "BM_VoiceChain/8/22050", "BM_PlainVoices/8/22050", 1.5},
         {"32 voice chains at 22,050 Hz, 10 s", "BM_VoiceChain/32/22050", "BM_PlainVoices/32/22050", 1.5},
         {"128 voice chains at 22,050 Hz, 10 s", "BM_VoiceChain/128/22050", "BM_PlainVoices/128/22050", 1.5},
         {"1 voice chain at 24 kHz, 10 s", "BM_VoiceChain/1/24000", "BM_PlainVoices/1/24000", 1.5},
         {"8 voice chains at 24 kHz, 10 s", "BM_VoiceChain/8/24000", "BM_PlainVoices/8/24000", 1.5},
         {"32 voice chains at 24 kHz, 10 s", "BM_VoiceChain/32/24000", "BM_PlainVoices/32/24000", 1.5},
         {"128 voice chains at 24 kHz, 10 s", "BM_VoiceChain/128/24000", "BM_PlainVoices/128/24000", 1.5}});
}
