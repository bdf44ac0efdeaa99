// The controller of a human player (a configurable class): turns the pad's
// axes into its pawn's acceleration, body rotation and look offset, keeps
// the first-person eye point, the view shake and the field of view, turns
// the two gradual door inputs into door events, and hosts the player's
// natives (rumble, settings, player search).
//
// It sees its pawn twice: the engine's Pawn and m_pPawn, the same pawn as
// the game's, which script sets; most of the work waits for both.
#pragma once

#include "world/XnController.h"

class AKvPawn;
class AKvTalvernTeam;
class UKvInteractionMiniMap;
class AKvAbstractCircumstantialActionQuery;
class AKvSoundReplicationInfo;
class USound;

// Voice-line priorities, lowest first.
enum EVoicesPriority
{
    VP_Low,
    VP_Normal,
    VP_Medium,
    VP_High,
    VP_Critical,
};

// One queued voice line, owned by the controller's queue.
struct FstSoundPriority
{
    // The voice source (a sound replication info); None: the controller's
    // pawn, or the controller itself without one.
    AActor* m_pSource;
    USound* m_pSound;
    BYTE m_ePriority;
    BYTE m_iSlot;
    // The source's kind byte (1: team member, and when unknown).
    BYTE m_eSourceKind;
    // Level time after which the line may start.
    FLOAT m_fStartTime;
    INT m_bPlaying;
    // Later lines of its speaker may not cut it short.
    INT m_bWaitToFinish;
};

class AKvPlayerController : public APlayerController
{
    DECLARE_ENGINE_CLASS(AKvPlayerController, APlayerController, CLASS_Config, KvEngine)
public:
    // The local player's number (0 or 1 in a split screen).
    INT m_iPlayerIndex;
    // The gradual door inputs held (nonzero), now and at the previous move.
    BYTE m_bOpenDoorHeld;
    BYTE m_bOpenDoorHeldLast;
    BYTE m_bCloseDoorHeld;
    BYTE m_bCloseDoorHeldLast;
    // Start level of the decaying screen effect (0..100).
    INT m_iEffectStart;
    // The scope's zoom, and its half zoom.
    DWORD m_bZoomed : 1;
    DWORD m_bZoomHalf : 1;
    // The first-person weapon: its ejection hidden, drawn at all.
    DWORD m_bHideFirstPersonEjection : 1;
    DWORD m_bFirstPersonWeapon : 1;
    // The viewed pawn's eye point is refreshed every player tick.
    DWORD m_bUseStoredEye : 1;
    // The first-person weapon sways with the move and the look inputs.
    DWORD m_bWeaponSwayMove : 1;
    DWORD m_bWeaponSwayLook : 1;
    // Watching another view target; no reload prompt; no squad panel (nor
    // the hold-order glyph) on the HUD.
    DWORD bSpectating : 1;
    DWORD bNoReloadPrompt : 1;
    DWORD bNoSquadPanel : 1;
    DWORD : 22;
    FLOAT m_fActionTraceRange;
    // The decaying screen effect: its level now and the seconds over which
    // m_iEffectStart decays to 0 (0: none running).
    FLOAT m_fEffectLevel;
    FLOAT m_fEffectDuration;
    // The view shake: seconds of dying away without new jolts, seconds of
    // shaking left, the jolts' size (rotation units), seconds to the next
    // jolt and the longest time between two.
    FLOAT m_fShakeRecoverTime;
    FLOAT m_fShakeTime;
    FLOAT m_fShakeMagnitude;
    FLOAT m_fShakeStepTimer;
    FLOAT m_fShakeStepInterval;
    AKvPawn* m_pPawn;
    AKvTalvernTeam* m_TeamManager;
    AActor* m_AimTarget;
    AKvAbstractCircumstantialActionQuery* m_pActionQuery;
    // The player's mini-map interaction (the radar's zoom requests).
    UKvInteractionMiniMap* m_MiniMap;
    // The shake's rotation; the view and the first-person weapon add it.
    FRotator m_rWeaponKick;
    FVector m_vAimPoint;
    FVector m_vActionPoint;
    // Queued voice lines.
    TArray<FstSoundPriority*> m_aSoundPriority;
    // The HUD's death captions and prompts are allowed; observer mode is
    // offered (nonzero); the spectator camera's mode (0 third person fixed,
    // 1 third person free, 2 first person). Kept by script.
    DWORD bShowDeathPrompt : 1;
    BYTE m_bCanObserve;
    BYTE m_eSpectatorMode;

    AKvPlayerController() {}
    ~AKvPlayerController() override { ConditionalDestroy(); }

    // Overrides, in slot order.
    // Deletes the voice queue's records (their sounds play on).
    void Destroy() override;
    // The fly-by timer advances, the voice queue's update runs when there is
    // an audio subsystem, then the engine's tick.
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    // A loaded game does not start firing.
    void PostLoadGame() override;
    // A point on the floor: the team's move or hold order (or, spectating,
    // the spectator's icon).
    void KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                     APlayerController* Asker) override;
    AActor* GetTeamManager() override;
    // The screen effect, the eye point, the firing flag, the weather, then
    // the engine's input and move.
    void PlayerTick(FLOAT DeltaTime) override;
    // The walking move: acceleration, peek reset, crouch and door inputs.
    void NativeProcessMoveImpl(FLOAT DeltaTime, FVector NewAccel, FRotator DeltaRot) override;
    INT GetPadErrValue() override { return PadErrValue; }
    void SetPadErrValue(INT Value) override { PadErrValue = Value; }

    // The first-person eye point of P, the view shake and its recovery, and
    // the field of view's ease toward the desired one.
    void SetEyeLocation(AKvPawn* P, FLOAT DeltaTime);
    // The turn and look-up axes into the body rotation and the pawn's look
    // offset. Caller: the script class whose function asks (its parent's
    // UpdateRotation runs instead while bScriptRotation is set).
    void SubUpdateRotation(FLOAT DeltaTime, FLOAT MaxPitch, UClass* Caller);
    // The first game player controller in the level whose player's name is
    // Name (ignoring case), or by number: Name must be the decimal form of
    // a nonzero number.
    AKvPlayerController* FindPlayer(const FString& Name, UBOOL bByNumber);
    // Reloads the gameplay settings from their file and hands the pad's
    // values to the viewport.
    void UpdateSettings();
    // The auto-aim's target: the living, standing enemy pawn whose head
    // bone or origin lies nearest the view axis within the cone (half-angle
    // 0.785695 x ConeScale radians) and in clear sight, into m_AimTarget and
    // m_vAimPoint (None when there is none).
    void UpdateReticule(FLOAT ConeScale);
    // What the player could do with what he looks at, into m_pActionQuery
    // and m_vActionPoint; the weapon is told who is under the reticule.
    void UpdateCircumstantialAction();
    // Tells the weapon the name and side of the pawn under the reticule
    // (a friendly team member's name; an empty name otherwise).
    void UpdateReticuleIdentification(APawn* Target);

    // The voice queue. Asks for Line from Source by priority: it plays at
    // once, waits, cuts what the same speaker says, or is dropped.
    void PlayVoicesPriority(AKvSoundReplicationInfo* Source, USound* Line, BYTE Slot, BYTE Priority,
                            UBOOL bWaitToFinish, FLOAT Delay);
    // The frame's update: finished lines go, the next due line of the
    // highest free priority starts.
    void PlayVoicesPriority();
    // Starts the first due line of priority P unless one of P plays; 1 when
    // a line of P plays (or started).
    INT PlayPriority(EVoicesPriority P);
    // Forgets every record, leaving their sounds playing.
    void StopAllVoicesPriority();
    // Stops and removes every record of Line.
    void ClientStopVoices(USound* Line);

    DECLARE_FUNCTION(execFindPlayer)
    DECLARE_FUNCTION(execDebugFunction)
    DECLARE_FUNCTION(execUpdateSettings)
    DECLARE_FUNCTION(execGetInGameControllerID)
    DECLARE_FUNCTION(execSetRumble)
    DECLARE_FUNCTION(execSetRumbleDuration)
    DECLARE_FUNCTION(execSetAnalogJoystickAsDigital)
    DECLARE_FUNCTION(execNativeProcessMove)
    DECLARE_FUNCTION(execSubUpdateRotation)
    DECLARE_FUNCTION(execUpdateReticule)
    DECLARE_FUNCTION(execUpdateCircumstantialAction)
    DECLARE_FUNCTION(execPlayVoicesPriority)
    DECLARE_FUNCTION(execStopAllVoicesPriority)
    DECLARE_FUNCTION(execClientStopVoices)
    DECLARE_FUNCTION(execStartVoiceRecord)
    DECLARE_FUNCTION(execStopVoiceRecord)
    DECLARE_FUNCTION(execGetVoiceNbWords)
    DECLARE_FUNCTION(execGetVoiceWord)
    DECLARE_FUNCTION(execRegisterCallback)
    DECLARE_FUNCTION(execSetVoiceVocabulary)
    DECLARE_FUNCTION(execGetCurrentVoiceVocabulary)
    DECLARE_FUNCTION(execIsTalking)
    DECLARE_FUNCTION(execIsCommunicatorInserted)
    DECLARE_FUNCTION(execGetVoiceInfo)
    DECLARE_FUNCTION(execIsRecordingVoice)

private:
    // Removes record Index from the queue: stops its sound when playing,
    // clears its speaker's HUD mark, deletes it.
    void RemoveVoice(INT Index);
    // Plays the record's line now and marks it playing.
    void StartVoice(FstSoundPriority* Record);
};
