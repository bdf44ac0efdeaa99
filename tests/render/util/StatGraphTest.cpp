// The stat graph: what it is made with, its reset, its owned objects, and
// that it takes no command.
#include <gtest/gtest.h>

#include "core/FOutputDevice.h"
#include "render/util/XnStatGraph.h"

namespace
{
// Counts destructor calls for the whole program, so the test that reads it sets it to zero first.
INT GOwnedDeleted = 0;
struct FCountedOwned : FStatGraphOwned
{
    // Runs through a base pointer when the graph deletes what it owns, which is why the destructor
    // has to be virtual.
    ~FCountedOwned() override { GOwnedDeleted++; }
};
} // namespace

TEST(StatGraphTest, MadeWithItsSettingsAndTakesNoCommand)
{
    FStatGraph Graph;
    EXPECT_EQ(Graph.bShow, 1);
    EXPECT_EQ(Graph.bLocked, 0);
    EXPECT_EQ(Graph.LineIndex.BucketCount, 8);
    EXPECT_EQ(Graph.BarStats.BucketCount, 8);
    EXPECT_FLOAT_EQ(Graph.Left, 250.0f);
    EXPECT_FLOAT_EQ(Graph.Bottom, 150.0f);
    EXPECT_FLOAT_EQ(Graph.Width, 100.0f);
    EXPECT_FLOAT_EQ(Graph.Height, 200.0f);
    EXPECT_EQ(Graph.SampleCount, 100);
    EXPECT_FLOAT_EQ(Graph.Alpha, 0.33f);
    EXPECT_EQ(Graph.BackgroundAlpha, 100);
    EXPECT_EQ(Graph.Owned[0], nullptr);
    EXPECT_EQ(Graph.Owned[1], nullptr);
    // Text that begins like a command of its own is refused too: Exec returns 0, meaning not
    // handled.
    for (const char* Command : {"", "STAT FPS", "GRAPH", "STATGRAPH SHOW"})
        EXPECT_EQ(Graph.Exec(Command, *GNull), 0) << Command;
}

TEST(StatGraphTest, ResetEmptiesTheLinesAndTheirIndexButNotTheBars)
{
    FStatGraph Graph;
    // An empty graph stays empty.
    Graph.Reset();
    EXPECT_EQ(Graph.Lines.Num(), 0);
    EXPECT_EQ(Graph.LineIndex.Num(), 0);
    EXPECT_EQ(Graph.LineIndex.BucketCount, 8);

    // Enough lines for the index to grow past 8 buckets; the keys ignore case.
    for (INT i = 0; i < 40; i++)
    {
        FStatGraphLine& Line = *new (Graph.Lines) FStatGraphLine();
        Line.Name = FString::Printf("Line%i", i);
        Line.Values.AddItem((FLOAT)i);
        // The index maps a name to the line's position in Lines, so the two have to be emptied
        // together or lookups would point past the array.
        Graph.LineIndex.Set(Line.Name, i);
    }
    // Without this growth, finding 8 buckets after the reset would prove nothing.
    ASSERT_GT(Graph.LineIndex.BucketCount, 8);
    ASSERT_NE(Graph.LineIndex.Find("LINE7"), nullptr);
    EXPECT_EQ(*Graph.LineIndex.Find("LINE7"), 7);
    Graph.BarStats.Set("Frame", FStatGraph::BarStat{16.0f, 33.0f});

    Graph.Reset();
    EXPECT_EQ(Graph.Lines.Num(), 0);
    EXPECT_EQ(Graph.LineIndex.Num(), 0);
    EXPECT_EQ(Graph.LineIndex.BucketCount, 8);
    EXPECT_EQ(Graph.LineIndex.Find("Line7"), nullptr);
    ASSERT_EQ(Graph.BarStats.Num(), 1);
    // The bar survives the reset, and the lower-case key still finds it.
    EXPECT_FLOAT_EQ(Graph.BarStats.Find("frame")->Peak, 33.0f);
}

TEST(StatGraphTest, DestructionDeletesTheOwnedObjectsThatAreSet)
{
    GOwnedDeleted = 0;
    {
        FStatGraph Graph;
    }
    EXPECT_EQ(GOwnedDeleted, 0);
    {
        FStatGraph Graph;
        // Filling just the second slot shows that the slots are checked one by one.
        Graph.Owned[1] = new FCountedOwned;
    }
    EXPECT_EQ(GOwnedDeleted, 1);
    {
        FStatGraph Graph;
        Graph.Owned[0] = new FCountedOwned;
        Graph.Owned[1] = new FCountedOwned;
    }
    // The count runs on from the block above: 1 + 2 = 3.
    EXPECT_EQ(GOwnedDeleted, 3);
}
