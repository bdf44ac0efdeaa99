// The command rose drawn from an atlas built in code into the recording
// 640 x 480 viewport: the four mirrored quarters meeting at the centre, the
// highlight of the chosen direction, the label boxes handed to the script
// event in their colours, and nothing at all without the HUD atlas.
#include <string>
#include <vector>

#include "materials/UKvTexturesManager.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/MenuEngineFixture.h"

namespace
{
// A label the script was asked to draw: text, box and the canvas colour.
struct FRoseLabel
{
    std::string Text;
    FLOAT X, Y, XL, YL;
    FColor Colour;
};
std::vector<FRoseLabel> GRoseLabels;

struct FLabelParms
{
    UCanvas* Canvas;
    FString Text;
    FLOAT X, Y, XL, YL;
};

void DrawTextCenteredInBox(UObject*, FFrame& Stack, void*)
{
    const FLabelParms& P = EventParms<FLabelParms>(Stack);
    GRoseLabels.push_back({*P.Text, P.X, P.Y, P.XL, P.YL, P.Canvas->DrawColor});
}

void AddRegion(UKvTexturesManager* Atlas, FLOAT W, FLOAT H)
{
    FSTextureInfo& Region = *new (Atlas->Regions) FSTextureInfo();
    Region.OriginX = Region.OriginY = 0.0f;
    Region.Width = W;
    Region.Height = H;
}

class CommandRoseTest : public MenuEngineTest
{
protected:
    UKvHudTextures* Atlas = nullptr;
    UKvHudTextures* KeptAtlas = GHudTextures;
    UKvInteractionRoseDesVents* Rose = nullptr;
    FEventStandInScope Events;
    UBOOL KeptScriptable = GIsScriptable;
    const FColor Tile{10, 20, 30, 255}, Active{200, 200, 0, 255}, Inactive{90, 90, 90, 255};

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        GIsScriptable = 1;
        // The rose tile 40 x 30 (region 0), the highlight 20 x 10 (region 1).
        Atlas = MakeObject<UKvHudTextures>();
        Atlas->Texture = MakeTexture(128, 128);
        AddRegion(Atlas, 40, 30);
        AddRegion(Atlas, 20, 10);
        Atlas->RoseTile = 0;
        Atlas->RoseHighlight = 1;
        Atlas->AddToRoot();
        Rose = MakeObject<UKvInteractionRoseDesVents>();
        Rose->AddToRoot();
        const char* Labels[] = {"HOLD", "GO", "BREACH", "REGROUP"};
        for (INT i = 0; i < 4; i++)
            Rose->m_aLabels[i] = FString(Labels[i]);
        Events.Add(UKvInteractionRoseDesVents::StaticClass(), "DrawTextCenteredInBox", sizeof(FLabelParms),
                   &DrawTextCenteredInBox);
        GRoseLabels.clear();
        // The rose's blend is made afresh for this test's atlas.
        UObject::CollectGarbage(OF_Native);
    }
    void TearDown() override
    {
        GHudTextures = KeptAtlas;
        Rose->RemoveFromRoot();
        Atlas->RemoveFromRoot();
        GIsScriptable = KeptScriptable;
        UObject::CollectGarbage(OF_Native);
        MenuEngineTest::TearDown();
    }
    void Draw() { Rose->DrawRoseDesVents(Canvas, Tile, Active, Inactive); }
};
} // namespace

TEST_F(CommandRoseTest, WithoutTheHudAtlasNothingIsDrawnAndNoLabelAsked)
{
    GHudTextures = nullptr;
    Draw();
    // Made without the atlas, the blend draws nothing until a collection.
    GHudTextures = Atlas;
    Draw();
    EXPECT_TRUE(RI.Batches.empty());
    ASSERT_EQ(GRoseLabels.size(), 4u) << "the labels are the script's";
    GRoseLabels.clear();
    GHudTextures = nullptr;
    Draw();
    EXPECT_TRUE(GRoseLabels.empty());
}

TEST_F(CommandRoseTest, TheQuartersMeetAtTheCentreAndTheLabelBoxesAreEightyWide)
{
    GHudTextures = Atlas;
    Rose->m_abActive[0] = 1;
    Rose->m_abActive[1] = 2; // only 1 counts
    Rose->m_abActive[2] = 0;
    Rose->m_abActive[3] = 1;
    Draw();
    const std::vector<std::pair<FOrthoVertex, FOrthoVertex>> T = RI.Tiles();
    ASSERT_EQ(T.size(), 4u) << "no highlight";
    const FLOAT Expected[4][4] = {{280, 210, 320, 240}, {320, 210, 360, 240}, {280, 240, 320, 270}, {320, 240, 360, 270}};
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(T[i].first.X, Expected[i][0]) << i;
        EXPECT_FLOAT_EQ(T[i].first.Y, Expected[i][1]) << i;
        EXPECT_FLOAT_EQ(T[i].second.X, Expected[i][2]) << i;
        EXPECT_FLOAT_EQ(T[i].second.Y, Expected[i][3]) << i;
        // In the GS's scale, where 0x80 is full.
        EXPECT_EQ(T[i].first.Color, FColor(Tile.R / 2, Tile.G / 2, Tile.B / 2, Tile.A / 2)) << i;
    }
    EXPECT_FLOAT_EQ(T[1].first.U, 40) << "mirrored in X: from the far edge";
    EXPECT_FLOAT_EQ(T[2].first.V, 30) << "mirrored in Y";
    UFinalBlend* Blend = Cast<UFinalBlend>(RI.Batches[0].Material);
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ(Blend->Material, Atlas->Texture);
    EXPECT_EQ(Blend->FrameBufferBlending, 2);
    EXPECT_FALSE(Blend->bZWrite || Blend->bZTest);

    ASSERT_EQ(GRoseLabels.size(), 4u);
    const FLOAT Boxes[4][2] = {{280, 115}, {365, 201}, {280, 285}, {195, 201}};
    const char* Texts[] = {"HOLD", "GO", "BREACH", "REGROUP"};
    const FColor Colours[] = {Active, Inactive, Inactive, Active};
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_EQ(GRoseLabels[i].Text, Texts[i]);
        EXPECT_FLOAT_EQ(GRoseLabels[i].X, Boxes[i][0]) << i;
        EXPECT_FLOAT_EQ(GRoseLabels[i].Y, Boxes[i][1]) << i;
        EXPECT_FLOAT_EQ(GRoseLabels[i].XL, 80) << i;
        EXPECT_FLOAT_EQ(GRoseLabels[i].YL, 80) << i;
        EXPECT_EQ(GRoseLabels[i].Colour, Colours[i]) << i;
    }
}

TEST_F(CommandRoseTest, TheHighlightFollowsTheSelectedDirection)
{
    GHudTextures = Atlas;
    Rose->m_bShowSelected = 1;
    // Down: the two halves one pixel apart, at 250 and 251.
    Rose->m_iSelected = 2;
    Draw();
    std::vector<std::pair<FOrthoVertex, FOrthoVertex>> T = RI.Tiles();
    ASSERT_EQ(T.size(), 6u);
    EXPECT_FLOAT_EQ(T[4].first.X, 300);
    EXPECT_FLOAT_EQ(T[4].first.Y, 250);
    EXPECT_FLOAT_EQ(T[5].first.X, 320);
    EXPECT_FLOAT_EQ(T[5].first.Y, 251);
    // Up: both at 229 - h.
    RI.Batches.clear();
    Rose->m_iSelected = 0;
    Draw();
    T = RI.Tiles();
    ASSERT_EQ(T.size(), 6u);
    EXPECT_FLOAT_EQ(T[4].first.Y, 219);
    EXPECT_FLOAT_EQ(T[5].first.Y, 219);
    // Right and left are turned a quarter: two more quads, not tiles.
    for (INT Selected : {1, 3})
    {
        RI.Batches.clear();
        Rose->m_iSelected = Selected;
        Draw();
        EXPECT_EQ(RI.Tiles().size(), 4u) << Selected;
        EXPECT_EQ(Corners().size(), 8u) << Selected;
    }
    // Any other value, or the highlight off: none.
    for (INT Selected : {4, -1})
    {
        RI.Batches.clear();
        Rose->m_iSelected = Selected;
        Draw();
        EXPECT_EQ(RI.Tiles().size() + Corners().size(), 4u) << Selected;
    }
    RI.Batches.clear();
    Rose->m_iSelected = 2;
    Rose->m_bShowSelected = 0;
    Draw();
    EXPECT_EQ(RI.Tiles().size() + Corners().size(), 4u);
}
