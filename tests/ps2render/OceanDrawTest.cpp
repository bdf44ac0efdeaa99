// The ocean: its block (fields, colour, drops from the random table), the
// ripple step, the ocean program's packets and cells, and two oceans drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "console/host/Vu1Host.h"
#include "core/FMalloc.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/effects/XnPS2Ocean.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/ps2render/DeviceFrameFixture.h"

namespace
{
UTexture* OceanWaves()
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage());
    T->Format = TEXF_RGBA8;
    T->Init(64, 64);
    BYTE* Data = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 64; y++)
        for (INT x = 0; x < 64; x++)
        {
            BYTE* P = Data + 4 * (y * 64 + x);
            const BYTE Band = ((x / 4 + y / 8) & 1) ? 230 : 120;
            // Alpha stays above the ocean's alpha test; the frame is
            // modulated by it.
            P[0] = Band / 3, P[1] = (BYTE)(Band * 2 / 3), P[2] = Band, P[3] = Band > 200 ? 255 : 246;
        }
    return T;
}

class OceanDraw : public FDeviceFrameTest
{
protected:
    AEOceanInfo* Ocean = nullptr;

    static void ForgetRipples()
    {
        if (g_pEnvBump0)
            appFree(g_pEnvBump0);
        if (g_pEnvBump1)
            appFree(g_pEnvBump1);
        g_pEnvBump0 = g_pEnvBump1 = nullptr;
    }
    // The frame begun again (its registers and clear in a fresh chain), the
    // view of SetUp.
    void Relock()
    {
        // The dropped chain's uploads are gone too.
        RI->CurrentProgram = -1;
        PSX2Render_FlushAllTextureCache();
        ClearTextureStateCaches();
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        // Straight down onto the ocean from 1000 units: every corner at depth
        // 1000.
        FMatrix Camera(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 1000, 1));
        RI->SetTransform(TT_WorldToCamera, Camera);
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
    }
    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        ForgetRipples();
        // The random table from a fixed seed (Init's follows the run's).
        DWORD Seed = 12345;
        for (INT& Value : RI->RandomTable)
            Value = (INT)((Seed = Seed * 1103515245u + 12345u) >> 1);
        RI->RandomCursor = 0;
        Relock();
        Ocean = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass(), (UObject*)UObject::GetTransientPackage());
        Ocean->OceanTexture = OceanWaves();
        Ocean->SizeX = Ocean->SizeY = 1000.0f;
        Ocean->DropHeightLimit = 30.0f;
        Ocean->WaveTimeStep = 1.0f;
        Ocean->OceanColor = FColor(100, 150, 200, 255);
        Ocean->CellsX = Ocean->CellsY = 32.0f;
        FlushDMA(1, 0);
    }
    void TearDown() override
    {
        Vu1HostCountKicks(false);
        RI->bNightVision = RI->bHeatVision = 0;
        ForgetRipples();
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // One render's block as the chain holds it.
    const BYTE* Render()
    {
        // The chain before is dropped, with any program upload in it.
        CurrentDeferredRenderer().InitializeFrame();
        RI->CurrentProgram = -1;
        RI->RenderOcean(Ocean, nullptr);
        for (const FChainEntry& E : ReadDeviceChain())
            if (E.IsOceanEnv())
                return E.At;
        ADD_FAILURE() << "no ocean block";
        static BYTE None[VU1_OCEAN_ENV_BYTES];
        return None;
    }
    // The packets the program sends for one render, and their cells.
    struct FSent
    {
        QWORD Packets, Cells;
    };
    FSent Run()
    {
        CurrentDeferredRenderer().InitializeFrame();
        RI->CurrentProgram = -1;
        RI->RenderOcean(Ocean, nullptr);
        Vu1HostCountKicks(true);
        const FVu1Stats Before = Vu1Stats();
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        Vu1HostCountKicks(false);
        const QWORD Packets = Vu1Stats().Kicks - Before.Kicks;
        return {Packets, (Vu1Stats().KickedQwords - Before.KickedQwords - 3 * Packets) / 12};
    }
};

DWORD OceanWord(const BYTE* Block, INT Byte)
{
    DWORD W;
    std::memcpy(&W, Block + Byte, 4);
    return W;
}
} // namespace

TEST_F(OceanDraw, TheBlocksFramingCellsAndColours)
{
    const BYTE* B = Render();
    EXPECT_EQ(OceanWord(B, 0), 0x100000D2u);
    EXPECT_EQ(OceanWord(B, 12), 0x6CD10000u);
    EXPECT_EQ(OceanWord(B, 0xD20), 0x02000200u);
    EXPECT_EQ(OceanWord(B, 0xD24), 0x03000000u);
    EXPECT_EQ(OceanWord(B, 0xD28), 0x15000000u);
    EXPECT_EQ(OceanWord(B, 0x0D0), 0x00008000u);
    EXPECT_EQ(OceanWord(B, 0x0D8), 0x53u);

    const struct
    {
        FLOAT Cells;
        DWORD Word;
    } Cells[] = {{20.0f, 64}, {21.5f, 21}, {0.0f, 64}, {-3.0f, 64}, {32.0f, 32}};
    for (const auto& C : Cells)
    {
        Ocean->CellsX = C.Cells;
        Ocean->CellsY = 40.0f;
        B = Render();
        EXPECT_EQ(OceanWord(B, 0x70), C.Word) << C.Cells;
        EXPECT_EQ(OceanWord(B, 0x74), 40u);
    }

    const struct
    {
        const char* Case;
        BYTE Night, Heat;
        FColor Colour;
        DWORD R, G, B, A, Prim;
    } Colours[] = {
        {"own", 0, 0, FColor(100, 150, 201, 77), 50, 75, 100, 38, 0x11B},
        {"night vision, red", 1, 0, FColor(255, 0, 0, 255), 19, 19, 19, 127, 0x11B},
        {"heat vision", 0, 1, FColor(255, 0, 0, 200), 60, 70, 127, 100, 0x10B},
    };
    for (const auto& C : Colours)
    {
        RI->bNightVision = C.Night;
        RI->bHeatVision = C.Heat;
        Ocean->OceanColor = C.Colour;
        B = Render();
        const DWORD Want[4] = {C.R, C.G, C.B, C.A};
        for (INT c = 0; c < 4; c++)
            EXPECT_EQ(OceanWord(B, 0xA0 + 4 * c), Want[c]) << C.Case << " " << c;
        QWORD Tag;
        std::memcpy(&Tag, B + 0xC0, 8);
        EXPECT_EQ((Tag >> 47) & 0x7FF, C.Prim) << C.Case;
    }
}

TEST_F(OceanDraw, DropsComeFromTheRandomTableTwiceOnTheFirstRenderThenOnce)
{
    Ocean->DropHeightLimit = 3.0f; // treated as 5
    Ocean->WaveTimeStep = 0.0f;    // the heights stay as dropped
    const INT Start = RI->RandomCursor;
    Render();
    EXPECT_EQ(RI->RandomCursor, Start + 6);
    ASSERT_NE(g_pEnvBump0, nullptr);
    Render();
    EXPECT_EQ(RI->RandomCursor, Start + 9);
    // Each drop replaced one height with its third value mod 5.
    INT Cursor = Start;
    for (INT d = 0; d < 3; d++)
    {
        const INT C = RI->RandomTable[++Cursor] % 28, R = RI->RandomTable[++Cursor] % 28;
        const INT H = RI->RandomTable[++Cursor] % 5;
        // A later drop on the same cell wins.
        bool Later = false;
        for (INT e = d + 1; e < 3; e++)
            Later |= RI->RandomTable[Start + 1 + 3 * e] % 28 == C && RI->RandomTable[Start + 2 + 3 * e] % 28 == R;
        if (!Later)
        {
            EXPECT_EQ(g_pEnvBump0[R * 28 + C], (FLOAT)H) << d;
        }
    }
    for (INT i = 0; i < OCEAN_CELLS; i++)
        EXPECT_LT(g_pEnvBump0[i], 5.0f);
}

TEST_F(OceanDraw, OneStepSpreadsAHeightToItsNeighboursAcrossTheEdge)
{
    Render();
    for (const INT Cell : {28 * 10 + 10, 0})
    {
        std::memset(g_pEnvBump0, 0, OCEAN_CELLS * sizeof(FLOAT));
        std::memset(g_pEnvBump1, 0, OCEAN_CELLS * sizeof(FLOAT));
        g_pEnvBump0[Cell] = 12.0f;
        UpdateOceanPattern(1.0f);
        const INT R = Cell / 28, C = Cell % 28;
        auto At = [&](INT Dr, INT Dc) { return g_pEnvBump0[((R + Dr + 28) % 28) * 28 + (C + Dc + 28) % 28]; };
        EXPECT_FLOAT_EQ(At(0, 0), 11.4f) << Cell;
        for (const auto& [Dr, Dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            EXPECT_FLOAT_EQ(At(Dr, Dc), 0.1f) << Cell << " " << Dr << " " << Dc;
        for (const auto& [Dr, Dc] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
            EXPECT_FLOAT_EQ(At(Dr, Dc), 0.05f) << Cell << " " << Dr << " " << Dc;
        EXPECT_EQ(At(2, 2), 0.0f);
        FLOAT Block;
        std::memcpy(&Block, VU1OceanEnv + OCEAN_ENV_HEIGHTS + 4 * Cell, 4);
        EXPECT_FLOAT_EQ(Block, 11.4f) << "written into the block";
    }
}

TEST_F(OceanDraw, PacketsOfThirtyCellsAndTheRoundOceansCells)
{
    Ocean->CellsX = Ocean->CellsY = 64.0f;
    FSent Sent = Run();
    EXPECT_EQ(Sent.Packets, 137u);
    EXPECT_EQ(Sent.Cells, 64u * 64u);

    // Round: the cells whose first corner lies closer than A/2 to V.
    Ocean->bCircular = 1;
    Ocean->CircleCentre = FVector(0, 0, 0);
    QWORD Inside = 0;
    for (INT j = 0; j < 64; j++)
        for (INT i = 0; i < 64; i++)
        {
            const FLOAT X = -500.0f + i * 1000.0f / 64, Y = -500.0f + j * 1000.0f / 64;
            Inside += X * X + Y * Y < 500.0f * 500.0f;
        }
    Sent = Run();
    EXPECT_EQ(Sent.Cells, Inside);
    EXPECT_EQ(Sent.Packets, (Inside + 29) / 30);
    // Only Q's low 16 bits count.
    Ocean->bCircular = 0x10000;
    EXPECT_EQ(Run().Cells, 64u * 64u);
}

TEST_F(OceanDraw, TheRipplesRepeatFromCellTwentyEight)
{
    Ocean->CellsX = Ocean->CellsY = 64.0f;
    Ocean->WaveTimeStep = 0.0f;
    Render();
    // A field whose entries differ along a row; the drops of the next render
    // land on it.
    for (INT i = 0; i < OCEAN_CELLS; i++)
        g_pEnvBump0[i] = (FLOAT)(i % 7);
    CurrentDeferredRenderer().InitializeFrame();
    Relock();
    RI->RenderOcean(Ocean, nullptr);
    FlushDMA(1, 0);
    GsHostTrace(true);
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    std::vector<FGsTraceEntry> Traced;
    for (const FGsTraceEntry& T : GsHostTraced())
        if (T.Type == GS_PRIM_TRIANGLE)
            Traced.push_back(T);
    GsHostTrace(false);
    ASSERT_EQ(Traced.size(), 2u * 64 * 64);
    // Cell (i, 1)'s first corner's U less its grid U (a texel a cell), for
    // i and i + 28 (row 1: the drops of this render changed no height there
    // unless they hit it).
    auto Ripple = [&](INT j, INT i) { return Traced[2 * (64 * j + i)].V[0].U - 16 * i; };
    INT Same = 0;
    for (INT j = 0; j < 64; j++)
        for (INT i = 0; i < 28; i++)
        {
            Same += Ripple(j, i + 28) == Ripple(j, i);
            if (j + 28 < 64)
                Same += Ripple(j + 28, i) == Ripple(j, i);
        }
    EXPECT_EQ(Same, 64 * 28 + 36 * 28);
    EXPECT_NE(Ripple(1, 1), Ripple(1, 2));
}

TEST_F(OceanDraw, ASquareAndARoundOceanAfterTenSteps)
{
    for (INT Step = 0; Step < 9; Step++)
        Render();
    CurrentDeferredRenderer().InitializeFrame();
    Relock();
    // Seen from above at a slant.
    FMatrix Camera(FPlane(1, 0, 0, 0), FPlane(0, 0.8f, 0.6f, 0), FPlane(0, -0.6f, 0.8f, 0), FPlane(0, 0, 800, 1));
    RI->SetTransform(TT_WorldToCamera, Camera);
    FMatrix Left = FTranslationMatrix(FVector(-320, 0, 0));
    RI->SetTransform(TT_LocalToWorld, Left);
    Ocean->SizeX = Ocean->SizeY = 560.0f;
    RI->RenderOcean(Ocean, nullptr);
    AEOceanInfo* Round = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass(), (UObject*)UObject::GetTransientPackage());
    Round->OceanTexture = Ocean->OceanTexture;
    Round->SizeX = Round->SizeY = 560.0f;
    Round->DropHeightLimit = 30.0f;
    Round->WaveTimeStep = 1.0f;
    Round->OceanColor = FColor(160, 200, 255, 255);
    Round->bCircular = 1;
    FMatrix Right = FTranslationMatrix(FVector(320, 0, 0));
    RI->SetTransform(TT_LocalToWorld, Right);
    RI->RenderOcean(Round, nullptr);
    FlushDMA(1, 0);
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    CurrentDeferredRenderer().InitializeFrame();
    ExpectGoldenPicture("tests/ps2render/golden", "ocean_square_and_round", RI->DrawnBase(), RI->Width / 64,
                        RI->FramePsm, 256, 256);
}
