// Sprite and spark emitters. FillVertexBuffer of 160 camera-facing sprites
// with spin and cross-faded sub-images into a run of ten particle patches,
// against a plain loop computing the same corners, cells and halved colours
// and writing the same 48-byte records, counts and tags into a buffer; and
// the spark stream's GetStreamData for 500 sparks of four segments against a
// plain loop evaluating the same trail formula. Before timing, both sides
// fill their buffers once and the bytes are checked equal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "console/Vu1ParticlePatch.h"
#include "core/XnCoords.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "ps2render/geometry/XnPS2Particles.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnController.h"

namespace
{
// Must stay a multiple of 16: PlainFill closes a patch only after its sixteenth sprite.
constexpr INT Sprites = 160;
constexpr INT Patches = Sprites / 16;
constexpr INT SparkCount = 500;
constexpr INT Segments = 4;

// A fixed seed, so the scene is the same from run to run.
DWORD GSeed = 117;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result lies from 0 up to but
    // not including Range. Random(256.0f) thus never exceeds 255 once cast to BYTE.
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// Made once by Scene() and kept until the process ends; both sides read the same particles from
// it.
struct FSpriteScene
{
    UNullViewport* Viewport;
    APlayerController* Viewer;
    AEmitter* Owner;
    USpriteEmitter* Sprites;
    USparkEmitter* Sparks;
};

FSpriteScene& Scene()
{
    static FSpriteScene* S = [] {
        // The engine has to be up before any object below is constructed.
        BenchEngine();
        FSpriteScene* New = new FSpriteScene;
        New->Viewer = (APlayerController*)UObject::StaticConstructObject(APlayerController::StaticClass());
        // Rooted so that garbage collection can't take an object held only by this plain struct.
        New->Viewer->AddToRoot();
        New->Viewport = NewBareObject<UNullViewport>("SpriteViewport");
        New->Viewport->SizeX = 640;
        New->Viewport->SizeY = 448;
        New->Viewport->ScaleX = New->Viewport->ScaleY = 1.0f;
        New->Viewport->Actor = New->Viewer;
        New->Owner = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass());
        New->Owner->AddToRoot();

        USpriteEmitter* E = ConstructObject<USpriteEmitter>(USpriteEmitter::StaticClass());
        E->AddToRoot();
        E->Facing = SF_Camera;
        E->bSpin = 1;
        // Four by two gives eight cells, which a particle passes through in the course of its
        // life.
        E->USubdivisions = 4;
        E->VSubdivisions = 2;
        E->bBlendSubdivisions = 1;
        // Has to come before the loop, which fills the particles in place.
        E->Initialize(Sprites);
        E->Owner = New->Owner;
        for (INT i = 0; i < Sprites; i++)
        {
            FParticle& P = E->Particles(i);
            // 300 to 800 units along X from the eye, which stands at the origin.
            P.Location = P.OldLocation = FVector(300.0f + Random(500.0f), Random(400.0f) - 200.0f, Random(300.0f) - 150.0f);
            P.Size = FVector(5.0f + Random(10.0f), 0, 0);
            P.Color = FColor((BYTE)Random(256.0f), (BYTE)Random(256.0f), (BYTE)Random(256.0f), 255);
            P.MaxLifetime = 2.0f;
            // Less than MaxLifetime, so the ages spread over all eight cells.
            P.Time = Random(2.0f);
            P.StartSpin = FVector(Random(65536.0f), 0, 0);
            // Both signs occur, so PlainFill's mirrored angle for negative rates is exercised too.
            P.SpinRate = FVector(Random(20000.0f) - 10000.0f, 0, 0);
            P.Subdivision = -1;
            P.Flags = PTF_Active;
        }
        // Set by hand, because the particles were written directly and not spawned.
        E->ActiveParticles = Sprites;
        New->Sprites = E;

        USparkEmitter* K = ConstructObject<USparkEmitter>(USparkEmitter::StaticClass());
        K->AddToRoot();
        // Equal ends of the range fix every spark at four segments, the count PlainSparks assumes.
        K->SegmentCountRange = {(FLOAT)Segments, (FLOAT)Segments};
        K->Acceleration = FVector(0, 0, -400);
        K->Initialize(SparkCount);
        for (INT i = 0; i < SparkCount; i++)
        {
            FParticle& P = K->Particles(i);
            P.Color = FColor((BYTE)Random(256.0f), 200, 100, 255);
            P.Time = Random(1.0f);
            P.Flags = PTF_Active;
            K->Sparks(i) = {0.0f, 0.01f + Random(0.05f), FVector(Random(100.0f), Random(100.0f), Random(50.0f)),
                            FVector(Random(200.0f) - 100.0f, Random(200.0f) - 100.0f, Random(300.0f))};
        }
        K->ActiveParticles = SparkCount;
        New->Sparks = K;
        return New;
    }();
    return *S;
}

FCameraSceneNode Eye(FSpriteScene& S)
{
    // A yaw of 1000 out of 65536 is about 5.5 degrees, so the camera's axes don't line up with the
    // world's and the corners need real arithmetic.
    return FCameraSceneNode(S.Viewport, S.Viewer, FVector(0, 0, 0), FRotator(0, 1000, 0), 90.0f);
}

// Ten patches' worth of 16-byte aligned bytes, zeroed.
struct FPatchBuffer
{
    // The 16 spare bytes leave room to move the start up to an aligned address.
    std::vector<BYTE> Bytes = std::vector<BYTE>(Patches * VU1_PARTICLE_PATCH_BYTES + 16, 0);
    // An address ending in 8 skips 8 bytes. The outer remainder turns the 16 of an already aligned
    // address into 0.
    BYTE* First() { return Bytes.data() + (16 - (uintptr_t)Bytes.data() % 16) % 16; }
};

void EngineFill(FSpriteScene& S, FCameraSceneNode& Node, FPatchBuffer& Out)
{
    FVU1ParticleData Data{Patches, 0, Out.First()};
    // RenderData points at a local, so it must be null again before this returns. Slot 0 makes the
    // batch begin in the first patch, as PlainFill does.
    S.Sprites->RenderData = &Data;
    S.Sprites->BatchFirstSlot = 0;
    S.Sprites->FillVertexBuffer(nullptr, &Node);
    S.Sprites->RenderData = nullptr;
}

// The plain loop: the camera's axes once, then per sprite its spun corners,
// its cell by age with the cross-fade's alpha, and the four records.
void PlainFill(FSpriteScene& S, FCameraSceneNode& Node, FPatchBuffer& Out)
{
    // The result is compared byte for byte with the engine's, so the float expressions here must
    // not be regrouped: another order of rounding could change a last bit.
    const USpriteEmitter& E = *S.Sprites;
    // Three deprojected points give the axes as differences from P0. Up takes a negative Y because
    // screen Y grows downwards, and Unit removes the 1000.
    const FVector P0 = Node.Deproject(FPlane(0, 0, 0, 1));
    const auto Unit = [](const FVector& V) { return V * (1.0f / V.Size()); };
    const FVector Up = Unit(Node.Deproject(FPlane(0, -1000, 0, 1)) - P0);
    const FVector Right = Unit(Node.Deproject(FPlane(1000, 0, 0, 1)) - P0);
    // The cross product of the right and up differences, perpendicular to the sprite's plane; the
    // corners spin about it.
    const FVector Forward =
        Unit((Node.Deproject(FPlane(1000, 0, 0, 1)) - P0) ^ (Node.Deproject(FPlane(0, -1000, 0, 1)) - P0));
    const INT Cells = E.USubdivisions * E.VSubdivisions;
    const FLOAT Du = 1.0f / (FLOAT)E.USubdivisions, Dv = 1.0f / (FLOAT)E.VSubdivisions;
    BYTE* Patch = Out.First();
    for (INT i = 0; i < Sprites; i++)
    {
        const FParticle& P = E.Particles(i);
        const FLOAT Rel = std::min(std::max(P.Time / P.MaxLifetime, 0.0f), 1.0f);
        // 65536 units make a full turn; adding 0.5 before truncation rounds, and the mask wraps.
        // Start 60000 with rate -10000 at time 1 gives 70000, wrapped to 4464, then mirrored to
        // 65535 - 4464 = 61071.
        INT Angle = appTrunc(P.StartSpin.X + P.Time * fabsf(P.SpinRate.X) + 0.5f) & 0xFFFF;
        if (P.SpinRate.X < 0.0f)
            Angle = 65535 - Angle;
        // Size.X is half a side, since the corners lie this far from the centre in both
        // directions.
        const FVector U = (Up * P.Size.X).RotateAngleAxis(Angle, Forward);
        const FVector R = (Right * P.Size.X).RotateAngleAxis(Angle, Forward);
        const FLOAT Scaled = Rel * (FLOAT)Cells;
        // Time 0.8125 of 2 gives Rel 0.40625, Scaled 3.25 and cell 3. The clamp matters at Rel 1,
        // where Scaled is 8 but the last cell is 7.
        const INT Cell = std::min(std::max((INT)std::floor(Scaled), 0), Cells - 1);
        // Cells are numbered down each column first: cell 3 with two rows is column 1, row 1, so
        // S0 is 0.25 and T0 is 0.5.
        const FLOAT S0 = (FLOAT)(Cell / E.VSubdivisions) * Du, T0 = (FLOAT)(Cell % E.VSubdivisions) * Dv;
        const FLOAT S1 = std::min(S0 + Du, 1.0f), T1 = std::min(T0 + Dv, 1.0f);
        // The fraction of the way to the next cell becomes alpha: Scaled 3.25 gives 63, stored
        // halved as 31.
        const BYTE Alpha = (BYTE)appTrunc(255.0f * (Scaled - std::floor(Scaled)));
        const INT Colour[4] = {P.Color.R / 2, P.Color.G / 2, P.Color.B / 2, Alpha / 2};
        // Bottom left, bottom right, top left, top right. Ss and Ts follow the same order, with
        // the larger T at the bottom.
        const FVector Corners[4] = {P.Location - U - R, P.Location - U + R, P.Location + U - R, P.Location + U + R};
        const FLOAT Ss[4] = {S0, S1, S0, S1}, Ts[4] = {T1, T1, T0, T0};
        // Each patch has 32 bytes ahead of its records and 192 bytes per sprite, so sprite 17
        // starts at byte 224 of the second patch.
        BYTE* At = Patch + 32 + 4 * 48 * (i % 16);
        for (INT v = 0; v < 4; v++, At += 48)
        {
            // Bytes 12 to 15 and 24 to 31 of each record are not written. They keep the buffer's
            // zeros, and the comparison covers them too.
            std::memcpy(At, &Corners[v].X, 12);
            std::memcpy(At + 16, &Ss[v], 4);
            std::memcpy(At + 20, &Ts[v], 4);
            std::memcpy(At + 32, Colour, 16);
        }
        if (i % 16 == 15)
        {
            // Sixteen sprites of four vertices.
            const INT Count = 64;
            std::memcpy(Patch + 16, &Count, 4);
            DWORD Tag;
            std::memcpy(&Tag, Patch, 4);
            // Replaces only bits 28 to 30 and keeps the rest of the word: 6 in the last patch, 1
            // in those before it. Filling the same buffer again leaves the same tag.
            Tag = (Tag & ~(7u << 28)) | (i + 1 == Sprites ? 6u : 1u) << 28;
            std::memcpy(Patch, &Tag, 4);
            Patch += VU1_PARTICLE_PATCH_BYTES;
        }
    }
}

// The plain trails: P(t) = L0 + V0 t + G t^2 at the two ages of each segment.
void PlainSparks(const USparkEmitter& E, FSparkVertex* Out)
{
    // The acceleration is used whole, without the factor of one half, as in the formula above.
    const FVector G = E.Acceleration;
    const FLOAT Inv = 1.0f / (FLOAT)Segments;
    for (INT i = 0; i < SparkCount; i++)
    {
        const FParticle& P = E.Particles(i);
        const FParticleSparkData& S = E.Sparks(i);
        for (INT j = 0; j < Segments; j++, Out += 2)
        {
            // Ages stop at 0, so a young spark's trail piles up at its spawn point. With time 0.1
            // and interval 0.04, segment 2 runs from age 0.02 to 0, and segment 3 has both ends at
            // 0.
            const FLOAT A = std::max(P.Time - (FLOAT)j * S.SegmentInterval, 0.0f);
            const FLOAT B = std::max(P.Time - (FLOAT)(j + 1) * S.SegmentInterval, 0.0f);
            Out[0].Position = S.SpawnLocation + S.SpawnVelocity * A + G * (A * A);
            Out[0].Color = P.Color;
            Out[0].U = 0.0f;
            // V is the same at both ends of a segment and steps 0, 0.25, 0.5, 0.75 along the
            // trail; U runs from the newer end to the older.
            Out[0].V = (FLOAT)j * Inv;
            Out[1].Position = S.SpawnLocation + S.SpawnVelocity * B + G * (B * B);
            Out[1].Color = P.Color;
            Out[1].U = 1.0f;
            Out[1].V = (FLOAT)j * Inv;
        }
    }
}

bool SameSparkVertices(const std::vector<FSparkVertex>& A, const std::vector<FSparkVertex>& B)
{
    // Compares field by field, so any bytes outside these four fields don't count. B must be at
    // least as long as A, which CheckSame ensures by sizing D from C.
    for (size_t i = 0; i < A.size(); i++)
        if (A[i].Position != B[i].Position || A[i].Color != B[i].Color || A[i].U != B[i].U || A[i].V != B[i].V)
            return false;
    return true;
}

void CheckSame()
{
    // Runs once per process. Every timed function calls it first, so even a single selected
    // benchmark is checked before it is timed.
    static const bool Checked = [] {
        FSpriteScene& S = Scene();
        FCameraSceneNode Node = Eye(S);
        FPatchBuffer A, B;
        EngineFill(S, Node, A);
        PlainFill(S, Node, B);
        if (std::memcmp(A.First(), B.First(), Patches * VU1_PARTICLE_PATCH_BYTES) != 0)
        {
            std::fprintf(stderr, "the sprites' patches differ from the plain loop's\n");
            std::abort();
        }
        // 500 sparks of four segments with two vertices each, 4,000 vertices in all.
        std::vector<FSparkVertex> C(SparkCount * 2 * Segments), D(C.size());
        FSparkVertexStream Stream(S.Sparks, SparkCount);
        Stream.GetStreamData(C.data());
        PlainSparks(*S.Sparks, D.data());
        if ((size_t)Stream.GetSize() != C.size() * sizeof(FSparkVertex) || !SameSparkVertices(C, D))
        {
            std::fprintf(stderr, "the spark trails differ from the plain loop's\n");
            std::abort();
        }
        return true;
    }();
    (void)Checked;
}

void BM_FillVertexBuffer(benchmark::State& State)
{
    CheckSame();
    FSpriteScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    FPatchBuffer Out;
    for (auto _ : State)
    {
        // Out is reused without being zeroed; each pass writes the same values to the same places.
        EngineFill(S, Node, Out);
        benchmark::DoNotOptimize(Out.Bytes.data());
    }
}
BENCHMARK(BM_FillVertexBuffer);

void BM_PlainFill(benchmark::State& State)
{
    CheckSame();
    FSpriteScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    FPatchBuffer Out;
    for (auto _ : State)
    {
        PlainFill(S, Node, Out);
        benchmark::DoNotOptimize(Out.Bytes.data());
    }
}
BENCHMARK(BM_PlainFill);

void BM_SparkStream(benchmark::State& State)
{
    CheckSame();
    FSpriteScene& S = Scene();
    std::vector<FSparkVertex> Out(SparkCount * 2 * Segments);
    for (auto _ : State)
    {
        // The stream is constructed inside the loop, so its set-up is timed together with the
        // fill.
        FSparkVertexStream Stream(S.Sparks, SparkCount);
        Stream.GetStreamData(Out.data());
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_SparkStream);

void BM_PlainSparks(benchmark::State& State)
{
    CheckSame();
    FSpriteScene& S = Scene();
    std::vector<FSparkVertex> Out(SparkCount * 2 * Segments);
    for (auto _ : State)
    {
        PlainSparks(*S.Sparks, Out.data());
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_PlainSparks);
} // namespace

int main(int argc, char** argv)
{
    // The names must match the functions registered above, each engine run beside its plain
    // counterpart.
    return RunBenchmarks(argc, argv,
                         {{"FillVertexBuffer, 160 camera-facing sprites (spin, sub-images), vs plain loop",
                           "BM_FillVertexBuffer", "BM_PlainFill", 1.3},
                          {"Spark GetStreamData, 500 sparks x 4 segments, vs plain loop", "BM_SparkStream",
                           "BM_PlainSparks", 1.3}});
}
