// The main HUD pass and its panels: what is drawn when, the health bars and
// status slots, the squad panel, the weapon panel and its prompt, the order
// label.
#include <gtest/gtest.h>

#include "core/XnLocalize.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// FindText compares exactly and the HUD prints these labels in capitals, so the expected text is
// upper-cased as well. The temporary string lives until the result has been copied out of it.
std::string MenuUpper(const char* Section, const char* Key)
{
    return *FString(Localize(Section, Key, "KvMenu")).Caps();
}

// The device's colour of a tile drawn in C.
FColor Device(FColor C)
{
    return FColor(C.R >> 1, C.G >> 1, C.B >> 1, C.A >> 1);
}
} // namespace

TEST(HudPass, NothingIsDrawnForAHiddenHudOrAViewedPawnThatIsNoTeamMember)
{
    FHudPanelFixture F;
    // A pawn that no case looks at. It is put back into m_pLastViewPawn before each pass, so a
    // pass that wrote the field, even with null, would show.
    AKvTalvern* Before = F.Spawn<AKvTalvern>();
    F.HUD->m_bShowTalkIcon = 1;
    F.HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    F.AddMessage("hello", 5.0f);
    AKvPawn* Terrorist = F.Spawn<AKvPawn>();
    Terrorist->PawnType = 2;
    AKvTalvern* Hostage = F.Spawn<AKvTalvern>();
    Hostage->PawnType = 3;
    // The last two cases each miss one condition: Terrorist is no AKvTalvern, while Hostage is one
    // but has PawnType 3 instead of the 1 that F.Pawn carries.
    struct FCase
    {
        const char* What;
        UBOOL bHide;
        AActor* View;
    } Cases[] = {{"hidden", 1, F.Pawn}, {"another class", 0, Terrorist}, {"pawn type 3", 0, Hostage}};
    for (const FCase& C : Cases)
    {
        F.HUD->m_bHideHUD = C.bHide;
        F.Player->ViewTarget = C.View;
        F.HUD->m_pLastViewPawn = Before;
        F.Draw();
        EXPECT_TRUE(F.RI.Batches.empty()) << C.What;
        EXPECT_TRUE(F.Canvas->Printed.empty()) << C.What;
        EXPECT_EQ(F.HUD->m_pLastViewPawn, Before) << C.What;
    }
    // A team member in view: drawn, and remembered.
    F.HUD->m_bHideHUD = 0;
    F.Player->ViewTarget = F.Pawn;
    F.Draw();
    EXPECT_FALSE(F.RI.Batches.empty());
    EXPECT_EQ(F.HUD->m_pLastViewPawn, F.Pawn);
}

TEST(HudPass, TheShowHudOptionDropsThePanelsButKeepsTheBoxesAndTalkIcon)
{
    FHudPanelFixture F;
    F.Arm(AKvWeapons::StaticClass(), 10, 30, 2);
    F.HUD->m_bShowTalkIcon = 1;
    F.HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    F.HUD->m_fMessageBoxHeight = 40.0f;
    F.AddMessage("tango down", 5.0f);
    F.HUD->m_szCentralMessage = "mission complete";
    F.HUD->m_fCentralMessageTime = 2.0f;
    const UKvHudTextures* A = F.HudAtlas;

    F.Options->SetFlag(GOFLAG_HudRadar, 0);
    F.Draw();
    ASSERT_EQ(F.TilesOf(A->TalkIcon).size(), 1u);
    EXPECT_NEAR(F.TilesOf(A->TalkIcon)[0].X, 640.0f / 3 + 20, 0.5f);
    EXPECT_FLOAT_EQ(F.TilesOf(A->TalkIcon)[0].Y, 360.0f);
    EXPECT_FALSE(F.TilesOf(A->CornerUp).empty()) << "the message box";
    EXPECT_TRUE(F.TilesOf(A->HealthPanel).empty());
    EXPECT_TRUE(F.TilesOf(A->AmmoBarFill).empty());
    EXPECT_NE(F.FindText("tango down"), nullptr);
    EXPECT_NE(F.FindText("mission complete"), nullptr);
    EXPECT_EQ(F.FindText("010"), nullptr) << "no bullet count";
    EXPECT_EQ(F.HUD->m_iMessageBoxY, 38);

    F.Options->SetFlag(GOFLAG_HudRadar, 1);
    F.Draw();
    EXPECT_EQ(F.TilesOf(A->HealthPanel).size(), 1u);
    EXPECT_EQ(F.TilesOf(A->AmmoBarFill).size(), 1u);
    EXPECT_NE(F.FindText("010"), nullptr);

    // Spectating moves the box down; a networked game prints neither the
    // message lines nor the central message.
    F.Player->bSpectating = 1;
    F.Info->NetMode = 1;
    F.Draw();
    EXPECT_EQ(F.HUD->m_iMessageBoxY, 58);
    EXPECT_EQ(F.FindText("tango down"), nullptr);
    EXPECT_EQ(F.FindText("mission complete"), nullptr);
    EXPECT_TRUE(F.TilesOf(A->CornerUp).empty()) << "the box only online when asked";
}

TEST(HudHealth, SegmentsFollowTheStateTheShownStateAndTheBlink)
{
    FHudPanelFixture F;
    const FColor Color(200, 200, 200, 255), Red(190, 0, 0, 255);
    const INT Lit = F.HudAtlas->HealthSegment, Unlit = F.HudAtlas->HealthSegmentEmpty;
    // A state s lights 4 - s segments, so 2 lights two and 4 none. Lit segments are red in the
    // rows with state 2 or 3, and unlit ones keep the plain colour. When the state is worse than
    // the shown one, the blink switches between both counts: for 3 against 1 it lights 4 - 1 = 3
    // while on and 4 - 3 = 1 while off.
    struct FCase
    {
        INT State, Shown, Blink;
        INT Regions[4];
        FColor Colors[4];
    } Cases[] = {
        {0, 0, 0, {Lit, Lit, Lit, Lit}, {Color, Color, Color, Color}},
        {2, 2, 0, {Lit, Lit, Unlit, Unlit}, {Red, Red, Color, Color}},
        {4, 4, 1, {Unlit, Unlit, Unlit, Unlit}, {Color, Color, Color, Color}},
        // Worse, 1 to 3: segments 1 and 2 blink (A = 3, B = 1).
        {3, 1, 1, {Lit, Lit, Lit, Unlit}, {Red, Red, Red, Color}},
        {3, 1, 0, {Lit, Unlit, Unlit, Unlit}, {Red, Color, Color, Color}},
        // Better, 3 to 1, while 3 shows: unlit until the slot catches up.
        {1, 3, 1, {Lit, Unlit, Unlit, Unlit}, {Color, Color, Color, Color}},
    };
    for (const FCase& C : Cases)
    {
        F.RI.Batches.clear();
        {
            // The inner block ends Util's life before Tiles() reads the recorder, so anything it
            // hands over on destruction is already among the batches.
            FCanvasUtil Util(F.Viewport, &F.RI);
            F.HUD->DrawHealth(100, 50, C.State, &Util, F.HUD->m_pHudBlend, Color, C.Shown, C.Blink);
        }
        const auto Tiles = F.Tiles();
        // The bar comes first, then the segments from left to right at 102, 109, 116 and 123, a
        // step of 7 for regions 6 wide. Stopping on a wrong count guards the indexing below.
        ASSERT_EQ(Tiles.size(), 5u);
        EXPECT_EQ(Tiles[0].Region, F.HudAtlas->HealthBar);
        for (INT i = 0; i < 4; i++)
        {
            EXPECT_EQ(Tiles[1 + i].Region, C.Regions[i]) << C.State << "/" << C.Shown << " segment " << i;
            EXPECT_EQ(Tiles[1 + i].Color, Device(C.Colors[i])) << C.State << "/" << C.Shown << " segment " << i;
            EXPECT_FLOAT_EQ(Tiles[1 + i].X, 102.0f + 7 * i);
        }
    }
}

TEST(HudHealth, AStatusSlotBlinksOnAChangeAndANetworkedViewChangeShowsAtOnce)
{
    FHudPanelFixture F;
    AKvHUD* H = F.HUD;
    // The slot's current state is 1 when 3 arrives. With a last argument of 0 the old state
    // becomes the shown one and blinking starts, which is the pair 3 and 1 that the segment table
    // above draws.
    H->m_abyCurrentState[2] = 1;
    H->UpdateStatusSlot(2, 3, 0);
    EXPECT_EQ(H->m_abyShownState[2], 1);
    EXPECT_EQ(H->m_abyCurrentState[2], 3);
    EXPECT_EQ(H->m_abSlotBlinking[2], 1);
    EXPECT_EQ(H->m_abSlotBlinkOn[2], 1);
    EXPECT_EQ(H->SlotBlink(2), 1);
    H->m_afSlotElapsed[2] = 1.0f;
    H->UpdateStatusSlot(2, 3, 0);
    EXPECT_FLOAT_EQ(H->m_afSlotElapsed[2], 1.0f) << "no change, no restart";
    // With a last argument of 1 both states take the new value together, so nothing is left to
    // blink between.
    H->UpdateStatusSlot(2, 0, 1);
    EXPECT_EQ(H->m_abyShownState[2], 0);
    EXPECT_EQ(H->m_abyCurrentState[2], 0);
    EXPECT_EQ(H->m_abSlotBlinking[2], 0);
    EXPECT_EQ(H->SlotBlink(2), 0);
}

TEST(HudSquad, BarsAreSpacedByTheBarWidthAndNamesShowTheirLastWords)
{
    FHudPanelFixture F;
    F.AddMember("Jory Kessa", 7, 0);
    // The pass answers this flag by filling in the teammate ids, then clears it, so a test that
    // changes who is in the team has to set it again.
    F.HUD->m_bRefreshTeammates = 1;
    F.Draw();
    EXPECT_EQ(F.HUD->m_aiTeammateId[0], 7);
    EXPECT_EQ(F.HUD->m_aiTeammateId[1], -1);
    EXPECT_EQ(F.HUD->m_bRefreshTeammates, 0u);
    // n = 2, a bar 40 wide: s = (200 - 40) / 2 = 80, the bar at 80 + 219.
    const auto Bars = F.TilesOf(F.HudAtlas->HealthBar);
    ASSERT_EQ(Bars.size(), 2u) << "the viewed pawn's and the teammate's";
    EXPECT_FLOAT_EQ(Bars[1].X, 299.0f);
    EXPECT_FLOAT_EQ(Bars[1].Y, 413.0f);
    const FHudText* Name = F.FindText("KESSA");
    ASSERT_NE(Name, nullptr);
    EXPECT_FLOAT_EQ(Name->X, 299.0f + (40 - 40) / 2) << "centred under the 40-wide bar";
    EXPECT_FLOAT_EQ(Name->Y, 425.0f);
    EXPECT_NE(F.FindText("TARN OLVESK"), nullptr) << "the viewed pawn's whole name";

    // A one-word name stays whole; a dead teammate's name takes its colour.
    F.Team->m_Team[1]->CharacterName = "Hemsk";
    // The refresh flag stays clear here: the new name and health reach the screen without the ids
    // being gathered again.
    F.Team->m_Team[1]->HealthState = 4;
    F.Draw();
    ASSERT_NE(F.FindText("HEMSK"), nullptr);
    EXPECT_EQ(F.FindText("HEMSK")->Color, FColor(F.HUD->m_DeadTeammateColor));
    EXPECT_EQ(F.HUD->m_abyCurrentState[1], 4);
}

TEST(HudSquad, ASquadOfMoreThanFourShowsThreeTeammates)
{
    FHudPanelFixture F;
    for (INT i = 1; i <= 3; i++)
        F.AddMember(("Member " + std::to_string(i)).c_str(), 10 + i);
    F.Team->m_iSecondCount = 3; // n = 7
    F.HUD->m_bRefreshTeammates = 1;
    F.Draw();
    const auto Bars = F.TilesOf(F.HudAtlas->HealthBar);
    EXPECT_EQ(Bars.size(), 4u) << "the viewed pawn's and three teammates'";
    for (const char* Name : {"1", "2", "3"})
        EXPECT_NE(F.FindText(Name), nullptr) << Name;

    // No squad panel below two, or when the controller asks for none.
    F.Team->m_iSecondCount = 0;
    F.Team->m_iMemberCount = 1;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->SquadPanel).empty());
    // Back to 4 members, so that bNoSquadPanel alone is what hides the panel.
    F.Team->m_iMemberCount = 4;
    F.Player->bNoSquadPanel = 1;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->SquadPanel).empty());
}

TEST(HudWeapon, AmmunitionFlagsAndTheBarFill)
{
    FHudPanelFixture F;
    // The low mark lies at a quarter of the capacity, 7.5 of 30, so 7 is low and 8 is not; 0 is
    // empty and not also low. The fill is cut to whole pixels, 54 x 7 / 30 = 12.6 giving 12, and
    // stops at 54 when the weapon holds more than its clip.
    struct FCase
    {
        INT Bullets, Capacity;
        UBOOL bLow, bEmpty;
        FLOAT Fill;
    } Cases[] = {
        {7, 30, 1, 0, (INT)(54.0f * 7 / 30)}, {0, 30, 0, 1, 0.0f}, {8, 30, 0, 0, (INT)(54.0f * 8 / 30)},
        {15, 30, 0, 0, 27.0f}, {30, 30, 0, 0, 54.0f}, {40, 30, 0, 0, 54.0f},
        // No capacity: the bar is full, nothing divides by it.
        {0, 0, 0, 0, 54.0f},
    };
    for (const FCase& C : Cases)
    {
        F.Arm(AKvWeapons::StaticClass(), C.Bullets, C.Capacity, 2);
        F.Draw();
        EXPECT_EQ(F.HUD->m_bAmmoLow, (DWORD)C.bLow) << C.Bullets;
        EXPECT_EQ(F.HUD->m_bAmmoEmpty, (DWORD)C.bEmpty) << C.Bullets;
        const auto Fill = F.TilesOf(F.HudAtlas->AmmoBarFill);
        ASSERT_EQ(Fill.size(), 1u) << C.Bullets;
        EXPECT_FLOAT_EQ(Fill[0].X2 - Fill[0].X, C.Fill) << C.Bullets;
        EXPECT_FLOAT_EQ(Fill[0].X, 100.0f);
    }
}

TEST(HudWeapon, TheReloadPromptCentresGlyphAndTextOrTheOutOfAmmoTextAlone)
{
    FHudPanelFixture F;
    F.Arm(AKvWeapons::StaticClass(), 0, 30, 3);
    F.Draw();
    const std::string Reload = MenuUpper("Misc", "Reload");
    const INT T = 8 * (INT)Reload.size();
    // 634 is the 640-wide layout less the gap of 6, and 12 is the glyph's width. A text of six
    // characters would be 48 wide, putting the glyph at 287 and the text at 287 + 12 + 6 = 305.
    const INT X = (INT)((634.0f - T - 12.0f) / 2.0f);
    const auto Glyph = F.TilesOf(F.ReloadGlyph);
    ASSERT_EQ(Glyph.size(), 1u);
    EXPECT_FLOAT_EQ(Glyph[0].X, (FLOAT)X);
    EXPECT_FLOAT_EQ(Glyph[0].Y, 325.0f);
    const FHudText* Text = F.FindText(Reload);
    ASSERT_NE(Text, nullptr);
    EXPECT_FLOAT_EQ(Text->X, (FLOAT)(X + 12 + 6));
    EXPECT_FLOAT_EQ(Text->Y, 330.0f);
    EXPECT_NE(F.FindText("000"), nullptr);
    EXPECT_NE(F.FindText("03"), nullptr);

    // No magazines: the other text, centred alone, no glyph.
    F.Arm(AKvWeapons::StaticClass(), 0, 30, 0);
    F.Draw();
    const std::string Out = MenuUpper("Misc", "OutOfAmmo");
    EXPECT_TRUE(F.TilesOf(F.ReloadGlyph).empty());
    ASSERT_NE(F.FindText(Out), nullptr);
    EXPECT_FLOAT_EQ(F.FindText(Out)->X, (FLOAT)(INT)((640.0f - 8 * Out.size()) / 2.0f));

    // An unbound command draws no glyph, and the text keeps the gap.
    F.Input->Bound.erase("Reload");
    F.Arm(AKvWeapons::StaticClass(), 0, 30, 3);
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.ReloadGlyph).empty());
    ASSERT_NE(F.FindText(Reload), nullptr);
    // Without a glyph its 12 pixels drop out of the width while the 6 stay: a 48-wide text would
    // start at 293 + 6 = 299.
    EXPECT_FLOAT_EQ(F.FindText(Reload)->X, (FLOAT)((INT)((634.0f - T) / 2.0f) + 6));

    // No prompt when the controller asks for none, and none for a dead pawn.
    F.Player->bNoReloadPrompt = 1;
    F.Draw();
    EXPECT_EQ(F.FindText(Reload), nullptr);
}

TEST(HudWeapon, CountsNameAndAGadgetsOwnIcon)
{
    FHudPanelFixture F(1280, 960);
    F.Arm(AKvWeapons::StaticClass(), 5, 30, 3);
    F.Draw();
    const FHudText* Bullets = F.FindText("005");
    ASSERT_NE(Bullets, nullptr);
    EXPECT_FLOAT_EQ(Bullets->X, 94.0f - 24.0f) << "right-aligned at 94";
    const FHudText* Magazines = F.FindText("03");
    ASSERT_NE(Magazines, nullptr);
    EXPECT_FLOAT_EQ(Magazines->X, 196.0f - 16.0f);
    ASSERT_NE(F.FindText("x"), nullptr);
    const FHudText* Name = F.FindText("RIFLE MK2");
    ASSERT_NE(Name, nullptr);
    EXPECT_FLOAT_EQ(Name->X, (FLOAT)(INT)(48 + (150 - 72) / 2.0f));
    // The frame at its fixed texels, placed by the stretch, sized unscaled.
    const auto Frame = F.TilesOf(F.HudAtlas->AmmoBarFrame);
    ASSERT_EQ(Frame.size(), 1u);
    EXPECT_FLOAT_EQ(Frame[0].X, 194.0f);
    // The stretch is 2 at this canvas size, yet the width stays 57; nor is it the 60 of the atlas
    // region, since the panel brings its own texels.
    EXPECT_FLOAT_EQ(Frame[0].X2 - Frame[0].X, 57.0f);

    // A grenade with its own icon material: at its texel size at canvas
    // pixels (98, 418), whatever the stretch; no magazines printed.
    UTexture* Icon = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    Icon->USize = 24;
    Icon->VSize = 16;
    AKvWeapons* Grenade = F.Arm(AKvGrenadeWeapon::StaticClass(), 2, 4, 0);
    Grenade->m_pHudIconMaterial = Icon;
    F.Draw();
    std::vector<FDrawnTile> Own;
    // The icon is found by its material because a region number means nothing for it: Tiles()
    // compares texel origins only and could match an atlas region by chance.
    for (const FDrawnTile& T : F.Tiles())
        if (T.Material == Icon)
            Own.push_back(T);
    ASSERT_EQ(Own.size(), 1u);
    EXPECT_FLOAT_EQ(Own[0].X, 98.0f);
    EXPECT_FLOAT_EQ(Own[0].Y, 418.0f);
    EXPECT_FLOAT_EQ(Own[0].X2, 122.0f);
    EXPECT_EQ(F.FindText("00"), nullptr);
    EXPECT_NE(F.FindText("002"), nullptr);
}

TEST(HudOrder, TheLabelFollowsTheTeamsActionAndGoCode)
{
    FHudPanelFixture F;
    F.AddMember("Jory Kessa", 7);
    const std::string Wait = MenuUpper("Order", "Action_Wait"), Move = MenuUpper("Order", "Action_Move");
    const std::string Zulu = MenuUpper("Order", "GoCode_Zulu");
    // The steps share one HUD and build on each other, so their order matters. A change of action
    // can remake the text, a change of go code alone does not: in the second step the action is
    // still 1, so the Zulu suffix stays. Actions 0 and 23 leave the earlier text standing, go code
    // 2 adds no suffix, and action 22 gives dashes without a glyph.
    struct FStep
    {
        BYTE Action, GoCode;
        std::string Label;
        INT Glyph;
    } Steps[] = {
        {1, 3, Wait + " - " + Zulu, F.ZuluGlyph}, {1, 0, Wait + " - " + Zulu, F.ZuluGlyph} /* a go code alone */,
        {3, 0, Move, F.HoldGlyph},                {0, 0, Move, F.HoldGlyph} /* no text: the glyph again */,
        {22, 3, "---", -1},                       {1, 2, Wait, F.HoldGlyph},
        {23, 0, Wait, F.HoldGlyph},
    };
    for (const FStep& S : Steps)
    {
        F.Team->m_eTeamAction = S.Action;
        F.Team->m_eGoCode = S.GoCode;
        F.Draw();
        EXPECT_EQ(std::string(*F.HUD->m_szOrderText), S.Label) << (INT)S.Action;
        const FHudText* Label = F.FindText(S.Label);
        ASSERT_NE(Label, nullptr) << (INT)S.Action;
        // The label is centred in a field of 178 from 231, whose middle is 320: the three dashes
        // are 24 wide and start at 231 + 77 = 308.
        const INT X = (INT)(231 + (178 - 8.0f * S.Label.size()) / 2);
        EXPECT_FLOAT_EQ(Label->X, (FLOAT)X) << (INT)S.Action;
        EXPECT_FLOAT_EQ(Label->Y, 396.0f);
        EXPECT_EQ(F.HUD->m_iOrderGlyph, S.Glyph) << (INT)S.Action;
        // TilesOf(-1) would gather the tiles that match no region, which says nothing about a
        // missing glyph.
        if (S.Glyph < 0)
            continue;
        const auto Glyph = F.TilesOf(S.Glyph);
        ASSERT_EQ(Glyph.size(), 1u) << (INT)S.Action;
        EXPECT_FLOAT_EQ(Glyph[0].X, (FLOAT)(X - 20));
        EXPECT_FLOAT_EQ(Glyph[0].Y, 396.0f);
        EXPECT_FLOAT_EQ(Glyph[0].X2 - Glyph[0].X, 15.0f);
    }

    // A long label is not fitted: centred on 320, past the panel.
    F.Team->m_eTeamAction = 2;
    // This pass takes in the change to action 2. The next one finds the action unchanged and so
    // keeps the text written by hand in between.
    F.Draw();
    F.HUD->m_szOrderText = FString(std::string(40, 'A').c_str());
    F.Draw();
    ASSERT_NE(F.FindText(std::string(40, 'A')), nullptr);
    // 40 x 8 = 320 pixels, well over the field's 178 and still centred, so the start moves left to
    // 160.
    EXPECT_FLOAT_EQ(F.FindText(std::string(40, 'A'))->X, 320.0f - 160.0f);
}
