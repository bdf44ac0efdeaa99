// Soft ropes and chains: building, the rope's tube, hits and their
// replication, the trace filters, the chain's relaxation and links; and the
// static rope's tube, drawing, stored form and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "core/XnPackage.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "render/scene/FDynamicActor.h"
#include "render/util/FLineBatcher.h"
#include "tests/fixtures/RecordBytes.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/softbody/SoftBodyFixture.h"
#include "world/XnActCol.h"

namespace
{
// Takes the place of GLog for as long as it lives and keeps each line instead of passing it on.
// Saved is set before the constructor's body replaces GLog, and the destructor puts it back, so
// two of these must end in the reverse order of their making. Declare it just before the calls
// whose lines are to be counted.
struct FRopeLog : FOutputDevice
{
    std::vector<std::string> Lines;
    FOutputDevice* Saved;
    FRopeLog() : Saved(GLog) { GLog = this; }
    ~FRopeLog() override { GLog = Saved; }
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};

// Compares each component by itself with an absolute tolerance, so large values need a larger one:
// the impulses of 1000 below are given 0.05.
void ExpectClose(const FVector& A, const FVector& B, const std::string& What, FLOAT Tolerance = 1e-3f)
{
    EXPECT_NEAR(A.X, B.X, Tolerance) << What;
    EXPECT_NEAR(A.Y, B.Y, Tolerance) << What;
    EXPECT_NEAR(A.Z, B.Z, Tolerance) << What;
}

// A rope (or chain) actor of N segments of Length at Location, built.
template <class T = AKvSBRopeActor>
T* BuiltRope(FSoftBodyFixture& F, INT N, FLOAT Length, FVector Location = FVector(0, 0, 0))
{
    // The counts, lengths and texture scales have to be in place before Build, which makes the
    // body from them. Build can refuse the count, so the actor returned may have a null SoftBody;
    // a test that goes on to use the body has to pass a count from 1 to SB_ROPE_MAX_SEGMENTS.
    T* Rope = F.Spawn<T>(Location);
    Rope->NumSegments = N;
    Rope->SegmentLength = Length;
    Rope->RopeRadius = 2.0f;
    Rope->TexUScale = 1.0f;
    Rope->TexVLength = 20.0f;
    Rope->Build();
    return Rope;
}

UKvSBRope* BodyOf(AKvSBRopeActor* Rope)
{
    // An unchecked cast: a null body stays null, and the caller must know that the body is a
    // rope's. The chain tests use SoftBody directly instead.
    return (UKvSBRope*)Rope->SoftBody;
}

// The recorded calls that start with Prefix.
INT CountCalls(const FRecordingRenderInterface& RI, const char* Prefix)
{
    INT Count = 0;
    // A search backwards from position 0 can only match at the very start, so this is a prefix
    // test, and its result adds 0 or 1. The prefix "DrawPrimitive" counts every draw, while
    // "DrawPrimitive(0, 1, 60," counts only draws with those first three arguments.
    for (const std::string& Call : RI.Calls)
        Count += Call.rfind(Prefix, 0) == 0;
    return Count;
}

// A render interface that keeps the colours of the lines a batcher draws.
struct FLineColours : FRecordingRenderInterface
{
    std::vector<FColor> Colours;
    // Reads the whole stream as FLineVertex, so it only suits draws made of lines. A line has two
    // vertices and therefore leaves two colours. The data is copied out during the call, and the
    // base class is still called so that Calls stays complete.
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        std::vector<FLineVertex> Lines(Stream->GetSize() / sizeof(FLineVertex));
        Stream->GetStreamData(Lines.data());
        for (const FLineVertex& V : Lines)
            Colours.push_back(V.Color);
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	The rope.
-----------------------------------------------------------------------------*/

TEST(SoftRope, BuildHangsItsVerticesDownMinusZ)
{
    FSoftBodyFixture F;
    AKvSBRopeActor* Rope = BuiltRope(F, 4, 10.0f);
    UKvSBRope* Body = BodyOf(Rope);
    ASSERT_NE(Body, nullptr);
    EXPECT_TRUE(Body->IsA(UKvSBRope::StaticClass()));
    EXPECT_EQ(Body->Actor, Rope);
    EXPECT_EQ(Body->Iterations, 1);
    EXPECT_EQ(Body->RodIterations, 8);
    EXPECT_EQ(Body->HitVertices[0], -1);
    EXPECT_EQ(Body->HitVertices[1], -1);
    EXPECT_EQ(Body->RenderVertices.GetCacheId() & 0xFF, 0xE1u);
    EXPECT_EQ(Body->RenderVertices.GetRevision(), 0);
    ASSERT_EQ(Body->Vertices.Num(), 5);
    for (INT k = 0; k <= 4; k++)
    {
        // Four segments need five vertices, 10 apart. Only vertex 0 is fixed, which is what the
        // rope hangs from, and V runs from 0 to 1 over the vertices whatever the segment length.
        EXPECT_EQ(Body->Vertices(k).Position, FVector(0, 0, -10.0f * k)) << k;
        EXPECT_EQ(Body->Vertices(k).IsFixed(), k == 0) << k;
        EXPECT_EQ(Body->Vertices(k).U, 0.0f);
        EXPECT_EQ(Body->Vertices(k).V, k / 4.0f);
    }
    ASSERT_EQ(Body->Rods.Num(), 4);
    for (INT k = 0; k < 4; k++)
    {
        EXPECT_EQ(Body->Rods(k).A, k);
        EXPECT_EQ(Body->Rods(k).B, k + 1);
        EXPECT_EQ(Body->Rods(k).Length, 10.0f);
    }

    // Counts the tube cannot hold make no body, with one line naming the
    // actor; a loaded rope remembers no hit.
    for (INT N : {0, -3, SB_ROPE_MAX_SEGMENTS + 1})
    {
        // A new log for each count, so the single line expected belongs to this rope alone.
        FRopeLog Log;
        AKvSBRopeActor* Bad = BuiltRope(F, N, 10.0f);
        EXPECT_EQ(Bad->SoftBody, nullptr) << N;
        ASSERT_EQ(Log.Lines.size(), 1u) << N;
        EXPECT_NE(Log.Lines[0].find(Bad->GetName()), std::string::npos);
    }
    // Made without Build, so the -1 has to come from construction. 0 could not stand for "no hit",
    // as it is the index of the top vertex.
    UKvSBRope* Loaded = ConstructObject<UKvSBRope>(UKvSBRope::StaticClass(), F.Level->GetOuter());
    EXPECT_EQ(Loaded->HitVertices[0], -1);
}

// The counts come from five rings of seven vertices (35) and two caps of a centre and six rim
// vertices (14), 49 in all. Each of the four segments has six sides of two triangles, 4 * 6 * 2 *
// 3 = 144 indices, and the two caps add 2 * 6 * 3 = 36, which gives 180.
TEST(SoftRope, TheTubeOfFourSegments)
{
    FSoftBodyFixture F;
    AKvSBRopeActor* Rope = BuiltRope(F, 4, 10.0f);
    UKvSBRope* Body = BodyOf(Rope);
    Body->UpdateBuffers();
    const TArray<FSBRenderVertex>& V = Body->RenderVertices.Vertices;
    const TArray<_WORD>& I = Body->RenderIndices.Indices;
    ASSERT_EQ(V.Num(), 49);
    ASSERT_EQ(I.Num(), 180);
    EXPECT_EQ(Body->RenderIndices.Revision, 1);
    EXPECT_EQ(Body->RenderVertices.Revision, 1);
    // The first side's two triangles, the start cap's first, the end cap's
    // last.
    const std::vector<INT> Expected = {0, 1, 7, 7, 1, 8};
    for (INT n = 0; n < 6; n++)
        EXPECT_EQ(I(n), Expected[n]) << n;
    // The start cap has its centre at 35 and its rim at 36 to 41; the end cap has its centre at 42
    // and its rim at 43 to 48. The last triangle closes the rim from 48 back to 43. The two caps
    // list their corners in opposite order because they face opposite ways.
    EXPECT_EQ(std::vector<INT>({I(144), I(145), I(146)}), std::vector<INT>({37, 36, 35}));
    EXPECT_EQ(std::vector<INT>({I(177), I(178), I(179)}), std::vector<INT>({48, 43, 42}));

    // Straight down -Z: ring vertex 0 lies the radius along +X, vertex 1
    // turned 60 degrees about the tangent; the seventh repeats the first.
    for (INT k = 0; k <= 4; k++)
    {
        const FVector P(0, 0, -10.0f * k);
        const std::string Ring = "ring " + std::to_string(k);
        ExpectClose(V(7 * k).Position, P + FVector(2, 0, 0), Ring);
        ExpectClose(V(7 * k).Normal, FVector(1, 0, 0), Ring);
        ExpectClose(V(7 * k + 1).Normal, FVector(0.5f, 0.8660254f, 0), Ring);
        // The seventh vertex lies where the first does but has U 1 instead of 0. Without it the
        // last side would run its texture backwards from 5/6 to 0.
        EXPECT_EQ(V(7 * k + 6).Position, V(7 * k).Position) << Ring;
        EXPECT_EQ(V(7 * k + 6).U, 1.0f) << Ring;
        EXPECT_NEAR(V(7 * k + 3).U, 0.5f, 1e-6f) << Ring;
        // V is the length along the rope over TexVLength, so ring 4 is at 40 / 20 = 2, the same
        // value the end cap's centre has below.
        EXPECT_NEAR(V(7 * k).V, 10.0f * k / 20.0f, 1e-6f) << Ring;
    }
    // The caps face away from the rope; their centres have U 0.
    const INT R = 35;
    for (INT s = 0; s < 7; s++)
    {
        ExpectClose(V(R + s).Normal, FVector(0, 0, 1), "start cap");
        ExpectClose(V(R + 7 + s).Normal, FVector(0, 0, -1), "end cap");
    }
    EXPECT_EQ(V(R).Position, FVector(0, 0, 0));
    EXPECT_EQ(V(R + 7).Position, FVector(0, 0, -40));
    EXPECT_EQ(V(R).U, 0.0f);
    EXPECT_EQ(V(R + 7).U, 0.0f);
    EXPECT_EQ(V(R + 7).V, 2.0f);
    // Rim vertices share the ring's positions but not its normals, which is why the caps have
    // vertices of their own. Rim vertex s is at the cap's centre + 1 + s, so R + 8 + 2 is the end
    // cap's rim vertex 2 and matches vertex 2 of ring 4, whose first index is 28.
    EXPECT_EQ(V(R + 1).Position, V(0).Position);
    EXPECT_EQ(V(R + 8 + 2).Position, V(28 + 2).Position);

    // A second update rebuilds the vertices only.
    Rope->Level->TimeSeconds = 0.0f;
    // V still refers to the live array, so the count of 49 afterwards shows that the vertices were
    // replaced and not appended. The indices depend only on the segment count and keep their
    // revision.
    Body->Update();
    EXPECT_EQ(Body->RenderIndices.Revision, 1);
    EXPECT_EQ(Body->RenderVertices.Revision, 2);
    EXPECT_EQ(V.Num(), 49);
}

// Moves the vertices by hand after the build, so that the tangent at ring 1 is known, and looks at
// one normal there: index 7 is the ring's vertex 0 and index 8 its vertex 1. When the rope doubles
// back, the incoming and outgoing directions cancel, so their sum gives no tangent. Vertex 0 would
// point along +X with either direction, so only vertex 1 can tell them apart.
TEST(SoftRope, RingFramesFollowTheirOwnTangent)
{
    struct Case
    {
        const char* What;
        std::vector<FVector> Points;
        INT Vertex;
        FVector Normal;
    };
    // Along X the reference axis is Z: A = (0, 1, 0), B = (0, 0, 1). At a
    // rope doubling back the incoming direction (-Z) holds: its ring's
    // second vertex turns toward +Y (the outgoing one's toward -Y).
    for (const Case& C : {Case{"along X", {FVector(0, 0, 0), FVector(10, 0, 0)}, 7, FVector(0, 0, 1)},
                          Case{"doubled back", {FVector(0, 0, 0), FVector(0, 0, -10), FVector(0, 0, 0)}, 8,
                               FVector(0.5f, 0.8660254f, 0)}})
    {
        FSoftBodyFixture F;
        // One segment fewer than points, so that the body has exactly one vertex for each point;
        // the buffers are not built when the two disagree.
        AKvSBRopeActor* Rope = BuiltRope(F, (INT)C.Points.size() - 1, 10.0f);
        UKvSBRope* Body = BodyOf(Rope);
        for (size_t i = 0; i < C.Points.size(); i++)
            Body->Vertices((INT)i).Position = C.Points[i];
        Body->UpdateBuffers();
        ExpectClose(Body->RenderVertices.Vertices(C.Vertex).Normal, C.Normal, C.What);
    }
}

TEST(SoftRope, DrawsBeforeItsFirstStepAndNotWhenItsCountChanged)
{
    FSoftBodyFixture F(FVector(0, 0, 100));
    AKvSBRopeActor* Rope = BuiltRope(F, 4, 10.0f, FVector(0, 0, 100));
    Rope->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("RopeSkin"));
    FDynamicActor Record(Rope);
    FRecordingRenderInterface RI;
    // Neither Update nor UpdateBuffers has run yet, so Render has to fill the buffers itself. The
    // 60 triangles are the tube's 180 indices over 3.
    BodyOf(Rope)->Render(&Record, nullptr, nullptr, &RI);
    ASSERT_FALSE(RI.Calls.empty());
    EXPECT_EQ(RI.Calls[0].rfind("SetTransform(0,", 0), 0u) << "the owner's transform first";
    EXPECT_NE(RI.Calls[0].find(" 0 0 100 1)"), std::string::npos) << RI.Calls[0];
    EXPECT_EQ(CountCalls(RI, "DrawPrimitive(0, 1, 60,"), 1);

    // The segment count no longer matches the vertices: nothing is built or
    // drawn, one line for the body.
    AKvSBRopeActor* Changed = BuiltRope(F, 4, 10.0f);
    Changed->Texture = Rope->Texture;
    // Changed only after the build: the body still has five vertices where nine segments would
    // need ten. Render and UpdateBuffers both meet the mismatch below, yet one line is expected,
    // so the body has to remember that it has reported it.
    Changed->NumSegments = 9;
    FRopeLog Log;
    FDynamicActor Other(Changed);
    RI.Calls.clear();
    BodyOf(Changed)->Render(&Other, nullptr, nullptr, &RI);
    BodyOf(Changed)->UpdateBuffers();
    EXPECT_EQ(BodyOf(Changed)->RenderVertices.Vertices.Num(), 0);
    EXPECT_EQ(CountCalls(RI, "DrawPrimitive"), 0);
    EXPECT_EQ(Log.Lines.size(), 1u);
}

TEST(SoftRope, RelevantWhenTheLineToItsMiddleIsClear)
{
    FSoftBodyFixture F;
    AKvSBRopeActor* Rope = BuiltRope(F, 5, 10.0f, FVector(0, 0, 100));
    // The middle is 20 below the top (5 / 2 segments).
    EXPECT_TRUE(Rope->IsNetRelevantFor(nullptr, nullptr, FVector(200, 0, 80)));
    // The line at height 80 passes x 90 to 110 inside this box, which spans heights 70 to 85. The
    // same query was clear before the box was added, so the box alone makes the difference.
    F.AddSolid(FBox(FVector(90, -50, 70), FVector(110, 50, 85)));
    F.Level->Model = F.Model;
    EXPECT_FALSE(Rope->IsNetRelevantFor(nullptr, nullptr, FVector(200, 0, 80)));
    // From height 100 down to the middle at 80 the line is at 89 to 91 where it crosses x 90 to
    // 110, over the box's top at 85.
    EXPECT_TRUE(Rope->IsNetRelevantFor(nullptr, nullptr, FVector(200, 0, 100))) << "the top is not tested";
}

/*-----------------------------------------------------------------------------
	Hits.
-----------------------------------------------------------------------------*/

TEST(SoftRopeHits, LineCheckTakesTheFirstRodInReach)
{
    FSoftBodyFixture F(FVector(0, 0, 100));
    AKvSBRopeActor* Rope = BuiltRope(F, 4, 10.0f, FVector(100, 0, 100));
    Rope->CollisionRadius = 3.0f;
    UKvSBRope* Body = BodyOf(Rope);
    // The bounds have to be brought up to date before any trace, because a trace that misses the
    // box is turned away before the rods are looked at. The rope hangs from height 100 to 60, so
    // the first trace, at 300, returns 1 for a miss and leaves HitVertices alone.
    Body->UpdateBounds();

    FCheckResult Hit;
    EXPECT_EQ(Body->LineCheck(Hit, nullptr, FVector(150, 0, 300), FVector(50, 0, 300), FVector(0, 0, 0), 0, 0), 1)
        << "above the box";
    EXPECT_EQ(Body->HitVertices[0], -1);

    // A trace along Z through the rope passes every rod: the first wins.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(101, 0, 40), FVector(101, 0, 120), FVector(1, 0, 0), 0, 0), 0);
    EXPECT_EQ(Body->HitVertices[0], 0);
    EXPECT_EQ(Body->HitVertices[1], 1);
    EXPECT_EQ(Hit.Actor, Rope);
    EXPECT_EQ(Hit.Primitive, Body);
    ExpectClose(Hit.Location, FVector(100, 0, 95), "the rod's middle");
    ExpectClose(Hit.Normal, FVector(0, 0, 1), "against the trace");
    EXPECT_NEAR(Hit.Time, std::sqrt(1.0f + 25.0f * 25.0f) / 80.0f, 1e-5f) << "the middle's distance over the trace's";

    // Across the lower rods only, near the end of rod 2: its middle counts.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(100, 50, 71), FVector(100, -50, 71), FVector(0, 0, 0), 0, 0), 0);
    EXPECT_EQ(Body->HitVertices[0], 2);
    EXPECT_NEAR(Hit.Time, std::sqrt(50.0f * 50.0f + 4.0f * 4.0f) / 100.0f, 1e-5f);

    // A trace of no length through a rod's middle: time 1, no normal.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(100, 0, 95), FVector(100, 0, 95), FVector(0, 0, 0), 0, 0), 0);
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Hit.Normal, FVector(0, 0, 0));
}

// Runs the same hit in each net mode. A hit takes two steps: a line check leaves the rod's two
// vertices in HitVertices, then BulletHit pushes them and clears the pair, so one trace cannot
// push twice. The test writes the pair itself in place of the trace. All four modes push the rod,
// but only 1 and 2 also send the hit on.
TEST(SoftRopeHits, BulletHitsPushTheRodAndServersReplicate)
{
    for (BYTE NetMode : {0, 1, 2, 3})
    {
        FSoftBodyFixture F;
        F.Info->NetMode = NetMode;
        AKvSBRopeActor* Rope = BuiltRope(F, 3, 10.0f);
        Rope->Rotation = FRotator(0, 16384, 0);
        UKvSBRope* Body = BodyOf(Rope);
        Body->SmoothDeltaTime = 0.5f;
        // Set away from 1 to show that it has no part in this hit: the push is 500 / 0.5 = 1000,
        // not 3000.
        Body->AttachedHitScale = 3.0f;
        Body->BulletHit(FVector(1, 0, 0));
        for (const FSBVertex& V : Body->Vertices)
            EXPECT_EQ(V.Impulse, FVector(0, 0, 0)) << "no rod remembered";
        // The event list is global and modes 1 and 2 each leave an entry in it, so this also
        // relies on the list being empty again for each new fixture.
        EXPECT_TRUE(GSoftBodyEvents.empty());

        Body->HitVertices[0] = 1;
        Body->HitVertices[1] = 2;
        // The yaw of 16384 is a quarter turn, which carries the owner's X onto world Y; world X is
        // then the owner's -Y. The impulses are kept in the owner's space, so a world direction
        // has to be turned back before it is stored.
        Body->BulletHit(FVector(1, 0, 0));
        // Along world X is along the owner's -Y; 500 long, over the step.
        for (INT k : {1, 2})
            ExpectClose(Body->Vertices(k).Impulse, FVector(0, -1000, 0), "vertex " + std::to_string(k), 0.05f);
        EXPECT_EQ(Body->Vertices(3).Impulse, FVector(0, 0, 0));
        EXPECT_EQ(Body->HitVertices[0], -1);
        EXPECT_EQ(Body->HitVertices[1], -1);
        if (NetMode == 1 || NetMode == 2)
        {
            ASSERT_EQ(GSoftBodyEvents.size(), 1u);
            EXPECT_EQ(GSoftBodyEvents[0].rfind("ReplicateBulletHit (", 0), 0u);
            // The last four characters are the two vertex indices, which shows that they are sent
            // although HitVertices has already been cleared by now. This works for indices of one
            // digit only.
            EXPECT_EQ(GSoftBodyEvents[0].substr(GSoftBodyEvents[0].size() - 4), " 1 2");
        }
        else
            EXPECT_TRUE(GSoftBodyEvents.empty()) << (INT)NetMode;
    }
}

// PreNetReceive notes the current BulletHitID in a global, the update then overwrites the actor's
// fields, and PostNetReceive replays the hit if the number differs. The two calls must therefore
// enclose one actor's update, in that order, with no other rope's in between.
TEST(SoftRopeHits, ANetworkUpdateReplaysAChangedHitOnce)
{
    FSoftBodyFixture F;
    AKvSBRopeActor* Rope = BuiltRope(F, 3, 10.0f);
    UKvSBRope* Body = BodyOf(Rope);
    Body->SmoothDeltaTime = 1.0f;
    struct Case
    {
        BYTE Before, After;
        INT A, B;
        bool bReplays;
    };
    // The step from 255 to 0 is the byte's number wrapping round, so the test has to be for a
    // different number and not a larger one. The -1 in that case stands for no vertex: only vertex
    // 3 may be pushed.
    for (const Case& C : {Case{4, 4, 1, 2, false}, Case{4, 5, 1, 2, true}, Case{255, 0, -1, 3, true}})
    {
        // The impulses are cleared for each case, as a push left from the one before would hide
        // whether this one replayed.
        for (FSBVertex& V : Body->Vertices)
            V.Impulse = FVector(0, 0, 0);
        Rope->BulletHitID = C.Before;
        Rope->PreNetReceive();
        EXPECT_EQ(GBulletHitID2, C.Before);
        Rope->BulletHitID = C.After;
        Rope->BulletHitVertices[0] = C.A;
        Rope->BulletHitVertices[1] = C.B;
        Rope->BulletHitImpulse = FVector(0, 7, 0);
        Rope->PostNetReceive();
        for (INT k = 0; k < 4; k++)
            EXPECT_EQ(Body->Vertices(k).Impulse.Y, C.bReplays && (k == C.A || k == C.B) ? 7.0f : 0.0f)
                << (INT)C.After << " vertex " << k;
    }
    EXPECT_TRUE(GSoftBodyEvents.empty()) << "a replay is not replicated again";
}

// Each row sets one actor up and asks one question. 0x2000 is enough without a body, while
// 0x400000 needs one. For 0x8000 the rope goes by bAcceptsProjectors, but the chain agrees with
// that flag off. The flag 0x1 is none of the three, and there only the chain with a body says yes,
// when the source is a bullet and bProjTarget is set.
TEST(SoftRopeHits, TraceFilters)
{
    FSoftBodyFixture F;
    AKvSBRopeActor* Rope = F.Spawn<AKvSBRopeActor>();
    AKvSBChainActor* Chain = F.Spawn<AKvSBChainActor>();
    // Only its class is asked.
    AActor* Bullet = ConstructObject<AActor>(AKvAbstractBullet::StaticClass(), F.Level->GetOuter());
    AActor* Other = F.Spawn();
    struct Case
    {
        const char* What;
        AKvSBRopeActor* Actor;
        bool bBody;
        DWORD Flags;
        AActor* Source;
        bool bProjTarget;
        bool bExpected;
    };
    const DWORD AllHits = 0x2000, Projectors = 0x8000, Bullets = 0x400000;
    for (const Case& C : {
             Case{"rope, 0x2000, no body", Rope, false, AllHits, nullptr, false, true},
             Case{"rope, body, 0x400000", Rope, true, Bullets, nullptr, false, true},
             Case{"rope, no body, 0x400000", Rope, false, Bullets, nullptr, true, false},
             Case{"rope, body, 0x8000 (projector flag off)", Rope, true, Projectors, nullptr, false, false},
             Case{"rope, body, no flag", Rope, true, 0x1, Bullet, true, false},
             Case{"chain, 0x8000, no body", Chain, false, Projectors, nullptr, false, true},
             Case{"chain, no body, 0x400000", Chain, false, Bullets, nullptr, true, false},
             Case{"chain, body, 0x400000", Chain, true, Bullets, nullptr, false, true},
             Case{"chain, body, bullet, proj target", Chain, true, 0x1, Bullet, true, true},
             Case{"chain, body, bullet, no proj target", Chain, true, 0x1, Bullet, false, false},
             Case{"chain, body, other source", Chain, true, 0x1, Other, true, false},
         })
    {
        // Any body will do, as these rows only depend on whether there is one.
        C.Actor->SoftBody = C.bBody ? F.Body : nullptr;
        C.Actor->bProjTarget = C.bProjTarget;
        C.Actor->bAcceptsProjectors = 0;
        EXPECT_EQ(C.Actor->ShouldTrace(C.Source, C.Flags), C.bExpected) << C.What;
    }
    Rope->SoftBody = F.Body;
    Rope->bAcceptsProjectors = 1;
    EXPECT_TRUE(Rope->ShouldTrace(nullptr, Projectors)) << "the projector flag";
}

/*-----------------------------------------------------------------------------
	The chain.
-----------------------------------------------------------------------------*/

namespace
{
// Two rods down a chain of three free vertices too far apart, relaxed with
// the 1 : 4 share in pass Biased only.
std::vector<FVector> RelaxedChain(INT Passes, INT Biased)
{
    // Works out the expected positions independently of the body. E is the part of the rod's
    // length that is too much. In an even pass rod 0 is 20 long, E is 0.5 and its ends move 5
    // each, to -5 and -15. Rod 1 then starts from the moved vertex, is 25 long, and ends at -22.5
    // and -32.5. The rods must therefore be taken from the top down, each using the result of the
    // one before.
    FVector P[3] = {FVector(0, 0, 0), FVector(0, 0, -20), FVector(0, 0, -40)};
    for (INT Pass = 0; Pass < Passes; Pass++)
        for (INT r = 0; r < 2; r++)
        {
            const FVector D = P[r + 1] - P[r];
            const FLOAT E = (D.Size() - 10.0f) / D.Size();
            P[r] += D * E * (Pass == Biased ? 0.2f : 0.5f);
            P[r + 1] -= D * E * (Pass == Biased ? 0.8f : 0.5f);
        }
    return {P[0], P[1], P[2]};
}
} // namespace

// The biased pass is the pass count halved and rounded down: 4 of 8, 0 of 1, 1 of 2 and 1 of 3.
// With a single pass it is the only one, and the three vertices end at -2, -15.6 and -25.6.
TEST(SoftChain, TheMiddlePassIsBiasedDownTheChain)
{
    struct Case
    {
        INT Passes, Biased;
    };
    for (const Case& C : {Case{8, 4}, Case{1, 0}, Case{2, 1}, Case{3, 1}})
    {
        FSoftBodyFixture F;
        AKvSBChainActor* Chain = BuiltRope<AKvSBChainActor>(F, 2, 10.0f);
        UKvSoftBody* Body = Chain->SoftBody;
        ASSERT_TRUE(Body->IsA(UKvSBChain::StaticClass()));
        // Build fixes the top vertex, and a rod with a fixed end gives the whole correction to the
        // other. Clearing the flags frees it so that the shares apply to both rods.
        Body->Vertices(0).Flags = 0;
        Body->Vertices(1).Position = FVector(0, 0, -20);
        Body->Vertices(2).Position = FVector(0, 0, -40);
        Body->RodIterations = C.Passes;
        Body->Normalize();
        const std::vector<FVector> Expected = RelaxedChain(C.Passes, C.Biased);
        for (INT k = 0; k < 3; k++)
            ExpectClose(Body->Vertices(k).Position, Expected[k], std::to_string(C.Passes) + " passes", 1e-4f);
        // Another biased pass would end elsewhere.
        const INT Wrong = C.Passes == 1 ? -1 : (C.Biased + 1) % C.Passes;
        EXPECT_GT((RelaxedChain(C.Passes, Wrong)[1] - Expected[1]).Size(), 1e-3f) << C.Passes;
    }

    // A fixed end: the free one takes the whole correction; coincident ends
    // move the free one 0.1 along X.
    FSoftBodyFixture F;
    AKvSBChainActor* Chain = BuiltRope<AKvSBChainActor>(F, 1, 10.0f);
    UKvSoftBody* Body = Chain->SoftBody;
    Body->Vertices(1).Position = FVector(0, 0, -30);
    Body->Normalize();
    ExpectClose(Body->Vertices(1).Position, FVector(0, 0, -10), "fixed top");
    // One pass only, since a second would find the rod 0.1 long and push the vertex on toward 10.
    // Coincident ends have no direction to correct along, hence the fixed step along X.
    Body->RodIterations = 1;
    Body->Vertices(1).Position = FVector(0, 0, 0);
    Body->Normalize();
    EXPECT_EQ(Body->Vertices(1).Position, FVector(0.1f, 0, 0));
    EXPECT_EQ(Body->Vertices(0).Position, FVector(0, 0, 0));
}

// The chain has a single rod, so the matrix left in the record after Render is that of its only
// link. The matrix rows are the link's axes: Z points from the lower vertex to the upper, and Y is
// Z cross X, as in the second case, where (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
TEST(SoftChain, LinksAreDrawnAsTheLinkMesh)
{
    FSoftBodyFixture F;
    AKvSBChainActor* Chain = BuiltRope<AKvSBChainActor>(F, 1, 10.0f);
    UKvSoftBody* Body = Chain->SoftBody;
    Chain->LinkMesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Level->GetOuter());
    UStaticMesh* Before = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Level->GetOuter());
    struct Case
    {
        const char* What;
        FVector Second;
        FVector X, Y, Z;
    };
    // Z up the chain; X from (1, 0, 0), or (0, 1, 0) when Z lies along X;
    // coincident vertices stand the link up.
    for (const Case& C : {Case{"hanging", FVector(0, 0, -10), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
                          Case{"along X", FVector(-10, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(1, 0, 0)},
                          Case{"coincident", FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)}})
    {
        Body->Vertices(1).Position = C.Second;
        // Starts from a mesh other than the link's, so that the null expected after the draw shows
        // that Render wrote the field.
        Chain->StaticMesh = Before;
        FDynamicActor Record(Chain);
        FRecordingRenderInterface RI;
        Body->Render(&Record, nullptr, nullptr, &RI);
        EXPECT_EQ(Chain->StaticMesh, nullptr) << C.What;
        const FMatrix& M = Record.LocalToWorld;
        ExpectClose(FVector(M.M[0][0], M.M[0][1], M.M[0][2]), C.X, std::string(C.What) + ": X");
        ExpectClose(FVector(M.M[1][0], M.M[1][1], M.M[1][2]), C.Y, std::string(C.What) + ": Y");
        ExpectClose(FVector(M.M[2][0], M.M[2][1], M.M[2][2]), C.Z, std::string(C.What) + ": Z");
    }

    // Without a mesh: one line per rod, grey, dark red when selected.
    Chain->LinkMesh = nullptr;
    // Made before bSelected is set and used for both draws, so the colour has to follow the
    // selection at the time of drawing.
    FDynamicActor Record(Chain);
    for (BYTE bSelected : {0, 1})
    {
        Chain->bSelected = bSelected;
        FLineColours RI;
        Body->Render(&Record, nullptr, nullptr, &RI);
        // One rod is one line, and its two ends give two colours.
        ASSERT_EQ(RI.Colours.size(), 2u);
        const FColor Expected = bSelected ? FColor(128, 0, 0, 255) : FColor(20, 20, 20, 255);
        EXPECT_EQ(RI.Colours[0], Expected);
        EXPECT_EQ(RI.Calls[0].rfind("SetTransform(0,", 0), 0u);
    }
}

/*-----------------------------------------------------------------------------
	The static rope.
-----------------------------------------------------------------------------*/

namespace
{
// NumSegments has to be set before Spawned, which makes the rope with one point more than its
// segments. The points are overwritten afterwards, which is in time because the buffers are first
// built by a draw or by UpdateBuffers. Points must not be empty, or the count would be -1.
AKvRopeActor* StaticRope(FSoftBodyFixture& F, const std::vector<FVector>& Points)
{
    AKvRopeActor* Actor = F.Spawn<AKvRopeActor>();
    Actor->RopeRadius = 3.0f;
    Actor->TexUScale = 2.0f;
    Actor->TexVLength = 10.0f;
    Actor->NumSegments = (INT)Points.size() - 1;
    Actor->Spawned();
    for (size_t i = 0; i < Points.size(); i++)
        Actor->Rope->Points[i] = Points[i];
    return Actor;
}
} // namespace

// Checks one vertex for each way a ring's frame is chosen; Vertex / 7 is its ring. Ten degrees off
// vertical is already enough to use Z as up, and the normal then tilts with the rope to stay
// square to it. In the coincident case the first ring has no direction, so its normals are zero
// and its vertices all lie on the point itself.
TEST(StaticRope, RingFrames)
{
    const FLOAT Lean = 10.0f * 3.14159265f / 180.0f;
    struct Case
    {
        const char* What;
        std::vector<FVector> Points;
        INT Vertex;
        FVector Normal;
    };
    // Vertical: up (1, 0, 0), ring vertex 0 along +X. Leaning 10 degrees
    // toward Y: up (0, 0, 1). Doubled back at point 1: the incoming
    // direction (vertex 1 shows the side). Coincident first points: a
    // collapsed ring.
    for (const Case& C :
         {Case{"vertical", {FVector(0, 0, 0), FVector(0, 0, -10)}, 0, FVector(1, 0, 0)},
          Case{"leaning", {FVector(0, 0, 0), FVector(0, 10 * std::sin(Lean), -10 * std::cos(Lean))}, 0,
               FVector(0, std::cos(Lean), std::sin(Lean))},
          Case{"doubled back", {FVector(0, 0, 0), FVector(0, 0, -10), FVector(0, 0, 0)}, 8, FVector(0.5f, 0.8660254f, 0)},
          Case{"coincident", {FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, -10)}, 3, FVector(0, 0, 0)}})
    {
        FSoftBodyFixture F;
        AKvRopeActor* Actor = StaticRope(F, C.Points);
        Actor->Rope->UpdateBuffers(Actor);
        const TArray<FSBRenderVertex>& V = Actor->Rope->RenderVertices.Vertices;
        // Seven vertices for each point and 36 indices for each segment leave nothing over for
        // caps, unlike the soft rope's tube.
        ASSERT_EQ(V.Num(), 7 * (INT)C.Points.size()) << C.What;
        EXPECT_EQ(Actor->Rope->RenderIndices.Indices.Num(), 36 * ((INT)C.Points.size() - 1));
        ExpectClose(V(C.Vertex).Normal, C.Normal, C.What);
        ExpectClose(V(C.Vertex).Position, C.Points[C.Vertex / 7] + C.Normal * 3.0f, C.What);
        EXPECT_EQ(V(6).U, 2.0f);
        EXPECT_EQ(V(6).Position, V(0).Position);
        // Two of six sides round, times the TexUScale of 2, is about 0.667. V goes by the actual
        // distance between points, so it is 10 / 10 = 1 at the second ring, or 0 when the first
        // two points coincide.
        EXPECT_NEAR(V(2).U, 2 * 0.1666667f * 2.0f, 1e-6f);
        EXPECT_EQ(V(0).V, 0.0f);
        EXPECT_NEAR(V(7).V, (C.Points[1] - C.Points[0]).Size() / 10.0f, 1e-6f);
    }
}

TEST(StaticRope, DrawnOnceBuiltAndItsViews)
{
    FSoftBodyFixture F;
    AKvRopeActor* Actor = StaticRope(F, {FVector(0, 0, 0), FVector(0, 10, -5), FVector(0, 20, 0)});
    EXPECT_TRUE(Actor->bHasRope);
    EXPECT_EQ(Actor->GetPrimitive(), Actor->Rope);
    Actor->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("Hemp"));
    FDynamicActor Record(Actor);
    FRecordingRenderInterface RI;
    // The first draw builds the buffers: two segments of 12 triangles are the 24 drawn. The second
    // draw must find them built and leave both revisions at 1.
    Actor->Rope->Render(&Record, nullptr, nullptr, &RI);
    EXPECT_EQ(Actor->Rope->RenderVertices.Revision, 1);
    EXPECT_EQ(CountCalls(RI, "SetMaterial(Texture Hemp)"), 1);
    EXPECT_EQ(CountCalls(RI, "SetCullMode(0)"), 1);
    EXPECT_EQ(CountCalls(RI, "DrawPrimitive(0, 1, 24, -1, -1)"), 1);
    Actor->Rope->Render(&Record, nullptr, nullptr, &RI);
    EXPECT_EQ(Actor->Rope->RenderVertices.Revision, 1) << "the second draw does not rebuild";
    EXPECT_EQ(Actor->Rope->RenderIndices.Revision, 1);

    // No segment: nothing drawn. No rope: the engine's primitive.
    AKvRopeActor* Point = StaticRope(F, {FVector(0, 0, 0)});
    RI.Calls.clear();
    FDynamicActor PointRecord(Point);
    Point->Rope->Render(&PointRecord, nullptr, nullptr, &RI);
    EXPECT_EQ(CountCalls(RI, "DrawPrimitive"), 0);
    Point->Rope = nullptr;
    EXPECT_EQ(Point->GetPrimitive(), F.Engine->DefaultPrimitive);
}

TEST(StaticRope, StoredFormAndBounds)
{
    FSoftBodyFixture F;
    std::vector<FVector> Points;
    // Each component grows at its own rate, so swapped components or shifted points would show
    // after loading.
    for (INT i = 0; i < 12; i++)
        Points.push_back(FVector(i, 2.0f * i, -3.0f * i));
    AKvRopeActor* Actor = StaticRope(F, Points);
    Actor->Rope->BoundingBox = FBox(FVector(-1, -2, -3), FVector(1, 2, 3));

    FRecordWriter Writer;
    Actor->Rope->Serialize(Writer);
    const TArray<BYTE> Stored = Writer.Bytes;
    // A rope made with 4 segments takes exactly the stored 12 points.
    UKvRope* Small = new (F.Level->GetOuter()) UKvRope(4);
    {
        FRecordReader Reader(Stored);
        Small->Serialize(Reader);
        EXPECT_FALSE(Reader.ErrorFlag);
        // Ending exactly at the last byte shows that the stored count, and not the 4 the rope was
        // made with, decided how many points were read.
        EXPECT_EQ(Reader.Offset, Stored.Num());
    }
    ASSERT_EQ(Small->NumSegments, 11);
    for (INT i = 0; i < 12; i++)
        EXPECT_EQ(Small->Points[i], Points[i]) << i;
    EXPECT_EQ(Small->BoundingBox.Max, FVector(1, 2, 3));

    // A stored count below 0 or above 9,361 fails the load.
    INT CountAt = -1;
    for (INT i = 0; i + 4 <= Stored.Num() && CountAt < 0; i++)
        if (std::memcmp(&Stored(i), &Small->NumSegments, 4) == 0 && std::memcmp(&Stored(i + 4), &Points[0].X, 4) == 0)
            CountAt = i;
    ASSERT_GE(CountAt, 0);
    // The upper limit fits seven vertices a ring: 9,361 segments have 9,362 rings and 65,534
    // vertices, while one more ring would make 65,541, beyond the 65,535 a 16-bit index can reach.
    for (INT Bad : {-1, ROPE_MAX_SEGMENTS + 1})
    {
        TArray<BYTE> Damaged = Stored;
        std::memcpy(&Damaged(CountAt), &Bad, 4);
        FRecordReader Reader(Damaged);
        EXPECT_THROW(Small->Serialize(Reader), const char*) << Bad;
    }

    // The collision box holds the stored box's corners placed by the owner.
    Actor->Location = FVector(100, 0, 0);
    // A quarter turn takes (x, y) to (-y, x), so the box's Y range of -2 to 2 becomes X 98 to 102
    // and its X range becomes Y -1 to 1. The turned minimum has the larger X, so the bounds must
    // be gathered anew from the placed corners. The render box stays in the owner's space.
    Actor->Rotation = FRotator(0, 16384, 0);
    const FBox World = Actor->Rope->GetCollisionBoundingBox(Actor);
    ExpectClose(World.Min, FVector(98, -1, -3), "min");
    ExpectClose(World.Max, FVector(102, 1, 3), "max");
    EXPECT_EQ(Actor->Rope->GetRenderBoundingBox(Actor).Max, FVector(1, 2, 3));
}
