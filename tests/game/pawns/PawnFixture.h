// A game pawn on the plane level (a floor whose top is Z 0): standing 2.15
// above it, radius 20, half height 40 (25 crouched), ticking, with an AI
// controller or a local player's. The game's events it and its neighbours
// raise are recorded in GLevelEvents ("Pawn.EndOfGrenadeEffect(3)",
// "Pawn.Tick(0.04)", "Pawn.EndClimbLadder(Ladder)"); a spy class records
// the steps the tick runs ("UpdateAnimation(0.02)", "performPhysics(0.02)",
// "physicsRotation").
#pragma once

#include <string>
#include <vector>

#include "game/pawns/XnKvPawn.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/PlaneLevel.h"

class ASpyTerrorist : public AKvTerrorist
{
    DECLARE_ENGINE_CLASS(ASpyTerrorist, AKvTerrorist, 0, PawnTest)
public:
    std::vector<std::string> Steps;
    ASpyTerrorist() {}
    void UpdateAnimation(FLOAT DeltaSeconds) override;
    void performPhysics(FLOAT DeltaSeconds) override;
    void physicsRotation(FLOAT DeltaTime, FVector OldVelocity) override;
};

// A terrorist its AI steers by hand: each move toward a point is kept, and
// goes on (Arrival 0), arrives (1) or gives up (2).
class ASteeredTerrorist : public AKvTerrorist
{
    DECLARE_ENGINE_CLASS(ASteeredTerrorist, AKvTerrorist, 0, PawnTest)
public:
    std::vector<FVector> Sent;
    BYTE Arrival = 0;
    ASteeredTerrorist() {}
    INT moveToward(const FVector& Dest, AActor* Goal) override;
};

// A step as the spy records it: the name and the delta to two places.
std::string StepText(const char* Step, FLOAT Delta);

enum class EPawnController
{
    None,
    AI,
    LocalPlayer,
};

template <class T>
struct TPawnFixture : FPlaneFixture
{
    T* Pawn;
    AController* Controller = nullptr;

    explicit TPawnFixture(EPawnController Kind = EPawnController::AI);
    // Clears the recorded level calls, events and steps.
    void ClearCalls();
};

// The family's classes get the events their code raises (once).
void AddPawnEvents();
