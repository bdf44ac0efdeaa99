// The actors' editor overlays: what each step draws into a recording
// render interface and canvas, by view mode and flags.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/XnGlobalTempObjects.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FDynamicActor.h"
#include "render/util/FLineBatcher.h"
#include "render/util/XnRenderEditorActor.h"
#include "sound/XnSound.h"
#include "tests/render/scene/SceneFixture.h"
#include "world/XnEditorDraw.h"

// A canvas that writes its text calls down: "clip X Y XL YL" and
// "print Text"; "M" measures YL pixels high.
class UEditorCanvas : public UCanvas
{
    DECLARE_CLASS(UEditorCanvas, UCanvas, 0, EditorTest)
public:
    std::vector<std::string> Calls;
    // The height reported for "M", from which the label code takes its line spacing; a test sets
    // it before drawing.
    INT LineHeight = 0;
    UEditorCanvas() {}
    void WrappedStrLenf(UFont*, INT& XL, INT& YL, const char* Fmt, ...) override
    {
        XL = 8;
        YL = std::string(Fmt) == "M" ? LineHeight : 0;
    }
    void WrappedPrintf(UFont*, UBOOL, const char* Fmt, ...) override
    {
        // The text is expanded here as a real canvas would do it, so a name wrongly used as the
        // format would come out changed in Calls.
        char Text[256];
        va_list Args;
        va_start(Args, Fmt);
        vsnprintf(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        Calls.push_back(std::string("print ") + Text);
    }
    void SetClip(INT X, INT Y, INT XL, INT YL) override
    {
        Calls.push_back("clip " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(XL) + " " +
                        std::to_string(YL));
    }
};
IMPLEMENT_CLASS(UEditorCanvas)

namespace
{
struct FSegment
{
    FVector Start, End;
    FColor Color;
};

// Each line batch drawn: whether depth-tested, and its segments.
struct FBatch
{
    INT ZTest;
    std::vector<FSegment> Segments;
};

// Copies the lines out of each line stream as it is handed over. The copy must be made then,
// because a batcher empties its vertices once it has flushed.
class FEditorRecorder : public FPassRecorder
{
public:
    std::vector<FBatch> Batches;
    INT Tiles = 0;
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        // The stride is what tells a line batcher from other streams, and the cast below relies on
        // it: another kind of stream with vertices of this size would be misread.
        if (Stream->GetStride() == (INT)sizeof(FLineVertex))
        {
            FLineBatcher* Lines = static_cast<FLineBatcher*>(Stream);
            FBatch Batch{Lines->ZTest, {}};
            // Vertices come in pairs, one pair per segment. The segment takes the colour of its
            // first vertex.
            for (INT i = 0; i + 1 < Lines->Vertices.Num(); i += 2)
                Batch.Segments.push_back(
                    {Lines->Vertices(i).Position, Lines->Vertices(i + 1).Position, Lines->Vertices(i).Color});
            Batches.push_back(Batch);
        }
        else
            Tiles += Stream->GetSize() / 4;
        // The base recorder still gets the stream, so its own records stay complete.
        return FPassRecorder::SetDynamicStream(Shader, Stream);
    }
    // Joins the batches in the order they were drawn, so tests can index a segment by its place in
    // the whole drawing.
    std::vector<FSegment> Segments() const
    {
        std::vector<FSegment> All;
        for (const FBatch& Batch : Batches)
            All.insert(All.end(), Batch.Segments.begin(), Batch.Segments.end());
        return All;
    }
    // Matches the whole colour, alpha included. Tests use colour to tell which overlay a segment
    // belongs to.
    INT Count(FColor Color) const
    {
        INT N = 0;
        for (const FSegment& S : Segments())
            N += S.Color == Color;
        return N;
    }
};

// Both differ from the fixed colours the tests look for, such as (0, 0, 255) and (255, 128, 0), so
// Count cannot mix up two overlays.
const FColor Collision(10, 20, 30, 255);
const FColor Arrow(200, 100, 50, 255);

// Sets up a viewport whose canvas and render interface are recorders, with an engine that supplies
// the known colours. The engine pointer and the table of drawers are global, so SetUp saves them
// and TearDown puts them back.
class EditorActorTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FEditorRecorder RI;
    UEditorCanvas* Canvas = nullptr;
    UNullEngine* Engine = nullptr;
    UEngine* OldEngine = nullptr;
    FActorEditorDraw OldDraw{};

    void SetUp() override
    {
        // Made once and left in place by TearDown, so later tests in the same program share it.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        // Saved before the install so that TearDown can bring back the earlier table.
        OldDraw = GActorEditorDraw;
        InstallActorEditorDraw();
        Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
        Engine->CollisionColor = Collision;
        Engine->ArrowColor = Arrow;
        OldEngine = g_pEngine;
        g_pEngine = Engine;
        Canvas = NewBareObject<UEditorCanvas>("EditorCanvas");
        F.Viewport->Canvas = Canvas;
        F.Viewport->RI = &RI;
        // Starts with no view flags, so a test gets just the overlays it asks for and those that
        // need no flag.
        F.Viewer->ShowFlags = 0;
    }
    void TearDown() override
    {
        GActorEditorDraw = OldDraw;
        g_pEngine = OldEngine;
        // The viewport lets go of the canvas before it is destroyed. The canvas was made by
        // NewBareObject and is released by hand, destructor first and then its memory.
        F.Viewport->Canvas = nullptr;
        Canvas->~UEditorCanvas();
        appFree(Canvas);
    }
    // An actor's overlays from a camera 1000 units back along X.
    void Info(AActor* Actor, FDynamicActor* FDA = nullptr)
    {
        FCameraSceneNode Node = F.Camera(FVector(-1000, 0, 0));
        Actor->RenderEditorInfo(&Node, &RI, FDA);
    }
    void Selected(AActor* Actor, FDynamicActor* FDA = nullptr)
    {
        FCameraSceneNode Node = F.Camera(FVector(-1000, 0, 0));
        Actor->RenderEditorSelected(&Node, &RI, FDA);
    }
    // Empties the recordings between two steps of a test. Batches and Tiles belong to the derived
    // recorder, so the base Reset does not cover them. View flags, render mode and actor settings
    // are left alone and carry over to the next step.
    void Clear()
    {
        RI.Batches.clear();
        RI.Reset();
        RI.Tiles = 0;
        Canvas->Calls.clear();
    }
};

// Whether every point of the segments lies Radius from Center.
bool AllAt(const std::vector<FSegment>& Segments, FVector Center, FLOAT Radius)
{
    // Start points are enough for a closed ring, where each end is also the start of another
    // segment.
    for (const FSegment& S : Segments)
        if (std::fabs((S.Start - Center).Size() - Radius) > 0.01f)
            return false;
    // An empty list fails, so a shape that was not drawn at all cannot pass as a correct one.
    return !Segments.empty();
}
} // namespace

TEST_F(EditorActorTest, AnAntiPortalsFacesAreClosedRingsNotDepthTested)
{
    AActor* Actor = F.Spawn<AActor>(FVector(0, 0, 0));
    Actor->DrawType = DT_AntiPortal;
    UConvexVolume* Shape = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass(), F.Package);
    // A triangle, a pentagon and a face without vertices.
    const INT Sizes[] = {3, 5, 0};
    for (INT n : Sizes)
    {
        // The placement new appends a face to the array and constructs it in the new slot.
        FConvexVolumeFace& Face = *new (Shape->Faces) FConvexVolumeFace();
        // Y is ten times the vertex count, so the triangle lies at Y = 30 and the pentagon at Y =
        // 50, and a segment shows which face it came from.
        for (INT j = 0; j < n; j++)
            Face.Vertices.AddItem(FVector((FLOAT)j, (FLOAT)(n * 10), 0));
    }
    Actor->AntiPortal = Shape;
    FDynamicActor FDA(Actor);

    Info(Actor, &FDA);
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(RI.Batches[0].ZTest, 0);
    const std::vector<FSegment> Lines = RI.Segments();
    // A ring has as many segments as vertices: 3 + 5 + 0 = 8. Segments 0 to 2 are the triangle and
    // 3 to 7 the pentagon, so 2 and 7 are the closing ones.
    ASSERT_EQ(Lines.size(), 8u);
    // Each ring ends where it began.
    EXPECT_EQ(Lines[2].Start, FVector(2, 30, 0));
    EXPECT_EQ(Lines[2].End, FVector(0, 30, 0));
    EXPECT_EQ(Lines[7].End, FVector(0, 50, 0));
    EXPECT_EQ(RI.Count(FColor(128, 64, 0, 255)), 8);

    // Selected: the brighter colour. Hidden by the view's flag: none.
    Clear();
    Actor->bSelected = 1;
    Info(Actor, &FDA);
    EXPECT_EQ(RI.Count(FColor(255, 128, 0, 255)), 8);
    Clear();
    // This flag hides rather than enables: the faces above were drawn with no flags set.
    F.Viewer->ShowFlags = 0x800;
    Info(Actor, &FDA);
    EXPECT_EQ(RI.Count(FColor(255, 128, 0, 255)), 0);
}

TEST_F(EditorActorTest, TheCollisionShapeFollowsTheViewMode)
{
    AActor* Actor = F.Spawn<AActor>(FVector(0, 0, 0));
    Actor->bCollideActors = 1;
    Actor->CollisionRadius = 20.0f;
    Actor->CollisionHeight = 40.0f;
    // Just one of the three counts is nonzero in a row. A circle has 16 segments, a box 12 edges,
    // and a cylinder 3 lines for each of 16 sides, which makes 48. Modes 13, 14 and 15 are the
    // orthographic views; the others, and a viewport without an actor, get the cylinder.
    const struct
    {
        INT RenderMode; // -1: the viewport has no actor
        INT Circle, Box, Cylinder;
    } Cases[] = {{13, 16, 0, 0}, {14, 0, 12, 0}, {15, 0, 12, 0}, {5, 0, 0, 48}, {1, 0, 0, 48}, {-1, 0, 0, 48}};
    for (const auto& Case : Cases)
    {
        Clear();
        F.Viewer->ShowFlags = 0x2;
        F.Viewer->RenderMode = Case.RenderMode;
        if (Case.RenderMode < 0)
            F.Viewport->Actor = nullptr;
        Selected(Actor);
        // Put back at once, since the next case sets its mode through the viewer and expects the
        // viewport to have it.
        F.Viewport->Actor = F.Viewer;
        EXPECT_EQ(RI.Count(Collision), Case.Circle + Case.Box + Case.Cylinder) << Case.RenderMode;
        if (Case.Circle)
        {
            EXPECT_TRUE(AllAt(RI.Segments(), Actor->Location, 20.0f)) << Case.RenderMode;
        }
        if (Case.Box)
        {
            // The first edge starts at the box's low corner. That is 40 below the actor's centre,
            // so CollisionHeight is half the full height.
            EXPECT_EQ(RI.Segments()[0].Start.Z, -40.0f) << Case.RenderMode;
        }
    }
    // Without collision with actors, or without the view's flag: no shape.
    Clear();
    F.Viewer->RenderMode = 5;
    // The recorder is not cleared between the two checks: the first must leave it empty, so
    // whatever the second finds is its own.
    F.Viewer->ShowFlags = 0;
    Selected(Actor);
    EXPECT_TRUE(RI.Segments().empty());
    F.Viewer->ShowFlags = 0x2;
    Actor->bCollideActors = 0;
    Selected(Actor);
    EXPECT_TRUE(RI.Segments().empty());
}

TEST_F(EditorActorTest, MovingAndPlainBrushesGetNoCollisionShapeButKeepTheirRadii)
{
    F.Viewer->ShowFlags = 0x2;
    USound* Sound = ConstructObject<USound>(USound::StaticClass(), F.Package);
    AMover* Mover = F.Spawn<AMover>(FVector(0, 0, 0));
    Mover->StaticMesh = TranslucentMesh(F.Package);
    ABrush* Brush = F.Spawn<ABrush>(FVector(0, 0, 0));
    Brush->Brush = ConstructObject<UModel>(UModel::StaticClass(), F.Package);
    for (AActor* Actor : {(AActor*)Mover, (AActor*)Brush})
    {
        Clear();
        // With view flag 0x2 these settings give a plain actor a collision shape, as the test
        // above shows, so a zero count here comes from the class of the actor.
        Actor->bCollideActors = 1;
        Actor->CollisionRadius = Actor->CollisionHeight = 10.0f;
        Actor->AmbientSound = Sound;
        Actor->AmbientSoundRadius = 300.0f;
        Actor->LightType = 1;
        Actor->LightBrightness = 64.0f;
        // The circle drawn for the light is 25 * (LightRadius + 1) units wide from its centre: 25
        // * (3 + 1) = 100, the radius checked below.
        Actor->LightRadius = 3.0f;
        FDynamicActor FDA(Actor);
        // Given a size unlike the collision size of 10, so the first corner at -5 shows that the
        // mover's box comes from the dynamic actor's bounds.
        FDA.BoundingBox = FBox(FVector(-5, -5, -5), FVector(5, 5, 5));
        Selected(Actor, &FDA);
        EXPECT_EQ(RI.Count(Collision), 0) << Actor->GetName();
        const std::vector<FSegment> Lines = RI.Segments();
        // The mover adds the 12 edges of its bounding box and the plain brush adds none. Both then
        // have 16 segments for the sound and 16 for the light, in that order, which the slices
        // below depend on.
        const INT Box = Actor == Mover ? 12 : 0;
        ASSERT_EQ((INT)Lines.size(), Box + 32) << Actor->GetName();
        if (Box)
        {
            EXPECT_EQ(Lines[0].Start, FVector(-5, -5, -5));
        }
        EXPECT_TRUE(AllAt({Lines.begin() + Box, Lines.begin() + Box + 16}, Actor->Location, 300.0f));
        EXPECT_TRUE(AllAt({Lines.begin() + Box + 16, Lines.end()}, Actor->Location, 100.0f));
        // Box, sound circle and light circle all use the arrow colour, so colour cannot separate
        // them and position has to.
        EXPECT_EQ(RI.Count(Arrow), Box + 32);
    }
}

TEST_F(EditorActorTest, TheLightCircleNeedsATypeBrightnessAndRadius)
{
    F.Viewer->ShowFlags = 0x2;
    AActor* Light = F.Spawn<AActor>(FVector(0, 0, 0));
    // Each of the three values fails by itself while the other two stay valid. A negative
    // brightness or radius counts as none, just like zero.
    const struct
    {
        BYTE Type;
        FLOAT Brightness, Radius;
        bool Drawn;
    } Cases[] = {{1, 1, 1, true}, {0, 1, 1, false}, {1, 0, 1, false}, {1, 1, 0, false}, {1, -1, 1, false},
                 {1, 1, -1, false}};
    for (const auto& Case : Cases)
    {
        Clear();
        Light->LightType = Case.Type;
        Light->LightBrightness = Case.Brightness;
        Light->LightRadius = Case.Radius;
        Selected(Light);
        EXPECT_EQ(RI.Count(Arrow), Case.Drawn ? 16 : 0) << (INT)Case.Type << " " << Case.Brightness << " "
                                                        << Case.Radius;
        if (Case.Drawn)
        {
            // By the same rule as above, a LightRadius of 1 gives 25 * (1 + 1) = 50.
            EXPECT_TRUE(AllAt(RI.Segments(), Light->Location, 50.0f));
        }
    }
}

TEST_F(EditorActorTest, ASelectedCameraShowsOnlyItsArrowInOrthographicViews)
{
    ACamera* Camera = F.Spawn<ACamera>(FVector(0, 0, 0));
    // On another actor these bits would bring out an arrow and a collision shape, so the empty
    // result below is particular to the camera.
    Camera->bSelected = Camera->bDirectional = Camera->bCollideActors = 1;
    Camera->DrawScale = 1.0f;
    F.Viewer->ShowFlags = 0x2 | 0x20 | 0x10000;
    Selected(Camera);
    EXPECT_TRUE(RI.Batches.empty());
    // The camera's arrow comes from the info step rather than the selected step, and mode 5, which
    // is not orthographic, leaves it out.
    for (INT Mode : {5, 13, 14, 15})
    {
        Clear();
        F.Viewer->RenderMode = Mode;
        Info(Camera);
        const bool Ortho = Mode != 5;
        ASSERT_EQ(RI.Batches.size(), Ortho ? 1u : 0u) << Mode;
        if (Ortho)
        {
            EXPECT_EQ(RI.Count(Arrow), (INT)RI.Segments().size()) << Mode;
        }
    }
    // The base selected overlays of any other directional actor: its arrow.
    Clear();
    AActor* Other = F.Spawn<AActor>(FVector(0, 0, 0));
    Other->bDirectional = 1;
    Other->DrawScale = 1.0f;
    // The arrow of a directional actor needs no view flag. The render mode is still 15 from the
    // loop.
    F.Viewer->ShowFlags = 0;
    Selected(Other);
    EXPECT_GT(RI.Count(Arrow), 0);
}

TEST_F(EditorActorTest, TargetAndLinkLinesNeedANameAndAShownActor)
{
    F.Viewer->ShowFlags = 0x10000;
    APawn* Pawn = F.Spawn<APawn>(FVector(0, 0, 0));
    AActor* Target = F.Spawn<AActor>(FVector(100, 0, 0));
    AActor* Link = F.Spawn<AActor>(FVector(0, 100, 0));
    Target->Tag = FName("Goal");
    Link->Tag = FName("Chain");
    // The actor that holds the tags is the one whose hidden bits count: either bit removes both
    // kinds of line. "Nobody" is a valid name that no actor here carries as its Tag, so the target
    // line is missing while the link line stays.
    const struct
    {
        const char* TargetTag;
        const char* LinkTag;
        INT HiddenFlag; // 0 none, 1 bHiddenEd, 2 bHiddenEdGroup
        INT Targets, Links;
    } Cases[] = {{"Goal", "Chain", 0, 1, 1}, {"None", "None", 0, 0, 0}, {"Goal", "Chain", 1, 0, 0},
                 {"Goal", "Chain", 2, 0, 0}, {"Nobody", "Chain", 0, 0, 1}};
    for (const auto& Case : Cases)
    {
        Clear();
        Pawn->TargetTag = FName(Case.TargetTag);
        Pawn->LinkTag = FName(Case.LinkTag);
        Pawn->bHiddenEd = Case.HiddenFlag == 1;
        Pawn->bHiddenEdGroup = Case.HiddenFlag == 2;
        Selected(Pawn);
        EXPECT_EQ(RI.Count(Arrow), Case.Targets) << Case.TargetTag << " " << Case.HiddenFlag;
        EXPECT_EQ(RI.Count(FColor(0, 0, 255, 255)), Case.Links) << Case.LinkTag << " " << Case.HiddenFlag;
        for (const FBatch& Batch : RI.Batches)
            for (const FSegment& S : Batch.Segments)
                if (S.Color == FColor(0, 0, 255, 255))
                {
                    // Link lines are recognised by their blue colour. They are drawn without depth
                    // testing and run towards the linked actor.
                    EXPECT_EQ(Batch.ZTest, 0);
                    EXPECT_EQ(S.End, Link->Location);
                }
    }
    // Target lines only with the view's flag; link lines regardless.
    Clear();
    // The last case left both hidden bits clear and LinkTag at "Chain", so the link line is
    // expected without setting it again.
    F.Viewer->ShowFlags = 0;
    Pawn->TargetTag = FName("Goal");
    Selected(Pawn);
    EXPECT_EQ(RI.Count(Arrow), 0);
    EXPECT_EQ(RI.Count(FColor(0, 0, 255, 255)), 1);
}

TEST_F(EditorActorTest, TheSpriteLabelPrintsItsTwoLinesAsTheyStand)
{
    F.Viewer->ShowFlags = 0x04000000;
    AActor* Sprite = F.Spawn<AActor>(FVector(0, 0, 0));
    Sprite->DrawType = DT_Sprite;
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    Texture->Format = TEXF_RGBA8;
    Texture->Init(16, 16);
    Sprite->Texture = Texture;
    Sprite->DrawScale = 1.0f;
    Sprite->DrawScale3D = FVector(1, 1, 1);
    Sprite->EditorLabel[0] = -3;
    Sprite->EditorLabel[1] = 12;
    // An unusual height, so the gap of 14 checked below can only come from measuring "M".
    Canvas->LineHeight = 14;
    Info(Sprite);
    // Each line sets its own clip before printing, so the calls are clip, print, clip, print.
    ASSERT_EQ(Canvas->Calls.size(), 4u);
    EXPECT_EQ(Canvas->Calls[1], std::string("print ") + Sprite->GetClass()->GetName());
    EXPECT_EQ(Canvas->Calls[3], "print F0:-3 F1:12");
    INT X0, Y0, X1, Y1, W, H;
    // W and H are read to check the shape of the call; their values are not compared.
    ASSERT_EQ(sscanf(Canvas->Calls[0].c_str(), "clip %d %d %d %d", &X0, &Y0, &W, &H), 4);
    ASSERT_EQ(sscanf(Canvas->Calls[2].c_str(), "clip %d %d %d %d", &X1, &Y1, &W, &H), 4);
    EXPECT_EQ(X1, X0);
    EXPECT_EQ(Y1, Y0 + 14);
    // The anchor is a corner of the sprite seen from the front: left of and
    // above its centre.
    EXPECT_LT(X0, 320);
    // The sprite is straight ahead of the camera, so its centre falls at (320, 224) on the screen.
    EXPECT_LT(Y0, 224);

    // Names and numbers are data, never a format.
    UClass* Class = Sprite->GetClass();
    const char* const OldName = Class->NameText;
    // Had the name been passed as the format, the canvas would take %s and %n as conversions with
    // no arguments behind them. Passed as an argument, it reaches Calls unchanged.
    Class->NameText = "Pct%s%n";
    Canvas->Calls.clear();
    Info(Sprite);
    // The class is shared, so its name is restored before the assertion, which leaves the test at
    // once if it fails.
    Class->NameText = OldName;
    ASSERT_EQ(Canvas->Calls.size(), 4u);
    EXPECT_EQ(Canvas->Calls[1], "print Pct%s%n");

    // Not a sprite, or no texture: no label.
    Canvas->Calls.clear();
    // The draw type is still a sprite, so the missing texture alone is enough to drop the label.
    Sprite->Texture = nullptr;
    Info(Sprite);
    EXPECT_TRUE(Canvas->Calls.empty());
}

TEST_F(EditorActorTest, ALadderVolumeShowsItsArrowInEveryView)
{
    ALadderVolume* Ladder = F.Spawn<ALadderVolume>(FVector(0, 0, 0));
    Ladder->FaceDir = FVector(0, 1, 0);
    Ladder->DrawScale = 1.0f;
    // Neither a view flag nor a render mode has been set for this call.
    Info(Ladder);
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(RI.Batches[0].ZTest, 1);
    // The shaft runs from the centre the way climbers face.
    const FSegment Shaft = RI.Batches[0].Segments[0];
    EXPECT_EQ(Shaft.End, FVector(0, 0, 0));
    EXPECT_NEAR(Shaft.Start.Y, 48.0f, 0.01f);
    EXPECT_EQ(RI.Count(Arrow), (INT)RI.Segments().size());
}

TEST_F(EditorActorTest, AProjectorDrawsItsWireframeBeforeItsSelection)
{
    AProjector* Projector = F.Spawn<AProjector>(FVector(0, 0, 0));
    Projector->bDirectional = 1;
    Projector->DrawScale = 1.0f;
    Selected(Projector);
    // The wireframe and the selection overlays are flushed as separate batches, so their order can
    // be read from the batch index: cyan first, then the arrow that bDirectional asks for.
    ASSERT_EQ(RI.Batches.size(), 2u);
    EXPECT_EQ(RI.Batches[0].Segments[0].Color, FColor(0, 255, 255, 255));
    EXPECT_EQ(RI.Batches[1].Segments[0].Color, Arrow);
}
