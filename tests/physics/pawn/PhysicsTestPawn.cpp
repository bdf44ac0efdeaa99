/*
 * Builds the scene the movement tests start from: a floor, a walking pawn on it, and a controller
 * linked to the pawn both ways. Events are registered before anything is spawned, and the recorded
 * calls are cleared last, so a test sees only what it causes itself.
 */
#include "PhysicsTestPawn.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(AWalkPawn)

void AddWalkPawnEvents()
{
    // The static's initialiser runs once, so building many fixtures does not register the same
    // events again.
    static const UBOOL Ready = [] {
        AddLevelEvents(AWalkPawn::StaticClass());
        for (UClass* Class : {AWalkPawn::StaticClass(), APhysicsVolume::StaticClass(), ALevelTestActor::StaticClass(),
                              APlayerController::StaticClass(), ALevelTestAI::StaticClass()})
            AddPhysicsEvents(Class);
        return 1;
    }();
    (void)Ready;
}

FWalkFixture::FWalkFixture(UBOOL bPlayer)
{
    AddWalkPawnEvents();
    Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
    Pawn = Spawn<AWalkPawn>(FVector(0, 0, 42.15f));
    Enter(Pawn);
    Pawn->CollisionRadius = 20;
    Pawn->CollisionHeight = 40;
    Pawn->Physics = PHYS_Walking;
    Pawn->GroundSpeed = 400;
    Pawn->AirSpeed = 600;
    Pawn->AccelRate = 2000;
    Pawn->WalkSpeedFactor = 0.3f;
    Pawn->DesiredSpeed = 1;
    Pawn->Base = Info;
    Pawn->Floor = FVector(0, 0, 1);
    if (bPlayer)
        Controller = Spawn<APlayerController>();
    else
        Controller = Spawn<ALevelTestAI>();
    Controller->Pawn = Pawn;
    Pawn->Controller = Controller;
    ClearCalls();
}

void FWalkFixture::ClearCalls()
{
    Planes->Calls.clear();
    GLevelEvents.clear();
    ClearStandInCalls();
}
