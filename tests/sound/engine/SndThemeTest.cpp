/*
 * Drives themes, which are ordered lists of sound parts, through the engine frame by frame and
 * checks which part is mixed when and what is left once a theme ends. The fixture builds theme
 * records in memory. Its frame loop then looks at the newest theme voice after each frame and
 * notes changes of part, so a test can compare a whole order at once. Some tests go through the
 * theme manager with a channel and a handle, others drive a single theme voice and look inside its
 * path. Records and sample bytes must stay in place while a voice plays them.
 */
#include "fixtures/SoundEngine.h"

#include <vector>

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndPlay.h"
#include "sound/render/MultiTrackPath.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndTheme.h"
#include "sound/render/SndXdTool.h"
#include "sound/render/TFader.h"
#include "sound/render/ThemePath.h"
#include "sound/render/TTransition.h"

namespace
{

// Globals because the callbacks that raise them are plain functions with no object to count in.
// They outlive a single test, so SetUp sets them back to zero.
INT gs_lImminentCalls = 0, gs_lEndOfFadeCalls = 0;
void CountImminent(int)
{
    gs_lImminentCalls++;
}
void CountEndOfFade(int)
{
    gs_lEndOfFadeCalls++;
}

class SndThemeTest : public SoundEngineTest
{
protected:
    // Only Run adds to this list, so frames run in another way go unseen. A part that follows
    // itself appears once.
    std::vector<_tdstBlockResourceMem*> Played; // the parts in the order they started
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        gs_lImminentCalls = gs_lEndOfFadeCalls = 0;
    }
    // A theme record over parts (Flags: 1 loop start, 2 loop end).
    struct FPart
    {
        _tdstBlockResourceMem* Res;
        BYTE Flags = 0;
        DWORD Loops = 0;
    };
    // Both fades are fixed at half a second and the id at 0x700. A test that needs other settings
    // changes the returned record before playing it, as the in-step test does with its track mask.
    _tdstBlockResourceMem* Theme(const std::vector<FPart>& Parts, bool PlayOnce, DWORD LoopBack = 0,
                                 _tdstBlockResourceMem* Outro = nullptr, INT Transition = 0)
    {
        // One entry more than the parts, kept for the outro. It lies past ulNbParts, so it is not
        // taken as a step of the order: with three parts the outro is Table[3] while both counts
        // stay 3.
        _tdstThemePart* Table = New<_tdstThemePart>(Parts.size() + 1);
        for (size_t i = 0; i < Parts.size(); i++)
            Table[i] = {Addr(Parts[i].Res), Parts[i].Flags, {}, Parts[i].Loops, 0};
        _tdstBlockResourceMem* R = New<_tdstBlockResourceMem>();
        R->ulId = 0x700;
        R->eType = TYPE_THEME;
        R->bIsLoaded = 1;
        _tdstThemeResMem& T = R->uRes.stTheme;
        T.bPlayOnce = PlayOnce;
        T.ulLoopBackIndex = LoopBack;
        T.ulNbParts = T.ulNbPartsTable = (DWORD)Parts.size();
        T.pParts = Table;
        if (Outro)
        {
            Table[Parts.size()] = {Addr(Outro), 0, {}, 0, 0};
            T.pOutro = &Table[Parts.size()];
        }
        T.eTransitionType = Transition;
        T.rFadeOutDuration = SndSeconds(0.5);
        T.rFadeInDuration = SndSeconds(0.5);
        return R;
    }
    // Runs Count frames, noting each part the newest theme voice starts.
    void Run(INT Count)
    {
        for (INT i = 0; i < Count; i++)
        {
            // One frame at a time, because m_pResMixed shows only the present part. A larger step
            // could pass over a change.
            Frames(1);
            const _VOICE* V = pManager->m_pLastVoice;
            // The type is tested before the cast below, since only a theme voice is taken to hold
            // a ThemePath.
            if (!V || V->eType != THEME_VOICE || !V->uVoice.stToolVoice.PathPtr)
                continue;
            _tdstBlockResourceMem* Now = static_cast<ThemePath*>(V->uVoice.stToolVoice.PathPtr)->m_pResMixed;
            // Compared with the last entry only: A, B, A gives three entries, while A looping onto
            // itself gives one. A null part is not noted.
            if (Now && (Played.empty() || Played.back() != Now))
                Played.push_back(Now);
        }
    }
    // Gives null when the newest voice is not a theme voice. Call it before another voice starts,
    // or the path of that one comes back.
    static ThemePath* NewestThemePath()
    {
        const _VOICE* V = pManager->m_pLastVoice;
        return V && V->eType == THEME_VOICE ? static_cast<ThemePath*>(V->uVoice.stToolVoice.PathPtr) : nullptr;
    }
};

// Needs no voice and no frame: CheckTheme judges a table, and CTheme expands it into the flat list
// of parts to play.
TEST_F(SndThemeTest, PlayOrdersExpandTheirLoopsAndBadTablesAreRefused)
{
    // Entries 0 to 5 become loaded silences, and entry 6 is filled in further down as the part of
    // a wrong type.
    _tdstBlockResourceMem* Parts = New<_tdstBlockResourceMem>(7);
    for (INT i = 0; i < 6; i++)
    {
        Parts[i].ulId = 0xA0 + (DWORD)i;
        Parts[i].eType = TYPE_SILENCE;
        Parts[i].bIsLoaded = 1;
    }
    auto Order = [](_tdstBlockResourceMem& R) {
        std::vector<DWORD> Ids;
        CTheme T(&R);
        for (DWORD i = 0; i < T.GetNbPart(); i++)
            Ids.push_back(T.PartAt(i)->pRes->ulId);
        return Ids;
    };
    // The record points into Table's storage, so the vector must outlive it and must not be
    // resized while the record is in use.
    auto Make = [&](std::vector<_tdstThemePart>& Table) {
        _tdstBlockResourceMem R = {};
        R.eType = TYPE_THEME;
        R.uRes.stTheme.pParts = Table.data();
        R.uRes.stTheme.ulNbParts = R.uRes.stTheme.ulNbPartsTable = (DWORD)Table.size();
        return R;
    };
    auto P = [&](INT i, BYTE Flags = 0, DWORD Loops = 0) {
        return _tdstThemePart{PtrToAddr32(&Parts[i]), Flags, {}, Loops, 0};
    };
    // The loop count stands on the starting part and counts repeats after the first pass. Parts 1
    // to 3 with a count of 2 are played three times, so the order has 1 + 3 * 3 + 1 = 11 entries.
    std::vector<_tdstThemePart> Run = {P(0), P(1, 1, 2), P(2), P(3, 2), P(4)};
    _tdstBlockResourceMem R = Make(Run);
    EXPECT_TRUE(CheckTheme(&R));
    EXPECT_EQ(Order(R), (std::vector<DWORD>{0xA0, 0xA1, 0xA2, 0xA3, 0xA1, 0xA2, 0xA3, 0xA1, 0xA2, 0xA3, 0xA4}));
    // Flags 3 marks one part as both start and end of a loop. Here a count of 2 gives two plays in
    // all, not the three passes that the longer run gets from the same count.
    std::vector<_tdstThemePart> Both = {P(0), P(1, 3, 2), P(2)};
    R = Make(Both);
    EXPECT_EQ(Order(R), (std::vector<DWORD>{0xA0, 0xA1, 0xA1, 0xA2}));
    // Unloaded entries are skipped.
    Parts[2].bIsLoaded = 0;
    // Part 2 drops out of each of the three passes while the loop around it stays whole: 1 + 2 * 3
    // + 1 = 8 entries.
    R = Make(Run);
    EXPECT_EQ(Order(R), (std::vector<DWORD>{0xA0, 0xA1, 0xA3, 0xA1, 0xA3, 0xA1, 0xA3, 0xA4}));
    // The cases below share these parts, so the flag must be set again or they would be tested
    // with an unloaded entry.
    Parts[2].bIsLoaded = 1;

    _tdstBlockResourceMem& Multilayer = Parts[6];
    // A copy of a loaded silence with only the type changed, so that the type alone can be the
    // ground for refusing it.
    Multilayer = Parts[5];
    Multilayer.eType = TYPE_MULTILAYER;
    // Each table breaks one rule. A loop-back index of 2 is past the last of two parts, the nested
    // case opens a loop while one is open, and 40000 repeats of a two-part loop would make 80,002
    // plays.
    struct FCase
    {
        const char* What;
        std::vector<_tdstThemePart> Table;
        DWORD LoopBack;
    } Cases[] = {
        {"no part", {}, 0},
        {"loop-back past the parts", {P(0), P(1)}, 2},
        {"nested loops", {P(0, 1, 2), P(1, 1, 2), P(2, 2), P(3, 2)}, 0},
        {"a loop end first", {P(0, 2), P(1, 1, 1)}, 0},
        {"an open loop", {P(0, 1, 2), P(1)}, 0},
        {"too many parts played", {P(0, 1, 40000), P(1, 2)}, 0},
        {"another type", {P(0), _tdstThemePart{PtrToAddr32(&Multilayer), 0, {}, 0, 0}}, 0},
    };
    for (FCase& C : Cases)
    {
        // The record is built anew for each case, so no loop-back index is carried over from the
        // one before.
        R = Make(C.Table);
        R.uRes.stTheme.ulLoopBackIndex = C.LoopBack;
        EXPECT_FALSE(CheckTheme(&R)) << C.What;
    }
    std::vector<_tdstThemePart> Many = {P(0, 1, 32767), P(1, 2)};
    R = Make(Many);
    EXPECT_TRUE(CheckTheme(&R)); // 65,535 parts
}

TEST_F(SndThemeTest, APlayOnceThemePlaysItsOrderThenEndsAndIsReleased)
{
    std::vector<_tdstBlockResourceMem*> P;
    for (DWORD i = 0; i < 5; i++)
        P.push_back(Silence(1.5, 0xA0 + i));
    // The same shape of loop as in the table test, now heard through a voice. Its 11 plays of 1.5
    // s last 16.5 s, and the frames run below must outlast that for the checks on the finished
    // theme to hold.
    _tdstBlockResourceMem* T = Theme({{P[0]}, {P[1], 1, 2}, {P[2]}, {P[3], 2}, {P[4]}}, true);
    _SoundParam Param = Plain();
    const INT Handle = SND_fn_lPlayTheme(3, T, &Param, 0);
    ASSERT_NE(Handle, -1);
    Run(1300);
    std::vector<DWORD> Ids;
    for (const _tdstBlockResourceMem* R : Played)
        Ids.push_back(R->ulId);
    // Each silence restarts the same kind of path: the ids in order, with the
    // repeats seen as changes of part.
    EXPECT_EQ(Ids, (std::vector<DWORD>{0xA0, 0xA1, 0xA2, 0xA3, 0xA1, 0xA2, 0xA3, 0xA1, 0xA2, 0xA3, 0xA4}));
    // Asked before the other queries, while the channel can still answer. A handle without a
    // channel gives SND_TOOL_POS_NONE instead, as RefusalsOfTheManager shows.
    EXPECT_EQ(SND_fn_rGetPosTheme(Handle), SND_TOOL_POS_FINISHED);
    EXPECT_FALSE(SND_fn_bTestIsPlayingTheme(Handle));
    EXPECT_TRUE(g_pThemeManager->m_Channels.IsEmpty()); // released with its channel
    // Cleared so that the "not found" message can come only from the next query.
    SndReportsClear();
    EXPECT_FALSE(SND_fn_bTestIsPlayingTheme(Handle));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ThemeChannel not found"));
}

TEST_F(SndThemeTest, ALoopingThemeGoesBackToItsLoopBackPart)
{
    _tdstBlockResourceMem *A = Silence(2.0, 0xA0), *B = Silence(1.5, 0xA1), *C = Silence(1.5, 0xA2);
    // Loop-back index 1 leaves A out of the repeats: A, B, C, B, C and so on. The first pass lasts
    // 2 + 1.5 + 1.5 = 5 s.
    _tdstBlockResourceMem* T = Theme({{A}, {B}, {C}}, false, 1);
    _SoundParam Param = Plain();
    const INT Handle = SND_fn_lPlayTheme(-1, T, &Param, 0);
    ASSERT_NE(Handle, -1);
    // Starts far above the 5 s of a whole pass, so the first position read replaces it.
    SndReal Lowest = C_SNDREAL_1 * 100;
    for (INT i = 0; i < 700; i++)
    {
        Run(1);
        // The fourth entry is B for the second time, the sign that the theme has looped. Earlier
        // positions start from zero and would spoil the minimum.
        if (Played.size() > 3)
            Lowest = std::min(Lowest, SND_fn_rGetPosTheme(Handle));
    }
    ASSERT_GE(Played.size(), 6u);
    EXPECT_EQ(Played[0], A);
    // From index 1 on, odd entries are B and even ones C. A must not come back.
    for (size_t i = 1; i < Played.size(); i++)
        EXPECT_EQ(Played[i], i % 2 ? B : C) << i;
    // After the first loop-back the position restarts at A's length.
    EXPECT_GE(Lowest, SndSeconds(2.0) - 2);
    EXPECT_TRUE(SND_fn_bTestIsPlayingTheme(Handle));
    SND_fn_vStopTheme(Handle);
    // No frame runs between the stop and this check, so the stop itself must release the channel.
    EXPECT_TRUE(g_pThemeManager->m_Channels.IsEmpty());
}

TEST_F(SndThemeTest, ASecondThemeComesAfterTheOutroOfTheFirst)
{
    _tdstBlockResourceMem *A = Silence(1.5, 0xA0), *O = Silence(1.5, 0xAF), *X = Silence(1.5, 0xB0),
                          *Y = Silence(1.5, 0xB1);
    // One part that loops onto itself, so this theme has no end of its own and gives way only to
    // the request on the same channel 5.
    _tdstBlockResourceMem* First = Theme({{A}}, false, 0, O, 0);
    _tdstBlockResourceMem* Second = Theme({{X}, {Y}}, true);
    _SoundParam Param = Plain();
    const INT H1 = SND_fn_lPlayTheme(5, First, &Param, 0);
    Run(200);
    const INT H2 = SND_fn_lPlayTheme(5, Second, &Param, 0);
    ASSERT_NE(H2, -1);
    Run(600);
    // A as long as it loops, then the outro, then the second theme from its start.
    std::vector<DWORD> Ids;
    for (const _tdstBlockResourceMem* R : Played)
        Ids.push_back(R->ulId);
    // A's repeats merge into one entry in Played, so the shortest complete result is A, the outro,
    // X and Y.
    ASSERT_GE(Ids.size(), 4u);
    EXPECT_EQ(std::vector<DWORD>(Ids.end() - 3, Ids.end()), (std::vector<DWORD>{0xAF, 0xB0, 0xB1}));
    for (size_t i = 0; i + 3 < Ids.size(); i++)
        EXPECT_EQ(Ids[i], 0xA0u);
    EXPECT_FALSE(SND_fn_bTestIsPlayingTheme(H1));
    SND_fn_vStopTheme(H2);
}

TEST_F(SndThemeTest, AnInStepSwitchFadesTheMaskedTracksAndKeepsTheIndex)
{
    const _SND_tdstMTTChannelId Ids[] = {{"Music", 9}};
    const _SND_tdstMTTChannelIdList List = {Ids, 1};
    // The list lives in this test's own frame. The call with nullptr at the end takes it back
    // before that frame goes.
    SND_fn_vSetMTTChannelIDList(&List);
    // Makes a two-track part of 96000 mono samples a track, 2 s at 48000 Hz. Two tracks of 16-bit
    // samples need 2 * 48000 * 2 = 192000 bytes a second.
    auto Multi = [&](DWORD Id) {
        SoundDataBuilder::FMultiTrack M;
        const std::vector<SWORD> Track = SoundDataBuilder::Sine(96000, 1, 100, 4000);
        M.Headers = {"", ""};
        M.Bodies = {SoundDataBuilder::PcmBytes(Track), SoundDataBuilder::PcmBytes(Track)};
        Data.push_back(SoundDataBuilder::MultiTrack(M));
        _tdstMTTrackInfo* Info = New<_tdstMTTrackInfo>(2);
        Info[0] = Info[1] = {48000, 16, 1, SAMPLE_PCM, 0, 96000};
        _tdstBlockResourceMem* R = New<_tdstBlockResourceMem>();
        R->ulId = Id;
        R->eType = TYPE_MULTITRACK;
        R->bIsLoaded = 1;
        _tdstMultiTrackResMem& MT = R->uRes.stMultiTrack;
        MT.lChannel = 9;
        MT.ulNbTracks = MT.ulNbTrackEntries = 2;
        MT.pTracks = Info;
        // Points into the bytes just put in Data, which must keep them for as long as the part may
        // be played.
        MT.stSource.pvData = const_cast<char*>(Data.back().data());
        MT.stSource.ulNbBytes = (DWORD)Data.back().size();
        MT.stSource.ulBytesPerSecond = MT.ulBytesPerSecond = 192000;
        return R;
    };
    _tdstBlockResourceMem* First = Theme({{Multi(0xA0)}, {Multi(0xA1)}, {Multi(0xA2)}}, false, 0, nullptr, 3);
    First->uRes.stTheme.bFadeAtOnce = 1;
    // Bit 1 stands for track 1, so track 0 is left out of the fade.
    First->uRes.stTheme.ulTrackMask = 0x2;
    _tdstBlockResourceMem* Second = Theme({{Silence(1.5, 0xB0)}, {Silence(1.5, 0xB1)}, {Silence(1.5, 0xB2)}}, true);
    _SoundParam Param = Plain();
    const INT H1 = SND_fn_lPlayTheme(1, First, &Param, 0);
    ASSERT_NE(H1, -1);
    Run(20);
    ASSERT_EQ(Played.size(), 1u);
    const INT H2 = SND_fn_lPlayTheme(1, Second, &Param, 0);
    ASSERT_NE(H2, -1);
    // The masked track of the playing multitrack fades at once; the other not.
    auto* Path = static_cast<OneShotMULTITRACKPath*>(NewestThemePath()->m_pOneShotPath);
    EXPECT_TRUE(Path->m_ppTTrackFader[1]->m_bFading);
    EXPECT_EQ(Path->m_ppTTrackFader[1]->m_rTargetVol, C_SOUNDVOL_MINI_DB);
    EXPECT_FALSE(Path->m_ppTTrackFader[0]->m_bFading);
    Run(300);
    // The first theme played its part 0; the second continues at index 1.
    ASSERT_GE(Played.size(), 2u);
    EXPECT_EQ(Played[0]->ulId, 0xA0u);
    EXPECT_EQ(Played[1]->ulId, 0xB1u);
    SND_fn_vStopTheme(H2);
    SND_fn_vStopTheme(H1);
    SND_fn_vSetMTTChannelIDList(nullptr);
}

TEST_F(SndThemeTest, RefusalsOfTheManager)
{
    _tdstBlockResourceMem* Unloaded = Silence(0.1, 0xA0);
    Unloaded->bIsLoaded = 0;
    // One unloaded part is enough for the manager to refuse the whole theme, although CTheme would
    // merely skip it when expanding the order.
    _tdstBlockResourceMem* T = Theme({{Silence(0.1)}, {Unloaded}}, true);
    _SoundParam Param = Plain();
    EXPECT_EQ(SND_fn_lPlayTheme(1, T, &Param, 0), -1);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "One or more parts of Theme is not loaded."));
    _tdstBlockResourceMem* Other = Theme({{Silence(0.1)}}, true);
    const INT Unknown = (INT)PtrToAddr32(Other); // no channel plays it
    // A zero handle and a handle that no channel has are refused with different messages, so stop
    // and test are tried with both.
    struct FCase
    {
        const char* What;
        void (*Call)(INT);
        INT Handle;
        const char* Message;
    } const Cases[] = {
        {"stop null", [](INT h) { SND_fn_vStopTheme(h); }, 0, "Trying to stop an invalid theme"},
        {"stop unknown", [](INT h) { SND_fn_vStopTheme(h); }, Unknown, "Theme to stop not found"},
        {"test null", [](INT h) { EXPECT_FALSE(SND_fn_bTestIsPlayingTheme(h)); }, 0, "Invalid Theme"},
        {"test unknown", [](INT h) { EXPECT_FALSE(SND_fn_bTestIsPlayingTheme(h)); }, Unknown, "ThemeChannel not found"},
        {"pause null", [](INT h) { SND_fn_vPauseTheme(h); }, 0, "Trying to pause an invalid theme"},
        {"resume null", [](INT h) { SND_fn_vResumeTheme(h); }, 0, "Trying to resume an invalid theme"},
        {"position null", [](INT h) { EXPECT_EQ(SND_fn_rGetPosTheme(h), SND_TOOL_POS_NONE); }, 0,
         "Trying to do a getpos on an invalid theme"},
    };
    for (const FCase& C : Cases)
    {
        // Without this, a message left by an earlier case could satisfy the check.
        SndReportsClear();
        C.Call(C.Handle);
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, C.Message)) << C.What;
    }
    EXPECT_EQ(SND_fn_rGetPosTheme(Unknown), SND_TOOL_POS_NONE);
}

TEST_F(SndThemeTest, ThemePathPartsChainOnOneOrTwoOneShotPaths)
{
    // Takes the place of the theme manager's callback. It is set on the class and not on one path,
    // so it has to be put back at the end of the test.
    ThemePath::SetImminentTransitionCallback(CountImminent);
    _tdstBlockResourceMem* A = Sample(SoundDataBuilder::Noise(90000, 1, 2), 1, 48000, 0x201);
    _tdstBlockResourceMem* B = Sample(SoundDataBuilder::Noise(90000, 1, 3), 1, 48000, 0x202);
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {"", ""};
    M.Bodies = {SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(90000, 1, 4)),
                SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(90000, 1, 5))};
    Data.push_back(SoundDataBuilder::MultiTrack(M));
    _tdstMTTrackInfo* Info = New<_tdstMTTrackInfo>(2);
    Info[0] = Info[1] = {48000, 16, 1, SAMPLE_PCM, 0, 90000};
    _tdstBlockResourceMem* C = New<_tdstBlockResourceMem>();
    C->ulId = 0x203;
    C->eType = TYPE_MULTITRACK;
    C->bIsLoaded = 1;
    C->uRes.stMultiTrack.ulNbTracks = C->uRes.stMultiTrack.ulNbTrackEntries = 2;
    C->uRes.stMultiTrack.pTracks = Info;
    C->uRes.stMultiTrack.stSource.pvData = const_cast<char*>(Data.back().data());
    C->uRes.stMultiTrack.stSource.ulNbBytes = (DWORD)Data.back().size();
    C->uRes.stMultiTrack.stSource.ulBytesPerSecond = 192000;

    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlayTransitionSnd(A, nullptr, &Param, 0, 77);
    ASSERT_NE(Voice, -1);
    ThemePath* Path = NewestThemePath();
    ASSERT_NE(Path, nullptr);
    // Kept only to be compared later: the pointer shows whether a change of part reused the
    // one-shot path or moved to another.
    OneShotPath* First = Path->m_pOneShotPath;
    // Twice before the imminent point: the second choice stays.
    EXPECT_TRUE(SND_fn_bSetNextTransitionSnd(Voice, C));
    EXPECT_TRUE(SND_fn_bSetNextTransitionSnd(Voice, B));
    EXPECT_EQ(Path->m_pResNext, B);
    // The frame limit keeps a part that never comes from hanging the test, and the assertion after
    // the loop tells the two ends apart.
    for (INT i = 0; i < 300 && Path->m_pResMixed != B; i++)
        Run(1);
    ASSERT_EQ(Path->m_pResMixed, B);
    EXPECT_EQ(Path->m_pOneShotPath, First); // a Sample after a Sample: the same path
    // B must be near its end before the next two choices are made. Before that point a second
    // choice replaces the first, after it the second one waits in m_pResToBeSet.
    for (INT i = 0; i < 300 && !Path->m_bImminentReached; i++)
        Run(1);
    ASSERT_TRUE(Path->m_bImminentReached);
    // Twice after it: both, in order; a MultiTrack after a Sample gets a
    // second one-shot path at once.
    EXPECT_TRUE(SND_fn_bSetNextTransitionSnd(Voice, C));
    EXPECT_NE(Path->m_pOneShotPathNext, nullptr);
    EXPECT_TRUE(SND_fn_bSetNextTransitionSnd(Voice, A));
    EXPECT_EQ(Path->m_pResNext, C);
    EXPECT_EQ(Path->m_pResToBeSet, A);
    for (INT i = 0; i < 500 && Path->m_pResMixed != C; i++)
        Run(1);
    ASSERT_EQ(Path->m_pResMixed, C);
    // The path made ready for the multitrack has taken over from the one that played A and B.
    EXPECT_NE(Path->m_pOneShotPath, First);
    Run(150);
    EXPECT_EQ(Played, (std::vector<_tdstBlockResourceMem*>{A, B, C, A}));
    // Without a next part the theme ends after A; its imminent callback came
    // once a part (A, B, C, A).
    Run(400);
    EXPECT_EQ(Path->m_pResMixed, nullptr);
    EXPECT_EQ(gs_lImminentCalls, 4);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(Voice));
    ThemePath::SetImminentTransitionCallback(CThemeManager::ImminentTransitionCallBack);
}

TEST_F(SndThemeTest, AThemeVoiceFadesOutToNothing)
{
    // 480000 samples at 48000 Hz last 10 s, well over the 2 s fade, so the silence checked below
    // comes from the fade and not from the end of the sample.
    _tdstBlockResourceMem* A = Sample(SoundDataBuilder::Noise(480000, 1, 2), 1, 48000);
    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlayTransitionSnd(A, nullptr, &Param, 0, 0);
    ASSERT_NE(Voice, -1);
    ThemePath* Path = NewestThemePath();
    Run(10);
    SndReportsClear();
    Path->StartFade(SndSeconds(2.0), 0, C_SOUNDVOL_MINI_DB, CountEndOfFade, 5);
    EXPECT_EQ(SndReportCount(), 0);
    Run(60); // the mix runs ahead of the clock by the ring
    EXPECT_EQ(gs_lEndOfFadeCalls, 0);
    Run(100);
    EXPECT_EQ(gs_lEndOfFadeCalls, 1);
    EXPECT_EQ(Path->m_pOneShotPath, nullptr);
    EXPECT_EQ(Path->m_pResMixed, nullptr);
    // More frames after the end show that the callback is not called again.
    Run(30);
    EXPECT_EQ(gs_lEndOfFadeCalls, 1);
    // Only fades to silence: another volume asserts and still fades.
    EXPECT_TRUE(SND_fn_bSetNextTransitionSnd(Voice, A));
    Path->StartFade(SndSeconds(0.1), 0, -10 * C_SNDREAL_1, CountEndOfFade, 5);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "rEndVol_dB==C_SOUNDVOL_MINI_DB"));
    Run(20);
    EXPECT_EQ(gs_lEndOfFadeCalls, 2);
    SND_fn_vStopTransitionSnd(Voice);
}

} // namespace
