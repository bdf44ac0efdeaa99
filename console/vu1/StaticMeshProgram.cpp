// The static-mesh programs (ids 0, 5 and 6): one program body, three ways
// of colouring. Static-mesh, skinned and BSP patches run on it.
//
// The environment lies at data 0-48 (the static-mesh block's fields: byte
// offset B at B / 16 - 1), a patch at the top VIF1 hands over. Entry 0 (the
// block's MSCALF) only answers the patch entry 26; each patch's MSCNT runs
// from 26 through its vertex commands (TOPS + header word 0 on, until code
// 0). The header's words give the vertex records (word 2; stride = the
// command's last word: position, normal, colour, UV, then a fifth qword)
// and the strip entries (word 3); BSP patches keep GS registers from TOPS +
// header word 1 (the register area: qword 0 the light-map UV scale).
//   2  transforms the first count slots: camera position = the record's
//      position by the local-to-camera rows; texture coordinates by the pass
//      word (0x28C): 0 the record's UV plus the pans, -1 a sphere map of the
//      camera-space normal, 1 the position by the texture matrix; written as
//      ST (S, T, Q = scaled coordinates / z) and XYZF2 at 339 + 3 slot:
//      X, Y = centre + 16 scale x / z, Z = SCALEZ / z + bias, fog byte
//      255 - (z - start) x scale limited to 0..255;
//   4  colours them (RGBAQ at 340 + 3 slot; below);
//   10 skins them (skinned records of five qwords: position, normal bytes,
//      matrix addresses, UV, weights): position and normal blended by the
//      four weights through the bone matrices at TOPS + each matrix address
//      (four rows; address 0 is no influence), the position written back;
//   12 sends the strip of its count & 0x7FFF entries (bit 15: EOP) with the
//      strip template: each entry copies its output vertex, bit 15 of the
//      entry is the vertex's no-drawing-kick bit. With the clip switch 0 a
//      triangle not wholly inside the planes 0 .. (0x2AC) (the guard band,
//      and the projector planes in a projector pass; inside: a x + b y +
//      c z + d <= 0) is not kicked in the strip but clipped and sent as a fan
//      with the fan template.
// The BSP codes (a node's patch draws its polygon as a fan, once per GS
// pass):
//   18 (18, first, count, 0) sends count & 0x7FFF A+D qwords of the
//      register area from slot first with the register template (0x160);
//   14 draws the count slots as one fan, colouring them first as 4 does
//      unless they are coloured since their 2; a fan crossing a plane is
//      clipped whole. The base pass's fan (before the patch's code 6) takes
//      the fan template (0x150), the light-map passes' fans (after it) the
//      template at 0x140: the device turns the base pass's texture off
//      where its registers set none, while a light map is always sampled;
//   6  takes the qword after it as its operand (which so ends nothing) and
//      turns the count slots' texture coordinates to the light-map UVs (the
//      fifth qword) scaled by the register area's qword 0, for the fans
//      after it;
//   16 draws the closing fan untextured with the template at 0x290: each
//      vertex the fog colour (0x2A0, integers) with alpha (255 - its fog
//      byte) x 128 / 255; a fan with no fog at any vertex is not sent.
//
// Colour (this system's light routine): the record's colour x the instance
// factor (0x17C) + the constant colour (0x18C) + the ambient, plus for the
// static-mesh program each light's term: a directional light its colour x
// max(0, n . l); a point light its colour x max(0, n . l) x (1 - d /
// radius) within its radius (n the vertex normal, l the unit direction to
// the light, d its distance; 1 / radius taken from the record's 2 / radius); each channel limited to 0..255, alpha 128.
// The glow program adds no light terms. The heat-vision program colours by
// heat: facing f = max(0, n . v) (v the view direction at 0x60), fall-off
// g = 1 + (0x7C) z limited to 0..1, heat h = (0x78) + (1 - (0x78)) f g
// limited to 0..1; grey = (0xA4) + ((0xA8) - (0xA4)) h; and the heat table
// is read at (h, 0.5).
#include "console/Fatal.h"
#include "console/vu1/Vu1Programs.h"

#include <cmath>
#include <emmintrin.h>

namespace
{
namespace MeshProgram
{
enum
{
    ENTRY_START = 0,
    ENTRY_PATCH = 26,
    // The environment.
    MATRIX = 0,
    LIGHTS = 4,
    HEAT_VIEW = 5,
    HEAT = 6,
    HEAT_LEVELS = 9,
    FOG = 16,
    CENTRE = 17,
    SCALE = 18,
    STRIP_TAG = 19,
    FAN_TAG = 20,
    REGS_TAG = 21,
    AMBIENT = 22,
    COUNTS = 23,
    PLANES = 24,
    TEXTURE_SCALE = 35,
    TEXTURE_MATRIX = 36,
    UNTEXTURED_TAG = 40,
    FOG_COLOUR = 41,
    LAST_PLANE = 41,
    PAN = 48,
    // Where the program builds its GS packets: strips, a BSP node's fans
    // and register sends from 49, a mesh's clipped triangles from 440 (both
    // below the patches' buffers, which start at 546 or 550).
    STRIP_OUT = 49,
    FAN_OUT = 440,
    OUTPUT = 339,
    MAX_SLOTS = 32,
    MAX_ENTRIES = 96,
    MAX_PLANES = 9,
    MAX_COMMANDS = 16,
    MAX_REGISTERS = 32,
};

enum EColouring
{
    COLOUR_LIT,
    COLOUR_HEAT,
    COLOUR_GLOW,
};

// A vertex the clipper works on: camera position, scaled texture
// coordinates (before the divide by z) and colour.
struct FClipVertex
{
    FLOAT P[3];
    FLOAT Tex[3];
    FLOAT Col[4];
};

// The transformed slots of the patch being run.
struct FSlot
{
    FClipVertex V;
    DWORD Outside; // one bit a plane the vertex is outside
};
FSlot GSlots[MAX_SLOTS];

// The patch being run: its records, whether code 10 skinned its slots (their
// normals are then these), how many slots are coloured since the last
// transform, and whether code 6 turned them to light-map UVs.
struct FPatch
{
    DWORD Top, Records, Stride;
    bool Skinned;
    bool LightmapUVs;
    INT Coloured;
    FLOAT Normals[MAX_SLOTS][3];
};
FPatch GPatch;

// The environment as the patches read it: taken at the start entry, which
// the environment block's MSCALF runs after unpacking it (as the program's
// registers would keep it for the patches that follow).
struct FEnv
{
    FLOAT Matrix[4][3];
    FLOAT Centre[2], Bias, Scale[2], ScaleZ, FogScale, FogStart;
    FLOAT Ambient[3], Factor, Constant;
    INT Directional, Points, Clip, LastPlane, Pass;
    FLOAT Planes[MAX_PLANES][4];
    FLOAT Lights[4][3][3]; // position, direction or (radius, 0, 2 / radius), colour
    FLOAT TexScale[3], TexMatrix[4][3], Pan[2];
    FLOAT HeatView[3], HeatBase, HeatFall, Cool, Hot;
    DWORD StripTag[4], FanTag[4], RegsTag[4], UntexturedTag[4];
    DWORD FogColour[3];
};
FEnv GEnv;

void ReadRows(DWORD Addr, INT Rows, FLOAT (*Out)[3])
{
    for (INT r = 0; r < Rows; r++)
        for (INT j = 0; j < 3; j++)
            Out[r][j] = Vu1GetF(Addr + (DWORD)r, j);
}

INT Clamp(INT V, INT Lo, INT Hi)
{
    return V < Lo ? Lo : V > Hi ? Hi : V;
}

void ReadEnv()
{
    FEnv& E = GEnv;
    ReadRows(MATRIX, 4, E.Matrix);
    E.Centre[0] = Vu1GetF(CENTRE, 0), E.Centre[1] = Vu1GetF(CENTRE, 1), E.Bias = Vu1GetF(CENTRE, 2);
    E.Scale[0] = Vu1GetF(SCALE, 0), E.Scale[1] = Vu1GetF(SCALE, 1), E.ScaleZ = Vu1GetF(SCALE, 2);
    E.FogScale = Vu1GetF(FOG, 0), E.FogStart = Vu1GetF(FOG, 1);
    for (INT c = 0; c < 3; c++)
        E.Ambient[c] = Vu1GetF(AMBIENT, c);
    E.Factor = Vu1GetF(AMBIENT, 3), E.Constant = Vu1GetF(COUNTS, 3);
    E.Directional = Clamp((INT)Vu1GetI(COUNTS, 0), 0, 4);
    E.Points = Clamp((INT)Vu1GetI(COUNTS, 1), 0, 4 - E.Directional);
    E.Clip = Vu1GetI(COUNTS, 2) == 0;
    E.LastPlane = Clamp((INT)Vu1GetI(LAST_PLANE, 3), 0, MAX_PLANES - 1);
    E.Pass = (INT)Vu1GetI(TEXTURE_MATRIX + 3, 3);
    for (INT p = 0; p <= E.LastPlane; p++)
        for (INT f = 0; f < 4; f++)
            E.Planes[p][f] = Vu1GetF(PLANES + (DWORD)p, f);
    for (INT r = 0; r < E.Directional + E.Points; r++)
        ReadRows(LIGHTS + 3 * (DWORD)r, 3, E.Lights[r]);
    for (INT c = 0; c < 3; c++)
        E.TexScale[c] = Vu1GetF(TEXTURE_SCALE, c);
    ReadRows(TEXTURE_MATRIX, 4, E.TexMatrix);
    E.Pan[0] = Vu1GetF(PAN, 0), E.Pan[1] = Vu1GetF(PAN, 1);
    for (INT c = 0; c < 3; c++)
        E.HeatView[c] = Vu1GetF(HEAT_VIEW, c);
    E.HeatBase = Vu1GetF(HEAT, 2), E.HeatFall = Vu1GetF(HEAT, 3);
    E.Cool = Vu1GetF(HEAT_LEVELS, 1), E.Hot = Vu1GetF(HEAT_LEVELS, 2);
    for (INT f = 0; f < 4; f++)
    {
        E.StripTag[f] = Vu1GetI(STRIP_TAG, f), E.FanTag[f] = Vu1GetI(FAN_TAG, f);
        E.RegsTag[f] = Vu1GetI(REGS_TAG, f), E.UntexturedTag[f] = Vu1GetI(UNTEXTURED_TAG, f);
    }
    for (INT c = 0; c < 3; c++)
        E.FogColour[c] = Vu1GetI(FOG_COLOUR, c);
}

DWORD Bits(FLOAT F)
{
    DWORD B;
    __builtin_memcpy(&B, &F, 4);
    return B;
}

// Row vector (x, y, z, 1) by four rows, three columns.
__attribute__((always_inline)) inline void Transform(const FLOAT (&M)[4][3], FLOAT X, FLOAT Y, FLOAT Z, FLOAT Out[3])
{
    for (INT j = 0; j < 3; j++)
        Out[j] = X * M[0][j] + Y * M[1][j] + Z * M[2][j] + M[3][j];
}

// F rounded to the nearest integer and limited to 0..Max (0 for what is not
// a number).
__attribute__((always_inline)) inline DWORD Saturate(FLOAT F, DWORD Max)
{
    const FLOAT R = F + 0.5f;
    return !(R >= 1.0f) ? 0u : R >= (FLOAT)Max ? Max : (DWORD)(INT)R;
}

// The fog byte of a vertex at depth Z: 255 none, 0 all fog.
__attribute__((always_inline)) inline DWORD FogByte(FLOAT Z)
{
    return Saturate(255.0f - (Z - GEnv.FogStart) * GEnv.FogScale, 255);
}

// A vertex's ST qword at Addr (coordinates by 1 / z).
__attribute__((always_inline)) inline void PutST(DWORD Addr, const FClipVertex& V)
{
    const FLOAT W = 1.0f / (V.P[2] > 1e-6f ? V.P[2] : 1e-6f);
    Vu1SetQ(Addr, Bits(V.Tex[0] * W), Bits(V.Tex[1] * W), Bits(V.Tex[2] * W), 0);
}

// A vertex's ST and XYZF2 qwords at Addr and Addr + 2.
__attribute__((always_inline)) inline void PutProjected(DWORD Addr, const FClipVertex& V)
{
    const FEnv& E = GEnv;
    const FLOAT Z = V.P[2] > 1e-6f ? V.P[2] : 1e-6f, W = 1.0f / Z;
    Vu1SetQ(Addr, Bits(V.Tex[0] * W), Bits(V.Tex[1] * W), Bits(V.Tex[2] * W), 0);
    Vu1SetQ(Addr + 2, Saturate(E.Centre[0] + E.Scale[0] * V.P[0] * W, 0xFFFF),
            Saturate(E.Centre[1] + E.Scale[1] * V.P[1] * W, 0xFFFF), Saturate(E.ScaleZ * W + E.Bias, 0x0FFFFFFF),
            FogByte(V.P[2]) << 4);
}

// A vertex's RGBAQ qword at Addr.
__attribute__((always_inline)) inline void PutColour(DWORD Addr, const FLOAT Col[4])
{
    Vu1SetQ(Addr, Saturate(Col[0], 255), Saturate(Col[1], 255), Saturate(Col[2], 255), Saturate(Col[3], 255));
}

// The closing pass's colour of a vertex at depth Z: the fog colour, its
// alpha the fog there (0x80 all fog).
__attribute__((always_inline)) inline DWORD FogAlpha(FLOAT Z)
{
    return ((255 - FogByte(Z)) * 128 + 127) / 255;
}

__attribute__((always_inline)) inline FLOAT PlaneDistance(INT Plane, const FLOAT P[3])
{
    const FLOAT* A = GEnv.Planes[Plane];
    return A[0] * P[0] + A[1] * P[1] + A[2] * P[2] + A[3];
}

// One bit a plane 0 .. Last that P lies outside.
__attribute__((always_inline)) inline DWORD Outcode(const FLOAT P[3], INT Last)
{
    DWORD Outside = 0;
    for (INT p = 0; p <= Last; p++)
        Outside |= (DWORD)!(PlaneDistance(p, P) <= 0.0f) << p;
    return Outside;
}
template <INT Last>
DWORD Outcode(const FLOAT P[3])
{
    return Outcode(P, Last);
}

// N made unit (left as it is when too short to tell).
__attribute__((always_inline)) inline void MakeUnit(FLOAT N[3])
{
    const FLOAT Size2 = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    if (Size2 > 1e-12f)
    {
        const FLOAT Inv = 1.0f / std::sqrt(Size2);
        for (INT i = 0; i < 3; i++)
            N[i] *= Inv;
    }
}

// The unit normal of slot i: the skinned one, else its record's (three
// sign-extended integers, 127 = 1).
__attribute__((always_inline)) inline void Normal(INT Slot, DWORD Rec, FLOAT N[3])
{
    if (GPatch.Skinned)
        for (INT j = 0; j < 3; j++)
            N[j] = GPatch.Normals[Slot][j];
    else
        for (INT j = 0; j < 3; j++)
            N[j] = (FLOAT)(INT)Vu1GetI(Rec + 1, j) * (1.0f / 127.0f);
    MakeUnit(N);
}

// Code 10: each slot's position and normal through its bones' matrices,
// blended by its weights. The normals are blended only when something reads
// them (lights, heat, the environment map).
void SkinSlots(DWORD Records, DWORD Stride, INT Count, EColouring Colouring)
{
    const FEnv& E = GEnv;
    const bool Normals =
        Colouring == COLOUR_HEAT || E.Pass == -1 || (Colouring == COLOUR_LIT && E.Directional + E.Points > 0);
    BYTE* const Memory = Vu1DataMemory();
    const DWORD Top = GPatch.Top;
    for (INT i = 0; i < Count; i++)
    {
        const DWORD Rec = (Records + Stride * (DWORD)i) & (VU1_DATA_QWORDS - 1);
        if (Rec + 5 > VU1_DATA_QWORDS)
            continue;
        BYTE* const R = Memory + Rec * 16;
        DWORD Addr[4];
        FLOAT Weight[4];
        __builtin_memcpy(Addr, R + 32, 16);
        __builtin_memcpy(Weight, R + 64, 16);
        const __m128 P = _mm_loadu_ps((const FLOAT*)R);
        const __m128 Px = _mm_shuffle_ps(P, P, 0x00), Py = _mm_shuffle_ps(P, P, 0x55),
                     Pz = _mm_shuffle_ps(P, P, 0xAA);
        __m128 Pos = _mm_setzero_ps(), Nrm = _mm_setzero_ps();
        __m128 Nx = _mm_setzero_ps(), Ny = Nx, Nz = Nx;
        if (Normals)
        {
            Nx = _mm_set1_ps((FLOAT)(INT)Vu1GetI(Rec + 1, 0));
            Ny = _mm_set1_ps((FLOAT)(INT)Vu1GetI(Rec + 1, 1));
            Nz = _mm_set1_ps((FLOAT)(INT)Vu1GetI(Rec + 1, 2));
        }
        for (INT k = 0; k < 4; k++)
        {
            const DWORD At = (Top + Addr[k]) & (VU1_DATA_QWORDS - 1);
            if (Addr[k] == 0 || At + 4 > VU1_DATA_QWORDS)
                continue;
            const FLOAT* M = (const FLOAT*)(Memory + At * 16);
            const __m128 W = _mm_set1_ps(Weight[k]);
            const __m128 R0 = _mm_load_ps(M), R1 = _mm_load_ps(M + 4), R2 = _mm_load_ps(M + 8);
            const __m128 Bone = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(Px, R0), _mm_mul_ps(Py, R1)), _mm_mul_ps(Pz, R2)),
                _mm_load_ps(M + 12));
            Pos = _mm_add_ps(Pos, _mm_mul_ps(W, Bone));
            if (Normals)
                Nrm = _mm_add_ps(Nrm, _mm_mul_ps(
                                          W, _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, R0), _mm_mul_ps(Ny, R1)),
                                                        _mm_mul_ps(Nz, R2))));
        }
        alignas(16) FLOAT Out[4];
        _mm_store_ps(Out, Pos);
        __builtin_memcpy(R, Out, 12);
        if (Normals)
        {
            _mm_store_ps(Out, Nrm);
            for (INT j = 0; j < 3; j++)
                GPatch.Normals[i][j] = Out[j];
        }
    }
    GPatch.Skinned = true;
}

void TransformSlots(DWORD Records, DWORD Stride, INT Count)
{
    const FEnv& E = GEnv;
    for (INT i = 0; i < Count; i++)
    {
        const DWORD Rec = Records + Stride * (DWORD)i;
        FSlot& S = GSlots[i];
        const FLOAT X = Vu1GetF(Rec, 0), Y = Vu1GetF(Rec, 1), Z = Vu1GetF(Rec, 2);
        Transform(E.Matrix, X, Y, Z, S.V.P);
        FLOAT U, V, Q = 1.0f;
        if (E.Pass == -1)
        {
            // A sphere map of the camera-space normal.
            FLOAT N[3], C[3];
            Normal(i, Rec, N);
            for (INT j = 0; j < 3; j++)
                C[j] = N[0] * E.Matrix[0][j] + N[1] * E.Matrix[1][j] + N[2] * E.Matrix[2][j];
            const FLOAT Size = std::sqrt(C[0] * C[0] + C[1] * C[1] + C[2] * C[2]);
            const FLOAT Inv = Size > 1e-6f ? 1.0f / Size : 0.0f;
            U = 0.5f + 0.5f * C[0] * Inv;
            V = 0.5f + 0.5f * C[1] * Inv;
        }
        else if (E.Pass == 1)
        {
            FLOAT T[3];
            Transform(E.TexMatrix, X, Y, Z, T);
            U = T[0], V = T[1], Q = T[2];
        }
        else
        {
            U = Vu1GetF(Rec + 3, 0) + E.Pan[0];
            V = Vu1GetF(Rec + 3, 1) + E.Pan[1];
        }
        S.V.Tex[0] = U * E.TexScale[0];
        S.V.Tex[1] = V * E.TexScale[1];
        S.V.Tex[2] = Q * E.TexScale[2];
        S.Outside = E.LastPlane == 4   ? Outcode<4>(S.V.P)
                    : E.LastPlane == 8 ? Outcode<8>(S.V.P)
                                       : Outcode(S.V.P, E.LastPlane);
        PutProjected(OUTPUT + 3 * (DWORD)i, S.V);
    }
    GPatch.Coloured = 0;
    GPatch.LightmapUVs = false;
}

// The light terms of a vertex at mesh-local (Px, Py, Pz) with unit normal
// (Nx, Ny, Nz) added to R, G, B. Scalars throughout: the sums stay in
// registers (arrays written a float at a time and read back whole stall).
__attribute__((always_inline)) inline void AddLights(FLOAT Px, FLOAT Py, FLOAT Pz, FLOAT Nx, FLOAT Ny, FLOAT Nz,
                                                     FLOAT& R, FLOAT& G, FLOAT& B)
{
    const FEnv& E = GEnv;
    for (INT r = 0; r < E.Directional + E.Points; r++)
    {
        const FLOAT(&L)[3][3] = E.Lights[r];
        FLOAT Factor;
        if (r < E.Directional)
            Factor = Nx * L[1][0] + Ny * L[1][1] + Nz * L[1][2];
        else
        {
            const FLOAT Tx = L[0][0] - Px, Ty = L[0][1] - Py, Tz = L[0][2] - Pz;
            const FLOAT D = std::sqrt(Tx * Tx + Ty * Ty + Tz * Tz);
            // (radius, 0, 2 / radius): half the last is the reciprocal.
            const FLOAT Radius = L[1][0], InvRadius = 0.5f * L[1][2];
            if (!(Radius > 0.0f && D < Radius))
                continue;
            const FLOAT Facing = D > 1e-6f ? (Nx * Tx + Ny * Ty + Nz * Tz) * (1.0f / D) : 1.0f;
            Factor = (Facing > 0.0f ? Facing : 0.0f) * (1.0f - D * InvRadius);
        }
        if (Factor > 0.0f)
        {
            R += Factor * L[2][0];
            G += Factor * L[2][1];
            B += Factor * L[2][2];
        }
    }
}

void ColourSlots(DWORD Records, DWORD Stride, INT Count, EColouring Colouring)
{
    const FEnv& E = GEnv;
    // One colour for every slot: no record colour, no light.
    if (Colouring != COLOUR_HEAT && E.Factor == 0.0f && (Colouring == COLOUR_GLOW || !(E.Directional + E.Points)))
    {
        FLOAT Col[4];
        for (INT c = 0; c < 3; c++)
        {
            const FLOAT F = E.Constant + E.Ambient[c];
            Col[c] = F < 0.0f ? 0.0f : F > 255.0f ? 255.0f : F;
        }
        Col[3] = 128.0f;
        for (INT i = 0; i < Count; i++)
        {
            __builtin_memcpy(GSlots[i].V.Col, Col, sizeof(Col));
            PutColour(OUTPUT + 3 * (DWORD)i + 1, Col);
        }
        GPatch.Coloured = Count > GPatch.Coloured ? Count : GPatch.Coloured;
        return;
    }
    for (INT i = 0; i < Count; i++)
    {
        const DWORD Rec = Records + Stride * (DWORD)i;
        FSlot& S = GSlots[i];
        // Summed in scalars (in registers): the slot is written once at the end.
        FLOAT R, G, B;
        if (Colouring == COLOUR_HEAT)
        {
            FLOAT N[3];
            Normal(i, Rec, N);
            const FLOAT Facing = N[0] * E.HeatView[0] + N[1] * E.HeatView[1] + N[2] * E.HeatView[2];
            FLOAT Fall = 1.0f + E.HeatFall * S.V.P[2];
            Fall = Fall < 0.0f ? 0.0f : Fall > 1.0f ? 1.0f : Fall;
            FLOAT Heat = E.HeatBase + (1.0f - E.HeatBase) * (Facing > 0.0f ? Facing : 0.0f) * Fall;
            Heat = Heat < 0.0f ? 0.0f : Heat > 1.0f ? 1.0f : Heat;
            R = G = B = E.Cool + (E.Hot - E.Cool) * Heat;
            // The heat table is read by heat across.
            S.V.Tex[0] = Heat * S.V.Tex[2];
            S.V.Tex[1] = 0.5f * S.V.Tex[2];
            PutST(OUTPUT + 3 * (DWORD)i, S.V);
        }
        else
        {
            R = (FLOAT)(INT)Vu1GetI(Rec + 2, 0) * E.Factor + E.Constant + E.Ambient[0];
            G = (FLOAT)(INT)Vu1GetI(Rec + 2, 1) * E.Factor + E.Constant + E.Ambient[1];
            B = (FLOAT)(INT)Vu1GetI(Rec + 2, 2) * E.Factor + E.Constant + E.Ambient[2];
            if (Colouring == COLOUR_LIT && E.Directional + E.Points)
            {
                // The unit normal as Normal makes it, in scalars.
                FLOAT Nx, Ny, Nz;
                if (GPatch.Skinned)
                    Nx = GPatch.Normals[i][0], Ny = GPatch.Normals[i][1], Nz = GPatch.Normals[i][2];
                else
                {
                    Nx = (FLOAT)(INT)Vu1GetI(Rec + 1, 0) * (1.0f / 127.0f);
                    Ny = (FLOAT)(INT)Vu1GetI(Rec + 1, 1) * (1.0f / 127.0f);
                    Nz = (FLOAT)(INT)Vu1GetI(Rec + 1, 2) * (1.0f / 127.0f);
                }
                const FLOAT Size2 = Nx * Nx + Ny * Ny + Nz * Nz;
                if (Size2 > 1e-12f)
                {
                    const FLOAT Inv = 1.0f / std::sqrt(Size2);
                    Nx *= Inv, Ny *= Inv, Nz *= Inv;
                }
                AddLights(Vu1GetF(Rec, 0), Vu1GetF(Rec, 1), Vu1GetF(Rec, 2), Nx, Ny, Nz, R, G, B);
            }
        }
        R = R < 0.0f ? 0.0f : R > 255.0f ? 255.0f : R;
        G = G < 0.0f ? 0.0f : G > 255.0f ? 255.0f : G;
        B = B < 0.0f ? 0.0f : B > 255.0f ? 255.0f : B;
        S.V.Col[0] = R, S.V.Col[1] = G, S.V.Col[2] = B, S.V.Col[3] = 128.0f;
        Vu1SetQ(OUTPUT + 3 * (DWORD)i + 1, Saturate(R, 255), Saturate(G, 255), Saturate(B, 255), 128);
    }
    GPatch.Coloured = Count > GPatch.Coloured ? Count : GPatch.Coloured;
}

FClipVertex Lerp(const FClipVertex& A, const FClipVertex& B, FLOAT T)
{
    FClipVertex R;
    for (INT i = 0; i < 3; i++)
    {
        R.P[i] = A.P[i] + (B.P[i] - A.P[i]) * T;
        R.Tex[i] = A.Tex[i] + (B.Tex[i] - A.Tex[i]) * T;
    }
    for (INT i = 0; i < 4; i++)
        R.Col[i] = A.Col[i] + (B.Col[i] - A.Col[i]) * T;
    return R;
}

// Clips the convex polygon Poly (Count vertices, room for Count + the
// planes) to the planes in Crossed; answers what is left.
INT ClipPolygon(FClipVertex* Poly, INT Count, DWORD Crossed)
{
    FClipVertex Next[MAX_SLOTS + MAX_PLANES];
    const INT Most = Count + MAX_PLANES;
    for (INT p = 0; p <= GEnv.LastPlane && Count >= 3; p++)
    {
        if (!(Crossed >> p & 1))
            continue;
        INT N = 0;
        for (INT i = 0; i < Count && N < Most; i++)
        {
            const FClipVertex& From = Poly[i];
            const FClipVertex& To = Poly[(i + 1) % Count];
            const FLOAT Df = PlaneDistance(p, From.P), Dt = PlaneDistance(p, To.P);
            if (Df <= 0.0f)
                Next[N++] = From;
            if ((Df <= 0.0f) != (Dt <= 0.0f) && N < Most)
                Next[N++] = Lerp(From, To, Df / (Df - Dt));
        }
        Count = N;
        for (INT i = 0; i < Count; i++)
            Poly[i] = Next[i];
    }
    return Count;
}

// Sends the polygon as a fan built at Out with the template Tag; with Fog,
// each vertex takes the closing pass's fog colour.
void SendPolygon(const FClipVertex* Poly, INT Count, DWORD Out, const DWORD* Tag, DWORD Eop, bool Fog)
{
    if (Count < 3)
        return;
    Vu1SetQ(Out, (Tag[0] & ~0xFFFFu) | Eop | (DWORD)Count, Tag[1], Tag[2], Tag[3]);
    for (INT i = 0; i < Count; i++)
    {
        PutProjected(Out + 1 + 3 * (DWORD)i, Poly[i]);
        if (Fog)
            Vu1SetQ(Out + 2 + 3 * (DWORD)i, GEnv.FogColour[0], GEnv.FogColour[1], GEnv.FogColour[2],
                    FogAlpha(Poly[i].P[2]));
        else
            PutColour(Out + 2 + 3 * (DWORD)i, Poly[i].Col);
    }
    Vu1XgKick(Out);
}

// Clips the triangle to the planes it crosses and sends what is left as a
// fan.
void SendClipped(const FSlot& A, const FSlot& B, const FSlot& C)
{
    FClipVertex Poly[3 + MAX_PLANES];
    Poly[0] = A.V, Poly[1] = B.V, Poly[2] = C.V;
    const INT Count = ClipPolygon(Poly, 3, A.Outside | B.Outside | C.Outside);
    SendPolygon(Poly, Count, FAN_OUT, GEnv.FanTag, 0x8000, false);
}

void SendStrip(DWORD Entries, DWORD Word)
{
    const FEnv& E = GEnv;
    INT Count = (INT)(Word & 0x7FFF);
    Count = Count > MAX_ENTRIES ? MAX_ENTRIES : Count;
    Vu1SetQ(STRIP_OUT, (E.StripTag[0] & ~0xFFFFu) | (Word & 0x8000) | (DWORD)Count, E.StripTag[1], E.StripTag[2],
            E.StripTag[3]);
    BYTE* const Memory = Vu1DataMemory();
    INT Slots[MAX_ENTRIES];
    INT Clipped[MAX_ENTRIES];
    INT ClippedCount = 0;
    for (INT k = 0; k < Count; k++)
    {
        const DWORD Entry = Vu1GetI(Entries + (DWORD)k, 0) & 0xFFFF;
        const DWORD From = Entry & 0x7FFF, To = STRIP_OUT + 1 + 3 * (DWORD)k;
        const INT Slot = From >= OUTPUT && (From - OUTPUT) % 3 == 0 && (From - OUTPUT) / 3 < MAX_SLOTS
                             ? (INT)((From - OUTPUT) / 3)
                             : -1;
        Slots[k] = Slot;
        bool NoKick = (Entry & 0x8000) != 0;
        if (E.Clip && k >= 2 && !NoKick)
        {
            const INT A = Slots[k - 2], B = Slots[k - 1];
            if (A < 0 || B < 0 || Slot < 0)
                NoKick = true;
            else if (GSlots[A].Outside | GSlots[B].Outside | GSlots[Slot].Outside)
            {
                NoKick = true;
                Clipped[ClippedCount++] = k;
            }
        }
        // The output vertex's three qwords (wrapping at the end of memory).
        if (From + 3 <= VU1_DATA_QWORDS)
            __builtin_memcpy(Memory + To * 16, Memory + From * 16, 48);
        else
            for (DWORD q = 0; q < 3; q++)
                for (INT f = 0; f < 4; f++)
                    Vu1SetI(To + q, f, Vu1GetI(From + q, f));
        Vu1SetI(To + 2, 3, (Vu1GetI(To + 2, 3) & ~0x8000u) | (NoKick ? 0x8000u : 0u));
    }
    Vu1XgKick(STRIP_OUT);
    for (INT i = 0; i < ClippedCount; i++)
    {
        const INT k = Clipped[i];
        SendClipped(GSlots[Slots[k - 2]], GSlots[Slots[k - 1]], GSlots[Slots[k]]);
    }
}

// Codes 14 and 16: the first Count slots as one fan (a BSP node's polygon),
// with the base or light-map passes' template or the closing pass's
// untextured fog.
void SendFan(DWORD Word, bool Fog, EColouring Colouring)
{
    const FEnv& E = GEnv;
    const INT Count = (INT)((Word & 0x7FFF) > (DWORD)MAX_SLOTS ? (DWORD)MAX_SLOTS : (Word & 0x7FFF));
    const DWORD Eop = Word & 0x8000;
    if (Count < 3)
        return;
    if (!Fog && GPatch.Coloured < Count)
        ColourSlots(GPatch.Records, GPatch.Stride, Count, Colouring);
    DWORD Crossed = 0, Near = 255;
    for (INT i = 0; i < Count; i++)
    {
        Crossed |= GSlots[i].Outside;
        const DWORD F = Vu1GetI(OUTPUT + 3 * (DWORD)i + 2, 3) >> 4 & 0xFF;
        Near = F < Near ? F : Near;
    }
    // Without fog at any vertex the closing pass would change nothing.
    if (Fog && Near == 255)
        return;
    const DWORD* Tag = Fog ? E.UntexturedTag : GPatch.LightmapUVs ? E.StripTag : E.FanTag;
    if (E.Clip && Crossed)
    {
        FClipVertex Poly[MAX_SLOTS + MAX_PLANES];
        for (INT i = 0; i < Count; i++)
            Poly[i] = GSlots[i].V;
        SendPolygon(Poly, ClipPolygon(Poly, Count, Crossed), STRIP_OUT, Tag, Eop, Fog);
        return;
    }
    BYTE* const Memory = Vu1DataMemory();
    Vu1SetQ(STRIP_OUT, (Tag[0] & ~0xFFFFu) | Eop | (DWORD)Count, Tag[1], Tag[2], Tag[3]);
    for (INT i = 0; i < Count; i++)
    {
        const DWORD From = OUTPUT + 3 * (DWORD)i, To = STRIP_OUT + 1 + 3 * (DWORD)i;
        __builtin_memcpy(Memory + To * 16, Memory + From * 16, 48);
        if (Fog)
            Vu1SetQ(To + 1, E.FogColour[0], E.FogColour[1], E.FogColour[2], FogAlpha(GSlots[i].V.P[2]));
    }
    Vu1XgKick(STRIP_OUT);
}

// Code 6: the slots' texture coordinates become their light-map UVs (the
// fifth qword of their records), scaled by the register area's qword 0.
void UseLightmapUVs(DWORD Registers, INT Count)
{
    const FLOAT Su = Vu1GetF(Registers, 0), Sv = Vu1GetF(Registers, 1);
    for (INT i = 0; i < Count; i++)
    {
        const DWORD Rec = GPatch.Records + GPatch.Stride * (DWORD)i;
        FSlot& S = GSlots[i];
        S.V.Tex[0] = Vu1GetF(Rec + 4, 0) * Su;
        S.V.Tex[1] = Vu1GetF(Rec + 4, 1) * Sv;
        S.V.Tex[2] = GEnv.TexScale[2];
        PutST(OUTPUT + 3 * (DWORD)i, S.V);
    }
    GPatch.LightmapUVs = true;
}

// Code 18: Count A+D qwords of the register area from slot First.
void SendRegisters(DWORD Registers, DWORD First, DWORD Word)
{
    const FEnv& E = GEnv;
    const DWORD Count = Word & 0x7FFF;
    if (Count == 0 || First + Count > MAX_REGISTERS)
        ConsoleFatalf("VU1 static-mesh program: registers %u to %u are outside the register area", First,
                      First + Count - 1);
    Vu1SetQ(STRIP_OUT, (E.RegsTag[0] & ~0xFFFFu) | (Word & 0x8000) | Count, E.RegsTag[1], E.RegsTag[2],
            E.RegsTag[3]);
    for (DWORD q = 0; q < Count; q++)
        for (INT f = 0; f < 4; f++)
            Vu1SetI(STRIP_OUT + 1 + q, f, Vu1GetI(Registers + First + q, f));
    Vu1XgKick(STRIP_OUT);
}

void RunPatch(EColouring Colouring)
{
    const DWORD Top = Vu1Itops();
    const DWORD Registers = Top + Vu1GetI(Top, 1);
    DWORD At = Top + Vu1GetI(Top, 0);
    GPatch.Top = Top;
    GPatch.Records = Top + Vu1GetI(Top, 2);
    GPatch.Stride = 4;
    GPatch.Skinned = false;
    GPatch.LightmapUVs = false;
    GPatch.Coloured = 0;
    const DWORD Records = GPatch.Records, Entries = Top + Vu1GetI(Top, 3);
    for (INT c = 0; c < MAX_COMMANDS; c++, At++)
    {
        const DWORD Code = Vu1GetI(At, 0), Count = Vu1GetI(At, 2), Stride = Vu1GetI(At, 3);
        const INT Slots = (Count & 0x7FFF) > (DWORD)MAX_SLOTS ? (INT)MAX_SLOTS : (INT)(Count & 0x7FFF);
        if (Code == 2 || Code == 4 || Code == 10)
            GPatch.Stride = Stride;
        switch (Code)
        {
        case 0: return;
        case 2: TransformSlots(Records, Stride, Slots); break;
        case 4: ColourSlots(Records, Stride, Slots, Colouring); break;
        case 6:
            UseLightmapUVs(Registers, Slots);
            At++, c++;
            break;
        case 10: SkinSlots(Records, Stride, Slots, Colouring); break;
        case 12: SendStrip(Entries, Count); break;
        case 14: SendFan(Count, false, Colouring); break;
        case 16: SendFan(Count, true, Colouring); break;
        case 18: SendRegisters(Registers, Vu1GetI(At, 1), Count); break;
        default: ConsoleFatalf("VU1 static-mesh program: no vertex command %u", Code);
        }
    }
    ConsoleFatalf("VU1 static-mesh program: the vertex commands at %u do not end", Top);
}

DWORD Run(DWORD Entry, EColouring Colouring, const char* Name)
{
    switch (Entry)
    {
    case ENTRY_START: ReadEnv(); return ENTRY_PATCH;
    case ENTRY_PATCH: RunPatch(Colouring); return ENTRY_PATCH;
    default: ConsoleFatalf("VU1 %s program: no entry at instruction %u", Name, Entry);
    }
}
} // namespace MeshProgram
} // namespace

DWORD Vu1StaticMeshProgram(DWORD Entry)
{
    return MeshProgram::Run(Entry, MeshProgram::COLOUR_LIT, "static-mesh");
}

DWORD Vu1ThermalProgram(DWORD Entry)
{
    return MeshProgram::Run(Entry, MeshProgram::COLOUR_HEAT, "heat-vision");
}

DWORD Vu1GlowProgram(DWORD Entry)
{
    return MeshProgram::Run(Entry, MeshProgram::COLOUR_GLOW, "glow");
}
