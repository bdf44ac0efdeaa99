/*
 * Produces the contents of the sample disc: script and asset packages, maps, settings texts,
 * splash pictures and movies. WriteDisc runs the package and map stages in order, keeping shared
 * objects alive across garbage collections and releasing them once the maps that use them are
 * written. The functions for loose files stand apart from it: each saves through the global file
 * manager and returns false at the first file that fails, leaving those already written in place.
 * Names tie the texts together, so a mission listed in the profile defaults is matched to its file
 * by map name.
 */
#include "tools/SampleDisc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "tools/GamePackages.h"
#include "tools/MovieClip.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "game/objects/XnKvLadder.h"
#include "game/objects/XnKvWallHit.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/XnKvGameInfo.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tools/BspBuilder.h"
#include "tools/HudPackages.h"
#include "tools/PathBuilder.h"
#include "world/XnLevel.h"

// Each NbOf line states how many entry lines follow it, so adding a weapon or a tag means raising
// its count as well. The six values from Coward to PSniper add up to 100, here all of it on
// Normal.
const char SampleTemplateTHT[] = "// Sample terrorist: the sample rifle.\r\n"
                                "Version=8\r\n"
                                "Type=\"Terrorist\"\r\n"
                                "NbOfWeapon=1\r\n"
                                "100, KvWeapons.KvSampleRifle\r\n"
                                "NbOfGrenade=1\r\n"
                                "100, None.None\r\n"
                                "NbOfTag=1\r\n"
                                "SampleGuard\r\n"
                                "NbOfSeePlayerEvent=0\r\n"
                                "NbOfHearPlayerEvent=0\r\n"
                                "Coward=0\r\nDeskJockey=0\r\nNormal=100\r\nHardened=0\r\n"
                                "SuicideBomber=0\r\nPSniper=0\r\n"
                                "RndVariation=10\r\n"
                                "Assault=60\r\nDemolitions=20\r\nElectronics=20\r\nSSniper=40\r\n"
                                "Stealth=30\r\nSelfControl=50\r\nLeadership=20\r\nObservation=60\r\n"
                                "Flashlight=1\r\n"
                                "GasMask=0\r\n";

// Version 6 has a pawn list before the weapons, and this text also puts a comment after a value on
// the tag line, so reading it meets cases the other template lacks. The six values from Coward to
// PSniper again add up to 100: 10 + 0 + 70 + 20 + 0 + 0.
const char SampleTemplateMP5[] = "// Older sample terrorist: a silenced MP5 as old files name it.\r\n"
                                "Version=6\r\n"
                                "Type=\"Terrorist\"\r\n"
                                "NbOfPawn=1\r\n"
                                "KvGame.SampleMissionTerrorist\r\n"
                                "NbOfWeapon=1\r\n"
                                "100, Kv3rdWeapons.SilencedKvSampleMP5\r\n"
                                "NbOfGrenade=1\r\n"
                                "100, None.None\r\n"
                                "NbOfTag=1\r\n"
                                "SampleSentry // the tag of its group\r\n"
                                "NbOfSeePlayerEvent=1\r\n"
                                "1, SampleSeesPlayer\r\n"
                                "NbOfHearPlayerEvent=0\r\n"
                                "Coward=10\r\nDeskJockey=0\r\nNormal=70\r\nHardened=20\r\n"
                                "SuicideBomber=0\r\nPSniper=0\r\n"
                                "RndVariation=0\r\n"
                                "Assault=50\r\nDemolitions=10\r\nElectronics=10\r\nSSniper=30\r\n"
                                "Stealth=40\r\nSelfControl=40\r\nLeadership=10\r\nObservation=0\r\n"
                                "Flashlight=0\r\n"
                                "GasMask=1\r\n";

bool WriteSampleTemplates()
{
    // The character templates start-up preloads: a current one with the
    // sample rifle, and an older one (its pawn lines, an old weapon name
    // that reading cleans) with a tag and a see-player event.
    const struct
    {
        const char* Name;
        const char* Text;
    } Files[] = {
        {"template/Sample_THT.tpt", SampleTemplateTHT},
        {"template/Sample-T-MP5.tpt", SampleTemplateMP5},
    };
    // The folder is made before the first save into it. Its result is not tested here; the saves
    // below decide what the function returns.
    GFileManager->MakeDirectory("template", 1);
    for (const auto& File : Files)
        if (!appSaveStringToFile(File.Text, File.Name, GFileManager))
            return false;
    return true;
}

bool WriteMissionFiles()
{
    // The maps' mission files: the game types that offer each, its texts
    // ("SampleMissions") and pictures. "SampleDrill" and "SampleRange" are
    // the training; "SampleStory" opens the campaign and "oldcity" (the
    // demo's map, "oldcity_b") is its eighth mission and a team game of 8
    // players (6 when the host plays too); "SampleHunt" is a terrorist hunt
    // and a game of 16 players (12 in team games, 8 in others, when the host
    // plays too) in both adversarial kinds.
    const struct
    {
        // The file name without its folder and extension equals m_szMapName inside the text, so
        // renaming a map means changing both, along with any mission list in the profile defaults
        // that names it. A game type that a file does not mention is not offered by it: Entry
        // names none.
        const char* Name;
        const char* Text;
    } Files[] = {
        {"Maps/Entry.ini", "[Engine.KvMissionDescription]\n"
                           "m_szMapName=Entry\n"},
        {"Maps/SampleDrill.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleDrill\n"
                                 "m_bPracticeModeGame=True\n"},
        {"Maps/SampleRange.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleRange\n"
                                 "m_bPracticeModeGame=True\n"},
        {"Maps/SampleMission.ini", "[Engine.KvMissionDescription]\n"
                                   "m_szMapName=SampleMission\n"
                                   "LocalizationFile=SampleMissions\n"
                                   "m_bStoryModeGame=True\n"
                                   "m_bPracticeModeGame=True\n"
                                   "m_aNbOfSaves[0]=3\n"
                                   "m_aNbOfSaves[1]=2\n"
                                   "m_aNbOfSaves[2]=1\n"
                                   "\n"
                                   "[MENU]\n"
                                   "PreviewTexture=VQ8Menus.Preview.P_SampleMission\n"},
        {"Maps/SampleStory.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleStory\n"
                                 "LocalizationFile=SampleMissions\n"
                                 "m_bStoryModeGame=True\n"
                                 "m_bOperativeA=True\n"
                                 "m_bOperativeB=True\n"
                                 "m_PlayerEquipment[0]=KvWeapons.KvSubMachineGun\n"
                                 "m_PlayerEquipment[1]=KvWeapons.KvPistol\n"
                                 "m_PlayerEquipment[2]=KvWeapons.KvFragGrenadeGadget\n"
                                 "m_PlayerEquipment[3]=Gear_None\n"
                                 "\n"
                                 "[MENU]\n"
                                 "PreviewTexture=VQ8Menus.Preview.P_SampleStory\n"
                                 "BriefingTexture=VQ8Menus.Briefing.B_SampleStory\n"},
        {"Maps/oldcity.ini", "[Engine.KvMissionDescription]\n"
                             "m_szMapName=oldcity\n"
                             "LocalizationFile=SampleMissions\n"
                             "m_bStoryModeGame=True\n"
                             "m_bTeamSurvivalGame=True\n"
                             "m_MaxNbOfPlayersTeamAdv=8\n"
                             "m_MaxNbOfPlayersTeamAdvListen=6\n"
                             "m_bOperativeA=True\n"
                             "m_bOperativeB=True\n"},
        {"Maps/SampleHunt.ini", "[Engine.KvMissionDescription]\n"
                                "m_szMapName=SampleHunt\n"
                                "m_bTerroristHuntGame=True\n"
                                "m_bSurvivalGame=True\n"
                                "m_bTeamSurvivalGame=True\n"
                                "m_MaxNbOfPlayersAdv=16\n"
                                "m_MaxNbOfPlayersAdvListen=8\n"
                                "m_MaxNbOfPlayersTeamAdv=16\n"
                                "m_MaxNbOfPlayersTeamAdvListen=12\n"
                                "\n"
                                "[MENU]\n"
                                "PreviewTexture=VQ8Menus.Preview.P_SampleHunt\n"},
    };
    // The folder has to be there before the files are saved. An existing mission file of the same
    // name is replaced by the text above.
    GFileManager->MakeDirectory("Maps", 1);
    for (const auto& File : Files)
        if (!appSaveStringToFile(File.Text, File.Name, GFileManager))
            return false;
    return true;
}

// Writes two texts that depend on names used elsewhere. A repeated key adds one more item to a
// list, so the order of the m_aCampaignMissions lines is the order of the campaign, with
// SampleStory at index 0 and oldcity at index 7. The button layouts name script functions such as
// PeekLeft and PeekRight, which work the command rose in the HUD sample; renaming those functions
// would leave the buttons without effect.
bool WriteProfileFiles()
{
    // The profile defaults: the options a new profile starts with (the music
    // at half volume) and the manager's mission lists (eight campaign
    // missions, of which only the first and the last, the demo's, have
    // mission files; two small rooms the training).
    static const char ProfileDefaults[] = "[Engine.KvGameOptions]\n"
                                          "CustomMissionGameType=2\n"
                                          "CustomMissionDifficulty=1\n"
                                          "m_eCampaignDifficulty=1\n"
                                          "XAxisSensitivity=5\n"
                                          "YAxisSensitivity=5\n"
                                          "m_bySoundVolume=10\n"
                                          "m_byVoiceVolume=10\n"
                                          "m_byMusicVolume=5\n"
                                          "AudioOutputVoice=AUDIOOUTPUT_HeadSetOnly\n"
                                          "m_byGamma=5\n"
                                          "ControllerVibration=True\n"
                                          "DisplayHUD=True\n"
                                          "m_iMaxPlayers=8\n"
                                          "m_iLanguage=1\n"
                                          "m_iRoundTime=600\n"
                                          "m_iRoundsPerMatch=3\n"
                                          "m_iTimeBetweenRounds=30\n"
                                          "m_iSessionDifficulty=2\n"
                                          "m_szServerName=Sample server\n"
                                          "\n"
                                          "[KvGame.KvGameManager]\n"
                                          "m_aCampaignMissions=SampleStory\n"
                                          "m_aCampaignMissions=SampleDocks\n"
                                          "m_aCampaignMissions=SampleEmbassy\n"
                                          "m_aCampaignMissions=SampleYard\n"
                                          "m_aCampaignMissions=SampleHarbour\n"
                                          "m_aCampaignMissions=SampleTower\n"
                                          "m_aCampaignMissions=SampleBunker\n"
                                          "m_aCampaignMissions=oldcity\n"
                                          "m_aTrainingMissions=SampleDrill\n"
                                          "m_aTrainingMissions=SampleRange\n";
    // Two stick layouts and three button layouts.
    static const char ControllerConfig[] = "[AnalogConfig1]\n"
                                           "JoyX=aStrafe\n"
                                           "JoyY=aBaseY\n"
                                           "JoyU=aTurn\n"
                                           "JoyV=aLookUp\n"
                                           "\n"
                                           "[AnalogConfig2]\n"
                                           "JoyX=aTurn\n"
                                           "JoyY=aBaseY\n"
                                           "JoyU=aStrafe\n"
                                           "JoyV=aLookUp\n"
                                           "\n"
                                           "[ButtonConfig1]\n"
                                           "Joy1=Fire\n"
                                           "Joy2=TogglePosture\n"
                                           "Joy3=PeekLeft\n"
                                           "Joy4=PeekRight\n"
                                           "\n"
                                           "[ButtonConfig2]\n"
                                           "Joy1=TogglePosture\n"
                                           "Joy2=Fire\n"
                                           "Joy3=PeekRight\n"
                                           "Joy4=PeekLeft\n"
                                           "\n"
                                           "[ButtonConfig3]\n"
                                           "Joy1=Fire\n"
                                           "Joy2=GoCodeZulu\n"
                                           "Joy3=PeekLeft\n"
                                           "Joy4=PeekRight\n";
    // The second file is attempted only if the first was saved, and true means that both were.
    return appSaveStringToFile(ProfileDefaults, "ProfileDefaults.ini", GFileManager) &&
           appSaveStringToFile(ControllerConfig, "controllerconfig.ini", GFileManager);
}

// Runs the stages in an order that later ones rely on: scripts first, then the textures, meshes
// and effects, then the two maps that use them, and after their release the remaining maps. Moving
// a stage can leave it without a class or an asset it looks up.
void WriteDisc(const FDiscOptions& Options)
{
    // A copy, because Options is constant and the next line may switch the test classes on. The |=
    // only adds: a caller who asked for the test classes without the test content still gets them.
    FEnginePackageOptions Engine = Options.Engine;
    Engine.bTestClasses |= Options.bTestContent;
    WriteEnginePackages(Engine);
    WriteGamePackages(Options.bTestContent);
    // The entry map's effect draws with the sample textures.
    UPackage* Textures = WriteSampleTexturePackage();
    UPackage* Meshes = WriteSampleMeshes();
    UPackage* Effects = WriteSampleEffects();
    {
        // Saving a map collects what nothing holds: the meshes and the
        // mission's controllers, terrorist, door and rifle classes (script
        // classes of the game's) are held until both maps are written.
        std::vector<UObject*> Held;
        // The object table has empty slots, hence the null test. IsIn matches what lies inside the
        // two packages, so the package objects themselves are not in the list.
        for (UObject* Object : UObject::GObjObjects)
            if (Object && (Object->IsIn(Meshes) || Object->IsIn(Effects)))
                Held.push_back(Object);
        Held.push_back(SampleMissionControllerClass());
        // These classes exist only as scripts, so they are found by name in the package of a
        // native class: the game's for all but the rifle, which is sought beside the weapons. A
        // class that was not written gives null and is skipped.
        for (UObject* Class : {(UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleMissionTerrorist"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleBackupController"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeam"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeamController"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTalvern"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleDoor"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleHostageController"),
                               (UObject*)FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle")})
            if (Class)
                Held.push_back(Class);
        // The collector does not see pointers kept in a std::vector, so the list alone would not
        // keep anything alive. Putting each object on the root set does, through every collection
        // until the matching loop below.
        for (UObject* Object : Held)
            Object->AddToRoot();
        WriteEntryMap(Meshes);
        WriteSampleMission(Meshes);
        // Goes through the same list as the loop that added the objects, so each hold taken there
        // is given back. Left on the root set, the meshes and effects would survive the
        // ForgetPackage calls that follow.
        for (UObject* Object : Held)
            Object->RemoveFromRoot();
    }
    ForgetPackage(Meshes);
    ForgetPackage(Effects);
    // The textures are not in Held, so any root hold on them has to be dropped separately. Without
    // this loop a rooted texture would outlast ForgetPackage and later loads would find it in
    // memory instead of reading the file.
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsIn(Textures))
            Object->RemoveFromRoot();
    ForgetPackage(Textures);
    WriteSampleMissionMaps();
    WriteSampleHudMap();
    WriteSampleLobbyMap();
    WriteDemoRoom();
    WriteSampleTextures();
    if (Options.bTestContent)
        WriteTestMaps();
    // Runs after everything else has been written, so the caller's additions can build on the
    // finished content. An empty function is skipped.
    if (Options.Extra)
        Options.Extra();
}

// Writes each picture as bare pixel bytes, with no header in front: 640 * 512 pixels of 3 bytes
// make 983,040 bytes. Whoever reads the files must know the size and layout beforehand.
bool WriteSplashImages()
{
    struct FSplash
    {
        const char* Name;
        BYTE Colour[3];
    };
    static const FSplash Splashes[] = {
        {"Raw/menu_pal.raw", {40, 90, 160}},
        {"Raw/oldcity_mp_pal.raw", {150, 110, 40}},
        {"Raw/loading_controller_pal.raw", {60, 140, 70}},
    };
    enum { Width = 640, Height = 512 };
    GFileManager->MakeDirectory("Raw", 1);
    TArray<BYTE> Image;
    // Sized once and used for all pictures. No clearing is needed between them, because the loops
    // below overwrite every byte.
    Image.Add(Width * Height * 3);
    for (const FSplash& Splash : Splashes)
    {
        // Darker towards the bottom, a lighter band across the middle.
        for (INT Y = 0; Y < Height; Y++)
            for (INT X = 0; X < Width; X++)
            {
                // Multiplying before dividing matters, since Y / Height alone would be 0 in whole
                // numbers. The shade falls from 255 in the top row to 255 - 159 = 96 in the last.
                // The band is where Y / 32 is 8, rows 256 to 287, and starts at 255 - 80 + 40 =
                // 215.
                const INT Shade = 255 - Y * 160 / Height + (Y / 32 == 8 ? 40 : 0);
                for (INT C = 0; C < 3; C++)
                {
                    // Scales the colour by the shade as a fraction of 255. The first picture's
                    // third component, 160, becomes 160 * 215 / 255 = 134 in row 256.
                    const INT Value = Splash.Colour[C] * Shade / 255;
                    // Rows are stored from the top down without padding, the three components of a
                    // pixel side by side. Pixel X 2 of row 1 has its second component at (640 + 2)
                    // * 3 + 1 = 1927.
                    Image((Y * Width + X) * 3 + C) = (BYTE)(Value > 255 ? 255 : Value);
                }
            }
        if (!appSaveArrayToFile(Image, Splash.Name, GFileManager))
            return false;
    }
    return true;
}

// Builds each clip wholly in memory from a callback that colours one tile at a time, then saves it
// under the movie's name.
bool WriteSampleMovies()
{
    struct FMovie
    {
        const char* Name;
        INT Width, Height, Pictures;
        BYTE Tint; // the tiles' chroma
    };
    // Widths and heights are multiples of 16, the tile size, so the pictures divide into whole
    // tiles: 8 by 4, 6 by 6 and 32 by 32.
    static const FMovie Movies[] = {
        {"oru_logo_PAL.pss", 128, 64, 16, 90},
        {"VRQ_Logo_PAL.pss", 96, 96, 16, 170},
        {"bgDemo_menu_PAL.pss", 512, 512, 25, 140},
    };
    for (const FMovie& Movie : Movies)
    {
        FMovieClipOptions Options;
        Options.Width = Movie.Width;
        Options.Height = Movie.Height;
        Options.Pictures = Movie.Pictures;
        // A diagonal band sweeping across a dark field, brighter each picture.
        const INT Columns = Movie.Width / 16, Tint = Movie.Tint;
        // The values are captured by copy, so the callback holds no reference to the loop's
        // variables and the picture count keeps its own name inside it.
        Options.Tile = [Columns, Tint, Pictures = Movie.Pictures](INT Picture, INT Column, INT Row)
        {
            // The band is two tiles wide and wraps round at the edge. With 8 columns, row 0 of
            // picture 0 has it in columns 0 and 1, and picture 1 in columns 7 and 0: it moves one
            // tile left per picture, and likewise one per row, which makes it diagonal.
            const bool Band = (Column + Row + Picture) % Columns < 2;
            // With 16 pictures this runs from 40 to 40 + 150 * 15 / 16 = 180, and with 25 it ends
            // at 184. Adding 40 for the band gives 224 at most, which still fits a byte; larger
            // steps would need checking against 255.
            const INT Light = 40 + 150 * Picture / Pictures;
            // Outside the band the light depends on the row alone: 24 at the top, and 24 + 31 * 4
            // = 148 in the last row of the tallest movie. The two chroma values mirror each other,
            // so a tint of 90 is paired with 165.
            return FMovieTile{(BYTE)(Band ? Light + 40 : 24 + Row * 4), (BYTE)Tint, (BYTE)(255 - Tint)};
        };
        // A silent track about as long as the pictures.
        Options.AudioBytes = Movie.Pictures * 2 * 1024 + 64;
        // The audio size set above follows the picture count: 16 pictures give 16 * 2 * 1024 + 64
        // = 32,832 bytes. Changing the number of pictures in the table therefore changes the
        // length of the sound with it.
        const std::vector<BYTE> Clip = WriteMovieClip(Options);
        TArray<BYTE> Bytes;
        // The clip arrives as a std::vector but the save takes a TArray, so it is copied. Add must
        // come before the copy, as it makes the room that GetData points to.
        Bytes.Add((INT)Clip.size());
        appMemcpy(Bytes.GetData(), Clip.data(), (INT)Clip.size());
        if (!appSaveArrayToFile(Bytes, Movie.Name, GFileManager))
            return false;
    }
    return true;
}
