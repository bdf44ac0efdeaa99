// The team member's controller: the follow positions of each formation and
// the fallbacks of a blocked view or a missing member, the formation picked
// from the free space to the sides, the slots beside a door, the pre-entry
// and room-entry positions, the guard and ladder positions; the look in the
// formation and its sweep, the room look, the team's hearing, the reaction
// to a hit, safe spots, clear shots, the step around a blocker and the
// burst timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// The door panel's answer to DoorOpenTowardsActor, and what it was asked.
UBOOL GDoorTowards = 0;
// Kept as "name bCheck", for instance a pawn's name followed by " 1", so one comparison covers
// both arguments of the question.
std::string GDoorAsked;

void AddTalvernEvents()
{
    // Registered once per process. A handler that another test file may have replaced has to be
    // set per fixture, as the member fixture does with EyePosition.
    static const UBOOL Ready = [] {
        for (UClass* Class : {AKvTalvernAI::StaticClass(), AKvTalvernTeam::StaticClass(), AKvDoor::StaticClass(),
                              AKvIORotatingDoor::StaticClass(), AKvLadder::StaticClass(),
                              AKvLadderVolume::StaticClass(), APathNode::StaticClass()})
            AddLevelEvents(Class);
        FEventBuilder(AKvTalvernTeam::StaticClass(), "RequestFormationChange")
            .Byte("Formation")
            .Done([](UObject* R, FFrame& S, void*) {
                GLevelEvents.push_back(std::string(R->GetName()) + ".RequestFormationChange(" +
                                       std::to_string(EventParm<BYTE>(S, "Formation")) + ")");
            });
        // Notes who was asked about and with which bCheck, then returns whatever GDoorTowards
        // holds, so a test chooses the door's answer without turning a panel.
        FEventBuilder(AKvIORotatingDoor::StaticClass(), "DoorOpenTowardsActor")
            .Object("Other")
            .Int("bCheck")
            .ReturnBool()
            .Done([](UObject*, FFrame& S, void* Result) {
                UObject* Other = EventParm<UObject*>(S, "Other");
                GDoorAsked = std::string(Other ? Other->GetName() : "None") + " " +
                             std::to_string(EventParm<INT>(S, "bCheck"));
                *(UBOOL*)Result = GDoorTowards;
            });
        for (const char* Name : {"AttackTimer", "StopAttack"})
            FEventBuilder(AKvTalvernAI::StaticClass(), Name).Done([](UObject*, FFrame& S, void*) {
                // Recorded without the object's name, unlike the team's request above, so
                // BurstTiming can compare against the bare event names.
                GLevelEvents.push_back(S.Node->GetName());
            });
        FEventBuilder(AKvTalvern::StaticClass(), "StartPeeking").Int("bPeek").Done([](UObject*, FFrame& S, void*) {
            GLevelEvents.push_back("StartPeeking(" + std::to_string(EventParm<INT>(S, "bPeek")) + ")");
        });
        return 1;
    }();
    (void)Ready;
}

// The expected places are worked out with cosines of degrees and the tested ones from rotator
// headings, so they agree only to a fraction of a unit.
constexpr FLOAT Near = 0.5f;

void ExpectNear(const FVector& Got, const FVector& Want, const std::string& What)
{
    EXPECT_NEAR(Got.X, Want.X, Near) << What;
    EXPECT_NEAR(Got.Y, Want.Y, Near) << What;
    EXPECT_NEAR(Got.Z, Want.Z, Near) << What;
}

// The horizontal unit vector at a yaw in degrees.
FVector Dir(FLOAT Degrees)
{
    // Dir(0) is east and Dir(90) north, turning the same way as a rotator's yaw, where 16384 is 90
    // degrees.
    const FLOAT R = Degrees * 3.14159265f / 180.0f;
    return FVector(std::cos(R), std::sin(R), 0);
}

// A place none of the expected positions uses. The fixture writes it into the pre-entry points to
// show whether a call touched them, and the door tables use it for "not written" or "the own
// place".
const FVector Unset(-7, -7, -7);
} // namespace

// A team member (the fixture's pawn, at the origin 42.15 above the floor)
// with its controller, in a team of four whose other members stand north of
// it; spacing 100 (d1) and 150 (d2), heading north (yaw 16384).
struct FMemberFixture : TPawnFixture<AKvTalvern>
{
    AKvTalvernAI* AI;
    AKvTalvernTeam* Team;
    AKvTalvern* Members[4];
    // The height at which the fixture's pawn stands. Members, door nodes and panels are spawned at
    // it too, so the offsets in the tables stay level.
    const FLOAT Z = 42.15f;

    FMemberFixture() : TPawnFixture<AKvTalvern>(EPawnController::None)
    {
        AddTalvernEvents();
        // The eyes at the middle (other tests may have given the pawns
        // other eyes, or none).
        FEventBuilder(AKvTalvern::StaticClass(), "EyePosition").ReturnVector().Done([](UObject*, FFrame&, void* Result) {
            *(FVector*)Result = FVector(0, 0, 0);
        });
        AI = Spawn<AKvTalvernAI>();
        Team = Spawn<AKvTalvernTeam>();
        // The controller holds its pawn in three members, and the pawn points back to it. A test
        // that takes only Pawn away leaves the other two set.
        AI->Pawn = Pawn;
        AI->m_pawn = Pawn;
        AI->m_TalvernPawn = Pawn;
        AI->m_TeamManager = Team;
        Pawn->Controller = AI;
        Pawn->Team = 0;
        // Bit 1 makes team 1 the enemy of team 0. Team 2, which the hostage gets in the shot test,
        // is not in the mask.
        Pawn->EnemyTeamMask = 1u << 1;
        Team->m_iMemberCount = 4;
        Team->m_iFormationDistance = 100;
        Team->m_iDiagonalDistance = 150;
        Team->m_rTeamDirection = FRotator(0, 16384, 0);
        for (INT i = 0; i < 4; i++)
        {
            // Members 0 to 3 stand at Y 500, 400, 300 and 200, in a line ahead of the pawn at the
            // origin.
            Members[i] = Spawn<AKvTalvern>(FVector(0, 500.0f - 100.0f * i, Z));
            // The others get a plain test controller: enough for the check that the pace member
            // has one, but not a team member's AI.
            Members[i]->Controller = Spawn<ALevelTestAI>();
            Members[i]->m_iTeamPosition = (BYTE)i;
            Team->m_Team[i] = Members[i];
        }
        // The same pawn as team entry 0, held through a second pointer. Position(0) changes the
        // entry and leaves this one alone.
        AI->m_PaceMember = Members[0];
        AI->m_vPreEntryPointA = AI->m_vPreEntryPointB = Unset;
        // Comes last, so that a test counts only the traces and events it causes itself.
        ClearCalls();
    }
    // The member takes team position k (its own entry in the team).
    void Position(INT k)
    {
        // The member replaced in entry k stays in the level where it stood, so M(k) still gives
        // its place, although the team no longer lists it.
        Pawn->m_iTeamPosition = (BYTE)k;
        Team->m_Team[k] = Pawn;
    }
    FVector M(INT i) const { return Members[i]->Location; }
};

/*-----------------------------------------------------------------------------
	Follow positions and the formation.
-----------------------------------------------------------------------------*/

TEST(TalvernFollow, FormationSlotsByTeamPosition)
{
    // Heading north: F(T) = (0, 1), F(T + 30) = (-0.5, 0.87), F(T - 30) =
    // (0.5, 0.87), F(T - 90) = (1, 0).
    const FVector Back30 = Dir(120) * -150.0f, BackMinus30 = Dir(60) * -150.0f;
    // Formations 1 and 4 share their slots. For k = 2 in formation 4 the reference is member 1 at
    // Y 400, so the slot is (-150, 300). Formation 0 and the unknown 7 use the column, k x 100
    // behind the pace member: Y 300 for k = 2.
    const struct
    {
        BYTE Formation;
        INT k;
        INT Reference; // team entry, or -1 for the pace member's column
        FVector Offset;
    } Cases[] = {
        {1, 1, 0, Back30},
        {1, 2, 1, FVector(-150, -100, 0)},
        {1, 3, 2, Back30},
        {4, 1, 0, Back30},
        {4, 2, 1, FVector(-150, -100, 0)},
        {4, 3, 2, Back30},
        {2, 1, 0, Back30},
        {2, 2, 1, BackMinus30},
        {2, 3, 2, FVector(0, -100, 0)},
        {3, 1, 0, BackMinus30},
        {3, 2, 1, Back30},
        {3, 3, 2, FVector(0, -100, 0)},
        {0, 2, -1, FVector(0, -200, 0)},
        {7, 3, -1, FVector(0, -300, 0)},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Position(Case.k);
        F.AI->m_eFormation = Case.Formation;
        const FVector Base = Case.Reference < 0 ? F.M(0) : F.M(Case.Reference);
        const std::string What = "formation " + std::to_string(Case.Formation) + " k " + std::to_string(Case.k);
        ExpectNear(F.AI->getTargetPosition(), Base + Case.Offset, What);
    }
    // The leader's slot is the pace member's place in every formation.
    for (BYTE Formation = 0; Formation <= 4; Formation++)
    {
        FMemberFixture F;
        F.Position(0);
        F.AI->m_eFormation = Formation;
        ExpectNear(F.AI->getTargetPosition(), F.M(0), "leader");
    }
}

TEST(TalvernFollow, BlockedViewAndMissingMembers)
{
    {
        // A wall between the pawn and its slot: the column's point, though
        // that lies behind the wall too.
        FMemberFixture F;
        // Slot 2 of formation 2 lies at (-75, 270), behind the wall at Y 100 to 120, so the answer
        // falls back to the column's (0, 300).
        F.Position(2);
        F.AI->m_eFormation = 2;
        F.Planes->AddBox(FBox(FVector(-500, 100, 0), FVector(500, 120, 200)));
        ExpectNear(F.AI->getTargetPosition(), F.M(0) - FVector(0, 200, 0), "blocked");
        const std::vector<FPlaneCall> Traces = F.Planes->CallsOf("SingleLineCheck");
        // One trace only: the column's point is taken without a second look, which is why it may
        // lie behind the wall as well.
        ASSERT_EQ(Traces.size(), 1u);
        EXPECT_EQ(Traces[0].Flags, 0x86u);
    }
    const FVector Own(0, 0, 42.15f);
    const struct
    {
        const char* What;
        // A plain function pointer is enough, since none of the lambdas captures anything; each
        // breaks one link of a fresh fixture.
        void (*Break)(FMemberFixture&);
    } Cases[] = {
        {"no pace member", [](FMemberFixture& F) { F.AI->m_PaceMember = nullptr; }},
        {"pace member without controller", [](FMemberFixture& F) { F.Members[0]->Controller = nullptr; }},
        {"reference member missing", [](FMemberFixture& F) { F.Team->m_Team[1] = nullptr; }},
        {"no team", [](FMemberFixture& F) { F.AI->m_TeamManager = nullptr; }},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        // Position 2 in formation 4 refers to team entry 1, the very entry that the third case
        // removes.
        F.Position(2);
        F.AI->m_eFormation = 4;
        Case.Break(F);
        ExpectNear(F.AI->getTargetPosition(), Own, Case.What);
    }
}

TEST(TalvernFormation, SideTracesPickTheFormation)
{
    // Facing east in a corridor 250 wide: the walls at Y +-125 (right is +Y).
    const struct
    {
        BYTE Before;
        UBOOL bRightWall, bLeftWall;
        BYTE After;
    } Cases[] = {
        {4, 1, 1, 1}, {1, 1, 0, 2}, {1, 0, 1, 3}, {1, 0, 0, 4}, {4, 0, 0, 4},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.AI->m_eFormation = Case.Before;
        if (Case.bRightWall)
            F.Planes->AddBox(FBox(FVector(-1000, 125, 0), FVector(1000, 145, 200)));
        if (Case.bLeftWall)
            F.Planes->AddBox(FBox(FVector(-1000, -145, 0), FVector(1000, -125, 200)));
        F.AI->checkEnvironment();
        EXPECT_EQ(F.AI->m_eFormation, Case.After);
        // The team is told once even when nothing changes, as in the last case, which goes from 4
        // to 4.
        ASSERT_EQ(GLevelEvents.size(), 1u);
        EXPECT_EQ(GLevelEvents[0], std::string(F.Team->GetName()) + ".RequestFormationChange(" +
                                       std::to_string(Case.After) + ")");
        const std::vector<FPlaneCall> Traces = F.Planes->CallsOf("SingleLineCheck");
        ASSERT_EQ(Traces.size(), 2u);
        for (const FPlaneCall& Trace : Traces)
        {
            EXPECT_EQ(Trace.Flags, 0x86u);
            EXPECT_NEAR(Trace.Delta.Size(), 300.0f, 0.01f);
            // 0.866 is the sine of 60 degrees: each trace of 300 runs 60 degrees off the heading,
            // 150 forward and about 260 to its side.
            EXPECT_NEAR(std::fabs(Trace.Delta.Y), 300.0f * 0.866f, 0.5f);
        }
    }
    // Single file: no trace, no word to the team.
    FMemberFixture F;
    F.AI->m_eFormation = 0;
    F.AI->checkEnvironment();
    EXPECT_EQ(F.AI->m_eFormation, 0);
    EXPECT_TRUE(GLevelEvents.empty());
    EXPECT_TRUE(F.Planes->CallsOf("SingleLineCheck").empty());
}

/*-----------------------------------------------------------------------------
	Doors.
-----------------------------------------------------------------------------*/

namespace
{
// A door facing east at (1000, 0) with its node D on the near side (D at
// (1000, 0), facing east: FD = (1, 0), FS = (0, 1)) and the node across at
// (1100, 0); the team works it.
struct FTeamDoorFixture : FMemberFixture
{
    AKvDoor* Node;
    AKvDoor* Across;
    AKvIORotatingDoor* Panel;
    FVector D;

    FTeamDoorFixture()
    {
        Panel = Spawn<AKvIORotatingDoor>(FVector(1000, 64, Z));
        Node = Spawn<AKvDoor>(FVector(1000, 0, Z));
        Across = Spawn<AKvDoor>(FVector(1100, 0, Z));
        // The two nodes name each other and share one panel. The door code goes from the team's
        // node to the one across and to the panel, so all these links have to be there.
        Node->m_CorrespondingDoor = Across;
        Across->m_CorrespondingDoor = Node;
        Node->m_RotatingDoor = Across->m_RotatingDoor = Panel;
        Team->m_Door = Node;
        D = Node->Location;
        // These globals outlive a test, so each fixture starts with a door that opens away and
        // with no question noted.
        GDoorTowards = 0;
        GDoorAsked.clear();
    }
};
} // namespace

TEST(TalvernDoor, SlotsBesideTheNode)
{
    // The door faces east, so left is -Y and right is +Y. The outer slots 2 and 3 also write the
    // two points on the way: slot 2 stands at (1000, -200) with A at (800, -108) and B at (800,
    // -200). Slots 0 and 1 write neither.
    const struct
    {
        INT Slot;
        FLOAT Sign; // -1 left, +1 right
        FVector Offset, A, B;
    } Cases[] = {
        {0, -1, FVector(0, -115, 0), Unset, Unset},
        {1, 1, FVector(-100, 108, 0), Unset, Unset},
        {2, -1, FVector(0, -200, 0), FVector(-200, -108, 0), FVector(-200, -200, 0)},
        {3, 1, FVector(-100, 200, 0), FVector(-200, 108, 0), FVector(-200, 200, 0)},
    };
    for (const auto& Case : Cases)
    {
        FTeamDoorFixture F;
        // Even slots belong to the left side and odd ones to the right. The sign picks the method,
        // since each one knows only its own two slots.
        const FVector Got = Case.Sign < 0 ? F.AI->GetTeamLeftOfDoorPosition(Case.Slot, F.Node)
                                          : F.AI->GetTeamRightOfDoorPosition(Case.Slot, F.Node);
        const std::string What = "slot " + std::to_string(Case.Slot);
        ExpectNear(Got, F.D + Case.Offset, What);
        // Unset is passed through as it is. Adding the door's place to it would turn "not written"
        // into a real position.
        ExpectNear(F.AI->m_vPreEntryPointA, Case.A == Unset ? Unset : F.D + Case.A, What + " A");
        ExpectNear(F.AI->m_vPreEntryPointB, Case.B == Unset ? Unset : F.D + Case.B, What + " B");
    }
    // Past the slots, or no node: the own place, nothing written.
    FTeamDoorFixture F;
    ExpectNear(F.AI->GetTeamLeftOfDoorPosition(4, F.Node), F.Pawn->Location, "slot 4");
    ExpectNear(F.AI->GetTeamRightOfDoorPosition(1, nullptr), F.Pawn->Location, "no node");
    EXPECT_EQ(F.AI->m_vPreEntryPointA, Unset);
}

TEST(TalvernDoor, PreEntryPositions)
{
    const FVector Own(0, 0, 42.15f);
    // Slot 1 of a centre room stands 108 to the side with the leader skipped (k = 2) and 200
    // without (k = 1). Where neither side is open to the team, as with a door opening towards it
    // with the sense set and a right room, the member keeps its own place.
    const struct
    {
        const char* What;
        BYTE Layout; // of the node across
        UBOOL bTowards, bSense, bSkip;
        INT k;
        FVector Offset; // from D; Unset: the own place
        FVector A, B;   // from D; Unset: not written
    } Cases[] = {
        {"no room, slot 0: the node", 3, 0, 0, 0, 0, FVector(0, 0, 0), Unset, Unset},
        {"no room, slot 1", 3, 0, 0, 0, 1, Unset, Unset, Unset},
        {"centre, away, sense clear, skip, slot 1", 0, 0, 0, 1, 2, FVector(0, 108, 0), FVector(-115, 108, 0), Unset},
        {"centre, away, sense clear, slot 1", 0, 0, 0, 0, 1, FVector(0, 200, 0), FVector(-115, 200, 0), Unset},
        {"centre, away, sense set, slot 0", 0, 0, 1, 0, 0, FVector(0, 108, 0), Unset, Unset},
        {"centre, away, sense set, slot 2", 0, 0, 1, 0, 2, FVector(0, 200, 0), FVector(-115, 108, 0),
         FVector(-100, 200, 0)},
        {"centre, away, sense clear, slot 3", 0, 0, 0, 0, 3, FVector(-100, -200, 0), FVector(-115, -108, 0), Unset},
        {"right room, away: left slot", 2, 0, 1, 0, 1, FVector(-100, -108, 0), Unset, Unset},
        {"left room, away: right slot", 1, 0, 0, 0, 1, FVector(-100, 108, 0), Unset, Unset},
        {"towards, sense set, left room: right slot", 1, 1, 1, 0, 1, FVector(-100, 108, 0), Unset, Unset},
        {"towards, sense set, right room", 2, 1, 1, 0, 1, Unset, Unset, Unset},
        {"towards, sense clear, right room: left slot", 2, 1, 0, 0, 0, FVector(0, -115, 0), Unset, Unset},
        {"towards, sense clear, left room", 1, 1, 0, 0, 0, Unset, Unset, Unset},
    };
    for (const auto& Case : Cases)
    {
        FTeamDoorFixture F;
        F.Position(Case.k);
        // The layout is set on the node across: this method reads the room that lies beyond the
        // door. getEntryPosition reads the team's own node instead.
        F.Across->m_eRoomLayout = Case.Layout;
        F.Panel->m_bOpenTowardNormal = Case.bSense;
        F.Team->m_bSkipLeaderSlot = Case.bSkip;
        GDoorTowards = Case.bTowards;
        const FVector Got = F.AI->getPreEntryPosition();
        ExpectNear(Got, Case.Offset == Unset ? Own : F.D + Case.Offset, Case.What);
        ExpectNear(F.AI->m_vPreEntryPointA, Case.A == Unset ? Unset : F.D + Case.A, std::string(Case.What) + " A");
        ExpectNear(F.AI->m_vPreEntryPointB, Case.B == Unset ? Unset : F.D + Case.B, std::string(Case.What) + " B");
        // Position 0 without a room is answered with the node before the panel is asked. Every
        // other case asks it about the own pawn with bCheck 1, position 1 without a room included.
        if (!(Case.Layout == 3 && Case.k == 0))
        {
            EXPECT_EQ(GDoorAsked, std::string(F.Pawn->GetName()) + " 1") << Case.What;
        }
    }
    // No team door: the zero vector; a missing node across: the own place.
    FTeamDoorFixture F;
    F.Team->m_Door = nullptr;
    // With no team door the answer is the zero vector, not the own place, so a caller can not take
    // it as "stay here".
    EXPECT_EQ(F.AI->getPreEntryPosition(), FVector(0, 0, 0));
    F.Team->m_Door = F.Node;
    F.Node->m_RotatingDoor = nullptr;
    F.Position(1);
    ExpectNear(F.AI->getPreEntryPosition(), Own, "no panel");
    F.Node->m_CorrespondingDoor = nullptr;
    ExpectNear(F.AI->getPreEntryPosition(), Own, "no node across");
}

TEST(TalvernDoor, RoomEntryPositions)
{
    // Entry positions are measured from the node across at (1100, 0), not from the team's node.
    const FVector C(1100, 0, 42.15f);
    // Y1 and A lead from the node across to the position, Y2 and B from there to the focus. For
    // the centre room's slot 1 that is 120 at -60 degrees, (1160, -104), and 120 more the same
    // way, (1220, -208). The slot comes from the position after the leader is skipped, a team of 3
    // is closed up and the entry order is applied.
    const struct
    {
        const char* What;
        BYTE Layout; // of the team's node
        UBOOL bSkip;
        BYTE EntryOrder;
        INT Count, k;
        FLOAT A, Y1, B, Y2; // degrees
        BYTE LookSlot;
    } Cases[] = {
        {"skip, position 3 takes slot 3", 0, 1, 1, 4, 3, 30, 0, 120, 0, 3},
        {"skip, position 1 takes slot 0", 0, 1, 1, 4, 1, 120, 60, 120, 60, 2},
        {"team of 3: slot 2 becomes 3", 0, 0, 1, 3, 2, 30, 0, 120, 0, 3},
        {"team of 3, order 0: slot 2 becomes 0", 0, 0, 0, 3, 2, 120, 60, 120, 60, 2},
        {"order 1 moves slot 1 to 0", 0, 0, 1, 4, 1, 120, 60, 120, 60, 2},
        {"centre, slot 1", 0, 0, 2, 4, 1, 120, -60, 120, -60, 0},
        {"left room, slot 1", 1, 0, 1, 4, 1, 160, 10, 100, -20, 2},
        {"left room, order 2 moves slot 1 to 0", 1, 0, 2, 4, 1, 120, -80, 100, -80, 0},
        {"left room, slot 2", 1, 0, 1, 4, 2, 120, -30, 100, -45, 1},
        {"right room, slot 1", 2, 0, 2, 4, 1, 160, -10, 100, 20, 0},
        {"right room, slot 0", 2, 0, 1, 4, 0, 120, 80, 100, 80, 2},
    };
    for (const auto& Case : Cases)
    {
        FTeamDoorFixture F;
        F.Position(Case.k);
        // Here the layout belongs to the team's own node, unlike in the pre-entry test, which sets
        // it on the node across.
        F.Node->m_eRoomLayout = Case.Layout;
        F.Team->m_bSkipLeaderSlot = Case.bSkip;
        F.Team->m_eEntryOrder = Case.EntryOrder;
        F.Team->m_iMemberCount = Case.Count;
        const FVector Got = F.AI->getEntryPosition();
        const FVector Want = C + Dir(Case.Y1) * Case.A;
        ExpectNear(Got, Want, Case.What);
        // The focus starts from the position and not from the node, so a wrong position would move
        // it too.
        ExpectNear(F.AI->FocalPoint, Want + Dir(Case.Y2) * Case.B, std::string(Case.What) + " focus");
        EXPECT_EQ(F.AI->m_iEntryLookSlot, Case.LookSlot) << Case.What;
    }
    // No room, or no door: the own place, nothing written.
    for (UBOOL bDoor : {1, 0})
    {
        FTeamDoorFixture F;
        F.Position(1);
        F.Node->m_eRoomLayout = 3;
        if (!bDoor)
            F.Team->m_Door = nullptr;
        // Neither value can come from a real entry here, so finding both unchanged shows that the
        // early return comes before anything is written.
        F.AI->FocalPoint = Unset;
        F.AI->m_iEntryLookSlot = 9;
        ExpectNear(F.AI->getEntryPosition(), F.Pawn->Location, bDoor ? "no room" : "no door");
        EXPECT_EQ(F.AI->FocalPoint, Unset);
        EXPECT_EQ(F.AI->m_iEntryLookSlot, 9);
    }
}

/*-----------------------------------------------------------------------------
	Guarding and ladders.
-----------------------------------------------------------------------------*/

TEST(TalvernGuard, PositionsAroundTheReferenceMember)
{
    // The pace member (the leader) stands due north: V = (0, 1), W = 90.
    const struct
    {
        INT k, Count;
        UBOOL bSkip;
        INT Reference;
        FVector Offset;
    } Cases[] = {
        {1, 2, 0, 0, FVector(0, -100, 0)},
        {1, 4, 0, 0, Dir(135) * -150.0f},
        {2, 4, 0, 0, Dir(45) * -150.0f},
        {3, 4, 0, 0, FVector(0, -250, 0)},
        {3, 4, 1, 2, FVector(0, -250, 0)},
        {2, 4, 1, 1, Dir(45) * -150.0f},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Position(Case.k);
        F.Team->m_iMemberCount = Case.Count;
        F.Team->m_bSkipLeaderSlot = Case.bSkip;
        // Set to the rear, so that the front found afterwards must have been written by the call.
        F.AI->m_ePawnOrientation = PO_Rear;
        const std::string What = "k " + std::to_string(Case.k) + " skip " + std::to_string(Case.bSkip);
        ExpectNear(F.AI->getGuardPosition(), F.M(Case.Reference) + Case.Offset, What);
        EXPECT_EQ(F.AI->m_ePawnOrientation, PO_Front) << What;
    }
    // Without the pace member or the reference member: the own place, the
    // look left alone.
    for (INT Missing : {0, 1})
    {
        FMemberFixture F;
        F.Position(1);
        F.AI->m_ePawnOrientation = PO_Rear;
        if (Missing == 0)
            F.AI->m_PaceMember = nullptr;
        else
            F.Team->m_Team[0] = nullptr;
        ExpectNear(F.AI->getGuardPosition(), F.Pawn->Location, "missing " + std::to_string(Missing));
        EXPECT_EQ(F.AI->m_ePawnOrientation, PO_Rear);
    }
}

TEST(TalvernLadder, WaitingPositionsAtEitherEnd)
{
    // The ladder's foot marker (its volume's first) faces east; the top
    // marker 300 above.
    const struct
    {
        UBOOL bTop;
        INT k;
        FVector Offset; // from the pawn's marker
    } Cases[] = {
        {0, 1, Dir(45) * -300.0f}, {1, 1, Dir(225) * -200.0f}, {0, 2, Dir(-45) * -200.0f},
        {1, 3, Dir(180) * -250.0f}, {0, 0, FVector(0, 0, 0)},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Position(Case.k);
        AKvLadderVolume* Volume = F.Spawn<AKvLadderVolume>(FVector(500, 0, 100));
        AKvLadder* Foot = F.Spawn<AKvLadder>(FVector(480, 0, 42.15f));
        AKvLadder* Top = F.Spawn<AKvLadder>(FVector(480, 0, 342.15f));
        Top->m_bIsTopOfLadder = 1;
        // An odd heading that must not matter: the directions at both ends come from the volume's
        // first marker, the foot. If the top's own yaw were used, the two top cases would fail.
        Top->SetRotation(FRotator(0, 12345, 0));
        Foot->MyLadder = Top->MyLadder = Volume;
        // The foot alone starts the volume's list, also when the pawn waits at the top.
        Volume->LadderList = Foot;
        AKvLadder* Marker = Case.bTop ? Top : Foot;
        F.Pawn->m_pLadder = Marker;
        F.AI->m_ePawnOrientation = PO_Left;
        const std::string What = (Case.bTop ? "top k " : "foot k ") + std::to_string(Case.k);
        ExpectNear(F.AI->getLadderPosition(), Marker->Location + Case.Offset, What);
        EXPECT_EQ(F.AI->m_ePawnOrientation, PO_Front) << What;
    }
    // A broken chain (no marker, no volume, no first marker): the own place,
    // the look left alone.
    for (INT Break = 0; Break < 3; Break++)
    {
        FMemberFixture F;
        F.Position(1);
        AKvLadderVolume* Volume = F.Spawn<AKvLadderVolume>(FVector(500, 0, 100));
        AKvLadder* Foot = F.Spawn<AKvLadder>(FVector(480, 0, 42.15f));
        Foot->MyLadder = Break == 1 ? nullptr : Volume;
        Volume->LadderList = Break == 2 ? nullptr : Foot;
        F.Pawn->m_pLadder = Break == 0 ? nullptr : Foot;
        F.AI->m_ePawnOrientation = PO_Left;
        ExpectNear(F.AI->getLadderPosition(), F.Pawn->Location, "break " + std::to_string(Break));
        EXPECT_EQ(F.AI->m_ePawnOrientation, PO_Left);
    }
}

/*-----------------------------------------------------------------------------
	Where a member looks.
-----------------------------------------------------------------------------*/

TEST(TalvernLook, FormationOrientation)
{
    // Only a moving member leaves the front. With a wall on one side both look to the open side,
    // in the open they share the two sides, and the last member covers the rear except in single
    // file.
    const struct
    {
        const char* What;
        BYTE Formation;
        INT k, Count;
        UBOOL bMoving, bSkip, bLowered, bHold;
        BYTE Want;
    } Cases[] = {
        {"last member in formation", 2, 2, 3, 1, 0, 0, 0, PO_Rear},
        {"last member, single file", 0, 3, 4, 1, 0, 0, 0, PO_Front},
        {"standing still", 2, 2, 4, 0, 0, 0, 0, PO_Front},
        {"first member, leader skipped", 2, 1, 4, 1, 1, 0, 0, PO_Front},
        {"wall right, 1", 2, 1, 4, 1, 0, 0, 0, PO_FrontLeft},
        {"wall right, 2", 2, 2, 4, 1, 0, 0, 0, PO_Left},
        {"wall left, 1", 3, 1, 4, 1, 0, 0, 0, PO_FrontRight},
        {"wall left, 2", 3, 2, 4, 1, 0, 0, 0, PO_Right},
        {"open, 1", 4, 1, 4, 1, 0, 0, 0, PO_FrontLeft},
        {"open, 2", 4, 2, 4, 1, 0, 0, 0, PO_FrontRight},
        {"narrow, 3 of 5", 1, 3, 5, 1, 0, 0, 0, PO_Rear},
        {"narrow, 2", 1, 2, 4, 1, 0, 0, 0, PO_Front},
        {"lowered, held", 4, 1, 4, 1, 0, 1, 1, PO_Left},
        {"lowered", 4, 1, 4, 1, 0, 1, 0, PO_Front},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Position(Case.k);
        F.AI->m_eFormation = Case.Formation;
        F.Team->m_iMemberCount = Case.Count;
        F.Team->m_bSkipLeaderSlot = Case.bSkip;
        // Acceleration alone stands for moving; the pawn itself is not moved.
        F.AI->Acceleration = Case.bMoving ? FVector(100, 0, 0) : FVector(0, 0, 0);
        F.AI->m_bLowerWeapon = Case.bLowered;
        F.AI->m_HoldOrientationActor = Case.bHold ? F.Members[0] : nullptr;
        // The stored look is left. The held case expects it back, where the formation's own answer
        // for that place would be front left, so it shows that nothing was recomputed.
        F.AI->m_ePawnOrientation = PO_Left;
        EXPECT_EQ(F.AI->updatePawnOrientation(), Case.Want) << Case.What;
    }
}

namespace
{
// A member with the look skeleton, its sweep at Sweep.
struct FMemberLookFixture : FMemberFixture
{
    explicit FMemberLookFixture(FLOAT Sweep = 0.0f)
    {
        // The skeleton is a precondition: without a skeletal mesh setMemberOrientation leaves the
        // aim alone and the checks would see only the 77.
        GiveLookSkeleton(Pawn);
        AI->m_fLookSweep = Sweep;
        // 77 marks the two aim bytes as unwritten; none of the looks tested here gives it.
        Pawn->m_iTargetAimPitch = 77;
        Pawn->m_iTargetAimYaw = 77;
    }
    // Runs the SetOrientation native with the byte, or without it.
    void SetOrientation(INT Orientation = -1)
    {
        FScriptAssembler Code;
        // An omitted optional argument is compiled as EX_Nothing, so this is how the native learns
        // that no orientation was given.
        if (Orientation >= 0)
            Code.Token(EX_ByteConst).Byte((BYTE)Orientation);
        else
            Code.Token(EX_Nothing);
        // The end of the arguments, and a statement after it (the native's
        // end looks one token on).
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(AI);
        // The frame points into the assembler's own buffer, so Code must be complete by now and
        // must live until the native returns.
        Stack.Code = Code.Code.data();
        AI->execSetOrientation(Stack, nullptr);
    }
};
} // namespace

TEST(TalvernLook, SweepHoldsAtItsBoundsAndSteps)
{
    {
        // At the bound: it turns back and holds for one call.
        FMemberLookFixture F(45.0f);
        F.AI->setMemberOrientation(PO_FrontLeft);
        // Both flags are set in the same call that reaches the bound, and the sweep stays at 45
        // for it.
        EXPECT_TRUE(F.AI->m_bSweepBack);
        EXPECT_TRUE(F.AI->m_bSweepPause);
        EXPECT_EQ(F.AI->m_fLookSweep, 45.0f);
        // -5461 + 120 x 45 = -61: (-61 AND 0xFFFF) >> 8.
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, (BYTE)((-61 & 0xFFFF) >> 8));
        EXPECT_EQ(F.Pawn->m_iTargetAimPitch, 0);
        // The second call uses up the pause and takes the first step back. The difference is taken
        // as old minus new, so a step past the bound would come out negative and fail.
        F.AI->setMemberOrientation(PO_FrontLeft);
        EXPECT_FALSE(F.AI->m_bSweepPause);
        const FLOAT Step = 45.0f - F.AI->m_fLookSweep;
        EXPECT_TRUE(Step == 0.0f || Step == 22.5f || Step == 45.0f) << Step;
    }
    {
        // The steps draw from rand: 0, M/2 or M of the level-aim limit 24,
        // the sweep held within the limit.
        FMemberLookFixture F(0.0f);
        F.Pawn->m_bLevelAimWhenLowered = 1;
        // The seed makes a run repeatable, but the sequence belongs to the C library. The test
        // therefore asks for the set of steps over 40 calls and not for their order.
        std::srand(5);
        std::set<FLOAT> Steps;
        for (INT i = 0; i < 40; i++)
        {
            const FLOAT Before = F.AI->m_fLookSweep;
            F.AI->setMemberOrientation(PO_Front);
            // 0, 12 and 24 are exact in a float, so the steps can be compared with == and kept in
            // a set without a tolerance.
            const FLOAT Step = std::fabs(F.AI->m_fLookSweep - Before);
            EXPECT_LE(std::fabs(F.AI->m_fLookSweep), 24.0f);
            EXPECT_TRUE(Step == 0.0f || Step == 12.0f || Step == 24.0f) << Step;
            Steps.insert(Step);
        }
        EXPECT_EQ(Steps.size(), 3u);
    }
    {
        // A yaw of -5461 (front left, no sweep, pause on): 234.
        FMemberLookFixture F(0.0f);
        // With the pause on the sweep does not move, so the yaw is the bare -5461: 60075 as 16
        // bits, and 60075 >> 8 is 234.
        F.AI->m_bSweepPause = 1;
        F.AI->setMemberOrientation(PO_FrontLeft);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 234);
        // Climbing stairs halves the yaw toward zero: -2730 gives 245.
        F.Pawn->m_bIsClimbingStairs = 1;
        F.AI->setMemberOrientation(PO_FrontLeft);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, (BYTE)((-2730 & 0xFFFF) >> 8));
        // A lowered weapon keeps its pitch.
        F.Pawn->m_iTargetAimPitch = 40;
        F.AI->m_bLowerWeapon = 1;
        F.AI->setMemberOrientation(PO_Right);
        EXPECT_EQ(F.Pawn->m_iTargetAimPitch, 40);
        // The pawn is still on the stairs, so the 10923 of a look to the right is halved to 5461,
        // which gives 21.
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 5461 >> 8);
    }
}

TEST(TalvernLook, PeeksAndWhatStopsALook)
{
    {
        FMemberLookFixture F;
        F.AI->setMemberOrientation(PO_PeekTrue);
        F.AI->setMemberOrientation(PO_PeekFalse);
        EXPECT_EQ(GLevelEvents, (std::vector<std::string>{"StartPeeking(1)", "StartPeeking(0)"}));
        // A peek turns the aim to the front as well: the 77 is overwritten with 0.
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 0);
    }
    {
        // Peeking: the pending peek is dropped; a transition: nothing.
        FMemberLookFixture F;
        F.Pawn->bIsPeeking = 1;
        F.Pawn->m_bPeekPending = 1;
        F.AI->setMemberOrientation(PO_Right);
        // The call clears the pending peek and then stops, so the yaw beside it is still 77.
        EXPECT_FALSE(F.Pawn->m_bPeekPending);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 77);
        F.Pawn->bIsPeeking = 0;
        F.Pawn->m_bPeekTransition = 1;
        F.AI->setMemberOrientation(PO_Right);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 77);
    }
    {
        // Without a skeletal mesh nothing turns.
        FMemberFixture F;
        // This fixture has no look skeleton, so the mark has to be set here.
        F.Pawn->m_iTargetAimYaw = 77;
        F.AI->setMemberOrientation(PO_Right);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 77);
    }
    {
        // The native: an enemy, or a weapon being raised, changes nothing;
        // omitted, the orientation is the stored one.
        FMemberLookFixture F;
        // Keeps the sweep still, so the last yaw below is exactly that of a look to the right.
        F.AI->m_bSweepPause = 1;
        F.AI->Enemy = F.Members[0];
        F.SetOrientation(PO_Right);
        // The enemy goes before the weapon time is set, so that each of the two stops the native
        // by itself. The one check after both calls covers them together.
        F.AI->Enemy = nullptr;
        F.Pawn->m_fWeaponUpTime = 0.5f;
        F.SetOrientation(PO_Right);
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 77);
        F.Pawn->m_fWeaponUpTime = 0.0f;
        F.AI->m_ePawnOrientation = PO_Right;
        // The stored look is used before it is renewed: the aim turns right, 10923 >> 8 = 42, and
        // only then does the formation's answer replace the stored one.
        F.SetOrientation();
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 10923 >> 8);
        // The stored one replaced by the formation's (standing: front).
        EXPECT_EQ(F.AI->m_ePawnOrientation, PO_Front);
    }
}

TEST(TalvernLook, RoomLookAngles)
{
    // The yaws are 20 (3640), 30 (5461) and 45 degrees (8192) to either side. In mode 1 they
    // follow from the layout, the side and whether the member is last; in mode 0 the look slot
    // takes the side's part. A side of 2 looks straight ahead.
    const struct
    {
        INT bMode;
        UBOOL bLast;
        BYTE Layout, LookSlot;
        INT Side;
        INT Yaw;
    } Cases[] = {
        {1, 1, 1, 0, 1, 3640},  {1, 1, 1, 0, 0, -8192}, {1, 1, 0, 0, 0, 5461},  {1, 1, 2, 0, 1, -3640},
        {1, 1, 3, 0, 0, 3640},  {1, 0, 0, 0, 1, -5461}, {1, 0, 2, 0, 0, 3640},  {1, 0, 1, 0, 1, 5461},
        {0, 0, 0, 1, 0, -5461}, {0, 0, 0, 3, 0, 0},     {0, 0, 1, 2, 1, 3640},  {0, 0, 2, 0, 0, 5461},
        {0, 0, 2, 3, 0, 0},     {1, 1, 1, 0, 2, 0},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        // In the fixture's team of four, position 3 is the last member and position 1 is not.
        F.Position(Case.bLast ? 3 : 1);
        F.AI->m_eEntryRoomLayout = Case.Layout;
        F.AI->m_iEntryLookSlot = Case.LookSlot;
        F.AI->m_iLookSide = Case.Side;
        F.Pawn->m_iTargetAimYaw = 77;
        F.AI->LookAroundRoom(Case.bMode);
        // The aim keeps only the high byte of the 16-bit yaw: -8192 is 57344, which gives 224.
        EXPECT_EQ(F.Pawn->m_iTargetAimYaw, (BYTE)((Case.Yaw & 0xFFFF) >> 8))
            << Case.bMode << " layout " << (INT)Case.Layout << " side " << Case.Side;
    }
    // With an enemy nothing changes.
    FMemberFixture F;
    F.Position(3);
    F.AI->Enemy = F.Members[0];
    F.Pawn->m_iTargetAimYaw = 77;
    F.AI->LookAroundRoom(1);
    EXPECT_EQ(F.Pawn->m_iTargetAimYaw, 77);
}

/*-----------------------------------------------------------------------------
	Hearing, hits and dangers.
-----------------------------------------------------------------------------*/

TEST(TalvernTeam, HearingPicksTheNearestAIMember)
{
    // Members 1 to 3 at Y 400, 300, 200 (the fixture's pawn is not in the
    // team here); the noise at Y 1000, or far away.
    const struct
    {
        const char* What;
        INT Count;
        FVector Noise;
        UBOOL bPlayer1; // member 1 is a human
        INT Chosen;     // -1 none
    } Cases[] = {
        {"one member", 1, FVector(0, 1000, 42), 0, -1},
        {"nearest", 4, FVector(0, 1000, 42), 0, 1},
        {"a human is skipped", 4, FVector(0, 1000, 42), 1, 2},
        {"nearest from the other end", 4, FVector(0, -500, 42), 0, 3},
        {"beyond 10000", 4, FVector(0, 10500, 42), 0, -1},
        {"count past the array", 9, FVector(0, -500, 42), 0, 3},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Team->m_iMemberCount = Case.Count;
        // Entry 0 stays null. Member 0 keeps its plain test controller and is not asked about
        // below.
        AKvTalvernAI* AIs[4] = {};
        for (INT i = 1; i < 4; i++)
        {
            AIs[i] = F.Spawn<AKvTalvernAI>();
            AIs[i]->Pawn = F.Members[i];
            F.Members[i]->Controller = AIs[i];
            AIs[i]->m_vHeardNoiseLocation = Unset;
        }
        F.Members[1]->bIsPlayer = Case.bPlayer1;
        AActor* Maker = F.Spawn<ALevelTestActor>(Case.Noise);
        F.Team->TeamHearNoise(Maker);
        // The team notes the noise in every case, also when no member is told of it.
        EXPECT_EQ(F.Team->m_vNoiseLocation, Maker->Location) << Case.What;
        // Checks all three, so it also fails if more than the chosen member was told.
        for (INT i = 1; i < 4; i++)
            EXPECT_EQ(AIs[i]->m_vHeardNoiseLocation, i == Case.Chosen ? Maker->Location : Unset)
                << Case.What << " member " << i;
    }
}

TEST(TalvernTeam, TurningToANoise)
{
    for (INT Case = 0; Case < 3; Case++)
    {
        FMemberFixture F;
        // Puts the fixture's own controller into the team as member 1. The others have plain test
        // controllers, so it is the one that hears.
        F.Position(1);
        F.AI->m_bTurnToNoise = Case > 0;
        APawn* Foe = F.Members[2];
        F.AI->Enemy = Foe;
        F.AI->Focus = Case == 2 ? (AActor*)Foe : F.Members[0];
        const FVector Before = F.AI->Location;
        AActor* Maker = F.Spawn<ALevelTestActor>(FVector(0, -300, 42));
        F.Team->TeamHearNoise(Maker);
        EXPECT_EQ(F.AI->m_vHeardNoiseLocation, Maker->Location);
        // Turning works by moving the controller itself to the noise and making it its own focus.
        // In case 2 the focus is already the enemy: the controller still moves, but the focus
        // stays.
        EXPECT_EQ(F.AI->Location, Case > 0 ? Maker->Location : Before) << Case;
        EXPECT_EQ(F.AI->Focus, Case == 1 ? (AActor*)F.AI : Case == 2 ? (AActor*)Foe : F.Members[0]) << Case;
    }
}

TEST(TalvernCombat, AHitTurnsAMemberToAnEnemy)
{
    FMemberFixture F;
    USkeletalMeshInstance* Instance = GiveLookSkeleton(F.Pawn);
    AKvTerrorist* Foe = F.Spawn<AKvTerrorist>(FVector(0, -300, 42.15f));
    Foe->Team = 1;
    F.Members[1]->Team = 0;
    // A member of the own team is not in the enemy mask, so a hit from a friend does not make it
    // the enemy.
    F.AI->IsBeingAttacked(F.Members[1]);
    EXPECT_EQ(F.AI->Enemy, nullptr);
    F.AI->IsBeingAttacked(Foe);
    EXPECT_EQ(F.AI->Enemy, Foe);
    EXPECT_EQ(F.AI->Focus, Foe);
    // The attacker stands due south, 270 degrees or 49152. The mask makes a yaw stored as -16384
    // compare the same, and 2 units are left for rounding.
    EXPECT_NEAR(F.Pawn->DesiredRotation.Yaw & 0xFFFF, 49152, 2);
    EXPECT_EQ(BoneBlend(Instance, "Kv_Head"), 0.4f);
    // Already engaged: a second attacker changes nothing.
    AKvTerrorist* Other = F.Spawn<AKvTerrorist>(FVector(300, 0, 42.15f));
    Other->Team = 1;
    F.AI->IsBeingAttacked(Other);
    EXPECT_EQ(F.AI->Enemy, Foe);
}

TEST(TalvernCombat, SafeSpotAwayFromTheDanger)
{
    // With the danger at X -500 the pawn is 500 from it and the node at 300 is 800 from it, so
    // that node is taken. With the danger at 900 the nodes are 600 and 100 from it against the
    // pawn's 900: neither is farther, and the last one within 1200 of the pawn is returned.
    const struct
    {
        const char* What;
        FVector Danger;
        FLOAT FarX; // where the second node lies
        INT Want;   // 0 the near node, 1 the far one, -1 none
    } Cases[] = {
        {"a node farther from the danger", FVector(-500, 0, 100), 800, 0},
        {"all nearer the danger: the level's last in range", FVector(900, 0, 100), 800, 1},
        {"none within 1200", FVector(-500, 0, 100), 1500, -1},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Pawn->bCanWalk = 1;
        // For the case without an answer this node moves to 1500 as well, so that both are out of
        // range.
        APathNode* NodeA = F.Spawn<APathNode>(FVector(Case.Want == -1 ? 1500 : 300, 0, 42.15f));
        APathNode* NodeB = F.Spawn<APathNode>(FVector(Case.FarX, 0, 42.15f));
        F.Info->NavigationPointList = NodeA;
        // The order of this chain matters: "the last in range" means the last one along it.
        NodeA->NextNavigationPoint = NodeB;
        F.AI->m_vDangerLocation = Case.Danger;
        ANavigationPoint* Got = F.AI->FindSafeSpot();
        EXPECT_EQ(Got, Case.Want < 0 ? nullptr : Case.Want == 0 ? (ANavigationPoint*)NodeA : NodeB) << Case.What;
    }
}

TEST(TalvernCombat, SafeSpotAmongTheAnchorsNeighbours)
{
    // The anchor under the pawn links to nodes at X 300 and 500; the
    // level's list holds only a node out of range.
    const struct
    {
        const char* What;
        FLOAT DangerX;
        INT Want; // 0 the node at 300, 1 the one at 500
    } Cases[] = {
        {"the first farther from the danger, at once", -800, 0},
        {"all nearer the danger: the nearest to it", 800, 1},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.Pawn->bCanWalk = 1;
        APathNode* Anchor = F.Spawn<APathNode>(F.Pawn->Location);
        APathNode* Nodes[2] = {F.Spawn<APathNode>(FVector(300, 0, 42.15f)), F.Spawn<APathNode>(FVector(500, 0, 42.15f))};
        for (APathNode* Node : Nodes)
        {
            UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
            Spec->Init();
            Spec->Start = Anchor;
            Spec->End = Node;
            // The neighbours are tried in the order of this list, so the node at 300 has to be
            // added first.
            Anchor->ReachSpecs.AddItem(Spec);
        }
        F.Pawn->Anchor = Anchor;
        // Out of range on purpose: a search through the level's list would return null, so a node
        // can only have come through the anchor.
        F.Info->NavigationPointList = F.Spawn<APathNode>(FVector(-1500, 0, 42.15f));
        F.AI->m_vDangerLocation = FVector(Case.DangerX, 0, 42.15f);
        EXPECT_EQ(F.AI->FindSafeSpot(), Nodes[Case.Want]) << Case.What;
    }
}

TEST(TalvernCombat, ClearShotPastWhatStandsInTheLine)
{
    const struct
    {
        const char* What;
        INT Blocker; // 0 none, 1 a wall, 2 a friend, 3 a hostage, 4 another enemy, 5 the target's box
        UBOOL bClear;
    } Cases[] = {
        {"open line", 0, 1}, {"a wall", 1, 0}, {"a friend", 2, 0}, {"a hostage", 3, 0}, {"another enemy", 4, 1},
        {"the target itself", 5, 1},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        AKvTerrorist* Target = F.Spawn<AKvTerrorist>(FVector(500, 0, 60));
        Target->Team = 1;
        F.AI->Enemy = Target;
        F.AI->LastSeenOffset = FVector(0, 0, 10);
        AActor* InLine = nullptr;
        if (Case.Blocker >= 2 && Case.Blocker <= 4)
        {
            // Friend and enemy are of the same class and differ only in Team, so it is the team
            // and not the class that blocks or frees the shot.
            APawn* Pawn = Case.Blocker == 3 ? (APawn*)F.Spawn<AKvHostage>(FVector(250, 0, 60))
                                            : (APawn*)F.Spawn<AKvTerrorist>(FVector(250, 0, 60));
            Pawn->Team = Case.Blocker == 2 ? 0 : Case.Blocker == 3 ? 2 : 1;
            InLine = Pawn;
        }
        if (Case.Blocker == 5)
            InLine = Target;
        if (Case.Blocker)
            F.Planes->AddBox(FBox(FVector(240, -20, 0), FVector(260, 20, 200)), InLine);
        EXPECT_EQ(F.AI->AClearShotIsAvailable(Target, FVector(0, 0, 60)), Case.bClear) << Case.What;
        const std::vector<FPlaneCall> Traces = F.Planes->CallsOf("SingleLineCheck");
        // A single trace decides. The one through another enemy is not continued behind it to see
        // whether the target is really reached.
        ASSERT_EQ(Traces.size(), 1u);
        EXPECT_EQ(Traces[0].Flags, 0x400BFu);
        // At the enemy: its location and the last seen offset.
        EXPECT_EQ(Traces[0].Delta, FVector(500, 0, 10));
    }
}

TEST(TalvernCombat, StepAroundABlocker)
{
    FMemberFixture F;
    AActor* Blocker = F.Spawn<ALevelTestActor>(FVector(300, 0, 42));
    Blocker->CollisionRadius = 30;
    // Standing on the destination (within twice its radius, heights
    // ignored): the walk goes on to the route's goal, or its move ends.
    F.AI->Destination = FVector(300, 50, 500);
    F.AI->RouteGoal = F.Members[0];
    EXPECT_FALSE(F.AI->TalvernPickActorAdjust(Blocker));
    EXPECT_EQ(F.AI->MoveTarget, F.Members[0]);
    F.AI->RouteGoal = nullptr;
    F.AI->MoveTarget = nullptr;
    // A latent action under way, so that the 0 expected afterwards shows that the call ended it.
    // With no route goal there is also nothing to put into MoveTarget.
    F.AI->GetStateFrame()->LatentAction = 602;
    EXPECT_FALSE(F.AI->TalvernPickActorAdjust(Blocker));
    EXPECT_EQ(F.AI->GetStateFrame()->LatentAction, 0);
    EXPECT_EQ(F.AI->MoveTarget, nullptr);
    // Without a pawn the native answers nothing.
    F.AI->Pawn = nullptr;
    FScriptAssembler Code;
    Code.Token(EX_ObjectConst).Object(Blocker).EndParms().Token(EX_Nothing);
    FFrame Stack(F.AI);
    Stack.Code = Code.Code.data();
    // A mark the native must leave as it is: without a pawn it returns before it writes any
    // result.
    DWORD Result = 0xABCD;
    F.AI->execTalvernPickActorAdjust(Stack, &Result);
    EXPECT_EQ(Result, 0xABCDu);
}

TEST(TalvernCombat, BurstTiming)
{
    // The step is added and whole periods are taken off: 2.5 at a period of 1 leaves 0.5 and still
    // sends a single AttackTimer. Without a passed period, firing past the burst length sends
    // StopAttack, as 0.1 + 0.2 = 0.3 is over 0.2. With a period of 0 the timer is not advanced and
    // stays at 0.4.
    const struct
    {
        const char* What;
        FLOAT Period, Timer, Step, Burst;
        UBOOL bEnemy, bFire;
        FLOAT WantTimer;
        std::vector<std::string> Events;
        // Set only where the period passed while firing; that is the one case in which a new burst
        // length is drawn.
        UBOOL bNewBurst;
    } Cases[] = {
        {"period passed, enemy, not firing", 1.0f, 0.0f, 2.5f, 0.2f, 1, 0, 0.5f, {"AttackTimer"}, 0},
        {"period passed, firing", 1.0f, 0.5f, 0.6f, 0.2f, 0, 1, 0.1f, {"AttackTimer"}, 1},
        {"period passed, idle", 1.0f, 0.5f, 0.6f, 0.2f, 0, 0, 0.1f, {}, 0},
        {"burst over", 1.0f, 0.1f, 0.2f, 0.2f, 0, 1, 0.3f, {"StopAttack"}, 0},
        {"burst running", 1.0f, 0.0f, 0.1f, 0.2f, 1, 1, 0.1f, {}, 0},
        {"no period, burst over", 0.0f, 0.4f, 0.5f, 0.2f, 0, 1, 0.4f, {"StopAttack"}, 0},
    };
    for (const auto& Case : Cases)
    {
        FMemberFixture F;
        F.AI->m_fAttackPeriod = Case.Period;
        F.AI->m_fAttackTimer = Case.Timer;
        F.AI->m_fBurstLength = Case.Burst;
        F.AI->Enemy = Case.bEnemy ? F.Members[0] : nullptr;
        F.AI->bFire = Case.bFire;
        F.AI->UpdateTimers(Case.Step);
        EXPECT_NEAR(F.AI->m_fAttackTimer, Case.WantTimer, 1e-5f) << Case.What;
        EXPECT_EQ(GLevelEvents, Case.Events) << Case.What;
        if (Case.bNewBurst)
        {
            // A new length is a whole number of twentieths from 1 to 6, that is 0.05 to 0.3. The
            // old 0.2 is among them, so the test checks the range and not that the value changed.
            const FLOAT Twentieths = F.AI->m_fBurstLength * 20.0f;
            EXPECT_NEAR(Twentieths, std::round(Twentieths), 1e-4f) << Case.What;
            EXPECT_GE(Twentieths, 0.99f);
            EXPECT_LE(Twentieths, 6.01f);
        }
        else
            EXPECT_EQ(F.AI->m_fBurstLength, Case.Burst) << Case.What;
    }
}

TEST(TalvernCombat, DestroyDeletesTheOwnedObject)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static INT Deleted = 0;
    struct FCounted : FKvOwnedObject
    {
        // The override compiles only because the base has a virtual destructor, and that is what
        // lets a delete through the base pointer reach this count.
        ~FCounted() override { Deleted++; }
    };
    // Reset for the case that the test is run more than once in a process.
    Deleted = 0;
    FMemberFixture F;
    F.AI->m_pOwnedObject = new FCounted;
    EXPECT_EQ(F.AI->GetTeamManager(), F.Team);
    F.AI->ConditionalDestroy();
    EXPECT_EQ(Deleted, 1);
    // The pointer is cleared with the delete, so a later teardown of the controller finds nothing
    // to delete a second time.
    EXPECT_EQ(F.AI->m_pOwnedObject, nullptr);
}
