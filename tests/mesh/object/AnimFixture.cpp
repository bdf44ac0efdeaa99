/*
 * Builds a small animated mesh with an actor showing it, and logs the callbacks that playback
 * triggers. The constructor fills the sequences and their notifies before it asks the mesh for the
 * actor's instance. Fired notifies then append to one global list, while animation ends go to the
 * actor's own.
 */
#include "AnimFixture.h"

#include <cstdio>

IMPLEMENT_CLASS(URecordingNotify)
IMPLEMENT_CLASS(AAnimTestActor)

std::vector<std::string> GNotified;

void URecordingNotify::Notify(UMeshInstance*, AActor*)
{
    char Text[32];
    // Six significant digits hide float rounding: 0.3f is logged as "0.3", so tests can compare
    // plain text.
    std::snprintf(Text, sizeof(Text), "%g", Time);
    GNotified.push_back(Text);
}

void AAnimTestActor::NotifyAnimEnd(INT Channel)
{
    // Recorded before the callback runs, so the callback already finds this channel in Ends.
    Ends.push_back(Channel);
    if (OnAnimEnd)
        OnAnimEnd(this, Channel);
}

namespace
{
URecordingNotify* AddNotify(FMeshAnimSeq& Seq, FLOAT Time)
{
    URecordingNotify* Notify = NewMeshObject<URecordingNotify>();
    Notify->Time = Time;
    *new (Seq.Notifies) FMeshAnimNotify() = {Time, NAME_None, Notify};
    return Notify;
}
} // namespace

FAnimFixture::FAnimFixture()
{
    // The list is shared by all fixtures: constructing a second one drops what the first has
    // logged.
    GNotified.clear();
    Mesh = NewMeshObject<USkeletalMesh>();
    AddBone(Mesh, "Root", 0);
    AddBone(Mesh, "Tip", 0);
    Anim = NewMeshObject<UMeshAnimation>();
    for (const char* Name : {"Root", "Tip"})
        new (Anim->AnimBones) FNamedBone{FName(Name), 0};
    FMeshAnimSeq& Walk = AddSequence(Anim, "Walk", 20, 30);
    Walk.GroupNames.AddItem(FName("Moving"));
    Notifies[0] = AddNotify(Walk, 0.3f);
    Notifies[1] = AddNotify(Walk, 0.4f);
    AddSequence(Anim, "Run", 30, 30);
    AddSequence(Anim, "Empty", 0, 30);
    FMeshAnimSeq& Step = AddSequence(Anim, "Step", 10, 30);
    // Appended as listed, so the array is not in time order.
    for (FLOAT Time : {0.95f, 0.1f, 0.5f, -0.1f, -0.05f})
        AddNotify(Step, Time);
    Mesh->DefaultAnimation = Anim;

    Actor = NewMeshObject<AAnimTestActor>();
    Actor->DrawType = DT_Mesh;
    Actor->Mesh = Mesh;
    Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Actor));
}
