// The card's profile list: a pick, the back key and key X (create).
#pragma once

#include "menu/framework/MNU_Handler.h"

class MCProfileMenuManager;
class MNU_CPageStack;

class MCProfileListEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MCProfileMenuManager* m_pManager;

    MCProfileListEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MCProfileMenuManager* Manager)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pManager(Manager)
    {
    }
    bool OnClick(MNU_CFocusable&) override;
    bool OnEscape(MNU_CFocusable&) override;
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key) override;
};
