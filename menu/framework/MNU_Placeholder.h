// A widget that only reserves a rectangle.
#pragma once

#include "menu/framework/MNU_Widget.h"

class MNU_CPlaceholder : public MNU_CWidget
{
public:
    MNU_CPlaceholder() { m_pState = new MNU_CRectState; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitPlaceholder(this); }
    void Draw() override {}
    TType GetType() const override { return PLACEHOLDER; }
};
