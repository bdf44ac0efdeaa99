// Materials on the device: SetMaterial's reduction of a material tree to the
// draw state, its texture residency and its fallbacks; VU1 program switching.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "console/Addr32.h"
#include "console/Gs.h"
#include "core/XnObj.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"

namespace
{
FLOAT GNow = 0.0f;

template <class T>
T* Make()
{
    return ConstructObject<T>(T::StaticClass());
}

class MaterialStateTest : public ::testing::Test
{
protected:
    FPSX2RenderInterface RI;

    void SetUp() override
    {
        PSX2RenderInterface = &RI;
        RI.Width = RI.Height = 512;
        RI.DepthBase = 192;
        ResetDeviceFrameState();
        ResetDmaBuffer();
        CurrentDeferredRenderer().InitializeFrame();
        RemoveAllTextureCache();
        ResetTextureAddress(false);
        GNow = 0.0f;
        GPSX2MaterialTime = [] { return GNow; };
    }
    void TearDown() override
    {
        RemoveAllTextureCache();
        GPSX2MaterialTime = nullptr;
        PSX2RenderInterface = nullptr;
    }
    static UTexture* Texture(INT Size = 16)
    {
        UTexture* T = Make<UTexture>();
        T->Format = TEXF_P8;
        T->Init(Size, Size);
        return T;
    }
    // Calls of the program's packet in the current chain.
    static INT Uploads(INT Program)
    {
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        const DWORD Addr = PtrToAddr32(VU1ProgramPacket(Program).Packet);
        INT N = 0;
        for (INT q = 0; q < R.Used(); q++)
        {
            QWORD Lo;
            std::memcpy(&Lo, R.FirstBlock() + 16 * q, 8);
            N += ((Lo >> 28) & 7) == DMATAG_CALL && (DWORD)(Lo >> 32) == Addr;
        }
        return N;
    }
};
} // namespace

TEST_F(MaterialStateTest, FinalBlendsSetFlagsAndDepth)
{
    UTexture* T = Texture();
    UFinalBlend* Blend = Make<UFinalBlend>();
    Blend->Material = T;
    struct FCase
    {
        BYTE Blending, ZWrite, ZTest;
        DWORD Flags;
    } Cases[] = {
        {2, 0, 1, 0x1000},
        {2, 1, 1, 0x80001000},
        {2, 1, 0, 0x1000},
        {1, 1, 1, 0x40},
        {4, 0, 1, 0x4},
        {6, 0, 1, 0x4},
        {5, 0, 1, 0x400},
        {3, 1, 1, 0},
        {7, 1, 1, 0x40000000}, // no colour, depth written
        {9, 1, 1, 0},
    };
    for (const FCase& C : Cases)
    {
        Blend->FrameBufferBlending = C.Blending;
        Blend->bZWrite = C.ZWrite;
        Blend->bZTest = C.ZTest;
        EXPECT_EQ(RI.SetMaterial(Blend, nullptr, nullptr), 1);
        EXPECT_EQ(SavedPolyFlags, C.Flags) << (INT)C.Blending << (INT)C.ZWrite << (INT)C.ZTest;
        EXPECT_EQ(SavedZTest, C.ZTest);
        EXPECT_EQ(SavedMaterial, Blend);
        ASSERT_NE(SavedTextureInfo[0], nullptr);
        EXPECT_EQ(SavedTextureInfo[0]->Owner, T->RenderInterface);
    }
    T->bMaskedAlpha = 1;
    T->LODBias = 3;
    RI.SetMaterial(T, nullptr, nullptr);
    EXPECT_EQ(SavedPolyFlags, 0x2u);
    EXPECT_EQ(SavedMipBias, 3);
}

TEST_F(MaterialStateTest, PannerInsideAScalerTakesPanAndScaleInChainOrder)
{
    UTexture* T = Texture();
    UTexPanner* Panner = Make<UTexPanner>();
    Panner->Material = T;
    Panner->PanRate = 0.0f;
    Panner->PanOffsetU = 0.25f;
    Panner->PanOffsetV = 0.5f;
    UTexScaler* Scaler = Make<UTexScaler>();
    Scaler->Material = Panner;
    Scaler->UScale = 2.0f;
    Scaler->VScale = 4.0f;
    RI.SetMaterial(Scaler, nullptr, nullptr);
    EXPECT_FLOAT_EQ(SavedUPan, 0.25f);
    EXPECT_FLOAT_EQ(SavedVPan, 0.5f);
    EXPECT_FLOAT_EQ(SavedUScale, 0.5f);
    EXPECT_FLOAT_EQ(SavedVScale, 0.25f);
    // Scaler first: its scale, then the pan's translation.
    const FMatrix Want = *Scaler->GetMatrix(0) * *Panner->GetMatrix(0);
    EXPECT_EQ(std::memcmp(&SavedTextureMatrix, &Want, sizeof(FMatrix)), 0);
}

// A fading projection: a subtractive final blend over a combiner of a
// constant colour and the projected texture seen through its matrix. Drawn
// in one pass, it must show the projected texture where the projection puts
// it, not whatever texture was set before; a parallel projection's depth is
// no divisor of its coordinates.
TEST_F(MaterialStateTest, AWrappedCombinerDrawsItsTexturedSideInOnePass)
{
    UTexture* Print = Texture();
    UTexMatrix* Projection = Make<UTexMatrix>();
    Projection->Material = Print;
    Projection->M = FMatrix::Identity;
    Projection->M.M[3][0] = 0.5f;
    Projection->M.M[0][0] = 0.25f;
    Projection->M.M[2][2] = 3.0f; // the depth along the projection
    Projection->M.M[3][2] = 7.0f;
    // Projective coordinates keep it as the divisor; parallel ones divide
    // by 1.
    FMatrix Parallel = Projection->M;
    Parallel.M[2][2] = 0.0f;
    Parallel.M[3][2] = 1.0f;
    UConstantColor* Fade = Make<UConstantColor>();
    UCombiner* Combiner = Make<UCombiner>();
    Combiner->Material1 = Fade;
    Combiner->Material2 = Projection;
    UFinalBlend* Blend = Make<UFinalBlend>();
    Blend->Material = Combiner;
    Blend->FrameBufferBlending = 5;
    Blend->bZTest = 1;
    UTexture* Before = Texture(32);
    for (UMaterial* Textured : {(UMaterial*)Projection, (UMaterial*)Fade})
    {
        // The textured side is found on either side.
        Projection->TexCoordProjected = Textured == Projection;
        Combiner->Material1 = Textured == Projection ? (UMaterial*)Projection : (UMaterial*)Fade;
        Combiner->Material2 = Textured == Projection ? (UMaterial*)Fade : (UMaterial*)Projection;
        RI.SetMaterial(Before, nullptr, nullptr);
        EXPECT_EQ(RI.SetMaterial(Blend, nullptr, nullptr), 1);
        ASSERT_NE(SavedTextureInfo[0], nullptr);
        EXPECT_EQ(SavedTextureInfo[0]->Owner, Print->RenderInterface);
        EXPECT_EQ(SavedPolyFlags, 0x400u);
        const FMatrix& Want = Projection->TexCoordProjected ? Projection->M : Parallel;
        EXPECT_EQ(std::memcmp(&SavedTextureMatrix, &Want, sizeof(FMatrix)), 0);
    }
    // Two constants carry no texture, and a bare combiner is left to the
    // hand-over's passes: nothing more changes.
    for (UCombiner* C : {Combiner, Make<UCombiner>()})
    {
        RI.SetMaterial(Before, nullptr, nullptr);
        if (C == Combiner)
        {
            C->Material2 = Make<UConstantColor>();
            RI.SetMaterial(Blend, nullptr, nullptr);
        }
        else
        {
            C->Material1 = Print;
            RI.SetMaterial(C, nullptr, nullptr);
        }
        ASSERT_NE(SavedTextureInfo[0], nullptr);
        EXPECT_EQ(SavedTextureInfo[0]->Owner, Before->RenderInterface);
    }
}

TEST_F(MaterialStateTest, AnimatedTexturesStepOnceAFrameTime)
{
    UTexture* First = Texture();
    UTexture* Second = Texture();
    First->AnimNext = Second;
    Second->AnimNext = First;
    First->MaxFrameRate = 10.0f;
    RI.SetMaterial(First, nullptr, nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, First->RenderInterface);
    GNow = 0.05f;
    RI.SetMaterial(First, nullptr, nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, First->RenderInterface);
    GNow = 0.5f; // five frame times: still one step
    RI.SetMaterial(First, nullptr, nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, Second->RenderInterface);
    RI.SetMaterial(First, nullptr, nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, Second->RenderInterface);
}

TEST_F(MaterialStateTest, ShadersAndFallbacks)
{
    UShader* Shader = Make<UShader>();
    Shader->Diffuse = Make<UCombiner>();
    UTexture* Glow = Texture();
    Shader->SelfIllumination = Glow;
    RI.AmbientColor = FColor(1, 2, 3, 4);
    RI.SetMaterial(Shader, nullptr, nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, Glow->RenderInterface);
    EXPECT_EQ(SavedSelfIllumination, Glow);
    EXPECT_EQ(RI.AmbientColor, FColor(255, 255, 255, 4));

    // A texture no slot holds, with no default material: untextured, once.
    UTexture* Huge = Make<UTexture>();
    Huge->Format = TEXF_RGBA8;
    Huge->Init(512, 512);
    EXPECT_EQ(RI.SetMaterial(Huge, nullptr, nullptr), 0);
    EXPECT_EQ(SavedTextureInfo[0], nullptr);

    // A default material that cannot be made resident either is tried
    // once, then the draw goes untextured (no endless retry).
    // The class default is property data laid out as the class's objects.
    BYTE* DefaultsData = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
    ASSERT_NE(DefaultsData, nullptr);
    UMaterial*& DefaultSlot = *(UMaterial**)(DefaultsData + STRUCT_OFFSET(UMaterial, DefaultMaterial));
    UMaterial* Kept = DefaultSlot;
    UTexture* AlsoHuge = Make<UTexture>();
    AlsoHuge->Format = TEXF_RGBA8;
    AlsoHuge->Init(512, 512);
    DefaultSlot = AlsoHuge;
    EXPECT_EQ(RI.SetMaterial(Huge, nullptr, nullptr), 0);
    EXPECT_EQ(SavedTextureInfo[0], nullptr);
    UTexture* Fine = Texture();
    DefaultSlot = Fine;
    EXPECT_EQ(RI.SetMaterial(Huge, nullptr, nullptr), 1);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, Fine->RenderInterface);
    DefaultSlot = Kept;
}

TEST_F(MaterialStateTest, ALayoutChangeForgetsTheDrawnSlot)
{
    UTexture* T = Texture();
    RI.SetMaterial(T, nullptr, nullptr);
    ASSERT_NE(SavedTextureInfo[0], nullptr);
    RI.LockShadowBuffer(); // the effect layout
    EXPECT_EQ(SavedTextureInfo[0], nullptr);
    RI.DrawPrimitiveOrtho(PT_SpriteList, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(SavedTextureInfo[0], nullptr);
    EXPECT_EQ(SavedTextureInfo[0]->Owner, T->RenderInterface);
    RI.UnlockShadowBuffer();
}

TEST_F(MaterialStateTest, ProgramsUploadOnlyOnAChange)
{
    RI.CurrentProgram = VU1_PROGRAM_TERRAIN;
    RI.UseVU1Program(VU1_PROGRAM_STATIC_MESH);
    RI.UseVU1Program(VU1_PROGRAM_STATIC_MESH);
    EXPECT_EQ(Uploads(VU1_PROGRAM_STATIC_MESH), 1);
    RI.UseVU1Program(VU1_PROGRAM_TERRAIN);
    RI.UseVU1Program(VU1_PROGRAM_STATIC_MESH);
    EXPECT_EQ(Uploads(VU1_PROGRAM_TERRAIN), 1);
    EXPECT_EQ(Uploads(VU1_PROGRAM_STATIC_MESH), 2);
    EXPECT_EQ(RI.CurrentProgram, VU1_PROGRAM_STATIC_MESH);
}

TEST_F(MaterialStateTest, CombinersDrawInTwoPassesThroughTheBspHandOver)
{
    UTexture* A = Texture();
    UTexture* B = Texture(32);
    UCombiner* Combiner = Make<UCombiner>();
    Combiner->Material1 = A;
    Combiner->Material2 = B;
    UFinalBlend* Blend = Make<UFinalBlend>();
    Blend->Material = Combiner;
    Blend->FrameBufferBlending = 2;
    Blend->bZTest = 1;
    UTexture* Lightmap = Texture(64);
    // Each draw's register area as its packet carries it: the base
    // texture's TEX0_1 (slot 2) and ALPHA_1 (slot 5), and whether slots
    // 10-19 hold the light map's registers (else the filler blend).
    struct FPass
    {
        QWORD Tex0, Alpha;
        bool Lightmap;
    };
    auto Passes = [](INT From) {
        std::vector<FPass> Out;
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        for (INT q = From; q < R.Used(); q++)
        {
            const BYTE* P = R.FirstBlock() + 16 * q;
            QWORD Lo;
            DWORD Vif;
            std::memcpy(&Lo, P, 8);
            std::memcpy(&Vif, P + 12, 4);
            if (((Lo >> 28) & 7) != DMATAG_REF || (Vif & 0x3FF) != 804)
                continue;
            const BYTE* Area = P + 32;
            QWORD Tex0, Alpha, Slot10Reg;
            std::memcpy(&Tex0, Area + 16 * 2, 8);
            std::memcpy(&Alpha, Area + 16 * 5, 8);
            std::memcpy(&Slot10Reg, Area + 16 * 10 + 8, 8);
            Out.push_back({Tex0, Alpha, Slot10Reg != GS_REG_ALPHA_1});
        }
        return Out;
    };
    auto Tex0Of = [](UTexture* T) { return TextureCacheHolder.Find(T->GetRenderInterface()->GetCacheId())->Tex0; };
    struct FCase
    {
        const char* Name;
        UMaterial* Material;
        bool Heat;
        INT ProjectorPass;
        std::vector<std::pair<UTexture*, QWORD>> Drawn; // texture (none: as set before), ALPHA_1
        std::vector<bool> Lightmap;
    } Cases[] = {
        // The second material first, then the first blended over it; the
        // BSP draws its lightmap with the second pass only.
        {"combiner", Combiner, false, 0, {{B, 0x00}, {A, 0x44}}, {false, true}},
        // Inside a final blend: first, then second, each with its blending.
        {"blended combiner", Blend, false, 0, {{A, 0x44}, {B, 0x44}}, {false, true}},
        // Once, with what was set before: the flags 0x4 (Cs / 2 + Cd) on the
        // slots left resident, no light map in heat vision.
        {"heat vision", Combiner, true, 0, {{nullptr, 0x4000000068}}, {false}},
        {"projector", Combiner, false, 1, {{nullptr, 0x4000000068}}, {true}},
        {"plain texture", A, false, 0, {{nullptr, 0x4000000068}}, {true}},
    };
    for (const FCase& C : Cases)
    {
        RI.SetMaterial(Make<UParticleMaterial>(), nullptr, nullptr);
        SavedPolyFlags = 0x4;
        SavedLightmap = Lightmap->RenderInterface;
        RI.bHeatVision = C.Heat;
        FlushDMA(1, 0);
        const INT From = CurrentDeferredRenderer().Used();
        PSX2Render_RenderBspNodes(nullptr, nullptr, 0, C.ProjectorPass, C.Material);
        const auto Got = Passes(From);
        ASSERT_EQ(Got.size(), C.Drawn.size()) << C.Name;
        for (size_t i = 0; i < Got.size(); i++)
        {
            UTexture* Want = C.Drawn[i].first;
            if (Want)
            {
                EXPECT_EQ(Got[i].Tex0 & 0x3FFF, Tex0Of(Want) & 0x3FFF) << C.Name << " pass " << i;
            }
            EXPECT_EQ(Got[i].Alpha, C.Drawn[i].second) << C.Name << " pass " << i;
            EXPECT_EQ(Got[i].Lightmap, C.Lightmap[i]) << C.Name << " pass " << i;
        }
        EXPECT_EQ(SavedLightmap, Lightmap->RenderInterface) << C.Name; // restored
    }
    RI.bHeatVision = 0;
    SavedLightmap = nullptr;
}
