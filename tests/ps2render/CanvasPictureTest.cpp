// The canvas's text and the HUD atlas through the real drawer, render device
// and software rasteriser, against a golden picture.
#include <gtest/gtest.h>

#include "console/Dma.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2TextureCache.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/ps2render/DeviceFrameFixture.h"

namespace
{
class CanvasPicture : public FDeviceFrameTest
{
protected:
    void TearDown() override
    {
        // The cache is emptied while the device still exists, because the base TearDown deletes
        // it.
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
};

// The disc's font with the blends loading gives its pages.
UFont* SampleFont()
{
    // Named objects can outlast a test, so the font is built only when the lookup fails, and then
    // looked up again by name.
    UFont* Font = FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL");
    if (!Font)
        BuildSampleFont();
    Font = FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL");
    // Pages that already have a blend are left alone, so a second call makes no new ones.
    for (FFontPage& Page : Font->Pages)
        if (!Page.Material)
        {
            Page.Material = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
            Page.Material->Material = Page.Texture;
            Page.Material->FrameBufferBlending = 2;
            // Text neither tests nor writes depth, so whatever the depth buffer holds cannot hide
            // it.
            Page.Material->bZWrite = Page.Material->bZTest = 0;
        }
    return Font;
}
} // namespace

TEST_F(CanvasPicture, HotKeyWrappedTextAndAtlasRegions)
{
    UFont* Font = SampleFont();
    if (!FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures"))
        AsLoaded(BuildHudTextures());
    RI->Lock(F.Viewport);
    RI->SetViewport(0, 0, 256, 128);
    F.Viewport->RI = RI;
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    Canvas->Viewport = F.Viewport;
    Canvas->Update();
    Canvas->Style = 1;
    Canvas->DrawColor = FColor(255, 255, 255, 255);
    Canvas->DrawString(Font, 8, 6, "F&ile", Canvas->DrawColor.Plane(), 0, 1, 0, 0);
    Canvas->DrawColor = FColor(255, 220, 80, 255);
    // The sentence is too long for the 120 pixel clip width, which makes WrappedPrintf break it
    // into lines.
    Canvas->SetClip(8, 28, 120, 96);
    Canvas->WrappedPrintf(Font, 0, "%s", "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.");

    // The HUD atlas's regions as the engine's script gives them.
    UKvHudTextures* Hud = ConstructObject<UKvHudTextures>(UKvHudTextures::StaticClass());
    Hud->Texture = FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures");
    const FLOAT Regions[2][4] = {{0, 0, 64, 16}, {64, 0, 31.9f, 32}};
    for (const auto& R : Regions)
    {
        // Placement new on the array appends an element and constructs it there. The reference is
        // good only until the next append, which may move the elements.
        FSTextureInfo& Region = *new (Hud->Regions) FSTextureInfo();
        Region.OriginX = R[0];
        Region.OriginY = R[1];
        Region.Width = R[2];
        Region.Height = R[3];
    }
    UFinalBlend* Blend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
    Blend->Material = Hud->Texture;
    {
        // The block destroys Util before ExpectFrame finishes the frame, so nothing its destructor
        // does comes after the picture is taken.
        FCanvasUtil Util(F.Viewport, RI);
        const FColor White(255, 255, 255, 255);
        // The first two calls differ only in their X position and one flag, so the picture shows
        // the flag's effect side by side.
        Hud->DrawTileEx(&Util, Blend, 1, White, 150, 8, 1, 1, 0, 1, 0);
        Hud->DrawTileEx(&Util, Blend, 1, White, 200, 8, 1, 1, 0, 0, 0);
        Hud->DrawTileEx(&Util, Blend, 0, White, 100, 60, 1.5f, 1.5f, 0.4f, 0, 0);
    }
    ExpectFrame("canvas_text_atlas", 256, 128);
    delete Hud;
    delete Canvas;
}

TEST_F(CanvasPicture, DimmedTextBlendsOverTheFrame)
{
    // The same text at full alpha and at a HUD's dim alpha (110), one band
    // below the other: every texel the first covers, the second covers
    // fainter.
    UFont* Font = SampleFont();
    RI->Lock(F.Viewport);
    RI->SetViewport(0, 0, 256, 128);
    F.Viewport->RI = RI;
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    Canvas->Viewport = F.Viewport;
    Canvas->Update();
    Canvas->Style = 1;
    const INT Band = 40;
    for (BYTE Alpha : {255, 110})
    {
        Canvas->DrawColor = FColor(255, 255, 255, Alpha);
        Canvas->DrawString(Font, 8, Alpha == 255 ? 6 : 6 + Band, "HUD 42", Canvas->DrawColor.Plane(), 0, 0, 0, 0);
    }
    // The pixels can be read only after the chain has gone to the GS, which FinishFrame sees to
    // and waits for.
    FinishFrame();
    auto Green = [&](INT X, INT Y) {
        return (GsHostReadPixel(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, X, Y) >> 8) & 0xFF;
    };
    INT Covered = 0, Wrong = 0;
    for (INT Y = 0; Y < Band; Y++)
        for (INT X = 0; X < 128; X++)
        {
            // Rows 0 to 39 hold the full text, 40 to 79 the dim text and 80 to 119 the untouched
            // background, so each pixel is compared at the same place in all three bands.
            const DWORD Back = Green(X, Y + 2 * Band), Full = Green(X, Y), Dim = Green(X, Y + Band);
            // Where the full text left the background alone, the dim text must too. Elsewhere it
            // must lie strictly between: with Back 0 and Full 200, a Dim of 90 passes, while 0 or
            // 200 counts as wrong.
            if (Full == Back)
                Wrong += Dim != Back;
            else
            {
                Covered++;
                Wrong += !(Dim > Back && Dim < Full);
            }
        }
    // Without this check a frame with no text at all would pass, since Wrong would stay 0.
    EXPECT_GT(Covered, 50);
    EXPECT_EQ(Wrong, 0);
    delete Canvas;
}
