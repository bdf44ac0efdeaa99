// Piecewise-linear curves.
#include "core/XnInterpCurve.h"

FLOAT FInterpCurve::Eval(FLOAT In) const
{
    const INT Num = Points.Num();
    if (Num < 2 || In < Points(0).InVal || In > Points(Num - 1).InVal)
        return 0.0f;
    // The first point from 1 on whose InVal is not below In. A NaN input, or
    // keys out of order, may leave none: nothing to interpolate.
    for (INT i = 1; i < Num; i++)
    {
        const FInterpCurvePoint& P = Points(i - 1);
        const FInterpCurvePoint& Q = Points(i);
        if (Q.InVal >= In)
        {
            const FLOAT Range = Q.InVal - P.InVal;
            if (Range == 0.0f)
                return P.OutVal;
            return Lerp(P.OutVal, Q.OutVal, (In - P.InVal) / Range);
        }
    }
    return 0.0f;
}
