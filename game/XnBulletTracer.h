// FBulletTracerManager: the bullet tracers of a level.
#pragma once

#include "core/XnAnsi.h"
#include "core/XnVector.h"

class ULevel;
class APawn;
class FLevelSceneNode;
class FRenderInterface;

// Draws the bullet tracers in fixed colours; the game tick clears it outside
// a standalone game.
extern UBOOL GBulletTracerFixedColours;

class FBulletTracerManager
{
public:
    ULevel* Level;
    // The tracers asked for (AActor::AddBulletTracer) and the last one's
    // path and shooter; recorded until the tracers land.
    INT Requested;
    FVector LastStart;
    FVector LastEnd;
    APawn* LastShooter;

    FBulletTracerManager() : Level(nullptr), Requested(0), LastStart(0, 0, 0), LastEnd(0, 0, 0), LastShooter(nullptr) {}
    ~FBulletTracerManager() {}

    // Advances the tracers by a frame; until the tracers land the call is
    // recorded with its delta.
    void Update(FLOAT DeltaSeconds);
    // Draws the live tracers for the view; until the tracers land the call
    // is recorded.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};
