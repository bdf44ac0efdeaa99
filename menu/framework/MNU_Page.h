// A page: an area shown and driven as one screen, with a focused element
// that receives keys and handlers that hear of the page's life on a stack.
#pragma once

#include <vector>

#include "menu/framework/MNU_Area.h"

class MNU_CEventHandler;
class MNU_CFocusable;
class MNU_CPageHandler;

class MNU_CPage : public MNU_CArea
{
public:
    MNU_CFocusable* m_pFocusedElement = nullptr;
    std::vector<MNU_CPageHandler*> m_lstPageHandlers; // not owned

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitPage(this); }
    void Tick(FLOAT dt) override;
    TType GetType() const override { return PAGE; }

    void PushPageHandler(MNU_CPageHandler* handler) { m_lstPageHandlers.push_back(handler); }
    // Pushes the handler on every focusable element, in element order.
    void PushEventHandler(MNU_CEventHandler* handler);
    void Enter();
    void Exit();
    void Overlapped(MNU_CPage& other);
    void UnOverlapped(MNU_CPage& other);
    // To the focused element's widget; afterwards the focus follows the
    // selected element.
    void KeyDown(MNU_CWidget::TKey key);
    void KeyUp(MNU_CWidget::TKey key);

private:
    void RefreshFocus();
};
