/*
 * Holds the options a session menu edits and moves each one between the game options, the server
 * options, a session query and the running session. Most options share CSessionOptionValue, which
 * keeps one integer and is driven by a text row and a storage row; round time, player count, game
 * type, map and server name add their own rules. LoadOption fills the option from the saved
 * settings and AcceptOption writes it back. SaveOption copies from the game options to the server
 * options, not from the option itself, so an edit reaches the server only after AcceptOption.
 * LoadOptionFromRep and SaveOptionToRep work on the running session instead.
 */
#include "menu/screens/SessionOption.h"

#include <cstring>

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/screens/SessionOptionManager.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Shared by the options: the game type and map options write it on AcceptOption, and the game type
// and player count options read the game type from it on LoadOption.
STLastChosenSessionSettings g_sLastChosenSessionSettings;

// Takes the whole name or nothing. A refused name leaves the previous map in place, and the result
// tells the caller which of the two happened.
bool STLastChosenSessionSettings::SetMapName(const FString& Map)
{
    // The buffer also holds the terminating zero, so a name of exactly MAP_NAME_SIZE characters is
    // already one too long.
    if (Map.Len() >= MAP_NAME_SIZE)
    {
        GLog->Logf("Session settings: the map name %s is over %d characters; the last map %s stays", *Map,
                   MAP_NAME_SIZE - 1, m_szMapName);
        return false;
    }
    // The extra character copied is the terminating zero.
    std::memcpy(m_szMapName, *Map, Map.Len() + 1);
    return true;
}

/*-----------------------------------------------------------------------------
	The settings and where they live.
-----------------------------------------------------------------------------*/

// A setting of the session, as the game options, the server options and
// the running session keep it.
enum ESessionSetting
{
    SETTING_AutoBalanceTeams,
    SETTING_ThermalVision,
    SETTING_GrenadeLaunchers,
    SETTING_PunishTeamKiller,
    SETTING_FriendlyFire,
    SETTING_LockTeams,
    SETTING_Dedicated,
    SETTING_Voice,
    SETTING_Language,
    SETTING_Difficulty,
    SETTING_RoundsPerMatch,
    SETTING_RoundTime, // seconds
    SETTING_TimeBetweenRounds,
    SETTING_MaxPlayers,
};

// How an option writes the running session.
enum ESessionRep
{
    REP_None,
    REP_MultiplayerRule, // replication info and a multiplayer game info
    REP_Rule,            // replication info and any game info of the game
    REP_RoundTime,       // CSessionOptionTimePerRound's own
};

// The storage table: the setting, the range LoadOption takes (a value of 0
// also when ZeroTaken), the scale from the option's value to the setting's,
// the query field (1-based, 0: none) with its mask bit, the session's fields.
struct STSessionOptionStore
{
    ESessionSetting Setting;
    // Both ends are included and are in the option's unit, after the division by Scale: round time
    // is checked as 1 to 20 minutes, not as seconds.
    INT Low, High;
    bool bZeroTaken;
    // Loading divides by it and accepting multiplies by it. Only round time uses a scale other
    // than 1: 5 minutes in the option are 300 seconds in the settings.
    INT Scale;
    // Counts into the Fields table of RetrieveOption, so the numbers here and the order of that
    // table must change together.
    INT QueryField;
    INT QueryMask;
    ESessionRep Rep;
    // SaveOption also writes the session's replication info (unflagged).
    bool bSaveToSession;
};

// The texts and editing table: the title key, how the value reads, the
// pop-up, and how Next/Prev step (flip, or within Low..High).
enum ESessionValueText
{
    SVT_YesNo,
    SVT_ServerKind,
    SVT_Language,
    SVT_Difficulty,
    SVT_Number,
    SVT_Minutes,
    SVT_Seconds,
};
// What SelectOption does. SCH_Flip changes the value at once and opens no pop-up; the others name
// the list to offer, and also tell OptionsAccept how to turn the chosen entry back into a value.
enum ESessionChoice
{
    SCH_Flip,
    SCH_Languages,
    SCH_Difficulties,
    SCH_Rounds,
    SCH_RoundTimes,
    SCH_BreakTimes,
    SCH_PlayerCounts,
};
// What NextOption and PrevOption do. With SSTEP_None both leave the value alone, so the option
// changes only through SelectOption.
enum ESessionStep
{
    SSTEP_None,
    SSTEP_Flip,
    SSTEP_Range,
};
struct STSessionOptionText
{
    const char* TitleKey;
    ESessionValueText Text;
    ESessionChoice Choice;
    ESessionStep Step;
    // Used by SSTEP_Range alone, in the unit the option shows. These limits are separate from Low
    // and High of the storage row, so a changed range has to be entered in both tables.
    INT StepLow, StepHigh;
};

namespace
{
// Indexes both tables below, so their rows must stand in this order. A row left out at the end of
// a table would still compile, as a row of zeros.
enum ESessionRow
{
    ROW_AutoBalanceTeams,
    ROW_ThermalVision,
    ROW_GrenadeLaunchers,
    ROW_PunishTeamKiller,
    ROW_FriendlyFire,
    ROW_LockTeams,
    ROW_Dedicated,
    ROW_Voice,
    ROW_Language,
    ROW_Difficulty,
    ROW_RoundsPerMatch,
    ROW_TimePerRound,
    ROW_TimeBetnRounds,
    ROW_MaxPlayers,
    ROW_Count
};

using SO = STGetSessionsQuery_Params;
// The break between rounds steps from 10 to 60, so PrevOption stops at 10 seconds and does not
// step down into 0, the unlimited break; that one is picked in the pop-up.
const STSessionOptionText SessionTextRows[ROW_Count] = {
    {"AutoBalanceTeams", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"AllowThermalVision", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"AllowGrenadeLaunchers", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"PunishTeamKiller", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"FriendlyFire", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"LockTeams", SVT_YesNo, SCH_Flip, SSTEP_Flip, 0, 0},
    {"Dedicated", SVT_ServerKind, SCH_Flip, SSTEP_None, 0, 0},
    {"VoiceActive", SVT_YesNo, SCH_Flip, SSTEP_None, 0, 0},
    {"Language", SVT_Language, SCH_Languages, SSTEP_None, 0, 0},
    {"DiffLevel", SVT_Difficulty, SCH_Difficulties, SSTEP_Range, 1, 3},
    {"RoundsPerMatch", SVT_Number, SCH_Rounds, SSTEP_Range, 1, 30},
    {"TimePerRound", SVT_Minutes, SCH_RoundTimes, SSTEP_Range, 1, 20},
    {"TimeBetnRound", SVT_Seconds, SCH_BreakTimes, SSTEP_Range, 10, 60},
    {"MaxPlayers", SVT_Number, SCH_PlayerCounts, SSTEP_None, 0, 0},
};

// The break between rounds is the one row that takes 0 by the table. Round time also knows an
// unlimited 0, but whether it is allowed depends on the object, so
// CSessionOptionTimePerRound::Takes decides it.
const STSessionOptionStore SessionStoreRows[ROW_Count] = {
    {SETTING_AutoBalanceTeams, 0, 1, false, 1, 0, 0, REP_MultiplayerRule, false},
    {SETTING_ThermalVision, 0, 1, false, 1, 0, 0, REP_MultiplayerRule, false},
    {SETTING_GrenadeLaunchers, 0, 1, false, 1, 0, 0, REP_MultiplayerRule, false},
    {SETTING_PunishTeamKiller, 0, 1, false, 1, 0, 0, REP_MultiplayerRule, false},
    {SETTING_FriendlyFire, 0, 1, false, 1, 0, 0, REP_Rule, false},
    {SETTING_LockTeams, 0, 1, false, 1, 0, 0, REP_Rule, false},
    {SETTING_Dedicated, 0, 1, false, 1, 6, SO::MASK_Dedicated, REP_None, false},
    {SETTING_Voice, 0, 1, false, 1, 8, SO::MASK_Voice, REP_None, false},
    {SETTING_Language, 1, 5, false, 1, 5, SO::MASK_Language, REP_None, false},
    {SETTING_Difficulty, 1, 3, false, 1, 0, 0, REP_Rule, false},
    {SETTING_RoundsPerMatch, 1, 30, false, 1, 0, 0, REP_MultiplayerRule, true},
    {SETTING_RoundTime, 1, 20, false, 60, 0, 0, REP_RoundTime, false},
    {SETTING_TimeBetweenRounds, 10, 60, true, 1, 0, 0, REP_MultiplayerRule, false},
    {SETTING_MaxPlayers, 2, 16, false, 1, 2, 0, REP_None, false},
};

// The flag of each yes/no setting in the game options.
INT SessionOptionsFlag(ESessionSetting Setting)
{
    // The -1 sends ReadSessionSetting and WriteSessionSetting on to SessionOptionsValue, so a new
    // setting has to appear in one of the two switches.
    switch (Setting)
    {
    case SETTING_AutoBalanceTeams: return GOFLAG_AutoTeamBalance;
    case SETTING_ThermalVision: return GOFLAG_ThermalVision;
    case SETTING_GrenadeLaunchers: return GOFLAG_GrenadeLaunchers;
    case SETTING_PunishTeamKiller: return GOFLAG_PunishTeamKillers;
    case SETTING_FriendlyFire: return GOFLAG_FriendlyFire;
    case SETTING_LockTeams: return GOFLAG_LockTeams;
    case SETTING_Dedicated: return GOFLAG_DedicatedServer;
    case SETTING_Voice: return GOFLAG_VoiceChat;
    default: return -1;
    }
}

// The integer of each numeric setting in the game options.
INT* SessionOptionsValue(UKvGameOptions& Options, ESessionSetting Setting)
{
    // The callers use the pointer without a test. That holds because they ask SessionOptionsFlag
    // first, and each setting without a flag has a case here.
    switch (Setting)
    {
    case SETTING_Language: return &Options.m_iLanguage;
    case SETTING_Difficulty: return &Options.m_iSessionDifficulty;
    case SETTING_RoundsPerMatch: return &Options.m_iRoundsPerMatch;
    case SETTING_RoundTime: return &Options.m_iRoundTime;
    case SETTING_TimeBetweenRounds: return &Options.m_iTimeBetweenRounds;
    case SETTING_MaxPlayers: return &Options.m_iMaxPlayers;
    default: return nullptr;
    }
}

// Gives the value in the setting's own unit, so round time comes back in seconds. The const_cast
// only lets the lookup be shared with the writer; nothing is changed here.
INT ReadSessionSetting(const UKvGameOptions& Options, ESessionSetting Setting)
{
    const INT Flag = SessionOptionsFlag(Setting);
    if (Flag >= 0)
        return Options.GetFlag(Flag) ? 1 : 0;
    return *SessionOptionsValue(const_cast<UKvGameOptions&>(Options), Setting);
}

// The counterpart of ReadSessionSetting: Value is in the setting's unit, and for a flag anything
// other than 0 turns it on.
void WriteSessionSetting(UKvGameOptions& Options, ESessionSetting Setting, INT Value)
{
    const INT Flag = SessionOptionsFlag(Setting);
    if (Flag >= 0)
        Options.SetFlag(Flag, Value != 0);
    else
        *SessionOptionsValue(Options, Setting) = Value;
}

// The server options keep the same settings (flags as bits).
void WriteServerSetting(UKvServerInfo& Server, ESessionSetting Setting, INT Value)
{
    // Reduced to 0 or 1 first, because a one-bit field keeps just the lowest bit: a value of 2
    // would otherwise be stored as 0.
    const DWORD Bit = Value ? 1 : 0;
    switch (Setting)
    {
    case SETTING_AutoBalanceTeams: Server.bAutoBalanceTeams = Bit; break;
    case SETTING_ThermalVision: Server.bAllowThermalVision = Bit; break;
    case SETTING_GrenadeLaunchers: Server.bAllowGrenadeLaunchers = Bit; break;
    case SETTING_PunishTeamKiller: Server.bPunishTeamKiller = Bit; break;
    case SETTING_FriendlyFire: Server.bFriendlyFire = Bit; break;
    case SETTING_LockTeams: Server.bTeamsLocked = Bit; break;
    case SETTING_Dedicated: Server.bDedicatedServer = Bit; break;
    case SETTING_Voice: Server.bVoiceChat = Bit; break;
    case SETTING_Language: Server.Language = Value; break;
    case SETTING_Difficulty: Server.Difficulty = Value; break;
    case SETTING_RoundsPerMatch: Server.RoundsPerMatch = Value; break;
    case SETTING_RoundTime: Server.RoundTime = Value; break;
    case SETTING_TimeBetweenRounds: Server.TimeBetweenRounds = Value; break;
    // Setting the player count also clears the secondary slots, so a number left from earlier
    // server options does not stay beside the new count.
    case SETTING_MaxPlayers:
        Server.MaxPlayers = Value;
        Server.NbSecondarySlots = 0;
        break;
    }
}

// The bits of the yes/no rules in the replication info's two flag bytes
// and in the game info's.
struct STRuleBits
{
    // Selects which of the two flag bytes holds the rule. Null marks a setting that is not a
    // yes/no rule, and the readers and writers then fall through to the numeric fields.
    BYTE AKvGameReplicationInfo::*RepFlags;
    BYTE RepBit;
    BYTE GameBit;
};
STRuleBits SessionRuleBits(ESessionSetting Setting)
{
    using R = AKvGameReplicationInfo;
    using G = AKvGameInfo;
    // Grenade launchers and locked teams live in m_bfFlags, the other four rules in m_bfRuleFlags.
    // The bit constants belong to their byte, so a bit must not be paired with the other member.
    switch (Setting)
    {
    case SETTING_AutoBalanceTeams: return {&R::m_bfRuleFlags, R::GRIRULE_AutoBalanceTeams, G::GAMEFLAG_AutoBalanceTeams};
    case SETTING_ThermalVision: return {&R::m_bfRuleFlags, R::GRIRULE_AllowThermalVision, G::GAMEFLAG_AllowThermalVision};
    case SETTING_GrenadeLaunchers:
        return {&R::m_bfFlags, R::GRIFLAG_AllowGrenadeLaunchers, G::GAMEFLAG_AllowGrenadeLaunchers};
    case SETTING_PunishTeamKiller: return {&R::m_bfRuleFlags, R::GRIRULE_PunishTeamKiller, G::GAMEFLAG_PunishTeamKiller};
    case SETTING_FriendlyFire: return {&R::m_bfRuleFlags, R::GRIRULE_FriendlyFire, G::GAMEFLAG_FriendlyFire};
    case SETTING_LockTeams: return {&R::m_bfFlags, R::GRIFLAG_TeamsLocked, G::GAMEFLAG_TeamsLocked};
    default: return {nullptr, 0, 0};
    }
}

// Touches just the given bits and leaves the other flags in the byte as they were.
void SetBits(BYTE& Flags, BYTE Bits, bool bOn)
{
    Flags = bOn ? (BYTE)(Flags | Bits) : (BYTE)(Flags & ~Bits);
}

// The setting as the replication info shows it; false when it has none.
bool ReadRepSetting(const AKvGameReplicationInfo& Rep, ESessionSetting Setting, INT& Value)
{
    // The yes/no rules are answered from their bit; only what has none reaches the switch. When
    // the result is false, Value keeps what the caller put in it.
    const STRuleBits Bits = SessionRuleBits(Setting);
    if (Bits.RepFlags)
    {
        Value = (Rep.*Bits.RepFlags & Bits.RepBit) ? 1 : 0;
        return true;
    }
    switch (Setting)
    {
    case SETTING_Difficulty: Value = Rep.m_iDifficulty; return true;
    case SETTING_RoundsPerMatch: Value = Rep.m_iRoundsPerMatch; return true;
    case SETTING_RoundTime: Value = Rep.RoundTime; return true;
    // The replication info keeps this time as a float; the fraction is dropped, so 12.5 seconds
    // reads as 12.
    case SETTING_TimeBetweenRounds: Value = (INT)Rep.m_fTimeBetweenRounds; return true;
    default: return false;
    }
}

// Round time has no branch here and would be ignored: CSessionOptionTimePerRound writes it itself,
// to more places than this one. Marking the info as changed is left to the caller.
void WriteRepSetting(AKvGameReplicationInfo& Rep, ESessionSetting Setting, INT Value)
{
    const STRuleBits Bits = SessionRuleBits(Setting);
    if (Bits.RepFlags)
        SetBits(Rep.*Bits.RepFlags, Bits.RepBit, Value != 0);
    else if (Setting == SETTING_Difficulty)
        Rep.m_iDifficulty = Value;
    else if (Setting == SETTING_RoundsPerMatch)
        Rep.m_iRoundsPerMatch = Value;
    else if (Setting == SETTING_TimeBetweenRounds)
    {
        // A break of 0 means unlimited, which has its own bit besides the number. The bit is
        // rewritten each time, so going from 0 to 30 clears it again. Both entries of the
        // between-round times get the same value.
        const FLOAT Seconds = (FLOAT)Value;
        Rep.m_fTimeBetweenRounds = Seconds;
        SetBits(Rep.m_bfRuleFlags, AKvGameReplicationInfo::GRIRULE_UnlimitedBreak, Seconds == 0.0f);
        Rep.m_fBetweenRoundTimes[0] = Rep.m_fBetweenRoundTimes[1] = Seconds;
    }
}

void WriteGameInfoSetting(AKvGameInfo& Game, ESessionSetting Setting, INT Value)
{
    const STRuleBits Bits = SessionRuleBits(Setting);
    // The six yes/no rules have a nonzero game bit; the numeric settings get 0 from
    // SessionRuleBits and go on to the named fields.
    if (Bits.GameBit)
        SetBits(Game.m_bfGameFlags, Bits.GameBit, Value != 0);
    else if (Setting == SETTING_Difficulty)
        Game.m_eDifficulty = (BYTE)Value;
    else if (Setting == SETTING_RoundsPerMatch)
        Game.m_iRoundsPerMatch = Value;
    else if (Setting == SETTING_TimeBetweenRounds)
    {
        Game.m_fTimeBetweenRounds = (FLOAT)Value;
        // The phase flags exist only in the multiplayer game info. A new break time puts them back
        // to the timed state, with the second and third marks cleared.
        if (AKvMultiPlayerGameInfo* Multi = Cast<AKvMultiPlayerGameInfo>(&Game))
        {
            Multi->m_bfBetweenRoundFlags |= AKvMultiPlayerGameInfo::BETWEENROUND_Timed;
            Multi->m_bfBetweenRoundFlags &=
                ~(AKvMultiPlayerGameInfo::BETWEENROUND_Second | AKvMultiPlayerGameInfo::BETWEENROUND_Third);
        }
    }
}

/*-----------------------------------------------------------------------------
	The running session.
-----------------------------------------------------------------------------*/

ALevelInfo* SessionLevelInfo()
{
    // Each step may be missing, such as an engine of another class or no level loaded yet, and
    // then the result is null. SessionGameInfo passes that on, so callers test just the end
    // result.
    UGameEngine* Game = Cast<UGameEngine>(g_pEngine);
    return Game && Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
}

// The current level's game info; null on a machine that does not run the
// game.
AGameInfo* SessionGameInfo()
{
    ALevelInfo* Info = SessionLevelInfo();
    return Info ? Info->Game : nullptr;
}

// The replication info the game info keeps.
AGameReplicationInfo* SessionGameReplication(AGameInfo* Game)
{
    return Game ? Game->GameReplicationInfo : nullptr;
}

// The local player's replication info, when it is the game's.
AKvGameReplicationInfo* LocalSessionReplication()
{
    // Goes from the client to its first viewport and that viewport's player. Without a client, a
    // viewport or a player the result is null, and further viewports are not looked at.
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    return Player ? Cast<AKvGameReplicationInfo>(Player->GameReplicationInfo) : nullptr;
}

// The running session's replication info, when it is the game's.
AKvGameReplicationInfo* RunningSessionReplication()
{
    // Needs the game info, so unlike LocalSessionReplication it finds nothing on a machine that
    // has merely joined the session.
    return Cast<AKvGameReplicationInfo>(SessionGameReplication(SessionGameInfo()));
}

bool SessionIsDedicated()
{
    return GGameManager && GGameManager->IsDedicatedServer();
}

FString SessionText(const char* Section, const char* Key, const char* File = "XBoxLive")
{
    return FString(Localize(Section, Key, File));
}

FString YesNoText(INT Value)
{
    return SessionText("SessionOptions", Value ? "OptionYes" : "OptionNo");
}

FString UnlimitedText()
{
    return SessionText("SessionOptions", "BetweenRoundUnlimited");
}

// A time pop-up's entry: the unlimited entry (by its key) is 0, any other
// the number it starts with.
INT TimeChoiceValue(const FString& Text)
{
    if (appStricmp(*Text, "BetweenRoundUnlimited") == 0)
        return 0;
    // appAtoi gives 0 for text that does not begin with a number, so the translated unlimited
    // entry also reads as 0, while "30" gives 30.
    return appAtoi(*Text);
}

// Both ends are included: 1 to 30 adds thirty entries, and a From above To adds none.
void AddNumbers(TArray<FString>& Entries, INT From, INT To)
{
    for (INT i = From; i <= To; i++)
        Entries.AddItem(FString::Printf("%d", i));
}

// The order is the language number less one: value 1 is the first key and 5 the last. The pop-up
// rows follow the same order, so moving a key would change what a saved number means.
const char* const LanguageKeys[] = {"LangEnglish", "LangFrench", "LangGerman", "LangItalian", "LangSpanish"};

void ShowPopup(const MNU_CPoint& Point, const TArray<FString>& Entries, INT Highlighted,
               KvZolvaOptionsPopupHandler* Handler)
{
    // Without a pop-up manager nothing opens and the option keeps its value, since the value
    // changes only when the handler's OptionsAccept is called.
    if (g_pOptionsPopupManager)
        g_pOptionsPopupManager->DisplayOptions(Point, Entries, Highlighted, Handler);
}
} // namespace

/*-----------------------------------------------------------------------------
	CSessionOption.
-----------------------------------------------------------------------------*/

void CSessionOption::NotifyOwner()
{
    // Called after a flip and after a pop-up choice, but not by NextOption or PrevOption. An
    // option without an owner is allowed and tells no one.
    if (m_pOwner)
        m_pOwner->OptionSelected();
}

// The base ignores the choice and just passes on that one was made; options with a value override
// this to store it first.
void CSessionOption::OptionsAccept(int, const FString&)
{
    NotifyOwner();
}

/*-----------------------------------------------------------------------------
	CSessionOptionValue: the options of one number, by their rows.
-----------------------------------------------------------------------------*/

void CSessionOptionValue::GetOptionTitle(FString& Out)
{
    Out = SessionText("SessionTitles", m_Text.TitleKey);
}

void CSessionOptionValue::GetOptionValue(FString& Out)
{
    switch (m_Text.Text)
    {
    case SVT_YesNo: Out = YesNoText(m_iValue); break;
    case SVT_ServerKind:
        Out = SessionText("SessionOptions", m_iValue ? "OptionDedicated" : "OptionNonDedicated");
        break;
    case SVT_Language:
        // A number outside 1 to 5 shows the unknown text instead of reading beyond the key table;
        // 5 reads index 4.
        Out = SessionText("SessionOptions", m_iValue >= 1 && m_iValue <= 5 ? LanguageKeys[m_iValue - 1] : "LangUnknown");
        break;
    case SVT_Difficulty:
        Out = SessionText("SessionOptions", *FString::Printf("Difficulty%d", m_iValue));
        break;
    case SVT_Number: Out = FString::Printf("%d", m_iValue); break;
    case SVT_Minutes:
    case SVT_Seconds:
        // The unit word is chosen by the row, so a value of 5 reads as 5 and the localized word
        // for minutes or seconds. Zero or less has no number to show and reads as unlimited.
        if (m_iValue > 0)
            Out = FString::Printf("%d %s", m_iValue,
                                  *SessionText("SessionTitles", m_Text.Text == SVT_Minutes ? "Minutes" : "Seconds"));
        else
            Out = UnlimitedText();
        break;
    }
}

// Highlighted is the zero-based row of the current value. The order of the entries is a contract
// with OptionsAccept, which for languages, difficulties and rounds takes the row plus one as the
// value.
void CSessionOptionValue::BuildChoices(TArray<FString>& Entries, INT& Highlighted) const
{
    switch (m_Text.Choice)
    {
    case SCH_Languages:
        for (const char* Key : LanguageKeys)
            Entries.AddItem(SessionText("SessionOptions", Key));
        Highlighted = m_iValue - 1;
        break;
    case SCH_Difficulties:
        for (INT i = 1; i <= 3; i++)
            Entries.AddItem(SessionText("SessionOptions", *FString::Printf("Difficulty%d", i), "XBOXLive"));
        Highlighted = m_iValue - 1;
        break;
    case SCH_Rounds:
        AddNumbers(Entries, 1, 30);
        Highlighted = m_iValue - 1;
        break;
    case SCH_BreakTimes:
        // Unlimited is row 0 and each later row is ten seconds more, so dividing by 10 gives the
        // row: 30 is row 3. A value reached by single steps, such as 25, highlights the row below
        // it, 20.
        Entries.AddItem(UnlimitedText());
        for (INT Seconds = 10; Seconds <= 50; Seconds += 10)
            Entries.AddItem(FString::Printf("%d", Seconds));
        // 60 has no entry of its own: the last one (50) is highlighted.
        Highlighted = m_iValue / 10 < Entries.Num() ? m_iValue / 10 : Entries.Num() - 1;
        break;
    default: break; // the options with their own pop-up override this
    }
}

void CSessionOptionValue::SelectOption(const MNU_CPoint& Point)
{
    // A yes/no value changes here and the owner hears at once. For the others nothing has changed
    // when this returns; the value is set when the pop-up calls OptionsAccept.
    if (m_Text.Choice == SCH_Flip)
    {
        m_iValue = m_iValue == 0 ? 1 : 0;
        NotifyOwner();
        return;
    }
    TArray<FString> Entries;
    INT Highlighted = 0;
    BuildChoices(Entries, Highlighted);
    ShowPopup(Point, Entries, Highlighted, this);
}

void CSessionOptionValue::OptionsAccept(int Index, const FString& Text)
{
    // Lists that start at 1 without a gap are decoded from the row. The others are read from the
    // text, because their row is not the value: the player list starts at 2, and the round times
    // move down a row when unlimited is offered.
    switch (m_Text.Choice)
    {
    case SCH_Languages:
    case SCH_Difficulties:
    case SCH_Rounds: m_iValue = Index + 1; break;
    case SCH_RoundTimes:
    case SCH_BreakTimes: m_iValue = TimeChoiceValue(Text); break;
    case SCH_PlayerCounts: m_iValue = appAtoi(*Text); break;
    case SCH_Flip: break;
    }
    NotifyOwner();
}

void CSessionOptionValue::NextOption()
{
    // A flip is the same in both directions. A range stops at its end instead of wrapping round:
    // 30 rounds stay 30. The new value is in this object alone until AcceptOption.
    if (m_Text.Step == SSTEP_Flip)
        m_iValue = m_iValue == 0 ? 1 : 0;
    else if (m_Text.Step == SSTEP_Range && m_iValue < m_Text.StepHigh)
        m_iValue++;
}

void CSessionOptionValue::PrevOption()
{
    if (m_Text.Step == SSTEP_Flip)
        m_iValue = m_iValue == 0 ? 1 : 0;
    else if (m_Text.Step == SSTEP_Range && m_iValue > m_Text.StepLow)
        m_iValue--;
}

// Tests a value already divided by Scale. LoadOption relies on it to refuse what the menu could
// not show.
bool CSessionOptionValue::Takes(INT Value) const
{
    return (Value >= m_Store.Low && Value <= m_Store.High) || (Value == 0 && m_Store.bZeroTaken);
}

void CSessionOptionValue::LoadOption()
{
    if (!GGameOptions)
        return;
    // The division drops the rest: a stored round time of 300 seconds gives 5 minutes, and 90
    // seconds gives 1.
    const INT Value = ReadSessionSetting(*GGameOptions, m_Store.Setting) / m_Store.Scale;
    // A value out of range leaves the option as it was. With 0 rounds saved, for example, a fresh
    // option stays at its initial 10.
    if (Takes(Value))
        m_iValue = Value;
}

void CSessionOptionValue::AcceptOption()
{
    // Undoes the division of LoadOption, so 5 minutes go back as 300 seconds. The value is written
    // without a range test.
    if (GGameOptions)
        WriteSessionSetting(*GGameOptions, m_Store.Setting, m_iValue * m_Store.Scale);
}

void CSessionOptionValue::SaveOption()
{
    if (!GGameOptions || !GServerOptions)
        return;
    // Read from the game options and not from m_iValue, so both sides are in the setting's unit
    // and no scale is applied.
    const INT Setting = ReadSessionSetting(*GGameOptions, m_Store.Setting);
    WriteServerSetting(*GServerOptions, m_Store.Setting, Setting);
    // Applies to the rounds per match alone, and only where the game runs. The game info keeps its
    // old number here; SaveOptionToRep is what changes it as well.
    if (m_Store.bSaveToSession && SessionGameInfo())
        if (AKvGameReplicationInfo* Rep = RunningSessionReplication())
            WriteRepSetting(*Rep, m_Store.Setting, Setting);
}

void CSessionOptionValue::RetrieveOption(STGetSessionsQuery_Params* Query)
{
    if (!Query || !m_Store.QueryField)
        return;
    // QueryField counts from 1, so language (5) is the fifth entry, dedicated (6) the sixth and
    // voice (8) the eighth. The entries in between hold the places of fields no table row uses.
    static INT STGetSessionsQuery_Params::* const Fields[] = {
        &SO::m_iQueryKind, &SO::m_iMaxPlayers, &SO::m_eGameType,  &SO::m_iReserved4, &SO::m_iLanguage,
        &SO::m_bDedicated, &SO::m_iReserved7,  &SO::m_bVoice,     &SO::m_dwFieldMask};
    Query->*Fields[m_Store.QueryField - 1] = m_iValue;
    // Added to the bits already there, so several options can fill the same query one after
    // another. A row with a mask of 0 fills its field and leaves the mask as it was.
    Query->m_dwFieldMask |= m_Store.QueryMask;
}

void CSessionOptionValue::LoadOptionFromRep()
{
    if (m_Store.Rep == REP_None)
        return;
    // The local player's copy comes first because it is also there on a machine that joined a
    // session run elsewhere. The session's own info is the fallback.
    AKvGameReplicationInfo* Rep = LocalSessionReplication();
    // The times are read from the session itself only on a dedicated server.
    const bool bTime = m_Store.Setting == SETTING_RoundTime || m_Store.Setting == SETTING_TimeBetweenRounds;
    if (!Rep && (!bTime || SessionIsDedicated()))
        Rep = RunningSessionReplication();
    INT Value = 0;
    // When neither info is found, or it does not hold this setting, the option keeps its value.
    // What is read is scaled but not tested with Takes.
    if (Rep && ReadRepSetting(*Rep, m_Store.Setting, Value))
        m_iValue = Value / m_Store.Scale;
}

void CSessionOptionValue::SaveOptionToRep()
{
    // Round time is left out along with the settings that have no place in the session, because
    // its class replaces this method.
    if (m_Store.Rep != REP_MultiplayerRule && m_Store.Rep != REP_Rule)
        return;
    // Only the machine that runs the game has a game info, so elsewhere this writes nothing.
    AGameInfo* Game = SessionGameInfo();
    if (!Game)
        return;
    if (AKvGameReplicationInfo* Rep = Cast<AKvGameReplicationInfo>(SessionGameReplication(Game)))
    {
        // m_iValue goes in without a scale, which is right because each row that gets this far has
        // a scale of 1. A scaled row would need the multiplication AcceptOption does.
        WriteRepSetting(*Rep, m_Store.Setting, m_iValue);
        // Marks the replication info as changed, so that the new rule is sent to the clients.
        Rep->bNetDirty = 1;
    }
    // A multiplayer rule needs the multiplayer game info. In any other game the cast gives null,
    // and the rule then stands in the replication info alone.
    AKvGameInfo* KvGame =
        m_Store.Rep == REP_MultiplayerRule ? Cast<AKvMultiPlayerGameInfo>(Game) : Cast<AKvGameInfo>(Game);
    if (KvGame)
        WriteGameInfoSetting(*KvGame, m_Store.Setting, m_iValue);
}

/*-----------------------------------------------------------------------------
	The options of the table.
-----------------------------------------------------------------------------*/

#define SESSION_OPTION_ROW(Class, Row, Initial)                                                                   \
    Class::Class() : CSessionOptionValue(SessionTextRows[Row], SessionStoreRows[Row], Initial) {}

// The last argument is the value before any load, which also remains when the saved one is
// refused: ten rounds and ten seconds between them, with voice and team balance on and friendly
// fire off.
SESSION_OPTION_ROW(CSessionOptionAutoBalanceTeams, ROW_AutoBalanceTeams, 1)
SESSION_OPTION_ROW(CSessionOptionThermalVision, ROW_ThermalVision, 1)
SESSION_OPTION_ROW(CSessionOptionGrenadeLaunchers, ROW_GrenadeLaunchers, 1)
SESSION_OPTION_ROW(CSessionOptionLanguage, ROW_Language, 1)
SESSION_OPTION_ROW(CSessionOptionDedicated, ROW_Dedicated, 0)
SESSION_OPTION_ROW(CSessionOptionPunishTeamKiller, ROW_PunishTeamKiller, 0)
SESSION_OPTION_ROW(CSessionOptionDifficulty, ROW_Difficulty, 1)
SESSION_OPTION_ROW(CSessionOptionFriendlyFire, ROW_FriendlyFire, 0)
SESSION_OPTION_ROW(CSessionOptionRoundsPerMatch, ROW_RoundsPerMatch, 10)
SESSION_OPTION_ROW(CSessionOptionTimeBetnRounds, ROW_TimeBetnRounds, 10)
SESSION_OPTION_ROW(CSessionOptionLockTeams, ROW_LockTeams, 0)
SESSION_OPTION_ROW(CSessionOptionVoice, ROW_Voice, 1)
#undef SESSION_OPTION_ROW

CSessionOptionTimePerRound::CSessionOptionTimePerRound(int bUnlimitedAllowed)
    : CSessionOptionValue(SessionTextRows[ROW_TimePerRound], SessionStoreRows[ROW_TimePerRound], 5),
      m_bUnlimitedAllowed(bUnlimitedAllowed)
{
}

// Zero is settled here before the range is asked, since the table row refuses it. An option built
// without the unlimited choice therefore keeps its old value when the saved time is 0.
bool CSessionOptionTimePerRound::Takes(INT Value) const
{
    return Value == 0 ? m_bUnlimitedAllowed != 0 : CSessionOptionValue::Takes(Value);
}

void CSessionOptionTimePerRound::BuildChoices(TArray<FString>& Entries, INT& Highlighted) const
{
    if (m_bUnlimitedAllowed)
        Entries.AddItem(UnlimitedText());
    AddNumbers(Entries, 1, 20);
    // With the unlimited entry in row 0 the minutes and the rows agree, so 5 minutes is row 5.
    // Without it the list starts at 1 minute, and 5 is row 4.
    Highlighted = m_bUnlimitedAllowed ? m_iValue : m_iValue - 1;
}

void CSessionOptionTimePerRound::SaveOptionToRep()
{
    // The session counts in seconds: 5 minutes are written as 300, and unlimited as 0.
    const INT Seconds = m_iValue * 60;
    // The level's own round time is changed only by the hosting player's machine. The steps below
    // do not depend on this one and run in either case.
    if (GGameManager && GGameManager->IsLocalPlayerHosting())
        if (ALevelInfo* Info = SessionLevelInfo())
            Info->RoundTime = (FLOAT)Seconds;
    if (AKvGameReplicationInfo* Local = LocalSessionReplication())
    {
        Local->RoundTime = Seconds;
        Local->bNetDirty = 1;
    }
    // A dedicated server may have no local player whose replication info could be written above,
    // so the session's own is set as well.
    if (SessionIsDedicated())
        if (AGameReplicationInfo* Rep = SessionGameReplication(SessionGameInfo()))
            Rep->RoundTime = Seconds;
}

CSessionOptionMaxPlayers::CSessionOptionMaxPlayers()
    : CSessionOptionValue(SessionTextRows[ROW_MaxPlayers], SessionStoreRows[ROW_MaxPlayers], 16)
{
}

// Call this whenever the game type changes. Cooperative play lowers the value to 4 at most, so 16
// becomes 4. Going back to adversarial raises the limit to 16 but leaves the value at 4. Anything
// under 2 becomes 2.
void CSessionOptionMaxPlayers::ApplyGameTypeLimits(UBOOL bCooperative)
{
    m_iMaximum = bCooperative ? 4 : 16;
    if (bCooperative && m_iValue > m_iMaximum)
        m_iValue = m_iMaximum;
    if (m_iValue < 2)
        m_iValue = 2;
}

void CSessionOptionMaxPlayers::LoadOption()
{
    // A saved count above 16 is ignored. A count that is too low is taken here and raised to 2 by
    // ApplyGameTypeLimits below.
    if (GGameOptions && GGameOptions->m_iMaxPlayers < 17)
        m_iValue = GGameOptions->m_iMaxPlayers;
    // Uses the last accepted game type, so the game type option's AcceptOption has to run before
    // this for a new choice to count. Without a game manager the adversarial limit applies.
    const UBOOL bCooperative =
        GGameManager && GGameManager->IsGameTypeCooperative(g_sLastChosenSessionSettings.m_eGameType);
    ApplyGameTypeLimits(bCooperative);
}

void CSessionOptionMaxPlayers::BuildChoices(TArray<FString>& Entries, INT& Highlighted) const
{
    // The first entry is 2, hence the offset: 16 players is row 14. The list ends at the limit set
    // by ApplyGameTypeLimits, so cooperative play offers 2, 3 and 4.
    AddNumbers(Entries, 2, m_iMaximum);
    Highlighted = m_iValue - 2;
}

/*-----------------------------------------------------------------------------
	CSessionOptionGameType.
-----------------------------------------------------------------------------*/

CSessionOptionGameType::CSessionOptionGameType()
{
    // m_iIndex and the pop-up rows are positions in this list, so its order is the order in the
    // menu. A type not listed here cannot be chosen or loaded.
    for (INT Type : {GAMETYPE_CoopStoryMode, GAMETYPE_CoopTerroristHunt, GAMETYPE_Survival, GAMETYPE_TeamSurvival,
                     GAMETYPE_SharpShooter})
        m_aGameTypes.AddItem(Type);
}

INT CSessionOptionGameType::GameType() const
{
    // An index outside the list gives GAMETYPE_None, so callers need no range test of their own.
    return m_iIndex >= 0 && m_iIndex < m_aGameTypes.Num() ? m_aGameTypes(m_iIndex) : GAMETYPE_None;
}

INT CSessionOptionGameType::IndexOf(INT Type) const
{
    for (INT i = 0; i < m_aGameTypes.Num(); i++)
        if (m_aGameTypes(i) == Type)
            return i;
    // Callers take -1 as a reason to keep the current index, so an unlisted game type does not
    // clear the choice.
    return -1;
}

void CSessionOptionGameType::GetOptionTitle(FString& Out)
{
    Out = SessionText("SessionTitles", "GameType");
}

void CSessionOptionGameType::GetOptionValue(FString& Out)
{
    Out = GGameManager ? GGameManager->GetLocalizedGameType(GameType()).Caps() : FString();
}

void CSessionOptionGameType::SelectOption(const MNU_CPoint& Point)
{
    TArray<FString> Entries;
    // One entry is added per type even when no names can be had, so that the chosen row remains a
    // valid index into m_aGameTypes.
    for (INT i = 0; i < m_aGameTypes.Num(); i++)
        Entries.AddItem(GGameManager ? GGameManager->GetLocalizedGameType(m_aGameTypes(i)).Caps() : FString());
    ShowPopup(Point, Entries, m_iIndex, this);
}

void CSessionOptionGameType::OptionsAccept(int Index, const FString&)
{
    if (Index >= 0 && Index < m_aGameTypes.Num())
    {
        m_iIndex = Index;
        // The linked player count is limited at once, so that choosing a cooperative type with 16
        // players set shows 4 without a reload.
        if (m_pLinkedMaxPlayers && GGameManager)
        {
            const UBOOL bCooperative = GGameManager->IsGameTypeCooperative(GameType());
            m_pLinkedMaxPlayers->ApplyGameTypeLimits(bCooperative);
        }
    }
    // The owner also hears of a row outside the list, although the game type has then not changed.
    NotifyOwner();
}

void CSessionOptionGameType::NextOption()
{
    // Stops at the last type instead of going round to the first.
    if (m_iIndex + 1 < m_aGameTypes.Num())
        m_iIndex++;
}

void CSessionOptionGameType::PrevOption()
{
    if (m_iIndex > 0)
        m_iIndex--;
}

void CSessionOptionGameType::RetrieveOption(STGetSessionsQuery_Params* Query)
{
    if (!Query)
        return;
    Query->m_eGameType = GameType();
    // The bit tells the query that the game type field is filled in; bits set by other options
    // stay.
    Query->m_dwFieldMask |= STGetSessionsQuery_Params::MASK_GameType;
}

void CSessionOptionGameType::AcceptOption()
{
    // Goes to the last chosen settings and not to the game options.
    // CSessionOptionMaxPlayers::LoadOption reads it from there to find its limit.
    g_sLastChosenSessionSettings.m_eGameType = (BYTE)GameType();
}

void CSessionOptionGameType::LoadOption()
{
    const INT Index = IndexOf(g_sLastChosenSessionSettings.m_eGameType);
    if (Index >= 0)
        m_iIndex = Index;
}

void CSessionOptionGameType::LoadOptionFromRep()
{
    if (!GGameManager)
        return;
    // The session names its game by class, which is turned into a type and then into a position. A
    // type outside the list leaves the option unchanged.
    const INT Index = IndexOf(GGameManager->GetGameTypeFromClassName(GGameManager->GetCurrentReplicatedGameType()));
    if (Index >= 0)
        m_iIndex = Index;
}

/*-----------------------------------------------------------------------------
	CSessionOptionMap and CSessionOptionServerName.
-----------------------------------------------------------------------------*/

void CSessionOptionMap::GetOptionTitle(FString& Out)
{
    Out = SessionText("SessionTitles", "LevelSelect");
}

void CSessionOptionMap::AcceptOption()
{
    // A name too long for the buffer is logged and refused by SetMapName, and the last map then
    // stays.
    g_sLastChosenSessionSettings.SetMapName(m_szMapName);
}

void CSessionOptionMap::LoadOption()
{
    if (!GGameManager || !GGameOptions)
        return;
    // The game type saved with the rotation decides between the two lists, not the last chosen
    // one. The option shows the first map of that list.
    const UBOOL bCooperative = GGameManager->IsGameTypeCooperative(GGameOptions->m_eMapRotationGameType);
    SetMap(bCooperative ? GGameOptions->m_aCoopMapList[0] : GGameOptions->m_aAdvMapList[0]);
}

void CSessionOptionMap::LoadOptionFromRep()
{
    // Without a game manager the map already held stays.
    if (GGameManager)
        m_szMapName = GGameManager->GetCurrentReplicatedMap();
}

void CSessionOptionServerName::GetOptionTitle(FString& Out)
{
    Out = SessionText("SessionTitles", "ServerName");
}

void CSessionOptionServerName::LoadOption()
{
    // The game options' name (the one AcceptOption writes), cut to 15.
    m_szServerName = GGameOptions ? FString(GGameOptions->m_szServerName).Left(MAX_NAME_LENGTH) : FString();
}

void CSessionOptionServerName::AcceptOption()
{
    // The name is held by the game options alone after this; the server gets it when SaveOption
    // runs.
    if (GGameOptions)
        GGameOptions->m_szServerName = m_szServerName;
}

void CSessionOptionServerName::SaveOption()
{
    // Copies what AcceptOption stored, not m_szServerName, so a name that was typed but not
    // accepted does not reach the server.
    if (GGameOptions && GServerOptions)
        GServerOptions->ServerName = GGameOptions->m_szServerName;
}
