// Deployment zones: how many terrorists a zone spawns and from which
// template slot, the class and skin choices, what a spawned terrorist gets,
// the list's upkeep and events, the hostage questions, the sort and the
// move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AIFixture.h"
#include "TemplateFiles.h"
#include "game/objects/XnKvCharTemplate.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "materials/XnMaterial.h"
#include "mesh/XnMesh.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/RecordingRenderInterface.h"

namespace
{
// Builds the script code of one vector argument for Run. The end of the arguments is left off,
// because Run adds it.
FScriptAssembler Vec(FVector V)
{
    FScriptAssembler A;
    VectorArg(A, V);
    return A;
}

FScriptAssembler Obj(UObject* O)
{
    FScriptAssembler A;
    ObjectArg(A, O);
    return A;
}

// Stands in for an event's script body: it notes the object's name and the event's name in the
// shared GLevelEvents and does nothing else.
void RecordZoneEvent(UObject* Context, FFrame& Stack, void*)
{
    GLevelEvents.push_back(std::string(Context->GetName()) + "." + Stack.Node->GetName());
}

// A template equipping ClassA, named in the events and tag lines.
std::string ZoneTemplate(const char* Weapon = "KvEngine.KvTerrorist", INT GasMask = 0)
{
    // A single entry takes the whole chance for weapon, grenade and personality, and the variation
    // is 0, so the outcome does not depend on the draw. There are two tags but one line for each
    // kind of event, so index 1 finds a tag and no event.
    return std::string("Version=8\nType=T\nNbOfWeapon=1\n100, ") + Weapon +
           "\nNbOfGrenade=1\n100, None.None\nNbOfTag=2\nFirstTag\nSecondTag\n"
           "NbOfSeePlayerEvent=1\n1, SeeFromTemplate\nNbOfHearPlayerEvent=1\n0, HearFromTemplate\n"
           "Coward=0\nDeskJockey=0\nNormal=0\nHardened=100\nSuicideBomber=0\nPSniper=0\n"
           "RndVariation=0\nAssault=75\nDemolitions=10\nElectronics=20\nSSniper=30\nStealth=40\nSelfControl=50\n"
           "Leadership=60\nObservation=70\nFlashlight=1\nGasMask=" +
           std::to_string(GasMask) + "\n";
}

// A rectangle zone over the plane level's floor, the level's terrorist class
// the plain terrorist, templates "A", "B" and "C".
struct FZoneFixture : FPlaneFixture
{
    FTemplateFiles Templates;
    AKvDZoneRectangle* Zone;

    FZoneFixture()
    {
        // The lambda fills a static, so it runs once, with the first fixture built. The events are
        // put on the classes, which later fixtures use again.
        static const UBOOL Ready = [] {
            AddPawnEvents();
            for (UClass* Class : {AKvDeploymentZone::StaticClass(), AKvDZoneRectangle::StaticClass(),
                                  AKvDZoneCircle::StaticClass(), AKvDZonePath::StaticClass(),
                                  AKvDZonePoint::StaticClass(), AKvDZoneRandomPoints::StaticClass(),
                                  AKvDZoneWave::StaticClass(), AKvDZonePathNode::StaticClass(),
                                  AKvDZoneRandomPointNode::StaticClass(), AKvHostageAI::StaticClass(),
                                  AGameReplicationInfo::StaticClass()})
                AddLevelEvents(Class);
            AddEventStandIn(AKvDeploymentZone::StaticClass(), "TriggerNoTerroristsLeft", 0, &RecordZoneEvent);
            AddEventStandIn(AKvTerrorist::StaticClass(), "FinishInitialization", 0, &RecordZoneEvent);
            return 1;
        }();
        (void)Ready;
        // The floor's top is at height 0 and the zone stands 100 above it. Spawns that need ground
        // have to stay within 1000 units of the middle.
        Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
        Info->TerroristClasses[0] = AKvTerrorist::StaticClass();
        Info->TerroristClasses[1] = nullptr;
        // The last class and skin are remembered in globals shared by all zones. Without this
        // reset the choices in one test would depend on the test that ran before.
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
        Zone = Spawn<AKvDZoneRectangle>(FVector(0, 0, 100));
        for (const char* Name : {"A", "B", "C"})
            Templates.Add(Name, ZoneTemplate());
        // Setting up the level and the zone may raise events too; the tests count from an empty
        // record.
        GLevelEvents.clear();
    }
    ~FZoneFixture()
    {
        // Cleared again at the end, because the skin can be a material that a test made in its own
        // package.
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
    }

    // Clears all slots first, since a placed zone already has one filled, and then fills them from
    // the front. The chances are written as each slot's own share; FirstInit turns them into
    // running sums. The index is not checked, so List must not be longer than the zone's slots.
    void Slots(std::initializer_list<std::pair<const char*, INT>> List)
    {
        INT i = 0;
        for (FSTTemplate& Slot : Zone->m_Templates)
        {
            Slot.m_szName = "";
            Slot.m_iChance = 0;
        }
        for (const auto& [Name, Chance] : List)
        {
            Zone->m_Templates[i].m_szName = Name;
            Zone->m_Templates[i++].m_iChance = Chance;
        }
    }

    // Runs a native of the zone over the arguments' code.
    void Run(void (AKvDeploymentZone::*Native)(FFrame&, void*), FScriptAssembler Code, void* Result = nullptr)
    {
        // EX_Nothing follows the end of the arguments as a marker, so that the check below has a
        // place where a native must have stopped.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Zone);
        Stack.Code = Code.Code.data();
        // Natives write their answer through the result pointer. A caller that does not want it
        // still needs to give them somewhere to write.
        alignas(16) BYTE Scratch[16] = {};
        (Zone->*Native)(Stack, Result ? Result : Scratch);
        // The last byte is the EX_Nothing marker. Standing on it means that the native read its
        // arguments and their end, no more and no less.
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
};
} // namespace

TEST(DeploymentZone, SpawnsBetweenItsMinimumAndMaximum)
{
    // The pair 4 and 2 has its maximum below its minimum; the minimum then wins and four are
    // spawned. Equal numbers leave nothing to the draw.
    const struct
    {
        INT Min, Max, Fewest, Most;
    } Cases[] = {{3, 3, 3, 3}, {4, 2, 4, 4}, {1, 3, 1, 3}, {0, 0, 0, 0}};
    for (const auto& Case : Cases)
    {
        FZoneFixture F;
        F.Slots({{"A", 100}});
        F.Zone->m_iMinTerrorist = Case.Min;
        F.Zone->m_iMaxTerrorist = Case.Max;
        for (INT Seed = 1; Seed <= 8; Seed++)
        {
            appRandInit(Seed);
            const INT Count = F.Zone->GetNbOfTerroristToSpawn();
            EXPECT_GE(Count, Case.Fewest);
            EXPECT_LE(Count, Case.Most);
        }
        // FirstInit draws a count of its own, so the list is held against the same limits and not
        // against the counts drawn above.
        F.Zone->FirstInit();
        EXPECT_GE(F.Zone->m_aTerrorists.Num(), Case.Fewest);
        EXPECT_LE(F.Zone->m_aTerrorists.Num(), Case.Most);
        EXPECT_TRUE(F.Zone->m_bFirstInitDone);
    }
}

TEST(DeploymentZone, TheDrawPicksTheFirstSlotWhoseRunningChanceExceedsIt)
{
    FZoneFixture F;
    EXPECT_STREQ(*F.Zone->m_Templates[0].m_szName, "Normal") << "a placed zone starts with one slot";
    EXPECT_EQ(F.Zone->m_Templates[0].m_iChance, 100);
    // The test compares both states of these chances. As they stand, a draw of 35 is above A's 30
    // and B's 30 and falls to C's 40, and 45 falls to none. As running sums they are 30, 60 and
    // 100, and the same 35 gives B.
    F.Slots({{"A", 30}, {"B", 30}, {"C", 40}});
    // Before FirstInit the chances are each slot's own.
    for (auto [Draw, Name] : {std::pair(10, "A"), std::pair(35, "C"), std::pair(45, "")})
    {
        NextDraw(Draw);
        AKvTerrorist* T = F.Zone->SpawnATerrorist(0);
        EXPECT_STREQ(T ? *T->m_szTemplateName : "", Name) << Draw;
    }
    F.Zone->FirstInit();
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 2) << "no terrorists asked for: only the two above";
    for (auto [Draw, Name] : {std::pair(0, "A"), std::pair(29, "A"), std::pair(30, "B"), std::pair(59, "B"),
                              std::pair(60, "C"), std::pair(99, "C")})
    {
        NextDraw(Draw);
        AKvTerrorist* T = F.Zone->SpawnATerrorist(0);
        ASSERT_NE(T, nullptr) << Draw;
        EXPECT_STREQ(*T->m_szTemplateName, Name) << Draw;
    }
    // A second FirstInit spawns again over the same running chances.
    F.Zone->m_iMinTerrorist = F.Zone->m_iMaxTerrorist = 2;
    F.Zone->FirstInit();
    // Two came before FirstInit, six from the draws after it, and two more from this second call.
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 10);
    // B keeps 60 instead of being summed again to a higher number. The sum also runs on through
    // the empty slots, so one without a name carries the full 100.
    EXPECT_EQ(F.Zone->m_Templates[1].m_iChance, 60);
    EXPECT_EQ(F.Zone->m_Templates[4].m_iChance, 100);

    // Chances adding to 80: a draw of 80 or more spawns nothing; so does a
    // slot without a template file.
    FZoneFixture G;
    // The sums become 30 and 80. Draw 80 is above both, while 79 picks the second slot, whose
    // template has no file.
    G.Slots({{"A", 30}, {"Missing", 50}});
    G.Zone->FirstInit();
    NextDraw(80);
    EXPECT_EQ(G.Zone->SpawnATerrorist(0), nullptr);
    NextDraw(79);
    EXPECT_EQ(G.Zone->SpawnATerrorist(0), nullptr);
    EXPECT_EQ(G.Zone->m_aTerrorists.Num(), 0);
}

TEST(DeploymentZone, ConsecutiveSpawnsOverAllZonesAlternateBetweenTwoClasses)
{
    FZoneFixture F;
    F.Info->TerroristClasses[1] = ASpyTerrorist::StaticClass();
    F.Slots({{"A", 100}});
    // The second zone is of another shape, so the alternation cannot come from something a single
    // zone or its class remembers.
    AKvDZoneCircle* Other = F.Spawn<AKvDZoneCircle>(FVector(400, 0, 100));
    // Just the name is replaced; the slot already has the chance of 100 that a placed zone starts
    // with.
    Other->m_Templates[0].m_szName = "B";
    UClass* Last = nullptr;
    for (INT i = 0; i < 6; i++)
    {
        // The two zone classes do not convert to each other, so one side has to be cast to the
        // common base for the conditional to have a type.
        AKvTerrorist* T = (i % 2 ? (AKvDeploymentZone*)Other : F.Zone)->SpawnATerrorist(0);
        ASSERT_NE(T, nullptr);
        // Last is null in the first round, so the check starts to tell something with the second
        // spawn.
        EXPECT_NE(T->GetClass(), Last) << i;
        Last = T->GetClass();
    }
    // One class (or none after it): always that one.
    F.Info->TerroristClasses[1] = nullptr;
    EXPECT_EQ(F.Zone->GetTerroristClass(), AKvTerrorist::StaticClass());
    EXPECT_EQ(F.Zone->GetTerroristClass(), AKvTerrorist::StaticClass());
}

TEST(DeploymentZone, ASpawnedTerroristIsEquippedFromItsTemplateAndTheZone)
{
    FZoneFixture F;
    F.Slots({{"A", 100}});
    // The weapon and the gas mask differ from those of template A, so what the terrorist carries
    // shows that this template was read.
    F.Templates.Add("Masked", ZoneTemplate("KvEngine.KvHostage", 1));
    F.Zone->m_Templates[0].m_szName = "Masked";
    F.Zone->m_iGroupID = 4;
    F.Zone->m_eAlertLevel = 2;
    F.Zone->m_bTerroOption0 = F.Zone->m_bTerroOption3 = F.Zone->m_bTerroOption8 = 1;
    F.Zone->m_HearPlayerEvent = FName("HearFromZone");
    F.Zone->m_bHearPlayerEventFlag = 1;
    // The argument is the index of the lines to use in the template's tag and event lists, not a
    // slot or a count.
    AKvTerrorist* T = F.Zone->SpawnATerrorist(1);
    ASSERT_NE(T, nullptr);
    EXPECT_STREQ(*T->m_szTemplateName, "Masked");
    EXPECT_FLOAT_EQ(T->m_fSkillAssault, 0.75f);
    EXPECT_FLOAT_EQ(T->m_fSkillObservation, 0.70f);
    EXPECT_EQ(T->m_ePersonality, PERSO_Hardened);
    EXPECT_STREQ(*T->m_szPrimaryWeapon, "KvEngine.KvHostage");
    // The template's grenade line is None.None, which arrives at the terrorist as an empty name.
    EXPECT_STREQ(*T->m_szGrenadeWeapon, "");
    EXPECT_EQ(T->m_DZone, F.Zone);
    EXPECT_EQ(T->m_iGroupID, 4);
    EXPECT_EQ(T->m_eSpawnStance, 1);
    EXPECT_EQ(T->m_eAlertLevel, 2);
    EXPECT_EQ(T->m_eStrategy, 1);
    EXPECT_TRUE(T->m_bTerroOption0 && T->m_bTerroOption3 && T->bTerroOption8);
    EXPECT_FALSE(T->m_bTerroOption1 || T->m_bTerroOption2 || T->m_bTerroOption4);
    // The first flag is the reverse of the zone's option 7: it is set because this test leaves
    // that option alone.
    EXPECT_TRUE(T->m_bNoTerroOption7 && T->m_bSpawnedByZone && T->m_bHaveFlashlight && T->bHasGasMask);
    // Index 1: the template's second tag; its see-player event has no line
    // 1; the zone's hear-player event wins.
    EXPECT_EQ(T->Tag, FName("SecondTag"));
    EXPECT_EQ(T->m_SeePlayerEvent, FName(NAME_None));
    EXPECT_EQ(T->m_HearPlayerEvent, FName("HearFromZone"));
    // The template's own hear line has the flag 0, so a set flag must have come from the zone
    // together with the event name.
    EXPECT_TRUE(T->m_bHearPlayerEventFlag);
    EXPECT_EQ(LevelEventsWith("FinishInitialization").size(), 1u);
    ASSERT_EQ(F.Zone->m_aTerrorists.Num(), 1);
    EXPECT_EQ(F.Zone->m_aTerrorists(0), T);

    // Index 0 and the zone's tag.
    F.Zone->m_TerroristTag = FName("ZoneTag");
    AKvTerrorist* U = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(U, nullptr);
    // The template has FirstTag at index 0, but a tag given to the zone goes before it.
    EXPECT_EQ(U->Tag, FName("ZoneTag"));
    // The zone names no see-player event of its own, so the template's line is used along with its
    // flag of 1.
    EXPECT_EQ(U->m_SeePlayerEvent, FName("SeeFromTemplate"));
    EXPECT_TRUE(U->m_bSeePlayerEventFlag);

    // The weapon list of the zone's templates; whether one masks.
    F.Zone->m_Templates[1].m_szName = "A";
    TArray<FString> Names;
    // The second slot has no chance of being drawn and its weapon is listed all the same, because
    // the slots are gone through by name. The answer tells whether one of the templates has a gas
    // mask, here Masked in the first slot.
    EXPECT_TRUE(F.Zone->GetUsedWeaponList(Names));
    ASSERT_EQ(Names.Num(), 2);
    EXPECT_STREQ(*Names(0), "KvEngine.KvHostage");
    // This leaves A as the one named slot, and its template has GasMask=0.
    F.Zone->m_Templates[0].m_szName = "";
    EXPECT_FALSE(F.Zone->GetUsedWeaponList(Names));
}

TEST(DeploymentZone, StrategyByZoneKindAndOptions)
{
    // A rectangle or circle gives 1, a path 0 and a point 2. Option 6 raises the point to 3, but
    // the path in the last row stays at 0 with both options on.
    const struct
    {
        UClass* (*Kind)();
        UBOOL bOption5, bOption6;
        BYTE Strategy;
    } Cases[] = {
        {&AKvDZoneRectangle::StaticClass, 0, 0, 1}, {&AKvDZoneCircle::StaticClass, 0, 0, 1},
        {&AKvDZonePath::StaticClass, 0, 0, 0},      {&AKvDZonePoint::StaticClass, 0, 0, 2},
        {&AKvDZonePoint::StaticClass, 0, 1, 3},     {&AKvDZonePath::StaticClass, 1, 1, 0},
    };
    for (const auto& Case : Cases)
    {
        FZoneFixture F;
        AKvDeploymentZone* Zone = F.Spawn<AKvDeploymentZone>(FVector(0, 0, 100), nullptr, Case.Kind());
        ASSERT_NE(Zone, nullptr);
        Zone->m_Templates[0].m_szName = "A";
        Zone->m_Templates[0].m_iChance = 100;
        Zone->m_bTerroOption5 = Case.bOption5;
        Zone->m_bTerroOption6 = Case.bOption6;
        // Option 7 is on here, so the terrorist's reversed flag has to be off.
        Zone->m_bTerroOption7 = 1;
        AKvTerrorist* T = Zone->SpawnATerrorist(0);
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->m_eStrategy, Case.Strategy) << Case.Kind()->GetName();
        EXPECT_FALSE(T->m_bNoTerroOption7);
    }
}

TEST(DeploymentZone, SkinsAndMeshOfTheSpawnedTerrorist)
{
    FZoneFixture F;
    F.Slots({{"A", 100}});
    UMaterial* Red = ConstructObject<UMaterial>(UConstantColor::StaticClass(), F.Package);
    UMaterial* Blue = ConstructObject<UMaterial>(UConstantColor::StaticClass(), F.Package);
    UMaterial* Green = ConstructObject<UMaterial>(UConstantColor::StaticClass(), F.Package);
    // No skins at all: two entries, the first the remembered skin (none
    // yet).
    AKvTerrorist* Bare = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(Bare, nullptr);
    ASSERT_EQ(Bare->Skins.Num(), 2);
    // The fixture cleared the remembered skin, so there is nothing yet to fill the first entry
    // with.
    EXPECT_EQ(Bare->Skins(0), nullptr);
    // A terrorist with skins: one of them is picked, remembered and put
    // first; the second entry stays.
    AKvTerrorist* Skinned = F.Spawn<AKvTerrorist>(FVector(200, 0, 60));
    // The empty entry at the front is there to show that the pick passes over it; the skin found
    // in place 0 has to be Red or Blue.
    Skinned->Skins.AddItem(nullptr);
    Skinned->Skins.AddItem(Red);
    Skinned->Skins.AddItem(Blue);
    FKvCharTemplate Template;
    ASSERT_TRUE(Template.Init("A"));
    // InitTerroristAI is called directly because SpawnATerrorist makes its own terrorist, which
    // would not have these skins.
    F.Zone->InitTerroristAI(Template, Skinned, 0);
    EXPECT_TRUE(Skinned->Skins(0) == Red || Skinned->Skins(0) == Blue);
    EXPECT_EQ(Skinned->m_SpawnSkin0, Skinned->Skins(0));
    EXPECT_EQ(GLastTerroristSkin, Skinned->Skins(0));
    // If Blue is picked the skins read Blue, Red, Blue: the pick overwrites the first entry and
    // does not swap the two.
    EXPECT_EQ(Skinned->Skins(1), Red);
    AKvTerrorist* Next = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(Next, nullptr);
    EXPECT_EQ(Next->Skins(0), GLastTerroristSkin) << "no skin of its own: the remembered one";
    // The zone's mesh: the mesh and both skins from the zone.
    UMesh* Mesh = ConstructObject<UMesh>(UMesh::StaticClass(), F.Package);
    // With a mesh set on the zone its two skins are used as well, so the remembered skin no longer
    // decides the first entry.
    F.Zone->m_Mesh = Mesh;
    F.Zone->m_Skin0 = Green;
    F.Zone->m_Skin1 = Blue;
    AKvTerrorist* Meshed = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(Meshed, nullptr);
    EXPECT_EQ(Meshed->Mesh, Mesh);
    EXPECT_EQ(Meshed->Skins(0), Green);
    EXPECT_EQ(Meshed->Skins(1), Blue);
    EXPECT_EQ(Meshed->m_SpawnSkin0, Green);
    EXPECT_EQ(Meshed->m_SpawnSkin1, Blue);
}

TEST(DeploymentZone, TickPrunesTheListAndCallsWhenItIsEmpty)
{
    FZoneFixture F;
    F.Slots({{"A", 100}});
    F.Zone->m_iMinTerrorist = F.Zone->m_iMaxTerrorist = 3;
    F.Zone->FirstInit();
    ASSERT_EQ(F.Zone->m_aTerrorists.Num(), 3);
    GLevelEvents.clear();
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 3) << "not watching: nothing";
    F.Zone->m_bWatchTerrorists = 1;
    // Health state 4 is a dead terrorist. With the second one kneeling and an empty entry added,
    // four entries stand in the list. The first tick drops the dead and the empty one, leaving
    // two; the next, with kneeling ones no longer kept, leaves one.
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    F.Zone->m_aTerrorists(1)->m_bIsKneeling = 1;
    F.Zone->m_aTerrorists.AddItem(nullptr);
    F.Zone->m_bKeepKneelingTerrorists = 1;
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 2);
    F.Zone->m_bKeepKneelingTerrorists = 0;
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 1);
    // One terrorist is still listed, so the zone must not have called yet.
    EXPECT_TRUE(GLevelEvents.empty());
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    for (INT i = 0; i < 3; i++)
        F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(LevelEventsWith("TriggerNoTerroristsLeft").size(), 3u) << "every frame while empty";

    // A server ticks zones only in game state 3.
    AGameInfo* Game = F.Spawn<AGameInfo>();
    // The new game state is not 3, so the server's zone stays silent although its list is empty
    // and it is watching.
    Game->GameReplicationInfo = F.Spawn<AGameReplicationInfo>();
    F.Info->Game = Game;
    F.Info->NetMode = 1;
    GLevelEvents.clear();
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_TRUE(GLevelEvents.empty());
    Game->GameReplicationInfo->GameState = 3;
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(GLevelEvents.size(), 1u);
    F.Info->Game = nullptr;
    F.Info->NetMode = 0;
}

TEST(DeploymentZone, TerroristInZoneAndTheListNearestFirst)
{
    FZoneFixture F;
    // Measured flat, these are 300, 100 and 200 units from the origin. The second is over 900 away
    // in space, so it comes first just when heights are left out.
    const FVector Spots[] = {FVector(300, 0, 40), FVector(0, 100, 900), FVector(-200, 0, 40)};
    for (const FVector& Spot : Spots)
        F.Zone->m_aTerrorists.AddItem(F.Spawn<AKvTerrorist>(Spot));
    F.Zone->m_aTerrorists.AddItem(nullptr);
    // Opens a place at the front, which has to be set before the list is read. The sort thus meets
    // empty entries at both ends.
    F.Zone->m_aTerrorists.Insert(0);
    F.Zone->m_aTerrorists(0) = nullptr;
    F.Run(&AKvDeploymentZone::execOrderTerroListFromDistanceTo, Vec(FVector(0, 0, 0)));
    ASSERT_EQ(F.Zone->m_aTerrorists.Num(), 5);
    EXPECT_EQ(F.Zone->m_aTerrorists(0)->Location.Y, 100) << "heights do not count";
    EXPECT_EQ(F.Zone->m_aTerrorists(1)->Location.X, -200);
    EXPECT_EQ(F.Zone->m_aTerrorists(2)->Location.X, 300);
    EXPECT_EQ(F.Zone->m_aTerrorists(3), nullptr) << "empty entries last";

    // In the zone: within its rectangle; the dead and empty entries go.
    F.Zone->m_fWidth = F.Zone->m_fDepth = 500;
    // This is the terrorist at (0, 100, 900), which the sort put first.
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    EXPECT_TRUE(F.Zone->HaveTerrorist());
    // The walk stops at the first terrorist it finds inside. It drops the dead first entry and
    // finds the one at X -200, within the half width of 250, so the two empty entries behind it
    // are not reached and four remain.
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 4);
    F.Zone->m_fWidth = F.Zone->m_fDepth = 100;
    EXPECT_FALSE(F.Zone->HaveTerrorist());
    // Half the width is now 50, so nobody is inside and the walk goes to the end, dropping both
    // empty entries. The two living terrorists outside the area stay listed.
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 2);
}

TEST(DeploymentZone, HostagesOfTheZone)
{
    FZoneFixture F;
    auto Hostage = [&](FVector At, UBOOL bAlive) {
        AKvHostage* H = F.Spawn<AKvHostage>(At);
        H->HealthState = bAlive ? 0 : 4;
        return H;
    };
    AKvHostage* Dead = Hostage(FVector(10, 0, 40), 0);
    AKvHostage* Alive = Hostage(FVector(20, 0, 40), 1);
    F.Zone->m_aAddedHostages.AddItem(Dead);
    F.Zone->m_aAddedHostages.AddItem(Alive);
    F.Zone->m_aAddedHostages.AddItem(Hostage(FVector(30, 0, 40), 0));
    EXPECT_TRUE(F.Zone->HaveHostage());
    // The third hostage is dead too but stays in the list, because the walk ends at the living one
    // before it.
    ASSERT_EQ(F.Zone->m_aAddedHostages.Num(), 2) << "the dead first one went";
    EXPECT_EQ(F.Zone->m_aAddedHostages(0), Alive);
    // A living hostage with this flag no longer counts, so the walk goes on to the end and takes
    // both remaining entries out.
    Alive->m_bHostageFlag5 = 1;
    EXPECT_FALSE(F.Zone->HaveHostage());
    EXPECT_EQ(F.Zone->m_aAddedHostages.Num(), 0);
    EXPECT_EQ(F.Zone->GetClosestHostage(FVector(0, 0, 0)), nullptr);
    // The hostage added here is dead: adding does not ask for health, it is the later questions
    // that drop such entries.
    F.Run(&AKvDeploymentZone::execAddHostage, Obj(Dead));
    EXPECT_EQ(F.Zone->m_aAddedHostages.Num(), 1);

    // The zone's own hostages are listed by their controllers at FirstInit.
    AKvHostage* Far = Hostage(FVector(500, 500, 40), 0);
    // Near is 100 away from the origin measured flat but about 905 in space, while Far is about
    // 708 in space. It can be the closest just when height is ignored.
    AKvHostage* Near = Hostage(FVector(100, 0, 900), 1);
    for (AKvHostage* H : {Far, Near})
    {
        // Hostage and controller are linked both ways by hand. FirstInit goes from the hostages to
        // their controllers and has to skip the empty entry, so two are listed.
        H->m_pHostageAI = F.Spawn<AKvHostageAI>();
        H->m_pHostageAI->m_pHostage = H;
        F.Zone->m_aHostages.AddItem(H);
    }
    F.Zone->m_aHostages.AddItem(nullptr);
    F.Zone->m_Templates[0].m_iChance = 0;
    F.Zone->FirstInit();
    ASSERT_EQ(F.Zone->m_aHostageAI.Num(), 2);
    F.Zone->m_aHostageAI.AddItem(nullptr);
    EXPECT_TRUE(F.Zone->HaveHostage());
    AKvHostage* Closest = nullptr;
    F.Run(&AKvDeploymentZone::execGetClosestHostage, Vec(FVector(0, 0, 0)), &Closest);
    EXPECT_EQ(Closest, Near);
    // Far is about 28 units from this place, and it is dead; the closest hostage is chosen by
    // distance alone.
    EXPECT_EQ(F.Zone->GetClosestHostage(FVector(480, 480, 0)), Far) << "the nearest need not be alive";
}

TEST(DeploymentZone, MoveZoneKeepsThePreviousLocation)
{
    FZoneFixture F;
    F.Run(&AKvDeploymentZone::execMoveZone, Vec(FVector(10, 20, 30)));
    F.Run(&AKvDeploymentZone::execMoveZone, Vec(FVector(40, 50, 60)));
    // After two moves the previous location is the target of the first one, not the place where
    // the zone was put at the start.
    EXPECT_EQ(F.Zone->m_vPreviousLocation, FVector(10, 20, 30));
    EXPECT_EQ(F.Zone->Location, FVector(40, 50, 60));
}

TEST(DeploymentZone, APathSpawnsTheRestBesideItsFirstTerrorist)
{
    FZoneFixture F;
    AKvDZonePath* Path = F.Spawn<AKvDZonePath>(FVector(0, 0, 100));
    Path->m_Templates[0].m_szName = "A";
    Path->m_bSpawnNearFirst = 1;
    Path->m_iGroupID = 7;
    Path->m_iMinTerrorist = Path->m_iMaxTerrorist = 3;
    Path->FirstInit();
    ASSERT_EQ(Path->m_aTerrorists.Num(), 3);
    const FVector First = Path->m_aTerrorists(0)->Location;
    // The radius is read from the class's default object, so the expected distance follows if the
    // default changes.
    const FLOAT Radius = ((AKvTerrorist*)AKvTerrorist::StaticClass()->GetDefaultObject())->CollisionRadius;
    for (INT i = 1; i < 3; i++)
    {
        AKvTerrorist* T = Path->m_aTerrorists(i);
        // Height is left out, because the question is how far to the side of the first terrorist
        // the others were put.
        const FLOAT Away = FVector(T->Location.X - First.X, T->Location.Y - First.Y, 0).Size();
        EXPECT_NEAR(Away, Radius, 0.01f) << "the first free try, one radius away";
        EXPECT_EQ(T->Rotation, FRotator(0, 0, 0));
        EXPECT_EQ(T->m_iGroupID, 7);
        EXPECT_EQ(T->m_eSpawnStance, 1);
    }
}

/*-----------------------------------------------------------------------------
	Zone shapes.
-----------------------------------------------------------------------------*/

namespace
{
class FZoneMapCheck : public FWarnLines
{
public:
    FFeedbackContext* Old;
    std::vector<std::string> Entries;
    // Puts itself in place of the global GWarn for as long as it lives, so the map checks' reports
    // land in Entries. The old one is kept first and put back by the destructor, so two of these
    // have to end in reverse order.
    FZoneMapCheck() : Old(GWarn) { GWarn = this; }
    ~FZoneMapCheck() override { GWarn = Old; }
    // An entry is the kind's number, a blank and the text, as in "0 Path node not on valid base.";
    // the object is not noted.
    void MapCheck_Add(int Kind, void*, const char* Text) override { Entries.push_back(std::to_string(Kind) + " " + Text); }
};

// A zone of each shape at L, sized as the edge cases name them.
struct FShapes
{
    AKvDZoneCircle* Circle;
    AKvDZoneRectangle* Rectangle;
    AKvDZonePoint* Point;
    AKvDZonePoint* Area;
    AKvDZonePath* Path;
    AKvDZoneRandomPoints* Random;
    AKvDeploymentZone* Base;

    // The sizes are full widths: the rectangle reaches 200 by 50 units from its middle and the
    // area 50 by 20. The circle's 200 is a radius.
    FShapes(FZoneFixture& F, FVector L)
    {
        Circle = F.Spawn<AKvDZoneCircle>(L);
        Circle->m_fRadius = 200;
        Rectangle = F.Spawn<AKvDZoneRectangle>(L);
        Rectangle->m_fWidth = 400;
        Rectangle->m_fDepth = 100;
        Point = F.Spawn<AKvDZonePoint>(L);
        // The actor stands 1000 units away from the centre of its area, so a test that took the
        // actor's own place for the area would fail.
        Area = F.Spawn<AKvDZonePoint>(L + FVector(1000, 0, 0));
        Area->m_vAreaCenter = L;
        Area->m_bUseArea = 1;
        Area->m_fAreaWidth = 100;
        Area->m_fAreaDepth = 40;
        Path = F.Spawn<AKvDZonePath>(L);
        Random = F.Spawn<AKvDZoneRandomPoints>(L);
        Base = F.Spawn<AKvDeploymentZone>(L);
        // The base zone gets a size so that its answers cannot come from having none: it has no
        // area of its own, whatever its radius.
        Base->CollisionRadius = 500;
    }
};
} // namespace

TEST(ZoneShapes, InsideIsTheAreaWithinAHundredUnitsOfHeight)
{
    FZoneFixture F;
    const FVector L(30, -20, 100);
    FShapes S(F, L);
    // The edges count as inside and the height limit does not: 99 up or down is in, 100 is out.
    // For the plain point the radius is 50, and the offset (30, 40) is exactly 50 away and in. The
    // circle refuses (150, 150), which is about 212 from the centre. Path, random points and base
    // refuse even their own location.
    const struct
    {
        AKvDeploymentZone* Zone;
        FVector Offset;
        UBOOL bInside;
    } Cases[] = {
        {S.Circle, FVector(150, 0, 99), 1},      {S.Circle, FVector(150, 0, 100), 0},
        {S.Circle, FVector(150, 0, -99), 1},     {S.Circle, FVector(150, 150, 0), 0},
        {S.Circle, FVector(0, -200, 0), 1},      {S.Rectangle, FVector(199, 50, 0), 1},
        {S.Rectangle, FVector(201, 0, 0), 0},    {S.Rectangle, FVector(-200, -51, 0), 0},
        {S.Point, FVector(49, 0, 0), 1},         {S.Point, FVector(0, 51, 0), 0},
        {S.Point, FVector(30, 40, 0), 1},        {S.Point, FVector(0, 0, 100), 0},
        {S.Area, FVector(50, -20, 0), 1},        {S.Area, FVector(51, 0, 0), 0},
        {S.Area, FVector(0, 21, 0), 0},          {S.Path, FVector(0, 0, 0), 0},
        {S.Random, FVector(0, 0, 0), 0},         {S.Base, FVector(0, 0, 0), 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Case.Zone->IsPointInZone(L + Case.Offset), Case.bInside)
            << Case.Zone->GetClass()->GetName() << " at " << Case.Offset.X << "," << Case.Offset.Y << ","
            << Case.Offset.Z;
}

TEST(ZoneShapes, ClosestPoints)
{
    FZoneFixture F;
    const FVector L(30, -20, 100);
    FShapes S(F, L);
    // A query straight above a circle's centre has no direction towards the rim, so the centre
    // itself is the answer. The heights differ by shape: circle, rectangle and base answer at the
    // zone's height, the point's area at the query's.
    const struct
    {
        AKvDeploymentZone* Zone;
        FVector Query, Closest;
    } Cases[] = {
        // A circle: the rim towards the query, inside or out; its centre for itself.
        {S.Circle, L + FVector(50, 0, 40), L + FVector(200, 0, 0)},
        {S.Circle, L + FVector(0, -900, -40), L + FVector(0, -200, 0)},
        {S.Circle, L + FVector(0, 0, 70), L},
        // Clamped into the rectangle at its height; into a point's area at the query's.
        {S.Rectangle, L + FVector(500, 10, 300), L + FVector(200, 10, 0)},
        {S.Rectangle, L + FVector(-10, -80, 0), L + FVector(-10, -50, 0)},
        {S.Area, L + FVector(90, 5, 300), L + FVector(50, 5, 300)},
        {S.Point, L + FVector(90, 5, 300), L},
        {S.Base, FVector(7, 8, 9), FVector(7, 8, L.Z)},
    };
    for (const auto& Case : Cases)
    {
        const FVector Got = Case.Zone->FindClosestPointTo(Case.Query);
        // Compared with a tolerance because a point on the rim comes from scaling a direction,
        // which rounds.
        EXPECT_NEAR(Got.X, Case.Closest.X, 1e-3f) << Case.Zone->GetClass()->GetName();
        EXPECT_NEAR(Got.Y, Case.Closest.Y, 1e-3f) << Case.Zone->GetClass()->GetName();
        EXPECT_NEAR(Got.Z, Case.Closest.Z, 1e-3f) << Case.Zone->GetClass()->GetName();
    }

    // A path: the nearest of its nodes' rims; random points: the nearest node.
    ASSERT_EQ(S.Path->m_aNodes.Num(), 2);
    // The nodes stand 20 and 100 units along Y from the path. From 300 the second rim is nearest,
    // at 100+30=130; from -300 it is the first, at 20-10=10.
    S.Path->m_aNodes(0)->m_fRadius = 10;
    S.Path->m_aNodes(1)->m_fRadius = 30;
    EXPECT_EQ(S.Path->FindClosestPointTo(L + FVector(0, 300, 0)), L + FVector(0, 130, 0));
    EXPECT_EQ(S.Path->FindClosestPointTo(L + FVector(0, -300, 0)), L + FVector(0, 10, 0));
    AKvDZoneRandomPointNode* Far = F.Spawn<AKvDZoneRandomPointNode>(L + FVector(500, 0, 0));
    S.Random->m_aNodes.AddItem(Far);
    EXPECT_EQ(S.Random->FindClosestPointTo(L + FVector(400, 0, 0)), Far->Location);
    // This is the node the zone was placed with, 100 units away; the added one is 500 away.
    EXPECT_EQ(S.Random->FindClosestPointTo(L), L + FVector(0, 100, 0));
}

TEST(ZoneShapes, RandomPointsOfARectangleAndACircleHaveRoomInsideTheArea)
{
    FZoneFixture F;
    // The middle has fractions, so whole numbers in the answer must come from the draw and not
    // from the zone's place.
    const FVector L(30.5f, -20.25f, 100);
    FShapes S(F, L);
    for (INT Seed = 1; Seed <= 20; Seed++)
    {
        appRandInit(Seed);
        const FVector R = S.Rectangle->FindRandomPointInArea();
        EXPECT_EQ(R.X, (FLOAT)(INT)R.X) << "whole numbers";
        EXPECT_EQ(R.Y, (FLOAT)(INT)R.Y);
        // Half the width is 200; the unit more allows for the fraction lost in making the number
        // whole.
        EXPECT_LE(std::fabs(R.X - L.X), 201.0f);
        EXPECT_LE(std::fabs(R.Y - L.Y), 51.0f);
        const FVector C = S.Circle->FindRandomPointInArea();
        EXPECT_LE(FVector(C.X - L.X, C.Y - L.Y, 0).Size(), 200.01f);
    }
    // A rectangle or circle zone spawns there, facing rotation zero.
    S.Circle->m_Templates[0].m_szName = "A";
    S.Circle->m_iMinTerrorist = S.Circle->m_iMaxTerrorist = 2;
    S.Circle->FirstInit();
    ASSERT_EQ(S.Circle->m_aTerrorists.Num(), 2);
    for (AKvTerrorist* T : S.Circle->m_aTerrorists)
    {
        EXPECT_LE(FVector(T->Location.X - L.X, T->Location.Y - L.Y, 0).Size(), 200.01f);
        EXPECT_EQ(T->Rotation, FRotator(0, 0, 0));
    }
}

TEST(ZoneShapes, AOneNodePathOfRadiusZeroSpawnsOnItsNodeWithItsRotation)
{
    FZoneFixture F;
    AKvDZonePath* Path = F.Spawn<AKvDZonePath>(FVector(0, 0, 100));
    ASSERT_EQ(Path->m_aNodes.Num(), 2) << "placed with two nodes";
    EXPECT_EQ(Path->m_aNodes(0)->Location, FVector(0, 20, 100));
    EXPECT_EQ(Path->m_aNodes(1)->Location, FVector(0, 100, 100));
    EXPECT_EQ(Path->m_aNodes(1)->m_pPath, Path);
    AKvDZonePathNode* Gone = Path->m_aNodes(0);
    F.Level->DestroyActor(Gone);
    ASSERT_EQ(Path->m_aNodes.Num(), 1) << "a destroyed node leaves its path";
    // The list closed up after the removal, so index 0 is now the node that was second.
    AKvDZonePathNode* Node = Path->m_aNodes(0);
    // With a radius of 0 there is nothing left to draw, so the spawn has to be the node's exact
    // place with each of the seeds.
    Node->m_fRadius = 0;
    Node->Rotation = FRotator(0, 16384, 0);
    for (INT Seed = 1; Seed <= 5; Seed++)
    {
        appRandInit(Seed);
        FRotator Rotation(0, 0, 0);
        // The -1 values show whether the call wrote them. A path fills in the rotation from its
        // node but leaves group and stance as they were.
        INT Group = -1, Stance = -1;
        EXPECT_EQ(Path->FindSpawningPoint(&Rotation, &Group, &Stance), Node->Location);
        EXPECT_EQ(Rotation, Node->Rotation);
        EXPECT_EQ(Group, -1);
        EXPECT_EQ(Stance, -1);
    }
    F.Level->DestroyActor(Path);
    EXPECT_TRUE(Node->bDeleteMe) << "the path takes its nodes";
    EXPECT_EQ(Path->m_aNodes.Num(), 0);
}

TEST(ZoneShapes, RandomPointsGiveEachFirstTerroristANodeOfItsOwnFlaggedFirst)
{
    // Notes over all seeds which of the two orders of the unflagged nodes came up, as a single run
    // can show just one.
    UBOOL Orders[2] = {0, 0};
    for (INT Seed = 1; Seed <= 12; Seed++)
    {
        FZoneFixture F;
        AKvDZoneRandomPoints* Zone = F.Spawn<AKvDZoneRandomPoints>(FVector(0, 0, 100));
        Zone->m_Templates[0].m_szName = "A";
        // Five are asked for with three nodes, so the count is cut down to three: a node is not
        // used twice.
        Zone->m_iMinTerrorist = Zone->m_iMaxTerrorist = 5;
        ASSERT_EQ(Zone->m_aNodes.Num(), 1);
        Zone->m_aNodes(0)->Location = FVector(-300, 0, 100);
        for (INT i = 1; i < 3; i++)
        {
            // The nodes end up at X -300, 0 and 300, so comparing X alone is enough later to tell
            // them apart.
            AKvDZoneRandomPointNode* Node = F.Spawn<AKvDZoneRandomPointNode>(FVector(300.0f * i - 300, 300, 100));
            Node->m_pZone = Zone;
            Zone->m_aNodes.AddItem(Node);
        }
        AKvDZoneRandomPointNode* Flagged = Zone->m_aNodes(1);
        Flagged->m_bSpawnFirst = 1;
        for (INT i = 0; i < 3; i++)
        {
            // The group ID carries the node's index, 10 to 12, over to the terrorist spawned
            // there; taking 10 off gives the index back.
            Zone->m_aNodes(i)->m_iGroupID = 10 + i;
            Zone->m_aNodes(i)->m_eStance = (BYTE)(2 + i);
            Zone->m_aNodes(i)->Rotation = FRotator(0, 1000 * i, 0);
        }
        EXPECT_EQ(Zone->GetNbOfTerroristToSpawn(), 3);
        appRandInit(Seed);
        Zone->FirstInit();
        EXPECT_FALSE(Zone->m_bInFirstInit);
        ASSERT_EQ(Zone->m_aTerrorists.Num(), 3);
        INT Used[3] = {-1, -1, -1};
        for (INT t = 0; t < 3; t++)
        {
            AKvTerrorist* T = Zone->m_aTerrorists(t);
            Used[t] = T->m_iGroupID - 10;
            ASSERT_GE(Used[t], 0);
            ASSERT_LT(Used[t], 3);
            const AKvDZoneRandomPointNode* Node = Zone->m_aNodes(Used[t]);
            EXPECT_EQ(T->m_eSpawnStance, Node->m_eStance);
            EXPECT_EQ(T->Rotation.Yaw, Node->Rotation.Yaw);
            EXPECT_NEAR(T->Location.X, Node->Location.X, 1.0f);
        }
        EXPECT_EQ(Used[0], 1) << "the flagged node first";
        EXPECT_NE(Used[1], Used[2]);
        // After the flagged node, nodes 0 and 2 are left. The comparison gives 1 when node 0 came
        // second and 0 when node 2 did.
        Orders[Used[1] == 0] = 1;
    }
    EXPECT_TRUE(Orders[0] && Orders[1]) << "the others in random order";
}

TEST(ZoneShapes, PathAndRandomPointsWithoutNodes)
{
    FZoneFixture F;
    FZoneMapCheck Checks;
    AKvDZonePath* Path = F.Spawn<AKvDZonePath>(FVector(40, 50, 100));
    // Both zones are placed with nodes, which have to go first. The path's are walked over a copy
    // of the list, because destroying a node takes it out of the path's own list during the loop.
    AKvDZoneRandomPoints* Random = F.Spawn<AKvDZoneRandomPoints>(FVector(60, 70, 100));
    for (AKvDZonePathNode* Node : TArray<AKvDZonePathNode*>(Path->m_aNodes))
        F.Level->DestroyActor(Node);
    F.Level->DestroyActor(Random->m_aNodes(0));
    ASSERT_EQ(Path->m_aNodes.Num() + Random->m_aNodes.Num(), 0);
    for (AKvDeploymentZone* Zone : {(AKvDeploymentZone*)Path, (AKvDeploymentZone*)Random})
    {
        // Odd values to start from, so that a write of zeros would show as well.
        FRotator Rotation(1, 2, 3);
        INT Group = -1, Stance = -1;
        EXPECT_EQ(Zone->FindRandomPointInArea(), FVector(0, 0, 0));
        EXPECT_EQ(Zone->FindSpawningPoint(&Rotation, &Group, &Stance), FVector(0, 0, 0));
        EXPECT_EQ(Rotation, FRotator(1, 2, 3));
        // A sum of -2 here stands for both values left at -1.
        EXPECT_EQ(Group + Stance, -2);
        // Without nodes the zone's own location is the answer, while the spawning point above
        // falls back to the origin.
        EXPECT_EQ(Zone->FindClosestPointTo(FVector(900, 900, 0)), Zone->Location);
    }
    Path->CheckForErrors();
    ASSERT_EQ(Checks.Entries.size(), 1u);
    EXPECT_EQ(Checks.Entries[0], std::string("0 ") + Path->GetName() + " don't have any node!");

    // A selected path without nodes draws nothing.
    FRecordingRenderInterface RI;
    Path->bSelected = 1;
    Path->RenderEditorInfo(nullptr, &RI, nullptr);
    for (const std::string& Call : RI.Calls)
        EXPECT_EQ(Call.find("DrawPrimitive"), std::string::npos) << Call;
}

TEST(ZoneShapes, NodesReportWhereTheyDoNotBelong)
{
    FZoneFixture F;
    FZoneMapCheck Checks;
    AKvDZonePath* Path = F.Spawn<AKvDZonePath>(FVector(0, 0, 100));
    AKvDZonePathNode* Listed = Path->m_aNodes(0);
    // The node is given a body to stand with; the check then sets it down on the floor and gives
    // it a base.
    Listed->CollisionRadius = 10;
    Listed->CollisionHeight = 40;
    Listed->CheckForErrors();
    EXPECT_TRUE(Checks.Entries.empty()) << "a listed node on the floor";
    EXPECT_NE(Listed->Base, nullptr) << "put on the ground";
    // It is in no path's list and far above the floor, so it is reported twice, first for the path
    // and then for the ground.
    AKvDZonePathNode* Stray = F.Spawn<AKvDZonePathNode>(FVector(0, 0, 5000));
    Stray->CheckForErrors();
    ASSERT_EQ(Checks.Entries.size(), 2u);
    EXPECT_EQ(Checks.Entries[0], std::string("0 ") + Stray->GetName() + " is not part of a path.");
    EXPECT_EQ(Checks.Entries[1], "0 Path node not on valid base.");
    AKvDZoneRandomPointNode* High = F.Spawn<AKvDZoneRandomPointNode>(FVector(0, 0, 5000));
    // This node has no zone either, but the one report is about the ground: a random point is not
    // asked where it belongs.
    High->CheckForErrors();
    ASSERT_EQ(Checks.Entries.size(), 3u);
    EXPECT_EQ(Checks.Entries[2], "0 Random point not on valid base.");

    // A node added to the list in the editor is adopted beside the
    // next-to-last node, and alone selected.
    AKvDZonePathNode* Added = F.Spawn<AKvDZonePathNode>(FVector(500, 500, 100));
    Path->m_aNodes.AddItem(Added);
    Path->bSelected = 1;
    FRecordingRenderInterface RI;
    // Drawing the selected path in the editor is what adopts the node. It links it to the path,
    // moves it and hands the selection over.
    Path->RenderEditorInfo(nullptr, &RI, nullptr);
    EXPECT_EQ(Added->m_pPath, Path);
    // With three nodes in the list, index 1 is the next-to-last. The new node goes 25 units to its
    // side on both axes, away from the (500, 500) where it was put.
    EXPECT_NEAR(Added->Location.X, Path->m_aNodes(1)->Location.X + 25, 0.01f);
    EXPECT_NEAR(Added->Location.Y, Path->m_aNodes(1)->Location.Y + 25, 0.01f);
    EXPECT_TRUE(Added->bSelected);
    EXPECT_FALSE(Path->bSelected);
}

TEST(ZoneShapes, APointServingAWaveCountsItsSpawnsForTheWaveWhileListed)
{
    FZoneFixture F;
    AKvDZoneWave* Wave = F.Spawn<AKvDZoneWave>(FVector(0, 0, 100));
    AKvDZonePoint* Point = F.Spawn<AKvDZonePoint>(FVector(100, 0, 100));
    EXPECT_EQ(Point->m_vAreaCenter, Point->Location);
    Point->m_Templates[0].m_szName = "A";
    Point->m_eStance = 2;
    Point->Rotation = FRotator(0, 8192, 0);
    // The link goes both ways: the point knows its wave and the wave lists the point. Both halves
    // are needed, because the check drops a wave that does not list the point.
    Point->m_pWave = Wave;
    Wave->m_aStartingPoints.AddItem(Point);
    EXPECT_TRUE(Wave->IsPointInWave(Point));
    Point->CheckForErrors();
    ASSERT_EQ(Point->m_pWave, Wave);
    AKvTerrorist* T = Point->SpawnATerrorist(0);
    ASSERT_NE(T, nullptr);
    // Unlike the shapes with an area, a point passes its own stance and rotation on to the
    // terrorist.
    EXPECT_EQ(T->m_eSpawnStance, 2);
    EXPECT_EQ(T->Rotation.Yaw, 8192);
    // The spawn was asked of the point, yet the wave counts the terrorist and lists it as its own.
    EXPECT_EQ(Wave->m_iNbSpawned, 1);
    ASSERT_EQ(Wave->m_aTerrorists.Num(), 1);
    EXPECT_EQ(Wave->m_aTerrorists(0), T);

    Wave->m_aStartingPoints.Empty();
    // An empty entry stands in the other list, so the search has to look at both lists and pass
    // over entries that are null.
    Wave->m_aSpawningPoints.AddItem(nullptr);
    EXPECT_FALSE(Wave->IsPointInWave(Point));
    Point->CheckForErrors();
    EXPECT_EQ(Point->m_pWave, nullptr);
    // The point spawns at one spot, so the first terrorist is moved off it to make room for the
    // second.
    T->SetLocation(FVector(-400, 0, 100));
    ASSERT_NE(Point->SpawnATerrorist(0), nullptr);
    EXPECT_EQ(Wave->m_iNbSpawned, 1) << "no longer the wave's";
    EXPECT_EQ(Wave->m_aTerrorists.Num(), 1);
}
