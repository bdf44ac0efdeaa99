/*
 * Gives the game manager its view of the engine, the maps, the controller schemes and the player
 * ratings. The KvManager functions walk from g_pEngine to the viewport, level and level info,
 * checking the links on the way; the game-type questions then run script events on that level
 * info. Map lists join the files of the maps folder with keys of each map's mission file. Ratings
 * live in the shared g_pmapPlayerELOs, which Init must create before any can be stored. The exec
 * functions read script arguments and forward to the methods, and one table of names and numbers
 * registers them.
 */
#include "game/campaign/UKvAbstractGameManager.h"

#include <cmath>

#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/KvManagerLinks.h"
#include "engine/UKvGameOptions.h"
#include "script/XnNative.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UKvAbstractGameManager)

TMap<FString, stELOs>* g_pmapPlayerELOs = nullptr;

namespace
{
const char* const ProfileDefaultsFile = "ProfileDefaults.ini";
const char* const ControllerConfigFile = "controllerconfig.ini";

// The section (and localisation key) of scheme Scheme (0-based) of a family.
FString SchemeSection(INT Scheme, INT bAnalog)
{
    // Schemes count from 0 in code and from 1 in the file: button scheme 0 is section
    // "ButtonConfig1", analog scheme 2 is "AnalogConfig3".
    return FString::Printf("%s%i", bAnalog ? "AnalogConfig" : "ButtonConfig", Scheme + 1);
}

// The section of a scheme, looked up without making it.
FConfigSection* SchemeLines(INT Scheme, INT bAnalog)
{
    // Null means that the scheme does not exist; InitializeControllerSchemes relies on this to
    // find the end of its count.
    return GConfig ? GConfig->GetSectionPrivate(*SchemeSection(Scheme, bAnalog), 0, 1, ControllerConfigFile)
                   : nullptr;
}

// A parameter of 4 bytes that a native only reads past.
void SkipWord(FFrame& Stack)
{
    // Step writes the evaluated argument into this buffer, so the function suits only arguments of
    // at most 4 bytes; a string needs its own type.
    DWORD Word = 0;
    Stack.Step(Stack.Object, &Word);
}
} // namespace

void UKvAbstractGameManager::Init()
{
    // Deleting null is allowed, so the first call needs no test. A later call throws away the
    // ratings gathered so far.
    delete g_pmapPlayerELOs;
    g_pmapPlayerELOs = new TMap<FString, stELOs>;
}

/*-----------------------------------------------------------------------------
	The manager's links.
-----------------------------------------------------------------------------*/

UGameEngine* KvManager::GameEngine()
{
    return Cast<UGameEngine>(g_pEngine);
}

UViewport* KvManager::FirstViewport()
{
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
}

APlayerController* KvManager::FirstPlayer()
{
    UViewport* Viewport = FirstViewport();
    return Viewport ? Viewport->Actor : nullptr;
}

ULevel* KvManager::Level()
{
    UGameEngine* Engine = GameEngine();
    return Engine ? Engine->GLevel : nullptr;
}

ALevelInfo* KvManager::LevelInfo()
{
    ULevel* Current = Level();
    return Current ? Current->GetLevelInfo() : nullptr;
}

void KvManager::Command(const FString& Cmd)
{
    if (g_pEngine)
        g_pEngine->Exec(*Cmd, *GLog);
}

UBOOL KvManager::Event(UObject* Object, const char* Name)
{
    // FNAME_Find looks the name up without adding it to the name table. A name nobody has
    // registered comes back as NAME_None, and then no function is searched for.
    const FName EventName(Name, FNAME_Find);
    UFunction* Function = Object && EventName != NAME_None ? Object->FindFunction(EventName) : nullptr;
    if (!Function)
        return 0;
    Object->ProcessEvent(Function, nullptr);
    return 1;
}

AKvGameInfo* KvManager::GameInfo()
{
    ALevelInfo* Info = LevelInfo();
    return Info ? Cast<AKvGameInfo>(Info->Game) : nullptr;
}

AKvGameReplicationInfo* KvManager::LocalReplicationInfo()
{
    UViewport* Viewport = FirstViewport();
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    return Player ? Cast<AKvGameReplicationInfo>(Player->GameReplicationInfo) : nullptr;
}

FString KvManager::LevelText(const char* Event, BYTE GameType)
{
    ALevelInfo* Info = LevelInfo();
    if (!Info)
        return FString();
    // Mirrors the event's script parameters in their order, with the return value last;
    // ProcessEvent reads GameType from it and leaves the answer in ReturnValue. A change to the
    // script signature must be repeated here.
    struct
    {
        BYTE GameType;
        FString ReturnValue;
    } Parms{GameType, FString()};
    // Unlike Event, this does not tolerate a missing function: the level info's script must
    // declare the event.
    Info->ProcessEvent(Info->FindFunctionChecked(FName(Event)), &Parms);
    return Parms.ReturnValue;
}

UBOOL KvManager::LevelPredicate(const char* Event, BYTE GameType)
{
    ALevelInfo* Info = LevelInfo();
    if (!Info)
        return 0;
    UFunction* Function = Info->FindFunctionChecked(FName(Event));
    // This event has a second parameter, so it needs its own block. The answer lies at byte 8
    // here, after the type and Extra, but at byte 4 in the shorter block below; with the wrong one
    // the answer would be read from the wrong place.
    if (appStricmp(Event, "IsGameTypeMultiplayer") == 0)
    {
        struct
        {
            BYTE GameType;
            INT Extra;
            UBOOL ReturnValue;
        } Parms{GameType, 0, 0};
        Info->ProcessEvent(Function, &Parms);
        return Parms.ReturnValue;
    }
    struct
    {
        BYTE GameType;
        UBOOL ReturnValue;
    } Parms{GameType, 0};
    Info->ProcessEvent(Function, &Parms);
    return Parms.ReturnValue;
}

FString KvManager::MapListFile(const FString& Map)
{
    return FString::Printf("..\\Maps\\%s.ini", *Map);
}

FString KvManager::MissionTextFile(const FString& Map)
{
    return FString(".\\Maps\\") + Map + ".ini";
}

UBOOL KvManager::MissionFlag(const FString& Map, const char* Key)
{
    // GetBool writes only when it finds the key, so this starting value is the answer for a
    // missing key or file.
    UBOOL Value = 0;
    if (GConfig)
        GConfig->GetBool("Engine.KvMissionDescription", Key, Value, *MapListFile(Map));
    return Value;
}

INT KvManager::MissionNumber(const FString& Map, const char* Key)
{
    INT Value = 0;
    if (GConfig)
        GConfig->GetInt("Engine.KvMissionDescription", Key, Value, *MapListFile(Map));
    return Value;
}

FString KvManager::MissionTextKey(const FString& Map, const char* Section, const char* Key)
{
    FString Value;
    if (GConfig)
        GConfig->GetString(Section, Key, Value, *MissionTextFile(Map));
    return Value;
}

TArray<FString> KvManager::ListMaps()
{
    TArray<FString> Maps = GFileManager->FindFiles("..\\maps\\*.vqm", 1, 0);
    // Drops the four characters of the extension: "Alpha.vqm" becomes "Alpha", the form from which
    // MapListFile and MissionTextFile build their paths.
    for (FString& Map : Maps)
        Map = Map.LeftChop(4);
    return Maps;
}

/*-----------------------------------------------------------------------------
	Game types and map lists.
-----------------------------------------------------------------------------*/

namespace
{
// The mission-file key offering a map for game types 0 to 12; null: no key
// (0 takes every map, 9 to 11 none).
const char* const GameTypeKeys[13] = {
    nullptr,
    "m_bStoryModeGame",
    "m_bPracticeModeGame",
    "m_bCoopStoryModeGame",
    "m_bTerroristHuntGame",
    "m_bTerroristHuntCoopGame",
    "m_bSurvivalGame",
    "m_bTeamSurvivalGame",
    "m_bSharpShooterGame",
    nullptr,
    nullptr,
    nullptr,
    "m_bNoRulesGame",
};

// A text of one of the tables of three values; empty past them.
FString LocalizedChoice(INT Value, const char* Section, const char* const (&Keys)[3], const char* Package)
{
    // Keys is a reference to an array of exactly three, so a table of another size does not
    // compile, and the range test matches it. A negative Value gives an empty text too.
    return Value >= 0 && Value < 3 ? FString(Localize(Section, Keys[Value], Package)) : FString();
}
} // namespace

// Maps is replaced while MaxPlayers is only appended to. The two match index by index only if the
// caller passes MaxPlayers in empty.
void UKvAbstractGameManager::GetMapList(EKvGameType GameType, INT MinPlayers, TArray<FString>& Maps,
                                        TArray<INT>& MaxPlayers, INT bDedicated)
{
    Maps = KvManager::ListMaps();
    // The index moves on only when a map is kept, because Remove shifts the next one into its
    // place. With maps A, B and C, dropping B at index 1 puts C at index 1, and the next pass
    // tests it.
    for (INT i = 0; i < Maps.Num();)
    {
        // Refers to the element inside Maps, so it must not be used after the Remove below.
        const FString& Map = Maps(i);
        UBOOL bQualifies = GameType == GAMETYPE_None;
        // The range test guards the table lookup, so KV_GAMETYPE_COUNT may not grow past the 13
        // entries of GameTypeKeys. Types whose key is null keep no map, apart from GAMETYPE_None,
        // accepted above.
        if (GameType > GAMETYPE_None && GameType < KV_GAMETYPE_COUNT && GameTypeKeys[GameType])
            bQualifies = KvManager::MissionFlag(Map, GameTypeKeys[GameType]);
        // The limit is worked out only for maps that offer the type, which spares the script
        // events and file lookups for the others.
        const INT Limit = bQualifies ? GetMapMaxPlayers(GameType, Map, bDedicated) : 0;
        if (bQualifies && Limit >= MinPlayers)
        {
            MaxPlayers.AddItem(Limit);
            i++;
        }
        else
            Maps.Remove(i);
    }
}

INT UKvAbstractGameManager::GetMapMaxPlayers(EKvGameType GameType, const FString& Map, INT bDedicated)
{
    // Asked before the plain adversarial test, so a type for which both predicates hold takes the
    // team limit. The mission file keeps separate limits for dedicated and listen servers.
    if (IsGameTypeTeamAdversarial(GameType))
        return KvManager::MissionNumber(Map, bDedicated ? "m_MaxNbOfPlayersTeamAdv" : "m_MaxNbOfPlayersTeamAdvListen");
    if (IsGameTypeAdversarial(GameType))
        return KvManager::MissionNumber(Map, bDedicated ? "m_MaxNbOfPlayersAdv" : "m_MaxNbOfPlayersAdvListen");
    // Cooperative types have a fixed limit and read no key from the mission file.
    if (IsGameTypeCooperative(GameType))
        return 4;
    return 0;
}

FString UKvAbstractGameManager::GetLocalizedGameMode(EKvGameType GameType)
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return FString();
    // The first entry with this type decides. If its mode is neither of the two below, the answer
    // is empty and later entries are not looked at.
    for (const ALevelInfo::FGameTypeEntry& Entry : Info->GameTypeTable)
        if (Entry.GameType == GameType)
        {
            if (Entry.GameMode == GAMEMODE_Adversarial)
                return FString(Localize("MultiPlayer", "GameMode_Adversarial", "KvMenu"));
            if (Entry.GameMode == GAMEMODE_Cooperative)
                return FString(Localize("MultiPlayer", "GameMode_Cooperative", "KvMenu"));
            return FString();
        }
    return FString();
}

void UKvAbstractGameManager::GetGameTypeList(TArray<EKvGameType>& List, EGameModeInfo Mode)
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return;
    // A Mode of 0 takes the entries of every mode. Entries without a name are left out, and the
    // types are added behind whatever List already holds.
    for (const ALevelInfo::FGameTypeEntry& Entry : Info->GameTypeTable)
        if (Entry.Name.Len() && (Mode == 0 || Entry.GameMode == Mode))
            List.AddItem(Entry.GameType);
}

UBOOL UKvAbstractGameManager::IsGameTypeMultiplayer(EKvGameType GameType)
{
    return KvManager::LevelPredicate("IsGameTypeMultiplayer", (BYTE)GameType);
}

UBOOL UKvAbstractGameManager::IsGameTypeAdversarial(EKvGameType GameType)
{
    return KvManager::LevelPredicate("IsGameTypeAdversarial", (BYTE)GameType);
}

UBOOL UKvAbstractGameManager::IsGameTypeTeamAdversarial(EKvGameType GameType)
{
    return KvManager::LevelPredicate("IsGameTypeTeamAdversarial", (BYTE)GameType);
}

UBOOL UKvAbstractGameManager::IsGameTypeCooperative(EKvGameType GameType)
{
    // Without a level info LevelPredicate would answer false for every type, so the two
    // cooperative types are named here and the question can be answered before a level is loaded.
    if (!KvManager::LevelInfo())
        return GameType == GAMETYPE_CoopStoryMode || GameType == GAMETYPE_CoopTerroristHunt;
    return KvManager::LevelPredicate("IsGameTypeCooperative", (BYTE)GameType);
}

UBOOL UKvAbstractGameManager::IsGameTypeSquad(EKvGameType GameType)
{
    return KvManager::LevelPredicate("IsGameTypeSquad", (BYTE)GameType);
}

const char* UKvAbstractGameManager::GetEnumValueName(const char* EnumName, BYTE Value)
{
    UEnum* Enum = FindObject<UEnum>(ANY_PACKAGE, EnumName);
    // The text belongs to the name itself, so the caller must not free it. An unknown enum or a
    // Value past its last name gives null, which callers have to test.
    return Enum && Value < Enum->Names.Num() ? *Enum->Names(Value) : nullptr;
}

FString UKvAbstractGameManager::GetLocalizedBooleanOptions(INT Value)
{
    static const char* const Keys[3] = {"OptionNo", "OptionYes", "OptionAll"};
    return LocalizedChoice(Value, "SessionOptions", Keys, "XBoxLive");
}

FString UKvAbstractGameManager::GetLocalizedServerSearchMode(EServerSearchFilter Value)
{
    static const char* const Keys[3] = {"OptionNonDedicated", "OptionDedicated", "OptionAll"};
    return LocalizedChoice(Value, "SessionOptions", Keys, "XBoxLive");
}

void UKvAbstractGameManager::GetAudioModeList(TArray<EGameOptionsAudioOutput>& List)
{
    // The three modes match the three keys of GetLocalizedAudioMode; a new mode has to be added in
    // both places.
    for (EGameOptionsAudioOutput Mode = 0; Mode < 3; Mode++)
        List.AddItem(Mode);
}

FString UKvAbstractGameManager::GetLocalizedAudioMode(EGameOptionsAudioOutput Value)
{
    static const char* const Keys[3] = {"OUTPUT_HEAD_SET_ONLY", "OUTPUT_SPEAKERS_ONLY", "OUTPUT_BOTH_MODE"};
    return LocalizedChoice(Value, "AudioMode", Keys, "KvMenu");
}

/*-----------------------------------------------------------------------------
	Profiles.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::LoadProfileDefaults()
{
    // The options object may not exist yet and is then skipped; the manager's own settings are
    // read from the same file either way.
    if (GGameOptions)
        GGameOptions->LoadConfig(0, nullptr, ProfileDefaultsFile);
    LoadConfig(0, nullptr, ProfileDefaultsFile);
}

UBOOL UKvAbstractGameManager::CreateProfile(const FString& Name)
{
    LoadProfileDefaults();
    // A caller may pass m_szCurrentProfile itself. The name is then already in place, and the
    // string is not assigned to itself.
    if (&Name != &m_szCurrentProfile)
        m_szCurrentProfile = Name;
    m_bfManagerFlags &= ~MANAGERFLAG_Profile;
    return 1;
}

// Changes the name and clears the profile flag but, unlike CreateProfile, loads no defaults, so
// the settings in memory stay as they are.
void UKvAbstractGameManager::ChangeProfile(const FString& Name)
{
    m_bfManagerFlags &= ~MANAGERFLAG_Profile;
    if (&Name != &m_szCurrentProfile)
        m_szCurrentProfile = Name;
}

void UKvAbstractGameManager::GetProfileList(TArray<FString>& List)
{
    // A single fixed name is added; the list is not emptied first.
    List.AddItem(FString("PC USER"));
}

/*-----------------------------------------------------------------------------
	Controller schemes.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::InitializeControllerSchemes()
{
    for (INT bAnalog = 1; bAnalog >= 0; bAnalog--)
    {
        INT Count = 0;
        // Counting stops at the first missing number, so sections 1, 2 and 4 count as two schemes.
        // The limit of 255 keeps the count within the BYTE it is stored in, where 256 would become
        // 0.
        while (Count < 255 && SchemeLines(Count, bAnalog))
            Count++;
        (bAnalog ? m_byNumAnalogSchemes : m_byNumButtonSchemes) = (BYTE)Count;
    }
}

void UKvAbstractGameManager::LoadControllerScheme(INT Scheme, INT bAnalog, INT)
{
    // Falls back to the dedicated client when the engine has no ordinary one, which
    // KvManager::FirstViewport does not do.
    UClient* Client = g_pEngine ? (g_pEngine->Client ? g_pEngine->Client : g_pEngine->DedicatedClient) : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    // Looked up before anything is changed, so an unknown scheme leaves the current number and key
    // bindings alone.
    FConfigSection* Lines = SchemeLines(Scheme, bAnalog);
    if (!Lines)
        return;
    (bAnalog ? m_byAnalogScheme : m_byButtonScheme) = (BYTE)Scheme;
    // The scheme's number has been stored by now, so without a viewport the choice is kept though
    // no key is bound.
    if (!Viewport)
        return;
    // Each line of the section is one binding. Analog lines go to the viewport as a pair; button
    // lines go to its input as one text, so key "A" with value "Jump" becomes "A Jump". Bindings
    // that the section does not mention are not cleared here.
    for (const auto& Line : Lines->PairList)
    {
        if (bAnalog)
            Viewport->SetAnalogKey(Line.Key, Line.Value);
        else if (Viewport->Input)
            Viewport->Input->SetKey(*FString::Printf("%s %s", *Line.Key, *Line.Value));
    }
}

FString UKvAbstractGameManager::GetControllerSchemeLocName(INT Scheme, INT bAnalog)
{
    // The section name doubles as the localisation key, so a new scheme also needs a text of that
    // name in section "ControllerScheme".
    return Localize("ControllerScheme", *SchemeSection(Scheme, bAnalog), "KvMenu");
}

/*-----------------------------------------------------------------------------
	Sessions and player ratings.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::GetServerMaxPlayers(INT A, INT bCooperative, INT B, INT Bandwidth, INT Requested,
                                                 INT* MaxPlayers, INT* Oversized)
{
    const FLOAT Extra = (FLOAT)(INT)(B ? 2048.0f : 0.0f);
    INT Cap, Fitting;
    if (A)
    {
        Cap = bCooperative ? 4 : 16;
        // Both steps round down and Extra plays no part. A Bandwidth of 40000 gives 40000 / 409 =
        // 97, whose root of 9.8 becomes 9 players.
        Fitting = (INT)sqrtf((FLOAT)(Bandwidth / 409));
    }
    else
    {
        // The positive root of 409 n^2 + Extra n = Bandwidth.
        Cap = bCooperative ? 2 : 8;
        // 1636 and 818 are 4 x 409 and 2 x 409 from the quadratic formula. With B set and a
        // Bandwidth of 61380 the root is (-2048 + 10228) / 818 = 10, which the cap then lowers to
        // 8, or to 2 when bCooperative is set.
        Fitting = (INT)fabsf((-Extra + sqrtf(1636.0f * (FLOAT)Bandwidth + Extra * Extra)) / 818.0f);
    }
    // Either result pointer may be null when the caller does not want that answer.
    if (MaxPlayers)
        *MaxPlayers = Fitting < Cap ? Fitting : Cap;
    // Compares the request with the number the bandwidth carries, before the cap. If 10 fit and
    // the cap is 8, a request for 9 is not reported here, though MaxPlayers says 8.
    if (Oversized)
        *Oversized = Fitting < Requested;
}

void UKvAbstractGameManager::GetPlayerList(TArray<STPlayerInfo*>& List)
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return;
    for (INT i = 0; i < Info->PlayerReplicationInfos.Num(); i++)
    {
        const APlayerReplicationInfo* Player = Info->PlayerReplicationInfos(i);
        // Empty slots and players whose name is not yet known are passed over, so positions in
        // List need not match those in PlayerReplicationInfos.
        if (!Player || !Player->PlayerName.Len())
            continue;
        // Allocated here and not kept by the manager, so whoever receives the list has to delete
        // its entries.
        STPlayerInfo* Entry = new STPlayerInfo;
        // The three status values are single bits of StatusFlags: 5 here, 1 and 2 below. Flags of
        // 0x22 give 1 for bStatusA, 1 for bStatusB and 0 for bStatusC.
        Entry->bStatusA = (Player->StatusFlags >> 5) & 1;
        Entry->iPing = Player->Ping;
        Entry->iState = Player->PlayerState;
        Entry->iKills = Player->Kills;
        Entry->iSecondCount = Player->SecondCount;
        // Only team 3 keeps its number; every other value, 0 and 1 included, is listed as team 2.
        Entry->iTeam = Player->Team == 3 ? 3 : 2;
        Entry->szName = Player->PlayerName;
        Entry->szSecondName = Player->SecondName;
        Entry->szThirdName = Player->ThirdName;
        Entry->szPlayerID = Player->PlayerXUID;
        Entry->byFlag = Player->PlayerFlag;
        Entry->bStatusB = (Player->StatusFlags >> 1) & 1;
        Entry->bStatusC = (Player->StatusFlags >> 2) & 1;
        List.AddItem(Entry);
    }
}

FLOAT UKvAbstractGameManager::LiveStats_ComputeMapELO(FLOAT BaseRating, BYTE Level)
{
    const FLOAT* Factors = GGameplaySettings ? GGameplaySettings->m_fMapRatingFactors : nullptr;
    const INT Players = m_aLivePlayerStats.Num();
    // The factors lie in one array: 0 to 2 by level, 3 to 6 by number of players, 7 for friendly
    // fire. Level 2 with three players uses entries 1 and 5. A level outside 1 to 3 gives 0.
    const FLOAT LevelFactor = Factors && Level >= 1 && Level <= 3 ? Factors[Level - 1] : 0.0f;
    const FLOAT PlayerFactor = Factors && Players >= 1 && Players <= 4 ? Factors[3 + Players - 1] : 0.0f;
    AKvGameInfo* Game = KvManager::GameInfo();
    // The factor applies only when a game info is present and its friendly-fire flag is clear;
    // otherwise 1 leaves the product unchanged.
    const FLOAT FireFactor =
        Factors && Game && !(Game->m_bfGameFlags & AKvGameInfo::GAMEFLAG_FriendlyFire) ? Factors[7] : 1.0f;
    // A base of 200 with factors 1.5, 2 and 0.5 gives 1000 + 300 = 1300. Missing settings, or a
    // level or player count out of range, make the product 0 and the answer exactly 1000.
    return 1000.0f + BaseRating * LevelFactor * PlayerFactor * FireFactor;
}

void UKvAbstractGameManager::LiveStats_SetPlayerELO(const FString& Name, FLOAT R1, FLOAT R2, FLOAT R3)
{
    // A name already in the map has its three ratings replaced. Before Init there is no map, and
    // the call does nothing.
    if (g_pmapPlayerELOs)
        g_pmapPlayerELOs->Set(Name, stELOs{R1, R2, R3});
}

void UKvAbstractGameManager::LiveStats_RemovePlayerELO(const FString& Name)
{
    if (g_pmapPlayerELOs)
        g_pmapPlayerELOs->Remove(Name);
}

void UKvAbstractGameManager::LiveStats_ClearAllPlayerELOs()
{
    if (g_pmapPlayerELOs)
        g_pmapPlayerELOs->Empty();
}

void UKvAbstractGameManager::LiveStats_ClearAllUnusedPlayerELOs()
{
    if (!g_pmapPlayerELOs)
        return;
    // The names are collected first and removed afterwards, because removing entries during the
    // walk would disturb the iterator.
    TArray<FString> Unlisted;
    for (TMap<FString, stELOs>::TConstIterator It(*g_pmapPlayerELOs); It; ++It)
    {
        UBOOL bListed = 0;
        // One match among the live players is enough to keep a rating. When m_aLivePlayerStats is
        // empty nothing matches, and every rating is removed.
        for (const FLivePlayerStats& Player : m_aLivePlayerStats)
            bListed |= Player.PlayerName == It.Key();
        if (!bListed)
            Unlisted.AddItem(It.Key());
    }
    for (const FString& Name : Unlisted)
        g_pmapPlayerELOs->Remove(Name);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void UKvAbstractGameManager::execNewServerState(FFrame& Stack, void*)
{
    // Arguments are read in the order the script declares them, each macro moving the script
    // position on. P_FINISH steps over the end of the list and has to run before the method is
    // called; the natives below follow the same pattern.
    P_GET_BYTE(Old);
    P_GET_BYTE(New);
    P_FINISH;
    NewServerState(Old, New);
}

void UKvAbstractGameManager::execSetDisplayCountdown(FFrame& Stack, void*)
{
    P_GET_INT(bDisplay);
    P_FINISH;
    SetDisplayCountdown(bDisplay);
}

void UKvAbstractGameManager::execEndMissionReached(FFrame& Stack, void*)
{
    P_FINISH;
    EndMissonReached();
}

void UKvAbstractGameManager::execPlayerJoined(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_STR(Second);
    P_GET_STR(Third);
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    PlayerJoined(Name, Second, Third, A, B);
}

void UKvAbstractGameManager::execPlayerLeft(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_STR(Second);
    P_GET_STR(Third);
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    PlayerLeft(Name, Second, Third, A, B);
}

void UKvAbstractGameManager::execGetLocalXUID(FFrame& Stack, void* Result)
{
    // Even without arguments the end of the list must be stepped over, or the script would resume
    // at the wrong place.
    P_FINISH;
    *(FString*)Result = GetLocalXUID();
}

void UKvAbstractGameManager::execGetLocalXNADDR(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLocalXNADDR();
}

void UKvAbstractGameManager::execGetLocalPlayerName(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLocalPlayerName();
}

void UKvAbstractGameManager::execIsPlayerInFriendsList(FFrame& Stack, void* Result)
{
    P_GET_STR(Name);
    P_FINISH;
    *(UBOOL*)Result = IsPlayerInFriendsList(Name);
}

void UKvAbstractGameManager::execIsLocalPlayerVoiceBanned(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsLocalPlayerVoiceBanned();
}

void UKvAbstractGameManager::execLiveStats_ComputeMapELO(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(BaseRating);
    P_GET_BYTE(Level);
    P_FINISH;
    *(FLOAT*)Result = LiveStats_ComputeMapELO(BaseRating, Level);
}

void UKvAbstractGameManager::execLiveStats_SetPlayerELO(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_FLOAT(R1);
    P_GET_FLOAT(R2);
    P_GET_FLOAT(R3);
    P_FINISH;
    LiveStats_SetPlayerELO(Name, R1, R2, R3);
}

void UKvAbstractGameManager::execLiveStats_RemovePlayerELO(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_FINISH;
    LiveStats_RemovePlayerELO(Name);
}

void UKvAbstractGameManager::execLiveStats_ClearAllPlayerELOs(FFrame& Stack, void*)
{
    P_FINISH;
    LiveStats_ClearAllPlayerELOs();
}

void UKvAbstractGameManager::execLiveStats_ClearAllUnusedPlayerELOs(FFrame& Stack, void*)
{
    P_FINISH;
    LiveStats_ClearAllUnusedPlayerELOs();
}

// The reporting natives of the live statistics read their parameters and
// report nothing in this system.
void UKvAbstractGameManager::execLiveStats_GetPlayerELO(FFrame& Stack, void*)
{
    // The argument is unused but still has to be evaluated, since P_FINISH expects the script
    // position to be at the end of the list.
    SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_GetPlayersELO(FFrame& Stack, void*)
{
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SendPlayersStats(FFrame& Stack, void*)
{
    SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SendOnePlayerStats(FFrame& Stack, void*)
{
    for (INT i = 0; i < 2; i++)
        SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execLiveStats_SubmitLocalPlayerStats(FFrame& Stack, void*)
{
    // The number of words skipped must equal the number of parameters in the script declaration;
    // one too few or too many leaves the script position wrong.
    for (INT i = 0; i < 8; i++)
        SkipWord(Stack);
    P_FINISH;
}

void UKvAbstractGameManager::execGetLocalizedMissionName(FFrame& Stack, void* Result)
{
    P_GET_STR(Map);
    P_FINISH;
    *(FString*)Result = GetLocalizedMissionName(Map);
}

void UKvAbstractGameManager::execGetAvailableMissions(FFrame& Stack, void*)
{
    // The list by reference: the caller's variable, or a copy when the
    // argument is none.
    TArray<FString> Copy;
    // Cleared first because Step sets it only when the argument is a variable. A value left by an
    // earlier argument would otherwise be taken for the caller's list.
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &Copy);
    // Taken before the next argument is read, because evaluating that one can change GPropAddr.
    // When Copy is used, the missions found are dropped on return.
    TArray<FString>* Missions = GPropAddr ? (TArray<FString>*)GPropAddr : &Copy;
    P_GET_BYTE(GameType);
    P_FINISH;
    GetAvailableMissions(*Missions, GameType);
}

// The manager's natives by number, as the engine package declares them.
#define XN_GAME_MANAGER_NATIVES(X) \
    X(NewServerState, 2892) \
    X(SetDisplayCountdown, 2893) \
    X(EndMissionReached, 2894) \
    X(PlayerJoined, 2895) \
    X(PlayerLeft, 2896) \
    X(GetLocalizedMissionName, 2897) \
    X(GetLocalXUID, 2898) \
    X(GetLocalXNADDR, 2899) \
    X(GetAvailableMissions, 2903) \
    X(GetLocalPlayerName, 2906) \
    X(IsPlayerInFriendsList, 2907) \
    X(LiveStats_ClearAllPlayerELOs, 2908) \
    X(LiveStats_RemovePlayerELO, 2909) \
    X(LiveStats_SubmitLocalPlayerStats, 2910) \
    X(LiveStats_SendOnePlayerStats, 2911) \
    X(IsLocalPlayerVoiceBanned, 2912) \
    X(LiveStats_GetPlayersELO, 3533) \
    X(LiveStats_GetPlayerELO, 3534) \
    X(LiveStats_SendPlayersStats, 3535) \
    X(LiveStats_ComputeMapELO, 3547) \
    X(LiveStats_SetPlayerELO, 3548) \
    X(LiveStats_ClearAllUnusedPlayerELOs, 3549)

// The handler objects, named as the engine's are.
#define XN_MANAGER_HANDLER(Func, Number) XN_GAME_NATIVE(UKvAbstractGameManager, Func)
// The table is expanded twice, here to define a handler object for each native and below to
// register it. A new native therefore needs one row in the table and its exec function.
XN_GAME_MANAGER_NATIVES(XN_MANAGER_HANDLER)
#undef XN_MANAGER_HANDLER

void RegisterGameManagerNatives()
{
// Joins the handler's name from the table entry, so NewServerState is registered as
// intUKvAbstractGameManagerexecNewServerState under 2892. The numbers must equal those in the
// script package, since scripts call these natives by number.
#define XN_MANAGER_REGISTER(Func, Number) GRegisterNative(Number, intUKvAbstractGameManagerexec##Func);
    XN_GAME_MANAGER_NATIVES(XN_MANAGER_REGISTER)
#undef XN_MANAGER_REGISTER
}
