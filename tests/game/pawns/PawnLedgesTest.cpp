// The pawn's collision box (step-up limits, its place after a turn, the
// action query it forwards), the walking step at ledges over a level of a
// floor, a drop and a wall, the stairs, and peeking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "core/XnNativeNames.h"
#include "engine/XnEngineNames.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
using FTerroristFixture = TPawnFixture<AKvTerrorist>;

// Keeps the brackets even when Parms is empty, giving "Pawn.EndClimbStairs()", where the fixture's
// own recorder drops them. Expected strings must follow whichever recorder handles the event.
void RecordPawnEvent(UObject* Receiver, FFrame& Stack, const std::string& Parms)
{
    GLevelEvents.push_back(std::string(Receiver->GetName()) + "." + Stack.Node->GetName() + "(" + Parms + ")");
}

// The events of this file: "Pawn.ClimbStairs(0,0,1)", "Pawn.EndClimbStairs()",
// "Pawn.PlayPeekingAnim(1)", "Pawn.InsufficientRoomToPeek()".
void AddLedgeEvents()
{
    static const UBOOL Ready = [] {
        // The engine's start names these.
        ENGINE_InsufficientRoomToPeek = FName("InsufficientRoomToPeek");
        for (UClass* Class : {AKvColBox::StaticClass(), AStaticMeshActor::StaticClass(), ATerrainInfo::StaticClass(),
                              AKvAIController::StaticClass()})
            AddLevelEvents(Class);
        // The events are built for the pawn class and again for the two derived classes the
        // fixtures here spawn. A test with another pawn class would have to be listed too.
        for (UClass* Pawn : {AKvPawn::StaticClass(), AKvTalvern::StaticClass(), AKvTerrorist::StaticClass()})
        {
            FEventBuilder(Pawn, "ClimbStairs").Vector("FloorNormal").Done([](UObject* R, FFrame& S, void*) {
                // The parameter is looked up by name, so this string must match the one given to
                // the builder above. The components are then rounded to whole numbers: a
                // straight-up normal prints as "0,0,1".
                const FEventVector N = EventParm<FEventVector>(S, "FloorNormal");
                char Text[48];
                snprintf(Text, sizeof(Text), "%.0f,%.0f,%.0f", N.X, N.Y, N.Z);
                RecordPawnEvent(R, S, Text);
            });
            FEventBuilder(Pawn, "EndClimbStairs").Done([](UObject* R, FFrame& S, void*) { RecordPawnEvent(R, S, ""); });
            FEventBuilder(Pawn, "PlayPeekingAnim").Bool("bPeek").Done([](UObject* R, FFrame& S, void*) {
                RecordPawnEvent(R, S, EventParm<UBOOL>(S, "bPeek") ? "1" : "0");
            });
            FEventBuilder(Pawn, "InsufficientRoomToPeek").Done([](UObject* R, FFrame& S, void*) {
                RecordPawnEvent(R, S, "");
            });
        }
        return 1;
    }();
    (void)Ready;
}

// A pawn of the fixture with its collision box (owned, not yet enabled).
template <class T>
struct TBoxFixture : TPawnFixture<T>
{
    AKvColBox* Box;
    explicit TBoxFixture(EPawnController Kind = EPawnController::AI) : TPawnFixture<T>(Kind)
    {
        // The base constructor has already spawned the pawn by now; these events have to be in
        // place before the box is spawned and enabled.
        AddLedgeEvents();
        Box = this->template Spawn<AKvColBox>(this->Pawn->Location);
        // Pawn and box refer to each other: the box finds its pawn through Owner, the pawn its box
        // through ColBox. Enabling the box later adds a third link, Base, which disabling takes
        // away again.
        Box->Owner = this->Pawn;
        Box->bMovable = 1;
        this->Pawn->ColBox = Box;
        // The base constructor's clearing came before the box existed, so whatever spawning it
        // recorded is wiped here.
        this->ClearCalls();
    }
};
using FBoxFixture = TBoxFixture<AKvTerrorist>;

// One decimal is enough for the places compared here. Anything nearer zero than 0.05 becomes plain
// 0, since -0.04 would otherwise print as "-0.0" and fail a string comparison.
std::string Text(const FVector& V)
{
    char Out[64];
    // No negative zeroes.
    auto Clean = [](FLOAT F) { return std::fabs(F) < 0.05f ? 0.0f : F; };
    snprintf(Out, sizeof(Out), "%.1f,%.1f,%.1f", Clean(V.X), Clean(V.Y), Clean(V.Z));
    return Out;
}
} // namespace

/*-----------------------------------------------------------------------------
	The collision box.
-----------------------------------------------------------------------------*/

TEST(ColBox, StepUpLimitsByTheBoxsHeightAboveItsPawn)
{
    FBoxFixture F;
    // Set before enabling, as the box is expected to carry its pawn's 150 once it is switched on.
    F.Pawn->CircumstantialRange = 150.0f;
    F.Box->EnableCollision(1, 0, 1);
    ASSERT_EQ(F.Box->Base, F.Pawn);
    EXPECT_EQ(F.Box->CircumstantialRange, 150.0f);
    ATerrainInfo* Terrain = F.Spawn<ATerrainInfo>();
    // The step left is the limit minus the box's height above its pawn, and a step must be
    // strictly smaller. With the usual limit of 25, a box 20 above leaves 5: a step of 4 passes, 5
    // does not. On terrain 50 - 20 leaves 30, and 10 below the pawn gives 25 + 10 = 35. Where no
    // limit applies the answer is 33, and even a step of 100 is allowed.
    struct FCase
    {
        const char* What;
        FLOAT Above;
        UBOOL bTerrain, bOverride, bLimit;
        FLOAT Step;
        UBOOL bCanStep;
        FLOAT MaxStep; // GetMaxStepUp(false, 0)
    } Cases[] = {
        {"20 above, a step of 4", 20, 0, 0, 1, 4, 1, 5},
        {"20 above, a step of 5", 20, 0, 0, 1, 5, 0, 5},
        {"on terrain the limit is 50", 20, 1, 0, 1, 29, 1, 30},
        {"on terrain, a step of 30", 20, 1, 0, 1, 30, 0, 30},
        {"at the limit: no step left", 25, 0, 0, 1, 0, 0, 0},
        {"below its pawn: more than the limit", -10, 0, 0, 1, 34, 1, 35},
        {"the pawn overrides the limit", 40, 0, 1, 1, 100, 1, 33},
        {"a box that does not limit", 40, 0, 0, 0, 100, 1, 33},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        F.Box->m_bLimitStepUp = Case.bLimit;
        F.Box->Location.Z = F.Pawn->Location.Z + Case.Above;
        // What the pawn stands on decides the terrain limit, not what the box touches.
        F.Pawn->Base = Case.bTerrain ? (AActor*)Terrain : (AActor*)F.Info;
        F.Pawn->StepUpOverride = Case.bOverride;
        EXPECT_EQ(F.Box->CanStepUp(FVector(0, 0, Case.Step)), Case.bCanStep);
        EXPECT_NEAR(F.Box->GetMaxStepUp(0, 0.0f), Case.MaxStep, 1e-3f);
    }
    // A height given stands for the box's own.
    F.Pawn->Base = F.Info;
    F.Pawn->StepUpOverride = 0;
    // The last case left the box not limiting, so the flag must go back on before the given
    // heights are tried.
    F.Box->m_bLimitStepUp = 1;
    // 25 - 10 leaves 15. A height of 30 is past the limit, and the result stops at 0 instead of
    // going to -5.
    EXPECT_EQ(F.Box->GetMaxStepUp(1, 10.0f), 15.0f);
    EXPECT_EQ(F.Box->GetMaxStepUp(1, 30.0f), 0.0f);
    // Disabled: no limit, whatever its flags.
    F.Box->EnableCollision(0, 0, 1);
    EXPECT_EQ(F.Box->Base, nullptr);
    EXPECT_EQ(F.Box->GetMaxStepUp(0, 0.0f), 33.0f);
    EXPECT_TRUE(F.Box->CanStepUp(FVector(0, 0, 100)));
}

TEST(ColBox, PredictsItsPlaceAfterATurnAndAnswersForItsPawn)
{
    FBoxFixture F;
    F.Box->EnableCollision(1, 0, 0);
    // Enabled behind the pawn, twice its radius back.
    EXPECT_EQ(Text(F.Box->Location - F.Pawn->Location), "-40.0,0.0,0.0");
    FVector Dest;
    // A full turn is 65536 units, so 16384 is a quarter turn and 32768 below a half turn. The box
    // sits 40 behind the new facing: facing +Y gives (0, -40, 0), facing -X gives (40, 0, 0).
    FRotator Turn(0, 16384, 0);
    F.Box->GetDestination(Dest, Turn);
    // Facing +Y the pawn has its back to -Y.
    EXPECT_EQ(Text(Dest - F.Pawn->Location), "0.0,-40.0,0.0");
    Turn = FRotator(0, 32768, 0);
    F.Box->GetDestination(Dest, Turn);
    EXPECT_EQ(Text(Dest - F.Pawn->Location), "40.0,0.0,0.0");

    // The query names the pawn, which answers (no action here).
    auto* Query = NewBareObject<AKvAbstractCircumstantialActionQuery>("LedgeQuery");
    // Set beforehand so that the 0 found afterwards shows the query really reached the pawn. The
    // same preset is used below to show the opposite, that nothing was written.
    Query->m_bHasAction = 1;
    F.Box->KvQueryCircumstantialAction(10.0f, Query, nullptr);
    EXPECT_EQ(Query->m_aQueryTarget, F.Pawn);
    EXPECT_FALSE(Query->m_bHasAction);
    // Without its pawn the box answers nothing.
    F.Box->EnableCollision(0, 0, 0);
    Query->m_aQueryTarget = nullptr;
    Query->m_bHasAction = 1;
    F.Box->KvQueryCircumstantialAction(10.0f, Query, nullptr);
    EXPECT_EQ(Query->m_aQueryTarget, nullptr);
    EXPECT_TRUE(Query->m_bHasAction);
    // Ownership outlasts the switch-off: disabling drops the box from its base, yet it can still
    // name its pawn.
    EXPECT_EQ(F.Box->GetPawnOrColBoxOwner(), F.Pawn);
}

TEST(ColBox, ATurnThatWouldPutTheBoxInAWallIsRefused)
{
    FBoxFixture F(EPawnController::None);
    F.Box->EnableCollision(1, 0, 0);
    // With radius 10 the box, swung to Y -40, would fill Y -50 to -30 and so cut into the wall,
    // whose near face is at -35. The pawn's own radius of 20 stays clear of it, which leaves the
    // box as the sole reason for a refusal.
    F.Box->SetCollisionSize(10, 10);
    // A wall on the pawn's left (-Y), where its box would swing to.
    F.Planes->AddBox(FBox(FVector(-100, -60, 0), FVector(100, -35, 200)));
    F.Pawn->DesiredRotation = FRotator(0, 16384, 0);
    // 200000 units a second over 0.1 s is 20000, more than the 16384 asked for. The turn would
    // finish in a single call, so a yaw still at 0 means it was refused and not merely begun.
    F.Pawn->RotationRate = FRotator(0, 200000, 0);
    // The fixture was made without a controller because this test needs the game's own AI
    // controller class; it is linked both ways by hand.
    AKvAIController* AI = F.Spawn<AKvAIController>();
    AI->Pawn = F.Pawn;
    F.Pawn->Controller = AI;
    const FVector Before = F.Box->Location;
    F.Pawn->physicsRotation(0.1f, FVector(0, 0, 0));
    EXPECT_EQ(F.Pawn->Rotation.Yaw, 0);
    // Only a test: the box stays put.
    EXPECT_EQ(F.Box->Location, Before);
    // The other way is clear.
    F.Pawn->DesiredRotation = FRotator(0, -16384, 0);
    F.Pawn->physicsRotation(0.1f, FVector(0, 0, 0));
    // The mask brings the yaw into 0 to 65535, so -16384 and 49152 count as the same facing.
    EXPECT_EQ(F.Pawn->Rotation.Yaw & 0xFFFF, 65536 - 16384);
}

/*-----------------------------------------------------------------------------
	Ledges.
-----------------------------------------------------------------------------*/

TEST(PawnLedges, TheWalkingStepAtAFloorsEdge)
{
    // The floor's top at Z 0 ends at X 0; below the edge, 64 down, a lower
    // floor. The pawn (radius 20, half height 40) stands 16 past the edge,
    // walking +X at 5 units a step (0.1 s; ground speed 400).
    struct FCase
    {
        const char* What;
        EPawnController Kind;
        // Runs after the shared setup, so it can add solids or set flags that nothing overwrites.
        // The lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*Set)(FBoxFixture&);
        // The step that comes back, as Text prints it. A kept step is the 5 passed in; the push
        // back is ground speed 400 x 0.1 s = 40 against the walk; zero is a full stop.
        const char* Delta;
        // Each case starts at 5. The move that runs down loses a quarter second, giving 4.75, and
        // two rows set the timer to -1.
        FLOAT MoveTimer; // 5: untouched
        UBOOL bStopped;  // acceleration zeroed
        INT MustJump;
        // The count shows how far the search went. A wall face at X 22 is met by the first check,
        // a walkable slope takes a second, and a slope too steep for that needs a third.
        size_t Traces; // 0: not checked
    } Cases[] = {
        {"a wall ahead: left to the move", EPawnController::AI,
         [](FBoxFixture& F) { F.Planes->AddBox(FBox(FVector(22, -100, -100), FVector(24, 100, 200))); },
         "5.0,0.0,0.0", 5, 0, 0, 1},
        {"a floor of normal Z 0.7 below the probe", EPawnController::AI,
         [](FBoxFixture& F) {
             // The slope passes through X 41, which is the pawn's 16 plus the step of 5 plus the
             // radius of 20, at 30 below the floor. Its normal Z sits right at the 0.7 that still
             // counts as a floor.
             F.Planes->AddRamp(FBox(FVector(0, -100, -200), FVector(200, 100, 0)), FVector(41, 0, -30),
                               FVector(-0.71414f, 0, 0.7f));
         },
         "5.0,0.0,0.0", 5, 0, 0, 2},
        {"one of normal Z 0.69: only the box finds it", EPawnController::AI,
         [](FBoxFixture& F) {
             // Same place, but a normal Z of 0.69 falls just short of 0.7, so the second check
             // does not settle it and the search goes on to the box.
             F.Planes->AddRamp(FBox(FVector(0, -100, -200), FVector(200, 100, 0)), FVector(41, 0, -30),
                               FVector(-0.72365f, 0, 0.69f));
         },
         "5.0,0.0,0.0", 5, 0, 0, 3},
        {"avoiding ledges and stopping at them: pushed back", EPawnController::AI,
         [](FBoxFixture& F) { F.Pawn->bAvoidLedges = F.Pawn->bStopAtLedges = 1; }, "-40.0,0.0,0.0", -1, 0, 0, 0},
        {"avoiding ledges only: the move runs down", EPawnController::AI,
         [](FBoxFixture& F) { F.Pawn->bAvoidLedges = 1; }, "-40.0,0.0,0.0", 4.75f, 0, 0, 0},
        {"a player over nothing is stopped dead", EPawnController::LocalPlayer, [](FBoxFixture&) {},
         "0.0,0.0,0.0", 5, 1, 0, 0},
        {"a pawn that can jump must jump", EPawnController::AI, [](FBoxFixture& F) { F.Pawn->bCanJump = 1; },
         "5.0,0.0,0.0", 5, 0, 1, 0},
        {"nothing below but the pawn still over the floor: it stops", EPawnController::AI, [](FBoxFixture&) {},
         "0.0,0.0,0.0", -1, 1, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FBoxFixture F(Case.Kind);
        // The fixture's own floor reaches to X 1000 and would lie under the drop, so it is removed
        // before the edge is built.
        F.Planes->Solids.clear();
        F.Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(0, 1000, 0)));
        F.Planes->AddBox(FBox(FVector(0, -1000, -200), FVector(1000, 1000, -64)));
        // The centre is 16 beyond the edge and the radius is 20, so the last 4 units of the pawn
        // are still over the upper floor.
        F.Pawn->Location = FVector(16, 0, 42.15f);
        F.Pawn->Acceleration = FVector(2000, 0, 0);
        if (F.Controller)
            F.Controller->MoveTimer = 5.0f;
        Case.Set(F);
        // Leaves only the checks made by the call below in the log, which the trace counts depend
        // on.
        F.ClearCalls();
        INT bCheckedFall = 0, bMustJump = 0;
        const FVector Delta = F.Pawn->CheckForLedges(F.Pawn, FVector(1, 0, 0), FVector(5, 0, 0), FVector(0, 0, -1),
                                                     bCheckedFall, bMustJump, 0.1f);
        EXPECT_EQ(Text(Delta), Case.Delta);
        // The timer is compared for AI controllers alone; the player's row holds 5 just to fill
        // the column.
        if (F.Controller && !F.Controller->IsA(APlayerController::StaticClass()))
        {
            EXPECT_NEAR(F.Controller->MoveTimer, Case.MoveTimer, 1e-4f);
        }
        EXPECT_EQ(F.Pawn->Acceleration == FVector(0, 0, 0), (bool)Case.bStopped);
        EXPECT_EQ(bMustJump, Case.MustJump);
        // Compared with the same column as bMustJump: both flags start at 0, and asking for a jump
        // also marks the fall as checked.
        EXPECT_EQ(bCheckedFall, Case.MustJump);
        if (Case.Traces)
        {
            EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), Case.Traces);
        }
    }
}

TEST(PawnLedges, AJumpIsAskedOncePerFallCheck)
{
    FBoxFixture F;
    F.Planes->Solids.clear();
    F.Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(0, 1000, 0)));
    F.Pawn->Location = FVector(16, 0, 42.15f);
    F.Pawn->bCanJump = 1;
    // In the table above a pawn that can jump, with this flag at 0, gets bMustJump. Starting it at
    // 1 is the one thing that turns the jump into a slide.
    INT bCheckedFall = 1, bMustJump = 0;
    // The fall is already checked: the pawn slides along the edge instead.
    const FVector Delta = F.Pawn->CheckForLedges(F.Pawn, FVector(1, 0, 0), FVector(5, 0, 0), FVector(0, 0, -1),
                                                 bCheckedFall, bMustJump, 0.1f);
    EXPECT_EQ(bMustJump, 0);
    // No X is left in the step, so the pawn goes no farther out over the drop.
    EXPECT_EQ(Text(Delta), "0.0,-32.0,0.0");
    // The rotation physics' question changes nothing it asks with.
    F.Pawn->bCanJump = 0;
    // Acceleration and timer get values that CheckForLedges would change for a pawn stopping at an
    // edge, so finding them intact shows that the question had no side effects.
    F.Pawn->Acceleration = FVector(2000, 0, 0);
    F.Controller->MoveTimer = 3.0f;
    EXPECT_TRUE(F.Pawn->IsOverLedge(F.Pawn, FVector(5, 0, 0), 0.1f));
    EXPECT_EQ(F.Pawn->Acceleration, FVector(2000, 0, 0));
    EXPECT_EQ(F.Controller->MoveTimer, 3.0f);
    // From X -100 a step of 5 and the radius of 20 reach only to -75, well short of the edge at 0.
    F.Pawn->Location = FVector(-100, 0, 42.15f);
    EXPECT_FALSE(F.Pawn->IsOverLedge(F.Pawn, FVector(5, 0, 0), 0.1f));
}

TEST(PawnStairs, StandingOnAStairMeshTellsScript)
{
    FBoxFixture F;
    AStaticMeshActor* Stairs = F.Spawn<AStaticMeshActor>();
    Stairs->StaticMesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    // This flag on the mesh is what makes the actor count as stairs; the second actor is given no
    // such mesh.
    Stairs->StaticMesh->IsStairMesh = 1;
    AStaticMeshActor* Plain = F.Spawn<AStaticMeshActor>();
    F.Pawn->SetBase(Stairs, FVector(0, 0, 1));
    F.Pawn->SetBase(Plain, FVector(0, 0, 1));
    // Going from one plain base to another raises nothing, which is why the list below holds just
    // two events for three changes of base.
    F.Pawn->SetBase(F.Info, FVector(0, 0, 1));
    const std::string Name = F.Pawn->GetName();
    EXPECT_EQ(LevelEventsWith("Stairs"),
              (std::vector<std::string>{Name + ".ClimbStairs(0,0,1)", Name + ".EndClimbStairs()"}));
    EXPECT_FALSE(F.Pawn->m_bIsClimbingStairs);
    EXPECT_EQ(F.Pawn->Base, F.Info);
}

/*-----------------------------------------------------------------------------
	Peeking.
-----------------------------------------------------------------------------*/

namespace
{
// A pawn of a man's height (half height 85) with its box.
struct FPeekFixture : TBoxFixture<AKvTalvern>
{
    FPeekFixture()
    {
        // Raising the half height to 85 calls for Z 85 + 2.15 = 87.15, or the taller pawn would
        // start sunk into the floor.
        Pawn->CollisionHeight = 85;
        Pawn->Location.Z = 87.15f;
    }
};
} // namespace

TEST(PawnPeek, AFullLeftPeekLeansTheBoxOutToTheLeft)
{
    FPeekFixture F;
    F.Pawn->bIsPeeking = F.Pawn->bPeekLeft = 1;
    F.Pawn->UpdatePeeking(0.1f);
    // One update takes the ratio all the way: -1 is a full lean to the left.
    EXPECT_EQ(F.Pawn->m_fPeekingRatio, -1.0f);
    ASSERT_TRUE(F.Box->m_bColBoxEnabled);
    EXPECT_EQ(F.Box->CollisionRadius, 24.0f);
    EXPECT_EQ(F.Box->CollisionHeight, 45.0f);
    // 48 out along yaw + 16000, negated: on the pawn's left; its top at the
    // pawn's.
    const FVector Side = FRotator(0, 16000, 0).Vector();
    // Yaw 16000 is a little short of the quarter turn of 16384, so the lean is not purely
    // sideways: Side.X is about 0.037, which moves the box some 1.8 units in X. Hence the
    // comparison with the vector and not with a plain 48.
    EXPECT_NEAR(F.Box->Location.X, F.Pawn->Location.X - 48.0f * Side.X, 1e-3f);
    EXPECT_NEAR(F.Box->Location.Y, F.Pawn->Location.Y - 48.0f * Side.Y, 1e-3f);
    // The box centre is 40 above the pawn's, and 40 + its half height of 45 = 85, the pawn's own
    // half height.
    EXPECT_NEAR(F.Box->Location.Z, F.Pawn->Location.Z + 40.0f, 1e-3f);
    EXPECT_NEAR(F.Box->RelativeLocation.Y, -48.0f * Side.Y, 1e-3f);
    // Script is asked for the animation.
    EXPECT_EQ(LevelEventsWith("Peek"), std::vector<std::string>{std::string(F.Pawn->GetName()) + ".PlayPeekingAnim(1)"});
}

TEST(PawnPeek, BesideAWallTheBoxFallsBackAndThenReportsNoRoom)
{
    const FLOAT Wall = 45.0f; // the wall's face on the right (+Y side)
    struct FCase
    {
        const char* What;
        FLOAT Face;
        UBOOL bRoom;
    } Cases[] = {
        {"room for the pawn's own radius less 24 only", Wall, 1},
        {"no room at all", 20.0f, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FPeekFixture F;
        // The shorter lean is the pawn's radius less 24, so 40 gives 16. With the fixture's usual
        // 20 there would be nothing left to lean by.
        F.Pawn->CollisionRadius = 40;
        // A full lean of 48 passes a face at 45. The shorter one reaches 16 + 24 = 40 and fits,
        // while a face at 20 blocks that as well.
        F.Planes->AddBox(FBox(FVector(-200, Case.Face, 0), FVector(200, 300, 300)));
        F.Pawn->bIsPeeking = 1;
        F.Pawn->UpdatePeeking(0.1f);
        const auto NoRoom = LevelEventsWith("InsufficientRoomToPeek");
        if (Case.bRoom)
        {
            EXPECT_TRUE(NoRoom.empty());
            const FVector Side = FRotator(0, 16000, 0).Vector();
            EXPECT_NEAR(F.Box->Location.Y, F.Pawn->Location.Y + 16.0f * Side.Y, 1e-3f);
        }
        else
            EXPECT_EQ(NoRoom.size(), 1u);
    }
}

TEST(PawnPeek, EndingAPeekSnapsTheRatioToZeroWithinAFifth)
{
    FPeekFixture F;
    F.Pawn->m_bPeekPending = 1;
    struct FCase
    {
        // 0.2 and -0.15 lie within a fifth of zero. 0.5 does not, and gets its 0 from the
        // channel's alpha instead.
        FLOAT Ratio;
        FLOAT Want;
    } Cases[] = {{0.2f, 0.0f}, {-0.15f, 0.0f}, {0.5f, 0.0f}};
    for (const FCase& Case : Cases)
    {
        // Without a skeletal mesh the channel's alpha is 0.
        F.Pawn->m_fPeekingRatio = Case.Ratio;
        F.Pawn->UpdatePeeking(0.1f);
        EXPECT_EQ(F.Pawn->m_fPeekingRatio, Case.Want);
    }
    // Not peeking with the animation on: script takes it off.
    EXPECT_EQ(LevelEventsWith("Peek"), std::vector<std::string>(3, std::string(F.Pawn->GetName()) + ".PlayPeekingAnim(0)"));
    // Neither peeking nor pending: the box is switched off.
    F.Box->EnableCollision(1, 0, 0);
    F.Pawn->m_bPeekPending = 0;
    F.Pawn->UpdatePeeking(0.1f);
    // The box was switched on just before, so finding it off shows that UpdatePeeking did it.
    EXPECT_FALSE(F.Box->m_bColBoxEnabled);
}

TEST(PawnPeek, ATerroristsFirePosturesPlayOnThePeekChannel)
{
    FTerroristFixture F;
    static const char* const Postures[] = {"StandBlindFireHandgunLeft__b", "StandPeekFireRight__b",
                                           "StandQuickPeekRight"};
    USkeletalMeshInstance* Instance = GiveAnimatedSkeleton(F.Pawn, Postures);
    struct FCase
    {
        // Going back from 6 to 0 plays the left blind fire in reverse and marks it ended, while 7
        // to 0 plays nothing. Going from 0 into 2 or 8 plays that posture's sequence forwards.
        BYTE From, To;
        const char* Anim; // the sequence on channel 13 afterwards; null: none played
        UBOOL bBackward;
        UBOOL bLeftEnded;
    } Cases[] = {
        {6, 0, "StandBlindFireHandgunLeft_b", 1, 1},
        {7, 0, nullptr, 0, 0},
        {0, 2, "StandPeekFireRight_b", 0, 0},
        {0, 8, "StandQuickPeekRight", 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.From) + " to " + std::to_string(Case.To));
        // Pawn and skeleton are shared by all the cases, so the last case's sequence must be
        // cleared or it would pass for a new one. Channel 13 may not exist before something has
        // played on it, hence the count.
        if (Instance->Channels.Num() > 13)
            Instance->Channels(13).Sequence = NAME_None;
        F.Pawn->m_bLeftBlindFireEnded = 0;
        F.Pawn->m_eLastFirePosture = Case.From;
        F.Pawn->m_eFirePosture = Case.To;
        F.Pawn->UpdatePeeking(0.1f);
        EXPECT_EQ(F.Pawn->m_eLastFirePosture, Case.To);
        EXPECT_TRUE(F.Pawn->m_bPostureOnlyFire);
        EXPECT_EQ(F.Pawn->m_bLeftBlindFireEnded, Case.bLeftEnded);
        const UBOOL bPlaying = Instance->Channels.Num() > 13 && Instance->Channels(13).Sequence != NAME_None;
        EXPECT_STREQ(bPlaying ? *Instance->Channels(13).Sequence : "None", Case.Anim ? Case.Anim : "None");
        if (bPlaying)
        {
            EXPECT_EQ((UBOOL)Instance->Channels(13).bReverse, Case.bBackward);
        }
        // Nothing changes: nothing happens.
        F.Pawn->m_bPostureOnlyFire = 0;
        // The first update copied the new posture into m_eLastFirePosture, so the two now agree
        // and the flag cleared above must stay clear.
        F.Pawn->UpdatePeeking(0.1f);
        EXPECT_FALSE(F.Pawn->m_bPostureOnlyFire);
    }
}
