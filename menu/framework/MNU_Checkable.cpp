/*
 * Adds a checked flag to focusables and notifies the widget when it changes. Checking a radio
 * button first clears the radio buttons linked to it, following neighbour links depth first. A
 * visited list passed through the recursion stops it from looping on rings of links.
 */
#include "menu/framework/MNU_Checkable.h"

#include <algorithm>

#include "menu/framework/MNU_Util.h"

INT MNU_CCheckable::GetStateIndex() const
{
    if (!m_bChecked)
        return MNU_CFocusable::GetStateIndex();
    // Pressed wins over selected, and selected over disabled.
    if (IsPressed())
        return 5;
    if (IsSelected())
        return 7;
    return IsEnabled() ? 4 : 6;
}

void MNU_CCheckable::SetChecked(bool checked)
{
    if ((m_bChecked != 0) == checked)
        return;
    m_bChecked = checked;
    NotifyWidget();
}

void MNU_CCheckable::Click()
{
    if (!IsEnabled())
        return;
    SetChecked(!m_bChecked);
    NotifyClick();
}

void MNU_CRadioable::Click()
{
    if (!IsEnabled() || m_bChecked)
        return;
    SetChecked(true);
    NotifyClick();
}

namespace
{
// The neighbour as a radio button not yet visited, or null.
MNU_CRadioable* NextRadio(MNU_CFocusable* from, INT direction, const std::vector<MNU_CRadioable*>& visited)
{
    MNU_CFocusable* n = from->m_apNeighbors[direction];
    if (!MNU_CUtil::IsRadioable(n))
        return nullptr;
    MNU_CRadioable* r = static_cast<MNU_CRadioable*>(n);
    return std::find(visited.begin(), visited.end(), r) == visited.end() ? r : nullptr;
}
} // namespace

void MNU_CRadioable::SetChecked(bool checked)
{
    if (checked)
    {
        // Starting the list with this button keeps a link back to it from clearing it.
        std::vector<MNU_CRadioable*> visited{this};
        for (INT d = UP; d <= RIGHT; d++)
            if (MNU_CRadioable* n = NextRadio(this, d, visited))
            {
                n->MNU_CCheckable::SetChecked(false);
                visited.push_back(n);
                n->UncheckNeighbors(visited);
            }
    }
    // Its own flag comes last, so the others are already clear when its widget is notified.
    MNU_CCheckable::SetChecked(checked);
}

void MNU_CRadioable::UncheckNeighbors(std::vector<MNU_CRadioable*>& visited)
{
    // In a ring A, B, C with A being checked, A clears B and B clears C; C's links lead only to
    // visited buttons, so the walk ends.
    for (INT d = UP; d <= RIGHT; d++)
        if (MNU_CRadioable* m = NextRadio(this, d, visited))
        {
            m->MNU_CCheckable::SetChecked(false);
            visited.push_back(m);
            for (INT e = UP; e <= RIGHT; e++)
                if (MNU_CRadioable* k = NextRadio(m, e, visited))
                {
                    k->MNU_CCheckable::SetChecked(false);
                    visited.push_back(k);
                    k->UncheckNeighbors(visited);
                }
        }
}
