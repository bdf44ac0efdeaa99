// AKvWallHit: an impact effect of one surface kind (a decal, a sound and a
// sparks emitter), pooled by the level loader. Least form until the game
// objects land: the class of its sparks emitter.
#pragma once

#include "world/XnActor.h"

class AKvWallHit : public AActor
{
    DECLARE_ENGINE_CLASS(AKvWallHit, AActor, 0, Engine)

public:
    // The class of the sparks emitter of this surface kind; none: no sparks.
    UClass* m_SparksClass;

    AKvWallHit() {}
};
