/*
 * Runs the two entries of a VU1 program on the host. One copies an environment to a kept area of
 * data memory; the other transforms a triangle into camera space, clips it and kicks what is left
 * to the GS as a fan. The environment entry has to run first, since the triangle entry reads its
 * matrices, projection and texture scale from the kept area.
 */
#include "console/Fatal.h"
#include "console/vu1/Vu1Programs.h"

#include <cmath>

namespace
{
enum
{
    ENTRY_ENV = 85,
    ENTRY_TRIANGLE = 158,
    END_ENV = 96,
    END_TRIANGLE = 504,
    // The environment kept from entry 85.
    ENV = 200,
    ENV_MATRIX = ENV + 0,
    ENV_PROJECTION = ENV + 4,
    ENV_CENTRE = ENV + 5,
    ENV_INVERSE = ENV + 6,
    ENV_SCALE = ENV + 10,
    // The triangle packet.
    IN_FAN = 1,
    IN_VERTICES = 2,
    FAN_OUT = 300,
    MAX_VERTICES = 3 + 5,
};

// Must stay above zero: the side planes are multiplied through by z, and the projection divides by
// it.
constexpr FLOAT Near = 1.0f;
// The guard band, in pixels of the 4096-pixel primitive space.
constexpr FLOAT GuardMin = 64.0f, GuardMax = 4096.0f - 64.0f;

struct FVertex
{
    FLOAT P[3];     // camera space
    FLOAT C[4];     // colour
    FLOAT U, V;
};

// Row vector In (w = In[3]) times the four rows at Addr.
void Transform(DWORD Addr, const FLOAT In[4], FLOAT Out[4])
{
    for (INT j = 0; j < 4; j++)
        Out[j] = In[0] * Vu1GetF(Addr, j) + In[1] * Vu1GetF(Addr + 1, j) + In[2] * Vu1GetF(Addr + 2, j) +
                 In[3] * Vu1GetF(Addr + 3, j);
}

FVertex Lerp(const FVertex& A, const FVertex& B, FLOAT T)
{
    FVertex R;
    for (INT i = 0; i < 3; i++)
        R.P[i] = A.P[i] + (B.P[i] - A.P[i]) * T;
    for (INT i = 0; i < 4; i++)
        R.C[i] = A.C[i] + (B.C[i] - A.C[i]) * T;
    R.U = A.U + (B.U - A.U) * T;
    R.V = A.V + (B.V - A.V) * T;
    return R;
}

// Keeps the part of the polygon where Plane(v) >= 0 (a linear function of the
// camera-space position).
template <typename FPlane>
INT Clip(const FVertex* In, INT Count, FVertex* Out, FPlane Plane)
{
    // An edge yields up to two vertices, so Out needs room for twice Count. An empty polygon stays
    // empty, as the loop and its modulo never run.
    INT N = 0;
    for (INT i = 0; i < Count; i++)
    {
        const FVertex& A = In[i];
        const FVertex& B = In[(i + 1) % Count];
        const FLOAT Da = Plane(A), Db = Plane(B);
        if (Da >= 0)
            Out[N++] = A;
        // The signs differ here, so the divisor cannot be zero: Da = 1 and Db = -3 give T = 1 / 4,
        // a quarter of the way from A to B.
        if ((Da >= 0) != (Db >= 0))
            Out[N++] = Lerp(A, B, Da / (Da - Db));
    }
    return N;
}

DWORD Saturate16(FLOAT F)
{
    // Rounds to nearest, then clamps to XYZ2's 16-bit range: 100.5 gives 101, -20 gives 0.
    const INT I = Vu1Ftoi0(std::floor(F + 0.5f));
    return (DWORD)(I < 0 ? 0 : I > 0xFFFF ? 0xFFFF : I);
}


DWORD Bits(FLOAT F)
{
    DWORD B;
    __builtin_memcpy(&B, &F, 4);
    return B;
}

void Triangle()
{
    FVertex Poly[MAX_VERTICES * 2], Next[MAX_VERTICES * 2];
    for (INT i = 0; i < 3; i++)
    {
        const DWORD In = IN_VERTICES + (DWORD)i * 3;
        const FLOAT Position[4] = {Vu1GetF(In + 1, 0), Vu1GetF(In + 1, 1), Vu1GetF(In + 1, 2), Vu1GetF(In + 1, 3)};
        FLOAT Screen[4], Camera[4];
        Transform(ENV_MATRIX, Position, Screen);
        Transform(ENV_INVERSE, Screen, Camera);
        FVertex& V = Poly[i];
        for (INT k = 0; k < 3; k++)
            V.P[k] = Camera[k];
        for (INT k = 0; k < 4; k++)
            V.C[k] = (FLOAT)(INT)Vu1GetI(In, k);
        V.U = Vu1GetF(In + 2, 0);
        V.V = Vu1GetF(In + 2, 1);
    }
    const FLOAT Sx = Vu1GetF(ENV_PROJECTION, 0), Sy = Vu1GetF(ENV_PROJECTION, 1), Sz = Vu1GetF(ENV_PROJECTION, 2);
    const FLOAT Cx = Vu1GetF(ENV_CENTRE, 0), Cy = Vu1GetF(ENV_CENTRE, 1), Cz = Vu1GetF(ENV_CENTRE, 2);
    // A convex polygon gains at most a vertex a plane; the cap only guards
    // against positions that are not numbers.
    auto Cap = [](INT Count) { return Count > MAX_VERTICES ? (INT)MAX_VERTICES : Count; };
    // The near plane comes first because the four side tests hold only for z > 0. The passes swap
    // the two arrays, and the fifth leaves its result in Next.
    INT Count = Clip(Poly, 3, Next, [](const FVertex& V) { return V.P[2] - Near; });
    // Projected X = Cx + Sx x / z stays inside the guard band (z > 0 here).
    Count = Clip(Next, Cap(Count), Poly, [&](const FVertex& V) { return Sx * V.P[0] + (Cx - 16.0f * GuardMin) * V.P[2]; });
    // The upper bound is 16 * 4032 = 64512 in sixteenths of a pixel.
    Count = Clip(Poly, Cap(Count), Next, [&](const FVertex& V) { return (16.0f * GuardMax - Cx) * V.P[2] - Sx * V.P[0]; });
    Count = Clip(Next, Cap(Count), Poly, [&](const FVertex& V) { return Sy * V.P[1] + (Cy - 16.0f * GuardMin) * V.P[2]; });
    Count = Cap(Clip(Poly, Cap(Count), Next, [&](const FVertex& V) { return (16.0f * GuardMax - Cy) * V.P[2] - Sy * V.P[1]; }));
    if (Count < 3)
        return;

    // The fan's tag: the template's PRIM, NLOOP the vertex count, registers
    // ST, RGBAQ, XYZ2.
    for (INT f = 0; f < 4; f++)
        Vu1SetI(FAN_OUT, f, Vu1GetI(IN_FAN, f));
    // Bit 15 is EOP and the low 15 bits are NLOOP, so five vertices give 0x8005 there.
    Vu1SetI(FAN_OUT, 0, (Vu1GetI(IN_FAN, 0) & ~0x7FFFu) | (DWORD)Count | 0x8000);
    Vu1SetI(FAN_OUT, 2, 0x512);
    Vu1SetI(FAN_OUT, 3, 0);
    const FLOAT Su = Vu1GetF(ENV_SCALE, 0), Sv = Vu1GetF(ENV_SCALE, 1), Sq = Vu1GetF(ENV_SCALE, 2);
    DWORD At = FAN_OUT + 1;
    for (INT i = 0; i < Count; i++)
    {
        const FVertex& V = Next[i];
        const FLOAT W = 1.0f / V.P[2];
        // The GS divides S and T by Q for each pixel, so all three carry 1 / z to keep the texture
        // in perspective.
        Vu1SetQ(At++, Bits(V.U * Su * W), Bits(V.V * Sv * W), Bits(Sq * W), 0);
        Vu1SetQ(At++, (DWORD)Vu1Ftoi0(V.C[0] + 0.5f), (DWORD)Vu1Ftoi0(V.C[1] + 0.5f), (DWORD)Vu1Ftoi0(V.C[2] + 0.5f),
             (DWORD)Vu1Ftoi0(V.C[3] + 0.5f));
        const FLOAT Z = std::floor(Cz + Sz * W + 0.5f);
        // The negated test also sends a NaN to 0; the upper limit is the largest float below 2^32,
        // so the cast cannot overflow.
        const DWORD Zi = !(Z > 0.0f) ? 0 : Z >= 4294967040.0f ? 0xFFFFFF00u : (DWORD)Z;
        Vu1SetQ(At++, Saturate16(Cx + Sx * V.P[0] * W), Saturate16(Cy + Sy * V.P[1] * W), Zi, 0);
    }
    Vu1XgKick(FAN_OUT);
}
} // namespace

DWORD Vu1HelperProgram(DWORD Entry)
{
    switch (Entry)
    {
    case ENTRY_ENV:
        // The triangle packet occupies qwords 1 to 10, over this input, so the environment must be
        // moved to 200-210 to outlast it.
        for (DWORD i = 0; i <= 10; i++)
            for (INT f = 0; f < 4; f++)
                Vu1SetI(ENV + i, f, Vu1GetI(i, f));
        return END_ENV;
    case ENTRY_TRIANGLE: Triangle(); return END_TRIANGLE;
    default: ConsoleFatalf("VU1 helper program: no entry at instruction %u", Entry);
    }
}
