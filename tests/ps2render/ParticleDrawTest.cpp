// Particles on VU1: runs of patches carved from the frame's chain, the
// emitter's draw with the blend of its style, sprites drawn through the
// particle program; a soft body's render mesh converted again in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/Gs.h"
#include "console/Vu1ParticlePatch.h"
#include "core/FOutputDevice.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2Particles.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "softbody/XnSoftBody.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/StaticMeshFixture.h"

namespace
{
// Keeps GError's messages without ending the run.
class FParticleErrors : public FOutputDeviceError
{
public:
    std::vector<std::string> Messages;
    void Serialize(const char* V, EName) override { Messages.emplace_back(V); }
    // Returning instead of ending the run lets the caller carry on after an error, so a test can
    // check the null result and count the messages.
    void HandleError() override {}
};

// Half 0 is the low eight bytes of a quadword and 1 the high eight: (194, 1) reads from byte 16 *
// 194 + 8 = 3112.
QWORD PatchWord64(const BYTE* Patch, INT Qword, INT Half)
{
    QWORD W;
    std::memcpy(&W, Patch + 16 * Qword + 8 * Half, 8);
    return W;
}

// A soft round spot, its brightness and alpha falling to the rim.
UTexture* ParticleSpot()
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage());
    T->Format = TEXF_RGBA8;
    T->Init(32, 32);
    BYTE* Data = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 32; y++)
        for (INT x = 0; x < 32; x++)
        {
            // Distance from the middle in units of 16 texels. Texel (15, 15) lies 0.044 away and
            // gets 243; corner (0, 0) lies 1.37 away and is set to 0, because 1 - D is negative
            // there and must not be cast to a byte.
            const FLOAT D = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 16.0f;
            BYTE* P = Data + 4 * (y * 32 + x);
            P[0] = P[1] = P[2] = P[3] = (BYTE)(D >= 1.0f ? 0 : 255 * (1.0f - D));
        }
    return T;
}

class ParticleDraw : public FDeviceFrameTest
{
protected:
    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        HideParticles = 0;
        // The camera 200 units back along -Y, looking along +Y, Z up.
        FMatrix Camera(FPlane(1, 0, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, -1, 0, 0), FPlane(0, 0, 200, 1));
        RI->SetTransform(TT_WorldToCamera, Camera);
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
        // Moves the registers written so far into the chain, ahead of the patches and draws a test
        // adds.
        FlushDMA(1, 0);
    }
    void TearDown() override
    {
        HideParticles = 0;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // Count sprites in a row of OriginX.., each 4 vertices of a strip.
    FVU1ParticleData Sprites(INT Count, FLOAT OriginX, FLOAT OriginZ, bool Lines = false)
    {
        const INT Per = Lines ? 2 : 4;
        FVU1ParticleData Data{};
        EXPECT_NE(AllocatePS2ParticlePatches(Count, Per, &Data), nullptr);
        for (INT p = 0; p < Data.NumPatches; p++)
        {
            BYTE* Patch = Data.FirstPatch + p * VU1_PARTICLE_PATCH_BYTES;
            // A patch holds up to 64 vertices and the last one takes the rest: 17 sprites are 68
            // vertices, so 64 and then 4.
            const INT Vertices = std::min(64, Count * Per - 64 * p);
            Vu1SetParticleCount(Patch, Vertices);
            FVU1ParticleVertex* V = Vu1ParticleVertices(Patch);
            for (INT v = 0; v < Vertices; v++)
            {
                // Counted through the whole run, not per patch: vertex 0 of patch 1 is corner 0 of
                // sprite 16. Both 4 and 2 divide 64, so no sprite or line straddles two patches.
                const INT Item = (64 * p + v) / Per, Corner = (64 * p + v) % Per;
                const FLOAT X = OriginX + 22.0f * (Item % 9), Z = OriginZ - 22.0f * (Item / 9);
                // Corners run left then right, the upper pair first, which is the order a triangle
                // strip needs. A line has just corners 0 and 1, a level stroke 24 long. Sprites
                // are 24 wide but 22 apart, so neighbours in a row overlap.
                const FLOAT Dx = (Corner & 1) ? 12.0f : -12.0f, Dz = (Corner & 2) ? -12.0f : 12.0f;
                V[v] = {X + Dx, 0.0f, Z + Dz, 1.0f, (Corner & 1) ? 1.0f : 0.0f, (Corner & 2) ? 1.0f : 0.0f, 0, 0,
                        40 + 5 * Item, 128 - 4 * Item, 60 + 4 * Item, 128};
            }
        }
        return Data;
    }
};
} // namespace

TEST_F(ParticleDraw, RunsOfPatchesWithTheirTagsAndClosingQwords)
{
    FDeferredRenderer& R = CurrentDeferredRenderer();
    const struct
    {
        INT Count, Per, Patches;
    } Cases[] = {{16, 4, 1}, {17, 4, 2}, {32, 2, 1}, {33, 2, 2}, {1, 4, 1}, {160, 4, 10}};
    // Patches are Count * Per / 64 rounded up: 16 sprites fill one patch exactly, 17 need 68
    // vertices and so two, and 33 lines need 66 and so two.
    for (const auto& C : Cases)
    {
        R.InitializeFrame();
        FVU1ParticleData Data{};
        BYTE* First = AllocatePS2ParticlePatches(C.Count, C.Per, &Data);
        ASSERT_NE(First, nullptr) << C.Count;
        EXPECT_EQ(Data.NumPatches, C.Patches) << C.Count;
        EXPECT_EQ(Data.FirstPatch, First);
        EXPECT_EQ(Data.Block, 0);
        for (INT p = 0; p < C.Patches; p++)
        {
            const BYTE* Patch = First + p * VU1_PARTICLE_PATCH_BYTES;
            // The low half of the DMA tag counts the quadwords after it, 0xC2 = 194, so quadword
            // 194 closes the patch. The tag id is 1 (go on to the next tag) inside the run and 6
            // (return) on its last patch, which lets the frame's chain call the run and resume
            // after it.
            EXPECT_EQ(PatchWord64(Patch, 0, 0), p + 1 == C.Patches ? 0x600000C2u : 0x100000C2u) << C.Count << " " << p;
            // An unpack of 0xC1 = 193 quadwords; with the closing quadword they make up the 194
            // the tag counts.
            EXPECT_EQ(PatchWord64(Patch, 0, 1) >> 32, 0x6CC18000u);
            EXPECT_EQ(PatchWord64(Patch, 194, 1) >> 32, 0x17000000u) << "MSCNT";
        }
    }
    // Out may be null; a run in a later block names it.
    R.InitializeFrame();
    R.CreateNewBlock();
    EXPECT_NE(AllocatePS2ParticlePatches(4, 4, nullptr), nullptr);
    FVU1ParticleData Data{};
    AllocatePS2ParticlePatches(4, 4, &Data);
    EXPECT_EQ(Data.Block, 1);

    // Nothing to draw, or more than the renderer can take: null, nothing
    // reserved.
    R.InitializeFrame();
    // The oversized run reports through GError, so a recorder stands in for the length of these
    // calls and the former device is put back before the checks.
    FParticleErrors Errors;
    FOutputDeviceError* const Kept = GError;
    GError = &Errors;
    // 11 * 16 sprites are 704 vertices, or 11 patches, one more than the 160-sprite case above
    // gets. Zero and negative counts return null without a message, as does a Per of 0 below.
    for (const INT Count : {0, -1, 11 * 16})
        EXPECT_EQ(AllocatePS2ParticlePatches(Count, 4, &Data), nullptr) << Count;
    EXPECT_EQ(AllocatePS2ParticlePatches(4, 0, &Data), nullptr);
    GError = Kept;
    EXPECT_EQ(R.Used(), 0);
    EXPECT_EQ(Errors.Messages.size(), 1u) << "the too large run";
}

TEST_F(ParticleDraw, EachStyleSetsItsBlendTheDepthMaskAndTheBlockFields)
{
    const struct
    {
        INT Style;
        bool bAlpha;
        // GS blend equation (A - B) * C + D, with the fixed factor in bits 32 and up, where 0x80
        // is 1.0. 0x44 mixes by source alpha and 0 writes the source as it is. 0x68 adds the
        // source times the factor (0x40 a half, 0x80 all of it), and 0x62 subtracts it.
        QWORD Alpha;
        // Expected in the block at 0x7C; set for the fixed-factor styles 3, 5 and 6, the
        // subtracting one included. These are also the styles drawn with the fog bit off.
        INT Additive;
    } Cases[] = {{0, true, 0, 0},
                 {1, true, 0x44, 0},
                 {2, true, 0, 0},
                 {3, true, 0x68 | (QWORD)0x40 << 32, 1},
                 {4, true, 0x44, 0},
                 {5, true, 0x62 | (QWORD)0x40 << 32, 1},
                 {6, true, 0x68 | (QWORD)0x80 << 32, 1},
                 {7, false, 0, 0}};
    for (const auto& C : Cases)
        for (const INT Lines : {0, 1})
        {
            CurrentDeferredRenderer().InitializeFrame();
            FVU1ParticleData Data = Sprites(4, 0, 0, Lines);
            // Forgets the texture registers already sent, so that they are written again in each
            // pass. Style 7 writes no ALPHA_1 and relies on them to have an entry ahead of ZBUF_1.
            ClearTextureRegsCache();
            RI->RenderEmitter(&Data, Lines, C.Style);
            // The style's ALPHA_1 (none from style 7 on), then ZBUF_1 with
            // depth writes masked, after the texture's registers.
            const std::vector<std::pair<DWORD, QWORD>> Regs = ChainRegisters();
            ASSERT_GE(Regs.size(), 2u);
            EXPECT_EQ(Regs.back().first, (DWORD)GS_REG_ZBUF_1) << C.Style;
            EXPECT_EQ((Regs.back().second >> 32) & 1, 1u) << C.Style;
            const auto& Before = Regs[Regs.size() - 2];
            // One comparison serves both ways: for style 7 the entry before ZBUF_1 must not be
            // ALPHA_1 with 0.
            EXPECT_EQ(Before.first == GS_REG_ALPHA_1 && Before.second == C.Alpha, C.bAlpha) << C.Style;
            const std::vector<FChainEntry> Chain = ReadDeviceChain();
            ASSERT_GE(Chain.size(), 2u);
            const FChainEntry& Env = Chain[Chain.size() - 2];
            ASSERT_TRUE(Env.IsParticlesEnv()) << C.Style;
            // The same address, not merely equal bytes: the draw links the patches where they were
            // carved and does not copy them.
            EXPECT_EQ(Chain.back().At, Data.FirstPatch);
            EXPECT_EQ(GetEnvInt(Env.At, 0x7C), C.Additive) << C.Style;
            EXPECT_EQ(GetEnvInt(Env.At, 0x6C), Lines ? 3 : 5);
            const QWORD Tag = PatchWord64(Env.At, 5, 0);
            // Bits 47 to 57 of a GIF tag are the PRIM value. Its low three bits are the primitive
            // type (1 a line, 4 a triangle strip) and 0x20 turns fog on.
            const DWORD Prim = (Tag >> 47) & 0x7FF;
            EXPECT_EQ(Prim & 7, Lines ? 1u : 4u);
            EXPECT_EQ((Prim & 0x20) != 0, !C.Additive) << "fog unless additive, style " << C.Style;
            EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_PARTICLES);
        }

    // Hidden, or no patches: nothing is added.
    CurrentDeferredRenderer().InitializeFrame();
    FVU1ParticleData Data = Sprites(4, 0, 0);
    // Read after Sprites, since the patches themselves take room in the chain.
    const INT Used = CurrentDeferredRenderer().Used();
    HideParticles = 1;
    RI->RenderEmitter(&Data, 0, 1);
    HideParticles = 0;
    RI->RenderEmitter(nullptr, 0, 1);
    EXPECT_EQ(CurrentDeferredRenderer().Used(), Used);
}

TEST_F(ParticleDraw, SeventeenSpritesInStylesOneAndSix)
{
    RI->SetMaterial(ParticleSpot(), nullptr, nullptr);
    // Seventeen sprites make rows of nine and eight and spill into a second patch. The two runs
    // overlap on screen, so the picture also depends on the order in which they are blended.
    FVU1ParticleData Blended = Sprites(17, -170, 60);
    RI->RenderEmitter(&Blended, 0, 1);
    FVU1ParticleData Added = Sprites(17, -100, 40);
    RI->RenderEmitter(&Added, 0, 6);
    FlushDMA(1, 0);
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    CurrentDeferredRenderer().InitializeFrame();
    ExpectGoldenPicture("tests/ps2render/golden", "particles_styles_1_and_6", RI->DrawnBase(), RI->Width / 64,
                        RI->FramePsm, 256, 256);
}

TEST(SoftBodyPrecache, EachPrecacheRewritesTheRenderMeshsBlocksInPlace)
{
    PreCachePS2SoftBody(nullptr);
    UKvSoftBody* Body = ConstructObject<UKvSoftBody>(UKvSoftBody::StaticClass());
    PreCachePS2SoftBody(Body); // no render mesh: nothing
    UStaticMesh* Mesh = MakeStripMesh(6, {0, 1, 2, 3, 4, 5});
    Body->PseudoMesh = Mesh;
    PreCachePS2SoftBody(Body);
    // Kept to show that the second call writes into this very block instead of allocating another.
    void* const Block = Mesh->Sections(0).PS2Data;
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(g_bNeedReusePS2Data, 0) << "cleared after";
    // The cloth moved: the same block holds the new positions; nothing of
    // the mesh is freed (its indices and vertices stay for the next one).
    Mesh->VertexStream.Vertices(2).Position = FVector(50, 60, 70);
    PreCachePS2SoftBody(Body);
    EXPECT_EQ(Mesh->Sections(0).PS2Data, Block);
    EXPECT_EQ(Mesh->IndexBuffer.Indices.Num(), 6);
    EXPECT_EQ(Mesh->VertexStream.Vertices.Num(), 6);
    FVU1StaticMeshPatch* Patch = SectionFirstPatch(Block);
    bool Moved = false;
    // Looks for the moved vertex anywhere in the patch, so the test does not depend on the order
    // in which the conversion places vertices.
    for (INT v = 0; v < Patch->GetPositionsSize(); v++)
        Moved |= QwordFloat(Patch->GetPositions(), v, 0) == 50.0f && QwordFloat(Patch->GetPositions(), v, 2) == 70.0f;
    EXPECT_TRUE(Moved);
    EXPECT_EQ(g_bNeedReusePS2Data, 0);
}
