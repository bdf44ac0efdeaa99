// The heat haze: the cell mesh laid out for the screen, the hot spots that
// raise its amplitudes, the jitter of its texture coordinates and the pass
// that redraws the frame through it, through DMA and the GS.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

#include "ps2render/effects/XnPS2HotAir.h"
#include "tests/ps2render/EffectChainFixture.h"

namespace
{
class HeatHazeTest : public FEffectChainTest
{
protected:
    HotAirPS2& Haze() const { return RI->HotAir; }

    void SetUp() override
    {
        FEffectChainTest::SetUp();
        // Camera space is world space; the full-screen view.
        SavedLocalToWorld = SavedWorldToCamera = FMatrix::Identity;
    }
    // The A+D qword q of the cell packet: (register, value).
    std::pair<DWORD, QWORD> PacketQword(INT q) const
    {
        QWORD V, R;
        std::memcpy(&V, Haze().Sprites.Packet + 16 * q, 8);
        std::memcpy(&R, Haze().Sprites.Packet + 16 * q + 8, 8);
        return {(DWORD)R, V};
    }
    // Cell c's corner k (0 top-left, 1 top-right, 2 bottom-left, 3
    // bottom-right) texture coordinates.
    std::pair<FLOAT, FLOAT> CornerST(INT Cell, INT Corner) const
    {
        static constexpr INT At[4] = {1, 4, 6, 8};
        const QWORD V = PacketQword(3 + 10 * Cell + At[Corner]).second;
        return {std::bit_cast<FLOAT>((DWORD)V), std::bit_cast<FLOAT>((DWORD)(V >> 32))};
    }
    FLOAT Amplitude(INT X, INT Y) const { return Haze().Grid[X + Y * GRID_NUM_X]; }
    // A spot at the screen's centre whose size on screen is Pixels.
    void AddSpot(FLOAT Pixels, FLOAT Depth = 100.0f, FVector Offset = FVector(0, 0, 0))
    {
        Haze().AddControlPosition(FVector(0, 0, Depth) + Offset, Pixels * Depth / 300.0f);
    }
};

TEST_F(HeatHazeTest, TheMeshCoversTheScreenInSixteenPixelCells)
{
    EXPECT_EQ(GRID_NUM_X, 33);
    EXPECT_EQ(GRID_NUM_Y, 33);
    EXPECT_EQ(Haze().Sprites.NumCells, 1024);
    EXPECT_EQ(Haze().Sprites.Qwords, 10243);
    EXPECT_EQ(PacketQword(0).second, 0x1000000000000001ull);
    EXPECT_EQ(PacketQword(1), (std::pair<DWORD, QWORD>(GS_REG_PRMODE, 0x58)));
    EXPECT_EQ(PacketQword(2).second & 0x7FFF, 1024u);
    EXPECT_EQ(PacketQword(2).second >> 60, 10u);
    // Cell 33 (column 1, row 1): PRIM, its corners' places and coordinates.
    EXPECT_EQ(PacketQword(3 + 330), (std::pair<DWORD, QWORD>(GS_REG_PRIM, 0x5C)));
    const QWORD TopLeft = PacketQword(3 + 330 + 3).second, BottomRight = PacketQword(3 + 330 + 9).second;
    EXPECT_EQ(TopLeft & 0xFFFF, 16u * (16 + 1792));
    EXPECT_EQ(TopLeft >> 16 & 0xFFFF, 16u * (16 + 1792));
    EXPECT_EQ(BottomRight & 0xFFFF, 16u * (32 + 1792));
    EXPECT_EQ(TopLeft >> 32, 0xFFFFFFFFu);
    EXPECT_EQ(CornerST(33, 0), (std::pair<FLOAT, FLOAT>(16.0f / 1024, 16.0f / 1024)));
    EXPECT_EQ(CornerST(33, 3), (std::pair<FLOAT, FLOAT>(32.0f / 1024, 32.0f / 1024)));
}

TEST_F(HeatHazeTest, WhichSpotsAreKeptAndWhichMakeHaze)
{
    struct
    {
        const char* What;
        FLOAT Pixels, Depth;
        FVector Offset;
        INT Controls;
        bool bActive;
    } Cases[] = {
        {"large", 60.0f, 100.0f, FVector(0, 0, 0), 1, true},
        {"small", 40.0f, 100.0f, FVector(0, 0, 0), 1, false},
        {"behind the eye", 60.0f, -100.0f, FVector(0, 0, 0), 0, false},
    };
    for (const auto& C : Cases)
    {
        AddSpot(C.Pixels, C.Depth, C.Offset);
        EXPECT_EQ(Haze().NumControls, C.Controls) << C.What;
        EXPECT_EQ(Haze().bActive != 0, C.bActive) << C.What;
        Haze().Render();
        Run();
    }
    // A small spot is kept and blocks a large one near it; one further away
    // than a quarter of the two radii is taken.
    AddSpot(40.0f);
    const FLOAT R1 = 40.0f * 100.0f / 300.0f, R2 = 60.0f * 100.0f / 300.0f;
    const FLOAT Quarter = (R1 + R2) / 4.0f;
    AddSpot(60.0f, 100.0f, FVector(Quarter - 0.01f, 0, 0));
    EXPECT_EQ(Haze().NumControls, 1);
    EXPECT_FALSE(Haze().bActive);
    AddSpot(60.0f, 100.0f, FVector(Quarter + 0.01f, 0, 0));
    EXPECT_EQ(Haze().NumControls, 2);
    EXPECT_TRUE(Haze().bActive);
    Haze().Render();
    Run();
    // The 101st spot of a frame is dropped.
    for (INT i = 0; i < 101; i++)
        AddSpot(10.0f, 100.0f, FVector(10.0f * i, 0, 0));
    EXPECT_EQ(Haze().NumControls, 100);
    EXPECT_EQ(Haze().Controls[99].Position.X, 990.0f);
    Haze().Render();
}

TEST_F(HeatHazeTest, ASpotRaisesTheAmplitudeMostlyAboveItUpToAMaximum)
{
    // 80 pixels at the centre (256, 256): the box runs from 216 to 296
    // across (columns 13 to 17) and from 296 up to row 1 (ten half sizes).
    AddSpot(80.0f);
    EXPECT_FLOAT_EQ(Amplitude(16, 16), 1.0f / 1024);
    EXPECT_FLOAT_EQ(Amplitude(13, 2), 1.0f / 1024);
    EXPECT_FLOAT_EQ(Amplitude(17, 1), 1.0f / 1024);
    EXPECT_EQ(Amplitude(16, 18), 0.0f);
    EXPECT_EQ(Amplitude(12, 16), 0.0f);
    EXPECT_EQ(Amplitude(18, 16), 0.0f);
    EXPECT_EQ(Amplitude(16, 0), 0.0f);
    Haze().Render();
    // Two large spots apart enough to be kept pile up to 5 / 1024 where
    // they overlap.
    AddSpot(300.0f);
    AddSpot(300.0f, 100.0f, FVector(60, 0, 0));
    EXPECT_EQ(Haze().NumControls, 2);
    FLOAT Most = 0.0f;
    for (INT i = 0; i < GRID_NUM_X * GRID_NUM_Y; i++)
        Most = std::max(Most, Haze().Grid[i]);
    EXPECT_EQ(Most, 5.0f / 1024);
}

TEST_F(HeatHazeTest, TheJitterStaysInsideTheOuterRingsAndItsAmplitude)
{
    for (INT i = 0; i < GRID_NUM_X * GRID_NUM_Y; i++)
        Haze().Grid[i] = 3.0f / 1024;
    Haze().FillGrid();
    INT Moved = 0;
    for (INT y = 0; y < 32; y++)
        for (INT x = 0; x < 32; x++)
        {
            const INT Cell = x + 32 * y;
            for (INT k = 0; k < 4; k++)
            {
                const INT Vx = x + (k & 1), Vy = y + (k >> 1);
                const std::pair<FLOAT, FLOAT> St = CornerST(Cell, k);
                const FLOAT S0 = 16.0f * Vx / 1024, T0 = 16.0f * Vy / 1024;
                const bool Outer = Vx < 2 || Vy < 2 || Vx > 30 || Vy > 30;
                if (Outer)
                {
                    ASSERT_EQ(St, (std::pair<FLOAT, FLOAT>(S0, T0))) << Vx << " " << Vy;
                    continue;
                }
                ASSERT_LE(std::fabs(St.first - S0), 3.0f / 1024 + 1e-6f);
                ASSERT_LE(std::fabs(St.second - T0), 3.0f / 1024 + 1e-6f);
                Moved += St.first != S0;
            }
        }
    EXPECT_GT(Moved, 3000);
    // A vertex shared by four cells has one coordinate in all of them.
    EXPECT_EQ(CornerST(16 + 32 * 16, 0), CornerST(15 + 32 * 16, 1));
    EXPECT_EQ(CornerST(16 + 32 * 16, 0), CornerST(16 + 32 * 15, 2));
    EXPECT_EQ(CornerST(16 + 32 * 16, 0), CornerST(15 + 32 * 15, 3));
    // Amplitude 0 puts the plain coordinates back.
    std::memset(Haze().Grid, 0, sizeof(FLOAT) * GRID_NUM_X * GRID_NUM_Y);
    Haze().FillGrid();
    EXPECT_EQ(CornerST(16 + 32 * 16, 0), (std::pair<FLOAT, FLOAT>(0.25f, 0.25f)));
}

TEST_F(HeatHazeTest, ThePassDrawsOnlyWithASpotAndForgetsTheFrame)
{
    // No accepted spot: nothing drawn, the coordinates left as they are.
    AddSpot(20.0f);
    Mark();
    Haze().Render();
    EXPECT_TRUE(Ops().empty());
    EXPECT_EQ(Haze().NumControls, 0);

    AddSpot(80.0f);
    Mark();
    Haze().Render();
    const std::vector<FEffectOp> Ops = this->Ops();
    EXPECT_EQ(LastReg(Ops, GS_REG_TRXDIR), 2u);
    EXPECT_EQ(LastReg(Ops, GS_REG_ALPHA_1), 0x80000000A8ull);
    EXPECT_EQ(LastReg(Ops, GS_REG_CLAMP_1), 0u);
    EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x70000u);
    EXPECT_EQ(LastReg(Ops, GS_REG_ZBUF_1) >> 32, 0u);
    EXPECT_EQ(Haze().NumControls, 0);
    EXPECT_FALSE(Haze().bActive);
    for (INT i = 0; i < GRID_NUM_X * GRID_NUM_Y; i++)
        ASSERT_EQ(Haze().Grid[i], 0.0f);
    // The mesh is drawn from its packet, by reference.
    GsHostTrace(true);
    Run();
    INT Strips = 0;
    for (const FGsTraceEntry& E : GsHostTraced())
        Strips += E.Type == GS_PRIM_TRIANGLE;
    GsHostTrace(false);
    EXPECT_EQ(Strips, 2048);
}

TEST_F(HeatHazeTest, GoldenScene)
{
    // A checker picture, one hot spot below the middle, a fixed random table.
    for (INT y = 0; y < 512; y++)
        for (INT x = 0; x < 512; x++)
            SetPixel(x, y, ((x / 8 + y / 8) & 1) ? Rgb(230, 220, 200) : Rgb(40, 60, 90));
    std::srand(108);
    for (INT& R : RI->RandomTable)
        R = std::rand();
    RI->RandomCursor = 0;
    Haze().AddControlPosition(FVector(-60, 40, 100), 40.0f);
    Haze().Render();
    Run();
    ExpectGolden("effect_heat_haze");
}
} // namespace
