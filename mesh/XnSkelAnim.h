// Keyframe sampling and the rotation math under pose evaluation: decoding
// compressed keys, sampling one bone track (with the root's unrolling across
// loops), posing a whole channel for global-pose channels, the two slerps
// and the conversions between quaternions and coordinate systems.
#pragma once

#include "core/XnMath.h"
#include "mesh/XnMeshAnimation.h"

class USkeletalMesh;
class USkeletalMeshInstance;
struct MeshAnimLinkup;

// The rotation of a quaternion as a coordinate system, origin 0.
struct FQuaternionCoords : public FCoords
{
    explicit FQuaternionCoords(const FQuat& Q)
    {
        const FLOAT X2 = Q.X + Q.X, Y2 = Q.Y + Q.Y, Z2 = Q.Z + Q.Z;
        Origin = FVector(0, 0, 0);
        XAxis = FVector(1.0f - (Q.Y * Y2 + Q.Z * Z2), Q.X * Y2 - Q.W * Z2, Q.X * Z2 + Q.W * Y2);
        YAxis = FVector(Q.X * Y2 + Q.W * Z2, 1.0f - (Q.X * X2 + Q.Z * Z2), Q.Y * Z2 - Q.W * X2);
        ZAxis = FVector(Q.X * Z2 - Q.W * Y2, Q.Y * Z2 + Q.W * X2, 1.0f - (Q.X * X2 + Q.Y * Y2));
    }
};

// The rotation of a coordinate system's axes as a quaternion, not
// normalised.
struct FCoordsQuaternion : public FQuat
{
    explicit FCoordsQuaternion(const FCoords& C);
};

inline FQuat DecodeQuat(const FQuatComp& K)
{
    constexpr FLOAT S = 1.0f / 32767.0f;
    return FQuat(K.X * S, K.Y * S, K.Z * S, K.W * S);
}

inline FVector DecodePosition(const FVectorComp& K)
{
    return FVector(K.X * 0.01f, K.Y * 0.01f, K.Z * 0.01f);
}

inline FLOAT QuatDot(const FQuat& A, const FQuat& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
}

// Unit length; a quaternion of squared length below 0.00001 becomes
// (0, 0, 0.1, 0).
inline FQuat NormalizeQuat(const FQuat& Q)
{
    const FLOAT SizeSq = QuatDot(Q, Q);
    if (SizeSq < 0.00001f)
        return FQuat(0, 0, 0.1f, 0);
    const FLOAT Scale = 1.0f / appSqrt(SizeSq);
    return FQuat(Q.X * Scale, Q.Y * Scale, Q.Z * Scale, Q.W * Scale);
}

// T, or -T when that lies nearer C (the shorter way between them).
inline FQuat AlignQuat(const FQuat& T, const FQuat& C)
{
    const FLOAT Minus = (T.X - C.X) * (T.X - C.X) + (T.Y - C.Y) * (T.Y - C.Y) + (T.Z - C.Z) * (T.Z - C.Z) +
                        (T.W - C.W) * (T.W - C.W);
    const FLOAT Plus = (T.X + C.X) * (T.X + C.X) + (T.Y + C.Y) * (T.Y + C.Y) + (T.Z + C.Z) * (T.Z + C.Z) +
                       (T.W + C.W) * (T.W + C.W);
    return Minus > Plus ? FQuat(-T.X, -T.Y, -T.Z, -T.W) : T;
}

// Spherical interpolation from A to B, not normalised; B must be aligned
// with A already. A dot product of 1 or more gives A.
FQuat SlerpQuat(const FQuat& A, const FQuat& B, FLOAT Alpha);

// Copies A when the two are practically equal, takes the weighted sum when
// they are near, else slerps; the last two are normalised.
void FastSlerpNormQuat(const FQuat& A, const FQuat& B, FLOAT Alpha, FQuat& Out);

// The key count of a track that sampling can follow (K rotations; K
// positions or one; K times unless uniform), else 0.
INT TrackKeyCount(const AnalogTrack& Track);

// The rotation and position of track Track of the chunk at Time. With
// bRootOnly the instance's LastSampleTime and bRelockRootMotion keep the
// root continuous across loops. A track the chunk does not have, or one
// without keys, samples nothing and answers 0 (the caller takes the bone's
// reference pose); else 1.
UBOOL GetTrackRotPos(const MotionChunk* Chunk, INT Track, FLOAT Time, FQuat& OutRotation, FVector& OutPosition,
                     USkeletalMeshInstance* Instance, INT bRootOnly, INT bReverse, INT bLooping);

// The whole pose of a channel at Time, one slot per entry of the link's bone
// map (slot i samples track i; unmapped or missing tracks take the
// reference pose), composed down the hierarchy; OutCoords is the start
// bone's system.
void SetupChannelPose(USkeletalMesh& Mesh, FCoords& OutCoords, INT StartBone, TArray<FQuat>& Rotations,
                      TArray<FVector>& Positions, const MotionChunk* Chunk, MeshAnimLinkup* Link, FLOAT Time,
                      USkeletalMeshInstance* Instance);

// The transpose of a coordinate system: its columns as axes, its origin
// mapped back through them.
FCoords TransposeCoords(const FCoords& C);
