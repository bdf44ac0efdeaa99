/*
 * Fills one environment block for the VU1 ocean program and queues it, with no vertices built on
 * this side. RenderOcean sets the texture registers, switches the program, writes the block's
 * fields, lets a drop fall and steps the ripples through UpdateOceanPattern, which copies the
 * heights into the same block before it is queued. The height and velocity fields and the block
 * are shared, so a frame with two oceans moves the ripples two steps.
 */
#include "ps2render/effects/XnPS2Ocean.h"

#include <cstring>

#include "console/Gs.h"
#include "core/FMalloc.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/vu1/XnVU1Programs.h"

FLOAT* g_pEnvBump0 = nullptr;
FLOAT* g_pEnvBump1 = nullptr;
alignas(16) BYTE VU1OceanEnv[VU1_OCEAN_ENV_BYTES];

namespace
{
// One drop: a random cell takes a random height below the limit (at least
// 5); its velocity stays.
void DropOnOcean(FPSX2RenderInterface& RI, const AEOceanInfo& Ocean)
{
    const INT Column = RI.NextRandom() % OCEAN_GRID;
    const INT Row = RI.NextRandom() % OCEAN_GRID;
    // The limit is cut to a whole number: 12.7 gives heights up to 11, and 3 is raised to 5 and
    // gives heights up to 4. The lower bound also keeps the divisor from being zero.
    const INT Limit = (INT)Ocean.DropHeightLimit;
    g_pEnvBump0[Row * OCEAN_GRID + Column] = (FLOAT)(RI.NextRandom() % (Limit > 5 ? Limit : 5));
}

void PutOceanWords(BYTE* At, DWORD A, DWORD B, DWORD C, DWORD D)
{
    PutWords(At, A, B, C, D);
}
} // namespace

void UpdateOceanPattern(FLOAT TimeStep)
{
    FLOAT* const H = g_pEnvBump0;
    FLOAT* const V = g_pEnvBump1;
    if (!H || !V)
        return;
    // The eight neighbour weights add up to 1, so a level field is not pulled at all. With
    // TimeStep 2, K is 0.1: a lone height of 12 on a zero field changes its own velocity by -1.2,
    // its edge neighbours' by 0.2 and its diagonal ones' by 0.1.
    const FLOAT K = TimeStep / 20.0f;
    for (INT r = 0; r < OCEAN_GRID; r++)
    {
        // Row 0 takes row 27 as its upper neighbour and row 27 takes row 0 as its lower one, so a
        // ripple leaving one side comes back on the other.
        const FLOAT* const Up = H + (r == 0 ? OCEAN_GRID - 1 : r - 1) * OCEAN_GRID;
        const FLOAT* const Mid = H + r * OCEAN_GRID;
        const FLOAT* const Down = H + (r == OCEAN_GRID - 1 ? 0 : r + 1) * OCEAN_GRID;
        FLOAT* const Vel = V + r * OCEAN_GRID;
        for (INT c = 0; c < OCEAN_GRID; c++)
        {
            const INT L = c == 0 ? OCEAN_GRID - 1 : c - 1, R = c == OCEAN_GRID - 1 ? 0 : c + 1;
            const FLOAT Diagonal = Up[L] + Up[R] + Down[L] + Down[R];
            const FLOAT Edge = Up[c] + Down[c] + Mid[L] + Mid[R];
            Vel[c] += K * (Diagonal / 12.0f + Edge / 6.0f - Mid[c]);
        }
    }
    // Moved in a loop of its own, after every velocity is known. Moving a height in the loop above
    // would let later cells read neighbours that are already one step ahead.
    for (INT i = 0; i < OCEAN_CELLS; i++)
        H[i] += V[i];
    // 784 floats take 0xC40 bytes, from 0xE0 up to 0xD20, where the last qword begins. A change of
    // OCEAN_GRID has to move that offset and the block size with it.
    std::memcpy(VU1OceanEnv + OCEAN_ENV_HEIGHTS, H, OCEAN_CELLS * sizeof(FLOAT));
}

void FPSX2RenderInterface::RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode*)
{
    // The heat colour the ocean takes in heat vision.
    static BYTE heat__r = 120, heat__g = 140, heat__b = 255;

    UTexture* const Texture = Ocean->OceanTexture;
    SavedPolyFlags = 2;
    SavedUClamp = SavedVClamp = Texture && Texture->UClampMode == 1;
    SavedTextureInfo[0] = UploadTexture(Texture ? Texture->GetRenderInterface() : nullptr, 2, 0, 0);
    SetTextureRegs(SavedTextureInfo[0], 0, 0x42, 0, dmaPtr, 0, TEXREGS_Immediate);
    FlushDMA(0, 2);
    // Written after SetTextureRegs so that these values stand over any it sets; the low 5 clamps
    // both texture directions.
    DmaAddAD(GS_REG_CLAMP_1, 0x1FC001FC005ull);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    // The switch flushes the registers ahead of the block.
    UseVU1Program(VU1_PROGRAM_OCEAN);

    BYTE* const Env = VU1OceanEnv;
    // The tag does not count its own qword: 3376 / 16 - 1 = 210.
    PutQword(Env, DmaTag(DMATAG_CNT, VU1_OCEAN_ENV_BYTES / 16 - 1), VifCodes(VIFCODE_FLUSHA, 0x6CD10000u));
    PutMatrix(Env + OCEAN_ENV_LOCAL_TO_CAMERA, SavedLocalToWorld * SavedWorldToCamera);
    PutFloat(Env + OCEAN_ENV_SIZES, Ocean->SizeX);
    PutFloat(Env + OCEAN_ENV_SIZES + 4, Ocean->SizeY);
    PutFloat(Env + OCEAN_ENV_SIZES + 8, 0.0f);
    PutFloat(Env + OCEAN_ENV_SIZES + 12, 1.0f);
    PutVector(Env + OCEAN_ENV_CENTRE, Ocean->CircleCentre, 0.0f);
    // Replaces the 0.0 that PutVector has just put in the fourth word, so it must follow it.
    SetEnvInt(Env, OCEAN_ENV_CENTRE + 12, Ocean->bCircular);
    // 20 or less: 64; above, truncated (within 1024, so that a damaged count
    // cannot stall the frame).
    auto Cells = [](FLOAT Count) { return !(Count > 20.0f) ? 64 : Count < 1024.0f ? (INT)Count : 1024; };
    // The negated comparison also sends a count that is not a number to 64. A count of 20.0 gives
    // 64, 20.5 gives 20 and 5000 gives 1024.
    PutOceanWords(Env + OCEAN_ENV_CELLS, (DWORD)Cells(Ocean->CellsX), (DWORD)Cells(Ocean->CellsY), 0, 0);
    PutFloat(Env + OCEAN_ENV_VIEW, ViewHalfPlus[0]);
    PutFloat(Env + OCEAN_ENV_VIEW + 4, ViewHalfPlus[1]);
    PutFloat(Env + OCEAN_ENV_VIEW + 8, ProjectionScale);
    PutFloat(Env + OCEAN_ENV_VIEW + 12, 1.0f);
    PutFloat(Env + OCEAN_ENV_FRAME, 512.0f);
    PutFloat(Env + OCEAN_ENV_FRAME + 4, 512.0f);
    PutFloat(Env + OCEAN_ENV_FRAME + 8, 0.0f);
    PutFloat(Env + OCEAN_ENV_FRAME + 12, 1.0f);

    FColor Colour = Ocean->OceanColor;
    if (bNightVision)
    {
        // Halved here and once more when the colour is stored, so white comes out as 63 in night
        // vision and as 127 without it.
        const BYTE Grey = (BYTE)(INT)((0.3f * Colour.R + 0.59f * Colour.G + 0.11f * Colour.B) / 2.0f);
        Colour = FColor(Grey, Grey, Grey, Colour.A);
    }
    else if (bHeatVision)
        Colour = FColor(heat__r, heat__g, heat__b, Colour.A);
    PutOceanWords(Env + OCEAN_ENV_COLOUR, Colour.R / 2u, Colour.G / 2u, Colour.B / 2u, Colour.A / 2u);
    const FLOAT Tw = Texture ? (FLOAT)Texture->USize : 0.0f, Th = Texture ? (FLOAT)Texture->VSize : 0.0f;
    PutFloat(Env + OCEAN_ENV_TEXTURE, Tw);
    PutFloat(Env + OCEAN_ENV_TEXTURE + 4, Th);
    PutFloat(Env + OCEAN_ENV_TEXTURE + 8, 0.0f);
    PutFloat(Env + OCEAN_ENV_TEXTURE + 12, 1.0f);
    // 0x10B lacks the texture bit of 0x11B, so in heat vision the ocean is drawn in the plain heat
    // colour.
    const QWORD Prim = bHeatVision ? 0x10B : 0x11B;
    PutQword(Env + OCEAN_ENV_FIRST_TAG, 1 | (QWORD)1 << 46 | Prim << 47 | (QWORD)1 << 60, 1);
    PutQword(Env + OCEAN_ENV_TEMPLATE, 0x2000000000008000ull, 0x53);
    PutQword(Env + OCEAN_ENV_LAST_QWORD, VifCodes(0x02000200u, 0x03000000u), VifCodes(0x15000000u, 0));

    // Both fields are allocated together, so testing the first is enough. They start level and at
    // rest, and the first ocean gets this drop besides the usual one below.
    if (!g_pEnvBump0)
    {
        g_pEnvBump0 = (FLOAT*)appMalloc(OCEAN_CELLS * sizeof(FLOAT), "OceanBumpMap0");
        g_pEnvBump1 = (FLOAT*)appMalloc(OCEAN_CELLS * sizeof(FLOAT), "OceanBumpMap1");
        std::memset(g_pEnvBump0, 0, OCEAN_CELLS * sizeof(FLOAT));
        std::memset(g_pEnvBump1, 0, OCEAN_CELLS * sizeof(FLOAT));
        DropOnOcean(*this, *Ocean);
    }
    DropOnOcean(*this, *Ocean);
    // Has to come after the drop and before the block is queued, as it is this call that writes
    // the heights into the block.
    UpdateOceanPattern(Ocean->WaveTimeStep);
    CurrentDeferredRenderer().AddUniqueData(Env, VU1_OCEAN_ENV_BYTES, 0);
}

void PSX2Render_RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->RenderOcean(Ocean, SceneNode);
}
