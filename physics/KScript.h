// The rigid-body parameter classes the actors refer to. The system carries
// no rigid-body solver: these only hold what script and packages give them.
#pragma once

#include "core/XnClass.h"

class UKarmaParamsCollision : public UObject
{
    DECLARE_ENGINE_CLASS(UKarmaParamsCollision, UObject, 0, Engine)
public:
    UKarmaParamsCollision() {}
};
