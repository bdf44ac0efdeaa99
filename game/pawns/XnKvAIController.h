// The AI controllers of the game's pawns (team members, terrorists,
// hostages), the player's team and the environment nodes the team reads.
// Records only until the AI code lands.
#pragma once

#include "world/XnController.h"

class AKvTalvernTeam;

class AKvAIController : public AAIController
{
    DECLARE_ENGINE_CLASS(AKvAIController, AAIController, 0, KvEngine)
public:
    AKvAIController() {}

    // Whether a closed door stands between the pawn and DoorNode, and the
    // script state that opens it. Until the AI's door code lands: no door is
    // ever in the way.
    UBOOL NeedToOpenDoor(AActor*) { return 0; }
    void GotoOpenDoorState(AActor*) {}
};

class AKvTalvernAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvTalvernAI, AKvAIController, 0, KvEngine)
public:
    // An order to keep the weapon lowered.
    DWORD : 5;
    DWORD m_bLowerWeapon : 1;
    DWORD : 26;
    AKvTalvernTeam* m_TeamManager;
    // Where a grenade is to be thrown (zero: nowhere).
    FVector m_vGrenadeTarget;

    AKvTalvernAI() {}
};

class AKvTerroristAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvTerroristAI, AKvAIController, 0, KvEngine)
public:
    AKvTerroristAI() {}
};

class AKvHostageAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvHostageAI, AKvAIController, 0, KvEngine)
public:
    AKvHostageAI() {}
};

class AKvTalvernTeam : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTalvernTeam, AActor, 0, KvEngine)
public:
    // The members, by team position (0 the leader).
    INT m_iMemberCount;
    APawn* m_Team[4];

    AKvTalvernTeam() {}
};

// A marker of the level's layout that the team reads; script alone.
class AKvEnvironmentNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvEnvironmentNode, AActor, 0, KvEngine)
public:
    AKvEnvironmentNode() {}
};
