// The VU1 patch: one self-contained run of qwords that the VIF unpacks into
// VU1 data memory and that ends by running the microprogram on it. Static
// meshes, BSP nodes and skeletal meshes are precached into patches.
//
// Layout (qwords; every block is qword-aligned):
//   0       DMA ret tag, QWC = the qwords after it; VIF STCYCL (or FLUSHA for
//           skinned patches) and UNPACK V4-32 of the header's two data
//           qwords and the vertex commands to TOPS+0 on
//   1-2     header words (byte offsets): 16 commands' VU address, 20 past the
//           commands, 24 the vertex records, 28 the strip entries, 32 past
//           them, 36 91; bytes 40-47 the block sizes: positions (N),
//           normals, UVs, colours, vertex commands, GS registers, the vertex
//           count N and the strip-entry count rounded up to 8 (A)
//   3-      the vertex commands, then the GS register qwords
//   then    tag + positions (x, y, z, w = the vertex index; -1 unused),
//           tag + normals (3 signed bytes a vertex), tag + colours (skinned
//           only), tag + UVs (two floats a vertex), tag + strip entries
//           (16-bit, 8 a qword): a block whose size byte is 0 is absent with
//           its tag
//   last    VIF NOP, NOP, NOP, MSCNT
// The accessors find every block from bytes 40-47 alone.
#pragma once

#include "core/XnAnsi.h"

// One 16-byte quadword of VU1 data.
struct alignas(16) FVU1QWdata
{
    DWORD W[4];
};
static_assert(sizeof(FVU1QWdata) == 16);

enum
{
    // VU1 addresses (qwords from TOPS) of a static patch's parts.
    VU1_PATCH_COMMANDS = 2,
    VU1_PATCH_RECORDS = 6,
    VU1_PATCH_STRIDE = 4,
    // The transformed vertex of slot s lies at 339 + 3 s (ST, RGBAQ, XYZF2).
    VU1_OUTPUT_VERTICES = 339,
    VU1_OUTPUT_STRIDE = 3,
    // Bit 15 of a strip entry: no triangle is drawn at the vertex.
    VU1_STRIP_NO_DRAW = 0x8000,
    VU1_PATCH_MAX_VERTICES = 32,
    // The vertex-command codes of a static patch; skinned patches skin
    // first; BSP patches send register slots and draw fans (the BSP codes
    // are told at console/vu1/StaticMeshProgram.cpp).
    VU1_COMMAND_END = 0,
    VU1_COMMAND_TRANSFORM = 2,
    VU1_COMMAND_LIGHT = 4,
    VU1_COMMAND_LIGHTMAP_UVS = 6,
    VU1_COMMAND_SKIN = 10,
    VU1_COMMAND_STRIP = 12,
    VU1_COMMAND_FAN = 14,
    VU1_COMMAND_CLOSING_FAN = 16,
    VU1_COMMAND_REGISTERS = 18,
    // Skinned and BSP records are five qwords.
    VU1_RECORD_STRIDE_5 = 5,
};

// The VIF codes the packets use.
constexpr DWORD VifStcycl(DWORD Wl, DWORD Cl)
{
    return 0x01000000u + (Wl << 8) + Cl;
}
constexpr DWORD VifUnpack(DWORD Vn, DWORD Vl, DWORD Num, DWORD Addr, bool Flg, bool Usn = false, bool Masked = false)
{
    return 0x60000000u | (DWORD)Masked << 28 | Vn << 26 | Vl << 24 | (Num & 0xFF) << 16 | (DWORD)Flg << 15 |
           (DWORD)Usn << 14 | (Addr & 0x3FF);
}
constexpr DWORD VIFCODE_MSCNT = 0x17000000u;

struct FVU1StaticMeshPatch
{
    // The patch is addressed by its first qword; nothing is stored here.
    FVU1StaticMeshPatch() = delete;

    const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(this); }
    BYTE* Bytes() { return reinterpret_cast<BYTE*>(this); }
    BYTE Size(INT Byte) const { return Bytes()[Byte]; }

    INT GetNumVertexCommands() const { return Size(44); }
    INT GetNumGSRegisters() const { return Size(45); }
    INT GetPositionsSize() const { return Size(40); }
    INT GetNormalsSize() const { return Size(41); }
    INT GetUVsSize() const { return Size(42); }
    INT GetColorsSize() const { return Size(43); }
    INT GetVertexCount() const { return Size(46); }
    INT GetStripEntriesSize() const { return Size(47); }

    BYTE* GetGSRegisters() { return Bytes() + 48 + 16 * GetNumVertexCommands(); }
    // The tag before the positions.
    BYTE* GetDMATag2() { return GetGSRegisters() + 16 * GetNumGSRegisters(); }
    BYTE* GetPositions() { return GetDMATag2() + 16; }
    // The qword after the positions: the normals' tag.
    BYTE* GetDMATag3() { return GetPositions() + 16 * GetPositionsSize(); }
    BYTE* GetNormals() { return GetDMATag3() + 16; }
    // The colour tag: after the normals, or after the positions without them.
    BYTE* GetDMATag4() { return GetNormalsSize() ? GetNormals() + 16 * GetNormalsSize() : GetDMATag3(); }
    BYTE* GetColors() { return GetDMATag4() + 16; }
    // The UV tag: after the colours, else where the colour tag would be.
    BYTE* GetDMATag5() { return GetColorsSize() ? GetColors() + 16 * GetColorsSize() : GetDMATag4(); }
    BYTE* GetUVs() { return GetDMATag5() + 16; }
    // The strip entries' tag: after the UVs, else where the UV tag would be.
    BYTE* GetStripTag() { return GetUVsSize() ? GetUVs() + 16 * GetUVsSize() : GetDMATag5(); }
    BYTE* GetStripEntries() { return GetStripTag() + 16; }
    // The last qword (VIF MSCNT): after the strip block when there are
    // entries, else where the strip tag would be.
    BYTE* GetLastQword()
    {
        const INT A = GetStripEntriesSize();
        return A >= 8 ? GetStripEntries() + 16 * (A / 8) : GetStripTag();
    }
    // The QWC of the ret tag.
    INT GetQwc() const { return Bytes()[0] | Bytes()[1] << 8; }
    // The patch that follows this one in a section's block: QWC + 1 qwords
    // on (where GetLastQword's qword ends).
    FVU1StaticMeshPatch* Next() { return reinterpret_cast<FVU1StaticMeshPatch*>(Bytes() + 16 * (GetQwc() + 1)); }
};

// A section's PS2 data: the patch count in the first word of qword 0, the
// patches from qword 1.
inline INT SectionPatchCount(const void* Block)
{
    DWORD Count;
    __builtin_memcpy(&Count, Block, 4);
    return (INT)Count;
}
inline FVU1StaticMeshPatch* SectionFirstPatch(void* Block)
{
    return reinterpret_cast<FVU1StaticMeshPatch*>(static_cast<BYTE*>(Block) + 16);
}
