/*
 * Checks how the console's file manager maps names to the disc or the host and which reader each
 * kind of file gets. FindPSX2File is tested by itself first; the manager tests then open files
 * from the host, the disc and a loaded disc image and compare the bytes with generated patterns.
 * PSX2Host selects between host and disc, and a name ending in .lin adds a compression layer over
 * the plain reader or writer. Failures are injected into the simulated drive, so retries and error
 * flags can be checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/host/ClockControl.h"
#include "console/host/IopService.h"
#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileCompressed.h"
#include "platform/SndRpc.h"
#include "fixtures/MediaTree.h"

namespace
{
std::string Mapped(const char* Name)
{
    char Out[PSX2_PATH_SIZE];
    // The buffer starts without any terminator, so an empty result means FindPSX2File wrote one
    // even when it refused the name.
    std::memset(Out, 'x', sizeof(Out));
    FindPSX2File(Name, Out, sizeof(Out));
    return Out;
}

// The bytes of a compressed file holding Content.
std::string Compressed(const std::string& Content)
{
    TArray<BYTE> Raw;
    {
        // The inner block ends the writer's life before Raw is copied, so output that is held back
        // until destruction is included.
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        std::string Copy = Content;
        Writer.Serialize(Copy.data(), (INT)Copy.size());
    }
    return std::string((const char*)Raw.GetData(), Raw.Num());
}

} // namespace

TEST(FindPSX2File, MapsServedNamesToTheMedium)
{
    const UBOOL Saved = PSX2Host;
    // An empty Expected means the name is refused. Accepted names become upper case with ";1"
    // added on disc, and lower case without their leading separator on the host.
    struct
    {
        UBOOL Host;
        const char* Name;
        const char* Expected;
    } Cases[] = {
        {0, "psx2game.omd", "cdrom0:\\PSX2GAME.OMD;1"},
        {1, "psx2game.omd", "host0:psx2game.omd"},
        {0, "\\QUIRN_DM\\irx\\ioprp280.img", "cdrom0:\\\\QUIRN_DM\\IRX\\IOPRP280.IMG;1"},
        {1, "\\QUIRN_DM\\IRX\\ioprp280.img", "host0:quirn_dm\\irx\\ioprp280.img"},
        {0, "SAVES.DB", "cdrom0:\\SAVES.DB;1"},
        {1, "Speech.Wrd", "host0:speech.wrd"},
        {0, "Mission.vqm", ""},
        {1, "Mission.vqm", ""},
        {0, "db", ""},
        {0, "", ""},
        // The program's names start at the medium's root, its own parent:
        // both forms of a mission file's path name the maps folder's file.
        {0, "..\\Maps\\Story.ini", "cdrom0:\\MAPS\\STORY.INI;1"},
        {0, ".\\Maps\\Story.ini", "cdrom0:\\MAPS\\STORY.INI;1"},
        {1, "..\\Maps\\Story.ini", "host0:maps\\story.ini"},
        {1, ".\\maps\\STORY.ini", "host0:maps\\story.ini"},
        {1, "../..\\Maps/Story.ini", "host0:maps/story.ini"},
        {1, "..Story.ini", "host0:..story.ini"},
    };
    for (const auto& Case : Cases)
    {
        PSX2Host = Case.Host;
        EXPECT_EQ(Mapped(Case.Name), Case.Expected) << Case.Name << " host " << Case.Host;
    }
    // A path that does not fit is not cut short into another name.
    PSX2Host = 0;
    // The name is PSX2_PATH_SIZE - 10 long. "cdrom0:\" adds 8 and ";1" adds 2, which fills the
    // buffer and leaves no room for the terminator. With one letter less it fits exactly.
    const std::string Long = std::string(PSX2_PATH_SIZE - 14, 'a') + ".ini";
    EXPECT_EQ(Mapped(Long.c_str()), "");
    EXPECT_NE(Mapped(Long.substr(1).c_str()), "");
    PSX2Host = Saved;
}

class FileManagerPSX2Test : public MediaTest
{
protected:
    FFileManagerPSX2 Manager;
};

TEST_F(FileManagerPSX2Test, HostReadersServeTheirOwnBlocks)
{
    // Equal sizes: blocks must be told apart by file, not by size.
    const std::string A = Pattern(40000, 1), B = Pattern(40000, 2);
    WriteFile(Host / "A.dat", A);
    WriteFile(Host / "b.dat", B);
    // Both loading modes have to give the same bytes and the same errors.
    for (UBOOL Linear : {0, 1})
    {
        GLinearLoad = Linear;
        FArchive* RA = Manager.CreateFileReader("a.dat", 0, GNull);
        FArchive* RB = Manager.CreateFileReader("B.DAT", 0, GNull);
        ASSERT_TRUE(RA && RB);
        EXPECT_EQ(RA->TotalSize(), 40000);
        // 20 bytes from 16380 cross offset 16384, and from 32760 they cross 32768. The step back
        // to 100 in between makes the readers return to an earlier block.
        for (INT At : {0, 16380, 100, 32760})
        {
            RA->Seek(At);
            RB->Seek(At);
            // Reads spanning a block boundary get both blocks' bytes in order.
            EXPECT_EQ(ReadBytes(*RA, 20), A.substr(At, 20)) << "linear " << Linear << " at " << At;
            EXPECT_EQ(ReadBytes(*RB, 20), B.substr(At, 20)) << "linear " << Linear << " at " << At;
        }
        EXPECT_FALSE(RA->ErrorFlag);
        // Past the end: the rest reads as zeros and the error is flagged.
        RA->Seek(39990);
        // Only 10 of the 20 bytes exist. Unlike the reader of FFileManagerHost, this one delivers
        // them and fills the rest with zeros.
        EXPECT_EQ(ReadBytes(*RA, 20), A.substr(39990) + std::string(10, '\0'));
        EXPECT_TRUE(RA->ErrorFlag);
        EXPECT_FALSE(RA->Close());
        // The error belongs to one reader, so the other still closes cleanly.
        EXPECT_TRUE(RB->Close());
        delete RA;
        delete RB;
    }
    EXPECT_EQ(Manager.CreateFileReader("missing.dat", 0, GNull), nullptr);
    // A mission file by either form of its path.
    WriteFile(Host / "maps" / "story.ini", "[MENU]\n");
    for (const char* Name : {"..\\Maps\\Story.ini", ".\\Maps\\Story.ini"})
    {
        FArchive* Reader = Manager.CreateFileReader(Name, 0, GNull);
        ASSERT_NE(Reader, nullptr) << Name;
        EXPECT_EQ(ReadRest(*Reader), "[MENU]\n") << Name;
        delete Reader;
        EXPECT_TRUE(Manager.FileExist(Name)) << Name;
    }
    WriteFile(Host / "map.vqm", "map");
    // The file is there, but FindPSX2File has no mapping for this kind of name, so it isn't
    // served.
    EXPECT_EQ(Manager.CreateFileReader("map.vqm", 0, GNull), nullptr);
}

TEST_F(FileManagerPSX2Test, DiscReadsRetryAWhileThenFail)
{
    StartVirtualClock();
    PSX2Host = 0;
    const std::string Content = Pattern(5000);
    WriteFile(Disc / "Data" / "psx2game.ini", Content);
    WriteFile(Disc / "psx2lins.omd", Pattern(70000));

    FArchive* Reader = Manager.CreateFileReader("data\\PSX2GAME.INI", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(ReadRest(*Reader), Content);
    EXPECT_TRUE(Reader->Close());
    delete Reader;

    auto* Lins = static_cast<FArchiveFileReaderCD*>(Manager.CreateFileReader("PSX2LINS.omd", 0, GNull));
    ASSERT_NE(Lins, nullptr);
    // This file gets a 64 KB buffer, which its 70000 bytes are more than enough to fill.
    EXPECT_EQ(Lins->BufferSize, 65536);
    delete Lins;

    // Two failed reads, then one that works.
    Reader = Manager.CreateFileReader("data\\psx2game.ini", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    // The failures are set after the open, so they hit the read and not the search for the file.
    // Two failures give two retry messages, and the third attempt leaves no error behind.
    CdDriveHostFailReads(2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadBytes(*Reader, 10), Content.substr(0, 10));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Retrying CD\nRetrying CD\n");
    EXPECT_FALSE(Reader->ErrorFlag);

    delete Reader;

    // A disc that never reads ends in the error flag, not a hang.
    Reader = Manager.CreateFileReader("data\\psx2game.ini", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    // -1 makes reads fail without end, so the reader has to give up by itself.
    CdDriveHostFailReads(-1);
    FStringOutputDevice Log;
    FOutputDevice* const SavedLog = GLog;
    GLog = &Log;
    // The number of retries isn't checked here; capturing keeps their messages out of the test
    // output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadBytes(*Reader, 4), std::string(4, '\0'));
    testing::internal::GetCapturedStdout();
    GLog = SavedLog;
    EXPECT_TRUE(Reader->ErrorFlag);
    EXPECT_NE(std::string(*Log).find("CD read failed"), std::string::npos);
    delete Reader;

    // Nor does a drive that is never ready.
    CdDriveHostFailReads(0);
    CdDriveHostSetNotReady(-1);
    FStringOutputDevice NotReady;
    GLog = &NotReady;
    EXPECT_EQ(Manager.CreateFileReader("data\\psx2game.ini", 0, GNull), nullptr);
    EXPECT_EQ(Manager.FileExist("data\\psx2game.ini"), 0);
    GLog = SavedLog;
    // One message comes from CreateFileReader and one from FileExist, both of which need the
    // drive.
    EXPECT_EQ(std::string(*NotReady), "CD drive not readyCD drive not ready");
    CdDriveHostSetNotReady(0);
    EXPECT_EQ(Manager.FileExist("data\\psx2game.ini"), 1);
    StopVirtualClock();
}

TEST_F(FileManagerPSX2Test, DiscImageReaders)
{
    // The services are started once per process, but the test may run again in the same process,
    // so the flag skips the start and only the reset is repeated.
    static bool Started = false;
    if (!Started)
    {
        Started = true;
        IopServiceStart();
        diInitialize();
        SND_fn_eInitRPC();
    }
    IopServiceReset();
    const std::string Content = Pattern(100003);
    WriteFile(Disc / "Data" / "Big.dat", Content);
    const std::string Linear = Pattern(70000, 5);
    WriteFile(Disc / "common.lin", Compressed(Linear));
    ASSERT_TRUE(IopDiscImageSetRoot(Disc.c_str()));
    ASSERT_GE(diLoadImage("host0:quirn.img"), 0);

    FArchive* Reader = Manager.CreateFileReader("data\\big.dat", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    // The cast shows that the loaded image serves the file, and not the plain disc reader.
    EXPECT_NE(dynamic_cast<FArchiveFileReaderDI*>(Reader), nullptr);
    Reader->Seek(16380);
    EXPECT_EQ(ReadBytes(*Reader, 10), Content.substr(16380, 10));
    Reader->Seek(0);
    EXPECT_EQ(ReadRest(*Reader), Content);
    EXPECT_TRUE(Reader->Close());
    delete Reader;

    // The double-buffered reader streams in order, in reads of any size.
    INT Size = 0;
    const INT Handle = diSearchFileEx("data\\big.dat", &Size, nullptr, nullptr, nullptr);
    ASSERT_GE(Handle, 0);
    {
        FArchiveFileReaderDIDB Stream(Handle, Size, GNull);
        // The stream's size is the file's rounded up to 16 bytes: 100003 + 13 = 100016.
        EXPECT_EQ(Stream.TotalSize(), 100016);
        std::string Got;
        // The steps run 1, 4, 13, 40, 121 and so on, staying between 1 and 40000, so reads end at
        // many different places in the buffers. The minimum keeps the last one out of the padding.
        for (INT Step = 1; Got.size() < Content.size(); Step = Step * 3 % 40000 + 1)
            Got += ReadBytes(Stream, (INT)std::min<size_t>(Step, Content.size() - Got.size()));
        EXPECT_EQ(Got, Content);
        EXPECT_FALSE(Stream.ErrorFlag);
        // The padding to 16 bytes reads as zeros, then the end.
        EXPECT_EQ(ReadBytes(Stream, 13), std::string(13, '\0'));
        EXPECT_FALSE(Stream.ErrorFlag);
        // This is the first byte past 100016, so the error appears here and not within the
        // padding.
        EXPECT_EQ(ReadBytes(Stream, 1), std::string(1, '\0'));
        EXPECT_TRUE(Stream.ErrorFlag);
    }
    {
        FArchiveFileReaderDIDB Stream(Handle, Size, GNull);
        testing::internal::CaptureStdout();
        // The stream only runs forward, so a seek is answered with a message and the error flag.
        Stream.Seek(10);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: can't seek in linear file.\n");
        EXPECT_TRUE(Stream.ErrorFlag);
    }

    // A linear file comes through both buffers and the compressed reader.
    Reader = Manager.CreateFileReader("common.lin", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    auto* Uncompressed = dynamic_cast<FArchiveFileReaderCompressed*>(Reader);
    ASSERT_NE(Uncompressed, nullptr);
    EXPECT_NE(dynamic_cast<FArchiveFileReaderDIDB*>(Uncompressed->Inner), nullptr);
    EXPECT_EQ(ReadBytes(*Reader, (INT)Linear.size()), Linear);
    EXPECT_TRUE(Reader->Close());
    delete Reader;
    EXPECT_EQ(Manager.CreateFileReader("missing.lin", 0, GNull), nullptr);
    ForgetDiscImage();
}

TEST_F(FileManagerPSX2Test, WritersDeleteAndExistOnTheHost)
{
    auto Write = [&](const char* Name, DWORD Flags, const std::string& Text)
    {
        FArchive* Writer = Manager.CreateFileWriter(Name, Flags, GNull);
        if (!Writer)
            return false;
        std::string Copy = Text;
        Writer->Serialize(Copy.data(), (INT)Copy.size());
        const bool Closed = Writer->Close();
        delete Writer;
        return Closed;
    };
    EXPECT_TRUE(Write("Out.dat", 0, "a longer first text"));
    // A shorter file replaces the longer one whole.
    EXPECT_TRUE(Write("out.dat", 0, "short"));
    EXPECT_EQ(ReadFile(Host / "Out.dat"), "short");
    EXPECT_TRUE(Write("out.dat", FILEWRITE_Append, "+more"));
    EXPECT_EQ(ReadFile(Host / "Out.dat"), "short+more");
    EXPECT_FALSE(Write("out.dat", FILEWRITE_NoReplaceExisting, "lost"));
    EXPECT_EQ(ReadFile(Host / "Out.dat"), "short+more");

    // Linear files are written compressed and read back through the chain.
    const std::string Linear = Pattern(30000, 3);
    EXPECT_TRUE(Write("rec.lin", 0, Linear));
    // The file must match what the compressing writer produces directly, so the manager adds
    // nothing of its own.
    EXPECT_EQ(ReadFile(Host / "rec.lin"), Compressed(Linear));
    FArchive* Reader = Manager.CreateFileReader("rec.lin", 0, GNull);
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(ReadBytes(*Reader, (INT)Linear.size()), Linear);
    delete Reader;

    EXPECT_EQ(Manager.FileExist("rec.lin"), 1);
    EXPECT_EQ(Manager.FileExist("none.lin"), 0);
    // The size is that of the compressed file on disk, not the 30000 bytes a reader gets out of
    // it.
    EXPECT_EQ(Manager.FileSize("rec.lin"), (INT)Compressed(Linear).size());
    EXPECT_EQ(Manager.FileSize("none.lin"), -1);

    EXPECT_EQ(Manager.Delete("out.dat", 1, 0), 1);
    EXPECT_FALSE(fs::exists(Host / "Out.dat"));
    EXPECT_EQ(Manager.Delete("out.dat", 1, 0), 0);
    EXPECT_EQ(Manager.Delete("out.dat", 0, 0), 1);
    // Names never leave the host's root.
    WriteFile(Disc / "x.dat", "x");
    EXPECT_EQ(Manager.Delete("..\\disc\\x.dat", 1, 1), 0);
    EXPECT_TRUE(fs::exists(Disc / "x.dat"));

    // Without the host nothing is written or deleted, and no writer pretends.
    PSX2Host = 0;
    // Here no writer is returned at all, whereas FFileManagerHost hands out one that drops its
    // data and reports success.
    EXPECT_EQ(Manager.CreateFileWriter("new.dat", 0, GNull), nullptr);
    // With 0 as the second argument a missing file counts as deleted, but without the host even
    // that answer is withheld.
    EXPECT_EQ(Manager.Delete("rec.lin", 0, 0), 0);
    EXPECT_TRUE(fs::exists(Host / "rec.lin"));
}

TEST_F(FileManagerPSX2Test, CopyAndMove)
{
    WriteFile(Host / "src.dat", Pattern(10000));
    WriteFile(Host / "dst.dat", "keep");
    std::vector<FLOAT> Steps;
    static std::vector<FLOAT>* GSteps;
    GSteps = &Steps;
    auto Progress = [](FLOAT F) { GSteps->push_back(F); };

    EXPECT_EQ(Manager.Copy("dst.dat", "src.dat", 0, 0, 0, Progress), 0);
    EXPECT_EQ(ReadFile(Host / "dst.dat"), "keep");
    Steps.clear();
    EXPECT_EQ(Manager.Copy("dst.dat", "src.dat", 1, 0, 0, Progress), 1);
    EXPECT_EQ(ReadFile(Host / "dst.dat"), Pattern(10000));
    // After the opening 0 come the positions before each of the three pieces, 0, 4096 and 8192 of
    // 10000, and then the closing 1.
    EXPECT_EQ(Steps, (std::vector<FLOAT>{0.0f, 0.0f, 4096.0f / 10000, 8192.0f / 10000, 1.0f}));

    EXPECT_EQ(Manager.Move("moved.dat", "src.dat", 0, 0, 0), 1);
    EXPECT_FALSE(fs::exists(Host / "src.dat"));
    EXPECT_EQ(ReadFile(Host / "moved.dat"), Pattern(10000));
    EXPECT_EQ(Manager.Move("other.dat", "src.dat", 0, 0, 0), 0);

    // A file copied or moved onto itself, however spelt, is left as it was.
    WriteFile(Host / "Sub" / "self.dat", Pattern(5000));
    // Replacement is allowed here, so only recognising both spellings as one file prevents the
    // copy from emptying its own source.
    EXPECT_EQ(Manager.Copy("SUB\\SELF.DAT", "sub\\self.dat", 1, 0, 0, nullptr), 0);
    EXPECT_EQ(Manager.Move("\\sub/self.dat", "Sub\\self.dat", 1, 1, 0), 0);
    EXPECT_TRUE(ReadFile(Host / "Sub" / "self.dat") == Pattern(5000));
}
