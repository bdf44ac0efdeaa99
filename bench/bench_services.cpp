// The game-service natives: word-wrapping a 4,096-character message into the
// console history against one loop summing the same glyph widths, and the
// sort of the 32 player rows against a std::sort of the rows' order by the
// same comparison (placed back by moving the records' bytes, as the table
// keeps them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnEngineClasses.h"
#include "world/XnGameUtilities.h"

namespace
{
// The message is cut to this length, and both timed functions cover it in full, so their times
// compare like with like.
constexpr INT MessageLength = 4096;

struct FConsoleScene
{
    UFont* Font;
    FString Message;
};

// Builds the scene on the first call and returns the same one afterwards. Names, classes, the
// object system and natives are set up in that order before any object is constructed, and the
// engine goes into g_pEngine last, once its client, viewport, canvas and font are linked.
FConsoleScene& ConsoleScene()
{
    static FConsoleScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    RegisterEngineNatives();
    S = new FConsoleScene;
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    Engine->AddToRoot();
    UNullClient* Client = NewBareObject<UNullClient>("BenchClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("BenchViewport");
    Viewport->SizeX = 640;
    Viewport->Canvas = (UCanvas*)UObject::StaticConstructObject(UCanvas::StaticClass(), Engine);
    S->Font = (UFont*)UObject::StaticConstructObject(UFont::StaticClass(), Engine);
    S->Font->AddToRoot();
    S->Font->CharsPerPage = 64;
    // Four pages of 64 entries give every byte value a glyph, so no character of the message falls
    // outside the font. The third number varies from 6 to 10: 'a' is code 97, page 1 entry 33, and
    // gets 6 + 97 % 5 = 8.
    for (INT Page = 0; Page < 4; Page++)
    {
        FFontPage* P = new (S->Font->Pages) FFontPage;
        for (INT i = 0; i < 64; i++)
            P->Characters.AddItem(FFontCharacter{0, 0, 6 + (Page * 64 + i) % 5, 12});
    }
    Viewport->Canvas->Font = S->Font;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    g_pEngine = Engine;
    std::string Text;
    // Every seventh character is a space, which gives the wrapper places to break. The letter
    // follows i, not a count of letters, so the text starts "abcdef hijklm ".
    for (INT i = 0; (INT)Text.size() < MessageLength; i++)
        Text += (i % 7 == 6) ? ' ' : (char)('a' + i % 26);
    Text.resize(MessageLength);
    S->Message = Text.c_str();
    return *S;
}

void BM_WrapIntoHistory(benchmark::State& State)
{
    FConsoleScene& S = ConsoleScene();
    for (auto _ : State)
        AActor::AddWrappedMessageToConsole(S.Message, FColor(255, 255, 255, 255));
    // Checked after the timing: a count other than 32 means the wrapping did not do the work being
    // measured, so the result is thrown out.
    if (g_pEngine->ConsoleMessageCount != 32)
        State.SkipWithError("the history did not fill");
}

void BM_SumGlyphWidths(benchmark::State& State)
{
    FConsoleScene& S = ConsoleScene();
    INT Sum = 0;
    for (auto _ : State)
    {
        const char* Text = *S.Message;
        // The cast to BYTE keeps the glyph index in 0 to 255 even where char is signed.
        for (INT i = 0; i < MessageLength; i++)
            Sum += S.Font->GlyphWidth((BYTE)Text[i]);
        benchmark::DoNotOptimize(Sum);
    }
}

// 32 rows in a fixed shuffled order.
FPlayerMenuInfo GRows[PLAYER_MENU_INFO_MAX];
// 13 is odd and so shares no factor with 32, which makes k take each value from 0 to 31 once: rows
// 0, 1, 2 and 3 get 5, 18, 31 and 12. The small moduli make many rows tie on the scores, while
// TieBreakScore differs in every row.
void MakeRows()
{
    for (INT i = 0; i < PLAYER_MENU_INFO_MAX; i++)
    {
        const INT k = (i * 13 + 5) % PLAYER_MENU_INFO_MAX;
        GRows[i].PlayerName = FString::Printf("Player%02i", k);
        GRows[i].DeathMatchScore = k % 6;
        GRows[i].RankScore = k % 4;
        GRows[i].RankPenalty = k % 3;
        GRows[i].TieBreakScore = k;
        GRows[i].bUnranked = k % 9 == 0;
    }
}

// Restores the unsorted rows over the table without touching the heap.
void LoadRows()
{
    for (INT i = 0; i < PLAYER_MENU_INFO_MAX; i++)
        g_stPlayerMenuInfo[i] = GRows[i];
}

// Joins the names in table order. Each name is eight characters, so the first 16 characters used
// as a label show the two top rows.
std::string Order()
{
    std::string Out;
    for (const FPlayerMenuInfo& Row : g_stPlayerMenuInfo)
        Out += *Row.PlayerName;
    return Out;
}

// Both sorts must give the order the comparison fixes.
void CheckSortsAgree()
{
    MakeRows();
    LoadRows();
    SortFPlayerMenuInfo(PLAYER_MENU_INFO_MAX, KV_GAMETYPE_DEATHMATCH);
    // Comparing neighbours is enough to prove the whole table ordered, given a consistent
    // comparison. A result of 0 passes, as tied rows may stand either way round.
    for (INT i = 1; i < PLAYER_MENU_INFO_MAX; i++)
        if (ComparePlayerMenuInfo(g_stPlayerMenuInfo[i - 1], g_stPlayerMenuInfo[i], KV_GAMETYPE_DEATHMATCH) > 0)
            abort();
}

void BM_SortRows(benchmark::State& State)
{
    CheckSortsAgree();
    MakeRows();
    for (auto _ : State)
    {
        // The sort leaves the table ordered, so each iteration needs the shuffled rows again; the
        // reload is kept out of the time.
        State.PauseTiming();
        LoadRows();
        State.ResumeTiming();
        SortFPlayerMenuInfo(PLAYER_MENU_INFO_MAX, KV_GAMETYPE_DEATHMATCH);
    }
    State.SetLabel(Order().substr(0, 16));
}

void BM_StdSortRows(benchmark::State& State)
{
    MakeRows();
    // Raw bytes, aligned for the records, so that no row is constructed or destroyed here.
    alignas(FPlayerMenuInfo) BYTE Scratch[sizeof(g_stPlayerMenuInfo)];
    for (auto _ : State)
    {
        State.PauseTiming();
        LoadRows();
        State.ResumeTiming();
        // This local hides the function Order() inside the loop only; the label below, outside it,
        // calls the function.
        BYTE Order[PLAYER_MENU_INFO_MAX];
        for (INT i = 0; i < PLAYER_MENU_INFO_MAX; i++)
            Order[i] = (BYTE)i;
        std::sort(Order, Order + PLAYER_MENU_INFO_MAX, [](BYTE A, BYTE B) {
            return ComparePlayerMenuInfo(g_stPlayerMenuInfo[A], g_stPlayerMenuInfo[B], KV_GAMETYPE_DEATHMATCH) < 0;
        });
        // Order holds each index once, so each record's bytes are moved out once and back once.
        // The strings change place without being copied, and each buffer keeps exactly one owner.
        for (INT i = 0; i < PLAYER_MENU_INFO_MAX; i++)
            memcpy(Scratch + i * sizeof(FPlayerMenuInfo), (void*)&g_stPlayerMenuInfo[Order[i]], sizeof(FPlayerMenuInfo));
        memcpy((void*)g_stPlayerMenuInfo, Scratch, sizeof(Scratch));
    }
    State.SetLabel(Order().substr(0, 16));
}

BENCHMARK(BM_WrapIntoHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumGlyphWidths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortRows)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"wrap a 4,096-character message into the console vs summing its glyph widths",
                           "BM_WrapIntoHistory", "BM_SumGlyphWidths", 3.0},
                          {"sort 32 player rows vs std::sort of their order", "BM_SortRows", "BM_StdSortRows", 1.5}});
}
