// Scripted sequences: a scene the terrorists tagged for it act out, its
// action lists, the controller that plays them (bursts and pauses until a
// team member comes close) and the scripted helicopter. The actions' logic
// and the sequence's state machine are script; here are the list clean-up,
// the editor check and drawing, the actions' locations and the
// controller's attack and leave timers.
#pragma once

#include "game/pawns/XnKvAIController.h"
#include "physics/XnMover.h"
#include "world/XnEngineClasses.h"

class APawn;
class UKvScriptedAction;

class AKvScriptedSequence : public AAIScript
{
    DECLARE_ENGINE_CLASS(AKvScriptedSequence, AAIScript, 0, KvGameplay)

public:
    // The pawn the level's preparation binds: the last whose Tag is
    // ScriptedPawnTag.
    FName ScriptedPawnTag;
    APawn* ScriptedPawn;
    // A live team member closer than this makes the controllers leave the
    // scene (0: never).
    FLOAT m_fLeaveScriptingRadius;
    // The tag the deployment zones give the terrorists of this sequence.
    FName m_ControlledTag;
    TArrayNoInit<UKvScriptedAction*> m_aActions;
    TArrayNoInit<UKvScriptedAction*> m_aActions2;
    TArrayNoInit<UKvScriptedAction*> m_aActions3;
    TArrayNoInit<UKvScriptedAction*> m_aActions4;

    AKvScriptedSequence() : ScriptedPawnTag(E_NoInit), m_ControlledTag(E_NoInit) {}
    // Frees the four lists (the actions are the object system's).
    ~AKvScriptedSequence() override;

    // Unless the collector runs: every action of the first three lists is
    // sent ClearRefs (script allowed for it) and its entry cleared; then
    // the actor's own.
    void Destroy() override;
    // Selected: a white line to each zone spawning its tag, and the first
    // three lists as red, green and blue polylines through their actions'
    // locations.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    // The path nodes the first list's actions walk to are marked blue; any
    // other node must survive a path rebuild.
    void CheckForErrors() override;
    // Binds ScriptedPawn: the level's last pawn whose Tag is ScriptedPawnTag
    // (unchanged when there is none).
    void BindScriptedPawn(ULevel* Level) override;
};

// Plays a sequence's actions for one terrorist: bursts and pauses while
// script asks for a scripted attack, and the leave check.
class AKvScriptedController : public AKvTerroristAI
{
    DECLARE_ENGINE_CLASS(AKvScriptedController, AKvTerroristAI, 0, KvGameplay)
public:
    BYTE m_eFireState;
    // The flags start a word of their own, as script lays them out.
    DWORD : 0;
    DWORD m_bScriptedAttack : 1;
    DWORD m_bFireAtWill : 1;
    DWORD m_bNeedClearShot : 1;
    DWORD : 29;
    FLOAT m_fLeaveCheckTimer;
    FLOAT m_fAttackTimer;
    FLOAT m_fBurstTimeMin;
    FLOAT m_fBurstTimeMax;
    FLOAT m_fPauseTimeMin;
    FLOAT m_fPauseTimeMax;
    AKvScriptedSequence* m_pSequence;

    AKvScriptedController() {}
    ~AKvScriptedController() override { ConditionalDestroy(); }

    // The attack timer and the leave check (while the controller has its
    // terrorist), then the base timers.
    void UpdateTimers(FLOAT DeltaTime) override;
};

class AKvBlackHawk : public AMover
{
    DECLARE_ENGINE_CLASS(AKvBlackHawk, AMover, 0, KvGameplay)
public:
    AKvBlackHawk() {}
    ~AKvBlackHawk() override { ConditionalDestroy(); }
};

class UKvScriptedAction : public UObject
{
    DECLARE_ENGINE_CLASS(UKvScriptedAction, UObject, 0, KvGameplay)
public:
    FStringNoInit m_szActionString;

    UKvScriptedAction() {}
    ~UKvScriptedAction() override { ConditionalDestroy(); }
    // Counted in GKvScriptedActionsGone: the hostage controllers drop the
    // places they recorded inside scripted actions.
    void Destroy() override;
    // Where the action takes its pawn, into Out; false when it goes nowhere.
    virtual UBOOL GetActionLocation(FVector* Out);
};

class UKvLatentScriptedAction : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvLatentScriptedAction, UKvScriptedAction, 0, KvGameplay)
public:
    UKvLatentScriptedAction() {}
    ~UKvLatentScriptedAction() override { ConditionalDestroy(); }
};

class UKvACTION_GotoActionSpot : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvACTION_GotoActionSpot, UKvScriptedAction, 0, KvGameplay)
public:
    AActor* m_ActionSpot;
    UKvACTION_GotoActionSpot() {}
    ~UKvACTION_GotoActionSpot() override { ConditionalDestroy(); }
    // The spot's location; false without a spot.
    UBOOL GetActionLocation(FVector* Out) override;
};

class UKvACTION_MoveToPoint : public UKvLatentScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvACTION_MoveToPoint, UKvLatentScriptedAction, 0, KvGameplay)
public:
    AActor* m_Point;
    UKvACTION_MoveToPoint() {}
    ~UKvACTION_MoveToPoint() override { ConditionalDestroy(); }
    // The point's location; false without a point.
    UBOOL GetActionLocation(FVector* Out) override;
};

class UKvScriptedEvent : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvScriptedEvent, UKvScriptedAction, 0, KvGameplay)
public:
    UKvScriptedEvent() {}
    ~UKvScriptedEvent() override { ConditionalDestroy(); }
};
