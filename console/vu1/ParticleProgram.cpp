// The particle program (id 3). The environment lies at data 0-8 (the
// particle block's fields: byte offset B at B / 16 - 1): the local-to-camera
// rows (0-3), the GS tag template (4), the screen centre in 1/16 pixel and
// the item size word (5: 5 sprites, 3 lines), 16 x the projection scale
// twice, the depth scale and the additive flag (6), the texture scales (7),
// the fog scale and start (8). Entry 0 answers the patch entry: 37, or 162
// for lines. A patch (console/Vu1ParticlePatch.h) lies at the top VIF1 hands
// over; its MSCNT draws its count of vertices as items of (size word - 1)
// vertices, each item behind its own copy of the template (NLOOP the item's
// vertices, EOP on the last), per vertex ST (S, T scaled, by 1 / z, Q = 1 /
// z), RGBAQ (the colour as it stands, limited to 255) and XYZF2 (X, Y =
// centre + 16 scale x / z, Z = depth scale / z, the fog byte 255 - (z -
// start) x scale limited to 0..255, 255 with the additive flag). An item
// with a vertex nearer than depth 1 is left out.
#include "console/Fatal.h"
#include "console/Vu1ParticlePatch.h"
#include "console/vu1/Vu1Programs.h"

namespace
{
namespace ParticleProgram
{
enum
{
    ENTRY_START = 0,
    ENTRY_SPRITES = 37,
    ENTRY_LINES = 162,
    MATRIX = 0,
    TEMPLATE = 4,
    CENTRE = 5,
    SCALE = 6,
    TEXTURE_SCALE = 7,
    FOG = 8,
    // The output follows the patch's data in its buffer half.
    OUTPUT = VU1_PARTICLE_DATA_QWORDS,
};

DWORD Bits(FLOAT F)
{
    DWORD B;
    __builtin_memcpy(&B, &F, 4);
    return B;
}

DWORD Saturate(FLOAT F, DWORD Max)
{
    const FLOAT R = F + 0.5f;
    return !(R >= 1.0f) ? 0u : R >= (FLOAT)Max ? Max : (DWORD)(INT)R;
}

DWORD Limit(INT V)
{
    return V < 0 ? 0u : V > 255 ? 255u : (DWORD)V;
}

DWORD Patch()
{
    FLOAT M[4][3];
    for (INT r = 0; r < 4; r++)
        for (INT j = 0; j < 3; j++)
            M[r][j] = Vu1GetF(MATRIX + (DWORD)r, j);
    const FLOAT Cx = Vu1GetF(CENTRE, 0), Cy = Vu1GetF(CENTRE, 1);
    const bool Lines = Vu1GetI(CENTRE, 3) == 3;
    const INT PerItem = Lines ? 2 : 4;
    const FLOAT Sx = Vu1GetF(SCALE, 0), Sy = Vu1GetF(SCALE, 1), ScaleZ = Vu1GetF(SCALE, 2);
    const bool Additive = Vu1GetI(SCALE, 3) == 1;
    const FLOAT Us = Vu1GetF(TEXTURE_SCALE, 0), Vs = Vu1GetF(TEXTURE_SCALE, 1);
    const FLOAT FogScale = Vu1GetF(FOG, 0), FogStart = Vu1GetF(FOG, 1);

    const DWORD Top = Vu1Itops();
    INT Count = (INT)Vu1GetI(Top, 0);
    Count = Count < 0 ? 0 : Count > VU1_PARTICLE_PATCH_VERTICES ? VU1_PARTICLE_PATCH_VERTICES : Count;
    const INT Items = Count / PerItem;
    DWORD Tag[4];
    for (INT f = 0; f < 4; f++)
        Tag[f] = Vu1GetI(TEMPLATE, f);

    DWORD Out = Top + OUTPUT, Last = 0;
    bool Any = false;
    for (INT k = 0; k < Items; k++)
    {
        FLOAT P[4][3];
        bool Near = false;
        for (INT v = 0; v < PerItem; v++)
        {
            const DWORD In = Top + 1 + (DWORD)(VU1_PARTICLE_VERTEX_QWORDS * (k * PerItem + v));
            const FLOAT X = Vu1GetF(In, 0), Y = Vu1GetF(In, 1), Z = Vu1GetF(In, 2);
            for (INT j = 0; j < 3; j++)
                P[v][j] = X * M[0][j] + Y * M[1][j] + Z * M[2][j] + M[3][j];
            Near |= !(P[v][2] >= 1.0f);
        }
        if (Near)
            continue;
        Vu1SetQ(Out, (Tag[0] & ~0xFFFFu) | (DWORD)PerItem, Tag[1], Tag[2], Tag[3]);
        Last = Out;
        Any = true;
        for (INT v = 0; v < PerItem; v++)
        {
            const DWORD In = Top + 1 + (DWORD)(VU1_PARTICLE_VERTEX_QWORDS * (k * PerItem + v));
            const FLOAT W = 1.0f / P[v][2];
            const DWORD At = Out + 1 + 3 * (DWORD)v;
            Vu1SetQ(At, Bits(Vu1GetF(In + 1, 0) * Us * W), Bits(Vu1GetF(In + 1, 1) * Vs * W), Bits(W), 0);
            Vu1SetQ(At + 1, Limit((INT)Vu1GetI(In + 2, 0)), Limit((INT)Vu1GetI(In + 2, 1)),
                    Limit((INT)Vu1GetI(In + 2, 2)), Limit((INT)Vu1GetI(In + 2, 3)));
            const DWORD Fog = Additive ? 255u : Saturate(255.0f - (P[v][2] - FogStart) * FogScale, 255);
            Vu1SetQ(At + 2, Saturate(Cx + Sx * P[v][0] * W, 0xFFFF), Saturate(Cy + Sy * P[v][1] * W, 0xFFFF),
                    Saturate(ScaleZ * W, 0x0FFFFFFF), Fog << 4);
        }
        Out += 1 + 3 * (DWORD)PerItem;
    }
    if (Any)
    {
        Vu1SetI(Last, 0, Vu1GetI(Last, 0) | 0x8000u);
        Vu1XgKick(Top + OUTPUT);
    }
    return Lines ? ENTRY_LINES : ENTRY_SPRITES;
}
} // namespace ParticleProgram
} // namespace

DWORD Vu1ParticleProgram(DWORD Entry)
{
    using namespace ParticleProgram;
    if (Entry == ENTRY_START)
        return Vu1GetI(CENTRE, 3) == 3 ? ENTRY_LINES : ENTRY_SPRITES;
    if (Entry != ENTRY_SPRITES && Entry != ENTRY_LINES)
        ConsoleFatalf("VU1 particle program: no entry at instruction %u", Entry);
    return Patch();
}
