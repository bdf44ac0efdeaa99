// The script's file manager over a file manager that records what it is
// asked: the search patterns, the names handed out, the readers opened and
// closed, the deletes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FFileManager.h"
#include "game/XnKvFileManager.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// Runs the script file manager's natives against a recording file manager installed as
// GFileManager. Each test fills in listings or readable names, assembles a native's arguments as
// bytecode, runs it through an FFrame, then compares the result and the recorded requests. The
// global points at a member of the fixture, so the previous manager has to be put back before the
// fixture goes. The list of names stays in the script object between calls, so what Name returns
// depends on the Search before it.
class FRecordingFiles : public FFileManagerBasic
{
public:
    // Answers of FindFiles, by pattern; the readable files.
    std::vector<std::pair<std::string, std::vector<std::string>>> Listings;
    std::vector<std::string> Readable;
    std::vector<std::string> Asked;
    INT OpenReaders = 0;

    class FReader : public FArchive
    {
    public:
        // A reference, not a copy: the count in the owning file manager has to fall again when the
        // native deletes the archive.
        INT& Open;
        explicit FReader(INT& InOpen) : Open(InOpen) { Open++; }
        ~FReader() override { Open--; }
    };

    FArchive* CreateFileReader(const char* Filename, DWORD, FOutputDevice*) override
    {
        // Recorded before the lookup, so a read that finds nothing still shows up in Asked.
        Asked.push_back(std::string("read ") + Filename);
        for (const std::string& Name : Readable)
            if (Name == Filename)
                return new FReader(OpenReaders);
        return nullptr;
    }
    FArchive* CreateFileWriter(const char*, DWORD, FOutputDevice*) override { return nullptr; }
    INT FileExist(const char*) override { return 0; }
    INT FileSize(const char*) override { return -1; }
    INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) override
    {
        Asked.push_back(std::string("delete ") + Filename + " " + std::to_string(RequireExists) + " " +
                        std::to_string(EvenReadOnly));
        return 1;
    }
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) override
    {
        Asked.push_back(std::string("find ") + Pattern + " " + std::to_string(Files) + " " + std::to_string(Directories));
        TArray<FString> Result;
        // The loop does not stop at a match, so a pattern listed twice would give both sets of
        // names. A pattern that is not listed gives an empty array.
        for (const auto& [Key, Names] : Listings)
            if (Key == Pattern)
                for (const std::string& Name : Names)
                    Result.AddItem(FString(Name.c_str()));
        return Result;
    }
};

struct FileManagerTest : ::testing::Test
{
    FRecordingFiles Files;
    // Member initialisers run before the constructor body, so this still gets the manager that was
    // in place before the test.
    FFileManager* KeptFiles = GFileManager;
    UKvFileManager* Manager = ConstructObject<UKvFileManager>(UKvFileManager::StaticClass());

    FileManagerTest() { GFileManager = &Files; }
    ~FileManagerTest() override
    {
        // Put back while Files still exists; members are destroyed only after this body.
        GFileManager = KeptFiles;
        delete Manager;
    }
    INT Search(const char* Path, const char* Extension)
    {
        FScriptAssembler Code;
        Code.Token(EX_StringConst).Str(Path).Token(EX_StringConst).Str(Extension);
        // Starts at -1 so that a native that writes no result is not mistaken for one that found 0
        // files.
        INT Count = -1;
        Run(&UKvFileManager::execGetNbFile, Code, &Count);
        return Count;
    }
    std::string Name(INT Index)
    {
        UStruct* Locals = MakeLocals();
        // Stands in for a function's locals. The string is built at the offset the linked struct
        // gave its property, because that is where the local-variable token looks. The 64 bytes
        // must cover that offset plus an FString.
        alignas(16) BYTE Frame[64] = {};
        UProperty* Text = (UProperty*)Locals->Children;
        // Not empty, so an index outside the list passes only if the native really writes an empty
        // string.
        FString* Local = new (Frame + Text->Offset) FString("stale");
        FScriptAssembler Code;
        Code.IntConst(Index).Local(Text);
        Run(&UKvFileManager::execGetFileName, Code, nullptr, Frame);
        std::string Result = **Local;
        // Placement new has no matching delete, so the destructor is called by hand, after the
        // text has been copied out.
        Local->~FString();
        return Result;
    }
    DWORD PathNative(void (UKvFileManager::*Native)(FFrame&, void*), const char* Path)
    {
        FScriptAssembler Code;
        Code.Token(EX_StringConst).Str(Path);
        // Neither 0 nor 1, so both expected answers prove that the native wrote its result.
        DWORD Result = 7;
        Run(Native, Code, &Result);
        return Result;
    }

private:
    static UStruct* MakeLocals();
    void Run(void (UKvFileManager::*Native)(FFrame&, void*), FScriptAssembler Code, void* Result, BYTE* Locals = nullptr)
    {
        // Both tokens go in before the code pointer is taken below, since appending may move the
        // buffer.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Manager);
        Stack.Code = Code.Code.data();
        Stack.Locals = Locals;
        (Manager->*Native)(Stack, Result);
        // The last byte is the EX_Nothing guard. Stopping exactly on it means that the arguments
        // and the end token were read and nothing beyond them.
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
};
} // namespace

#include "tests/fixtures/StructFixture.h"

UStruct* FileManagerTest::MakeLocals()
{
    static UStruct* const Locals = [] {
        UStruct* S = MakeStruct("FileNameLocals");
        AddProp<UStrProperty>(S, "Name");
        LinkStruct(S);
        // Only a static pointer refers to the struct, which the garbage collector cannot see;
        // rooting keeps it alive for later tests.
        S->AddToRoot();
        return S;
    }();
    return Locals;
}

TEST_F(FileManagerTest, SearchesThePathWithTheExtensionsWildcard)
{
    const struct
    {
        const char* Extension;
        const char* Pattern;
    } Cases[] = {
        {"", "..\\Template\\*.*"},
        {"tpt", "..\\Template\\*.tpt"},
        {"*.tpt", "..\\Template\\"}, // already a wildcard: the path alone
    };
    for (const auto& Case : Cases)
    {
        Files.Asked.clear();
        EXPECT_EQ(Search("..\\Template\\", Case.Extension), 0);
        // The trailing "1 0" asks for files and not for directories.
        EXPECT_EQ(Files.Asked, std::vector<std::string>{std::string("find ") + Case.Pattern + " 1 0"});
    }
}

TEST_F(FileManagerTest, ListsNamesInUpperCaseAndANewSearchReplacesTheList)
{
    Files.Listings = {{"T\\*.tpt", {"alpha.tpt", "Beta.TPT", "gamma.tpt"}}, {"T\\*.*", {"one.ini"}}};
    EXPECT_EQ(Search("T\\", "tpt"), 3);
    EXPECT_EQ(Name(0), "ALPHA.TPT");
    EXPECT_EQ(Name(1), "BETA.TPT");
    EXPECT_EQ(Name(2), "GAMMA.TPT");
    // Shorter: nothing of the first list is left.
    EXPECT_EQ(Search("T\\", ""), 1);
    EXPECT_EQ(Name(0), "ONE.INI");
    // With one name left, 1 is just past the end, 2 was valid in the previous list, 5 was never
    // valid and -1 lies below the start.
    for (INT Outside : {1, 2, 5, -1})
        EXPECT_EQ(Name(Outside), "") << Outside;
    EXPECT_EQ(Search("Nowhere\\", "tpt"), 0);
    EXPECT_EQ(Name(0), "");
}

TEST_F(FileManagerTest, FindFileOpensAndClosesAndDeleteAsksPlainly)
{
    Files.Readable = {"Save\\Slot1.sav"};
    EXPECT_EQ(PathNative(&UKvFileManager::execFindFile, "Save\\Slot1.sav"), 1u);
    // The successful call did open a reader, so 0 here means it was closed again.
    EXPECT_EQ(Files.OpenReaders, 0);
    EXPECT_EQ(PathNative(&UKvFileManager::execFindFile, "Save\\Slot2.sav"), 0u);
    EXPECT_EQ(PathNative(&UKvFileManager::execDeleteFile, "Save\\Slot1.sav"), 1u);
    // The two zeros are RequireExists and EvenReadOnly.
    EXPECT_EQ(Files.Asked, (std::vector<std::string>{"read Save\\Slot1.sav", "read Save\\Slot2.sav",
                                                     "delete Save\\Slot1.sav 0 0"}));
}
