// The split-screen HUD of both players (each with a rifle, the upper one
// empty with spare magazines, so its reload prompt shows) and the names over
// the heads of 16 friendly players of a networked game, into the tests'
// recording canvas and interface, against a plain loop issuing the same tile
// and text calls from precomputed values into the same recorders, flushing
// where the HUD flushes. Both sides start from emptied recorders; their
// tiles, batches and texts are checked equal.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "engine/XnEngine.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnTexture.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/game/hud/HudPanelFixture.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr INT Friends = 16;

FHudPanelFixture& Scene()
{
    static FHudPanelFixture* S = nullptr;
    if (S)
        return *S;
    // The object system as the HUD's tests bring it up.
    GIsStarted = 1;
    FName::StaticInit();
    RegisterEngineAndGameClasses(0, nullptr);
    UObject::StaticInit();
    RegisterEngineNativesAndNames();
    GIsScriptable = 1;
    S = new FHudPanelFixture();
    FHudPanelFixture& F = *S;
    F.Info->NetMode = 1;
    AGameInfo* Game = F.Spawn<AGameInfo>();
    Game->bSplitScreen = 1;
    F.Info->Game = Game;
    F.HudAtlas->SplitFrame = AddAtlasRegion(F.HudAtlas, 0, 300, 200, 60);
    for (INT i = 0; i < 5; i++)
    {
        UTexture* Trace = MakeTraceTexture(F.Package, 64, 64);
        Trace->USize = 64;
        Trace->VSize = 16;
        F.HUD->m_apHeartBeatTexture[i] = Trace;
    }
    F.Arm(AKvWeapons::StaticClass(), 0, 30, 3);
    F.HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    F.HUD->m_bShowMessageBoxOnline = 1;
    F.HUD->m_fMessageBoxHeight = 40.0f;
    // The names: 16 friends in a row ahead of the camera, their scores
    // from just above the threshold to beyond the full-visibility score.
    GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass(), F.Package);
    GGameplaySettings->m_iNameScoreThreshold = 10;
    GGameplaySettings->m_iNameScoreFull = 60;
    GGameplaySettings->m_fNameOffsetStanding = 100.0f;
    GGameplaySettings->m_fNameOffsetCrouched = 70.0f;
    F.Player->FieldOfView = 90.0f;
    F.Viewport->ScaleX = F.Viewport->ScaleY = 1.0f;
    for (INT i = 0; i < Friends; i++)
    {
        AKvTalvern* P = F.Spawn<AKvTalvern>(FVector(800.0f, (FLOAT)(100 * i - 750), 0.0f));
        P->PawnType = 1;
        P->bIsCrouched = i % 3 == 0;
        P->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
        P->PlayerReplicationInfo->PlayerName = FString::Printf("Player %02i", i);
        F.Level->PawnList.AddItem(FPawnListEntry{P, 0, 12 + 5 * i});
    }
    return F;
}

// Both players' panels, then the names over the heads.
void EngineFrame(FHudPanelFixture& F)
{
    F.Clear();
    GTicks++;
    AKvHUD* HUD = F.HUD;
    HUD->UpdateSharedBlends();
    FCanvasUtil Util(F.Viewport, &F.RI, 0, 1);
    for (INT Player = 0; Player < 2; Player++)
    {
        F.Player->m_iPlayerIndex = Player;
        HUD->BeginDesignFrame(F.Canvas);
        HUD->DrawHudForSplitScreen(F.Canvas, &Util, HUD->m_pHudBlend);
    }
    FHudPass Pass;
    Pass.Canvas = F.Canvas;
    Pass.Util = &Util;
    Pass.ViewPawn = F.Pawn;
    Pass.bStandalone = 0;
    HUD->BeginDesignFrame(F.Canvas);
    HUD->PrintNamesOverHeads(Pass);
    Util.Flush();
}

// One recorded tile: its material, two corners and the batch it went out
// in; one recorded text.
struct FSplitCall
{
    UMaterial* Material;
    FOrthoVertex V[2];
    size_t Batch;
};
struct FSplitText
{
    std::string Text;
    INT X, Y;
    FColor Color;
};

FColor Doubled(FColor C)
{
    return FColor((BYTE)(C.R << 1), (BYTE)(C.G << 1), (BYTE)(C.B << 1), (BYTE)(C.A << 1));
}

void Record(FHudPanelFixture& F, std::vector<FSplitCall>& Calls, std::vector<FSplitText>& Texts)
{
    Calls.clear();
    Texts.clear();
    for (size_t b = 0; b < F.RI.Batches.size(); b++)
    {
        const FOrthoBatch& B = F.RI.Batches[b];
        for (size_t i = 0; i + 1 < B.Vertices.size(); i += 2)
            Calls.push_back({B.Material, {B.Vertices[i], B.Vertices[i + 1]}, b});
    }
    for (const FHudText& T : F.Canvas->Printed)
        Texts.push_back({T.Text, (INT)T.X, (INT)T.Y, T.Color});
}

void PlainFrame(FHudPanelFixture& F, const std::vector<FSplitCall>& Calls, const std::vector<FSplitText>& Texts)
{
    F.Clear();
    {
        FCanvasUtil Util(F.Viewport, &F.RI, 0, 1);
        size_t Batch = Calls.empty() ? 0 : Calls[0].Batch;
        for (const FSplitCall& C : Calls)
        {
            if (C.Batch != Batch)
                Util.Flush(), Batch = C.Batch;
            const FOrthoVertex* V = C.V;
            Util.DrawTile(V[0].X, V[0].Y, V[1].X, V[1].Y, V[0].U, V[0].V, V[1].U, V[1].V, 1.0f, C.Material,
                          Doubled(V[0].Color));
        }
    }
    for (const FSplitText& T : Texts)
        F.Canvas->_DrawString(F.HUD->m_pSmallFont, T.X, T.Y, T.Text.c_str(), T.Color.Plane(), 0, 0, 0);
}

bool SameCalls(const std::vector<FSplitCall>& A, const std::vector<FSplitCall>& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); i++)
        for (INT k = 0; k < 2; k++)
        {
            const FOrthoVertex &P = A[i].V[k], &Q = B[i].V[k];
            if (A[i].Material != B[i].Material || A[i].Batch != B[i].Batch || P.X != Q.X || P.Y != Q.Y || P.U != Q.U || P.V != Q.V ||
                P.Color != Q.Color)
                return false;
        }
    return true;
}

bool SameTexts(const std::vector<FSplitText>& A, const std::vector<FSplitText>& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); i++)
        if (A[i].Text != B[i].Text || A[i].X != B[i].X || A[i].Y != B[i].Y || A[i].Color != B[i].Color)
            return false;
    return true;
}

void BM_HudSplitScreenAndNames(benchmark::State& State)
{
    FHudPanelFixture& F = Scene();
    for (auto _ : State)
    {
        EngineFrame(F);
        benchmark::DoNotOptimize(F.RI.Batches.data());
    }
    State.counters["texts"] = (double)F.Canvas->Printed.size();
    State.counters["batches"] = (double)F.RI.Batches.size();
}

void BM_HudSplitScreenAndNamesReference(benchmark::State& State)
{
    FHudPanelFixture& F = Scene();
    // The smoothed scores settle after a few frames; the calls of a settled
    // frame are the reference's.
    for (INT i = 0; i < 16; i++)
        EngineFrame(F);
    std::vector<FSplitCall> Calls, Replayed;
    std::vector<FSplitText> Texts, ReplayedTexts;
    Record(F, Calls, Texts);
    if (Texts.size() < (size_t)Friends)
        State.SkipWithError("the names over the heads are missing");
    PlainFrame(F, Calls, Texts);
    Record(F, Replayed, ReplayedTexts);
    if (!SameCalls(Calls, Replayed) || !SameTexts(Texts, ReplayedTexts))
        State.SkipWithError("the plain loop drew other tiles or texts");
    for (auto _ : State)
    {
        PlainFrame(F, Calls, Texts);
        benchmark::DoNotOptimize(F.RI.Batches.data());
    }
    State.counters["texts"] = (double)F.Canvas->Printed.size();
    State.counters["batches"] = (double)F.RI.Batches.size();
}

BENCHMARK(BM_HudSplitScreenAndNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudSplitScreenAndNamesReference)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"split-screen HUD of two players and 16 names over heads, vs the same calls precomputed",
                           "BM_HudSplitScreenAndNames", "BM_HudSplitScreenAndNamesReference", 2.0}});
}
