/*
 * Records the reads of a loading phase into a linear file, then replays them and checks that the
 * same bytes come back. GLinearSave and GLinearLoad select recording or replay and are set before
 * the reader chain is built. OpenLinearFile ends one phase and begins the next. Other tests cover
 * the start map put into the command line, and the return to the game archive when a recording is
 * absent or cannot be read. The command line, the log device and the current replay reader are
 * globals, so the tests put the first two back themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "core/XnPSX2.h"
#include "platform/FArchiveFileCompressed.h"
#include "tools/OmdPack.h"
#include "fixtures/MediaTree.h"

namespace
{
void SetCmdLine(const char* Line)
{
    appStrncpy(GCmdLine, Line, sizeof(GCmdLine));
}

// The game archive with the same layout and other bytes for each Seed.
void WriteGameArchive(const fs::path& Path, int Seed)
{
    // The three items take Seed, Seed + 1 and Seed + 2. The ini is thus Pattern(500, 2) for Seed 1
    // and Pattern(500, 8) for Seed 7, which is how the tests below tell which archive was read.
    const std::vector<BYTE> Bytes = OmdBuild({{"Maps\\Mission_Coff.vqm", ToBytes(Pattern(60000, Seed))},
                                              {"System\\psx2game.ini", ToBytes(Pattern(500, Seed + 1))},
                                              {"Textures\\Wall.utx", ToBytes(Pattern(9000, Seed + 2))}});
    WriteFile(Path, std::string(Bytes.begin(), Bytes.end()));
}

// One loading phase's reads: scattered over the items, with seeks.
std::string LoadPhase(FFileManager& Manager, bool Map)
{
    std::string Got;
    // Both readers are open at once and read in turn, so a recording has to hold one stream that
    // runs across several items.
    FArchive* Ini = Manager.CreateFileReader("psx2game.ini", 0, GNull);
    FArchive* Wall = Manager.CreateFileReader("..\\Textures\\Wall.utx", 0, GNull);
    if (!Ini || !Wall)
        return "<none>";
    // 100 bytes of the ini, 3000 from the middle of the texture, the last 400 of the ini, and
    // after a seek backwards 10 from the texture's start: 3510 bytes without the map. A replay
    // must make the same reads in the same order.
    Got += ReadBytes(*Ini, 100);
    Wall->Seek(5000);
    Got += ReadBytes(*Wall, 3000);
    Got += ReadBytes(*Ini, 400);
    delete Ini;
    if (Map)
    {
        FArchive* Mission = Manager.CreateFileReader("..\\Maps\\Mission_Coff.vqm", 0, GNull);
        Got += ReadRest(*Mission);
        delete Mission;
    }
    Wall->Seek(0);
    Got += ReadBytes(*Wall, 10);
    delete Wall;
    return Got;
}

class LinearFileTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The map name that replaces the first word of the command line when the start-up phase
        // opens; the tests expect "Entry -sle" and "Entry -ll" from it.
        appStrncpy(GLinearURL, "Entry", sizeof(GLinearURL));
    }
};

} // namespace

TEST(LinearURL, BecomesTheFirstWordOfTheCommandLine)
{
    struct
    {
        const char* Line;
        const char* URL;
        const char* Expected;
    } Cases[] = {
        {"menu -ll", "Entry", "Entry -ll"},
        {"menu", "Entry", "Entry"},
        {"menu -ll -diskimage", "Mission?Game=Coop", "Mission?Game=Coop -ll -diskimage"},
        // Only a map token: options in the URL never reach the command line.
        {"menu -ll", "Entry -sle -nosound", "Entry -ll"},
        {"menu -ll", "-sle", "menu -ll"},
        {"menu -ll", "", "menu -ll"},
    };
    // HandleLinearURL may write to GLog, which points to a local object until it is restored
    // below. The checks in between are EXPECTs, which do not leave the function, so the restoring
    // is always reached.
    FOutputDevice* const SavedLog = GLog;
    FStringOutputDevice Log;
    GLog = &Log;
    for (const auto& Case : Cases)
    {
        SetCmdLine(Case.Line);
        HandleLinearURL(Case.URL);
        EXPECT_STREQ(GCmdLine, Case.Expected) << Case.Line << " + " << Case.URL;
    }
    // A result that does not fit leaves the command line as it was.
    const std::string Long = "menu " + std::string(COMMAND_LINE_SIZE - 10, 'x');
    SetCmdLine(Long.c_str());
    HandleLinearURL("Mission_Long");
    EXPECT_TRUE(std::string(GCmdLine) == Long);
    GLog = SavedLog;
    SetCmdLine("");
}

TEST_F(LinearFileTest, RecordedPhasesReplayTheSameBytes)
{
    WriteGameArchive(Host / "psx2game.omd", 1);

    // Recording: a start-up phase, then a map phase.
    std::string Common, Map;
    // Set before the chain is built, because the chain has already chosen its recording reader
    // when its constructor returns.
    GLinearSave = 1;
    SetCmdLine("menu -sle");
    {
        FMediaChain Chain;
        ASSERT_NE(Chain.Static.Reader, nullptr);
        EXPECT_NE(dynamic_cast<FArchiveFileReaderSaveLinear*>(Chain.Static.Reader), nullptr);
        EXPECT_STREQ(GCmdLine, "Entry -sle");
        Common = LoadPhase(Chain.Linear, false);
        testing::internal::CaptureStdout();
        // The map's extension is replaced by .lin. The start-up recording is closed first, then
        // the map's is opened.
        OpenLinearFile("Mission_Coff.vqm");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Linear file commonoff.lin closed.\nLinear file Mission_Coff.lin opened.\n");
        EXPECT_STREQ(*Chain.Linear.LinearName, "Mission_Coff.lin");
        EXPECT_EQ(GLinearClosed, 0);
        Map = LoadPhase(Chain.Linear, true);
        // Names other than the key pass through untouched while recording.
        FArchive* Other = Chain.Linear.CreateFileReader("psx2game.ini", 0, GNull);
        ASSERT_NE(Other, nullptr);
        EXPECT_EQ(dynamic_cast<FArchiveFileReaderSaveLinear*>(Other), nullptr);
        EXPECT_NE(dynamic_cast<FFileManagerArc::FFileReaderArc*>(Other), nullptr);
        delete Other;
    }
    // The block above has ended and destroyed the chain, for which Mission_Coff.lin was still the
    // current recording. The files are looked at only after that.
    GLinearSave = 0;
    ASSERT_TRUE(fs::exists(Host / "commonoff.lin"));
    ASSERT_TRUE(fs::exists(Host / "Mission_Coff.lin"));

    // The recordings go into the linear-file archive; the game archive
    // changes its bytes, so replayed reads can only come from the recordings.
    const std::vector<BYTE> Lins = OmdBuild({{"System\\commonoff.lin", ToBytes(ReadFile(Host / "commonoff.lin"))},
                                             {"System\\Mission_Coff.lin", ToBytes(ReadFile(Host / "Mission_Coff.lin"))}});
    WriteFile(Host / "psx2lins.omd", std::string(Lins.begin(), Lins.end()));
    fs::remove(Host / "commonoff.lin");
    fs::remove(Host / "Mission_Coff.lin");
    WriteGameArchive(Host / "psx2game.omd", 7);

    GLinearLoad = 1;
    SetCmdLine("menu -ll");
    {
        FMediaChain Chain;
        auto* Replay = dynamic_cast<FArchiveFileReaderLoadLinear*>(Chain.Static.Reader);
        ASSERT_NE(Replay, nullptr);
        EXPECT_EQ(FArchiveFileReaderLoadLinear::Global, Replay);
        EXPECT_STREQ(GCmdLine, "Entry -ll");
        // The three items of the game archive are listed although its reader has been replaced by
        // the replay.
        EXPECT_EQ(Chain.Static.Items.Num(), 3);
        // The archive now holds the bytes of Seed 7, so equality with the first run shows that the
        // data came from the recording.
        EXPECT_EQ(LoadPhase(Chain.Linear, false), Common);

        testing::internal::CaptureStdout();
        OpenLinearFile("Mission_Coff.vqm");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Linear file commonoff.lin closed.\nLinear file Mission_Coff.lin opened.\n");
        EXPECT_EQ(LoadPhase(Chain.Linear, true), Map);

        // A phase with no recording reads the archive itself.
        FStringOutputDevice Log;
        FOutputDevice* const SavedLog = GLog;
        GLog = &Log;
        testing::internal::CaptureStdout();
        OpenLinearFile("Other");
        testing::internal::GetCapturedStdout();
        GLog = SavedLog;
        EXPECT_EQ(FArchiveFileReaderLoadLinear::Global, nullptr);
        ASSERT_NE(Chain.Static.Reader, nullptr);
        EXPECT_EQ(std::string(*Log), "Linear file Other.lin not found; reading psx2game.omd");
        TArray<BYTE> Ini;
        ASSERT_TRUE(LoadFileToArrayFromLinear(Ini, "psx2game.ini"));
        // Seed 7 gives the ini Seed 8, so these are the bytes of the archive as it is now.
        EXPECT_EQ(std::string((const char*)Ini.GetData(), Ini.Num()), Pattern(500, 8));
    }
    // The chain is gone: no replay reader is left behind, and loading through it fails instead of
    // using a dead object.
    EXPECT_EQ(FArchiveFileReaderLoadLinear::Global, nullptr);
    TArray<BYTE> Gone;
    EXPECT_FALSE(LoadFileToArrayFromLinear(Gone, "psx2game.ini"));
    SetCmdLine("");
}

TEST_F(LinearFileTest, AnUnreadableRecordingFallsBackToTheArchive)
{
    WriteGameArchive(Host / "psx2game.omd", 1);
    TArray<BYTE> Raw;
    {
        // The writer lives in its own block so that it is destroyed, and its output complete,
        // before Raw is copied. This recording holds only the key size and the URL.
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        INT KeySize = 1000;
        FString URL("Mission");
        Writer << KeySize << URL;
    }
    const std::string Recording((const char*)Raw.GetData(), Raw.Num());
    GLinearLoad = 1;
    // An empty file and one cut in half. Both must lead to the archive, with no replay reader set
    // and the command line unchanged.
    for (const std::string& Lin : {std::string(), Recording.substr(0, Recording.size() / 2)})
    {
        const std::vector<BYTE> Lins = OmdBuild({{"System\\commonoff.lin", ToBytes(Lin)}});
        WriteFile(Host / "psx2lins.omd", std::string(Lins.begin(), Lins.end()));
        SetCmdLine("menu -ll");
        FStringOutputDevice Log;
        FOutputDevice* const SavedLog = GLog;
        GLog = &Log;
        {
            FMediaChain Chain;
            // Restored as soon as the chain is built and before the ASSERTs. A failing ASSERT
            // returns at once and would leave GLog pointing to a local that no longer exists.
            GLog = SavedLog;
            ASSERT_NE(Chain.Static.Reader, nullptr) << *Log;
            EXPECT_EQ(FArchiveFileReaderLoadLinear::Global, nullptr);
            EXPECT_STREQ(GCmdLine, "menu -ll");
            TArray<BYTE> Ini;
            ASSERT_TRUE(LoadFileToArrayFromLinear(Ini, "psx2game.ini"));
            EXPECT_EQ(std::string((const char*)Ini.GetData(), Ini.Num()), Pattern(500, 2));
        }
        EXPECT_NE(std::string(*Log).find("Linear file commonoff.lin cannot be read; reading psx2game.omd"),
                  std::string::npos)
            << *Log;
    }
    SetCmdLine("");
}

TEST_F(LinearFileTest, ReplayReadsInOrderWhateverWasSought)
{
    // A recording of 20 bytes read at the archive's end, then 5 more.
    TArray<BYTE> Raw;
    {
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        INT KeySize = 1000;
        FString URL("Entry");
        Writer << KeySize << URL;
        std::string Data = Pattern(25) + "\xB3";
        Writer.Serialize(Data.data(), (INT)Data.size());
    }
    FArchiveFileReaderLoadLinear Replay(new FArchiveFileReaderCompressed(new FBufferReader(Raw), GNull));
    // The key size and the URL come first in the stream and are read in the order they were
    // written. What follows is the data that the replay hands out.
    INT KeySize = 0;
    FString URL;
    *Replay.Inner << KeySize << URL;
    Replay.KeySize = KeySize;
    EXPECT_EQ(Replay.TotalSize(), 1000);
    // Seek moves only the reported position. 980 + 20 gives 1000, the full key size, while the
    // data are simply the first 20 bytes of the recording.
    Replay.Seek(980);
    EXPECT_EQ(ReadBytes(Replay, 20), Pattern(25).substr(0, 20));
    EXPECT_EQ(Replay.Tell(), 1000);
    Replay.Seek(3);
    // After a seek to 3 the next 5 recorded bytes follow, numbers 20 to 24, and the position
    // becomes 3 + 5 = 8.
    EXPECT_EQ(ReadBytes(Replay, 5), Pattern(25).substr(20));
    EXPECT_EQ(Replay.Tell(), 8);
    EXPECT_TRUE(Replay.Close());
}

TEST_F(LinearFileTest, OpenLinearFileNamesAndNothingWithoutLinearFiles)
{
    WriteGameArchive(Host / "psx2game.omd", 1);
    FMediaChain Chain;
    FArchive* const Reader = Chain.Static.Reader;
    ASSERT_NE(Reader, nullptr);
    // With neither recording nor replay switched on the call does nothing: the reader is the same
    // object and the name stays that of the start-up phase.
    OpenLinearFile("Mission_Coff.vqm");
    EXPECT_EQ(Chain.Static.Reader, Reader);
    EXPECT_STREQ(*Chain.Linear.LinearName, "commonoff.lin");

    // Setting the flag after the chain was built is enough here, since OpenLinearFile looks at it
    // when called. A name without a dot simply gets .lin added.
    GLinearLoad = 1;
    testing::internal::CaptureStdout();
    OpenLinearFile("NoDot");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Linear file commonoff.lin closed.\nLinear file NoDot.lin opened.\n");
    EXPECT_STREQ(*Chain.Linear.LinearName, "NoDot.lin");
}
