// Ladders and stairs: the game's ladder node and volume, the stair node,
// volume and orientation marker. Records only until their code lands (the
// ladder marker with the end it marks, which the AI reads).
#pragma once

#include "world/XnEngineClasses.h"

class AKvLadder : public ALadder
{
    DECLARE_ENGINE_CLASS(AKvLadder, ALadder, 0, KvEngine)
public:
    // The marker at the ladder's top (else its foot).
    DWORD m_bIsTopOfLadder : 1;
    DWORD : 31;
    AKvLadder() {}
};

class AKvLadderVolume : public ALadderVolume
{
    DECLARE_ENGINE_CLASS(AKvLadderVolume, ALadderVolume, 0, KvEngine)
public:
    AKvLadderVolume() {}
};

class AKvStairs : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvStairs, ANavigationPoint, 0, KvEngine)
public:
    AKvStairs() {}
};

class AKvStairVolume : public APhysicsVolume
{
    DECLARE_ENGINE_CLASS(AKvStairVolume, APhysicsVolume, 0, KvEngine)
public:
    AKvStairVolume() {}
};

class AKvStairOrientation : public AActor
{
    DECLARE_ENGINE_CLASS(AKvStairOrientation, AActor, 0, KvEngine)
public:
    AKvStairOrientation() {}
};
