// What the full-screen effects share: the sprite program's two rectangle
// packets (a clear strip and a copy strip of 8-pixel sprites) and their
// submission, the immediate textured sprite, the green-to-alpha copy, the
// colour fade, the heat-vision grain, the power-of-two helper and the
// effect-memory lock's fatal text. The render interface's own effect
// operations (HandleFullScreenEffects, the full-screen draw mode, the vision,
// depth-blur and glow passes) are declared with it.
#pragma once

#include "core/XnAnsi.h"
#include "core/XnColor.h"
#include "render/PSX2RenderDraw.h"

class FSceneNode;
class UTexture;

// The sprite program's clear strip: a DMA cnt tag of 6 qwords, the VIF codes
// that unpack 4 qwords to VU1 data 0, the sprites' GIF tag (PRIM, RGBAQ,
// XYZ2, XYZ2), the colour as four integers, (width, height, depth, width / 8),
// the origin (x, y) in pixels, and FLUSH, MSCALF 0 (the clear entry), FLUSHE.
struct alignas(16) FVU1BufferClearStrip
{
    DWORD Words[28];
};
// The copy strip: as the clear strip with 6 qwords unpacked, the GIF tag's
// registers RGBAQ, UV, XYZ2, UV, XYZ2, then the offset (u / 16, v / 16) in
// pixels and (8 x source width / width, source height, 1, 0); MSCALF 34.
struct alignas(16) FVU1BufferCopyStrip
{
    DWORD Words[36];
};
static_assert(sizeof(FVU1BufferClearStrip) == 112 && sizeof(FVU1BufferCopyStrip) == 144);

enum
{
    // The sprite program's entries (instructions of its upload block).
    VU1_SPRITE_CLEAR_ENTRY = 0,
    VU1_SPRITE_COPY_ENTRY = 34,
};

// Fills a clear strip of Width x Height at Depth; only the low 32 bits of
// Colour (R, G, B, A from the low byte up) are used. The origin follows the
// current render target's size (the override's while one is active).
void BufferClearStripSetup(FVU1BufferClearStrip& Strip, QWORD Prim, QWORD Colour, INT Width, INT Height, INT Depth);
// Fills a copy strip reading SrcWidth x SrcHeight of the texture set up
// beforehand onto DstWidth x DstHeight; the offsets (sixteenths of a
// destination pixel) move the picture.
void BufferCopyStripSetup(FVU1BufferCopyStrip& Strip, QWORD Prim, QWORD Colour, INT SrcWidth, INT SrcHeight,
                          INT DstWidth, INT DstHeight, INT Depth, INT UOffset16, INT VOffset16);
// Submits a filled strip: the immediate list goes over first, the sprite
// program is made resident unless it is, then the packet is copied into the
// frame's chain.
void SubmitStrip(const FVU1BufferClearStrip& Strip);
void SubmitStrip(const FVU1BufferCopyStrip& Strip);
// Fills and submits in one step.
void SubmitClearStrip(QWORD Prim, QWORD Colour, INT Width, INT Height, INT Depth);
void SubmitCopyStrip(QWORD Prim, QWORD Colour, INT SrcWidth, INT SrcHeight, INT DstWidth, INT DstHeight, INT Depth,
                     INT UOffset16 = 0, INT VOffset16 = 0);

// The primitive coordinate (12.4) of the current target's pixel (0, 0) with
// the view's offset: 16 x view origin + half of 16 x (4096 - target size).
INT ScreenOriginX();
INT ScreenOriginY();
// The pixel origin of the current target without the view's offset: half
// of 4096 - target size.
INT PixelOriginX();
INT PixelOriginY();

// SCISSOR_1 into the immediate list: (X0, X1, Y0, Y1); the current view's
// rectangle, within the clip rectangle it is bounded to.
void EffectScissor(INT X0, INT X1, INT Y0, INT Y1);
void ViewScissor();

// The exponent of the smallest power of two not below N, at least 1; above
// 1024 "log2: Unknown Value N" is printed and 11 answered.
INT LOG2(INT N);

// One textured sprite into the immediate list (the caller has set the
// texture and ALPHA_1): (X, Y)-(X + W, Y + H) from the screen origin with
// texels (U0, V0)-(U1, V1); unless bKeepTest, TEST_1 becomes "always".
void DrawTexturedSpriteUV(INT X, INT Y, INT W, INT H, INT R, INT G, INT B, INT A, INT U0, INT V0, INT U1, INT V1,
                          bool bKeepTest);
// Copies the green channel of the 32-bit image at block SrcTextureBase into
// the alpha channel of the one at page DstFrameBase (Width x Height; whole
// 8-column runs only), reading both as 16-bit images twice as wide.
void CopyG2A(INT DstFrameBase, INT SrcTextureBase, INT Width, INT Height);
// The film grain multiplied into the frame: NoiseTexture over the screen
// through the window table's entry Frame after advancing it (0..3).
void DrawNoiseGrain(INT& Frame);


// The effect-memory lock's misuse stops the program with this text.
extern const char* const SfxCounterErrorText;
