// The player's reticule target and circumstantial action over a level whose
// line checks the test answers: which enemy the auto-aim takes inside the
// cone, what the action trace's hit offers (a point for the team, a
// kneeling terrorist, a hostage), the fallback point and the weapon's
// identification of the pawn under the reticule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "engine/XnEngineNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "mesh/XnSkeletalMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnModel.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"

// A level whose line checks Answer decides (none: nothing is hit); every
// check is recorded.
class UReticuleLevel : public UScriptedLevel
{
    DECLARE_ENGINE_CLASS(UReticuleLevel, UScriptedLevel, 0, PawnTest)
public:
    struct FLine
    {
        FVector Start, End;
        DWORD Flags;
    };
    std::vector<FLine> Lines;
    std::function<UBOOL(FCheckResult&, const FLine&)> Answer;
    UReticuleLevel() {}
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor*, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector) override
    {
        Lines.push_back({Start, End, Flags});
        return Answer ? !Answer(Hit, Lines.back()) : 1;
    }
    INT LinesWith(DWORD Flags) const
    {
        INT Count = 0;
        for (const FLine& Line : Lines)
            Count += Line.Flags == Flags;
        return Count;
    }
};
IMPLEMENT_CLASS(UReticuleLevel)

// An actor whose script answers the query itself.
class AReticuleScriptedActor : public AActor
{
    DECLARE_ENGINE_CLASS(AReticuleScriptedActor, AActor, 0, PawnTest)
public:
    AReticuleScriptedActor() {}
};
IMPLEMENT_CLASS(AReticuleScriptedActor)

namespace
{
constexpr DWORD AimTrace = 0x20286, ActionTrace = 0xA10BF, IdentifyTrace = 0x20087;
constexpr FLOAT EyeHeight = 50.0f;

struct FIdentified
{
    std::string Name;
    UBOOL bFriend;
};
std::vector<FIdentified> GIdentified;
std::vector<std::string> GScriptQueries;

struct FReticuleFixture : FLevelFixture
{
    UReticuleLevel* Lines;
    AKvPlayerController* PC;
    AKvTalvern* Pawn;
    AKvAbstractCircumstantialActionQuery* Query;
    UKvHudTextures* SavedHud = GHudTextures;
    UKvHudTextures* Hud;

    FReticuleFixture() : FLevelFixture(UReticuleLevel::StaticClass())
    {
        AddPawnEvents();
        AddAimEvents();
        static const UBOOL Ready = [] {
            ENGINE_SetIdentifyTarget = FName("SetIdentifyTarget");
            ENGINE_KvQueryCircumstantialAction = FName("KvQueryCircumstantialAction");
            for (UClass* Class : {AKvTalvernTeam::StaticClass(), AKvHostageAI::StaticClass(),
                                  AKvAbstractCircumstantialActionQuery::StaticClass(),
                                  AReticuleScriptedActor::StaticClass()})
                AddLevelEvents(Class);
            struct FParms
            {
                FString Name;
                UBOOL bFriend;
            };
            AddEventStandIn(AKvEngineWeapon::StaticClass(), "SetIdentifyTarget", (INT)sizeof(FParms),
                            [](UObject*, FFrame& Stack, void*) {
                                const FParms& P = EventParms<FParms>(Stack);
                                GIdentified.push_back({*P.Name, P.bFriend});
                            });
            AddEventStandIn(AReticuleScriptedActor::StaticClass(), "KvQueryCircumstantialAction",
                            (INT)(sizeof(FLOAT) + 2 * sizeof(UObject*) + 4), [](UObject* Self, FFrame&, void*) {
                                GScriptQueries.push_back(Self->GetName());
                            });
            return 1;
        }();
        (void)Ready;
        AddEventStandIn(AKvPawn::StaticClass(), "EyePosition", {{"ReturnValue", FStandInParm::Vector, true}},
                        [](UObject*, FFrame& Stack, void*) {
                            EventParm<FVector>(Stack, "ReturnValue") = FVector(0, 0, EyeHeight);
                        });
        GIdentified.clear();
        GScriptQueries.clear();
        Lines = (UReticuleLevel*)Level;
        PC = Spawn<AKvPlayerController>();
        PC->AddController();
        PC->Player = NewBareObject<URumbleViewport>("ReticuleViewport");
        PC->Role = ROLE_Authority;
        Pawn = Spawn<AKvTalvern>(FVector(0, 0, 0), PC);
        PC->Pawn = Pawn;
        PC->m_pPawn = Pawn;
        Pawn->Controller = PC;
        Pawn->bIsPlayer = 1;
        Pawn->Team = 1;
        Pawn->EnemyTeamMask = 1u << 2;
        Pawn->FriendTeamMask = 1u << 1;
        Pawn->EyeLocation = FVector(0, 0, EyeHeight);
        Pawn->EngineWeapon = Spawn<AKvEngineWeapon>();
        PC->Rotation = FRotator(0, 0, 0);
        PC->m_fActionTraceRange = 1000.0f;
        Query = Spawn<AKvAbstractCircumstantialActionQuery>();
        PC->m_pActionQuery = Query;
        Hud = NewBareObject<UKvHudTextures>("ReticuleHud");
        for (INT i = 0; i < KV_HUD_ICON_COUNT; i++)
            Hud->Icons[i] = (BYTE)(i + 100);
        GHudTextures = Hud;
    }
    ~FReticuleFixture()
    {
        GHudTextures = SavedHud;
        // The other tests' pawns have no eye position.
        for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
            if (UClass* Class = Cast<UClass>(UObject::GObjObjects(i)); Class && Class->IsChildOf(AKvPawn::StaticClass()))
                ForgetScriptField(Class, FName("EyePosition"));
    }

    // An enemy pawn of that class at Location, controlled by an AI in the
    // level's list.
    template <class T>
    T* Foe(FVector Location, INT Team = 2)
    {
        ALevelTestAI* AI = Spawn<ALevelTestAI>();
        AI->AddController();
        T* Other = Spawn<T>(Location);
        Other->Team = Team;
        Other->Controller = AI;
        AI->Pawn = Other;
        return Other;
    }
    // The action trace hits Actor at Location with Normal (and Item).
    void ActionHit(AActor* Actor, FVector Location, FVector Normal, INT Item = INDEX_NONE)
    {
        Lines->Answer = [=](FCheckResult& Hit, const UReticuleLevel::FLine& Line) {
            if (Line.Flags != ActionTrace)
                return (UBOOL)0;
            Hit.Actor = Actor;
            Hit.Location = Location;
            Hit.Normal = Normal;
            Hit.Item = Item;
            Hit.Time = 0.5f;
            return (UBOOL)1;
        };
    }
    // A team of Count members for the player.
    AKvTalvernTeam* Team(INT Count, UBOOL bHold = 0)
    {
        AKvTalvernTeam* T = Spawn<AKvTalvernTeam>();
        T->m_iMemberCount = Count;
        T->m_bTeamHoldOrder = bHold;
        PC->m_TeamManager = T;
        return T;
    }
    std::vector<INT> Codes() const { return {Query->m_aActionCode, Query->m_aActionCode + 6}; }
};
} // namespace

/*-----------------------------------------------------------------------------
	The reticule's target.
-----------------------------------------------------------------------------*/

TEST(Reticule, TakesTheLivingStandingEnemyNearestTheViewAxisInClearSight)
{
    FReticuleFixture F;
    AKvTerrorist* Wide = F.Foe<AKvTerrorist>(FVector(1000, 100, EyeHeight));
    AKvTerrorist* Near = F.Foe<AKvTerrorist>(FVector(1000, 40, EyeHeight));
    AKvTerrorist* Kneeling = F.Foe<AKvTerrorist>(FVector(1000, 1, EyeHeight));
    Kneeling->m_bIsKneeling = 1;
    AKvTerrorist* Dead = F.Foe<AKvTerrorist>(FVector(1000, 2, EyeHeight));
    Dead->HealthState = 4;
    AKvTerrorist* Friend = F.Foe<AKvTerrorist>(FVector(1000, 3, EyeHeight), 1);
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, Near);
    EXPECT_EQ(F.PC->m_vAimPoint, Near->Location);
    // Only the standing living enemies are traced, along the aim's line.
    EXPECT_GE(F.Lines->LinesWith(AimTrace), 1);
    EXPECT_LE(F.Lines->LinesWith(AimTrace), 2);

    // A line blocked by something else loses the candidate; one that ends
    // on the candidate itself keeps it.
    F.Lines->Answer = [&](FCheckResult& Hit, const UReticuleLevel::FLine& Line) {
        Hit.Actor = Line.End == Near->Location ? (AActor*)F.Info : (AActor*)Wide;
        return (UBOOL)1;
    };
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, Wide);
    (void)Friend;
}

TEST(Reticule, TheConeScaleNarrowsTheChoice)
{
    FReticuleFixture F;
    AKvTerrorist* Off = F.Foe<AKvTerrorist>(FVector(1000, 10, EyeHeight));
    // Scale 0: only a point exactly on the axis.
    F.PC->UpdateReticule(0.0f);
    EXPECT_EQ(F.PC->m_AimTarget, nullptr);
    AKvTerrorist* OnAxis = F.Foe<AKvTerrorist>(FVector(1000, 0, EyeHeight));
    F.PC->UpdateReticule(0.0f);
    EXPECT_EQ(F.PC->m_AimTarget, OnAxis);
    // Scale 1 reaches a little past 45 degrees, never behind.
    OnAxis->HealthState = 4;
    Off->Location = FVector(1000, 1000, EyeHeight);
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, Off);
    Off->Location = FVector(1000, 1010, EyeHeight);
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, nullptr);
}

TEST(Reticule, TriesTheHeadBoneFirstThenTheBody)
{
    FReticuleFixture F;
    AKvTerrorist* Foe = F.Foe<AKvTerrorist>(FVector(1000, 0, EyeHeight));
    USkeletalMeshInstance* Instance = GiveLookSkeleton(Foe);
    // A pose held for this tick: every bone at the origin but the head
    // bone, 40 up.
    const INT HeadBone = Instance->MatchRefBone(NativeStyleName("Kv_PonyTail1"));
    ASSERT_GE(HeadBone, 0);
    Instance->CachedBoneCoords.Empty();
    for (INT b = 0; b < ((USkeletalMesh*)Foe->Mesh)->RefBones.Num(); b++)
        Instance->CachedBoneCoords.AddItem(GMath.IdentityCoords);
    Instance->CachedBoneCoords(HeadBone).Origin = FVector(0, 0, 40);
    Instance->LastPoseTick = (SQWORD)GTicks;
    Foe->DrawScale = 1.0f;
    Foe->DrawScale3D = FVector(1, 1, 1);
    const FVector Head = Instance->GetBoneCoords((DWORD)Instance->MatchRefBone(NativeStyleName("Kv_PonyTail1")), 0)
                             .Origin;
    // Looking straight at the head bone: it is the point aimed at.
    const FVector ToHead = Head - F.Pawn->EyeLocation;
    ASSERT_GT((Head - Foe->Location).Size(), 10.0f);
    F.PC->Rotation = ToHead.Rotation();
    F.PC->UpdateReticule(0.3f);
    EXPECT_EQ(F.PC->m_AimTarget, Foe);
    EXPECT_LT((F.PC->m_vAimPoint - Head).Size(), 1e-3f);
    // With the head hidden the body still counts.
    F.Lines->Answer = [&](FCheckResult& Hit, const UReticuleLevel::FLine& Line) {
        if (Line.End != Head)
            return (UBOOL)0;
        Hit.Actor = F.Info;
        return (UBOOL)1;
    };
    F.PC->Rotation = FRotator(0, 0, 0);
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, Foe);
    EXPECT_EQ(F.PC->m_vAimPoint, Foe->Location);
}

TEST(Reticule, NeedsAWeaponAndAimAssistToZoom)
{
    FReticuleFixture F;
    AKvTerrorist* Foe = F.Foe<AKvTerrorist>(FVector(1000, 0, EyeHeight));
    AActor* Weapon = F.Pawn->EngineWeapon;
    // Without a weapon nothing is touched.
    F.PC->m_AimTarget = F.Pawn;
    F.Pawn->EngineWeapon = nullptr;
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, F.Pawn);
    F.Pawn->EngineWeapon = Weapon;
    // Zoomed, only with the aim-assist setting.
    UKvGameplaySettings* Saved = GGameplaySettings;
    UKvGameplaySettings* Settings = NewBareObject<UKvGameplaySettings>("ReticuleSettings");
    GGameplaySettings = Settings;
    F.PC->m_bZoomed = 1;
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, nullptr);
    Settings->m_bAimAssistZoomed = 1;
    F.PC->UpdateReticule(1.0f);
    EXPECT_EQ(F.PC->m_AimTarget, Foe);
    GGameplaySettings = Saved;
}

TEST(Reticule, NativeTakesTheConeScale)
{
    FReticuleFixture F;
    F.Foe<AKvTerrorist>(FVector(1000, 10, EyeHeight));
    FScriptAssembler Code;
    Code.Token(EX_FloatConst).Float(0.0f);
    // The end of the arguments, and a statement after it (the native's end
    // looks one token on).
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(F.PC);
    Stack.Code = Code.Code.data();
    F.PC->execUpdateReticule(Stack, nullptr);
    EXPECT_EQ(F.PC->m_AimTarget, nullptr);
}

/*-----------------------------------------------------------------------------
	The circumstantial action.
-----------------------------------------------------------------------------*/

TEST(CircumstantialAction, AFloorPointOffersTheTeamItsOrders)
{
    FReticuleFixture F;
    F.Query->m_iSelectedAction = 3;
    F.Query->m_iActionValue = 9;
    F.Query->m_bActionFlag5 = 1;
    F.Team(2);
    // The world's geometry hit on a surface that takes point actions.
    UModel* Model = F.Model;
    Model->Surfs.Empty();
    Model->Nodes.Empty();
    FBspSurf& Surf = *new (Model->Surfs) FBspSurf();
    Surf.bCircumstantial = 1;
    new (Model->Nodes) FBspNode();
    F.Level->Model = Model;
    const FVector Point(500, 0, 0);
    F.ActionHit(F.Info, Point, FVector(0, 0, 1), 0);
    F.PC->UpdateCircumstantialAction();
    // The trace from the eyes (the pawn's event) along the view.
    ASSERT_EQ(F.Lines->LinesWith(ActionTrace), 1);
    EXPECT_EQ(F.Lines->Lines[0].Start, FVector(0, 0, EyeHeight));
    EXPECT_EQ(F.Lines->Lines[0].End, FVector(1000, 0, EyeHeight));
    EXPECT_EQ(F.PC->ViewTraceActor, F.Info);
    EXPECT_EQ(F.PC->ViewTraceItem, 0);
    EXPECT_TRUE(F.Query->m_bHasAction);
    EXPECT_FALSE(F.Query->m_bInRange);
    EXPECT_FALSE(F.Query->m_bActionFlag5);
    EXPECT_EQ(F.Query->m_iSelectedAction, -1);
    EXPECT_EQ(F.Query->m_iActionValue, 0);
    EXPECT_EQ(F.Query->m_aQueryTarget, F.PC);
    EXPECT_EQ(F.Query->m_iIcon, 201);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{7, 1, 1, 4, 5, 7}));
    EXPECT_EQ(F.PC->m_vActionPoint, Point);
    // The identification found no pawn: an empty name, no friend.
    ASSERT_EQ(GIdentified.size(), 1u);
    EXPECT_EQ(GIdentified[0].Name, "");

    // A holding team is offered the go code; a team of one nothing, and
    // the fallback point lies off the surface.
    F.Team(3, 1);
    F.PC->UpdateCircumstantialAction();
    EXPECT_EQ(F.Codes(), (std::vector<INT>{6, 1, 1, 4, 5, 6}));
    F.Team(1);
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(F.Query->m_bHasAction);
    EXPECT_EQ(F.PC->m_vActionPoint, Point + FVector(0, 0, 20));

    // A surface that refuses the query, or flagged against the fallback.
    Surf.CircumstantialType = 1;
    F.Team(2);
    F.PC->UpdateCircumstantialAction();
    EXPECT_TRUE(F.Query->m_bHasAction);
    EXPECT_TRUE(F.Query->m_bNoSurfaceAction);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{7, 1, 1, 0, 0, 7}));
    Surf.PolyFlags = 0x80;
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(F.Query->m_bHasAction);
    // A node outside the model (a remote player's stored item) is no
    // surface at all.
    F.ActionHit(F.Info, Point, FVector(0, 0, 1), 7);
    F.PC->UpdateCircumstantialAction();
    EXPECT_TRUE(F.Query->m_bNoSurfaceAction);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{7, 1, 1, 0, 0, 7}));
}

TEST(CircumstantialAction, TerrainAndStaticMeshesTakePointsOnlyWhereLevelEnough)
{
    FReticuleFixture F;
    F.Team(2);
    ATerrainInfo* Terrain = F.Spawn<ATerrainInfo>();
    AStaticMeshActor* Mesh = F.Spawn<AStaticMeshActor>();
    const struct
    {
        AActor* Actor;
        UBOOL bActionSurface;
        FLOAT NormalZ;
        UBOOL bPoint;
    } Cases[] = {
        {Terrain, 0, 0.8f, 1},  {Terrain, 0, 0.5f, 0}, {Terrain, 0, -0.8f, 1}, {Mesh, 1, 0.5f, 1},
        {Mesh, 1, 0.3f, 0},     {Mesh, 0, 1.0f, 0},
    };
    const FVector Point(400, 0, 0);
    for (const auto& C : Cases)
    {
        Mesh->bActionSurface = C.bActionSurface;
        const FVector Normal(std::sqrt(1.0f - C.NormalZ * C.NormalZ), 0, C.NormalZ);
        F.ActionHit(C.Actor, Point, Normal);
        F.PC->UpdateCircumstantialAction();
        const std::string What = std::string(C.Actor->GetClass()->GetName()) + " " + std::to_string(C.NormalZ);
        // A point: the controller's answer there. Otherwise the actor is
        // asked (it answers nothing) and the fallback lies off its face.
        EXPECT_EQ(F.Query->m_bNoSurfaceAction, !C.bPoint) << What;
        EXPECT_TRUE(F.Query->m_bHasAction) << What;
        EXPECT_EQ(F.PC->m_vActionPoint, C.bPoint ? Point : Point + Normal * 20.0f) << What;
    }
    // On a ladder there is no fallback.
    F.Pawn->OnLadder = NewBareObject<ALadderVolume>("ReticuleLadder");
    F.ActionHit(Terrain, Point, FVector(1, 0, 0));
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(F.Query->m_bHasAction);
}

TEST(CircumstantialAction, PawnsAnswerThroughTheirBoxesAndParents)
{
    FReticuleFixture F;
    AKvTerrorist* Foe = F.Foe<AKvTerrorist>(FVector(300, 0, 0));
    Foe->CircumstantialRange = 200.0f;
    AKvColBox* Box = F.Spawn<AKvColBox>(FVector(300, 0, 0), Foe);
    Box->Base = Foe;
    // A kneeling terrorist under the reticule through its box.
    Foe->m_bIsKneeling = 1;
    F.ActionHit(Box, FVector(150, 0, EyeHeight), FVector(-1, 0, 0));
    F.PC->UpdateCircumstantialAction();
    EXPECT_TRUE(F.Query->m_bHasAction);
    EXPECT_TRUE(F.Query->m_bPawnAction);
    EXPECT_TRUE(F.Query->m_bInRange);
    EXPECT_EQ(F.Query->m_aQueryTarget, Foe);
    EXPECT_EQ(F.Query->m_iIcon, 211);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{2, 2, 2, 0, 0, 0}));
    EXPECT_EQ(F.PC->m_vActionPoint, FVector(0, 0, 0));
    // An enemy's identification: no name, not a friend.
    ASSERT_FALSE(GIdentified.empty());
    EXPECT_EQ(GIdentified.back().Name, "");
    EXPECT_FALSE(GIdentified.back().bFriend);
    // Out of range, standing, dead, or refusing.
    F.ActionHit(Box, FVector(300, 0, EyeHeight), FVector(-1, 0, 0));
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(F.Query->m_bInRange);
    for (auto Change : {+[](AKvTerrorist* T) { T->m_bIsKneeling = 0; }, +[](AKvTerrorist* T) { T->HealthState = 4; },
                        +[](AKvTerrorist* T) { T->m_bNoCircumstantialAction = 1; }})
    {
        Foe->m_bIsKneeling = 1;
        Foe->HealthState = 0;
        Foe->m_bNoCircumstantialAction = 0;
        Change(Foe);
        F.PC->UpdateCircumstantialAction();
        EXPECT_FALSE(F.Query->m_bHasAction);
    }

    // A part answers for its parent, at the end of the chain; a parent
    // whose script answers is asked through its script.
    AActor* Part = F.Spawn<ALevelTestActor>();
    AActor* Middle = F.Spawn<ALevelTestActor>();
    AActor* Top = F.Spawn<AReticuleScriptedActor>();
    Part->ActionParent = Middle;
    Middle->ActionParent = Top;
    F.ActionHit(Part, FVector(150, 0, EyeHeight), FVector(-1, 0, 0));
    F.PC->UpdateCircumstantialAction();
    EXPECT_EQ(GScriptQueries, std::vector<std::string>{Top->GetName()});
    EXPECT_EQ(F.Query->m_aQueryTarget, F.PC);
    // A loop of parents ends.
    Top->ActionParent = Part;
    F.PC->UpdateCircumstantialAction();
}

TEST(CircumstantialAction, HostagesComeAlongWhenFreeAndFriendly)
{
    FReticuleFixture F;
    AKvHostage* Hostage = F.Foe<AKvHostage>(FVector(300, 0, 0), 1);
    Hostage->CircumstantialRange = 500.0f;
    Hostage->m_pHostageAI = F.Spawn<AKvHostageAI>();
    Hostage->m_bHostageFlag12 = 1;
    auto Ask = [&] {
        F.Query->m_bHasAction = 0;
        Hostage->KvQueryCircumstantialAction(100.0f, F.Query, F.PC);
        return F.Query->m_bHasAction;
    };
    EXPECT_TRUE(Ask());
    EXPECT_TRUE(F.Query->m_bInRange);
    EXPECT_FALSE(F.Query->m_bPawnAction);
    EXPECT_EQ(F.Query->m_iIcon, 218);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{1, 1, 1, 0, 0, 0}));
    Hostage->m_bHostageFlag7 = 1;
    Hostage->m_bHostageFlag13 = 1;
    EXPECT_TRUE(Ask());
    EXPECT_FALSE(F.Query->m_bInRange);
    EXPECT_TRUE(F.Query->m_bPawnAction);
    EXPECT_EQ(F.Query->m_iIcon, 211);
    EXPECT_EQ(F.Codes(), (std::vector<INT>{5, 5, 5, 0, 0, 0}));
    // Each condition alone refuses.
    const std::vector<std::function<void()>> Refusals = {
        [&] { Hostage->m_pHostageAI = nullptr; },      [&] { Hostage->HealthState = 4; },
        [&] { Hostage->m_bHostageFlag5 = 1; },         [&] { Hostage->m_bHostageFlag8 = 1; },
        [&] { Hostage->m_pEscort = F.Pawn; },          [&] { Hostage->Team = 2; },
        [&] { Hostage->m_bHostageFlag12 = 0; },        [&] { Hostage->m_bNoCircumstantialAction = 1; },
    };
    AKvHostageAI* AI = Hostage->m_pHostageAI;
    for (size_t i = 0; i < Refusals.size(); i++)
    {
        Hostage->m_pHostageAI = AI;
        Hostage->HealthState = 0;
        Hostage->m_bHostageFlag5 = Hostage->m_bHostageFlag8 = 0;
        Hostage->m_pEscort = nullptr;
        Hostage->Team = 1;
        Hostage->m_bHostageFlag12 = 1;
        Hostage->m_bNoCircumstantialAction = 0;
        Refusals[i]();
        EXPECT_FALSE(Ask()) << i;
    }
}

TEST(CircumstantialAction, SpectatorsAndRemotePlayers)
{
    FReticuleFixture F;
    // A spectator's query is only reset.
    F.PC->bSpectatorMode = 1;
    F.Query->m_bHasAction = 1;
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(F.Query->m_bHasAction);
    EXPECT_TRUE(F.Lines->Lines.empty());
    // Asked directly, the spectator's answer has the spectator's icon.
    F.PC->KvQueryCircumstantialAction(10.0f, F.Query, F.PC);
    EXPECT_TRUE(F.Query->m_bHasAction);
    EXPECT_TRUE(F.Query->m_bInRange);
    EXPECT_EQ(F.Query->m_iIcon, 223);
    F.PC->bSpectatorMode = 0;

    // A remote player's controller answers from its stored trace until
    // told to trace again.
    F.PC->Player = nullptr;
    ATerrainInfo* Terrain = F.Spawn<ATerrainInfo>();
    F.ActionHit(Terrain, FVector(100, 0, 0), FVector(0, 0, 1));
    F.PC->ViewTraceActor = nullptr;
    F.PC->ViewTraceItem = INDEX_NONE;
    F.PC->UpdateCircumstantialAction();
    EXPECT_TRUE(F.Lines->Lines.empty());
    EXPECT_EQ(F.PC->ViewTraceActor, nullptr);
    F.PC->ViewTraceItem = -99;
    F.PC->UpdateCircumstantialAction();
    EXPECT_EQ(F.Lines->LinesWith(ActionTrace), 1);
    EXPECT_EQ(F.PC->ViewTraceActor, Terrain);
    // Not local: no identification.
    EXPECT_TRUE(GIdentified.empty());
    // Without authority the point is only worked out.
    F.PC->Role = 3;
    F.Query->m_bHasAction = 1;
    F.PC->UpdateCircumstantialAction();
    EXPECT_TRUE(F.Query->m_bHasAction);
    EXPECT_EQ(F.PC->m_vActionPoint, FVector(100, 0, 0));
}

TEST(CircumstantialAction, IdentifiesFriendlyTeamMembersByName)
{
    FReticuleFixture F;
    AKvTalvern* Mate = F.Foe<AKvTalvern>(FVector(300, 0, 0), 1);
    Mate->PawnType = PAWN_TeamMember;
    Mate->CharacterName = FString("Olvesk");
    AKvTerrorist* Other = F.Foe<AKvTerrorist>(FVector(300, 0, 0), 1);
    Other->PawnType = PAWN_Terrorist;
    const struct
    {
        APawn* Target;
        const char* Name;
        UBOOL bFriend;
    } Cases[] = {{Mate, "Olvesk", 1}, {Other, "", 1}, {F.Pawn, "", 0}, {nullptr, "", 0}};
    for (const auto& C : Cases)
    {
        GIdentified.clear();
        F.PC->UpdateReticuleIdentification(C.Target);
        ASSERT_EQ(GIdentified.size(), 1u);
        EXPECT_EQ(GIdentified[0].Name, C.Name);
        EXPECT_EQ(GIdentified[0].bFriend, C.bFriend);
    }
    // A team member that is no friend gets neither.
    Mate->Team = 2;
    GIdentified.clear();
    F.PC->UpdateReticuleIdentification(Mate);
    EXPECT_EQ(GIdentified[0].Name, "");
    EXPECT_FALSE(GIdentified[0].bFriend);
    // Something hit that is no pawn: the second trace finds the pawn
    // behind it, dropped when dead.
    F.Lines->Answer = [&](FCheckResult& Hit, const UReticuleLevel::FLine& Line) {
        Hit.Actor = Line.Flags == IdentifyTrace ? (AActor*)Other : (AActor*)F.Info;
        Hit.Location = FVector(100, 0, EyeHeight);
        return (UBOOL)1;
    };
    GIdentified.clear();
    F.PC->UpdateCircumstantialAction();
    EXPECT_EQ(F.Lines->LinesWith(IdentifyTrace), 1);
    ASSERT_EQ(GIdentified.size(), 1u);
    EXPECT_TRUE(GIdentified[0].bFriend);
    Other->HealthState = 4;
    GIdentified.clear();
    F.PC->UpdateCircumstantialAction();
    EXPECT_FALSE(GIdentified[0].bFriend);
}
