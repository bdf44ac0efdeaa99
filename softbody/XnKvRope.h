// The rope an actor draws through (its bHasRope flag). Least form until
// ropes land: it draws nothing.
#pragma once

#include "core/XnList.h"

class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;

class UKvRope
{
public:
    virtual ~UKvRope() = default;
    virtual void Render(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*) {}
};
