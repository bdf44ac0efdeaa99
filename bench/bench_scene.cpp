// The level render pass on the sample disc's entry level, from the player's
// start, into a render interface that counts what it is asked, against one
// plain loop doing the pass's actor work: the same filter, culling by the
// view frustum and the same FDynamicActor draws of the same actors. The
// actors drawn (static-mesh hand-overs; the skeletal draws need the render
// device, which neither side has here) are checked equal first; the pass's heap
// allocations a frame beyond the loop's (the actors' own) must be none, its
// per-frame records living on the scene memory stack.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnMem.h"
#include "core/XnPackage.h"
#include "core/XnStandIns.h"
#include "core/XnSystem.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "mesh/XnTerrainInfo.h"
#include "platform/FFileManagerHost.h"
#include "mesh/AEOceanInfo.h"
#include "ps2render/XnPS2Ocean.h"
#include "ps2render/XnPS2Terrain.h"
#include "render/FDynamicActor.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tools/SampleDisc.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

namespace
{
// Counts the calls it receives, by kind.
class FCountingRI : public FRenderInterface
{
public:
    long States = 0, Transforms = 0, Draws = 0, Other = 0;
    void PushState() override { States++; }
    void PopState() override { States++; }
    void SetTransform(ETransformType, FMatrix&) override { Transforms++; }
    void DrawPrimitive(EPrimitiveType, INT, INT, INT, INT) override { Draws++; }
    void Clear(INT, FColor, INT, FLOAT, INT, DWORD) override { Other++; }
    void SetCullMode(ECullMode) override { Other++; }
    INT SetMaterial(UMaterial*, FString*, UMaterial**) override { return ++Other, 1; }
    INT SetDynamicStream(EVertexShader, FVertexStream*) override { return ++Other, 0; }
};

struct FEntryView
{
    ULevel* Level = nullptr;
    UNullViewport* Viewport = nullptr;
    APlayerController* Player = nullptr;
    FCountingRI RI;
};

// The scratch disc, with "..\\" standing for its root.
struct FSceneDiscFiles : FFileManagerHost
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

// The object system over the sample disc, the entry level loaded and made
// ready as play begins (the ocean's surface, the terrain's device data), a
// viewport looked through by a player of the class defaults; once.
FEntryView& EntryView()
{
    static FEntryView* View = nullptr;
    if (View)
        return *View;
    static const std::string Root = BenchScratchDir("xnbenchscene");
    static FSceneDiscFiles Files(Root.c_str());
    GFileManager = &Files;
    static FConfigCacheIni Config;
    Config.Init("System.ini", "User.ini", 0);
    Config.Detach("System");
    Config.Detach("User");
    GConfig = &Config;
    GIsStarted = 1;
    GIsClient = 1;
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    Paths.AddItem(FString("*.vqm"));
    GPackageSearch.Paths = &Paths;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    GMem.Init(65536);
    RegisterEngineNatives();
    InstallEngineNativeLookups();
    appCreateSystem();
    GSys->Paths.Empty();
    GSys->Paths.AddItem(FString("*.u"));
    GSys->Paths.AddItem(FString("*.vqm"));
    GIsScriptable = 1;
    BenchQuietBegin();
    FDiscOptions Options;
    Options.bTestContent = 1;
    WriteDisc(Options);
    UEngine::LoadNativeClassScripts();
    BenchQuietEnd();
    GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    GGlobalTempObjects->AddToRoot();

    View = new FEntryView;
    UObject::StaticLoadClass(UObject::StaticClass(), nullptr, "Engine.DefaultPhysicsVolume", nullptr, 0, nullptr);
    View->Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    View->Level->AddToRoot();
    UObject::CollectGarbage(OF_Native);
    if (ATerrainInfo* Terrain = FindObject<ATerrainInfo>(View->Level->GetOuter(), "SampleTerrain"))
        Terrain->InitExecution();
    View->Player = (APlayerController*)UObject::StaticConstructObject(
        UObject::StaticLoadClass(UObject::StaticClass(), nullptr, "Engine.PlayerController", nullptr, 0, nullptr),
        View->Level->GetOuter(), NAME_None);
    View->Player->XLevel = View->Level;
    View->Player->Level = View->Level->GetLevelInfo();
    View->Viewport = NewBareObject<UNullViewport>("SceneViewport");
    View->Viewport->SizeX = 640;
    View->Viewport->SizeY = 448;
    View->Viewport->ScaleX = View->Viewport->ScaleY = 1.0f;
    View->Viewport->Actor = View->Player;
    View->Viewport->RI = &View->RI;
    return *View;
}

// At the player's start, facing west, away from the anti-portal pillar of
// the far zone (which the loop does not know).
FCameraSceneNode Eye(FEntryView& View)
{
    return FCameraSceneNode(View.Viewport, View.Player, FVector(0, 0, 0), FRotator(0, 32768, 0), 90.0f);
}

// Sees what lies at least in part inside one convex volume (the view
// frustum), as a renderer without zones would.
struct FFrustumSees : FVisibilityInterface
{
    FConvexVolume Frustum;
    UBOOL Visible(const FBox& Box, AActor* Actor, FBspSurf*, UViewport*) override
    {
        if (Actor && !Actor->bVisibleInZones)
            return 0;
        const FVector Centre = (Box.Min + Box.Max) * 0.5f;
        return (Frustum.BoxCheck(Centre, Box.Max - Centre) & CV_Inside) != 0;
    }
    UBOOL Visible(const FSphere& Sphere, AActor* Actor, FBspSurf*, UViewport*) override
    {
        return (!Actor || Actor->bVisibleInZones) && (Frustum.SphereCheck(Sphere) & CV_Inside) != 0;
    }
};

// The reference: the same work as one plain loop: the clear, the terrain
// and the ocean of the terrain zone culled by the view frustum, and every
// actor the filter passes whose bounds the frustum holds drawn by its
// record.
void PlainPass(FEntryView& View, FLevelSceneNode& Node)
{
    FFrustumSees Sees;
    Sees.Frustum = Node.GetViewFrustum();
    FRenderInterface* RI = &View.RI;
    RI->Clear(1, FColor(0, 0, 0, 0), 0, 0.0f, 0, 0);
    for (INT z = 0; z < View.Level->Model->NumZones; z++)
        if (AZoneInfo* Zone = View.Level->Model->Zones[z].ZoneActor)
        {
            for (ATerrainInfo* Terrain : Zone->Terrains)
                Terrain->Render(&Node, RI, &Sees);
            for (AEOceanInfo* Ocean : Zone->Oceans)
                Ocean->Render(&Node, RI, &Sees, nullptr);
        }
    TArray<AActor*>& Actors = View.Level->Actors;
    for (INT i = 2; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i); Actor && Node.FilterActor(Actor))
        {
            FDynamicActor Record(Actor);
            if (Actor->bAlwaysVisible || Sees.Visible(Record.BoundingBox, Actor, nullptr, nullptr))
                Record.Render(&Node, nullptr, RI);
        }
}

// A frame's start: the device's recorded draws emptied.
void StartFrame()
{
    GPS2TerrainDraws.clear();
    GPS2OceanDraws.clear();
}

// What one pass drew: the terrain sectors, the ocean and the static meshes
// handed over, sorted.
std::vector<const void*> Drawn(const std::function<void()>& Pass)
{
    StartFrame();
    ClearStandInCalls();
    Pass();
    std::vector<const void*> Drawn;
    for (const FPS2TerrainDraw& Draw : GPS2TerrainDraws)
        Drawn.push_back(Draw.DeviceData);
    for (const FPS2OceanDraw& Draw : GPS2OceanDraws)
        Drawn.push_back(Draw.Ocean);
    for (INT i = 0; i < GStandInCallCount; i++)
        if (std::string(GStandInCalls[i % STANDIN_CALLS].What) == "RenderStaticMesh")
            Drawn.push_back(GStandInCalls[i % STANDIN_CALLS].Who);
    std::sort(Drawn.begin(), Drawn.end());
    return Drawn;
}

// Runs Pass per iteration (the device's recorded draws emptied as a frame
// start does), counting the heap blocks of the steady passes.
long RunPasses(benchmark::State& State, const std::function<void()>& Pass)
{
    for (INT i = 0; i < 2; i++)
    {
        StartFrame();
        Pass();
    }
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Frames = 0;
    for (auto _ : State)
    {
        StartFrame();
        Pass();
        Frames++;
    }
    GMalloc = Counter.Inner;
    const double PerFrame = Frames ? (double)Counter.Calls / (double)Frames : 0.0;
    State.counters["allocs/frame"] = PerFrame;
    return Frames ? Counter.Calls / Frames : 0;
}

void BM_PlainPass(benchmark::State& State)
{
    FEntryView& View = EntryView();
    FCameraSceneNode Node = Eye(View);
    RunPasses(State, [&] { PlainPass(View, Node); });
}

void BM_RenderLevel(benchmark::State& State)
{
    FEntryView& View = EntryView();
    FCameraSceneNode Node = Eye(View);
    const auto Pass = [&] { RenderLevel(&Node, &View.RI); };
    const auto Loop = [&] { PlainPass(View, Node); };
    const std::vector<const void*> Seen = Drawn(Pass);
    // The crate, the fence, the ocean and the terrain sectors in view.
    if (Seen.size() < 3 + 32 || Seen != Drawn(Loop))
    {
        State.SkipWithError("the pass and the plain loop draw different things");
        return;
    }
    // The loop's allocations a frame are the actors' own.
    long LoopAllocs = 0;
    {
        FCountingMalloc Counter(GMalloc);
        GMalloc = &Counter;
        for (INT i = 0; i < 4; i++)
        {
            StartFrame();
            Loop();
        }
        GMalloc = Counter.Inner;
        LoopAllocs = Counter.Calls / 4;
    }
    const long PassAllocs = RunPasses(State, Pass);
    if (PassAllocs != LoopAllocs)
        State.SkipWithError("the pass allocates on the heap beyond what it draws");
    State.counters["pass allocs/frame beyond its draws'"] = (double)(PassAllocs - LoopAllocs);
}
} // namespace

BENCHMARK(BM_PlainPass);
BENCHMARK(BM_RenderLevel);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"level render pass of the entry level vs the same draws in a loop", "BM_RenderLevel",
                           "BM_PlainPass", 1.3}});
}
