// The campaign page's handler: the three difficulty buttons' focus, click,
// key Y and escape go to the campaign manager; it consumes nothing.
#pragma once

#include "menu/framework/MNU_Handler.h"

class CampaignMenuManager;

class KvCampaignButtonHandler : public MNU_CEventHandler
{
public:
    CampaignMenuManager* m_pManager;

    explicit KvCampaignButtonHandler(CampaignMenuManager* Manager) : m_pManager(Manager) {}
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
    // Key Y resets the button's campaign.
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};
