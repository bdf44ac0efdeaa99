// The overlays of networked games and spectators through the main pass:
// the match timer's plate, the countdown box and its minutes and seconds,
// the spectator row's glyphs and texts, and the names over friendly heads.
#include <gtest/gtest.h>

#include "core/XnLocalize.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "platform/FMemFileManagerPSX2.h"
#include "game/campaign/UKvGameManager.h"
#include "tests/game/hud/HudPanelFixture.h"

namespace
{
// A networked game with the plate (120 x 30) and the countdown box
// (60 x 20) in their own texels (the fixture's spectator glyphs are 10, 14,
// 12 and 16 wide).
struct FMultiplayer : FHudPanelFixture
{
    UKvGameManager* SavedManager = GGameManager;

    FMultiplayer()
    {
        Info->NetMode = 1;
        UKvHudTextures* A = HudAtlas;
        A->TimerPlate = AddAtlasRegion(A, 0, 400, 120, 30);
        A->CountdownBox = AddAtlasRegion(A, 120, 400, 60, 20);
        GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass(), Package);
        Rep->m_eGameType = 4; // not cooperative
        Rep->m_eGameState = 3;
        Rep->m_fRemainingTime = 100.0f;
        HUD->m_iTimerWarningSeconds = 10;
    }
    ~FMultiplayer() { GGameManager = SavedManager; }
    // The countdown's text and its alpha after a pass.
    std::pair<std::string, INT> Countdown(FLOAT Left, FLOAT Start = 100.0f)
    {
        Rep->m_bCountdown = 1;
        Rep->m_fCountdownTime = Left;
        Rep->m_fCountdownStart = Start;
        Draw();
        for (const FHudText& T : Canvas->Printed)
            if (T.bWrapped && T.OriginX == CountdownX() + 8)
                return {T.Text, T.Color.A};
        return {"", -1};
    }
    FLOAT CountdownX() const
    {
        INT X, Y;
        HUD->CountdownBoxPosition(X, Y);
        return (FLOAT)X;
    }
};

// A networked game seen from the origin along X, with a friendly player
// 500 units ahead in the level's pawn list: names show above a score of 10
// and are fully visible from 60, 100 units over a standing pawn, 70 over a
// crouched one.
struct FNamesOverHeads : FMultiplayer
{
    UKvGameplaySettings* SavedSettings = GGameplaySettings;
    QWORD SavedTicks = GTicks;
    AKvTalvern* Friend;
    APlayerReplicationInfo* FriendInfo;

    FNamesOverHeads()
    {
        GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass(), Package);
        GGameplaySettings->m_iNameScoreThreshold = 10;
        GGameplaySettings->m_iNameScoreFull = 60;
        GGameplaySettings->m_fNameOffsetStanding = 100.0f;
        GGameplaySettings->m_fNameOffsetCrouched = 70.0f;
        Player->FieldOfView = 90.0f;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f;
        Viewport->CameraLocation = FVector(0, 0, 0);
        Viewport->CameraRotation = FRotator(0, 0, 0);
        HUD->m_MessageColor = FColor(200, 200, 200, 250);
        Friend = AddPlayer("Kilo Two", FVector(500, 0, 0));
        FriendInfo = Friend->PlayerReplicationInfo;
        GTicks = 1000;
    }
    ~FNamesOverHeads()
    {
        GGameplaySettings = SavedSettings;
        GTicks = SavedTicks;
    }
    AKvTalvern* AddPlayer(const char* Name, FVector Location, INT Score = 0)
    {
        AKvTalvern* P = Spawn<AKvTalvern>(Location);
        P->PawnType = 1;
        P->PlayerReplicationInfo = Spawn<APlayerReplicationInfo>();
        P->PlayerReplicationInfo->PlayerName = Name;
        Level->PawnList.AddItem(FPawnListEntry{P, 0, Score});
        return P;
    }
    // One frame with the friend's entry at Score; the name's text, if
    // printed.
    const FHudText* Frame(INT Score)
    {
        GTicks++;
        for (INT i = 0; i < Level->PawnList.Num(); i++)
            if (Level->PawnList(i).Pawn == Friend)
                Level->PawnList(i).Score = Score;
        Draw();
        return FindText("KILO TWO");
    }
    // Where the friend's head lands on the screen.
    std::pair<FLOAT, FLOAT> Head(FLOAT Offset)
    {
        FLOAT X, Y;
        Canvas->GetScreenCoordinate(Viewport, &X, &Y, Friend->Location + FVector(0, 0, Offset), FVector(0, 0, 0),
                                    FRotator(0, 0, 0), 90.0f);
        return {X, Y};
    }
};
} // namespace

TEST(HudMultiplayer, ANameOverAFriendFadesInWithItsSmoothedScore)
{
    FNamesOverHeads F;
    const BYTE Full = F.HUD->m_MessageColor.A;
    // (0 + 22) / 2 = 11, just above the threshold: nearly transparent.
    const FHudText* Name = F.Frame(22);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Color.A, (BYTE)(Full * 1 / 50));
    EXPECT_EQ(F.FriendInfo->m_iNameScore, 11);
    EXPECT_EQ(F.FriendInfo->m_iNameScoreTick, (INT)(DWORD)GTicks);
    // Centred over the standing pawn's head, 15 units above it.
    const auto [X, Y] = F.Head(100.0f);
    EXPECT_EQ(Name->X, (FLOAT)(INT)(X - 8 * 8 * 0.5f));
    EXPECT_EQ(Name->Y, (FLOAT)(INT)(Y - 15.0f));
    // The next frame: (11 + 120) / 2 = 65, fully visible.
    Name = F.Frame(120);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Color.A, Full);
    EXPECT_EQ(F.FriendInfo->m_iNameScore, 65);
    // (65 + 0) / 2 = 32: fading out again.
    Name = F.Frame(0);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Color.A, (BYTE)(Full * 22.0f / 50.0f));
    // A frame in which the player was not processed: the smoothing starts
    // from 0, so 120 gives exactly the full-visibility score.
    GTicks++;
    Name = F.Frame(120);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(F.FriendInfo->m_iNameScore, 60);
    EXPECT_EQ(Name->Color.A, Full);
    // 21 from 0 is 10, the threshold itself: no name, but the score is kept.
    GTicks++;
    EXPECT_EQ(F.Frame(21), nullptr);
    EXPECT_EQ(F.FriendInfo->m_iNameScore, 10);
    // Crouched, the name sits lower (70 units over the pawn's location).
    F.Friend->bIsCrouched = 1;
    Name = F.Frame(200);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Y, (FLOAT)(INT)(F.Head(70.0f).second - 15.0f));
    EXPECT_GT(Name->Y, (FLOAT)(INT)(Y - 15.0f));
}

TEST(HudMultiplayer, OnlyLivingFriendsInViewOtherThanTheViewedPawnGetANameAndTalkersBlink)
{
    FNamesOverHeads F;
    // Names show without the show-HUD option too.
    F.Options->SetFlag(GOFLAG_HudRadar, 0);
    // The viewed pawn, a dead friend, an enemy, a pawn without a player,
    // a friend behind the camera: none gets a name.
    F.Pawn->PlayerReplicationInfo = F.Spawn<APlayerReplicationInfo>();
    F.Pawn->PlayerReplicationInfo->PlayerName = "Me";
    F.Level->PawnList.AddItem(FPawnListEntry{F.Pawn, 0, 200});
    AKvTalvern* Dead = F.AddPlayer("Dead", FVector(500, 50, 0), 200);
    Dead->HealthState = 4;
    AKvTalvern* Enemy = F.AddPlayer("Enemy", FVector(500, -50, 0), 200);
    Enemy->Team = 1;
    AKvTalvern* Nobody = F.AddPlayer("Nobody", FVector(500, 20, 0), 200);
    Nobody->PlayerReplicationInfo = nullptr;
    AKvTalvern* Behind = F.AddPlayer("Behind", FVector(-500, 0, 0), 200);
    F.Level->PawnList.AddItem(FPawnListEntry{nullptr, 0, 200});
    ASSERT_NE(F.Frame(200), nullptr);
    for (const char* Name : {"ME", "DEAD", "ENEMY", "NOBODY", "BEHIND"})
        EXPECT_EQ(F.FindText(Name), nullptr) << Name;
    EXPECT_EQ(Dead->PlayerReplicationInfo->m_iNameScore, 0) << "not processed";
    EXPECT_EQ(Behind->PlayerReplicationInfo->m_iNameScore, 100) << "processed, though off screen";

    // A talking player's name vanishes while the talk clock is on.
    F.AddChatter("kilo TWO", "contact", 5.0f);
    F.HUD->m_bTalkBlinkOn = 1;
    const FHudText* Name = F.Frame(200);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Color.A, 0);
    F.HUD->m_bTalkBlinkOn = 0;
    Name = F.Frame(200);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->Color.A, F.HUD->m_MessageColor.A);

    // A standalone game shows no names.
    F.Info->NetMode = 0;
    EXPECT_EQ(F.Frame(200), nullptr);
}

TEST(HudMultiplayer, TheCountdownShowsMinutesAndSecondsAndBlinksWhenOver)
{
    EXPECT_STREQ(*KvCountdownText(75.4f), "1:15");
    EXPECT_STREQ(*KvCountdownText(59.9f), "0:59");
    EXPECT_STREQ(*KvCountdownText(-3.0f), "0:00");
    FMultiplayer F;
    const INT Steady = F.HUD->m_MessageColor.A, Dim = F.HUD->m_iAlternateAlpha;
    F.HUD->m_fTimerBlinkOn = 1.0f;
    EXPECT_EQ(F.Countdown(75.4f), (std::pair<std::string, INT>{"1:15", Steady}));
    EXPECT_EQ(F.Countdown(-0.5f), (std::pair<std::string, INT>{"0:00", Dim})) << "over: it blinks";
    EXPECT_EQ(F.Countdown(5.0f), (std::pair<std::string, INT>{"0:05", Dim})) << "under the warning";
    EXPECT_EQ(F.Countdown(99.0f), (std::pair<std::string, INT>{"1:39", Dim})) << "its first three seconds";
    F.HUD->m_fTimerBlinkOn = 0.0f;
    EXPECT_EQ(F.Countdown(-0.5f), (std::pair<std::string, INT>{"0:00", Steady}));
    // The box: left of the radar's centre, above it.
    const std::vector<FDrawnTile> Box = F.TilesOf(F.HudAtlas->CountdownBox);
    ASSERT_EQ(Box.size(), 1u);
    EXPECT_FLOAT_EQ(Box[0].X, 340.0f / 2 + 436 - 60);
    EXPECT_FLOAT_EQ(Box[0].Y, F.HUD->m_fRadarY - 4 - 20);
    // No countdown: no box, no text.
    F.Rep->m_bCountdown = 0;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(F.HudAtlas->CountdownBox).empty());
}

TEST(HudMultiplayer, TheTimerPlateIsCentredAndMissingWhereNoTimerRuns)
{
    FMultiplayer F;
    F.Draw();
    std::vector<FDrawnTile> Plate = F.TilesOf(F.HudAtlas->TimerPlate);
    ASSERT_EQ(Plate.size(), 1u);
    EXPECT_FLOAT_EQ(Plate[0].CX, 320.0f);
    EXPECT_FLOAT_EQ(Plate[0].Y, 399.0f);
    struct
    {
        const char* What;
        BYTE GameType, State, NetMode;
        FLOAT Remaining;
    } Cases[] = {{"cooperative", 5, 3, 1, 100}, {"state 2", 4, 2, 1, 100}, {"state 6", 4, 6, 1, 100},
                 {"time over", 4, 3, 1, -1}, {"standalone", 4, 3, 0, 100}};
    for (const auto& C : Cases)
    {
        F.Rep->m_eGameType = C.GameType;
        F.Rep->m_eGameState = C.State;
        F.Info->NetMode = C.NetMode;
        F.Rep->m_fRemainingTime = C.Remaining;
        F.Draw();
        EXPECT_TRUE(F.TilesOf(F.HudAtlas->TimerPlate).empty()) << C.What;
    }
}

TEST(HudMultiplayer, TheSpectatorRowNamesTheModesAfterTheirGlyphs)
{
    FMultiplayer F;
    F.Player->bSpectating = 1;
    F.Player->m_eSpectatorMode = 1;
    F.Draw();
    UKvHudTextures* A = F.HudAtlas;
    const INT Glyphs[] = {A->SpectatorModeGlyph1, A->SpectatorModeGlyph2, F.HUD->m_iNextPlayerGlyph,
                          F.HUD->m_iPrevPlayerGlyph};
    const FLOAT Columns[] = {60, 190, 320, 450};
    for (INT i = 0; i < 4; i++)
    {
        const std::vector<FDrawnTile> G = F.TilesOf(Glyphs[i]);
        ASSERT_EQ(G.size(), 1u) << i;
        EXPECT_FLOAT_EQ(G[0].X, Columns[i]) << i;
        EXPECT_FLOAT_EQ(G[0].Y, 38) << i;
    }
    struct
    {
        const char* Key;
        FLOAT X;
    } Texts[] = {{"SpectatorThirdPersonFree", 66 + 10},
                 {"SpectatorFirstPerson", 196 + 14},
                 {"NextPlayer", 326 + 12},
                 {"PrevPlayer", 456 + 16}};
    for (const auto& T : Texts)
    {
        const FHudText* Text = F.FindText(Localize("Game", T.Key, "KvGameInfo"));
        ASSERT_NE(Text, nullptr) << T.Key;
        EXPECT_FLOAT_EQ(Text->X, T.X) << T.Key;
        EXPECT_FLOAT_EQ(Text->Y, 38) << T.Key;
    }
    // Mode 2 wraps round to the fixed camera; not spectating, no row.
    F.Player->m_eSpectatorMode = 2;
    F.Draw();
    EXPECT_NE(F.FindText(Localize("Game", "SpectatorThirdPersonFixed", "KvGameInfo")), nullptr);
    F.Player->bSpectating = 0;
    F.Draw();
    EXPECT_TRUE(F.TilesOf(A->SpectatorModeGlyph1).empty());
    EXPECT_EQ(F.FindText(Localize("Game", "NextPlayer", "KvGameInfo")), nullptr);
}
