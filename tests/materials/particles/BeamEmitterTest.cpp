// The beam emitter: its counts and refusals, the end modes, noise and its
// scale tables, branches, the box and the ribbons it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSpriteEmitter.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "world/XnController.h"

namespace
{
// Also keeps the vertices and indices of the last dynamic stream and index
// buffer.
class FBeamRecorder : public FRecordingRenderInterface
{
public:
    std::vector<FBeamVertex> Vertices;
    std::vector<_WORD> Indices;

    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        Vertices.resize(Stream->GetSize() / sizeof(FBeamVertex));
        Stream->GetStreamData(Vertices.data());
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
    INT SetDynamicIndexBuffer(FIndexBuffer* Buffer, INT BaseIndex) override
    {
        Indices.resize(Buffer->GetSize() / 2);
        Buffer->GetContents(Indices.data());
        return FRecordingRenderInterface::SetDynamicIndexBuffer(Buffer, BaseIndex);
    }
};

// Keeps every log line.
struct FBeamLogLines : FOutputDevice
{
    std::vector<std::string> Lines;
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};

void ExpectNear(const FVector& A, const FVector& B, FLOAT Tolerance = 1e-3f)
{
    EXPECT_NEAR(A.X, B.X, Tolerance);
    EXPECT_NEAR(A.Y, B.Y, Tolerance);
    EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

FRangeVector Fixed(FVector V) { return {{V.X, V.X}, {V.Y, V.Y}, {V.Z, V.Z}}; }

class BeamEmitterTest : public ::testing::Test
{
protected:
    FCollisionFixture F;
    UNullViewport* Viewport = nullptr;
    APlayerController* Viewer = nullptr;
    AEmitter* Owner = nullptr;
    UBeamEmitter* E = nullptr;
    FBeamRecorder RI;

    void SetUp() override
    {
        Viewport = NewBareObject<UNullViewport>("BeamViewport");
        Viewport->SizeX = 640, Viewport->SizeY = 448;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f;
        Viewer = F.Spawn<APlayerController>();
        Viewer->RenderMode = 5;
        Viewport->Actor = Viewer;
        Owner = F.Spawn<AEmitter>(FVector(0, 0, 0));
        Owner->ParticleMaterial = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass(), F.Package);
        E = NewBeam(4, 2, 5);
    }
    void TearDown() override
    {
        Viewport->Actor = nullptr;
        appFree(Viewport);
    }
    // A beam emitter of Count beams, Coarse and Fine points, one sheet, no
    // noise, living 2 seconds, in the owner's list.
    UBeamEmitter* NewBeam(INT Count, INT Coarse, INT Fine, INT Sheets = 0)
    {
        UBeamEmitter* B = ConstructObject<UBeamEmitter>(UBeamEmitter::StaticClass(), F.Package);
        B->MaxParticles = Count;
        B->CoarsePointCount = Coarse;
        B->FinePointCount = Fine;
        B->SheetCount = Sheets;
        B->BranchEmitter = -1;
        B->Lifetime = {2.0f, 2.0f};
        B->MaxUpdateTime = 1e6f;
        B->StartSizeRange = Fixed(FVector(4, 4, 4));
        B->UTiling = B->VTiling = 1.0f;
        B->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
        B->Initialize(Count);
        B->Owner = Owner; // after Initialize, which resets it
        Owner->Emitters.AddItem(B);
        return B;
    }
    // Spawns slot Index of B and marks it in use.
    static void Spawn(UBeamEmitter* B, INT Index)
    {
        B->SpawnParticle(Index, 0.0f, 0, 0, FVector(0, 0, 0));
        B->ActiveParticles = std::max(B->ActiveParticles, Index + 1);
    }
    static FVector Point(UBeamEmitter* B, INT Slot, INT j) { return B->BeamPoints(Slot * B->FinePointCount + j).Location; }
    INT Render(FVector Eye = FVector(0, -500, 0), INT GlowPass = 0)
    {
        FCameraSceneNode Node(Viewport, Viewer, Eye, FRotator(0, 16384, 0), 90.0f, 0);
        RI.Calls.clear();
        return E->RenderParticles(nullptr, &Node, nullptr, &RI, GlowPass);
    }
};
} // namespace

TEST_F(BeamEmitterTest, CountsAndPointArraysFollowTheSettings)
{
    const struct
    {
        INT Sheets, Fine, InUse, Vertices, Indices, Triangles;
    } Cases[] = {{0, 5, 1, 10, 24, 8}, {3, 11, 3, 66, 180, 60}};
    for (const auto& Case : Cases)
    {
        UBeamEmitter* B = NewBeam(6, 3, Case.Fine, Case.Sheets);
        EXPECT_EQ(B->SheetsInUse, Case.InUse);
        EXPECT_EQ(B->VerticesPerBeam, Case.Vertices);
        EXPECT_EQ(B->IndicesPerBeam, Case.Indices);
        EXPECT_EQ(B->TrianglesPerBeam, Case.Triangles);
        // Sized for the pool exactly, also when armed again without a
        // clean-up (a reused effect).
        B->Initialize(6);
        B->EmitterFlags &= ~EF_Initialized;
        B->Initialize(6);
        EXPECT_EQ(B->BeamPoints.Num(), 6 * Case.Fine);
        EXPECT_EQ(B->CoarsePoints.Num(), 6 * 3);
    }
}

TEST_F(BeamEmitterTest, BeamsThatCannotBeDrawnAreRefusedAtInitialize)
{
    const struct
    {
        INT Count, Coarse, Fine, Sheets;
    } Cases[] = {
        {4, 1, 5, 0},     // one coarse point
        {4, 2, 1, 0},     // one fine point
        {4, 2, 0, 0},     // none
        {4, 2, 5, -2},    // sheets below none
        {100, 2, 330, 0}, // 66,000 vertices: past 16-bit indices
    };
    FOutputDevice* SavedLog = GLog;
    for (const auto& Case : Cases)
    {
        FBeamLogLines Log;
        GLog = &Log;
        UBeamEmitter* B = NewBeam(Case.Count, Case.Coarse, Case.Fine, Case.Sheets);
        GLog = SavedLog;
        ASSERT_EQ(Log.Lines.size(), 1u) << Case.Coarse << " " << Case.Fine;
        EXPECT_NE(Log.Lines[0].find(B->GetName()), std::string::npos) << Log.Lines[0];
        EXPECT_EQ(B->MaxActiveParticles, 0);
        EXPECT_EQ(B->BeamPoints.Num(), 0);
        // It spawns and draws nothing.
        B->InitialSpawnRate = 100.0f;
        B->UpdateParticles(0.5f);
        EXPECT_EQ(B->ActiveParticles, 0);
        E = B;
        EXPECT_EQ(Render(), 0);
    }
    // 65,536 vertices is the most: 128 beams of 256 points.
    FBeamLogLines Log;
    GLog = &Log;
    UBeamEmitter* Largest = NewBeam(128, 2, 256);
    GLog = SavedLog;
    EXPECT_TRUE(Log.Lines.empty());
    EXPECT_EQ(Largest->MaxActiveParticles, 128);
}

TEST_F(BeamEmitterTest, EndModesPlaceTheEnd)
{
    // Direction: straight up for the drawn distance; the velocity becomes
    // the unit direction.
    E->EndMode = BEM_Direction;
    E->StartVelocityRange = Fixed(FVector(0, 0, 200));
    E->BeamDistance = {300.0f, 300.0f};
    Spawn(E, 0);
    ExpectNear(Point(E, 0, 4), FVector(0, 0, 300));
    ExpectNear(E->Particles(0).Velocity, FVector(0, 0, 1));
    // No noise: fine point j lies j / 4 of the way.
    for (INT j = 0; j < 5; j++)
    {
        ExpectNear(Point(E, 0, j), FVector(0, 0, 75.0f * j));
        EXPECT_FLOAT_EQ(E->BeamPoints(j).BeamPosition, j / 4.0f);
    }

    // Velocity: velocity times lifetime.
    E->EndMode = BEM_Velocity;
    E->StartVelocityRange = Fixed(FVector(100, 0, 0));
    Spawn(E, 1);
    ExpectNear(Point(E, 1, 4), FVector(200, 0, 0));

    // World offset: the entry's draw as a position.
    E->EndMode = BEM_WorldOffset;
    E->EndPoints.AddZeroed(1);
    E->EndPoints(0).OffsetRange = Fixed(FVector(50, 60, 70));
    Spawn(E, 2);
    EXPECT_EQ(Point(E, 2, 4), FVector(50, 60, 70));

    // Traced offset: cut back to the first hit; nothing hit keeps the end.
    F.AddSolid(FBox(FVector(150, -50, -50), FVector(200, 50, 50)));
    E->EndMode = BEM_TracedOffset;
    E->EndPoints(0).OffsetRange = Fixed(FVector(300, 0, 0));
    Spawn(E, 2);
    EXPECT_NEAR(Point(E, 2, 4).X, 150.0f, 0.5f);
    EXPECT_EQ(Point(E, 2, 4).Y, 0.0f);
    E->EndPoints(0).OffsetRange = Fixed(FVector(0, 0, 100));
    Spawn(E, 2);
    EXPECT_EQ(Point(E, 2, 4), FVector(0, 0, 100));

    // Tagged actor: its location; once it is being destroyed, the zero
    // vector the missing end pins to.
    AActor* Target = F.Spawn<AActor>(FVector(10, 20, 30));
    Target->Tag = FName("BeamTarget");
    E->EndMode = BEM_TaggedActor;
    E->EndPoints(0).TargetTag = FName("BeamTarget");
    E->UpdateParticles(0.0f); // the list is rebuilt when its length changed
    Spawn(E, 3);
    EXPECT_EQ(Point(E, 3, 4), FVector(10, 20, 30));
    F.Level->DestroyActor(Target);
    Spawn(E, 3);
    EXPECT_EQ(Point(E, 3, 4), FVector(0, 0, 0));
}

TEST_F(BeamEmitterTest, PinnedEndsIgnoreTheNoiseUnlessFree)
{
    UBeamEmitter* B = NewBeam(2, 4, 9);
    B->EndMode = BEM_RelativeOffset;
    B->EndPoints.AddZeroed(1);
    B->EndPoints(0).OffsetRange = Fixed(FVector(0, 0, 100));
    B->CoarseNoise = {{-20, 20}, {-20, 20}, {-20, 20}};
    B->FineNoise = {{-5, 5}, {-5, 5}, {-5, 5}};
    appRandInit(77);
    Spawn(B, 0);
    EXPECT_EQ(Point(B, 0, 8), FVector(0, 0, 100));
    EXPECT_EQ(B->CoarsePoints(3), FVector(0, 0, 100));
    EXPECT_NE(Point(B, 0, 4), FVector(0, 0, 50)) << "the points between carry noise";
    B->bFreeEnd = 1;
    Spawn(B, 1);
    EXPECT_NE(Point(B, 1, 8), FVector(0, 0, 100));
    EXPECT_LT((Point(B, 1, 8) - FVector(0, 0, 100)).Size(), 60.0f);
}

TEST_F(BeamEmitterTest, EndPointsAreChosenByWeight)
{
    E->EndPoints.AddZeroed(2);
    E->EndPoints(0).Weight = 1.0f;
    E->EndPoints(1).Weight = 3.0f;
    EXPECT_EQ(E->TotalEndWeight, 0.0f) << "before the first update";
    EXPECT_EQ(E->ChooseEndPoint(0.9f), 0);
    E->UpdateParticles(0.0f);
    EXPECT_EQ(E->TotalEndWeight, 4.0f);
    EXPECT_EQ(E->ChooseEndPoint(0.2f), 0);  // 0.8
    EXPECT_EQ(E->ChooseEndPoint(0.5f), 1);  // 2.0
    EXPECT_EQ(E->ChooseEndPoint(0.25f), 0); // 1.0: the upper bound is the first entry's
    EXPECT_EQ(E->ChooseEndPoint(0.0f), 0);  // 0 lies in no entry
    E->EndPoints(0).Weight = E->EndPoints(1).Weight = 0.0f;
    E->UpdateParticles(0.0f);
    EXPECT_EQ(E->ChooseEndPoint(0.7f), 0);
    E->EndPoints.Empty();
    EXPECT_EQ(E->ChooseEndPoint(0.7f), -1);
}

TEST_F(BeamEmitterTest, NoiseScalesFollowTheirTableAlongTheBeam)
{
    TArray<FParticleBeamScale> Table;
    Table.AddItem({FVector(1, 1, 1), 0.5f});
    Table.AddItem({FVector(0, 0, 0), 1.0f});
    const struct
    {
        FLOAT T;
        FLOAT Scale;
    } Cases[] = {{0.75f, 0.5f}, {0.25f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    for (const auto& Case : Cases)
    {
        FVector Scale;
        ASSERT_TRUE(UBeamEmitter::NoiseScaleAt(Table, Case.T, Scale));
        ExpectNear(Scale, FVector(Case.Scale, Case.Scale, Case.Scale));
    }
    // A key at 0 gives its own scale at 0.
    TArray<FParticleBeamScale> AtZero;
    AtZero.AddItem({FVector(2, 3, 4), 0.0f});
    FVector Scale;
    ASSERT_TRUE(UBeamEmitter::NoiseScaleAt(AtZero, 0.0f, Scale));
    EXPECT_EQ(Scale, FVector(2, 3, 4));
    EXPECT_FALSE(UBeamEmitter::NoiseScaleAt(AtZero, 0.5f, Scale));

    // Four coarse points repeating the table once take positions 0.5, 0 and
    // 0.5: a table of 2 at 0 and 4 at 1 scales their noise by 3, 2 and 3.
    UBeamEmitter* B = NewBeam(1, 4, 4);
    B->StartVelocityRange = Fixed(FVector(150, 0, 0));
    B->CoarseNoise = Fixed(FVector(1, 1, 1));
    B->bCoarseNoiseScale = 1;
    B->CoarseScaleRepeats = 1.0f;
    B->CoarseNoiseScales.AddItem({FVector(2, 2, 2), 0.0f});
    B->CoarseNoiseScales.AddItem({FVector(4, 4, 4), 1.0f});
    Spawn(B, 0);
    ExpectNear(B->CoarsePoints(1), FVector(100 + 3, 3, 3));
    ExpectNear(B->CoarsePoints(2), FVector(200 + 2, 2, 2));
    ExpectNear(B->CoarsePoints(3), FVector(300 + 3, 3, 3));

    // No key at or after a point's position: no noise for it, and no number
    // drawn for it. Against a table that reaches every position, the two
    // points at 0.5 leave six numbers undrawn.
    std::vector<FLOAT> Sequence;
    appRandInit(5);
    for (INT i = 0; i < 200; i++)
        Sequence.push_back(appFrand());
    auto DrawsUsed = [&](FLOAT LastKey) {
        B->CoarseNoiseScales.Empty();
        B->CoarseNoiseScales.AddItem({FVector(1, 1, 1), LastKey});
        appRandInit(5);
        Spawn(B, 0);
        return std::find(Sequence.begin(), Sequence.end(), appFrand()) - Sequence.begin();
    };
    B->CoarseNoise = {{1, 10}, {1, 10}, {1, 10}};
    const auto Reaching = DrawsUsed(1.0f);
    const auto Short = DrawsUsed(0.25f);
    EXPECT_EQ(Reaching - Short, 6);
    ExpectNear(B->CoarsePoints(1), FVector(100, 0, 0));
    ExpectNear(B->CoarsePoints(3), FVector(300, 0, 0));
    EXPECT_NE(B->CoarsePoints(2), FVector(200, 0, 0)) << "position 0 has its key";
}

TEST_F(BeamEmitterTest, FinePointsBranchIntoAnotherEmitter)
{
    UParticleEmitter* Sparks = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
    Sparks->MaxParticles = 10;
    Sparks->Lifetime = {1.0f, 1.0f};
    Sparks->LocationSourceEmitter = Sparks->VelocitySourceEmitter = Sparks->CollisionSpawnEmitter = -1;
    Sparks->Initialize(10);
    Owner->Emitters.AddItem(Sparks);
    E->StartVelocityRange = Fixed(FVector(100, 0, 0));
    E->bBranch = E->bBranchKeepsAge = 1;
    E->BranchChance = {1.0f, 1.0f};
    E->BranchCount = {2.0f, 2.0f};
    E->BranchEmitter = 1;
    Spawn(E, 0);
    // Two particles at each of the four fine points after the start.
    EXPECT_EQ(Sparks->ActiveParticles, 8);
    for (INT n = 0; n < 8; n++)
    {
        ExpectNear(Sparks->Particles(n).Location, Point(E, 0, 1 + n / 2));
        EXPECT_EQ(Sparks->Particles(n).MaxLifetime, E->Particles(0).MaxLifetime);
    }

    // Into itself: ignored, its pool untouched.
    E->BranchEmitter = 0;
    Spawn(E, 1);
    EXPECT_EQ(E->ActiveParticles, 2);
    EXPECT_EQ(E->ParticleIndex, 0);
}

TEST_F(BeamEmitterTest, TheBoxHoldsTheEndsGrownByTheNoise)
{
    E->FineNoise = {{-2, 2}, {0, 0}, {0, 0}};
    E->CoarseNoise = {{0, 0}, {0, 6}, {0, 0}};
    E->UpdateParticles(0.0f);
    EXPECT_TRUE(E->BoundingBox.IsValid);
    EXPECT_EQ(E->BoundingBox.Min, FVector(-10, -10, -10));
    EXPECT_EQ(E->BoundingBox.Max, FVector(10, 10, 10));

    // Relative: the ends turn about the owner with its rotation.
    E->FineNoise = E->CoarseNoise = FRangeVector();
    E->CoordinateSystem = PCS_Relative;
    E->StartVelocityRange = Fixed(FVector(100, 0, 0));
    Owner->Location = FVector(1000, 0, 0);
    Owner->Rotation = FRotator(0, 16384, 0);
    E->Owner = Owner;
    Spawn(E, 0);
    E->UpdateParticles(0.0f);
    ExpectNear(E->BoundingBox.Min, FVector(1000, 0, 0), 0.1f);
    ExpectNear(E->BoundingBox.Max, FVector(1000, 200, 0), 0.1f);
}

TEST_F(BeamEmitterTest, LiveBeamsDrawAsRibbonsOneCallPerSheet)
{
    UBeamEmitter* B = NewBeam(3, 2, 4);
    B->StartVelocityRange = Fixed(FVector(100, 0, 0));
    B->DrawStyle = DS_Translucent;
    for (INT i = 0; i < 3; i++)
        Spawn(B, i);
    E = B;
    EXPECT_EQ(Render(), 3);
    EXPECT_EQ(RI.Vertices.size(), 24u);
    ASSERT_EQ(RI.Indices.size(), 54u);
    EXPECT_EQ(std::count_if(RI.Calls.begin(), RI.Calls.end(),
                            [](const std::string& C) { return C.rfind("DrawPrimitive", 0) == 0; }),
              1);
    // Nine quads of six indices each: the whole index buffer, once.
    EXPECT_EQ(RI.Calls.back(), "DrawPrimitive(3, 1, 9, 3, 23)");
    EXPECT_EQ((std::vector<_WORD>(RI.Indices.begin() + 18, RI.Indices.begin() + 24)),
              (std::vector<_WORD>{8, 9, 10, 9, 11, 10}));
    // Seen from -Y along X: the ribbon spreads along Z by the half-width,
    // U runs along the beam, V across it.
    const FBeamVertex& V0 = RI.Vertices[2];
    ExpectNear(V0.Position, FVector(200.0f / 3.0f, 0, 4));
    ExpectNear(RI.Vertices[3].Position, FVector(200.0f / 3.0f, 0, -4));
    EXPECT_NEAR(V0.U, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(V0.V, 0.0f);
    EXPECT_EQ(RI.Vertices[3].V, 1.0f);

    // Two sheets: the second a quarter turn about the beam, after the first.
    UBeamEmitter* Crossed = NewBeam(1, 2, 4, 2);
    Crossed->StartVelocityRange = Fixed(FVector(100, 0, 0));
    Spawn(Crossed, 0);
    E = Crossed;
    EXPECT_EQ(Render(), 1);
    ASSERT_EQ(RI.Vertices.size(), 16u);
    ExpectNear(RI.Vertices[2].Position, FVector(200.0f / 3.0f, 0, 4));
    ExpectNear(RI.Vertices[8 + 2].Position, FVector(200.0f / 3.0f, -4, 0));
    EXPECT_EQ(RI.Calls[RI.Calls.size() - 2], "DrawPrimitive(3, 1, 3, 0, 15)");
    EXPECT_EQ(RI.Calls.back(), "DrawPrimitive(3, 19, 3, 0, 15)");

    // Nothing in the glow pass, nor without a texture.
    EXPECT_EQ(Render(FVector(0, -500, 0), 1), 0);
    EXPECT_TRUE(RI.Calls.empty());
    Crossed->Texture = nullptr;
    EXPECT_EQ(Render(), 0);
}
