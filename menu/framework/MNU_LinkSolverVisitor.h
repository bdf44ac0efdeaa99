// Turns every area link of a package (actions, area instances, list rows,
// headers and footers) into pointers, once, as its last reading step.
#pragma once

#include <list>

#include "console/BaseTypes.h"
#include "menu/framework/MNU_WidgetVisitor.h"

class MNU_CAreaLink;

class MNU_CLinkSolverVisitor : public MNU_CWidgetVisitor
{
public:
    // Links whose tags did not resolve. Nothing in the visitor resets it, so it adds up over all
    // packages visited with the same object.
    INT m_nFailures = 0;
    // Null until VisitPackage sets it; a walk begun at an element would resolve its links without
    // a current package.
    MNU_CPackage* m_pCurrentPackage = nullptr;
    // A reference, not a copy: the caller's list must outlive the visitor, and packages added to
    // it later are seen.
    const std::list<MNU_CPackage*>& m_lstPackages;

    explicit MNU_CLinkSolverVisitor(const std::list<MNU_CPackage*>& packages) : m_lstPackages(packages) {}
    void VisitPackage(MNU_CPackage* package) override;
    void VisitElement(MNU_CElement* element) override;
    void VisitKeyframe(MNU_CKeyframe* keyframe) override;
    void VisitActionGotoFrame(MNU_CActionGotoFrame* action) override;
    void VisitActionStop(MNU_CActionStop* action) override;
    void VisitActionContinue(MNU_CActionContinue* action) override;
    void VisitAreaInstance(MNU_CAreaInstance* instance) override;
    void VisitButtonInstance(MNU_CButtonInstance* instance) override;
    void VisitCheckBoxInstance(MNU_CCheckBoxInstance* instance) override;
    void VisitRadioButtonInstance(MNU_CRadioButtonInstance* instance) override;
    void VisitList(MNU_CList* list) override;

private:
    void Solve(MNU_CAreaLink& link);
};
