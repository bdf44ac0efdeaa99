// The options menu's value texts: the refresh handler before the draw of
// each of the eleven option rows of the disc's options package (the rows of
// the game options class as the disc's script declares it, found by name
// every time), 10,000 frames, against a loop that resolved the eleven
// properties once and formats the same texts from the values it reads
// directly. Both leave the same labels; the engine heap's allocations of a
// frame are counted.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnProp.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/OptionsMenuEventHandlers.h"
#include "menu/screens/OptionsMenuManager.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tools/GamePackages.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Frames = 10000;

// The two lists run in parallel, with the same names in the same order but separate buttons, so
// the handler and the reference can each write their labels without overwriting the other's.
struct FOptionsScene
{
    std::vector<MNU_CFocusable*> Rows;
    std::vector<MNU_CFocusable*> ReferenceRows;
};

// The row's name is the key for finding its property, so it has to be spelled exactly as the game
// options class declares it.
MNU_CFocusable* NewRow(const char* Name)
{
    MNU_CFocusable* Row = new MNU_CFocusable(new MNU_CButtonInstance);
    Row->SetName(Name);
    return Row;
}

// Built on the first call and kept for the life of the program; both benchmarks work on this one
// scene.
FOptionsScene& OptionsScene()
{
    static FOptionsScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    // The disc's texts, and the game options' script as the disc has it.
    InstallSystemFiles();
    {
        // The members have to be in the class before the options object is constructed from it and
        // before Resolve searches it by name.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvGameOptions));
        WriteGameOptionsMembers(W);
        W.Finish();
    }
    GGameOptions = (UKvGameOptions*)UObject::StaticConstructObject(UKvGameOptions::StaticClass());
    // Rooted, because a plain global pointer does not keep an object from garbage collection.
    GGameOptions->AddToRoot();
    GGameOptions->m_byTurnSensitivity = 5;
    GGameOptions->m_byLookUpSensitivity = 7;
    GGameOptions->m_eAudioOutput = 1;
    GGameOptions->SetFlag(GOFLAG_Vibration, 1);
    GGameOptions->SetFlag(GOFLAG_HudRadar, 1);
    GGameManager = NewBareObject<UKvGameManager>("BenchManager");
    S = new FOptionsScene;
    for (const auto& Row : COptionsMenuManager::OptionRows)
    {
        S->Rows.push_back(NewRow(Row.Name));
        S->ReferenceRows.push_back(NewRow(Row.Name));
    }
    return *S;
}

// The reference: each row's property resolved once.
struct FResolvedRow
{
    MNU_CButtonInstance* Button;
    // Counted in bytes from the start of the options object, so it holds only while the class
    // keeps its layout.
    INT Offset;
    DWORD Mask;  // a boolean's bit, else 0
    BYTE Kind;   // 0 boolean, 1 byte, 2 game-type filter, 3 audio mode, 4 server filter
};

// Does the name lookups ahead of time, so that ReferenceFrame needs only offsets. A row without a
// matching property aborts the program. The widget is cast unchecked, which holds because NewRow
// gives each row an MNU_CButtonInstance.
std::vector<FResolvedRow> Resolve(const std::vector<MNU_CFocusable*>& Rows)
{
    std::vector<FResolvedRow> Out;
    for (MNU_CFocusable* Row : Rows)
    {
        UProperty* P = FindField<UProperty>(GGameOptions->GetClass(), Row->m_szName);
        if (!P)
            abort();
        const std::string Name = Row->m_szName;
        // Kind starts as 1, a plain number, and stays so unless a test below changes it. The
        // property's type singles out the booleans; the other special kinds can be told apart only
        // by name.
        FResolvedRow R{static_cast<MNU_CButtonInstance*>(Row->m_pWidget), P->Offset, 0, 1};
        if (UBoolProperty* B = Cast<UBoolProperty>(P))
            R.Mask = B->BitMask, R.Kind = 0;
        else if (Name == "m_eQuickSearchGameType")
            R.Kind = 2;
        else if (Name == "AudioOutputVoice")
            R.Kind = 3;
        else if (Name == "m_eQuickSearchServerType")
            R.Kind = 4;
        Out.push_back(R);
    }
    return Out;
}

void ReferenceFrame(const std::vector<FResolvedRow>& Rows)
{
    const BYTE* Options = (const BYTE*)GGameOptions;
    for (const FResolvedRow& R : Rows)
    {
        // Declared outside the switch because Shown may point into its buffer, which has to live
        // until SetLabel has read it.
        FString Text;
        char Number[16];
        const char* Shown = Number;
        const BYTE Byte = Options[R.Offset];
        switch (R.Kind)
        {
        // A boolean is one bit of a 32-bit word, so the whole word is read and masked: with word 6
        // and mask 4 the result is 4, which counts as true; with mask 1 it is 0, false.
        case 0: Shown = *(Text = UKvAbstractGameManager::GetLocalizedBooleanOptions((*(const DWORD*)(Options + R.Offset) & R.Mask) != 0)); break;
        case 2: Shown = *(Text = GGameManager->GetLocalizedGameTypeFilter(Byte)); break;
        case 3: Shown = *(Text = UKvAbstractGameManager::GetLocalizedAudioMode(Byte)); break;
        case 4: Shown = *(Text = UKvAbstractGameManager::GetLocalizedServerSearchMode(Byte)); break;
        // A byte prints as three digits at most, so 16 characters are ample.
        default: appSnprintf(Number, sizeof(Number), "%i", (INT)Byte); break;
        }
        // An empty text is not set, so the label keeps what it had before.
        if (*Shown)
            R.Button->SetLabel("L_OptionValue", Shown);
    }
}

// Joins the texts in row order with a bar after each, as in "5|7|". An empty text behind another
// row's leaves two bars together, which BM_RefreshHandler searches for.
std::string Labels(const std::vector<MNU_CFocusable*>& Rows)
{
    std::string Out;
    for (MNU_CFocusable* Row : Rows)
        Out += static_cast<MNU_CButtonInstance*>(Row->m_pWidget)->m_mapLabels["L_OptionValue"] + "|";
    return Out;
}

void BM_RefreshHandler(benchmark::State& State)
{
    FOptionsScene& S = OptionsScene();
    KvOptionsRefreshHandler Refresh(nullptr);
    const std::vector<FResolvedRow> Resolved = Resolve(S.ReferenceRows);
    // Each side runs once before the comparison. This also fills the handler's labels, so the
    // frame counted below is a repeated one and not the first.
    for (MNU_CFocusable* Row : S.Rows)
        Refresh.OnPreDraw(*Row);
    ReferenceFrame(Resolved);
    // After SkipWithError the function goes on, but the timed loop then runs no iteration.
    if (Labels(S.Rows) != Labels(S.ReferenceRows) || Labels(S.Rows).find("||") != std::string::npos)
        State.SkipWithError("the handler's texts differ from the reference's");
    FCountingMalloc Counting(GMalloc);
    FMalloc* Kept = GMalloc;
    // Only one frame runs through the counter. The real allocator has to be back before the timed
    // loop, to keep counting out of the time, and before Counting goes out of scope.
    GMalloc = &Counting;
    for (MNU_CFocusable* Row : S.Rows)
        Refresh.OnPreDraw(*Row);
    GMalloc = Kept;
    State.counters["heap_calls_per_frame"] = (double)Counting.Calls;
    // One iteration is 10,000 frames of eleven rows, so 110,000 handler calls.
    for (auto _ : State)
        for (INT Frame = 0; Frame < Frames; Frame++)
            for (MNU_CFocusable* Row : S.Rows)
                Refresh.OnPreDraw(*Row);
}

void BM_ResolvedOnce(benchmark::State& State)
{
    FOptionsScene& S = OptionsScene();
    // Resolved before the counter goes in and the timing starts, so the lookups appear in neither
    // figure.
    const std::vector<FResolvedRow> Resolved = Resolve(S.ReferenceRows);
    FCountingMalloc Counting(GMalloc);
    FMalloc* Kept = GMalloc;
    GMalloc = &Counting;
    ReferenceFrame(Resolved);
    GMalloc = Kept;
    State.counters["heap_calls_per_frame"] = (double)Counting.Calls;
    for (auto _ : State)
        for (INT Frame = 0; Frame < Frames; Frame++)
            ReferenceFrame(Resolved);
}

BENCHMARK(BM_RefreshHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolvedOnce)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The two names have to match the functions registered with BENCHMARK above; rename them
    // together.
    return RunBenchmarks(argc, argv,
                         {{"options menu: value texts of the eleven rows, 10,000 frames, vs offsets resolved once",
                           "BM_RefreshHandler", "BM_ResolvedOnce", 3.0}});
}
