// The projector actor: its volume and matrices, its record's life, the
// projection entries it puts on actors and particle materials, its natives.
#include <gtest/gtest.h>

#include <cmath>

#include "core/XnPackage.h"
#include "engine/KvTimers.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/projectors/AProjector.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

namespace
{
// Only the two sizes are set, because the expected extents are worked out from them: 256 x 128
// gives a half width of 128 and a half height of 64.
UTexture* Texture(INT USize, INT VSize)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
    T->USize = USize;
    T->VSize = VSize;
    return T;
}

// A projector at (10, 20, 30) looking along +X with a 256 x 128 material.
AProjector* NewProjector(INT Fov)
{
    AProjector* P = ConstructObject<AProjector>(AProjector::StaticClass());
    P->Location = FVector(10, 20, 30);
    P->Rotation = FRotator(0, 0, 0);
    P->DrawScale = 1.0f;
    P->DrawScale3D = FVector(1, 1, 1);
    // Zero gives the box volume and an angle in degrees the perspective one.
    P->ProjectionFov = Fov;
    P->ProjectionRange = 1000;
    // Starts at zero so that a test can tell whether the matrices were computed: a successful
    // computation stores 1 here.
    P->ProjectionAspect = 0.0f;
    P->ProjectedMaterial = Texture(256, 128);
    return P;
}

// The W of 1 lets the matrix's translation take part. The result is not divided by its W, so
// perspective tests must divide it themselves.
FPlane Apply(const FMatrix& M, const FVector& P)
{
    return M.TransformFPlane(FPlane(P.X, P.Y, P.Z, 1.0f));
}

// Zero means on the plane. For the volume's planes, positive is the inner side.
FLOAT Dist(const FPlane& Plane, const FVector& P) { return Plane.PlaneDot(P); }

AActor* NewActor() { return ConstructObject<AActor>(AActor::StaticClass()); }
} // namespace

TEST(ProjectorActor, BoxVolumeHasAffineTextureMatrix)
{
    AProjector* P = NewProjector(0);
    P->CalcMatrix();
    EXPECT_EQ(P->ProjectionAspect, 1.0f);
    const FVector L = P->Location;
    // Half the diagonal of the near rectangle, sqrt(64 * 64 + 128 * 128) = 143.1, which is how far
    // each near corner lies from the location.
    const FLOAT Half = std::sqrt(64.0f * 64.0f + 128.0f * 128.0f);
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_NEAR((P->VolumeCorners[i] - L).Size(), Half, 0.05f) << i;
        // The near corners share the projector's own X, so the near rectangle passes through its
        // location.
        EXPECT_NEAR(P->VolumeCorners[i].X, L.X, 1e-3f) << i;
        // Far corners straight ahead at the range.
        const FVector Far = P->VolumeCorners[4 + i] - P->VolumeCorners[i];
        // Corners 0 to 3 are near and 4 to 7 far in the same order, so i and 4 + i are the ends of
        // one long edge. In a box that edge is parallel to the view axis.
        EXPECT_NEAR(Far.X, 1000.0f, 1e-2f);
        EXPECT_NEAR(Far.Y, 0.0f, 1e-3f);
        EXPECT_NEAR(Far.Z, 0.0f, 1e-3f);
        // Each side plane goes through its corner.
        EXPECT_NEAR(Dist(P->VolumePlanes[1 + i], P->VolumeCorners[i]), 0.0f, 1e-2f);
    }
    // A point inside is on the positive side of all six planes.
    const FVector Inside = L + FVector(500, 10, -10);
    for (INT i = 0; i < 6; i++)
        EXPECT_GT(Dist(P->VolumePlanes[i], Inside), 0.0f) << i;
    // u = 0.5 + dY / W, v = 0.5 - dZ / H, the third coordinate the depth;
    // no perspective division.
    const FPlane T = Apply(P->TextureMatrix, L + FVector(40, 64, -32));
    // u = 0.5 + 64 / 256 and v = 0.5 + 32 / 128 both come to 0.75. Z is the 40 units moved along
    // +X.
    EXPECT_NEAR(T.X, 0.75f, 1e-4f);
    EXPECT_NEAR(T.Y, 0.75f, 1e-4f);
    EXPECT_NEAR(T.Z, 40.0f, 1e-3f);
    EXPECT_NEAR(T.W, 1.0f, 1e-6f);
    // The box covers the eight corners.
    EXPECT_TRUE(P->VolumeBox.IsValid);
    EXPECT_NEAR(P->VolumeBox.Min.X, L.X, 1e-3f);
    EXPECT_NEAR(P->VolumeBox.Max.X, L.X + 1000.0f, 1e-2f);
}

// The corner distance grows from 143.1 to 202.4. That is the corner distance of a square whose
// half side is 143.1, large enough to hold the 256 x 128 rectangle at any roll.
TEST(ProjectorActor, SpinningProjectorCoversEveryRoll)
{
    AProjector* P = NewProjector(0);
    // Must be set before CalcMatrix, which picks the larger extent from it.
    P->Physics = PHYS_Rotating;
    P->CalcMatrix();
    const FLOAT Half = std::sqrt(64.0f * 64.0f + 128.0f * 128.0f);
    for (INT i = 0; i < 4; i++)
        EXPECT_NEAR((P->VolumeCorners[i] - P->Location).Size(), Half * std::sqrt(2.0f), 0.05f) << i;
}

TEST(ProjectorActor, PerspectiveVolumeHasItsApexBehind)
{
    AProjector* P = NewProjector(90);
    P->CalcMatrix();
    const FVector L = P->Location;
    // tan 45 = 1: the apex is 0.5 * 256 behind.
    const FVector Apex = L - FVector(128, 0, 0);
    // The four side planes all meet in the apex, so its distance to each of them is zero.
    for (INT i = 1; i <= 4; i++)
        EXPECT_NEAR(Dist(P->VolumePlanes[i], Apex), 0.0f, 1e-2f) << i;
    const FVector Inside = L + FVector(300, 0, 0);
    for (INT i = 0; i < 6; i++)
        EXPECT_GT(Dist(P->VolumePlanes[i], Inside), 0.0f) << i;
    // A point on the axis maps to the texture's centre after the division;
    // one at the near rectangle's right edge to u = 1.
    const FPlane Centre = Apply(P->TextureMatrix, Inside);
    // With perspective, u and v are only right after dividing by W, unlike the box case, where W
    // stays 1.
    EXPECT_NEAR(Centre.X / Centre.W, 0.5f, 1e-4f);
    EXPECT_NEAR(Centre.Y / Centre.W, 0.5f, 1e-4f);
    // The near rectangle is 256 wide, so its right edge is 128 along +Y from the location.
    const FPlane Edge = Apply(P->TextureMatrix, L + FVector(0, 128, 0));
    EXPECT_NEAR(Edge.X / Edge.W, 1.0f, 1e-4f);
    // Far corners continue the rays from the apex by range / cos(F/2).
    for (INT i = 0; i < 4; i++)
    {
        const FVector Ray = P->VolumeCorners[i] - Apex;
        const FVector Step = P->VolumeCorners[4 + i] - P->VolumeCorners[i];
        // With a 90 degree angle, 1000 / cos 45 = 1414.2.
        EXPECT_NEAR(Step.Size(), 1000.0f * std::sqrt(2.0f), 0.1f) << i;
        // The length of the cross product over both lengths is the sine of the angle between them,
        // so zero means that the edge runs along the ray.
        EXPECT_NEAR((Ray ^ Step).Size() / (Ray.Size() * Step.Size()), 0.0f, 1e-4f) << i;
    }
}

TEST(ProjectorActor, WithoutMaterialCalcMatrixChangesNothing)
{
    AProjector* P = NewProjector(0);
    P->ProjectedMaterial = nullptr;
    // A recognisable value that any write to the corners would replace.
    P->VolumeCorners[0] = FVector(1, 2, 3);
    P->CalcMatrix();
    EXPECT_EQ(P->ProjectionAspect, 0.0f);
    EXPECT_EQ(P->VolumeCorners[0], FVector(1, 2, 3));
    // The texel-size form needs no material and stores the aspect back.
    P->CalcMatrix2(256, 128);
    EXPECT_EQ(P->ProjectionAspect, 1.0f);
    EXPECT_NEAR((P->VolumeCorners[0] - P->Location).Size(), 143.1f, 0.05f);
}

TEST(ProjectorActor, GradientRampMatrixAndRecordCopies)
{
    AProjector* P = NewProjector(0);
    // Set before Attach, whose computation then fills the gradient matrix as well.
    P->ProjectorFlags = AProjector::bUseGradient;
    P->GradientRamp = Texture(1, 64);
    P->Attach();
    ASSERT_NE(P->ProjectionRecord, nullptr);
    // b = 1000 / 64 = 15 behind the projector, k = 62 / 64000.
    const FLOAT K = 62.0f / 64000.0f;
    // 15 * 62 / 64000 is about 0.015 at the projector and 1015 * 62 / 64000 about 0.983 at the
    // range, so the whole depth stays inside the ramp's 0 to 1.
    EXPECT_NEAR(Apply(P->GradientRampMatrix, P->Location).X, 15.0f * K, 1e-6f);
    EXPECT_NEAR(Apply(P->GradientRampMatrix, P->Location + FVector(1000, 0, 0)).X, 1015.0f * K, 1e-5f);
    // Moving and recomputing refreshes the record's copies.
    P->Location.X += 100.0f;
    // CalcMatrix writes the new matrices through to the record that Attach made. The copies must
    // be identical, hence the exact comparison below.
    P->CalcMatrix();
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
        {
            EXPECT_EQ(P->ProjectionRecord->Matrix.M[i][j], P->TextureMatrix.M[i][j]);
            EXPECT_EQ(P->ProjectionRecord->GradientMatrix.M[i][j], P->GradientRampMatrix.M[i][j]);
        }
    P->Detach(1);
}

TEST(ProjectorActor, RecordLifeThroughAttachDetachAbandon)
{
    AProjector* P = NewProjector(0);
    P->Location = FVector(1, 2, 3);
    P->Attach();
    // Kept in a local because Detach clears the projector's own pointer while the record lives on.
    FProjectorRenderInfo* Record = P->ProjectionRecord;
    ASSERT_NE(Record, nullptr);
    // The one reference is the projector's own. Each actor entry adds another.
    EXPECT_EQ(Record->ReferenceCount, 1);
    EXPECT_EQ(Record->Projector, P);
    EXPECT_EQ(Record->SavedLocation, FVector(1, 2, 3));
    // A second attach reuses the record.
    P->Attach();
    EXPECT_EQ(P->ProjectionRecord, Record);
    EXPECT_EQ(Record->ReferenceCount, 1);

    // A receiver keeps the record alive after the projector lets go.
    AActor* A = NewActor();
    P->AttachActor(A);
    EXPECT_EQ(Record->ReferenceCount, 2);
    // A non-zero value, so that the reset done by Detach can be seen.
    Record->LastRenderTime = 5.0f;
    P->Detach(1);
    EXPECT_EQ(P->ProjectionRecord, nullptr);
    EXPECT_EQ(Record->ReferenceCount, 1);
    EXPECT_EQ(Record->LastRenderTime, 0.0f);
    // Inactive although still referenced: the entry on the actor stays in place until a later
    // attach drops it.
    EXPECT_FALSE(Record->IsActive());
    // Detached: nothing more happens.
    P->Detach(1);
    P->Abandon();
    // Without a record AttachActor adds nothing. The one entry counted below is still the old one.
    P->AttachActor(A);
    EXPECT_EQ(A->Projectors.Num(), 1);

    // A record made detached carries no projector.
    AProjector* Q = NewProjector(0);
    // Must be set before Attach, since the record gets its projector pointer when it is made.
    Q->ProjectorFlags = AProjector::bDetachedRecord;
    Q->Attach();
    EXPECT_EQ(Q->ProjectionRecord->Projector, nullptr);
    // The next attach on the actor drops the expired entry.
    Q->AttachActor(A);
    // Still one entry: the expired one went out and the new one came in. Record is not read from
    // here on, as that entry held its last reference.
    ASSERT_EQ(A->Projectors.Num(), 1);
    EXPECT_EQ(A->Projectors(0).RenderInfo, Q->ProjectionRecord);
    FProjectorRenderInfo* Kept = Q->ProjectionRecord;
    // Abandon gives up the projector's reference but leaves the record active, where Detach(1)
    // made it inactive. The remaining reference is the actor entry's.
    Q->Abandon();
    EXPECT_EQ(Kept->ReferenceCount, 1);
    EXPECT_TRUE(Kept->IsActive());
    Q->DetachActor(A); // detached: no change
    EXPECT_EQ(A->Projectors.Num(), 1);
    // The entry's reference is given back by hand, then the array is emptied so that no entry
    // points at the released record.
    ReleaseProjectorRenderInfo(Kept);
    A->Projectors.Empty();
}

TEST(ProjectorActor, ActorEntriesAddOnceAndDetachTheFirst)
{
    AProjector* P = NewProjector(0);
    P->Attach();
    FProjectorRenderInfo* Record = P->ProjectionRecord;
    AActor* A = NewActor();
    P->AttachActor(A);
    // The second call finds the record already on the actor and adds neither an entry nor a
    // reference.
    P->AttachActor(A);
    ASSERT_EQ(A->Projectors.Num(), 1);
    EXPECT_EQ(A->Projectors(0).RelativeLocation, FVector(0, 0, 0));
    EXPECT_GT(Record->LastRenderTime, 0.0f);
    EXPECT_EQ(Record->ReferenceCount, 2);
    // Two entries of the record (one put by hand): only the first goes.
    Record->ReferenceCount++;
    // Placement new on the array appends an element. The count was raised first, since every entry
    // must own one reference.
    FProjectorRelativeRenderInfo* Extra = new (A->Projectors) FProjectorRelativeRenderInfo;
    Extra->RenderInfo = Record;
    Extra->RelativeLocation = FVector(7, 0, 0);
    // Takes the count from 3 to 2. The offset of 7 identifies the survivor as the entry added
    // last.
    P->DetachActor(A);
    ASSERT_EQ(A->Projectors.Num(), 1);
    EXPECT_EQ(A->Projectors(0).RelativeLocation, FVector(7, 0, 0));
    EXPECT_EQ(Record->ReferenceCount, 2);
    // A null actor is ignored.
    P->AttachActor(nullptr);
    P->DetachActor(nullptr);
    P->DetachActor(A);
    EXPECT_EQ(A->Projectors.Num(), 0);
    EXPECT_EQ(Record->ReferenceCount, 1);
    P->Detach(0);
}

TEST(ProjectorActor, ParticleSlotsOnlyInRange)
{
    AProjector* P = NewProjector(30);
    P->FrameBlendOp = 3;
    // Fills TextureMatrix, which is then copied into the material's slot.
    P->CalcMatrix();
    UParticleMaterial* M = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass());
    P->UpdateParticleMaterial(M, 7);
    EXPECT_EQ((UObject*)M->Projectors[7].ProjectorTexture, (UObject*)P->ProjectedMaterial);
    // Set because the projection angle is 30 and not zero.
    EXPECT_EQ(M->Projectors[7].bProjectorPerspective, 1);
    EXPECT_EQ(M->Projectors[7].ProjectorBlending, 3);
    EXPECT_EQ(M->Projectors[7].ProjectorMatrix.M[2][3], P->TextureMatrix.M[2][3]);
    // The slots run from 0 to 7, so 8 is the first index past the end. Each index gets a fresh
    // material, which makes a stray write to any slot visible.
    for (INT Index : {8, -1, 100})
    {
        UParticleMaterial* Untouched = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass());
        P->UpdateParticleMaterial(Untouched, Index);
        for (const FParticleProjectorInfo& Slot : Untouched->Projectors)
            EXPECT_EQ(Slot.ProjectorTexture, nullptr) << Index;
    }
}

TEST(ProjectorActor, TraceAnswers)
{
    AProjector* P = NewProjector(0);
    AActor* Other = NewActor();
    // The flag 0x4000 alone is accepted. Adding 0x20 turns the answer to no, and 0x400000 by
    // itself is refused.
    EXPECT_FALSE(P->ShouldTrace(Other, 0x4000 | 0x20));
    EXPECT_FALSE(P->ShouldTrace(Other, 0x400000));
    EXPECT_TRUE(P->ShouldTrace(Other, 0x4000));
    EXPECT_EQ(P->GetPrimitive(), P->GetPrimitive());
}

TEST(ProjectorActor, NativesBoundByExactName)
{
    // Fills the package lookup table, whose slot 11 is compared below with the direct lookup.
    InstallEngineNativeLookups();
    for (const char* Name :
         {"intAProjectorexecAttachProjector", "intAProjectorexecDetachProjector", "intAProjectorexecAbandonProjector",
          "intAProjectorexecAttachActor", "intAProjectorexecDetachActor", "intAProjectorexecCalcMatrix"})
    {
        EXPECT_NE(FindEngineAProjectorNative(Name), nullptr) << Name;
        // Stops the test here if the slot is empty, as the next line calls through it.
        ASSERT_NE(UPackage::GNativeLookupFuncs[11], nullptr);
        EXPECT_EQ(UPackage::GNativeLookupFuncs[11](Name), (void*)FindEngineAProjectorNative(Name)) << Name;
    }
    // The whole name must match, case included: a lower-case form, a prefix and an empty name find
    // nothing, and a null name is answered with null.
    for (const char* Name : {"intAProjectorexecattachprojector", "intAProjectorexecAttach", "", "x"})
        EXPECT_EQ(FindEngineAProjectorNative(Name), nullptr) << Name;
    EXPECT_EQ(FindEngineAProjectorNative(nullptr), nullptr);
}

namespace
{
// Runs a native on the arguments assembled in A and checks that it consumes exactly those. The
// trailing EX_Nothing is a marker: afterwards the code pointer must rest on that last byte, so
// reading too little or too much fails.
void RunProjectorNative(AProjector* Self, void (AProjector::*Exec)(FFrame&, void*), FScriptAssembler& A)
{
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(Self);
    // Taken only after the last token is added, since growing the buffer can move it.
    Stack.Code = A.Code.data();
    (Self->*Exec)(Stack, nullptr);
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
}
} // namespace

TEST(ProjectorActor, AbandonNativeSetsTheLifetime)
{
    struct FCase
    {
        FLOAT Lifetime;
        // Tells an explicit zero from an omitted argument. Both must leave the record without an
        // expiry time.
        UBOOL bGiven;
    } Cases[] = {{5.0f, 1}, {0.0f, 1}, {0.0f, 0}};
    for (const FCase& C : Cases)
    {
        AProjector* P = NewProjector(0);
        FScriptAssembler Attach;
        RunProjectorNative(P, &AProjector::execAttachProjector, Attach);
        FProjectorRenderInfo* Record = P->ProjectionRecord;
        ASSERT_NE(Record, nullptr);
        // Without this extra reference the record could not be read after the projector abandons
        // it.
        Record->ReferenceCount++; // a receiver's
        FScriptAssembler A;
        if (C.bGiven)
            A.Token(EX_FloatConst).Float(C.Lifetime);
        // Read before the call, so the stamp may be slightly later than Now + 5. The tolerance of
        // 0.5 allows for that.
        const DOUBLE Now = appSeconds();
        RunProjectorNative(P, &AProjector::execAbandonProjector, A);
        EXPECT_EQ(P->ProjectionRecord, nullptr);
        EXPECT_EQ(Record->ReferenceCount, 1);
        if (C.Lifetime == 0.0f)
            EXPECT_EQ(Record->Expires, 0.0f);
        else
            EXPECT_NEAR(Record->Expires, Now + 5.0, 0.5);
        ReleaseProjectorRenderInfo(Record);
    }
}

TEST(ProjectorActor, ActorNativesWithoutAnActorDoNothing)
{
    AProjector* P = NewProjector(0);
    P->Attach();
    // No argument is given, so the native gets no actor and must still step past the end of its
    // parameters.
    FScriptAssembler None;
    RunProjectorNative(P, &AProjector::execAttachActor, None);
    FScriptAssembler Detach;
    Detach.IntConst(1);
    RunProjectorNative(P, &AProjector::execDetachProjector, Detach);
    EXPECT_EQ(P->ProjectionRecord, nullptr);
}

TEST(ProjectorActor, AttachingRunsUnderItsTimers)
{
    AProjector* P = NewProjector(0);
    // Same order as Expected below, which is matched by index.
    const EKvProfTimer Slots[] = {KVPROF_AttachProjector,        KVPROF_AttachProjectorCalcMatrix,
                                  KVPROF_AttachProjectorMalloc,  KVPROF_AttachProjectorTerrain,
                                  KVPROF_AttachProjectorBSP,     KVPROF_AttachProjectorStaticMesh};
    // The counters are shared and keep running, so only the difference across the Attach call is
    // compared.
    INT Before[6];
    for (INT i = 0; i < 6; i++)
        Before[i] = stKvProfStats[Slots[i]].StopCount;
    P->Attach();
    // The receivers' stages need a level.
    const INT Staged = P->XLevel ? 1 : 0;
    // The first three stages run once in every attach. The last three count only when the
    // projector has a level.
    const INT Expected[6] = {1, 1, 1, Staged, Staged, Staged};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(stKvProfStats[Slots[i]].StopCount - Before[i], Expected[i]) << stKvProfStats[Slots[i]].Name;
    P->Detach(1);
}
