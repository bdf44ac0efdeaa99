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
    default: return nullptr;
    }
}
