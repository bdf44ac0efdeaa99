// What the widgets being drawn inherit from their owners: the point of the
// innermost area instance, and the label and material of a button or list
// row being drawn.
#pragma once

#include "menu/framework/MNU_State.h"

class MNU_CDisplayStack
{
public:
    static constexpr INT MaxStates = 10;

    static MNU_CPosState m_axStates[MaxStates];
    // Pushes not yet popped; those past the tenth store nothing.
    static INT m_nStates;
    static const char* m_strLabel;
    static MNU_CMaterial* m_pMaterial;

    static void Push(const MNU_CPosState* state);
    // Does nothing on an empty stack.
    static void Pop();
    // out = src moved by the innermost stored point (rectangle states only).
    static void GetOffsetState(MNU_CState* out, const MNU_CState* src);
};
