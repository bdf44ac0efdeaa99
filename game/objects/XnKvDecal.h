// Decals: the projected decal, the level's decal manager and a group of
// decals switched on together. Records only until the decals' code lands.
#pragma once

#include "render/projectors/AProjector.h"

class AKvDecal : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvDecal, AProjector, 0, Engine)
public:
    AKvDecal() {}
};

class AKvDecalManager : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDecalManager, AActor, 0, Engine)
public:
    AKvDecalManager() {}
};

class AKvDecalGroup : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDecalGroup, AActor, 0, Engine)
public:
    AKvDecalGroup() {}
};
