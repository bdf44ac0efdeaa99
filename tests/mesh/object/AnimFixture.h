// A two-bone mesh ("Root", "Tip") whose default animation holds "Walk" (20
// frames at 30, group "Moving", notifies at 0.3 and 0.4), "Run" (30 at 30),
// "Empty" (no frames) and "Step" (10 at 30, notifies at 0.95, 0.1, 0.5,
// -0.1 and -0.05), shown by an actor that records its "AnimEnd" calls; and
// notifies that record their times.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MeshFixture.h"
#include "mesh/XnAnimNotify.h"
#include "world/XnActor.h"

// The times of the notifies fired, in order.
extern std::vector<std::string> GNotified;

class URecordingNotify : public UAnimNotify
{
    DECLARE_CLASS(URecordingNotify, UAnimNotify, 0, MeshTest)
public:
    FLOAT Time;
    URecordingNotify() {}
    void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class AAnimTestActor : public AActor
{
    DECLARE_CLASS(AAnimTestActor, AActor, 0, MeshTest)
public:
    std::vector<INT> Ends;
    std::function<void(AAnimTestActor*, INT)> OnAnimEnd;
    AAnimTestActor() {}
    void NotifyAnimEnd(INT Channel) override;
};

struct FAnimFixture
{
    USkeletalMesh* Mesh;
    UMeshAnimation* Anim;
    AAnimTestActor* Actor;
    USkeletalMeshInstance* Instance;
    URecordingNotify* Notifies[2];

    FAnimFixture();
    void Update(FLOAT DeltaSeconds) { Actor->UpdateAnimation(DeltaSeconds); }
};
