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
#include "bench/support/SoundVoices.h"
#include "sound/render/TAdder.h"

using namespace SoundVoices;

namespace
{

// Index 0 is the plain loop's buffer and 1 the engine's. Being static, each is allocated on its
// first use, ahead of the timed loops; later calls resize to the same length and leave it in
// place.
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
    // R and F are declared ahead of the paths and outlive them, since every chain is created with
    // their addresses. All N voices read the one resource.
    _tdstBlockResourceMem R = Resource(Rate);
    const _SND_tdstToolFormat F = Stereo();
    std::vector<SWORD>& Out = Output(true);
    std::vector<OneShotPath*> Paths(N, nullptr);
    for (auto _ : State)
    {
        // Building and tearing down the chains is kept out of the time; only the pulls are
        // measured.
        State.PauseTiming();
        TAdder* Adder = nullptr;
        Create_TAdder(&Adder, &F);
        // Taken by reference, because Create_OneShotPath writes the new pointer into the vector,
        // where the teardown loop finds it.
        for (OneShotPath*& Path : Paths)
        {
            _SoundParam P = Param();
            Create_OneShotPath(&Path, &R.uRes.stSample.stSource, &F, &R, &P);
            // The last tool of the chain hangs under the adder, so one pull on the adder draws
            // from all N chains.
            Adder->AddChild(Path->GetLastTool());
        }
        State.ResumeTiming();
        // Every pull asks for a full Block, so OutFrames must be a multiple of it or the last pull
        // would run past the buffer. 480,000 frames in blocks of 256 make 1,875 pulls with nothing
        // left over.
        for (INT Frame = 0; Frame < OutFrames; Frame += Block)
        {
            // Two interleaved samples per frame: the block at frame 256 starts at sample 512.
            _SND_tdstToolBufferSample B = {Block, Out.data() + (size_t)Frame * 2};
            unsigned int Filled = 0;
            Adder->GetDataSample(&B, &Filled, 0);
        }
        State.PauseTiming();
        // The chains are rebuilt in every iteration, so each pass starts at the beginning of the
        // sample instead of where the last one stopped.
        for (OneShotPath*& Path : Paths)
            Destroy_OneShotPath(&Path);
        Destroy_TAdder(&Adder);
        State.ResumeTiming();
    }
    VoiceCounters(State, N);
}

void BM_PlainVoices(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    std::vector<SWORD>& Out = Output(false);
    // There is nothing to set up per pass, so the timer is never paused here.
    for (auto _ : State)
        PlainVoices(N, Rate, Out.data());
    VoiceCounters(State, N);
}

// The engine's output for (N, Rate) against the plain loop's.
bool Equal(INT N, DWORD Rate)
{
    // Builds and pulls the same graph as BM_VoiceChain, then runs PlainVoices for the same N and
    // Rate.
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
    // Fresh zeroed buffers rather than Output's, so samples left by a timed run can't hide a
    // difference.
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
    // Exact equality with no tolerance: a single sample off by one fails the check.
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
    // Per output frame, 48,000 Hz advances one source frame, 24,000 Hz exactly half of one and
    // 22,050 Hz 0.459375, which puts the interpolation at changing fractions.
    for (INT Rate : {48000, 22050, 24000})
        for (INT N : {1, 8, 32, 128})
            B->Args({N, Rate});
}

BENCHMARK(BM_VoiceChain)->Apply(Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVoices)->Apply(Args)->Unit(benchmark::kMillisecond);
// One iteration is enough, as nothing in the comparison varies from run to run.
BENCHMARK(BM_CheckEqual)->Apply(Args)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each row pairs an engine run with the plain run of the same arguments. The names must match
    // the registered ones, so a change to Args has to be repeated here.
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
