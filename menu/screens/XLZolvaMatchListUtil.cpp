/*
 * Finds text widgets inside the area that a page's area instance shows, and formats seconds for
 * display. Clearing the server details runs that finder over a fixed list of names. Nothing is
 * cached between calls, so the page is searched afresh for each text.
 */
#include "menu/screens/XLZolvaMatchListUtil.h"

#include <string>

#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"

MNU_CText* MatchUtil_FindAreaText(MNU_CPage* Page, const char* Area, const char* Text)
{
    if (!Page)
        return nullptr;
    MNU_CElement* Instance = CMenuScreenLookup::FindElement(Page, Area);
    if (!Instance)
        return nullptr;
    MNU_CArea* Shown = nullptr;
    // The cast holds only for an AREAINST widget, so the type is checked first.
    if (Instance->m_pWidget && Instance->m_pWidget->GetType() == MNU_CWidget::AREAINST)
        Shown = static_cast<MNU_CAreaInstance*>(Instance->m_pWidget)->m_xLink.m_pArea;
    MNU_CElement* Found = Shown ? MNU_CUtil::FindElementInArea(Shown, Text) : nullptr;
    // A null Shown lands here too, so an instance without an area is reported like a missing text,
    // as in "A_MatchListServerInfo.L_ServerName".
    if (!Found || !Found->m_pWidget || Found->m_pWidget->GetType() != MNU_CWidget::TEXT)
    {
        const std::string Where = std::string(Area) + "." + Text;
        CMenuScreenLookup::ReportMissing(CMenuScreenLookup::SlotOf(Page), Page->m_szName, Where.c_str());
        return nullptr;
    }
    return static_cast<MNU_CText*>(Found->m_pWidget);
}

void MatchUtil_ClearServerDetails(MNU_CPackage* Package)
{
    static const char* const Details[] = {"L_ServerName",       "L_LevelValue",      "L_DedicatedValue",
                                          "L_OversizedValue",   "L_LockedTeamsValue", "L_PrefLangValue",
                                          "L_DifficultyValue",  "L_TimeLeftValue",   "L_VoiceActiveValue"};
    MNU_CPage* Page = Package ? CMenuScreenLookup::FindPage(Package, "P_MatchList") : nullptr;
    if (!Page)
        return;
    for (const char* Name : Details)
        if (MNU_CText* Text = MatchUtil_FindAreaText(Page, "A_MatchListServerInfo", Name))
            Text->m_strText.clear();
}

void MatchUtil_ConvertTimeToString(int Seconds, FString& Out)
{
    if (Seconds < 0)
        Seconds = 0;
    // 125 gives "2:05" and 3600 gives "60:00"; the clamp above keeps a minus sign out of both
    // parts.
    Out = FString::Printf("%i:%02i", Seconds / 60, Seconds % 60);
}
