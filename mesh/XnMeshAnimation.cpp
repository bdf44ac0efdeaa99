#include "mesh/XnMeshAnimation.h"

#include "core/XnArchiveFields.h"

FArchive& operator<<(FArchive& Ar, FNamedBone& B)
{
    Ar << B.Name;
    SerializeDropped<DWORD>(Ar);
    SerializeWidened<DWORD>(Ar, B.AuxByte);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FQuatComp& Q)
{
    return Ar << Q.X << Q.Y << Q.Z << Q.W;
}

FArchive& operator<<(FArchive& Ar, FVectorComp& V)
{
    return Ar << V.X << V.Y << V.Z;
}

FArchive& operator<<(FArchive& Ar, TSArray1<BYTE>& Bytes)
{
    Ar.CountBytes((DWORD)Bytes.Num, (DWORD)Bytes.Num);
    INT Num = Bytes.Num;
    Ar << AR_INDEX(Num);
    if (Ar.Loading)
    {
        Bytes.Empty();
        if (!Ar.CheckStoredCount(Num, 1, 1) || Num == 0)
            return Ar;
        Bytes.Num = Num;
        Bytes.FSArray1::Realloc(1, 0);
    }
    if (Bytes.Num)
        Ar.Serialize(Bytes.Data, Bytes.Num);
    return Ar;
}

// Old float keys, converted into the track's compressed arrays.
static void LoadOldTrackKeys(FArchive& Ar, AnalogTrack& T)
{
    TArray<FQuat> Quats;
    TSArray<FVector> Positions;
    TSArray<FLOAT> Times;
    Ar << Quats << Positions << Times;
    for (const FQuat& Q : Quats)
    {
        FQuatComp& Key = *new (T.KeyQuats) FQuatComp;
        Key.X = appTruncWord(Q.X * 32767.0f);
        Key.Y = appTruncWord(Q.Y * 32767.0f);
        Key.Z = appTruncWord(Q.Z * 32767.0f);
        Key.W = appTruncWord(Q.W * 32767.0f);
    }
    for (const FVector& P : Positions)
    {
        FVectorComp& Key = *new (T.KeyPositions) FVectorComp;
        Key.X = appTruncWord(P.X * 100.0f);
        Key.Y = appTruncWord(P.Y * 100.0f);
        Key.Z = appTruncWord(P.Z * 100.0f);
    }
    for (const FLOAT Time : Times)
        *new (T.KeyTimes) BYTE = (BYTE)appTruncDword(Time);
}

FArchive& operator<<(FArchive& Ar, AnalogTrack& T)
{
    Ar << T.Flags;
    if (StoredLicenseeVersion(Ar) >= VER_COMPRESSED_ANIM_KEYS)
        return Ar << T.KeyQuats << T.KeyPositions << T.KeyTimes;
    T.KeyQuats.Empty();
    T.KeyPositions.Empty();
    T.KeyTimes.Empty();
    LoadOldTrackKeys(Ar, T);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, MotionChunk& C)
{
    FVector DroppedVector(0, 0, 0);
    Ar << DroppedVector << C.TrackTime;
    SerializeWidened<DWORD>(Ar, C.ChunkByte);
    Ar << C.ChunkWord;
    TArray<INT> DroppedInts;
    Ar << DroppedInts << C.Tracks;
    AnalogTrack DroppedTrack;
    return Ar << DroppedTrack;
}

FArchive& operator<<(FArchive& Ar, FMeshAnimNotify& N)
{
    return Ar << N.Time << N.FunctionName << N.NotifyObject;
}

FArchive& operator<<(FArchive& Ar, FMeshAnimSeq& S)
{
    SerializeDropped<DWORD>(Ar);
    Ar << S.Name << S.GroupNames;
    SerializeWidened<INT>(Ar, S.FirstFrame);
    SerializeWidened<INT>(Ar, S.FrameCount);
    Ar << S.Notifies;
    FLOAT Rate = (FLOAT)S.FrameRate;
    Ar << Rate;
    if (Ar.Loading)
        S.FrameRate = (BYTE)appTruncDword(Rate);
    return Ar;
}
