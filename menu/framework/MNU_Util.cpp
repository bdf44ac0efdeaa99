#include "menu/framework/MNU_Util.h"

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"

bool MNU_CUtil::IsRectState(MNU_CWidget::TType type)
{
    return type == MNU_CWidget::IMAGE || type == MNU_CWidget::MOVIE || type == MNU_CWidget::TEXT ||
           type == MNU_CWidget::PLACEHOLDER;
}

bool MNU_CUtil::IsFocusable(const MNU_CElement* element)
{
    if (!element || !element->m_pWidget)
        return false;
    switch (element->m_pWidget->GetType())
    {
    case MNU_CWidget::BUTTONINST:
    case MNU_CWidget::CHECKBOXINST:
    case MNU_CWidget::RADIOBUTTONINST:
    case MNU_CWidget::EDIT:
    case MNU_CWidget::LIST:
        return true;
    default:
        return false;
    }
}

bool MNU_CUtil::IsRadioable(const MNU_CElement* element)
{
    return element && element->m_pWidget && element->m_pWidget->GetType() == MNU_CWidget::RADIOBUTTONINST;
}

void MNU_CUtil::GetAreaBoundingBox(MNU_CRect& r, const MNU_CArea& area)
{
    r = MNU_CRect{};
    for (const MNU_CElement* element : area.m_lstElements)
    {
        if (!element->m_pWidget)
            continue;
        MNU_CRect b;
        element->m_pWidget->GetBoundingBox(&b);
        r.Union(b);
    }
}

void MNU_CUtil::SelectDefaultElement(MNU_CPage* page)
{
    page->m_pFocusedElement = nullptr;
    MNU_CFocusable* firstEnabled = nullptr;
    for (MNU_CElement* element : page->m_lstElements)
    {
        if (!IsFocusable(element))
            continue;
        MNU_CFocusable* f = static_cast<MNU_CFocusable*>(element);
        if (!f->IsEnabled())
            continue;
        if (!firstEnabled)
            firstEnabled = f;
        if (f->IsDefault())
        {
            page->m_pFocusedElement = f;
            break;
        }
    }
    if (!page->m_pFocusedElement)
        page->m_pFocusedElement = firstEnabled;
    MNU_CFocusable* focused = page->m_pFocusedElement;
    if (!focused)
        return;
    for (MNU_CElement* element : page->m_lstElements)
        if (element != focused && IsFocusable(element))
        {
            MNU_CFocusable* f = static_cast<MNU_CFocusable*>(element);
            if (f->IsSelected() && f->IsEnabled())
                f->KillFocus();
        }
    focused->SetFocus();
}

void MNU_CUtil::ResolveNeighbors(MNU_CPage* page)
{
    for (MNU_CElement* element : page->m_lstElements)
    {
        if (!IsFocusable(element))
            continue;
        MNU_CFocusable* f = static_cast<MNU_CFocusable*>(element);
        for (INT d = MNU_CFocusable::UP; d <= MNU_CFocusable::RIGHT; d++)
        {
            // Only a focusable counts as a neighbour.
            f->m_apNeighbors[d] = nullptr;
            if (f->m_astrNeighborTags[d].empty())
                continue;
            for (MNU_CElement* other : page->m_lstElements)
                if (appStricmp(other->m_szName, f->m_astrNeighborTags[d].c_str()) == 0)
                {
                    if (IsFocusable(other))
                        f->m_apNeighbors[d] = static_cast<MNU_CFocusable*>(other);
                    break;
                }
        }
        f->ReleaseNeighborTags();
    }
}
