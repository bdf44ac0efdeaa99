// FBulletTracerManager: the bullet tracers of a level.
#pragma once

#include "core/XnAnsi.h"

class ULevel;

class FBulletTracerManager
{
public:
    ULevel* Level;

    FBulletTracerManager() : Level(nullptr) {}
    ~FBulletTracerManager() {}

    // Advances the tracers by a frame.
    void Update(FLOAT /*DeltaSeconds*/) {}
};
