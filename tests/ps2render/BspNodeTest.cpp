// BSP nodes on the device: the patch a node is precached into, the draw's
// environment, register packet and chain, and the node's passes drawn
// through DMA, VIF1, the static-mesh program and the GS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/Addr32.h"
#include "console/Gs.h"
#include "console/host/GsHost.h"
#include "console/vu1/Vu1.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "render/projectors/AProjector.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/StaticMeshFixture.h"
#include "tools/BspBuilder.h"

namespace
{
// A model of one section holding a node per polygon: polygon k a regular
// polygon of Counts[k] vertices of radius 100 around (0, 0, 200 k) facing
// up, texture coordinates from X and Y plus 1000, light-map coordinates the
// polygon's in 0..1; with LightMaps every node has one.
UModel* PolygonModel(const std::vector<INT>& Counts, bool LightMaps = false)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    FBspSection& Section = *new (Model->Sections) FBspSection;
    for (size_t k = 0; k < Counts.size(); k++)
    {
        FBspNode& Node = *new (Model->Nodes) FBspNode;
        Node.iSection = 0;
        Node.iFirstVertex = Section.Vertices.Vertices.Num();
        Node.NumVertices = (BYTE)Counts[k];
        Node.iLightMap = LightMaps ? (INT)k : INDEX_NONE;
        for (INT i = 0; i < Counts[k]; i++)
        {
            const FLOAT A = 2.0f * PI * i / Counts[k];
            FBspVertex V;
            V.Position = FVector(100.0f * std::cos(A), 100.0f * std::sin(A), 200.0f * k);
            V.Normal = FVector(0, 0, 1);
            V.U = V.Position.X + 1000.0f;
            V.V = V.Position.Y + 1000.0f;
            V.U2 = 0.5f + 0.5f * std::cos(A);
            V.V2 = 0.5f + 0.5f * std::sin(A);
            Section.Vertices.Vertices.AddItem(V);
        }
    }
    return Model;
}

FVU1StaticMeshPatch& NodePatch(UModel* Model, INT Node)
{
    return *static_cast<FVU1StaticMeshPatch*>(Model->Nodes(Node).RenderPacket);
}

// The command qwords of a patch up to and with its end, as words.
std::vector<std::vector<DWORD>> Commands(FVU1StaticMeshPatch& P)
{
    std::vector<std::vector<DWORD>> Out;
    for (INT q = 3; q < 3 + P.GetNumVertexCommands(); q++)
    {
        Out.push_back({QwordWord(&P, q, 0), QwordWord(&P, q, 1), QwordWord(&P, q, 2), QwordWord(&P, q, 3)});
        if (Out.back() == std::vector<DWORD>{0, 0, 0, 0})
            break;
    }
    return Out;
}

struct FLogLines : FOutputDevice
{
    std::vector<std::string> Lines;
    FOutputDevice* Kept = GLog;
    FLogLines() { GLog = this; }
    ~FLogLines() override { GLog = Kept; }
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

TEST(BspNodePatch, ANodeOfFourVerticesInTheStoredLayout)
{
    UModel* Model = PolygonModel({4, 4}, false);
    Model->Nodes(1).iLightMap = 0;
    PreCachePS2BspNode(Model, Model->Nodes(0), 0);
    PreCachePS2BspNode(Model, Model->Nodes(1), 1);
    FVU1StaticMeshPatch& P = NodePatch(Model, 0);
    const BYTE* B = P.Bytes();

    EXPECT_EQ(QwordWord(B, 0, 0), 33u | DMATAG_RET << 28) << "ret, QWC 33 (of 37 qwords: 592 bytes)";
    EXPECT_EQ(QwordWord(B, 0, 2), (DWORD)VIFCODE_FLUSHA);
    EXPECT_EQ(QwordWord(B, 0, 3), 0x6C128000u) << "UNPACK V4-32 NUM 18 to TOPS+0";
    const DWORD Header[6] = {2, 18, 50, 70, 70, 91};
    for (INT w = 0; w < 6; w++)
        EXPECT_EQ(QwordWord(B, 1 + w / 4, w % 4), Header[w]) << "header word " << 16 + 4 * w;
    const BYTE Sizes[8] = {4, 1, 4, 1, 16, 0, 4, 0};
    EXPECT_EQ(std::vector<BYTE>(B + 40, B + 48), std::vector<BYTE>(Sizes, Sizes + 8));
    const std::vector<std::vector<DWORD>> Plain = {
        {18, 1, 9 | 0x8000, 0}, {2, 0, 4, 5}, {14, 0, 4 | 0x8000, 5}, {18, 10, 2 | 0x8000, 0},
        {16, 0, 4 | 0x8000, 5}, {0, 0, 0, 0}};
    EXPECT_EQ(Commands(P), Plain);

    // The blocks: positions, normals, colours, UVs (u - cu, v - cv, light
    // map), each behind its tag; cu = trunc((900 + 1100) / 2).
    EXPECT_EQ(QwordWord(P.GetDMATag2(), 0, 2), 0x01000105u);
    EXPECT_EQ(QwordWord(P.GetDMATag2(), 0, 3), VifUnpack(3, 0, 4, 50, true));
    EXPECT_EQ(QwordWord(P.GetDMATag3(), 0, 3), VifUnpack(2, 2, 4, 51, true));
    EXPECT_EQ(QwordWord(P.GetDMATag4(), 0, 3), VifUnpack(3, 3, 8, 52, true)) << "V4-5, NUM rounded up to 8";
    EXPECT_EQ(QwordWord(P.GetDMATag5(), 0, 2), 0x01000205u);
    EXPECT_EQ(QwordWord(P.GetDMATag5(), 0, 3), VifUnpack(1, 0, 8, 53, true));
    EXPECT_EQ(QwordWord(P.GetLastQword(), 0, 2), 0x01000101u);
    EXPECT_EQ(QwordWord(P.GetLastQword(), 0, 3), VIFCODE_MSCNT);
    for (INT i = 0; i < 4; i++)
    {
        _WORD Colour;
        std::memcpy(&Colour, P.GetColors() + 2 * i, 2);
        EXPECT_EQ(Colour, 0xC210);
        EXPECT_EQ(QwordFloat(P.GetPositions(), i, 3), 0.0f);
        EXPECT_EQ((SBYTE)P.GetNormals()[3 * i + 2], 127);
        const FBspVertex& V = Model->Sections(0).Vertices.Vertices(i);
        EXPECT_FLOAT_EQ(QwordFloat(P.GetUVs(), i, 0), V.U - 1000.0f);
        EXPECT_FLOAT_EQ(QwordFloat(P.GetUVs(), i, 2), V.U2);
    }

    // With a light map: the channels' registers and fans after the light-map
    // UVs, then the closing registers from slot 26.
    const std::vector<std::vector<DWORD>> Lit = {
        {18, 1, 9 | 0x8000, 0},  {2, 0, 4, 5},           {14, 0, 4 | 0x8000, 5},  {6, 0, 4, 5},
        {0, 0, 0, 1},            {18, 10, 10 | 0x8000, 0}, {14, 0, 4 | 0x8000, 5}, {18, 20, 3 | 0x8000, 0},
        {14, 0, 4 | 0x8000, 5},  {18, 23, 3 | 0x8000, 0}, {14, 0, 4 | 0x8000, 5}, {18, 26, 2 | 0x8000, 0},
        {16, 0, 4 | 0x8000, 5},  {0, 0, 0, 0}};
    EXPECT_EQ(Commands(NodePatch(Model, 1)), Lit);
    EXPECT_EQ(BspNodePatchBytes(4), 592);
}

TEST(BspNodePatch, WhatKeepsNoPatch)
{
    UModel* Model = PolygonModel({3, 32, 33, 5, 0});
    Model->Nodes(0).iSection = -1;
    Model->Nodes(3).iFirstVertex = Model->Sections(0).Vertices.Vertices.Num() - 4; // one past the stream
    PreCachePS2BspNode(Model, Model->Nodes(0), 0);
    EXPECT_EQ(Model->Nodes(0).RenderPacket, nullptr) << "no section";
    PreCachePS2BspNode(Model, Model->Nodes(1), 1);
    ASSERT_NE(Model->Nodes(1).RenderPacket, nullptr) << "32 vertices fit";
    EXPECT_EQ(NodePatch(Model, 1).GetVertexCount(), 32);
    PreCachePS2BspNode(Model, Model->Nodes(4), 4);
    EXPECT_EQ(Model->Nodes(4).RenderPacket, nullptr) << "no vertices";
    {
        FLogLines Log;
        PreCachePS2BspNode(Model, Model->Nodes(3), 3);
        EXPECT_EQ(Model->Nodes(3).RenderPacket, nullptr);
        ASSERT_EQ(Log.Lines.size(), 1u);
        EXPECT_NE(Log.Lines[0].find("node 3"), std::string::npos) << Log.Lines[0];
    }
    FThrowingError Throwing;
    FOutputDeviceError* Kept = GError;
    GError = &Throwing;
    const std::string Message = FatalMessage([&] { PreCachePS2BspNode(Model, Model->Nodes(2), 2); });
    GError = Kept;
    EXPECT_NE(Message.find("Node too big!"), std::string::npos) << Message;
    Model->ConditionalDestroy();
    EXPECT_EQ(Model->Nodes.Num() ? Model->Nodes(1).RenderPacket : nullptr, nullptr) << "freed with the model";
}

// A light-map page of 16 x 16 indices whose palette lights the blue, green
// and red channels differently.
FLightMapTexture* LightMapPage()
{
    static FLightMapTexture* Page = [] {
        FLightMapTexture* P = new FLightMapTexture;
        FStaticLightMapTexture& T = P->StaticTexture;
        T.Format = TEXF_P8;
        T.Width = T.Height = 16;
        for (INT i = 0; i < 256; i++)
        {
            T.Data[0].AddItem((BYTE)i);
            T.Palette[i] = FColor((BYTE)(64 + i / 2), (BYTE)(200 - i / 4), (BYTE)(96 + i / 4), 255);
        }
        return P;
    }();
    return Page;
}

UTexture* BspTexture(const char* Name, FColor A, FColor B)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                            FName(Name));
    T->Format = TEXF_RGBA8;
    T->Init(32, 32);
    BYTE* Texels = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 32; y++)
        for (INT x = 0; x < 32; x++)
        {
            const FColor C = ((x / 16 + y / 16) & 1) ? A : B;
            BYTE* P = Texels + 4 * (y * 32 + x);
            P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = C.A;
        }
    return T;
}

class BspNodeDraw : public FDeviceFrameTest
{
protected:
    UModel* Model = nullptr;
    INT From = 0;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        HideBSP = HideLightmaps = BSPMip = 0;
        Model = PolygonModel({4, 5}, true);
        for (INT n = 0; n < Model->Nodes.Num(); n++)
            PreCachePS2BspNode(Model, Model->Nodes(n), n);
        RI->SetMaterial(BspTexture("BspDrawTexture", FColor(200, 100, 50), FColor(50, 100, 200)), nullptr, nullptr);
        FlushDMA(1, 0);
        From = CurrentDeferredRenderer().Used();
    }
    void TearDown() override
    {
        HideBSP = HideLightmaps = 0;
        RI->bHeatVision = RI->bHeatTableActive = RI->bBumpActive = 0;
        RI->CurrentFur = nullptr;
        BumpPass = -1;
        SavedLightmap = nullptr;
        SavedProjector = nullptr;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // Draws nodes 1 and 0 (and 7, none); the A+D qwords the draw left in
    // the immediate buffer go to the chain after it.
    std::vector<std::pair<DWORD, QWORD>> Draw(INT ProjectorPass = 0)
    {
        INT Nodes[3] = {1, 0, 7};
        const BYTE* Before = dmaPtr;
        RI->RenderBspNodes(Model, Nodes, 3, ProjectorPass);
        std::vector<std::pair<DWORD, QWORD>> Immediate;
        for (const BYTE* P = dmaPtr - 16; P >= Before && QwordWord(P, 0, 2) <= 0x7F; P -= 16)
        {
            QWORD V;
            std::memcpy(&V, P, 8);
            Immediate.insert(Immediate.begin(), {QwordWord(P, 0, 2), V});
        }
        FlushDMA(1, 0);
        return Immediate;
    }
    // What the draw added: the environment's copy, the register packet and
    // the addresses called.
    struct FAdded
    {
        const BYTE* Env = nullptr;
        const BYTE* Packet = nullptr;
        std::vector<DWORD> Calls;
    };
    FAdded Added() const
    {
        FAdded Out;
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        for (const BYTE* P = R.FirstBlock() + 16 * From; P < R.FirstBlock() + 16 * R.Used();)
        {
            const DWORD Id = QwordWord(P, 0, 0) >> 28 & 7, Qwc = QwordWord(P, 0, 0) & 0xFFFF;
            if (Id == DMATAG_CNT && Qwc == 50 && QwordWord(P, 0, 2) == (DWORD)VIFCODE_FLUSHA)
                Out.Env = P;
            if (Id == DMATAG_REF && QwordWord(P, 0, 3) == VifUnpack(3, 0, 32, 804, false))
                Out.Packet = P;
            if (Id == DMATAG_CALL)
                Out.Calls.push_back(QwordWord(P, 0, 1));
            P += 16 * (1 + (Id == DMATAG_REF || Id == DMATAG_CALL ? 0 : Qwc));
        }
        return Out;
    }
    // Slot s of the packet's register area: (register, value).
    static std::pair<DWORD, QWORD> Slot(const BYTE* Packet, INT s)
    {
        QWORD V;
        std::memcpy(&V, Packet + 32 + 16 * s, 8);
        return {QwordWord(Packet, 2 + s, 2), V};
    }
    static std::vector<DWORD> Registers(const BYTE* Packet, INT First, INT End)
    {
        std::vector<DWORD> Out;
        for (INT s = First; s < End; s++)
            Out.push_back(Slot(Packet, s).first);
        return Out;
    }
    static bool HasLightMapPasses(const BYTE* Packet) { return Slot(Packet, 10).first != GS_REG_ALPHA_1; }
};

TEST_F(BspNodeDraw, OneRegisterPacketServesTheNodes)
{
    SavedLightmap = nullptr;
    const auto Immediate = Draw();
    const FAdded A = Added();
    ASSERT_TRUE(A.Env && A.Packet);
    EXPECT_LT(A.Env, A.Packet);
    // The nodes in the list's order; one that is no node is skipped.
    EXPECT_EQ(A.Calls, (std::vector<DWORD>{PtrToAddr32(Model->Nodes(1).RenderPacket),
                                           PtrToAddr32(Model->Nodes(0).RenderPacket)}));
    // The environment: guard band 6, world-to-camera, clipping, no pass.
    EXPECT_NEAR(GetEnvFloat(A.Env, ENV_GUARD_BAND), 5461.33f, 0.01f);
    EXPECT_NEAR(GetEnvFloat(A.Env, ENV_GUARD_BAND + 4), 1.3333f, 0.0001f);
    EXPECT_EQ(std::memcmp(A.Env + ENV_LOCAL_TO_CAMERA, SavedWorldToCamera.M, 64), 0);
    EXPECT_EQ(GetEnvInt(A.Env, ENV_CLIP_SWITCH), 0);
    EXPECT_EQ(GetEnvInt(A.Env, ENV_PASS), 0);
    EXPECT_EQ(GetEnvInt(A.Env, ENV_LAST_QWORD), 0x020000EC) << "OFFSET 236";

    // The packet: the area to 804 by reference, then to 568 after a cnt.
    const BYTE* P = A.Packet;
    EXPECT_EQ(QwordWord(P, 0, 0), 32u | DMATAG_REF << 28);
    EXPECT_EQ(QwordWord(P, 0, 1), PtrToAddr32(P + 32));
    EXPECT_EQ(QwordWord(P, 0, 2), 0u);
    EXPECT_EQ(QwordWord(P, 1, 0), 32u | DMATAG_CNT << 28);
    EXPECT_EQ(QwordWord(P, 1, 3), VifUnpack(3, 0, 32, 568, false));
    EXPECT_EQ(Registers(P, 1, 10),
              (std::vector<DWORD>{GS_REG_MIPTBP1_1, GS_REG_TEX0_1, GS_REG_CLAMP_1, GS_REG_TEX1_1, GS_REG_ALPHA_1,
                                  GS_REG_TEST_1, GS_REG_ZBUF_1, GS_REG_DIMX, GS_REG_FRAME_1}));
    for (INT s = 10; s < 26; s++)
        EXPECT_EQ(Slot(P, s), (std::pair<DWORD, QWORD>{GS_REG_ALPHA_1, 0x40})) << "filler " << s;
    EXPECT_EQ(Slot(P, 26), (std::pair<DWORD, QWORD>{GS_REG_ALPHA_1, 0x44}));
    EXPECT_EQ(Slot(P, 27), (std::pair<DWORD, QWORD>{GS_REG_FRAME_1, CurrentTargetFrame(0)}));

    // After the draw the frame's blend and target are set again.
    EXPECT_EQ(Immediate, (std::vector<std::pair<DWORD, QWORD>>{{GS_REG_ALPHA_1, 0},
                                                               {GS_REG_FRAME_1, CurrentTargetFrame(0)}}));

    // Hidden: nothing at all.
    HideBSP = 1;
    From = CurrentDeferredRenderer().Used();
    Draw();
    EXPECT_EQ(CurrentDeferredRenderer().Used(), From);
}

TEST_F(BspNodeDraw, TheLightMapsChannelsOrTheFillers)
{
    RI->EnableLighting(0, 0, 1, LightMapPage(), 0, FSphere());
    RI->SetMaterial(BspTexture("BspLitTexture", FColor(220, 220, 220), FColor(160, 160, 160)), nullptr, nullptr);
    ASSERT_NE(SavedTextureInfo[1], nullptr);
    const auto Immediate = Draw();
    const BYTE* P = Added().Packet;
    ASSERT_TRUE(P);
    EXPECT_EQ(QwordFloat(P, 2, 0), RI->ProjectionScale);
    EXPECT_EQ(QwordFloat(P, 2, 1), RI->ProjectionScale);
    EXPECT_EQ(Registers(P, 10, 20),
              (std::vector<DWORD>{GS_REG_MIPTBP1_1, GS_REG_TEX0_1, GS_REG_CLAMP_1, GS_REG_TEX1_1, GS_REG_ALPHA_1,
                                  GS_REG_TEST_1, GS_REG_ZBUF_1, GS_REG_DIMX, GS_REG_CLAMP_1, GS_REG_FRAME_1}));
    EXPECT_EQ(Slot(P, 14).second, 0x09u) << "Cd x As + Cs";
    const DWORD Masks[3] = {0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};
    EXPECT_EQ(Slot(P, 19).second, CurrentTargetFrame(Masks[0]));
    for (INT c = 0; c < 2; c++)
    {
        EXPECT_EQ(Registers(P, 20 + 3 * c, 23 + 3 * c),
                  (std::vector<DWORD>{GS_REG_TEX0_1, GS_REG_CLAMP_1, GS_REG_FRAME_1}));
        EXPECT_EQ(Slot(P, 22 + 3 * c).second, CurrentTargetFrame(Masks[1 + c]));
    }
    EXPECT_EQ(Slot(P, 26), (std::pair<DWORD, QWORD>{GS_REG_ALPHA_1, 0x44}));
    EXPECT_EQ(Immediate, (std::vector<std::pair<DWORD, QWORD>>{{GS_REG_FRAME_1, CurrentTargetFrame(0)}}))
        << "the target only";

    // What draws the fillers instead, and what keeps the light map.
    const struct
    {
        const char* Name;
        void (*Set)(FPSX2RenderInterface&);
        bool Lightmap;
    } Cases[] = {
        {"light maps hidden", [](FPSX2RenderInterface&) { HideLightmaps = 1; }, false},
        {"heat vision", [](FPSX2RenderInterface& R) { R.bHeatVision = 1; }, false},
        {"fur", [](FPSX2RenderInterface& R) { R.CurrentFur = ConstructObject<UEFur>(UEFur::StaticClass()); }, false},
        {"bump pass 1", [](FPSX2RenderInterface& R) { R.bBumpActive = 1, BumpPass = 1; }, false},
        {"bump pass 2", [](FPSX2RenderInterface& R) { R.bBumpActive = 1, BumpPass = 2; }, true},
    };
    for (const auto& C : Cases)
    {
        C.Set(*RI);
        From = CurrentDeferredRenderer().Used();
        Draw();
        const BYTE* Packet = Added().Packet;
        ASSERT_TRUE(Packet) << C.Name;
        EXPECT_EQ(HasLightMapPasses(Packet), C.Lightmap) << C.Name;
        EXPECT_EQ(RI->bBumpActive != 0, BumpPass >= 1) << C.Name << ": the bump state is kept";
        HideLightmaps = 0;
        RI->bHeatVision = RI->bBumpActive = 0;
        RI->CurrentFur = nullptr;
        BumpPass = -1;
    }
}

TEST_F(BspNodeDraw, FurShellsAndProjectorPasses)
{
    UEFur* Fur = ConstructObject<UEFur>(UEFur::StaticClass());
    Fur->FurLength = 4.0f;
    Fur->PassCount = 8;
    RI->StartFurProcessing(Fur);
    RI->SetFurPass(3);
    Draw();
    RI->EndFurProcessing();
    const BYTE* Env = Added().Env;
    ASSERT_TRUE(Env);
    EXPECT_EQ(GetEnvInt(Env, ENV_FUR), 1);
    EXPECT_EQ(GetEnvFloat(Env, ENV_FUR + 4), 2.0f);
    EXPECT_EQ(GetEnvFloat(Env, ENV_FUR + 8), 0.8125f);
    EXPECT_EQ(SavedPolyFlags, 0x1002u);

    // A projector pass: its texture matrix; its frustum planes and the depth
    // bias only when it clips the BSP.
    AProjector* Projector = ConstructObject<AProjector>(AProjector::StaticClass());
    for (INT p = 0; p < 6; p++)
        Projector->VolumePlanes[p] = FPlane(0, 0, 1, (FLOAT)p);
    SavedProjector = Projector;
    SavedTextureMatrix = FMatrix::Identity;
    SavedTextureMatrix.M[3][0] = 7.0f;
    for (const bool Clip : {false, true})
    {
        Projector->ProjectorFlags = Clip ? (Projector->ProjectorFlags | AProjector::bTrimBspToVolume) : (Projector->ProjectorFlags & ~AProjector::bTrimBspToVolume);
        From = CurrentDeferredRenderer().Used();
        Draw(1);
        const BYTE* E = Added().Env;
        ASSERT_TRUE(E);
        EXPECT_EQ(GetEnvFloat(E, ENV_TEXTURE_MATRIX + 48), 7.0f);
        EXPECT_EQ(GetEnvInt(E, ENV_PASS), 1);
        EXPECT_EQ(GetEnvInt(E, ENV_LAST_PLANE), Clip ? 8 : 4);
        EXPECT_EQ(GetEnvFloat(E, ENV_DEPTH_BIAS), Clip ? 100.0f : 0.0f);
    }
}

// A camera at Eye looking at Target, Z up: camera x right, y down, z ahead.
FMatrix BspLookAt(const FVector& Eye, const FVector& Target)
{
    const FVector Ahead = (Target - Eye).SafeNormal();
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

class BspNodeProgram : public BspNodeDraw
{
protected:
    // A lit room of 512 x 512 x 256 (its floor of 32 vertices) with a
    // texture on the floor, another on the walls, a light-map page; its
    // nodes precached.
    UModel* Room()
    {
        // The textures span 128 units.
        auto Scaled = [](UTexture* T) {
            UTexScaler* S = ConstructObject<UTexScaler>(UTexScaler::StaticClass());
            S->Material = T;
            S->UScale = S->VScale = 128.0f;
            return S;
        };
        static UMaterial* Floor = Scaled(BspTexture("BspFloor", FColor(180, 170, 150), FColor(120, 110, 90)));
        static UMaterial* Wall = Scaled(BspTexture("BspWall", FColor(90, 140, 200), FColor(60, 90, 150)));
        FBspBuilder B;
        B.Room = FBox(FVector(-256, -256, 0), FVector(256, 256, 256));
        for (INT Face = 0; Face < 6; Face++)
            B.Walls[Face].Material = Face == BF_NegZ ? Floor : Wall;
        B.bLightMaps = 1;
        B.FloorVertices = 32;
        // A steady white light near the far corner, baked into the pages.
        static AActor* Light = [] {
            AActor* L = ConstructObject<AActor>(AActor::StaticClass());
            L->Location = FVector(-120, 150, 190);
            L->LightType = 1;
            L->LightSaturation = 255;
            L->LightBrightness = 255.0f;
            L->LightRadius = 15.0f;
            return L;
        }();
        B.Lights.push_back(Light);
        UModel* M = B.Build();
        for (INT n = 0; n < M->Nodes.Num(); n++)
            PreCachePS2BspNode(M, M->Nodes(n), n);
        return M;
    }
    // One frame of the room from Eye towards Target: per section its nodes,
    // with its material and its light-map page unless Unlit.
    void DrawRoom(UModel* M, const FVector& Eye, const FVector& Target, bool Unlit = false)
    {
        FMatrix Camera = BspLookAt(Eye, Target);
        RI->SetTransform(TT_WorldToCamera, Camera);
        for (INT s = 0; s < M->Sections.Num(); s++)
        {
            std::vector<INT> Nodes;
            for (INT n = 0; n < M->Nodes.Num(); n++)
                if (M->Nodes(n).iSection == s)
                    Nodes.push_back(n);
            const INT Page = M->Sections(s).iLightMapTexture;
            RI->EnableLighting(0, 0, 1, Unlit || Page < 0 ? nullptr : &M->LightMapTextures(Page), 0, FSphere());
            RI->SetMaterial((UMaterial*)M->Sections(s).Material, nullptr, nullptr);
            RI->RenderBspNodes(M, Nodes.data(), (INT)Nodes.size(), 0);
        }
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
    static std::vector<FGsTraceEntry> Traced()
    {
        std::vector<FGsTraceEntry> Out;
        for (const FGsTraceEntry& T : GsHostTraced())
            if (T.Type == GS_PRIM_TRIANGLE)
                Out.push_back(T);
        GsHostTrace(false);
        return Out;
    }
};

TEST_F(BspNodeProgram, ARoomCornerLitByItsLightMap)
{
    UModel* M = Room();
    DrawRoom(M, FVector(150, -150, 180), FVector(-256, 256, 40));
    ExpectGoldenPicture("tests/ps2render/golden", "bsp_room_corner", RI->DrawnBase(), RI->Width / 64, RI->FramePsm,
                        256, 256);
}

TEST_F(BspNodeProgram, EveryPassDrawsTheWholeFan)
{
    // The fixture's square and pentagon seen from above, wholly in view: a
    // fan of n - 2 triangles in each pass; a node with a light map draws
    // four passes (the channels' fans blend nothing without a light map
    // saved); no fog, so no closing fan.
    UModel* Plain = PolygonModel({4, 5});
    for (INT n = 0; n < 2; n++)
        PreCachePS2BspNode(Plain, Plain->Nodes(n), n);
    for (const bool Lit : {false, true})
    {
        UModel* M = Lit ? Model : Plain;
        FMatrix Camera = BspLookAt(FVector(0, 0, 900), FVector(0.01f, 0, 0));
        RI->SetTransform(TT_WorldToCamera, Camera);
        RI->EnableLighting(0, 0, 1, Lit ? LightMapPage() : nullptr, 0, FSphere());
        RI->SetMaterial(BspTexture("BspFanTexture", FColor(250, 250, 250), FColor(10, 10, 10)), nullptr, nullptr);
        GsHostTrace(true);
        INT Nodes[2] = {0, 1};
        RI->RenderBspNodes(M, Nodes, 2, 0);
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
        EXPECT_EQ(Traced().size(), (Lit ? 4u : 1u) * (2 + 3)) << Lit;
    }
}

TEST_F(BspNodeProgram, ASectionWithoutATextureDrawsItsBaseUntexturedAndItsLightMapTextured)
{
    // Sections drawn in a row: textured, with no material (and no default
    // one: no texture at all), textured again. The untextured section's
    // registers set no texture, so its fans must not read one: the GS still
    // holds the first section's.
    UModel* Plain = PolygonModel({4, 5});
    for (INT n = 0; n < 2; n++)
        PreCachePS2BspNode(Plain, Plain->Nodes(n), n);
    UMaterial* Texture = BspTexture("BspRowTexture", FColor(250, 250, 250), FColor(10, 10, 10));
    FMatrix Camera = BspLookAt(FVector(0, 0, 900), FVector(0.01f, 0, 0));
    RI->SetTransform(TT_WorldToCamera, Camera);
    // The nodes' triangles, base pass first then each light-map pass.
    auto DrawNodes = [&](UModel* M, UMaterial* Material, FBaseTexture* LightMap) {
        RI->EnableLighting(0, 0, 1, LightMap, 0, FSphere());
        RI->SetMaterial(Material, nullptr, nullptr);
        GsHostTrace(true);
        INT Nodes[2] = {0, 1};
        RI->RenderBspNodes(M, Nodes, 2, 0);
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
        std::vector<bool> Textured;
        for (const FGsTraceEntry& T : Traced())
            Textured.push_back((T.Attr & 0x10) != 0); // TME
        return Textured;
    };
    for (UMaterial* Material : {Texture, (UMaterial*)nullptr, Texture})
        EXPECT_EQ(DrawNodes(Plain, Material, nullptr), std::vector<bool>(2 + 3, Material != nullptr))
            << (Material ? "textured" : "untextured");

    // A light-mapped node without a base texture: the base pass untextured,
    // its three light-map passes still textured (by the light map).
    DrawNodes(Model, Texture, LightMapPage());
    ASSERT_NE(SavedTextureInfo[1], nullptr);
    std::vector<bool> Expected;
    for (INT Triangles : {2, 3})
        for (INT Pass = 0; Pass < 4; Pass++)
            Expected.insert(Expected.end(), Triangles, Pass > 0);
    EXPECT_EQ(DrawNodes(Model, nullptr, LightMapPage()), Expected);
}

TEST_F(BspNodeProgram, FogClosesTheNodesWithItsColour)
{
    UModel* M = Room();
    RI->SetDistanceFog(1, 100.0f, 600.0f, FColor(40, 80, 120));
    GsHostTrace(true);
    DrawRoom(M, FVector(150, -150, 180), FVector(-256, 256, 40));
    RI->SetDistanceFog(0, 0, 0, FColor(0, 0, 0));
    INT Fogged = 0;
    for (const FGsTraceEntry& T : Traced())
        if (T.V[0].R == 40 && T.V[0].G == 80 && T.V[0].B == 120)
        {
            Fogged++;
            for (const FGsVertex& V : T.V)
                EXPECT_LE(V.A, 128);
        }
    EXPECT_GT(Fogged, 0);
}
} // namespace

TEST_F(BspNodeProgram, ADepthOnlyMaterialDrawsNodesWithoutColour)
{
    // The room's nodes under a final blend that writes no colour (a mirror's
    // marks): the frame stays as it was, the room's depths are written.
    UModel* M = Room();
    UFinalBlend* Blend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
    Blend->Material = BspTexture("BspMarkTexture", FColor(128, 128, 128), FColor(128, 128, 128));
    Blend->FrameBufferBlending = 7;
    Blend->bZWrite = Blend->bZTest = 1;
    const auto Frame = [this](INT X, INT Y) {
        return GsHostReadPixel(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, X, Y);
    };
    const auto Depth = [this](INT X, INT Y) {
        return GsReadPixel(RI->DepthPsm, RI->DepthBase * 32u, (DWORD)RI->Width / 64, X, Y);
    };
    const auto Kick = [] {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    };
    Kick(); // the locked frame's clear first
    std::vector<DWORD> Colours, Depths;
    for (INT y = 0; y < 256; y += 8)
        for (INT x = 0; x < 256; x += 8)
            Colours.push_back(Frame(x, y)), Depths.push_back(Depth(x, y));
    FMatrix Camera = BspLookAt(FVector(150, -150, 180), FVector(-256, 256, 40));
    RI->SetTransform(TT_WorldToCamera, Camera);
    RI->EnableLighting(0, 0, 1, nullptr, 0, FSphere());
    RI->SetMaterial(Blend, nullptr, nullptr);
    std::vector<INT> Nodes;
    for (INT n = 0; n < M->Nodes.Num(); n++)
        Nodes.push_back(n);
    RI->RenderBspNodes(M, Nodes.data(), (INT)Nodes.size(), 0);
    Kick();
    INT Written = 0, i = 0;
    for (INT y = 0; y < 256; y += 8)
        for (INT x = 0; x < 256; x += 8, i++)
        {
            EXPECT_EQ(Frame(x, y), Colours[i]) << x << ", " << y;
            Written += Depth(x, y) != Depths[i];
        }
    EXPECT_GT(Written, 3 * (INT)Depths.size() / 4) << "the room fills the view";
}
