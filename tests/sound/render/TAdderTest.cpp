/*
 * Mixes fake tools of constant sample value through the adder and checks the sums, the frame count
 * and the one result made from the children's results. Add hands a child to the adder, Pull asks
 * for a buffer of 128 stereo frames, and the sample values tell which children were heard and for
 * how long.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeTool.h"
#include "sound/core/SndError.h"
#include "sound/render/TAdder.h"

namespace
{

class TAdderTest : public ::testing::Test
{
protected:
    TAdder* Adder = nullptr;
    // Owns the tools, while the adder is given bare pointers. The vector may grow without moving a
    // tool, since it moves just the unique_ptrs.
    std::vector<std::unique_ptr<FFakeTool>> Children;
    void SetUp() override
    {
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_TAdder(&Adder, &F), 0);
        SndReportsClear();
    }
    void TearDown() override
    {
        Destroy_TAdder(&Adder);
        EXPECT_EQ(Adder, nullptr);
    }
    FFakeTool* Add(SWORD Value, int Result = C_TOOL_OK, INT Frames = -1, INT Channels = 2)
    {
        Children.push_back(std::make_unique<FFakeTool>(Channels, Value, Result, Frames));
        EXPECT_GT(Adder->AddChild(Children.back().get()), 0);
        return Children.back().get();
    }
    // Pulls 128 frames into a buffer of 0x7777s.
    int Pull(std::vector<SWORD>& Out, unsigned int& Filled)
    {
        // 256 samples are 128 frames of two channels. The 0x7777 mark shows which samples the
        // adder left untouched.
        Out.assign(256, 0x7777);
        _SND_tdstToolBufferSample Buffer = {128, Out.data()};
        return Adder->GetDataSample(&Buffer, &Filled, 0);
    }
};

TEST_F(TAdderTest, SumsSaturateAtSixteenBitsOrOnceAtTheEnd)
{
    struct FCase
    {
        std::vector<SWORD> Values;
        SWORD Sum;
    } const Cases[] = {
        {{20000}, 20000},
        {{20000, 20000}, 32767},
        {{-20000, -20000}, -32768},
        {{20000, 20000, -20000}, 20000}, // the 40000 between is held in 32 bits
        {{30000, 30000, 30000, -32768}, 32767},
    };
    for (const FCase& C : Cases)
    {
        // Starts afresh for the case. The adder goes first, so that it never holds pointers to
        // tools already freed by the clear.
        TearDown();
        Children.clear();
        SetUp();
        for (SWORD V : C.Values)
            Add(V);
        std::vector<SWORD> Out;
        unsigned int Filled = 0;
        EXPECT_EQ(Pull(Out, Filled), C_TOOL_OK);
        EXPECT_EQ(Filled, 128u);
        EXPECT_EQ(Out[0], C.Sum) << C.Values.size() << " children";
        EXPECT_EQ(Out[255], C.Sum);
    }
}

TEST_F(TAdderTest, ShortChildrenLeaveSilenceBehindThem)
{
    for (INT Count : {2, 3})
    {
        TearDown();
        Children.clear();
        SetUp();
        Add(1000, C_TOOL_OK, 100);
        Add(10, C_TOOL_OK, 60);
        if (Count == 3)
            Add(1, C_TOOL_OK, 0);
        std::vector<SWORD> Out;
        unsigned int Filled = 0;
        Pull(Out, Filled);
        EXPECT_EQ(Filled, 100u);
        // Samples lie at frame x 2. Frame 59 is the last with both children, 1000 + 10; from frame
        // 60 the longer one is alone, and from frame 100 there is silence instead of 0x7777.
        EXPECT_EQ(Out[59 * 2], 1010);
        EXPECT_EQ(Out[60 * 2], 1000);
        EXPECT_EQ(Out[99 * 2 + 1], 1000);
        EXPECT_EQ(Out[100 * 2], 0);
        EXPECT_EQ(Out[255], 0);
    }
}

TEST_F(TAdderTest, ResultsAreFolded)
{
    // One failure outweighs the rest. An OK child hides another's end, in either order, and an end
    // or imminent end outweighs DONE. The no-data results count as their plain forms.
    struct FCase
    {
        std::vector<int> Results;
        int Folded;
    } const Cases[] = {
        {{C_TOOL_DONE, C_IMMINENT_END_OF_STREAM}, C_IMMINENT_END_OF_STREAM},
        {{C_END_OF_STREAM, C_TOOL_OK}, C_TOOL_OK},
        {{C_TOOL_OK, C_END_OF_STREAM}, C_TOOL_OK},
        {{C_TOOL_DONE, C_TOOL_DONE}, C_TOOL_DONE},
        {{C_TOOL_DONE, C_END_OF_STREAM}, C_END_OF_STREAM},
        {{BUFFER_INCOMPLETE, C_TOOL_OK}, C_TOOL_OK},
        {{C_IMMINENT_END_OF_STREAM, C_TOOL_OK, C_TOOL_FAILED}, C_TOOL_FAILED},
        {{C_TOOL_FAILED, C_TOOL_OK, C_TOOL_PAUSED}, C_TOOL_FAILED},
        {{C_END_OF_STREAM_NO_DATA, C_TOOL_DONE}, C_END_OF_STREAM},
        {{C_TOOL_OK_NO_DATA}, C_TOOL_OK},
    };
    for (const FCase& C : Cases)
    {
        TearDown();
        Children.clear();
        SetUp();
        for (int Result : C.Results)
            Add(5, Result);
        std::vector<SWORD> Out;
        unsigned int Filled = 0;
        EXPECT_EQ(Pull(Out, Filled), C.Folded) << C.Results[0] << ", " << C.Results[1];
    }
    // A lone child without data: a buffer of silence.
    std::vector<SWORD> Out;
    unsigned int Filled = 0;
    // The adder still holds the last case's child. Pull marks the buffer again, so the zero below
    // is silence written by the adder.
    EXPECT_EQ(Pull(Out, Filled), C_TOOL_OK);
    EXPECT_EQ(Out[7], 0);
}

TEST_F(TAdderTest, ChildrenComeAndGo)
{
    std::vector<SWORD> Out;
    unsigned int Filled = 9;
    // With no children the pull is paused: the count is set to 0, but the buffer is not touched.
    EXPECT_EQ(Pull(Out, Filled), C_TOOL_PAUSED);
    EXPECT_EQ(Filled, 0u);
    EXPECT_EQ(Out[0], 0x7777);

    Add(1);
    Add(2);
    Add(4);
    EXPECT_TRUE(Adder->RemoveChild(2));
    EXPECT_FALSE(Adder->RemoveChild(2));
    EXPECT_EQ(Adder->m_lNbChildren, 2);
    Children.push_back(std::make_unique<FFakeTool>(2, 8));
    // Ids are not handed out again: 2 is free, yet the fourth child gets 4.
    EXPECT_EQ(Adder->AddChild(Children.back().get()), 4);
    Pull(Out, Filled);
    EXPECT_EQ(Out[0], 1 + 4 + 8);
    // Puts the tool of value 2, removed above but still owned by Children, in place of the 8 under
    // id 4.
    EXPECT_TRUE(Adder->ChangeChild(Children[1].get(), 4));
    Pull(Out, Filled);
    EXPECT_EQ(Out[0], 1 + 4 + 2);

    // A child of another rate is refused; one of another channel count stops
    // the mix.
    FFakeTool Other(2);
    const _SND_tdstToolFormat Rate = PcmFormat(2, 44100);
    Other.SetOutputFormat(&Rate);
    EXPECT_EQ(Adder->AddChild(&Other), -1);
    // The rate is checked when a child is added, the channel count not until the pull: this mono
    // child gets an id and then fails the mix.
    Add(3, C_TOOL_OK, -1, 1);
    EXPECT_EQ(Pull(Out, Filled), C_TOOL_FAILED);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "TAdder number of input channel and output channel need to be the same"));
}

} // namespace
