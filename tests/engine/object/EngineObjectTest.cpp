// The engine object on its own: initialisation, audio start-up, console
// commands, the collector's view of the engine's singletons and the global
// temporary objects, destruction and the dedicated-server loop. A binary of
// its own: these tests resize the memory cache and collect garbage.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/XnCache.h"
#include "core/XnGarbage.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnEngineNames.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnGlobalTempObjects.h"
#include "game/XnKvGame.h"
#include "materials/XnTexture.h"
#include "mesh/XnPrimitive.h"
#include "render/util/XnStatGraph.h"
#include "render/util/FLineBatcher.h"
#include "sound/XnAudioSubsystem.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

namespace
{
// Every command an object of the test saw, as "<who>:<command>".
std::vector<std::string> GSeen;
}

// An audio subsystem whose Init answers as told.
class UObjTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UObjTestAudio, UAudioSubsystem, 0, Engine)

public:
    // Static, because InitAudio makes the object itself from the class named in the configuration;
    // the test has to set the answer before there is an instance.
    static inline UBOOL InitAnswer = 1;
    static inline INT Live = 0;

    // Subsystems started and not yet deleted.
    UBOOL Started = 0;

    UObjTestAudio() {}
    // Takes off 1 only if Init ran. A subsystem that was constructed but never started, as in the
    // destruction test, leaves the count as it was.
    ~UObjTestAudio() override { Live -= Started; }
    UBOOL Init() override
    {
        Started = 1;
        // Counted whatever the answer will be, so a failed start stays in Live until the object is
        // deleted. That is how the test tells a freed subsystem from a dropped pointer.
        Live++;
        return InitAnswer;
    }
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GSeen.push_back(std::string("Audio:") + Cmd);
        return appStricmp(Cmd, "AUDIOCMD") == 0;
    }
};
IMPLEMENT_CLASS(UObjTestAudio)

// A client that takes "CLIENTCMD".
class UObjTestClient : public UNullClient
{
    DECLARE_CLASS(UObjTestClient, UNullClient, 0, Engine)

public:
    UObjTestClient() {}
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GSeen.push_back(std::string("Client:") + Cmd);
        return appStricmp(Cmd, "CLIENTCMD") == 0;
    }
};
IMPLEMENT_CLASS(UObjTestClient)

// An engine whose tick counts and asks for exit after three ticks.
class UObjTestEngine : public UNullEngine
{
    DECLARE_CLASS(UObjTestEngine, UNullEngine, 0, Engine)

public:
    // Shared by every instance, since the commandlet builds its own engine and the test has no
    // pointer to it; reset before use.
    static inline INT Ticks = 0;

    UObjTestEngine() {}
    void Tick(FLOAT) override
    {
        // The request comes on the third tick exactly. A loop that ran on would push Ticks beyond
        // 3 and fail the test.
        if (++Ticks == 3)
            GIsRequestingExit = 1;
    }
};
IMPLEMENT_CLASS(UObjTestEngine)

// The object system over an empty scratch directory, with in-memory
// configuration naming the test classes.
const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallScratchSystem("xnengineobj", "EngineSystem.ini", "EngineUser.ini");
        RegisterEngineClasses();
        // The engine object makes, keeps and frees the game's singletons too.
        InstallGameHooks();
    },
    .After =
        [] {
            UObjTestAudio::StaticClass();
            UObjTestEngine::StaticClass();
            // Class names in the configuration go without the U prefix. InitAudio takes its
            // subsystem from the first entry, and the server commandlet its engine from the
            // second.
            GConfig->SetString("Engine.Engine", "AudioDevice", "Engine.ObjTestAudio");
            GConfig->SetString("Engine.Engine", "GameEngine", "Engine.ObjTestEngine");
        },
};

namespace
{
UBOOL IsRooted(UObject* Object)
{
    for (INT i = 0; i < UObject::GObjRoot.Num(); i++)
        if (UObject::GObjRoot(i) == Object)
            return 1;
    return 0;
}

// Whether the object still holds its slot of the object table.
UBOOL IsLive(UObject* Object, INT Index)
{
    // Compares addresses without touching the object, so it may be given a pointer to a deleted
    // one. The index must have been read while the object was alive, and is range-checked before
    // the lookup.
    return UObject::GObjObjects.IsValidIndex(Index) && UObject::GObjObjects(Index) == Object;
}

// A command handler standing for the global command hook.
class FHookExec : public FExec
{
public:
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GSeen.push_back(std::string("Hook:") + Cmd);
        return appStricmp(Cmd, "HOOKCMD") == 0;
    }
};

class EngineObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GSeen.clear();
        GCmdLine[0] = 0;
        // Constructed but not initialised: tests that need the singletons call Init themselves,
        // and the others set the few members they use.
        Engine = ConstructObject<UObjTestEngine>(UObjTestEngine::StaticClass());
    }
    void TearDown() override
    {
        // The hook is a local of the console test and is gone by now; the pointer is cleared
        // before the engine is destroyed so nothing can call through it.
        GExec = nullptr;
        if (Engine)
        {
            // Does nothing for an engine the test has already destroyed, so destruction runs once
            // and the memory is still freed here.
            Engine->ConditionalDestroy();
            delete Engine;
        }
        // What the engine's destruction keeps for a later start-up (no longer
        // reachable once the engine is gone) and the rooted temporary-object
        // list go too: each test starts without them. Destroyed first, as a
        // collection does: the list then nulls the references it holds.
        auto Release = [](auto*& Global) {
            // Global is a reference to the global pointer itself, so the last step nulls it for
            // the next test. A pointer that is null already skips the destroy, and deleting null
            // has no effect.
            if (Global)
                Global->ConditionalDestroy();
            delete Global;
            Global = nullptr;
        };
        Release(GKvMissionDescription);
        Release(GWeaponsManager);
        // The list is rooted by Init. It has to leave the root set before it is deleted, or the
        // set would keep a pointer to freed memory.
        if (GGlobalTempObjects)
            GGlobalTempObjects->RemoveFromRoot();
        Release(GGlobalTempObjects);
    }

    UObjTestEngine* Engine = nullptr;
};

TEST_F(EngineObjectTest, InitCreatesTheNamesMemoryAndSingletons)
{
    // A name already present keeps its entry unflagged; new ones are marked.
    const UBOOL LastWasNew = FName("HitFakeBackDrop", FNAME_Find) == NAME_None;
    // FNAME_Find looks a name up without adding it. The answers depend on whether an earlier test
    // in this process has already run Init, so the checks below that need a new name are made
    // conditional.
    const UBOOL FirstNewWasNew = FName("KvDeadEndedMoving", FNAME_Find) == NAME_None;
    const UBOOL Planted = FName("ProcessMove", FNAME_Find) == NAME_None;
    // Adds the name the ordinary way, without the native mark. It must come after the lookup
    // above, which would otherwise find it every time, and before Init, which has to reuse this
    // entry.
    const FName Plain("ProcessMove");
    Engine->bShowFrameRate = 1;

    Engine->Init();

    EXPECT_STREQ(*ENGINE_PlayerInput, "PlayerInput");
    EXPECT_STREQ(*ENGINE_HitFakeBackDrop, "HitFakeBackDrop");
    EXPECT_STREQ(*ENGINE_Process_KeyEvent, "Process_KeyEvent");
    if (LastWasNew)
    {
        EXPECT_TRUE(FName::GetEntry(ENGINE_HitFakeBackDrop.GetIndex())->Flags & NAMEF_Native);
    }
    if (LastWasNew && FirstNewWasNew)
    {
        EXPECT_LT(ENGINE_KvDeadEndedMoving.GetIndex(), ENGINE_HitFakeBackDrop.GetIndex());
    }
    EXPECT_EQ(ENGINE_ProcessMove, Plain);
    if (Planted)
    {
        EXPECT_FALSE(FName::GetEntry(Plain.GetIndex())->Flags & NAMEF_Native);
    }

    EXPECT_EQ(GCache.MemorySize, 131072);
    EXPECT_EQ(GCache.ItemCount, 1024);
    EXPECT_EQ(GEngineMem.ChunkBytes, 65536);
    EXPECT_EQ(Engine->bShowFrameRate, 0);

    UPrimitive* Primitive = Engine->DefaultPrimitive;
    ASSERT_NE(Primitive, nullptr);
    EXPECT_EQ(Primitive->BoundingBox.IsValid, 0);
    EXPECT_EQ(Primitive->BoundingBox.Min, FVector(0, 0, 0));
    EXPECT_EQ(Primitive->BoundingBox.Max, FVector(0, 0, 0));
    const FSphere& Sphere = Primitive->BoundingSphere;
    EXPECT_EQ(FVector(Sphere.X, Sphere.Y, Sphere.Z), FVector(0, 0, 0));
    EXPECT_EQ(Sphere.W, 0.0f);
    EXPECT_EQ(Primitive->GetOuter(), (UObject*)UObject::GetTransientPackage());

    EXPECT_TRUE(IsRooted(Engine));
    ASSERT_NE(GGlobalTempObjects, nullptr);
    EXPECT_TRUE(IsRooted(GGlobalTempObjects));
    EXPECT_EQ(GGlobalTempObjects->GlobalObjects.Num(), 0);
    // These are not rooted. They stay alive because the engine is rooted and the collector reaches
    // them through it, which the collection test checks.
    for (UObject* Singleton : std::initializer_list<UObject*>{GGameOptions, GGameplaySettings, GServerOptions,
                                                              GKvMissionDescription, GWeaponsManager, GHudTextures})
    {
        ASSERT_NE(Singleton, nullptr);
        EXPECT_FALSE(IsRooted(Singleton)) << Singleton->GetName();
        EXPECT_EQ(Singleton->GetOuter(), (UObject*)UObject::GetTransientPackage());
    }
    // No texture package: the HUD textures stay without their sheet.
    EXPECT_EQ(GHudTextures->Texture, nullptr);
    ASSERT_NE(GStatGraph, nullptr);
    ASSERT_NE(GTempLineBatcher, nullptr);
    EXPECT_EQ(GTempLineBatcher->StartPoints.Num() + GTempLineBatcher->Boxes.Num(), 0);

    // A second start-up keeps every singleton but the temporary-object list.
    UObject* Before[] = {GGameOptions, GGameplaySettings, GServerOptions, GKvMissionDescription, GWeaponsManager,
                         GHudTextures};
    FStatGraph* Graph = GStatGraph;
    FTempLineBatcher* Batcher = GTempLineBatcher;
    UGlobalTempObjects* OldList = GGlobalTempObjects;
    Engine->Init();
    UObject* After[] = {GGameOptions, GGameplaySettings, GServerOptions, GKvMissionDescription, GWeaponsManager,
                        GHudTextures};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Before[i], After[i]) << i;
    EXPECT_EQ(GStatGraph, Graph);
    EXPECT_EQ(GTempLineBatcher, Batcher);
    EXPECT_NE(GGlobalTempObjects, OldList);
    EXPECT_EQ(GCache.MemorySize, 131072);
}

TEST_F(EngineObjectTest, CollectionClearsTheTemporaryObjectsAndKeepsTheSingletons)
{
    Engine->Init();
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GTrainingTextures = ConstructObject<UKvTrainingTextures>(UKvTrainingTextures::StaticClass());
    GTrainingTextures->Texture = ConstructObject<UTexture>(UTexture::StaticClass());
    UObject* Kept[] = {GGameOptions,    GGameplaySettings, GServerOptions,    GKvMissionDescription,
                       GWeaponsManager, GHudTextures,      GTrainingTextures, GTrainingTextures->Texture,
                       GGameManager,    Engine->DefaultPrimitive};
    // One slot for each entry of Kept; the 10 here and in both loops must grow with that list.
    // Indices are read before the collection, when every object is certain to exist.
    INT KeptIndex[10];
    for (INT i = 0; i < 10; i++)
        KeptIndex[i] = Kept[i]->GetIndex();

    // The list stores the address of each pointer and writes null through it later, even in
    // TearDown if entries remain. Static storage keeps the addresses valid after the test body
    // returns.
    static UObject* First = nullptr;
    static UObject* Second = nullptr;
    First = ConstructObject<UTexture>(UTexture::StaticClass());
    Second = ConstructObject<UTexture>(UTexture::StaticClass());
    const INT FirstIndex = First->GetIndex();
    // First itself will be nulled, so the address is copied for the check that the texture is
    // gone.
    UObject* const FirstObject = First;
    GGlobalTempObjects->AddGlobalObject(&First);
    GGlobalTempObjects->AddGlobalObject(&Second);

    // Any pass other than a collection leaves the list alone.
    FArchiveTagUsed Tagger;
    // Called outside CollectGarbage, so both entries must stay registered and both pointers
    // untouched.
    GGlobalTempObjects->Serialize(Tagger);
    EXPECT_EQ(GGlobalTempObjects->GlobalObjects.Num(), 2);
    EXPECT_NE(First, nullptr);

    UObject::CollectGarbage(OF_Native);

    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(Second, nullptr);
    EXPECT_EQ(GGlobalTempObjects->GlobalObjects.Num(), 0);
    // Capacity 0 means the array gave its memory back, not only that its count was reset.
    EXPECT_EQ(GGlobalTempObjects->GlobalObjects.Capacity, 0);
    EXPECT_FALSE(IsLive(FirstObject, FirstIndex));
    for (INT i = 0; i < 10; i++)
        EXPECT_TRUE(IsLive(Kept[i], KeptIndex[i])) << i;
    EXPECT_TRUE(IsLive(Engine, Engine->GetIndex()));
}

TEST_F(EngineObjectTest, DestroyReleasesTheEnginesGlobals)
{
    Engine->Init();
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GTrainingTextures = ConstructObject<UKvTrainingTextures>(UKvTrainingTextures::StaticClass());
    UTexture* TrainingSheet = ConstructObject<UTexture>(UTexture::StaticClass());
    GTrainingTextures->Texture = TrainingSheet;
    const INT SheetIndex = TrainingSheet->GetIndex();
    UGlobalTempObjects* List = GGlobalTempObjects;
    UKvMissionDescription* Mission = GKvMissionDescription;
    UKvWeaponsManager* Weapons = GWeaponsManager;
    UKvGameOptions* Options = GGameOptions;
    const INT OptionsIndex = Options->GetIndex();
    Engine->Audio = ConstructObject<UObjTestAudio>(UObjTestAudio::StaticClass());

    // Destroyed but not deleted: the engine's memory remains, so its members can be read below,
    // and TearDown deletes it.
    Engine->ConditionalDestroy();

    EXPECT_FALSE(IsRooted(Engine));
    EXPECT_EQ(Engine->Audio, nullptr);
    EXPECT_EQ(Engine->Client, nullptr);
    for (const void* Global : {(const void*)GGameOptions, (const void*)GGameplaySettings, (const void*)GHudTextures,
                               (const void*)GTrainingTextures, (const void*)GServerOptions, (const void*)GGameManager,
                               (const void*)GPreloadClass, (const void*)GStatGraph, (const void*)GTempLineBatcher})
        EXPECT_EQ(Global, nullptr);
    EXPECT_FALSE(IsLive(Options, OptionsIndex));
    EXPECT_FALSE(IsLive(TrainingSheet, SheetIndex));
    EXPECT_EQ(GGlobalTempObjects, List);
    EXPECT_EQ(GKvMissionDescription, Mission);
    EXPECT_EQ(GWeaponsManager, Weapons);
    EXPECT_FALSE(GCache.IsInitialized);
}

TEST_F(EngineObjectTest, AudioStartUp)
{
    struct FCase
    {
        // Sound starts only if UseSound is set, -nosound is absent and Init succeeds. The first
        // three rows each break one of these, and the last meets them all.
        UBOOL UseSound;
        const char* CmdLine;
        UBOOL InitAnswer;
        UBOOL HasAudio;
    } Cases[] = {
        {0, "", 1, 0},
        {1, "map -nosound", 1, 0},
        {1, "", 0, 0},
        {1, "", 1, 1},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.UseSound << " '" << C.CmdLine << "' " << C.InitAnswer);
        appStrncpy(GCmdLine, C.CmdLine, COMMAND_LINE_SIZE);
        UObjTestAudio::InitAnswer = C.InitAnswer;
        // Measured for each row, so the checks are about the change: a start that works adds 1 and
        // Exit brings the count back.
        const INT LiveBefore = UObjTestAudio::Live;
        Engine->UseSound = C.UseSound;
        Engine->InitAudio();
        EXPECT_EQ(Engine->Audio != nullptr, C.HasAudio != 0);
        // A subsystem that failed is gone, not just forgotten.
        EXPECT_EQ(UObjTestAudio::Live, LiveBefore + (C.HasAudio ? 1 : 0));
        Engine->Exit();
        EXPECT_EQ(Engine->Audio, nullptr);
        EXPECT_EQ(UObjTestAudio::Live, LiveBefore);
    }
}

TEST_F(EngineObjectTest, ConsoleCommandChain)
{
    FOutputDevice& Ar = *GNull;
    UObjTestClient* Client = ConstructObject<UObjTestClient>(UObjTestClient::StaticClass());
    Engine->Client = Client;
    Engine->Audio = ConstructObject<UObjTestAudio>(UObjTestAudio::StaticClass());
    FHookExec Hook;
    GExec = &Hook;

    // "STAT FPS" in any case toggles; twice restores.
    Engine->bShowFrameRate = 0;
    // A result of 1 means the command was taken. The flag goes 0, 1, 0 over the two calls, and the
    // later STAT commands that are not FPS leave it at 0.
    EXPECT_EQ(Engine->Exec("stat fps", Ar), 1);
    EXPECT_EQ(Engine->bShowFrameRate, 1);
    EXPECT_EQ(Engine->Exec("STAT FPS", Ar), 1);
    EXPECT_EQ(Engine->bShowFrameRate, 0);
    EXPECT_EQ(Engine->Exec("STAT X", Ar), 0);
    EXPECT_EQ(Engine->Exec("STAT", Ar), 0);
    EXPECT_EQ(Engine->bShowFrameRate, 0);

    // Hook, client, audio in turn; the first that takes a command ends it.
    GSeen.clear();
    EXPECT_EQ(Engine->Exec("HOOKCMD", Ar), 1);
    EXPECT_EQ(GSeen, std::vector<std::string>{"Hook:HOOKCMD"});
    GSeen.clear();
    EXPECT_EQ(Engine->Exec("CLIENTCMD", Ar), 1);
    EXPECT_EQ(GSeen, (std::vector<std::string>{"Hook:CLIENTCMD", "Client:CLIENTCMD"}));
    GSeen.clear();
    EXPECT_EQ(Engine->Exec("AUDIOCMD", Ar), 1);
    EXPECT_EQ(GSeen, (std::vector<std::string>{"Hook:AUDIOCMD", "Client:AUDIOCMD", "Audio:AUDIOCMD"}));
    GSeen.clear();
    // No handler takes it, so the answer is 0, and three entries show that hook, client and audio
    // were all asked.
    EXPECT_EQ(Engine->Exec("NOBODY", Ar), 0);
    EXPECT_EQ(GSeen.size(), 3u);

    Engine->Exit();
    // Detached before it is deleted, or the engine's destruction in TearDown would find a pointer
    // to a freed client.
    Engine->Client = nullptr;
    Client->ConditionalDestroy();
    delete Client;
}

TEST_F(EngineObjectTest, ServerCommandletTicksUntilExitIsRequested)
{
    UServerCommandlet* Defaults = (UServerCommandlet*)UServerCommandlet::StaticClass()->GetDefaultObject();
    // Only the low five bits are looked at: 0x13 is 10011 in binary, so bits 0, 1 and 4 must be
    // set and bits 2 and 3 clear.
    EXPECT_EQ(Defaults->CommandletFlags & 0x1F, 0x13u);

    UServerCommandlet* Commandlet = ConstructObject<UServerCommandlet>(UServerCommandlet::StaticClass());
    UObjTestEngine::Ticks = 0;
    // This flag is process-wide; a request left over from earlier could end the loop before three
    // ticks.
    GIsRequestingExit = 0;
    EXPECT_EQ(Commandlet->Main(""), 0);
    GIsRequestingExit = 0;
    EXPECT_EQ(UObjTestEngine::Ticks, 3);
    EXPECT_EQ(GIsRunning, 0);
    // The engine it built is rooted; its destruction releases the globals.
    for (INT i = 0; i < UObject::GObjRoot.Num(); i++)
        if (UObjTestEngine* Server = Cast<UObjTestEngine>(UObject::GObjRoot(i)); Server && Server != Engine)
        {
            // Main hands back no pointer to its engine, so it is found as the rooted test engine
            // that is not the fixture's.
            Server->ConditionalDestroy();
            delete Server;
            // Destruction takes the engine out of the root array being walked, so the loop has to
            // stop here.
            break;
        }
    Commandlet->ConditionalDestroy();
    delete Commandlet;
}
} // namespace
