// The coronas of a frame: RenderCoronas over 64 live slots, every slot's
// line check due (each frame's delta is a second) and answered by a level
// that records it, the 64 lights offered and drawn in one batch, against a
// plain loop over 64 records doing the same fade, line checks, brightening,
// colour and screen-facing quad arithmetic into an array of vertices. The
// two frames' vertices and brightnesses are checked equal first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "console/host/ClockControl.h"
#include "core/XnPSX2.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnActCol.h"
#include "world/XnController.h"

// A level whose line checks are recorded (start, end) and answered clear.
class UCoronaTraceLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(UCoronaTraceLevel, ULevel, 0, BenchLevel)
public:
    // Two entries for each check, start then end. Both frame functions clear it first, so it holds
    // one frame's checks.
    std::vector<FVector> Traces;
    UCoronaTraceLevel() {}
    // Nonzero means nothing was hit, so no corona is ever hidden here. The check result is left
    // untouched.
    UBOOL SingleLineCheck(FCheckResult&, AActor*, const FVector& End, const FVector& Start, DWORD, FVector) override
    {
        Traces.push_back(Start);
        Traces.push_back(End);
        return 1;
    }
};
IMPLEMENT_CLASS(UCoronaTraceLevel)

namespace
{
constexpr INT Coronas = 64;
// The time by which brightness fades each frame. It is separate from the engine's
// LastDeltaSeconds, which runs the countdown to the next line check.
constexpr FLOAT Step = 1.0f / 60.0f;

// Keeps the vertices of the last batch drawn (a copy only when asked).
class FCoronaSink : public FRenderInterface
{
public:
    // Borrowed from the caller and read at the draw, so SetDynamicStream has to come before
    // DrawPrimitive.
    FVertexStream* Stream = nullptr;
    // Null while timing, so that a draw then costs only the count.
    std::vector<FCoronaVertex>* Copy = nullptr;
    INT Draws = 0;
    INT SetDynamicStream(EVertexShader, FVertexStream* InStream) override
    {
        Stream = InStream;
        return 0;
    }
    void DrawPrimitive(EPrimitiveType, INT, INT, INT, INT) override
    {
        Draws++;
        if (Copy)
        {
            // Sized from the stream before the copy, so the whole batch fits. A later draw
            // overwrites an earlier one.
            Copy->resize(Stream->GetSize() / sizeof(FCoronaVertex));
            Stream->GetStreamData(Copy->data());
        }
    }
};

struct FCoronaScene
{
    UCoronaTraceLevel* Level;
    UNullViewport* Viewport;
    APlayerController* Viewer;
    std::vector<ALight*> Lights;
    FCoronaSink RI;
};

DWORD GSeed = 104;
// Uses the top 24 bits of the seed, so the result is at least 0 and below Range. That is why
// Random(256) below always fits a BYTE.
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

FCoronaScene& Scene()
{
    // Built on the first call and never freed, so the pointers between its parts stay good for the
    // whole run.
    static FCoronaScene* S = [] {
        UEngine* Engine = BenchEngine();
        // PlainFrame reads the frame delta through this global.
        g_pEngine = Engine;
        // Longer than the longest wait between checks, 0.33 + 0.33 seconds, so every check is due
        // again on every frame.
        Engine->LastDeltaSeconds = 1.0f;
        ClockStart(CLOCK_Virtual);
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        // Rooted objects are kept by garbage collection even when no other object refers to them.
        GGlobalTempObjects->AddToRoot();
        FCoronaScene* New = new FCoronaScene;
        New->Level = (UCoronaTraceLevel*)NewBenchLevel(UCoronaTraceLevel::StaticClass());
        New->Level->AddToRoot();
        New->Viewer = (APlayerController*)UObject::StaticConstructObject(APlayerController::StaticClass());
        New->Viewer->XLevel = New->Level;
        New->Level->Actors.AddItem(New->Viewer);
        New->Viewport = NewBareObject<UNullViewport>("CoronaViewport");
        New->Viewport->SizeX = 640;
        New->Viewport->SizeY = 448;
        New->Viewport->ScaleX = New->Viewport->ScaleY = 1.0f;
        New->Viewport->Actor = New->Viewer;
        New->Viewport->RI = &New->RI;
        UTexture* Glow = ConstructObject<UTexture>(UTexture::StaticClass());
        Glow->Format = TEXF_RGBA8;
        Glow->Init(16, 16);
        Glow->AddToRoot();
        for (INT i = 0; i < Coronas; i++)
        {
            ALight* Light = (ALight*)UObject::StaticConstructObject(ALight::StaticClass());
            Light->XLevel = New->Level;
            Light->bCorona = 1;
            Light->Skins.AddItem(Glow);
            // X is at least 300 and the eye is at the origin, so the distance that PlainFrame
            // divides by is never zero.
            Light->Location = FVector(300.0f + Random(3000.0f), Random(2000.0f) - 1000.0f, Random(800.0f) - 400.0f);
            Light->DrawScale = 0.5f + Random(1.0f);
            Light->DrawScale3D = FVector(1, 1, 1);
            Light->LightHue = (BYTE)Random(256.0f);
            Light->LightSaturation = (BYTE)Random(256.0f);
            Light->CoronaBrightness = 0.5f + Random(0.5f);
            Light->MinCoronaSize = 4.0f;
            Light->MaxCoronaSize = 200.0f;
            // The lights are constructed directly and not spawned, so they are added to the actor
            // list by hand; StartCoronas looks up their index there.
            New->Level->Actors.AddItem(Light);
            New->Lights.push_back(Light);
        }
        return New;
    }();
    return *S;
}

FCameraSceneNode Eye(FCoronaScene& S)
{
    return FCameraSceneNode(S.Viewport, S.Viewer, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
}

// Every light in its slot, half bright, its last check clear; every light
// seen this frame.
void StartCoronas(FCoronaScene& S)
{
    GCoronaRender.Reset();
    GCoronaRender.NumVisibleLights = 0;
    GCoronaRender.NextFreeSlot = 0;
    for (INT i = 0; i < Coronas; i++)
    {
        FCoronaSlot& Slot = GCoronaRender.Coronas[i];
        Slot.Actor = S.Lights[i];
        // Looked up because the viewer, at least, comes before the lights in the list, so the
        // index is not i.
        Slot.ActorIndex = S.Level->Actors.FindItem(S.Lights[i]);
        // PlainRecords has to start from the same brightness, or the two ways would differ from
        // the first frame.
        Slot.Brightness = 0.5f;
        Slot.Position = S.Lights[i]->Location;
        GCoronaRender.VisibleLights[i] = S.Lights[i];
    }
}

void EngineFrame(FCoronaScene& S, FCameraSceneNode& Node)
{
    S.Level->Traces.clear();
    // Puts the last frame one Step before now, so the fade does not depend on how long the
    // benchmark's frames really take.
    GCoronaRender.LastTime = (FLOAT)appSeconds() - Step;
    GCoronaRender.RenderCoronas(&Node, &S.RI);
}

/*-----------------------------------------------------------------------------
	The reference.
-----------------------------------------------------------------------------*/

struct FPlainCorona
{
    ALight* Light;
    FLOAT Brightness;
    // Seconds left until the next line check; zero or less means it is due.
    FLOAT Countdown;
    // The last check's answer, kept until the next check.
    UBOOL bOccluded;
};

struct FPlainScreen
{
    FVector Right, Down, Eye;
};

// Deprojects the screen's centre and the points one unit to its right and below it at the same
// depth. The differences, made unit length, are the screen's axes in the world.
FPlainScreen ScreenAxes(FCameraSceneNode& Node)
{
    const FVector C0 = Node.Deproject(FPlane(0, 0, 0, 1));
    FPlainScreen Screen{Node.Deproject(FPlane(1, 0, 0, 1)) - C0, Node.Deproject(FPlane(0, -1, 0, 1)) - C0,
                        Node.ViewOrigin};
    Screen.Right.Normalize();
    Screen.Down.Normalize();
    return Screen;
}

// Blends red to green, green to blue and blue back to red over the byte's range. Hue 0 gives (1,
// 0, 0), 85 gives (0, 1, 0) and 170 gives (0, 0, 1). The last part divides by 84 because it runs
// from 171 to 255, so 171 has full blue and 255 is pure red again.
FVector PlainHue(BYTE Hue)
{
    const FLOAT h = Hue;
    if (Hue < 86)
        return FVector((85.0f - h) / 85.0f, h / 85.0f, 0.0f);
    if (Hue < 171)
        return FVector(0.0f, (170.0f - h) / 85.0f, (h - 85.0f) / 85.0f);
    return FVector((h - 170.0f) / 85.0f, 0.0f, (255.0f - h) / 84.0f);
}

BYTE PlainByte(FLOAT V)
{
    // Cuts off the fraction and then clamps: 0.5 gives 127, 1.2 gives 255 and a negative value
    // gives 0.
    return (BYTE)std::clamp((INT)(255.0f * V), 0, 255);
}

// Brings the length into the range and keeps the direction. With limits 4 and 200, a vector 2 long
// is doubled and one 400 long is halved. A zero vector has no direction to stretch, so it stays
// zero.
void PlainLimit(FVector& V, FLOAT Least, FLOAT Greatest)
{
    const FLOAT Length = V.Size();
    if (Length > 0.0f && Length < Least)
        V = V * (Least / Length);
    else if (Length > Greatest)
        V = V * (Greatest / Length);
}

// The same frame as plain code over plain records: fade by three steps,
// check each light's line (every check is due), brighten by six steps, then
// a screen-facing quad for each.
void PlainFrame(FCoronaScene& S, std::vector<FPlainCorona>& Records, const FPlainScreen& Screen,
                FCoronaVertex* Vertices)
{
    S.Level->Traces.clear();
    const FLOAT Fade = 3.0f * Step;
    for (FPlainCorona& C : Records)
    {
        // Every corona first loses 0.05, and a clear one then gains 0.1, so a clear light goes
        // from 0.5 to 0.55 to 0.6 and later stays at 1.
        C.Brightness -= Fade;
        C.Countdown -= g_pEngine->LastDeltaSeconds;
        if (C.Countdown <= 0.0f)
        {
            C.Countdown = 0.33f + 0.33f * appFrand();
            FCheckResult Hit;
            // The line runs from the eye to the light. CheckSame compares starts and ends in
            // order, so swapping them would count as a difference.
            C.bOccluded = !S.Level->SingleLineCheck(Hit, nullptr, C.Light->Location, Screen.Eye, 0x13097, FVector(0, 0, 0));
        }
        if (!C.bOccluded)
            C.Brightness = std::min(1.0f, C.Brightness + 2.0f * Fade);
    }
    INT n = 0;
    for (const FPlainCorona& C : Records)
    {
        const ALight* L = C.Light;
        const FVector Hue = PlainHue(L->LightHue);
        // A saturation of 0 keeps the pure hue and 255 gives white; the brightnesses then darken
        // the result.
        const FVector Rgb = (Hue + (FVector(1, 1, 1) - Hue) * (L->LightSaturation / 255.0f)) *
                            (C.Brightness * L->CoronaBrightness);
        const FColor Color(PlainByte(Rgb.X), PlainByte(Rgb.Y), PlainByte(Rgb.Z), 0);
        const FLOAT D = (L->Location - Screen.Eye).Size();
        // Half the quad's size, falling with distance and growing with the square of DrawScale. At
        // DrawScale 1 it is 128 for a distance of 1024, and 256 for 512, which the limit of 200
        // then cuts.
        const FLOAT K = 512.0f * L->DrawScale * 512.0f / (2.0f * D) * L->DrawScale;
        FVector R = Screen.Right * (K * L->DrawScale3D.X), U = Screen.Down * (K * L->DrawScale3D.Y);
        PlainLimit(U, L->MinCoronaSize, L->MaxCoronaSize);
        PlainLimit(R, L->MinCoronaSize, L->MaxCoronaSize);
        const FVector P = L->Location;
        // Two triangles sharing the diagonal from the first corner to the third. U points down the
        // screen, so the first corner is the top left, and the texture coordinates below follow
        // the same order.
        const FVector Corner[6] = {P - R - U, P + R - U, P + R + U, P - R - U, P + R + U, P - R + U};
        const FLOAT UV[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (INT i = 0; i < 6; i++, n++)
        {
            Vertices[n].Position = Corner[i];
            Vertices[n].Color = Color;
            Vertices[n].U = UV[i][0];
            Vertices[n].V = UV[i][1];
            Vertices[n].Unused = 0;
        }
    }
}

// The same start as StartCoronas, in the order of S.Lights, so record i and slot i stand for the
// same light.
std::vector<FPlainCorona> PlainRecords(FCoronaScene& S)
{
    std::vector<FPlainCorona> Records;
    for (ALight* Light : S.Lights)
        Records.push_back({Light, 0.5f, 0.0f, 0});
    return Records;
}

bool SameVertex(const FCoronaVertex& A, const FCoronaVertex& B)
{
    // Exact equality, so the plain code has to do its arithmetic in a way that rounds to the same
    // values. Unused is not compared.
    return A.Position.X == B.Position.X && A.Position.Y == B.Position.Y && A.Position.Z == B.Position.Z &&
           A.Color == B.Color && A.U == B.U && A.V == B.V;
}

// Both ways over two frames from the same start: the same vertices, the
// same brightnesses and line checks.
void CheckSame()
{
    // Both benchmarks call this, and the comparison runs only the first time.
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    FCoronaScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    std::vector<FCoronaVertex> Engine;
    StartCoronas(S);
    S.RI.Copy = &Engine;
    for (INT Frame = 0; Frame < 2; Frame++)
        EngineFrame(S, Node);
    // Engine is a local vector, so the sink must not keep pointing to it.
    S.RI.Copy = nullptr;
    // Copied because PlainFrame clears and refills the same list.
    const std::vector<FVector> EngineTraces = S.Level->Traces;

    std::vector<FPlainCorona> Records = PlainRecords(S);
    std::vector<FCoronaVertex> Plain(6 * Coronas);
    const FPlainScreen Screen = ScreenAxes(Node);
    for (INT Frame = 0; Frame < 2; Frame++)
        PlainFrame(S, Records, Screen, Plain.data());
    // The sizes are compared first so that the loops below can index both sides.
    bool Same = Engine.size() == Plain.size() && EngineTraces.size() == S.Level->Traces.size();
    for (size_t i = 0; Same && i < Plain.size(); i++)
        Same = SameVertex(Engine[i], Plain[i]);
    for (size_t i = 0; Same && i < EngineTraces.size(); i++)
        Same = EngineTraces[i] == S.Level->Traces[i];
    for (INT i = 0; Same && i < Coronas; i++)
        Same = GCoronaRender.Coronas[i].Brightness == Records[i].Brightness;
    if (!Same || Engine.size() != 6u * Coronas)
    {
        fprintf(stderr, "bench_coronas: the corona renderer and the plain loop differ\n");
        std::abort();
    }
}

void BM_RenderCoronas(benchmark::State& State)
{
    CheckSame();
    FCoronaScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    // CheckSame leaves the slots two frames on, so the timed run puts them back to the start.
    StartCoronas(S);
    for (auto _ : State)
    {
        EngineFrame(S, Node);
        benchmark::DoNotOptimize(S.RI.Draws);
    }
}
BENCHMARK(BM_RenderCoronas);

void BM_PlainCoronas(benchmark::State& State)
{
    CheckSame();
    FCoronaScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    std::vector<FPlainCorona> Records = PlainRecords(S);
    std::vector<FCoronaVertex> Vertices(6 * Coronas);
    for (auto _ : State)
    {
        // The screen's axes are part of each frame's work.
        const FPlainScreen Screen = ScreenAxes(Node);
        PlainFrame(S, Records, Screen, Vertices.data());
        benchmark::DoNotOptimize(Vertices.data());
    }
}
BENCHMARK(BM_PlainCoronas);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"RenderCoronas, 64 live slots, recorded line checks, vs plain loop", "BM_RenderCoronas",
                           "BM_PlainCoronas", 1.3}});
}
