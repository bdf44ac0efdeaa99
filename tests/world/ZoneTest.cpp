// Zones and physics volumes, the level info's natives, owner, base and
// touch changes.
#include <gtest/gtest.h>

#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// The boxes leave a gap of 100 along x. The tests use (50, 50, 50) for zone one, (250, 50, 50) for
// zone two and (-50, 0, 0) for a place outside both, which counts as zone 0.
const FBox ZoneOne(FVector(0, 0, 0), FVector(100, 100, 100));
const FBox ZoneTwo(FVector(200, 0, 0), FVector(300, 100, 100));

} // namespace

TEST(Zones, EventsOnlyWhenTheZoneChanges)
{
    FLevelFixture F;
    AZoneInfo* One = F.AddZone(1, ZoneOne);
    ALevelTestActor* A = F.Spawn(FVector(-50, 0, 0));
    // Outside the added zones, the level info itself serves as the zone.
    ASSERT_EQ(A->Region.Zone, F.Info);
    GLevelEvents.clear();
    A->SetZone(0, 0);
    // The second argument forces the update. Even then nothing is sent, because the zone found is
    // the one the actor already has.
    A->SetZone(0, 1);
    EXPECT_TRUE(GLevelEvents.empty());

    A->Location = FVector(50, 50, 50);
    A->SetZone(0, 0);
    // The order is part of the check: the old zone hears of the leaving first, then the actor of
    // its change, then the new zone of the arrival.
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{Named(F.Info, "ActorLeaving", A), Named(A, "ZoneChange", One),
                                                      Named(One, "ActorEntered", A)}));
    EXPECT_EQ(A->Region.ZoneNumber, 1);

    // A test update is quiet.
    GLevelEvents.clear();
    A->Location = FVector(-50, 0, 0);
    A->SetZone(1, 0);
    EXPECT_TRUE(GLevelEvents.empty());
    // Quiet does not mean without effect: the region has moved back to the level info although no
    // event was sent.
    EXPECT_EQ(A->Region.Zone, F.Info);
}

TEST(Zones, RemovedByZoneOnlyFromZoneZero)
{
    FLevelFixture F;
    AZoneInfo* One = F.AddZone(1, ZoneOne);
    AZoneInfo* Two = F.AddZone(2, ZoneTwo);
    One->bRemoveNewcomers = 1;
    Two->bRemoveNewcomers = 1;
    struct FCase
    {
        const char* What;
        FVector From, To;
        UBOOL bForce, bRemoved;
    } Cases[] = {
        {"from zone 0", FVector(-50, 0, 0), FVector(50, 50, 50), 0, 1},
        {"between numbered zones", FVector(250, 50, 50), FVector(50, 50, 50), 0, 0},
        {"forced refresh", FVector(-50, 0, 0), FVector(50, 50, 50), 1, 0},
    };
    // All three moves end in zone one, which removes newcomers. The actor is deleted when it comes
    // from zone 0 by an ordinary update; coming from zone two, or with the update forced, it
    // stays.
    for (const FCase& Case : Cases)
    {
        ALevelTestActor* A = F.Spawn(Case.From);
        // Set after the spawn, so that the move below is what gets judged and not the placement,
        // which in the second case is already inside a removing zone.
        A->bRemovedByZone = 1;
        A->Location = Case.To;
        A->SetZone(0, Case.bForce);
        EXPECT_EQ(A->bDeleteMe, Case.bRemoved) << Case.What;
        // The region is checked for survivors alone, which leaves open what it holds in a deleted
        // actor.
        if (!Case.bRemoved)
        {
            EXPECT_EQ(A->Region.Zone, One) << Case.What;
        }
    }
}

TEST(Zones, LevelInfoAndVolumesKeepTheirOwn)
{
    FLevelFixture F;
    F.AddZone(1, ZoneOne);
    // The region is wiped and the info placed inside zone one. The level info must still end up as
    // its own zone with no leaf, which a search by location would not give.
    F.Info->Region = FPointRegion(nullptr);
    F.Info->Location = FVector(50, 50, 50);
    F.Info->SetZone(0, 0);
    EXPECT_EQ(F.Info->Region.Zone, F.Info);
    EXPECT_EQ(F.Info->Region.iLeaf, INDEX_NONE);

    APhysicsVolume* Volume = F.AddVolume(5, ZoneOne);
    EXPECT_EQ(Volume->PhysicsVolume, Volume);
    // The volume is its own physics volume, but unlike the level info it takes its zone from where
    // it stands.
    EXPECT_EQ(Volume->Region.ZoneNumber, 1);
}

TEST(Volumes, DefaultVolumeAndPriorities)
{
    FLevelFixture F;
    APhysicsVolume* Default = F.Info->GetDefaultPhysicsVolume();
    // The second call must return the volume of the first instead of making another.
    EXPECT_EQ(F.Info->GetDefaultPhysicsVolume(), Default);
    // The very low priority makes it a fallback: the volumes with priorities 1 and 2 added below
    // win over it wherever they contain the point.
    EXPECT_EQ(Default->Priority, -1000000);
    // Destroying it is refused, signalled by 0, since searches that find no other volume end with
    // it.
    EXPECT_EQ(F.Level->DestroyActor(Default), 0);

    APhysicsVolume* Low = F.AddVolume(1, ZoneOne);
    APhysicsVolume* High = F.AddVolume(2, ZoneOne);
    // Both volumes contain the point and priority 2 beats 1. At x = 500 neither does, so the
    // default answers.
    EXPECT_EQ(F.Info->GetPhysicsVolume(FVector(50, 50, 50), nullptr, 0), High);
    EXPECT_EQ(F.Info->GetPhysicsVolume(FVector(500, 50, 50), nullptr, 0), Default);

    // Built once: a volume spawned later is found only by touch.
    APhysicsVolume* Later = F.AddVolume(3, ZoneOne);
    // Later has priority 3 and contains the point, yet High still wins, because the list was built
    // by the first search above.
    EXPECT_EQ(F.Info->GetPhysicsVolume(FVector(50, 50, 50), nullptr, 0), High);
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>(FVector(-50, 0, 0));
    // The entries are put straight into the pawn's array. That touches one side and sends no
    // events, which is enough for a search that reads this list.
    Pawn->Touching.AddItem(Later);
    Pawn->Touching.AddItem(Low);
    EXPECT_EQ(F.Info->GetPhysicsVolume(FVector(50, 50, 50), Pawn, 1), Later);

    // Equal priority never replaces the actor's current volume.
    APhysicsVolume* Equal = F.AddVolume(3, ZoneOne);
    Pawn->Touching.Empty();
    Pawn->Touching.AddItem(Equal);
    // Later is no longer touched but is still the pawn's current volume. Equal has the same
    // priority 3, and a tie keeps the current one, so a pawn in overlapping volumes does not flip
    // between them.
    Pawn->PhysicsVolume = Later;
    EXPECT_EQ(F.Info->GetPhysicsVolume(FVector(50, 50, 50), Pawn, 1), Later);
}

TEST(Volumes, DestroyedVolumesLeaveTheSearch)
{
    FLevelFixture F;
    APhysicsVolume* Default = F.Info->GetDefaultPhysicsVolume();
    APhysicsVolume* Low = F.AddVolume(1, ZoneOne);
    APhysicsVolume* Mid = F.AddVolume(2, ZoneOne);
    APhysicsVolume* High = F.AddVolume(3, ZoneOne);
    const FVector Inside(50, 50, 50);
    // This first search also builds the list, so the volumes destroyed below are ones already
    // linked into it.
    EXPECT_EQ(F.Info->GetPhysicsVolume(Inside, nullptr, 0), High);

    // A destroyed volume no longer governs, and once freed the search never
    // walks through it (head, middle and tail of the list).
    EXPECT_EQ(F.Level->DestroyActor(Mid), 1);
    EXPECT_EQ(F.Info->GetPhysicsVolume(Inside, nullptr, 0), High);
    EXPECT_EQ(F.Level->DestroyActor(High), 1);
    // High and Mid are destroyed but not yet freed. The search has to pass over them now and again
    // after the clean-up, when their memory is gone.
    EXPECT_EQ(F.Info->GetPhysicsVolume(Inside, nullptr, 0), Low);
    F.Level->CleanupDestroyed(1);
    EXPECT_EQ(F.Info->GetPhysicsVolume(Inside, nullptr, 0), Low);
    EXPECT_EQ(F.Level->DestroyActor(Low), 1);
    F.Level->CleanupDestroyed(1);
    EXPECT_EQ(F.Info->GetPhysicsVolume(Inside, nullptr, 0), Default);
    // Nothing but the default remains, and its next pointer is null, so no link to a freed volume
    // is left at either end.
    EXPECT_EQ(F.Info->PhysicsVolumeList, Default);
    EXPECT_EQ(Default->NextPhysicsVolume, nullptr);
}

TEST(Volumes, PawnsSearchPlainActorsTakeTheDefault)
{
    FLevelFixture F;
    APhysicsVolume* Water = F.AddVolume(10, ZoneOne);
    ALevelTestActor* A = F.Spawn(FVector(50, 50, 50));
    // The actor stands inside the water, yet takes the level's own volume: its spawn does not
    // search by location.
    EXPECT_EQ(A->PhysicsVolume, F.Info->PhysicsVolume);
    // The pawn starts outside, so that the move and SetZone below bring it into the water and send
    // the events.
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>(FVector(-50, 0, 0));
    GLevelEvents.clear();
    Pawn->Location = FVector(50, 50, 50);
    Pawn->SetZone(0, 0);
    EXPECT_EQ(Pawn->PhysicsVolume, Water);
    // Same order as for zones: the volume left, the pawn, then the volume entered.
    const std::vector<std::string> Expected = {
        Named(F.Info->PhysicsVolume, "PawnLeavingVolume", Pawn), Named(Pawn, "PhysicsVolumeChange", Water),
        Named(Water, "PawnEnteredVolume", Pawn)};
    EXPECT_EQ(LevelEventsWith("Volume"), Expected);

    // SetVolumes: touching without events, the higher priority wins.
    ALevelTestActor* B = F.Spawn(FVector(50, 50, 50));
    B->bCollideActors = 1;
    GLevelEvents.clear();
    B->SetVolumes();
    // The actor of the same class at the same place was given the default at spawn. SetVolumes
    // does search for it, and priority 10 beats the default's -1000000.
    EXPECT_EQ(B->PhysicsVolume, Water);
    // A touch is kept in both actors' lists, so both sides are checked.
    EXPECT_TRUE(B->Touching.ContainsItem(Water));
    EXPECT_TRUE(Water->Touching.ContainsItem(B));
    EXPECT_TRUE(GLevelEvents.empty());
}

TEST(LevelInfoNatives, SoundAudibility)
{
    FLevelFixture F;
    ALevelInfo* Info = F.Info;
    // One bit per zone: zone 3 is linked to zone 40 alone. The cast comes before the shift because
    // a plain int has no bit 40.
    Info->LinkedZones[3] = (QWORD)1 << 40;
    struct FCase
    {
        INT A, B;
        UBOOL Expected;
    } Cases[] = {{5, 5, 1}, {3, 40, 1}, {3, 41, 0}, {40, 3, 0}, {100, 100, 1}, {3, 64, 0}, {64, 3, 0}, {-1, 3, 0}};
    // The same number on both sides is audible even at 100, outside the mask. Otherwise both
    // numbers must lie in 0 to 63, the bits of a QWORD. Links run one way: 3 to 40 is set, while
    // 40 to 3 reads zone 40's empty mask.
    for (const FCase& Case : Cases)
        EXPECT_EQ(Info->IsSoundAudibleFromZone(Case.A, Case.B), Case.Expected) << Case.A << "," << Case.B;

    // Through the native, with its two arguments read from the frame.
    FScriptAssembler Code;
    // The bytecode holds the two constants in argument order and then the token that ends the
    // parameter list. The native must take 3 and 40 from it, the pair found audible above.
    Code.Token(EX_IntConst).Int(3).Token(EX_IntConst).Int(40).Token(EX_EndFunctionParms);
    FFrame Stack(Info);
    Stack.Code = Code.Code.data();
    UBOOL Result = 0;
    Info->execIsSoundAudibleFromZone(Stack, &Result);
    EXPECT_TRUE(Result);
}

TEST(LevelInfoNatives, SoundBanksNeedAnAudioSubsystem)
{
    FLevelFixture F;
    BYTE Finish[] = {EX_EndFunctionParms, EX_Nothing};
    BYTE Bank[] = {EX_ByteConst, 1, EX_EndFunctionParms, EX_Nothing};
    // Each call gets a new frame that starts at the first byte, so the same byte array can be run
    // several times.
    auto Run = [&](void (ALevelInfo::*Native)(FFrame&, void*), BYTE* Code) {
        FFrame Stack(F.Info);
        Stack.Code = Code;
        (F.Info->*Native)(Stack, nullptr);
    };
    // Without an engine or audio nothing happens.
    Run(&ALevelInfo::execSetBankSound, Bank);
    Run(&ALevelInfo::execFinalizeLoading, Finish);
    URecordingAudio* Audio = (URecordingAudio*)UObject::StaticConstructObject(URecordingAudio::StaticClass());
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    F.Level->Engine = Engine;
    // Now there is an engine but its Audio is still null, the second case in which the call must
    // do nothing.
    Run(&ALevelInfo::execSetBankSound, Bank);
    Engine->Audio = Audio;
    Run(&ALevelInfo::execSetBankSound, Bank);
    Run(&ALevelInfo::execFinalizeLoading, Finish);
    // Of the three SetBankSound calls and two FinalizeLoading calls, just those made with audio in
    // place appear, and in call order.
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"SetBankInfo 1", "CleanUp"}));
    // The level holds a plain pointer to the engine, so it is cleared before the delete and the
    // fixture's tear-down cannot reach a freed object.
    F.Level->Engine = nullptr;
    delete Engine;
    delete Audio;
}

TEST(LevelInfoNatives, ResetLevelRebuildsTheSkyList)
{
    FLevelFixture F;
    UNullClient* Client = NewBareObject<UNullClient>("Client");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("Viewport");
    ULevelTestInput* Input = NewBareObject<ULevelTestInput>("Input");
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    Engine->Client = Client;
    Client->Viewports.AddItem(Viewport);
    Viewport->Input = Input;
    F.Level->Engine = Engine;
    F.Info->ResetPending = 1;
    // Put into both lists by hand, to prove that the reset empties them and does not merely add to
    // them.
    ALevelTestActor* Stale = F.Spawn();
    F.Level->RenderActors.AddItem(Stale);
    F.Level->SkyZoneActors.AddItem(Stale);

    // No sky zone: empty lists; no viewing actor: input untouched.
    F.Info->ResetLevelInNative();
    EXPECT_EQ(F.Info->ResetPending, 0);
    EXPECT_EQ(g_bInitialFadeFromBlack, 1);
    EXPECT_EQ(F.Level->SkyZoneActors.Num(), 0);
    EXPECT_EQ(F.Level->RenderActors.Num(), 0);
    EXPECT_EQ(Input->Resets, 0);
    // The viewport is marked even without a viewing actor; the input reset is the part that
    // depends on one.
    EXPECT_EQ(Viewport->bLevelReset, 1);

    ASkyZoneInfo* Sky = F.Spawn<ASkyZoneInfo>();
    Sky->Region.ZoneNumber = 7;
    ALevelTestActor* First = F.Spawn();
    ALevelTestActor* Second = F.Spawn();
    ALevelTestActor* Hidden = F.Spawn();
    ALevelTestActor* Elsewhere = F.Spawn();
    // Hidden shares the sky's zone but is not made renderable, and Elsewhere is renderable but not
    // put in zone 7. Each fails one condition, so the list shows that both are needed.
    for (ALevelTestActor* A : {First, Second, Hidden})
        A->Region.ZoneNumber = 7;
    First->bRenderable = Second->bRenderable = Elsewhere->bRenderable = 1;
    // With an actor set, the second reset reaches the input, and its count goes from 0 to 1.
    Viewport->Actor = (APlayerController*)Stale;
    F.Info->ResetLevelInNative();
    EXPECT_EQ(F.Level->SkyZoneActors.Num(), 2);
    // The later spawn comes first: the list runs against the order of spawning.
    EXPECT_EQ(F.Level->SkyZoneActors(0), Second);
    EXPECT_EQ(F.Level->SkyZoneActors(1), First);
    EXPECT_EQ(Input->Resets, 1);
    F.Level->Engine = nullptr;
    delete Engine;
}

TEST(LevelInfo, PostLoadClearsVisionUnlessASavedGame)
{
    FLevelFixture F;
    for (UBOOL Savegame : {0, 1})
    {
        GIsSavegame = Savegame;
        F.Info->bNightVisionPlayer0 = F.Info->bNightVisionPlayer1 = 1;
        F.Info->bHeatVisionPlayer0 = F.Info->bHeatVisionPlayer1 = 1;
        F.Info->PostLoad();
        // The loop value is also the expected value: cleared to 0 in an ordinary load, left at 1
        // in a saved game.
        EXPECT_EQ(F.Info->bNightVisionPlayer0, (DWORD)Savegame);
        EXPECT_EQ(F.Info->bNightVisionPlayer1, (DWORD)Savegame);
        EXPECT_EQ(F.Info->bHeatVisionPlayer0, (DWORD)Savegame);
        EXPECT_EQ(F.Info->bHeatVisionPlayer1, (DWORD)Savegame);
        // PostLoad leaves its mark on the object, so it is taken off for the second pass to start
        // like the first.
        F.Info->ClearFlags(OF_PostLoadRouted);
    }
    // A global, put back so that later tests do not run as if loading a saved game.
    GIsSavegame = 0;
}

TEST(Relations, OwnerBaseAndTouch)
{
    FLevelFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* B = F.Spawn();
    ALevelTestActor* C = F.Spawn();
    GLevelEvents.clear();
    A->SetOwner(B);
    // Setting the same owner again is not skipped: the owner loses the child and gains it once
    // more, hence three events.
    A->SetOwner(B);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{Named(B, "GainedChild", A), Named(B, "LostChild", A),
                                                      Named(B, "GainedChild", A)}));
    EXPECT_TRUE(A->bNetUpdatePending);

    // Bases: no loops, nothing for the same base, world geometry keeps no list.
    A->SetBase(B);
    B->SetBase(C);
    GLevelEvents.clear();
    // A stands on B and B on C, so C on A would close a ring. The call is refused without an event
    // and C keeps no base.
    C->SetBase(A);
    A->SetBase(B);
    EXPECT_EQ(C->Base, nullptr);
    EXPECT_TRUE(GLevelEvents.empty());
    C->bWorldGeometry = 1;
    A->SetBase(C);
    EXPECT_EQ(A->Base, C);
    EXPECT_FALSE(B->Attached.ContainsItem(A));
    // B was attached before C became world geometry and stays listed. A was based on it afterwards
    // and is not added, and C gets no attach event.
    EXPECT_EQ(C->Attached.Num(), 1); // B only
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{Named(B, "Detach", A), Named(A, "BaseChange")}));

    // Ending a touch: both sides told, this side only when asked.
    A->Touching.AddItem(B);
    B->Touching.AddItem(A);
    GLevelEvents.clear();
    // With 1 the actor that ends the touch hears nothing itself, but both lists are still cleared.
    // With 0 it is told first and the other after it.
    A->EndTouch(B, 1);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{Named(B, "UnTouch", A)});
    EXPECT_TRUE(A->Touching.Num() == 0 && B->Touching.Num() == 0);
    A->Touching.AddItem(B);
    B->Touching.AddItem(A);
    GLevelEvents.clear();
    A->EndTouch(B, 0);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{Named(A, "UnTouch", B), Named(B, "UnTouch", A)}));
}

TEST(Relations, FindBaseAfterSpawn)
{
    FLevelFixture F;
    ALevelTestActor* Floor = F.Spawn();
    // The base is looked for during the spawn, so the switches have to be in the class defaults;
    // setting them on the new actor would come too late.
    AActor* Defaults = (AActor*)ALevelTestActor::StaticClass()->GetDefaultObject();
    Defaults->bCollideWorld = 1;
    Defaults->bShouldBaseAtStartup = 1;
    // The test level answers the line check with a hit on Floor, so no real geometry is needed.
    F.Level->bLineBlocked = 1;
    F.Level->LineHitActor = Floor;
    ALevelTestActor* A = F.Spawn();
    // The defaults are restored before the ASSERT, which could otherwise leave the test and pass
    // the changed defaults on to later ones.
    Defaults->bCollideWorld = 0;
    Defaults->bShouldBaseAtStartup = 0;
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Base, Floor);
}

TEST(ErrorChecks, ZoneDropsLostProjectors)
{
    FLevelFixture F;
    AZoneInfo* Zone = F.AddZone(1, ZoneOne);
    ALevelTestActor* Live = F.Spawn();
    ALevelTestActor* Gone = F.Spawn();
    Gone->bDeleteMe = 1;
    // Null and the actor marked for deletion must go. The live one is listed twice and both
    // entries stay, so the check drops lost entries but does not merge duplicates.
    for (AActor* P : {(AActor*)nullptr, (AActor*)Live, (AActor*)Gone, (AActor*)Live})
        Zone->LightProjectors.AddItem(reinterpret_cast<AKvLightProjector*>(P));
    Zone->CheckForErrors();
    ASSERT_EQ(Zone->LightProjectors.Num(), 2);
    EXPECT_EQ(reinterpret_cast<AActor*>(Zone->LightProjectors(0)), Live);
    // The mark was set by hand without destroying the actor, so it is taken back before the
    // fixture is torn down.
    Gone->bDeleteMe = 0;
    Zone->LightProjectors.Empty();
}
