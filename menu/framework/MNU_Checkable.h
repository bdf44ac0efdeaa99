// Focusables with a checked flag: check boxes, and radio buttons that
// uncheck the radio buttons linked to them.
#pragma once

#include <vector>

#include "menu/framework/MNU_Focusable.h"

class MNU_CCheckable : public MNU_CFocusable
{
public:
    BYTE m_bChecked = 0;

    explicit MNU_CCheckable(MNU_CWidget* widget) : MNU_CFocusable(widget) {}
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitCheckable(this); }
    // The checked states 4 to 7 when checked, else the focusable's.
    INT GetStateIndex() const override;
    void Click() override;
    virtual void SetChecked(bool checked);
};

class MNU_CRadioable : public MNU_CCheckable
{
public:
    explicit MNU_CRadioable(MNU_CWidget* widget) : MNU_CCheckable(widget) {}
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitRadioable(this); }
    // A checked radio button ignores clicks.
    void Click() override;
    // Checking unchecks every radio button reached through neighbour links
    // that run from radio button to radio button.
    void SetChecked(bool checked) override;
    void UncheckNeighbors(std::vector<MNU_CRadioable*>& visited);
};
