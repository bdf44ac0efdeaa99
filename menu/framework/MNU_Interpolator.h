// The blend curves between keyframes, each precomputed once into a table.
#pragma once

#include "console/BaseTypes.h"
#include "menu/framework/MNU_Singleton.h"

class MNU_CInterpolator
{
public:
    enum TCurve
    {
        None = 0,
        Linear = 1,
        Square = 2,
        Root = 3,
        Sin = 4,
        Circle = 5,
        CircleDecel = 6,
        CurveCount = 7
    };
    struct TInterpolationInstruction
    {
        FLOAT duration; // seconds from the start keyframe to the end one
        FLOAT elapsed;  // seconds since the start keyframe
        INT curve;
    };

    SQWORD m_nSamples = 0;
    FLOAT* m_apfTables[CurveCount] = {};

    MNU_CInterpolator() { Init(300); }
    ~MNU_CInterpolator();
    MNU_CInterpolator(const MNU_CInterpolator&) = delete;
    MNU_CInterpolator& operator=(const MNU_CInterpolator&) = delete;

    // Makes and fills the tables of curves 1 to 6 with n samples each.
    void Init(long n);
    // from blended towards to along the instruction's curve.
    FLOAT GetInterpolatedValue(FLOAT from, FLOAT to, const TInterpolationInstruction* in) const;
};
