// Records of the animation set: animated bones, motion chunks with their
// compressed key tracks, sequences and notifies, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnName.h"
#include "core/XnSArray.h"

class UObject;

// First licensee version whose tracks hold compressed keys.
inline constexpr INT VER_COMPRESSED_ANIM_KEYS = 19;

struct FNamedBone
{
    FName Name;
    BYTE AuxByte = 0; // the low byte of its second stored word
};

// A rotation key: each component times 32767.
struct FQuatComp
{
    SWORD X = 0, Y = 0, Z = 0, W = 0;
};

// A position key: each component times 100.
struct FVectorComp
{
    SWORD X = 0, Y = 0, Z = 0;
};

// The keys of one bone.
struct AnalogTrack
{
    DWORD Flags = 0;
    DWORD UniformKeyCount = 0; // set after loading, never stored
    TSArray1<FQuatComp> KeyQuats;
    TSArray1<FVectorComp> KeyPositions;
    TSArray1<BYTE> KeyTimes;
};

struct MotionChunk
{
    FLOAT TrackTime = 0.0f;
    BYTE ChunkByte = 0;
    DWORD ChunkWord = 0;
    TSArray1<AnalogTrack> Tracks;
};

struct FMeshAnimNotify
{
    FLOAT Time = 0.0f;
    FName FunctionName;
    UObject* NotifyObject = nullptr;
};

struct FMeshAnimSeq
{
    FName Name;
    TArray<FName> GroupNames;
    _WORD FirstFrame = 0;
    _WORD FrameCount = 0;
    BYTE FrameRate = 0;
    TArray<FMeshAnimNotify> Notifies;
};

FArchive& operator<<(FArchive& Ar, FNamedBone& B);
FArchive& operator<<(FArchive& Ar, FQuatComp& Q);
FArchive& operator<<(FArchive& Ar, FVectorComp& V);
// The key times go as a compact count and one block of bytes.
FArchive& operator<<(FArchive& Ar, TSArray1<BYTE>& Bytes);
// Licensee version 19 on: compressed keys. Older tracks hold float keys,
// converted as they load: rotations times 32767, positions times 100, each
// truncated to 16 bits; key times truncated and kept as their low byte.
FArchive& operator<<(FArchive& Ar, AnalogTrack& T);
FArchive& operator<<(FArchive& Ar, MotionChunk& C);
FArchive& operator<<(FArchive& Ar, FMeshAnimNotify& N);
// The frames are stored as 32-bit integers and the rate as a float; a load
// keeps the frames' low 16 bits and the rate's truncation modulo 256.
FArchive& operator<<(FArchive& Ar, FMeshAnimSeq& S);

template <> struct TArchiveTag<FNamedBone> { static constexpr const char* Name = "FNamedBone"; };
template <> struct TArchiveTag<MotionChunk> { static constexpr const char* Name = "MotionChunk"; };
template <> struct TArchiveTag<FMeshAnimNotify> { static constexpr const char* Name = "FMeshAnimNotify"; };
template <> struct TArchiveTag<FMeshAnimSeq> { static constexpr const char* Name = "FMeshAnimSeq"; };
template <> constexpr INT ArchiveStoredSize<FQuatComp>() { return 8; }
template <> constexpr INT ArchiveStoredSize<FVectorComp>() { return 6; }
