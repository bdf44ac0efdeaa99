// The HUD's tick: the blink clocks whose phases the passes read, the message
// box and the lifetimes, the status slots' blinking, the training pulse, then
// the script timer; and the multiplayer match timer.
#include "game/hud/XnKvHUD.h"

#include <cmath>

#include "core/XnLocalize.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"

// Adds the frame's time and flips the phase at most once a call, however many periods went by,
// keeping the remainder so the rhythm doesn't drift: with period 0.5, an accumulator brought to
// 1.25 flips once and keeps 0.25. A period of zero flips on each call and leaves the accumulator
// unwrapped.
UBOOL HudBlinkStep(FLOAT& Accumulator, FLOAT Period, FLOAT DeltaTime, UBOOL bPhase)
{
    Accumulator += DeltaTime;
    if (Accumulator < Period)
        return bPhase;
    // In double: a tiny period gives a huge count, never an overflow.
    if (Period > 0.0f)
        Accumulator = (FLOAT)((DOUBLE)Accumulator - (DOUBLE)Period * std::trunc((DOUBLE)Accumulator / Period));
    return !bPhase;
}

void AKvHUD::UpdateTimers(FLOAT DeltaSeconds)
{
    // Without a controller the whole tick is skipped, the base class's timers included.
    if (!m_pPlayerController)
        return;
    const FLOAT Dt = DeltaSeconds;
    // Empty wins over low when both are set; with neither, the phase is forced off rather than
    // left wherever it stopped.
    if (!m_bAmmoEmpty && !m_bAmmoLow)
        m_bAmmoBlinkOn = 0;
    else
        m_bAmmoBlinkOn = HudBlinkStep(m_fAmmoBlinkTime, m_bAmmoEmpty ? m_fAmmoEmptyBlinkPeriod : m_fAmmoLowBlinkPeriod,
                                      Dt, m_bAmmoBlinkOn);
    m_bRadarHoldBlinkOn = HudBlinkStep(m_fRadarHoldBlinkTime, m_fRadarHoldBlinkPeriod, Dt, m_bRadarHoldBlinkOn);
    // This phase is stored as a float, 0 or 1, so it is turned into a flag for the step and back
    // again.
    m_fTimerBlinkOn =
        HudBlinkStep(m_fTimerBlinkTime, m_fTimerBlinkPeriod, Dt, (BYTE)(INT)m_fTimerBlinkOn != 0) ? 1.0f : 0.0f;
    m_bHighlightBlinkOn = HudBlinkStep(m_fHighlightBlinkTime, m_fHighlightBlinkPeriod, Dt, m_bHighlightBlinkOn);
    UpdateRadarZoom(Dt);
    AnimateMessageBox(Dt);
    // State 2 blinks until its duration has passed, then falls back to 1; clearing the elapsed
    // time gives the next blink its full length.
    if (m_eObjectiveMarkerState == 2)
    {
        m_fObjectiveBlinkElapsed += Dt;
        if (m_fObjectiveBlinkElapsed <= m_fObjectiveBlinkDuration)
            m_bObjectiveBlinkOn = HudBlinkStep(m_fObjectiveBlinkTime, m_fObjectiveBlinkPeriod, Dt, m_bObjectiveBlinkOn);
        else
        {
            m_eObjectiveMarkerState = 1;
            m_fObjectiveBlinkElapsed = 0.0f;
            m_bObjectiveBlinkOn = 0;
        }
    }
    // Runs only while there is a text and time left, so the last step may end slightly below zero.
    if (m_szCentralMessage.Len() && m_fCentralMessageTime > 0.0f)
        m_fCentralMessageTime -= Dt;
    for (INT Slot = 0; Slot < 4; Slot++)
    {
        if (m_abSlotBlinking[Slot] != 1)
            continue;
        m_afSlotElapsed[Slot] += Dt;
        m_abSlotBlinkOn[Slot] =
            (BYTE)HudBlinkStep(m_afSlotBlinkTime[Slot], m_fSlotBlinkPeriod, Dt, m_abSlotBlinkOn[Slot] != 0);
        // The shown state catches up with the current one only here, once the slot has blinked for
        // its full duration.
        if (m_afSlotElapsed[Slot] > m_fSlotBlinkDuration)
        {
            m_abSlotBlinking[Slot] = 0;
            m_abyShownState[Slot] = m_abyCurrentState[Slot];
        }
    }
    m_bTalkBlinkOn = HudBlinkStep(m_fTalkBlinkTime, m_fTalkBlinkPeriod, Dt, m_bTalkBlinkOn);
    CountDownChatters(Dt);
    if (GGameplaySettings)
        m_bEdgeBlinkOn =
            HudBlinkStep(m_fEdgeBlinkTime, GGameplaySettings->m_fRadarEdgeBlinkPeriod, Dt, m_bEdgeBlinkOn);
    if (Level && Level->bUseTrainingTextures)
    {
        // The pulse runs up and down between its limits; overshoot is clamped before turning, so a
        // long frame can't carry it outside them.
        if (m_bActionPulseDown)
        {
            m_fActionPulse -= m_fActionPulseSpeed * Dt;
            if (m_fActionPulse < m_fActionPulseMin)
            {
                m_fActionPulse = m_fActionPulseMin;
                m_bActionPulseDown = 0;
            }
        }
        else
        {
            m_fActionPulse += m_fActionPulseSpeed * Dt;
            if (m_fActionPulse > m_fActionPulseMax)
            {
                m_fActionPulse = m_fActionPulseMax;
                m_bActionPulseDown = 1;
            }
        }
    }
    AActor::UpdateTimers(DeltaSeconds);
}

// Picks the text by game state and leaves the canvas's alpha and position changed.
void AKvHUD::DisplayMultiRemainingTime(UCanvas* Canvas)
{
    const AKvGameReplicationInfo* Info = m_pGameRepInfo;
    if (!GHudTextures || !Level || Level->NetMode == 0 || !Info || Info->m_fRemainingTime < 0.0f || !m_pLargeFont)
        return;
    // Rounds to the nearest second, so 2.5 shows as 3.
    const INT T = (INT)(Info->m_fRemainingTime + 0.5f);
    auto Print = [&](FLOAT Y, BYTE Alpha, const FString& Text) {
        Canvas->DrawColor.A = Alpha;
        Canvas->PosX = 0.0f;
        Canvas->PosY = Y;
        Canvas->WrappedPrintf(m_pLargeFont, 1, "%s", *Text);
    };
    auto Caption = [](const char* Key) { return FString(Localize("MPMiscMessages", Key, "KvGameInfo")).Caps(); };
    char Text[32];
    switch (Info->m_eGameState)
    {
    case 6: Print(200.0f, m_MessageColor.A, Caption("WaitingForOtherPlayers")); break;
    case 2:
        appSprintf(Text, "%i", T);
        Print(220.0f, m_MessageColor.A, FString(Text));
        // Tests the unrounded time: 3.2 and 2.9 both show "3", but only 2.9 adds the caption.
        if (Info->m_fRemainingTime < 3.0f)
            Print(200.0f, m_MessageColor.A, Caption("GetReady"));
        break;
    case 3:
    {
        if (Info->m_iMatchTimeLimit <= 0 || !GGameManager ||
            GGameManager->IsGameTypeCooperative((EKvGameType)Info->m_eGameType))
            break;
        // Zero means no start time yet; the first time left seen in this state is kept as the
        // start.
        if (m_fRoundStartTime == 0.0f)
            m_fRoundStartTime = Info->m_fRemainingTime;
        // Below the warning limit the alpha alternates with the blink phase; otherwise it stays at
        // the alternate value.
        const BYTE Alpha =
            T < m_iTimerWarningSeconds && m_fTimerBlinkOn != 0.0f ? m_MessageColor.A : m_iAlternateAlpha;
        const INT Shown = std::max(T, 0);
        const INT Minutes = Shown > 59 ? (INT)(Shown / 60.0) : 0;
        // 125 seconds gives 2 minutes and 5 seconds, printed "2:05".
        const INT Seconds = Shown - 60 * Minutes;
        appSprintf(Text, "%i:%02i", Minutes, Seconds);
        Print(410.0f, Alpha, FString(Text));
        // Shown for the first three seconds: from a start of 180, while more than 177 remain.
        if (Info->m_fRemainingTime > m_fRoundStartTime - 3.0f)
            Print(200.0f, m_MessageColor.A, Caption("Go"));
        break;
    }
    default: break;
    }
}
