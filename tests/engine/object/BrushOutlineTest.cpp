// Brush outlines: which brushes show in which views, their line colours,
// the edges drawn and the shared shader a collection lets go of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "physics/XnMover.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/RecordingRenderInterface.h"

namespace
{
// One line as the batch hands it on.
struct FDrawnLine
{
    FVector Start, End;
    FColor Color;
};

// Records the calls and the lines of every dynamic stream it is given.
class FOutlineRenderInterface : public FRecordingRenderInterface
{
public:
    std::vector<FDrawnLine> Lines;

    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
        // The stream gives its size in bytes, so 96 bytes at a stride of 16 would make 6 vertices,
        // which is 3 lines.
        std::vector<FLineVertex> Vertices((size_t)(Stream->GetSize() / Stream->GetStride()));
        Stream->GetStreamData(Vertices.data());
        // Two vertices make a line, and its colour is read from the first of them. The i + 1 test
        // keeps an empty stream or an odd last vertex from being read past the end.
        for (size_t i = 0; i + 1 < Vertices.size(); i += 2)
            Lines.push_back({Vertices[i].Position, Vertices[i + 1].Position, Vertices[i].Color});
        return 0;
    }
};

struct FOutlineFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("OutlineEngine");
    UNullClient* Client = NewBareObject<UNullClient>("OutlineClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("OutlineViewport");
    APlayerController* Viewer = NewBareObject<APlayerController>("OutlineViewer");
    // Built from Viewport, so it has to be declared after it: members are initialised in order of
    // declaration. The constructor body sets Viewport->Actor only afterwards.
    FCameraSceneNode SceneNode{Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f};
    FOutlineRenderInterface RI;

    FOutlineFixture()
    {
        Client->Engine = Engine;
        Viewport->Outer = Client;
        Viewport->Actor = Viewer;
        Viewer->RenderMode = 5; // solid
        Engine->AddBrushColor = FColor(200, 0, 0, 255);
        Engine->SubtractBrushColor = FColor(0, 200, 0, 255);
        Engine->OtherBrushColor = FColor(0, 0, 200, 255);
        Engine->BrushColorFlag4000000 = FColor(10, 20, 30, 40);
        Engine->BrushColorFlag8 = FColor(50, 60, 70, 80);
        Engine->BrushColorFlag20 = FColor(90, 100, 110, 120);
        // The odd 255 and the small alpha show how halving treats each channel: 255 becomes 127,
        // rounded down, and alpha 2 becomes 1.
        Engine->VolumeBrushColor = FColor(255, 128, 64, 2);
    }

    // A brush of Class whose model holds one polygon of the points.
    ABrush* Brush(UClass* Class, UBOOL bStatic, std::vector<FVector> Points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}})
    {
        ABrush* B = (ABrush*)UObject::StaticConstructObject(Class);
        B->bStatic = bStatic;
        B->DrawScale = 1.0f;
        B->DrawScale3D = FVector(1, 1, 1);
        B->Brush = ConstructObject<UModel>(UModel::StaticClass());
        B->Brush->Polys = ConstructObject<UPolys>(UPolys::StaticClass());
        // The array's placement new appends an element, and the reference points into the array,
        // so it must not be used after another polygon is added.
        FPoly& Poly = *new (B->Brush->Polys->Element) FPoly();
        for (const FVector& P : Points)
            Poly.Vertex[Poly.NumVertices++] = P;
        return B;
    }

    void Draw(ABrush* B)
    {
        FDynamicActor Owner(B);
        B->Brush->Render(&Owner, &SceneNode, &RI);
    }
};

std::string Text(FColor C)
{
    return FRecordingRenderInterface::ColorText(C);
}
} // namespace

TEST(BrushOutline, StaticBrushesShowOnlyInWireframeOrHighlighted)
{
    FOutlineFixture F;
    ABrush* Static = F.Brush(ABrush::StaticClass(), 1);
    F.Draw(Static);
    EXPECT_TRUE(F.RI.Calls.empty());

    F.Viewer->RenderMode = 1; // wireframe
    F.Draw(Static);
    ASSERT_GE(F.RI.Calls.size(), 3u);
    EXPECT_EQ(F.RI.Calls[0].rfind("SetTransform(0,", 0), 0u) << F.RI.Calls[0];
    EXPECT_EQ(F.RI.Calls[1], "EnableLighting(0, 1, 0, none, 0, 0 0 0 0)");
    EXPECT_EQ(F.RI.Calls[2],
              "SetMaterial(" + FRecordingRenderInterface::MaterialText(UModel::BrushWireframeShader) + ")");
    ASSERT_NE(UModel::BrushWireframeShader, nullptr);
    EXPECT_TRUE(UModel::BrushWireframeShader->bRunTime);

    // Highlighted, and volumes and movers whatever the view.
    F.Viewer->RenderMode = 5;
    for (ABrush* B : {F.Brush(ABrush::StaticClass(), 1), F.Brush(AVolume::StaticClass(), 1),
                      F.Brush(AMover::StaticClass(), 0)})
    {
        // Only the plain brush is highlighted, which leaves the volume and the mover to show by
        // their kind alone.
        B->bHighlighted = B->GetClass() == ABrush::StaticClass();
        F.RI.Calls.clear();
        F.Draw(B);
        // The prefix is 15 characters long. With no calls an empty string is compared, so a brush
        // that is not drawn fails the check instead of reading a missing entry.
        EXPECT_EQ(F.RI.Calls.empty() ? "" : F.RI.Calls[0].substr(0, 15), "SetTransform(0,") << B->GetClass()->GetName();
    }
}

TEST(BrushOutline, LineColourByKindHalvedUnlessHighlightedWithTheShowFlag)
{
    FOutlineFixture F;
    // In solid view the static brushes that are not highlighted would draw nothing, and their rows
    // would have no line to check.
    F.Viewer->RenderMode = 1;
    struct FCase
    {
        const char* Name;
        UClass* Class;
        UBOOL bStatic;
        BYTE Csg;
        // In these rows the flags matter to adding brushes, and 0x4000000 comes before 0x8, which
        // comes before 0x20. So 0x8 | 0x20 takes (50, 60, 70, 80) and halves it to (25, 30, 35,
        // 40), while the subtracting row with 0x8 keeps the subtract colour.
        DWORD PolyFlags;
        // Takes the place of the colour by operation: the subtracting row with this set gives half
        // of white, not half of green.
        UBOOL bUseBrushColor;
        UBOOL bHighlighted;
        // The full colour needs both bHighlighted and 0x20000. The four volume rows go through
        // each combination, and just one of them keeps (255, 128, 64, 2).
        DWORD ShowFlags;
        FColor Expected;
    } Cases[] = {
        {"volume", AVolume::StaticClass(), 1, 0, 0, 0, 0, 0, FColor(127, 64, 32, 1)},
        {"volume lit", AVolume::StaticClass(), 1, 0, 0, 0, 1, 0x20000, FColor(255, 128, 64, 2)},
        {"volume lit, no flag", AVolume::StaticClass(), 1, 0, 0, 0, 1, 0, FColor(127, 64, 32, 1)},
        {"volume, flag only", AVolume::StaticClass(), 1, 0, 0, 0, 0, 0x20000, FColor(127, 64, 32, 1)},
        {"add 8|20", ABrush::StaticClass(), 1, 1, 0x8 | 0x20, 0, 0, 0, FColor(25, 30, 35, 40)},
        {"add 4000000|8", ABrush::StaticClass(), 1, 1, 0x4000000 | 0x8, 0, 0, 0, FColor(5, 10, 15, 20)},
        {"add 20", ABrush::StaticClass(), 1, 1, 0x20, 0, 0, 0, FColor(45, 50, 55, 60)},
        {"add", ABrush::StaticClass(), 1, 1, 0x1, 0, 0, 0, FColor(100, 0, 0, 127)},
        {"subtract", ABrush::StaticClass(), 1, 2, 0x8, 0, 0, 0, FColor(0, 100, 0, 127)},
        {"neither", ABrush::StaticClass(), 1, 3, 0, 0, 0, 0, FColor(0, 0, 100, 127)},
        {"own colour", ABrush::StaticClass(), 1, 2, 0, 1, 0, 0, FColor(127, 127, 127, 127)},
        {"own colour lit", ABrush::StaticClass(), 1, 2, 0, 1, 1, 0x20000, FColor(255, 255, 255, 255)},
        // A brush that moves is coloured as a static one would be.
        {"mover", AMover::StaticClass(), 0, 1, 0x8, 0, 0, 0, FColor(25, 30, 35, 40)},
        {"mover, own colour", AMover::StaticClass(), 0, 1, 0, 1, 0, 0, FColor(127, 127, 127, 127)},
    };
    for (const FCase& C : Cases)
    {
        ABrush* B = F.Brush(C.Class, C.bStatic);
        B->CsgOperation = C.Csg;
        B->BrushPolyFlags = C.PolyFlags;
        B->bUseBrushColor = C.bUseBrushColor;
        B->BrushColor = FColor(255, 255, 255, 255);
        B->bHighlighted = C.bHighlighted;
        F.Viewer->ShowFlags = C.ShowFlags;
        // The interface is shared by all rows; without this, Lines[0] would still be the line of
        // the first row.
        F.RI.Lines.clear();
        F.Draw(B);
        ASSERT_EQ(F.RI.Lines.size(), 3u) << C.Name;
        EXPECT_EQ(Text(F.RI.Lines[0].Color), Text(C.Expected)) << C.Name;
    }
}

TEST(BrushOutline, EveryEdgeOfEveryPolygonInOrder)
{
    FOutlineFixture F;
    ABrush* B = F.Brush(AVolume::StaticClass(), 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // A polygon of one point. The edge from the last vertex goes back to the first, so it yields a
    // single line of no length, and the total is 3 + 1 = 4.
    FPoly& Single = *new (B->Brush->Polys->Element) FPoly();
    Single.Vertex[Single.NumVertices++] = FVector(5, 5, 5);
    B->Location = FVector(100, 0, 0); // placed by the transform, not the lines
    F.Draw(B);
    const std::vector<std::pair<FVector, FVector>> Expected = {
        {{1, 2, 3}, {4, 5, 6}}, {{4, 5, 6}, {7, 8, 9}}, {{7, 8, 9}, {1, 2, 3}}, {{5, 5, 5}, {5, 5, 5}}};
    ASSERT_EQ(F.RI.Lines.size(), Expected.size());
    for (size_t i = 0; i < Expected.size(); i++)
    {
        EXPECT_EQ(F.RI.Lines[i].Start, Expected[i].first) << i;
        EXPECT_EQ(F.RI.Lines[i].End, Expected[i].second) << i;
    }

    // No polygon: the set-up, no line.
    B->Brush->Polys->Element.Empty();
    F.RI.Calls.clear();
    F.RI.Lines.clear();
    F.Draw(B);
    // The three are the transform, the lighting and the material; no stream is set when there are
    // no lines.
    EXPECT_EQ(F.RI.Calls.size(), 3u);
    EXPECT_TRUE(F.RI.Lines.empty());
}

TEST(BrushOutline, ACollectionLetsGoOfTheShader)
{
    // No engine is started here, so the list that nulls registered pointers at a collection is
    // made by hand unless it is already there.
    if (!GGlobalTempObjects)
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    FOutlineFixture F;
    ABrush* B = F.Brush(AVolume::StaticClass(), 1);
    // A shader left by an earlier test would hide whether this drawing makes one.
    UModel::BrushWireframeShader = nullptr;
    F.Draw(B);
    UShader* First = UModel::BrushWireframeShader;
    ASSERT_NE(First, nullptr);
    // Read while the shader exists; after the collection its slot can be looked up without
    // touching the object.
    const INT FirstIndex = First->GetIndex();
    F.Draw(B);
    EXPECT_EQ(UModel::BrushWireframeShader, First) << "kept between drawings";

    // The brush and its model are drawn again after the collection, so both are rooted to live
    // through it.
    B->AddToRoot();
    B->Brush->AddToRoot();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UModel::BrushWireframeShader, nullptr);
    EXPECT_EQ(UObject::GObjObjects(FirstIndex), nullptr);
    F.Draw(B);
    ASSERT_NE(UModel::BrushWireframeShader, nullptr);
    EXPECT_TRUE(UModel::BrushWireframeShader->bRunTime);
    B->Brush->RemoveFromRoot();
    B->RemoveFromRoot();
}
