/*
 * Packs the effect switches into one byte and back, and copies or clears them along with the two
 * intensities. CopyEffectState goes through that byte, so both directions must use the same bit
 * positions.
 */
#include "render/FRenderInterface.h"

BYTE FRenderInterface::GetEffectFlags() const
{
    // Each flag must be 0 or 1, or it would spill into its neighbours' bits. Night and heat vision
    // together give 4 + 8 = 12.
    return (BYTE)(bEffectFlag0 | bEffectsActive << 1 | bNightVision << 2 | bHeatVision << 3 | bPassThrough << 4 |
                  bScopeOverlay << 5 | bEffectFlag6 << 6 | bEffectFlag7 << 7);
}

void FRenderInterface::SetEffectFlags(BYTE Flags)
{
    bEffectFlag0 = Flags & 1;
    bEffectsActive = (Flags >> 1) & 1;
    bNightVision = (Flags >> 2) & 1;
    bHeatVision = (Flags >> 3) & 1;
    bPassThrough = (Flags >> 4) & 1;
    bScopeOverlay = (Flags >> 5) & 1;
    bEffectFlag6 = (Flags >> 6) & 1;
    bEffectFlag7 = (Flags >> 7) & 1;
}

void FRenderInterface::CopyEffectState(const FRenderInterface& Other)
{
    SetEffectFlags(Other.GetEffectFlags());
    HeatIntensity = Other.HeatIntensity;
    MotionBlurIntensity = Other.MotionBlurIntensity;
}

void FRenderInterface::ClearEffectState()
{
    SetEffectFlags(0);
    HeatIntensity = 0;
    MotionBlurIntensity = 0;
}
