/*
 * Carries a visitor from a package through areas and elements to widgets by calling Accept on each
 * child. Visits of derived classes pass the object to their base's visit: a check box goes through
 * VisitButton to VisitArea. These calls are virtual, so a subclass that overrides VisitArea also
 * receives pages, buttons and check boxes.
 */
#include "menu/framework/MNU_WidgetVisitor.h"

#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Page.h"

void MNU_CWidgetVisitor::VisitPackage(MNU_CPackage* package)
{
    for (MNU_CArea* area : package->m_lstAreas)
        area->Accept(*this);
}

void MNU_CWidgetVisitor::VisitArea(MNU_CArea* area)
{
    for (MNU_CElement* element : area->m_lstElements)
        element->Accept(*this);
}

void MNU_CWidgetVisitor::VisitPage(MNU_CPage* page)
{
    VisitArea(page);
}

void MNU_CWidgetVisitor::VisitButton(MNU_CButton* button)
{
    VisitArea(button);
}

void MNU_CWidgetVisitor::VisitCheckBox(MNU_CCheckBox* checkBox)
{
    VisitButton(checkBox);
}

void MNU_CWidgetVisitor::VisitElement(MNU_CElement* element)
{
    if (element->m_pWidget)
        element->m_pWidget->Accept(*this);
}

void MNU_CWidgetVisitor::VisitFocusable(MNU_CFocusable* focusable)
{
    VisitElement(focusable);
}

void MNU_CWidgetVisitor::VisitCheckable(MNU_CCheckable* checkable)
{
    VisitFocusable(checkable);
}

void MNU_CWidgetVisitor::VisitRadioable(MNU_CRadioable* radioable)
{
    VisitCheckable(radioable);
}
