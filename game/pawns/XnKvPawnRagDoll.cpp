// The pawn's skeleton when hit or dead: the hit bone's twist and the view
// kick, the rag doll's start, a bone's skinning frame into the pawn's.
#include <algorithm>

#include "core/XnNativeNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/KScript.h"
#include "script/XnStack.h"

// Turns a hit into motion of the pawn's skeleton and the player's view, starts the rag doll from
// the last hit, and carries a point and normal through a bone's skinning frame. The three parts
// run independently of each other, and the exec functions at the end unpack script parameters for
// them. The hit twist takes its strength from the gameplay settings and a table by bone, while the
// rag doll start works from LastHitLocation, LastHitImpulse and Velocity, so those must be current
// before SetupRagDoll runs.
XN_GAME_NATIVE(AKvPawn, MoveHitBone)
XN_GAME_NATIVE(AKvPawn, SetupRagDoll)
XN_GAME_NATIVE(AKvPawn, TransformVectorNormalFromBoneToLocal)

namespace
{
FLOAT Setting(const char* Name)
{
    // A missing settings object or name yields 0, which turns the kick that uses it into no motion
    // instead of an error.
    const FLOAT* Value = GGameplaySettings ? GGameplaySettings->FindFloat(Name) : nullptr;
    return Value ? *Value : 0.0f;
}

FVector Forward(const FRotator& R)
{
    return (GMath.IdentityCoords / R).XAxis;
}

// The twist scale of a hit bone, and whether the spine twists too.
FLOAT BoneKick(INT Bone, UBOOL& bSpine)
{
    bSpine = 0;
    switch (Bone)
    {
    case 20: case 21: case 22: case 24: case 25: case 26: bSpine = 1; return 3000.0f;
    case 11: case 12: case 13: case 16: case 17: case 18: return 6000.0f;
    case 6: return 9000.0f;
    case 2: case 3: case 4: case 5: return 6000.0f;
    default: return 0.0f;
    }
}
} // namespace

void AKvPawn::MoveHitBone(FRotator HitDirection, INT HitBone)
{
    if (HitBone == 0)
        return;
    // HitBone counts from 1, with 0 for no bone. HitBone 7 becomes bone 6 and gets scale 9000;
    // HitBone 20 becomes 19, is redirected to bone 2 and gets 6000.
    INT Bone = HitBone - 1;
    if (Bone == 1 || Bone == 19 || Bone == 23)
        Bone = 2;
    USkeletalMeshInstance* Instance = SkeletalInstance();
    USkeletalMesh* Skeletal = Instance ? Instance->SkelMesh() : nullptr;
    if (!Skeletal || Bone < 0 || Bone >= Skeletal->RefBones.Num())
        return;
    const FName Name = Skeletal->RefBones(Bone).Name;
    const FCoords C = Instance->GetBoneCoords((DWORD)Bone, 0);
    const FVector D = Forward(HitDirection);
    // The cross product is the axis that turns the bone toward the hit direction. Its shares along
    // the bone's Y and Z axes become pitch and yaw: with bone 6, F = 1 and P = Q = 0.5, the
    // rotation is pitch 4500, yaw -4500.
    FVector Axis = C.XAxis ^ D;
    Axis.Normalize();
    const FLOAT F = Setting(PawnType == PAWN_TeamMember ? "m_fHitBoneKickTeam" : "m_fHitBoneKick");
    const FLOAT P = F * (Axis | C.YAxis);
    const FLOAT Q = F * (Axis | C.ZAxis);
    UBOOL bSpine;
    const FLOAT K = BoneKick(Bone, bSpine);
    FRotator R(0, 0, 0);
    if (K != 0.0f)
        R = FRotator((INT)(K * P), (INT)(-K * Q), 0);
    // The twist has to be set before the zero rotation; in the other order the twist would be the
    // bone's last request.
    Instance->SetBoneRotation(Name, R, 0, 1.0f, 0.0f);
    Instance->SetBoneRotation(Name, FRotator(0, 0, 0), 0, 1.0f, 0.6f);
    if (bSpine)
    {
        R.Yaw = -R.Yaw;
        Instance->SetBoneRotation(NativeNameKv_Spine, R, 0, 1.0f, 0.0f);
        Instance->SetBoneRotation(NativeNameKv_Spine, FRotator(0, 0, 0), 0, 1.0f, 0.2f);
    }
    AKvPlayerController* Player = Cast<AKvPlayerController>(Controller);
    if (Player && Player->LocalPlayerController())
    {
        const FVector H = Forward(HitDirection);
        const FVector V = Forward(Player->Rotation);
        const FLOAT G = Setting("m_fHitViewKick");
        Player->m_rWeaponKick =
            FRotator((INT)(G * (H | V)), (INT)(G * (H.X * V.Y + H.Y * V.X + H.Z * V.Z)), 0);
        Player->m_fShakeRecoverTime = 0.2f;
    }
}

void AKvPawn::SetupRagDoll(FVector Center)
{
    UKarmaParams* Params = Cast<UKarmaParams>((UObject*)KarmaParams);
    if (!Params)
        return;
    const FVector L = LastHitLocation;
    const FVector M = LastHitImpulse;
    const FLOAT S = M.Size();
    const FVector D = S > 1e-7f ? M / S : FVector(0, 0, 0);
    if (!(L.X == 0.0f && L.Y == 0.0f && L.Z == 0.0f))
    {
        // Both vectors are flat, so their cross product has only a Z part and the body spins about
        // the vertical alone. A hit off to one side of Center spins it, one straight through
        // Center does not.
        const FVector N = FVector(D.X, D.Y, 0).SafeNormal();
        const FVector A(1000.0f * (L.X - Center.X), 1000.0f * (L.Y - Center.Y), 0);
        Params->StartAngularVelocity = A ^ N;
    }
    // The push from the hit is capped: an impulse of 1000 adds 250, and from 4000 upward it stays
    // at 1000.
    Params->StartLinearVelocity =
        FVector(0.6f * Velocity.X, 0.6f * Velocity.Y, Velocity.Z) + D * std::min(0.25f * S, 1000.0f);
    if (UKarmaParamsSkel* Skel = Cast<UKarmaParamsSkel>((UObject*)Params))
    {
        Skel->ImpulseStart = L - D;
        Skel->ImpulseEnd = L + D * 2.0f * std::max(CollisionRadius, CollisionHeight);
        Skel->ImpulseStrength = std::min(125.0f * S, 50000.0f);
    }
}

void AKvPawn::TransformVectorNormalFromBoneToLocal(INT Bone, FVector* Vector, FVector* Normal)
{
    USkeletalMeshInstance* Instance = Mesh ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(this)) : nullptr;
    USkeletalMesh* Skeletal = Instance ? Instance->SkelMesh() : nullptr;
    if (!Skeletal || !Instance->CachedBoneCoords.Num() || Bone < 0 || Bone >= Instance->CachedBoneCoords.Num() ||
        Bone >= Skeletal->RefPoseInverse.Num())
    {
        *Vector = FVector(0, 0, 100);
        *Normal = FVector(0, 1, 0);
        return;
    }
    const FCoords& A = Instance->CachedBoneCoords(Bone);
    const FCoords& B = Skeletal->RefPoseInverse(Bone);
    auto Row = [&](const FVector& Axis) { return B.XAxis * Axis.X + B.YAxis * Axis.Y + B.ZAxis * Axis.Z; };
    // C joins the two frames so that the inverse reference pose applies first and the cached bone
    // pose second.
    const FCoords C(A.Origin + FVector(A.XAxis | B.Origin, A.YAxis | B.Origin, A.ZAxis | B.Origin), Row(A.XAxis),
                    Row(A.YAxis), Row(A.ZAxis));
    const FMatrix M(FPlane(C.XAxis.X, C.XAxis.Y, C.XAxis.Z, C.Origin.X),
                    FPlane(C.YAxis.X, C.YAxis.Y, C.YAxis.Z, C.Origin.Y),
                    FPlane(C.ZAxis.X, C.ZAxis.Y, C.ZAxis.Z, C.Origin.Z), FPlane(0, 0, 0, 1));
    // Transposing moves the origin from the last column to the last row before the inverse is
    // taken.
    const FMatrix T = Instance->MeshToWorld().Inverse() * M.Transpose().Inverse();
    *Vector = T.TransformFVector(*Vector);
    *Normal = T.TransformNormal(*Normal).SafeNormal();
}

void AKvPawn::execMoveHitBone(FFrame& Stack, void*)
{
    P_GET_ROTATOR(HitDirection);
    P_GET_INT(HitBone);
    P_FINISH;
    MoveHitBone(HitDirection, HitBone);
}

void AKvPawn::execSetupRagDoll(FFrame& Stack, void*)
{
    P_GET_VECTOR(Center);
    P_FINISH;
    SetupRagDoll(Center);
}

void AKvPawn::execTransformVectorNormalFromBoneToLocal(FFrame& Stack, void*)
{
    P_GET_INT(Bone);
    P_GET_VECTOR_REF(Vector);
    P_GET_VECTOR_REF(Normal);
    P_FINISH;
    // The results land in Vector and Normal, and the two stores that follow pass them back to the
    // script's own variables.
    TransformVectorNormalFromBoneToLocal(Bone, &Vector, &Normal);
    *(FVector*)VectorAddr = Vector;
    *(FVector*)NormalAddr = Normal;
}
