// The projector shadow buffer. A light projector is drawn in three stages:
// its casters, seen from the projector, go into the shadow target (the
// render interface's SetRenderTargetShadowTexture ... ShadowPostProcessing,
// the mesh renderers drawing flat with ShadowCasterTexture); the target is
// blurred into the 512 x 256 shadow buffer (for a shadow, its green turned
// into the alpha of a 256 x 256 image); then the lit BSP nodes and static
// meshes are drawn again with that buffer as a projected texture, which
// multiplies the frame (a shadow) or adds to it (a light pattern).
//
// GS memory, in pages from P = EffectAreaBase / 32: the shadow target at P
// (16-bit, the screen's size), the shadow buffer at P + 70 (16-bit 512 x
// 256), a shadow's alpha image at P, then at P + 70 (32-bit 256 x 256).
#pragma once

#include "ps2render/XnPS2TextureCache.h"

class AProjector;
class UModel;
class UTexture;
struct FMatrix;
struct FTexItem;

enum
{
    SHADOW_BUFFER_PAGES = 70, // the shadow buffer's first page after P
};

// Whether a projector darkens (a light projector with its shadow flag)
// rather than adds light, and the texture its casters are drawn with (its
// caster texture; null for none or a projector of another kind).
bool ProjectorCastsShadow(const AProjector* Projector);
UTexture* ProjectorCasterTexture(const AProjector* Projector);

// Writes the shadow buffer's texture registers at Packet (the immediate
// buffer's dmaPtr with Target TEXREGS_Immediate, or a register block) and
// answers the qwords written:
// MIPTBP1; a light projector's TEX0 (the 512 x 256 16-bit buffer at
// EffectAreaBase / 32 + 70 pages), CLAMP, TEX1 (K = LodK) and an additive
// ALPHA (Cs x 0x30 / 0x80 + Cd), or a shadow projector's (the 256 x 256
// alpha image, ALPHA Cd x As); TEST (depth greater-or-equal), ZBUF with
// depth writes masked (the override target's while one is active), DIMX
// by PolyFlags; the interface's texture scales become 1.0. Into a register
// block FRAME_1 follows (the back buffer); into the immediate buffer the
// buffer is flushed. The item is not used.
INT SetShadowBufferTextureRegs(FTexItem* Item, INT LodK, INT PolyFlags, INT, BYTE*& Packet,
                               ETextureRegsTarget Target);

// The projector pass's texture matrix (world to projected texture) for the
// draws that follow.
void PSX2Render_SetTextureMatrix(const FMatrix& Matrix);
// Draws the listed BSP nodes again with the shadow buffer projected by
// SavedProjector (nothing without an interface).
void PSX2Render_RenderBspNodesShadow(UModel* Model, INT* Nodes, INT NumNodes);
