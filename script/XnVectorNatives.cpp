// Script vectors, rotators and interpolation curves. Results and
// by-reference arguments are written as X, Y and Z (or the three angles)
// only, since a script vector's storage may end after Z.
#include "core/XnInterpCurve.h"
#include "core/XnMath.h"
#include "script/XnNative.h"

namespace
{
// Copies 12 bytes, so it relies on X, Y and Z being the first three floats of FVector. Assigning a
// whole FVector through Dest instead could write past the end of a script variable.
void StoreVector(void* Dest, const FVector& V) { memcpy(Dest, &V, 3 * sizeof(FLOAT)); }
// The whole struct is copied here, so FRotator must hold nothing beyond what a script rotator has
// room for.
void StoreRotator(void* Dest, const FRotator& R) { memcpy(Dest, &R, sizeof(FRotator)); }

// Each component times the reciprocal of the divisor, formed once.
FVector DivideVector(const FVector& V, FLOAT Divisor)
{
    // There is no check for zero: with IEEE floats a zero divisor gives an infinite scale, which
    // turns nonzero components infinite and zero components into NaN. Multiplying by a rounded
    // reciprocal can also differ in the last bit from dividing each component, so the two forms
    // are not interchangeable where exact results matter.
    const FLOAT Scale = 1.f / Divisor;
    return FVector(V.X * Scale, V.Y * Scale, V.Z * Scale);
}
FRotator DivideRotator(const FRotator& R, FLOAT Divisor)
{
    // Goes through the same rotator-times-float operator as the multiply natives, so whatever
    // rounding that operator applies to the angles holds for division too.
    return R * (1.f / Divisor);
}

// Normalize's component: into -32768 .. 32767.
INT NormalizeAxis(INT Angle)
{
    // The mask first wraps any angle, negative ones included, into 0 .. 65535; the upper half then
    // moves down one full turn. So 40000 becomes -25536, -1 becomes 65535 and then -1 again, and
    // 32768 becomes -32768.
    const INT A = (INT)((DWORD)Angle & 0xFFFF);
    return A >= 32768 ? A - 65536 : A;
}

// One RotRand component: the doubling wraps, the remainder truncates.
INT RandomAngle()
{
    // The cast binds before the remainder, so the division is signed and the result lies in -65534
    // .. 65534. A draw of 40000 doubles to 80000 and yields 14465; a draw of 0x7FFFFFFF doubles to
    // 0xFFFFFFFE, which reads as -2 and stays -2. Doubling as DWORD keeps the wrap well defined,
    // where a signed overflow would not be.
    return (INT)((DWORD)appRand() * 2u) % 65535;
}
} // namespace

/*-----------------------------------------------------------------------------
	Rotators.
-----------------------------------------------------------------------------*/

void UObject::execNormalize(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(R);
    P_FINISH;
    StoreRotator(Result, FRotator(NormalizeAxis(R.Pitch), NormalizeAxis(R.Yaw), NormalizeAxis(R.Roll)));
}

// Tells whether A lies ahead of B along the shorter way round. When the plain difference exceeds
// half a turn the short way crosses zero, so the comparison is reversed: A = 100 and B = 65436
// differ by 65336, and 100 < 65436 gives true, since A is only 200 ahead. Equal angles give false;
// exactly half a turn apart, the larger masked angle counts as ahead.
void UObject::execClockwiseFrom_IntInt(FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    // Masking makes negative or multi-turn inputs comparable and keeps the difference below within
    // -65535 .. 65535, so it cannot overflow.
    const INT A16 = A & 0xFFFF, B16 = B & 0xFFFF;
    const INT Diff = A16 - B16;
    *(DWORD*)Result = (Diff < 0 ? -Diff : Diff) <= 32768 ? B16 < A16 : A16 < B16;
}

void UObject::execOrthoRotation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(X);
    P_GET_VECTOR(Y);
    P_GET_VECTOR(Z);
    P_FINISH;
    StoreRotator(Result, FCoords(FVector(0, 0, 0), X, Y, Z).OrthoRotation());
}

// The axes of the unit system composed with R by /= (GetAxes) or *=.
static void WriteAxes(FFrame& Stack, UBOOL Inverse)
{
    P_GET_ROTATOR(R);
    // Only the addresses of the three arguments are used; the values they hold on entry have no
    // effect.
    P_GET_VECTOR_REF(X);
    P_GET_VECTOR_REF(Y);
    P_GET_VECTOR_REF(Z);
    P_FINISH;
    // Works on a copy, because the operators below change their left side and GMath.IdentityCoords
    // is shared.
    FCoords Coords = GMath.IdentityCoords;
    if (Inverse)
        Coords /= R;
    else
        Coords *= R;
    StoreVector(XAddr, Coords.XAxis);
    StoreVector(YAddr, Coords.YAxis);
    StoreVector(ZAddr, Coords.ZAxis);
}

void UObject::execGetAxes(FFrame& Stack, void*)
{
    WriteAxes(Stack, 1);
}

void UObject::execGetUnAxes(FFrame& Stack, void*)
{
    WriteAxes(Stack, 0);
}

void UObject::execRotRand(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(WithRoll);
    P_FINISH;
    // Roll starts at zero and keeps that value when WithRoll is false; in that case no third
    // random number is drawn.
    FRotator R(0, 0, 0);
    // Yaw is drawn before pitch. Swapping the two would give different rotators for the same
    // random sequence.
    R.Yaw = RandomAngle();
    R.Pitch = RandomAngle();
    if (WithRoll)
        R.Roll = RandomAngle();
    StoreRotator(Result, R);
}

void UObject::execAdd_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    StoreRotator(Result, A + B);
}

void UObject::execSubtract_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    StoreRotator(Result, A - B);
}

void UObject::execAddEqual_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR_REF(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    // Computed in full before either store, so the variable and the returned value agree.
    const FRotator R = A + B;
    StoreRotator(AAddr, R);
    StoreRotator(Result, R);
}

void UObject::execSubtractEqual_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR_REF(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    const FRotator R = A - B;
    StoreRotator(AAddr, R);
    StoreRotator(Result, R);
}

void UObject::execMultiply_RotatorFloat(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    StoreRotator(Result, A * B);
}

void UObject::execMultiply_FloatRotator(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    // The operands are read in script order, float first, then swapped to use the
    // rotator-times-float operator.
    StoreRotator(Result, B * A);
}

void UObject::execDivide_RotatorFloat(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    StoreRotator(Result, DivideRotator(A, B));
}

void UObject::execMultiplyEqual_RotatorFloat(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    const FRotator R = A * B;
    StoreRotator(AAddr, R);
    StoreRotator(Result, R);
}

void UObject::execDivideEqual_RotatorFloat(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    const FRotator R = DivideRotator(A, B);
    StoreRotator(AAddr, R);
    StoreRotator(Result, R);
}

void UObject::execEqualEqual_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    *(DWORD*)Result = A == B;
}

void UObject::execNotEqual_RotatorRotator(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(A);
    P_GET_ROTATOR(B);
    P_FINISH;
    *(DWORD*)Result = A != B;
}

/*-----------------------------------------------------------------------------
	Vectors.
-----------------------------------------------------------------------------*/

void UObject::execVSize(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_FINISH;
    *(FLOAT*)Result = V.Size();
}

void UObject::execNormal(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_FINISH;
    StoreVector(Result, V.SafeNormal());
}

void UObject::execInvert(FFrame& Stack, void*)
{
    P_GET_VECTOR_REF(X);
    P_GET_VECTOR_REF(Y);
    P_GET_VECTOR_REF(Z);
    P_FINISH;
    // The inverse is held in a local before anything is written, because X, Y and Z are both input
    // and output.
    const FCoords Inverse = FCoords(FVector(0, 0, 0), X, Y, Z).Inverse();
    StoreVector(XAddr, Inverse.XAxis);
    StoreVector(YAddr, Inverse.YAxis);
    StoreVector(ZAddr, Inverse.ZAxis);
}

void UObject::execMirrorVectorByNormal(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_GET_VECTOR(N);
    P_FINISH;
    // N may have any length, as it is normalized first. With V = (1, 0, -1) and N = (0, 0, 5),
    // Unit is (0, 0, 1), the dot product is -1 and the result is (1, 0, 1).
    const FVector Unit = N.SafeNormal();
    // The parentheses around the dot product are required, since | binds more loosely than * and
    // -.
    StoreVector(Result, V - (Unit * 2.f) * (V | Unit));
}

void UObject::execVRand(FFrame& Stack, void* Result)
{
    // Needed even though there are no arguments to read, so that the script position moves past
    // the call's end.
    P_FINISH;
    // Draws inside the unit ball; the centre itself has no direction and is
    // drawn again.
    FVector V;
    FLOAT SquareSum;
    do
    {
        // Maps a draw from 0 .. 1 to -1 .. 1. Points in the cube's corners are rejected because
        // scaling them to unit length would favour diagonal directions; about half of the draws
        // pass, so the loop takes roughly two rounds on average.
        V.X = 2.f * appFrand() - 1.f;
        V.Y = 2.f * appFrand() - 1.f;
        V.Z = 2.f * appFrand() - 1.f;
        SquareSum = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
    } while (SquareSum > 1.f || SquareSum == 0.f);
    // Reuses the squared length from the accepted draw: (0.5, 0, 0) has 0.25, so the scale is 2
    // and the result (1, 0, 0). The loop has already excluded zero, which would break this
    // division.
    StoreVector(Result, V * (1.f / appSqrt(SquareSum)));
}

void UObject::execSubtract_PreVector(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_FINISH;
    StoreVector(Result, -V);
}

// The two-vector operators with a vector result.
#define XN_VECTOR_OPERATOR(Func, Expr)                                                                               \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_VECTOR(A);                                                                                             \
        P_GET_VECTOR(B);                                                                                             \
        P_FINISH;                                                                                                    \
        StoreVector(Result, (Expr));                                                                                 \
    }
XN_VECTOR_OPERATOR(Add_VectorVector, A + B)
XN_VECTOR_OPERATOR(Subtract_VectorVector, A - B)
XN_VECTOR_OPERATOR(Multiply_VectorVector, A * B)
XN_VECTOR_OPERATOR(Cross_VectorVector, A ^ B)
#undef XN_VECTOR_OPERATOR

void UObject::execMultiply_VectorFloat(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    StoreVector(Result, A * B);
}

void UObject::execMultiply_FloatVector(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(A);
    P_GET_VECTOR(B);
    P_FINISH;
    StoreVector(Result, B * A);
}

void UObject::execDivide_VectorFloat(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(A);
    P_GET_FLOAT(B);
    P_FINISH;
    StoreVector(Result, DivideVector(A, B));
}

void UObject::execDot_VectorVector(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    *(FLOAT*)Result = A | B;
}

void UObject::execEqualEqual_VectorVector(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    *(DWORD*)Result = A == B;
}

void UObject::execNotEqual_VectorVector(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(A);
    P_GET_VECTOR(B);
    P_FINISH;
    *(DWORD*)Result = A != B;
}

// The compound vector operators: stored into the first operand and returned.
#define XN_VECTOR_ASSIGNMENT(Func, GetB, Expr)                                                                       \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_VECTOR_REF(A);                                                                                         \
        GetB(B);                                                                                                     \
        P_FINISH;                                                                                                    \
        const FVector V = (Expr);                                                                                    \
        StoreVector(AAddr, V);                                                                                       \
        StoreVector(Result, V);                                                                                      \
    }
// GetB chooses how the second operand is read from the script, which is why the same A * B serves
// both the vector and the float form: the type of B selects the overload.
XN_VECTOR_ASSIGNMENT(AddEqual_VectorVector, P_GET_VECTOR, A + B)
XN_VECTOR_ASSIGNMENT(SubtractEqual_VectorVector, P_GET_VECTOR, A - B)
XN_VECTOR_ASSIGNMENT(MultiplyEqual_VectorVector, P_GET_VECTOR, A * B)
XN_VECTOR_ASSIGNMENT(MultiplyEqual_VectorFloat, P_GET_FLOAT, A * B)
XN_VECTOR_ASSIGNMENT(DivideEqual_VectorFloat, P_GET_FLOAT, DivideVector(A, B))
#undef XN_VECTOR_ASSIGNMENT

void UObject::execGreaterGreater_VectorRotator(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_GET_ROTATOR(R);
    P_FINISH;
    // Builds the same system as GetUnAxes, again on a copy of the shared identity.
    FCoords Coords = GMath.IdentityCoords;
    Coords *= R;
    StoreVector(Result, V.TransformVectorBy(Coords));
}

void UObject::execLessLess_VectorRotator(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(V);
    P_GET_ROTATOR(R);
    P_FINISH;
    // Divides by the rotator where >> multiplies. The / operator yields a new value, so no copy of
    // the identity is needed.
    StoreVector(Result, V.TransformVectorBy(GMath.IdentityCoords / R));
}

/*-----------------------------------------------------------------------------
	Curves.
-----------------------------------------------------------------------------*/

void UObject::execInterpCurveEval(FFrame& Stack, void* Result)
{
    FInterpCurve Curve;
    // The curve is evaluated straight into the local, which must already be constructed, and
    // before In, because arguments are consumed in script order.
    Stack.Step(Stack.Object, &Curve);
    P_GET_FLOAT(In);
    P_FINISH;
    *(FLOAT*)Result = Curve.Eval(In);
}
