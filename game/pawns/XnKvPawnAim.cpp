// The pawns' look and aim: bone rotations over the body animation (the
// spine and head follow the look, the clavicles point the weapon), the look
// natives, the per-frame aiming of team members and terrorists, and the view
// and firing rotations.
//
// Rotations are in units of 65536 a turn; a bone's rotation is given in its
// own frame, where the look yaw turns the spine and head on their Roll and
// the look pitch the head on its Yaw.
#include <algorithm>
#include <cmath>

#include "core/XnCoords.h"
#include "core/XnNativeNames.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Script natives and the two UpdateAiming methods supply a look relative to the pawn's own
// rotation, and the look setters or the terrorist's own code turn it into bone rotations. The look
// setters wrap the angles, report them to script through an event, then clamp them before they
// write to the skeleton. That event can delete the pawn, so bDeleteMe is tested before the bones
// are touched. View and firing rotations are worked out separately; a running and shooting
// terrorist gets its firing rotation from the last UpdateAiming, so that has to run first.
XN_GAME_NATIVE(AKvPawn, KvGetViewRotation)
XN_GAME_NATIVE(AKvPawn, GetRotationOffset)
XN_GAME_NATIVE(AKvPawn, PawnLook)
XN_GAME_NATIVE(AKvPawn, PawnLookAbsolute)
XN_GAME_NATIVE(AKvPawn, PawnLookAt)
XN_GAME_NATIVE(AKvPawn, PawnTrackActor)
XN_GAME_NATIVE(AKvPawn, UpdatePawnTrackActor)

namespace
{
// The widest look the bones follow (67.5 degrees), the ladder's yaw limit
// (45 degrees), and the pitch up to which the arms stay put (22.5 degrees).
constexpr INT LookLimit = 12288;
constexpr INT LadderLookLimit = 8192;
constexpr INT ArmsStillPitch = 4096;
// Blend of the bones of a look that is not instant, and of the spine.
constexpr FLOAT LookBlend = 0.6f;
// Weapon categories: grenades, other gadgets.
constexpr BYTE CategoryGrenade = 6, CategoryGadget = 7;
constexpr BYTE PhysRootMotion = 10;
// A terrorist's aiming: bone blend, head yaw and pitch speeds (units a
// second), and the pitch the bones follow at most.
constexpr FLOAT AimBoneBlend = 0.1f;
constexpr FLOAT AimYawSpeed = 20000.0f, AimPitchSpeed = 30000.0f;
constexpr INT AimPitchLimit = 10000;
constexpr INT RunShootChannelLeft = 16, RunShootChannelRight = 17;
// Just under a quarter turn, so that the side angle plus this limit, divided by 128, runs from 0
// to 255 and fits the byte m_iRunShootYaw.
constexpr INT RunShootLimit = 16383;

// Brings an angle into [-32768, 32768] with one turn at most.
INT WrapLook(INT Angle)
{
    // Both ends stay as they are: 32768 and -32768 pass unchanged. A difference of two rotations
    // such as 60000 becomes -5536, the short way round.
    if (Angle > 32768)
        return Angle - 65536;
    if (Angle < -32768)
        return Angle + 65536;
    return Angle;
}

const FName& BoneName(INT Index)
{
    // The order must match the enum below, which supplies the indices; there is no range check.
    static const FName* const Names[] = {&NativeNameKv_Head,     &NativeNameKv_Neck,       &NativeNameKv_Spine,
                                         &NativeNameKv_Spine1,   &NativeNameKv_Spine2,     &NativeNameKv_R_Clavicle,
                                         &NativeNameKv_L_Clavicle, &NativeNameKv_L_Forearm, &NativeNameKv_L_Hand,
                                         &NativeNameKv_R_Hand,   &NativeNameKv_PonyTail1};
    return *Names[Index];
}
// Indices into the table in BoneName. The terrorist's UpdateAiming sizes its array by BoneRHand +
// 1, so the bones it turns must stay at or before that entry.
enum
{
    BoneHead,
    BoneNeck,
    BoneSpine,
    BoneSpine1,
    BoneSpine2,
    BoneRClavicle,
    BoneLClavicle,
    BoneLForearm,
    BoneLHand,
    BoneRHand,
    // Stands for Kv_PonyTail1: GetViewRotation reads that bone's coordinates as the eye.
    BoneEye,
};

void TurnBone(USkeletalMeshInstance* Instance, INT Bone, const FRotator& Rotation, FLOAT BlendTime)
{
    Instance->SetBoneRotation(BoneName(Bone), Rotation, 0, 1.0f, BlendTime);
}

void ResetArms(USkeletalMeshInstance* Instance, FLOAT BlendTime)
{
    // A zero rotation takes away the added turn, so the clavicles return to where the body
    // animation puts them.
    TurnBone(Instance, BoneRClavicle, FRotator(0, 0, 0), BlendTime);
    TurnBone(Instance, BoneLClavicle, FRotator(0, 0, 0), BlendTime);
}

// The spine's turn for a look yaw (Share: |Yaw| over the look limit).
FRotator SpineTurn(INT Yaw, FLOAT Share)
{
    // The two sides are not mirror images: a yaw of 6144 (Share 0.5) gives (1500, 2000, 5000),
    // while -6144 gives (-2000, 0, -5000). A yaw of 0 takes the second branch and yields zero
    // because Share is 0.
    return Yaw > 0 ? FRotator(appTrunc(3000 * Share), appTrunc(4000 * Share), appTrunc(10000 * Share))
                   : FRotator(appTrunc(-4000 * Share), 0, appTrunc(-10000 * Share));
}

void SendRotatorEvent(UObject* Receiver, const FName& Name, const FRotator& Rotation)
{
    // ProcessEvent takes a writable parameter block, so the const rotation is copied first. The
    // lookup is the checked one: the receiver's class must have the function.
    FRotator Parms = Rotation;
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}

// The clavicles of an arms pose: right and left, at a pitch of 6144 and of
// 12288, for a look down (or level) and up.
struct FArmsPose
{
    // Each rotation is {Pitch, Yaw, Roll}. 12288 is the look limit and 6144 half of it, so the
    // tables end where the clamped pitch ends.
    FRotator Right6144, Right12288, Left6144, Left12288;
};
struct FArmsRow
{
    FArmsPose Down, Up;
};
// Each 12288 entry is exactly twice its 6144 entry, which is why LockedClavicle can go straight to
// the far value for this pose. The 6144 entries are still needed by WeaponFollow.
constexpr FArmsRow ArmsPose1 = {
    {{4000, 1250, 3500}, {8000, 2500, 7000}, {500, 1400, -5250}, {1000, 2800, -10500}},
    {{-1900, 1000, -2000}, {-3800, 2000, -4000}, {-1000, -950, 2500}, {-2000, -1900, 5000}}};
// Not linear, unlike poses 1 and 4: looking down, the left clavicle's yaw goes from -3200 at 6144
// to -8500 at 12288, so both points are needed.
constexpr FArmsRow ArmsPoseRifle = {
    {{4000, 0, 3500}, {6000, 2500, 9500}, {0, -3200, -5500}, {0, -8500, -7500}},
    {{-2500, 750, -2250}, {-5000, 1500, -4500}, {-2200, 1300, 1700}, {-5000, 2600, 3400}}};
constexpr FArmsRow ArmsPose4 = {
    {{4000, 1500, 4000}, {8000, 3000, 8000}, {0, 0, -5500}, {0, 0, -11000}},
    {{-2500, 1000, -2250}, {-5000, 2000, -4500}, {-1500, 0, 3000}, {-3000, 0, 6000}}};
// Looking down, the left clavicle's yaw rises to 1000 at 6144 and then swings to -1800 at 12288.
constexpr FArmsRow ArmsPose8 = {
    {{0, -2500, 5000}, {0, -5000, 10000}, {2000, 1000, -5500}, {4000, -1800, -11000}},
    {{1500, 1500, -1000}, {3000, 3000, -2000}, {-2000, 250, 1500}, {-4000, 500, 3000}}};
constexpr FArmsRow ArmsPose9 = {
    {{3500, 0, 2500}, {7000, 1000, 5000}, {3000, -2500, -2500}, {6500, -6000, -5700}},
    {{-2000, 750, -3000}, {-5500, 1500, -4500}, {-1500, 1900, 3000}, {-4000, 2200, 4600}}};

// The row of an arms pose (1..9); null for none.
const FArmsRow* ArmsRow(BYTE Pose)
{
    switch (Pose)
    {
    case 1:
        return &ArmsPose1;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        return &ArmsPoseRifle;
    case 4:
        return &ArmsPose4;
    case 8:
        return &ArmsPose8;
    case 9:
        return &ArmsPose9;
    // WeaponLock and WeaponFollow both return on null, which leaves the clavicles at their last
    // rotation and does not reset them.
    default:
        return nullptr;
    }
}

// A + (B - A) x Share, each component in floating point, truncated.
FRotator Lerp(const FRotator& A, const FRotator& B, FLOAT Share)
{
    // Share is not clamped, so callers must keep it within 0 to 1 or the result runs past A or B.
    return FRotator(appTrunc(A.Pitch + (B.Pitch - A.Pitch) * Share), appTrunc(A.Yaw + (B.Yaw - A.Yaw) * Share),
                    appTrunc(A.Roll + (B.Roll - A.Roll) * Share));
}

// The clavicle locked to the look at |Pitch|: linear from zero through the
// 6144 value to the 12288 value; poses 1 and 4 straight in the pitch share.
FRotator LockedClavicle(BYTE Pose, const FRotator& At6144, const FRotator& At12288, INT AbsPitch, FLOAT Share)
{
    if (Pose == 1 || Pose == 4)
        return Lerp(FRotator(0, 0, 0), At12288, Share);
    // Two segments that meet at 6144. A rifle pose at a pitch of -9216 is halfway along the second
    // one, so the right clavicle gets (5000, 1250, 6500). The pitch must already be clamped to
    // 12288.
    if (AbsPitch <= 6144)
        return Lerp(FRotator(0, 0, 0), At6144, AbsPitch / 6144.0f);
    return Lerp(At6144, At12288, (AbsPitch - 6144) / 6144.0f);
}

// The yaw of a direction in 65536ths of a turn, so that straight behind is
// the half turn 32768 (the vector's Rotation counts 65535ths and gives
// 32767 there).
INT HalfTurnYaw(const FVector& Direction)
{
    // atan2 gives -pi to pi, so the result lies in -32768 to 32768, truncated toward zero.
    return (INT)(std::atan2((double)Direction.Y, (double)Direction.X) * 32768.0 / 3.14159265358979323846);
}

// Moves Current toward Target by at most Step.
INT Approach(INT Current, INT Target, INT Step)
{
    // The min and max stop at the target, so there is no overshoot to swing back from. Step must
    // not be negative; a step of 0 leaves Current where it is.
    if (Current < Target)
        return std::min(Current + Step, Target);
    return std::max(Current - Step, Target);
}
} // namespace

/*-----------------------------------------------------------------------------
	Look.
-----------------------------------------------------------------------------*/

AKvEngineWeapon* AKvPawn::WeaponInHand()
{
    // Null when there is no weapon or it is of another class, so callers test it before they read
    // the category or pose.
    return Cast<AKvEngineWeapon>(EngineWeapon);
}

USkeletalMeshInstance* AKvPawn::SkeletalInstance()
{
    // A pawn whose mesh is missing or not skeletal gives null, and callers then skip the bone
    // work.
    USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh);
    return Skeletal ? Cast<USkeletalMeshInstance>(Skeletal->MeshGetInstance(this)) : nullptr;
}

UBOOL AKvPawn::WeaponShouldFollowHead()
{
    // Pawns not run by a player let the weapon follow in every state, even on a ladder. For a
    // player, root motion and ladders rule it out first; otherwise it takes a set LastWeaponSound
    // or a positive m_fWeaponUpTime.
    if (!bIsPlayer)
        return 1;
    if (Physics == PhysRootMotion || m_bIsClimbingLadder)
        return 0;
    if (LastWeaponSound)
        return 1;
    return m_fWeaponUpTime > 0.0f;
}

void AKvPawn::PawnLook(FRotator Look, INT bAim, INT bInstant)
{
    if (m_bIsClimbingLadder)
        bAim = 0;
    // Side look wins over bAim: a player whose weapon need not follow gets the plain look, even
    // when aiming was asked for.
    if (m_bSideLook && !WeaponShouldFollowHead())
        SetPawnLookDirection(Look, bInstant);
    else if (bAim && !m_bPlayingWeaponAction)
        SetPawnLookAndAimDirection(Look, bInstant);
    else
        SetPawnLookDirection(Look, bInstant);
}

void AKvPawn::SetPawnLookAndAimDirection(FRotator Look, INT bInstant)
{
    const FLOAT Blend = bInstant ? 0.0f : LookBlend;
    INT Pitch = WrapLook(Look.Pitch);
    INT Yaw = WrapLook(Look.Yaw);
    // Script gets the wrapped angles before the clamp: for a yaw of 20000 it sees 20000, while the
    // spine stops at 12288. With side look the yaw is sent as 0 and shows in the spine alone.
    SendRotatorEvent(this, KvENGINE_SetRotationOffset, FRotator(Pitch, m_bSideLook ? 0 : Yaw, 0));
    if (bDeleteMe)
        return;
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    Yaw = std::clamp(Yaw, -LookLimit, LookLimit);
    TurnBone(Instance, BoneSpine1, SpineTurn(Yaw, std::abs(Yaw) / (FLOAT)LookLimit), LookBlend);
    Pitch = std::clamp(Pitch, -LookLimit, LookLimit);
    const FLOAT Share = std::abs(Pitch) / (FLOAT)LookLimit;
    TurnBone(Instance, BoneNeck, FRotator(0, 0, 0), Blend);
    AKvEngineWeapon* Weapon = WeaponInHand();
    // This path returns before the head is turned, so the head keeps the rotation it was last
    // given.
    if (!Weapon || Weapon->m_eWeaponCategory == CategoryGadget)
    {
        ResetArms(Instance, Blend);
        return;
    }
    // Looking up is a negative yaw in the head's own frame: a pitch of 6144 gives a Share of 0.5
    // and a head yaw of -4000.
    TurnBone(Instance, BoneHead, FRotator(0, appTrunc((Pitch > 0 ? -8000 : 8000) * Share), 0), Blend);
    if (Weapon->m_eWeaponCategory != CategoryGrenade && WeaponShouldFollowHead() && bWeaponRaised)
        WeaponLock(Pitch, Share, Blend);
    else
        ResetArms(Instance, Blend);
}

void AKvPawn::SetPawnLookDirection(FRotator Look, INT bInstant)
{
    // The instance is fetched before the event is sent, so here a pawn without a skeletal mesh
    // sends no event, whereas SetPawnLookAndAimDirection sends it first.
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    const FLOAT Blend = bInstant ? 0.0f : LookBlend;
    TurnBone(Instance, BoneNeck, FRotator(0, 0, 0), Blend);
    INT Pitch = WrapLook(Look.Pitch);
    INT Yaw = WrapLook(Look.Yaw);
    SendRotatorEvent(this, KvENGINE_SetRotationOffset, FRotator(Pitch, Yaw, 0));
    if (bDeleteMe)
        return;
    Yaw = std::clamp(Yaw, -LookLimit, LookLimit);
    Pitch = std::clamp(Pitch, -LookLimit, LookLimit);
    const INT HeadPitch = appTrunc((Pitch > 0 ? -8000 : 8000) * (std::abs(Pitch) / (FLOAT)LookLimit));
    if (m_bIsClimbingLadder)
        Yaw = std::clamp(Yaw, -LadderLookLimit, LadderLookLimit);
    if (m_bSideLook)
    {
        // Share is still measured against the full look limit, so on a ladder it reaches at most
        // two thirds.
        const FLOAT Share = std::abs(Yaw) / (FLOAT)LookLimit;
        TurnBone(Instance, BoneHead, FRotator(0, HeadPitch, 0), Blend);
        TurnBone(Instance, BoneSpine1, SpineTurn(Yaw, Share), LookBlend);
    }
    else
    {
        // The divisor is the ladder limit even off the ladder, so a full yaw of 12288 turns the
        // head by 12000, and the ladder's 8192 by 8000.
        const INT HeadYaw = appTrunc(8000 * (std::abs(Yaw) / (FLOAT)LadderLookLimit));
        TurnBone(Instance, BoneHead, FRotator(0, HeadPitch, Yaw > 0 ? HeadYaw : -HeadYaw), Blend);
        // Clears any turn an earlier side look or aim left in the spine, since here the head alone
        // carries the yaw.
        TurnBone(Instance, BoneSpine1, FRotator(0, 0, 0), LookBlend);
    }
    AKvEngineWeapon* Weapon = WeaponInHand();
    // The null test must stay ahead of the category tests, which read the weapon. A pitch of
    // exactly 4096 still leaves the arms at rest.
    if (m_bIsClimbingLadder || m_bPlayingWeaponAction || m_bReloadingWeapon || !Weapon ||
        Weapon->m_eWeaponCategory == CategoryGrenade || Weapon->m_eWeaponCategory == CategoryGadget ||
        std::abs(Pitch) <= ArmsStillPitch)
        ResetArms(Instance, Blend);
    else
        WeaponFollow(Pitch, Blend);
}

void AKvPawn::WeaponLock(INT Pitch, FLOAT PitchFraction, FLOAT BlendTime)
{
    AKvEngineWeapon* Weapon = WeaponInHand();
    USkeletalMeshInstance* Instance = Weapon ? SkeletalInstance() : nullptr;
    if (!Instance)
        return;
    if (!bWeaponRaised)
    {
        ResetArms(Instance, BlendTime);
        return;
    }
    const FArmsRow* Row = ArmsRow(Weapon->m_eArmsPose);
    if (!Row)
        return;
    // Both rows agree at zero, since every pose starts from a zero rotation, so the switch at
    // level makes no jump.
    const FArmsPose& P = Pitch > 0 ? Row->Up : Row->Down;
    const BYTE Pose = Weapon->m_eArmsPose;
    const INT AbsPitch = std::abs(Pitch);
    TurnBone(Instance, BoneRClavicle, LockedClavicle(Pose, P.Right6144, P.Right12288, AbsPitch, PitchFraction),
             BlendTime);
    TurnBone(Instance, BoneLClavicle, LockedClavicle(Pose, P.Left6144, P.Left12288, AbsPitch, PitchFraction),
             BlendTime);
}

void AKvPawn::WeaponFollow(INT Pitch, FLOAT BlendTime)
{
    AKvEngineWeapon* Weapon = WeaponInHand();
    USkeletalMeshInstance* Instance = Weapon ? SkeletalInstance() : nullptr;
    if (!Instance)
        return;
    if (!bWeaponRaised)
    {
        ResetArms(Instance, BlendTime);
        return;
    }
    const FArmsRow* Row = ArmsRow(Weapon->m_eArmsPose);
    if (!Row)
        return;
    const FArmsPose& P = Pitch > 0 ? Row->Up : Row->Down;
    // Spreads pitches from 4096 to 12288 over 0 to 1 and ends at the 6144 pose, so the arms move
    // less than under WeaponLock. At 8192 the Share is 0.5, and pose 1 looking up gives the right
    // clavicle (-950, 500, -1000). A pitch below 4096 would make the Share negative.
    const FLOAT Share = (std::abs(Pitch) - ArmsStillPitch) / 8192.0f;
    TurnBone(Instance, BoneRClavicle, Lerp(FRotator(0, 0, 0), P.Right6144, Share), BlendTime);
    TurnBone(Instance, BoneLClavicle, Lerp(FRotator(0, 0, 0), P.Left6144, Share), BlendTime);
}

/*-----------------------------------------------------------------------------
	View and firing rotations.
-----------------------------------------------------------------------------*/

FRotator AKvPawn::GetBlendedRotationOffset()
{
    if (bIsPlayer)
        return RotationOffset;
    // RotationOffsetBlend moves from the previous offset at 0 to the current one at 1. The
    // components are blended as plain numbers, with no wrap at the half turn.
    return m_rPrevRotationOffset + (RotationOffset - m_rPrevRotationOffset) * RotationOffsetBlend;
}

FRotator AKvPawn::GetViewRotation()
{
    if (bIsPlayer && Controller)
    {
        // Written to the pawn's DesiredRotation itself, so the roll stays cleared after this call,
        // even when the controller's rotation is used.
        DesiredRotation.Roll = 0;
        m_rViewRotation = (bTurningToDesired ? DesiredRotation : Controller->Rotation) + RotationOffset;
        return m_rViewRotation;
    }
    const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;
    // Other pawns keep one result per game time; a change made later at the same time shows only
    // once the time moves on. The player branch above is worked out on every call.
    if (m_fViewRotationTime == Now)
        return m_rViewRotation;
    m_fViewRotationTime = Now;
    if (!Controller)
    {
        m_rViewRotation = Rotation + RotationOffset;
        return m_rViewRotation;
    }
    // Bone coordinates are used only if the skeleton has been updated, and not during a peek or
    // its transition; those cases fall through to the controller's rotation.
    if (!bIsPeeking && !m_bPeekTransition)
        if (USkeletalMeshInstance* Instance = SkeletalInstance(); Instance && Instance->WasSkeletonUpdated())
        {
            // A negative index means the bone is not known yet, so the search by name is repeated
            // until it succeeds.
            if (m_iEyeBone < 0)
                m_iEyeBone = Instance->MatchRefBone(BoneName(BoneEye));
            if (m_iEyeBone >= 0)
            {
                const FCoords Eye = Instance->GetBoneCoords(m_iEyeBone, 0);
                m_rViewRotation = Eye.OrthoRotation();
                EyeLocation = Eye.Origin;
                return m_rViewRotation;
            }
        }
    // Stored before the event is sent, so a call to this method from within the event finds the
    // new rotation by way of the time test.
    m_rViewRotation = Controller->Rotation + GetBlendedRotationOffset();
    FEventVector Eye(FVector(0, 0, 0));
    SendKvEvent(this, KvENGINE_EyePosition, &Eye);
    // The event's answer is an offset from the pawn's Location, not a world position.
    EyeLocation = Location + (FVector)Eye;
    return m_rViewRotation;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvPawn::execKvGetViewRotation(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FRotator*)Result = GetViewRotation();
}

void AKvPawn::execGetRotationOffset(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FRotator*)Result = GetBlendedRotationOffset();
}

void AKvPawn::execPawnLook(FFrame& Stack, void*)
{
    // The arguments are read in the order the script call supplies them, so these lines must keep
    // the order of the script declaration.
    P_GET_ROTATOR(Look);
    P_GET_UBOOL(bAim);
    P_GET_UBOOL(bInstant);
    P_FINISH;
    PawnLook(Look, bAim, bInstant);
}

void AKvPawn::execPawnLookAbsolute(FFrame& Stack, void*)
{
    P_GET_ROTATOR(Direction);
    P_GET_UBOOL(bAim);
    P_GET_UBOOL(bInstant);
    P_FINISH;
    // The looks are relative to the body. A yaw of 1000 with the body at 64000 gives -63000, which
    // the setters wrap to 2536.
    PawnLook(Direction - Rotation, bAim, bInstant);
}

void AKvPawn::execPawnLookAt(FFrame& Stack, void*)
{
    P_GET_VECTOR(Target);
    P_GET_UBOOL(bAim);
    P_GET_UBOOL(bInstant);
    P_FINISH;
    const FRotator Look = (Target - Location).Rotation() - Rotation;
    // Goes straight to the setters, so PawnLook's tests for side look and a weapon action do not
    // apply here.
    if (bAim && !m_bIsClimbingLadder)
        SetPawnLookAndAimDirection(Look, bInstant);
    else
        SetPawnLookDirection(Look, bInstant);
}

void AKvPawn::execPawnTrackActor(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Target);
    P_GET_UBOOL(bAim);
    P_FINISH;
    // Kept for UpdatePawnTrackActor, which takes no aim argument of its own. A null Target ends
    // the tracking but leaves the bones as they are.
    m_bTrackActorAim = bAim != 0;
    m_TrackedActor = Target;
    if (!Target)
        return;
    const FRotator Look = (Target->Location - Location).Rotation() - Rotation;
    if (m_bTrackActorAim)
        SetPawnLookAndAimDirection(Look, 1);
    else
        SetPawnLookDirection(Look, 1);
}

void AKvPawn::execUpdatePawnTrackActor(FFrame& Stack, void*)
{
    P_GET_UBOOL(bInstant);
    P_FINISH;
    if (!m_TrackedActor)
        return;
    const FRotator Look = (m_TrackedActor->Location - Location).Rotation() - Rotation;
    if (m_bTrackActorAim)
        SetPawnLookAndAimDirection(Look, bInstant);
    else
        SetPawnLookDirection(Look, bInstant);
}

/*-----------------------------------------------------------------------------
	Team members.
-----------------------------------------------------------------------------*/

void AKvTalvern::UpdateAiming(FLOAT)
{
    if (m_bIsClimbingStairs && Controller && !Controller->Enemy)
    {
        // Movement decides between up and down; a pawn standing still uses the way it faces.
        // Moving exactly across the stairs gives 0 and counts as down.
        FVector Facing = Velocity;
        if (Facing.SizeSquared() == 0.0f)
            Facing = Rotation.Vector();
        else if (Facing.Size() >= 1e-7f)
            Facing.Normalize();
        m_bStairsUpward = (Facing | m_vStairsDirection) > 0.0f;
        // 23: about 32 degrees up; 232 (-24): 33.75 degrees down.
        m_iTargetAimPitch = m_bStairsUpward ? 23 : 232;
    }
    // Comes after the stairs so that a weapon action levels the aim there too.
    if (m_bPlayingWeaponAction)
        m_iTargetAimPitch = 0;
    // With no change in the aim or the weapon's raised state, the bones are left to finish their
    // blend.
    if (m_bLastWeaponRaised == bWeaponRaised && m_iAimYaw == m_iTargetAimYaw && m_iAimPitch == m_iTargetAimPitch)
        return;
    m_iAimYaw = m_iTargetAimYaw;
    m_iAimPitch = !bWeaponRaised && m_bLevelAimWhenLowered ? 0 : m_iTargetAimPitch;
    // Aim values count 256ths of a turn. 232 * 256 is 59392, which the setters wrap to -6144, or
    // 33.75 degrees down.
    const FRotator Look(m_iAimPitch * 256, m_iAimYaw * 256, 0);
    if (m_bSideLook && !WeaponShouldFollowHead())
        SetPawnLookDirection(Look, 0);
    else if (!m_bIsClimbingLadder && !m_bPlayingWeaponAction)
        SetPawnLookAndAimDirection(Look, 0);
    else
        SetPawnLookDirection(Look, 0);
}

FRotator AKvTalvern::GetFiringRotation()
{
    if (bIsPlayer)
        return GetViewRotation();
    AKvEngineWeapon* Weapon = WeaponInHand();
    if (Weapon && Weapon->m_eWeaponCategory == CategoryGrenade && Controller)
    {
        AKvTalvernAI* AI = Cast<AKvTalvernAI>(Controller);
        // A zero vector means no grenade target is set, so the throw follows the controller.
        if (!AI || AI->m_vGrenadeTarget == FVector(0, 0, 0))
            return Controller->Rotation;
        // Handed to the script event as its raw parameter block, so the order and types of the
        // fields must match the script function, with the return value last.
        struct
        {
            AActor* Target;
            FEventVector Point;
            FRotator ReturnValue;
        } Parms{nullptr, AI->m_vGrenadeTarget, Controller->Rotation};
        SendKvEvent(AI, KvENGINE_GetGrenadeDirection, &Parms, &Parms.ReturnValue, (INT)sizeof(FRotator));
        return Parms.ReturnValue;
    }
    return m_rFiringRotation;
}

/*-----------------------------------------------------------------------------
	Terrorists.
-----------------------------------------------------------------------------*/

FRotator AKvTerrorist::GetFiringRotation()
{
    // UpdateAiming sets this rotation while running and shooting; working it out from the target
    // here would undo its limit on the side angle.
    if (m_bRunAndShoot)
        return m_rFiringRotation;
    AActor* Target = Controller ? Controller->Target : nullptr;
    if (!Target)
    {
        m_iAimPitch = 0;
        m_rFiringRotation = Rotation;
        m_bTargetClose = 0;
        return m_rFiringRotation;
    }
    FVector AimPoint = Target->Location;
    // The offset applies to the enemy alone; any other target is aimed at by its plain location.
    if (Target == Controller->Enemy)
        AimPoint += Controller->LastSeenOffset;
    const FRotator R = (AimPoint - GetFiringStartPoint()).Rotation();
    // Stores the pitch in 256ths of a turn: -6144 becomes -24, kept as the byte 232. UpdateAiming
    // casts it back to signed and gets -6144 again.
    m_iAimPitch = (BYTE)(R.Pitch / 256);
    m_rFiringRotation = R;
    // Without settings the range is 0, and since no distance is below 0 the target then never
    // counts as close.
    const FLOAT Close = GGameplaySettings ? GGameplaySettings->m_fCloseTargetRange : 0.0f;
    m_bTargetClose = (Target->Location - Location).Size() < Close;
    return m_rFiringRotation;
}

void AKvTerrorist::UpdateAiming(FLOAT DeltaTime)
{
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    AKvEngineWeapon* Weapon = WeaponInHand();
    const UBOOL bHandgun = Weapon && (Weapon->m_eWeaponCategory == 0 || Weapon->m_bOneHandedPose);

    // Head yaw.
    FRotator Head(0, 0, 0);
    UBOOL bYawMoved = 0;
    // The casts make the upper half of the circle negative: 200 * 256 is 51200, which becomes
    // -14336, so the head turns the short way.
    const INT TargetYaw = (SWORD)(_WORD)(m_iAimYaw * 256);
    if (m_iCurrentAimYaw != TargetYaw)
    {
        // The step grows with the frame time, so the speed does not depend on the frame rate: 0.02
        // seconds allow 400 units.
        m_iCurrentAimYaw = Approach(m_iCurrentAimYaw, TargetYaw, appTrunc(AimYawSpeed * DeltaTime));
        const INT Y = m_iCurrentAimYaw;
        if (m_eAlertLevel >= 4)
            Head = FRotator(0, 0, Y);
        else if (Weapon && Weapon->m_eWeaponCategory == 0)
            Head = Y >= 0 ? FRotator(0, 0, Y) : FRotator(0, -Y / 3, Y);
        else
            Head = Y >= 0 ? FRotator(0, -Y / 3, Y) : FRotator(Y / 2, -Y / 2, Y);
        TurnBone(Instance, BoneHead, Head, AimBoneBlend);
        bYawMoved = 1;
    }

    // Body pitch.
    const INT TargetPitch = (SBYTE)m_iAimPitch * 256;
    if (m_iCurrentAimPitch != TargetPitch)
    {
        m_iCurrentAimPitch = Approach(m_iCurrentAimPitch, TargetPitch, appTrunc(AimPitchSpeed * DeltaTime));
        // Limits the bones only; m_iCurrentAimPitch itself goes on to its target.
        const INT p = std::clamp(m_iCurrentAimPitch, -AimPitchLimit, AimPitchLimit);
        FRotator Bones[BoneRHand + 1];
        for (FRotator& Bone : Bones)
            Bone = FRotator(0, 0, 0);
        // The head alone takes the pitch here, on top of any yaw turn made this frame: a pitch of
        // 4000 adds -3000 to its yaw. The body bones stay at zero.
        if (m_eAlertLevel >= 3 || !bWeaponRaised)
        {
            if (!bYawMoved)
                Head = FRotator(0, 0, 0);
            Head.Yaw += appTrunc(-0.75f * p);
            TurnBone(Instance, BoneHead, Head, AimBoneBlend);
        }
        else if (bHandgun)
        {
            if (p > 0)
            {
                // The turn is spread over neck and spine: a pitch of 4000 gives the neck a yaw of
                // -2000, Spine1 -800 and Spine2 (1000, -800, 0).
                Bones[BoneNeck] = FRotator(0, -p / 2, 0);
                Bones[BoneSpine1] = FRotator(0, -p / 5, 0);
                Bones[BoneSpine2] = FRotator(p / 4, -p / 5, 0);
            }
            else
            {
                Bones[BoneNeck] = FRotator(0, -p / 2, -p / 5);
                Bones[BoneSpine2] = FRotator(0, -p / 2, 0);
            }
        }
        else if (!bIsCrouched)
        {
            if (p > 0)
            {
                Bones[BoneNeck] = FRotator(p / 2, -p, p / 2);
                Bones[BoneSpine] = FRotator(0, 0, -p / 4);
                Bones[BoneSpine1] = FRotator(0, 0, -p / 4);
                Bones[BoneSpine2] = FRotator(0, 0, -p / 2);
            }
            else
            {
                Bones[BoneNeck] = FRotator(0, -p / 2, 0);
                Bones[BoneSpine] = FRotator(appTrunc(0.66f * p), 0, 0);
            }
        }
        else if (p > 0)
        {
            Bones[BoneNeck] = FRotator(0, 0, -p / 10);
            Bones[BoneSpine] = FRotator(p / 2, -p / 4, 0);
            Bones[BoneSpine1] = FRotator(0, -p / 4, 0);
            Bones[BoneSpine2] = FRotator(0, -p / 4, 0);
        }
        else
        {
            Bones[BoneNeck] = FRotator(0, -p / 4, -p / 10);
            Bones[BoneSpine1] = FRotator(0, 0, -p / 10);
            Bones[BoneSpine2] = FRotator(0, -p / 4, 0);
            // Only the crouched look down bends the forearm and hands. At -4000 the left forearm
            // gets a yaw of 1000 and the left hand -1000, which counters it.
            Bones[BoneLForearm] = FRotator(0, -p / 4, 0);
            Bones[BoneLHand] = FRotator(0, p / 4, 0);
            Bones[BoneRHand] = FRotator(-p / 4, 0, 0);
        }
        // Writes all seven bones, including those left at zero, so a change of stance or weapon
        // clears what another branch had set.
        for (INT Bone : {BoneNeck, BoneSpine, BoneSpine1, BoneSpine2, BoneLForearm, BoneLHand, BoneRHand})
            TurnBone(Instance, Bone, Bones[Bone], AimBoneBlend);
    }

    // Run and shoot: two aiming channels blended by the enemy's side.
    if (m_bRunAndShoot != m_bRunAndShootSeen)
    {
        m_bRunAndShootSeen = m_bRunAndShoot;
        ChangeAnimation();
        if (bDeleteMe)
            return;
        for (INT Channel : {RunShootChannelLeft, RunShootChannelRight})
            if (m_bRunAndShoot)
            {
                Instance->PlayAnim(Channel,
                                   Channel == RunShootChannelLeft ? NativeNameStandRunShootLeft__nt
                                                                  : NativeNameStandRunShootRight__nt,
                                   1.0f, 0.1f, 1, 0, 0);
                // Both channels start with no weight, so neither shows until the blend update
                // below raises one of them.
                Instance->SetBlendParams(Channel, 0.0f, 0.0f, 0.0f, NativeNameKv_Spine, 0);
            }
            else
                Instance->AnimStopLooping(Channel);
    }
    if (!m_bRunAndShoot)
        return;
    INT D = 0;
    if (m_pTerroristAI)
    {
        // With no Focus the controller faces its FocalPoint, so the body keeps to its path while
        // the channels point the weapon to the side.
        m_pTerroristAI->Focus = nullptr;
        m_pTerroristAI->FocalPoint = m_pTerroristAI->Destination;
        if (APawn* Enemy = m_pTerroristAI->Enemy)
        {
            // Masking to one turn and then subtracting gives the signed short way: 60000 becomes
            // -5536. An enemy straight behind gives 32768, which turns into -32768 and is clamped
            // to the left side.
            D = (HalfTurnYaw(Enemy->Location - Location) - Rotation.Yaw) & 65535;
            if (D > 32767)
                D -= 65536;
            D = std::clamp(D, -RunShootLimit, RunShootLimit);
        }
        // Packs the angle in steps of 128: -16383 gives 0, 0 gives 127 and 16383 gives 255.
        // Without an AI the branch below unpacks it, and 127 comes back as -127.
        m_iRunShootYaw = (BYTE)((D + RunShootLimit) / 128);
    }
    else
        D = m_iRunShootYaw * 128 - RunShootLimit;
    // At most one side has a target above zero: an angle of half the limit to the left asks for
    // about 0.5 on the left channel and 0 on the right.
    Instance->UpdateBlendAlpha(RunShootChannelLeft, D < 0 ? -D / (FLOAT)RunShootLimit : 0.0f, 4.0f * DeltaTime);
    Instance->UpdateBlendAlpha(RunShootChannelRight, D > 0 ? D / (FLOAT)RunShootLimit : 0.0f, 4.0f * DeltaTime);
    m_rFiringRotation = Rotation;
    // Shots follow the clamped angle, so they stay within a quarter turn of the body's yaw and
    // keep its pitch.
    m_rFiringRotation.Yaw += D;
}
