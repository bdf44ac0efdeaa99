// The pawns' upper-body and idle animation choice: the weapon animation on
// the arm channels (a pose while the weapon is held, a one-shot action while
// reloading, changing weapon, firing or throwing), each class's getters that
// fill the weapon-animation record, the idles with their random draw, the
// hostage's table idles and the reset of the look-and-aim bones.
//
// Channels: 0 the base (idles), 1 a hostage's special animation, 13 the peek
// pose, 14 the weapon (both arms or the right one), 15 the left arm, 18 a
// team member's own animation.
#include "core/XnNativeNames.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvGameInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnController.h"

namespace
{
// Picks and plays the animations of the arm channels and the base channel. PlayWeaponAnimation
// chooses one getter by priority, the getter fills a record and may change m_eWeaponAnimArms, and
// the record is then played on the weapon and left-arm channels. The PlayWaiting methods choose
// the base idle and often set m_eWeaponAnimArms too, which the next weapon pass reads.
// m_WeaponAnimName, m_bWeaponAnimOnce and m_eLastWeaponAnimArms remember what was last started, so
// a held pose is not restarted. Hostages take their idles from the manager's table through
// SetAnimInfo.
constexpr INT BaseChannel = 0, SpecialChannel = 1, PeekPoseChannel = 13, WeaponChannel = 14, LeftArmChannel = 15,
              OwnAnimChannel = 18;
constexpr BYTE ArmsBoth = 0, ArmsLeft = 1, ArmsWeapon = 2, ArmsNone = 3;
constexpr BYTE PhysWaitFalling = 2, PhysWaitLadder = 9;
constexpr BYTE NetClient = 3, NetDedicated = 1;
// Weapon categories: a handgun, the primary weapons, grenades and gadgets.
constexpr BYTE CategoryHandgun = 0, CategoryLastPrimary = 5, CategoryFirstThrown = 6, CategoryLastThrown = 7;
// Hostage table entry types.
constexpr BYTE HostageSpecial = 1, HostagePosition = 2, HostageSpecialType3 = 3;
// The pending action that plays a hostage's table entry on the clients.
constexpr BYTE PendingHostageAnim = 41;

// Category 0xFF, which the weapon change uses for "other", falls outside both this range and the
// thrown one.
UBOOL IsPrimary(BYTE Category)
{
    return Category >= 1 && Category <= CategoryLastPrimary;
}

UBOOL IsThrown(BYTE Category)
{
    return Category >= CategoryFirstThrown && Category <= CategoryLastThrown;
}

UBOOL CarriedInFront(const AKvEngineWeapon* Weapon)
{
    return Weapon && Weapon->m_AttachPoint == NativeNameTagFront;
}

// Blended out at once, and its animation stopped on the mesh.
void SwitchChannelOff(AActor* Actor, INT Channel)
{
    Actor->AnimBlendParams(Channel, 0.0f, 0.0f, 0.0f, NAME_None);
    if (Actor->Mesh)
        if (UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor))
            Instance->ClearChannel(Channel);
}

// Leaves the name and the direction alone, so the caller's record must start zeroed; a getter that
// says nothing about direction then plays forwards.
void FillRecord(AKvPawn::FSTWeaponAnim& Anim, FLOAT Rate, FLOAT Tween, UBOOL bOnce, const FName& Bone)
{
    Anim.m_fRate = Rate;
    Anim.m_fTweenTime = Tween;
    Anim.m_bPlayOnce = bOnce;
    Anim.m_BoneName = Bone;
}

// The terrorist's three-way choice: a one-handed weapon, a primary (any
// category but the handgun's), a handgun.
const FName& ByGrip(const AKvEngineWeapon* Weapon, const FName& OneHanded, const FName& Primary, const FName& Handgun)
{
    // The one-handed pose outranks the category, and no weapon counts as a handgun. The result
    // refers to one of the arguments, so pass the global names and not temporaries.
    if (Weapon && Weapon->m_bOneHandedPose)
        return OneHanded;
    return Weapon && Weapon->m_eWeaponCategory != CategoryHandgun ? Primary : Handgun;
}
} // namespace

/*-----------------------------------------------------------------------------
	The weapon animation.
-----------------------------------------------------------------------------*/

void AKvPawn::PlayWeaponAnimation()
{
    // While any of these flags is set the channels are left as they are, so a reload or a throw
    // runs on without being replaced by a pose.
    if (m_bPlayingWeaponAction || m_bPlayingSpecialAnim || m_bWeaponAnimHeld)
        return;
    if (m_eWeaponAnimArms == ArmsNone)
    {
        // Done only on the change to no arms, so repeated calls do not clear the channels again.
        if (m_eLastWeaponAnimArms != ArmsNone)
        {
            m_eLastWeaponAnimArms = ArmsNone;
            SwitchChannelOff(this, WeaponChannel);
            SwitchChannelOff(this, LeftArmChannel);
            m_bPlayingWeaponAction = 0;
        }
        return;
    }

    // The order of the tests below is the priority: no weapon at all, the class's own animation,
    // reload, change, fire, throw, then the held pose. A pawn both reloading and changing weapon
    // shows the reload.
    FSTWeaponAnim Anim{};
    AKvEngineWeapon* Weapon = WeaponInHand();
    const UBOOL bGrabbing = m_bHostageGrabbed || m_bHostageGrabFiring || m_bHostageGrabWaiting;
    UBOOL bFound;
    if (!EngineWeapon)
        bFound = GetNormalWeaponAnimation(Anim);
    else if (HasPawnSpecificWeaponAnimation())
        bFound = GetPawnSpecificAnimation(Anim);
    else if (m_bReloadingWeapon)
        bFound = GetReloadWeaponAnimation(Anim);
    else if (m_bChangingWeapon)
        bFound = GetChangeWeaponAnimation(Anim);
    else if ((Weapon && Weapon->m_bJustFired) || bGrabbing)
    {
        // The shot is used up here even if the getter declines, so one shot asks for one
        // animation. A hostage grab also comes this way, with or without a shot.
        bFound = GetFireWeaponAnimation(Anim);
        if (Weapon)
            Weapon->m_bJustFired = 0;
    }
    else if (GrenadeThrowPhase != 0)
        bFound = GetThrowGrenadeAnimation(Anim);
    else
        bFound = GetNormalWeaponAnimation(Anim);
    if (!bFound)
        return;

    // A held pose already running on the same arms is left alone, as starting it again would
    // restart it at every call. After a one-shot the test fails, so a second shot with the same
    // name plays again, and so does the pose that follows it.
    if (!m_bWeaponAnimOnce && Anim.m_AnimName == m_WeaponAnimName && m_eLastWeaponAnimArms == m_eWeaponAnimArms &&
        !bGrabbing)
        return;
    m_bWeaponAnimOnce = Anim.m_bPlayOnce ? 1 : 0;
    m_eLastWeaponAnimArms = m_eWeaponAnimArms;
    const UBOOL bOnce = Anim.m_bPlayOnce != 0;
    // The direction counts only for one-shots; a looping pose always runs forwards.
    const UBOOL bBackward = bOnce && Anim.m_bBackward;

    if (m_eWeaponAnimArms == ArmsBoth || m_eWeaponAnimArms == ArmsWeapon)
    {
        AnimBlendParams(WeaponChannel, 1.0f, 0.0f, 0.0f, Anim.m_BoneName);
        PlayAnim(WeaponChannel, Anim.m_AnimName, Anim.m_fRate, Anim.m_fTweenTime, !bOnce, bBackward, 0);
        m_WeaponAnimName = Anim.m_AnimName;
    }
    else
    {
        // Reached for the left arm alone, and also when the getter itself set ArmsNone, as the
        // relaxed terrorist's does: the test at the top ran before the getter.
        SwitchChannelOff(this, WeaponChannel);
        m_bWeaponAnimHeld = 0;
    }

    // A record rooted at the spine already moves both arms on the weapon channel. Only one rooted
    // at the right clavicle needs a second copy for the left arm: a team member's held primary
    // uses both channels, the handgun just the first.
    if ((m_eWeaponAnimArms == ArmsBoth || m_eWeaponAnimArms == ArmsLeft) && Anim.m_BoneName == NativeNameKv_R_Clavicle)
    {
        AnimBlendParams(LeftArmChannel, 1.0f, 0.0f, 0.0f, NativeNameKv_L_Clavicle);
        PlayAnim(LeftArmChannel, Anim.m_AnimName, Anim.m_fRate, Anim.m_fTweenTime, !bOnce, bBackward, 0);
        // With ArmsLeft the weapon channel recorded no name, so a held pose records it here for
        // the next call's comparison.
        if (!bOnce)
            m_WeaponAnimName = Anim.m_AnimName;
    }
    else
        SwitchChannelOff(this, LeftArmChannel);
}

void AKvTalvern::PlayWeaponAnimation()
{
    if (m_bPawnSpecificAnimOn)
    {
        const AKvEngineWeapon* Weapon = WeaponInHand();
        // Any weapon action takes the body back from the member's own animation. The arms must be
        // set to both before the base method runs, or it could return at once on ArmsNone.
        // m_bJustFired is only read here; the base method clears it.
        if (m_bReloadingWeapon || m_bChangingWeapon || (Weapon && Weapon->m_bJustFired) || GrenadeThrowPhase != 0)
        {
            m_eWeaponAnimArms = ArmsBoth;
            m_bPawnSpecificAnimOn = 0;
            SwitchChannelOff(this, OwnAnimChannel);
        }
    }
    AKvPawn::PlayWeaponAnimation();
}

void AKvTerrorist::PlayWeaponAnimation()
{
    // In these states the arms belong to another animation. Clearing the action flag as well keeps
    // a cut-off action from blocking the base method once the state ends.
    if ((m_bPostureOnlyFire && m_eFirePosture != 0) || m_bNoWeaponChannels || m_bRunAndShoot || m_bPawnSpecificAnimOn)
    {
        SwitchChannelOff(this, WeaponChannel);
        SwitchChannelOff(this, LeftArmChannel);
        m_bPlayingWeaponAction = 0;
        return;
    }
    AKvPawn::PlayWeaponAnimation();
}

/*-----------------------------------------------------------------------------
	Team member getters.
-----------------------------------------------------------------------------*/

UBOOL AKvTalvern::HasPawnSpecificWeaponAnimation()
{
    // The base method asks this before reload, change and fire, so in states 0 and 1 the class's
    // own animation comes first.
    return m_eGunState == 0 || m_eGunState == 1;
}

UBOOL AKvTalvern::GetPawnSpecificAnimation(FSTWeaponAnim& Anim)
{
    m_bPlayingWeaponAction = 1;
    m_bSpecificAnimBackward = 0;
    // Forgets the last name so the base method's same-pose test cannot match it: the same
    // animation serves both directions and must be able to run twice in a row.
    m_WeaponAnimName = NAME_None;
    m_eWeaponAnimArms = ArmsBoth;
    const AKvEngineWeapon* Weapon = WeaponInHand();
    if (!Weapon)
        return 0;
    FillRecord(Anim, 1.5f, 0.1f, 1, NativeNameKv_Spine2);
    const BYTE Category = Weapon->m_eWeaponCategory;
    if (Category == CategoryHandgun)
        Anim.m_AnimName = NativeNameStandHandGun__b;
    else if (IsPrimary(Category))
        Anim.m_AnimName = CarriedInFront(Weapon) ? NativeNameStandSubGunFront__b : NativeNameStandSubGun__b;
    else
        Anim.m_AnimName = NativeNameStandGrenade__b;
    // State 0 runs the animation backwards and state 1 forwards. The direction is copied to the
    // pawn because the record lives only as long as the base method's call.
    if (m_eGunState == 0)
    {
        Anim.m_bBackward = 1;
        m_bSpecificAnimBackward = 1;
    }
    return 1;
}

UBOOL AKvTalvern::GetReloadWeaponAnimation(FSTWeaponAnim& Anim)
{
    AKvEngineWeapon* Weapon = WeaponInHand();
    if (!Weapon)
        return 0;
    // Rounds left in the clip choose the tactical reload and an empty clip the full one.
    const FName Name = Weapon->NumberOfBulletsLeftInClip() != 0 ? Weapon->m_PawnReloadAnimTactical
                                                                : Weapon->m_PawnReloadAnim;
    // The reload that was last started is not started over; returning before the action flag is
    // set leaves that flag as it was.
    if (Name == m_WeaponAnimName)
        return 0;
    FillRecord(Anim, GGameplaySettings ? GGameplaySettings->m_fTeamReloadRate : 1.0f, 0.1f, 1, NativeNameKv_Spine2);
    Anim.m_AnimName = Name;
    m_bPlayingWeaponAction = 1;
    m_eWeaponAnimArms = ArmsBoth;
    return 1;
}

UBOOL AKvTalvern::GetChangeWeaponAnimation(FSTWeaponAnim& Anim)
{
    m_WeaponAnimName = NAME_None;
    m_bChangeAnimBackward = 0;
    const AKvEngineWeapon* Weapon = WeaponInHand();
    // Nothing to show without a weapon in hand or when the pending weapon is the one already held.
    if (!Weapon || PendingWeapon == EngineWeapon)
        return 0;
    FillRecord(Anim, 2.5f, 0.1f, 1, NativeNameKv_Spine2);
    const AKvEngineWeapon* Pending = Cast<AKvEngineWeapon>(PendingWeapon);
    if (!PendingWeapon)
    {
        // With no pending weapon the record has no name. These two lines make it look like the
        // pose already running, so the base method returns without playing anything, unless a
        // hostage grab is on.
        m_bWeaponAnimOnce = 0;
        m_eLastWeaponAnimArms = m_eWeaponAnimArms;
        return 1;
    }
    m_bPlayingWeaponAction = 1;
    const BYTE From = Weapon->m_eWeaponCategory;
    // A pending actor that is not a weapon of the game counts as "other".
    const BYTE To = Pending ? Pending->m_eWeaponCategory : 0xFF;
    const UBOOL bCrouched = bIsCrouched;
    // The primary weapon involved: the one left for a change away from a
    // primary, the one taken for a change to a primary.
    auto SubGunTo = [&](const AKvEngineWeapon* Primary, const FName& Crouch, const FName& Front, const FName& Stand) {
        // Crouching is tested before the way the weapon is carried, so a crouched pawn gets the
        // same animation whether the weapon hangs in front or not.
        return bCrouched ? Crouch : CarriedInFront(Primary) ? Front : Stand;
    };
    if (From == CategoryHandgun)
    {
        if (IsPrimary(To))
        {
            // Each change is animated in one direction only and run backwards for the other. A
            // standing pawn going from a handgun to a primary carried in front plays
            // StandSubGunFrontToHandGun backwards, with the pending weapon deciding the carry.
            Anim.m_AnimName = SubGunTo(Pending, NativeNameCrouchSubGunToHandGun, NativeNameStandSubGunFrontToHandGun,
                                       NativeNameStandSubGunToHandGun);
            Anim.m_bBackward = 1;
        }
        else if (IsThrown(To))
            Anim.m_AnimName = bCrouched ? NativeNameCrouchHandGunToGrenade : NativeNameStandHandGunToGrenade;
    }
    else if (IsPrimary(From))
    {
        if (IsThrown(To))
            Anim.m_AnimName = SubGunTo(Weapon, NativeNameCrouchSubGunToGrenade, NativeNameStandSubGunFrontToGrenade,
                                       NativeNameStandSubGunToGrenade);
        else if (To == CategoryHandgun)
            Anim.m_AnimName = SubGunTo(Weapon, NativeNameCrouchSubGunToHandGun, NativeNameStandSubGunFrontToHandGun,
                                       NativeNameStandSubGunToHandGun);
    }
    else if (IsThrown(From))
    {
        if (To == CategoryHandgun)
        {
            // There is no crouched form of this change.
            Anim.m_AnimName = NativeNameStandHandGunToGrenade;
            Anim.m_bBackward = 1;
        }
        else if (IsPrimary(To))
        {
            Anim.m_AnimName = SubGunTo(Pending, NativeNameCrouchSubGunToGrenade, NativeNameStandSubGunFrontToGrenade,
                                       NativeNameStandSubGunToGrenade);
            Anim.m_bBackward = 1;
        }
        else
            Anim.m_AnimName = NativeNameStandGrenadeChange;
    }
    // Kept on the pawn, since the record is gone once the base method returns.
    m_bChangeAnimBackward = Anim.m_bBackward ? 1 : 0;
    return 1;
}

UBOOL AKvTalvern::GetFireWeaponAnimation(FSTWeaponAnim& Anim)
{
    const AKvEngineWeapon* Weapon = WeaponInHand();
    if (!Weapon)
        return 0;
    // The action flag is left clear here, unlike in reload, so the next shot can start over this
    // one. A handgun moves both arms from the spine; other weapons start at the right clavicle,
    // which makes the base method add the left arm.
    FillRecord(Anim, 1.5f, 0.05f, 1,
               Weapon->m_eWeaponCategory == CategoryHandgun ? NativeNameKv_Spine2 : NativeNameKv_R_Clavicle);
    Anim.m_AnimName = Weapon->m_PawnFiringAnim;
    return 1;
}

UBOOL AKvTalvern::GetThrowGrenadeAnimation(FSTWeaponAnim& Anim)
{
    m_bPlayingWeaponAction = 1;
    m_bPeekLeftThrow = 0;
    const BYTE Phase = GrenadeThrowPhase;
    AKvEngineWeapon* Weapon = WeaponInHand();
    const APlayerController* Player = Cast<APlayerController>(Controller);
    const UBOOL bLocalPlayer = Player && Cast<UViewport>(Player->Player);
    // No sound on a dedicated server, nor for a player whose controller is attached to a viewport
    // on this machine. Phase 2 takes the pin sound, any other phase the throw sound.
    if (!(Level && Level->NetMode == NetDedicated) && Weapon && !bLocalPlayer)
        PlayUSound(Phase == 2 ? Weapon->m_PullPinSound : Weapon->m_ThrowSound, 1, 3);

    FillRecord(Anim, 1.0f, 0.1f, 1, NativeNameKv_R_Clavicle);
    // Phases 3 and 4 are throws while peeking left and right, 2 pulls the pin and 1 is the plain
    // throw.
    const UBOOL bPeekThrow = Phase == 3 || Phase == 4;
    if (Phase == 4)
        Anim.m_AnimName = bIsCrouched ? NativeNameCrouchPeekRightGrenade : NativeNameStandPeekRightGrenade;
    else if (Phase == 3)
    {
        Anim.m_AnimName = bIsCrouched ? NativeNameCrouchPeekLeftGrenade : NativeNameStandPeekLeftGrenade;
        m_bPeekLeftThrow = 1;
    }
    else if (Phase == 2)
        Anim.m_AnimName = NativeNameStandPullPin;
    else if (Phase == 1)
        Anim.m_AnimName = NativeNameStandThrowGrenade;
    // A pawn that is no player throws from the whole spine with a slower blend, 0.5 instead of
    // 0.1; a player keeps the clavicle.
    if (bPeekThrow && !bIsPlayer)
    {
        Anim.m_BoneName = NativeNameKv_Spine;
        Anim.m_fTweenTime = 0.5f;
    }
    if (Anim.m_AnimName == m_WeaponAnimName)
        return 0;
    // The phase is cleared only once the animation is accepted; the next pass can then go back to
    // the held pose.
    GrenadeThrowPhase = 0;
    return 1;
}

UBOOL AKvTalvern::GetNormalWeaponAnimation(FSTWeaponAnim& Anim)
{
    // Returning 0 leaves the channels playing what they had.
    if (m_bNoWeaponPose || m_bWeaponPoseLocked)
        return 0;
    const AKvEngineWeapon* Weapon = WeaponInHand();
    // A pawn that is neither player nor firing eases into the pose over 0.3; the others take 0.1
    // so the weapon is up sooner.
    FillRecord(Anim, 1.0f, (bIsFiring == 0 && !bIsPlayer) ? 0.3f : 0.1f, 0,
               Weapon && Weapon->m_eWeaponCategory == CategoryHandgun ? NativeNameKv_Spine2 : NativeNameKv_R_Clavicle);
    if (m_eGunState == 2 || !Weapon)
        Anim.m_AnimName = NativeNameStandNoGun__nt;
    else if (!bWeaponRaised)
        Anim.m_AnimName = Weapon->m_PawnWaitAnimLow;
    else if (bIsPlayer || m_bLevelAimWhenLowered != 0 || m_fWeaponUpTime != 0.0f)
        Anim.m_AnimName = Weapon->m_PawnWaitAnimHigh;
    else
    {
        // Indexed by m_eArmsPose, so the order must follow its values. Pose 8 gives the handgun;
        // pose 0 and anything from 10 up give no name.
        static const FName* const Poses[10] = {nullptr,
                                               &NativeNameStandAugMid__nt,
                                               &NativeNameStandBullPupMid__nt,
                                               &NativeNameStandLMGMid__nt,
                                               &NativeNameStandP90Mid__nt,
                                               &NativeNameStandShotGunMid__nt,
                                               &NativeNameStandUziMid__nt,
                                               &NativeNameStandSubGunMid__nt,
                                               &NativeNameStandHandGunMid__nt,
                                               &NativeNameStandM60Mid__nt};
        const BYTE Pose = Weapon->m_eArmsPose;
        Anim.m_AnimName = Pose < 10 && Poses[Pose] ? *Poses[Pose] : FName(NAME_None);
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Terrorist getters.
-----------------------------------------------------------------------------*/

UBOOL AKvTerrorist::GetNormalWeaponAnimation(FSTWeaponAnim& Anim)
{
    FillRecord(Anim, 1.0f, 0.3f, 0, NativeNameKv_Spine);
    // On a ladder or in a firing posture the held pose is declined and the arm channels stay as
    // they are.
    if (m_bIsClimbingLadder || m_eFirePosture != 0)
        return 0;
    m_eWeaponAnimArms = ArmsBoth;
    const AKvEngineWeapon* Weapon = WeaponInHand();
    // Lower alert levels mean a readier pawn. The carried RPG and the crouched poses use this
    // combined test; standing with the weapon raised ignores the level, and a lowered weapon
    // splits it into below 4, exactly 4, and 5 or more.
    const UBOOL bReady = bWeaponRaised && m_eAlertLevel < 4;
    if (m_bCarriesRPG)
        Anim.m_AnimName = bReady ? NativeNameStandRPGHigh__nt : NativeNameStandRPGLow__nt;
    else if (!EngineWeapon || bWeaponSlung)
    {
        Anim.m_BoneName = NativeNameKv_R_Clavicle;
        Anim.m_AnimName = NativeNameRelax__nt;
    }
    else if (bIsCrouched)
        Anim.m_AnimName = bReady ? ByGrip(Weapon, NativeNameCrouchMicroHigh__nt, NativeNameCrouchSubGunHigh__nt,
                                          NativeNameCrouchHandGunHigh__nt)
                                 : ByGrip(Weapon, NativeNameCrouchMicroLow__nt, NativeNameCrouchSubGunLow__nt,
                                          NativeNameCrouchHandGunLow__nt);
    else if (bWeaponRaised)
        Anim.m_AnimName = m_bSprayFire ? ByGrip(Weapon, NativeNameStandMicroMid__nt, NativeNameStandSubGunMid__nt,
                                                NativeNameStandHandGunHigh__nt)
                                       : ByGrip(Weapon, NativeNameStandMicroHigh__nt, NativeNameStandSubGunHigh__nt,
                                                NativeNameStandHandGunHigh__nt);
    else if (m_eAlertLevel < 4)
        Anim.m_AnimName =
            ByGrip(Weapon, NativeNameStandMicroLow__nt, NativeNameStandSubGunLow__nt, NativeNameStandHandGunLow__nt);
    else if (m_eAlertLevel >= 5)
    {
        // At level 5 and above, no weapon, a one-handed one or a handgun frees both arms for the
        // base idle, and the base method then switches the arm channels off.
        if ((Weapon && Weapon->m_bOneHandedPose) || !Weapon || Weapon->m_eWeaponCategory == CategoryHandgun)
            m_eWeaponAnimArms = ArmsNone;
        else
        {
            // A primary rests on the shoulder: ArmsWeapon plays the right arm only, so the left
            // one follows the base idle.
            Anim.m_BoneName = NativeNameKv_R_Clavicle;
            Anim.m_AnimName = NativeNameRelaxSubGunShoulder__nt;
            m_eWeaponAnimArms = ArmsWeapon;
        }
    }
    else
    {
        Anim.m_BoneName = NativeNameKv_R_Clavicle;
        Anim.m_AnimName =
            ByGrip(Weapon, NativeNameRelaxMicro__nt, NativeNameRelaxSubGun__nt, NativeNameRelaxHandGun__nt);
    }
    return 1;
}

UBOOL AKvTerrorist::GetReloadWeaponAnimation(FSTWeaponAnim& Anim)
{
    m_bPlayingWeaponAction = 1;
    m_eWeaponAnimArms = ArmsBoth;
    FillRecord(Anim, 1.0f, 0.1f, 1, NativeNameKv_Spine2);
    const AKvEngineWeapon* Weapon = WeaponInHand();
    // No weapon and one-handed weapons reload as a handgun, whatever their category.
    INT Kind = !Weapon || Weapon->m_bOneHandedPose ? CategoryHandgun : Weapon->m_eWeaponCategory;
    // Only the pump shotgun has the shotgun reload. Another weapon of category 3 becomes kind 1
    // and takes the submachine gun's. The name compared is the weapon's own class, so a subclass
    // would not match.
    if (Kind == 3 && !(Weapon && Weapon->GetClass()->GetFName() == NativeNameKvPumpShotgun))
        Kind = 1;
    const UBOOL bCrouched = bIsCrouched;
    if (Kind == 3)
        Anim.m_AnimName = bCrouched ? NativeNameCrouchReloadShotGun : NativeNameStandReloadShotGun;
    else if (Kind == CategoryHandgun)
        Anim.m_AnimName = bCrouched ? NativeNameCrouchReloadHandGun : NativeNameStandReloadHandGun;
    else
        Anim.m_AnimName = bCrouched ? NativeNameCrouchReloadSubGun : NativeNameStandReloadSubGun;
    return 1;
}

UBOOL AKvTerrorist::GetFireWeaponAnimation(FSTWeaponAnim& Anim)
{
    // While running and shooting the arms get no separate firing animation.
    if (m_bRunAndShoot)
        return 0;
    AKvEngineWeapon* Weapon = WeaponInHand();
    // A weapon with rate of fire 0, or none, plays once per shot. Any other loops, and the base
    // method's same-pose test then lets the loop run on through later shots instead of restarting
    // it.
    FillRecord(Anim, 1.0f, 0.05f, !Weapon || Weapon->GetRateOfFire() == 0, NativeNameKv_Spine);
    const UBOOL bOneHanded = Weapon && Weapon->m_bOneHandedPose;
    const UBOOL bCrouched = bIsCrouched;
    if (m_bHostageGrabFiring)
        Anim.m_AnimName = NativeNameGrabHostageFire;
    else if (m_bHostageGrabWaiting)
        Anim.m_AnimName = NativeNameGrabHostage__wait;
    else if (m_eFirePosture >= 2 && m_eFirePosture <= 6)
    {
        // Postures 2 and 3 peek right and left, 4 fires over cover, and 5 and 6 fire blind right
        // and left. The blind ones have one animation each, whatever the weapon.
        switch (m_eFirePosture)
        {
        case 2:
            Anim.m_AnimName = bOneHanded ? NativeNameStandPeekFireMicroRight : NativeNameStandPeekFireHandgunRight;
            break;
        case 3:
            Anim.m_AnimName = bOneHanded ? NativeNameStandPeekFireMicroLeft : NativeNameStandPeekFireHandgunLeft;
            break;
        case 4:
            Anim.m_AnimName = ByGrip(Weapon, NativeNameCrouchSprayFireMicroOver, NativeNameCrouchSprayFireSubGunOver,
                                     NativeNameCrouchSprayFireHandGunOver);
            break;
        case 5:
            Anim.m_AnimName = NativeNameStandBlindFireHandgunRight;
            break;
        default:
            Anim.m_AnimName = NativeNameStandBlindFireHandgunLeft;
            break;
        }
    }
    else if (bOneHanded && m_bSprayFire && !bCrouched)
        Anim.m_AnimName = NativeNameStandSprayFireMicro;
    else
    {
        // A one-handed weapon gets this far when it is crouched or not spraying. It borrows the
        // handgun's animation, run three times as fast.
        INT Kind = Weapon ? Weapon->m_eWeaponCategory : CategoryHandgun;
        if (bOneHanded)
        {
            Kind = CategoryHandgun;
            Anim.m_fTweenTime = 0.1f;
            Anim.m_fRate = 3.0f;
        }
        // Category 4 shows the bolt action only with m_bBoltRifleAnim; otherwise it fires as kind
        // 1, like a submachine gun.
        if (Kind == 4 && !m_bBoltRifleAnim)
            Kind = 1;
        // From here on crouching outranks spraying: a crouched pawn with m_bSprayFire set still
        // gets the plain crouched shot.
        if (Kind == 4)
            Anim.m_AnimName = bCrouched ? NativeNameCrouchFireAndBoltRifle : NativeNameStandFireAndBoltRifle;
        else if (Kind == 5)
            Anim.m_AnimName = bCrouched ? NativeNameCrouchFireLmg : NativeNameStandFireLmg;
        else if (Kind == CategoryHandgun)
            Anim.m_AnimName = bCrouched ? NativeNameCrouchFireHandGun : NativeNameStandFireHandGun;
        else if (Kind == 3)
            Anim.m_AnimName = bCrouched       ? NativeNameCrouchFireShotGun
                              : m_bSprayFire ? NativeNameStandSprayFireShotgun
                                             : NativeNameStandFireShotGun;
        else
            Anim.m_AnimName = bCrouched       ? NativeNameCrouchFireSubGun
                              : m_bSprayFire ? NativeNameStandSprayFireSubGun
                                             : NativeNameStandFireSubGun;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Idles.
-----------------------------------------------------------------------------*/

void AKvPawn::SetRandomWaiting(INT NbWaitAnims, INT bForceNew)
{
    // Without authority nothing is drawn, and m_iRandomWaitAnim keeps the value it had.
    if (Role != ROLE_Authority)
        return;
    if (m_bNoRandomWait)
    {
        m_iRandomWaitAnim = 0;
        return;
    }
    // Basic idles are counted down between two draws, so the variants stay rare; bForceNew skips
    // the countdown.
    if (!bForceNew && m_iBasicWaitsLeft > 0)
    {
        m_iBasicWaitsLeft--;
        m_iRandomWaitAnim = 0;
        return;
    }
    // Gives 1 to 5. With 3, the next three unforced calls return the basic idle and the fourth
    // draws again.
    m_iBasicWaitsLeft = (BYTE)(1 + appRand() % 5);
    // A draw among no variants is the basic idle.
    m_iRandomWaitAnim = NbWaitAnims > 0 ? (BYTE)(appRand() % NbWaitAnims) : 0;
}

void AKvPawn::PlayWaiting()
{
    m_eWeaponAnimArms = ArmsBoth;
    PlayAnim(BaseChannel, m_StandWaitAnim, 1.0f, 0.25f, 1, 0, 0);
}

// Returns 1 when it has played something, and the caller must then play no idle of its own.
// bLadderToo lets a caller put off the ladder test, as the terrorist does.
UBOOL AKvPawn::PlayFallingOrLadderWait(UBOOL bLadderToo)
{
    if (Physics == PhysWaitFalling)
    {
        m_eWeaponAnimArms = ArmsNone;
        PlayAnim(BaseChannel, bWantsToCrouch ? NativeNameCrouchFall__nt : NativeNameStandFall__nt, 1.0f, 0.25f, 1, 0,
                 0);
        return 1;
    }
    if (bLadderToo && m_bIsClimbingLadder)
    {
        // A still frame.
        m_eWeaponAnimArms = ArmsNone;
        PlayAnim(BaseChannel, NativeNameStandLadder__nt, 0.0f, 0.2f, 0, 0, 0);
        return 1;
    }
    return 0;
}

void AKvPawn::ResetBoneRotation()
{
    // Only a skeletal mesh has these bones; other meshes are left untouched.
    if (!Cast<USkeletalMesh>(Mesh))
        return;
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    for (const FName* Bone : {&NativeNameKv_PonyTail1, &NativeNameKv_Head, &NativeNameKv_Spine, &NativeNameKv_Spine1,
                              &NativeNameKv_Neck, &NativeNameKv_R_Clavicle, &NativeNameKv_L_Clavicle})
        Instance->SetBoneRotation(*Bone, FRotator(0, 0, 0), 0, 1.0f, 0.4f);
}

namespace
{
// The peek pose on its channel while the pawn peeks still (unless its own
// animation holds the body).
void PlayPeekPose(AKvTalvern* Pawn, UBOOL bStillOnly)
{
    if (!Pawn->bIsPeeking || Pawn->m_bPeekTransition || !Pawn->m_bPeekPending)
        return;
    // Acceleration is tested as well as velocity, so a pawn just setting off is not put into the
    // pose. The crouched caller passes 0 and gets the pose while moving too.
    if (bStillOnly && !(Pawn->Velocity == FVector(0, 0, 0) && Pawn->Acceleration == FVector(0, 0, 0)))
        return;
    if (Pawn->m_bPawnSpecificAnimOn)
        return;
    const UBOOL bCrouched = Pawn->bIsCrouched;
    const FName& Pose = Pawn->bPeekLeft ? (bCrouched ? NativeNameCrouchPeekLeft__nt : NativeNameStandPeekLeft__nt)
                                        : (bCrouched ? NativeNameCrouchPeekRight__nt : NativeNameStandPeekRight__nt);
    Pawn->AnimBlendParams(PeekPoseChannel, 1.0f, 0.0f, 0.0f, NAME_None);
    Pawn->PlayAnim(PeekPoseChannel, Pose, 1.0f, 0.0f, 0, 0, 0);
}
} // namespace

void AKvTalvern::PlayWaiting()
{
    // Any of these flags means something else decides the base channel, so the idle leaves it
    // alone.
    if (m_bNoWaitAnim || m_bNoWaitAnimT || m_bPlayingSpecialAnim)
        return;
    if (PlayFallingOrLadderWait(1))
        return;
    if (bIsCrouched)
    {
        PlayCrouchWaiting();
        return;
    }
    m_eWeaponAnimArms = ArmsBoth;
    PlayPeekPose(this, 1);
    // A player, or a pawn tracking someone, stays on one steady idle; no variant is drawn that
    // would turn the body away.
    if (bIsPlayer || m_TrackedActor)
    {
        PlayAnim(BaseChannel, EngineWeapon ? NativeNameStandWaitBreathe : NativeNameStandSubGunHigh__nt, 1.0f, 0.0f,
                 0, 0, 0);
        return;
    }
    // The count must match the table below. The clamp when playing covers machines without
    // authority, where the draw is skipped and the index may not have come from this table.
    SetRandomWaiting(9, 0);
    static const FName* const Idles[9] = {&NativeNameStandWaitBreathe,    &NativeNameStandWaitCrackNeck,
                                          &NativeNameStandWaitLookAround01, &NativeNameStandWaitLookAround02,
                                          &NativeNameStandWaitLookBack01, &NativeNameStandWaitLookWatch,
                                          &NativeNameStandWaitScratchNose, &NativeNameStandWaitShiftWeight,
                                          &NativeNameStandWaitUpDown01};
    PlayAnim(BaseChannel, *Idles[m_iRandomWaitAnim < 9 ? m_iRandomWaitAnim : 8], 1.0f, 0.25f, 1, 0, 0);
}

void AKvTalvern::PlayCrouchWaiting()
{
    // Only falling is tested here; PlayWaiting has already dealt with the ladder before it calls
    // this.
    if (PlayFallingOrLadderWait(0))
        return;
    m_eWeaponAnimArms = ArmsBoth;
    PlayPeekPose(this, 0);
    if (bIsPlayer || m_TrackedActor)
    {
        PlayAnim(BaseChannel, NativeNameCrouchWaitBreathe01, 1.0f, 0.0f, 0, 0, 0);
        return;
    }
    // Four entries here against nine standing, so an index of 8 kept from the standing table would
    // play entry 3.
    SetRandomWaiting(4, 0);
    static const FName* const Idles[4] = {&NativeNameCrouchWaitBreathe01, &NativeNameCrouchWaitBreathe02,
                                          &NativeNameCrouchWaitCrackNeck, &NativeNameCrouchWaitLookUp};
    PlayAnim(BaseChannel, *Idles[m_iRandomWaitAnim < 4 ? m_iRandomWaitAnim : 3], 1.0f, 0.2f, 1, 0, 0);
}

void AKvTerrorist::PlayWaiting()
{
    // A slung or missing weapon counts as fully relaxed, whatever the pawn's alert level.
    const BYTE Alert = (bWeaponSlung || !EngineWeapon) ? 5 : m_eAlertLevel;
    // Falling comes before everything; the ladder is tested further down, so arrest, kneeling and
    // crouching outrank it.
    if (PlayFallingOrLadderWait(0))
        return;
    if (m_bArrested)
    {
        // The draw has four outcomes for two animations: 0 gives the first, 1 to 3 the second. The
        // countdown's zeros in between bring the first one back.
        SetRandomWaiting(4, 0);
        PlayAnim(BaseChannel, m_iRandomWaitAnim ? NativeNameKneelArrestWait02 : NativeNameKneelArrestWait01, 1.0f,
                 0.25f, 1, 0, 0);
        return;
    }
    if (m_bIsKneeling)
    {
        // The tiny rate keeps the kneeling pose all but still.
        PlayAnim(BaseChannel, NativeNameKneel__nt, 0.01f, 0.25f, 1, 0, 0);
        return;
    }
    if (bIsCrouched)
    {
        PlayCrouchWaiting();
        return;
    }
    if (PlayFallingOrLadderWait(1))
        return;
    // The first state that applies wins, so a grabbed hostage outranks the relaxed idle, and that
    // outranks grab waiting and firing.
    const FName* Hold = nullptr;
    if (m_bHostageGrabbed)
        Hold = &NativeNameGrabHostage__wait;
    else if (m_bRelaxedIdle)
        Hold = &NativeNameRelaxWaitBreathe;
    else if (m_bHostageGrabWaiting)
        Hold = &NativeNameGrabHostage__wait;
    else if (m_bHostageGrabFiring)
        Hold = AimsWhileGrabbing() ? &NativeNameGrabHostageAim__wait : &NativeNameGrabHostage__wait;
    if (Hold)
    {
        PlayAnim(BaseChannel, *Hold, 1.0f, 0.25f, 1, 0, 0);
        return;
    }
    // These firing postures hold the body, so the base channel is left alone.
    if (m_eFirePosture >= 2 && m_eFirePosture <= 6)
        return;
    // Level 4 and above goes through the countdown; levels 1 to 3 force a new draw at every call,
    // and level 0 keeps the old value.
    if (Alert >= 4)
        SetRandomWaiting(4, 0);
    else if (Alert >= 1)
        SetRandomWaiting(3, 1);
}

void AKvTerrorist::PlayCrouchWaiting()
{
    SetRandomWaiting(4, 0);
    static const FName* const Idles[4] = {&NativeNameCrouchWaitBreatheSubGun01, &NativeNameCrouchWaitLookAtSubGun,
                                          &NativeNameCrouchWaitRepositionSubGun, &NativeNameCrouchWaitStiffNeckSubGun};
    PlayAnim(BaseChannel, *Idles[m_iRandomWaitAnim < 4 ? m_iRandomWaitAnim : 3], 1.0f, 0.25f, 1, 0, 0);
}

/*-----------------------------------------------------------------------------
	Hostage idles.
-----------------------------------------------------------------------------*/

namespace
{
void SendAnimTransition(AKvHostage* Hostage, INT Index)
{
    // The event reads its two integers from this layout; the second is always 0 here.
    struct
    {
        INT Index;
        INT Parameter;
    } Parms{Index, 0};
    SendKvEvent(Hostage, NativeNameSetAnimTransition, &Parms);
}
} // namespace

void AKvHostage::PlayWaiting()
{
    if (m_bPlayingSpecialAnim || !m_pHostageMgr)
        return;
    const AKvHostageMgr* Mgr = m_pHostageMgr;
    const UBOOL bClient = Level && Level->NetMode == NetClient;
    if (PlayFallingOrLadderWait(1))
        return;
    // The flags are tested in order of priority, so a hostage that both kneels and has flag 0 gets
    // a kneeling idle.
    if (m_bHostageFlag8)
        SetAnimInfo(Mgr->m_iFlag8Idle);
    else if (m_bIsKneeling)
    {
        if (m_bHostageFlag1)
            SetAnimInfo(Mgr->m_iKneelFlag1Idle);
        else
        {
            // R runs from 0 to 99, so the three idles get 33, 33 and 34 percent; 50 gives the
            // second.
            const INT R = appRand() % 100;
            SetAnimInfo(R < 33 ? Mgr->m_iKneelIdleA : R < 66 ? Mgr->m_iKneelIdleB : Mgr->m_iKneelIdleC);
        }
    }
    else if (m_bHostageFlag0)
        SetAnimInfo(appRand() % 100 < 50 ? Mgr->m_iFlag0IdleA : Mgr->m_iFlag0IdleB);
    else if (bWantsToCrouch || bIsCrouched)
    {
        // Crouching down or standing up: no idle in between.
        if (bWantsToCrouch && bIsCrouched)
            SetAnimInfo(appRand() % 5 > 0 ? Mgr->m_iCrouchIdle : Mgr->m_iCrouchIdleRare);
    }
    else if (m_bHostageFlag4)
    {
        // State 2 has to be left through its transition first, and the idles of this branch come
        // on a later call. The event runs script that may destroy the hostage, hence the test of
        // bDeleteMe before writing, and clients do not write the state themselves.
        if (m_eIdleTransition == 2)
        {
            SendAnimTransition(this, Mgr->m_iFlag4Transition);
            if (!bDeleteMe && !bClient)
                m_eIdleTransition = 0;
        }
        else if (!m_pEscort)
            SetAnimInfo(appRand() % 100 < 75 ? Mgr->m_iFlag4Idle : Mgr->m_iFlag4IdleRare);
        else if (Physics == PhysWaitLadder)
            SetAnimInfo(Mgr->m_iFlag4Idle);
        else
            SendAnimTransition(this, appRand() % 5 > 0 ? Mgr->m_iEscortTransition : Mgr->m_iEscortTransitionRare);
    }
    else if (m_bHostageFlag1)
    {
        SetAnimInfo(Mgr->m_iFlag1Idle);
        if (!bDeleteMe && !bClient)
            m_eIdleTransition = 2;
    }
    else if (m_eIdleTransition == 0)
    {
        // From state 0 this call sends the transition and sets 2, and the next one plays the
        // transitioned idle.
        SendAnimTransition(this, Mgr->m_iStandTransition);
        if (!bDeleteMe && !bClient)
            m_eIdleTransition = 2;
    }
    else if (m_eIdleTransition == 2)
        SetAnimInfo(Mgr->m_iTransitionedIdle);
}

void AKvHostage::SetAnimInfo(INT Index)
{
    // An index outside the table (bad manager data) plays nothing.
    if (!m_pHostageMgr || Index < 0 || Index >= AKvHostageMgr::AnimInfoCount)
        return;
    // Taken as a copy, so the entry stays the same across the script event below.
    const FHostageAnimInfo Entry = m_pHostageMgr->m_aAnimInfo[Index];
    const UBOOL bClient = Level && Level->NetMode == NetClient;
    // On a server or in standalone play a running special animation gives way only to an entry of
    // type 1. A client drops its flag and plays what it was told.
    if (m_bPlayingSpecialAnim && Entry.m_eAnimType != HostageSpecial)
    {
        if (!bClient)
            return;
        m_bPlayingSpecialAnim = 0;
    }
    // A networked authority passes the choice on before playing it: a position entry as an index
    // in m_iPositionAnim, any other type as a pending action. Standalone play skips this.
    if (Role == ROLE_Authority && Level && Level->NetMode != 0)
    {
        if (Entry.m_eAnimType == HostagePosition)
            m_iPositionAnim = (BYTE)Index;
        else
        {
            struct
            {
                BYTE Action;
                INT Parameter;
            } Pending{PendingHostageAnim, Index};
            SendKvEvent(this, KvENGINE_SetNextPendingAction, &Pending);
            // The event may have destroyed the hostage, so nothing more may be played on it.
            if (bDeleteMe)
                return;
        }
    }
    // Types 1 and 3 play once on their own channel over the base; any other type loops on the base
    // channel. Only type 3 is remembered in m_bType3SpecialAnim.
    if (Entry.m_eAnimType == HostageSpecialType3 || Entry.m_eAnimType == HostageSpecial)
    {
        m_bPlayingSpecialAnim = 1;
        AnimBlendParams(SpecialChannel, 1.0f, 0.3f, 0.0f, NAME_None);
        PlayAnim(SpecialChannel, Entry.m_AnimName, 1.0f, 0.2f, 0, 0, 0);
        m_bType3SpecialAnim = Entry.m_eAnimType == HostageSpecialType3 ? 1 : 0;
    }
    else
        PlayAnim(BaseChannel, Entry.m_AnimName, 1.0f, 0.25f, 1, 0, 0);
}

UBOOL AKvTerrorist::AimsWhileGrabbing()
{
    // Without an AI the pawn never aims while grabbing, and the caller falls back to the plain
    // wait.
    return m_pTerroristAI && m_pTerroristAI->m_bAimWhileGrabbing;
}
