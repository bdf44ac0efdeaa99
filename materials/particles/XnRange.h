// The random ranges of the particle settings (the soft bodies' settings use
// them too).
#pragma once

#include "core/XnVector.h"

// A draw is Max + (Min - Max) * appFrand(), written so everywhere: a fixed
// random sequence gives fixed results. No member initialisers: an object's
// ranges come from its class defaults before its constructor runs, which
// must leave them as they are.
struct FRange
{
    FLOAT Min;
    FLOAT Max;

    FLOAT Draw() const;
};

// Three ranges; a draw takes Z, then Y, then X.
struct FRangeVector
{
    FRange X;
    FRange Y;
    FRange Z;

    FVector Draw() const;
};
