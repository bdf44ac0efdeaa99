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
        INT Saved;
        const char* SourceAfter;
    };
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
        char Source[64];
        std::snprintf(Source, sizeof(Source), "%s", C.Source);
        EXPECT_EQ(IsVarNeedSave(C.Name, Source), C.Saved) << C.Name << " " << C.Source;
        EXPECT_STREQ(Source, C.SourceAfter);
    }
}

// Over this build's symbols: every global the lists keep lies in the kept
// section, and every global the restart restores is one the lists save.
TEST(IsVarNeedSave, AgreesWithTheKeptSection)
{
    for (INT i = 0; i < ProgramSymbolCount(); i++)
    {
        const FProgramGlobal& G = ProgramSymbols()[i];
        char Source[512];
        std::snprintf(Source, sizeof(Source), "(%s)", G.File);
        if (!IsVarNeedSave(G.Name, Source) && G.Size > 0)
        {
            EXPECT_FALSE(IsProgramGlobalData(G.Address, G.Size)) << G.Name << " is kept by name but restored";
        }
    }
    for (INT i = 0; i < ProgramGlobalCount(); i++)
    {
        const FProgramGlobal& G = ProgramGlobals()[i];
        char Source[512];
        std::snprintf(Source, sizeof(Source), "(%s)", G.File);
        EXPECT_TRUE(IsVarNeedSave(G.Name, Source)) << G.Name << " is restored but the lists keep it";
    }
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
    EXPECT_EQ(FindProgramGlobal(0), nullptr);
}
