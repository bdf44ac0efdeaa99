// The speech kit's host stand-in: the call order it insists on, the words
// the input script says reaching the result callback, and its memory taken
// through the application's hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/host/ClockControl.h"
#include "console/host/GsapiHost.h"
#include "console/host/PadHost.h"

namespace
{
std::vector<std::string> GWords;
INT GResultType = -1;
INT GReallocs = 0;

void OnResult(void* Engine, unsigned int, _GSAPI_RESULT* Result, unsigned int)
{
    GResultType = Result->Type;
    for (unsigned int i = 0; i < Result->Items; i++)
    {
        const char* Word = nullptr;
        ASSERT_EQ(gsapi_GetResultString(Engine, i, &Word), 0);
        GWords.push_back(Word);
    }
    const char* Word = nullptr;
    EXPECT_LT(gsapi_GetResultString(Engine, Result->Items, &Word), 0);
}

// Hooks over the C heap that count reallocations.
const GSAPI_HEAP_HOOKS Hooks = {
    [](void*, unsigned int Size) { return std::calloc(1, Size); },
    [](void*, unsigned int Count, unsigned int Size) { return std::calloc(Count, Size); },
    [](void*, void* Block, unsigned int Size) {
        GReallocs++;
        return std::realloc(Block, Size);
    },
    [](void*, void* Block) { std::free(Block); },
    [](unsigned int* Handle) { return *Handle; },
    [](unsigned int* Handle) { return Handle; },
};

struct GsapiTest : ::testing::Test
{
    const char Block[4] = {1, 2, 3, 4};
    int Handle = 0;
    GsapiTest()
    {
        ClockStart(CLOCK_Virtual);
        PadHostReset();
        GsapiHostReset();
        GWords.clear();
        GResultType = -1;
        GReallocs = 0;
    }
    ~GsapiTest() override { GsapiHostReset(); }
    // The kit up and listening.
    void Listen()
    {
        gsapi_SetHeapHooks(&Hooks);
        ASSERT_EQ(gsapi_Init(OnResult, 5), 0);
        ASSERT_EQ(gsapi_LanguageLoadBuffer(Block, 0), 0);
        ASSERT_EQ(gsapi_EngineOpen(0, &Handle), 0);
        ASSERT_EQ(gsapi_EngineSetImmediateContext(Handle, Block, Block, Block), 0);
        ASSERT_EQ(gsapi_EngineStart(Handle), 0);
    }
};
} // namespace

TEST_F(GsapiTest, TheScriptsWordsReachTheCallbackWhileListening)
{
    const char* Script = "2 voice Regroup   on Zulu  # said\n3 voice Hold\n";
    char Error[128] = "";
    ASSERT_TRUE(PadScriptParse(Script, std::strlen(Script), "v", Error, sizeof(Error))) << Error;
    ClockVblanks(2);
    PadHostApplyScript();
    EXPECT_EQ(GsapiHostPending(), 1);
    // Not yet listening: the phrase waits.
    EXPECT_EQ(gsapi_ExecServer(), -1);
    Listen();
    EXPECT_EQ(gsapi_ExecServer(), 0);
    EXPECT_EQ(GWords, (std::vector<std::string>{"Regroup", "on", "Zulu", ".S"}));
    EXPECT_EQ(GResultType, 0);
    // Words outgrowing the first block are moved through the hooks.
    EXPECT_GT(GReallocs, 0);
    ClockVblanks(1);
    PadHostApplyScript();
    GWords.clear();
    EXPECT_EQ(gsapi_ExecServer(), 0);
    EXPECT_EQ(GWords, (std::vector<std::string>{"Hold", ".S"}));
    // Nothing said: no result.
    GWords.clear();
    EXPECT_EQ(gsapi_ExecServer(), 0);
    EXPECT_TRUE(GWords.empty());
    // Blanks only: a rejection without items.
    GsapiHostSay("   ");
    EXPECT_EQ(gsapi_ExecServer(), 0);
    EXPECT_EQ(GResultType, 3);
    EXPECT_TRUE(GWords.empty());
}

TEST_F(GsapiTest, RefusesCallsOutOfOrder)
{
    // Nothing before the kit starts; no engine without a language; no
    // listening without a context.
    EXPECT_LT(gsapi_LanguageLoadBuffer(Block, 0), 0);
    ASSERT_EQ(gsapi_Init(OnResult, 0), 0);
    EXPECT_LT(gsapi_Init(OnResult, 0), 0);
    EXPECT_LT(gsapi_EngineOpen(0, &Handle), 0);
    EXPECT_LT(gsapi_LanguageLoadBuffer(nullptr, 0), 0);
    ASSERT_EQ(gsapi_LanguageLoadBuffer(Block, 0), 0);
    ASSERT_EQ(gsapi_EngineOpen(0, &Handle), 0);
    EXPECT_LT(gsapi_EngineSetMode(Handle + 1, 1), 0);
    EXPECT_LT(gsapi_EngineStart(Handle), 0);
    EXPECT_LT(gsapi_EngineSetImmediateContext(Handle, Block, nullptr, Block), 0);
    EXPECT_LT(gsapi_EngineStop(Handle), 0);
    // A call the host makes fail.
    GsapiHostFail("gsapi_EngineSetParam");
    EXPECT_LT(gsapi_EngineSetParam(Handle, 9, 4500), 0);
    EXPECT_EQ(std::string(GsapiHostCall(GsapiHostCallCount() - 1)), "gsapi_EngineSetParam 1 9 4500");
    GsapiHostFail(nullptr);
    EXPECT_EQ(gsapi_EngineClose(Handle), 0);
    EXPECT_EQ(gsapi_Close(), 0);
    EXPECT_LT(gsapi_Close(), 0);
}
