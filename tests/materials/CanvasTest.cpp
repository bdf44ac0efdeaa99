#include <gtest/gtest.h>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "render/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
class FFullScreenCounter : public FRenderInterface
{
public:
    INT Pushes = 0, Pops = 0;
    void PushFullScreenDrawMode() override { Pushes++; }
    void PopFullScreenDrawMode() override { Pops++; }
};

// A canvas on a 640 x 480 viewport, its batcher's calls recorded.
class CanvasTest : public ::testing::Test
{
protected:
    FFullScreenCounter RI;
    UNullViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;
    TArray<FCanvasUtilCall> Calls;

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
        Canvas->AddToRoot();
        Canvas->Viewport = Viewport;
        Canvas->Update();
        GCanvasUtilRecord = &Calls;
    }
    void TearDown() override
    {
        GCanvasUtilRecord = nullptr;
        Canvas->RemoveFromRoot();
        appFree(Viewport);
    }
    // The tiles recorded so far.
    std::vector<FCanvasUtilCall> Tiles() const
    {
        std::vector<FCanvasUtilCall> Out;
        for (const FCanvasUtilCall& Call : Calls)
            if (Call.Kind == FCanvasUtilCall::Tile || Call.Kind == FCanvasUtilCall::TileRotated)
                Out.push_back(Call);
        return Out;
    }
};
} // namespace

TEST_F(CanvasTest, ClippedTilesMoveThePen)
{
    UTexture* Texture = Make<UTexture>();
    Canvas->Style = 1;
    Canvas->SetClip(100, 50, 200, 100);
    Canvas->PosX = -10;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    ASSERT_EQ(Tiles().size(), 1u);
    const FCanvasUtilCall Tile = Tiles()[0];
    EXPECT_FLOAT_EQ(Tile.X1, 100);
    EXPECT_FLOAT_EQ(Tile.X2, 130);
    EXPECT_FLOAT_EQ(Tile.U1, 16);
    EXPECT_FLOAT_EQ(Tile.U2, 64);
    EXPECT_FLOAT_EQ(Canvas->PosX, 30);
    EXPECT_FLOAT_EQ(Canvas->LineHeight, 20);
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_EQ(Calls(1).Kind, FCanvasUtilCall::Flush) << "each operation flushes its own batcher";

    // Past the clip's right edge the tile is cut and its texels with it.
    Canvas->PosX = 180;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    EXPECT_FLOAT_EQ(Tiles()[1].X2 - Tiles()[1].X1, 20);
    EXPECT_FLOAT_EQ(Tiles()[1].U2, 32);

    // No size: nothing drawn, the pen stays; style 0: the pen moves only.
    Calls.Empty();
    Canvas->PosX = 5;
    Canvas->DrawTileClipped(Texture, 0, 20, 0, 0, 64, 32);
    Canvas->DrawTileClipped(Texture, 40, -1, 0, 0, 64, 32);
    EXPECT_FLOAT_EQ(Canvas->PosX, 5);
    Canvas->Style = 0;
    Canvas->SpacingX = 2;
    Canvas->DrawTileClipped(Texture, 40, 20, 0, 0, 64, 32);
    EXPECT_FLOAT_EQ(Canvas->PosX, 47);
    EXPECT_EQ(Calls.Num(), 0);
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
        Calls.Empty();
        Canvas->Style = C.Style;
        Canvas->DrawTile(Texture, 1, 2, 3, 4, 0, 0, 8, 8, 0, FPlane(1, 0.5f, 0, 1), FPlane(0, 0, 0, 0));
        ASSERT_EQ(Tiles().size(), 1u);
        UMaterial* Drawn = Tiles()[0].Material;
        if (C.Blending < 0)
        {
            EXPECT_EQ(Drawn, Texture) << (INT)C.Style;
            continue;
        }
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
    EXPECT_EQ(Tiles()[0].Color, FColor(255, 127, 0, 255));

    // Other materials pass unchanged whatever the style.
    UShader* Shader = Make<UShader>();
    Calls.Empty();
    Canvas->Style = 5;
    Canvas->DrawTile(Shader, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawTile(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    EXPECT_EQ(Tiles()[0].Material, Shader);
    EXPECT_EQ(Tiles()[1].Material, nullptr);
}

TEST_F(CanvasTest, TheSharedBlendIsRemadeAfterACollection)
{
    UTexture* Texture = Make<UTexture>();
    Texture->AddToRoot();
    Canvas->Style = 1;
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    UFinalBlend* First = UCanvas::GetTileBlend();
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    EXPECT_EQ(UCanvas::GetTileBlend(), First) << "tiles share one blend";
    const INT FirstIndex = First->GetIndex();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(FirstIndex), nullptr);
    Canvas->DrawTile(Texture, 0, 0, 1, 1, 0, 0, 1, 1, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    ASSERT_NE(UCanvas::GetTileBlend(), nullptr);
    EXPECT_EQ(Tiles().back().Material, UCanvas::GetTileBlend());
    Texture->RemoveFromRoot();
}

TEST_F(CanvasTest, StretchRotationIconsAndPatterns)
{
    UTexture* Texture = Make<UTexture>();
    Texture->USize = 32;
    Texture->VSize = 16;
    Canvas->Style = 6;
    Canvas->SetStretch(2.0f, 0.5f);
    Canvas->DrawTile(Texture, 10, 20, 30, 40, 1, 2, 3, 4, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawTile(Texture, 10, 20, 30, 40, 1, 2, 3, 4, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0), 0.5f);
    Canvas->DrawIcon(Texture, 5, 6, 7, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawPattern(Texture, 10, 20, 4, 8, 2.0f, 6, 5, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    const std::vector<FCanvasUtilCall> T = Tiles();
    ASSERT_EQ(T.size(), 4u);
    EXPECT_FLOAT_EQ(T[0].X1, 20);
    EXPECT_FLOAT_EQ(T[0].Y1, 10);
    EXPECT_FLOAT_EQ(T[0].X2, 80);
    EXPECT_FLOAT_EQ(T[0].Y2, 30);
    EXPECT_FLOAT_EQ(T[0].U2, 4);
    EXPECT_FLOAT_EQ(T[0].V2, 6);
    // Turned tiles go unstretched, the factors handed on.
    EXPECT_EQ(T[1].Kind, FCanvasUtilCall::TileRotated);
    EXPECT_FLOAT_EQ(T[1].X2, 40);
    EXPECT_FLOAT_EQ(T[1].Rotation, 0.5f);
    EXPECT_FLOAT_EQ(T[1].ScaleX, 2.0f);
    EXPECT_FLOAT_EQ(T[1].ScaleY, 0.5f);
    EXPECT_FLOAT_EQ(T[2].U2, 32);
    EXPECT_FLOAT_EQ(T[2].V2, 16);
    EXPECT_FLOAT_EQ(T[3].U1, 2 * (10 - 6) + 32);
    EXPECT_FLOAT_EQ(T[3].V1, 2 * (20 - 5) + 16);
    EXPECT_FLOAT_EQ(T[3].U2 - T[3].U1, 8);
    EXPECT_FLOAT_EQ(T[3].V2 - T[3].V1, 16);
}

TEST_F(CanvasTest, VirtualSizeAndFullScreenMode)
{
    // Before any virtual size the stretch stays 1 and the clip as it was.
    Canvas->UseVirtualSize(1, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 1.0f);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);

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
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_FLOAT_EQ(Calls(0).X2, 3) << "pixels, no stretch";
    EXPECT_EQ(Calls(0).Color, FColor(1, 2, 3, 4));

    // A square of radius sqrt(2)/2 (side 1) from its first corner, through
    // one batcher.
    Calls.Empty();
    Canvas->SetStretch(1.0f, 1.0f);
    Canvas->DrawCircle(10, 10, 0.70710678f, 4);
    ASSERT_EQ(Calls.Num(), 5);
    EXPECT_NEAR(Calls(0).X2, 10 + 0.70710678f, 1e-4);
    EXPECT_NEAR(Calls(0).Y2, 10 + 0.70710678f, 1e-4);
    EXPECT_NEAR(Calls(3).X2, 10, 1e-4);
    EXPECT_NEAR(Calls(3).Y2, 10, 1e-4);
    EXPECT_EQ(Calls(4).Kind, FCanvasUtilCall::Flush);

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

    UPackage* Package = UObject::CreatePackage(nullptr, "KvFont");
    UFont* Font = ConstructObject<UFont>(UFont::StaticClass(), Package, FName("Talvern8_15pt_PAL"), OF_Public);
    Font->CharsPerPage = 256;
    Canvas->Init(Viewport);
    EXPECT_EQ(Canvas->DefaultFont, Font);
    EXPECT_EQ(Canvas->SystemFont, Font);
    EXPECT_EQ(Canvas->Viewport, Viewport);
}
