// Look-ups and helpers of the menu model.
#pragma once

#include "menu/framework/MNU_Widget.h"

class MNU_CArea;
class MNU_CElement;
class MNU_CPage;

class MNU_CUtil
{
public:
    // Widget types whose state is a rectangle.
    static bool IsRectState(MNU_CWidget::TType type);
    // Elements whose widget type makes them focusables.
    static bool IsFocusable(const MNU_CElement* element);
    static bool IsRadioable(const MNU_CElement* element);
    // The union of the element widgets' boxes and the point (0, 0).
    static void GetAreaBoundingBox(MNU_CRect& r, const MNU_CArea& area);
    // Gives the page its first focus: the first enabled DEFAULT focusable,
    // else the first enabled one.
    static void SelectDefaultElement(MNU_CPage* page);
    // Turns the neighbour names of the page's focusables into pointers.
    static void ResolveNeighbors(MNU_CPage* page);
};
