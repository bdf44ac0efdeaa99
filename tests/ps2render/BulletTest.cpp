// Bullet holes and tracers: the ring of the latest holes, the decal squares
// and the tracers' crossed ribbons handed to the helper program, and both
// drawn through DMA, VIF1, the helper program and the GS.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ps2render/XnPS2Primitives.h"
#include "ps2render/effects/XnPS2Bullets.h"
#include "tests/ps2render/EffectChainFixture.h"

namespace
{
// One triangle packet of the helper program.
struct FHelperTriangle
{
    FVector P[3];
    INT Colour[3][4];
    FLOAT UV[3][2];
};

// Turns the strip ops into triangles a test can index. An op counts only if it has the full packet
// length and starts the helper's triangle entry, so strips of other programs are passed over and
// triangles keep their drawing order.
std::vector<FHelperTriangle> HelperTriangles(const std::vector<FEffectOp>& Ops)
{
    std::vector<FHelperTriangle> Out;
    for (const FEffectOp& Op : Only(Ops, FEffectOp::Strip))
    {
        // The length is tested first, so word 55 is read only from an op of full packet size. A
        // qword is four words, hence the factor 4.
        if (Op.Words.size() != 4 * HELPER_PACKET_QWORDS || Op.Words[55] != 0x15000000u + HELPER_ENTRY_TRIANGLE)
            continue;
        FHelperTriangle T;
        for (INT v = 0; v < 3; v++)
        {
            // Each vertex takes three qwords: colour, position, then texture coordinates. The
            // vertices start at words 16, 28 and 40, and the last ends at word 51, ahead of the
            // entry word 55.
            const INT W = 16 + 12 * v;
            for (INT c = 0; c < 4; c++)
                T.Colour[v][c] = (INT)Op.Words[W + c];
            T.P[v] = FVector(Op.F(W + 4), Op.F(W + 5), Op.F(W + 6));
            T.UV[v][0] = Op.F(W + 8);
            T.UV[v][1] = Op.F(W + 9);
        }
        Out.push_back(T);
    }
    return Out;
}

// Counts the calls in the chain that go to the helper's microcode packet; each match adds 1, since
// the comparison yields a bool.
INT HelperUploads(const std::vector<FEffectOp>& Ops)
{
    INT N = 0;
    for (const FEffectOp& Op : Only(Ops, FEffectOp::Call))
        N += Op.Addr == PtrToAddr32(VU1HelperCode.Packet);
    return N;
}

void ExpectNear(const FVector& A, const FVector& B, const char* What)
{
    EXPECT_NEAR(A.X, B.X, 1e-4f) << What;
    EXPECT_NEAR(A.Y, B.Y, 1e-4f) << What;
    EXPECT_NEAR(A.Z, B.Z, 1e-4f) << What;
}

class BulletTest : public FEffectChainTest
{
protected:
    UTexture* HoleTexture = nullptr;

    void SetUp() override
    {
        FEffectChainTest::SetUp();
        // A dark round hole.
        HoleTexture = EffectTexture("BulletHoleTex", 16, [](INT x, INT y) {
            // Works in doubled coordinates so that the centre, 7.5, stays an integer sum. D < 100
            // is a radius below 5 texels: texel (7, 7) gives 1 + 1 = 2 and alpha 0x80, while
            // corner (0, 0) gives 450 and alpha 0.
            const INT D = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
            return FColor(255, 255, 255, D < 100 ? 0x80 : D < 200 ? 0x40 : 0);
        });
    }
    void TearDown() override
    {
        SavedWorldToCamera = FMatrix::Identity;
        FEffectChainTest::TearDown();
    }
    // Zero is the farthest depth on the GS, so nothing left from an earlier picture can hide what
    // is drawn next. GoldenScenes calls this before each of its two pictures.
    void Background() const
    {
        TestPicture();
        for (INT y = 0; y < 256; y++)
            for (INT x = 0; x < 256; x++)
                SetDepth(x, y, 0);
    }
    BulletHoleStruc Hole(const FVector& Location, const FVector& Normal, FLOAT Size = 8.0f, INT Alpha = 255)
    {
        BulletHoleStruc H;
        H.Size = Size;
        H.Alpha = Alpha;
        H.Material = HoleTexture;
        H.Location = Location;
        H.Normal = Normal;
        return H;
    }
};

TEST_F(BulletTest, TheRingKeepsTheLatestFiftyHoles)
{
    for (INT i = 1; i <= 51; i++)
    {
        BulletHoleStruc H = Hole(FVector((FLOAT)i, 0, 0), FVector(0, 0, 1));
        // The ring's elements are values, as the reads of BulletHoles[0].Location below show, so a
        // hole local to the loop body is enough.
        RI->AddBulletHole(&H);
        if (i == 50)
        {
            // Fifty holes fill slots 0 to 49. The count has reached its limit and the next slot
            // has wrapped round to 0.
            EXPECT_EQ(RI->BulletHoleCount, 50);
            EXPECT_EQ(RI->BulletHoleNext, 0);
        }
    }
    // Hole 51 replaces the oldest, hole 1, in slot 0. Slot 1 still holds hole 2, and the count
    // stays at 50 while the next slot moves on to 1.
    EXPECT_EQ(RI->BulletHoles[0].Location.X, 51.0f);
    EXPECT_EQ(RI->BulletHoles[1].Location.X, 2.0f);
    EXPECT_EQ(RI->BulletHoleCount, 50);
    EXPECT_EQ(RI->BulletHoleNext, 1);
    // A new resolution empties the ring.
    RI->SetRes(F.Viewport);
    EXPECT_EQ(RI->BulletHoleCount, 0);
    EXPECT_EQ(RI->BulletHoleNext, 0);
}

TEST_F(BulletTest, AHoleIsASquareOnItsSurfaceAtHalfItsAlpha)
{
    struct
    {
        const char* What;
        FVector Normal;
        // The corners of a size 8 hole at the origin: 8 units each way in the surface's plane and
        // 0.1 against the normal. The two triangles are A, B, D and B, D, E, sharing the edge from
        // B to D.
        FVector A, B, D, E;
    } Cases[] = {
        {"floor", FVector(0, 0, 1), FVector(8, -8, -0.1f), FVector(-8, -8, -0.1f), FVector(8, 8, -0.1f),
         FVector(-8, 8, -0.1f)},
        {"wall", FVector(1, 0, 0), FVector(-0.1f, 8, -8), FVector(-0.1f, -8, -8), FVector(-0.1f, 8, 8),
         FVector(-0.1f, -8, 8)},
    };
    for (const auto& C : Cases)
    {
        // Each case starts from an empty ring, so its single hole gives exactly two triangles
        // whatever the case before left there.
        RI->BulletHoleCount = RI->BulletHoleNext = 0;
        BulletHoleStruc H = Hole(FVector(0, 0, 0), C.Normal);
        RI->AddBulletHole(&H);
        Mark();
        RI->RenderBulletHoles();
        const std::vector<FHelperTriangle> T = HelperTriangles(Ops());
        ASSERT_EQ(T.size(), 2u) << C.What;
        ExpectNear(T[0].P[0], C.A, C.What);
        ExpectNear(T[0].P[1], C.B, C.What);
        ExpectNear(T[0].P[2], C.D, C.What);
        ExpectNear(T[1].P[0], C.B, C.What);
        ExpectNear(T[1].P[1], C.D, C.What);
        ExpectNear(T[1].P[2], C.E, C.What);
        // B and D carry the same coordinates in both triangles, so the texture runs on across the
        // shared edge.
        const FLOAT UV[2][3][2] = {{{0, 0}, {0, 1}, {1, 0}}, {{0, 1}, {1, 0}, {1, 1}}};
        for (INT t = 0; t < 2; t++)
            for (INT v = 0; v < 3; v++)
            {
                EXPECT_EQ(T[t].UV[v][0], UV[t][v][0]);
                EXPECT_EQ(T[t].UV[v][1], UV[t][v][1]);
                // Alpha 255 is halved to 127, rounded down, and the vertex colour is black.
                const INT Colour[4] = {0, 0, 0, 127};
                for (INT c = 0; c < 4; c++)
                    EXPECT_EQ(T[t].Colour[v][c], Colour[c]);
            }
        Run();
    }
}

TEST_F(BulletTest, TheHelperProgramGoesUpOncePerBatch)
{
    for (INT i = 0; i < 3; i++)
    {
        BulletHoleStruc H = Hole(FVector(10.0f * i, 0, 0), FVector(0, 0, 1));
        RI->AddBulletHole(&H);
    }
    // Makes another program the current one, so the batch has to upload the helper once; its three
    // holes then share that upload.
    RI->CurrentProgram = VU1_PROGRAM_SPRITE;
    Mark();
    RI->RenderBulletHoles();
    // The local hides the fixture's Ops() from here on, so the calls need this->.
    std::vector<FEffectOp> Ops = this->Ops();
    EXPECT_EQ(HelperTriangles(Ops).size(), 6u);
    EXPECT_EQ(HelperUploads(Ops), 1);
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_HELPER);
    Mark();
    RI->StartRenderBulletTracer();
    EXPECT_EQ(HelperUploads(this->Ops()), 0) << "already resident";
}

TEST_F(BulletTest, ATracerIsTwoRibbonsAsWideAsItsDepth)
{
    // With an identity camera, world Z is the depth, so the expected widths can be worked out from
    // the end points directly.
    SavedWorldToCamera = FMatrix::Identity;
    struct
    {
        const char* What;
        FVector Start, End, Across; // Across: the first ribbon's unit side
        // Two ribbons of two triangles each make 4. A tracer with either end too near the eye or
        // behind it, as at Z = 0.1 or -5, draws none.
        INT Triangles;
    } Cases[] = {
        {"ahead", FVector(0, 0, 1000), FVector(0, 0, 2000), FVector(-1, 0, 0), 4},
        {"level", FVector(-500, 0, 1000), FVector(500, 0, 2000), FVector(0, -1, 0), 4},
        {"from the eye", FVector(0.1f, -0.1f, 0.1f), FVector(0, 0, 2000), FVector(), 0},
        {"to the eye", FVector(0, 0, 2000), FVector(0.1f, 0.1f, -5), FVector(), 0},
    };
    for (const auto& C : Cases)
    {
        Mark();
        RI->StartRenderBulletTracer();
        RI->RenderBulletTracerLine(C.Start, C.End, FColor(200, 100, 50, 7), FColor(20, 40, 60, 9));
        const std::vector<FHelperTriangle> T = HelperTriangles(Ops());
        ASSERT_EQ((INT)T.size(), C.Triangles) << C.What;
        // With no triangles expected, T is empty and the indexing below would run past its end.
        if (!C.Triangles)
            continue;
        // (Ap, Am, Bp): the half-widths 0.003 x depth at either end.
        const FLOAT W1 = 0.003f * C.Start.Z, W2 = 0.003f * C.End.Z;
        // The "ahead" tracer has half-widths of 3 at depth 1000 and 6 at depth 2000, so its first
        // corner is (-3, 0, 1000) and its third (-6, 0, 2000).
        ExpectNear(T[0].P[0], C.Start + C.Across * W1, C.What);
        ExpectNear(T[0].P[1], C.Start - C.Across * W1, C.What);
        ExpectNear(T[0].P[2], C.End + C.Across * W2, C.What);
        ExpectNear(T[1].P[2], C.End - C.Across * W2, C.What);
        // The second ribbon crosses the first.
        const FVector Side = (T[2].P[0] - T[2].P[1]) * (0.5f / W1);
        // T[2] opens the second ribbon. Its first two corners lie a full width, 2 x W1, apart, so
        // the scaling by 0.5 / W1 should leave a unit vector at right angles to Across.
        EXPECT_NEAR(Side | C.Across, 0.0f, 1e-4f) << C.What;
        EXPECT_NEAR(Side.Size(), 1.0f, 1e-4f) << C.What;
        // Colours with alpha 0x80, halved by the Gouraud builder.
        const INT Start[4] = {100, 50, 25, 64}, End[4] = {10, 20, 30, 64};
        // The start colour 200, 100, 50 arrives as 100, 50, 25. Alpha is 64 at both ends although
        // the calls pass 7 and 9, so the callers' alpha has no effect.
        for (INT c = 0; c < 4; c++)
        {
            EXPECT_EQ(T[0].Colour[0][c], Start[c]);
            EXPECT_EQ(T[0].Colour[2][c], End[c]);
        }
        EXPECT_EQ(T[0].UV[0][0], 1.0f);
        EXPECT_EQ(T[1].UV[2][0], 0.0f);
    }
}

// A camera at Eye looking at Target, Z up, as SetTransform takes it.
FMatrix BulletLookAt(const FVector& Eye, const FVector& Target)
{
    const FVector Ahead = (Target - Eye).SafeNormal();
    // Target must not lie straight above or below Eye, where this cross product is zero and leaves
    // no right-hand direction.
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    // The axes stand in the columns, for row vectors, and the last row moves Eye to the origin.
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

TEST_F(BulletTest, GoldenScenes)
{
    RI->SetViewport(0, 0, 256, 256);
    FMatrix Camera = BulletLookAt(FVector(-300, -40, 120), FVector(100, 40, 40));
    RI->SetTransform(TT_WorldToCamera, Camera);

    // 50 holes: 25 on the floor (z = 0), 25 on the wall (x = 100), over the
    // test picture with nothing drawn in depth.
    Background();
    // Each pass adds two holes, so 25 passes fill the ring exactly and none is overwritten. i % 5
    // and i / 5 lay out a 5 x 5 grid on either surface, and the floor's alpha falls from 255 to 63
    // at i = 24.
    for (INT i = 0; i < 25; i++)
    {
        BulletHoleStruc Floor = Hole(FVector(-150.0f + 45.0f * (i % 5), -90.0f + 45.0f * (i / 5), 0), FVector(0, 0, 1),
                                     6.0f + (FLOAT)(i % 3), 255 - 8 * i);
        RI->AddBulletHole(&Floor);
        BulletHoleStruc Wall = Hole(FVector(100, -90.0f + 45.0f * (i % 5), 20.0f + 30.0f * (i / 5)), FVector(-1, 0, 0),
                                    7.0f, 255);
        RI->AddBulletHole(&Wall);
    }
    RI->RenderBulletHoles();
    Run();
    ExpectGolden("bullet_holes");

    // Two tracers crossing in front of the camera.
    Background();
    RI->StartRenderBulletTracer();
    // Both tracers pass through (0, 0, 80) at their midpoints, so the picture shows them crossing.
    RI->RenderBulletTracerLine(FVector(-100, -120, 60), FVector(100, 120, 100), FColor(255, 220, 120),
                               FColor(255, 80, 20));
    RI->RenderBulletTracerLine(FVector(-100, 120, 40), FVector(100, -120, 120), FColor(120, 255, 160),
                               FColor(40, 120, 255));
    Run();
    ExpectGolden("bullet_tracers");
}
} // namespace
