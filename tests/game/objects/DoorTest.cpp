// The rotating door and its two nodes: the door's state on the path
// network, the touch test, the swing side, the breach charges, the
// animation timer, the trace filters, the links between the nodes and their
// pruning, the destruction of the nodes with the door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/XnKvGameInfo.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnActCol.h"

namespace
{
std::vector<std::string> GDoorEvents;

void OnPlayNextAnimation(UObject* Self, FFrame&, void*)
{
    GDoorEvents.push_back(std::string(Self->GetName()) + ".PlayNextAnimation");
}

// A door at the origin, shut along -X (yaw 0: the panel runs from the hinge
// to (-128, 0)), with a node on each side linked across it.
struct FDoorFixture : FLevelFixture
{
    AKvIORotatingDoor* Door;
    AKvDoor* A;
    AKvDoor* B;

    FDoorFixture()
    {
        static const UBOOL Events = [] {
            for (UClass* Class : {AKvIORotatingDoor::StaticClass(), AKvDoor::StaticClass(),
                                  AKvInteractiveObject::StaticClass(), AKvIOObject::StaticClass(), AKvGameInfo::StaticClass(),
                                  AKvAbstractBullet::StaticClass(), APathNode::StaticClass()})
            {
                // The role is written to the class default because a spawned actor starts from it;
                // this has to happen before the first Spawn below.
                AddLevelEvents(Class);
                ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
            }
            // Registered on the base class, where the event is looked up for the door by
            // inheritance.
            AddEventStandIn(AKvInteractiveObject::StaticClass(), "PlayNextAnimation", 0, &OnPlayNextAnimation);
            return 1;
        }();
        (void)Events;
        GDoorEvents.clear();
        Door = Spawn<AKvIORotatingDoor>();
        // The nodes stand 100 to either side of the panel's middle at (-64, 0), which makes the
        // link between them 200 long.
        A = Spawn<AKvDoor>(FVector(-64, -100, 0));
        B = Spawn<AKvDoor>(FVector(-64, 100, 0));
        // Nodes and door must refer to one another before addReachSpecs runs, since the link is
        // built from these pointers.
        A->m_CorrespondingDoor = B;
        B->m_CorrespondingDoor = A;
        A->m_RotatingDoor = B->m_RotatingDoor = Door;
        Door->m_DoorActorA = A;
        Door->m_DoorActorB = B;
        Door->m_iMaxOpening = 90;
        // -1 stands for no timer, so the door raises no PlayNextAnimation until a test sets a
        // start value.
        Door->m_fNextAnimationTimer = -1.0f;
        // Only the link across the door: no other point wants paths.
        A->bPathsDirty = B->bPathsDirty = 0;
        // Each call makes only the node's outgoing link, so both nodes need one: A to B and B to
        // A.
        for (AKvDoor* Node : {A, B})
            Node->addReachSpecs(nullptr, 1);
    }

    // Runs a native of Object over the arguments' code; expects it all read.
    template <class C>
    void Run(C* Object, void (C::*Native)(FFrame&, void*), FScriptAssembler Code = {}, void* Result = nullptr)
    {
        // EX_Nothing is a sentinel behind the arguments. A native that reads them exactly stops on
        // it, which is the last byte of the code; reading one argument too few or too many leaves
        // the code pointer elsewhere.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Object);
        // The frame points into the local copy of the code, so no token may be added after this.
        Stack.Code = Code.Code.data();
        // Room for the result of a native whose caller does not want it, so that a write to the
        // result does not go through null.
        alignas(16) BYTE Scratch[16] = {};
        (Object->*Native)(Stack, Result ? Result : Scratch);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
    // Takes three values: negative omits the argument, 0 opens, and a positive one shuts the door.
    void SetDoorState(int bClosed)
    {
        FScriptAssembler Code;
        if (bClosed < 0)
            Code.Nothing();
        else
            Code.Token(bClosed ? EX_True : EX_False);
        Run(Door, &AKvIORotatingDoor::execSetDoorState, Code);
    }
    // The link must exist, as the result of the lookup is used without a null test.
    DWORD LinkFlags(AKvDoor* From, AKvDoor* To) { return From->GetReachSpecTo(To)->ReachFlags; }
};

// A null object needs its own token, EX_NoObject, rather than an object constant holding null.
FScriptAssembler ObjectCode(UObject* Object)
{
    FScriptAssembler Code;
    if (Object)
        Code.Token(EX_ObjectConst).Object(Object);
    else
        Code.Token(EX_NoObject);
    return Code;
}
} // namespace

TEST(DoorNodes, LinkAcrossTheDoorOnceEachWay)
{
    FDoorFixture F;
    for (AKvDoor* Node : {F.A, F.B})
    {
        ASSERT_EQ(Node->ReachSpecs.Num(), 1);
        const UReachSpec* Spec = Node->ReachSpecs(0);
        EXPECT_EQ(Spec->Start, Node);
        EXPECT_EQ(Spec->End, Node->m_CorrespondingDoor);
        EXPECT_EQ(Spec->CollisionRadius, 40);
        EXPECT_EQ(Spec->CollisionHeight, 85);
        // 17 is 0x10 | 0x1; the state tests below compare against the same value with and without
        // 0x400.
        EXPECT_EQ(Spec->ReachFlags, 17u);
        // From (-64, -100, 0) to (-64, 100, 0) the offset is (0, 200, 0), hence 200.
        EXPECT_EQ(Spec->Distance, 200);
        // The link is created beside the level, in the object that contains it, and not inside the
        // node.
        EXPECT_EQ(Spec->GetOuter(), F.Level->GetOuter());
    }
    // No passage: no link at all.
    AKvDoor* C = F.Spawn<AKvDoor>(FVector(300, 0, 0));
    // C gets a partner and a door just as A and B did, so that only the door's no-passage flag can
    // account for the missing link.
    C->m_CorrespondingDoor = F.A;
    C->m_RotatingDoor = F.Door;
    F.Door->m_bNoPassage = 1;
    C->addReachSpecs(nullptr, 1);
    EXPECT_EQ(C->ReachSpecs.Num(), 0);
}

TEST(DoorNodes, PruningKeepsTheLinkAcrossTheDoor)
{
    FDoorFixture F;
    // A detour through C is as good as the straight link to B and to D; only
    // the link to D goes.
    AKvDoor* C = F.Spawn<AKvDoor>(FVector(-64, 0, 0));
    APathNode* D = F.Spawn<APathNode>(FVector(-64, 300, 0));
    // The links are one-way and share one size and one set of flags, which leaves the distance as
    // the only difference between routes.
    auto Link = [&](ANavigationPoint* From, ANavigationPoint* To, INT Distance) {
        UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass(), F.Package);
        Spec->Init();
        Spec->Start = From;
        Spec->End = To;
        Spec->Distance = Distance;
        Spec->CollisionRadius = 40;
        Spec->CollisionHeight = 85;
        Spec->ReachFlags = 1;
        From->ReachSpecs.AddItem(Spec);
        return Spec;
    };
    UReachSpec* Across = F.A->ReachSpecs(0);
    // Brought down from 17 to the flags of the added links, so that a difference in flags cannot
    // be what saves this link.
    Across->ReachFlags = 1;
    Link(F.A, C, 100);
    Link(C, F.B, 100);
    Link(F.A, D, 400);
    Link(F.B, D, 200);
    // A starts with three links. To B, 100 + 100 through C equals the direct 200, yet the link
    // stays because it crosses the door. To D, 200 + 200 through B equals the direct 400, so that
    // link goes and the count returned is 1.
    EXPECT_EQ(F.A->PrunePaths(), 1);
    ASSERT_EQ(F.A->ReachSpecs.Num(), 2);
    EXPECT_EQ(F.A->ReachSpecs(0), Across);
    EXPECT_EQ(F.A->ReachSpecs(1)->End, C);
}

TEST(DoorState, CostsAndLinkFlagsFollowTheDoor)
{
    FDoorFixture F;
    AKvDoor* Defaults = (AKvDoor*)AKvDoor::StaticClass()->GetDefaultObject();
    const INT KeptCost = Defaults->BaseCost;
    // 250 differs from both the locked cost of 1000 and the open cost of 0, so each state can be
    // told from the cost alone. The class default is shared with later tests, hence the saved
    // value.
    Defaults->BaseCost = 250;
    // Shut and locked.
    F.Door->m_bIsDoorLocked = 1;
    F.SetDoorState(1);
    EXPECT_TRUE(F.Door->m_bIsDoorClosed);
    EXPECT_EQ(F.A->BaseCost, 1000);
    EXPECT_EQ(F.B->BaseCost, 1000);
    // Shutting the locked door adds 0x400 to the links in both directions, giving 0x411.
    EXPECT_EQ(F.LinkFlags(F.A, F.B), 17u | 0x400u);
    EXPECT_EQ(F.LinkFlags(F.B, F.A), 17u | 0x400u);
    // Unlocked, shut again (the argument omitted: the current state).
    F.Door->m_bIsDoorLocked = 0;
    F.SetDoorState(-1);
    EXPECT_EQ(F.A->BaseCost, 250);
    EXPECT_EQ(F.B->BaseCost, 250);
    // Open.
    F.SetDoorState(0);
    EXPECT_FALSE(F.Door->m_bIsDoorClosed);
    EXPECT_EQ(F.A->BaseCost, 0);
    EXPECT_EQ(F.B->BaseCost, 0);
    // Opening takes 0x400 off again and leaves the other bits as they were built.
    EXPECT_EQ(F.LinkFlags(F.A, F.B), 17u);
    EXPECT_EQ(F.LinkFlags(F.B, F.A), 17u);
    // Either path-flag bit keeps a shut door's links unmarked.
    for (int Bit : {1, 2})
    {
        // One bit at a time, to show that each is enough alone. The links enter the loop unmarked,
        // so a mark would show as 0x411; the cost still follows the shut door.
        F.Door->m_bDoorPathFlagOff1 = Bit == 1;
        F.Door->m_bDoorPathFlagOff2 = Bit == 2;
        F.SetDoorState(1);
        EXPECT_EQ(F.LinkFlags(F.A, F.B), 17u) << Bit;
        EXPECT_EQ(F.A->BaseCost, 250);
    }
    // Reached even after a failed check, since EXPECT does not leave the test.
    Defaults->BaseCost = KeptCost;
}

TEST(DoorState, ANoPassageOrUnavailableDoorOnlyChangesItsFlag)
{
    FDoorFixture F;
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    F.Info->Game = Game;
    // The same number picks the availability slot in the loop, so the door is made unavailable for
    // the game type in play.
    Game->GameType = 3;
    const struct
    {
        const char* What;
        bool bNoPassage;
        bool bUnavailable;
        bool bNoNode;
    } Cases[] = {{"no passage", true, false, false}, {"unavailable", false, true, false}, {"a node missing", false, false, true}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        F.Door->m_bNoPassage = Case.bNoPassage;
        *F.Door->GetKvAvailabilityPtr(3) = Case.bUnavailable;
        F.Door->m_DoorActorB = Case.bNoNode ? nullptr : F.B;
        // 7 is no cost that a door state gives: a locked shut door would write 1000 and an open
        // one 0, so a 7 that survives means nothing was written.
        F.A->BaseCost = F.B->BaseCost = 7;
        F.Door->m_bIsDoorLocked = 1;
        F.SetDoorState(1);
        EXPECT_TRUE(F.Door->m_bIsDoorClosed);
        F.SetDoorState(0);
        EXPECT_FALSE(F.Door->m_bIsDoorClosed);
        EXPECT_EQ(F.A->BaseCost, 7);
        EXPECT_EQ(F.B->BaseCost, 7);
        EXPECT_EQ(F.LinkFlags(F.A, F.B), 17u);
    }
}

TEST(Door, WillOpenOnTouchOnlyForAnAIPawnAtAShutAjarDoor)
{
    FDoorFixture F;
    AKvPawn* Pawn = ConstructObject<AKvPawn>(AKvPawn::StaticClass(), F.Package);
    // With the shut yaw at 0, a yaw of 2000 is a door ajar by about 11 degrees (65536 units to a
    // turn) and 0 is one fully home.
    F.Door->m_iYawInit = 0;
    const struct
    {
        bool bPlayer;
        bool bClosed;
        INT Yaw;
        DWORD Want;
    } Cases[] = {
        {false, true, 2000, 1}, {true, true, 2000, 0}, {false, false, 2000, 0}, {false, true, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        Pawn->bIsPlayer = Case.bPlayer;
        F.Door->m_bIsDoorClosed = Case.bClosed;
        F.Door->Rotation.Yaw = Case.Yaw;
        // Neither answer is 7, so a native that never writes its result fails in each case.
        DWORD Result = 7;
        F.Run(F.Door, &AKvIORotatingDoor::execWillOpenOnTouch, ObjectCode(Pawn), &Result);
        EXPECT_EQ(Result, Case.Want) << Case.bPlayer << Case.bClosed << Case.Yaw;
    }
}

// With D running from the panel's middle to the point, the answer is whether (D.N >= 0) equals the
// door's sense. For (-64, -100, 0), D is (0, -100, 0) and D.N is 100, so a door opening toward its
// normal gives true. A point on the plane counts as the +N side.
TEST(Door, OpensTowardTheSideItsSenseSays)
{
    FDoorFixture F;
    // Yaw 0: X = (1, 0, 0), N = (0, -1, 0), the panel's middle at (-64, 0).
    const struct
    {
        FVector Point;
        bool bTowardNormal;
        bool Want;
    } Cases[] = {
        {FVector(-64, -100, 0), true, true},  // on the +N side
        {FVector(-64, -100, 0), false, false},
        {FVector(-64, 100, 0), true, false}, // on the -N side
        {FVector(-64, 100, 0), false, true},
        {FVector(300, 0, 50), true, true},   // on the plane: D.N = 0
        {FVector(-64, 0, 0), false, false},  // the middle itself
    };
    for (const auto& Case : Cases)
    {
        F.Door->m_bOpenTowardNormal = Case.bTowardNormal;
        EXPECT_EQ(!!F.Door->DoorOpenTowards(Case.Point), Case.Want)
            << Case.Point.X << "," << Case.Point.Y << " " << Case.bTowardNormal;
    }
    // Half of the 128-long panel, measured from the hinge along -X.
    EXPECT_EQ(F.Door->m_vDoorCentre, FVector(-64, 0, 0));
    EXPECT_EQ(F.Door->m_vDoorNormal, FVector(0, -1, 0));
}

TEST(Door, BreachChargesAddTwiceAndGoTogether)
{
    FDoorFixture F;
    AKvAbstractBullet* Charge = F.Spawn<AKvAbstractBullet>();
    AKvAbstractBullet* Other = F.Spawn<AKvAbstractBullet>();
    F.Run(F.Door, &AKvIORotatingDoor::execAddBreach, ObjectCode(Charge));
    F.Run(F.Door, &AKvIORotatingDoor::execAddBreach, ObjectCode(Other));
    // Adding does not look for duplicates, so the list becomes Charge, Other, Charge. One removal
    // then takes out both Charge entries, and removing a charge that is no longer there leaves the
    // list alone.
    F.Run(F.Door, &AKvIORotatingDoor::execAddBreach, ObjectCode(Charge));
    EXPECT_EQ(F.Door->m_BreachAttached.Num(), 3);
    F.Run(F.Door, &AKvIORotatingDoor::execRemoveBreach, ObjectCode(Charge));
    ASSERT_EQ(F.Door->m_BreachAttached.Num(), 1);
    EXPECT_EQ(F.Door->m_BreachAttached(0), Other);
    F.Run(F.Door, &AKvIORotatingDoor::execRemoveBreach, ObjectCode(Charge));
    EXPECT_EQ(F.Door->m_BreachAttached.Num(), 1);
}

TEST(Door, TexturePenetrationHardensEveryMaterialOfItsMesh)
{
    FDoorFixture F;
    F.Run(F.Door, &AKvIORotatingDoor::execSetDoorTexturePenetration); // no mesh: nothing
    UStaticMesh* Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
    UMaterial* Wood = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    // Starts away from 500 so that the write shows. It lands on the material object itself, not on
    // a copy held by the door.
    Wood->m_iPenetrationResistance = 20;
    FStaticMeshMaterial Slot;
    Slot.Material = Wood;
    Mesh->Materials.AddItem(Slot);
    // Its material is null, and the native has to step over it.
    Mesh->Materials.AddItem(FStaticMeshMaterial()); // an empty slot
    F.Door->StaticMesh = Mesh;
    F.Run(F.Door, &AKvIORotatingDoor::execSetDoorTexturePenetration);
    EXPECT_EQ(Wood->m_iPenetrationResistance, 500);
    EXPECT_TRUE(F.Door->IsMovingBrush());
    F.Door->StaticMesh = nullptr;
}

// Only the exact value -1 means no timer; other negative values keep counting. From 0.25, steps of
// 0.1 give 0.15, 0.05 and -0.05, and the event comes once the value is below zero. From 0 the
// first step is already below, and so are the next two, which makes three events.
TEST(InteractiveObject, AnimationTimerCountsFromZeroButNotFromMinusOne)
{
    FDoorFixture F;
    const struct
    {
        FLOAT Start;
        std::vector<FLOAT> Deltas;
        size_t Events;
    } Cases[] = {
        {-1.0f, {0.5f, 0.5f}, 0},       // no timer
        {0.0f, {0.1f, 0.1f, 0.1f}, 3},  // due at once, and again until reset
        {0.25f, {0.1f, 0.1f, 0.1f}, 1}, // due on the third update
    };
    for (const auto& Case : Cases)
    {
        GDoorEvents.clear();
        F.Door->m_fNextAnimationTimer = Case.Start;
        for (FLOAT Delta : Case.Deltas)
            F.Door->UpdateTimers(Delta);
        EXPECT_EQ(GDoorEvents.size(), Case.Events) << Case.Start;
    }
    // Left over from the last case: raising the event does not reset the timer.
    EXPECT_FLOAT_EQ(F.Door->m_fNextAnimationTimer, 0.25f - 0.3f);
}

TEST(InteractiveObject, TraceFiltersTakeTheirClassesFirst)
{
    FDoorFixture F;
    AKvIOObject* Object = F.Spawn<AKvIOObject>();
    const struct
    {
        const char* What;
        DWORD Flags;
        bool bHit2000, bSeeThrough, bShootThrough, bIgnoredByWeapons;
        int WantObject, WantDoor;
    } Cases[] = {
        {"0x2000 flagged", TRACE_AllHits | TRACE_Movers, true, false, false, false, 1, 1},
        {"0x2000 unflagged", TRACE_AllHits | TRACE_Movers, false, false, false, false, 0, 1},
        {"sight, see-through", TRACE_LineOfSight | TRACE_Movers, false, true, false, false, 0, 0},
        {"damage, shoot-through", TRACE_DamageCheck | TRACE_Movers, false, false, true, false, 0, 0},
        {"box, ignored by weapons", TRACE_ColBox | TRACE_Movers, false, false, false, true, 0, 1},
        {"movers", TRACE_Movers, false, false, false, false, 1, 1},
        {"0x80000 on a see-through door", TRACE_NoTriggers | TRACE_LineOfSight, false, true, false, false, 0, 1},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // Both actors get the same flags, so where the two expected answers differ, as in the
        // unflagged 0x2000 case, the difference comes from their classes.
        for (AKvInteractiveObject* Actor : {(AKvInteractiveObject*)Object, (AKvInteractiveObject*)F.Door})
        {
            Actor->m_bHitByTrace2000 = Case.bHit2000;
            Actor->bSeeThrough = Case.bSeeThrough;
            Actor->bShootThrough = Case.bShootThrough;
            Actor->bPawnsPassThrough = Case.bIgnoredByWeapons;
        }
        EXPECT_EQ(!!Object->ShouldTrace(nullptr, Case.Flags), !!Case.WantObject);
        EXPECT_EQ(!!F.Door->ShouldTrace(nullptr, Case.Flags), !!Case.WantDoor);
    }
}

TEST(Door, TakesItsNodesWhenDestroyed)
{
    FDoorFixture F;
    // Only the door is destroyed here. Its nodes are marked for deletion rather than freed at
    // once, so they can still be read below.
    F.Level->DestroyActor(F.Door);
    EXPECT_TRUE(F.A->bDeleteMe);
    EXPECT_TRUE(F.B->bDeleteMe);
}

namespace
{
// Takes the place of the global GWarn while it lives and puts the old one back at its end, so
// instances must end in the reverse order of their creation.
class FDoorMapCheck : public FWarnLines
{
public:
    FFeedbackContext* Old;
    std::vector<std::string> Entries;
    FDoorMapCheck() : Old(GWarn) { GWarn = this; }
    ~FDoorMapCheck() override { GWarn = Old; }
    void MapCheck_Add(int Kind, void*, const char* Text) override { Entries.push_back(std::to_string(Kind) + " " + Text); }
};
} // namespace

TEST(Door, MapCheckWarnsOfADoorOutsideEveryZone)
{
    FDoorFixture F;
    // Declared after the fixture and so destroyed first, which restores GWarn before the level is
    // torn down.
    FDoorMapCheck Checks;
    F.Door->Region.ZoneNumber = 1;
    F.Door->CheckForErrors();
    EXPECT_TRUE(Checks.Entries.empty());
    // Zone 0 is the one outside all zones. The same list was empty after zone 1, so the comparison
    // also shows that a single entry is added.
    F.Door->Region.ZoneNumber = 0;
    F.Door->CheckForErrors();
    EXPECT_EQ(Checks.Entries, std::vector<std::string>{"0 Door is in the univers - No sound will be played"});
}
