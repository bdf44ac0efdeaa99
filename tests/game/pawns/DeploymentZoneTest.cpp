// Deployment zones: how many terrorists a zone spawns and from which
// template slot, the class and skin choices, what a spawned terrorist gets,
// the list's upkeep and events, the hostage questions, the sort and the
// move.
#include <gtest/gtest.h>

#include <string>

#include "AIFixture.h"
#include "TemplateFiles.h"
#include "game/objects/XnKvCharTemplate.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "materials/XnMaterial.h"
#include "mesh/XnMesh.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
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

void RecordZoneEvent(UObject* Context, FFrame& Stack, void*)
{
    GLevelEvents.push_back(std::string(Context->GetName()) + "." + Stack.Node->GetName());
}

// A template equipping ClassA, named in the events and tag lines.
std::string ZoneTemplate(const char* Weapon = "KvEngine.KvTerrorist", INT GasMask = 0)
{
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
        static const UBOOL Ready = [] {
            AddPawnEvents();
            for (UClass* Class : {AKvDeploymentZone::StaticClass(), AKvDZoneRectangle::StaticClass(),
                                  AKvDZoneCircle::StaticClass(), AKvDZonePath::StaticClass(),
                                  AKvDZonePoint::StaticClass(), AKvHostageAI::StaticClass(),
                                  AGameReplicationInfo::StaticClass()})
                AddLevelEvents(Class);
            AddEventStandIn(AKvDeploymentZone::StaticClass(), "TriggerNoTerroristsLeft", 0, &RecordZoneEvent);
            AddEventStandIn(AKvTerrorist::StaticClass(), "FinishInitialization", 0, &RecordZoneEvent);
            return 1;
        }();
        (void)Ready;
        Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
        Info->TerroristClasses[0] = AKvTerrorist::StaticClass();
        Info->TerroristClasses[1] = nullptr;
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
        Zone = Spawn<AKvDZoneRectangle>(FVector(0, 0, 100));
        Zone->CollisionRadius = 300;
        for (const char* Name : {"A", "B", "C"})
            Templates.Add(Name, ZoneTemplate());
        GLevelEvents.clear();
    }
    ~FZoneFixture()
    {
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
    }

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
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Zone);
        Stack.Code = Code.Code.data();
        alignas(16) BYTE Scratch[16] = {};
        (Zone->*Native)(Stack, Result ? Result : Scratch);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
};
} // namespace

TEST(DeploymentZone, SpawnsBetweenItsMinimumAndMaximum)
{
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
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 10);
    EXPECT_EQ(F.Zone->m_Templates[1].m_iChance, 60);
    EXPECT_EQ(F.Zone->m_Templates[4].m_iChance, 100);

    // Chances adding to 80: a draw of 80 or more spawns nothing; so does a
    // slot without a template file.
    FZoneFixture G;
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
    AKvDZoneCircle* Other = F.Spawn<AKvDZoneCircle>(FVector(400, 0, 100));
    Other->m_Templates[0].m_szName = "B";
    UClass* Last = nullptr;
    for (INT i = 0; i < 6; i++)
    {
        AKvTerrorist* T = (i % 2 ? (AKvDeploymentZone*)Other : F.Zone)->SpawnATerrorist(0);
        ASSERT_NE(T, nullptr);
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
    F.Templates.Add("Masked", ZoneTemplate("KvEngine.KvHostage", 1));
    F.Zone->m_Templates[0].m_szName = "Masked";
    F.Zone->m_iGroupID = 4;
    F.Zone->m_eAlertLevel = 2;
    F.Zone->m_bTerroOption0 = F.Zone->m_bTerroOption3 = F.Zone->m_bTerroOption8 = 1;
    F.Zone->m_HearPlayerEvent = FName("HearFromZone");
    F.Zone->m_bHearPlayerEventFlag = 1;
    AKvTerrorist* T = F.Zone->SpawnATerrorist(1);
    ASSERT_NE(T, nullptr);
    EXPECT_STREQ(*T->m_szTemplateName, "Masked");
    EXPECT_FLOAT_EQ(T->m_fSkillAssault, 0.75f);
    EXPECT_FLOAT_EQ(T->m_fSkillObservation, 0.70f);
    EXPECT_EQ(T->m_ePersonality, PERSO_Hardened);
    EXPECT_STREQ(*T->m_szPrimaryWeapon, "KvEngine.KvHostage");
    EXPECT_STREQ(*T->m_szGrenadeWeapon, "");
    EXPECT_EQ(T->m_DZone, F.Zone);
    EXPECT_EQ(T->m_iGroupID, 4);
    EXPECT_EQ(T->m_eSpawnStance, 1);
    EXPECT_EQ(T->m_eAlertLevel, 2);
    EXPECT_EQ(T->m_eStrategy, 1);
    EXPECT_TRUE(T->m_bTerroOption0 && T->m_bTerroOption3 && T->bTerroOption8);
    EXPECT_FALSE(T->m_bTerroOption1 || T->m_bTerroOption2 || T->m_bTerroOption4);
    EXPECT_TRUE(T->m_bNoTerroOption7 && T->m_bSpawnedByZone && T->m_bHaveFlashlight && T->bHasGasMask);
    // Index 1: the template's second tag; its see-player event has no line
    // 1; the zone's hear-player event wins.
    EXPECT_EQ(T->Tag, FName("SecondTag"));
    EXPECT_EQ(T->m_SeePlayerEvent, FName(NAME_None));
    EXPECT_EQ(T->m_HearPlayerEvent, FName("HearFromZone"));
    EXPECT_TRUE(T->m_bHearPlayerEventFlag);
    EXPECT_EQ(LevelEventsWith("FinishInitialization").size(), 1u);
    ASSERT_EQ(F.Zone->m_aTerrorists.Num(), 1);
    EXPECT_EQ(F.Zone->m_aTerrorists(0), T);

    // Index 0 and the zone's tag.
    F.Zone->m_TerroristTag = FName("ZoneTag");
    AKvTerrorist* U = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(U, nullptr);
    EXPECT_EQ(U->Tag, FName("ZoneTag"));
    EXPECT_EQ(U->m_SeePlayerEvent, FName("SeeFromTemplate"));
    EXPECT_TRUE(U->m_bSeePlayerEventFlag);

    // The weapon list of the zone's templates; whether one masks.
    F.Zone->m_Templates[1].m_szName = "A";
    TArray<FString> Names;
    EXPECT_TRUE(F.Zone->GetUsedWeaponList(Names));
    ASSERT_EQ(Names.Num(), 2);
    EXPECT_STREQ(*Names(0), "KvEngine.KvHostage");
    F.Zone->m_Templates[0].m_szName = "";
    EXPECT_FALSE(F.Zone->GetUsedWeaponList(Names));
}

TEST(DeploymentZone, StrategyByZoneKindAndOptions)
{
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
    EXPECT_EQ(Bare->Skins(0), nullptr);
    // A terrorist with skins: one of them is picked, remembered and put
    // first; the second entry stays.
    AKvTerrorist* Skinned = F.Spawn<AKvTerrorist>(FVector(200, 0, 60));
    Skinned->Skins.AddItem(nullptr);
    Skinned->Skins.AddItem(Red);
    Skinned->Skins.AddItem(Blue);
    FKvCharTemplate Template;
    ASSERT_TRUE(Template.Init("A"));
    F.Zone->InitTerroristAI(Template, Skinned, 0);
    EXPECT_TRUE(Skinned->Skins(0) == Red || Skinned->Skins(0) == Blue);
    EXPECT_EQ(Skinned->m_SpawnSkin0, Skinned->Skins(0));
    EXPECT_EQ(GLastTerroristSkin, Skinned->Skins(0));
    EXPECT_EQ(Skinned->Skins(1), Red);
    AKvTerrorist* Next = F.Zone->SpawnATerrorist(0);
    ASSERT_NE(Next, nullptr);
    EXPECT_EQ(Next->Skins(0), GLastTerroristSkin) << "no skin of its own: the remembered one";
    // The zone's mesh: the mesh and both skins from the zone.
    UMesh* Mesh = ConstructObject<UMesh>(UMesh::StaticClass(), F.Package);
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
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    F.Zone->m_aTerrorists(1)->m_bIsKneeling = 1;
    F.Zone->m_aTerrorists.AddItem(nullptr);
    F.Zone->m_bKeepKneelingTerrorists = 1;
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 2);
    F.Zone->m_bKeepKneelingTerrorists = 0;
    F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 1);
    EXPECT_TRUE(GLevelEvents.empty());
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    for (INT i = 0; i < 3; i++)
        F.Zone->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(LevelEventsWith("TriggerNoTerroristsLeft").size(), 3u) << "every frame while empty";

    // A server ticks zones only in game state 3.
    AGameInfo* Game = F.Spawn<AGameInfo>();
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
    const FVector Spots[] = {FVector(300, 0, 40), FVector(0, 100, 900), FVector(-200, 0, 40)};
    for (const FVector& Spot : Spots)
        F.Zone->m_aTerrorists.AddItem(F.Spawn<AKvTerrorist>(Spot));
    F.Zone->m_aTerrorists.AddItem(nullptr);
    F.Zone->m_aTerrorists.Insert(0);
    F.Zone->m_aTerrorists(0) = nullptr;
    F.Run(&AKvDeploymentZone::execOrderTerroListFromDistanceTo, Vec(FVector(0, 0, 0)));
    ASSERT_EQ(F.Zone->m_aTerrorists.Num(), 5);
    EXPECT_EQ(F.Zone->m_aTerrorists(0)->Location.Y, 100) << "heights do not count";
    EXPECT_EQ(F.Zone->m_aTerrorists(1)->Location.X, -200);
    EXPECT_EQ(F.Zone->m_aTerrorists(2)->Location.X, 300);
    EXPECT_EQ(F.Zone->m_aTerrorists(3), nullptr) << "empty entries last";

    // In the zone: within its radius; the dead and empty entries go.
    F.Zone->CollisionRadius = 250;
    F.Zone->m_aTerrorists(0)->HealthState = 4;
    EXPECT_TRUE(F.Zone->HaveTerrorist());
    EXPECT_EQ(F.Zone->m_aTerrorists.Num(), 4);
    F.Zone->CollisionRadius = 50;
    EXPECT_FALSE(F.Zone->HaveTerrorist());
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
    ASSERT_EQ(F.Zone->m_aAddedHostages.Num(), 2) << "the dead first one went";
    EXPECT_EQ(F.Zone->m_aAddedHostages(0), Alive);
    Alive->m_bHostageFlag5 = 1;
    EXPECT_FALSE(F.Zone->HaveHostage());
    EXPECT_EQ(F.Zone->m_aAddedHostages.Num(), 0);
    EXPECT_EQ(F.Zone->GetClosestHostage(FVector(0, 0, 0)), nullptr);
    F.Run(&AKvDeploymentZone::execAddHostage, Obj(Dead));
    EXPECT_EQ(F.Zone->m_aAddedHostages.Num(), 1);

    // The zone's own hostages are listed by their controllers at FirstInit.
    AKvHostage* Far = Hostage(FVector(500, 500, 40), 0);
    AKvHostage* Near = Hostage(FVector(100, 0, 900), 1);
    for (AKvHostage* H : {Far, Near})
    {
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
    EXPECT_EQ(F.Zone->GetClosestHostage(FVector(480, 480, 0)), Far) << "the nearest need not be alive";
}

TEST(DeploymentZone, MoveZoneKeepsThePreviousLocation)
{
    FZoneFixture F;
    F.Run(&AKvDeploymentZone::execMoveZone, Vec(FVector(10, 20, 30)));
    F.Run(&AKvDeploymentZone::execMoveZone, Vec(FVector(40, 50, 60)));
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
    const FLOAT Radius = ((AKvTerrorist*)AKvTerrorist::StaticClass()->GetDefaultObject())->CollisionRadius;
    for (INT i = 1; i < 3; i++)
    {
        AKvTerrorist* T = Path->m_aTerrorists(i);
        const FLOAT Away = FVector(T->Location.X - First.X, T->Location.Y - First.Y, 0).Size();
        EXPECT_NEAR(Away, Radius, 0.01f) << "the first free try, one radius away";
        EXPECT_EQ(T->Rotation, FRotator(0, 0, 0));
        EXPECT_EQ(T->m_iGroupID, 7);
        EXPECT_EQ(T->m_eSpawnStance, 1);
    }
}
