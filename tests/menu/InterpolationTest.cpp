// The curve tables and the blending of each state's fields.
#include <gtest/gtest.h>

#include "menu/framework/MNU_State.h"

namespace
{
// Checks the sampled curves of the interpolator singleton and the states that blend their fields
// through them. At packs the times, the curve and the two end states into an instruction.
// GetInterpolatedValue or a state's Interpolate turns elapsed over duration into a table index and
// scales between the two ends. Expected values rest on 300 samples per curve and on integers being
// cut towards zero.
const MNU_CInterpolator& Interp()
{
    return *MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
}

// With the default duration of 1, elapsed is the ratio itself. The end states are needed only when
// a state blends its fields; plain value lookups leave them null.
MNU_CState::TInterpolationInstruction At(FLOAT elapsed, INT curve, const MNU_CState* from = nullptr,
                                         const MNU_CState* to = nullptr, FLOAT duration = 1.0f)
{
    MNU_CState::TInterpolationInstruction in;
    in.duration = duration;
    in.elapsed = elapsed;
    in.curve = curve;
    in.from = from;
    in.to = to;
    return in;
}
} // namespace

TEST(InterpolationTest, Tables)
{
    // Sample 150 of 300 is the middle: Linear gives 150 / 300 = 0.5 and Square 0.25. Entry 0 only
    // fills the place of None, which has no table.
    const FLOAT mid[] = {0.0f, 0.5f, 0.25f, 0.70710677f, 0.70710677f, 0.8660254f, 0.13590765f};
    for (INT c = MNU_CInterpolator::Linear; c <= MNU_CInterpolator::CircleDecel; c++)
    {
        EXPECT_EQ(Interp().m_apfTables[c][150], mid[c]) << c;
        // CircleDecel is sampled one step ahead, at (i + 1) / 300. It therefore starts slightly
        // above 0 and reaches exactly 1 at index 299, where the other curves start at 0.
        if (c != MNU_CInterpolator::CircleDecel)
        {
            EXPECT_EQ(Interp().m_apfTables[c][0], 0.0f) << c;
        }
    }
    EXPECT_EQ(Interp().m_apfTables[MNU_CInterpolator::None], nullptr);
    EXPECT_EQ(Interp().m_apfTables[MNU_CInterpolator::CircleDecel][299], 1.0f);

    // Elapsed 0: the start value, except CircleDecel's small first step.
    auto zero = At(0.0f, MNU_CInterpolator::CircleDecel);
    // The first sample is 1 - sqrt(1 - 1/90000), about 0.0000056, hence the tolerance.
    EXPECT_NEAR(Interp().GetInterpolatedValue(0.0f, 1.0f, &zero), 0.0000055f, 0.0000005f);
    auto sq = At(0.0f, MNU_CInterpolator::Square);
    EXPECT_EQ(Interp().GetInterpolatedValue(3.0f, 9.0f, &sq), 3.0f);
}

TEST(InterpolationTest, LookUp)
{
    const struct
    {
        FLOAT elapsed;
        INT curve;
        FLOAT from, to, result;
    } cases[] = {
        {0.5f, MNU_CInterpolator::Linear, 0.0f, 10.0f, 5.0f},
        {0.5f, MNU_CInterpolator::Square, 0.0f, 8.0f, 2.0f},
        {0.55f, MNU_CInterpolator::Linear, 0.0f, 10.0f, 5.5f},
        // A ratio of 1 reads the last sample, not one past it.
        {1.0f, MNU_CInterpolator::Square, 0.0f, 1.0f, 0.99334443f},
        {1.0f, MNU_CInterpolator::CircleDecel, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        auto in = At(c.elapsed, c.curve);
        EXPECT_FLOAT_EQ(Interp().GetInterpolatedValue(c.from, c.to, &in), c.result) << c.curve << " " << c.elapsed;
    }
}

TEST(InterpolationTest, StatesBlendTheirFields)
{
    // Points truncate towards zero; a position keeps its rotation.
    MNU_CPosState a, b, p;
    b.m_xPoint = {10, -10};
    b.m_fRotation = 90.0f;
    p.m_fRotation = 7.0f;
    // 0.55 of 10 is 5.5 and of -10 is -5.5. Cutting towards zero gives 5 and -5, where rounding
    // down would give -6.
    auto in = At(0.55f, MNU_CInterpolator::Linear, &a, &b);
    p.Interpolate(&in);
    EXPECT_EQ(p.m_xPoint.x, 5);
    EXPECT_EQ(p.m_xPoint.y, -5);
    EXPECT_EQ(p.m_fRotation, 7.0f);

    // A rectangle blends its rotation.
    MNU_CRectState ra, rb, r;
    rb.m_fRotation = 90.0f;
    rb.m_xRect = {100, 120, 40, 60};
    auto rin = At(0.5f, MNU_CInterpolator::Linear, &ra, &rb);
    r.Interpolate(&rin);
    EXPECT_EQ(r.m_fRotation, 45.0f);
    // The default rectangle is not all zero: RIGHT and TOP start at 20, so (20 + 120) / 2 = 70 and
    // (20 + 40) / 2 = 30.
    EXPECT_EQ((std::vector<int>{r.m_xRect.LEFT, r.m_xRect.RIGHT, r.m_xRect.TOP, r.m_xRect.BOTTOM}),
              (std::vector<int>{50, 70, 30, 30}));

    // Colours and shadow offsets blend as unsigned bytes.
    MNU_CTextState ta, tb, t;
    ta.m_nColor = 0x00FF0000u;
    tb.m_nColor = 0xFF00FF10u;
    ta.m_nShadowOffsetX = 0;
    tb.m_nShadowOffsetX = 255;
    tb.m_fHeight = 20.0f;
    tb.m_nScrollOffset = -7;
    auto tin = At(0.5f, MNU_CInterpolator::Linear, &ta, &tb);
    t.Interpolate(&tin);
    // Each byte blends alone: 00 to FF and FF to 00 both give 127.5, cut to 7F, and 00 to 10 gives
    // 08. Blending the whole number would carry between channels.
    EXPECT_EQ(t.m_nColor, 0x7F7F7F08u);
    // Read as a signed byte, 255 would be -1 and the result 0 instead of 127.
    EXPECT_EQ(t.m_nShadowOffsetX, 127);
    EXPECT_EQ(t.m_fHeight, 15.0f);
    EXPECT_EQ(t.m_nScrollOffset, -3);

    MNU_CImageState ia, ib, i;
    ib.m_anColors[2] = 0x80808080u;
    ib.m_fTilingU = 3.0f;
    ib.m_xRotationCenter = {15, 5};
    auto iin = At(0.5f, MNU_CInterpolator::Linear, &ia, &ib);
    i.Interpolate(&iin);
    // The default colour is FFFFFFFF, so each byte is halfway from 255 to 128: 191.5, cut to BF.
    // Colour 0 has equal ends and must come through unchanged.
    EXPECT_EQ(i.m_anColors[2], 0xBFBFBFBFu);
    EXPECT_EQ(i.m_anColors[0], 0xFFFFFFFFu);
    EXPECT_EQ(i.m_fTilingU, 2.0f);
    EXPECT_EQ(i.m_xRotationCenter.x, 10);
}
