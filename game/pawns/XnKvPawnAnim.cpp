// The pawns' movement animation: the per-frame update of the movement
// channels (queued special actions, the effect timer, lip-sync, a remote
// player's replicated look, turning in place, the directional blend with its
// crossfade channels, falling, the weapon raised or lowered), the stance
// change, and each class's movement sets.
//
// Channels: 2 and 3 turn right and left, 4 to 7 move forward, left, back and
// right, 8 to 11 fade out what 4 to 7 played before, 18 a team member's own
// animation.
#include <cmath>

#include "core/XnNativeNames.h"
#include "engine/XnEngine.h"
#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Picks the names of a pawn's movement and turn sequences and, frame by frame, blends them on the
// mesh instance. ChangeAnimation and the Animate methods only write names into MovementAnims,
// TurnLeftAnim and TurnRightAnim; StandStill and MoveOn later compare those names with what the
// channels play and swap them there. UpdateMovementAnimation drives this by comparing the present
// stance, physics and acceleration with the values remembered from the frame before, so these must
// be stored after the comparisons. Script events and weapon calls can destroy the pawn midway,
// which is why bDeleteMe is tested after them and StandStill and MoveOn return 0 to stop the
// frame.
XN_GAME_NATIVE(AKvPawn, ChangeAnimation)

namespace
{
constexpr BYTE PhysAnimWalking = 1, PhysAnimFalling = 2, PhysAnimLadder = 9, PhysAnimRootMotion = 10;
// The special pending action delivered also to a dead pawn; the ring's
// size; 255: the ring is not read.
constexpr BYTE PendingToTheDead = 40, PendingRingLast = 4, PendingRingOff = 255;
// EndMoveChannels is one past the last channel, as the loops and ZeroMovementAlpha ranges expect.
// The fade-out partner of a movement channel is that channel plus 4, so left on 5 fades out on 9;
// moving one group means moving the other.
constexpr INT TurnRightChannel = 2, TurnLeftChannel = 3, FirstMoveChannel = 4, FirstCopyChannel = 8,
              EndMoveChannels = 12, PawnSpecificChannel = 18;
// Compared with a squared length, so a vector shorter than about 0.0003 counts as zero.
constexpr FLOAT AnimTiny = 1e-7f;

// Puts a movement or turn sequence on its channel. A channel the first
// update could not start (its set had no sequence yet) is not looping and
// would stop at once: it is started looped, as that update would have;
// a running channel only changes its sequence.
void PutMovementSequence(USkeletalMeshInstance* Instance, INT Channel, FName Anim)
{
    // Both callers first check that the name differs from the channel's sequence, so an unchanged
    // animation is not restarted from here.
    if (Instance->IsAnimLooping(Channel))
        Instance->SetAnimSequence(Channel, Anim);
    else
        Instance->PlayAnim(Channel, Anim, 1.0f, 0.1f, 1, 0, 0);
}

// An exact test without tolerance: an acceleration too short for Flattened still counts as moving,
// and MoveOn then steers all four directions toward 0.
UBOOL IsStill(const FVector& V)
{
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}

// V normalised, zero when it is too short to point anywhere.
FVector Flattened(const FVector& V)
{
    return V.SizeSquared() < AnimTiny ? FVector(0, 0, 0) : V.SafeNormal();
}

// Parms must point to memory laid out like the parameters of the script function. The event runs
// script at once, so callers that go on using the pawn test bDeleteMe afterwards.
void SendAnimEvent(UObject* Receiver, const FName& Name, void* Parms = nullptr)
{
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), Parms);
}

// The argument order is the channel order: entry 0 belongs to channel 4, entry 3 to channel 7.
// MovementAnimReversed uses the same index.
void SetMovementSet(APawn* Pawn, const FName& Forward, const FName& Left, const FName& Back, const FName& Right)
{
    Pawn->MovementAnims[0] = Forward;
    Pawn->MovementAnims[1] = Left;
    Pawn->MovementAnims[2] = Back;
    Pawn->MovementAnims[3] = Right;
}

// AnimateClimbing may leave entry 2 set; a set chosen after the ladder would then play its
// backward sequence in reverse.
void ClearReversed(APawn* Pawn)
{
    for (BYTE& Reversed : Pawn->MovementAnimReversed)
        Reversed = 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	Stance changes and movement sets.
-----------------------------------------------------------------------------*/

void AKvPawn::ChangeAnimation()
{
    // A controller that holds the animation keeps the present names and weapon pose untouched.
    if (Controller && Controller->bHoldPawnAnimation)
        return;
    PlayWeaponAnimation();
    if (bDeleteMe)
        return;
    // In root motion the waiting animation is left out, but the movement names below are still
    // chosen.
    if (Physics != PhysAnimRootMotion)
        PlayWaiting();
    if (bDeleteMe)
        return;
    PlayMoving();
    // PlayMoving clears m_bSkipMoving on its normal path, so the flag can only be set after that
    // call. It applies to a pawn run by a controller that stands on the ground with no enemy and
    // no special animation.
    if (!m_bSkipMoving && IsStill(Acceleration) && Physics == PhysAnimWalking && !bIsPlayer && m_bWaitAfterStop &&
        !m_bPlayingSpecialAnim && Controller && !Controller->Enemy)
        m_bSkipMoving = 1;
}

void AKvPawn::PlayMoving()
{
    // With physics 0 or an idle-only controller the waiting animation is played instead, and the
    // movement names stay as they were.
    if (Physics == 0 || (Controller && Controller->bPawnIdlesOnly))
    {
        PlayWaiting();
        return;
    }
    m_bSkipMoving = 0;
    // The order of the cases decides: a ladder wins over kneeling, and kneeling over crouching.
    // Climbing sets its own turn names, so no turn method is called for it.
    if (Physics == PhysAnimLadder)
        AnimateClimbing();
    else if (m_bIsKneeling)
    {
        // Kneeling has turn sequences of its own but borrows the crouched walk, whether or not
        // bIsWalking is set.
        TurnLeftAnim = NativeNameKneelTurnLeft;
        TurnRightAnim = NativeNameKneelTurnRight;
        AnimateCrouchWalking();
    }
    else if (!bIsCrouched)
    {
        AnimateStandTurning();
        if (bIsWalking)
            AnimateWalking();
        else
            AnimateRunning();
    }
    else
    {
        AnimateCrouchTurning();
        if (bIsWalking)
            AnimateCrouchWalking();
        else
            AnimateCrouchRunning();
    }
}

void AKvPawn::AnimateRunning()
{
    SetMovementSet(this, NativeNameStandRunForward, NativeNameStandRunLeft, NativeNameStandRunBack,
                   NativeNameStandRunRight);
    ClearReversed(this);
}

void AKvPawn::AnimateWalking()
{
    SetMovementSet(this, NativeNameStandWalkForward, NativeNameStandWalkLeft, NativeNameStandWalkBack,
                   NativeNameStandWalkRight);
    ClearReversed(this);
}

void AKvPawn::AnimateCrouchRunning()
{
    SetMovementSet(this, NativeNameCrouchRunForward, NativeNameCrouchRunLeft, NativeNameCrouchRunBack,
                   NativeNameCrouchRunRight);
    ClearReversed(this);
}

void AKvPawn::AnimateCrouchWalking()
{
    SetMovementSet(this, NativeNameCrouchWalkForward, NativeNameCrouchWalkLeft, NativeNameCrouchWalkBack,
                   NativeNameCrouchWalkRight);
    ClearReversed(this);
}

// Only the names change here; StandStill puts them on the turn channels once the pawn really
// turns.
void AKvPawn::AnimateStandTurning()
{
    TurnLeftAnim = NativeNameStandTurnLeft;
    TurnRightAnim = NativeNameStandTurnRight;
}

void AKvPawn::AnimateCrouchTurning()
{
    TurnLeftAnim = NativeNameCrouchTurnLeft;
    TurnRightAnim = NativeNameCrouchTurnRight;
}

void AKvPawn::AnimateClimbing()
{
    const FName& Climb = NativeNameStandLadderUp__c;
    SetMovementSet(this, Climb, Climb, Climb, Climb);
    // Turning on a ladder has no sequence of its own, so both turn names take the climb too.
    TurnLeftAnim = TurnRightAnim = Climb;
    // Has to come before the branch below, which may set entry 2 again. A sliding team member
    // keeps 0 there, so the slide plays forwards.
    ClearReversed(this);
    // Climbing down plays the climb backwards; a running team member slides.
    if (PawnType == PAWN_TeamMember && !bIsWalking)
        MovementAnims[2] = NativeNameStandLadderSlide__nt;
    else
        MovementAnimReversed[2] = 1;
}

void AKvTalvern::AnimateStandTurning()
{
    TurnLeftAnim = NativeNameStandTurnLeft;
    TurnRightAnim = NativeNameStandTurnRight;
}

UBOOL AKvTerrorist::HasReadyWeapon()
{
    // A missing weapon, a slung one, or an alert level of 4 and more counts as not ready; walking
    // and turning then take their relaxed sequences.
    return WeaponInHand() && !bWeaponSlung && m_eAlertLevel < 4;
}

void AKvTerrorist::AnimateRunning()
{
    AKvEngineWeapon* Weapon = WeaponInHand();
    // The first case that fits wins: on fire, then shooting on the run, then the hand gun
    // carriage, and the sub gun run if none fits. A category 1 weapon with m_bOneHandedPose runs
    // like a hand gun, without it like a sub gun. The null test on Weapon has to stand before its
    // category is read.
    const FName* Forward = &NativeNameStandRunSubGunForward;
    if (m_bOnFire)
        Forward = &NativeNameStandRunOnFire;
    else if (m_bRunAndShoot)
        Forward = &NativeNameStandRunShootForward;
    else if (bWeaponSlung || !Weapon || Weapon->m_eWeaponCategory == 0 ||
             (Weapon->m_eWeaponCategory == 1 && Weapon->m_bOneHandedPose))
        Forward = &NativeNameStandRunHandGun;
    // Just the forward name varies; running back uses the standing walk.
    SetMovementSet(this, *Forward, NativeNameStandRunLeft, NativeNameStandWalkBack, NativeNameStandRunRight);
}

void AKvTerrorist::AnimateWalking()
{
    // Readiness changes the forward and back names only; the sidesteps are the same in both sets.
    if (HasReadyWeapon())
        SetMovementSet(this, NativeNameStandWalkForward, NativeNameStandWalkLeft, NativeNameStandWalkBack,
                       NativeNameStandWalkRight);
    else
        SetMovementSet(this, NativeNameRelaxWalkForward, NativeNameStandWalkLeft, NativeNameRelaxWalkForward,
                       NativeNameStandWalkRight);
}

void AKvTerrorist::AnimateStandTurning()
{
    // Asked once, so both turn directions come from the same set.
    const UBOOL bReady = HasReadyWeapon();
    TurnLeftAnim = bReady ? NativeNameStandTurnLeft : NativeNameRelaxTurnLeft;
    TurnRightAnim = bReady ? NativeNameStandTurnRight : NativeNameRelaxTurnRight;
}

void AKvTerrorist::AnimateCrouchRunning()
{
    SetMovementSet(this, NativeNameCrouchRunForward, NativeNameStandRunLeft, NativeNameStandWalkBack,
                   NativeNameStandRunRight);
    // Running crouched, the arms carry no weapon pose.
    m_eWeaponAnimArms = 3;
    // ChangeAnimation played the weapon animation before it called PlayMoving, so that call still
    // saw the old arms value. It is played again here to take up the 3 set just above.
    PlayWeaponAnimation();
}

void AKvHostage::AnimateRunning()
{
    // The run array is already in channel order, unlike the walk array below, so its entries pass
    // straight through.
    SetMovementSet(this, m_aRunAnims[0], m_aRunAnims[1], m_aRunAnims[2], m_aRunAnims[3]);
    ClearReversed(this);
}

void AKvHostage::AnimateWalking()
{
    // The walk set is stored forward, back, left, right.
    SetMovementSet(this, m_aWalkAnims[0], m_aWalkAnims[2], m_aWalkAnims[1], m_aWalkAnims[3]);
    ClearReversed(this);
}

void AKvHostage::AnimateStandTurning()
{
    // Entry 0 turns left and entry 1 right.
    TurnLeftAnim = m_aTurnAnims[0];
    TurnRightAnim = m_aTurnAnims[1];
}

void AKvHostage::AnimateCrouchWalking()
{
    // Forward takes the crouched run while the other three take the crouched walk; MoveOn evens
    // out their different rates when it mixes them.
    SetMovementSet(this, NativeNameCrouchRunForward, NativeNameCrouchWalkLeft, NativeNameCrouchWalkBack,
                   NativeNameCrouchWalkRight);
    ClearReversed(this);
}

/*-----------------------------------------------------------------------------
	The frame update.
-----------------------------------------------------------------------------*/

void AKvPawn::DeliverPendingActions()
{
    // Out is the slot read last and In the slot where reading ends, so equal indices mean an empty
    // ring. With Out 3 and In 1 the loop reads slots 4, 0 and 1 and then stops.
    if (m_iPendingActionOut == PendingRingOff)
        return;
    // A ring index outside the ring would never be met: one lap at most.
    for (INT Lap = 0; Lap <= PendingRingLast && m_iPendingActionOut != m_iPendingActionIn; Lap++)
    {
        // The index moves on before the event is sent, so an entry counts as read even if its
        // event destroys the pawn.
        m_iPendingActionOut = m_iPendingActionOut >= PendingRingLast ? 0 : m_iPendingActionOut + 1;
        BYTE Code = m_eSpecialPendingAction[m_iPendingActionOut];
        // For a dead pawn other codes are passed over but still used up, so they do not come back
        // later.
        if (IsAlive() || Code == PendingToTheDead)
        {
            SendAnimEvent(this, KvENGINE_PlaySpecialPendingAction, &Code);
            if (bDeleteMe)
                return;
        }
    }
}

UBOOL AKvPawn::LipSyncSoundPlays()
{
    // Without an audio system the answer is yes, so the frame update has no reason to end the
    // lip-sync.
    UAudioSubsystem* Audio = XLevel && XLevel->Engine ? XLevel->Engine->Audio : nullptr;
    if (!Audio)
        return 1;
    // Voices play on the pawn's sound replication info when it has one.
    AActor* Speaker = m_SoundRepInfo ? (AActor*)m_SoundRepInfo : this;
    return Audio->SND_IsSoundPlaying(Speaker, m_LipSyncSound);
}

void AKvPawn::ShowReplicatedLook()
{
    // A moving pawn drops its look yaw unless the side look is on. This must precede the look
    // calls, which pass the same offset on.
    if (!IsStill(Acceleration) && !m_bSideLook)
        RotationOffset.Yaw = 0;
    // Firing or with the weapon up, the remote player aims (unless side
    // looking, on a ladder or during a weapon action); otherwise it looks.
    if (bIsFiring || m_fWeaponUpTime > 0.0f)
        PawnLook(RotationOffset, 1, 1);
    else
        SetPawnLookDirection(RotationOffset, 0);
    // m_bResetUpperBody works as a toggle: each change of its value, from 0 to 1 or back from 1 to
    // 0, asks for one reset, and the copy stored at the end marks it as done.
    if (bDeleteMe || m_bResetUpperBody == m_bResetUpperBodyDone)
        return;
    // The arms value and the special animation flag are cleared and channel 1 emptied before
    // PlayWeaponAnimation, so the pose is chosen from the reset state.
    m_eWeaponAnimArms = 0;
    m_bPlayingSpecialAnim = 0;
    AnimBlendParams(1, 0.0f, 0.0f, 0.0f, NAME_None);
    if (USkeletalMeshInstance* Instance = SkeletalInstance())
        Instance->ClearChannel(1);
    PlayWeaponAnimation();
    m_bResetUpperBodyDone = m_bResetUpperBody;
}

void AKvPawn::UpdateMovementAnimation(FLOAT DeltaTime)
{
    // Runs before the mesh instance is looked up, so queued actions reach a pawn without one as
    // well.
    DeliverPendingActions();
    if (bDeleteMe)
        return;
    // The timer is not run in net mode 3. Its event is sent once: after the step to 0 or below the
    // test for a positive time fails on later frames.
    if ((!Level || Level->NetMode != 3) && m_fEffectTime > 0.0f)
    {
        m_fEffectTime -= DeltaTime;
        if (m_fEffectTime <= 0.0f)
        {
            INT Zero = 0;
            SendAnimEvent(this, KvENGINE_AttenuateEffect, &Zero);
            if (bDeleteMe)
                return;
        }
    }
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    // The share of a blend made this frame, handed to all the alpha updates below: 0.02 s with a
    // blend time of 0.1 s gives 0.2. A blend time of 0 gives 1 and avoids the division.
    const FLOAT Step = MovementBlendTime > 0.0f ? DeltaTime / MovementBlendTime : 1.0f;
    const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;

    // Lip-sync: the jaw opens and closes at random intervals until the
    // voice has ended.
    if (m_bLipSynching && Now >= m_fLipSyncLastTime + m_fLipSyncInterval)
    {
        // The voice is checked only when an interval has run out, so the jaw can move on for up to
        // a quarter of a second after the sound. With no sound set, the jaw keeps moving until
        // m_bLipSynching is cleared elsewhere.
        if (m_LipSyncSound && !LipSyncSoundPlays())
        {
            m_bLipSynching = 0;
            m_LipSyncSound = nullptr;
            m_fLipSyncLastTime = 0.0f;
            Instance->SetBoneRotation(NativeNameKv_Jaw, FRotator(0, 0, 0), 0, 1.0f, 0.2f);
        }
        else
        {
            // The remainder is 0 to 3, which gives intervals of 0.1 to 0.25 s in steps of 0.05.
            m_fLipSyncInterval = (2 + appRand() % 4) / 20.0f;
            // m_bJawOpen names the pose to take now and is flipped after use. An open jaw turns by
            // 1200, 1500 or 1800 units of 65536 to the circle, about 7 to 10 degrees.
            const FRotator Jaw = m_bJawOpen ? FRotator(0, 900 + 300 * (1 + appRand() % 3), 0) : FRotator(0, 0, 0);
            Instance->SetBoneRotation(NativeNameKv_Jaw, Jaw, 0, 1.0f, m_fLipSyncInterval);
            m_bJawOpen = !m_bJawOpen;
            m_fLipSyncLastTime = Now;
        }
    }

    if (PawnType == PAWN_TeamMember)
    {
        if (bIsPlayer && !IsLocallyControlled())
        {
            ShowReplicatedLook();
            if (bDeleteMe)
                return;
        }
        // Catches the one frame in which the time runs out, so the weapon animation is played once
        // and not on each frame at 0. The clamp makes the comparison with exactly 0 reliable.
        const UBOOL bWasUp = m_fWeaponUpTime > 0.0f;
        m_fWeaponUpTime = std::max(m_fWeaponUpTime - DeltaTime, 0.0f);
        if (bWasUp && m_fWeaponUpTime == 0.0f && !bIsPlayer)
        {
            PlayWeaponAnimation();
            if (bDeleteMe)
                return;
        }
    }
    if (!bIsPlayer)
    {
        UpdateAiming(DeltaTime);
        if (bDeleteMe)
            return;
    }

    // Done on the first update that has a mesh instance. The sequences start looping with alpha 0,
    // so nothing shows until StandStill or MoveOn raises a channel. Channels 8 to 11 get no
    // sequence yet, only their notifies and alpha.
    if (!bMovementAnimsReady)
    {
        bMovementAnimsReady = 1;
        Instance->PlayAnim(TurnRightChannel, TurnRightAnim, 1.0f, 0.1f, 1, 0, 0);
        Instance->PlayAnim(TurnLeftChannel, TurnLeftAnim, 1.0f, 0.1f, 1, 0, 0);
        for (INT i = 0; i < 4; i++)
            Instance->PlayAnim(FirstMoveChannel + i, MovementAnims[i], 1.0f, 0.1f, 1, 0, 0);
        for (INT Channel = TurnRightChannel; Channel < EndMoveChannels; Channel++)
        {
            Instance->EnableChannelNotify(Channel, 1);
            Instance->SetBlendAlpha(Channel, 0.0f);
        }
    }

    if (bIsCrouched != bWasCrouched || bIsWalking != bWasWalking)
    {
        ChangeAnimation();
        if (bDeleteMe)
            return;
        bWasCrouched = bIsCrouched;
        bWasWalking = bIsWalking;
        // The turn channels still hold the sequences of the old stance, so they are cut to 0 here
        // instead of fading.
        Instance->SetBlendAlpha(TurnRightChannel, 0.0f);
        Instance->SetBlendAlpha(TurnLeftChannel, 0.0f);
    }

    // True when falling has just begun or just ended; other changes of physics go to the branch
    // below. Coming down on anything but the ground, such as a ladder, simply picks a new set.
    if ((OldPhysics == PhysAnimFalling) != (Physics == PhysAnimFalling))
    {
        if (Physics == PhysAnimWalking)
        {
            // The landing event gets the vertical speed as it stands in this frame.
            FLOAT Fall = Velocity.Z;
            SendAnimEvent(this, ENGINE_PlayLandingAnimation, &Fall);
        }
        else if (Physics == PhysAnimFalling)
            SendAnimEvent(this, bWasOnGround && Velocity.Z > 0.0f ? ENGINE_PlayJump : ENGINE_PlayFalling);
        else
            ChangeAnimation();
    }
    else if (OldPhysics != Physics)
        ChangeAnimation();
    if (bDeleteMe)
        return;
    // Channel 18 fades out as soon as nothing claims it, whether the pawn stands, moves or falls.
    if (!m_bPawnSpecificAnimOn)
        ZeroMovementAlpha(PawnSpecificChannel, PawnSpecificChannel + 1, Step);
    // Stored only after the tests above, which need last frame's values. bWasOnGround is what lets
    // a rise from the ground count as a jump, while stepping off a ledge with no upward speed
    // counts as a fall.
    OldPhysics = Physics;
    bWasOnGround = Physics == PhysAnimWalking;

    // In the air neither the turn nor the directional blend runs; channels 2 to 11 all fade out.
    if (Physics == PhysAnimFalling)
        ZeroMovementAlpha(TurnRightChannel, EndMoveChannels, Step);
    else if (IsStill(Acceleration) || Physics == PhysAnimRootMotion || (m_bPlayingSpecialAnim && !bMoveWhileSpecialAnim))
    {
        if (!StandStill(Instance, DeltaTime, Step))
            return;
    }
    else if (!MoveOn(Instance, Step))
        return;

    UpdatePeeking(DeltaTime);
    if (bDeleteMe)
        return;
    if (PawnType == PAWN_TeamMember || PawnType == PAWN_Terrorist)
    {
        UpdateWeaponRaised(DeltaTime);
        if (bDeleteMe)
            return;
    }
    // Must stay last: StandStill and MoveOn read the old value to notice that the pawn has just
    // stopped or just set off.
    OldAcceleration = Acceleration;
}

UBOOL AKvPawn::StandStill(USkeletalMeshInstance* Instance, FLOAT DeltaTime, FLOAT Step)
{
    // The last frame still had an acceleration, so a new set is chosen. For the local player the
    // weapon is told as well.
    if (!IsStill(OldAcceleration))
    {
        ChangeAnimation();
        if (bDeleteMe)
            return 0;
        if (bIsPlayer && IsLocallyControlled() && EngineWeapon)
        {
            SendAnimEvent(EngineWeapon, ENGINE_PawnStoppedMoving);
            if (bDeleteMe)
                return 0;
        }
    }
    // Channel 1 is left alone while a special or pawn-specific animation runs or m_bKeepChannel1
    // asks for it; MoveOn ends that last hold.
    if (!m_bPlayingSpecialAnim && !m_bPawnSpecificAnimOn && !m_bKeepChannel1)
        ZeroMovementAlpha(1, 2, Step);
    ZeroMovementAlpha(FirstMoveChannel, EndMoveChannels, Step);

    // Turning in place.
    Rotation.Yaw &= 65535;
    // Moves the old yaw by a full turn so that the difference takes the short way round. From
    // 65000 to 500 the old yaw becomes -536 and the turn 1036 units, not -64500.
    if (std::fabs(Rotation.Yaw - OldRotYaw) > 32768.0f)
        OldRotYaw += Rotation.Yaw > OldRotYaw ? 65536.0f : -65536.0f;
    // A pawn whose turn is not measured below keeps its turning flags as they are and plays the
    // turn at normal speed, since 16384 divided by 16384 is 1.
    FLOAT Rate = 16384.0f;
    if (Physics == PhysAnimWalking)
    {
        const UBOOL bOwnTurn = IsLocallyControlled() || (!bIsPlayer && (!Level || Level->NetMode != 3));
        if (bOwnTurn)
        {
            // Yaw units per second: 1036 units in 0.02 s make 51800, a right turn played at about
            // 3.2 times normal speed. A frame without duration gives 0 and so no turn.
            Rate = DeltaTime > 0.0f ? (Rotation.Yaw - OldRotYaw) / DeltaTime : 0.0f;
            // A crouched team member has to turn eight times as fast as other pawns before the
            // feet move.
            const FLOAT Threshold = PawnType == PAWN_TeamMember && bIsCrouched ? 8000.0f : 1000.0f;
            bTurningRight = Rate > Threshold;
            bTurningLeft = Rate < -Threshold;
        }
    }
    // The special animation of a computer-run team member may turn the body itself, so the feet do
    // not answer it.
    if (PawnType == PAWN_TeamMember && !bIsPlayer && m_bPlayingSpecialAnim)
        ZeroMovementAlpha(TurnRightChannel, TurnLeftChannel + 1, Step);
    else
    {
        const struct
        {
            INT Channel;
            UBOOL bTurning;
            FName Anim;
        } Turns[] = {{TurnRightChannel, bTurningRight, TurnRightAnim}, {TurnLeftChannel, bTurningLeft, TurnLeftAnim}};
        for (const auto& Turn : Turns)
            if (Turn.bTurning)
            {
                // Compared first, so a turn in progress runs on and a new name from a stance
                // change is still taken up.
                if (Instance->GetAnimSequence(Turn.Channel) != Turn.Anim)
                    PutMovementSequence(Instance, Turn.Channel, Turn.Anim);
                Instance->UpdateBlendAlpha(Turn.Channel, 1.0f, Step);
                Instance->SetAnimRate(Turn.Channel, std::fabs(Rate) / 16384.0f);
            }
            else
                ZeroMovementAlpha(Turn.Channel, Turn.Channel + 1, Step);
        // The turning flags are refreshed only while walking; elsewhere they may be left over, so
        // both channels fade whatever they say.
        if (Physics != PhysAnimWalking)
            ZeroMovementAlpha(TurnRightChannel, TurnLeftChannel + 1, Step);
    }
    // Kept as a float because the unwrapping above may take it below 0 or past 65535.
    OldRotYaw = (FLOAT)Rotation.Yaw;
    return 1;
}

UBOOL AKvPawn::MoveOn(USkeletalMeshInstance* Instance, FLOAT Step)
{
    // The first moving frame of a player; computer-run pawns pass this block by and keep the set
    // already chosen.
    if (IsStill(OldAcceleration) && bIsPlayer)
    {
        if (IsLocallyControlled() && EngineWeapon)
        {
            SendAnimEvent(EngineWeapon, ENGINE_PawnIsMoving);
            if (bDeleteMe)
                return 0;
        }
        // A peek still in transition is completed when the player sets off, before ChangeAnimation
        // and UpdatePeeking run.
        if (!bIsPeeking && m_bPeekTransition)
        {
            m_bPeekTransition = 0;
            bIsPeeking = 1;
        }
        ChangeAnimation();
        if (bDeleteMe)
            return 0;
    }
    if (!m_bPlayingSpecialAnim)
    {
        // Moving releases a channel 1 that was kept while standing, so it fades here and stays
        // free after the next stop.
        m_bKeepChannel1 = 0;
        ZeroMovementAlpha(1, 2, Step);
    }
    ZeroMovementAlpha(TurnRightChannel, TurnLeftChannel + 1, Step);

    // The directional blend: forward and left shares of the acceleration.
    FVector Axis = Rotation.Vector();
    // On a ladder forward means along the climb, straight up if no ladder volume is known. For a
    // vertical climb the cross product below is zero, so the side share is 0 and only channels 4
    // and 6 play.
    if (Physics == PhysAnimLadder)
    {
        ALadderVolume* Ladder = OnLadder ? OnLadder : Cast<ALadderVolume>(m_pLadder);
        Axis = Ladder ? Ladder->ClimbDir : FVector(0, 0, 1);
    }
    else if (Physics == PhysAnimWalking)
        Axis.Z = 0.0f;
    // Both are unit vectors or zero, so F and Lt are cosines. On flat ground their squares add up
    // to 1.
    const FVector D = Flattened(Axis), A = Flattened(Acceleration);
    const FVector L = Flattened(D ^ FVector(0, 0, 1));
    const FLOAT F = D | A, Lt = L | A;

    FLOAT Rate = Physics == PhysAnimLadder && !bIsWalking ? 2.0f : 1.0f;
    // The sign of each share picks which of the two opposite channels lends its rate.
    const FLOAT ForwardRate = Instance->GetAnimRateOnChannel(F > 0.0f ? 4 : 6);
    const FLOAT SideRate = Instance->GetAnimRateOnChannel(Lt > 0.0f ? 5 : 7);
    // The average rate weighted by the squared shares. Halfway between forward and left, with
    // rates of 1.2 and 0.8, it comes to 1.0. With both shares 0 the last branch stops the
    // animation and avoids dividing by zero.
    if (F != 0.0f && Lt != 0.0f)
        Rate *= (F * F * ForwardRate + Lt * Lt * SideRate) / (F * F + Lt * Lt);
    else if (F != 0.0f)
        Rate *= ForwardRate;
    else if (Lt != 0.0f)
        Rate *= SideRate;
    else
        Rate = 0.0f;

    for (INT i = 0; i < 4; i++)
    {
        const INT Channel = FirstMoveChannel + i;
        if (Instance->GetAnimSequence(Channel) == MovementAnims[i])
            continue;
        // The old sequence fades out on the copy channel.
        if (Instance->GetBlendAlpha(Channel + 4) < Instance->GetBlendAlpha(Channel))
            Instance->CopyAnimation(Channel, Channel + 4);
        // Has to follow the copy, which needs the old sequence still on the channel. If the copy
        // channel already weighs as much or more, its older fade goes on and no new copy is made.
        PutMovementSequence(Instance, Channel, MovementAnims[i]);
    }
    // The targets are the squared shares: straight ahead gives 1 for channel 4 and 0 for the rest,
    // forward and left at 45 degrees gives 0.5 each for 4 and 5. The opposite channel is always
    // sent to 0.
    Instance->UpdateBlendAlpha(4, F >= 0.0f ? F * F : 0.0f, Step);
    Instance->UpdateBlendAlpha(6, F >= 0.0f ? 0.0f : F * F, Step);
    Instance->UpdateBlendAlpha(5, Lt >= 0.0f ? Lt * Lt : 0.0f, Step);
    Instance->UpdateBlendAlpha(7, Lt >= 0.0f ? 0.0f : Lt * Lt, Step);
    for (INT Channel = FirstCopyChannel; Channel < EndMoveChannels; Channel++)
        Instance->UpdateBlendAlpha(Channel, 0.0f, Step);
    // Every directional animation advances in step.
    for (INT Channel = FirstMoveChannel; Channel < EndMoveChannels; Channel++)
    {
        // Dividing by the channel's own rate evens out different sequences: with a common rate of
        // 1.0, a channel rated 1.2 gets about 0.83 and one rated 0.8 gets 1.25.
        FLOAT ChannelRate = Rate / Instance->GetAnimRateOnChannel(Channel);
        // The first test also keeps the index within the four entries, since copy channels would
        // run past them.
        if (Channel < FirstCopyChannel && MovementAnimReversed[Channel - FirstMoveChannel] == 1)
            ChannelRate = -ChannelRate;
        Instance->SetAnimRate(Channel, ChannelRate);
    }
    return 1;
}

void AKvPawn::UpdateWeaponRaised(FLOAT DeltaTime)
{
    // Remembered before anything changes the flag; the comparison at the end decides on it whether
    // the weapon animation must be played.
    m_bLastWeaponRaised = bWeaponRaised;
    if (m_bReloadingWeapon != m_bSeenReloading || m_bChangingWeapon != m_bSeenChangingWeapon ||
        m_bWeaponPoseToggle != m_bSeenWeaponPoseToggle || m_eWeaponAnimArms != m_eSeenWeaponAnimArms)
    {
        // Reads the seen values before they are overwritten below: a reload that has just ended
        // shows only as seen 1 against a current 0.
        if ((m_bSeenReloading && !m_bReloadingWeapon) || m_bWeaponPoseToggle != m_bSeenWeaponPoseToggle)
            m_WeaponAnimName = NAME_None;
        m_bSeenReloading = m_bReloadingWeapon;
        m_bSeenChangingWeapon = m_bChangingWeapon;
        m_bSeenWeaponPoseToggle = m_bWeaponPoseToggle;
        m_eSeenWeaponAnimArms = m_eWeaponAnimArms;
        PlayWeaponAnimation();
        if (bDeleteMe)
            return;
    }

    // The cases run from strongest to weakest: a weapon forced down stays down even while firing,
    // and firing or an enemy raises it without the obstacle test.
    AKvTalvern* Member = Cast<AKvTalvern>(this);
    if (PawnType == PAWN_TeamMember && Member && Member->m_bWeaponForcedDown)
        bWeaponRaised = 0;
    else if (bIsFiring || (!bIsPlayer && Controller && Controller->Enemy))
    {
        bWeaponRaised = 1;
        m_fWeaponUpTime = bIsPlayer ? 3.0f : 1.5f;
    }
    else if (!bCheckWeaponBlocked)
        bWeaponRaised = 0;
    else
    {
        // The time since the last test, which runs at most every 0.1 s and only for a pawn
        // rendered within the last second. A team member with the weapon down waits more than 1 s,
        // so it does not bob up and down in front of an obstacle.
        m_fWeaponBlockTime += DeltaTime;
        const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;
        if (m_fWeaponBlockTime > 0.1f && Now - LastRenderTime < 1.0f &&
            !(PawnType == PAWN_TeamMember && !bWeaponRaised && m_fWeaponBlockTime <= 1.0f))
        {
            m_fWeaponBlockTime = 0.0f;
            // Starts from raised and lets the teammate test and the trace take it down again, so a
            // cleared obstacle raises the weapon by itself.
            bWeaponRaised = 1;
            const UBOOL bMayRaise = LowerWeaponIfFacingATeammate();
            if (bWeaponRaised && bMayRaise && XLevel)
            {
                // Something close in front blocks the weapon.
                FRotator Facing = bIsPlayer ? Rotation : GetViewRotation();
                // Levelled, so that looking up or down does not shorten the reach.
                Facing.Pitch = 0;
                const FVector Eye = Location + GetEyeOffset();
                if (bDeleteMe)
                    return;
                FCheckResult Hit(1.0f);
                // The trace takes its end before its start and returns non-zero when nothing is
                // hit. It sweeps a box 80 units ahead of the eye; actors owned by this pawn do not
                // count.
                if (!XLevel->SingleLineCheck(Hit, this, Eye + Facing.Vector() * 80.0f, Eye, 0xdf,
                                             FVector(15, 15, 15)) &&
                    Hit.Actor && IsBlockedBy(Hit.Actor) && Hit.Actor->Owner != this)
                    bWeaponRaised = 0;
            }
        }
    }
    // Compares with the state at the start of the call, so a flag raised and lowered again in
    // between plays nothing.
    if (bWeaponRaised != m_bLastWeaponRaised)
        PlayWeaponAnimation();
}

void AKvPawn::execChangeAnimation(FFrame& Stack, void*)
{
    P_FINISH;
    ChangeAnimation();
}
