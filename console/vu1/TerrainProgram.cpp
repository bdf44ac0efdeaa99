// The terrain programs (ids 1 and 7: in heat vision). The environment lies at
// data 0-19 (the terrain block's fields: byte offset B at B / 16 - 1): the
// local-to-camera rows (0-3), the texture matrix rows (4-7) or in heat vision
// the heat parameters, the screen centre in 1/16 pixel (8), 16 x the
// projection scale twice and the depth scale (9), the texture scales (10),
// the strip template (11), the fan template (12), five camera-space planes
// (14-18; inside: a x + b y + c z + d <= 0) and the fog scale and start
// (19). Entry 0 answers the layer entry, 20.
//
// A sector layer lies at the top VIF1 hands over: its header (rows, 0, the
// strip length, -; offset x, offset y as floats, columns, layers; the
// texture origin u, v as floats), one height a qword from 3 (an integer in
// word 0) and one colour a qword from 84 (R, G, B and the layer's alpha as
// integers). Vertex (column c, row r), index r x columns + c, stands at
// (offset x + c, offset y + r, height) in the terrain's local space. Its
// texture coordinates are that position by the texture matrix minus the
// origin, times the texture scales; in heat vision the heat table is read at
// (h, 0.5) and the colour is the grey cool + (hot - cool) h with the
// vertex's alpha, h = the heat (0x70) x max(0, 1 - z / the distance (0x50))
// limited to 0..1, cool and hot at 0x64 and 0x74. Each grid row is one
// strip of 2 x columns vertices, (c, r) then (c, r + 1) for c from 0, with
// the strip template, its NLOOP and EOP the header's strip word (at most 2 x
// columns: the template's NLOOP is the set-up sector's); each vertex is sent as
// ST (by 1 / z, Q = 1 / z), RGBAQ and XYZF2 (X, Y = centre + 16 scale x / z,
// Z = depth scale / z, the fog byte 255 - (z - start) x scale limited to
// 0..255). A triangle outside one plane is not kicked; one crossing planes
// is not kicked in the strip but clipped and sent as a fan with the fan
// template.
#include "console/Fatal.h"

#include <cstring>
#include "console/vu1/Vu1Programs.h"

namespace
{
namespace TerrainProgram
{
enum
{
    ENTRY_START = 0,
    ENTRY_LAYER = 20,
    MATRIX = 0,
    TEXTURE_MATRIX = 4,
    HEAT_DISTANCE = 4,
    HEAT_COOL = 5,
    HEAT_LEVEL = 6,
    CENTRE = 8,
    SCALE = 9,
    TEXTURE_SCALE = 10,
    STRIP_TAG = 11,
    FAN_TAG = 12,
    PLANES = 14,
    FOG = 19,
    // In the layer.
    HEADER = 0,
    HEIGHTS = 3,
    COLOURS = 84,
    MAX_COLUMNS = 9,
    MAX_VERTICES = 81,
    PLANE_COUNT = 5,
    // Where the packets are built, below the layers' buffers (232 on).
    STRIP_OUT = 20,
    FAN_OUT = 80,
};

struct FVertex
{
    FLOAT P[3];
    FLOAT Tex[2];
    FLOAT Col[4];
    DWORD Outside;
};

struct FEnv
{
    FLOAT Matrix[4][3], TexMatrix[4][3];
    FLOAT Centre[2], Scale[2], ScaleZ, TexScale[2];
    FLOAT Planes[PLANE_COUNT][4];
    FLOAT FogScale, FogStart;
    FLOAT HeatDistance, Cool, Heat, Hot;
    DWORD StripTag[4], FanTag[4];
};

DWORD Bits(FLOAT F)
{
    DWORD B;
    __builtin_memcpy(&B, &F, 4);
    return B;
}

// Rounded to the nearest integer within 0..Max (0 for not a number), by
// selects rather than branches.
DWORD Saturate(FLOAT F, DWORD Max)
{
    const FLOAT R = F + 0.5f;
    const FLOAT In = R >= 1.0f ? (R < (FLOAT)Max ? R : 0.0f) : 0.0f;
    const DWORD T = (DWORD)_mm_cvttss_si32(_mm_set_ss(In));
    return R >= (FLOAT)Max ? Max : T;
}

FLOAT Clamp01(FLOAT F)
{
    return F > 0.0f ? (F < 1.0f ? F : 1.0f) : 0.0f;
}

void ReadEnv(FEnv& E)
{
    for (INT r = 0; r < 4; r++)
        for (INT j = 0; j < 3; j++)
        {
            E.Matrix[r][j] = Vu1GetF(MATRIX + (DWORD)r, j);
            E.TexMatrix[r][j] = Vu1GetF(TEXTURE_MATRIX + (DWORD)r, j);
        }
    E.Centre[0] = Vu1GetF(CENTRE, 0), E.Centre[1] = Vu1GetF(CENTRE, 1);
    E.Scale[0] = Vu1GetF(SCALE, 0), E.Scale[1] = Vu1GetF(SCALE, 1), E.ScaleZ = Vu1GetF(SCALE, 2);
    E.TexScale[0] = Vu1GetF(TEXTURE_SCALE, 0), E.TexScale[1] = Vu1GetF(TEXTURE_SCALE, 1);
    for (INT p = 0; p < PLANE_COUNT; p++)
        for (INT f = 0; f < 4; f++)
            E.Planes[p][f] = Vu1GetF(PLANES + (DWORD)p, f);
    E.FogScale = Vu1GetF(FOG, 0), E.FogStart = Vu1GetF(FOG, 1);
    E.HeatDistance = Vu1GetF(HEAT_DISTANCE, 0);
    E.Cool = Vu1GetF(HEAT_COOL, 1);
    E.Heat = Vu1GetF(HEAT_LEVEL, 0), E.Hot = Vu1GetF(HEAT_LEVEL, 1);
    for (INT f = 0; f < 4; f++)
        E.StripTag[f] = Vu1GetI(STRIP_TAG, f), E.FanTag[f] = Vu1GetI(FAN_TAG, f);
}

FLOAT PlaneDistance(const FEnv& E, INT Plane, const FLOAT P[3])
{
    const FLOAT* A = E.Planes[Plane];
    return A[0] * P[0] + A[1] * P[1] + A[2] * P[2] + A[3];
}

// ST, RGBAQ and XYZF2 of a vertex as 12 words.
void MakeVertex(const FEnv& E, const FVertex& V, DWORD Out[12])
{
    const FLOAT W = 1.0f / (V.P[2] > 1e-6f ? V.P[2] : 1e-6f);
    Out[0] = Bits(V.Tex[0] * W), Out[1] = Bits(V.Tex[1] * W), Out[2] = Bits(W), Out[3] = 0;
    Out[4] = Saturate(V.Col[0], 255), Out[5] = Saturate(V.Col[1], 255), Out[6] = Saturate(V.Col[2], 255);
    Out[7] = Saturate(V.Col[3], 255);
    Out[8] = Saturate(E.Centre[0] + E.Scale[0] * V.P[0] * W, 0xFFFF);
    Out[9] = Saturate(E.Centre[1] + E.Scale[1] * V.P[1] * W, 0xFFFF);
    Out[10] = Saturate(E.ScaleZ * W, 0x0FFFFFFF);
    Out[11] = Saturate(255.0f - (V.P[2] - E.FogStart) * E.FogScale, 255) << 4;
}

// The same at Addr.
void PutVertex(const FEnv& E, DWORD Addr, const FVertex& V, DWORD)
{
    DWORD Q[12];
    MakeVertex(E, V, Q);
    for (INT q = 0; q < 3; q++)
        Vu1SetQ(Addr + (DWORD)q, Q[4 * q], Q[4 * q + 1], Q[4 * q + 2], Q[4 * q + 3]);
}

FVertex Lerp(const FVertex& A, const FVertex& B, FLOAT T)
{
    FVertex R;
    for (INT i = 0; i < 3; i++)
        R.P[i] = A.P[i] + (B.P[i] - A.P[i]) * T;
    for (INT i = 0; i < 2; i++)
        R.Tex[i] = A.Tex[i] + (B.Tex[i] - A.Tex[i]) * T;
    for (INT i = 0; i < 4; i++)
        R.Col[i] = A.Col[i] + (B.Col[i] - A.Col[i]) * T;
    R.Outside = 0;
    return R;
}

// The triangle clipped to the planes it crosses, sent as a fan.
void SendClipped(const FEnv& E, const FVertex& A, const FVertex& B, const FVertex& C)
{
    FVertex Poly[3 + PLANE_COUNT], Next[3 + PLANE_COUNT];
    Poly[0] = A, Poly[1] = B, Poly[2] = C;
    INT Count = 3;
    const DWORD Crossed = A.Outside | B.Outside | C.Outside;
    for (INT p = 0; p < PLANE_COUNT && Count >= 3; p++)
    {
        if (!(Crossed >> p & 1))
            continue;
        INT N = 0;
        for (INT i = 0; i < Count && N < 3 + PLANE_COUNT; i++)
        {
            const FVertex& From = Poly[i];
            const FVertex& To = Poly[(i + 1) % Count];
            const FLOAT Df = PlaneDistance(E, p, From.P), Dt = PlaneDistance(E, p, To.P);
            if (Df <= 0.0f)
                Next[N++] = From;
            if ((Df <= 0.0f) != (Dt <= 0.0f) && N < 3 + PLANE_COUNT)
                Next[N++] = Lerp(From, To, Df / (Df - Dt));
        }
        Count = N;
        for (INT i = 0; i < Count; i++)
            Poly[i] = Next[i];
    }
    if (Count < 3)
        return;
    Vu1SetQ(FAN_OUT, (E.FanTag[0] & ~0xFFFFu) | 0x8000u | (DWORD)Count, E.FanTag[1], E.FanTag[2], E.FanTag[3]);
    for (INT i = 0; i < Count; i++)
        PutVertex(E, FAN_OUT + 1 + 3 * (DWORD)i, Poly[i], 0);
    Vu1XgKick(FAN_OUT);
}

DWORD Layer(bool Heat)
{
    FEnv E;
    ReadEnv(E);
    const DWORD Top = Vu1Itops();
    const INT Rows = (INT)Vu1GetI(Top + HEADER, 0);
    const INT Columns = (INT)Vu1GetI(Top + HEADER + 1, 2);
    if (Rows < 2 || Columns < 2 || Columns > MAX_COLUMNS || Rows * Columns > MAX_VERTICES)
        return ENTRY_LAYER;
    const FLOAT OffsetX = Vu1GetF(Top + HEADER + 1, 0), OffsetY = Vu1GetF(Top + HEADER + 1, 1);
    const FLOAT OriginU = Vu1GetF(Top + HEADER + 2, 0), OriginV = Vu1GetF(Top + HEADER + 2, 1);

    // Every vertex once, with its output words.
    FVertex Grid[MAX_VERTICES];
    DWORD Out[MAX_VERTICES][12];
    for (INT r = 0; r < Rows; r++)
        for (INT c = 0; c < Columns; c++)
        {
            const INT i = r * Columns + c;
            FVertex& V = Grid[i];
            const FLOAT X = OffsetX + (FLOAT)c, Y = OffsetY + (FLOAT)r;
            const FLOAT Z = (FLOAT)Vu1GetI(Top + HEIGHTS + (DWORD)i, 0);
            for (INT j = 0; j < 3; j++)
                V.P[j] = X * E.Matrix[0][j] + Y * E.Matrix[1][j] + Z * E.Matrix[2][j] + E.Matrix[3][j];
            const DWORD Colour = Top + COLOURS + (DWORD)i;
            V.Col[3] = (FLOAT)(INT)Vu1GetI(Colour, 3);
            if (Heat)
            {
                const FLOAT H = Clamp01(E.Heat * Clamp01(1.0f - V.P[2] / E.HeatDistance));
                V.Col[0] = V.Col[1] = V.Col[2] = E.Cool + (E.Hot - E.Cool) * H;
                V.Tex[0] = H;
                V.Tex[1] = 0.5f;
            }
            else
            {
                for (INT j = 0; j < 3; j++)
                    V.Col[j] = (FLOAT)(INT)Vu1GetI(Colour, j);
                for (INT j = 0; j < 2; j++)
                {
                    const FLOAT T = X * E.TexMatrix[0][j] + Y * E.TexMatrix[1][j] + Z * E.TexMatrix[2][j] +
                                    E.TexMatrix[3][j];
                    V.Tex[j] = (T - (j ? OriginV : OriginU)) * E.TexScale[j];
                }
            }
            V.Outside = 0;
            for (INT p = 0; p < PLANE_COUNT; p++)
                V.Outside |= (DWORD)!(PlaneDistance(E, p, V.P) <= 0.0f) << p;
            // Its three output qwords once; each strip copies them.
            MakeVertex(E, V, Out[i]);
        }

    // The header's strip word (its length, within the row's vertices, and
    // EOP) in place of the template's NLOOP: sectors of one layer differ.
    const DWORD Word = Vu1GetI(Top + HEADER, 2);
    const DWORD Length = (Word & 0x7FFF) < 2 * (DWORD)Columns ? Word & 0x7FFF : 2 * (DWORD)Columns;
    for (INT r = 0; r + 1 < Rows; r++)
    {
        Vu1SetQ(STRIP_OUT, (E.StripTag[0] & ~0xFFFFu) | (Word & 0x8000) | Length, E.StripTag[1], E.StripTag[2],
                E.StripTag[3]);
        INT Strip[2 * MAX_COLUMNS];
        INT Clipped[2 * MAX_COLUMNS], ClippedCount = 0;
        for (INT k = 0; (DWORD)k < Length; k++)
        {
            const INT i = (r + (k & 1)) * Columns + k / 2;
            Strip[k] = i;
            bool NoKick = false;
            if (k >= 2)
            {
                const FVertex &A = Grid[Strip[k - 2]], &B = Grid[Strip[k - 1]], &C = Grid[i];
                if (A.Outside & B.Outside & C.Outside)
                    NoKick = true;
                else if (A.Outside | B.Outside | C.Outside)
                {
                    NoKick = true;
                    Clipped[ClippedCount++] = k;
                }
            }
            BYTE* const To = Vu1DataMemory() + (STRIP_OUT + 1 + 3 * (DWORD)k) * 16;
            std::memcpy(To, Out[i], 48);
            if (NoKick)
                To[45] |= 0x80;
        }
        Vu1XgKick(STRIP_OUT);
        for (INT n = 0; n < ClippedCount; n++)
        {
            const INT k = Clipped[n];
            SendClipped(E, Grid[Strip[k - 2]], Grid[Strip[k - 1]], Grid[Strip[k]]);
        }
    }
    return ENTRY_LAYER;
}
} // namespace TerrainProgram
} // namespace

namespace
{
DWORD RunTerrain(DWORD Entry, bool Heat, const char* Name)
{
    using namespace TerrainProgram;
    if (Entry == ENTRY_START)
        return ENTRY_LAYER;
    if (Entry != ENTRY_LAYER)
        ConsoleFatalf("VU1 %s program: no entry at instruction %u", Name, Entry);
    return Layer(Heat);
}
} // namespace

DWORD Vu1TerrainProgram(DWORD Entry)
{
    return RunTerrain(Entry, false, "terrain");
}

DWORD Vu1TerrainThermalProgram(DWORD Entry)
{
    return RunTerrain(Entry, true, "heat-vision terrain");
}
