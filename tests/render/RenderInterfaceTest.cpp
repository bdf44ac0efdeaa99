// The render interface's effect state and its empty default operations.
#include <gtest/gtest.h>

#include "render/FRenderInterface.h"

namespace
{
TEST(RenderInterface, EffectFlagsMapEachNamedBit)
{
    FRenderInterface RI;
    EXPECT_EQ(RI.GetEffectFlags(), 0);
    EXPECT_EQ(RI.HeatIntensity, 0);
    EXPECT_EQ(RI.MotionBlurIntensity, 0);

    RI.bEffectsActive = 1;
    RI.bHeatVision = 1;
    RI.bScopeOverlay = 1;
    // One bit for each of the three flags set above: 0x02 + 0x08 + 0x20.
    EXPECT_EQ(RI.GetEffectFlags(), 0x2A);
    // Clearing first leaves the next two flags alone in the byte, 0x04 + 0x10 = 0x14. Without it
    // the old bits would stay and give 0x3E.
    RI.ClearEffectState();
    RI.bNightVision = 1;
    RI.bPassThrough = 1;
    EXPECT_EQ(RI.GetEffectFlags(), 0x14);

    RI.SetEffectFlags(0x2A);
    EXPECT_TRUE(RI.bEffectsActive && RI.bHeatVision && RI.bScopeOverlay);
    EXPECT_FALSE(RI.bNightVision || RI.bPassThrough || RI.bEffectFlag0 || RI.bEffectFlag6 || RI.bEffectFlag7);
    // 0xD5 is the complement of 0x2A, so the two calls together drive all eight bits both ways,
    // and show that setting a value also clears the bits it lacks.
    RI.SetEffectFlags(0xD5);
    EXPECT_TRUE(RI.bEffectFlag0 && RI.bNightVision && RI.bPassThrough && RI.bEffectFlag6 && RI.bEffectFlag7);
    EXPECT_FALSE(RI.bEffectsActive || RI.bHeatVision || RI.bScopeOverlay);
    EXPECT_EQ(RI.GetEffectFlags(), 0xD5);
}

TEST(RenderInterface, CopyEffectStateTakesFlagsAndIntensities)
{
    FRenderInterface Real;
    // The flags and both intensities are non-zero in the source, so the zeros of a new proxy
    // cannot pass for a copy.
    Real.SetEffectFlags(0xFF);
    Real.HeatIntensity = 200;
    Real.MotionBlurIntensity = 17;
    FRenderInterface Proxy;
    Proxy.CopyEffectState(Real);
    EXPECT_EQ(Proxy.GetEffectFlags(), 0xFF);
    EXPECT_EQ(Proxy.HeatIntensity, 200);
    EXPECT_EQ(Proxy.MotionBlurIntensity, 17);
    Proxy.ClearEffectState();
    EXPECT_EQ(Proxy.GetEffectFlags(), 0);
    EXPECT_EQ(Proxy.HeatIntensity, 0);
    EXPECT_EQ(Proxy.MotionBlurIntensity, 0);
}

TEST(RenderInterface, DefaultsAnswerZero)
{
    FRenderInterface RI;
    FRenderInterface* I = &RI;
    EXPECT_EQ(I->SetRenderTarget(nullptr), 0);
    EXPECT_EQ(I->SetMaterial(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(I->StartBumpProcessing(1.0f), 0);
    EXPECT_EQ(I->StartFurProcessing(nullptr), 0);
    EXPECT_EQ(I->SetDynamicStream(EVertexShader(0), nullptr), 0);
    // The empty defaults leave the effect state alone.
    I->PushState();
    I->SetAmbientLight(FColor(1, 2, 3, 4));
    I->PopState();
    EXPECT_EQ(RI.GetEffectFlags(), 0);
}
} // namespace
