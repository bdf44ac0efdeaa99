// A device frame on the engine's client: a fresh render interface with its
// effect textures, the GS, DMA and VU1 stand-ins reset; the registers its
// chain carries.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "console/Clock.h"
#include "console/Dma.h"
#include "console/Kernel.h"
#include "console/host/ClockControl.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "core/XnObj.h"
#include "materials/XnCanvas.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Present.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/fixtures/ViewportFixture.h"
#include "tools/SampleDisc.h"

// The disc's effect textures, in memory for Init to find.
inline void EnsureEffectTextures()
{
    if (!FindObject<UTexture>(ANY_PACKAGE, "noise_in_alpha"))
        AsLoaded(BuildEffectTextures());
}

class FDeviceFrameTest : public ::testing::Test
{
protected:
    // The viewport type and glow slot the client hooks answer.
    static inline INT GType = 0;
    static inline void* GGlow = nullptr;
    FViewportFixture F;
    FPSX2RenderInterface* RI = nullptr;

    void SetUp() override
    {
        ClockStart(CLOCK_Virtual);
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        GType = 0;
        GGlow = nullptr;
        GPSX2ViewportType = [](UViewport*) { return GType; };
        GPSX2ViewportGlowBuffer = [](UViewport*) { return &GGlow; };
        G_IntcHandler[INTC_HANDLER_DmaEnd] = G_IntcHandler[INTC_HANDLER_RenderVblank] = -1;
        g_need_skip_ps2buffer = 0;
        // Init puts the device's frame state back first.
        RI = new FPSX2RenderInterface;
        PSX2RenderInterface = RI;
        EnsureEffectTextures();
        RI->Init();
    }
    // Viewport drawn on the device at 512 x 512 through a new canvas of its
    // own: the viewport's RI and Canvas are set; the caller deletes the
    // canvas.
    UCanvas* OpenCanvas(UViewport* Viewport)
    {
        Viewport->SizeX = Viewport->SizeY = 512;
        RI->Lock(Viewport);
        RI->SetViewport(0, 0, 512, 512);
        Viewport->RI = RI;
        UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
        Canvas->Viewport = Viewport;
        Canvas->Update();
        Viewport->Canvas = Canvas;
        return Canvas;
    }
    // The frame drawn so far sent to the GS and finished; the device's next
    // frame begins.
    static void FinishFrame()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
    // The frame drawn so far, finished, against the golden picture Name (its
    // Width x Height pixels from the top left).
    void ExpectFrame(const char* Name, INT Width = 512, INT Height = 512)
    {
        FinishFrame();
        ExpectGoldenPicture("tests/golden", Name, RI->DrawnBase(), RI->Width / 64, RI->FramePsm, Width, Height);
    }
    void TearDown() override
    {
        RemoveIntcHandler(INTC_VBLANK_S, G_IntcHandler[INTC_HANDLER_RenderVblank]);
        RemoveDmacHandler(1, G_IntcHandler[INTC_HANDLER_DmaEnd]);
        G_IntcHandler[INTC_HANDLER_DmaEnd] = G_IntcHandler[INTC_HANDLER_RenderVblank] = -1;
        GPSX2ViewportType = nullptr;
        GPSX2ViewportGlowBuffer = nullptr;
        PSX2RenderInterface = nullptr;
        delete RI;
    }

    // The A+D qwords (register, value) of the current renderer's chain, in
    // order, as the frame's first block holds them. The data a tag carries
    // in line that is not a DIRECT packet (a patch's unpack) is skipped: its
    // unused tail may hold anything, such as an earlier frame's packets.
    static std::vector<std::pair<DWORD, QWORD>> ChainRegisters()
    {
        std::vector<std::pair<DWORD, QWORD>> Out;
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        const BYTE* P = R.FirstBlock();
        const BYTE* End = P + (size_t)R.Used() * 16;
        while (P < End)
        {
            QWORD Lo, Hi;
            std::memcpy(&Lo, P, 8);
            std::memcpy(&Hi, P + 8, 8);
            const DWORD Qwc = Lo & 0xFFFF;
            P += 16;
            if ((Hi >> 56) == (VIFCODE_DIRECT >> 24) && Qwc)
            {
                QWORD Gif;
                std::memcpy(&Gif, P, 8);
                for (DWORD i = 1; i <= (Gif & 0x7FFF); i++)
                {
                    QWORD V, R2;
                    std::memcpy(&V, P + i * 16, 8);
                    std::memcpy(&R2, P + i * 16 + 8, 8);
                    Out.push_back({(DWORD)R2, V});
                }
                P += (size_t)Qwc * 16;
            }
            else if (const DWORD Id = (Lo >> 28) & 7; Id != DMATAG_REF && Id != 0 && Id != 4) // REF, REFE, REFS: elsewhere
                P += (size_t)Qwc * 16;
        }
        return Out;
    }
    // Presents; answers the vertex alpha of the back buffer's copy, the
    // first primitive the present draws.
    DWORD PresentCopyAlpha()
    {
        GsHostTrace(true);
        RI->Present(F.Viewport);
        const DWORD A = GsHostTraced().empty() ? 0u : GsHostTraced()[0].V[1].A;
        GsHostTrace(false);
        return A;
    }
};
