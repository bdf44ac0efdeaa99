// The disc's HUD pictures through the real drawer, render device and
// software rasteriser: the game's HUD, ticked until its message box is open,
// draws the box's frame from the disc's HUD atlas and prints its lines in
// the disc's HUD font, against a golden picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/Dma.h"
#include "game/XnKvReplicationInfo.h"
#include "game/hud/XnKvHUD.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2TextureCache.h"
#include "render/util/FCanvasUtil.h"
#include "core/FConfigCache.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/DiscHudFixture.h"
#include "tools/HudPackages.h"

namespace
{
class HudPicture : public FDeviceFrameTest
{
protected:
    void TearDown() override
    {
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
};
} // namespace

TEST_F(HudPicture, AnOpenMessageBoxWithItsLines)
{
    LoadDiscHudFontsAndAtlas();
    UEngine* SavedEngine = g_pEngine;
    UKvHudTextures* SavedAtlas = GHudTextures;
    g_pEngine = F.Engine;
    UCanvas* Canvas = OpenCanvas(F.Viewport);
    GHudTextures = MakeDiscHudAtlas();

    // Spawned with its fonts; three messages; opened and ticked open.
    AKvHUD* HUD = ConstructObject<AKvHUD>(AKvHUD::StaticClass());
    HUD->Spawned();
    ASSERT_NE(HUD->m_pSmallFont, nullptr);
    HUD->m_pPlayerController = ConstructObject<AKvPlayerController>(AKvPlayerController::StaticClass());
    HUD->m_HudColor = FColor(235, 235, 220, 255);
    HUD->m_MessageColor = FColor(255, 255, 255, 255);
    HUD->m_MessageFlashColor = FColor(255, 210, 90, 255);
    HUD->m_iMaxMessageLines = 4;
    HUD->m_fMessageLifeTime = 6.0f;
    HUD->m_fMessageBoxSpeed = 240.0f;
    for (const char* Text : {"GO CODE ZULU", "TEAM: HOLD THIS POSITION AND WAIT FOR MY SIGNAL", "TANGO DOWN"})
    {
        FHudMessage& Message = HUD->m_aMessages(HUD->m_aMessages.AddZeroed());
        Message.Text = Text;
        Message.fLifeTime = HUD->m_fMessageLifeTime;
    }
    HUD->m_aMessages(1).bCenter = 1;
    HUD->m_iMessageBoxHeight = HUD->UpdateMessageBoxHeight();
    EXPECT_GT(HUD->m_iMessageBoxHeight, 18);
    HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Opening;
    for (INT Tick = 0; Tick < 60 && HUD->m_eMessageBoxState != AKvHUD::MSGBOX_Open; Tick++)
        HUD->UpdateTimers(1.0f / 60.0f);
    ASSERT_EQ(HUD->m_eMessageBoxState, AKvHUD::MSGBOX_Open);
    // A second and a half on, the lines have settled on their colour.
    for (INT Tick = 0; Tick < 90; Tick++)
        HUD->UpdateTimers(1.0f / 60.0f);

    HUD->BeginDesignFrame(Canvas);
    HUD->UpdateSharedBlends();
    HUD->m_iMessageBoxY = 38;
    Canvas->Style = 5;
    {
        FCanvasUtil Util(F.Viewport, RI, 0, 1);
        HUD->DrawMessageBox(125, HUD->m_iMessageBoxY, 390, (INT)HUD->m_fMessageBoxHeight, &Util, HUD->m_pHudBlend,
                            Canvas->DrawColor, 0);
        Util.Flush();
        HUD->PrintMessageLines(Canvas, &Util, 1);
    }
    ExpectFrame("hud_message_box");

    g_pEngine = SavedEngine;
    GHudTextures = SavedAtlas;
    F.Viewport->RI = nullptr;
    F.Viewport->Canvas = nullptr;
    delete HUD->m_pPlayerController;
    delete HUD;
    delete Canvas;
}

// After the fade of a networked game, a dead player's captions and prompt
// from the disc's HUD atlas and font: the prompt bar and the dead caption
// above the bottom edge, the observer prompt on the prompt line and the
// central message.
TEST_F(HudPicture, ThePostFadeDeathPrompt)
{
    LoadDiscHudFontsAndAtlas();
    // The disc's texts of the game info.
    std::filesystem::copy_file(TestSourceDir() + "/system/KvGameInfo.int", ScratchRoot() + "/KvGameInfo.int",
                               std::filesystem::copy_options::overwrite_existing);
    GConfig->Flush(1, "KvGameInfo.int");
    UEngine* SavedEngine = g_pEngine;
    UKvHudTextures* SavedAtlas = GHudTextures;
    g_pEngine = F.Engine;
    UCanvas* Canvas = OpenCanvas(F.Viewport);
    UKvHudTextures* Atlas = MakeDiscHudAtlas();
    AddSampleHudOverlays(*Atlas);
    GHudTextures = Atlas;

    AKvHUD* HUD = ConstructObject<AKvHUD>(AKvHUD::StaticClass());
    HUD->Spawned();
    ALevelInfo* Level = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    Level->NetMode = 1;
    HUD->Level = Level;
    AKvPlayerController* Player = ConstructObject<AKvPlayerController>(AKvPlayerController::StaticClass());
    AKvTalvern* Pawn = ConstructObject<AKvTalvern>(AKvTalvern::StaticClass());
    Pawn->PawnType = PAWN_TeamMember;
    Pawn->HealthState = 4;
    Player->Pawn = Pawn;
    Player->ViewTarget = Pawn;
    Player->bShowDeathPrompt = 1;
    Player->m_bCanObserve = 1;
    HUD->PlayerOwner = HUD->m_pPlayerController = Player;
    AKvGameReplicationInfo* Rep = ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    HUD->m_pGameRepInfo = Rep;
    HUD->m_HudColor = FColor(235, 235, 220, 255);
    HUD->m_MessageColor = FColor(255, 255, 255, 255);
    HUD->m_fPromptY = 330.0f;
    HUD->m_szCentralMessage = FString("YOU ARE DOWN");
    HUD->m_fCentralMessageTime = 2.0f;
    HUD->PostFadeDrawNativeHUD(Canvas);
    ExpectFrame("hud_post_fade_death");

    g_pEngine = SavedEngine;
    GHudTextures = SavedAtlas;
    F.Viewport->RI = nullptr;
    F.Viewport->Canvas = nullptr;
    delete Rep;
    delete Player;
    delete Pawn;
    delete Level;
    delete HUD;
    delete Canvas;
}
