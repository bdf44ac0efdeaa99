// The overlays of networked games and spectators: the plate behind the match
// timer, the countdown box beside the radar with its minutes and seconds,
// the spectator row (the camera modes' and the player commands' glyphs with
// their texts), and the names over friendly players' heads.
#include "game/hud/XnKvHUD.h"

#include "core/XnLocalize.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/util/FCanvasUtil.h"
#include "world/XnLevel.h"

namespace
{
// The countdown's first seconds blink.
constexpr FLOAT CountdownBlinkSeconds = 3.0f;
// The spectator row's line and the glyphs' columns.
constexpr FLOAT SpectatorRowY = 38.0f;
// Indexed together with the Glyphs and Texts arrays further down, so the columns must keep their
// order: current mode, next mode, next player, previous player.
constexpr FLOAT SpectatorColumns[4] = {60.0f, 190.0f, 320.0f, 450.0f};

FString GameText(const char* Key)
{
    return FString(Localize("Game", Key, "KvGameInfo"));
}

// The texts of the current and the next spectator camera mode.
const char* const ModeKeys[3] = {"SpectatorThirdPersonFixed", "SpectatorThirdPersonFree", "SpectatorFirstPerson"};
} // namespace

// Formats whole seconds as minutes and two-digit seconds. 125.9 is cut to 125, giving M = 2 and S
// = 125 - 120 = 5, so "2:05". Zero and negative times give "0:00", and minutes do not roll over
// into hours: 3600 gives "60:00".
FString KvCountdownText(FLOAT Seconds)
{
    INT S = Seconds > 0.0f ? (INT)Seconds : 0;
    INT M = 0;
    if (S > 59)
    {
        M = S / 60;
        S -= 60 * M;
    }
    return FString::Printf("%i:%02i", M, S);
}

// Draws the plate in networked games that are not cooperative, while the remaining time is not
// negative and the game state is neither 2 nor 6. The null tests stand first in the condition
// because the later terms read through both pointers.
void AKvHUD::DrawTimerPlate(FHudPass& Pass)
{
    const AKvGameReplicationInfo* Rep = m_pGameRepInfo;
    if (Pass.bStandalone || !GGameManager || !Rep ||
        GGameManager->IsGameTypeCooperative((EKvGameType)Rep->m_eGameType) || Rep->m_fRemainingTime < 0.0f ||
        Rep->m_eGameState == 2 || Rep->m_eGameState == 6)
        return;
    UKvHudTextures* Atlas = GHudTextures;
    const FLOAT X = Pass.Canvas->ClipX / 2.0f - (FLOAT)Atlas->GetWidth(Atlas->TimerPlate) * 0.5f;
    Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Atlas->TimerPlate, Pass.Canvas->DrawColor, X, 399.0f, m_fStretchX,
                      m_fStretchY, 0.0f, 0, 0);
}

// Shared by the box and its text so that the two cannot drift apart. The box's right edge lies at
// 436 plus half the radar frame's width: a frame of 100 and a box of 80 give X = 50 + 436 - 80 =
// 406. Its bottom edge ends 4 units above m_fRadarY.
void AKvHUD::CountdownBoxPosition(INT& X, INT& Y) const
{
    const UKvHudTextures* Atlas = GHudTextures;
    X = (INT)((FLOAT)Atlas->GetWidth(Atlas->RadarFrame) / 2.0f + 436.0f - (FLOAT)Atlas->GetWidth(Atlas->CountdownBox));
    Y = (INT)(m_fRadarY - 4.0f - (FLOAT)Atlas->GetHeight(Atlas->CountdownBox));
}

void AKvHUD::DrawCountdownBox(FHudPass& Pass)
{
    const AKvGameReplicationInfo* Rep = m_pGameRepInfo;
    if (!Rep || !Rep->m_bCountdown)
        return;
    UCanvas* Canvas = Pass.Canvas;
    // Start minus current time is the time already elapsed: a countdown from 60 that stands at 58
    // has run 2 seconds and still blinks.
    if (Rep->m_fCountdownStart - Rep->m_fCountdownTime < CountdownBlinkSeconds && m_fTimerBlinkOn != 0.0f)
        Canvas->DrawColor.A = 128;
    INT X, Y;
    CountdownBoxPosition(X, Y);
    GHudTextures->DrawTileEx(Pass.Util, m_pHudBlend, GHudTextures->CountdownBox, Canvas->DrawColor, (FLOAT)X,
                             (FLOAT)Y, m_fStretchX, m_fStretchY, 0.0f, 0, 0);
    // Undoes the half alpha, which would otherwise carry over to whatever is drawn next in the
    // canvas colour.
    Canvas->DrawColor = m_HudColor;
}

void AKvHUD::PrintCountdownText(FHudPass& Pass)
{
    const AKvGameReplicationInfo* Rep = m_pGameRepInfo;
    if (!Rep || !Rep->m_bCountdown || !m_pLargeFont)
        return;
    UCanvas* Canvas = Pass.Canvas;
    FLOAT T = Rep->m_fCountdownTime;
    BYTE Alpha;
    if (T < 0.0f)
    {
        // Over: 0:00, blinking.
        T = 0.0f;
        Alpha = m_fTimerBlinkOn == 0.0f ? m_MessageColor.A : (BYTE)m_iAlternateAlpha;
    }
    else
    {
        // Steady only between the opening seconds and the final warning. With a start of 60 and a
        // warning of 10, 58 blinks, 30 is steady and 9 blinks again.
        const UBOOL bSteady =
            T >= (FLOAT)m_iTimerWarningSeconds && Rep->m_fCountdownStart - T >= CountdownBlinkSeconds;
        Alpha = bSteady || m_fTimerBlinkOn == 0.0f ? m_MessageColor.A : (BYTE)m_iAlternateAlpha;
    }
    Canvas->DrawColor.A = Alpha;
    INT X, Y;
    CountdownBoxPosition(X, Y);
    // Narrows printing to the inside of the box. The full design screen is set again after the
    // text, or later prints would stay confined to this rectangle.
    Canvas->SetClip(X + 8, Y + 4, GHudTextures->GetWidth(GHudTextures->CountdownBox) - 10, 480);
    Canvas->PosX = Canvas->PosY = 0.0f;
    Canvas->WrappedPrintf(m_pLargeFont, 1, "%s", *KvCountdownText(T));
    Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
}

void AKvHUD::DrawSpectatorRow(FHudPass& Pass)
{
    UKvHudTextures* Atlas = GHudTextures;
    // PrintSpectatorTexts repeats this list to measure the glyph widths, so a change of glyph or
    // order has to be made in both.
    const INT Glyphs[4] = {Atlas->SpectatorModeGlyph1, Atlas->SpectatorModeGlyph2, m_iNextPlayerGlyph,
                           m_iPrevPlayerGlyph};
    for (INT i = 0; i < 4; i++)
        Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Glyphs[i], Pass.Canvas->DrawColor, SpectatorColumns[i],
                          SpectatorRowY, m_fStretchX, m_fStretchY, 0.0f, 0, 0);
}

void AKvHUD::PrintSpectatorTexts(FHudPass& Pass)
{
    if (!m_pSmallFont)
        return;
    UCanvas* Canvas = Pass.Canvas;
    UKvHudTextures* Atlas = GHudTextures;
    const BYTE Mode = m_pPlayerController->m_eSpectatorMode;
    // The next mode wraps around: mode 2 is followed by (2 + 1) % 3 = 0. A mode of 3 or more has
    // no key in ModeKeys and gets empty texts, which keeps the index inside the table.
    const FString Texts[4] = {Mode < 3 ? GameText(ModeKeys[Mode]) : FString(),
                              Mode < 3 ? GameText(ModeKeys[(Mode + 1) % 3]) : FString(), GameText("NextPlayer"),
                              GameText("PrevPlayer")};
    const INT Glyphs[4] = {Atlas->SpectatorModeGlyph1, Atlas->SpectatorModeGlyph2, m_iNextPlayerGlyph,
                           m_iPrevPlayerGlyph};
    for (INT i = 0; i < 4; i++)
    {
        // Six units right of its glyph, not in capitals.
        const INT X = (INT)SpectatorColumns[i] + 6 + Atlas->GetWidth(Glyphs[i]);
        Canvas->_DrawString(m_pSmallFont, X, (INT)SpectatorRowY, *Texts[i], Canvas->DrawColor.Plane(), 0, 0, 0);
    }
}

// Walks the level's pawn list, smooths a visibility score for each living friend, and prints the
// names whose score passes the threshold and whose head projects onto the screen. The smoothed
// score lives in the player's replication info, so it carries over from one frame to the next.
void AKvHUD::PrintNamesOverHeads(FHudPass& Pass)
{
    const UKvGameplaySettings* Settings = GGameplaySettings;
    UCanvas* Canvas = Pass.Canvas;
    UViewport* Viewport = Canvas->Viewport;
    if (!XLevel || !Settings)
        return;
    const INT Tick = (INT)(DWORD)GTicks;
    const INT Threshold = Settings->m_iNameScoreThreshold, Full = Settings->m_iNameScoreFull;
    const FColor Saved = Canvas->DrawColor;
    TArray<FPawnListEntry>& List = XLevel->PawnList;
    for (INT i = 0; i < List.Num(); i++)
    {
        AKvTalvern* Pawn = Cast<AKvTalvern>(List(i).Pawn);
        APlayerReplicationInfo* Info = Pawn ? Pawn->PlayerReplicationInfo : nullptr;
        // Info is also null when the cast failed, so this first test guards the uses of Pawn
        // behind it. The viewed pawn is left out.
        if (!Info || Pawn == Pass.ViewPawn || !Pawn->IsAlive() || !Pawn->IsFriend(Pass.ViewPawn))
            continue;
        // The score is smoothed over consecutive frames only.
        if (Info->m_iNameScoreTick + 1 != Tick)
            Info->m_iNameScore = 0;
        // Averages the old score with the new one. A steady 100 starting from 0 gives 50, 75, 87,
        // 93 and, because fractions are cut, settles at 99.
        const INT V = (INT)(((FLOAT)Info->m_iNameScore + (FLOAT)List(i).Score) * 0.5f);
        // Stored before the threshold test, so that the score can build up while the name is still
        // hidden.
        Info->m_iNameScoreTick = Tick;
        Info->m_iNameScore = V;
        if (V <= Threshold || !Viewport || !Viewport->Actor || !m_pSmallFont)
            continue;
        FVector Head = Pawn->Location;
        Head.Z += Pawn->bIsCrouched ? Settings->m_fNameOffsetCrouched : Settings->m_fNameOffsetStanding;
        FLOAT X = 0.0f, Y = 0.0f;
        if (!Canvas->GetScreenCoordinate(Viewport, &X, &Y, Head, Viewport->CameraLocation, Viewport->CameraRotation,
                                         Viewport->Actor->FieldOfView))
            continue;
        // Set afresh for each pawn, since the fade and the blink below change the alpha.
        Canvas->DrawColor = m_MessageColor;
        // Fading in between the threshold and the full score.
        if (V < Full)
        {
            // With a threshold of 20 and a full score of 60, a V of 30 gives 10 / 40, a quarter of
            // the message alpha. V lies above the threshold and below Full here, so the divisor
            // cannot be zero.
            const FLOAT Alpha = (FLOAT)m_MessageColor.A * (FLOAT)(V - Threshold) / (FLOAT)(Full - Threshold);
            Canvas->DrawColor.A = (BYTE)(Alpha > 0.0f ? Alpha : 0.0f);
        }
        // A talking player's name blinks.
        if (m_bTalkBlinkOn)
            for (INT c = 0; c < m_aChatters.Num(); c++)
                if (appStricmp(*m_aChatters(c).Name, *Info->PlayerName) == 0)
                {
                    // Chatters are matched by name, ignoring case. Zero alpha hides the name for
                    // this half of the blink.
                    Canvas->DrawColor.A = 0;
                    break;
                }
        // Measured in capitals because it is printed in capitals; the width centres it on the
        // projected X.
        const FString Name = Info->PlayerName.Caps();
        const INT Width = MeasureText(Canvas, m_pSmallFont, *Name);
        Canvas->_DrawString(m_pSmallFont, (INT)(X - (FLOAT)Width * 0.5f), (INT)(Y - 15.0f), *Name,
                            Canvas->DrawColor.Plane(), 0, 0, 0);
    }
    // A faded or hidden name leaves the colour it found.
    Canvas->DrawColor = Saved;
}
