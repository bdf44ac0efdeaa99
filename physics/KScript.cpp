#include "physics/KScript.h"

IMPLEMENT_CLASS(UKarmaParamsCollision)
