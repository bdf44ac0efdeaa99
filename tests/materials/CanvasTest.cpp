/*
 * Checks the canvas's own drawing methods: how pen, clip, stretch and style become tiles, lines
 * and blends, and which objects survive a garbage collection. Each drawing call sends its batches
 * through the viewport to RI, where Tiles() reads the unturned ones back. The pen, style and
 * stretch stay on the canvas between calls, so the steps of a test build on each other and clear
 * the batches where they count afresh.
 */
#include <gtest/gtest.h>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// Counts the full screen calls, so a test can see that each push on the canvas reaches the
// interface once and is matched by a pop.
class FFullScreenCounter : public FOrthoRecorder
{
public:
    INT Pushes = 0, Pops = 0;
    void PushFullScreenDrawMode() override { Pushes++; }
    void PopFullScreenDrawMode() override { Pops++; }
};

// A canvas on a 640 x 480 viewport, its drawers' packets recorded.
class CanvasTest : public ::testing::Test
{
protected:
    FFullScreenCounter RI;
    UNullViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;

    void SetUp() override
    {
        // The engine's list of temporary objects, as the canvas's blend finds
        // it in the program.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = Make<UGlobalTempObjects>();
        Viewport = NewBareObject<UNullViewport>("CanvasViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->RI = &RI;
        Canvas = Make<UCanvas>();
        // Some tests collect garbage, and nothing else refers to the canvas; TearDown gives the
        // root up again.
        Canvas->AddToRoot();
        Canvas->Viewport = Viewport;
        Canvas->Update();
    }
    void TearDown() override
    {
        Canvas->RemoveFromRoot();
        appFree(Viewport);
    }
    // The unturned tiles recorded so far: corners, texels, material.
    struct FTile
    {
        FLOAT X1, Y1, X2, Y2, U1, V1, U2, V2;
        UMaterial* Material;
        FColor Color;
    };
    std::vector<FTile> Tiles() const
    {
        std::vector<FTile> Out;
        // A sprite is two vertices, its opposite corners, so the loop goes in steps of two and
        // passes over a last one without a partner. Turned tiles arrive as triangles and are left
        // out.
        for (const FOrthoBatch& B : RI.Batches)
            if (B.Type == PT_SpriteList)
                for (size_t i = 0; i + 1 < B.Vertices.size(); i += 2)
                {
                    const FOrthoVertex &A = B.Vertices[i], &Z = B.Vertices[i + 1];
                    Out.push_back({A.X, A.Y, Z.X, Z.Y, A.U, A.V, Z.U, Z.V, B.Material, A.Color});
                }
        return Out;
    }
};
} // namespace

TEST_F(CanvasTest, ClippedTilesMoveThePen)
{
    UTexture* Texture = Make<UTexture>();
    Canvas->Style = 1;
    Canvas->SetClip(100, 50, 200, 100);
    // The tile spans -10 to 30 within the clip, so its first 10 pixels are cut. At 64 / 40 = 1.6
    // texels a pixel that moves U1 to 16, and the visible part runs from 100 to 130.
    Canvas->PosX = -10;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    ASSERT_EQ(Tiles().size(), 1u);
    const FTile Tile = Tiles()[0];
    EXPECT_FLOAT_EQ(Tile.X1, 100);
    EXPECT_FLOAT_EQ(Tile.X2, 130);
    EXPECT_FLOAT_EQ(Tile.U1, 16);
    EXPECT_FLOAT_EQ(Tile.U2, 64);
    // The pen advances by the full 40, not by the 30 that could be seen.
    EXPECT_FLOAT_EQ(Canvas->PosX, 30);
    EXPECT_FLOAT_EQ(Canvas->LineHeight, 20);
    EXPECT_EQ(RI.Batches.size(), 1u) << "each operation flushes its own drawer";

    // Past the clip's right edge the tile is cut and its texels with it.
    Canvas->PosX = 180;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    // From 180 to the clip's width of 200 leaves 20 pixels, and 20 * 1.6 = 32 texels.
    EXPECT_FLOAT_EQ(Tiles()[1].X2 - Tiles()[1].X1, 20);
    EXPECT_FLOAT_EQ(Tiles()[1].U2, 32);

    // No size: nothing drawn, the pen stays; style 0: the pen moves only.
    RI.Batches.clear();
    Canvas->PosX = 5;
    Canvas->DrawTileClipped(Texture, 0, 20, 0, 0, 64, 32);
    Canvas->DrawTileClipped(Texture, 40, -1, 0, 0, 64, 32);
    EXPECT_FLOAT_EQ(Canvas->PosX, 5);
    Canvas->Style = 0;
    Canvas->SpacingX = 2;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    // 5 + 40 + 2: the spacing counts even when nothing is drawn.
    EXPECT_FLOAT_EQ(Canvas->PosX, 47);
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(CanvasTest, StylesChooseTheSharedBlend)
{
    UTexture* Texture = Make<UTexture>();
    struct FCase
    {
        BYTE Style;
        INT Blending; // -1: the texture itself
        UBOOL bAlphaTest;
    } Cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 4, 0}, {4, 1, 0}, {5, 2, 0}, {6, -1, 0}, {7, 9, 0}, {8, -1, 0}};
    for (const FCase& C : Cases)
    {
        RI.Batches.clear();
        Canvas->Style = C.Style;
        Canvas->DrawTile(Texture, 1, 2, 3, 4, 0, 0, 8, 8, 0, FPlane(1, 0.5f, 0, 1), FPlane(0, 0, 0, 0));
        ASSERT_EQ(Tiles().size(), 1u);
        UMaterial* Drawn = Tiles()[0].Material;
        if (C.Blending < 0)
        {
            EXPECT_EQ(Drawn, Texture) << (INT)C.Style;
            continue;
        }
        // One blend serves every tile and takes new settings with the next, so each case must read
        // it before anything else is drawn.
        UFinalBlend* Blend = Cast<UFinalBlend>(Drawn);
        ASSERT_NE(Blend, nullptr) << (INT)C.Style;
        EXPECT_EQ(Blend, UCanvas::GetTileBlend());
        EXPECT_EQ(Blend->Material, Texture);
        EXPECT_EQ(Blend->FrameBufferBlending, C.Blending) << (INT)C.Style;
        EXPECT_EQ(Blend->bAlphaTest, C.bAlphaTest) << (INT)C.Style;
        EXPECT_FALSE(Blend->bZWrite || Blend->bZTest);
        if (C.bAlphaTest)
        {
            EXPECT_EQ(Blend->AlphaRef, 127);
        }
    }
    // The last case's tile, as the batches are cleared for each style. A component of 1 becomes
    // 127 and 0.5 becomes 63.
    EXPECT_EQ(Tiles()[0].Color, FColor(127, 63, 0, 127)) << "halved for the GS";

    // Other materials pass unchanged whatever the style.
    UShader* Shader = Make<UShader>();
    RI.Batches.clear();
    // Style 5 wraps a texture in the blend, as the table shows, yet a shader or a null material
    // reaches the drawer as it is.
    Canvas->Style = 5;
    Canvas->DrawTile(Shader, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawTile(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    EXPECT_EQ(Tiles()[0].Material, Shader);
    EXPECT_EQ(Tiles()[1].Material, nullptr);
}

TEST_F(CanvasTest, TheSharedBlendIsRemadeAfterACollection)
{
    UTexture* Texture = Make<UTexture>();
    // Rooted because the test draws with it again after the collection. The blend is left without
    // a root, so the collection takes it.
    Texture->AddToRoot();
    Canvas->Style = 1;
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    UFinalBlend* First = UCanvas::GetTileBlend();
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    EXPECT_EQ(UCanvas::GetTileBlend(), First) << "tiles share one blend";
    // Noted beforehand, since First may no longer be read once its object is gone; the empty slot
    // at this index proves that it went.
    const INT FirstIndex = First->GetIndex();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(FirstIndex), nullptr);
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    // Not compared with First, as the allocator may hand out the same address again.
    ASSERT_NE(UCanvas::GetTileBlend(), nullptr);
    EXPECT_EQ(Tiles().back().Material, UCanvas::GetTileBlend());
    Texture->RemoveFromRoot();
}

TEST_F(CanvasTest, ItsFontsOutliveACollection)
{
    // Held by nothing but the canvas, as the default font loaded at Init.
    UFont* Fonts[3] = {Make<UFont>(), Make<UFont>(), Make<UFont>()};
    Canvas->Font = Fonts[0];
    Canvas->DefaultFont = Fonts[1];
    Canvas->SystemFont = Fonts[2];
    // The indices are read while the fonts are sure to exist, so the check afterwards needn't
    // touch a font that may be gone.
    INT Indices[3];
    for (INT i = 0; i < 3; i++)
        Indices[i] = Fonts[i]->GetIndex();
    UObject::CollectGarbage(OF_Native);
    for (INT i = 0; i < 3; i++)
        EXPECT_EQ(UObject::GObjObjects(Indices[i]), Fonts[i]) << "font " << i;
    Canvas->Font = Canvas->DefaultFont = Canvas->SystemFont = nullptr;
}

TEST_F(CanvasTest, StretchRotationIconsAndPatterns)
{
    UTexture* Texture = Make<UTexture>();
    // The size matters twice below: an icon covers the whole texture, and a pattern's texel corner
    // has it added.
    Texture->USize = 32;
    Texture->VSize = 16;
    Canvas->Style = 6;
    Canvas->SetStretch(2.0f, 0.5f);
    Canvas->DrawTile(Texture, 10, 20, 30, 40, 1, 2, 3, 4, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawTile(Texture, 10, 20, 30, 40, 1, 2, 3, 4, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0), 0.5f);
    Canvas->DrawIcon(Texture, 5, 6, 7, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawPattern(Texture, 10, 20, 4, 8, 2.0f, 6, 5, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    const std::vector<FTile> T = Tiles();
    // Four calls but three tiles, as the turned one is recorded as triangles.
    ASSERT_EQ(T.size(), 3u);
    // Stretched by 2 across and 0.5 down: 10 to 40 becomes 20 to 80, and 20 to 60 becomes 10 to
    // 30. The texels keep their own scale: 1 + 3 and 2 + 4.
    EXPECT_FLOAT_EQ(T[0].X1, 20);
    EXPECT_FLOAT_EQ(T[0].Y1, 10);
    EXPECT_FLOAT_EQ(T[0].X2, 80);
    EXPECT_FLOAT_EQ(T[0].Y2, 30);
    EXPECT_FLOAT_EQ(T[0].U2, 4);
    EXPECT_FLOAT_EQ(T[0].V2, 6);
    // A turned tile goes unstretched to the drawer with the factors, which
    // turns it about its centre (25, 40) and then scales it.
    const std::vector<FOrthoVertex> Turned = RI.VerticesOf(PT_TriangleList);
    ASSERT_EQ(Turned.size(), 6u);
    // Two triangles share an edge, so vertices 0, 1, 2 and 5 are taken as the four corners, and
    // their mean is the centre.
    const FLOAT MeanX = (Turned[0].X + Turned[1].X + Turned[2].X + Turned[5].X) / 4;
    const FLOAT MeanY = (Turned[0].Y + Turned[1].Y + Turned[2].Y + Turned[5].Y) / 4;
    EXPECT_NEAR(MeanX, 2.0f * 25, 1.0 / 16);
    EXPECT_NEAR(MeanY, 0.5f * 40, 1.0 / 16);
    EXPECT_GT(Turned[1].Y, Turned[0].Y) << "turned clockwise";
    EXPECT_FLOAT_EQ(T[1].U2, 32);
    EXPECT_FLOAT_EQ(T[1].V2, 16);
    // The distance from the pattern's origin (6, 5) times the scale of 2, plus one texture size: 8
    // + 32 = 40 and 30 + 16 = 46.
    EXPECT_FLOAT_EQ(T[2].U1, 2 * (10 - 6) + 32);
    EXPECT_FLOAT_EQ(T[2].V1, 2 * (20 - 5) + 16);
    EXPECT_FLOAT_EQ(T[2].U2 - T[2].U1, 8);
    EXPECT_FLOAT_EQ(T[2].V2 - T[2].V1, 16);
}

TEST_F(CanvasTest, VirtualSizeAndFullScreenMode)
{
    // Before any virtual size the stretch stays 1 and the clip as it was.
    Canvas->UseVirtualSize(1, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 1.0f);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);

    // The stretch is the viewport's size over the virtual one, 640 / 320 and 480 / 240.
    Canvas->UseVirtualSize(1, 320, 240);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 2.0f);
    EXPECT_FLOAT_EQ(Canvas->StretchY, 2.0f);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 320);
    EXPECT_FLOAT_EQ(Canvas->HalfClipY, 120);
    Canvas->UseVirtualSize(0, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 1.0f);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640) << "the saved clip";
    Canvas->UseVirtualSize(1, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 320) << "the earlier size again";
    EXPECT_FLOAT_EQ(Canvas->StretchY, 2.0f);

    // Off without a saved clip: the viewport's size.
    Canvas->SavedClipX = 0;
    Canvas->UseVirtualSize(0, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);
    EXPECT_FLOAT_EQ(Canvas->ClipY, 480);

    Canvas->PushFullScreenMode();
    EXPECT_EQ(RI.Pushes, 1);
    // Full screen mode works on a square of 512, whatever the viewport's size, and the half clip
    // follows it.
    EXPECT_FLOAT_EQ(Canvas->ClipX, 512);
    EXPECT_EQ(Canvas->SizeY, 512);
    EXPECT_FLOAT_EQ(Canvas->HalfClipX, 256);
    Canvas->PopFullScreenMode();
    EXPECT_EQ(RI.Pops, 1);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);
    EXPECT_FLOAT_EQ(Canvas->ClipY, 480);
    EXPECT_EQ(Canvas->SizeX, 640);
}

TEST_F(CanvasTest, LinesCirclesAndFades)
{
    Canvas->DrawColor = FColor(1, 2, 3, 4);
    Canvas->SetStretch(2.0f, 2.0f);
    Canvas->DrawLine(1, 2, 3, 4);
    ASSERT_EQ(RI.Batches.size(), 1u);
    ASSERT_EQ(RI.Batches[0].Type, PT_LineList);
    EXPECT_FLOAT_EQ(RI.Batches[0].Vertices[1].X, 3) << "pixels, no stretch";
    EXPECT_EQ(RI.Batches[0].Vertices[1].Color, FColor(1, 2, 3, 4));

    // A square of radius sqrt(2)/2 (side 1) from its first corner, through
    // one batcher.
    RI.Batches.clear();
    Canvas->SetStretch(1.0f, 1.0f);
    // The point given is the first corner and not the centre. Four segments of two vertices each
    // make eight, and the last vertex comes back to the start.
    Canvas->DrawCircle(10, 10, 0.70710678f, 4);
    ASSERT_EQ(RI.Batches.size(), 1u);
    const std::vector<FOrthoVertex>& Circle = RI.Batches[0].Vertices;
    ASSERT_EQ(Circle.size(), 8u);
    // Positions go in sixteenths of a pixel.
    EXPECT_NEAR(Circle[1].X, 10 + 0.70710678f, 1.0 / 16);
    EXPECT_NEAR(Circle[1].Y, 10 + 0.70710678f, 1.0 / 16);
    EXPECT_NEAR(Circle[7].X, 10, 1.0 / 16);
    EXPECT_NEAR(Circle[7].Y, 10, 1.0 / 16);

    // Of the two flag values tried here, 3 lets the fade end and 2 doesn't. The time run so far
    // starts at zero, whatever the length given.
    Canvas->StartFade(FColor(0, 0, 0, 128), FColor(0, 0, 0, 0), 10.0f, 3);
    EXPECT_TRUE(Canvas->bFading);
    EXPECT_TRUE(Canvas->bFadeEnds);
    EXPECT_FLOAT_EQ(Canvas->FadeTime, 0);
    Canvas->StartFade(FColor(0, 0, 0, 128), FColor(0, 0, 0, 0), 1.0f, 2);
    EXPECT_FALSE(Canvas->bFadeEnds);
}

TEST_F(CanvasTest, InitLoadsTheDefaultFontWhenThePackageExists)
{
    // Without the package: no font (a warning), nothing else.
    Canvas->Init(Viewport);
    EXPECT_EQ(Canvas->DefaultFont, nullptr);

    // Package and font must carry the names that Init looks up, so these change together with the
    // default font.
    UPackage* Package = UObject::CreatePackage(nullptr, "KvFont");
    UFont* Font = ConstructObject<UFont>(UFont::StaticClass(), Package, FName("Talvern8_15pt_PAL"), OF_Public);
    Font->CharsPerPage = 256;
    Canvas->Init(Viewport);
    // A single font fills both places.
    EXPECT_EQ(Canvas->DefaultFont, Font);
    EXPECT_EQ(Canvas->SystemFont, Font);
    EXPECT_EQ(Canvas->Viewport, Viewport);
    // The package goes again: a later test finds no font.
    Canvas->DefaultFont = Canvas->SystemFont = nullptr;
    // The canvas has let go of the font by now, and the font goes before the package that contains
    // it.
    delete Font;
    delete Package;
}
