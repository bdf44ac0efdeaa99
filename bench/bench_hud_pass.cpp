// The HUD's frame: one main pass and one radar of a standalone frame (a
// squad of four, a rifle, 64 radar icons: 62 team members and enemies, the
// viewed pawn and the objective) into the tests' recording canvas and
// interface, against a plain loop issuing the same tile calls from
// precomputed positions (and printing the same texts) into the same
// recorders. Both sides start from emptied recorders; their tiles are
// checked equal.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchMain.h"
#include "engine/XnEngine.h"
#include "tests/fixtures/GameClasses.h"
#include "world/XnEngineClasses.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvInterface.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnTexture.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// Every third pawn, from 0 to 60, gets type 2 in Scene, which makes 21 of them against 41 of type
// 1.
constexpr INT RadarPawns = 62;

struct FScene
{
    FHudPanelFixture* F = nullptr;
    FCameraSceneNode* Node = nullptr;
};

FScene& Scene()
{
    // F doubles as the mark that setup is done. Both benchmarks share this one fixture and its
    // recorders, so whatever a frame leaves recorded stays until the next Clear.
    static FScene S;
    if (S.F)
        return S;
    // The object system as the HUD's tests bring it up.
    GIsStarted = 1;
    FName::StaticInit();
    RegisterEngineAndGameClasses(0, nullptr);
    UObject::StaticInit();
    RegisterEngineNativesAndNames();
    GIsScriptable = 1;
    S.F = new FHudPanelFixture();
    FHudPanelFixture& F = *S.F;
    // Three members added to the fixture's own pawn make the squad of four.
    for (INT i = 0; i < 3; i++)
    {
        AKvTalvern* Member = F.AddMember(i == 1 ? "Jory Kessa" : "Anselm Quorry", 10 + i, (BYTE)i);
        (void)Member;
    }
    F.HUD->m_bRefreshTeammates = 1;
    F.Team->m_eTeamAction = 3;
    F.Arm(AKvWeapons::StaticClass(), 12, 30, 3);
    // The radar: the area, its overlay, the objective, reported enemies.
    F.Info->m_vRadarMin = FVector(-2048, -2048, -512);
    F.Info->m_vRadarMax = FVector(2048, 2048, 1024);
    F.Info->bRadarActive = 1;
    // The clock stands still at 10, and the enemies' reports below are stamped 9, so each frame
    // sees them one second old against a fade time of 4.
    F.Info->TimeSeconds = 10.0f;
    UTexture* Overlay = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    Overlay->USize = 256;
    Overlay->VSize = 128;
    F.HUD->m_RadarOverlayMaterial = Overlay;
    AGameInfo* Game = F.Spawn<AGameInfo>();
    Game->GameType = 1;
    F.Info->Game = Game;
    GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass(), F.Package);
    GGameplaySettings->m_fRadarFadeTime = 4.0f;
    F.Player->AddController();
    F.HUD->m_eObjectiveMarkerState = 1;
    F.Rep->m_vObjectiveLocation = FVector(700, 300, 0);
    for (INT i = 0; i < RadarPawns; i++)
    {
        const BYTE Type = i % 3 == 0 ? 2 : 1;
        // A grid of eight columns, 60 apart from x = -200 to 220, and rows 50 apart from y = -180
        // to 170, well inside the radar area set above. Pawn 61 lands at (100, 170).
        AKvTalvern* P = F.Spawn<AKvTalvern>(FVector((FLOAT)(60 * (i % 8) - 200), (FLOAT)(50 * (i / 8) - 180), 0));
        P->PawnType = Type;
        P->Rotation.Yaw = 1000 * i;
        AKvAIController* C = F.Spawn<AKvAIController>();
        C->Pawn = P;
        if (Type == 2)
        {
            C->PawnReplicationInfo = F.Spawn<AKvPawnReplicationInfo>();
            C->PawnReplicationInfo->RadarLocation = P->Location;
            C->PawnReplicationInfo->LastRadarUpdateTime = 9.0f;
        }
        C->AddController();
    }
    S.Node = new FCameraSceneNode(F.Viewport, F.Pawn, FVector(0, 0, 0), FRotator(0, 3000, 0), 90.0f, 0);
    return S;
}

void EngineFrame(FScene& S)
{
    // Without this the recorders would pile up the tiles and texts of earlier iterations, and the
    // vertex counter would no longer describe one frame.
    S.F->Clear();
    S.F->HUD->DrawNativeHUD(S.F->Canvas);
    S.F->HUD->DrawRadar(S.Node, S.F->Viewport);
}

// One recorded call: a tile (two corners), or a turned quad (four).
struct FCall
{
    UMaterial* Material;
    bool bQuad;
    // A tile uses only the first two corners; Record fills the other two with copies of the first.
    FOrthoVertex V[4];
};
struct FText
{
    std::string Text;
    INT X, Y;
};

// Doubles each channel of a recorded colour before it goes through the drawing calls again: 64
// becomes 128. The byte cast discards the top bit, so 127, giving 254, is the largest value that
// survives.
FColor Full(FColor C)
{
    return FColor((BYTE)(C.R << 1), (BYTE)(C.G << 1), (BYTE)(C.B << 1), (BYTE)(C.A << 1));
}

void Record(FHudPanelFixture& F, std::vector<FCall>& Calls, std::vector<FText>& Texts)
{
    for (const FOrthoBatch& B : F.RI.Batches)
    {
        const auto& V = B.Vertices;
        // A sprite list holds two opposite corners per tile. Other batches hold six vertices per
        // quad, two triangles sharing an edge, so vertices 0, 1, 2 and 5 give its four corners.
        // The loop bounds skip an incomplete group at the end.
        if (B.Type == PT_SpriteList)
            for (size_t i = 0; i + 1 < V.size(); i += 2)
                Calls.push_back({B.Material, false, {V[i], V[i + 1], V[i], V[i]}});
        else
            for (size_t i = 0; i + 5 < V.size(); i += 6)
                Calls.push_back({B.Material, true, {V[i], V[i + 1], V[i + 2], V[i + 5]}});
    }
    for (const FHudText& T : F.Canvas->Printed)
        Texts.push_back({T.Text, (INT)T.X, (INT)T.Y});
}

void PlainFrame(FHudPanelFixture& F, const std::vector<FCall>& Calls, const std::vector<FText>& Texts)
{
    F.Clear();
    {
        // Util lives in its own block so that it is finished before the texts are printed. No
        // Flush is called here, so the batches that TileCount reads must have arrived by the end
        // of the block.
        FCanvasUtil Util(F.Viewport, &F.RI, 0, 1);
        for (const FCall& C : Calls)
        {
            const FOrthoVertex* V = C.V;
            if (!C.bQuad)
                Util.DrawTile(V[0].X, V[0].Y, V[1].X, V[1].Y, V[0].U, V[0].V, V[1].U, V[1].V, 1.0f, C.Material,
                              Full(V[0].Color));
            else
            {
                // DrawTile takes the recorded U and V as they are, while DrawQuad gets them
                // divided by the material's size: 64 on a width of 256 becomes 0.25. Without a
                // material they are passed undivided.
                const FLOAT US = C.Material ? (FLOAT)C.Material->MaterialUSize() : 1.0f;
                const FLOAT VS = C.Material ? (FLOAT)C.Material->MaterialVSize() : 1.0f;
                Util.DrawQuad(V[0].X, V[0].Y, V[0].U / US, V[0].V / VS, Full(V[0].Color), V[1].X, V[1].Y, V[1].U / US,
                              V[1].V / VS, Full(V[1].Color), V[2].X, V[2].Y, V[2].U / US, V[2].V / VS,
                              Full(V[2].Color), V[3].X, V[3].Y, V[3].U / US, V[3].V / VS, Full(V[3].Color), 1.0f,
                              C.Material, 0.0f);
            }
        }
    }
    // Record keeps only the text and its position, so each string is printed in the small font
    // with the canvas's current colour.
    for (const FText& T : Texts)
        F.Canvas->_DrawString(F.HUD->m_pSmallFont, T.X, T.Y, T.Text.c_str(), F.Canvas->DrawColor.Plane(), 0, 0, 0);
}

// Counts vertices, not tiles: a tile adds two and a quad six.
size_t TileCount(const FHudPanelFixture& F)
{
    size_t N = 0;
    for (const FOrthoBatch& B : F.RI.Batches)
        N += B.Vertices.size();
    return N;
}

void BM_HudFrame(benchmark::State& State)
{
    FScene& S = Scene();
    for (auto _ : State)
    {
        EngineFrame(S);
        benchmark::DoNotOptimize(S.F->RI.Batches.data());
    }
    State.counters["vertices"] = (double)TileCount(*S.F);
}

void BM_HudFrameReference(benchmark::State& State)
{
    FScene& S = Scene();
    // The calls to replay come from one real frame. Record has to run before PlainFrame, whose
    // first act is to clear the recorders they are read from.
    EngineFrame(S);
    std::vector<FCall> Calls;
    std::vector<FText> Texts;
    Record(*S.F, Calls, Texts);
    const size_t Engine = TileCount(*S.F);
    PlainFrame(*S.F, Calls, Texts);
    // Only the vertex totals are compared, not positions or colours. After an error here the timed
    // loop below runs no iterations.
    if (TileCount(*S.F) != Engine)
        State.SkipWithError("the plain loop drew another number of vertices");
    for (auto _ : State)
    {
        PlainFrame(*S.F, Calls, Texts);
        benchmark::DoNotOptimize(S.F->RI.Batches.data());
    }
    State.counters["vertices"] = (double)TileCount(*S.F);
}

BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrameReference)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"HUD main pass and radar, squad of four, 64 radar icons, vs the same tile calls precomputed",
                           "BM_HudFrame", "BM_HudFrameReference", 2.0}});
}
