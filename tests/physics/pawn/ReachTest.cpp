// Reachability on analytic planes: arrival, the cheap tests, the walking
// simulation with its ledges, drops and step budget, the fall, the crouched
// test; and reach specs measured with the scout, compared and coloured.
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestPawn.h"
#include "tests/fixtures/EventStandIns.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr FLOAT ReachStandZ = 42.15f;

// The pawn class's standing height is the test's for the duration.
struct FDefaultHeight
{
    // Must be declared before the two saved heights: members are initialised in declaration order,
    // and both read through this pointer.
    AActor* Default;
    FLOAT Saved;
    FLOAT SavedCrouch;
    explicit FDefaultHeight(FLOAT Height, FLOAT Crouch = 0.0f)
        : Default((AActor*)AWalkPawn::StaticClass()->GetDefaultObject()), Saved(Default->CollisionHeight),
          SavedCrouch(((APawn*)Default)->CrouchHeight)
    {
        Default->CollisionHeight = Height;
        ((APawn*)Default)->CrouchHeight = Crouch;
    }
    ~FDefaultHeight()
    {
        Default->CollisionHeight = Saved;
        ((APawn*)Default)->CrouchHeight = SavedCrouch;
    }
};

// The eyes 30 above the pawn's location.
void GiveEyes()
{
    // The parameter block is just the returned vector, which is an offset from the pawn and not a
    // world position.
    AddEventStandIn(AWalkPawn::StaticClass(), "EyePosition", (INT)sizeof(FVector), [](UObject*, FFrame& Stack, void*) {
        EventParms<FVector>(Stack) = FVector(0, 0, 30);
    });
}

// The horizontal moves of the walking steps (the first move of each step).
std::vector<FLOAT> StepLengths(const UPlaneLevel* Planes)
{
    std::vector<FLOAT> Lengths;
    // Moves with a vertical part are the step up and down; zero moves are dropped. The filter
    // holds on level floors, where a step's own move has no Z.
    for (const FPlaneCall& Call : Planes->CallsOf("MoveActorPS2"))
        if (Call.Delta.Z == 0.0f && Call.Delta.SizeSquared() > 0.0f)
            Lengths.push_back(Call.Delta.Size());
    return Lengths;
}
} // namespace

TEST(Reachability, ArrivalByTheLimitsOfEachKindOfGoal)
{
    FDefaultHeight Height(40.0f);
    FWalkFixture F;
    ANavigationPoint* Precise = F.Spawn<APathNode>(FVector(500, 0, 0));
    Precise->bReachPrecisely = 1;
    APawn* Other = F.Spawn<ALevelTestPawn>(FVector(500, 500, 0));
    Other->SetCollisionSize(30, 50);
    struct FCase
    {
        FVector Dir;
        AActor* Goal;
        UBOOL Reached;
        UBOOL bTraced;
    };
    // The pawn has radius 20 and half-height 40. Without a goal, 19 across arrives and 21 does
    // not. At 81 below the answer comes without a trace; at 50 below one line check looks at the
    // floor, and a level floor allows nothing beyond the half-height. The precise goal cuts the
    // limit to between 9 and 11, and the other pawn widens it to between 79 and 81, more than the
    // two radii 20 + 30.
    const FCase Cases[] = {
        {FVector(19, 0, 40), nullptr, 1, 0},  {FVector(21, 0, 0), nullptr, 0, 0},
        {FVector(0, 0, -81), nullptr, 0, 0},  {FVector(0, 0, -50), nullptr, 0, 1},
        {FVector(11, 0, 0), Precise, 0, 0},   {FVector(9, 0, 0), Precise, 1, 0},
        {FVector(79, 0, 0), Other, 1, 0},     {FVector(81, 0, 0), Other, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        F.ClearCalls();
        EXPECT_EQ(F.Pawn->ReachedDestination(Case.Dir, Case.Goal), Case.Reached) << Case.Dir.X << " " << Case.Dir.Z;
        EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), Case.bTraced ? 1u : 0u) << Case.Dir.Z;
    }
    // On a slope of normal Z 0.8 the pawn reaches 55 below (D + R x 0.75).
    F.Planes->Solids.clear();
    F.Planes->AddRamp(FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)), FVector(0, 0, 0),
                      FVector(0.6f, 0, 0.8f));
    // On this ramp the lowest clear centre is 40 + 20 x 0.75 = 55, so 57 leaves a gap of 2.
    F.Pawn->Location = FVector(0, 0, 57);
    EXPECT_TRUE(F.Pawn->ReachedDestination(FVector(0, 0, -50), nullptr));
    EXPECT_FALSE(F.Pawn->ReachedDestination(FVector(0, 0, -56), nullptr));
}

TEST(Reachability, TheCheapTestsKeepToTheirRangeAndSight)
{
    FWalkFixture F;
    GiveEyes();
    const FVector Here = F.Pawn->Location;
    // The limit lies between 1199 and 1201. The empty trace list below shows that distance is
    // tested before sight.
    EXPECT_FALSE(F.Pawn->pointReachable(Here + FVector(1201, 0, 0), 0));
    EXPECT_TRUE(F.Planes->CallsOf("SingleLineCheck").empty());
    EXPECT_TRUE(F.Pawn->pointReachable(Here + FVector(1199, 0, 0), 0));
    // A wall between: the eyes do not see past it.
    F.Planes->AddBox(FBox(FVector(300, -1000, 0), FVector(320, 1000, 1000)));
    EXPECT_FALSE(F.Pawn->pointReachable(Here + FVector(600, 0, 0), 0));

    F.Pawn->bCanWalk = 1;
    APawn* Friend = F.Spawn<ALevelTestPawn>(Here + FVector(-60, 0, 0));
    Friend->SetCollisionSize(20, 40);
    EXPECT_TRUE(F.Pawn->actorReachable(Friend, 1, 1));
    EXPECT_FALSE(F.Pawn->actorReachable(nullptr, 1, 1));
    F.Pawn->bCanWalk = F.Pawn->bCanFly = 0;
    EXPECT_FALSE(F.Pawn->actorReachable(Friend, 1, 1));
}

TEST(Reachability, WalkingLedgesDropsAndTheStepBudget)
{
    FDefaultHeight Height(40.0f);
    struct FCase
    {
        const char* What;
        UBOOL bCanJump;
        FLOAT Radius;
        std::function<void(UPlaneLevel*)> Build;
        FVector Dest;
        INT Flags;
        std::function<void(const std::vector<FLOAT>&)> Steps;
    };
    // A floor that ends at X 100 with nothing beyond.
    auto Cliff = [](UPlaneLevel* P) {
        P->Solids.clear();
        P->AddBox(FBox(FVector(-1000, -1000, -100), FVector(100, 1000, 0)));
    };
    const FCase Cases[] = {
        {"a walker retries a ledge with 33-unit steps", 0, 40.0f, Cliff, FVector(500, 0, ReachStandZ), 0,
         [](const std::vector<FLOAT>& L) {
             // Two more moves than the jumper below: after the ledge the walker tries 40, equal to
             // its radius here, and then 33 before it gives up.
             ASSERT_EQ(L.size(), 5u);
             EXPECT_NEAR(L[3], 40.0f, 1e-3f);
             EXPECT_NEAR(L[4], 33.0f, 1e-3f);
         }},
        {"a jumper fails at the first ledge", 1, 40.0f, Cliff, FVector(500, 0, ReachStandZ), 0,
         [](const std::vector<FLOAT>& L) {
             // For a pawn that can jump the walk ends with the third move, 62 long, and no shorter
             // step is tried.
             ASSERT_EQ(L.size(), 3u);
             EXPECT_NEAR(L[2], 62.0f, 1e-3f);
         }},
        // A slot narrower than the pawn: the full-size step stands across
        // it, the centre's probe falls through.
        {"a drop under the centre", 0, 20.0f,
         [](UPlaneLevel* P) {
             // The slot is 75 - 45 = 30 wide against the pawn's 40; centred at X 60 the pawn still
             // has 5 units of floor under either side. The wanted flags include REACH_Jump
             // although bCanJump is 0.
             P->Solids.clear();
             P->AddBox(FBox(FVector(-1000, -1000, -100), FVector(45, 1000, 0)));
             P->AddBox(FBox(FVector(75, -1000, -100), FVector(1000, 1000, 0)));
         },
         FVector(200, 0, ReachStandZ), REACH_Walk | REACH_Jump, [](const std::vector<FLOAT>&) {}},
        {"the step budget", 0, 20.0f,
         [](UPlaneLevel* P) {
             // The floor runs past the goal at X 900000, so neither an edge nor arrival can end
             // the walk before the budget does, after 101 moves.
             P->Solids.clear();
             P->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000000, 1000, 0)));
         },
         FVector(900000, 0, ReachStandZ), 0,
         [](const std::vector<FLOAT>& L) { EXPECT_EQ(L.size(), 101u); }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FWalkFixture F;
        Case.Build(F.Planes);
        F.Pawn->bCanJump = Case.bCanJump;
        F.Pawn->CollisionRadius = Case.Radius;
        F.Pawn->Velocity = FVector(1, 2, 3);
        const FVector Start = F.Pawn->Location;
        F.ClearCalls();
        EXPECT_EQ(F.Pawn->walkReachable(Case.Dest, 0, nullptr, 0), Case.Flags);
        EXPECT_EQ(F.Pawn->Location, Start);
        EXPECT_EQ(F.Pawn->Velocity, FVector(1, 2, 3));
        // One start and one end enclose the whole simulated walk, however many steps it takes; the
        // pawn is really moved and then put back.
        EXPECT_EQ(F.Planes->CallsOf("MoveActorStart").size(), 1u);
        EXPECT_EQ(F.Planes->CallsOf("MoveAttachedEnd").size(), 1u);
        Case.Steps(StepLengths(F.Planes));
    }
}

TEST(Reachability, AStepUnderALowCeilingRisesOnlyAsFarAsThereIsRoom)
{
    FWalkFixture F;
    // A step 30 high whose face is at X 30, 10 ahead of the pawn's side; moving 40 forward has to
    // climb it.
    F.Planes->AddBox(FBox(FVector(30, -1000, -100), FVector(1000, 1000, 30)));
    // The ceiling leaves 10 above the pawn's head, less than the full rise of 33.
    F.Planes->AddBox(FBox(FVector(-1000, -1000, ReachStandZ + 40 + 10), FVector(1000, 1000, 500)));
    FCheckResult Hit(1.0f);
    F.Pawn->walkMove(FVector(40, 0, 0), Hit, nullptr, 4.1f, 0);
    EXPECT_FALSE(F.Planes->Overlaps(F.Pawn->Location, FVector(20, 20, 40)));
    EXPECT_LE(F.Pawn->Location.Z, ReachStandZ + 10 + 1e-3f);
    auto Moves = F.Planes->CallsOf("MoveActorPS2");
    ASSERT_GE(Moves.size(), 2u);
    // The record holds the move that was asked for, the full 33, not the part the ceiling allowed.
    EXPECT_EQ(Moves[1].Delta, FVector(0, 0, 33));
}

TEST(Reachability, AFallLandsOrComesBackToItsStart)
{
    struct FCase
    {
        const char* What;
        FLOAT FloorTop;
        FLOAT MaxFallSpeed;
        UBOOL Landed;
    };
    // The last two rows fail for different reasons: the second has a low fall speed limit, while
    // the third raises the limit to 100000 so that the depth is what stops it.
    const FCase Cases[] = {
        {"a short drop lands", -200.0f, 2000.0f, 1},
        {"beyond the fall speed", -2000.0f, 500.0f, 0},
        {"more than 36 steps", -100000.0f, 100000.0f, 0},
    };
    for (const FCase& Case : Cases)
    {
        FWalkFixture F;
        F.Planes->Solids.clear();
        F.Planes->AddBox(FBox(FVector(-1000, -1000, Case.FloorTop - 100), FVector(1000, 1000, Case.FloorTop)));
        F.Pawn->MaxFallSpeed = Case.MaxFallSpeed;
        const FVector Start = F.Pawn->Location;
        EXPECT_EQ(F.Pawn->jumpLanding(FVector(0, 0, 0), 1), Case.Landed) << Case.What;
        // A pawn that lands is left where it came down, its half-height above the floor: -200 + 40
        // = -160. A failed fall has to put it back at the start.
        if (Case.Landed)
            EXPECT_NEAR(F.Pawn->Location.Z, Case.FloorTop + 40, 1.0f) << Case.What;
        else
            EXPECT_EQ(F.Pawn->Location, Start) << Case.What;
    }
}

TEST(Reachability, ACrouchingPawnIsTestedCrouchedAndStandsAfter)
{
    // Standing 40 and crouched 25 differ by 15, the distance the centre drops when the feet stay
    // put.
    FDefaultHeight Height(40.0f, 25.0f);
    FWalkFixture F;
    F.Pawn->bCanCrouch = 1;
    F.Pawn->CrouchRadius = 20.0f;
    F.Pawn->CrouchHeight = 25.0f;
    const FVector Start = F.Pawn->Location;
    F.ClearCalls();
    EXPECT_EQ(F.Pawn->Reachable(Start + FVector(100, 0, -15), nullptr), REACH_Walk);
    auto Teleports = F.Planes->CallsOf("FarMoveActor");
    ASSERT_EQ(Teleports.size(), 2u);
    // Down to the crouched centre before the test and back up after it. Without the second
    // teleport the pawn, 40 high again, would reach into the floor.
    EXPECT_EQ(Teleports[0].Delta, Start - FVector(0, 0, 15));
    EXPECT_EQ(Teleports[1].Delta, Start);
    EXPECT_EQ(F.Pawn->CollisionHeight, 40.0f);
    EXPECT_EQ(F.Pawn->Location, Start);
    EXPECT_FALSE(F.Pawn->bIsCrouched);
    // The trial crouch must stay silent: no event may announce a stance that is taken back.
    EXPECT_TRUE(LevelEventsWith("Crouch").empty());
}

TEST(ReachSpecs, TheScoutMeasuresThePathsSize)
{
    static const bool Events = [] {
        AddLevelEvents(AScout::StaticClass());
        return true;
    }();
    (void)Events;
    struct FCase
    {
        const char* What;
        FLOAT BarBottom; // a bar across the way, from this height up
        INT Height;
    };
    // The scout stands with its centre 60 or 85 above the floor; its half
    // box reaches 30 or 42.5 above that.
    const FCase Cases[] = {
        {"only the small probe passes", 120.0f, 60},
        {"both pass", 200.0f, 85},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FWalkFixture F;
        F.Planes->AddBox(FBox(FVector(200, -1000, Case.BarBottom), FVector(220, 1000, 1000)));
        ANavigationPoint* A = F.Spawn<APathNode>(FVector(0, 0, 100));
        ANavigationPoint* B = F.Spawn<APathNode>(FVector(400, 0, 100));
        A->CollisionHeight = B->CollisionHeight = 100.0f;
        AScout* Scout = F.Spawn<AScout>(FVector(-500, 0, 100));
        F.Enter(Scout);
        UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
        Spec->Init();
        ASSERT_EQ(Spec->defineFor(A, B, Scout), 1);
        EXPECT_EQ(Spec->CollisionRadius, 40);
        EXPECT_EQ(Spec->CollisionHeight, Case.Height);
        EXPECT_EQ(Spec->ReachFlags, (DWORD)REACH_Walk);
        EXPECT_EQ(Spec->MaxLandingVelocity, 0);
        EXPECT_EQ(Spec->Distance, 400);
        // defineFor leaves its own movement settings on the scout, so a scout used for something
        // else afterwards still has them.
        EXPECT_EQ(Scout->Physics, PHYS_Walking);
        EXPECT_EQ(Scout->JumpSpeed, 420.0f);
        EXPECT_EQ(Scout->GroundSpeed, 600.0f);
        EXPECT_EQ(Scout->MaxFallSpeed, 590.0f);
    }
    // A wall between: neither sight line is clear, nothing is written.
    FWalkFixture F;
    F.Planes->AddBox(FBox(FVector(200, -1000, -100), FVector(220, 1000, 1000)));
    ANavigationPoint* A = F.Spawn<APathNode>(FVector(0, 0, 100));
    ANavigationPoint* B = F.Spawn<APathNode>(FVector(400, 0, 100));
    A->CollisionHeight = B->CollisionHeight = 100.0f;
    AScout* Scout = F.Spawn<AScout>(FVector(-500, 0, 100));
    UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
    Spec->Init();
    EXPECT_EQ(Spec->defineFor(A, B, Scout), 0);
    EXPECT_EQ(Spec->ReachFlags, 0u);
    EXPECT_EQ(Spec->CollisionHeight, 0);
    EXPECT_EQ(Spec->Distance, 0);
}

TEST(ReachSpecs, ComparisonAndColours)
{
    auto Spec = [](INT Radius, INT Height, DWORD Flags, INT Landing) {
        UReachSpec* S = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
        S->Init();
        S->CollisionRadius = Radius;
        S->CollisionHeight = Height;
        S->ReachFlags = Flags;
        S->MaxLandingVelocity = Landing;
        return S;
    };
    // Left <= right asks whether the left path is no harder. A landing speed of 590 passes against
    // 0 and 591 fails, but 700 passes against an equal 700. An extra flag or a smaller height on
    // the left also fails.
    UReachSpec* Easy = Spec(40, 85, REACH_Walk, 0);
    EXPECT_TRUE(*Spec(40, 85, REACH_Walk, 590) <= *Easy);
    EXPECT_FALSE(*Spec(40, 85, REACH_Walk, 591) <= *Easy);
    EXPECT_TRUE(*Spec(40, 85, REACH_Walk, 700) <= *Spec(40, 85, REACH_Walk, 700));
    EXPECT_FALSE(*Spec(40, 85, REACH_Walk | REACH_Jump, 0) <= *Easy);
    EXPECT_FALSE(*Spec(40, 60, REACH_Walk, 0) <= *Easy);

    struct FCase
    {
        UReachSpec* S;
        FPlane Colour;
    };
    // REACH_Blocked wins over REACH_Common, and REACH_Proscribed over REACH_Ladder, both red.
    // Among plain walks the size decides: height 85 is white and 60 is blue, the same blue as
    // flying.
    const FCase Cases[] = {
        {Spec(40, 85, REACH_Common | REACH_Blocked, 0), FPlane(1, 0, 0, 0)},
        {Spec(40, 85, REACH_Proscribed | REACH_Ladder, 0), FPlane(1, 0, 0, 0)},
        {Spec(40, 85, REACH_Fly, 0), FPlane(0, 0, 1, 0)},
        {Spec(40, 85, REACH_Walk, 0), FPlane(1, 1, 1, 0)},
        {Spec(40, 60, REACH_Walk, 0), FPlane(0, 0, 1, 0)},
        {Spec(40, 85, REACH_Special, 0), FPlane(1, 0, 1, 0)},
        {Spec(40, 85, REACH_Ladder, 0), FPlane(1, 0.5f, 1, 0)},
        {Spec(40, 85, REACH_Common, 0), FPlane(1, 1, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        const FPlane C = Case.S->PathColor();
        EXPECT_TRUE(C == Case.Colour && C.W == Case.Colour.W) << Case.S->ReachFlags;
    }
}
