// The terrorist manager (the level's hostage zones, the nearest one still
// guarded, the kill chart put back) and the hostage controller's references
// from scripted actions to its pawn (recorded, redirected, dropped with a
// destroyed action).
#include <gtest/gtest.h>

#include "AIFixture.h"
#include "game/XnKvTerroristMgr.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/pawns/XnKvCharts.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/fixtures/ScriptPackage.h"

namespace
{
// Hostage zones on the plane level's floor, 500 and 300 units from the
// pawn asking, each with a hostage's controller and a live terrorist inside;
// a zone without hostage and one that may spawn none (both never listed);
// the static actors end after them.
struct FManagerFixture : FPlaneFixture
{
    AKvDZoneRectangle* Far;
    AKvDZoneRectangle* Near;
    AKvTerrorist* Asking;
    UKvTerroristMgr* Manager;
    // The process's kill chart, which Init fills: put back afterwards.
    FStunRow SavedKillChart[3];

    FManagerFixture()
    {
        appMemcpy(SavedKillChart, KvCharts::m_stKillChart, sizeof(SavedKillChart));
        static const UBOOL Ready = [] {
            AddPawnEvents();
            for (UClass* Class : {AKvDZoneRectangle::StaticClass(), AKvHostageAI::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        Far = Zone(FVector(-500, 0, 100));
        Near = Zone(FVector(0, 300, 100));
        Zone(FVector(0, -600, 100))->m_aHostageAI.Empty();
        Zone(FVector(600, 0, 100))->m_iMaxTerrorist = 0;
        Level->iFirstDynamicActor = Level->Actors.Num();
        Asking = Spawn<AKvTerrorist>(FVector(0, 0, 100));
        Manager = (UKvTerroristMgr*)UObject::StaticConstructObject(UKvTerroristMgr::StaticClass(), Package);
    }
    ~FManagerFixture() { appMemcpy(KvCharts::m_stKillChart, SavedKillChart, sizeof(SavedKillChart)); }

    AKvDZoneRectangle* Zone(FVector Where)
    {
        AKvDZoneRectangle* Z = Spawn<AKvDZoneRectangle>(Where);
        Z->m_fWidth = Z->m_fDepth = 200.0f;
        Z->m_iMinTerrorist = Z->m_iMaxTerrorist = 1;
        Z->m_aHostageAI.AddItem(Spawn<AKvHostageAI>(Where + FVector(0, 0, 300)));
        Z->m_aTerrorists.AddItem(Spawn<AKvTerrorist>(Where + FVector(50, 0, 0)));
        return Z;
    }
};
} // namespace

TEST(TerroristMgr, ListsTheStaticHostageZonesAndAnswersTheNearestGuardedOne)
{
    FManagerFixture F;
    // A hostage zone among the dynamic actors is not seen.
    F.Zone(FVector(0, 100, 100));
    F.Manager->Init(F.Asking);
    ASSERT_EQ(F.Manager->m_aHostageZones.Num(), 2);
    EXPECT_EQ(F.Manager->m_aHostageZones(0), F.Far);
    EXPECT_EQ(F.Manager->m_aHostageZones(1), F.Near);
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(F.Asking), F.Near);
    // Listed twice by a second Init: the same answers.
    F.Manager->Init(F.Asking);
    EXPECT_EQ(F.Manager->m_aHostageZones.Num(), 4);
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(F.Asking), F.Near);

    F.Near->m_aTerrorists(0)->HealthState = 4;
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(F.Asking), F.Far);
    EXPECT_EQ(F.Near->m_aTerrorists.Num(), 0) << "the dead one is dropped on the way";
    // A terrorist outside its zone's area does not guard it.
    F.Far->m_aTerrorists(0)->Location = F.Far->Location + FVector(0, 150, 0);
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(F.Asking), nullptr) << "a terrorist without zone";
    F.Asking->m_DZone = F.Far;
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(F.Asking), F.Far) << "its own zone";
    // Only a terrorist has a zone of its own.
    AKvHostage* Hostage = F.Spawn<AKvHostage>(FVector(0, 0, 100));
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(Hostage), nullptr);
    EXPECT_EQ(F.Manager->FindNearestZoneForHostage(nullptr), nullptr);
}

TEST(TerroristMgr, InitPutsTheLiveKillChartBack)
{
    FManagerFixture F;
    KvCharts::m_stKillChart[1].Thresholds[2] = -5;
    KvCharts::m_stKillChart[2].Thresholds[0] = 999;
    F.Manager->Init(nullptr);
    EXPECT_EQ(F.Manager->m_aHostageZones.Num(), 0) << "no actor, no level";
    EXPECT_EQ(appMemcmp(KvCharts::m_stKillChart, m_stCorrectKillChart, sizeof(KvCharts::m_stKillChart)), 0);
}

namespace
{
// A script class of scripted actions with two references to pawns and a
// list of them.
UClass* ActionClass()
{
    static UClass* Class = [] {
        static FScriptPackage Script("HostageActionPkg", "HostageTestAction", UKvScriptedAction::StaticClass());
        for (const char* Name : {"Target", "Other"})
            Script.Var<UObjectProperty>(Name)->PropertyClass = APawn::StaticClass();
        UArrayProperty* List = Script.Var<UArrayProperty>("Crowd");
        UObjectProperty* Inner = MakeInner<UObjectProperty>(List, "CrowdItem");
        Inner->PropertyClass = APawn::StaticClass();
        List->Inner = Inner;
        Script.Link();
        Script.Class->Bind();
        return Script.Class;
    }();
    return Class;
}

struct FAction
{
    UObject* Object;
    APawn*& Ref(const char* Name) const
    {
        return *(APawn**)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), Name)->Offset);
    }
    TArray<APawn*>& Crowd() const
    {
        return *(TArray<APawn*>*)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), "Crowd")->Offset);
    }
};

struct FHostageFixture : FPlaneFixture
{
    AKvHostageAI* AI;
    APawn* First;
    APawn* Second;
    APawn* Stranger;
    FAction A, B;

    FHostageFixture()
    {
        static const UBOOL Ready = [] {
            AddPawnEvents();
            AddLevelEvents(AKvHostageAI::StaticClass());
            return 1;
        }();
        (void)Ready;
        AI = Spawn<AKvHostageAI>(FVector(0, 0, 300));
        First = Spawn<AKvHostage>(FVector(0, 0, 100));
        Second = Spawn<AKvHostage>(FVector(200, 0, 100));
        Stranger = Spawn<AKvHostage>(FVector(-200, 0, 100));
        AI->Pawn = First;
        A.Object = UObject::StaticConstructObject(ActionClass(), Package);
        B.Object = UObject::StaticConstructObject(ActionClass(), Package);
        A.Ref("Target") = A.Ref("Other") = First;
        A.Crowd().AddItem(Stranger);
        A.Crowd().AddItem(First);
        B.Ref("Target") = First;
        B.Ref("Other") = Stranger;
    }
};
} // namespace

TEST(HostageAI, RecordsEachReferenceToItsPawnOnce)
{
    FHostageFixture F;
    F.AI->UpdateReference(1);
    EXPECT_EQ(F.AI->m_pReferencedPawn, F.First);
    EXPECT_EQ(F.AI->m_aPawnReferences.Num(), 4) << "A's two, one in A's list, B's target";
    F.AI->UpdateReference(1);
    EXPECT_EQ(F.AI->m_aPawnReferences.Num(), 4) << "recording again adds no duplicate";
    for (UObject** Place : F.AI->m_aPawnReferences)
        EXPECT_EQ(*Place, F.First);

    // The archive counts every reference it meets, listing each place once.
    TArray<UObject**> Found;
    FArchiveFindRef Finder(F.First, Found);
    F.A.Object->Serialize(Finder);
    F.A.Object->Serialize(Finder);
    EXPECT_EQ(Finder.Count, 6);
    EXPECT_EQ(Found.Num(), 3);
}

TEST(HostageAI, RedirectsTheRecordedReferencesScriptLeftAlone)
{
    FHostageFixture F;
    F.AI->UpdateReference(1);
    // An unchanged pawn changes nothing.
    F.A.Ref("Other") = nullptr;
    F.AI->UpdateReference(0);
    EXPECT_EQ(F.A.Ref("Other"), nullptr);

    // Script points one elsewhere and clears another.
    F.A.Ref("Other") = F.Stranger;
    F.B.Ref("Target") = nullptr;
    F.AI->Pawn = F.Second;
    F.AI->UpdateReference(0);
    EXPECT_EQ(F.AI->m_pReferencedPawn, F.Second);
    EXPECT_EQ(F.A.Ref("Target"), F.Second);
    EXPECT_EQ(F.A.Ref("Other"), F.Stranger) << "pointed elsewhere by script: kept";
    EXPECT_EQ(F.B.Ref("Target"), F.Second) << "cleared to None: receives the new pawn";
    EXPECT_EQ(F.A.Crowd()(1), F.Second);
    EXPECT_EQ(F.A.Crowd()(0), F.Stranger);
    EXPECT_EQ(F.B.Ref("Other"), F.Stranger) << "never recorded";

    // Recording without a pawn records nothing (every empty reference
    // would match).
    FHostageFixture G;
    G.AI->Pawn = nullptr;
    G.B.Ref("Other") = nullptr;
    G.AI->UpdateReference(1);
    EXPECT_EQ(G.AI->m_aPawnReferences.Num(), 0);
    G.AI->Pawn = G.Second;
    G.AI->UpdateReference(0);
    EXPECT_EQ(G.B.Ref("Other"), nullptr);
}

TEST(HostageAI, ADestroyedActionsPlacesAreNeverWritten)
{
    FHostageFixture F;
    F.AI->UpdateReference(1);
    ASSERT_EQ(F.AI->m_aPawnReferences.Num(), 4);
    // B goes; A stays and keeps its reference to the old pawn.
    DeleteObjects({{F.B.Object->GetIndex(), F.B.Object}});
    F.AI->Pawn = F.Second;
    F.AI->UpdateReference(0);
    EXPECT_EQ(F.AI->m_aPawnReferences.Num(), 0) << "the places are dropped with the action";
    EXPECT_EQ(F.A.Ref("Target"), F.First);
    // Recorded anew, the live actions are redirected again.
    F.AI->Pawn = F.First;
    F.AI->UpdateReference(1);
    EXPECT_EQ(F.AI->m_aPawnReferences.Num(), 3);
    F.AI->Pawn = F.Second;
    F.AI->UpdateReference(0);
    EXPECT_EQ(F.A.Ref("Target"), F.Second);
}
