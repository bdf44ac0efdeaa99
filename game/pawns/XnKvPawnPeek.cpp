// Peeking: the peek flags become a signed ratio, the collision box leans out
// with the upper body, and script plays the peek animation; a terrorist's
// fire postures play their own animations on the peek channel.
#include <algorithm>
#include <cmath>

#include "core/XnNativeNames.h"
#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvPawn, ImmediateCrouch)

namespace
{
// The channel the peek and the fire postures play on.
constexpr INT PEEK_Channel = 13;
// The box while peeking, and how far out it leans at a full peek.
constexpr FLOAT PEEK_BoxRadius = 24.0f;
constexpr FLOAT PEEK_BoxHalfHeight = 45.0f;
constexpr FLOAT PEEK_Reach = 48.0f;
// A little short of a right angle to the pawn's right.
constexpr INT PEEK_SideYaw = 0x3E80;

struct FPeekingAnimParms
{
    UBOOL bPeek;
};

// The fire postures of a terrorist (m_eFirePosture).
enum EKvFirePosture : BYTE
{
    POSTURE_None = 0,
    POSTURE_PeekFireRight = 2,
    POSTURE_PeekFireLeft = 3,
    POSTURE_SprayFireOver = 4,
    POSTURE_BlindFireRight = 5,
    POSTURE_BlindFireLeft = 6,
    POSTURE_QuickPeekLeft = 7,
    POSTURE_QuickPeekRight = 8,
};

// The animation of a posture; the quick peeks only when they start. The
// spray fire's depends on the weapon in hand.
FName PostureAnimation(BYTE Posture, UBOOL bEnding, AKvEngineWeapon* Weapon)
{
    switch (Posture)
    {
    case POSTURE_PeekFireRight:
        return NativeNameStandPeekFireRight__b;
    case POSTURE_PeekFireLeft:
        return NativeNameStandPeekFireLeft__b;
    case POSTURE_SprayFireOver:
        if (Weapon && Weapon->m_bOneHandedPose)
            return NativeNameCrouchSprayFireMicroOver__b;
        if (Weapon && Weapon->m_eWeaponCategory == 0)
            return NativeNameCrouchSprayFireHandgunOver__b;
        return NativeNameCrouchSprayFireSubGunOver__b;
    case POSTURE_BlindFireRight:
        return NativeNameStandBlindFireHandgunRight__b;
    case POSTURE_BlindFireLeft:
        return NativeNameStandBlindFireHandgunLeft__b;
    case POSTURE_QuickPeekLeft:
        return bEnding ? FName(NAME_None) : NativeNameStandQuickPeekLeft;
    case POSTURE_QuickPeekRight:
        return bEnding ? FName(NAME_None) : NativeNameStandQuickPeekRight;
    default:
        return FName(NAME_None);
    }
}
} // namespace

void AKvPawn::UpdatePeeking(FLOAT)
{
    AKvColBox* Box = Cast<AKvColBox>(ColBox);
    if (!Box)
        return;
    if (!bIsPeeking && !m_bPeekPending && Box->m_bColBoxEnabled)
        Box->EnableCollision(0, 0, 0);
    USkeletalMeshInstance* Instance = SkeletalInstance();
    const FVector Zero(0, 0, 0);
    if (bIsPeeking && Instance)
    {
        // The lean shows once the pawn stands, and fades while it moves.
        if (OldAcceleration != Zero && Acceleration == Zero)
            Instance->BlendToAlpha(PEEK_Channel, 1.0f, 0.05f);
        else if (Acceleration != Zero)
            Instance->BlendToAlpha(PEEK_Channel, 0.0f, 0.2f);
    }
    if (bIsPeeking || m_bPeekTransition)
    {
        FLOAT Ratio = 1.0f;
        if (m_bPeekTransition)
        {
            // Blending in or out: the ratio follows the animation's frame.
            const FLOAT Frame = Instance ? std::max(Instance->GetActiveAnimFrame(PEEK_Channel), 0.0f) : 0.0f;
            Ratio = bIsPeeking ? 1.0f - Frame : std::min(1.5f * Frame, 1.0f);
        }
        if (bPeekLeft)
            Ratio = -Ratio;
        m_fPeekingRatio = Ratio;
        UpdateColBoxPeeking(Ratio);
    }
    else if (std::fabs(m_fPeekingRatio) <= 0.2f)
        m_fPeekingRatio = 0.0f;
    else
    {
        const FLOAT Alpha = Instance ? Instance->GetBlendAlpha(PEEK_Channel) : 0.0f;
        m_fPeekingRatio = bPeekLeft ? -Alpha : Alpha;
    }
    if (!m_bPeekTransition && bIsPeeking != m_bPeekPending)
    {
        FPeekingAnimParms Parms{bIsPeeking};
        SendKvEvent(this, KvENGINE_PlayPeekingAnim, &Parms);
    }
}

void AKvPawn::UpdateColBoxPeeking(FLOAT Ratio)
{
    AKvColBox* Box = Cast<AKvColBox>(ColBox);
    if (!Box || !XLevel)
        return;
    FRotator Side = Rotation;
    Side.Yaw += PEEK_SideYaw;
    const FVector Axis = (GMath.IdentityCoords / Side).XAxis;
    auto Target = [&](FLOAT Out) {
        FVector Point = Location + Axis * Out;
        Point.Z = Location.Z + CollisionHeight - PEEK_BoxHalfHeight;
        return Point;
    };
    const UBOOL bWasEnabled = Box->m_bColBoxEnabled;
    if (!bWasEnabled)
    {
        // A client leaves the boxes of pawns it does not control alone.
        if (Level && Level->NetMode == 3 && !IsLocallyControlled())
            return;
        Box->EnableCollision(1, 0, 0);
        if (!Box->Owner)
            return;
        Box->SetCollisionSize(PEEK_BoxRadius, PEEK_BoxHalfHeight);
    }
    const FVector Before = Box->Location;
    const FVector Dest = Target(PEEK_Reach * Ratio);
    UBOOL bMoved = XLevel->FarMoveActor(Box, Dest, 0, 0, 1, 1);
    if (bWasEnabled)
    {
        if (!bMoved || Box->Location != Dest)
        {
            SendKvEvent(this, ENGINE_InsufficientRoomToPeek);
            return;
        }
    }
    else if (!bMoved)
    {
        // Just enabled beside a wall: as far out as the pawn's own radius.
        const FLOAT Out = CollisionRadius - PEEK_BoxRadius;
        if (!XLevel->FarMoveActor(Box, Target(Ratio < 0.0f ? -Out : Out), 0, 0, 1, 1))
        {
            SendKvEvent(this, ENGINE_InsufficientRoomToPeek);
            return;
        }
    }
    if (Box->Location != Before)
        Box->RelativeLocation = (Box->Location - Location).TransformVectorBy(ToLocal());
}

void AKvPawn::execImmediateCrouch(FFrame& Stack, void*)
{
    P_FINISH;
    Crouch(0);
}

void AKvTerrorist::UpdatePeeking(FLOAT)
{
    if (m_eFirePosture == m_eLastFirePosture)
        return;
    m_bPostureOnlyFire = 1;
    PlayWeaponAnimation();
    // Back to no posture: the last one's animation backwards.
    const UBOOL bEnding = m_eFirePosture == POSTURE_None;
    const BYTE Posture = bEnding ? m_eLastFirePosture : m_eFirePosture;
    const FName Anim = PostureAnimation(Posture, bEnding, WeaponInHand());
    if (Posture == POSTURE_BlindFireLeft)
    {
        if (!bEnding)
            AttachToBone(EngineWeapon, NativeNameTagLeftPeek);
        else
            m_bLeftBlindFireEnded = 1;
    }
    if (Anim != NAME_None)
    {
        PlayAnim(PEEK_Channel, Anim, 1.0f, 0.0f, 0, bEnding, 0);
        AnimBlendParams(PEEK_Channel, 0.0f, 0.0f, 0.0f, bIsCrouched ? NativeNameKv_Spine : FName(NAME_None));
        if (USkeletalMeshInstance* Instance = SkeletalInstance())
            Instance->BlendToAlpha(PEEK_Channel, 1.0f, 0.1f);
    }
    m_eLastFirePosture = m_eFirePosture;
}
