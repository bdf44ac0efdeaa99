// Stored forms of the math types. A vector is X, Y, Z (its fourth word is
// never stored); a plane adds W; a colour is stored red, green, blue, alpha.
#pragma once

#include "core/XnArchive.h"
#include "core/XnMath.h"

inline FArchive& operator<<(FArchive& Ar, FVector& V)
{
    return Ar << V.X << V.Y << V.Z;
}

inline FArchive& operator<<(FArchive& Ar, FPlane& P)
{
    return Ar << (FVector&)P << P.W;
}

inline FArchive& operator<<(FArchive& Ar, FSphere& S)
{
    return Ar << (FPlane&)S;
}

inline FArchive& operator<<(FArchive& Ar, FRotator& R)
{
    return Ar << R.Pitch << R.Yaw << R.Roll;
}

inline FArchive& operator<<(FArchive& Ar, FQuat& Q)
{
    return Ar << Q.X << Q.Y << Q.Z << Q.W;
}

inline FArchive& operator<<(FArchive& Ar, FCoords& C)
{
    return Ar << C.Origin << C.XAxis << C.YAxis << C.ZAxis;
}

inline FArchive& operator<<(FArchive& Ar, FBox& B)
{
    return Ar << B.Min << B.Max << B.IsValid;
}

inline FArchive& operator<<(FArchive& Ar, FColor& C)
{
    return Ar << C.R << C.G << C.B << C.A;
}

template <> struct TArchiveTag<FVector> { static constexpr const char* Name = "FVector"; };
template <> struct TArchiveTag<FPlane> { static constexpr const char* Name = "FPlane"; };
template <> struct TArchiveTag<FRotator> { static constexpr const char* Name = "FRotator"; };
template <> struct TArchiveTag<FQuat> { static constexpr const char* Name = "FQuat"; };
template <> struct TArchiveTag<FCoords> { static constexpr const char* Name = "FCoords"; };
template <> struct TArchiveTag<FBox> { static constexpr const char* Name = "FBox"; };
template <> struct TArchiveTag<FColor> { static constexpr const char* Name = "FColor"; };

// Sixteen floats, row by row.
inline FArchive& operator<<(FArchive& Ar, FMatrix& M)
{
    for (INT Row = 0; Row < 4; Row++)
        for (INT Col = 0; Col < 4; Col++)
            Ar << M.M[Row][Col];
    return Ar;
}
template <> struct TArchiveTag<FMatrix> { static constexpr const char* Name = "FMatrix"; };

// The bytes each stored form takes, so a stored count is checked against
// what is left before its elements are allocated.
template <> constexpr INT ArchiveStoredSize<FVector>() { return 12; }
template <> constexpr INT ArchiveStoredSize<FPlane>() { return 16; }
template <> constexpr INT ArchiveStoredSize<FRotator>() { return 12; }
template <> constexpr INT ArchiveStoredSize<FQuat>() { return 16; }
template <> constexpr INT ArchiveStoredSize<FCoords>() { return 48; }
template <> constexpr INT ArchiveStoredSize<FBox>() { return 25; }
template <> constexpr INT ArchiveStoredSize<FColor>() { return 4; }
template <> constexpr INT ArchiveStoredSize<FMatrix>() { return 64; }
