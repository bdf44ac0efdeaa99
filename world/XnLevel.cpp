#include "world/XnLevel.h"

#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"

IMPLEMENT_CLASS(ULevelBase)
IMPLEMENT_CLASS(ULevel)

ULevelBase::ULevelBase()
    : Actors(this), CurrentAIGroup(0), CurrentTickGroup(0), DeferredTicks(nullptr), NetworkDriver(nullptr),
      Engine(nullptr)
{
}

ULevel::ULevel()
    : Model(nullptr), TextBlocks{}, TimeSeconds(0.0f), Hash(nullptr), FirstDeleted(nullptr), NewlySpawned(nullptr),
      InTick(0), FrameParity(0), iFirstDynamicActor(0), BulletTracers(nullptr)
{
}

ALevelInfo* ULevel::GetLevelInfo() const
{
    return Actors.Num() ? Cast<ALevelInfo>(Actors(0)) : nullptr;
}
