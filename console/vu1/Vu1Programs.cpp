/*
 * Maps a program id to its C++ function. Vu1.cpp asks here only after no host program matched, and
 * a null answer makes it count the call and skip it.
 */
#include "console/vu1/Vu1Programs.h"

FVu1Program Vu1BuiltInProgram(DWORD Id)
{
    switch (Id)
    {
    case VU1_PROGRAM_STATIC_MESH: return Vu1StaticMeshProgram;
    case VU1_PROGRAM_THERMAL: return Vu1ThermalProgram;
    case VU1_PROGRAM_GLOW: return Vu1GlowProgram;
    case VU1_PROGRAM_HELPER: return Vu1HelperProgram;
    case VU1_PROGRAM_SPRITE: return Vu1SpriteProgram;
    case VU1_PROGRAM_TERRAIN: return Vu1TerrainProgram;
    case VU1_PROGRAM_TERRAIN_THERMAL: return Vu1TerrainThermalProgram;
    case VU1_PROGRAM_PARTICLES: return Vu1ParticleProgram;
    case VU1_PROGRAM_OCEAN: return Vu1OceanProgram;
    default: return nullptr;
    }
}
