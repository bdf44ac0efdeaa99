/*
 * Draws, measures and synchronizes the linked area on behalf of a widget. Each operation marks the
 * area with its own walk bit, so an area that contains itself is not entered twice. A null link
 * ends the call the same way.
 */
#include "menu/framework/MNU_AreaInstance.h"

#include "menu/framework/MNU_Area.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Util.h"

MNU_CAreaInstance::MNU_CAreaInstance(bool noOwnState)
{
    // The casts below need an MNU_CPosState, so a derived class passing true must make one.
    if (!noOwnState)
        m_pState = new MNU_CPosState;
}

void MNU_CAreaInstance::Draw()
{
    MNU_CAreaWalk walk(m_xLink.m_pArea, MNU_CArea::WALK_Draw);
    if (!walk.Entered())
        return;
    MNU_CDisplayStack::Push(static_cast<MNU_CPosState*>(m_pState));
    m_xLink.m_pArea->Draw();
    MNU_CDisplayStack::Pop();
}

void MNU_CAreaInstance::GetBoundingBox(MNU_CRect* r) const
{
    *r = MNU_CRect{};
    MNU_CAreaWalk walk(m_xLink.m_pArea, MNU_CArea::WALK_Bounds);
    if (!walk.Entered())
        return;
    MNU_CUtil::GetAreaBoundingBox(*r, *m_xLink.m_pArea);
    r->Offset(static_cast<const MNU_CPosState*>(m_pState)->m_xPoint);
}

void MNU_CAreaInstance::Synchronize(FLOAT t)
{
    if (!m_bSynchronized)
        return;
    MNU_CAreaWalk walk(m_xLink.m_pArea, MNU_CArea::WALK_Synchronize);
    if (walk.Entered())
        m_xLink.m_pArea->SetTime(t, true);
}
