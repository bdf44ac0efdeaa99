/*
 * Exercises a texture atlas, a set of rectangles looked up by index on one shared texture, at
 * three levels: its getters and draw-parameter calculation, direct drawing through FCanvasUtil,
 * and its script natives run from hand-assembled bytecode. The fixture wires a blend to the atlas
 * texture and a recorder to the viewport, so each drawing test compares recorded tiles with region
 * sizes times scale. An FCanvasUtil made by a test lives in an inner block and is destroyed before
 * the recorder is read. Refused draws are checked by clearing the recorded batches first and
 * expecting none afterwards.
 */
#include <gtest/gtest.h>

#include "core/XnPackage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
void AddRegion(UKvTexturesManager* Atlas, const char* Name, FLOAT X, FLOAT Y, FLOAT W, FLOAT H)
{
    // Placement new on the array appends an element, so call order decides the index: SetUp makes
    // "Frame" region 0 and "Icon" region 1. The reference holds only until the array grows again.
    FSTextureInfo& Region = *new (Atlas->Regions) FSTextureInfo();
    Region.Name = Name;
    Region.OriginX = X;
    Region.OriginY = Y;
    Region.Width = W;
    Region.Height = H;
}

// An atlas of two regions, the second 31.9 texels wide, on a 128 x 128
// texture, drawn into a 640 x 480 viewport whose packets are recorded.
class TexturesManagerTest : public ::testing::Test
{
protected:
    FOrthoRecorder RI;
    UNullViewport* Viewport = nullptr;
    UKvTexturesManager* Atlas = nullptr;
    UFinalBlend* Blend = nullptr;

    void SetUp() override
    {
        // The global outlives a single test, so it is created once and TearDown leaves it alone.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = Make<UGlobalTempObjects>();
        Viewport = NewBareObject<UNullViewport>("AtlasViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->RI = &RI;
        Atlas = Make<UKvTexturesManager>();
        Atlas->Texture = Make<UTexture>();
        Atlas->Texture->USize = Atlas->Texture->VSize = 128;
        AddRegion(Atlas, "Frame", 0, 0, 64, 16);
        AddRegion(Atlas, "Icon", 8.5f, 20.75f, 31.9f, 24);
        Blend = Make<UFinalBlend>();
        // This link is what lets the blend draw regions: the atlas refuses a blend whose material
        // is another texture.
        Blend->Material = Atlas->Texture;
    }
    void TearDown() override { appFree(Viewport); }
};
} // namespace

TEST_F(TexturesManagerTest, GettersTruncateAndAnswerZeroForIndicesNamingNoRegion)
{
    // The fractions tell truncation from rounding: 31.9 gives 31 and 20.75 gives 20, where
    // rounding would give 32 and 21.
    EXPECT_EQ(Atlas->GetWidth(1), 31);
    EXPECT_EQ(Atlas->GetOriginX(1), 8);
    EXPECT_EQ(Atlas->GetOriginY(1), 20);
    EXPECT_EQ(Atlas->GetHeight(1), 24);
    // With two regions, 2 is the first index past the end and -1 the first below the start.
    for (INT Index : {-1, 2, 1000})
    {
        EXPECT_EQ(Atlas->GetWidth(Index), 0) << Index;
        EXPECT_EQ(Atlas->GetHeight(Index), 0) << Index;
        EXPECT_EQ(Atlas->GetOriginX(Index), 0) << Index;
        EXPECT_EQ(Atlas->GetOriginY(Index), 0) << Index;
    }

    // Draw parameters: the position scales with the size; a flip starts at
    // the far edge and runs back; an index naming no region keeps the
    // caller's texels.
    struct FCase
    {
        INT Index;
        FLOAT ScaleX, ScaleY;
        UBOOL bFlipU, bFlipV;
        // Expected outputs. Row two doubles X only: 100 * 2 = 200 and 31.9 * 2 = 63.8, while UL
        // stays 31.9. Row three halves Y and flips U, so U starts at 8.5 + 31.9 = 40.4 and UL is
        // -31.9.
        FLOAT X, Y, XL, YL, U, V, UL, VL;
    } Cases[] = {
        {1, 1, 1, 0, 0, 100, 50, 31.9f, 24, 8.5f, 20.75f, 31.9f, 24},
        {1, 2, 1, 0, 0, 200, 50, 63.8f, 24, 8.5f, 20.75f, 31.9f, 24},
        {1, 1, 0.5f, 1, 0, 100, 25, 31.9f, 12, 40.4f, 20.75f, -31.9f, 24},
        {0, 1, 1, 0, 1, 100, 50, 64, 16, 0, 16, 64, -16},
        {-1, 1, 1, 0, 0, 100, 50, 3, 4, 1, 2, 3, 4},
        {2, 1, 1, 0, 0, 100, 50, 3, 4, 1, 2, 3, 4},
    };
    for (const FCase& C : Cases)
    {
        // XL and YL start at zero, so the 3 and 4 expected for an index naming no region must come
        // from the caller's UL and VL.
        FLOAT X = 100, Y = 50, XL = 0, YL = 0, U = 1, V = 2, UL = 3, VL = 4;
        Atlas->GetDrawParams(C.Index, &X, &Y, &XL, &YL, &U, &V, &UL, &VL, C.ScaleX, C.ScaleY, C.bFlipU, C.bFlipV);
        EXPECT_FLOAT_EQ(X, C.X) << C.Index;
        EXPECT_FLOAT_EQ(Y, C.Y) << C.Index;
        EXPECT_FLOAT_EQ(XL, C.XL) << C.Index;
        EXPECT_FLOAT_EQ(YL, C.YL) << C.Index;
        EXPECT_FLOAT_EQ(U, C.U) << C.Index;
        EXPECT_FLOAT_EQ(V, C.V) << C.Index;
        EXPECT_FLOAT_EQ(UL, C.UL) << C.Index;
        EXPECT_FLOAT_EQ(VL, C.VL) << C.Index;
    }
}

TEST_F(TexturesManagerTest, RegionsDrawThroughTheBatcherOnlyWithTheAtlasBlend)
{
    {
        FCanvasUtil Util(Viewport, &RI);
        // Scale 2 by 1 on the 64 x 16 region: the left edge lands at 100 * 2 = 200 and the right
        // one 128 further on. The second call flips U instead.
        Atlas->DrawTileEx(&Util, Blend, 0, FColor(255, 255, 255, 255), 100, 50, 2, 1, 0, 0, 0);
        Atlas->DrawTileEx(&Util, Blend, 0, FColor(255, 255, 255, 255), 0, 0, 1, 1, 0, 1, 0);
    }
    std::vector<std::pair<FOrthoVertex, FOrthoVertex>> T = RI.Tiles();
    ASSERT_EQ(T.size(), 2u);
    EXPECT_FLOAT_EQ(T[0].first.X, 200);
    EXPECT_FLOAT_EQ(T[0].second.X, 200 + 128) << "twice as wide";
    EXPECT_FLOAT_EQ(T[0].second.Y, 50 + 16);
    EXPECT_EQ(RI.Batches[0].Material, Blend);
    EXPECT_FLOAT_EQ(T[1].first.U, 64) << "mirrored: from the far edge";
    EXPECT_FLOAT_EQ(T[1].second.U, 0);

    // Nothing for another texture's blend, no blend, an index naming no
    // region, or an atlas without a texture.
    RI.Batches.clear();
    UFinalBlend* Other = Make<UFinalBlend>();
    Other->Material = Make<UTexture>();
    {
        FCanvasUtil Util(Viewport, &RI);
        const FColor White(255, 255, 255, 255);
        Atlas->DrawTileEx(&Util, Other, 0, White, 0, 0, 1, 1, 0, 0, 0);
        Atlas->DrawTileEx(&Util, nullptr, 0, White, 0, 0, 1, 1, 0, 0, 0);
        Atlas->DrawTileEx(&Util, Blend, 2, White, 0, 0, 1, 1, 0, 0, 0);
        Atlas->DrawTileEx(&Util, Blend, -1, White, 0, 0, 1, 1, 0, 0, 0);
        Atlas->DrawTile(&Util, Other, 0, White, 0, 0, 8, 8, 0, 0, 8, 8, 0);
        UTexture* Saved = Atlas->Texture;
        // Both pointers are nulled so that they still match each other. The draw then has to be
        // refused for the missing texture, not for a mismatch; both are restored for the draws
        // below.
        Atlas->Texture = nullptr;
        Blend->Material = nullptr;
        Atlas->DrawTile(&Util, Blend, 0, White, 0, 0, 8, 8, 0, 0, 8, 8, 0);
        Atlas->Texture = Saved;
        Blend->Material = Saved;
    }
    EXPECT_TRUE(RI.Batches.empty());

    // A texel rectangle of the atlas: checked for the index's sign only;
    // turned, it goes as two triangles about its centre.
    {
        FCanvasUtil Util(Viewport, &RI);
        // Index 5 names no region, yet this draws, because the caller supplies the texel rectangle
        // itself.
        Atlas->DrawTile(&Util, Blend, 5, FColor(255, 255, 255, 255), 10, 10, 8, 8, 0, 0, 8, 8, 0);
        Atlas->DrawTileEx(&Util, Blend, 1, FColor(255, 255, 255, 255), 100, 100, 1, 1, 1.5707964f, 0, 0);
    }
    EXPECT_EQ(RI.Tiles().size(), 1u);
    const std::vector<FOrthoVertex> Turned = RI.VerticesOf(PT_TriangleList);
    ASSERT_EQ(Turned.size(), 6u);
    // The centre is at 100 + 15.95 = 115.95; a quarter turn swings the half-height of 12 onto the
    // X axis, giving 127.95.
    EXPECT_NEAR(Turned[0].X, 100 + 31.9f / 2 + 12, 1.0 / 8) << "a quarter turn about the centre";
}

TEST_F(TexturesManagerTest, NativesReadTheRegionsAndDrawOnTheCanvas)
{
    // The struct exists only to give four float properties real offsets, which then index into the
    // Locals buffer.
    UStruct* Layout = MakeStruct("AtlasTestLocals");
    UFloatProperty* Out[4];
    const char* Names[4] = {"OutX", "OutY", "OutW", "OutH"};
    for (INT i = 0; i < 4; i++)
        Out[i] = AddProp<UFloatProperty>(Layout, Names[i]);
    LinkStruct(Layout);
    alignas(16) BYTE Locals[32] = {};
    // Appends the end of the parameters and one spare token, so an assembler can be run only once.
    // Result starts at -1 to expose a native that writes nothing, since 0 is a valid answer.
    auto Run = [&](void (UKvTexturesManager::*Exec)(FFrame&, void*), FScriptAssembler& A) {
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Atlas);
        Stack.Code = A.Code.data();
        Stack.Locals = Locals;
        INT Result = -1;
        (Atlas->*Exec)(Stack, &Result);
        // The native must stop exactly on the spare token: it has consumed its operands and the
        // end marker, and nothing beyond.
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
        return Result;
    };
    FScriptAssembler A;
    A.IntConst(1);
    EXPECT_EQ(Run(&UKvTexturesManager::execGetWidth, A), 31);
    FScriptAssembler B;
    B.IntConst(2);
    EXPECT_EQ(Run(&UKvTexturesManager::execGetOriginY, B), 0);
    for (INT Index : {1, -1, 2})
    {
        // Refilled on each pass; otherwise the values written for index 1 would still be there
        // when -1 and 2 are checked for leaving the outputs alone.
        for (INT i = 0; i < 4; i++)
            *(FLOAT*)(Locals + Out[i]->Offset) = 7;
        FScriptAssembler C;
        C.IntConst(Index).Local(Out[0]).Local(Out[1]).Local(Out[2]).Local(Out[3]);
        Run(&UKvTexturesManager::execGetTextureInfo, C);
        EXPECT_FLOAT_EQ(*(FLOAT*)(Locals + Out[0]->Offset), Index == 1 ? 8.5f : 7) << Index;
        EXPECT_FLOAT_EQ(*(FLOAT*)(Locals + Out[2]->Offset), Index == 1 ? 31.9f : 7) << Index;
    }

    // The drawing natives go through the canvas: its colour, its style's
    // blend and its stretch; neither origin nor pen applies.
    UCanvas* Canvas = Make<UCanvas>();
    Canvas->Viewport = Viewport;
    Canvas->Update();
    Canvas->Style = 1;
    // Large enough that an origin wrongly added to X would show in the expected 20.
    Canvas->OriginX = 300;
    Canvas->SetStretch(2, 2);
    FScriptAssembler D;
    D.Token(EX_ObjectConst).Object(Canvas).IntConst(0).Token(EX_FloatConst).Float(10).Token(EX_FloatConst).Float(5);
    // The empty token skips the X scale, which then acts as 1, and the 2 is the Y scale. With the
    // stretch of 2, X is 10 * 2 = 20, Y is 5 * 2 * 2 = 20 and the bottom is 2 * (10 + 32) = 84.
    D.Token(EX_Nothing).Token(EX_FloatConst).Float(2);
    Run(&UKvTexturesManager::execDrawTileEx, D);
    ASSERT_EQ(RI.Tiles().size(), 1u);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].first.X, 20);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].first.Y, 2 * 10);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].second.Y, 2 * (10 + 32));
    EXPECT_EQ(Cast<UFinalBlend>(RI.Batches[0].Material)->Material, Atlas->Texture);
    RI.Batches.clear();
    FScriptAssembler E;
    E.Token(EX_ObjectConst).Object(Canvas).IntConst(-1);
    // Position, size, texel rectangle and rotation, in the order DrawTile takes them. Only the
    // index is unacceptable here.
    for (FLOAT F : {0.f, 0.f, 8.f, 8.f, 0.f, 0.f, 8.f, 8.f, 0.f})
        E.Token(EX_FloatConst).Float(F);
    Run(&UKvTexturesManager::execDrawTile, E);
    EXPECT_TRUE(RI.Batches.empty()) << "a negative index";
}
