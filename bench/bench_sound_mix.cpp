// Software mixing of N 48 kHz stereo PCM voices for 10 s, as the mixer does
// it (SMemory -> TPCM -> TAdder -> RPS2: 256-frame blocks laid out for the
// sound processor and sent into the IOP ring a ring at a time, no sink),
// against a plain loop over the same buffers doing the same arithmetic: a
// copy for one voice, a 16-bit saturating add for two, 32-bit sums saturated
// once for more, the same layout and the same ring copy. Reports ns per
// voice-frame and the times faster than real time; the rings are checked equal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/host/IopMemoryControl.h"
#include "sound/render/RPS2.h"
#include "sound/render/SMemory.h"
#include "sound/render/SndIOPLink.h"
#include "sound/render/TAdder.h"
#include "sound/render/TPCM.h"
#include "tests/fixtures/SoundLink.h"

namespace
{

constexpr INT Rate = 48000, Seconds = 10, TotalFrames = Rate * Seconds;
constexpr INT RingBlocks = 113, BlockFrames = 256, RingBytes = RingBlocks * BlockFrames * 4;
constexpr INT Passes = (TotalFrames + RingBlocks * BlockFrames - 1) / (RingBlocks * BlockFrames);

_SND_tdstToolFormat Stereo()
{
    _SND_tdstToolFormat F = {};
    F.eFormatType = SND_E_FORMAT_PCM;
    F.uFormat.stPCM = {16, 2, (DWORD)Rate};
    return F;
}

// 10 s of a quiet sine (sums of many voices stay mostly inside 16 bits),
// past its end the voices are silent.
const std::vector<SWORD>& Voice()
{
    static const std::vector<SWORD> Samples = [] {
        std::vector<SWORD> Out((size_t)TotalFrames * 2);
        for (INT i = 0; i < TotalFrames; i++)
        {
            const INT Phase = i % 480, d = (Phase * 360 / 480) % 180, p = d * (180 - d);
            const SWORD v = (SWORD)((Phase < 240 ? 1 : -1) * 4 * 250 * p / (40500 - p));
            Out[(size_t)i * 2] = v;
            Out[(size_t)i * 2 + 1] = (SWORD)-v;
        }
        return Out;
    }();
    return Samples;
}

RPS2* Renderer()
{
    static RPS2* R = [] {
        BenchQuietBegin();
        StartSoundLink();
        CRenderer* Out = nullptr;
        const _SND_tdstToolFormat F = Stereo();
        const _SND_tdstInitStruct Init = {1, 0, ""};
        Create_RPS2(&Out, &F, &Init);
        BenchQuietEnd();
        return static_cast<RPS2*>(Out);
    }();
    return R;
}

void PlainMix(INT N, BYTE* Out);

// The last ring of a plain mix of N voices, made once for each N: what
// every run of either side must end with.
const std::vector<BYTE>& ExpectedRing(INT N)
{
    static std::vector<BYTE> Rings[129];
    if (Rings[N].empty())
    {
        Rings[N].resize(RingBytes);
        PlainMix(N, Rings[N].data());
    }
    return Rings[N];
}

bool RingIs(const std::vector<BYTE>& Expected, DWORD IopRing)
{
    std::vector<BYTE> Ring(RingBytes);
    IopMemoryRead(IopRing, Ring.data(), RingBytes);
    return Ring == Expected;
}

void Counters(benchmark::State& State, INT N)
{
    const double Frames = (double)State.iterations() * TotalFrames;
    State.counters["ns/voice-frame"] =
        benchmark::Counter(Frames * N, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["x real time"] = benchmark::Counter((double)State.iterations() * Seconds, benchmark::Counter::kIsRate);
}

void BM_SndMix(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    RPS2* R = Renderer();
    if (!R)
    {
        State.SkipWithError("no renderer");
        return;
    }
    const _SND_tdstToolFormat F = Stereo();
    TAdder* Adder = nullptr;
    Create_TAdder(&Adder, &F);
    std::vector<CSource*> Sources(N, nullptr);
    std::vector<TDecoder*> Decoders(N, nullptr);
    _SND_tdstToolSourceFormat Source = {};
    Source.pvData = const_cast<SWORD*>(Voice().data());
    Source.ulNbBytes = (DWORD)TotalFrames * 4;
    Source.ulBytesPerSecond = Rate * 4;
    for (INT i = 0; i < N; i++)
    {
        Create_Source(&Sources[i], &Source, nullptr);
        Create_TDecoder(&Decoders[i], &F, SAMPLE_PCM, nullptr);
        Decoders[i]->AddChild(Sources[i]);
        Adder->AddChild(Decoders[i]);
    }
    R->AddChild(Adder);
    const std::vector<BYTE>& Expected = ExpectedRing(N);
    for (auto _ : State)
    {
        for (CSource* S : Sources)
            S->SetPosByte(0);
        for (INT Pass = 0; Pass < Passes; Pass++)
        {
            for (INT b = 0; b < RingBlocks; b++)
                R->GetDataSample(R->m_ulEEBufferOut + b * 1024, BlockFrames);
            fn_ulSendToIOP(R->m_ulIOPBuffAddr, R->m_ulEEBufferOut, RingBytes);
            fn_vWaitForLastIOPTransfers();
        }
    }
    if (!RingIs(Expected, R->m_ulIOPBuffAddr))
        State.SkipWithError("the ring differs from the plain mix's");
    R->RemoveChild(0);
    Destroy_TAdder(&Adder);
    for (INT i = 0; i < N; i++)
    {
        Destroy_TDecoder(&Decoders[i]);
        Destroy_Source(&Sources[i]);
    }
    Counters(State, N);
}

SWORD Sat16(INT v)
{
    return (SWORD)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// One plain mix of 10 s into Out, copied into the IOP ring a ring at a time.
void PlainMix(INT N, BYTE* Out)
{
    const SWORD* Data = Voice().data();
    const DWORD Ring = Renderer()->m_ulIOPBuffAddr;
    alignas(16) static SWORD Block[BlockFrames * 2], Work[BlockFrames * 2];
    alignas(16) static INT Acc[BlockFrames * 2];
    INT Frame = 0;
    for (INT Pass = 0; Pass < Passes; Pass++)
    {
        for (INT b = 0; b < RingBlocks; b++, Frame += BlockFrames)
        {
            const INT Have = TotalFrames - Frame < BlockFrames ? (TotalFrames - Frame > 0 ? TotalFrames - Frame : 0)
                                                              : BlockFrames;
            const SWORD* In = Data + (size_t)Frame * 2;
            if (N == 1)
                std::memcpy(Block, In, (size_t)Have * 4);
            else if (N == 2)
            {
                std::memcpy(Block, In, (size_t)Have * 4);
                std::memcpy(Work, In, (size_t)Have * 4);
                for (INT i = 0; i < Have * 2; i++)
                    Block[i] = Sat16(Block[i] + Work[i]);
            }
            else
            {
                for (INT i = 0; i < Have * 2; i++)
                    Acc[i] = In[i];
                for (INT v = 1; v < N; v++)
                {
                    std::memcpy(Work, In, (size_t)Have * 4);
                    for (INT i = 0; i < Have * 2; i++)
                        Acc[i] += Work[i];
                }
                for (INT i = 0; i < Have * 2; i++)
                    Block[i] = Sat16(Acc[i]);
            }
            std::memset(Block + Have * 2, 0, (size_t)(BlockFrames - Have) * 4);
            // 256 left samples, then 256 right (the host is little-endian).
            SWORD L[BlockFrames], R[BlockFrames];
            for (INT i = 0; i < BlockFrames; i++)
            {
                L[i] = Block[i * 2];
                R[i] = Block[i * 2 + 1];
            }
            std::memcpy(Out + b * 1024, L, sizeof(L));
            std::memcpy(Out + b * 1024 + 512, R, sizeof(R));
        }
        IopMemoryWrite(Ring, Out, RingBytes);
    }
}

void BM_PlainMix(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    RPS2* R = Renderer();
    if (!R)
    {
        State.SkipWithError("no renderer");
        return;
    }
    const std::vector<BYTE>& Expected = ExpectedRing(N);
    alignas(16) static BYTE Out[RingBytes];
    for (auto _ : State)
        PlainMix(N, Out);
    if (!RingIs(Expected, R->m_ulIOPBuffAddr))
        State.SkipWithError("the ring differs");
    Counters(State, N);
}

BENCHMARK(BM_SndMix)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"mix 1 PCM voice, 10 s, into the IOP ring", "BM_SndMix/1", "BM_PlainMix/1", 1.5},
                          {"mix 8 PCM voices, 10 s, into the IOP ring", "BM_SndMix/8", "BM_PlainMix/8", 1.5},
                          {"mix 32 PCM voices, 10 s, into the IOP ring", "BM_SndMix/32", "BM_PlainMix/32", 1.5},
                          {"mix 128 PCM voices, 10 s, into the IOP ring", "BM_SndMix/128", "BM_PlainMix/128", 1.5}});
}
