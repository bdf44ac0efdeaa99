// The child slot of a tool (or renderer) that takes one child: removing the
// child, and swapping it for another with the old one kept when the new one
// is refused.
#pragma once

#include "core/CoreTypes.h"

class CTool;

inline bool RemoveOnlyChild(CTool*& Child, INT& NbChildren, int lIndex)
{
    if (lIndex != 0 || !Child)
        return false;
    Child = nullptr;
    NbChildren = 0;
    return true;
}

// Owner's RemoveChild and AddChild do the work; Old is its present child.
template <class Owner>
bool ChangeOnlyChild(Owner& Tool, CTool* Old, CTool* pChild, int lIndex)
{
    if (!Tool.RemoveChild(lIndex))
        return false;
    if (Tool.AddChild(pChild) < 0)
    {
        Tool.AddChild(Old);
        return false;
    }
    return true;
}
