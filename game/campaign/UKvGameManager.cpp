/*
 * Keeps the campaign state of the single game manager, GGameManager, and drives missions from menu
 * choice to launch, save and outcome. KvKeepCampaignState copies the manager's fields into plain
 * static data before a restart, and Init of the next manager takes them back. The mission name,
 * game type and difficulty held here steer the rest: SetUpPlayerEquipment prepares the mission
 * description from them, the launch methods start the map, and AcceptMissionOutcome raises the
 * progress and picks the next mission. Game type, difficulty and remaining time are looked up in
 * replication info or the running game, whichever the level has. Message boxes for saving, loading
 * and a lost controller are opened here and closed again by notifications or by the handler at the
 * end.
 */
#include "game/campaign/UKvGameManager.h"

#include "console/KeptState.h"
#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/KvManagerLinks.h"
#include "engine/UKvGameOptions.h"
#include "materials/XnCanvas.h"
#include "materials/XnTexture.h"
#include "platform/PSX2Main.h"
#include "sound/XnAudioSubsystem.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UKvGameManager)

UKvGameManager* GGameManager = nullptr;

namespace
{
// The size includes the terminating zero, so the longest name that can be kept has 255 characters.
enum { KEPT_NAME_SIZE = 256 };

// The campaign state carried over the restart in place, in plain data
// outside the heap the restart empties.
struct FKeptCampaign
{
    // Set when a manager existed at the time of keeping, cleared once Init has restored the rest;
    // the other fields count only while it is set.
    UBOOL bKept;
    // One byte per difficulty, copied raw in both directions with this array's size, so its length
    // has to agree with m_aCampaignProgress.
    BYTE Progress[3];
    BYTE Difficulty;
    BYTE GameType;
    INT Voice;
    // Names are fixed arrays because an FString would hold its text on the heap and point at
    // nothing after the restart.
    char Mission[KEPT_NAME_SIZE];
    char Profile[KEPT_NAME_SIZE];
    char GameClass[KEPT_NAME_SIZE];
};
XN_KEPT FKeptCampaign GKeptCampaign;

// Copies Name into a kept buffer; a name that does not fit is not kept (an
// empty one is), and says so.
void KeepName(char (&Buffer)[KEPT_NAME_SIZE], const FString& Name, const char* What)
{
    // Emptied first, so a name that is too long leaves an empty buffer and not the text of an
    // earlier keep.
    Buffer[0] = 0;
    if (Name.Len() >= KEPT_NAME_SIZE)
        GLog->Logf(NAME_Warning, "The %s (%i characters) is too long to keep over the level change", What, Name.Len());
    else
        appStrncpy(Buffer, *Name, KEPT_NAME_SIZE);
}
} // namespace

// Has to run while GGameManager still points to a live manager, since it reads the fields
// directly. Without a manager it marks the record as not kept, so that the next Init does not
// restore an older one.
void KvKeepCampaignState()
{
    FKeptCampaign& Kept = GKeptCampaign;
    Kept.bKept = GGameManager != nullptr;
    if (!GGameManager)
        return;
    appMemcpy(Kept.Progress, GGameManager->m_aCampaignProgress, sizeof(Kept.Progress));
    Kept.Difficulty = GGameManager->m_eMissionDifficulty;
    Kept.GameType = GGameManager->m_eCurrentMissionGameType;
    KeepName(Kept.Mission, GGameManager->m_szCurrentMission, "current mission's name");
    KeepName(Kept.Profile, GGameManager->m_szCurrentProfile, "profile's name");
    KeepName(Kept.GameClass, GGameManager->m_szGameTypeClassName, "game class's name");
    // The voice index is a global and not a field of the manager, but it belongs to the launched
    // mission and so travels with it.
    Kept.Voice = Engine_IndexofVoice;
}

// Can be called repeatedly: an existing manager is left as it is and is not initialised again. The
// global is set before Init runs, so code reached from Init can already find the manager through
// it.
void KvGameCreateGameManager()
{
    if (GGameManager)
        return;
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    if (!GGameManager)
    {
        GLog->Logf("KvGameCreateGameManager: the game manager could not be made");
        return;
    }
    GGameManager->Init();
}

// Restores the kept campaign before LoadProfileDefaults and the option notification, so both of
// them run with the restored mission and profile names in place. Without a kept record the fields
// stay as construction left them.
void UKvGameManager::Init()
{
    Super::Init();
    InitializeControllerSchemes();
    // The server's map rotation; a class that cannot be loaded leaves none.
    if (GServerOptions && !GServerOptions->MapList)
        if (UClass* MapListClass = StaticLoadClass(AActor::StaticClass(), nullptr, "Engine.KvMapList", nullptr,
                                                   LoadNoFail, nullptr))
            GServerOptions->MapList = Cast<AKvMapList>(StaticConstructObject(MapListClass));
    m_bfManagerFlags &= ~MANAGERFLAG_NetworkDisconnected;
    if (GKeptCampaign.bKept)
    {
        const FKeptCampaign& Kept = GKeptCampaign;
        appMemcpy(m_aCampaignProgress, Kept.Progress, sizeof(Kept.Progress));
        m_eMissionDifficulty = Kept.Difficulty;
        m_eCurrentMissionGameType = Kept.GameType;
        m_szCurrentMission = Kept.Mission;
        m_szCurrentProfile = Kept.Profile;
        m_szGameTypeClassName = Kept.GameClass;
        Engine_IndexofVoice = Kept.Voice;
        // The record serves one restore; a later Init without a new keep must not bring this state
        // back.
        GKeptCampaign.bKept = 0;
    }
    LoadProfileDefaults();
    if (GGameOptions)
        GGameOptions->NotifyOptionChange();
}

// Starts over with no progress on any difficulty and no chosen mission, then loads the defaults
// before switching to the fixed profile.
void UKvGameManager::InitProfiles()
{
    appMemset(m_aCampaignProgress, 0, sizeof(m_aCampaignProgress));
    m_eMissionDifficulty = MISSION_None;
    m_eCurrentMissionGameType = GAMETYPE_None;
    m_szCurrentMission = "";
    LoadProfileDefaults();
    ChangeProfile(FString("DEMO USER"));
}

// Walks from the engine through client and interaction master to the menu, and answers null as
// soon as a link is missing or the menu is of another class. Callers have to test the result. The
// dedicated client is preferred here, while GetRemainingTime prefers the normal one.
UKvZolvaInteraction* UKvGameManager::GetBaseMenu()
{
    UClient* Client = g_pEngine ? (g_pEngine->DedicatedClient ? g_pEngine->DedicatedClient : g_pEngine->Client)
                                : nullptr;
    UInteractionMaster* Master = Client ? Client->InteractionMaster : nullptr;
    return Master ? Cast<UKvZolvaInteraction>(Master->MenuInteraction) : nullptr;
}

UBOOL UKvGameManager::IsInMainMenu()
{
    UKvZolvaInteraction* Menu = GetBaseMenu();
    return Menu && Menu->IsInPregameMenus();
}

/*-----------------------------------------------------------------------------
	Mission texts and pictures.
-----------------------------------------------------------------------------*/

namespace
{
constexpr DWORD PictureLoadFlags = 0x4000002; // a missing picture answers null, quietly

// The last part of a picture's object path; Default when it is unset.
FString ShortPictureName(const FString& Path, const char* Default)
{
    if (!Path.Len())
        return FString(Default);
    FString Rest = Path;
    // Cuts up to the first dot until none is left: "VQ8Menus.Briefing.B_Default" becomes
    // "Briefing.B_Default" and then "B_Default". A dot at position 0 ends the loop as well, so a
    // leading dot stays in the name.
    for (INT Dot = Rest.InStr("."); Dot > 0; Dot = Rest.InStr("."))
        Rest = Rest.Mid(Dot + 1);
    return Rest;
}

// The picture at Path, else the default picture; null when both are missing.
UTexture* LoadPicture(const FString& Path, const char* Default)
{
    // An empty path is not handed to the loader but goes straight to the default picture.
    UTexture* Picture = Path.Len() ? LoadObject<UTexture>(nullptr, *Path, nullptr, PictureLoadFlags) : nullptr;
    return Picture ? Picture : LoadObject<UTexture>(nullptr, Default, nullptr, PictureLoadFlags);
}

// The campaign's pseudo-maps of the main menu's previews.
UBOOL IsCampaignStart(const FString& Map)
{
    return Map == "CAMPAIGNSTART";
}
UBOOL IsCampaignEnd(const FString& Map)
{
    return Map == "CAMPAIGNEND";
}

// Position of Name in List (letter case ignored), or -1.
INT FindMission(const TArray<FString>& List, const FString& Name)
{
    // With duplicates in the list the first position wins.
    for (INT i = 0; i < List.Num(); i++)
        if (List(i) == Name)
            return i;
    return -1;
}

AKvMissionObjectiveMgr* ObjectiveManager()
{
    AKvGameInfo* Game = KvManager::GameInfo();
    return Game ? Game->m_pMissionObjectiveMgr : nullptr;
}
} // namespace

// Tries its sources in order: the fixed text of a terrorist hunt, the live objective of a running
// level, then the mission's own localization file. A mission without such a file is shown by its
// bare name.
FString UKvGameManager::GetCurrentMissionObjectives()
{
    if (m_eCurrentMissionGameType == GAMETYPE_TerroristHunt)
        return FString(Localize("TERROHUNT", "ID_MISSION_ORDER", "KvMenu"));
    ALevelInfo* Info = KvManager::LevelInfo();
    // In the main menu a level and game may exist too, but they are not the chosen mission, so its
    // text is read from file. A level without an objective manager also falls through to the file.
    if (Info && Info->Game && !IsInMainMenu())
        if (AKvMissionObjectiveMgr* Objectives = ObjectiveManager())
            return Objectives->eventGetCurrentObjectiveDesc();
    const FString File = KvManager::MissionTextKey(m_szCurrentMission, "Engine.KvMissionDescription", "LocalizationFile");
    if (!File.Len())
        return m_szCurrentMission;
    return FString(Localize(*m_szCurrentMission, "ID_OBJECTIVE", *File));
}

FString UKvGameManager::GetCurrentMissionLocation()
{
    return GKvMissionDescription ? GKvMissionDescription->GetMissionLocation() : FString();
}

FString UKvGameManager::GetCurrentMissionBriefing()
{
    if (m_eCurrentMissionGameType == GAMETYPE_TerroristHunt)
        return FString(Localize("TERROHUNT", "ID_MISSION_BRIEFING", "KvMenu"));
    return GKvMissionDescription ? GKvMissionDescription->GetMissionBriefing() : FString();
}

// Failure is tested before the game type, so a failed terrorist hunt gets the failure text and not
// the hunt's debriefing.
FString UKvGameManager::GetCurrentMissionDebriefing()
{
    // Without an objective manager no failure is known.
    AKvMissionObjectiveMgr* Objectives = ObjectiveManager();
    // Any status other than accomplished is treated as a failure, including that of a mission
    // still undecided.
    if (Objectives && Objectives->m_eMissionStatus != AKvMissionObjectiveMgr::MISSION_Accomplished)
    {
        FString Text(Localize("DEBRIEF", "MISSION_FAILED", "KvMenu"));
        const FString Reason = Objectives->eventGetDescriptionFailure();
        // The script answers a localization key, not a finished text. With an empty key the
        // message is just the failure heading, without a second line.
        if (Reason.Len())
            Text += FString("\n") + Localize("Game", *Reason, "KvMissionObjectives");
        return Text;
    }
    if (m_eCurrentMissionGameType != GAMETYPE_TerroristHunt)
        return GKvMissionDescription ? GKvMissionDescription->GetMissionDebriefing() : FString();
    return FString(Localize("TERROHUNT", "ID_MISSION_DEBRIEF", "KvMenu"));
}

UTexture* UKvGameManager::GetMissionBriefingTexture(const FString& Map)
{
    return LoadPicture(KvManager::MissionTextKey(Map, "MENU", "BriefingTexture"), "VQ8Menus.Briefing.B_Default");
}

// Names the configured picture without loading it. If that picture is missing,
// GetMissionBriefingTexture shows the default while this still answers the configured name.
FString UKvGameManager::GetBriefingTextureName(const FString& Map)
{
    return ShortPictureName(KvManager::MissionTextKey(Map, "MENU", "BriefingTexture"), "B_Default");
}

UTexture* UKvGameManager::GetMissionPreviewTexture(const FString& Map)
{
    // The two pseudo-maps get fixed pictures before any mission text is looked up.
    // GetPreviewTextureName makes the same choices with the short names, so a change here needs
    // one there.
    const FString Path = IsCampaignStart(Map) ? FString("VQ8Menus.Preview.P_None")
                         : IsCampaignEnd(Map) ? FString("VQ8Menus.Preview.P_Finish")
                                              : KvManager::MissionTextKey(Map, "MENU", "PreviewTexture");
    return LoadPicture(Path, "VQ8Menus.Preview.P_Default");
}

FString UKvGameManager::GetPreviewTextureName(const FString& Map)
{
    if (IsCampaignStart(Map))
        return FString("P_None");
    if (IsCampaignEnd(Map))
        return FString("P_Finish");
    return ShortPictureName(KvManager::MissionTextKey(Map, "MENU", "PreviewTexture"), "P_Default");
}

// The index is the mission's position in the campaign list and exists just for story and practice
// mode. Other modes, and maps outside the campaign, answer -1.
INT UKvGameManager::GetSoundIndex(const FString& Map)
{
    if (m_eCurrentMissionGameType != GAMETYPE_StoryMode && m_eCurrentMissionGameType != GAMETYPE_PracticeMode)
        return -1;
    return FindMission(m_aCampaignMissions, Map);
}

FString UKvGameManager::GetLocalizedMissionName(const FString& Map)
{
    if (!Map.Len())
        return FString();
    const FString File = KvManager::MissionTextKey(Map, "Engine.KvMissionDescription", "LocalizationFile");
    // A map without a localization file is shown under its own name; an empty map name has already
    // been answered with an empty text.
    return File.Len() ? FString(Localize(*Map, "ID_NAME", *File)) : Map;
}

/*-----------------------------------------------------------------------------
	Missions and the campaign.
-----------------------------------------------------------------------------*/

namespace
{
// The progress byte of a difficulty 1 to 3; null for any other.
BYTE* Progress(UKvAbstractGameManager& Manager, EMissionDifficulty Difficulty)
{
    // Difficulty 2, for instance, gives the second byte. The pointer lets callers both read and
    // change the progress, and null is their sign that the difficulty has no campaign, so it must
    // be tested before use.
    return Difficulty >= MISSION_Recruit && Difficulty <= MISSION_Elite
               ? &Manager.m_aCampaignProgress[Difficulty - MISSION_Recruit]
               : nullptr;
}

// Whether the current level is standalone; so it is before any level.
UBOOL IsStandalone()
{
    ALevelInfo* Info = KvManager::LevelInfo();
    return !Info || Info->NetMode == 0;
}

void SendCommand(const char* Command)
{
    if (g_pEngine)
        g_pEngine->Exec(Command, *GLog);
}
} // namespace

// Campaign missions come first and whatever the game type, followed by other installed maps that
// suit it. The list is built in a local and assigned at the end, which replaces the caller's old
// content.
void UKvGameManager::GetAvailableMissions(TArray<FString>& Missions, EKvGameType GameType)
{
    TArray<FString> Result = m_aCampaignMissions;
    for (const FString& Map : KvManager::ListMaps())
    {
        const UBOOL bPractice = KvManager::MissionFlag(Map, "m_bPracticeModeGame");
        const UBOOL bHunt = KvManager::MissionFlag(Map, "m_bTerroristHuntGame");
        const UBOOL bStory = KvManager::MissionFlag(Map, "m_bStoryModeGame");
        // A map flagged for none of the three modes is not offered as a mission at all.
        if (!bPractice && !bHunt && !bStory)
            continue;
        // Practice and terrorist hunt are the two types that demand their own flag; for other
        // types any of the three flags is enough.
        if ((GameType == GAMETYPE_PracticeMode && !bPractice) || (GameType == GAMETYPE_TerroristHunt && !bHunt))
            continue;
        // Campaign maps are already in the result and would appear twice; training maps are
        // reached through LaunchTraining and stay out.
        if (FindMission(m_aCampaignMissions, Map) >= 0 || FindMission(m_aTrainingMissions, Map) >= 0)
            continue;
        Result.AddItem(Map);
    }
    Missions = Result;
}

// Counts the mission as done for the current difficulty, then opens either the campaign page or
// the next briefing. With three campaign missions and a progress of 1, the count becomes 2 and the
// mission at index 2, the third, is prepared. From 2 it becomes 3, which completes the campaign.
void UKvGameManager::AcceptMissionOutcome()
{
    const EMissionDifficulty Difficulty = GetMissionDifficulty();
    INT Next = -1;
    if (BYTE* Done = Progress(*this, Difficulty))
        Next = ++*Done;
    // Saved ahead of the branch, so the new progress is stored whether or not the campaign is
    // finished.
    SaveCurrentProfile();
    if (IsCampaignCompleted(Difficulty))
    {
        SendCommand("start menu?page=Campaign");
        return;
    }
    UViewport* Viewport = KvManager::FirstViewport();
    if (Viewport && Viewport->Canvas)
        Viewport->Canvas->bBriefingNext = 1;
    SetCurrentMission(GetMissionByCampaignIndex(Next, 0));
    // Has to follow the choice of the mission, because the mission description is initialised from
    // the current mission's name.
    SetUpPlayerEquipment();
    SendCommand("start menu?page=Briefing");
}

FString UKvGameManager::GetMissionByCampaignIndex(INT Index, INT bTraining)
{
    const TArray<FString>& List = bTraining ? m_aTrainingMissions : m_aCampaignMissions;
    // An index outside the list gives an empty name. That includes the index equal to the length,
    // which is the progress of a completed campaign.
    return Index >= 0 && Index < List.Num() ? List(Index) : FString();
}

// The progress byte counts accepted missions and is therefore also the index of the next one to
// play. A difficulty outside 1 to 3 answers -1.
INT UKvGameManager::GetCampaignMissionIndex(EMissionDifficulty Difficulty)
{
    const BYTE* Done = Progress(*this, Difficulty);
    return Done ? *Done : -1;
}

UBOOL UKvGameManager::IsCampaignCompleted(EMissionDifficulty Difficulty)
{
    const BYTE* Done = Progress(*this, Difficulty);
    // An empty campaign list counts as completed at once for a valid difficulty, since 0 >= 0. An
    // invalid difficulty is never completed.
    return Done && *Done >= m_aCampaignMissions.Num();
}

void UKvGameManager::ResetCampaign(EMissionDifficulty Difficulty)
{
    if (BYTE* Done = Progress(*this, Difficulty))
        *Done = 0;
    // The profile is saved even if the difficulty was invalid and nothing was reset.
    SaveCurrentProfile();
}

UBOOL UKvGameManager::IsLastCampaignMission()
{
    // The count is tested before Last() is called, because an empty list has no last entry.
    return m_eCurrentMissionGameType == GAMETYPE_StoryMode && m_aCampaignMissions.Num() &&
           m_szCurrentMission == m_aCampaignMissions.Last();
}

UBOOL UKvGameManager::IsMissionATraining(const FString& Mission)
{
    return FindMission(m_aTrainingMissions, Mission) >= 0;
}

// Recon applies only to standalone story and practice missions. The answer depends on the game
// type and the mission description, so both must be set before equipment is prepared.
UBOOL UKvGameManager::IsCurrentMissionRecon()
{
    return IsStandalone() &&
           (m_eCurrentMissionGameType == GAMETYPE_StoryMode || m_eCurrentMissionGameType == GAMETYPE_PracticeMode) &&
           GKvMissionDescription && GKvMissionDescription->m_bReconMission;
}

/*-----------------------------------------------------------------------------
	Game types and map lists.
-----------------------------------------------------------------------------*/

namespace
{
// The game-info classes of game types 0 to 12.
const char* const GameTypeClasses[KV_GAMETYPE_COUNT] = {
    "",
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
    "KvGame.KvNoRules",
};
} // namespace

FString UKvGameManager::GetLocalizedDifficulty(EMissionDifficulty Difficulty)
{
    static const char* const Keys[] = {"RECRUIT", "VETERAN", "ELITE"};
    // Progress is used here purely as a range check: it admits difficulties 1 to 3, which keeps
    // the index into Keys between 0 and 2.
    return Progress(*this, Difficulty) ? FString(Localize("GAMEMANAGER", Keys[Difficulty - 1], "SYSTEM")) : FString();
}

FString UKvGameManager::GetLocalizedGameType(EKvGameType GameType)
{
    return KvManager::LevelText("GetGameNameLocalization", (BYTE)GameType);
}

FString UKvGameManager::GetLocalizedGameTypeFilter(EGameTypeSearchFilter Filter)
{
    static const char* const AllKeys[] = {"OptionAll", "OptionAllCoopTypes", "OptionAllAdvTypes"};
    // The order follows the filter values from 3 up: filter 3 is the co-op story and filter 5, at
    // index 2, is survival. A new filter needs its entry at the matching place.
    static const EKvGameType Types[] = {GAMETYPE_CoopStoryMode, GAMETYPE_CoopTerroristHunt, GAMETYPE_Survival,
                                        GAMETYPE_TeamSurvival, GAMETYPE_SharpShooter};
    // Filters 0 to 2 stand for whole groups and have texts of their own; 3 to 7 borrow the name of
    // one game type, and anything above gives an empty text.
    if (Filter < 3)
        return FString(Localize("SessionOptions", AllKeys[Filter], "XBoxLive")).Caps();
    if (Filter < 8)
        return GetLocalizedGameType(Types[Filter - 3]).Caps();
    return FString();
}

// The local replication info takes precedence over the game object, which serves as the second
// source. Without either the answer is GAMETYPE_NoRules.
EKvGameType UKvGameManager::GetCurrentGameType() const
{
    if (AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo())
        return Replicated->m_eGameType;
    ALevelInfo* Info = KvManager::LevelInfo();
    return Info && Info->Game ? (EKvGameType)Info->Game->GameType : (EKvGameType)GAMETYPE_NoRules;
}

EKvGameType UKvGameManager::GetGameTypeFromClassName(const FString& ClassName) const
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return GAMETYPE_NoRules;
    // ProcessEvent works on this block as raw parameter memory, so the fields must keep the order
    // and types of the script function's parameters, with the return value last.
    struct
    {
        FString ClassName;
        BYTE ReturnValue;
    } Parms{ClassName, 0};
    Info->ProcessEvent(Info->FindFunctionChecked(FName("GetEKvGameTypeFromClassName")), &Parms);
    return Parms.ReturnValue;
}

FString UKvGameManager::GetGameTypeClassName(EKvGameType GameType) const
{
    const FString Answer = KvManager::LevelText("GetGameTypeClassName", (BYTE)GameType);
    // The table steps in only when the level gives no class name. The range is checked first
    // because the value indexes the table; type 0 has an empty entry there.
    if (!Answer.Len() && GameType >= 0 && GameType < KV_GAMETYPE_COUNT)
        return FString(GameTypeClasses[GameType]);
    return Answer;
}

// Writes to the same place GetCurrentGameType would read from, so the new value is seen at once.
// When replication info exists, the game object's own type is left unchanged.
void UKvGameManager::SetCurrentGameType(EKvGameType GameType)
{
    if (AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo())
        Replicated->m_eGameType = (BYTE)GameType;
    else if (ALevelInfo* Info = KvManager::LevelInfo(); Info && Info->Game)
        Info->Game->GameType = (BYTE)GameType;
}

EGameModeInfo UKvGameManager::GetCurrentGameMode() const
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return 0;
    const EKvGameType Current = GetCurrentGameType();
    // The first entry for the current type decides; a type missing from the level's table gives
    // mode 0, the same answer as having no level.
    for (const ALevelInfo::FGameTypeEntry& Entry : Info->GameTypeTable)
        if (Entry.GameType == Current)
            return Entry.GameMode;
    return 0;
}

INT UKvGameManager::GetCurrentDifficulty() const
{
    if (AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo())
        return Replicated->m_iDifficulty;
    AKvGameInfo* Game = KvManager::GameInfo();
    return Game ? Game->m_eDifficulty : 0;
}

FString UKvGameManager::GetCurrentMap() const
{
    UGameEngine* Engine = KvManager::GameEngine();
    if (!Engine)
        return FString();
    const FString& Map = Engine->CurrentURL.Map;
    // Cuts at the first dot, so "Depot.map" gives "Depot" and a name without a dot is returned
    // whole.
    const INT Dot = Map.InStr(".");
    return Dot >= 0 ? Map.Left(Dot) : Map;
}

// Writes one rotation to up to three holders: the server's map list, the saved options and the
// replication info. Each is skipped if absent. An empty list changes nothing, so the previous
// rotation survives.
void UKvGameManager::SaveMapList(const TArray<FString>& Maps, EKvGameType GameType)
{
    if (!Maps.Num())
        return;
    AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo();
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    // Decides which of the two saved lists is rewritten; the other, co-op or adversarial, keeps
    // its maps.
    const UBOOL bCooperative = IsGameTypeCooperative(GameType);
    FStringNoInit* OptionsList =
        GGameOptions ? (bCooperative ? GGameOptions->m_aCoopMapList : GGameOptions->m_aAdvMapList) : nullptr;
    // All slots are emptied first, since a new rotation shorter than the last would otherwise be
    // followed by leftover maps.
    for (INT i = 0; i < MAP_ROTATION_SLOTS; i++)
    {
        if (MapList)
            MapList->Maps[i] = MapList->GameType[i] = "";
        if (OptionsList)
            OptionsList[i] = "";
        if (Replicated)
            Replicated->m_aMapList[i] = Replicated->m_aGameTypeList[i] = "";
    }
    if (GGameOptions)
        GGameOptions->m_eMapRotationGameType = (BYTE)GameType;

    // The holders have 32 slots: later maps are left out.
    const INT Count = Maps.Num() < MAP_ROTATION_SLOTS ? Maps.Num() : MAP_ROTATION_SLOTS;
    // A list of 40 maps, for example, is cut to a Count of 32 and logged; the last 8 are not
    // stored.
    if (Maps.Num() > Count)
        GLog->Logf(NAME_Warning, "Map rotation of %i maps: only the first %i are kept", Maps.Num(), Count);
    const FString ClassName = GetGameTypeClassName(GameType);
    for (INT i = 0; i < Count; i++)
    {
        if (MapList)
        {
            MapList->Maps[i] = Maps(i);
            MapList->GameType[i] = ClassName;
        }
        if (Replicated)
        {
            Replicated->m_aMapList[i] = Maps(i);
            Replicated->m_aGameTypeList[i] = ClassName;
        }
        if (OptionsList)
        {
            // The game type is remembered per list, so the co-op and the adversarial rotation each
            // keep their own.
            OptionsList[i] = Maps(i);
            (bCooperative ? GGameOptions->m_eCoopMapListGameType : GGameOptions->m_eAdvMapListGameType) =
                (BYTE)GameType;
        }
    }
    if (Replicated)
        Replicated->m_bfFlags |= AKvGameReplicationInfo::GRIFLAG_MapListChanged;
    // The old position counted within the replaced list, so the rotation starts again at its first
    // slot.
    if (g_pEngine)
        g_pEngine->CurrentMapNum = 0;
}

/*-----------------------------------------------------------------------------
	Equipment.
-----------------------------------------------------------------------------*/

namespace
{
constexpr INT EQUIPMENT_SLOTS = 4;

// The options' equipment follows the script's text of the player's set-up.
FStringNoInit& OptionsEquipment(EWeapon_Slot Slot)
{
    // Entry 0 is not equipment, so slot 0 is found at entry 1 and slot 3 at entry 4. Callers must
    // have checked both GGameOptions and the slot's range.
    return GGameOptions->m_aPlayerSetup[1 + Slot];
}

// Sets the suppressed-kit flag of the mission's mode (the hunt's in a
// terrorist hunt) by the weapon's catalogue record; an unknown weapon is
// not suppressed.
void SetSuppressedKit(const UKvAbstractGameManager& Manager, const FString& Weapon)
{
    FWeaponClass Info = FWeaponClass(); // zeroed: its strings start empty
    const UBOOL bSuppressed = GWeaponsManager && GWeaponsManager->GetWeaponInfo(Weapon, Info) &&
                             Info.Stats[WEAPONSTAT_Suppressed];
    // Writes through GKvMissionDescription without testing it, so callers must make sure it
    // exists. GetMissionOperatives later reads the flag of the matching mode to choose the squad's
    // kits.
    if (Manager.GetCurrentMissionGameType() != GAMETYPE_TerroristHunt)
        GKvMissionDescription->m_bSuppressedTeamKit = bSuppressed;
    else
        GKvMissionDescription->m_bHuntSuppressed = bSuppressed;
}

// Grenade-launcher ammunition and the hand grenade it becomes.
const struct
{
    const char* Ammunition;
    const char* Grenade;
} GrenadeSwaps[] = {
    {"KvWeapons.KvGrenadeLauncherHE", "KvWeapons.KvFragGrenadeGadget"},
    {"KvWeapons.KvGrenadeLauncherCS", "KvWeapons.KvTearGasGrenadeGadget"},
    {"KvWeapons.KvGrenadeLauncherRP", "KvWeapons.KvPhosphorusGrenadeGadget"},
    {"KvWeapons.KvGrenadeLauncherSmoke", "KvWeapons.KvSmokeGrenadeGadget"},
};
} // namespace

// Equipment has two homes: the saved options for network play or on request, and the mission
// description for a standalone mission. SetCurrentEquipment makes the same distinction, so what is
// set can be read back with the same flag.
FString UKvGameManager::GetCurrentEquipment(EWeapon_Slot Slot, INT bFromOptions)
{
    if (Slot >= EQUIPMENT_SLOTS)
        return FString();
    if (bFromOptions || !IsStandalone())
        return GGameOptions ? OptionsEquipment(Slot) : FString();
    // A recon mission has no primary weapon; SetUpPlayerEquipment leaves that item empty, and the
    // menus get this placeholder name instead.
    if (Slot == WEAPONSLOT_Primary && IsCurrentMissionRecon())
        return FString("Gear_None");
    return GKvMissionDescription ? GKvMissionDescription->m_PlayerEquipment.Items[Slot] : FString();
}

void UKvGameManager::SetCurrentEquipment(EWeapon_Slot Slot, FString& Name, INT bToOptions)
{
    if (bToOptions || !IsStandalone())
    {
        if (Slot < EQUIPMENT_SLOTS && GGameOptions)
            OptionsEquipment(Slot) = Name;
        // The options are stored with the profile and so are saved at once; the mission's own
        // equipment in the other branch is not.
        SaveCurrentProfile();
    }
    else if (Slot < EQUIPMENT_SLOTS && GKvMissionDescription)
    {
        GKvMissionDescription->m_PlayerEquipment.Items[Slot] = Name;
        // The squad's kit depends on the primary weapon alone, so changes in other slots leave the
        // suppressed flag as it is.
        if (Slot == WEAPONSLOT_Primary)
            SetSuppressedKit(*this, Name);
    }
    UViewport* Viewport = KvManager::FirstViewport();
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    // The script refresh runs after either branch, but only for a player who already has
    // replication info.
    if (Player && Player->PlayerReplicationInfo)
        Player->ProcessEvent(Player->FindFunctionChecked(FName("RefreshPlayerEquipment")), nullptr);
    SaveConfig(PF_Config, nullptr);
}

// Reloads the mission description for the current mission and then settles the suppressed kit from
// its primary weapon. Mission name and game type must be set before the call. It does nothing in a
// network level, where equipment comes from the options.
void UKvGameManager::SetUpPlayerEquipment()
{
    if (!IsStandalone())
        return;
    if (UGameEngine* Engine = KvManager::GameEngine())
    {
        // A copy is passed, so whatever the call does with its argument, the manager's mission
        // name stays the same.
        FString Mission = m_szCurrentMission;
        Engine->InitializeMissionDescription(Mission);
    }
    if (!GKvMissionDescription)
        return;
    // Taken after the initialisation, so that the reference points into the description now in
    // use.
    FString& Primary = GKvMissionDescription->m_PlayerEquipment.Items[WEAPONSLOT_Primary];
    if (IsCurrentMissionRecon())
    {
        GKvMissionDescription->m_bHuntSuppressed = 1;
        Primary = "";
    }
    else
        SetSuppressedKit(*this, Primary);
}

// Swaps launcher ammunition for the matching hand grenade, reading and writing the saved options
// in both calls. "KvWeapons.KvGrenadeLauncherHE", for instance, becomes
// "KvWeapons.KvFragGrenadeGadget". Any other item is left alone and nothing is saved.
void UKvGameManager::ReplaceCurrentEquipment(EWeapon_Slot Slot)
{
    const FString Current = GetCurrentEquipment(Slot, 1);
    for (const auto& Swap : GrenadeSwaps)
        if (Current == Swap.Ammunition)
        {
            FString Grenade(Swap.Grenade);
            SetCurrentEquipment(Slot, Grenade, 1);
            return;
        }
}

/*-----------------------------------------------------------------------------
	Mission launch.
-----------------------------------------------------------------------------*/

namespace
{
// The squad's three roster names, in roster order.
const char* const RosterNames[3] = {"Operative A", "Operative B", "Operative C"};

// Starts the current mission's map.
void StartMissionMap(const UKvAbstractGameManager& Manager)
{
    // The current mission is stored without the suffix: a mission "Depot" is started as "start
    // Depot_b".
    KvManager::Command(FString("start ") + Manager.m_szCurrentMission + "_b");
}
} // namespace

void UKvGameManager::LaunchCurrentMision()
{
    // The index in this list is the save slot number, so emptying it makes the slots of the new
    // mission start at 0 again.
    m_afSaveMissionTimes.Empty();
    m_szGameTypeClassName = GetGameTypeClassName(m_eCurrentMissionGameType);
    const INT Draw = appRand() % 100;
    const UBOOL bMixed = GKvMissionDescription && GKvMissionDescription->m_bMixedTerroristVoices;
    // Draw is 0 to 99, so Draw / 25 is 0 to 3 with equal chances. Mixed voices give an index of 1
    // to 4, others 5 to 8; a draw of 60 yields 3 or 7.
    Engine_IndexofVoice = (bMixed ? 1 : 5) + Draw / 25;
    GSplitScreenMenu = 0;
    StartMissionMap(*this);
}

// Turns the chosen game type into its split-screen variant, with everything that is not a
// terrorist hunt becoming practice. The stored type itself changes, so later comparisons with the
// single-screen types no longer match. The voice index is left as it was.
void UKvGameManager::LaunchSplitScreenMision()
{
    m_afSaveMissionTimes.Empty();
    if (m_eCurrentMissionGameType == GAMETYPE_TerroristHunt)
    {
        m_eCurrentMissionGameType = GAMETYPE_TerroristHuntSplitScreen;
        m_szGameTypeClassName = "KvGame.KvTerroristHuntGameForSplitScreen";
    }
    else
    {
        m_eCurrentMissionGameType = GAMETYPE_PracticeModeSplitScreen;
        m_szGameTypeClassName = "KvGame.KvPracticeModeGameForSplitScreen";
    }
    GSplitScreenMenu = 1;
    StartMissionMap(*this);
}

void UKvGameManager::LaunchTraining()
{
    if (!m_aTrainingMissions.Num())
    {
        GLog->Logf(NAME_Warning, "No training mission to launch: the training list is empty");
        return;
    }
    m_eCurrentMissionGameType = GAMETYPE_PracticeMode;
    m_szCurrentMission = m_aTrainingMissions(0);
    m_eMissionDifficulty = MISSION_Veteran;
    // Depends on the mission and game type set just above, and must come before the launch, which
    // reads the mission description for the voices.
    SetUpPlayerEquipment();
    LaunchCurrentMision();
}

void UKvGameManager::RetryMission()
{
    // The URL already holds the full name of the running map, so no suffix is added here, unlike
    // in StartMissionMap.
    if (UGameEngine* Engine = KvManager::GameEngine())
        KvManager::Command(FString("start ") + Engine->CurrentURL.Map);
}

// A finished training leads to the next one or to the main menu; any other mission is handed to
// the loaded menus through an event.
void UKvGameManager::EndMissonReached()
{
    const INT Training = FindMission(m_aTrainingMissions, m_szCurrentMission);
    if (Training >= 0)
    {
        AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo();
        // With three trainings, finishing index 1 launches index 2, and finishing index 2 returns
        // to the main menu. A level whose replicated type is practice mode returns to the menu
        // after any training.
        if (Training < m_aTrainingMissions.Num() - 1 &&
            !(Replicated && Replicated->m_eGameType == GAMETYPE_PracticeMode))
        {
            m_szCurrentMission = m_aTrainingMissions(Training + 1);
            SetUpPlayerEquipment();
            LaunchCurrentMision();
        }
        else
            KvManager::Command(FString("start menu?page=") + "Main");
        return;
    }
    UKvZolvaInteraction* Menu = GetBaseMenu();
    if (!Menu)
        return;
    // The flag is set before the event is thrown, so it is already in place when the menus react.
    if (IsLastCampaignMission())
        if (UViewport* Viewport = KvManager::FirstViewport(); Viewport && Viewport->Canvas)
            Viewport->Canvas->bCampaignComplete = 1;
    Menu->ThrowMenuEvent(0);
}

// Appends the squad's entries to the caller's array without emptying it; without a mission
// description nothing is added.
void UKvGameManager::GetMissionOperatives(TArray<FMenuOperative>& Operatives)
{
    if (!GKvMissionDescription)
        return;
    const UKvMissionDescription& Description = *GKvMissionDescription;
    const UBOOL bHunt = m_eCurrentMissionGameType == GAMETYPE_TerroristHunt;
    const UBOOL bSuppressed = bHunt ? Description.m_bHuntSuppressed : Description.m_bSuppressedTeamKit;
    // The squads' kits follow the player's two: story, suppressed story,
    // hunt, suppressed hunt, three records each.
    const INT First = 2 + 3 * (bHunt * 2 + (bSuppressed ? 1 : 0));
    // The records are not in roster order: the first operative uses the middle record of the
    // block. In an unsuppressed hunt the three read records 9, 8 and 10.
    const INT Records[3] = {First + 1, First, First + 2};
    const UBOOL bPresent[3] = {Description.m_bOperativeA, Description.m_bOperativeB, Description.m_bOperativeC};
    for (INT i = 0; i < 3; i++)
    {
        // A terrorist hunt always fields all three; the presence flags matter in the other modes
        // only.
        if (!bHunt && !bPresent[i])
            continue;
        // Zeroed memory gives the strings a valid empty state before they are assigned. The
        // reference is taken anew each round because adding an entry may move the array.
        FMenuOperative& Entry = Operatives(Operatives.AddZeroed());
        for (INT Slot = 0; Slot < EQUIPMENT_SLOTS; Slot++)
            Entry.Equipment[Slot] = Description.m_aTeamEquipment[Records[i]].Items[Slot];
        Entry.Name = RosterNames[i];
    }
}

/*-----------------------------------------------------------------------------
	Saving, loading and in-game notices.
-----------------------------------------------------------------------------*/

CGameManagerMsgBoxHandler g_GameManagerMsgBoxHandler;

namespace
{
// Each id ties a box to the code that closes or answers it, so opening, closing and handler must
// use the same one.
enum
{
    MSGBOX_NetworkDisconnection = 33,
    MSGBOX_LostController = 35,
    MSGBOX_Loading = 47,
    MSGBOX_Saving = 48,
    MSGBOX_ReloadingMenus = 49,
    MENUKEY_Start = 8,
};

// A notice without buttons and handler, texts from one section.
void ShowNotice(INT Id, const char* Section, const char* TitleKey, const char* TextKey, const char* Package,
                unsigned Priority)
{
    // With neither buttons nor a handler the player cannot answer the notice; it stays until it is
    // closed by its id.
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(Id, FString(Localize(Section, TitleKey, Package)),
                                        FString(Localize(Section, TextKey, Package)),
                                        KvZolvaMessageBoxManager::MSGBOX_NoButton, Priority, nullptr, FString(),
                                        FString(), 0, 0);
}

void CloseBox(INT Id)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->CloseMsgBox(Id);
}

UBOOL IsLevelPaused()
{
    ULevel* Level = KvManager::Level();
    return Level && Level->IsPaused();
}

// Toggles the pause through the loaded menus.
void TogglePause(UKvZolvaInteraction* Menu)
{
    // This is a toggle and not a switch, so callers test IsLevelPaused first; a needless call
    // would reverse the state they want.
    if (Menu)
        Menu->ConsoleCommand(FString("Pause"));
}

// The running game's replication info when it is the game layer's.
AKvGameReplicationInfo* ServerReplicationInfo()
{
    AKvGameInfo* Game = KvManager::GameInfo();
    return Game ? Cast<AKvGameReplicationInfo>(Game->GameReplicationInfo) : nullptr;
}
} // namespace

FLOAT UKvGameManager::GetMissionElapsedTime()
{
    ALevelInfo* Info = KvManager::LevelInfo();
    AKvGameInfo* Game = KvManager::GameInfo();
    return Info && Game ? Info->TimeSeconds - Game->m_fMissionStartTime : 0.0f;
}

void UKvGameManager::SaveGame()
{
    ShowNotice(MSGBOX_Saving, "SAVELOADMBOX", "SAVETITLE", "SAVEMSG", "KvMenu", 3);
    const FLOAT Seconds = GetMissionElapsedTime();
    // The time is stored as minutes with the seconds as hundredths: 125.7 seconds becomes 2 + 0.05
    // = 2.05. AddItem returns the new index, which is also the slot number, so GetSaveMissionTime
    // finds the time by slot.
    const INT Slot = m_afSaveMissionTimes.AddItem((FLOAT)(INT)(Seconds / 60.0f) + (FLOAT)((INT)Seconds % 60) / 100.0f);
    KvManager::Command(FString::Printf("SAVEGAME %i", Slot));
}

// Fades the sound out and shows the notice before the load command is issued; NotifyGameLoaded
// closes that notice again.
void UKvGameManager::LoadGame(INT Slot)
{
    if (UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr)
        Audio->SND_FadeSoundAndStop(5.0f, (ESoundSlot)5);
    ShowNotice(MSGBOX_Loading, "SAVELOADMBOX", "LOADTITLE", "LOADMSG", "KvMenu", 3);
    KvManager::Command(FString::Printf("LOADGAME %i", Slot));
    // The level info is looked up after the command, so the flag goes to the level that is current
    // at that point.
    if (ALevelInfo* Info = KvManager::LevelInfo())
        Info->RenderFlags |= ALevelInfo::RENDERFLAG_InPlay;
}

void UKvGameManager::NotifyGameSaved()
{
    CloseBox(MSGBOX_Saving);
}

void UKvGameManager::NotifyGameLoaded()
{
    if (APlayerController* Player = KvManager::FirstPlayer(); Player && Player->PlayerHUD)
        KvManager::Event(Player->PlayerHUD, "StopFadeToBlack");
    // A game saved while paused may come back paused, so the pause is lifted here; the test keeps
    // a running level from being paused instead.
    if (IsLevelPaused())
        TogglePause(GetBaseMenu());
    CloseBox(MSGBOX_Loading);
}

void UKvGameManager::NotifyMenuReload()
{
    ShowNotice(MSGBOX_ReloadingMenus, "MSGBOX", "RELOADINGMENUS_T", "RELOADINGMENUS_M", "KvMenu", 0);
}

INT UKvGameManager::GetTotalSaveSlots()
{
    const BYTE* Done = Progress(*this, GetMissionDifficulty());
    // Difficulty 1 to 3 selects entry 0 to 2 of the mission's save limits; without a valid
    // difficulty or a description there are no slots.
    return Done && GKvMissionDescription ? GKvMissionDescription->m_aNbOfSaves[m_eMissionDifficulty - 1] : 0;
}

FLOAT UKvGameManager::GetSaveMissionTime(INT Index)
{
    // The value is in the minutes.seconds form written by SaveGame, so it cannot be added or
    // compared as a plain number of seconds.
    return Index >= 0 && Index < m_afSaveMissionTimes.Num() ? m_afSaveMissionTimes(Index) : 0.0f;
}

FLOAT UKvGameManager::GetRemainingTime()
{
    // A running game answers alone, with its replication info or without.
    if (KvManager::GameInfo())
    {
        AKvGameReplicationInfo* Replicated = ServerReplicationInfo();
        return Replicated ? Replicated->m_fRemainingTime : 0.0f;
    }
    // Without a local game the time comes from the first viewport's player, whose replication info
    // holds the value received from the server. Every missing link leads to 0.
    UClient* Client = g_pEngine ? (g_pEngine->Client ? g_pEngine->Client : g_pEngine->DedicatedClient) : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    AKvGameReplicationInfo* Replicated = Player ? Cast<AKvGameReplicationInfo>(Player->GameReplicationInfo) : nullptr;
    return Replicated ? Replicated->m_fRemainingTime : 0.0f;
}

INT UKvGameManager::GetDisplayCountdown()
{
    AKvGameReplicationInfo* Replicated = KvManager::LocalReplicationInfo();
    if (!Replicated)
        Replicated = ServerReplicationInfo();
    // The answer is a yes or no and not a number of seconds: 1 when replication info exists and
    // does not hide the countdown, else 0.
    return Replicated && !(Replicated->m_bfFlags & AKvGameReplicationInfo::GRIFLAG_CountdownHidden);
}

INT UKvGameManager::IsVibrationActive() const
{
    return GGameOptions && GGameOptions->GetFlag(GOFLAG_Vibration);
}

void UKvGameManager::SetVibration(INT bOn)
{
    // Only the lowest bit counts, so an even value switches vibration off.
    if (GGameOptions)
        GGameOptions->SetFlag(GOFLAG_Vibration, bOn & 1);
}

// Pauses the level and shows a box that MsgBoxKeyInput closes on the start key. The port is
// recorded first, even when the checks below prevent the box.
void UKvGameManager::DisplayLostControllerMsgBox(BYTE Port)
{
    m_byLostController = Port;
    UKvZolvaInteraction* Menu = GetBaseMenu();
    // Also stops a second call while the box is up. That call would find the level paused, set
    // m_bPausedGame to 0, and the game would stay paused after the start key.
    if (!Menu || IsInMainMenu() || !g_pMsgBoxManager || g_pMsgBoxManager->IsMsgBoxDisplayed(MSGBOX_LostController))
        return;
    if (!IsLevelPaused())
    {
        // Remembers that the box caused the pause, so the handler lifts just this pause and not
        // one the player had made before.
        g_GameManagerMsgBoxHandler.m_bPausedGame = 1;
        TogglePause(Menu);
    }
    else
        g_GameManagerMsgBoxHandler.m_bPausedGame = 0;
    const FString Title = FString(Localize("MSGBOX", "CONTROLLERLOSTTITLE", "InGameMenus")).Caps();
    // The port number is printed as received, between the two halves of the localized sentence:
    // port 2 shows as 2.
    const FString Text = FString::Printf("%s%d%s", Localize("MSGBOX", "CONTROLLERLOSTMSG1", "InGameMenus"),
                                         (INT)m_byLostController,
                                         Localize("MSGBOX", "CONTROLLERLOSTMSG2", "InGameMenus"))
                             .Caps();
    g_pMsgBoxManager->DisplayMsgBox(MSGBOX_LostController, Title, Text, KvZolvaMessageBoxManager::MSGBOX_NoButton, 3,
                                    &g_GameManagerMsgBoxHandler, FString(), FString(), 1, 0);
}

void UKvGameManager::NotifyInGamePauseMenuDisplayed()
{
    APlayerController* Player = KvManager::FirstPlayer();
    if (!Player || !Player->PlayerHUD)
        return;
    KvManager::Event(Player->PlayerHUD, "CloseFriendsInvNotication");
    KvManager::Event(Player, "CloseInteractions");
}

// Reacts to the network disconnection box alone. The flag is cleared before the menu is told, so
// code reached from there no longer sees the disconnection as pending.
void CGameManagerMsgBoxHandler::MsgBoxCancel(int Id)
{
    UKvZolvaInteraction* Menu = GGameManager ? GGameManager->GetBaseMenu() : nullptr;
    if (Id != MSGBOX_NetworkDisconnection || !Menu)
        return;
    GGameManager->m_bfManagerFlags &= ~MANAGERFLAG_NetworkDisconnected;
    Menu->OnNetworkDisconnected();
}

void CGameManagerMsgBoxHandler::MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key)
{
    UKvZolvaInteraction* Menu = GGameManager ? GGameManager->GetBaseMenu() : nullptr;
    if (Id != MSGBOX_LostController || (INT)Key != MENUKEY_Start || !Menu)
        return;
    // Both conditions are needed: the pause must be the box's own, and it must still be in force,
    // since the toggle would otherwise pause a level that already runs.
    if (IsLevelPaused() && m_bPausedGame)
        TogglePause(Menu);
    GGameManager->m_byLostController = 255;
    // Reset so that the handler, which is one shared object, carries no pause claim over to the
    // next lost controller.
    m_bPausedGame = 0;
    CloseBox(MSGBOX_LostController);
}
