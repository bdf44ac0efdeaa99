// The nine VU1 microprograms, each stored as a finished DMA packet that
// uploads it into VU1 micro memory: one ret tag whose VIF codes are STCYCL
// (CL 4, WL 4) and STMASK, then the mask word, STMOD 0, a NOP and one MPG
// code per 256 instructions (each after a NOP, so that its instructions
// start on a 64-bit boundary), loading the program from micro address 0.
// Only one program is resident at a time; a part that needs another adds
// its packet to the frame's chain with AddStaticData.
//
// The code of a program is the VU1 stand-in's: "VU1P" and the program's id
// in its first instruction, which selects the stand-in's program, then zeros.
#pragma once

#include "core/XnAnsi.h"

// Program ids.
enum EVU1Program
{
    VU1_PROGRAM_STATIC_MESH = 0,
    VU1_PROGRAM_TERRAIN = 1,
    VU1_PROGRAM_PARTICLES = 3,
    VU1_PROGRAM_THERMAL = 5,
    VU1_PROGRAM_GLOW = 6,
    VU1_PROGRAM_TERRAIN_THERMAL = 7,
    VU1_PROGRAM_HELPER = 9,
    VU1_PROGRAM_OCEAN = 10,
    VU1_PROGRAM_SPRITE = 12,
};

struct FVU1ProgramPacket
{
    const BYTE* Packet;
    INT Bytes;
};

extern const FVU1ProgramPacket VU1StaticMeshCode;
extern const FVU1ProgramPacket VU1ThermalCode;
extern const FVU1ProgramPacket VU1GlowCode;
extern const FVU1ProgramPacket VU1TerrainCode;
extern const FVU1ProgramPacket VU1TerrainThermalCode;
extern const FVU1ProgramPacket VU1ParticlesCode;
extern const FVU1ProgramPacket VU1HelperCode;
extern const FVU1ProgramPacket VU1SpriteCode;
extern const FVU1ProgramPacket VU1OceanCode;

// The packet of program Id; null Packet for an id that is none of the nine.
const FVU1ProgramPacket& VU1ProgramPacket(INT Id);
