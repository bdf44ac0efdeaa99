// Boxes, spheres, cylinders and the free geometric tests.
#include "core/XnMath.h"

static inline FLOAT Sq(FLOAT F)
{
    return F * F;
}

/*-----------------------------------------------------------------------------
    FBox, FSphere.
-----------------------------------------------------------------------------*/

FBox::FBox(const FVector* Points, INT Count) : FBox(0)
{
    for (INT i = 0; i < Count; i++)
        *this += Points[i];
}

FBox& FBox::operator+=(const FVector& Other)
{
    if (IsValid)
    {
        Min = FVector(fminf(Min.X, Other.X), fminf(Min.Y, Other.Y), fminf(Min.Z, Other.Z));
        Max = FVector(fmaxf(Max.X, Other.X), fmaxf(Max.Y, Other.Y), fmaxf(Max.Z, Other.Z));
    }
    else
    {
        Min = Max = Other;
        IsValid = 1;
    }
    return *this;
}

FBox& FBox::operator+=(const FBox& Other)
{
    // An empty box adds nothing: the union must not lose a valid box.
    if (!Other.IsValid)
        return *this;
    if (IsValid)
    {
        Min = FVector(fminf(Min.X, Other.Min.X), fminf(Min.Y, Other.Min.Y), fminf(Min.Z, Other.Min.Z));
        Max = FVector(fmaxf(Max.X, Other.Max.X), fmaxf(Max.Y, Other.Max.Y), fmaxf(Max.Z, Other.Max.Z));
    }
    else
    {
        *this = Other;
    }
    return *this;
}

FBox FBox::TransformBy(const FMatrix& M) const
{
    // An empty box stays empty; its corners are not points of it.
    FBox Result(0);
    if (!IsValid)
        return Result;
    for (INT i = 0; i < 2; i++)
        for (INT j = 0; j < 2; j++)
            for (INT k = 0; k < 2; k++)
                Result += M.TransformFVector(FVector(i ? Max.X : Min.X, j ? Max.Y : Min.Y, k ? Max.Z : Min.Z));
    return Result;
}

FSphere::FSphere(const FVector* Points, INT Count) : FSphere(FVector(0, 0, 0), 0.0f)
{
    if (Count <= 0)
        return;
    const FBox Box(Points, Count);
    const FVector Centre = (Box.Min + Box.Max) * 0.5f;
    X = Centre.X;
    Y = Centre.Y;
    Z = Centre.Z;
    FLOAT RadiusSquared = 0.0f;
    for (INT i = 0; i < Count; i++)
    {
        const FLOAT DistSquared = (Points[i] - Centre).SizeSquared();
        if (DistSquared > RadiusSquared)
            RadiusSquared = DistSquared;
    }
    W = appSqrt(RadiusSquared) * 1.001f;
}

/*-----------------------------------------------------------------------------
    FCylinder.
-----------------------------------------------------------------------------*/

INT FCylinder::LineIntersection(const FVector& LineOrigin, const FVector& Dir, FLOAT* T) const
{
    FVector U, V;
    Axis.FindBestAxisVectors(U, V);

    const FLOAT DU = U | Dir, DV = V | Dir, DZ = Axis | Dir;
    const FVector Diff = LineOrigin - Origin;
    const FLOAT PU = U | Diff, PV = V | Diff, PZ = Axis | Diff;
    const FLOAT R2 = Radius * Radius;
    const FLOAT H = HalfHeight;

    // Along the axis: only the caps.
    if (fabsf(DZ) >= 1.0f)
    {
        if (PU * PU + PV * PV > R2)
            return 0;
        T[0] = (H - PZ) / DZ;
        T[1] = (-H - PZ) / DZ;
        return 2;
    }

    const FLOAT A = DU * DU + DV * DV;
    const FLOAT B = PU * DU + PV * DV;
    const FLOAT C = PU * PU + PV * PV - R2;
    const FLOAT Disc = B * B - A * C;

    // Perpendicular to the axis: only the wall. A line with no direction
    // crosses nothing.
    if (fabsf(DZ) <= 1e-12f)
    {
        if (fabsf(PZ) > H || A == 0.0f)
            return 0;
        if (Disc < 0.0f)
            return 0;
        if (Disc == 0.0f)
        {
            T[0] = -B / A;
            return 1;
        }
        const FLOAT Root = appSqrt(Disc);
        T[0] = (-B - Root) / A;
        T[1] = (-B + Root) / A;
        return 2;
    }

    // Oblique: the caps first, then the wall between them.
    INT Count = 0;
    const FLOAT T0 = (H - PZ) / DZ;
    if (Sq(PU + T0 * DU) + Sq(PV + T0 * DV) <= R2)
        T[Count++] = T0;
    const FLOAT T1 = (-H - PZ) / DZ;
    if (Sq(PU + T1 * DU) + Sq(PV + T1 * DV) <= R2)
        T[Count++] = T1;
    if (Count == 2)
        return 2;

    if (Disc < 0.0f)
        return 0;
    const FLOAT Lo = fminf(T0, T1), Hi = fmaxf(T0, T1);
    if (Disc > 0.0f)
    {
        const FLOAT Root = appSqrt(Disc);
        const FLOAT Roots[2] = {(-B - Root) / A, (-B + Root) / A};
        for (FLOAT R : Roots)
            if (R >= Lo && R <= Hi)
            {
                T[Count++] = R;
                if (Count == 2)
                    return 2;
            }
    }
    else
    {
        const FLOAT R = -B / A;
        if (R >= Lo && R <= Hi)
            T[Count++] = R;
    }
    return Count;
}

UBOOL FCylinder::LineCheck(const FVector& Start, const FVector& End, FVector& HitLocation) const
{
    FVector Dir = End - Start;
    const FLOAT Len = Dir.Size();
    if (Len == 0.0f)
        return 0;
    Dir = Dir / Len;

    FLOAT T[2];
    const INT Count = LineIntersection(Start, Dir, T);
    if (Count >= 1 && T[0] >= 0.0f && T[0] <= Len)
    {
        HitLocation = Start + Dir * T[0];
        return 1;
    }
    if (Count == 2 && T[1] >= 0.0f && T[1] <= Len)
    {
        HitLocation = Start + Dir * T[1];
        return 1;
    }
    return 0;
}

/*-----------------------------------------------------------------------------
    Free geometric tests.
-----------------------------------------------------------------------------*/

void Projection4(const FVector& Axis, const FVector* P, FLOAT& Min, FLOAT& Max)
{
    Min = Max = Axis | P[0];
    for (INT k = 1; k < 4; k++)
    {
        const FLOAT D = Axis | P[k];
        if (D < Min)
            Min = D;
        else if (D > Max)
            Max = D;
    }
}

// Touching ranges do not separate.
static bool Separates(const FVector& Axis, const FVector* A, const FVector* B)
{
    FLOAT MinA, MaxA, MinB, MaxB;
    Projection4(Axis, A, MinA, MaxA);
    Projection4(Axis, B, MinB, MaxB);
    return MaxA < MinB || MaxB < MinA;
}

UBOOL IntersectQuadWithQuad(const FVector* A, const FVector* B)
{
    FVector EA[4], EB[4];
    for (INT k = 0; k < 4; k++)
    {
        EA[k] = A[(k + 1) & 3] - A[k];
        EB[k] = B[(k + 1) & 3] - B[k];
    }
    const FVector NA = EA[0] ^ EA[1];
    const FVector NB = EB[0] ^ EB[1];

    // B wholly on one side of A's plane.
    FLOAT Min, Max;
    const FLOAT DA = NA | A[0];
    Projection4(NA, B, Min, Max);
    if (DA < Min || DA > Max)
        return 0;

    // Parallel, and so coplanar: the in-plane edge normals of both quads.
    if ((NA ^ NB).SizeSquared() < 1e-6f * NA.SizeSquared() * NB.SizeSquared())
    {
        for (INT k = 0; k < 4; k++)
            if (Separates(NA ^ EA[k], A, B))
                return 0;
        for (INT k = 0; k < 4; k++)
            if (Separates(NB ^ EB[k], A, B))
                return 0;
        return 1;
    }

    const FLOAT DB = NB | B[0];
    Projection4(NB, A, Min, Max);
    if (DB < Min || DB > Max)
        return 0;
    for (INT j = 0; j < 4; j++)
        for (INT i = 0; i < 4; i++)
            if (Separates(EA[i] ^ EB[j], A, B))
                return 0;
    return 1;
}

// Steps 1 and 2 of the frustum test for one order of the two volumes:
// 0 when all corners of F2 lie outside one plane of F1, 1 when one corner lies
// inside every plane, -1 when undecided.
static INT FrustumCorners(const FFrustum& F1, const FFrustum& F2)
{
    INT Outside[8] = {};
    for (INT p = 0; p < 6; p++)
    {
        INT Count = 0;
        for (INT v = 0; v < 8; v++)
            if (F1.Planes[p].PlaneDot(F2.Corners[v]) <= 0.0f)
            {
                Outside[v]++;
                Count++;
            }
        if (Count == 8)
            return 0;
    }
    for (INT v = 0; v < 8; v++)
        if (Outside[v] == 0)
            return 1;
    return -1;
}

void FFrustum::Build(const FMatrix& M)
{
    const FMatrix Inv = M.Inverse();
    for (INT i = 0; i < 8; i++)
    {
        const FPlane Q = Inv.TransformFPlane(frustumVertices[i]);
        Corners[i] = FVector(Q.X / Q.W, Q.Y / Q.W, Q.Z / Q.W);
    }
    // Column 3 plus or minus column c (c = 3: depth against w), and column
    // 2 alone; the fourth row is the translation.
    const auto Column = [&M](INT Sign, INT c) {
        const FLOAT S = (FLOAT)Sign;
        return FPlane(M.M[0][3] + S * M.M[0][c], M.M[1][3] + S * M.M[1][c], M.M[2][3] + S * M.M[2][c],
                      -(M.M[3][3] + S * M.M[3][c]));
    };
    Planes[0] = Column(-1, 0);
    Planes[1] = Column(1, 0);
    Planes[2] = Column(1, 1);
    Planes[3] = Column(-1, 1);
    Planes[4] = Column(-1, 2);
    Planes[5] = FPlane(M.M[0][2], M.M[1][2], M.M[2][2], -M.M[3][2]);
    for (FPlane& P : Planes)
    {
        const FLOAT Length = appSqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z);
        P = FPlane(P.X / Length, P.Y / Length, P.Z / Length, P.W / Length);
    }
}

UBOOL IntersectFrustumWithFrustum(const FFrustum& F1, const FFrustum& F2)
{
    INT Result = FrustumCorners(F1, F2);
    if (Result >= 0)
        return Result;
    Result = FrustumCorners(F2, F1);
    if (Result >= 0)
        return Result;

    for (INT i = 0; i < 6; i++)
    {
        const FVector Face1[4] = {F1.Corners[quadIndices[i][0]], F1.Corners[quadIndices[i][1]],
                                  F1.Corners[quadIndices[i][2]], F1.Corners[quadIndices[i][3]]};
        for (INT j = 0; j < 6; j++)
        {
            const FVector Face2[4] = {F2.Corners[quadIndices[j][0]], F2.Corners[quadIndices[j][1]],
                                      F2.Corners[quadIndices[j][2]], F2.Corners[quadIndices[j][3]]};
            if (IntersectQuadWithQuad(Face1, Face2))
                return 1;
        }
    }
    return 0;
}

UBOOL IntersectRayWithTriangle(const FVector& Start, const FVector& Dir, const FVector& V0, const FVector& V1,
                               const FVector& V2, const FVector& Normal, FLOAT& T, FLOAT& U, FLOAT& V)
{
    const FLOAT Denom = Normal | Dir;
    if (Denom > -1e-7f && Denom < 1e-7f)
        return 0;
    T = ((Normal | V0) - (Normal | Start)) / Denom;
    if (T < 0.0f)
        return 0;

    // Project onto the plane of the two components the normal is least along.
    const FLOAT NX = fabsf(Normal.X), NY = fabsf(Normal.Y), NZ = fabsf(Normal.Z);
    INT i, j;
    if (NX > NY && NX > NZ)
        i = 1, j = 2;
    else if (NY <= NZ)
        i = 0, j = 1;
    else
        i = 2, j = 0;

    const FVector P = Start + Dir * T;
    const FLOAT P0 = P[i] - V0[i], P1 = P[j] - V0[j];
    const FLOAT E1I = V1[i] - V0[i], E1J = V1[j] - V0[j];
    const FLOAT E2I = V2[i] - V0[i], E2J = V2[j] - V0[j];

    if (E1I >= -1e-7f && E1I <= 1e-7f)
    {
        V = P0 / E2I;
        if (V < 0.0f || V > 1.0f)
            return 0;
        U = (P1 - V * E2J) / E1J;
    }
    else
    {
        V = (P1 * E1I - P0 * E1J) / (E2J * E1I - E2I * E1J);
        if (V < 0.0f || V > 1.0f)
            return 0;
        U = (P0 - V * E2I) / E1I;
    }
    return U >= 0.0f && U + V <= 1.0f;
}

FLOAT DistanceLineToLine(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1)
{
    const FVector D0 = A1 - A0, D1 = B1 - B0, Diff = A0 - B0;
    const FLOAT a = D0 | D0, b = -(D0 | D1), c = D1 | D1, d = D0 | Diff, e = -(D1 | Diff), f = Diff | Diff;
    const FLOAT Det = fabsf(a * c - b * b);

    // The minimum of Q(s, t) = a s^2 + 2b st + c t^2 + 2d s + 2e t + f along
    // each edge of the unit square, with the free parameter clamped to [0, 1].
    // The interior branches divide only when the divisor exceeds a
    // non-negative quantity, so never by zero.
    auto EdgeT0 = [&]() -> FLOAT {
        if (d >= 0.0f)
            return f;
        if (-d >= a)
            return f + a + 2.0f * d;
        return f + d * (-d / a);
    };
    auto EdgeT1 = [&]() -> FLOAT {
        const FLOAT Tmp = b + d;
        if (Tmp >= 0.0f)
            return f + c + 2.0f * e;
        if (-Tmp >= a)
            return f + a + c + 2.0f * (b + d + e);
        return f + c + 2.0f * e + Tmp * (-Tmp / a);
    };
    auto EdgeS0 = [&]() -> FLOAT {
        if (e >= 0.0f)
            return f;
        if (-e >= c)
            return f + c + 2.0f * e;
        return f + e * (-e / c);
    };
    auto EdgeS1 = [&]() -> FLOAT {
        const FLOAT Tmp = b + e;
        if (Tmp >= 0.0f)
            return f + a + 2.0f * d;
        if (-Tmp >= c)
            return f + a + c + 2.0f * (b + d + e);
        return f + a + 2.0f * d + Tmp * (-Tmp / c);
    };

    // A segment of zero length is a point: the least distance along the
    // other segment. (The parallel branch below would fix the other segment's
    // parameter at an end.)
    if (a == 0.0f)
        return appSqrt(fabsf(EdgeS0()));
    if (c == 0.0f)
        return appSqrt(fabsf(EdgeT0()));

    // The segments count as parallel when Det is below 0.0001, and also below
    // 0.0001 * a * c: for short segments an absolute bound alone would take
    // crossing segments for parallel ones and answer the distance between
    // their ends.
    FLOAT Q;
    if (Det >= 0.0001f * fminf(1.0f, a * c))
    {
        const FLOAT S = b * e - c * d;
        const FLOAT T = b * d - a * e;
        if (S < 0.0f)
        {
            if (T < 0.0f)
                Q = d < 0.0f ? EdgeT0() : EdgeS0();
            else if (T <= Det)
                Q = EdgeS0();
            else
                Q = b + d < 0.0f ? EdgeT1() : EdgeS0();
        }
        else if (S <= Det)
        {
            if (T < 0.0f)
                Q = EdgeT0();
            else if (T <= Det)
            {
                const FLOAT s = S / Det, t = T / Det;
                Q = s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
            }
            else
                Q = EdgeT1();
        }
        else
        {
            if (T < 0.0f)
                Q = -d < a ? EdgeT0() : EdgeS1();
            else if (T <= Det)
                Q = EdgeS1();
            else
                Q = -(b + d) <= a ? EdgeT1() : EdgeS1();
        }
    }
    else if (b > 0.0f)
    {
        if (d >= 0.0f)
            Q = f;
        else if (-d <= a)
            Q = f + d * (-d / a);
        else
        {
            const FLOAT Tmp = a + d;
            if (-Tmp >= b)
                Q = f + a + c + 2.0f * (b + d + e);
            else
            {
                const FLOAT t = -Tmp / b;
                Q = f + a + 2.0f * d + t * (c * t + 2.0f * (b + e));
            }
        }
    }
    else
    {
        if (-d >= a)
            Q = f + a + 2.0f * d;
        else if (d <= 0.0f)
            Q = f + d * (-d / a);
        else if (d >= -b)
            Q = f + c + 2.0f * e;
        else
        {
            const FLOAT t = -d / b;
            Q = f + t * (2.0f * e + c * t);
        }
    }
    return appSqrt(fabsf(Q));
}

FLOAT DistancePointToLine(const FVector& Start, const FVector& End, const FVector& Point, FLOAT& T)
{
    const FVector D = End - Start;
    const FVector W = Point - Start;
    const FLOAT Dot = W | D;
    if (Dot <= 0.0f)
    {
        T = 0.0f;
        return W.Size();
    }
    const FLOAT DD = D | D;
    if (Dot >= DD)
    {
        T = 1.0f;
        return (W - D).Size();
    }
    T = Dot / DD;
    return (W - D * T).Size();
}
