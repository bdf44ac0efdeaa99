// A visitor that walks the tree: a package's areas, an area's elements, an
// element's widget. Keyframes, states and actions are not walked.
#pragma once

#include "menu/framework/MNU_Visitor.h"

class MNU_CWidgetVisitor : public MNU_CVisitor
{
public:
    void VisitPackage(MNU_CPackage* package) override;
    void VisitArea(MNU_CArea* area) override;
    void VisitPage(MNU_CPage* page) override;
    void VisitButton(MNU_CButton* button) override;
    void VisitCheckBox(MNU_CCheckBox* checkBox) override;
    void VisitElement(MNU_CElement* element) override;
    void VisitFocusable(MNU_CFocusable* focusable) override;
    void VisitCheckable(MNU_CCheckable* checkable) override;
    void VisitRadioable(MNU_CRadioable* radioable) override;
};
