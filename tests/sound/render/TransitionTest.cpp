/*
 * Tests a transition tool, which tells its owner when one child ends and when that switch is
 * heard, and a virtual sample, which counts time without writing samples. The transition takes the
 * output latency from the renderer in SndManager and delays the audible event by it. The callbacks
 * append their name and the current pull number to a global list, so a test compares order and
 * timing as strings. The virtual sample is pulled directly, and once through an adder, to show
 * that it leaves the buffer alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTool.h"
#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/render/SndManager.h"
#include "sound/render/TAdder.h"
#include "sound/render/TTransition.h"

namespace
{

// What the callbacks saw, in order, with the pull they came in.
std::vector<std::string> GEvents;
INT GPull = 0;
// A callback that comes during the twelfth pull is stored as "audible@12". Pull raises GPull
// before it calls the tool, so the first pull is number 1.
void Record(const char* What)
{
    GEvents.push_back(std::string(What) + "@" + std::to_string(GPull));
}
void OnEffective(int)
{
    Record("effective");
}
void OnAudible(int)
{
    Record("audible");
}
void OnImminent(int)
{
    Record("imminent");
}
void OnEndOfFade(int)
{
    Record("fade");
}

// A child that reports the imminent end and then the end on chosen pulls.
class FScriptedTool : public FFakeTool
{
public:
    // Both are compared with Pulls after the base class has counted the current pull, so 1 means
    // the first pull and -1 leaves the event out.
    INT ImminentAt = -1, EndAt = -1;
    FScriptedTool() : FFakeTool(2, 1) {}
    int GetDataSample(_SND_tdstToolBufferSample* p, unsigned int* f, unsigned int c) override
    {
        if (m_eState == SND_E_TOOL_DONE)
        {
            *f = 0;
            return C_TOOL_DONE;
        }
        FFakeTool::GetDataSample(p, f, c);
        // The end is tested before the imminent end and wins if both fall on one pull. Halving the
        // count makes the last pull short, for example 480 frames of 960.
        if (Pulls == EndAt)
        {
            m_eState = SND_E_TOOL_DONE;
            *f /= 2;
            return C_END_OF_STREAM;
        }
        return Pulls == ImminentAt ? C_IMMINENT_END_OF_STREAM : C_TOOL_OK;
    }
};

// Child and Renderer are members, so they are still alive when TearDown destroys the transition
// that uses them.
class TransitionTest : public ::testing::Test
{
protected:
    TTransition* Transition = nullptr;
    FScriptedTool Child;
    FLatencyRenderer Renderer{C_SNDREAL_1 / 10}; // 4,799 frames at 48 kHz
    void SetUp() override
    {
        SndManager::m_pRenderer = &Renderer;
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_TTransition(&Transition, &F), 0);
        Transition->SetEffectiveTransitionCallback(OnEffective, 0);
        Transition->SetAudibleTransitionCallback(OnAudible, 0);
        Transition->SetImminentEndOfStreamingCallback(OnImminent, 0);
        Transition->SetEndOfFadeCallback(OnEndOfFade, 0);
        GEvents.clear();
        GPull = 0;
        SndReportsClear();
    }
    void TearDown() override
    {
        Destroy_TTransition(&Transition);
        // The renderer dies with this fixture, so the shared pointer is cleared to keep it from
        // dangling into the next test.
        SndManager::m_pRenderer = nullptr;
    }
    // 960 frames are 20 ms at 48 kHz. Four pulls give 3,840 frames and five give 4,800, so a
    // latency of 4,799 runs out during the fifth.
    int Pull(unsigned int* Filled = nullptr)
    {
        GPull++;
        std::vector<SWORD> Out(960 * 2);
        _SND_tdstToolBufferSample B = {960, Out.data()};
        unsigned int F = 0;
        const int r = Transition->GetDataSample(&B, &F, 0);
        if (Filled)
            *Filled = F;
        return r;
    }
};

TEST_F(TransitionTest, TheSwitchIsHeardOneLatencyAfterTheEnd)
{
    // The child owes its imminent end while the switch is not yet heard.
    Child.EndAt = 8;
    // A done child answers before it counts another pull, so Pulls stays at 8 and this event is
    // not reached. That is why no "imminent" may appear in the list.
    Child.ImminentAt = 9;
    ASSERT_EQ(Transition->AddChild(&Child), 0);
    std::vector<int> Results;
    for (INT i = 0; i < 14 && !Transition->IsDone(); i++)
        Results.push_back(Pull());
    // The start delay (4,799 frames) ran out on pull 5. The child ends on pull 8
    // and gives nothing more; the switch is heard four pulls later.
    EXPECT_EQ(GEvents, (std::vector<std::string>{"effective@8", "audible@12"}));
    // The ended child answers done within the same pull; while the switch is
    // not heard the parent is told to keep pulling.
    EXPECT_EQ(Results[7], BUFFER_INCOMPLETE);
    EXPECT_EQ(Results[8], BUFFER_INCOMPLETE);
    // Results[i] belongs to pull i + 1. Twelve results mean the loop was stopped by IsDone right
    // after the audible event, not by its limit of 14.
    EXPECT_EQ(Results.size(), 12u);
    EXPECT_TRUE(Transition->IsDone());
}

TEST_F(TransitionTest, AnImminentEndOwedIsCalledRightAfterTheSwitchIsHeard)
{
    // The next part: the path puts it in place during the effective callback.
    static FScriptedTool* GNext;
    static TTransition* GTransition;
    FScriptedTool Next;
    Next.ImminentAt = 2;
    GNext = &Next;
    GTransition = Transition;
    // The lambda captures nothing and reaches both objects through the statics. Since the child is
    // replaced inside the callback, the transition finds the new one within the same pull and does
    // not finish; the new child's first pull is therefore pull 6.
    Transition->SetEffectiveTransitionCallback(
        [](int)
        {
            Record("effective");
            GTransition->RemoveChild(0);
            GTransition->AddChild(GNext);
        },
        0);
    Child.EndAt = 6;
    ASSERT_EQ(Transition->AddChild(&Child), 0);
    for (INT i = 0; i < 20; i++)
        Pull();
    // The next part's start delay ends on pull 11 (its 960 + 4 x 960 frames);
    // its imminent end (pull 7) is owed until the switch is heard.
    ASSERT_EQ(GEvents.size(), 3u);
    EXPECT_EQ(GEvents[0], "effective@6");
    // The pull number is left open. The next check cuts the eight characters of "audible@" and
    // requires the imminent event to carry the same number.
    EXPECT_EQ(GEvents[1].substr(0, 8), "audible@");
    EXPECT_EQ(GEvents[2], "imminent@" + GEvents[1].substr(8));
    EXPECT_FALSE(Transition->IsDone());
}

TEST_F(TransitionTest, LoopingHearsTheSwitchAtOnce)
{
    Transition->m_bLooping = 1;
    Child.EndAt = 3;
    ASSERT_EQ(Transition->AddChild(&Child), 0);
    // One pull more than the child needs to end, so the fourth meets a finished transition and
    // must add no event.
    for (INT i = 0; i < 4; i++)
        Pull();
    EXPECT_EQ(GEvents, (std::vector<std::string>{"effective@3", "audible@3"}));
    EXPECT_TRUE(Transition->IsDone());
    EXPECT_EQ(Transition->GetPos(), SND_TOOL_POS_NONE);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT));
}

TEST_F(TransitionTest, AFadePeriodEndsOnceAndRestartsTheDelay)
{
    ASSERT_EQ(Transition->AddChild(&Child), 0);
    Transition->StartFade(C_SNDREAL_1 / 10, 0, 0); // 4,800 frames
    // The fade is over on pull 5 and the delay starts anew. Pulls 6 to 8 bring 2,880 frames, less
    // than the 4,799 it needs, so the delay is still active and the position still 0.
    for (INT i = 0; i < 8; i++)
        Pull();
    EXPECT_EQ(GEvents, (std::vector<std::string>{"fade@5"}));
    EXPECT_TRUE(Transition->m_bStartDelayActive);
    EXPECT_EQ(Transition->GetPos(), 0);
}

TEST_F(TransitionTest, ThePositionCountsFromTheEndOfTheStartDelay)
{
    ASSERT_EQ(Transition->AddChild(&Child), 0);
    for (INT i = 0; i < 7; i++)
        Pull();
    // 6,720 frames pulled, the latency's 4,799 of them the delay.
    const INT Delay = SND_fn_rMulRealRealSnd(C_SNDREAL_1 / 10, 48000);
    // A tenth is stored as 65536 / 10 = 6553, and 6553 x 48000 / 65536 = 4799.6 is cut to 4799.
    // The position below is thus 6720 - 4799 = 1921 frames, about 40 ms.
    EXPECT_EQ(Delay, 4799);
    EXPECT_EQ(Transition->GetPos(), SND_fn_rDivRealRealSnd(6720 - Delay, 48000));
    FFakeTool Mono(1);
    EXPECT_EQ(Transition->AddChild(&Mono), -1);
}

TEST_F(TransitionTest, AChildGivingNothingEndsThePull)
{
    FFakeTool Idle(2, 1, C_TOOL_OK, 0);
    ASSERT_EQ(Transition->AddChild(&Idle), 0);
    unsigned int Filled = 7;
    EXPECT_EQ(Pull(&Filled), C_TOOL_OK);
    EXPECT_EQ(Filled, 0u);
    // A pull that kept asking until its 960 frames were full would not return with this child, so
    // one request has to be enough.
    EXPECT_EQ(Idle.Pulls, 1);
}

class VirtualSampleTest : public ::testing::Test
{
protected:
    TVirtualSample* Virtual = nullptr;
    void SetUp() override
    {
        const _SND_tdstToolFormat F = PcmFormat(2);
        _SND_tdstLoopSampleInfo Info = {0, 48000, 48000};
        ASSERT_EQ(Create_TVirtualSample(&Virtual, &F, &Info, 48000), 0);
        SndReportsClear();
    }
    void TearDown() override { Destroy_TVirtualSample(&Virtual); }
    int Pull(unsigned int& Filled, std::vector<SWORD>& Out)
    {
        // Refilled for each pull, so a sample written by the tool would show.
        Out.assign(960 * 2, 0x5555);
        _SND_tdstToolBufferSample B = {960, Out.data()};
        return Virtual->GetDataSample(&B, &Filled, 0);
    }
};

TEST_F(VirtualSampleTest, ASecondOfSilenceReportsItsEndsAndWritesNothing)
{
    std::vector<int> Results;
    unsigned int Filled = 0, LastFilled = 0;
    std::vector<SWORD> Out;
    // The 26 frames of the last pull agree with a position kept in 1/65536 s: 960 frames are
    // 1310.72, cut to 1310, and 50 pulls make 65,500. The 36 units left are 26 frames, so the end
    // comes on pull 51 and not on pull 50.
    for (INT i = 0; i < 52; i++)
    {
        Results.push_back(Pull(Filled, Out));
        EXPECT_EQ(Out[0], 0x5555);
        // Pull 52 overwrites Filled, so the count of the ending pull is kept apart.
        LastFilled = i == 50 ? Filled : LastFilled;
    }
    EXPECT_EQ(Results[24], C_TOOL_OK_NO_DATA);
    EXPECT_EQ(Results[25], C_IMMINENT_END_OF_STREAM_NO_DATA);
    EXPECT_EQ(Results[26], C_TOOL_OK_NO_DATA);
    EXPECT_EQ(Results[49], C_TOOL_OK_NO_DATA);
    EXPECT_EQ(Results[50], C_END_OF_STREAM_NO_DATA);
    EXPECT_EQ(LastFilled, 26u);
    EXPECT_EQ(Results[51], C_TOOL_DONE);
    EXPECT_EQ(Virtual->GetPos(), SND_TOOL_POS_FINISHED);
    EXPECT_FALSE(Virtual->Pause());
}

TEST_F(VirtualSampleTest, APositionPastTheEndEndsWithNothingFilled)
{
    // Two seconds in a sample of one second: the position is asserted, and the next pull ends at
    // once. Filled starts at 99 to show that the tool itself writes the 0.
    Virtual->SetPos(2 * C_SNDREAL_1);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "rPos <= m_rSampleLengthSec"));
    unsigned int Filled = 99;
    std::vector<SWORD> Out;
    EXPECT_EQ(Pull(Filled, Out), C_END_OF_STREAM_NO_DATA);
    EXPECT_EQ(Filled, 0u);
}

TEST_F(VirtualSampleTest, AnAdderDoesNotMixIt)
{
    TAdder* Adder = nullptr;
    const _SND_tdstToolFormat F = PcmFormat(2);
    ASSERT_EQ(Create_TAdder(&Adder, &F), 0);
    FFakeTool Voice(2, 300);
    ASSERT_GT(Adder->AddChild(Virtual), 0);
    ASSERT_GT(Adder->AddChild(&Voice), 0);
    std::vector<SWORD> Out(960 * 2, 0x5555);
    _SND_tdstToolBufferSample B = {960, Out.data()};
    unsigned int Filled = 0;
    Adder->GetDataSample(&B, &Filled, 0);
    // Voice alone gives 300. A buffer left unwritten by the virtual sample and still mixed in
    // would change the sum.
    EXPECT_EQ(Out[0], 300);
    EXPECT_EQ(Out[1919], 300);
    // The adder does not own its children: Virtual is still destroyed by TearDown after this.
    Destroy_TAdder(&Adder);
}

TEST_F(VirtualSampleTest, PausedItCountsNothing)
{
    EXPECT_TRUE(Virtual->Pause());
    unsigned int Filled = 7;
    std::vector<SWORD> Out;
    EXPECT_EQ(Pull(Filled, Out), C_TOOL_PAUSED);
    EXPECT_EQ(Filled, 0u);
    EXPECT_TRUE(Virtual->Resume());
    // The paused pull must not move the position, so it is still 0 after Resume.
    EXPECT_EQ(Virtual->GetPos(), 0);
    _SND_tdstLoopSampleInfo Empty = {0, 0, 0};
    EXPECT_FALSE(Virtual->SetLoopSampleInfo(&Empty));
}

} // namespace
