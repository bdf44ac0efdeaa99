// The skeletal instance's channels, links and sequence lookups, playback
// and the per-frame update, on a small mesh and animation set built here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimFixture.h"

// Calls that set up a channel grow the array to reach the index they are given. Index 256 is the
// highest they will make, so the array tops out at 257 entries; one index further is refused and
// the array keeps its size.
TEST(Channels, GrowingOperationsStopAt256)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->Channels.AddZeroed(1);
    EXPECT_EQ(I->SetBlendParams(256, 0.5f, 0, 0, NAME_None, 0), 1);
    EXPECT_EQ(I->Channels.Num(), 257);
    // The array grows to exactly the index needed plus one, so any later growth moves the
    // channels. A reference into Channels must not be held across a call that can grow it.
    EXPECT_EQ(I->Channels.Capacity, 257) << "no slack";
    EXPECT_EQ(I->SetBlendParams(257, 0.5f, 0, 0, NAME_None, 0), 0);
    EXPECT_EQ(I->Channels.Num(), 257);
    EXPECT_EQ(I->EnableChannelNotify(257, 1), 0);
    // A rate query on a channel that does not exist answers 30 and creates nothing.
    EXPECT_EQ(I->GetAnimRateOnChannel(300), 30.0f);
    EXPECT_EQ(I->PlayAnim(257, FName("Walk"), 1, 0, 0, 0, 0), 0);

    // A grown channel is all zeros.
    EXPECT_EQ(I->GetAnimSequence(200), FName(NAME_None));
    EXPECT_EQ(I->GetBlendAlpha(200), 0.0f);
    EXPECT_FALSE(I->IsAnimLooping(200));
    // Zero is a valid link index, the first linked set, so a grown channel does not count as
    // unlinked; that takes -1.
    EXPECT_EQ(I->Channels(200).LinkupIndex, 0);

    // Channel 0 takes no blend parameters, yet is made.
    FAnimFixture G;
    // The result is 0 although the array grew from empty to one entry, so a zero return does not
    // mean nothing changed.
    EXPECT_EQ(G.Instance->SetBlendParams(0, 0.5f, 0, 0, NAME_None, 0), 0);
    ASSERT_EQ(G.Instance->Channels.Num(), 1);
    EXPECT_EQ(G.Instance->Channels(0).BlendAlpha, 0.0f);
}

TEST(Channels, BlendParametersAndWeights)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->Channels.AddZeroed(2);
    EXPECT_EQ(I->SetBlendParams(1, 2.0f, 3.0f, 3.0f, FName("Tip"), 1), 1);
    const MeshAnimChannel& C = I->Channels(1);
    // SetBlendParams stores the alpha as given, here 2, while both blend times are cut to 1.
    // SetBlendAlpha further down does clamp to the range 0 to 1.
    EXPECT_EQ(C.BlendAlpha, 2.0f);
    EXPECT_EQ(C.BlendInTime, 1.0f);
    EXPECT_EQ(C.BlendOutTime, 1.0f);
    EXPECT_EQ(C.StartBone, 1);
    EXPECT_EQ(C.bGlobalPose, 1);
    I->SetBlendParams(1, 1.0f, 0, 0, FName("Nowhere"), 0);
    // A bone name the mesh does not know falls back to bone 0 rather than keeping the earlier
    // start bone, which was 1.
    EXPECT_EQ(I->Channels(1).StartBone, 0);
    // An alias stands for its bone.
    F.Mesh->TagAliases.AddItem(FName("Hand"));
    // TagAliases and TagBoneNames are paired by index: entry 0 says that Hand means Tip, which is
    // bone 1.
    F.Mesh->TagBoneNames.AddItem(FName("Tip"));
    I->SetBlendParams(1, 1.0f, 0, 0, FName("Hand"), 0);
    EXPECT_EQ(I->Channels(1).StartBone, 1);

    I->SetBlendAlpha(1, -0.5f);
    EXPECT_EQ(I->GetBlendAlpha(1), 0.0f);
    I->SetBlendAlpha(1, 2.0f);
    EXPECT_EQ(I->GetBlendAlpha(1), 1.0f);
    const struct
    {
        // UpdateBlendAlpha moves by at most Step towards Target and never past it: 0.9 + 0.25
        // would be 1.15 and stops at 1, while 0.5 goes to 0.75 or, downwards, to 0.25.
        FLOAT From, Target, Step, Result;
    } Steps[] = {{0.9f, 1, 0.25f, 1}, {0.5f, 1, 0.25f, 0.75f}, {0.5f, 0, 0.25f, 0.25f}};
    for (const auto& S : Steps)
    {
        I->Channels(1).BlendAlpha = S.From;
        I->UpdateBlendAlpha(1, S.Target, S.Step);
        EXPECT_FLOAT_EQ(I->GetBlendAlpha(1), S.Result) << S.From << " to " << S.Target;
    }
    // Invalid indices change nothing.
    I->BlendToAlpha(2, 1.0f, 1.0f);
    I->BlendToAlpha(2, 1.0f, -1.0f);
    I->ClearChannel(-1);
    // Index 2 is one past the end. Unlike SetBlendParams, BlendToAlpha does not grow the array to
    // reach it.
    EXPECT_EQ(I->Channels.Num(), 2);
}

TEST(Channels, RatesCopiesAndSequences)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    ASSERT_EQ(I->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 0), 1); // 30 frames at 30
    // The sign of the rate goes into bReverse and only its size is stored. Run has a sequence rate
    // of 30 / 30 = 1, so -2 becomes a Rate of 2 played in reverse.
    I->SetAnimRate(0, -2.0f);
    EXPECT_FLOAT_EQ(I->Channels(0).Rate, 2.0f);
    EXPECT_EQ(I->Channels(0).bReverse, 1);
    // This still answers 30 after the channel was set to twice the speed, so it does not reflect
    // the channel's own Rate.
    EXPECT_EQ(I->GetAnimRateOnChannel(0), 30.0f);

    I->Channels(0).BlendAlpha = 0.7f;
    // Copying to channel 3 grows the array from one entry to four before the fields are written.
    I->CopyAnimation(0, 3);
    ASSERT_EQ(I->Channels.Num(), 4);
    const MeshAnimChannel& C = I->Channels(3);
    EXPECT_EQ(C.Sequence, FName("Run"));
    EXPECT_EQ(C.Frame, I->Channels(0).Frame);
    EXPECT_EQ(C.Rate, I->Channels(0).Rate);
    EXPECT_EQ(C.BlendAlpha, 0.7f);
    EXPECT_EQ(C.StartBone, 0);
    EXPECT_EQ(C.bReverse, 0) << "not copied";

    // A sequence without frames has no rate: refused.
    I->SetAnimSequence(3, FName("Empty"));
    EXPECT_EQ(I->Channels(3).Sequence, FName("Run"));
    I->SetAnimSequence(3, FName("Walk"));
    EXPECT_EQ(I->Channels(3).Sequence, FName("Walk"));
    // SequenceRate is in whole sequences per second: 30 frames a second over 20 frames gives 1.5.
    EXPECT_FLOAT_EQ(I->Channels(3).SequenceRate, 1.5f);
    EXPECT_EQ(I->Channels(3).bHasNotifies, 1);
    EXPECT_EQ(I->Channels(3).Frame, C.Frame) << "the frame stays";
}

// The map is indexed by mesh bone and holds animation bone indices. With mesh bones A, B, C and
// animation bones C, A it reads 1, -1, 0, where -1 marks a bone the animation lacks; the return
// value counts the two matches.
TEST(Links, BoneMapsByName)
{
    FAnimFixture F;
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    for (const char* Name : {"A", "B", "C"})
        AddBone(Mesh, Name, 0);
    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    for (const char* Name : {"C", "A"})
        new (Anim->AnimBones) FNamedBone{FName(Name), 0};
    TArray<INT> Map;
    EXPECT_EQ(LinkAnimBonesToMesh(Mesh, Anim, Map), 2);
    ASSERT_EQ(Map.Num(), 3);
    EXPECT_EQ(Map(0), 1);
    EXPECT_EQ(Map(1), -1);
    EXPECT_EQ(Map(2), 0);
}

TEST(Links, TheDefaultAnimationLinksOnFirstLookup)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    // No link exists until something asks about sequences; GetAnimCount is the call that adds the
    // default animation here.
    ASSERT_EQ(I->AnimLinkups.Num(), 0);
    EXPECT_EQ(I->GetAnimCount(), F.Anim->Sequences.Num());
    ASSERT_EQ(I->AnimLinkups.Num(), 1);
    EXPECT_EQ(I->AnimLinkups(0).Anim, F.Anim);
    EXPECT_EQ(I->AnimLinkups(0).BoneMap.Num(), 2) << "mapped for this mesh";

    // Recorded as mapped when the default mesh is this mesh.
    FAnimFixture G;
    G.Mesh->DefaultAnimationMesh = G.Mesh;
    G.Instance->GetAnimCount();
    ASSERT_EQ(G.Instance->AnimLinkups.Num(), 1);
    // An empty bone map stands for a link that needs no remapping, so code reading BoneMap must
    // allow for zero entries.
    EXPECT_EQ(G.Instance->AnimLinkups(0).BoneMap.Num(), 0);

    // Linking a set that is already linked, or a null one, reports success without adding a second
    // entry.
    EXPECT_EQ(I->SetSkelAnim(F.Anim, nullptr), 1);
    EXPECT_EQ(I->SetSkelAnim(nullptr, nullptr), 1);
    EXPECT_EQ(I->AnimLinkups.Num(), 1);
    EXPECT_EQ(I->GetAnimIndexed(-1), nullptr);
    EXPECT_EQ(I->GetAnimIndexed(I->GetAnimCount()), nullptr);
    EXPECT_EQ(I->GetAnimIndexed(1), &F.Anim->Sequences(1));
}

TEST(Links, TheFirstLinkedSetWinsAndMeshesRemap)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    UMeshAnimation* Second = NewMeshObject<UMeshAnimation>();
    new (Second->AnimBones) FNamedBone{FName("Root"), 0};
    // Walk exists in both sets with different lengths, 20 and 99 frames, so the frame count shows
    // which set a lookup chose.
    AddSequence(Second, "Walk", 99);
    AddSequence(Second, "Jump", 8);
    I->SetSkelAnim(F.Anim, nullptr);
    I->SetSkelAnim(Second, nullptr);
    EXPECT_EQ(I->FindAnimObjectForSequence(FName("Walk")), F.Anim);
    EXPECT_EQ(I->AnimGetFrameCount(I->GetAnimNamed(FName("Walk"))), 20.0f);
    EXPECT_EQ(I->FindAnimObjectForSequence(FName("Jump")), Second);
    // The count is the sum over all linked sets. The hidden second Walk is included, so it is not
    // a count of distinct names.
    EXPECT_EQ(I->GetAnimCount(), F.Anim->Sequences.Num() + 2);

    ASSERT_EQ(I->PlayAnim(0, FName("Jump"), 1, 0, 1, 0, 0), 1);
    EXPECT_EQ(I->Channels(0).LinkupIndex, 1);
    // A placeholder entry makes it visible that SetMesh empties the cached bone coordinates, which
    // belong to the old mesh.
    I->CachedBoneCoords.AddItem(FCoords());
    // Another mesh whose bones come the other way round.
    USkeletalMesh* Other = NewMeshObject<USkeletalMesh>();
    AddBone(Other, "Tip", 0);
    AddBone(Other, "Root", 0);
    I->SetMesh(Other);
    EXPECT_EQ(I->CachedBoneCoords.Num(), 0);
    // Maps are rebuilt for the new bone order. Mesh bone 0 is now Tip, animation bone 1 in the
    // first set; the second set has only Root, so Tip maps to -1 there.
    EXPECT_EQ(I->AnimLinkups(0).BoneMap(0), 1);
    EXPECT_EQ(I->AnimLinkups(1).BoneMap(1), 0);
    EXPECT_EQ(I->AnimLinkups(1).BoneMap(0), -1);
    EXPECT_TRUE(I->IsAnimating(0)) << "channels play on";
}

TEST(Links, SequenceQueries)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    // The handle is an untyped pointer to the sequence record inside the animation set. The
    // AnimGet calls take it back and accept null, answering with NAME_None or zero.
    void* Walk = I->GetAnimNamed(FName("Walk"));
    ASSERT_NE(Walk, nullptr);
    EXPECT_EQ(I->AnimGetName(Walk), FName("Walk"));
    EXPECT_EQ(I->AnimGetGroup(Walk), FName("Moving"));
    EXPECT_TRUE(I->AnimIsInGroup(Walk, FName("Moving")));
    EXPECT_EQ(I->AnimGetGroup(I->GetAnimNamed(FName("Run"))), FName(NAME_None));
    EXPECT_EQ(I->AnimGetRate(Walk), 30.0f);
    EXPECT_EQ(I->AnimGetNotifyCount(Walk), 2);
    EXPECT_FLOAT_EQ(I->AnimGetNotifyTime(Walk, 1), 0.4f);
    EXPECT_EQ(I->AnimGetNotifyObject(Walk, 0), F.Notifies[0]);
    // Notify 5 of two: as a null sequence.
    EXPECT_EQ(I->AnimGetNotifyTime(Walk, 5), 0.0f);
    EXPECT_EQ(I->AnimGetNotifyText(Walk, 5), nullptr);
    EXPECT_EQ(I->AnimGetNotifyObject(Walk, -1), nullptr);
    EXPECT_EQ(I->AnimGetName(nullptr), FName(NAME_None));
    EXPECT_EQ(I->AnimGetRate(nullptr), 0.0f);
}

TEST(Playback, PlayAnimSetsUpTheChannel)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    // A tween starts one frame before the sequence, at -1/20 = -0.05, and runs to 0 in the given
    // 0.2 seconds, hence a tween rate of 0.05 / 0.2 = 0.25. LastFrame is 1 - 1/20 = 0.95.
    ASSERT_EQ(I->PlayAnim(0, FName("Walk"), 1, 0.2f, 0, 0, 0), 1); // 20 frames at 30
    const MeshAnimChannel& C = I->Channels(0);
    EXPECT_FLOAT_EQ(C.SequenceRate, 1.5f);
    EXPECT_FLOAT_EQ(C.Rate, 1.5f);
    EXPECT_FLOAT_EQ(C.LastFrame, 0.95f);
    EXPECT_FLOAT_EQ(C.Frame, -0.05f);
    EXPECT_FLOAT_EQ(C.TweenRate, 0.25f);
    EXPECT_TRUE(I->IsAnimTweening(0));
    F.Update(0.2f);
    EXPECT_NEAR(I->Channels(0).Frame, 0.0f, 1e-6f);

    // Without a tween the channel starts just above 0, nearer to it when looping. LastFrame is
    // 0.95 except for a reverse play that does not loop, where it is 1.
    const struct
    {
        const char* Name;
        INT bLooping, bReverse;
        FLOAT Tween, Frame, LastFrame;
    } Cases[] = {{"no tween", 0, 0, 0, 0.001f, 0.95f},
                 {"looping", 1, 0, 0, 0.0001f, 0.95f},
                 {"reverse", 0, 1, 0, 0.001f, 1.0f},
                 {"looping reverse", 1, 1, 0, 0.0001f, 0.95f}};
    for (const auto& K : Cases)
    {
        FAnimFixture G;
        ASSERT_EQ(G.Instance->PlayAnim(0, FName("Walk"), 1, K.Tween, K.bLooping, K.bReverse, 0), 1) << K.Name;
        EXPECT_FLOAT_EQ(G.Instance->Channels(0).Frame, K.Frame) << K.Name;
        EXPECT_FLOAT_EQ(G.Instance->Channels(0).LastFrame, K.LastFrame) << K.Name;
        EXPECT_EQ(G.Instance->Channels(0).TweenRate, 0.0f) << K.Name;
    }

    // Tween at the speed of the animation before.
    FAnimFixture H;
    H.Instance->PlayAnim(0, FName("Walk"), 1, 0, 0, 0, 1); // absolute rate 1
    // OldRate is set by hand so that the negative tween has a known speed to take over: the result
    // is 0.5 itself, not a value worked out from a duration.
    H.Instance->Channels(0).OldRate = 0.5f;
    H.Instance->PlayAnim(0, FName("Run"), 1, -1, 0, 0, 0);
    EXPECT_FLOAT_EQ(H.Instance->Channels(0).TweenRate, 0.5f);

    // A pure tween and the refusals.
    ASSERT_EQ(I->PlayAnim(2, FName("Run"), 0, 0.5f, 0, 0, 0), 1);
    EXPECT_EQ(I->Channels.Num(), 3);
    // Run has 30 frames, so the tween covers 1/30 in 0.5 seconds, which is 1/15 per second. With a
    // rate of 0 the channel has nothing to play after the tween.
    EXPECT_FLOAT_EQ(I->Channels(2).TweenRate, 1.0f / 15.0f);
    EXPECT_EQ(I->Channels(2).Rate, 0.0f);
    EXPECT_EQ(I->PlayAnim(5, FName("Walk"), 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(I->Channels.Num(), 6);
    // A negative rate is refused here, although SetAnimRate accepts one and turns it into reverse
    // play.
    EXPECT_EQ(I->PlayAnim(0, FName("Walk"), -1, 0, 0, 0, 0), 0);
    EXPECT_EQ(I->PlayAnim(0, FName("Empty"), 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(I->PlayAnim(0, FName("Nothing"), 1, 0, 0, 0, 0), 0);
}

// Asking for the sequence that already loops on the channel does not restart it. The frame stays,
// the 0.3 tween is ignored, and Rate and OldRate both become 2 * 1.5 = 3.
TEST(Playback, LoopingTheLoopOnlyChangesTheRate)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    ASSERT_EQ(I->PlayAnim(0, FName("Walk"), 1, 0, 1, 0, 0), 1);
    F.Update(0.1f);
    const FLOAT Frame = I->Channels(0).Frame;
    ASSERT_EQ(I->PlayAnim(0, FName("Walk"), 2, 0.3f, 1, 0, 0), 1);
    EXPECT_EQ(I->Channels(0).Frame, Frame);
    EXPECT_FLOAT_EQ(I->Channels(0).Rate, 3.0f);
    EXPECT_FLOAT_EQ(I->Channels(0).OldRate, 3.0f);
}

TEST(Update, EndsAndLoops)
{
    {
        FAnimFixture F;
        USkeletalMeshInstance* I = F.Instance;
        I->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 1);
        MeshAnimChannel& C = I->Channels(0);
        // With bHasNotifies cleared the end is still reported, so AnimEnd does not depend on the
        // sequence having notifies. The step to 0.9 + 0.2 = 1.1 passes LastFrame, and the channel
        // is held at 0.95.
        C.Frame = 0.9f, C.LastFrame = 0.95f, C.bHasNotifies = 0;
        F.Update(0.2f);
        EXPECT_FLOAT_EQ(I->Channels(0).Frame, 0.95f);
        EXPECT_EQ(I->Channels(0).Rate, 0.0f);
        EXPECT_EQ(F.Actor->Ends, (std::vector<INT>{0}));
        EXPECT_EQ(I->AnimEndChannel, 0);
        EXPECT_EQ(I->Status, 0);
    }
    {
        FAnimFixture F;
        F.Instance->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 1);
        F.Instance->Channels(0).Frame = 0.9f;
        F.Instance->EnableChannelNotify(0, 0);
        F.Update(0.2f);
        EXPECT_EQ(F.Instance->Channels(0).Rate, 0.0f);
        EXPECT_TRUE(F.Actor->Ends.empty()) << "ends silently";
    }
    {
        FAnimFixture F;
        F.Instance->PlayAnim(0, FName("Run"), 1, 0, 1, 0, 1);
        MeshAnimChannel& C = F.Instance->Channels(0);
        C.Frame = 0.9f, C.LastFrame = 0.95f;
        F.Update(0.2f);
        // A loop wraps at 1, not at LastFrame: 0.9 + 0.2 = 1.1 becomes 0.1, where wrapping at 0.95
        // would give 0.15. Each pass still reports AnimEnd while the rate is kept.
        EXPECT_NEAR(F.Instance->Channels(0).Frame, 0.1f, 1e-5f);
        EXPECT_EQ(F.Actor->Ends, (std::vector<INT>{0}));
        EXPECT_EQ(F.Instance->Channels(0).Rate, 1.0f);
    }
}

TEST(Update, NotifiesFireInTimeOrder)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->PlayAnim(0, FName("Walk"), 1, 0, 0, 0, 1); // notifies at 0.3, 0.4
    I->Channels(0).Frame = 0.25f;
    F.Update(0.2f);
    // GNotified is a global log that later steps append to, so it is cleared before each new
    // expectation.
    EXPECT_EQ(GNotified, (std::vector<std::string>{"0.3", "0.4"}));
    EXPECT_NEAR(I->Channels(0).Frame, 0.45f, 1e-5f);
    EXPECT_EQ(I->NotifyChannel, 0);

    // One at the old frame does not fire; one at the new frame does.
    GNotified.clear();
    I->Channels(0).Frame = 0.3f;
    F.Update(0.1f);
    EXPECT_EQ(GNotified, (std::vector<std::string>{"0.4"}));

    // Another channel fires only above half weight.
    const FLOAT Alphas[] = {0.5f, 0.51f};
    for (INT k = 0; k < 2; k++)
    {
        GNotified.clear();
        I->PlayAnim(1, FName("Walk"), 1, 0, 0, 0, 1);
        I->Channels(1).BlendAlpha = Alphas[k];
        // From 0.25 to 0.35 only the notify at 0.3 is passed, so the expected number of entries
        // equals k. Channel 0 is stopped below to keep its own notifies out of the log.
        I->Channels(1).Frame = 0.25f;
        I->Channels(0).Rate = 0.0f;
        F.Update(0.1f);
        EXPECT_EQ(GNotified.size(), (size_t)k) << Alphas[k];
    }
}

// The update keeps each channel's record between frames; it is found
// again once the animation's lookup is rebuilt. With "Walk" named twice the
// first in the list wins each time.
TEST(Update, TheRecordFollowsTheAnimationsLookup)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    UMeshAnimation* A = F.Anim;
    A->Sequences(0).Name = FName("Idle");
    A->Sequences(3).Name = FName("Walk"); // the "Step" record: a notify at 0.5
    // Renaming a record does not update the name lookup. Releasing the hash forces a rebuild, and
    // the update must then drop the record it kept.
    A->SequenceHash.Release();
    I->PlayAnim(0, FName("Walk"), 1, 0, 0, 0, 1);
    I->Channels(0).Frame = 0.25f;
    F.Update(0.3f);
    EXPECT_EQ(GNotified, (std::vector<std::string>{"0.5"}));

    A->Sequences(0).Name = FName("Walk"); // notifies at 0.3 and 0.4
    A->SequenceHash.Release();
    GNotified.clear();
    I->Channels(0).Frame = 0.25f;
    // PlayAnim is not called again, so the update itself has to find the new record. Going from
    // 0.25 to 0.55 would pass 0.5 in the old record but passes 0.3 and 0.4 in this one.
    F.Update(0.3f);
    EXPECT_EQ(GNotified, (std::vector<std::string>{"0.3", "0.4"}));
}

TEST(Update, FadesAndUnlinkedChannels)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->PlayAnim(1, FName("Walk"), 1, 0, 1, 0, 0);
    // The fade runs evenly from 0 to 1 over 0.5 seconds, so 0.25 seconds gives half. The blending
    // flag stays set until the target is reached.
    I->BlendToAlpha(1, 1.0f, 0.5f);
    F.Update(0.25f);
    EXPECT_FLOAT_EQ(I->Channels(1).BlendAlpha, 0.5f);
    EXPECT_EQ(I->Channels(1).bBlendingToAlpha, 1);
    F.Update(0.25f);
    EXPECT_FLOAT_EQ(I->Channels(1).BlendAlpha, 1.0f);
    EXPECT_EQ(I->Channels(1).bBlendingToAlpha, 0);

    // No time left: on the target after one update.
    I->BlendToAlpha(1, 0.25f, -1.0f);
    F.Update(0.1f);
    EXPECT_EQ(I->Channels(1).BlendAlpha, 0.25f);
    EXPECT_EQ(I->Channels(1).bBlendingToAlpha, 0);

    // An unlinked channel is passed over entirely: neither its frame nor the fade just started
    // moves.
    I->Channels(1).LinkupIndex = -1;
    I->BlendToAlpha(1, 1.0f, 0.5f);
    const FLOAT Frame = I->Channels(1).Frame;
    F.Update(0.25f);
    EXPECT_EQ(I->Channels(1).Frame, Frame);
    EXPECT_EQ(I->Channels(1).BlendAlpha, 0.25f);

    // An owner without a mesh reports no channel animating, even to the
    // instance it still holds.
    I->PlayAnim(0, FName("Walk"), 1, 0, 1, 0, 0);
    const FLOAT Frame0 = I->Channels(0).Frame;
    F.Actor->Mesh = nullptr;
    I->Mesh = nullptr;
    I->UpdateAnimation(0.25f);
    EXPECT_EQ(I->Channels(0).Frame, Frame0);
}

TEST(Update, FreezeStopAndForcePose)
{
    FAnimFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->PlayAnim(0, FName("Walk"), 1, 0, 1, 0, 0);
    I->PlayAnim(1, FName("Run"), 1, 0, 1, 0, 0);
    // The position is given in frames and stored as a fraction: 10 / 20 = 0.5. Frame 40 would be 2
    // and is held at 1, and a channel that does not exist is refused.
    EXPECT_EQ(I->FreezeAnimAt(10, 0), 1);
    EXPECT_EQ(I->Channels(0).Frame, 0.5f);
    EXPECT_FALSE(I->IsAnimating(0));
    I->FreezeAnimAt(40, 0);
    EXPECT_EQ(I->Channels(0).Frame, 1.0f);
    EXPECT_EQ(I->FreezeAnimAt(0, 9), 0);

    new (I->BoneScalers) MeshBoneScaler();
    // With 1 passed, channel 0 keeps its sequence while channel 1 is cleared. The bone scalers are
    // emptied as well.
    EXPECT_EQ(I->StopAnimating(1), 1);
    EXPECT_EQ(I->Channels(0).Sequence, FName("Walk"));
    EXPECT_EQ(I->Channels(1).Sequence, FName(NAME_None));
    EXPECT_EQ(I->BoneScalers.Num(), 0);

    // Notifies above 0.9 (before the wrap) and in (-0.1, 0.1].
    GNotified.clear();
    EXPECT_EQ(I->AnimForcePose(FName("Step"), 0.1f, 0.2f, 2), 1);
    // The step of 0.2 back from 0.1 begins at -0.1, which is 0.9 before the wrap. The range before
    // the wrap fires first; within the second range 0.1 comes ahead of -0.05, so the order is not
    // by time.
    EXPECT_EQ(GNotified, (std::vector<std::string>{"0.95", "0.1", "-0.05"}));
    EXPECT_EQ(I->Channels(2).Sequence, FName("Step"));
    EXPECT_EQ(I->Channels(2).Frame, 0.1f);
    GNotified.clear();
    // A step of zero covers no range, so even the notify exactly at 0.1 stays silent.
    I->AnimForcePose(FName("Step"), 0.1f, 0.0f, 2);
    EXPECT_TRUE(GNotified.empty());
    EXPECT_EQ(I->AnimForcePose(FName("Nothing"), 0.1f, 0.2f, 2), 0);
}

TEST(Update, AnimEndHandlers)
{
    // A handler that plays on: the new animation gets the rest of the time.
    {
        FAnimFixture F;
        F.Instance->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 1);
        F.Instance->Channels(0).Frame = 0.9f;
        // Read before the update because the handler's PlayAnim overwrites it with the value for
        // Walk. Run ends at 1 - 1/30, so about 0.133 of the step to 1.1 is left, and Walk moves on
        // from 0.001 by that much.
        const FLOAT LastFrame = F.Instance->Channels(0).LastFrame;
        F.Actor->OnAnimEnd = [&](AAnimTestActor*, INT Channel) {
            EXPECT_FALSE(F.Instance->IsAnimating(Channel)) << "idle when told";
            F.Instance->PlayAnim(Channel, FName("Walk"), 1, 0, 0, 0, 1);
        };
        F.Update(0.2f);
        EXPECT_EQ(F.Instance->Channels(0).Sequence, FName("Walk"));
        EXPECT_NEAR(F.Instance->Channels(0).Frame, 0.001f + (1.1f - LastFrame), 1e-5f);
    }
    // A handler that gives the actor another mesh: the old instance goes
    // when its update returns, and nothing touches it after.
    {
        FAnimFixture F;
        FAnimFixture Other;
        USkeletalMeshInstance* Old = F.Instance;
        // The old instance is gone after the update, so its slot in the object table is remembered
        // here instead of reading through Old later.
        const INT OldIndex = Old->GetIndex();
        Old->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 1);
        Old->PlayAnim(1, FName("Run"), 1, 0, 0, 0, 1);
        // Both channels would reach their end in the same update, so a single entry in Ends proves
        // that the loop stopped after channel 0.
        Old->Channels(0).Frame = Old->Channels(1).Frame = 0.9f;
        F.Actor->OnAnimEnd = [&](AAnimTestActor* A, INT) {
            A->Mesh = Other.Mesh;
            // Asking the new mesh for an instance replaces the actor's current one. The old one is
            // only marked at this point, since its update is still running further up the stack,
            // which is why its Status can still be read.
            A->Mesh->MeshGetInstance(A);
            EXPECT_EQ(Old->Status, MESHINST_Replaced);
        };
        F.Update(0.2f);
        EXPECT_EQ(F.Actor->Ends, (std::vector<INT>{0})) << "channel 1 skipped once replaced";
        EXPECT_EQ(UObject::GObjObjects(OldIndex), nullptr);
        ASSERT_NE(F.Actor->MeshInstance, nullptr);
        EXPECT_EQ(F.Actor->MeshInstance->GetMesh(), Other.Mesh);
        F.Update(0.1f);
    }
    // A handler after which the owner no longer draws a mesh: it no longer
    // animates, so the channels after it stay where they are.
    {
        FAnimFixture F;
        F.Instance->PlayAnim(0, FName("Run"), 1, 0, 0, 0, 1);
        F.Instance->PlayAnim(1, FName("Run"), 1, 0, 0, 0, 1);
        F.Instance->Channels(0).Frame = 0.9f;
        // Channel 1 would only reach 0.7 and report no end either way, so its unchanged frame is
        // what shows that it was not updated.
        F.Instance->Channels(1).Frame = 0.5f;
        F.Actor->OnAnimEnd = [&](AAnimTestActor* A, INT) { A->DrawType = DT_Sprite; };
        F.Update(0.2f);
        EXPECT_EQ(F.Actor->Ends, (std::vector<INT>{0}));
        EXPECT_EQ(F.Instance->Channels(1).Frame, 0.5f);
    }
}
