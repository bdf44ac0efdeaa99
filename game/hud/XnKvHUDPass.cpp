// The main HUD pass of a frame: its order and conditions, the talk icons,
// and the places where the overlays of networked games and the split-screen
// pass are drawn.
#include "game/hud/XnKvHUD.h"

#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "render/util/FCanvasUtil.h"
#include "script/XnStack.h"

namespace
{
// The player asked for the panels (the show-HUD option).
UBOOL ShowHudOption()
{
    return GGameOptions && GGameOptions->GetFlag(GOFLAG_HudRadar);
}
} // namespace

// Script entry point: the canvas argument is taken off the script stack and the parameter list
// closed before the native pass runs.
void AKvHUD::execDrawNativeHUD(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_FINISH;
    DrawNativeHUD(Canvas);
}

// Works in two halves that share one FCanvasUtil: icons, panels and boxes are queued first, then
// flushed, then the texts are printed over them. The Pass record carries the canvas, the viewed
// pawn and the mode flags to the helpers, so it must be filled before the first of them is called.
void AKvHUD::DrawNativeHUD(UCanvas* Canvas)
{
    // Runs ahead of the early returns, so the shared blends are updated even in a frame that draws
    // no HUD.
    UpdateSharedBlends();
    if (!PlayerOwner || m_bHideHUD)
        return;
    AKvTalvern* ViewPawn = Cast<AKvTalvern>(PlayerOwner->GetViewTarget());
    if (!m_pPlayerController || !m_pGameRepInfo || !ViewPawn || ViewPawn->PawnType != 1 || !GHudTextures)
        return;
    if (!Canvas || !Canvas->Viewport)
        return;

    FHudPass Pass;
    Pass.Canvas = Canvas;
    Pass.ViewPawn = ViewPawn;
    // Without a level the pass counts as standalone.
    Pass.bStandalone = !Level || Level->NetMode == 0;
    // A change needs an earlier pawn: while m_pLastViewPawn is null the flag stays 0. The
    // comparison has to come before the next statement stores the new pawn.
    Pass.bViewChanged = m_pLastViewPawn && m_pLastViewPawn != ViewPawn;
    m_pLastViewPawn = ViewPawn;

    BeginDesignFrame(Canvas);
    FCanvasUtil Util(Canvas->Viewport, Canvas->Viewport->RI, 0, 1);
    Pass.Util = &Util;

    ALevelInfo* OwnerLevel = PlayerOwner->Level;
    // Split screen replaces the rest of the pass, talk icons included; its method gets this pass's
    // Util and flushes it itself.
    if (OwnerLevel && OwnerLevel->Game && OwnerLevel->Game->bSplitScreen)
    {
        DrawHudForSplitScreen(Canvas, &Util, m_pHudBlend);
        return;
    }

    DrawTalkIcons(Pass);

    const UBOOL bShowHud = ShowHudOption();
    if (bShowHud)
    {
        DrawHealthPanel(Pass);
        DrawWeaponPanel(Pass);
        DrawSquadPanel(Pass);
        // bSquadPanel is tested only after DrawSquadPanel has been handed the pass, so keep that
        // call first.
        if (Pass.bStandalone && Pass.bSquadPanel)
            DrawOrderLabel(Pass);
    }

    const UBOOL bSpectating = m_pPlayerController->ViewTarget && m_pPlayerController->bSpectating;
    // The box's top moves from 38 to 58 while the spectator row is also drawn.
    m_iMessageBoxY = 38 + (bSpectating ? 20 : 0);
    if (m_eMessageBoxState != MSGBOX_Closed && (Pass.bStandalone || m_bShowMessageBoxOnline))
        DrawMessageBox(125, m_iMessageBoxY, 390, (INT)m_fMessageBoxHeight, &Util, m_pHudBlend, Canvas->DrawColor,
                       m_bShowActionButton);
    if (m_aTrainingButtons.Num() && GTrainingTextures)
        DrawTrainingBox(Canvas, &Util);
    if (bShowHud)
    {
        DrawTimerPlate(Pass);
        DrawCountdownBox(Pass);
    }
    // The bottom edge stays at 354 and the box grows upward: a height of 40 puts its top at 314.
    if (!Pass.bStandalone && m_aChatters.Num())
        DrawMessageBox(48, 354 - m_iChatBoxHeight, 140, m_iChatBoxHeight, &Util, m_pHudBlend, Canvas->DrawColor, 0);
    if (bSpectating)
        DrawSpectatorRow(Pass);

    // Sends out the queued tiles before any text is printed, so the texts lie over their panels.
    Util.Flush();
    Canvas->DrawColor = m_MessageColor;
    if (bShowHud)
    {
        PrintPawnName(Pass);
        PrintWeaponTexts(Pass);
        if (Pass.bStandalone && Pass.bSquadPanel)
            PrintOrderLabel(Pass);
        if (Pass.bSquadPanel)
            PrintTeammateNames(Pass);
        // Set again so the messages below start from this colour, whatever the panel texts left in
        // the canvas.
        Canvas->DrawColor = m_MessageColor;
    }
    // In a networked game PostFadeDrawNativeHUD prints the message lines and the central message
    // instead, after the fade.
    if (Pass.bStandalone)
    {
        PrintMessageLines(Canvas, &Util, 1);
        PrintCentralMessage(Canvas, 0);
    }
    if (bShowHud)
    {
        DisplayMultiRemainingTime(Canvas);
        PrintCountdownText(Pass);
    }
    Canvas->DrawColor.A = m_MessageColor.A;
    if (!Pass.bStandalone && XLevel)
    {
        PrintNamesOverHeads(Pass);
        PrintChatLines(Canvas);
    }
    if (bSpectating)
        PrintSpectatorTexts(Pass);
    Util.Flush();
}

// Standalone play has one icon; a networked game has one place for the player's own talking and
// another, 30 units higher, for somebody else's.
void AKvHUD::DrawTalkIcons(FHudPass& Pass)
{
    UCanvas* Canvas = Pass.Canvas;
    const FLOAT W = Canvas->ClipX, H = Canvas->ClipY;
    auto Icon = [&](FLOAT X, FLOAT Y, const FColor& Color) {
        GHudTextures->DrawTileEx(Pass.Util, m_pHudBlend, GHudTextures->TalkIcon, Color, X, Y, m_fStretchX,
                                 m_fStretchY, 0.0f, 0, 0);
    };
    if (Pass.bStandalone)
    {
        if (m_bShowTalkIcon)
            Icon(W / 3.0f + 20.0f, H - 120.0f, Canvas->DrawColor);
        return;
    }
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    UViewport* First = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    if (Level && Level->m_bSomeoneTalking && First)
    {
        // The player's own icon takes precedence: while it shows, another talker's icon and name
        // are left out.
        if (m_bShowOwnTalkIcon)
            Icon(W / 8.0f - 16.0f, H - 150.0f, Canvas->DrawColor);
        else
        {
            APlayerController* Local = First->Actor;
            APawn* LocalPawn = Local ? Local->Pawn : nullptr;
            APlayerReplicationInfo* Info = LocalPawn ? LocalPawn->PlayerReplicationInfo : nullptr;
            // The names are compared without regard to case, so the local player is not announced
            // to himself. With no local pawn or replication info nothing is drawn.
            if (Info && appStricmp(*Info->PlayerName, *Level->m_szTalkerName) != 0)
            {
                Icon(W / 8.0f - 16.0f, H - 180.0f, Canvas->DrawColor);
                // The name starts 32 units right of the icon's left edge: at a clip width of 640
                // the icon is at 64 and the name at 96.
                if (m_pSmallFont)
                    Canvas->_DrawString(m_pSmallFont, (INT)(W / 8.0f + 16.0f), (INT)(H - 180.0f),
                                        *Level->m_szTalkerName, Canvas->DrawColor.Plane(), 0, 0, 8);
            }
        }
    }
    // Grey icon in the same place as the bright one, hence the test that the bright one is off. It
    // does not depend on anybody talking.
    if (m_bShowOwnTalkIconDim && !m_bShowOwnTalkIcon)
        Icon(W / 8.0f - 16.0f, H - 150.0f, FColor(100, 100, 100, 255));
}
