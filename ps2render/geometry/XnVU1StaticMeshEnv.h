// The static-mesh environment block (VU1StaticMeshEnv, also the layout of
// VU1BSPEnv, which starts as its copy): 816 bytes that go whole into the
// frame's chain before a section's patches. Qword 0 is a cnt tag (QWC 50)
// whose VIF codes unpack qwords 1-49 to VU1 0-48; the last qword sets the
// patches' double buffer (OFFSET 236, BASE 550) and runs the program from
// its start (MSCALF 0). A field at byte offset B lies at VU1 address
// B / 16 - 1.
#pragma once

#include "ps2render/XnVU1Env.h"

// Byte offsets of its fields.
enum EVU1StaticMeshEnv
{
    ENV_LOCAL_TO_CAMERA = 0x10, // four rows of four floats
    ENV_LIGHTS = 0x50,          // four records of 48 bytes, directional first
    ENV_LIGHT_BYTES = 48,       // position; direction or (radius, 0, 2 / radius); colour
    // In heat vision the light area holds the heat parameters.
    ENV_HEAT_VIEW = 0x60,        // the view direction, mesh-local (x, y, z, 0)
    ENV_HEAT_DISTANCE = 0x70,    // 1000, 0.05, the heat (10 until the draw sets it), the fall-off
    ENV_HEAT_LEVELS = 0xA0,      // 0.064, the coolest and the hottest grey
    ENV_CENTRE = 0x120,          // x, y in 1/16 pixel
    ENV_DEPTH_BIAS = 0x128,
    ENV_SCALE = 0x130,           // 16 x the projection scale, twice
    ENV_STRIP_TAG = 0x140,       // GS tag templates
    ENV_FAN_TAG = 0x150,
    ENV_REGS_TAG = 0x160,
    ENV_AMBIENT = 0x170,         // R, G, B floats (128 = 1.0)
    ENV_INSTANCE_COLOUR = 0x17C, // 1.0 with an instance colour chain
    ENV_DIRECTIONAL_COUNT = 0x180,
    ENV_POINT_COUNT = 0x184,
    ENV_CLIP_SWITCH = 0x188,     // 0: clipped
    ENV_CONSTANT_COLOUR = 0x18C, // 128.0 without an instance colour chain
    ENV_GUARD_PLANES = 0x190,    // five camera-space planes
    ENV_PROJECTOR_PLANES = 0x1E0, // four, in the projector pass
    ENV_TEXTURE_SCALE = 0x240,   // U, V scale times the projection scale; then the projection scale
    ENV_PROJECTION = 0x248,
    ENV_TEXTURE_MATRIX = 0x250,
    ENV_PASS = 0x28C,            // 1 projector pass, 0 normal, -1 environment map
    ENV_BSP_UNTEXTURED_TAG = 0x290,
    // The BSP block's fan templates: the base pass's, and the light-map
    // passes' (the meshes' strip template).
    ENV_BSP_BASE_TAG = ENV_FAN_TAG,
    ENV_BSP_LIGHTMAP_TAG = ENV_STRIP_TAG,
    ENV_LAST_PLANE = 0x2AC,      // 4; 8 with the projector planes
    ENV_GUARD_BAND = 0x2B4,      // 32768 / factor, then k twice
    ENV_BUMP = 0x2C0,
    ENV_FUR = 0x2E0,             // BSP fur shells: 1, the shell's length, its fade
    ENV_MODIFIER = 0x2F0,
    ENV_PAN = 0x310,             // U, V
    ENV_ONE = 0x31C,
    ENV_LAST_QWORD = 0x320,
};

// The patches' double buffer the block's last qword sets (OFFSET, BASE):
// static meshes and BSP nodes 236 qwords from 550 (their patches take at
// most 6 + 4 x 32 + 48 and 50 + 5 x 32 qwords); skinned patches, which may
// take 7 + 4 x 6 + 5 x 32 + 48 = 239, 239 from 546 (halves 546-784 and
// 785-1023).
enum
{
    VU1_MESH_BUFFER_OFFSET = 236,
    VU1_MESH_BUFFER_BASE = 550,
    VU1_SKINNED_BUFFER_OFFSET = 239,
    VU1_SKINNED_BUFFER_BASE = 546,
};
void SetEnvDoubleBuffer(BYTE* Env, INT Offset, INT Base);

// Turns the texture of the strip and fan templates on (PRIM 0x7C, 0x7D) or
// off (0x6C, 0x6D) for the draws that follow: registers that set no texture
// leave the GS with the last draw's, which a textured template would use.
void SetEnvTextured(BYTE* Env, bool bTextured);
// The same for the BSP block's base pass alone (PRIM 0x5D or 0x4D): its
// light-map passes' template stays textured.
void SetEnvBspBaseTextured(BYTE* Env, bool bTextured);

// Frames both blocks and writes the constants and GS tag templates: the
// strip (PRIM 0x7C, ST, RGBAQ, XYZF2), fan (0x7D) and register-upload (A+D)
// tags; the BSP block's strip and fan (its light-map and base passes' fans)
// use PRIM 0x5D and its untextured template PRIM 0x4D. The projection scale
// starts at 1.
void InitVU1StaticMeshEnv();
