/*
 * Creates the objects of the menu model from type numbers. Areas, actions, states and most widgets
 * are constructed directly, while images, texts, placeholders and load visitors come from the two
 * sub-factories, whose defaults build the plain framework classes. MakeElement and MakeKeyframe
 * build on MakeWidget and MakeState, so one type number settles element, widget and state
 * together. S() gives null until CreateSingleton has run.
 */
#include "menu/framework/MNU_Factory.h"

#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_LoadVisitor.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Placeholder.h"
#include "menu/framework/MNU_Text.h"

MNU_CImage* MNU_CWidgetFactory::MakeImage() const
{
    return new MNU_CImage;
}

MNU_CText* MNU_CWidgetFactory::MakeText() const
{
    return new MNU_CText;
}

MNU_CPlaceholder* MNU_CWidgetFactory::MakePlaceholder() const
{
    return new MNU_CPlaceholder;
}

MNU_CLoadVisitor* MNU_CVisitorFactory::MakeLoadVisitor(MNU_CPackage* package, const char* path,
                                                       std::list<MNU_CPackage*>& packages) const
{
    return new MNU_CLoadVisitor(package, path, packages);
}

void MNU_CFactory::CreateSingleton(MNU_CWidgetFactory* widgets, MNU_CVisitorFactory* visitors)
{
    // The old factory goes first and takes its sub-factories with it, so the arguments must not be
    // those of the current factory.
    DeleteSingleton();
    m_pSingleton = new MNU_CFactory(widgets, visitors);
}

void MNU_CFactory::DeleteSingleton()
{
    delete m_pSingleton;
    // With the pointer cleared, this can run twice or before any factory exists, since deleting
    // null does nothing.
    m_pSingleton = nullptr;
}

MNU_CFactory::~MNU_CFactory()
{
    // Derived sub-factories are deleted through these base pointers, which needs the virtual
    // destructors of both bases.
    delete m_pWidgetFactory;
    delete m_pVisitorFactory;
}

MNU_CArea* MNU_CFactory::MakeArea(MNU_CArea::TType type) const
{
    switch (type)
    {
    case MNU_CArea::PAGE: return new MNU_CPage;
    case MNU_CArea::AREA: return new MNU_CArea;
    case MNU_CArea::BUTTON: return new MNU_CButton;
    case MNU_CArea::CHECKBOX: return new MNU_CCheckBox;
    default: return nullptr;
    }
}

MNU_CWidget* MNU_CFactory::MakeWidget(MNU_CWidget::TType type) const
{
    switch (type)
    {
    case MNU_CWidget::AREAINST: return new MNU_CAreaInstance(false);
    case MNU_CWidget::BUTTONINST: return new MNU_CButtonInstance;
    case MNU_CWidget::CHECKBOXINST: return new MNU_CCheckBoxInstance;
    case MNU_CWidget::RADIOBUTTONINST: return new MNU_CRadioButtonInstance;
    // A virtual call: a replaced sub-factory decides which class is really made.
    case MNU_CWidget::IMAGE: return m_pWidgetFactory->MakeImage();
    case MNU_CWidget::TEXT: return m_pWidgetFactory->MakeText();
    case MNU_CWidget::LIST: return new MNU_CList;
    case MNU_CWidget::PLACEHOLDER: return m_pWidgetFactory->MakePlaceholder();
    default: return nullptr;
    }
}

MNU_CElement* MNU_CFactory::MakeElement(MNU_CWidget::TType type) const
{
    switch (type)
    {
    case MNU_CWidget::AREAINST:
    case MNU_CWidget::IMAGE:
    // For MOVIE, and for EDIT below, MakeWidget gives null. The element is made all the same, with
    // a null widget, which SetTime, Draw and NotifyWidget test for.
    case MNU_CWidget::MOVIE:
    case MNU_CWidget::TEXT:
    case MNU_CWidget::PLACEHOLDER: return new MNU_CElement(MakeWidget(type));
    case MNU_CWidget::BUTTONINST:
    case MNU_CWidget::EDIT:
    case MNU_CWidget::LIST: return new MNU_CFocusable(MakeWidget(type));
    case MNU_CWidget::CHECKBOXINST: return new MNU_CCheckable(MakeWidget(type));
    case MNU_CWidget::RADIOBUTTONINST: return new MNU_CRadioable(MakeWidget(type));
    default: return nullptr;
    }
}

// The class must fit the state that the widget itself holds, because SetTime copies and blends
// keyframe states into it. IMAGE, for example, has an MNU_CImageState in both places.
MNU_CState* MNU_CFactory::MakeState(MNU_CWidget::TType type) const
{
    switch (type)
    {
    case MNU_CWidget::AREAINST:
    case MNU_CWidget::BUTTONINST:
    case MNU_CWidget::CHECKBOXINST:
    case MNU_CWidget::RADIOBUTTONINST:
    case MNU_CWidget::LIST: return new MNU_CPosState;
    case MNU_CWidget::IMAGE: return new MNU_CImageState;
    case MNU_CWidget::TEXT: return new MNU_CTextState;
    case MNU_CWidget::PLACEHOLDER: return new MNU_CRectState;
    default: return nullptr;
    }
}

MNU_CKeyframe* MNU_CFactory::MakeKeyframe(MNU_CWidget::TType type) const
{
    // A type without a state, such as MOVIE, still gives a keyframe, but one whose m_pState is
    // null.
    return new MNU_CKeyframe(MakeState(type));
}

MNU_CAction* MNU_CFactory::MakeAction(MNU_CAction::TType type) const
{
    switch (type)
    {
    case MNU_CAction::GotoFrame: return new MNU_CActionGotoFrame;
    case MNU_CAction::Stop: return new MNU_CActionStop;
    case MNU_CAction::Continue: return new MNU_CActionContinue;
    default: return nullptr;
    }
}
