// The split-screen HUD: each player's compact panel in his half of the
// screen (the divider between the halves, the heartbeat and health, the
// stance, the weapon's ammunition and reload prompt, the message box and
// the central message), with a heartbeat monitor of its own.
#include "game/hud/XnKvHUD.h"

#include "core/XnLocalize.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// The split-screen pass's heartbeat: its own blend and palette clock.
FHeartBeatMonitor GSplitHeartBeat;

// The panel's base line and the prompt line's offset from the main
// screen's, for the upper and the lower player.
constexpr INT SplitPanelY[2] = {167, 407};
constexpr FLOAT SplitPromptOffset[2] = {-120.0f, 120.0f};

// Text drawn at design (X, Y) in the canvas colour; nothing without a font.
void SplitPrint(UCanvas* Canvas, UFont* Font, INT X, INT Y, const FString& Text)
{
    if (Font)
        Canvas->_DrawString(Font, X, Y, *Text, Canvas->DrawColor.Plane(), 0, 0, 0);
}
} // namespace

void AKvHUD::DrawHudForSplitScreen(UCanvas* Canvas, FCanvasUtil* Util, UFinalBlend* Blend)
{
    AKvTalvern* ViewPawn = PlayerOwner ? Cast<AKvTalvern>(PlayerOwner->GetViewTarget()) : nullptr;
    const UBOOL bViewChanged = m_pLastViewPawn && m_pLastViewPawn != ViewPawn;
    m_pLastViewPawn = ViewPawn;
    UKvHudTextures* Atlas = GHudTextures;
    if (!m_pPlayerController || !ViewPawn || ViewPawn->PawnType != 1 || !Atlas || !Canvas || !Util)
        return;

    Util->Flush();
    Canvas->PushFullScreenMode();
    BeginDesignFrame(Canvas);
    const FLOAT W = (FLOAT)Canvas->SizeX, H = (FLOAT)Canvas->SizeY;
    const INT Player = m_pPlayerController->m_iPlayerIndex == 0 ? 0 : 1;
    const INT B = SplitPanelY[Player];
    const INT PromptY = (INT)(m_fPromptY + SplitPromptOffset[Player]);
    auto Tile = [&](INT Region, FLOAT X, FLOAT Y) {
        Atlas->DrawTileEx(Util, Blend, Region, Canvas->DrawColor, X, Y, m_fStretchX, m_fStretchY, 0.0f, 0, 0);
    };

    // The divider: two pixels across the screen between the halves.
    Util->DrawTile(0.0f, H / 2.0f - 1.0f, W, H / 2.0f + 1.0f, 166.0f, 95.0f, 168.0f, 97.0f, 1.0f, Blend,
                   Canvas->DrawColor);

    // The frame and the heartbeat's health check only with the show-HUD
    // option; the trace goes on once its blend exists.
    if (GGameOptions && GGameOptions->GetFlag(GOFLAG_HudRadar))
    {
        Tile(Atlas->SplitFrame, 56.0f, (FLOAT)B);
        UpdateHeartBeat(GSplitHeartBeat, ViewPawn, bViewChanged);
    }
    if (StepHeartBeat(GSplitHeartBeat))
    {
        Util->Flush();
        DrawHeartBeat(Util, 116.0f, (FLOAT)(B + 6), Canvas->DrawColor);
    }

    Canvas->DrawColor = m_HudColor;
    if (m_bHighlightHealth && m_bHighlightBlinkOn)
        Canvas->DrawColor.A = 128;
    DrawHealth(184, B + 8, m_abyCurrentState[0], Util, Blend, Canvas->DrawColor, m_abyShownState[0], SlotBlink(0));
    Canvas->DrawColor = m_HudColor;
    if (m_bHighlightStance && m_bHighlightBlinkOn)
        Canvas->DrawColor.A = 128;
    Tile(ViewPawn->bIsCrouched ? Atlas->StanceCrouch : Atlas->StanceStand, 63.0f, (FLOAT)(B + 12));

    AKvWeapons* Weapon = Cast<AKvWeapons>(ViewPawn->EngineWeapon);
    if (Weapon)
    {
        const INT Bullets = Weapon->m_iNbBulletsInWeapon, Capacity = Weapon->m_iClipCapacity;
        const INT Magazines = Weapon->m_iNbOfClips;
        m_bAmmoLow = m_bAmmoEmpty = 0;
        if ((FLOAT)Bullets < (FLOAT)Capacity * m_fAmmoLowRatio)
        {
            m_bAmmoEmpty = Bullets == 0;
            m_bAmmoLow = Bullets != 0;
        }
        const UBOOL bGadget =
            Weapon->IsA(AKvGrenadeWeapon::StaticClass()) || Weapon->IsA(AKvDemolitionsGadget::StaticClass());
        const UBOOL bAmmoDim =
            ((m_bAmmoEmpty || m_bAmmoLow) && m_bAmmoBlinkOn) || (m_bHighlightAmmo && m_bHighlightBlinkOn);

        // The weapon's picture: a grenade's or gadget's icon, or the
        // magazine's bar.
        Canvas->DrawColor = m_HudColor;
        if (bGadget)
        {
            UMaterial* Icon = Weapon->m_pHudIconMaterial;
            if (!Icon)
                Tile(Weapon->m_iHudIconRegion, 154.0f, (FLOAT)(B + 27));
            else
            {
                const FLOAT U = (FLOAT)Icon->MaterialUSize(), V = (FLOAT)Icon->MaterialVSize();
                const FLOAT Y = (FLOAT)(B + 58);
                Util->DrawTile(106.0f, Y, 106.0f + U, Y + V, 0.0f, 0.0f, U, V, 1.0f, Icon, Canvas->DrawColor);
            }
        }
        else
        {
            Tile(Atlas->AmmoBarFrame, 138.0f, (FLOAT)(B + 30));
            if (bAmmoDim)
                Canvas->DrawColor.A = 128;
            const INT FrameW = Atlas->GetWidth(Atlas->AmmoBarFrame), FrameH = Atlas->GetHeight(Atlas->AmmoBarFrame);
            // A full magazine (or one of no capacity) fills the whole bar.
            const INT Fill =
                Bullets >= Capacity ? FrameW - 6 : (INT)((FLOAT)(FrameW - 6) * (FLOAT)Bullets / (FLOAT)Capacity);
            const INT FillRegion = Atlas->AmmoBarFill;
            Atlas->DrawTile(Util, Blend, FillRegion, Canvas->DrawColor, 141.0f * m_fStretchX,
                            (FLOAT)(B + 32) * m_fStretchY, (FLOAT)Fill * m_fStretchX,
                            (FLOAT)(FrameH - 4) * m_fStretchY, (FLOAT)Atlas->GetOriginX(FillRegion),
                            (FLOAT)Atlas->GetOriginY(FillRegion), (FLOAT)Atlas->GetWidth(FillRegion),
                            (FLOAT)Atlas->GetHeight(FillRegion), 0.0f);
        }

        // The reload prompt: the glyph, a 6-unit gap and the text centred
        // as one on the design screen; the out-of-ammunition text alone.
        const UBOOL bAlive = ViewPawn->IsAlive();
        FString PromptText;
        INT PromptX = 0, GlyphWidth = 0;
        if (bAlive)
        {
            const INT Glyph = m_pPlayerController->GetKeyTextureIndex(FString("Reload"), 0);
            GlyphWidth = Atlas->GetWidth(Glyph);
            PromptText = FString(Localize("Misc", Magazines == 0 ? "OutOfAmmo" : "Reload", "KvMenu")).Caps();
            const FLOAT T = (FLOAT)MeasureText(Canvas, m_pLargeFont, *PromptText);
            PromptX = Magazines == 0 ? (INT)((KV_HUD_DESIGN_WIDTH - T) / 2.0f)
                                     : (INT)((KV_HUD_DESIGN_WIDTH - T - (FLOAT)GlyphWidth - 6.0f) / 2.0f);
            Canvas->DrawColor = FColor(255, 255, 255, 255);
            if (!bGadget && Bullets == 0 && Magazines > 0)
                Tile(Glyph, (FLOAT)PromptX, (FLOAT)(PromptY - 5));
        }
        Util->Flush();

        // The counters: bullets, then the magazines of a weapon that has
        // them.
        Canvas->DrawColor = m_MessageColor;
        const BYTE Alpha = m_MessageColor.A;
        Canvas->DrawColor.A = bAmmoDim ? m_iAlternateAlpha : Alpha;
        const FString BulletText = FString::Printf("%03d", Bullets);
        SplitPrint(Canvas, m_pLargeFont, 136 - MeasureText(Canvas, m_pLargeFont, *BulletText), B + 25, BulletText);
        if (!bGadget)
        {
            Canvas->DrawColor.A = m_bHighlightMagazines && m_bHighlightBlinkOn ? m_iAlternateAlpha : Alpha;
            const FString MagazineText = FString::Printf("%02d", Magazines);
            SplitPrint(Canvas, m_pSmallFont, 214, B + 30, FString("x"));
            SplitPrint(Canvas, m_pSmallFont, 240 - MeasureText(Canvas, m_pSmallFont, *MagazineText), B + 30,
                       MagazineText);
        }
        if (Bullets == 0 && !m_pPlayerController->bNoReloadPrompt && bAlive)
        {
            Canvas->Style = 5;
            Canvas->DrawColor.A = m_bAmmoBlinkOn ? m_iAlternateAlpha : Alpha;
            SplitPrint(Canvas, m_pLargeFont, Magazines == 0 ? PromptX : PromptX + GlyphWidth + 6, PromptY, PromptText);
        }
        Canvas->DrawColor.A = Alpha;
    }

    const UBOOL bStandalone = !Level || Level->NetMode == 0;
    m_iMessageBoxY = 38 + (m_pPlayerController->ViewTarget && m_pPlayerController->bSpectating ? 20 : 0);
    if (m_eMessageBoxState != MSGBOX_Closed && (bStandalone || m_bShowMessageBoxOnline))
    {
        DrawMessageBox(125, m_iMessageBoxY, 390, (INT)m_fMessageBoxHeight, Util, Blend, Canvas->DrawColor,
                       m_bShowActionButton);
        Util->Flush();
    }
    if (bStandalone)
    {
        PrintMessageLines(Canvas, Util, 1);
        PrintCentralMessage(Canvas, 0);
    }
    Util->Flush();
    Canvas->PopFullScreenMode();
}
