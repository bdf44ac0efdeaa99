/*
 * Checks how a single actor is prepared and drawn. Constructing an FDynamicActor works out bounds,
 * determinant and ambient colour from the actor's fields at that moment; Render and RenderGlow
 * then decide whether to draw, stamp the actor's last-rendered time and tick, and deal with its
 * attachments. The tests change the fields, wrap the actor afresh and read the results from the
 * actor or from the recorded device calls. GTicks and the corona list are global, so ticks are set
 * relative to the current count and the corona list is cleared around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneFixture.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "tools/SampleDisc.h"

namespace
{
class DynamicActorTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FSkeletalDrawRecorder Device;
    // Mesh with one plain texture as its material, which the sorted pass test counts as not
    // translucent.
    UStaticMesh* Opaque = nullptr;

    void SetUp() override
    {
        // The corona list empty whatever an earlier test of another suite
        // left in it.
        TearDown();
        Opaque = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
        new (Opaque->Materials) FStaticMeshMaterial;
        Opaque->Materials(0).Material = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    }
    // The global corona list would otherwise keep pointers to this fixture's actors. All slots are
    // cleared, not just the counted ones, because the wrap-around case leaves slot 63 filled while
    // the count is 0.
    void TearDown() override
    {
        for (AActor*& Light : GCoronaRender.VisibleLights)
            Light = nullptr;
        GCoronaRender.NumVisibleLights = 0;
    }
    AActor* Crate(FVector Location, UStaticMesh* Mesh)
    {
        AActor* A = F.Spawn(Location);
        A->DrawType = DT_StaticMesh;
        A->StaticMesh = Mesh;
        return A;
    }
    // Draws a fresh record of the actor; how many static-mesh draws it made.
    INT Draw(AActor* A)
    {
        // Empties the call log but leaves bHeatVision standing: the heat vision test sets it once
        // and draws several times.
        F.RI.Reset();
        FCameraSceneNode Node = F.Camera();
        // The wrapper is built anew for each draw, so changes made to the actor since the last one
        // take effect.
        FDynamicActor(A).Render(&Node, nullptr, &F.RI);
        // Each static-mesh draw hands its mesh modifier on and takes it back.
        return F.RI.Count("SetCurrentMeshModifier") / 2;
    }
};
} // namespace

TEST_F(DynamicActorTest, AnEmittersBoundsAreItsParticleBox)
{
    AEmitter* Emitter = F.Spawn<AEmitter>(FVector(0, 0, 0));
    Emitter->DrawType = DT_Particle;
    Emitter->BoundingBox = FBox(FVector(10, 0, 0), FVector(30, 20, 0));
    FDynamicActor R(Emitter);
    EXPECT_EQ(R.BoundingBox.Min, FVector(10, 0, 0));
    EXPECT_EQ(R.BoundingBox.Max, FVector(30, 20, 0));
    EXPECT_EQ(FVector(R.BoundingSphere), FVector(20, 10, 0));
    // The centre is the middle of the box and the half extent is (10, 10, 0), of length sqrt(200),
    // about 14.14. The radius is that length enlarged by a factor of 1.001.
    EXPECT_NEAR(R.BoundingSphere.W, 1.001f * std::sqrt(200.0f), 1e-3f);
    EXPECT_TRUE(R.Translucent) << "an emitter is drawn in the sorted pass";
}

TEST_F(DynamicActorTest, TheDeterminantIsThatOfTheLocalToWorld)
{
    AActor* A = Crate(FVector(5, 6, 7), Opaque);
    A->DrawScale = 2.0f;
    // The uniform scale counts once per axis, 2 * 2 * 2 = 8, and the single negative axis turns it
    // into -8. The location has no part in it.
    A->DrawScale3D = FVector(1, -1, 1);
    FDynamicActor R(A);
    EXPECT_NEAR(R.Determinant, -8.0f, 1e-4f) << "mirrored by one negative axis";
}

TEST_F(DynamicActorTest, AmbientColourFromZonesGlowScaleAndOffset)
{
    // Zones 1 to 5 under the actor's leaves: the fifth, red and brightest,
    // is one too many.
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass(), F.Package);
    for (INT z = 1; z <= 5; z++)
    {
        // Leaf z - 1 belongs to zone z, so the actor's leaves 0 to 4 reach the zones in ascending
        // order and the fifth is met last.
        FLeaf& Leaf = *new (Model->Leaves) FLeaf;
        Leaf.iZone = z;
        AZoneInfo* Zone = F.Spawn<AZoneInfo>();
        Zone->AmbientHue = 0;
        Zone->AmbientSaturation = z == 5 ? 0 : 255;
        // Zones 1 to 4 get 20, 40, 60 and 80. The expected 80 shows that the brightest counts; a
        // sum would give 200.
        Zone->AmbientBrightness = z == 5 ? 255 : (BYTE)(20 * z);
        Model->Zones[z].ZoneActor = Zone;
    }
    // The level's own model is set aside and put back at the end. Nothing between may return
    // early, so the checks are EXPECTs.
    UModel* Kept = F.Level->Model;
    F.Level->Model = Model;
    AActor* A = Crate(FVector(0, 0, 0), Opaque);
    // The order is zone colour plus glow, times scale, plus offset, with each channel kept to a
    // byte. In the wrapping case 80 + 120 = 200, so red is 200 + 100 - 256 = 44 and blue 200 + 56
    // - 256 = 0. At half scale 80 becomes 40 before 1, 2 and 3 are added. bNoAmbient discards glow
    // and offset too.
    const struct
    {
        const char* What;
        BYTE Glow;
        FLOAT Scale;
        FColor Offset;
        UBOOL bNoAmbient;
        FColor Expected;
    } Cases[] = {
        // Zone 4 gives grey 80 (the fifth would be red 255).
        {"zones only", 0, 1.0f, FColor(0, 0, 0, 0), 0, FColor(80, 80, 80, 0)},
        {"glow added", 51, 1.0f, FColor(0, 0, 0, 0), 0, FColor(131, 131, 131, 0)},
        {"scale and offset wrap at 256", 120, 1.0f, FColor(100, 0, 56, 0), 0, FColor(44, 200, 0, 0)},
        {"half scale", 0, 0.5f, FColor(1, 2, 3, 0), 0, FColor(41, 42, 43, 0)},
        {"no ambient", 120, 1.0f, FColor(100, 0, 0, 0), 1, FColor(0, 0, 0, 0)},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        A->Leaves.Empty();
        for (INT Leaf = 0; Leaf < 5; Leaf++)
            A->Leaves.AddItem(Leaf);
        A->AmbientGlow = C.Glow;
        A->AmbientScale = C.Scale;
        A->AmbientOffset = C.Offset;
        A->bNoAmbient = C.bNoAmbient;
        const FColor Got = FDynamicActor(A).AmbientColor;
        EXPECT_EQ(Got, C.Expected) << (INT)Got.R << " " << (INT)Got.G << " " << (INT)Got.B;
    }

    // A glow of 255 pulses with the level's time: 0.25 + 0.2 sin(8 T).
    A->Leaves.Empty();
    A->AmbientGlow = 255;
    A->AmbientScale = 1.0f;
    A->AmbientOffset = FColor(0, 0, 0, 0);
    A->bNoAmbient = 0;
    // At time 0 the sine is 0, and 0.25 * 255 = 63.75 is cut to 63. At PI / 16 the sine of PI / 2
    // is 1, and 0.45 * 255 = 114.75 is cut to 114. With no leaves, the zones add nothing.
    F.Info->TimeSeconds = 0.0f;
    EXPECT_EQ(FDynamicActor(A).AmbientColor, FColor(63, 63, 63, 0));
    F.Info->TimeSeconds = PI / 16.0f;
    EXPECT_EQ(FDynamicActor(A).AmbientColor, FColor(114, 114, 114, 0));
    F.Level->Model = Kept;
}

TEST_F(DynamicActorTest, TheSortedPassTest)
{
    UStaticMesh* Glass = TranslucentMesh(F.Package);
    UTexture* GlassTexture = CastChecked<UTexture>(Glass->Materials(0).Material);
    UStaticMesh* Bare = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
    AActor* GlassChild = Crate(FVector(0, 0, 0), Glass);
    // The draw type decides what is examined: a static mesh goes by its skin or material and asks
    // its attachments only if it has none, a sprite goes by its attachments, and brushes and
    // anti-portals need sorting whatever they hold.
    const struct
    {
        const char* What;
        BYTE DrawType;
        UStaticMesh* Mesh;
        UMaterial* Skin;
        UBOOL bSoftBody;
        UBOOL bGlassChild;
        UBOOL Expected;
    } Cases[] = {
        {"translucent static mesh", DT_StaticMesh, Glass, nullptr, 0, 0, 1},
        {"a skin overrides the mesh's material", DT_StaticMesh, Glass, Opaque->Materials(0).Material, 0, 0, 0},
        {"a static mesh ignores its attachments", DT_StaticMesh, Opaque, nullptr, 0, 1, 0},
        {"a static mesh without materials asks them", DT_StaticMesh, Bare, nullptr, 0, 1, 1},
        {"a sprite with a translucent attachment", DT_Sprite, nullptr, nullptr, 0, 1, 1},
        {"a plain sprite", DT_Sprite, nullptr, nullptr, 0, 0, 0},
        {"a mesh never", DT_Mesh, nullptr, nullptr, 0, 1, 0},
        {"a brush", DT_Brush, nullptr, nullptr, 0, 0, 1},
        {"an anti-portal", DT_AntiPortal, nullptr, nullptr, 0, 0, 1},
        {"a soft body with a translucent texture", 0, nullptr, nullptr, 1, 0, 1},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        AActor* A = F.Spawn();
        A->DrawType = C.DrawType;
        A->StaticMesh = C.Mesh;
        if (C.Skin)
            A->Skins.AddItem(C.Skin);
        A->bHasSoftBody = C.bSoftBody;
        // Only the soft body case gets the translucent texture, so no other case can pass because
        // of it.
        A->Texture = C.bSoftBody ? GlassTexture : nullptr;
        if (C.bGlassChild)
            A->Attached.AddItem(GlassChild);
        // Each case also carries an empty attachment slot, which the search has to step over.
        A->Attached.AddItem(nullptr);
        EXPECT_EQ(RequiresSorting(A), C.Expected);
    }
    // An attachment loop (a damaged map) ends the search.
    AActor* A = F.Spawn();
    AActor* B = F.Spawn();
    A->Attached.AddItem(B);
    // Now A leads to B and B back to A. Neither is translucent, so a search that simply followed
    // attachments would find no reason to stop.
    B->Attached.AddItem(A);
    EXPECT_FALSE(RequiresSorting(A));
}

TEST_F(DynamicActorTest, FadeOutAndHiddenForGood)
{
    // Either limit hides the actor by itself. An age of exactly 20 seconds is already too old,
    // while 60 unseen ticks are still allowed and 61 are not.
    const struct
    {
        const char* What;
        FLOAT Age;
        INT TicksUnseen;
        UBOOL bDrawn;
    } Cases[] = {
        {"fresh and in view", 19.5f, 1, 1},
        {"20 seconds old while in view", 20.0f, 1, 0},
        {"60 ticks out of view", 0.0f, 60, 1},
        {"61 ticks out of view", 0.0f, 61, 0},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        AActor* A = Crate(FVector(500, 0, 0), Opaque);
        A->bFadeOut = 1;
        // With the clock at 0, a stamp of -20 makes the actor 0 - (-20) = 20 seconds old.
        A->TimeStamp = -C.Age; // the engine clock reads 0 without an engine
        // The step of 100 leaves room to subtract up to 61 ticks even if the global counter starts
        // at 0.
        GTicks += 100;
        A->LastRenderTick = (INT)(DWORD)(GTicks - C.TicksUnseen);
        EXPECT_EQ(Draw(A), C.bDrawn);
        EXPECT_EQ(A->bHiddenForGood, !C.bDrawn);
        EXPECT_EQ(A->LastRenderTick == (INT)(DWORD)GTicks, C.bDrawn) << "a held-back actor keeps its tick";
        if (!C.bDrawn)
        {
            // Brings the age back to 0. In the 20 second case, seen just one tick ago, that leaves
            // bHiddenForGood as the only thing that can hold back the second draw.
            A->TimeStamp = 0.0f;
            EXPECT_EQ(Draw(A), 0) << "hidden for good";
        }
    }
}

TEST_F(DynamicActorTest, HeatVisionSkipsActorsWithoutHeat)
{
    AActor* A = Crate(FVector(500, 0, 0), Opaque);
    AEmitter* Emitter = F.Spawn<AEmitter>();
    Emitter->DrawType = DT_Particle;
    UParticleEmitter* Particles = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
    // Set beforehand so that the clearing can be observed: the skipped draw has to remove it.
    Particles->EmitterFlags = EF_Unseen;
    Emitter->Emitters.AddItem(Particles);
    // Old values that differ from the current time of 9 and the current tick, so a skipped draw
    // that stamped the actor anyway would show.
    A->LastRenderTime = 3.0f;
    A->LastRenderTick = 7;
    F.Info->TimeSeconds = 9.0f;
    F.RI.bHeatVision = 1;
    EXPECT_EQ(Draw(A), 0);
    EXPECT_EQ(A->LastRenderTime, 3.0f);
    EXPECT_EQ(A->LastRenderTick, 7);
    // The number of draws says nothing about an emitter, as Draw counts static meshes; the flag
    // below is the result that matters.
    Draw(Emitter);
    EXPECT_FALSE(Particles->EmitterFlags & EF_Unseen) << "an emitter held back clears its emitters' drawn flags";

    // With heat of its own, the same actor is drawn, hands its heat to the device and gets both
    // stamps.
    A->HeatValue = 200;
    EXPECT_EQ(Draw(A), 1);
    EXPECT_EQ(F.RI.HeatIntensity, 200);
    EXPECT_EQ(A->LastRenderTime, 9.0f);
    EXPECT_EQ(A->LastRenderTick, (INT)(DWORD)GTicks);
    F.RI.bHeatVision = 0;
}

TEST_F(DynamicActorTest, AnUnseenBodyIsRemovedAtItsNextDraw)
{
    USkeletalMesh* Mesh = BuildSampleChainMesh(F.Package, "BodyChain");
    // Removal needs more than 60 unseen ticks, as with fading out. bRemoveNow skips that wait even
    // for a body seen on the previous tick, and pawn type 1 is exempt from the tick limit.
    const struct
    {
        const char* What;
        BYTE PawnType;
        INT TicksUnseen;
        UBOOL bRemoveNow;
        UBOOL bRemoved;
    } Cases[] = {
        {"drawn every tick", 0, 1, 0, 0},
        {"60 ticks unseen", 0, 60, 0, 0},
        {"61 ticks unseen", 0, 61, 0, 1},
        {"asked to go now", 0, 1, 1, 1},
        {"pawn type 1 stays", 1, 61, 0, 0},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        APawn* Body = F.Spawn<APawn>(FVector(500, 0, 0));
        Body->DrawType = DT_Mesh;
        Body->Mesh = Mesh;
        Body->bRemoveWhenUnseen = 1;
        Body->bRemoveNow = C.bRemoveNow;
        Body->PawnType = C.PawnType;
        GTicks += 100;
        Body->LastRenderTick = (INT)(DWORD)(GTicks - C.TicksUnseen);
        FCameraSceneNode Node = F.Camera();
        FDynamicActor(Body).Render(&Node, nullptr, &F.RI);
        EXPECT_EQ(Body->bRemoved, C.bRemoved);
        EXPECT_EQ(Body->bDeleteMe, C.bRemoved) << "destroyed through its level";
        // A removed body is not stamped with the current tick, which shows that it was not treated
        // as drawn.
        EXPECT_EQ(Body->LastRenderTick == (INT)(DWORD)GTicks, !C.bRemoved);
    }
}

TEST_F(DynamicActorTest, AttachmentsDrawnWithTheirOwner)
{
    AActor* Owner = Crate(FVector(100, 0, 0), Opaque);
    // 16384 is a quarter of the 65536 units in a full turn. It carries the owner's local X onto
    // world +Y and local Y onto world -X, so an attachment that ignored the rotation would end up
    // somewhere else.
    Owner->Rotation = FRotator(0, 16384, 0); // facing +Y
    AActor* Child = Crate(FVector(0, 0, 0), Opaque);
    // Turned with the owner, (10, 0, 5) becomes (0, 10, 5); added to the owner's (100, 0, 0), that
    // is (100, 10, 5).
    Child->RelativeLocation = FVector(10, 0, 5);
    Child->bDrawWithOwner = 1;
    AActor* Matrixed = Crate(FVector(0, 0, 0), Opaque);
    Matrixed->bDrawWithOwner = 1;
    Matrixed->bUseAttachMatrix = 1;
    // Placed by the matrix instead of RelativeLocation: 20 along local Y becomes -20 along world
    // X, giving (80, 0, 0).
    Matrixed->AttachMatrix = FTranslationMatrix(FVector(0, 20, 0));
    AActor* Corona = F.Spawn();
    Corona->bDrawWithOwner = 1;
    Corona->bCorona = 1;
    AEmitter* Sparks = F.Spawn<AEmitter>();
    Sparks->DrawType = DT_Particle;
    Sparks->bDrawWithOwner = 1;
    AActor* Loose = Crate(FVector(7, 7, 7), Opaque); // not drawn with its owner
    // The null entry stands for an empty attachment slot, which the draw must pass over.
    for (AActor* A : {Child, Matrixed, Corona, (AActor*)Sparks, Loose, (AActor*)nullptr})
        Owner->Attached.AddItem(A);
    // Emptied first, so the single entry found after the draw can only have come from it.
    F.Level->RenderActors.Empty();

    EXPECT_EQ(Draw(Owner), 3) << "the owner and the two static meshes";
    EXPECT_NEAR((Child->Location - FVector(100, 10, 5)).Size(), 0.0f, 1e-3f);
    EXPECT_NEAR(Child->Rotation.Yaw, 16384, 2);
    EXPECT_TRUE(Child->bDrawWithOwner) << "the flag is put back";
    EXPECT_NEAR((Matrixed->Location - FVector(80, 0, 0)).Size(), 0.0f, 1e-3f);
    EXPECT_NEAR(Matrixed->Rotation.Yaw, 16384, 2);
    EXPECT_EQ(Loose->Location, FVector(7, 7, 7));
    ASSERT_EQ(GCoronaRender.NumVisibleLights, 1);
    EXPECT_EQ(GCoronaRender.VisibleLights[0], Corona);
    ASSERT_EQ(F.Level->RenderActors.Num(), 1) << "the emitter waits for the attached emitters' step";
    EXPECT_EQ(F.Level->RenderActors(0), Sparks);

    // A corona attachment met when 63 are listed takes slot 63 and the
    // count wraps.
    GCoronaRender.VisibleLights[0] = nullptr;
    GCoronaRender.NumVisibleLights = FCoronaRender::MAX_CORONAS - 1;
    Draw(Owner);
    EXPECT_EQ(GCoronaRender.VisibleLights[FCoronaRender::MAX_CORONAS - 1], Corona);
    EXPECT_EQ(GCoronaRender.NumVisibleLights, 0);
    // The second draw queued the emitter again; the level's list is emptied so it does not hold on
    // to that entry.
    F.Level->RenderActors.Empty();
}

TEST_F(DynamicActorTest, GlowFollowsHeatRemovalAndAttachments)
{
    // Does for RenderGlow what Draw does for Render. It counts a different call, and counts it
    // whole, since placing a mesh happens once per glow draw and not in pairs.
    const auto Glow = [&](AActor* A) {
        F.RI.Reset();
        FCameraSceneNode Node = F.Camera();
        FDynamicActor(A).RenderGlow(&Node, nullptr, &F.RI);
        // Each static-mesh glow draw places its mesh once.
        return F.RI.Count("SetTransform(0,");
    };
    AActor* A = Crate(FVector(500, 0, 0), Opaque);
    A->LastRenderTick = 7;
    F.Info->TimeSeconds = 9.0f;

    // In heat vision an actor glows from heat 128 on; the device's own heat
    // intensity is not touched.
    const struct
    {
        UBOOL bHeatVision;
        BYTE Heat;
        INT Draws;
    } Cases[] = {{1, 127, 0}, {1, 128, 1}, {0, 0, 1}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Heat);
        F.RI.bHeatVision = C.bHeatVision;
        A->HeatValue = C.Heat;
        // Put back before each case, as a case that draws moves it on to 9.
        A->LastRenderTime = 3.0f;
        EXPECT_EQ(Glow(A), C.Draws);
        // The interface's HeatIntensity equals the actor's heat in each case, including 127, where
        // nothing is drawn.
        EXPECT_EQ(F.RI.HeatIntensity, C.Heat);
        EXPECT_EQ(A->LastRenderTime, C.Draws ? 9.0f : 3.0f);
        // The tick is what the unseen limits of fading and body removal are measured from, so a
        // glow draw must not make an actor count as seen.
        EXPECT_EQ(A->LastRenderTick, 7) << "the glow draw leaves the last-rendered tick";
    }
    F.RI.bHeatVision = 0;

    // A body removed while unseen glows no more: neither it nor its bone
    // attachments.
    USkeletalMesh* Mesh = BuildSampleChainMesh(F.Package, "GlowChain");
    APawn* Body = F.Spawn<APawn>(FVector(500, 0, 0));
    Body->DrawType = DT_Mesh;
    Body->Mesh = Mesh;
    // A static mesh on the bone, because the glow count registers static meshes: if the attachment
    // were still drawn, the count would not be 0.
    AActor* OnBone = Crate(FVector(0, 0, 0), Opaque);
    OnBone->AttachmentBone = FName("Root");
    Body->Attached.AddItem(OnBone);
    Body->bRemoveWhenUnseen = Body->bRemoved = 1;
    EXPECT_EQ(Glow(Body), 0);
    // Glow passes over the body without destroying it; in the tests above, destruction comes from
    // Render.
    EXPECT_FALSE(Body->bDeleteMe);

    // Attachments drawn with their owner glow too; a corona one is not
    // offered as a corona light.
    AActor* Child = Crate(FVector(0, 0, 0), Opaque);
    AActor* Corona = F.Spawn();
    Corona->bCorona = 1;
    for (AActor* Attached : {Child, Corona})
    {
        Attached->bDrawWithOwner = 1;
        A->Attached.AddItem(Attached);
    }
    // The actor itself and Child. Render would have listed the corona attachment in GCoronaRender,
    // so the count of 0 below shows that the glow pass leaves that list alone.
    EXPECT_EQ(Glow(A), 2);
    EXPECT_EQ(GCoronaRender.NumVisibleLights, 0);
}
