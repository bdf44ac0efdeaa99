/*
 * Draws particles on VU1 and converts soft-body meshes again. AllocatePS2ParticlePatches frames a
 * run of linked patches in deferred memory; once the run is filled, RenderEmitter queues the GS
 * state, then the constants block, then the patches. VU1ParticlesEnv is shared by successive
 * draws: its viewport fields last until the viewport flag asks for new ones, while each draw
 * rewrites the matrix, primitive and texture fields.
 */
#include "ps2render/geometry/XnPS2Particles.h"

#include <cmath>

#include "console/Gs.h"
#include "console/Vu1ParticlePatch.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "softbody/XnSoftBody.h"

namespace
{
// The patches' double buffer: halves of 506 qwords from 9.
constexpr DWORD ParticleBufferOffset = 506, ParticleBufferBase = 9;

enum
{
    PRIM_PARTICLE_LINE = 1,
    PRIM_PARTICLE_STRIP = 4,
    PRIM_GOURAUD = 0x08,
    PRIM_TEXTURED = 0x10,
    PRIM_FOGGED = 0x20,
    PRIM_BLENDED = 0x40,
};

// ALPHA_1 of the draw styles 0-6 (from 7 on the register is left as it is).
constexpr QWORD StyleAlpha[7] = {0x00, 0x44, 0x00, 0x68 | (QWORD)0x40 << 32, 0x44, 0x62 | (QWORD)0x40 << 32,
                                 0x68 | (QWORD)0x80 << 32};

// Styles 3 and 6 add the source times FIX / 128 to the frame (0x40 is a half, 0x80 the whole) and
// style 5 subtracts half of it. RenderEmitter leaves fog off for them, since fog would mix its own
// colour into what is added or subtracted.
bool AdditiveStyle(INT Style)
{
    return Style == 3 || Style == 5 || Style == 6;
}
} // namespace

namespace
{
// The block's framing and constants (written by each draw: the frame
// state's reset clears the block).
void FrameParticlesEnv()
{
    BYTE* const Env = VU1ParticlesEnv;
    PutQword(Env, DmaTag(DMATAG_CNT, VU1_PARTICLES_ENV_BYTES / 16 - 1),
             VifCodes(VIFCODE_NOP, VifUnpack(3, 0, VU1_PARTICLES_ENV_BYTES / 16 - 2, 0, false)));
    SetEnvInt(Env, 0x68, 0);
    SetEnvFloat(Env, 0x88, 1.0f);
    // OFFSET, BASE, then MSCALF at 0. The halves cover VU1 qwords 9-514 and 515-1020, just past
    // the nine constants.
    PutQword(Env + PARTICLE_ENV_LAST_QWORD,
             VifCodes(0x02000000u + ParticleBufferOffset, 0x03000000u + ParticleBufferBase),
             VifCodes(0x15000000u, 0));
}
} // namespace

BYTE* AllocatePS2ParticlePatches(INT Count, INT VerticesPerItem, FVU1ParticleData* Out)
{
    if (Count <= 0 || VerticesPerItem <= 0)
        return nullptr;
    // Widened before the product so that a large request cannot overflow. 100 items of 4 vertices
    // make 400, and (400 + 63) / 64 gives 7 patches.
    const SQWORD Vertices = (SQWORD)Count * VerticesPerItem;
    const SQWORD Patches = (Vertices + VU1_PARTICLE_PATCH_VERTICES - 1) / VU1_PARTICLE_PATCH_VERTICES;
    // Far more than a block holds (the renderer refuses what it cannot hold).
    if (Patches > DEFERRED_BLOCK_NUM_QWORDS)
        return nullptr;
    FDeferredRenderer& R = CurrentDeferredRenderer();
    BYTE* const First = (BYTE*)R.ReserveSpace((INT)Patches * VU1_PARTICLE_PATCH_BYTES, nullptr);
    if (!First)
        return nullptr;
    BYTE* Patch = First;
    for (INT p = 0; p < (INT)Patches; p++, Patch += VU1_PARTICLE_PATCH_BYTES)
    {
        // The patches lie end to end, so the data of a cnt stops where the next patch's tag
        // starts; the closing ret goes back to the chain that called the run.
        const DWORD Kind = p + 1 == (INT)Patches ? DMATAG_RET : DMATAG_CNT;
        PutQword(Patch, DmaTag(Kind, VU1_PARTICLE_PATCH_QWORDS - 1),
                 VifCodes(VIFCODE_NOP, VifUnpack(3, 0, VU1_PARTICLE_DATA_QWORDS, 0, true)));
        PutQword(Patch + (VU1_PARTICLE_PATCH_QWORDS - 1) * 16, 0, VifCodes(VIFCODE_NOP, VIFCODE_MSCNT));
    }
    if (Out)
        *Out = {(INT)Patches, R.BlockCount() - 1, First};
    return First;
}

void FPSX2RenderInterface::RenderEmitter(FVU1ParticleData* Data, INT Lines, INT Style)
{
    if (HideParticles || !Data || !Data->FirstPatch || Data->NumPatches <= 0)
        return;
    SetTextureRegs(SavedTextureInfo[0], SMMip, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    if (Style >= 0 && Style < 7)
        DmaAddAD(GS_REG_ALPHA_1, StyleAlpha[Style]);
    const _WORD* Override = RenderTargetOverride;
    const QWORD ZBase = Override[0] ? Override[4] : DepthBase;
    const QWORD ZPsm = Override[0] ? Override[5] : DepthPsm;
    // Bit 32 is ZMSK: the particles leave the depth buffer unwritten.
    DmaAddAD(GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | (QWORD)1 << 32);
    FlushDMA(1, 0);

    BYTE* const Env = VU1ParticlesEnv;
    // These fields are computed only while the flag is set, so whatever clears the block must set
    // it again. The factor 16 is the GS's sixteenth of a pixel: W 640, origin 0 and half 320 give
    // 16 x (320 + 1728) = 32768.
    if (ViewportChanged[VIEWPORT_CHANGED_PARTICLES])
    {
        ViewportChanged[VIEWPORT_CHANGED_PARTICLES] = 0;
        const INT W = TargetWidth(), H = TargetHeight();
        SetEnvFloat(Env, PARTICLE_ENV_CENTRE, 16.0f * (ViewOrigin[0] + ViewHalfPlus[0] + (FLOAT)((4096 - W) / 2)));
        SetEnvFloat(Env, PARTICLE_ENV_CENTRE + 4,
                    16.0f * (ViewOrigin[1] + ViewHalfPlus[1] + (FLOAT)((4096 - H) / 2)));
        SetEnvFloat(Env, PARTICLE_ENV_SCALE, 16.0f * ProjectionScale);
        SetEnvFloat(Env, PARTICLE_ENV_SCALE + 4, 16.0f * ProjectionScale);
        SetEnvFloat(Env, PARTICLE_ENV_TEXTURE_SCALE + 12, ProjectionScale);
    }
    FrameParticlesEnv();
    PutMatrix(Env + PARTICLE_ENV_LOCAL_TO_CAMERA, SavedLocalToWorld * SavedWorldToCamera);
    const bool Additive = AdditiveStyle(Style);
    const DWORD Prim = (Lines ? PRIM_PARTICLE_LINE : PRIM_PARTICLE_STRIP) | PRIM_GOURAUD | PRIM_TEXTURED |
                       PRIM_BLENDED | (Additive ? 0 : PRIM_FOGGED);
    // A GIF tag with EOP, PRE and three registers, read from the low nibble up: ST, RGBAQ, XYZF2.
    PutQword(Env + PARTICLE_ENV_TAG, (QWORD)1 << 15 | (QWORD)1 << 46 | (QWORD)Prim << 47 | (QWORD)3 << 60, 0x412);
    SetEnvInt(Env, PARTICLE_ENV_ITEM, Lines ? 3 : 5);
    SetEnvInt(Env, PARTICLE_ENV_ADDITIVE, Additive ? 1 : 0);
    SetEnvFloat(Env, PARTICLE_ENV_TEXTURE_SCALE, UScale);
    SetEnvFloat(Env, PARTICLE_ENV_TEXTURE_SCALE + 4, VScale);
    UseVU1Program(VU1_PROGRAM_PARTICLES);
    FDeferredRenderer& R = CurrentDeferredRenderer();
    // The block has to come before the patches: it sets the double buffer their unpacks are
    // relative to and starts the program their MSCNT continues.
    R.AddUniqueData(Env, VU1_PARTICLES_ENV_BYTES, 0);
    R.AddStaticData(Data->FirstPatch);
}

void PreCachePS2SoftBody(UKvSoftBody* SoftBody)
{
    if (!SoftBody || !SoftBody->PseudoMesh)
        return;
    // Raised for this one call, so that later mesh conversions do not reuse blocks.
    g_bNeedReusePS2Data = 1;
    PreCachePS2StaticMesh(SoftBody->PseudoMesh);
    g_bNeedReusePS2Data = 0;
}
