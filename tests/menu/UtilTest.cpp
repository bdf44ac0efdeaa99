// Tag tables, look-ups by name and the factory.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PackageFixture.h"
#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_Keyframe.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Placeholder.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"

using namespace menutest;

// Tag tables are checked in both directions, from text to type number and back. A search stays
// within one row, so the same word can be known in one and unknown in another: "BUTTON" is no
// widget type, but "Button" is area type 2. Upper, lower and mixed case are all found, and an
// unknown or empty tag gives -1.
TEST(UtilTest, TagTables)
{
    const struct
    {
        MNU_CUtil::TTagType row;
        const char* tag;
        INT type;
    } cases[] = {
        {MNU_CUtil::TAG_WidgetType, "buttoninst", 1}, {MNU_CUtil::TAG_Interpolation, "CIRCLEDECEL", 6},
        {MNU_CUtil::TAG_WidgetType, "BUTTON", -1},    {MNU_CUtil::TAG_AreaType, "Button", 2},
        {MNU_CUtil::TAG_CheckBoxState, "chkselected", 7}, {MNU_CUtil::TAG_FontType, "External", 2},
        {MNU_CUtil::TAG_ActionType, "", -1},          {MNU_CUtil::TAG_Direction, "RIGHT", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MNU_CUtil::GetType(c.row, c.tag), c.type) << c.tag;
    EXPECT_STREQ(MNU_CUtil::GetTag(MNU_CUtil::TAG_WidgetType, 9), "PLACEHOLDER");
    // The entry right after a row's last tag has to be null, so the stored count and the end mark
    // agree for each row.
    for (INT row = 0; row < MNU_CUtil::TAG_Rows; row++)
        EXPECT_EQ(MNU_CUtil::m_axTagTables[row][MNU_CUtil::m_axiNbTypes[row]], nullptr) << row;
}

TEST(UtilTest, LookUpsByName)
{
    MNU_CPackage a("Front"), b("front");
    // The package "front" stands first on purpose: a search that ignored case would return it for
    // "Front". Package names are matched exactly, unlike the names of areas, elements and
    // materials below.
    std::list<MNU_CPackage*> packages{&b, &a};
    EXPECT_EQ(MNU_CUtil::FindPackage(packages, "Front"), &a);
    EXPECT_EQ(MNU_CUtil::FindPackage(packages, "FRONT"), nullptr);
    MNU_CArea* area = new MNU_CArea;
    area->SetName("Main");
    a.m_lstAreas.push_back(area);
    EXPECT_EQ(MNU_CUtil::FindAreaInPackage(&a, "MAIN"), area);
    EXPECT_EQ(MNU_CUtil::FindAreaInPackage(nullptr, "MAIN"), nullptr);
    MNU_CElement* first = AddElement(*area, "Same");
    AddElement(*area, "same");
    // Two elements share the name apart from case, and the first in the list wins.
    EXPECT_EQ(MNU_CUtil::FindElementInArea(area, "SAME"), first);
    // Pages and focusables: null for a name that stands for something else.
    MNU_CPage* page = new MNU_CPage;
    page->SetName("P_Main");
    a.m_lstAreas.push_back(page);
    EXPECT_EQ(MNU_CUtil::FindPageInPackage(&a, "p_main"), page);
    // "Main" exists in the package, but as a plain area, so the page look-up gives null instead of
    // a wrongly typed pointer.
    EXPECT_EQ(MNU_CUtil::FindPageInPackage(&a, "Main"), nullptr);
    EXPECT_EQ(MNU_CUtil::FindPageInPackage(nullptr, "P_Main"), nullptr);
    MNU_CFocusable* button = AddFocusable(*page, "B_OK");
    AddElement(*page, "L_Title");
    EXPECT_EQ(MNU_CUtil::FindFocusableInArea(page, "b_ok"), button);
    // The element is found by name but is no focusable, so the result is null as well.
    EXPECT_EQ(MNU_CUtil::FindFocusableInArea(page, "L_Title"), nullptr);
    EXPECT_EQ(MNU_CUtil::FindFocusableInArea(nullptr, "B_OK"), nullptr);
    TestMaterial* m = new TestMaterial;
    m->m_strName = "Back";
    a.m_lstMaterials.push_back(m);
    EXPECT_EQ(MNU_CUtil::FindMaterialInPackage(&a, "back"), m);
    EXPECT_EQ(MNU_CUtil::FindMaterialInPackage(&a, "front"), nullptr);
}

TEST(UtilTest, FactoryMakesEachType)
{
    const MNU_CFactory& f = *MNU_CFactory::S();
    // Four is the first number past the area types and -1 is below them; both must be turned down.
    EXPECT_EQ(f.MakeArea((MNU_CArea::TType)4), nullptr);
    EXPECT_EQ(f.MakeArea((MNU_CArea::TType)-1), nullptr);
    for (INT t = 0; t < 4; t++)
    {
        MNU_CArea* a = f.MakeArea((MNU_CArea::TType)t);
        EXPECT_EQ(a->GetType(), t);
        delete a;
    }
    // Element class, widget type and state class by widget type.
    for (INT t = -1; t <= 10; t++)
    {
        const MNU_CWidget::TType type = (MNU_CWidget::TType)t;
        MNU_CElement* e = f.MakeElement(type);
        MNU_CKeyframe* k = f.MakeKeyframe(type);
        if (t < 0 || t > 9)
        {
            EXPECT_EQ(e, nullptr);
            // An unknown type gives no element but still a keyframe, just without a state, so the
            // keyframe has to be deleted here.
            EXPECT_EQ(k->m_pState, nullptr);
            delete k;
            continue;
        }
        // Stops the test on null, because the element is dereferenced next.
        ASSERT_NE(e, nullptr) << t;
        // These two types get an element whose widget is null, and a keyframe state that is
        // neither a rectangle nor a position.
        const bool noWidget = type == MNU_CWidget::MOVIE || type == MNU_CWidget::EDIT;
        EXPECT_EQ(e->m_pWidget == nullptr, noWidget) << t;
        if (e->m_pWidget)
        {
            EXPECT_EQ(e->m_pWidget->GetType(), type);
        }
        // EDIT is named separately: its element is of the focusable class although it has no
        // widget.
        EXPECT_EQ(dynamic_cast<MNU_CFocusable*>(e) != nullptr, MNU_CUtil::IsFocusable(e) || type == MNU_CWidget::EDIT);
        EXPECT_EQ(dynamic_cast<MNU_CRadioable*>(e) != nullptr, type == MNU_CWidget::RADIOBUTTONINST);
        // A radio button is checkable as well, so it passes both this test and the one above.
        EXPECT_EQ(dynamic_cast<MNU_CCheckable*>(e) != nullptr, type == MNU_CWidget::CHECKBOXINST || type == MNU_CWidget::RADIOBUTTONINST);
        const bool rect = MNU_CUtil::IsRectState(type) && !noWidget;
        EXPECT_EQ(dynamic_cast<MNU_CRectState*>(k->m_pState) != nullptr, rect) << t;
        EXPECT_EQ(dynamic_cast<MNU_CPosState*>(k->m_pState) != nullptr, !rect && !noWidget) << t;
        EXPECT_EQ(k->m_nFrame, 0);
        EXPECT_EQ(k->m_nInterpolation, MNU_CInterpolator::None);
        delete e;
        delete k;
    }
    MNU_CPlaceholder* holder = static_cast<MNU_CPlaceholder*>(f.MakeWidget(MNU_CWidget::PLACEHOLDER));
    // The reference points into the widget's state, so the widget is deleted only after the
    // comparison.
    const MNU_CRect& r = static_cast<MNU_CRectState*>(holder->m_pState)->m_xRect;
    EXPECT_EQ((std::vector<int>{r.LEFT, r.RIGHT, r.TOP, r.BOTTOM}), (std::vector<int>{0, 20, 20, 0}));
    delete holder;
    for (INT t = 0; t < 3; t++)
    {
        MNU_CAction* a = f.MakeAction((MNU_CAction::TType)t);
        EXPECT_EQ(a->GetType(), t);
        // A new action is unresolved: it carries tags with an empty area name and no area pointer
        // yet. The tags pointer is tested first because the next term reads through it.
        EXPECT_TRUE(a->m_xLink.m_pTags && a->m_xLink.m_pTags->m_strArea.empty() && !a->m_xLink.m_pArea);
        delete a;
    }
    EXPECT_EQ(f.MakeAction((MNU_CAction::TType)3), nullptr);
    EXPECT_EQ(f.m_pVisitorFactory->MakeSaveVisitor(nullptr), nullptr);
    MNU_CMaterial* m = f.MakeMaterial();
    EXPECT_EQ(m->m_nBlendOp, 2);
    delete m;
}
