// FBulletTracerManager: the bullet tracers of a level.
#pragma once

#include "core/XnAnsi.h"

class ULevel;
class FLevelSceneNode;
class FRenderInterface;

// Draws the bullet tracers in fixed colours; the game tick clears it outside
// a standalone game.
extern UBOOL GBulletTracerFixedColours;

class FBulletTracerManager
{
public:
    ULevel* Level;

    FBulletTracerManager() : Level(nullptr) {}
    ~FBulletTracerManager() {}

    // Advances the tracers by a frame; until the tracers land the call is
    // recorded with its delta.
    void Update(FLOAT DeltaSeconds);
    // Draws the live tracers for the view; until the tracers land the call
    // is recorded.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};
