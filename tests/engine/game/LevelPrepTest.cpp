// Level preparation after loading: zone distances, zone links, the actor
// order and tick groups, the sky zone's list, terrorist classes and fonts,
// scripted sequences and controllers, deployment zones, the impact-effect
// pools and the closing fade.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameTestSupport.h"
#include "core/XnPackage.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvWallHit.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnFont.h"
#include "render/XnSceneHooks.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
using LevelPrepTest = GameEngineTest;

// A level of the fixture whose zone K sees the zones Links[K] (and itself).
struct FZoneCase
{
    // Labels the case in the failure message.
    const char* What;
    std::vector<std::pair<INT, INT>> Links; // both ways
    // The zones asked about and the number of steps expected between them; 255 stands for no chain
    // at all, 0 for a zone and itself.
    INT From, To, Distance;
};

// Loads the class at a path such as "KvEngine.KvTerrorist", with AActor as the base it must have.
// The answer can be null, so the tests assert on it before they spawn or compare with it.
UClass* LoadedClass(const char* Path)
{
    return UObject::StaticLoadClass(AActor::StaticClass(), nullptr, Path, nullptr, 0, nullptr);
}
} // namespace

// Each case gets a fixture of its own, so the links of one case cannot shorten a chain in the
// next.
TEST_F(LevelPrepTest, ZoneDistancesAreTheShortestChains)
{
    // The loop case tells the shortest chain from merely some chain: from 1 to 4 the way through 2
    // and 3 takes three steps, the direct link 4-1 takes one, and 1 is expected.
    const FZoneCase Cases[] = {
        {"joined through a third", {{1, 2}, {2, 3}}, 1, 3, 2},
        {"a chain of five", {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, 1, 5, 4},
        {"the chain backwards", {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, 5, 1, 4},
        {"unreachable", {{1, 2}}, 1, 7, 255},
        {"unreachable back", {{1, 2}}, 7, 1, 255},
        {"unconnected, to itself", {}, 9, 9, 0},
        {"a loop's short way", {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, 1, 4, 1},
    };
    for (const FZoneCase& Case : Cases)
    {
        FLevelFixture Fixture;
        for (INT Zone = 0; Zone < ULevel::MAX_ZONES; Zone++)
            Fixture.Model->Zones[Zone].Connectivity.Set(Zone);
        for (const auto& Link : Case.Links)
        {
            // The bit is set in both zones, which is what lets "the chain backwards" expect the
            // same 4 steps from 5 to 1 as from 1 to 5.
            Fixture.Model->Zones[Link.first].Connectivity.Set(Link.second);
            Fixture.Model->Zones[Link.second].Connectivity.Set(Link.first);
        }
        Fixture.Level->ComputeZoneDistances();
        EXPECT_EQ(Fixture.Level->ZoneDistance[Case.From][Case.To], Case.Distance) << Case.What;
    }

    // Without a model: the diagonal and nothing else.
    FLevelFixture Fixture;
    Fixture.Level->Model = nullptr;
    Fixture.Level->ComputeZoneDistances();
    for (INT i = 0; i < ULevel::MAX_ZONES; i++)
        for (INT j = 0; j < ULevel::MAX_ZONES; j++)
            ASSERT_EQ(Fixture.Level->ZoneDistance[i][j], i == j ? 0 : 255) << i << " " << j;
    // The model goes back before the fixture leaves scope, so its destructor meets the level as it
    // was built.
    Fixture.Level->Model = Fixture.Model;
}

TEST_F(LevelPrepTest, ZoneLinksGoBothWays)
{
    FLevelFixture Fixture;
    QWORD* Links = Fixture.Info->LinkedZones;
    // Starts from empty masks, so whatever bit turns up later comes from the three entries below
    // or from the call under test.
    for (INT i = 0; i < 64; i++)
        Links[i] = 0;
    // Bit N of entry K links zone K to zone N. The cast comes before the shift because bits 50 and
    // 63 lie beyond a 32-bit integer.
    Links[40] = (QWORD)1 << 50;
    Links[3] = (QWORD)1 << 63;
    // Two bits in one mask: zone 7 links to zones 0 and 1, so each of those must gain bit 7.
    Links[7] = 0x3;
    Fixture.Info->MakeZoneLinksMutual();
    EXPECT_EQ(Links[50], (QWORD)1 << 40);
    EXPECT_EQ(Links[63], (QWORD)1 << 3);
    // The links that were there at the start must survive; the call adds the way back and takes
    // nothing away.
    EXPECT_EQ(Links[40], (QWORD)1 << 50);
    EXPECT_EQ(Links[3], (QWORD)1 << 63);
    EXPECT_EQ(Links[7], (QWORD)0x3);
    EXPECT_EQ(Links[0], (QWORD)1 << 7);
    EXPECT_EQ(Links[1], (QWORD)1 << 7);
}

TEST_F(LevelPrepTest, TheActorListKeepsStaticActorsFirstAndRebuildsTheTickGroups)
{
    FLevelFixture Fixture;
    // Constructs the actor without spawning it, so it enters no actor list and its level has to be
    // set by hand. The lambda holds the first fixture by reference: an actor made for another
    // level needs its XLevel changed afterwards.
    auto Make = [&](const char* Name, UBOOL bStatic, UBOOL bLate, UBOOL bKeep) {
        AActor* Actor = (AActor*)UObject::StaticConstructObject(AActor::StaticClass(), Fixture.Level->GetOuter(),
                                                                 FName(Name));
        Actor->bStatic = bStatic;
        Actor->bLateStatic = bLate;
        Actor->bKeepInActorList = bKeep;
        Actor->XLevel = Fixture.Level;
        return Actor;
    };
    ULevel* Level = Fixture.Level;
    // Asks for no place in the list, yet is expected to keep one: right behind the level info, the
    // second entry is held by its position and not by its flags.
    AActor* Brush = Make("TheBrush", 1, 0, 0);
    AActor* S = Make("S", 1, 0, 1);
    AActor* D1 = Make("D1", 0, 0, 1);
    AActor* L = Make("L", 1, 1, 1);
    AActor* D2 = Make("D2", 0, 0, 1);
    AActor* X = Make("X", 0, 0, 0);
    // The order is mixed on purpose, with a late static actor between two dynamic ones, and a null
    // entry ends the list, which must be dropped.
    for (AActor* Actor : {Brush, S, D1, L, D2, X, (AActor*)nullptr})
        Level->Actors.AddItem(Actor);
    // Leftovers from an earlier state: the index 9 lies past the end of the list, and these
    // counters must be back at zero after the call.
    Level->TickGroups[2].Parity = 1;
    Level->TickGroups[2].GroupActors.AddItem(9);
    Level->CurrentAIGroup = 1;
    Level->CurrentTickGroup = 2;

    Level->OrderActorList();
    // The info and the brush stay in front, then come the static actor S, the late static L and
    // the dynamic D1 and D2 in their old order. X is left out because its bKeepInActorList is 0.
    const std::vector<AActor*> Expected{Fixture.Info, Brush, S, L, D1, D2};
    EXPECT_EQ(std::vector<AActor*>(Level->Actors.begin(), Level->Actors.end()), Expected);
    // The index of D1, behind the info, the brush, S and L.
    EXPECT_EQ(Level->iFirstDynamicActor, 4);
    // Tick groups hold indices into the actor list, not pointers, so they have to be rebuilt once
    // the order has changed: D1 and D2 are now entries 4 and 5.
    EXPECT_EQ(std::vector<INT>(Level->TickGroups[2].GroupActors.begin(), Level->TickGroups[2].GroupActors.end()),
              (std::vector<INT>{4, 5}));
    EXPECT_EQ(Level->TickGroups[2].Parity, 0);
    EXPECT_EQ(Level->CurrentAIGroup, 0);
    EXPECT_EQ(Level->CurrentTickGroup, 0);
    // Out of the list, not destroyed.
    EXPECT_FALSE(X->bDeleteMe);
    EXPECT_TRUE(X->IsValid());
    // It outlives the fixture's level: it must not reach it when collected.
    X->XLevel = nullptr;

    // The level info and the brush alone.
    FLevelFixture Bare;
    AActor* OnlyBrush = Make("OnlyBrush", 0, 0, 0);
    OnlyBrush->XLevel = Bare.Level;
    Bare.Level->Actors.AddItem(OnlyBrush);
    Bare.Level->OrderActorList();
    EXPECT_EQ(Bare.Level->Actors.Num(), 2);
    // Equal to the length of the list, which means that there is no dynamic actor; the brush is
    // not counted as one although its bStatic is 0.
    EXPECT_EQ(Bare.Level->iFirstDynamicActor, 2);
}

TEST_F(LevelPrepTest, TheSkyZoneListPutsSortedActorsLast)
{
    FLevelFixture Fixture;
    ULevel* Level = Fixture.Level;
    // Without a sky zone the list stays empty.
    Level->BuildSkyZoneActors();
    EXPECT_EQ(Level->SkyZoneActors.Num(), 0);

    ASkyZoneInfo* Sky = Fixture.Spawn<ASkyZoneInfo>();
    Sky->Region.ZoneNumber = 5;
    // The name only tells the calls apart for the reader; the actor is not given it.
    auto Place = [&](const char*, BYTE Zone, UBOOL bRenderable) {
        ALevelTestActor* Actor = Fixture.Spawn();
        Actor->Region.ZoneNumber = Zone;
        Actor->bRenderable = bRenderable;
        return Actor;
    };
    AActor* A = Place("SkyA", 5, 1);
    AActor* B = Place("SkyB", 5, 1);
    AActor* C = Place("SkyC", 5, 1);
    // This one is renderable but in another zone, the next is in the sky's zone but not
    // renderable; neither may be listed.
    Place("Elsewhere", 4, 1);
    Place("Unseen", 5, 0);
    AEmitter* Emitter = Fixture.Spawn<AEmitter>();
    Emitter->Region.ZoneNumber = 5;
    // A brush is drawn in the sorted pass, and so is an emitter (of the
    // particle draw type by default).
    B->DrawType = DT_Brush;
    Level->BuildSkyZoneActors();
    // The actors outside the sorted pass come in reverse order of spawning, C before A, while the
    // sorted ones follow in the order they were spawned, B before the emitter.
    EXPECT_EQ(std::vector<AActor*>(Level->SkyZoneActors.begin(), Level->SkyZoneActors.end()),
              (std::vector<AActor*>{C, A, B, Emitter}));
}

TEST_F(LevelPrepTest, TerroristClassesComeNonEmptyFirst)
{
    FLevelFixture Fixture;
    ALevelInfo* Info = Fixture.Info;
    UClass* Terrorist = LoadedClass("KvEngine.KvTerrorist");
    ASSERT_NE(Terrorist, nullptr);
    const struct
    {
        const char* First;
        const char* Second;
        UClass* Expected0;
        UClass* Expected1;
    } Cases[] = {
        {"", "KvEngine.KvTerrorist", Terrorist, nullptr},
        {"KvEngine.KvTerrorist", "", Terrorist, nullptr},
        {"KvEngine.NoSuchClass", "NoPackage.Nothing", nullptr, nullptr},
        {"KvEngine.KvTerrorist", "KvEngine.KvTerrorist", Terrorist, Terrorist},
    };
    // All cases share one level info, so each call must write both slots: the third case expects
    // null in slot 0, where the second left a class.
    for (const auto& Case : Cases)
    {
        Info->TerroristClassNames[0] = Case.First;
        Info->TerroristClassNames[1] = Case.Second;
        UGameEngine::LoadTerroristClasses(Info);
        EXPECT_EQ(Info->TerroristClasses[0], Case.Expected0) << Case.First << "," << Case.Second;
        EXPECT_EQ(Info->TerroristClasses[1], Case.Expected1) << Case.First << "," << Case.Second;
    }
}

TEST_F(LevelPrepTest, TheFrontEndFontsAreKeptWhenTheyLoad)
{
    // No "KvFont" on the disc: nothing to keep, nothing touched.
    UGameEngine::KeepFrontEndFonts();
    // Fonts already in memory are found and kept.
    UPackage* Fonts = UObject::CreatePackage(nullptr, "KvFont");
    UFont* Small = ConstructObject<UFont>(UFont::StaticClass(), Fonts, FName("Talvern8_17pt"));
    UFont* Large = ConstructObject<UFont>(UFont::StaticClass(), Fonts, FName("Talvern8_22pt"));
    UGameEngine::KeepFrontEndFonts();
    // Comparing the masked value with the whole mask demands both bits; a plain test for non-zero
    // would pass with one.
    for (UFont* Font : {Small, Large})
        EXPECT_EQ(Font->GetFlags() & 0x08000800u, 0x08000800u) << Font->GetName();
    // Takes the flags off again, so these fonts do not carry them into the tests that follow.
    for (UFont* Font : {Small, Large})
        Font->ClearFlags(0x08000800u);
}

TEST_F(LevelPrepTest, ScriptedSequencesBindTheLastPawnWithTheirTag)
{
    FLevelFixture Fixture;
    ASSERT_NE(LoadedClass("KvGamePlay.KvScriptedSequence"), nullptr);
    AKvScriptedSequence* Sequence = Fixture.Spawn<AKvScriptedSequence>();
    Sequence->ScriptedPawnTag = FName("Guard");
    AKvScriptedSequence* Other = Fixture.Spawn<AKvScriptedSequence>();
    Other->ScriptedPawnTag = FName("Nobody");
    APawn* First = Fixture.Spawn<ALevelTestPawn>();
    First->Tag = FName("Guard");
    Fixture.Spawn<ALevelTestPawn>()->Tag = FName("Visitor");
    APawn* Last = Fixture.Spawn<ALevelTestPawn>();
    // Both guards match, and the later one is expected, so a match found further on replaces an
    // earlier one.
    Last->Tag = FName("Guard");
    // A tagged actor that is no pawn is passed by.
    Fixture.Spawn()->Tag = FName("Guard");
    UGameEngine::BindScriptedSequences(Fixture.Level);
    EXPECT_EQ(Sequence->ScriptedPawn, Last);
    EXPECT_EQ(Other->ScriptedPawn, nullptr);
    (void)First;
}

TEST_F(LevelPrepTest, ScriptedControllersAndDeploymentZones)
{
    FLevelFixture Fixture;
    UClass* ZoneClass = LoadedClass("KvEngine.KvDeploymentZone");
    ASSERT_NE(ZoneClass, nullptr);
    AActor* ZoneA = Fixture.Spawn<AActor>(FVector(0, 0, 0), nullptr, ZoneClass);
    Fixture.Spawn();
    AActor* ZoneB = Fixture.Spawn<AActor>(FVector(0, 0, 0), nullptr, ZoneClass);
    // A stale entry that is no deployment zone. It must be gone afterwards, which shows that the
    // list is built anew and not added to.
    Fixture.Info->DeploymentZones.AddItem(Fixture.Info);
    UGameEngine::ListDeploymentZones(Fixture.Level);
    EXPECT_EQ(std::vector<AActor*>(Fixture.Info->DeploymentZones.begin(), Fixture.Info->DeploymentZones.end()),
              (std::vector<AActor*>{ZoneA, ZoneB}));

    UGameEngine::SpawnScriptedControllers(Fixture.Level);
    TArray<AController*>& Controllers = Fixture.Info->ScriptedControllers;
    ASSERT_EQ(Controllers.Num(), 4);
    for (AController* Controller : Controllers)
    {
        EXPECT_STREQ(Controller->GetClass()->GetName(), "KvScriptedController");
        EXPECT_TRUE(Controller->bNoDelete);
    }
}

TEST_F(LevelPrepTest, ThePoolsHoldOneImpactActorPerEffectClassFound)
{
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    EXPECT_EQ(loopbound, 22);
    for (INT i = 0; i < WALLHIT_SLOTS; i++)
    {
        // Slot 6 has an impact actor but no sparks, so a filled slot does not promise an entry in
        // AllmSparksIn.
        const bool Filled = i == 0 || i == 6;
        EXPECT_EQ(AllWallHit[i] != nullptr, Filled) << i;
        EXPECT_EQ(WallHitClassName[i] != nullptr, Filled) << i;
        EXPECT_EQ(AllmSparksIn[i] != nullptr, i == 0) << i;
    }
    for (INT i : {0, 6})
    {
        // A life span of zero means that the actor never expires by age, which a pooled actor
        // needs in order to be used again.
        EXPECT_EQ(AllWallHit[i]->LifeSpan, 0.0f);
        EXPECT_TRUE(AllWallHit[i]->bNoDelete);
        EXPECT_EQ(AllWallHit[i]->XLevel, Engine->GLevel);
    }
    AEmitter* Sparks = AllmSparksIn[0];
    EXPECT_STREQ(Sparks->GetClass()->GetName(), "KvBrickSparks");
    EXPECT_EQ(Sparks->RemoteRole, ROLE_None);
    EXPECT_FALSE(Sparks->bAutoDestroy);
    EXPECT_EQ(Sparks->LifeSpan, 0.0f);
    // Its class's burst of sparks, in an emitter of its own: it fills its
    // pool, dies out and the pooled effect waits, finished.
    ASSERT_EQ(Sparks->Emitters.Num(), 1);
    UParticleEmitter* Burst = Sparks->Emitters(0);
    ASSERT_NE(Burst, nullptr);
    // If the pooled actor shared the emitter of its class's default object, ticking it here would
    // change the default too.
    EXPECT_NE(Burst, ((AEmitter*)Sparks->GetClass()->GetDefaultObject())->Emitters(0));
    EXPECT_TRUE(Sparks->EmitterActorFlags & AF_SpawnedAtRunTime);
    INT Most = 0;
    // Fifty ticks of 0.05 make 2.5 seconds, enough for the burst to die out. The peak is recorded
    // along the way because the count at the end would not show it.
    for (INT Tick = 0; Tick < 50; Tick++)
    {
        Sparks->Tick(0.05f, LEVELTICK_All);
        Most = std::max(Most, Burst->ActiveParticles);
    }
    EXPECT_EQ(Most, 12);
    EXPECT_TRUE(Sparks->EmitterActorFlags & AF_Finished);
    EXPECT_FALSE(Sparks->bDeleteMe);

    // The collector keeps them, and the level they lie in, even when nothing
    // else refers to it.
    ULevel* Level = Engine->GLevel;
    // The path is taken while the level surely exists; after the last collection the pointer may
    // no longer be followed, so the lookup goes by name.
    const FString Path = Level->GetPathName();
    // Drops the engine's own reference, which leaves the pools to keep the level alive through the
    // collection.
    Engine->GLevel = nullptr;
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(FindObject<ULevel>(ANY_PACKAGE, *Path), Level);
    EXPECT_EQ(AllWallHit[0]->XLevel, Level);
    // Emptied, they let it go.
    EmptyWallHitPools();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(FindObject<ULevel>(ANY_PACKAGE, *Path), nullptr);
}

TEST_F(LevelPrepTest, AMapEndsWithAFadeFromBlackTheEntryMapWithNone)
{
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    UNullViewport* Viewport = NewBareObject<UNullViewport>("FadeViewport");
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    // The viewport is a bare object that the collector does not see, so its reference would not
    // keep the canvas through the collections of the map loads.
    Canvas->AddToRoot();
    Viewport->Canvas = Canvas;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;

    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    EXPECT_FALSE(Canvas->bFading);
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    EXPECT_TRUE(Canvas->bFading);
    EXPECT_EQ(Canvas->FadeStartColor, FColor(0, 0, 0, 128));
    EXPECT_EQ(Canvas->FadeEndColor, FColor(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(Canvas->FadeDuration, 10.0f);
    EXPECT_TRUE(Canvas->bFadeEnds);

    // Without a canvas there is nothing to fade.
    Canvas->bFading = 0;
    // The viewport stays in the client's list, so this load meets a viewport without a canvas. The
    // flag was cleared just before, since the previous load had left it set.
    Viewport->Canvas = nullptr;
    ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
    EXPECT_FALSE(Canvas->bFading);

    // Undoes the set-up before the fixture's tear-down collects garbage: the bare viewport leaves
    // the list, the canvas loses its root and the engine its client.
    Client->Viewports.Empty();
    Canvas->RemoveFromRoot();
    Engine->Client = nullptr;
}
