// AEmitter: the actor of a particle system. Least form until the particles
// land: the flag its native Kill sets.
#pragma once

#include "world/XnActor.h"

class AEmitter : public AActor
{
    DECLARE_ENGINE_CLASS(AEmitter, AActor, 0, Engine)

public:
    DWORD bKilled : 1;
    DWORD : 31;

    AEmitter() {}
};
