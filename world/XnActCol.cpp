#include "world/XnActCol.h"

namespace
{
// The level's hash until the octree lands: a plain list of the actors. An
// actor in it has one node entry, as the octree would give it at least one.
class FCollisionHashList : public FCollisionHashBase
{
public:
    void Tick() override {}
    void AddActor(AActor* Actor) override
    {
        if (Actor->OctreeNodes.Num())
            return;
        Actors.AddItem(Actor);
        Actor->OctreeNodes.AddItem(0);
    }
    void RemoveActor(AActor* Actor) override
    {
        if (Actors.RemoveItem(Actor))
            Actor->OctreeNodes.Empty();
    }
    FCheckResult* ActorLineCheck(FMemStack&, FVector, FVector, FVector, DWORD, DWORD, AActor*) override
    {
        appNotBuiltYet("FCollisionHashBase::ActorLineCheck");
    }
    FCheckResult* ActorPointCheck(FMemStack&, FVector, FVector, DWORD, DWORD, UBOOL, AActor*) override
    {
        appNotBuiltYet("FCollisionHashBase::ActorPointCheck");
    }
    FCheckResult* ActorRadiusCheck(FMemStack&, FVector, FLOAT, DWORD) override
    {
        appNotBuiltYet("FCollisionHashBase::ActorRadiusCheck");
    }
    FCheckResult* ActorEncroachmentCheck(FMemStack&, AActor*, FVector, FRotator, DWORD, DWORD) override
    {
        appNotBuiltYet("FCollisionHashBase::ActorEncroachmentCheck");
    }

private:
    TArray<AActor*> Actors;
};
} // namespace

FCollisionHashBase* GNewCollisionHash()
{
    return new FCollisionHashList;
}
