/*
 * Checks the canvas where it works through a camera or talks to the render interface itself:
 * turning world points into pixels, drawing lines in space, switching alpha writes and drawing
 * portals. Natives run through RunCanvasNative, and what they send arrives by way of the viewport
 * at FSceneRecorder, which logs calls as text and keeps line vertices. The viewport's size and
 * scale feed the projection, so a test may change them between two questions to the same canvas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "materials/XnCanvas.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// The recorder with the output mask's four switches and the lines drawn.
class FSceneRecorder : public FRecordingRenderInterface
{
public:
    std::vector<FLineVertex> Lines;
    void SetOutputMask(INT R, INT G, INT B, INT A) override { Record("SetOutputMask(%d, %d, %d, %d)", R, G, B, A); }
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        // Picks line batchers out of the streams passing through and copies their vertices at
        // once, so Lines doesn't depend on how long the batcher lives. Successive batches add up.
        if (FLineBatcher* Batch = dynamic_cast<FLineBatcher*>(Stream))
            Lines.insert(Lines.end(), Batch->Vertices.begin(), Batch->Vertices.end());
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
};

void RunCanvasNative(UCanvas* Canvas, void (UCanvas::*Exec)(FFrame&, void*), FScriptAssembler& A)
{
    // Closes the stream as the natives expect, leaving one byte unread for the check below. This
    // changes the assembler, so each call needs a fresh one.
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(Canvas);
    // The frame gets no locals and the native no place for a result, so this helper suits natives
    // without out arguments or a return value.
    Stack.Code = A.Code.data();
    (Canvas->*Exec)(Stack, nullptr);
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
}

FScriptAssembler& Vector(FScriptAssembler& A, FVector V)
{
    return A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
}

// A canvas on a 640 x 480 viewport without a level.
class CanvasSceneTest : public ::testing::Test
{
protected:
    FSceneRecorder RI;
    UNullViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;

    void SetUp() override
    {
        Viewport = NewBareObject<UNullViewport>("SceneViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f;
        Viewport->RI = &RI;
        Canvas = Make<UCanvas>();
        Canvas->Viewport = Viewport;
        Canvas->Update();
    }
    void TearDown() override { appFree(Viewport); }
};
} // namespace

TEST_F(CanvasSceneTest, ScreenCoordinatesOfPointsAheadBesideAndBehind)
{
    // Looking along +X from the origin with a 90 degree view.
    struct FCase
    {
        FVector Point;
        INT Expected;
    } Cases[] = {
        {FVector(100, 0, 0), 1},    // straight ahead: the middle
        {FVector(100, 50, 20), 1},  // right of and above the middle
        {FVector(100, 300, 0), 0},  // beyond the right edge
        {FVector(-100, 0, 0), 0},   // behind the eye
        {FVector(-100, 50, 0), 0},
    };
    for (const FCase& C : Cases)
    {
        // Whatever the virtual size was, it is off afterwards.
        Canvas->UseVirtualSize(1, 320, 240);
        FLOAT X = -1e6f, Y = -1e6f;
        EXPECT_EQ(Canvas->GetScreenCoordinate(Viewport, &X, &Y, C.Point, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f),
                  C.Expected)
            << C.Point.X << " " << C.Point.Y;
        EXPECT_NE(X, -1e6f) << "written whatever the answer";
        EXPECT_NE(Y, -1e6f);
        // The virtual size of 320 x 240 had set the stretch to 2, so a 1 here shows that the
        // question itself switched it off.
        EXPECT_FLOAT_EQ(Canvas->StretchX, 1.0f);
        EXPECT_FLOAT_EQ(Canvas->StretchY, 1.0f);
        if (C.Point.Y == 0 && C.Point.X > 0)
        {
            EXPECT_NEAR(X, 320, 1);
            EXPECT_NEAR(Y, 240, 1);
        }
        // The condition on X keeps out the point behind the eye, which has the same Y. At 90
        // degrees the edge lies where Y equals X, so 50 / 100 lands half of 320 right of the
        // middle.
        if (C.Point.Y == 50 && C.Point.X > 0)
        {
            EXPECT_NEAR(X, 320 + 320 * 0.5f, 1) << "half way to the edge at 45 degrees";
            EXPECT_LT(Y, 240) << "up is up the screen";
        }
    }
}

TEST_F(CanvasSceneTest, ScreenCoordinatesFollowEveryChangeOfTheView)
{
    // One canvas asked in turn from views differing in one input each (and
    // back again) answers as a camera node and a batcher built afresh.
    struct FView
    {
        FVector Location;
        // In units of 65536 to a full turn, so 2048 is 11.25 degrees.
        FRotator Rotation;
        FLOAT FOV;
        INT SizeX, SizeY;
        FLOAT Scale;
    } Views[] = {
        {FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f, 640, 480, 1.0f},
        {FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f, 640, 480, 1.0f},  // the same again
        {FVector(10, -5, 3), FRotator(0, 0, 0), 90.0f, 640, 480, 1.0f}, // moved
        {FVector(10, -5, 3), FRotator(0, 2048, 0), 90.0f, 640, 480, 1.0f}, // turned
        {FVector(10, -5, 3), FRotator(0, 2048, 0), 60.0f, 640, 480, 1.0f}, // zoomed
        {FVector(10, -5, 3), FRotator(0, 2048, 0), 60.0f, 512, 448, 1.0f}, // another viewport size
        {FVector(10, -5, 3), FRotator(0, 2048, 0), 60.0f, 512, 448, 1.5f}, // another scale
        {FVector(-0.0f, 0, 0), FRotator(0, 0, 0), 90.0f, 640, 480, 1.0f}, // back, the eye at -0
        {FVector(0, 0, 0), FRotator(0, 0, 0), 200.0f, 640, 480, 1.0f},  // no projection: counts as 90
    };
    const FVector Point(300, 40, 25);
    // The canvas lives through the whole loop, so anything it remembers from one view must be
    // dropped when the next differs. The repeated first row checks that an unchanged view gives
    // the same answer.
    for (const FView& V : Views)
    {
        Viewport->SizeX = V.SizeX;
        Viewport->SizeY = V.SizeY;
        Viewport->ScaleX = Viewport->ScaleY = V.Scale;
        FLOAT X = 0, Y = 0;
        const INT bOnScreen = Canvas->GetScreenCoordinate(Viewport, &X, &Y, Point, V.Location, V.Rotation, V.FOV);
        // Built after the viewport has taken this row's size and scale, so both sides start from
        // the same inputs.
        FCameraSceneNode Node(Viewport, nullptr, V.Location, V.Rotation, V.FOV);
        FCanvasUtil Util(Viewport, nullptr);
        const FPlane P = Node.Project(Point);
        // W is passed as 1, so the projected point's own W has no part in the step to pixels.
        const FPlane S = Util.ClipToPixel.TransformFPlane(FPlane(P.X, P.Y, P.Z, 1.0f));
        // Compared exactly, without a tolerance: the canvas must reach the same floats as the
        // fresh objects.
        EXPECT_EQ(X, S.X) << V.SizeX << " " << V.FOV;
        EXPECT_EQ(Y, S.Y) << V.SizeX << " " << V.FOV;
        // The bounds are strict, so a point right on an edge of the viewport or of the depth range
        // counts as off the screen.
        EXPECT_EQ(bOnScreen, S.X > 0 && S.X < V.SizeX && S.Y > 0 && S.Y < V.SizeY && P.Z > 0 && P.Z < 1);
    }
}

TEST_F(CanvasSceneTest, LinesAlphaWritesAndPortals)
{
    FScriptAssembler A;
    Vector(A, FVector(1, 2, 3));
    Vector(A, FVector(4, 5, 6));
    // Blue sits in the lowest byte, then green, red and alpha, so 10, 20, 30, 40 come out as
    // FColor(30, 20, 10, 40).
    A.IntConst((INT)(10u | 20u << 8 | 30u << 16 | 40u << 24));
    RunCanvasNative(Canvas, &UCanvas::execDraw3DLine, A);
    ASSERT_EQ(RI.Lines.size(), 2u);
    EXPECT_EQ(RI.Lines[0].Position, FVector(1, 2, 3));
    EXPECT_EQ(RI.Lines[1].Position, FVector(4, 5, 6));
    EXPECT_EQ(RI.Lines[1].Color, FColor(30, 20, 10, 40));
    ASSERT_FALSE(RI.Calls.empty());
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // and ignores the matrix values after it.
    EXPECT_EQ(RI.Calls[0].rfind("SetTransform(0,", 0), 0u) << RI.Calls[0];

    // The token decides the fourth switch; the colour switches stay on either way.
    for (const auto& [Token, Expected] : {std::pair{EX_True, "SetOutputMask(1, 1, 1, 1)"},
                                          std::pair{EX_False, "SetOutputMask(1, 1, 1, 0)"}})
    {
        RI.Calls.clear();
        FScriptAssembler B;
        B.Token(Token);
        RunCanvasNative(Canvas, &UCanvas::execEnableAlphaWrite, B);
        EXPECT_EQ(RI.Calls, std::vector<std::string>{Expected});
    }

    // A portal blanks its rectangle, draws into it and puts the state back;
    // the viewer's field of view is its own again afterwards.
    RI.Calls.clear();
    FScriptAssembler C;
    C.IntConst(10).IntConst(20).IntConst(100).IntConst(50).Token(EX_NoObject);
    Vector(C, FVector(0, 0, 0));
    C.Token(EX_RotationConst).Int(0).Int(0).Int(0);
    RunCanvasNative(Canvas, &UCanvas::execDrawPortal, C);
    // Just the two ends have a fixed place. The blanking and the viewport call are looked for
    // anywhere in between, so other calls may come and go.
    ASSERT_GE(RI.Calls.size(), 4u);
    EXPECT_EQ(RI.Calls.front(), "PushState");
    EXPECT_NE(std::find(RI.Calls.begin(), RI.Calls.end(), "DrawPrimitiveOrtho"), RI.Calls.end());
    EXPECT_NE(std::find(RI.Calls.begin(), RI.Calls.end(), "SetViewport(10, 20, 100, 50)"), RI.Calls.end());
    EXPECT_EQ(RI.Calls.back(), "PopState");
}
