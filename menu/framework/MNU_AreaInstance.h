// A widget that shows another area at its own point.
#pragma once

#include "menu/framework/MNU_AreaLink.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CAreaInstance : public MNU_CWidget
{
public:
    BYTE m_bSynchronized = 0; // the element's time reaches the shown area
    MNU_CAreaLink m_xLink;

    // With noOwnState the derived widget makes the state itself.
    explicit MNU_CAreaInstance(bool noOwnState);
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitAreaInstance(this); }
    void Draw() override;
    TType GetType() const override { return AREAINST; }
    // The shown area's box, moved to the instance's point.
    void GetBoundingBox(MNU_CRect* r) const override;
    void Synchronize(FLOAT t) override;
};
