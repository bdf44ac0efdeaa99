/*
 * Turns events on the campaign page's buttons into calls on the campaign manager. Each event first
 * maps the element's name to a difficulty and is dropped when there is none; escape needs no such
 * mapping and cancels from any element.
 */
#include "menu/screens/CampaignMenuHandlers.h"

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/CampaignMenuManager.h"

namespace
{
constexpr MNU_CWidget::TKey CampaignKeyY = (MNU_CWidget::TKey)3;

// The difficulty a button stands for; none for another element.
EMissionDifficulty CampaignDifficultyOf(const MNU_CFocusable& Element)
{
    // The position plus one is the difficulty, so "B_VETERAN" at index 1 gives 2. Callers use the
    // result as a condition, which relies on MISSION_None being zero.
    const char* const Names[3] = {"B_RECRUIT", "B_VETERAN", "B_ELITE"};
    for (INT i = 0; i < 3; i++)
        if (appStrcmp(Element.m_szName, Names[i]) == 0)
            return (EMissionDifficulty)(i + 1);
    return MISSION_None;
}
} // namespace

bool KvCampaignButtonHandler::OnSetFocus(MNU_CFocusable& Element)
{
    if (const EMissionDifficulty D = CampaignDifficultyOf(Element))
        m_pManager->BTNGetsFocus(D);
    return false;
}

bool KvCampaignButtonHandler::OnClick(MNU_CFocusable& Element)
{
    if (const EMissionDifficulty D = CampaignDifficultyOf(Element))
        m_pManager->BTNAcceptPressed(D);
    return false;
}

bool KvCampaignButtonHandler::OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key)
{
    if (Key == CampaignKeyY)
        if (const EMissionDifficulty D = CampaignDifficultyOf(Element))
            m_pManager->BTNResetPressed(D);
    return false;
}

bool KvCampaignButtonHandler::OnEscape(MNU_CFocusable&)
{
    m_pManager->BTNCancelPressed();
    return false;
}
