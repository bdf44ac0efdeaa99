/*
 * Tests a player that accepts more sounds than there are real voices and gives those voices out by
 * priority, then loudness, then the later start. Plain functions working on the global GHw take
 * the place of the hardware, so a test can refuse plays, end sounds and look at what was stopped.
 * Play returns the handle of a virtual voice, whose lVoice is -1 while it has no real one. Tests
 * change a voice or the hardware and then call Synchro to have the real voices given out again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/XnStandIns.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"
#include "sound/render/CRenderer.h"
#include "sound/render/CVirtualPlayer.h"

namespace
{

// The hardware side: real voice handles from 1, each play and stop recorded.
struct FHardware
{
    INT NextVoice = 1;
    std::vector<INT> Playing;
    std::vector<INT> Stopped;
    bool RefusePlay = false;
};
FHardware GHw;

// Handles go up and are not reused within a test, so a stop can be matched to its play. A refused
// play returns -1 and records nothing.
INT HwPlay(_tdstBlockResourceMem*, _SoundParam*, INT)
{
    if (GHw.RefusePlay)
        return -1;
    GHw.Playing.push_back(GHw.NextVoice);
    return GHw.NextVoice++;
}
UBOOL HwSetParam(INT, _SoundParam*)
{
    return 1;
}
void HwNothing(INT) {}
void HwStop(INT v)
{
    GHw.Stopped.push_back(v);
    std::erase(GHw.Playing, v);
}
SndReal HwPos(INT)
{
    return 0;
}
// A handle missing from Playing counts as ended, so a test can clear the list to act out sounds
// that finish by themselves.
UBOOL HwTest(INT v)
{
    return std::find(GHw.Playing.begin(), GHw.Playing.end(), v) != GHw.Playing.end();
}
// Ids from 0x100 belong to module 1 and lower ones to module 0, where the default Id of Sample
// puts its sounds.
INT HwModule(_tdstBlockResourceMem* pRes)
{
    return pRes->ulId >= 0x100 ? 1 : 0;
}

class VirtualVoiceTest : public ::testing::Test
{
protected:
    // The table is filled by position, so the functions must stay in the order of the fields of
    // _SND_tdstVirtFunc.
    _SND_tdstVirtFunc Funcs = {HwPlay, HwSetParam, HwNothing, HwNothing, HwStop, HwPos, HwTest, HwModule};
    CVirtualPlayer Player;
    _tdstBlockResourceMem Loop = Sample(1, true), Once = Sample(1, false), Stereo = Sample(2, true);
    INT hMicro = -1;

    void SetUp() override
    {
        // GHw is global and would otherwise keep voices and the refusal flag from the test before.
        GHw = FHardware();
        SndReportsClear();
        SND_fn_eInitSxdMic();
        _MicroParam M = {};
        // 65536 is 1.0, so the normal and the tangent are unit vectors at right angles.
        M.stNormal = {0, 0, 65536};
        M.stTangent = {65536, 0, 0};
        hMicro = SND_fn_lCreateMicroSxdMic(&M);
    }
    void TearDown() override { SND_fn_vDestroyMicroSxdMic(hMicro); }

    static _tdstBlockResourceMem Sample(INT Channels, bool Looping, DWORD Id = 1)
    {
        _tdstBlockResourceMem R = {};
        R.ulId = Id;
        R.eType = TYPE_SAMPLE;
        R.bIsLoaded = 1;
        R.uRes.stSample.uwNbChannels = (_WORD)Channels;
        R.uRes.stSample.ulFlags = Looping ? SND_SAMPLE_LOOPING : 0;
        return R;
    }
    // A sound at a distance from the only micro (farther is quieter).
    _SoundParam At(double Distance)
    {
        _SoundParam P = {};
        P.rPitch = C_SNDREAL_1;
        // Only the position differs between the sounds built here, so at equal priority their
        // loudness depends on the distance alone.
        P.stPos = {(SndReal)(Distance * 65536), 0, 0};
        P.iNbLinks = 1;
        P.astLinks[0] = {hMicro, 1};
        return P;
    }
    INT Play(_tdstBlockResourceMem& Res, INT Prio, double Distance = 1.0)
    {
        _SoundParam P = At(Distance);
        return Player.Play(&Res, &P, Prio);
    }
    static _tdstVirtualVoice* Voice(INT h) { return SndFromHandle<_tdstVirtualVoice>(h); }
};

TEST_F(VirtualVoiceTest, TheMostImportantSoundsGetTheRealVoices)
{
    ASSERT_TRUE(Player.Init(Funcs, 2));
    // Three sounds for two real voices. Top is as far away as Far5 but goes first by its priority
    // of 9; of the two with priority 5 the nearer, louder one gets the other voice.
    const INT Near5 = Play(Loop, 5, 1.0), Far5 = Play(Loop, 5, 30.0), Top = Play(Loop, 9, 30.0);
    ASSERT_LT(Voice(Far5)->rNorme, Voice(Near5)->rNorme);
    EXPECT_NE(Voice(Top)->lVoice, -1);
    EXPECT_NE(Voice(Near5)->lVoice, -1);
    EXPECT_EQ(Voice(Far5)->lVoice, -1); // waits, still playing
    EXPECT_TRUE(Player.TestIsPlaying(Far5));
    EXPECT_EQ(Player.GetPos(Far5), -C_SNDREAL_1);
    Player.Stop(Top);
    Player.Synchro();
    EXPECT_NE(Voice(Far5)->lVoice, -1);
    EXPECT_EQ(Player.GetNbVirtualVoices(), 2);
    EXPECT_EQ(SndReportCount(), 0);
}

TEST_F(VirtualVoiceTest, EqualSoundsRankTheLaterFirst)
{
    ASSERT_TRUE(Player.Init(Funcs, 1));
    const INT First = Play(Loop, 5), Second = Play(Loop, 5);
    // First holds the only real voice until Second, equal in priority and loudness, is ranked
    // ahead of it. Handing the voice over costs exactly one hardware stop.
    EXPECT_EQ(Player.GetFirstVirtualVoice(), Voice(Second));
    EXPECT_NE(Voice(Second)->lVoice, -1);
    EXPECT_EQ(Voice(First)->lVoice, -1); // lost its real voice, waits
    EXPECT_EQ(GHw.Stopped.size(), 1u);
}

TEST_F(VirtualVoiceTest, AOneShotWithoutRoomIsDroppedALoopWaits)
{
    ASSERT_TRUE(Player.Init(Funcs, 1));
    Play(Loop, 9);
    // Both rank below the loop that holds the only voice. The one-shot still gets a handle from
    // Play, so a caller must be ready for a handle that is already dead.
    const INT Dropped = Play(Once, 1), Waiting = Play(Loop, 1);
    ASSERT_NE(Dropped, -1);
    EXPECT_FALSE(Player.TestIsPlaying(Dropped)); // and the handle is gone
    EXPECT_TRUE(Player.TestIsPlaying(Waiting));
    // A real voice that can't be started: the one-shot play fails at once.
    GHw.RefusePlay = true;
    // This player has four voices free, so the refusal alone makes Play fail, and no virtual voice
    // may be left behind.
    CVirtualPlayer Other;
    ASSERT_TRUE(Other.Init(Funcs, 4));
    _SoundParam P = At(1.0);
    EXPECT_EQ(Other.Play(&Once, &P, 0), -1);
    EXPECT_EQ(Other.GetNbVirtualVoices(), 0);
}

TEST_F(VirtualVoiceTest, SoundsAtMinus48DecibelsNeverPlay)
{
    ASSERT_TRUE(Player.Init(Funcs, 4));
    // The limit itself is silent; 655 / 65536, about 0.01 dB above it, is heard. The value is set
    // after Play, so in the first round Synchro has to take back the voice already given.
    for (SndReal Norme : {-48 * 65536, -48 * 65536 + 655})
    {
        const INT h = Play(Loop, 0);
        Voice(h)->rNorme = Norme;
        Player.Synchro();
        EXPECT_EQ(Voice(h)->lVoice != -1, Norme > -48 * 65536) << Norme;
        Player.Stop(h);
    }
}

TEST_F(VirtualVoiceTest, StampsAreLoweredInOrder)
{
    ASSERT_TRUE(Player.Init(Funcs, 8));
    const INT Old = Play(Loop, 0), Newer = Play(Loop, 0);
    Voice(Old)->ulStamp = 0x9000000;
    Voice(Newer)->ulStamp = 0xA000000;
    Player.m_ulPlayStamp = 0x10000000;
    // With the counter at 0x10000000 this play lowers the stamps by 0x8000000: 0x9000000 becomes
    // 0x1000000, 0xA000000 becomes 0x2000000, and the new voice gets 0x8000000. Taking the same
    // amount from each keeps the order that ranks equal sounds.
    const INT Latest = Play(Loop, 0);
    EXPECT_EQ(Voice(Old)->ulStamp, 0x1000000u);
    EXPECT_EQ(Voice(Newer)->ulStamp, 0x2000000u);
    EXPECT_EQ(Voice(Latest)->ulStamp, 0x8000000u);
    EXPECT_EQ(Player.m_ulPlayStamp, 0x8000001u);
}

TEST_F(VirtualVoiceTest, ModulesAndTheTotalBudget)
{
    // Module 0 may use three voices and module 1 one, within a total of three for both.
    const _tdstHwModuleInfo Modules[2] = {{3}, {1}};
    ASSERT_TRUE(Player.Init(Funcs, 3, Modules, 2));
    const INT a = Play(Loop, 9);
    EXPECT_FALSE(Player.SetHwModuleInfo(3, Modules, 2)); // sounds are playing
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Cannot set new config while sounds are playing"));
    // One voice left in the total: a stereo sound needing 2 does not fit and
    // the pass giving voices stops there.
    const INT b = Play(Loop, 8);
    const INT Wide = Play(Stereo, 7);
    const INT After = Play(Loop, 6);
    EXPECT_NE(Voice(a)->lVoice, -1);
    EXPECT_NE(Voice(b)->lVoice, -1);
    EXPECT_EQ(Voice(Wide)->lVoice, -1);
    EXPECT_EQ(Voice(After)->lVoice, -1);
    // Module 1 holds one voice.
    _tdstBlockResourceMem Streamed = Sample(1, true, 0x100);
    Player.Stop(b);
    // s2 is equal to s1 but later, so it goes first and fills module 1. When the turn of s1 comes,
    // one voice of the total is in use, so it is the module's limit that holds it back.
    const INT s1 = Play(Streamed, 10), s2 = Play(Streamed, 10);
    EXPECT_NE(Voice(s2)->lVoice, -1);
    EXPECT_EQ(Voice(s1)->lVoice, -1);
    EXPECT_EQ(Player.m_pHwModuleInfo[1].ulAudibleVoicesUsed, 1u);
    EXPECT_EQ(SndReportCount(), 1);
    CVirtualPlayer NoModuleId;
    // With two modules the player needs this function to tell which one a sound belongs to, so
    // Init refuses the table without it.
    _SND_tdstVirtFunc Without = Funcs;
    Without.pfnGetHwModuleId = nullptr;
    EXPECT_FALSE(NoModuleId.Init(Without, 3, Modules, 2));
}

TEST_F(VirtualVoiceTest, PausedVoicesAreNotGivenARealVoice)
{
    ASSERT_TRUE(Player.Init(Funcs, 1));
    const INT Top = Play(Loop, 9), Low = Play(Loop, 1);
    // Low is paused while it waits. When Top frees the only voice, Synchro must pass Low over
    // until it is resumed.
    Player.Pause(Low);
    Player.Stop(Top);
    Player.Synchro();
    EXPECT_EQ(Voice(Low)->lVoice, -1);
    Player.Resume(Low);
    Player.Synchro();
    EXPECT_NE(Voice(Low)->lVoice, -1);
    // A real voice that ended: the next test deletes the voice.
    GHw.Playing.clear();
    // The call is more than a query: on finding the real voice ended it also frees the virtual
    // one, so Low must not be used as a live handle afterwards.
    EXPECT_FALSE(Player.TestIsPlaying(Low));
    EXPECT_EQ(Player.GetNbVirtualVoices(), 0);
}

} // namespace
