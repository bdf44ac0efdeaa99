#include "world/XnController.h"

#include "core/XnParse.h"
#include "engine/XnGame.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "physics/XnMover.h"
#include "script/XnNative.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnLevel.h"

#include "core/XnStandIns.h"
#include "world/XnEngineClasses.h"
#include "physics/XnPawn.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AController)
IMPLEMENT_CLASS(AAIController)
IMPLEMENT_CLASS(APlayerController)
IMPLEMENT_CLASS(ACamera)

APlayerController::APlayerController()
{
    // The preference record starts empty; whatever the defaults held is freed.
    for (FStringNoInit& Text : PlayerPrefInfo.Texts)
        Text.Empty();
}

void AController::StartAnimPoll() { appNotBuiltYet("AController::StartAnimPoll"); }
UBOOL AController::CheckAnimFinished(INT) { appNotBuiltYet("AController::CheckAnimFinished"); }
AActor* AController::GetViewTarget() { return Pawn ? (AActor*)Pawn : (AActor*)this; }
UBOOL AAIController::AcceptNearbyPath(AActor* Goal) { return Goal && Goal == (AActor*)Enemy; }
void AAIController::SetAdjustLocation(FVector NewLoc)
{
    bAdjusting = 1;
    AdjustLoc = NewLoc;
}
void ACamera::RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void ACamera::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}

/*-----------------------------------------------------------------------------
	Latent movement.
-----------------------------------------------------------------------------*/

namespace
{
// Poll numbers of the latent natives.
enum
{
    POLL_Sleep = 384,
    POLL_MoveTo = 501,
    POLL_MoveToward = 503,
    POLL_FinishRotation = 509,
    POLL_WaitToSeeEnemy = 511,
    POLL_WaitForLanding = 528,
};

// Starts a wait on the object's state frame; without one there is nothing
// to wait in.
void StartLatent(UObject* Object, INT Poll)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = Poll;
}

void EndLatent(UObject* Object)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = 0;
}

INT LatentOf(const UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame ? Frame->LatentAction : 0;
}

// The pawn faces where it wants to: its yaw within 2000 of the desired one,
// modulo a turn.
UBOOL IsFacing(const APawn* Pawn)
{
    const DWORD Delta = ((DWORD)Pawn->DesiredRotation.Yaw - (DWORD)Pawn->Rotation.Yaw) & 0xFFFF;
    return Delta < 2000 || Delta >= 63536;
}

// The desired speed asked for, capped by the pawn's ceiling (0 when that is
// negative).
FLOAT CappedSpeed(const APawn* Pawn, FLOAT Speed)
{
    const FLOAT Ceiling = Pawn->MaxDesiredSpeed > 0.0f ? Pawn->MaxDesiredSpeed : 0.0f;
    return Speed < Ceiling ? Speed : Ceiling;
}

void SendMovePreparation(ANavigationPoint* Point, APawn* Pawn)
{
    struct
    {
        APawn* Other;
        UBOOL ReturnValue;
    } Parms{Pawn, 0};
    Point->ProcessEvent(Point->FindFunctionChecked(FName("SuggestMovePreparation")), &Parms);
}
} // namespace

void AController::execMoveTo(FFrame& Stack, void*)
{
    P_GET_VECTOR(NewDestination);
    P_GET_OBJECT(AActor, ViewFocus);
    FLOAT Speed = 1.0f;
    Stack.Step(Stack.Object, &Speed);
    INT Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    P_FINISH;
    MoveResult = 0;
    if (!Pawn)
    {
        MoveResult = 2;
        return;
    }
    const FLOAT Distance = (NewDestination - Pawn->Location).Size();
    MoveTarget = nullptr;
    Pawn->bSlowedForArrival = 0;
    Pawn->DesiredSpeed = CappedSpeed(Pawn, Speed);
    Pawn->DestinationOffset = 0.0f;
    Pawn->NextPathRadius = 0.0f;
    Focus = ViewFocus;
    Pawn->setMoveTimer(Distance);
    StartLatent(this, POLL_MoveTo);
    Destination = NewDestination;
    if (!Focus)
        FocalPoint = Destination;
    bAdjusting = 0;
    CurrentPath = nullptr;
    AdjustLoc = Destination;
    Pawn->moveToward(Destination, nullptr);
}

void AController::execPollMoveTo(FFrame&, void*)
{
    if (!Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    if (bAdjusting)
    {
        if (Pawn->moveToward(AdjustLoc, nullptr) > 0)
            bAdjusting = 0;
        if (bAdjusting)
            return;
    }
    if (Pawn->moveToward(Destination, nullptr))
        EndLatent(this);
}

void AController::execMoveToward(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewTarget);
    AActor* ViewFocus = NewTarget;
    Stack.Step(Stack.Object, &ViewFocus);
    FLOAT Speed = 1.0f;
    Stack.Step(Stack.Object, &Speed);
    FLOAT OffsetArgument = 0.0f;
    Stack.Step(Stack.Object, &OffsetArgument);
    INT Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    P_FINISH;
    MoveResult = 0;
    if (!NewTarget || !Pawn)
    {
        MoveResult = 2;
        return;
    }
    const FVector Delta = NewTarget->Location - Pawn->Location;
    Pawn->bSlowedForArrival = 0;
    Pawn->DesiredSpeed = CappedSpeed(Pawn, Speed);
    MoveTarget = NewTarget;
    Focus = ViewFocus;
    if (NewTarget->GetPlayerPawn())
        MoveTimer = 1.2f;
    else
        Pawn->setMoveTimer(Delta.Size());
    Destination = NewTarget->Location;
    StartLatent(this, POLL_MoveToward);
    bAdjusting = 0;
    AdjustLoc = Destination;
    CurrentPath = nullptr;
    FLOAT Offset = 0.0f;
    if (ANavigationPoint* Point = Cast<ANavigationPoint>(NewTarget))
    {
        if (Point->bSpecialMove)
            SendMovePreparation(Point, Pawn);
        if (Pawn->ValidAnchor())
        {
            CurrentPath = Pawn->Anchor->GetReachSpecTo(Point);
            if (CurrentPath && (CurrentPath->ReachFlags & 1) && Point->bSpecialForced && Pawn)
                SendMovePreparation(Point, Pawn);
        }
        if (Pawn && !Point->bMustReachCentre && !Point->bNoArrivalOffset && Point != RouteGoal)
        {
            const FLOAT Room = Pawn->NextPathRadius - Pawn->CollisionRadius;
            Offset = (Room > 0.0f ? Room : 0.0f) * (0.7f + 0.3f * appFrand());
        }
    }
    // A handler may have taken the pawn away.
    if (!Pawn)
        return;
    if (OffsetArgument != 0.0f)
        Offset = OffsetArgument;
    Pawn->DestinationOffset = Offset;
    Pawn->NextPathRadius = 0.0f;
    if (!bPreparingMove)
        Pawn->moveToward(Destination, MoveTarget);
}

void AController::execPollMoveToward(FFrame&, void*)
{
    if (!MoveTarget || !Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    if (bPreparingMove)
        return;
    if (bAdjusting)
    {
        if (Pawn->moveToward(AdjustLoc, MoveTarget) > 0)
            bAdjusting = 0;
        if (bAdjusting)
            return;
    }
    APawn* TargetPawn = MoveTarget->GetPlayerPawn();
    Destination = MoveTarget->Location;
    if (Pawn->Physics == PHYS_Flying && TargetPawn)
        Destination.Z += 0.7f * MoveTarget->CollisionHeight;
    const FLOAT KeptSpeed = Pawn->DesiredSpeed;
    const FVector Goal = Destination;
    if (Pawn->moveToward(Goal, MoveTarget))
        EndLatent(this);
    // The steering step may have let the target go.
    if (!MoveTarget)
        return;
    Destination = MoveTarget->Location;
    if (TargetPawn && Pawn)
        Pawn->DesiredSpeed = KeptSpeed;
}

void AController::execFinishRotation(FFrame& Stack, void*)
{
    P_FINISH;
    StartLatent(this, POLL_FinishRotation);
}

void AController::execPollFinishRotation(FFrame&, void*)
{
    if (!Pawn || IsFacing(Pawn))
        EndLatent(this);
}

void AController::execWaitForLanding(FFrame& Stack, void*)
{
    P_FINISH;
    LatentFloat = 4.0f;
    if (Pawn && Pawn->Physics == PHYS_Falling)
        StartLatent(this, POLL_WaitForLanding);
}

void AController::execPollWaitForLanding(FFrame&, void* Result)
{
    if (Pawn && Pawn->Physics != PHYS_Falling)
        EndLatent(this);
    else
        LatentFloat -= *(FLOAT*)Result;
}

void AAIController::execWaitToSeeEnemy(FFrame& Stack, void*)
{
    INT First = 0;
    Stack.Step(Stack.Object, &First);
    INT Second = 0;
    Stack.Step(Stack.Object, &Second);
    FLOAT Third = 1.0f;
    Stack.Step(Stack.Object, &Third);
    P_FINISH;
    if (!Pawn || !Enemy)
        return;
    Focus = Enemy;
    StartLatent(this, POLL_WaitToSeeEnemy);
}

void AAIController::execPollWaitToSeeEnemy(FFrame&, void*)
{
    if (!Pawn || !Enemy)
    {
        EndLatent(this);
        return;
    }
    if (Level && Level->TimeSeconds - LastSeenTime > 0.1f)
        return;
    if (IsFacing(Pawn))
        EndLatent(this);
}

void AController::execPickWallAdjust(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(HitNormal);
    P_FINISH;
    *(UBOOL*)Result = Pawn ? Pawn->PickWallAdjust(HitNormal) : 0;
}

void AController::execStopWaiting(FFrame& Stack, void*)
{
    P_FINISH;
    if (LatentOf(this) == POLL_Sleep)
        LatentFloat = -1.0f;
}

void AController::execEndClimbLadder(FFrame& Stack, void*)
{
    P_FINISH;
    if (LatentOf(this) != POLL_MoveToward || !Pawn || !Cast<ALadder>(MoveTarget))
        return;
    if (Pawn->IsOverlapping(MoveTarget))
        Pawn->Anchor = (ANavigationPoint*)MoveTarget;
    EndLatent(this);
}

void AAIController::AdjustFromWall(FVector HitNormal, AActor* HitActor)
{
    const INT Latent = LatentOf(this);
    if ((Latent != POLL_MoveTo && Latent != POLL_MoveToward) || !Pawn)
        return;
    if (MoveTarget && Cast<AMover>(HitActor) && MoveTarget->HasAssociatedLevelGeometry(HitActor))
        return;
    if (bAdjusting)
        MoveTimer = -1.0f;
    else if (!Pawn->PickWallAdjust(HitNormal))
        MoveTimer = -1.0f;
}

/*-----------------------------------------------------------------------------
	The level's controller list.
-----------------------------------------------------------------------------*/

UBOOL AController::IsListed() const
{
    for (AController* Listed = Level ? Level->ControllerList : nullptr; Listed; Listed = Listed->nextController)
        if (Listed == this)
            return 1;
    return 0;
}

void AController::AddController()
{
    // A second prepend of a listed controller would close the list on
    // itself.
    if (!Level || IsListed())
        return;
    nextController = Level->ControllerList;
    Level->ControllerList = this;
    if (APlayerController* Player = Cast<APlayerController>(this))
        Level->PlayerControllers.AddItem(Player);
}

void AController::RemoveController()
{
    if (!Level)
        return;
    for (AController** Link = &Level->ControllerList; *Link; Link = &(*Link)->nextController)
        if (*Link == this)
        {
            *Link = nextController;
            break;
        }
    if (APlayerController* Player = Cast<APlayerController>(this))
        Level->PlayerControllers.RemoveItem(Player);
}

void AController::execAddController(FFrame& Stack, void*)
{
    P_FINISH;
    AddController();
}

void AController::execRemoveController(FFrame& Stack, void*)
{
    P_FINISH;
    RemoveController();
}

/*-----------------------------------------------------------------------------
	The player controller's pad keys, travel options and console.
-----------------------------------------------------------------------------*/

namespace
{
// The input object of the controller's viewport, or null.
UInput* ViewportInput(UPlayer* Player)
{
    UViewport* Viewport = Cast<UViewport>(Player);
    return Viewport ? Viewport->Input : nullptr;
}

// The action text of each controller button (eControllerButton).
const char* const GControllerButtonTexts[] = {
    "",           "Action",         "GraduallyClose", "VoiceRec",    "Reload",           "GoCodeZulu",
    "Move",       "GraduallyOpen",  "PauseMenu",      "PeekLeft",    "PeekRight",        "PrimaryFire",
    "QOIToggleClear", "QOIToggleZulu", "PrimarySecondaryWeapon", "Reload", "Strafe", "ToggleTeamHold",
    "Action",     "ToggleMap",      "TogglePosture",  "Turn",        "LookUp",           "ToggleNightVision",
    "ToggleHeatVision", "Zoom",     "RoseDesVents_Up", "RoseDesVents_Down", "RoseDesVents_Left",
    "RoseDesVents_Right",
};

// Actions with a fixed key in the alternate lookup.
struct FFixedKey
{
    const char* Action;
    BYTE Key;
};
const FFixedKey GFixedKeys[] = {
    {"QOIToggleClear", 206},   {"QOIToggleZulu", 207},     {"RoseDesVents_Up", 208},
    {"RoseDesVents_Down", 209}, {"RoseDesVents_Left", 210}, {"RoseDesVents_Right", 211},
};
} // namespace

UBOOL APlayerController::TeamIsDisarmingBomb(AActor*) { return 1; }
INT APlayerController::GetPadErrValue() { return 0; }
void APlayerController::SetPadErrValue(INT) {}

FString APlayerController::GetKeyString(BYTE ControllerButton)
{
    return ControllerButton < ARRAY_COUNT(GControllerButtonTexts) ? FString(GControllerButtonTexts[ControllerButton])
                                                                   : FString();
}

BYTE APlayerController::GetKey(const FString& Action, INT bAlternate)
{
    UInput* Input = ViewportInput(Player);
    if (!Input)
        return 0;
    if (bAlternate)
        for (const FFixedKey& Fixed : GFixedKeys)
            if (appStricmp(*Action, Fixed.Action) == 0)
                return Fixed.Key;
    return (BYTE)Input->GetKey(*Action, bAlternate);
}

INT APlayerController::GetKeyTextureIndex(const FString& Action, INT bTraining)
{
    if (Action.Len() == 0)
        return -1;
    const INT Key = GetKey(Action, 1);
    if (Key == 206 || Key == 207)
    {
        if (!PlayerHUD)
            return -1;
        if (Key == 206)
            return bTraining ? PlayerHUD->TrainingClearOrderIcon : PlayerHUD->ClearOrderIcon;
        return bTraining ? PlayerHUD->TrainingZuluOrderIcon : PlayerHUD->ZuluOrderIcon;
    }
    const UBOOL bSheetKey = (Key >= 200 && Key <= 215) || Key == 224 || Key == 225 || Key == 232 || Key == 233;
    if (!bSheetKey)
        return -1;
    const INT Slot = Key - KV_KEY_ICON_FIRST;
    if (!bTraining)
        return GHudTextures ? GHudTextures->KeyIcons[Slot] : -1;
    // The training sheet has no icons for the lower buttons and the sticks.
    if (Key >= 212 || !GTrainingTextures)
        return -1;
    return GTrainingTextures->KeyIcons[Slot];
}

void APlayerController::execGetKeyString(FFrame& Stack, void* Result)
{
    P_GET_BYTE(ControllerButton);
    P_FINISH;
    *(FString*)Result = GetKeyString(ControllerButton);
}

void APlayerController::execGetKey(FFrame& Stack, void* Result)
{
    P_GET_STR(Action);
    P_GET_UBOOL_OPTX(bAlternate, 0);
    P_FINISH;
    *(BYTE*)Result = GetKey(Action, bAlternate);
}

void APlayerController::execGetActionKey(FFrame& Stack, void* Result)
{
    P_GET_BYTE(Key);
    P_FINISH;
    UInput* Input = ViewportInput(Player);
    *(FString*)Result = Input ? Input->GetActionKey(Key) : FString();
}

void APlayerController::execSetKey(FFrame& Stack, void*)
{
    P_GET_STR(Command);
    P_FINISH;
    UInput* Input = ViewportInput(Player);
    const char* Line = *Command;
    if (Input && ParseCommand(&Line, "INPUT"))
        Input->SetKey(Line);
}

void APlayerController::execIsKeyDown(FFrame& Stack, void* Result)
{
    P_GET_NAME(KeyName);
    P_FINISH;
    UInput* Input = ViewportInput(Player);
    const INT Key = Input ? Input->GetKey(*KeyName, 0) : 0;
    // The table has 255 entries: the last key code reads the one below it.
    *(UBOOL*)Result = Key != 0 && Input->KeyDown[Key < IK_MAX ? Key : IK_MAX - 1] != 0;
}

void APlayerController::execConsoleCommand(FFrame& Stack, void* Result)
{
    P_GET_STR(Command);
    P_FINISH;
    FStringOutputDevice Reply;
    if (Player)
        Player->Exec(*Command, Reply);
    else if (XLevel && XLevel->Engine)
        XLevel->Engine->Exec(*Command, Reply);
    *(FString*)Result = Reply;
}

void APlayerController::execGetDefaultURL(FFrame& Stack, void* Result)
{
    P_GET_STR(Option);
    P_FINISH;
    if (GSignedInLive && appStricmp(*Option, "Name") == 0)
    {
        *(FString*)Result = GamerTag;
        return;
    }
    FURL Defaults(nullptr);
    Defaults.LoadURLConfig("DefaultPlayer", "User");
    *(FString*)Result = Defaults.GetOption(*(Option + "="), "");
}

void APlayerController::execUpdateURL(FFrame& Stack, void*)
{
    P_GET_STR(Option);
    P_GET_STR(Value);
    P_GET_UBOOL(bSaveDefault);
    P_FINISH;
    UGameEngine* Engine = Cast<UGameEngine>(g_pEngine);
    if (!Engine)
        return;
    Engine->CurrentURL.AddOption(*(Option + "=" + Value));
    if (!bSaveDefault)
        return;
    if (HasControlCharacter(*Value) || HasControlCharacter(*Option))
    {
        GLog->Logf("The player option %s holds a control character: not saved", *Option);
        return;
    }
    Engine->CurrentURL.SaveURLConfig("DefaultPlayer", *Option, "User");
}

void APlayerController::execSetSoundOptions(FFrame& Stack, void*)
{
    P_FINISH;
    if (g_pEngine && g_pEngine->Audio)
        g_pEngine->Audio->SND_SetSoundOptions();
}

void APlayerController::execSetInChat(FFrame& Stack, void*)
{
    P_GET_UBOOL(bInChat);
    P_FINISH;
}

/*-----------------------------------------------------------------------------
	Sight and hearing.
-----------------------------------------------------------------------------*/

namespace
{
// Sends a probe event with one object parameter, asking the probe mask again
// right before (a handler run earlier may have changed the state).
void SendProbe(AController* Receiver, FName Event, UObject* Param)
{
    if (!IsProbed(Receiver, Event))
        return;
    struct
    {
        UObject* Param;
    } Parms{Param};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Event), &Parms);
}
} // namespace

UBOOL AController::LineOfSightTo(AActor* Other, INT Flag)
{
    return Other && Pawn && Pawn->KvLineOfSightTo(Other, Flag);
}

void AController::execLineOfSightTo(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Other);
    P_FINISH;
    *(UBOOL*)Result = LineOfSightTo(Other, 0);
}

void AController::execCanSee(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(UBOOL*)Result = Other && Pawn && Pawn->KvSeePawn(Other, 0);
}

void AController::CheckEnemyVisible()
{
    if (Enemy && Pawn && Pawn->KvLineOfSightTo(Enemy, 0))
        return;
    if (IsProbed(this, FName(NAME_EnemyNotVisible)))
        ProcessEvent(FindFunctionChecked(FName(NAME_EnemyNotVisible)), nullptr);
}

void AController::ShowSelf()
{
    if (!Pawn || !XLevel || !Level)
        return;
    const FName SeePlayer(NAME_SeePlayer);
    for (AController* C = Level->ControllerList; C;)
    {
        if (C != this && (bIsPlayer || C->bIsPlayer) && C->SightCounter < 0.0f && IsProbed(C, SeePlayer) && C->Pawn &&
            C->Pawn->KvSeePawn(Pawn, 1))
            SendProbe(C, SeePlayer, Pawn);
        // The next link is read after the event: a handler may change it.
        C = C->nextController;
    }
}

namespace
{
// Noise types: the one a controller hears from its own pawn.
enum { NOISE_OwnPawnHeard = 3 };

// The pawn's eyes, as its script places them above its location.
FVector EyesOf(APawn* Pawn)
{
    struct
    {
        FVector ReturnValue;
    } Parms{FVector(0, 0, 0)};
    Pawn->ProcessEvent(Pawn->FindFunctionChecked(FName("EyePosition")), &Parms);
    return Pawn->Location + Parms.ReturnValue;
}
} // namespace

void AActor::CheckNoiseHearing(FLOAT Loudness, BYTE NoiseType, BYTE PawnType)
{
    APawn* Maker = Instigator;
    if (!Maker || !Maker->Controller || !XLevel || !Level)
        return;
    const FLOAT Now = XLevel->TimeSeconds;
    // A repeat of the maker's last noise, no louder, from nearly the same
    // place, reaches nobody.
    if (Now < Maker->NoiseTime + 0.2f && Maker->NoiseType >= NoiseType && Loudness <= Maker->NoiseLoudness &&
        (Maker->NoiseLocation - Location).SizeSquared() < 2500.0f)
        return;
    Maker->NoiseTime = Now;
    Maker->NoiseLocation = Location;
    Maker->NoiseLoudness = Loudness;
    Maker->NoiseType = NoiseType;
    const FName HearNoise(NAME_HearNoise);
    for (AController* C = Level->ControllerList; C;)
    {
        if ((C->Pawn != Maker || NoiseType == NOISE_OwnPawnHeard) && IsProbed(C, HearNoise) &&
            C->CanHear(Location, Loudness, this, NoiseType, PawnType) && IsProbed(C, HearNoise))
        {
            struct
            {
                FLOAT Loudness;
                AActor* NoiseMaker;
                BYTE NoiseType;
            } Parms{Loudness, this, NoiseType};
            C->ProcessEvent(C->FindFunctionChecked(HearNoise), &Parms);
        }
        C = C->nextController;
    }
}

UBOOL AController::CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* Other, INT, INT)
{
    if (!bHearNoises || !Other || !Other->Instigator || !Other->Instigator->Controller || !Pawn)
        return 0;
    const FLOAT DistSq = (Pawn->Location - NoiseLoc).SizeSquared();
    if (Loudness < DistSq)
        return 0;
    const INT MyZone = Pawn->Region.ZoneNumber;
    const INT TheirZone = Other->Region.ZoneNumber;
    if ((Pawn->bSameZoneHearing || Pawn->bAdjacentZoneHearing) && Pawn->Region.Zone == Other->Region.Zone)
        return 1;
    // Zone numbers outside the table connect nowhere.
    UModel* Model = XLevel ? XLevel->Model : nullptr;
    if (Pawn->bAdjacentZoneHearing && Model && MyZone >= 0 && MyZone < UModel::MAX_ZONES && TheirZone >= 0 &&
        TheirZone < UModel::MAX_ZONES && Model->Zones[MyZone].Connectivity.Contains(TheirZone))
        return 1;
    if (!Pawn->bLOSHearing)
        return 0;
    if (!Model || Model->FastLineCheck(EyesOf(Pawn), NoiseLoc))
        return 1;
    return Pawn->bMuffledHearing && Loudness > 4.0f * DistSq;
}

void APlayerController::CheckHearSound(AActor* SoundMaker, INT Id, USound* Sound, FVector, FLOAT, INT)
{
    GetViewTarget();
    struct
    {
        AActor* SoundMaker;
        USound* Sound;
        BYTE Id;
    } Parms{SoundMaker, Sound, (BYTE)(Id & 0xFF)};
    ProcessEvent(FindFunctionChecked(FName("ClientHearSound")), &Parms);
}
