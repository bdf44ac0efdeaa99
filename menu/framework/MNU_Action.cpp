/*
 * Each action works on the area in its link and does nothing when that is null.
 */
#include "menu/framework/MNU_Action.h"

#include "menu/framework/MNU_Area.h"

void MNU_CActionGotoFrame::Execute()
{
    MNU_CArea* area = m_xLink.m_pArea;
    // The depth counts SetTime calls already open on this area; at 8 the jump is dropped.
    if (area && area->m_nSetTimeDepth < MaxDepth)
        area->SetTime(MNU_FrameToTime(m_nFrameIndex, area->m_nFrameDuration), true);
}

void MNU_CActionStop::Execute()
{
    if (m_xLink.m_pArea)
        m_xLink.m_pArea->m_bPlaying = 0;
}

void MNU_CActionContinue::Execute()
{
    if (m_xLink.m_pArea)
        m_xLink.m_pArea->m_bPlaying = 1;
}
