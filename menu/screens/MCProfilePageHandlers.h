// Keeps the card's profile list's information area on the selected row.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MCProfileMenuManager;

class MCProfilePageHandler : public MNU_CPageHandler
{
public:
    MCProfileMenuManager* m_pManager;

    explicit MCProfilePageHandler(MCProfileMenuManager* Manager) : m_pManager(Manager) {}
    bool OnEnter(MNU_CPage&) override { return true; }
    bool OnExit(MNU_CPage&) override { return true; }
    bool OnTick(MNU_CPage&, FLOAT) override;
};
