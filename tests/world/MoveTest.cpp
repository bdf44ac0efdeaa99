// Moving actors: swept and batched moves, bumps and touches, collision
// boxes, encroachment, teleports, PutOnGround and attached moves.
#include <gtest/gtest.h>

#include "tests/fixtures/EventHandlers.h"
#include "WorldTestSupport.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnMover.h"
#include "script/XnNative.h"
#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/PlaneLevel.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/MeshCollisionBuilder.h"

namespace
{
// A hash that counts its filings around the level's hash it wraps.
class FCountingHash : public FCollisionHashBase
{
public:
    // The wrapper owns this hash, since its destructor deletes it. A hash passed in must not be
    // deleted anywhere else.
    FCollisionHashBase* Inner;
    // Calls counted since construction or since a test last zeroed them. Actors already filed in
    // Inner when it was wrapped are not included.
    INT Adds = 0, Removes = 0;
    explicit FCountingHash(FCollisionHashBase* InInner) : Inner(InInner) {}
    ~FCountingHash() override { delete Inner; }
    void Tick() override {}
    void AddActor(AActor* Actor) override
    {
        // Counts the request before passing it on, so the number is one of calls and not of actors
        // held by Inner.
        Adds++;
        Inner->AddActor(Actor);
    }
    void RemoveActor(AActor* Actor) override
    {
        Removes++;
        Inner->RemoveActor(Actor);
    }
    // Queries go to Inner with their arguments unchanged and are not counted, so wrapping the hash
    // does not alter what a move collides with.
    FCheckResult* ActorLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent, DWORD Flags, DWORD Node,
                                 AActor* Source) override
    {
        return Inner->ActorLineCheck(Mem, End, Start, Extent, Flags, Node, Source);
    }
    FCheckResult* ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD Flags, DWORD Node,
                                  UBOOL bSingle, AActor* Source) override
    {
        return Inner->ActorPointCheck(Mem, Location, Extent, Flags, Node, bSingle, Source);
    }
    FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD Node) override
    {
        return Inner->ActorRadiusCheck(Mem, Location, Radius, Node);
    }
    FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, FVector Location, FRotator Rotation,
                                         DWORD Flags, DWORD Node) override
    {
        return Inner->ActorEncroachmentCheck(Mem, Actor, Location, Rotation, Flags, Node);
    }
    FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, FBox* Box, UBOOL bKarmaOnly) override
    {
        return Inner->ActorOverlapCheck(Mem, Actor, Box, bKarmaOnly);
    }
    void CheckActorNotReferenced(AActor* Actor) override { Inner->CheckActorNotReferenced(Actor); }
    void CheckIsEmpty() override { Inner->CheckIsEmpty(); }
    void CheckActorLocations(ULevel* Level) override { Inner->CheckActorLocations(Level); }
};

// A static mesh whose line checks hit a floor plane z = 0 with a chosen
// normal, for slopes.
class USlopeMesh : public UStaticMesh
{
    DECLARE_ENGINE_CLASS(USlopeMesh, UStaticMesh, 0, LevelTest)
public:
    // Points straight up by default, which is level ground. LineCheck hands it on as it stands, so
    // a test must store a vector of unit length.
    FVector SlopeNormal{0, 0, 1};
    USlopeMesh() {}
    // Returns 1 for a miss and 0 for a hit, as the engine's line checks do. The extent is ignored,
    // so a swept cylinder is tested by its centre line, and the owner's placement is not applied:
    // the plane is world z = 0 wherever the actor stands.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector, DWORD, DWORD) override
    {
        // Just downward crossings count: the start strictly above the plane, the end on or below
        // it. This also keeps the divisor of the time above zero.
        if (!(Start.Z > 0.0f && End.Z <= 0.0f))
            return 1;
        // A line from z = 50 to z = -50 gives 50 / 100 = 0.5, a hit halfway along.
        Result.Time = Start.Z / (Start.Z - End.Z);
        Result.Location = Start + (End - Start) * Result.Time;
        Result.Normal = SlopeNormal;
        Result.Actor = Owner;
        return 0;
    }
    FBox GetCollisionBoundingBox(const AActor*) const override
    {
        // A slab 20 units thick with the plane in its middle. LineCheck has no sideways limit of
        // its own; the 1000 units in x and y are stated here alone.
        return FBox(FVector(-1000, -1000, -10), FVector(1000, 1000, 10));
    }
};

// Events of the moves, recorded in GLevelEvents; NotifyBump answers
// GNotifyBumpAnswer, EncroachingOn GEncroachAnswer.
UBOOL GNotifyBumpAnswer = 0;
// Read by the handler when the event arrives, so a test can change the answer between two moves.
UBOOL GEncroachAnswer = 0;
void AddMoveEvents()
{
    // Makes one handler per event name. The name is captured as a bare pointer, which holds
    // because the callers pass string literals, and those live as long as the program.
    auto Record = [](const char* Event) {
        return [Event](UObject* Receiver, FFrame& Stack, void*) {
            // The event's single object parameter lies at the start of Locals. A null one is
            // recorded as "None".
            UObject* Param = *(UObject**)Stack.Locals;
            GLevelEvents.push_back(std::string(Receiver->GetName()) + "." + Event + "(" +
                                   (Param ? Param->GetName() : "None") + ")");
        };
    };
    for (UClass* Class : {AActor::StaticClass(), ALevelTestActor::StaticClass(), ALevelTestPawn::StaticClass(),
                          AKvColBox::StaticClass(), AMover::StaticClass(), AStaticMeshActor::StaticClass()})
    {
        FEventBuilder(Class, "Bump").Object("Other").Done(Record("Bump"));
        FEventBuilder(Class, "EncroachedBy").Object("Other").Done(Record("EncroachedBy"));
        // The answer is written through the result pointer as a UBOOL. A nonzero answer makes the
        // mover's move fail, as the Encroachment test shows.
        FEventBuilder(Class, "EncroachingOn").Object("Other").ReturnBool().Done([](UObject* R, FFrame& S, void* Res) {
            GLevelEvents.push_back(std::string(R->GetName()) + ".EncroachingOn(" + (*(UObject**)S.Locals)->GetName() +
                                   ")");
            *(UBOOL*)Res = GEncroachAnswer;
        });
        FEventBuilder(Class, "HitFakeBackDrop").Done([](UObject* R, FFrame&, void*) {
            GLevelEvents.push_back(std::string(R->GetName()) + ".HitFakeBackDrop");
        });
    }
    // Registered for the test controller alone. A nonzero answer means the controller has dealt
    // with the bump, and the pawn's own Bump is then left out.
    FEventBuilder(ALevelTestAI::StaticClass(), "NotifyBump").Object("Other").ReturnBool().Done(
        [](UObject* R, FFrame& S, void* Res) {
            GLevelEvents.push_back(std::string(R->GetName()) + ".NotifyBump(" + (*(UObject**)S.Locals)->GetName() + ")");
            *(UBOOL*)Res = GNotifyBumpAnswer;
        });
}

// Each fixture starts with both event answers at 0 and with its level's hash wrapped for counting.
// A test that wants another answer must therefore set it after constructing the fixture.
struct FMoveFixture : FCollisionFixture
{
    FCountingHash* Counting;
    FMoveFixture()
    {
        // The handlers belong to the classes, not to one level, so they are registered once per
        // process. The comma expression runs the registration and then yields the value for the
        // static.
        static const UBOOL Ready = (AddMoveEvents(), 1);
        (void)Ready;
        GNotifyBumpAnswer = GEncroachAnswer = 0;
        // The level's hash goes into the wrapper first, then the wrapper takes its slot. Swapping
        // the two steps would make the wrapper forward to itself.
        Counting = new FCountingHash(Level->Hash);
        Level->Hash = Counting;
    }
    // A world-colliding mover of the test class at Location.
    ALevelTestActor* Walker(FVector Location = FVector(0, 0, 0))
    {
        ALevelTestActor* Actor = Collider(Location);
        Actor->bCollideWorld = 1;
        Actor->bMovable = 1;
        return Actor;
    }
    // A static-mesh actor whose triangles make the box of half-size Half at
    // Location.
    AStaticMeshActor* BoxActor(FVector Location, FVector Half)
    {
        // The cache is global and shared by all fixtures, so it is initialised by whichever call
        // comes first; later calls just flush it.
        if (!GCache.IsInitialized)
            GCache.Init(1 << 20, 256, nullptr, 0);
        GCache.Flush(0, 0, 1);
        AStaticMeshActor* Actor = Spawn<AStaticMeshActor>(Location);
        UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
        FMeshCollisionBuilder Box;
        // The triangles are built around the actor's own origin and Location places them.
        // Half-size 10 at x = 70 gives a block from x = 60 to x = 80.
        Box.AddBox(FBox(-Half, Half));
        Box.Build(Mesh);
        Actor->StaticMesh = Mesh;
        Actor->DrawScale = 1.0f;
        Actor->DrawScale3D = FVector(1, 1, 1);
        // Collision is turned on last, when the mesh and both scales are already in place.
        Actor->SetCollision(1, 1, 1);
        return Actor;
    }
};
} // namespace

IMPLEMENT_CLASS(USlopeMesh)

TEST(MoveActor, StopsShortOfTheFirstBlock)
{
    FMoveFixture F;
    // The wall's near face is at x = 60. The walker's radius of 10 puts the contact at x = 50.
    F.AddSolid(FBox(FVector(60, -500, -500), FVector(200, 500, 500)));
    ALevelTestActor* A = F.Walker();
    FCheckResult Hit(1.0f);
    // A shortened move still returns 1; 0 is kept for a move that gets nowhere.
    EXPECT_EQ(F.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit), 1);
    // The sweep of 102 units meets the wall at 50 and backs off 4 units.
    EXPECT_FLOAT_EQ(A->Location.X, 44.0f);
    // The time is the share of the requested 100 units, 44 / 100, and not of the longer sweep.
    EXPECT_FLOAT_EQ(Hit.Time, 0.44f);
    EXPECT_EQ(Hit.Actor, F.Info);
    // 1.5 ahead now: blocked at once.
    A->Location.X = 48.5f;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit), 0);
    // An actor already closer than the back-off distance stays where it is. It is not pushed back
    // to 44.
    EXPECT_FLOAT_EQ(A->Location.X, 48.5f);
    EXPECT_EQ(Hit.Time, 0.0f);
    // bNoFail goes all the way, naming the wall.
    A->Location.X = 0.0f;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit, 0, 0, 0, 1), 1);
    // At x = 100 the actor stands inside the solid, which runs from 60 to 200: the hit is reported
    // but does not shorten the move.
    EXPECT_FLOAT_EQ(A->Location.X, 100.0f);
    EXPECT_EQ(Hit.Actor, F.Info);
    // Static or immovable actors stay.
    A->Location.X = 0.0f;
    A->bMovable = 0;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(10, 0, 0), A->Rotation, Hit), 0);
    A->bMovable = 1;
    // bMovable is on again here, so this refusal comes from bStatic alone.
    A->bStatic = 1;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(10, 0, 0), A->Rotation, Hit), 0);
    EXPECT_EQ(A->Location.X, 0.0f);
}

// Checks the halfway stop of a blocking actor, then drives the same movement code through the
// script natives with hand-built bytecode.
TEST(MoveActor, HalfwayStopAndTheScriptNatives)
{
    FMoveFixture F;
    ALevelTestActor* A = F.Walker();
    // The walker has to block actors itself for the mesh block to stop it.
    A->SetCollision(1, 1, 1);
    AStaticMeshActor* Block = F.BoxActor(FVector(70, 0, 0), FVector(10, 10, 10));
    Block->bHalfwayStop = 1;
    FCheckResult Hit(1.0f);
    // The contact at 48 is backed off 4 units (the triangles' sweep); half
    // of the 46 allowed.
    EXPECT_EQ(F.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit), 1);
    EXPECT_FLOAT_EQ(A->Location.X, 23.0f);
    EXPECT_EQ(Hit.Actor, Block);

    // Move and SetRotation are MoveActor with every flag false.
    Block->bHalfwayStop = 0;
    FScriptAssembler Code;
    // The native reads its vector argument up to the end-of-parameters token. The EX_Nothing after
    // it leaves a valid token where the code pointer comes to rest.
    Code.Token(EX_VectorConst).Float(100).Float(0).Float(0).EndParms().Token(EX_Nothing);
    FFrame Stack(A);
    Stack.Code = Code.Code.data();
    // 7 is neither of the possible answers, so a native that never wrote its result would be
    // noticed.
    UBOOL Result = 7;
    A->execMove(Stack, &Result);
    EXPECT_EQ(Result, 1u);
    // The move starts at x = 23 and asks for 123, yet ends at the same 44 as a walker starting
    // from 0: the stopping point depends on the block, not on the start.
    EXPECT_FLOAT_EQ(A->Location.X, 44.0f);
    FScriptAssembler Turn;
    // A full turn is 65536 units, so a yaw of 16384 is 90 degrees.
    Turn.Token(EX_RotationConst).Int(0).Int(16384).Int(0).EndParms().Token(EX_Nothing);
    FFrame TurnStack(A);
    TurnStack.Code = Turn.Code.data();
    A->execSetRotation(TurnStack, &Result);
    EXPECT_EQ(Result, 1u);
    EXPECT_EQ(A->Rotation, FRotator(0, 16384, 0));
}

// SetZoneCalls tells the two paths apart: the short path for pure turns leaves it alone, while the
// full move raises it by one.
TEST(MoveActor, NearlyZeroDeltasOnlyTurn)
{
    FMoveFixture F;
    ALevelTestActor* A = F.Walker();
    FCheckResult Hit(1.0f);
    A->SetZoneCalls = 0;
    GLevelEvents.clear();
    EXPECT_EQ(F.Level->MoveActor(A, FVector(0.000009f, -0.000009f, 0), A->Rotation, Hit), 1);
    // The call reports success, but the tiny delta is dropped and not added, so the location is
    // still exactly zero.
    EXPECT_EQ(A->Location, FVector(0, 0, 0));
    EXPECT_EQ(F.Level->MoveActor(A, FVector(0, 0, 0), FRotator(0, 100, 0), Hit), 1);
    EXPECT_EQ(A->Rotation, FRotator(0, 100, 0));
    EXPECT_EQ(A->SetZoneCalls, 0);
    EXPECT_TRUE(GLevelEvents.empty());
    // A blocking static mesh turning changes its collision: the full move.
    A->bBlockActors = 1;
    A->DrawType = DT_StaticMesh;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(0, 0, 0), FRotator(0, 200, 0), Hit), 1);
    EXPECT_EQ(A->SetZoneCalls, 1);
    // With rotation ignored by its collision, the turn cannot change what the mesh blocks, so the
    // short path applies again and the count stays at 1.
    A->bCollisionIgnoresRotation = 1;
    EXPECT_EQ(F.Level->MoveActor(A, FVector(0, 0, 0), FRotator(0, 300, 0), Hit), 1);
    EXPECT_EQ(A->SetZoneCalls, 1);
}

// The box in the pawn's way belongs to Q, which stands far off at (300, 300). That shows who hears
// of a bump when a collision box is struck: the box hears of P, while P and its controller hear of
// Q.
TEST(MoveActor, BumpsTouchesAndBackdrops)
{
    FMoveFixture F;
    ALevelTestPawn* P = F.Collider<ALevelTestPawn>(FVector(0, 0, 0));
    ALevelTestAI* AI = F.Spawn<ALevelTestAI>();
    P->Controller = AI;
    P->bCollideWorld = P->bMovable = 1;
    P->SetCollision(1, 1, 1);
    ALevelTestPawn* Q = F.Collider<ALevelTestPawn>(FVector(300, 300, 0));
    AKvColBox* Box = F.Spawn<AKvColBox>(FVector(60, 0, 0));
    Box->SetCollisionSize(10, 10);
    Box->Owner = Q;
    Q->ColBox = Box;
    Box->Base = Q;
    Box->m_bColBoxEnabled = 1;
    Box->SetCollision(1, 1, 1);
    // Spans x = 20 to 30, between the pawn and the box, so the sweep passes over it without being
    // stopped.
    ALevelTestActor* Trigger = F.Collider(FVector(25, 0, 0), 5, 5);
    GLevelEvents.clear();
    FCheckResult Hit(1.0f);
    F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit);
    EXPECT_EQ(Hit.Actor, Box);
    const std::string Pn = P->GetName(), Qn = Q->GetName(), Bn = Box->GetName();
    // The order matters: the struck box first, then the mover's controller, and the pawn itself
    // last, because the controller answered 0.
    EXPECT_EQ(LevelEventsWith("Bump"), (std::vector<std::string>{Bn + ".Bump(" + Pn + ")",
                                                                 std::string(AI->GetName()) + ".NotifyBump(" + Qn + ")",
                                                                 Pn + ".Bump(" + Qn + ")"}));
    EXPECT_TRUE(P->Touching.ContainsItem(Trigger));
    // Handled by the controller: no "Bump" to the pawn.
    P->Location = FVector(0, 0, 0);
    GNotifyBumpAnswer = 1;
    GLevelEvents.clear();
    F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit);
    EXPECT_EQ(LevelEventsWith(Pn + ".Bump").size(), 0u);
    // The toucher left behind is untouched.
    GNotifyBumpAnswer = 0;
    // The move of 200 units in y takes the pawn clear of the trigger. Touching is kept on both
    // actors, so both lists have to drop the other.
    F.Level->MoveActor(P, FVector(0, -200, 0), P->Rotation, Hit);
    EXPECT_FALSE(P->Touching.ContainsItem(Trigger));
    EXPECT_FALSE(Trigger->Touching.ContainsItem(P));
    // Without a controller the pawn hears "Bump" of the box's pawn.
    P->Controller = nullptr;
    P->Location = FVector(0, 0, 0);
    GLevelEvents.clear();
    F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit);
    ASSERT_FALSE(LevelEventsWith(Pn + ".Bump").empty());
    EXPECT_EQ(LevelEventsWith(Pn + ".Bump").back(), Pn + ".Bump(" + Qn + ")");
    // Into its own base: no bump.
    P->Location = FVector(0, 0, 0);
    // The base is set by hand, without SetBase, and is cleared by hand again below.
    P->Base = Box;
    GLevelEvents.clear();
    F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit);
    EXPECT_EQ(LevelEventsWith("Bump").size(), 0u);
    P->Base = nullptr;

    // A fake backdrop of the BSP tells the mover.
    FMoveFixture G;
    G.AddSolid(FBox(FVector(60, -500, -500), FVector(200, 500, 500)), 0x80);
    ALevelTestActor* A = G.Walker();
    // The event list is global and still holds what the first fixture's moves recorded, so it is
    // emptied before this move.
    GLevelEvents.clear();
    G.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit);
    EXPECT_EQ(LevelEventsWith("HitFakeBackDrop"), (std::vector<std::string>{std::string(A->GetName()) + ".HitFakeBackDrop"}));
}

TEST(MoveActor, NotifiesBumpsThenTheBackdropThenTouchesThenUntouches)
{
    // The pawn runs into a backdrop wall; its collision box, beside the
    // wall, meets another pawn further on; a trigger lies on the way and
    // an earlier toucher is left behind.
    FMoveFixture F;
    // The wall spans y = -20 to 20. It blocks the pawn, while the box at y = 30 to 50 passes
    // beside it.
    F.AddSolid(FBox(FVector(60, -20, -500), FVector(200, 20, 500)), 0x80);
    ALevelTestPawn* P = F.Collider<ALevelTestPawn>(FVector(0, 0, 0));
    P->bCollideWorld = P->bMovable = 1;
    P->SetCollision(1, 1, 1);
    AKvColBox* Box = F.Spawn<AKvColBox>(FVector(0, 40, 0));
    Box->SetCollisionSize(10, 10);
    Box->Owner = P;
    P->ColBox = Box;
    Box->Base = P;
    Box->m_bColBoxEnabled = 1;
    Box->SetCollision(1, 1, 1);
    // Q's near side is at x = 80, so the box would meet it after 70 units. The pawn meets the wall
    // after 50, which makes the wall the first hit.
    ALevelTestPawn* Q = F.Collider<ALevelTestPawn>(FVector(90, 40, 0));
    Q->SetCollision(1, 1, 1);
    ALevelTestActor* Trigger = F.Collider(FVector(45, 0, 0), 5, 5);
    ALevelTestActor* Left = F.Collider(FVector(-200, 0, 0));
    // The touch is started by hand although the two are 200 units apart, so the next move finds it
    // stale and ends it.
    P->BeginTouch(Left);
    GLevelEvents.clear();
    FCheckResult Hit(1.0f);
    F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit);
    ASSERT_EQ(Hit.Actor, F.Info);
    std::vector<std::string> Order;
    // Searching for "Touch" also finds "UnTouch", so both kinds are kept, in the order in which
    // they were recorded.
    for (const std::string& Event : GLevelEvents)
        if (Event.find("Bump") != std::string::npos || Event.find("Touch") != std::string::npos ||
            Event.find("HitFakeBackDrop") != std::string::npos)
            Order.push_back(Event);
    EXPECT_EQ(Order, (std::vector<std::string>{Named(Q, "Bump", P), Named(P, "Bump", Q), Named(P, "HitFakeBackDrop"),
                                               Named(P, "Touch", Trigger), Named(Trigger, "Touch", P),
                                               Named(P, "UnTouch", Left), Named(Left, "UnTouch", P)}));
}

// The wall starts at y = 30, beside the pawn and in front of its box. Whatever stops the pawn here
// is therefore met by the box's sweep and not by the pawn's own.
TEST(MoveActor, CollisionBoxSweeps)
{
    FMoveFixture F;
    ALevelTestPawn* P = F.Collider<ALevelTestPawn>(FVector(0, 0, 0));
    P->bCollideWorld = P->bMovable = 1;
    P->SetCollision(1, 1, 1);
    // A box 30 above its pawn that limits step-ups: none left.
    AKvColBox* Box = F.Spawn<AKvColBox>(FVector(0, 40, 30));
    Box->SetCollisionSize(10, 10);
    Box->Owner = P;
    P->ColBox = Box;
    Box->Base = P;
    Box->m_bColBoxEnabled = 1;
    Box->bCollideWorld = 1;
    Box->m_bLimitStepUp = 1;
    F.AddSolid(FBox(FVector(60, 30, -500), FVector(200, 500, 500)));
    FCheckResult Hit(1.0f);
    // No step left: blocked outright by the level.
    EXPECT_EQ(F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit), 0);
    EXPECT_EQ(Hit.Actor, F.Info);
    // An outright block by the box's step limit has no surface to report, so the normal is zero
    // even though the level is named as the actor hit.
    EXPECT_EQ(Hit.Normal, FVector(0, 0, 0));
    EXPECT_EQ(P->Location, FVector(0, 0, 0));
    EXPECT_TRUE(Box->m_bBlockedLastMove);
    // Steps left (the box sets no limit): the box's block stops the pawn.
    Box->m_bLimitStepUp = 0;
    EXPECT_EQ(F.Level->MoveActor(P, FVector(100, 0, 0), P->Rotation, Hit), 1);
    EXPECT_TRUE(Box->m_bBlockedLastMove);
    // The box's sweep backs off 4 units from the wall.
    EXPECT_NEAR(P->Location.X, 44.19f, 0.01f);
    // A probe of a box that may not step up (30 + 10 is not below 25):
    // nothing moves.
    Box->m_bLimitStepUp = 1;
    // Taken after the pawn's last move, so the probe is compared with where the box is now and not
    // with where it was spawned.
    const FVector Before = Box->Location;
    EXPECT_EQ(F.Level->MoveActor(Box, FVector(0, 0, 10), Box->Rotation, Hit, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Box->Location, Before);
}

namespace
{
// A static-mesh mover colliding through its brush, a box of half-size 30.
AMover* NewMover(FMoveFixture& F, FVector Location)
{
    // The static mesh is created without triangles, and the shape comes from the brush. At x = 40
    // the mover fills x = 10 to 70.
    AMover* Mover = F.Spawn<AMover>(Location);
    Mover->StaticMesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    Mover->Brush = BoxBrush(30.0f);
    Mover->DrawScale = 1.0f;
    Mover->DrawScale3D = FVector(1, 1, 1);
    Mover->bMovable = 1;
    Mover->SetCollision(1, 1, 1);
    return Mover;
}
} // namespace

// Moving 20 units brings the mover's front to x = 90, into the pawn at 75 to 95. The wall at 100
// leaves the pawn 5 units of room, too little to be pushed clear, so the mover has to ask.
TEST(Encroachment, MoversPushOrStop)
{
    // The pushed pawn's smooth move meets the wall behind it.
    AddPhysicsEvents(ALevelTestPawn::StaticClass());
    for (UBOOL bAnswer : {1, 0})
    {
        FMoveFixture F;
        F.AddSolid(FBox(FVector(100, -500, -500), FVector(200, 500, 500)));
        ALevelTestPawn* Pawn = F.Collider<ALevelTestPawn>(FVector(85, 0, 0));
        Pawn->bCollideWorld = Pawn->bMovable = 1;
        Pawn->SetCollision(1, 1, 1);
        AMover* Mover = NewMover(F, FVector(40, 0, 0));
        // Set after the fixture is made, because its constructor resets the answer to 0.
        GEncroachAnswer = bAnswer;
        GLevelEvents.clear();
        FCheckResult Hit(1.0f);
        const UBOOL Moved = F.Level->MoveActor(Mover, FVector(20, 0, 0), Mover->Rotation, Hit);
        const std::string Mn = Mover->GetName(), Pn = Pawn->GetName();
        EXPECT_EQ(LevelEventsWith("EncroachingOn"), (std::vector<std::string>{Mn + ".EncroachingOn(" + Pn + ")"}));
        if (bAnswer)
        {
            EXPECT_EQ(Moved, 0u);
            EXPECT_EQ(Mover->Location.X, 40.0f);
        }
        else
        {
            EXPECT_EQ(Moved, 1u);
            EXPECT_EQ(Mover->Location.X, 60.0f);
            // With the answer 0 the mover goes on through, and the pawn is told afterwards by
            // EncroachedBy.
            EXPECT_EQ(LevelEventsWith("EncroachedBy"), (std::vector<std::string>{Pn + ".EncroachedBy(" + Mn + ")"}));
        }
    }
    // With room the pawn is pushed aside and nothing is asked.
    FMoveFixture F;
    ALevelTestPawn* Pawn = F.Collider<ALevelTestPawn>(FVector(85, 0, 0));
    Pawn->bCollideWorld = Pawn->bMovable = 1;
    Pawn->SetCollision(1, 1, 1);
    AMover* Mover = NewMover(F, FVector(40, 0, 0));
    GLevelEvents.clear();
    FCheckResult Hit(1.0f);
    EXPECT_EQ(F.Level->MoveActor(Mover, FVector(20, 0, 0), Mover->Rotation, Hit), 1);
    EXPECT_EQ(LevelEventsWith("EncroachingOn").size(), 0u);
    // The mover's front at 90 plus the pawn's radius of 10 gives 100, the least x at which the two
    // no longer overlap.
    EXPECT_GE(Pawn->Location.X, 100.0f);
}

// A stands on Floor and carries Rider. A teleport of A cuts the link below it and keeps the one
// above.
TEST(FarMoveActor, TeleportsCarryRidersAndDropBases)
{
    FMoveFixture F;
    F.AddSolid(FBox(FVector(490, -500, -500), FVector(600, 500, 500)));
    ALevelTestActor* A = F.Walker();
    ALevelTestActor* Floor = F.Collider(FVector(0, 0, -100));
    ALevelTestActor* Rider = F.Collider(FVector(0, 50, 0));
    Rider->bMovable = 1;
    A->SetBase(Floor);
    Rider->SetBase(A);
    // Exact spot onto a place the search must shift: refused, still filed.
    EXPECT_EQ(F.Level->FarMoveActor(A, FVector(485, 0, 0), 0, 0, 0, 1), 0);
    EXPECT_EQ(A->Location, FVector(0, 0, 0));
    // A refused teleport must leave the actor in the hash, or later queries would miss it.
    EXPECT_TRUE(A->OctreeNodes.Num() > 0);
    GLevelEvents.clear();
    EXPECT_EQ(F.Level->FarMoveActor(A, FVector(200, 0, 0)), 1);
    EXPECT_TRUE(A->bJustTeleported);
    EXPECT_EQ(A->Base, nullptr);
    EXPECT_EQ(Rider->Location, FVector(200, 50, 0));
    EXPECT_EQ(Rider->Base, A);
    // The events were cleared after both SetBase calls, so this one Detach comes from A leaving
    // Floor.
    EXPECT_EQ(LevelEventsWith("Detach").size(), 1u);
    EXPECT_EQ(LevelEventsWith(std::string(A->GetName()) + ".BaseChange").size(), 1u);
    // A stored base loop is walked once.
    Rider->Attached.AddItem(A);
    A->Base = Rider;
    EXPECT_EQ(F.Level->FarMoveActor(A, FVector(300, 0, 0), 0, 0, 1), 1);
    // Exactly 100 further than before: a second pass round the loop would have carried the rider
    // again.
    EXPECT_EQ(Rider->Location, FVector(300, 50, 0));
    FCheckResult Hit(1.0f);
    EXPECT_EQ(F.Level->MoveActor(A, FVector(10, 0, 0), A->Rotation, Hit, 0, 0, 1), 1);
    // Both halves of the loop were stored by hand, so both are undone by hand before the fixture
    // goes.
    A->Base = nullptr;
    Rider->Attached.Empty();
}

// A batch takes the actor out of the hash at its start and files it again at its end. The steps in
// between just change the location, so the hash and zone work does not grow with the number of
// steps.
TEST(BatchedMove, OneHashZoneAndRenderUpdatePerBatch)
{
    FMoveFixture F;
    ALevelTestActor* A = F.Walker();
    ALevelTestActor* Other = F.Collider(FVector(300, 300, 0));
    (void)Other;
    A->SetZoneCalls = 0;
    // Zeroed after the spawns, whose own filings would otherwise be counted.
    F.Counting->Adds = F.Counting->Removes = 0;
    F.Level->MoveActorStart(A);
    FCheckResult Hit(0.5f);
    Hit.Actor = F.Info;
    EXPECT_EQ(F.Level->MoveActorPS2(A, FVector(10, 0, 0), Hit, 1), 1);
    EXPECT_EQ(Hit.Actor, F.Info);
    // The full 10 units are covered although the hit passed in holds a time of 0.5.
    EXPECT_EQ(A->Location, FVector(10, 0, 0));
    for (INT i = 0; i < 3; i++)
        F.Level->MoveActorPS2(A, FVector(10, 0, 0), Hit);
    // Out of the hash in between: queries miss it.
    FCheckResult Probe(1.0f);
    // The vertical line runs through x = 40, where the actor now stands. The answer 1 is a miss;
    // the same line answers 0 once the batch has ended.
    EXPECT_EQ(F.Level->SingleLineCheck(Probe, nullptr, FVector(40, 0, 100), FVector(40, 0, -100), TRACE_AllColliding), 1);
    F.Level->MoveAttachedEnd(A);
    EXPECT_EQ(A->Location, FVector(40, 0, 0));
    EXPECT_EQ(A->SetZoneCalls, 1);
    EXPECT_EQ(F.Counting->Adds, 1);
    EXPECT_EQ(F.Counting->Removes, 1);
    EXPECT_EQ(F.Level->SingleLineCheck(Probe, nullptr, FVector(40, 0, 100), FVector(40, 0, -100), TRACE_AllColliding), 0);
}

TEST(PutOnGround, SlopesUpTo45Degrees)
{
    // The cosine of 45 degrees is about 0.7071. A normal z of 0.707 still counts as ground, while
    // 0.7, about 45.6 degrees, is too steep.
    for (FLOAT NormalZ : {0.707f, 0.7f})
    {
        FMoveFixture F;
        AStaticMeshActor* Ground = F.Spawn<AStaticMeshActor>(FVector(0, 0, 0));
        USlopeMesh* Slope = (USlopeMesh*)UObject::StaticConstructObject(USlopeMesh::StaticClass());
        // The x part fills the normal up to unit length: for z = 0.7 it is the root of 0.51, about
        // 0.714.
        Slope->SlopeNormal = FVector(appSqrt(1 - NormalZ * NormalZ), 0, NormalZ);
        Ground->StaticMesh = Slope;
        Ground->SetCollision(1, 1, 1);
        ALevelTestActor* A = F.Walker(FVector(0, 0, 50));
        A->SetCollisionSize(10, 20);
        A->SetCollision(1, 1, 1);
        // The actor starts with a base, so the steep case can show that the old base is dropped
        // even when no ground is accepted.
        A->SetBase(F.Info);
        A->PutOnGround();
        // Both sides are the same float literal in the second pass, so the comparison is exact and
        // 0.7 takes the other branch.
        if (NormalZ > 0.7f)
        {
            // The plane is at z = 0 and the half height is 20, so the actor comes to rest one unit
            // lower than a plain sum would put it.
            EXPECT_NEAR(A->Location.Z, 19.0f, 0.01f);
            EXPECT_EQ(A->Base, Ground);
        }
        else
        {
            EXPECT_EQ(A->Location.Z, 50.0f);
            EXPECT_EQ(A->Base, nullptr);
        }
        Ground->StaticMesh = nullptr;
    }
}

TEST(AttachedMoves, RidersFollowTheirBase)
{
    FMoveFixture F;
    ALevelTestActor* Base = F.Walker();
    // Without collision of its own or with the world, the base makes its moves in full, and the
    // riders' positions follow from simple sums.
    Base->SetCollision(0, 0, 0);
    Base->bCollideWorld = 0;
    ALevelTestActor* Plain = F.Spawn(FVector(100, 0, 0));
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>(FVector(0, 100, 0));
    ALevelTestAI* AI = F.Spawn<ALevelTestAI>();
    Pawn->Controller = AI;
    // Three different values, so that a change to the wrong axis would show.
    AI->Rotation = FRotator(100, 200, 300);
    ALevelTestActor* OnBone = F.Spawn(FVector(0, 0, 100));
    ALevelTestActor* Hard = F.Spawn(FVector(-100, 0, 0));
    for (AActor* Rider : {(AActor*)Plain, (AActor*)Pawn, (AActor*)OnBone, (AActor*)Hard})
    {
        Rider->bMovable = 1;
        Rider->SetBase(Base);
    }
    // The offsets are written out to match the spawn positions, as the base stands at the origin.
    // The turn below rotates them about the base.
    Plain->RelativeLocation = FVector(100, 0, 0);
    Pawn->RelativeLocation = FVector(0, 100, 0);
    OnBone->AttachmentBone = FName("Hand");
    Hard->bHardAttach = 1;
    Hard->bBlockActors = 1;

    FCheckResult Hit(1.0f);
    F.Level->MoveActor(Base, FVector(10, 0, 0), Base->Rotation, Hit);
    EXPECT_EQ(Plain->Location, FVector(110, 0, 0));
    EXPECT_EQ(Plain->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(Hard->Location, FVector(-90, 0, 0));
    // A rider attached to a bone is left out when the base's move is passed on, so it keeps its
    // place.
    EXPECT_EQ(OnBone->Location, FVector(0, 0, 100));

    // A quarter turn carries the offsets and the yaw; the pawn's controller
    // turns with it, keeping its roll.
    F.Level->MoveActor(Base, FVector(0, 0, 0), FRotator(0, 16384, 0), Hit);
    // The offset (100, 0) turned by 90 degrees becomes (0, 100); added to the base at x = 10 it
    // gives (10, 100). The tolerance allows for rounding in the rotation.
    EXPECT_NEAR(Plain->Location.X, 10.0f, 0.1f);
    EXPECT_NEAR(Plain->Location.Y, 100.0f, 0.1f);
    EXPECT_EQ(Plain->Rotation.Yaw, 16384);
    EXPECT_EQ(AI->Rotation, FRotator(100, 200 + 16384, 300));
    // Changes in the lowest two bits only: no turn to pass on.
    F.Level->MoveActor(Base, FVector(0, 0, 0), FRotator(0, 16387, 0), Hit);
    // 16387 differs from 16384 by 3, which fits in two bits, so the rider keeps its earlier yaw.
    EXPECT_EQ(Plain->Rotation.Yaw, 16384);
}
