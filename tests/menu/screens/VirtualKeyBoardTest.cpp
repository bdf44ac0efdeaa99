// The on-screen keyboard over a keyboard package built in code: character
// pages from the localisation file, the stick's angle to a key, typing,
// deleting, page switches, accepting and cancelling, and the viewport's
// keyboard flag.
#include "core/XnLocalize.h"
#include "engine/XnViewport.h"
#include "menu/screens/VKBEventHandlers.h"
#include "menu/screens/VirtualKeyBoardManager.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

namespace
{
// Each of the two strings has 26 characters, exactly one page of keys.
const char* const Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const Lower = "abcdefghijklmnopqrstuvwxyz";

// Writes down what the keyboard reports, in order, so that a test sees which call came and also
// how often.
struct FVkbClient : KvZolvaVKBResultHandler
{
    std::vector<std::string> Heard;
    void KeyBoardEntryAccepted(const FString& Text) override { Heard.push_back(std::string("accepted ") + *Text); }
    void KeyBoardEntryCanceled() override { Heard.push_back("canceled"); }
};

class VirtualKeyBoardTest : public FrontEndScreensTest
{
protected:
    FVkbClient Client;

    // The front end with a keyboard package in slot 11 and the character
    // list given as VKBChars, VKBChars1, ...
    void LoadKeyboard(std::vector<std::string> Chars = {Upper, Lower})
    {
        // The first entry has no number and the next ones count from 1: two strings give VKBChars
        // and VKBChars1. The page names follow the same pattern.
        std::string Ini = "[VKB]\n";
        for (size_t i = 0; i < Chars.size(); i++)
            Ini += (i ? "VKBChars" + std::to_string(i) : std::string("VKBChars")) + "=" + Chars[i] + "\n";
        Ini += "[VKBPAGES]\nVKBPAGE=CAPITALS\nVKBPAGE1=SMALL\n";
        Put("VirtualKeyBoard.int", Ini);
        // The file's cached values are dropped, so that the load further down reads this text and
        // not one left by an earlier test.
        GConfig->Flush(1, "VirtualKeyBoard.int");
        MNU_CPackage* Keyboard = new MNU_CPackage("Keyboard");
        MNU_CPage* P = menupages::AddPage(*Keyboard, "P_VirtualKeyBoard");
        menupages::AddButton(*P, "B_Keys");
        // The key texts are named from "L_1" to "L_26", while the manager's array of keys starts
        // at 0, which is why KeyText subtracts one.
        for (int k = 1; k <= 26; k++)
            menupages::AddText(*P, ("L_" + std::to_string(k)).c_str());
        for (const char* Name : {"L_Title", "L_Text", "L_Accept", "L_TriggerLeft", "L_TriggerRight", "PH_Vid"})
            menupages::AddText(*P, Name);
        Menus = MakeObject<UKvZolvaInteractionMain>();
        // Rooted so that garbage collection does not take the object while the test uses it.
        Menus->AddToRoot();
        Menus->Master = Master;
        Master->MenuInteraction = Menus;
        MNU_CPackage* Shared = new MNU_CPackage("Shared");
        menupages::AddMsgBoxPage(*Shared);
        menupages::AddOptionsPage(*Shared);
        // The keyboard's slot is 11, so twelve entries are needed, and the slots not filled below
        // stay null. All packages must be in place before Load looks for their pages.
        g_pMenuPackages.assign(12, nullptr);
        g_pMenuPackages[0] = Shared;
        g_pMenuPackages[2] = FrontEnd();
        g_pMenuPackages[11] = Keyboard;
        Menus->Load();
        Loaded = true;
        ASSERT_TRUE(g_pVKBManager && g_pVKBManager->m_pPage);
    }
    VirtualKeyBoardManager& Vkb() { return *g_pVKBManager; }
    MNU_CPage* KeyPage() { return Vkb().m_pPage; }
    std::string KeyText(int k) { return Vkb().m_pKeys[k - 1]->m_strText; }
    std::string Entry() { return Vkb().m_pEntry->m_strText; }
    std::string Side(const char* Name) { return CMenuScreenLookup::FindText(KeyPage(), Name)->m_strText; }
    // By default Escape closes the keyboard by itself and the text holds at most eight characters.
    // The title is the same for every test.
    void Open(int CancelCloses = 1, int Max = 8)
    {
        Vkb().Display(FString("NEW PROFILE"), &Client, CancelCloses, Max);
    }
    // The stick at that angle (-1 at rest), as the pad reports it.
    void Stick(FLOAT Angle) { Menus->ProcessKeyEvent((EInputKey)0xFF, IST_Axis, Angle); }
    // Points at a key and presses A. The stick stays at that angle afterwards, so a test that
    // wants to accept has to put it at rest first.
    void Type(FLOAT Angle)
    {
        Stick(Angle);
        Key(0);
    }
    // Returned by reference so that a test can empty the list. The cast relies on the engine's
    // audio being the test's own class.
    std::vector<std::string>& Sounds() { return static_cast<UMenuTestAudio*>(Engine->Audio)->Calls; }
};
} // namespace

TEST_F(VirtualKeyBoardTest, FiftyTwoCharactersMakeTwoPagesThatWrapBothWays)
{
    LoadKeyboard();
    // 52 characters divided by 26 keys make two pages.
    EXPECT_EQ(Vkb().m_nPageCount, 2);
    Open();
    EXPECT_EQ(KeyText(1), "A");
    EXPECT_EQ(KeyText(26), "Z");
    EXPECT_EQ(Side("L_TriggerLeft"), "SMALL") << "previous of page 0 is the last page";
    EXPECT_EQ(Side("L_TriggerRight"), "SMALL");
    // The switch wraps at both ends: previous goes from page 0 to 1, and next goes from 1 back to
    // 0.
    Key(10); // previous from page 0
    EXPECT_EQ(Vkb().m_nCurrentPage, 1);
    EXPECT_EQ(KeyText(1), "a");
    Key(11); // next from the last
    EXPECT_EQ(Vkb().m_nCurrentPage, 0);
    EXPECT_EQ(KeyText(26), "Z");
}

TEST_F(VirtualKeyBoardTest, WithoutAFullPageTheKeysStayEmptyAndSwitchingDoesNothing)
{
    LoadKeyboard({"ABCDEFGHIJKLMNOPQRSTUVWXY"}); // 25 characters
    // Only full pages count: 25 characters are one short of 26, so there is no page at all, and
    // the keys are left without text.
    EXPECT_EQ(Vkb().m_nPageCount, 0);
    Open();
    EXPECT_EQ(KeyText(1), "");
    Key(11);
    Key(10);
    EXPECT_EQ(Vkb().m_nCurrentPage, 0);
    EXPECT_EQ(KeyText(1), "");
    // A pointed empty key types nothing that could be accepted.
    Type(10.0f);
    EXPECT_EQ(Entry(), "");
}

TEST_F(VirtualKeyBoardTest, TheStickPointsKeysByItsAngle)
{
    LoadKeyboard();
    Open();
    struct
    {
        FLOAT Angle;
        INT Frame;
        // Each key covers 360 / 26, about 13.85 degrees, rounded up: 10 gives 0.72 and so key 1,
        // 350 gives 25.3 and so key 26, and 180 gives exactly 13, which still belongs to key 13.
        // An angle of 0 points at no key, yet only the stick at rest shows the accept text.
        bool AcceptShown;
    } Cases[] = {{10.0f, 1, false}, {350.0f, 26, false}, {0.0f, 0, false}, {-1.0f, 0, true}, {180.0f, 13, false}};
    for (const auto& Case : Cases)
    {
        Stick(Case.Angle);
        EXPECT_EQ(KeyPage()->GetCurrentFrame(), Case.Frame) << Case.Angle;
        EXPECT_EQ(Vkb().m_pAccept->m_bVisible != 0, Case.AcceptShown) << Case.Angle;
    }
    // The last case left the page on frame 13. The frame duration is in milliseconds and the
    // page's time in seconds, hence the division by 1000.
    EXPECT_EQ(KeyPage()->m_fTime, 13 * KeyPage()->m_nFrameDuration / 1000.0f);
    Stick(-1.0f);
    EXPECT_EQ(KeyPage()->m_fTime, 0.0f);
    EXPECT_EQ(Vkb().m_nPointedKey, -1);

    // One focus sound per key entered, none for moves within its sector.
    Sounds().clear();
    Stick(20.0f); // key 2
    Stick(25.0f); // still key 2
    EXPECT_EQ(Sounds().size(), 1u);
    Stick(30.0f); // key 3
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(VirtualKeyBoardTest, TypingReplacesAPresetThenStopsAtTheMaximumUntilADeletion)
{
    LoadKeyboard();
    Open();
    Vkb().SetText(FString("AB"));
    EXPECT_EQ(Entry(), "AB");
    Type(10.0f); // A
    EXPECT_EQ(Entry(), "A") << "the first key replaces the preset";
    Type(20.0f); // B
    EXPECT_EQ(Entry(), "AB");

    Open();
    // Ten characters against a maximum of eight. On a full text the key is ignored even though it
    // is the first after a preset, so the length limit comes before the replacing.
    Vkb().SetText(FString("ABCDEFGHIJ"));
    EXPECT_EQ(Entry(), "ABCDEFGH") << "cut to the maximum";
    Type(30.0f);
    EXPECT_EQ(Entry(), "ABCDEFGH") << "full: typing ignored";
    // The deletion makes room for one character and also ends the preset, so the next key is added
    // to "ABCDEFG" instead of replacing it.
    Key(3); // delete
    EXPECT_EQ(Entry(), "ABCDEFG");
    Type(30.0f); // C
    EXPECT_EQ(Entry(), "ABCDEFGC") << "after a deletion typing appends";
}

TEST_F(VirtualKeyBoardTest, AcceptAtTheCentreNeedsATextAndThenCallsTheClientOnce)
{
    LoadKeyboard();
    Show("P_Main", true);
    const auto Before = Names(g_pDisplayPageStack);
    Open();
    Stick(-1.0f);
    // With the stick at rest, A accepts instead of typing. The entry is still empty, so a message
    // box opens and the client hears nothing.
    Key(0);
    ASSERT_TRUE(g_pMsgBoxManager->CurrentMsgBox());
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Id, 0);
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Title, FString(Localize("P_VirtualKeyBoard", "VKBEMPTY_T", "PregameMenus")));
    EXPECT_TRUE(Client.Heard.empty());
    g_pMsgBoxManager->MsgBoxAccept();
    // Closing the box returns to the keyboard, which is still open for another try.
    ASSERT_EQ(Names(g_pDisplayPageStack).back(), "P_VirtualKeyBoard");

    Type(10.0f);
    Stick(-1.0f);
    Key(0);
    EXPECT_EQ(Client.Heard, std::vector<std::string>{"accepted A"});
    EXPECT_EQ(Names(g_pDisplayPageStack), Before) << "one page popped";
    EXPECT_EQ(Names(g_pInputPageStack), Before);
    // The client is let go once it has been told, so nothing later can call it through the closed
    // keyboard.
    EXPECT_EQ(Vkb().m_pResultHandler, nullptr);
}

TEST_F(VirtualKeyBoardTest, EscapeClosesOrAsksTheClientByTheCancelFlag)
{
    LoadKeyboard();
    Show("P_Main", true);
    const auto Before = Names(g_pDisplayPageStack);
    // With the flag at 1 the keyboard closes without telling the client. With 0 it tells the
    // client and stays open.
    Open(1);
    Key(1);
    EXPECT_TRUE(Client.Heard.empty());
    EXPECT_EQ(Names(g_pDisplayPageStack), Before);

    Open(0);
    Key(1);
    EXPECT_EQ(Client.Heard, std::vector<std::string>{"canceled"});
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_VirtualKeyBoard") << "the client decides";
}

TEST_F(VirtualKeyBoardTest, TheViewportFlagIsSetWhileTheKeyboardIsTheUncoveredTopPage)
{
    LoadKeyboard();
    Show("P_Main", true);
    EXPECT_EQ(Viewport->bVirtualKeyboard, 0);
    Open();
    EXPECT_EQ(Viewport->bVirtualKeyboard, 1);
    Show("P_Credits", false);
    EXPECT_EQ(Viewport->bVirtualKeyboard, 0) << "covered";
    // Both stacks are popped because the covering page was put on both. The flag has to come back
    // without the keyboard being opened again.
    g_pDisplayPageStack->Pop(false);
    g_pInputPageStack->Pop(false);
    EXPECT_EQ(Viewport->bVirtualKeyboard, 1) << "uncovered";
    Key(1);
    EXPECT_EQ(Viewport->bVirtualKeyboard, 0) << "closed";
}
