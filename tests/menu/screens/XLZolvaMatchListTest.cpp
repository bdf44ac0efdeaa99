// The match lists' helpers and the network error text.
#include "menu/screens/XLErrorCodes.h"
#include "menu/screens/XLZolvaMatchListUtil.h"
#include "tests/menu/screens/LobbyFixture.h"

namespace
{
// "P_MatchList" with its server-details area; Without names a text it lacks.
MNU_CPackage* MatchListPackage(const char* Without = nullptr)
{
    // The package goes to the caller, which has to delete it. Nothing here puts it into
    // g_pMenuPackages.
    MNU_CPackage* P = new MNU_CPackage("Matches");
    MNU_CPage* Page = menupages::AddPageOf(*P, "P_MatchList", {"LST_Matches"});
    MNU_CArea* Details = new MNU_CArea;
    Details->SetName("A_Details");
    // Without is compared as a std::string, by content and not by pointer, so any literal with the
    // same letters leaves that text out.
    for (const char* T : {"L_ServerName", "L_LevelValue", "L_DedicatedValue", "L_OversizedValue",
                          "L_LockedTeamsValue", "L_PrefLangValue", "L_DifficultyValue", "L_TimeLeftValue",
                          "L_VoiceActiveValue"})
        if (!Without || std::string(T) != Without)
            menupages::AddText(*Details, T);
    // The package lists the area itself, while the page only reaches it through the link of the
    // area instance A_MatchListServerInfo. This is why the log names a text as
    // "A_MatchListServerInfo.L_TimeLeftValue".
    P->m_lstAreas.push_back(Details);
    static_cast<MNU_CAreaInstance*>(menupages::AddAreaElement(*Page, "A_MatchListServerInfo")->m_pWidget)
        ->m_xLink.m_pArea = Details;
    return P;
}
} // namespace

TEST(MatchListUtil, SecondsReadAsMinutesAndTwoDigitSeconds)
{
    // Negative times read as zero, and minutes never roll over into hours: 3725 = 62 * 60 + 5
    // gives "62:05".
    const std::pair<int, const char*> Cases[] = {{-5, "0:00"}, {0, "0:00"},    {59, "0:59"},
                                                 {60, "1:00"}, {600, "10:00"}, {3725, "62:05"}};
    for (const auto& [Seconds, Text] : Cases)
    {
        // Starts with text in it, so a conversion that appended to Out would fail.
        FString Out("old");
        MatchUtil_ConvertTimeToString(Seconds, Out);
        EXPECT_STREQ(*Out, Text) << Seconds;
    }
}

TEST_F(LobbyTest, TheErrorTextIsTheSameForEveryCode)
{
    // Only the WSAEACCES entry carries the expected text; an entry picked by code could return
    // "down" and fail.
    Put("XBoxLive.int", "[WinsockErrors]\nWSAEACCES=The network refused access.\nWSAENETDOWN=down\n");
    GConfig->Flush(1, "XBoxLive.int");
    for (long Code : {0L, -1L, 12L, (long)0x8033000A})
        EXPECT_STREQ(*GetErrorMessage(Code, 1), "The network refused access.") << Code;
}

TEST_F(LobbyTest, ClearingTheServerDetailsEmptiesTheTextsThereAre)
{
    for (const char* Without : {(const char*)nullptr, "L_TimeLeftValue"})
    {
        MNU_CPackage* P = MatchListPackage(Without);
        // Slot 2 is what the log line below calls "Menu package 2".
        g_pMenuPackages[2] = P;
        MNU_CPage* Page = CMenuScreenLookup::FindPage(P, "P_MatchList");
        MNU_CArea* Details = static_cast<MNU_CAreaInstance*>(MNU_CUtil::FindElementInArea(Page, "A_MatchListServerInfo")
                                                                 ->m_pWidget)
                                 ->m_xLink.m_pArea;
        MatchUtil_ClearServerDetails(P);
        for (MNU_CElement* E : Details->m_lstElements)
            EXPECT_EQ(static_cast<MNU_CText*>(E->m_pWidget)->m_strText, "") << E->m_szName;
        delete P;
        // The slot must not keep pointing at the deleted package.
        g_pMenuPackages[2] = nullptr;
    }
    // One line for both passes: the complete package logs nothing, and the missing text is
    // reported once while the others are still cleared.
    EXPECT_EQ(Log.Lines, std::vector<std::string>{
                             "Menu package 2: page \"P_MatchList\" has no element \"A_MatchListServerInfo.L_TimeLeftValue\""});
    // No page, no package: nothing.
    MNU_CPackage Empty("Empty");
    MatchUtil_ClearServerDetails(&Empty);
    MatchUtil_ClearServerDetails(nullptr);
}
