// The panels of the lower screen: the viewed pawn's health, heartbeat,
// stance and name; the squad's health bars and names; the weapon's
// ammunition, counts, name and reload prompt; the squad's order label.
#include "game/hud/XnKvHUD.h"

#include <algorithm>

#include "core/XnLocalize.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// The main pass's heartbeat: its own blend and palette clock.
FHeartBeatMonitor GMainHeartBeat;

// The order label's text of each team action (1 to 21; 22 is "---").
constexpr const char* ActionKeys[] = {
    nullptr,          "Action_Wait",    "Action_Hold",   "Action_Move",     "Action_Cover",    "Action_Follow",
    "Action_Regroup", "Action_Engage",  "Action_LockPick", "Action_OpenDoor", "Action_CloseDoor", "Action_Open",
    "Action_Close",   "Action_Clear",   "Action_Grenade", "Action_Bomb",     "Action_Device",   "Action_Arrest",
    "Action_Hostage", "Action_Ladder",  "Action_Orders", "Action_Breach",
};
// Also one past the last index of ActionKeys, so testing an action against it keeps the lookup
// inside the table.
constexpr INT NoAction = 22;

FString MenuText(const char* Section, const char* Key)
{
    return FString(Localize(Section, Key, "KvMenu"));
}

// The name after its first blank (the whole name without one).
FString LastWords(const FString& Name)
{
    // Cuts at the first blank, not the last: "One Two Three" gives "Two Three".
    const INT Blank = Name.InStr(" ");
    return Blank < 0 ? Name : Name.Mid(Blank + 1);
}

// Prints Text at design (X, Y) in the canvas colour; nothing without a font.
void Print(UCanvas* Canvas, UFont* Font, INT X, INT Y, const FString& Text, INT FixedAdvance = 0)
{
    if (Font)
        Canvas->_DrawString(Font, X, Y, *Text, Canvas->DrawColor.Plane(), 0, 0, FixedAdvance);
}

// Takes the width from a run of the string under Style 0. Style is left at 5 afterwards, not at
// its earlier value. FixedAdvance must be the one later passed to Print, or right-aligned text
// misses its edge.
INT MeasureFixed(UCanvas* Canvas, UFont* Font, const FString& Text, INT FixedAdvance)
{
    if (!Font)
        return 0;
    Canvas->Style = 0;
    const INT Width = Canvas->_DrawString(Font, 0, 0, *Text, Canvas->DrawColor.Plane(), 0, 0, FixedAdvance);
    Canvas->Style = 5;
    return Width;
}
} // namespace

/*-----------------------------------------------------------------------------
	Health.
-----------------------------------------------------------------------------*/

void AKvHUD::DrawHealth(INT X, INT Y, INT State, FCanvasUtil* Util, UFinalBlend* Blend, const FColor& Color,
                        INT ShownState, INT BlinkOn)
{
    const UKvHudTextures* Atlas = GHudTextures;
    if (!Atlas)
        return;
    auto Tile = [&](INT Region, INT TX, const FColor& C) {
        Atlas->DrawTileEx(Util, Blend, Region, C, (FLOAT)TX, (FLOAT)Y, m_fStretchX, m_fStretchY, 0.0f, 0, 0);
    };
    Tile(Atlas->HealthBar, X, Color);
    // States count damage, so 4 minus the state is the number of lit segments: A for the state
    // shown before, B for the current one. With State 2 and ShownState 1, A = 3 and B = 2:
    // segments 0 and 1 are lit, segment 2 blinks and segment 3 is empty.
    const INT A = 4 - ShownState, B = 4 - State;
    // From state 2 on, the remaining segments turn red.
    const FColor Lit = State < 2 ? Color : FColor(190, 0, 0, 255);
    for (INT i = 0; i < 4; i++)
    {
        // Segments stand 7 units apart, starting 2 inside the bar: an X of 156 gives 158, 165, 172
        // and 179.
        const INT SX = X + 2 + 7 * i;
        // Tested first, so when State is better than ShownState the regained segments stay empty
        // for as long as ShownState lags behind.
        if (i >= A)
            Tile(Atlas->HealthSegmentEmpty, SX, Color);
        else if (i < B || BlinkOn)
            Tile(Atlas->HealthSegment, SX, Lit);
        else
            Tile(Atlas->HealthSegmentEmpty, SX, Color);
    }
}

// Records a slot's new health state and starts its blink when the state has changed. The shown
// state keeps the previous value, which is how DrawHealth knows the segments that were just lost.
void AKvHUD::UpdateStatusSlot(INT Slot, BYTE Health, UBOOL bReset)
{
    if (bReset)
    {
        // Equal states leave no segment between them to blink, so a reset slot shows its new
        // health at once.
        m_abyShownState[Slot] = m_abyCurrentState[Slot] = Health;
        m_abSlotBlinking[Slot] = m_abSlotBlinkOn[Slot] = 0;
        m_afSlotElapsed[Slot] = m_afSlotBlinkTime[Slot] = 0.0f;
        return;
    }
    // Returning here leaves a running blink and its timers untouched; restarting them on each call
    // would keep the blink from advancing.
    if (Health == m_abyCurrentState[Slot])
        return;
    // The old state must be saved before it is overwritten. If a second change arrives during a
    // blink, as in 0, 1, 3, the shown state becomes 1, so segments 1 and 2 blink and segment 3 is
    // empty at once.
    m_abyShownState[Slot] = m_abyCurrentState[Slot];
    m_abyCurrentState[Slot] = Health;
    m_abSlotBlinking[Slot] = 1;
    m_afSlotElapsed[Slot] = m_afSlotBlinkTime[Slot] = 0.0f;
    // The blink begins in its lit half, so the lost segments are still visible at the moment of
    // the change.
    m_abSlotBlinkOn[Slot] = 1;
}

// Draws the panel, the heartbeat trace, the health bar and the stance glyph. The colour is set
// back to m_HudColor between the parts, so that a highlight dims just the part it belongs to.
void AKvHUD::DrawHealthPanel(FHudPass& Pass)
{
    const UKvHudTextures* Atlas = GHudTextures;
    UCanvas* Canvas = Pass.Canvas;
    auto Tile = [&](INT Region, INT X, INT Y) {
        Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Region, Canvas->DrawColor, (FLOAT)X, (FLOAT)Y, m_fStretchX,
                          m_fStretchY, 0.0f, 0, 0);
    };
    Canvas->DrawColor = m_HudColor;
    Tile(Atlas->HealthPanel, 48, 360);
    // The trace is drawn through its own blend, above the panel.
    Pass.Util->Flush();
    // The monitor takes in the viewed pawn before it is stepped and drawn, so the trace follows a
    // change of view in the same frame.
    UpdateHeartBeat(GMainHeartBeat, Pass.ViewPawn, Pass.bViewChanged);
    StepHeartBeat(GMainHeartBeat);
    DrawHeartBeat(Pass.Util, 88.0f, 382.0f, Canvas->DrawColor);

    Canvas->DrawColor = m_HudColor;
    if (m_bHighlightHealth && m_bHighlightBlinkOn)
        Canvas->DrawColor.A = 128;
    // Slot 0 belongs to the viewed pawn and slots 1 to 3 to the teammates. Its states are read
    // here, not updated.
    DrawHealth(156, 384, m_abyCurrentState[0], Pass.Util, m_pHudBlend, Canvas->DrawColor, m_abyShownState[0],
               SlotBlink(0));
    Canvas->DrawColor = m_HudColor;
    if (m_bHighlightStance && m_bHighlightBlinkOn)
        Canvas->DrawColor.A = 128;
    Tile(Pass.ViewPawn->bIsCrouched ? Atlas->StanceCrouch : Atlas->StanceStand, 55, 366);
    Canvas->DrawColor = m_HudColor;
}

void AKvHUD::PrintPawnName(FHudPass& Pass)
{
    UCanvas* Canvas = Pass.Canvas;
    AKvTalvern* Pawn = Pass.ViewPawn;
    // Stays empty in a networked game when the pawn has no replication info.
    FString Name;
    if (Pass.bStandalone)
        Name = Pawn->CharacterName;
    else if (Pawn->PlayerReplicationInfo)
        Name = Pawn->PlayerReplicationInfo->PlayerName;
    // Truncation is repeated only when the name changes. The uncut name is kept for this
    // comparison, since the cut one would differ from a long name in each frame. Ignoring case
    // does no harm because the result is in capitals.
    if (appStricmp(*Name, *m_szLastPawnName) != 0)
    {
        m_szPawnName = TruncString(Canvas, m_pSmallFont, Name.Caps(), 102);
        Canvas->Style = 5;
    }
    m_szLastPawnName = Name;
    // Sets the alpha alone; red, green and blue stay as the caller left them.
    Canvas->DrawColor.A = m_bHighlightPawnName && m_bHighlightBlinkOn ? m_iAlternateAlpha : m_MessageColor.A;
    const INT Width = MeasureText(Canvas, m_pSmallFont, *m_szPawnName);
    Print(Canvas, m_pSmallFont, Centred(85.0f, 103.0f, (FLOAT)Width), 364, m_szPawnName);
}

/*-----------------------------------------------------------------------------
	Squad.
-----------------------------------------------------------------------------*/

void AKvHUD::DrawSquadPanel(FHudPass& Pass)
{
    const UKvHudTextures* Atlas = GHudTextures;
    UCanvas* Canvas = Pass.Canvas;
    AKvTalvernTeam* Team = m_pPlayerController->m_TeamManager;
    // Counts the squad with the viewed player included. It stays 0 in networked games that are not
    // cooperative, so no panel appears there.
    INT N = 0;
    if (Pass.bStandalone)
    {
        if (!m_pPlayerController->bNoSquadPanel && Team)
        {
            // The member ids are captured on request and then kept, so a teammate holds the same
            // place in the panel even if the team reorders its members. Member 0 is skipped, and
            // an empty place gets -1.
            if (m_bRefreshTeammates)
            {
                for (INT i = 0; i < 3; i++)
                {
                    AKvTalvern* Member = Cast<AKvTalvern>(Team->Member(i + 1));
                    m_aiTeammateId[i] = Member ? Member->m_iMemberId : -1;
                }
                m_bRefreshTeammates = 0;
            }
            N = Team->m_iMemberCount + Team->m_iSecondCount;
        }
    }
    else if (GGameManager && m_pGameRepInfo &&
             GGameManager->IsGameTypeCooperative((EKvGameType)m_pGameRepInfo->m_eGameType) && Level)
    {
        for (INT i = 0; i < Level->PlayerReplicationInfos.Num(); i++)
        {
            const APlayerReplicationInfo* Info = Level->PlayerReplicationInfos(i);
            // The same filter as in the drawing loop below; if they differed, the spacing would
            // not fit the bars.
            if (Info && !Info->bHudExcluded)
                N++;
        }
    }
    // A squad of one has no teammates to show. This also keeps the division by N below away from
    // zero.
    if (N < 2)
        return;
    // From here on Pass carries the results that PrintTeammateNames needs: the number of places,
    // the bar width, and the position, name and death flag of each teammate.
    Pass.bSquadPanel = 1;
    Pass.SquadCount = N;
    // The panel has three teammate places: a larger squad shows its first
    // three.
    Pass.Teammates = std::min(N - 1, 3);

    Canvas->DrawColor = m_HudColor;
    if (m_bHighlightTeam && m_bHighlightBlinkOn)
        Canvas->DrawColor.A = m_iAlternateAlpha;
    Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Atlas->SquadPanel, Canvas->DrawColor, 199.0f, 392.0f, m_fStretchX,
                      m_fStretchY, 0.0f, 0, 0);
    Canvas->DrawColor = m_HudColor;

    const INT W = Atlas->GetWidth(Atlas->HealthBar);
    // N - 1 bars leave N equal gaps in 200 units. With W = 30 and N = 4, S = (200 - 90) / 4 = 27,
    // and the bars start at 246, 303 and 360.
    const INT S = (200 - W * (N - 1)) / N;
    Pass.BarWidth = W;
    const UBOOL bDim = m_bHighlightBlinkOn && (m_bHighlightTeam || m_bHighlightTeamHealth);
    // Slot counts from 1 because status slot 0 is the viewed pawn's, while the Teammate records
    // count from 0.
    auto Bar = [&](INT Slot, INT Y) {
        FHudTeammate& Record = Pass.Teammate[Slot - 1];
        Record.X = Slot * S + 219 + (Slot - 1) * W;
        DrawHealth(Record.X, Y, m_abyCurrentState[Slot], Pass.Util, m_pHudBlend, Canvas->DrawColor,
                   m_abyShownState[Slot], SlotBlink(Slot));
    };
    if (Pass.bStandalone)
    {
        // Looks for the member whose id was stored for this place. If none matches, the status
        // slot is not updated and the bar is drawn from its last states.
        for (INT K = 1; K <= Pass.Teammates; K++)
        {
            FHudTeammate& Record = Pass.Teammate[K - 1];
            for (INT J = 1; J < N; J++)
            {
                AKvTalvern* Member = Cast<AKvTalvern>(Team->Member(J));
                if (!Member || Member->m_iMemberId != m_aiTeammateId[K - 1])
                    continue;
                Record.Name = LastWords(Member->CharacterName);
                Record.bDead = !Member->IsAlive();
                UpdateStatusSlot(K, Member->HealthState, 0);
                break;
            }
            if (bDim)
                Canvas->DrawColor.A = m_iAlternateAlpha;
            Bar(K, 413);
            Canvas->DrawColor.A = m_HudColor.A;
        }
        return;
    }
    if (bDim)
        Canvas->DrawColor.A = m_iAlternateAlpha;
    // The viewed player is skipped because the health panel already shows him.
    const APlayerReplicationInfo* Own = Pass.ViewPawn->PlayerReplicationInfo;
    INT P = 0;
    // P counts the places filled, not the entries visited, so skipped players leave no hole and
    // the records are not overrun.
    for (INT i = 0; i < Level->PlayerReplicationInfos.Num() && P < Pass.Teammates; i++)
    {
        const APlayerReplicationInfo* Info = Level->PlayerReplicationInfos(i);
        if (!Info || Info->bHudExcluded || Info == Own)
            continue;
        FHudTeammate& Record = Pass.Teammate[P];
        Record.Name = Info->PlayerName;
        // State 4 is the one at which DrawHealth has no lit segment left.
        Record.bDead = Info->HealthState >= 4;
        // A change of view changes who is skipped, so a slot may now stand for another player. The
        // reset keeps that from blinking as if it were damage.
        UpdateStatusSlot(P + 1, Info->HealthState, Pass.bViewChanged);
        Bar(P + 1, 407);
        P++;
    }
    Canvas->DrawColor.A = m_HudColor.A;
}

// Relies on DrawSquadPanel having filled Pass earlier in the frame; with no teammates recorded the
// loop does nothing.
void AKvHUD::PrintTeammateNames(FHudPass& Pass)
{
    UCanvas* Canvas = Pass.Canvas;
    for (INT i = 0; i < Pass.Teammates; i++)
    {
        const FHudTeammate& Record = Pass.Teammate[i];
        Canvas->DrawColor = Record.bDead ? m_DeadTeammateColor : m_MessageColor;
        // A name dims on either of two separate blinks: the highlight's, or the talk blink while
        // that teammate is talking.
        if ((m_bHighlightBlinkOn && (m_bHighlightTeam || m_bHighlightTeamNames)) ||
            (m_abTeammateTalking[i] && m_bTalkBlinkOn))
            Canvas->DrawColor.A = m_iAlternateAlpha;
        // Cached as in PrintPawnName, one pair of names for each place, cut to 62 units.
        if (appStricmp(*Record.Name, *m_aszLastTeammateName[i]) != 0)
        {
            m_aszTeammateName[i] = TruncString(Canvas, m_pSmallFont, Record.Name.Caps(), 62);
            Canvas->Style = 5;
            m_aszLastTeammateName[i] = Record.Name;
        }
        const FString Text = m_aszTeammateName[i].Caps();
        const INT Width = MeasureText(Canvas, m_pSmallFont, *Text);
        // Centred on the health bar. A name wider than the bar gives a negative offset: a bar of
        // 30 and a text of 50 start it 10 units left of the bar.
        Print(Canvas, m_pSmallFont, Record.X + (Pass.BarWidth - Width) / 2, 425, Text);
        Canvas->DrawColor = m_MessageColor;
    }
}

/*-----------------------------------------------------------------------------
	Weapon.
-----------------------------------------------------------------------------*/

void AKvHUD::DrawWeaponPanel(FHudPass& Pass)
{
    // Without a weapon of this class Pass.Weapon is not set, and PrintWeaponTexts prints nothing
    // when it is null.
    AKvWeapons* Weapon = Cast<AKvWeapons>(Pass.ViewPawn->EngineWeapon);
    if (!Weapon)
        return;
    const UKvHudTextures* Atlas = GHudTextures;
    UCanvas* Canvas = Pass.Canvas;
    Pass.Weapon = Weapon;
    Pass.bGadget = Weapon->IsA(AKvDemolitionsGadget::StaticClass()) || Weapon->IsA(AKvGrenadeWeapon::StaticClass());
    const INT B = Weapon->m_iNbBulletsInWeapon, C = Weapon->m_iClipCapacity, M = Weapon->m_iNbOfClips;

    m_bAmmoLow = m_bAmmoEmpty = 0;
    // With a capacity of 30 and a ratio of 0.25 the limit is 7.5, so 7 bullets are low and 8 are
    // not. Low and empty exclude each other, and a capacity of 0 with no bullets sets neither.
    if ((FLOAT)B < (FLOAT)C * m_fAmmoLowRatio)
    {
        m_bAmmoEmpty = B == 0;
        m_bAmmoLow = B != 0;
    }
    Canvas->DrawColor = m_HudColor;
    if (Pass.bGadget)
    {
        // A weapon's own icon material takes precedence over its region in the atlas.
        UMaterial* Icon = Weapon->m_pHudIconMaterial;
        if (!Icon)
            Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Weapon->m_iHudIconRegion, Canvas->DrawColor, 98.0f, 418.0f,
                              m_fStretchX, m_fStretchY, 0.0f, 0, 0);
        else
        {
            // At its own texel size in canvas pixels, whatever the stretch.
            const FLOAT U = (FLOAT)Icon->MaterialUSize(), V = (FLOAT)Icon->MaterialVSize();
            Pass.Util->DrawTile(98.0f, 418.0f, 98.0f + U, 418.0f + V, 0.0f, 0.0f, U, V, 1.0f, Icon, Canvas->DrawColor);
        }
    }
    else
    {
        Atlas->DrawTile(Pass.Util, m_pHudBlend, Atlas->AmmoBarFrame, Canvas->DrawColor, 97.0f * m_fStretchX,
                        422.0f * m_fStretchY, 57.0f, 13.0f, 418.0f, 337.0f, 57.0f, 11.0f, 0.0f);
        if (((m_bAmmoEmpty || m_bAmmoLow) && m_bAmmoBlinkOn) || (m_bHighlightAmmo && m_bHighlightBlinkOn))
            Canvas->DrawColor.A = 128;
        // The fill is 6 units narrower than the frame. With W = 60, 15 bullets of 30 give 54 * 15
        // / 30 = 27. The test B >= C comes before the division and so catches a capacity of zero.
        const INT W = Atlas->GetWidth(Atlas->AmmoBarFrame), H = Atlas->GetHeight(Atlas->AmmoBarFrame);
        // A full magazine (or one of no capacity) fills the whole bar.
        const INT Fill = B >= C ? W - 6 : (INT)((FLOAT)(W - 6) * (FLOAT)B / (FLOAT)C);
        const INT FillRegion = Atlas->AmmoBarFill;
        // The whole fill region is squeezed into the computed width rather than cut off. DrawTile
        // receives positions and sizes already multiplied by the stretch, where DrawTileEx takes
        // the stretch as arguments.
        Atlas->DrawTile(Pass.Util, m_pHudBlend, FillRegion, Canvas->DrawColor, 100.0f * m_fStretchX,
                        424.0f * m_fStretchY, (FLOAT)Fill * m_fStretchX, (FLOAT)(H - 4) * m_fStretchY,
                        (FLOAT)Atlas->GetOriginX(FillRegion), (FLOAT)Atlas->GetOriginY(FillRegion),
                        (FLOAT)Atlas->GetWidth(FillRegion), (FLOAT)Atlas->GetHeight(FillRegion), 0.0f);
    }

    // Kept in Pass because the prompt's text is printed later, by PrintWeaponTexts, under the same
    // condition.
    Pass.bPromptAllowed =
        !m_pPlayerController->bNoReloadPrompt && Pass.ViewPawn->IsAlive() && !m_pPlayerController->bSpectating;
    if (Pass.bPromptAllowed)
    {
        const INT Glyph = m_pPlayerController->GetKeyTextureIndex(FString("Reload"), 0);
        const INT GlyphWidth = Atlas->GetWidth(Glyph);
        // A gadget is out when it has no bullets left, another weapon when it has no magazines
        // left, even if some bullets remain loaded.
        const UBOOL bOut = (Pass.bGadget && B == 0) || (!Pass.bGadget && M == 0);
        Pass.PromptText = MenuText("Misc", bOut ? "OutOfAmmo" : "Reload").Caps();
        // With a text of 100 and a glyph of 20, PromptX is (634 - 120) / 2 = 257: the glyph ends
        // at 277, the text runs from 283 to 383, and 257 units remain on the right. The
        // out-of-ammo text has no glyph and starts at 270.
        const FLOAT T = (FLOAT)MeasureText(Canvas, m_pLargeFont, *Pass.PromptText);
        // The glyph, a 6-unit gap and the text are centred as one.
        Pass.PromptX = bOut ? (INT)((640.0f - T) / 2.0f) : (INT)((634.0f - T - (FLOAT)GlyphWidth) / 2.0f);
        Pass.PromptGlyph = Glyph;
        Pass.PromptGlyphWidth = GlyphWidth;
        Canvas->DrawColor = FColor(255, 255, 255, 255);
        // The key is shown only when pressing it can help: the weapon is empty and a magazine is
        // left.
        if (!Pass.bGadget && B == 0 && M > 0)
            Atlas->DrawTileEx(Pass.Util, m_pHudBlend, Glyph, Canvas->DrawColor, (FLOAT)Pass.PromptX, m_fPromptY - 5.0f,
                              m_fStretchX, m_fStretchY, 0.0f, 0, 0);
    }
    Canvas->DrawColor = m_HudColor;
}

// Prints the texts for what DrawWeaponPanel drew, using the weapon, gadget flag and prompt layout
// it left in Pass. Each text sets its own alpha, so that one highlight does not dim the next.
void AKvHUD::PrintWeaponTexts(FHudPass& Pass)
{
    AKvWeapons* Weapon = Pass.Weapon;
    if (!Weapon)
        return;
    UCanvas* Canvas = Pass.Canvas;
    const BYTE Alpha = m_MessageColor.A;
    const FString Name = Weapon->m_szWeaponName.Caps();
    Canvas->DrawColor.A = m_bHighlightWeaponName && m_bHighlightBlinkOn ? m_iAlternateAlpha : Alpha;
    Print(Canvas, m_pSmallFont, Centred(48.0f, 150.0f, (FLOAT)MeasureText(Canvas, m_pSmallFont, *Name)), 401, Name);

    const INT B = Weapon->m_iNbBulletsInWeapon, M = Weapon->m_iNbOfClips;
    const FString Bullets = FString::Printf("%03d", B);
    const FString Magazines = FString::Printf("%02d", M);
    const UBOOL bAmmoDim =
        ((m_bAmmoEmpty || m_bAmmoLow) && m_bAmmoBlinkOn) || (m_bHighlightAmmo && m_bHighlightBlinkOn);
    Canvas->DrawColor.A = bAmmoDim ? m_iAlternateAlpha : Alpha;
    // Right-aligned at 94: a width of 24 starts it at 70.
    Print(Canvas, m_pLargeFont, 94 - MeasureText(Canvas, m_pLargeFont, *Bullets), 418, Bullets);

    UBOOL bPrompt = B == 0 && Pass.bPromptAllowed;
    if (!Pass.bGadget)
    {
        Canvas->DrawColor.A = m_bHighlightMagazines && m_bHighlightBlinkOn ? m_iAlternateAlpha : Alpha;
        Print(Canvas, m_pSmallFont, 172, 423, FString("x"));
        // Right-aligned at 196. The advance of 9 is the same for measuring and printing, so the
        // digits keep their columns as the count changes.
        Print(Canvas, m_pSmallFont, 196 - MeasureFixed(Canvas, m_pSmallFont, Magazines, 9), 423, Magazines, 9);
    }
    else
    {
        // Charge is null for a grenade, which therefore keeps its prompt.
        AKvDemolitionsGadget* Charge = Cast<AKvDemolitionsGadget>(Weapon);
        if (Charge && Charge->bNoOutOfAmmoPrompt)
            bPrompt = 0;
    }
    if (bPrompt)
    {
        Canvas->DrawColor.A = m_bAmmoBlinkOn ? m_iAlternateAlpha : Alpha;
        // Must agree with the layout in DrawWeaponPanel. The out-of-ammo text starts at PromptX
        // itself; the reload text leaves room for the glyph and the 6-unit gap, as in 257 + 20 + 6
        // = 283.
        const INT X = Pass.bGadget || M == 0 ? Pass.PromptX : Pass.PromptX + Pass.PromptGlyphWidth + 6;
        Print(Canvas, m_pLargeFont, X, (INT)m_fPromptY, Pass.PromptText);
    }
    Canvas->DrawColor.A = Alpha;
}

/*-----------------------------------------------------------------------------
	The squad's order label.
-----------------------------------------------------------------------------*/

void AKvHUD::DrawOrderLabel(FHudPass& Pass)
{
    AKvTalvernTeam* Team = m_pPlayerController->m_TeamManager;
    if (!Team)
        return;
    UCanvas* Canvas = Pass.Canvas;
    const BYTE Action = Team->m_eTeamAction;
    // Text and glyph are kept in members and rebuilt when the action changes, which spares the
    // text and key lookups in the frames between.
    if (Action != m_eLastTeamAction)
    {
        m_eLastTeamAction = Action;
        // -1 means that no key glyph is drawn. It stays so when the hold glyph or the squad panel
        // is turned off.
        m_iOrderGlyph = -1;
        if (!Team->m_bNoHoldGlyph && !m_pPlayerController->bNoSquadPanel)
            m_iOrderGlyph = m_pPlayerController->GetKeyTextureIndex(FString("ToggleTeamHold"), 0);
        // Entry 0 of the table is null, so action 0 is kept out as well. Action 0 and those above
        // 22 leave the previous text standing.
        if (Action >= 1 && Action < NoAction)
            m_szOrderText = MenuText("Order", ActionKeys[Action]);
        else if (Action == NoAction)
            m_szOrderText = FString("---");
        // Waiting for go code 3 appends that code's name to the text and replaces the hold key's
        // glyph with the go code's.
        if (Action == 1 && Team->m_eGoCode == 3)
        {
            m_szOrderText = m_szOrderText + FString(" - ") + MenuText("Order", "GoCode_Zulu");
            m_iOrderGlyph = m_pPlayerController->GetKeyTextureIndex(FString("GoCodeZulu"), 0);
        }
        if (Action == NoAction)
            m_iOrderGlyph = -1;
    }
    m_szOrderText = m_szOrderText.Caps();
    const FLOAT Width = (FLOAT)MeasureText(Canvas, m_pSmallFont, *m_szOrderText);
    // Centred in 178 units from 231: a width of 78 gives 231 + 50 = 281. Set before the return
    // below because PrintOrderLabel needs it without a glyph too.
    Pass.OrderX = (INT)(231.0f + (178.0f - Width) / 2.0f);
    if (m_iOrderGlyph < 0)
        return;
    const UKvHudTextures* Atlas = GHudTextures;
    // The glyph is fitted into 15 by 15 whatever its size in the atlas. Starting 20 units left of
    // the text, it leaves a 5-unit gap at a stretch of 1.
    Atlas->DrawTile(Pass.Util, m_pHudBlend, m_iOrderGlyph, Canvas->DrawColor, (FLOAT)(Pass.OrderX - 20) * m_fStretchX,
                    396.0f * m_fStretchY, 15.0f, 15.0f, (FLOAT)Atlas->GetOriginX(m_iOrderGlyph),
                    (FLOAT)Atlas->GetOriginY(m_iOrderGlyph), (FLOAT)Atlas->GetWidth(m_iOrderGlyph),
                    (FLOAT)Atlas->GetHeight(m_iOrderGlyph), 0.0f);
    Canvas->DrawColor = m_HudColor;
}

// Uses the position and text that DrawOrderLabel prepared, so it has to run after it in the same
// pass.
void AKvHUD::PrintOrderLabel(FHudPass& Pass)
{
    UCanvas* Canvas = Pass.Canvas;
    Canvas->DrawColor.A =
        m_bHighlightBlinkOn && (m_bHighlightTeam || m_bHighlightOrder) ? m_iAlternateAlpha : m_MessageColor.A;
    Print(Canvas, m_pSmallFont, Pass.OrderX, 396, m_szOrderText);
    Canvas->DrawColor.A = m_MessageColor.A;
}
