// The pawn's skeleton when hit or dead: which bone a hit twists and by how
// much, the spine and the local player's view kick; the rag doll's start
// from the last hit; a bone's skinning frame carried into the pawn's.
#include <gtest/gtest.h>

#include <string>

#include "AimFixture.h"
#include "engine/XnGameplaySettings.h"
#include "physics/KScript.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tools/ScriptClassWriter.h"

namespace
{
// The gameplay settings' script class with the three hit settings.
UClass* HitSettingsClass()
{
    static UClass* Class = [] {
        FScriptClassWriter W(UObject::CreatePackage(nullptr, "HitBoneTest"), "TestHitSettings",
                             UKvGameplaySettings::StaticClass());
        for (const char* Name : {"m_fHitBoneKickTeam", "m_fHitBoneKick", "m_fHitViewKick"})
            W.Prop(Name, -1, FScriptType::Float());
        W.Finish();
        W.Class()->AddToRoot();
        return W.Class();
    }();
    return Class;
}

// The player's team member with a skeleton of 27 bones ("B0" ..., bone 2
// the spine "Kv_Spine"), the hit settings in place.
struct FHitFixture : FAimFixture
{
    UKvGameplaySettings* Kept = GGameplaySettings;
    UKvGameplaySettings* Settings = ConstructObject<UKvGameplaySettings>(HitSettingsClass());

    FHitFixture()
    {
        GGameplaySettings = Settings;
        Pawn->PawnType = PAWN_TeamMember;
        Pawn->DrawScale = 1.0f;
        Pawn->DrawScale3D = FVector(1, 1, 1);
        FSkinnedMeshBuilder Skeleton(27);
        for (INT b = 0; b < 27; b++)
            Skeleton.Mesh->RefBones(b).Name =
                NativeStyleName(b == 2 ? "Kv_Spine" : ("B" + std::to_string(b)).c_str());
        Pawn->Mesh = Skeleton.Mesh;
        Instance = Pawn->SkeletalInstance();
    }
    ~FHitFixture() { GGameplaySettings = Kept; }
    void Set(const char* Name, FLOAT Value) { *Settings->FindFloat(Name) = Value; }
    // The rotation a bone jumped to (it eases back to none), or (-1, -1, -1).
    FRotator Jumped(const char* Name) const
    {
        for (const MeshBoneDirector& D : Instance->BoneDirectors)
            if (D.BoneName == NativeStyleName(Name))
                return D.TargetRotation == FRotator(0, 0, 0) ? D.StartRotation : FRotator(-2, -2, -2);
        return FRotator(-1, -1, -1);
    }
    FLOAT Ease(const char* Name) const
    {
        for (const MeshBoneDirector& D : Instance->BoneDirectors)
            if (D.BoneName == NativeStyleName(Name))
                return D.BlendTime;
        return -1.0f;
    }
};

void ExpectNear(const FVector& Got, const FVector& Want)
{
    EXPECT_NEAR(Got.X, Want.X, 1e-3f);
    EXPECT_NEAR(Got.Y, Want.Y, 1e-3f);
    EXPECT_NEAR(Got.Z, Want.Z, 1e-3f);
}
} // namespace

TEST(HitBone, ChoosesTheBoneAndItsKick)
{
    // A hit from the right (yaw 90 degrees) twists about the bone's Z
    // axis: a yaw of -K x F, truncated toward zero; the limbs' first group
    // twists the spine too, its yaw the other way.
    const struct
    {
        INT HitBone;
        const char* Bone;
        INT Yaw;
        bool bSpine;
    } Cases[] = {
        {2, "Kv_Spine", -401, false}, // bone 1 twists bone 2
        {3, "Kv_Spine", -401, false},
        {20, "Kv_Spine", -401, false}, // bone 19 twists bone 2
        {7, "B6", -602, false},
        {13, "B12", -401, false},
        {21, "B20", -200, true},
        {8, "B7", 0, false}, // no twist, still set and eased back
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.HitBone);
        FHitFixture F;
        F.Set("m_fHitBoneKickTeam", 0.0669667f);
        F.Set("m_fHitBoneKick", 5.0f);
        F.Pawn->MoveHitBone(FRotator(0, 16384, 0), Case.HitBone);
        EXPECT_EQ(F.Jumped(Case.Bone), FRotator(0, Case.Yaw, 0));
        EXPECT_FLOAT_EQ(F.Ease(Case.Bone), 0.6f);
        if (Case.bSpine)
        {
            EXPECT_EQ(F.Jumped("Kv_Spine"), FRotator(0, -Case.Yaw, 0));
            EXPECT_FLOAT_EQ(F.Ease("Kv_Spine"), 0.2f);
        }
        else if (strcmp(Case.Bone, "Kv_Spine") != 0)
        {
            EXPECT_EQ(F.Jumped("Kv_Spine"), FRotator(-1, -1, -1));
        }
    }

    // A hit from below twists the pitch: 3000 x 0.50023 = 1500.7 -> 1500.
    FHitFixture F;
    F.Set("m_fHitBoneKickTeam", 0.5002333f);
    F.Pawn->MoveHitBone(FRotator(-4096, 0, 0), 21);
    EXPECT_EQ(F.Jumped("B20"), FRotator(1500, 0, 0));
    EXPECT_EQ(F.Jumped("Kv_Spine"), FRotator(1500, 0, 0));
    // HitBone 0 touches nothing.
    F.Pawn->MoveHitBone(FRotator(-4096, 0, 0), 0);
    EXPECT_EQ(F.Instance->BoneDirectors.Num(), 2);
}

TEST(HitBone, KicksTheLocalPlayersView)
{
    FHitFixture F;
    F.Set("m_fHitViewKick", 300.0f);
    F.PC->Rotation = FRotator(0, 16384, 0);
    // A hit along X on a player looking along Y: all yaw.
    F.Pawn->MoveHitBone(FRotator(0, 0, 0), 8);
    EXPECT_EQ(F.PC->m_rWeaponKick, FRotator(0, 300, 0));
    EXPECT_FLOAT_EQ(F.PC->m_fShakeRecoverTime, 0.2f);
    // Along his look: all pitch.
    F.PC->Rotation = FRotator(0, 0, 0);
    F.Pawn->MoveHitBone(FRotator(0, 0, 0), 8);
    EXPECT_EQ(F.PC->m_rWeaponKick, FRotator(300, 0, 0));
    // No local player (no viewport): no kick.
    F.PC->m_rWeaponKick = FRotator(0, 0, 0);
    F.PC->Player = nullptr;
    F.Pawn->MoveHitBone(FRotator(0, 0, 0), 8);
    EXPECT_EQ(F.PC->m_rWeaponKick, FRotator(0, 0, 0));
}

TEST(RagDoll, StartsFromTheLastHit)
{
    FHitFixture F;
    F.Pawn->Velocity = FVector(100, 200, 300);
    F.Pawn->SetCollisionSize(30, 80);
    F.Pawn->LastHitLocation = FVector(10, 20, 30);
    // Without parameters nothing happens.
    F.Pawn->SetupRagDoll(FVector(0, 0, 0));
    UKarmaParamsSkel* Params = ConstructObject<UKarmaParamsSkel>(UKarmaParamsSkel::StaticClass());
    F.Pawn->KarmaParams = Params;

    // No impulse: the pawn's velocity, its horizontal part slowed; a line
    // of no length and no strength at the hit.
    Params->StartAngularVelocity = FVector(1, 2, 3);
    F.Pawn->LastHitImpulse = FVector(0, 0, 0);
    F.Pawn->SetupRagDoll(FVector(0, 0, 0));
    ExpectNear(Params->StartLinearVelocity, FVector(60, 120, 300));
    EXPECT_EQ(Params->StartAngularVelocity, FVector(0, 0, 0));
    EXPECT_EQ(Params->ImpulseStrength, 0.0f);
    EXPECT_EQ(Params->ImpulseStart, FVector(10, 20, 30));
    EXPECT_EQ(Params->ImpulseEnd, FVector(10, 20, 30));

    // A strong impulse: the added speed and the strength capped.
    F.Pawn->LastHitImpulse = FVector(10000, 0, 0);
    F.Pawn->SetupRagDoll(FVector(0, 0, 0));
    ExpectNear(Params->StartLinearVelocity, FVector(1060, 120, 300));
    EXPECT_EQ(Params->ImpulseStrength, 50000.0f);
    EXPECT_EQ(Params->ImpulseStart, FVector(9, 20, 30));
    EXPECT_EQ(Params->ImpulseEnd, FVector(170, 20, 30));

    // A hit off the centre spins the body about Z.
    F.Pawn->LastHitLocation = FVector(10, 0, 0);
    F.Pawn->LastHitImpulse = FVector(0, 100, 0);
    F.Pawn->SetupRagDoll(FVector(0, 0, 0));
    EXPECT_EQ(Params->StartAngularVelocity, FVector(0, 0, 10000));
    ExpectNear(Params->StartLinearVelocity, FVector(60, 145, 300));
    EXPECT_EQ(Params->ImpulseStrength, 12500.0f);

    // No hit location: the spin stays as it was.
    Params->StartAngularVelocity = FVector(1, 2, 3);
    F.Pawn->LastHitLocation = FVector(0, 0, 0);
    F.Pawn->SetupRagDoll(FVector(5, 5, 5));
    EXPECT_EQ(Params->StartAngularVelocity, FVector(1, 2, 3));
    F.Pawn->KarmaParams = nullptr;
}

TEST(RagDoll, CarriesABonesPointIntoThePawnsFrame)
{
    FHitFixture F;
    // Not posed yet: the default answer, whatever was given.
    FVector Vector(1, 2, 3), Normal(0, 0, 2);
    F.Pawn->TransformVectorNormalFromBoneToLocal(4, &Vector, &Normal);
    EXPECT_EQ(Vector, FVector(0, 0, 100));
    EXPECT_EQ(Normal, FVector(0, 1, 0));

    // Posed in the reference pose the skinning frame is the identity: the
    // point comes back as the mesh-to-world inverse takes it.
    F.Instance->GetBoneCoords(4, 0);
    ASSERT_GT(F.Instance->CachedBoneCoords.Num(), 4);
    const FMatrix ToLocal = F.Instance->MeshToWorld().Inverse();
    Vector = FVector(1, 2, 3);
    Normal = FVector(0, 0, 2);
    F.Pawn->TransformVectorNormalFromBoneToLocal(4, &Vector, &Normal);
    const FVector Expected = ToLocal.TransformFVector(FVector(1, 2, 3));
    const FVector ExpectedNormal = ToLocal.TransformNormal(FVector(0, 0, 1)).SafeNormal();
    EXPECT_NEAR(Vector.X, Expected.X, 1e-3f);
    EXPECT_NEAR(Vector.Y, Expected.Y, 1e-3f);
    EXPECT_NEAR(Vector.Z, Expected.Z, 1e-3f);
    EXPECT_NEAR(Normal.X, ExpectedNormal.X, 1e-4f);
    EXPECT_NEAR(Normal.Y, ExpectedNormal.Y, 1e-4f);
    EXPECT_NEAR(Normal.Z, ExpectedNormal.Z, 1e-4f);
}
