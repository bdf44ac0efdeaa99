// The scrolling list widget of a focusable element: rows drawn from a row
// template around the selection, with an optional header and footer.
#pragma once

#include <string>
#include <vector>

#include "menu/framework/MNU_AreaLink.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CList : public MNU_CWidget
{
public:
    struct ColumnData
    {
        std::string m_strText;
        MNU_CMaterial* m_pMaterial = nullptr; // not owned
    };
    struct Item
    {
        BYTE m_bMarked = 0; // shows the PRESSED pose
        std::string m_strName;
        void* m_pUser;      // not owned
        std::vector<ColumnData> m_lstColumns;
        Item(const char* name, void* user) : m_strName(name ? name : ""), m_pUser(user) {}
    };
    enum
    {
        FLAG_KeyHandling = 1,
        FLAG_Highlight = 2,
        FLAG_HighlightUnfocused = 4,
        FLAG_Focused = 8
    };

    MNU_CAreaLink m_xRowLink;
    MNU_CAreaLink m_xHeaderLink;
    MNU_CAreaLink m_xFooterLink;
    INT m_nRowCount = 0;
    INT m_nSelection = -1;
    std::vector<Item> m_lstItems;
    std::vector<std::string> m_lstColumns;
    BYTE m_nFlags = FLAG_KeyHandling | FLAG_Highlight;
    INT m_nCurrentRow = 0;

    MNU_CList() { m_pState = new MNU_CPosState; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitList(this); }
    void Draw() override;
    TType GetType() const override { return LIST; }
    void GetBoundingBox(MNU_CRect* r) const override;
    void OnKeyDown(MNU_CFocusable* focusable, TKey key) override;
    void OnChangeState(MNU_CFocusable* focusable) override;

    // The index of the named column, appended when new.
    INT UseAsColumn(const char* name);
    // An item's column, growing its columns (and the list's, past the last)
    // as needed.
    void SetItemColumn(INT item, INT column, const char* text);
    void SetItemColumn(INT item, INT column, MNU_CMaterial* material);
    void RemoveItem(INT i);
    void RemoveAllItems();
    // Selects the first item named as the selected one (item 0 without one).
    void Sort();
    // Poses the row template for item i.
    void SetItemTime(INT i);
    void DrawItem(INT i, MNU_CPosState& at);

private:
    ColumnData* Column(INT item, INT column);
};
