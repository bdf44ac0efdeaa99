/*
 * Maps a button state to a time on the template's timeline.
 */
#include "menu/framework/MNU_Button.h"

void MNU_CButton::SetState(INT state, bool fireActions)
{
    // With four timings, 5 becomes 1 and 7 becomes 3.
    if (state >= (INT)m_lstTimings.size() && state >= CHKENABLED && state <= CHKSELECTED)
        state -= CHKENABLED;
    if (state < 0 || state >= (INT)m_lstTimings.size())
        return;
    SetTime(MNU_FrameToTime(m_lstTimings[state], m_nFrameDuration), fireActions);
}
