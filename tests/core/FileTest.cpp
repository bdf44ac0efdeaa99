/*
 * Exercises whole-file loading and saving, package lookup, bitmap writing and GUIDs against files
 * held in memory. The whole-file and bitmap tests pass an FMemoryFiles to the function under test,
 * while the package tests install one as GFileManager through their fixture. A test fills the map,
 * may switch on a failure, makes the call, and then inspects the map for both the result and
 * leftovers. GLog, GFileManager, GPackageSearch, GTestLanguage and BitmapIndex are process-wide,
 * so each is restored or set afresh around its use.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "tests/fixtures/HeldBytes.h"

namespace
{
typedef std::vector<BYTE> FBytes;

// A file manager over files held in memory, with failures to inject. Writers
// write into the file as they go, as a disc file would, so a failed write
// leaves what it wrote behind; the rest answers 0 or empty.
class FMemoryFiles : public FFileManagerError
{
public:
    // Keys are whole names compared with case, and a directory exists just as the text before a
    // slash. Nothing resolves "..", so "Maps/../Secret.vqm" is simply a key of that spelling.
    std::map<std::string, FBytes> Files;
    INT FailWriteAfter = -1; // writes fail once a writer has taken this many bytes
    bool FailClose = false;
    bool FailMove = false;
    bool FailRead = false;
    const char* RefuseCreate = nullptr; // every new file is refused with this reason
    INT Creates = 0;
    FHeldBytes Readers;

    class FWriter : public FArchive
    {
    public:
        // The writer finds its file through Owner by name, so it must not outlive the manager that
        // made it.
        FMemoryFiles& Owner;
        std::string Name;
        INT Written = 0;
        FWriter(FMemoryFiles& InOwner, std::string InName) : Owner(InOwner), Name(std::move(InName)) { Saving = 1; }
        void Serialize(void* V, INT Length) override
        {
            // Written carries over between Serialize calls, so the limit applies to the writer's
            // total. With FailWriteAfter at 5, five bytes are stored and the sixth sets ErrorFlag.
            for (INT i = 0; i < Length; i++, Written++)
            {
                if (Owner.FailWriteAfter >= 0 && Written >= Owner.FailWriteAfter)
                {
                    ErrorFlag = 1;
                    return;
                }
                Owner.Files[Name].push_back(((BYTE*)V)[i]);
            }
        }
        // Serialize returns nothing, so an earlier write failure comes back here as 0, the same
        // answer that FailClose forces after good writes.
        UBOOL Close() override { return !ErrorFlag && !Owner.FailClose; }
    };

    FArchive* CreateFileReader(const char* Name, DWORD, FOutputDevice*) override
    {
        auto It = Files.find(Name);
        if (It == Files.end())
            return nullptr;
        FBufferReader* Reader = Readers.Reader(It->second.data(), It->second.size());
        Reader->ErrorFlag = FailRead; // the read fails (found when it closes)
        return Reader;
    }
    FArchive* CreateFileWriter(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        // Counted before any refusal, so that a test can tell one failed attempt from several.
        Creates++;
        if (RefuseCreate)
        {
            if (Error)
                Error->Log(RefuseCreate);
            return nullptr;
        }
        // With bit 0x2 set an existing name is refused, which protects files the caller did not
        // create.
        if ((Flags & 0x2) && Files.count(Name))
            return nullptr;
        // Clearing through operator[] also creates the entry, so a file exists even if its first
        // write fails. With bit 0x10 the old bytes stay and push_back adds after them.
        if (!(Flags & 0x10))
            Files[Name].clear();
        // The caller owns the writer and has to delete it.
        return new FWriter(*this, Name);
    }
    INT FileExist(const char* Name) override { return Files.count(Name) != 0; }
    INT FileSize(const char* Name) override
    {
        auto It = Files.find(Name);
        // A missing file gives -1, which keeps it distinct from an empty one of size 0.
        return It == Files.end() ? -1 : (INT)It->second.size();
    }
    INT Delete(const char* Name, INT, INT) override { return Files.erase(Name) != 0; }
    INT Move(const char* Dest, const char* Src, INT Replace, INT, INT) override
    {
        // All reasons to fail are tested before anything changes, so a failed move leaves both
        // names as they were.
        if (FailMove || !Files.count(Src) || (!Replace && Files.count(Dest)))
            return 0;
        // Inserting Dest does not disturb the reference to Src, because std::map entries stay in
        // place when others are added.
        Files[Dest] = Files[Src];
        Files.erase(Src);
        return 1;
    }
    // Files directly in the pattern's directory whose names start and end as
    // the parts around its one "*" do, ignoring case.
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT) override
    {
        TArray<FString> Result;
        const std::string P = Pattern;
        const size_t Slash = P.rfind('/'), Star = P.find('*');
        const std::string Dir = Slash == std::string::npos ? "" : P.substr(0, Slash + 1);
        const std::string Head = P.substr(Dir.size(), Star - Dir.size()), Tail = P.substr(Star + 1);
        // The parameter Files hides the map of the same name, hence this->.
        for (const auto& [Name, Bytes] : this->Files)
        {
            // The directory part has to match with its case; the base name alone is compared
            // without it.
            if (!Files || Name.compare(0, Dir.size(), Dir) != 0)
                continue;
            const std::string Base = Name.substr(Dir.size());
            // The size test stops Head and Tail from matching the same characters, and keeps the
            // Tail pointer from starting before the name does.
            if (Base.find('/') == std::string::npos && Base.size() >= Head.size() + Tail.size() &&
                strncasecmp(Base.c_str(), Head.c_str(), Head.size()) == 0 &&
                strcasecmp(Base.c_str() + Base.size() - Tail.size(), Tail.c_str()) == 0)
                new (Result) FString(Base.c_str());
        }
        // Results are base names without Dir, so a caller has to put the directory back in front.
        return Result;
    }

    std::string Text(const char* Name) const
    {
        // at() throws for a missing name, where operator[] would quietly add an empty file.
        const FBytes& B = Files.at(Name);
        return std::string(B.begin(), B.end());
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> Out;
        for (const auto& [Name, Bytes] : Files)
            Out.insert(Name);
        return Out;
    }
};

// Copies by stored length instead of stopping at a terminator, so "a\0b" comes out as three
// characters. Count includes the terminator, and an FString with no storage has a Count of 0.
std::string Chars(const FString& S)
{
    return std::string((const char*)S.GetData(), S.Count ? (size_t)S.Len() : 0);
}
} // namespace

/*-----------------------------------------------------------------------------
	Whole files.
-----------------------------------------------------------------------------*/

TEST(WholeFile, StringRoundTrip)
{
    FMemoryFiles Files;
    EXPECT_TRUE(appSaveStringToFile(FString("[Core]\r\nA=1\r\n"), "User.ini", &Files));
    EXPECT_EQ(Files.Names(), std::set<std::string>{"User.ini"}); // no temporary left
    EXPECT_EQ(Files.Text("User.ini"), "[Core]\r\nA=1\r\n");

    // The old contents show that loading replaces the string and does not append to it.
    FString Loaded("stale");
    EXPECT_TRUE(appLoadFileToString(Loaded, "User.ini", &Files));
    EXPECT_STREQ(*Loaded, "[Core]\r\nA=1\r\n");
    // 6 for "[Core]", 3 for "A=1" and 2 for each line end make 13; the terminator is not counted.
    EXPECT_EQ(Loaded.Len(), 13);
}

TEST(WholeFile, EmptyStringMakesNoFile)
{
    FMemoryFiles Files;
    EXPECT_FALSE(appSaveStringToFile(FString(), "Empty.ini", &Files));
    EXPECT_TRUE(Files.Files.empty());
}

TEST(WholeFile, MissingFileGivesFalseAndEmptyResult)
{
    FMemoryFiles Files;
    // Starting with old contents proves that a failed load clears the result, so a caller cannot
    // mistake earlier data for the file's.
    FString Str("stale");
    EXPECT_FALSE(appLoadFileToString(Str, "None.ini", &Files));
    EXPECT_EQ(Str.Len(), 0);

    TArray<BYTE> Bytes;
    Bytes.AddItem(1);
    EXPECT_FALSE(appLoadFileToArray(Bytes, "None.ini", &Files));
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST(WholeFile, FailedReadGivesFalseAndEmptyResult)
{
    FMemoryFiles Files;
    // The file exists and has a size, so the failure can come only from the reader's ErrorFlag.
    Files.Files["A.ini"] = {'a', 'b'};
    Files.FailRead = true;
    FString Str;
    EXPECT_FALSE(appLoadFileToString(Str, "A.ini", &Files));
    EXPECT_EQ(Str.Len(), 0);
    TArray<BYTE> Bytes;
    EXPECT_FALSE(appLoadFileToArray(Bytes, "A.ini", &Files));
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST(WholeFile, ArrayHoldsEveryByte)
{
    FMemoryFiles Files;
    // Bytes that text handling might alter or stop at: a zero, a line end and 0xFF.
    Files.Files["names.ini"] = {'a', 0, '\r', '\n', 0xFF};
    TArray<BYTE> Bytes;
    EXPECT_TRUE(appLoadFileToArray(Bytes, "names.ini", &Files));
    EXPECT_EQ(FBytes(Bytes.begin(), Bytes.end()), Files.Files["names.ini"]);

    // An empty file that exists is a success, unlike a missing one, and it must also drop the five
    // bytes loaded before.
    Files.Files["empty"] = {};
    EXPECT_TRUE(appLoadFileToArray(Bytes, "empty", &Files));
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST(WholeFile, TextByByteOrderMark)
{
    // Two-byte marks select 16-bit text, narrowed to one byte per character. In the "above 255"
    // row, 0x42 0x30 is 0x3042 and becomes 0x7F, while 0xE9 0 is 0x00E9 and fits. Three bytes
    // cannot hold whole 16-bit units, so there the mark stays as text. That expected string is
    // split in two because "\xFEa" would read the "a" as another hex digit.
    struct FCase
    {
        const char* What;
        FBytes File;
        std::string Text;
    } Cases[] = {
        {"empty file", {}, ""},
        {"mark only", {0xFF, 0xFE}, ""},
        {"16-bit low byte first", {0xFF, 0xFE, 'H', 0, 'i', 0}, "Hi"},
        {"16-bit high byte first", {0xFE, 0xFF, 0, 'H', 0, 'i'}, "Hi"},
        {"above 255 becomes 0x7F", {0xFF, 0xFE, 'a', 0, 0x42, 0x30, 0xE9, 0}, "a\x7F\xE9"},
        {"odd size is 8-bit", {0xFF, 0xFE, 'a'}, "\xFF\xFE" "a"},
        {"8-bit keeps zero bytes", {'a', 0, 'b'}, std::string("a\0b", 3)},
        {"one byte", {'x'}, "x"},
    };
    for (const FCase& C : Cases)
    {
        FMemoryFiles Files;
        Files.Files["t.txt"] = C.File;
        FString Str("stale");
        EXPECT_TRUE(appLoadFileToString(Str, "t.txt", &Files)) << C.What;
        EXPECT_EQ(Chars(Str), C.Text) << C.What;
        // An empty result may have no storage at all, so the terminator is checked only when there
        // is some.
        if (Str.Count)
        {
            EXPECT_EQ(Str(Str.Count - 1), 0) << C.What;
        }
    }
}

TEST(WholeFile, FailedSaveKeepsTheOldFile)
{
    // At 41 characters it is well past the limit of 5 below, so the "part way" row really does
    // stop in the middle.
    const FString NewText("new contents that are longer than the old");
    // Each row switches on one failure; -1 leaves writing unlimited so that the close or the move
    // is reached.
    struct FCase
    {
        const char* What;
        INT FailWriteAfter;
        bool FailClose, FailMove;
    } Cases[] = {
        {"write fails at once", 0, false, false},
        {"write fails part way", 5, false, false},
        {"close fails", -1, true, false},
        {"move fails", -1, false, true},
    };
    for (const FCase& C : Cases)
    {
        FMemoryFiles Files;
        Files.Files["User.ini"] = {'o', 'l', 'd'};
        Files.FailWriteAfter = C.FailWriteAfter;
        Files.FailClose = C.FailClose;
        Files.FailMove = C.FailMove;
        EXPECT_FALSE(appSaveStringToFile(NewText, "User.ini", &Files)) << C.What;
        // The exact set of names proves that the partly written temporary was removed as well, not
        // just that the old file survived.
        EXPECT_EQ(Files.Names(), std::set<std::string>{"User.ini"}) << C.What;
        EXPECT_EQ(Files.Text("User.ini"), "old") << C.What;
    }
}

TEST(WholeFile, ARefusedTemporaryFileIsReportedOnceWithItsReason)
{
    FMemoryFiles Files;
    Files.Files["User.ini"] = {'o', 'l', 'd'};
    Files.RefuseCreate = "Permission denied";
    FStringOutputDevice Log;
    FOutputDevice* SavedLog = GLog;
    // Log is a local, so GLog is put back straight after the call and never points at it once the
    // test ends.
    GLog = &Log;
    EXPECT_FALSE(appSaveStringToFile(FString("new"), "User.ini", &Files));
    GLog = SavedLog;
    // A refusal must not lead to tries under other temporary names, which would repeat the same
    // failure.
    EXPECT_EQ(Files.Creates, 1);
    EXPECT_NE(Chars(Log).find("Failed to save User.ini: Permission denied"), std::string::npos) << Chars(Log);
    // The first and last positions are equal only if the reason appears once.
    EXPECT_EQ(Chars(Log).find("Permission denied"), Chars(Log).rfind("Permission denied")) << Chars(Log);
    EXPECT_EQ(Files.Text("User.ini"), "old");
}

TEST(WholeFile, SaveAvoidsForeignTemporaryNames)
{
    FMemoryFiles Files;
    // The obvious temporary name is already taken by someone else's file. The save has to pick
    // another and leave this one's contents alone, and two names at the end mean its own temporary
    // is gone.
    Files.Files["a.ini.tmp"] = {'k'};
    EXPECT_TRUE(appSaveStringToFile(FString("x"), "a.ini", &Files));
    EXPECT_EQ(Files.Text("a.ini"), "x");
    EXPECT_EQ(Files.Text("a.ini.tmp"), "k");
    EXPECT_EQ(Files.Names().size(), 2u);
}

/*-----------------------------------------------------------------------------
	Package search.
-----------------------------------------------------------------------------*/

namespace
{
// Kept as a global because the search settings take a plain function, which has no other way to
// see a test's choice.
const char* GTestLanguage = "int";
const char* TestLanguage()
{
    return GTestLanguage;
}

// The search settings and GFileManager pointed at memory files for one test.
class PackageSearchTest : public ::testing::Test
{
protected:
    FMemoryFiles Files;
    // GPackageSearch holds pointers to these members, so a test can change one, as with CachePath
    // below, and the next search sees it.
    TArray<FString> Paths;
    FString CachePath{"Cache"}, CacheExt{".uxx"};
    FFileManager* OldManager = nullptr;
    char Out[PACKAGE_FILENAME_SIZE];

    void SetUp() override
    {
        // Order matters, as paths are searched in turn. The text around "*" supplies the directory
        // and extension for a bare name.
        new (Paths) FString("Maps/*.vqm");
        new (Paths) FString("System/*.u");
        new (Paths) FString("Plain/");
        GPackageSearch = {&Paths, &CachePath, &CacheExt, TestLanguage};
        // An earlier test may have left another language here.
        GTestLanguage = "int";
        OldManager = GFileManager;
        GFileManager = &Files;
    }
    void TearDown() override
    {
        GFileManager = OldManager;
        // The settings point into this fixture, which is destroyed after the test.
        GPackageSearch = {nullptr, nullptr, nullptr, nullptr};
    }
    void Add(const char* Name) { Files.Files[Name] = {'p'}; }
    // The file found, or "<none>".
    std::string Find(const char* Name, const FGuid* Guid = nullptr)
    {
        // Without this fill, leftovers from an earlier call could pass for a result. A failed
        // search must leave an empty string, and anything else shows as "<dirty>".
        std::memset(Out, 'x', sizeof(Out));
        const UBOOL Found = appFindPackageFile(Name, Guid, Out);
        EXPECT_LT(std::strlen(Out), sizeof(Out));
        return Found ? std::string(Out) : (Out[0] ? "<dirty>" : "<none>");
    }
};
} // namespace

TEST_F(PackageSearchTest, ExactNamesAlongThePaths)
{
    Add("Maps/Entry.vqm");
    Add("System/Core.u");
    Add("Plain/Readme");
    EXPECT_EQ(Find("Entry"), "Maps/Entry.vqm");
    // A name that already carries the path's extension does not get it a second time.
    EXPECT_EQ(Find("Entry.vqm"), "Maps/Entry.vqm");
    EXPECT_EQ(Find("Core"), "System/Core.u");
    EXPECT_EQ(Find("Readme"), "Plain/Readme"); // a path without "*" has no extension
    EXPECT_EQ(Find("Maps/Entry.vqm"), "Maps/Entry.vqm"); // an existing name as given
    EXPECT_EQ(Find("Missing"), "<none>");
    EXPECT_EQ(Find(""), "<none>");
}

TEST_F(PackageSearchTest, LocalisedFormComesFirst)
{
    Add("Maps/Entry.vqm");
    Add("Maps/Entry.det_vqm");
    GTestLanguage = "det";
    EXPECT_EQ(Find("Entry"), "Maps/Entry.det_vqm");
    // There is no file with an "INT_" extension, so the search falls back to the plain one.
    GTestLanguage = "INT";
    EXPECT_EQ(Find("Entry"), "Maps/Entry.vqm");
    GTestLanguage = "../x"; // a language that is not a plain name is not used
    EXPECT_EQ(Find("Entry"), "Maps/Entry.vqm");
}

TEST_F(PackageSearchTest, CaseDifferencesFoundByListing)
{
    // Map lookups respect case, so these can be found only through FindFiles, and the answer has
    // the stored spelling rather than the requested one.
    Add("Maps/ENTRY.VQM");
    Add("System/core.U");
    EXPECT_EQ(Find("entry"), "Maps/ENTRY.VQM");
    EXPECT_EQ(Find("Core"), "System/core.U");
}

TEST_F(PackageSearchTest, CacheByGuidIsTouched)
{
    const FGuid Guid(0x12345678, 0x9ABCDEF0, 0, 0xFFFFFFFF);
    // The cache name is CachePath, a slash, the four GUID words as eight hex digits each, and
    // CacheExt.
    const std::string Name = "Cache/123456789ABCDEF000000000FFFFFFFF.uxx";
    Add(Name.c_str());
    EXPECT_EQ(Find("Anything", &Guid), Name);
    EXPECT_EQ(Files.Text(Name.c_str()), "p"); // opened for appending, not emptied
    EXPECT_EQ(Find("Anything"), "<none>");    // no GUID, no cache

    // With the upper-case entry gone, only the listing that ignores case can find this one.
    Files.Files.clear();
    Add("Cache/123456789abcdef000000000ffffffff.UXX");
    EXPECT_EQ(Find("Anything", &Guid), "Cache/123456789abcdef000000000ffffffff.UXX");
}

TEST_F(PackageSearchTest, UnsafeAndOverlongNamesAreNotSearched)
{
    Add("Maps/../Secret.vqm");
    Add("Maps/Sub/Deep.vqm");
    Add("Maps/C:Drive.vqm");
    Add("Core.so");
    Add("System/Engine.so");
    for (const char* Name : {"../Secret", "..\\Secret", "Sub/Deep", "Sub\\Deep", "/Secret", "C:Drive"})
        EXPECT_EQ(Find(Name), "<none>") << Name;
    // Both files exist, the first under the very name asked for, yet neither name is accepted.
    EXPECT_EQ(Find("Core.so"), "<none>");
    EXPECT_EQ(Find("ENGINE.SO"), "<none>");

    // The boundary lies between these: 199 characters are still searched, while 200 are refused
    // even though a file of that exact name exists.
    const std::string Long199(199, 'a'), Long200(200, 'a');
    Add(("Maps/" + Long199 + ".vqm").c_str());
    Add(Long200.c_str());
    EXPECT_EQ(Find(Long199.c_str()), "Maps/" + Long199 + ".vqm");
    EXPECT_EQ(Find(Long200.c_str()), "<none>"); // never cut to a shorter name

    // A candidate longer than the caller's buffer is skipped.
    CachePath = FString(std::string(240, 'c').c_str());
    const FGuid Guid(1, 2, 3, 4);
    // The candidate is 240 + 1 + 32 + 4 = 277 characters.
    Add((std::string(240, 'c') + "/" + Guid.String().operator*() + ".uxx").c_str());
    EXPECT_EQ(Find("X", &Guid), "<none>");
}

/*-----------------------------------------------------------------------------
	Bitmaps.
-----------------------------------------------------------------------------*/

namespace
{
// Reads four bytes, lowest first, so 0x4E 0 0 0 gives 78; At + 3 must lie inside B. The casts
// matter because a BYTE is promoted to a signed int, which a shift by 24 could overflow.
DWORD Le32(const FBytes& B, size_t At)
{
    return B[At] | (DWORD)B[At + 1] << 8 | (DWORD)B[At + 2] << 16 | (DWORD)B[At + 3] << 24;
}
} // namespace

// The numbering is searched once per run (here from the start again), so one
// test covers it all.
TEST(Bitmap, LayoutNumberingAndNoOverwrite)
{
    // Makes the next call look for a free number again. Shot00000.bmp is taken, so the first
    // bitmap becomes Shot00001.bmp.
    BitmapIndex = -1;
    FMemoryFiles Files;
    Files.Files["Shot00000.bmp"] = {'o', 'l', 'd'};
    // Two rows of three pixels, top row first. The 0xFF in the fourth pixel checks that the high
    // byte is dropped.
    DWORD Pixels[6] = {0x00112233, 0x00445566, 0x00778899, 0xFFAABBCC, 0x00DDEEFF, 0x00010203};

    ASSERT_TRUE(appCreateBitmap("Shot", 3, 2, Pixels, &Files));
    ASSERT_TRUE(Files.Files.count("Shot00001.bmp"));
    const FBytes B = Files.Files["Shot00001.bmp"];
    // 54 bytes of headers plus two rows, each 3 * 3 = 9 bytes padded to 12.
    ASSERT_EQ(B.size(), 78u);
    EXPECT_EQ(B[0], 'B');
    EXPECT_EQ(B[1], 'M');
    EXPECT_EQ(Le32(B, 2), 78u);
    EXPECT_EQ(Le32(B, 6), 0u);
    // Pixel data starts after a 14-byte file header and the 40-byte header whose size is checked
    // next.
    EXPECT_EQ(Le32(B, 10), 54u);
    EXPECT_EQ(Le32(B, 14), 40u);
    EXPECT_EQ(Le32(B, 18), 3u);
    // A positive height means that rows are stored from the bottom up, which is why row 1 leads
    // below.
    EXPECT_EQ(Le32(B, 22), 2u);
    EXPECT_EQ(B[26] | B[27] << 8, 1);
    EXPECT_EQ(B[28] | B[29] << 8, 24);
    EXPECT_EQ(Le32(B, 30), 0u);
    EXPECT_EQ(Le32(B, 34), 24u);
    for (size_t At = 38; At < 54; At += 4)
        EXPECT_EQ(Le32(B, At), 0u);
    // Row 1 first, each pixel's three low bytes, then three zero bytes.
    const FBytes Rows = {0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0, 0,
                         0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0};
    EXPECT_EQ(FBytes(B.begin() + 54, B.end()), Rows);
    EXPECT_EQ(Files.Text("Shot00000.bmp"), "old");

    // A name taken since the search is passed over, never overwritten.
    Files.Files["Shot00002.bmp"] = {'k'};
    EXPECT_FALSE(appCreateBitmap("Shot", 3, 2, Pixels, &Files));
    EXPECT_EQ(Files.Text("Shot00002.bmp"), "k");
    // The failed call still used up number 2, so this one gets 3.
    EXPECT_TRUE(appCreateBitmap("Shot", 1, 1, Pixels, &Files));
    EXPECT_EQ(Files.Files["Shot00003.bmp"].size(), 58u); // 3 bytes padded to 4

    // A failed write leaves no file.
    Files.FailWriteAfter = 10;
    // Ten bytes end inside the headers, so a partial file did exist and had to be deleted.
    EXPECT_FALSE(appCreateBitmap("Shot", 3, 2, Pixels, &Files));
    EXPECT_FALSE(Files.Files.count("Shot00004.bmp"));
    // Lifted so that the failures below come from the arguments alone.
    Files.FailWriteAfter = -1;

    EXPECT_FALSE(appCreateBitmap("Shot", 0, 2, Pixels, &Files));
    EXPECT_FALSE(appCreateBitmap("Shot", 3, -1, Pixels, &Files));
    EXPECT_FALSE(appCreateBitmap("Shot", 3, 2, nullptr, &Files));
    // Rows of 6442450944 bytes times two do not fit a 32-bit size field. Pixels holds just six
    // values, so the size must be rejected before any pixel is read.
    EXPECT_FALSE(appCreateBitmap("Shot", 0x7FFFFFFF, 2, Pixels, &Files)); // larger than a file can say
    EXPECT_FALSE(appCreateBitmap(std::string(2000, 's').c_str(), 1, 1, Pixels, &Files));
}

/*-----------------------------------------------------------------------------
	GUIDs.
-----------------------------------------------------------------------------*/

TEST(Guid, TextStorageAndDistinctness)
{
    FGuid G(0x1, 0xABCDEF, 0, 0xFFFFFFFF);
    // Each word is padded to eight upper-case digits, so 0x1 becomes 00000001 and the text always
    // has 32 characters.
    EXPECT_STREQ(*G.String(), "0000000100ABCDEF00000000FFFFFFFF");

    FBufferArchive Ar;
    Ar << G;
    // Words are stored in order, each with its low byte first: 0xABCDEF becomes EF CD AB 00.
    const FBytes Expected = {1, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(FBytes(Ar.Bytes.begin(), Ar.Bytes.end()), Expected);
    FBufferReader Reader(Ar.Bytes);
    FGuid Loaded;
    Reader << Loaded;
    EXPECT_EQ(Loaded, G);

    // A set drops duplicates, so any repeated GUID would leave fewer than 2000 entries.
    std::set<std::string> Seen;
    for (INT i = 0; i < 2000; i++)
        Seen.insert(*appCreateGuid().String());
    EXPECT_EQ(Seen.size(), 2000u);
}
