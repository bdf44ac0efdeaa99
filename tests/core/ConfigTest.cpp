/*
 * Checks the configuration text format and the file cache above it against a disc that lives in
 * memory. The ConfigFile tests feed text straight to FConfigFile and look at its sections, its
 * written form and the result of reading that form again. The ConfigTest cases go through
 * FConfigCacheIni, whose reads and writes reach FMemFiles because the fixture swaps GFileManager,
 * and whose messages land in a string because it swaps GLog. A typical case puts bytes into
 * Disc.Files, calls the cache, then compares the bytes on the disc, the log text or the Dirty
 * flag. Changes stay in the cache until Flush, Exit, a switch of user or server file, or the
 * destructor writes them, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "tests/fixtures/HeldBytes.h"

namespace
{
/*-----------------------------------------------------------------------------
	An in-memory file manager: whole files by exact name, with writes that
	can be made to fail.
-----------------------------------------------------------------------------*/

// The rest answers 0 or empty.
class FMemFiles : public FFileManagerError
{
public:
    // Picks the step at which a write goes wrong. The writer looks at the owner's setting on each
    // call, so a test may change it between two flushes.
    enum EFail
    {
        FAIL_None,
        FAIL_Open,  // no writer
        FAIL_Write, // the writer's Serialize fails
        FAIL_Close, // the writer's Close fails
    };
    // File contents by exact, case-sensitive name. The values are std::string, so they can hold
    // zero bytes, which several tests depend on.
    std::map<std::string, std::string> Files;
    std::vector<std::string> Opened; // every file opened for reading
    std::vector<std::string> Unreadable; // files that exist but fail to open
    EFail Fail = FAIL_None;
    FHeldBytes Readers;

    // Gathers the bytes in Data and puts them on the disc only in Close. Until then the disc still
    // shows whatever stood under that name before.
    class FWriter : public FArchive
    {
    public:
        FMemFiles& Owner;
        std::string Name, Data;
        UBOOL Closed = 0;
        FWriter(FMemFiles& InOwner, const char* InName) : Owner(InOwner), Name(InName) { Saving = 1; }
        // Closing here means a writer deleted without a Close still leaves its file. After an
        // explicit Close this call changes nothing.
        ~FWriter() override { Close(); }
        void Serialize(void* V, INT Length) override
        {
            // The failure is only noted in ErrorFlag and the bytes are dropped. Nothing clears the
            // flag here, so a later Close answers 0 as well.
            if (Owner.Fail == FAIL_Write)
                ErrorFlag = 1;
            else
                Data.append((const char*)V, (size_t)Length);
        }
        UBOOL Close() override
        {
            // Only the first Close stores the file. Without this test the destructor would store
            // it again and bring back a name that had been moved or deleted since.
            if (!Closed)
            {
                Closed = 1;
                if (Owner.Fail == FAIL_Close)
                    ErrorFlag = 1;
                Owner.Files[Name] = Data; // even a failed file leaves its bytes
            }
            return !ErrorFlag;
        }
    };

    // A missing file gives null without a word, while a file listed in Unreadable gives null and
    // logs a reason. The tests for unreadable files need that difference. Error is used only for
    // such a file, so it must not be null then.
    FArchive* CreateFileReader(const char* Filename, DWORD, FOutputDevice* Error) override
    {
        auto It = Files.find(Filename);
        if (It == Files.end())
            return nullptr;
        for (const std::string& Name : Unreadable)
        {
            if (Name == Filename)
            {
                Error->Logf("Failed to read file: %s (Permission denied)", Filename);
                return nullptr;
            }
        }
        // Recorded after the refusals above, so Opened counts successful opens only and can prove
        // that a file was read just once.
        Opened.push_back(Filename);
        return Readers.Reader(It->second.data(), It->second.size());
    }
    FArchive* CreateFileWriter(const char* Filename, DWORD, FOutputDevice*) override
    {
        return Fail == FAIL_Open ? nullptr : new FWriter(*this, Filename);
    }
    INT FileExist(const char* Filename) override { return Files.count(Filename) != 0; }
    // A missing file answers -1, which keeps it apart from an empty one that answers 0.
    INT FileSize(const char* Filename) override
    {
        auto It = Files.find(Filename);
        return It == Files.end() ? -1 : (INT)It->second.size();
    }
    INT Delete(const char* Filename, INT, INT) override { return Files.erase(Filename) != 0; }
    // Takes the destination first. An existing destination is replaced whatever the other
    // arguments say, and a missing source answers 0 with the disc unchanged.
    INT Move(const char* Dest, const char* Src, INT, INT, INT) override
    {
        auto It = Files.find(Src);
        if (It == Files.end())
            return 0;
        // Adding an entry to a std::map leaves other iterators valid, so It can still be read
        // while Dest is being created.
        Files[Dest] = It->second;
        Files.erase(Src);
        return 1;
    }
};

// The pairs of a section as "key=value" texts in stored order.
std::vector<std::string> Pairs(const FConfigSection* Section)
{
    // A null section gives an empty list, just like a section without keys. Tests that care about
    // the difference check the pointer or the number of sections.
    std::vector<std::string> Result;
    if (Section)
        for (FConfigSection::TConstIterator It(*Section); It; ++It)
            Result.push_back(std::string(*It.Key()) + "=" + *It.Value());
    return Result;
}

// A cache over an in-memory disc, with the system file "Game.ini" and the
// user file "Player.ini".
class ConfigTest : public ::testing::Test
{
protected:
    FMemFiles Disc;
    FFileManager* SavedManager = nullptr;
    FOutputDevice* SavedLog = nullptr;
    FStringOutputDevice Log;
    FConfigCacheIni* Config = nullptr;

    // The globals are swapped before the cache is created, so its file access and messages go to
    // Disc and Log from the start.
    void SetUp() override
    {
        SavedManager = GFileManager;
        SavedLog = GLog;
        GFileManager = &Disc;
        GLog = &Log;
        Config = static_cast<FConfigCacheIni*>(FConfigCacheIni::Factory());
        Config->Init("Game.ini", "Player.ini", 1);
    }
    void TearDown() override
    {
        // The destructor still writes changed files, so the cache must go while GFileManager and
        // GLog point at Disc and Log. Restored first, the globals would send those writes to the
        // real file manager.
        delete Config;
        GFileManager = SavedManager;
        GLog = SavedLog;
    }
    // Answers "<missing>" for an absent key, so that it can be told from a key with an empty
    // value. Values longer than 255 characters come back cut.
    std::string Get(const char* Section, const char* Key, const char* File = nullptr)
    {
        char Buffer[256];
        return Config->GetString(Section, Key, Buffer, sizeof(Buffer), File) ? Buffer : "<missing>";
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	The text format.
-----------------------------------------------------------------------------*/

TEST(ConfigFile, ReadsSectionsAndKeysAsTheFormatSays)
{
    // A section line has '[' as its very first character and ']' as its very last, so the two
    // NotASection lines, with a space before or after, are no headers. Having no '=' either, they
    // are dropped, like "no equals sign". Key lines before the first header are dropped too.
    // Spaces around keys and values are kept, and ';' does not start a comment.
    FConfigFile File;
    File.ReadText("Orphan=before any section\r\n"
                  "[Engine.Engine]\r\n"
                  "Language=int\r\n"
                  "\r\n"
                  "Language=fra\r\n"
                  "no equals sign\r\n"
                  ";Comment=is a key\r\n"
                  " Spaced = both sides \r\n"
                  "Empty=\r\n"
                  "=NoKey\r\n"
                  " [NotASection]\r\n"
                  "[NotASection] \r\n"
                  "[Other]\r\n"
                  "A=1\r\n"
                  "[engine.ENGINE]\r\n"
                  "Language=deu\r\n"
                  "[]\r\n"
                  "K=in the empty section\r\n");
    // The three are Engine.Engine, Other and the one with the empty name. "[engine.ENGINE]" opens
    // the first section again instead of adding a fourth, which is why "Language=deu" ends up
    // behind "=NoKey".
    ASSERT_EQ(File.Num(), 3);
    EXPECT_STREQ(*File.PairList(0).Key, "Engine.Engine"); // the first spelling stays
    EXPECT_EQ(Pairs(File.Find("Engine.Engine")),
              (std::vector<std::string>{"Language=int", "Language=fra", ";Comment=is a key", " Spaced = both sides ",
                                        "Empty=", "=NoKey", "Language=deu"}));
    EXPECT_EQ(Pairs(File.Find("Other")), (std::vector<std::string>{"A=1"}));
    EXPECT_EQ(Pairs(File.Find("")), (std::vector<std::string>{"K=in the empty section"}));
    // A single lookup sees the last occurrence of a repeated key.
    EXPECT_STREQ(**File.Find("ENGINE.engine")->Find("language"), "deu");
}

TEST(ConfigFile, LineEndingsAndQuotes)
{
    // Lone CR, CR LF and runs of LF all end lines alike; a zero byte ends the
    // text.
    const char* Texts[] = {"[S]\rA=1\rB=\"quoted\"\r", "[S]\r\nA=1\r\nB=\"quoted\"\r\n", "[S]\n\n\nA=1\n\nB=\"quoted\"",
                           "\r\n\r\n[S]\r\r\nA=1\n\rB=\"quoted\""};
    // The four texts differ in their line ends and in having a last one or not, so all must give
    // the same two pairs.
    for (const char* Text : Texts)
    {
        FConfigFile File;
        File.ReadText(Text);
        EXPECT_EQ(Pairs(File.Find("S")), (std::vector<std::string>{"A=1", "B=quoted"})) << Text;
    }

    // One pair of quotes is taken off only when the value both starts and ends with a quote: "a"b"
    // in full quotes loses the outer two and keeps the inner one. A lone quote counts as both ends
    // and leaves an empty value.
    const struct
    {
        const char* Line;
        const char* Value;
    } Quotes[] = {
        {"V=\"abc\"", "abc"},         {"V=a\"b\"c", "a\"b\"c"}, {"V=\"", ""},     {"V=\"\"", ""},
        {"V=\"a\"b\"", "a\"b"},       {"V=\"abc", "\"abc"},     {"V=abc\"", "abc\""},
        {"V= \"abc\"", " \"abc\""}, // the quote must be the first character
    };
    for (const auto& Case : Quotes)
    {
        FConfigFile File;
        // The header is needed because a key before any section would be dropped.
        File.ReadText((std::string("[S]\n") + Case.Line).c_str());
        const FString* Value = File.Find("S")->Find("V");
        ASSERT_TRUE(Value) << Case.Line;
        EXPECT_STREQ(**Value, Case.Value) << Case.Line;
    }

    FConfigFile Cut;
    // B is not an octal digit, so the escape stays a single zero byte and "B=2" is real text
    // behind it that must not be read.
    Cut.ReadText("[S]\nA=1\0B=2");
    EXPECT_EQ(Pairs(Cut.Find("S")), (std::vector<std::string>{"A=1"}));
}

TEST(ConfigFile, WritesTheGoldenFormatAndReadsItBack)
{
    FConfigFile File;
    File.ReadText("[First]\nA=1\nA=2\n[Second]\n[first]\nB= spaced \nC=\"q\"\n");
    // "[first]" adds to "[First]", so B and C move up into the first section, and sections keep
    // the order in which they first appeared. Each section ends with a blank line, even an empty
    // one, and every line end is CR LF.
    const std::string Golden = "[First]\r\nA=1\r\nA=2\r\nB= spaced \r\nC=q\r\n\r\n"
                               "[Second]\r\n\r\n";
    const FString Text = File.WriteText();
    EXPECT_EQ(std::string(*Text, (size_t)Text.Len()), Golden);

    FConfigFile Again;
    Again.ReadText(*Text);
    // The golden text is a fixed point: reading it and writing it again changes nothing.
    EXPECT_EQ(std::string(*Again.WriteText()), Golden);

    // Reading replaces everything held before; no sections, no text.
    Again.ReadText("no section here\nX=1\n");
    EXPECT_EQ(Again.Num(), 0);
    EXPECT_EQ(Again.WriteText().Len(), 0);
}

// Every value reads back as it was written, quotes included.
TEST(ConfigFile, ValuesRoundTripExactly)
{
    // Because reading strips one outer pair of quotes, writing has to add one to any value that
    // starts and ends with a quote. The lone quote is written as three, and taking off the outer
    // two gives it back. A value with only an opening quote is written as it is, since reading
    // would leave it alone.
    const struct
    {
        const char* Value;
        const char* Line; // as written
    } Cases[] = {
        {"\"quoted\"", "V=\"\"quoted\"\""},
        {"\"a\" and \"b\"", "V=\"\"a\" and \"b\"\""},
        {"\"", "V=\"\"\""},
        {"\"\"", "V=\"\"\"\""},
        {"\"open", "V=\"open"},
        {"a\"b\"c", "V=a\"b\"c"},
        {"", "V="},
    };
    for (const auto& Case : Cases)
    {
        FConfigFile File;
        // The value is added directly. Through ReadText it would lose its outer quotes before the
        // test began.
        File.Set("S", FConfigSection()).Add("V", Case.Value);
        const FString Text = File.WriteText();
        EXPECT_EQ(std::string(*Text), std::string("[S]\r\n") + Case.Line + "\r\n\r\n") << Case.Value;
        FConfigFile Again;
        Again.ReadText(*Text);
        const FString* Value = Again.Find("S") ? Again.Find("S")->Find("V") : nullptr;
        ASSERT_TRUE(Value) << Case.Value;
        EXPECT_STREQ(**Value, Case.Value);
    }
}

// A key line read as "[k="v]"" must not come back as the section line "[k=v]".
TEST(ConfigFile, KeyLinesNeverComeBackAsSectionLines)
{
    FConfigFile File;
    // The line starts with '[' but ends with a quote, so it is a key line: key "[k", value "v]"
    // once the quotes are off.
    File.ReadText("[S]\n[k=\"v]\"\n");
    const FString Text = File.WriteText();
    FConfigFile Again;
    Again.ReadText(*Text);
    EXPECT_EQ(Again.Num(), 1);
    // This text is what Pairs makes of key "[k" and value "v]"; it is not a header. The count of
    // one section above shows that no section "k=v" appeared.
    EXPECT_EQ(Pairs(Again.Find("S")), (std::vector<std::string>{"[k=v]"}));
}

/*-----------------------------------------------------------------------------
	Lookups.
-----------------------------------------------------------------------------*/

TEST_F(ConfigTest, RepeatedKeyGivesTheLastValueAndTheSectionListsBoth)
{
    Disc.Files["Game.ini"] = "[Engine.Engine]\r\nLanguage=int\r\n\r\nLanguage=fra\r\n";
    EXPECT_EQ(Get("Engine.Engine", "Language"), "fra");
    char Section[64];
    ASSERT_TRUE(Config->GetSection("engine.engine", Section, sizeof(Section)));
    // Entries are packed one after another, each with its own zero. "Language=int" is 12
    // characters, so the second entry starts at 13 and the closing empty string stands at 26.
    EXPECT_STREQ(Section, "Language=int");
    EXPECT_STREQ(Section + 13, "Language=fra");
    EXPECT_STREQ(Section + 26, "");

    EXPECT_EQ(Get("Engine.Engine", "Missing"), "<missing>");
    EXPECT_EQ(Get("Missing", "Language"), "<missing>");
    EXPECT_FALSE(Config->GetSection("Missing", Section, sizeof(Section)));
    // A failed listing empties the buffer, so the entries of the earlier call do not linger.
    EXPECT_STREQ(Section, "");
}

TEST_F(ConfigTest, TypedReaders)
{
    Disc.Files["Game.ini"] = "[S]\nTrue1=TRUE\nTrue2=true\nTrue3=1\nFalse1=2\nFalse2=Yes\nFalse3=-1\nFalse4=on\n"
                             "False5=false\nInt=-42x\nBig=99999999999\nFloat=2.5\nLong=" +
                             std::string(2000, 'v') + "\n";
    // Only "true" in any letter case and "1" count as true. Anything else is false, yet the key is
    // still reported as found.
    const struct
    {
        const char* Key;
        UBOOL Expected;
    } Bools[] = {{"True1", 1},  {"True2", 1},  {"True3", 1},  {"False1", 0},
                 {"False2", 0}, {"False3", 0}, {"False4", 0}, {"False5", 0}};
    for (const auto& Case : Bools)
    {
        // Neither 0 nor 1, so a reader that left the value untouched would be noticed.
        UBOOL Value = 7;
        EXPECT_TRUE(Config->GetBool("S", Case.Key, Value));
        EXPECT_EQ(Value, Case.Expected) << Case.Key;
    }

    INT Int = 5;
    FLOAT Float = 1.f;
    UBOOL Bool = 5;
    EXPECT_TRUE(Config->GetInt("S", "Int", Int));
    EXPECT_EQ(Int, -42);
    EXPECT_TRUE(Config->GetInt("S", "Big", Int));
    // A number too large for an INT stops at the largest one instead of wrapping. "-42x" above is
    // read up to the first character that does not fit.
    EXPECT_EQ(Int, 2147483647);
    EXPECT_TRUE(Config->GetFloat("S", "Float", Float));
    EXPECT_EQ(Float, 2.5f);
    // Missing keys leave the values alone.
    EXPECT_FALSE(Config->GetInt("S", "Nope", Int));
    EXPECT_FALSE(Config->GetFloat("S", "Nope", Float));
    EXPECT_FALSE(Config->GetBool("S", "Nope", Bool));
    EXPECT_EQ(Int, 2147483647);
    EXPECT_EQ(Float, 2.5f);
    EXPECT_EQ(Bool, 5);

    // The buffer forms cut and terminate; the string form takes it whole.
    char Small[8];
    EXPECT_TRUE(Config->GetString("S", "Long", Small, sizeof(Small)));
    EXPECT_STREQ(Small, "vvvvvvv");
    // GetStr has a limit of its own: of the 2000 characters 1023 come back.
    EXPECT_EQ(std::strlen(Config->GetStr("S", "Long")), 1023u);
    EXPECT_STREQ(Config->GetStr("S", "Nope"), "");
    FString Str("old");
    EXPECT_TRUE(Config->GetString("S", "Long", Str));
    EXPECT_EQ(Str.Len(), 2000);
    // Unlike the number and bool readers, the string form does not keep the old value for a
    // missing key but empties it.
    EXPECT_FALSE(Config->GetString("S", "Nope", Str));
    EXPECT_STREQ(*Str, "");
}

TEST_F(ConfigTest, SectionListingKeepsOnlyWholeEntries)
{
    Disc.Files["Game.ini"] = "[S]\nA=1\nBB=22\n[Empty]\n";
    // "A=1" takes 4 bytes with its zero and "BB=22" takes 6, and the list needs one more zero to
    // close it. So one entry needs 5 bytes and both need 4 + 6 + 1 = 11; with 10 the second is
    // left out whole, not cut.
    const struct
    {
        INT Size;
        std::string Expected; // with its zeros
    } Cases[] = {
        {1, std::string("\0", 1)},
        {4, std::string("\0", 1)}, // "A=1" and its zero leave no room for the closing one
        {5, std::string("A=1\0\0", 5)},
        {10, std::string("A=1\0\0", 5)},
        {11, std::string("A=1\0BB=22\0\0", 11)},
    };
    for (const auto& Case : Cases)
    {
        // Filled with 'x' so that a zero the call failed to write cannot pass as one it wrote.
        std::string Buffer(16, 'x');
        // The answer says that the section exists, not that its entries fitted: it is true even
        // for a buffer of one byte.
        EXPECT_TRUE(Config->GetSection("S", Buffer.data(), Case.Size));
        EXPECT_EQ(Buffer.substr(0, Case.Expected.size()), Case.Expected) << Case.Size;
    }
    char Buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(Config->GetSection("Empty", Buffer, sizeof(Buffer)));
    EXPECT_EQ(Buffer[0], 0);
}

/*-----------------------------------------------------------------------------
	File names and caching.
-----------------------------------------------------------------------------*/

TEST_F(ConfigTest, NameRules)
{
    Disc.Files["Game.ini"] = "[S]\nFrom=system\n";
    Disc.Files["Player.ini"] = "[S]\nFrom=user\n";
    Disc.Files["Settings.ini"] = "[S]\nFrom=settings\n";
    Disc.Files["Game.int"] = "[S]\nFrom=three-letter extension\n";
    Disc.Files["Game.last"] = "[S]\nFrom=four-letter extension\n";
    Disc.Files["a.b.ini"] = "[S]\nFrom=short extension\n";
    Disc.Files["Dedicated.ini"] = "[S]\nFrom=server\n";
    Config->InitServer("Dedicated.ini");

    const struct
    {
        const char* Name;
        const char* From;
    } Cases[] = {
        {nullptr, "system"},      {"System", "system"},     {"SYSTEM.INI", "system"},
        {"User", "user"},         {"user.INI", "user"},     {"Player", "user"},
        {"Settings", "settings"}, {"SETTINGS.ini", "settings"}, // cached names ignore letter case
        {"Game.int", "three-letter extension"},
        {"Game.last", "four-letter extension"},
        {"a.b", "short extension"}, // shorter than five characters: ".ini" is added
        {"Server", "server"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Get("S", "From", Case.Name), Case.From) << (Case.Name ? Case.Name : "null");

    // The cache holds each file once, under its resolved name.
    std::vector<std::string> Cached;
    // The twelve lookups above leave seven entries, in the order in which the files were first
    // asked for.
    for (auto& Pair : Config->FileMap.PairList)
        Cached.push_back(*Pair.Key);
    EXPECT_EQ(Cached, (std::vector<std::string>{"Game.ini", "Player.ini", "Settings.ini", "Game.int", "Game.last",
                                                "a.b.ini", "Dedicated.ini"}));

    // A name that does not fit the name buffer is refused.
    const std::string Long(FConfigCacheIni::MAX_INI_NAME - 4, 'n');
    // With ".ini" added the name is exactly MAX_INI_NAME characters, which leaves no room for the
    // ending zero. The file is on the disc, so only its length can make the lookup fail.
    Disc.Files[Long + ".ini"] = "[S]\nFrom=long\n";
    EXPECT_EQ(Get("S", "From", Long.c_str()), "<missing>");
    Config->SetString("S", "K", "V", Long.c_str());
    EXPECT_EQ(Config->FileMap.Num(), 7);
    EXPECT_NE(std::string(*Log).find("too long"), std::string::npos);
}

TEST_F(ConfigTest, FilesAreReadOnceAndOnlyWhenTheyExist)
{
    // None of these three calls may create a cache entry, or a mere question about a file would
    // later put an empty one on the disc.
    EXPECT_EQ(Get("S", "K", "Absent"), "<missing>");
    EXPECT_EQ(Config->GetSectionPrivate("S", 0, 1, "Absent"), nullptr);
    Config->EmptySection("S", "Absent");
    EXPECT_EQ(Config->FileMap.Num(), 0);

    Disc.Files["Game.ini"] = "[S]\nK=1\n";
    Get("S", "K");
    Get("S", "Other");
    EXPECT_EQ(Disc.Opened, (std::vector<std::string>{"Game.ini"}));

    // Setting a value caches the absent file empty; Exit creates it on disc.
    Config->SetString("New", "Key", "Value", "Absent");
    EXPECT_EQ(Config->FileMap.Num(), 2);
    EXPECT_EQ(Disc.Files.count("Absent.ini"), 0u);
    Config->Exit();
    EXPECT_EQ(Disc.Files["Absent.ini"], "[New]\r\nKey=Value\r\n\r\n");
    EXPECT_EQ(Config->FileMap.Num(), 0);
    EXPECT_EQ(Config->FileMap.BucketCount, 8);
}

/*-----------------------------------------------------------------------------
	Changes and flushing.
-----------------------------------------------------------------------------*/

TEST_F(ConfigTest, SetStringReplacesTheLastPairAndSavesCaseChanges)
{
    Disc.Files["Game.ini"] = "[S]\nK=abc\nArr=1\nArr=2\n";
    // The pointer stays good through this test because no second file is cached.
    FConfigFile* File = Config->Find(nullptr, 0);
    ASSERT_TRUE(File);

    // Setting the value already held is no change, so it must not cause a write.
    Config->SetString("S", "K", "abc");
    EXPECT_FALSE(File->Dirty);
    // A change of letter case alone is a change.
    Config->SetString("s", "k", "ABC");
    EXPECT_TRUE(File->Dirty);
    EXPECT_EQ(Get("S", "K"), "ABC");

    Config->SetString("S", "Arr", "3");
    Config->SetString("S", "Added", "x");
    Config->SetString("T", "New", "y");
    // The last Arr is replaced where it stands and the first is kept. K keeps its stored spelling
    // although it was set as "k", while new keys and sections go to the end.
    EXPECT_EQ(Pairs(File->Find("S")), (std::vector<std::string>{"K=ABC", "Arr=1", "Arr=3", "Added=x"}));
    ASSERT_TRUE(Config->Flush(0));
    EXPECT_FALSE(File->Dirty);
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\r\nK=ABC\r\nArr=1\r\nArr=3\r\nAdded=x\r\n\r\n[T]\r\nNew=y\r\n\r\n");
}

TEST_F(ConfigTest, TypedSettersFormatTheirValues)
{
    // There is no Game.ini here, so the first setter caches an empty file. Any bool other than 0
    // is stored as True, and floats get six decimals.
    Config->SetInt("S", "Int", -7);
    Config->SetFloat("S", "Float", 0.25f);
    Config->SetBool("S", "On", 3);
    Config->SetBool("S", "Off", 0);
    EXPECT_EQ(Pairs(Config->GetSectionPrivate("S", 0, 1)),
              (std::vector<std::string>{"Int=-7", "Float=0.250000", "On=True", "Off=False"}));
}

TEST_F(ConfigTest, TextThatWouldBreakTheLinesIsRefused)
{
    Disc.Files["Game.ini"] = "[S]\nK=safe\n";
    // Each text would come back as something else after a write and a read: line breaks would
    // start new lines, and "[Fake" with "Section]" would make the header "[Fake=Section]".
    const struct
    {
        const char* Section;
        const char* Key;
        const char* Value;
    } Cases[] = {
        {"S", "K", "evil\r\n[Injected]\r\nX=1"},
        {"S", "K", "lone\rCR"},
        {"S", "K", "lone\nLF"},
        {"S", "Bad\nKey", "v"},
        {"Bad\r\nSection", "K", "v"},
        {"S", "A=B", "v"}, // would read back as key "A", value "B=v"
        {"S", "[Fake", "Section]"},
    };
    for (const auto& Case : Cases)
        Config->SetString(Case.Section, Case.Key, Case.Value);
    // Force would create the section, so this way in has to refuse a name with a line break as
    // well.
    EXPECT_EQ(Config->GetSectionPrivate("Bad\nSection", 1, 0), nullptr);
    FConfigFile* File = Config->Find(nullptr, 0);
    EXPECT_FALSE(File->Dirty);
    EXPECT_EQ(File->Num(), 1);
    EXPECT_EQ(Pairs(File->Find("S")), (std::vector<std::string>{"K=safe"}));
    EXPECT_NE(std::string(*Log).find("refused"), std::string::npos);

    // Near misses are ordinary values.
    Config->SetString("S", "[Key", "value");
    Config->SetString("S", "Key]", "[value]");
    // A line is split at its first '=', so an equals sign is harmless in a value but not in a key.
    Config->SetString("S", "Eq", "a=b");
    // Writes the file and drops it from the cache, so the lookups below read back the written text
    // and not the values still in memory.
    Config->Flush(1);
    EXPECT_EQ(Get("S", "[Key"), "value");
    EXPECT_EQ(Get("S", "Key]"), "[value]");
    EXPECT_EQ(Get("S", "Eq"), "a=b");
}

TEST_F(ConfigTest, FlushWritesAndWithReadDropsTheFile)
{
    Disc.Files["Game.ini"] = "[S]\nK=1\n";
    Config->SetString("S", "K", "2");
    // Cached names are matched without regard to letter case, and the file is written under its
    // cached name.
    EXPECT_TRUE(Config->Flush(0, "game.INI"));
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\r\nK=2\r\n\r\n");
    EXPECT_EQ(Config->FileMap.Num(), 1);

    // Changed on disc behind the cache's back: seen only after a drop.
    Disc.Files["Game.ini"] = "[S]\nK=3\n";
    EXPECT_EQ(Get("S", "K"), "2");
    EXPECT_TRUE(Config->Flush(1, "Game.ini"));
    EXPECT_EQ(Config->FileMap.Num(), 0);
    EXPECT_EQ(Get("S", "K"), "3");

    // The name given to Flush is not resolved: "Game" names no cached file.
    Config->SetString("S", "K", "4");
    // Finding nothing to write is no failure: the call answers true, while the changed file stays
    // cached and unwritten.
    EXPECT_TRUE(Config->Flush(1, "Game"));
    EXPECT_EQ(Config->FileMap.Num(), 1);
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\nK=3\n");
}

TEST_F(ConfigTest, AFailedWriteIsReportedAndKeepsTheChanges)
{
    Disc.Files["Game.ini"] = "[S]\nK=old\n";
    Config->SetString("S", "K", "new");
    // FWriter stores its bytes even when it fails, so a whole Game.ini shows that the new text was
    // never written straight over it.
    for (FMemFiles::EFail Fail : {FMemFiles::FAIL_Open, FMemFiles::FAIL_Write, FMemFiles::FAIL_Close})
    {
        Disc.Fail = Fail;
        Log.Empty();
        EXPECT_FALSE(Config->Flush(1)) << Fail;
        // The old file is whole, the change is still held and still dirty.
        EXPECT_EQ(Disc.Files["Game.ini"], "[S]\nK=old\n") << Fail;
        EXPECT_EQ(Disc.Files.size(), 1u) << Fail; // no temporary file left behind
        ASSERT_EQ(Config->FileMap.Num(), 1) << Fail;
        EXPECT_TRUE(Config->FileMap.PairList(0).Value.Dirty) << Fail;
        EXPECT_NE(std::string(*Log).find("Failed to write configuration file Game.ini"), std::string::npos);
    }
    Disc.Fail = FMemFiles::FAIL_None;
    // The change outlived three failed flushes and needs no second SetString. Only this successful
    // write lets the file leave the cache.
    EXPECT_TRUE(Config->Flush(1));
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\r\nK=new\r\n\r\n");
    EXPECT_EQ(Config->FileMap.Num(), 0);
}

// A file that exists but cannot be read, or whose text cannot be held whole,
// is never written over: the flush refuses, says why, and keeps the changes.
TEST_F(ConfigTest, FilesThatCannotBeReadWholeAreNeverWrittenOver)
{
    // A 16-bit text, low byte first, behind its two-byte mark. The last character is the pair 00
    // 01, which is 256, the first value that does not fit in a byte. The length is given because
    // the zeros would end an ordinary string.
    const std::string Wide("\xFF\xFE[\0S\0]\0\n\0K\0=\0\x00\x01", 16);
    const struct
    {
        const char* What;
        std::string Content;
        bool Unreadable;
        const char* Reason;
    } Cases[] = {
        {"unreadable", "[S]\nK=old\n", true, "Permission denied"},
        {"16-bit above 255", Wide, false, "characters above 255"},
        {"bytes after a zero", std::string("[S]\nK=old\n\0[T]\nX=1\n", 20), false, "after a zero byte"},
    };
    for (const auto& Case : Cases)
    {
        Disc.Files = {{"Game.ini", Case.Content}};
        Disc.Unreadable.clear();
        if (Case.Unreadable)
            Disc.Unreadable.push_back("Game.ini");
        Log.Empty();
        // The change is accepted in memory; the refusal comes only with the flush.
        Config->SetString("S", "New", "1");
        EXPECT_FALSE(Config->Flush(1)) << Case.What;
        // The whole disc is compared, so a leftover temporary file would fail the test as well as
        // a changed Game.ini.
        EXPECT_EQ(Disc.Files, (std::map<std::string, std::string>{{"Game.ini", Case.Content}})) << Case.What;
        EXPECT_NE(std::string(*Log).find(Case.Reason), std::string::npos) << Case.What << ": " << *Log;
        // Still held and dirty: the change is not lost.
        EXPECT_EQ(Get("S", "New"), "1") << Case.What;
        ASSERT_EQ(Config->FileMap.Num(), 1);
        EXPECT_TRUE(Config->FileMap.PairList(0).Value.Dirty);
        // Throws the unsaved change away. Otherwise the next round would find Game.ini already
        // cached and never read its new content.
        Config->FileMap.Empty();
    }

    // A zero byte that ends the file holds nothing back.
    Disc.Files = {{"Game.ini", std::string("[S]\nK=old\n\0", 11)}};
    Disc.Unreadable.clear();
    // Here the text is 10 bytes and the zero is the 11th and last, so writing the file over loses
    // no text.
    Config->SetString("S", "K", "new");
    EXPECT_TRUE(Config->Flush(1));
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\r\nK=new\r\n\r\n");
}

TEST_F(ConfigTest, SectionsThroughThePrivateAccess)
{
    Disc.Files["Game.ini"] = "[S]\nK=1\n[Empty]\n";
    // Reading with Const never dirties; without it, or with Force, it does.
    FConfigSection* Section = Config->GetSectionPrivate("S", 0, 1);
    ASSERT_TRUE(Section);
    FConfigFile* File = Config->Find(nullptr, 0);
    EXPECT_FALSE(File->Dirty);
    EXPECT_EQ(Config->GetSectionPrivate("Missing", 0, 0), nullptr);
    EXPECT_FALSE(File->Dirty);
    // Without Const the caller may change the section through the pointer, so the file is marked
    // as changed at once, whether or not a change follows.
    EXPECT_TRUE(Config->GetSectionPrivate("S", 0, 0));
    EXPECT_TRUE(File->Dirty);
    File->Dirty = 0;
    // Force adds the missing section, and that alone is a change despite Const.
    EXPECT_TRUE(Config->GetSectionPrivate("Added", 1, 1));
    EXPECT_TRUE(File->Dirty);
    EXPECT_EQ(File->Num(), 3);

    // Force also caches a missing file.
    EXPECT_TRUE(Config->GetSectionPrivate("S", 1, 1, "Fresh"));
    EXPECT_TRUE(Config->Find("Fresh", 0));

    // Emptying dirties only when there were keys. (Caching another file may
    // have moved this one.)
    File = Config->Find(nullptr, 0);
    File->Dirty = 0;
    Config->EmptySection("Empty");
    Config->EmptySection("Missing");
    EXPECT_FALSE(File->Dirty);
    Config->EmptySection("S");
    EXPECT_TRUE(File->Dirty);
    EXPECT_EQ(File->Find("S")->Num(), 0);
    Config->Flush(1);
    // An emptied section keeps its header and its place in the file.
    EXPECT_EQ(Disc.Files["Game.ini"], "[S]\r\n\r\n[Empty]\r\n\r\n[Added]\r\n\r\n");
    EXPECT_EQ(Disc.Files["Fresh.ini"], "[S]\r\n\r\n");
}

TEST_F(ConfigTest, DetachedFilesAreNeverWritten)
{
    Config->Detach("Scratch");
    Config->SetString("S", "K", "v", "Scratch");
    FConfigFile* File = Config->Find("Scratch", 0);
    ASSERT_TRUE(File);
    EXPECT_TRUE(File->NoSave);
    // Skipping a detached file counts as success, but Dirty stays set because nothing was written.
    EXPECT_TRUE(Config->Flush(0));
    EXPECT_TRUE(File->Dirty);
    EXPECT_TRUE(Config->Flush(1));
    EXPECT_EQ(Disc.Files.count("Scratch.ini"), 0u);
    // Dropped from the cache, the mark goes with it.
    Config->SetString("S", "K", "v", "Scratch");
    // The second SetString cached the file anew without the mark, so this time it reaches the
    // disc.
    Config->Exit();
    EXPECT_EQ(Disc.Files["Scratch.ini"], "[S]\r\nK=v\r\n\r\n");
}

TEST_F(ConfigTest, SwitchingTheUserFileFlushesTheOldOne)
{
    Config->SetString("S", "K", "first", "User");
    Config->InitUser("Second.ini");
    EXPECT_EQ(Disc.Files["Player.ini"], "[S]\r\nK=first\r\n\r\n");
    EXPECT_EQ(Config->FileMap.Num(), 0);
    // "User" now means Second.ini, which is not on the disc yet. The value written to Player.ini
    // must not show through.
    EXPECT_EQ(Get("S", "K", "User"), "<missing>");
    Config->SetString("S", "K", "second", "user.ini");

    Config->InitServer("Srv.ini");
    Config->SetString("S", "K", "server", "Server");
    Config->InitServer("Other.ini");
    EXPECT_EQ(Disc.Files["Srv.ini"], "[S]\r\nK=server\r\n\r\n");

    // The destructor writes what is left.
    delete Config;
    // Makes the delete in TearDown do nothing.
    Config = nullptr;
    EXPECT_EQ(Disc.Files["Second.ini"], "[S]\r\nK=second\r\n\r\n");
}

TEST_F(ConfigTest, DumpListsTheFileHash)
{
    Disc.Files["Game.ini"] = "[S]\n";
    Get("S", "K");
    FStringOutputDevice Out;
    Config->Dump(Out);
    std::string Expected = "Files map:TMapBase: 1 items, 8 hash slots";
    INT Total = 0;
    for (INT Slot = 0; Slot < 8; Slot++)
    {
        // The slot depends on the hash of the name, so the expected text is built from the table
        // itself. With one cached file a chain can hold at most one item.
        const INT Length = Config->FileMap.Buckets[Slot] == INDEX_NONE ? 0 : 1;
        Total += Length;
        Expected += "   Hash[" + std::to_string(Slot) + "] = " + std::to_string(Length);
    }
    // Guards the loop above: had it found no item in any slot, the expected text would be wrong
    // without anyone noticing.
    EXPECT_EQ(Total, 1);
    EXPECT_EQ(std::string(*Out), Expected);
}
