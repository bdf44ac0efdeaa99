// A frame of the audio subsystem's ambience with 1,000 ambient actors, 128
// of them near the listener and playing (128 tracked requests): the ambient
// update and the tidying of the tracked requests, against the same tests
// over a std::vector of plain records and a std::vector of request handles.
// Both must find the same actors audible and the same requests playing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/host/ClockControl.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/IopService.h"
#include "engine/XnViewport.h"
#include "fixtures/SoundDataBuilder.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "sound/XnOvixAudio.h"
#include "sound/XnSound.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndInit.h"
#include "sound/render/SndIOPLink.h"
#include "tests/fixtures/SoundLink.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

namespace
{
// The near count is also the number of playing actors and tracked requests that BM_CheckEqual
// expects.
constexpr INT ActorCount = 1000, NearCount = 128;
constexpr DWORD HumEvent = 0x700;

// Actor i: near actors on a ring inside their radius, the others out of it.
FVector ActorLocation(INT i)
{
    // Seen from the origin, near actors lie at x 100 to 227 and the others from x = 5,128 on, so
    // with a radius of 500 none sits close to the limit.
    return FVector((i < NearCount ? 100.0f : 5000.0f) + (FLOAT)i, (FLOAT)(i % 7) * 10.0f, 0.0f);
}

// Builds the whole sound setup once, from the host services up to the actors, and leaves it in a
// settled state: after the constructor's last line the near actors are already playing, so later
// frames measure upkeep and not starting sounds.
struct FAmbienceWorld
{
    fs::path Root;
    UOvixAudioSubsystem* Audio = nullptr;
    UViewport* Viewport = nullptr;
    APlayerController* Player = nullptr;
    FCoords Coords;

    FAmbienceWorld()
    {
        // mkdtemp replaces the X's in place, so Template must be a writable array; from then on it
        // holds the real directory name, which is also given to the host file root.
        char Template[] = "/tmp/xnbenchambXXXXXX";
        if (!mkdtemp(Template))
            std::abort();
        Root = Template;
        ClockStart(CLOCK_Virtual);
        IopServiceStart();
        diInitialize();
        SND_fn_eInitRPC();
        StartSoundLink();
        HostFileIoSetRoot("host0:", Template);
        SoundDataBuilder::FProject P;
        P.RollOff[0] = 3 << 16;
        SoundDataBuilder::Write(Root, "Sounds\\Quellbar.SP1", SoundDataBuilder::Project(P));
        SoundDataBuilder::FSampleRecord R;
        // The sample gets the id after the event's, while the event refers to it by its index, 0,
        // in Resources. Hum carries the same event id further down, and that is what ties the
        // actors' sound to this bank.
        R.Id = HumEvent + 1;
        R.Channels = 1;
        R.Frequency = R.Module0 = 8000;
        R.Module1 = 0xFFFFFFFF;
        R.Module2 = 8000;
        R.Bytes = 16000;
        SoundDataBuilder::FBank B;
        B.Events = {SoundDataBuilder::PlayEventRecord(HumEvent, 0)};
        B.Resources = {SoundDataBuilder::SampleRecord(R)};
        B.WaveForms = {{0, std::string(16000, '\x01')}};
        SoundDataBuilder::Write(Root, "Sounds\\Amb.SB1", SoundDataBuilder::Bank(B));

        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        Audio = ConstructObject<UOvixAudioSubsystem>(UOvixAudioSubsystem::StaticClass());
        ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
        Info->SoundFlags = 3;
        Player = ConstructObject<APlayerController>(APlayerController::StaticClass());
        Player->Level = Info;
        Player->ViewTarget = Player;
        // Plain zeroed memory: no constructor has run, so every field not set here is zero.
        Viewport = (UViewport*)std::calloc(1, sizeof(UViewport));
        Viewport->Actor = Player;
        Viewport->AudioWarmUp = 3;
        BenchQuietBegin();
        // Both files must already be on disk and the sound link running, as the bank is loaded
        // here. The actors come later, since their sound plays an event of this bank.
        Audio->AddSoundBank(FString("Amb"), 0);
        Audio->SetViewport(Viewport);
        BenchQuietEnd();
        USound* Hum = ConstructObject<USound>(USound::StaticClass());
        Hum->TypeName = FName("OvixEvent");
        Hum->EventId = HumEvent;
        for (INT i = 0; i < ActorCount; i++)
        {
            AActor* A = ConstructObject<AActor>(AActor::StaticClass());
            A->Level = Info;
            A->Location = ActorLocation(i);
            A->AudibleRadius = 500.0f;
            A->AmbienceSound = Hum;
            // Every third actor is held to its own zone, 43 of the 128 near ones. All 128 are
            // still expected to play, so these must share the listener's zone; the flag makes both
            // sides do the zone test without changing the result.
            A->bAmbienceOwnZoneOnly = i % 3 == 0;
            Audio->AmbientActors.AddItem(A);
        }
        // The first frame starts the near actors' ambience.
        Frame();
    }
    ~FAmbienceWorld() { fs::remove_all(Root); }

    // The requests are tidied after the ambient update, so that a frame's starts and stops are in
    // place when the list is gone through.
    void Frame()
    {
        Audio->UpdateAmbientSounds(Coords);
        Audio->UpdateSoundList();
    }
    INT PlayingActors() const
    {
        INT Count = 0;
        for (AActor* A : Audio->AmbientActors)
            Count += A->bAmbiencePlaying;
        return Count;
    }
};

FAmbienceWorld& World()
{
    // Built on first use, outside any timed loop, and shared by the three benchmarks; its
    // directory is removed when the program ends.
    static FAmbienceWorld W;
    return W;
}

// The reference: plain records with the same fields the ambience step reads.
struct FPlainAmbient
{
    FVector Location;
    FLOAT Radius;
    BYTE Zone;
    bool bOwnZoneOnly;
    bool bPlaying;
};

// Copies the actors and request handles from the settled world, so it starts with the near actors
// marked as playing. World() runs its first frame before anything is copied; without it there
// would be no requests to take over.
struct FPlainAmbience
{
    std::vector<FPlainAmbient> Actors;
    std::vector<INT> Requests;
    FVector Camera{0, 0, 0};
    BYTE ListenerZone = 0;

    FPlainAmbience()
    {
        FAmbienceWorld& W = World();
        for (AActor* A : W.Audio->AmbientActors)
            Actors.push_back({A->Location, A->AudibleRadius, A->Region.ZoneNumber, A->bAmbienceOwnZoneOnly != 0,
                              A->bAmbiencePlaying != 0});
        for (SoundInfo* Info : W.Audio->PlayingSounds)
            Requests.push_back(Info->RequestHandle);
    }
    void Frame()
    {
        for (FPlainAmbient& A : Actors)
        {
            // Comparing squares saves a root: actor 127 gives 227 * 227 + 10 * 10 = 51,629, within
            // 500 * 500 = 250,000, while actor 128 gives about 26.3 million.
            const bool Audible = !(A.bOwnZoneOnly && A.Zone != ListenerZone) &&
                                 (A.Location - Camera).SizeSquared() <= A.Radius * A.Radius;
            if (Audible != A.bPlaying)
                A.bPlaying = Audible;
        }
        // i moves on only past a request that is kept: erasing shifts the next one into the same
        // slot, and stepping over it would leave it untested. As long as all of them play, this is
        // 128 queries and no erase.
        for (size_t i = 0; i < Requests.size();)
            if (SND_fn_bIsSoundRequestPlaying(Requests[i]))
                i++;
            else
                Requests.erase(Requests.begin() + (long)i);
    }
    INT PlayingActors() const
    {
        INT Count = 0;
        for (const FPlainAmbient& A : Actors)
            Count += A.bPlaying;
        return Count;
    }
};

void BM_AmbienceFrame(benchmark::State& State)
{
    FAmbienceWorld& W = World();
    for (auto _ : State)
        W.Frame();
    State.counters["requests"] = (double)W.Audio->PlayingSounds.Num();
}

void BM_PlainAmbienceFrame(benchmark::State& State)
{
    // Static, so that repeated calls of this function reuse the copy instead of taking a new one.
    static FPlainAmbience P;
    for (auto _ : State)
        P.Frame();
}

void BM_CheckEqual(benchmark::State& State)
{
    FAmbienceWorld& W = World();
    FPlainAmbience P;
    for (auto _ : State)
    {
        W.Frame();
        P.Frame();
    }
    // Compares counts, each against 128, once both sides have run the same number of frames. The
    // copy is a fresh one, taken from the world as the other benchmarks left it.
    if (W.Audio->PlayingSounds.Num() != NearCount || W.PlayingActors() != NearCount ||
        P.PlayingActors() != NearCount || (INT)P.Requests.size() != NearCount)
        State.SkipWithError("the ambience and its reference differ");
}
} // namespace

BENCHMARK(BM_AmbienceFrame);
BENCHMARK(BM_PlainAmbienceFrame);
BENCHMARK(BM_CheckEqual)->Iterations(3);

int main(int argc, char** argv)
{
    // The strings repeat the names of the registered functions, so renaming one means changing it
    // here as well.
    return RunBenchmarks(argc, argv,
                         {{"ambience frame, 1,000 actors, 128 requests", "BM_AmbienceFrame", "BM_PlainAmbienceFrame", 2.0}});
}
