// The radar: where its icons land as the camera turns, the radar area's
// aspect and the zoom, enemy reports and their fade, the objective's arrow,
// the split-screen place, the edge markers, a flat radar area; and its
// slide and zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/XnGameplaySettings.h"
#include "game/XnKvInterface.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnTexture.h"
#include "render/scene/FSceneNode.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// Window centre at zoom 1 and stretch 1: (436 + 19 + 66, 360 + 3.5 + 38).
constexpr FLOAT CentreX = 521.0f;
constexpr FLOAT CentreY = 401.5f;

struct FRadarFixture : FHudPanelFixture
{
    UTexture* Overlay;
    AGameInfo* Game;
    UKvGameplaySettings* SavedSettings;

    FRadarFixture()
    {
        Info->m_vRadarMin = FVector(-1000, -1000, -500);
        Info->m_vRadarMax = FVector(1000, 1000, 500);
        Overlay = ConstructObject<UTexture>(UTexture::StaticClass(), Package);
        Overlay->USize = 256;
        Overlay->VSize = 128;
        HUD->m_RadarOverlayMaterial = Overlay;
        Game = Spawn<AGameInfo>();
        Game->GameType = 1;
        Info->Game = Game;
        SavedSettings = GGameplaySettings;
        GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass(), Package);
        GGameplaySettings->m_fRadarFadeTime = 4.0f;
        Player->AddController();
    }
    ~FRadarFixture() { GGameplaySettings = SavedSettings; }

    // A pawn of the given type at Location, with a controller in the
    // level's list (and its report, for an enemy).
    AKvTalvern* Add(FVector Location, BYTE Type, INT Yaw = 0)
    {
        AKvTalvern* P = Spawn<AKvTalvern>(Location);
        P->PawnType = Type;
        P->Rotation.Yaw = Yaw;
        AKvAIController* C = Spawn<AKvAIController>();
        C->Pawn = P;
        P->Controller = C;
        if (Type == 2)
            C->PawnReplicationInfo = Spawn<AKvPawnReplicationInfo>();
        C->AddController();
        return P;
    }
    void Draw(FVector Camera = FVector(0, 0, 0), INT Yaw = 0)
    {
        RI.Batches.clear();
        FCameraSceneNode Node(Viewport, Pawn, Camera, FRotator(0, Yaw, 0), 90.0f, 0);
        HUD->DrawRadar(&Node, Viewport);
    }
    std::vector<FDrawnTile> Icons(INT Region) const { return TilesOf(Region); }
};

void ExpectAt(const std::vector<FDrawnTile>& Tiles, FLOAT X, FLOAT Y, const char* What)
{
    ASSERT_EQ(Tiles.size(), 1u) << What;
    EXPECT_NEAR(Tiles[0].CX, X, 0.6f) << What;
    EXPECT_NEAR(Tiles[0].CY, Y, 0.6f) << What;
}
} // namespace

TEST(HudRadar, IconsTurnWithTheCameraAboutTheCentre)
{
    FRadarFixture F;
    F.Pawn->Rotation.Yaw = 0;
    AKvTalvern* Ahead = F.Add(FVector(200, 0, 0), 1);
    const INT Arrow = F.HudAtlas->RadarArrow;
    F.Draw();
    // The viewed pawn at the centre; a member 200 ahead of a 2000-wide area
    // 0.1 x 152 above it.
    auto Tiles = F.Icons(Arrow);
    ASSERT_EQ(Tiles.size(), 2u);
    // The level's controllers run newest first: the member, then the player.
    EXPECT_NEAR(Tiles[1].CX, CentreX, 0.6f);
    EXPECT_NEAR(Tiles[1].CY, CentreY, 0.6f);
    EXPECT_NEAR(Tiles[0].CX, CentreX, 0.6f);
    EXPECT_NEAR(Tiles[0].CY, CentreY - 15.2f, 0.6f);

    // To the right; then the camera turns right a quarter: that one is
    // ahead and the first is on the left.
    Ahead->Location = FVector(0, 200, 0);
    F.Draw();
    EXPECT_NEAR(F.Icons(Arrow)[0].CX, CentreX + 26.4f, 0.6f);
    EXPECT_NEAR(F.Icons(Arrow)[0].CY, CentreY, 0.6f);
    F.Draw(FVector(0, 0, 0), 16384);
    EXPECT_NEAR(F.Icons(Arrow)[0].CX, CentreX, 0.6f);
    EXPECT_NEAR(F.Icons(Arrow)[0].CY, CentreY - 15.2f, 0.6f);
    Ahead->Location = FVector(200, 0, 0);
    F.Draw(FVector(0, 0, 0), 16384);
    EXPECT_NEAR(F.Icons(Arrow)[0].CX, CentreX - 26.4f, 0.6f);
    EXPECT_NEAR(F.Icons(Arrow)[0].CY, CentreY, 0.6f);

    // An area twice as long in X scales both axes by X.
    F.Info->m_vRadarMin = FVector(-2000, -1000, 0);
    F.Info->m_vRadarMax = FVector(2000, 1000, 0);
    F.Draw();
    EXPECT_NEAR(F.Icons(Arrow)[0].CY, CentreY - 7.6f, 0.6f);
    Ahead->Location = FVector(0, 200, 0);
    F.Draw();
    EXPECT_NEAR(F.Icons(Arrow)[0].CX, CentreX + 13.2f, 0.6f);
}

TEST(HudRadar, EnemyReportsFadeAndOnlyTheObjectiveShowsBeyondTheEdge)
{
    FRadarFixture F;
    F.Info->bRadarActive = 1;
    F.Info->TimeSeconds = 10.0f;
    AKvTalvern* Enemy = F.Add(FVector(0, -300, 0), 2);
    AKvPawnReplicationInfo* Report = Enemy->Controller->PawnReplicationInfo;
    Report->RadarLocation = FVector(100, 0, 0);
    const INT Arrow = F.HudAtlas->RadarArrow;
    struct FCase
    {
        FLOAT ReportTime;
        FVector Where;
        INT Shown; // -1: not shown, else its alpha
    } Cases[] = {
        {6.0f, FVector(100, 0, 0), -1},  // as old as the fade time
        {8.0f, FVector(100, 0, 0), 127}, // half as old
        {9.5f, FVector(100, 0, 250), -1}, // too far above the camera
        {9.5f, FVector(900, 0, 0), -1},  // outside the window
    };
    for (const FCase& C : Cases)
    {
        Report->LastRadarUpdateTime = C.ReportTime;
        Report->RadarLocation = C.Where;
        F.Draw();
        const auto Tiles = F.Icons(Arrow);
        ASSERT_EQ(Tiles.size(), C.Shown < 0 ? 1u : 2u) << C.ReportTime << " the viewed pawn's own and the enemy's";
        if (C.Shown >= 0)
        {
            EXPECT_EQ(Tiles[0].Color, FColor(255 >> 1, 96 >> 1, 96 >> 1, (BYTE)C.Shown >> 1));
            EXPECT_NEAR(Tiles[0].CY, CentreY - 7.6f, 0.6f);
        }
    }
    // Not shown where the game type has no enemy reports.
    Report->LastRadarUpdateTime = 9.5f;
    Report->RadarLocation = FVector(100, 0, 0);
    F.Game->GameType = 4;
    F.Draw();
    EXPECT_EQ(F.Icons(Arrow).size(), 1u);

    // The objective beyond the top edge: an arrow on the edge pointing up.
    F.HUD->m_eObjectiveMarkerState = 1;
    F.Rep->m_vObjectiveLocation = FVector(900, 0, 0);
    F.Draw();
    auto Tiles = F.Icons(Arrow);
    ASSERT_EQ(Tiles.size(), 2u);
    EXPECT_NEAR(Tiles[1].CX, CentreX, 0.6f);
    EXPECT_NEAR(Tiles[1].CY, CentreY - 34.0f, 0.6f);
    EXPECT_NEAR(Tiles[1].Y - Tiles[1].Y2, 8.0f, 0.01f) << "turned half a turn: pointing up";
    EXPECT_TRUE(F.Icons(F.HudAtlas->RadarObjective).empty());
    // Inside: its own region, in its colour.
    F.Rep->m_vObjectiveLocation = FVector(100, 0, 0);
    F.Draw();
    const auto Objective = F.Icons(F.HudAtlas->RadarObjective);
    ASSERT_EQ(Objective.size(), 1u);
    EXPECT_EQ(Objective[0].Color, FColor(131 >> 1, 147 >> 1, 202 >> 1, 255 >> 1));

    // At zoom 2 the window shows twice the area: 500 ahead, outside at
    // zoom 1, is inside.
    F.Rep->m_vObjectiveLocation = FVector(500, 0, 0);
    F.Draw();
    EXPECT_TRUE(F.Icons(F.HudAtlas->RadarObjective).empty());
    F.HUD->m_fRadarZoom = 2.0f;
    F.HUD->m_fRadarX = 436.0f - 170.0f;
    F.HUD->m_fRadarY = 259.0f - 90.0f;
    F.Draw();
    ExpectAt(F.Icons(F.HudAtlas->RadarObjective), 266.0f + 38.0f + 132.0f, 169.0f + 7.0f + 76.0f - 38.0f, "zoomed");
}

TEST(HudRadar, FrameOverlayEdgesAndTheSplitScreenPlace)
{
    FRadarFixture F;
    F.HUD->m_bHighlightRadar = F.HUD->m_bHighlightBlinkOn = 1;
    F.HUD->m_bEdgeBlinkOn = 1;
    F.Pawn->PawnReplicationInfo = F.Spawn<AKvPawnReplicationInfo>();
    F.Pawn->PawnReplicationInfo->m_bHitDirections = 0x01 | 0x20;
    F.Draw();
    const auto Frame = F.Icons(F.HudAtlas->RadarFrame);
    ASSERT_EQ(Frame.size(), 1u);
    EXPECT_FLOAT_EQ(Frame[0].X, 436.0f);
    EXPECT_FLOAT_EQ(Frame[0].Y2 - Frame[0].Y, 90.0f) << "at zoom 1, half the region";
    std::vector<FDrawnTile> Overlay;
    for (const FDrawnTile& T : F.Tiles())
        if (T.Material && ((UFinalBlend*)T.Material)->Material == F.Overlay)
            Overlay.push_back(T);
    ASSERT_EQ(Overlay.size(), 1u);
    EXPECT_FLOAT_EQ(Overlay[0].X, 455.0f);
    EXPECT_FLOAT_EQ(Overlay[0].X2, 455.0f + 132.0f);
    EXPECT_EQ(Overlay[0].Color.A, 64 >> 1);
    // The top-left corner as it is; the bottom centre piece flipped.
    const auto Corner = F.Icons(F.HudAtlas->RadarRimCorner);
    ExpectAt(Corner, 455.0f + 2.5f, 363.5f + 2.5f, "corner");
    std::vector<FDrawnTile> Centre;
    for (const FDrawnTile& T : F.Tiles())
        if (T.Region == -1 && T.X > 455.0f && T.Y > 363.5f + 60.0f)
            Centre.push_back(T);
    ExpectAt(Centre, 455.0f + 66.0f, 363.5f + 76.0f - 1.5f, "bottom centre");

    // Split screen: the second player's radar at 390, 30 units shorter.
    F.Game->bSplitScreen = 1;
    F.Player->m_iPlayerIndex = 1;
    F.Draw();
    EXPECT_FLOAT_EQ(F.HUD->m_fRadarY, 390.0f);
    // Full-screen mode: the stretch of the whole screen.
    const FLOAT Sy = F.HUD->m_fStretchY;
    EXPECT_NEAR(F.Icons(F.HudAtlas->RadarFrame)[0].Y, 390.0f * Sy, 0.1f);
    EXPECT_NEAR(F.Icons(F.HudAtlas->RadarFrame)[0].Y2 - F.Icons(F.HudAtlas->RadarFrame)[0].Y, 75.0f * Sy, 0.1f);
    F.Player->m_iPlayerIndex = 0;
    F.Draw();
    EXPECT_FLOAT_EQ(F.HUD->m_fRadarY, 150.0f);
}

TEST(HudRadar, AFlatAreaDrawsTheFrameWithoutIconsAndHeadingsNeverTurnNaN)
{
    FRadarFixture F;
    F.HUD->m_bHighlightRadar = F.HUD->m_bHighlightBlinkOn = 1;
    F.Add(FVector(200, 0, 0), 1);
    F.Info->m_vRadarMax.X = F.Info->m_vRadarMin.X;
    F.Draw();
    EXPECT_EQ(F.Icons(F.HudAtlas->RadarFrame).size(), 1u);
    EXPECT_EQ(F.Tiles().size(), 2u) << "the frame and the overlay";
    EXPECT_TRUE(F.Icons(F.HudAtlas->RadarArrow).empty());

    // Two pawns facing the same way at a yaw whose facing's length rounds
    // past 1: the icon is still drawn where it belongs.
    F.Info->m_vRadarMax.X = 1000;
    INT Yaw = 0;
    for (INT Y = 1; Y < 65536 && !Yaw; Y += 7)
    {
        const FLOAT C = GMath.CosLookup(Y), S = GMath.SinLookup(Y);
        if (C * C + S * S > 1.0f)
            Yaw = Y;
    }
    ASSERT_NE(Yaw, 0) << "no yaw rounds past 1";
    F.Pawn->Rotation.Yaw = Yaw;
    F.Add(FVector(100, 0, 0), 1, Yaw);
    F.Draw();
    for (const FDrawnTile& T : F.Icons(F.HudAtlas->RadarArrow))
    {
        EXPECT_FALSE(std::isnan(T.CX) || std::isnan(T.CY));
        EXPECT_NEAR(T.CX, CentreX, 0.6f);
    }
}

TEST(HudRadar, NothingWithoutTheMiniMapTheOptionOrWhenHidden)
{
    FRadarFixture F;
    auto Drawn = [&] {
        F.Draw();
        return !F.RI.Batches.empty();
    };
    EXPECT_TRUE(Drawn());
    F.Options->SetFlag(GOFLAG_HudRadar, 0);
    EXPECT_FALSE(Drawn()) << "show-HUD option clear";
    F.Options->SetFlag(GOFLAG_HudRadar, 1);
    F.Player->m_MiniMap = nullptr;
    EXPECT_FALSE(Drawn()) << "no mini-map";
    F.Player->m_MiniMap = F.MiniMap;
    F.HUD->m_bHideHUD = 1;
    EXPECT_FALSE(Drawn()) << "hidden";
}

TEST(HudRadar, AZoomRequestHoldsSlidesUpThenGrowsAndBack)
{
    FRadarFixture F;
    AKvHUD* H = F.HUD;
    H->m_fRadarHoldDuration = 0.5f;
    H->m_fRadarSlideSpeed = 400.0f;
    H->m_fRadarZoomSpeed = 4.0f;
    F.MiniMap->bZoomRequested = 1;
    H->UpdateRadarZoom(0.25f);
    EXPECT_EQ(F.MiniMap->bHolding, 1u);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 360.0f);
    H->UpdateRadarZoom(0.25f);
    EXPECT_EQ(F.MiniMap->bHolding, 0u);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 260.0f);
    H->UpdateRadarZoom(0.25f);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 259.0f) << "slid up, no higher than 259";
    EXPECT_FLOAT_EQ(H->m_fRadarZoom, 1.0f) << "nothing else that tick";
    H->UpdateRadarZoom(0.125f);
    EXPECT_FLOAT_EQ(H->m_fRadarZoom, 1.5f);
    EXPECT_FLOAT_EQ(H->m_fRadarX, 436.0f - 85.0f);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 259.0f - 45.0f);
    H->UpdateRadarZoom(1.0f);
    EXPECT_FLOAT_EQ(H->m_fRadarZoom, 2.0f);

    // Released: holds, shrinks to 1, then slides down to rest.
    F.MiniMap->bZoomRequested = 0;
    H->UpdateRadarZoom(0.25f);
    EXPECT_FLOAT_EQ(H->m_fRadarZoom, 2.0f);
    H->UpdateRadarZoom(0.5f);
    EXPECT_FLOAT_EQ(H->m_fRadarZoom, 1.0f);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 259.0f);
    H->UpdateRadarZoom(0.1f);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 299.0f);
    H->UpdateRadarZoom(1.0f);
    EXPECT_FLOAT_EQ(H->m_fRadarY, 360.0f);
}
