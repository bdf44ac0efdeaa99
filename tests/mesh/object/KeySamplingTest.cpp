// Sampling compressed key tracks and the rotation math under the pose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PoseFixture.h"

namespace
{
// A track whose key k sits at X = k with no rotation, so a sample's X
// shows the keys and the fraction it used.
AnalogTrack& AddLadder(MotionChunk& Chunk, INT Keys, const std::vector<BYTE>& Times = {})
{
    std::vector<FQuat> Rotations(Keys, FQuat(0, 0, 0, 1));
    std::vector<FVector> Positions;
    for (INT k = 0; k < Keys; k++)
        Positions.push_back(FVector((FLOAT)k, 0, 0));
    return AddTrack(Chunk, Rotations, Positions, Times);
}

std::vector<BYTE> TimesEvery(INT Keys, INT Step)
{
    std::vector<BYTE> Times;
    for (INT k = 0; k < Keys; k++)
        Times.push_back((BYTE)(k * Step));
    return Times;
}
} // namespace

TEST(KeySampling, KeySearchWrapAndFraction)
{
    struct FCase
    {
        const char* What;
        INT Keys;
        std::vector<BYTE> Times; // empty: uniform
        FLOAT TrackTime, Time;
        INT bReverse, bLooping;
        FLOAT ExpectX;
    };
    const FCase Cases[] = {
        {"one key, any time", 1, {}, 5, 3.7f, 0, 0, 0},
        {"one key, reversed and looping", 1, {}, 5, 4.5f, 1, 1, 0},
        {"uniform 10 at 3.5: keys 3 and 4, half way", 10, {}, 10, 3.5f, 0, 0, 3.5f},
        {"0, 10, 20 at 25: key 2 towards key 0", 3, {0, 10, 20}, 30, 25, 0, 0, 1},
        {"0, 10, 20 at 20: key 2", 3, {0, 10, 20}, 30, 20, 0, 0, 2},
        {"0, 10, 20 at 5", 3, {0, 10, 20}, 30, 5, 0, 0, 0.5f},
        {"reversed past the last key, not looping: key 2", 3, {0, 10, 20}, 30, 25, 1, 0, 2},
        {"reversed past the last key, looping: towards key 0", 3, {0, 10, 20}, 30, 25, 1, 1, 1},
        {"no distance to the next key: fraction 1", 3, {0, 10, 20}, 20, 20, 0, 0, 0},
        {"uniform time past the keys: the last key", 4, {}, 10, 7, 0, 0, 3.0f - 3.0f * 4.0f / 7.0f},
        {"40 uniform keys by bisection", 40, {}, 40, 17.25f, 0, 0, 17.25f},
        {"40 stored keys by bisection", 40, TimesEvery(40, 3), 120, 50, 0, 0, 16.0f + 2.0f / 3.0f},
        {"40 stored keys reversed: linear", 40, TimesEvery(40, 3), 120, 50, 1, 0, 16.0f + 2.0f / 3.0f},
        {"bisection below key 1", 40, TimesEvery(40, 3), 120, 1.5f, 0, 0, 0.5f},
        {"bisection at the last key", 40, TimesEvery(40, 3), 120, 117, 0, 0, 39},
    };
    for (const FCase& Case : Cases)
    {
        MotionChunk Chunk;
        Chunk.TrackTime = Case.TrackTime;
        AddLadder(Chunk, Case.Keys, Case.Times);
        FQuat Q(9, 9, 9, 9);
        FVector P(-1, -1, -1);
        ASSERT_TRUE(GetTrackRotPos(&Chunk, 0, Case.Time, Q, P, nullptr, 0, Case.bReverse, Case.bLooping)) << Case.What;
        EXPECT_NEAR(P.X, Case.ExpectX, 1e-4) << Case.What;
        EXPECT_NEAR(Q.W, 1.0f, 1e-6) << Case.What;
    }
}

TEST(KeySampling, TracksWithoutUsableKeysSampleNothing)
{
    MotionChunk Chunk;
    Chunk.TrackTime = 4;
    new (Chunk.Tracks) AnalogTrack();                               // emptied at load
    AddTrack(Chunk, {FQuat(0, 0, 0, 1)}, {FVector(0, 0, 0), FVector(1, 0, 0)}, {0, 1}); // one rotation for two keys
    FQuat Q(1, 2, 3, 4);
    FVector P(5, 6, 7);
    for (INT Track : {0, 1, 2, -1})
    {
        EXPECT_FALSE(GetTrackRotPos(&Chunk, Track, 1.0f, Q, P, nullptr, 0, 0, 0)) << Track;
        EXPECT_EQ(Q.W, 4.0f);
        EXPECT_EQ(P.X, 5.0f);
    }
    EXPECT_FALSE(GetTrackRotPos(nullptr, 0, 1.0f, Q, P, nullptr, 0, 0, 0));
}

TEST(KeySampling, TheRootUnrollsAcrossTheLoop)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    MotionChunk Chunk;
    Chunk.TrackTime = 30;
    AnalogTrack& T = AddLadder(Chunk, 3, {0, 10, 20});
    // The last rotation key differs, to show which key the root takes.
    T.KeyQuats(2) = ToComp(AxisAngle(FVector(0, 0, 1), 0.5f));
    FQuat Q;
    FVector P;

    // Forwards past the last key: positions move on by one loop (2).
    I->LastSampleTime = 20;
    GetTrackRotPos(&Chunk, 0, 25, Q, P, I, 1, 0, 0);
    EXPECT_NEAR(P.X, 2.0f, 1e-4) << "without the root rule 1";
    EXPECT_EQ(I->LastSampleTime, 25.0f);
    EXPECT_EQ(I->bRelockRootMotion, 0);
    const FQuat Last = DecodeQuat(T.KeyQuats(2));
    EXPECT_NEAR(Q.Z, Last.Z, 1e-5) << "the root's rotation does not wrap";

    // Going back in time: relock, and both keys shifted by last - first.
    GetTrackRotPos(&Chunk, 0, 5, Q, P, I, 1, 0, 0);
    EXPECT_EQ(I->bRelockRootMotion, 1);
    EXPECT_NEAR(P.X, 2.5f, 1e-4);
    EXPECT_NEAR(Q.Z, Last.Z, 1e-5);

    // Other tracks never touch the root bookkeeping.
    I->bRelockRootMotion = 0;
    GetTrackRotPos(&Chunk, 0, 1, Q, P, I, 0, 0, 0);
    EXPECT_EQ(I->LastSampleTime, 5.0f);
    EXPECT_EQ(I->bRelockRootMotion, 0);
    EXPECT_NEAR(P.X, 0.1f, 1e-4);
}

TEST(RotationMath, Slerps)
{
    FQuat Out;
    const FQuat A(0, 0, 0, 1);
    FastSlerpNormQuat(A, A, 0.3f, Out);
    EXPECT_TRUE(Out.X == 0 && Out.Y == 0 && Out.Z == 0 && Out.W == 1);
    // Near keys: the normalised weighted sum.
    FastSlerpNormQuat(A, FQuat(0, 0, 0.6f, 0.8f), 0.5f, Out);
    const FLOAT Len = std::sqrt(0.3f * 0.3f + 0.9f * 0.9f);
    EXPECT_NEAR(Out.Z, 0.3f / Len, 1e-6);
    EXPECT_NEAR(Out.W, 0.9f / Len, 1e-6);
    // Far keys: a true slerp.
    FastSlerpNormQuat(A, FQuat(0, 0, 1, 0), 0.5f, Out);
    EXPECT_NEAR(Out.Z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(Out.W, std::sqrt(0.5f), 1e-6);
    const FQuat S = SlerpQuat(A, FQuat(0, 0, 1, 0), 1.0f / 3.0f);
    EXPECT_NEAR(S.Z, 0.5f, 1e-6);
    EXPECT_NEAR(S.W, std::sqrt(0.75f), 1e-6);
    // A dot product of 1 or more gives the first unchanged.
    const FQuat Long(0, 0, 0, 1.5f);
    EXPECT_EQ(SlerpQuat(Long, Long, 0.5f).W, 1.5f);

    const FQuat Tiny = NormalizeQuat(FQuat(0, 0, 0.001f, 0));
    EXPECT_TRUE(Tiny.X == 0 && Tiny.Y == 0 && Tiny.Z == 0.1f && Tiny.W == 0);
    const FQuat Flipped = AlignQuat(FQuat(0, 0, -0.6f, -0.8f), A);
    EXPECT_TRUE(Flipped.Z == 0.6f && Flipped.W == 0.8f);
}

TEST(RotationMath, QuaternionsAndCoordinatesRoundTrip)
{
    const FQuat Cases[] = {
        AxisAngle(FVector(1, 2, 3), 0.7f), AxisAngle(FVector(-1, 0.5f, 0.2f), 2.5f), // W > 0
        FQuat(1, 0, 0, 0), FQuat(0, 1, 0, 0), FQuat(0, 0, 1, 0),                   // each half-turn branch
    };
    for (const FQuat& Q : Cases)
    {
        const FQuat R = FCoordsQuaternion(FQuaternionCoords(Q));
        EXPECT_NEAR(R.X, Q.X, 1e-5);
        EXPECT_NEAR(R.Y, Q.Y, 1e-5);
        EXPECT_NEAR(R.Z, Q.Z, 1e-5);
        EXPECT_NEAR(R.W, Q.W, 1e-5);
        // W below 0: the same rotation as -Q.
        const FQuat N(-Q.X, -Q.Y, -Q.Z, -Q.W);
        if (Q.W > 0)
        {
            const FQuat M = FCoordsQuaternion(FQuaternionCoords(N));
            EXPECT_NEAR(M.X, Q.X, 1e-5);
            EXPECT_NEAR(M.W, Q.W, 1e-5);
        }
    }
    // A quarter turn about Z.
    const FCoords C = FQuaternionCoords(AxisAngle(FVector(0, 0, 1), PI / 2));
    EXPECT_NEAR(C.XAxis.Y, -1.0f, 1e-6);
    EXPECT_NEAR(C.YAxis.X, 1.0f, 1e-6);
    EXPECT_NEAR(C.ZAxis.Z, 1.0f, 1e-6);
}

TEST(RotationMath, SequencesFindTheirMotion)
{
    FPoseFixture F;
    EXPECT_EQ(F.Anim->GetMovement(FName("B")), &F.Anim->MotionChunks(1));
    EXPECT_EQ(F.Anim->GetMovement(FName("Nowhere")), nullptr);
    // A sequence without a chunk has no motion.
    AddSequence(F.Anim, "NoChunk");
    EXPECT_EQ(F.Anim->GetMovement(FName("NoChunk")), nullptr);
}
