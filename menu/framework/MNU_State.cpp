/*
 * Computes a widget's state between two keyframe states and copies one state to another.
 * Interpolate reads both ends from the instruction, blends field by field and writes the result
 * into the object it is called on. The rectangle, image and text states first call their base
 * class, so each level handles just its own fields. All fields go through Blend, which keeps the
 * curve's sample in the instruction for the next field. The downcasts need both ends, and the
 * source of a copy, to have the fields of the class that reads them.
 */
#include "menu/framework/MNU_State.h"

#include "core/XnAnsi.h"
#include "core/XnArchiveFields.h"

// For a linear curve from 10 to 20 with 1 of 4 elapsed, the result is 10 * 1 / 4 + 10 = 12.5. The
// multiplication comes first, which keeps the division in floating point; duration must not be 0
// here.
FLOAT MNU_CState::Blend(FLOAT from, FLOAT to, const TInterpolationInstruction* in)
{
    // As GetInterpolatedValue, with the sample looked up once per instruction.
    if (in->curve == MNU_CInterpolator::Linear)
        return (to - from) * in->elapsed / in->duration + from;
    // A separate flag is needed because null is a valid outcome of the lookup, and it too is
    // remembered.
    if (!in->sampled)
    {
        const MNU_CInterpolator* interpolator = MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
        in->sample = interpolator ? interpolator->GetSample(in) : nullptr;
        in->sampled = true;
    }
    // A sample of 0 gives from and 1 gives to. Without a sample the field holds its starting
    // value.
    return in->sample ? (to - from) * *in->sample + from : from;
}

void MNU_CState::Interpolate(const TInterpolationInstruction* in)
{
    m_fRotation = Blend(in->from->m_fRotation, in->to->m_fRotation, in);
}

// Blends the point alone; m_fRotation keeps its value.
void MNU_CPosState::Interpolate(const TInterpolationInstruction* in)
{
    const MNU_CPoint& a = static_cast<const MNU_CPosState*>(in->from)->m_xPoint;
    const MNU_CPoint& b = static_cast<const MNU_CPosState*>(in->to)->m_xPoint;
    // Coordinates are whole numbers, so the fraction is cut: 10 to 20 at one third is 13.33 and
    // becomes 13.
    m_xPoint.x = appTruncWord(Blend(a.x, b.x, in));
    m_xPoint.y = appTruncWord(Blend(a.y, b.y, in));
}

void MNU_CPosState::CopyFrom(const MNU_CState* other)
{
    m_xPoint = static_cast<const MNU_CPosState*>(other)->m_xPoint;
}

void MNU_CRectState::Interpolate(const TInterpolationInstruction* in)
{
    MNU_CState::Interpolate(in);
    const MNU_CRect& a = static_cast<const MNU_CRectState*>(in->from)->m_xRect;
    const MNU_CRect& b = static_cast<const MNU_CRectState*>(in->to)->m_xRect;
    // Each edge is blended on its own, so the size changes along with the position.
    m_xRect.LEFT = appTruncWord(Blend(a.LEFT, b.LEFT, in));
    m_xRect.RIGHT = appTruncWord(Blend(a.RIGHT, b.RIGHT, in));
    m_xRect.TOP = appTruncWord(Blend(a.TOP, b.TOP, in));
    m_xRect.BOTTOM = appTruncWord(Blend(a.BOTTOM, b.BOTTOM, in));
}

void MNU_CRectState::CopyFrom(const MNU_CState* other)
{
    MNU_CState::CopyFrom(other);
    m_xRect = static_cast<const MNU_CRectState*>(other)->m_xRect;
}

void MNU_CRectState::OffsetState(const MNU_CPosState* p)
{
    m_xRect.Offset(p->m_xPoint);
}

// A colour blended byte by byte, each truncated and kept to 8 bits.
static DWORD BlendColor(DWORD from, DWORD to, const MNU_CState::TInterpolationInstruction* in)
{
    DWORD out = 0;
    // One pass per byte, at shifts 0, 8, 16 and 24. A byte going from 0 to 255 is 127.5 halfway
    // and is stored as 127.
    for (INT shift = 0; shift < 32; shift += 8)
    {
        const FLOAT a = (FLOAT)((from >> shift) & 0xFF);
        const FLOAT b = (FLOAT)((to >> shift) & 0xFF);
        // The mask keeps a blend beyond 255 from spilling into the next byte: 256 would become 0
        // in its own byte.
        out |= ((DWORD)appTrunc(MNU_CState::Blend(a, b, in)) & 0xFFu) << shift;
    }
    return out;
}

void MNU_CImageState::Interpolate(const TInterpolationInstruction* in)
{
    MNU_CRectState::Interpolate(in);
    const MNU_CImageState* a = static_cast<const MNU_CImageState*>(in->from);
    const MNU_CImageState* b = static_cast<const MNU_CImageState*>(in->to);
    m_xRotationCenter.x = appTruncWord(Blend(a->m_xRotationCenter.x, b->m_xRotationCenter.x, in));
    m_xRotationCenter.y = appTruncWord(Blend(a->m_xRotationCenter.y, b->m_xRotationCenter.y, in));
    m_fTilingU = Blend(a->m_fTilingU, b->m_fTilingU, in);
    m_fTilingV = Blend(a->m_fTilingV, b->m_fTilingV, in);
    m_fOffsetU = Blend(a->m_fOffsetU, b->m_fOffsetU, in);
    m_fOffsetV = Blend(a->m_fOffsetV, b->m_fOffsetV, in);
    for (INT i = 0; i < 4; i++)
        m_anColors[i] = BlendColor(a->m_anColors[i], b->m_anColors[i], in);
}

void MNU_CImageState::CopyFrom(const MNU_CState* other)
{
    // The base copies rotation and rectangle, so a field added here must also be added to
    // Interpolate to be animated.
    MNU_CRectState::CopyFrom(other);
    const MNU_CImageState* o = static_cast<const MNU_CImageState*>(other);
    m_xRotationCenter = o->m_xRotationCenter;
    m_fTilingU = o->m_fTilingU;
    m_fTilingV = o->m_fTilingV;
    m_fOffsetU = o->m_fOffsetU;
    m_fOffsetV = o->m_fOffsetV;
    for (INT i = 0; i < 4; i++)
        m_anColors[i] = o->m_anColors[i];
}

void MNU_CTextState::Interpolate(const TInterpolationInstruction* in)
{
    MNU_CRectState::Interpolate(in);
    const MNU_CTextState* a = static_cast<const MNU_CTextState*>(in->from);
    const MNU_CTextState* b = static_cast<const MNU_CTextState*>(in->to);
    m_nColor = BlendColor(a->m_nColor, b->m_nColor, in);
    m_nShadowColor = BlendColor(a->m_nShadowColor, b->m_nShadowColor, in);
    m_fHeight = Blend(a->m_fHeight, b->m_fHeight, in);
    // The offsets are bytes, so the blended value is narrowed to 0 to 255.
    m_nShadowOffsetX = (BYTE)appTruncDword(Blend(a->m_nShadowOffsetX, b->m_nShadowOffsetX, in));
    m_nShadowOffsetY = (BYTE)appTruncDword(Blend(a->m_nShadowOffsetY, b->m_nShadowOffsetY, in));
    m_fOffsetY = Blend(a->m_fOffsetY, b->m_fOffsetY, in);
    // The cast to FLOAT is exact for offsets up to 16777216 in size.
    m_nScrollOffset = appTrunc(Blend((FLOAT)a->m_nScrollOffset, (FLOAT)b->m_nScrollOffset, in));
}

void MNU_CTextState::CopyFrom(const MNU_CState* other)
{
    MNU_CRectState::CopyFrom(other);
    const MNU_CTextState* o = static_cast<const MNU_CTextState*>(other);
    m_nColor = o->m_nColor;
    m_nShadowColor = o->m_nShadowColor;
    m_fHeight = o->m_fHeight;
    m_nShadowOffsetX = o->m_nShadowOffsetX;
    m_nShadowOffsetY = o->m_nShadowOffsetY;
    m_fOffsetY = o->m_fOffsetY;
    m_nScrollOffset = o->m_nScrollOffset;
}
