/*
 * Loads and saves animation sets, converts older stored forms as they load, and finds sequences
 * and their motion chunks by name. UMeshAnimation::Serialize reads the data and empties whatever
 * breaks the count rules that sampling relies on; PostLoad then converts old notifies and drops
 * uniform key times. That order matters, because the check compares the number of times with the
 * number of rotations. Name lookups share SequenceHash, which fills on first need and is compared
 * with the live sequence list.
 */
#include "mesh/XnMeshAnimation.h"

#include "core/FMalloc.h"
#include "core/XnArchiveFields.h"
#include "core/XnNames.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnMesh.h"

FArchive& operator<<(FArchive& Ar, FNamedBone& B)
{
    Ar << B.Name;
    // Two 32-bit words follow the name in the stream. The first is passed over and one byte of the
    // second is kept, yet both must be streamed or the next bone would start at the wrong offset.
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
        // A refused or zero count leaves the array empty and reads no bytes.
        if (!Ar.CheckStoredCount(Num, 1, 1) || Num == 0)
            return Ar;
        // Num goes first because the Realloc call passes no count of its own.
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
        // A component of 0.5 becomes 16383 (16383.5 truncated). Components from -1 to 1 fit the
        // signed 16 bits.
        Key.X = appTruncWord(Q.X * 32767.0f);
        Key.Y = appTruncWord(Q.Y * 32767.0f);
        Key.Z = appTruncWord(Q.Z * 32767.0f);
        Key.W = appTruncWord(Q.W * 32767.0f);
    }
    for (const FVector& P : Positions)
    {
        FVectorComp& Key = *new (T.KeyPositions) FVectorComp;
        // 12.345 becomes 1234, which stands for 12.34. A SWORD holds positions up to 327.67 either
        // way.
        Key.X = appTruncWord(P.X * 100.0f);
        Key.Y = appTruncWord(P.Y * 100.0f);
        Key.Z = appTruncWord(P.Z * 100.0f);
    }
    // A time of 7.9 becomes 7; a time of 300 becomes 44, its low byte.
    for (const FLOAT Time : Times)
        *new (T.KeyTimes) BYTE = (BYTE)appTruncDword(Time);
}

FArchive& operator<<(FArchive& Ar, AnalogTrack& T)
{
    Ar << T.Flags;
    if (StoredLicenseeVersion(Ar) >= VER_COMPRESSED_ANIM_KEYS)
        return Ar << T.KeyQuats << T.KeyPositions << T.KeyTimes;
    // The old-key loader appends, so keys already held by a reused track would otherwise come
    // before the loaded ones.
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
    // One more track follows the array in the stream. It goes through the same operator, so it is
    // read in the form its version calls for and then discarded with the local.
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
    // The stream holds a float, so the byte goes through this local; only a load copies it back.
    FLOAT Rate = (FLOAT)S.FrameRate;
    Ar << Rate;
    if (Ar.Loading)
        S.FrameRate = (BYTE)appTruncDword(Rate);
    return Ar;
}

/*-----------------------------------------------------------------------------
	Sequence lookup.
-----------------------------------------------------------------------------*/

void AniSeqHash::ReMapSequence(TArray<FMeshAnimSeq>* Sequences)
{
    // The names without an entry, each once, in sequence order.
    TArray<FEntry> Added;
    // Find sees just the entries already grouped, so names waiting in Added are searched as well.
    // For the names Run, Walk, Run this adds indices 0 and 1, and the second Run gets no entry.
    for (INT i = 0; i < Sequences->Num(); i++)
    {
        const FName Name = (*Sequences)(i).Name;
        UBOOL bKnown = Find(Name) != nullptr;
        for (INT a = 0; !bKnown && a < Added.Num(); a++)
            bKnown = Added(a).Name == Name;
        if (!bKnown)
            Added.AddItem({Name, i});
    }
    // Leaving here keeps Generation as it is, so answers held by callers stand. Duplicate names
    // keep Count below the number of sequences, so lookups then scan the list again and end here.
    if (!Added.Num())
        return;
    // Regroup old and new entries by chain.
    TArray<FEntry> Grouped;
    Grouped.AddZeroed(Entries.Num() + Added.Num());
    // A counting sort by chain: count each chain, sum the counts into starts, then place the
    // entries. Sizes 2, 0, 3 give starts 0, 2, 2, 5, and Fill holds the next free slot of each
    // chain.
    INT Sizes[NUM_CHAINS] = {};
    for (const FEntry& E : Entries)
        Sizes[ChainOf(E.Name)]++;
    for (const FEntry& E : Added)
        Sizes[ChainOf(E.Name)]++;
    INT Fill[NUM_CHAINS];
    // From here until Keys is refilled, ChainStart describes the new layout while Keys still holds
    // the old one, so Find must not be called in between.
    ChainStart[0] = 0;
    for (INT c = 0; c < NUM_CHAINS; c++)
        ChainStart[c + 1] = ChainStart[c] + Sizes[c], Fill[c] = ChainStart[c];
    // Old entries are placed before added ones, which keeps the order inside a chain.
    for (const FEntry& E : Entries)
        Grouped(Fill[ChainOf(E.Name)]++) = E;
    for (const FEntry& E : Added)
        Grouped(Fill[ChainOf(E.Name)]++) = E;
    Entries = Grouped;
    Count = Entries.Num();
    Generation++;
    // Keys must match Entries slot for slot, since Find uses the position of a hit in Keys as the
    // index into Entries.
    Keys.Empty(Count + KEY_PAD);
    for (const FEntry& E : Entries)
        Keys.AddItem(E.Name.GetIndex());
    // Find may start a group of four at the last entry. With 5 entries that group covers slots 4
    // to 7, hence 5 + 3 slots. The value -1 is never taken for a hit, because Find masks off slots
    // past the chain's end.
    for (INT i = 0; i < KEY_PAD; i++)
        Keys.AddItem(-1);
}

void AniSeqHash::Release()
{
    Entries.Empty();
    Keys.Empty();
    Generation++;
    // Equal starts make every chain empty, so Find returns null without reading the freed Keys.
    for (INT& Start : ChainStart)
        Start = 0;
    Count = 0;
}

/*-----------------------------------------------------------------------------
	Notifies.
-----------------------------------------------------------------------------*/

void FMeshAnimSeq::UpdateOldNotifies(UObject* Outer)
{
    for (FMeshAnimNotify& Notify : Notifies)
        if (Notify.FunctionName != NAME_None)
        {
            UAnimNotify_Script* Script =
                ConstructObject<UAnimNotify_Script>(UAnimNotify_Script::StaticClass(), Outer, NAME_None, OF_Public);
            Script->NotifyName = Notify.FunctionName;
            Notify.NotifyObject = Script;
            // Clearing the name marks the notify as converted, so another call makes no second
            // object.
            Notify.FunctionName = NAME_None;
        }
}

/*-----------------------------------------------------------------------------
	UMeshAnimation.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UAnimation)
IMPLEMENT_CLASS(UMeshAnimation)

UMeshAnimation::~UMeshAnimation()
{
    ConditionalDestroy();
    SequenceHash.Release();
    if (ImportRecord)
    {
        // The record was built by placement new in appMalloc memory, so it is destroyed by hand
        // and given back with appFree, not with delete.
        ImportRecord->~FAnimImportRecord();
        appFree(ImportRecord);
        ImportRecord = nullptr;
    }
}

namespace
{
// Whether a track keeps the key-count rule sampling follows: no keys at
// all, or K rotations, K positions or one, and K times.
UBOOL KeysFollowTheRule(const AnalogTrack& T)
{
    // Counts of 12 rotations, 1 position and 12 times pass, as do 12, 12, 12; counts 12, 5, 12 and
    // 0, 1, 0 fail.
    const INT K = T.KeyQuats.Num;
    if (K == 0)
        return T.KeyPositions.Num == 0 && T.KeyTimes.Num == 0;
    return (T.KeyPositions.Num == K || T.KeyPositions.Num == 1) && T.KeyTimes.Num == K;
}

void EmptyTrack(AnalogTrack& T)
{
    T.KeyQuats.Empty();
    T.KeyPositions.Empty();
    T.KeyTimes.Empty();
}
} // namespace

void UMeshAnimation::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_Animation);
    UObject::Serialize(Ar);
    Ar << AnimAuxWord << AnimBones << MotionChunks << Sequences;
    if (!Ar.Loading)
        return;
    // Playback fires notify objects as notifies.
    for (FMeshAnimSeq& Seq : Sequences)
        for (FMeshAnimNotify& Notify : Seq.Notifies)
            if (Notify.NotifyObject && !Notify.NotifyObject->IsA(UAnimNotify::StaticClass()))
            {
                GLog->Logf(NAME_Warning, "%s: sequence %s: %s is no notify; dropped", GetFullName(), *Seq.Name,
                           Notify.NotifyObject->GetFullName());
                Notify.NotifyObject = nullptr;
            }
    for (INT c = 0; c < MotionChunks.Num(); c++)
    {
        MotionChunk& Chunk = MotionChunks(c);
        if (Chunk.Tracks.Num != AnimBones.Num())
        {
            GLog->Logf(NAME_Warning, "%s: motion chunk %i holds %i tracks for %i bones; emptied", GetFullName(), c,
                       Chunk.Tracks.Num, AnimBones.Num());
            // The emptied chunk stays in the list: removing it would shift later chunks away from
            // the sequences they belong to.
            Chunk.Tracks.Empty();
            continue;
        }
        for (INT t = 0; t < Chunk.Tracks.Num; t++)
            if (!KeysFollowTheRule(Chunk.Tracks(t)))
            {
                const AnalogTrack& T = Chunk.Tracks(t);
                GLog->Logf(NAME_Warning, "%s: motion chunk %i track %i holds %i rotations, %i positions, %i times; emptied",
                           GetFullName(), c, t, T.KeyQuats.Num, T.KeyPositions.Num, T.KeyTimes.Num);
                EmptyTrack(Chunk.Tracks(t));
            }
    }
}

void UMeshAnimation::PostLoad()
{
    UObject::PostLoad();
    for (FMeshAnimSeq& Seq : Sequences)
        Seq.UpdateOldNotifies(GetOuter());
    for (MotionChunk& Chunk : MotionChunks)
        for (INT t = 0; t < Chunk.Tracks.Num; t++)
        {
            AnalogTrack& T = Chunk.Tracks(t);
            // Uniform only when key k's time is k for every key.
            UBOOL bUniform = T.KeyTimes.Num > 0;
            // Times 0, 1, 2, 3 give a UniformKeyCount of 4 and are freed; times 0, 2, 4 are kept.
            // Times are bytes, so no track with more than 256 keys can pass. This must run once
            // per load: a second pass would find no times and reset the count to 0.
            for (INT k = 0; bUniform && k < T.KeyTimes.Num; k++)
                bUniform = T.KeyTimes(k) == k;
            T.UniformKeyCount = bUniform ? (DWORD)T.KeyTimes.Num : 0;
            if (bUniform)
                T.KeyTimes.Empty();
        }
}

INT UMeshAnimation::FindSequence(FName Name)
{
    // Differing counts mean that the table is new, that the list has changed length or that names
    // repeat.
    if (SequenceHash.Count != Sequences.Num())
        SequenceHash.ReMapSequence(&Sequences);
    const AniSeqHash::FEntry* Entry = SequenceHash.Find(Name);
    if (!Entry || Entry->Index < 0)
        return INDEX_NONE;
    // A changed list can have the same length as before, so the name at the stored index is
    // compared too.
    if (Entry->Index < Sequences.Num() && Sequences(Entry->Index).Name == Name)
        return Entry->Index;
    // The list changed after the entry was made.
    SequenceHash.ReMapSequence(&Sequences);
    Entry = SequenceHash.Find(Name);
    return Entry && Entry->Index >= 0 && Entry->Index < Sequences.Num() ? Entry->Index : INDEX_NONE;
}

FMeshAnimSeq* UMeshAnimation::GetAnimSeq(FName Name)
{
    const INT Index = FindSequence(Name);
    // The pointer leads into the array and lasts only until Sequences is resized.
    return Index >= 0 ? &Sequences(Index) : nullptr;
}

MotionChunk* UMeshAnimation::GetMovement(FName Name)
{
    const INT Index = FindSequence(Name);
    // A set may hold fewer chunks than sequences; a sequence without one gives null.
    return Index >= 0 && Index < MotionChunks.Num() ? &MotionChunks(Index) : nullptr;
}

void UMeshAnimation::InitForDigestion()
{
    if (!ImportRecord)
        ImportRecord = new (appMalloc(sizeof(FAnimImportRecord), "FAnimImportRecord")) FAnimImportRecord;
}
