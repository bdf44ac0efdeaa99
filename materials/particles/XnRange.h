// The random ranges of the particle settings (the soft bodies' settings use
// them too).
#pragma once

#include "core/XnVector.h"

// A draw is Max + (Min - Max) * appFrand(), written so everywhere: a fixed
// random sequence gives fixed results.
struct FRange
{
    FLOAT Min = 0.0f;
    FLOAT Max = 0.0f;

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
