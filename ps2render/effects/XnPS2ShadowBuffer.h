// The projector shadow buffer's texture registers, which the projector pass
// of the mesh and BSP renderers draws with.
#pragma once

#include "ps2render/XnPS2TextureCache.h"

class AProjector;
struct FTexItem;

// Whether a projector darkens (a shadow) rather than adds light. Least
// form until the projector's flag byte exists: every projector adds light.
bool ProjectorCastsShadow(const AProjector* Projector);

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
