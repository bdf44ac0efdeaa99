// The projection record (its flags, placement for following receivers, the
// material chain and the fade) and the projectors' collision primitives.
#include <gtest/gtest.h>

#include <cmath>

#include "console/host/ClockControl.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "render/projectors/AKvLightProjector.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"

namespace
{
// Compares each axis on its own, so the tolerance bounds a cube around B rather than a distance. A
// NaN in either vector fails the comparison.
bool NearRecord(const FVector& A, const FVector& B, FLOAT Tolerance)
{
    return std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance;
}

UTexture* RecordTexture(INT Size)
{
    // The size matters beyond the material: the box projector's cross section comes from this size
    // with its draw scales at 1.
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
    T->USize = T->VSize = Size;
    return T;
}

// A box projector at (10, 20, 30) looking along +X, 100 x 100: inside are
// the points 0 <= x - 10 <= 1000 with |y - 20| + |z - 30| <= 100.
AProjector* BoxProjector()
{
    AProjector* P = ConstructObject<AProjector>(AProjector::StaticClass());
    P->Location = FVector(10, 20, 30);
    P->DrawScale = 1.0f;
    P->DrawScale3D = FVector(1, 1, 1);
    P->ProjectionRange = 1000;
    P->ProjectedMaterial = RecordTexture(100);
    // Must come last: the volume's planes and box are worked out from the fields set above, and a
    // later change to one of them needs another call.
    P->CalcMatrix();
    return P;
}

// The virtual clock, standing at 5 s, for the test's life.
struct FStoppedClock
{
    FStoppedClock()
    {
        // The virtual clock moves only by the vblanks counted here, 50 to the second, so 250 of
        // them give 5 s. Tests on the edge of expiry need time to stand exactly still.
        ClockStart(CLOCK_Virtual);
        ClockVblanks(250);
    }
    // Runs on an early return from a failed ASSERT too, so the next test in the process gets the
    // real clock back.
    ~FStoppedClock() { ClockStart(CLOCK_Real); }
};
} // namespace

TEST(ProjectionRecord, MadeFromTheProjectorListedUntilDestroyed)
{
    // Each row sets at most one option and gives the exact flags expected, so a stray extra flag
    // fails as well. The gradient needs both its option and a ramp texture: the option alone gives
    // 0.
    struct FCase
    {
        INT Fov;
        DWORD ProjectorFlags;
        UBOOL bRamp;
        DWORD Flags;
    } Cases[] = {
        {0, 0, 0, 0},
        {30, 0, 0, PROJ_Perspective},
        {0, AProjector::bOntoUnlit, 0, PROJ_OnUnlit},
        {0, AProjector::bUseGradient, 0, 0},
        {0, AProjector::bUseGradient, 1, PROJ_Gradient},
        {0, AProjector::bReceiverAlpha, 0, PROJ_ReceiverAlpha},
        {0, AProjector::bDetachedRecord, 0, PROJ_Detached},
    };
    for (const FCase& C : Cases)
    {
        AProjector* P = BoxProjector();
        P->ProjectionFov = C.Fov;
        P->ProjectorFlags = C.ProjectorFlags;
        P->GradientRamp = C.bRamp ? RecordTexture(64) : nullptr;
        P->MaterialBlendOp = 3;
        P->FrameBlendOp = 4;
        // On the heap because its deletion is part of what is tested.
        FProjectorRenderInfo* R = new FProjectorRenderInfo(P, 7.0f);
        EXPECT_EQ(R->Flags, C.Flags) << C.ProjectorFlags;
        // A detached record holds no pointer back to its projector, though it still takes the
        // materials and blendings from it.
        EXPECT_EQ(R->Projector, (C.Flags & PROJ_Detached) ? nullptr : P);
        EXPECT_EQ(R->Expires, 7.0f);
        EXPECT_EQ(R->Material, P->ProjectedMaterial);
        EXPECT_EQ(R->GradientMaterial, (UMaterial*)P->GradientRamp);
        EXPECT_EQ(R->MaterialBlending, 3);
        EXPECT_EQ(R->FrameBufferBlending, 4);
        // FindItem gives the first match, so a match at the last index means the constructor
        // listed the record exactly once, at the end.
        EXPECT_EQ(g_ProjectorsRenderInfo.FindItem(R), g_ProjectorsRenderInfo.Num() - 1);
        // A second entry by hand, so that a destructor removing just the first match would be
        // caught below.
        g_ProjectorsRenderInfo.AddItem(R);
        delete R;
        // Only the address is looked up here; the record itself is already gone.
        EXPECT_EQ(g_ProjectorsRenderInfo.FindItem(R), INDEX_NONE) << "every occurrence went";
    }
}

TEST(ProjectionRecord, AnExpiryOfNowIsExpired)
{
    FStoppedClock Clock;
    FProjectorRenderInfo R;
    // Zero means no expiry at all. The others lie at now and one vblank (0.02 s) to either side:
    // the record is active only while its expiry is strictly later than now.
    for (auto [Expires, bActive] : {std::pair{0.0f, 1}, {5.0f, 0}, {4.98f, 0}, {5.02f, 1}})
    {
        R.Expires = Expires;
        EXPECT_EQ(R.IsActive(), bActive) << Expires;
    }
}

TEST(ProjectionRecord, FollowingReceiversPlaceTheProjectorAndOthersPutItBack)
{
    AProjector* P = BoxProjector();
    P->ProjectorFlags = AProjector::bRelativeToMovers;
    FProjectorRenderInfo R(P);
    // The place PreRender puts the projector back to; the test fills it in by hand before the
    // first move.
    R.SavedLocation = P->Location;
    R.SavedRotation = P->Rotation;
    AActor* A = ConstructObject<AActor>(AActor::StaticClass());
    AActor* B = ConstructObject<AActor>(AActor::StaticClass());
    // The receivers must opt in as well as the projector; clearing this on A further down stops
    // the move.
    A->bProjectorsFollow = B->bProjectorsFollow = 1;
    A->Location = FVector(100, 0, 0);
    B->Location = FVector(0, 500, 0);
    B->Rotation = FRotator(0, 16384, 0); // a quarter turn: its X is world Y

    // The offset is in the receiver's space: A is unrotated at (100, 0, 0), so (0, 0, 50) lands at
    // (100, 0, 50).
    R.PreRender(A, FVector(0, 0, 50), FRotator(0, 0, 0));
    EXPECT_EQ(R.Moved, 1);
    EXPECT_TRUE(NearRecord(P->Location, FVector(100, 0, 50), 1e-3f));
    EXPECT_NEAR(P->VolumeBox.Min.X, 100.0f, 1e-2f) << "the volume follows";
    // Goes from A to B with no restore between, so the placement must come from B alone and not
    // add to the last one. B's quarter turn makes the offset (10, 0, 0) into (0, 10, 0), and with
    // B at (0, 500, 0) that gives (0, 510, 0).
    R.PreRender(B, FVector(10, 0, 0), FRotator(0, 0, 0));
    EXPECT_TRUE(NearRecord(P->Location, FVector(0, 510, 0), 1e-2f));
    // Dividing the identity axes by the rotation gives the projector's own axes; its X, the way it
    // looks, must now be world Y.
    EXPECT_NEAR((GMath.IdentityCoords / P->Rotation).XAxis.Y, 1.0f, 1e-3f);
    // A BSP draw (no actor) puts it back; a receiver that does not move it
    // leaves it there.
    R.PreRender(nullptr, FVector(0, 0, 0), FRotator(0, 0, 0));
    EXPECT_EQ(R.Moved, 0);
    EXPECT_EQ(P->Location, FVector(10, 20, 30));
    EXPECT_EQ(P->Rotation, FRotator(0, 0, 0));
    // The same call as the first one moved the projector to (100, 0, 50), so an unchanged location
    // shows that the receiver's flag decides.
    A->bProjectorsFollow = 0;
    R.PreRender(A, FVector(0, 0, 50), FRotator(0, 0, 0));
    EXPECT_EQ(P->Location, FVector(10, 20, 30));
    // A detached record has no projector to move.
    FProjectorRenderInfo Detached;
    // B still follows, so the missing projector is the one thing that keeps Moved at 0.
    Detached.PreRender(B, FVector(1, 1, 1), FRotator(0, 0, 0));
    EXPECT_EQ(Detached.Moved, 0);
}

TEST(ProjectionRecord, TheMaterialChainByBlendingAlphaAndGradient)
{
    UTexture* Projected = RecordTexture(16);
    UTexture* Plain = RecordTexture(32);
    UTexture* Masked = RecordTexture(32);
    Masked->bMaskedAlpha = 1;
    UShader* Shader = ConstructObject<UShader>(UShader::StaticClass());
    Shader->Diffuse = Plain;
    Shader->Opacity = Masked;
    Shader->bTwoSided = 1;
    FProjectorRenderInfo R;
    R.Material = Projected;
    R.GradientMaterial = RecordTexture(64);
    // A marker value, looked for below in the texture matrix to show that the record's matrix
    // reaches it.
    R.Matrix.M[3][0] = 5.0f;
    R.Flags = PROJ_Perspective;

    // The outermost material is taken to be the final blend without a check; the Cast calls below
    // do check what lies beneath it.
    auto Final = [&](UMaterial* Base) { return (UFinalBlend*)R.GetMaterial(nullptr, Base); };
    // Plain: the final blend over the projection's texture matrix.
    UFinalBlend* F = Final(nullptr);
    UTexMatrix* Projection = Cast<UTexMatrix>(F->Material);
    ASSERT_NE(Projection, nullptr);
    EXPECT_EQ(Projection->Material, Projected);
    EXPECT_EQ(Projection->M.M[3][0], 5.0f);
    EXPECT_EQ(Projection->TexCoordSource, 8);
    EXPECT_TRUE(Projection->TexCoordProjected);

    // Material blending combines with the base (a shader's diffuse); an
    // unknown blending keeps the last operation.
    R.MaterialBlending = 3;
    UCombiner* Base = Cast<UCombiner>(Final(Shader)->Material);
    ASSERT_NE(Base, nullptr);
    EXPECT_EQ(Base->CombineOperation, 5);
    EXPECT_EQ(Base->Material1, Projection);
    EXPECT_EQ(Base->Material2, Plain);
    // Here 2 is the unknown blending. The record reuses one combiner between calls, so operation 5
    // is what blending 3 left in it, and this step has to follow that one.
    R.MaterialBlending = 2;
    EXPECT_EQ(Final(Plain)->Material, Base);
    EXPECT_EQ(Base->CombineOperation, 5);
    EXPECT_EQ(Base->Material2, Plain);
    EXPECT_EQ(Final(nullptr)->Material, Projection) << "no base: no blending";
    // Switches the base combiner off, so that a combiner seen from here on can only come from the
    // receiver's alpha.
    R.MaterialBlending = 0;

    // Receiver alpha: only a texture with alpha options or a shader's
    // opacity gives a source.
    R.Flags |= PROJ_ReceiverAlpha;
    R.FrameBufferBlending = 1;
    // This texture has no alpha option set, so the flag alone adds no combiner.
    EXPECT_EQ(Final(Plain)->Material, Projection);
    UCombiner* Alpha = Cast<UCombiner>(Final(Masked)->Material);
    ASSERT_NE(Alpha, nullptr);
    EXPECT_EQ(Alpha->CombineOperation, 5);
    EXPECT_EQ(Alpha->Mask, Masked);
    EXPECT_TRUE(Alpha->bInvertMask);
    EXPECT_EQ(Cast<UConstantColor>(Alpha->Material2)->Color, FColor(127, 127, 127, 0));
    F = Final(Shader);
    // For a shader the mask is its opacity material, not the diffuse that material blending used.
    EXPECT_EQ(((UCombiner*)F->Material)->Mask, Masked);
    EXPECT_TRUE(F->bTwoSided) << "the shader's two-sidedness";
    // Asked straight after the two-sided shader, so a flag left over from that call would show.
    EXPECT_FALSE(Final(Masked)->bTwoSided);

    // Gradient: combined for blendings 1 to 4; for 0 and 5 the gradient's
    // matrix is still updated but not drawn.
    R.Flags = PROJ_Gradient;
    R.FrameBufferBlending = 4;
    UCombiner* Gradient = Cast<UCombiner>(Final(Plain)->Material);
    ASSERT_NE(Gradient, nullptr);
    EXPECT_EQ(Cast<UConstantColor>(Gradient->Material2)->Color, FColor(0, 0, 0, 0));
    // Kept for the loop below, which reads this same object after further calls: the record must
    // go on updating it rather than make a new one.
    UTexMatrix* Ramp = Cast<UTexMatrix>(Gradient->Mask);
    ASSERT_NE(Ramp, nullptr);
    EXPECT_EQ(Ramp->Material, R.GradientMaterial);
    for (BYTE Blend : {0, 5})
    {
        R.FrameBufferBlending = Blend;
        // A different marker each time, 1 and then 6, so a matrix left from the earlier call
        // cannot pass.
        R.GradientMatrix.M[3][1] = Blend + 1.0f;
        EXPECT_EQ(Final(Plain)->Material, Projection) << (INT)Blend;
        EXPECT_EQ(Ramp->M.M[3][1], Blend + 1.0f);
    }

    // The frame-buffer blend the device gets; 6 and above keep the last.
    R.Flags = 0;
    // Indexed by the record's blending, with the final blend's value as the entry: 2 becomes 8 and
    // 3 becomes 2, while the rest pass through unchanged.
    const BYTE Device[6] = {0, 1, 8, 2, 4, 5};
    for (BYTE Blend = 0; Blend < 6; Blend++)
    {
        R.FrameBufferBlending = Blend;
        EXPECT_EQ(Final(nullptr)->FrameBufferBlending, Device[Blend]) << (INT)Blend;
    }
    // Relies on the loop having ended at 5, whose device value 5 is the one that stays.
    R.FrameBufferBlending = 9;
    EXPECT_EQ(Final(nullptr)->FrameBufferBlending, 5);
}

TEST(ProjectionRecord, TheFadeGrowsFromZeroWithinItsWindowOnly)
{
    FStoppedClock Clock; // now = 5 s
    FProjectorRenderInfo R;
    R.Material = RecordTexture(16);
    R.FadeTime = 4.0f;
    // The grey is 255 times the part of the fade already gone, cut to a whole number. Expiring at
    // 6 leaves 1 s of 4, so 0.75 * 255 = 191.25 gives 191. Expiring at 10 leaves 5 s, more than
    // the fade lasts, and the result is held at 0.
    struct FCase
    {
        FLOAT Expires;
        BYTE Constant;
    } Cases[] = {
        {9.0f, 0}, // the window opens
        {6.0f, 191}, // one second left of four
        {10.0f, 0}, // before the window
        {5.0f, 255}, // at expiry
    };
    for (const FCase& C : Cases)
    {
        R.Expires = C.Expires;
        UFinalBlend* F = (UFinalBlend*)R.GetMaterial(nullptr, nullptr);
        UCombiner* Fade = Cast<UCombiner>(F->Material);
        ASSERT_NE(Fade, nullptr);
        EXPECT_EQ(Fade->CombineOperation, 4);
        // The projection moves down a level, to the combiner's second input, with the fade's
        // constant as the first.
        EXPECT_TRUE(Fade->Material2->IsA(UTexMatrix::StaticClass()));
        EXPECT_EQ(Cast<UConstantColor>(Fade->Material1)->Color, FColor(C.Constant, C.Constant, C.Constant, 0))
            << C.Expires;
    }
    // By arithmetic alone an expiry of 0 would lie 5 s in the past, so it has to be told apart
    // before the fade is worked out.
    R.Expires = 0.0f;
    EXPECT_TRUE(((UFinalBlend*)R.GetMaterial(nullptr, nullptr))->Material->IsA(UTexMatrix::StaticClass()))
        << "a record that never expires does not fade";
}

TEST(ProjectorPrimitive, PointChecksAgainstThePlanesPushedOutByTheExtent)
{
    AProjector* P = BoxProjector();
    UPrimitive* Prim = P->GetPrimitive();
    // Offsets are from the projector's location, and points on a plane count as inside. The near
    // plane faces +X, so an extent of 10 moves it to -10: -10 hits and -10.5 misses. At (500, 60,
    // 60) the sum 60 + 60 = 120 passes the side's limit of 100.
    struct FCase
    {
        FVector Offset, Extent;
        UBOOL bHit;
    } Cases[] = {
        {FVector(500, 0, 0), FVector(0, 0, 0), 1},
        {FVector(0, 0, 0), FVector(0, 0, 0), 1}, // on the near plane
        {FVector(-0.01f, 0, 0), FVector(0, 0, 0), 0},
        {FVector(-10, 0, 0), FVector(10, 10, 10), 1}, // the face reaches the plane
        {FVector(-10.5f, 0, 0), FVector(10, 10, 10), 0},
        {FVector(500, 60, 60), FVector(0, 0, 0), 0}, // beyond a side
        {FVector(1000.0f, 0, 0), FVector(0, 0, 0), 1},
    };
    for (const FCase& C : Cases)
    {
        // Starts with a time of its own, so the check below can tell that a point check leaves
        // Time alone.
        FCheckResult Hit(0.25f);
        const FVector At = P->Location + C.Offset;
        // The primitive returns 0 for a hit and 1 for a miss, hence the comparison.
        EXPECT_EQ(Prim->PointCheck(Hit, P, At, C.Extent, 0) == 0, C.bHit) << C.Offset.X << " " << C.Offset.Y;
        if (C.bHit)
        {
            EXPECT_EQ(Hit.Actor, P);
            // The near plane's normal is expected for each hit, even 500 units into the volume.
            EXPECT_TRUE(NearRecord(Hit.Normal, FVector(1, 0, 0), 1e-5f));
            EXPECT_EQ(Hit.Location, At);
            EXPECT_EQ(Hit.Time, 0.25f);
        }
    }
}

TEST(ProjectorPrimitive, LineChecksFindTheNearestCrossingAhead)
{
    AProjector* P = BoxProjector();
    UPrimitive* Prim = P->GetPrimitive();
    const FVector L = P->Location;
    struct FCase
    {
        const char* Name;
        FVector Start, End;
        UBOOL bHit;
        FLOAT Time = 0.0f;
        FVector Location = FVector(0, 0, 0), Normal = FVector(0, 0, 0);
    } Cases[] = {
        {"inside", FVector(100, 0, 0), FVector(200, 0, 0), 1, 0.0f, FVector(100, 0, 0), FVector(-1, 0, 0)},
        {"zero inside", FVector(100, 0, 0), FVector(100, 0, 0), 1, 0.0f, FVector(100, 0, 0), FVector(0, 0, 0)},
        {"zero outside", FVector(-50, 0, 0), FVector(-50, 0, 0), 0},
        {"through", FVector(-100, 0, 0), FVector(100, 0, 0), 1, 0.5f, FVector(0, 0, 0), FVector(-1, 0, 0)},
        {"out of a side", FVector(100, 20, 0), FVector(100, 20, 300), 1, 80.0f / 300.0f, FVector(100, 20, 80),
         FVector(0, -0.70710677f, -0.70710677f)},
        {"short of it", FVector(-200, 0, 0), FVector(-100, 0, 0), 1, 2.0f, FVector(0, 0, 0), FVector(-1, 0, 0)},
        {"beside", FVector(100, 300, -300), FVector(100, 300, 300), 0},
        {"away from the near plane", FVector(0, 0, 0), FVector(-100, 0, 0), 0},
    };
    for (const FCase& C : Cases)
    {
        FCheckResult Hit;
        // LineCheck takes the end before the start.
        const UBOOL bHit = Prim->LineCheck(Hit, P, L + C.End, L + C.Start, FVector(0, 0, 0), 0, 0) == 0;
        ASSERT_EQ(bHit, C.bHit) << C.Name;
        // A miss has no expected values; its row leaves the remaining columns at their defaults.
        if (!bHit)
            continue;
        EXPECT_NEAR(Hit.Time, C.Time, 1e-4f) << C.Name;
        EXPECT_TRUE(NearRecord(Hit.Location, L + C.Location, 1e-2f)) << C.Name;
        EXPECT_TRUE(NearRecord(Hit.Normal, C.Normal, 1e-4f)) << C.Name;
        EXPECT_EQ(Hit.Actor, P);
        EXPECT_EQ(Hit.Primitive, nullptr);
    }
    // The extent pushes the planes out.
    FCheckResult Hit;
    // The near plane moves from 0 to -10, so the line along +X meets it 10 units sooner.
    ASSERT_EQ(Prim->LineCheck(Hit, P, L + FVector(100, 0, 0), L + FVector(-100, 0, 0), FVector(10, 10, 10), 0, 0), 0);
    EXPECT_TRUE(NearRecord(Hit.Location, L + FVector(-10, 0, 0), 1e-3f));
    // With an owner this point on the near plane would be a hit, so the 1 comes from the null
    // owner.
    EXPECT_EQ(Prim->LineCheck(Hit, nullptr, L, L, FVector(0, 0, 0), 0, 0), 1) << "no owner";
}

TEST(ProjectorPrimitive, BoundsEncroachmentAndTheSharedObjects)
{
    AProjector* P = BoxProjector();
    UPrimitive* Prim = P->GetPrimitive();
    EXPECT_EQ(Prim, GProjectorPrimitive);
    EXPECT_EQ(P->GetPrimitive(), Prim) << "one for every projector";
    const FBox Box = Prim->GetCollisionBoundingBox(P);
    EXPECT_EQ(Box.Min, P->VolumeBox.Min);
    EXPECT_EQ(Box.Max, P->VolumeBox.Max);
    EXPECT_TRUE(NearRecord(Prim->GetEncroachExtent(P), (Box.Max - Box.Min) * 0.5f, 1e-3f));
    EXPECT_TRUE(NearRecord(Prim->GetEncroachCenter(P), (Box.Max + Box.Min) * 0.5f, 1e-3f));
    AProjector* Fresh = ConstructObject<AProjector>(AProjector::StaticClass());
    // An empty box, as before any volume is worked out: extent and centre must come out as zero.
    Fresh->VolumeBox = FBox(0);
    EXPECT_EQ(Prim->GetEncroachExtent(Fresh), FVector(0, 0, 0));
    EXPECT_EQ(Prim->GetEncroachCenter(Fresh), FVector(0, 0, 0));

    AKvLightProjector* Light = ConstructObject<AKvLightProjector>(AKvLightProjector::StaticClass());
    Light->Location = FVector(0, 0, 100);
    // A pitch of -16384 is a quarter turn down, so with a range of 200 the volume runs from z 100
    // to z -100. That puts z 50 inside and z 150 behind the light.
    Light->Rotation = FRotator(-16384, 0, 0);
    Light->LightSize = 64.0f;
    Light->ProjectionRange = 200;
    Light->CalcMatrix();
    UPrimitive* LightPrim = Light->GetPrimitive();
    EXPECT_TRUE(LightPrim->IsA(ULightProjectorPrimitive::StaticClass()));
    // The render box is in the light's own space, unlike the collision box above, which is the
    // projector's world volume.
    const FBox Render = LightPrim->GetRenderBoundingBox(Light);
    EXPECT_EQ(Render.Min, Light->LocalBox.Min);
    EXPECT_EQ(Render.Max, Light->LocalBox.Max);
    FCheckResult Hit;
    EXPECT_EQ(LightPrim->PointCheck(Hit, Light, FVector(0, 0, 50), FVector(0, 0, 0), 0), 0) << "below the light";
    EXPECT_EQ(LightPrim->PointCheck(Hit, Light, FVector(0, 0, 150), FVector(0, 0, 0), 0), 1);

    // Destroying the light's primitive clears both globals; the next ask
    // makes another.
    LightPrim->RemoveFromRoot();
    // LightPrim must not be used after this; the primitives are asked for again through their
    // projectors.
    LightPrim->ConditionalDestroy();
    EXPECT_EQ(GLightProjectorPrimitive, nullptr);
    EXPECT_EQ(GProjectorPrimitive, nullptr);
    EXPECT_NE(Light->GetPrimitive(), nullptr);
    EXPECT_NE(P->GetPrimitive(), nullptr);
}
