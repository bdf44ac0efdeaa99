// The spark emitter: its segment counts and spark records, the trails it
// computes when the device pulls them (ages, positions, coordinates), its
// line-list draw and when it draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "tests/fixtures/RecordingRenderInterface.h"

namespace
{
// Records the draw and pulls the stream's vertices as the device does: its
// raw data, or a buffer of its size filled by GetStreamData.
class FSparkRecorder : public FRecordingRenderInterface
{
public:
    // Set by SetDynamicStream and read by DrawPrimitive, so the emitter has to hand over its
    // stream before it draws. The recorder doesn't own it.
    FVertexStream* Stream = nullptr;
    // The vertices of the latest draw only, as each DrawPrimitive refills the vector.
    std::vector<FSparkVertex> Pulled;

    INT SetDynamicStream(EVertexShader Shader, FVertexStream* InStream) override
    {
        Stream = InStream;
        FRecordingRenderInterface::SetDynamicStream(Shader, InStream);
        // The base index the emitter must pass on. A value other than zero makes it show up in the
        // recorded DrawPrimitive call, where it is expected as both first and minimum index.
        return 5;
    }
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override
    {
        FRecordingRenderInterface::DrawPrimitive(Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
        void* Raw = nullptr;
        // Raw starts null and must stay null: the spark stream keeps no finished vertices, so the
        // trails are computed in GetStreamData. A failed ASSERT leaves just this method and Pulled
        // keeps its old content.
        Stream->GetRawStreamData(&Raw, 0);
        ASSERT_EQ(Raw, nullptr);
        Pulled.assign(Stream->GetSize() / sizeof(FSparkVertex), FSparkVertex{});
        Stream->GetStreamData(Pulled.data());
    }
};

void ExpectAt(const FVector& Got, const FVector& Want, const std::string& What)
{
    EXPECT_NEAR(Got.X, Want.X, 1e-3f) << What;
    EXPECT_NEAR(Got.Y, Want.Y, 1e-3f) << What;
    EXPECT_NEAR(Got.Z, Want.Z, 1e-3f) << What;
}

class SparkEmitterTest : public ::testing::Test
{
protected:
    AEmitter* Owner = nullptr;
    USparkEmitter* E = nullptr;
    UTexture* Texture = nullptr;
    // The objects the fixture has to delete, in the order they were made.
    std::vector<UObject*> Made;

    void SetUp() override
    {
        Owner = New<AEmitter>();
        Owner->Initialize();
        // Listed after Owner, so that TearDown, which walks backwards, deletes the material before
        // the emitter actor that points to it.
        Made.push_back(Owner->ParticleMaterial);
        Texture = New<UTexture>();
        E = New<USparkEmitter>();
        E->Texture = Texture;
    }
    void TearDown() override
    {
        for (auto It = Made.rbegin(); It != Made.rend(); ++It)
            delete *It;
    }
    template <class T>
    T* New()
    {
        T* Object = ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
        Made.push_back(Object);
        return Object;
    }
    // Slots sparks, those in Live alive, each at age Time with its record:
    // spawned at (10 i, 0, 0) moving along +Y at 100, segments Delta apart.
    void Sparks(INT Segments, INT Slots, const std::vector<INT>& Live, FLOAT Time, FLOAT Delta)
    {
        // Equal bounds fix the count exactly. They must be set before Initialize, which derives
        // SegmentCount from them.
        E->SegmentCountRange = {(FLOAT)Segments, (FLOAT)Segments};
        E->Initialize(Slots);
        E->Owner = Owner;
        for (INT i = 0; i < Slots; i++)
        {
            // A fresh particle wipes the flags of an earlier call, so only the slots listed in
            // Live end up active.
            E->Particles(i) = FParticle{};
            E->Particles(i).Color = FColor(200, 100, 50, 255);
            E->Particles(i).Time = Time;
            // In field order: no visible delay, the interval between trail samples, the spawn
            // location and the spawn velocity.
            E->Sparks(i) = {0.0f, Delta, FVector(10.0f * (FLOAT)i, 0, 0), FVector(0, 100, 0)};
        }
        for (const INT i : Live)
            E->Particles(i).Flags = PTF_Active;
        // Counts the dead slots as well, so a draw has to tell live sparks by their flag and not
        // by this number.
        E->ActiveParticles = Slots;
    }
};
} // namespace

// The larger bound counts whichever end it stands at, and is cut to a whole number: 5.5 gives 5,
// {7, 3} gives 7. Results are held between 2 and 1024, as {-4, 1} and 1e30 show.
TEST_F(SparkEmitterTest, SegmentCountsTakeTheLargerBoundAndAtLeastTwo)
{
    const struct
    {
        FRange Range;
        INT Segments;
    } Cases[] = {{{0, 0}, 2}, {{2.9f, 5.5f}, 5}, {{7, 3}, 7}, {{-4, 1}, 2}, {{1e30f, 0}, 1024}};
    for (const auto& C : Cases)
    {
        E->SegmentCountRange = C.Range;
        E->Initialize(3);
        EXPECT_EQ(E->SegmentCount, C.Segments) << C.Range.Min;
        // In a line list each segment has its own two vertices and two indices and makes one line,
        // so nothing is shared between neighbours.
        EXPECT_EQ(E->VerticesPerSpark, 2 * C.Segments);
        EXPECT_EQ(E->IndicesPerSpark, 2 * C.Segments);
        EXPECT_EQ(E->LinesPerSpark, C.Segments);
    }
}

TEST_F(SparkEmitterTest, OneSparkRecordASlotHoweverOftenItIsInitialised)
{
    // A pooled effect is re-armed by initialising it again, without a clean-up.
    for (INT Round = 0; Round < 3; Round++)
    {
        // The record array must be sized anew and not added to: appending would give 12 in the
        // second round and 18 in the third.
        E->Initialize(6);
        EXPECT_EQ(E->Sparks.Num(), 6) << Round;
    }
    E->Initialize(2);
    EXPECT_EQ(E->Sparks.Num(), 2);
    E->MaxParticles = 9;
    // An edit in the editor re-sizes the records too, here from 2 to the new MaxParticles.
    E->PostEditChange();
    EXPECT_EQ(E->Sparks.Num(), 9);
    E->CleanUp();
    EXPECT_EQ(E->Sparks.Num(), 0);

    // A copy (an effect spawned from its class) has records of its own.
    E->Initialize(4);
    // A marked value in the original. It is read again at the end to show that initialising the
    // copy leaves the original's records alone.
    E->Sparks(0).SegmentInterval = 0.5f;
    USparkEmitter* Copy = (USparkEmitter*)E->MakeCopy((UObject*)UObject::GetTransientPackage());
    Made.push_back(Copy);
    // Checked before the copy's Initialize: the four records of the original must not come along.
    EXPECT_EQ(Copy->Sparks.Num(), 0);
    Copy->Initialize(8);
    EXPECT_EQ(Copy->Sparks.Num(), 8);
    EXPECT_EQ(E->Sparks.Num(), 4);
    EXPECT_EQ(E->Sparks(0).SegmentInterval, 0.5f);
}

TEST_F(SparkEmitterTest, SpawningRecordsWhereAndHowFastTheSparkLeft)
{
    // Equal bounds leave the random picks a single result, so the record can be compared exactly.
    E->VisibleDelayRange = {0.25f, 0.25f};
    E->SegmentIntervalRange = {0.04f, 0.04f};
    E->StartVelocityRange = {{0, 0}, {0, 0}, {30, 30}};
    E->Lifetime = {1, 1};
    E->MaxUpdateTime = 1e6f;
    E->LocationSourceEmitter = E->VelocitySourceEmitter = E->CollisionSpawnEmitter = -1;
    E->Initialize(2);
    E->Owner = Owner;
    Owner->Location = FVector(5, 6, 7);
    // Slot 1 of 2, to show that the record is written at the particle's own index. Place and speed
    // are compared with the particle itself, whatever the spawn made of them.
    E->SpawnParticle(1, 0.0f, 0, 0, FVector(0, 0, 0));
    const FParticleSparkData& S = E->Sparks(1);
    EXPECT_EQ(S.VisibleDelay, 0.25f);
    EXPECT_EQ(S.SegmentInterval, 0.04f);
    ExpectAt(S.SpawnLocation, E->Particles(1).Location, "location");
    ExpectAt(S.SpawnVelocity, E->Particles(1).Velocity, "velocity");
    // Out of the pool: nothing.
    E->SpawnParticle(2, 0.0f, 0, 0, FVector(0, 0, 0));
}

TEST_F(SparkEmitterTest, TrailsSampleThePathBackFromTheSparksAge)
{
    FSparkRecorder RI;
    E->Acceleration = FVector(0, 0, -100);
    // Samples step back from 0.12 by 0.05: 0.12, 0.07, 0.02, and then -0.03, which is held at 0 so
    // the trail never reaches behind the spawn point.
    Sparks(3, 1, {0}, 0.12f, 0.05f);
    ASSERT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 1);
    ASSERT_EQ(RI.Pulled.size(), 6u);
    // Ages (0.12, 0.07), (0.07, 0.02), (0.02, 0): P(t) = L0 + V0 t + G t^2.
    const FLOAT Ages[6] = {0.12f, 0.07f, 0.07f, 0.02f, 0.02f, 0.0f};
    // Vertices 2s and 2s + 1 are the ends of segment s. The later end of one segment has the age
    // of the first end of the next, which keeps the trail unbroken.
    for (INT v = 0; v < 6; v++)
    {
        const FLOAT t = Ages[v];
        // The acceleration term has no factor of one half: at age 0.07 the vertex is at Y 7 and Z
        // -0.49.
        ExpectAt(RI.Pulled[v].Position, FVector(0, 100 * t, -100 * t * t), "vertex " + std::to_string(v));
        EXPECT_EQ(RI.Pulled[v].U, (FLOAT)(v & 1)) << v;
        // V is the segment's index over the segment count, using whole-number division of v, so
        // both ends share it: 0, 1/3, 2/3. U alone tells the ends apart.
        EXPECT_FLOAT_EQ(RI.Pulled[v].V, (FLOAT)(v / 2) / 3.0f) << v;
        EXPECT_EQ(RI.Pulled[v].Color, FColor(200, 100, 50, 255)) << v;
    }

    // At age 0 the whole trail is the spawn point; after a second of
    // acceleration alone the spark is 100 units down, not 50.
    RI.Pulled.clear();
    Sparks(2, 1, {0}, 0.0f, 0.05f);
    ASSERT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 1);
    for (const FSparkVertex& V : RI.Pulled)
        ExpectAt(V.Position, FVector(0, 0, 0), "age 0");
    Sparks(2, 1, {0}, 1.0f, 0.05f);
    E->Sparks(0).SpawnVelocity = FVector(0, 0, 0);
    ASSERT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 1);
    // Vertex 0 is the newest end of the trail, at the spark's full age.
    ExpectAt(RI.Pulled[0].Position, FVector(0, 0, -100), "a second down");
}

TEST_F(SparkEmitterTest, LiveSparksDrawOneLineListOfTheirSegments)
{
    FSparkRecorder RI;
    E->DrawStyle = DS_Darken;
    Sparks(2, 5, {0, 2, 4}, 0.1f, 0.01f);
    ASSERT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 3);
    // The order of the calls matters as much as their values. Three sparks of two segments make 12
    // vertices of 32 bytes, which is 384, and 6 lines; both 5s are the index the recorder
    // returned.
    const std::vector<std::string> Want = {
        "SetTransform(0, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)",
        "EnableLighting(0, 1, 0, none, 0, 0 0 0 0)",
        "SetMaterial(" + FRecordingRenderInterface::MaterialText(Owner->ParticleMaterial) + ")",
        "SetDynamicStream(0, 384, 32)",
        "SetIndexBuffer(0)",
        "DrawPrimitive(4, 5, 6, 5, -1)",
    };
    EXPECT_EQ(RI.Calls, Want);
    // Only the live slots, in order.
    ASSERT_EQ(RI.Pulled.size(), 12u);
    // Four vertices a spark. Slots 0, 2 and 4 were spawned at X 0, 20 and 40, so a dead slot that
    // took room would break the steps of 20.
    for (INT k = 0; k < 3; k++)
        EXPECT_NEAR(RI.Pulled[4 * k].Position.X, 20.0f * (FLOAT)k, 1e-4f) << k;
    // The draw sets up the owner's shared material in place, so its state can still be read
    // afterwards.
    const UParticleMaterial& M = *Owner->ParticleMaterial;
    EXPECT_EQ(M.RenderMaterial, Texture);
    EXPECT_EQ(M.DrawStyle, DS_Darken);
    EXPECT_EQ(M.bBlendBetweenSubdivisions, 0);
    EXPECT_EQ(M.bParticleSwitch, 1);

    // In the owner's frame when relative.
    RI.Calls.clear();
    E->CoordinateSystem = PCS_Relative;
    Owner->Location = FVector(7, 8, 9);
    ASSERT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 3);
    // The owner's location fills the last row of the matrix, while the vertices themselves stay in
    // local space.
    EXPECT_EQ(RI.Calls[0], "SetTransform(0, 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1)");
}

TEST_F(SparkEmitterTest, NothingIsDrawnInTheGlowPassWithoutATextureOrWithoutLiveSparks)
{
    FSparkRecorder RI;
    Sparks(2, 3, {1}, 0.1f, 0.01f);
    // Even with a glow material set, sparks stay out of the glow pass.
    E->GlowMaterial = Texture;
    EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 1), 0);
    E->Texture = nullptr;
    EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 0);
    // Put back so that the dead particle is the only reason left for the next refusal.
    E->Texture = Texture;
    E->Particles(1).Flags = 0;
    EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI, 0), 0);
    // Calls was never cleared, so this covers all three attempts: not even a transform is set
    // before the emitter gives up.
    EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(SparkEmitterTest, TheBoxGrowsByTheSizeScaleAlone)
{
    // Large start sizes that would widen the box by 40 times the scale if they were counted.
    E->StartSizeRange = {{40, 40}, {40, 40}, {40, 40}};
    // With no particles the box is a point grown by its margin, so its width is twice the margin.
    E->Initialize(0);
    E->Owner = Owner;
    E->UpdateParticles(0.0f);
    EXPECT_TRUE(E->BoundingBox.IsValid);
    EXPECT_FLOAT_EQ(E->BoundingBox.Max.X - E->BoundingBox.Min.X, 2.0f * E->MaxSizeScale);
}
