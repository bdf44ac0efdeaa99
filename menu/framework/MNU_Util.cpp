/*
 * Looks up menu objects by name, classifies elements by their widget and sets up a page's focus
 * and neighbours. The finders return the first match or null and accept a null container, so one
 * lookup can be fed into the next. IsFocusable is the test that the casts to MNU_CFocusable here
 * depend on. ResolveNeighbors and SelectDefaultElement work on the page's element list as it
 * stands, so the elements must be in place beforehand.
 */
#include "menu/framework/MNU_Util.h"

#include <cstring>

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Material.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Page.h"

// A tag's place in its row is the number GetType returns, so reordering a row changes the meaning
// of those numbers. In the third row TEXT gives 6.
const char* const MNU_CUtil::m_axTagTables[TAG_Rows][15] = {
    {"PAGE", "AREA", "BUTTON", "CHECKBOX"},
    {"None", "Linear", "Square", "Root", "Sin", "Circle", "CircleDecel"},
    {"AREAINST", "BUTTONINST", "CHECKBOXINST", "RADIOBUTTONINST", "IMAGE", "MOVIE", "TEXT", "EDIT", "LIST",
     "PLACEHOLDER"},
    {"LEFT", "CENTER", "RIGHT"},
    {"UP", "DOWN", "LEFT", "RIGHT"},
    {"ENABLED", "PRESSED", "DISABLED", "SELECTED"},
    {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "CHKENABLED", "CHKPRESSED", "CHKDISABLED", "CHKSELECTED"},
    {"GotoFrame", "Stop", "Continue"},
    {"Pixmap", "Vector", "External"},
};
// Must match the tags in each row: a larger count would compare against the null pointers that
// fill the rest of the row, a smaller one would hide the last tags.
const INT MNU_CUtil::m_axiNbTypes[TAG_Rows] = {4, 7, 10, 3, 4, 4, 8, 3, 3};

INT MNU_CUtil::GetType(TTagType row, const char* tag)
{
    // A bad row and a missing tag give the same -1 as an unknown tag.
    if (row < 0 || row >= TAG_Rows || !tag)
        return -1;
    for (INT i = 0; i < m_axiNbTypes[row]; i++)
        if (appStricmp(m_axTagTables[row][i], tag) == 0)
            return i;
    return -1;
}

MNU_CPackage* MNU_CUtil::FindPackage(const std::list<MNU_CPackage*>& packages, const char* name)
{
    // Null entries are skipped. Names are compared with strcmp, so case matters here.
    for (MNU_CPackage* package : packages)
        if (package && strcmp(package->m_szName, name) == 0)
            return package;
    return nullptr;
}

MNU_CArea* MNU_CUtil::FindAreaInPackage(MNU_CPackage* package, const char* name)
{
    if (package)
        for (MNU_CArea* area : package->m_lstAreas)
            if (appStricmp(area->m_szName, name) == 0)
                return area;
    return nullptr;
}

MNU_CElement* MNU_CUtil::FindElementInArea(MNU_CArea* area, const char* name)
{
    if (area)
        for (MNU_CElement* element : area->m_lstElements)
            if (appStricmp(element->m_szName, name) == 0)
                return element;
    return nullptr;
}

MNU_CMaterial* MNU_CUtil::FindMaterialInPackage(MNU_CPackage* package, const char* name)
{
    if (package)
        for (MNU_CMaterial* material : package->m_lstMaterials)
            if (appStricmp(material->m_strName.c_str(), name) == 0)
                return material;
    return nullptr;
}

MNU_CPage* MNU_CUtil::FindPageInPackage(MNU_CPackage* package, const char* name)
{
    MNU_CArea* area = FindAreaInPackage(package, name);
    // Only the first area of that name is looked at; if it is not a page the result is null, even
    // if a page of the same name follows.
    return area && area->GetType() == MNU_CArea::PAGE ? static_cast<MNU_CPage*>(area) : nullptr;
}

MNU_CFocusable* MNU_CUtil::FindFocusableInArea(MNU_CArea* area, const char* name)
{
    MNU_CElement* element = FindElementInArea(area, name);
    return element && IsFocusable(element) ? static_cast<MNU_CFocusable*>(element) : nullptr;
}

bool MNU_CUtil::IsRectState(MNU_CWidget::TType type)
{
    return type == MNU_CWidget::IMAGE || type == MNU_CWidget::MOVIE || type == MNU_CWidget::TEXT ||
           type == MNU_CWidget::PLACEHOLDER;
}

// The widget decides, so an element without one cannot take focus.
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
    // The result starts from a default rectangle, which is also what an area without widgets
    // returns.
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

// Focus goes to the first enabled element marked as default, or else to the first enabled one.
// Elements that are disabled are passed over even if marked.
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
    // Nothing can take focus: the page is left with a null focus and no selection is changed.
    if (!focused)
        return;
    for (MNU_CElement* element : page->m_lstElements)
        if (element != focused && IsFocusable(element))
        {
            MNU_CFocusable* f = static_cast<MNU_CFocusable*>(element);
            // Another selected element is told to give up focus before the new one takes it, since
            // MNU_CPage::RefreshFocus follows the first selected element it meets.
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
        // The direction values index both neighbour arrays, so they must stay consecutive from UP
        // to RIGHT.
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
                    // The first element with the name ends the search, so one that cannot take
                    // focus leaves this direction null.
                    break;
                }
        }
        // Comes after the direction loop, which still reads the tags.
        f->ReleaseNeighborTags();
    }
}
