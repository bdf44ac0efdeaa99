// The player's controller: its tick, the eye point and view shake, the
// rotation and move of the walking state, and its natives. Rotations are in
// units of 65536 a turn; float-to-int conversions truncate toward zero.
#include "game/pawns/XnKvPlayerController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FConfigCache.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvNatives.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPawn.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Script drives the code here through the natives at the bottom, and the code calls back into
// script through events found by name. In a frame, PlayerTick settles the screen effect, the eye
// point and the firing state before it hands over to the base tick. SubUpdateRotation splits the
// look between the controller's Rotation and the body's RotationOffset, while
// NativeProcessMoveImpl applies acceleration, crouching and the door inputs. Both work on the
// shared input axes, which either may zero during a special animation. An event can run script
// that removes the controller or its pawn, so bDeleteMe and the pawn pointers are tested again
// after many of the calls.
IMPLEMENT_CLASS(AKvPlayerController)

XN_GAME_NATIVE(AKvPlayerController, FindPlayer)
XN_GAME_NATIVE(AKvPlayerController, DebugFunction)
XN_GAME_NATIVE(AKvPlayerController, UpdateSettings)
XN_GAME_NATIVE(AKvPlayerController, GetInGameControllerID)
XN_GAME_NATIVE(AKvPlayerController, SetRumble)
XN_GAME_NATIVE(AKvPlayerController, SetRumbleDuration)
XN_GAME_NATIVE(AKvPlayerController, SetAnalogJoystickAsDigital)
XN_GAME_NATIVE(AKvPlayerController, NativeProcessMove)
XN_GAME_NATIVE(AKvPlayerController, SubUpdateRotation)

namespace
{
// The pawn's health state out of the fight, and the falling physics.
constexpr BYTE HealthOutOfFight = 5;
constexpr BYTE PhysFalling = 2;
// The game's state during which bGameStateHold is kept.
constexpr BYTE GameStateHeld = 3;
// The field of view's ease: the share of the gap a second, the smallest
// step and the gap it snaps across (degrees).
constexpr FLOAT FovEaseRate = 0.9f, FovMinStep = 7.0f, FovSnap = 10.0f;
// The side look's fixed head turn (45 degrees) and the ladder's head limit
// (60 degrees either way).
constexpr INT SideLookYaw = 8192;
// Left is 65536 - 10923 = 54613, which is -60 degrees on a circle counted from 0 to 65535, so the
// yaw tested against it must already be wrapped.
constexpr INT LadderYawRight = 10923, LadderYawLeft = 54613;
// Pitch limits: straight up and straight down.
constexpr INT PitchUp = 16384, PitchDown = 49152;

// An event of the controller or its pawn; one the script class does not
// declare is skipped (a question then answers false).
void SendPlayerEvent(UObject* Receiver, const FName& Name, void* Parms = nullptr)
{
    if (UFunction* Function = Receiver->FindFunction(Name))
        Receiver->ProcessEvent(Function, Parms);
}

// The zero that ReturnValue starts with is the answer when no function is found, so it must be set
// before the call.
UBOOL AskPlayerEvent(UObject* Receiver, const FName& Name)
{
    struct
    {
        UBOOL ReturnValue;
    } Parms{0};
    SendPlayerEvent(Receiver, Name, &Parms);
    return Parms.ReturnValue;
}

// Parms goes over as a raw block, so its fields must keep the order and types of the script
// event's parameters.
void SendFaceRotation(APawn* Pawn, const FRotator& Rotation, FLOAT DeltaTime)
{
    struct
    {
        FRotator NewRotation;
        FLOAT DeltaTime;
    } Parms{Rotation, DeltaTime};
    SendPlayerEvent(Pawn, KvENGINE_FaceRotation, &Parms);
}

// Turns the controller in place to NewRotation.
void TurnInPlace(AActor* Actor, const FRotator& NewRotation)
{
    // Outside a level there is nothing to move through, so the rotation is written directly.
    if (!Actor->XLevel)
    {
        Actor->Rotation = NewRotation;
        return;
    }
    FCheckResult Hit(1.0f);
    Actor->XLevel->MoveActor(Actor, FVector(0, 0, 0), NewRotation, Hit, 0, 0, 0, 0, 0);
}

// Decimal N that prints back as Name (ignoring case), else 0: "07", "+7",
// " 7", text and numbers past an int's range name nobody.
INT PlayerNumber(const FString& Name)
{
    const char* Text = *Name;
    char* End = nullptr;
    const long long Wide = std::strtoll(Text, &End, 10);
    // strtoll stops at the limits of long long when a number is too large, so the range test
    // catches that case too. Zero is turned away because it doubles as the failure value.
    if (End == Text || Wide == 0 || Wide < -2147483647LL - 1 || Wide > 2147483647LL)
        return 0;
    const INT N = (INT)Wide;
    // "12abc" parses as 12 but prints back as "12", so it fails here, while "-12" survives the
    // round trip and is accepted.
    return appStricmp(*FString::Printf("%d", N), Text) == 0 ? N : 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	Engine overrides.
-----------------------------------------------------------------------------*/

void AKvPlayerController::Destroy()
{
    // Voices are stopped while the controller is still whole, before the base class takes it
    // apart.
    StopAllVoicesPriority();
    Super::Destroy();
}

UBOOL AKvPlayerController::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    FizzTimer += DeltaTime;
    if (XLevel && XLevel->Engine && XLevel->Engine->Audio)
        PlayVoicesPriority();
    return Super::Tick(DeltaTime, TickType);
}

void AKvPlayerController::PostLoadGame()
{
    Super::PostLoadGame();
    // Cleared after the base class has run, so that no fire input outlives the load.
    bFire = 0;
}

AActor* AKvPlayerController::GetTeamManager()
{
    return (AActor*)m_TeamManager;
}

void AKvPlayerController::PlayerTick(FLOAT DeltaTime)
{
    // The decaying screen effect.
    if (m_fEffectDuration != 0.0f)
    {
        // The level falls in a straight line, by m_iEffectStart over m_fEffectDuration seconds.
        // With a start of 100 and a duration of 4, a frame of 0.1 seconds takes off 2.5. When the
        // level runs out, the duration is zeroed as well, which ends the effect and keeps this
        // division away from zero.
        m_fEffectLevel -= DeltaTime * m_iEffectStart / m_fEffectDuration;
        if (m_fEffectLevel <= 0.0f)
            m_fEffectLevel = m_fEffectDuration = 0.0f;
    }
    if (Pawn)
    {
        m_fEffectLevel = std::clamp(m_fEffectLevel, 0.0f, 100.0f);
        // The clamp above keeps the product within a BYTE; a level of 50 gives 117.
        Pawn->EffectAlpha = (BYTE)appTrunc(2.35f * m_fEffectLevel);
    }
    if (GameReplicationInfo && GameReplicationInfo->GameState != GameStateHeld)
        bGameStateHold = 0;
    // The eye point is kept for the first-person view only. The controller's own m_pPawn comes
    // first, and a viewed pawn is used just when there is none.
    if (m_bUseStoredEye && !bBehindView)
    {
        if (m_pPawn)
            SetEyeLocation(m_pPawn, DeltaTime);
        else if (ViewTarget && ViewTarget != this)
            if (AKvPawn* Viewed = Cast<AKvPawn>(ViewTarget))
                SetEyeLocation(Viewed, DeltaTime);
    }
    if (Pawn && !bSpectatorMode)
    {
        // The event may take the pawn away, so Pawn is tested again before the write. A pawn that
        // is not firing gets 0.
        const UBOOL bFiring = AskPlayerEvent(this, KvENGINE_PlayerIsFiring);
        if (Pawn)
            Pawn->LastWeaponSound = bFiring ? bFire : 0;
    }
    if (bDeleteMe)
        return;
    SendPlayerEvent(this, KvENGINE_UpdateWeatherEmitter);
    if (bDeleteMe)
        return;
    Super::PlayerTick(DeltaTime);
}

// Besides placing P's eye, this ages the controller's shake and field of view by DeltaTime, so a
// second call in the same frame would run both too fast.
void AKvPlayerController::SetEyeLocation(AKvPawn* P, FLOAT DeltaTime)
{
    // The health test looks at the controller's own Pawn, which need not be P when another pawn is
    // being viewed. Outside these cases the eye sits at a fixed height above Location.
    if (P->bIsPeeking || P->m_bPeekTransition || P->m_bKeepChannel1 ||
        (Pawn && Pawn->HealthState == HealthOutOfFight))
        P->EyeLocation = P->GetEyePosition();
    else
        P->EyeLocation = P->Location + FVector(0, 0, P->bIsCrouched ? 40.0f : 70.0f);

    if (m_fShakeTime > 0.0f)
    {
        if (m_fShakeTime <= DeltaTime)
        {
            m_rWeaponKick = FRotator(0, 0, 0);
            m_fShakeTime = 0.0f;
        }
        else
        {
            m_fShakeTime -= DeltaTime;
            if (m_fShakeStepTimer > DeltaTime)
            {
                // Scaling by the share of the step still left fades the kick in a straight line.
                // With 0.2 seconds left and a frame of 0.05 it keeps 0.75 of its size. The timer
                // must be lowered after the scaling, since the ratio needs its old value.
                m_rWeaponKick *= (m_fShakeStepTimer - DeltaTime) / m_fShakeStepTimer;
                m_fShakeStepTimer -= DeltaTime;
            }
            else
            {
                // A new jolt: pitch, yaw and roll drawn in that order.
                const FLOAT M = m_fShakeMagnitude;
                m_rWeaponKick.Pitch = appTrunc(-M + 2.0f * M * appFrand());
                m_rWeaponKick.Yaw = appTrunc(-M + 2.0f * M * appFrand());
                m_rWeaponKick.Roll = appTrunc(-M + 2.0f * M * appFrand());
                // The next step lasts a random part of the interval, so the jolts come at uneven
                // times.
                m_fShakeStepTimer = m_fShakeStepInterval * appFrand();
            }
            m_fShakeMagnitude *= (m_fShakeTime - DeltaTime) / m_fShakeTime;
        }
    }
    else if (m_fShakeRecoverTime > 0.0f)
    {
        // Recovery begins only once the shake time has run out. Its last frame clears the kick
        // outright, so no remainder tilts the view.
        if (m_fShakeRecoverTime <= DeltaTime)
        {
            m_rWeaponKick = FRotator(0, 0, 0);
            m_fShakeRecoverTime = 0.0f;
        }
        else
        {
            m_rWeaponKick *= (m_fShakeRecoverTime - DeltaTime) / m_fShakeRecoverTime;
            m_fShakeRecoverTime -= DeltaTime;
        }
    }

    if (FieldOfView != DesiredFOV)
    {
        const FLOAT Gap = FieldOfView - DesiredFOV;
        FLOAT Step = FovEaseRate * DeltaTime * Gap;
        // The smallest step applies to each call, whatever DeltaTime is. Going from 90 to 60 in
        // frames of 0.02 seconds, the share is 0.54, so 7 is used: 83, 76, then 69, which is
        // within 10 and snaps to 60. As the snap is wider than the smallest step, that step cannot
        // swing back and forth around the target.
        Step = Gap > 0.0f ? std::max(Step, FovMinStep) : std::min(Step, -FovMinStep);
        FieldOfView -= Step;
        if (std::fabs(FieldOfView - DesiredFOV) <= FovSnap)
            FieldOfView = DesiredFOV;
    }
}

/*-----------------------------------------------------------------------------
	The walking state's rotation and move.
-----------------------------------------------------------------------------*/

void AKvPlayerController::SubUpdateRotation(FLOAT DeltaTime, FLOAT MaxPitch, UClass* Caller)
{
    if (bScriptRotation)
    {
        // The script's parent version, the one the calling class overrides.
        UClass* Parent = (Caller ? Caller : GetClass())->GetSuperClass();
        UFunction* Function = nullptr;
        // The search starts above the calling class, because finding the caller's own override
        // again would recurse without end. The iterator goes from a class up through its parents,
        // so the first match is the nearest version.
        for (TFieldIterator<UFunction> It(Parent); It && !Function; ++It)
            if (It->GetFName() == KvENGINE_UpdateRotation)
                Function = *It;
        if (Function)
        {
            struct
            {
                FLOAT DeltaTime;
                FLOAT MaxPitch;
            } Parms{DeltaTime, MaxPitch};
            ProcessEvent(Function, &Parms);
        }
        return;
    }
    // From here on MaxPitch plays no part; the fixed pitch limits apply instead.
    if (!m_pPawn)
        return;
    APawn* Body = Pawn ? Pawn : (APawn*)m_pPawn;
    // The look is Rotation plus this offset. The code below works out the new look as Y, P and R,
    // then turns it back into an offset from Rotation; O is a working copy until it is stored.
    FRotator O = Body->RotationOffset;
    if (m_pPawn->m_bPlayingSpecialAnim)
        aTurn = 0.0f;

    const INT Y = appTrunc((FLOAT)(Rotation.Yaw + O.Yaw) + 32.0f * DeltaTime * aTurn);
    // The mask brings a downward pitch to the top of the range: -1000 becomes 64536. That leaves
    // one forbidden band between straight up and straight down, and the sign of the input decides
    // which edge to hold. A pitch of 16500 reached while looking up goes back to 16384.
    INT P = appTrunc((FLOAT)(Rotation.Pitch + O.Pitch) + 32.0f * DeltaTime * aLookUp) & 65535;
    if (P > PitchUp && P < PitchDown)
        P = aLookUp > 0.0f ? PitchUp : PitchDown;

    INT R = 0;
    // Leaning rolls the first-person view: a ratio of 0.5 gives 1000 units, about 5.5 degrees.
    if (!bBehindView && m_pPawn->m_fPeekingRatio != 0.0f)
        R = appTrunc(2000.0f * std::clamp(m_pPawn->m_fPeekingRatio, -0.8f, 0.8f));

    O.Pitch = P - Rotation.Pitch;
    // Wrapped to 0..65535 so that the ladder's forbidden arc is a single range between its two
    // limits.
    O.Yaw = (Y - Rotation.Yaw) & 65535;
    O.Roll = R - Rotation.Roll;
    const UBOOL bLadder = m_pPawn->m_bIsClimbingLadder;
    if (bLadder && O.Yaw > LadderYawRight && O.Yaw < LadderYawLeft)
        O.Yaw = aTurn > 0.0f ? LadderYawRight : LadderYawLeft;
    // Back to a signed offset, so that a small turn to the left is a small negative number: 65000
    // becomes -536.
    if (O.Yaw >= 32769)
        O.Yaw -= 65536;
    else if (O.Yaw < -32768)
        O.Yaw += 65536;

    if (bTurningToDesired)
    {
        DesiredRotation.Yaw &= 65535;
        // While an earlier turn is short of its target, just the new offset is stored. Going on
        // would let the code below set another target before this one is reached.
        if (Rotation.Yaw != DesiredRotation.Yaw)
        {
            Body->RotationOffset = O;
            return;
        }
        bTurningToDesired = 0;
    }

    // Acceleration left on the body counts as moving even when both input axes are zero.
    const UBOOL bMoving = Body->Acceleration != FVector(0, 0, 0) || aForward != 0.0f || aStrafe != 0.0f;
    // Set once a branch has posed the pawn itself, so that the general PawnLook call further down
    // does not replace that pose.
    UBOOL bLooked = 0;
    if (bMoving && !bLadder)
    {
        // The body follows the look.
        O.Yaw = 0;
        DesiredRotation = FRotator(0, Y, 0);
        // The code after this reads DesiredRotation again instead of Y, so a change the script
        // makes to it takes effect.
        SendPlayerEvent(this, KvENGINE_HandleDiagonalStrafing);
        if (bDeleteMe || !m_pPawn)
            return;
        if (Rotation.Yaw != DesiredRotation.Yaw)
        {
            TurnInPlace(this, DesiredRotation);
            bTurningToDesired = 1;
        }
        else if (!bBehindView && Pawn)
            SendFaceRotation(Pawn, DesiredRotation, DeltaTime);
        if (m_pPawn->m_bSideLook)
        {
            const BYTE Side = m_pPawn->m_eSideLookDir;
            // O.Yaw is borrowed to pass the head turn to PawnLook, then zeroed again so that the
            // side look does not end up in the stored offset.
            O.Yaw = Side == 1 || Side == 4 ? -SideLookYaw : SideLookYaw;
            m_pPawn->PawnLook(O, 1, 1);
            O.Yaw = 0;
            bLooked = 1;
        }
        const UBOOL bGunFollows = AskPlayerEvent(m_pPawn, KvENGINE_GunShouldFollowHead);
        // The firing event is not sent at all during a side look, as the first test already
        // decides the answer.
        const UBOOL bFiring = !m_pPawn->m_bSideLook && AskPlayerEvent(this, KvENGINE_PlayerIsFiring);
        if (bGunFollows || bFiring)
        {
            m_pPawn->PawnLook(O, 1, 1);
            bLooked = 1;
        }
    }
    else if (aForward == 0.0f && aStrafe == 0.0f && m_pPawn->m_bSideLook)
        SendPlayerEvent(this, KvENGINE_HandleDiagonalStrafing);
    else
    {
        // The script judges whether the look has gone too far from the body. If it declares no
        // such event the answer stays 0, and then only a peeking pawn with some yaw offset is
        // turned.
        struct
        {
            FRotator Offset;
            UBOOL ReturnValue;
        } Parms{O, 0};
        SendPlayerEvent(this, KvENGINE_PassedYawLimit, &Parms);
        if (Parms.ReturnValue || (O.Yaw != 0 && m_pPawn->bIsPeeking))
        {
            // The body catches up with the look.
            TurnInPlace(this, FRotator(0, Rotation.Yaw + O.Yaw, 0));
            DesiredRotation = FRotator(0, Y, 0);
            bTurningToDesired = 1;
            // The body has taken over the yaw, so just pitch and roll remain in the offset;
            // keeping the yaw would count it twice.
            O.Yaw = 0;
            m_pPawn->PawnLook(O, 0, 0);
            bLooked = 1;
        }
    }
    if (bDeleteMe || !m_pPawn)
        return;
    if (!bLooked)
        m_pPawn->PawnLook(O, 0, 1);
    // The pawn is faced along the look only when body and look share a yaw and no turn is pending.
    // A free camera behind the pawn leaves its facing alone.
    if (!bTurningToDesired && Pawn && !(bFreeCamera && bBehindView) && O.Yaw == 0)
        SendFaceRotation(Pawn, FRotator(P, Y, 0), DeltaTime);
    // The events may have changed the pawns, so the target of the final write is picked afresh
    // instead of through Body.
    if (bDeleteMe || !m_pPawn)
        return;
    (Pawn ? Pawn : (APawn*)m_pPawn)->RotationOffset = O;
}

void AKvPlayerController::NativeProcessMoveImpl(FLOAT, FVector NewAccel, FRotator)
{
    if (!Pawn || !m_pPawn)
        return;
    Pawn->Acceleration = NewAccel;
    // A falling pawn takes the new acceleration but nothing more. The door flags are not updated
    // either, so a button pressed in the air and still held on landing counts as a fresh press.
    if (Pawn->Physics == PhysFalling)
        return;
    if ((m_pPawn->bIsPeeking || m_pPawn->m_bPeekTransition) && (aForward != 0.0f || aStrafe != 0.0f))
    {
        const FLOAT Rate = GGameplaySettings ? GGameplaySettings->m_fPeekResetMoveRate : 0.0f;
        // The walk rate is compared on a scale of 255: a setting of 0.5 resets peeking above
        // 127.5. With no settings loaded the threshold is 0, so any positive rate does it.
        if (m_pPawn->AnalogWalkRate > 255.0f * Rate)
            SendPlayerEvent(this, KvENGINE_ResetPeeking);
        if (bDeleteMe || !Pawn || !m_pPawn)
            return;
    }
    // The input axes are cleared along with the acceleration, so later readers of them see no
    // movement either.
    if (m_pPawn->m_bPlayingSpecialAnim && !m_pPawn->bMoveWhileSpecialAnim)
    {
        aForward = aStrafe = aTurn = 0.0f;
        Pawn->Acceleration = FVector(0, 0, 0);
    }
    Pawn->bWantsToCrouch = bDuckInput != 0;

    // The door inputs: the first edge that applies.
    const FName* DoorEvent = nullptr;
    // One event at most is sent per call, and the open button is looked at before the close
    // button. An edge that loses out is not sent later, because both flags are brought up to date
    // below.
    if (m_bOpenDoorHeld && !m_bOpenDoorHeldLast)
        DoorEvent = &KvENGINE_ServerStartOpeningDoor;
    else if (!m_bOpenDoorHeld && m_bOpenDoorHeldLast)
        DoorEvent = &KvENGINE_ServerStopControllingDoor;
    else if (m_bCloseDoorHeld && !m_bCloseDoorHeldLast)
        DoorEvent = &KvENGINE_ServerStartClosingDoor;
    else if (!m_bCloseDoorHeld && m_bCloseDoorHeldLast)
        DoorEvent = &KvENGINE_ServerStopControllingDoor;
    // Stored before the event goes out, so that each edge counts once even if the script leads
    // back here or the early return is taken.
    m_bOpenDoorHeldLast = m_bOpenDoorHeld;
    m_bCloseDoorHeldLast = m_bCloseDoorHeld;
    if (DoorEvent)
    {
        SendPlayerEvent(this, *DoorEvent);
        if (bDeleteMe || !Pawn)
            return;
    }
    if (Pawn->bMoveWhileSpecialAnim)
        Pawn->Acceleration = FVector(0, 0, 0);
}

/*-----------------------------------------------------------------------------
	Players and settings.
-----------------------------------------------------------------------------*/

AKvPlayerController* AKvPlayerController::FindPlayer(const FString& Name, UBOOL bByNumber)
{
    const INT Number = bByNumber ? PlayerNumber(Name) : 0;
    // Zero means the text was no usable number, so it must not be compared with the player IDs.
    if (bByNumber && !Number)
        return nullptr;
    for (AController* C = Level ? Level->ControllerList : nullptr; C; C = C->nextController)
    {
        AKvPlayerController* Player = Cast<AKvPlayerController>(C);
        const APlayerReplicationInfo* Info = Player ? Player->PlayerReplicationInfo : nullptr;
        if (!Info)
            continue;
        // The first match in controller order wins when two players share a name. Names are
        // compared ignoring case.
        if (bByNumber ? Info->PlayerID == Number : appStricmp(*Info->PlayerName, *Name) == 0)
            return Player;
    }
    return nullptr;
}

void AKvPlayerController::UpdateSettings()
{
    // Dropped from the cache, the file is read again at the next look-up.
    GConfig->Flush(1, "KvGAMESETTINGS.ini");
    // The reload has to follow the flush, or it would take the old values from the cache.
    if (GGameplaySettings)
        GGameplaySettings->LoadConfig();
    // A player that is not a viewport casts to null and has no settings to refresh here.
    if (UViewport* Viewport = Cast<UViewport>(Player))
        Viewport->UpdateRealTimeSettings();
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvPlayerController::execFindPlayer(FFrame& Stack, void* Result)
{
    // Arguments are read off the script's code stream, so they must be taken in the order the
    // script declares them, with P_FINISH last.
    P_GET_STR(Name);
    P_GET_UBOOL(bByNumber);
    P_FINISH;
    *(APlayerController**)Result = FindPlayer(Name, bByNumber);
}

void AKvPlayerController::execDebugFunction(FFrame& Stack, void*)
{
    // Even with no arguments the end marker has to be consumed, or the script would resume at the
    // wrong place.
    P_FINISH;
}

void AKvPlayerController::execUpdateSettings(FFrame& Stack, void*)
{
    P_FINISH;
    UpdateSettings();
}

void AKvPlayerController::execGetInGameControllerID(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(BYTE*)Result = 255;
}

void AKvPlayerController::execSetRumble(FFrame& Stack, void*)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    UViewport* Viewport = Cast<UViewport>(Player);
    // Rumble needs a local viewport and the player's vibration option; otherwise the call is
    // dropped quietly.
    if (Viewport && GGameOptions && GGameOptions->GetFlag(GOFLAG_Vibration))
        Viewport->SetRumble(A, B);
}

void AKvPlayerController::execSetRumbleDuration(FFrame& Stack, void*)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_GET_FLOAT(C);
    P_GET_INT(D);
    P_FINISH;
    UViewport* Viewport = Cast<UViewport>(Player);
    if (Viewport && GGameOptions && GGameOptions->GetFlag(GOFLAG_Vibration))
        Viewport->SetRumbleDuration(A, B, C, D);
}

void AKvPlayerController::execSetAnalogJoystickAsDigital(FFrame& Stack, void*)
{
    // Read even though the value has no effect, because the stream must move past it.
    P_GET_INT(Digital);
    P_FINISH;
    (void)Digital;
}

void AKvPlayerController::execNativeProcessMove(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaTime);
    P_GET_VECTOR(NewAccel);
    P_GET_ROTATOR(DeltaRot);
    P_FINISH;
    NativeProcessMoveImpl(DeltaTime, NewAccel, DeltaRot);
}

void AKvPlayerController::execSubUpdateRotation(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaTime);
    P_GET_FLOAT(MaxPitch);
    P_FINISH;
    // The owner of the calling script code may be a parent of this object's class. Passing it on
    // lets each level of overrides reach the version above its own; starting from the object's
    // class could find the caller itself.
    UClass* Caller = Stack.Node ? Stack.Node->GetOwnerClass() : nullptr;
    SubUpdateRotation(DeltaTime, MaxPitch, Caller);
}
