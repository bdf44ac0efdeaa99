// The HUD after the screen fade: the death and observer captions, the
// Respawn and observer prompts with the Action glyph, the texts that stay
// when prompts are off, nothing beyond the frame set-up in a standalone
// game; and the death blur handed to the render device.
#include <gtest/gtest.h>

#include "core/XnLocalize.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "ps2render/XnPS2FrameState.h"
#include "tests/game/hud/HudFixture.h"

namespace
{
// A networked game on a 640 x 480 canvas: the viewed team member, the
// captions (prompt bar 200 x 20, dead caption 100 x 16, observer caption
// 80 x 12, centre mark 10 x 10) and the Action glyph (12 x 12) bound to
// key 200.
struct FPostFade : FHudFixture
{
    AKvTalvern* Pawn;
    AKvGameReplicationInfo* Rep;

    explicit FPostFade(INT SizeX = 640, INT SizeY = 480) : FHudFixture(SizeX, SizeY)
    {
        Pawn = Spawn<AKvTalvern>();
        Pawn->PawnType = PAWN_TeamMember;
        Player->Pawn = Pawn;
        Player->ViewTarget = Pawn;
        Rep = Spawn<AKvGameReplicationInfo>();
        HUD->m_pGameRepInfo = Rep;
        HUD->m_fPromptY = 330.0f;
        Info->NetMode = 1;
        HudAtlas->PromptBar = AddAtlasRegion(HudAtlas, 0, 32, 200, 20);
        HudAtlas->DeadCaption = AddAtlasRegion(HudAtlas, 0, 56, 100, 16);
        HudAtlas->ObserverCaption = AddAtlasRegion(HudAtlas, 0, 72, 80, 12);
        HudAtlas->ObserverCentre = AddAtlasRegion(HudAtlas, 100, 56, 10, 10);
        HudAtlas->KeyIcons[0] = AddAtlasRegion(HudAtlas, 110, 56, 12, 12);
        Input->Bound["Action"] = 200;
        Player->bShowDeathPrompt = 1;
    }
    void Die() { Pawn->HealthState = 4; }
    void Draw()
    {
        RI.Batches.clear();
        Canvas->Printed.clear();
        HUD->PostFadeDrawNativeHUD(Canvas);
    }
    // The tiles drawn: (left, top, width, height) in pixels.
    std::vector<std::vector<FLOAT>> Tiles() const
    {
        std::vector<std::vector<FLOAT>> Out;
        for (const auto& T : RI.Tiles())
            Out.push_back({T.first.X, T.first.Y, T.second.X - T.first.X, T.second.Y - T.first.Y});
        return Out;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> Out;
        for (const FHudText& T : Canvas->Printed)
            Out.push_back(T.Text);
        return Out;
    }
};

std::string GameInfoCaps(const char* Section, const char* Key)
{
    return *FString(Localize(Section, Key, "KvGameInfo")).Caps();
}
} // namespace

TEST(HudPostFade, AStandaloneGameOnlySetsUpTheFrame)
{
    FPostFade F(512, 384);
    F.Info->NetMode = 0;
    F.Die();
    F.HUD->m_szCentralMessage = FString("MISSION FAILED");
    F.HUD->m_fCentralMessageTime = 2.0f;
    F.Canvas->SetClip(10, 10, 100, 100);
    F.Draw();
    EXPECT_TRUE(F.RI.Batches.empty());
    EXPECT_TRUE(F.Canvas->Printed.empty());
    EXPECT_FLOAT_EQ(F.HUD->m_fStretchX, 0.8f);
    EXPECT_FLOAT_EQ(F.HUD->m_fStretchY, 0.8f);
    EXPECT_FLOAT_EQ(F.Canvas->ClipX, 640.0f);
    EXPECT_FLOAT_EQ(F.Canvas->OriginX, 0.0f);
}

TEST(HudPostFade, ADeadPlayerSeesTheCaptionAndTheObserverPrompt)
{
    FPostFade F;
    F.Die();
    F.Player->m_bCanObserve = 1;
    F.Draw();
    const std::string Prompt = GameInfoCaps("Game", "GoInObserverMode");
    const FLOAT Tw = 8.0f * (FLOAT)Prompt.size();
    const INT Xp = (INT)((640.0f - Tw - 12.0f - 6.0f) / 2.0f);
    // The prompt bar, the dead caption, the glyph.
    EXPECT_EQ(F.Tiles(), (std::vector<std::vector<FLOAT>>{
                             {220, 480 - 92 - 20, 200, 20}, {270, 480 - 97 - 16, 100, 16}, {(FLOAT)Xp, 325, 12, 12}}));
    ASSERT_EQ(F.Texts(), std::vector<std::string>{Prompt});
    EXPECT_FLOAT_EQ(F.Canvas->Printed[0].X, (FLOAT)(Xp + 12 + 6));
    EXPECT_FLOAT_EQ(F.Canvas->Printed[0].Y, 330.0f);
    EXPECT_EQ(F.Canvas->Printed[0].Color, F.HUD->m_MessageColor);

    // Without observer mode offered: the captions only.
    F.Player->m_bCanObserve = 0;
    F.Draw();
    EXPECT_EQ(F.Tiles().size(), 2u);
    EXPECT_TRUE(F.Texts().empty());
}

TEST(HudPostFade, RespawnGamesPromptWithoutCaptions)
{
    FPostFade F;
    F.Die();
    F.Rep->m_eGameType = 8;
    F.Rep->bRespawnAllowed = 1;
    F.Draw();
    ASSERT_EQ(F.Tiles().size(), 1u) << "the glyph alone";
    EXPECT_FLOAT_EQ(F.Tiles()[0][2], 12.0f);
    EXPECT_EQ(F.Texts(), std::vector<std::string>{GameInfoCaps("Game", "Respawn")});
    // Respawn allowed in another game type: the captions, no prompt.
    F.Rep->m_eGameType = 4;
    F.Draw();
    EXPECT_EQ(F.Tiles().size(), 2u);
    EXPECT_TRUE(F.Texts().empty());
}

TEST(HudPostFade, NoPawnNoPromptsOrSpectatingChangeWhatShows)
{
    FPostFade F;
    F.HUD->m_szCentralMessage = FString("ROUND OVER");
    F.HUD->m_fCentralMessageTime = 2.0f;
    // Not spawned yet: no captions, no prompt; the central message.
    F.Player->Pawn = nullptr;
    F.Player->m_bCanObserve = 1;
    F.Draw();
    EXPECT_TRUE(F.Tiles().empty());
    EXPECT_EQ(F.Texts(), std::vector<std::string>{"ROUND OVER"});

    // Prompts off: a dead player still gets the messages.
    F.Player->Pawn = F.Pawn;
    F.Die();
    F.Rep->bNoDeathPrompts = 1;
    F.Draw();
    EXPECT_TRUE(F.Tiles().empty());
    EXPECT_EQ(F.Texts(), std::vector<std::string>{"ROUND OVER"});

    // A living spectator in the fixed camera: the bar, the observer caption
    // where the dead caption would be, the centre mark in its colour.
    F.Rep->bNoDeathPrompts = 0;
    F.Pawn->HealthState = 0;
    F.Player->bSpectating = 1;
    UKvGameplaySettings* Saved = GGameplaySettings;
    GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass(), F.Package);
    GGameplaySettings->m_ObserverCentreColour = FColor(0, 200, 0, 255);
    F.Draw();
    const std::vector<std::vector<FLOAT>> T = F.Tiles();
    ASSERT_EQ(T.size(), 3u);
    EXPECT_EQ(T[1], (std::vector<FLOAT>{270, 480 - 97 - 16, 80, 12}));
    EXPECT_EQ(T[2], (std::vector<FLOAT>{315, 235, 10, 10}));
    EXPECT_EQ(F.RI.Tiles()[2].first.Color.G, 100) << "the settings' colour (the GS's scale)";
    F.Player->m_eSpectatorMode = 1;
    F.Draw();
    EXPECT_EQ(F.Tiles().size(), 2u) << "no centre mark in a free camera";
    GGameplaySettings = Saved;
}

TEST(HudPostFade, TheDeathBlurGoesToTheDevice)
{
    const FLOAT Saved = G_MotionBlurRatio;
    AKvHUD::DeathMotionBlur(0.5f);
    EXPECT_FLOAT_EQ(G_MotionBlurRatio, 0.5f);
    G_MotionBlurRatio = Saved;
}
