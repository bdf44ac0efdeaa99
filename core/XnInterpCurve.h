// Piecewise-linear curves of float keys.
#pragma once

#include "core/XnArray.h"
#include "core/XnMathBase.h"

struct FInterpCurvePoint
{
    FLOAT InVal;
    FLOAT OutVal;

    FInterpCurvePoint() = default;
    constexpr FInterpCurvePoint(FLOAT In, FLOAT Out) : InVal(In), OutVal(Out) {}
};

// A curve of points kept in ascending InVal, evaluated by linear
// interpolation between neighbouring points.
struct FInterpCurve
{
    TArray<FInterpCurvePoint> Points;

    // 0 with fewer than two points and outside [first InVal, last InVal];
    // otherwise the value between the first point whose InVal is not below In
    // and the point before it. Where those two share their InVal, the earlier
    // point's OutVal.
    FLOAT Eval(FLOAT In) const;
};
