/*
 * Keeps the items, columns and selection of a list and draws them by reusing one row area for all
 * items. Draw stacks header, rows and footer downwards. For each row DrawItem sets the row
 * button's state, pushes the position and hands the item's texts and materials to the row's
 * elements through the static fields of MNU_CDisplayStack. OnKeyDown moves the selection and
 * passes the focus to a neighbour at either end. A selection of -1 means none.
 */
#include "menu/framework/MNU_List.h"

#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Util.h"

namespace
{
INT Height(const MNU_CArea& area)
{
    MNU_CRect r;
    MNU_CUtil::GetAreaBoundingBox(r, area);
    return r.BOTTOM - r.TOP;
}
} // namespace

INT MNU_CList::UseAsColumn(const char* name)
{
    // A known name gives its old index back instead of a second column. DrawItem later matches
    // these names with those of the row's elements.
    for (size_t i = 0; i < m_lstColumns.size(); i++)
        if (m_lstColumns[i] == name)
            return (INT)i;
    m_lstColumns.push_back(name);
    return (INT)m_lstColumns.size() - 1;
}

// The pointer holds only until the item's columns next grow, as the vector may then move its
// storage.
MNU_CList::ColumnData* MNU_CList::Column(INT item, INT column)
{
    if (item < 0 || item >= (INT)m_lstItems.size() || column < 0)
        return nullptr;
    // A column past the list's columns grows them (with empty names).
    if (column >= (INT)m_lstColumns.size())
        m_lstColumns.resize(column + 1);
    std::vector<ColumnData>& columns = m_lstItems[item].m_lstColumns;
    // Items catch up with the column count only when written to: with 3 columns, writing column 1
    // of an item that has none gives it all 3.
    if (columns.size() < m_lstColumns.size())
        columns.resize(m_lstColumns.size());
    return &columns[column];
}

void MNU_CList::SetItemColumn(INT item, INT column, const char* text)
{
    if (ColumnData* c = Column(item, column))
        c->m_strText = text ? text : "";
}

void MNU_CList::SetItemColumn(INT item, INT column, MNU_CMaterial* material)
{
    if (ColumnData* c = Column(item, column))
        c->m_pMaterial = material;
}

void MNU_CList::RemoveItem(INT i)
{
    if (i < 0 || i >= (INT)m_lstItems.size())
        return;
    m_lstItems.erase(m_lstItems.begin() + i);
    // Keeps the same item selected: with selection 3, removing item 1 gives 2. When the selected
    // item itself goes, the index stays and names the next item, or steps back if it was the last;
    // removing the sole item gives -1.
    if (m_nSelection > i)
        m_nSelection--;
    else if (m_nSelection > (INT)m_lstItems.size() - 1)
        m_nSelection = (INT)m_lstItems.size() - 1;
}

void MNU_CList::RemoveAllItems()
{
    m_lstItems.clear();
    m_nSelection = -1;
}

// Leaves the items in their order and settles only the selection: one out of range becomes 0, any
// other moves to the first item bearing the selected name, so the earliest of duplicates wins.
void MNU_CList::Sort()
{
    if (m_lstItems.empty())
        return;
    if (m_nSelection < 0 || m_nSelection >= (INT)m_lstItems.size())
    {
        m_nSelection = 0;
        return;
    }
    const std::string name = m_lstItems[m_nSelection].m_strName;
    m_nSelection = 0;
    for (size_t i = 0; i < m_lstItems.size(); i++)
        if (m_lstItems[i].m_strName == name)
        {
            m_nSelection = (INT)i;
            return;
        }
}

void MNU_CList::OnChangeState(MNU_CFocusable* focusable)
{
    // SetItemTime reads this flag to decide whether the selected row is highlighted.
    m_nFlags = focusable->IsSelected() ? (BYTE)(m_nFlags | FLAG_Focused) : (BYTE)(m_nFlags & ~FLAG_Focused);
}

void MNU_CList::OnKeyDown(MNU_CFocusable* focusable, TKey key)
{
    // The handlers hear of the key first, also when the list does no key handling, and their
    // answer does not stop the list.
    focusable->KeyDown(key);
    if (!(m_nFlags & FLAG_KeyHandling) || key >= KEY_FirstUnhandled)
        return;
    switch (key)
    {
    case KEY_Confirm: focusable->Click(); break;
    case KEY_Back:
    case KEY_Back2: focusable->Escape(); break;
    case KEY_Up:
        if (m_nSelection > 0)
        {
            m_nSelection--;
            // The focus stays here; setting it again tells the widget and the handlers about the
            // moved selection.
            focusable->SetFocus();
        }
        else
            focusable->ChangeFocus(MNU_CFocusable::UP);
        break;
    case KEY_Down:
        // With 3 items, selection 1 moves to 2, and from 2 the focus leaves downwards. In an empty
        // list the bound is -1, so the focus leaves at once.
        if (m_nSelection < (INT)m_lstItems.size() - 1)
        {
            m_nSelection++;
            focusable->SetFocus();
        }
        else
            focusable->ChangeFocus(MNU_CFocusable::DOWN);
        break;
    case KEY_Left: focusable->ChangeFocus(MNU_CFocusable::LEFT); break;
    case KEY_Right: focusable->ChangeFocus(MNU_CFocusable::RIGHT); break;
    default: break;
    }
}

void MNU_CList::SetItemTime(INT i)
{
    // All items share this button, so its state has to be set again right before each one is
    // drawn.
    MNU_CButton* row = MNU_CButton::AsButton(m_xRowLink.m_pArea);
    if (!row)
        return;
    // A selected row that is not to be highlighted can still show as marked through the next
    // branch.
    if (i == m_nSelection && (m_nFlags & FLAG_Highlight) && (m_nFlags & (FLAG_HighlightUnfocused | FLAG_Focused)))
        row->SetState(MNU_CButton::SELECTED, false);
    else if (i >= 0 && i < (INT)m_lstItems.size() && m_lstItems[i].m_bMarked)
        row->SetState(MNU_CButton::PRESSED, false);
    else
        row->SetState(MNU_CButton::ENABLED, false);
}

void MNU_CList::Draw()
{
    m_nCurrentRow = 0;
    MNU_CPosState at;
    // A copy, so that moving down from section to section leaves the widget's own state alone.
    at.CopyFrom(m_pState);
    const INT count = (INT)m_lstItems.size();

    MNU_CArea* header = m_xHeaderLink.m_pArea;
    if (MNU_CAreaWalk walk(header, MNU_CArea::WALK_Draw); walk.Entered())
    {
        // Disabled at the first item, as the footer is at the last, so each can show whether the
        // list goes on in its direction.
        if (MNU_CButton* b = MNU_CButton::AsButton(header))
            b->SetState(m_nSelection == 0 || count == 0 ? MNU_CButton::DISABLED : MNU_CButton::ENABLED, false);
        MNU_CDisplayStack::Push(&at);
        header->Draw();
        MNU_CDisplayStack::Pop();
        at.m_xPoint.y = (SWORD)(at.m_xPoint.y + Height(*header));
    }

    MNU_CArea* row = m_xRowLink.m_pArea;
    if (MNU_CAreaWalk walk(row, MNU_CArea::WALK_Draw); walk.Entered())
    {
        const INT height = Height(*row);
        const INT shown = m_nRowCount < count ? m_nRowCount : count;
        // Centres the selection. With 10 items and 5 shown, selection 6 gives first = 4, so rows 4
        // to 8. Selection 1 gives -1, raised to 0; selection 9 gives 7, and as 7 + 5 passes the
        // end, first becomes 5.
        INT first = m_nSelection - shown / 2;
        if (first < 0)
            first = 0;
        else if (first + shown >= count)
            first = count - shown;
        for (INT j = 0; j < shown; j++)
        {
            DrawItem(first + j, at);
            at.m_xPoint.y = (SWORD)(at.m_xPoint.y + height);
        }
        // Missing rows keep their space, so the footer does not move up: 3 items in 5 rows of
        // height 20 add another 40.
        if (m_nRowCount > shown)
            at.m_xPoint.y = (SWORD)(at.m_xPoint.y + (SQWORD)(m_nRowCount - shown) * height);
    }

    MNU_CArea* footer = m_xFooterLink.m_pArea;
    if (MNU_CAreaWalk walk(footer, MNU_CArea::WALK_Draw); walk.Entered())
    {
        if (MNU_CButton* b = MNU_CButton::AsButton(footer))
            b->SetState(m_nSelection == count - 1 || count == 0 ? MNU_CButton::DISABLED : MNU_CButton::ENABLED, false);
        MNU_CDisplayStack::Push(&at);
        footer->Draw();
        MNU_CDisplayStack::Pop();
    }
}

void MNU_CList::DrawItem(INT i, MNU_CPosState& at)
{
    MNU_CArea* row = m_xRowLink.m_pArea;
    if (!row || i < 0 || i >= (INT)m_lstItems.size())
        return;
    SetItemTime(i);
    m_nCurrentRow = i;
    MNU_CDisplayStack::Push(&at);
    const Item& item = m_lstItems[i];
    // Points into the item's own string, so the items must not change while the row is being
    // drawn.
    MNU_CDisplayStack::m_strLabel = item.m_strName.c_str();
    // With columns the elements are drawn one by one, since each may need its own label and
    // material.
    if (m_lstColumns.empty())
        row->Draw();
    else
        for (size_t e = 0; e < row->m_lstElements.size(); e++)
        {
            MNU_CElement* element = row->m_lstElements[e];
            size_t c = 0;
            while (c < m_lstColumns.size() && m_lstColumns[c] != element->m_szName)
                c++;
            // A column the item was never given draws as no match.
            if (c < m_lstColumns.size() && c < item.m_lstColumns.size())
            {
                MNU_CDisplayStack::m_strLabel = item.m_lstColumns[c].m_strText.c_str();
                MNU_CDisplayStack::m_pMaterial = item.m_lstColumns[c].m_pMaterial;
                element->Draw();
                // Cleared at once, or a following element without a column would inherit this
                // material.
                MNU_CDisplayStack::m_pMaterial = nullptr;
            }
            else
            {
                MNU_CDisplayStack::m_strLabel = item.m_strName.c_str();
                element->Draw();
            }
        }
    // Nothing drawn after this row may see its label.
    MNU_CDisplayStack::m_strLabel = nullptr;
    MNU_CDisplayStack::Pop();
}

void MNU_CList::GetBoundingBox(MNU_CRect* r) const
{
    *r = MNU_CRect{};
    SQWORD total = 0;
    const MNU_CArea* parts[] = {m_xRowLink.m_pArea, m_xHeaderLink.m_pArea, m_xFooterLink.m_pArea};
    for (INT p = 0; p < 3; p++)
    {
        MNU_CAreaWalk walk(const_cast<MNU_CArea*>(parts[p]), MNU_CArea::WALK_Bounds);
        if (!walk.Entered())
            continue;
        MNU_CRect b;
        MNU_CUtil::GetAreaBoundingBox(b, *parts[p]);
        // Settles the left, right and top edges; the bottom is replaced below by the summed
        // heights. Starting from an empty rectangle, the box includes the origin.
        r->Union(b);
        // Counts m_nRowCount rows however many items there are, like the space Draw reserves: 5
        // rows of 20 and a header of 30 make 130.
        total += (SQWORD)(p == 0 ? m_nRowCount : 1) * (b.BOTTOM - b.TOP);
    }
    r->Offset(static_cast<const MNU_CPosState*>(m_pState)->m_xPoint);
    r->BOTTOM = (SWORD)(r->TOP + total);
}
