// The path natives and the choice of the next move target: route requests
// toward an actor, the nearest point of a class and a random destination;
// SetPath's goal list, chosen starts and special handling.
#include <gtest/gtest.h>

#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

// A point whose script offers another actor in its place.
class ASpecialPoint : public APathNode
{
    DECLARE_ENGINE_CLASS(ASpecialPoint, APathNode, 0, LevelTest)
public:
    ASpecialPoint() {}
};
IMPLEMENT_CLASS(ASpecialPoint)

// The searching pawn, with eyes at its location.
class APathPawn : public APawn
{
    DECLARE_ENGINE_CLASS(APathPawn, APawn, 0, LevelTest)
public:
    APathPawn() {}
};
IMPLEMENT_CLASS(APathPawn)

namespace
{
using FPathNative = void (AController::*)(FFrame&, void*);

// What each special point's handler does, by point: returns the actor and
// runs the hook first.
std::vector<std::string> GHandled;
std::function<AActor*(AActor*)> GSpecialAnswer;

struct FPathFixture : FLevelFixture
{
    ALevelTestAI* AI;
    APathPawn* Pawn;

    FPathFixture()
    {
        static const bool Ready = [] {
            AddLevelEvents(ASpecialPoint::StaticClass());
            AddLevelEvents(APathPawn::StaticClass());
            ((AActor*)APathPawn::StaticClass()->GetDefaultObject())->Role = ROLE_Authority;
            FEventBuilder(APathPawn::StaticClass(), "EyePosition").ReturnVector().Done(
                [](UObject*, FFrame&, void* Result) { *(FVector*)Result = FVector(0, 0, 0); });
            FEventBuilder(ASpecialPoint::StaticClass(), "SpecialHandling").Object("Other").ReturnObject().Done(
                [](UObject* Receiver, FFrame&, void* Result) {
                    GHandled.push_back(Receiver->GetName());
                    *(AActor**)Result = GSpecialAnswer ? GSpecialAnswer((AActor*)Receiver) : nullptr;
                });
            return true;
        }();
        (void)Ready;
        GHandled.clear();
        GSpecialAnswer = nullptr;
        AI = Spawn<ALevelTestAI>();
        Pawn = Spawn<APathPawn>(FVector(0, 0, 0));
        Pawn->SetCollisionSize(20, 40);
        Pawn->bCanWalk = 1;
        Pawn->bMovable = 1;
        Pawn->Physics = PHYS_None;
        AI->Pawn = Pawn;
        Pawn->Controller = AI;
    }
    ~FPathFixture() { GSpecialAnswer = nullptr; }

    template <class T = APathNode>
    T* Point(const char* Name, FVector Location)
    {
        // Only the special points need their names (their handler records
        // them); the others take fresh ones.
        T* N = (T*)UObject::StaticConstructObject(T::StaticClass(), Level->GetOuter(),
                                                  T::StaticClass() == ASpecialPoint::StaticClass() ? FName(Name)
                                                                                                   : NAME_None);
        N->Level = Info;
        N->XLevel = Level;
        N->Location = Location;
        N->ClearSearchState();
        N->NextNavigationPoint = Info->NavigationPointList;
        Info->NavigationPointList = N;
        return N;
    }
    static void Link(ANavigationPoint* From, ANavigationPoint* To, INT Distance)
    {
        UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
        Spec->Init();
        Spec->Start = From;
        Spec->End = To;
        Spec->Distance = Distance;
        Spec->CollisionRadius = 40;
        Spec->CollisionHeight = 85;
        Spec->ReachFlags = REACH_Walk;
        From->ReachSpecs.AddItem(Spec);
    }
    // Runs a path native with the arguments; answers its result.
    AActor* Run(FPathNative Native, FScriptAssembler Args)
    {
        Args.EndParms().Token(EX_Nothing);
        FFrame Stack(AI);
        Stack.Code = Args.Code.data();
        AActor* Result = (AActor*)this; // garbage until written
        (AI->*Native)(Stack, &Result);
        EXPECT_EQ(Stack.Code, Args.Code.data() + Args.Code.size() - 1);
        return Result;
    }
};

FScriptAssembler ObjectArg(UObject* Object)
{
    FScriptAssembler A;
    if (Object)
        A.Token(EX_ObjectConst).Object(Object);
    else
        A.Token(EX_NoObject);
    return A;
}
} // namespace

TEST(PathNatives, RequestsTowardAnActor)
{
    FPathFixture F;
    APathNode* A = F.Point("A", FVector(0, 0, 0));
    APathNode* B = F.Point("B", FVector(300, 0, 0));
    APathNode* C = F.Point("C", FVector(600, 0, 0));
    FPathFixture::Link(A, B, 300);
    FPathFixture::Link(B, C, 300);
    F.Pawn->Anchor = A;
    AActor* Waiting = F.Spawn(FVector(0, 0, 0));

    F.AI->PendingMoveActor = Waiting;
    EXPECT_EQ(F.Run(&AController::execFindPathToward, ObjectArg(nullptr).Token(EX_Nothing)), nullptr);
    EXPECT_EQ(F.AI->PendingMoveActor, Waiting);

    F.AI->bPreparingMove = 1;
    EXPECT_EQ(F.Run(&AController::execFindPathToward, ObjectArg(C).Token(EX_Nothing)), B);
    EXPECT_EQ(F.AI->PendingMoveActor, nullptr);
    EXPECT_FALSE(F.AI->bPreparingMove);
    EXPECT_EQ(F.AI->RouteGoal, C);
    EXPECT_EQ(F.AI->GoalList[0], C);

    F.AI->Pawn = nullptr;
    EXPECT_EQ(F.Run(&AController::execFindPathToward, ObjectArg(C).Token(EX_Nothing)), nullptr);
    F.AI->Pawn = F.Pawn;

    // Reachability and clearing through the pawn.
    UBOOL Reachable = 7;
    FScriptAssembler Args = ObjectArg(B);
    Args.EndParms().Token(EX_Nothing);
    FFrame Stack(F.AI);
    Stack.Code = Args.Code.data();
    F.AI->execactorReachable(Stack, &Reachable);
    EXPECT_EQ(Reachable, 1u);
    C->bSearchGoal = 1;
    F.Run(&AController::execClearPaths, FScriptAssembler());
    EXPECT_FALSE(C->bSearchGoal);
}

TEST(PathNatives, NearestPointOfAClassMarksExactClassOnly)
{
    FPathFixture F;
    // The pawn's anchor and a point by the origin are of the subclass.
    ASpecialPoint* Anchor = F.Point<ASpecialPoint>("NearestAnchor", FVector(500, 0, 0));
    ASpecialPoint* Origin = F.Point<ASpecialPoint>("NearestOrigin", FVector(0, 0, 0));
    APathNode* Plain = F.Point("Plain", FVector(700, 0, 0));
    FPathFixture::Link(Anchor, Plain, 200);
    FPathFixture::Link(Anchor, Origin, 500);
    F.Pawn->Location = Anchor->Location;
    F.Pawn->Anchor = Anchor;

    auto Nearest = [&](UClass* Class) {
        FScriptAssembler A;
        A.Token(EX_ObjectConst).Object(Class);
        return F.Run(&AController::execFindPathTowardNearest, A);
    };
    EXPECT_EQ(Nearest(ANavigationPoint::StaticClass()), nullptr);
    for (ANavigationPoint* N : {(ANavigationPoint*)Anchor, (ANavigationPoint*)Origin, (ANavigationPoint*)Plain})
        EXPECT_FALSE(N->bSearchGoal) << N->GetName();

    EXPECT_EQ(Nearest(APathNode::StaticClass()), Plain);
    // Routed without clearing: the mark stays.
    EXPECT_TRUE(Plain->bSearchGoal);
    EXPECT_FALSE(Anchor->bSearchGoal);
    F.AI->Pawn = nullptr;
    EXPECT_EQ(Nearest(APathNode::StaticClass()), nullptr);
}

TEST(PathNatives, RandomDestinations)
{
    FPathFixture F;
    APathNode* A = F.Point("A", FVector(0, 0, 0));
    APathNode* B = F.Point("B", FVector(300, 0, 0));
    FPathFixture::Link(A, B, 300);
    F.Pawn->Anchor = A;
    B->bSearchGoal = 1;
    appRandInit(3);
    for (INT i = 0; i < 50; i++)
    {
        EXPECT_GE(FindRandomPath(B, F.Pawn, 0.0f), 1000.0f);
        EXPECT_LT(FindRandomPath(A, F.Pawn, 0.0f), 1.0f);
    }
    FScriptAssembler Clear;
    Clear.Token(EX_Nothing);
    AActor* Dest = F.Run(&AController::execFindRandomDest, Clear);
    ASSERT_NE(Dest, nullptr);
    EXPECT_EQ(Dest, F.AI->RouteGoal);
    EXPECT_TRUE(Dest == A || Dest == B);
    // Without a pawn the answer is None, not what the result slot held.
    F.AI->Pawn = nullptr;
    EXPECT_EQ(F.Run(&AController::execFindRandomDest, Clear), nullptr);
}

TEST(PathNatives, SetPathGoalListAndSpecialHandling)
{
    FPathFixture F;
    APathNode* A = F.Point("A", FVector(0, 0, 0));
    F.Pawn->Anchor = A;
    F.AI->bCanDoSpecial = 1;
    AActor* Goal = F.Spawn(FVector(5000, 0, 0));
    AActor* Other = F.Spawn(FVector(6000, 0, 0));
    AActor* Near = F.Spawn(FVector(100, 0, 0));
    ASpecialPoint* S = F.Point<ASpecialPoint>("OfferS", FVector(200, 0, 0));
    auto Reset = [&](AActor* First, std::initializer_list<AActor*> Goals) {
        for (AActor*& Entry : F.AI->RouteCache)
            Entry = nullptr;
        F.AI->RouteCache[0] = First;
        F.AI->RouteGoal = Goal;
        INT i = 0;
        for (AActor*& Entry : F.AI->GoalList)
            Entry = nullptr;
        for (AActor* G : Goals)
            F.AI->GoalList[i++] = G;
        GHandled.clear();
    };

    // No valid anchor: the route's first point, nothing else looked at.
    Reset(S, {Other});
    F.Pawn->Anchor = nullptr;
    EXPECT_EQ(F.AI->SetPath(1), S);
    EXPECT_EQ(F.AI->GoalList[0], Other);
    EXPECT_TRUE(GHandled.empty());
    F.Pawn->Anchor = A;

    // A new route goal starts the list again.
    Reset(A, {Other, Near});
    EXPECT_EQ(F.AI->SetPath(1), A);
    EXPECT_EQ(F.AI->GoalList[0], Goal);
    EXPECT_EQ(F.AI->GoalList[1], nullptr);

    // The same goal again with an intermediate goal in reach: it first.
    Reset(A, {Goal, Near});
    EXPECT_EQ(F.AI->SetPath(1), Near);
    EXPECT_EQ(F.AI->GoalList[1], nullptr);

    // Special handling offering the point itself or nothing changes nothing.
    for (ASpecialPoint* Offer : {S, (ASpecialPoint*)nullptr})
    {
        Reset(S, {Goal});
        GSpecialAnswer = [Offer](AActor*) { return (AActor*)Offer; };
        EXPECT_EQ(F.AI->SetPath(1), S);
        EXPECT_EQ(GHandled, std::vector<std::string>{"OfferS"});
    }
    // An offer in reach replaces the point.
    Reset(S, {Goal});
    GSpecialAnswer = [&](AActor*) { return Near; };
    EXPECT_EQ(F.AI->SetPath(1), Near);
    // A full goal list asks nothing (its last intermediate goal has no way).
    Reset(S, {Goal, Other, Other, Other});
    EXPECT_EQ(F.AI->SetPath(1), S);
    EXPECT_TRUE(GHandled.empty());
    // Without bCanDoSpecial nothing is asked either.
    F.AI->bCanDoSpecial = 0;
    Reset(S, {Goal});
    EXPECT_EQ(F.AI->SetPath(1), S);
    EXPECT_TRUE(GHandled.empty());
}

TEST(PathNatives, NestedChoicesEndAtARepeatedOrFifthStart)
{
    FPathFixture F;
    F.AI->bCanDoSpecial = 1;
    APathNode* A = F.Point("A", FVector(0, 0, 0));
    APathNode* End = F.Point("End", FVector(2000, 0, 0));
    F.Pawn->Anchor = A;
    // Beside End, out of direct reach: routes to it end at End.
    AActor* Beside = F.Spawn(FVector(2000, 10, 0));
    std::vector<ASpecialPoint*> Specials;
    for (INT i = 0; i < 6; i++)
    {
        char Name[8] = {'N', 'e', 's', 't', (char)('1' + i), 0};
        ASpecialPoint* S = F.Point<ASpecialPoint>(Name, FVector(1000, 100.0f * (FLOAT)i, 0));
        FPathFixture::Link(A, S, 1000);
        FPathFixture::Link(S, End, 1000);
        Specials.push_back(S);
    }
    // The route to Beside goes through the special point Via (the others
    // cost more to enter).
    auto RouteThrough = [&](INT Via) {
        for (INT i = 0; i < 6; i++)
            Specials[(size_t)i]->BaseCost = i == Via ? 0 : 5000;
    };
    auto Start = [&](INT First) {
        for (AActor*& Entry : F.AI->RouteCache)
            Entry = nullptr;
        F.AI->RouteCache[0] = Specials[(size_t)First];
        F.AI->RouteGoal = End;
        F.AI->GoalList[0] = End;
        F.AI->GoalList[1] = F.AI->GoalList[2] = F.AI->GoalList[3] = nullptr;
        GHandled.clear();
    };

    // Each point hands on to the next: after four distinct starts the
    // fifth ends the choice.
    GSpecialAnswer = [&](AActor* Point) {
        for (INT i = 0; i < 6; i++)
            if (Specials[(size_t)i] == Point)
                RouteThrough((i + 1) % 6);
        return Beside;
    };
    Start(0);
    EXPECT_EQ(F.AI->SetPath(1), Specials[4]);
    EXPECT_EQ(GHandled, (std::vector<std::string>{"Nest1", "Nest2", "Nest3", "Nest4"}));
    EXPECT_EQ(F.AI->GoalList[1], nullptr);

    // A point whose substitute leads back to it ends the choice with it.
    GSpecialAnswer = [&](AActor*) {
        RouteThrough(0);
        return Beside;
    };
    Start(0);
    EXPECT_EQ(F.AI->SetPath(1), Specials[0]);
    EXPECT_EQ(GHandled, std::vector<std::string>{"Nest1"});
}
