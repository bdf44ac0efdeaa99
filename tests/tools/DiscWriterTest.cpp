// The disc writer: the engine's script packages load over the native
// records without moving a member, and the maps load back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/XnClass.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "core/XnStandIns.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "engine/XnGame.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "game/XnKvGame.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "game/pawns/XnKvPawn.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/screens/OptionsMenuManager.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "platform/FMemFileManagerPSX2.h"
#include "mesh/XnTerrainInfo.h"
#include "script/XnNative.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "physics/XnModel.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/resources/XnRenderResources.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "engine/FTextFile.h"
#include "game/objects/XnKvCharTemplate.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "tests/support/SourceDir.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/fixtures/PassRecorder.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
// Fixture for tests that read one written disc. SetUpTestSuite writes it, the tests load packages
// from it by name, and TearDown drops the maps and their meshes again. Fonts and textures that a
// test loads are not in TearDown's list, and a test that makes a package of its own has to remove
// it itself.
class DiscWriterTest : public ::testing::Test
{
protected:
    // The result of the write sits in a function-local static, so the lambda runs at the first
    // set-up and later ones reuse its answer.
    static void SetUpTestSuite()
    {
        // Once a run: a repeated run reads the same disc (its files may be
        // mapped by the loaders still).
        static const bool Written = [] {
            FDiscOptions Options;
            Options.bTestContent = 1;
            return WriteDiscInChild(Options);
        }();
        // The kept answer is checked at each set-up: after a failed write a repeated run fails
        // here again without a second attempt to write.
        ASSERT_TRUE(Written);
    }
    // The maps a test loaded (and the meshes they use) go again: every test
    // loads them as stored.
    void TearDown() override
    {
        // The maps come before SampleMeshes, so the actors that point at its meshes are gone
        // before the meshes are. A name that was not loaded gives a null package and is passed
        // over, which lets a test load just one of the four.
        for (const char* Name : {"Entry", "TestMap", "SampleMission", "SampleMeshes"})
            if (UPackage* Package = FindObject<UPackage>(nullptr, Name))
            {
                // The loader is let go before the objects are deleted. In the other order the
                // package's loader would still refer to objects that no longer exist, and the next
                // load by this name could meet it instead of opening the file afresh.
                UObject::ResetLoaders(Package, 0, 0);
                DeleteObjectsIn(Package, true);
            }
    }
};

// Loads a class by its full "Package.Class" path, from the engine's package or another. Many tests
// call it just for the effect of having the class in memory before a map needs it.
UClass* LoadEngineClass(const char* Name)
{
    // UObject as the required base accepts a class of whatever kind; the callers check the result
    // for null, or the superclass, themselves.
    return UObject::StaticLoadClass(UObject::StaticClass(), nullptr, Name, nullptr, 0, nullptr);
}

// Gives the place of a script property in its object, as the loaded class has it. The lookup takes
// in superclasses, so a member declared by a parent is found through the child as well. An unknown
// member gives -1, which no native offset equals, so a lost or renamed property fails the
// comparison instead of passing as offset 0.
INT OffsetOf(UClass* Class, const char* Member)
{
    UProperty* Property = FindField<UProperty>(Class, Member);
    return Property ? Property->Offset : -1;
}
} // namespace

// Native code reaches members at the compiler's offsets, script at the offsets laid out when the
// class was loaded, and both work on the same memory. The test compares the two for chosen
// members: a property added, dropped or retyped in front of one of them normally shifts it and
// shows up here.
TEST_F(DiscWriterTest, ScriptClassesLieOnTheNativeRecords)
{
    struct FCase
    {
        const char* Class;
        const char* Member;
        // The offset the compiler gave the member in the native record, which the loaded property
        // has to match.
        INT Native;
    } Cases[] = {
        {"Engine.Actor", "Owner", STRUCT_OFFSET(AActor, Owner)},
        {"Engine.Actor", "TimerCounter", STRUCT_OFFSET(AActor, TimerCounter)},
        {"Engine.Actor", "Location", STRUCT_OFFSET(AActor, Location)},
        {"Engine.Actor", "KarmaParams", STRUCT_OFFSET(AActor, KarmaParams)},
        {"Engine.PlayerController", "Player", STRUCT_OFFSET(APlayerController, Player)},
        {"Engine.Pawn", "CrouchRadius", STRUCT_OFFSET(APawn, CrouchRadius)},
        {"Engine.Pawn", "Controller", STRUCT_OFFSET(APawn, Controller)},
        {"Engine.LevelInfo", "TimeSeconds", STRUCT_OFFSET(ALevelInfo, TimeSeconds)},
        {"Engine.InteractionMaster", "GlobalInteractions", STRUCT_OFFSET(UInteractionMaster, GlobalInteractions)},
        {"Engine.BitmapMaterial", "VClamp", STRUCT_OFFSET(UBitmapMaterial, VClamp)},
        {"Engine.Texture", "MaxFrameRate", STRUCT_OFFSET(UTexture, MaxFrameRate)},
        {"Engine.Cubemap", "Faces", STRUCT_OFFSET(UCubemap, Faces)},
        {"Engine.FinalBlend", "AlphaRef", STRUCT_OFFSET(UFinalBlend, AlphaRef)},
        {"Engine.AnimNotify_Sound", "Sound", STRUCT_OFFSET(UAnimNotify_Sound, Sound)},
        {"Engine.AnimNotify_DestroyEffect", "DestroyTag", STRUCT_OFFSET(UAnimNotify_DestroyEffect, DestroyTag)},
        {"Engine.AnimNotify_Effect", "DrawScale3D", STRUCT_OFFSET(UAnimNotify_Effect, DrawScale3D)},
        {"Engine.LevelInfo", "NavigationPointList", STRUCT_OFFSET(ALevelInfo, NavigationPointList)},
        {"Engine.NavigationPoint", "ReachSpecs", STRUCT_OFFSET(ANavigationPoint, ReachSpecs)},
        {"Engine.Door", "DoorTag", STRUCT_OFFSET(ADoor, DoorTag)},
        {"Engine.Mover", "KeyRot", STRUCT_OFFSET(AMover, KeyRot)},
        {"Engine.Mover", "GroupTag", STRUCT_OFFSET(AMover, GroupTag)},
        {"Engine.PhysicsVolume", "Gravity", STRUCT_OFFSET(APhysicsVolume, Gravity)},
        {"Engine.ZoneInfo", "Oceans", STRUCT_OFFSET(AZoneInfo, Oceans)},
        {"Engine.KvLightProjector", "CasterTexture", STRUCT_OFFSET(AKvLightProjector, CasterTexture)},
        {"Engine.KvLightProjector", "LightColor", STRUCT_OFFSET(AKvLightProjector, LightColor)},
        // The game layer's games keep the one replication info the engine's game info holds.
        {"KvGame.KvGameInfo", "GameReplicationInfo", STRUCT_OFFSET(AGameInfo, GameReplicationInfo)},
    };
    // A class that does not load ends the test, since there is nothing to look into. A wrong
    // offset is merely recorded, so one run reports the whole set of shifted members.
    for (const FCase& Case : Cases)
    {
        UClass* Class = LoadEngineClass(Case.Class);
        ASSERT_NE(Class, nullptr) << Case.Class;
        EXPECT_EQ(OffsetOf(Class, Case.Member), Case.Native) << Case.Class << "." << Case.Member;
    }
    // The sizes cover what the sampled offsets cannot: a difference behind the last sampled
    // member. It would matter to subclasses too, because their own members start where the
    // parent's record ends.
    EXPECT_EQ(AActor::StaticClass()->GetPropertiesSize(), (INT)sizeof(AActor));
    EXPECT_EQ(APawn::StaticClass()->GetPropertiesSize(), (INT)sizeof(APawn));
    EXPECT_EQ(ALevelInfo::StaticClass()->GetPropertiesSize(), (INT)sizeof(ALevelInfo));
    EXPECT_EQ(AMover::StaticClass()->GetPropertiesSize(), (INT)sizeof(AMover));
    // Read through the native types, these flags show that the script defaults landed on the very
    // bits the native code tests. A flag packed one bit further along would leave the offsets
    // above unchanged and still fail here.
    EXPECT_TRUE(((AActor*)AActor::StaticClass()->GetDefaultObject())->bKeepInActorList);
    EXPECT_TRUE(((AController*)APlayerController::StaticClass()->GetDefaultObject())->bIsPlayer);
}

// The player controller answers the input layer's button and axis names
// (a press of a button the class lacks logs "Bad Button command"); the pad
// fills the forward, turn and look inputs itself as rates, so those are no
// input of the key bindings.
TEST_F(DiscWriterTest, ThePlayerControllerHoldsTheInputLayersButtonsAndAxes)
{
    UClass* Class = LoadEngineClass("Engine.PlayerController");
    ASSERT_NE(Class, nullptr);
    // The lookups below have to return addresses inside this one object, so it is made first and
    // the tables of expected pointers are taken from it.
    APlayerController* Player = ConstructObject<APlayerController>(Class);
    // The input object finds the key enumeration of the interactions' script.
    ASSERT_NE(LoadEngineClass("Engine.Interactions"), nullptr);
    UInput* Input = ConstructObject<UInput>(UInput::StaticClass());
    const struct
    {
        const char* Name;
        // The address of the member itself. Comparing addresses proves in one step that the name
        // was found and that it leads to the right place in the record.
        BYTE* Native;
    } Buttons[] = {{"bFire", &Player->bFire},
                   {"m_bPlayerRun", &Player->m_bPlayerRun},
                   {"bXAxis", &Player->bXAxis},
                   {"bYAxis", &Player->bYAxis}};
    for (const auto& Button : Buttons)
        EXPECT_EQ(Input->FindButtonName(Player, Button.Name), Button.Native) << Button.Name;
    const struct
    {
        const char* Name;
        FLOAT* Native;
    } Axes[] = {{"aBaseY", &Player->aBaseY},
                {"aMouseX", &Player->aMouseX},
                {"aMouseY", &Player->aMouseY},
                {"aStrafe", &Player->aStrafe}};
    for (const auto& Axis : Axes)
        EXPECT_EQ(Input->FindAxisName(Player, Axis.Name), Axis.Native) << Axis.Name;
    // Two checks belong together here. The property exists as a float, so the null from
    // FindAxisName means that the lookup refuses it as an input, not that the class has no such
    // member.
    for (const char* Name : {"aturn", "alookup", "aForward"})
    {
        EXPECT_NE(FindField<UFloatProperty>(Class, Name), nullptr) << Name;
        EXPECT_EQ(Input->FindAxisName(Player, Name), nullptr) << Name;
    }
}

// Loads the small test map by name and checks that the actor list keeps its order and that
// references between its objects are restored.
TEST_F(DiscWriterTest, MapsLoadBack)
{
    ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "TestMap.MyLevel", nullptr, 0,
                                                       nullptr);
    ASSERT_NE(Level, nullptr);
    // A fatal check, because the lines below index the list directly, up to entry 4.
    ASSERT_EQ(Level->Actors.Num(), 7);
    // The level's info stands first and its brush second, the order in which Unreal levels keep
    // them; GetLevelInfo and the builder brush rely on these places.
    EXPECT_TRUE(Level->Actors(0)->IsA(ALevelInfo::StaticClass()));
    EXPECT_TRUE(Level->Actors(1)->IsA(ABrush::StaticClass()));
    EXPECT_EQ(Level->GetLevelInfo()->DefaultGameClass, FString("Engine.TestGame"));
    EXPECT_TRUE(Level->Actors(3)->bSkipBeginPlay);
    EXPECT_EQ(Level->Actors(4)->AttachTag, FName("Alpha"));
    // The actor's own reference and the level's accessor have to give the same object. It shows
    // that a reference stored in the package came back as a link to the loaded info and not as a
    // second copy.
    EXPECT_EQ(Level->Actors(2)->Level, Level->GetLevelInfo());
}

// Checks the sample map as it stands after loading: its actors, the chain with the crate tied to
// its head, the room's sections and mirror, and then the chain's mesh and animation down to single
// tracks.
TEST_F(DiscWriterTest, TheEntryMapShowsTheSampleChain)
{
    ClearStandInCalls();
    // Placing the terrain in its zone at load spawns the level's default
    // physics volume, a script class the game has loaded by then.
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    // The count takes in the physics volume spawned during the load, so it is one more than the
    // actors stored in the map. An actor added to the sample map, or taken out of it, changes this
    // number and the list in the message.
    ASSERT_EQ(Level->Actors.Num(), 67) << "info, brush, two chains, three crates, the crate's lamp, the chain's tag, "
                                          "fence, terrain, two oceans, door, its point, three nodes, anti-portal, "
                                          "sound sample, corona light, projector, particle effect, crate emitter, "
                                          "soft body, lamp, ball, rope, its weight, hanging chain, static rope, "
                                          "cloth, strip door, two lights, four zones, the sky crate, the mirror's crate, "
                                          "portal brush, two crates, three light projectors, two warp zones and their "
                                          "markers, the row of eight crates and their eight lights, default physics volume";
    // Entries 0 and 1 are the info and the brush, so the first chain is entry 2.
    AActor* Chain = Level->Actors(2);
    EXPECT_EQ(Chain->DrawType, DT_Mesh);
    // Its mesh has the bounds of its points, so the chain lies in leaves of
    // the level (and is lit from them) even though a plane of the level's
    // tree passes through its origin.
    EXPECT_TRUE(Chain->Mesh->BoundingBox.IsValid);
    EXPECT_FALSE(Chain->Leaves.Num() == 0);
    // A static crate, and a crate on the chain's head drawn by the chain.
    auto Named = [Level](const char* Name) -> AActor* {
        // Finds an actor by name without regard to case. The list may hold empty places, hence the
        // test of the pointer before its name is read; with no match the result is null, which the
        // callers check.
        for (AActor* A : Level->Actors)
            if (A && appStricmp(A->GetName(), Name) == 0)
                return A;
        return nullptr;
    };
    ASSERT_NE(Named("SampleStaticCrate"), nullptr);
    EXPECT_TRUE(Named("SampleStaticCrate")->bStatic);
    AActor* Tag = Named("SampleChainTag");
    ASSERT_NE(Tag, nullptr);
    EXPECT_EQ(Tag->AttachmentBone, FName("Head"));
    EXPECT_TRUE(Tag->bDrawWithOwner);
    // The attachment is checked from both ends: the tag names the bone it hangs on, and the chain
    // lists the tag. The chain draws what it lists, so a tag known at one end alone would not be
    // drawn with it.
    ASSERT_EQ(Chain->Attached.Num(), 1);
    EXPECT_EQ(Chain->Attached(0), Tag);
    // Every drawn section of the room has its material.
    for (const FBspSection& Section : Level->Model->Sections)
        EXPECT_TRUE(Section.Material || (Section.PolyFlags & (PF_Portal | PF_Invisible | PF_AntiPortal)));
    // One mirror, on the wall across the room, facing the view.
    INT Mirrors = 0;
    // Counts the mirrored surfaces while checking them, so that a second mirror fails the test as
    // surely as none at all.
    for (const FBspSurf& Surf : Level->Model->Surfs)
        if (Surf.PolyFlags & PF_Mirrored)
        {
            Mirrors++;
            EXPECT_TRUE(Surf.PolyFlags & PF_Invisible);
            // The surface stores an index into the model's table of vectors, not the normal
            // itself. A normal of (-1, 0, 0) looks back along X at a viewer who stands at the
            // origin and looks down +X.
            EXPECT_EQ(Level->Model->Vectors(Surf.vNormal), FVector(-1, 0, 0));
        }
    EXPECT_EQ(Mirrors, 1);
    ASSERT_NE(Named("SampleMirrorCrate"), nullptr);
    // Cast gives null for a mesh of another kind, so the skeletal members below are read from a
    // real skeletal mesh or not at all.
    USkeletalMesh* Mesh = Cast<USkeletalMesh>(Chain->Mesh);
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(Mesh->RefBones.Num(), 7);
    EXPECT_EQ(Mesh->RefBones(3).Parent, 2);
    ASSERT_EQ(Mesh->LodModels.Num(), 1);
    // Eleven vertices at 48 bytes make the 528-byte stream that the drawing test of the chains
    // expects, so the two numbers change together.
    EXPECT_EQ(Mesh->LodModels(0).StreamVertexCount, 11);
    // Post-loaded and precached: the patches and the chain stay, the
    // geometry on the main processor went. The second section's face on
    // seven bones fits no patch.
    EXPECT_NE(Mesh->PrecacheData.Num(), 0);
    EXPECT_EQ(Mesh->LodModels(0).SmoothSections(0).PS2PatchCount, 1);
    EXPECT_EQ(Mesh->LodModels(0).SmoothSections(1).PS2PatchCount, 1);
    // Wedges is loaded on demand, so its count says little until Load has run. Zero after the call
    // means that the geometry was really dropped, not just that it was still waiting in the file.
    Mesh->LodModels(0).Wedges.Load();
    EXPECT_EQ(Mesh->LodModels(0).Wedges.Num(), 0);

    UMeshAnimation* Anim = Mesh->DefaultAnimation;
    ASSERT_NE(Anim, nullptr);
    EXPECT_EQ(Anim->Sequences.Num(), 2);
    FMeshAnimSeq* Bend = Anim->GetAnimSeq(FName("Bend"));
    ASSERT_NE(Bend, nullptr);
    // Bend carries a single notify, and it is fetched by index right after, so the count is a
    // fatal check.
    ASSERT_EQ(Bend->Notifies.Num(), 1);
    UAnimNotify_Script* Notify = Cast<UAnimNotify_Script>(Bend->Notifies(0).NotifyObject);
    ASSERT_NE(Notify, nullptr);
    EXPECT_EQ(Notify->NotifyName, FName("BendDone"));
    // The same track is checked in both sequences: one has three uniform keys, the other none.
    // Both forms of key storage therefore pass through the package file.
    EXPECT_EQ(Anim->MotionChunks(0).Tracks(1).UniformKeyCount, 3u);
    EXPECT_EQ(Anim->MotionChunks(1).Tracks(1).UniformKeyCount, 0u);
    ASSERT_NE(Anim->GetAnimSeq(FName("Sway")), nullptr);
    EXPECT_EQ(Anim->GetAnimSeq(FName("Sway"))->FrameRate, 15);
}

// The sound sample: where the player starts, heard within 1,000 units,
// its timer looping every second, its two sounds the bank's events.
TEST_F(DiscWriterTest, TheEntryMapHasASoundSample)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetLevelInfo()->SoundFlags, 3);
    AActor* Sample = nullptr;
    // The class is compared by name, as there is no native type to ask for. The loop's condition
    // ends the search at the first match.
    for (INT i = 0; i < Level->Actors.Num() && !Sample; i++)
        if (Level->Actors(i) && appStricmp(Level->Actors(i)->GetClass()->GetName(), "SoundSampleActor") == 0)
            Sample = Level->Actors(i);
    ASSERT_NE(Sample, nullptr);
    EXPECT_EQ(Sample->Location, FVector(0, 0, 0));
    EXPECT_EQ(Sample->AudibleRadius, 1000.0f);
    EXPECT_EQ(Sample->TimerRate, 1.0f);
    EXPECT_TRUE(Sample->bTimerLoop);
    // Each pair gives the property of the script class and the event that its sound has to play.
    for (auto [Name, Event] : {std::pair("Music", SampleMusicEvent), std::pair("Footstep", SampleFootstepEvent)})
    {
        UProperty* Property = FindField<UProperty>(Sample->GetClass(), Name);
        ASSERT_NE(Property, nullptr) << Name;
        // The sound is read at the property's offset inside the actor, because the member is
        // declared in script and has no C++ name. The property was checked for null above; without
        // that the offset would be read through a null pointer.
        USound* Sound = *(USound**)((BYTE*)Sample + Property->Offset);
        ASSERT_NE(Sound, nullptr) << Name;
        EXPECT_EQ(Sound->TypeName, FName("OvixEvent"));
        EXPECT_EQ(Sound->EventId, Event);
    }
}

// The menu interactions read their packages by position: the lists keep
// their empty places through the package file, and the front end's music
// is the sample bank's.
TEST_F(DiscWriterTest, TheMenuInteractionsListTheirPackagesByPosition)
{
    // The place in a list is the meaning of an entry, so the expected lists spell out the empty
    // ones. In the front end Options.xml stands at 6 and Keyboard.xml at 11; in the in-game list
    // Options.xml stands at 3, and in the multiplayer one at 4.
    struct FCase
    {
        const char* Class;
        std::vector<std::string> Packages;
    } Cases[] = {
        {"KvGame.KvZolvaInteractionMain",
         {"Shared.xml", "", "FrontEnd.xml", "", "Gear.xml", "", "Options.xml", "", "", "", "", "Keyboard.xml"}},
        {"KvGame.KvZolvaInteractionInGame", {"Shared.xml", "", "InGame.xml", "Options.xml"}},
        {"KvGame.KvZolvaInteractionInGameMP", {"Shared.xml", "", "Multiplayer.xml", "Gear.xml", "Options.xml"}},
    };
    // Their records, as the program registers them.
    UKvZolvaInteractionMain::StaticClass();
    // The native classes are registered before the script classes are loaded over them, so that
    // the defaults land on the native record read below.
    UKvZolvaInteractionInGame::StaticClass();
    UKvZolvaInteractionInGameMP::StaticClass();
    for (const FCase& Case : Cases)
    {
        UClass* Class = LoadEngineClass(Case.Class);
        ASSERT_NE(Class, nullptr) << Case.Class;
        // The list is a default of the class, so the default object is enough and no interaction
        // has to be made.
        const UKvZolvaInteraction* Defaults = (const UKvZolvaInteraction*)Class->GetDefaultObject();
        std::vector<std::string> Packages;
        // The whole list is copied and compared at once. An empty entry lost on the way through
        // the file would move those behind it one place forward, and the printed lists show where.
        for (INT i = 0; i < Defaults->MenuPackages.Num(); i++)
            Packages.push_back(*Defaults->MenuPackages(i));
        EXPECT_EQ(Packages, Case.Packages) << Case.Class;
    }
    const UKvZolvaInteractionMain* Main =
        (const UKvZolvaInteractionMain*)UKvZolvaInteractionMain::StaticClass()->GetDefaultObject();
    ASSERT_NE(Main->MenuMusic, nullptr);
    EXPECT_EQ(Main->MenuMusic->TypeName, FName("OvixEvent"));
    // The same event as the Music sound of the entry map's sound sample, taken from the same
    // constant.
    EXPECT_EQ(Main->MenuMusic->EventId, SampleMusicEvent);
    EXPECT_EQ(Main->LaunchDelay, 2.0f);
}

// Draws the two chains, one at a time, into recorders and reads back what reached the device: the
// two sections in order, the posed skeleton and the size of the skinned vertex stream.
TEST_F(DiscWriterTest, TheSampleChainsDrawOnce)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    // The chain as stored, and the one stored without models, whose models
    // loading generated (four, of which the console keeps every other one).
    for (const char* Name : {"SampleChain", "SampleRawChain"})
    {
        SCOPED_TRACE(Name);
        // The chain is looked up in the level's outer, the map's package, so an object of the same
        // name elsewhere does not count.
        AActor* Chain = FindObject<AActor>(Level->GetOuter(), Name);
        ASSERT_NE(Chain, nullptr);
        USkeletalMesh* Mesh = Cast<USkeletalMesh>(Chain->Mesh);
        ASSERT_NE(Mesh, nullptr);
        if (Chain->Mesh->GetFName() == FName("ChainMeshRaw"))
        {
            // Loading generates four models for the raw mesh. The tool run keeps all four, while
            // the console's way of loading keeps every other one, which leaves two.
            ASSERT_EQ(Mesh->LodModels.Num(), GIsUCC ? 4 : 2);
            // The command list of the generated model has to end in this all-ones word, just as
            // its reader expects an end mark.
            EXPECT_EQ(Mesh->LodModels(0).SkinCommands.Last(), 0xFFFFFFFFu);
            EXPECT_NE(Mesh->PrecacheData.Num(), 0) << "precached after the generation";
            EXPECT_EQ(Mesh->LodModels(0).SmoothSections(0).PS2PatchCount, 1) << "its faces in one patch";
        }
        UNullViewport* Viewport = NewBareObject<UNullViewport>("ChainViewport");
        Viewport->SizeX = 640;
        // The viewer is made in the transient package, so it does not become part of the loaded
        // map.
        APlayerController* Viewer = (APlayerController*)UObject::StaticConstructObject(
            APlayerController::StaticClass(), (UObject*)UObject::GetTransientPackage(), NAME_None);
        Viewer->FieldOfView = 90;
        // The same mode that the player controller's class defaults give, as the test of the whole
        // level's drawing checks.
        Viewer->RenderMode = 5;
        Viewport->Actor = Viewer;
        FCameraSceneNode Scene(Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
        FDynamicActor DA(Chain);
        FRecordingRenderInterface RI;
        // The device recorder has to exist before the record is rendered, since it collects the
        // draws that the assertions ask for afterwards.
        FSkeletalDrawRecorder Device;
        GTicks++;
        DA.Render(&Scene, nullptr, &RI);

        USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Chain->Mesh->MeshGetInstance(Chain));
        ASSERT_NE(Instance, nullptr);
        // The draws are picked by the chain's own mesh instance, so the count of two belongs to
        // this chain alone.
        const auto Draws = Device.Draws(Instance);
        ASSERT_EQ(Draws.size(), 2u) << "two sections";
        EXPECT_EQ(Draws[0].Section, 0);
        EXPECT_EQ(Draws[1].Section, 1);
        EXPECT_EQ(Instance->CachedBoneCoords.Num(), 7) << "posed";
        // Looks for a recorded call that starts with the given text. With 0 as its position, rfind
        // tests the very start of the string and nowhere else, so arguments behind the prefix may
        // vary.
        auto Has = [&](const std::string& Prefix) {
            for (const std::string& Call : RI.Calls)
                if (Call.rfind(Prefix, 0) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(Has("SetTransform(")) << "placed";
        // 528 bytes at a stride of 48 are the eleven skinned vertices. A section skinned twice, or
        // one left out, would change the size.
        EXPECT_TRUE(Has("SetDynamicStream(0, 528, 48)")) << "eleven skinned wedges";
        EXPECT_TRUE(Has("SetDynamicIndexBuffer(0,")) << "the indices left for the device's patches";
    }
}

// Loads the ocean actor by its own path and compares its settings with the values the sample map
// was given. They are stored and read unchanged, so the floats are compared exactly.
TEST_F(DiscWriterTest, TheEntryMapsOceanLoadsItsSettingsWithoutASurface)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    AEOceanInfo* Ocean = (AEOceanInfo*)UObject::StaticLoadObject(AEOceanInfo::StaticClass(), nullptr,
                                                                 "Entry.SampleOcean", nullptr, 0, nullptr);
    ASSERT_NE(Ocean, nullptr);
    ASSERT_NE(Ocean->OceanTexture, nullptr);
    EXPECT_STREQ(Ocean->OceanTexture->GetName(), "OceanWater");
    EXPECT_EQ(Ocean->OceanTexture->USize, 16);
    EXPECT_EQ(Ocean->SizeX, 1024.0f);
    EXPECT_EQ(Ocean->SizeY, 1024.0f);
    EXPECT_EQ(Ocean->DropHeightLimit, 8.0f);
    EXPECT_EQ(Ocean->WaveTimeStep, 0.5f);
    EXPECT_EQ(Ocean->OceanColor, FColor(60, 110, 200, 160));
    EXPECT_EQ(Ocean->CellsX, 32.0f);
    EXPECT_EQ(Ocean->bStatic, 0u);
    // Play has not begun and no reference walk has run in this test, so the ocean holds its
    // settings and has no surface yet.
    EXPECT_EQ(Ocean->OceanPrimitive, nullptr) << "made by the first reference walk, not by loading";
}

TEST_F(DiscWriterTest, TheEntryMapsLightProjectorsLoadHiddenAndListedByTheirZone)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    // Loads a projector by path. A path that is loaded already gives the object in memory, so a
    // second call for the same name can be compared by pointer.
    auto Load = [](const char* Path) {
        return (AKvLightProjector*)UObject::StaticLoadObject(AKvLightProjector::StaticClass(), nullptr, Path, nullptr,
                                                             0, nullptr);
    };
    AKvLightProjector* Shadow = Load("Entry.SampleCrateShadow");
    AKvLightProjector* Light = Load("Entry.SampleWallLight");
    ASSERT_NE(Shadow, nullptr);
    ASSERT_NE(Light, nullptr);
    // The two projectors stand for the two kinds. The shadow one has its flag set and neither
    // texture nor material yet, while the light one has no flag and brings the pattern it throws.
    EXPECT_EQ(Shadow->LightFlags, AKvLightProjector::LIGHT_Shadow);
    EXPECT_EQ(Shadow->CasterTexture, nullptr);
    EXPECT_EQ(Shadow->ProjectedMaterial, nullptr);
    EXPECT_EQ(Shadow->Location, FVector(128, 96, 384));
    EXPECT_EQ(Light->LightFlags, 0);
    ASSERT_NE(Light->ProjectedMaterial, nullptr);
    EXPECT_STREQ(Light->ProjectedMaterial->GetName(), "LightPattern");
    for (AKvLightProjector* L : {Shadow, Light})
    {
        EXPECT_TRUE(L->bHidden);
        EXPECT_EQ(L->ProjectionFov, 60);
        // The flags are compared as a whole, so an extra one fails as well as a lost one.
        EXPECT_EQ(L->ProjectorFlags, (DWORD)(AProjector::bOntoBsp | AProjector::bOntoActors));
    }
    AZoneInfo* Zone =
        (AZoneInfo*)UObject::StaticLoadObject(AZoneInfo::StaticClass(), nullptr, "Entry.SampleZone", nullptr, 0, nullptr);
    ASSERT_NE(Zone, nullptr);
    // The zone keeps its projectors in a fixed order: the crate's shadow, the crate's spot, the
    // wall light. The count is fatal because the three entries are then read by index.
    ASSERT_EQ(Zone->LightProjectors.Num(), 3);
    EXPECT_EQ(Zone->LightProjectors(0), Shadow);
    EXPECT_EQ(Zone->LightProjectors(1), Load("Entry.SampleCrateSpot"));
    EXPECT_EQ(Zone->LightProjectors(2), Light);
}

// Follows one static mesh from the file to its uses: the sections converted for the device, the
// tag found by name, a line trace against its triangles, and a render call without a view.
TEST_F(DiscWriterTest, TheEntryMapsCrateLoadsConvertedCollidesAndDraws)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    AStaticMeshActor* Crate = (AStaticMeshActor*)UObject::StaticLoadObject(
        AStaticMeshActor::StaticClass(), nullptr, "Entry.SampleCrate", nullptr, 0, nullptr);
    ASSERT_NE(Crate, nullptr);
    UStaticMesh* Mesh = Crate->StaticMesh;
    ASSERT_NE(Mesh, nullptr);
    EXPECT_STREQ(Mesh->GetName(), "Crate");
    ASSERT_EQ(Mesh->Sections.Num(), 2);
    for (const FStaticMeshSection& Section : Mesh->Sections)
    {
        // Both sections are strips and carry device data. The conversion is part of the load, so
        // no draw is needed before this check.
        EXPECT_TRUE(Section.IsStrip);
        EXPECT_NE(Section.PS2Data, nullptr) << "converted for the device";
    }
    EXPECT_EQ(Mesh->Sections(0).NumPrimitives, 8);
    EXPECT_EQ(Mesh->Sections(1).NumPrimitives, 2);
    EXPECT_EQ(Mesh->UVStreams.Num(), 2);
    EXPECT_EQ(Mesh->ColorStream.Colors.Num(), 8);
    EXPECT_EQ(Mesh->Materials.Num(), 2);
    // The tag is asked for in capitals here and in mixed case on the next line; both have to find
    // it, so the lookup ignores case.
    ASSERT_NE(Mesh->GetTag(FString("CRATETOP")), nullptr);
    EXPECT_EQ(Mesh->GetTag(FString("CrateTop"))->Coords.Origin, FVector(0, 0, 64));
    // Twelve triangles make the closed box that the trace below runs into: six faces of two each.
    EXPECT_EQ(Mesh->CollisionTriangles.Num(), 12);

    // A line dropped on the lid stops there, wherever the crate stands.
    FCheckResult Hit(1.0f);
    // The trace runs from 200 above the crate's origin to 200 below it and so passes right through
    // the box. Working from the crate's location keeps the test valid when the sample map moves
    // the crate.
    const FVector Above = Crate->Location + FVector(5, -5, 200);
    // The end of the line is given before its start, and the result is 0 for a hit. Swapping the
    // two points would send the line up from below and return the bottom face.
    ASSERT_EQ(Mesh->LineCheck(Hit, Crate, Above - FVector(0, 0, 400), Above, FVector(0, 0, 0), 0, 0), 0);
    EXPECT_EQ(Hit.Actor, Crate);
    EXPECT_NEAR(Hit.Normal.Z, 1.0f, 1e-4f);
    // The lid lies 64 above the origin, where the tag stands too. The reported point stops a
    // little in front of the surface, hence the tolerance of 4.
    EXPECT_NEAR(Hit.Location.Z, Crate->Location.Z + 64.0f, 4.0f) << "short of the lid";

    // Without a view the record draws nothing.
    FDynamicActor DA(Crate);
    FRecordingRenderInterface RI;
    DA.Render(nullptr, nullptr, &RI);
    EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(DiscWriterTest, TheEntryMapsStripFenceLoadsAsPatchesCutBothWays)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    AStaticMeshActor* Fence = (AStaticMeshActor*)UObject::StaticLoadObject(
        AStaticMeshActor::StaticClass(), nullptr, "Entry.SampleStripFence", nullptr, 0, nullptr);
    ASSERT_NE(Fence, nullptr);
    EXPECT_TRUE(Fence->bStaticLit);
    UStaticMesh* Mesh = Fence->StaticMesh;
    ASSERT_NE(Mesh, nullptr);
    EXPECT_TRUE(Mesh->UseVertexColor);
    ASSERT_EQ(Mesh->Sections.Num(), 1);
    // A strip of n positions gives n - 2 triangles, so 120 positions give 118.
    EXPECT_EQ(Mesh->Sections(0).NumPrimitives, 118) << "120 positions";
    void* Block = Mesh->Sections(0).PS2Data;
    ASSERT_NE(Block, nullptr);
    // The panel's 32nd vertex cuts the first patch (N 32, one slot unused),
    // 46 positions the second.
    FVU1StaticMeshPatch* First = SectionFirstPatch(Block);
    // Two patches have known sizes, checked below, and what is left of the strip needs at least
    // one more.
    EXPECT_GE(SectionPatchCount(Block), 3);
    EXPECT_EQ(First->GetVertexCount(), 32);
    FVU1StaticMeshPatch* Second = First->Next();
    // The count is copied out with memcpy, since the patch is raw bytes and a direct read as a
    // DWORD would depend on alignment and aliasing.
    DWORD Entries;
    std::memcpy(&Entries, Second->Bytes() + 80 + 8, 4);
    // The mask keeps the low 15 bits, which hold the count, and drops what is packed above them.
    // The expected value is 42.
    EXPECT_EQ(Entries & 0x7FFF, 46u - 4u) << "46 positions less the two joins' fillers";
}

// Checks the stored soft body and its lamp, then runs the simulation far enough to see a push on
// the lamp reach the vertex that carries it.
TEST_F(DiscWriterTest, TheEntryMapsSoftBodyLoadsWithItsLampAndSteps)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    AKvSoftBodyActor* Owner = (AKvSoftBodyActor*)UObject::StaticLoadObject(
        AKvSoftBodyActor::StaticClass(), nullptr, "Entry.SampleSoftBody", nullptr, 0, nullptr);
    ASSERT_NE(Owner, nullptr);
    EXPECT_TRUE(Owner->bHasSoftBody);
    UKvSoftBody* Body = Owner->SoftBody;
    ASSERT_NE(Body, nullptr);
    // The body points back at the actor that owns it. Both references are restored by the load,
    // and the steps below go through them in both directions.
    EXPECT_EQ(Body->Actor, Owner);
    EXPECT_EQ(Body->Version, 12);
    // Nine vertices are joined by eight rods in one line. The last one hangs 128 below the first,
    // 16 a rod on average, and index 8 is also where the lamp is attached.
    ASSERT_EQ(Body->Vertices.Num(), 9);
    EXPECT_EQ(Body->Rods.Num(), 8);
    EXPECT_EQ(Body->Vertices(8).Position, FVector(0, 0, -128));
    EXPECT_TRUE(Body->Vertices(0).IsFixed());
    EXPECT_EQ(Body->Iterations, 2);
    EXPECT_EQ(Body->RodIterations, 4);
    EXPECT_EQ(Body->CollSpheres.Num(), 1);
    EXPECT_EQ(Body->CollPlanes.Num(), 1);
    EXPECT_EQ(Body->Gravity, FVector(0, 0, -950));
    ASSERT_EQ(Owner->Attachments.Num(), 1);
    AKvSBAttachment* Lamp = Cast<AKvSBAttachment>(Owner->Attachments(0).Actor);
    ASSERT_NE(Lamp, nullptr);
    EXPECT_STREQ(Lamp->GetName(), "SampleLamp");
    EXPECT_EQ(Owner->Attachments(0).Vertex, 8);
    EXPECT_EQ(Lamp->DrawScale, 0.25f);
    ASSERT_NE(Lamp->StaticMesh, nullptr);

    // Drawn, it steps: a push on the lamp swings the last vertex.
    const QWORD SavedTicks = GTicks;
    GTicks = 5;
    // The body steps only when it has been drawn lately, so this call has to come before the
    // ticks. It needs no scene or interface for that, and null is passed for all four.
    Body->Render(nullptr, nullptr, nullptr, nullptr);
    GTicks = SavedTicks;
    Owner->Tick(0.0f, LEVELTICK_TimeOnly);
    // The push goes along +Y, while gravity pulls along Z. A positive Y at vertex 8 after the tick
    // therefore comes from the lamp's push.
    Body->AttachedHit(Lamp, FVector(0, 100, 0));
    Owner->Tick(0.0f, LEVELTICK_TimeOnly);
    EXPECT_GT(Body->Vertices(8).Position.Y, 0.0f);
    // Vertex 0 is fixed. It stays at the origin although the rods beneath it are being pulled.
    EXPECT_EQ(Body->Vertices(0).Position, FVector(0, 0, 0));
}

// Loads the three kinds of rope. The simulated one is also shot at: a trace picks a rod, and the
// native function behind the script call pushes that rod's two ends.
TEST_F(DiscWriterTest, TheEntryMapsRopesLoadAndTheRopeTakesABulletHit)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    auto Load = [](UClass* Class, const char* Name) {
        return UObject::StaticLoadObject(Class, nullptr, Name, nullptr, 0, nullptr);
    };
    AKvSBRopeActor* Rope = (AKvSBRopeActor*)Load(AKvSBRopeActor::StaticClass(), "Entry.SampleRope");
    ASSERT_NE(Rope, nullptr);
    EXPECT_TRUE(Rope->bHasSoftBody);
    // Twelve segments need thirteen vertices, and a length of 144 makes each segment 12 long; the
    // vertex checks below follow from these numbers.
    EXPECT_EQ(Rope->NumSegments, 12);
    EXPECT_EQ(Rope->RopeRadius, 2.0f);
    ASSERT_NE(Rope->Texture, nullptr);
    UKvSBRope* Body = Cast<UKvSBRope>(Rope->SoftBody);
    ASSERT_NE(Body, nullptr);
    EXPECT_EQ(Body->Actor, Rope);
    ASSERT_EQ(Body->Vertices.Num(), 13);
    EXPECT_EQ(Body->Vertices(12).Position, FVector(0, 0, -144));
    EXPECT_EQ(Body->RodIterations, 8);
    EXPECT_EQ(Body->Gravity, FVector(0, 0, -950));
    EXPECT_NE(Body->WindMax, FVector(0, 0, 0));
    ASSERT_EQ(Rope->Attachments.Num(), 1);
    EXPECT_STREQ(Rope->Attachments(0).Actor->GetName(), "SampleRopeWeight");
    EXPECT_EQ(Rope->Attachments(0).Vertex, 12);

    // A trace across the rope 56 below its top hits rod 4; the bullet-hit
    // native pushes that rod's ends along the shot.
    FCheckResult Hit;
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(160, 80, 40), FVector(160, 0, 40), FVector(0, 0, 0), 0, 0x400000),
              0);
    EXPECT_EQ(Body->HitVertices[0], 4);
    EXPECT_EQ(Body->HitVertices[1], 5);
    // The expected height is 42 although the trace runs at 40: 42 lies midway between the rod's
    // ends at 48 and 36.
    EXPECT_EQ(Hit.Location, FVector(160, 40, 42));
    UFunction* SBBulletHit = Rope->FindFunctionChecked(FName("SBBulletHit"));
    // The script function has to be bound to native 1137, because the call below goes straight to
    // that entry of the table instead of through the function.
    ASSERT_TRUE(SBBulletHit && SBBulletHit->NativeIndex == 1137);
    // A native reads its arguments from script code, so the shot's direction is assembled as code:
    // a vector constant followed by the end of the parameters.
    FScriptAssembler Shot;
    Shot.Token(EX_VectorConst).Float(0).Float(1).Float(0).EndParms();
    FFrame Stack(Rope);
    // Code points into the assembler's own buffer, so Shot has to stay alive and unchanged until
    // the native has returned.
    Stack.Code = Shot.Code.data();
    GNatives[1137](Rope, Stack, nullptr);
    EXPECT_GT(Body->Vertices(4).Impulse.Y, 0.0f);
    // Both ends of the struck rod take the same push, and the next vertex down takes none.
    EXPECT_EQ(Body->Vertices(4).Impulse, Body->Vertices(5).Impulse);
    EXPECT_EQ(Body->Vertices(6).Impulse, FVector(0, 0, 0));
    // The native clears the struck rod when it has used it. Without this a later call would push a
    // rod that no new trace has hit.
    EXPECT_EQ(Body->HitVertices[0], -1);

    AKvSBChainActor* Chain = (AKvSBChainActor*)Load(AKvSBChainActor::StaticClass(), "Entry.SampleHangingChain");
    ASSERT_NE(Chain, nullptr);
    ASSERT_NE(Chain->LinkMesh, nullptr);
    EXPECT_STREQ(Chain->LinkMesh->GetName(), "ChainLink");
    ASSERT_TRUE(Chain->SoftBody && Chain->SoftBody->IsA(UKvSBChain::StaticClass()));
    // Eleven vertices make ten links.
    EXPECT_EQ(Chain->SoftBody->Vertices.Num(), 11);

    AKvRopeActor* Static = (AKvRopeActor*)Load(AKvRopeActor::StaticClass(), "Entry.SampleStaticRope");
    ASSERT_NE(Static, nullptr);
    EXPECT_TRUE(Static->bHasRope);
    ASSERT_NE(Static->Rope, nullptr);
    EXPECT_EQ(Static->Rope->NumSegments, 8);
    // The Z of the last point is compared with itself, so the line checks X and Y alone. The
    // height is left open because it is not a stored setting but a result of how the rope hangs.
    EXPECT_EQ(Static->Rope->Points[8], FVector(0, 96, Static->Rope->Points[8].Z));
    EXPECT_TRUE(Static->Rope->BoundingBox.IsValid);
    EXPECT_EQ(Static->Rope->RenderVertices.Vertices.Num(), 0) << "built at its first draw";
}

// Loads the two sheets made of patches and shoots at both: at the cloth through the native
// function directly, at the strip door through the script event that a bullet sends.
TEST_F(DiscWriterTest, TheEntryMapsClothAndStripDoorLoadAndTheClothTakesABulletHit)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    auto Load = [](UClass* Class, const char* Name) {
        return UObject::StaticLoadObject(Class, nullptr, Name, nullptr, 0, nullptr);
    };
    AKvSBPatchActor* Cloth = (AKvSBPatchActor*)Load(AKvSBPatchActor::StaticClass(), "Entry.SampleCloth");
    ASSERT_NE(Cloth, nullptr);
    EXPECT_TRUE(Cloth->bHasSoftBody);
    // 8 columns and 6 rows of quads have 9 by 7 corners, the 63 vertices checked below. They are
    // numbered row by row from the top, so the pinned top row is the numbers 0 to 8.
    EXPECT_EQ(Cloth->NumColumns, 8);
    EXPECT_EQ(Cloth->NumRows, 6);
    EXPECT_TRUE(Cloth->bPinTopRow);
    EXPECT_FALSE(Cloth->bPinTopLeft);
    ASSERT_NE(Cloth->Texture, nullptr);
    UKvSBPatch* Body = Cast<UKvSBPatch>(Cloth->SoftBody);
    ASSERT_NE(Body, nullptr);
    EXPECT_EQ(Body->Actor, Cloth);
    ASSERT_EQ(Body->Vertices.Num(), 63);
    for (INT v = 0; v < 63; v++)
        EXPECT_EQ(Body->Vertices(v).IsFixed(), v < 9) << v;
    // The last vertex lies 96 across and 72 down: 12 units a quad in both directions.
    EXPECT_EQ(Body->Vertices(62).Position, FVector(96, 0, -72));
    EXPECT_EQ(Body->Iterations, 3);
    EXPECT_EQ(Body->Gravity, FVector(0, 0, -950));
    EXPECT_TRUE(Body->bCollideWithActors);
    EXPECT_EQ(Body->HitVertices[0], -1);

    // A shot through quad (3, 2) across the cloth's normal: its corners take
    // the bullet-hit native's push.
    const FMatrix L = Cloth->LocalToWorld();
    FCheckResult Hit;
    // In the cloth's space the line crosses at X 42 and Z -30. 42 / 12 is 3.5 and 30 / 12 is 2.5,
    // the middle of column 3 in row 2.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, L.TransformFVector(FVector(42, 40, -30)),
                              L.TransformFVector(FVector(42, -40, -30)), FVector(0, 0, 0), 0, 0x400000),
              0);
    // The corners follow from the numbering: 2 * 9 + 3 is 21, its right neighbour 22, and the two
    // below are 9 further, 30 and 31.
    EXPECT_EQ(std::vector<INT>(Body->HitVertices, Body->HitVertices + 4), std::vector<INT>({21, 22, 30, 31}));
    EXPECT_EQ(Hit.Material, Cloth->Texture);
    // The actor has to let through the same trace flags that were passed to the body above, or a
    // trace through the level would not get as far as the cloth.
    EXPECT_TRUE(Cloth->ShouldTrace(nullptr, 0x400000));
    FScriptAssembler Shot;
    // Along the cloth's own Y, which its turn puts on the world's (-1, 1, 0).
    Shot.Token(EX_VectorConst).Float(-1).Float(1).Float(0).EndParms();
    FFrame Stack(Cloth);
    Stack.Code = Shot.Code.data();
    GNatives[1137](Cloth, Stack, nullptr);
    // The direction handed to the native has a positive Y in the world, so the impulse of the four
    // corners has to have one too. Vertex 23, just right of the quad, stays untouched.
    for (INT v : {21, 22, 30, 31})
        EXPECT_GT(Body->Vertices(v).Impulse.Y, 0.0f) << v;
    EXPECT_EQ(Body->Vertices(23).Impulse, FVector(0, 0, 0));
    EXPECT_EQ(Body->HitVertices[0], -1);

    AKvSBStripDoorActor* Door = (AKvSBStripDoorActor*)Load(AKvSBStripDoorActor::StaticClass(), "Entry.SampleStripDoor");
    ASSERT_NE(Door, nullptr);
    // The cast checks for the strip door's own class, while the pointer is of the patch class,
    // whose members are all that is used below.
    UKvSBPatch* Strips = Cast<UKvSBStripDoor>(Door->SoftBody);
    ASSERT_NE(Strips, nullptr);
    // The door has four strips, so 56 vertices are 14 a strip. Vertex 6 lies at the bottom at X 0
    // and vertex 13 at the top at X 24: a strip's numbers run down one edge and back up the other.
    ASSERT_EQ(Strips->Vertices.Num(), 56);
    EXPECT_EQ(Strips->Vertices(13).Position, FVector(24, 0, 0));
    EXPECT_TRUE(Strips->Vertices(13).IsFixed());
    EXPECT_EQ(Strips->Vertices(6).Position, FVector(0, 0, -96));
    // Four strips of 18 rods. No rod joins one strip to the next, so they swing apart.
    EXPECT_EQ(Strips->Rods.Num(), 4 * 18);

    // A bullet through the second strip, sent to the door as the bullet code
    // sends it: the script hands the bullet's direction to the push.
    const FMatrix DoorL = Door->LocalToWorld();
    FCheckResult StripHit;
    ASSERT_EQ(Strips->LineCheck(StripHit, nullptr, DoorL.TransformFVector(FVector(36, 40, -40)),
                                DoorL.TransformFVector(FVector(36, -40, -40)), FVector(0, 0, 0), 0, 0x400000),
              0);
    // The struck vertices are copied out before the event is sent, because the push clears
    // HitVertices, as the last check of the test expects. Unused places hold -1 and are left out.
    std::vector<INT> Struck;
    for (INT v : Strips->HitVertices)
        if (v != -1)
            Struck.push_back(v);
    ASSERT_FALSE(Struck.empty());
    // The block has to match the parameters of KvTakeDamage in order and type, with the return
    // value last, since the event reads and writes it as raw memory. ReturnValue starts at -1 so
    // that the 0 expected later must have been written by the script.
    struct
    {
        INT Kill, Stun;
        APawn* Instigator;
        FEventVector HitLocation, Momentum;
        BYTE DamageType;
        INT PreviousHits, ReturnValue;
    } Bullet{100, 125, nullptr, StripHit.Location, DoorL.TransformNormal(FVector(0, 1, 0)), 1, 0, -1};
    // In play: an actor's events run once its level has begun play.
    const UBOOL bBegun = Door->Level->bBegunPlay;
    // The flag belongs to the loaded level info, so its stored value is put back right after the
    // event.
    Door->Level->bBegunPlay = 1;
    // The size of the block goes along with it, which lets the helper compare the struct with the
    // parameters that the script function declares.
    ProcessPackedEvent(Door, Door->FindFunctionChecked(FName("KvTakeDamage")), &Bullet, (INT)sizeof(Bullet));
    Door->Level->bBegunPlay = bBegun;
    EXPECT_EQ(Bullet.ReturnValue, 0) << "the bullet stops";
    // The bullet's direction is the door's own +Y turned into the world; the push is checked along
    // the world's Y.
    for (INT v : Struck)
        EXPECT_GT(Strips->Vertices(v).Impulse.Y, 0.0f) << v;
    EXPECT_EQ(Strips->HitVertices[0], -1);
}

// Checks the terrain as stored and then drops two lines on it. The height of each hit tests the
// ground, and its material tells which layer shows there.
TEST_F(DiscWriterTest, TheEntryMapHasATerrainOfTwoLayers)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ATerrainInfo* Terrain = (ATerrainInfo*)UObject::StaticLoadObject(ATerrainInfo::StaticClass(), nullptr,
                                                                     "Entry.SampleTerrain", nullptr, 0, nullptr);
    ASSERT_NE(Terrain, nullptr);
    ASSERT_NE(Terrain->TerrainMap, nullptr);
    EXPECT_EQ(Terrain->TerrainMap->Format, TEXF_G16);
    EXPECT_EQ(Terrain->HeightmapWidth, 64);
    EXPECT_EQ(Terrain->TerrainSectors.Num(), 64);
    // One vertex for each point of the 64 by 64 height map, 4,096 in total.
    EXPECT_EQ(Terrain->GridVertices.Num(), 64 * 64) << "stored as the editor built it";
    ASSERT_NE(Terrain->TerrainLayers[1].AlphaTexture, nullptr);
    EXPECT_EQ(Terrain->TerrainLayers[1].AlphaTexture->Format, TEXF_L8);
    // The layers are a fixed array. The first one without a material marks the end of those in
    // use, so this null is what makes it a terrain of two layers.
    EXPECT_EQ(Terrain->TerrainLayers[2].LayerMaterial, nullptr);
    // Down onto the hill, in the second layer's band, and onto the ramp
    // beside it, where only the ground shows.
    FCheckResult Hill(1.0f), Ramp(1.0f);
    // The end point comes first here too: the line starts at Z 500 and goes down to -600. The
    // result 0 means a hit.
    ASSERT_EQ(Terrain->LineCheck(Hill, FVector(512, -512, -600), FVector(512, -512, 500), FVector(0, 0, 0), 0), 0);
    ASSERT_EQ(Terrain->LineCheck(Ramp, FVector(512, 1152, -600), FVector(512, 1152, 500), FVector(0, 0, 0), 0), 0);
    // The ground is at -104 on the hill and at -320 on the ramp. The trace reports a point half a
    // unit above it, hence the 0.5 added to both.
    EXPECT_NEAR(Hill.Location.Z, -104.0f + 0.5f, 0.01f);
    EXPECT_NEAR(Ramp.Location.Z, -320.0f + 0.5f, 0.01f);
    EXPECT_EQ(Hill.Material, Terrain->TerrainLayers[1].LayerMaterial);
    EXPECT_EQ(Ramp.Material, Terrain->TerrainLayers[0].LayerMaterial);
}

// Checks what the path builder left in the map: the chain of navigation points, the paths between
// them, and the links between the moving door, its point and the nodes on its two sides.
TEST_F(DiscWriterTest, TheEntryMapHasADoorAndABuiltNetwork)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    ALevelInfo* Info = Level->GetLevelInfo();
    EXPECT_TRUE(Info->bPathsRebuilt);
    // The chain in actor order; every path as "Start>End flags distance".
    std::vector<std::string> Chain, Paths;
    // Six points are expected, and the walk gives up at ten. A chain that is too long or runs in a
    // circle thus ends in a failed comparison instead of an endless loop.
    for (ANavigationPoint* Nav = Info->NavigationPointList; Nav && Chain.size() < 10; Nav = Nav->NextNavigationPoint)
    {
        Chain.push_back(Nav->GetName());
        // The paths are turned into text so that one comparison covers ends, flags, lengths and
        // order, and a failure prints them readably. Flag 1 is walking and 16 a door, so 17 is
        // both.
        for (UReachSpec* Spec : Nav->ReachSpecs)
        {
            ASSERT_NE(Spec, nullptr);
            // A path is stored with the point it starts from, so its own Start has to name that
            // point.
            EXPECT_EQ(Spec->Start, Nav);
            ASSERT_NE(Spec->End, nullptr);
            Paths.push_back(std::string(Nav->GetName()) + ">" + Spec->End->GetName() + " " +
                            std::to_string(Spec->ReachFlags) + " " + std::to_string(Spec->Distance));
        }
    }
    // The order is part of what is checked. The detour spoken of below is 600 + 921 = 1521 against
    // the direct 700, about 2.2 times as long.
    EXPECT_EQ(Chain, (std::vector<std::string>{"DoorPoint", "DoorNorth", "DoorSouth", "RoomNode", "WarpZoneMarker0",
                                               "WarpZoneMarker1"}));
    // Door paths (walk and door flags) both ways; the two sides of the
    // closed door see each other only through its point; the walk from the
    // south side to the room is kept (the detour through the door point is
    // more than 1.2 times as long). The warp zones' markers lead into each
    // other; the west one, in the room, walks to the door's north side.
    EXPECT_EQ(Paths, (std::vector<std::string>{"DoorPoint>DoorNorth 17 600", "DoorPoint>DoorSouth 17 600",
                                               "DoorPoint>RoomNode 17 921", "DoorNorth>DoorPoint 17 600",
                                               "DoorSouth>DoorPoint 17 600", "DoorSouth>RoomNode 1 700",
                                               "RoomNode>DoorPoint 17 921", "RoomNode>DoorSouth 1 700",
                                               "WarpZoneMarker0>WarpZoneMarker1 32 100",
                                               "WarpZoneMarker1>WarpZoneMarker0 32 100",
                                               "WarpZoneMarker1>DoorNorth 1 1044"}));

    // The door is an actor that moves a brush, so the brush and its polygons are checked before
    // the movement settings.
    AMover* Door = FindObject<AMover>(Level->GetOuter(), "SampleDoor");
    ASSERT_NE(Door, nullptr);
    ASSERT_NE(Door->Brush, nullptr);
    ASSERT_NE(Door->Brush->Polys, nullptr);
    EXPECT_EQ(Door->Brush->Polys->Element.Num(), 6);
    // The polygon's link is its own index, a value set after loading; it shows that the polygons
    // went through that step and were not just read.
    EXPECT_EQ(Door->Brush->Polys->Element(5).iLink, 5) << "post-loaded";
    // The door's second key lies 240 straight above its first. The next lines expect it stored on
    // the way there: key 1 chosen, interpolating, with the physics of a moving brush.
    EXPECT_EQ(Door->KeyPos[1], FVector(0, 0, 240));
    EXPECT_EQ(Door->KeyNum, 1);
    EXPECT_TRUE(Door->bInterpolating);
    EXPECT_EQ(Door->Physics, PHYS_MovingBrush);
    ADoor* Point = FindObject<ADoor>(Level->GetOuter(), "DoorPoint");
    ASSERT_NE(Point, nullptr);
    EXPECT_EQ(Point->DoorTag, FName("SampleDoor"));
    EXPECT_EQ(Point->MyDoor, Door);
    // The links run both ways, door to marker and marker to door, and a door that belongs to no
    // group leads itself. The path builder makes them, so they are null if the network was not
    // built.
    EXPECT_EQ(Door->MyMarker, Point);
    EXPECT_EQ(Door->Leader, Door);
    ASSERT_NE(Door->PathNodeA, nullptr);
    EXPECT_STREQ(Door->PathNodeA->GetName(), "DoorNorth");

    AActor* AntiPortal = FindObject<AActor>(Level->GetOuter(), "SampleAntiPortal");
    ASSERT_NE(AntiPortal, nullptr);
    ASSERT_NE(AntiPortal->AntiPortal, nullptr);
    EXPECT_EQ(AntiPortal->AntiPortal->Faces.Num(), 6);
    // The test point is the actor's own origin, and the actor's matrix says where the volume
    // stands. A volume whose faces were wound the wrong way would report its centre as outside.
    EXPECT_TRUE(AntiPortal->AntiPortal->IsPointInside(AntiPortal->Location, AntiPortal->LocalToWorld()));
}

// Walks through the sample mission as stored: its path network, ladder, locked door, game class,
// deployment zone, the terrorists' classes and the mesh they are drawn with.
TEST_F(DiscWriterTest, TheSampleMissionHasItsGameAPlayerStartAndABuiltNetwork)
{
    ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "SampleMission.MyLevel",
                                                       nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    ALevelInfo* Info = Level->GetLevelInfo();
    EXPECT_EQ(Info->DefaultGameClass, FString("KvGame.SampleMissionGame"));
    EXPECT_TRUE(Info->bPathsRebuilt);
    ASSERT_NE(Level->Model, nullptr);
    std::vector<std::string> Chain;
    INT Paths = 0;
    // The limit of ten is one more than the nine points expected, so an additional point is still
    // collected and then shows in the comparison.
    for (ANavigationPoint* Nav = Info->NavigationPointList; Nav && Chain.size() < 10; Nav = Nav->NextNavigationPoint)
    {
        Chain.push_back(Nav->GetName());
        Paths += Nav->ReachSpecs.Num();
    }
    EXPECT_EQ(Chain, (std::vector<std::string>{"PlayerStart", "NodeNorth", "NodeEast", "NodeSouth", "NodeWest",
                                               "DoorNodeA", "DoorNodeB", "KvLadder0", "KvLadder1"}));
    EXPECT_TRUE(FindObject<APlayerStart>(Level->GetOuter(), "PlayerStart"));
    // The ladder up the east wall (X 2048) placed its markers facing the
    // wall: the foot on the floor (Z -512), the top 15 under the volume's
    // top (Z 688) and 30 toward the wall.
    AKvLadderVolume* Ladder = FindObject<AKvLadderVolume>(Level->GetOuter(), "SampleLadder");
    ASSERT_NE(Ladder, nullptr);
    ASSERT_TRUE(Ladder->m_BottomLadder && Ladder->m_TopLadder);
    AKvLadder* Foot = Ladder->m_BottomLadder;
    AKvLadder* Top = Ladder->m_TopLadder;
    // Yaw 0 faces along +X, towards the east wall.
    EXPECT_EQ(Foot->Rotation.Yaw, 0);
    // An actor's location is the middle of its collision cylinder and CollisionHeight is half the
    // cylinder's height, so a marker standing on the floor is that much above -512.
    EXPECT_NEAR(Foot->Location.Z, -512.0f + Foot->CollisionHeight, 1.0f);
    // 673 is the volume's top at 688 less 15. The distance between the two places is compared with
    // 0, which tests the three coordinates in one line.
    EXPECT_NEAR((Top->Location - FVector(2020, -1900, 673)).Size(), 0.0f, 1.0f);
    EXPECT_TRUE(Top->m_bIsTopOfLadder);
    // The two markers know each other, and the flag above tells which is the upper one.
    EXPECT_EQ(Foot->m_OtherEnd, Top);
    EXPECT_EQ(Top->m_iPlanningFloor, 1);
    // In an open room every point reaches its neighbours both ways.
    EXPECT_GE(Paths, 16);

    // A locked door, hidden, whose two nodes link across it each way; no
    // other node links to them (path sources only). Its script shuts it as
    // play begins and unlocks it by its timer.
    AKvIORotatingDoor* Door = FindObject<AKvIORotatingDoor>(Level->GetOuter(), "SampleRotatingDoor");
    ASSERT_NE(Door, nullptr);
    EXPECT_STREQ(Door->GetClass()->GetName(), "SampleDoor");
    EXPECT_TRUE(Door->bHidden);
    EXPECT_TRUE(Door->m_bIsDoorLocked);
    // The lookup finds inherited functions too, so finding one proves little. That its outer is
    // the door's own class shows that the class has its own body for it.
    EXPECT_EQ(FindField<UFunction>(Door->GetClass(), "PostBeginPlay")->GetOuter(), Door->GetClass());
    EXPECT_EQ(FindField<UFunction>(Door->GetClass(), "Timer")->GetOuter(), Door->GetClass());
    // The timer unlocks the door, so the class's default rate has to be above zero for the door to
    // open in play.
    EXPECT_GT(((AActor*)Door->GetClass()->GetDefaultObject())->TimerRate, 0.0f);
    ASSERT_NE(Door->m_DoorActorA, nullptr);
    ASSERT_NE(Door->m_DoorActorB, nullptr);
    // Both nodes are held to the same rules: each knows the door, serves as a source of paths, and
    // has as its first path the one through the door to its counterpart.
    for (AKvDoor* Node : {Door->m_DoorActorA, Door->m_DoorActorB})
    {
        EXPECT_EQ(Node->m_RotatingDoor, Door);
        EXPECT_TRUE(Node->bPathSourceOnly);
        ASSERT_GE(Node->ReachSpecs.Num(), 1) << Node->GetName();
        EXPECT_TRUE(Node->ReachSpecs(0)->ReachFlags & REACH_Door);
        EXPECT_EQ(Node->ReachSpecs(0)->End, Node->m_CorrespondingDoor);
    }
    // Looks at the paths from the other end: one that leads to a door node has to start at the
    // node across the door. This is the effect that bPathSourceOnly is set for.
    for (ANavigationPoint* Nav = Info->NavigationPointList; Nav; Nav = Nav->NextNavigationPoint)
        for (UReachSpec* Spec : Nav->ReachSpecs)
            if (Spec->End == Door->m_DoorActorA || Spec->End == Door->m_DoorActorB)
            {
                EXPECT_EQ(((AKvDoor*)Spec->End)->m_CorrespondingDoor, Nav) << Nav->GetName();
            }
    EXPECT_EQ(Door->m_DoorActorA->m_CorrespondingDoor, Door->m_DoorActorB);
    // It stands in the traces that look for doors, not in sight or shots.
    EXPECT_TRUE(Door->bCollideActors && Door->bSeeThrough && Door->bShootThrough);
    // It takes part in collision, and so is found by traces, but it does not block actors.
    EXPECT_FALSE(Door->bBlockActors);

    // Its game is the game's game info, with the login of its own.
    UClass* Game = LoadEngineClass("KvGame.SampleMissionGame");
    ASSERT_NE(Game, nullptr);
    // The superclass is the game layer's own game info, so the mission inherits its rules and
    // replaces what it has to. The login checked next is such a replacement.
    EXPECT_STREQ(Game->GetSuperClass()->GetName(), "KvGameInfo");
    UFunction* Login = FindField<UFunction>(Game, "Login");
    ASSERT_NE(Login, nullptr);
    EXPECT_EQ(Login->GetOuter(), Game);

    // A deployment zone spawns the patrolling terrorist from the two sample
    // templates: one of group 1, drawn as the sample pawn mesh; the level's
    // terrorist class is the sample terrorist, animated as it moves, whose
    // spawn makes its patrolling controller. A second one of its group,
    // placed by hand, answers backup calls.
    AKvDZoneRectangle* Zone = FindObject<AKvDZoneRectangle>(Level->GetOuter(), "SampleZone");
    AKvTerrorist* Backup = FindObject<AKvTerrorist>(Level->GetOuter(), "SampleBackupTerrorist");
    ASSERT_NE(Zone, nullptr);
    ASSERT_NE(Backup, nullptr);
    // The zone makes this terrorist in play, so none of that name may be stored in the map. A
    // stored one would come in addition to the spawned one.
    EXPECT_EQ(FindObject<AKvTerrorist>(Level->GetOuter(), "SampleTerrorist"), nullptr);
    // Equal limits make the number certain: exactly one terrorist comes from the zone.
    EXPECT_EQ(Zone->m_iMinTerrorist, 1);
    EXPECT_EQ(Zone->m_iMaxTerrorist, 1);
    EXPECT_EQ(Zone->m_iGroupID, 1);
    EXPECT_STREQ(*Zone->m_Templates[0].m_szName, "Sample_THT");
    // The chances of the two templates, 30 and 70, add up to 100.
    EXPECT_EQ(Zone->m_Templates[0].m_iChance, 30);
    EXPECT_STREQ(*Zone->m_Templates[1].m_szName, "Sample-T-MP5");
    EXPECT_EQ(Zone->m_Templates[1].m_iChance, 70);
    ASSERT_NE(Zone->m_Mesh, nullptr);
    EXPECT_STREQ(Zone->m_Mesh->GetName(), "KvPawnMesh");
    UClass* TerroristClass = LoadEngineClass("KvGame.SampleMissionTerrorist");
    ASSERT_NE(TerroristClass, nullptr);
    // The level info holds the class and its name separately, and both have to mean the sample
    // terrorist. The pointer is compared with the class loaded by path.
    EXPECT_EQ(Info->TerroristClasses[0], TerroristClass);
    EXPECT_STREQ(*Info->TerroristClassNames[0], "KvGame.SampleMissionTerrorist");
    // The terrorist is spawned in play, so its settings are read from the class's default object,
    // which a new one starts from.
    const AKvTerrorist* Terrorist = (const AKvTerrorist*)TerroristClass->GetDefaultObject();
    EXPECT_EQ(Terrorist->PawnType, PAWN_Terrorist);
    EXPECT_EQ(Terrorist->Physics, PHYS_Walking);
    EXPECT_TRUE(Terrorist->bAnimateMovement);
    EXPECT_EQ(Terrorist->MovementAnims[0], FName("StandWalkForward"));
    EXPECT_EQ(FindField<UFunction>(TerroristClass, "FinishInitialization")->GetOuter(), TerroristClass);
    ASSERT_NE(Backup->Mesh, nullptr);
    EXPECT_STREQ(Backup->Mesh->GetName(), "KvPawnMesh");
    EXPECT_TRUE(Backup->bPawnTickEnabled);
    // Its skeleton has the bones the pawn code turns and reads, its
    // animation the sequences it plays (as native code names them).
    USkeletalMesh* PawnMesh = Cast<USkeletalMesh>(Zone->m_Mesh);
    ASSERT_NE(PawnMesh, nullptr);
    UMeshAnimation* PawnAnim = Cast<UMeshAnimation>(PawnMesh->DefaultAnimation);
    ASSERT_NE(PawnAnim, nullptr);
    // Searches the skeleton by name. The names are spelled with spaces here, while the test of the
    // pawn mesh's bones makes them from underscored spellings with appAssignName.
    auto HasBone = [&](const char* Name) {
        for (INT b = 0; b < PawnMesh->RefBones.Num(); b++)
            if (PawnMesh->RefBones(b).Name == FName(Name))
                return true;
        return false;
    };
    auto HasSequence = [&](const char* Name) {
        for (INT i = 0; i < PawnAnim->Sequences.Num(); i++)
            if (PawnAnim->Sequences(i).Name == FName(Name))
                return true;
        return false;
    };
    for (const char* Bone : {"Kv PonyTail1", "Kv Head", "Kv Spine1", "Kv R Clavicle", "Kv L Clavicle"})
        EXPECT_TRUE(HasBone(Bone)) << Bone;
    for (const char* Sequence : {"StandWalkForward", "StandRunSubGunForward", "StandTurnLeft", "StandWaitBreathe",
                                 "Relax_nt"})
        EXPECT_TRUE(HasSequence(Sequence)) << Sequence;
    // Sequences and motion chunks are matched by index, so their numbers have to be equal.
    EXPECT_EQ(PawnAnim->Sequences.Num(), PawnAnim->MotionChunks.Num());
    ASSERT_NE(Level->Model->Zones[1].ZoneActor, nullptr);
    UClass* Walker = LoadEngineClass("KvGame.SampleMissionController");
    ASSERT_NE(Walker, nullptr);
    EXPECT_STREQ(Walker->GetSuperClass()->GetName(), "KvTerroristAI");
    EXPECT_TRUE(((AController*)Walker->GetDefaultObject())->bHearNoises);
    EXPECT_NE(FindField<UState>(Walker, "Patrol"), nullptr);
    EXPECT_EQ(FindField<UFunction>(Walker, "SetInitialState")->GetOuter(), Walker);
    // The placed terrorist answers the calls of its own group, which is why it must share the
    // group of the one the zone spawns.
    EXPECT_EQ(Backup->m_iGroupID, Zone->m_iGroupID);
    // The backup's controller is stored in the map with it, unlike the patrolling one, which the
    // spawn creates.
    ASSERT_NE(Backup->m_pTerroristAI, nullptr);
    EXPECT_STREQ(Backup->m_pTerroristAI->GetClass()->GetName(), "SampleBackupController");
}

// The sample mission's floor drops 64 into a pit ahead of the player's
// start; a staircase stands by the west wall; two action spots (fire and
// cover) hang on the level's chain, anchored on path nodes; the terrorists
// hear by their gates; the team member's door is the far node of the
// mission's door, and its controller opens doors in its "OpenDoor" state
// once they are unlocked.
// The sample pawns' body carries the bones the pawn code turns and reads
// (the eye, the jaw, the hands, the feet its steps trace from) on a
// skeleton standing on the soles of its collision cylinder, a stored model
// of a point per wedge, and the sequences the pawns ask for,
// the walks stepping with both feet.
TEST_F(DiscWriterTest, TheSamplePawnsBodyHasTheBonesAndSequencesThePawnsUse)
{
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticLoadObject(USkeletalMesh::StaticClass(), nullptr,
                                                                    "SampleMeshes.KvPawnMesh", nullptr, 0, nullptr);
    ASSERT_NE(Mesh, nullptr);
    // Gives a bone's index, or -1 when the skeleton lacks it. The name goes through appAssignName
    // and is compared as a name, not as text.
    auto Bone = [Mesh](const char* Text) {
        FName Name;
        appAssignName(Name, Text);
        for (INT b = 0; b < Mesh->RefBones.Num(); b++)
            if (Mesh->RefBones(b).Name == Name)
                return b;
        return -1;
    };
    for (const char* Name : {"Kv_Spine", "Kv_Spine1", "Kv_Spine2", "Kv_Neck", "Kv_Head", "Kv_Jaw", "Kv_PonyTail1",
                             "Kv_R_Clavicle", "Kv_L_Clavicle", "Kv_L_Forearm", "Kv_L_Hand", "Kv_R_Hand", "Kv_L_Foot",
                             "Kv_R_Foot"})
        EXPECT_GE(Bone(Name), 0) << Name;
    // Bone 0 is the root and has no parent in front of it, so the check begins at 1.
    for (INT b = 1; b < Mesh->RefBones.Num(); b++)
        EXPECT_LT(Mesh->RefBones(b).Parent, b); // parents first, as the pose evaluation needs
    // The legs hang from the pelvis, not from the spine a weapon pose turns.
    const INT Spine = Bone("Kv_Spine");
    // Climbs from the left foot towards the root. The loop ends because a parent's index is
    // smaller than its child's, which was checked just above.
    for (INT b = Bone("Kv_L_Foot"); b > 0; b = Mesh->RefBones(b).Parent)
        EXPECT_NE(b, Spine);
    // The lowest point of the mesh is 48 below its origin, the sole on which the pawn stands; the
    // tolerance takes up rounding.
    EXPECT_NEAR(Mesh->BoundingBox.Min.Z, -48.0f, 0.01f);
    EXPECT_GT(Mesh->BoundingBox.Max.Z, 40.0f);
    ASSERT_EQ(Mesh->LodModels.Num(), 1);
    // Eight points a limb's box, twenty boxes, each point its own wedge.
    EXPECT_EQ(Mesh->LodModels(0).StreamVertexCount, 160);
    // With a wedge for each point nothing is shared, so the whole of the 160 vertices, 20 boxes of
    // 8, goes into the stream.
    EXPECT_EQ(Mesh->LodModels(0).SharedVertexCount, 0);
    UMeshAnimation* Anim = Mesh->DefaultAnimation;
    ASSERT_NE(Anim, nullptr);
    for (const char* Name : {"StandWalkForward", "StandRunForward", "CrouchWalkForward", "StandWaitBreathe",
                             "StandNoGun__nt", "StandSubGunLow__nt", "StandFireShotGun", "StandReloadSubGun",
                             "StandSubGun__b", "StandDeathBack"})
    {
        FName Sequence;
        appAssignName(Sequence, Name);
        const FMeshAnimSeq* Seq = Anim->GetAnimSeq(Sequence);
        ASSERT_NE(Seq, nullptr) << Name;
        const MotionChunk* Chunk = Anim->GetMovement(Sequence);
        ASSERT_NE(Chunk, nullptr) << Name;
        // A chunk has one track for each bone of the animation. With fewer, the pose of the last
        // bones would have nothing to read.
        EXPECT_EQ(Chunk->Tracks.Num, Anim->AnimBones.Num()) << Name;
        // Three of the ten names contain Walk or Run. They need two notifies, one for each foot's
        // step, and the other seven need none.
        const UBOOL bWalk = std::strstr(Name, "Walk") || std::strstr(Name, "Run");
        EXPECT_EQ(Seq->Notifies.Num(), bWalk ? 2 : 0) << Name;
    }
}

// Tests the parts of the mission that the team and the terrorists use in play, by traces against
// the level's model and by the defaults of the script classes.
TEST_F(DiscWriterTest, TheSampleMissionHasADropStairsActionSpotsHearingAndTheMembersDoor)
{
    ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "SampleMission.MyLevel",
                                                       nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    ALevelInfo* Info = Level->GetLevelInfo();
    UObject* Map = Level->GetOuter();
    // Drops a line from Z 0 to -1000 and gives the height of what it meets. The trace returns
    // non-zero when it meets nothing; the lambda then answers 1e9, which is far from every
    // expected height and fails the check.
    auto FloorBelow = [&](FLOAT X, FLOAT Y) {
        FCheckResult Hit(1.0f);
        const FVector Zero(0, 0, 0);
        return Level->Model->LineCheck(Hit, nullptr, FVector(X, Y, -1000), FVector(X, Y, 0), Zero, 0, 0) ? 1e9f
                                                                                                       : Hit.Location.Z;
    };
    // The four points mark out the pit. (0, 200) lies in it at -576, 64 below the floor; the
    // others lie on the floor in front of it, beside it and beyond it.
    EXPECT_NEAR(FloorBelow(0, 0), -512.0f, 1.0f);
    EXPECT_NEAR(FloorBelow(0, 200), -576.0f, 1.0f);
    EXPECT_NEAR(FloorBelow(-200, 200), -512.0f, 1.0f);
    EXPECT_NEAR(FloorBelow(0, 500), -512.0f, 1.0f);

    AStaticMeshActor* Stairs = FindObject<AStaticMeshActor>(Map, "SampleStairs");
    ASSERT_NE(Stairs, nullptr);
    // The mesh is loaded by its path so that the actor's pointer can be compared with it. The same
    // name on a different mesh would not pass.
    UStaticMesh* Flight = (UStaticMesh*)UObject::StaticLoadObject(UStaticMesh::StaticClass(), nullptr,
                                                                  "SampleMeshes.Stairs", nullptr, 0, nullptr);
    ASSERT_NE(Flight, nullptr);
    EXPECT_EQ(Stairs->StaticMesh, Flight);
    EXPECT_TRUE(Flight->IsStairMesh);
    // Four steps of box collision; one list section draws its triangles.
    EXPECT_EQ(Flight->CollisionTriangles.Num() % 12, 0);
    // Four boxes of 12 triangles are 48. The remainder above checks that there are whole boxes,
    // and this line that there are at least four.
    EXPECT_GE(Flight->CollisionTriangles.Num(), 48);
    ASSERT_EQ(Flight->Sections.Num(), 1);
    EXPECT_FALSE(Flight->Sections(0).IsStrip);
    // The drawn triangles and those of the collision are the same in number, so a pawn stands on
    // the steps that are seen.
    EXPECT_EQ(Flight->Sections(0).NumTriangles, Flight->CollisionTriangles.Num());
    EXPECT_TRUE(Stairs->bCollideActors && Stairs->bBlockActors);

    // The level info holds the head of a linked list and each spot the next one. The list is
    // expected to be the fire spot, then the cover spot, and then to end.
    AKvActionSpot* Fire = Info->m_ActionSpotList;
    ASSERT_NE(Fire, nullptr);
    AKvActionSpot* Cover = Fire->m_NextSpot;
    ASSERT_NE(Cover, nullptr);
    EXPECT_EQ(Cover->m_NextSpot, nullptr);
    EXPECT_TRUE(Fire->m_eFire && !Fire->m_eCover);
    EXPECT_TRUE(Cover->m_eCover && !Cover->m_eFire);
    // A spot is reached by way of its anchor, a node of the path network, so it has to be one of
    // the map's own nodes.
    EXPECT_EQ(Fire->m_Anchor, FindObject<ANavigationPoint>(Map, "NodeEast"));
    EXPECT_EQ(Cover->m_Anchor, FindObject<ANavigationPoint>(Map, "NodeWest"));
    EXPECT_TRUE(Fire->IsNotInUse() && Cover->IsNotInUse());

    for (const char* Name : {"KvGame.SampleMissionController", "KvGame.SampleBackupController"})
    {
        const AKvTerroristAI* AI = (const AKvTerroristAI*)LoadEngineClass(Name)->GetDefaultObject();
        // Both controllers hear noise types 1, 2 and 4, and type 3 has to stay switched off.
        EXPECT_TRUE(AI->m_bHearsNoiseTypes1And4 && AI->m_bHearsNoiseType2 && !AI->m_bHearsNoiseType3) << Name;
    }
    const APawn* Terrorist = (const APawn*)LoadEngineClass("KvGame.SampleMissionTerrorist")->GetDefaultObject();
    // These four flags belong to the pawn, the noise types above to its controller. A noise has to
    // pass both to be heard.
    EXPECT_TRUE(Terrorist->bSameZoneHearing && Terrorist->bAdjacentZoneHearing && Terrorist->bLOSHearing &&
                Terrorist->bMuffledHearing);

    AKvPawn* Member = FindObject<AKvPawn>(Map, "SampleTeamMember");
    ASSERT_NE(Member, nullptr);
    // The member is given the far one of the door's two nodes.
    EXPECT_EQ(Member->m_Door, FindObject<AKvDoor>(Map, "DoorNodeB"));
    UClass* MemberAI = LoadEngineClass("KvGame.SampleTeamController");
    ASSERT_NE(MemberAI, nullptr);
    EXPECT_NE(FindField<UState>(MemberAI, "OpenDoor"), nullptr);
    // The functions are looked up with their outer compared, so versions inherited from a
    // superclass do not count.
    for (const char* Function : {"Timer", "CanOpenDoor", "OpenDoorFailed"})
        EXPECT_EQ(FindField<UFunction>(MemberAI, Function)->GetOuter(), MemberAI) << Function;
}

// The team asks the mission's door whether it swings towards an actor: the
// door's script answers with the native swing test on the actor's place, for
// either swing sense, turned doors and a point on the panel's own line.
TEST_F(DiscWriterTest, TheSampleDoorAnswersWhetherItSwingsTowardsAnActor)
{
    ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "SampleMission.MyLevel",
                                                       nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    AKvIORotatingDoor* Door = FindObject<AKvIORotatingDoor>(Level->GetOuter(), "SampleRotatingDoor");
    ASSERT_NE(Door, nullptr);
    // FindFunctionChecked fails hard when the function does not exist, so the result is used
    // without a null check.
    UFunction* Answer = Door->FindFunctionChecked(FName("DoorOpenTowardsActor"));
    EXPECT_EQ(Answer->GetOuter(), Door->GetClass());
    AActor* Asker = Door->m_DoorActorA;
    // The test moves the node and turns the door, both objects of the loaded map, so their places
    // are kept here and put back at the end.
    const FVector KeptAsker = Asker->Location;
    const FRotator KeptDoor = Door->Rotation;
    const struct
    {
        // In Unreal's angle units a full turn is 65536, so 16384 is a quarter turn and -8192 an
        // eighth the other way.
        INT Yaw;
        FVector At; // from the door's hinge
    } Cases[] = {{0, FVector(-64, -150, 0)}, {0, FVector(-64, 150, 0)}, {16384, FVector(150, -64, 0)},
                 {16384, FVector(-150, -64, 0)}, {-8192, FVector(100, 40, 0)}, {0, FVector(-300, 0, 0)}};
    for (const auto& Case : Cases)
        for (const UBOOL bSense : {0, 1})
        {
            // The trace names the case in a failure message; without it the twelve rounds, six
            // cases by two senses, could not be told apart.
            SCOPED_TRACE(testing::Message() << Case.Yaw << " " << Case.At.X << "," << Case.At.Y << " " << bSense);
            Door->Rotation = FRotator(0, Case.Yaw, 0);
            Door->m_bOpenTowardNormal = bSense;
            // The place is counted from the hinge, so the case holds wherever the map puts the
            // door.
            Asker->Location = Door->Location + Case.At;
            struct
            {
                // The script function's parameters in their order. ReturnValue starts at 7, which
                // is neither answer: left unwritten it would count as true and disagree with the
                // native test wherever that says no.
                AActor* Other;
                UBOOL bCheck;
                UBOOL ReturnValue;
            } Parms{Asker, 1, 7};
            // The qualified call goes to UObject's version directly and passes over the actor's
            // own, which runs events only once the level has begun play.
            Door->UObject::ProcessEvent(Answer, &Parms);
            // The script and the native test both leave the centre and normal in the door. The
            // script's are copied and the members cleared first, so that the comparison cannot be
            // between the script's values and themselves.
            const FVector Centre = Door->m_vDoorCentre, Normal = Door->m_vDoorNormal;
            Door->m_vDoorCentre = Door->m_vDoorNormal = FVector(0, 0, 0);
            const UBOOL bNative = Door->DoorOpenTowards(Asker->Location);
            // A UBOOL may be true with values other than 1, so both sides are brought to 0 or 1
            // before they are compared.
            EXPECT_EQ(!!Parms.ReturnValue, !!bNative);
            EXPECT_LT((Centre - Door->m_vDoorCentre).Size(), 0.01f) << Centre.X << "," << Centre.Y;
            EXPECT_LT((Normal - Door->m_vDoorNormal).Size(), 0.001f) << Normal.X << "," << Normal.Y;
        }
    // Heading east, the panel's normal points south: an actor south of the
    // panel is on its normal's side.
    Door->Rotation = FRotator(0, 0, 0);
    // The loop compares the script with the native test, and both could be wrong in the same way.
    // This case has its answer worked out by hand.
    Door->m_bOpenTowardNormal = 1;
    Asker->Location = Door->Location + FVector(-64, -150, 0);
    struct
    {
        AActor* Other;
        UBOOL bCheck;
        UBOOL ReturnValue;
    } South{Asker, 0, 0};
    Door->UObject::ProcessEvent(Answer, &South);
    EXPECT_TRUE(South.ReturnValue);
    Asker->Location = KeptAsker;
    Door->Rotation = KeptDoor;
}

// The sample templates read without a report, their weapons the disc's
// classes (the older one's name cleaned); the template fuzz target starts
// from them as they are written.
TEST_F(DiscWriterTest, TheSampleTemplatesReadCleanlyAndSeedTheirFuzzTarget)
{
    // Collects what is logged while it exists. Kept takes the old log before the constructor's
    // body replaces it, and the destructor puts it back, also when a fatal check leaves the scope
    // early.
    struct FReports : FOutputDevice
    {
        std::vector<std::string> Lines;
        FOutputDevice* Kept = GLog;
        FReports() { GLog = this; }
        ~FReports() override { GLog = Kept; }
        void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
    };
    const struct
    {
        const char* Name;
        const char* Text;
        // The weapon's class path expected after reading, with the package and class as the sample
        // disc names them.
        const char* Weapon;
    } Samples[] = {{"Sample_THT", SampleTemplateTHT, "KvWeapons.KvSampleRifle"},
                   {"Sample-T-MP5", SampleTemplateMP5, "Kv3rdWeapons.KvSampleMP5"}};
    // The list of template files is global. It is copied here, holds one sample at a time during
    // the test, and is restored at the end.
    const TArray<FTextFile*> Kept = tptfile;
    for (const auto& Sample : Samples)
    {
        SCOPED_TRACE(Sample.Name);
        FTextFile File;
        File.FileName = FString("..\\template\\") + Sample.Name + ".tpt";
        File.Text = Sample.Text;
        // The text is supplied by hand, so the file is marked as loaded; the reader is then to use
        // the text and not look for a file.
        File.bLoaded = 1;
        tptfile.Empty();
        // The list gets the address of a local variable, which is why it is emptied again before
        // the end of the round.
        tptfile.AddItem(&File);
        FReports Reports;
        FKvCharTemplate Template;
        ASSERT_TRUE(Template.Init(Sample.Name));
        // The streamed message is evaluated only when the check fails, that is when there is a
        // first line to show.
        EXPECT_TRUE(Reports.Lines.empty()) << Reports.Lines[0];
        EXPECT_STREQ(*Template.GetWeapon(), Sample.Weapon);
        EXPECT_EQ(Template.m_aTags.Num(), 1);
        tptfile.Empty();

        // Opened as binary so that line ends are not translated and the comparison is byte for
        // byte. A file that cannot be opened gives an empty text, which fails the comparison
        // below.
        std::ifstream Seed(TestSourceDir() + "/fuzz/corpus/fuzz_char_template/" + Sample.Name + ".tpt",
                           std::ios::binary);
        std::stringstream Bytes;
        Bytes << Seed.rdbuf();
        EXPECT_EQ(Bytes.str(), std::string(Sample.Text));
    }
    tptfile = Kept;
}

// Reads back a stored collision shape of each kind. The convex one is expected with its four
// corners and without planes.
TEST_F(DiscWriterTest, MeshPropsLoadBackWithoutConvexPlanes)
{
    UKMeshProps* Props = (UKMeshProps*)UObject::StaticLoadObject(UKMeshProps::StaticClass(), nullptr,
                                                                 "SampleMeshes.ChainProps", nullptr, 0, nullptr);
    ASSERT_NE(Props, nullptr);
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Props->Values[i], 0x01010101u * (DWORD)(i + 1)) << i;
    EXPECT_EQ(Props->Offset, FVector(1.5f, -2.0f, 30.0f));
    ASSERT_EQ(Props->Spheres.Num(), 1);
    // Row 3 of the matrix is its translation, so this is the sphere's place along X.
    EXPECT_EQ(Props->Spheres(0).TM.M[3][0], 30.0f);
    EXPECT_EQ(Props->Spheres(0).Radius, 4.0f);
    ASSERT_EQ(Props->Boxes.Num(), 1);
    EXPECT_EQ(Props->Boxes(0).Y, 3.0f);
    ASSERT_EQ(Props->Cylinders.Num(), 1);
    EXPECT_EQ(Props->Cylinders(0).Height, 20.0f);
    ASSERT_EQ(Props->Convexes.Num(), 1);
    ASSERT_EQ(Props->Convexes(0).VertexData.Num(), 4);
    EXPECT_EQ(Props->Convexes(0).VertexData(3), FVector(0, 0, 10));
    EXPECT_EQ(Props->Convexes(0).PlaneData.Num(), 0);
}

// The first half loads one object of each stream type. The second half damages a saved file,
// raising an element count beyond the file's end, and expects the load to stop with a fatal
// message before memory is taken for the elements.
TEST_F(DiscWriterTest, RenderResourcesLoadBackAndADamagedCountFailsTheLoad)
{
    // Registered as start-up registers them.
    for (UClass* Class : {UVertexStreamVECTOR::StaticClass(), UVertexStreamCOLOR::StaticClass(),
                          UVertexStreamUV::StaticClass(), UVertexStreamPosNormTex::StaticClass(),
                          UVertexBuffer::StaticClass(), UIndexBuffer::StaticClass(), USkinVertexBuffer::StaticClass()})
        ASSERT_NE(Class, nullptr);
    UVertexStreamVECTOR* Vectors = (UVertexStreamVECTOR*)UObject::StaticLoadObject(
        UVertexStreamVECTOR::StaticClass(), nullptr, "SampleMeshes.SampleVectors", nullptr, 0, nullptr);
    ASSERT_NE(Vectors, nullptr);
    ASSERT_EQ(Vectors->Data.Num(), 3);
    EXPECT_EQ(Vectors->Data(1), FVector(64, 0, 0));
    // Three elements in 48 bytes, so 16 each in the device's layout.
    EXPECT_EQ(Vectors->GetDataSize(), 48);
    UIndexBuffer* Indices = (UIndexBuffer*)UObject::StaticLoadObject(UIndexBuffer::StaticClass(), nullptr,
                                                                    "SampleMeshes.SampleIndices", nullptr, 0, nullptr);
    ASSERT_NE(Indices, nullptr);
    ASSERT_EQ(Indices->Indices.Num(), 4);
    // 65535 is the largest 16-bit index; read as a signed value it would come back as -1.
    EXPECT_EQ(Indices->Indices(3), 65535);
    UVertexBuffer* Buffer = (UVertexBuffer*)UObject::StaticLoadObject(
        UVertexBuffer::StaticClass(), nullptr, "SampleMeshes.SampleVertexBuffer", nullptr, 0, nullptr);
    ASSERT_NE(Buffer, nullptr);
    EXPECT_EQ(Buffer->ResourceWord, 1u);
    EXPECT_EQ(Buffer->Data(0).Values[4], 5u);
    for (const char* Name : {"SampleMeshes.SampleColors", "SampleMeshes.SampleUVs", "SampleMeshes.SamplePosNormTex",
                             "SampleMeshes.SampleSkinVertices"})
        EXPECT_NE(UObject::StaticLoadObject(URenderResource::StaticClass(), nullptr, Name, nullptr, 0, nullptr), nullptr)
            << Name;

    // A stream of one UV pair saved, then its count raised to 63: more
    // bytes than the file has left.
    UPackage* Package = UObject::CreatePackage(nullptr, "DamagedStreams");
    // The Standalone flag is what SavePackage selects by in the call below, so an object made
    // without it would not get into the file.
    UVertexStreamUV* Saved = ConstructObject<UVertexStreamUV>(UVertexStreamUV::StaticClass(), Package,
                                                              FName("Stream"), OF_Public | OF_Standalone);
    Saved->Data.AddItem(FUV2Data{1.0f, 2.0f});
    ASSERT_TRUE(UObject::SavePackage(Package, nullptr, OF_Standalone, "DamagedStreams.u", GNull, nullptr, GFileManager));
    // The object in memory goes before the file is read back. Otherwise the load would find it by
    // name and not read the damaged file.
    DeleteObjectsIn(Package, true);
    TArray<BYTE> Bytes;
    {
        FArchive* Reader = GFileManager->CreateFileReader("DamagedStreams.u", 0, GNull);
        ASSERT_NE(Reader, nullptr);
        Bytes.AddZeroed(Reader->TotalSize());
        Reader->Serialize(Bytes.GetData(), Bytes.Num());
        // Deleting the reader closes the file, which is about to be written again under the same
        // name.
        delete Reader;
    }
    // The count of 1 and the two floats 1.0 and 2.0 saved above, as they lie in the file.
    // Searching for them spares the test a fixed position that would change with the package's
    // header.
    const BYTE Pattern[] = {1, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40};
    INT At = -1;
    // The bound keeps the comparison inside the file, and At ends the loop at the first match.
    for (INT i = 0; i + (INT)sizeof(Pattern) <= Bytes.Num() && At < 0; i++)
        if (std::memcmp(&Bytes(i), Pattern, sizeof(Pattern)) == 0)
            At = i;
    ASSERT_GE(At, 0);
    // 63 pairs of 8 bytes claim 504 bytes. The file must hold less than that from here on, or the
    // read would succeed with wrong data.
    ASSERT_LT(Bytes.Num() - At, 63 * 8) << "the count must claim more than is left";
    // One byte replaces one byte, so the rest of the file keeps its place and the count is the
    // single thing wrong with it.
    Bytes(At) = 63;
    {
        FArchive* Writer = GFileManager->CreateFileWriter("DamagedStreams.u", 0, GNull);
        ASSERT_NE(Writer, nullptr);
        Writer->Serialize(Bytes.GetData(), Bytes.Num());
        // The writer has to be deleted before the load, so that the bytes are in the file.
        delete Writer;
    }
    UVertexStreamUV* Loaded = nullptr;
    FThrowingError Throwing;
    FOutputDeviceError* const Error = GError;
    // The device that throws takes the place of the global one for the one call, and the old one
    // is back before the checks that may leave the test.
    GError = &Throwing;
    const std::string Message = FatalMessage([&] {
        Loaded = (UVertexStreamUV*)UObject::StaticLoadObject(UVertexStreamUV::StaticClass(), nullptr,
                                                             "DamagedStreams.Stream", nullptr, 0, nullptr);
    });
    GError = Error;
    EXPECT_NE(Message.find("Stream"), std::string::npos) << Message;
    // The assignment inside the lambda is not reached when the load throws, so the pointer keeps
    // its null.
    EXPECT_EQ(Loaded, nullptr);
    // The object may have been created before its data failed to load. If it is there, its array
    // must have no memory, which shows that the count was checked before the allocation.
    UVertexStreamUV* Made = FindObject<UVertexStreamUV>(FindObject<UPackage>(nullptr, "DamagedStreams"), "Stream");
    if (Made)
    {
        EXPECT_EQ(Made->Data.GetData(), nullptr) << "nothing allocated for the elements";
    }
    // TearDown does not know this package, so the test removes it itself.
    if (UPackage* Damaged = FindObject<UPackage>(nullptr, "DamagedStreams"))
    {
        UObject::ResetLoaders(Damaged, 0, 0);
        DeleteObjectsIn(Damaged, true);
    }
}

// A class's stored probe mask names the probe events with script code in it
// or in a superclass, a body written after the class was finished among
// them: an object in a state of the class still hears them.
TEST_F(DiscWriterTest, AStateHearsTheProbeEventsItsClassAndSuperclassesScript)
{
    UPackage* Package = UObject::CreatePackage(nullptr, "ProbeSample");
    // The base class stays close to the minimum: a variable that records which function ran, one
    // event with code, and one without.
    FScriptClassWriter Base(Package, "ProbeBase", UObject::StaticClass());
    UProperty* Heard = Base.Prop("Heard", -1, FScriptType::Int());
    // Timer() { Heard = 1; }
    FScriptAssembler Timer;
    // The assembled code assigns 1 to Heard and returns nothing. The Tick below assigns 2, so the
    // value tells which of the two has run.
    Timer.Let().Instance(Heard).Token(EX_IntOne);
    Timer.Return().Nothing();
    Base.Function("Timer", {}, &Timer);
    // Destroyed() is only declared: no code, not probed.
    Base.Event("Destroyed");
    Base.Finish();

    FScriptClassWriter Child(Package, "ProbeChild", Base.Class());
    // Tick is declared before the class is finished but gets its code after it. The mask therefore
    // cannot be settled in Finish and has to be made later, when the package is saved.
    UFunction* Tick = Child.Function("Tick", {{"DeltaTime", FScriptType::Float()}});
    FScriptAssembler Wait;
    Wait.Token(EX_Stop);
    // The state's code is a single stop. It exists so that the object can be in a state, where
    // probe events are filtered by the mask.
    Child.State("Waiting", Wait);
    Child.Finish();
    // Tick(float DeltaTime) { Heard = 2; }, written after the class.
    FScriptAssembler Ticked;
    Ticked.Let().Instance(Heard).IntConst(2);
    Ticked.Return().Nothing();
    Ticked.WriteTo(Tick);

    SavePackageFile(Package, "ProbeSample.u");
    // The classes just built are removed, so that what is tested below is what the file holds.
    UObject::ResetLoaders(Package, 0, 0);
    DeleteObjectsIn(Package, true);
    UClass* Loaded = UObject::StaticLoadClass(UObject::StaticClass(), nullptr, "ProbeSample.ProbeChild", nullptr, 0,
                                              nullptr);
    ASSERT_NE(Loaded, nullptr);
    // The old pointer belongs to the package that was emptied, so the loaded class is asked for
    // its package.
    Package = (UPackage*)Loaded->GetOuter();
    // A probe name's bit is its number less 300, so 308 and 336 give bits 8 and 36 and the mask is
    // 0x1000000100. The cast to QWORD comes before the shift because bit 36 does not fit in 32
    // bits. The declared but empty Destroyed adds no bit.
    EXPECT_EQ(Loaded->ProbeMask, ((QWORD)1 << (308 - 300)) | ((QWORD)1 << (336 - 300)));

    UObject* Object = ConstructObject<UObject>(Loaded, Package);
    // The object needs its execution frame before it can enter a state.
    Object->InitExecution();
    ASSERT_EQ(Object->GotoState(FName("Waiting")), 1);
    // A reference into the object at the property's offset, since Heard has no native member. It
    // follows the value through both events.
    INT& Value = *(INT*)((BYTE*)Object + FindField<UProperty>(Loaded, "Heard")->Offset);
    Object->ProcessEvent(Object->FindFunctionChecked(FName("Timer")), nullptr);
    EXPECT_EQ(Value, 1) << "the superclass's Timer";
    FLOAT DeltaTime = 0.1f;
    Object->ProcessEvent(Object->FindFunctionChecked(FName("Tick")), &DeltaTime);
    EXPECT_EQ(Value, 2) << "the class's own Tick, written late";

    // ProbeSample is not in TearDown's list either, so it is unloaded here.
    UObject::ResetLoaders(Package, 0, 0);
    DeleteObjectsIn(Package, true);
}

// Checks the fonts and textures the disc brings, down to single texels: the default font's glyphs,
// the HUD's levels, the gradient's channel order, the cube's faces and the render device's effect
// textures.
TEST_F(DiscWriterTest, TexturesAndTheDefaultFontLoadBack)
{
    UFont* Font = Cast<UFont>(
        UObject::StaticLoadObject(UFont::StaticClass(), ANY_PACKAGE, "KvFont.Talvern8_15pt_PAL", nullptr, 2, nullptr));
    ASSERT_NE(Font, nullptr);
    ASSERT_EQ(Font->Pages.Num(), 1);
    const FFontPage* Page = nullptr;
    // The lookup also hands back the page the glyph lies on, and through it the texture and
    // material read below.
    const FFontCharacter* A = Font->FindGlyph('A', &Page);
    ASSERT_NE(A, nullptr);
    // 'A' is character 65, that is 4 * 16 + 1. On a page of 16 cells a row, each 8 wide and 16
    // high, it lies in column 1 and row 4, at (8, 64).
    EXPECT_EQ(A->StartU, 8);
    EXPECT_EQ(A->StartV, 64);
    UTexture* Texture = Page->Texture;
    ASSERT_NE(Texture, nullptr);
    ASSERT_NE(Page->Material, nullptr);
    // The page holds its texture both directly and through a material, and the two have to agree.
    EXPECT_EQ(Page->Material->Material, Texture);
    EXPECT_EQ(Texture->USize, 128);
    EXPECT_EQ(Texture->VSize, 256);
    ASSERT_EQ(Texture->Mips.Num(), 1);
    // One byte a texel: a palette index, so the size is simply width times height. The fatal check
    // also covers the direct indexing below.
    ASSERT_EQ(Texture->Mips(0).DataArray.Num(), 128 * 256);
    // 'A' starts with the row .#. doubled at (1, 3) of its cell: texels 3
    // and 4 of the cell's third row.
    const BYTE* Texels = Texture->Mips(0).DataArray.GetTypedData();
    // Row 67 is the cell's top at 64 plus 3, and column 11 its left edge at 8 plus 3. Index 1 is
    // the white entry of the palette; the texel two to the left holds 0, the background.
    EXPECT_EQ(Texels[67 * 128 + 8 + 3], 1);
    EXPECT_EQ(Texels[67 * 128 + 8 + 1], 0);
    ASSERT_NE(Texture->Palette, nullptr);
    EXPECT_EQ(Texture->Palette->Colors(1), FColor(255, 255, 255, 255));

    UTexture* Atlas = Cast<UTexture>(
        UObject::StaticLoadObject(UTexture::StaticClass(), ANY_PACKAGE, "KvHUD.KvHudTextures", nullptr, 0, nullptr));
    ASSERT_NE(Atlas, nullptr);
    // Nine halvings lead from 512 to 1, which makes ten levels with the first.
    EXPECT_EQ(Atlas->Mips.Num(), 10) << "512 x 512 down to 1 x 1";
    EXPECT_EQ(Atlas->Palette->Colors.Num(), 256);
    EXPECT_EQ(Atlas->RenderInterface->GetFirstMip(), 0);

    UTexture* Gradient = Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), ANY_PACKAGE,
                                                                   "SampleTextures.Gradient", nullptr, 0, nullptr));
    ASSERT_NE(Gradient, nullptr);
    ASSERT_EQ(Gradient->Mips.Num(), 9);
    // Stored blue, green, red, alpha; loaded red, green, blue, alpha / 2.
    const BYTE* Level1 = Gradient->Mips(1).DataArray.GetTypedData();
    // Level 1 is 128 texels wide, so texel (2, 3) begins at byte (3 * 128 + 2) * 4 = 1544. The
    // last channel is 255 / 2, which is 127 in whole numbers.
    EXPECT_EQ(Level1[(3 * 128 + 2) * 4 + 0], 28);
    EXPECT_EQ(Level1[(3 * 128 + 2) * 4 + 1], 12);
    EXPECT_EQ(Level1[(3 * 128 + 2) * 4 + 2], 8);
    EXPECT_EQ(Level1[(3 * 128 + 2) * 4 + 3], 127);
    UCubemap* Cube = Cast<UCubemap>(
        UObject::StaticLoadObject(UCubemap::StaticClass(), ANY_PACKAGE, "SampleTextures.Cube", nullptr, 0, nullptr));
    ASSERT_NE(Cube, nullptr);
    for (UTexture* Face : Cube->Faces)
        ASSERT_NE(Face, nullptr);
    // The last of the six faces stands for the rest; the loop above has made sure that none is
    // null.
    EXPECT_EQ(Cube->Faces[5]->USize, 4);

    // The render device's effect textures.
    for (const char* Name : {"noise_in_alpha", "White", "colorful_2d_4", "actor_heat_map", "HandHeatTex",
                             "bullet_trace", "pure_white", "pure_black"})
    {
        // The names are looked up in the render device's package by path, and a texture that does
        // not load is reported by name.
        const std::string Path = std::string("VODazudod.") + Name;
        UTexture* Effect = Cast<UTexture>(
            UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, Path.c_str(), nullptr, 2, nullptr));
        ASSERT_NE(Effect, nullptr) << Name;
        EXPECT_EQ(Effect->Format, TEXF_RGBA8) << Name;
        EXPECT_EQ(Effect->Mips.Num(), 1) << Name;
    }
}

// The disc writer gives each 32-bit texel a colour and stores it blue
// first: loaded back through its package, every level of every texture
// holds the colour it was given, alpha halved as the load leaves it.
TEST_F(DiscWriterTest, TexturesLoadBackInTheColoursTheyWereGiven)
{
    const struct
    {
        const char* Path;
        INT Mip, X, Y;
        // The colour handed to the writer, in the order red, green, blue, alpha and before the
        // alpha is halved.
        FColor Given;
    } Cases[] = {
        {"VQ8Menus.Preview.P_Default", 0, 2, 5, FColor(160, 90, 40, 255)},
        {"VQ8Menus.Preview.P_SampleMission", 0, 0, 0, FColor(190, 130, 60, 255)}, // its sky
        {"SampleTextures.Gradient", 0, 5, 7, FColor(0, 28, 20, 255)},         // 256 high
        {"SampleTextures.Gradient", 1, 2, 3, FColor(28, 12, 8, 255)},
        {"SampleTextures.Gradient", 7, 1, 1, FColor(196, 4, 4, 255)},         // 2 high
        {"SampleTextures.Small", 0, 1, 2, FColor(0, 8, 4, 255)},
        {"SampleMeshes.CrateLidGlass", 0, 3, 3, FColor(220, 200, 120, 128)},  // warm glass
        {"SampleMeshes.CrateLidGlass", 0, 0, 0, FColor(90, 70, 50, 255)},     // its rim
        {"VODazudod.actor_heat_map", 0, 0, 0, FColor(0, 0, 255, 255)},        // the ramp starts blue
    };
    for (const auto& Case : Cases)
    {
        UTexture* Texture = Cast<UTexture>(
            UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, Case.Path, nullptr, 0, nullptr));
        ASSERT_NE(Texture, nullptr) << Case.Path;
        ASSERT_EQ(Texture->Format, TEXF_RGBA8) << Case.Path;
        // The level's own width is used for the row length, since each level is half as wide as
        // the one before.
        const FMipmap& Mip = Texture->Mips(Case.Mip);
        const BYTE* T = &Mip.DataArray((Case.Y * Mip.USize + Case.X) * 4);
        // The four channels are compared as numbers in one go, so a failure shows at once whether
        // two of them were swapped. An alpha of 128 is expected as 64 and one of 255 as 127.
        EXPECT_EQ((std::vector<INT>{T[0], T[1], T[2], T[3]}),
                  (std::vector<INT>{Case.Given.R, Case.Given.G, Case.Given.B, Case.Given.A / 2}))
            << Case.Path << " level " << Case.Mip;
    }
}

// Draws the whole entry level once from the origin into a recorder and compares the order of the
// passes, after taking the steps that loading leaves to the start of play.
TEST_F(DiscWriterTest, TheEntryLevelIsDrawnFromThePlayersEyeInThePassOrder)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    ASSERT_TRUE(Level->GetLevelInfo()->bAllowPostRender);
    // The ocean's surface comes with the first reference walk, the terrain's
    // device data as play begins.
    Level->AddToRoot();
    // The collection is run for its walk over the references, which gives the ocean its surface.
    // The level is put in the root set around it, as nothing else would keep it from being
    // collected.
    UObject::CollectGarbage(OF_Native);
    Level->RemoveFromRoot();
    ATerrainInfo* Terrain = FindObject<ATerrainInfo>(Level->GetOuter(), "SampleTerrain");
    ASSERT_NE(Terrain, nullptr);
    // Stands in for the beginning of play, when the terrain makes its device data; without it the
    // terrain pass would have nothing to draw.
    Terrain->InitExecution();

    // The player as the class defaults make it: a lit view of actors, static
    // meshes, terrain, coronas (those of the leaves seen too) and the BSP.
    APlayerController* Player = (APlayerController*)UObject::StaticConstructObject(
        LoadEngineClass("Engine.PlayerController"), Level->GetOuter(), NAME_None);
    EXPECT_EQ(Player->RenderMode, 5);
    // The flags are compared as a whole, so a view option added to or taken from the class
    // defaults shows up here.
    EXPECT_EQ(Player->ShowFlags, 0x4u | 0x8u | 0x4000u | 0x8000u | 0x40000u | 0x400000u | 0x2000000u);
    // The map was loaded without being started, so the player's links to the level and its info
    // are set by hand.
    Player->XLevel = Level;
    Player->Level = Level->GetLevelInfo();
    UNullViewport* Viewport = NewBareObject<UNullViewport>("EntryViewport");
    Viewport->SizeX = 640;
    Viewport->SizeY = 448;
    Viewport->ScaleX = Viewport->ScaleY = 1.0f;
    Viewport->Actor = Player;
    FSkeletalDrawRecorder Device;
    FPassRecorder RI;
    // Lets the recorder see the draws that go to the device directly, which the order check below
    // needs next to the interface's own calls.
    RI.bReadsDeviceChain = true;
    Viewport->RI = &RI;

    FCameraSceneNode Eye(Viewport, Player, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
    // Zone 0 means that no single zone was picked for the eye. Nothing is then cut away by
    // portals, and the draw covers the level.
    EXPECT_EQ(Eye.ViewZone, 0) << "the whole level";
    GTicks++;
    Eye.Render(&RI);
    // Cleared, then the terrain and the ocean of the terrain zone, then the
    // actors: the chain around the eye (two sections) and the crate; the raw
    // chain behind the eye lies outside the view frustum.
    INT Last = -1;
    AActor* Crate = FindObject<AActor>(Level->GetOuter(), "SampleCrate");
    ASSERT_NE(Crate, nullptr);
    // Each step has to be found further on in the record than the one before. A step that does not
    // occur has a negative index and fails the same comparison.
    for (const std::string& Step :
         {std::string("Clear(1, (0, 0, 0, 0)"), std::string("Terrain"), std::string("Ocean"), std::string("Skeletal"),
          FPassRecorder::Placed(Crate)})
    {
        const INT At = RI.Index(Step);
        EXPECT_GT(At, Last) << Step;
        Last = At;
    }
    // The chain's two sections. More would mean that the raw chain behind the eye was drawn as
    // well.
    EXPECT_EQ(RI.Count("Skeletal"), 2);
    // A view of the whole level offers no corona light.
    EXPECT_EQ(GCoronaRender.Coronas[0].Actor, nullptr);
    // The link to the player is cut before the viewport's memory is released.
    Viewport->Actor = nullptr;
    appFree(Viewport);
}

// The entry room's two lights: a steady white one baked into the room's
// light-map pages and a pulsing blue dynamic one whose record the level pass
// remakes every frame and hands to the actors near it.
TEST_F(DiscWriterTest, TheEntryRoomsLightsBakeItsPagesAndPulseOnItsActors)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    ALight* Room = FindObject<ALight>(Level->GetOuter(), "SampleRoomLight");
    ALight* Pulse = FindObject<ALight>(Level->GetOuter(), "SamplePulseLight");
    ASSERT_NE(Room, nullptr);
    ASSERT_NE(Pulse, nullptr);
    EXPECT_EQ(Room->LightType, 1);
    EXPECT_FALSE(Room->bLightIsDynamic);
    // The two lights differ in type and in the dynamic flag; the steady one is baked and the
    // pulsing one is left for each frame.
    EXPECT_EQ(Pulse->LightType, 2);
    EXPECT_TRUE(Pulse->bLightIsDynamic);
    // The lights and the crate have to share a light group, or the crate would not be lit by them.
    // MaxLights leaves room for both.
    for (AActor* A : {(AActor*)Room, (AActor*)Pulse, FindObject<AActor>(Level->GetOuter(), "SampleCrate")})
    {
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->LightGroups, 1) << A->GetName();
        EXPECT_EQ(A->MaxLights, 4) << A->GetName();
    }
    EXPECT_TRUE(Room->bActorLight && Pulse->bActorLight);

    // Every drawn section of the room has a page of 8-bit indices (its light
    // maps were dropped after loading, the pages kept); some texels are lit
    // above the ambient grey (64 / 255 at half strength: 31).
    const INT Ambient = 255 * 64 / 255 / 2;
    INT Brightest = 0;
    for (const FBspSection& Section : Level->Model->Sections)
    {
        // Invisible sections are not drawn and have no page, so they are passed over before their
        // index is checked.
        if (Section.PolyFlags & PF_Invisible)
            continue;
        ASSERT_GE(Section.iLightMapTexture, 0);
        ASSERT_LT(Section.iLightMapTexture, Level->Model->LightMapTextures.Num());
        FStaticLightMapTexture& Page = Level->Model->LightMapTextures(Section.iLightMapTexture).StaticTexture;
        EXPECT_EQ(Page.Format, TEXF_P8);
        EXPECT_EQ(Page.Data[0].Num(), Page.Width * Page.Height);
        for (BYTE Index : Page.Data[0])
        {
            const FColor& C = Page.Palette[Index];
            // The expression for Ambient works out to 32 in whole numbers: 255 * 64 / 255 is 64,
            // and half of that 32. One step less is allowed for rounding.
            EXPECT_GE(C.R, Ambient - 1);
            Brightest = std::max<INT>(Brightest, C.R);
            EXPECT_EQ(C.R, C.G) << "white light on grey";
        }
    }
    // Some texel has to be brighter than 64, twice the ambient grey, which the ambient light alone
    // cannot give.
    EXPECT_GT(Brightest, 2 * Ambient);

    // Both reach the chain around the eye: the room light through the leaves'
    // lists of static lights, the pulse through the walk, its colour blue and
    // changing as its angle moves.
    APlayerController* Player = (APlayerController*)UObject::StaticConstructObject(
        LoadEngineClass("Engine.PlayerController"), Level->GetOuter(), NAME_None);
    Player->XLevel = Level;
    Player->Level = Level->GetLevelInfo();
    UNullViewport* Viewport = NewBareObject<UNullViewport>("LightViewport");
    Viewport->SizeX = 640;
    Viewport->SizeY = 448;
    Viewport->ScaleX = Viewport->ScaleY = 1.0f;
    Viewport->Actor = Player;
    FSkeletalDrawRecorder Device;
    FPassRecorder RI;
    Viewport->RI = &RI;
    // One list for each light, with its recorded call from both frames, so that the two moments
    // can be compared at the end.
    std::vector<std::string> Lit[2];
    for (const FLOAT Time : {0.0f, 0.25f})
    {
        // The record is emptied before each frame, or the search below would find the calls of the
        // first frame again.
        RI.Reset();
        // The time is set before the frame is drawn, since the pulse takes its brightness from the
        // level's clock.
        Level->GetLevelInfo()->TimeSeconds = Time;
        FCameraSceneNode Eye(Viewport, Player, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
        GTicks++;
        Eye.Render(&RI);
        const INT Skeletal = RI.Index("Skeletal");
        for (INT i = 0; i < 2; i++)
        {
            // The light's call has to lie between the switch to lighting and the chain's draw; set
            // any later it would not light the chain.
            const INT At = RI.Index("SetLight(" + std::to_string(i) + ", ");
            ASSERT_GT(At, RI.Index("EnableLighting(1, "));
            EXPECT_LT(At, Skeletal);
            Lit[i].push_back(RI.Done()[At]);
        }
        for (const std::string& Call : RI.Done())
            if (Call.rfind("SetLight(2, ", 0) == 0)
            {
                // A third light may be named just to be switched off.
                EXPECT_EQ(Call, "SetLight(2, none)") << "two lights (the light projector's pass clears the rest)";
            }
        ASSERT_NE(Pulse->DynamicLight, nullptr);
        // Z is the blue part of the colour and X the red one.
        EXPECT_GT(Pulse->DynamicLight->Color.Z, Pulse->DynamicLight->Color.X) << "blue";
    }
    EXPECT_EQ(Lit[0][0] == Lit[0][1], Lit[1][0] != Lit[1][1]) << "the steady light stays, the pulse changes";
    Viewport->Actor = nullptr;
    appFree(Viewport);
}

// Runs the projector's own start-up script and checks where its projection ends up: on floor nodes
// of the level, and not on the crate whose glass lid refuses it.
TEST_F(DiscWriterTest, TheEntryLevelsProjectorThrowsItsGridOntoTheFloorNotTheGlassLiddedCrate)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    AProjector* Projector = FindObject<AProjector>(Level->GetOuter(), "SampleProjector");
    ASSERT_NE(Projector, nullptr);
    EXPECT_EQ(Projector->ProjectorFlags, AProjector::bOntoBsp | AProjector::bOntoActors | AProjector::bUseGradient);
    EXPECT_NE(Projector->GradientRamp, nullptr);
    EXPECT_EQ(Projector->ProjectionFov, 40);
    ASSERT_NE(Projector->ProjectedMaterial, nullptr);
    // Play begins (the crate in the level's collision hash): its script
    // attaches it.
    AActor* Crate = FindObject<AActor>(Level->GetOuter(), "SampleCrate");
    ASSERT_NE(Crate, nullptr);
    EXPECT_TRUE(Crate->bAcceptsProjectors);
    // Loading gives the level no collision hash, so the test makes one and enters the crate. Only
    // then can the projector come upon the crate, and its absence from the crate's list means
    // something.
    Level->Hash = GNewCollisionHash();
    Level->Hash->AddActor(Crate);
    UFunction* Begin = Projector->FindFunction(FName("PostBeginPlay"));
    ASSERT_NE(Begin, nullptr);
    // UObject's version is called by name for the same reason as in the door test: the level has
    // not begun play, and the actor's version would not run the event.
    Projector->UObject::ProcessEvent(Begin, nullptr);
    ASSERT_NE(Projector->ProjectionRecord, nullptr);
    EXPECT_EQ(Crate->Projectors.Num(), 0) << "its glass lid keeps projections off it";
    // The hash goes before the level does, and the level's pointer is cleared so that nothing
    // later uses the deleted one.
    Level->Hash->RemoveActor(Crate);
    delete Level->Hash;
    Level->Hash = nullptr;
    INT Floor = 0;
    // Adds one for each node that faces up and has a projection on it.
    for (const FBspNode& Node : Level->Model->Nodes)
        Floor += Node.Projectors.Num > 0 && Node.Plane.Z > 0.9f;
    EXPECT_GT(Floor, 0) << "BSP nodes facing up carry the projection";
    // Takes the projection off the nodes again while level and projector still exist.
    Projector->Detach(1);
}

// Draws the level from one spot in the hall in different directions. What is recorded shows which
// zones the portals let through and what the pillar hides.
TEST_F(DiscWriterTest, TheEntryLevelsFarZonesAreSeenThroughTheirPortals)
{
    ASSERT_NE(LoadEngineClass("Engine.DefaultPhysicsVolume"), nullptr);
    ULevel* Level =
        (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "Entry.MyLevel", nullptr, 0, nullptr);
    ASSERT_NE(Level, nullptr);
    APlayerController* Player = (APlayerController*)UObject::StaticConstructObject(
        LoadEngineClass("Engine.PlayerController"), Level->GetOuter(), NAME_None);
    Player->XLevel = Level;
    Player->Level = Level->GetLevelInfo();
    UNullViewport* Viewport = NewBareObject<UNullViewport>("HallViewport");
    Viewport->SizeX = 640;
    Viewport->SizeY = 448;
    Viewport->ScaleX = Viewport->ScaleY = 1.0f;
    Viewport->Actor = Player;
    FPassRecorder RI;
    Viewport->RI = &RI;
    const auto Placed = [&](const char* Name) { return FPassRecorder::Placed(FindObject<AActor>(Level->GetOuter(), Name)); };
    // An actor counts as drawn when the record contains a call placed at its position, so crates
    // can be told apart although they may share a mesh.
    const auto Drawn = [&](const char* Name) { return RI.Index(Placed(Name)) >= 0; };

    // In the hall (zone 2) facing the far zone: its crate beside the
    // anti-portal pillar is drawn, the one behind the pillar is not.
    RI.Reset();
    {
        FCameraSceneNode Eye(Viewport, Player, FVector(1650, 0, -300), FRotator(0, 0, 0), 90.0f);
        // The test rests on the eye being in zone 2; in another zone, or in none, the portals
        // would not decide what is seen.
        ASSERT_EQ(Eye.ViewZone, 2);
        GTicks++;
        Eye.Render(&RI);
        EXPECT_TRUE(Drawn("SampleFarCrate"));
        EXPECT_FALSE(Drawn("SampleHiddenCrate"));
        EXPECT_FALSE(Drawn("SampleCrate")) << "zone 0 lies behind the eye";
        // The far zone's corona light beside the pillar: its corona after
        // the actors, its two lens flares by the camera after the level.
        ALight* Corona = FindObject<ALight>(Level->GetOuter(), "SampleCorona");
        ASSERT_NE(Corona, nullptr);
        EXPECT_EQ(GCoronaRender.Coronas[0].Actor, Corona);
        // Compares positions in the record: the corona comes after the far crate, and the flares,
        // drawn flat on the screen, after the corona.
        EXPECT_GT(RI.Index("DrawPrimitive(0, 1, 2, -1, -1)"), RI.Index(Placed("SampleFarCrate")));
        EXPECT_GT(RI.Index("DrawPrimitiveOrtho"), RI.Index("DrawPrimitive(0, 1, 2, -1, -1)"));
        ASSERT_EQ(Corona->Lensflare.Num(), 2);
        EXPECT_EQ(Corona->Lensflare(1).Color, FColor(120, 160, 255, 255));
        // The corona list is global and still points at a light of this map, so it is emptied
        // before the next view and before the map goes.
        GCoronaRender.Reset();
    }
    // Facing the doorway, the far zone's portal behind the eye: zone 0's
    // crate is seen through the doorway, the far zone's crates are not.
    RI.Reset();
    {
        // A yaw of 32768 is half a turn, so the same spot now looks back the other way.
        FCameraSceneNode Eye(Viewport, Player, FVector(1650, 0, -300), FRotator(0, 32768, 0), 90.0f);
        GTicks++;
        Eye.Render(&RI);
        EXPECT_TRUE(Drawn("SampleCrate"));
        EXPECT_FALSE(Drawn("SampleFarCrate"));
        EXPECT_FALSE(Drawn("SampleHiddenCrate"));
    }
    // Facing the east warp zone's portal from the hall: the pass runs its
    // script, which links it to the west one (the pair's tag) in this level.
    RI.Reset();
    {
        AWarpZoneInfo* East = FindObject<AWarpZoneInfo>(Level->GetOuter(), "SampleWarpEast");
        AWarpZoneInfo* West = FindObject<AWarpZoneInfo>(Level->GetOuter(), "SampleWarpWest");
        ASSERT_TRUE(East && West);
        EXPECT_EQ(East->OtherSide, nullptr) << "linked as play goes, never stored";
        // As play begins.
        for (AActor* Actor : Level->Actors)
            if (Actor)
                Actor->XLevel = Level;
        // The script that links the warp zones runs only in a level that has begun play. The flag
        // is cleared again below, once the links are checked.
        Level->GetLevelInfo()->bBegunPlay = 1;
        FCameraSceneNode Eye(Viewport, Player, FVector(1650, 800, -400), FRotator(0, 0, 0), 90.0f);
        ASSERT_EQ(Eye.ViewZone, 2);
        GTicks++;
        Eye.Render(&RI);
        EXPECT_EQ(East->OtherSide, West);
        EXPECT_EQ(East->OtherSideLevel, Level);
        // The two warp zones keep numbers of their own, 5 for the east and 6 for the west, and the
        // link has not mixed them up.
        EXPECT_EQ(East->iWarpZone, 5);
        EXPECT_EQ(West->iWarpZone, 6);
        Level->GetLevelInfo()->bBegunPlay = 0;
    }
    Viewport->Actor = nullptr;
    appFree(Viewport);
}

// Writes the profile files, lets the manager read them, and checks that the values arrive in the
// native members of the options and the manager.
TEST_F(DiscWriterTest, TheProfileFilesLoadIntoTheOptionsAndTheManager)
{
    ASSERT_TRUE(WriteProfileFiles());
    // The native records first, as start-up's class list makes them.
    UKvGameOptions::StaticClass();
    UKvGameManager::StaticClass();
    ASSERT_TRUE(LoadEngineClass("Engine.KvGameOptions"));
    ASSERT_TRUE(LoadEngineClass("KvGame.KvGameManager"));
    UClass* OptionsClass = UKvGameOptions::StaticClass();
    const INT MusicVolume = STRUCT_OFFSET(UKvGameOptions, m_byMusicVolume);
    const INT ServerName = STRUCT_OFFSET(UKvGameOptions, m_szServerName);
    // The options are filled by property and read by native member, so the offsets of two of them
    // are compared before the values are.
    EXPECT_EQ(OffsetOf(OptionsClass, "m_byMusicVolume"), MusicVolume);
    EXPECT_EQ(OffsetOf(OptionsClass, "m_szServerName"), ServerName);

    UKvGameOptions* Options = ConstructObject<UKvGameOptions>(OptionsClass);
    UKvGameManager* Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    UKvGameOptions* Kept = GGameOptions;
    // The manager fills the global options object. The test puts its own in that place for the two
    // calls and restores the old one before the first check.
    GGameOptions = Options;
    Manager->LoadProfileDefaults();
    Manager->InitializeControllerSchemes();
    GGameOptions = Kept;
    EXPECT_EQ(Options->m_byMusicVolume, 5);
    EXPECT_EQ(Options->m_bySoundVolume, 10);
    // The whole word is compared: these two options are on and the others off.
    EXPECT_EQ(Options->m_Flags, (1u << GOFLAG_Vibration) | (1u << GOFLAG_HudRadar));
    EXPECT_EQ(Options->m_szServerName, FString("Sample server"));
    // Eight campaign missions: the story room first, the demo's map (its
    // playable mission, "oldcity_b") at index 7.
    ASSERT_EQ(Manager->m_aCampaignMissions.Num(), 8);
    // The first and last entries are checked; with the count they catch a list that was read one
    // place off.
    EXPECT_EQ(Manager->m_aCampaignMissions(0), FString("SampleStory"));
    EXPECT_EQ(Manager->m_aCampaignMissions(7), FString("oldcity"));
    ASSERT_EQ(Manager->m_aTrainingMissions.Num(), 2);
    EXPECT_EQ(Manager->m_aTrainingMissions(1), FString("SampleRange"));
    EXPECT_EQ(Manager->m_byNumAnalogSchemes, 2);
    EXPECT_EQ(Manager->m_byNumButtonSchemes, 3);
}

// Ties three lists together that have to change at the same time: the rows in the menu's XML, the
// rows the options menu binds, and the properties of the script class.
TEST_F(DiscWriterTest, EveryOptionRowOfTheDiscsOptionsPackageIsAPropertyOfTheGameOptions)
{
    UKvGameOptions::StaticClass();
    ASSERT_TRUE(LoadEngineClass("Engine.KvGameOptions"));
    UClass* OptionsClass = UKvGameOptions::StaticClass();
    // The rows: the section pages' buttons not named "B_...".
    const std::string Xml = OptionsMenuXml();
    std::vector<std::string> Rows;
    for (const char* Page : {"P_OptionsInput", "P_OptionsController", "P_OptionsVideo", "P_OptionsSound",
                             "P_OptionsLive", "P_OptionVoice"})
    {
        const size_t Start = Xml.find(std::string("<NAME>") + Page + "</NAME>");
        ASSERT_NE(Start, std::string::npos) << Page;
        // A page reaches to the next page's tag. On the last page there is none and End is npos; a
        // failed button search then gives npos as well, which is not smaller, so the loop still
        // ends.
        const size_t End = Xml.find("<PAGE>", Start);
        for (size_t At = Xml.find("<BUTTONINST><NAME>", Start); At < End; At = Xml.find("<BUTTONINST><NAME>", At + 1))
        {
            // sizeof counts the text's closing zero, so one is taken off to land right behind the
            // tag.
            const size_t Name = At + sizeof("<BUTTONINST><NAME>") - 1;
            const std::string Row = Xml.substr(Name, Xml.find("</NAME>", Name) - Name);
            // Names that begin with B_ belong to plain buttons, not to options.
            if (Row.rfind("B_", 0) != 0)
                Rows.push_back(Row);
        }
    }
    std::vector<std::string> Bound;
    for (const auto& Row : COptionsMenuManager::OptionRows)
        Bound.push_back(Row.Name);
    // Compared as ordered lists, so a row that moved to another place is an error too.
    EXPECT_EQ(Rows, Bound) << "the rows the options menu binds, in page order";
    for (const std::string& Row : Rows)
    {
        UProperty* Property = FindField<UProperty>(OptionsClass, Row.c_str());
        ASSERT_NE(Property, nullptr) << Row;
        // The menu can show switches and small numbers; a property of another type would have no
        // way to be edited there.
        EXPECT_TRUE(Property->IsA(UBoolProperty::StaticClass()) || Property->IsA(UByteProperty::StaticClass())) << Row;
        EXPECT_TRUE(Property->GetFlags() & OF_Public) << Row;
        // A constant property could not be changed from the menu's side.
        EXPECT_FALSE(Property->PropertyFlags & PF_Const) << Row;
    }
    // The members the native code reads under these names.
    const struct
    {
        const char* Name;
        INT Offset;
        // The enumeration the property has to use, or null for a plain number.
        const char* Enum;
    } Members[] = {
        {"XAxisSensitivity", STRUCT_OFFSET(UKvGameOptions, m_byTurnSensitivity), nullptr},
        {"AudioOutputVoice", STRUCT_OFFSET(UKvGameOptions, m_eAudioOutput), "EGameOptionsAudioOutput"},
        {"m_eQuickSearchGameType", STRUCT_OFFSET(UKvGameOptions, m_eServerSearchFilter), "EGameTypeSearchFilter"},
        {"m_eQuickSearchServerType", STRUCT_OFFSET(UKvGameOptions, m_aScriptBytes), "EServerSearchFilter"},
        {"AppearanceSet", STRUCT_OFFSET(UKvGameOptions, m_byAppearance), nullptr},
        {"AppearanceHead", STRUCT_OFFSET(UKvGameOptions, m_byHead), nullptr},
    };
    for (const auto& Member : Members)
    {
        UByteProperty* Property = FindField<UByteProperty>(OptionsClass, Member.Name);
        ASSERT_NE(Property, nullptr) << Member.Name;
        EXPECT_EQ(Property->Offset, Member.Offset) << Member.Name;
        // EXPECT_STREQ takes two null pointers as equal, so properties without an enumeration are
        // covered by the same line.
        EXPECT_STREQ(Property->Enum ? Property->Enum->GetName() : nullptr, Member.Enum) << Member.Name;
        // The pop-ups write a value by its name.
        const char* Second = Member.Enum ? UKvAbstractGameManager::GetEnumValueName(Member.Enum, 1) : "1";
        ASSERT_NE(Second, nullptr) << Member.Name;
        BYTE Value = 0;
        // ImportText returns null for a text it cannot read. The value is checked as well, since
        // it started at 0 and has to become 1, the index of the name that was written.
        EXPECT_NE(Property->ImportText(Second, &Value, 1), nullptr) << Member.Name;
        EXPECT_EQ(Value, 1) << Member.Name;
    }
    // A bool property is one bit of a word, so its offset is that of the whole flag word and the
    // bit is told by BitMask, which the next line compares.
    EXPECT_EQ(OffsetOf(OptionsClass, "ControllerVibration"), STRUCT_OFFSET(UKvGameOptions, m_Flags));
    EXPECT_EQ(FindField<UBoolProperty>(OptionsClass, "DisplayHUD")->BitMask, 1u << GOFLAG_HudRadar);
}

// Sets up the least that the manager needs to reach a level info, then compares its answers for
// the thirteen game types and for values outside them.
TEST_F(DiscWriterTest, TheLevelInfosScriptAnswersTheManagersGameTypeQuestions)
{
    // The level info of a level in play, as the manager reaches it through
    // the engine: its events take the manager's parameter blocks.
    ASSERT_TRUE(LoadEngineClass("Engine.LevelInfo"));
    UEngine* KeptEngine = g_pEngine;
    UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->GLevel = ConstructObject<ULevel>(ULevel::StaticClass());
    ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    // The info is an actor too, and its events ask its own Level whether play has begun. It is
    // therefore linked to itself and marked as begun, or the script would not answer.
    Info->Level = Info;
    Info->bBegunPlay = 1;
    // The info is the list's first entry, where the level looks for it.
    Engine->GLevel->Actors.AddItem(Info);
    // The global engine is replaced from here until the end of the test, where the kept one
    // returns.
    g_pEngine = Engine;
    UKvGameManager* Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());

    // The place in the list is the game type, with the empty name at 0 for none.
    const char* const Classes[] = {"",
                                   "KvGame.KvStoryModeGame",
                                   "KvGame.KvPracticeModeGame",
                                   "KvGame.KvCoopStoryModeGame",
                                   "KvGame.KvTerroristHuntGame",
                                   "KvGame.KvCoopTerroristHuntGame",
                                   "KvGame.KvDeathMatch",
                                   "KvGame.KvTeamDeathMatchGame",
                                   "KvGame.KvSharpShooterGame",
                                   "KvGame.KvSharpShooterGameForSplitScreen",
                                   "KvGame.KvTerroristHuntGameForSplitScreen",
                                   "KvGame.KvPracticeModeGameForSplitScreen",
                                   "KvGame.KvNoRules"};
    for (EKvGameType Type = 0; Type < 13; Type++)
    {
        SCOPED_TRACE(Type);
        EXPECT_STREQ(*Manager->GetGameTypeClassName(Type), Classes[Type]);
        // Type 0 has neither a class nor a shown name, so the way back from name to type is tested
        // from 1 on.
        if (Type)
        {
            EXPECT_EQ(Manager->GetGameTypeFromClassName(FString(Classes[Type])), Type);
            EXPECT_NE(Manager->GetLocalizedGameType(Type), FString(""));
        }
        EXPECT_EQ(Manager->IsGameTypeCooperative(Type), Type == 3 || Type == 5);
        EXPECT_EQ(Manager->IsGameTypeTeamAdversarial(Type), Type == 7);
        EXPECT_EQ(Manager->IsGameTypeAdversarial(Type), (Type >= 6 && Type <= 9) || Type == 12);
        EXPECT_EQ(Manager->IsGameTypeMultiplayer(Type), Type == 3 || (Type >= 5 && Type <= 8) || Type == 12);
        EXPECT_EQ(Manager->IsGameTypeSquad(Type), (Type >= 1 && Type <= 3) || Type == 11);
    }
    // 13 is one past the last type and has to give an empty name, and the unknown class on the
    // next line has to give type 0.
    EXPECT_STREQ(*Manager->GetGameTypeClassName(13), "");
    EXPECT_EQ(Manager->GetGameTypeFromClassName(FString("KvGame.Unknown")), 0);
    // The table the levels start with: the listed types by mode.
    TArray<EKvGameType> Types;
    Manager->GetGameTypeList(Types, 0);
    // The second call adds to the same array. The expected text ends in a second "3 5", which
    // shows that the first call's types were kept.
    Manager->GetGameTypeList(Types, 2);
    std::string Listed;
    for (EKvGameType Type : Types)
        Listed += std::to_string(Type) + " ";
    EXPECT_EQ(Listed, "1 2 3 4 5 6 7 8 12 3 5 ");
    g_pEngine = KeptEngine;
}
