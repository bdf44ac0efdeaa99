// Animation sets: UMeshAnimation, the named sequences a skeletal instance
// plays, with its sequence lookup; and its records: animated bones, motion
// chunks with their compressed key tracks, sequences and notifies, with
// their stored forms.
#pragma once

#include "core/XnClass.h"
#include "core/XnMathArchive.h"
#include "core/XnName.h"
#include "core/XnSArray.h"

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

// The keys of one bone. A track of K keys (K >= 1) holds K rotations, K
// positions or a single one serving every key, and K times unless the
// times are uniform (UniformKeyCount K: times 0, 1, ..., K - 1, not held).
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

    // Turns notifies naming a function into script-notify objects made in
    // Outer.
    void UpdateOldNotifies(UObject* Outer);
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

// Sequence name to index: 64 chains by name index. Entries are only ever
// added, so with duplicate names the first sequence wins. The entries lie
// in one array grouped by chain (chain c is ChainStart[c] to
// ChainStart[c + 1]); their name indices also lie in Keys, in the same
// order and followed by KEY_PAD spare slots, so a lookup compares four
// names at once.
class AniSeqHash
{
public:
    struct FEntry
    {
        FName Name;
        INT Index;
    };
    enum { NUM_CHAINS = 64, KEY_PAD = 3 };

    INT ChainStart[NUM_CHAINS + 1] = {};
    TArray<FEntry> Entries;
    TArray<INT> Keys;
    INT Count = 0; // entries
    // Changes whenever an entry is added or all are freed: an answer kept
    // by a caller stands while it and the sequence list are unchanged.
    DWORD Generation = 0;

    AniSeqHash() = default;
    ~AniSeqHash() { Release(); }
    AniSeqHash(const AniSeqHash&) = delete;
    AniSeqHash& operator=(const AniSeqHash&) = delete;

    // Adds an entry for each sequence whose name has none yet.
    void ReMapSequence(TArray<FMeshAnimSeq>* Sequences);
    // Frees every entry.
    void Release();
    static INT ChainOf(FName Name) { return (INT)((DWORD)Name.GetIndex() % NUM_CHAINS); }
    // The entry of that name, or null.
    const FEntry* Find(FName Name) const
    {
        const INT Chain = ChainOf(Name);
        const INT Key = Name.GetIndex();
        const INT* KeyData = Keys.GetTypedData();
        const INT End = ChainStart[Chain + 1];
        // Four at a time without a branch per entry; the spare slots past
        // the last chain keep the reads inside the array.
        for (INT i = ChainStart[Chain]; i < End; i += 4)
        {
            const INT* K = KeyData + i;
            const INT Left = End - i;
            const INT Valid = Left >= 4 ? 0xF : (1 << Left) - 1;
            const INT Hits = ((K[0] == Key) | (K[1] == Key) << 1 | (K[2] == Key) << 2 | (K[3] == Key) << 3) & Valid;
            if (Hits)
                return &Entries.GetTypedData()[i + __builtin_ctz((unsigned)Hits)];
        }
        return nullptr;
    }
};

// The record an importer would digest into; nothing fills it.
struct FAnimImportRecord
{
    TArray<FName> Bones;
    TArray<FMeshAnimSeq> Moves;
    TArray<INT> Keys;
    INT Words[2] = {0, 0};
    FLOAT Scale = 1.0f;
};

// An empty class registered beside the animation set; it stores nothing.
class UAnimation : public UObject
{
    DECLARE_ENGINE_CLASS(UAnimation, UObject, 0x40, Engine)
public:
    UAnimation() {}
    ~UAnimation() override { ConditionalDestroy(); }
    void Serialize(FArchive&) override {}
};

class UMeshAnimation : public UObject
{
    DECLARE_ENGINE_CLASS(UMeshAnimation, UObject, 0x40, Engine)
public:
    DWORD AnimAuxWord;
    // One per track of every motion chunk, in track order.
    TArray<FNamedBone> AnimBones;
    // Chunk i belongs to sequence i.
    TArray<MotionChunk> MotionChunks;
    TArray<FMeshAnimSeq> Sequences;
    AniSeqHash SequenceHash;
    FAnimImportRecord* ImportRecord;

    UMeshAnimation() {}
    ~UMeshAnimation() override;

    // A loaded track breaking the key-count rule, or a chunk whose track
    // count is not the bone count, is logged and emptied (it samples as
    // the reference pose); a notify object that is no notify is dropped.
    void Serialize(FArchive& Ar) override;
    // Turns old notifies into notify objects and drops the times of tracks
    // whose times are 0, 1, 2, ...
    void PostLoad() override;

    // The sequence of that name, or null.
    virtual FMeshAnimSeq* GetAnimSeq(FName Name);
    // The motion chunk of the sequence of that name, or null.
    MotionChunk* GetMovement(FName Name);
    virtual void InitForDigestion();

private:
    // The index of the sequence of that name through the hash, or -1.
    INT FindSequence(FName Name);
};
