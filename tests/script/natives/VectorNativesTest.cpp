// Vector, rotator and curve natives, and the rotator conversions.
#include <climits>
#include <cmath>
#include <functional>

#include "NativeTestSupport.h"

namespace
{
// Checks the vector, rotator and curve natives by assembling a short piece of script code for each
// case, running it through Eval and comparing the result. Operands are either constants in the
// code or variables in an FVarBlock, and the block is read back afterwards where a native writes
// to its arguments. Results land in the plain structs FVec3 and FRot3: vectors are compared within
// a tolerance, rotators exactly. Natives without a number in these tests go through NamedHandler,
// so their code starts directly with the operands. Random natives are reseeded first, which makes
// their draws repeatable.
struct FVec3
{
    FLOAT X, Y, Z;
};
struct FRot3
{
    INT Pitch, Yaw, Roll;
    bool operator==(const FRot3& O) const { return Pitch == O.Pitch && Yaw == O.Yaw && Roll == O.Roll; }
};
// Lets gtest print both rotators when a comparison fails. It is found through FRot3's own
// namespace, so the two must stay together.
std::ostream& operator<<(std::ostream& Out, const FRot3& R)
{
    return Out << "(" << R.Pitch << ", " << R.Yaw << ", " << R.Roll << ")";
}

// Uses EXPECT rather than ASSERT, so one bad component does not hide the others. What names the
// operation in the failure text.
void ExpectVector(const FVec3& V, FLOAT X, FLOAT Y, FLOAT Z, const char* What)
{
    EXPECT_NEAR(V.X, X, 1e-3f) << What;
    EXPECT_NEAR(V.Y, Y, 1e-3f) << What;
    EXPECT_NEAR(V.Z, Z, 1e-3f) << What;
}

} // namespace

TEST(VectorNatives, RotatorNativesAndConversions)
{
    FScriptAssembler N;
    // Each angle is reduced to -32768..32767: 70000 - 65536 = 4464, -40000 + 65536 = 25536, and
    // 32768, just past the top, becomes -32768.
    RotConst(N, {70000, -40000, 32768}).EndParms();
    EXPECT_EQ(Eval<FRot3>(N, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecNormalize")),
              (FRot3{4464, 25536, -32768}));

    // Straight up and straight back come out one unit short of the exact quarter turn (16384) and
    // half turn (32768).
    struct
    {
        FVector V;
        FRot3 Expected;
    } ToRotator[] = {{{0, 0, 1}, {16383, 0, 0}}, {{-1, 0, 0}, {0, 32767, 0}}};
    for (const auto& C : ToRotator)
    {
        FScriptAssembler A;
        VecConst(A.Token(EX_PrimitiveCast).Byte(80), C.V);
        EXPECT_EQ(Eval<FRot3>(A), C.Expected);
    }

    FScriptAssembler ToString;
    // The text shows only the low 16 bits of each angle, so -1 prints as 65535 and 65536 as 0.
    RotConst(ToString.Token(EX_PrimitiveCast).Byte(89), {-1, 65536, 5});
    EXPECT_STREQ(*Eval<FString>(ToString), "65535,0,5");
    // Whole turns count as no rotation: 65536 and -65536 have zero low 16 bits and give false,
    // while 0x18000 keeps 0x8000 and gives true.
    struct
    {
        FRotator R;
        DWORD Expected;
    } ToBool[] = {{{65536, 0, -65536}, 0}, {{0, 0, 1}, 1}, {{0, 0x10000 | 0x8000, 0}, 1}};
    for (const auto& C : ToBool)
    {
        FScriptAssembler A;
        RotConst(A.Token(EX_PrimitiveCast).Byte(81), C.R);
        EXPECT_EQ(Eval<DWORD>(A), C.Expected);
    }

    struct
    {
        INT Native;
        FRotator A;
        FLOAT F;
        FRot3 Expected;
    } Scaled[] = {
        {287, {3, -3, 1}, 0.5f, {1, -1, 0}},          // * truncates toward zero
        {289, {10, -10, 65536}, 4.f, {2, -2, 16384}}, // / by the reciprocal
        {289, {1, -1, 5}, 0.f, {INT_MAX, INT_MIN, INT_MAX}}, // defined for a zero divisor
    };
    for (const auto& C : Scaled)
    {
        FScriptAssembler A;
        FloatConst(RotConst(A.Native(C.Native), C.A), C.F).EndParms();
        EXPECT_EQ(Eval<FRot3>(A), C.Expected) << C.Native;
    }
    FScriptAssembler Sum;
    // Addition wraps in 32 bits and does not saturate: INT_MAX + 1 gives INT_MIN.
    RotConst(RotConst(Sum.Native(316), {INT_MAX, 0, 0}), {1, 0, 0}).EndParms();
    EXPECT_EQ(Eval<FRot3>(Sum), (FRot3{INT_MIN, 0, 0}));
    FScriptAssembler Equal;
    // Equality compares the raw integers, so a yaw of 65536 differs from 0 although both point the
    // same way.
    RotConst(RotConst(Equal.Native(142), {0, 0, 0}), {0, 65536, 0}).EndParms();
    EXPECT_EQ(Eval<DWORD>(Equal), 0u);

    // The shorter way round decides: from 65000 to 0 is 536 units through the wrap, so 0 is
    // clockwise from it. The last two rows are exactly half a turn apart; there the larger number
    // counts as clockwise.
    struct
    {
        INT A, B;
        DWORD Expected;
    } Clockwise[] = {{100, 0, 1}, {0, 100, 0}, {0, 65000, 1}, {32768, 0, 1}, {0, 32768, 0}};
    for (const auto& C : Clockwise)
    {
        FScriptAssembler A;
        A.IntConst(C.A).IntConst(C.B).EndParms();
        EXPECT_EQ(Eval<DWORD>(A, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecClockwiseFrom_IntInt")),
                  C.Expected)
            << C.A << " " << C.B;
    }
}

TEST(VectorNatives, RotRandDrawsYawThenPitchThenRollFromTheSharedGenerator)
{
    for (UBOOL Roll : {0, 1})
    {
        appRandInit(7);
        std::vector<INT> Expected;
        for (INT i = 0; i < 3; i++)
        {
            // Doubled in 32 bits, read signed, then the truncating remainder.
            long long Doubled = 2LL * appRand();
            // Reproduces the 32-bit sign wrap without overflowing a signed type: a draw of
            // 0x40000000 doubles to 0x80000000, becomes -2147483648, and leaves the remainder
            // -32768.
            if (Doubled >= 0x80000000LL)
                Doubled -= 0x100000000LL;
            Expected.push_back((INT)(Doubled % 65535));
        }
        // The same seed again, so that the native draws the numbers just recorded.
        appRandInit(7);
        FScriptAssembler A;
        A.Native(320).Token(Roll ? EX_True : EX_False).EndParms();
        const FRot3 R = Eval<FRot3>(A);
        // The first draw is the yaw and the second the pitch, hence the swapped indexes. Without
        // the roll flag the roll must be zero.
        EXPECT_EQ(R, (FRot3{Expected[1], Expected[0], Roll ? Expected[2] : 0}));
    }
}

TEST(VectorNatives, VectorOperatorsAndTransforms)
{
    // The mirror normal has length 2 on purpose: normalized to (0, 1, 0) it turns (1, -1, 0) into
    // (1, 1, 0), while used as it stands it would give a Y of 7.
    struct
    {
        INT Native;
        FVector A, B;
        FVec3 Expected;
    } Cases[] = {
        {215, {1, 2, 3}, {4, 5, 6}, {5, 7, 9}},
        {216, {1, 2, 3}, {4, 5, 6}, {-3, -3, -3}},
        {296, {1, 2, 3}, {4, 5, 6}, {4, 10, 18}},
        {220, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {300, {1, -1, 0}, {0, 2, 0}, {1, 1, 0}}, // MirrorVectorByNormal
    };
    for (const auto& C : Cases)
    {
        FScriptAssembler A;
        VecConst(VecConst(A.Native(C.Native), C.A), C.B).EndParms();
        const FVec3 V = Eval<FVec3>(A);
        ExpectVector(V, C.Expected.X, C.Expected.Y, C.Expected.Z, "vector operator");
    }

    // A vector too short to normalize gives the zero vector instead of a blown-up direction.
    struct
    {
        FVector V;
        FVec3 Expected;
    } Normals[] = {{{0, 0.0001f, 0}, {0, 0, 0}}, {{0, 3, 4}, {0, 0.6f, 0.8f}}};
    for (const auto& C : Normals)
    {
        FScriptAssembler A;
        VecConst(A.Native(226), C.V).EndParms();
        const FVec3 V = Eval<FVec3>(A);
        ExpectVector(V, C.Expected.X, C.Expected.Y, C.Expected.Z, "Normal");
    }

    FScriptAssembler Dot;
    VecConst(VecConst(Dot.Native(219), {1, 2, 3}), {4, 5, 6}).EndParms();
    EXPECT_FLOAT_EQ(Eval<FLOAT>(Dot), 32.f);
    FScriptAssembler Size;
    VecConst(Size.Native(225), {0, 3, 4}).EndParms();
    EXPECT_FLOAT_EQ(Eval<FLOAT>(Size), 5.f);

    // >> rotates by the rotator, << by its inverse.
    FScriptAssembler Rotate;
    RotConst(VecConst(Rotate.Native(276), {1, 0, 0}), {0, 16384, 0}).EndParms();
    ExpectVector(Eval<FVec3>(Rotate), 0, 1, 0, ">>");
    FScriptAssembler Unrotate;
    RotConst(VecConst(Unrotate.Native(275), {0, 1, 0}), {0, 16384, 0}).EndParms();
    ExpectVector(Eval<FVec3>(Unrotate), 1, 0, 0, "<<");

    FScriptAssembler ToVector;
    RotConst(ToVector.Token(EX_PrimitiveCast).Byte(57), {16384, 0, 0});
    ExpectVector(Eval<FVec3>(ToVector), 0, 0, 1, "RotatorToVector");

    appRandInit(3);
    for (INT i = 0; i < 20; i++)
    {
        FScriptAssembler Random;
        Random.Native(252).EndParms();
        const FVec3 V = Eval<FVec3>(Random);
        EXPECT_NEAR(V.X * V.X + V.Y * V.Y + V.Z * V.Z, 1.f, 1e-5f);
    }
}

TEST(VectorNatives, OutParametersAndCompoundOperatorsWriteTheVariables)
{
    FTestVars& V = Vars();
    FVarBlock Block;
    // A marker that is checked at the end of the test, to show that none of the writes in between
    // reached this variable.
    Block.At<INT>(V.AfterRot) = 1234;
    // GetAxes(Rot, X, Y, Z) and GetUnAxes.
    FScriptAssembler Axes;
    RotConst(Axes.Native(229), {0, 16384, 0}).Local(V.Vec).Local(V.Vec2).Local(V.Vec3).EndParms();
    Eval<INT>(Axes, &Block);
    ExpectVector(Block.At<FVec3>(V.Vec), 0, 1, 0, "GetAxes X");
    ExpectVector(Block.At<FVec3>(V.Vec2), -1, 0, 0, "GetAxes Y");
    ExpectVector(Block.At<FVec3>(V.Vec3), 0, 0, 1, "GetAxes Z");
    FScriptAssembler UnAxes;
    // The same rotation transposed: the rows of GetAxes become columns, so the signs of the two
    // off-diagonal ones swap.
    RotConst(UnAxes.Native(230), {0, 16384, 0}).Local(V.Vec).Local(V.Vec2).Local(V.Vec3).EndParms();
    Eval<INT>(UnAxes, &Block);
    ExpectVector(Block.At<FVec3>(V.Vec), 0, -1, 0, "GetUnAxes X");
    ExpectVector(Block.At<FVec3>(V.Vec2), 1, 0, 0, "GetUnAxes Y");

    // Invert of a scaled system gives the reciprocal scales.
    Block.At<FVec3>(V.Vec) = {2, 0, 0};
    Block.At<FVec3>(V.Vec2) = {0, 4, 0};
    Block.At<FVec3>(V.Vec3) = {0, 0, 1};
    FScriptAssembler Invert;
    // The three variables are input and output at once, so the native must not read an axis it has
    // already overwritten.
    Invert.Native(227).Local(V.Vec).Local(V.Vec2).Local(V.Vec3).EndParms();
    Eval<INT>(Invert, &Block);
    ExpectVector(Block.At<FVec3>(V.Vec), 0.5f, 0, 0, "Invert X");
    ExpectVector(Block.At<FVec3>(V.Vec2), 0, 0.25f, 0, "Invert Y");

    Block.At<FVec3>(V.Vec) = {1, 2, 3};
    FScriptAssembler AddTo;
    VecConst(AddTo.Native(223).Local(V.Vec), {1, 1, 1}).EndParms();
    // The operator both returns the new value and stores it; the /= below starts from the (2, 3,
    // 4) left here.
    ExpectVector(Eval<FVec3>(AddTo, &Block), 2, 3, 4, "+= result");
    ExpectVector(Block.At<FVec3>(V.Vec), 2, 3, 4, "+= variable");
    FScriptAssembler DivideBy;
    FloatConst(DivideBy.Native(222).Local(V.Vec), 2.f).EndParms();
    Eval<FVec3>(DivideBy, &Block);
    ExpectVector(Block.At<FVec3>(V.Vec), 1, 1.5f, 2, "/= variable");

    Block.At<FRot3>(V.Rot) = {INT_MAX, 10, -10};
    FScriptAssembler RotAdd;
    RotConst(RotAdd.Native(318).Local(V.Rot), {1, 5, -5}).EndParms();
    EXPECT_EQ(Eval<FRot3>(RotAdd, &Block), (FRot3{INT_MIN, 15, -15}));
    EXPECT_EQ(Block.At<FRot3>(V.Rot), (FRot3{INT_MIN, 15, -15}));
    FScriptAssembler RotScale;
    FloatConst(RotScale.Native(290).Local(V.Rot), 0.f).EndParms();
    Eval<FRot3>(RotScale, &Block);
    EXPECT_EQ(Block.At<FRot3>(V.Rot), (FRot3{0, 0, 0}));
    EXPECT_EQ(Block.At<INT>(V.AfterRot), 1234);
}

TEST(VectorNatives, InterpCurveEvalInterpolatesInsideTheKeysOnly)
{
    FTestVars& V = Vars();
    // Between the keys the value is linear, 10 + 0.5 * 10 = 15, and the last key itself is
    // included. Outside the keys, or with a single key, the answer is 0 and not the nearest key's
    // value.
    struct
    {
        std::vector<FInterpCurvePoint> Keys;
        FLOAT In, Expected;
    } Cases[] = {
        {{{0, 10}, {1, 20}}, 0.5f, 15}, {{{0, 10}, {1, 20}}, 1.f, 20},  {{{0, 10}, {1, 20}}, -0.1f, 0},
        {{{0, 10}, {1, 20}}, 1.01f, 0}, {{{0, 10}}, 0.f, 0},
    };
    for (const auto& C : Cases)
    {
        // A new block for each case, so that keys do not pile up from one curve to the next.
        FVarBlock Block;
        FInterpCurve& Curve = Block.At<FInterpCurve>(V.Curve);
        for (const auto& K : C.Keys)
            Curve.Points.AddItem(K);
        FScriptAssembler A;
        FloatConst(A.Local(V.Curve), C.In).EndParms();
        EXPECT_FLOAT_EQ(Eval<FLOAT>(A, &Block, nullptr, nullptr, NamedHandler("intUObjectexecInterpCurveEval")),
                        C.Expected)
            << C.In;
    }
}
