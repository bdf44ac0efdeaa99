/*
 * Loads maps of events, resources and sub-maps from files the tests build, on the host or in a
 * disc image, and checks what can be found afterwards. Loading a map makes its events findable by
 * id and puts the samples of its fixed sub-map into sound memory; one further sub-map can be
 * loaded beside it. A project must be loaded before a map. The cursor of sound memory is compared
 * before and after, so that data left behind by an unload or a refused file shows up.
 */
#include "fixtures/SoundEngine.h"

#include "console/host/IopSoundModule.h"
#include "sound/core/SndEventName.h"
#include "sound/core/SndMaps.h"
#include "sound/core/SndSubBlock.h"
#include "sound/render/SndSoundMemory.h"

namespace
{

using FMap = SoundDataBuilder::FMap;
using FSubMap = SoundDataBuilder::FSubMap;
using FProject = SoundDataBuilder::FProject;

class SndMapsTest : public SoundEngineTest
{
protected:
    // The base class goes first because the project is loaded into the engine it sets up. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        ASSERT_TRUE(LoadProject(MapProject()));
    }
    // A mono PCM Sample of Frames frames in sound memory.
    static std::string SpuSample(DWORD Id, DWORD Frames)
    {
        SoundDataBuilder::FSampleRecord R;
        R.Id = Id;
        R.Channels = 1;
        R.Module0 = 48000;
        R.Module1 = 0xFFFFFFFF;
        R.Module2 = Frames;
        R.Bytes = Frames * 2;
        return SoundDataBuilder::SampleRecord(R);
    }
    // A map whose event Id plays resource 0, a sample in sub-map SubMap
    // (-1: the fixed one), with optional further sub-maps.
    static FMap OneSampleMap(const char* Name, DWORD Event, const std::string& Pcm, INT SubMap = -1)
    {
        FMap M;
        M.Name = Name;
        M.Events = {SoundDataBuilder::PlayEventRecord(Event, 0)};
        // The resource's id is the event's id plus 1, so event 0x500 comes with sample 0x501. The
        // play event refers to the resource by its index 0 and not by that id.
        M.Resources = {SpuSample(Event + 1, (DWORD)Pcm.size() / 2)};
        FSubMap Fix;
        FSubMap S;
        S.Id = SubMap;
        // Id -2 names no resource, and loading passes over it; the second reference is the one
        // that ties resource 0 to the data block.
        S.Refs = {{-2, 0}, {0, 0}};
        S.Blocks = {{SND_E_SUBBLOCK_SPU, 0, Pcm}};
        M.SubMaps = {S};
        // A map needs its fixed sub-map even when the sample is elsewhere, so an empty one is put
        // in front.
        if (SubMap != -1)
            M.SubMaps.insert(M.SubMaps.begin(), Fix);
        return M;
    }
    // The version has two halves, 10 above and 7 below. The bare 7 used among the corrupt files
    // lacks the upper half and is refused.
    void WriteMaps(const std::vector<FMap>& Maps, DWORD Version = (10u << 16) + 7u)
    {
        SoundDataBuilder::Write(Host, "snd\\MAPS.SM1", SoundDataBuilder::MapsFile(Maps, Version));
    }
    static _tdstBlockResourceMem* Res(INT Id) { return static_cast<_tdstBlockResourceMem*>(SND_fn_pGetBinRes_Map(Id)); }
};

TEST_F(SndMapsTest, AMapLoadsWithItsFixedSubMapAndPlays)
{
    const std::string Pcm = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(1000, 1, 5));
    WriteMaps({OneSampleMap("Level1", 0x500, Pcm)});
    // Taken before the load, so that equality at the end shows that the map gave back all the
    // sound memory it took.
    const INT Cursor = SndSpuLinearCursor();
    ASSERT_TRUE(SND_fn_bLoadMap("level1")); // names compare without case
    const _SND_tdstBlockEvent* E = SND_fn_hGetSoundEventHandleFromEditorId(0x500);
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->ulFlags & SND_EVT_LOADED);
    _tdstBlockResourceMem* R = Res(0);
    ASSERT_NE(R, nullptr);
    EXPECT_TRUE(R->bIsLoaded);
    // Loading has replaced the index in the event's word 2 with the resource itself.
    EXPECT_EQ(SndEvtRes(E, 2), R);
    const DWORD Data = PtrToAddr32(R->uRes.stSample.stSource.pvData);
    // The sample's address is an offset into the IOP's sound memory, where the bytes must match
    // the file's.
    EXPECT_EQ(std::memcmp(IopSoundMemory() + Data, Pcm.data(), Pcm.size()), 0);
    const INT Request = SND_fn_lSendSoundRequestOnChannel(-1, -1, 0, E, 0);
    EXPECT_GT(Request, 0);
    Frames(2);
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Request));

    // The current map again reads nothing (the file may be gone).
    SoundDataBuilder::Write(Host, "snd\\MAPS.SM1", "junk");
    EXPECT_TRUE(SND_fn_bLoadMap("Level1"));
    SND_fn_bDesInitDataLoadSnd();
    EXPECT_EQ(SndSpuLinearCursor(), Cursor);
}

// From the disc image, the maps file's header and the event-name table's
// are read where the IOP can write them (not on the stack).
TEST_F(SndMapsTest, AMapAndItsEventNamesLoadFromTheDiscImage)
{
    FProject P = MapProject();
    // Asks the project for an event-name table, which lets an event be looked up by its name as
    // well as by its id.
    P.EventNames = 1;
    ASSERT_TRUE(LoadProject(P));
    const std::string Pcm = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(500, 1, 7));
    SoundDataBuilder::Write(Disc, "SND\\MAPS.SM1", SoundDataBuilder::MapsFile({OneSampleMap("Docks", 0x600, Pcm)}));
    SoundDataBuilder::Write(Disc, "SND\\TEST.ET1", SoundDataBuilder::EventNameTable({{"Docks", {{"Shot", 0x600}}}}));
    // Comes after both files are written, so that they are in the image when the map is loaded.
    LoadDiscImage();
    ASSERT_TRUE(SND_fn_bLoadMap("Docks"));
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x600), nullptr);
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0x600u);
}

TEST_F(SndMapsTest, MapsReplaceEachOtherBesideTheMapFix)
{
    const std::string Pcm = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(100, 1, 7));
    FMap Fix = OneSampleMap("Common", 0x100, Pcm);
    Fix.Fix = 1;
    FMap OtherFix = OneSampleMap("Common2", 0x150, Pcm);
    OtherFix.Fix = 1;
    // Resource ids of the map fix carry bit 31.
    for (FMap* M : {&Fix, &OtherFix})
    {
        // The events and references made for an ordinary map are replaced, since index 0 of a map
        // fix is written 0x80000000. Leaving either as it was would point at the current map's
        // resources.
        M->Events = {SoundDataBuilder::PlayEventRecord(M == &Fix ? 0x100 : 0x150, 0x80000000u)};
        M->SubMaps[0].Refs = {{(INT)0x80000000, 0}};
    }
    WriteMaps({Fix, OtherFix, OneSampleMap("A", 0x200, Pcm), OneSampleMap("B", 0x300, Pcm)});
    // A map fix cannot come while a current map is loaded.
    ASSERT_TRUE(SND_fn_bLoadMap("A"));
    EXPECT_FALSE(SND_fn_bLoadMap("Common"));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot load Map Fix, another Map is already loaded."));
    // Unloads everything, the project included, because the map fix has to come before a current
    // map.
    EXPECT_TRUE(SND_fn_bDesInitDataLoadSnd());
    ASSERT_TRUE(LoadProject(MapProject()));

    ASSERT_TRUE(SND_fn_bLoadMap("Common"));
    EXPECT_TRUE(SND_fn_bLoadMap("Common")); // loaded already
    ASSERT_TRUE(SND_fn_bLoadMap("A"));
    // The map fix's event stays findable while A is loaded; replacing A by B then removes only
    // A's.
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x100), nullptr);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x200), nullptr);
    EXPECT_TRUE(Res((INT)0x80000000)->bIsLoaded);
    ASSERT_TRUE(SND_fn_bLoadMap("B"));
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x200), nullptr);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x300), nullptr);
    // With a map fix loaded, another one is taken as loaded.
    EXPECT_TRUE(SND_fn_bLoadMap("Common2"));
    // The load above answered true although this map was not loaded, so a caller cannot take true
    // as proof that its events are there.
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x150), nullptr);
    EXPECT_FALSE(SND_fn_bLoadMap("Nowhere"));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "can't find map in Maps BigFile"));
}

TEST_F(SndMapsTest, OneSubMapAtATime)
{
    const std::string Two = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(100, 1, 2));
    const std::string Three = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(200, 1, 3));
    FMap M;
    M.Name = "Level";
    M.Events = {SoundDataBuilder::PlayEventRecord(0x20, 0), SoundDataBuilder::PlayEventRecord(0x30, 1)};
    M.Resources = {SpuSample(0x21, 100), SpuSample(0x31, 200)};
    FSubMap Fix, S2, S3;
    S2.Id = 2;
    // The second number of an empty reference is not looked at, so 99 does no harm.
    S2.Refs = {{0, 0}, {-2, 99}};
    S2.Blocks = {{SND_E_SUBBLOCK_SPU, 0, Two}};
    S3.Id = 3;
    S3.Refs = {{1, 0}};
    S3.Blocks = {{SND_E_SUBBLOCK_SPU, 0, Three}};
    M.SubMaps = {Fix, S2, S3};
    WriteMaps({M});
    // A sub-map belongs to the current map, so without one the request is refused.
    EXPECT_FALSE(SND_fn_bLoadSubMap(2));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "No map is currenlty loaded; cannot change SubMap."));
    ASSERT_TRUE(SND_fn_bLoadMap("Level"));
    // Taken with the fixed sub-map in place; the cursor has to return here once the other sub-maps
    // are gone.
    const INT Cursor = SndSpuLinearCursor();
    ASSERT_TRUE(SND_fn_bLoadSubMap(2));
    EXPECT_TRUE(Res(0)->bIsLoaded);
    EXPECT_FALSE(Res(1)->bIsLoaded);
    ASSERT_TRUE(SND_fn_bLoadSubMap(3));
    // Loading sub-map 3 unloads 2 first, so resource 0 loses its data while its record stays.
    EXPECT_FALSE(Res(0)->bIsLoaded);
    EXPECT_TRUE(Res(1)->bIsLoaded);
    EXPECT_TRUE(SND_fn_bLoadSubMap(3));
    EXPECT_EQ(gs_stCurrentMap.stNLoc.lSubMapIdLoaded, 3);
    // -2 unloads the loaded sub-map, then finds no sub-map -2.
    EXPECT_FALSE(SND_fn_bLoadSubMap(-2));
    EXPECT_FALSE(Res(1)->bIsLoaded);
    EXPECT_EQ(SndSpuLinearCursor(), Cursor);
    // Ids past their records give null.
    EXPECT_EQ(SND_fn_pGetBinRes_Map(2), nullptr);
    EXPECT_EQ(SND_fn_pGetBinEvent_Map(2), nullptr);
    EXPECT_NE(SND_fn_pGetBinEvent_Map(1), nullptr);
    // This map has no localised half, so an id with that half's bit finds no records.
    EXPECT_EQ(SND_fn_pGetBinRes_Map(SND_MAP_ID_LOC), nullptr);
    EXPECT_EQ(SND_fn_pGetBinRes_Map(-2), nullptr);
    EXPECT_NE(fn_pGetDiskRes(1), nullptr);
}

TEST_F(SndMapsTest, ACorruptMapsFileIsRefusedAndReleasesEverything)
{
    const std::string Pcm = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(100, 1, 9));
    const FMap Good = OneSampleMap("Level", 0x40, Pcm);
    const std::string File = SoundDataBuilder::MapsFile({Good});
    // The word at offset 4 of the file tells where the table of map descriptors starts.
    const DWORD DescAt = appGetLE32(reinterpret_cast<const BYTE*>(File.data()) + 4);
    // Copies the good file and writes one 32-bit value into it, lowest byte first: 1000 becomes E8
    // 03 00 00. Each case thus differs from a loadable file in a single field.
    auto Patched = [&](size_t At, DWORD Value) {
        std::string F = File;
        for (INT i = 0; i < 4; i++)
            F[At + i] = (char)(Value >> (8 * i));
        return F;
    };
    // Header block at 12: event offset/count, resource count, sub-map offset;
    // the sub-map's lists; its sub-block's sizes and data offset.
    const size_t Block = 12, SubTable = Block + 36 + 72 + 108, Lists = SubTable + 20, SubBlock = Lists + 16;
    struct FCase
    {
        const char* What;
        std::string Bytes;
    } const Cases[] = {
        {"version", SoundDataBuilder::MapsFile({Good}, 7)},
        {"short file", File.substr(0, 8)},
        {"descriptor table past the file", Patched(8, 1000)},
        {"header block past the file", Patched(DescAt + 12, 100000)},
        {"header block too small", Patched(DescAt + 12, 20)},
        {"event count past the block", Patched(Block + 8, 1000)},
        {"resource count past the block", Patched(Block + 16, 0x7FFFFFFF)},
        {"sub-map table past the block", Patched(Block + 20, 100000)},
        {"references past the block", Patched(SubTable + 8, 50000)},
        {"reference past the records", Patched(Lists + 8, 5)},
        {"sub-block data past the file", Patched(SubBlock + 12, 0xFFFFFF00u)},
        {"data larger than its allocation", Patched(SubBlock + 4, 2)},
        {"sample past its sub-block", Patched(Block + 36 + 72 + 52, 100000)},
        {"map id -2", Patched(DescAt + 4, 0xFFFFFFFEu)},
    };
    const INT Cursor = SndSpuLinearCursor();
    for (const FCase& C : Cases)
    {
        SoundDataBuilder::Write(Host, "snd\\MAPS.SM1", C.Bytes);
        SndReportsClear();
        EXPECT_FALSE(SND_fn_bLoadMap("Level")) << C.What;
        EXPECT_FALSE(gs_stCurrentMap.bLoaded) << C.What;
        EXPECT_EQ(gs_stCurrentMap.stNLoc.pHeader, nullptr) << C.What;
        EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x40), nullptr) << C.What;
        // The cursor was read once before the loop, so memory leaked by one case also fails the
        // cases after it.
        EXPECT_EQ(SndSpuLinearCursor(), Cursor) << C.What;
    }
    // The good file loads after them (the tables were read again).
    WriteMaps({Good});
    EXPECT_TRUE(SND_fn_bLoadMap("Level"));
}

TEST_F(SndMapsTest, ALanguageChangeReloadsTheLocalisedHalves)
{
    SND_fn_vSetCurrentLanguage("English");
    FProject P = MapProject();
    P.Localised = 1;
    // The flag marks a file that is kept once per language, under that language's folder.
    P.Toc = SoundDataBuilder::TocBytes({{"MAPS.SM1", false}, {"MAPS.LM1", true}});
    ASSERT_TRUE(LoadProject(P));
    const std::string Pcm = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(100, 1, 4));
    FMap Common = OneSampleMap("Level", 0x10, Pcm);
    // Sub-map 2 is empty here and in the localised files; it exists in both halves so that its
    // loaded state can be followed through the language change.
    Common.SubMaps.push_back(FSubMap{2, {}, {}});
    WriteMaps({Common});
    // The localised halves: resource ids carry bit 30.
    for (const auto& L : {std::make_pair("English", 0x20u), std::make_pair("German", 0x30u)})
    {
        FMap M = OneSampleMap("Level", L.second, Pcm);
        // Bit 30 sends the event to resource 0 of the localised half. Without it the id would mean
        // the common half's resource 0.
        M.Events = {SoundDataBuilder::PlayEventRecord(L.second, 0x40000000u)};
        M.SubMaps[0].Refs = {{0x40000000, 0}};
        M.SubMaps.push_back(FSubMap{2, {}, {}});
        SoundDataBuilder::Write(Host, std::string("snd\\") + L.first + "\\MAPS.LM1", SoundDataBuilder::MapsFile({M}));
    }
    ASSERT_TRUE(SND_fn_bLoadMap("Level"));
    ASSERT_TRUE(SND_fn_bLoadSubMap(2));
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x10), nullptr);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x20), nullptr);
    EXPECT_TRUE(Res(SND_MAP_ID_LOC)->bIsLoaded);
    const INT Cursor = SndSpuLinearCursor();
    // Setting the language reloads by itself, with no call to load the map. The common half's
    // event stays, and the localised one changes from 0x20 to 0x30.
    SND_fn_vSetCurrentLanguage("German");
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x10), nullptr);
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x20), nullptr);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x30), nullptr);
    EXPECT_TRUE(Res(SND_MAP_ID_LOC)->bIsLoaded);
    // The new half comes back with the sub-map that was loaded before the change, not just its
    // fixed one.
    EXPECT_EQ(gs_stCurrentMap.stLoc.lSubMapIdLoaded, 2);
    // Both languages hold samples of the same size, so an equal cursor means that the old one's
    // memory was given back before the new one was loaded.
    EXPECT_EQ(SndSpuLinearCursor(), Cursor);
}

} // namespace
