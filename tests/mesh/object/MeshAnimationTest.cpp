// The animation set: sequence lookup, the notifies and key times PostLoad
// converts, and the tracks loading empties.
#include <gtest/gtest.h>

#include "MeshFixture.h"
#include "core/XnPackage.h"
#include "mesh/XnAnimNotify.h"

namespace
{
// Quats below zero means one rotation for each time; an explicit count lets a test make rotations
// and times disagree. The reference is good only until the next track is added to the chunk.
AnalogTrack& AddTrack(MotionChunk& Chunk, std::initializer_list<BYTE> Times, INT Quats = -1, INT Positions = 1)
{
    AnalogTrack& T = *new (Chunk.Tracks) AnalogTrack();
    const INT Keys = Quats < 0 ? (INT)Times.size() : Quats;
    for (INT k = 0; k < Keys; k++)
        *new (T.KeyQuats) FQuatComp() = {0, 0, 0, 32767};
    for (INT k = 0; k < Positions; k++)
        new (T.KeyPositions) FVectorComp();
    for (BYTE Time : Times)
        *new (T.KeyTimes) BYTE = Time;
    return T;
}
} // namespace

// PostLoad replaces times that equal their own index by a bare count. {0, 1, 2, 3, 4} becomes
// count 5 with no times, and {0, 2, 4} stays because key 1 is at 2. {0, 3, 2} has matching first
// and last keys, so checking only the ends would wrongly drop it. An empty track gives 0 for both.
TEST(MeshAnimation, KeyTimesDropWhenEveryKeyIsItsIndex)
{
    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
    AddTrack(Chunk, {0, 1, 2, 3, 4});
    AddTrack(Chunk, {0, 2, 4});
    AddTrack(Chunk, {0, 3, 2});
    AddTrack(Chunk, {});
    Anim->PostLoad();
    const INT Uniform[] = {5, 0, 0, 0}, Times[] = {0, 3, 3, 0};
    for (INT t = 0; t < 4; t++)
    {
        EXPECT_EQ(Chunk.Tracks(t).UniformKeyCount, (DWORD)Uniform[t]) << t;
        EXPECT_EQ(Chunk.Tracks(t).KeyTimes.Num, Times[t]) << t;
    }
}

TEST(MeshAnimation, SequenceLookup)
{
    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    AddSequence(Anim, "Walk", 10);
    AddSequence(Anim, "Run", 20);
    AddSequence(Anim, "Walk", 30);
    ASSERT_NE(Anim->GetAnimSeq(FName("Walk")), nullptr);
    EXPECT_EQ(Anim->GetAnimSeq(FName("Walk"))->FrameCount, 10) << "the first of a name wins";
    EXPECT_EQ(Anim->GetAnimSeq(FName("Run")), &Anim->Sequences(1));
    EXPECT_EQ(Anim->GetAnimSeq(FName("Jump")), nullptr);
    // Three sequences share two names, and the failed search for "Jump" has left no entry behind.
    EXPECT_EQ(Anim->SequenceHash.Count, 2);

    // Sequences added after the first lookup are found.
    AddSequence(Anim, "Jump", 5);
    // The list grew from three to four after the hash was built, so the lookup has to notice the
    // change instead of repeating its earlier null.
    EXPECT_EQ(Anim->GetAnimSeq(FName("Jump")), &Anim->Sequences(3));

    // An entry whose index left the list answers null.
    Anim->Sequences.Remove(1, 3);
    // Only sequence 0 is left, while the hash still holds index 3 for "Jump". The index must be
    // checked against the list before it is used.
    EXPECT_EQ(Anim->GetAnimSeq(FName("Jump")), nullptr);
    EXPECT_EQ(Anim->GetAnimSeq(FName("Walk")), &Anim->Sequences(0));

    Anim->SequenceHash.Release();
    EXPECT_EQ(Anim->SequenceHash.Count, 0);
    // Asks the hash directly, because GetAnimSeq could fill it again from the sequences that
    // remain.
    EXPECT_EQ(Anim->SequenceHash.Find(FName("Walk")), nullptr);
}

TEST(MeshAnimation, FunctionNotifiesBecomeScriptNotifies)
{
    // A package of its own makes the outer of the converted notify checkable: it must be the
    // animation's package, not the transient one.
    UPackage* Package = UObject::CreatePackage(nullptr, "NotifyPackage");
    UMeshAnimation* Anim = ConstructObject<UMeshAnimation>(UMeshAnimation::StaticClass(), Package, FName("Anim"));
    FMeshAnimSeq& Seq = AddSequence(Anim, "Wave");
    UAnimNotify* Existing = NewMeshObject<UAnimNotify>();
    *new (Seq.Notifies) FMeshAnimNotify() = {0.25f, FName("PlayStep"), nullptr};
    *new (Seq.Notifies) FMeshAnimNotify() = {0.5f, NAME_None, Existing};
    Anim->PostLoad();
    UAnimNotify_Script* Script = Cast<UAnimNotify_Script>(Seq.Notifies(0).NotifyObject);
    ASSERT_NE(Script, nullptr);
    EXPECT_EQ(Script->NotifyName, FName("PlayStep"));
    EXPECT_EQ(Script->GetOuter(), Package);
    // The name moves into the new object and is cleared here. The second entry has no function
    // name, so its object is left as it was.
    EXPECT_EQ(Seq.Notifies(0).FunctionName, FName(NAME_None));
    EXPECT_EQ(Seq.Notifies(1).NotifyObject, Existing);
}

TEST(MeshAnimation, LoadEmptiesTracksSamplingCouldNotFollow)
{
    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    // Two bones are the measure for the chunks below: a chunk needs one track for each bone.
    new (Anim->AnimBones) FNamedBone();
    new (Anim->AnimBones) FNamedBone();
    MotionChunk& Sound = *new (Anim->MotionChunks) MotionChunk();
    AddTrack(Sound, {0, 1, 2}, 3, 3);
    AddTrack(Sound, {0, 1, 2}, 2, 1); // three times, two rotations
    MotionChunk& Short = *new (Anim->MotionChunks) MotionChunk();
    AddTrack(Short, {0});
    AddSequence(Anim, "A");
    // B is taken after the last sequence is added, since another append could move the array and
    // leave the reference dangling.
    FMeshAnimSeq& B = AddSequence(Anim, "B");
    UAnimNotify* Notify = NewMeshObject<UAnimNotify>();
    *new (B.Notifies) FMeshAnimNotify() = {0.5f, NAME_None, Notify};
    *new (B.Notifies) FMeshAnimNotify() = {0.6f, NAME_None, NewMeshObject<UMesh>()};

    UMeshAnimation* Loaded = NewMeshObject<UMeshAnimation>();
    const TArray<BYTE> Source = ArrayOf(SaveObject(Anim));
    FRecordReader Reader(Source);
    EXPECT_EQ(LoadObject(Loaded, Reader), "");
    EXPECT_EQ(Reader.Offset, Source.Num());
    ASSERT_EQ(Loaded->MotionChunks.Num(), 2);
    ASSERT_EQ(Loaded->MotionChunks(0).Tracks.Num, 2);
    EXPECT_EQ(Loaded->MotionChunks(0).Tracks(0).KeyQuats.Num, 3);
    const AnalogTrack& Broken = Loaded->MotionChunks(0).Tracks(1);
    // Counts are not negative, so a sum of zero means all three arrays are empty. The track itself
    // stays in place, which keeps track indices in step with bone indices.
    EXPECT_EQ(Broken.KeyQuats.Num + Broken.KeyPositions.Num + Broken.KeyTimes.Num, 0);
    // The chunk stays in the list too, only without tracks, so the two chunks still line up with
    // the two sequences.
    EXPECT_EQ(Loaded->MotionChunks(1).Tracks.Num, 0) << "one track for two bones";
    ASSERT_EQ(Loaded->Sequences.Num(), 2);
    // Objects go by their address here: a notify stays, anything else is
    // dropped.
    EXPECT_EQ(Loaded->Sequences(1).Notifies(0).NotifyObject, Notify);
    EXPECT_EQ(Loaded->Sequences(1).Notifies(1).NotifyObject, nullptr);
}

TEST(MeshAnimation, TheEmptyAnimationReadsNothing)
{
    const TArray<BYTE> Source = FBytes().U32(0xDEADBEEF).Array();
    FRecordReader Reader(Source);
    NewMeshObject<UAnimation>()->Serialize(Reader);
    // Four bytes were there to be taken, so an offset of 0 shows that nothing was read.
    EXPECT_EQ(Reader.Offset, 0);

    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    Anim->InitForDigestion();
    FAnimImportRecord* Record = Anim->ImportRecord;
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Record->Scale, 1.0f);
    Anim->InitForDigestion();
    // A repeated call keeps the first record instead of replacing it.
    EXPECT_EQ(Anim->ImportRecord, Record);
}
