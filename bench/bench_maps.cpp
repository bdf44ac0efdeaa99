// Map loading, level preparation and start-up: loading a stored map of 2,000 actors
// with LoadMap against loading its level object alone; the zone distance
// table of 128 zones (a chain, all connected) against a breadth-first search
// per zone over adjacency lists (tables checked equal); the actor list of
// 8,000 actors ordered into static and dynamic with their tick groups
// against std::stable_partition of the same pointers; the front end's bank
// pre-read of a 4 MB bank against one plain read of the file; the game
// engine's start-up on the sample disc (a baseline); and 100 round trips by
// browsing from the entry level to a test map and back, against one load of
// that map, with the heaps in use after the first trip and the last; and the
// game engine's tick of a 1,000-actor level with a client against the
// level's tick and the client's tick called directly, counting the heap
// blocks of the steady ticks; and a saved game of the 2,000-actor map
// (SaveGame then LoadGame) against the package save, package load and
// collection a load makes, called directly (the actor lists checked equal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/FConfigCacheIni.h"
#include "core/XnCache.h"
#include "core/XnFile.h"
#include "core/XnMem.h"
#include "core/XnName.h"
#include "core/XnPSX2.h"
#include "core/XnPackage.h"
#include "core/ps2malloc.h"
#include "core/XnSystem.h"
#include "engine/XnGame.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "mesh/XnPrimitive.h"
#include "platform/FFileManagerHost.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"
#include "program/XnHeadlessClient.h"
#include "console/host/IopService.h"
#include "mesh/XnMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/SndRpc.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
constexpr INT MapActors = 2000;
constexpr INT ListActors = 8000;
constexpr INT Zones = ULevel::MAX_ZONES;

// The big map's actors: names held for good, so that loading the map again
// after a collection finds them (a name made again takes new room in the
// name pool, which never gives bytes back).
const char* BigActorName(INT i)
{
    static char Name[32];
    appSnprintf(Name, sizeof(Name), "BigActor%i", i);
    return Name;
}

void WriteBigMap()
{
    FMapWriter Map("BigMap");
    Map.Info->DefaultGameClass = "Engine.GameInfo";
    for (INT i = 0; i < MapActors; i++)
        Map.Add(AActor::StaticClass(), BigActorName(i))->bCollideWorld = i % 3 == 0;
    Map.Save();
}

// The object system over a scratch disc with the engine's packages and the
// big map, once.
// The scratch disc, with "..\\" standing for its root (as the disc archives
// store "..\\Sounds\\").
std::string GRoot;
struct FDiscFiles : FFileManagerHost
{
    using FFileManagerHost::FFileManagerHost;
    static std::string Plain(const char* Name)
    {
        const std::string S(Name);
        return S.rfind("..\\", 0) == 0 ? S.substr(3) : S;
    }
    FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        return FFileManagerHost::CreateFileReader(Plain(Name).c_str(), Flags, Error);
    }
    INT FileSize(const char* Name) override { return FFileManagerHost::FileSize(Plain(Name).c_str()); }
};

void StartOnce()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    GRoot = BenchScratchDir("xnbenchmaps");
    static FDiscFiles Files(GRoot.c_str());
    GFileManager = &Files;
    static FConfigCacheIni Config;
    Config.Init("System.ini", "User.ini", 0);
    Config.Detach("System");
    Config.Detach("User");
    GConfig = &Config;
    GIsStarted = 1;
    GIsClient = 1;
    for (const char* Key : {"Canvas=Engine.Canvas", "Input=Engine.Input", "ViewportManager=HostDrv.HeadlessClient",
                            "PlayerConsole=Engine.Console"})
    {
        const std::string Pair(Key);
        Config.SetString("Engine.Engine", Pair.substr(0, Pair.find('=')).c_str(),
                         Pair.substr(Pair.find('=') + 1).c_str());
    }
    for (const char* Key : {"Protocol=xn", "MapExt=vqm", "SaveExt=osa"})
    {
        const std::string Pair(Key);
        Config.SetString("URL", Pair.substr(0, Pair.find('=')).c_str(), Pair.substr(Pair.find('=') + 1).c_str());
    }
    Config.SetString("DefaultPlayer", "Name", "Player", "User");
    FName::StaticInit();
    RegisterEngineClasses();
    UHeadlessClient::StaticClass();
    UObject::StaticInit();
    GMem.Init(65536);
    RegisterEngineNatives();
    // The game's numbered natives and hooks (lookup slot 24), as start-up.
    RegisterGameNatives();
    InstallGameHooks();
    InstallEngineNativeLookups();
    appCreateSystem();
    GSys->Paths.Empty();
    GSys->Paths.AddItem(FString("*.u"));
    GSys->Paths.AddItem(FString("*.vqm"));
    GIsScriptable = 1;
    for (INT i = 0; i < MapActors; i++)
        FName(BigActorName(i), FNAME_Intrinsic);
    BenchQuietBegin();
    FDiscOptions Options;
    Options.bTestContent = 1;
    Options.Extra = &WriteBigMap;
    WriteDisc(Options);
    UEngine::LoadNativeClassScripts();
    BenchQuietEnd();
    // From here on names are heap blocks, as in a game past its first level
    // change (the prune): a name deleted with a collected map gives its room
    // back. In the pool, every load of a map after a collection takes new
    // pool bytes for its names, and the repeated runs of the map benchmarks
    // would fill it.
    g_UseNamePool = 0;
}

// Lets the loaded map go, so the next pass reads the file again.
void ForgetMaps()
{
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsA(ULevel::StaticClass()))
            UObject::ResetLoaders(Object->GetOuter(), 0, 1);
    UObject::CollectGarbage(OF_Native);
}

void BM_LoadMap(benchmark::State& State)
{
    StartOnce();
    UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    FString Error;
    const FURL URL(nullptr, "BigMap", TRAVEL_Absolute);
    for (auto _ : State)
    {
        ULevel* Level = Engine->LoadMap(URL, nullptr, nullptr, Error);
        benchmark::DoNotOptimize(Level);
        State.PauseTiming();
        Engine->GLevel = nullptr;
        ForgetMaps();
        State.ResumeTiming();
    }
    Engine->RemoveFromRoot();
}

void BM_LoadLevelObject(benchmark::State& State)
{
    StartOnce();
    for (auto _ : State)
    {
        ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "MyLevel", "BigMap", 0x1,
                                                           nullptr);
        benchmark::DoNotOptimize(Level);
        State.PauseTiming();
        ForgetMaps();
        State.ResumeTiming();
    }
}

// The zones' connectivity: a chain (argument 0) or every zone with every
// other (1).
void Connect(UModel* Model, INT AllConnected)
{
    for (INT i = 0; i < Zones; i++)
    {
        Model->Zones[i].Connectivity = FZoneBits();
        for (INT j = 0; j < Zones; j++)
            if (i == j || AllConnected || j == i - 1 || j == i + 1)
                Model->Zones[i].Connectivity.Set(j);
    }
}

// The reference: a breadth-first search from every zone over adjacency
// lists.
void BreadthFirst(const UModel* Model, BYTE Out[Zones][Zones])
{
    std::vector<std::vector<INT>> Next(Zones);
    for (INT i = 0; i < Zones; i++)
        for (INT j = 0; j < Zones; j++)
            if (i != j && Model->Zones[i].Connectivity.Contains(j))
                Next[i].push_back(j);
    for (INT From = 0; From < Zones; From++)
    {
        memset(Out[From], 255, Zones);
        Out[From][From] = 0;
        std::queue<INT> Queue;
        Queue.push(From);
        while (!Queue.empty())
        {
            const INT Zone = Queue.front();
            Queue.pop();
            for (INT To : Next[Zone])
                if (Out[From][To] == 255)
                {
                    Out[From][To] = (BYTE)(Out[From][Zone] + 1);
                    Queue.push(To);
                }
        }
    }
}

struct FZoneLevel
{
    ULevel* Level;
    UModel* Model;
    explicit FZoneLevel(INT AllConnected)
    {
        StartOnce();
        Level = ConstructObject<ULevel>(ULevel::StaticClass());
        Model = ConstructObject<UModel>(UModel::StaticClass(), Level);
        Level->Model = Model;
        Level->AddToRoot();
        Connect(Model, AllConnected);
    }
    ~FZoneLevel() { Level->RemoveFromRoot(); }
};

void BM_ZoneDistance(benchmark::State& State)
{
    FZoneLevel Zone((INT)State.range(0));
    for (auto _ : State)
    {
        Zone.Level->ComputeZoneDistances();
        benchmark::DoNotOptimize(Zone.Level->ZoneDistance);
    }
    static BYTE Reference[Zones][Zones];
    BreadthFirst(Zone.Model, Reference);
    if (memcmp(Reference, Zone.Level->ZoneDistance, sizeof(Reference)) != 0)
        State.SkipWithError("the tables differ");
}

void BM_ZoneDistanceReference(benchmark::State& State)
{
    FZoneLevel Zone((INT)State.range(0));
    static BYTE Table[Zones][Zones];
    for (auto _ : State)
    {
        BreadthFirst(Zone.Model, Table);
        benchmark::DoNotOptimize(Table);
    }
}

// A level of 8,000 actors, every fifth static.
struct FListLevel
{
    ULevel* Level;
    std::vector<AActor*> Actors;
    FListLevel()
    {
        StartOnce();
        Level = ConstructObject<ULevel>(ULevel::StaticClass());
        Level->AddToRoot();
        // Names never leave the name table: 8,000 generated ones would fill
        // it. The actors take 80 names over 100 packages instead.
        constexpr INT PerPackage = 80;
        UObject* Outer = nullptr;
        for (INT i = 0; i < ListActors; i++)
        {
            char Name[32];
            if (i % PerPackage == 0)
            {
                appSnprintf(Name, sizeof(Name), "OrderList%i", i / PerPackage);
                Outer = UObject::CreatePackage(nullptr, Name);
            }
            appSnprintf(Name, sizeof(Name), "Listed%i", i % PerPackage);
            AActor* Actor = ConstructObject<AActor>(AActor::StaticClass(), Outer, FName(Name));
            Actor->bStatic = i % 5 == 0;
            Actor->bKeepInActorList = 1;
            Actors.push_back(Actor);
        }
        // The level's list is what keeps the actors from the collector.
        Refill();
    }
    void Refill()
    {
        Level->Actors.Empty(ListActors);
        for (AActor* Actor : Actors)
            Level->Actors.AddItem(Actor);
    }
    ~FListLevel() { Level->RemoveFromRoot(); }
};

// One list for both (the actors' names stay in the name table for good).
FListLevel& TheList()
{
    static FListLevel List;
    return List;
}

void BM_OrderActorList(benchmark::State& State)
{
    FListLevel& List = TheList();
    for (auto _ : State)
    {
        State.PauseTiming();
        List.Refill();
        State.ResumeTiming();
        List.Level->OrderActorList();
        benchmark::DoNotOptimize(List.Level->Actors.GetData());
    }
}

void BM_StablePartition(benchmark::State& State)
{
    FListLevel& List = TheList();
    std::vector<AActor*> Pointers;
    for (auto _ : State)
    {
        State.PauseTiming();
        Pointers = List.Actors;
        State.ResumeTiming();
        std::stable_partition(Pointers.begin() + 2, Pointers.end(), [](AActor* A) { return A->bStatic != 0; });
        benchmark::DoNotOptimize(Pointers.data());
    }
}

// A 4 MB bank without a localised copy.
const std::string& BankFile()
{
    static const std::string Path = [] {
        StartOnce();
        std::filesystem::create_directories(GRoot + "/Sounds");
        const std::string File = GRoot + "/Sounds/Music.SB2";
        std::ofstream Out(File, std::ios::binary);
        std::string Bytes(4 << 20, '\0');
        for (size_t i = 0; i < Bytes.size(); i++)
            Bytes[i] = (char)(i * 131);
        Out << Bytes;
        return File;
    }();
    return Path;
}

void BM_PreReadBank(benchmark::State& State)
{
    BankFile();
    for (auto _ : State)
        if (!UGameEngine::PreReadFile("..\\Sounds\\Music.SB2"))
            State.SkipWithError("no bank");
    State.SetBytesProcessed((int64_t)State.iterations() * (4 << 20));
}

void BM_PlainRead(benchmark::State& State)
{
    const std::string& File = BankFile();
    std::vector<char> Buffer(4 << 20);
    for (auto _ : State)
    {
        std::FILE* F = std::fopen(File.c_str(), "rb");
        if (!F || std::fread(Buffer.data(), 1, Buffer.size(), F) != Buffer.size())
            State.SkipWithError("read failed");
        if (F)
            std::fclose(F);
        benchmark::DoNotOptimize(Buffer.data());
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (4 << 20));
}

// Start-up to the entry level on the headless client, and shutdown.
void BM_EngineInit(benchmark::State& State)
{
    StartOnce();
    GCmdLine[0] = 0;
    for (auto _ : State)
    {
        UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
        BenchQuietBegin();
        Engine->Init();
        BenchQuietEnd();
        benchmark::DoNotOptimize(Engine->GLevel);
        State.PauseTiming();
        Engine->Exit();
        delete Engine;
        // The singletons the engine kept reachable go with the collection.
        GKvMissionDescription = nullptr;
        GWeaponsManager = nullptr;
        ForgetMaps();
        State.ResumeTiming();
    }
}

// Bytes in use on the engine heap and on the host's.
double EngineHeapInUse()
{
    return (double)dlmallinfo().uordblks;
}
double HostHeapInUse()
{
    return (double)mallinfo2().uordblks;
}

// "TestMap", then back to the entry level ("?entry"), per iteration.
void BM_BrowseRoundTrip(benchmark::State& State)
{
    StartOnce();
    UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    FString Error;
    BenchQuietBegin();
    if (!Engine->Browse(FURL(nullptr, "Entry", TRAVEL_Absolute), nullptr, Error))
        State.SkipWithError("no entry level");
    BenchQuietEnd();
    Engine->GEntry = Engine->GLevel;
    const FURL Map(nullptr, "TestMap", TRAVEL_Absolute);
    const FURL Back(nullptr, "TestMap?entry", TRAVEL_Absolute);
    INT Trips = 0;
    for (auto _ : State)
    {
        if (!Engine->Browse(Map, nullptr, Error) || !Engine->Browse(Back, nullptr, Error))
            State.SkipWithError("a browse failed");
        if (Engine->GLevel != Engine->GEntry)
            State.SkipWithError("not back on the entry level");
        if (++Trips == 1)
        {
            State.counters["EngineHeapFirst"] = EngineHeapInUse();
            State.counters["HostHeapFirst"] = HostHeapInUse();
        }
    }
    State.counters["EngineHeapLast"] = EngineHeapInUse();
    State.counters["HostHeapLast"] = HostHeapInUse();
    Engine->RemoveFromRoot();
    Engine->GLevel = Engine->GEntry = nullptr;
    ForgetMaps();
}

void BM_LoadTestMap(benchmark::State& State)
{
    StartOnce();
    UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    FString Error;
    const FURL URL(nullptr, "TestMap", TRAVEL_Absolute);
    for (auto _ : State)
    {
        if (!Engine->LoadMap(URL, nullptr, nullptr, Error))
            State.SkipWithError("the map did not load");
        State.PauseTiming();
        Engine->GLevel = nullptr;
        ForgetMaps();
        State.ResumeTiming();
    }
    Engine->RemoveFromRoot();
}

enum { TickActors = 1000 };

// A level of 1,000 actors on looping timers in the every-frame group, and a
// game engine with a headless client of one viewport playing it.
struct FTickedGame
{
    UGameEngine* Engine;
    ULevel* Level;
    UClient* Client;

    FTickedGame()
    {
        StartOnce();
        Level = ConstructObject<ULevel>(ULevel::StaticClass());
        ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass(), Level->GetOuter());
        Info->TimeDilation = 1.0f;
        Info->bNeverTick = 1;
        Info->Level = Info;
        Info->XLevel = Level;
        Level->Actors.AddItem(Info);
        for (INT i = 0; i < TickActors; i++)
        {
            AActor* Actor = ConstructObject<AActor>(AActor::StaticClass(), Level->GetOuter());
            Actor->Level = Info;
            Actor->XLevel = Level;
            Actor->bTicked = 1;
            Actor->Role = ROLE_Authority;
            Actor->TimerRate = 0.5f;
            Actor->bTimerLoop = 1;
            Actor->TickGroupIndex = 2;
            Level->TickGroups[2].GroupActors.AddItem(Level->Actors.AddItem(Actor));
        }
        Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
        Engine->AddToRoot();
        Client = ConstructObject<UHeadlessClient>(UHeadlessClient::StaticClass());
        Client->NewViewport(FName("TickViewport"), VIEWPORT_Full);
        Engine->Client = Client;
        Engine->GLevel = Level;
    }
};

// The cache is brought up again on each run: an engine let go by another
// benchmark in between (start-up's shutdown, a collected map engine) takes
// it down with it.
FTickedGame& TickedGame()
{
    static FTickedGame Game;
    if (!GCache.IsInitialized)
        GCache.Init(1 << 20, 256, nullptr, 0);
    return Game;
}

// Runs Frame, warm first, and counts the heap blocks of the timed frames.
void RunTicks(benchmark::State& State, const std::function<void()>& Frame)
{
    for (INT i = 0; i < 3; i++)
        Frame();
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Frames = 0;
    for (auto _ : State)
    {
        Frame();
        Frames++;
    }
    GMalloc = Counter.Inner;
    State.counters["allocs/frame"] = Frames ? (double)Counter.Calls / (double)Frames : 0.0;
}

void BM_GameEngineTick(benchmark::State& State)
{
    FTickedGame& Game = TickedGame();
    const FLOAT Before = Game.Level->TimeSeconds;
    RunTicks(State, [&] { Game.Engine->Tick(0.03f); });
    if (!(Game.Level->TimeSeconds > Before) || TravelRequested())
        State.SkipWithError("the level did not tick alone");
}

void BM_LevelAndClientTick(benchmark::State& State)
{
    FTickedGame& Game = TickedGame();
    RunTicks(State, [&] {
        Game.Level->Tick(LEVELTICK_All, 0.03f);
        Game.Client->Tick();
    });
}

// A game engine in the big map for a saved-game benchmark, with the
// in-memory files on the IOP; let go again after it.
UGameEngine* SaveGameEngine()
{
    static bool IopUp = false;
    StartOnce();
    if (!IopUp)
    {
        IopUp = true;
        IopServiceStart();
        SND_fn_eInitRPC();
        GGetMemFileManager = [] { return (FFileManager*)FMemFileManagerPSX2::Get(); };
    }
    UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    FString Error;
    Engine->GLevel = Engine->LoadMap(FURL(nullptr, "BigMap", TRAVEL_Absolute), nullptr, nullptr, Error);
    if (!Engine->GLevel)
        std::abort();
    return Engine;
}

void EndSaveGame(UGameEngine* Engine)
{
    Engine->GLevel = nullptr;
    Engine->RemoveFromRoot();
    ForgetMaps();
}

// The actors' names in list order: what both ways must give back.
// Each actor by its name; one named by its class and a count (spawned, not
// stored with the map) by its class alone, as a native class's count runs on
// from one load of the level to the next.
std::vector<std::string> ActorNames(ULevel* Level)
{
    std::vector<std::string> Names;
    for (AActor* Actor : Level->Actors)
    {
        std::string Name = Actor ? Actor->GetName() : "";
        const std::string Class = Actor ? Actor->GetClass()->GetName() : "";
        if (!Class.empty() && Name.rfind(Class, 0) == 0 &&
            Name.find_first_not_of("0123456789", Class.size()) == std::string::npos)
            Name = Class;
        Names.push_back(Name);
    }
    return Names;
}

std::vector<std::string> GSavedGameActors, GSavedPackageActors;

void BM_SaveAndLoadGame(benchmark::State& State)
{
    UGameEngine* Engine = SaveGameEngine();
    for (auto _ : State)
        if (!Engine->SaveGame("quicksave0.vqs") || !Engine->LoadGame("quicksave0.vqs"))
        {
            State.SkipWithError("the saved game did not round-trip");
            break;
        }
    GSavedGameActors = ActorNames(Engine->GLevel);
    if (!GSavedPackageActors.empty() && GSavedPackageActors != GSavedGameActors)
        State.SkipWithError("the two ways give different actor lists");
    EndSaveGame(Engine);
}

void BM_SaveAndLoadPackage(benchmark::State& State)
{
    UGameEngine* Engine = SaveGameEngine();
    ULevel* Level = Engine->GLevel;
    UObject* Package = Level->GetOuter();
    TArray<UClass*> Kept;
    for (UClass* Class : {UClass::StaticClass(), UMesh::StaticClass(), UStaticMesh::StaticClass(),
                          UStaticMeshInstance::StaticClass(), USkeletalMeshInstance::StaticClass(),
                          UTexture::StaticClass(), UModel::StaticClass()})
        Kept.AddItem(Class);
    for (auto _ : State)
    {
        UModel* Model = Level->Model;
        Level->Model = nullptr;
        UObject::ResetLoaders(Package, 0, 0);
        const UBOOL Saved = UObject::SavePackage(Package, Level, 0, "quicksave0.vqs", GLog);
        UObject::ResetLoaders(Package, 0, 0);
        FMemFileManagerPSX2::Get()->SelectFile("quicksave0.vqs");
        UObject* Loaded = UObject::LoadPackage(Package, "", 0);
        UObject::ResetLoaders(Package, 0, 0);
        Level->Model = Model;
        UObject::CollectGarbage(0x04000000, &Kept);
        if (!Saved || !Loaded)
        {
            State.SkipWithError("the package did not round-trip");
            break;
        }
    }
    GSavedPackageActors = ActorNames(Level);
    if (!GSavedGameActors.empty() && GSavedPackageActors != GSavedGameActors)
        State.SkipWithError("the two ways give different actor lists");
    EndSaveGame(Engine);
}

BENCHMARK(BM_SaveAndLoadGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoadPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameEngineTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelAndClientTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowseRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_LoadTestMap)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PreReadBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineInit)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevelObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneDistance)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoneDistanceReference)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderActorList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StablePartition)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"SaveGame and LoadGame of a 2,000-actor map vs package save, load and collection",
                           "BM_SaveAndLoadGame", "BM_SaveAndLoadPackage", 1.2},
                          {"LoadMap of a 2,000-actor map vs loading its level alone", "BM_LoadMap",
                           "BM_LoadLevelObject"},
                          {"zone distances of a 128-zone chain vs a BFS per zone", "BM_ZoneDistance/0",
                           "BM_ZoneDistanceReference/0", 2.0},
                          {"zone distances of 128 connected zones vs a BFS per zone", "BM_ZoneDistance/1",
                           "BM_ZoneDistanceReference/1", 2.0},
                          {"actor list of 8,000 ordered with tick groups vs std::stable_partition",
                           "BM_OrderActorList", "BM_StablePartition", 3.0},
                          {"front-end bank pre-read of 4 MB vs one plain read", "BM_PreReadBank", "BM_PlainRead",
                           1.2},
                          {"browse round trip TestMap and back to the entry level vs one LoadMap of TestMap",
                           "BM_BrowseRoundTrip", "BM_LoadTestMap"},
                          {"game-engine tick of a 1,000-actor level vs its level tick and client tick",
                           "BM_GameEngineTick", "BM_LevelAndClientTick", 1.1}});
}
