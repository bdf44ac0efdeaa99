// The HUD's tick: 1,000 ticks of its clocks, the message box's lifetimes
// over 8 queued messages (4 shown), 8 chatters' lifetimes, and the
// heartbeat's palette step, against a plain loop over plain structs doing
// the same clock steps, removals and palette turns. Both run without an
// engine, so a removal measures no box (height 0 on both sides).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "game/hud/XnKvHUD.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "world/XnEngineClasses.h"

namespace
{
// At 1/60 second a tick the run spans about 16.7 seconds. The lifetimes below play out against
// that span, so changing either constant changes which messages and chatters are left for
// SameOutcome to compare.
constexpr INT Ticks = 1000;
constexpr INT Messages = 8;
constexpr INT Chatters = 8;
constexpr FLOAT Dt = 1.0f / 60.0f;

// Lifetimes: some expire during the run, one is persistent, one never
// counts down.
FLOAT MessageLife(INT i) { return i == 5 ? -1.0f : 1.0f + 2.5f * (FLOAT)i; }
// Message 2 stays listed when its 6 seconds run out. In the plain loop messages 0, 1, 3 and 4 are
// removed at about 1, 3.5, 8.5 and 12 seconds (4 starts counting only when 0 makes room for it),
// so 2, 5, 6 and 7 remain.
BYTE MessagePersistent(INT i) { return i == 2; }
// Chatter 3 starts at 0, which the plain loop does not count down. The other seven last between
// 0.5 and 14.5 seconds and are gone before the run ends.
FLOAT ChatterLife(INT i) { return i == 3 ? 0.0f : 0.5f + 2.0f * (FLOAT)i; }

struct FHudScene
{
    AKvHUD* HUD;
    UTexture* Trace;
};

FHudScene& Scene()
{
    // Built on the first call and handed out again after that, since the benchmark library may
    // enter BM_HudTick several times while it settles on an iteration count.
    static FHudScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    S = new FHudScene;
    S->HUD = (AKvHUD*)UObject::StaticConstructObject(AKvHUD::StaticClass());
    // Only a plain heap struct points at this object, which garbage collection does not follow;
    // rooting is what keeps it alive.
    S->HUD->AddToRoot();
    S->HUD->m_pPlayerController =
        (AKvPlayerController*)UObject::StaticConstructObject(AKvPlayerController::StaticClass());
    S->HUD->m_pPlayerController->AddToRoot();
    S->Trace = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass());
    S->Trace->AddToRoot();
    S->Trace->Palette = (UPalette*)UObject::StaticConstructObject(UPalette::StaticClass());
    return *S;
}

// Both sides' state before a run.
void ResetHud(FHudScene& S)
{
    AKvHUD* H = S.HUD;
    H->m_fAmmoBlinkTime = H->m_fRadarHoldBlinkTime = H->m_fTimerBlinkTime = H->m_fHighlightBlinkTime = 0.0f;
    H->m_fTalkBlinkTime = H->m_fObjectiveBlinkTime = H->m_fObjectiveBlinkElapsed = 0.0f;
    H->m_fAmmoLowBlinkPeriod = 0.5f;
    H->m_fAmmoEmptyBlinkPeriod = 0.25f;
    H->m_fRadarHoldBlinkPeriod = 0.4f;
    H->m_fTimerBlinkPeriod = 0.5f;
    H->m_fHighlightBlinkPeriod = 0.3f;
    H->m_fTalkBlinkPeriod = 0.45f;
    H->m_fObjectiveBlinkPeriod = 0.2f;
    H->m_fObjectiveBlinkDuration = 5.0f;
    H->m_eObjectiveMarkerState = 2;
    // The plain Ammo clock runs on 0.5, the low period, so low has to be set and empty clear for
    // both sides to blink at the same rate.
    H->m_bAmmoLow = 1;
    H->m_bAmmoEmpty = 0;
    H->m_bAmmoBlinkOn = H->m_bRadarHoldBlinkOn = H->m_bHighlightBlinkOn = H->m_bTalkBlinkOn = 0;
    H->m_bObjectiveBlinkOn = 0;
    H->m_fTimerBlinkOn = 0.0f;
    H->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    // Has to match the 4 written into PlainRun's message loop: a queued message loses lifetime
    // only once it is among the shown ones.
    H->m_iMaxMessageLines = 4;
    H->m_iMessageBoxHeight = 0;
    H->m_aMessages.Empty();
    for (INT i = 0; i < Messages; i++)
    {
        FHudMessage& M = H->m_aMessages(H->m_aMessages.AddZeroed());
        M.Text = "MESSAGE LINE OF THE HUD";
        M.fLifeTime = MessageLife(i);
        M.bPersistent = MessagePersistent(i);
    }
    H->m_aChatters.Empty();
    for (INT i = 0; i < Chatters; i++)
    {
        FChatter& C = H->m_aChatters(H->m_aChatters.AddZeroed());
        C.Name = "PLAYER";
        C.Text = "A LINE OF CHAT";
        C.fLifeTime = ChatterLife(i);
    }
    TArray<FColor>& P = S.Trace->Palette->Colors;
    // Room for 512 although 256 are added: the palette step's second copy lies at entries 257 to
    // 287, which SameOutcome reads through GetData.
    P.Empty(512);
    for (INT i = 0; i < 256; i++)
        P.AddItem(FColor((BYTE)i, (BYTE)(255 - i), (BYTE)(i * 3), 255));
}

FLOAT EngineRun(FHudScene& S)
{
    FLOAT Last = 0.0f, Now = 0.0f;
    for (INT t = 0; t < Ticks; t++)
    {
        // Both sides sum Dt tick by tick instead of computing t * Dt, so rounding, and with it the
        // ticks on which the palette turns, comes out the same.
        Now += Dt;
        S.HUD->UpdateTimers(Dt);
        AKvHUD::StepHeartBeatPalette(S.Trace, Last, Now);
    }
    return Last;
}

// The plain form: the same clocks and lists in plain structs.
struct FPlainClock
{
    float Acc = 0.0f, Period = 0.0f;
    bool On = false;
    // Flips at most once a call, even if D spans several periods, and carries the remainder over:
    // with Period 0.5, an Acc of 1.2 becomes 0.2 after one flip. A Period of 0 flips on every call
    // and leaves Acc growing.
    void Step(float D)
    {
        Acc += D;
        if (Acc < Period)
            return;
        if (Period > 0.0f)
            Acc = (float)((double)Acc - (double)Period * std::trunc((double)Acc / Period));
        On = !On;
    }
};
struct FPlainMessage
{
    std::string Text;
    float Life;
    bool bPersistent;
};
struct FPlainChatter
{
    std::string Name, Text;
    float Life;
};
struct FPlainHud
{
    FPlainClock Ammo{0, 0.5f}, Radar{0, 0.4f}, Timer{0, 0.5f}, Highlight{0, 0.3f}, Talk{0, 0.45f}, Objective{0, 0.2f};
    float ObjectiveElapsed = 0.0f, ObjectiveDuration = 5.0f;
    int ObjectiveState = 2;
    int BoxState = 2;
    float CentralTime = 0.0f;
    std::vector<FPlainMessage> Messages;
    std::vector<FPlainChatter> Chatters;
    std::vector<FColor> Palette;
};

void ResetPlain(FPlainHud& P)
{
    P = FPlainHud();
    for (INT i = 0; i < Messages; i++)
        P.Messages.push_back({"MESSAGE LINE OF THE HUD", MessageLife(i), MessagePersistent(i) != 0});
    for (INT i = 0; i < Chatters; i++)
        P.Chatters.push_back({"PLAYER", "A LINE OF CHAT", ChatterLife(i)});
    // PlainRun writes entries 257 to 287 through data() without changing size(), so the storage
    // has to be reserved beyond the 256 colours pushed here. It comes after the assignment above,
    // which replaces the vector.
    P.Palette.reserve(512);
    for (INT i = 0; i < 256; i++)
        P.Palette.push_back(FColor((BYTE)i, (BYTE)(255 - i), (BYTE)(i * 3), 255));
}

float PlainRun(FPlainHud& P)
{
    float Last = 0.0f, Now = 0.0f;
    for (INT t = 0; t < Ticks; t++)
    {
        Now += Dt;
        P.Ammo.Step(Dt);
        P.Radar.Step(Dt);
        P.Timer.Step(Dt);
        P.Highlight.Step(Dt);
        // The bound is worked out anew on each pass. When message 0 of 8 is erased, message 4
        // slides into slot 3 and loses its first Dt in the same tick; i stays put because the next
        // message now sits there.
        if (P.BoxState == 2)
            for (size_t i = 0; i < std::min<size_t>(P.Messages.size(), 4);)
            {
                FPlainMessage& M = P.Messages[i];
                if (M.Life >= 0.0f)
                {
                    M.Life -= Dt;
                    // A persistent message drops just below zero once and then fails the test
                    // above, so its lifetime freezes at that small negative value.
                    if (M.Life <= 0.0f && !M.bPersistent)
                    {
                        P.Messages.erase(P.Messages.begin() + (long)i);
                        if (P.Messages.empty())
                            P.BoxState = 3;
                        continue;
                    }
                }
                i++;
            }
        if (P.ObjectiveState == 2)
        {
            P.ObjectiveElapsed += Dt;
            // The tick that passes the duration does not step the clock; it ends the blinking with
            // the marker off, while the clock's Acc keeps its value.
            if (P.ObjectiveElapsed <= P.ObjectiveDuration)
                P.Objective.Step(Dt);
            else
            {
                P.ObjectiveState = 1;
                P.ObjectiveElapsed = 0.0f;
                P.Objective.On = false;
            }
        }
        P.Talk.Step(Dt);
        for (size_t i = 0; i < P.Chatters.size();)
        {
            FPlainChatter& C = P.Chatters[i];
            if (C.Life > 0.0f)
            {
                C.Life -= Dt;
                if (C.Life <= 0.0f)
                {
                    P.Chatters.erase(P.Chatters.begin() + (long)i);
                    continue;
                }
            }
            i++;
        }
        // The fraction is dropped, not carried. One tick gives 40/60, so N is 0 and Last stays;
        // two ticks give 1.33, so N is 1. The ring thus turns one entry about every second tick.
        INT N = (INT)(40.0f * (Now - Last));
        if (N > 0)
        {
            N &= 31;
            Last = Now;
            FColor* C = P.Palette.data();
            // Turns the ring of entries 1 to 31 left by N, leaving entry 0 alone. The first N
            // entries must be saved behind the ring before the second move overwrites them; that
            // move then pulls them in at the end.
            std::memmove(&C[32], &C[1], N * sizeof(FColor));
            std::memmove(&C[1], &C[1 + N], 31 * sizeof(FColor));
            // The copy swaps bits 3 and 4 of the index: entry 256 + 8 takes colour 16, 256 + 16
            // takes colour 8, and 256 + 24 takes colour 24.
            for (INT i = 1; i < 32; i++)
                C[256 + i] = C[(i & ~24) | ((i & 8) << 1) | ((i & 16) >> 1)];
        }
    }
    return Last;
}

// Floats are compared exactly, so the plain loop has to keep the same operations in the same
// order; an equivalent formula that rounds differently would fail here.
bool SameOutcome(const FHudScene& S, const FPlainHud& P)
{
    const AKvHUD* H = S.HUD;
    if (H->m_aMessages.Num() != (INT)P.Messages.size() || H->m_aChatters.Num() != (INT)P.Chatters.size())
        return false;
    for (INT i = 0; i < H->m_aMessages.Num(); i++)
        if (H->m_aMessages(i).fLifeTime != P.Messages[i].Life)
            return false;
    for (INT i = 0; i < H->m_aChatters.Num(); i++)
        if (H->m_aChatters(i).fLifeTime != P.Chatters[i].Life)
            return false;
    if ((bool)H->m_bHighlightBlinkOn != P.Highlight.On || (bool)H->m_bTalkBlinkOn != P.Talk.On ||
        (H->m_fTimerBlinkOn != 0.0f) != P.Timer.On || (bool)H->m_bAmmoBlinkOn != P.Ammo.On ||
        H->m_fAmmoBlinkTime != P.Ammo.Acc || H->m_eObjectiveMarkerState != P.ObjectiveState)
        return false;
    // 63 entries cover entry 0, the ring, and scratch up to entry 62, the last one a turn by 31
    // can write.
    const FColor* E = (const FColor*)S.Trace->Palette->Colors.GetData();
    // The ring with its scratch, and the device's copy (its entry 256 is
    // never written).
    return std::memcmp(E, P.Palette.data(), 63 * sizeof(FColor)) == 0 &&
           std::memcmp(E + 257, P.Palette.data() + 257, 31 * sizeof(FColor)) == 0;
}

void BM_HudTick(benchmark::State& State)
{
    FHudScene& S = Scene();
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetHud(S);
        State.ResumeTiming();
        benchmark::DoNotOptimize(EngineRun(S));
    }
    // The HUD still holds the end state of the last timed run, so one plain run from the same
    // start is enough to check it, outside the timing.
    FPlainHud P;
    ResetPlain(P);
    PlainRun(P);
    if (!SameOutcome(S, P))
        State.SkipWithError("the HUD's tick ends elsewhere than the plain loop");
    State.SetItemsProcessed(State.iterations() * Ticks);
}

void BM_PlainHudTick(benchmark::State& State)
{
    FPlainHud P;
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetPlain(P);
        State.ResumeTiming();
        benchmark::DoNotOptimize(PlainRun(P));
    }
    State.SetItemsProcessed(State.iterations() * Ticks);
}

BENCHMARK(BM_HudTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHudTick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The strings repeat the names registered above; renaming a benchmark function means changing
    // its string too.
    return RunBenchmarks(argc, argv,
                         {{"HUD tick and heartbeat palette x1,000, 8 messages and 8 chatters vs plain structs",
                           "BM_HudTick", "BM_PlainHudTick", 1.5}});
}
