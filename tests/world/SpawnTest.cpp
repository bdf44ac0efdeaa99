// Spawning and destroying actors, the clean-up of destroyed actors and the
// viewport camera.
#include <gtest/gtest.h>

#include "core/XnMem.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "world/XnBulletTracer.h"
#include "world/XnController.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
// Whether the object at that table index is still allocated.
UBOOL Allocated(INT Index, const UObject* Object)
{
    // Only the stored pointer is compared and Object is never dereferenced, so this may be asked
    // about an actor that has been freed, as long as the index was read while the actor still
    // existed.
    return UObject::GObjObjects(Index) == Object;
}
} // namespace

// Each refusal has to come before the new actor takes a slot or receives an event, which is why
// the actor count and the event log are checked once at the end, after all six attempts.
TEST(Spawn, RefusedClassesGiveNull)
{
    FLevelFixture F;
    // SpawnActor takes its class flags from this default object. It is shared by everything that
    // uses the class, so a flag set on it here has to be put back before the test ends.
    AActor* Defaults = (AActor*)ALevelTestActor::StaticClass()->GetDefaultObject();
    const INT Before = F.Level->Actors.Num();
    EXPECT_EQ(F.Level->SpawnActor(nullptr), nullptr);
    EXPECT_EQ(F.Level->SpawnActor(AActor::StaticClass()->GetSuperClass()), nullptr);
    EXPECT_EQ(F.Level->SpawnActor(ULevelBase::StaticClass()), nullptr);
    EXPECT_EQ(F.Level->SpawnActor(UModel::StaticClass()), nullptr);
    Defaults->bStatic = 1;
    EXPECT_EQ(F.Spawn(), nullptr);
    // bStatic is cleared before bNoDelete is set, so that the second refusal can only come from
    // bNoDelete.
    Defaults->bStatic = 0;
    Defaults->bNoDelete = 1;
    EXPECT_EQ(F.Spawn(), nullptr);
    Defaults->bNoDelete = 0;
    EXPECT_EQ(F.Level->Actors.Num(), Before);
    EXPECT_TRUE(GLevelEvents.empty());
}

TEST(Spawn, StartUpEventsInOrder)
{
    FLevelFixture F;
    ALevelTestActor* A = F.Spawn(FVector(10, 20, 30));
    ASSERT_NE(A, nullptr);
    // The order matters to script: the actor's data is saved only after the three BeginPlay events
    // have had their chance to change it, and the initial state is entered last of all.
    const std::vector<std::string> Expected = {Named(A, "PreBeginPlay"), Named(A, "BeginPlay"),
                                               Named(A, "PostBeginPlay"), Named(A, "SaveAndResetData"),
                                               Named(A, "PostNetBeginPlay"), Named(A, "SetInitialState")};
    std::vector<std::string> Got;
    // The log also holds events of other receivers. Calling rfind with position 0 is a prefix
    // test, so only entries starting with this actor's name and a dot pass. Volume and zone change
    // events are left out because they depend on the zone look-up and not on the start-up
    // sequence.
    for (const std::string& E : GLevelEvents)
        if (E.rfind(std::string(A->GetName()) + ".", 0) == 0 && E.find("Volume") == std::string::npos &&
            E.find("ZoneChange") == std::string::npos)
            Got.push_back(E);
    EXPECT_EQ(Got, Expected);
    EXPECT_TRUE(F.Level->Actors.ContainsItem(A));
    EXPECT_EQ(A->Location, FVector(10, 20, 30));
    EXPECT_EQ(A->XLevel, F.Level);
    EXPECT_EQ(A->Level, F.Info);
    // No tag was passed to the spawn, so the actor gets its class name as its tag.
    EXPECT_EQ(A->Tag, ALevelTestActor::StaticClass()->GetFName());
    EXPECT_TRUE(A->GetFlags() & 0x1);
    // The first zone look-up made the default physics volume.
    ASSERT_NE(F.Info->PhysicsVolume, nullptr);
    EXPECT_EQ(A->PhysicsVolume, F.Info->PhysicsVolume);
    EXPECT_EQ(F.Info->PhysicsVolume->Priority, -1000000);
    // The flag must be set on the volume after it has been spawned. Were it on the class defaults,
    // SpawnActor would refuse the class, as RefusedClassesGiveNull shows.
    EXPECT_TRUE(F.Info->PhysicsVolume->bNoDelete);

    // A network client sends no "PostNetBeginPlay".
    F.Info->NetMode = 3;
    // The first actor's events are dropped here, so the searches below see only what the client
    // spawn sends.
    GLevelEvents.clear();
    F.Spawn();
    EXPECT_TRUE(LevelEventsWith("PostNetBeginPlay").empty());
    EXPECT_EQ(LevelEventsWith("SetInitialState").size(), 1u);
}

TEST(Spawn, DestroyedInBeginPlayGivesNull)
{
    FLevelFixture F;
    // The hook runs inside SpawnActor, while the actor is still starting up. The spawn has to look
    // at the actor again after the event, since going on would send PostBeginPlay to a destroyed
    // actor and hand it to the caller.
    GLevelEventHook = [&](UObject* Receiver, const std::string& Event) {
        if (Event == "BeginPlay")
            F.Level->DestroyActor((AActor*)Receiver);
    };
    EXPECT_EQ(F.Spawn(), nullptr);
    EXPECT_TRUE(LevelEventsWith("PostBeginPlay").empty());
}

TEST(Spawn, RolesAndPlacement)
{
    FLevelFixture F;
    AActor* Defaults = (AActor*)ALevelTestActor::StaticClass()->GetDefaultObject();
    Defaults->bLocalOnly = 1;
    Defaults->RemoteRole = ROLE_SimulatedProxy;
    // The last argument asks for a remotely owned actor, whose two roles are exchanged. bLocalOnly
    // drops the ROLE_SimulatedProxy default first, so the exchange leaves ROLE_None on this side
    // and ROLE_Authority on the other; the proxy role shows up in neither.
    AActor* Remote = F.Level->SpawnActor(ALevelTestActor::StaticClass(), NAME_None, FVector(0, 0, 0),
                                         FRotator(0, 0, 0), nullptr, 0, 1);
    Defaults->bLocalOnly = 0;
    Defaults->RemoteRole = 0;
    ASSERT_NE(Remote, nullptr);
    EXPECT_EQ(Remote->Role, ROLE_None);
    EXPECT_EQ(Remote->RemoteRole, ROLE_Authority);

    // A colliding template: the spot search moves it or refuses it.
    Defaults->bCollideWorld = 1;
    // The test level adds SpotMove to the requested place when the spot search runs, so a spawn
    // asked for at X 100 ends at X 105. An actor still at 100 would mean that the search was
    // skipped.
    F.Level->SpotMove = FVector(5, 0, 0);
    AActor* Moved = F.Spawn(FVector(100, 0, 0));
    ASSERT_NE(Moved, nullptr);
    EXPECT_EQ(Moved->Location, FVector(105, 0, 0));
    // From here on the search finds no room. The setting stays in force for the forced spawn and
    // for the network client case below, and both rely on it.
    F.Level->bSpotFree = 0;
    const INT Before = F.Level->Actors.Num();
    EXPECT_EQ(F.Spawn(FVector(100, 0, 0)), nullptr);
    EXPECT_EQ(F.Level->Actors.Num(), Before);
    // The sixth argument lets the spawn go ahead although the search failed. The search still runs
    // and its move is still applied, hence X 105 and not 100.
    AActor* Forced = F.Level->SpawnActor(ALevelTestActor::StaticClass(), NAME_None, FVector(100, 0, 0),
                                         FRotator(0, 0, 0), nullptr, 1);
    ASSERT_NE(Forced, nullptr);
    EXPECT_EQ(Forced->Location, FVector(105, 0, 0));
    Defaults->bCollideWorld = 0;

    // A network client skips the search for place-only collision.
    Defaults->bCollideWhenPlacing = 1;
    // bSpotFree is still 0, so a search would refuse this spawn. Getting an actor back therefore
    // proves that the client never searched.
    F.Info->NetMode = 3;
    EXPECT_NE(F.Spawn(), nullptr);
    Defaults->bCollideWhenPlacing = 0;

    // An encroaching spawn goes through the whole tear-down.
    F.Level->bEncroach = 1;
    // Encroachment is found only once the actor exists, so unlike the earlier refusals this one
    // has to destroy an actor that has already received events. Clearing the log first leaves
    // exactly one Destroyed to count.
    GLevelEvents.clear();
    EXPECT_EQ(F.Spawn(), nullptr);
    EXPECT_EQ(LevelEventsWith(".Destroyed").size(), 1u);
    EXPECT_TRUE(LevelEventsWith("PostBeginPlay").empty());
}

TEST(Spawn, NewlySpawnedOnlyDuringTheTick)
{
    FLevelFixture F;
    F.Spawn();
    EXPECT_EQ(F.Level->NewlySpawned, nullptr);
    // Spawning during a tick needs GEngineMem for the list of new actors. A nonzero ChunkBytes
    // means that the stack is already set up, and it must not be set up a second time.
    if (!GEngineMem.ChunkBytes)
        GEngineMem.Init(65536);
    FMemStackMark Mark(GEngineMem);
    F.Level->InTick = 1;
    AActor* A = F.Spawn();
    AActor* B = F.Spawn();
    ASSERT_NE(F.Level->NewlySpawned, nullptr);
    // New links go in at the head, so the list reads newest first: B, then A.
    EXPECT_EQ(F.Level->NewlySpawned->Actor, B);
    EXPECT_EQ(F.Level->NewlySpawned->Next->Actor, A);
    F.Level->InTick = 0;
    // The list head is dropped before the mark is popped. Popping gives the memory of the links
    // back, and the level would otherwise keep a pointer into it.
    F.Level->NewlySpawned = nullptr;
    Mark.Pop();
}

TEST(Spawn, TickGroupsOnceTheLevelIsPrepared)
{
    FLevelFixture F;
    AActor* Early = F.Spawn();
    EXPECT_EQ(F.Level->TickGroups[2].GroupActors.Num(), 0);
    // A nonzero iFirstDynamicActor is what tells the level that its tick groups are in use. Before
    // that a spawn is filed nowhere, which is why group 2 is still empty after Early.
    F.Level->iFirstDynamicActor = 1;
    // The parity decides which value of bTicked means that an actor has had its turn. Late is
    // spawned into the group being ticked with parity 1 and reads 0, while Early, spawned before
    // the change, keeps its 1.
    F.Level->TickGroups[2].Parity = 1;
    F.Level->CurrentTickGroup = 2;
    AActor* Late = F.Spawn();
    // A group stores positions in the Actors list, not pointers, and a new actor is added at the
    // end of its group.
    EXPECT_EQ(F.Level->TickGroups[2].GroupActors(F.Level->TickGroups[2].GroupActors.Num() - 1), F.Level->Actors.FindItem(Late));
    EXPECT_EQ(Late->bTicked, 0u);
    EXPECT_EQ(Early->bTicked, 1u);
}

TEST(Destroy, RefusalsAndRepeats)
{
    FLevelFixture F;
    ALevelTestActor* A = F.Spawn();
    // This time the flags are set on the instance and not on the class defaults, because
    // DestroyActor looks at the actor itself.
    A->bNoDelete = 1;
    EXPECT_EQ(F.Level->DestroyActor(A), 0);
    A->bNoDelete = 0;
    A->bStatic = 1;
    EXPECT_EQ(F.Level->DestroyActor(A), 0);
    // A refusal must come before the actor is marked. An actor left pending after a refused call
    // would be treated as half destroyed by the next one.
    EXPECT_FALSE(A->bPendingDelete);
    A->bStatic = 0;
    EXPECT_EQ(F.Level->DestroyActor(A), 1);
    // A may still be read after its destruction: DestroyActor only takes it out of the list and
    // links it under FirstDeleted, and the memory is kept until CleanupDestroyed.
    EXPECT_TRUE(A->bDeleteMe);
    EXPECT_EQ(F.Level->FirstDeleted, A);
    EXPECT_FALSE(F.Level->Actors.ContainsItem(A));
    GLevelEvents.clear();
    // A repeated call reports success without a second tear-down. Running it again would send the
    // events twice and link the actor into the destroyed list once more.
    EXPECT_EQ(F.Level->DestroyActor(A), 1);
    EXPECT_TRUE(GLevelEvents.empty());
}

TEST(Destroy, TearDownOrder)
{
    FLevelFixture F;
    URecordingAudio* Audio = (URecordingAudio*)UObject::StaticConstructObject(URecordingAudio::StaticClass());
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    Engine->Audio = Audio;
    F.Level->Engine = Engine;
    ALevelTestActor* Owner = F.Spawn();
    ALevelTestActor* Dying = F.Spawn(FVector(0, 0, 0), Owner);
    ALevelTestActor* Child = F.Spawn(FVector(0, 0, 0), Dying);
    ALevelTestActor* Toucher = F.Spawn();
    ALevelTestActor* Base = F.Spawn();
    ALevelTestActor* Rider = F.Spawn();
    ALevelTestActor* Rider2 = F.Spawn();
    // Touching is kept on both actors, so the link is made on both sides by hand. The tear-down
    // has to undo both, or Toucher would keep a pointer to an actor that is later freed.
    Dying->Touching.AddItem(Toucher);
    Toucher->Touching.AddItem(Dying);
    Dying->SetBase(Base);
    Rider->SetBase(Dying);
    Rider2->SetBase(Dying);
    // Spawning and SetBase log events of their own, and the list below must hold the tear-down
    // only.
    GLevelEvents.clear();
    EXPECT_EQ(F.Level->DestroyActor(Dying), 1);
    // Dying first leaves its state and its own base, then sheds its riders one at a time, and only
    // then gets Destroyed. Its child, its toucher and its owner are told afterwards, the owner
    // last. For each broken base link the base hears Detach before the actor that stood on it
    // hears BaseChange.
    const std::vector<std::string> Expected = {
        Named(Dying, "EndState"),           Named(Base, "Detach", Dying),  Named(Dying, "BaseChange"),
        Named(Dying, "Detach", Rider),      Named(Rider, "BaseChange"),    Named(Dying, "Detach", Rider2),
        Named(Rider2, "BaseChange"),        Named(Dying, "Destroyed"),
        Named(Dying, "LostChild", Child),   Named(Toucher, "UnTouch", Dying), Named(Owner, "LostChild", Dying)};
    EXPECT_EQ(GLevelEvents, Expected);
    EXPECT_EQ(Child->Owner, nullptr);
    EXPECT_EQ(Rider->Base, nullptr);
    EXPECT_EQ(Rider2->Base, nullptr);
    EXPECT_TRUE(Toucher->Touching.Num() == 0 && Dying->Touching.Num() == 0);
    EXPECT_EQ(Dying->PostScriptDestroyedCalls, 1);
    EXPECT_EQ(Audio->Calls, std::vector<std::string>{std::string("NoteDestroy ") + Dying->GetName()});
    // The level outlives the engine object, since the fixture is torn down at the end of the
    // scope, so its pointer is cleared before the engine is deleted.
    F.Level->Engine = nullptr;
    delete Engine;
    delete Audio;
}

TEST(Destroy, NestedDestructionEndsTheOuterCall)
{
    FLevelFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* Child = F.Spawn(FVector(0, 0, 0), A);
    INT Nested = 0;
    // The inner tear-down sends Destroyed to A again and so re-enters this hook. Nested is 0 only
    // the first time, which stops the recursion after one level.
    GLevelEventHook = [&](UObject* Receiver, const std::string& Event) {
        if (Receiver == A && Event == "Destroyed" && !Nested++)
            F.Level->DestroyActor(A);
    };
    GLevelEvents.clear();
    EXPECT_EQ(F.Level->DestroyActor(A), 1);
    // The inner call sees bPendingDelete only: it runs the whole tear-down
    // (its own "Destroyed" included), the outer stops after
    // PostScriptDestroyed.
    EXPECT_EQ(A->PostScriptDestroyedCalls, 2);
    // Only the inner call reaches the step that informs about the child. An outer call that
    // carried on would repeat the steps after Destroyed.
    EXPECT_EQ(LevelEventsWith("LostChild").size(), 1u);
    EXPECT_EQ(Child->Owner, nullptr);
    EXPECT_EQ(F.Level->FirstDeleted, A);
    // A was linked exactly once. Had the outer call linked it too, with A already the head,
    // A->Deleted would point at A itself and the list would never end.
    EXPECT_EQ(A->Deleted, nullptr);
}

TEST(Destroy, ActorOutsideTheListIsTornDown)
{
    FLevelFixture F;
    ALevelTestActor* A = F.Spawn();
    // The slot is emptied by hand, so the search for the actor in the list finds nothing. The
    // tear-down must not depend on that search, and the actor still has to reach the destroyed
    // list to be freed later.
    F.Level->Actors(F.Level->Actors.FindItem(A)) = nullptr;
    EXPECT_EQ(F.Level->DestroyActor(A), 1);
    EXPECT_TRUE(A->bDeleteMe);
    EXPECT_EQ(F.Level->FirstDeleted, A);
}

TEST(Cleanup, FreesInBatchesOf128)
{
    FLevelFixture F;
    std::vector<std::pair<INT, AActor*>> Destroyed;
    for (INT i = 0; i < 128; i++)
    {
        AActor* A = F.Spawn();
        // The index is stored next to the pointer because it has to be read while the actor is
        // alive; afterwards GetIndex would read freed memory.
        Destroyed.push_back({A->GetIndex(), A});
    }
    // These two lists also hold actor pointers. Freeing must take the actors out of them, or they
    // would be left pointing at released memory.
    F.Level->SkyZoneActors.AddItem(Destroyed[0].second);
    F.Level->RenderActors.AddItem(Destroyed[1].second);
    // 127 is one short of a batch, so the unforced clean-up below must leave them all. The 128th
    // destruction then releases the whole lot, not just the newest.
    for (INT i = 0; i < 127; i++)
        F.Level->DestroyActor(Destroyed[i].second);
    F.Level->CleanupDestroyed(0);
    for (INT i = 0; i < 127; i++)
        EXPECT_TRUE(Allocated(Destroyed[i].first, Destroyed[i].second)) << i;
    F.Level->DestroyActor(Destroyed[127].second);
    F.Level->CleanupDestroyed(0);
    for (const auto& Entry : Destroyed)
        EXPECT_FALSE(Allocated(Entry.first, Entry.second));
    EXPECT_EQ(F.Level->FirstDeleted, nullptr);
    EXPECT_EQ(F.Level->SkyZoneActors.Num(), 0);
    EXPECT_EQ(F.Level->RenderActors.Num(), 0);

    // A forced clean-up frees any number.
    AActor* One = F.Spawn();
    const INT Index = One->GetIndex();
    F.Level->DestroyActor(One);
    F.Level->CleanupDestroyed(1);
    EXPECT_FALSE(Allocated(Index, One));
}

TEST(Cleanup, LiveActorOnTheDestroyedListIsKept)
{
    // A damaged archive can name any actor as the head of the destroyed list.
    FLevelFixture F;
    AActor* Live = F.Spawn();
    const INT Index = Live->GetIndex();
    // Live was never destroyed and does not have bDeleteMe set. The clean-up has to tell the two
    // apart by the actor's own state, since being on the list proves nothing, and it still empties
    // the list.
    F.Level->FirstDeleted = Live;
    F.Level->CleanupDestroyed(1);
    EXPECT_TRUE(Allocated(Index, Live));
    EXPECT_TRUE(F.Level->Actors.ContainsItem(Live));
    EXPECT_EQ(F.Level->FirstDeleted, nullptr);
}

TEST(Cleanup, ALoopInTheDestroyedListFreesEachActorOnce)
{
    // A damaged archive can link the list back on itself: A -> B -> C -> B.
    FLevelFixture F;
    AActor* A = F.Spawn();
    AActor* B = F.Spawn();
    AActor* C = F.Spawn();
    const INT Indices[] = {A->GetIndex(), B->GetIndex(), C->GetIndex()};
    // Each destroyed actor becomes the new head, so destroying C, B and A in that order gives the
    // list A, B, C.
    F.Level->DestroyActor(C);
    F.Level->DestroyActor(B);
    F.Level->DestroyActor(A);
    ASSERT_EQ(F.Level->FirstDeleted, A);
    // C was the tail, and this link closes the loop. A walk that follows Deleted until null would
    // come to B a second time, after B may already have been freed.
    C->Deleted = B;
    F.Level->CleanupDestroyed(1);
    EXPECT_EQ(F.Level->FirstDeleted, nullptr);
    EXPECT_FALSE(Allocated(Indices[0], A));
    EXPECT_FALSE(Allocated(Indices[1], B));
    EXPECT_FALSE(Allocated(Indices[2], C));
}

TEST(Cleanup, CompactsOnlyPast8000)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    AActor* Static = F.Spawn();
    // Slots 0 and 1, the level info and Static, now count as the static part, which keeps its
    // positions when the list is compacted.
    L->iFirstDynamicActor = 2;
    AActor* Kept = F.Spawn();
    AActor* Gone = F.Spawn();
    AController* Controller = F.Spawn<APlayerController>(FVector(0, 0, 0), nullptr, APlayerController::StaticClass());
    ASSERT_NE(Controller, nullptr);
    L->DestroyActor(Gone);
    // Empty slots are enough to grow the list, as its length alone decides whether to compact.
    // Exactly 8000 is left as it is; the one slot added afterwards makes 8001 and sets it off.
    while (L->Actors.Num() < 8000)
        L->Actors.AddItem(nullptr);
    L->CleanupDestroyed(0);
    EXPECT_EQ(L->Actors.Num(), 8000);
    L->Actors.AddItem(nullptr);
    L->CleanupDestroyed(0);
    // The static part stays, the default volume, Kept and the controller
    // move down.
    EXPECT_EQ(L->Actors(1), Static);
    EXPECT_EQ(L->Actors.Num(), 5);
    EXPECT_EQ(L->Actors(3), Kept);
    EXPECT_EQ(L->Actors(4), Controller);
    INT Members = 0;
    for (const ULevelBase::LevelGroup& Group : L->TickGroups)
        Members += Group.GroupActors.Num();
    // The two static actors are in no tick group, so of the five survivors three are filed.
    EXPECT_EQ(Members, 3);
    // Groups hold list positions, which compaction changes, so they have to be written anew. The
    // last entry but one must name slot 3, where Kept now stands.
    EXPECT_EQ(L->TickGroups[2].GroupActors(L->TickGroups[2].GroupActors.Num() - 2), 3);

    // Each compaction counts the controllers afresh.
    for (INT Round = 0; Round < 3; Round++)
    {
        // The list is padded to 8001 again so that each round really compacts. A controller count
        // carried over from the round before would grow by one each time instead of staying at 1.
        while (L->Actors.Num() <= 8000)
            L->Actors.AddItem(nullptr);
        L->CleanupDestroyed(0);
        ASSERT_EQ(L->Actors.Num(), 5);
        INT Controllers = 0;
        for (const ULevelBase::LevelGroup& Group : L->TickGroups)
            Controllers += Group.ControllerCount;
        EXPECT_EQ(Controllers, 1) << "round " << Round;
    }
}

// Compaction files every actor as compacting first and then refiling the
// whole list would: owners before and after their actors, an owner whose
// group the same pass changes, the AI marker, a group out of range, a
// destroyed owner, controllers, holes.
TEST(Cleanup, CompactionFilesAsARefileAfterIt)
{
    FLevelFixture F;
    ULevel* L = F.Level;
    // Everything spawned from here on belongs to the dynamic part, which is the part that
    // compaction moves and files.
    L->iFirstDynamicActor = L->Actors.Num();
    std::vector<AActor*> A;
    for (INT i = 0; i < 12; i++)
    {
        // An empty slot follows actors 1, 5 and 9, so survivors shift by different distances
        // depending on where they stand.
        A.push_back(F.Spawn());
        ASSERT_NE(A.back(), nullptr);
        if (i % 4 == 1)
            L->Actors.AddItem(nullptr);
    }
    AController* Controllers[3];
    for (AController*& C : Controllers)
    {
        C = F.Spawn<APlayerController>(FVector(0, 0, 0), nullptr, APlayerController::StaticClass());
        ASSERT_NE(C, nullptr);
    }
    // A[1] comes before its owner in the list, so the owner has not been filed when A[1] is. A[6]
    // below has an earlier owner, A[2], which in turn belongs to the later A[9]; the result then
    // depends on whether the old or the new group of A[2] is read.
    A[1]->Owner = A[5];
    A[5]->TickGroupIndex = 3;
    A[6]->Owner = A[2];
    A[2]->Owner = A[9];
    A[9]->TickGroupIndex = 0;
    A[7]->Owner = A[8];
    A[8]->TickGroupIndex = 7;
    A[4]->Owner = Controllers[1];
    Controllers[0]->Owner = A[5];
    Controllers[2]->Owner = A[11];
    A[11]->TickGroupIndex = 1;
    A[0]->TickGroupIndex = 3;
    // The owner link to A[3] is made after its destruction, because DestroyActor clears the Owner
    // of the children it finds. In the other order the case of a destroyed owner would vanish.
    L->DestroyActor(A[3]);
    A[10]->Owner = A[3];
    while (L->Actors.Num() <= ULevel::COMPACT_THRESHOLD)
        L->Actors.AddItem(nullptr);

    // The state both ways start from.
    const TArray<AActor*> Slots = L->Actors;
    // Filing can change an actor's TickGroupIndex, so the groups are recorded along with the
    // slots. Without them the second run would start from the results of the first.
    std::vector<INT> Groups;
    for (AActor* Actor : A)
        Groups.push_back(Actor->TickGroupIndex);
    for (AController* C : Controllers)
        Groups.push_back(C->TickGroupIndex);
    auto SetSlots = [&](const TArray<AActor*>& From) {
        L->Actors.Empty();
        for (AActor* Actor : From)
            L->Actors.AddItem(Actor);
    };
    // One counter runs through the actors and then the controllers, in the same order in which
    // Groups was filled. The two orders must stay the same.
    auto Restore = [&] {
        SetSlots(Slots);
        INT i = 0;
        for (AActor* Actor : A)
            Actor->TickGroupIndex = Groups[i++];
        for (AController* C : Controllers)
            C->TickGroupIndex = Groups[i++];
    };
    struct FFiled
    {
        std::vector<std::vector<INT>> Lists;
        std::vector<INT> Counts, Indices;
        std::vector<AActor*> Slots;
        // The defaulted comparison covers each member, so a field added to this struct is compared
        // without further work.
        bool operator==(const FFiled&) const = default;
    };
    auto Filed = [&] {
        FFiled Out;
        for (const ULevelBase::LevelGroup& Group : L->TickGroups)
        {
            Out.Lists.emplace_back(Group.GroupActors.begin(), Group.GroupActors.end());
            Out.Counts.push_back(Group.ControllerCount);
        }
        for (AActor* Actor : L->Actors)
        {
            Out.Slots.push_back(Actor);
            // An empty slot is noted as -1, which keeps Indices in step with Slots.
            Out.Indices.push_back(Actor ? Actor->TickGroupIndex : -1);
        }
        return Out;
    };

    // Compact, then refile the compacted list.
    TArray<AActor*> Compacted;
    // This is the plain form of the rule that CompactActors has to match: static slots stay
    // whatever they hold, and dynamic ones stay only if they hold an actor that is not destroyed.
    // Order is preserved.
    for (INT i = 0; i < L->Actors.Num(); i++)
        if (i < L->iFirstDynamicActor || (L->Actors(i) && !L->Actors(i)->bDeleteMe))
            Compacted.AddItem(L->Actors(i));
    SetSlots(Compacted);
    L->RefileTickGroups();
    const FFiled Expected = Filed();
    // The 11 remaining actors and 3 controllers, with the default physics volume, stay below 20.
    // This and the controller count guard against comparing two results that are equal only
    // because nothing was compacted or filed.
    ASSERT_LT(Expected.Slots.size(), (size_t)L->iFirstDynamicActor + 20);
    ASSERT_EQ(Expected.Counts[0] + Expected.Counts[1] + Expected.Counts[2], 3);

    Restore();
    L->CompactActors();
    EXPECT_TRUE(Filed() == Expected);
}

TEST(ViewActor, SpawnsOrReusesACamera)
{
    FLevelFixture F;
    UNullViewport* Viewport = NewBareObject<UNullViewport>("ViewportA");
    F.Level->SpawnViewActor(Viewport);
    ACamera* Camera = Cast<ACamera>(Viewport->Actor);
    ASSERT_NE(Camera, nullptr);
    EXPECT_EQ(Camera->Location, FVector(-500, -300, 300));
    EXPECT_EQ(Camera->ShowFlags, 0x23C6844Du);
    EXPECT_EQ(Camera->RenderMode, 5);
    EXPECT_EQ(Camera->Player, Viewport);
    EXPECT_EQ(Camera->ViewTarget, Camera);
    // The tag is the viewport's name, and it is the only thing that lets a later call find this
    // camera again.
    EXPECT_EQ(Camera->Tag, FName("ViewportA"));
    // Of the three masked bits the upper two must be set and the lowest clear. An ordinary spawn
    // leaves the lowest bit set, so it has to be cleared for a camera.
    EXPECT_EQ(Camera->GetFlags() & 0x00300001u, 0x00300000u);
    ASSERT_NE(Camera->PlayerInput, nullptr);

    // A placed camera with the viewport's tag and no player is reused.
    Viewport->Actor = nullptr;
    Camera->Player = nullptr;
    const INT Before = F.Level->Actors.Num();
    F.Level->SpawnViewActor(Viewport);
    EXPECT_EQ(Viewport->Actor, Camera);
    EXPECT_EQ(F.Level->Actors.Num(), Before);
    delete Camera->PlayerInput;
    Camera->PlayerInput = nullptr;
}

TEST(ViewActor, DefaultVolumeThatCannotSpawnIsFatal)
{
    FLevelFixture F;
    AActor* Defaults = (AActor*)ADefaultPhysicsVolume::StaticClass()->GetDefaultObject();
    Defaults->bNoDelete = 1;
    const std::string Message = FatalMessage([&] { F.Info->GetDefaultPhysicsVolume(); });
    // The default object is shared, so the flag goes back before the check and not after it.
    Defaults->bNoDelete = 0;
    EXPECT_NE(Message.find("default physics volume"), std::string::npos) << Message;
}

TEST(ViewActor, RememberAndReconcile)
{
    FLevelFixture F;
    UNullClient* Client = NewBareObject<UNullClient>("Client");
    UNullViewport* Claimed = NewBareObject<UNullViewport>("Claimed");
    UNullViewport* Fresh = NewBareObject<UNullViewport>("Fresh");
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    Engine->Client = Client;
    // One viewport has a placed camera carrying its name and the other has none, so reconciling
    // has to take both ways: claim the first and spawn for the second.
    Client->Viewports.AddItem(Claimed);
    Client->Viewports.AddItem(Fresh);
    F.Level->Engine = Engine;

    ACamera* Placed = F.Spawn<ACamera>();
    Placed->Tag = FName("Claimed");
    Placed->ViewZoom = 2.0f;
    Placed->ShowFlags = 0x1234;
    ACamera* Unclaimed = F.Spawn<ACamera>();
    Unclaimed->Tag = FName("Nobody");

    // Remembering keeps the view settings and lets the actor go.
    Claimed->Actor = Placed;
    F.Level->RememberActors();
    EXPECT_EQ(Claimed->Actor, nullptr);
    EXPECT_EQ(Claimed->SavedViewZoom, 2.0f);
    EXPECT_EQ(Claimed->SavedShowFlags, 0x1234);
    // The camera's own value is wiped, so the 2.0 found after reconciling can only come from what
    // the viewport saved.
    Placed->ViewZoom = 0.0f;

    F.Level->ReconcileActors();
    EXPECT_EQ(Claimed->Actor, Placed);
    EXPECT_EQ(Placed->Player, Claimed);
    EXPECT_EQ(Placed->ViewZoom, 2.0f);
    EXPECT_EQ(Placed->GetFlags() & 0x1, 0u);
    ACamera* Spawned = Cast<ACamera>(Fresh->Actor);
    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(Spawned->Tag, FName("Fresh"));
    // A camera that no viewport claims is removed. The one just spawned for Fresh must survive
    // this, although it was not in the level when reconciling began.
    EXPECT_TRUE(Unclaimed->bDeleteMe);
    EXPECT_FALSE(Spawned->bDeleteMe);
    delete Spawned->PlayerInput;
    Spawned->PlayerInput = nullptr;
    F.Level->Engine = nullptr;
    delete Engine;
}

TEST(LevelLoad, PostLoadPreparesTheLevel)
{
    FLevelFixture F;
    APlayerReplicationInfo* PRI = F.Spawn<APlayerReplicationInfo>();
    AZoneInfo* Terrain = F.AddZone(1, FBox(FVector(0, 0, 0), FVector(1, 1, 1)));
    Terrain->bTerrainZone = 1;
    // The zone now fills a second slot of the actor list, which shows that the terrain list is
    // gathered slot by slot without looking for repeats.
    F.Level->Actors.AddItem(Terrain);
    // The replication list is emptied and the actor's level pointer cleared below, so both can
    // only be right afterwards if PostLoad rebuilt them.
    F.Info->PlayerReplicationInfos.Empty();
    PRI->XLevel = nullptr;
    F.Level->PostLoad();
    EXPECT_EQ(PRI->XLevel, F.Level);
    EXPECT_EQ(F.Info->PlayerReplicationInfos.Num(), 1);
    // Listed twice: once per slot.
    EXPECT_EQ(F.Level->TerrainZones.Num(), 2);
    ASSERT_NE(F.Level->BulletTracers, nullptr);
    EXPECT_EQ(F.Level->BulletTracers->Level, F.Level);
    EXPECT_EQ(F.Level->bDrawLightBeams, 1);
    EXPECT_EQ(F.Level->bDynamicActorPass, 1);
    EXPECT_EQ(F.Level->bSkinningMaterial, 0);
    // The extra slot is taken away again, so that the fixture is torn down with the zone listed as
    // it was.
    F.Level->Actors.Remove(F.Level->Actors.Num() - 1);
}
