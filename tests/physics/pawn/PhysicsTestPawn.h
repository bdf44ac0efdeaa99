// A pawn for the movement tests: its ledge filter passes the move through
// (or answers what the test sets) and may ask for a jump.
#pragma once

#include "physics/XnPawn.h"
#include "tests/fixtures/PlaneLevel.h"

class AWalkPawn : public APawn
{
    DECLARE_ENGINE_CLASS(AWalkPawn, APawn, 0, PawnTest)
public:
    // When set, the filter answers LedgeAnswer; bJumpAtLedge sets bMustJump.
    UBOOL bAnswerLedge = 0;
    FVector LedgeAnswer{0, 0, 0};
    UBOOL bJumpAtLedge = 0;
    INT LedgeCalls = 0;

    AWalkPawn() {}
    FVector CheckForLedges(AActor*, FVector, FVector Delta, FVector, INT&, INT& bMustJump, FLOAT) override
    {
        LedgeCalls++;
        if (bJumpAtLedge)
            bMustJump = 1;
        return bAnswerLedge ? LedgeAnswer : Delta;
    }
};

// The level's and the movement events of the test pawn and its neighbours.
void AddWalkPawnEvents();

// The plane level with a walking pawn of radius 20 and half-height 40
// standing on a floor whose top is Z 0, 2.15 above it, based on it, with a
// controller (AI unless bPlayer).
struct FWalkFixture : FPlaneFixture
{
    AWalkPawn* Pawn;
    AController* Controller;

    explicit FWalkFixture(UBOOL bPlayer = 0);
    // Clears the recorded level calls and events.
    void ClearCalls();
};
