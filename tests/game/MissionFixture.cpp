#include "tests/game/MissionFixture.h"

#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "platform/FFileManagerHost.h"
#include "platform/FFileManagerPSX2.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/ScratchSystem.h"

IMPLEMENT_CLASS(UMissionTestEngine)
IMPLEMENT_CLASS(AMissionTestLevelInfo)
IMPLEMENT_CLASS(AMissionTestObjectives)
IMPLEMENT_CLASS(AMissionTestPlayer)
IMPLEMENT_CLASS(UMissionTestDescription)

namespace
{
// The medium's names on a host directory: leading "..\" and ".\" name its
// root, as on the console.
class FMediumFiles : public FFileManagerHost
{
public:
    using FFileManagerHost::FFileManagerHost;
    // Each call that takes a name turns it into the host's form first. They have to agree, or a
    // file that FileExist reports could not be opened.
    FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        return FFileManagerHost::CreateFileReader(PSX2MediaName(Name), Flags, Error);
    }
    INT FileExist(const char* Name) override { return FFileManagerHost::FileExist(PSX2MediaName(Name)); }
    INT FileSize(const char* Name) override { return FFileManagerHost::FileSize(PSX2MediaName(Name)); }
    TArray<FString> FindFiles(const char* Pattern, INT bFiles, INT bDirectories) override
    {
        return FFileManagerHost::FindFiles(PSX2MediaName(Pattern), bFiles, bDirectories);
    }
};

// The level info's answers by game type.
enum
{
    // Single bits, because a type can be of several kinds at once.
    IS_Squad = 1,
    IS_Cooperative = 2,
    IS_Adversarial = 4,
    IS_TeamAdversarial = 8,
};
// Looks the type up by its number: type 3 gives 1 + 2, squad and cooperative, and type 7 gives 4 +
// 8, adversarial and team adversarial. A type past 12 is of no kind.
INT KindsOf(BYTE Type)
{
    static const INT Kinds[] = {0,
                                IS_Squad,
                                IS_Squad,
                                IS_Squad | IS_Cooperative,
                                0,
                                IS_Cooperative,
                                IS_Adversarial,
                                IS_Adversarial | IS_TeamAdversarial,
                                IS_Adversarial,
                                0,
                                0,
                                0,
                                IS_Adversarial};
    return Type < 13 ? Kinds[Type] : 0;
}

struct FTypeParms
{
    BYTE GameType;
    FString ReturnValue;
};
struct FPredicateParms
{
    BYTE GameType;
    UBOOL ReturnValue;
};
struct FMultiplayerParms
{
    BYTE GameType;
    // The second argument lies before the return value, so this event needs a block of its own.
    INT Extra;
    UBOOL ReturnValue;
};
struct FClassParms
{
    FString ClassName;
    BYTE ReturnValue;
};
struct FTextParms
{
    FString ReturnValue;
};
struct FInitParms
{
    ALevelInfo* Info;
    FString MissionFile;
};

// The kind is a template argument because a plain function pointer can carry no data; each
// predicate event gets its own instance.
template <INT Kind>
void OnPredicate(UObject*, FFrame& Stack, void*)
{
    FPredicateParms& Parms = EventParms<FPredicateParms>(Stack);
    // The comparison turns a bit such as 4 or 8 into a plain 1.
    Parms.ReturnValue = (KindsOf(Parms.GameType) & Kind) != 0;
}

// SetUp calls this for each test, but the class records last as long as the process, so the static
// lets the events be added only once.
void RegisterEvents()
{
    static const bool Done = [] {
        UClass* Info = AMissionTestLevelInfo::StaticClass();
        AddEventStandIn(Info, "GetGameTypeClassName", sizeof(FTypeParms), [](UObject*, FFrame& Stack, void*) {
            FTypeParms& Parms = EventParms<FTypeParms>(Stack);
            // For other types the return value is left as the caller passed it, which is how a
            // test sees the manager fall back to its own table.
            if (Parms.GameType == 1 || Parms.GameType == 13)
                Parms.ReturnValue = FString::Printf("Script.Game%i", Parms.GameType);
        });
        AddEventStandIn(Info, "GetEKvGameTypeFromClassName", sizeof(FClassParms), [](UObject*, FFrame& Stack, void*) {
            FClassParms& Parms = EventParms<FClassParms>(Stack);
            Parms.ReturnValue = Parms.ClassName == "KvGame.KvTerroristHuntGame" ? 4 : 0;
        });
        AddEventStandIn(Info, "GetGameNameLocalization", sizeof(FTypeParms), [](UObject*, FFrame& Stack, void*) {
            FTypeParms& Parms = EventParms<FTypeParms>(Stack);
            Parms.ReturnValue = FString::Printf("Type %i", Parms.GameType);
        });
        AddEventStandIn(Info, "IsGameTypeSquad", sizeof(FPredicateParms), &OnPredicate<IS_Squad>);
        AddEventStandIn(Info, "IsGameTypeCooperative", sizeof(FPredicateParms), &OnPredicate<IS_Cooperative>);
        AddEventStandIn(Info, "IsGameTypeAdversarial", sizeof(FPredicateParms), &OnPredicate<IS_Adversarial>);
        AddEventStandIn(Info, "IsGameTypeTeamAdversarial", sizeof(FPredicateParms), &OnPredicate<IS_TeamAdversarial>);
        AddEventStandIn(Info, "IsGameTypeMultiplayer", sizeof(FMultiplayerParms), [](UObject*, FFrame& Stack, void*) {
            FMultiplayerParms& Parms = EventParms<FMultiplayerParms>(Stack);
            // Anything but 0 in the second argument gives false, so a true answer proves what the
            // manager passed.
            Parms.ReturnValue = Parms.Extra == 0 && (KindsOf(Parms.GameType) & (IS_Cooperative | IS_Adversarial));
        });
        UClass* Objectives = AMissionTestObjectives::StaticClass();
        AddEventStandIn(Objectives, "GetCurrentObjectiveDesc", sizeof(FTextParms), [](UObject* Self, FFrame& Stack,
                                                                                      void*) {
            // The status is part of the text, so a test can tell which state the objectives were
            // in when asked.
            EventParms<FTextParms>(Stack).ReturnValue =
                FString::Printf("Objective %i", ((AMissionTestObjectives*)Self)->m_eMissionStatus);
        });
        AddEventStandIn(Objectives, "GetDescriptionFailure", sizeof(FTextParms), [](UObject* Self, FFrame& Stack,
                                                                                    void*) {
            EventParms<FTextParms>(Stack).ReturnValue = ((AMissionTestObjectives*)Self)->FailureKey;
        });
        AddEventStandIn(AMissionTestPlayer::StaticClass(), "RefreshPlayerEquipment", 0,
                        [](UObject* Self, FFrame&, void*) { ((AMissionTestPlayer*)Self)->Refreshes++; });
        UClass* Description = UMissionTestDescription::StaticClass();
        // Reset clears the record of loads and Init below adds the mission file it was given, so
        // Loads shows what was read since the last reset.
        AddEventStandIn(Description, "Reset", 0,
                        [](UObject* Self, FFrame&, void*) { ((UMissionTestDescription*)Self)->Loads.clear(); });
        AddEventStandIn(Description, "Init", sizeof(FInitParms), [](UObject* Self, FFrame& Stack, void*) {
            ((UMissionTestDescription*)Self)->Loads.push_back(*EventParms<FInitParms>(Stack).MissionFile);
        });
        return true;
    }();
    (void)Done;
}
} // namespace

// The base class goes first, then the files and the config, then the objects, so that these are
// built with the test's own globals in place.
void MissionTest::SetUp()
{
    CampaignTest::SetUp();
    static INT Count = 0;
    // The counter gives each test a directory of its own, missions-1, missions-2 and so on, so no
    // test sees the maps of another.
    Root = ScratchRoot() + "/missions-" + std::to_string(++Count);
    fs::create_directories(Root + "/Maps");
    Files = new FMediumFiles(Root.c_str());
    GFileManager = Files;
    // The test's texts and mission files only: nothing read in another test
    // is cached.
    Config = new FConfigCacheIni;
    Config->Init("psx2game.ini", "psx2user.ini", 0);
    Config->Detach("System");
    Config->Detach("User");
    GConfig = Config;
    RegisterEvents();

    Game = ConstructObject<UMissionTestEngine>(UMissionTestEngine::StaticClass());
    g_pEngine = Game;
    Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GGameManager = Manager;
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    Description = ConstructObject<UMissionTestDescription>(UMissionTestDescription::StaticClass());
    GKvMissionDescription = Description;
    GWeaponsManager = ConstructObject<UKvWeaponsManager>(UKvWeaponsManager::StaticClass());
}

void MissionTest::TearDown()
{
    // The globals are pointed back at the kept objects before the test's own are deleted, so they
    // do not refer to freed memory. The base class comes last, the reverse of SetUp.
    GConfig = KeptConfig;
    GFileManager = KeptFiles;
    delete Config;
    delete Files;
    GKvMissionDescription = KeptDescription;
    GWeaponsManager = KeptWeapons;
    CampaignTest::TearDown();
}

// A map counts as present by its file alone, so an empty one is enough. With null for the text no
// mission file is written, which differs from an empty one.
void MissionTest::AddMap(const char* Name, const char* Text)
{
    AddFile((std::string("Maps/") + Name + ".vqm").c_str(), "");
    if (Text)
        AddFile((std::string("Maps/") + Name + ".ini").c_str(), Text);
}

void MissionTest::AddFile(const char* Name, const std::string& Text)
{
    WriteFile(Root + "/" + Name, Text);
}

// Builds a level with its info and makes it the engine's current one. With bGame off the info gets
// no game, which is how the menu level looks to the manager.
AMissionTestLevelInfo* MissionTest::AddLevel(BYTE NetMode, UBOOL bGame, BYTE GameType)
{
    ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass());
    AMissionTestLevelInfo* Info = ConstructObject<AMissionTestLevelInfo>(AMissionTestLevelInfo::StaticClass());
    // The info has to be the first actor, since that is where the engine looks for a level's info.
    Level->Actors.AddItem(Info);
    // In play: its actors take events.
    Info->Level = Info;
    Info->XLevel = Level;
    Info->bBegunPlay = 1;
    Info->NetMode = NetMode;
    // Story (mode 1), then hunt, co-op hunt (2) and team survival (3); one
    // entry without a name. The rest empty (a loaded script package may
    // have filled the class's defaults).
    for (ALevelInfo::FGameTypeEntry& Entry : Info->GameTypeTable)
    {
        Entry.GameType = Entry.GameMode = 0;
        Entry.Name = "";
    }
    const struct
    {
        BYTE Type, Mode;
        const char* Name;
    } Table[] = {{1, 1, "Story"}, {4, 1, "Hunt"}, {9, 3, ""}, {5, 2, "Co-op hunt"}, {7, 3, "Team survival"}};
    INT Row = 0;
    for (const auto& Entry : Table)
    {
        Info->GameTypeTable[Row].GameType = Entry.Type;
        Info->GameTypeTable[Row].GameMode = Entry.Mode;
        // The row moves on in this last line, so the two before it still write to the same entry.
        Info->GameTypeTable[Row++].Name = Entry.Name;
    }
    if (bGame)
    {
        AKvGameInfo* Game = ConstructObject<AKvGameInfo>(AKvGameInfo::StaticClass());
        Game->GameType = GameType;
        Game->m_pMissionObjectiveMgr =
            ConstructObject<AMissionTestObjectives>(AMissionTestObjectives::StaticClass());
        Game->Level = Game->m_pMissionObjectiveMgr->Level = Info;
        Info->Game = Game;
    }
    // The local Game above hides the member only inside its block; this-> makes plain that the
    // engine is meant here.
    this->Game->GLevel = Level;
    return Info;
}

// Gives null when the level has no game. The level itself is not checked, so AddLevel must have
// run.
AKvGameInfo* MissionTest::GameInfo() const
{
    return Cast<AKvGameInfo>(Game->GLevel->GetLevelInfo()->Game);
}

// Needs a level made with bGame on, because neither the game info nor the type of its objectives
// is checked.
AMissionTestObjectives* MissionTest::Objectives() const
{
    return (AMissionTestObjectives*)GameInfo()->m_pMissionObjectiveMgr;
}

// Puts a new client into the engine and the player on its first viewport. Each replication info is
// made only on request, so a test can leave one out.
AMissionTestPlayer* MissionTest::AddPlayer(UBOOL bReplicationInfos, UBOOL bGameInfo)
{
    Game->Client = NewClient(nullptr);
    AMissionTestPlayer* Player = ConstructObject<AMissionTestPlayer>(AMissionTestPlayer::StaticClass());
    Player->Level = Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
    Game->Client->Viewports(0)->Actor = Player;
    if (bReplicationInfos)
        Player->PlayerReplicationInfo =
            ConstructObject<APlayerReplicationInfo>(APlayerReplicationInfo::StaticClass());
    if (bGameInfo)
        Player->GameReplicationInfo =
            ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    return Player;
}

// Adds to the catalogue, so a second call leaves the first one's entries in place.
void MissionTest::SetCatalogue(const std::vector<std::pair<const char*, BYTE>>& Weapons,
                               const std::vector<const char*>& Gadgets)
{
    for (const auto& Weapon : Weapons)
    {
        // AddZeroed gives the new entry's index, and its other stats stay 0. The reference is
        // taken anew each time, as growing the array may move the entries.
        FWeaponClass& Entry = GWeaponsManager->WeaponClasses(GWeaponsManager->WeaponClasses.AddZeroed());
        Entry.ClassName = Weapon.first;
        Entry.Stats[WEAPONSTAT_Suppressed] = Weapon.second;
    }
    for (const char* Gadget : Gadgets)
    {
        FWeaponClass& Entry = GWeaponsManager->GadgetClasses(GWeaponsManager->GadgetClasses.AddZeroed());
        Entry.ClassName = Gadget;
        Entry.Category = 6;
    }
}
