// The on-screen keyboard's handlers: the pad's keys to its actions, and the
// first viewport's keyboard flag, set while the keyboard is the uncovered
// top page.
#pragma once

#include "menu/framework/MNU_Handler.h"

class MNU_CPageStack;
class VirtualKeyBoardManager;

class KvZolvaVKBInputHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    VirtualKeyBoardManager* m_pManager;

    KvZolvaVKBInputHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, VirtualKeyBoardManager* Manager)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pManager(Manager)
    {
    }
    // Accept: consumed.
    bool OnClick(MNU_CFocusable&) override;
    // Cancel: not consumed, so the page's other handlers hear it too.
    bool OnEscape(MNU_CFocusable&) override;
    // Y deletes, the shoulders switch pages, key 14 is the stick's new angle.
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key) override;
};

class KvZolvaVKBPageHandler : public MNU_CPageHandler
{
public:
    VirtualKeyBoardManager* m_pManager;

    explicit KvZolvaVKBPageHandler(VirtualKeyBoardManager* Manager) : m_pManager(Manager) {}
    bool OnEnter(MNU_CPage&) override;
    bool OnExit(MNU_CPage&) override;
    bool OnOverlapped(MNU_CPage&, MNU_CPage&) override;
    bool OnUnOverlapped(MNU_CPage&, MNU_CPage&) override;
};
