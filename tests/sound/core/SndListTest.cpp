/*
 * Builds short lists of INTs and reads them back through the list's own cursor calls. Two helpers
 * turn a walk from either end into a vector, so comparing both results covers the forward and the
 * backward links. The second test makes node allocation fail through the sound heap fixture, then
 * lets a list that still holds an element go out of scope. Both tests clear the reports first,
 * because later checks search what has accumulated since.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/SoundFixture.h"
#include "sound/core/SndError.h"
#include "sound/core/SndList.h"

namespace
{

std::vector<INT> Forward(sndCList<INT>& List)
{
    std::vector<INT> Out;
    // GetNext returns the element at P and moves P on, so the loop has no step of its own; an
    // empty list gives an empty vector.
    for (SNDPOSITION P = List.GetHeadPosition(); P;)
        Out.push_back(List.GetNext(P));
    return Out;
}

std::vector<INT> Backward(sndCList<INT>& List)
{
    std::vector<INT> Out;
    for (SNDPOSITION P = List.GetTailPosition(); P;)
        Out.push_back(List.GetPrev(P));
    return Out;
}

TEST(SndList, AddsRemovesAndWalksBothWays)
{
    SndReportsClear();
    sndCList<INT> List;
    EXPECT_TRUE(List.IsEmpty());
    EXPECT_EQ(List.GetHeadPosition(), nullptr);
    List.AddTail(2);
    List.AddTail(3);
    List.AddHead(1);
    SNDPOSITION Four = List.AddTail(4);
    List.AddTail(3);
    EXPECT_EQ(List.GetCount(), 5);
    EXPECT_EQ(Forward(List), (std::vector<INT>{1, 2, 3, 4, 3}));
    EXPECT_EQ(Backward(List), (std::vector<INT>{3, 4, 3, 2, 1}));
    EXPECT_EQ(List.GetHead(), 1);
    EXPECT_EQ(List.GetTail(), 3);

    // Find from the head and from a later position; FindIndex counts from the head.
    SNDPOSITION Three = List.Find(3);
    EXPECT_EQ(List.FindIndex(2), Three);
    // Four sits at index 3, so this search passes over the 3 at index 2 and finds the one at index
    // 4.
    EXPECT_EQ(List.Find(3, Four), List.FindIndex(4));
    EXPECT_EQ(List.Find(9), nullptr);
    EXPECT_EQ(List.FindIndex(5), nullptr);
    EXPECT_EQ(List.FindIndex(-1), nullptr);
    EXPECT_EQ(List.GetAt(Four), 4);

    // Removes the first 3, leaving 1, 2, 4, 3; taking both ends then leaves 2, 4.
    List.RemoveAt(Three);
    EXPECT_EQ(List.RemoveHead(), 1);
    EXPECT_EQ(List.RemoveTail(), 3);
    EXPECT_EQ(Forward(List), (std::vector<INT>{2, 4}));
    EXPECT_EQ(Backward(List), (std::vector<INT>{4, 2}));
    List.RemoveAt(nullptr);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "sndCList::RemoveAt doesn'T support parameter NULL"));
    EXPECT_EQ(List.GetCount(), 2);
    List.RemoveAll();
    EXPECT_TRUE(List.IsEmpty());
    EXPECT_EQ(List.GetTailPosition(), nullptr);
}

TEST(SndList, NodesComeFromTheSoundHeap)
{
    SndReportsClear();
    {
        sndCList<INT> List;
        List.AddTail(1);
        {
            FFailingSoundMalloc Failing(0);
            EXPECT_EQ(List.AddTail(2), nullptr);
            EXPECT_EQ(List.AddHead(0), nullptr);
        }
        EXPECT_EQ(Forward(List), (std::vector<INT>{1}));
        // Destroyed while not empty: reported, the node freed.
    }
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "m_nCount == 0"));
}

} // namespace
