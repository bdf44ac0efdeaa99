/*
 * Plays one widget along its keyframed timeline. SetTime finds the last keyframe whose time has
 * come, writes its state, or a blend with the following one, into the widget, runs the actions of
 * a newly reached keyframe and then synchronizes the widget. Draw relies on the index that SetTime
 * leaves in m_nCurrentKeyframe and shows nothing while that is -1.
 */
#include "menu/framework/MNU_Element.h"

#include "menu/framework/MNU_Handler.h"

MNU_CElement::~MNU_CElement()
{
    for (MNU_CKeyframe* keyframe : m_lstKeyframes)
        delete keyframe;
    delete m_pWidget;
}

void MNU_CElement::InsertKeyframe(MNU_CKeyframe* keyframe)
{
    auto it = m_lstKeyframes.begin();
    // A keyframe for frame 20 put into 0, 20, 40 lands at index 2. SetTime stops searching at the
    // first later keyframe, so it depends on this order.
    while (it != m_lstKeyframes.end() && (*it)->m_nFrame <= keyframe->m_nFrame)
        ++it;
    m_lstKeyframes.insert(it, keyframe);
}

void MNU_CElement::SetTime(FLOAT t, INT frameDuration, bool fireActions)
{
    const INT old = m_nCurrentKeyframe;
    const INT count = (INT)m_lstKeyframes.size();
    INT index = -1;
    // With keyframes at 0, 1 and 2 seconds, t = 1 and t = 1.5 both give index 1. Of several
    // keyframes at one time the last wins.
    while (index + 1 < count && m_lstKeyframes[index + 1]->GetTime(frameDuration) <= t)
        index++;
    m_nCurrentKeyframe = index;
    if (index < 0)
        return;

    const MNU_CKeyframe* current = m_lstKeyframes[index];
    if (m_pWidget && m_pWidget->m_pState)
    {
        const MNU_CKeyframe* next = index + 1 < count ? m_lstKeyframes[index + 1] : nullptr;
        // The curve belongs to the keyframe being approached, so next decides. Behind the last
        // keyframe its state simply holds.
        if (!next || next->m_nInterpolation == MNU_CInterpolator::None)
            m_pWidget->m_pState->CopyFrom(current->m_pState);
        else
        {
            const FLOAT start = current->GetTime(frameDuration);
            MNU_CState::TInterpolationInstruction in;
            // The search stopped because next lies after t, so this duration is above zero and can
            // be divided by.
            in.duration = next->GetTime(frameDuration) - start;
            in.elapsed = t - start;
            in.curve = next->m_nInterpolation;
            in.from = current->m_pState;
            in.to = next->m_pState;
            m_pWidget->m_pState->Interpolate(&in);
        }
    }

    if (index != old && fireActions)
    {
        // An action may move this element again (a jump of its own area):
        // the loop then goes on over the new current keyframe's actions.
        for (size_t i = 0; m_nCurrentKeyframe >= 0 && (size_t)m_nCurrentKeyframe < m_lstKeyframes.size(); i++)
        {
            const MNU_CKeyframe* now = m_lstKeyframes[m_nCurrentKeyframe];
            if (i >= now->m_lstActions.size())
                break;
            now->m_lstActions[i]->Execute();
        }
    }

    // Before the first keyframe the early return above skips this too.
    if (m_pWidget)
        m_pWidget->Synchronize(t);
}

void MNU_CElement::Draw()
{
    // Nothing before the first keyframe (nor without any keyframe).
    if (!m_bVisible || m_nCurrentKeyframe < 0 || (size_t)m_nCurrentKeyframe >= m_lstKeyframes.size() || !m_pWidget)
        return;
    MNU_DispatchHandlers(m_lstDrawHandlers, [this](MNU_CDrawHandler& h) { return h.OnPreDraw(*this); });
    m_pWidget->Draw();
    MNU_DispatchHandlers(m_lstDrawHandlers, [this](MNU_CDrawHandler& h) { return h.OnPostDraw(*this); });
}
