// The disc's HUD overlays through the real drawer, render device and
// software rasteriser, against golden pictures: the split-screen panels of
// both players, and a networked game's timer plate, countdown box and
// spectator row drawn by the main pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/Dma.h"
#include "core/FConfigCache.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "game/hud/XnKvHUD.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2TextureCache.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/DiscHudFixture.h"
#include "tests/support/SourceDir.h"
#include "tools/HudPackages.h"

namespace
{
// A 512 x 512 canvas on the device; the disc's HUD fonts, atlas texture and
// heartbeat traces; the atlas's regions as the disc lists them (the message
// box's pieces, the panels', the overlays'); the disc's texts of the menus
// and the game info; the show-HUD option set.
class HudOverlayPicture : public FDeviceFrameTest
{
protected:
    UEngine* SavedEngine = nullptr;
    UKvHudTextures* SavedAtlas = nullptr;
    UKvGameOptions* SavedOptions = nullptr;
    UCanvas* Canvas = nullptr;
    UKvHudTextures* Atlas = nullptr;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        LoadDiscHudFontsAndAtlas();
        for (const char* Texts : {"KvGameInfo.int", "KvMenu.int"})
        {
            std::filesystem::copy_file(TestSourceDir() + "/system/" + Texts, ScratchRoot() + "/" + Texts,
                                       std::filesystem::copy_options::overwrite_existing);
            GConfig->Flush(1, Texts);
        }
        SavedEngine = g_pEngine;
        SavedAtlas = GHudTextures;
        SavedOptions = GGameOptions;
        g_pEngine = F.Engine;
        Canvas = OpenCanvas(F.Viewport);

        Atlas = MakeDiscHudAtlas();
        AddSampleHudPanels(*Atlas);
        AddSampleHudOverlays(*Atlas);
        GHudTextures = Atlas;
        UKvGameOptions* Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
        Options->SetFlag(GOFLAG_HudRadar, 1);
        GGameOptions = Options;
    }
    void TearDown() override
    {
        g_pEngine = SavedEngine;
        GHudTextures = SavedAtlas;
        GGameOptions = SavedOptions;
        F.Viewport->RI = nullptr;
        F.Viewport->Canvas = nullptr;
        delete Canvas;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // A HUD with the disc's colours and prompt line, its player viewing a
    // team member of the given health with a rifle of the given rounds.
    AKvHUD* MakeHud(ALevelInfo* Level, INT PlayerIndex, BYTE Health, INT Bullets, INT Magazines)
    {
        AKvHUD* HUD = ConstructObject<AKvHUD>(AKvHUD::StaticClass());
        HUD->Spawned();
        HUD->Level = Level;
        AKvPlayerController* Player = ConstructObject<AKvPlayerController>(AKvPlayerController::StaticClass());
        Player->m_iPlayerIndex = PlayerIndex;
        AKvTalvern* Pawn = ConstructObject<AKvTalvern>(AKvTalvern::StaticClass());
        Pawn->PawnType = PAWN_TeamMember;
        Pawn->HealthState = Health;
        AKvWeapons* Rifle = ConstructObject<AKvWeapons>(AKvWeapons::StaticClass());
        Rifle->m_iNbBulletsInWeapon = (BYTE)Bullets;
        Rifle->m_iClipCapacity = 30;
        Rifle->m_iNbOfClips = Magazines;
        Pawn->EngineWeapon = Rifle;
        Player->Pawn = Pawn;
        Player->ViewTarget = Pawn;
        HUD->PlayerOwner = HUD->m_pPlayerController = Player;
        HUD->m_pGameRepInfo = ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
        HUD->m_HudColor = FColor(235, 235, 220, 255);
        HUD->m_MessageColor = FColor(255, 255, 255, 255);
        HUD->m_iAlternateAlpha = 110;
        HUD->m_fPromptY = 330.0f;
        HUD->m_fAmmoLowRatio = 0.25f;
        HUD->m_fRadarY = 360.0f;
        for (INT i = 0; i < 5; i++)
        {
            char Name[16];
            appSprintf(Name, "HeartBeat%i", i);
            HUD->m_apHeartBeatTexture[i] = FindObject<UTexture>(ANY_PACKAGE, Name);
        }
        return HUD;
    }
    void FreeHud(AKvHUD* HUD)
    {
        AKvPlayerController* Player = HUD->m_pPlayerController;
        delete Player->Pawn->EngineWeapon;
        delete Player->Pawn;
        delete Player;
        delete HUD->m_pGameRepInfo;
        delete HUD;
    }
};
} // namespace

// Each player's panel in his half, the divider between them: the upper
// player unhurt with an empty rifle and spare magazines (the reload prompt
// above the divider), the lower one wounded and crouched with a full one.
TEST_F(HudOverlayPicture, TheSplitScreenPanelsOfBothPlayers)
{
    ALevelInfo* Level = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    AKvHUD* Upper = MakeHud(Level, 0, 0, 0, 3);
    AKvHUD* Lower = MakeHud(Level, 1, 2, 30, 2);
    ((AKvTalvern*)Lower->m_pPlayerController->Pawn)->bIsCrouched = 1;
    for (AKvHUD* HUD : {Upper, Lower})
    {
        HUD->UpdateSharedBlends();
        HUD->BeginDesignFrame(Canvas);
        Canvas->Style = 5;
        FCanvasUtil Util(F.Viewport, RI, 0, 1);
        HUD->DrawHudForSplitScreen(Canvas, &Util, HUD->m_pHudBlend);
    }
    ExpectFrame("hud_split_screen");
    FreeHud(Upper);
    FreeHud(Lower);
    delete Level;
}

// A networked match seen by a spectator through the main pass: the timer
// plate with the match time (0:24), the countdown box with 1:15, the
// spectator row's glyphs and texts, the viewed player's panels.
TEST_F(HudOverlayPicture, TheMultiplayerOverlaysOfASpectator)
{
    UKvGameManager* SavedManager = GGameManager;
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    ALevelInfo* Level = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    Level->NetMode = 1;
    AKvHUD* HUD = MakeHud(Level, 0, 1, 12, 2);
    AKvGameReplicationInfo* Rep = HUD->m_pGameRepInfo;
    Rep->m_eGameType = 4;
    Rep->m_eGameState = 3;
    // Under the warning, on the timer clock's bright phase.
    Rep->m_fRemainingTime = 24.0f;
    Rep->m_iMatchTimeLimit = 300;
    HUD->m_fRoundStartTime = 300.0f;
    Rep->m_bCountdown = 1;
    Rep->m_fCountdownTime = 75.4f;
    Rep->m_fCountdownStart = 90.0f;
    HUD->m_iTimerWarningSeconds = 30;
    HUD->m_fTimerBlinkOn = 1.0f;
    AKvPlayerController* Player = HUD->m_pPlayerController;
    Player->bSpectating = 1;
    Player->m_eSpectatorMode = 1;
    // The player glyphs: the disc's first two button glyphs.
    for (INT i = 0; i < Atlas->Regions.Num(); i++)
        if (Atlas->Regions(i).Name == FString("ReloadGlyph"))
        {
            HUD->m_iNextPlayerGlyph = i;
            HUD->m_iPrevPlayerGlyph = i + 1;
        }
    Canvas->Style = 5;
    HUD->DrawNativeHUD(Canvas);
    ExpectFrame("hud_multiplayer_overlays");
    FreeHud(HUD);
    delete Level;
    delete GGameManager;
    GGameManager = SavedManager;
}
