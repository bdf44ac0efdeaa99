// A material of a menu package: a texture (bound by the engine binding), its
// blend operation and the texel region that images show.
#pragma once

#include <string>

#include "menu/framework/MNU_Geometry.h"
#include "menu/framework/MNU_Visitor.h"

class MNU_CMaterial : public MNU_CAcceptor
{
public:
    std::string m_strName;
    BYTE m_nBlendOp = 2;
    MNU_CRect m_xRegion; // texels

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitMaterial(this); }
    virtual void LoadTexture(MNU_CPackage* package, const char* basePath, const char* file) = 0;
    virtual void ApplyDefaultMaterial(MNU_CMaterial* newDefault, MNU_CMaterial* oldDefault) = 0;
    // Width and height of the texture; 0, 0 without one.
    virtual MNU_CPoint GetTextureSize() const = 0;

    // The region as fractions of the texture (0 without a texture).
    FLOAT GetRegionOffsetX() const { return Fraction(m_xRegion.LEFT, GetTextureSize().x); }
    FLOAT GetRegionOffsetY() const { return Fraction(m_xRegion.TOP, GetTextureSize().y); }
    FLOAT GetRegionTilingX() const { return Fraction(m_xRegion.RIGHT - m_xRegion.LEFT, GetTextureSize().x); }
    FLOAT GetRegionTilingY() const { return Fraction(m_xRegion.BOTTOM - m_xRegion.TOP, GetTextureSize().y); }

private:
    static FLOAT Fraction(INT texels, INT size) { return size ? (FLOAT)texels / (FLOAT)size : 0.0f; }
};
