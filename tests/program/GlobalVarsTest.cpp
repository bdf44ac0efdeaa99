// Which globals the restart in place restores and which it keeps, and the
// snapshot file "GVSOFF.DAT".
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "console/KeptState.h"
#include "console/ProgramData.h"
#include "core/FOutputDevice.h"
#include "core/XnPSX2.h"
#include "core/ps2malloc.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "program/GlobalVars.h"
#include "program/LevelChange.h"
#include "tests/fixtures/HostTree.h"

namespace
{
// Searches the full symbol list, kept globals included, by exact name; null when there is none.
// ProgramGlobals() holds just the restored ones.
const FProgramGlobal* FindSymbol(const char* Name)
{
    for (INT i = 0; i < ProgramSymbolCount(); i++)
        if (std::strcmp(ProgramSymbols()[i].Name, Name) == 0)
            return &ProgramSymbols()[i];
    return nullptr;
}
} // namespace

TEST(IsVarNeedSave, KeepsTheListedNamesAndSourceFiles)
{
    struct FCase
    {
        const char* Name;
        const char* Source;
        // 1 when the variable is saved and restored, 0 when it keeps its value over the restart.
        INT Saved;
        const char* SourceAfter;
    };
    // The name is checked as well as the file: GWantLoadItems is kept although other variables of
    // engine.cpp are saved. Among the libraries here libfoo.a is kept, while libgsapi.a and
    // libsid.a are saved.
    const FCase Cases[] = {
        {"GWantLoadItems", "(engine.cpp)", 0, "(engine.cpp)"},
        {"GCmdLine", "", 0, ""},
        {"GCmdLinex", "(engine.cpp)", 1, "(engine.cpp)"}, // names match whole
        {"gcmdline", "(engine.cpp)", 1, "(engine.cpp)"},  // and with their case
        {"x", "(PS2MALLOC.CPP)", 0, "(ps2malloc.cpp)"},
        {"x", "(libgsapi.a)", 1, "(libgsapi.a)"},
        {"x", "(libsid.a)", 1, "(libsid.a)"},
        {"x", "(libfoo.a)", 0, "(libfoo.a)"},
        {"x", "(engine.cpp)", 1, "(engine.cpp)"},
        {"x", "(ping.cpp)", 0, "(ping.cpp)"},
        {"x", "(ping.h)", 1, "(ping.h)"},
        {"x", "(crt0.s)", 0, "(crt0.s)"},
    };
    for (const FCase& C : Cases)
    {
        // A writable copy is needed, as IsVarNeedSave changes the source name to lower case in
        // place: (PS2MALLOC.CPP) comes back as (ps2malloc.cpp).
        char Source[64];
        std::snprintf(Source, sizeof(Source), "%s", C.Source);
        EXPECT_EQ(IsVarNeedSave(C.Name, Source), C.Saved) << C.Name << " " << C.Source;
        EXPECT_STREQ(Source, C.SourceAfter);
    }
}

// Tables the coverage build's compiler adds: no global of the program.
static bool IsCoverageTable(const char* Name)
{
    return std::strncmp(Name, "__sancov_", 9) == 0;
}

// Over this build's symbols: every global the lists keep lies in the kept
// section, and every global the restart restores is one the lists save.
TEST(IsVarNeedSave, AgreesWithTheKeptSection)
{
    for (INT i = 0; i < ProgramSymbolCount(); i++)
    {
        const FProgramGlobal& G = ProgramSymbols()[i];
        char Source[512];
        // Brackets put the file name in the form that IsVarNeedSave is given in the table above.
        std::snprintf(Source, sizeof(Source), "(%s)", G.File);
        if (!IsVarNeedSave(G.Name, Source) && G.Size > 0 && !IsCoverageTable(G.Name))
        {
            EXPECT_FALSE(IsProgramGlobalData(G.Address, G.Size)) << G.Name << " is kept by name but restored";
        }
    }
    for (INT i = 0; i < ProgramGlobalCount(); i++)
    {
        // The opposite direction: the loop above catches a kept variable that is restored, this
        // one a restored variable that the lists would keep.
        const FProgramGlobal& G = ProgramGlobals()[i];
        char Source[512];
        std::snprintf(Source, sizeof(Source), "(%s)", G.File);
        EXPECT_TRUE(IsVarNeedSave(G.Name, Source) || IsCoverageTable(G.Name))
            << G.Name << " is restored but the lists keep it";
    }
    // Checked by name as well, because the loops would not notice if one of these symbols were
    // gone.
    for (const char* Name : {"GCmdLine", "GUseDiskImage", "PSX2Host", "GLinearLoad", "GLinearSave",
                             "g_dwIOPRestartBuf", "GWantLoadItems", "GSplitScreenMenu", "GDemoMovieID", "playmode",
                             "to_inactive", "to_total"})
    {
        const FProgramGlobal* G = FindSymbol(Name);
        ASSERT_NE(G, nullptr) << Name;
        EXPECT_TRUE(IsKeptState(G->Address, G->Size)) << Name;
    }
}

// The restored data: the engine layers' globals, function-level statics
// too, never the kept ones, the stand-ins' or the host libraries'.
TEST(ProgramData, RestoresTheEngineLayersGlobalsOnly)
{
    struct FCase
    {
        const char* Name;
        const void* Address;
        size_t Size;
        bool Restored;
    };
    // Addresses are taken directly where the variable can be named here; the two lookups further
    // down go by mangled name, because a function-level static and a member of another file's
    // unnamed namespace cannot be reached from this one.
    const FCase Cases[] = {
        {"GLog", &GLog, sizeof(GLog), true},
        {"GLoadGVs", &GLoadGVs, sizeof(GLoadGVs), true},
        {"loop_count", &loop_count, sizeof(loop_count), true},
        {"GCmdLine", GCmdLine, sizeof(GCmdLine), false},
        {"GWantLoadItems", &GWantLoadItems, sizeof(GWantLoadItems), false},
        {"PSX2Host", &PSX2Host, sizeof(PSX2Host), false},
        {"heap: max_s0", &max_s0, sizeof(max_s0), false},
        {"stdout (the C library's)", &stdout, sizeof(stdout), false},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(IsProgramGlobalData(C.Address, C.Size), C.Restored) << C.Name;
    // A function-level static of the core.
    const FProgramGlobal* Buffers = FindSymbol("_ZZ19appStaticString1024vE7Buffers");
    ASSERT_NE(Buffers, nullptr);
    EXPECT_TRUE(IsProgramGlobalData(Buffers->Address, Buffers->Size));
    // The stand-ins' own: the debug console's slots.
    const FProgramGlobal* Consoles = FindSymbol("_ZN12_GLOBAL__N_19GConsolesE");
    ASSERT_NE(Consoles, nullptr);
    EXPECT_FALSE(IsProgramGlobalData(Consoles->Address, Consoles->Size));
    // Every restored global is known by its id.
    for (INT i = 0; i < ProgramGlobalCount(); i++)
        EXPECT_EQ(FindProgramGlobal(ProgramGlobals()[i].Id)->Address, ProgramGlobals()[i].Address);
    // 0 is no global's id, which lets IdOf use it for not found.
    EXPECT_EQ(FindProgramGlobal(0), nullptr);
}

namespace
{
// Snapshot records, inflated, as the file holds them.
class FRecords
{
public:
    std::vector<BYTE> Bytes;

    // A record is the key, the length and then that many bytes. Nothing is checked against the
    // global, so a test can write a length of 2 for a 4-byte one.
    FRecords& Put(DWORD Key, const void* Data, DWORD Length)
    {
        Word(Key);
        Word(Length);
        Bytes.insert(Bytes.end(), (const BYTE*)Data, (const BYTE*)Data + Length);
        return *this;
    }
    FRecords& Build()
    {
        INT Size;
        const BYTE* Id = ProgramBuildId(Size);
        return Put(GVS_KEY_BUILD, Id, (DWORD)Size);
    }
    // Lowest byte first: 0x01020304 becomes 04 03 02 01.
    FRecords& Word(DWORD Value)
    {
        for (INT i = 0; i < 4; i++)
            Bytes.push_back((BYTE)(Value >> (8 * i)));
        return *this;
    }
    // The end marker is a bare key with no length or data after it.
    FRecords& End() { return Word(GVS_KEY_END); }
    std::vector<BYTE> Compressed() const
    {
        // compressBound gives the worst case for the buffer; compress then sets Length to the
        // bytes really written, and the vector is cut to that.
        std::vector<BYTE> Out(compressBound(Bytes.size()));
        uLongf Length = Out.size();
        compress(Out.data(), &Length, Bytes.data(), Bytes.size());
        Out.resize(Length);
        return Out;
    }
};

DWORD IdOf(const void* Address)
{
    for (INT i = 0; i < ProgramGlobalCount(); i++)
        if (ProgramGlobals()[i].Address == Address)
            return ProgramGlobals()[i].Id;
    return 0;
}

struct FGvsSeen
{
    INT LoopCount[3];
};
// Written before RestartLevel and read after it, so it has to lie outside the restored data:
// LoopCount[0] must still be 5 then.
FGvsSeen GGvs;
} // namespace

// A "-savegvs" run stores the globals as the restart point finds them; a
// later "-loadgvs" run of the same build applies them, and its in-process
// snapshot holds them too.
TEST(GlobalVarsFile, IsWrittenByOneRunAndAppliedByTheNext)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu -savegvs", [] {
        loop_count = 5;
        EnterRestartPoint();
        EXPECT_EQ(GLoadGVs, 1u);
    }, "GVSOFF.DAT saved\n");
    EXPECT_TRUE(fs::exists(fs::path(Root.Path) / "gvsoff.dat"));
    // The save goes through gvsoff.dat.tmp, which must be gone once it has succeeded.
    EXPECT_FALSE(fs::exists(fs::path(Root.Path) / "gvsoff.dat.tmp"));

    RunProgram(Root, "-map=menu -loadgvs", [] {
        // Different values tell the sources apart: 9 is overwritten by the file's 5 at the restart
        // point, and after 11 RestartLevel brings back 5. A 9 there would mean that the snapshot
        // had been taken before the file was applied.
        loop_count = 9;
        EnterRestartPoint();
        GGvs.LoopCount[0] = loop_count;
        loop_count = 11;
        RestartLevel();
        GGvs.LoopCount[1] = loop_count;
        EXPECT_EQ(GGvs.LoopCount[0], 5);
        EXPECT_EQ(GGvs.LoopCount[1], 5);
        EXPECT_EQ(GLoadGVs, 1u);
    });
}

TEST(GlobalVarsFile, ASaveThatCannotBeWrittenSaysSo)
{
    FProgramRoot Root;
    // A directory of that name keeps the temporary file from being opened, which makes the save
    // fail.
    fs::create_directory(fs::path(Root.Path) / "gvsoff.dat.tmp");
    RunProgram(Root, "-map=menu -savegvs", [] { EnterRestartPoint(); }, "can't open GVSOFF.DAT.\n");
    EXPECT_FALSE(fs::exists(fs::path(Root.Path) / "gvsoff.dat"));
}

// A file that does not inflate, lacks its end marker, names another build,
// a global this build does not have or a wrong length is refused whole.
TEST(GlobalVarsFile, AFaultyFileIsRefusedWhole)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        EnterRestartPoint();
        // Kept comes from FindSymbol because IdOf would give 0 for a global that is not restored.
        const DWORD Loop = IdOf(&loop_count), Rate = IdOf(&gFrameRate), Kept = FindSymbol("GCmdLine")->Id;
        ASSERT_NE(Loop, 0u);
        const INT Value = 123, Other = 456;
        INT IdSize;
        std::vector<BYTE> Foreign(ProgramBuildId(IdSize), ProgramBuildId(IdSize) + IdSize);
        // One changed bit is enough to make it another build's id.
        Foreign[0] ^= 1;
        struct FCase
        {
            const char* What;
            std::vector<BYTE> File;
            const char* Error;
        };
        const std::vector<BYTE> Good = FRecords().Build().Put(Rate, &Other, 4).Put(Loop, &Value, 4).End().Compressed();
        std::vector<BYTE> Cut = Good;
        // A zlib stream ends in a 4-byte checksum, so dropping 5 bytes takes that and the last
        // byte of the compressed data.
        Cut.resize(Cut.size() - 5);
        // Several files put a valid Rate record before the faulty part. A loader that applied
        // records as it read them would set gFrameRate to 456 before it met the fault. The last
        // case announces 100 bytes and supplies none.
        const FCase Cases[] = {
            {"another build", FRecords().Put(GVS_KEY_BUILD, Foreign.data(), IdSize).Put(Loop, &Value, 4).End().Compressed(),
             "it was written by another build"},
            {"no build record", FRecords().Put(Loop, &Value, 4).Build().End().Compressed(),
             "it was written by another build"},
            {"cut", Cut, "it does not inflate"},
            {"not zlib", std::vector<BYTE>(40, 'x'), "it does not inflate"},
            {"no end marker", FRecords().Build().Put(Rate, &Other, 4).Compressed(), "it has no end marker"},
            {"a wrong length", FRecords().Build().Put(Rate, &Other, 4).Put(Loop, &Value, 2).End().Compressed(),
             "a record's length is not its global's"},
            {"a kept global", FRecords().Build().Put(Rate, &Other, 4).Put(Kept, &Value, 4).End().Compressed(),
             "a record names no global of this build"},
            {"a second build record", FRecords().Build().Put(Rate, &Other, 4).Build().End().Compressed(),
             "a record names no global of this build"},
            {"a record past the data", FRecords().Build().Put(Rate, &Other, 4).Word(Loop).Word(100).Compressed(),
             "a record runs past the data"},
        };
        // These differ from the 123 and 456 in the records, so a partly applied file shows.
        loop_count = 7;
        gFrameRate = 8;
        for (const FCase& C : Cases)
        {
            const char* Error = nullptr;
            EXPECT_FALSE(ApplyGVs(C.File.data(), (INT)C.File.size(), 1, &Error)) << C.What;
            EXPECT_STREQ(Error, C.Error) << C.What;
            EXPECT_EQ(loop_count, 7) << C.What;
            EXPECT_EQ(gFrameRate, 8) << C.What;
        }
        // The good file proves that the refusals come from the faults and not from the way the
        // records are built.
        EXPECT_TRUE(ApplyGVs(Good.data(), (INT)Good.size()));
        EXPECT_EQ(loop_count, 123);
        EXPECT_EQ(gFrameRate, 456);

        // Through the file: the reason is printed.
        std::FILE* F = std::fopen((std::string(GRootPath()) + "/gvsoff.dat").c_str(), "wb");
        std::fwrite(Cases[0].File.data(), 1, Cases[0].File.size(), F);
        std::fclose(F);
        LoadGVs();
    }, "GVSOFF.DAT refused: it was written by another build.\n");
}
