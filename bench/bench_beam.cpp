// The beam emitter's draw: RenderParticles of 50 beams of 32 fine points in
// two sheets into a render interface that takes the stream's vertices and
// the index buffer's indices as a device would, against a plain loop that
// builds the same camera-facing ribbons and indices into std::vectors.
// Before timing, both sides' vertices and indices are checked equal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSpriteEmitter.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnController.h"

namespace
{
// 50 beams x 2 sheets x 32 points x 2 edges make 6,400 vertices, well within the range of the
// 16-bit indices.
constexpr INT Beams = 50;
constexpr INT Fine = 32;
constexpr INT Sheets = 2;

// Takes each draw's vertices and indices, as the device copies them.
class FBeamSink : public FRenderInterface
{
public:
    // Each call replaces the previous contents, so after a draw these hold the last stream and
    // index buffer that were set. Later draws of the same size reuse the storage.
    std::vector<FBeamVertex> Vertices;
    std::vector<_WORD> Indices;
    INT Draws = 0;

    INT SetDynamicStream(EVertexShader, FVertexStream* Stream) override
    {
        Vertices.resize(Stream->GetSize() / sizeof(FBeamVertex));
        Stream->GetStreamData(Vertices.data());
        return 0;
    }
    INT SetDynamicIndexBuffer(FIndexBuffer* Buffer, INT) override
    {
        Indices.resize(Buffer->GetSize() / sizeof(_WORD));
        Buffer->GetContents(Indices.data());
        return 0;
    }
    // Draws is never reset, so CheckEqual's test on it holds only for the first render into this
    // sink.
    void DrawPrimitive(EPrimitiveType, INT, INT, INT, INT) override { Draws++; }
};

struct FBeamScene
{
    UNullViewport* Viewport;
    APlayerController* Viewer;
    AEmitter* Owner;
    UBeamEmitter* Beam;
    FBeamSink RI;
};

// Builds the scene on first use and keeps it for the whole run; both benchmarks and the check
// share the one emitter, so its particles must not change between them.
FBeamScene& Scene()
{
    static FBeamScene* S = [] {
        BenchEngine();
        FBeamScene* New = new FBeamScene;
        ULevel* Level = NewBenchLevel();
        Level->AddToRoot();
        New->Viewer = (APlayerController*)UObject::StaticConstructObject(APlayerController::StaticClass());
        New->Viewer->XLevel = Level;
        New->Viewer->RenderMode = 5;
        Level->Actors.AddItem(New->Viewer);
        New->Viewport = NewBareObject<UNullViewport>("BeamViewport");
        New->Viewport->SizeX = 640;
        New->Viewport->SizeY = 448;
        New->Viewport->ScaleX = New->Viewport->ScaleY = 1.0f;
        New->Viewport->Actor = New->Viewer;
        New->Owner = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass());
        New->Owner->XLevel = Level;
        New->Owner->ParticleMaterial = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass());
        Level->Actors.AddItem(New->Owner);
        UBeamEmitter* B = ConstructObject<UBeamEmitter>(UBeamEmitter::StaticClass());
        B->AddToRoot();
        B->MaxParticles = Beams;
        B->CoarsePointCount = 4;
        B->FinePointCount = Fine;
        B->SheetCount = Sheets;
        B->BranchEmitter = -1;
        B->EndMode = BEM_RelativeOffset;
        B->EndPoints.AddZeroed(1);
        // The ends lie 200 to 400 units along +X from starts near the origin, which puts the beams
        // ahead of the camera that Eye places at X = -600.
        B->EndPoints(0).OffsetRange = {{200, 400}, {-100, 100}, {-50, 50}};
        B->CoarseNoise = {{-20, 20}, {-20, 20}, {-20, 20}};
        B->FineNoise = {{-3, 3}, {-3, 3}, {-3, 3}};
        B->StartBoxRange = {{-50, 50}, {-50, 50}, {-50, 50}};
        B->StartSizeRange = {{2, 6}, {2, 6}, {2, 6}};
        B->Lifetime = {10.0f, 10.0f};
        B->MaxUpdateTime = 1e9f;
        B->UTiling = 2.0f;
        B->VTiling = 1.0f;
        B->Texture = ConstructObject<UTexture>(UTexture::StaticClass());
        B->Texture->AddToRoot();
        B->Initialize(Beams);
        B->Owner = New->Owner; // Initialize resets it
        New->Owner->Emitters.AddItem(B);
        // Seeding before the spawns makes the random draws repeat from run to run.
        appRandInit(118);
        for (INT i = 0; i < Beams; i++)
        {
            B->SpawnParticle(i, 0.0f, 0, 0, FVector(0, 0, 0));
            // The first component runs from 0 to 245, still within a BYTE. Each beam gets its own
            // colour, so the comparison also notices beams written in the wrong order.
            B->Particles(i).Color = FColor((BYTE)(i * 5), 128, 255, 255);
        }
        B->ActiveParticles = Beams;
        New->Beam = B;
        return New;
    }();
    return *S;
}

FCameraSceneNode Eye(FBeamScene& S)
{
    return FCameraSceneNode(S.Viewport, S.Viewer, FVector(-600, 40, 120), FRotator(0, 0, 0), 90.0f);
}

// The reference: the same ribbons, from the same points, into plain vectors.
struct FPlainBeams
{
    std::vector<FBeamVertex> Vertices;
    std::vector<_WORD> Indices;
};

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

// Walks the active particles and writes two vertices per point and six indices per segment, sheet
// by sheet. Beam counts only the beams written, while i also counts skipped particles, so the
// indices stay packed when one is inactive. At least two points per beam are needed.
void PlainBuild(const UBeamEmitter& E, const FVector& View, FPlainBeams& Out)
{
    const INT M = E.FinePointCount, PerBeam = Sheets * M * 2;
    Out.Vertices.clear();
    Out.Indices.clear();
    INT Beam = 0;
    for (INT i = 0; i < E.ActiveParticles; i++)
    {
        const FParticle& P = E.Particles(i);
        if (!(P.Flags & PTF_Active))
            continue;
        const FParticleBeamData* B = &E.BeamPoints(i * M);
        for (INT Sheet = 0; Sheet < Sheets; Sheet++)
        {
            // Mirrors the second point through the first, so the first point's direction comes out
            // as B[1] - B[0], like that of the segment after it.
            FVector Prev = B[0].Location * 2.0f - B[1].Location;
            for (INT j = 0; j < M; j++)
            {
                const FVector Point = B[j].Location;
                FVector Along = Point - Prev;
                // The cross product is at right angles to both the beam and the line from the eye,
                // which turns the ribbon's flat side to the viewer.
                FVector Side = Cross(Along, Prev - View);
                const FLOAT Length = std::sqrt(Side.X * Side.X + Side.Y * Side.Y + Side.Z * Side.Z);
                // When the beam runs straight at the eye the cross product nearly vanishes;
                // skipping the division avoids dividing by zero.
                if (Length >= 1e-7f)
                    Side = Side / Length;
                if (Sheet > 0)
                {
                    const FLOAT AlongLength = Along.Size();
                    if (AlongLength >= 1e-7f)
                        Along = Along / AlongLength;
                    // 32768 rotation units are half a turn, enough because a ribbon extends to
                    // both sides of its beam. With two sheets the second turns by 16384, a quarter
                    // turn, and crosses the first at right angles.
                    Side = Side.RotateAngleAxis(Sheet * (32768 / Sheets), Along);
                }
                // Side has unit length here, so Size.X is half the ribbon's width: a size of 4
                // gives a ribbon 8 units wide.
                Side = Side * P.Size.X;
                const FLOAT U = B[j].BeamPosition * E.UTiling;
                Out.Vertices.push_back(FBeamVertex{Point + Side, P.Color, U, 0.0f});
                Out.Vertices.push_back(FBeamVertex{Point - Side, P.Color, U, E.VTiling});
                Prev = Point;
            }
            // M points make M - 1 quads, so no quad joins one sheet or beam to the next.
            for (INT j = 0; j < M - 1; j++)
            {
                // With PerBeam 128, beam 1, sheet 1, point 3 gives 128 + 2 * (32 + 3) = 198, and
                // the two triangles 198, 199, 200 and 199, 201, 200.
                const INT A = Beam * PerBeam + 2 * (Sheet * M + j);
                for (const INT Corner : {0, 1, 2, 1, 3, 2})
                    Out.Indices.push_back((_WORD)(A + Corner));
            }
        }
        Beam++;
    }
}

// Floats are compared exactly, so PlainBuild must keep its arithmetic in step with the emitter's;
// even a reordered sum can make the check fail.
bool SameVertex(const FBeamVertex& A, const FBeamVertex& B)
{
    return A.Position == B.Position && A.Color == B.Color && A.U == B.U && A.V == B.V;
}

// Both benchmarks call this, since a filter may run either one alone; only the first call does the
// work.
void CheckEqual()
{
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    FBeamScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    S.Beam->RenderParticles(nullptr, &Node, nullptr, &S.RI, 0);
    FPlainBeams Plain;
    PlainBuild(*S.Beam, Node.ViewOrigin, Plain);
    // The fixed count of 6,400 stops two empty results from passing as equal, and the size test
    // comes first so the loop below never reads past either vector.
    bool Same = S.RI.Vertices.size() == Plain.Vertices.size() && S.RI.Indices == Plain.Indices &&
                S.RI.Vertices.size() == (size_t)Beams * Sheets * Fine * 2 && S.RI.Draws == Sheets;
    for (size_t i = 0; Same && i < Plain.Vertices.size(); i++)
        Same = SameVertex(S.RI.Vertices[i], Plain.Vertices[i]);
    if (!Same)
    {
        std::fprintf(stderr, "bench_beam: the emitter's ribbons differ from the plain loop's\n");
        std::abort();
    }
}

void BM_BeamRender(benchmark::State& State)
{
    // Besides checking, this first render sizes the sink's vectors, so growing them stays out of
    // the timing.
    CheckEqual();
    FBeamScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    for (auto _ : State)
        benchmark::DoNotOptimize(S.Beam->RenderParticles(nullptr, &Node, nullptr, &S.RI, 0));
}
BENCHMARK(BM_BeamRender);

void BM_PlainBeamRibbons(benchmark::State& State)
{
    CheckEqual();
    FBeamScene& S = Scene();
    FCameraSceneNode Node = Eye(S);
    // These vectors live outside the loop and keep their capacity, so only the first iteration
    // allocates, as with the sink.
    FPlainBeams Plain;
    std::vector<FBeamVertex> Copy;
    std::vector<_WORD> IndexCopy;
    for (auto _ : State)
    {
        PlainBuild(*S.Beam, Node.ViewOrigin, Plain);
        // The copies the device takes of the emitter's buffers.
        Copy = Plain.Vertices;
        IndexCopy = Plain.Indices;
        // Exposes the copies to the optimiser as used, so that it cannot drop the copying.
        benchmark::DoNotOptimize(Copy.data());
        benchmark::DoNotOptimize(IndexCopy.data());
    }
}
BENCHMARK(BM_PlainBeamRibbons);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"beam RenderParticles, 50 x 32 points x 2 sheets vs plain ribbons", "BM_BeamRender",
                           "BM_PlainBeamRibbons", 1.5}});
}
