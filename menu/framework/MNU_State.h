// The states a keyframe gives a widget: rotation, a point or a rectangle,
// and the image and text states with their colours.
#pragma once

#include "console/BaseTypes.h"
#include "menu/framework/MNU_Geometry.h"
#include "menu/framework/MNU_Interpolator.h"
#include "menu/framework/MNU_Visitor.h"

// Declared ahead because OffsetState takes a pointer to it before the class is defined.
class MNU_CPosState;

// The common base through which states are blended, copied and moved without knowing their kind.
// Its position is left abstract, since a point and a rectangle store it differently.
class MNU_CState : public MNU_CAcceptor
{
public:
    // Adds the two end states to the timing data of the interpolator. One instruction serves one
    // moment: after a change of elapsed or curve, sampled must be false again, or Blend goes on
    // using the old sample.
    struct TInterpolationInstruction : MNU_CInterpolator::TInterpolationInstruction
    {
        // Both ends must be of the kind that Interpolate is called on, since the overrides
        // downcast them unchecked.
        const MNU_CState* from;
        const MNU_CState* to;
        // The curve's sample, looked up once for all the fields blended.
        mutable const FLOAT* sample = nullptr;
        // Mutable because Blend fills the cache through a const instruction.
        mutable bool sampled = false;
    };

    FLOAT m_fRotation = 0.0f;

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitState(this); }
    virtual void Interpolate(const TInterpolationInstruction* in);
    virtual void CopyFrom(const MNU_CState* other) { m_fRotation = other->m_fRotation; }
    // Does nothing unless overridden; MNU_CRectState overrides it and its image and text
    // subclasses inherit that.
    virtual void OffsetState(const MNU_CPosState*) {}
    virtual void GetPosition(MNU_CPoint* out) const = 0;
    virtual void SetPosition(const MNU_CPoint* p) = 0;
    virtual void SetRotation(FLOAT rotation) { m_fRotation = rotation; }
    virtual FLOAT GetRotation() const { return m_fRotation; }

    // One field blended along the instruction's curve.
    static FLOAT Blend(FLOAT from, FLOAT to, const TInterpolationInstruction* in);
};

class MNU_CPosState : public MNU_CState
{
public:
    MNU_CPoint m_xPoint;

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitPosState(this); }
    void Interpolate(const TInterpolationInstruction* in) override;
    void CopyFrom(const MNU_CState* other) override;
    void GetPosition(MNU_CPoint* out) const override { *out = m_xPoint; }
    void SetPosition(const MNU_CPoint* p) override { m_xPoint = *p; }
};

class MNU_CRectState : public MNU_CState
{
public:
    MNU_CRect m_xRect{0, 20, 20, 0};

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitRectState(this); }
    void Interpolate(const TInterpolationInstruction* in) override;
    void CopyFrom(const MNU_CState* other) override;
    void OffsetState(const MNU_CPosState* p) override;
    // A rectangle's position is its left top corner.
    void GetPosition(MNU_CPoint* out) const override
    {
        out->x = m_xRect.LEFT;
        out->y = m_xRect.TOP;
    }
    void SetPosition(const MNU_CPoint* p) override { m_xRect.SetPosition(*p); }
};

class MNU_CImageState : public MNU_CRectState
{
public:
    MNU_CPoint m_xRotationCenter{5, 5};
    FLOAT m_fTilingU = 1.0f;
    FLOAT m_fTilingV = 1.0f;
    FLOAT m_fOffsetU = 0.0f;
    FLOAT m_fOffsetV = 0.0f;
    // Blended one by one, byte by byte, so each entry can follow its own change.
    DWORD m_anColors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitImageState(this); }
    void Interpolate(const TInterpolationInstruction* in) override;
    void CopyFrom(const MNU_CState* other) override;
};

class MNU_CTextState : public MNU_CRectState
{
public:
    DWORD m_nColor = 0xFFFFFFFFu;
    DWORD m_nShadowColor = 0xFFFFFFFFu;
    FLOAT m_fHeight = 10.0f;
    // Unsigned, so a shadow can be shifted towards larger x and y but not back. With both offsets
    // 0, MNU_CText::Draw draws no shadow.
    BYTE m_nShadowOffsetX = 0;
    BYTE m_nShadowOffsetY = 0;
    FLOAT m_fOffsetY = 0.0f;
    // Added to the y of each line by MNU_CText::Draw; a text scroller overwrites it before
    // drawing.
    INT m_nScrollOffset = 0;

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitTextState(this); }
    void Interpolate(const TInterpolationInstruction* in) override;
    void CopyFrom(const MNU_CState* other) override;
};
