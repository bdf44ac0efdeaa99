/*
 * Passes ticks, stack events and keys on from a page to its handlers and widgets. Stack events are
 * offered to the page handlers through MNU_DispatchHandlers, with the page itself as argument.
 * Keys bypass those handlers: they go to the widget of the focused element, and RefreshFocus then
 * brings m_pFocusedElement in line with the selection.
 */
#include "menu/framework/MNU_Page.h"

#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_Util.h"

void MNU_CPage::Tick(FLOAT dt)
{
    // The area takes this dt first, so OnTick runs after it.
    MNU_CArea::Tick(dt);
    MNU_DispatchHandlers(m_lstPageHandlers, [this, dt](MNU_CPageHandler& h) { return h.OnTick(*this, dt); });
}

void MNU_CPage::PushEventHandler(MNU_CEventHandler* handler)
{
    // IsFocusable goes by widget type, and the downcast relies on it.
    for (MNU_CElement* element : m_lstElements)
        if (MNU_CUtil::IsFocusable(element))
            static_cast<MNU_CFocusable*>(element)->PushEventHandler(handler);
}

void MNU_CPage::Enter()
{
    MNU_DispatchHandlers(m_lstPageHandlers, [this](MNU_CPageHandler& h) { return h.OnEnter(*this); });
}

void MNU_CPage::Exit()
{
    MNU_DispatchHandlers(m_lstPageHandlers, [this](MNU_CPageHandler& h) { return h.OnExit(*this); });
}

void MNU_CPage::Overlapped(MNU_CPage& other)
{
    MNU_DispatchHandlers(m_lstPageHandlers, [this, &other](MNU_CPageHandler& h) { return h.OnOverlapped(*this, other); });
}

void MNU_CPage::UnOverlapped(MNU_CPage& other)
{
    MNU_DispatchHandlers(m_lstPageHandlers, [this, &other](MNU_CPageHandler& h) { return h.OnUnOverlapped(*this, other); });
}

void MNU_CPage::KeyDown(MNU_CWidget::TKey key)
{
    // With no focused element, or one without a widget, the key is dropped.
    if (!m_pFocusedElement || !m_pFocusedElement->m_pWidget)
        return;
    m_pFocusedElement->m_pWidget->OnKeyDown(m_pFocusedElement, key);
    RefreshFocus();
}

void MNU_CPage::KeyUp(MNU_CWidget::TKey key)
{
    if (!m_pFocusedElement || !m_pFocusedElement->m_pWidget)
        return;
    m_pFocusedElement->m_pWidget->OnKeyUp(m_pFocusedElement, key);
    RefreshFocus();
}

// The first selected focusable in element order wins. If none is selected, the old focus stays
// instead of becoming null.
void MNU_CPage::RefreshFocus()
{
    for (MNU_CElement* element : m_lstElements)
        if (MNU_CUtil::IsFocusable(element) && static_cast<MNU_CFocusable*>(element)->IsSelected())
        {
            m_pFocusedElement = static_cast<MNU_CFocusable*>(element);
            return;
        }
}
