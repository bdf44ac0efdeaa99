#include "menu/framework/MNU_Area.h"

#include <cmath>

#include "core/XnAnsi.h"

MNU_CArea::~MNU_CArea()
{
    for (MNU_CElement* element : m_lstElements)
        delete element;
}

void MNU_CArea::Tick(FLOAT dt)
{
    if (!m_bPlaying)
        return;
    m_fTime += dt;
    // Every element gets the time of the start of the walk, even when an
    // action sets this area's time during it.
    const FLOAT t = m_fTime;
    for (size_t i = 0; i < m_lstElements.size(); i++)
        m_lstElements[i]->SetTime(t, m_nFrameDuration, true);
}

void MNU_CArea::SetTime(FLOAT t, bool fireActions)
{
    m_nSetTimeDepth++;
    m_fTime = t;
    for (size_t i = 0; i < m_lstElements.size(); i++)
        m_lstElements[i]->SetTime(t, m_nFrameDuration, fireActions);
    m_nSetTimeDepth--;
}

INT MNU_CArea::GetCurrentFrame() const
{
    if (m_nFrameDuration <= 0)
        return 0;
    const FLOAT x = 1000.0f * m_fTime / (FLOAT)m_nFrameDuration;
    if (!(x > 0.0f))
        return 0;
    // The fraction in (0, 1]: a whole x keeps 1 and so stays as it is.
    FLOAT f = x - floorf(x);
    if (f == 0.0f)
        f = 1.0f;
    return appTrunc(f < 0.5f ? x - f : x + (1.0f - f));
}

void MNU_CArea::SetVisible(bool visible, bool recurse)
{
    m_bVisible = visible;
    if (recurse)
        for (MNU_CElement* element : m_lstElements)
            element->m_bVisible = visible;
}

void MNU_CArea::Draw()
{
    if (!m_bVisible)
        return;
    for (size_t i = 0; i < m_lstElements.size(); i++)
        m_lstElements[i]->Draw();
}
