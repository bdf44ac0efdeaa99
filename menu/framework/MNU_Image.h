// An image widget; the engine binding draws it.
#pragma once

#include "menu/framework/MNU_Widget.h"

class MNU_CImage : public MNU_CWidget
{
public:
    MNU_CMaterial* m_pMaterial = nullptr; // not owned

    MNU_CImage() { m_pState = new MNU_CImageState; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitImage(this); }
    void Draw() override {}
    TType GetType() const override { return IMAGE; }
};
