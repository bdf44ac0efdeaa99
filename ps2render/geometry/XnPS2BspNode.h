// BSP nodes on VU1: every polygon node of a loaded model becomes one patch
// that draws the polygon as a fan in up to five GS passes (base texture,
// three light-map channels, fog); a draw of a list of nodes that share one
// material adds the BSP environment block, one register packet for all of
// them and a call of each node's patch to the frame's chain.
//
// A node's patch (16 x (3n + 24 + ceil(n / 8)) bytes for n vertices; the
// node's RenderPacket):
//   qword 0   ret tag; FLUSHA; UNPACK V4-32 NUM 18 to TOPS+0 (the header's
//             two data qwords and 16 command qwords)
//   1-2       header words 2, 18 (the register area), 50 (the records),
//             50 + 5n, 50 + 5n, 91; sizes n, ceil(3n / 16), n, ceil(n / 8),
//             16 commands, 0 registers, n, 0 strip entries
//   3-18      the commands: (18, 1, 9 | 0x8000, 0) the base texture's
//             registers, (2, 0, n, 5) transform, (14, 0, n | 0x8000, 5) the
//             fan; with a light map (6, 0, n, 5) and its operand (0, 0, 0, 1)
//             turning to the light-map UVs, then per channel its registers
//             (slots 10-19, 20-22, 23-25) and a fan; the closing registers
//             (slots 26-27; without a light map two from slot 10) and the
//             closing fog fan (16, 0, n | 0x8000, 5); then 0 ends the list
//   then      positions (x, y, z, 0) at 50, normals (three bytes, 127 = 1)
//             at 51, colours (16-bit 0xC210: grey 128, alpha set) at 52, UVs
//             (u - cu, v - cv, light-map u, v) at 53 and 54: records of five
//             qwords (STCYCL CL 5); cu, cv the middle of the node's texture
//             coordinates in whole units
//   last      NOP, NOP, STCYCL 1 1, MSCNT
#pragma once

#include "core/XnAnsi.h"

class UModel;
struct FBspNode;

// Debug switches of the device's console commands: no BSP node is drawn; no
// light map is drawn on them. BSPMip: the mip setting of their textures.
extern INT HideBSP, HideLightmaps, BSPMip;

// Builds the node's patch from its section's vertices (the integer names
// the node in messages only). A node without a section, or without
// vertices, keeps none; one whose vertices run past its section's stream
// keeps none either, with a warning naming the model and the node; more
// than 32 vertices stop the program ("Node too big!").
void PreCachePS2BspNode(UModel* Model, FBspNode& Node, INT NodeIndex);
// Frees the node's patch.
void FreePS2BspNode(FBspNode& Node);
// The bytes a node patch of NumVertices vertices is given.
INT BspNodePatchBytes(INT NumVertices);

// The register packet a BSP draw adds (unique data whose first qword is
// pointed at its third): a ref of the 32-qword register area unpacked to
// 804, a cnt of it unpacked to 568 (the area of both buffer halves, TOPS +
// 18), then the area: qword 0 the projection scale twice (light-map draws),
// slots 1-9 the base texture's registers, 10-25 the light map's three
// channels (or 16 writes of ALPHA_1 = 0x40, which keeps the frame), 26-27
// the closing registers (untextured, polygon flags 0x40). A run that takes
// fewer qwords than its slots repeats its last register.
enum
{
    BSP_REGISTER_PACKET_BYTES = 544,
    BSP_REGISTER_AREA = 18,
};
