// The message and chat boxes: their heights, the box's animation and the
// lines' lifetimes, the framed box, the lines' fading colour, the text
// fitting, and the printing of the message, chat and central lines. Texts
// are always printed and measured as plain text, never as formats.
#include "game/hud/XnKvHUD.h"

#include <cmath>

#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// The canvas of the engine client's first viewport; null without one.
UCanvas* FirstViewportCanvas()
{
    // Each step may be null or empty: no engine, no client, or a client whose viewport list has no
    // entry.
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    return Viewport ? Viewport->Canvas : nullptr;
}

// The height Text takes wrapped in Font at the clip width from pen X 0.
INT WrappedHeight(UCanvas* Canvas, UFont* Font, const FString& Text)
{
    if (!Font)
        return 0;
    INT XL = 0, YL = 0;
    // The pen's Y is not reset here; both callers set PosY to 0 before their loop.
    Canvas->PosX = 0.0f;
    Canvas->WrappedStrLenf(Font, XL, YL, "%s", *Text);
    return YL;
}

// The message box's frame pieces as the atlas held them when first drawn.
struct FBoxRegion
{
    INT Index, U, V, W, H;
};
// Atlas is the cache key: it starts null, so the first draw fills the pieces, and it is compared
// by address but not read through.
struct FBoxFrame
{
    const UKvHudTextures* Atlas = nullptr;
    FBoxRegion CornerUp, TileUp, CornerDown, TileDown, TileSide, TileCenter;
};
FBoxFrame GBoxFrame;

FBoxRegion ReadRegion(const UKvHudTextures* Atlas, INT Index)
{
    return {Index, Atlas->GetOriginX(Index), Atlas->GetOriginY(Index), Atlas->GetWidth(Index),
            Atlas->GetHeight(Index)};
}
} // namespace

INT AKvHUD::UpdateMessageBoxHeight()
{
    UCanvas* Canvas = FirstViewportCanvas();
    if (!Canvas || m_aMessages.Num() == 0)
        return 0;
    // The 136 and 368 must match the clip in PrintMessageLines, or the lines would wrap
    // differently from how they were measured.
    Canvas->SetClip(136, 47, 368, 480);
    Canvas->PosY = 0.0f;
    INT Sum = 0;
    // Entries from m_iMaxMessageLines up are left out, as they are when printing: five messages
    // with a limit of three measure indices 2, 1 and 0.
    for (INT k = std::min(m_aMessages.Num(), m_iMaxMessageLines) - 1; k >= 0; k--)
        Sum += WrappedHeight(Canvas, m_pSmallFont, m_aMessages(k).Text);
    // The canvas is shared, so the full design clip is put back before anything else draws through
    // it.
    Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
    // The 18 is the padding: PrintMessageLines starts its text 9 units below the box's top, which
    // leaves 9 at the bottom.
    return Sum + 18;
}

// Unlike the message box's height, this one is written straight to its member. It is zeroed first,
// so an early return without a canvas or chatters leaves 0.
void AKvHUD::UpdateChatBoxHeight()
{
    m_iChatBoxHeight = 0;
    UCanvas* Canvas = FirstViewportCanvas();
    if (!Canvas || m_aChatters.Num() == 0)
        return;
    Canvas->SetClip(0, 0, 118, 480);
    Canvas->PosY = 0.0f;
    for (INT i = 0; i < m_aChatters.Num(); i++)
        m_iChatBoxHeight += WrappedHeight(Canvas, m_pSmallFont, m_aChatters(i).Text);
    Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
    m_iChatBoxHeight += 18;
}

// One tick of the box: Opening grows to the measured height, Open ages the messages, Closing
// shrinks to nothing. Message lifetimes run in the Open state alone, so sliding time costs a
// message none of its life. The step from Closed to Opening is not made here.
void AKvHUD::AnimateMessageBox(FLOAT DeltaSeconds)
{
    switch (m_eMessageBoxState)
    {
    case MSGBOX_Opening:
        m_fMessageBoxHeight += m_fMessageBoxSpeed * DeltaSeconds;
        if (m_fMessageBoxHeight > (FLOAT)m_iMessageBoxHeight)
        {
            m_eMessageBoxState = MSGBOX_Open;
            m_iMessageBoxCounter = 0;
            m_fMessageBoxHeight = (FLOAT)m_iMessageBoxHeight;
        }
        break;
    case MSGBOX_Open:
        // Once open, the box follows its target without sliding. This runs before the removals
        // below, so a box that loses a line shrinks on the next tick.
        m_fMessageBoxHeight = (FLOAT)m_iMessageBoxHeight;
        // The bound is taken again after each removal: the entry moving
        // into a removed one's place is examined in the same pass, and no
        // entry past the end is read.
        for (INT i = 0; i < std::min(m_aMessages.Num(), m_iMaxMessageLines);)
        {
            FHudMessage& Message = m_aMessages(i);
            // A persistent message passes this test until it drops below zero, then stays put:
            // 0.01 s left less a 0.03 s tick gives -0.02, which no longer counts down.
            if (Message.fLifeTime >= 0.0f)
            {
                Message.fLifeTime -= DeltaSeconds;
                if (Message.fLifeTime <= 0.0f && !Message.bPersistent)
                {
                    // Message refers to the removed slot from here on and must not be used again.
                    m_aMessages.Remove(i);
                    m_iMessageBoxHeight = UpdateMessageBoxHeight();
                    // The measured height is now 0, but m_fMessageBoxHeight still holds the old
                    // one, so Closing has something to slide down from.
                    if (m_aMessages.Num() == 0)
                        m_eMessageBoxState = MSGBOX_Closing;
                    continue;
                }
            }
            i++;
        }
        break;
    case MSGBOX_Closing:
        m_fMessageBoxHeight -= m_fMessageBoxSpeed * DeltaSeconds;
        if (m_fMessageBoxHeight < 0.0f)
        {
            m_eMessageBoxState = MSGBOX_Closed;
            m_fMessageBoxHeight = 0.0f;
        }
        break;
    default: break;
    }
}

void AKvHUD::CountDownChatters(FLOAT DeltaSeconds)
{
    for (INT i = 0; i < m_aChatters.Num();)
    {
        FChatter& Chatter = m_aChatters(i);
        // A lifetime of exactly 0 also means no countdown here, whereas a message at 0 is still
        // counted down and removed.
        if (Chatter.fLifeTime > 0.0f)
        {
            Chatter.fLifeTime -= DeltaSeconds;
            if (Chatter.fLifeTime <= 0.0f)
            {
                m_aChatters.Remove(i);
                // PrintChatLines places its first line by this height, so it has to be measured
                // again after a removal.
                UpdateChatBoxHeight();
                continue;
            }
        }
        i++;
    }
}

// Works on the four channels separately, alpha included. With a normal value of 200 and a flash of
// 255, age 0 gives 100, 0.25 gives 177, 0.5 gives 255, 0.75 gives 227 and 1 gives 200.
FColor GetMsgBoxTextColor(FLOAT Age, FColor Normal, FColor Flash)
{
    if (Age > 1.0f)
        return Normal;
    auto Channel = [Age](BYTE A, BYTE B) -> BYTE {
        if (Age <= 0.5f)
        {
            const BYTE Half = (BYTE)(INT)std::floor(0.5f * (FLOAT)A);
            return (BYTE)(INT)((FLOAT)Half + 2.0f * Age * (FLOAT)(B - Half));
        }
        const FLOAT S = 1.0f - 2.0f * (Age - 0.5f);
        return (BYTE)(INT)((FLOAT)A + S * (FLOAT)(B - A));
    };
    return FColor(Channel(Normal.R, Flash.R), Channel(Normal.G, Flash.G), Channel(Normal.B, Flash.B),
                  Channel(Normal.A, Flash.A));
}

// X, Y, W and H are in design units and are scaled here by the stretch factors, so
// BeginDesignFrame must have run for this canvas. H may be less than the corners' height while the
// box slides.
void AKvHUD::DrawMessageBox(INT X, INT Y, INT W, INT H, FCanvasUtil* Util, UFinalBlend* Blend, const FColor& Color,
                            INT ShowActionButton)
{
    const UKvHudTextures* Atlas = GHudTextures;
    if (!Atlas)
        return;
    // Read once per atlas: the pieces keep their sizes for the run.
    FBoxFrame& F = GBoxFrame;
    if (F.Atlas != Atlas)
    {
        F.Atlas = Atlas;
        F.CornerUp = ReadRegion(Atlas, Atlas->CornerUp);
        F.TileUp = ReadRegion(Atlas, Atlas->TileUp);
        F.CornerDown = ReadRegion(Atlas, Atlas->CornerDown);
        F.TileDown = ReadRegion(Atlas, Atlas->TileDown);
        F.TileSide = ReadRegion(Atlas, Atlas->TileSide);
        F.TileCenter = ReadRegion(Atlas, Atlas->TileCenter);
    }
    const FLOAT Sx = m_fStretchX, Sy = m_fStretchY;
    const INT Corners = F.CornerUp.H + F.CornerDown.H;
    FLOAT V, YB;
    // Too low for both corners: they are squeezed to share the height. With corners of 16 + 16, H
    // 8 and Sy 2, V is 0.5, so each corner takes 8 pixels and together they fill the 16 available.
    if (H < Corners)
    {
        V = Sy * (FLOAT)H / (FLOAT)Corners;
        YB = (FLOAT)Y * Sy + (FLOAT)F.CornerUp.H * V;
    }
    else
    {
        V = Sy;
        YB = (FLOAT)(Y + H - F.CornerDown.H) * Sy;
    }
    auto Tile = [&](const FBoxRegion& R, FLOAT TX, FLOAT TY, FLOAT TW, FLOAT TH, UBOOL bMirror, FLOAT Rotation) {
        // Mirroring reads the region backwards from its right edge: U 32 and width 16 become U 48
        // and width -16.
        const FLOAT U = bMirror ? (FLOAT)(R.U + R.W) : (FLOAT)R.U;
        const FLOAT UL = bMirror ? -(FLOAT)R.W : (FLOAT)R.W;
        Atlas->DrawTile(Util, Blend, R.Index, Color, TX, TY, TW, TH, U, (FLOAT)R.V, UL, (FLOAT)R.H, Rotation);
    };
    const FLOAT EdgeW = (FLOAT)(W - 2 * F.CornerUp.W) * Sx;
    Tile(F.CornerUp, X * Sx, Y * Sy, F.CornerUp.W * Sx, F.CornerUp.H * V, 0, 0.0f);
    Tile(F.TileUp, (X + F.CornerUp.W) * Sx, Y * Sy, EdgeW, F.TileUp.H * V, 0, 0.0f);
    Tile(F.CornerUp, (X + W - F.CornerUp.W) * Sx, Y * Sy, F.CornerUp.W * Sx, F.CornerUp.H * V, 1, 0.0f);
    Tile(F.CornerDown, X * Sx, YB, F.CornerDown.W * Sx, F.CornerDown.H * V, 0, 0.0f);
    Tile(F.CornerDown, (X + W - F.CornerDown.W) * Sx, YB, F.CornerDown.W * Sx, F.CornerDown.H * V, 1, 0.0f);
    // The bottom edge takes the top row's width and edge height.
    Tile(F.TileDown, (X + F.CornerUp.W) * Sx, YB, EdgeW, F.TileUp.H * V, 0, 0.0f);
    // A squeezed box has no room between its corners, so the sides and centre are left out.
    if (H >= Corners)
    {
        auto Down = [](FLOAT Value) { return std::floor(Value); };
        const FLOAT SideY = Down((Y + F.CornerUp.H + 1) * Sy);
        const FLOAT SideH = Down((H - 2 * F.CornerUp.H) * Sy);
        const FLOAT SideW = Down(F.TileSide.W * Sx);
        Tile(F.TileSide, Down(X * Sx), SideY, SideW, SideH, 0, 0.0f);
        // The right side is the left side's piece given a half turn, not a mirrored one.
        Tile(F.TileSide, Down((X + W - F.TileSide.W) * Sx), SideY, SideW, SideH, 0, 3.1415925f);
        Tile(F.TileCenter, Down((X + F.CornerUp.W) * Sx), SideY, Down((W - 2 * F.CornerUp.W + 1) * Sx), SideH, 0,
             0.0f);
    }
    const UKvTrainingTextures* Training = GTrainingTextures;
    // The frame is already drawn at this point; these conditions drop just the action prompt
    // beneath it.
    if (!ShowActionButton || !Training || !m_pPlayerController)
        return;
    const BYTE Key = m_pPlayerController->GetKey(FString("Action"), 1);
    FControllerButtonInfo Info;
    GetControllerTextureInfo(Key, Info);
    const INT Highlight = Info.Entries[0].Region;
    const INT Glyph = m_pPlayerController->GetKeyTextureIndex(FString("Action"), 1);
    if (Highlight == -1 || Glyph == -1)
        return;
    // Laid out from the right edge: with X 100, W 400, a highlight 20 wide and a lead 30 wide, the
    // lead starts at 438 and ends at 468, and the highlight covers 473 to 493.
    const INT XL = X + W - 12 - Training->GetWidth(Highlight) - Training->GetWidth(Training->PromptLead);
    const INT XB = XL + Training->GetWidth(Training->PromptLead);
    const INT YB0 = Y + H + 6;
    FColor Pulse = Color;
    // m_fActionPulse must stay within 0 to 255, as the cast to BYTE keeps the low eight bits.
    Pulse.A = (BYTE)(INT)m_fActionPulse;
    Training->DrawTileEx(Util, m_pTrainingBlend, Glyph, Color, (FLOAT)(XB + 6), (FLOAT)YB0, Sx, Sy, 0.0f, 0, 0);
    Training->DrawTileEx(Util, m_pTrainingBlend, Highlight, Pulse, (FLOAT)(XB + 5), (FLOAT)(YB0 - 1), Sx, Sy, 0.0f, 0,
                         0);
    Training->DrawTileEx(Util, m_pTrainingBlend, Training->PromptLead, Color, (FLOAT)XL, (FLOAT)YB0, Sx, Sy, 0.0f, 0,
                         0);
}

// Returns the longest start of Text it finds to fit MaxWidth, or an empty string without a canvas,
// a font or any room. It trims from the end when the text is up to twice too wide and grows from
// the start beyond that, which keeps the number of measurements down.
FString AKvHUD::TruncString(UCanvas* Canvas, UFont* Font, const FString& Text, INT MaxWidth)
{
    if (MaxWidth <= 0 || !Canvas || !Font)
        return FString();
    // Measured only; the caller sets the style it draws with.
    Canvas->Style = 0;
    auto Width = [&](const FString& S) {
        return Canvas->_DrawString(Font, 0, 0, *S, Canvas->DrawColor.Plane(), 0, 0, 0);
    };
    const INT W = Width(Text);
    if (W <= MaxWidth)
        return Text;
    if (W <= 2 * MaxWidth)
    {
        FString Trimmed = Text;
        // Ends with an empty string if even the first character is too wide.
        do
            Trimmed = Trimmed.Left(Trimmed.Len() - 1);
        while (Trimmed.Len() > 0 && Width(Trimmed) > MaxWidth);
        return Trimmed;
    }
    INT N = 1;
    // Stops at the first prefix that reaches MaxWidth and returns one character less: at 10 units
    // a character and a limit of 45, N stops at 5 and four characters remain.
    while (N < Text.Len() && Width(Text.Left(N)) < MaxWidth)
        N++;
    return Text.Left(N - 1);
}

void AKvHUD::PrintMessageLines(UCanvas* Canvas, FCanvasUtil* Util, UBOOL bGlyphs)
{
    if (m_eMessageBoxState != MSGBOX_Open || m_aMessages.Num() == 0 || !m_pSmallFont)
        return;
    const INT OriginX = 136, OriginY = m_iMessageBoxY + 9;
    Canvas->SetClip(OriginX, OriginY, 368, 480);
    Canvas->PosY = 0.0f;
    // Highest index first, so that index 0 lands on the bottom line; PosY is not reset between
    // messages.
    for (INT k = std::min(m_aMessages.Num(), m_iMaxMessageLines) - 1; k >= 0; k--)
    {
        const FHudMessage& Message = m_aMessages(k);
        // The age is the standard lifetime less the time left: 5 s less 4.75 s is 0.25 s, still
        // brightening. A negative lifetime of -1 gives 6 s, the steady colour.
        Canvas->DrawColor = GetMsgBoxTextColor(m_fMessageLifeTime - Message.fLifeTime, m_MessageColor,
                                               m_MessageFlashColor);
        Canvas->PosX = 0.0f;
        Canvas->WrappedPrintf(m_pSmallFont, Message.bCenter != 0, "%s", *Message.Text);
        if (!bGlyphs || !Message.eButton || !GTrainingTextures || !m_pPlayerController)
            continue;
        const INT Glyph = m_pPlayerController->GetKeyTextureIndex(
            m_pPlayerController->GetKeyString(Message.eButton), 1);
        if (Glyph == -1)
            continue;
        if (Util)
            Util->Flush();
        Canvas->DrawColor = m_HudColor;
        // LastLineEndX and LastLineY describe the text just printed, relative to the clip's
        // corner, so the origin is added and nothing may be printed in between.
        GTrainingTextures->DrawTileEx(Util, m_pTrainingBlend, Glyph, Canvas->DrawColor,
                                      OriginX + Canvas->LastLineEndX - 16.0f, OriginY + Canvas->LastLineY - 1.0f,
                                      m_fStretchX, m_fStretchY, 0.0f, 0, 0);
        if (Util)
            Util->Flush();
        Canvas->DrawColor = m_MessageColor;
    }
    Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
}

void AKvHUD::PrintChatLines(UCanvas* Canvas)
{
    if (!m_pSmallFont)
        return;
    Canvas->DrawColor = m_MessageColor;
    // Lines are stacked down from a top that rises with the box: two lines in a height of 54 start
    // at 309 and 327.
    for (INT i = 0; i < m_aChatters.Num(); i++)
        Canvas->_DrawString(m_pSmallFont, 59, 363 - m_iChatBoxHeight + 18 * i, *m_aChatters(i).Text,
                            Canvas->DrawColor.Plane(), 0, 0, 0);
}

void AKvHUD::PrintCentralMessage(UCanvas* Canvas, UBOOL bPostFade)
{
    if (m_szCentralMessage.Len() == 0 || !(m_fCentralMessageTime > 0.0f) || !m_pLargeFont)
        return;
    // Before the fade the caller's colour is kept and just its alpha is replaced.
    if (bPostFade)
        Canvas->DrawColor = m_MessageColor;
    else
        Canvas->DrawColor.A = m_MessageColor.A;
    // These are positions within the current clip, which PrintMessageLines has to have restored to
    // the full design space.
    Canvas->PosX = 0.0f;
    Canvas->PosY = 200.0f;
    Canvas->WrappedPrintf(m_pLargeFont, 1, "%s", *m_szCentralMessage);
}
