/*
 * Checks how a project file is loaded, how its settings reach the engine, and how event records
 * and event names are resolved. A test describes a project with the data builder, writes it to the
 * host's file system, loads it and then queries the engine or looks for the expected report.
 * Damaged files are made by patching bytes of a good image. The project, the event name converter
 * and the binary name mode are global, so they have to be released between tests. Two tests work
 * without the engine, on the checksum and the search tree that name lookups rest on.
 */
#include "fixtures/SoundEngine.h"
#include "fixtures/SoundMemoryMap.h"

#include <zlib.h>

#include <random>

#include "console/host/IopSoundModule.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndEventName.h"
#include "sound/render/SndSoundMemory.h"

namespace
{

using FProject = SoundDataBuilder::FProject;

class SndProjectTest : public SoundEngineTest
{
protected:
    void TearDown() override
    {
        // The converter is global and would carry one test's names into the next, so it goes
        // before the base class shuts the engine down.
        fn_vDestroyEventNameConverter();
        SND_fn_vSupportEventNameInBinaryMode(0); // a loaded project may have set it
        SoundEngineTest::TearDown();
    }
};

TEST_F(SndProjectTest, VersionModeAndTableOfContents)
{
    // The version holds 10 in its high half and 7 in its low half, and a difference in either one
    // is refused. The mode is compared without regard to case, and MAP is padded to four
    // characters.
    struct FCase
    {
        DWORD Version;
        const char* Mode;
        bool Empty;
        bool Loads;
        const char* Message;
    } const Cases[] = {
        {(10u << 16) + 7, "BANK", false, true, ""},
        {(10u << 16) + 7, "bank", false, true, ""},
        {(10u << 16) + 7, "MAP ", false, true, ""},
        {(10u << 16) + 6, "BANK", false, false, "OVIX's version and project's version doesn't match."},
        {(11u << 16) + 7, "BANK", false, false, "OVIX's version and project's version doesn't match."},
        {(10u << 16) + 7, "BANK", true, false, "ERROR: Error reading, Size of SndToc is 0."},
        {(10u << 16) + 7, "DISK", false, false, "Error unknow mode"},
    };
    for (const FCase& C : Cases)
    {
        SndReportsClear();
        FProject P;
        P.Version = C.Version;
        P.Mode = C.Mode;
        if (C.Empty)
            P.Toc.clear();
        EXPECT_EQ(LoadProject(P), C.Loads) << C.Mode << " " << C.Version;
        EXPECT_EQ(SND_fn_bIsProjectLoaded(), C.Loads);
        if (C.Loads)
        {
            // The first letter is enough to choose the expected type, because the modes that load
            // here start with M, B or b.
            EXPECT_EQ(gs_eLoadProjectType, C.Mode[0] == 'M' ? SND_E_LOAD_MAP : SND_E_LOAD_BANK);
            // A loaded project is released before the next case, which also returns the load type
            // to SND_E_LOAD_NONE for the check below.
            EXPECT_TRUE(SND_fn_bDesInitDataLoadSnd());
        }
        else
        {
            // The cause may arrive under either code: an assert for the version and mode, a read
            // error for an empty table. The general request error is expected as well.
            EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, C.Message) || SndReported(SND_ERR_READ, C.Message)) << C.Message;
            EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot initialize project."));
        }
        EXPECT_EQ(gs_eLoadProjectType, SND_E_LOAD_NONE);
    }
    // The last case failed to load, so there is nothing to release and the call returns false.
    EXPECT_FALSE(SND_fn_bDesInitDataLoadSnd());
}

TEST_F(SndProjectTest, NamesAndLanguage)
{
    // Two limits are tested. A name of 32 characters loads and one of 33 is refused as a filename,
    // while 37 characters meet a different check with its own message.
    EXPECT_TRUE(LoadProject(FProject(), "ThisProjectNameHasThirtyTwoChars"));
    EXPECT_TRUE(SND_fn_bDesInitDataLoadSnd());
    EXPECT_FALSE(LoadProject(FProject(), "ThisProjectNameHasThirtyThreeChrs"));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Filename is too long."));
    EXPECT_FALSE(SND_fn_bInitDataLoadSnd(std::string(37, 'a').c_str()));
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "ERROR: Project name length is too long."));
    EXPECT_FALSE(SND_fn_bInitDataLoadSnd("Missing"));
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "ERROR: Cannot open project file."));
    // This file exists, so the open succeeds and the failure comes from reading it: SND_ERR_READ,
    // not SND_ERR_NOT_FOUND.
    SoundDataBuilder::Write(Host, "snd\\Short.SP1", std::string(100, '\0'));
    EXPECT_FALSE(SND_fn_bInitDataLoadSnd("Short"));
    EXPECT_TRUE(SndReported(SND_ERR_READ, "ERROR: Error reading, project file is corrupted."));

    // A localised project needs a language (a language change reloads its
    // maps: SndMapsTest).
    FProject P = MapProject();
    P.Localised = 1;
    EXPECT_FALSE(LoadProject(P));
    EXPECT_TRUE(SndReported(SND_ERR_READ, "This project is localised and you have not set any language."));
    // The refused load leaves nothing behind that blocks another, so the same project loads once a
    // language is set.
    SND_fn_vSetCurrentLanguage("English");
    ASSERT_TRUE(LoadProject(P));
}

TEST_F(SndProjectTest, TheConfigurationGoesToTheEngine)
{
    FProject P;
    P.Streams = 3;
    P.IopStreamVoices = 2;
    P.Reverb = 1;
    P.ReverbPresets = {{1, 5, 7000, 0, 0}};
    P.Channels = {{"Music", 4}, {"Voices", 9}};
    // Giving bank set entries is what makes the loading mode E_LOADING_MODE_BANK_SET below.
    P.BankSetEntries = {2, 0};
    P.Allocator = SND_E_ALLOC_CLUSTER;
    // Cluster id 3, two clusters of 1024 bytes each.
    P.SpuClusters = {{3, 2, 1024}};
    // Entry 3 of the fade tables is the default fade-in of events. Durations are fixed point with
    // 65536 as one, so this is 2.
    P.FadeDurations[3] = 2 * 65536;
    P.FadeTypes[3] = 1;
    P.RollOff[0] = 10 * 65536;
    P.EventNames = 1;
    ASSERT_TRUE(LoadProject(P));
    EXPECT_EQ(SND_fn_ulGetNumberOfStreams(), 3u);
    EXPECT_EQ(SND_fn_ulGetNumberOfIOPStreamVoices(), 2u);
    EXPECT_TRUE(SND_fn_bIsReverbEnabled());
    EXPECT_EQ(SND_fn_pstGetReverbPresetList()->ulNbReverbPresets, 1u);
    EXPECT_EQ(SndMTTChannelCount(), 2);
    // Track volumes are looked up by the channel's id, 9 for the second channel, and not by its
    // position in the list.
    EXPECT_NE(SND_fn_pstGetMTTrackVolume(9), nullptr);
    EXPECT_EQ(SndBankLoadingMode(), E_LOADING_MODE_BANK_SET);
    EXPECT_EQ(SND_fn_rGetDefaultEventFadeInDur(), 2 * 65536);
    EXPECT_EQ(SND_fn_eGetDefaultEventFadeInType(), 1);
    _RollOffParam RollOff;
    SND_fn_vGetDefaultRollOff(&RollOff);
    EXPECT_EQ(RollOff.rDistSatur, 10 * 65536);
    EXPECT_TRUE(SND_fn_bIsEventNameInBinaryModeEnabled());
    // The clusters start right above the two stream voices' buffers.
    EXPECT_EQ(SND_fn_pvMallocSPU(100, 3), Addr32ToPtr(0xD010));
    // A request takes a whole cluster however small it is, so the second one starts at 0xD010 +
    // 0x400 = 0xD410. With both taken, the third request gets null.
    EXPECT_EQ(SND_fn_pvMallocSPU(100, 3), Addr32ToPtr(0xD410));
    EXPECT_EQ(SND_fn_pvMallocSPU(100, 3), nullptr);
    // Command 3 carried reverb on, the hall, two stream voices.
    EXPECT_EQ(IopSoundModuleState().PostInitConf[0], 1u);
    EXPECT_EQ(IopSoundModuleState().PostInitConf[1], 5u);
    EXPECT_EQ(IopSoundModuleState().PostInitConf[2], 2u);
    // The descriptor no longer names the freed data block's lists.
    EXPECT_EQ(g_stProjectDesc.ulTocSize, 0u);
    EXPECT_EQ(g_stProjectDesc.ulNbReverbPresets, 0u);
}

// Every list the descriptor names lies inside the data block.
TEST_F(SndProjectTest, ListsOutsideTheDataBlockAreRefused)
{
    // One good image is the base of each case, so the patched field is the only thing that can
    // make the load fail.
    const std::string Good = SoundDataBuilder::Project(FProject());
    struct FCase
    {
        INT Offset;
        DWORD Value;
    } const Cases[] = {
        {0x3C, 1000000},   // reverb presets
        {0x44, 0x7FFFFFF}, // multitrack channels
        {0x50, 0xFFFFFFF0u}, // table of contents size
        {0x30, 0x7FFFFFF0}, // data block size beyond the file
    };
    for (const FCase& C : Cases)
    {
        std::string Bad = Good;
        // The value is written with its low byte first: 1000000 is 0x000F4240 and becomes 40 42 0F
        // 00.
        for (INT i = 0; i < 4; i++)
            Bad[C.Offset + i] = (char)(BYTE)(C.Value >> (8 * i));
        SoundDataBuilder::Write(Host, "snd\\Bad.SP1", Bad);
        // This test doesn't go through LoadProject, so it sets the directory in which the name Bad
        // is looked up.
        SND_fn_vSetMasterDirectory("snd\\");
        SndReportsClear();
        EXPECT_FALSE(SND_fn_bInitDataLoadSnd("Bad")) << C.Offset;
        EXPECT_TRUE(SndReported(SND_ERR_READ, "project file is corrupted.")) << C.Offset;
    }
    FProject Clusters;
    Clusters.Allocator = SND_E_ALLOC_CLUSTER;
    Clusters.SpuClusters = {{1, 1, 64}};
    std::string Bad = SoundDataBuilder::Project(Clusters);
    // The count now reads 255 while the file stores a single cluster entry, so the list would run
    // past its data.
    Bad[0x60] = (char)0xFF; // cluster count
    SoundDataBuilder::Write(Host, "snd\\Bad.SP1", Bad);
    EXPECT_FALSE(SND_fn_bInitDataLoadSnd("Bad"));
}

TEST_F(SndProjectTest, EventRecordsResolveTheirReferences)
{
    ASSERT_TRUE(LoadProject(MapProject()));
    FSoundMemoryMap Map;
    // This is the map's only resource, so index 0 resolves and index 1 doesn't.
    _tdstBlockResourceMem* Res = Map.Add(*Silence(1.0));
    // Word 2 of a play event is a resource index that loading replaces with the resource's
    // address. For a volume event 0xFFFFFFFF means no reference and becomes 0. Stop-all and
    // change-volume events load with 77 there although no such entry exists, and types 0 and 12
    // are unknown.
    struct FCase
    {
        INT Type;
        DWORD Word2;
        bool Loads;
    } const Cases[] = {
        {EVT_SON_PLAY, 0, true},           {EVT_SON_VOLUME, 0xFFFFFFFFu, true}, {EVT_SON_PLAY, 1, false},
        {EVT_SON_STOP_ALL, 77, true},      {EVT_SON_CHANGE_VOLUME, 77, true},   {0, 0, false},
        {12, 0, false},                    {EVT_SON_STOP, 0, false}, // the map layer holds no event
    };
    for (const FCase& C : Cases)
    {
        _SND_tdstBlockEvent* E = Event(C.Type);
        SetWord(E, 2, C.Word2);
        EXPECT_EQ(SND_fn_bInitBinEvent(E, nullptr, 0), C.Loads) << C.Type;
        // The loaded flag has to agree with the return value, so a refused record is never marked
        // as loaded.
        EXPECT_EQ((E->ulFlags & SND_EVT_LOADED) != 0, C.Loads);
        if (C.Type == EVT_SON_PLAY && C.Loads)
        {
            EXPECT_EQ(SndEvtWord(E, 2), Addr(Res));
        }
        if (C.Type == EVT_SON_VOLUME)
        {
            EXPECT_EQ(SndEvtWord(E, 2), 0u);
        }
    }
    EXPECT_TRUE(SndReported(SND_ERR_UNKNOWN_EVENT, "ERROR: Cannot init binary event, unknown event type."));

    // A switch's element table lies inside the extra data.
    char* Extra = New<char>(32);
    _SND_tdstBlockEvent* Switch = Event(EVT_SON_SWITCH);
    // Word 5 is the table's offset in the extra data and word 6 its element count. Three elements
    // fit in the 24 bytes after offset 8, but not in the 16 bytes after offset 16.
    SetWord(Switch, 4, 0xFFFFFFFFu);
    SetWord(Switch, 5, 8);
    SetWord(Switch, 6, 3);
    EXPECT_TRUE(SND_fn_bInitBinEvent(Switch, Extra, 32));
    EXPECT_EQ(SndEvtWord(Switch, 5), Addr(Extra + 8));
    SetWord(Switch, 5, 16);
    EXPECT_FALSE(SND_fn_bInitBinEvent(Switch, Extra, 32));
    // Loading rewrites the record in place, as word 5 turning from offset to address shows, so
    // word 4 is put back to its value for no reference.
    SetWord(Switch, 4, 0xFFFFFFFFu);
    // With no elements the offset left in word 5 isn't turned into an address: the table pointer
    // becomes null.
    SetWord(Switch, 6, 0);
    EXPECT_TRUE(SND_fn_bInitBinEvent(Switch, Extra, 32));
    EXPECT_EQ(SndEvtWord(Switch, 5), 0u);
}

TEST_F(SndProjectTest, LookupsBeforeAProject)
{
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(1), nullptr);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "project has not been initialized yet."));
    // The two lookups fail for different reasons: the one by id needs a project, the one by name
    // needs binary name support. 0xFFFFFFFF stands for no id, since 0 could be taken for a real
    // one.
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0xFFFFFFFFu);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "forget to enable the support of event name in binary"));
}

TEST(SndEventNameTest, TheChecksumIsZlibs)
{
    EXPECT_EQ(CRC32::CalcCRC32(""), 0u);
    // Bytes above 0x7F are included because a plain char may be signed, and a sign-extended value
    // would give a wrong table index.
    for (const char* Name : {"a", "Shot", "PLAY_Footstep_Metal", "\xff\x80 high bytes", "0123456789abcdef0123"})
        EXPECT_EQ(CRC32::CalcCRC32(Name), (DWORD)crc32(0, reinterpret_cast<const Bytef*>(Name), (uInt)std::strlen(Name)))
            << Name;
}

TEST(SndEventNameTest, TheTreeStaysASearchTree)
{
    AATree<CEventIdDecriptor> Tree;
    // The fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 Random(7);
    std::vector<DWORD> Keys;
    for (INT i = 0; i < 2000; i++)
    {
        Keys.push_back(Random());
        ASSERT_TRUE(Tree.Insert(CEventIdDecriptor((DWORD)i, Keys.back())));
    }
    // A key present already keeps its first descriptor.
    Tree.Insert(CEventIdDecriptor(99999, Keys[5]));
    // Descriptors are compared by their name key alone, so a probe can carry 0 as its event id.
    EXPECT_EQ(Tree.Find(CEventIdDecriptor(0, Keys[5])).m_ulEventId, 5u);
    // Removing every second key forces the tree to rebalance while 1000 others must stay
    // reachable.
    for (INT i = 0; i < 2000; i += 2)
        EXPECT_TRUE(Tree.Remove(CEventIdDecriptor(0, Keys[i])));
    EXPECT_FALSE(Tree.Remove(CEventIdDecriptor(0, Keys[0])));
    for (INT i = 0; i < 2000; i++)
    {
        // Find returns a reference even when the key is absent, so WasFound has to be asked before
        // the result is used.
        const CEventIdDecriptor& Found = Tree.Find(CEventIdDecriptor(0, Keys[i]));
        EXPECT_EQ(Tree.WasFound(), i % 2 == 1) << i;
        if (i % 2)
        {
            EXPECT_EQ(Found.m_ulEventId, (DWORD)i);
        }
    }
    for (INT i = 1; i < 2000; i += 2)
        Tree.Remove(CEventIdDecriptor(0, Keys[i]));
    EXPECT_TRUE(Tree.IsEmpty());
}

TEST_F(SndProjectTest, EventNamesOfTheLoadedMaps)
{
    FProject P = MapProject();
    P.EventNames = 1;
    ASSERT_TRUE(LoadProject(P));
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0xFFFFFFFFu); // no map yet
    // Shot is in both maps under different ids, which shows what happens when two loaded maps
    // share a name.
    SoundDataBuilder::Write(Host, "snd\\Test.ET1",
                            SoundDataBuilder::EventNameTable({{"Docks", {{"Shot", 0x10}, {"Alarm", 0x11}}},
                                                              {"Roofs", {{"Shot", 0x20}, {"Wind", 0x21}}}}));
    // Map names are matched without regard to case. Event names aren't, as the lookup of shot
    // below shows, because they are found by a checksum of their bytes.
    ASSERT_TRUE(fn_bLoadEventNameTableForSpecificMap("docks"));
    ASSERT_TRUE(fn_bLoadEventNameTableForSpecificMap("ROOFS"));
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0x10u); // one entry: the first map's
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Wind"), 0x21u);
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("shot"), 0xFFFFFFFFu);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot find the following event in the *.et? table!"));
    EXPECT_FALSE(fn_bLoadEventNameTableForSpecificMap("Sewers"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Map Sewers not found."));

    ASSERT_TRUE(fn_bUnloadEventNameTableForSpecificMap("Roofs"));
    // The tree holds one entry per checksum. Loading Roofs kept the 0x10 of Docks, and unloading
    // Roofs removes by the same key, so the shared entry goes although Docks is still loaded.
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0xFFFFFFFFu); // gone with either map
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Alarm"), 0x11u);
    ASSERT_TRUE(fn_bUnloadEventNameTableForSpecificMap("Docks"));
    EXPECT_EQ(g_pEventNameConverter, nullptr); // empty: destroyed
}

TEST_F(SndProjectTest, ACorruptEventNameTableLeavesTheTree)
{
    FProject P = MapProject();
    P.EventNames = 1;
    ASSERT_TRUE(LoadProject(P));
    const std::string Good = SoundDataBuilder::EventNameTable({{"Docks", {{"Shot", 0x10}}}});
    SoundDataBuilder::Write(Host, "snd\\Test.ET1", Good);
    // The good table is loaded first, so there is an entry that a bad one could damage.
    ASSERT_TRUE(fn_bLoadEventNameTableForSpecificMap("Docks"));
    struct FCase
    {
        INT Offset;
        DWORD Value;
    } const Cases[] = {{0, 0x7FFFFFFF}, {0, 4}, {4, 50}, {8, 0xFFFF}, {15, 0x7FFFFFF}, {19, 0x10000000}};
    for (const FCase& C : Cases)
    {
        std::string Bad = Good;
        // The table is small, so the patch stops at its end when a field near the end has fewer
        // than four bytes left.
        for (INT i = 0; i < 4 && C.Offset + i < (INT)Bad.size(); i++)
            Bad[C.Offset + i] = (char)(BYTE)(C.Value >> (8 * i));
        SoundDataBuilder::Write(Host, "snd\\Test.ET1", Bad);
        // The result isn't checked: what counts is that Shot still gives 0x10 afterwards, whether
        // or not the load was refused.
        fn_bLoadEventNameTableForSpecificMap("Docks");
        EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Shot"), 0x10u) << C.Offset;
    }
}

} // namespace
