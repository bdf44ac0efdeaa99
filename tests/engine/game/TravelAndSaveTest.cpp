// The travel hand-over (travel requests on a viewport, the travel text of
// travelling actors, the clean-up before an in-place travel) and saved
// games within a mission, on the game engine over the test disc.
#include "GameTestSupport.h"

#include "core/FOutputDevice.h"
#include "core/XnPackage.h"
#include "engine/XnInteraction.h"
#include "engine/XnViewport.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnTexture.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnController.h"
#include "platform/FMemFileManagerPSX2.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ThrowingError.h"
#include "tools/ScriptClassWriter.h"

using TravelTest = GameEngineTest;

TEST_F(TravelTest, TheLastTravelRequestBeforeATickStands)
{
    UNullViewport* Viewport = NewBareObject<UNullViewport>("TravelViewport");
    Engine->SetClientTravel(Viewport, "First?x", 1, TRAVEL_Partial);
    Engine->SetClientTravel(Viewport, "Second", 0, TRAVEL_Relative);
    EXPECT_EQ(Viewport->PendingTravelURL, FString("Second"));
    EXPECT_EQ(Viewport->PendingTravelType, (INT)TRAVEL_Relative);
    EXPECT_FALSE(Viewport->bPendingTravelItems);
    // Its own text handed back stays.
    Engine->SetClientTravel(Viewport, *Viewport->PendingTravelURL, 1, TRAVEL_Absolute);
    EXPECT_EQ(Viewport->PendingTravelURL, FString("Second"));

}

namespace
{
// An actor class with travelling properties: Counts[3] (integers), Friend
// (an actor reference whose default is the class's own default object),
// Label (a string) and Stay (not travelling).
UClass* TravelActorClass()
{
    static UClass* Class = [] {
        UPackage* Package = UObject::CreatePackage(nullptr, "TravelTest");
        FScriptClassWriter W(Package, "TravelActor", AActor::StaticClass());
        W.Prop("Counts", -1, FScriptType::Int(), 3, PF_Travel);
        W.Prop("Friend", -1, FScriptType::Object(AActor::StaticClass()), 1, PF_Travel);
        W.Prop("Label", -1, FScriptType::Str(), 1, PF_Travel);
        W.Prop("Stay", -1, FScriptType::Int());
        W.Finish();
        UClass* Made = W.Class();
        Made->AddToRoot();
        UObject* Defaults = Made->GetDefaultObject();
        *(UObject**)((BYTE*)Defaults + FindField<UProperty>(Made, "Friend")->Offset) = Defaults;
        return Made;
    }();
    return Class;
}

template <class T>
T& Field(UObject* Object, const char* Name)
{
    return *(T*)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), Name)->Offset);
}
} // namespace

TEST_F(TravelTest, TravelTextHoldsWhatDiffersFromTheDefaults)
{
    UClass* Class = TravelActorClass();
    AActor* Actor = ConstructObject<AActor>(Class);
    FStringOutputDevice Text;
    ExportTravel(Text, Actor);
    EXPECT_EQ(Text, FString("")) << "no travel flag: not even braces";

    Actor->bTravel = 1;
    (&Field<INT>(Actor, "Counts"))[1] = 7;
    Field<INT>(Actor, "Stay") = 5;
    Field<UObject*>(Actor, "Friend") = nullptr;
    const std::string Long(3000, 'w');
    Field<FString>(Actor, "Label") = Long.c_str();
    ExportTravel(Text, Actor);
    const std::string Expected = std::string("Class=TravelTest.TravelActor Name=") + Actor->GetName() +
                                 "\r\n{\r\nCounts[1]=7\r\nFriend=None\r\nNone\r\nLabel=" + Long + "\r\n}\r\n";
    EXPECT_EQ(std::string(*Text), Expected);
}

TEST_F(TravelTest, TheFirstCleanUpOfARunOnlyMarksWhatIsLoaded)
{
    std::vector<std::pair<UObject*, DWORD>> Before;
    for (UObject* Object : UObject::GObjObjects)
        if (Object)
            Before.push_back({Object, Object->GetFlags() & (OF_Marked | OF_EliminateReferences)});
    URecordingAudio* Audio = ConstructObject<URecordingAudio>(URecordingAudio::StaticClass());
    Engine->Audio = Audio;
    UKvServerInfo* Server = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    Server->AddToRoot();
    Server->Values[3] = 9;
    Server->Values[2] = 4;

    GFirstTravelCleanup = 1;
    Engine->CleanupBeforeTravel();
    EXPECT_FALSE(GFirstTravelCleanup);
    for (UObject* Object : UObject::GObjObjects)
        if (Object && !(Object->GetFlags() & OF_Marked))
            ADD_FAILURE() << Object->GetFullName() << " is not marked";
    EXPECT_TRUE(Audio->Calls.empty());
    EXPECT_EQ(Server->Values[3], 9);

    // The second: sounds stop, players let go of their controllers, the
    // server settings lose their last value, the old level goes and what
    // the first call marked stays.
    ULevel* Old = LoadOrFail("BaseMap");
    ASSERT_NE(Old, nullptr);
    const INT OldIndex = Old->GetIndex();
    Engine->GEntry = nullptr;
    Engine->CleanupBeforeTravel();
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"StopAllSounds", "SetBankInfo 1", "CleanUp"}));
    EXPECT_EQ(Server->Values[3], 0);
    EXPECT_EQ(Server->Values[2], 4);
    EXPECT_EQ(Engine->GLevel, nullptr);
    EXPECT_NE(UObject::GObjObjects(OldIndex), (UObject*)Old);
    EXPECT_EQ(UObject::GObjObjects(Audio->GetIndex()), (UObject*)Audio);

    Server->RemoveFromRoot();
    Engine->Audio = nullptr;
    for (UObject* Object : UObject::GObjObjects)
        if (Object)
            Object->ClearFlags(OF_Marked | OF_EliminateReferences);
    for (const auto& [Object, Flags] : Before)
        Object->SetFlags(Flags);
}

using SaveGameTest = GameEngineTest;

namespace
{
INT CountAnimInfos()
{
    INT Count = 0;
    for (UObject* Object : UObject::GObjObjects)
        Count += Object && Object->IsA(UKvAnimInfo::StaticClass());
    return Count;
}
} // namespace

TEST_F(SaveGameTest, EachSlotLoadsBackAsItWasSaved)
{
    GMemFiles.Target = FMemFileManagerPSX2::Get();
    ULevel* Level = LoadOrFail("BaseMap");
    ASSERT_NE(Level, nullptr);
    UModel* Model = Level->Model;
    AActor* Spinner = Actor("Spinner");
    ASSERT_NE(Spinner, nullptr);
    const FVector Where = Spinner->Location;

    ASSERT_TRUE(Engine->SaveGame("quicksave0.vqs"));
    EXPECT_EQ(Level->Model, Model);
    EXPECT_FALSE(GIsSavegame);
    EXPECT_EQ(Level->GetLevelInfo()->ActivityState, 0);
    Spinner->Location = Where + FVector(100, 0, 0);
    ASSERT_TRUE(Engine->SaveGame("quicksave1.vqs"));
    Spinner->Location = Where + FVector(200, 0, 0);

    GEvents.clear();
    EXPECT_FALSE(Engine->LoadGame("never.vqs"));
    EXPECT_TRUE(GEvents.empty());
    EXPECT_EQ(Spinner->Location, Where + FVector(200, 0, 0));

    ASSERT_NE(Actor("Walker"), nullptr);
    Level->DestroyActor(Actor("Walker"));
    ASSERT_EQ(Actor("Walker"), nullptr);

    ASSERT_TRUE(Engine->LoadGame("quicksave0.vqs"));
    EXPECT_EQ(Engine->GLevel, Level);
    EXPECT_NE(Actor("Walker"), nullptr);
    EXPECT_EQ(Level->Model, Model);
    ASSERT_NE(Actor("Spinner"), nullptr);
    EXPECT_EQ(Actor("Spinner")->Location, Where);
    EXPECT_FALSE(GIsSavegame);
    EXPECT_FALSE(EventsWith("ResetLevel").empty());
    EXPECT_FALSE(EventsWith("PostLoadGame").empty());
    EXPECT_EQ(Level->Actors(0), Level->GetLevelInfo());

    // No skeletal actor: no animation state was saved.
    EXPECT_EQ(CountAnimInfos(), 0);

    ASSERT_TRUE(Engine->LoadGame("quicksave1.vqs"));
    EXPECT_EQ(Actor("Spinner")->Location, Where + FVector(100, 0, 0));
    GMemFiles.Target = nullptr;
}

// A load runs as a saved game from its first event to its collection, and
// no longer: the events in between see the flag set, whatever the outcome.
TEST_F(SaveGameTest, TheLoadsEventsRunInsideTheSavedGame)
{
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    UNullViewport* Viewport = NewBareObject<UNullViewport>("FlagViewport");
    UConsole* Console = ConstructObject<UConsole>(UConsole::StaticClass());
    Console->AddToRoot();
    Viewport->Console = Console;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    GMemFiles.Target = FMemFileManagerPSX2::Get();
    ULevel* Level = LoadOrFail("BaseMap");
    ASSERT_NE(Level, nullptr);
    ASSERT_NE(Viewport->Actor, nullptr);
    Viewport->Actor->Player = nullptr;
    ASSERT_TRUE(Engine->SaveGame("quicksave0.vqs"));

    std::vector<std::pair<std::string, UBOOL>> Seen;
    GEventHook = [&](UObject*, const std::string& Event) { Seen.push_back({Event, GIsSavegame}); };
    const auto SeenOf = [&](const char* Event) {
        std::vector<UBOOL> Flags;
        for (const auto& [Name, Flag] : Seen)
            if (Name == Event)
                Flags.push_back(Flag);
        return Flags;
    };

    ASSERT_TRUE(Engine->LoadGame("quicksave0.vqs"));
    EXPECT_FALSE(GIsSavegame);
    EXPECT_EQ(SeenOf("ResetLevel"), std::vector<UBOOL>{1});
    EXPECT_EQ(SeenOf("InitInputSystem"), std::vector<UBOOL>{1});
    const std::vector<UBOOL> PostLoads = SeenOf("PostLoadGame");
    EXPECT_FALSE(PostLoads.empty());
    EXPECT_EQ(PostLoads, std::vector<UBOOL>(PostLoads.size(), 1));

    // A file that is no package fails the load after its events; one that
    // is not there fails it before any.
    const char Damaged[] = "not a package";
    FArchive* Writer = FMemFileManagerPSX2::Get()->CreateFileWriter("quicksave1.vqs", 0, GThrow);
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize((void*)Damaged, sizeof(Damaged));
    delete Writer;
    Seen.clear();
    EXPECT_FALSE(Engine->LoadGame("quicksave1.vqs"));
    EXPECT_FALSE(GIsSavegame);
    EXPECT_EQ(SeenOf("InitInputSystem"), std::vector<UBOOL>{1});
    Seen.clear();
    EXPECT_FALSE(Engine->LoadGame("never.vqs"));
    EXPECT_FALSE(GIsSavegame);
    EXPECT_TRUE(Seen.empty());

    GEventHook = nullptr;
    Client->Viewports.Empty();
    Console->RemoveFromRoot();
    Engine->Client = nullptr;
    GMemFiles.Target = nullptr;
}

// The load's collection keeps, unreferenced, the native objects and every
// object of the resource classes (classes, sounds, meshes and their
// instances, textures, models); others go. A load that finds no file
// collects nothing.
TEST_F(SaveGameTest, TheLoadsCollectionKeepsItsClasses)
{
    GMemFiles.Target = FMemFileManagerPSX2::Get();
    ASSERT_NE(LoadOrFail("BaseMap"), nullptr);
    ASSERT_TRUE(Engine->SaveGame("quicksave0.vqs"));

    struct FCase
    {
        UClass* Class;
        DWORD Flags;
        bool Kept;
    };
    const std::vector<FCase> Cases = {
        {UClass::StaticClass(), 0, true},
        {USound::StaticClass(), 0, true},
        {UMesh::StaticClass(), 0, true},
        {UStaticMesh::StaticClass(), 0, true},
        {UStaticMeshInstance::StaticClass(), 0, true},
        {USkeletalMeshInstance::StaticClass(), 0, true},
        {UTexture::StaticClass(), 0, true},
        {UModel::StaticClass(), 0, true},
        {UMeshInstance::StaticClass(), OF_Native, true},
        // The base of two kept classes is not kept.
        {UMeshInstance::StaticClass(), 0, false},
    };
    std::vector<UObject*> Made;
    std::vector<INT> Indices;
    for (const FCase& Case : Cases)
    {
        Made.push_back(
            UObject::StaticConstructObject(Case.Class, UObject::GetTransientPackage(), NAME_None, Case.Flags));
        Indices.push_back(Made.back()->GetIndex());
    }
    const auto Alive = [&](size_t i) { return UObject::GObjObjects(Indices[i]) == Made[i]; };

    EXPECT_FALSE(Engine->LoadGame("never.vqs"));
    for (size_t i = 0; i < Cases.size(); i++)
        EXPECT_TRUE(Alive(i)) << Cases[i].Class->GetName() << " after a load that found no file";

    ASSERT_TRUE(Engine->LoadGame("quicksave0.vqs"));
    for (size_t i = 0; i < Cases.size(); i++)
        EXPECT_EQ(Alive(i), Cases[i].Kept) << Cases[i].Class->GetName() << " with flags " << Cases[i].Flags;

    Made[8]->ClearFlags(OF_Native);
    GMemFiles.Target = nullptr;
}

// What the level holds besides its actors' properties: a skeletal actor's
// animation state goes with the save; a load flushes the terrains' render
// data, restarts held particle emitters whose time ran out, flashes the
// player again during a flash-bang, and marks the viewport and controller.
TEST_F(SaveGameTest, ALoadRebuildsWhatTheLevelHolds)
{
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    UNullViewport* Viewport = NewBareObject<UNullViewport>("SaveViewport");
    UConsole* Console = ConstructObject<UConsole>(UConsole::StaticClass());
    UTestRenderDevice* Device = ConstructObject<UTestRenderDevice>(UTestRenderDevice::StaticClass());
    // The bare viewport is no object the collector sees.
    Console->AddToRoot();
    Device->AddToRoot();
    Viewport->Console = Console;
    Viewport->RenderDevice = Device;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    GMemFiles.Target = FMemFileManagerPSX2::Get();
    ULevel* Level = LoadOrFail("BaseMap");
    ASSERT_NE(Level, nullptr);
    APlayerController* Controller = Viewport->Actor;
    ASSERT_NE(Controller, nullptr);
    // Nor one a saved package can refer to.
    Controller->Player = nullptr;

    AActor* Dancer = Level->SpawnActor(AActor::StaticClass(), FName("Dancer"));
    USkeletalMeshInstance* Instance =
        ConstructObject<USkeletalMeshInstance>(USkeletalMeshInstance::StaticClass(), Level);
    Instance->Channels.AddZeroed(2);
    Instance->Channels(1).Frame = 0.25f;
    Dancer->MeshInstance = Instance;
    // A mesh instance that is not skeletal saves no animation state.
    AActor* Still = Level->SpawnActor(AActor::StaticClass(), FName("Still"));
    Still->MeshInstance = ConstructObject<UMeshInstance>(UMeshInstance::StaticClass(), Level);

    // The test disc has no terrain script: a terrain outside the actor list,
    // kept by the root.
    ATerrainInfo* Terrain = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), Level);
    Terrain->AddToRoot();
    for (INT i = 0; i < 2; i++)
        Terrain->TerrainSectors.AddItem(ConstructObject<UTerrainSector>(UTerrainSector::StaticClass(), Level));
    Terrain->TerrainLayers[0].AlphaTexture = ConstructObject<UTexture>(UTexture::StaticClass(), Level);
    Terrain->TerrainLayers[5].AlphaTexture = ConstructObject<UTexture>(UTexture::StaticClass(), Level);
    AZoneInfo* Zone = Level->GetLevelInfo();
    Zone->Terrains.AddItem(Terrain);
    Level->TerrainZones.AddItem(Zone);
    const std::vector<QWORD> TerrainIds = {
        Terrain->TerrainSectors(0)->SectorIndices.GetCacheId(), Terrain->TerrainSectors(1)->SectorIndices.GetCacheId(),
        Terrain->TerrainLayers[0].AlphaTexture->GetRenderInterface()->GetCacheId(),
        Terrain->TerrainLayers[5].AlphaTexture->GetRenderInterface()->GetCacheId()};

    AEmitter* Emitter = (AEmitter*)Level->SpawnActor(AEmitter::StaticClass());
    UParticleEmitter* Spent = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), Level);
    UParticleEmitter* Waiting = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), Level);
    Emitter->Emitters.AddItem(Spent);
    Emitter->Emitters.AddItem(Waiting);

    APawn* Pawn = (APawn*)Level->SpawnActor(ALevelTestPawn::StaticClass());
    Controller->Pawn = Pawn;
    // Saved, and so loaded back: the particle emitters' settings (a loaded
    // emitter initialises, drawing its automatic-reset timer) and the pawn's
    // grenade effect.
    Waiting->AutoResetDelay = {2.0f, 2.0f};
    Pawn->GrenadeEffectType = 3;
    Pawn->GrenadeEffectTime = 1.5f;

    ASSERT_TRUE(Engine->SaveGame("quicksave0.vqs"));
    EXPECT_EQ(Dancer->SavedAnimInfo, nullptr);
    EXPECT_EQ(CountAnimInfos(), 0);

    // A save that cannot be written takes its animation states away too.
    GMemFiles.Target = nullptr;
    EXPECT_FALSE(Engine->SaveGame("unwritable.vqs"));
    EXPECT_EQ(Dancer->SavedAnimInfo, nullptr);
    EXPECT_EQ(CountAnimInfos(), 0);
    GMemFiles.Target = FMemFileManagerPSX2::Get();

    bStartFlash = 1;
    Viewport->bDragging = 1;
    Controller->bUpdatePosition = 0;
    const BYTE Revision = GCompileMaterialsRevision;

    ASSERT_TRUE(Engine->LoadGame("quicksave0.vqs"));
    EXPECT_EQ(Device->FlushedResources, TerrainIds);
    // The animation state came back from the file with its actor.
    ASSERT_NE(Dancer->SavedAnimInfo, nullptr);
    ASSERT_EQ(Dancer->SavedAnimInfo->Channels.Num(), 2);
    EXPECT_FLOAT_EQ(Dancer->SavedAnimInfo->Channels(1).Frame, 0.25f);
    EXPECT_EQ(Still->SavedAnimInfo, nullptr);
    // Given its next instance, the actor hands the state over and the
    // record is freed; a second hand-over restores nothing.
    USkeletalMeshInstance* Restored =
        ConstructObject<USkeletalMeshInstance>(USkeletalMeshInstance::StaticClass(), Level);
    Restored->SetActor(Dancer);
    EXPECT_EQ(Dancer->SavedAnimInfo, nullptr);
    EXPECT_EQ(CountAnimInfos(), 0);
    ASSERT_EQ(Restored->Channels.Num(), 2);
    EXPECT_FLOAT_EQ(Restored->Channels(1).Frame, 0.25f);
    Restored->Channels(1).Frame = 0.5f;
    Restored->SetActor(Dancer);
    EXPECT_FLOAT_EQ(Restored->Channels(1).Frame, 0.5f);

    // An emitter whose reset timer ran out initialises again at its next
    // tick; one with time left is left as it is.
    EXPECT_FALSE(Spent->EmitterFlags & EF_Initialized);
    EXPECT_FLOAT_EQ(Spent->StartDelayLeft, 30.0f);
    EXPECT_FLOAT_EQ(Spent->AutoResetLeft, 5.0f);
    EXPECT_TRUE(Waiting->EmitterFlags & EF_Initialized);
    EXPECT_FLOAT_EQ(Waiting->StartDelayLeft, 0.0f);
    EXPECT_FLOAT_EQ(Waiting->AutoResetLeft, 2.0f);

    EXPECT_TRUE(Pawn->bFlashPending);
    EXPECT_FALSE(bStartFlash);
    EXPECT_FALSE(Viewport->bDragging);
    EXPECT_TRUE(Controller->bUpdatePosition);
    EXPECT_EQ(GCompileMaterialsRevision, (BYTE)(Revision + 1));

    // A flash-bang that has run out leaves the pawn alone.
    Pawn->bFlashPending = 0;
    Pawn->GrenadeEffectTime = 0.0f;
    ASSERT_TRUE(Engine->SaveGame("quicksave1.vqs"));
    ASSERT_TRUE(Engine->LoadGame("quicksave1.vqs"));
    EXPECT_FALSE(Pawn->bFlashPending);

    Client->Viewports.Empty();
    Console->RemoveFromRoot();
    Device->RemoveFromRoot();
    Terrain->RemoveFromRoot();
    Engine->Client = nullptr;
    GMemFiles.Target = nullptr;
}
