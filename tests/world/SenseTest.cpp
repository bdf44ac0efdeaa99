// Sight and hearing: who sees whom, the noise filter and the hearing test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/EventHandlers.h"
#include "WorldTestSupport.h"
#include "physics/XnModel.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"

// A pawn whose sight answers are set by the test.
class ASensePawn : public APawn
{
    DECLARE_CLASS(ASensePawn, APawn, 0, LevelTest)
public:
    // The answer KvSeePawn gives, whichever pawn is asked about. The sight tests switch it by
    // hand, so neither distance nor walls can affect them.
    UBOOL bSees = 0;
    // The answer KvLineOfSightTo gives. CheckEnemyVisible and the script native execLineOfSightTo
    // are both tested against it.
    UBOOL bLineOfSight = 0;
    ASensePawn() {}
    INT KvSeePawn(APawn*, INT) override { return bSees; }
    INT KvLineOfSightTo(AActor*, INT) override { return bLineOfSight; }
};
IMPLEMENT_CLASS(ASensePawn)

// Controllers that record the sight and hearing events.
class ASenseAI : public AAIController
{
    DECLARE_CLASS(ASenseAI, AAIController, 0, LevelTest)
public:
    ASenseAI() {}
};
IMPLEMENT_CLASS(ASenseAI)

class ASensePlayer : public APlayerController
{
    DECLARE_CLASS(ASensePlayer, APlayerController, 0, LevelTest)
public:
    ASensePlayer() {}
};
IMPLEMENT_CLASS(ASensePlayer)

namespace
{
// The log shared by the event handlers below, in the order the events fire. Its order therefore
// also shows the order in which controllers were visited.
std::vector<std::string> GSensed;

// Attaches handlers to the three classes themselves, not to single actors, so one run serves the
// actors of every later fixture.
void AddSenseEvents()
{
    for (UClass* Class : {ASensePawn::StaticClass(), ASenseAI::StaticClass(), ASensePlayer::StaticClass()})
    {
        // Set on the class default object, so that actors spawned later from these classes start
        // with the authority role.
        AddLevelEvents(Class);
        ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
    }
    // The handler hands its result back through the untyped pointer, which for this event points
    // to a vector.
    FEventBuilder(ASensePawn::StaticClass(), "EyePosition").ReturnVector().Done([](UObject*, FFrame&, void* Result) {
        *(FVector*)Result = FVector(0, 0, 0);
    });
    for (UClass* Class : {ASenseAI::StaticClass(), ASensePlayer::StaticClass()})
    {
        // The event's parameters lie at the start of Stack.Locals, so the first one, Seen, is read
        // there without an offset.
        FEventBuilder(Class, "SeePlayer").Object("Seen").Done([](UObject* Receiver, FFrame& Stack, void*) {
            GSensed.push_back(std::string(Receiver->GetName()) + " sees " + (*(UObject**)Stack.Locals)->GetName());
        });
        FEventBuilder(Class, "EnemyNotVisible").Done([](UObject* Receiver, FFrame&, void*) {
            GSensed.push_back(std::string(Receiver->GetName()) + " lost its enemy");
        });
        FEventBuilder(Class, "HearNoise")
            .Float("Loudness")
            .Object("NoiseMaker")
            .Byte("NoiseType")
            .Done([](UObject* Receiver, FFrame& Stack, void*) {
                // Loudness is the first parameter. The cast to INT keeps the text short: "100000"
                // instead of "100000.000000".
                GSensed.push_back(std::string(Receiver->GetName()) + " hears " +
                                  std::to_string((INT) * (FLOAT*)Stack.Locals));
            });
    }
    FEventBuilder(ASensePlayer::StaticClass(), "ClientHearSound")
        .Object("Actor")
        .Object("Sound")
        .Byte("Id")
        .Done([](UObject* Receiver, FFrame& Stack, void*) {
            // Id follows two object pointers of 8 bytes each, which puts it at byte 16 of the
            // locals.
            GSensed.push_back(std::string(Receiver->GetName()) + " sound " + std::to_string(Stack.Locals[16]));
        });
}

// A collision level whose pawns and controllers report to GSensed. Controllers made through
// Controlled are wired to a pawn and entered in the level's controller list.
struct FSenseFixture : FCollisionFixture
{
    FSenseFixture()
    {
        // A function-local static is initialised once per process, so the handlers are added by
        // the first fixture and not again by later ones.
        static const bool Ready = (AddSenseEvents(), true);
        (void)Ready;
        // The log is global and outlives a fixture, so entries of an earlier test are dropped
        // here.
        GSensed.clear();
    }

    // A controller of class C with a pawn at Location, listed first.
    template <class C>
    C* Controlled(const char* Name, FVector Location)
    {
        // The pawn's name is the controller's name plus "Pawn". The sight tests rely on this: the
        // pawn of controller A appears in the log as "APawn".
        C* Controller = (C*)Level->SpawnActor(C::StaticClass(), FName(Name));
        ASensePawn* Pawn =
            (ASensePawn*)Level->SpawnActor(ASensePawn::StaticClass(), FName(*(FString(Name) + "Pawn")), Location);
        // Both directions are linked: tests reach the pawn from the controller, and hearing
        // depends on the controller being reachable from the noise maker's pawn.
        Controller->Pawn = Pawn;
        Pawn->Controller = Controller;
        // The new controller goes to the head of the list, so the one created last is visited
        // first. Creating A, B, P gives the list P, B, A.
        Controller->nextController = Info->ControllerList;
        Info->ControllerList = Controller;
        return Controller;
    }
    // The cast holds for controllers made by Controlled, which gives each of them an ASensePawn.
    static ASensePawn* PawnOf(AController* C) { return (ASensePawn*)C->Pawn; }
};
} // namespace

// Each step changes the hearing flags on the listener's pawn and asks CanHear again with a
// loudness of 10000. The steps build on each other: flags, regions and the wall stay as the
// previous step left them.
TEST(Hearing, LoudnessZonesWallsAndMuffling)
{
    FSenseFixture F;
    ASenseAI* Listener = F.Controlled<ASenseAI>("Listener", FVector(0, 0, 0));
    ASenseAI* Maker = F.Controlled<ASenseAI>("Maker", FVector(500, 500, 0));
    ASensePawn* Ears = FSenseFixture::PawnOf(Listener);
    Listener->bHearNoises = 1;
    // The source actor stands off to the side on purpose. The distance that counts comes from the
    // position passed to CanHear, not from where this actor is.
    AActor* Source = F.Spawn(FVector(300, 300, 0));
    Source->Instigator = Maker->Pawn;
    auto Hears = [&](FLOAT Distance) { return Listener->CanHear(FVector(Distance, 0, 0), 10000.0f, Source, 0, 0); };

    // Loudness against the squared distance: only Loudness < DistSq fails.
    Ears->bSameZoneHearing = 1;
    // 100 squared is exactly 10000, which still counts as heard; 101 squared is 10201 and does
    // not.
    EXPECT_TRUE(Hears(100));
    EXPECT_FALSE(Hears(101));
    // Through a wall, heard along the line only when loud enough muffled.
    Ears->bSameZoneHearing = 0;
    Ears->bLOSHearing = 1;
    Ears->bMuffledHearing = 1;
    // The wall covers x 20 to 30, so it lies between the listener at the origin and each position
    // asked about in this step.
    F.AddSolid(FBox(FVector(20, -50, -50), FVector(30, 50, 50)));
    // Behind the wall the limit drops sharply: 49 squared is 2401 and is heard, 50 squared is 2500
    // and is not, although the loudness is still 10000.
    EXPECT_TRUE(Hears(49));
    EXPECT_FALSE(Hears(50));
    Ears->bMuffledHearing = 0;
    // Without muffled hearing the wall blocks the noise entirely, even at 40, which is nearer than
    // the 49 heard a moment ago.
    EXPECT_FALSE(Hears(40));

    // Connected zones by the model's mask; numbers beyond the table connect
    // nowhere.
    Ears->bLOSHearing = 0;
    Ears->bAdjacentZoneHearing = 1;
    AZoneInfo* Five = F.AddZone(5, FBox(FVector(-900, -900, 800), FVector(-800, -800, 900)));
    AZoneInfo* ThirtySeven = F.AddZone(37, FBox(FVector(800, 800, 800), FVector(900, 900, 900)));
    // The bit is set in the mask of zone 5, where the listener is, and not in that of zone 37.
    // Number 37 also needs a mask wider than 32 bits.
    F.Level->Model->Zones[5].Connectivity.Set(37);
    // The regions are written by hand, because the actors themselves do not stand inside the two
    // zone boxes.
    Ears->Region.Zone = Five;
    Ears->Region.ZoneNumber = 5;
    Source->Region.Zone = ThirtySeven;
    Source->Region.ZoneNumber = 37;
    EXPECT_TRUE(Hears(10));
    Source->Region.ZoneNumber = 200;
    EXPECT_FALSE(Hears(10));
    Ears->Region.ZoneNumber = 200;
    EXPECT_FALSE(Hears(10));
    // The same zone actor: heard without a trace.
    Source->Region.Zone = Five;
    // Both zone numbers are still 200 here, so it is the equal Zone pointers that make this noise
    // heard.
    EXPECT_TRUE(Hears(10));

    Listener->bHearNoises = 0;
    EXPECT_FALSE(Hears(10));
    Listener->bHearNoises = 1;
    // A noise needs an instigator that has a controller. The query that has just succeeded fails
    // once that link is cut.
    Maker->Pawn->Controller = nullptr;
    EXPECT_FALSE(Hears(10));
}

// The record of the last noise (time, place, loudness, type) is kept on the instigating pawn, not
// on the gun, so the checks read it from Maker's pawn.
TEST(Hearing, RepeatedNoisesAreFilteredAndOwnPawnsHeardOnlyForType3)
{
    FSenseFixture F;
    ASenseAI* Listener = F.Controlled<ASenseAI>("Listener", FVector(0, 0, 0));
    ASenseAI* Maker = F.Controlled<ASenseAI>("Maker", FVector(10, 0, 0));
    Listener->bHearNoises = 1;
    Maker->bHearNoises = 1;
    FSenseFixture::PawnOf(Listener)->bSameZoneHearing = 1;
    FSenseFixture::PawnOf(Maker)->bSameZoneHearing = 1;
    APawn* Pawn = Maker->Pawn;
    AActor* Gun = F.Spawn(FVector(0, 0, 0));
    Gun->Instigator = Pawn;
    // Sets the level clock, moves the gun, empties the log and returns what this one noise caused,
    // as a copy.
    auto Noise = [&](FLOAT Time, FVector At, FLOAT Loudness, BYTE Type) {
        F.Level->TimeSeconds = Time;
        Gun->Location = At;
        GSensed.clear();
        Gun->CheckNoiseHearing(Loudness, Type, 0);
        return GSensed;
    };
    // Maker listens as well and stands close by, yet a type 1 noise is not reported to the
    // controller of the pawn that caused it.
    EXPECT_EQ(Noise(1.0f, FVector(0, 0, 0), 100000, 1), std::vector<std::string>{"Listener hears 100000"});
    // 0.1 s and 40 units later, no louder, no higher type: nobody, and the
    // record stays.
    EXPECT_TRUE(Noise(1.1f, FVector(40, 0, 0), 100000, 1).empty());
    EXPECT_EQ(Pawn->NoiseLocation, FVector(0, 0, 0));
    EXPECT_EQ(Pawn->NoiseTime, 1.0f);
    // The first three rows each change one thing against the filtered call above; the last stays
    // at the recorded place but comes 0.25 s after the record.
    struct FCase
    {
        FLOAT Time;
        FVector At;
        FLOAT Loudness;
        BYTE Type;
    } Spread[] = {
        {1.1f, FVector(40, 0, 0), 100001, 1}, // louder
        {1.1f, FVector(40, 0, 0), 100000, 2}, // a higher type
        {1.1f, FVector(60, 0, 0), 100000, 1}, // farther
        {1.25f, FVector(0, 0, 0), 100000, 1}, // later
    };
    for (const FCase& C : Spread)
    {
        // A noise that gets through overwrites the record, so the record is put back before each
        // row. Otherwise a row would be compared with the row before it.
        Pawn->NoiseTime = 1.0f;
        Pawn->NoiseLocation = FVector(0, 0, 0);
        Pawn->NoiseLoudness = 100000;
        Pawn->NoiseType = 1;
        EXPECT_EQ(Noise(C.Time, C.At, C.Loudness, C.Type).size(), 1u) << C.Time << " " << C.At.X;
        EXPECT_EQ(Pawn->NoiseTime, C.Time);
    }
    // Type 3 reaches the maker's own controller too.
    Pawn->NoiseTime = -10.0f;
    EXPECT_EQ(Noise(5.0f, FVector(0, 0, 0), 100000, 3).size(), 2u);
}

TEST(Sight, ShowSelfNeedsAPlayerOnOneSide)
{
    FSenseFixture F;
    ASenseAI* A = F.Controlled<ASenseAI>("A", FVector(0, 0, 0));
    ASenseAI* B = F.Controlled<ASenseAI>("B", FVector(100, 0, 0));
    ASensePlayer* P = F.Controlled<ASensePlayer>("P", FVector(200, 0, 0));
    P->bIsPlayer = 1;
    for (AController* C : std::initializer_list<AController*>{A, B, P})
    {
        // A negative counter makes the sight check due; the later step with 0.5 shows a controller
        // that is not due yet.
        C->SightCounter = -1.0f;
        FSenseFixture::PawnOf(C)->bSees = 1;
    }
    A->ShowSelf();
    // B also sees and is due, but neither A nor B is a player, so only P reports.
    EXPECT_EQ(GSensed, std::vector<std::string>{"P sees APawn"});
    GSensed.clear();
    P->ShowSelf();
    // A player showing itself is reported by both AIs, B first because it stands earlier in the
    // controller list.
    EXPECT_EQ(GSensed, (std::vector<std::string>{"B sees PPawn", "A sees PPawn"}));
    // Not due, or not seeing: nothing.
    GSensed.clear();
    // The two AIs stay silent for different reasons: B is not due, and A is due but does not see.
    B->SightCounter = 0.5f;
    FSenseFixture::PawnOf(A)->bSees = 0;
    P->ShowSelf();
    EXPECT_TRUE(GSensed.empty());
    // No pawn: nothing.
    P->Pawn = nullptr;
    P->ShowSelf();
    EXPECT_TRUE(GSensed.empty());
}

TEST(Sight, EnemyVisibilityCanSeeAndSounds)
{
    FSenseFixture F;
    ASenseAI* Hunter = F.Controlled<ASenseAI>("Hunter", FVector(0, 0, 0));
    ASenseAI* Prey = F.Controlled<ASenseAI>("Prey", FVector(100, 0, 0));
    Hunter->Enemy = Prey->Pawn;
    FSenseFixture::PawnOf(Hunter)->bLineOfSight = 1;
    Hunter->CheckEnemyVisible();
    EXPECT_TRUE(GSensed.empty());
    FSenseFixture::PawnOf(Hunter)->bLineOfSight = 0;
    Hunter->CheckEnemyVisible();
    EXPECT_EQ(GSensed, std::vector<std::string>{"Hunter lost its enemy"});
    GSensed.clear();
    Hunter->Enemy = nullptr;
    Hunter->CheckEnemyVisible();
    // A missing enemy is treated like one out of sight: the event fires once here too.
    EXPECT_EQ(GSensed.size(), 1u);

    // Runs a controller native with one object argument, where a null Other becomes the script's
    // None. The result starts at 7, so a native that writes nothing would fail the false checks.
    auto Ask = [&](void (AController::*Exec)(FFrame&, void*), UObject* Other) {
        FScriptAssembler A;
        if (Other)
            A.Token(EX_ObjectConst).Object(Other);
        else
            A.Token(EX_NoObject);
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Hunter);
        Stack.Code = A.Code.data();
        UBOOL Result = 7;
        (Hunter->*Exec)(Stack, &Result);
        return Result;
    };
    FSenseFixture::PawnOf(Hunter)->bSees = 1;
    FSenseFixture::PawnOf(Hunter)->bLineOfSight = 1;
    EXPECT_TRUE(Ask(&AController::execCanSee, Prey->Pawn));
    // The pawn's answers are both set to 1, so the false results for None come from the natives
    // themselves.
    EXPECT_FALSE(Ask(&AController::execCanSee, nullptr));
    EXPECT_TRUE(Ask(&AController::execLineOfSightTo, Prey->Pawn));
    EXPECT_FALSE(Ask(&AController::execLineOfSightTo, nullptr));

    ASensePlayer* Player = F.Controlled<ASensePlayer>("Player", FVector(0, 0, 0));
    GSensed.clear();
    // The sound number is passed on as a byte: 0x1234 keeps its low byte 0x34, which is 52.
    Player->CheckHearSound(Prey->Pawn, 0x1234, nullptr, FVector(0, 0, 0), 100, 0);
    EXPECT_EQ(GSensed, std::vector<std::string>{"Player sound 52"});
}
