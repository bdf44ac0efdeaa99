// The packages of a disc, written with the package saver under the file
// manager's root: the engine's and the game's script packages
// (tools/GamePackages.h), the maps and the tests' stand-in packages. The program's built-in sample disc
// and the tests' discs are both written here; each kind of sample data adds
// its writer to WriteDisc.
#pragma once

#include <string>

#include "tools/EnginePackage.h"

class UObject;
class UPackage;

struct FDiscOptions
{
    // The tests' content: test classes (the game's split-screen games
    // among them), test maps and stand-in packages.
    UBOOL bTestContent = 0;
    FEnginePackageOptions Engine;
    // Writes a caller's own packages after the others.
    void (*Extra)() = nullptr;
};

void WriteDisc(const FDiscOptions& Options);

// The configuration files of the profiles: "ProfileDefaults.ini" (what a
// new profile starts with: the game options' section, the music at 5 of 10,
// and the game manager's, its campaign and training lists) and
// "controllerconfig.ini" (analog schemes 1 and 2, button schemes 1 to 3).
// False when one cannot be written.
bool WriteProfileFiles();

// The mission files of the maps folder ("Maps/X.ini", for "Entry",
// "SampleMission", "SampleStory" and "SampleHunt"): the game types offering
// each map, its localisation file, player limits and pictures. False when
// one cannot be written.
bool WriteMissionFiles();

// The character templates start-up preloads, "template/Sample_THT.tpt" (a
// version 8 file equipping the sample rifle) and "template/Sample-T-MP5.tpt"
// (a version 6 file: pawn lines, an old "Kv3rdWeapons." weapon name, a tag
// and a see-player event), and their texts. False when one cannot be
// written.
extern const char SampleTemplateTHT[];
extern const char SampleTemplateMP5[];
bool WriteSampleTemplates();

// The three splash images start-up shows ("Raw/menu_pal.raw",
// "Raw/oldcity_mp_pal.raw", "Raw/loading_controller_pal.raw"): 640 x 512
// pixels of R, G, B bytes, a gradient of each one's own colour. False when
// one cannot be written.
bool WriteSplashImages();

// The movies start-up and the menu play: the two logos ("oru_logo_PAL.pss",
// "VRQ_Logo_PAL.pss") and the menu background ("bgDemo_menu_PAL.pss"), small
// clips of moving tiles with a silent sound track. False when one cannot be
// written.
bool WriteSampleMovies();

// The sound data under "Sounds/": the project "Quellbar.SP1" (map mode),
// the event names "Quellbar.ET1" and the maps file "MAPS.SM1": a sound map
// for each of the disc's maps (SampleSoundMaps, "menu" the front end's),
// each with every sound: the music SampleMusicEvent (4-bit ADPCM decoded by
// the tools, an attack then a loop) and, as PCM on hardware voices, the
// footstep SampleFootstepEvent, the rifle's shot SampleShotEvent, a voice
// line SampleSpeechEvent and the menus' focus, accept and back blips. False
// when one cannot be written.
bool WriteSampleSounds();
constexpr unsigned SampleMusicEvent = 0x100, SampleFootstepEvent = 0x200, SampleShotEvent = 0x300,
                   SampleSpeechEvent = 0x400, SampleMenuFocusEvent = 0x500, SampleMenuAcceptEvent = 0x600,
                   SampleMenuBackEvent = 0x700;
constexpr int SampleSoundMapCount = 10;
extern const char* const SampleSoundMaps[SampleSoundMapCount];

// The parts, for tests that want one alone.
// "Entry": the entry level (its room lit by light maps, the floor one
// polygon of 32 vertices; level info, default brush, an actor drawing
// the sample chain mesh, "SampleRawChain" drawing the chain whose models
// loading generates, "SampleOcean" (1024 x 1024 over the room's floor,
// texture "OceanWater"), "SampleRoundOcean" (a round one beside it, 768
// across), "SampleCrate" (a static-mesh actor showing the
// crate), "SampleStripFence" (a lit static-mesh actor showing the fence), "SampleTerrain", a 64 x 64 terrain on the room's floor with two
// layers, "SampleDoor", a mover door (lit by light maps) that opens as play starts, with its
// door point and path nodes and their built network, an anti-portal
// holding a convex volume, and "SoundSample", a "SoundSampleActor" where the
// player starts, heard within 1,000 units, playing the sound assets "Music"
// and "Footstep" of the sound maps; sound flags 3; "SampleZone", zone 1 of
// the room's model, a terrain zone about the terrain's origin listing the
// oceans, so all are drawn; east of a wall with a doorway, "SampleHallZone"
// and "SampleFarZone", zones 2 and 3, each seen through an invisible zone
// portal, the far zone holding an anti-portal pillar, "SampleFarCrate" and
// "SampleHiddenCrate" behind the pillar; "SamplePortalBrush", the brush
// holding the polygons of the portals and the pillar), its meshes from
// "SampleMeshes" (written first); "SampleSoftBody", a soft body before the
// player's view (BuildSampleSoftBody) with "SampleLamp" hanging on its last
// vertex and "SampleBall" flying through it; beside it "SampleRope" with
// "SampleRopeWeight" on its last vertex, "SampleHangingChain" and
// "SampleStaticRope" (BuildSampleRope and the two after it); "SampleCloth"
// across the ball's path and "SampleStripDoor" behind it on the view's left
// (BuildSampleCloth, BuildSampleStripDoor).
void WriteEntryMap(UPackage* Meshes);
// The sample soft body: nine vertices hanging 16 apart down -Z from the
// fixed first, rods of 16, gravity, two constraint passes of four rod
// passes, a sphere beside it and a floor plane below, colliding with actors.
class UKvSoftBody;
void BuildSampleSoftBody(UKvSoftBody* Body);
// The sample ropes beside it, each in its actor's level, swaying in a
// light wind under gravity: "SampleRope", 12 segments of 12 (radius 2,
// texture U 1 a turn, V 1 per 64) built by its actor; "SampleHangingChain",
// 10 links of 8 ("ChainLink" of "SampleMeshes" drawn per link); and
// "SampleStaticRope", 8 segments of 12 along Y sagging 24 in the middle.
class AKvSBRopeActor;
class AKvSBChainActor;
class AKvRopeActor;
void BuildSampleRope(AKvSBRopeActor* Rope);
void BuildSampleHangingChain(AKvSBChainActor* Chain);
void BuildSampleStaticRope(AKvRopeActor* Rope);
// "SampleCloth": 8 x 6 quads of 12 with the top row pinned, hanging across
// "SampleBall"'s path; "SampleStripDoor": 4 strips of 6 segments of 16,
// each 24 wide. Built by their actors, under gravity, colliding with
// actors.
class AKvSBPatchActor;
class AKvSBStripDoorActor;
void BuildSampleCloth(AKvSBPatchActor* Cloth);
void BuildSampleStripDoor(AKvSBStripDoorActor* Door);
// "SampleMeshes": "ChainMesh", a skeletal mesh of seven bones in a chain
// ("Root", "Spine", "Neck", "Head", "Tail1", "Tail2", "Tail3") with one model
// of two sections (the second: a face whose first point has five influences,
// and a face whose points reach all seven bones), and its default animation
// "ChainAnim" (of the first four bones) with the sequences "Bend" (a notify)
// and "Sway";
// "ChainMeshRaw", the same chain without models (loading generates them);
// "KvPawnMesh" (see BuildSamplePawnMesh), the sample pawns' mesh;
// "ChainProps", the chain's rigid-body shapes (one of each kind); "Crate", a
// static mesh with a glass lid, "CrateLidGlass" (see BuildSampleCrate);
// "ChainLink", a box of side 6 built as the crate's body; "StripFence", a
// static mesh drawn as one long strip (see BuildSampleStripFence); "Stairs",
// a staircase (see BuildSampleStairs); "FirstPersonRifle" (see
// BuildSampleFirstPersonRifle); one
// object of each stored render-resource class ("SampleVectors",
// "SampleColors", "SampleUVs", "SamplePosNormTex", "SampleVertexBuffer",
// "SampleIndices", "SampleSkinVertices").
// The package's objects stay loaded (a map can refer to them) until
// ForgetPackage.
UPackage* WriteSampleMeshes();
// Gives a pawn the sample pawn mesh's walking and turning animations.
void SetSampleWalkAnims(class APawn& Pawn);
// Its objects, made in Outer without saving.
class USkeletalMesh* BuildSampleChainMesh(UObject* Outer, const char* Name = "ChainMesh");
// The chain's model on bones of other names (source texts: "Kv_Head" names
// the bone "Kv Head"); bones past the seventh carry no vertex.
class USkeletalMesh* BuildSampleChainMesh(UObject* Outer, const char* Name, const char* const* BoneNames,
                                          INT BoneCount);
// "KvPawnMesh" (SamplePawnBody.cpp): the sample pawns' body, a skeleton of
// 22 bones from "Kv_Pelvis" (the spine, neck, head, the eye bone
// "Kv_PonyTail1", the jaw, clavicles, arms and hands; the legs and feet
// hanging from the pelvis), the soles 48 below its origin, a box for each
// limb skinned to its bone and its skin "KvPawnSkin"; its animation
// "KvPawnAnim": the walks and runs (stepping with both feet), crouches,
// turns, idles, weapon poses, fire, reload, weapon changes and the death
// "StandDeathBack" the pawns play.
class USkeletalMesh* BuildSamplePawnMesh(UObject* Outer);
// The chain with its raw mesh only.
class USkeletalMesh* BuildSampleRawChainMesh(UObject* Outer);
class UMeshAnimation* BuildSampleChainAnimation(UObject* Outer);
// Values 0x01010101 x (1 .. 6), offset (1.5, -2, 30), a sphere of radius 4
// at X 30, a box 2 x 3 x 1, a cylinder of radius 2 and height 20, and a hull
// of four vertices (with one plane, which is never stored).
class UKMeshProps* BuildSampleChainProps(UObject* Outer);
// A 64 x 64 x 64 box standing on its origin: eight corners (normals out of
// its middle, colours, two texture streams), the sides and the lid as two
// strip sections with a material slot each, the tag "CrateTop" on the lid
// and box collision built by the collision builder.
class UStaticMesh* BuildSampleCrate(UObject* Outer);
// A box of side 2 x Half standing on its base's middle, coloured as a crate:
// two strip sections (the sides, then the lid) without materials.
class UStaticMesh* BuildSampleBox(UObject* Outer, const char* Name, FLOAT Half);
// A folded fence of 20 columns (40 vertices with colours, normals and one
// texture stream, UseVertexColor) whose one strip section runs 120
// positions: the panel, a degenerate join, the top cap, the panel's back and
// the floor band under the first 14 columns.
class UStaticMesh* BuildSampleStripFence(UObject* Outer);
// "FirstPersonRifle": the sample rifle held in two gloved hands, the
// forearms' sleeves reaching in from the view's lower edge (boxes of flat
// sides, one strip section, coloured by its skin "FirstPersonSkin"), as the
// rifle's first-person model draws it.
class UStaticMesh* BuildSampleFirstPersonRifle(UObject* Outer);
// A flight of four steps 16 high and 32 deep, 128 wide, rising along +X from
// its origin: box collision per step, one list section over the collision
// triangles (colours, one texture stream), marked as a staircase.
class UStaticMesh* BuildSampleStairs(UObject* Outer);
// "KvFont.Talvern8_15pt_PAL" (the canvas's default font: one palettised page
// drawn from a text table of glyphs), "KvHUD.KvHudTextures" (a 128 x 128
// palettised atlas of 8 levels with its palette) and "KvHUD.KvTrainingTextures"
// (64 x 64), and "VQ8Menus" (the menus'
// default mission pictures "Preview.P_Default", "Preview.P_None" and
// "Briefing.B_Default").
// Also writes "VODazudod" (the render device's eight effect textures).
void WriteSampleTextures();
// The menus' data: the packages "Zolva/Data/Shared.xml" (the navigation bar
// area "A_NavigationBar" with the pictures and hints of the buttons A, B, X
// and Y, and the page "P_Shared": a background picture, a title and an
// "A_Navigation" showing the bar; the message box and the options pop-up
// of tools/SampleMenuPages.h), "Zolva/Data/InGame.xml" (the mission's
// pages, InGameMenuXml), "Zolva/Data/Multiplayer.xml" (the lobby and the
// gear room, MultiplayerMenuXml), "Zolva/Data/FrontEnd.xml" (the pages
// "P_PressStart" and "P_Main" over the menu movie, FrontEndMenuXml),
// "Zolva/Data/Gear.xml" (the gear room, GearMenuXml),
// "Zolva/Data/Options.xml" (no pages yet), "Zolva/Data/Keyboard.xml" (the
// on-screen keyboard and the card's profile list, KeyboardMenuXml), the
// pixmap font "Zolva/Data/Fonts/Menu.mft" and the pictures "Zolva.BG.menu",
// "Zolva.BG.white", the lobby's icons "Zolva.BG.lobby" and the faces and pad pictures "Zolva.BP.zoom_head_0" to
// "_7", "Zolva.BP.controller_buttons" and "Zolva.BP.controller_tumbstick"
// ("Zolva.u"). False when a file cannot be written. The menu packages in
// load order: SampleMenuPackages the base interaction's, FrontEndMenuPackages
// the front end's, InGameMenuPackages the mission's, InGameMPMenuPackages
// the multiplayer map's (an empty name loads nothing: the interactions read
// their packages by position).
extern const char* const SampleMenuPackages[2];
extern const char* const FrontEndMenuPackages[12];
extern const char* const InGameMenuPackages[4];
extern const char* const InGameMPMenuPackages[5];
bool WriteSampleMenus();
// The menus' files alone (packages and font), and their picture package
// "Zolva" in memory.
bool WriteSampleMenuFiles();
UPackage* BuildMenuPictures();
// The lobby's row icons, "Zolva.BG.lobby": eight 8 x 8 cells in a row (life,
// sound, talk to all, talk to the team, host, you, fast and no connection).
void MakeLobbyIcons(UObject* Backgrounds);
// The front end's packages' text: "FrontEnd", "Options", "Keyboard" (slot 11:
// "P_VirtualKeyBoard", whose 27 frames are the stick's positions, and
// "P_memorycard" with "SL_Profiles" and "A_profile_info").
std::string FrontEndMenuXml();
// The front end's other screens, areas of "FrontEnd": "P_StartMenu",
// "P_SpecialFeatures", "P_SpecialSubPage" (with its row area), "P_Credits".
std::string FrontEndScreenAreas();
// The planning pages of the front end's package ("P_PreGame",
// "P_PreGameBriefing", "P_PreGameTeam") and its campaign page "P_Campaign",
// with the areas they link to; the package "Gear" (slot 4 of the front end)
// with the gear room's pages.
std::string PreGamePagesXml();
// The custom missions menu's pages ("P_CustomMission", "P_MissionMain",
// "P_CustomMissionGameType", "P_CustomMissionMap", "P_MissionDifficulty")
// and the split-screen set-up's ("P_split_bg" and each player's settings,
// appearance, equipment, option and waiting pages), areas of "FrontEnd";
// their materials (the difficulties' and game types' pictures, the faces
// "zoom_head_0" to "zoom_head_7"), whose textures BuildCustomMenuPictures
// puts in the group "Zolva.BG".
std::string CustomMissionPagesXml();
std::string CustomMissionMaterialsXml();
void BuildCustomMenuPictures(UObject* Backgrounds);
// The preview pictures of the disc's missions in the group
// "VQ8Menus.Preview": "P_SampleStory", "P_SampleMission", "P_SampleHunt".
void BuildMissionPreviews(UObject* Previews);
std::string GearMenuXml();
std::string OptionsMenuXml();
std::string KeyboardMenuXml();
// The menu interactions' script classes in "KvGame" (Game):
// "KvZolvaInteractionMain" (the front end's packages, its music
// "KvGame.FrontEndMusic", the sound maps' music event, and a launch delay
// of 2 s), "KvZolvaInteractionInGame" (the mission's packages) and
// "KvZolvaInteractionInGameMP" (the multiplayer map's packages), each with
// the menus' focus, accept and back blips ("KvGame.MenuFocusSound",
// "MenuAcceptSound", "MenuBackSound").
void WriteMenuInteractionClasses(UPackage* Game);
// "KvFont" in memory: the fonts "Talvern8_15pt_PAL" and "Talvern8_22pt_PAL"
// (one shared page of 16 x 16 cells of 8 x 16 texels: letters, digits,
// punctuation, '_' and '&').
UPackage* BuildSampleFont();
// "KvHUD" in memory: the HUD's atlas "KvHudTextures" (128 x 128 palettised,
// 8 levels) and the training atlas "KvTrainingTextures" (64 x 64, rings in
// four cells).
UPackage* BuildHudTextures();
// The engine's warp zone script (SampleWarpZones.cpp): its frame
// "WarpCoords", its tag "WarpTag", the tag of its other side "OtherSideName",
// its zone "iWarpZone" and the event "Generate", which links the zone of the
// other side's tag (OtherSide) and its level (OtherSideLevel).
void WriteWarpZoneScript();
// The entry map's warp zones: "SampleWarpEast" (zone EastZone), an alcove
// 64 deep in the far zone's east wall, and "SampleWarpWest" (WestZone), a
// sheet 2 deep on the room's west wall, each framed by two posts and a
// lintel of Wall and opening through an invisible portal; each leads to the
// other (tag "SampleWarpPair"). The far zone Far is laid round the east
// alcove.
class FBspBuilder;
struct FBuilderZone;
struct FMapWriter;
void AddSampleWarpZones(FMapWriter& Map, FBspBuilder& Room, UObject* Wall, const FBuilderZone& Far, BYTE EastZone,
                        BYTE WestZone);
// "SampleTextures" ("Small" 4 x 4 and "Gradient" 256 x 256 of 32-bit colour,
// "Cube" with six faces, the particle textures "Sparkle" 64 x 32 of 4 x 2
// spots and "SparkWhite"), written after the engine's package (which gives
// the texture its stored fields) and answered with its objects held in
// memory for the maps to refer to: the caller lets them go and forgets it.
UPackage* WriteSampleTexturePackage();
// "VODazudod" in memory: "noise_in_alpha", "White", "colorful_2d_4",
// "actor_heat_map", "HandHeatTex", "bullet_trace", "pure_white",
// "pure_black" (32-bit colour, one level each).
UPackage* BuildEffectTextures();
// "TestMap" and "TestMap2": actors for the begin-play and base cases.
void WriteTestMaps();
// "KvSFX", the stand-ins for the game's impact effects and prints: a brick
// effect "KvBrickEffect" with its sparks ("KvBrickSparks") and knock
// ("BrickImpact"), a glass effect without either, the brick's bullet hole
// "BrickHole" (8 x 8) and the print class "KvSampleFootStep" (a boot's sole,
// 16 x 16 per foot, and fainter trailing prints). Saved, its objects left
// in memory for the maps to refer to.
class UPackage* WriteSampleEffects();
// The mission room's floor takes the sample prints and the brick the brick
// effect and its bullet holes (after WriteSampleEffects).
class UMaterial;
void DressSampleSurfaces(UMaterial* Floor, UMaterial* Brick);
// "SampleBrickLining": a lining of Brick, 240 wide, 12 thick and 54 high
// ("ChainLink" stretched), standing on the sample mission's pit floor against
// its north wall: the wall a burst from the pit's edge meets.
struct FMapWriter;
void AddSampleBrickLining(FMapWriter& Map, UPackage* Meshes, UMaterial* Brick, FLOAT Floor);
// "SampleShotStrips": a strip door (BuildSampleStripDoor) hanging in the demo
// room before its east pillar, where the player's shots pass; its script
// pushes its strips at each hit.
void AddSampleShotStrips(FMapWriter& Map);
// "KvGame.SampleTalvern": the sample mission's team members' pawn (the
// player's and his AI member's), drawn as "SampleMeshes.KvPawnMesh" (hidden
// from its own eyes), without random idles, whose walk notifies step with
// its feet ("Kv_L_Foot", "Kv_R_Foot"); each step's "PlaySurfaceSwitch"
// keeps the count of the team's steps and the floor's surface kind in its
// class default "StepNote".
class UClass* WriteSampleTalvern(UPackage* Game);
// Its sounds (SampleTeamSounds.cpp): as it begins play it spawns its sound
// actor ("KvGame.SampleTerroristSoundInfo", whose set is the sample
// rifle's), so the player's shots are heard; each step plays
// "SampleStepSound" (the sound maps' footstep).
class FScriptAssembler;
void SampleTalvernSoundActor(FScriptAssembler& Begin);
void SampleTalvernStepSound(FScriptAssembler& Heard, UPackage* Game);
// "SampleMission": the sample mission, a closed room with a player start and
// four path nodes around it and their built network, and a terrorist (the
// sample pawns' body "SampleMeshes.KvPawnMesh") that its controller, a
// "KvGame.SampleMissionController", walks to "NodeEast", then to
// "NodeNorth"; its game is "KvGame.SampleMissionGame".
void WriteSampleMission(UPackage* Meshes);
// The sample mission's spawn wave in the north-east corner, sending two
// terrorists one after the other from two spawning points, each with a free
// action spot of its own; and a hostage standing in a zone of its own.
void AddSampleWave(struct FMapWriter& Map, UPackage* Meshes, FLOAT Floor);
void AddSampleHostage(struct FMapWriter& Map, UPackage* Meshes, FLOAT Floor);
// "KvGame.SampleMissionController", while the game's packages are written
// and not yet collected; fatal when it is not there.
class UClass* SampleMissionControllerClass();
// The sample mission's spoken orders (SampleMissionVoice.cpp). The speech
// kit's data files of the default language ("VRDATA/LNG/ENU.LNG" and the
// order vocabulary's three context files), small blocks the kit only checks
// for presence.
bool WriteSampleVoiceData();
// The team pawns' voice set: "m_OrderLine" and "m_AnswerLine", the sounds
// "SampleOrderLine" and "SampleAnswerLine" of the game's package (the
// sound maps' voice line). Declared before the class is finished, the defaults
// after.
class FScriptClassWriter;
void SampleTalvernVoices(FScriptClassWriter& W);
void SampleTalvernVoiceDefaults(UClass* Class);
// The player's talk button (L2: "WantToTalk" held, "StopTalking" let go)
// starts and stops listening; the phrase heard ("VoiceOrder") goes into his
// class default "VoiceNote", he says his order line and his team member's
// controller hears the order ("HearOrder"); voice lines sent to him
// ("ClientPlayVoices") go into his voice queue. The bodies are written once
// the follower's controller is.
void SamplePlayerVoice(FScriptClassWriter& W);
void SamplePlayerVoiceBodies(UClass* Class, UClass* Talvern, UClass* Follower);
// The follower hears an order: its class default "OrderNote" keeps it and
// the member answers with its answer line half a second later.
void SampleFollowerOrders(FScriptClassWriter& W);
void SampleFollowerOrderBodies(UClass* Class, UClass* Talvern);
// The sample mission's scripted sequence (SampleMissionScripted.cpp):
// "SampleSequence", tagged and controlling "SampleScripted", with one walk
// to "SampleScriptPoint"; the wave's spawning points give their terrorists
// that tag. After the wave.
void AddSampleScriptedSequence(FMapWriter& Map, FLOAT Floor);
// The wave's controller: the first terrorist sent in with a sequence of its
// tag walks to the sequence's first point ("Scripted"), keeping where it
// ends in its class default "ScriptNote". Declared before the class is
// finished; the body once the scripted sequences' classes are written.
void SampleWaveScripted(FScriptClassWriter& W);
void SampleWaveScriptedBodies(UClass* Class);
// The terrorist the console strikes down falls: its death animation
// ("StandDeathBack") on a channel of its own over all it plays.
class FScriptAssembler;
class UProperty;
void SampleStrikeFalls(FScriptAssembler& Strike, UProperty* Pawn);
// "oldcity_b": the demo's map, a small lit room of two pillars with a
// player start, whose game is the sample mission's. The program travels to
// it from the front end without leaving the demo (any other map but the
// menu's leaves it).
void WriteDemoRoom();
// "SampleStory" and "SampleHunt": the sample campaign's mission and a
// terrorist hunt, rooms with a player start.
void WriteSampleMissionMaps();
