// The static-mesh programs (ids 0, 5 and 6): one program body, three ways
// of colouring.
//
// The environment lies at data 0-48 (the static-mesh block's fields: byte
// offset B at B / 16 - 1), a patch at the top VIF1 hands over. Entry 0 (the
// block's MSCALF) only answers the patch entry 26; each patch's MSCNT runs
// from 26 through its vertex commands (TOPS+2 on, until code 0):
//   2  transforms the first count slots: camera position = the record's
//      position by the local-to-camera rows; texture coordinates by the pass
//      word (0x28C): 0 the record's UV plus the pans, -1 a sphere map of the
//      camera-space normal, 1 the position by the texture matrix; written as
//      ST (S, T, Q = scaled coordinates / z) and XYZF2 at 339 + 3 slot:
//      X, Y = centre + 16 scale x / z, Z = SCALEZ / z + bias, fog byte
//      255 - (z - start) x scale limited to 0..255;
//   4  colours them (RGBAQ at 340 + 3 slot; below);
//   12 sends the strip of its count & 0x7FFF entries (bit 15: EOP) with the
//      strip template: each entry copies its output vertex, bit 15 of the
//      entry is the vertex's no-drawing-kick bit. With the clip switch 0 a
//      triangle not wholly inside the planes 0 .. (0x2AC) (the guard band,
//      and the projector planes in a projector pass; inside: a x + b y +
//      c z + d <= 0) is not kicked in the strip but clipped and sent as a fan
//      with the fan template.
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
    AMBIENT = 22,
    COUNTS = 23,
    PLANES = 24,
    TEXTURE_SCALE = 35,
    TEXTURE_MATRIX = 36,
    LAST_PLANE = 41,
    PAN = 48,
    // Where the program builds its GS packets.
    STRIP_OUT = 49,
    FAN_OUT = 440,
    OUTPUT = 339,
    MAX_SLOTS = 32,
    MAX_ENTRIES = 96,
    MAX_PLANES = 9,
    MAX_COMMANDS = 16,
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
    DWORD StripTag[4], FanTag[4];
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
        E.StripTag[f] = Vu1GetI(STRIP_TAG, f), E.FanTag[f] = Vu1GetI(FAN_TAG, f);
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

// A vertex's ST and XYZF2 qwords at Addr and Addr + 2.
__attribute__((always_inline)) inline void PutProjected(DWORD Addr, const FClipVertex& V)
{
    const FEnv& E = GEnv;
    const FLOAT Z = V.P[2] > 1e-6f ? V.P[2] : 1e-6f, W = 1.0f / Z;
    const FLOAT Fog = 255.0f - (V.P[2] - E.FogStart) * E.FogScale;
    Vu1SetQ(Addr, Bits(V.Tex[0] * W), Bits(V.Tex[1] * W), Bits(V.Tex[2] * W), 0);
    Vu1SetQ(Addr + 2, Saturate(E.Centre[0] + E.Scale[0] * V.P[0] * W, 0xFFFF),
            Saturate(E.Centre[1] + E.Scale[1] * V.P[1] * W, 0xFFFF), Saturate(E.ScaleZ * W + E.Bias, 0x0FFFFFFF),
            Saturate(Fog, 255) << 4);
}

// A vertex's RGBAQ qword at Addr.
__attribute__((always_inline)) inline void PutColour(DWORD Addr, const FLOAT Col[4])
{
    Vu1SetQ(Addr, Saturate(Col[0], 255), Saturate(Col[1], 255), Saturate(Col[2], 255), Saturate(Col[3], 255));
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

// The normal of record Addr (three sign-extended integers, 127 = 1), unit.
__attribute__((always_inline)) inline void Normal(DWORD Addr, FLOAT N[3])
{
    FLOAT Size2 = 0.0f;
    for (INT i = 0; i < 3; i++)
    {
        N[i] = (FLOAT)(INT)Vu1GetI(Addr, i) * (1.0f / 127.0f);
        Size2 += N[i] * N[i];
    }
    if (Size2 > 1e-12f)
    {
        const FLOAT Inv = 1.0f / std::sqrt(Size2);
        for (INT i = 0; i < 3; i++)
            N[i] *= Inv;
    }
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
            Normal(Rec + 1, N);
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
}

// The light terms of a vertex at mesh-local Position with unit normal N.
void AddLights(const FLOAT Position[3], const FLOAT N[3], FLOAT Col[3])
{
    const FEnv& E = GEnv;
    for (INT r = 0; r < E.Directional + E.Points; r++)
    {
        const FLOAT(&L)[3][3] = E.Lights[r];
        FLOAT Factor;
        if (r < E.Directional)
            Factor = N[0] * L[1][0] + N[1] * L[1][1] + N[2] * L[1][2];
        else
        {
            FLOAT To[3];
            for (INT j = 0; j < 3; j++)
                To[j] = L[0][j] - Position[j];
            const FLOAT D = std::sqrt(To[0] * To[0] + To[1] * To[1] + To[2] * To[2]);
            // (radius, 0, 2 / radius): half the last is the reciprocal.
            const FLOAT Radius = L[1][0], InvRadius = 0.5f * L[1][2];
            if (!(Radius > 0.0f && D < Radius))
                continue;
            const FLOAT Facing = D > 1e-6f ? (N[0] * To[0] + N[1] * To[1] + N[2] * To[2]) * (1.0f / D) : 1.0f;
            Factor = (Facing > 0.0f ? Facing : 0.0f) * (1.0f - D * InvRadius);
        }
        if (Factor > 0.0f)
            for (INT c = 0; c < 3; c++)
                Col[c] += Factor * L[2][c];
    }
}

void ColourSlots(DWORD Records, DWORD Stride, INT Count, EColouring Colouring)
{
    const FEnv& E = GEnv;
    for (INT i = 0; i < Count; i++)
    {
        const DWORD Rec = Records + Stride * (DWORD)i;
        FSlot& S = GSlots[i];
        FLOAT* Col = S.V.Col;
        if (Colouring == COLOUR_HEAT)
        {
            FLOAT N[3];
            Normal(Rec + 1, N);
            const FLOAT Facing = N[0] * E.HeatView[0] + N[1] * E.HeatView[1] + N[2] * E.HeatView[2];
            FLOAT Fall = 1.0f + E.HeatFall * S.V.P[2];
            Fall = Fall < 0.0f ? 0.0f : Fall > 1.0f ? 1.0f : Fall;
            FLOAT Heat = E.HeatBase + (1.0f - E.HeatBase) * (Facing > 0.0f ? Facing : 0.0f) * Fall;
            Heat = Heat < 0.0f ? 0.0f : Heat > 1.0f ? 1.0f : Heat;
            Col[0] = Col[1] = Col[2] = E.Cool + (E.Hot - E.Cool) * Heat;
            // The heat table is read by heat across.
            S.V.Tex[0] = Heat * S.V.Tex[2];
            S.V.Tex[1] = 0.5f * S.V.Tex[2];
            const FLOAT W = 1.0f / (S.V.P[2] > 1e-6f ? S.V.P[2] : 1e-6f);
            Vu1SetQ(OUTPUT + 3 * (DWORD)i, Bits(S.V.Tex[0] * W), Bits(S.V.Tex[1] * W), Bits(S.V.Tex[2] * W), 0);
        }
        else
        {
            for (INT c = 0; c < 3; c++)
                Col[c] = (FLOAT)(INT)Vu1GetI(Rec + 2, c) * E.Factor + E.Constant + E.Ambient[c];
            if (Colouring == COLOUR_LIT && E.Directional + E.Points)
            {
                FLOAT N[3];
                Normal(Rec + 1, N);
                const FLOAT Position[3] = {Vu1GetF(Rec, 0), Vu1GetF(Rec, 1), Vu1GetF(Rec, 2)};
                AddLights(Position, N, Col);
            }
        }
        for (INT c = 0; c < 3; c++)
            Col[c] = Col[c] < 0.0f ? 0.0f : Col[c] > 255.0f ? 255.0f : Col[c];
        Col[3] = 128.0f;
        PutColour(OUTPUT + 3 * (DWORD)i + 1, Col);
    }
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

// Clips the triangle to the planes it crosses and sends what is left as a
// fan.
void SendClipped(const FSlot& A, const FSlot& B, const FSlot& C)
{
    constexpr INT Most = 3 + MAX_PLANES;
    FClipVertex Poly[Most], Next[Most];
    Poly[0] = A.V, Poly[1] = B.V, Poly[2] = C.V;
    INT Count = 3;
    const DWORD Crossed = A.Outside | B.Outside | C.Outside;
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
    if (Count < 3)
        return;
    const DWORD* Tag = GEnv.FanTag;
    Vu1SetQ(FAN_OUT, (Tag[0] & ~0xFFFFu) | 0x8000u | (DWORD)Count, Tag[1], Tag[2], Tag[3]);
    for (INT i = 0; i < Count; i++)
    {
        PutProjected(FAN_OUT + 1 + 3 * (DWORD)i, Poly[i]);
        PutColour(FAN_OUT + 2 + 3 * (DWORD)i, Poly[i].Col);
    }
    Vu1XgKick(FAN_OUT);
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

void RunPatch(EColouring Colouring)
{
    const DWORD Top = Vu1Itops();
    const DWORD Records = Top + Vu1GetI(Top, 2), Entries = Top + Vu1GetI(Top, 3);
    DWORD At = Top + Vu1GetI(Top, 0);
    for (INT c = 0; c < MAX_COMMANDS; c++, At++)
    {
        const DWORD Code = Vu1GetI(At, 0), Count = Vu1GetI(At, 2), Stride = Vu1GetI(At, 3);
        const INT Slots = Count > MAX_SLOTS ? MAX_SLOTS : (INT)Count;
        switch (Code)
        {
        case 0: return;
        case 2: TransformSlots(Records, Stride, Slots); break;
        case 4: ColourSlots(Records, Stride, Slots, Colouring); break;
        case 12: SendStrip(Entries, Count); break;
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
