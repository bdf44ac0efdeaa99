/*
 * Builds the constant blocks for VU1 mesh and BSP drawing in memory and patches single fields in
 * them afterwards. InitVU1StaticMeshEnv has to run before the texture switches, because
 * SetTagTextured only changes one bit of a tag that is already there.
 */
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"

#include <cstring>

#include "ps2render/XnPS2Dma.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"

namespace
{
// A PACKED GIF tag template: NLOOP 0 (the program sets it), EOP, PRIM set
// from the tag, NReg registers.
void PutGifTemplate(BYTE* At, DWORD Prim, DWORD NReg, QWORD Regs)
{
    // The GS takes the register list from its lowest nibble up, so 0x412 reads 2, 1, 4: ST, RGBAQ,
    // XYZF2.
    const QWORD Tag = (QWORD)1 << 15 | (QWORD)1 << 46 | (QWORD)Prim << 47 | (QWORD)NReg << 60;
    PutQword(At, Tag, Regs);
}
} // namespace

void SetEnvDoubleBuffer(BYTE* Env, INT Offset, INT Base)
{
    // OFFSET, BASE, then the program from its start.
    PutQword(Env + ENV_LAST_QWORD, VifCodes(0x02000000u + (DWORD)Offset, 0x03000000u + (DWORD)Base),
             VifCodes(0x15000000u, 0));
}

namespace
{
void SetTagTextured(BYTE* Env, INT Offset, bool bTextured)
{
    // TME, bit 4 of PRIM, which the tag holds from bit 47.
    constexpr QWORD TextureBit = (QWORD)0x10 << 47;
    QWORD Tag;
    std::memcpy(&Tag, Env + Offset, 8);
    // Only the tag's low 8 bytes are read and written back, so the register list in the upper 8
    // stays as it was.
    Tag = bTextured ? Tag | TextureBit : Tag & ~TextureBit;
    std::memcpy(Env + Offset, &Tag, 8);
}
} // namespace

void SetEnvTextured(BYTE* Env, bool bTextured)
{
    SetTagTextured(Env, ENV_STRIP_TAG, bTextured);
    SetTagTextured(Env, ENV_FAN_TAG, bTextured);
}

void SetEnvBspBaseTextured(BYTE* Env, bool bTextured)
{
    SetTagTextured(Env, ENV_BSP_BASE_TAG, bTextured);
}

void InitVU1StaticMeshEnv()
{
    BYTE* const Env = VU1StaticMeshEnv;
    // Neither count includes the tag itself, and the unpack also leaves out the last qword, which
    // holds VIF codes instead of data. FLUSHA waits for the running program and its transfers to
    // end before the constants are overwritten.
    PutQword(Env, DmaTag(DMATAG_CNT, VU1_STATIC_MESH_ENV_BYTES / 16 - 1),
             VifCodes(VIFCODE_FLUSHA, VifUnpack(3, 0, VU1_STATIC_MESH_ENV_BYTES / 16 - 2, 0, false)));
    SetEnvInt(Env, 0x12C, 0);
    SetEnvFloat(Env, 0x13C, 1.0f);
    PutGifTemplate(Env + ENV_STRIP_TAG, 0x7C, 3, 0x412);
    PutGifTemplate(Env + ENV_FAN_TAG, 0x7D, 3, 0x412);
    PutGifTemplate(Env + ENV_REGS_TAG, 0x7D, 1, 0xE);
    SetEnvFloat(Env, ENV_PROJECTION, 1.0f);
    SetEnvDoubleBuffer(Env, VU1_MESH_BUFFER_OFFSET, VU1_MESH_BUFFER_BASE);

    // The copy comes after the shared fields are filled and before the BSP tags, which it would
    // otherwise overwrite.
    std::memcpy(VU1BSPEnv, VU1StaticMeshEnv, VU1_BSP_ENV_BYTES);
    PutGifTemplate(VU1BSPEnv + ENV_STRIP_TAG, 0x5D, 3, 0x412);
    PutGifTemplate(VU1BSPEnv + ENV_FAN_TAG, 0x5D, 3, 0x412);
    PutGifTemplate(VU1BSPEnv + ENV_BSP_UNTEXTURED_TAG, 0x4D, 3, 0x412);
}
