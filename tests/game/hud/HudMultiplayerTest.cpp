// The overlays of networked games and spectators through the main pass:
// the match timer's plate, the countdown box and its minutes and seconds,
// and the spectator row's glyphs and texts.
#include <gtest/gtest.h>

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// A networked game with the plate (120 x 30) and the countdown box
// (60 x 20) in their own texels (the fixture's spectator glyphs are 10, 14,
// 12 and 16 wide).
struct FMultiplayer : FHudPanelFixture
{
    UKvGameManager* SavedManager = GGameManager;

    FMultiplayer()
    {
        Info->NetMode = 1;
        UKvHudTextures* A = HudAtlas;
        A->TimerPlate = AddAtlasRegion(A, 0, 400, 120, 30);
        A->CountdownBox = AddAtlasRegion(A, 120, 400, 60, 20);
        GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass(), Package);
        Rep->m_eGameType = 4; // not cooperative
        Rep->m_eGameState = 3;
        Rep->m_fRemainingTime = 100.0f;
        HUD->m_iTimerWarningSeconds = 10;
    }
    ~FMultiplayer() { GGameManager = SavedManager; }
    // The countdown's text and its alpha after a pass.
    std::pair<std::string, INT> Countdown(FLOAT Left, FLOAT Start = 100.0f)
    {
        Rep->m_bCountdown = 1;
        Rep->m_fCountdownTime = Left;
        Rep->m_fCountdownStart = Start;
        Draw();
        for (const FHudText& T : Canvas->Printed)
            if (T.bWrapped && T.OriginX == CountdownX() + 8)
                return {T.Text, T.Color.A};
        return {"", -1};
    }
    FLOAT CountdownX() const
    {
        INT X, Y;
        HUD->CountdownBoxPosition(X, Y);
        return (FLOAT)X;
    }
};
} // namespace

TEST(HudMultiplayer, TheCountdownShowsMinutesAndSecondsAndBlinksWhenOver)
{
    EXPECT_STREQ(*KvCountdownText(75.4f), "1:15");
    EXPECT_STREQ(*KvCountdownText(59.9f), "0:59");
    EXPECT_STREQ(*KvCountdownText(-3.0f), "0:00");
    FMultiplayer F;
    const INT Steady = F.HUD->m_MessageColor.A, Dim = F.HUD->m_iAlternateAlpha;
    F.HUD->m_fTimerBlinkOn = 1.0f;
    EXPECT_EQ(F.Countdown(75.4f), (std::pair<std::string, INT>{"1:15", Steady}));
    EXPECT_EQ(F.Countdown(-0.5f), (std::pair<std::string, INT>{"0:00", Dim})) << "over: it blinks";
    EXPECT_EQ(F.Countdown(5.0f), (std::pair<std::string, INT>{"0:05", Dim})) << "under the warning";
    EXPECT_EQ(F.Countdown(99.0f), (std::pair<std::string, INT>{"1:39", Dim})) << "its first three seconds";
    F.HUD->m_fTimerBlinkOn = 0.0f;
    EXPECT_EQ(F.Countdown(-0.5f), (std::pair<std::string, INT>{"0:00", Steady}));
    // The box: left of the radar's centre, above it.
    const std::vector<FDrawnTile> Box = F.TilesOf(F.HudAtlas->CountdownBox);
    ASSERT_EQ(Box.size(), 1u);
    EXPECT_FLOAT_EQ(Box[0].X, 340.0f / 2 + 436 - 60);
    EXPECT_FLOAT_EQ(Box[0].Y, F.HUD->m_fRadarY - 4 - 20);
    // No countdown: no box, no text.
    F.Rep->m_bCountdown = 0;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->CountdownBox).empty());
}

TEST(HudMultiplayer, TheTimerPlateIsCentredAndMissingWhereNoTimerRuns)
{
    FMultiplayer F;
    F.Draw();
    std::vector<FDrawnTile> Plate = F.TilesOf(F.HudAtlas->TimerPlate);
    ASSERT_EQ(Plate.size(), 1u);
    EXPECT_FLOAT_EQ(Plate[0].CX, 320.0f);
    EXPECT_FLOAT_EQ(Plate[0].Y, 399.0f);
    struct
    {
        const char* What;
        BYTE GameType, State, NetMode;
        FLOAT Remaining;
    } Cases[] = {{"cooperative", 5, 3, 1, 100}, {"state 2", 4, 2, 1, 100}, {"state 6", 4, 6, 1, 100},
                 {"time over", 4, 3, 1, -1}, {"standalone", 4, 3, 0, 100}};
    for (const auto& C : Cases)
    {
        F.Rep->m_eGameType = C.GameType;
        F.Rep->m_eGameState = C.State;
        F.Info->NetMode = C.NetMode;
        F.Rep->m_fRemainingTime = C.Remaining;
        F.Draw();
        EXPECT_TRUE(F.TilesOf(F.HudAtlas->TimerPlate).empty()) << C.What;
    }
}

TEST(HudMultiplayer, TheSpectatorRowNamesTheModesAfterTheirGlyphs)
{
    FMultiplayer F;
    F.Player->bSpectating = 1;
    F.Player->m_eSpectatorMode = 1;
    F.Draw();
    UKvHudTextures* A = F.HudAtlas;
    const INT Glyphs[] = {A->SpectatorModeGlyph1, A->SpectatorModeGlyph2, F.HUD->m_iNextPlayerGlyph,
                          F.HUD->m_iPrevPlayerGlyph};
    const FLOAT Columns[] = {60, 190, 320, 450};
    for (INT i = 0; i < 4; i++)
    {
        const std::vector<FDrawnTile> G = F.TilesOf(Glyphs[i]);
        ASSERT_EQ(G.size(), 1u) << i;
        EXPECT_FLOAT_EQ(G[0].X, Columns[i]) << i;
        EXPECT_FLOAT_EQ(G[0].Y, 38) << i;
    }
    struct
    {
        const char* Key;
        FLOAT X;
    } Texts[] = {{"SpectatorThirdPersonFree", 66 + 10},
                 {"SpectatorFirstPerson", 196 + 14},
                 {"NextPlayer", 326 + 12},
                 {"PrevPlayer", 456 + 16}};
    for (const auto& T : Texts)
    {
        const FHudText* Text = F.FindText(Localize("Game", T.Key, "KvGameInfo"));
        ASSERT_NE(Text, nullptr) << T.Key;
        EXPECT_FLOAT_EQ(Text->X, T.X) << T.Key;
        EXPECT_FLOAT_EQ(Text->Y, 38) << T.Key;
    }
    // Mode 2 wraps round to the fixed camera; not spectating, no row.
    F.Player->m_eSpectatorMode = 2;
    F.Draw();
    EXPECT_NE(F.FindText(Localize("Game", "SpectatorThirdPersonFixed", "KvGameInfo")), nullptr);
    F.Player->bSpectating = 0;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(A->SpectatorModeGlyph1).empty());
    EXPECT_EQ(F.FindText(Localize("Game", "NextPlayer", "KvGameInfo")), nullptr);
}
