// The profile menu over the front end: the game manager's profiles listed
// with the current one selected, deleting down to none, and names typed on
// the keyboard that exist already or are new.
#include "core/XnLocalize.h"
#include "menu/screens/ProfileMenuManager.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

namespace
{
// Keeps its profiles in a list.
class UProfilesTestManager : public UScreensTestManager
{
    // Registers the class with the engine's object system; it needs the matching IMPLEMENT_CLASS
    // after the class.
    DECLARE_CLASS(UProfilesTestManager, UScreensTestManager, 0, Engine)
public:
    std::vector<std::string> Profiles;
    UProfilesTestManager() {}
    // Appends in stored order without clearing List, so row numbers in the menu equal indices into
    // Profiles.
    void GetProfileList(TArray<FString>& List) override
    {
        for (const auto& P : Profiles)
            List.AddItem(FString(P.c_str()));
    }
    // Does not look for an existing name, so a duplicate would be stored twice; the menu has to
    // ask first. The new profile also becomes the current one.
    UBOOL CreateProfile(const FString& Name) override
    {
        Profiles.push_back(*Name);
        m_szCurrentProfile = Name;
        return 1;
    }
    // Compares with case and returns 0 for an unknown name. The current profile's name is left as
    // it is, even when that profile goes.
    UBOOL DeleteProfile(const FString& Name) override
    {
        for (auto It = Profiles.begin(); It != Profiles.end(); ++It)
            if (*It == *Name)
            {
                // Erasing invalidates the iterator, so the function has to return before the loop
                // advances it.
                Profiles.erase(It);
                return 1;
            }
        return 0;
    }
};
IMPLEMENT_CLASS(UProfilesTestManager)

class ProfileMenuTest : public FrontEndScreensTest
{
protected:
    UProfilesTestManager* Game = nullptr;
    ProfileMenuManager* Profiles = nullptr;

    void SetUp() override
    {
        FrontEndScreensTest::SetUp();
        // The page and its list are added before the package is loaded, because the constructor
        // below is handed pages looked up by name.
        MNU_CPackage* Front = FrontEnd();
        menupages::AddPageOf(*Front, "P_Profiles", {"SL_Profiles"});
        Load(Front);
        Game = NewBareObject<UProfilesTestManager>("ProfilesGame");
        GGameManager = Game;
        // The last two arguments are the menu's own page and the page shown after login.
        Profiles = new ProfileMenuManager(g_pVKBManager, Menus, g_pDisplayPageStack, g_pInputPageStack,
                                          Page("P_Profiles"), Page("P_Main"));
    }
    void TearDown() override
    {
        // The menu holds pointers to the stacks, the keyboard manager and the menus, so it goes
        // before the base fixture takes its parts down.
        delete Profiles;
        FrontEndScreensTest::TearDown();
    }
    // Dereferences the lookup directly, so it may be called only while the loaded page has its
    // list.
    static MNU_CList& List() { return *CMenuScreenLookup::FindList(Page("P_Profiles"), "SL_Profiles"); }
    static int BoxId() { return g_pMsgBoxManager->GetCurrentMsgBox(); }
};
} // namespace

TEST_F(ProfileMenuTest, TheListShowsFourRowsWithTheCurrentProfileSelectedWhereverItIs)
{
    Game->Profiles = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
    // "five" finds "FIVE" at index 4, which lies below the four visible rows and matches without
    // case. An empty current name selects the first row.
    for (const auto& [Current, Selected] : {std::pair{"five", 4}, std::pair{"ONE", 0}, std::pair{"", 0}})
    {
        Game->m_szCurrentProfile = Current;
        Profiles->Display();
        EXPECT_EQ(List().m_lstItems.size(), 6u);
        EXPECT_EQ(List().m_nRowCount, 4);
        EXPECT_EQ(List().m_nSelection, Selected) << Current;
    }
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_Profiles");
}

TEST_F(ProfileMenuTest, DeletingTheLastProfileOpensTheKeyboardWithTheCreateBox)
{
    Game->Profiles = {"ONE", "TWO"};
    Profiles->Display();
    // Row 1 is "TWO". The list is rebuilt after the deletion, and its row count drops to the
    // single profile left.
    List().m_nSelection = 1;
    Profiles->DeleteSelectedProfile();
    EXPECT_EQ(Game->Profiles, std::vector<std::string>{"ONE"});
    EXPECT_EQ(List().m_nRowCount, 1);
    EXPECT_EQ(g_pVKBManager->m_pResultHandler, nullptr) << "not while profiles are left";
    List().m_nSelection = 0;
    Profiles->DeleteSelectedProfile();
    EXPECT_TRUE(Game->Profiles.empty());
    EXPECT_EQ(g_pVKBManager->m_pResultHandler, Profiles);
    // With no profile left, cancelling must not close the keyboard; compare the value 1 after a
    // name that exists, where there is a profile to go back to.
    EXPECT_EQ(g_pVKBManager->m_bCancelCloses, 0);
    EXPECT_STREQ(*g_pVKBManager->m_strText, ProfileMenuManager::DefaultName);
    EXPECT_EQ(BoxId(), 501);
}

TEST_F(ProfileMenuTest, ATypedNameThatExistsAsksThenReopensTheKeyboardWithIt)
{
    Game->Profiles = {"ONE"};
    Profiles->KeyBoardEntryAccepted(FString("ONE"));
    // An assertion, not an expectation: the accept that follows acts on whichever box is current,
    // so going on with the wrong one would mean nothing.
    ASSERT_EQ(BoxId(), 504);
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(g_pVKBManager->m_pResultHandler, Profiles);
    EXPECT_EQ(g_pVKBManager->m_bCancelCloses, 1);
    EXPECT_STREQ(*g_pVKBManager->m_strText, "ONE");

    // A new name is created: the stacks emptied, the after-login page shown.
    Show("P_Credits", true);
    // "P_Credits" is on the stacks at this point; its absence below shows that they were emptied
    // before "P_Main" was pushed.
    Profiles->KeyBoardEntryAccepted(FString("TWO"));
    EXPECT_EQ(Game->Profiles, (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
}

TEST_F(ProfileMenuTest, LoggingInShowsTheMainPageTheKeyboardOrTheListByTheProfilesThere)
{
    // (The keyboard has no page here: only its client is seen.)
    struct
    {
        std::vector<std::string> Profiles;
        const char* Current;
        std::vector<std::string> Pages; // the display stack, the box's page on top
        int Box;                        // 0: none
        bool Keyboard;
        // The flag stays 1 while the login still waits for a name or a choice, and is 0 once the
        // main page shows.
        int FlagAfter;
    } Cases[] = {
        {{"ONE", "TWO"}, "TWO", {"P_Main"}, 0, false, 0},
        {{}, "", {"P_MsgBox"}, 501, true, 1},
        {{"ONE", "TWO"}, "", {"P_Main", "P_Profiles", "P_MsgBox"}, 502, false, 1},
    };
    for (const auto& Case : Cases)
    {
        Game->Profiles = Case.Profiles;
        Game->m_szCurrentProfile = Case.Current;
        // Boxes are closed before the stacks are emptied, since an open box has its own page on
        // them.
        g_pMsgBoxManager->ClosePendingMsgBoxes();
        for (MNU_CPageStack* Stack : {g_pDisplayPageStack, g_pInputPageStack})
            while (Stack->Peek(false))
                Stack->Pop(true);
        // Reset by hand, because the second case leaves the handler set and the third would then
        // seem to have opened the keyboard.
        g_pVKBManager->m_pResultHandler = nullptr;
        Profiles->LoginUsingCurrentProfile(1);
        EXPECT_EQ(Names(g_pDisplayPageStack), Case.Pages) << Case.Box;
        EXPECT_EQ(Names(g_pInputPageStack).back(), Case.Pages.back()) << Case.Box;
        // BoxId is asked only when a box is open; 0 stands for none.
        EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox() ? BoxId() : 0, Case.Box);
        EXPECT_EQ(g_pVKBManager->m_pResultHandler == Profiles, Case.Keyboard) << Case.Box;
        EXPECT_EQ(Profiles->m_bLoginFromPressStart, Case.FlagAfter) << Case.Box;
        if (Case.Box == 502)
        {
            EXPECT_EQ(List().m_lstItems.size(), 2u);
        }
    }
    // A profile made on the keyboard then logs in: the flag clears.
    Game->Profiles.clear();
    Game->m_szCurrentProfile = "";
    Profiles->LoginUsingCurrentProfile(1);
    // The pages of the last case are still on the stack here, and creating the profile must clear
    // those as well as the flag.
    Profiles->KeyBoardEntryAccepted(FString("NEW"));
    EXPECT_EQ(Profiles->m_bLoginFromPressStart, 0);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
}
