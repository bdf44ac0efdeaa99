// Piecewise-linear curves of float keys.
#pragma once

#include <cstring>

#include "core/FMalloc.h"
#include "core/XnMathBase.h"

struct FInterpCurvePoint
{
    FLOAT InVal;
    FLOAT OutVal;

    FInterpCurvePoint() = default;
    constexpr FInterpCurvePoint(FLOAT In, FLOAT Out) : InVal(In), OutVal(Out) {}
};

// TEMPORARY: stands in for TArray<FInterpCurvePoint> until the container
// templates are merged; same layout and the members the curve uses.
struct FInterpCurvePointArray
{
    FInterpCurvePoint* Elements = nullptr;
    INT Count = 0;
    INT Capacity = 0;

    FInterpCurvePointArray() = default;
    FInterpCurvePointArray(const FInterpCurvePointArray& Other) { *this = Other; }
    FInterpCurvePointArray& operator=(const FInterpCurvePointArray& Other)
    {
        if (this != &Other)
        {
            Empty();
            Add(Other.Count);
            if (Count)
                memcpy(Elements, Other.Elements, sizeof(FInterpCurvePoint) * Count);
        }
        return *this;
    }
    ~FInterpCurvePointArray() { Empty(); }

    INT Num() const { return Count; }
    FInterpCurvePoint& operator()(INT i) { return Elements[i]; }
    const FInterpCurvePoint& operator()(INT i) const { return Elements[i]; }
    INT Add(INT n)
    {
        const INT Index = Count;
        Count += n;
        if (Count > Capacity)
        {
            Capacity = Count <= 8 ? Count : Count + 8;
            Elements = static_cast<FInterpCurvePoint*>(
                appRealloc(Elements, sizeof(FInterpCurvePoint) * Capacity, "FInterpCurvePoint"));
        }
        return Index;
    }
    void Empty()
    {
        if (Elements)
            appFree(Elements);
        Elements = nullptr;
        Count = Capacity = 0;
    }
};

// A curve of points kept in ascending InVal, evaluated by linear
// interpolation between neighbouring points.
struct FInterpCurve
{
    FInterpCurvePointArray Points;

    // 0 with fewer than two points and outside [first InVal, last InVal];
    // otherwise the value between the first point whose InVal is not below In
    // and the point before it. Where those two share their InVal, the earlier
    // point's OutVal.
    FLOAT Eval(FLOAT In) const;
};
