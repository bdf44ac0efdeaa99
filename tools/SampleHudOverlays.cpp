// The HUD atlas's pictures of the multiplayer and split-screen overlays: the
// match timer's plate, the countdown box, the split-screen panel's frame,
// the post-fade prompt bar and captions, the observer's centre mark, the
// spectator camera modes' glyphs, and the split screen's divider.
#include <cmath>

#include "materials/UKvTexturesManager.h"
#include "tools/HudPackages.h"

namespace
{
// Palette indices of the atlas's palette (HudAtlasColour): the cyan rim,
// the panels' dark inside, white, and green, violet and pink of the ramp.
constexpr INT OverlayRim = 63, OverlayInside = 249, OverlayWhite = 250, OverlayGreen = 20, OverlayViolet = 190,
              OverlayPink = 230;

enum EOverlayShape
{
    Plate,  // rim round the dark inside
    Banner, // rim round its colour
    Mark,   // a ring with a dot, on the dark inside
    Glyph,  // a white ring round a disc of its colour
};

struct FOverlayPiece
{
    BYTE UKvHudTextures::*Field;
    const char* Name;
    INT X, Y, W, H;
    EOverlayShape Shape;
    INT Colour;
};

// In the atlas's free places right of the message box's pieces and above
// the radar's icons.
const FOverlayPiece OverlayPieces[] = {
    {&UKvHudTextures::TimerPlate, "TimerPlate", 220, 20, 100, 22, Plate, 0},
    {&UKvHudTextures::CountdownBox, "CountdownBox", 330, 20, 64, 28, Plate, 0},
    {&UKvHudTextures::DeadCaption, "DeadCaption", 220, 60, 120, 16, Banner, OverlayPink},
    {&UKvHudTextures::ObserverCaption, "ObserverCaption", 220, 80, 120, 16, Banner, OverlayGreen},
    {&UKvHudTextures::ObserverCentre, "ObserverCentre", 350, 60, 16, 16, Mark, OverlayWhite},
    {&UKvHudTextures::SpectatorModeGlyph1, "SpectatorModeGlyph1", 380, 60, 16, 16, Glyph, OverlayViolet},
    {&UKvHudTextures::SpectatorModeGlyph2, "SpectatorModeGlyph2", 400, 60, 16, 16, Glyph, OverlayGreen},
    {&UKvHudTextures::SplitFrame, "SplitFrame", 270, 140, 200, 60, Plate, 0},
    {&UKvHudTextures::PromptBar, "PromptBar", 270, 210, 200, 20, Plate, 0},
};

INT OverlayPieceTexel(const FOverlayPiece& Piece, INT U, INT V)
{
    const INT W = Piece.W, H = Piece.H;
    const bool Edge = U < 2 || V < 2 || U >= W - 2 || V >= H - 2;
    const FLOAT Dx = U - (W - 1) / 2.0f, Dy = V - (H - 1) / 2.0f;
    const FLOAT R = std::sqrt(Dx * Dx + Dy * Dy);
    switch (Piece.Shape)
    {
    case Plate: return Edge ? OverlayRim : OverlayInside;
    case Banner: return Edge ? OverlayRim : Piece.Colour;
    case Mark: return (R > 5.0f && R <= 7.0f) || R <= 1.5f ? Piece.Colour : OverlayInside;
    case Glyph: return R > 7.5f ? OverlayInside : R > 6.0f ? OverlayWhite : Piece.Colour;
    }
    return OverlayInside;
}
} // namespace

INT HudOverlayTexel(INT X, INT Y)
{
    // The split screen's divider stretches texels (166, 95) to (168, 97)
    // across the screen: white.
    if (X >= 166 && X < 168 && Y >= 95 && Y < 97)
        return OverlayWhite;
    for (const FOverlayPiece& Piece : OverlayPieces)
        if (X >= Piece.X && X < Piece.X + Piece.W && Y >= Piece.Y && Y < Piece.Y + Piece.H)
            return OverlayPieceTexel(Piece, X - Piece.X, Y - Piece.Y);
    return -1;
}

void AddSampleHudOverlays(UKvHudTextures& Hud)
{
    for (const FOverlayPiece& Piece : OverlayPieces)
    {
        Hud.*Piece.Field = (BYTE)Hud.Regions.Num();
        FSTextureInfo& Region = *new (Hud.Regions) FSTextureInfo();
        Region.Name = Piece.Name;
        Region.OriginX = (FLOAT)Piece.X;
        Region.OriginY = (FLOAT)Piece.Y;
        Region.Width = (FLOAT)Piece.W;
        Region.Height = (FLOAT)Piece.H;
    }
}
