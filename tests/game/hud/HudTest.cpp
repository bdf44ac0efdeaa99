// The HUD actor: its design space and shared blends, the training box, the
// message and chat boxes, the blink clocks and match timer, the heartbeat.
#include <gtest/gtest.h>

#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/game/hud/HudFixture.h"

namespace
{
// Runs a native of the HUD over assembled arguments; checks it read them all.
template <class R>
R RunHudNative(AKvHUD* HUD, void (AKvHUD::*Exec)(FFrame&, void*), FScriptAssembler& A, R Result = R())
{
    // The closing EX_Nothing is a sentinel the native must not consume. After its arguments and
    // the end-of-parameters token it should stop on this last byte, which is the address size() -
    // 1 that the check below compares against. An argument left unread or read twice shows up
    // there.
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(HUD);
    // The code pointer is taken after the last token has been appended, since growing the buffer
    // can move it. The assembler belongs to the caller and stays alive through the call.
    Stack.Code = A.Code.data();
    (HUD->*Exec)(Stack, &Result);
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    return Result;
}

// ASSERT_NE leaves just this helper when the blend is null, so the fields below are not read
// through a null pointer, while the calling test carries on with its next check.
void ExpectAtlasBlend(UFinalBlend* Blend, UMaterial* Material)
{
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ(Blend->Material, Material);
    EXPECT_EQ(Blend->FrameBufferBlending, 2);
    EXPECT_EQ(Blend->bZWrite, 0);
    EXPECT_EQ(Blend->bZTest, 0);
    EXPECT_EQ(Blend->bRunTime, 1u);
}
} // namespace

TEST(HudFrame, DesignSpaceStretchesToTheCanvasAndBlendsOutliveAHiddenHud)
{
    FHudFixture F(640, 512);
    F.HUD->BeginDesignFrame(F.Canvas);
    EXPECT_FLOAT_EQ(F.HUD->m_fStretchX, 1.0f);
    // The design screen is 640 x 480, so a 640 x 512 canvas gives 640 / 640 = 1 across and 512 /
    // 480 = 1.0667 down. The clip checked below stays in design units: 480 x 1.0667 is the 512
    // pixels of the canvas.
    EXPECT_NEAR(F.HUD->m_fStretchY, 1.0667f, 1e-4f);
    EXPECT_FLOAT_EQ(F.Canvas->ClipX, 640.0f);
    EXPECT_FLOAT_EQ(F.Canvas->ClipY, 480.0f);
    EXPECT_FLOAT_EQ(F.Canvas->StretchY, F.HUD->m_fStretchY);

    // Hidden: nothing is set up, but the two atlas blends are made and
    // copied; a collection takes them and the next frame makes them again
    // alike.
    F.HUD->m_bHideHUD = 1;
    // A marker value: setting up a frame on this canvas would write 1.0 here, as the first half of
    // the test shows, so finding 3.0 afterwards proves that the step was skipped.
    F.HUD->m_fStretchX = 3.0f;
    FScriptAssembler A;
    A.Token(EX_ObjectConst).Object(F.Canvas);
    // Even a hidden HUD has to read its canvas argument, because RunHudNative checks where the
    // code pointer stops.
    RunHudNative<INT>(F.HUD, &AKvHUD::execDrawNativeHUD, A);
    EXPECT_FLOAT_EQ(F.HUD->m_fStretchX, 3.0f) << "a hidden HUD sets up no frame";
    ExpectAtlasBlend(F.HUD->m_pHudBlend, F.HudAtlas->Texture);
    ExpectAtlasBlend(F.HUD->m_pTrainingBlend, F.TrainingAtlas->Texture);
    // The collector's pass over the temporary objects lets them go.
    GIsGarbageCollecting = 1;
    FArchive Ar;
    GGlobalTempObjects->Serialize(Ar);
    GIsGarbageCollecting = 0;
    UFinalBlend* First = F.HUD->m_pHudBlend;
    // With the HUD's own pointers cleared, the blends checked below can come from nowhere but
    // UpdateSharedBlends. The old address in First is compared and not dereferenced.
    F.HUD->m_pHudBlend = F.HUD->m_pTrainingBlend = nullptr;
    F.HUD->UpdateSharedBlends();
    ExpectAtlasBlend(F.HUD->m_pHudBlend, F.HudAtlas->Texture);
    ExpectAtlasBlend(F.HUD->m_pTrainingBlend, F.TrainingAtlas->Texture);
    EXPECT_NE(F.HUD->m_pHudBlend, First) << "made again";
}

TEST(HudFrame, SpawnedSetsTheScriptParameterAndLeavesMissingFontsNull)
{
    FHudFixture F;
    F.HUD->Spawned();
    EXPECT_FLOAT_EQ(F.HUD->m_fScriptParam, 6.0f);
    EXPECT_EQ(F.HUD->m_pSmallFont, nullptr);
    EXPECT_EQ(F.HUD->m_pLargeFont, nullptr);
}

TEST(HudTraining, KeysMapToTheirMarksAndAxesToTwoArrows)
{
    FHudFixture F;
    const UKvTrainingTextures* T = F.TrainingAtlas;
    struct FCase
    {
        BYTE Key;
        // In the table entry 0 carries a single mark, and entries 1 and 2 carry the pair of arrows
        // of an axis. A Region of -1 means the entry is unused, and its X and Y are then not
        // compared. Keys 0 and 216 fill no entry at all.
        FControllerButtonInfo::FEntry Entries[3];
    } Cases[] = {
        {200, {{196, 75, T->Key200Mark}, {0, 0, -1}, {0, 0, -1}}},
        {206, {{3, 2, T->ClearMark}, {0, 0, -1}, {0, 0, -1}}},
        {213, {{28, 84, T->Key212Mark}, {0, 0, -1}, {0, 0, -1}}},
        {224, {{0, 0, -1}, {45, 57, T->ArrowLeft}, {68, 57, T->ArrowRight}}},
        {233, {{0, 0, -1}, {159, 90, T->ArrowUp}, {159, 113, T->ArrowDown}}},
        {0, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
        {216, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
    };
    for (const FCase& C : Cases)
    {
        // A fresh Info for each key, so entries filled in by the previous key cannot satisfy this
        // one's checks.
        FControllerButtonInfo Info;
        GetControllerTextureInfo(C.Key, Info);
        for (INT i = 0; i < 3; i++)
        {
            EXPECT_EQ(Info.Entries[i].Region, C.Entries[i].Region) << (INT)C.Key << " entry " << i;
            if (C.Entries[i].Region != -1)
            {
                EXPECT_EQ(Info.Entries[i].X, C.Entries[i].X) << (INT)C.Key;
                EXPECT_EQ(Info.Entries[i].Y, C.Entries[i].Y) << (INT)C.Key;
            }
        }
    }
}

TEST(HudTraining, TheBoxCentresThePictureAndMarksPulsingKeys)
{
    FHudFixture F;
    F.HUD->UpdateSharedBlends();
    F.Input->Bound["Move"] = 224;
    // The fraction tells truncation from rounding: 77.9 cut to 77 and halved gives the 38 expected
    // below, whereas rounding to 78 would give 39.
    F.HUD->m_fActionPulse = 77.9f;
    // Borrowing two arrow regions for the frame pieces makes them recognisable. The left piece and
    // the clear mark both land at (198, 177), so only their U shows which is which.
    F.HUD->m_iTrainingFrameLeft = F.TrainingAtlas->ArrowUp;
    F.HUD->m_iTrainingFrameRight = F.TrainingAtlas->ArrowDown;
    // PeekLeft is bound to no key; Move to the left stick's axis; the
    // team's clear command has its fixed key 206.
    for (BYTE Button : {9, 6, 12})
        F.HUD->m_aTrainingButtons.AddItem(Button);
    F.Canvas->DrawColor = FColor(10, 20, 30, 200);
    {
        // The block ends Util's life before the tiles are read from F.RI, so nothing it may still
        // hold back is missed.
        FCanvasUtil Util(F.Viewport, &F.RI);
        F.HUD->DrawTrainingBox(F.Canvas, &Util);
    }
    const auto Tiles = F.RI.Tiles();
    ASSERT_EQ(Tiles.size(), 6u) << "picture, two frame pieces, two arrows, one mark";
    // Marks are placed at the picture's corner plus the offsets from GetControllerTextureInfo.
    // With the corner at (195, 175), key 224's arrows at (45, 57) and (68, 57) land at (240, 232)
    // and (263, 232), and key 206's mark at (3, 2) lands at (198, 177).
    const FLOAT Expected[6][2] = {{195, 175}, {198, 177}, {440, 177}, {240, 232}, {263, 232}, {198, 177}};
    for (INT i = 0; i < 6; i++)
    {
        EXPECT_FLOAT_EQ(Tiles[i].first.X, Expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Tiles[i].first.Y, Expected[i][1]) << i;
        // The device's colours run to 128: alphas 200 and 77 halved.
        EXPECT_EQ(Tiles[i].first.Color.A, i < 3 ? 100 : 38) << i;
    }
    EXPECT_FLOAT_EQ(Tiles[1].first.U, F.TrainingAtlas->Regions(F.TrainingAtlas->ArrowUp).OriginX);
    EXPECT_FLOAT_EQ(Tiles[5].first.U, F.TrainingAtlas->Regions(F.TrainingAtlas->ClearMark).OriginX);
}

TEST(HudMessages, LifetimesCountDownOnlyForVisibleTransientLines)
{
    FHudFixture F;
    F.HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    F.HUD->m_iMaxMessageLines = 3;
    F.AddMessage("first", 0.5f);
    F.AddMessage("second", 0.25f);
    F.AddMessage("third", 2.0f);
    // A line goes once its time reaches zero: 0.5 - 0.5 = 0 and 0.25 - 0.5 = -0.25 both expire,
    // and 2.0 - 0.5 leaves 1.5. Two neighbours expiring together catch a loop that skips the line
    // sliding into a removed one's place.
    F.HUD->AnimateMessageBox(0.5f);
    EXPECT_EQ(F.Messages(), (std::vector<std::string>{"third"})) << "both expired lines go at once";
    EXPECT_FLOAT_EQ(F.HUD->m_aMessages(0).fLifeTime, 1.5f) << "the line moved down lost the tick's time too";
    // Each line of text is 10 units high and the box adds 18 around them, so one remaining line
    // gives 28.
    EXPECT_EQ(F.HUD->m_iMessageBoxHeight, 10 + 18) << "the height follows the removals";

    // Lines beyond the visible ones wait.
    F.HUD->m_iMaxMessageLines = 2;
    F.AddMessage("second visible", 1.0f);
    F.AddMessage("waiting", 0.1f);
    // Index 2 lies past the two visible lines. Had its 0.1 been counted down by 0.5 the line would
    // have been removed, so its presence shows that its clock stands still until it moves up.
    F.HUD->AnimateMessageBox(0.5f);
    EXPECT_EQ(F.Messages(), (std::vector<std::string>{"third", "second visible", "waiting"}));
    EXPECT_FLOAT_EQ(F.HUD->m_aMessages(1).fLifeTime, 0.5f);
    EXPECT_FLOAT_EQ(F.HUD->m_aMessages(2).fLifeTime, 0.1f) << "a hidden line waits";
    EXPECT_EQ(F.HUD->m_iMessageBoxHeight, 10 + 18) << "only the visible lines are measured";
    // No line expired in the last tick, so the stored height was still the 28 from before the two
    // lines were added. Measuring explicitly takes in both visible lines: 10 + 10 + 18 = 38.
    EXPECT_EQ(F.HUD->UpdateMessageBoxHeight(), 10 + 10 + 18);

    // A persistent line stays and keeps the box open; a negative lifetime
    // never counts down.
    F.HUD->m_aMessages.Empty();
    F.AddMessage("kept", 0.2f, 1);
    F.AddMessage("forever", -1.0f);
    F.HUD->AnimateMessageBox(1.0f);
    F.HUD->AnimateMessageBox(1.0f);
    EXPECT_EQ(F.Messages(), (std::vector<std::string>{"kept", "forever"}));
    EXPECT_FLOAT_EQ(F.HUD->m_aMessages(1).fLifeTime, -1.0f);
    EXPECT_EQ(F.HUD->m_eMessageBoxState, AKvHUD::MSGBOX_Open);

    // The last line gone, the box closes at its speed.
    F.HUD->m_aMessages.Empty();
    F.AddMessage("last", 0.1f);
    F.HUD->m_fMessageBoxSpeed = 100.0f;
    F.HUD->AnimateMessageBox(0.2f);
    EXPECT_EQ(F.HUD->m_eMessageBoxState, AKvHUD::MSGBOX_Closing);
    F.HUD->m_fMessageBoxHeight = 10.0f;
    // The step is 100 x 0.2 = 20 units, more than the 10 that are left. The height must stop at 0
    // instead of going to -10, and reaching 0 is what turns Closing into Closed.
    F.HUD->AnimateMessageBox(0.2f);
    EXPECT_EQ(F.HUD->m_eMessageBoxState, AKvHUD::MSGBOX_Closed);
    EXPECT_FLOAT_EQ(F.HUD->m_fMessageBoxHeight, 0.0f);
}

TEST(HudMessages, HeightsMeasureTheVisibleTextsAsPlainText)
{
    FHudFixture F;
    F.HUD->m_iMaxMessageLines = 2;
    EXPECT_EQ(F.HUD->UpdateMessageBoxHeight(), 0) << "no messages";
    F.AddMessage("%n%s%d", 1.0f);
    F.AddMessage(std::string(50, 'x').c_str(), 1.0f); // two lines at 46 characters a line
    F.AddMessage("hidden", 1.0f);
    // The first text takes one line and the 50 characters wrap at 46 into two, so the texts add up
    // to 10 + 20. The third message lies beyond the limit of two and adds nothing.
    EXPECT_EQ(F.HUD->UpdateMessageBoxHeight(), 10 + 20 + 18);
    EXPECT_EQ(F.Canvas->Measured.back(), "%n%s%d") << "measured from the top line down, as text";
    // Wrapping at 46 characters needs a clip narrower than the canvas, whose 640 units hold 80
    // characters of 8. The measuring code has to put the full width back, or later drawing would
    // be cut short.
    EXPECT_FLOAT_EQ(F.Canvas->ClipX, 640.0f);

    F.AddChatter("Alpha", "%n", 0.0f);
    F.AddChatter("Bravo", "roger", 0.0f);
    F.HUD->UpdateChatBoxHeight();
    EXPECT_EQ(F.HUD->m_iChatBoxHeight, 10 + 10 + 18);
    // The second text from the end belongs to chatter 0, so chatters are measured in index order.
    // Messages go the other way, with index 0 last.
    EXPECT_EQ(F.Canvas->Measured[F.Canvas->Measured.size() - 2], "%n");

    // Without a canvas neither box has a height.
    F.Viewport->Canvas = nullptr;
    EXPECT_EQ(F.HUD->UpdateMessageBoxHeight(), 0);
    F.HUD->UpdateChatBoxHeight();
    EXPECT_EQ(F.HUD->m_iChatBoxHeight, 0);
    // The canvas has to be back before the countdown below, which measures the box again after
    // removing chatters and would otherwise store 0.
    F.Viewport->Canvas = F.Canvas;

    // Chatters with time count down and go; those without stay.
    F.HUD->m_aChatters(1).fLifeTime = 0.5f;
    F.AddChatter("Charlie", "out", 0.25f);
    // Bravo reaches 0.5 - 0.5 = 0 and Charlie falls below zero, so both go. Alpha started at 0,
    // which for a chatter means no time limit, whereas an unlimited message line above is marked
    // by a negative lifetime.
    F.HUD->CountDownChatters(0.5f);
    ASSERT_EQ(F.HUD->m_aChatters.Num(), 1);
    EXPECT_EQ(std::string(*F.HUD->m_aChatters(0).Name), "Alpha");
    EXPECT_EQ(F.HUD->m_iChatBoxHeight, 10 + 18);
}

TEST(HudMessages, LinesPrintAsTextFadingFromTheirFlashColour)
{
    FHudFixture F;
    F.HUD->m_eMessageBoxState = AKvHUD::MSGBOX_Open;
    F.HUD->m_iMessageBoxY = 38;
    // A line's age is this full lifetime less what it has left. The new line has age 5 - 5 = 0 and
    // prints at half colour; the older one has 5 - 3 = 2 and has settled to the full message
    // colour.
    F.HUD->m_fMessageLifeTime = 5.0f;
    F.HUD->m_MessageColor = FColor(200, 100, 50, 255);
    F.HUD->m_MessageFlashColor = FColor(0, 0, 0, 0);
    F.AddMessage("older", 3.0f).bCenter = 1;
    F.AddMessage("new %n", 5.0f);
    F.HUD->PrintMessageLines(F.Canvas, nullptr, 0);
    ASSERT_EQ(F.Canvas->Printed.size(), 2u);
    EXPECT_EQ(F.Canvas->Printed[0].Text, "new %n") << "top line first, printed as text";
    EXPECT_EQ(F.Canvas->Printed[0].Color, FColor(100, 50, 25, 127)) << "a new line at half its colour";
    EXPECT_FLOAT_EQ(F.Canvas->Printed[0].OriginY, 47.0f);
    EXPECT_EQ(F.Canvas->Printed[1].Text, "older");
    EXPECT_TRUE(F.Canvas->Printed[1].bCenter);
    // Positions are relative to the origin, so the second line starts one text height, 10 units,
    // below the first.
    EXPECT_FLOAT_EQ(F.Canvas->Printed[1].Y, 10.0f);
    EXPECT_EQ(F.Canvas->Printed[1].Color, FColor(200, 100, 50, 255));
    EXPECT_FLOAT_EQ(F.Canvas->ClipX, 640.0f);

    // The central message, as text, in the large font at Y 200.
    F.Canvas->Printed.clear();
    F.HUD->m_szCentralMessage = "%s%n";
    F.HUD->m_fCentralMessageTime = 1.0f;
    F.HUD->PrintCentralMessage(F.Canvas, 1);
    ASSERT_EQ(F.Canvas->Printed.size(), 1u);
    EXPECT_EQ(F.Canvas->Printed[0].Text, "%s%n");
    EXPECT_FLOAT_EQ(F.Canvas->Printed[0].Y, 200.0f);
}

TEST(HudMessages, TextColourFollowsTheAge)
{
    const FColor A(200, 100, 50, 255), B(0, 250, 10, 100);
    struct FCase
    {
        FLOAT Age;
        FColor Flash, Expected;
    } Cases[] = {
        {0.0f, B, FColor(100, 50, 25, 127)},
        {0.0f, FColor(9, 9, 9, 9), FColor(100, 50, 25, 127)},
        {0.5f, B, B},
        {0.75f, B, FColor(100, 175, 30, 177)},
        {1.0f, B, A},
        {2.0f, B, A},
    };
    // At age 0 the result is half the text colour whatever the flash colour, at 0.5 it is the
    // flash colour itself, and from 1.0 on the text colour. Between 0.5 and 1.0 the channels blend
    // linearly: at 0.75 red is (0 + 200) / 2 = 100 and alpha is 177.5, cut to 177.
    for (const FCase& C : Cases)
        EXPECT_EQ(GetMsgBoxTextColor(C.Age, A, C.Flash), C.Expected) << C.Age;
}

// The font is 8 units a character. ABCDEFG is 56 wide, within twice the limit of 40, so it is
// trimmed to five letters, exactly 40. The 21 letters are 168 wide, over twice 80, so the prefix
// is grown and stops at nine letters, 72, because ten would equal the limit.
TEST(HudMessages, TruncStringKeepsTheLongestFittingPrefix)
{
    FHudFixture F;
    UCanvas* C = F.Canvas;
    UFont* Font = F.Font;
    EXPECT_EQ(std::string(*F.HUD->TruncString(C, Font, FString("NAME"), 0)), "");
    EXPECT_EQ(std::string(*F.HUD->TruncString(C, nullptr, FString("NAME"), 100)), "");
    EXPECT_EQ(std::string(*F.HUD->TruncString(C, Font, FString("NAME"), 32)), "NAME") << "fits exactly";
    EXPECT_EQ(C->Style, 0) << "left measuring";
    // Trimmed from the right: up to the width itself.
    EXPECT_EQ(std::string(*F.HUD->TruncString(C, Font, FString("ABCDEFG"), 40)), "ABCDE");
    // More than twice too wide: grown from the left, strictly narrower.
    EXPECT_EQ(std::string(*F.HUD->TruncString(C, Font, FString("ABCDEFGHIJKLMNOPQRSTU"), 80)), "ABCDEFGHI");

    FScriptAssembler A;
    A.Token(EX_ObjectConst).Object(C).Token(EX_ObjectConst).Object(Font);
    A.Token(EX_StringConst).Str("ABCDEFG").Token(EX_IntConst).Int(24);
    // At 56 units the text is more than twice the limit of 24, so it takes the growing path: AB is
    // 16 wide, and ABC, at exactly 24, is refused.
    EXPECT_EQ(std::string(*RunHudNative<FString>(F.HUD, &AKvHUD::execTruncString, A)), "AB");
}

TEST(HudMessages, TheFrameSqueezesAShortBoxAndFillsATallOne)
{
    FHudFixture F;
    F.HUD->UpdateSharedBlends();
    F.HUD->m_fStretchX = 1.0f;
    F.HUD->m_fStretchY = 2.0f;
    const FColor Colour(20, 40, 60, 200);
    {
        FCanvasUtil Util(F.Viewport, &F.RI);
        F.HUD->DrawMessageBox(100, 50, 60, 6, &Util, F.HUD->m_pHudBlend, Colour, 0);
    }
    auto Tiles = F.RI.Tiles();
    ASSERT_EQ(Tiles.size(), 6u) << "two squeezed rows, no sides or centre";
    // v = 2 * 6 / 12 = 1: rows 6 high, the bottom row from 100 + 6.
    EXPECT_FLOAT_EQ(Tiles[0].second.Y - Tiles[0].first.Y, 6.0f);
    // The two squeezed rows meet without a gap: the top one covers pixels 100 to 106 and the
    // bottom one 106 to 112, which is 2 x (50 + 6), the lower edge of the box.
    EXPECT_FLOAT_EQ(Tiles[3].first.Y, 106.0f);
    EXPECT_FLOAT_EQ(Tiles[2].first.U, 8.0f) << "the right corner mirrored";
    EXPECT_FLOAT_EQ(Tiles[2].second.U, 0.0f);
    // The corners are 8 units wide, which leaves 60 - 16 = 44 for the piece between them.
    EXPECT_FLOAT_EQ(Tiles[1].second.X - Tiles[1].first.X, 44.0f);
    EXPECT_EQ(Tiles[0].first.Color, FColor(10, 20, 30, 100)) << "in the colour given (halved by the device)";

    F.RI.Batches.clear();
    {
        FCanvasUtil Util(F.Viewport, &F.RI);
        F.HUD->DrawMessageBox(100, 50, 60, 40, &Util, F.HUD->m_pHudBlend, Colour, 0);
    }
    Tiles = F.RI.Tiles();
    ASSERT_EQ(Tiles.size(), 8u) << "six frame pieces, the left side and the centre (the right side turns)";
    EXPECT_FLOAT_EQ(Tiles[3].first.Y, 2.0f * (50 + 40 - 6));
    EXPECT_FLOAT_EQ(Tiles[6].first.Y, 2.0f * (50 + 6 + 1));
    EXPECT_FLOAT_EQ(Tiles[6].second.Y - Tiles[6].first.Y, 2.0f * (40 - 12));
    EXPECT_FLOAT_EQ(Tiles[7].second.X - Tiles[7].first.X, 60 - 16 + 1);
    // The right side goes out as two triangles, six vertices, and so is missing from the eight
    // tiles counted above.
    EXPECT_EQ(F.RI.VerticesOf(PT_TriangleList).size(), 6u) << "the turned right side";

    // Without the HUD atlas: nothing.
    F.RI.Batches.clear();
    // This step stays last: the cases before it draw from the atlas, and the test does not set the
    // pointer again.
    GHudTextures = nullptr;
    {
        FCanvasUtil Util(F.Viewport, &F.RI);
        F.HUD->DrawMessageBox(100, 50, 60, 40, &Util, F.HUD->m_pHudBlend, Colour, 0);
    }
    EXPECT_TRUE(F.RI.Batches.empty());
}

TEST(HudClocks, BlinkStepsWrapAndFlip)
{
    struct FCase
    {
        FLOAT Acc, Period, Dt;
        FLOAT ExpectedAcc;
        UBOOL bFlips;
    } Cases[] = {
        {0.1f, 0.5f, 0.2f, 0.3f, 0},
        {0.4f, 0.5f, 0.2f, 0.1f, 1},
        {0.0f, 0.5f, 1.25f, 0.25f, 1},
        {0.0f, 0.0f, 0.1f, 0.1f, 1},
        {0.1f, 0.0f, 0.1f, 0.2f, 1},
    };
    // The phase passed in is 0, so a result of 1 means it flipped. A step over several periods
    // flips once and keeps the remainder: 1.25 over 0.5 leaves 0.25. A zero period flips on each
    // step and lets the accumulator grow, with no remainder to take.
    for (const FCase& C : Cases)
    {
        FLOAT Acc = C.Acc;
        EXPECT_EQ(HudBlinkStep(Acc, C.Period, C.Dt, 0), C.bFlips) << C.Acc << " " << C.Period;
        EXPECT_NEAR(Acc, C.ExpectedAcc, 1e-5f) << C.Acc << " " << C.Period;
    }
}

TEST(HudClocks, TheTickRunsTheAmmoClockPulseAndTimerOnlyWithAPlayer)
{
    FHudFixture F;
    AKvHUD* H = F.HUD;
    H->m_fAmmoLowBlinkPeriod = 1.0f;
    H->m_fAmmoEmptyBlinkPeriod = 0.25f;
    H->m_bAmmoBlinkOn = 1;
    H->m_fAmmoBlinkTime = 0.2f;
    H->UpdateTimers(0.1f);
    EXPECT_EQ(H->m_bAmmoBlinkOn, 0u) << "both flags clear: phase off";
    EXPECT_FLOAT_EQ(H->m_fAmmoBlinkTime, 0.2f);
    H->m_bAmmoLow = 1;
    H->UpdateTimers(0.1f);
    EXPECT_EQ(H->m_bAmmoBlinkOn, 0u);
    H->m_bAmmoEmpty = 1;
    // Empty takes precedence over low when both flags are set. The low step left 0.2 + 0.1 = 0.3,
    // short of its period of 1.0 but past the empty period of 0.25, so even a step of zero time
    // flips the phase and leaves 0.05.
    H->UpdateTimers(0.0f);
    EXPECT_EQ(H->m_bAmmoBlinkOn, 1u) << "the fast period at once, the accumulator kept";
    EXPECT_NEAR(H->m_fAmmoBlinkTime, 0.05f, 1e-5f);

    // The pulse only in training levels.
    H->m_fActionPulse = 100.0f;
    H->m_fActionPulseSpeed = 50.0f;
    H->m_fActionPulseMin = 60.0f;
    H->m_fActionPulseMax = 120.0f;
    H->UpdateTimers(1.0f);
    EXPECT_FLOAT_EQ(H->m_fActionPulse, 100.0f);
    F.Info->bUseTrainingTextures = 1;
    // The pulse would reach 100 + 50 = 150, is held at the maximum of 120 and turns downwards. The
    // next half second then takes off 25, giving 95.
    H->UpdateTimers(1.0f);
    EXPECT_FLOAT_EQ(H->m_fActionPulse, 120.0f);
    EXPECT_EQ(H->m_bActionPulseDown, 1u);
    H->UpdateTimers(0.5f);
    EXPECT_FLOAT_EQ(H->m_fActionPulse, 95.0f);

    // A blinking slot ends with its shown value caught up.
    H->m_abSlotBlinking[2] = 1;
    H->m_abyShownState[2] = 1;
    H->m_abyCurrentState[2] = 3;
    H->m_fSlotBlinkDuration = 0.4f;
    H->UpdateTimers(0.5f);
    EXPECT_EQ(H->m_abSlotBlinking[2], 0);
    EXPECT_EQ(H->m_abyShownState[2], 3);

    // The script timer runs after the HUD's clocks, and not without a
    // player controller.
    H->TimerRate = 1.0f;
    H->TimerCounter = 0.0f;
    H->m_pPlayerController = nullptr;
    H->m_fHighlightBlinkTime = 0.0f;
    // With a period of 1.0 a clock that ran would stand at 0.5 after the step. A shorter period
    // could wrap back to 0 and hide it.
    H->m_fHighlightBlinkPeriod = 1.0f;
    H->UpdateTimers(0.5f);
    EXPECT_FLOAT_EQ(H->TimerCounter, 0.0f);
    EXPECT_FLOAT_EQ(H->m_fHighlightBlinkTime, 0.0f);
    H->m_pPlayerController = F.Player;
    H->UpdateTimers(0.5f);
    EXPECT_FLOAT_EQ(H->TimerCounter, 0.5f);
}

TEST(HudClocks, TheMatchTimerRoundsAndHidesWhereItHasNoPlace)
{
    FHudFixture F;
    AKvHUD* H = F.HUD;
    AKvGameReplicationInfo* Info = F.Spawn<AKvGameReplicationInfo>();
    H->m_pGameRepInfo = Info;
    F.Info->NetMode = 1;
    Info->m_eGameState = 3;
    Info->m_iMatchTimeLimit = 600;
    Info->m_eGameType = 4; // terrorist hunt, not cooperative
    // The manager is a global, put back on the last line. Keep to EXPECT in between: a failing
    // ASSERT would return early and leave this test's manager in place for later tests.
    UKvGameManager* SavedManager = GGameManager;
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass(), F.Package);
    H->m_fRoundStartTime = 100.0f;
    auto Shown = [&](FLOAT Remaining) {
        Info->m_fRemainingTime = Remaining;
        F.Canvas->Printed.clear();
        H->DisplayMultiRemainingTime(F.Canvas);
        return F.Canvas->Printed.empty() ? std::string() : F.Canvas->Printed[0].Text;
    };
    // Seconds are rounded before they are split into minutes, so 59.6 becomes 60 and prints as
    // 1:00 and not 0:60.
    EXPECT_EQ(Shown(59.6f), "1:00");
    EXPECT_EQ(Shown(59.4f), "0:59");
    EXPECT_EQ(Shown(61.0f), "1:01");
    EXPECT_FLOAT_EQ(F.Canvas->Printed[0].Y, 410.0f);
    EXPECT_EQ(Shown(-0.5f), "");
    Info->m_iMatchTimeLimit = 0;
    EXPECT_EQ(Shown(30.0f), "") << "no time limit";
    Info->m_iMatchTimeLimit = 600;
    Info->m_eGameType = 5;
    EXPECT_EQ(Shown(30.0f), "") << "a cooperative game";
    Info->m_eGameType = 4;
    Info->m_eGameState = 2;
    // In game state 2 the time prints as bare seconds, without the minutes and colon used in state
    // 3.
    EXPECT_EQ(Shown(4.4f), "4");
    F.Info->NetMode = 0;
    EXPECT_EQ(Shown(30.0f), "") << "standalone";
    GGameManager = SavedManager;
}

TEST(HudHeartBeat, ThePaletteRingTurnsByWholeStepsAndKeepsEntryZero)
{
    FHudFixture F;
    // The palette has 256 colours and room for 512, the upper half being where the device's copy
    // is written. The red of each ring colour starts out equal to its index, so a value read later
    // tells where the colour came from.
    UTexture* Trace = MakeTraceTexture(F.Package, 256, 512);
    const TArray<FColor>& C = Trace->Palette->Colors;
    const FColor* Raw = (const FColor*)C.GetData(); // the device's copy lies past the count
    FLOAT Last = 1.0f;
    AKvHUD::StepHeartBeatPalette(Trace, Last, 1.1f);
    EXPECT_FLOAT_EQ(Last, 1.1f);
    EXPECT_EQ(C(0).R, 0) << "entry 0 never moves";
    // A step lasts 0.025 s, so 0.1 s moves the colours four places down the ring of entries 1 to
    // 31. Entry 1 takes the colour of 5 and entry 27 that of 31, while entry 28 starts again from
    // entry 1.
    EXPECT_EQ(C(1).R, 5) << "0.1 s: four entries";
    EXPECT_EQ(C(27).R, 31);
    EXPECT_EQ(C(28).R, 1) << "the ring wraps";
    EXPECT_EQ(C(31).R, 4);
    EXPECT_EQ(Trace->bRealtimeChanged, 1u) << "the texture reports a new revision";
    // The device's copy, in its block order.
    EXPECT_EQ(Raw[256 + 1].R, C(1).R);
    // In the device's order the second and third groups of eight trade places, so copy entry 8
    // holds colour 16 and copy entry 16 holds colour 8. Entries 1 and 31 lie outside those groups
    // and keep their index.
    EXPECT_EQ(Raw[256 + 8].R, C(16).R);
    EXPECT_EQ(Raw[256 + 16].R, C(8).R);
    EXPECT_EQ(Raw[256 + 31].R, C(31).R);

    // The reds are copied out because C refers to the live palette, which the next step changes in
    // place.
    const std::vector<BYTE> Before = [&] {
        std::vector<BYTE> R;
        for (INT i = 0; i < 32; i++)
            R.push_back(C(i).R);
        return R;
    }();
    // 0.8125 / 0.025 = 32.5, so the count is clearly 32 and float rounding cannot tip it to 31.
    AKvHUD::StepHeartBeatPalette(Trace, Last, Last + 0.8125f);
    for (INT i = 0; i < 32; i++)
        EXPECT_EQ(C(i).R, Before[i]) << "0.8 s and more: 32 entries, a whole turn";
    AKvHUD::StepHeartBeatPalette(Trace, Last, Last + 0.01f);
    EXPECT_EQ(C(1).R, Before[1]) << "no whole step yet";

    // A palette without room for the ring's scratch is left alone; one
    // without room for the device's copy gets none.
    UTexture* Small = MakeTraceTexture(F.Package, 40, 40);
    Last = 0.0f;
    AKvHUD::StepHeartBeatPalette(Small, Last, 0.1f);
    EXPECT_EQ(Small->Palette->Colors(1).R, 1);
    UTexture* NoCopy = MakeTraceTexture(F.Package, 256, 260);
    Last = 0.0f;
    AKvHUD::StepHeartBeatPalette(NoCopy, Last, 0.1f);
    EXPECT_EQ(NoCopy->Palette->Colors(1).R, 5);
    // The ring turns, but the palette must not be enlarged to make room for the copy.
    EXPECT_EQ(NoCopy->Palette->Colors.Num(), 256);
}

TEST(HudHeartBeat, HealthChangesBlinkSlotZeroAndPickTheTrace)
{
    FHudFixture F;
    AKvHUD* H = F.HUD;
    for (INT i = 0; i < 5; i++)
        H->m_apHeartBeatTexture[i] = MakeTraceTexture(F.Package, 64, 64);
    AKvTalvern* Pawn = F.Spawn<AKvTalvern>();
    // A pass keeps its monitor for the run: the temporary objects hold its
    // blend's address.
    static FHeartBeatMonitor Monitor;
    // The static outlives the test body, so it is reset here in case the test is run again in the
    // same process.
    Monitor = FHeartBeatMonitor();
    H->UpdateHeartBeat(Monitor, Pawn, 0);
    ASSERT_NE(Monitor.Blend, nullptr);
    EXPECT_EQ(H->m_pHeartBeatBlend, Monitor.Blend);
    EXPECT_EQ(Monitor.Blend->FrameBufferBlending, 4);
    EXPECT_EQ(Monitor.Blend->bZWrite + Monitor.Blend->bZTest, 0);
    EXPECT_EQ(Monitor.Blend->bRunTime, 1u);
    EXPECT_EQ(Monitor.Blend->Material, H->m_apHeartBeatTexture[0]);

    Pawn->HealthState = 2;
    // With the same pawn a changed state starts the blink. The shown value stays at the old 0
    // while the current one becomes 2; UpdateTimers brings them together when the blink runs out.
    H->UpdateHeartBeat(Monitor, Pawn, 0);
    EXPECT_EQ(H->m_abSlotBlinking[0], 1);
    EXPECT_EQ(H->m_abyShownState[0], 0);
    EXPECT_EQ(H->m_abyCurrentState[0], 2);
    EXPECT_EQ(Monitor.Blend->Material, H->m_apHeartBeatTexture[2]);

    // A new viewed pawn starts no blink, whatever its state.
    Pawn->HealthState = 5;
    // The last argument marks a newly viewed pawn: the shown state is set at once and the blink
    // begun above is cancelled.
    H->UpdateHeartBeat(Monitor, Pawn, 1);
    EXPECT_EQ(H->m_abSlotBlinking[0], 0);
    EXPECT_EQ(H->m_abyShownState[0], 5);
    EXPECT_EQ(Monitor.Blend->Material, H->m_apHeartBeatTexture[4]) << "state 5 shows trace 4";
    Pawn->HealthState = 9;
    H->UpdateHeartBeat(Monitor, Pawn, 1);
    EXPECT_EQ(Monitor.Blend->Material, H->m_apHeartBeatTexture[4]) << "above 5: the trace stays";

    // Drawn unscaled from the fifth texel column.
    H->m_fStretchX = 2.0f;
    {
        FCanvasUtil Util(F.Viewport, &F.RI);
        // The stretch of 2 applies to the position, 10 x 2 = 20, but not to the size, which stays
        // at 64 pixels.
        H->DrawHeartBeat(&Util, 10, 20, FColor(255, 255, 255, 255));
    }
    const auto Tiles = F.RI.Tiles();
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_FLOAT_EQ(Tiles[0].first.X, 20.0f);
    EXPECT_FLOAT_EQ(Tiles[0].second.X - Tiles[0].first.X, 64.0f);
    EXPECT_FLOAT_EQ(Tiles[0].first.U, 5.0f);
}
