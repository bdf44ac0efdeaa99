// The level render pass on the sample disc's entry level, from the player's
// start, into a render interface that counts what it is asked, against the
// same work as plain code: the clear, the same actor filter and records,
// the BSP walked by plain recursion into the sections' draw lists, the sky
// view the ceiling opens drawing the sky zone's actors, the terrain, ocean
// and actors culled by the same zone volumes, and the same draws of the
// sections, actors (lit by the dynamic lights that reach them) and coronas,
// then the glow. What both draw (terrain sectors, the
// ocean, static-mesh hand-overs; the skeletal draws need the render device,
// which neither side has here) and the BSP nodes the pass's walk and the
// plain one list are checked equal first; the pass's heap allocations a
// frame beyond the loop's (the actors' own) must be none, its per-frame
// records living on the scene memory stack.
// Beside it, one whole frame of the game engine's draw of the same view with
// no effects, against its own parts called in a row (the last frame
// presented, the lock, the camera's scene render, the unlock): both draw the
// same things, checked first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/PlainBspWalk.h"
#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnMem.h"
#include "core/XnPackage.h"
#include "core/XnStandIns.h"
#include "core/XnSystem.h"
#include "engine/XnEngine.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "engine/XnGame.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnRenderDevice.h"
#include "mesh/XnTerrainInfo.h"
#include "platform/FFileManagerHost.h"
#include "mesh/AEOceanInfo.h"
#include "ps2render/effects/XnPS2Ocean.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "render/FRenderInterface.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FChildSceneNodes.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "tools/SampleDisc.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

// A device that hands the benchmark's interface out at the lock.
class UBenchSceneDevice : public URenderDevice
{
    DECLARE_CLASS(UBenchSceneDevice, URenderDevice, 0, Engine)
public:
    FRenderInterface* RI = nullptr;
    UBenchSceneDevice() {}
    UBOOL Init() override { return 1; }
    UBOOL SetRes(UViewport*, INT, INT, UBOOL, INT) override { return 1; }
    void Exit(UViewport*) override {}
    void Flush(UViewport*) override {}
    void FlushResource(QWORD) override {}
    void UpdateGamma(UViewport*) override {}
    void RestoreGamma() override {}
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }
    FRenderInterface* Lock(UViewport*, BYTE*, INT*) override { return RI; }
    void Unlock(FRenderInterface*) override {}
    void Present(UViewport*) override {}
    void ReadPixels(UViewport*, FColor*) override {}
    void SetEmulationMode(INT) override {}
    FRenderCaps* GetRenderCaps() override { return nullptr; }
};
IMPLEMENT_CLASS(UBenchSceneDevice)

namespace
{
// Counts the calls it receives, by kind.
class FCountingRI : public FRenderInterface
{
public:
    long States = 0, Transforms = 0, Draws = 0, Other = 0;
    void PushState() override { States++; }
    void PopState() override { States++; }
    void SetTransform(ETransformType Type, FMatrix& M) override
    {
        Transforms++;
        if (Type == TT_LocalToWorld)
            Place = FVector(M.M[3][0], M.M[3][1], M.M[3][2]);
    }
    // A static-mesh draw hands its mesh modifier on, then takes it back:
    // where each was placed, while Meshes is set.
    void SetCurrentMeshModifier(UEModifier*) override
    {
        if (Meshes && (bInMesh = !bInMesh))
            Meshes->push_back(Place);
    }
    std::vector<FVector>* Meshes = nullptr;
    FVector Place{0, 0, 0};
    bool bInMesh = false;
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
    // The game's numbered natives and hooks (lookup slot 24), as start-up.
    RegisterGameNatives();
    InstallGameHooks();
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
    // As a level's load does: the sky zone's actors, which its sky view draws.
    View->Level->BuildSkyZoneActors();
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
// the far zone (which the plain walk does not build).
FCameraSceneNode Eye(FEntryView& View)
{
    return FCameraSceneNode(View.Viewport, View.Player, FVector(0, 0, 0), FRotator(0, 32768, 0), 90.0f);
}

// The pass's state as its start leaves it for a view of the whole level
// (the entry level's player stands in zone 0): zone 0 seen through the view
// frustum, the actor records and leaf lists made.
void StartState(FRenderState& S, FEntryView& View, FLevelSceneNode& Node)
{
    S.SceneNode = &Node;
    S.RI = &View.RI;
    S.Level = View.Level;
    S.Model = View.Level->Model;
    S.ActorRecords = NewZeroed<FDynamicActor*>(GSceneMem, View.Level->Actors.Num());
    S.LeafActors = NewZeroed<TList<INT>*>(GSceneMem, S.Model->Leaves.Num());
    S.ZoneList = new (New<TList<INT>>(GSceneMem)) TList<INT>(0, nullptr);
    S.VisibleZones.Set(0);
    FConvexVolume* Frustum = new (New<FConvexVolume>(GSceneMem)) FConvexVolume(Node.GetViewFrustum());
    S.ZoneInfo(0).Frustums = new (New<TList<FConvexVolume*>>(GSceneMem)) TList<FConvexVolume*>(Frustum, nullptr);
}

// The BSP nodes of the sections' draw lists, sorted.
std::vector<INT> ListedNodes(const FRenderState& S)
{
    std::vector<INT> Nodes;
    for (const TList<INT>* Cell = S.UsedSections; Cell; Cell = Cell->Next)
    {
        const FBspDrawList* List = S.SectionDrawLists[Cell->Element];
        Nodes.insert(Nodes.end(), List->Nodes, List->Nodes + List->NumNodes);
    }
    std::sort(Nodes.begin(), Nodes.end());
    return Nodes;
}

// The reference: the pass's work for a view of the whole level as plain
// code: the clear; the actors the filter passes recorded and kept when zone
// 0's volumes see their bounds; the BSP walked by plain recursion
// (bench/support/PlainBspWalk.h) into the sections' draw lists; the sky
// zone's actors drawn through the sky view of the ceiling; the terrain
// and the ocean culled by zone 0's volumes; the sections and the kept
// actors drawn, then the coronas. With Nodes, the BSP nodes listed.
void PlainPass(FEntryView& View, FLevelSceneNode& Node, std::vector<INT>* Nodes = nullptr)
{
    FMemStackMark Mark(GSceneMem);
    FRenderState S;
    StartState(S, View, Node);
    FRenderInterface* RI = &View.RI;
    FZoneInfo& Seen = S.ZoneInfo(0);
    for (AActor*& Light : GCoronaRender.VisibleLights)
        Light = nullptr;
    GCoronaRender.NumVisibleLights = 0;
    RI->Clear(1, FColor(0, 0, 0, 0), 0, 0.0f, 0, 0);
    TArray<AActor*>& Actors = View.Level->Actors;
    // The dynamic lights that light actors, for the actors' draws below.
    TList<FDynamicLight*>* DynamicLights = nullptr;
    for (INT i = 2; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        // A dynamic light's record is evaluated again every frame, in place
        // as the pass does.
        if (Actor && Actor->LightType && Actor->bLightIsDynamic)
        {
            if (!Actor->DynamicLight)
                Actor->DynamicLight = new FDynamicLight(Actor);
            else
                *Actor->DynamicLight = FDynamicLight(Actor);
            if (Actor->bActorLight)
                DynamicLights =
                    new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(Actor->DynamicLight, DynamicLights);
        }
        if (Actor && Node.FilterActor(Actor))
        {
            FDynamicActor* Record = new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Actor);
            if (Actor->bAlwaysVisible || Seen.Visible(Record->BoundingBox, Actor, nullptr, nullptr))
                S.OpaqueActors = new (New<TList<FDynamicActor*>>(GSceneMem)) TList<FDynamicActor*>(Record, S.OpaqueActors);
        }
    }
    FPlainBspWalk Walk(S);
    Walk.Walk();
    // The sky the ceiling shows: a view from the sky zone drawing the sky
    // zone's actors unlit, then the depths cleared for the level drawn over
    // it.
    if (Walk.SkyZone >= 0)
    {
        FSkySceneNode Sky(&Node, Walk.SkyZone);
        RI->PushState();
        RI->SetTransform(TT_WorldToCamera, Sky.WorldToCamera);
        RI->SetTransform(TT_CameraToScreen, Sky.CameraToScreen);
        RI->SetCullMode(CM_Normal);
        for (AActor* Actor : View.Level->SkyZoneActors)
        {
            Actor->bUnlit = 1;
            Actor->bNoAmbient = 1;
            FDynamicActor Record(Actor);
            Record.Render(&Sky, nullptr, RI);
        }
        if (View.Player->ShowFlags & SHOW_Coronas)
            GCoronaRender.RenderCoronas(&Sky, RI);
        RI->PopState();
        RI->Clear(0, FColor(0, 0, 0, 255), 1, 1.0f, 1, 0);
        RI->SetCullMode(CM_Normal);
    }
    for (INT z = 0; z < S.Model->NumZones; z++)
        if (AZoneInfo* Zone = S.Model->Zones[z].ZoneActor)
        {
            for (ATerrainInfo* Terrain : Zone->Terrains)
                Terrain->Render(&Node, RI, &Seen);
            for (AEOceanInfo* Ocean : Zone->Oceans)
                Ocean->Render(&Node, RI, &Seen, nullptr);
        }
    RI->PushState();
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    for (TList<INT>* Cell = S.UsedSections; Cell; Cell = Cell->Next)
        S.SectionDrawLists[Cell->Element]->Render(&Node, RI);
    // Each actor lit by the dynamic lights in reach that share a light group
    // with it (the row of lit crates), each static mesh drawn unclipped where
    // the overflow frustum holds it whole; those with a glow material kept
    // for the glow.
    const FConvexVolume Overflow = Node.GetOverflowFrustum();
    const auto DrawActor = [&](FDynamicActor* Record, TList<FDynamicLight*>* Lights, bool bGlow) {
        RI->PushState();
        RI->SetCullMode(Record->Determinant * Node.Determinant < 0.0f ? CM_Mirrored : CM_Normal);
        if (Record->Actor->DrawType == DT_StaticMesh)
        {
            const FBox& Box = Record->BoundingBox;
            GStaticMeshNoClip = Overflow.BoxCheck((Box.Min + Box.Max) * 0.5f, (Box.Max - Box.Min) * 0.5f) == 1;
        }
        if (bGlow)
            Record->RenderGlow(&Node, nullptr, RI);
        else
            Record->Render(&Node, Lights, RI);
        GStaticMeshNoClip = 0;
        RI->PopState();
    };
    TList<FDynamicActor*>* Glowing = nullptr;
    for (TList<FDynamicActor*>* Cell = S.OpaqueActors; Cell; Cell = Cell->Next)
    {
        FDynamicActor* Record = Cell->Element;
        AActor* Actor = Record->Actor;
        const FVector Centre(Record->BoundingSphere.X, Record->BoundingSphere.Y, Record->BoundingSphere.Z);
        TList<FDynamicLight*>* Lights = nullptr;
        if (!Actor->GetAmbientLightingActor()->bUnlit)
            for (TList<FDynamicLight*>* L = DynamicLights; L; L = L->Next)
            {
                const FVector Delta = L->Element->Position - Centre;
                const FLOAT Reach = L->Element->Radius + Record->BoundingSphere.W;
                if ((Actor->LightGroups & L->Element->Actor->LightGroups & 0x7FF) && (Delta | Delta) <= Reach * Reach)
                    Lights = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(L->Element, Lights);
            }
        DrawActor(Record, Lights, false);
        if (Actor->HasGlowMaterial())
            Glowing = new (New<TList<FDynamicActor*>>(GSceneMem)) TList<FDynamicActor*>(Record, Glowing);
    }
    RI->PopState();
    // The coronas of the lights seen (none are offered here: a view of the
    // whole level walks no actor's leaves), fading out as in the pass.
    if (View.Player->ShowFlags & SHOW_Coronas)
        GCoronaRender.RenderCoronas(&Node, RI);
    // The glow: the glowing actors drawn again into the glow target.
    if (Glowing)
    {
        RI->SetRenderTargetGlowTexture(View.Viewport->SizeX, View.Viewport->SizeY);
        for (TList<FDynamicActor*>* Cell = Glowing; Cell; Cell = Cell->Next)
            DrawActor(Cell->Element, nullptr, true);
        RI->GlowPostProcessing(View.Viewport->SizeX, View.Viewport->SizeY);
    }
    if (Nodes)
        *Nodes = ListedNodes(S);
    Mark.Pop();
}

// The BSP nodes the pass's walk lists from the same start.
std::vector<INT> PassNodes(FEntryView& View, FLevelSceneNode& Node)
{
    FMemStackMark Mark(GSceneMem);
    FRenderState S;
    StartState(S, View, Node);
    WalkBsp(S);
    std::vector<INT> Nodes = ListedNodes(S);
    Mark.Pop();
    return Nodes;
}

// The device the terrain and the ocean are drawn on, on its bare frame
// state.
FSkeletalDrawRecorder& SceneDevice()
{
    static FSkeletalDrawRecorder* Device = new FSkeletalDrawRecorder;
    return *Device;
}

// A frame's start: the device's chain emptied, and its list of skeletal
// instances staged last frame emptied, storage kept, as the device's frame
// end leaves it.
void StartFrame()
{
    SceneDevice().Clear();
    SceneDevice().Device->SkeletalInstances.Reset();
}

// What one pass drew: the terrain layers' chains and the oceans the device
// took, and where the static meshes were placed, sorted.
std::vector<std::string> Drawn(FCountingRI& RI, const std::function<void()>& Pass)
{
    StartFrame();
    std::vector<FVector> Meshes;
    RI.Meshes = &Meshes;
    Pass();
    RI.Meshes = nullptr;
    std::vector<std::string> Drawn;
    char Text[96];
    for (const FChainEntry& Entry : ReadDeviceChain())
    {
        bool Program = false;
        for (INT Id = 0; Id < 16; Id++)
            Program |= Entry.At == VU1ProgramPacket(Id).Packet;
        if (Entry.bCall && !Program)
            Drawn.push_back((snprintf(Text, sizeof(Text), "terrain %p", (const void*)Entry.At), Text));
        else if (Entry.IsOceanEnv())
            Drawn.push_back("ocean");
    }
    for (const FVector& P : Meshes)
        Drawn.push_back((snprintf(Text, sizeof(Text), "mesh %g %g %g", P.X, P.Y, P.Z), Text));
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
    const std::vector<std::string> Seen = Drawn(View.RI, Pass);
    std::vector<INT> LoopNodes;
    // The crate, the fence, the ocean and the terrain sectors in view, and
    // the same BSP nodes listed.
    if (Seen.size() < 3 + 32 || Seen != Drawn(View.RI, Loop) || (PlainPass(View, Node, &LoopNodes), LoopNodes.empty()) ||
        LoopNodes != PassNodes(View, Node))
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

// The game engine whose draw looks through the viewport at the entry level
// from the eye's place, the viewport's device handing out the counting
// interface; once.
UGameEngine* DrawingEngine(FEntryView& View)
{
    static UGameEngine* Engine = nullptr;
    if (Engine)
        return Engine;
    Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    Engine->GLevel = View.Level;
    UBenchSceneDevice* Device = ConstructObject<UBenchSceneDevice>(UBenchSceneDevice::StaticClass());
    Device->AddToRoot();
    Device->RI = &View.RI;
    View.Viewport->RenderDevice = Device;
    View.Player->Rotation = FRotator(0, 32768, 0);
    View.Player->FieldOfView = 90.0f;
    GIsRunning = 1;
    return Engine;
}

void DrawFrame(FEntryView& View)
{
    DrawingEngine(View)->Draw(View.Viewport, 1, nullptr, nullptr);
}

// The draw's parts in a row: the last frame presented, the lock, the scene
// from the camera, the unlock.
void DrawParts(FEntryView& View)
{
    UViewport* Viewport = View.Viewport;
    Viewport->Present();
    if (!Viewport->Lock(nullptr, nullptr))
        return;
    FCameraSceneNode Node(Viewport, View.Player, View.Player->Location, View.Player->Rotation,
                          View.Player->FieldOfView);
    Node.Render(Viewport->RI);
    Viewport->Unlock();
}

void BM_DrawParts(benchmark::State& State)
{
    FEntryView& View = EntryView();
    DrawingEngine(View);
    RunPasses(State, [&] { DrawParts(View); });
}

void BM_Draw(benchmark::State& State)
{
    FEntryView& View = EntryView();
    DrawingEngine(View);
    // The same things drawn by both, and no effects.
    const long Draws = View.RI.Draws;
    const std::vector<std::string> Seen = Drawn(View.RI, [&] { DrawFrame(View); });
    const long FrameDraws = View.RI.Draws - Draws;
    if (View.RI.bEffectsActive)
    {
        State.SkipWithError("the entry level's draw runs effects");
        return;
    }
    const std::vector<std::string> Parts = Drawn(View.RI, [&] { DrawParts(View); });
    if (Seen.size() < 3 || Seen != Parts || View.RI.Draws - Draws - FrameDraws != FrameDraws)
    {
        State.SkipWithError("the draw and its parts draw different things");
        return;
    }
    RunPasses(State, [&] { DrawFrame(View); });
}
} // namespace

BENCHMARK(BM_PlainPass);
BENCHMARK(BM_RenderLevel);
BENCHMARK(BM_DrawParts);
BENCHMARK(BM_Draw);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"level render pass of the entry level vs the same work as plain code", "BM_RenderLevel",
                           "BM_PlainPass", 1.3},
                          {"one draw of the entry level vs its lock, scene, unlock and present", "BM_Draw",
                           "BM_DrawParts", 1.1}});
}
