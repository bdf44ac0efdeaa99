// The projector shadow buffer: the shadow target a projector's casters go
// into, its blur into the shadow buffer, the buffer's texture registers,
// the BSP nodes drawn again with it, and a shadow and a light projected on
// a floor through DMA, VIF1, the programs and the GS.
#include <gtest/gtest.h>

#include <vector>

#include "materials/XnTexModifier.h"
#include "physics/XnModel.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "render/projectors/AKvLightProjector.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/EffectChainFixture.h"
#include "tools/BspBuilder.h"

namespace
{
// Takes a projector through its whole path and checks the GS registers and strips each stage adds
// to the chain. SetRenderTargetShadowTexture redirects drawing to the effect memory,
// ShadowPostProcessing blurs the result and returns to the drawn frame, and
// PSX2Render_RenderBspNodesShadow lays it over BSP nodes using SavedProjector and the saved
// texture matrix. A lock around several projectors keeps the effect memory reserved between them.
// Those globals outlive a test, so the fixture puts them back.
class ShadowBufferTest : public FEffectChainTest
{
protected:
    // Built anew in SetUp and handed to light projectors as their ProjectedMaterial.
    UTexture* Pattern = nullptr;

    void SetUp() override
    {
        FEffectChainTest::SetUp();
        HideBSP = 0;
        // A light's pattern: a bright disc fading out.
        Pattern = EffectTexture("ShadowLightPattern", 64, [](INT x, INT y) {
            // Squared distance from the centre texel, so the limit of 900 below is a radius of 30.
            const INT D = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            // Falls from 255 at the centre to 31 at the rim (D = 899, 899 / 4 = 224), then drops
            // to 0.
            const BYTE V = (BYTE)(D < 900 ? 255 - D / 4 : 0);
            return FColor(V, V, (BYTE)(V * 3 / 4), 0x80);
        });
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, when a test may have left BSP hidden or a
        // projector bound.
        HideBSP = 0;
        SavedProjector = nullptr;
        SavedTextureMatrix = FMatrix::Identity;
        FEffectChainTest::TearDown();
    }
    // A light projector over the box |x|, |y| < Half around (Cx, Cy).
    AKvLightProjector* Light(bool bShadow, UMaterial* Material = nullptr, FLOAT Cx = 0, FLOAT Cy = 0,
                             FLOAT Half = 128)
    {
        AKvLightProjector* L = ConstructObject<AKvLightProjector>(AKvLightProjector::StaticClass());
        L->LightFlags = bShadow ? AKvLightProjector::LIGHT_Shadow : 0;
        L->ProjectedMaterial = Material;
        L->ProjectionFov = 90;
        // The normals point into the box and W is the bound along the normal. With Cx = -120 and
        // Half = 100, plane 1 keeps x >= -220 and plane 2 keeps -x >= 20, that is x <= -20.
        L->VolumePlanes[1] = FPlane(1, 0, 0, Cx - Half);
        L->VolumePlanes[2] = FPlane(-1, 0, 0, -Cx - Half);
        L->VolumePlanes[3] = FPlane(0, 1, 0, Cy - Half);
        L->VolumePlanes[4] = FPlane(0, -1, 0, -Cy - Half);
        return L;
    }
    // World (x, y) over the box to (0..1, 0..1), depth 1.
    static FMatrix BoxTextureMatrix(FLOAT Cx, FLOAT Cy, FLOAT Half)
    {
        // The box is 2 * Half wide, so this scale maps it to a width of 1 and the last row shifts
        // it: x = Cx - Half gives -0.5 + 0.5 = 0, x = Cx + Half gives 1.
        const FLOAT S = 0.5f / Half;
        return FMatrix(FPlane(S, 0, 0, 0), FPlane(0, S, 0, 0), FPlane(0, 0, 0, 0),
                       FPlane(0.5f - Cx * S, 0.5f - Cy * S, 1, 0));
    }
    // Words 8 and 9 are the low half of the strip's GIF tag, whose PRIM field is the 11 bits from
    // bit 47 up.
    static DWORD StripPrim(const FEffectOp& Op) { return (DWORD)((Op.Words[8] | (QWORD)Op.Words[9] << 32) >> 47) & 0x7FF; }
};

TEST_F(ShadowBufferTest, TheTargetStartsFromGreyBlackOrTheLightsPattern)
{
    UTexture* Caster = EffectTexture("ShadowCaster", 8, [](INT, INT) { return FColor(30, 30, 30, 0x80); });
    struct
    {
        const char* What;
        bool bShadow;
        UMaterial* Material;
        UTexture* CasterTexture;
        // Expected colour word of the first strip, the one that clears the target: 0x80 for grey,
        // 0 for black.
        DWORD Clear;
        UTexture* DrawnWith; // ShadowCasterTexture, null: left alone
    } Cases[] = {
        {"shadow", true, nullptr, nullptr, 0x80, RI->PureBlackTexture},
        {"shadow with a caster texture", true, nullptr, Caster, 0x80, Caster},
        {"light", false, nullptr, nullptr, 0x80, nullptr},
        {"light with a pattern", false, Pattern, nullptr, 0, nullptr},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        AKvLightProjector* L = Light(C.bShadow, C.Material);
        L->CasterTexture = C.CasterTexture;
        // Reset for each case, so that null afterwards means the call did not set it rather than
        // that an earlier case left nothing.
        RI->ShadowCasterTexture = nullptr;
        Mark();
        RI->SetRenderTargetShadowTexture(L);
        EXPECT_EQ(RI->SfxCounter, 1);
        EXPECT_EQ(RI->bShadowTargetActive, 1);
        EXPECT_EQ(RI->ShadowProjector, L);
        // FRAME counts memory in units of 32 blocks, TEX0 in single blocks, hence the division
        // here.
        const INT P = RI->EffectAreaBase / 32;
        EXPECT_EQ(RI->RenderTargetOverride[0], P);
        EXPECT_EQ(RI->ShadowCasterTexture, C.DrawnWith);
        std::vector<FEffectOp> Ops = this->Ops();
        // The FRAME layout is base, width in units of 64 pixels from bit 16, and format from bit
        // 24; a width of 8 means 512 pixels.
        EXPECT_EQ(Ops[0].Value, (QWORD)P | 8 << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
        const std::vector<FEffectOp> Strips = Only(Ops, FEffectOp::Strip);
        // A material adds a second strip that draws the pattern over the cleared target.
        ASSERT_EQ(Strips.size(), C.Material ? 2u : 1u);
        EXPECT_EQ(Strips[0].Words[12], C.Clear);
        if (C.Material)
        {
            // The pattern's 64 texels stretched over the 512 of the target.
            EXPECT_EQ(StripPrim(Strips[1]), 0x116u);
            EXPECT_EQ(Strips[1].F(28), 1.0f);
            EXPECT_EQ(Strips[1].F(29), 64.0f);
        }

        Mark();
        RI->ShadowPostProcessing();
        // No lock is held in this test, so the post-processing gives back the only hold and the
        // counter returns to 0.
        EXPECT_EQ(RI->SfxCounter, 0);
        EXPECT_EQ(RI->bShadowTargetActive, 0);
        EXPECT_EQ(RI->ShadowProjector, nullptr);
        EXPECT_EQ(RI->RenderTargetOverride[0], 0);
        Ops = this->Ops();
        // The blur: the target halved in height, then its seven taps.
        std::vector<std::pair<INT, INT>> Taps;
        std::vector<DWORD> Weights;
        INT GreenToAlpha = 0;
        for (const FEffectOp& Op : Only(Ops, FEffectOp::Strip))
        {
            // 0x156 is a sprite with texturing, blending and UV coordinates; together with the
            // width of 512 it picks the blur taps out of the other copies.
            if (Op.IsCopy() && StripPrim(Op) == 0x156 && Op.F(16) == 512.0f)
            {
                // Kept in sixteenths so that the offsets compare as whole numbers: 24 is 1.5 and
                // 21 is 1.3125.
                Taps.push_back({(INT)(Op.F(24) * 16), (INT)(Op.F(25) * 16)});
                Weights.push_back(Op.Words[15]);
            }
            // 0x106 is a sprite without texturing or blending. Shadows need exactly one such pass
            // after the target is drawn, lights none.
            GreenToAlpha += !Op.IsCopy() && StripPrim(Op) == 0x106;
        }
        // Three opposite pairs, each about 24 sixteenths from the centre (21 and 12 give 24.2),
        // and then the centre itself. The order counts, since the taps blend over one another.
        const std::vector<std::pair<INT, INT>> Expected = {{0, 24},  {0, -24}, {21, 12}, {-21, -12},
                                                           {-21, 12}, {21, -12}, {0, 0}};
        EXPECT_EQ(Taps, Expected);
        EXPECT_EQ(Weights, (std::vector<DWORD>{32, 32, 36, 36, 36, 36, 32}));
        EXPECT_EQ(GreenToAlpha, C.bShadow ? 1 : 0);
        EXPECT_EQ(LastReg(Ops, GS_REG_FRAME_1), (QWORD)RI->DrawnBase() | 8 << 16);
        // Alpha test off and depth test greater-or-equal, the state later scene drawing continues
        // with.
        EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x50002u);
        Run();
    }
}

TEST_F(ShadowBufferTest, TheProjectorPassHoldsTheEffectMemoryAroundItsLights)
{
    PSX2Render_LockShadowBuffer();
    // Read after the lock, so this is the top that the pass holds, not the one outside it.
    const INT Top = TextureAreaTop;
    RI->SetRenderTargetShadowTexture(Light(true));
    // The lock counts once and the active target once more, so finishing one projector brings the
    // counter to 1 and keeps the memory.
    EXPECT_EQ(RI->SfxCounter, 2);
    RI->ShadowPostProcessing();
    EXPECT_EQ(RI->SfxCounter, 1);
    EXPECT_EQ(TextureAreaTop, Top) << "the effect layout stays for the pass";
    PSX2Render_UnlockShadowBuffer();
    EXPECT_EQ(RI->SfxCounter, 0);
    EXPECT_EQ(TextureAreaTop, 16384);
}

TEST_F(ShadowBufferTest, TheBuffersRegistersForAShadowAndForALight)
{
    const QWORD P = RI->EffectAreaBase / 32;
    struct
    {
        const char* What;
        bool bShadow;
        INT PolyFlags;
        // TEX0 places the buffer 70 pages after the target. The shadow is read as 256 by 256 in
        // 32-bit colour (size exponents 8 and 8, width 4 * 64), the light as 512 by 256 in 16-bit
        // colour (9 and 8, width 8 * 64). CLAMP carries the matching last texels, 255 or 511
        // across.
        QWORD Tex0, Clamp, Alpha, Dimx;
    } Cases[] = {
        {"shadow", true, 0, (P + 70) * 32 | 4 << 14 | (QWORD)8 << 26 | (QWORD)8 << 30 | (QWORD)1 << 34, 0x3FC003FC005ull,
         0x89, 0x1706534206174253ull},
        {"light", false, 0x40, (P + 70) * 32 | 8 << 14 | 0x0A << 20 | (QWORD)9 << 26 | (QWORD)8 << 30 | (QWORD)1 << 34,
         0x3FC007FC005ull, 0x3000000068ull, 0x0303212103032121ull},
    };
    for (const auto& C : Cases)
    {
        SavedProjector = Light(C.bShadow);
        alignas(16) BYTE Block[16 * 12] = {};
        BYTE* At = Block;
        // Any value other than 1 would do: it makes the reset to 1 visible.
        RI->UScale = 3.0f;
        EXPECT_EQ(SetShadowBufferTextureRegs(nullptr, 2, C.PolyFlags, 0, At, TEXREGS_Packet), 9) << C.What;
        // The count returned must match how far the write pointer moved: nine quadwords, one
        // register each.
        EXPECT_EQ(At, Block + 16 * 9);
        EXPECT_EQ(RI->UScale, 1.0f);
        std::vector<std::pair<DWORD, QWORD>> Regs;
        for (INT i = 0; i < 9; i++)
        {
            QWORD V, R;
            std::memcpy(&V, Block + 16 * i, 8);
            std::memcpy(&R, Block + 16 * i + 8, 8);
            Regs.push_back({(DWORD)R, V});
        }
        // ALPHA is where the two differ. 0x89 multiplies the frame by the source alpha, so a
        // shadow darkens; 0x68 with the fixed factor 0x30 adds 48/128 of the source, so a light
        // brightens. Bit 32 of ZBUF masks depth writes, so the pass leaves the scene's depth as it
        // was.
        const std::vector<std::pair<DWORD, QWORD>> Expected = {
            {GS_REG_MIPTBP1_1, 0x0040000400004000ull},
            {GS_REG_TEX0_1, C.Tex0},
            {GS_REG_CLAMP_1, C.Clamp},
            {GS_REG_TEX1_1, 0x60 | (QWORD)2 << 32},
            {GS_REG_ALPHA_1, C.Alpha},
            {GS_REG_TEST_1, 0x5901A},
            {GS_REG_ZBUF_1, RI->DepthBase | (QWORD)(RI->DepthPsm & 0xF) << 24 | (QWORD)1 << 32},
            {GS_REG_DIMX, C.Dimx},
            {GS_REG_FRAME_1, (QWORD)RI->DrawnBase() | 8 << 16},
        };
        EXPECT_EQ(Regs, Expected) << C.What;
    }
}

TEST_F(ShadowBufferTest, BspNodesDrawnAgainWithTheBuffer)
{
    FBspBuilder B;
    B.Room = FBox(FVector(-256, -256, 0), FVector(256, 256, 256));
    UModel* M = B.Build();
    // Builds the RenderPacket of each node; the addresses of two of them are looked for in the
    // chain below.
    for (INT n = 0; n < M->Nodes.Num(); n++)
        PreCachePS2BspNode(M, M->Nodes(n), n);
    INT Nodes[2] = {0, 5};

    // Without a projector the pass stops, naming itself.
    EXPECT_NE(FatalMessage([&] { PSX2Render_RenderBspNodesShadow(M, Nodes, 2); }).find("RenderBspNodesShadow"),
              std::string::npos);

    SavedProjector = Light(true);
    SavedTextureMatrix = BoxTextureMatrix(0, 0, 128);
    HideBSP = 1;
    Mark();
    PSX2Render_RenderBspNodesShadow(M, Nodes, 2);
    EXPECT_TRUE(Ops().empty()) << "no BSP surface while they are hidden";
    HideBSP = 0;

    Mark();
    PSX2Render_RenderBspNodesShadow(M, Nodes, 2);
    const std::vector<FEffectOp> Ops = this->Ops();
    const FEffectOp* Env = nullptr;
    // The environment is recognised by its size alone, 51 quadwords of 4 words; if several strips
    // match, the last one is taken.
    for (const FEffectOp& Op : Ops)
        if (Op.Kind == FEffectOp::Strip && Op.Words.size() == 4 * 51)
            Env = &Op;
    ASSERT_TRUE(Env);
    const BYTE* E = (const BYTE*)Env->Words.data();
    EXPECT_EQ(GetEnvInt(E, ENV_PASS), 1);
    EXPECT_EQ(GetEnvInt(E, ENV_LAST_PLANE), 8);
    EXPECT_EQ(GetEnvFloat(E, ENV_DEPTH_BIAS), 100.0f);
    // First element of the box matrix: 0.5 / 128 = 0.00390625.
    EXPECT_EQ(GetEnvFloat(E, ENV_TEXTURE_MATRIX), 0.5f / 128);
    EXPECT_EQ(GetEnvFloat(E, ENV_TEXTURE_SCALE), RI->ProjectionScale);
    INT Calls = 0;
    // Counts the calls that land on either node's packet.
    for (const FEffectOp& Op : Only(Ops, FEffectOp::Call))
        Calls += Op.Addr == PtrToAddr32(M->Nodes(0).RenderPacket) || Op.Addr == PtrToAddr32(M->Nodes(5).RenderPacket);
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(LastReg(Ops, GS_REG_TEXFLUSH), 0u);
    EXPECT_EQ(LastReg(Ops, GS_REG_FRAME_1), (QWORD)RI->DrawnBase() | 8 << 16);
}

// A camera at Eye looking at Target, Z up, as SetTransform takes it.
FMatrix ShadowLookAt(const FVector& Eye, const FVector& Target)
{
    const FVector Ahead = (Target - Eye).SafeNormal();
    // Ahead must not be parallel to Z: the cross product would be zero and leave no direction for
    // Right.
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    // The axes are the columns, and the last row moves Eye to the origin.
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

TEST_F(ShadowBufferTest, GoldenScene)
{
    // A grey floor seen from above at an angle.
    UTexture* FloorTexture = EffectTexture("ShadowFloor", 32, [](INT x, INT y) {
        return ((x / 16 + y / 16) & 1) ? FColor(150, 150, 140, 0x80) : FColor(110, 110, 100, 0x80);
    });
    UTexScaler* Floor = ConstructObject<UTexScaler>(UTexScaler::StaticClass());
    Floor->Material = FloorTexture;
    Floor->UScale = Floor->VScale = 128.0f;
    FBspBuilder B;
    B.Room = FBox(FVector(-256, -256, 0), FVector(256, 256, 256));
    for (INT Face = 0; Face < 6; Face++)
        B.Walls[Face].Material = Floor;
    UModel* M = B.Build();
    std::vector<INT> FloorNodes;
    for (INT n = 0; n < M->Nodes.Num(); n++)
    {
        PreCachePS2BspNode(M, M->Nodes(n), n);
        // A normal pointing up keeps the floor and drops the walls and the ceiling; nodes without
        // vertices draw nothing.
        if (M->Nodes(n).NumVertices && M->Nodes(n).Plane.Z > 0.9f)
            FloorNodes.push_back(n);
    }
    ASSERT_FALSE(FloorNodes.empty());
    RI->SetViewport(0, 0, 256, 256);
    FMatrix Camera = ShadowLookAt(FVector(0, -300, 420), FVector(0, 0, 0));
    RI->SetTransform(TT_WorldToCamera, Camera);
    // Depth is tested greater-or-equal, so 0 lets the floor pass at every pixel.
    for (INT y = 0; y < 256; y++)
        for (INT x = 0; x < 256; x++)
            SetDepth(x, y, 0);
    RI->EnableLighting(0, 0, 0, nullptr, 0, FSphere());
    RI->SetMaterial(Floor, nullptr, nullptr);
    RI->RenderBspNodes(M, FloorNodes.data(), (INT)FloorNodes.size(), 0);
    Run();

    // The pass: a shadow on the left (a dark square cast into its view), a
    // light's pattern on the right.
    struct
    {
        AKvLightProjector* Light;
        // Must equal the centre given to Light, because the texture matrix is built from it. With
        // a half size of 100 the boxes cover x from -220 to -20 and from 20 to 220, so they do not
        // overlap.
        FLOAT Cx;
    } Projectors[] = {{Light(true, nullptr, -120, 0, 100), -120}, {Light(false, Pattern, 120, 0, 100), 120}};
    PSX2Render_LockShadowBuffer();
    for (const auto& Pr : Projectors)
    {
        RI->SetRenderTargetShadowTexture(Pr.Light);
        if (Pr.Light->LightFlags & AKvLightProjector::LIGHT_Shadow)
        {
            // The 4 matches the four register writes that follow.
            FlushDMA(0, 4);
            DmaAddAD(GS_REG_PRIM, 6);
            DmaAddAD(GS_REG_RGBAQ, Rgb(0, 0, 0));
            // Coordinates are in sixteenths of a pixel. With 1792 as the target's origin, the two
            // corners are (160, 180) and (330, 300), and the second write draws the sprite.
            DmaAddAD(GS_REG_XYZ2, (1792 + 160) * 16 | (QWORD)(1792 + 180) * 16 << 16);
            DmaAddAD(GS_REG_XYZ2, (1792 + 330) * 16 | (QWORD)(1792 + 300) * 16 << 16);
        }
        RI->ShadowPostProcessing();
        // Back to the scene's view (the post-processing restores the
        // viewport's own, the whole screen).
        RI->SetViewport(0, 0, 256, 256);
        // The receiver's material, then the projection (setting a material
        // resets the texture matrix).
        RI->SetMaterial(Floor, nullptr, nullptr);
        SavedProjector = Pr.Light;
        PSX2Render_SetTextureMatrix(BoxTextureMatrix(Pr.Cx, 0, 100));
        PSX2Render_RenderBspNodesShadow(M, FloorNodes.data(), (INT)FloorNodes.size());
        // Cleared so that the next round starts with no projector bound.
        SavedProjector = nullptr;
    }
    PSX2Render_UnlockShadowBuffer();
    Run();
    ExpectGolden("projector_shadow_and_light");
}
} // namespace
