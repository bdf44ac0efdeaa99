// The sound manager's graph and the associations' update.
// - N one-shot mono PCM voices at 48 kHz (pass-through) and 22,050 Hz
//   (non-integer pitch) played through the manager (paths under the final
//   adder, under the slow-motion pitch shifter), 10 s pulled from the top of
//   the graph in 256-frame blocks (no renderer: a null sink), against the
//   plain loop of the voice benchmark on the same samples; outputs checked
//   equal.
// - 128 dynamic 3D play associations with a fade-in running, updated once a
//   frame (object parameters, event contribution, fade, the play layer's
//   set-parameters down to each voice's vol/pan and pitch), against the same
//   arithmetic over a std::vector; the resulting gains checked equal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/SoundVoices.h"
#include "console/host/ClockControl.h"
#include "console/host/IopService.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndAsso.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndIOPLink.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndTimer.h"
#include "sound/render/SndXdTool.h"
#include "tests/fixtures/SoundLink.h"

using namespace SoundVoices;

namespace
{

// The engine on the virtual clock (timers stand still between frames).
void StartEngine()
{
    // The engine is started once per process. Each benchmark that needs it calls this first, and
    // later calls return at once.
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    ClockStart(CLOCK_Virtual);
    IopServiceStart();
    diInitialize();
    SND_fn_eInitRPC();
    StartSoundLink();
    static const _SND_tdstInitStruct Init = {1, 0, "host0:.\\"};
    BenchQuietBegin();
    SND_fn_eInitSound(&Init);
    BenchQuietEnd();
}

/*-----------------------------------------------------------------------------
	Voices through the manager.
-----------------------------------------------------------------------------*/

std::vector<SWORD>& Output(bool Engine)
{
    // Separate buffers for the engine and the plain loop, two samples per frame. After the first
    // call the resize changes nothing, so the benchmarks reuse the same memory.
    static std::vector<SWORD> Out[2];
    Out[Engine].resize((size_t)OutFrames * 2);
    return Out[Engine];
}

void PlayThroughManager(INT N, _tdstBlockResourceMem& Res, std::vector<INT>& Voices)
{
    // Every slot gets the handle of one voice, which the caller needs to stop it afterwards. All N
    // voices play the same resource, so Res must stay alive until they are stopped.
    Voices.assign(N, -1);
    for (INT& Voice : Voices)
    {
        _SoundParam P = Param();
        Voice = SND_fn_lPlaySxd(&Res, &P, 0);
    }
}

void PullManager(SWORD* Out)
{
    // Each step asks for a whole block and the last is not cut short, so OutFrames must be a
    // multiple of Block for Out to hold it: 10 s at 48 kHz is 480,000 frames, or 1,875 blocks of
    // 256. Filled is not used to advance, since each block has its fixed place in Out.
    for (INT Frame = 0; Frame < OutFrames; Frame += Block)
    {
        _SND_tdstToolBufferSample B = {Block, Out + (size_t)Frame * 2};
        unsigned int Filled = 0;
        pManager->m_pSlowMotion->GetDataSample(&B, &Filled, 0);
    }
}

_tdstBlockResourceMem ManagerResource(DWORD Rate)
{
    _tdstBlockResourceMem R = Resource(Rate);
    R.bIsLoaded = 1;
    // EngineGains reads voices through their stToolVoice member, so the association voices made
    // from this resource must be of that kind.
    R.uRes.stSample.ulFlags = SND_SAMPLE_TOOLS;
    return R;
}

void BM_ManagerVoices(benchmark::State& State)
{
    StartEngine();
    const INT N = (INT)State.range(0);
    _tdstBlockResourceMem R = ManagerResource((DWORD)State.range(1));
    std::vector<SWORD>& Out = Output(true);
    std::vector<INT> Voices;
    for (auto _ : State)
    {
        // Starting and stopping the voices is kept off the clock, so only the pull through the
        // graph is measured.
        State.PauseTiming();
        PlayThroughManager(N, R, Voices);
        State.ResumeTiming();
        PullManager(Out.data());
        // The voices are stopped before the next iteration starts new ones. Otherwise they would
        // pile up in the graph and each pass would mix more than N.
        State.PauseTiming();
        for (INT Voice : Voices)
            SND_fn_vStopSxd(Voice);
        State.ResumeTiming();
    }
    VoiceCounters(State, N);
}

void BM_PlainManagerVoices(benchmark::State& State)
{
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    std::vector<SWORD>& Out = Output(false);
    // The plain side keeps no voices between iterations, so nothing has to be excluded from the
    // timing.
    for (auto _ : State)
        PlainVoices(N, Rate, Out.data());
    VoiceCounters(State, N);
}

void BM_CheckManagerVoices(benchmark::State& State)
{
    StartEngine();
    const INT N = (INT)State.range(0);
    const DWORD Rate = (DWORD)State.range(1);
    bool Same = true;
    for (auto _ : State)
    {
        _tdstBlockResourceMem R = ManagerResource(Rate);
        std::vector<INT> Voices;
        PlayThroughManager(N, R, Voices);
        // Fresh zeroed buffers, so samples left by the timed benchmarks can't make the two sides
        // look equal.
        std::vector<SWORD> Engine((size_t)OutFrames * 2), Plain((size_t)OutFrames * 2);
        PullManager(Engine.data());
        for (INT Voice : Voices)
            SND_fn_vStopSxd(Voice);
        PlainVoices(N, Rate, Plain.data());
        // Holds the result of the last iteration only, which is enough because this benchmark is
        // registered with a single one.
        Same = Engine == Plain;
    }
    if (!Same)
        State.SkipWithError("the manager's output differs from the plain loop's");
}

void VoiceArgs(benchmark::internal::Benchmark* B)
{
    // Gives eight cases. The argument order sets both range(0) as N and range(1) as the rate, and
    // the names, such as BM_ManagerVoices/8/22050, that main pairs up.
    for (INT Rate : {48000, 22050})
        for (INT N : {1, 8, 32, 128})
            B->Args({N, Rate});
}

BENCHMARK(BM_ManagerVoices)->Apply(VoiceArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainManagerVoices)->Apply(VoiceArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckManagerVoices)->Apply(VoiceArgs)->Iterations(1)->Unit(benchmark::kMillisecond);

/*-----------------------------------------------------------------------------
	The associations' update.
-----------------------------------------------------------------------------*/

constexpr INT Associations = 128;
// 1000 in 16.16 fixed point is 65,536,000, which still fits in 32 bits.
constexpr SndReal FadeIn = 1000 * 65536; // still running while measured

// Places objects on a fixed grid 16 wide. Object 35 has column 3 and row 2, so it stands at (-11,
// 1, 4). The engine gets this function as its position callback and PlainUpdate calls it directly,
// so both sides work from identical positions.
void ObjectAt(INT lObject, _SND_tdstVectorFloat* pOut)
{
    *pOut = {(FLOAT)(lObject % 16) * 3.0f - 20.0f, 1.0f, (FLOAT)(lObject / 16) * 2.0f};
}

// The event, its resource and the object type, made once.
struct FAssoBench
{
    _tdstBlockResourceMem Res;
    _SND_tdstBlockEvent Event;
    INT Type;
};

FAssoBench& AssoBench()
{
    // Allocated once and not freed. The event stores the address of Res from the same object, so
    // the object must not be moved or copied after it is set up.
    static FAssoBench* B = nullptr;
    if (B)
        return *B;
    StartEngine();
    B = new FAssoBench();
    B->Res = ManagerResource(22050);
    std::memset(&B->Event, 0, sizeof(B->Event));
    B->Event.eType = EVT_SON_PLAY;
    B->Event.ulFlags = SND_EVT_LOADED | SND_EVT_DYNAMIC | SND_EVT_3D | SND_EVT_STOPPABLE;
    // The rest of the event is filled by 32-bit word index: word 2 is the resource's address, word
    // 5 the fade-in, and words 7 to 10 are marked invalid. These indexes depend on the event's
    // layout and must follow any change to it. Words not written here or by name stay zero from
    // the memset.
    DWORD* W = reinterpret_cast<DWORD*>(&B->Event);
    W[2] = PtrToAddr32(&B->Res);
    W[4] = C_SNDREAL_1;
    W[5] = (DWORD)FadeIn;
    for (INT i = 7; i <= 10; i++)
        W[i] = (DWORD)SND_C_INVALID_VALUE;
    _SND_tdstAllRetSoundObject Callbacks = {};
    // Only the position callback is supplied; the others stay null. PlainUpdate matches this by
    // using a zero speed.
    Callbacks.pfnPosition = ObjectAt;
    B->Type = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    // PlainUpdate links its parameters to the first micro, so one has to exist before it runs.
    SND_fn_lCreateSoundMicro();
    SND_fn_vSynchroSound();
    return *B;
}

// The associations, sent at the start of a benchmark's run and killed at its
// end: the voices' benchmarks, which may run in between, pull the whole graph
// and would otherwise play these voices out (and hear them).
struct FAssociations
{
    std::vector<INT> Handles;
    FAssociations()
    {
        FAssoBench& B = AssoBench();
        // The loop index is the object number, so each association has its own place on the
        // ObjectAt grid and its own gains to compare.
        for (INT i = 0; i < Associations; i++)
            Handles.push_back(SND_fn_lSendSoundRequestOnChannel(-1, i, B.Type, &B.Event, 0));
        // The voices have started: the fades run.
        ClockVblanks(40);
        // On the virtual clock time passes through the ClockVblanks calls and not while the
        // benchmark runs. The fades therefore stand at one point during the measurement, and each
        // iteration does the same work.
        fn_vSynchroAssociations();
        ClockVblanks(10);
    }
    ~FAssociations()
    {
        for (INT h : Handles)
            KillAndDestroyAsso(GetAsso(h));
        // One more update after the kills lets the engine process them before another benchmark
        // uses the graph.
        fn_vSynchroAssociations();
    }
    bool Live() const
    {
        // Both tests are needed: every handle must still resolve, and the total must be exactly
        // 128, so an association left over from elsewhere fails the check too.
        for (INT h : Handles)
            if (!GetAsso(h))
                return false;
        return SndAssoCount() == Associations;
    }
};

// The gains each voice's vol/pan tool holds.
struct FGains
{
    SndReal Left, Right;
    // Gains are compared exactly, without a tolerance, because the plain update calls the same
    // conversion functions as its reference.
    bool operator==(const FGains& o) const { return Left == o.Left && Right == o.Right; }
};

// The same parameter arithmetic over a plain array of objects.
struct FPlainObject
{
    // The timer is the one the live association uses, so the plain update reads the same fade time
    // as the engine.
    INT lObject;
    INT lFadeTimer;
};

void PlainUpdate(std::vector<FPlainObject>& Objects, std::vector<FGains>& Out)
{
    // Rebuilds each object's parameters from zero: position, roll-off and link first, then the
    // fade added to the volume in dB, then the conversion to private volume and pan, and last the
    // split into left and right gains. The order matters, since the conversion has to see the
    // faded volume.
    _RollOffParam Default;
    SND_fn_vGetDefaultRollOff(&Default);
    // The default roll-off and the micro are the same for all objects, so they are fetched once,
    // outside the loop.
    const SND_tdstMicroSxd* Micro = SND_fn_pstGetFirstMicroSxd();
    for (size_t i = 0; i < Objects.size(); i++)
    {
        _SoundParam P;
        std::memset(&P, 0, sizeof(P));
        P.ucPan = C_SOUNDPAN_CENTER;
        _SND_tdstVectorFloat Pos, Speed = {0.0f, 0.0f, 0.0f};
        ObjectAt(Objects[i].lObject, &Pos);
        fn_vSndVectorFloatToSndVector(&P.stPos, &Pos);
        fn_vSndVectorFloatToSndVector(&P.stSpeed, &Speed);
        P.stRollOff = Default;
        P.iNbLinks = 1;
        P.astLinks[0] = {(INT)PtrToAddr32(Micro), 1};
        P.iFlags = C_SOUNDPARAM_NO_DOPPLER;
        P.rPitch = C_SNDREAL_1;
        // The fade's progress is a 16.16 ratio: 10 s into a 1000 s fade is 0.01, or about 655. The
        // result is an attenuation in dB, so adding it to the volume scales the gain.
        const SndReal t = SND_fn_rGetCurrentTime(Objects[i].lFadeTimer);
        P.rVolume = SndAddDb(P.rVolume, fn_rGetVolFadeAttenuation(SND_fn_rDivRealRealSnd(t, FadeIn), 0));
        _PrivateSoundParam Private;
        std::memset(&Private, 0, sizeof(Private));
        SND_fn_vBestConvertionForSndParToPrivSndPar(&P, &Private, SndManager::GetPositionFormatForTool(),
                                                    &AssoBench().Res);
        SndReal LeftdB, RightdB;
        // The split is still in dB. The line after the next one turns both sides into linear
        // gains, the form that EngineGains reads from the vol/pan tool.
        SND_fn_vVolPanToVolLR(Private.rVolume, Private.ucPan, 1, &LeftdB, &RightdB);
        Out[i] = {SND_fn_rConvertdB2LinearFractionnal(LeftdB), SND_fn_rConvertdB2LinearFractionnal(RightdB)};
    }
}

std::vector<FGains> EngineGains()
{
    std::vector<FGains> Out;
    // Gains come out in the order of the manager's voice list and are compared by position with
    // the plain ones, so that order must match the order of the requests. A voice from elsewhere
    // would make the list longer and the comparison fail.
    for (_VOICE* V = pManager->m_pFirstVoice; V; V = V->pNext)
    {
        // The cast is unchecked. It holds only while every voice in the list is a one-shot sample
        // played through the tools, as the associations' voices are.
        const BranchPath* B = static_cast<OneShotSAMPLEPath*>(V->uVoice.stToolVoice.PathPtr)->m_pBranchPath;
        int L = 0, R = 0;
        B->m_pTVolPan->GetVolPan(L, R);
        Out.push_back({L, R});
    }
    return Out;
}

std::vector<FPlainObject> PlainObjects(const FAssociations& Live)
{
    // GetAsso's result is used without a test, so callers check Live() first.
    std::vector<FPlainObject> Objects;
    for (INT h : Live.Handles)
        Objects.push_back({GetAsso(h)->lObject, GetAsso(h)->uParam.stPlayParam.FadeInParam.lFadeTimer});
    return Objects;
}

void BM_AssociationUpdate(benchmark::State& State)
{
    // Set up before the loop and torn down by the destructor on every way out, including the early
    // return, so neither is measured.
    FAssociations Live;
    if (!Live.Live())
        return State.SkipWithError("the associations did not start");
    for (auto _ : State)
        fn_vSynchroAssociations();
}

void BM_PlainAssociationUpdate(benchmark::State& State)
{
    FAssociations Live;
    if (!Live.Live())
        return State.SkipWithError("the associations did not start");
    // The object numbers and timers are collected before timing starts. The loop then measures
    // just the arithmetic over the array.
    std::vector<FPlainObject> Objects = PlainObjects(Live);
    std::vector<FGains> Out(Objects.size());
    for (auto _ : State)
    {
        PlainUpdate(Objects, Out);
        benchmark::DoNotOptimize(Out.data());
    }
}

void BM_CheckAssociationUpdate(benchmark::State& State)
{
    FAssociations Live;
    if (!Live.Live())
        return State.SkipWithError("the associations did not start");
    bool Same = true;
    for (auto _ : State)
    {
        // The engine updates first, so the gains its tools hold belong to the current clock. The
        // plain update then reads the same timers with the clock unmoved, which is what allows
        // exact equality.
        fn_vSynchroAssociations();
        std::vector<FPlainObject> Objects = PlainObjects(Live);
        std::vector<FGains> Plain(Objects.size());
        PlainUpdate(Objects, Plain);
        // Liveness is tested again, so an association lost during the update is reported even if
        // the gains agree.
        Same = EngineGains() == Plain && Live.Live();
    }
    if (!Same)
        State.SkipWithError("the associations' gains differ from the plain update's");
}

BENCHMARK(BM_AssociationUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAssociationUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckAssociationUpdate)->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Each entry names an engine benchmark and its plain counterpart with their arguments, so a
    // change to VoiceArgs must be carried over to these names.
    return RunBenchmarks(
        argc, argv,
        {{"1 voice through the manager at 48 kHz, 10 s", "BM_ManagerVoices/1/48000", "BM_PlainManagerVoices/1/48000", 4.0},
         {"8 voices through the manager at 48 kHz, 10 s", "BM_ManagerVoices/8/48000", "BM_PlainManagerVoices/8/48000", 4.0},
         {"32 voices through the manager at 48 kHz, 10 s", "BM_ManagerVoices/32/48000", "BM_PlainManagerVoices/32/48000", 4.0},
         {"128 voices through the manager at 48 kHz, 10 s", "BM_ManagerVoices/128/48000", "BM_PlainManagerVoices/128/48000", 4.0},
         {"1 voice through the manager at 22,050 Hz, 10 s", "BM_ManagerVoices/1/22050", "BM_PlainManagerVoices/1/22050", 4.0},
         {"8 voices through the manager at 22,050 Hz, 10 s", "BM_ManagerVoices/8/22050", "BM_PlainManagerVoices/8/22050", 4.0},
         {"32 voices through the manager at 22,050 Hz, 10 s", "BM_ManagerVoices/32/22050", "BM_PlainManagerVoices/32/22050", 4.0},
         {"128 voices through the manager at 22,050 Hz, 10 s", "BM_ManagerVoices/128/22050", "BM_PlainManagerVoices/128/22050", 4.0},
         {"128 dynamic 3D associations, one update", "BM_AssociationUpdate", "BM_PlainAssociationUpdate", 3.0}});
}
