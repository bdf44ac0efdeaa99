// Session options and their sets: loading from and accepting into the game
// options, copying to the server options, the pop-ups, the game type's
// link to the players, the running session, the query, and the sets per
// game type shown as list rows.
#include <functional>
#include <memory>

#include "tests/menu/screens/SessionFixture.h"

namespace
{
// Returned as std::string so that the checks compare the text itself and print it on failure.
std::string ValueOf(CSessionOption& Option)
{
    FString Out;
    Option.GetOptionValue(Out);
    return *Out;
}

// Titles come in the order the options were added, which is also the order of the rows.
std::vector<std::string> Titles(CSessionOptionManager& Set)
{
    std::vector<std::string> Out;
    for (INT i = 0; i < Set.m_aOptions.Num(); i++)
    {
        FString Title;
        Set.m_aOptions(i)->GetOptionTitle(Title);
        Out.push_back(*Title);
    }
    return Out;
}
} // namespace

// Every test here starts with the menus loaded, since choosing an option needs both the list on
// P_Options and the shared pop-up.
class SessionOptionTest : public SessionScreensTest
{
protected:
    void SetUp() override
    {
        // The globals, the master and the level must be in place before the menus load.
        SessionScreensTest::SetUp();
        Load(Multiplayer());
    }
    // Opens the option's pop-up through a set's list, as a screen does.
    void Choose(CSessionOptionManager& Set, INT Row)
    {
        MNU_CList* Options = List("P_Options", "LST_Options");
        Set.FillOptionsList(Options);
        CSessionOptionManager::RefreshOptionsList(Options);
        // Set after filling, because FillOptionsList selects the first row itself. The chosen
        // option then either opens its pop-up or, for a yes/no option, changes at once.
        Options->m_nSelection = Row;
        CSessionOptionManager::SelectCurrentOption(Options);
    }
};

TEST_F(SessionOptionTest, NumbersAreTakenFromTheGameOptionsOnlyWithinTheirRange)
{
    UKvGameOptions& Options = *GGameOptions;
    struct Case
    {
        const char* What;
        // Points into the live game options, so the loop can store a value of any setting in the
        // same way.
        INT* Setting;
        INT Stored;
        // A function rather than an object: the option is made anew for each case, after the
        // setting is stored, and so still has its initial value when it loads.
        std::function<CSessionOptionValue*()> Make;
        INT Expected;
        const char* Text;
    };
    // Most options keep their initial value when the stored one is out of range: a break of 61
    // gives 10 and a language of 6 gives 1. The player count is brought to the nearest limit
    // instead, 20 to 16 and 1 to 2. Round times are stored in seconds and shown in whole minutes,
    // so 90 becomes 1, while 21 minutes is over the maximum and leaves 5. A round time of 0 counts
    // as unlimited only if the constructor was given 1.
    const Case Cases[] = {
        {"language 0", &Options.m_iLanguage, 0, [] { return new CSessionOptionLanguage; }, 1, "ENGLISH"},
        {"language 6", &Options.m_iLanguage, 6, [] { return new CSessionOptionLanguage; }, 1, "ENGLISH"},
        {"language 3", &Options.m_iLanguage, 3, [] { return new CSessionOptionLanguage; }, 3, "GERMAN"},
        {"round 90 s", &Options.m_iRoundTime, 90, [] { return new CSessionOptionTimePerRound(0); }, 1, "1 min"},
        {"round 0 unlimited", &Options.m_iRoundTime, 0, [] { return new CSessionOptionTimePerRound(1); }, 0,
         "UNLIMITED"},
        {"round 0 limited", &Options.m_iRoundTime, 0, [] { return new CSessionOptionTimePerRound(0); }, 5, "5 min"},
        {"round 21 min", &Options.m_iRoundTime, 21 * 60, [] { return new CSessionOptionTimePerRound(1); }, 5,
         "5 min"},
        {"break 5", &Options.m_iTimeBetweenRounds, 5, [] { return new CSessionOptionTimeBetnRounds; }, 10, "10 s"},
        {"break 0", &Options.m_iTimeBetweenRounds, 0, [] { return new CSessionOptionTimeBetnRounds; }, 0, "UNLIMITED"},
        {"break 35", &Options.m_iTimeBetweenRounds, 35, [] { return new CSessionOptionTimeBetnRounds; }, 35, "35 s"},
        {"break 61", &Options.m_iTimeBetweenRounds, 61, [] { return new CSessionOptionTimeBetnRounds; }, 10, "10 s"},
        {"players 20", &Options.m_iMaxPlayers, 20, [] { return new CSessionOptionMaxPlayers; }, 16, "16"},
        {"players 1", &Options.m_iMaxPlayers, 1, [] { return new CSessionOptionMaxPlayers; }, 2, "2"},
        {"difficulty 4", &Options.m_iSessionDifficulty, 4, [] { return new CSessionOptionDifficulty; }, 1, "EASY"},
        {"rounds 31", &Options.m_iRoundsPerMatch, 31, [] { return new CSessionOptionRoundsPerMatch; }, 10, "10"},
        {"rounds 30", &Options.m_iRoundsPerMatch, 30, [] { return new CSessionOptionRoundsPerMatch; }, 30, "30"},
    };
    for (const Case& C : Cases)
    {
        *C.Setting = C.Stored;
        // No set takes this option, so the test frees it itself.
        std::unique_ptr<CSessionOptionValue> Option(C.Make());
        Option->LoadOption();
        EXPECT_EQ(Option->m_iValue, C.Expected) << C.What;
        EXPECT_EQ(ValueOf(*Option), C.Text) << C.What;
    }
}

TEST_F(SessionOptionTest, AcceptingWritesTheSettingAndSavingCopiesTheAcceptedOne)
{
    // 90 seconds load as 1 minute, and accepting writes 1 * 60 = 60 back: the half minute is lost.
    // Saving then copies the 60 from the game options to the server options.
    GGameOptions->m_iRoundTime = 90;
    CSessionOptionTimePerRound Round(0);
    Round.LoadOption();
    Round.AcceptOption();
    EXPECT_EQ(GGameOptions->m_iRoundTime, 60);
    Round.SaveOption();
    EXPECT_EQ(GServerOptions->RoundTime, 60);

    // A flip not accepted yet: the server gets the old setting.
    GGameOptions->SetFlag(GOFLAG_FriendlyFire, 1);
    CSessionOptionFriendlyFire Fire;
    Fire.LoadOption();
    EXPECT_EQ(Fire.m_iValue, 1);
    // Flips the option's own value from 1 to 0 and leaves the game options alone, which is why the
    // save that follows still hands the server a 1.
    Fire.SelectOption(MNU_CPoint{});
    Fire.SaveOption();
    EXPECT_TRUE(GServerOptions->bFriendlyFire);
    Fire.AcceptOption();
    Fire.SaveOption();
    EXPECT_FALSE(GServerOptions->bFriendlyFire);
    EXPECT_FALSE(GGameOptions->GetFlag(GOFLAG_FriendlyFire));

    GServerOptions->NbSecondarySlots = 3;
    GGameOptions->m_iMaxPlayers = 6;
    // This option was neither loaded nor accepted, so the 6 can only come from the game options.
    // Saving the player count also resets the secondary slots, here from 3 to 0.
    CSessionOptionMaxPlayers().SaveOption();
    EXPECT_EQ(GServerOptions->MaxPlayers, 6);
    EXPECT_EQ(GServerOptions->NbSecondarySlots, 0);
}

TEST_F(SessionOptionTest, PopupsOfferTheirValuesAndTakeTheAcceptedEntry)
{
    CSessionOptionManager Set;
    auto* Break = new CSessionOptionTimeBetnRounds;
    auto* Players = new CSessionOptionMaxPlayers;
    auto* Round = new CSessionOptionTimePerRound(1);
    auto* Language = new CSessionOptionLanguage;
    // The order of adding gives the row numbers passed to Choose below: break 0, players 1, round
    // time 2, language 3.
    for (CSessionOption* Option : std::initializer_list<CSessionOption*>{Break, Players, Round, Language})
        Set.AddOption(Option);
    MNU_CList* Rows = List("P_Options", "LST_Options");

    // 35 lies between the entries 30 and 40. The lower one is highlighted, at index 3 because the
    // unlimited entry takes index 0.
    GGameOptions->m_iTimeBetweenRounds = 35;
    Break->LoadOption();
    Choose(Set, 0);
    EXPECT_EQ(Popup(), (std::vector<std::string>{"UNLIMITED", "10", "20", "30", "40", "50"}));
    EXPECT_EQ(PopupSelection(), 3) << "30";
    // The row shows the old value until an entry is accepted.
    Key(MNU_CWidget::KEY_Down);
    EXPECT_EQ(Column(Rows, 1)[0], "35 s");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Break->m_iValue, 40);
    EXPECT_EQ(Column(Rows, 1)[0], "40 s");
    // Once the entry is taken, the set no longer remembers a list waiting for an answer.
    EXPECT_EQ(CSessionOptionManager::m_pCurrentOptionsList, nullptr);

    // 60 has no entry of its own: the last one is highlighted.
    Break->m_iValue = 60;
    Choose(Set, 0);
    // The entries end with 50 at index 5, so the highlight stops there instead of going to an
    // index 6 that does not exist.
    EXPECT_EQ(PopupSelection(), 5);
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Break->m_iValue, 60) << "cancelled";
    EXPECT_EQ(Column(Rows, 1)[0], "60 s");
    Choose(Set, 0);
    // Five steps up lead from index 5 to index 0, by way of 40, 30, 20 and 10.
    Key(MNU_CWidget::KEY_Up); // to "40"
    Key(MNU_CWidget::KEY_Up);
    Key(MNU_CWidget::KEY_Up);
    Key(MNU_CWidget::KEY_Up);
    Key(MNU_CWidget::KEY_Up); // the unlimited entry: its text has no digit
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Break->m_iValue, 0);

    // A cooperative last game type: 8 players become 4, offered 2 to 4.
    g_sLastChosenSessionSettings.m_eGameType = 5;
    GGameOptions->m_iMaxPlayers = 8;
    Players->LoadOption();
    EXPECT_EQ(Players->m_iValue, 4);
    Choose(Set, 1);
    EXPECT_EQ(Popup(), (std::vector<std::string>{"2", "3", "4"}));
    // The entries start at 2 players, so 4 stands at index 4 - 2 = 2, and one step up is 3.
    EXPECT_EQ(PopupSelection(), 2);
    Key(MNU_CWidget::KEY_Up);
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Players->m_iValue, 3);

    Round->m_iValue = 7;
    Choose(Set, 2);
    // The unlimited entry and the minutes 1 to 20. With unlimited at index 0, the index equals the
    // number of minutes.
    EXPECT_EQ(Popup().size(), 21u);
    EXPECT_EQ(Popup()[0], "UNLIMITED");
    EXPECT_EQ(PopupSelection(), 7) << "the entry 7 after the unlimited one";
    Key(MNU_CWidget::KEY_Back);

    Choose(Set, 3);
    EXPECT_EQ(Popup(), (std::vector<std::string>{"ENGLISH", "FRENCH", "GERMAN", "ITALIAN", "SPANISH"}));
    // Languages count from 1 while the entries count from 0: the option starts at 1, ENGLISH, and
    // one step down to index 1 gives the value 2.
    Key(MNU_CWidget::KEY_Down);
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Language->m_iValue, 2);
    // Each row shows the last value its option accepted; the round time stays at 7 because its
    // pop-up was cancelled.
    EXPECT_EQ(Column(Rows, 1), (std::vector<std::string>{"UNLIMITED", "3", "7 min", "FRENCH"}));
}

TEST_F(SessionOptionTest, AYesNoRowFlipsAtOnceAndBackOnTheSecondChoice)
{
    CSessionOptionManager Set;
    auto* Balance = new CSessionOptionAutoBalanceTeams;
    Set.AddOption(Balance);
    MNU_CList* Rows = List("P_Options", "LST_Options");
    Choose(Set, 0);
    // The option starts at 1, so the first choice turns it off.
    EXPECT_EQ(Balance->m_iValue, 0);
    EXPECT_EQ(Column(Rows, 1), std::vector<std::string>{"NO"});
    // The change was made without a pop-up, so there is nothing to confirm.
    EXPECT_TRUE(Popup().empty());
    // Choose fills the list anew, yet the flip goes on from 0: the value lives in the option and
    // not in its row.
    Choose(Set, 0);
    EXPECT_EQ(Balance->m_iValue, 1);
    EXPECT_EQ(Column(Rows, 1), std::vector<std::string>{"YES"});
}

TEST_F(SessionOptionTest, TheGameTypeSetsItsLinkedPlayersToTheTypesLimits)
{
    CSessionOptionManager Set;
    auto* Type = new CSessionOptionGameType;
    auto* Players = new CSessionOptionMaxPlayers;
    // A plain pointer between two options of the same set. Without it the game type has no player
    // count to adjust.
    Type->m_pLinkedMaxPlayers = Players;
    Set.AddOption(Type);
    Set.AddOption(Players);
    // Above the cooperative limit of 4, so that choosing type 5 has to lower it.
    Players->m_iValue = 12;
    Choose(Set, 0);
    // The names are the manager's in capitals. Type 4 is not offered, so from the second entry on
    // the index and the type number differ by 4: index 1 is type 5.
    EXPECT_EQ(Popup(), (std::vector<std::string>{"TYPE 3", "TYPE 5", "TYPE 6", "TYPE 7", "TYPE 8"}));
    Key(MNU_CWidget::KEY_Down); // type 5, cooperative
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Type->GameType(), 5);
    EXPECT_EQ(Players->m_iValue, 4);
    EXPECT_EQ(Players->m_iMaximum, 4);
    EXPECT_EQ(Column(List("P_Options", "LST_Options"), 1), (std::vector<std::string>{"TYPE 5", "4"}));
    Choose(Set, 0);
    Key(MNU_CWidget::KEY_Down); // type 6, adversarial
    Key(MNU_CWidget::KEY_Confirm);
    // The wider limit does not bring the old 12 back: the value stays at the 4 it was cut to.
    EXPECT_EQ(Players->m_iMaximum, 16);
    EXPECT_EQ(Players->m_iValue, 4);

    // The record's game type when it is in the list; 0 or 4 leave entry 3.
    for (const auto& [Recorded, Expected] : std::vector<std::pair<BYTE, INT>>{{0, 3}, {4, 3}, {7, 7}})
    {
        // Made anew for each record, so an entry found for one cannot remain for the next.
        CSessionOptionGameType Loaded;
        g_sLastChosenSessionSettings.m_eGameType = Recorded;
        Loaded.LoadOption();
        EXPECT_EQ(Loaded.GameType(), Expected) << (int)Recorded;
    }
    // The loop left 7 in the record while Type still holds the 6 chosen before, so accepting must
    // write the option's own type.
    Type->AcceptOption();
    EXPECT_EQ(g_sLastChosenSessionSettings.m_eGameType, 6);
}

TEST_F(SessionOptionTest, TheQueryGetsTheGeneralOptionsFieldsAndKeepsItsMask)
{
    CSessionOptionManager General;
    auto* Name = new CSessionOptionServerName;
    auto* Type = new CSessionOptionGameType;
    auto* Dedicated = new CSessionOptionDedicated;
    auto* Voice = new CSessionOptionVoice;
    auto* Players = new CSessionOptionMaxPlayers;
    auto* Language = new CSessionOptionLanguage;
    for (CSessionOption* Option : std::initializer_list<CSessionOption*>{Name, Type, Dedicated, Voice, Players, Language})
        General.AddOption(Option);
    // Index 3 of the types 3, 5, 6, 7 and 8 is type 7, the number the query receives.
    Type->m_iIndex = 3;
    Dedicated->m_iValue = 1;
    Voice->m_iValue = 0;
    Players->m_iValue = 9;
    Language->m_iValue = 4;
    STGetSessionsQuery_Params Query{};
    // A bit set beforehand shows that the options add theirs to the mask and do not replace it.
    Query.m_dwFieldMask = 0x100;
    // Takes the values the options hold now; nothing has been accepted into the game options.
    General.RetrieveOptions(&Query);
    EXPECT_EQ(Query.m_iMaxPlayers, 9);
    EXPECT_EQ(Query.m_eGameType, 7);
    EXPECT_EQ(Query.m_iLanguage, 4);
    EXPECT_EQ(Query.m_bDedicated, 1);
    EXPECT_EQ(Query.m_bVoice, 0);
    EXPECT_EQ(Query.m_iQueryKind, 0);
    // The bits together make 0x15A: the 0x100 from before and 0x5A from the options.
    EXPECT_EQ(Query.m_dwFieldMask, 0x100 | 0x2 | 0x8 | 0x10 | 0x40);

    // A game-type set has no query field.
    STGetSessionsQuery_Params Untouched{};
    // Its options leave the mask at 0, so the set adds no condition to the query.
    CSessionOptionManagerAdversarialTeamSurvival().RetrieveOptions(&Untouched);
    EXPECT_EQ(Untouched.m_dwFieldMask, 0);
}

TEST_F(SessionOptionTest, TheServerNameComesFromTheGameOptionsCutTo15)
{
    GGameOptions->m_szServerName = "A server name over fifteen";
    CSessionOptionServerName Name;
    // The constructor already reads the name, as LoadOption has not been called yet. Fifteen
    // characters, spaces included, end with the first letter of "over".
    EXPECT_EQ(Name.m_szServerName, FString("A server name o"));
    Name.m_szServerName = "Ours";
    Name.AcceptOption();
    // Accepting has put the name into the game options, from where saving passes it on to the
    // server.
    Name.SaveOption();
    EXPECT_EQ(GServerOptions->ServerName, FString("Ours"));
    // Without game options, loading empties the name and does not keep "Ours". TearDown restores
    // the global.
    GGameOptions = nullptr;
    Name.LoadOption();
    EXPECT_EQ(Name.m_szServerName, FString(""));
}

TEST_F(SessionOptionTest, TheMapComesFromTheListOfTheRotationsKindAndKeeps31Characters)
{
    GGameOptions->m_aCoopMapList[0] = "harbour";
    GGameOptions->m_aAdvMapList[0] = "arena";
    CSessionOptionMap Map;
    // Type 5 is cooperative, so the first map of the cooperative list is taken; type 7 below leads
    // to the adversarial list. Loading puts the name in capitals.
    GGameOptions->m_eMapRotationGameType = 5;
    Map.LoadOption();
    EXPECT_EQ(std::string(*Map.m_szMapName), "HARBOUR");
    GGameOptions->m_eMapRotationGameType = 7;
    Map.LoadOption();
    EXPECT_EQ(std::string(*Map.m_szMapName), "ARENA");
    Map.AcceptOption();
    EXPECT_STREQ(g_sLastChosenSessionSettings.m_szMapName, "ARENA");

    // 31 characters are the most the record takes.
    const std::string Longest(31, 'M');
    Map.SetMap(FString(Longest.c_str()));
    Map.AcceptOption();
    EXPECT_EQ(std::string(g_sLastChosenSessionSettings.m_szMapName), Longest);
    // Cleared so that the count below covers the refusal alone.
    Log.Lines.clear();
    Map.SetMap(FString((Longest + "X").c_str()));
    // A name of 32 characters is not cut to fit: the record keeps its former text and one line is
    // logged.
    Map.AcceptOption();
    EXPECT_EQ(std::string(g_sLastChosenSessionSettings.m_szMapName), Longest) << "refused";
    EXPECT_EQ(Log.Lines.size(), 1u);

    // The replicated name keeps its case, unlike one loaded from the game options.
    Manager->ReplicatedMap = "Docks";
    Map.LoadOptionFromRep();
    EXPECT_EQ(std::string(*Map.m_szMapName), "Docks") << "as replicated";
}

TEST_F(SessionOptionTest, TheBreakGoesToTheRunningSessionOnlyWhereTheGameRuns)
{
    CSessionOptionTimeBetnRounds Break;
    Break.m_iValue = 20;
    Break.SaveOptionToRep(); // no game info: nothing, not even a crash
    AKvGameReplicationInfo* Rep = RunGame();
    Break.SaveOptionToRep();
    // The same 20 seconds go into the general break time and both entries of the array.
    EXPECT_EQ(Rep->m_fTimeBetweenRounds, 20.0f);
    EXPECT_EQ(Rep->m_fBetweenRoundTimes[0], 20.0f);
    EXPECT_EQ(Rep->m_fBetweenRoundTimes[1], 20.0f);
    EXPECT_FALSE(Rep->m_bfRuleFlags & AKvGameReplicationInfo::GRIRULE_UnlimitedBreak);
    // Marks the info as changed, so that the engine sends it to the clients.
    EXPECT_TRUE(Rep->bNetDirty);
    AKvMultiPlayerGameInfo* GameInfo = Cast<AKvMultiPlayerGameInfo>(Level->Info->Game);
    // Two flags set beforehand show that saving replaces them: only the timed one is left
    // afterwards.
    GameInfo->m_bfBetweenRoundFlags = AKvMultiPlayerGameInfo::BETWEENROUND_Second | AKvMultiPlayerGameInfo::BETWEENROUND_Third;
    Break.SaveOptionToRep();
    EXPECT_EQ(GameInfo->m_fTimeBetweenRounds, 20.0f);
    EXPECT_EQ(GameInfo->m_bfBetweenRoundFlags, AKvMultiPlayerGameInfo::BETWEENROUND_Timed);
    // 0 stands for an unlimited break and is passed on as a rule flag.
    Break.m_iValue = 0;
    Break.SaveOptionToRep();
    EXPECT_TRUE(Rep->m_bfRuleFlags & AKvGameReplicationInfo::GRIRULE_UnlimitedBreak);

    // A plain game info of the game takes the rules of any game, not the
    // multiplayer ones.
    AKvGameReplicationInfo* PlainRep = RunGame(true);
    AKvGameInfo* Plain = Cast<AKvGameInfo>(Level->Info->Game);
    CSessionOptionFriendlyFire Fire;
    Fire.m_iValue = 1;
    Fire.SaveOptionToRep();
    CSessionOptionAutoBalanceTeams Balance;
    Balance.m_iValue = 1;
    Balance.SaveOptionToRep();
    // Friendly fire reaches the plain game info, while team balance leaves no flag there; the
    // replication info below receives both.
    EXPECT_EQ(Plain->m_bfGameFlags, AKvGameInfo::GAMEFLAG_FriendlyFire);
    EXPECT_EQ(PlainRep->m_bfRuleFlags, AKvGameReplicationInfo::GRIRULE_FriendlyFire | AKvGameReplicationInfo::GRIRULE_AutoBalanceTeams);
}

TEST_F(SessionOptionTest, TheRoundTimeReachesTheLocalPlayerOnAClient)
{
    // RunGame is not called, so the level has no game info and only the local player's info can
    // take the time: 3 * 60 = 180 seconds.
    AKvGameReplicationInfo* Local = JoinGame();
    CSessionOptionTimePerRound Round(1);
    Round.m_iValue = 3;
    Round.SaveOptionToRep();
    EXPECT_EQ(Local->RoundTime, 180);
    EXPECT_TRUE(Local->bNetDirty);
    EXPECT_EQ(Level->Info->RoundTime, 0.0f) << "not hosting";
    // When hosting, the same call writes the level's round time as well.
    Manager->bHosting = 1;
    Round.SaveOptionToRep();
    EXPECT_EQ(Level->Info->RoundTime, 180.0f);

    // 125 seconds are 2 minutes and 5 seconds; the rest is dropped on reading.
    Local->RoundTime = 125;
    Round.LoadOptionFromRep();
    EXPECT_EQ(Round.m_iValue, 2);
}

TEST_F(SessionOptionTest, ReadingTheSessionFallsBackToTheGamesOwnTimesOnlyOnADedicatedServer)
{
    AKvGameReplicationInfo* Rep = RunGame();
    // 600 seconds would read as 10 minutes, while a new round option starts at 5, so the value
    // tells whether this info was used.
    Rep->RoundTime = 600;
    Rep->m_iDifficulty = 3;
    Rep->m_bfFlags = AKvGameReplicationInfo::GRIFLAG_TeamsLocked;
    CSessionOptionTimePerRound Round(1);
    CSessionOptionDifficulty Difficulty;
    CSessionOptionLockTeams Lock;
    for (CSessionOption* Option : std::initializer_list<CSessionOption*>{&Round, &Difficulty, &Lock})
        Option->LoadOptionFromRep();
    EXPECT_EQ(Round.m_iValue, 5) << "no local player's info, not dedicated";
    // Difficulty and locked teams, unlike the round time, are read from the game's info even when
    // the server is not dedicated.
    EXPECT_EQ(Difficulty.m_iValue, 3);
    EXPECT_EQ(Lock.m_iValue, 1);
    Manager->bDedicatedServer = 1;
    Round.LoadOptionFromRep();
    EXPECT_EQ(Round.m_iValue, 10);

    // The manager reads the number after the five letters of "Class", giving type 8.
    Manager->ReplicatedGameType = "Class8";
    CSessionOptionGameType Type;
    Type.LoadOptionFromRep();
    EXPECT_EQ(Type.GameType(), 8);
}

TEST_F(SessionOptionTest, RoundsPerMatchAlsoReachTheRunningSessionWhenSaved)
{
    AKvGameReplicationInfo* Rep = RunGame();
    GGameOptions->m_iRoundsPerMatch = 7;
    // The option is neither loaded nor accepted: the 7 goes from the game options straight to the
    // server options and the running session.
    CSessionOptionRoundsPerMatch().SaveOption();
    EXPECT_EQ(GServerOptions->RoundsPerMatch, 7);
    EXPECT_EQ(Rep->m_iRoundsPerMatch, 7);
    // This path does not mark the info as changed, whereas saving the break through
    // SaveOptionToRep does.
    EXPECT_FALSE(Rep->bNetDirty);
}

/*-----------------------------------------------------------------------------
	The sets.
-----------------------------------------------------------------------------*/

TEST_F(SessionOptionTest, TheSetsHoldTheirGameTypesOptionsRoundsOnlyOnADedicatedServer)
{
    // Builds the sets anew on each call, since the constructors decide which options go in. A set
    // made before the server became dedicated would keep its old size.
    auto Sizes = [] {
        return std::vector<INT>{CSessionOptionManagerCoopMission().m_aOptions.Num(),
                                CSessionOptionManagerCoopTerroristHunt().m_aOptions.Num(),
                                CSessionOptionManagerAdversarialSurvival().m_aOptions.Num(),
                                CSessionOptionManagerAdversarialTeamSurvival().m_aOptions.Num(),
                                CSessionOptionManagerSharpShooter().m_aOptions.Num()};
    };
    EXPECT_EQ(Sizes(), (std::vector<INT>{6, 6, 4, 8, 4}));
    Manager->bDedicatedServer = 1;
    // The three adversarial sets gain one option each, 4 to 5, 8 to 9 and 4 to 5; the cooperative
    // ones stay at 6.
    EXPECT_EQ(Sizes(), (std::vector<INT>{6, 6, 5, 9, 5}));
    CSessionOptionManagerCoopMission Mission;
    CSessionOptionManagerCoopTerroristHunt Hunt;
    EXPECT_EQ(Titles(Mission), Titles(Hunt));
    EXPECT_EQ(Titles(Mission)[0], "BREAK");
    CSessionOptionManagerSharpShooter Sharp;
    // The cast is unchecked and holds only while the round time is the second option of this set.
    EXPECT_FALSE(static_cast<CSessionOptionTimePerRound*>(Sharp.m_aOptions(1))->m_bUnlimitedAllowed);
    // Adding an option also tells it which set it belongs to.
    EXPECT_EQ(Sharp.m_aOptions(0)->m_pOwner, &Sharp);
}

TEST_F(SessionOptionTest, FillingAListReplacesItsRowsAndSelectsTheFirst)
{
    MNU_CList* Rows = List("P_Options", "LST_Options");
    CSessionOptionManagerAdversarialSurvival Survival;
    Survival.FillOptionsList(Rows);
    // The last of the four rows, so that the return to row 0 after the next filling can be seen.
    Rows->m_nSelection = 3;
    CSessionOptionManagerCoopMission Mission;
    Mission.FillOptionsList(Rows);
    EXPECT_EQ(Rows->m_lstItems.size(), 6u);
    EXPECT_EQ(Rows->m_nSelection, 0);
    // A row points to the option in its set, so the set has to outlive the rows it filled.
    EXPECT_EQ(Rows->m_lstItems[1].m_pUser, Mission.m_aOptions(1));
    EXPECT_EQ(Column(Rows, 0)[1], "FRIENDLY FIRE");
    // A set without options leaves no rows and therefore no selection, -1. It may be a temporary
    // because no row points into it.
    CSessionOptionManager().FillOptionsList(Rows);
    EXPECT_TRUE(Rows->m_lstItems.empty());
    EXPECT_EQ(Rows->m_nSelection, -1);
    // Nothing to choose: nothing happens.
    CSessionOptionManager::SelectCurrentOption(Rows);
    EXPECT_EQ(CSessionOptionManager::m_pCurrentOptionsList, nullptr);
}

TEST_F(SessionOptionTest, ASetRunsEachOperationOnEveryOption)
{
    GGameOptions->m_iTimeBetweenRounds = 30;
    GGameOptions->SetFlag(GOFLAG_LockTeams, 1);
    CSessionOptionManagerAdversarialTeamSurvival Team;
    Team.LoadOptions();
    // In this set the break is option 0 and the team lock option 4; the checks below use the same
    // places.
    EXPECT_EQ(static_cast<CSessionOptionValue*>(Team.m_aOptions(0))->m_iValue, 30);
    EXPECT_EQ(static_cast<CSessionOptionValue*>(Team.m_aOptions(4))->m_iValue, 1);
    // Accepting right after loading writes initial values over settings
    // out of range.
    GGameOptions->m_iRoundTime = 0;
    GGameOptions->m_iTimeBetweenRounds = 7;
    CSessionOptionManagerSharpShooter Sharp;
    Sharp.LoadOptions();
    Sharp.AcceptOptions();
    // This set does not allow unlimited rounds, so 0 is out of range and the initial 5 minutes are
    // written back as 300 seconds. The break of 7 likewise becomes 10.
    EXPECT_EQ(GGameOptions->m_iRoundTime, 300);
    EXPECT_EQ(GGameOptions->m_iTimeBetweenRounds, 10);
    Sharp.SaveOptions();
    EXPECT_EQ(GServerOptions->TimeBetweenRounds, 10);
    AKvGameReplicationInfo* Rep = RunGame();
    // Team still holds the lock loaded at the start, so the flag comes from the option's value.
    Team.SaveOptionsToRep();
    EXPECT_TRUE(Rep->m_bfFlags & AKvGameReplicationInfo::GRIFLAG_TeamsLocked);
    Rep->m_bfFlags = 0;
    // The game's info holds the 30 just saved, so reading 50 shows that the local player's info
    // comes first.
    JoinGame()->m_fTimeBetweenRounds = 50.0f;
    Team.LoadOptionsFromRep();
    EXPECT_EQ(static_cast<CSessionOptionValue*>(Team.m_aOptions(0))->m_iValue, 50);
    EXPECT_EQ(static_cast<CSessionOptionValue*>(Team.m_aOptions(4))->m_iValue, 0) << "the local player's info";
}
