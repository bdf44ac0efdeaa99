// The server map list over the multiplayer package built in code: the
// selection for a listen server, the dedicated server's rotation with its
// keys, the names' cache, the map lists moved between the game options,
// the server's rotation and the game manager, and what a package without
// the lists or headers does.
#include "menu/framework/MNU_Focusable.h"
#include "tests/menu/screens/SessionFixture.h"

// Opens the multiplayer package with a parent page already showing, so that tests can see what the
// map list adds to the stacks and what it gives back. Answers is handed to the list as its
// listener and records each accept or cancel as text.
class ServerMapListTest : public SessionScreensTest
{
protected:
    FMapListAnswers Answers;
    CServerUIMapListManager* MapList = nullptr;
    MNU_CPage* Parent = nullptr;

    void SetUp() override
    {
        SessionScreensTest::SetUp();
        Open(Multiplayer());
    }
    // Loads first, because the parent page is looked up in the loaded package. A null package
    // leaves Parent null and the stacks untouched.
    void Open(MNU_CPackage* Package)
    {
        Load(Package);
        MapList = new CServerUIMapListManager(g_pDisplayPageStack, g_pInputPageStack, Package, Menus);
        g_pServerMapListManager = MapList;
        Parent = Package ? CMenuScreenLookup::FindPage(2, "P_Parent") : nullptr;
        if (Parent)
        {
            Menus->PushPageForDisplay(Parent, 1);
            Menus->PushPageForInput(Parent, 1);
            // These hints are the baseline: hiding the map list must bring exactly them back.
            Menus->SetNavigationBar(Parent, FString("A,Parent_A"), FString());
        }
    }
    void Show(const char* Current, int bExclude, int bDedicated, int MaxPlayers = 2)
    {
        // Set before Display, which uses it to choose between the rotation's page and the
        // selection page.
        MapList->m_bDedicated = bDedicated;
        // 7 is the game type, which the rotation's entries write as "Class7". The default of 2
        // players is below the limit of each map in the fixture (8, 16 and 4), so none drops out.
        MapList->Display(1, FString(Current), bExclude, 7, MaxPlayers, 0, Parent, &Answers);
    }
    // Null when the package has no "LST_Map".
    MNU_CList* Selection() const { return MapList->m_pMapList; }
    MNU_CList* RotationRows() const { return MapList->m_pDedicatedList; }
    // Reads the rotation itself and not the rows on screen, so tests can check the data and the
    // display separately.
    std::vector<std::string> RotationNames() const
    {
        std::vector<std::string> Out;
        for (INT i = 0; i < MapList->m_aRotation.Num(); i++)
            Out.push_back(*MapList->m_aRotation(i)->m_szMapName);
        return Out;
    }
    static MNU_CFocusable* ListElement(const char* Page, const char* Name)
    {
        // The qualified name is needed because the parameter Page hides the fixture's function of
        // that name.
        return CMenuScreenLookup::FindFocusable(SessionScreensTest::Page(Page), Name);
    }
    std::string Hints() const { return *Menus->NavigationFormat; }
    static std::string BoxText()
    {
        const auto* Box = g_pMsgBoxManager->CurrentMsgBox();
        // Gives the identifier and the text in one string, as in "32 NONE CHOSEN", or "none"
        // without a box.
        return Box ? std::to_string(Box->Id) + " " + *Box->Text : "none";
    }
};

TEST_F(ServerMapListTest, TheSelectionOffersTheMapsOfTheTypeWithTheCurrentOneSelectedOrLeftOut)
{
    // The lower-case "bravo" must still find the map, which is row 1 of the three.
    Show("bravo", 0, 0);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_MapSelection"}));
    EXPECT_EQ(Column(Selection(), 0), (std::vector<std::string>{"The ALPHA", "The BRAVO", "The CHARLIE"}));
    EXPECT_EQ(Column(Selection(), 1), (std::vector<std::string>{"8", "16", "4"}));
    EXPECT_EQ(Selection()->m_nSelection, 1);
    EXPECT_EQ(Selection()->m_nRowCount, 3);
    EXPECT_EQ(Hints(), "B,LevelSetupMapSelect_B,A,LevelSetupMapSelect_A");
    const auto* Values = Page("P_MapSelection");
    EXPECT_EQ(CMenuScreenLookup::FindText(const_cast<MNU_CPage*>(Values), "L_MatchGameTypeValue")->m_strText,
              "Type 7");
    EXPECT_EQ(CMenuScreenLookup::FindText(const_cast<MNU_CPage*>(Values), "L_MatchServerTypeValue")->m_strText,
              "LISTEN");
    EXPECT_EQ(CMenuScreenLookup::FindText(const_cast<MNU_CPage*>(Values), "L_MapListTitle")->m_strText, "MAPS");

    // Accepting reports the row and the map's file name.
    Selection()->m_nSelection = 2;
    ListElement("P_MapSelection", "LST_Map")->Click();
    EXPECT_EQ(Answers.Heard, std::vector<std::string>{"accepted 2 Charlie"});
    EXPECT_EQ(Manager->Locks, 1);
    // For a listen server the saved list is just the accepted map, filed under the game type.
    MapList->SaveMapList();
    EXPECT_EQ(Manager->Saved, std::vector<std::string>{"7: Charlie"});

    // Hiding pops the map list's page only; the parent gets its hints back.
    MapList->Display(0, FString(), 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Parent"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Parent"});
    EXPECT_EQ(Hints(), "A,Parent_A");
    // The second hide finds the parent on top, not a page of the map list, and so must pop
    // nothing.
    MapList->Display(0, FString(), 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Parent"}) << "another page on top stays";

    // Five players rule out Charlie with its limit of 4, and bExclude takes out the current map
    // Bravo, which leaves Alpha with 8.
    Show("Bravo", 1, 0, 5);
    EXPECT_EQ(Column(Selection(), 0), (std::vector<std::string>{"The ALPHA"})) << "5 players; Bravo left out";
    ListElement("P_MapSelection", "LST_Map")->Escape();
    EXPECT_EQ(Answers.Heard.back(), "cancelled");
}

TEST_F(ServerMapListTest, NoMapForTheTypeRaisesABoxAndShowsNothing)
{
    // The largest limit is 16, so 17 players leave no map. The box then stands directly on the
    // parent, without a selection page between them.
    Show("", 0, 0, 17);
    EXPECT_EQ(BoxText(), "0 NO MORE");
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Parent", "P_MsgBox"}));
}

TEST_F(ServerMapListTest, TheRotationLoadsUpperCasedMapsTheGameManagerListsAndGrowsToAtMost32)
{
    // Slots 0 and 4 survive: slot 1 names a map the manager does not list, slot 2 has no class
    // name and slot 3 is empty. A gap must be skipped and not end the loading, or ALPHA in slot 4
    // would be lost.
    Rotation->Maps[0] = "charlie";
    Rotation->GameType[0] = "Class7";
    Rotation->Maps[1] = "Unlisted";
    Rotation->GameType[1] = "Class7";
    Rotation->Maps[2] = "Alpha"; // no class name: dropped
    Rotation->Maps[4] = "alpha";
    Rotation->GameType[4] = "Class7";
    Show("Bravo", 0, 1);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_DedicatedMapList"}));
    EXPECT_EQ(RotationNames(), (std::vector<std::string>{"CHARLIE", "ALPHA"}));
    EXPECT_EQ(Column(RotationRows(), 0), (std::vector<std::string>{"The CHARLIE", "The ALPHA"}));
    EXPECT_EQ(Column(RotationRows(), 1), (std::vector<std::string>{"4", "8"}));
    EXPECT_EQ(Hints(), "X,LevelSetupMapList_X,B,LevelSetupMapList_B,Y,LevelSetupMapList_Y,A,LevelSetupMapList_A");
    // Display was given "Bravo", but a rotation with entries takes precedence over the chosen map.
    EXPECT_EQ(*MapList->GetCurrentMap(), std::string("CHARLIE")) << "the rotation's first";

    // X: the selection; A there appends and brings the rotation back.
    Key(2);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_MapSelection"}));
    // Row 1 of the selection is Bravo. It is appended in the manager's spelling; only maps loaded
    // from the server's rotation are turned to upper case.
    Selection()->m_nSelection = 1;
    ListElement("P_MapSelection", "LST_Map")->Click();
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_DedicatedMapList"}));
    EXPECT_EQ(RotationNames(), (std::vector<std::string>{"CHARLIE", "ALPHA", "Bravo"}));
    EXPECT_EQ(Column(RotationRows(), 1).back(), "16");
    // Escape on the selection brings the rotation back unchanged.
    Key(2);
    // Key 2 opened the selection in place of the rotation's page, so cancelling has to swap them
    // back and leave the three entries alone.
    ListElement("P_MapSelection", "LST_Map")->Escape();
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_DedicatedMapList"}));
    EXPECT_EQ(RotationNames().size(), 3u);

    // Fills the array directly from 3 entries up to the limit, without going through the
    // selection.
    while (MapList->m_aRotation.Num() < 32)
        MapList->m_aRotation.AddItem(new STMapInfo{FString("4"), FString("Charlie"), 7});
    Key(2);
    // This would be the 33rd map: the count stays at 32, and the rotation's page comes back
    // beneath the box.
    ListElement("P_MapSelection", "LST_Map")->Click();
    EXPECT_EQ(MapList->m_aRotation.Num(), 32);
    EXPECT_EQ(BoxText(), "0 FULL");
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_DedicatedMapList", "P_MsgBox"}));

    MapList->SaveMapList();
    ASSERT_EQ(Manager->Saved.size(), 1u);
    // A result of 0 from rfind with position 0 means the text starts that way, which spares
    // writing out all 32 names. It also shows that saving keeps the rotation's order.
    EXPECT_EQ(Manager->Saved[0].rfind("7: CHARLIE ALPHA Bravo Charlie", 0), 0u);
}

TEST_F(ServerMapListTest, RemovingSelectsTheSameRowOrTheOneBeforeIt)
{
    for (const char* Map : {"Alpha", "Bravo", "Charlie"})
    {
        // The first letter gives the slot: 'A' is 0, 'B' is 1 and 'C' is 2.
        const INT Slot = Map[0] - 'A';
        Rotation->Maps[Slot] = Map;
        Rotation->GameType[Slot] = "Class7";
    }
    Show("", 0, 1);
    // Key 3 removes the selected row. Taking out BRAVO at row 1 moves CHARLIE up into it, so row 1
    // stays selected; taking out CHARLIE leaves no row 1, and the selection falls back to 0.
    RotationRows()->m_nSelection = 1;
    Key(3);
    EXPECT_EQ(RotationNames(), (std::vector<std::string>{"ALPHA", "CHARLIE"}));
    EXPECT_EQ(RotationRows()->m_nSelection, 1);
    Key(3);
    EXPECT_EQ(RotationNames(), std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(RotationRows()->m_nSelection, 0) << "the last row went: the one before";
    RotationRows()->m_nSelection = -1;
    Key(3);
    EXPECT_EQ(RotationNames(), std::vector<std::string>{"ALPHA"}) << "no row selected";
    RotationRows()->m_nSelection = 0;
    Key(3);
    EXPECT_TRUE(RotationNames().empty());
    EXPECT_TRUE(RotationRows()->m_lstItems.empty());
    // Once more with nothing left: the key has to cope with an empty rotation.
    Key(3);

    // An empty rotation: its current map is the chosen one; accepting
    // raises box 32 and nothing is reported or saved.
    MapList->m_szCurrentMap = "Bravo";
    // With entries the rotation's first would be returned; empty, it falls back to m_szCurrentMap.
    EXPECT_EQ(*MapList->GetCurrentMap(), std::string("Bravo"));
    ListElement("P_DedicatedMapList", "LST_MapList")->Click();
    EXPECT_EQ(BoxText(), "32 NONE CHOSEN");
    EXPECT_TRUE(Answers.Heard.empty());
    MapList->SaveMapList();
    EXPECT_TRUE(Manager->Saved.empty());
}

TEST_F(ServerMapListTest, OnADedicatedServerTheListsShowEightRowsAndFindTheMapBeingPlayed)
{
    // This is the game manager's flag for running as a dedicated server, apart from the list's own
    // m_bDedicated, which chooses the page. It raises the visible rows from 5 to 8.
    Manager->bDedicatedServer = 1;
    // Ten maps are more than either row count, so the number of rows shown is the limit and not
    // the number of entries.
    Manager->Maps.clear();
    for (INT i = 0; i < 10; i++)
    {
        const std::string Name = "Map" + std::to_string(i);
        Manager->Maps.push_back({Name, 8});
        Rotation->Maps[i] = Name.c_str();
        Rotation->GameType[i] = "Class7";
    }
    // Written in lower case while the loaded entry is "MAP3", so the match must ignore case; it
    // selects row 3.
    Manager->PlayingMap = "map3";
    Show("", 0, 1);
    EXPECT_EQ(RotationRows()->m_nRowCount, 8);
    EXPECT_EQ(RotationRows()->m_nSelection, 3);
    EXPECT_EQ(Hints(), "X,LevelSetupMapList_X,B,LevelSetupMapList_B,Y,LevelSetupMapList_Y,A,LevelSetupMapList_A");
    // Moving off the map being played offers the jump.
    RotationRows()->m_nSelection = 4;
    // Writing m_nSelection runs no handler, so the focus event is sent by hand to renew the hints
    // for row 4.
    MapList->m_pDedicatedHandler->OnSetFocus(*ListElement("P_DedicatedMapList", "LST_MapList"));
    EXPECT_EQ(Hints(),
              "X,LevelSetupMapList_X,B,LevelSetupMapList_B,Y,LevelSetupMapList_Y,A,LevelSetupMapList_A_Jump");
    ListElement("P_DedicatedMapList", "LST_MapList")->Click();
    // The name is reported as the rotation holds it, in upper case after loading.
    EXPECT_EQ(Answers.Heard, std::vector<std::string>{"accepted 4 MAP4"});
    ListElement("P_DedicatedMapList", "LST_MapList")->Escape();
    EXPECT_EQ(Answers.Heard.back(), "cancelled");

    Manager->bDedicatedServer = 0;
    // The refresh asks for the server flag anew, so the row count changes without another Display.
    MapList->RefreshDedicatedServerMapList();
    EXPECT_EQ(RotationRows()->m_nRowCount, 5);
}

TEST_F(ServerMapListTest, TheHandlersWorkOnlyWhileTheMapListShows)
{
    Rotation->Maps[0] = "Alpha";
    Rotation->GameType[0] = "Class7";
    // Loads the rotation without Display, so there is one selected row to remove while the
    // handlers are still disabled.
    MapList->m_bDedicated = 1;
    MapList->LoadDedicatedServerMapList();
    // The handler's own code does not look at m_bEnabled; the flag matters to whoever passes it
    // events. Key 3 therefore removes the row here.
    MapList->m_pDedicatedHandler->OnKeyDown(*ListElement("P_DedicatedMapList", "LST_MapList"), (MNU_CWidget::TKey)3);
    EXPECT_EQ(MapList->m_aRotation.Num(), 0) << "called directly, the handler still works";
    EXPECT_FALSE(MapList->m_pDedicatedHandler->m_bEnabled);
    EXPECT_FALSE(MapList->m_pMapSelectionHandler->m_bEnabled);
    Show("", 0, 1);
    EXPECT_TRUE(MapList->m_pDedicatedHandler->m_bEnabled);
    MapList->Display(0, FString(), 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_FALSE(MapList->m_pMapSelectionHandler->m_bEnabled);
}

TEST_F(ServerMapListTest, NamesTranslateThroughTheCacheWithoutCase)
{
    // The cache is filled by asking for display names, so a file name cannot be found before its
    // display name has been produced.
    EXPECT_EQ(*MapList->GetMapFileName(FString("The ALPHA")), std::string("")) << "never produced";
    EXPECT_EQ(*MapList->GetMapDisplayName(FString("alpha")), std::string("The ALPHA"));
    EXPECT_EQ(*MapList->GetMapDisplayName(FString("ALPHA")), std::string("The ALPHA"));
    // The second spelling found the first one's entry and added none. The entry keeps the spelling
    // first asked for, which is why the file name below is "alpha".
    EXPECT_EQ(MapList->m_MapNames.Num(), 1);
    EXPECT_EQ(*MapList->GetMapFileName(FString("the alpha")), std::string("alpha"));
}

TEST_F(ServerMapListTest, TheSavedListsOfAKindBecomeTheServersRotation)
{
    // Slots are copied one to one, gaps included: "Docks" goes from slot 3 to slot 3, unlike
    // loading for the screen, which closes gaps.
    GGameOptions->m_aCoopMapList[0] = "Harbour";
    GGameOptions->m_aCoopMapList[3] = "Docks";
    GGameOptions->m_eCoopMapListGameType = 5;
    GGameOptions->m_aAdvMapList[0] = "Arena";
    GGameOptions->m_eAdvMapListGameType = 8;
    // Lies in a slot the saved list leaves empty, to show that loading replaces the whole rotation
    // and leaves no old entry behind.
    Rotation->Maps[5] = "Stale";
    MapList->LoadMapList(GAMEMODE_Cooperative);
    EXPECT_EQ(*Rotation->Maps[0], std::string("Harbour"));
    EXPECT_EQ(*Rotation->Maps[3], std::string("Docks"));
    EXPECT_EQ(*Rotation->Maps[5], std::string(""));
    // The class name is derived from the saved game type, so 5 becomes "Class5".
    EXPECT_EQ(*Rotation->GameType[3], std::string("Class5"));
    EXPECT_EQ(GGameOptions->m_eMapRotationGameType, 5);
    // A kind that is neither cooperative nor adversarial must leave the rotation as the last load
    // made it.
    MapList->LoadMapList(4);
    EXPECT_EQ(*Rotation->Maps[0], std::string("Harbour")) << "no such kind";
    MapList->LoadMapList(GAMEMODE_Adversarial);
    EXPECT_EQ(*Rotation->Maps[0], std::string("Arena"));
    EXPECT_EQ(GGameOptions->m_eMapRotationGameType, 8);
}

TEST_F(ServerMapListTest, ConstructionTakesTheLastChosenSession)
{
    // The settings are put in place before the construction, since the constructor takes its
    // starting values from them. The list made in SetUp is too early for this, hence a second one.
    g_sLastChosenSessionSettings.SetMapName(FString("Docks"));
    g_sLastChosenSessionSettings.m_eGameType = 6;
    GGameOptions->m_iMaxPlayers = 12;
    CServerUIMapListManager Fresh(g_pDisplayPageStack, g_pInputPageStack, CMenuScreenLookup::Package(2), Menus);
    EXPECT_EQ(*Fresh.m_szCurrentMap, std::string("Docks"));
    EXPECT_EQ(Fresh.m_eGameType, 6);
    EXPECT_EQ(Fresh.m_iMaxPlayers, 12);
    EXPECT_EQ(Fresh.m_bExclusiveDisplay, 1);
}

// Has no SetUp of its own, because each case below builds its own incomplete package and list.
class ServerMapListPackageTest : public SessionScreensTest
{
};

TEST_F(ServerMapListPackageTest, AMissingListOrHeaderIsReportedAndItsStepsDoNothing)
{
    struct Case
    {
        const char* Without;
        // Empty means that the missing element is not reported at all.
        std::string Reported;
        size_t Columns; // of the selection list
    };
    // Without the list there are no columns to count. Without the header of the player limits both
    // columns are still made, but the header is reported. Without the area of the columns a single
    // column remains, and nothing is logged.
    const Case Cases[] = {
        {"LST_Map", "LST_Map", 0},
        {"L_MapMaxPlayers", "L_MapMaxPlayers", 2},
        {"A_MapListColumns", "", 1},
    };
    for (const Case& C : Cases)
    {
        MNU_CPackage* Package = Multiplayer(C.Without);
        Load(Package);
        // Drops what loading logged, so that only lines from the constructor count as reports.
        Log.Lines.clear();
        CServerUIMapListManager MapList(g_pDisplayPageStack, g_pInputPageStack, Package, Menus);
        bool bReported = false;
        for (const std::string& Line : Log.Lines)
            bReported = bReported || (!C.Reported.empty() && Line.find(C.Reported) != std::string::npos);
        EXPECT_EQ(bReported, !C.Reported.empty()) << C.Without;
        if (MapList.m_pMapList)
            EXPECT_EQ(MapList.m_pMapList->m_lstColumns.size(), C.Columns) << C.Without;
        else
            EXPECT_EQ(C.Columns, 0u);
        FMapListAnswers Heard;
        // No parent page is given, so the stack holds one page if the list exists and stays empty
        // if it does not.
        MapList.Display(1, FString("Alpha"), 0, 7, 2, 0, nullptr, &Heard);
        // Called with no rotation loaded, and in the first case with no selection list either;
        // both calls must then do nothing.
        MapList.SelectCurrentMap();
        MapList.RemoveSelectedDedicatedServerMap();
        EXPECT_EQ(Names(g_pDisplayPageStack).size(), MapList.m_pMapList ? 1u : 0u) << C.Without;
        MapList.Display(0, FString(), 0, 0, 0, 0, nullptr, nullptr);
        // Takes the menus down by hand so that the next case can load a different package: unload,
        // detach from the master, release from the root set, and only then drop the pointer, which
        // the calls before it still need.
        Menus->Unload();
        Master->MenuInteraction = nullptr;
        Menus->RemoveFromRoot();
        Menus = nullptr;
        // Makes the lookup forget what it has reported, so that each case starts from the same
        // state.
        CMenuScreenLookup::ResetReports();
    }
}
