// Level operations the frame tick calls whose home is the level, spawning
// and destroying code, in the least form the tick needs until that lands;
// and the per-frame list records the tick keeps on GEngineMem.
#pragma once

#include "world/XnLevel.h"

// A deferred group member: its full index in Actors.
struct FDeferredTick
{
    INT Index;
    FDeferredTick* Next;
};

// An actor still to tick in this frame (the level's NewlySpawned list).
struct FActorLink
{
    AActor* Actor;
    FActorLink* Next;
};

// Pushes an actor onto the level's NewlySpawned list (a node on GEngineMem).
void PushNewlySpawned(ULevel* Level, AActor* Actor);

// Moves a member to another group: it joins ToGroup's members and counts;
// FromGroup's controller count drops. The running pass removes the old entry.
void LevelMoveGroupActor(ULevelBase* Level, AActor* Actor, INT Index, INT FromGroup, INT ToGroup);
// The AI group holding fewer controllers (for a controller) or fewer
// members; group 0 only when strictly smaller.
INT LevelEmptierAIGroup(ULevelBase* Level, AActor* Actor);
// Marks the actor destroyed and empties its slot (the level's destroy code
// does the rest once it lands); the call is recorded.
UBOOL LevelDestroyActor(ULevel* Level, AActor* Actor, UBOOL bNetForce = 0);
// Recorded; the destroyed actors' clean-up comes with the level code.
void LevelCleanupDestroyed(ULevel* Level, UBOOL bForce);
// Fills the level info's date and time: the platform's clock writes
// nothing, so the fields keep their values.
void LevelUpdateTime(ULevel* Level, ALevelInfo* Info);
// Whether nothing blocks the line (the level's single line check with
// 0x286 and zero extent); recorded, and clear until collision lands.
UBOOL LevelClearLine(ULevel* Level, AActor* Source, FVector Start, FVector End);
// The bullet tracers' frame update; recorded with the delta.
void LevelUpdateBulletTracers(ULevel* Level, FLOAT DeltaSeconds);
