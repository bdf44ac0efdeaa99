// A seven-bone tree posed by animations built in code, and the helpers the
// pose, controller and root-motion tests share.
//
// Bones: 0 root; 1 and 2 under 0; 3 under 2; 4 under 1; 5 under 4; 6 under 5.
// Sequences of the default animation (each 10 frames at 30):
// "A" uniform keys (4), TrackTime 4, every bone turning and moving;
// "B" stored times 0, 2, 5, TrackTime 6; "Root" moves the root along X by 5
// per key (keys 0, 1, 2; TrackTime 3), the other bones hold one key;
// "Holes" as "A" with bone 3's track empty.
#pragma once

#include <array>
#include <vector>

#include "AnimFixture.h"
#include "mesh/XnSkelAnim.h"
#include "platform/FMemFileManagerPSX2.h"
#include "tests/fixtures/ReferencePose.h"

FQuat AxisAngle(FVector Axis, FLOAT Angle);
FQuatComp ToComp(const FQuat& Q);
FVectorComp ToComp(const FVector& V);
// A track with these keys (Times empty: uniform).
AnalogTrack& AddTrack(MotionChunk& Chunk, const std::vector<FQuat>& Rotations, const std::vector<FVector>& Positions,
                      const std::vector<BYTE>& Times = {});

struct FPoseFixture
{
    USkeletalMesh* Mesh;
    UMeshAnimation* Anim;
    AAnimTestActor* Actor;
    USkeletalMeshInstance* Instance;

    FPoseFixture();

    // Puts the sequence on the channel at the frame (growing the channels).
    MeshAnimChannel& Play(INT Channel, const char* Sequence, FLOAT Frame);
    // Evaluates in a new tick.
    void Evaluate(DWORD Mode = 2);
    // The reference pose of channel 0 alone at its frame.
    std::vector<RefPose::Bone> Reference(const char* Sequence, FLOAT Frame) const;
    // The reference local pose of a sequence at a frame.
    void ReferenceLocal(const char* Sequence, FLOAT Frame, std::vector<RefPose::Quat>& Q,
                        std::vector<std::array<float, 3>>& P) const;
    std::vector<RefPose::Bone> Compose(const std::vector<RefPose::Quat>& Q,
                                       const std::vector<std::array<float, 3>>& P) const;
};

// The largest difference between the skeleton and a reference pose.
FLOAT PoseError(const USkeletalMeshInstance* Instance, const std::vector<RefPose::Bone>& Ref);
// The largest difference between two skeletons (1e9 for another count).
FLOAT CoordsError(const TArray<FCoords>& A, const TArray<FCoords>& B);
