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

// Where the layer lies and its header's fields.
struct FLayerHeader
{
    DWORD Top;
    INT Columns;
    FLOAT OffsetX, OffsetY, OriginU, OriginV;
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

// The vertex at index i of the layer, as the program computes it one at a
// time (for clipping; Layer computes the grid four vertices at once, with
// the same operations in the same order).
FVertex GridVertex(const FEnv& E, const FLayerHeader& L, INT i, bool Heat)
{
    FVertex V;
    const INT r = i / L.Columns, c = i % L.Columns;
    const FLOAT X = L.OffsetX + (FLOAT)c, Y = L.OffsetY + (FLOAT)r;
    const FLOAT Z = (FLOAT)Vu1GetI(L.Top + HEIGHTS + (DWORD)i, 0);
    for (INT j = 0; j < 3; j++)
        V.P[j] = X * E.Matrix[0][j] + Y * E.Matrix[1][j] + Z * E.Matrix[2][j] + E.Matrix[3][j];
    const DWORD Colour = L.Top + COLOURS + (DWORD)i;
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
            const FLOAT T =
                X * E.TexMatrix[0][j] + Y * E.TexMatrix[1][j] + Z * E.TexMatrix[2][j] + E.TexMatrix[3][j];
            V.Tex[j] = (T - (j ? L.OriginV : L.OriginU)) * E.TexScale[j];
        }
    }
    V.Outside = 0;
    for (INT p = 0; p < PLANE_COUNT; p++)
        V.Outside |= (DWORD)!(PlaneDistance(E, p, V.P) <= 0.0f) << p;
    return V;
}

// Four lanes of Saturate: R = F + 0.5 clamped to 0..Max (0 for not a
// number: the maximum with 0 gives its second operand then) and truncated.
// Max 0x0FFFFFFF is 2^28 as a float, which truncates to one above it.
__m128i Saturate4(__m128 F, DWORD Max)
{
    const __m128 R = _mm_add_ps(F, _mm_set1_ps(0.5f));
    const __m128i T = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(R, _mm_setzero_ps()), _mm_set1_ps((FLOAT)Max)));
    if ((DWORD)(FLOAT)Max == Max)
        return T;
    return _mm_add_epi32(T, _mm_cmpeq_epi32(T, _mm_set1_epi32((INT)(DWORD)(FLOAT)Max)));
}

// Four lanes of Clamp01.
__m128 Clamp014(__m128 F)
{
    const __m128 One = _mm_set1_ps(1.0f);
    const __m128 Below = _mm_cmplt_ps(F, One);
    const __m128 Upto = _mm_or_ps(_mm_and_ps(Below, F), _mm_andnot_ps(Below, One));
    return _mm_and_ps(_mm_cmpgt_ps(F, _mm_setzero_ps()), Upto);
}

// The environment and the layer's header, each value in all four lanes.
struct FLanes
{
    __m128 Matrix[4][3], TexMatrix[4][3], Planes[PLANE_COUNT][4];
    __m128 Centre[2], Scale[2], ScaleZ, TexScale[2], Origin[2], FogScale, FogStart;
    __m128 HeatDistance, Cool, HotLessCool, Heat;
    __m128 OffsetX, OffsetY;

    FLanes(const FEnv& E, const FLayerHeader& L)
    {
        for (INT r = 0; r < 4; r++)
            for (INT j = 0; j < 3; j++)
                Matrix[r][j] = _mm_set1_ps(E.Matrix[r][j]), TexMatrix[r][j] = _mm_set1_ps(E.TexMatrix[r][j]);
        for (INT p = 0; p < PLANE_COUNT; p++)
            for (INT f = 0; f < 4; f++)
                Planes[p][f] = _mm_set1_ps(E.Planes[p][f]);
        for (INT j = 0; j < 2; j++)
        {
            Centre[j] = _mm_set1_ps(E.Centre[j]), Scale[j] = _mm_set1_ps(E.Scale[j]);
            TexScale[j] = _mm_set1_ps(E.TexScale[j]);
        }
        Origin[0] = _mm_set1_ps(L.OriginU), Origin[1] = _mm_set1_ps(L.OriginV);
        ScaleZ = _mm_set1_ps(E.ScaleZ), FogScale = _mm_set1_ps(E.FogScale), FogStart = _mm_set1_ps(E.FogStart);
        HeatDistance = _mm_set1_ps(E.HeatDistance), Cool = _mm_set1_ps(E.Cool);
        HotLessCool = _mm_set1_ps(E.Hot - E.Cool), Heat = _mm_set1_ps(E.Heat);
        OffsetX = _mm_set1_ps(L.OffsetX), OffsetY = _mm_set1_ps(L.OffsetY);
    }
};

// A X + B Y + C Z + D, left to right, in four lanes.
__m128 Dot4(__m128 X, __m128 Y, __m128 Z, const __m128& A, const __m128& B, const __m128& C, const __m128& D)
{
    const __m128 S = _mm_add_ps(_mm_mul_ps(X, A), _mm_mul_ps(Y, B));
    return _mm_add_ps(_mm_add_ps(S, _mm_mul_ps(Z, C)), D);
}

// The colour qword at Addr, its four integers saturated to 0..255 (as
// Saturate of their float values gives them).
__m128i ColourWords(DWORD Addr)
{
    const __m128i C = _mm_load_si128((const __m128i*)(Vu1DataMemory() + (Addr & (VU1_DATA_QWORDS - 1)) * 16));
    const __m128i Bytes = _mm_packus_epi16(_mm_packs_epi32(C, C), _mm_setzero_si128());
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(Bytes, _mm_setzero_si128()), _mm_setzero_si128());
}

// Word 0 of the four qwords from Addr as floats (the unsigned integers'
// values).
inline __m128 Heights4(DWORD Addr)
{
    auto At = [Addr](DWORD k) {
        return _mm_load_si128((const __m128i*)(Vu1DataMemory() + ((Addr + k) & (VU1_DATA_QWORDS - 1)) * 16));
    };
    const __m128i V = _mm_unpacklo_epi64(_mm_unpacklo_epi32(At(0), At(1)), _mm_unpacklo_epi32(At(2), At(3)));
    if (__builtin_expect(_mm_movemask_ps(_mm_castsi128_ps(V)) == 0, 1))
        return _mm_cvtepi32_ps(V);
    alignas(16) DWORD H[4];
    _mm_store_si128((__m128i*)H, V);
    return _mm_setr_ps((FLOAT)H[0], (FLOAT)H[1], (FLOAT)H[2], (FLOAT)H[3]);
}

// Column and row of each vertex of a grid of 2 to 9 columns, as floats.
struct FGridPlaces
{
    alignas(16) FLOAT Column[MAX_COLUMNS + 1][MAX_VERTICES + 3], Row[MAX_COLUMNS + 1][MAX_VERTICES + 3];
};
constexpr FGridPlaces MakeGridPlaces()
{
    FGridPlaces G{};
    for (INT Columns = 2; Columns <= MAX_COLUMNS; Columns++)
        for (INT i = 0; i < MAX_VERTICES + 3; i++)
            G.Column[Columns][i] = (FLOAT)(i % Columns), G.Row[Columns][i] = (FLOAT)(i / Columns);
    return G;
}
constexpr FGridPlaces GGridPlaces = MakeGridPlaces();

// The output words (MakeVertex's: ST, RGBAQ, XYZF2) and outside bits of
// vertices i to i + 3 of the grid, column c and row r the first's.
template <bool Heat>
inline void GridVertices4(const FLanes& E, DWORD Top, INT i, const FLOAT* Column, const FLOAT* Row, DWORD Out[4][12],
                   DWORD Outside[4])
{
    const __m128 X = _mm_add_ps(E.OffsetX, _mm_load_ps(Column + i));
    const __m128 Y = _mm_add_ps(E.OffsetY, _mm_load_ps(Row + i));
    const __m128 Z = Heights4(Top + HEIGHTS + (DWORD)i);
    __m128 P[3];
    for (INT j = 0; j < 3; j++)
        P[j] = Dot4(X, Y, Z, E.Matrix[0][j], E.Matrix[1][j], E.Matrix[2][j], E.Matrix[3][j]);

    __m128 Tex[2];
    __m128i Grey = _mm_setzero_si128();
    if constexpr (Heat)
    {
        const __m128 Level = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(P[2], E.HeatDistance));
        const __m128 H = Clamp014(_mm_mul_ps(E.Heat, Clamp014(Level)));
        Grey = Saturate4(_mm_add_ps(E.Cool, _mm_mul_ps(E.HotLessCool, H)), 255);
        Tex[0] = H;
        Tex[1] = _mm_set1_ps(0.5f);
    }
    else
        for (INT j = 0; j < 2; j++)
        {
            const __m128 T = Dot4(X, Y, Z, E.TexMatrix[0][j], E.TexMatrix[1][j], E.TexMatrix[2][j], E.TexMatrix[3][j]);
            Tex[j] = _mm_mul_ps(_mm_sub_ps(T, E.Origin[j]), E.TexScale[j]);
        }

    __m128i Bits = _mm_setzero_si128();
    for (INT p = 0; p < PLANE_COUNT; p++)
    {
        const __m128* A = E.Planes[p];
        const __m128 D = Dot4(P[0], P[1], P[2], A[0], A[1], A[2], A[3]);
        Bits = _mm_or_si128(Bits, _mm_and_si128(_mm_castps_si128(_mm_cmpnle_ps(D, _mm_setzero_ps())),
                                                _mm_set1_epi32(1 << p)));
    }
    _mm_storeu_si128((__m128i*)Outside, Bits);

    const __m128 W = _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(P[2], _mm_set1_ps(1e-6f)));
    __m128 St0 = _mm_mul_ps(Tex[0], W), St1 = _mm_mul_ps(Tex[1], W), St2 = W, St3 = _mm_setzero_ps();
    const __m128 ScreenX = _mm_add_ps(E.Centre[0], _mm_mul_ps(_mm_mul_ps(E.Scale[0], P[0]), W));
    const __m128 ScreenY = _mm_add_ps(E.Centre[1], _mm_mul_ps(_mm_mul_ps(E.Scale[1], P[1]), W));
    const __m128 Fog = _mm_sub_ps(_mm_set1_ps(255.0f), _mm_mul_ps(_mm_sub_ps(P[2], E.FogStart), E.FogScale));
    __m128 Xyz0 = _mm_castsi128_ps(Saturate4(ScreenX, 0xFFFF));
    __m128 Xyz1 = _mm_castsi128_ps(Saturate4(ScreenY, 0xFFFF));
    __m128 Xyz2 = _mm_castsi128_ps(Saturate4(_mm_mul_ps(E.ScaleZ, W), 0x0FFFFFFF));
    __m128 Xyz3 = _mm_castsi128_ps(_mm_slli_epi32(Saturate4(Fog, 255), 4));
    _MM_TRANSPOSE4_PS(St0, St1, St2, St3);
    _MM_TRANSPOSE4_PS(Xyz0, Xyz1, Xyz2, Xyz3);
    const __m128 St[4] = {St0, St1, St2, St3}, Xyz[4] = {Xyz0, Xyz1, Xyz2, Xyz3};
    // In heat vision the grey in place of R, G and B.
    const __m128i Rgb = _mm_setr_epi32(-1, -1, -1, 0);
    const __m128i Greys[4] = {_mm_shuffle_epi32(Grey, 0x00), _mm_shuffle_epi32(Grey, 0x55),
                              _mm_shuffle_epi32(Grey, 0xAA), _mm_shuffle_epi32(Grey, 0xFF)};
    for (INT k = 0; k < 4; k++)
    {
        __m128i Rgba = ColourWords(Top + COLOURS + (DWORD)(i + k));
        if constexpr (Heat)
            Rgba = _mm_or_si128(_mm_andnot_si128(Rgb, Rgba), _mm_and_si128(Rgb, Greys[k]));
        _mm_store_ps((FLOAT*)Out[k], St[k]);
        _mm_store_si128((__m128i*)(Out[k] + 4), Rgba);
        _mm_store_ps((FLOAT*)(Out[k] + 8), Xyz[k]);
    }
}

DWORD Layer(bool Heat)
{
    FEnv E;
    ReadEnv(E);
    FLayerHeader L;
    L.Top = Vu1Itops();
    const INT Rows = (INT)Vu1GetI(L.Top + HEADER, 0);
    L.Columns = (INT)Vu1GetI(L.Top + HEADER + 1, 2);
    if (Rows < 2 || L.Columns < 2 || L.Columns > MAX_COLUMNS || Rows * L.Columns > MAX_VERTICES)
        return ENTRY_LAYER;
    const INT Columns = L.Columns;
    L.OffsetX = Vu1GetF(L.Top + HEADER + 1, 0), L.OffsetY = Vu1GetF(L.Top + HEADER + 1, 1);
    L.OriginU = Vu1GetF(L.Top + HEADER + 2, 0), L.OriginV = Vu1GetF(L.Top + HEADER + 2, 1);

    // Every vertex once, four at a time (those past the grid are never
    // read): its output words and outside bits.
    alignas(16) DWORD Out[MAX_VERTICES + 3][12];
    alignas(16) DWORD Outside[MAX_VERTICES + 3];
    {
        const FLOAT* const Column = GGridPlaces.Column[Columns];
        const FLOAT* const Row = GGridPlaces.Row[Columns];
        const FLanes Lanes(E, L);
        for (INT i = 0; i < Rows * Columns; i += 4)
            if (Heat)
                GridVertices4<true>(Lanes, L.Top, i, Column, Row, Out + i, Outside + i);
            else
                GridVertices4<false>(Lanes, L.Top, i, Column, Row, Out + i, Outside + i);
    }
    // Whether any vertex of a row lies outside a plane.
    bool RowOutside[MAX_VERTICES];
    for (INT r = 0; r < Rows; r++)
    {
        DWORD Any = 0;
        for (INT c = 0; c < Columns; c++)
            Any |= Outside[r * Columns + c];
        RowOutside[r] = Any != 0;
    }

    // The header's strip word (its length, within the row's vertices, and
    // EOP) in place of the template's NLOOP: sectors of one layer differ.
    const DWORD Word = Vu1GetI(L.Top + HEADER, 2);
    const DWORD Length = (Word & 0x7FFF) < 2 * (DWORD)Columns ? Word & 0x7FFF : 2 * (DWORD)Columns;
    BYTE* const Strip = Vu1DataMemory() + (STRIP_OUT + 1) * 16;
    for (INT r = 0; r + 1 < Rows; r++)
    {
        Vu1SetQ(STRIP_OUT, (E.StripTag[0] & ~0xFFFFu) | (Word & 0x8000) | Length, E.StripTag[1], E.StripTag[2],
                E.StripTag[3]);
        const DWORD* const Row[2] = {Out[r * Columns], Out[(r + 1) * Columns]};
        if (!RowOutside[r] && !RowOutside[r + 1])
        {
            // Both rows wholly inside: every triangle kicked.
            __m128i* To = (__m128i*)Strip;
            for (DWORD k = 0; k < Length; k++, To += 3)
            {
                const __m128i* From = (const __m128i*)(Row[k & 1] + 12 * (k / 2));
                const __m128i A = _mm_load_si128(From), B = _mm_load_si128(From + 1), C = _mm_load_si128(From + 2);
                _mm_store_si128(To, A), _mm_store_si128(To + 1, B), _mm_store_si128(To + 2, C);
            }
            Vu1XgKick(STRIP_OUT);
            continue;
        }
        INT Clipped[2 * MAX_COLUMNS], ClippedCount = 0;
        DWORD Before = 0, Last = 0;
        for (INT k = 0; (DWORD)k < Length; k++)
        {
            const INT i = (r + (k & 1)) * Columns + k / 2;
            const DWORD Now = Outside[i];
            bool NoKick = false;
            if (k >= 2 && (Before | Last | Now))
            {
                NoKick = true;
                if (!(Before & Last & Now))
                    Clipped[ClippedCount++] = k;
            }
            Before = Last, Last = Now;
            BYTE* const To = Strip + 48 * k;
            std::memcpy(To, Out[i], 48);
            if (NoKick)
                To[45] |= 0x80;
        }
        Vu1XgKick(STRIP_OUT);
        for (INT n = 0; n < ClippedCount; n++)
        {
            // Strip vertex k is grid vertex (r + (k & 1)) x columns + k / 2.
            const INT k = Clipped[n];
            auto At = [&](INT K) { return GridVertex(E, L, (r + (K & 1)) * Columns + K / 2, Heat); };
            SendClipped(E, At(k - 2), At(k - 1), At(k));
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
