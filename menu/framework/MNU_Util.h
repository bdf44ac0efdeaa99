// Look-ups and helpers of the menu model.
#pragma once

#include <list>
#include <string>

#include "menu/framework/MNU_Widget.h"

class MNU_CArea;
class MNU_CElement;
class MNU_CFocusable;
class MNU_CMaterial;
class MNU_CPackage;
class MNU_CPage;

class MNU_CUtil
{
public:
    // The rows of the tag tables: the type names written in menu packages.
    enum TTagType : INT
    {
        TAG_AreaType = 0,
        TAG_Interpolation = 1,
        TAG_WidgetType = 2,
        TAG_Alignment = 3,
        TAG_Direction = 4,
        TAG_ButtonState = 5,
        TAG_CheckBoxState = 6,
        TAG_ActionType = 7,
        TAG_FontType = 8,
        TAG_Rows = 9
    };
    static const char* const m_axTagTables[TAG_Rows][15];
    static const INT m_axiNbTypes[TAG_Rows];

    // The position of the tag in its row (letter case ignored), -1 when absent.
    static INT GetType(TTagType row, const char* tag);
    static const char* GetTag(TTagType row, INT i) { return m_axTagTables[row][i]; }

    // Look-ups by name; null when nothing matches. Packages match exactly,
    // areas, elements and materials without regard to letter case.
    static MNU_CPackage* FindPackage(const std::list<MNU_CPackage*>& packages, const char* name);
    static MNU_CArea* FindAreaInPackage(MNU_CPackage* package, const char* name);
    static MNU_CElement* FindElementInArea(MNU_CArea* area, const char* name);
    static MNU_CMaterial* FindMaterialInPackage(MNU_CPackage* package, const char* name);
    // Also null when the name stands for something else.
    static MNU_CPage* FindPageInPackage(MNU_CPackage* package, const char* name);
    static MNU_CFocusable* FindFocusableInArea(MNU_CArea* area, const char* name);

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

class MNU_CStringUtil
{
public:
    // Menu texts are 8-bit strings: a copy, byte for byte.
    static std::string ToUnicode(const std::string& text) { return text; }
};
