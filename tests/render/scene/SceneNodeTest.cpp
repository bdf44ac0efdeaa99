/*
 * Checks camera and child scene nodes on a 640 x 448 viewport: first the matrices, depths, zones
 * and stencil bits they are built with, then the actors they let through, then what Render draws.
 * Viewer and viewport settings are changed before a node is constructed, since the node takes its
 * zone, level and projection from them at that point. Render is judged by what small recording
 * subclasses of the canvas and render interface saw, either as order in a log or as stored texts,
 * line ends and stencil calls. The queued texts and lines sit in global arrays that Render must
 * leave empty, or one test would feed the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "render/util/FLineBatcher.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "world/XnActor.h"

namespace
{
// A canvas that keeps every text it prints, with the pen where it was.
class USceneTestCanvas : public UCanvas
{
    DECLARE_ENGINE_CLASS(USceneTestCanvas, UCanvas, 0, SceneTest)
public:
    // One text with the pen position at the moment of the call; the canvas below never moves the
    // pen itself.
    struct FPrinted
    {
        std::string Text;
        FLOAT X, Y;
    };
    std::vector<FPrinted> Printed;
    USceneTestCanvas() {}
    // Expands the format as a real canvas would, into at most 255 characters. A queued text
    // containing percent signs therefore comes back unchanged only if the caller passes it as an
    // argument and not as the format itself.
    void WrappedPrintf(UFont*, UBOOL, const char* Fmt, ...) override
    {
        char Text[256];
        va_list Args;
        va_start(Args, Fmt);
        vsnprintf(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        Printed.push_back({Text, PosX, PosY});
    }
};
IMPLEMENT_CLASS(USceneTestCanvas)

// The ends of every line drawn.
class FLineRecorder : public FPassRecorder
{
public:
    std::vector<FVector> Ends;
    // Picks out line batches by their dynamic type and lets other streams go by. The call is still
    // passed on, so the pass log stays complete. Two entries in Ends make one line.
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        if (FLineBatcher* Batcher = dynamic_cast<FLineBatcher*>(Stream))
            for (const FLineVertex& V : Batcher->Vertices)
                Ends.push_back(V.Position);
        return FPassRecorder::SetDynamicStream(Shader, Stream);
    }
};

void ExpectNear(const FVector& A, const FVector& B, FLOAT Tolerance, const char* What)
{
    EXPECT_NEAR(A.X, B.X, Tolerance) << What;
    EXPECT_NEAR(A.Y, B.Y, Tolerance) << What;
    EXPECT_NEAR(A.Z, B.Z, Tolerance) << What;
}

class SceneNodeTest : public ::testing::Test
{
protected:
    FSceneFixture F;

    void SetUp() override
    {
        // The object is global and outlives a single test, so it is made only by the first test
        // that finds none.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    }
};
} // namespace

TEST_F(SceneNodeTest, NinetyDegreesOnTheViewportProjectsAndDeprojects)
{
    const FCameraSceneNode Node = F.Camera();
    // Depth scale for a near plane at 1: a point W ahead gets depth Z * (W - 1) / W. That reaches
    // 1 at W = Z / (Z - 1), about 12,800.
    const FLOAT Z = 1.0000781f;
    // Rows are applied to row vectors, so the third row copies the distance ahead into W. The Y
    // scale of 640 / 448 makes 70 up at 100 ahead reach the top edge: 70 / 100 * 1.4286 = 1.
    const FPlane Rows[4] = {{1, 0, 0, 0}, {0, 640.0f / 448.0f, 0, 0}, {0, 0, Z, 1}, {0, 0, -Z, 0}};
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_NEAR(Node.CameraToScreen.M[r][c], (&Rows[r].X)[c], 1e-6f) << r << "," << c;

    // Ahead, right and up of the eye; the right edge is 45 degrees off.
    const FPlane Ahead = Node.Project(FVector(100, 0, 0));
    // Project divides X, Y and Z by W but keeps W itself, which is why the distance of 100 can
    // still be read here.
    EXPECT_NEAR(Ahead.W, 100.0f, 1e-4f);
    EXPECT_NEAR(Ahead.Z, Z * 0.99f, 1e-6f);
    EXPECT_NEAR(Node.Project(FVector(100, 100, 0)).X, 1.0f, 1e-5f);
    EXPECT_NEAR(Node.Project(FVector(100, 0, 70)).Y, 1.0f, 1e-5f);
    // CameraX and CameraY are the world steps of one pixel at distance 1. The view is 2 wide
    // there, and 2 * 0.7 high, so both steps come to 0.003125 and pixels are square.
    EXPECT_NEAR(Node.CameraX.Y, 2.0f / 640.0f, 1e-7f);
    EXPECT_NEAR(Node.CameraY.Z, 2.0f * 0.7f / 448.0f, 1e-7f);
    // A positive determinant marks a view that is not mirrored; the reflected child node further
    // down has a negative one.
    EXPECT_GT(Node.Determinant, 0.0f);

    // Turned and moved: Deproject undoes Project; compressed depths are
    // 1200 times smaller at the same W.
    const FCameraSceneNode Turned = F.Camera(FVector(10, 20, 30), FRotator(1000, 9000, 500));
    const FCameraSceneNode Compressed = F.Camera(FVector(10, 20, 30), FRotator(1000, 9000, 500), 1);
    for (const FVector& P : {FVector(-50, 400, 90), FVector(300, 900, -40), FVector(15, 25, 31)})
    {
        const FPlane S = Turned.Project(P);
        // The point must lie in front of the eye, beyond the near distance, for the round trip to
        // mean anything.
        ASSERT_GT(S.W, 1.0f);
        // The tolerance grows with the distance, as single-precision error does when a screen
        // point is scaled back by W.
        ExpectNear(Turned.Deproject(S), P, 2e-3f * S.W, "round trip");
        const FPlane C = Compressed.Project(P);
        EXPECT_NEAR(C.W, S.W, 1e-3f);
        EXPECT_NEAR(C.Z * 1200.0f, S.Z, 1e-5f);
    }
    // A quarter turn of yaw looks along +Y.
    const FPlane Side = F.Camera(FVector(0, 0, 0), FRotator(0, 16384, 0)).Project(FVector(0, 100, 0));
    EXPECT_NEAR(Side.X, 0.0f, 1e-5f);
    EXPECT_NEAR(Side.W, 100.0f, 1e-3f);

    // A field of view with no projection (a player's not yet set, or past
    // a half turn) counts as 90 degrees, as on the device.
    for (const FLOAT Fov : {0.0f, -10.0f, 180.0f})
    {
        // Position and rotation match those of Node, so the matrices can be compared exactly and
        // only the field of view could make them differ.
        const FCameraSceneNode Unset(F.Viewport, F.Viewer, FVector(0, 0, 0), FRotator(0, 0, 0), Fov);
        for (INT r = 0; r < 4; r++)
            for (INT c = 0; c < 4; c++)
                EXPECT_EQ(Unset.ScreenToWorld.M[r][c], Node.ScreenToWorld.M[r][c]) << Fov << " " << r << "," << c;
    }
}

TEST_F(SceneNodeTest, OrthographicModesTakeTheWorldCoordinateAlongTheirAxisAsDepth)
{
    F.Viewer->ViewZoom = 3000.0f;
    struct FCase
    {
        INT Mode;
        FVector Point;
        // The expected depth before scaling: the point's own world coordinate, with the sign its
        // mode gives it. Mode 13 turns Z = -300 into 300, which becomes 300 * 1.9073486e-06 + 0.5
        // = 0.500572.
        FLOAT CameraDepth; // -Z, -Y, +X
    } Cases[] = {{13, FVector(5, 7, -300), 300}, {14, FVector(5, -200, 9), 200}, {15, FVector(250, 7, 9), 250}};
    for (const FCase& C : Cases)
    {
        F.Viewer->RenderMode = C.Mode;
        // The eye does not move the depth.
        const FCameraSceneNode Node = F.Camera(FVector(1, 2, 3), FRotator(4000, 5000, 6000));
        const FPlane S = Node.Project(C.Point);
        EXPECT_EQ(S.W, 1.0f) << C.Mode;
        EXPECT_NEAR(S.Z, 1.9073486e-06f * C.CameraDepth + 0.5f, 1e-6f) << C.Mode;
    }
}

TEST_F(SceneNodeTest, ViewZoneIsTheEyesUnlessPrecachingOrWithoutActors)
{
    // Zone 3 fills only the half of the room with positive X. The eye at 500 is inside it, while
    // the one at -500 is in the room but in no added zone and gets 0.
    F.SetRoom(FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)));
    F.AddZone(3, FBox(FVector(0, -1000, -1000), FVector(1000, 1000, 1000)));
    EXPECT_EQ(F.Camera(FVector(500, 0, 0)).ViewZone, 3);
    EXPECT_EQ(F.Camera(FVector(-500, 0, 0)).ViewZone, 0);
    F.Viewport->bPrecachePass = 1;
    EXPECT_EQ(F.Camera(FVector(500, 0, 0)).ViewZone, 0);
    F.Viewport->bPrecachePass = 0;

    // Without a view actor or a viewport actor: zone 0, and nothing drawn.
    FCameraSceneNode NoViewActor(F.Viewport, nullptr, FVector(500, 0, 0), FRotator(0, 0, 0), 90.0f);
    EXPECT_EQ(NoViewActor.ViewZone, 0);
    NoViewActor.Render(&F.RI);
    // The level is reached through the viewport's actor, so without one the node has no level even
    // though a view actor is passed in.
    F.Viewport->Actor = nullptr;
    FCameraSceneNode NoViewer(F.Viewport, F.Viewer, FVector(500, 0, 0), FRotator(0, 0, 0), 90.0f);
    EXPECT_EQ(NoViewer.ViewZone, 0);
    EXPECT_EQ(NoViewer.Level, nullptr);
    NoViewer.Render(&F.RI);
    // Covers both Render calls above: neither may reach the render interface at all.
    EXPECT_TRUE(F.RI.Done().empty());
}

TEST_F(SceneNodeTest, ChildNodesDeriveTheirViewAndTakeTheViewportsStencilBits)
{
    FCameraSceneNode Parent = F.Camera(FVector(10, 0, 0));
    // A mirror in the plane X = 100: the child sees the world reflected.
    const FMatrix Mirror(FPlane(-1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(200, 0, 0, 1));
    FLevelSceneNode Child(&Parent, 4, Mirror);
    EXPECT_EQ(Child.Parent, &Parent);
    EXPECT_EQ(Child.Recursion, 1);
    // The child takes the zone it is given; it is not looked up from the reflected eye.
    EXPECT_EQ(Child.ViewZone, 4);
    EXPECT_EQ(Child.ViewActor, nullptr);
    EXPECT_EQ(Child.Level, Parent.Level);
    ExpectNear(Child.ViewOrigin, FVector(190, 0, 0), 1e-3f, "reflected eye");
    EXPECT_LT(Child.Determinant, 0.0f);
    // A point and its mirror image land on the same screen spot.
    const FPlane Seen = Parent.Project(FVector(150, 20, 5));
    const FPlane Image = Child.Project(FVector(50, 20, 5));
    EXPECT_NEAR(Image.X, Seen.X, 1e-5f);
    EXPECT_NEAR(Image.W, Seen.W, 1e-3f);
    EXPECT_EQ(Child.StencilBit, 1);

    struct FCase
    {
        // The viewport's next bit doubles with each child made: from 16 the children get 16, 32,
        // 64 and 128. The following child finds the byte shifted empty and gets 0, meaning no bit
        // is left.
        BYTE FirstBit;
        INT Children;
        INT Last; // the bit of the last child
    } Cases[] = {{1, 8, 0x80}, {1, 9, 0}, {16, 4, 0x80}, {16, 5, 0}};
    for (const FCase& C : Cases)
    {
        F.Viewport->NextStencilBit = C.FirstBit;
        INT Last = -1;
        // Each child is a temporary that is gone before the next is made, so the loop also shows
        // that a destroyed node does not hand its bit back.
        for (INT i = 0; i < C.Children; i++)
            Last = FLevelSceneNode(&Parent, 0, FMatrix::Identity).StencilBit;
        EXPECT_EQ(Last, C.Last) << C.Children << " from " << (INT)C.FirstBit;
    }
}

TEST_F(SceneNodeTest, FilterActorRulesInOrder)
{
    UStaticMesh* Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
    AActor* Owner = F.Spawn<AActor>(FVector(0, 0, 0), nullptr, ALevelTestActor::StaticClass());
    // One actor setup and the verdict expected for it. In ShowFlags, 0x8 shows actors and 0x8000
    // static meshes; dropping one of them shows which rule depends on which flag.
    struct FCase
    {
        const char* What;
        DWORD ShowFlags;
        UBOOL bBehindView;
        UBOOL bViewActor;
        // Changes the fresh actor before it is filtered. A plain function pointer takes only
        // lambdas without captures, so the owner and the mesh come in as arguments.
        void (*Set)(AActor* A, AActor* Owner, UStaticMesh* Mesh);
        UClass* Class;
        UBOOL Passes;
        // FilterActor may write to the actor: a hidden corona passes, but its draw type is cleared
        // to 0. The other cases must leave the type as it was set.
        BYTE DrawTypeAfter;
    } Cases[] = {
        {"a sprite", 0x8008, 0, 1, [](AActor*, AActor*, UStaticMesh*) {}, nullptr, 1, DT_Sprite},
        {"no draw type", 0x8008, 0, 1, [](AActor* A, AActor*, UStaticMesh*) { A->DrawType = 0; }, nullptr, 0, 0},
        {"a hidden corona", 0x8008, 0, 1, [](AActor* A, AActor*, UStaticMesh*) { A->bCorona = A->bHidden = 1; },
         nullptr, 1, 0},
        {"a corona without a draw type", 0x8008, 0, 1,
         [](AActor* A, AActor*, UStaticMesh*) {
             // Being a corona outweighs the missing draw type, which alone gets an actor rejected
             // in the second case.
             A->bCorona = 1;
             A->DrawType = 0;
         },
         nullptr, 1, 0},
        {"actors not shown", 0x8000, 0, 1, [](AActor*, AActor*, UStaticMesh*) {}, nullptr, 0, DT_Sprite},
        {"a static-mesh actor, actors not shown", 0x8000, 0, 1,
         [](AActor* A, AActor*, UStaticMesh* M) {
             A->StaticMesh = M;
             A->DrawType = DT_StaticMesh;
         },
         AStaticMeshActor::StaticClass(), 1, DT_StaticMesh},
        {"a brush, actors not shown", 0x8000, 0, 1, [](AActor*, AActor*, UStaticMesh*) {}, ABrush::StaticClass(), 1,
         DT_Sprite},
        {"static meshes not shown", 0x8, 0, 1,
         [](AActor* A, AActor*, UStaticMesh* M) {
             A->StaticMesh = M;
             A->DrawType = DT_StaticMesh;
         },
         AStaticMeshActor::StaticClass(), 0, DT_StaticMesh},
        {"hidden", 0x8008, 0, 1, [](AActor* A, AActor*, UStaticMesh*) { A->bHidden = 1; }, nullptr, 0, DT_Sprite},
        {"drawn with its owner", 0x8008, 0, 1, [](AActor* A, AActor*, UStaticMesh*) { A->bDrawWithOwner = 1; },
         nullptr, 0, DT_Sprite},
        {"on a bone of its base", 0x8008, 0, 1,
         [](AActor* A, AActor* O, UStaticMesh*) {
             // Both the base and the bone name are needed for the rejection; the next case has the
             // base alone and passes.
             A->Base = O;
             A->AttachmentBone = FName("Hand");
         },
         nullptr, 0, DT_Sprite},
        {"on its base without a bone", 0x8008, 0, 1, [](AActor* A, AActor* O, UStaticMesh*) { A->Base = O; },
         nullptr, 1, DT_Sprite},
        {"owned, hidden from its owner", 0x8008, 0, 1,
         [](AActor* A, AActor* O, UStaticMesh*) {
             A->Owner = O;
             A->bHiddenFromOwner = 1;
         },
         nullptr, 0, DT_Sprite},
        {"owned, hidden from its owner, third person", 0x8008, 1, 1,
         [](AActor* A, AActor* O, UStaticMesh*) {
             // Same ownership as the case before, but a view from behind lifts the rule that hides
             // an actor from its owner.
             A->Owner = O;
             A->bHiddenFromOwner = 1;
         },
         nullptr, 1, DT_Sprite},
        {"not owned, hidden from its owner", 0x8008, 0, 1,
         [](AActor* A, AActor*, UStaticMesh*) { A->bHiddenFromOwner = 1; }, nullptr, 1, DT_Sprite},
        {"owned, seen by its owner only", 0x8008, 0, 1,
         [](AActor* A, AActor* O, UStaticMesh*) {
             A->Owner = O;
             A->bVisibleToOwnerOnly = 1;
         },
         nullptr, 1, DT_Sprite},
        {"seen by its owner only, no view actor", 0x8008, 0, 0,
         [](AActor* A, AActor* O, UStaticMesh*) {
             A->Owner = O;
             A->bVisibleToOwnerOnly = 1;
         },
         nullptr, 0, DT_Sprite},
        {"owner chain looping past the view actor", 0x8008, 0, 1,
         [](AActor* A, AActor*, UStaticMesh*) {
             // The actor owns itself, so following its owners meets neither the view actor nor an
             // end. The filter has to stop on its own, or this case would hang.
             A->Owner = A;
             A->bVisibleToOwnerOnly = 1;
         },
         nullptr, 0, DT_Sprite},
    };
    for (const FCase& C : Cases)
    {
        // Each case needs a new actor, because both Set and the filter change it.
        AActor* A = F.Spawn<AActor>(FVector(0, 0, 0), nullptr, C.Class ? C.Class : ALevelTestActor::StaticClass());
        A->DrawType = DT_Sprite;
        C.Set(A, Owner, Mesh);
        F.Viewer->ShowFlags = C.ShowFlags;
        F.Viewer->bBehindView = C.bBehindView;
        FCameraSceneNode Node = F.Camera();
        // The node was built with the player controller as its view actor; replacing it makes
        // Owner the one looking, which the ownership rules compare against.
        Node.ViewActor = C.bViewActor ? Owner : nullptr;
        EXPECT_EQ(Node.FilterActor(A), C.Passes) << C.What;
        EXPECT_EQ(A->DrawType, C.DrawTypeAfter) << C.What;
    }
}

TEST_F(SceneNodeTest, LetterboxDrawsTheLevelInACentredBand)
{
    F.Viewport->bLetterbox = 1;
    // Gives the level something visible to draw, so that its place between the two viewport
    // changes can be found in the log.
    F.CoronaInSlot(FVector(400, 0, 0));
    FCameraSceneNode Node = F.Camera();
    Node.Render(&F.RI);
    const INT Black = F.RI.Index("Clear(1, (0, 0, 0, 255), 0, 0, 0, 0)");
    // The band is the screen height divided by the fixture's ratio of 1.66: 448 / 1.66 = 269.9,
    // cut to 269. Half of the remaining 179 lines, rounded down, puts its top at 89.
    const INT Band = F.RI.Index("SetViewport(0, 89, 640, 269)");
    const INT Whole = F.RI.Index("SetViewport(0, 0, 640, 448)");
    ASSERT_GE(Black, 0);
    EXPECT_GT(Band, Black);
    const INT Coronas = F.RI.Index("DrawPrimitive(0, 1, 2, -1, -1)"); // the corona quad
    EXPECT_GT(Coronas, Band) << "the level inside the band";
    EXPECT_GT(Whole, Coronas);
    // The band changes the viewport and matrices only for the level pass; whatever is drawn
    // afterwards relies on the full-screen values being back.
    EXPECT_EQ(F.Viewport->ScaleY, 1.0f);
    EXPECT_NEAR(Node.CameraToScreen.M[1][1], 640.0f / 448.0f, 1e-6f) << "the full view's matrices again";
}

TEST_F(SceneNodeTest, QueuedTextsPrintLiterallyAndQueuesEmpty)
{
    USceneTestCanvas* Canvas = ConstructObject<USceneTestCanvas>(USceneTestCanvas::StaticClass());
    Canvas->Viewport = F.Viewport;
    F.Viewport->Canvas = Canvas;
    // Beyond the depth of 1 (about 12,800 units ahead) a text shows; nearer
    // it is freed unseen; behind the eye, up to a depth of 2, it shows too.
    aDrawTextBuffer.AddItem(new DrawTextBuffer{FVector(20000, 0, 0), FString("100%s%n")});
    aDrawTextBuffer.AddItem(new DrawTextBuffer{FVector(100, 0, 0), FString("near")});
    aDrawTextBuffer.AddItem(new DrawTextBuffer{FVector(-100, 0, 0), FString("")});
    FCameraSceneNode Node = F.Camera();
    Node.Render(&F.RI);
    // Taken off before the checks, since a failed ASSERT leaves the test at once.
    F.Viewport->Canvas = nullptr;
    ASSERT_EQ(Canvas->Printed.size(), 2u);
    EXPECT_EQ(Canvas->Printed[0].Text, "100%s%n");
    // A point straight ahead projects to 0, 0, which lands on the middle of the screen plus half a
    // pixel: 640 / 2 + 0.5.
    EXPECT_NEAR(Canvas->Printed[0].X, 320.5f, 1e-3f);
    EXPECT_NEAR(Canvas->Printed[0].Y, 224.5f, 1e-3f);
    EXPECT_EQ(Canvas->Printed[1].Text, "");
    EXPECT_EQ(aDrawTextBuffer.Num(), 0);
    EXPECT_EQ(Canvas->DrawColor, FColor(255, 255, 255, 255));
}

TEST_F(SceneNodeTest, DashedLinesBeginWithAGapAndOddCountsDrawSolid)
{
    FLineRecorder RI;
    F.Viewport->RI = &RI;
    const FVector Start(0, 0, 0), End(100, 0, 0);
    struct FCase
    {
        FLOAT Dash;
        // Ends come in pairs, one per drawn piece. With a dash of 30, 0 to 30 is a gap, 30 to 60 a
        // line, 60 to 90 a gap, and the last line is cut short at 100. An infinite dash is all
        // gap.
        std::vector<FLOAT> Ends; // along X
    } Cases[] = {
        {0.0f, {0, 100}},
        {30.0f, {30, 60, 90, 100}},
        {25.0f, {25, 50, 75, 100}},
        {1e-4f, {0, 100}},                                    // a million dashes: solid
        {std::numeric_limits<FLOAT>::quiet_NaN(), {0, 100}}, // no number: solid
        {std::numeric_limits<FLOAT>::infinity(), {}},        // no piece at all
    };
    for (const FCase& C : Cases)
    {
        // The recorder serves all cases, so the ends of the previous one must go first.
        RI.Ends.clear();
        aDrawLineBuffer.AddItem(new DrawLineBuffer{Start, End, FColor(1, 2, 3, 4), C.Dash});
        FCameraSceneNode Node = F.Camera();
        Node.Render(&RI);
        EXPECT_EQ(aDrawLineBuffer.Num(), 0);
        ASSERT_EQ(RI.Ends.size(), C.Ends.size()) << C.Dash;
        for (size_t i = 0; i < C.Ends.size(); i++)
            EXPECT_NEAR(RI.Ends[i].X, C.Ends[i], 1e-3f) << C.Dash << " end " << i;
    }
    // The recorder is local to this test, while the viewport lives on in the fixture and needs the
    // fixture's own interface again.
    F.Viewport->RI = &F.RI;
}

namespace
{
// The 2D tiles with the stencil test each was drawn under.
class FStencilTiles : public FOrthoRecorder
{
public:
    std::vector<std::string> StencilOps;
    // Stores each call as one line: the reference and both masks in hexadecimal, the test and the
    // three operations in decimal. The expected strings below depend on this layout.
    void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp Fail, EStencilOp ZFail,
                      EStencilOp Pass, DWORD WriteMask) override
    {
        char Text[96];
        snprintf(Text, sizeof(Text), "%d %x %x %d %d %d %x", (INT)Test, Ref, Mask, (INT)Fail, (INT)ZFail, (INT)Pass,
                 WriteMask);
        StencilOps.push_back(Text);
    }
};
} // namespace

TEST_F(SceneNodeTest, OverdrawDisplayColoursEachCountAndItsLegend)
{
    FStencilTiles RI;
    F.Viewport->RI = &RI;
    F.Viewer->RenderMode = 8;
    FCameraSceneNode Node = F.Camera();
    Node.Render(&RI);
    F.Viewport->RI = &F.RI;
    // One setting for the level itself, then two for each of the 16 counts: the screen tile's,
    // followed by the legend tile's. Count n therefore has its screen test at index 2 * n - 1,
    // which is 31 for 16.
    ASSERT_EQ(RI.StencilOps.size(), 1u + 2u * 16u);
    EXPECT_EQ(RI.StencilOps[0], "8 0 0 1 1 7 f") << "every pixel drawn counts";
    // The reference has its high bits set, but the mask f leaves only the 1 to compare. The write
    // mask of 0 keeps the counts intact for the tiles still to come.
    EXPECT_EQ(RI.StencilOps[1], "3 fffffff1 f 1 1 1 0");
    EXPECT_EQ(RI.StencilOps[2], "8 0 0 1 1 1 0");
    EXPECT_EQ(RI.StencilOps[31], "3 fffffff0 f 1 1 1 0") << "16 keeps only its low bits";
    const auto Tiles = RI.Tiles();
    ASSERT_EQ(Tiles.size(), 32u);
    // Red grows by 64 for each count after the first, 3 * 64 = 192 at count 4, and is capped at
    // 255 from 5. Green then falls and is gone at 16.
    struct FCase
    {
        INT Count;
        FColor Color;
    } Cases[] = {{1, FColor(0, 255, 0, 255)}, {4, FColor(192, 255, 0, 255)}, {5, FColor(255, 231, 0, 255)},
                 {16, FColor(255, 0, 0, 255)}};
    for (const FCase& C : Cases)
    {
        // The 2D drawer's packets hold colours at half scale (0x80 full).
        const FColor Packed(C.Color.R >> 1, C.Color.G >> 1, C.Color.B >> 1, C.Color.A >> 1);
        // Tiles alternate between screen and legend, so count n has its pair at 2 * (n - 1) and
        // the entry after it.
        const auto& Screen = Tiles[2 * (C.Count - 1)];
        const auto& Legend = Tiles[2 * (C.Count - 1) + 1];
        EXPECT_EQ(Screen.first.Color, Packed) << C.Count;
        EXPECT_EQ(Legend.first.Color, Packed) << C.Count;
        // The screen tile stops 32 short of the right edge. The 16 legend rows share the height,
        // 448 / 16 = 28 each, so count 5 starts at 112.
        EXPECT_NEAR(Screen.second.X, 640.0f - 32.0f, 0.5f) << C.Count;
        EXPECT_NEAR(Legend.first.Y, (C.Count - 1) * 28.0f, 0.5f) << C.Count;
    }
}
