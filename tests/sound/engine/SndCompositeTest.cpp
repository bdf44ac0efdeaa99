/*
 * Builds composite resources (random, sequence, switch, multilayer, multitrack) by hand and checks
 * how they load and, multitrack aside, how they choose and play their children. A test fills a
 * block of extra data with tables, describes them in an FDisk record and passes both to Load,
 * which runs the real binary loader. Children are named by reference numbers that Ref hands out
 * from the fixture's memory map. Played resources are then observed through the manager's voice
 * list, so the tests depend on which voice is first and which is last.
 */
#include "fixtures/SoundEngine.h"
#include "fixtures/SoundMemoryMap.h"

#include "sound/core/SndComposite.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndPlay.h"
#include "sound/render/BranchPath.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndXdTool.h"
#include "sound/render/TVolPan.h"

namespace
{

// A resource record as a bank stores it.
struct FDisk
{
    _tdstBlockResourceDisk Disk = {};
    // Words are (index, value) pairs, and index n lands at byte n * 4. Words that are not given
    // stay zero, which several tests rely on. Word 3 is the byte offset of the table within the
    // extra data; the meaning of words 6 and up depends on the type.
    FDisk(DWORD Type, std::initializer_list<std::pair<INT, DWORD>> Words)
    {
        Set(0, 0x500);
        Set(1, Type);
        for (const auto& W : Words)
            Set(W.first, W.second);
    }
    // The copy is unchecked, so n * 4 + 4 must stay within aucBytes.
    void Set(INT n, DWORD Value) { std::memcpy(Disk.aucBytes + n * 4, &Value, 4); }
};

class SndCompositeTest : public SoundEngineTest
{
protected:
    FSoundMemoryMap Map; // reference i names the i-th resource given to Ref
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        // This is a global, so TearDown has to put it back or the map mode would leak into later
        // tests.
        gs_eLoadProjectType = SND_E_LOAD_MAP;
    }
    void TearDown() override
    {
        gs_eLoadProjectType = SND_E_LOAD_NONE;
        SoundEngineTest::TearDown();
    }
    // The number returned is the position of the entry just added, so the order of calls matters.
    // Inside a braced list the calls run left to right: the first Ref there gets the lowest
    // number. Adding the same resource twice gives two references to it.
    DWORD Ref(_tdstBlockResourceMem* Res)
    {
        Map.Add(*Res);
        return (DWORD)Map.Count() - 1;
    }
    // Extra data of Words 32-bit words.
    DWORD* Extra(size_t Words) { return New<DWORD>(Words); }
    // Base plays the part of a bank's extra data and Size is its length in bytes, not words. The
    // loaded resource keeps pointing into Base, so a test can change a table after loading and see
    // the effect.
    _tdstBlockResourceMem* Load(FDisk& D, DWORD* Base, DWORD Size)
    {
        _tdstBlockResourceMem* Mem = New<_tdstBlockResourceMem>();
        Mem->bIsLoaded = SND_fn_bLoadResBinarySnd(&D.Disk, Mem, nullptr, reinterpret_cast<char*>(Base), Size);
        return Mem;
    }
    // The resource the manager's newest voice plays.
    static DWORD Playing()
    {
        // Returns 0 when there is no voice or no path, so 0 must not be used as the id of a test
        // resource.
        const _VOICE* V = pManager->m_pLastVoice;
        return V && V->uVoice.stToolVoice.PathPtr ? V->uVoice.stToolVoice.PathPtr->m_pResource->ulId : 0;
    }
};

TEST_F(SndCompositeTest, RandomChoosesByWeight)
{
    DWORD* Base = Extra(6);
    // Each element is three words: reference, probability, may-repeat flag. SndSeconds serves here
    // only to convert a plain number to the engine's real format.
    const DWORD Elements[] = {Ref(Silence(1.0, 0x10)), (DWORD)SndSeconds(0.5), 1,
                              Ref(Silence(1.0, 0x11)), (DWORD)SndSeconds(0.25), 1};
    std::memcpy(Base, Elements, sizeof(Elements));
    FDisk D(TYPE_RANDOM, {{3, 0}, {6, 2}, {7, (DWORD)SndSeconds(0.25)}, {8, 1}});
    _tdstBlockResourceMem* Res = Load(D, Base, 24);
    ASSERT_TRUE(Res->bIsLoaded);
    EXPECT_EQ(SndResAt(Res->uRes.stRandom.pElements[1].ulRes)->ulId, 0x11u);
    // Nothing takes the first 0.25 of the range, element 0 the next 0.5 up to and including 0.75,
    // and element 1 the rest. So 0.2499 gives -1, 0.25 gives 0 and 0.7501 gives 1.
    struct FCase
    {
        double r;
        INT Choice;
    } const Cases[] = {{0.0, -1}, {0.2499, -1}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {0.7501, 1}, {0.99, 1}};
    for (const FCase& C : Cases)
        EXPECT_EQ(fn_lChooseRandomElement(Res, SndSeconds(C.r)), C.Choice) << C.r;

    // Element 0 may not repeat: after it the walk skips it, and when it then
    // finds nothing, nothing plays; nothing may not repeat either.
    Base[2] = 0;
    Base[4] = (DWORD)SndSeconds(0.1);
    Res->uRes.stRandom.bNothingMayRepeat = 0;
    // Pretends element 0 was the last choice. The two draws below depend on each other: the first
    // stores nothing as the last result, which is why 0.1, normally within nothing's share, then
    // yields element 1.
    Res->uRes.stRandom.lLastResult = Res->uRes.stRandom.lLastElement = 0;
    EXPECT_EQ(fn_lChooseRandomElement(Res, SndSeconds(0.9)), -1);
    EXPECT_EQ(fn_lChooseRandomElement(Res, SndSeconds(0.1)), 1); // not nothing twice
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), -C_SNDREAL_1);

    // A silent random voice plays nothing and ends at its first test.
    _SoundParam P = Plain();
    // One unit above 1.0, so a draw up to 1.0 falls in nothing's share. The play call still
    // returns a valid voice, and its slot is released by the playing test below, so the slot count
    // must be checked after it.
    Res->uRes.stRandom.rProbaNothing = C_SNDREAL_1 + 1;
    Res->uRes.stRandom.lLastResult = SND_C_INVALID_VALUE;
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &P, 0, nullptr);
    ASSERT_NE(Voice, -1);
    EXPECT_EQ(pManager->m_lNbVoices, 0);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(Voice));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
}

TEST_F(SndCompositeTest, ASequenceRepeatsItsLoopedSection)
{
    DWORD* Base = Extra(4);
    for (DWORD i = 0; i < 4; i++)
        Base[i] = Ref(Silence(2.0, 0x20 + i));
    // Words 7 and 8 are the first and last index of the loop, word 9 the extra repeats and word 10
    // the element count. Word 11 is the stored length: it is returned as it is, although the eight
    // plays of 2 s last 16 s.
    FDisk D(TYPE_SEQUENCE, {{3, 0}, {6, 1}, {7, 1}, {8, 2}, {9, 2}, {10, 4}, {11, (DWORD)SndSeconds(9.0)}});
    _tdstBlockResourceMem* Res = Load(D, Base, 16);
    ASSERT_TRUE(Res->bIsLoaded);
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), SndSeconds(9.0));
    _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &P, 0, nullptr);
    ASSERT_NE(Voice, -1);
    std::vector<DWORD> Order = {Playing()};
    // The frame limit only keeps a sequence that never ends from hanging the test. An id is
    // recorded when it changes, and a frame with no voice between two elements would add a 0 to
    // the list.
    for (INT Frame = 0; Frame < 50 * 20 && SND_fn_bTestIsPlayingSnd(Voice); Frame++)
    {
        Frames(1);
        if (Playing() != Order.back())
            Order.push_back(Playing());
    }
    EXPECT_EQ(Order, (std::vector<DWORD>{0x20, 0x21, 0x22, 0x21, 0x22, 0x21, 0x22, 0x23}));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
    EXPECT_EQ(SND_fn_rGetPosSnd(Voice), -C_SNDREAL_1); // a free slot: asserted
}

TEST_F(SndCompositeTest, ASwitchResourceChoosesByTheSwitchValue)
{
    DWORD* Base = Extra(4);
    const DWORD Elements[] = {Ref(Silence(5.0, 0x30)), 3, Ref(Silence(5.0, 0x31)), 9};
    std::memcpy(Base, Elements, sizeof(Elements));
    // Word 6 is the element count, 7 the index of the switch to read, 8 the default switch value
    // and 9 the dynamic flag. Each element is a reference followed by the value that selects it.
    FDisk D(TYPE_SWITCH, {{3, 0}, {6, 2}, {7, 2}, {8, 9}, {9, 0}});
    _tdstBlockResourceMem* Res = Load(D, Base, 16);
    ASSERT_TRUE(Res->bIsLoaded);
    _SoundParam P = Plain();
    P.bSwitchValueValid = 1;
    P.alSwitchValues[2] = 3;
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &P, 0, nullptr);
    EXPECT_EQ(Playing(), 0x30u);
    // Not dynamic: the first choice stays.
    P.alSwitchValues[2] = 9;
    EXPECT_TRUE(SND_fn_bSetParamSnd(Voice, &P, nullptr));
    EXPECT_EQ(Playing(), 0x30u);
    SND_fn_vStopSnd(Voice);
    // Dynamic: a new value switches; an unknown one takes the default value's.
    Res->uRes.stSwitch.bDynamic = 1;
    // P still holds 9 from above, so this voice starts on the second element.
    const INT Second = SND_fn_lPlaySnd(Res, -1, &P, 0, nullptr);
    EXPECT_EQ(Playing(), 0x31u);
    P.alSwitchValues[2] = 3;
    EXPECT_TRUE(SND_fn_bSetParamSnd(Second, &P, nullptr));
    EXPECT_EQ(Playing(), 0x30u);
    // No element has 77, so the default value 9 selects 0x31. The step through 3 just before makes
    // this a visible change.
    P.alSwitchValues[2] = 77;
    EXPECT_TRUE(SND_fn_bSetParamSnd(Second, &P, nullptr));
    EXPECT_EQ(Playing(), 0x31u);
    SND_fn_vStopSnd(Second);
    EXPECT_EQ(pManager->m_lNbVoices, 0);
}

TEST_F(SndCompositeTest, MultilayerLayersFollowTheirFlagsAndCurves)
{
    // Two layers: one active on flag 5, one always active with a volume
    // curve over parameter 2 from (10, -20 dB) to (20, 0 dB).
    DWORD* Base = Extra(64);
    _tdstBlockResourceMem* Tone = Sample(SoundDataBuilder::Sine(48000, 1, 480, 20000), 1, 48000, 0x40);
    _tdstLayer* Layers = reinterpret_cast<_tdstLayer*>(Base);
    // Both layers play the same tone, so a difference in gain comes from the layer settings alone.
    // The graph offset 128 and the coordinate offset 192 count from the start of the extra data.
    Layers[0] = {Ref(Tone), 0, 0, {5, 0}, 0, 0};
    Layers[1] = {Ref(Tone), 1, 128, {-1, 0}, 0, 0};
    _tdstEffectGraph* Graph = reinterpret_cast<_tdstEffectGraph*>(reinterpret_cast<char*>(Base) + 128);
    *Graph = {SND_E_ML_VOLUME, 2, 2, 192, 0, 0};
    _tdstCoordinate* Coords = reinterpret_cast<_tdstCoordinate*>(reinterpret_cast<char*>(Base) + 192);
    Coords[0] = {10, SndSeconds(-20.0)};
    Coords[1] = {20, 0};
    FDisk D(TYPE_MULTILAYER, {{3, 0}, {6, 2}});
    _tdstBlockResourceMem* Res = Load(D, Base, 256);
    ASSERT_TRUE(Res->bIsLoaded);

    _MultiLayerParam ML = {};
    // 15 lies midway between the curve's points, so the gain must fall strictly between silence
    // and full volume.
    ML.alValues[2] = 15;
    _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &P, 0, &ML);
    ASSERT_NE(Voice, -1);
    ASSERT_EQ(pManager->m_lNbVoices, 2);
    // Reads the left gain straight from the mixing path. The cast holds only because the layers
    // play samples, and the first and last voices stand for layers 0 and 1.
    auto Gain = [](const _VOICE* V) {
        int L = 0, R = 0;
        static_cast<OneShotSAMPLEPath*>(V->uVoice.stToolVoice.PathPtr)->m_pBranchPath->m_pTVolPan->GetVolPan(L, R);
        return L;
    };
    EXPECT_EQ(Gain(pManager->m_pFirstVoice), 0); // flag 5 clear: -96 dB
    const int HalfWay = Gain(pManager->m_pLastVoice);
    EXPECT_GT(HalfWay, 0);
    EXPECT_LT(HalfWay, C_SNDREAL_1);
    ML.ulFlags = 1u << 5;
    ML.alValues[2] = 5; // below the curve: reported, taken as 10
    ASSERT_TRUE(SND_fn_bSetParamSnd(Voice, &P, &ML));
    EXPECT_GT(Gain(pManager->m_pFirstVoice), 0);
    EXPECT_LT(Gain(pManager->m_pLastVoice), HalfWay);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "MULTILAYER : The parameter value you try to send is lower than the "
                                             "minimum range value"));
    // An activation index the block does not have counts as inactive.
    Layers[0].stActivation.lParamIndex = 40;
    // Flag 5 is still set, so only the changed index can silence the layer.
    ASSERT_TRUE(SND_fn_bSetParamSnd(Voice, &P, &ML));
    EXPECT_EQ(Gain(pManager->m_pFirstVoice), 0);
    SND_fn_vStopSnd(Voice);
    EXPECT_EQ(pManager->m_lNbVoices, 0);
}

TEST_F(SndCompositeTest, LoadersRefuseTablesOutsideTheExtraData)
{
    DWORD* Base = Extra(64);
    const DWORD Size = 256;
    // The extra data is 256 bytes. Two random elements of 12 bytes at offset 240 would end at 264.
    // The wrapping cases defeat a plain 32-bit check: 0x40000000 * 12 wraps to 0, and 0xFFFFFFF8
    // plus one 8-byte switch element also comes to 0.
    struct FCase
    {
        const char* What;
        FDisk Disk;
    } Cases[] = {
        {"random table past the end", FDisk(TYPE_RANDOM, {{3, 240}, {6, 2}})},
        {"random count wrapping", FDisk(TYPE_RANDOM, {{3, 0}, {6, 0x40000000}})},
        {"switch offset past the end", FDisk(TYPE_SWITCH, {{3, 0xFFFFFFF8}, {6, 1}})},
        {"misaligned table", FDisk(TYPE_SWITCH, {{3, 2}, {6, 1}})},
        {"sequence loop past its table", FDisk(TYPE_SEQUENCE, {{3, 0}, {6, 1}, {7, 1}, {8, 4}, {10, 4}})},
        {"sequence loop backwards", FDisk(TYPE_SEQUENCE, {{3, 0}, {6, 1}, {7, 3}, {8, 1}, {10, 4}})},
        {"seventeen layers", FDisk(TYPE_MULTILAYER, {{3, 0}, {6, 17}})},
        {"multitrack tracks past the end", FDisk(TYPE_MULTITRACK, {{3, 240}, {8, 2}})},
        {"multitrack offset wrapping", FDisk(TYPE_MULTITRACK, {{3, 0xFFFFFFF8}, {8, 1}})},
        {"multitrack count wrapping", FDisk(TYPE_MULTITRACK, {{3, 0}, {8, 0x40000000}})},
    };
    for (FCase& C : Cases)
        EXPECT_FALSE(Load(C.Disk, Base, Size)->bIsLoaded) << C.What;
    // Graph and coordinate tables of a layer are checked too.
    _tdstLayer* Layers = reinterpret_cast<_tdstLayer*>(Base);
    // The map is empty here, so reference 0 names no resource; the load that succeeds below shows
    // that loading does not need it to.
    Layers[0] = {0, 1, 64, {-1, 0}, 0, 0};
    _tdstEffectGraph* Graph = reinterpret_cast<_tdstEffectGraph*>(reinterpret_cast<char*>(Base) + 64);
    *Graph = {SND_E_ML_VOLUME, 0, 100, 128, 0, 0};
    FDisk Layered(TYPE_MULTILAYER, {{3, 0}, {6, 1}});
    EXPECT_FALSE(Load(Layered, Base, Size)->bIsLoaded);
    // From byte 128 on there is room for 2 coordinates but not for 100, so the count alone decides
    // between the two results.
    Graph->ulNbCoord = 2;
    EXPECT_TRUE(Load(Layered, Base, Size)->bIsLoaded);
    // An offset equal to the size leaves no room for even one graph.
    Layers[0].ulGraphOffset = Size;
    FDisk Again(TYPE_MULTILAYER, {{3, 0}, {6, 1}});
    EXPECT_FALSE(Load(Again, Base, Size)->bIsLoaded);
    // A multitrack's track table inside the data loads; one without tracks
    // needs no data.
    FDisk Tracks(TYPE_MULTITRACK, {{3, 16}, {8, 2}});
    _tdstBlockResourceMem* Loaded = Load(Tracks, Base, Size);
    ASSERT_TRUE(Loaded->bIsLoaded);
    EXPECT_EQ(reinterpret_cast<const char*>(Loaded->uRes.stMultiTrack.pTracks), reinterpret_cast<char*>(Base) + 16);
    // With a count of zero the wild offset is not held against the record, and the track pointer
    // comes out null instead of being computed from it.
    FDisk NoTracks(TYPE_MULTITRACK, {{3, 0xFF000000}});
    Loaded = Load(NoTracks, nullptr, 0);
    EXPECT_TRUE(Loaded->bIsLoaded);
    EXPECT_EQ(Loaded->uRes.stMultiTrack.pTracks, nullptr);
    // Types without a loader.
    FDisk Five(5, {});
    EXPECT_FALSE(Load(Five, Base, Size)->bIsLoaded);
    EXPECT_TRUE(SndReported(SND_ERR_NO_PLAYER));
}

} // namespace
