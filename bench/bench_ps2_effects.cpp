// The full-screen effects on 512 x 512:
// - the fill of a frame's effect layers through the whole path (the chain's
//   strip packets through DMA, VIF1, the sprite program and the GS stand-in's
//   rasteriser): night vision, the depth blur (16 layers), the glow's four
//   levels, a fade; against the same chain drawn by the plain reference
//   rasteriser of the tests (GS memory checked equal after one frame of
//   each); Mpixel/s beside the pixels a frame's effects draw;
// - a whole frame's glow (target set, a square drawn, levels, target
//   restored) with its levels through the chain the viewport's first lock
//   builds (one call), against building the four levels into the immediate
//   list each frame, both handed over to the frame's chain; the GS memory it
//   leaves either way is checked equal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "core/XnObj.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/effects/XnPS2Glow.h"
#include "tests/console/GsReference.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

namespace
{
// A device on a 512 x 512 frame, as the first lock leaves it, with a test
// picture and a depth ramp in GS memory and the glow chain pre-cached.
struct FEffectDevice
{
    FPSX2RenderInterface RI;
    std::vector<BYTE> Memory; // the GS memory every comparison starts from
    double FramePixels = 0.0;

    FEffectDevice()
    {
        BenchQuietBegin();
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        BuildEffectTextures();
        BenchQuietEnd();
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        PSX2RenderInterface = &RI;
        frameCount = 1;
        RI.Width = RI.Height = 512;
        RI.TexWidthLog = RI.TexHeightLog = 9;
        RI.FramePsm = SCE_GS_PSMCT32;
        RI.DepthPsm = SCE_GS_PSMZ16S;
        RI.FrontBase = 0;
        RI.BackBase = 64;
        RI.DepthBase = 192;
        RI.GsMemoryLimit = 16384;
        RI.RenderTargetOverride[2] = RI.RenderTargetOverride[3] = 512;
        RI.bDepthBlurEnabled = 1;
        RI.CurrentProgram = -1;
        RI.NoiseTexture = FindObject<UTexture>(ANY_PACKAGE, "noise_in_alpha");
        ResetDmaBuffer();
        WhichDeferredRenderer = 0;
        CurrentDeferredRenderer().InitializeFrame();
        RemoveAllTextureCache();
        ResetTextureAddress(false);
        RI.SetViewport(0, 0, 512, 512);
        RI.LockShadowBuffer();
        LockedGlowBuffer = GlowPreCache(512, 512, 0);
        RI.UnlockShadowBuffer();
        // The frame's registers as a lock writes them.
        DmaAddAD(GS_REG_XYOFFSET_1, (QWORD)(1792 * 16) | (QWORD)(1792 * 16) << 32);
        DmaAddAD(GS_REG_PRMODECONT, 1);
        DmaAddAD(GS_REG_COLCLAMP, 1);
        DmaAddAD(GS_REG_FRAME_1, RI.BackBase | 8 << 16);
        DmaAddAD(GS_REG_ZBUF_1, RI.DepthBase | (QWORD)(RI.DepthPsm & 0xF) << 24);
        DmaAddAD(GS_REG_TEST_1, 0x50002);
        Kick();
        CurrentDeferredRenderer().InitializeFrame();
        for (DWORD y = 0; y < 512; y++)
            for (DWORD x = 0; x < 512; x++)
            {
                const bool Line = x % 32 == 16 || y % 32 == 16;
                GsWritePixel(SCE_GS_PSMCT32, RI.BackBase * 32u, 8, x, y,
                             Line ? 0x80F0F0F0 : 0x80000000 | x / 2 | y / 2 << 8 | (255 - x / 2) << 16);
                GsWritePixel(SCE_GS_PSMZ16S, RI.DepthBase * 32u, 8, x, y, y * 128);
            }
        Memory.assign(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    }

    void Kick()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
    }

    // A frame's glow: a bright square into the target, blurred and added.
    void Glow()
    {
        RI.SetRenderTargetGlowTexture(0, 0);
        DmaAddAD(GS_REG_PRIM, 6);
        DmaAddAD(GS_REG_RGBAQ, 0x8078E6FF);
        DmaAddAD(GS_REG_XYZ2, (1792 + 200) * 16 | (QWORD)(1792 + 200) * 16 << 16 | (QWORD)0xFFFF << 32);
        DmaAddAD(GS_REG_XYZ2, (1792 + 260) * 16 | (QWORD)(1792 + 260) * 16 << 16 | (QWORD)0xFFFF << 32);
        RI.GlowPostProcessing(0, 0);
    }

    // The frame's effect layers into the chain (left there to be kicked).
    void BuildEffectFrame()
    {
        CurrentDeferredRenderer().InitializeFrame();
        RI.CurrentProgram = -1;
        RI.bNightVision = 1;
        RI.HandleFullScreenEffects(nullptr, 0, 0);
        RI.bNightVision = 0;
        RI.DoDepthBlur();
        Glow();
        PSX2Render_DoFade(FColor(0, 0, 0, 0x40));
        FlushDMA(1, 0);
    }

    // Kicks the chain from the saved GS memory; answers the memory after.
    std::vector<BYTE> DrawOnce(FGsRasterHook Hook)
    {
        std::memcpy(GsHostMemory(), Memory.data(), Memory.size());
        GsRasterSetHook(Hook);
        Kick();
        GsRasterSetHook(nullptr);
        return std::vector<BYTE>(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    }
};

FEffectDevice& Device()
{
    static FEffectDevice* D = new FEffectDevice;
    return *D;
}

// The effect frame's chain, built once; its pixel count from a trace.
bool EffectFrameReady(benchmark::State& State)
{
    FEffectDevice& D = Device();
    static bool Checked = false, Equal = false;
    if (!Checked)
    {
        Checked = true;
        D.BuildEffectFrame();
        GsHostTrace(true);
        const std::vector<BYTE> Engine = D.DrawOnce(nullptr);
        for (const FGsTraceEntry& E : GsHostTraced())
            if (E.Type == GS_PRIM_SPRITE)
                D.FramePixels += (double)(E.V[1].X - E.V[0].X) * (E.V[1].Y - E.V[0].Y) / 256.0;
        GsHostTrace(false);
        Equal = D.DrawOnce(GsReferenceDraw) == Engine;
    }
    if (!Equal)
        State.SkipWithError("the stand-in and the reference rasteriser leave different GS memory");
    return Equal;
}

void FillCounters(benchmark::State& State)
{
    const double Pixels = Device().FramePixels;
    State.counters["Mpixel/s"] =
        benchmark::Counter((double)State.iterations() * Pixels / 1e6, benchmark::Counter::kIsRate);
    State.counters["Mpixel/frame"] = Pixels / 1e6;
}

void BM_EffectLayers(benchmark::State& State)
{
    if (!EffectFrameReady(State))
        return;
    for (auto _ : State)
        Device().Kick();
    FillCounters(State);
}

void BM_ReferenceEffectLayers(benchmark::State& State)
{
    if (!EffectFrameReady(State))
        return;
    GsRasterSetHook(GsReferenceDraw);
    for (auto _ : State)
        Device().Kick();
    GsRasterSetHook(nullptr);
    FillCounters(State);
}

// A frame's glow built with or without the chain; the first pass of each
// draws it from the saved memory for the comparison.
std::vector<BYTE> GlowResult[2];

void GlowFrames(benchmark::State& State, bool bChain)
{
    FEffectDevice& D = Device();
    void* const Chain = LockedGlowBuffer;
    if (GlowResult[bChain].empty())
    {
        CurrentDeferredRenderer().InitializeFrame();
        LockedGlowBuffer = bChain ? Chain : nullptr;
        D.RI.CurrentProgram = -1;
        D.Glow();
        GlowResult[bChain] = D.DrawOnce(nullptr);
    }
    if (!GlowResult[!bChain].empty() && GlowResult[0] != GlowResult[1])
    {
        LockedGlowBuffer = Chain;
        State.SkipWithError("the chain and the live build draw different glows");
        return;
    }
    // A whole frame's glow: the target set (the effect memory's layout
    // taken), the square drawn, the levels, the frame's target restored (the
    // textures' layout back), the chain handed over.
    LockedGlowBuffer = bChain ? Chain : nullptr;
    for (auto _ : State)
    {
        D.RI.CurrentProgram = -1;
        D.Glow();
        benchmark::DoNotOptimize(CurrentDeferredRenderer().Used());
        CurrentDeferredRenderer().InitializeFrame();
    }
    LockedGlowBuffer = Chain;
}

void BM_GlowThroughChain(benchmark::State& State)
{
    GlowFrames(State, true);
}

void BM_GlowBuiltLive(benchmark::State& State)
{
    GlowFrames(State, false);
}

BENCHMARK(BM_EffectLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceEffectLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowBuiltLive);
BENCHMARK(BM_GlowThroughChain);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"effect layers of a frame (night vision, depth blur, glow, fade) through DMA, VIF1, the "
                           "sprite program and the GS vs the reference rasteriser",
                           "BM_EffectLayers", "BM_ReferenceEffectLayers", 0.4},
                          {"a frame's glow (target set, levels, target restored) through the prebuilt chain vs built into the "
                           "immediate list",
                           "BM_GlowThroughChain", "BM_GlowBuiltLive", 0.1}});
}
