/*
 * Walks a package and turns the tags of the area links it meets into pointers through Solve,
 * counting those that fail. The walk goes on from elements to keyframes and their actions, and the
 * visits of the instance classes chain down to VisitAreaInstance. It has to start at VisitPackage,
 * which sets the package that Solve passes to Resolve.
 */
#include "menu/framework/MNU_LinkSolverVisitor.h"

#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Element.h"
#include "menu/framework/MNU_List.h"

void MNU_CLinkSolverVisitor::Solve(MNU_CAreaLink& link)
{
    // Solved links have lost their tags, so meeting one again changes nothing.
    if (!link.m_pTags)
        return;
    if (!link.m_pTags->Resolve(link.m_pPackage, link.m_pArea, m_pCurrentPackage, m_lstPackages))
        m_nFailures++;
    // The tags go after a failure too, so a failed link is counted once and not tried again.
    delete link.m_pTags;
    link.m_pTags = nullptr;
}

void MNU_CLinkSolverVisitor::VisitPackage(MNU_CPackage* package)
{
    // Set before the base walk, because the links met on the way need it.
    m_pCurrentPackage = package;
    MNU_CWidgetVisitor::VisitPackage(package);
}

void MNU_CLinkSolverVisitor::VisitElement(MNU_CElement* element)
{
    MNU_CWidgetVisitor::VisitElement(element);
    for (MNU_CKeyframe* keyframe : element->m_lstKeyframes)
        keyframe->Accept(*this);
}

void MNU_CLinkSolverVisitor::VisitKeyframe(MNU_CKeyframe* keyframe)
{
    for (MNU_CAction* action : keyframe->m_lstActions)
        action->Accept(*this);
}

void MNU_CLinkSolverVisitor::VisitActionGotoFrame(MNU_CActionGotoFrame* action)
{
    Solve(action->m_xLink);
}

void MNU_CLinkSolverVisitor::VisitActionStop(MNU_CActionStop* action)
{
    Solve(action->m_xLink);
}

void MNU_CLinkSolverVisitor::VisitActionContinue(MNU_CActionContinue* action)
{
    Solve(action->m_xLink);
}

void MNU_CLinkSolverVisitor::VisitAreaInstance(MNU_CAreaInstance* instance)
{
    Solve(instance->m_xLink);
}

void MNU_CLinkSolverVisitor::VisitButtonInstance(MNU_CButtonInstance* instance)
{
    VisitAreaInstance(instance);
}

void MNU_CLinkSolverVisitor::VisitCheckBoxInstance(MNU_CCheckBoxInstance* instance)
{
    VisitButtonInstance(instance);
}

void MNU_CLinkSolverVisitor::VisitRadioButtonInstance(MNU_CRadioButtonInstance* instance)
{
    VisitCheckBoxInstance(instance);
}

void MNU_CLinkSolverVisitor::VisitList(MNU_CList* list)
{
    Solve(list->m_xRowLink);
    Solve(list->m_xHeaderLink);
    Solve(list->m_xFooterLink);
}
