/*
 * Copies the states pushed during nested draws and offsets an element's state by the topmost
 * stored one.
 */
#include "menu/framework/MNU_DisplayStack.h"

MNU_CPosState MNU_CDisplayStack::m_axStates[MNU_CDisplayStack::MaxStates];
INT MNU_CDisplayStack::m_nStates = 0;
const char* MNU_CDisplayStack::m_strLabel = nullptr;
MNU_CMaterial* MNU_CDisplayStack::m_pMaterial = nullptr;

void MNU_CDisplayStack::Push(const MNU_CPosState* state)
{
    if (m_nStates < MaxStates)
    {
        m_axStates[m_nStates].m_fRotation = state->m_fRotation;
        m_axStates[m_nStates].m_xPoint = state->m_xPoint;
    }
    // Pushes past MaxStates are counted but not stored, so every Pop still matches its Push.
    m_nStates++;
}

void MNU_CDisplayStack::Pop()
{
    if (m_nStates > 0)
        m_nStates--;
}

void MNU_CDisplayStack::GetOffsetState(MNU_CState* out, const MNU_CState* src)
{
    out->CopyFrom(src);
    // Past the limit the last stored state applies.
    if (m_nStates > 0)
        out->OffsetState(&m_axStates[(m_nStates < MaxStates ? m_nStates : MaxStates) - 1]);
}
