/*
 * Keeps the flags of a focusable element and passes changes and input on. Flag changes reach the
 * widget through NotifyWidget; focus, click, escape and key events reach the event handlers
 * through MNU_DispatchHandlers. ChangeFocus walks the neighbour links and then uses KillFocus and
 * SetFocus to hand the focus over.
 */
#include "menu/framework/MNU_Focusable.h"

#include <algorithm>

#include "menu/framework/MNU_Handler.h"

void MNU_CFocusable::NotifyWidget()
{
    if (m_pWidget)
        m_pWidget->OnChangeState(this);
}

void MNU_CFocusable::SetFlag(BYTE flag, bool on)
{
    if (((m_nFlags & flag) != 0) == on)
        return;
    // Enabled alone is 2; turning FLAG_Selected on gives 2 | 8 = 10, and turning it off gives 2
    // again.
    m_nFlags = on ? (BYTE)(m_nFlags | flag) : (BYTE)(m_nFlags & ~flag);
    NotifyWidget();
}

// Pressed outranks selected, and both outrank the enabled bit: flags 14 give STATE_Pressed, flags
// 8 give STATE_Selected.
INT MNU_CFocusable::GetStateIndex() const
{
    if (IsPressed())
        return STATE_Pressed;
    if (IsSelected())
        return STATE_Selected;
    return IsEnabled() ? STATE_Enabled : STATE_Disabled;
}

void MNU_CFocusable::SetFocus()
{
    if (!IsEnabled())
        return;
    // Also when it has the focus already: the widget and handlers hear again.
    m_nFlags |= FLAG_Selected;
    NotifyWidget();
    MNU_DispatchHandlers(m_lstEventHandlers, [this](MNU_CEventHandler& h) { return h.OnSetFocus(*this); });
}

void MNU_CFocusable::KillFocus()
{
    // There is no enabled test as in SetFocus, so a focusable disabled while it has the focus can
    // still lose it.
    m_nFlags &= (BYTE)~FLAG_Selected;
    NotifyWidget();
    MNU_DispatchHandlers(m_lstEventHandlers, [this](MNU_CEventHandler& h) { return h.OnKillFocus(*this); });
}

void MNU_CFocusable::Click()
{
    if (IsEnabled())
        MNU_DispatchHandlers(m_lstEventHandlers, [this](MNU_CEventHandler& h) { return h.OnClick(*this); });
}

void MNU_CFocusable::Escape()
{
    if (IsEnabled())
        MNU_DispatchHandlers(m_lstEventHandlers, [this](MNU_CEventHandler& h) { return h.OnEscape(*this); });
}

void MNU_CFocusable::KeyDown(MNU_CWidget::TKey key)
{
    // Keys reach the handlers whatever the flags, while Click and Escape need FLAG_Enabled.
    MNU_DispatchHandlers(m_lstEventHandlers, [this, key](MNU_CEventHandler& h) { return h.OnKeyDown(*this, key); });
}

void MNU_CFocusable::KeyUp(MNU_CWidget::TKey key)
{
    MNU_DispatchHandlers(m_lstEventHandlers, [this, key](MNU_CEventHandler& h) { return h.OnKeyUp(*this, key); });
}

void MNU_CFocusable::NotifyClick()
{
    // Sends the same event as Click, but from a disabled focusable too.
    MNU_DispatchHandlers(m_lstEventHandlers, [this](MNU_CEventHandler& h) { return h.OnClick(*this); });
}

void MNU_CFocusable::SetSelected(bool selected)
{
    // Changes the flag and tells the widget; unlike SetFocus it sends the handlers no event.
    if (IsEnabled())
        SetFlag(FLAG_Selected, selected);
}

void MNU_CFocusable::SetPressed(bool pressed)
{
    if (IsEnabled())
        SetFlag(FLAG_Pressed, pressed);
}

void MNU_CFocusable::Enable(bool enabled)
{
    SetFlag(FLAG_Enabled, enabled);
}

MNU_CFocusable* MNU_CFocusable::ChangeFocus(TDirection direction)
{
    // Disabled neighbours are skipped in the same direction; the walk ends
    // without a change where it meets a focusable it has passed already.
    std::vector<MNU_CFocusable*> visited{this};
    // If the right neighbour B of A is disabled and leads on to C, the focus goes from A to C. If
    // B leads back to A, A keeps it and no event is sent.
    MNU_CFocusable* p = m_apNeighbors[direction];
    while (p && !p->IsEnabled())
    {
        if (std::find(visited.begin(), visited.end(), p) != visited.end())
            return this;
        visited.push_back(p);
        p = p->m_apNeighbors[direction];
    }
    if (!p || p == this)
        return this;
    KillFocus();
    p->SetFocus();
    return p;
}

void MNU_CFocusable::ReleaseNeighborTags()
{
    // Swapping with a temporary string gives the memory back, which clear() need not do.
    for (std::string& tag : m_astrNeighborTags)
        std::string().swap(tag);
}
