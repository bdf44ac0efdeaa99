// The split-screen set-up's event handlers' base: one player's handler on
// one of its pages, reaching the set-up through the custom-missions
// manager. Every hook returns false, so the element's own key action runs
// after it.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CPackage;
class MNU_CPageStack;
class SplitScreenMenuManager;

class UCZolvaEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack; // not owned
    MNU_CPageStack* m_pInputStack;   // the first player's; not owned
    MNU_CPackage* m_pPackage;        // the set-up's pages; not owned
    INT m_iPlayer;                   // 1 or 2

    UCZolvaEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package, INT Player)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_iPlayer(Player)
    {
    }
    ~UCZolvaEventHandler() override {}

protected:
    // The set-up of g_pCustomMenuManager; null without one.
    static SplitScreenMenuManager* Manager();
};
