// Primitives drawn on the main processor: the GS vertices of lists, fans and
// particles, their lighting, fog and indices, and the helper program's
// packets for what must be clipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "console/Gs.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnVU1Env.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/lighting/FDynamicLight.h"
#include "render/FRawIndexBuffer.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/BareLightActor.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/DeviceFrameFixture.h"

namespace
{
using ::testing::HasSubstr;

struct FPrimTestVertex
{
    // Four floats because TheHelperDrawsATriangleWhereTheDirectPathDoes hands this array straight
    // to rendererTexturedTriangle; Add leaves the fourth at 0.
    FLOAT P[4];
    FColor C;
    FLOAT UV[2];
};

// Position, colour (or an unused word in its place) and texture coordinates.
class FPrimTestStream : public TArrayVertexStream<FPrimTestVertex>
{
public:
    // False changes what the second component is declared as but not its size, so the texture
    // coordinates stay where they are. The particle test uses it to provoke the missing colour
    // error.
    bool WithColour = true;
    // The components must be listed in the order of FPrimTestVertex's fields, and the result is
    // how many were filled in.
    INT GetComponents(FVertexComponent* Components) override
    {
        Components[0] = {1, 0};
        Components[1] = {4, WithColour ? 2 : 1};
        Components[2] = {2, 4};
        return 3;
    }
    void Add(FLOAT X, FLOAT Y, FLOAT Z, FColor C = FColor(10, 20, 30, 40), FLOAT U = 0.25f, FLOAT V = 0.5f)
    {
        Vertices.AddItem({{X, Y, Z, 0.0f}, C, {U, V}});
    }
};

// A point lands at x * Scale / z + Centre on both axes. The tests' expected numbers rest on these
// two values.
constexpr FLOAT Scale = 256.0f;
constexpr FLOAT Centre = 256.5000005f;

class PrimitiveTest : public FDeviceFrameTest
{
protected:
    FPrimTestStream Stream;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        RI->ProjectionScale = Scale;
        // A zero scale gives every vertex fog 0xFF, which means no fog; tests of fog set their own
        // values.
        SetEnvFog(0.0f, 0.0f, 0.0f);
        HideFans = HideTiles = HideParticles = 0;
        FVertexStream* Streams[] = {&Stream};
        RI->SetVertexStreams(EVertexShader(0), Streams, 1);
        // A fixed time keeps material animation from depending on the clock.
        GPSX2MaterialTime = [] { return 0.0f; };
        // The locked frame's set-up reaches the GS first.
        FlushDMA(1, 0);
        // Sent and waited for, then the chain is emptied, so the counts taken by a test cover its
        // own draws and not the set-up.
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
    void TearDown() override
    {
        // Stream is a member of the fixture and index buffers are locals of the tests, so the
        // device must not keep their addresses once a test is over.
        SavedVertexStreams[0] = nullptr;
        SavedIndexBuffer = nullptr;
        GPSX2MaterialTime = nullptr;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // A point at screen (Sx, Sy) and camera depth Z.
    void AddScreen(FLOAT Sx, FLOAT Sy, FLOAT Z, FLOAT U = 0.0f, FLOAT V = 0.0f)
    {
        // The projection solved for x and y. For Sx = 300 at depth 3, x = 43.5 * 3 / 256 = 0.51,
        // which projects back to 43.5 + 256.5 = 300.
        Stream.Add((Sx - Centre) * Z / Scale, (Sy - Centre) * Z / Scale, Z, FColor(128, 128, 128, 128), U, V);
    }
    // The A+D qwords in the immediate buffer's open half.
    static std::vector<std::pair<DWORD, QWORD>> Immediate()
    {
        std::vector<std::pair<DWORD, QWORD>> Out;
        // Starts two quadwords into the open half and stops at the write position. A flush moves
        // the earlier registers to the chain, so what is returned is what was written since the
        // last one.
        for (const BYTE* P = dmaBuf + dmaFlip * DMA_HALF_QWORDS * 16 + 32; P < dmaPtr; P += 16)
        {
            QWORD Lo, Hi;
            std::memcpy(&Lo, P, 8);
            std::memcpy(&Hi, P + 8, 8);
            // In A+D form the register address is in the high half and its data in the low half;
            // the pair is returned address first.
            Out.push_back({(DWORD)Hi, Lo});
        }
        return Out;
    }
    // Helper packets calling Entry in the current chain, each checked to be
    // 14 qwords.
    static INT HelperPackets(DWORD Entry)
    {
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        INT N = 0;
        // Tries every quadword offset, as packets sit among other data. The bound keeps the last
        // quadword of a candidate inside the used part of the chain.
        for (INT q = 0; q + HELPER_PACKET_QWORDS <= R.Used(); q++)
        {
            DWORD Tag[4], Last[4];
            std::memcpy(Tag, R.FirstBlock() + 16 * q, 16);
            std::memcpy(Last, R.FirstBlock() + 16 * (q + HELPER_PACKET_QWORDS - 1), 16);
            // A match needs both ends: a tag counting the 13 quadwords after it, and a last
            // quadword that waits for VU1 (0x11) and then starts the program at Entry (0x15).
            N += Tag[0] == (0x10000000u | (HELPER_PACKET_QWORDS - 1)) && Last[2] == 0x11000000u &&
                 Last[3] == 0x15000000u + Entry;
        }
        return N;
    }
    // Sends the frame's chain to the GS, tracing what it draws.
    static const std::vector<FGsTraceEntry>& DrawTraced()
    {
        GsHostTrace(true);
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
        // This refers to the host's own trace, so a caller that needs it after another DrawTraced
        // must copy it.
        return GsHostTraced();
    }
};

TEST_F(PrimitiveTest, AnOnScreenListIsNineQwordsATriangle)
{
    Stream.Add(0, 0, 2, FColor(10, 20, 30, 40), 0.25f, 0.5f);
    Stream.Add(1, 0, 2);
    Stream.Add(0, 1, 4);
    Stream.Add(0, 0, 3);
    Stream.Add(-1, 0, 3);
    Stream.Add(0, -1, 3);
    const INT Before = CurrentDeferredRenderer().Used();
    RI->DrawPrimitive(PT_TriangleList, 0, 2, 0, 5);
    const auto Regs = Immediate();
    // One PRIM, then RGBAQ, ST and XYZF2 for each of six vertices. PRIM is sent once for the whole
    // list.
    ASSERT_EQ(Regs.size(), 1u + 9 * 2);
    // 0x7B is type 3 (triangle) with the bits for smooth shading, texture, fog and blending. The
    // bit for UV coordinates is clear, so texture coordinates go through ST and Q.
    EXPECT_EQ(Regs[0], (std::pair<DWORD, QWORD>{GS_REG_PRIM, 0x7B}));
    for (INT i = 0; i < 6; i++)
    {
        EXPECT_EQ(Regs[1 + 3 * i].first, (DWORD)GS_REG_RGBAQ);
        EXPECT_EQ(Regs[2 + 3 * i].first, (DWORD)GS_REG_ST);
        EXPECT_EQ(Regs[3 + 3 * i].first, (DWORD)GS_REG_XYZF2);
    }
    // (0, 0, 2): s = 128, centre 256.5 -> 28672 + 4104; depth (33553920 / 2) >> 4;
    // no fog.
    const FLOAT Q = Scale / 2.0f;
    DWORD QBits, SBits, TBits;
    // The GS divides S and T by Q at each pixel, so they are sent already multiplied by it: 0.25 *
    // 128 = 32 and 0.5 * 128 = 64.
    const FLOAT S = 0.25f * Q, T = 0.5f * Q;
    std::memcpy(&QBits, &Q, 4);
    std::memcpy(&SBits, &S, 4);
    std::memcpy(&TBits, &T, 4);
    EXPECT_EQ(Regs[1].second, 10 | 20 << 8 | 30 << 16 | (QWORD)40 << 24 | (QWORD)QBits << 32);
    EXPECT_EQ(Regs[2].second, SBits | (QWORD)TBits << 32);
    // X is in the low 16 bits, Y in the next 16, the 24-bit depth from bit 32 and fog from bit 56.
    // X and Y are in sixteenths of a pixel: 256.5 * 16 = 4104, plus the offset 28672 = 32776.
    EXPECT_EQ(Regs[3].second, 32776 | (QWORD)32776 << 16 | (QWORD)1048560 << 32 | (QWORD)0xFF << 56);
    // Nothing reached VU1.
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_ENV) + HelperPackets(HELPER_ENTRY_TRIANGLE), 0);
    EXPECT_EQ(CurrentDeferredRenderer().Used(), Before + 1 + 2 + 2); // the texture registers only
}

TEST_F(PrimitiveTest, TypesThatDrawNothingSendNothing)
{
    Stream.Add(0, 0, 2);
    Stream.Add(1, 0, 2);
    Stream.Add(0, 1, 2);
    struct FCase
    {
        INT Type;
        // Null for types that draw nothing at any time; otherwise the switch that silences a type
        // which would draw.
        INT* Hide;
    } Cases[] = {{1, nullptr}, {5, nullptr}, {9, nullptr}, {-1, nullptr}, {0, &HideTiles},
                 {2, &HideFans}, {3, &HideParticles}, {4, &HideParticles}};
    for (const FCase& C : Cases)
    {
        if (C.Hide)
            *C.Hide = 1;
        // Both are watched because a draw can leave registers in the immediate half as well as
        // packets in the chain.
        const INT Used = DmaHalfUsed(), Chain = CurrentDeferredRenderer().Used();
        RI->DrawPrimitive(EPrimitiveType(C.Type), 0, 1, 0, 2);
        EXPECT_EQ(DmaHalfUsed(), Used) << C.Type;
        EXPECT_EQ(CurrentDeferredRenderer().Used(), Chain) << C.Type;
        if (C.Hide)
            *C.Hide = 0;
    }
}

TEST_F(PrimitiveTest, ListLightingAndFog)
{
    FDynamicLight Directional(nullptr), Point(nullptr), Half(nullptr);
    FBareLightActor Sun(20);
    // Point keeps no actor. The cases show what follows: a light with this actor adds 128 times
    // its colour, one without adds 32 times.
    Directional.Actor = Half.Actor = Sun.Actor;
    Directional.Color = Point.Color = FPlane(1, 1, 1, 1);
    Half.Color = FPlane(0.5f, 0.25f, 0, 1);
    struct FCase
    {
        INT Lit;
        BYTE Ambient;
        // Lit colour is half the ambient plus the lights, and the vertex colour plays no part. Two
        // full directional lights on ambient 255 give 127.5 + 128 + 128, which is held at 255.
        FDynamicLight* Lights[2];
        FLOAT FogScale, FogStart;
        BYTE R, G, F;
    } Cases[] = {
        {0, 0, {}, 0, 0, 10, 20, 0xFF},                                  // unlit: the vertex colour
        {1, 255, {&Directional, &Directional}, 0, 0, 255, 255, 0xFF},   // clamped, not wrapped to 127
        {1, 255, {&Point}, 0, 0, 159, 159, 0xFF},                        // 127.5 + 32
        {1, 100, {&Half}, 0, 0, 114, 82, 0xFF},                          // 50 + 64, 50 + 32
        {0, 0, {}, 2.55f, 0.0f, 10, 20, 250},                            // 255 - int(2.55 * 2)
        {0, 0, {}, 200.0f, 0.0f, 10, 20, 0},                             // fog kept to 0
        {0, 0, {}, 1.0f, 10.0f, 10, 20, 255},                            // in front of the start
    };
    Stream.Add(0, 0, 2);
    Stream.Add(1, 0, 2);
    Stream.Add(0, 1, 2);
    for (const FCase& C : Cases)
    {
        RI->LightingEnabled = C.Lit;
        RI->AmbientColor = FColor(C.Ambient, C.Ambient, C.Ambient);
        // All four slots are written in each case, so no light is left over from the case before.
        for (INT i = 0; i < 4; i++)
            RI->Lights[i] = i < 2 ? C.Lights[i] : nullptr;
        SetEnvFog(C.FogScale, C.FogStart, 0.0f);
        // Empties the immediate half, so that Immediate below shows this draw alone.
        FlushDMA(1, 0);
        RI->DrawPrimitive(PT_TriangleList, 0, 1, 0, 2);
        const auto Regs = Immediate();
        ASSERT_EQ(Regs.size(), 10u);
        for (INT v = 0; v < 3; v++)
        {
            EXPECT_EQ(Regs[1 + 3 * v].second & 0xFF, C.R) << (INT)C.Ambient;
            EXPECT_EQ((Regs[1 + 3 * v].second >> 8) & 0xFF, C.G) << (INT)C.Ambient;
            EXPECT_EQ((Regs[1 + 3 * v].second >> 24) & 0xFF, 40u); // alpha stays the vertex's
            EXPECT_EQ(Regs[3 + 3 * v].second >> 56, C.F) << C.FogScale;
        }
    }
    // The lights are locals of this test, and the device outlives them.
    RI->LightingEnabled = 0;
    for (FDynamicLight*& L : RI->Lights)
        L = nullptr;
}

// A list whose middle triangle has a vertex behind the camera: the first
// triangle goes out directly, the middle one to the helper (after a flush),
// the last directly again behind PRIM sent anew. A triangle dropped for an
// index past the stream still sets the call's fog from its valid vertex.
TEST_F(PrimitiveTest, AListSendsItsTrianglesDirectlyOrToTheHelperInOrder)
{
    for (INT t = 0; t < 3; t++)
    {
        Stream.Add(0, 0, 2);
        Stream.Add(1, 0, 2);
        // Only the third vertex of the middle triangle is behind, so that triangle is cut by the
        // near side and not lost as a whole.
        Stream.Add(0, 1, t == 1 ? -2.0f : 2.0f);
    }
    const INT Before = CurrentDeferredRenderer().Used();
    RI->DrawPrimitive(PT_TriangleList, 0, 3, 0, 8);
    auto Regs = Immediate();
    ASSERT_EQ(Regs.size(), 10u); // the last triangle, behind its PRIM
    EXPECT_EQ(Regs[0], (std::pair<DWORD, QWORD>{GS_REG_PRIM, 0x7B}));
    EXPECT_EQ(Regs[9].first, (DWORD)GS_REG_XYZF2);
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_TRIANGLE), 1);
    // The flushed half: texture registers, PRIM and the first triangle.
    EXPECT_GE(CurrentDeferredRenderer().Used(), Before + 2 + 1 + 9);
    EXPECT_EQ(DrawTraced().size(), 4u); // the helper clips the middle one into two

    // Fog 255 - int(20 * z): 215 from the dropped triangle's first vertex
    // (z 2), not 175 from the drawn triangle's (z 4).
    Stream.Vertices.Empty();
    Stream.Add(0, 0, 2);
    for (INT i = 0; i < 3; i++)
        Stream.Add((FLOAT)(i == 1), (FLOAT)(i == 2), 4);
    FRawIndexBuffer Buffer;
    // Triangle 0, 9, 1 names a vertex past the stream's four and is dropped; 1, 2, 3 is drawn.
    for (_WORD I : {0, 9, 1, 1, 2, 3})
        Buffer.Indices.AddItem(I);
    SavedIndexBuffer = &Buffer;
    SetEnvFog(20.0f, 0.0f, 0.0f);
    FlushDMA(1, 0);
    RI->DrawPrimitive(PT_TriangleList, 0, 2, 0, 3);
    Regs = Immediate();
    // Cleared before the assertion, which may leave the test while Buffer is still a local of it.
    SavedIndexBuffer = nullptr;
    ASSERT_EQ(Regs.size(), 10u);
    for (INT v = 0; v < 3; v++)
        EXPECT_EQ(Regs[3 + 3 * v].second >> 56, 215u) << v;
}

TEST_F(PrimitiveTest, IndicesAreCountedInEntries)
{
    Stream.Add(0, 0, 2);
    Stream.Add(1, 0, 2);
    Stream.Add(0, 1, 2);
    FRawIndexBuffer Buffer;
    // Reversed, so that a draw which ignored the indices would put vertex 2 and not vertex 0 in
    // the last place.
    for (_WORD I : {2, 1, 0})
        Buffer.Indices.AddItem(I);
    SavedIndexBuffer = &Buffer; // 6 bytes: 3 indices
    RI->DrawPrimitive(PT_TriangleList, 0, 1, 0, 2);
    auto Regs = Immediate();
    ASSERT_EQ(Regs.size(), 10u);
    const QWORD Third = Regs[9].second; // vertex 0 through the last index
    EXPECT_EQ(Third & 0xFFFF, 32776u);
    // One unit at depth 2 is 256 / 2 = 128 pixels, or 2048 sixteenths.
    EXPECT_EQ((Regs[3].second >> 16) & 0xFFFF, 32776u + 2048); // vertex 2: y 1 at z 2

    // Indices past the buffer's 3 draw nothing (not 6 read as entries).
    FlushDMA(1, 0);
    RI->DrawPrimitive(PT_TriangleList, 3, 1, 0, 2);
    Regs = Immediate();
    EXPECT_EQ(Regs.size(), 1u); // the primitive only

    // A fan's vertex past the indices joins the queue without drawing, as
    // zeros.
    FlushDMA(1, 0);
    // The fan reads entries 1, 2 and 3, and entry 3 does not exist. Its place is still filled,
    // through XYZF3, which adds a vertex to the GS queue without starting a triangle.
    RI->DrawPrimitive(PT_TriangleFan, 1, 1, 0, 2);
    Regs = Immediate();
    ASSERT_EQ(Regs.size(), 10u);
    EXPECT_EQ(Regs[7], (std::pair<DWORD, QWORD>{GS_REG_RGBAQ, 0}));
    EXPECT_EQ(Regs[9], (std::pair<DWORD, QWORD>{GS_REG_XYZF3, (QWORD)0xFF << 56}));
}

TEST_F(PrimitiveTest, AFanDropsTheTrianglesOfAVertexBehind)
{
    struct FCase
    {
        // The triangles are (0,1,2), (0,2,3), (0,3,4) and (0,4,5). Vertex 3 is in two of them, so
        // two remain; the centre, 0, is in all four; vertex 5 is in one.
        INT Behind; // -1: none
        size_t Triangles;
    } Cases[] = {{-1, 4}, {3, 2}, {0, 0}, {5, 3}};
    for (const FCase& C : Cases)
    {
        Stream.Vertices.Empty();
        AddScreen(200, 200, 2); // the centre, then a ring
        for (INT i = 0; i < 5; i++)
            AddScreen(200 + 50 * std::cos(i * 0.6f), 200 + 50 * std::sin(i * 0.6f), 2);
        // Changes the depth alone, after AddScreen has worked out x and y for depth 2.
        if (C.Behind >= 0)
            Stream.Vertices(C.Behind).P[2] = -2.0f;
        RI->DrawPrimitive(PT_TriangleFan, 0, 4, 0, 5);
        const auto& Drawn = DrawTraced();
        EXPECT_EQ(Drawn.size(), C.Triangles) << C.Behind;
        for (const FGsTraceEntry& E : Drawn)
            EXPECT_EQ(E.Type, GS_PRIM_TRIANGLE);
    }
}

TEST_F(PrimitiveTest, ParticlesBlendByStyleAndClipQuadsOnly)
{
    struct FCase
    {
        INT Style;
        // The same values as the emitter's draw sets for these styles. Styles outside the known
        // range, 9 and -2, still write ALPHA_1, with 0.
        QWORD Alpha;
    } Cases[] = {{0, 0x00}, {1, 0x44}, {3, 0x68 | (QWORD)0x40 << 32}, {5, 0x62 | (QWORD)0x40 << 32},
                 {6, 0x68 | (QWORD)0x80 << 32}, {9, 0x00}, {-2, 0x00}};
    for (INT i = 0; i < 6; i++)
        Stream.Add(0.1f * i, 0, 2, FColor(200, 100, 50, 250));
    for (const FCase& C : Cases)
    {
        FlushDMA(1, 0);
        RI->DrawPrimitive(EPrimitiveType(3), 0, 1, C.Style, 5);
        const auto Regs = Immediate();
        // ALPHA_1, ZBUF_1 and PRIM, then three registers for each of the six vertices of a quad.
        ASSERT_EQ(Regs.size(), 3u + 6 * 3) << C.Style;
        EXPECT_EQ(Regs[0], (std::pair<DWORD, QWORD>{GS_REG_ALPHA_1, C.Alpha})) << C.Style;
        EXPECT_EQ(Regs[1].first, (DWORD)GS_REG_ZBUF_1);
        EXPECT_EQ(Regs[1].second >> 32, 1u); // no depth writes
        EXPECT_EQ(Regs[2], (std::pair<DWORD, QWORD>{GS_REG_PRIM, 0x7B}));
    }
    // Additive styles fade with fog: F = 255 - int(63.5 * 2) = 128.
    SetEnvFog(63.5f, 0.0f, 0.0f);
    FlushDMA(1, 0);
    RI->DrawPrimitive(EPrimitiveType(3), 0, 1, 6, 5);
    const BYTE F = 255 - 127;
    // Entry 3 is the first vertex's RGBAQ. Integer division turns 200, 100, 50 into 100, 50, 25 at
    // F = 128.
    EXPECT_EQ(Immediate()[3].second & 0xFFFFFF, (QWORD)(200 * F / 255) | (QWORD)(100 * F / 255) << 8 |
                                                     (QWORD)(50 * F / 255) << 16);
    SetEnvFog(0.0f, 0.0f, 0.0f);

    // Behind the camera: a quad goes to the helper (one environment, two
    // triangles), a line is dropped.
    Stream.Vertices(1).P[2] = -1.0f;
    FlushDMA(1, 0);
    // The counts cover the whole chain, so the environment packets are compared with the number
    // before these draws.
    const INT Env = HelperPackets(HELPER_ENTRY_ENV);
    RI->DrawPrimitive(EPrimitiveType(4), 0, 1, 0, 1);
    // The dropped line still writes its three state registers, but no vertices.
    EXPECT_EQ(Immediate().size(), 3u);
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_ENV), Env);
    RI->DrawPrimitive(EPrimitiveType(3), 0, 1, 0, 5);
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_ENV), Env + 1);
    // Vertex 1 belongs to the first of the quad's two triangles, yet both go to the helper: the
    // choice is made for the quad as a whole.
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_TRIANGLE), 2);
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_HELPER);

    Stream.WithColour = false;
    EXPECT_THAT(FatalMessage([&] { RI->DrawPrimitive(EPrimitiveType(3), 0, 1, 0, 5); }),
                HasSubstr("no color in particle"));
}

TEST_F(PrimitiveTest, TheHelperDrawsATriangleWhereTheDirectPathDoes)
{
    // Three different depths, so that Q differs from corner to corner and a mistake in the
    // perspective would show.
    AddScreen(100, 120, 2, 0.1f, 0.2f);
    AddScreen(300, 140, 3, 0.9f, 0.3f);
    AddScreen(180, 320, 2.5f, 0.4f, 0.8f);
    RI->DrawPrimitive(PT_TriangleList, 0, 1, 0, 2);
    // A copy, because the second DrawTraced traces anew.
    const std::vector<FGsTraceEntry> Direct = DrawTraced();
    ASSERT_EQ(Direct.size(), 1u);

    // The program must be in place and its environment sent before the triangle that uses them.
    RI->UseVU1Program(VU1_PROGRAM_HELPER);
    rendererUploadEnv2(SavedLocalToWorld, 0);
    const INT Colour[4] = {128, 128, 128, 64};
    const FPrimTestVertex* V = &Stream.Vertices(0);
    rendererTexturedTriangle(V[0].P, V[1].P, V[2].P, Colour, V[0].UV[0], V[0].UV[1], V[1].UV[0], V[1].UV[1],
                             V[2].UV[0], V[2].UV[1]);
    const std::vector<FGsTraceEntry> Helped = DrawTraced();
    ASSERT_EQ(Helped.size(), 1u);
    for (INT i = 0; i < 3; i++)
    {
        // Positions may differ by one unit and S, T and Q by one part in ten thousand, as the two
        // paths do their own arithmetic. Colour is not compared; the helper is given another
        // alpha.
        const FGsVertex &A = Direct[0].V[i], &B = Helped[0].V[i];
        EXPECT_NEAR(A.X, B.X, 1) << i;
        EXPECT_NEAR(A.Y, B.Y, 1) << i;
        EXPECT_NEAR((double)A.Z, (double)B.Z, 1) << i;
        EXPECT_NEAR(A.S, B.S, 1e-4f * std::fabs(A.S)) << i;
        EXPECT_NEAR(A.T, B.T, 1e-4f * std::fabs(A.T)) << i;
        EXPECT_NEAR(A.Q, B.Q, 1e-4f * std::fabs(A.Q)) << i;
    }
}

TEST_F(PrimitiveTest, ATextureOnAFanMatchesItsGoldenPicture)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
    T->Format = TEXF_P8;
    T->Init(64, 64);
    BYTE* Texels = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 64; y++)
        for (INT x = 0; x < 64; x++)
            Texels[y * 64 + x] = (BYTE)(((x / 8 + y / 8) & 1) ? x * 4 : 255 - y * 4);
    T->Palette = ConstructObject<UPalette>(UPalette::StaticClass());
    // The third channel wraps at 256: entry 37 gives 259, stored as 3. Neighbouring entries thus
    // differ clearly, and a wrong palette order is visible.
    for (INT i = 0; i < 256; i++)
        T->Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)(255 - i), (BYTE)(i * 7), 255));

    RI->SetMaterial(T, nullptr, nullptr);
    // Makes sure the texture was taken into slot 0 before a picture is drawn with it.
    ASSERT_NE(SavedTextureInfo[0], nullptr);
    // A four-cornered fan with unequal depths, so the texture has to be corrected for perspective.
    // The corners stay inside the 128 by 128 pixels that are compared.
    AddScreen(16, 16, 2, 0, 0);
    AddScreen(112, 24, 3, 1, 0);
    AddScreen(104, 112, 2, 1, 1);
    AddScreen(20, 100, 2.5f, 0, 1);
    RI->DrawPrimitive(PT_TriangleFan, 0, 2, 0, 3);
    EXPECT_EQ(DrawTraced().size(), 2u);
    ExpectGoldenPicture("tests/ps2render/golden", "psmt8_fan", RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 128,
                        128);
}
} // namespace

TEST_F(PrimitiveTest, ADepthOnlyBlendKeepsTheFramesColourAndWritesDepth)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
    T->Format = TEXF_RGBA8;
    T->Init(8, 8);
    std::memset(T->Mips(0).DataArray.GetData(), 0xFF, 8 * 8 * 4);
    UFinalBlend* Blend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
    Blend->Material = T;
    Blend->bZWrite = Blend->bZTest = 1;
    // Pixel (60, 60) lies inside the square from 16 to 112 that both draws cover.
    const auto Colour = [this] { return GsHostReadPixel(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 60, 60); };
    const auto Depth = [this] { return GsReadPixel(RI->DepthPsm, RI->DepthBase * 32u, (DWORD)RI->Width / 64, 60, 60); };
    AddScreen(16, 16, 2);
    AddScreen(112, 16, 2);
    AddScreen(112, 112, 2);
    AddScreen(16, 112, 2);
    // No colour: the frame as it was, the square's depth in the depth buffer.
    const DWORD Frame = Colour(), Cleared = Depth();
    Blend->FrameBufferBlending = 7;
    RI->SetMaterial(Blend, nullptr, nullptr);
    RI->DrawPrimitive(PT_TriangleFan, 0, 2, 0, 3);
    DrawTraced();
    EXPECT_EQ(Colour(), Frame);
    const DWORD Written = Depth();
    EXPECT_NE(Written, Cleared);
    // Drawn over it without blending, nearer, the square paints.
    Stream.Vertices.Empty();
    // Nearer means a larger stored depth: 33553920 / 1.5 >> 4 = 1398080 against 1048560 at depth
    // 2. The second square therefore passes the depth test against what the first one wrote.
    for (const auto& [X, Y] : {std::pair(16.0f, 16.0f), {112.0f, 16.0f}, {112.0f, 112.0f}, {16.0f, 112.0f}})
        AddScreen(X, Y, 1.5f);
    // The blending is changed first and the material set again after it, so that the draw picks up
    // the new mode.
    Blend->FrameBufferBlending = 0;
    RI->SetMaterial(Blend, nullptr, nullptr);
    RI->DrawPrimitive(PT_TriangleFan, 0, 2, 0, 3);
    DrawTraced();
    EXPECT_NE(Colour(), Frame);
}

// A beam of two sheets reaches the GS with each of its triangles once: its
// draws count its segments in quads of six indices, as the device reads
// particle primitives.
TEST_F(PrimitiveTest, ABeamSendsEachOfItsTrianglesOnce)
{
    AEmitter* Owner = ConstructObject<AEmitter>(AEmitter::StaticClass());
    Owner->Location = FVector(-100, 0, 400);
    Owner->ParticleMaterial = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass());
    UBeamEmitter* Beam = ConstructObject<UBeamEmitter>(UBeamEmitter::StaticClass());
    Beam->MaxParticles = 2;
    Beam->CoarsePointCount = 2;
    // Four points along a beam make the three segments counted at the end.
    Beam->FinePointCount = 4;
    Beam->SheetCount = 2;
    Beam->BranchEmitter = -1;
    Beam->Lifetime = {2.0f, 2.0f};
    Beam->StartSizeRange = {{8, 8}, {8, 8}, {8, 8}};
    Beam->UTiling = Beam->VTiling = 1.0f;
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass());
    Texture->Format = TEXF_RGBA8;
    Texture->Init(8, 8);
    std::memset(Texture->Mips(0).DataArray.GetData(), 0x80, 8 * 8 * 4);
    Beam->Texture = Texture;
    Beam->Initialize(2);
    Beam->Owner = Owner;
    // Two beams along X, the second steeper.
    for (INT i = 0; i < 2; i++)
    {
        // The upward speed differs, 0 and 10, so the two beams cover different pixels and their
        // triangles do not fall together in the set.
        Beam->StartVelocityRange = {{50, 50}, {0, 0}, {10.0f * i, 10.0f * i}};
        Beam->SpawnParticle(i, 0.0f, 0, 0, FVector(0, 0, 0));
    }
    // Set by hand, as the loop above spawns the particles directly.
    Beam->ActiveParticles = 2;

    FCameraSceneNode Node(F.Viewport, F.Controller, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f, 0);
    ASSERT_EQ(Beam->RenderParticles(nullptr, &Node, nullptr, RI, 0), 2);
    EXPECT_EQ(HelperPackets(HELPER_ENTRY_TRIANGLE), 0) << "all on screen, none clipped";
    std::set<std::vector<INT>> Triangles;
    INT Drawn = 0;
    for (const FGsTraceEntry& E : DrawTraced())
        if (E.Type == GS_PRIM_TRIANGLE)
        {
            Drawn++;
            std::vector<INT> Corners;
            // A triangle is known by its three corners in the order drawn, so one sent twice the
            // same way gives the same key.
            for (const FGsVertex& V : E.V)
                Corners.insert(Corners.end(), {V.X, V.Y, (INT)V.Z});
            Triangles.insert(Corners);
        }
    // Two beams, two sheets, three segments of two triangles each.
    EXPECT_EQ(Drawn, 2 * 2 * 3 * 2);
    EXPECT_EQ(Triangles.size(), 24u) << "no triangle twice";
}
