// Virtual voices: 128 looping sounds moving about one micro, 48 hardware
// voices. A frame sets every voice's parameters, then synchronises: the
// engine's ranked list against the same re-ranking (priority, loudness, later
// play) and the same take-away and give passes over a sorted std::vector.
// Both must end each frame with the same voices holding hardware voices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchMain.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"
#include "sound/render/CVirtualPlayer.h"

namespace
{

// The scene, the engine run and the plain run share these sizes; GHeld has one entry per voice,
// indexed 0 to 127.
constexpr INT Voices = 128, HwVoices = 48, FramesPerPass = 250;
// -48 scaled by 65536. PlainSynchro asks for a norm strictly above it, so a voice at exactly this
// value counts as inaudible.
constexpr SndReal AudibleNorme = -48 * 65536;

// The hardware side: handles from 1, a table of who holds one.
std::vector<INT> GHeld;
INT HwPlay(_tdstBlockResourceMem* pRes, _SoundParam*, INT)
{
    GHeld[pRes->ulId] = 1;
    return (INT)pRes->ulId + 1;
}
UBOOL HwSetParam(INT, _SoundParam*)
{
    // Parameters are dropped here, because the comparison looks only at which voices hold
    // hardware.
    return 1;
}
void HwNothing(INT) {}
void HwStop(INT v)
{
    // Undoes HwPlay's +1: handle 48 clears entry 47, the ulId it was made from.
    GHeld[(size_t)v - 1] = 0;
}
SndReal HwPos(INT)
{
    return 0;
}
UBOOL HwTest(INT)
{
    return 1;
}

struct FScene
{
    INT hMicro = -1;
    std::vector<_tdstBlockResourceMem> Res;
    FScene()
    {
        SND_fn_eInitSxdMic();
        _MicroParam M = {};
        // Normal and tangent are perpendicular axes of length one, with 65536 as one. The other
        // fields, the position among them, stay zero, so Param's distances are measured from the
        // origin.
        M.stNormal = {0, 0, 65536};
        M.stTangent = {65536, 0, 0};
        hMicro = SND_fn_lCreateMicroSxdMic(&M);
        Res.resize(Voices);
        for (INT v = 0; v < Voices; v++)
        {
            _tdstBlockResourceMem& R = Res[v];
            R = {};
            // The id equals the voice's index, which ties HwPlay's table entry to
            // FPlainVoice::Index on the plain side.
            R.ulId = (DWORD)v;
            R.eType = TYPE_SAMPLE;
            R.bIsLoaded = 1;
            R.uRes.stSample.uwNbChannels = 1;
            R.uRes.stSample.ulFlags = SND_SAMPLE_LOOPING;
        }
    }
    // Voice v in frame f: a distance that wanders, some past hearing.
    _SoundParam Param(INT v, INT f) const
    {
        _SoundParam P = {};
        P.rPitch = C_SNDREAL_1;
        // Stays within 1 to 400, so no voice sits on the micro itself. Voice 3 in frame 5 gives 1
        // + (111 + 55) % 400 = 167. As 37 and 400 share no factor, the 128 voices have distinct
        // distances within a frame.
        const INT Metres = 1 + (v * 37 + f * 11) % 400;
        P.stPos = {(SndReal)Metres * 65536, 0, 0};
        P.iNbLinks = 1;
        P.astLinks[0] = {hMicro, 1};
        return P;
    }
    static FScene& Get()
    {
        // Built on first use and then shared, so both sides measure loudness against the same
        // micro.
        static FScene Scene;
        return Scene;
    }
};

// The entries are positional and must follow the field order of _SND_tdstVirtFunc.
_SND_tdstVirtFunc GFuncs = {HwPlay, HwSetParam, HwNothing, HwNothing, HwStop, HwPos, HwTest, nullptr};

// The engine: plays every voice, then frames of SetParam and Synchro.
std::vector<INT> EngineHeld(INT Frames, INT Repeat = 1, benchmark::State* State = nullptr)
{
    FScene& Scene = FScene::Get();
    std::vector<INT> Held;
    for (INT r = 0; r < Repeat; r++)
    {
        // State is null when BM_CheckEqual calls, since it wants the table and not the time.
        if (State)
            State->PauseTiming();
        GHeld.assign(Voices, 0);
        CVirtualPlayer Player;
        Player.Init(GFuncs, HwVoices);
        std::vector<INT> Handles(Voices);
        for (INT v = 0; v < Voices; v++)
        {
            _SoundParam P = Scene.Param(v, 0);
            // Priorities 0 to 3, 32 voices each; PlainHeld assigns them by the same v % 4.
            Handles[v] = Player.Play(&Scene.Res[v], &P, v % 4);
        }
        if (State)
            State->ResumeTiming();
        for (INT f = 1; f <= Frames; f++)
        {
            for (INT v = 0; v < Voices; v++)
            {
                _SoundParam P = Scene.Param(v, f);
                Player.SetParam(Handles[v], &P);
            }
            Player.Synchro();
        }
        // Copied before the Stop calls below, which can clear entries through HwStop.
        Held = GHeld;
        if (State)
            State->PauseTiming();
        for (INT h : Handles)
            Player.Stop(h);
        // The iteration has to end with the timer running again.
        if (State)
            State->ResumeTiming();
    }
    return Held;
}

// The same over a vector sorted at every frame.
struct FPlainVoice
{
    INT Prio;
    SndReal Norme;
    // Play order; at equal priority and norm the higher stamp ranks first.
    unsigned int Stamp;
    bool Real;
    // Sorting moves the records about, so the entry in GHeld is found through this and not through
    // the position.
    INT Index;
};

// Works in two passes over the ranking: the first releases voices outside the best 48 audible
// ones, the second gives hardware to those inside that lack it. Releasing first keeps the number
// held from ever passing 48.
void PlainSynchro(std::vector<FPlainVoice>& V)
{
    // Stamps are unique, so no two voices compare equal and the unstable std::sort still gives one
    // definite order.
    std::sort(V.begin(), V.end(), [](const FPlainVoice& A, const FPlainVoice& B) {
        if (A.Prio != B.Prio)
            return A.Prio > B.Prio;
        if (A.Norme != B.Norme)
            return A.Norme > B.Norme;
        return A.Stamp > B.Stamp;
    });
    INT Total = 0;
    for (FPlainVoice& P : V)
    {
        // An inaudible voice takes no slot however high its priority, so the 48 may reach well
        // past rank 48.
        if (Total < HwVoices && P.Norme > AudibleNorme)
            Total++;
        else if (P.Real)
        {
            P.Real = false;
            GHeld[P.Index] = 0;
        }
    }
    Total = 0;
    for (FPlainVoice& P : V)
    {
        // Stopping early is enough, because the first pass has already released the voices further
        // down.
        if (Total >= HwVoices)
            break;
        if (P.Norme <= AudibleNorme)
            continue;
        if (!P.Real)
        {
            P.Real = true;
            GHeld[P.Index] = 1;
        }
        Total++;
    }
}

std::vector<INT> PlainHeld(INT Frames, INT Repeat = 1, benchmark::State* State = nullptr)
{
    FScene& Scene = FScene::Get();
    std::vector<INT> Held;
    for (INT r = 0; r < Repeat; r++)
    {
        if (State)
            State->PauseTiming();
        GHeld.assign(Voices, 0);
        std::vector<FPlainVoice> V;
        V.reserve(Voices);
        for (INT v = 0; v < Voices; v++)
        {
            _SoundParam P = Scene.Param(v, 0);
            V.push_back({v % 4, SND_fn_rGetNormeSxd(&P), (unsigned int)v, false, v});
            // Ranked after each added voice, so early ones may take hardware and lose it to later,
            // better ranked ones.
            PlainSynchro(V);
        }
        if (State)
            State->ResumeTiming();
        for (INT f = 1; f <= Frames; f++)
        {
            for (FPlainVoice& P : V)
            {
                const _SoundParam Param = Scene.Param(P.Index, f);
                // Only the norm changes between frames. V is still in the last ranking's order,
                // hence P.Index.
                P.Norme = SND_fn_rGetNormeSxd(&Param);
            }
            PlainSynchro(V);
        }
        Held = GHeld;
    }
    return Held;
}

void BM_VirtualVoices(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(EngineHeld(FramesPerPass, 1, &State));
    // Rate and invert together give seconds per frame: 2,500 frames in 0.05 s come out as 0.00002,
    // or 20 us.
    State.counters["us/frame"] = benchmark::Counter((double)State.iterations() * FramesPerPass,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainSortedVector(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainHeld(FramesPerPass, 1, &State));
    State.counters["us/frame"] = benchmark::Counter((double)State.iterations() * FramesPerPass,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CheckEqual(benchmark::State& State)
{
    for (auto _ : State)
        for (INT Frames : {1, 7, FramesPerPass})
            if (EngineHeld(Frames) != PlainHeld(Frames))
                State.SkipWithError("the virtual player's hardware voices differ from the plain ranking's");
}

BENCHMARK(BM_VirtualVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSortedVector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckEqual)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"128 virtual voices, 48 hardware, 250 frames", "BM_VirtualVoices", "BM_PlainSortedVector",
                           4.0}});
}
