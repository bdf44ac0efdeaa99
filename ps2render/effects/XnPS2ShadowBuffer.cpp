#include "ps2render/effects/XnPS2ShadowBuffer.h"

#include "console/Gs.h"
#include "console/Kernel.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"

bool ProjectorCastsShadow(const AProjector*)
{
    return false;
}

INT SetShadowBufferTextureRegs(FTexItem*, INT LodK, INT PolyFlags, INT, BYTE*& Packet, ETextureRegsTarget Target)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const bool Immediate = Target == TEXREGS_Immediate;
    BYTE* const Start = Packet;
    BYTE* P = Start;
    auto Put = [&P](DWORD Reg, QWORD Value) {
        PutQword(P, Value, Reg);
        P += 16;
    };
    FlushCache(0);
    const QWORD Page = RI.EffectAreaBase / 32;
    const QWORD ColourWithAlpha = (QWORD)1 << 34;
    Put(GS_REG_MIPTBP1_1, 0x0040000400004000ull);
    if (!ProjectorCastsShadow(SavedProjector))
    {
        Put(GS_REG_TEX0_1, (Page + 70) * 32 | 8 << 14 | 0x0A << 20 | 9 << 26 | (QWORD)8 << 30 | ColourWithAlpha);
        Put(GS_REG_CLAMP_1, 0x3FC007FC005ull);
        Put(GS_REG_TEX1_1, 0x60 | (QWORD)(DWORD)LodK << 32);
        Put(GS_REG_ALPHA_1, 0x3000000068ull);
    }
    else
    {
        Put(GS_REG_TEX0_1, (Page + 70) * 32 | 4 << 14 | 8 << 26 | (QWORD)8 << 30 | ColourWithAlpha);
        Put(GS_REG_CLAMP_1, 0x3FC003FC005ull);
        Put(GS_REG_TEX1_1, 0x60 | (QWORD)(DWORD)LodK << 32);
        Put(GS_REG_ALPHA_1, 0x89);
    }
    Put(GS_REG_TEST_1, 0x5901A);
    const _WORD* Override = RI.RenderTargetOverride;
    const QWORD ZBase = Override[0] ? Override[4] : RI.DepthBase;
    const QWORD ZPsm = Override[0] ? Override[5] : RI.DepthPsm;
    Put(GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | (QWORD)1 << 32);
    Put(GS_REG_DIMX, (PolyFlags & 0x1046) ? 0x0303212103032121ull : 0x1706534206174253ull);
    RI.UScale = RI.VScale = 1.0f;
    if (!Immediate)
        Put(GS_REG_FRAME_1, RI.DrawnBase() | (QWORD)(RI.Width / 64) << 16 | (QWORD)RI.FramePsm << 24);
    // The texture registers are not the cached ones any more.
    ClearTextureRegsCache();
    Packet = P;
    const INT Written = (INT)((P - Start) / 16);
    if (Immediate)
        FlushDMA(1, 0);
    return Written;
}
