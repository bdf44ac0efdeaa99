// Scripted sequences: the sequence of actions one pawn plays, the actions,
// the controller that plays them, and the scripted helicopter. Least forms
// until their code lands: the tag of a sequence's pawn and the pawn map
// loading binds to it.
#pragma once

#include "game/pawns/XnKvAIController.h"
#include "physics/XnMover.h"
#include "world/XnEngineClasses.h"

class APawn;

class AKvScriptedSequence : public AAIScript
{
    DECLARE_ENGINE_CLASS(AKvScriptedSequence, AAIScript, 0, KvGameplay)

public:
    FName ScriptedPawnTag;
    APawn* ScriptedPawn;

    AKvScriptedSequence() : ScriptedPawnTag(E_NoInit) {}
};

class AKvScriptedController : public AKvTerroristAI
{
    DECLARE_ENGINE_CLASS(AKvScriptedController, AKvTerroristAI, 0, KvGameplay)
public:
    AKvScriptedController() {}
};

class AKvBlackHawk : public AMover
{
    DECLARE_ENGINE_CLASS(AKvBlackHawk, AMover, 0, KvGameplay)
public:
    AKvBlackHawk() {}
};

class UKvScriptedAction : public UObject
{
    DECLARE_ENGINE_CLASS(UKvScriptedAction, UObject, 0, KvGameplay)
public:
    UKvScriptedAction() {}
    ~UKvScriptedAction() override { ConditionalDestroy(); }
    // Counted in GKvScriptedActionsGone: the hostage controllers drop the
    // places they recorded inside scripted actions.
    void Destroy() override;
};

class UKvLatentScriptedAction : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvLatentScriptedAction, UKvScriptedAction, 0, KvGameplay)
public:
    UKvLatentScriptedAction() {}
};

class UKvACTION_GotoActionSpot : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvACTION_GotoActionSpot, UKvScriptedAction, 0, KvGameplay)
public:
    UKvACTION_GotoActionSpot() {}
};

class UKvACTION_MoveToPoint : public UKvLatentScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvACTION_MoveToPoint, UKvLatentScriptedAction, 0, KvGameplay)
public:
    UKvACTION_MoveToPoint() {}
};

class UKvScriptedEvent : public UKvScriptedAction
{
    DECLARE_ENGINE_CLASS(UKvScriptedEvent, UKvScriptedAction, 0, KvGameplay)
public:
    UKvScriptedEvent() {}
};
