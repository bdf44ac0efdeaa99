// An actor as the scene renderer draws it. Least form until the scene
// renderer lands: the actor drawn.
#pragma once

class AActor;

class FDynamicActor
{
public:
    AActor* Actor;

    explicit FDynamicActor(AActor* InActor) : Actor(InActor) {}
};
