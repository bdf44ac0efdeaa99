/*
 * Checks how FLineBatcher turns shapes into pairs of vertices and how it sends them to the
 * renderer. FLineRecorder stands in for the render interface: it writes each call down as text and
 * samples the state a draw would see. A batcher flushes when it is told to or when it is
 * destroyed, so several tests close a scope first and then read the recorder. FTempLineBatcher
 * collects lines and boxes and draws them together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "render/util/FLineBatcher.h"

namespace
{
// The calls of a flush, in order, with what the draw sees.
class FLineRecorder : public FRenderInterface
{
public:
    std::vector<std::string> Calls;
    // The last material set. DrawPrimitive reads its depth test, and a test compares it between
    // flushes.
    UMaterial* Material = nullptr;
    // Stays -1 until a draw happens, which keeps "not drawn" apart from a flag that was 0.
    INT Flag6DuringDraw = -1;
    INT ZTestDuringDraw = -1;
    INT VerticesDrawn = 0;

    INT SetDynamicStream(EVertexShader, FVertexStream* Stream) override
    {
        Calls.push_back("SetDynamicStream");
        VerticesDrawn = Stream->GetSize() / Stream->GetStride();
        return 0;
    }
    void EnableLighting(INT A, INT B, INT C, FBaseTexture* Map, INT D, FSphere S) override
    {
        // The first three numbers are written without gaps, followed by "map" or "-", the fourth
        // number and the sphere's W. So "010-0 0.000000" means 0, 1, 0, no map, 0 and a W of zero.
        Calls.push_back("EnableLighting " + std::to_string(A) + std::to_string(B) + std::to_string(C) +
                        (Map ? "map" : "-") + std::to_string(D) + " " + std::to_string(S.W));
    }
    INT SetMaterial(UMaterial* InMaterial, FString*, UMaterial**) override
    {
        Calls.push_back("SetMaterial");
        Material = InMaterial;
        return 1;
    }
    INT SetIndexBuffer(FIndexBuffer* Buffer, INT Base) override
    {
        Calls.push_back(std::string("SetIndexBuffer ") + (Buffer ? "buffer" : "null") + " " + std::to_string(Base));
        return 0;
    }
    void SetZBias(INT Bias) override { Calls.push_back("SetZBias " + std::to_string(Bias)); }
    void DrawPrimitive(EPrimitiveType Type, INT First, INT Count, INT Min, INT Max) override
    {
        Calls.push_back("DrawPrimitive " + std::to_string(Type) + " " + std::to_string(First) + " " +
                        std::to_string(Count) + " " + std::to_string(Min) + " " + std::to_string(Max));
        // Both values have to be taken during the draw: the flag is clear again after the flush,
        // and the material is shared with later batchers that change its depth test.
        Flag6DuringDraw = bEffectFlag6;
        // The cast needs SetMaterial to have come first with a UFinalBlend, which the order of
        // calls in a flush provides.
        ZTestDuringDraw = ((UFinalBlend*)Material)->bZTest;
    }
};

class LineBatcherTest : public ::testing::Test
{
protected:
    FLineRecorder RI;
    void SetUp() override
    {
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    }
};
} // namespace

TEST_F(LineBatcherTest, ShapesAddTheirSegments)
{
    FLineBatcher Batcher(&RI);
    const FColor C(1, 2, 3, 4);
    const FVector O(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // Two vertices make a segment. A box has 12 edges, so 24; a cylinder has 3 lines per side, so
    // 8 * 3 * 2 = 48; a sphere draws two circles per step, so 8 * 2 * 8 * 2 = 256; an arrow is 5
    // lines. Side counts of zero or less add nothing.
    struct FCase
    {
        const char* Name;
        std::function<void()> Add;
        INT Vertices;
    } Cases[] = {
        {"box", [&] { Batcher.DrawBox(FBox(FVector(0, 0, 0), FVector(1, 2, 3)), C); }, 24},
        {"circle 16", [&] { Batcher.DrawCircle(O, X, Y, C, 5, 16); }, 32},
        {"circle 0", [&] { Batcher.DrawCircle(O, X, Y, C, 5, 0); }, 0},
        {"cylinder 8", [&] { Batcher.DrawCylinder(&RI, O, X, Y, Z, C, 5, 2, 8); }, 48},
        {"sphere 8", [&] { Batcher.DrawSphere(O, C, 5, 8); }, 256},
        {"sphere -1", [&] { Batcher.DrawSphere(O, C, 5, -1); }, 0},
        {"arrow", [&] { Batcher.DrawDirectionalArrow(O, FRotator(0, 16384, 0), C, 1); }, 10},
    };
    for (const FCase& Case : Cases)
    {
        // Emptied before each shape rather than after it, so the arrow, being last, is still there
        // for the checks after the loop.
        Batcher.Vertices.Empty();
        Case.Add();
        EXPECT_EQ(Batcher.Vertices.Num(), Case.Vertices) << Case.Name;
    }
    // The arrow turned a quarter to +Y: its tip 48 along Y, its first line back
    // to the start.
    EXPECT_NEAR(Batcher.Vertices(0).Position.Y, 48, 1e-3);
    EXPECT_NEAR(Batcher.Vertices(0).Position.X, 0, 1e-3);
    EXPECT_EQ(Batcher.Vertices(1).Position, O);
    EXPECT_EQ(Batcher.Vertices(1).Color, C);
    // A circle closes on its first point; the box's first edge runs along Z.
    Batcher.Vertices.Empty();
    Batcher.DrawCircle(FVector(10, 0, 0), X, Y, C, 5, 16);
    // Vertex 31 is the end of the 16th segment, back at angle zero: 10 + 5 = 15 along X.
    EXPECT_NEAR(Batcher.Vertices(31).Position.X, 15, 1e-4);
    EXPECT_NEAR(Batcher.Vertices(31).Position.Y, 0, 1e-4);
    Batcher.Vertices.Empty();
    Batcher.DrawBox(FBox(FVector(0, 0, 0), FVector(1, 2, 3)), C);
    EXPECT_EQ(Batcher.Vertices(0).Position, FVector(0, 0, 0));
    EXPECT_EQ(Batcher.Vertices(1).Position, FVector(0, 0, 3));
    Batcher.Vertices.Empty();
    // A 3-sided sphere steps 21845: its second family's second circle starts
    // on the axis (-sin a, cos a, 0).
    Batcher.DrawSphere(O, C, 1, 3);
    // A circle of 3 sides takes 6 vertices and the two families alternate, so circle 3 is the
    // second of the second family and starts at vertex 18.
    const FVector First = Batcher.Vertices(3 * 2 * 2 + 3 * 2).Position; // circle 3, vertex 0
    EXPECT_NEAR(First.X, -std::sin(21845 * 6.2831853 / 65536), 2e-3);
    EXPECT_NEAR(First.Y, std::cos(21845 * 6.2831853 / 65536), 2e-3);
    // Leaves nothing for the destructor to flush.
    Batcher.Vertices.Empty();
}

TEST_F(LineBatcherTest, FlushDrawsOneLineListInOrder)
{
    {
        // Destroying a batcher without lines must not touch the renderer at all.
        FLineBatcher Empty(&RI);
    }
    EXPECT_TRUE(RI.Calls.empty());
    {
        FLineBatcher Batcher(&RI, 1, 1);
        for (INT i = 0; i < 5; i++)
            Batcher.DrawLine(FVector(0, 0, 0), FVector((FLOAT)i, 0, 0), FColor(255, 0, 0, 255));
        EXPECT_EQ(Batcher.GetStride(), 32);
        // 5 lines * 2 vertices * 32 bytes = 320.
        EXPECT_EQ(Batcher.GetSize(), 320);
    }
    // The draw itself happened when the scope closed. Its numbers are the primitive type, first
    // index 0, 5 lines, and the vertex range 0 to 9.
    EXPECT_EQ(RI.Calls, (std::vector<std::string>{"SetDynamicStream", "EnableLighting 010-0 0.000000", "SetMaterial",
                                                  "SetIndexBuffer null 0", "SetZBias 1",
                                                  "DrawPrimitive 4 0 5 0 9"}));
    EXPECT_EQ(RI.VerticesDrawn, 10);
    EXPECT_EQ(RI.Flag6DuringDraw, 1);
    EXPECT_FALSE(RI.bEffectFlag6);
    EXPECT_EQ(RI.ZTestDuringDraw, 1);
    UFinalBlend* Line = Cast<UFinalBlend>(RI.Material);
    ASSERT_NE(Line, nullptr);
    EXPECT_EQ(Line->FrameBufferBlending, 0);

    // ZTest 0 clears the material's depth test; a later 1 sets it again.
    for (INT ZTest : {0, 1})
    {
        // Both rounds share one material, so the value left by the first would leak into the
        // second if the batcher set its depth test just once.
        FLineBatcher Batcher(&RI, ZTest, 0);
        Batcher.DrawLine(FVector(0, 0, 0), FVector(1, 0, 0), FColor(0, 0, 0, 0));
        // Flushing by hand empties the vertices, so the destructor has nothing left to draw a
        // second time.
        Batcher.Flush();
        EXPECT_EQ(RI.ZTestDuringDraw, ZTest);
        EXPECT_EQ(RI.Material, Line) << "the same material until a collection";
        EXPECT_EQ(Batcher.Vertices.Num(), 0);
    }
}

TEST_F(LineBatcherTest, TempBatcherDrawsLinesAndBoxesInOneCall)
{
    FTempLineBatcher Temp;
    Temp.AddLine(FVector(0, 0, 0), FVector(1, 0, 0), FColor(1, 1, 1, 1));
    Temp.AddLine(FVector(0, 0, 0), FVector(0, 1, 0), FColor(1, 1, 1, 1));
    Temp.AddBox(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), FColor(2, 2, 2, 2));
    Temp.Render(&RI, 1);
    // 2 lines and the 12 edges of the box make 14 segments, hence 28 vertices numbered 0 to 27.
    EXPECT_EQ(RI.Calls.back(), "DrawPrimitive 4 0 14 0 27");
    EXPECT_EQ(std::count_if(RI.Calls.begin(), RI.Calls.end(),
                            [](const std::string& S) { return S.rfind("DrawPrimitive", 0) == 0; }),
              1);
    // Rendering also empties the collected lines and boxes, so a second render would not repeat
    // them.
    EXPECT_EQ(Temp.StartPoints.Num() + Temp.EndPoints.Num() + Temp.LineColors.Num() + Temp.Boxes.Num() +
                  Temp.BoxColors.Num(),
              0);
}
