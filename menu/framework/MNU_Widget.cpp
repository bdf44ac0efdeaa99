/*
 * Supplies the default behaviour of widgets: the bounding box is read from the state, and key
 * events go back to the focusable they came with.
 */
#include "menu/framework/MNU_Widget.h"

#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Util.h"

void MNU_CWidget::GetBoundingBox(MNU_CRect* r) const
{
    // The type test is what makes the cast below valid, as m_pState may hold another kind of
    // state.
    if (m_pState && MNU_CUtil::IsRectState(GetType()))
        *r = static_cast<const MNU_CRectState*>(m_pState)->m_xRect;
}

void MNU_CWidget::OnKeyDown(MNU_CFocusable* focusable, TKey key)
{
    focusable->KeyDown(key);
}

void MNU_CWidget::OnKeyUp(MNU_CFocusable* focusable, TKey key)
{
    focusable->KeyUp(key);
}
