// The memory-card message screen on the front end's shared page over a card
// of the card stand-in, driven by a clock of menu ticks: the save flow's
// timing, the card checks, failures and re-checks, the load flow, and the
// answers to the buttons.
#include "console/host/MemoryCardHost.h"
#include "core/XnLocalize.h"
#include "menu/screens/MCProfileMenuManager.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "platform/UPSX2McManager.h"
#include "tests/fixtures/HostTree.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

namespace
{
using M = MemoryCardMenuManager;

// Runs the message screen over a card kept in a temporary host folder. The flow's state, delay,
// slot and buffer are statics or singletons, so they are reset on both sides of a test. The flow
// moves only when the shared page is ticked, and it judges the card by its cached state, so a test
// that changes the card calls Refresh before going on.
class MemoryCardMenuTest : public FrontEndScreensTest
{
protected:
    // Top is the temporary folder removed at the end; CardDir inside it holds the contents of the
    // card in slot 0.
    fs::path Top, CardDir;

    void SetUp() override
    {
        FrontEndScreensTest::SetUp();
        // The text has a %d so that a test can check the number put into it.
        Put("MemoryCard.int", "[P_MemoryCard]\nMCMESSAGE_INSUFFICIENTSPACE=%d KB NEEDED\n");
        GConfig->Flush(1, "MemoryCard.int");
        McHostReset();
        Top = MakeTempDir("mcmenu");
        CardDir = Top / "card";
        ASSERT_TRUE(McHostInsert(0, CardDir.c_str()));
        McHostFormat(0, true);
        MemoryCardManager::Create();
        gMcManager->Init(nullptr);
        // The manager is a singleton, so a state or running flow left by an earlier test would
        // carry over.
        Mc().state = 0;
        Mc().active = 0;
        M::ClearSlotInfo();
        // The slot the save tests write to and then look up in SlotState and SlotProfileName.
        M::iCurSlot = 2;
        // Has to be set before Load, so that the list page can be found in package 11.
        Slot11 = ProfilePackage();
        Load(FrontEnd());
        Manager->m_szCurrentProfile = "ALPHA";
        Show("P_Main", true);
        // Comes last, so that each test starts with the formatted card already in the cached
        // state.
        Refresh();
    }
    void TearDown() override
    {
        Mc().state = 0;
        Mc().active = 0;
        M::ClearSlotInfo();
        // The buffer is left over from the last save or load; the pointer is cleared too, so that
        // it cannot be freed twice.
        delete[] M::pLastSaveBuffer;
        M::pLastSaveBuffer = nullptr;
        FrontEndScreensTest::TearDown();
        // The host lets go of the card before its folder is deleted.
        McHostReset();
        fs::remove_all(Top);
    }
    static MemoryCardManager& Mc() { return *MemoryCardManager::mMemoryCardManager; }
    // The card's state cached anew, as the page handler's polling does.
    static void Refresh()
    {
        // One poll need not be enough for a change to show, so the check and the wait are repeated
        // many times.
        for (int i = 0; i < 60; i++)
        {
            gMcManager->CheckStatus();
            gMcManager->WaitStatus(1);
        }
    }
    static MNU_CPage* Box() { return CMenuScreenLookup::FindPage(0, "P_MsgBox"); }
    // One menu tick of the shared page.
    static void Tick(int Count = 1)
    {
        for (int i = 0; i < Count; i++)
            Box()->Tick(0.0f);
    }
    // Ticks until the state is reached (at most Limit ticks); the ticks taken.
    static int TickUntil(int State, int Limit = 400)
    {
        // The state is looked at after each tick, so the tick that changes it is counted. A state
        // never reached gives -1, which also fails the tests that only ask for more than 0.
        for (int i = 1; i <= Limit; i++)
        {
            Tick();
            if (Mc().state == State)
                return i;
        }
        return -1;
    }
    static std::string Message() { return g_pMemoryCardMenuManager->m_pMessage->m_strText; }
    static std::string Shown(const char* Key) { return Localize("P_MemoryCard", Key, "MemoryCard"); }
    // A button counts only when it is both visible and enabled; one of the two alone could not be
    // pressed.
    static bool Showing(MNU_CFocusable* B) { return B->m_bVisible && B->IsEnabled(); }
    static std::string Buttons()
    {
        // OK and CANCEL bring a trailing space and OKALONE does not, hence expected texts such as
        // "OK CANCEL ".
        const M& Menu = *g_pMemoryCardMenuManager;
        return std::string(Showing(Menu.m_pOK) ? "OK " : "") + (Showing(Menu.m_pCancel) ? "CANCEL " : "") +
               (Showing(Menu.m_pOKAlone) ? "OKALONE" : "");
    }
    // The profile list page and its information area.
    static MNU_CPackage* ProfilePackage()
    {
        MNU_CPackage* P = new MNU_CPackage("Profiles");
        menupages::AddPageOf(*P, "P_memorycard", {"SL_Profiles"});
        MNU_CArea* Info = new MNU_CArea;
        Info->SetName("A_profile_info");
        menupages::AddText(*Info, "L_namevalue");
        menupages::AddText(*Info, "L_onlinevalue");
        P->m_lstAreas.push_back(Info);
        return P;
    }
    static MNU_CList& List()
    {
        return *CMenuScreenLookup::FindList(CMenuScreenLookup::FindPage(11, "P_memorycard"), "SL_Profiles");
    }
    static std::string InfoText(const char* Name)
    {
        // The texts belong to an area of the package and not to the page, so the area is searched
        // by name.
        for (MNU_CArea* A : g_pMenuPackages[11]->m_lstAreas)
            if (std::string(A->m_szName) == "A_profile_info")
                for (MNU_CElement* E : A->m_lstElements)
                    if (std::string(E->m_szName) == Name)
                        return static_cast<MNU_CText*>(E->m_pWidget)->m_strText;
        // Differs from an empty text, so a missing element is not taken for a blank one.
        return "?";
    }
    // A card holding the save directory and its files.
    static void MakeGameData() { ASSERT_TRUE(M::CreateGameData()); }
};
} // namespace

TEST_F(MemoryCardMenuTest, ASaveWaitsItsDelayThenSavesStraightAwayOnACardWithTheDirectory)
{
    MakeGameData();
    // Too little free space for a new directory: it must not matter with the
    // directory there.
    McHostSetCapacity(0, 8000);
    // 8000 less the free clusters is what the card already uses, so the new capacity leaves
    // exactly 100 free, far below the 493 a new directory needs. The sum holds only because the
    // capacity was set to 8000 just before.
    McHostSetCapacity(0, 8000 - McHostFreeClusters(0) + 100);
    Refresh();
    M::StartFlow(M::MC_SAVE_CHECKING_INFO);
    // StartFlow puts up the message and the page itself; no tick has run yet.
    EXPECT_EQ(Message(), Shown("MCMESSAGE_CHECKING"));
    EXPECT_EQ(Buttons(), "");
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_MsgBox");
    // A delay of N takes N + 2 ticks to run out: 62 for the starting 60, and further down 52 for
    // 50 and 7 for 5.
    EXPECT_EQ(TickUntil(M::MC_SAVE_CHECKING), 62);
    Tick();
    EXPECT_EQ(Mc().state, M::MC_SAVE_SAVING);
    EXPECT_EQ(M::iDisplayDelay, 5);
    EXPECT_GT(TickUntil(M::MC_SAVE_SAVESUCCESSFUL), 0);
    // TickUntil stops on the tick that sets the state; the state's message and buttons appear on
    // the next one.
    Tick();
    EXPECT_EQ(Message(), Shown("MCMESSAGE_SAVESUCCESSFUL"));
    EXPECT_EQ(Buttons(), "OKALONE");
    // The key pressed below goes to the focused element, so the lone OK must have the focus.
    EXPECT_EQ(Box()->m_pFocusedElement, g_pMemoryCardMenuManager->m_pOKAlone);
    EXPECT_EQ(M::SlotState[2], 1);
    EXPECT_STREQ(*M::SlotProfileName[2], "ALPHA");

    // OK finishes: flag cleared, the page gone, the main page on top.
    Key(0);
    EXPECT_EQ(Mc().active, 0);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_Main");
    EXPECT_EQ(Names(g_pInputPageStack).back(), "P_Main");
    const auto Pages = Names(g_pDisplayPageStack);
    // Looking at the top alone would miss a copy of the page left further down the stack.
    EXPECT_EQ(std::count(Pages.begin(), Pages.end(), "P_MsgBox"), 0);
}

TEST_F(MemoryCardMenuTest, WithoutTheDirectoryASaveNeedsFourHundredNinetyThreeFreeClusters)
{
    McHostSetCapacity(0, 8000);
    // What the formatted card takes up by itself; adding the wanted free clusters to it gives the
    // capacity for each case.
    const int Used = 8000 - McHostFreeClusters(0);
    // The two sides of the limit: 492 free clusters are too few and 493 are just enough.
    for (const auto& [Free, Next] : {std::pair{492, (int)M::MC_SAVE_INSUFFICIENT}, std::pair{493, (int)M::MC_SAVE_SAVING}})
    {
        McHostSetCapacity(0, Used + Free);
        Refresh();
        M::StartFlow(M::MC_SAVE_CHECKING_INFO);
        // Set after StartFlow, which puts its own delay in place. With -1 the wait is over on the
        // first tick, and the second one does the check.
        M::iDisplayDelay = -1;
        Tick(2);
        EXPECT_EQ(Mc().state, Next) << Free;
        if (Next == M::MC_SAVE_INSUFFICIENT)
        {
            Tick();
            // The number is the whole need and not the shortfall, which is a single cluster here.
            EXPECT_EQ(Message(), "493 KB NEEDED");
            EXPECT_EQ(Buttons(), "OKALONE");
        }
    }
}

TEST_F(MemoryCardMenuTest, AnUnformattedCardIsFormattedOnOKAndCancellingTwiceStartsTheChecksOver)
{
    // Takes the format off the card that SetUp prepared.
    McHostFormat(0, false);
    Refresh();
    M::StartFlow(M::MC_SAVE_CHECKING_INFO);
    M::iDisplayDelay = -1;
    // One tick ends the wait, one finds the card unformatted and one shows the question.
    Tick(3);
    ASSERT_EQ(Mc().state, M::MC_SAVE_NOTFORMAT);
    EXPECT_EQ(Message(), Shown("MCMESSAGE_NOTFORMAT"));
    EXPECT_EQ(Buttons(), "OK CANCEL ");

    // Cancel, then cancel the warning: the checks run again after their
    // delay and ask again.
    g_pMemoryCardMenuManager->ButtonClicked("B_CANCEL");
    Tick();
    EXPECT_EQ(Message(), Shown("MCMESSAGE_CANCELFORMAT"));
    EXPECT_EQ(Buttons(), "OK CANCEL ");
    // The second cancel does not end the flow but leads back to the first check, with a delay of
    // 50 instead of the starting 60.
    g_pMemoryCardMenuManager->ButtonClicked("B_CANCEL");
    EXPECT_EQ(Mc().state, M::MC_SAVE_CHECKING_INFO);
    EXPECT_EQ(TickUntil(M::MC_SAVE_CHECKING), 52);
    EXPECT_EQ(Message(), Shown("MCMESSAGE_CHECKING"));
    Tick();
    EXPECT_EQ(Mc().state, M::MC_SAVE_NOTFORMAT);

    // OK formats after five ticks; the success shows on 42 ticks, then the
    // save goes on without asking again.
    g_pMemoryCardMenuManager->ButtonClicked("B_OK");
    EXPECT_EQ(Mc().state, M::MC_SAVE_FORMATTING);
    EXPECT_EQ(TickUntil(M::MC_SAVE_FORMAT_SUCCESSFUL), 7);
    // Still the old text, as the new state's message waits for the next tick.
    EXPECT_EQ(Message(), Shown("MCMESSAGE_FORMATTING"));
    int Shows = 0;
    // The bound of 100 ends the loop if the flow never leaves this state.
    while (Mc().state == M::MC_SAVE_FORMAT_SUCCESSFUL && Shows < 100)
    {
        Tick();
        // Counts just the ticks on which the success text is really up, since the state changes
        // before its message does.
        Shows += Message() == Shown("MCMESSAGE_FORMATSUCCESSFUL");
    }
    EXPECT_EQ(Shows, 42);
    // The flow goes from the format straight to saving and does not pass through the card checks a
    // second time.
    EXPECT_EQ(Mc().state, M::MC_SAVE_SAVING);
    EXPECT_EQ(M::iDisplayDelay, 5);
    for (int i = 0; i < 40 && Mc().state != M::MC_SAVE_SAVESUCCESSFUL; i++)
    {
        Tick();
        // Checked on every tick, because a return to the format question might last only briefly
        // and be missed at the end.
        EXPECT_NE(Mc().state, M::MC_SAVE_NOTFORMAT);
    }
    EXPECT_EQ(Mc().state, M::MC_SAVE_SAVESUCCESSFUL);
    EXPECT_EQ(M::SlotState[2], 1) << "saved on the formatted card";
}

TEST_F(MemoryCardMenuTest, AFailedSaveTellsACardErrorFromAFailedWriteAndTheRecheckFindsDamage)
{
    MakeGameData();
    Refresh();
    struct
    {
        bool Removed;
        const char* Key;
        int State;
    } Cases[] = {{true, "MCMESSAGE_CARDERROR", M::MC_SAVE_FAILED_CARD_ERROR},
                 {false, "MCMESSAGE_SAVEFAILED", M::MC_SAVE_FAILED}};
    for (const auto& Case : Cases)
    {
        // The first case pulls the card out, so each round puts it back.
        ASSERT_TRUE(McHostInsert(0, CardDir.c_str()));
        // Writes fail in both cases; whether the card is still there decides which of the two
        // errors is told.
        McHostFailWrites(0, 0);
        Refresh();
        // Starts at the saving step, so that the checks before it cannot catch the missing card
        // first.
        M::StartFlow(M::MC_SAVE_SAVING);
        if (Case.Removed)
            McHostRemove(0);
        M::iDisplayDelay = 40; // long enough for the polling to see the card gone
        EXPECT_GT(TickUntil(M::MC_SAVE_FAILED_BEGIN), 0) << Case.Key;
        // Both failures pass through the same first state; one tick sorts them apart and the next
        // shows the message.
        Tick(2);
        EXPECT_EQ(Mc().state, Case.State) << Case.Key;
        EXPECT_EQ(Message(), Shown(Case.Key));
        EXPECT_EQ(Buttons(), "OKALONE");
    }
    // Clears the failing writes as well, after which the card has to be inserted, formatted and
    // given its directory again.
    McHostReset();
    ASSERT_TRUE(McHostInsert(0, CardDir.c_str()));
    McHostFormat(0, true);
    MakeGameData();

    // Acknowledged, the card is checked again; a damaged index there (a
    // byte flipped under its checksum) asks whether to go on.
    const fs::path Index = CardDir / "files" / "BESLES-00042" / "BESLES-00042";
    std::string Bytes = ReadFile(Index);
    // Confirms that this is the index at its full size, so that byte 5 lies inside it.
    ASSERT_EQ(Bytes.size(), (size_t)M::INDEX_SIZE);
    // An exclusive or with a value other than zero always changes the byte, whatever it held.
    Bytes[5] ^= 0x21;
    WriteFile(Index, Bytes);
    Refresh();
    // False means the click was not consumed: the flow goes on with a new check instead of ending.
    EXPECT_FALSE(g_pMemoryCardMenuManager->ButtonClicked("B_OKALONE"));
    EXPECT_EQ(Mc().state, M::MC_CHECKING_REFRESHING);
    EXPECT_EQ(M::iDisplayDelay, 50);
    EXPECT_GT(TickUntil(M::MC_SAVE_CORRUPT_DATA), 0);
    Tick();
    // The flow is still running, as it waits for an answer to the question.
    EXPECT_EQ(Mc().active, 1);
    EXPECT_EQ(Message(), Shown("MCMESSAGE_CHECKING_DATA_ERROR"));
    EXPECT_EQ(Buttons(), "OK CANCEL ");
}

TEST_F(MemoryCardMenuTest, ButtonsAnswerByStateAndOnlyTheEndOfTheFlowIsConsumed)
{
    struct
    {
        int State;
        const char* Button;
        int Next;
        int Delay; // -1: unchanged
        int Active;
        // Ending the flow and consuming the click are separate: OK on corrupt data clears the flag
        // and still returns false.
        bool Consumed;
    } Cases[] = {
        {M::MC_SAVE_NOTFORMAT, "B_OK", M::MC_SAVE_FORMATTING, 5, 1, false},
        {M::MC_SAVE_NOTFORMAT, "B_CANCEL", M::MC_SAVE_CANCEL_FORMAT, -1, 1, false},
        {M::MC_SAVE_NOTFORMAT, "B_OKALONE", M::MC_SAVE_NOTFORMAT, -1, 1, false},
        {M::MC_SAVE_CANCEL_FORMAT, "B_CANCEL", M::MC_SAVE_CHECKING_INFO, 50, 1, false},
        {M::MC_SAVE_CONTINUE_WITHOUT_SAVING, "B_CANCEL", M::MC_SAVE_CONTINUE_WITHOUT_SAVING, 50, 1, false},
        {M::MC_SAVE_CONTINUE_WITHOUT_SAVING, "B_OK", M::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1, 0, true},
        {M::MC_SAVE_OVERWRITE, "B_OK", M::MC_SAVE_OVERWRITING, -1, 1, false},
        {M::MC_SAVE_OVERWRITESUCCESSFUL, "B_OKALONE", M::MC_SAVE_OVERWRITESUCCESSFUL, -1, 0, true},
        {M::MC_LOAD_NO_DATA, "B_OKALONE", M::MC_LOAD_NO_DATA, -1, 0, false},
        {M::MC_SAVE_CORRUPT_DATA, "B_OK", M::MC_SAVE_CORRUPT_DATA, -1, 0, false},
        {M::MC_SAVE_CORRUPT_DATA, "B_CANCEL", M::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1, 1, false},
        {M::MC_SAVE_SAVING, "B_OK", M::MC_SAVE_SAVING, -1, 1, false},
        // Back to the list ends the flow: the flag is cleared, so the next
        // tick does not raise the message again over the list.
        {M::MC_LOAD_FAILED_NO_CARD, "B_OKALONE", M::MC_LOAD_FAILED_NO_CARD, -1, 0, false},
        {M::MC_CHECKING_NOCARD, "B_OKALONE", M::MC_CHECKING_NOCARD, -1, 0, false},
    };
    for (const auto& Case : Cases)
    {
        // The state is set by hand and no tick runs, so the row shows what the button alone does.
        Mc().state = Case.State;
        Mc().active = 1;
        // None of the answers sets 7, so finding it afterwards proves that the delay was left
        // alone.
        M::iDisplayDelay = 7;
        EXPECT_EQ(g_pMemoryCardMenuManager->ButtonClicked(Case.Button), Case.Consumed) << Case.State << Case.Button;
        EXPECT_EQ(Mc().state, Case.Next) << Case.State << Case.Button;
        EXPECT_EQ(M::iDisplayDelay, Case.Delay < 0 ? 7 : Case.Delay) << Case.State << Case.Button;
        EXPECT_EQ(Mc().active, Case.Active) << Case.State << Case.Button;
    }
    // Operate state 0 is the choosing of a profile, and acknowledging the message then leads back
    // to the list.
    g_pMCProfileMenuManager->SetOperateState(0);
    Mc().state = M::MC_LOAD_FAILED_NO_CARD;
    Mc().active = 1;
    g_pMemoryCardMenuManager->Update(M::MC_LOAD_FAILED_NO_CARD);
    g_pMemoryCardMenuManager->ButtonClicked("B_OKALONE");
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_memorycard") << "the list shown again";
    // A flow still marked active would put the message page on top again during these ticks.
    Tick(3);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_memorycard") << "not raised again";
}

// The list's read without a card leaves the card's state at the no-card
// message after it is acknowledged; a later box of the box manager on the
// same page (here an empty name's) keeps its buttons: OK closes that box
// alone, the card's back to the list does not run again (it would close the
// shared page under the box, and the box's close the page beneath).
TEST_F(MemoryCardMenuTest, AnotherBoxOnTheSharedPageKeepsItsButtonsFromTheCardsState)
{
    McHostRemove(0);
    Refresh();
    MCProfileMenuManager& P = *g_pMCProfileMenuManager;
    P.SetOperateState(2);
    EXPECT_FALSE(P.GetProfileInfoFromMC());
    P.Display();
    // The list's read sets the no-card state without starting a flow, so the page is raised here
    // by hand.
    g_pMemoryCardMenuManager->Update(M::MC_CHECKING_NOCARD);
    Key(0);
    ASSERT_EQ(Names(g_pDisplayPageStack).back(), "P_memorycard") << "acknowledged: back to the list";
    // The state stays after the flow has ended, and this is what could make the next box's buttons
    // act for the card.
    ASSERT_EQ(Mc().state, M::MC_CHECKING_NOCARD);

    Show("P_Credits", true);
    g_pMsgBoxManager->DisplayMsgBox(0, FString("NO NAME"), FString("ENTER A NAME"), KvZolvaMessageBoxManager::MSGBOX_Accept,
                                    0, nullptr, FString(), FString(), 0, 0);
    ASSERT_EQ(Names(g_pDisplayPageStack).back(), "P_MsgBox");
    // The same key as before on the same page, but this time the button belongs to the box
    // manager.
    Key(0);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_Credits") << "only the box's page closed";
    EXPECT_EQ(Names(g_pInputPageStack).back(), "P_Credits");
}

TEST_F(MemoryCardMenuTest, UpdatePutsTheSharedPageBackOnTopOnlyWhenCovered)
{
    M::StartFlow(M::MC_SAVE_OVERWRITE);
    const size_t Depth = g_pDisplayPageStack->m_lstPages.size();
    g_pMemoryCardMenuManager->Update(M::MC_SAVE_OVERWRITE);
    // The page is already on top, so an update must not push it a second time.
    EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), Depth);
    Show("P_Credits", false);
    g_pMemoryCardMenuManager->Update(M::MC_SAVE_OVERWRITE);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_MsgBox");
    // Both stacks matter: drawn on top but missing from the input stack, the page would get no
    // keys.
    EXPECT_EQ(Names(g_pInputPageStack).back(), "P_MsgBox");
    EXPECT_EQ(Buttons(), "OK CANCEL ");
}

TEST_F(MemoryCardMenuTest, ALoadChosenFromTheListGivesBackTheSlotsProgress)
{
    MakeGameData();
    // Three different values, so that a mix-up between the campaigns would show.
    Manager->m_aCampaignProgress[0] = 7;
    Manager->m_aCampaignProgress[1] = 4;
    Manager->m_aCampaignProgress[2] = 9;
    ASSERT_TRUE(M::SaveGameData(2));
    // The answer runs the other way from SaveGameData's: false is the good result here.
    ASSERT_FALSE(M::RefreshSlotInfo());
    // Comes after the refresh, which fills the slot fields. The card holds 4 for this campaign, so
    // the outcome also shows that the load takes progress from these fields and not from the file.
    M::SlotPlayerCampaign1[2] = 300; // out of a byte's range: that byte stays
    Refresh();
    // Both operate states load the slot, but 1 leaves the campaign progress alone and only 0 gives
    // it back.
    for (int Operate : {1, 0})
    {
        g_pMCProfileMenuManager->SetOperateState(Operate);
        // Reset for each round, so that whatever differs from 1 afterwards came from the load.
        Manager->m_aCampaignProgress[0] = Manager->m_aCampaignProgress[1] = Manager->m_aCampaignProgress[2] = 1;
        M::StartFlow(M::MC_LOAD_CHECKING);
        ASSERT_GT(TickUntil(M::MC_LOAD_SUCCESSFUL), 0) << Operate;
        EXPECT_EQ(M::iLastSaveSize, (INT)M::SLOT_FILE_SIZE);
        const std::vector<int> Progress(Manager->m_aCampaignProgress, Manager->m_aCampaignProgress + 3);
        // Campaigns 0 and 2 come back as 7 and 9; campaign 1 keeps its 1, because 300 is over the
        // 255 a byte can hold.
        const std::vector<int> Expected = Operate == 0 ? std::vector<int>{7, 1, 9} : std::vector<int>{1, 1, 1};
        EXPECT_EQ(Progress, Expected) << Operate;
        Tick(60);
        EXPECT_EQ(Mc().active, 0) << "the flow ends after its delay";
    }
}

TEST_F(MemoryCardMenuTest, TheListShowsTheCardsTenSlotsWithTheUsedOnesFilledIn)
{
    MakeGameData();
    for (int Slot : {2, 7})
    {
        // A save stores the current profile's name, so the name changes along with the slot.
        Manager->m_szCurrentProfile = Slot == 2 ? "ALPHA" : "BRAVO";
        M::iCurSlot = Slot;
        ASSERT_TRUE(M::SaveGameData(Slot));
        ASSERT_FALSE(M::RefreshSlotInfo());
    }
    Refresh();
    MCProfileMenuManager& P = *g_pMCProfileMenuManager;
    ASSERT_TRUE(P.GetProfileInfoFromMC());
    // There is one entry for each slot, used or not, so a row's number is also its slot's number.
    ASSERT_EQ(g_Profiles.Num(), 10);
    P.Display();
    MNU_CList& L = List();
    ASSERT_EQ(L.m_lstItems.size(), 10u);
    for (int Row = 0; Row < 10; Row++)
    {
        const std::string Name = L.m_lstItems[Row].m_lstColumns[0].m_strText;
        if (Row == 2 || Row == 7)
        {
            EXPECT_EQ(Name, Row == 2 ? "ALPHA" : "BRAVO");
            EXPECT_EQ(L.m_lstItems[Row].m_lstColumns[1].m_strText, *M::SlotTimePlayed[Row]);
            EXPECT_EQ(L.m_lstItems[Row].m_lstColumns[2].m_strText, *M::SlotSaveDate[Row]);
            EXPECT_FALSE(L.m_lstItems[Row].m_lstColumns[2].m_strText.empty());
        }
        else
            EXPECT_EQ(Name, "EMPTY") << Row;
    }
    EXPECT_EQ(L.m_nSelection, 0);
    // Not the number of items, which is ten.
    EXPECT_EQ(L.m_nRowCount, 4);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_memorycard");

    // The information area follows the selection on every tick.
    L.m_nSelection = 7;
    // Changing the selection does nothing by itself; the page's tick copies the row's details into
    // the area.
    CMenuScreenLookup::FindPage(11, "P_memorycard")->Tick(0.0f);
    EXPECT_EQ(InfoText("L_namevalue"), "BRAVO");
    EXPECT_EQ(InfoText("L_onlinevalue"), *M::SlotSaveDate[7]);
}

TEST_F(MemoryCardMenuTest, WithoutACardTheListIsEmptyUnderTheNoCardMessage)
{
    McHostRemove(0);
    Refresh();
    // The read fails, yet the ten entries are still made, so the list can be shown with empty
    // rows.
    EXPECT_FALSE(g_pMCProfileMenuManager->GetProfileInfoFromMC());
    ASSERT_EQ(g_Profiles.Num(), 10);
    g_pMCProfileMenuManager->Display();
    for (const auto& Item : List().m_lstItems)
        EXPECT_EQ(Item.m_lstColumns[0].m_strText, "EMPTY");
    EXPECT_EQ(Mc().state, M::MC_CHECKING_NOCARD);
    // The message is set but no flow is running, so ticks alone do not raise it over the list.
    EXPECT_EQ(Mc().active, 0);
    EXPECT_EQ(Message(), Shown("MCMESSAGE_NOCARD"));
}

TEST_F(MemoryCardMenuTest, APickStartsTheFlowTheOperateStateAsks)
{
    MakeGameData();
    M::iCurSlot = 3;
    ASSERT_TRUE(M::SaveGameData(3));
    Refresh();
    MCProfileMenuManager& P = *g_pMCProfileMenuManager;
    struct
    {
        int Operate;
        int Row;
        // Saving onto used row 3 asks about overwriting, and onto empty row 4 starts the checks.
        // Loading works from row 3 and does nothing on row 4.
        int State; // -1: nothing started
    } Cases[] = {{2, 3, M::MC_SAVE_OVERWRITE},  {2, 4, M::MC_SAVE_CHECKING_INFO}, {1, 3, M::MC_LOAD_CHECKING},
                 {1, 4, -1},                    {0, 4, -1},                       {0, 3, M::MC_LOAD_CHECKING},
                 {2, -1, -1},                   {2, 10, -1}};
    for (const auto& Case : Cases)
    {
        P.SetOperateState(Case.Operate);
        ASSERT_TRUE(P.GetProfileInfoFromMC());
        // Without this entry row 10 would not exist in the list; with it, the limit of ten slots
        // is what turns the pick down.
        if (Case.Row >= 10)
            new (g_Profiles) stProfileInfo(); // an eleventh row
        P.Display();
        // 99 is no state the cases expect, and slot 5 is none of the rows picked, so both show
        // whether the pick changed anything.
        Mc().state = 99;
        Mc().active = 0;
        M::iCurSlot = 5;
        List().m_nSelection = Case.Row;
        P.ProfileListBoxAccept();
        if (Case.State < 0)
        {
            EXPECT_EQ(Mc().state, 99) << Case.Operate << " " << Case.Row;
            EXPECT_EQ(Mc().active, 0);
            // An empty row within the ten slots starts nothing either, but its effect on the
            // current slot is not checked.
            if (Case.Row < 0 || Case.Row >= 10)
            {
                EXPECT_EQ(M::iCurSlot, 5) << "a row outside the slots is not taken";
            }
            continue;
        }
        EXPECT_EQ(Mc().state, Case.State) << Case.Operate << " " << Case.Row;
        EXPECT_EQ(Mc().active, 1);
        EXPECT_EQ(M::iDisplayDelay, 60);
        EXPECT_EQ(M::iCurSlot, Case.Row);
        // The message shows on top; choosing a profile puts the main page
        // beneath it.
        const auto OnTop = Names(g_pDisplayPageStack);
        // Guards the look at the page below the top, which would otherwise index before the start
        // of a shorter list.
        ASSERT_GE(OnTop.size(), 2u);
        EXPECT_EQ(OnTop.back(), "P_MsgBox");
        EXPECT_EQ(Names(g_pInputPageStack).back(), "P_MsgBox");
        if (Case.Operate == 0)
        {
            EXPECT_EQ(OnTop[OnTop.size() - 2], "P_Main");
            EXPECT_STREQ(*Manager->m_szCurrentProfile, "ALPHA");
        }
        if (Case.State == M::MC_SAVE_OVERWRITE)
        {
            EXPECT_EQ(Message(), Shown("MCMESSAGE_OVERWRITE"));
        }
        // Ends the message screen before the next case displays the list and starts its own flow.
        g_pMemoryCardMenuManager->Destroy();
    }

    // A row without a name raises box 506.
    P.SetOperateState(2);
    P.Display();
    // Row 1 is an empty slot and reads "EMPTY", which counts as a name; only a blank first column
    // raises the box.
    List().SetItemColumn(1, 0, "");
    List().m_nSelection = 1;
    P.ProfileListBoxAccept();
    // Stops the test here if no box is up, as the next line reads through the pointer.
    ASSERT_TRUE(g_pMsgBoxManager->CurrentMsgBox());
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Id, 506);
}
