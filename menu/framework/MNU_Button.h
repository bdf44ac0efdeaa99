// Button and check-box templates: areas whose timeline holds one pose per
// button state, at the frames of their timings.
#pragma once

#include <vector>

#include "menu/framework/MNU_Area.h"

class MNU_CButton : public MNU_CArea
{
public:
    // The order of the button-state tag tables.
    enum TState : INT
    {
        ENABLED = 0,
        PRESSED = 1,
        DISABLED = 2,
        SELECTED = 3,
        CHKENABLED = 4,
        CHKPRESSED = 5,
        CHKDISABLED = 6,
        CHKSELECTED = 7
    };

    std::vector<INT> m_lstTimings{0, 10, 20, 30}; // frame of each state

    // The area as a button template, or null for another kind of area.
    static MNU_CButton* AsButton(MNU_CArea* area)
    {
        if (area && (area->GetType() == BUTTON || area->GetType() == CHECKBOX))
            return static_cast<MNU_CButton*>(area);
        return nullptr;
    }

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitButton(this); }
    TType GetType() const override { return BUTTON; }
    // Shows the state's pose. A checked state on a template without checked
    // poses shows its unchecked form; other states past the timings do
    // nothing.
    void SetState(INT state, bool fireActions);
};

class MNU_CCheckBox : public MNU_CButton
{
public:
    MNU_CCheckBox() { m_lstTimings = {0, 10, 20, 30, 40, 50, 60, 70}; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitCheckBox(this); }
    TType GetType() const override { return CHECKBOX; }
};
