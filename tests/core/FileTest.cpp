#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/XnArchive.h"
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"

namespace
{
typedef std::vector<BYTE> FBytes;

// A file manager over files held in memory, with failures to inject. Writers
// write into the file as they go, as a disc file would, so a failed write
// leaves what it wrote behind.
class FMemoryFiles : public FFileManager
{
public:
    std::map<std::string, FBytes> Files;
    INT FailWriteAfter = -1; // writes fail once a writer has taken this many bytes
    bool FailClose = false;
    bool FailMove = false;
    bool FailRead = false;

    class FWriter : public FArchive
    {
    public:
        FMemoryFiles& Owner;
        std::string Name;
        INT Written = 0;
        FWriter(FMemoryFiles& InOwner, std::string InName) : Owner(InOwner), Name(std::move(InName)) { Saving = 1; }
        void Serialize(void* V, INT Length) override
        {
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
        UBOOL Close() override { return !ErrorFlag && !Owner.FailClose; }
    };

    class FReader : public FArchive
    {
    public:
        FBytes Held;
        size_t Pos = 0;
        bool Fail;
        FReader(const FBytes& Bytes, bool InFail) : Held(Bytes), Fail(InFail) { Loading = 1; }
        void Serialize(void* V, INT Length) override
        {
            for (INT i = 0; i < Length; i++)
            {
                ErrorFlag |= Pos == Held.size();
                ((BYTE*)V)[i] = Pos < Held.size() ? Held[Pos++] : 0;
            }
        }
        INT TotalSize() override { return (INT)Held.size(); }
        UBOOL Close() override { return !ErrorFlag && !Fail; }
    };

    FArchive* CreateFileReader(const char* Name, DWORD, FOutputDevice*) override
    {
        auto It = Files.find(Name);
        return It == Files.end() ? nullptr : new FReader(It->second, FailRead);
    }
    FArchive* CreateFileWriter(const char* Name, DWORD Flags, FOutputDevice*) override
    {
        if ((Flags & 0x2) && Files.count(Name))
            return nullptr;
        if (!(Flags & 0x10))
            Files[Name].clear();
        return new FWriter(*this, Name);
    }
    INT FileExist(const char* Name) override { return Files.count(Name) != 0; }
    INT FileSize(const char* Name) override
    {
        auto It = Files.find(Name);
        return It == Files.end() ? -1 : (INT)It->second.size();
    }
    INT Delete(const char* Name, INT, INT) override { return Files.erase(Name) != 0; }
    INT Copy(const char*, const char*, INT, INT, INT, void (*)(FLOAT)) override { return 0; }
    INT Move(const char* Dest, const char* Src, INT Replace, INT, INT) override
    {
        if (FailMove || !Files.count(Src) || (!Replace && Files.count(Dest)))
            return 0;
        Files[Dest] = Files[Src];
        Files.erase(Src);
        return 1;
    }
    INT IsReadOnly(const char*) override { return 0; }
    INT GetGlobalTime(const char*) override { return 0; }
    INT SetGlobalTime(const char*) override { return 0; }
    INT MakeDirectory(const char*, INT) override { return 0; }
    INT DeleteDirectory(const char*, INT, INT) override { return 0; }
    TArray<FString> FindFiles(const char*, INT, INT) override { return TArray<FString>(); }
    INT SetDefaultDirectory(const char*) override { return 0; }
    FString GetDefaultDirectory() override { return FString(); }

    std::string Text(const char* Name) const
    {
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

    FString Loaded("stale");
    EXPECT_TRUE(appLoadFileToString(Loaded, "User.ini", &Files));
    EXPECT_STREQ(*Loaded, "[Core]\r\nA=1\r\n");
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
    Files.Files["names.ini"] = {'a', 0, '\r', '\n', 0xFF};
    TArray<BYTE> Bytes;
    EXPECT_TRUE(appLoadFileToArray(Bytes, "names.ini", &Files));
    EXPECT_EQ(FBytes(Bytes.begin(), Bytes.end()), Files.Files["names.ini"]);

    Files.Files["empty"] = {};
    EXPECT_TRUE(appLoadFileToArray(Bytes, "empty", &Files));
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST(WholeFile, TextByByteOrderMark)
{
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
        if (Str.Count)
        {
            EXPECT_EQ(Str(Str.Count - 1), 0) << C.What;
        }
    }
}

TEST(WholeFile, FailedSaveKeepsTheOldFile)
{
    const FString NewText("new contents that are longer than the old");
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
        EXPECT_EQ(Files.Names(), std::set<std::string>{"User.ini"}) << C.What;
        EXPECT_EQ(Files.Text("User.ini"), "old") << C.What;
    }
}

TEST(WholeFile, SaveAvoidsForeignTemporaryNames)
{
    FMemoryFiles Files;
    Files.Files["a.ini.tmp"] = {'k'};
    EXPECT_TRUE(appSaveStringToFile(FString("x"), "a.ini", &Files));
    EXPECT_EQ(Files.Text("a.ini"), "x");
    EXPECT_EQ(Files.Text("a.ini.tmp"), "k");
    EXPECT_EQ(Files.Names().size(), 2u);
}
