// The level record: tick-group membership, the archive, collision on and
// off, audibility and the noise tables.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/RecordArchive.h"

namespace
{
// An actor of Class in the level's list, not spawned (no events).
template <class T>
T* Place(FLevelFixture& F, AActor* Owner = nullptr, UClass* Class = T::StaticClass())
{
    T* Actor = (T*)UObject::StaticConstructObject(Class, F.Level->GetOuter());
    // AddActor looks at the owner when it picks a group, so this has to be set before that call.
    Actor->Owner = Owner;
    Actor->XLevel = F.Level;
    Actor->Level = F.Info;
    // Being in the list also hands the actor to the fixture, whose destructor deletes it.
    F.Level->Actors.AddItem(Actor);
    return Actor;
}

// Sets the counters alone and leaves GroupActors as it is, so a test can steer the balance without
// creating controllers.
void SetControllers(ULevelBase* Level, BYTE Group0, BYTE Group1)
{
    Level->TickGroups[0].ControllerCount = Group0;
    Level->TickGroups[1].ControllerCount = Group1;
}
} // namespace

TEST(LevelGroups, AddActorPicksTheGroup)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    // Controllers balance on controller counts, a tie going to group 1.
    SetControllers(L, 3, 3);
    AActor* AI = Place<ALevelTestAI>(F);
    L->AddActor(AI, 7);
    EXPECT_EQ(AI->TickGroupIndex, 1);
    EXPECT_EQ(L->TickGroups[1].ControllerCount, 4);
    // Group 0 now has the lower controller count, 2 against 3, and gets the next controller.
    SetControllers(L, 2, 3);
    AActor* AI2 = Place<ALevelTestAI>(F);
    L->AddActor(AI2, 8);
    EXPECT_EQ(AI2->TickGroupIndex, 0);
    EXPECT_EQ(L->TickGroups[0].GroupActors.Num(), 1);
    // The group stores the index passed to AddActor, not the actor.
    EXPECT_EQ(L->TickGroups[0].GroupActors(0), 8);

    // Two levels below the AI controller class: group 2.
    AActor* Sub = Place<ALevelTestSubAI>(F);
    L->AddActor(Sub, 9);
    EXPECT_EQ(Sub->TickGroupIndex, 2);

    // A non-controller of the AI class name balances on member counts: group
    // 0 has 1 member, group 1 has 1 -> tie -> 1; then group 0 is emptier.
    AActor* Info = Place<AKvAIControllerInfo>(F);
    L->AddActor(Info, 10);
    EXPECT_EQ(Info->TickGroupIndex, 1);
    // The same actor is added again and its group index overwritten. Group 1 now holds 7 and 10
    // while group 0 holds just 8, so group 0 wins.
    L->AddActor(Info, 11);
    EXPECT_EQ(Info->TickGroupIndex, 0);

    // Owned actors follow the owner, even an AI controller.
    AActor* Owned = Place<ALevelTestAI>(F, AI2);
    // The controller counts stand at 3 and 3 after AI2, a tie that would send a controller without
    // an owner to group 1. Landing in 0 shows that the owner decides.
    L->AddActor(Owned, 12);
    EXPECT_EQ(Owned->TickGroupIndex, 0);
}

TEST(LevelGroups, OwnerMarkersResolve)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    AActor* Owner = Place<ALevelTestActor>(F);
    struct FCase
    {
        // Owner groups 0 and 2 are copied. The marker 3 means the emptier of groups 0 and 1, and
        // values outside the known range, here -1 and 7, fall back to group 2.
        INT OwnerGroup, Expected;
    } Cases[] = {{0, 0}, {2, 2}, {3, 1}, {-1, 2}, {7, 2}};
    for (const FCase& Case : Cases)
    {
        Owner->TickGroupIndex = Case.OwnerGroup;
        AActor* Actor = Place<ALevelTestActor>(F, Owner);
        // Group 0 holds more members than group 1: the emptier is 1.
        L->TickGroups[0].GroupActors.AddItem(99);
        // Two entries per pass keep group 0 ahead: at the third case it holds seven (six of these
        // and the first case's actor) against none in group 1, so marker 3 gives 1.
        L->TickGroups[0].GroupActors.AddItem(99);
        L->AddActor(Actor, 1);
        EXPECT_EQ(Actor->TickGroupIndex, Case.Expected) << Case.OwnerGroup;
    }
}

TEST(LevelGroups, MoveGroupActorKeepsTheOldIndex)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    AActor* AI = Place<ALevelTestAI>(F);
    SetControllers(L, 0, 0);
    L->AddActor(AI, 5);
    ASSERT_EQ(AI->TickGroupIndex, 1);
    // Arguments are the actor, its index, the group it leaves and the group it joins.
    L->MoveGroupActor(AI, 5, 1, 0);
    EXPECT_EQ(AI->TickGroupIndex, 0);
    EXPECT_EQ(L->TickGroups[1].ControllerCount, 0);
    EXPECT_EQ(L->TickGroups[0].ControllerCount, 1);
    // The count has moved, but the entry in the old group's list stays, so both lists now hold
    // index 5.
    EXPECT_EQ(L->TickGroups[1].GroupActors.Num(), 1);
    EXPECT_EQ(L->TickGroups[0].GroupActors.Num(), 1);
    // From the marker 3 no count shrinks.
    L->MoveGroupActor(AI, 5, 3, 1);
    // The actor was last in group 0, yet that count stays at 1 because the group to leave was
    // given as 3. Group 1 still gains one.
    EXPECT_EQ(L->TickGroups[0].ControllerCount, 1);
    EXPECT_EQ(L->TickGroups[1].ControllerCount, 1);
}

namespace
{
// Bytes of a level saved with the given licensee version.
TArray<BYTE> SaveLevel(ULevel* Level, INT Licensee = 21)
{
    // Writes through the level's own Serialize, so the tests can patch real bytes at known offsets
    // and load them again.
    FRecordVersions V;
    V.Licensee = Licensee;
    FRecordWriter Writer(V);
    Level->Serialize(Writer);
    return Writer.Bytes;
}

INT ReadInt(const TArray<BYTE>& Bytes, INT Offset)
{
    INT Value;
    // Copied rather than read through an INT pointer, as the offset need not be aligned. Offset +
    // 4 must not pass the end of the array.
    memcpy(&Value, &Bytes(Offset), 4);
    return Value;
}
} // namespace

TEST(LevelArchive, RoundTripsTheActorListAndMaps)
{
    FLevelFixture F;
    AActor* A = Place<ALevelTestActor>(F);
    // An empty slot has to survive the trip, as the loaded list must keep its length and
    // positions.
    F.Level->Actors.AddItem(nullptr);
    F.Level->TimeSeconds = 42.0f;
    F.Level->TravelInfo.Set(FString("Player"), FString("Class=X"));
    F.Level->LevelStrings.Set(FString("Key"), FString("Value"));
    TArray<BYTE> Bytes = SaveLevel(F.Level);

    ULevel* Loaded = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    FRecordReader Reader(Bytes);
    // References come back as the same live objects, so both levels point at the same actors and
    // model.
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    ASSERT_EQ(Loaded->Actors.Num(), 3);
    EXPECT_EQ(Loaded->Actors(0), F.Info);
    EXPECT_EQ(Loaded->Actors(1), A);
    EXPECT_EQ(Loaded->Actors(2), nullptr);
    EXPECT_EQ(Loaded->Model, F.Model);
    // Saved as 42 but not carried over: a loaded level starts at time zero.
    EXPECT_EQ(Loaded->TimeSeconds, 0.0f);
    ASSERT_NE(Loaded->TravelInfo.Find(FString("Player")), nullptr);
    ASSERT_NE(Loaded->LevelStrings.Find(FString("Key")), nullptr);
    // Ending exactly at the last byte shows that reading and writing agree on the layout.
    EXPECT_EQ(Reader.Offset, Bytes.Num());
    delete Loaded;

    // Below licensee version 13 the second map is not stored.
    const TArray<BYTE> Old = SaveLevel(F.Level, 12);
    EXPECT_LT(Old.Num(), Bytes.Num());
    FRecordVersions V12;
    // The reader needs the version the bytes were written with, or it would look for a map that is
    // not in them.
    V12.Licensee = 12;
    ULevel* LoadedOld = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    FRecordReader OldReader(Old, V12);
    LoadedOld->Serialize(OldReader);
    EXPECT_FALSE(OldReader.ErrorFlag);
    EXPECT_EQ(LoadedOld->LevelStrings.Find(FString("Key")), nullptr);
    EXPECT_EQ(OldReader.Offset, Old.Num());
    delete LoadedOld;
}

TEST(LevelArchive, CountStoredTwiceSecondIgnored)
{
    FLevelFixture F;
    Place<ALevelTestActor>(F);
    TArray<BYTE> Bytes = SaveLevel(F.Level);
    // The object part of a class without properties is its "None" name.
    FRecordWriter Header;
    F.Level->UObject::Serialize(Header);
    // Saving the object part by itself measures where the level's own data begins: the count at
    // At, its repeat at At + 4, then the actor references from At + 8.
    const INT At = Header.Bytes.Num();
    EXPECT_EQ(ReadInt(Bytes, At), 2);
    EXPECT_EQ(ReadInt(Bytes, At + 4), 2);
    const INT Junk = 123456;
    // Spoils the repeat alone. The load must still give two actors, the level info and the placed
    // one.
    memcpy(&Bytes(At + 4), &Junk, 4);
    ULevel* Loaded = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    FRecordReader Reader(Bytes);
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Loaded->Actors.Num(), 2);
    delete Loaded;
}

TEST(LevelArchive, DamagedActorListsFailTheLoad)
{
    FLevelFixture F;
    AActor* A = Place<ALevelTestActor>(F);
    const TArray<BYTE> Good = SaveLevel(F.Level);
    FRecordWriter Header;
    F.Level->UObject::Serialize(Header);
    const INT At = Header.Bytes.Num();
    struct FCase
    {
        const char* What;
        INT Count;
        // A null Slot0 means that just the count is damaged. The third case keeps the right count
        // of 2 and puts an ordinary actor where the level info belongs.
        UObject* Slot0;
    } Cases[] = {
        {"negative count", -1, nullptr},
        {"count past the end", 0x100000, nullptr},
        {"slot 0 no level info", 2, A},
        {"no actors", 0, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh copy per case, so damage from one does not carry into the next.
        TArray<BYTE> Bytes = Good;
        memcpy(&Bytes(At), &Case.Count, 4);
        if (Case.Slot0)
        {
            // A reference takes four bytes in these records, so the address is cut to a DWORD
            // before it replaces slot 0.
            const DWORD Ref = (DWORD)(uintptr_t)Case.Slot0;
            memcpy(&Bytes(At + 8), &Ref, 4);
        }
        ULevel* Loaded = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
        FRecordReader Reader(Bytes);
        Loaded->Serialize(Reader);
        EXPECT_TRUE(Reader.CriticalErrorFlag) << Case.What;
        // A failed load must leave an empty list, not a partly filled one.
        EXPECT_EQ(Loaded->Actors.Num(), 0) << Case.What;
        delete Loaded;
    }
}

TEST(LevelArchive, ReferenceWalkSeesTheSkyZoneActors)
{
    FLevelFixture F;
    AActor* A = Place<ALevelTestActor>(F);
    F.Level->SkyZoneActors.AddItem(A);
    FReferenceCollector Collector;
    F.Level->Serialize(Collector);
    // Two sightings: one through Actors, where Place put it, and one through SkyZoneActors.
    EXPECT_EQ(std::count(Collector.References.begin(), Collector.References.end(), (UObject*)A), 2);
}

TEST(LevelCollision, HashFollowsTheSwitch)
{
    FCollisionFixture F;
    // The fixture starts with collision on. Turning it off first lets the test place actors before
    // the hash exists, so the next switch has to pick them up from the list.
    F.Level->SetActorCollision(0);
    AActor* Colliding = Place<ALevelTestActor>(F);
    Colliding->bCollideActors = 1;
    AActor* Plain = Place<ALevelTestActor>(F);
    F.Level->SetActorCollision(1);
    ASSERT_NE(F.Level->Hash, nullptr);
    FCollisionHashBase* Hash = F.Level->Hash;
    EXPECT_EQ(Colliding->OctreeNodes.Num(), 1);
    EXPECT_EQ(Plain->OctreeNodes.Num(), 0);
    F.Level->SetActorCollision(1);
    // Switching on twice keeps the existing hash; a new one would lose track of the actors already
    // in it.
    EXPECT_EQ(F.Level->Hash, Hash);
    F.Level->SetActorCollision(0);
    EXPECT_EQ(F.Level->Hash, nullptr);
    EXPECT_EQ(Colliding->OctreeNodes.Num(), 0);
}

TEST(LevelSound, RadiusMultiplierAndAudibility)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    struct FCase
    {
        BYTE Distance;
        FLOAT Expected;
    } Cases[] = {{0, 1.0f}, {1, 0.85f}, {2, 0.522f}, {3, 0.232f}, {255, 0.0f}};
    for (const FCase& Case : Cases)
    {
        L->ZoneDistance[4][9] = Case.Distance;
        EXPECT_NEAR(L->CalculateRadiusMultiplier(4, 9), Case.Expected, 0.001f) << (INT)Case.Distance;
    }
    // Zone numbers outside 0 to 127 give silence instead of reading beyond the table.
    EXPECT_EQ(L->CalculateRadiusMultiplier(-1, 0), 0.0f);
    EXPECT_EQ(L->CalculateRadiusMultiplier(0, 128), 0.0f);

    const FVector A(0, 0, 0), B(100, 0, 0);
    EXPECT_TRUE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_BSP));
    EXPECT_TRUE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_StaticMeshes));
    // A wall between them.
    F.AddSolid(FBox(FVector(40, -50, -50), FVector(60, 50, 50)));
    F.Level->bLineBlocked = 1;
    // OCCLUSION_None and the value 5 ignore the wall, while the three modes after them are stopped
    // by it.
    EXPECT_TRUE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_None));
    EXPECT_TRUE(L->IsAudibleAt(A, B, nullptr, (ESoundOcclusion)5));
    EXPECT_FALSE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_Default));
    EXPECT_FALSE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_BSP));
    EXPECT_FALSE(L->IsAudibleAt(A, B, nullptr, OCCLUSION_StaticMeshes));
    // The wall begins at x = 40 and this line runs along x = 0, so it stays audible although
    // bLineBlocked is still set.
    EXPECT_TRUE(L->IsAudibleAt(A, FVector(0, 100, 0), nullptr, OCCLUSION_BSP));
}

TEST(LevelNoise, TablesFollowTheRandomSequence)
{
    appRandInit(7);
    FPerlinNoise First;
    // Constructing the tables draws from the random sequence, so the seed must be set again to get
    // equal tables.
    appRandInit(7);
    FPerlinNoise Second;
    EXPECT_EQ(memcmp(&First, &Second, sizeof(FPerlinNoise)), 0);

    std::vector<INT> Seen(FPerlinNoise::BASE, 0);
    for (INT i = 0; i < FPerlinNoise::BASE; i++)
    {
        Seen[First.Permutation[i]]++;
        const FLOAT* G = First.Gradient3[i];
        const FLOAT Len = std::sqrt(G[0] * G[0] + G[1] * G[1] + G[2] * G[2]);
        // A gradient has unit length unless its random vector was zero, which cannot be
        // normalised.
        EXPECT_TRUE(std::fabs(Len - 1.0f) < 1e-4f || Len == 0.0f) << i;
        EXPECT_GE(First.Gradient1[i], -1.0f);
        EXPECT_LT(First.Gradient1[i], 1.0f);
    }
    // If each of the BASE values turns up exactly once, the table is a true permutation.
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), 1), FPerlinNoise::BASE);
    for (INT i = 0; i < FPerlinNoise::BASE + 2; i++)
    {
        // The start of the tables is repeated from index 256, with two entries beyond BASE: entry
        // 257 equals entry 1. A lookup can thus add a small offset without wrapping.
        EXPECT_EQ(First.Permutation[256 + i], First.Permutation[i]);
        EXPECT_EQ(First.Gradient2[256 + i][1], First.Gradient2[i][1]);
    }
}

TEST(LevelDetail, DetailChangeTellsTheGame)
{
    FLevelFixture F;
    // No game has been set on the level info here, so the mode must change without one to tell.
    F.Level->DetailChange(3);
    EXPECT_TRUE(F.Info->bHighDetailMode);
    AGameInfo* Game = Place<AGameInfo>(F);
    F.Info->Game = Game;
    GLevelEvents.clear();
    F.Level->DetailChange(2);
    EXPECT_FALSE(F.Info->bHighDetailMode);
    // The event goes to the game, not to the level info whose flag changed, and is the sole entry
    // since the log was cleared.
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(Game->GetName()) + ".DetailChange"});
}
