/*
 * Samples compressed key tracks at a given time and turns the results into the local pose of an
 * animation channel. SetupChannelPose asks GetTrackRotPos for each mapped bone and fills gaps from
 * the reference pose; GetTrackRotPos finds the two keys around the time, decodes them and blends
 * them. Root sampling also keeps state in the instance, the last sample time, to notice when
 * playback has jumped back. The quaternion and coordinate helpers serve these steps.
 */
#include "mesh/XnSkelAnim.h"

#include "mesh/XnSkeletalMeshInstance.h"

FCoordsQuaternion::FCoordsQuaternion(const FCoords& C)
{
    const FVector& A = C.XAxis;
    const FVector& B = C.YAxis;
    const FVector& D = C.ZAxis;
    // For a rotation this sum is four times W squared. The identity gives 4, so S is 0.25, W is 1
    // and the rest 0. When it is not positive, W cannot serve as divisor, and the branches below
    // start from the largest diagonal element instead. A half turn about X (diagonal 1, -1, -1)
    // gives 0 here, then R = 2, X = 1 and W = 0.
    const FLOAT Trace = 1.0f + A.X + B.Y + D.Z;
    if (Trace > 0.0f)
    {
        const FLOAT S = 0.5f / appSqrt(Trace);
        W = 0.25f / S;
        X = (D.Y - B.Z) * S;
        Y = (A.Z - D.X) * S;
        Z = (B.X - A.Y) * S;
    }
    else if (A.X > B.Y && A.X > D.Z)
    {
        const FLOAT R = appSqrt(1.0f + A.X - B.Y - D.Z), S = 0.5f / R;
        X = 0.5f * R;
        Y = (A.Y + B.X) * S;
        Z = (A.Z + D.X) * S;
        W = (D.Y - B.Z) * S;
    }
    else if (B.Y > D.Z)
    {
        const FLOAT R = appSqrt(1.0f + B.Y - A.X - D.Z), S = 0.5f / R;
        Y = 0.5f * R;
        X = (A.Y + B.X) * S;
        Z = (B.Z + D.Y) * S;
        W = (A.Z - D.X) * S;
    }
    else
    {
        const FLOAT R = appSqrt(1.0f + D.Z - A.X - B.Y), S = 0.5f / R;
        Z = 0.5f * R;
        X = (A.Z + D.X) * S;
        Y = (B.Z + D.Y) * S;
        W = (B.X - A.Y) * S;
    }
}

// The transposed axes and turned-back origin undo C only while its axes are perpendicular and of
// unit length; scaled axes would not give the inverse.
FCoords TransposeCoords(const FCoords& C)
{
    FCoords T;
    T.XAxis = FVector(C.XAxis.X, C.YAxis.X, C.ZAxis.X);
    T.YAxis = FVector(C.XAxis.Y, C.YAxis.Y, C.ZAxis.Y);
    T.ZAxis = FVector(C.XAxis.Z, C.YAxis.Z, C.ZAxis.Z);
    T.Origin = -C.Origin.TransformVectorBy(C);
    return T;
}

FQuat SlerpQuat(const FQuat& A, const FQuat& B, FLOAT Alpha)
{
    const FLOAT Dot = QuatDot(A, B);
    // A dot product of 1 would make the sine 0 and the division below fail; the negated test also
    // catches a NaN. A negative dot product is not flipped, so such a pair blends the long way
    // round.
    if (!(Dot < 1.0f))
        return A;
    const FLOAT Theta = appAcos(Dot);
    const FLOAT S = 1.0f / appSin(Theta);
    const FLOAT WA = S * appSin((1.0f - Alpha) * Theta);
    const FLOAT WB = S * appSin(Alpha * Theta);
    return FQuat(WA * A.X + WB * B.X, WA * A.Y + WB * B.Y, WA * A.Z + WB * B.Z, WA * A.W + WB * B.W);
}

void FastSlerpNormQuat(const FQuat& A, const FQuat& B, FLOAT Alpha, FQuat& Out)
{
    const FLOAT Dot = QuatDot(A, B);
    if (Dot > 0.9999999f)
    {
        Out = A;
        return;
    }
    // Up to about 57 degrees between the quaternions, a straight blend brought back to unit length
    // stands in for the arc and spares the trigonometry.
    if (Dot > 0.55f)
    {
        const FLOAT WA = 1.0f - Alpha;
        Out = NormalizeQuat(
            FQuat(WA * A.X + Alpha * B.X, WA * A.Y + Alpha * B.Y, WA * A.Z + Alpha * B.Z, WA * A.W + Alpha * B.W));
        return;
    }
    Out = NormalizeQuat(SlerpQuat(A, B, Alpha));
}

// Returns how many keys may be sampled, or 0 for a track that cannot be, so that callers can index
// the arrays without further checks. Five times with three positions give 0; five times with one
// position give 5.
INT TrackKeyCount(const AnalogTrack& Track)
{
    const INT K = Track.UniformKeyCount ? (INT)Track.UniformKeyCount : Track.KeyTimes.Num;
    if (K < 1 || Track.KeyQuats.Num < K || Track.KeyPositions.Num < 1)
        return 0;
    if (Track.KeyPositions.Num != 1 && Track.KeyPositions.Num < K)
        return 0;
    return K;
}

namespace
{
FLOAT KeyTime(const AnalogTrack& Track, INT k)
{
    return Track.UniformKeyCount ? (FLOAT)(BYTE)k : (FLOAT)Track.KeyTimes(k);
}

// The key at or before Time by bisection (K >= 2); at most 32 rounds.
INT BisectKey(const AnalogTrack& Track, INT K, FLOAT Time)
{
    const INT Last = K - 1;
    if (Time < KeyTime(Track, 1))
        return 0;
    if (KeyTime(Track, Last) <= Time)
        return Last;
    // The step halves each round but stays at least 1, so single steps finish the search. With
    // uniform times, K = 41 and Time 7.5, k goes 20, 10, 5, 7 and stops, as key 8 lies later.
    INT k = Last >> 1, Step = Last >> 1;
    for (INT Round = 0; Round < 32; Round++)
    {
        if (Step >= 2)
            Step >>= 1;
        if (k >= Last)
            return Last;
        if (Time < KeyTime(Track, k))
            k = k - Step < 0 ? 0 : k - Step;
        else if (KeyTime(Track, k + 1) <= Time)
            k = k + Step > Last ? Last : k + Step;
        else
            break;
    }
    return k;
}

// The key at or before Time by a linear search (K >= 2).
INT ScanKey(const AnalogTrack& Track, INT K, FLOAT Time)
{
    const INT Last = K - 1;
    if (Track.UniformKeyCount)
    {
        // A time at or past the last key samples the last key.
        const INT k = appTrunc(Time);
        return k < 0 ? 0 : k > Last ? Last : k;
    }
    // The first key later than Time ends the search: times 0, 4, 9 and Time 5 give key 1.
    for (INT k = 1; k < K; k++)
        if (KeyTime(Track, k) > Time)
            return k - 1;
    return Last;
}
} // namespace

// Returns 0 and leaves both outputs untouched when the chunk, the track or its keys cannot be
// used. With bRootOnly set, Instance must not be null, since its last sample time is read and
// written.
UBOOL GetTrackRotPos(const MotionChunk* Chunk, INT TrackIndex, FLOAT Time, FQuat& OutRotation, FVector& OutPosition,
                     USkeletalMeshInstance* Instance, INT bRootOnly, INT bReverse, INT bLooping)
{
    if (!Chunk || TrackIndex < 0 || TrackIndex >= Chunk->Tracks.Num)
        return 0;
    const AnalogTrack& Track = Chunk->Tracks(TrackIndex);
    const INT K = TrackKeyCount(Track);
    if (K == 0)
        return 0;
    const INT Last = K - 1;

    // The key at or before Time, and the next one (key 0 past the last).
    INT k = 0, n = 0;
    UBOOL bWrap = 0;
    // In reverse play a time past the last key holds that key, unless the animation loops; then it
    // blends towards key 0.
    if (K >= 2 && bReverse && Time > KeyTime(Track, Last))
    {
        k = n = Last;
        if (bLooping)
            n = 0, bWrap = 1;
    }
    else
    {
        if (K >= 2)
            k = K >= 31 && !bReverse ? BisectKey(Track, K, Time) : ScanKey(Track, K, Time);
        // A single key gives n = 0, equal to k, and so takes the unblended path below.
        n = k + 1;
        if (n >= K)
            n = 0, bWrap = 1;
    }

    UBOOL bWentBack = 0;
    if (bRootOnly)
    {
        // The comparison must come before the store, which overwrites the earlier time.
        bWentBack = Instance->LastSampleTime > Time;
        Instance->LastSampleTime = Time;
    }

    FLOAT Fraction = 0.0f;
    if (n != k)
    {
        // The seam runs from key k to the end of the track: with TrackTime 10, a last key at 8 and
        // Time 9, the distance is 2 and the fraction 0.5. A gap of almost nothing takes the next
        // key whole, which avoids a division by zero.
        const FLOAT Distance = bWrap ? Chunk->TrackTime - KeyTime(Track, k) : fabsf(KeyTime(Track, n) - KeyTime(Track, k));
        Fraction = Distance <= 0.0001f ? 1.0f : (Time - KeyTime(Track, k)) / Distance;
    }
    // Set ahead of the early return, so a jump back that lands exactly on a key is noted as well.
    if (bRootOnly && bWentBack)
        Instance->bRelockRootMotion = 1;

    const INT NumPositions = Track.KeyPositions.Num;
    if (n == k || Fraction == 0.0f)
    {
        OutRotation = DecodeQuat(Track.KeyQuats(k));
        OutPosition = DecodePosition(Track.KeyPositions(NumPositions < 2 ? 0 : k));
        return 1;
    }

    FQuat A = DecodeQuat(Track.KeyQuats(k));
    FQuat B = DecodeQuat(Track.KeyQuats(n));
    if (bWrap)
        B = AlignQuat(B, A);
    // Across the seam k is the last key, so both ends become its rotation and the root holds it.
    // The first sample after a jump back takes that rotation too.
    if (bRootOnly)
    {
        // The root's rotation does not wrap.
        if (bWrap)
            B = AlignQuat(DecodeQuat(Track.KeyQuats(Last)), A);
        else if (bWentBack)
            A = B = DecodeQuat(Track.KeyQuats(Last));
    }
    FastSlerpNormQuat(A, B, Fraction, OutRotation);

    if (NumPositions < 2)
    {
        OutPosition = DecodePosition(Track.KeyPositions(0));
        return 1;
    }
    FVector P = DecodePosition(Track.KeyPositions(k));
    FVector Q = DecodePosition(Track.KeyPositions(n));
    if (bRootOnly)
    {
        // The root moves on by one loop's displacement across the seam.
        const FVector Loop = DecodePosition(Track.KeyPositions(NumPositions - 1)) - DecodePosition(Track.KeyPositions(0));
        // With first X 0 and last X 80, Loop is 80. In the seam Q becomes 80, equal to P, so the
        // root waits there; after a jump back a sampled X of 5 becomes 85, which continues from
        // the end instead of falling back.
        if (bWrap)
            Q += Loop;
        else if (bWentBack)
            P += Loop, Q += Loop;
    }
    OutPosition = P + (Q - P) * Fraction;
    return 1;
}

// Fills one local rotation and position per bone, then composes the start bone's system from them.
// It samples without bRootOnly, so the instance's root state is left alone.
void SetupChannelPose(USkeletalMesh& Mesh, FCoords& OutCoords, INT StartBone, TArray<FQuat>& Rotations,
                      TArray<FVector>& Positions, const MotionChunk* Chunk, MeshAnimLinkup* Link, FLOAT Time,
                      USkeletalMeshInstance* Instance)
{
    // One slot per mapped bone the mesh has (the map is made for the mesh).
    const INT N = Link->BoneMap.Num() < Mesh.RefBones.Num() ? Link->BoneMap.Num() : Mesh.RefBones.Num();
    Rotations.Reset();
    Positions.Reset();
    // Each slot added here is written in the loop below, by the sampler or from the reference
    // pose.
    Rotations.Add(N);
    Positions.Add(N);
    for (INT i = 0; i < N; i++)
    {
        // Slot i samples track i; an unmapped bone, or a track the chunk
        // cannot give, keeps the reference pose.
        if (Link->BoneMap(i) < 0 || !GetTrackRotPos(Chunk, i, Time, Rotations(i), Positions(i), Instance, 0, 0, 0))
        {
            Rotations(i) = Mesh.RefBones(i).Rotation;
            Positions(i) = Mesh.RefBones(i).Position;
        }
    }
    // The start bone's system: its ancestors' local systems composed from
    // the root down (a parent lies before its child).
    OutCoords = GMath.IdentityCoords;
    // A start bone outside the filled slots leaves the identity system.
    if (StartBone < 0 || StartBone >= N)
        return;
    INT Chain[MAX_SKELETAL_BONES];
    INT Depth = 0;
    // Collects the path upwards and stops at bone 0: for bone 5 with parent 2 under the root it
    // holds 5, 2, 0. The depth limit keeps the writes inside Chain.
    for (INT i = StartBone; Depth < MAX_SKELETAL_BONES; i = Mesh.RefBones(i).Parent)
    {
        Chain[Depth++] = i;
        if (i == 0)
            break;
    }
    for (INT d = Depth - 1; d >= 0; d--)
    {
        const INT i = Chain[d];
        FCoords Local = FQuaternionCoords(Rotations(i));
        Local.Origin = Positions(i);
        // The root's system is taken as it is and each later one is placed in its parent's; the
        // start bone, Chain[0], comes last.
        OutCoords = d == Depth - 1 ? Local : Local.ApplyPivot(OutCoords);
    }
}
