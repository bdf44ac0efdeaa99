/*
 * Native code behind the controllers: latent moves and waits, the level's controller list, pad key
 * lookup, player moves with their replay, aim help, sight, hearing and route choice. A latent
 * native stores its poll number in the state frame, and its poll function keeps steering or
 * testing until it clears that number; MoveTimer, MoveResult, Destination and bAdjusting carry a
 * move between the two. Player moves pass through MoveAutonomous, whether they are replayed by
 * PlayerTick or come in through NativeServerMove. The path natives meet in RequestPath, which runs
 * the pawn's search and lets SetPath pick the next move target. Script handlers run in the middle
 * of much of this and may remove the pawn or the controller, so both are tested again afterwards.
 */
#include "world/XnController.h"

#include <algorithm>
#include <cmath>

#include "core/XnParse.h"
#include "core/XnStandIns.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "materials/UKvTexturesManager.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnEditorDraw.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AController)
IMPLEMENT_CLASS(AAIController)
IMPLEMENT_CLASS(APlayerController)
IMPLEMENT_CLASS(AKvPawnReplicationInfo)
IMPLEMENT_CLASS(ACamera)

APlayerController::APlayerController()
{
    // The preference record starts empty; whatever the defaults held is freed.
    for (FStringNoInit& Text : PlayerPrefInfo.Texts)
        Text.Empty();
}

// Works out its answer afresh on every call and falls back to the controller itself, so it does
// not return null; the player controller's version keeps its answer in ViewTarget instead.
AActor* AController::GetViewTarget() { return Pawn ? (AActor*)Pawn : (AActor*)this; }
// The test for a null Goal comes first because Enemy may be null too, and two nulls would
// otherwise count as a match.
UBOOL AAIController::AcceptNearbyPath(AActor* Goal) { return Goal && Goal == (AActor*)Enemy; }
void AAIController::SetAdjustLocation(FVector NewLoc)
{
    // While this flag is set, the move polls steer to AdjustLoc first and take up the real
    // destination again once the pawn gets there.
    bAdjusting = 1;
    AdjustLoc = NewLoc;
}
void ACamera::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    // The drawing hook is optional: with none installed, the camera shows just what the base class
    // drew.
    if (GActorEditorDraw.CameraArrow)
        GActorEditorDraw.CameraArrow(this, SceneNode, RI, FDA);
}
// A selected camera shows no selection overlays.
void ACamera::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}

/*-----------------------------------------------------------------------------
	Latent movement.
-----------------------------------------------------------------------------*/

namespace
{
// Poll numbers of the latent natives.
enum
{
    // These values go into the state frame's LatentAction, where 0 stands for no wait.
    // StopWaiting, EndClimbLadder and AdjustFromWall compare against them to learn which wait is
    // running.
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

// Clears the wait but leaves MoveResult alone, so a move that arrives keeps the 0 its starter
// wrote, while a failing poll has to store 2 itself.
void EndLatent(UObject* Object)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = 0;
}

// An object without a state frame reads as 0, which matches none of the poll numbers, so callers
// need no test of their own.
INT LatentOf(const UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame ? Frame->LatentAction : 0;
}

// The pawn faces where it wants to: its yaw within 2000 of the desired one,
// modulo a turn.
UBOOL IsFacing(const APawn* Pawn)
{
    // Unsigned subtraction and the mask keep the difference within one turn. A desired yaw of 100
    // against a current 65500 gives 136, which counts as facing; 63536 is 65536 - 2000, the same
    // tolerance on the other side.
    const DWORD Delta = ((DWORD)Pawn->DesiredRotation.Yaw - (DWORD)Pawn->Rotation.Yaw) & 0xFFFF;
    return Delta < 2000 || Delta >= 63536;
}

// The desired speed asked for, capped by the pawn's ceiling (0 when that is
// negative).
FLOAT CappedSpeed(const APawn* Pawn, FLOAT Speed)
{
    // Just an upper limit: a speed of 1.0 under a ceiling of 0.6 becomes 0.6, while a negative
    // speed passes through unchanged.
    const FLOAT Ceiling = Pawn->MaxDesiredSpeed > 0.0f ? Pawn->MaxDesiredSpeed : 0.0f;
    return Speed < Ceiling ? Speed : Ceiling;
}

// Runs the point's script at once, before the caller goes on. The handler may take the
// controller's pawn away, and its return value is not used.
void SendMovePreparation(ANavigationPoint* Point, APawn* Pawn)
{
    // The fields must keep the order and types of the script function's parameters, since
    // ProcessEvent receives them as one raw block.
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
    // The preset value stands when the script leaves this optional argument out.
    FLOAT Speed = 1.0f;
    Stack.Step(Stack.Object, &Speed);
    // The argument has no use here but must still be stepped over; otherwise P_FINISH would read
    // the script code from the wrong place.
    INT Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    P_FINISH;
    MoveResult = 0;
    // Without a pawn no wait is started, so the script runs straight on and finds MoveResult at 2.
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
    // Sets MoveTimer from the distance; the poll gives the move up once that timer is below zero.
    Pawn->setMoveTimer(Distance);
    StartLatent(this, POLL_MoveTo);
    Destination = NewDestination;
    // With no actor to look at, the pawn looks at the place it is going to.
    if (!Focus)
        FocalPoint = Destination;
    // Drops a detour left over from an earlier move; if the flag stayed set, the poll would steer
    // to the old adjust point first.
    bAdjusting = 0;
    CurrentPath = nullptr;
    AdjustLoc = Destination;
    // Takes the first steering step right away. Its result is ignored, because arrival is
    // recognised by the poll.
    Pawn->moveToward(Destination, nullptr);
}

void AController::execPollMoveTo(FFrame&, void*)
{
    // A negative MoveTimer means the move has failed, either because its time ran out or because
    // AdjustFromWall set it to -1 to give up.
    if (!Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    // The detour comes first. On reaching AdjustLoc the flag drops and the same poll goes on to
    // the destination; until then the poll stops here.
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
    // The pawn looks at its target unless the script names another actor, so the preset has to be
    // made before the optional argument is read.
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
    // A target that answers with a player pawn gets a fixed 1.2 seconds; for other targets the
    // time follows from the distance.
    if (NewTarget->GetPlayerPawn())
        MoveTimer = 1.2f;
    else
        Pawn->setMoveTimer(Delta.Size());
    Destination = NewTarget->Location;
    // The wait begins before the preparation events below are sent, so if a handler takes the pawn
    // away, the next poll finds none and ends the move with result 2.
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
        // The random offset lets pawns pass a point off its centre. Points that must be reached
        // exactly, points that refuse an offset and the end of the route keep an offset of 0.
        if (Pawn && !Point->bMustReachCentre && !Point->bNoArrivalOffset && Point != RouteGoal)
        {
            // Room is what the path's radius leaves beside the pawn. With a NextPathRadius of 100
            // and a CollisionRadius of 40 it is 60, and the offset falls between 42 and 60. A pawn
            // wider than the path gets 0.
            const FLOAT Room = Pawn->NextPathRadius - Pawn->CollisionRadius;
            Offset = (Room > 0.0f ? Room : 0.0f) * (0.7f + 0.3f * appFrand());
        }
    }
    // A handler may have taken the pawn away.
    if (!Pawn)
        return;
    // A nonzero offset from the script beats the computed one; passing 0 is the same as leaving
    // the argument out.
    if (OffsetArgument != 0.0f)
        Offset = OffsetArgument;
    Pawn->DestinationOffset = Offset;
    // The radius serves one move: it was used for the offset above and is cleared so that the next
    // move does not inherit it.
    Pawn->NextPathRadius = 0.0f;
    // While a preparation is under way the pawn is held back here, and the poll holds it back as
    // well until the flag is cleared.
    if (!bPreparingMove)
        Pawn->moveToward(Destination, MoveTarget);
}

void AController::execPollMoveToward(FFrame&, void*)
{
    // Tested before bPreparingMove, so a move that is still being prepared also fails when its
    // target or pawn is gone or its timer is negative.
    if (!MoveTarget || !Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    if (bPreparingMove)
        return;
    // The same detour rule as in execPollMoveTo, with the target handed along to the steering.
    if (bAdjusting)
    {
        if (Pawn->moveToward(AdjustLoc, MoveTarget) > 0)
            bAdjusting = 0;
        if (bAdjusting)
            return;
    }
    APawn* TargetPawn = MoveTarget->GetPlayerPawn();
    // Read again on each poll because the target may be moving.
    Destination = MoveTarget->Location;
    // A flying pawn aims above the centre of a player's pawn: with a CollisionHeight of 80 the
    // goal is raised by 56.
    if (Pawn->Physics == PHYS_Flying && TargetPawn)
        Destination.Z += 0.7f * MoveTarget->CollisionHeight;
    // Kept so that whatever the steering does to the speed can be undone below when the target is
    // a player's pawn; for other targets the changed speed stays.
    const FLOAT KeptSpeed = Pawn->DesiredSpeed;
    const FVector Goal = Destination;
    if (Pawn->moveToward(Goal, MoveTarget))
        EndLatent(this);
    // The steering step may have let the target go.
    if (!MoveTarget)
        return;
    // Puts the target's plain location back, since the extra height for flying pawns is meant for
    // the steering step alone.
    Destination = MoveTarget->Location;
    if (TargetPawn && Pawn)
        Pawn->DesiredSpeed = KeptSpeed;
}

void AController::execFinishRotation(FFrame& Stack, void*)
{
    P_FINISH;
    // Started without looking at the pawn: with no pawn, or one that already faces the right way,
    // the first poll ends the wait.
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
    // A pawn that is not falling starts no wait, so the script continues at once.
    if (Pawn && Pawn->Physics == PHYS_Falling)
        StartLatent(this, POLL_WaitForLanding);
}

// Result serves as an input here: it points to a FLOAT that is taken off LatentFloat for as long
// as the wait goes on.
void AController::execPollWaitForLanding(FFrame&, void* Result)
{
    if (Pawn && Pawn->Physics != PHYS_Falling)
        EndLatent(this);
    else
        LatentFloat -= *(FLOAT*)Result;
}

void AAIController::execWaitToSeeEnemy(FFrame& Stack, void*)
{
    // The three arguments are read to keep the script stream in step; their values have no effect.
    INT First = 0;
    Stack.Step(Stack.Object, &First);
    INT Second = 0;
    Stack.Step(Stack.Object, &Second);
    FLOAT Third = 1.0f;
    Stack.Step(Stack.Object, &Third);
    P_FINISH;
    if (!Pawn || !Enemy)
        return;
    // Focus turns the pawn toward the enemy, which the poll needs because it also waits until the
    // pawn faces its desired yaw.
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
    // The sighting must be fresh. With LastSeenTime at 10.0, the poll goes on to the facing test
    // at 10.05 but keeps waiting at 10.2. Without a level this test is skipped.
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
    // Just a Sleep is cut short, by making its remaining time negative. WaitForLanding also counts
    // in LatentFloat, so it must not be touched here.
    if (LatentOf(this) == POLL_Sleep)
        LatentFloat = -1.0f;
}

void AController::execEndClimbLadder(FFrame& Stack, void*)
{
    P_FINISH;
    // Applies when the running wait is a MoveToward and its target is a ladder; in other cases the
    // call does nothing.
    if (LatentOf(this) != POLL_MoveToward || !Pawn || !Cast<ALadder>(MoveTarget))
        return;
    // A pawn touching the ladder takes it as its anchor, so the next path search can start from
    // there. The class was checked by the Cast above.
    if (Pawn->IsOverlapping(MoveTarget))
        Pawn->Anchor = (ANavigationPoint*)MoveTarget;
    // MoveResult still holds the 0 written by execMoveToward, so the script sees the move as a
    // success.
    EndLatent(this);
}

void AAIController::AdjustFromWall(FVector HitNormal, AActor* HitActor)
{
    const INT Latent = LatentOf(this);
    // Outside the two move waits nobody polls MoveTimer or AdjustLoc, so a wall hit needs no
    // answer.
    if ((Latent != POLL_MoveTo && Latent != POLL_MoveToward) || !Pawn)
        return;
    // Bumping into a mover that belongs to the move target is part of getting there, so the move
    // is left to run.
    if (MoveTarget && Cast<AMover>(HitActor) && MoveTarget->HasAssociatedLevelGeometry(HitActor))
        return;
    // One detour at a time: hitting a wall during a detour gives up the move, and so does a wall
    // for which PickWallAdjust finds no way round. The timer of -1 makes the next poll end the
    // move with result 2.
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
    // Walks the whole chain, so its cost grows with the number of controllers; without a level the
    // answer is 0.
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
    // Player controllers are kept in a second array as well, and RemoveController has to take them
    // out of both.
    if (APlayerController* Player = Cast<APlayerController>(this))
        Level->PlayerControllers.AddItem(Player);
}

void AController::RemoveController()
{
    if (!Level)
        return;
    // Link points at the pointer that leads to the controller, so the head and a later entry are
    // unlinked in the same way. The removed controller keeps its own nextController, which lets a
    // list walk that is standing on it, as in ShowSelf, carry on.
    for (AController** Link = &Level->ControllerList; *Link; Link = &(*Link)->nextController)
        if (*Link == this)
        {
            *Link = nextController;
            break;
        }
    // Runs even when the controller was not found in the chain, so the array cannot keep a stale
    // entry.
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
    // Compared without regard to case, and consulted by GetKey before the player's bindings when
    // the alternate lookup is asked for.
    const char* Action;
    BYTE Key;
};
const FFixedKey GFixedKeys[] = {
    {"QOIToggleClear", 206},   {"QOIToggleZulu", 207},     {"RoseDesVents_Up", 208},
    {"RoseDesVents_Down", 209}, {"RoseDesVents_Left", 210}, {"RoseDesVents_Right", 211},
};
} // namespace

// A button beyond the table gives an empty string, as button 0 does.
FString APlayerController::GetKeyString(BYTE ControllerButton)
{
    return ControllerButton < ARRAY_COUNT(GControllerButtonTexts) ? FString(GControllerButtonTexts[ControllerButton])
                                                                   : FString();
}

BYTE APlayerController::GetKey(const FString& Action, INT bAlternate)
{
    // Comes before the fixed keys, so a controller without a viewport gets 0, meaning no key, for
    // those actions too.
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
    // The alternate lookup is used so that the actions in GFixedKeys come back with their fixed
    // codes whatever the player has bound.
    const INT Key = GetKey(Action, 1);
    // These two codes take their pictures from the HUD and must be handled before the sheet test,
    // whose range also includes them.
    if (Key == 206 || Key == 207)
    {
        if (!PlayerHUD)
            return -1;
        // The training view shows them where the training box's frame
        // pieces go; the normal view uses the player-button glyphs.
        if (Key == 206)
            return bTraining ? PlayerHUD->m_iTrainingFrameLeft : PlayerHUD->m_iNextPlayerGlyph;
        return bTraining ? PlayerHUD->m_iTrainingFrameRight : PlayerHUD->m_iPrevPlayerGlyph;
    }
    // Bounds the codes before one is used as an index below; a code outside these ranges,
    // including 0 for an unbound action, has no icon.
    const UBOOL bSheetKey = (Key >= 200 && Key <= 215) || Key == 224 || Key == 225 || Key == 232 || Key == 233;
    if (!bSheetKey)
        return -1;
    const INT Slot = Key - KV_KEY_ICON_FIRST;
    if (!bTraining)
        return GHudTextures ? GHudTextures->KeyIcons[Slot] : -1;
    // The training sheet has no icons for the lower buttons and the sticks.
    if (Key >= 212 || !GTrainingTextures)
        return -1;
    // Codes 200 to 205 and 208 to 211 get this far: 206 and 207 were answered by the HUD, and 212
    // and up were turned away just above.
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
    // ParseCommand moves Line past the word it matched, so SetKey receives what follows INPUT. A
    // command that does not start with that word is ignored.
    if (Input && ParseCommand(&Line, "INPUT"))
        Input->SetKey(Line);
}

void APlayerController::execIsKeyDown(FFrame& Stack, void* Result)
{
    P_GET_NAME(KeyName);
    P_FINISH;
    UInput* Input = ViewportInput(Player);
    // A nonzero Key implies that Input exists, which is why the next statement can use Input after
    // testing Key alone.
    const INT Key = Input ? Input->GetKey(*KeyName, 0) : 0;
    // The table has 255 entries: the last key code reads the one below it.
    *(UBOOL*)Result = Key != 0 && Input->KeyDown[Key < IK_MAX ? Key : IK_MAX - 1] != 0;
}

void APlayerController::execConsoleCommand(FFrame& Stack, void* Result)
{
    P_GET_STR(Command);
    P_FINISH;
    FStringOutputDevice Reply;
    // The player's own command handling goes first; the engine is asked when there is no player,
    // and with neither the reply stays empty.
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
    // A signed-in player's name is the gamer tag, which takes the place of the name saved in the
    // configuration.
    if (GSignedInLive && appStricmp(*Option, "Name") == 0)
    {
        *(FString*)Result = GamerTag;
        return;
    }
    FURL Defaults(nullptr);
    // The stored options are read afresh on each call. GetOption is given the name with its equals
    // sign and returns an empty string when the option is not stored.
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
    // The running URL takes the option whether or not it is to be saved, and keeps it even if
    // saving is refused below.
    Engine->CurrentURL.AddOption(*(Option + "=" + Value));
    if (!bSaveDefault)
        return;
    // Control characters include line breaks, which would break up the saved configuration entry.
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
	The player controller: view target, input shaping and moves.
-----------------------------------------------------------------------------*/

namespace
{
void SendPlayerDeltaEvent(UObject* Object, FName Name, FLOAT DeltaSeconds)
{
    struct
    {
        FLOAT DeltaTime;
    } Parms{DeltaSeconds};
    // The event must exist on the object, since the lookup is the checked one; both events sent
    // this way take a single float.
    Object->ProcessEvent(Object->FindFunctionChecked(Name), &Parms);
}

// The walking decision's stick values at full deflection.
constexpr FLOAT RunDeflection = 0.5f;
// How far aim assistance looks, and its square.
constexpr FLOAT AimReach = 3000.0f;
constexpr FLOAT AimReachSquared = AimReach * AimReach;
// Traces of aim assistance: the aim line and the eye-to-eye checks.
constexpr DWORD AimLineFlags = 0x97;
constexpr DWORD AimEyeFlags = 0x286;
// Candidates aim assistance traces at most.
constexpr INT AimRanks = 5;

// Pawn kinds aim assistance never bends toward, and the health state it
// skips.
UBOOL IsAimExempt(const APawn* Pawn)
{
    return Pawn->PawnType == 1 || Pawn->PawnType == 3;
}
constexpr BYTE HealthOutOfFight = 5;
} // namespace

AActor* APlayerController::GetViewTarget()
{
    if (ViewTarget)
        return ViewTarget;
    // A pawn on its way out is passed over for the controller itself. The choice is stored, so
    // later calls return it until ViewTarget is set to something else.
    if (Pawn && !Pawn->bDeleteMe && !Pawn->bPendingDelete)
        ViewTarget = Pawn;
    else
        ViewTarget = this;
    return ViewTarget;
}

void APlayerController::SetViewTarget(AActor* NewViewTarget)
{
    ViewTarget = NewViewTarget;
    // Called for its side effect: if null was just stored, it fills in the pawn or the controller.
    GetViewTarget();
}

UBOOL APlayerController::LocalPlayerController()
{
    return Player && Player->IsA(UViewport::StaticClass());
}

void APlayerController::PlayerTick(FLOAT DeltaTime)
{
    // Input goes first so that the correction and PlayerMove below work with this tick's values.
    if (PlayerInput)
        SendPlayerDeltaEvent(PlayerInput, FName(NAME_PlayerInput), DeltaTime);
    if (bUpdatePosition)
    {
        // A correction has set the position back, so the saved moves that are newer than it are
        // run again. bUpdating marks the replay for code that runs inside it.
        bUpdatePosition = 0;
        bUpdating = 1;
        // MoveAutonomous overwrites both button states with those of the saved move, so the live
        // ones are put back after the replay.
        const BYTE KeptRun = bRun;
        const BYTE KeptDuck = bDuck;
        ASavedMove** Link = &SavedMoves;
        while (ASavedMove* Move = *Link)
        {
            // With CurrentTimeStamp at 5.0, moves stamped 4.9 and 5.0 go to the free list and one
            // stamped 5.1 is replayed. Link stays in place after a removal because it already
            // leads to the next move.
            if (Move->TimeStamp <= CurrentTimeStamp)
            {
                // Acknowledged: back to the free records, cleared.
                *Link = Move->NextMove;
                Move->NextMove = FreeMoves;
                FreeMoves = Move;
                Move->TimeStamp = 0.0f;
                Move->Delta = 0.0f;
                Move->Acceleration = FVector(0, 0, 0);
                Move->bRun = 0;
                Move->bDuck = 0;
                continue;
            }
            MoveAutonomous(Move->Delta, Move->bRun, Move->bDuck, Move->Acceleration, FRotator(0, 0, 0));
            // The replayed move may have destroyed this controller, so nothing of it is touched
            // from here on.
            if (bDeleteMe)
                return;
            Link = &Move->NextMove;
        }
        bUpdating = 0;
        bRun = KeptRun;
        bDuck = KeptDuck;
    }
    static const FName PlayerMove("PlayerMove");
    SendPlayerDeltaEvent(this, PlayerMove, DeltaTime);
}

void APlayerController::MoveAutonomous(FLOAT DeltaTime, INT Run, INT Duck, FVector NewAccel, FRotator DeltaRot)
{
    bRun = Run != 0;
    // On a client (net mode 3) the duck argument is ignored and bDuck keeps its own value.
    if (!Level || Level->NetMode != 3)
        bDuck = Duck != 0;
    // For a locally controlled pawn this may replace the bRun just stored with what the sticks
    // say.
    HandleWalking();

    static const FName PlayerWalking("PlayerWalking"), ProcessMove("ProcessMove"), HeadBone("Kv PonyTail1");
    const FStateFrame* Frame = GetStateFrame();
    // In the PlayerWalking state the native version is called directly; other states go through
    // their script's ProcessMove.
    if (Frame && Frame->StateNode && Frame->StateNode->GetFName() == PlayerWalking)
        NativeProcessMoveImpl(DeltaTime, NewAccel, DeltaRot);
    else
    {
        struct
        {
            FLOAT DeltaTime;
            FVector NewAccel;
            FRotator DeltaRot;
        } Parms{DeltaTime, NewAccel, DeltaRot};
        ProcessEvent(FindFunctionChecked(ProcessMove), &Parms);
    }
    // The move's handlers may have destroyed the controller or its pawn.
    if (bDeleteMe)
        return;
    if (Pawn && Pawn->bDeleteMe)
        return;
    (Pawn ? (AActor*)Pawn : (AActor*)this)->AutonomousPhysics(DeltaTime);
    // Tested again because the physics step can also cost the controller its pawn.
    if (!Pawn || Pawn->bDeleteMe)
        return;

    if (Level && Level->NetMode == 3)
    {
        // On a client the eyes follow the head bone of the pawn's skeleton.
        USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Pawn->Mesh);
        USkeletalMeshInstance* Instance =
            Skeletal ? Cast<USkeletalMeshInstance>(Skeletal->MeshGetInstance(Pawn)) : nullptr;
        const INT Bone = Instance ? Instance->MatchRefBone(HeadBone) : INDEX_NONE;
        // If the mesh is not skeletal or lacks the bone, EyeLocation keeps its former value.
        if (Bone >= 0)
            Pawn->EyeLocation = Instance->GetBoneCoords(Bone, 1).Origin;
        return;
    }
    // Away from a client the eyes sit at a fixed height above the pawn's location, without a look
    // at the skeleton.
    Pawn->EyeLocation = Pawn->Location + FVector(0, 0, Pawn->bIsCrouched ? 40.0f : 70.0f);
    if (Pawn->bIsPeeking)
    {
        // Works on a copy, so the pawn itself does not turn. The yaw is shifted by 16384, a
        // quarter turn, with the sign set by the side of the peek, and the eyes move 50 units
        // along the resulting axis.
        FRotator Side = Pawn->Rotation;
        Side.Yaw += Pawn->bPeekLeft ? -16384 : 16384;
        Pawn->EyeLocation += FVector(0, 1, 0).TransformVectorBy(GMath.IdentityCoords / Side) * 50.0f;
    }
}

void APlayerController::HandleWalking()
{
    if (bNoWalkUpdate || !Pawn)
        return;
    // The sticks count just for a locally controlled pawn; for others bRun stays as MoveAutonomous
    // set it and still decides bIsWalking below.
    if (Pawn->IsLocallyControlled())
    {
        Pawn->AnalogWalkRate = 255;
        // Without a game info (a client) the pad's own sticks count.
        const AGameInfo* Game = Level ? Level->Game : nullptr;
        const UBOOL bOwnSticks = Game && Game->bPerControllerSticks;
        const FLOAT Strafe = std::fabs(bOwnSticks ? aStrafeStick : GStrafeJoystick);
        const FLOAT Forward = std::fabs(bOwnSticks ? aMoveStick : GMoveJoystick);
        const FLOAT Threshold = GGameplaySettings ? GGameplaySettings->WalkThreshold : 0.0f;
        // Walking needs both sticks below the threshold, and at least one of them below 0.5; the
        // remaining cases run. Without settings the threshold is 0, which no absolute value is
        // below, so the division by it is not reached.
        if (Strafe >= RunDeflection && Forward >= RunDeflection)
            bRun = 1;
        else if (Strafe < Threshold && Forward < Threshold)
        {
            bRun = 0;
            // The stronger stick sets the pace. With a threshold of 0.8 and sticks at 0.2 and 0.4,
            // the deflection is 0.5 and the rate 127.
            const FLOAT Deflection = std::clamp(std::max(Strafe, Forward) / Threshold, 0.0f, 1.0f);
            Pawn->AnalogWalkRate = (BYTE)(255.0f * Deflection);
        }
        else
            bRun = 1;
    }
    Pawn->bIsWalking = !bRun;
}

void UPlayerInput::DealWithPlayerInputEvent(FLOAT DeltaTime)
{
    APlayerController* Controller = Cast<APlayerController>(GetOuter());
    if (!Controller)
        return;
    static const FLOAT FrameSeconds = 1.0f / 60.0f;
    // The time step counted in sixtieths of a second: 1/30 second gives 2. Axis values therefore
    // add up alike at different frame rates.
    const FLOAT Frames = DeltaTime / FrameSeconds;
    Controller->aCrossAxis *= Frames;
    Controller->aLookUp *= Frames * Controller->InputSensitivity;
    Controller->aTurn *= Frames * Controller->InputSensitivity;
    Controller->aSideAxis *= Frames;

    // Read after the scaling above, so the comparisons with TurnMax below use scaled values.
    const FLOAT Turn = Controller->aTurn;
    const FLOAT Cross = Controller->aCrossAxis;
    if (Turn > 0.0f)
    {
        // The ramp grows by 3 a second and is full after a third of a second. Coming from the
        // opposite direction resets it and the hold, so the first tick after a reversal turns by
        // nothing.
        if (TurnDirection >= 0)
            TurnRamp = std::min(TurnRamp + 3.0f * DeltaTime, 1.0f);
        else
            TurnRamp = TurnHold = 0.0f;
        // Keeping the stick near its limit, without much cross axis, builds the hold up over one
        // second. The exact comparison works because the ramp is clamped to 1.0 itself.
        if (TurnRamp == 1.0f && Turn > 0.9f * TurnMax && Cross < 0.05f * TurnMax)
            TurnHold = std::min(TurnHold + DeltaTime, 1.0f);
        else
            TurnHold = 0.0f;
        TurnDirection = 1;
    }
    else if (Turn < 0.0f)
    {
        if (TurnDirection >= 0)
            TurnRamp = TurnHold = 0.0f;
        else
            TurnRamp = std::min(TurnRamp + 3.0f * DeltaTime, 1.0f);
        if (TurnRamp == 1.0f && Turn < -0.95f * TurnMax && Cross < 0.05f * TurnMax)
            TurnHold = std::min(TurnHold + DeltaTime, 1.0f);
        else
            TurnHold = 0.0f;
        TurnDirection = -1;
    }
    else
    {
        // With the stick at rest the ramp drains twice as fast as it grew. TurnDirection is kept,
        // so turning the same way again soon resumes from what is left.
        TurnRamp = std::max(TurnRamp - 6.0f * DeltaTime, 0.0f);
        TurnHold = 0.0f;
    }
    // Ramp and hold are both between 0 and 1, so the turn is scaled by up to 1 during the ramp and
    // by up to 2 after a full hold.
    Controller->aTurn *= TurnHold + TurnRamp;
    Controller->aLookUp = -Controller->aLookUp;
    Controller->HandleWalking();
}

void APlayerController::NativeServerMove(FLOAT TimeStamp, FVector InAccel, FVector ClientLoc, INT Run, INT Duck,
                                         INT KeepLocation, INT View, INT PawnView, AActor* InViewTraceActor,
                                         INT InViewTraceItem, FVector InViewTraceNormal, FVector InViewTraceLocation,
                                         BYTE OldTimeDelta, INT OldAccel)
{
    // The view trace is stored before the time test, so it is taken even from a message whose move
    // is dropped.
    ViewTraceActor = InViewTraceActor;
    ViewTraceItem = InViewTraceItem;
    ViewTraceNormal = InViewTraceNormal;
    ViewTraceLocation = InViewTraceLocation;
    // Move times must rise: a repeated or late message would otherwise move the pawn twice for the
    // same time.
    if (TimeStamp <= CurrentTimeStamp || !Level || !XLevel)
        return;
    // Taken before the moves below, as the starting point for the velocity at the end.
    const FVector OldLoc = Pawn ? Pawn->Location : Location;

    if (OldTimeDelta)
    {
        // The message repeats the move before it in the compact form: a
        // signed 9-bit and two 8-bit acceleration steps of 20, run and duck.
        const FLOAT OldTimeStamp = TimeStamp - OldTimeDelta / 500.0f - 0.001f;
        // The older move is replayed just when its own message did not arrive. OldTimeDelta counts
        // in 1/500 second, so 50 places it 0.101 seconds before this move, including the extra
        // millisecond.
        if (CurrentTimeStamp < OldTimeStamp - 0.001f)
        {
            // Made unsigned so that the shifts bring in zeros. In an 8-bit step the top bit is the
            // sign: 3 gives 60, and 131 gives -60.
            const DWORD Bits = (DWORD)OldAccel;
            auto Step = [](DWORD V) { return V <= 127 ? (FLOAT)V : -(FLOAT)(V - 128); };
            const FVector Accel(Step(Bits >> 23) * 20.0f, Step((Bits >> 15) & 0xFF) * 20.0f,
                                Step((Bits >> 7) & 0xFF) * 20.0f);
            MoveAutonomous(OldTimeStamp - CurrentTimeStamp, (Bits >> 6) & 1, (Bits >> 5) & 1, Accel,
                           FRotator(0, 0, 0));
            if (bDeleteMe)
                return;
            // Moves the clock up to the replayed move, so the time it covered is not counted again
            // below.
            CurrentTimeStamp = OldTimeStamp;
        }
    }

    // InAccel arrives in tenths: 2048 stands for 204.8.
    const FVector Accel = InAccel * 0.1f;
    FLOAT DeltaTime = TimeStamp - CurrentTimeStamp;
    if (ServerTimeStamp > 0.0f)
    {
        // Sums up how far client time outruns level time, with one percent of slack. A 0.11 second
        // move during 0.1 seconds of level time adds 0.009. The first move has no earlier
        // ServerTimeStamp and is not measured.
        TimeMargin += DeltaTime - 1.01f * (Level->TimeSeconds - ServerTimeStamp);
        if (TimeMargin > MaxTimeMargin)
        {
            // The client runs ahead of the level: the move takes no time.
            TimeMargin -= DeltaTime;
            // A margin still at 0.5 or more after the refund tightens the limit to 0.5; below that
            // the limit goes back to 1.0.
            MaxTimeMargin = TimeMargin < 0.5f ? 1.0f : 0.5f;
            DeltaTime = 0.0f;
        }
    }
    // Both clocks advance even when the move was reduced to no time, so the refused time cannot be
    // claimed by the next move.
    CurrentTimeStamp = TimeStamp;
    ServerTimeStamp = Level->TimeSeconds;

    // View words: pitch and yaw in halves (the quotient and the remainder
    // of a division by 32768, rounded toward zero).
    const INT ViewPitch = (View / 32768) * 2;
    // For example, a View of 163848192 is 5000 * 32768 + 8192 and gives pitch 10000 and yaw 16384.
    const INT ViewYaw = (View - (View / 32768) * 32768) * 2;
    FCheckResult Hit(1.0f);
    // A move of zero length is used to set the rotation. It can run handlers, which is why the
    // controller is tested afterwards.
    XLevel->MoveActor(this, FVector(0, 0, 0), FRotator(ViewPitch, ViewYaw, 0), Hit);
    if (bDeleteMe)
        return;

    FRotator DeltaRot(0, 0, 0);
    if (Pawn)
    {
        Pawn->RotationOffset = FRotator((PawnView / 32768) * 2, (PawnView & 0x7FFF) * 2, 0);
        // The pitch limit for the pawn's body doubles while it is flying; the controller's own
        // view is not limited here.
        const INT Limit = RotationRate.Pitch * (Pawn->Physics == PHYS_Flying ? 2 : 1);
        INT Pitch = ViewPitch;
        // Angles above 32768 look down, so the band to cut lies in the middle. With a limit of
        // 16000, 20000 becomes 16000, 40000 becomes 49536 and 60000 stays.
        if (Pitch > Limit && Pitch < 65536 - Limit)
            Pitch = Pitch < 32768 ? Limit : 65536 - Limit;
        const FRotator PawnRotation(Pitch, ViewYaw, 0);
        XLevel->MoveActor(Pawn, FVector(0, 0, 0), PawnRotation, Hit);
        if (bDeleteMe)
            return;
        // What the pitch limit kept from the pawn shows up here as the difference between the
        // controller's view and the pawn's body.
        DeltaRot = FRotator(Rotation.Pitch - PawnRotation.Pitch, Rotation.Yaw - PawnRotation.Yaw,
                            Rotation.Roll - PawnRotation.Roll);
    }

    // A paused level or a move without time skips the physics, but the view has been turned and
    // the clocks have been advanced.
    if (!Level->Pauser && DeltaTime > 0.0f)
    {
        MoveAutonomous(DeltaTime, Run, Duck, Accel, DeltaRot);
        if (bDeleteMe)
            return;
    }

    if (Pawn && !Pawn->bDeleteMe && !KeepLocation)
    {
        // The client's location is the truth; a move of no duration gives
        // no speed.
        Pawn->Velocity = DeltaTime > 0.0f ? (ClientLoc - OldLoc) / DeltaTime : FVector(0, 0, 0);
        // Height changes between the two locations do not count as speed.
        Pawn->Velocity.Z = 0.0f;
        Pawn->bServerMovePending = 0;
        // The batched move keeps the collision hash in step with the pawn.
        XLevel->MoveActorStart(Pawn);
        // The step is measured from where MoveAutonomous left the pawn, not from OldLoc, so the
        // pawn is brought to the client's location from there.
        XLevel->MoveActorPS2(Pawn, ClientLoc - Pawn->Location, Hit);
        XLevel->MoveAttachedEnd(Pawn);
    }
}

/*-----------------------------------------------------------------------------
	Aim assistance.
-----------------------------------------------------------------------------*/

FRotator APlayerController::SmoothedAim(FRotator R)
{
    // The pitch of the aim passed in is discarded for the controller's own, so aim help can change
    // the yaw but not the pitch.
    R.Pitch = Rotation.Pitch;
    AimDirection = R.Vector();
    // The lock follows AimTarget, so callers must settle AimTarget before they call this.
    bAimTargetLocked = AimTarget != nullptr;
    return R;
}

namespace
{
// The switch of the level's rules: the game info's in a standalone level,
// the replicated one elsewhere; off when the level has neither.
UBOOL IsAimAssistOff(const APlayerController* Controller)
{
    const ALevelInfo* Info = Controller->Level;
    // In a standalone level without a game info, aim help counts as off.
    if (Info && Info->NetMode == 0)
        return !Info->Game || Info->Game->bNoAimAssist;
    return !Controller->GameReplicationInfo || Controller->GameReplicationInfo->bNoAimAssist;
}

// Where a pawn's eyes are for the aim checks.
FVector AimEye(APawn* Pawn)
{
    // Takes just the height from the script's answer and drops its sideways part, unlike EyesOf,
    // which uses the whole offset.
    struct
    {
        FVector ReturnValue;
    } Parms{FVector(0, 0, 0)};
    static const FName EyePosition("EyePosition");
    Pawn->ProcessEvent(Pawn->FindFunctionChecked(EyePosition), &Parms);
    return Pawn->Location + FVector(0, 0, Parms.ReturnValue.Z);
}

// Score is the cosine of the angle between the aim line and the candidate, so 1 is dead ahead;
// Distance is measured from the start of the trace.
struct FAimCandidate
{
    APawn* Pawn;
    FLOAT Score;
    FLOAT Distance;
};
} // namespace

// Traces the aim line first. If it hits a pawn, that pawn is the target; otherwise the
// controllers' pawns are ranked by closeness to the line and the best one in sight is taken. The
// result turns toward the target sideways but keeps the player's own height.
FRotator APlayerController::AdjustAimForDisplay(FVector StartTrace)
{
    if (!Pawn || !XLevel || !Level)
    {
        AimTarget = nullptr;
        return SmoothedAim(Rotation);
    }
    const FRotator AimRot(Rotation.Pitch + Pawn->RotationOffset.Pitch, Rotation.Yaw + Pawn->RotationOffset.Yaw,
                          Rotation.Roll + Pawn->RotationOffset.Roll);
    const FVector Dir = AimRot.Vector();

    FLOAT Dist;
    FLOAT AimZ;
    FCheckResult Hit(1.0f);
    // SingleLineCheck returns zero when something is in the way, so this branch is for a line that
    // ends at an actor which can be shot.
    if (!XLevel->SingleLineCheck(Hit, Pawn, StartTrace + Dir * AimReach, StartTrace, AimLineFlags) && Hit.Actor &&
        Hit.Actor->bProjTarget)
    {
        APawn* HitPawn = Cast<APawn>(Hit.Actor);
        if (!HitPawn || IsAimExempt(HitPawn))
            return SmoothedAim(Rotation);
        if (IsAimAssistOff(this))
        {
            // With aim help off, the target is still recorded while the aim stays as the player
            // holds it.
            AimTarget = HitPawn;
            return SmoothedAim(Rotation);
        }
        if (HitPawn->HealthState == HealthOutOfFight)
            return SmoothedAim(Rotation);
        AimTarget = HitPawn;
        Dist = (HitPawn->Location - Pawn->Location).Size();
        AimZ = Hit.Location.Z;
    }
    else
    {
        const UKvGameplaySettings* Settings = GGameplaySettings;
        // The cosine a candidate must exceed, taken from the zoomed or the unzoomed setting.
        // Without settings it is 1, the cosine of a perfect aim, so there is no cone to speak of.
        const FLOAT Cone =
            Settings ? (DesiredFOV == DefaultFOV ? Settings->AimConeNormal : Settings->AimConeZoomed) : 1.0f;
        const AGameInfo* Game = Level->Game;
        FAimCandidate Ranks[AimRanks];
        INT Ranked = 0;
        for (AController* C = Level->ControllerList; C; C = C->nextController)
        {
            APawn* Other = C->Pawn;
            // Candidates must have been drawn within the last second, which keeps the aim from
            // bending toward pawns the player has not had on screen. Without a game info nobody
            // qualifies. bNoAimAtPlayers applies when both sides have replication info.
            if (C == this || !Other || Other->HealthState == HealthOutOfFight ||
                Level->TimeSeconds - Other->LastRenderTime >= 1.0f || IsAimExempt(Other) || !Game ||
                Game->bNoAimAssist || (PlayerReplicationInfo && C->PlayerReplicationInfo && Game->bNoAimAtPlayers))
                continue;
            const FVector ToOther = Other->Location - StartTrace;
            const FLOAT Dot = Dir | ToOther;
            const FLOAT DistSquared = ToOther.SizeSquared();
            // Rejects what lies behind the start; since a zero distance gives a zero Dot, it also
            // guards the division below. The range test is put off while the field of view is
            // still changing, but a chosen target beyond AimReach is refused later.
            if (Dot <= 0.0f || (DistSquared >= AimReachSquared && FieldOfView == DesiredFOV))
                continue;
            const FLOAT Distance = appSqrt(DistSquared);
            // A pawn 1000 units ahead and 100 to the side scores about 0.995.
            const FLOAT Score = Dot / Distance;
            if (Score <= Cone)
                continue;
            INT At = 0;
            // Finds the place in descending order; equal scores go behind the ones already there.
            while (At < Ranked && Score <= Ranks[At].Score)
                At++;
            if (At == AimRanks)
                continue;
            // Shifts the weaker entries down by one. The start index is capped, so with five
            // ranked and a new second place, entries 1 to 3 move to 2 to 4 and the old last one
            // drops out.
            for (INT i = std::min(Ranked, (INT)AimRanks - 1); i > At; i--)
                Ranks[i] = Ranks[i - 1];
            Ranks[At] = {Other, Score, Distance};
            Ranked = std::min(Ranked + 1, (INT)AimRanks);
        }

        AimTarget = nullptr;
        Dist = 0.0f;
        if (Ranked)
        {
            const FVector Eye = AimEye(Pawn);
            for (INT i = 0; i < Ranked; i++)
            {
                FCheckResult EyeHit(1.0f);
                // A nonzero result means a clear line between the eyes. The ranks run from best to
                // worst, so the first visible one wins and the remaining traces are saved.
                if (XLevel->SingleLineCheck(EyeHit, this, AimEye(Ranks[i].Pawn), Eye, AimEyeFlags))
                {
                    AimTarget = Ranks[i].Pawn;
                    Dist = Ranks[i].Distance;
                    break;
                }
            }
        }
        if (!AimTarget || Dist > AimReach)
        {
            ViewDirection = Rotation.Vector();
            return SmoothedAim(Rotation);
        }
        // The height the player's own line reaches at the target's distance.
        AimZ = StartTrace.Z + Dist * Dir.Z;
    }

    // The point at Dist from the start, in the direction of the target's centre, used to compare
    // heights with the aim line.
    const FVector P = StartTrace + (AimTarget->Location - StartTrace).SafeNormal() * Dist;
    // The aim must pass within the target's height plus radius: with 80 and 35, a vertical miss of
    // 115 or more drops the target.
    if (std::fabs(P.Z - AimZ) >= AimTarget->CollisionHeight + AimTarget->CollisionRadius)
    {
        AimTarget = nullptr;
        return SmoothedAim(Rotation);
    }
    // Changing from one target to another restarts the lock time.
    if (bAimTargetLocked && LastAimTarget && LastAimTarget != AimTarget)
    {
        bAimTargetLocked = 0;
        AimLockTime = 0;
    }
    return SmoothedAim(FVector(P.X - StartTrace.X, P.Y - StartTrace.Y, AimZ - StartTrace.Z).Rotation());
}

/*-----------------------------------------------------------------------------
	Player controller natives.
-----------------------------------------------------------------------------*/

void APlayerController::execMoveAutonomous(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaTime);
    P_GET_INT(Run);
    P_GET_INT(Duck);
    P_GET_VECTOR(NewAccel);
    P_GET_ROTATOR(DeltaRot);
    P_FINISH;
    MoveAutonomous(DeltaTime, Run, Duck, NewAccel, DeltaRot);
}

void APlayerController::execHandleWalking(FFrame& Stack, void*)
{
    P_FINISH;
    HandleWalking();
}

void APlayerController::execNativeServerMove(FFrame& Stack, void*)
{
    // The arguments are read in the order the script function declares them, so a change to that
    // order must be made on both sides.
    P_GET_FLOAT(TimeStamp);
    P_GET_VECTOR(InAccel);
    P_GET_VECTOR(ClientLoc);
    P_GET_INT(Run);
    P_GET_INT(Duck);
    P_GET_INT(KeepLocation);
    P_GET_INT(View);
    P_GET_INT(PawnView);
    P_GET_OBJECT(AActor, InViewTraceActor);
    P_GET_INT(InViewTraceItem);
    P_GET_VECTOR(InViewTraceNormal);
    P_GET_VECTOR(InViewTraceLocation);
    P_GET_BYTE(OldTimeDelta);
    P_GET_INT(OldAccel);
    P_FINISH;
    NativeServerMove(TimeStamp, InAccel, ClientLoc, Run, Duck, KeepLocation, View, PawnView, InViewTraceActor,
                     InViewTraceItem, InViewTraceNormal, InViewTraceLocation, OldTimeDelta, OldAccel);
}

void APlayerController::execAdjustAimForDisplay(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(StartTrace);
    P_FINISH;
    *(FRotator*)Result = AdjustAimForDisplay(StartTrace);
}

void APlayerController::execSetViewTarget(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewViewTarget);
    P_FINISH;
    SetViewTarget(NewViewTarget);
}

void UPlayerInput::execDealWithPlayerInputEvent(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    DealWithPlayerInputEvent(DeltaTime);
}

/*-----------------------------------------------------------------------------
	Sight and hearing.
-----------------------------------------------------------------------------*/

namespace
{
// Sends a probe event with one object parameter, asking the probe mask again
// right before (a handler run earlier may have changed the state); a class
// without the event hears nothing.
void SendProbe(AController* Receiver, FName Event, UObject* Param)
{
    UFunction* Function = IsProbed(Receiver, Event) ? Receiver->FindFunction(Event) : nullptr;
    if (!Function)
        return;
    struct
    {
        UObject* Param;
    } Parms{Param};
    Receiver->ProcessEvent(Function, &Parms);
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
    // A null Enemy or Pawn also fails this test, so the event is sent in those cases as well as
    // when the view is blocked.
    if (Enemy && Pawn && Pawn->KvLineOfSightTo(Enemy, 0))
        return;
    const FName Event(NAME_EnemyNotVisible);
    if (UFunction* Function = IsProbed(this, Event) ? FindFunction(Event) : nullptr)
        ProcessEvent(Function, nullptr);
}

// Reports this controller's pawn to the other controllers whose pawns can see it, by sending them
// SeePlayer.
void AController::ShowSelf()
{
    if (!Pawn || !XLevel || !Level)
        return;
    const FName SeePlayer(NAME_SeePlayer);
    for (AController* C = Level->ControllerList; C;)
    {
        // At least one of the pair must be a player, and the other's SightCounter must have run
        // below zero. The sight check stands last because it costs the most.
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
    // For example, an equally loud noise of the same type 30 units away and 0.1 seconds later is
    // dropped; 2500 is 50 units squared. A louder one, or one of a higher type, goes through.
    const FLOAT Now = XLevel->TimeSeconds;
    // A repeat of the maker's last noise, no louder, from nearly the same
    // place, reaches nobody.
    if (Now < Maker->NoiseTime + 0.2f && Maker->NoiseType >= NoiseType && Loudness <= Maker->NoiseLoudness &&
        (Maker->NoiseLocation - Location).SizeSquared() < 2500.0f)
        return;
    // Remembered before the listeners are asked, so the noise counts for the repeat test even if
    // nobody hears it, and also for noises made by the handlers below.
    Maker->NoiseTime = Now;
    Maker->NoiseLocation = Location;
    Maker->NoiseLoudness = Loudness;
    Maker->NoiseType = NoiseType;
    const FName HearNoise(NAME_HearNoise);
    for (AController* C = Level->ControllerList; C;)
    {
        // The maker's controller is left out except for its own noise type. The probe is asked
        // before CanHear to save that work, and again after it because CanHear can run script that
        // changes the listener's state.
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
        // Read after the event so that list changes made by the handler are respected.
        C = C->nextController;
    }
}

UBOOL AController::CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* Other, INT, INT)
{
    if (!bHearNoises || !Other || !Other->Instigator || !Other->Instigator->Controller || !Pawn)
        return 0;
    const FLOAT DistSq = (Pawn->Location - NoiseLoc).SizeSquared();
    // Loudness is compared with a squared distance, so 250000 carries 500 units.
    if (Loudness < DistSq)
        return 0;
    const INT MyZone = Pawn->Region.ZoneNumber;
    const INT TheirZone = Other->Region.ZoneNumber;
    // Being in the same zone is enough, whatever stands between, and it also satisfies pawns that
    // hear adjacent zones.
    if ((Pawn->bSameZoneHearing || Pawn->bAdjacentZoneHearing) && Pawn->Region.Zone == Other->Region.Zone)
        return 1;
    // Zone numbers outside the table connect nowhere.
    UModel* Model = XLevel ? XLevel->Model : nullptr;
    if (Pawn->bAdjacentZoneHearing && Model && MyZone >= 0 && MyZone < UModel::MAX_ZONES && TheirZone >= 0 &&
        TheirZone < UModel::MAX_ZONES && Model->Zones[MyZone].Connectivity.Contains(TheirZone))
        return 1;
    if (!Pawn->bLOSHearing)
        return 0;
    // A nonzero line check means nothing blocks the way from the ears to the noise; without a
    // level model there is nothing to block it.
    if (!Model || Model->FastLineCheck(EyesOf(Pawn), NoiseLoc))
        return 1;
    // Through a wall the noise must be four times as loud, which halves its reach: 250000 carries
    // just under 250 units.
    return Pawn->bMuffledHearing && Loudness > 4.0f * DistSq;
}

void APlayerController::CheckHearSound(AActor* SoundMaker, INT Id, USound* Sound, FVector, FLOAT, INT)
{
    // Called to fill in ViewTarget before the script event runs; the result itself is not needed.
    GetViewTarget();
    struct
    {
        AActor* SoundMaker;
        USound* Sound;
        // The event takes a byte, so the id is cut to its low eight bits: 300 arrives as 44.
        BYTE Id;
    } Parms{SoundMaker, Sound, (BYTE)(Id & 0xFF)};
    ProcessEvent(FindFunctionChecked(FName("ClientHearSound")), &Parms);
}

/*-----------------------------------------------------------------------------
	Path natives and the choice of the next move target.
-----------------------------------------------------------------------------*/

namespace
{
// The route starts one top-level SetPath and its nested re-plans consider;
// shared by every controller (requests never overlap).
AActor* GChosenStarts[4] = {};

// The route request shared by the path natives: the next move target, or
// null.
AActor* RequestPath(AController* C, AActor* Goal, FVector Point, INT bClearPaths)
{
    if (!C->Pawn)
        return nullptr;
    // Clears what an earlier move was preparing, so an old preparation cannot hold back the move
    // this request leads to.
    C->PendingMoveActor = nullptr;
    C->bPreparingMove = 0;
    // A result of 0 or less means no route was found; otherwise SetPath turns the found route into
    // its next step.
    if (C->Pawn->findPathToward(Goal, Point, nullptr, bClearPaths, 0.0f) > 0.0f)
        return C->SetPath(1);
    return nullptr;
}

// The actor a navigation point's script offers in place of itself; null
// without an answer.
AActor* SpecialHandling(AActor* Start, APawn* Pawn)
{
    static const FName SpecialHandlingName("SpecialHandling");
    UFunction* Function = Start->FindFunction(SpecialHandlingName);
    // A point whose script has no such function simply makes no offer.
    if (!Function)
        return nullptr;
    struct
    {
        APawn* Other;
        AActor* ReturnValue;
    } Parms{Pawn, nullptr};
    Start->ProcessEvent(Function, &Parms);
    return Parms.ReturnValue;
}
} // namespace

FLOAT FindRandomPath(ANavigationPoint* Node, APawn*, FLOAT)
{
    // Points marked as search goals weigh at least 1000, far above the 0 to 1 of the others, so a
    // marked point wins over unmarked ones and chance decides between equals.
    return appFrand() + (Node->bSearchGoal ? 1000.0f : 0.0f);
}

AActor* AController::FindPath(FVector Point, AActor* Goal, INT bClearPaths)
{
    return RequestPath(this, Goal, Goal ? FVector(0, 0, 0) : Point, bClearPaths);
}

// Chooses the next move target from the first entry of the found route. The top call (bInitialPath
// 1) resets the seen starts and may resume an intermediate goal; nested calls (0) record the goal
// just searched for. GoalList remembers up to four goals, and GChosenStarts keeps the recursion
// finite.
AActor* AController::SetPath(INT bInitialPath)
{
    AActor* Start = RouteCache[0];
    if (!Pawn || !Pawn->ValidAnchor())
        return Start;
    if (bInitialPath)
    {
        for (AActor*& Chosen : GChosenStarts)
            Chosen = nullptr;
        // A new route goal makes the remembered detours worthless, so the list starts again with
        // that goal alone.
        if (GoalList[0] != RouteGoal)
        {
            GoalList[0] = RouteGoal;
            GoalList[1] = GoalList[2] = GoalList[3] = nullptr;
        }
        else if (GoalList[1])
        {
            // The latest intermediate goal first.
            INT Last = 3;
            // The scan stops at index 1 at the latest, because GoalList[1] was just found to be
            // set.
            while (!GoalList[Last])
                Last--;
            AActor* Goal = GoalList[Last];
            // A goal within direct reach is struck off and returned at once, without another
            // search.
            if (Pawn->actorReachable(Goal, 0, 0))
            {
                GoalList[Last] = nullptr;
                return Goal;
            }
            // The new search has replaced the route, so the nested call reads the first step
            // toward the intermediate goal.
            if (Pawn->findPathToward(Goal, Goal->Location, nullptr, 1, 0.0f) > 0.0f)
                Start = SetPath(0);
        }
    }
    else
    {
        INT i = 0;
        // Adds the goal in the first free slot: a list of A alone with route goal B becomes A, B.
        // A goal already listed, or a full list, changes nothing.
        while (i < 4 && GoalList[i] && GoalList[i] != RouteGoal)
            i++;
        if (i < 4 && !GoalList[i])
            GoalList[i] = RouteGoal;
    }
    // A start seen before, or a fifth one, ends the choice with it.
    INT Slot = 0;
    while (Slot < 4 && GChosenStarts[Slot] && GChosenStarts[Slot] != Start)
        Slot++;
    if (Slot == 4 || GChosenStarts[Slot] == Start)
        return Start;
    // Recorded before the script is asked, so two points that send the pawn to each other end the
    // recursion when a start comes up again.
    GChosenStarts[Slot] = Start;
    if (!Start)
        return nullptr;
    static const FName SpecialHandlingName("SpecialHandling");
    // A full goal list allows no further detour, because there would be no slot left to remember
    // it.
    if (IsProbed(Start, SpecialHandlingName) && bCanDoSpecial && !GoalList[3])
    {
        AActor* Other = SpecialHandling(Start, Pawn);
        // Naming the point itself means no detour. The pawn is tested again because the script
        // just ran.
        if (Other && Other != Start && Pawn)
        {
            if (Pawn->actorReachable(Other, 0, 0))
                Start = Other;
            else if (Pawn->findPathToward(Other, Other->Location, nullptr, 1, 0.0f) > 0.0f)
                Start = SetPath(0);
        }
    }
    return Start;
}

void AController::execFindPathTo(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_GET_INT_OPTX(bClearPaths, 1);
    P_FINISH;
    *(AActor**)Result = RequestPath(this, nullptr, Point, bClearPaths);
}

void AController::execFindPathToward(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Goal);
    P_GET_INT_OPTX(bClearPaths, 1);
    P_FINISH;
    *(AActor**)Result = Goal ? RequestPath(this, Goal, FVector(0, 0, 0), bClearPaths) : nullptr;
}

void AController::execFindPathTowardNearest(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UClass, GoalClass);
    P_FINISH;
    *(AActor**)Result = nullptr;
    if (!GoalClass || !Pawn)
        return;
    // Clearing comes before the marking, and the request below passes 0 for bClearPaths, so the
    // marks stand during the search.
    Pawn->clearPaths();
    UBOOL bMarked = 0;
    // Compares the exact class, so points of a class derived from GoalClass are not marked.
    for (ANavigationPoint* N = Level ? Level->NavigationPointList : nullptr; N; N = N->NextNavigationPoint)
        if (N->GetClass() == GoalClass)
        {
            N->bSearchGoal = 1;
            bMarked = 1;
        }
    // With no point of that class in the level, the search is skipped and the answer stays None.
    if (bMarked)
        *(AActor**)Result = RequestPath(this, nullptr, FVector(0, 0, 0), 0);
}

void AController::execFindRandomDest(FFrame& Stack, void* Result)
{
    P_GET_UBOOL_OPTX(bClearPaths, 1);
    P_FINISH;
    // Without a pawn the answer is None (the script reads the result).
    *(ANavigationPoint**)Result = nullptr;
    if (!Pawn)
        return;
    if (bClearPaths)
        Pawn->clearPaths();
    // FindRandomPath weighs the points by chance. The answer is the end of the route, not its next
    // step as in the other path natives, and None if that end is not a navigation point.
    if (Pawn->findPathToward(nullptr, FVector(0, 0, 0), &FindRandomPath, 1, 0.0f) > 0.0f)
        *(ANavigationPoint**)Result = Cast<ANavigationPoint>(RouteGoal);
}

void AController::execpointReachable(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    *(UBOOL*)Result = Pawn ? Pawn->pointReachable(Point, 0) : 0;
}

void AController::execactorReachable(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Other);
    P_FINISH;
    *(UBOOL*)Result = Other && Pawn ? Pawn->actorReachable(Other, 0, 0) : 0;
}

void AController::execClearPaths(FFrame& Stack, void*)
{
    P_FINISH;
    if (Pawn)
        Pawn->clearPaths();
}
