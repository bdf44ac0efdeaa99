// The list: the window of rows around the selection, the footer's place,
// keys at either end, header and footer states, items and columns.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_List.h"

using namespace menutest;

namespace
{
// Areas whose one element is 20 x 10 at (0, 0), posed per button state.
class ListTest : public ::testing::Test
{
protected:
    MNU_CButton Row, Header, Footer;
    MNU_CPage Page;
    MNU_CList* List = new MNU_CList;
    MNU_CFocusable* Element = new MNU_CFocusable(List);
    void SetUp() override
    {
        const char* names[] = {"row", "header", "footer"};
        MNU_CButton* areas[] = {&Row, &Header, &Footer};
        for (int i = 0; i < 3; i++)
        {
            areas[i]->SetName(names[i]);
            AddElement(*areas[i], names[i], {RectKey(0, 0), RectKey(10, 1), RectKey(20, 2), RectKey(30, 3)});
            areas[i]->SetTime(0.0f, false);
        }
        List->m_xRowLink.m_pArea = &Row;
        Element->SetName("list");
        Element->InsertKeyframe(new MNU_CKeyframe(new MNU_CPosState));
        Page.m_lstElements.push_back(Element);
        Page.SetTime(0.0f, false);
        Log.clear();
    }
    void Items(int n)
    {
        for (int i = 0; i < n; i++)
            List->m_lstItems.emplace_back(("item" + std::to_string(i)).c_str(), nullptr);
    }
    // The item indices of the rows drawn.
    std::vector<INT> Rows()
    {
        std::vector<INT> rows;
        struct Spy : MNU_CDrawHandler
        {
            MNU_CList* L;
            std::vector<INT>* Out;
            bool OnPreDraw(const MNU_CElement&) override
            {
                Out->push_back(L->m_nCurrentRow);
                return false;
            }
        } spy;
        spy.L = List;
        spy.Out = &rows;
        Row.m_lstElements[0]->PushDrawHandler(&spy);
        List->Draw();
        Row.m_lstElements[0]->m_lstDrawHandlers.clear();
        return rows;
    }
};
} // namespace

TEST_F(ListTest, RowsShownAroundTheSelection)
{
    Items(20);
    List->m_nRowCount = 5;
    const struct
    {
        INT selection, first;
    } cases[] = {{10, 8}, {1, 0}, {19, 15}, {0, 0}, {17, 15}, {-1, 0}};
    for (const auto& c : cases)
    {
        List->m_nSelection = c.selection;
        const std::vector<INT> expected{c.first, c.first + 1, c.first + 2, c.first + 3, c.first + 4};
        EXPECT_EQ(Rows(), expected) << c.selection;
    }
}

TEST_F(ListTest, FooterKeepsItsPlaceAndStatesFollowTheEnds)
{
    List->m_xHeaderLink.m_pArea = &Header;
    List->m_xFooterLink.m_pArea = &Footer;
    List->m_nRowCount = 5;
    List->Draw(); // empty: header and footer disabled, no rows
    EXPECT_EQ(Log, (std::vector<std::string>{"draw header 2,0", "draw footer 2,60"}));

    Items(3);
    List->m_nSelection = 1;
    Element->SetFocus(); // the selected row shows SELECTED
    List->m_lstItems[2].m_bMarked = 1;
    Log.clear();
    List->Draw();
    // Header 10 high, rows 10 apart, the footer two row heights past the third row.
    EXPECT_EQ(Log, (std::vector<std::string>{"draw header 0,0", "draw row 0,10", "draw row 3,20", "draw row 1,30",
                                             "draw footer 0,60"}));
    List->m_nSelection = 2;
    Log.clear();
    List->Draw();
    EXPECT_EQ(Log.back(), "draw footer 2,60");

    // Highlight off: never SELECTED; highlight unfocused: SELECTED without focus.
    List->m_nSelection = 0;
    List->m_nFlags &= (BYTE)~MNU_CList::FLAG_Highlight;
    EXPECT_EQ((Log.clear(), List->DrawItem(0, *static_cast<MNU_CPosState*>(List->m_pState)), Log[0]), "draw row 0,0");
    List->m_nFlags |= MNU_CList::FLAG_Highlight | MNU_CList::FLAG_HighlightUnfocused;
    Element->KillFocus();
    EXPECT_EQ((Log.clear(), List->DrawItem(0, *static_cast<MNU_CPosState*>(List->m_pState)), Log[0]), "draw row 3,0");

    // Box: the union of the parts (the row posed SELECTED), as high as
    // header, rows and footer.
    MNU_CRect r;
    static_cast<MNU_CPosState*>(List->m_pState)->m_xPoint = {5, 7};
    List->GetBoundingBox(&r);
    EXPECT_EQ((std::vector<int>{r.LEFT, r.RIGHT, r.TOP, r.BOTTOM}), (std::vector<int>{5, 28, 7, 77}));
}

TEST_F(ListTest, KeysMoveTheSelectionThenTheFocus)
{
    Items(2);
    MNU_CFocusable* below = AddFocusable(Page, "below");
    MNU_CFocusable* above = AddFocusable(Page, "above");
    Element->m_apNeighbors[MNU_CFocusable::DOWN] = below;
    Element->m_apNeighbors[MNU_CFocusable::UP] = above;
    EventLog h("h");
    Element->PushEventHandler(&h);
    List->m_nSelection = 0;
    Page.m_pFocusedElement = Element;
    Element->SetFocus();
    Log.clear();
    Page.KeyDown(MNU_CWidget::KEY_Down);
    EXPECT_EQ(List->m_nSelection, 1);
    Page.KeyDown(MNU_CWidget::KEY_Down);
    EXPECT_EQ(List->m_nSelection, 1);
    EXPECT_EQ(Page.m_pFocusedElement, below);
    EXPECT_EQ(Log, (std::vector<std::string>{"h keydown 5 list", "h setfocus list", "h keydown 5 list",
                                             "h killfocus list", "state below 3"}));
    EXPECT_FALSE(List->m_nFlags & MNU_CList::FLAG_Focused);

    below->KillFocus();
    Element->SetFocus();
    List->m_nSelection = 0;
    Page.m_pFocusedElement = Element;
    Page.KeyDown(MNU_CWidget::KEY_Up);
    EXPECT_EQ(Page.m_pFocusedElement, above);
}

TEST_F(ListTest, ItemsAndColumns)
{
    Items(4);
    List->m_nSelection = 3;
    List->RemoveItem(3); // the selected last item: the new last one
    EXPECT_EQ(List->m_nSelection, 2);
    List->RemoveItem(0); // above the selection: the same item stays selected
    EXPECT_EQ(List->m_nSelection, 1);
    EXPECT_EQ(List->m_lstItems[1].m_strName, "item2");
    List->RemoveItem(7);
    EXPECT_EQ(List->m_lstItems.size(), 2u);

    List->m_lstItems[1].m_strName = "item1";
    List->Sort(); // two of that name: the first
    EXPECT_EQ(List->m_nSelection, 0);
    List->m_nSelection = -1;
    List->Sort();
    EXPECT_EQ(List->m_nSelection, 0);

    EXPECT_EQ(List->UseAsColumn("row"), 0);
    EXPECT_EQ(List->UseAsColumn("other"), 1);
    EXPECT_EQ(List->UseAsColumn("row"), 0);
    List->SetItemColumn(0, 0, "first");
    List->SetItemColumn(0, 3, "past");
    EXPECT_EQ(List->m_lstColumns.size(), 4u);
    EXPECT_EQ(List->m_lstItems[0].m_lstColumns[3].m_strText, "past");
    List->SetItemColumn(5, 0, "no such item");

    // The row's element named like column 0 shows that column; an item never
    // given columns shows its name.
    struct Label : MNU_CDrawHandler
    {
        bool OnPreDraw(const MNU_CElement&) override
        {
            Log.push_back(MNU_CDisplayStack::m_strLabel ? MNU_CDisplayStack::m_strLabel : "-");
            return false;
        }
    } label;
    Row.m_lstElements[0]->PushDrawHandler(&label);
    MNU_CPosState at;
    Log.clear();
    List->DrawItem(0, at);
    List->DrawItem(1, at);
    EXPECT_EQ(Log, (std::vector<std::string>{"first", "draw row 0,0", "item1", "draw row 0,0"}));
    List->RemoveAllItems();
    EXPECT_EQ(List->m_nSelection, -1);
}
