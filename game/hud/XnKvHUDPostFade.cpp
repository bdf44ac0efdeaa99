// The HUD drawn after the screen fade, so it stays on a faded screen: in a
// networked game the death and observer captions, the Respawn or observer
// prompt with the Action glyph, the message lines and the central message.
// And the death blur handed to the render device.
#include "game/hud/XnKvHUD.h"

#include "core/XnLocalize.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "render/PSX2RenderMotionBlur.h"
#include "render/util/FCanvasUtil.h"
#include "script/XnStack.h"

namespace
{
// The game type whose dead players may respawn.
constexpr BYTE RespawnGameType = 8;
} // namespace

// The layout is worked out while the tiles are queued and used again after the flush: Prompt, Xp
// and GlyphWidth carry it from the glyph to the text beside it. An empty Prompt means that neither
// is drawn.
void AKvHUD::PostFadeDrawNativeHUD(UCanvas* Canvas)
{
    UpdateSharedBlends();
    AKvTalvern* ViewPawn = PlayerOwner ? Cast<AKvTalvern>(PlayerOwner->GetViewTarget()) : nullptr;
    if (!Canvas || !Canvas->Viewport || !ViewPawn || ViewPawn->PawnType != PAWN_TeamMember || !m_pPlayerController ||
        !m_pGameRepInfo || !GHudTextures)
        return;
    UKvHudTextures* Atlas = GHudTextures;
    BeginDesignFrame(Canvas);
    FCanvasUtil Util(Canvas->Viewport, Canvas->Viewport->RI, 0, 1);
    // Standalone games stop here; DrawNativeHUD has printed their messages already.
    if (!Level || Level->NetMode == 0)
        return;

    AKvPlayerController* Player = m_pPlayerController;
    const FLOAT W = (FLOAT)Canvas->SizeX, H = (FLOAT)Canvas->SizeY;
    APawn* Pawn = Player->Pawn;
    // A player without a pawn does not count as dead, so he can still reach the observer branch
    // below.
    const UBOOL bDead = Pawn && !Pawn->IsAlive();
    // A dead player who is already spectating gets no death prompt, and the observer branch
    // refuses him too because bDead is set.
    const UBOOL bDeathPrompt =
        bDead && !m_pGameRepInfo->bNoDeathPrompts && Player->bShowDeathPrompt && !Player->bSpectating;
    FString Prompt;
    INT Xp = 0, GlyphWidth = 0;
    if (!m_pGameRepInfo->bNoDeathPrompts)
    {
        // The prompt bar and a caption centred above the bottom edge.
        auto DrawCaption = [&](INT Region, INT SizeRegion) {
            // The size may come from another region than the one drawn, which lets two captions
            // share one placement. For a width of 200 on a 640 canvas X is 220; the bottom edge is
            // 97 above the canvas's.
            const FLOAT w = (FLOAT)Atlas->GetWidth(SizeRegion), h = (FLOAT)Atlas->GetHeight(SizeRegion);
            Atlas->DrawTileEx(&Util, m_pHudBlend, Region, Canvas->DrawColor, (W - w) / 2.0f, H - 97.0f - h,
                              m_fStretchX, m_fStretchY, 0.0f, 0, 0);
        };
        auto DrawPromptBar = [&]() {
            const FLOAT w = (FLOAT)Atlas->GetWidth(Atlas->PromptBar), h = (FLOAT)Atlas->GetHeight(Atlas->PromptBar);
            Atlas->DrawTileEx(&Util, m_pHudBlend, Atlas->PromptBar, Canvas->DrawColor, m_fStretchX * (W - w) / 2.0f,
                              m_fStretchY * (H - 92.0f - h), m_fStretchX, m_fStretchY, 0.0f, 0, 0);
        };
        if (bDeathPrompt)
        {
            // Both conditions are needed for the Respawn prompt, which appears without the bar and
            // the dead caption.
            if (m_pGameRepInfo->bRespawnAllowed && m_pGameRepInfo->m_eGameType == RespawnGameType)
                Prompt = FString(Localize("Game", "Respawn", "KvGameInfo"));
            else
            {
                DrawPromptBar();
                DrawCaption(Atlas->DeadCaption, Atlas->DeadCaption);
                // If observing is not allowed Prompt stays empty, and the caption stands alone.
                if (Player->m_bCanObserve)
                    Prompt = FString(Localize("Game", "GoInObserverMode", "KvGameInfo"));
            }
            if (Prompt.Len())
            {
                // Capitalised before measuring, so the measured width belongs to the string that
                // is printed later.
                Prompt = Prompt.Caps();
                const INT TextWidth = MeasureText(Canvas, m_pLargeFont, *Prompt);
                const INT Glyph = Player->GetKeyTextureIndex(FString("Action"), 0);
                GlyphWidth = Atlas->GetWidth(Glyph);
                // Centres glyph, 6-unit gap and text as one. With W 640, a text of 200 and a glyph
                // of 32, Xp is 201 and the text starts at 239.
                Xp = (INT)((W - (FLOAT)TextWidth - (FLOAT)GlyphWidth - 6.0f) / 2.0f);
                // White leaves the glyph's own colours untinted; the HUD colour is put back
                // straight after it.
                Canvas->DrawColor = FColor(255, 255, 255, 255);
                Atlas->DrawTileEx(&Util, m_pHudBlend, Glyph, Canvas->DrawColor, (FLOAT)Xp, m_fPromptY - 5.0f,
                                  m_fStretchX, m_fStretchY, 0.0f, 0, 0);
                Canvas->DrawColor = m_HudColor;
            }
        }
        else if (!bDead && Player->GetViewTarget() && Player->bSpectating)
        {
            // Reached with a living pawn or with none at all.
            DrawPromptBar();
            // Placed with the dead caption's size.
            DrawCaption(Atlas->ObserverCaption, Atlas->DeadCaption);
            if (Player->m_eSpectatorMode == 0)
            {
                const FLOAT w = (FLOAT)Atlas->GetWidth(Atlas->ObserverCentre);
                const FLOAT h = (FLOAT)Atlas->GetHeight(Atlas->ObserverCentre);
                // Without gameplay settings the centre piece falls back to the HUD colour.
                Canvas->DrawColor = GGameplaySettings ? GGameplaySettings->m_ObserverCentreColour : m_HudColor;
                Atlas->DrawTileEx(&Util, m_pHudBlend, Atlas->ObserverCentre, Canvas->DrawColor, (W - w) / 2.0f,
                                  (H - h) / 2.0f, m_fStretchX, m_fStretchY, 0.0f, 0, 0);
                Canvas->DrawColor = m_HudColor;
            }
        }
    }
    // The tiles go out before the text, so the prompt and messages lie on top.
    Util.Flush();

    Canvas->DrawColor = m_MessageColor;
    // Printed even when bNoDeathPrompts has suppressed the captions and the prompt above.
    PrintMessageLines(Canvas, &Util, 0);
    PrintCentralMessage(Canvas, 1);
    if (bDeathPrompt && Prompt.Len() && m_pLargeFont)
    {
        Canvas->DrawColor = m_MessageColor;
        Canvas->PosX = 0.0f;
        Canvas->PosY = m_fPromptY;
        // Starts just past the glyph and its gap, using the Xp found above. The glyph itself was
        // placed 5 units higher than this line.
        Canvas->_DrawString(m_pLargeFont, Xp + GlyphWidth + 6, (INT)m_fPromptY, *Prompt, Canvas->DrawColor.Plane(), 0,
                            0, 0);
    }
    Util.Flush();
}

// The ratio is passed on as given, with no clamp here.
void AKvHUD::DeathMotionBlur(FLOAT Ratio)
{
    PSX2Render_SetMotionBlurRatio(Ratio);
}
