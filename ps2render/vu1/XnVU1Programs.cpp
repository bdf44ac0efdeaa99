/*
 * Builds the microprogram upload packets at compile time and finds them by program id. PacketWords
 * fixes the size of each array, BuildPacket fills it with the DMA tag, VIF codes and instruction
 * space, and Of wraps the array as a pointer and a byte count. PacketWords and BuildPacket must
 * agree on the layout, since the size and QWC come from the one and the write positions from the
 * other.
 */
#include "ps2render/vu1/XnVU1Programs.h"

#include <array>

namespace
{
constexpr DWORD VifStcycl44 = 0x01000404;
constexpr DWORD VifStmask = 0x20000000;
constexpr DWORD VifStmod0 = 0x05000000;
constexpr DWORD VifNop = 0;
constexpr DWORD VifMpg = 0x4A000000;

// Words of a packet for Instructions: the tag, 4 words before the first MPG's
// code, 2 before each further one, two words an instruction.
constexpr INT PacketWords(INT Instructions)
{
    // Rounds up: 1050 instructions need 1305 / 256 = 5 MPG codes, hence 4 + 4 + 8 + 2100 = 2116
    // words, or 529 qwords. The total must be a multiple of 4, because BuildPacket divides it by 4
    // for QWC and leftover words would not be transferred.
    const INT Mpgs = (Instructions + 255) / 256;
    return 4 + 4 + (Mpgs - 1) * 2 + Instructions * 2;
}

template <INT Instructions>
constexpr std::array<DWORD, PacketWords(Instructions)> BuildPacket(DWORD Id, DWORD Mask)
{
    std::array<DWORD, PacketWords(Instructions)> P{};
    // ret tag: QWC the qwords after it.
    P[0] = (DWORD)(PacketWords(Instructions) / 4 - 1) | 6u << 28;
    // A ret tag takes its next address from the DMA call stack, so its address word is unused.
    P[1] = 0;
    P[2] = VifStcycl44;
    P[3] = VifStmask;
    INT W = 4;
    P[W++] = Mask;
    P[W++] = VifStmod0;
    for (INT At = 0; At < Instructions; At += 256)
    {
        const INT Num = Instructions - At < 256 ? Instructions - At : 256;
        P[W++] = VifNop;
        // NUM has 8 bits and the VIF reads 0 as 256, so a full run is stored as 0. With 1050
        // instructions the runs start at 0, 256, 512, 768 and 1024, and the last holds 26.
        P[W++] = VifMpg | (DWORD)(Num & 0xFF) << 16 | (DWORD)At;
        if (At == 0)
        {
            // The first instruction names the program.
            P[W] = 'V' | 'U' << 8 | '1' << 16 | (DWORD)'P' << 24;
            P[W + 1] = Id;
        }
        W += Num * 2;
    }
    return P;
}

// The DMA controller reads whole qwords, so each packet must start on a 16-byte boundary.
alignas(16) constexpr auto StaticMesh = BuildPacket<1050>(VU1_PROGRAM_STATIC_MESH, 0xFCFCFCFC);
alignas(16) constexpr auto Thermal = BuildPacket<1098>(VU1_PROGRAM_THERMAL, 0xFCFCFCFC);
alignas(16) constexpr auto Glow = BuildPacket<961>(VU1_PROGRAM_GLOW, 0xFCFCFCFC);
alignas(16) constexpr auto Terrain = BuildPacket<439>(VU1_PROGRAM_TERRAIN, 0x3F3F3F3F);
alignas(16) constexpr auto TerrainThermal = BuildPacket<505>(VU1_PROGRAM_TERRAIN_THERMAL, 0x3F3F3F3F);
alignas(16) constexpr auto Particles = BuildPacket<230>(VU1_PROGRAM_PARTICLES, 0);
alignas(16) constexpr auto Helper = BuildPacket<590>(VU1_PROGRAM_HELPER, 0);
alignas(16) constexpr auto Sprite = BuildPacket<86>(VU1_PROGRAM_SPRITE, 0);
alignas(16) constexpr auto Ocean = BuildPacket<283>(VU1_PROGRAM_OCEAN, 0);

template <class T>
constexpr FVU1ProgramPacket Of(const T& P)
{
    // Keeps a pointer into P without copying, so P must have static storage, as the arrays above
    // do.
    return {reinterpret_cast<const BYTE*>(P.data()), (INT)(P.size() * 4)};
}
} // namespace

const FVU1ProgramPacket VU1StaticMeshCode = Of(StaticMesh);
const FVU1ProgramPacket VU1ThermalCode = Of(Thermal);
const FVU1ProgramPacket VU1GlowCode = Of(Glow);
const FVU1ProgramPacket VU1TerrainCode = Of(Terrain);
const FVU1ProgramPacket VU1TerrainThermalCode = Of(TerrainThermal);
const FVU1ProgramPacket VU1ParticlesCode = Of(Particles);
const FVU1ProgramPacket VU1HelperCode = Of(Helper);
const FVU1ProgramPacket VU1SpriteCode = Of(Sprite);
const FVU1ProgramPacket VU1OceanCode = Of(Ocean);

const FVU1ProgramPacket& VU1ProgramPacket(INT Id)
{
    // Static because the function returns a reference. The ids have gaps (2, 4, 8 and 11), which
    // end here too.
    static const FVU1ProgramPacket None = {nullptr, 0};
    switch (Id)
    {
    case VU1_PROGRAM_STATIC_MESH: return VU1StaticMeshCode;
    case VU1_PROGRAM_TERRAIN: return VU1TerrainCode;
    case VU1_PROGRAM_PARTICLES: return VU1ParticlesCode;
    case VU1_PROGRAM_THERMAL: return VU1ThermalCode;
    case VU1_PROGRAM_GLOW: return VU1GlowCode;
    case VU1_PROGRAM_TERRAIN_THERMAL: return VU1TerrainThermalCode;
    case VU1_PROGRAM_HELPER: return VU1HelperCode;
    case VU1_PROGRAM_OCEAN: return VU1OceanCode;
    case VU1_PROGRAM_SPRITE: return VU1SpriteCode;
    default: return None;
    }
}
