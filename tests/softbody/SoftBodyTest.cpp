// The soft body's construction, building operations, stored form and
// simulation step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/FOutputDevice.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "tests/fixtures/RecordBytes.h"
#include "tests/softbody/SoftBodyFixture.h"

namespace
{
// Saving and loading both go through the body's own Serialize; the archive passed in decides the
// direction.
std::vector<BYTE> SaveBody(UKvSoftBody* Body)
{
    FRecordWriter Writer;
    Body->Serialize(Writer);
    return BytesOf(Writer.Bytes);
}

// Also checks that the reader stops exactly at the end of the bytes, so a field read at another
// size than it was written fails here. Source must outlive Reader, which is built on it.
void LoadBody(const std::vector<BYTE>& Bytes, UKvSoftBody* Body)
{
    const TArray<BYTE> Source = ArrayOf(Bytes);
    FRecordReader Reader(Source);
    Body->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Reader.Offset, (INT)Bytes.size());
}

// The lines logged while it lives.
struct FLogCapture : FOutputDevice
{
    std::vector<std::string> Lines;
    // Captures may nest, since each puts back the device it found. The tests make one just before
    // loading, so that lines logged by their set-up are not counted.
    FOutputDevice* Saved;
    FLogCapture() : Saved(GLog) { GLog = this; }
    ~FLogCapture() override { GLog = Saved; }
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};
} // namespace

// Covers both ways to make a body: with an actor, which fills in the working defaults, and through
// ConstructObject, which leaves most fields zero for loading to fill. LastRenderTime is -10 either
// way.
TEST(SoftBody, ConstructionDefaults)
{
    FSoftBodyFixture F(FVector(10, 20, 30));
    UKvSoftBody* B = F.Body;
    EXPECT_EQ(B->Version, 12);
    EXPECT_EQ(B->Actor, F.Owner);
    EXPECT_EQ(B->Iterations, 1);
    EXPECT_EQ(B->RodIterations, 1);
    EXPECT_EQ(B->LastRenderTime, -10.0f);
    EXPECT_EQ(B->DeltaTime, 0.03333f);
    EXPECT_EQ(B->SmoothDeltaTime, 0.03333f);
    EXPECT_EQ(B->AttachedHitScale, 1.0f);
    EXPECT_EQ(B->LastLocation, FVector(10, 20, 30));
    // Only the range is checked, not a value; 256 is also where the phase wraps in UpdateWind.
    EXPECT_GE(B->WindPhaseU, 0.0f);
    EXPECT_LT(B->WindPhaseU, 256.0f);
    EXPECT_FALSE(B->BoundingBox.IsValid);
    EXPECT_EQ(B->PseudoMesh, nullptr);

    UKvSoftBody* Loaded = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass(), F.Level->GetOuter());
    EXPECT_EQ(Loaded->Version, 0);
    EXPECT_EQ(Loaded->Actor, nullptr);
    EXPECT_EQ(Loaded->Iterations, 0);
    EXPECT_EQ(Loaded->RodIterations, 0);
    EXPECT_EQ(Loaded->PseudoMesh, nullptr);
    EXPECT_EQ(Loaded->LastRenderTime, -10.0f);
}

TEST(SoftBody, BuildingOperations)
{
    FSoftBodyFixture F;
    F.BuildChain(6);
    UKvSoftBody* B = F.Body;
    // The six vertices stay, so the indices below are valid, but the rod counts start from zero.
    B->Rods.Empty();
    B->AddRod(2, 5, 10.0f);
    // The same pair in the same order is ignored, and the first length, 10, is kept. The reversed
    // pair further down counts as another rod.
    B->AddRod(2, 5, 20.0f);
    ASSERT_EQ(B->Rods.Num(), 1);
    EXPECT_EQ(B->Rods(0).Length, 10.0f);
    B->AddRod(5, 2, 30.0f);
    ASSERT_EQ(B->Rods.Num(), 2);
    EXPECT_EQ(B->Rods(1).A, 5);

    ALevelTestActor* Lamp = F.Spawn(FVector(0, 0, -100));
    B->AddAttachment(Lamp, 3, 1, 2);
    // Cleared by hand so the second call can be seen to set it again, although that call leaves
    // the stored vertices at 3 and 1.
    Lamp->Base = nullptr;
    B->AddAttachment(Lamp, 5, 0, 0);
    ASSERT_EQ(B->Attachments.Num(), 1);
    EXPECT_EQ(B->Attachments(0).Vertex, 3);
    EXPECT_EQ(B->Attachments(0).XVertex, 1);
    EXPECT_EQ(Lamp->Base, F.Owner) << "re-attaching sets the base again";
    // The owner is not among the attachments, so removing it must change nothing.
    B->RemoveAttachment(F.Owner);
    EXPECT_EQ(B->Attachments.Num(), 1);
    B->RemoveAttachment(Lamp);
    EXPECT_EQ(B->Attachments.Num(), 0);

    B->SmoothDeltaTime = 0.5f;
    // The impulse is divided by SmoothDeltaTime: (1, 2, 3) / 0.5 gives (2, 4, 6).
    B->AddImpulse(4, FVector(1, 2, 3));
    EXPECT_EQ(B->Vertices(4).Impulse, FVector(2, 4, 6));
    // With six vertices, 6 is the first index past the end. Indices outside the range must touch
    // no vertex.
    for (INT Outside : {-1, 6, 1000})
        B->AddImpulse(Outside, FVector(1, 1, 1));
    for (const FSBVertex& V : B->Vertices)
        EXPECT_TRUE(V.Impulse == FVector(0, 0, 0) || V.Impulse == FVector(2, 4, 6));
}

TEST(SoftBody, StoredFormOfAnEmptyBody)
{
    FSoftBodyFixture F;
    UKvSoftBody* B = F.Body;
    B->Iterations = 2;
    B->RodIterations = 4;
    B->Gravity = FVector(0, 0, -950);
    B->WindPhaseU = 1.5f;
    B->WindPhaseV = 2.5f;
    B->bCollideWithActors = 1;
    B->LastRotation = FRotator(1, 2, 3);
    B->bLocalGravity = 1;
    const std::vector<BYTE> Saved = SaveBody(B);

    // Tail is compared with the end of the record, so whatever Serialize writes ahead of these
    // fields is not pinned. The order of the calls is the order of the stored fields.
    FBytes Tail;
    // The test archive stores an object reference as the low 32 bits of its pointer, here between
    // the pass counts and the version.
    Tail.U32(2).U32(4).U32((DWORD)(uintptr_t)F.Owner).U32(12);
    Tail.Zeros(4); // Vertices, Rods, CollPlanes, Attachments
    Tail.Floats(2).F32(-950).Floats(6);
    Tail.Floats(4).U32(1).U32(0).F32(1.5f).F32(2.5f).F32(0);
    Tail.Zeros(2); // CollBoxes, CollSpheres
    Tail.Floats(6).U8(0);
    Tail.F32(0).U32(0).U32(0).U32(0);
    Tail.U32(1).U32(2).U32(3).Floats(3);
    // The last word is bLocalGravity. As it ends the record, leaving it out for version 11 shifts
    // no other field.
    Tail.F32(0).F32(1.0f).U32(1);
    ASSERT_GE(Saved.size(), Tail.B.size());
    EXPECT_EQ(std::vector<BYTE>(Saved.end() - Tail.B.size(), Saved.end()), Tail.B);

    // Each element adds its stored size: a vertex 72 bytes, a box 25.
    B->AddVertex(VERTEXFLAG_Fixed, FVector(1, 2, 3), 0.5f, 0.25f);
    EXPECT_EQ(SaveBody(B).size(), Saved.size() + 72);
    // The 25 bytes are six floats for the two corners and one byte for the valid flag.
    new (B->CollBoxes) FSBCollBox();
    EXPECT_EQ(SaveBody(B).size(), Saved.size() + 72 + 25);
}

TEST(SoftBody, StoredFormRoundTripsAndVersionElevenHasNoLocalGravity)
{
    FSoftBodyFixture F;
    F.BuildChain(3);
    UKvSoftBody* B = F.Body;
    B->Vertices(2).Impulse = FVector(7, 8, 9);
    *new (B->CollPlanes) FSBCollPlane() = {0, 0, 1, -50};
    *new (B->CollSpheres) FSBCollSphere() = {1, 2, 3, 4};
    new (B->CollBoxes) FSBCollBox();
    B->CollBoxes(0).Box = FBox(FVector(-1, -2, -3), FVector(4, 5, 6));
    ALevelTestActor* Lamp = F.Spawn();
    // An XVertex of -1 must survive loading, unlike a Vertex outside the body, which gets its
    // attachment dropped.
    B->AddAttachment(Lamp, 2, -1, 0);
    B->bLocalGravity = 1;
    B->bAttachmentsPurged = 1;

    UKvSoftBody* Loaded = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass(), F.Level->GetOuter());
    // Set beforehand so that the 0 after loading proves the flag is reset; the loaded body's first
    // tick will then purge again.
    Loaded->bAttachmentsPurged = 1;
    LoadBody(SaveBody(B), Loaded);
    EXPECT_EQ(Loaded->bAttachmentsPurged, 0);
    EXPECT_EQ(Loaded->Actor, F.Owner);
    EXPECT_EQ(Loaded->Version, 12);
    EXPECT_EQ(Loaded->bLocalGravity, 1);
    ASSERT_EQ(Loaded->Vertices.Num(), 3);
    EXPECT_EQ(Loaded->Vertices(2).Impulse, FVector(7, 8, 9));
    EXPECT_EQ(Loaded->Vertices(2).V, 2.0f);
    EXPECT_EQ(Loaded->Rods.Num(), 2);
    EXPECT_EQ(Loaded->CollPlanes(0).W, -50.0f);
    EXPECT_EQ(Loaded->CollSpheres(0).Z, 3.0f);
    EXPECT_EQ(Loaded->CollBoxes(0).Box.Max, FVector(4, 5, 6));
    EXPECT_EQ(Loaded->CollBoxes(0).Box.IsValid, 1);
    ASSERT_EQ(Loaded->Attachments.Num(), 1);
    EXPECT_EQ(Loaded->Attachments(0).Actor, Lamp);
    EXPECT_EQ(Loaded->Attachments(0).XVertex, -1);

    // A version 11 body stores no local-gravity word: it loads as 0 and
    // holds the current version; saving again writes the word.
    B->Version = 11;
    // Serialize writes the form that Version asks for, so this record is one word shorter.
    const std::vector<BYTE> Old = SaveBody(B);
    LoadBody(Old, Loaded);
    // Loaded still held 1 from the first load, so a 0 here shows that loading sets the field even
    // when the record lacks it.
    EXPECT_EQ(Loaded->bLocalGravity, 0);
    EXPECT_EQ(Loaded->Version, 12);
    EXPECT_EQ(SaveBody(Loaded).size(), Old.size() + 4);
}

TEST(SoftBody, LoadingCutsPassCountsThatWouldStallTheGame)
{
    FSoftBodyFixture F;
    F.Body->Iterations = 1000000;
    F.Body->RodIterations = 7;
    UKvSoftBody* Loaded = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass(), F.Level->GetOuter());
    FLogCapture Log;
    LoadBody(SaveBody(F.Body), Loaded);
    EXPECT_EQ(Loaded->Iterations, SB_MAX_PASSES);
    EXPECT_EQ(Loaded->RodIterations, 7);
    // One line for the one count that was cut; the 7 is within the limit and logs nothing.
    EXPECT_EQ(Log.Lines.size(), 1u);
}

TEST(SoftBody, LoadingDropsRodsAndAttachmentsOutsideTheVertices)
{
    FSoftBodyFixture F;
    F.BuildChain(9);
    UKvSoftBody* B = F.Body;
    // Added straight to the arrays, past the building operations, to store indices that do not
    // fit. The chain's vertices are 0 to 8, so 9 is just outside and 8 is the last valid one.
    B->Rods.AddItem(FSBLengthConstraint{0, 99, 5.0f});
    B->Attachments.AddItem(FSBAttachment{F.Spawn(), 9, 0, 0});
    B->Attachments.AddItem(FSBAttachment{F.Spawn(), 8, 0, 0});
    UKvSoftBody* Loaded = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass(), F.Level->GetOuter());
    FLogCapture Log;
    LoadBody(SaveBody(B), Loaded);
    EXPECT_EQ(Loaded->Rods.Num(), 8);
    for (const FSBLengthConstraint& Rod : Loaded->Rods)
        EXPECT_LT(Rod.B, 9);
    ASSERT_EQ(Loaded->Attachments.Num(), 1);
    EXPECT_EQ(Loaded->Attachments(0).Vertex, 8);
    // A rod and an attachment were dropped, yet the load logs a single line, which names the body.
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_NE(Log.Lines[0].find(Loaded->GetName()), std::string::npos) << Log.Lines[0];
}

TEST(SoftBody, TheFirstTickPurgesAttachmentsWithoutActors)
{
    FSoftBodyFixture F;
    F.BuildChain(2);
    ALevelTestActor* Lamp = F.Spawn();
    // Two empty entries stand side by side, so a purge that steps on after removing one would miss
    // the second.
    F.Owner->Attachments.AddItem(FSBAttachment{nullptr, 0, 0, 0});
    F.Owner->Attachments.AddItem(FSBAttachment{nullptr, 1, 0, 0});
    F.Owner->Attachments.AddItem(FSBAttachment{Lamp, 1, 0, 0});
    F.Body->Attachments.AddItem(FSBAttachment{nullptr, 0, 0, 0});
    F.Body->Attachments.AddItem(FSBAttachment{nullptr, 1, 0, 0});
    // Far beyond the five-second limit, so the purge is shown to run even when the body does not
    // step.
    F.SinceDrawn(100.0f);
    F.Body->Tick();
    ASSERT_EQ(F.Owner->Attachments.Num(), 1);
    EXPECT_EQ(F.Owner->Attachments(0).Actor, Lamp);
    EXPECT_EQ(F.Body->Attachments.Num(), 0);
    EXPECT_EQ(F.Body->bAttachmentsPurged, 1);
}

TEST(SoftBody, StepsOnlyWhileDrawnInTheLastFiveSeconds)
{
    struct Case
    {
        FLOAT SinceDrawn;
        bool bSteps;
    };
    // The limit itself is excluded: 5.0 seconds does not step, 4.99 does.
    for (const Case& C : {Case{5.0f, false}, Case{4.99f, true}, Case{7.0f, false}, Case{0.0f, true}})
    {
        FSoftBodyFixture F(FVector(0, 0, 0), 0.02f);
        F.BuildChain(2);
        F.Body->LastRenderTime = 20.0f;
        F.SinceDrawn(C.SinceDrawn);
        F.Body->Tick();
        // SmoothDeltaTime shows whether a step ran. It starts at 0.03333, and a step with a 0.02
        // frame makes it 0.95 * 0.03333 + 0.05 * 0.02 = 0.0326635.
        EXPECT_EQ(F.Body->SmoothDeltaTime != 0.03333f, C.bSteps) << C.SinceDrawn;
    }

    // The draw stamps the level time from the third engine frame on.
    FSoftBodyFixture F;
    // GTicks is global, so it is put back at the end for the tests that follow.
    const QWORD SavedTicks = GTicks;
    F.Info->TimeSeconds = 42.0f;
    GTicks = 1;
    F.Body->Render(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(F.Body->LastRenderTime, -10.0f);
    GTicks = 2;
    F.Body->Render(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(F.Body->LastRenderTime, 42.0f);
    GTicks = SavedTicks;
}

TEST(SoftBody, TheStepTimeIsClampedAndSmoothed)
{
    struct Case
    {
        FLOAT Frame;
        FLOAT Entered;
    };
    // Frame times are held between 0.005 and 0.05 before they are smoothed; values inside that
    // range enter unchanged.
    for (const Case& C : {Case{0.001f, 0.005f}, Case{0.4f, 0.05f}, Case{0.05f, 0.05f}, Case{0.02f, 0.02f}})
    {
        FSoftBodyFixture F(FVector(0, 0, 0), C.Frame);
        F.SinceDrawn(0.0f);
        F.Body->Tick();
        // For a frame of 0.4, which enters as 0.05, this is 0.0316635 + 0.0025 = 0.0341635.
        EXPECT_FLOAT_EQ(F.Body->SmoothDeltaTime, 0.95f * 0.03333f + 0.05f * C.Entered) << C.Frame;
        EXPECT_EQ(F.Body->DeltaTime, F.Body->SmoothDeltaTime);
    }
    FSoftBodyFixture F(FVector(0, 0, 0), 0.05f);
    // Update is called directly here, without going through Tick or setting the time since the
    // last draw, and smooths in the same way.
    F.Body->Update();
    EXPECT_NEAR(F.Body->SmoothDeltaTime, 0.0341635f, 1e-6f);
}

TEST(SoftBody, TheFirstStepMakesTheRenderMesh)
{
    FSoftBodyFixture F;
    F.Body->Update();
    UStaticMesh* First = F.Body->PseudoMesh;
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetOuter(), F.Body);
    // Masked, so other flags may be set too, but both of these bits must be.
    EXPECT_EQ(First->GetFlags() & 0x00080004u, 0x00080004u);
    F.Body->Update();
    EXPECT_EQ(F.Body->PseudoMesh, First) << "made once";

    const std::string Name = First->GetName();
    ASSERT_EQ(Name.rfind("SB", 0), 0u) << Name;
    ASSERT_NE(Name.find("_pseudo"), std::string::npos) << Name;
    // Reading starts after "SB" and stops at the underscore, so "SB12_pseudo" gives 12. The number
    // depends on how many meshes were made earlier in the process, so only the step to the next
    // one is checked.
    const INT Number = atoi(Name.c_str() + 2);
    UKvSoftBody* Next = new (F.Level->GetOuter()) UKvSoftBody(F.Owner);
    Next->Update();
    EXPECT_EQ(std::string(Next->PseudoMesh->GetName()), "SB" + std::to_string(Number + 1) + "_pseudo");
}

TEST(SoftBody, RodRelaxation)
{
    FSoftBodyFixture F;
    UKvSoftBody* B = F.Body;
    // Coincident ends, A free: A moves 0.1 along X, B stays.
    B->AddVertex(VERTEXFLAG(0), FVector(5, 5, 5), 0, 0);
    B->AddVertex(VERTEXFLAG(0), FVector(5, 5, 5), 0, 0);
    // A fixed: B takes the whole correction, unclamped.
    B->AddVertex(VERTEXFLAG_Fixed, FVector(1990, 0, 0), 0, 0);
    B->AddVertex(VERTEXFLAG(0), FVector(1995, 0, 0), 0, 0);
    // Both free: each takes half.
    B->AddVertex(VERTEXFLAG(0), FVector(0, 0, 0), 0, 0);
    B->AddVertex(VERTEXFLAG(0), FVector(0, 0, 20), 0, 0);
    B->AddRod(0, 1, 3);
    B->AddRod(2, 3, 30);
    B->AddRod(4, 5, 10);
    // With one rod pass, the fixed pair is 5 apart and wants 30, so the free end moves 25, from
    // 1995 to 2020. The free pair is 20 apart and wants 10, so the ends move 5 each, to 5 and 15.
    B->Normalize();
    // Ends at the same point give no direction to correct along. The nudge only parts them, and
    // the length of 3 is not reached in this pass.
    EXPECT_EQ(B->Vertices(0).Position, FVector(5.1f, 5, 5));
    EXPECT_EQ(B->Vertices(1).Position, FVector(5, 5, 5));
    EXPECT_EQ(B->Vertices(2).Position, FVector(1990, 0, 0));
    EXPECT_FLOAT_EQ(B->Vertices(3).Position.X, 2020.0f) << "the relaxation does not clamp";
    EXPECT_FLOAT_EQ(B->Vertices(4).Position.Z, 5.0f);
    EXPECT_FLOAT_EQ(B->Vertices(5).Position.Z, 15.0f);
}

TEST(SoftBody, IntegrationClampsAndFixedVerticesStay)
{
    FSoftBodyFixture F;
    UKvSoftBody* B = F.Body;
    B->Gravity = FVector(0, 0, -100);
    B->AddVertex(VERTEXFLAG_Fixed, FVector(0, 0, 0), 0, 0);
    B->AddVertex(VERTEXFLAG(0), FVector(1999, 0, 0), 0, 0);
    // The velocity is the difference between the two positions, here 11 along X, which would carry
    // the vertex from 1999 past the limit of 2000.
    B->Vertices(1).OldPosition = FVector(1988, 0, 0);
    B->DeltaTime = 0.1f;
    // Forces must be gathered before Solver uses them. DeltaTime was set by hand because Update,
    // which would smooth it, is not called.
    B->AccumulateForces();
    B->Solver();
    EXPECT_EQ(B->Vertices(0).Position, FVector(0, 0, 0));
    EXPECT_EQ(B->Vertices(1).Position.X, 2000.0f);
    // The old position is where the step began, so the next step sees a movement of 1, the part
    // left after the clamp.
    EXPECT_EQ(B->Vertices(1).OldPosition.X, 1999.0f);
    // Gravity times the squared step time: -100 * 0.1 * 0.1 = -1.
    EXPECT_FLOAT_EQ(B->Vertices(1).Position.Z, -1.0f);

    // A stored coordinate that is not a number is 0 after the clamp.
    B->Vertices(1).Position.Y = std::nanf("");
    // Negated so that a NaN with the other sign is tried as well.
    B->Vertices(1).OldPosition.Z = -std::nanf("");
    // No step runs here: UpdateBounds itself applies the clamp, to the old position too, before
    // the box is used.
    B->UpdateBounds();
    EXPECT_EQ(B->Vertices(1).Position.Y, 0.0f);
    EXPECT_EQ(B->Vertices(1).OldPosition.Z, 0.0f);
    EXPECT_TRUE(B->Bounds.IsValid);
}

TEST(SoftBody, Wind)
{
    FSoftBodyFixture F;
    UKvSoftBody* B = F.Body;
    B->AddVertex(VERTEXFLAG(0), FVector(0, 0, 0), 3.0f, 7.0f);
    // The differing limits give a range along X and Z, while equal limits along Y leave no wind
    // there. Only ranges are checked, as the sampled value itself is not pinned.
    B->WindMin = FVector(10, 0, -4);
    B->WindMax = FVector(30, 0, 4);
    B->WindScaleU = B->WindScaleV = 0.37f;
    B->WindSpeedU = 10.0f;
    B->WindPhaseU = 250.0f;
    B->DeltaTime = 1.0f;
    B->UpdateWind();
    const FVector W = B->Vertices(0).WindForce;
    EXPECT_EQ(W.Y, 0.0f) << "no wind along Y";
    EXPECT_GE(W.X, 10.0f);
    EXPECT_LE(W.X, 30.0f);
    EXPECT_GE(W.Z, -4.0f);
    EXPECT_LE(W.Z, 4.0f);
    // 250 + 10 * 1 is 260, and less 256 leaves 4.
    EXPECT_FLOAT_EQ(B->WindPhaseU, 4.0f) << "the phase wraps at 256";

    // A coordinate that is not finite samples 0: the middle of the range.
    B->WindPhaseU = std::nanf("");
    B->UpdateWind();
    // Halfway between WindMin.X of 10 and WindMax.X of 30.
    EXPECT_FLOAT_EQ(B->Vertices(0).WindForce.X, 20.0f);
}

TEST(SoftBody, DragFollowsTheBaseOnlyWhenTheOwnerMoved)
{
    FSoftBodyFixture F;
    F.BuildChain(2);
    // The base is needed for drag, but having one is not enough: the first UpdateWind must still
    // leave the impulse at zero.
    F.Owner->Base = F.Spawn();
    F.Body->DragFactor = 1.0f;
    F.Body->UpdateWind();
    EXPECT_EQ(F.Body->Vertices(1).Impulse, FVector(0, 0, 0)) << "not moved";
    // A quarter turn, as 65536 units make a full one. It is a pitch because the chain hangs along
    // Z, where a yaw would leave the vertices in place.
    F.Owner->Rotation = FRotator(16384, 0, 0);
    F.Body->UpdateWind();
    EXPECT_GT(F.Body->Vertices(1).Impulse.SizeSquared(), 0.0f) << "a turn alone drags";
    EXPECT_EQ(F.Body->Vertices(0).Impulse, FVector(0, 0, 0)) << "fixed";
}
