#include "PawnFixture.h"

#include <cstdio>

#include "tests/fixtures/EventStandIns.h"

IMPLEMENT_CLASS(ASpyTerrorist)
IMPLEMENT_CLASS(ASteeredTerrorist)

INT ASteeredTerrorist::moveToward(const FVector& Dest, AActor*)
{
    Sent.push_back(Dest);
    // A move still going on leaves MoveResult alone. With Arrival 1 or 2 that number becomes the
    // controller's result, so a controller must be set by then.
    if (!Arrival)
        return 0;
    Controller->MoveResult = Arrival;
    return 1;
}

std::string StepText(const char* Step, FLOAT Delta)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "%s(%.2f)", Step, Delta);
    return Text;
}

void ASpyTerrorist::UpdateAnimation(FLOAT DeltaSeconds)
{
    // Noted before the base runs, so a step the base sets off is listed after the one that caused
    // it.
    Steps.push_back(StepText("UpdateAnimation", DeltaSeconds));
    AKvTerrorist::UpdateAnimation(DeltaSeconds);
}

void ASpyTerrorist::performPhysics(FLOAT DeltaSeconds)
{
    Steps.push_back(StepText("performPhysics", DeltaSeconds));
    AKvTerrorist::performPhysics(DeltaSeconds);
}

void ASpyTerrorist::physicsRotation(FLOAT DeltaTime, FVector OldVelocity)
{
    Steps.push_back("physicsRotation");
    AKvTerrorist::physicsRotation(DeltaTime, OldVelocity);
}

namespace
{
void Record(UObject* Context, FFrame& Stack, const std::string& Parm)
{
    std::string Call = std::string(Context->GetName()) + "." + Stack.Node->GetName();
    // Without a parameter the brackets go too: "Pawn.KvMakeMovementNoise".
    if (!Parm.empty())
        Call += "(" + Parm + ")";
    GLevelEvents.push_back(Call);
}

void RecordPlain(UObject* Context, FFrame& Stack, void*)
{
    Record(Context, Stack, "");
}

void RecordByte(UObject* Context, FFrame& Stack, void*)
{
    // to_string promotes the byte to an integer, so 3 reads "3" and is not taken for a character.
    Record(Context, Stack, std::to_string(EventParms<BYTE>(Stack)));
}

void RecordFloat(UObject* Context, FFrame& Stack, void*)
{
    char Text[32];
    snprintf(Text, sizeof(Text), "%.2f", EventParms<FLOAT>(Stack));
    Record(Context, Stack, Text);
}

void RecordObject(UObject* Context, FFrame& Stack, void*)
{
    UObject* Object = EventParms<UObject*>(Stack);
    Record(Context, Stack, Object ? Object->GetName() : "None");
}
} // namespace

void AddPawnEvents()
{
    static const UBOOL Ready = [] {
        UClass* Family[] = {AKvPawn::StaticClass(), AKvTalvern::StaticClass(), AKvTerrorist::StaticClass(),
                            AKvHostage::StaticClass(), ASpyTerrorist::StaticClass(),
                            ASteeredTerrorist::StaticClass()};
        for (UClass* Class : Family)
            AddLevelEvents(Class);
        UClass* Pawn = AKvPawn::StaticClass();
        for (UClass* Class : {Pawn, ALevelTestActor::StaticClass(), APhysicsVolume::StaticClass(),
                              ALevelTestAI::StaticClass(), APlayerController::StaticClass()})
            AddPhysicsEvents(Class);
        // The size given must be that of the type the recorder reads back: a FLOAT for
        // RecordFloat, one byte for RecordByte, a pointer for RecordObject.
        AddEventStandIn(Pawn, "Tick", (INT)sizeof(FLOAT), &RecordFloat);
        AddEventStandIn(Pawn, "EndOfGrenadeEffect", 1, &RecordByte);
        AddEventStandIn(Pawn, "KvMakeMovementNoise", 0, &RecordPlain);
        AddEventStandIn(Pawn, "StartCrouch", (INT)sizeof(FLOAT), &RecordFloat);
        AddEventStandIn(Pawn, "EndCrouch", (INT)sizeof(FLOAT), &RecordFloat);
        AddEventStandIn(Pawn, "EndClimbLadder", (INT)sizeof(UObject*), &RecordObject);
        // Standing and crouched sizes: the crouch test compares with the
        // class's own.
        for (UClass* Class : Family)
        {
            // Each class has a default object of its own, so all six are written. They keep these
            // sizes for the rest of the process.
            AKvPawn* Defaults = (AKvPawn*)Class->GetDefaultObject();
            Defaults->CollisionRadius = 20;
            Defaults->CollisionHeight = 40;
        }
        return 1;
    }();
    (void)Ready;
}

template <class T>
TPawnFixture<T>::TPawnFixture(EPawnController Kind)
{
    AddPawnEvents();
    Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
    switch (Kind)
    {
    case EPawnController::None:
        break;
    case EPawnController::AI:
        Controller = Spawn<ALevelTestAI>();
        break;
    case EPawnController::LocalPlayer:
    {
        APlayerController* Player = Spawn<APlayerController>();
        Player->Player = NewBareObject<UNullViewport>("PawnTestViewport");
        Controller = Player;
        break;
    }
    }
    // Owned by its controller, as possession leaves it: an AI controller's
    // pawn ticks in its AI group.
    Pawn = Spawn<T>(FVector(0, 0, 42.15f), Controller);
    Enter(Pawn);
    Pawn->CollisionRadius = 20;
    Pawn->CollisionHeight = 40;
    Pawn->CrouchRadius = 20;
    Pawn->CrouchHeight = 25;
    Pawn->Physics = PHYS_Walking;
    Pawn->GroundSpeed = 400;
    Pawn->AccelRate = 2000;
    Pawn->WalkSpeedFactor = 1;
    Pawn->DesiredSpeed = 1;
    Pawn->LadderSpeed = 100;
    Pawn->Base = Info;
    Pawn->Floor = FVector(0, 0, 1);
    Pawn->bPawnTickEnabled = 1;
    Pawn->bRotateToDesired = 1;
    Pawn->Role = ROLE_Authority;
    if (Controller)
    {
        // Both directions are set by hand. With EPawnController::None both stay unset.
        Controller->Pawn = Pawn;
        Pawn->Controller = Controller;
    }
    // Filed in the tick groups as a loaded level files its actors.
    Level->RefileTickGroups();
    ClearCalls();
}

template <class T>
void TPawnFixture<T>::ClearCalls()
{
    Planes->Calls.clear();
    GLevelEvents.clear();
    // Steps exists in the spy class alone, so the test must be made at compile time: an ordinary
    // if would not compile for the other pawns.
    if constexpr (std::is_base_of_v<ASpyTerrorist, T>)
        Pawn->Steps.clear();
}

// The template's bodies are in this source file, so a pawn class without a line here fails to
// link.
template struct TPawnFixture<AKvTalvern>;
template struct TPawnFixture<AKvTerrorist>;
template struct TPawnFixture<AKvHostage>;
template struct TPawnFixture<ASpyTerrorist>;
template struct TPawnFixture<ASteeredTerrorist>;
