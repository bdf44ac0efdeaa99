// Controllers: AController with its latent-move record, the AI and player
// controllers and the camera.
#pragma once

#include "world/XnActor.h"

class UPlayer;
class UPlayerInput;
class AHUD;
class ASavedMove;
class AGameReplicationInfo;
class APlayerReplicationInfo;
class USound;

// A pawn's state as the radar shows it: the controller's frame tick refreshes
// its radar location; the game fills the rest.
class AKvPawnReplicationInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AKvPawnReplicationInfo, AActor, 0, Engine)
public:
    enum { PAWN_Alive = 2 };

    BYTE PawnState;
    BYTE RadarUpdateCount;
    FLOAT LastRadarUpdateTime;
    FVector RadarLocation;
    // Bit i set while hit-direction indicator i shows, for the seconds left
    // in its time; hits scored (network games).
    BYTE m_bHitDirections;
    FLOAT m_fHitDirectionTime[8];
    INT m_iRoundsHit;
    // The pawn's name as the other players see it.
    FStringNoInit m_szPawnName;

    AKvPawnReplicationInfo() {}
    ~AKvPawnReplicationInfo() override { ConditionalDestroy(); }
};

class AController : public AActor
{
    DECLARE_ENGINE_CLASS(AController, AActor, 0x800, Engine)

public:
    // The player's preferences: five texts.
    struct FPlayerPrefInfo
    {
        FStringNoInit Texts[5];
    };

    BYTE bRun;
    BYTE bDuck;
    BYTE MoveResult;
    // A player controller's crouch input (held: nonzero).
    BYTE bDuckInput;
    // The fire input (nonzero while held).
    BYTE bFire;
    // The flags start a word of their own, as script lays out its booleans
    // after a byte.
    DWORD : 0;
    DWORD bIsPlayer : 1;
    DWORD : 2;
    DWORD bCanOpenDoors : 1;
    DWORD bCanDoSpecial : 1;
    DWORD bAdjusting : 1;
    DWORD bPreparingMove : 1;
    // The controller animates its pawn itself.
    DWORD bControlAnimations : 1;
    DWORD : 2;
    DWORD bHearNoises : 1;
    // The controlled pawn takes no damage.
    DWORD bGodMode : 1;
    // The pawn only idles; its animation is left alone.
    DWORD bPawnIdlesOnly : 1;
    DWORD bHoldPawnAnimation : 1;
    // Flips with every sight check of a pawn that is not the enemy: which
    // points the next line-of-sight check aims at.
    DWORD bSightCheckPhase : 1;
    DWORD : 17;
    FLOAT SightCounter;
    FLOAT FieldOfView;
    FLOAT MoveTimer;
    // Wall hits matter only when (direction to Destination) . (hit normal)
    // is at most this.
    FLOAT MinHitWall;
    FLOAT LastSeenTime;
    // The last view-cone test: its dot product minus the pawn's
    // PeripheralVision.
    FLOAT SightMargin;
    // The cached route's length: its last point's search weight plus that
    // point's distance to the destination.
    FLOAT RouteLength;
    // Seconds since the last bullet fly-by check; a player controller's tick
    // advances it.
    FLOAT FizzTimer;
    APawn* Pawn;
    AController* nextController;
    AActor* MoveTarget;
    AActor* Focus;
    AActor* PendingMoveActor;
    AActor* GoalList[4];
    APawn* Enemy;
    // What the controller shoots at.
    AActor* Target;
    AActor* RouteCache[16];
    UReachSpec* CurrentPath;
    AActor* RouteGoal;
    // The label script goes to at the end of a route walk.
    FName PathEndLabel;
    APlayerReplicationInfo* PlayerReplicationInfo;
    AKvPawnReplicationInfo* PawnReplicationInfo;
    FVector AdjustLoc;
    FVector Destination;
    FVector FocalPoint;
    // Where the enemy was last seen, that point relative to its location,
    // and where the pawn stood then.
    FVector LastSeenPos;
    FVector LastSeenOffset;
    FVector LastSeeingPos;

    AController() : PathEndLabel(E_NoInit) {}

    UBOOL IsController() override { return 1; }
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    void StartAnimPoll() override;
    UBOOL CheckAnimFinished(INT Channel) override;

    // Whether a noise of Other is heard: loudness against the squared
    // distance, then the pawn's zone, connected-zone, line-of-sight and
    // muffled hearing.
    virtual UBOOL CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* Other, INT NoiseType, INT PawnType);
    virtual void CheckHearSound(AActor*, INT, USound*, FVector, FLOAT, INT) {}
    virtual AActor* GetViewTarget();
    virtual UBOOL AcceptNearbyPath(AActor*) { return 0; }
    // The route request of the path natives for the game's code: toward
    // Goal, or Point without one; the next move target or null.
    AActor* FindPath(FVector Point, AActor* Goal, INT bClearPaths);
    // The next move target of the current route: an intermediate goal or a
    // navigation point's special handling may replace RouteCache[0].
    AActor* SetPath(INT bInitialPath);
    // Fills RouteCache from the route search's result (the end point's
    // SearchParent chain), skipping the start point when the pawn is on its
    // way; sets RouteGoal, RouteLength and the pawn's NextPathRadius.
    void SetRouteCache(ANavigationPoint* EndPath, FLOAT StartDist, FLOAT EndDist);
    virtual void AdjustFromWall(FVector, AActor*) {}
    virtual void SetAdjustLocation(FVector) {}
    virtual UBOOL LocalPlayerController() { return 0; }
    virtual AActor* GetTeamManager() { return nullptr; }

    // Sight: whether the pawn sees Other along a line (false without either);
    // checks whether the enemy is still visible ("EnemyNotVisible"), and lets
    // the other controllers due for a look see this controller's pawn
    // ("SeePlayer"; a player is involved on one side).
    UBOOL LineOfSightTo(AActor* Other, INT Flag);
    void CheckEnemyVisible();
    void ShowSelf();
    // The level's controller list: prepending (a listed controller stays
    // where it is), unlinking, and whether this controller is in it.
    void AddController();
    void RemoveController();
    UBOOL IsListed() const;

    // Natives.
    DECLARE_FUNCTION(execMoveTo)
    DECLARE_FUNCTION(execPollMoveTo)
    DECLARE_FUNCTION(execMoveToward)
    DECLARE_FUNCTION(execPollMoveToward)
    DECLARE_FUNCTION(execFinishRotation)
    DECLARE_FUNCTION(execPollFinishRotation)
    DECLARE_FUNCTION(execLineOfSightTo)
    DECLARE_FUNCTION(execFindPathToward)
    DECLARE_FUNCTION(execFindPathTo)
    DECLARE_FUNCTION(execactorReachable)
    DECLARE_FUNCTION(execpointReachable)
    DECLARE_FUNCTION(execClearPaths)
    DECLARE_FUNCTION(execFindRandomDest)
    DECLARE_FUNCTION(execPickWallAdjust)
    DECLARE_FUNCTION(execWaitForLanding)
    DECLARE_FUNCTION(execPollWaitForLanding)
    DECLARE_FUNCTION(execAddController)
    DECLARE_FUNCTION(execRemoveController)
    DECLARE_FUNCTION(execCanSee)
    DECLARE_FUNCTION(execEndClimbLadder)
    DECLARE_FUNCTION(execStopWaiting)
    DECLARE_FUNCTION(execFindPathTowardNearest)
};

class AAIController : public AController
{
    DECLARE_ENGINE_CLASS(AAIController, AController, 0, Engine)

public:
    AAIController() {}

    UBOOL AcceptNearbyPath(AActor* Goal) override;
    void AdjustFromWall(FVector HitNormal, AActor* HitActor) override;
    void SetAdjustLocation(FVector NewLoc) override;

    // Natives.
    DECLARE_FUNCTION(execWaitToSeeEnemy)
    DECLARE_FUNCTION(execPollWaitToSeeEnemy)
};

class APlayerController : public AController
{
    DECLARE_ENGINE_CLASS(APlayerController, AController, 0x804, Engine)

public:
    // The view's show flags and render mode; ViewMisc1 is the render mode's
    // option word (mode 16 is lit while it is not 0).
    DWORD ShowFlags;
    INT ViewMisc1;
    INT ViewMisc2;
    INT RenderMode;
    INT LocalPlayerIndex;
    INT ViewTraceItem;
    // Rotation units a second (halved) the pawn turns toward the view.
    INT PlayerTurnRate;
    DWORD bAimTargetLocked : 1;
    // A third-person view; the first-person weapon is not drawn.
    DWORD bBehindView : 1;
    DWORD bHideWeapon : 1;
    // The player looks through heat vision.
    DWORD bHeatVisionOn : 1;
    DWORD : 2;
    DWORD bUpdatePosition : 1;
    DWORD : 1;
    DWORD bUpdating : 1;
    DWORD bNoWalkUpdate : 1;
    DWORD : 2;
    DWORD bIsVoiceBanned : 1;
    DWORD : 6;
    DWORD bFirstTickDone : 1;
    // The player has no pawn actions; a script flag kept only while the
    // game's state is 3; the rotation is left to the script's parent
    // UpdateRotation; with bBehindView, a free camera that does not turn the
    // pawn.
    DWORD bSpectatorMode : 1;
    DWORD bGameStateHold : 1;
    DWORD bScriptRotation : 1;
    DWORD bFreeCamera : 1;
    // The HUD's centred messages start lower (in a standalone game).
    DWORD bLowerCentreMessages : 1;
    DWORD : 7;
    FLOAT InputSensitivity;
    DWORD AimLockTime;
    FLOAT aStrafeStick;
    FLOAT aMoveStick;
    FLOAT aCrossAxis;
    INT FirstTickReset1;
    INT FirstTickReset2;
    FLOAT aTurn;
    FLOAT aSideAxis;
    FLOAT aLookUp;
    // The move inputs: forward and sideways.
    FLOAT aForward;
    FLOAT aStrafe;
    // The input layer's other axes and buttons, which no native code reads:
    // the keys' forward axis, the mouse's axes and their counters, the run
    // key.
    FLOAT aBaseY;
    FLOAT aMouseX;
    FLOAT aMouseY;
    BYTE bXAxis;
    BYTE bYAxis;
    BYTE m_bPlayerRun;
    // The orthographic views' zoom (render modes 13 to 15).
    FLOAT ViewZoom;
    FLOAT DefaultFOV;
    FLOAT DesiredFOV;
    FLOAT CurrentTimeStamp;
    FLOAT ServerTimeStamp;
    FLOAT TimeMargin;
    FLOAT MaxTimeMargin;
    UPlayer* Player;
    APawn* AimTarget;
    APawn* LastAimTarget;
    AActor* ViewTarget;
    AHUD* PlayerHUD;
    ASavedMove* SavedMoves;
    ASavedMove* FreeMoves;
    AGameReplicationInfo* GameReplicationInfo;
    UObject* CommandObject;
    AActor* ViewTraceActor;
    // The zone info or sound volume whose ambience plays for this player,
    // and a one-shot request to restart all ambience.
    AActor* CurrentAmbience;
    DWORD bRestartAmbience : 1;
    FVector AimDirection;
    FVector ViewDirection;
    FRotator SpectatorViewRotation;
    FVector ViewTraceLocation;
    FVector ViewTraceNormal;
    FPlayerPrefInfo PlayerPrefInfo;
    FStringNoInit GamerTag;
    FStringNoInit PlayerXUID;
    FStringNoInit PlayerXNADDR;
    FStringNoInit PlayerTexts[5];
    UPlayerInput* PlayerInput;
    // Set by the pad input manager: 0 normal, 1 the first pad is missing, 2
    // it is back and Start asks to resume.
    INT PadState;
    // The pad's error state, kept for the game's controller (1: its pad was
    // pulled out and the menus must say so).
    INT PadErrValue;
    // The view is zoomed (the pad's turn rates then scale with the view).
    BYTE bZoomed;

    // Keeps the default texts; the preference record starts empty.
    APlayerController();
    ~APlayerController() override { ConditionalDestroy(); }

    // Makes this controller the player's actor.
    void SetPlayer(UPlayer* InPlayer);

    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    // The view target; a missing one becomes the pawn (unless it is being
    // destroyed) or else the controller.
    AActor* GetViewTarget() override;
    // Owned by a local viewport.
    UBOOL LocalPlayerController() override;
    // Hands a sound heard to script ("ClientHearSound", the id's low byte).
    void CheckHearSound(AActor* SoundMaker, INT Id, USound* Sound, FVector Parameters, FLOAT Radius,
                        INT Flags) override;

    // Added virtual operations, in slot order.
    // The player's input and move for the frame; after a correction the
    // saved moves not yet acknowledged are replayed first.
    virtual void PlayerTick(FLOAT DeltaTime);
    virtual UBOOL TeamIsDisarmingBomb(AActor*) { return 1; }
    // The move of the walking state (the game's controller overrides it).
    virtual void NativeProcessMoveImpl(FLOAT, FVector, FRotator) {}
    virtual INT GetPadErrValue() { return 0; }
    virtual void SetPadErrValue(INT) {}

    // Applies one move: run and crouch input, walking, the state's move,
    // the physics and the pawn's eye.
    void MoveAutonomous(FLOAT DeltaTime, INT Run, INT Duck, FVector NewAccel, FRotator DeltaRot);
    // Walking or running from the stick deflection.
    void HandleWalking();
    // Applies a move message (the arguments of the native, in order).
    void NativeServerMove(FLOAT TimeStamp, FVector InAccel, FVector ClientLoc, INT Run, INT Duck, INT KeepLocation,
                          INT View, INT PawnView, AActor* InViewTraceActor, INT InViewTraceItem,
                          FVector InViewTraceNormal, FVector InViewTraceLocation, BYTE OldTimeDelta, INT OldAccel);
    // The aim from StartTrace, bent sideways onto a nearby target.
    FRotator AdjustAimForDisplay(FVector StartTrace);
    // R with the controller's pitch; records the aim direction and the lock.
    FRotator SmoothedAim(FRotator R);
    void SetViewTarget(AActor* NewViewTarget);

    // The pad: the action text of a controller button, the key bound to an
    // action (bAlternate: the fixed codes of the team-order and rose keys
    // first), and the HUD icon of an action's key (-1 for none).
    static FString GetKeyString(BYTE ControllerButton);
    BYTE GetKey(const FString& Action, INT bAlternate);
    INT GetKeyTextureIndex(const FString& Action, INT bTraining);

    // Natives.
    DECLARE_FUNCTION(execUpdateURL)
    DECLARE_FUNCTION(execSpecialDestroy)
    DECLARE_FUNCTION(execIsKeyDown)
    DECLARE_FUNCTION(execSetInChat)
    DECLARE_FUNCTION(execAdjustAimForDisplay)
    DECLARE_FUNCTION(execGetKey)
    DECLARE_FUNCTION(execGetActionKey)
    DECLARE_FUNCTION(execSetKey)
    DECLARE_FUNCTION(execSetSoundOptions)
    DECLARE_FUNCTION(execNativeServerMove)
    DECLARE_FUNCTION(execMoveAutonomous)
    DECLARE_FUNCTION(execHandleWalking)
    DECLARE_FUNCTION(execGetKeyString)
    DECLARE_FUNCTION(execClientHearSound)
    DECLARE_FUNCTION(execGetDefaultURL)
    DECLARE_FUNCTION(execClientTravel)
    DECLARE_FUNCTION(execSetViewTarget)
    DECLARE_FUNCTION(execConsoleCommand)
    DECLARE_FUNCTION(execGetPlayerNetworkAddress)
};

class ACamera : public APlayerController
{
    DECLARE_ENGINE_CLASS(ACamera, APlayerController, 0x4, Engine)

public:
    ACamera() {}

    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
};
