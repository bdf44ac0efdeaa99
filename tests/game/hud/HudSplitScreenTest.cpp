// The split-screen HUD through the main pass: each player's panel in his
// half, the ammunition state and reload prompt, the heartbeat of its own.
#include <gtest/gtest.h>

#include <map>

#include "core/XnLocalize.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnTexture.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// A split-screen game: the panel's frame in its own texels, heartbeat
// traces of 64 x 16 texels. The pass draws on the 512 x 512 full-screen
// buffer, so a design unit is 0.8 pixels across and 16/15 down (corners
// land on sixteenths of a pixel).
struct FSplitScreen : FHudPanelFixture
{
    AGameInfo* Game;

    FSplitScreen()
    {
        Game = Spawn<AGameInfo>();
        Game->bSplitScreen = 1;
        Info->Game = Game;
        HudAtlas->SplitFrame = AddAtlasRegion(HudAtlas, 0, 300, 200, 60);
        for (INT i = 0; i < 5; i++)
        {
            UTexture* Trace = MakeTraceTexture(Package, 64, 64);
            Trace->USize = 64;
            Trace->VSize = 16;
            HUD->m_apHeartBeatTexture[i] = Trace;
        }
    }
    static FLOAT DesignX(FLOAT Pixels) { return Pixels / 0.8f; }
    static FLOAT DesignY(FLOAT Pixels) { return Pixels * 480.0f / 512.0f; }
    // The tiles drawn through a material other than the atlas blend.
    std::vector<FDrawnTile> TilesThrough(const UMaterial* Material) const
    {
        std::vector<FDrawnTile> Out;
        for (const FDrawnTile& T : Tiles())
            if (T.Material == Material)
                Out.push_back(T);
        return Out;
    }
};

std::string SplitMenuUpper(const char* Key)
{
    return *FString(Localize("Misc", Key, "KvMenu")).Caps();
}
} // namespace

TEST(HudSplitScreen, TheSecondPlayersPanelIsTheFirstsMovedDownHalfTheScreen)
{
    FSplitScreen F;
    F.Arm(AKvWeapons::StaticClass(), 0, 30, 2);
    const UKvHudTextures* A = F.HudAtlas;
    struct FLook
    {
        std::vector<FDrawnTile> Tiles;
        std::vector<FHudText> Texts;
    } Look[2];
    for (INT Player = 0; Player < 2; Player++)
    {
        F.Player->m_iPlayerIndex = Player;
        F.Draw();
        Look[Player] = {F.Tiles(), F.Canvas->Printed};
    }
    // Only the split panel: no main panels, no talk icon.
    EXPECT_TRUE(F.TilesOf(A->HealthPanel).empty());
    EXPECT_TRUE(F.TilesOf(A->TalkIcon).empty());
    // The divider: two pixels across the middle of the 512 x 512 buffer.
    const FDrawnTile& Divider = Look[0].Tiles[0];
    EXPECT_EQ(Divider.Region, -1);
    EXPECT_FLOAT_EQ(Divider.X, 0.0f);
    EXPECT_FLOAT_EQ(Divider.Y, 255.0f);
    EXPECT_FLOAT_EQ(Divider.X2, 512.0f);
    EXPECT_FLOAT_EQ(Divider.Y2, 257.0f);
    // Every tile but the divider 240 design units lower; texts likewise.
    ASSERT_EQ(Look[0].Tiles.size(), Look[1].Tiles.size());
    for (size_t i = 1; i < Look[0].Tiles.size(); i++)
    {
        const FDrawnTile &Up = Look[0].Tiles[i], &Down = Look[1].Tiles[i];
        EXPECT_EQ(Up.Region, Down.Region) << i;
        EXPECT_FLOAT_EQ(Up.X, Down.X) << i;
        EXPECT_NEAR(F.DesignY(Down.Y) - F.DesignY(Up.Y), 240.0f, 0.01f) << i;
    }
    ASSERT_EQ(Look[0].Texts.size(), Look[1].Texts.size());
    for (size_t i = 0; i < Look[0].Texts.size(); i++)
        EXPECT_FLOAT_EQ(Look[1].Texts[i].Y - Look[0].Texts[i].Y, 240.0f) << Look[0].Texts[i].Text;
    // The upper panel's places: frame, stance, health bar, bullets and
    // magazines; the prompt 120 units above the main screen's.
    auto Find = [&](INT Region) {
        for (const FDrawnTile& T : Look[0].Tiles)
            if (T.Region == Region)
                return T;
        FDrawnTile None{};
        None.Region = -2;
        return None;
    };
    EXPECT_NEAR(F.DesignX(Find(A->SplitFrame).X), 56.0f, 0.1f);
    EXPECT_NEAR(F.DesignY(Find(A->SplitFrame).Y), 167.0f, 0.1f);
    EXPECT_NEAR(F.DesignX(Find(A->StanceStand).X), 63.0f, 0.1f);
    EXPECT_NEAR(F.DesignY(Find(A->StanceStand).Y), 179.0f, 0.1f);
    EXPECT_NEAR(F.DesignX(Find(A->HealthBar).X), 184.0f, 0.1f);
    EXPECT_NEAR(F.DesignX(Find(A->AmmoBarFrame).X), 138.0f, 0.1f);
    EXPECT_NEAR(F.DesignY(Find(A->AmmoBarFrame).Y), 197.0f, 0.1f);
    std::map<std::string, std::pair<FLOAT, FLOAT>> At;
    for (const FHudText& T : Look[0].Texts)
        At[T.Text] = {T.X, T.Y};
    EXPECT_EQ(At["000"], (std::pair<FLOAT, FLOAT>{136 - 24, 192}));
    EXPECT_EQ(At["x"], (std::pair<FLOAT, FLOAT>{214, 197}));
    EXPECT_EQ(At["02"], (std::pair<FLOAT, FLOAT>{240 - 16, 197}));
    EXPECT_FLOAT_EQ(At[SplitMenuUpper("Reload")].second, 330.0f - 120.0f);
    // Back to the single screen: the full-screen buffer is left.
    EXPECT_EQ(F.Canvas->SizeX, 640);
}

TEST(HudSplitScreen, TheMagazineIsLowBelowItsRatioAndThePromptIsCentredWithItsGlyph)
{
    FSplitScreen F;
    // Capacity 32 at the ratio 0.25: 8 bullets is not low, 7 is.
    struct
    {
        INT Bullets;
        UBOOL bLow, bEmpty;
    } Cases[] = {{32, 0, 0}, {8, 0, 0}, {7, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    for (const auto& C : Cases)
    {
        F.Arm(AKvWeapons::StaticClass(), C.Bullets, 32, 2);
        F.Draw();
        EXPECT_EQ((UBOOL)F.HUD->m_bAmmoLow, C.bLow) << C.Bullets;
        EXPECT_EQ((UBOOL)F.HUD->m_bAmmoEmpty, C.bEmpty) << C.Bullets;
    }
    const FLOAT Prompt = 330.0f - 120.0f;
    // Empty with spare magazines: the glyph, 6 units, "RELOAD", centred as
    // a pair on the design screen.
    const std::string Reload = SplitMenuUpper("Reload");
    const FHudText* Text = F.FindText(Reload);
    ASSERT_NE(Text, nullptr);
    const FLOAT PairX = (FLOAT)(INT)((640.0f - 8.0f * Reload.size() - 12.0f - 6.0f) / 2.0f);
    EXPECT_FLOAT_EQ(Text->X, PairX + 12 + 6);
    EXPECT_FLOAT_EQ(Text->Y, Prompt);
    const std::vector<FDrawnTile> Glyph = F.TilesOf(F.ReloadGlyph);
    ASSERT_EQ(Glyph.size(), 1u);
    EXPECT_NEAR(F.DesignX(Glyph[0].X), PairX, 0.1f);
    EXPECT_NEAR(F.DesignY(Glyph[0].Y), Prompt - 5.0f, 0.1f);
    // No spare magazine: "OUTOFAMMO" alone, centred, no glyph.
    F.Arm(AKvWeapons::StaticClass(), 0, 32, 0);
    F.Draw();
    const std::string Out = SplitMenuUpper("OutOfAmmo");
    Text = F.FindText(Out);
    ASSERT_NE(Text, nullptr);
    EXPECT_FLOAT_EQ(Text->X, (FLOAT)(INT)((640.0f - 8.0f * Out.size()) / 2.0f));
    EXPECT_TRUE(F.TilesOf(F.ReloadGlyph).empty());
    // Without a weapon the ammunition state stays and nothing is prompted.
    F.Pawn->EngineWeapon = nullptr;
    F.Draw();
    EXPECT_EQ((UBOOL)F.HUD->m_bAmmoEmpty, 1);
    EXPECT_EQ(F.FindText(Out), nullptr);
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->AmmoBarFrame).empty());
}

TEST(HudSplitScreen, TheTraceWaitsForItsBlendAndOutlivesTheShowHudOption)
{
    FSplitScreen F;
    // A collection lets every cached blend go: the split screen has none.
    GIsGarbageCollecting = 1;
    FArchive Ar;
    GGlobalTempObjects->Serialize(Ar);
    GIsGarbageCollecting = 0;
    F.HUD->UpdateSharedBlends();
    F.HUD->m_pHeartBeatBlend = nullptr;
    // The option clear since the start: no frame, no trace, no blend.
    F.Options->SetFlag(GOFLAG_HudRadar, 0);
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->SplitFrame).empty());
    EXPECT_EQ(F.HUD->m_pHeartBeatBlend, nullptr);
    EXPECT_FALSE(F.TilesOf(F.HudAtlas->HealthBar).empty()) << "the rest of the panel is drawn";

    // With the option: the blend is made and the trace drawn unscaled at
    // (116, 173).
    F.Options->SetFlag(GOFLAG_HudRadar, 1);
    F.Draw();
    UFinalBlend* Blend = F.HUD->m_pHeartBeatBlend;
    ASSERT_NE(Blend, nullptr);
    std::vector<FDrawnTile> Trace = F.TilesThrough(Blend);
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_NEAR(F.DesignX(Trace[0].X), 116.0f, 0.1f);
    EXPECT_NEAR(F.DesignY(Trace[0].Y), 173.0f, 0.1f);
    EXPECT_FLOAT_EQ(Trace[0].X2 - Trace[0].X, 64.0f);
    // A wound blinks slot 0 and picks its trace.
    F.Pawn->HealthState = 2;
    F.Draw();
    EXPECT_EQ(F.HUD->m_abyCurrentState[0], 2);
    EXPECT_EQ(F.HUD->m_abSlotBlinking[0], 1);
    EXPECT_EQ(Blend->Material, F.HUD->m_apHeartBeatTexture[2]);

    // The option cleared: the trace goes on with the trace chosen before,
    // and a new wound goes unnoticed.
    F.Options->SetFlag(GOFLAG_HudRadar, 0);
    F.Pawn->HealthState = 3;
    F.Draw();
    Trace = F.TilesThrough(Blend);
    EXPECT_EQ(Trace.size(), 1u);
    EXPECT_EQ(Blend->Material, F.HUD->m_apHeartBeatTexture[2]);
    EXPECT_EQ(F.HUD->m_abyCurrentState[0], 2);
}
