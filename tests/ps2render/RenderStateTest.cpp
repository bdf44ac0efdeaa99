// The render interface's state: transforms, the state stack, distance fog
// into the environment blocks, lights, streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/XnVU1Env.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
using ::testing::HasSubstr;

// Drives a render interface through its state calls and reads the results back where they land:
// the saved globals, the four environment blocks and the deferred chain. SetUp resets the device
// state, the DMA buffer and the chain because the tests share them, while the interface is a new
// member object for each test. Chain sizes and byte offsets in the checks therefore count from an
// empty frame.
class RenderStateTest : public ::testing::Test
{
protected:
    FPSX2RenderInterface RI;

    void SetUp() override
    {
        ResetDeviceFrameState();
        ResetDmaBuffer();
        CurrentDeferredRenderer().InitializeFrame();
    }
    // Each block's fog-scale word.
    static std::vector<FLOAT> FogScales()
    {
        // The order is static mesh, BSP, terrain, particles, and the expected vectors follow it.
        return {GetEnvFloat(VU1StaticMeshEnv, ENV_FOG_STATIC_MESH), GetEnvFloat(VU1BSPEnv, ENV_FOG_STATIC_MESH),
                GetEnvFloat(VU1TerrainEnv, ENV_FOG_TERRAIN), GetEnvFloat(VU1ParticlesEnv, ENV_FOG_PARTICLES)};
    }
};

// The elements run from 1 to 16 by rows, so no two are equal and none is zero: a swapped element
// or a lost sign shows up.
FMatrix Counting()
{
    FMatrix M;
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            M.M[r][c] = (FLOAT)(r * 4 + c + 1);
    return M;
}

TEST_F(RenderStateTest, CameraTransformsTurnTheirYAxisDown)
{
    FMatrix M = Counting();
    RI.SetTransform(TT_WorldToCamera, M);
    RI.SetTransform(TT_CameraToScreen, M);
    RI.SetTransform(TT_LocalToWorld, M);
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
        {
            // Points are row vectors, so column 1 produces Y. Element [0][1] is 2 and must be
            // saved as -2 in both camera matrices, but as 2 in the local one.
            const FLOAT Want = c == 1 ? -M.M[r][c] : M.M[r][c];
            EXPECT_EQ(SavedWorldToCamera.M[r][c], Want);
            EXPECT_EQ(SavedCameraToScreen.M[r][c], Want);
            EXPECT_EQ(SavedLocalToWorld.M[r][c], M.M[r][c]);
        }
    FMatrix Other = FMatrix::Identity;
    RI.SetTransform((ETransformType)3, Other);
    // Identity has 0 here, so -2 shows that type 3 left this matrix alone.
    EXPECT_EQ(SavedWorldToCamera.M[0][1], -2.0f);
    EXPECT_EQ(SavedLocalToWorld.M[0][0], 1.0f);
}

TEST_F(RenderStateTest, DistanceFogReachesTheBlocksAndTheGs)
{
    RI.SetDistanceFog(1, 0.0f, 255.0f, FColor(10, 20, 30));
    EXPECT_EQ(RI.FogScale, 1.0f);
    EXPECT_EQ(FogScales(), (std::vector<FLOAT>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(GetEnvFloat(VU1TerrainEnv, ENV_FOG_TERRAIN + 8), 255.0f);
    EXPECT_EQ(GetEnvInt(VU1BSPEnv, ENV_BSP_FOG_COLOUR), 10);
    EXPECT_EQ(GetEnvInt(VU1BSPEnv, ENV_BSP_FOG_COLOUR + 8), 30);
    // FOGCOL went over with the immediate buffer: cnt, DMA tag, GIF tag, A+D.
    ASSERT_EQ(CurrentDeferredRenderer().Total(), 4);
    QWORD Value, Reg;
    // Byte 48 starts the fourth quadword, an A+D pair: the value in the low 8 bytes, the register
    // number in the next 8.
    std::memcpy(&Value, CurrentDeferredRenderer().FirstBlock() + 48, 8);
    std::memcpy(&Reg, CurrentDeferredRenderer().FirstBlock() + 56, 8);
    EXPECT_EQ(Reg, 0x3Du);
    // Red sits in the low byte: 10, 20, 30 pack to 0x1E140A.
    EXPECT_EQ(Value, (QWORD)(10 | 20 << 8 | 30 << 16));

    // A push, fog off, a pop: the scale comes back into the four blocks.
    RI.PushState();
    RI.SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0));
    EXPECT_EQ(FogScales(), (std::vector<FLOAT>{0.0f, 0.0f, 0.0f, 0.0f}));
    RI.PopState();
    EXPECT_EQ(FogScales(), (std::vector<FLOAT>{1.0f, 1.0f, 1.0f, 1.0f}));

    // Off on both sides: the pop rewrites nothing.
    RI.SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0));
    RI.PushState();
    // A marker written behind the interface's back; a pop that stored the scale again would
    // overwrite the 7.
    SetEnvFloat(VU1TerrainEnv, ENV_FOG_TERRAIN, 7.0f);
    RI.PopState();
    EXPECT_EQ(GetEnvFloat(VU1TerrainEnv, ENV_FOG_TERRAIN), 7.0f);

    // In heat vision fog is off and no FOGCOL is sent.
    RI.bHeatVision = 1;
    const INT Total = CurrentDeferredRenderer().Total();
    RI.SetDistanceFog(1, 0.0f, 255.0f, FColor(1, 2, 3));
    EXPECT_EQ(RI.FogScale, 0.0f);
    EXPECT_EQ(FogScales(), (std::vector<FLOAT>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(CurrentDeferredRenderer().Total(), Total);
}

TEST_F(RenderStateTest, StackAndStreamLimitsAreFatal)
{
    FMatrix M = Counting();
    RI.SetTransform(TT_LocalToWorld, M);
    RI.EnableLighting(1, 0, 1, nullptr, 0, FSphere());
    RI.PushState();
    FMatrix I = FMatrix::Identity;
    RI.SetTransform(TT_LocalToWorld, I);
    RI.EnableLighting(0, 0, 0, nullptr, 0, FSphere());
    RI.PopState();
    // Counting ends in 16 where identity has 1, so this value can only come from the pushed
    // matrix.
    EXPECT_EQ(SavedLocalToWorld.M[3][3], 16.0f);
    EXPECT_EQ(RI.LightingEnabled, 1);
    EXPECT_EQ(SavedLightModulate, 1.0f); // not part of the saved state

    // The single push above is already popped, so one more pop has nothing to take.
    EXPECT_THAT(FatalMessage([&] { RI.PopState(); }), HasSubstr("empty"));
    for (INT i = 0; i < RENDER_STATE_STACK; i++)
        RI.PushState();
    EXPECT_THAT(FatalMessage([&] { RI.PushState(); }), HasSubstr("full"));

    FVertexStream* Streams[5] = {};
    EXPECT_EQ(RI.SetVertexStreams((EVertexShader)0, Streams, 4), 0);
    EXPECT_THAT(FatalMessage([&] { RI.SetVertexStreams((EVertexShader)0, Streams, 5); }),
                HasSubstr("Too many vertex streams!"));
}

TEST_F(RenderStateTest, LightsIndexBuffersAndTheViewportFlags)
{
    // Only the address matters: the checks compare pointers, and no light stands behind this one.
    FDynamicLight* L = reinterpret_cast<FDynamicLight*>(&RI);
    RI.SetLight(2, L);
    RI.SetLight(4, L);
    EXPECT_EQ(RI.Lights[2], L);
    RI.SetLight(2, nullptr);
    // Slot 2 was just cleared, so an all-null array also shows that index 4 stored nothing.
    for (FDynamicLight* Slot : RI.Lights)
        EXPECT_EQ(Slot, nullptr);
    FIndexBuffer* Buffer = reinterpret_cast<FIndexBuffer*>(&RI);
    EXPECT_EQ(RI.SetDynamicIndexBuffer(Buffer, 12), 0);
    EXPECT_EQ(SavedIndexBuffer, Buffer);
    EXPECT_EQ(SavedBaseIndex, 12);

    RI.SetViewport(0, 0, 512, 512);
    for (INT Changed : RI.ViewportChanged)
        EXPECT_EQ(Changed, 1);
    // Only the last argument differs between the two clears, and the depth value in the blocks
    // follows it: 65535 * 16 with 1, 65535 * 512 with 0.
    RI.Clear(1, FColor(0, 0, 0), 0, 0.0f, 0, 1);
    EXPECT_EQ(GetEnvFloat(VU1StaticMeshEnv, ENV_DEPTH_STATIC_MESH), 1048560.0f);
    EXPECT_EQ(GetEnvFloat(VU1TerrainEnv, ENV_DEPTH_TERRAIN), 1048560.0f);
    RI.Clear(1, FColor(0, 0, 0), 0, 0.0f, 0, 0);
    EXPECT_EQ(GetEnvFloat(VU1ParticlesEnv, ENV_DEPTH_PARTICLES), 33553920.0f);
}
} // namespace
