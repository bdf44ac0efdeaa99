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
//   leaves either way is checked equal;
// - the fill of the late screen effects the same way: the flash-bang's
//   after-image over the frame, the projector shadow buffer's blur (eight
//   strips of 512 x 256) and the heat haze's 1,024 cells (a PATH2 packet),
//   against the reference rasteriser, GS memory checked equal;
// - the haze's grid for a frame (100 hot spots added, the coordinates
//   jittered) against a plain loop doing the same arithmetic on the same
//   grid, amplitudes and coordinates checked equal.
#include <benchmark/benchmark.h>

#include <bit>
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
#include "ps2render/effects/XnPS2HotAir.h"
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
        for (INT i = 0; i < RANDOM_TABLE_SIZE; i++)
            RI.RandomTable[i] = (INT)((DWORD)i * 2654435761u >> 1);
        RI.HotAir.Init();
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
        ResetDmaBuffer();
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

    // The late effects into the chain: the after-image half faded, the
    // shadow buffer's blur, the haze around one hot spot.
    void BuildLateFrame()
    {
        ResetDmaBuffer();
        CurrentDeferredRenderer().InitializeFrame();
        RI.CurrentProgram = -1;
        RI.FlashDuration = 5.0f;
        RI.FlashStartTime = (FLOAT)appSeconds() - 2.5f;
        RI.RenderFlashBang();
        RI.FlashDuration = 0.0f;
        RI.LockShadowBuffer();
        RI.BlurShadowBuffer();
        RI.UnlockShadowBuffer();
        SavedLocalToWorld = SavedWorldToCamera = FMatrix::Identity;
        RI.HotAir.AddControlPosition(FVector(0, 40, 100), 40.0f);
        RI.HotAir.Render();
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

// The effect frame's chain, built at the start of each run: the glow
// benchmarks, which may run in between, build their frames in the same
// renderer. Its pixel count from a trace, the GS memory it leaves checked
// against the reference rasteriser's.
bool EffectFrameReady(benchmark::State& State)
{
    FEffectDevice& D = Device();
    D.BuildEffectFrame();
    GsHostTrace(true);
    const std::vector<BYTE> Engine = D.DrawOnce(nullptr);
    D.FramePixels = 0.0;
    for (const FGsTraceEntry& E : GsHostTraced())
        if (E.Type == GS_PRIM_SPRITE)
            D.FramePixels += (double)(E.V[1].X - E.V[0].X) * (E.V[1].Y - E.V[0].Y) / 256.0;
    GsHostTrace(false);
    const bool Equal = D.DrawOnce(GsReferenceDraw) == Engine;
    if (!Equal)
        State.SkipWithError("the stand-in and the reference rasteriser leave different GS memory");
    return Equal;
}

// The pixels of the traced primitives: sprites and triangles.
double TracedPixels()
{
    double Pixels = 0.0;
    for (const FGsTraceEntry& E : GsHostTraced())
        if (E.Type == GS_PRIM_SPRITE)
            Pixels += (double)(E.V[1].X - E.V[0].X) * (E.V[1].Y - E.V[0].Y) / 256.0;
        else if (E.Type == GS_PRIM_TRIANGLE)
            Pixels += std::abs((double)(E.V[1].X - E.V[0].X) * (E.V[2].Y - E.V[0].Y) -
                               (double)(E.V[2].X - E.V[0].X) * (E.V[1].Y - E.V[0].Y)) /
                      512.0;
    return Pixels;
}

// The late effects' chain, built once beside the first frame's; its pixels.
struct FLateFrame
{
    FDeferredRenderer Chain;
    double Pixels = 0.0;
    bool bEqual = false;
};
FLateFrame& LateFrame()
{
    static FLateFrame* L = nullptr;
    if (!L)
    {
        L = new FLateFrame;
        FEffectDevice& D = Device();
        // Built in the other renderer so the first frame's chain stays.
        WhichDeferredRenderer ^= 1;
        D.BuildLateFrame();
        GsHostTrace(true);
        const std::vector<BYTE> Engine = D.DrawOnce(nullptr);
        L->Pixels = TracedPixels();
        GsHostTrace(false);
        L->bEqual = D.DrawOnce(GsReferenceDraw) == Engine;
        WhichDeferredRenderer ^= 1;
    }
    return *L;
}

void LateFrames(benchmark::State& State, FGsRasterHook Hook)
{
    FLateFrame& L = LateFrame();
    if (!L.bEqual)
    {
        State.SkipWithError("the stand-in and the reference rasteriser leave different GS memory");
        return;
    }
    WhichDeferredRenderer ^= 1;
    GsRasterSetHook(Hook);
    for (auto _ : State)
        Device().Kick();
    GsRasterSetHook(nullptr);
    WhichDeferredRenderer ^= 1;
    State.counters["Mpixel/s"] = benchmark::Counter((double)State.iterations() * L.Pixels / 1e6, benchmark::Counter::kIsRate);
    State.counters["Mpixel/frame"] = L.Pixels / 1e6;
}

void BM_LateEffects(benchmark::State& State)
{
    LateFrames(State, nullptr);
}

void BM_ReferenceLateEffects(benchmark::State& State)
{
    LateFrames(State, GsReferenceDraw);
}

// The haze's grid for a frame: 100 hot spots (a 10 x 10 lattice in front of
// the eye, 30 pixels to 170 on screen), then the coordinates jittered.
FVector HazeSpot(INT i)
{
    return FVector(-90.0f + 20.0f * (FLOAT)(i % 10), -90.0f + 20.0f * (FLOAT)(i / 10), 150.0f + 3.0f * (FLOAT)i);
}
FLOAT HazeRadius(INT i)
{
    return 20.0f + 0.6f * (FLOAT)i;
}

void EngineHazeGrid()
{
    FPSX2RenderInterface& RI = Device().RI;
    HotAirPS2& Haze = RI.HotAir;
    std::memset(Haze.Grid, 0, sizeof(FLOAT) * GRID_NUM_X * GRID_NUM_Y);
    Haze.NumControls = 0;
    RI.RandomCursor = 0;
    for (INT i = 0; i < 100; i++)
        Haze.AddControlPosition(HazeSpot(i), HazeRadius(i));
    Haze.FillGrid();
}

// The same arithmetic in plain loops over a grid and a packet of its own.
struct FPlainHaze
{
    std::vector<FLOAT> Grid;
    std::vector<BYTE> Packet;
    FVector Position[100];
    FLOAT Radius[100];
    INT Count = 0;

    void Frame()
    {
        const FPSX2RenderInterface& RI = Device().RI;
        const INT GX = RI.Width / 16 + 1, GY = RI.Height / 16 + 1;
        Grid.assign((size_t)GX * GY, 0.0f);
        if (Packet.empty())
            Packet.assign(Device().RI.HotAir.Sprites.Packet,
                          Device().RI.HotAir.Sprites.Packet + 16 * Device().RI.HotAir.Sprites.Qwords);
        Count = 0;
        const FMatrix M = SavedLocalToWorld * SavedWorldToCamera;
        for (INT i = 0; i < 100; i++)
        {
            const FVector Pos = HazeSpot(i);
            const FLOAT R = HazeRadius(i);
            const FVector P = M.TransformFVector(Pos);
            if (P.Z < 0.1f)
                continue;
            bool Near = false;
            for (INT j = 0; j < Count && !Near; j++)
                Near = (Pos - Position[j]).SizeSquared() < (R + Radius[j]) * (R + Radius[j]) / 16.0f;
            if (Near)
                continue;
            Position[Count] = Pos;
            Radius[Count++] = R;
            const FLOAT Size = 300.0f * R / P.Z;
            if (Size < 50.0f)
                continue;
            const FLOAT X = 16.0f * (P.X * RI.ProjectionScale / P.Z + RI.ViewHalfPlus[0] +
                                     (FLOAT)((4096 - RI.Width) / 2) + RI.ViewOrigin[0]);
            const FLOAT Y = 16.0f * (P.Y * RI.ProjectionScale / P.Z + RI.ViewHalfPlus[1] +
                                     (FLOAT)((4096 - RI.Height) / 2) + RI.ViewOrigin[1]);
            const INT Px = (INT)(X / 16.0f - (FLOAT)(2048 - RI.Width / 2));
            const INT Py = (INT)(Y / 16.0f - (FLOAT)(2048 - RI.Height / 2));
            const FLOAT H = Size / 2.0f;
            const INT X0 = std::max(1, (INT)((FLOAT)Px - H) / 16), X1 = std::min(GX - 1, (INT)((FLOAT)Px + H) / 16);
            const INT Y0 = std::max(1, (INT)((FLOAT)Py - 10.0f * H) / 16), Y1 = std::min(GY - 1, (INT)((FLOAT)Py + H) / 16);
            for (INT y = Y0; y < Y1; y++)
                for (INT x = X0; x < X1; x++)
                    Grid[x + y * GX] = std::min(Grid[x + y * GX] + Size / 80.0f / 1024.0f, 5.0f / 1024.0f);
        }
        INT Cursor = 0;
        auto Next = [&RI, &Cursor]() {
            Cursor = Cursor + 1 < RANDOM_TABLE_SIZE ? Cursor + 1 : 0;
            return RI.RandomTable[Cursor];
        };
        const INT Cells = (GX - 1) * (GY - 1);
        for (INT y = 2; y < GY - 2; y++)
            for (INT x = 2; x < GX - 2; x++)
            {
                const FLOAT A = Grid[x + y * GX];
                const FLOAT S = -A + 2.0f * A * (FLOAT)(Next() % 0x7FFFFFFF) / 2147483648.0f + (FLOAT)(16 * x) / 1024.0f;
                const FLOAT T = -A + 2.0f * A * (FLOAT)(Next() % 0x7FFFFFFF) / 2147483648.0f + (FLOAT)(16 * y) / 1024.0f;
                const QWORD St = (QWORD)std::bit_cast<DWORD>(S) | (QWORD)std::bit_cast<DWORD>(T) << 32;
                const INT c = x + y * (GX - 1);
                const INT Cell[4] = {c, c - 1, c - (GX - 1), c - GX};
                const INT Slot[4] = {1, 4, 6, 8};
                for (INT k = 0; k < 4; k++)
                    if (Cell[k] >= 0 && Cell[k] < Cells)
                        std::memcpy(&Packet[16 * (3 + 10 * Cell[k] + Slot[k])], &St, 8);
            }
    }
};

bool HazeGridsEqual(benchmark::State& State)
{
    static bool Checked = false, Equal = false;
    if (!Checked)
    {
        Checked = true;
        static FPlainHaze Plain;
        EngineHazeGrid();
        Plain.Frame();
        const HotAirPS2& Haze = Device().RI.HotAir;
        Equal = std::memcmp(Plain.Grid.data(), Haze.Grid, sizeof(FLOAT) * Plain.Grid.size()) == 0 &&
                std::memcmp(Plain.Packet.data(), Haze.Sprites.Packet, Plain.Packet.size()) == 0 &&
                Haze.NumControls == Plain.Count && Haze.bActive;
    }
    if (!Equal)
        State.SkipWithError("the haze and the plain loop leave different grids");
    return Equal;
}

void BM_HazeGrid(benchmark::State& State)
{
    if (!HazeGridsEqual(State))
        return;
    for (auto _ : State)
    {
        EngineHazeGrid();
        benchmark::DoNotOptimize(Device().RI.HotAir.Sprites.Packet[64]);
    }
}

void BM_PlainHazeGrid(benchmark::State& State)
{
    if (!HazeGridsEqual(State))
        return;
    FPlainHaze Plain;
    for (auto _ : State)
    {
        Plain.Frame();
        benchmark::DoNotOptimize(Plain.Packet[64]);
    }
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

// A frame's glow built with or without the chain, drawn from the saved
// memory: the GS memory it leaves.
std::vector<BYTE> GlowResult(bool bChain)
{
    FEffectDevice& D = Device();
    void* const Chain = LockedGlowBuffer;
    ResetDmaBuffer();
    CurrentDeferredRenderer().InitializeFrame();
    LockedGlowBuffer = bChain ? Chain : nullptr;
    D.RI.CurrentProgram = -1;
    D.Glow();
    std::vector<BYTE> Result = D.DrawOnce(nullptr);
    LockedGlowBuffer = Chain;
    return Result;
}

// Both ways drawn one after the other, once.
bool GlowsEqual()
{
    static const bool Equal = [] {
        const std::vector<BYTE> Live = GlowResult(false);
        return GlowResult(true) == Live;
    }();
    return Equal;
}

void GlowFrames(benchmark::State& State, bool bChain)
{
    FEffectDevice& D = Device();
    void* const Chain = LockedGlowBuffer;
    if (!GlowsEqual())
    {
        State.SkipWithError("the chain and the live build draw different glows");
        return;
    }
    // A whole frame's glow: the target set (the effect memory's layout
    // taken), the square drawn, the levels, the frame's target restored (the
    // textures' layout back), the chain handed over.
    ResetDmaBuffer();
    CurrentDeferredRenderer().InitializeFrame();
    LockedGlowBuffer = bChain ? Chain : nullptr;
    for (auto _ : State)
    {
        D.RI.CurrentProgram = -1;
        D.Glow();
        benchmark::DoNotOptimize(CurrentDeferredRenderer().Used());
        CurrentDeferredRenderer().InitializeFrame();
    }
    LockedGlowBuffer = Chain;
    // What the last frames left in the immediate list goes: the next kick
    // (another benchmark's chain) would draw it.
    ResetDmaBuffer();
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
BENCHMARK(BM_LateEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLateEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HazeGrid);
BENCHMARK(BM_PlainHazeGrid);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"effect layers of a frame (night vision, depth blur, glow, fade) through DMA, VIF1, the "
                           "sprite program and the GS vs the reference rasteriser",
                           "BM_EffectLayers", "BM_ReferenceEffectLayers", 0.4},
                          {"a frame's glow (target set, levels, target restored) through the prebuilt chain vs built into the "
                           "immediate list",
                           "BM_GlowThroughChain", "BM_GlowBuiltLive", 0.1},
                          {"late effects (after-image, shadow-buffer blur, heat haze's cells) through DMA, VIF1, the "
                           "sprite program and the GS vs the reference rasteriser",
                           "BM_LateEffects", "BM_ReferenceLateEffects", 0.4},
                          {"the heat haze's grid for a frame (100 hot spots, the jitter) vs a plain loop",
                           "BM_HazeGrid", "BM_PlainHazeGrid", 1.5}});
}
