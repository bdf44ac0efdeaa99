/*
 * Checks how DrawSprite turns an actor, a material and a camera into render calls. A recorder in
 * place of the real render interface logs the calls as strings and keeps the four quad vertices
 * and the last material, which the tests then compare. Two paths are covered: a quad in the world
 * facing the camera, and a flat 2D tile taken when a texture is drawn with a small DrawScale3D.Z.
 * The fixture's recorder gathers calls over the whole test, so a test that draws more than once
 * must clear the log or look only at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/FSpriteVertexStream.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "world/XnActor.h"

namespace
{
// The world form's calls in order, the quad it hands over and the state of
// the material at the draw; 2D tiles are kept by the ortho recorder.
class FSpriteRecorder : public FOrthoRecorder
{
public:
    std::vector<std::string> Calls;
    // Filled by SetDynamicStream and overwritten by the next quad, so it shows the latest world
    // draw only.
    FSpriteVertex Quad[4] = {};
    UMaterial* Material = nullptr;

    // The returned 7 is an arbitrary marker. It must come back as the First argument of
    // DrawPrimitive ("DrawPrimitive 2 7 2 -1 -1"), which proves that the draw starts where the
    // stream was placed. The base class's own result is dropped for this reason.
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        Calls.push_back("SetDynamicStream " + std::to_string(Shader) + " " + std::to_string(Stream->GetSize()) +
                        " " + std::to_string(Stream->GetStride()));
        // GetStreamData writes the whole stream, so it may only be called when the stream is
        // exactly the four vertices of Quad; a larger one would run past the array.
        if (Stream->GetSize() == sizeof(Quad))
            Stream->GetStreamData(Quad);
        FOrthoRecorder::SetDynamicStream(Shader, Stream);
        return 7;
    }
    void SetTransform(ETransformType Type, FMatrix& M) override
    {
        // A comparison of bytes, not of values: a matrix holding -0 where the identity holds 0 is
        // logged as "other".
        const bool Identity = !memcmp(&M, &FMatrix::Identity, sizeof(FMatrix));
        Calls.push_back("SetTransform " + std::to_string(Type) + (Identity ? " identity" : " other"));
    }
    void EnableLighting(INT A, INT B, INT C, FBaseTexture* Map, INT D, FSphere S) override
    {
        // The three first numbers are joined without spaces, then "-" or "map", then D and the
        // sphere's radius. The arguments 0, 1, 0, no map, 0 and radius 0 give "010-0 0.000000".
        Calls.push_back("EnableLighting " + std::to_string(A) + std::to_string(B) + std::to_string(C) +
                        (Map ? "map" : "-") + std::to_string(D) + " " + std::to_string(S.W));
    }
    INT SetMaterial(UMaterial* InMaterial, FString* Error, UMaterial** ErrorMaterial) override
    {
        Calls.push_back(std::string("SetMaterial") + (Error || ErrorMaterial ? " error" : ""));
        // Kept as a pointer, not as text, so that a test can inspect the blend after the draw has
        // returned.
        Material = InMaterial;
        return FOrthoRecorder::SetMaterial(InMaterial, Error, ErrorMaterial);
    }
    INT SetIndexBuffer(FIndexBuffer* Buffer, INT Base) override
    {
        Calls.push_back(std::string("SetIndexBuffer ") + (Buffer ? "buffer" : "null") + " " + std::to_string(Base));
        return 0;
    }
    void SetCullMode(ECullMode Mode) override { Calls.push_back("SetCullMode " + std::to_string(Mode)); }
    void DrawPrimitive(EPrimitiveType Type, INT First, INT Count, INT Min, INT Max) override
    {
        Calls.push_back("DrawPrimitive " + std::to_string(Type) + " " + std::to_string(First) + " " +
                        std::to_string(Count) + " " + std::to_string(Min) + " " + std::to_string(Max));
    }
};

class SpriteTest : public ::testing::Test
{
protected:
    FSpriteRecorder RI;
    UNullViewport* Viewport = nullptr;
    AActor* Actor = nullptr;

    void SetUp() override
    {
        // Made by the first test that needs it and not freed in TearDown, so later tests in the
        // same process share it.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        Viewport = NewBareObject<UNullViewport>("SpriteViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f; // as a viewport is made
        Actor = NewBareObject<AActor>("SpriteActor");
        // The quad's size is multiplied by these scales, so they start at 1 and a test changes
        // only the one it is about. A Z scale of 1 also keeps a texture on the world path.
        Actor->DrawScale = 1.0f;
        Actor->DrawScale3D = FVector(1, 1, 1);
    }
    void TearDown() override
    {
        appFree(Actor);
        appFree(Viewport);
    }
    // At the origin looking along +X: world Y is screen right, world Z up.
    FCameraSceneNode Camera() { return FCameraSceneNode(Viewport, Actor, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f); }
    UTexture* Texture(INT USize, INT VSize)
    {
        UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
        // The clamps are the tile's texel extents. They equal the size here, so a tile spans the
        // whole texture unless a test lowers them.
        T->USize = T->UClamp = USize;
        T->VSize = T->VClamp = VSize;
        return T;
    }
    void Draw(UMaterial* Material, FVector Location = FVector(100, 0, 0))
    {
        // The node is built anew for each draw, so changes to the viewport or actor made between
        // two draws are seen.
        FCameraSceneNode Node = Camera();
        DrawSprite(Actor, Location, Material, &Node, &RI);
    }
    void ExpectCorner(INT i, FVector Position, FLOAT U, FLOAT V)
    {
        const FSpriteVertex& C = RI.Quad[i];
        EXPECT_NEAR(C.Position.X, Position.X, 1e-3f) << "corner " << i;
        EXPECT_NEAR(C.Position.Y, Position.Y, 1e-3f) << "corner " << i;
        EXPECT_NEAR(C.Position.Z, Position.Z, 1e-3f) << "corner " << i;
        // Texture coordinates are exactly 0 or 1 and need no tolerance, unlike the positions,
        // which come out of camera arithmetic.
        EXPECT_EQ(C.U, U) << "corner " << i;
        EXPECT_EQ(C.V, V) << "corner " << i;
        EXPECT_EQ(C.Color, FColor(255, 255, 255, 255)) << "corner " << i;
    }
};
} // namespace

TEST_F(SpriteTest, LevelNodeMatrixAgreesWithTheCameraAndGivesPixelAxes)
{
    // An offset and turned camera, so that a swapped axis or a missing translation in the matrix
    // can't go unnoticed as it could at the origin.
    const FCameraSceneNode Node(Viewport, Actor, FVector(10, 20, 30), FRotator(1000, 9000, 0), 90.0f);
    const FVector Point(400, 150, -60);
    const FPlane Projected = Node.Project(Point);
    const FPlane S = Node.WorldToScreen.TransformFPlane(FPlane(Point.X, Point.Y, Point.Z, 1.0f));
    EXPECT_NEAR(S.X / S.W, Projected.X, 1e-4f);
    EXPECT_NEAR(S.Y / S.W, Projected.Y, 1e-4f);
    EXPECT_NEAR(S.W, Projected.W, 1e-2f);
    // Depth is 0 at W = 1, the near plane, and approaches 1.0000781 with distance, passing 1 at a
    // W of about 12,800.
    EXPECT_NEAR(S.Z / S.W, 1.0000781f * (1.0f - 1.0f / S.W), 1e-5f);

    // One pixel at the near plane: tan(45) * 2 / 640 along the view's right.
    const FCameraSceneNode Ahead = Camera();
    EXPECT_NEAR(Ahead.CameraX.X, 0.0f, 1e-6f);
    EXPECT_NEAR(Ahead.CameraX.Y, 2.0f / 640.0f, 1e-6f);
    // The factor 0.75 is 480 / 640, so this step is also 0.003125, the same as CameraX: pixels are
    // square.
    EXPECT_NEAR(Ahead.CameraY.Z, 2.0f * 0.75f / 480.0f, 1e-6f);
}

TEST_F(SpriteTest, WorldQuadIsSizedByTheWidthAndTheDrawScales)
{
    UTexture* T = Texture(64, 32);
    const FVector P(100, 0, 0);
    // Half sizes are half the width times the scales: X of DrawScale3D widens, Y heightens and
    // DrawScale does both. With width 64 and Y 0.5, HalfH is 64 x 0.5 / 2 = 16. No two
    // neighbouring cases share both sizes, so a quad left over from the previous draw would fail.
    struct FCase
    {
        FLOAT DrawScale;
        FVector Scale3D;
        FLOAT HalfW, HalfH;
    } Cases[] = {
        {1.0f, FVector(1, 1, 1), 32, 32}, // the height is the width too
        {1.0f, FVector(2, 1, 1), 64, 32},
        {2.0f, FVector(1, 1, 1), 64, 64},
        {1.0f, FVector(1, 0.5f, 1), 32, 16},
    };
    for (const FCase& C : Cases)
    {
        Actor->DrawScale = C.DrawScale;
        Actor->DrawScale3D = C.Scale3D;
        Draw(T, P);
        // Screen right is world +Y, screen up world +Z.
        ExpectCorner(0, P + FVector(0, -C.HalfW, C.HalfH), 0, 0);
        // Corners run clockwise on screen from the top left, with V growing downward.
        ExpectCorner(1, P + FVector(0, C.HalfW, C.HalfH), 1, 0);
        ExpectCorner(2, P + FVector(0, C.HalfW, -C.HalfH), 1, 1);
        ExpectCorner(3, P + FVector(0, -C.HalfW, -C.HalfH), 0, 1);
    }
}

TEST_F(SpriteTest, WorldFormCallsInOrder)
{
    UTexture* T = Texture(16, 16);
    Draw(T);
    // The stream is 4 vertices of 32 bytes, 128 in all, drawn as 2 primitives from index 7 without
    // an index buffer. The cull mode is set to 2 just before the draw and to 0 after it, so the 2
    // does not stay on for what is drawn next.
    const std::vector<std::string> Expected = {
        "SetDynamicStream 0 128 32", "SetTransform 0 identity", "EnableLighting 010-0 0.000000",
        "SetMaterial",               "SetIndexBuffer null 0",   "SetCullMode 2",
        "DrawPrimitive 2 7 2 -1 -1", "SetCullMode 0",
    };
    EXPECT_EQ(RI.Calls, Expected);
    UFinalBlend* Blend = Cast<UFinalBlend>(RI.Material);
    ASSERT_TRUE(Blend);
    EXPECT_EQ(Blend->Material, T);
    EXPECT_TRUE(Blend->bRunTime);

    FSpriteVertexStream Stream;
    FVertexComponent Components[3];
    // Fatal on a mismatch, because the third component is read below and would otherwise be unset.
    ASSERT_EQ(Stream.GetComponents(Components), 3);
    EXPECT_EQ(Components[2].Type, 2);
    EXPECT_EQ(Components[2].Function, 4);
    // The low byte is the same tag for this kind of stream, while the whole id differs between two
    // instances, so one stream's cached data is not taken for another's.
    EXPECT_EQ(Stream.GetCacheId() & 0xFF, 0xE1u);
    EXPECT_NE(Stream.GetCacheId(), FSpriteVertexStream().GetCacheId());
}

TEST_F(SpriteTest, TextureBlendFollowsFlagsThenStyle)
{
    // Inputs first, then the expected blend. The alpha flag changes style 3 from blending 4 to 2,
    // and in these cases depth is written only where the blending is 0. The depth test stays on
    // throughout.
    struct FCase
    {
        bool Masked, Alpha;
        BYTE Style;
        BYTE Blending, ZWrite;
    } Cases[] = {
        {true, true, 3, 0, 1}, // masked wins over the alpha channel and the style
        {false, false, 2, 0, 1},
        {false, true, 3, 2, 0},
        {false, false, 3, 4, 0},
        {false, false, 4, 1, 0},
        {false, false, 1, 0, 1}, // neither flag nor a blending style: solid
    };
    for (const FCase& C : Cases)
    {
        UTexture* T = Texture(16, 16);
        T->bMaskedAlpha = C.Masked;
        T->bAlphaTexture = C.Alpha;
        Actor->Style = C.Style;
        Draw(T);
        UFinalBlend* Blend = Cast<UFinalBlend>(RI.Material);
        ASSERT_TRUE(Blend);
        // The cast makes a failure print the style as a number; a BYTE would be printed as a
        // character.
        EXPECT_EQ(Blend->FrameBufferBlending, C.Blending) << (INT)C.Style;
        EXPECT_EQ(Blend->bZWrite, C.ZWrite) << (INT)C.Style;
        EXPECT_EQ(Blend->bZTest, 1) << (INT)C.Style;
    }
}

TEST_F(SpriteTest, OtherMaterialsPassUnchangedAndNullDrawsNothing)
{
    // Style 3 leaves the blend with T and blending 4. The later draw uses style 2, which would
    // write blending 0, so the old values still being there shows that the shader did not go
    // through the blend.
    Actor->Style = 3;
    UTexture* T = Texture(16, 16);
    Draw(T);
    UFinalBlend* Blend = Cast<UFinalBlend>(RI.Material);
    ASSERT_TRUE(Blend);

    UShader* Shader = ConstructObject<UShader>(UShader::StaticClass());
    Actor->Style = 2;
    Actor->DrawScale3D = FVector(1, 1, 0.5f); // the 2D form is for textures only
    Draw(Shader);
    EXPECT_EQ(RI.Material, Shader);
    // The world form ends with this call, so it ran to its end although the Z scale is 0.5.
    EXPECT_EQ(RI.Calls.back(), "SetCullMode 0");
    EXPECT_EQ(Blend->Material, T);
    EXPECT_EQ(Blend->FrameBufferBlending, 4);

    RI.Calls.clear();
    Draw(nullptr);
    EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(SpriteTest, FlattenedTextureIsOneTileOfItsSizeAtTheGroundPoint)
{
    UTexture* T = Texture(64, 32);
    T->UClamp = 48; // the tile extents, not the size, give the texels
    Actor->DrawScale = 3.0f; // no draw scale applies
    Actor->DrawScale3D = FVector(2, 2, 0.5f);
    // The point used is (100, 0, 0), straight ahead of the camera. The height of 50 or the
    // location argument below would each move the tile off the centre.
    Actor->Location = FVector(100, 0, 50);
    // The location argument is not used: the actor's X and Y with Z 0 are.
    Draw(T, FVector(500, 300, 200));
    for (const std::string& Call : RI.Calls)
        EXPECT_EQ(Call.find("Cull"), std::string::npos) << Call; // no world quad
    const auto Tiles = RI.Tiles();
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_EQ(RI.Batches[0].Material, Cast<UFinalBlend>(RI.Material));
    // Straight ahead: the centre pixel (320.5, 240.5).
    EXPECT_FLOAT_EQ(Tiles[0].first.X, 320.5f - 32);
    // The tile is 64 by 32 pixels about the centre, from 224.5 to 256.5 in Y, in spite of the
    // scales of 3 and 2. Only the texel extent follows UClamp, which is why U ends at 48.
    EXPECT_FLOAT_EQ(Tiles[0].first.Y, 240.5f - 16);
    EXPECT_FLOAT_EQ(Tiles[0].second.X, 320.5f + 32);
    EXPECT_FLOAT_EQ(Tiles[0].second.Y, 240.5f + 16);
    EXPECT_FLOAT_EQ(Tiles[0].first.U, 0);
    EXPECT_FLOAT_EQ(Tiles[0].second.U, 48);
    EXPECT_FLOAT_EQ(Tiles[0].second.V, 32);
}
