// The special features' handlers: the main page's section buttons and the
// list page's list, each forwarding to its manager.
#pragma once

#include "menu/framework/MNU_Handler.h"

class SpecialFeatureMenuManager;

// "B_previews" shows the previews, "B_cinematics" the movies; escape
// leaves the screen.
class SpecialFeatureEventHandler : public MNU_CEventHandler
{
public:
    SpecialFeatureMenuManager* m_pManager;

    explicit SpecialFeatureEventHandler(SpecialFeatureMenuManager* Manager) : m_pManager(Manager) {}
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// The list: focus, choice and escape.
class SpecialFeatureListBoxHandler : public MNU_CEventHandler
{
public:
    SpecialFeatureMenuManager* m_pManager;

    explicit SpecialFeatureListBoxHandler(SpecialFeatureMenuManager* Manager) : m_pManager(Manager) {}
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};
