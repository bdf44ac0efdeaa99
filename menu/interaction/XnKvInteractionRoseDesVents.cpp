/*
 * Draws the command rose in one call from script: execDrawRoseDesVents reads the canvas and three
 * colours from the script stack and hands them to DrawRoseDesVents. That method draws the mirrored
 * quarters and the optional highlight through FCanvasUtil with one shared blend, then sends each
 * label back to script as an event. Positions are written for a 640 x 480 design, with the scales
 * to the real canvas kept beside them. The blend lives in a file-level slot that garbage
 * collection clears, so its presence is tested on each call before anything is drawn.
 */
#include "menu/interaction/XnKvInteractionRoseDesVents.h"

#include "engine/XnViewport.h"
#include "game/XnKvNatives.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "render/util/FCanvasUtil.h"
#include "script/XnStack.h"

IMPLEMENT_CLASS(UKvInteractionRoseDesVents)
XN_GAME_NATIVE(UKvInteractionRoseDesVents, DrawRoseDesVents)

namespace
{
// The rose's blend: made again after each collection (which clears it),
// taking the atlas it finds then.
UFinalBlend* GRoseBlend = nullptr;

constexpr FLOAT QuarterTurn = 1.5707963f;

// One highlight half: mirrors, position, whether the scales swap, turn.
struct FRoseHalf
{
    bool bMirrorX, bMirrorY;
    FLOAT X, Y;
    bool bSwapScales;
    FLOAT Rotation;
};

// The label boxes' corners in the 640 x 480 design (not scaled).
constexpr FLOAT LabelBoxes[UKvInteractionRoseDesVents::DIR_Count][2] = {
    {280.0f, 115.0f}, {365.0f, 201.0f}, {280.0f, 285.0f}, {195.0f, 201.0f}};
constexpr FLOAT LabelBoxSize = 80.0f;
} // namespace

void UKvInteractionRoseDesVents::DrawRoseDesVents(UCanvas* Canvas, const FColor& TileColour,
                                                  const FColor& ActiveColour, const FColor& InactiveColour)
{
    if (!GRoseBlend)
    {
        // The blend's settings are applied only when it is made; later calls reuse it as it stands
        // until a collection empties the slot.
        MNU_OstralBlend(GRoseBlend);
        if (GHudTextures)
        {
            GRoseBlend->FrameBufferBlending = 2;
            GRoseBlend->Material = GHudTextures->Texture;
            GRoseBlend->bZWrite = GRoseBlend->bZTest = 0;
        }
    }
    if (!GHudTextures || !Canvas)
        return;
    UKvHudTextures* Atlas = GHudTextures;

    Canvas->DrawColor = TileColour;
    FCanvasUtil Util(Canvas->Viewport, Canvas->Viewport ? Canvas->Viewport->RI : nullptr);
    // On a 1280 x 960 canvas both scales are 2. The tile positions below stay in design units and
    // the scales are passed beside them.
    const FLOAT Sx = (FLOAT)Canvas->SizeX / 640.0f;
    const FLOAT Sy = (FLOAT)Canvas->SizeY / 480.0f;

    // The four quarters, mirrored about the centre (320, 240).
    const INT Rose = Atlas->RoseTile;
    const FLOAT W = (FLOAT)Atlas->GetWidth(Rose), H = (FLOAT)Atlas->GetHeight(Rose);
    const FColor Colour = Canvas->DrawColor;
    // The unmirrored tile is the upper left quarter, with its lower right corner at the centre: a
    // tile 100 wide starts at x 220. The last two arguments mirror it across and down for the
    // other three.
    Atlas->DrawTileEx(&Util, GRoseBlend, Rose, Colour, 320.0f - W, 240.0f - H, Sx, Sy, 0.0f, 0, 0);
    Atlas->DrawTileEx(&Util, GRoseBlend, Rose, Colour, 320.0f, 240.0f - H, Sx, Sy, 0.0f, 1, 0);
    Atlas->DrawTileEx(&Util, GRoseBlend, Rose, Colour, 320.0f - W, 240.0f, Sx, Sy, 0.0f, 0, 1);
    Atlas->DrawTileEx(&Util, GRoseBlend, Rose, Colour, 320.0f, 240.0f, Sx, Sy, 0.0f, 1, 1);

    // The range test also guards the table below, which is indexed by m_iSelected.
    if (m_bShowSelected && m_iSelected >= DIR_Up && m_iSelected <= DIR_Left)
    {
        const INT Mark = Atlas->RoseHighlight;
        const FLOAT W2 = (FLOAT)Atlas->GetWidth(Mark), H2 = (FLOAT)Atlas->GetHeight(Mark);
        const FRoseHalf Halves[DIR_Count][2] = {
            {{false, false, 320.0f - W2, 229.0f - H2, false, 0.0f}, {true, false, 320.0f, 229.0f - H2, false, 0.0f}},
            {{false, false, 252.0f, 83.0f + 240.0f - H2, true, QuarterTurn},
             {true, false, 252.0f, 316.0f, true, QuarterTurn}},
            {{false, true, 320.0f - W2, 250.0f, false, 0.0f}, {true, true, 320.0f, 251.0f, false, 0.0f}},
            {{true, false, 230.0f - W2, 82.0f + 240.0f - H2, true, -QuarterTurn},
             {false, false, 230.0f - W2, 315.0f, true, -QuarterTurn}},
        };
        // The right and left marks are the same tile given a quarter turn, so its width then runs
        // down the screen; that is why their two scales are swapped.
        for (const FRoseHalf& Half : Halves[m_iSelected])
            Atlas->DrawTileEx(&Util, GRoseBlend, Mark, Colour, Half.X, Half.Y, Half.bSwapScales ? Sy : Sx,
                              Half.bSwapScales ? Sx : Sy, Half.Rotation, Half.bMirrorX, Half.bMirrorY);
    }
    // The labels are drawn by script through the canvas and not through Util, so the tiles are
    // flushed before the first label event.
    Util.Flush();
    Canvas->Font = m_LabelFont;

    UFunction* Label = FindFunction(FName("DrawTextCenteredInBox", FNAME_Add));
    for (INT Dir = 0; Dir < DIR_Count; Dir++)
    {
        // Only 1 counts as active.
        Canvas->DrawColor = m_abActive[Dir] == 1 ? ActiveColour : InactiveColour;
        if (!Label)
            continue;
        // ProcessEvent reads this block as the event's parameters, so the fields must keep the
        // order and types the script function declares. Only the box size is scaled: 80 becomes
        // 160 on a canvas 1280 wide.
        struct
        {
            UCanvas* Canvas;
            FString Text;
            FLOAT X, Y, XL, YL;
        } Parms{Canvas, m_aLabels[Dir], LabelBoxes[Dir][0], LabelBoxes[Dir][1], LabelBoxSize * Sx,
                LabelBoxSize * Sy};
        ProcessEvent(Label, &Parms);
    }
}

void UKvInteractionRoseDesVents::execDrawRoseDesVents(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    FColor TileColour(0, 0, 0, 0), ActiveColour(0, 0, 0, 0), InactiveColour(0, 0, 0, 0);
    // Each Step evaluates the next script argument, so these calls must follow the order of the
    // script declaration, and all come before P_FINISH.
    Stack.Step(Stack.Object, &TileColour);
    Stack.Step(Stack.Object, &ActiveColour);
    Stack.Step(Stack.Object, &InactiveColour);
    P_FINISH;
    DrawRoseDesVents(Canvas, TileColour, ActiveColour, InactiveColour);
}
