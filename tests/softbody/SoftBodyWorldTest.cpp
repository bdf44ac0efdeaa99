// The soft body toward the world: attached actors, hits and explosions,
// bounds, drawing, the soft-body actor and the attachment actor, and
// collision with actors and static shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/XnTexture.h"
#include "render/scene/FDynamicActor.h"
#include "render/FRawIndexBuffer.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tests/softbody/SoftBodyFixture.h"

namespace
{
// A body whose shape fills its buffers with one triangle and counts it.
class UTestShapeBody : public UKvSoftBody
{
    DECLARE_ENGINE_CLASS(UTestShapeBody, UKvSoftBody, 0, SoftBodyTest)
public:
    // The buffers live in the body itself, so a test can pass them to RenderBuffer and see them
    // filled through UpdateBuffers.
    FSBRenderVertexBuffer RenderVertices;
    FRawIndexBuffer RenderIndices;
    INT Fills = 0;
    INT Removals = 0;
    UTestShapeBody() {}
    explicit UTestShapeBody(AKvSoftBodyActor* Owner) : UKvSoftBody(Owner) {}
    // Appends without emptying first: a second call would leave six vertices and six indices. The
    // drawing test therefore sees a needless refill both in Fills and in the buffer sizes the
    // device is given.
    void UpdateBuffers() override
    {
        Fills++;
        for (INT i = 0; i < 3; i++)
        {
            // Placement new on an engine array appends one default-constructed element and returns
            // its place, so the three vertices get indices 0, 1 and 2.
            new (RenderVertices.Vertices) FSBRenderVertex();
            RenderIndices.Indices.AddItem((_WORD)i);
        }
    }
    void RemoveAttachment(AActor* Actor) override
    {
        // Counted before the base class looks for the actor, so a request for an actor that is not
        // attached counts too.
        Removals++;
        UKvSoftBody::RemoveAttachment(Actor);
    }
};

// A soft-body actor that counts its builds.
class ATestShapeActor : public AKvSoftBodyActor
{
    DECLARE_ENGINE_CLASS(ATestShapeActor, AKvSoftBodyActor, 0, SoftBodyTest)
public:
    INT Builds = 0;
    ATestShapeActor() {}
    // Only counts and creates no body, so after a Tick the actor still has none and GetPrimitive
    // can be checked in that state.
    void Build() override { Builds++; }
};

// The direction of the actor's X axis.
FVector XAxisOf(const AActor* Actor)
{
    return Actor->Rotation.Vector();
}

// Compares component by component, so a failure names the axis that is off. Directions that went
// through a rotator need the tolerance: its angles are whole units of 65536 to a turn, about
// 0.0001 radian each.
void ExpectNear(const FVector& A, const FVector& B, FLOAT Tolerance, const char* What)
{
    EXPECT_NEAR(A.X, B.X, Tolerance) << What;
    EXPECT_NEAR(A.Y, B.Y, Tolerance) << What;
    EXPECT_NEAR(A.Z, B.Z, Tolerance) << What;
}
} // namespace

IMPLEMENT_CLASS(UTestShapeBody)
IMPLEMENT_CLASS(ATestShapeActor)

TEST(SoftBodyAttachments, TheActorTakesItsVertexAndAxes)
{
    FSoftBodyFixture F(FVector(100, 0, 200));
    UKvSoftBody* B = F.Body;
    // Vertex 1 is the anchor of the attachments below. Seen from it, vertex 2 lies along +Y and
    // vertex 3 along +X, so each X index has a direction that is easy to tell from the others.
    B->AddVertex(VERTEXFLAG_Fixed, FVector(0, 0, 0), 0, 0);
    B->AddVertex(VERTEXFLAG_Fixed, FVector(0, 0, -50), 0, 0);
    B->AddVertex(VERTEXFLAG_Fixed, FVector(0, 40, -50), 0, 0);
    B->AddVertex(VERTEXFLAG_Fixed, FVector(30, 0, -50), 0, 0);
    struct Case
    {
        INT XVertex;
        FVector X;
    };
    // -3: from vertex 3 toward the anchor; 4, -4 and the most negative
    // index (stored): outside, the default (reversed for a negative index);
    // 0: the default.
    for (const Case& C : {Case{3, FVector(1, 0, 0)}, Case{-3, FVector(-1, 0, 0)}, Case{2, FVector(0, 1, 0)},
                          Case{4, FVector(1, 0, 0)}, Case{-4, FVector(-1, 0, 0)}, Case{0, FVector(1, 0, 0)},
                          Case{-2147483647 - 1, FVector(-1, 0, 0)}})
    {
        ALevelTestActor* Lamp = F.Spawn(FVector(0, 0, 0));
        // Each case starts with an empty list, so only its own lamp is attached when
        // UpdateAttachments runs.
        B->Attachments.Reset();
        B->AddAttachment(Lamp, 1, C.XVertex, 0);
        B->UpdateAttachments();
        // The anchor's (0, 0, -50) is in the owner's frame; with the owner at (100, 0, 200) it
        // gives (100, 0, 150) in the world. The X index has no part in the location, so all the
        // cases share this value.
        EXPECT_EQ(Lamp->Location, FVector(100, 0, 150)) << C.XVertex;
        EXPECT_EQ(Lamp->Base, F.Owner);
        // The temporary string lives until the end of this full expression, so the pointer is
        // still valid while ExpectNear uses it.
        ExpectNear(XAxisOf(Lamp), C.X, 1e-3f, std::to_string(C.XVertex).c_str());
    }

    // An anchor outside the body (from script) is skipped.
    ALevelTestActor* Lost = F.Spawn(FVector(7, 7, 7));
    B->Attachments.Reset();
    // Put in the list directly, with anchor 9 where the body has only vertices 0 to 3. Both
    // UpdateAttachments and AttachedHit must check the index before they use it.
    B->Attachments.AddItem(FSBAttachment{Lost, 9, 0, 0});
    B->UpdateAttachments();
    EXPECT_EQ(Lost->Location, FVector(7, 7, 7));
    B->AttachedHit(Lost, FVector(1, 1, 1));
    for (const FSBVertex& V : B->Vertices)
        EXPECT_EQ(V.Impulse, FVector(0, 0, 0));

    // X along Z: Z's X and Y are swapped before the cross products.
    ALevelTestActor* Sign = F.Spawn();
    B->Attachments.Reset();
    B->bAttachZAlongX = 1;
    // Vertex 3 gives X = (1, 0, 0), the same direction Z has with bAttachZAlongX set. The cross
    // product of two parallel vectors is zero and could give no third axis, hence the swap.
    B->AddAttachment(Sign, 1, 3, 0);
    B->UpdateAttachments();
    ExpectNear(XAxisOf(Sign), FVector(1, 0, 0), 1e-3f, "parallel axes");
    // Turns the local Z axis by the actor's rotation, which shows where Z ended up; XAxisOf alone
    // could not tell a wrong roll about X.
    const FVector Z = FRotationMatrix(Sign->Rotation).TransformNormal(FVector(0, 0, 1));
    ExpectNear(Z, FVector(0, 1, 0), 1e-3f, "Z's (1, 0, 0) became (0, 1, 0)");
}

TEST(SoftBodyHits, AttachedHitPushesTheAnchor)
{
    FSoftBodyFixture F;
    F.BuildChain(3);
    // A yaw of 16384 is a quarter turn, so a push along the world's X does not lie on the owner's
    // X. An impulse stored without the change of frame would fail the check below.
    F.Owner->Rotation = FRotator(0, 16384, 0);
    ALevelTestActor* Lamp = F.Spawn();
    F.Body->AddAttachment(Lamp, 2, 0, 0);
    F.Body->AttachedHitScale = 2.0f;
    F.Body->SmoothDeltaTime = 0.5f;
    F.Body->AttachedHit(nullptr, FVector(10, 0, 0));
    F.Body->AttachedHit(F.Spawn(), FVector(10, 0, 0));
    // Checked before the real hit, since impulses stay on the vertex and a wrong push from the two
    // calls above would otherwise be mixed into the result.
    EXPECT_EQ(F.Body->Vertices(2).Impulse, FVector(0, 0, 0)) << "no hit or not attached";
    F.Body->AttachedHit(Lamp, FVector(10, 0, 0));
    // The momentum of 10 is doubled by AttachedHitScale and divided by the step of 0.5: 10 x 2 /
    // 0.5 = 40, still along the world's X until WorldToLocal turns it.
    ExpectNear(F.Body->Vertices(2).Impulse, F.Owner->WorldToLocal().TransformNormal(FVector(40, 0, 0)), 1e-3f,
               "momentum x scale / step time, owner frame");
}

TEST(SoftBodyHits, ExplosionPushesEveryVertexAndServersReplicate)
{
    // The modes are 0 standalone, 1 dedicated server, 2 listen server and 3 client. The push on
    // the vertices is the same in all four; only the two servers also send the event.
    for (BYTE NetMode : {0, 1, 2, 3})
    {
        FSoftBodyFixture F(FVector(0, 0, 100));
        F.Info->NetMode = NetMode;
        F.BuildChain(4);
        F.Body->SmoothDeltaTime = 0.5f;
        // The chain hangs down in steps of 16, so world height 84 is just where vertex 1 is.
        // Vertex 0 is above the blast, vertices 2 and 3 below it.
        F.Body->ExplosionHit(FVector(0, 0, 100 - 16), FVector(1, 2, 3));
        // A vertex at the blast has no direction away from it, so it must stay at zero instead of
        // getting the result of a division by zero length.
        EXPECT_EQ(F.Body->Vertices(1).Impulse, FVector(0, 0, 0)) << "at the blast";
        for (INT i : {0, 2, 3})
        {
            // The stored impulse is already divided by the step time; multiplying by the same 0.5
            // gives back the strength, which has to lie between 500 and 1000. The small margins
            // allow for rounding.
            const FLOAT Strength = F.Body->Vertices(i).Impulse.Size() * 0.5f;
            EXPECT_GE(Strength, 499.9f) << i;
            EXPECT_LE(Strength, 1000.1f) << i;
        }
        EXPECT_GT(F.Body->Vertices(0).Impulse.Z, 0.0f) << "away from the blast";
        EXPECT_LT(F.Body->Vertices(3).Impulse.Z, 0.0f);
        if (NetMode == 1 || NetMode == 2)
            EXPECT_EQ(GSoftBodyEvents, std::vector<std::string>{"ReplicateExplosionHit (0 0 84) (1 2 3)"});
        else
            EXPECT_TRUE(GSoftBodyEvents.empty()) << (INT)NetMode;

        // Server mode on purpose: an explosion that came by replication must not be sent out
        // again, even where ExplosionHit would send it.
        F.Info->NetMode = 1;
        // Drops the event ExplosionHit sent in modes 1 and 2. It also leaves the list empty for
        // the next mode's fixture.
        GSoftBodyEvents.clear();
        F.Body->ExplosionHitReplicated(FVector(0, 0, 0), FVector(1, 2, 3));
        EXPECT_TRUE(GSoftBodyEvents.empty());
    }
}

TEST(SoftBodyBounds, BoxesAndSphere)
{
    FSoftBodyFixture F(FVector(100, 0, 0));
    F.Owner->SetCollisionSize(8, 8);
    // Without vertices the box is the owner's collision cylinder alone, 8 to each side, in the
    // owner's frame: the owner's X of 100 does not appear in it.
    F.Body->UpdateBounds();
    EXPECT_EQ(F.Body->Bounds.Min, FVector(-8, -8, -8));
    EXPECT_EQ(F.Body->Bounds.Max, FVector(8, 8, 8));
    EXPECT_TRUE(F.Body->Bounds.IsValid);

    F.BuildChain(3);
    F.Owner->Rotation = FRotator(0, 16384, 0);
    ALevelTestActor* Lamp = F.Spawn();
    Lamp->SetCollisionSize(20, 5);
    F.Body->AddAttachment(Lamp, 2, 0, 0);
    // Moves the lamp to vertex 2 before the bounds are taken, so it is measured at its anchor and
    // not where it was spawned.
    F.Body->UpdateAttachments();
    F.Body->UpdateBounds();
    // The lowest of the three vertices is at -32, and the box reaches 8 further, to -40. X and Y
    // stay at 8 although the lamp has a radius of 20: attached actors do not widen Bounds, only
    // BoundingBox.
    EXPECT_EQ(F.Body->Bounds.Min, FVector(-8, -8, -40));
    EXPECT_EQ(F.Body->Bounds.Max, FVector(8, 8, 8));
    EXPECT_LT(F.Body->BoundingBox.Min.X, -20.0f) << "the render box holds the lamp";
    // The sphere's radius is half the diagonal of the render box, so it encloses the lamp as well.
    EXPECT_NEAR(F.Body->BoundingSphere.W, ((F.Body->BoundingBox.Max - F.Body->BoundingBox.Min) * 0.5f).Size(), 1e-3f);

    // Bounds moved to the owner's place: 100 - 8 = 92 and 100 + 8 = 108 on X. The quarter turn
    // does not show, because the box is equally wide on X and Y.
    const FBox World = F.Body->GetCollisionBoundingBox(F.Owner);
    ExpectNear(World.Min, FVector(92, -8, -40), 1e-3f, "world collision box: Bounds alone");
    ExpectNear(World.Max, FVector(108, 8, 8), 1e-3f, "world collision box: Bounds alone");
    EXPECT_EQ(F.Owner->GetPrimitive(), F.Body);
}

TEST(SoftBodyDrawing, RenderBufferDrawsTheShapesTriangles)
{
    FSoftBodyFixture F;
    UTestShapeBody* B = new (F.Level->GetOuter()) UTestShapeBody(F.Owner);
    F.Owner->SoftBody = B;
    FDynamicActor Record(F.Owner);
    FRecordingRenderInterface RI;

    // The owner has no texture yet. RenderBuffer has to return before it touches the device or
    // fills the buffers, which the zero Fills further down confirms.
    B->RenderBuffer(B->RenderVertices, B->RenderIndices, &Record, nullptr, nullptr, &RI);
    EXPECT_TRUE(RI.Calls.empty()) << "no texture";
    F.Owner->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("BodySkin"));
    RI.bHeatVision = 1;
    B->RenderBuffer(B->RenderVertices, B->RenderIndices, &Record, nullptr, nullptr, &RI);
    EXPECT_TRUE(RI.Calls.empty()) << "the pass flag";
    EXPECT_EQ(B->Fills, 0);

    RI.bHeatVision = 0;
    FDynamicLight Light(nullptr);
    Light.Color = FPlane(1, 0, 0, 0);
    // A list of one node that points to the light on the stack; both outlive the draw call.
    TList<FDynamicLight*> Lights(&Light);
    B->RenderBuffer(B->RenderVertices, B->RenderIndices, &Record, nullptr, &Lights, &RI);
    EXPECT_EQ(B->Fills, 1);
    // The first index the device hands back starts the triangle list.
    const std::vector<std::string> Expected = {
        "PushState",
        "SetCullMode(2)",
        "EnableLighting(1, 0, 1, none, 0, 0 0 0 0)",
        "SetDynamicStream(0, 144, 48)",
        "SetDynamicIndexBuffer(3, 1)",
        "SetLight(0, 1 0 0 0)",
        "SetAmbientLight(0, 0, 0, 0)",
        "SetMaterial(Texture BodySkin)",
        "DrawPrimitive(0, 1, 1, -1, -1)",
        "SetLight(0, none)",
        "EnableLighting(0, 1, 0, none, 0, 0 0 0 0)",
        "PopState",
    };
    // The comparison covers order as well as content: state is set between PushState and PopState,
    // and the light is taken out of its slot again after the draw. The stream's 144 is three
    // vertices of 48 each.
    EXPECT_EQ(RI.Calls, Expected);
    RI.Calls.clear();
    B->RenderBuffer(B->RenderVertices, B->RenderIndices, &Record, nullptr, nullptr, &RI);
    EXPECT_EQ(B->Fills, 1) << "filled buffers are drawn as they are";
}

TEST(SoftBodyActor, TickTraceAndNetwork)
{
    FSoftBodyFixture F;
    // Traces: 0x2000 always; 0x8000 as the base filter's flag; else never.
    struct Case
    {
        DWORD Flags;
        UBOOL bAccepts;
        UBOOL bExpected;
    };
    for (const Case& C : {Case{0x2000 | 0x8000, 0, 1}, Case{0x2000, 0, 1}, Case{0x8000, 1, 1}, Case{0x8000, 0, 0},
                          Case{0x1, 1, 0}})
    {
        F.Owner->bAcceptsProjectors = C.bAccepts;
        EXPECT_EQ(F.Owner->ShouldTrace(nullptr, C.Flags), C.bExpected) << C.Flags;
    }

    // Without a body only a client builds one.
    AddLevelEvents(ATestShapeActor::StaticClass());
    // Gives the class a Tick event with its one parameter and a handler that does nothing, so
    // Builds is the only trace a tick leaves in this test.
    FEventBuilder(ATestShapeActor::StaticClass(), "Tick").Float("DeltaTime").Done([](UObject*, FFrame&, void*) {});
    for (BYTE NetMode : {0, 1, 3})
    {
        F.Info->NetMode = NetMode;
        ATestShapeActor* Shape = F.Spawn<ATestShapeActor>();
        Shape->Tick(0.1f, LEVELTICK_All);
        // The comparison on the right counts as 1 for mode 3 and 0 otherwise, so a client must
        // build exactly once in one tick.
        EXPECT_EQ(Shape->Builds, NetMode == 3) << (INT)NetMode;
        EXPECT_EQ(Shape->GetPrimitive(), F.Engine->DefaultPrimitive);
    }
    // Back to standalone: on a server the replays below could send events, and the list is
    // expected to be empty at the end.
    F.Info->NetMode = 0;

    // A network update replays the explosion when the counter changed.
    F.BuildChain(2);
    F.Body->SmoothDeltaTime = 1.0f;
    struct NetCase
    {
        BYTE Before, After;
        bool bReplays;
    };
    // The counter is a byte and wraps, so 255 followed by 0 must count as a change. A test for a
    // greater value would miss it; only inequality works.
    for (const NetCase& C : {NetCase{255, 0, true}, NetCase{4, 4, false}, NetCase{4, 5, true}})
    {
        // Impulses stay until they are used up, so the push of the first case would make the
        // unchanged pair 4, 4 look like a replay.
        F.Body->Vertices(1).Impulse = FVector(0, 0, 0);
        F.Owner->ExplosionHitID = C.Before;
        // Has to run before the new counter is stored: it keeps the old value that PostNetReceive
        // compares with.
        F.Owner->PreNetReceive();
        F.Owner->ExplosionHitID = C.After;
        // The blast is above the chain, so a replay shows as a downward impulse on vertex 1.
        F.Owner->ExplosionLocation = FVector(0, 0, 100);
        F.Owner->PostNetReceive();
        EXPECT_EQ(F.Body->Vertices(1).Impulse.Z < 0.0f, C.bReplays) << (INT)C.Before << " " << (INT)C.After;
    }
    EXPECT_TRUE(GSoftBodyEvents.empty());
}

TEST(SoftBodyActor, RemoveAttachAndCheckSBOwner)
{
    FSoftBodyFixture F;
    UTestShapeBody* B = new (F.Level->GetOuter()) UTestShapeBody(F.Owner);
    F.Owner->SoftBody = B;
    F.BuildChain(0);
    B->AddVertex(VERTEXFLAG(0), FVector(0, 0, 0), 0, 0);
    AKvSBAttachment* Lamp = F.Spawn<AKvSBAttachment>();
    ALevelTestActor* Stranger = F.Spawn();
    // The lamp is in two lists, the actor's and the body's. RemoveAttach has to clear both, and
    // they are checked one by one below.
    F.Owner->Attachments.AddItem(FSBAttachment{Lamp, 0, 0, 0});
    B->AddAttachment(Lamp, 0, 0, 0);

    F.Owner->RemoveAttach(Stranger);
    EXPECT_EQ(B->Removals, 1) << "the body is asked also for an actor not listed";
    EXPECT_EQ(F.Owner->Attachments.Num(), 1);

    // The lamp hangs on the body: the hit reaches the anchor, the answer is
    // the response direction at length 500.
    F.Owner->HitResponse = 2.0f;
    B->SmoothDeltaTime = 1.0f;
    // The push on the anchor is the vector times the second argument over the step time: 3 x 10 /
    // 1 = 30 along Y. The vector returned does not keep that size, only its direction.
    const FVector Back = Lamp->CheckSBOwner(FVector(0, 3, 0), 10.0f);
    EXPECT_EQ(B->Vertices(0).Impulse, FVector(0, 30, 0));
    ExpectNear(Back, FVector(0, 500, 0), 1e-3f, "response");
    // A zero vector has no direction to scale to 500, so the answer must be zero too.
    EXPECT_EQ(Lamp->CheckSBOwner(FVector(0, 0, 0), 10.0f), FVector(0, 0, 0));

    F.Owner->RemoveAttach(Lamp);
    EXPECT_EQ(B->Removals, 2);
    EXPECT_EQ(F.Owner->Attachments.Num(), 0);
    EXPECT_EQ(B->Attachments.Num(), 0);
    EXPECT_EQ(Lamp->Base, F.Owner) << "the base stays";

    // On an actor that is not a soft body: nothing.
    Lamp->Base = Stranger;
    // The first hit left (0, 30, 0) here; cleared so that any push through the wrong base would
    // show.
    B->Vertices(0).Impulse = FVector(0, 0, 0);
    EXPECT_EQ(Lamp->CheckSBOwner(FVector(1, 0, 0), 10.0f), FVector(0, 0, 0));
    EXPECT_EQ(B->Vertices(0).Impulse, FVector(0, 0, 0));
}

TEST(SoftBodyCollision, ActorCylinders)
{
    struct Case
    {
        const char* What;
        FVector Vertex;
        INT Hit;
        FVector After;
    };
    // The actor's cylinder: centre (0, 0, 0) in the owner frame, half height
    // 20, radius 10.
    for (const Case& C : {Case{"on the axis at mid-height", FVector(0, 0, 0), 1, FVector(0, 0, 0)},
                          Case{"off the axis at mid-height", FVector(4, 0, 0), 1, FVector(10, 0, 0)},
                          Case{"near the top", FVector(3, 0, 18), 1, FVector(3, 0, 20)},
                          Case{"near the bottom", FVector(0, 3, -17), 1, FVector(0, 3, -20)},
                          Case{"on the top face", FVector(0, 0, 20), 0, FVector(0, 0, 20)},
                          Case{"on the side", FVector(10, 0, 0), 0, FVector(10, 0, 0)}})
    {
        FSoftBodyFixture F;
        F.Body->AddVertex(VERTEXFLAG(0), C.Vertex, 0, 0);
        F.Body->PushFactor = 0.5f;
        F.Body->SmoothDeltaTime = 1.0f;
        // On a hit the entry's last vector, times PushFactor, becomes the impulse: 40 x 0.5 = 20
        // along Z with a step time of 1. Without a hit the impulse stays zero.
        F.Body->LocalActors.AddItem(FSBLocalActor{F.Owner, FVector(0, 0, 0), FVector(0, 0, 40)});
        EXPECT_EQ(F.Body->MoveVertexOutCylinder(0, 0, 20, 10), C.Hit) << C.What;
        ExpectNear(F.Body->Vertices(0).Position, C.After, 1e-4f, C.What);
        EXPECT_EQ(F.Body->Vertices(0).Impulse, C.Hit ? FVector(0, 0, 20) : FVector(0, 0, 0)) << C.What;
    }

    // A rod's midpoint just below the top collides 20 units lower.
    FSoftBodyFixture F;
    F.Body->AddVertex(VERTEXFLAG(0), FVector(-5, 0, 15), 0, 0);
    F.Body->AddVertex(VERTEXFLAG(0), FVector(5, 0, 15), 0, 0);
    F.Body->LocalActors.AddItem(FSBLocalActor{F.Owner, FVector(0, 0, 0), FVector(0, 0, 0)});
    EXPECT_EQ(F.Body->MoveSubDivOutCylinder(0, 1, 0, 20, 10), 0);
    // Both ends go down together, so the midpoint is at (0, 0, -15), on the axis and 5 above the
    // bottom face. That is a hit, and both ends move by the same 5, to -20.
    F.Body->Vertices(0).Position.Z = F.Body->Vertices(1).Position.Z = -15;
    EXPECT_EQ(F.Body->MoveSubDivOutCylinder(0, 1, 0, 20, 10), 1);
    EXPECT_EQ(F.Body->Vertices(0).Position.Z, -20.0f);
    EXPECT_EQ(F.Body->Vertices(1).Position.Z, -20.0f);
}

TEST(SoftBodyCollision, ActorsNearTheBodyPushItAndAreHeard)
{
    FSoftBodyFixture F(FVector(0, 0, 100));
    F.BuildChain(5, 10.0f);
    F.Body->bCollideWithActors = 1;
    // SatisfyConstraints makes one collision pass per iteration, so each of the two actors is told
    // twice: four events in all.
    F.Body->Iterations = 2;
    F.Body->UpdateBounds();
    ALevelTestActor* First = F.Collider(FVector(3, 0, 75), 10, 10);
    ALevelTestActor* Second = F.Collider(FVector(-3, 0, 65), 10, 10);
    ALevelTestPawn* Gone = F.Collider<ALevelTestPawn>(FVector(0, 0, 80), 10, 10);
    Gone->bRemoved = 1;
    First->bProjTarget = Second->bProjTarget = 1;
    F.Body->FindCollidingActors();
    // Fatal on failure, because the lines below index entries 0 and 1.
    ASSERT_EQ(F.Body->LocalActors.Num(), 2) << "the owner and the removed pawn are left out";
    // In the hash's order; each at its place 0.08 s ahead, in the owner's frame.
    const INT iFirst = F.Body->LocalActors(0).Actor == First ? 0 : 1;
    EXPECT_EQ(F.Body->LocalActors(1 - iFirst).Actor, Second);
    // The owner stands at height 100, so the world's 75 becomes -25 in its frame.
    EXPECT_EQ(F.Body->LocalActors(iFirst).Location, FVector(3, 0, -25));
    F.Body->SatisfyConstraints();
    std::vector<std::string> Expected;
    for (INT Pass = 0; Pass < 2; Pass++)
        for (const FSBLocalActor& Local : F.Body->LocalActors)
            Expected.push_back("CollidedBy " + std::string(Local.Actor->GetName()));
    EXPECT_EQ(GSoftBodyEvents, Expected) << "one per actor and pass, in the list's order";
}

TEST(SoftBodyCollision, StaticShapes)
{
    struct Case
    {
        const char* What;
        FVector At;
        FVector After;
    };
    // One fixture serves all cases, with the three shapes in place throughout. They lie far enough
    // apart that a vertex pushed out of one does not land in another.
    FSoftBodyFixture F;
    *new (F.Body->CollPlanes) FSBCollPlane() = {0, 0, 1, -100};
    new (F.Body->CollBoxes) FSBCollBox();
    F.Body->CollBoxes(0).Box = FBox(FVector(100, 100, 100), FVector(110, 110, 130));
    *new (F.Body->CollSpheres) FSBCollSphere() = {-100, 0, 0, 10};
    // The plane lies at Z = -100. In the box the vertex is 5 from four faces and 15 from top and
    // bottom; the tie goes to the upper Y face. In the sphere it is 4 from the centre and moves
    // out along that line to the radius of 10; at the centre there is no such line, so it stays.
    for (const Case& C : {Case{"behind the plane", FVector(0, 0, -110), FVector(0, 0, -100)},
                          Case{"in the box, equal on X and Y", FVector(105, 105, 115), FVector(105, 110, 115)},
                          Case{"on a box face", FVector(100, 105, 115), FVector(100, 105, 115)},
                          Case{"in the sphere", FVector(-96, 0, 0), FVector(-90, 0, 0)},
                          Case{"at the sphere's centre", FVector(-100, 0, 0), FVector(-100, 0, 0)}})
    {
        for (FLOAT Friction : {0.0f, 1.0f})
        {
            F.Body->Vertices.Reset();
            F.Body->AddVertex(VERTEXFLAG(0), C.At, 0, 0);
            // The distance from the old position to the new one is the vertex's motion in the
            // step, here (1, 1, 1), and friction acts by changing the old position.
            F.Body->Vertices(0).OldPosition = C.At - FVector(1, 1, 1);
            F.Body->Friction = Friction;
            F.Body->Collision();
            ExpectNear(F.Body->Vertices(0).Position, C.After, 1e-4f, C.What);
            const bool bPushed = C.At != C.After;
            const FVector Old = F.Body->Vertices(0).OldPosition;
            // Full friction sets the old position to the new one, which stops the vertex. Without
            // friction, or without contact, the old position has to stay exactly as it was.
            if (!bPushed || Friction == 0.0f)
                EXPECT_EQ(Old, C.At - FVector(1, 1, 1)) << C.What;
            else
                EXPECT_EQ(Old, F.Body->Vertices(0).Position) << C.What;
        }
    }
}

TEST(SoftBodyCollision, StillCharactersAreBoneCapsules)
{
    FSoftBodyFixture F;
    F.Body->bUseBonePills = 1;
    FSkinnedMeshBuilder Skeleton(40);
    ALevelTestActor* Character = F.Spawn(FVector(0, 0, 0));
    Character->DrawType = DT_Mesh;
    Character->Mesh = Skeleton.Mesh;
    Character->CollisionRadius = 100;
    Character->CollisionHeight = 100;
    USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Skeleton.Mesh->MeshGetInstance(Character);
    ASSERT_NE(Instance, nullptr);
    // Fills DebugBonePositions, which the test reads to place its vertices, so it has to run
    // before the first of them is computed.
    Instance->BuildPivotsList();
    ASSERT_EQ(Instance->DebugBonePositions.Num(), 40);
    // A vertex beside bone 3's capsule (radius 17) and one on bone 30's
    // (beyond the radius table: radius 0).
    const FVector Near3 = (Instance->DebugBonePositions(3) + Instance->DebugBonePositions(2)) * 0.5f + FVector(0, 5, 0);
    // A point on the bone's axis would be pushed by a capsule of any real thickness, so its
    // staying exactly in place shows the zero radius.
    const FVector On30 = (Instance->DebugBonePositions(30) + Instance->DebugBonePositions(29)) * 0.5f;
    const FVector Outside(0, 0, 500);
    F.Body->AddVertex(VERTEXFLAG(0), Near3, 0, 0);
    F.Body->AddVertex(VERTEXFLAG(0), On30, 0, 0);
    F.Body->AddVertex(VERTEXFLAG(0), Outside, 0, 0);
    F.Body->LocalActors.AddItem(FSBLocalActor{Character, Character->Location, FVector(0, 0, 0)});

    // The limit for a still character lies between this squared speed of 50 and the 61 of the
    // second part.
    Character->Velocity = FVector(5, 5, 0); // speed sqrt(50): still
    F.Body->Collision();
    FLOAT T;
    // The vertex began at most 5 from the line between bones 3 and 2, so it has to move out to the
    // capsule's radius of 17.
    EXPECT_GE(DistancePointToLine(Instance->DebugBonePositions(3), Instance->DebugBonePositions(2),
                                    F.Body->Vertices(0).Position, T),
                16.999f)
        << "out of the capsule";
    EXPECT_NE(F.Body->Vertices(0).Position, Near3);
    EXPECT_EQ(F.Body->Vertices(1).Position, On30);
    // One event per actor and pass, however many bones and vertices were tested.
    EXPECT_EQ(GSoftBodyEvents.size(), 1u);

    // Faster: a cylinder of half the collision radius.
    Character->Velocity = FVector(6, 5, 0);
    // Half of the radius 100 is 50. The vertex at 40 is 10 from that side and 100 from either end,
    // so it leaves sideways, to X = 50.
    F.Body->Vertices(2).Position = FVector(40, 0, 0);
    F.Body->Collision();
    EXPECT_NEAR(F.Body->Vertices(2).Position.X, 50.0f, 1e-3f);
}
