// Operators and functions on ints, floats, bytes and bools.
#include <climits>
#include <cmath>

#include "NativeTestSupport.h"

namespace
{
// A native whose calls the tests count; answers true.
enum { NATIVE_CountCalls = 4010 };
// Shared by all calls of the counting native, so a test must set it to zero before each run it
// wants to measure.
INT GCalls = 0;
void CountCalls(UObject*, FFrame& Stack, void* Result)
{
    // Steps over the end token of this call. Without it the operator around the call would go on
    // reading from the wrong byte.
    P_FINISH;
    GCalls++;
    *(DWORD*)Result = 1;
}

// Copies the bytes as they are and adjusts no offsets inside them, so it suits only code that does
// not depend on its position. Returning A lets further tokens be chained on.
FScriptAssembler& Append(FScriptAssembler& A, const FScriptAssembler& Code)
{
    A.Code.insert(A.Code.end(), Code.Code.begin(), Code.Code.end());
    return A;
}

FArgs Floats(std::vector<FLOAT> Values)
{
    // Values is captured by copy because the returned function runs after the parameter is gone.
    return [Values](FScriptAssembler& A) {
        for (FLOAT V : Values)
            FloatConst(A, V);
    };
}
} // namespace

TEST(ScalarNatives, IntegerOperatorsWrapAndNeverTrap)
{
    // Some rows worked out: 0x10000 * 0x10001 is 0x100010000, whose low 32 bits are 0x10000. -8 is
    // 0xFFFFFFF8, and shifted right with zeros it gives 0x7FFFFFFC. A shift by 33 uses 33 & 31 =
    // 1. Clamp of 7 with min 5 and max 1 is not below the min, so the max decides and gives 1.
    struct
    {
        INT Native;
        std::vector<INT> Args;
        INT Expected;
    } Cases[] = {
        {145, {7, 0}, 0},                    // 7 / 0
        {145, {-7, 2}, -3},                  // truncates toward zero
        {145, {INT_MIN, -1}, INT_MIN},       // wraps, no trap
        {144, {INT_MIN, -1}, INT_MIN},       // * keeps the low 32 bits
        {144, {0x10000, 0x10001}, 0x10000},  //
        {146, {INT_MAX, 1}, INT_MIN},        // +
        {147, {INT_MIN, 1}, INT_MAX},        // -
        {143, {INT_MIN}, INT_MIN},           // unary -
        {141, {0}, -1},                      // ~
        {149, {-8, 1}, -4},                  // >> brings in the sign
        {196, {-8, 1}, 0x7FFFFFFC},          // >>> brings in zeros
        {148, {1, 33}, 2},                   // shift counts taken & 31
        {148, {1, 32}, 1},                   //
        {148, {1, 31}, INT_MIN},             //
        {150, {-1, 0}, 1},                   // signed <
        {153, {INT_MIN, INT_MAX}, 0},        // >=
        {157, {6, 3}, 5},                    // ^
        {249, {3, 2}, 2},                    // Min
        {250, {3, 2}, 3},                    // Max
        {251, {3, 5, 1}, 5},                 // Clamp: min wins below it
        {251, {7, 5, 1}, 1},                 // and max from it on
        {251, {2, 0, 4}, 2},                 //
        {167, {0}, 0},                       // Rand(0)
        {167, {-3}, 0},                      // Rand(-3)
        {167, {1}, 0},                       // Rand(1)
    };
    // Each directly, as the operand of another operator, nested past the
    // depth operators are evaluated in place to, and as the value of +=.
    FTestVars& V = Vars();
    for (const auto& C : Cases)
    {
        const FScriptAssembler Direct = Call(C.Native, Ints(C.Args));
        EXPECT_EQ(Eval<INT>(Direct), C.Expected) << "native " << C.Native;
        FScriptAssembler Nested;
        // Computes 0 + (x ^ 0), which leaves the value of the tested operator unchanged.
        Nested.Native(146).Token(EX_IntZero);
        Append(Nested.Native(157), Direct).Token(EX_IntZero).EndParms();
        Nested.EndParms();
        EXPECT_EQ(Eval<INT>(Nested), C.Expected) << "native " << C.Native << ", nested";
        // Computes 0 - (0 - (0 - (0 - x))). The number of levels must stay even, or the sign of
        // the result would flip.
        FScriptAssembler Deep;
        for (INT Level = 0; Level < 4; Level++)
            Deep.Native(147).Token(EX_IntZero);
        Append(Deep, Direct);
        for (INT Level = 0; Level < 4; Level++)
            Deep.EndParms();
        EXPECT_EQ(Eval<INT>(Deep), C.Expected) << "native " << C.Native << ", four deep";
        // A fresh block for each case, so that += starts from 100 again and not from the last sum.
        FVarBlock Block;
        Block.At<INT>(V.Int) = 100;
        FScriptAssembler Compound;
        Append(Compound.Native(161).Local(V.Int), Direct).EndParms();
        // The sum is taken in unsigned arithmetic because signed overflow is undefined in C++. For
        // an expected INT_MAX it wraps to -2147483549, as the operator must.
        EXPECT_EQ(Eval<INT>(Compound, &Block), (INT)((DWORD)C.Expected + 100)) << "native " << C.Native << ", +=";
        EXPECT_EQ(Block.At<INT>(V.Int), (INT)((DWORD)C.Expected + 100)) << "native " << C.Native << ", +=";
    }
}

TEST(ScalarNatives, IntOperandsOfEveryKindGiveTheirValue)
{
    // Each kind of operand the int operators read, as either operand;
    // debug information after the end token is passed over. The variable
    // globals are left as the last local read sets them, whichever way the
    // pair is read.
    FTestVars& V = Vars();
    // Value assumes the locals that the loops below set: Int -12, Int2 30 and Byte 200. The nested
    // operators, for example, give (30 - 5) * -12 = -300. LastRead is the local read last while
    // the operand is evaluated, or null when it reads none. Changing an initial value means
    // reworking the rows that use it.
    struct
    {
        const char* What;
        FArgs Write;
        INT Value;
        UProperty* LastRead;
    } Operands[] = {
        {"int local", [&](FScriptAssembler& A) { A.Local(V.Int); }, -12, V.Int},
        {"other int local", [&](FScriptAssembler& A) { A.Local(V.Int2); }, 30, V.Int2},
        {"byte local", [&](FScriptAssembler& A) { A.Local(V.Byte); }, 200, V.Byte},
        {"byte constant", [](FScriptAssembler& A) { A.Token(EX_IntConstByte).Byte(9); }, 9, nullptr},
        {"zero", [](FScriptAssembler& A) { A.Token(EX_IntZero); }, 0, nullptr},
        {"one", [](FScriptAssembler& A) { A.Token(EX_IntOne); }, 1, nullptr},
        {"constant", [](FScriptAssembler& A) { A.IntConst(-70000); }, -70000, nullptr},
        {"operator", [&](FScriptAssembler& A) { A.Native(146).IntConst(5).Local(V.Int).EndParms(); }, -7, V.Int},
        {"nested operators",
         [&](FScriptAssembler& A) {
             A.Native(144).Native(147).Local(V.Int2).Token(EX_IntConstByte).Byte(5).EndParms();
             A.Local(V.Int).EndParms();
         },
         -300, V.Int},
        {"operator of constants",
         [](FScriptAssembler& A) {
             A.Native(145).IntConst(-70000).Token(EX_IntConstByte).Byte(7).EndParms();
         },
         -10000, nullptr},
        {"operator with debug information",
         [&](FScriptAssembler& A) {
             A.Native(146).Local(V.Int2).Token(EX_IntOne).EndParms();
             A.Token(EX_DebugInfo).Int(100).Int(3).Int(4).Str("");
         },
         31, V.Int2},
        {"operator of a byte local",
         [&](FScriptAssembler& A) { A.Native(146).Local(V.Byte).Local(V.Int).EndParms(); }, 188, V.Int},
    };
    // Subtraction is used for the pairs because it shows when the operands are swapped: 30 - 200
    // and 200 - 30 differ, where a sum would not.
    for (const auto& L : Operands)
        for (const auto& R : Operands)
        {
            FVarBlock Block;
            Block.At<INT>(V.Int) = -12;
            Block.At<INT>(V.Int2) = 30;
            Block.At<BYTE>(V.Byte) = 200;
            FScriptAssembler A;
            A.Native(147);
            L.Write(A);
            R.Write(A);
            A.EndParms().Token(EX_DebugInfo).Int(100).Int(1).Int(2).Str("");
            // GPropObject starts as a real object and the other two as null, so both outcomes can
            // be seen: a local read must set the first to null and fill the others, and a pair
            // without locals must leave all three alone.
            UObject* const Before = TestObject();
            GProperty = nullptr;
            GPropAddr = nullptr;
            GPropObject = Before;
            EXPECT_EQ(Eval<INT>(A, &Block), L.Value - R.Value) << L.What << " - " << R.What;
            // The left operand is evaluated before the right, so the last local read on the right
            // decides. Only when the right reads none does the one from the left remain.
            UProperty* const Last = R.LastRead ? R.LastRead : L.LastRead;
            EXPECT_EQ(GProperty, Last) << L.What << " - " << R.What;
            EXPECT_EQ(GPropAddr, Last ? Block.Data + Last->Offset : nullptr) << L.What << " - " << R.What;
            EXPECT_EQ(GPropObject, Last ? nullptr : Before) << L.What << " - " << R.What;
        }
    // Each as the value of += on an int local.
    for (const auto& R : Operands)
    {
        FVarBlock Block;
        Block.At<INT>(V.Int) = -12;
        Block.At<INT>(V.Int2) = 30;
        Block.At<BYTE>(V.Byte) = 200;
        FScriptAssembler A;
        A.Native(161).Local(V.Int);
        R.Write(A);
        A.EndParms().Token(EX_DebugInfo).Int(100).Int(1).Int(2).Str("");
        GProperty = nullptr;
        GPropAddr = nullptr;
        GPropObject = TestObject();
        // The variable starts at -12, so the sum is R.Value - 12. When the right side is the same
        // variable, it is read before the store: -12 + -12 = -24.
        EXPECT_EQ(Eval<INT>(A, &Block), R.Value - 12) << "+= " << R.What;
        EXPECT_EQ(Block.At<INT>(V.Int), R.Value - 12) << "+= " << R.What;
        // The left side is a local here, so some local is always read. V.Int takes the place of
        // null when the value reads none, and GPropObject must end as null in every row.
        UProperty* const Last = R.LastRead ? R.LastRead : V.Int;
        EXPECT_EQ(GProperty, Last) << "+= " << R.What;
        EXPECT_EQ(GPropAddr, Block.Data + Last->Offset) << "+= " << R.What;
        EXPECT_EQ(GPropObject, nullptr) << "+= " << R.What;
    }
}

TEST(ScalarNatives, NestedIntOperatorsCallTheHandlerTheTableHolds)
{
    // An operator whose table entry was replaced is called, nested or not.
    static Native Registered;
    // Static, like the saved handler, because a lambda can become a plain function pointer only if
    // it captures nothing.
    static INT Calls;
    Registered = GNatives[146];
    Calls = 0;
    // Counts the call and passes it on with the same stack, so the operands are still consumed and
    // the result stays right.
    GNatives[146] = [](UObject* Context, FFrame& Stack, void* Result) {
        Calls++;
        Registered(Context, Stack, Result);
    };
    FScriptAssembler A;
    A.Native(147).Token(EX_IntConstByte).Byte(9);
    // Computes 9 - ((2 + 1) * 2) = 3. The replaced addition sits two levels deep, where an
    // evaluation in place could miss the new entry.
    A.Native(144).Native(146).IntConst(2).Token(EX_IntOne).EndParms().Token(EX_IntConstByte).Byte(2).EndParms();
    A.EndParms();
    const INT Value = Eval<INT>(A);
    // Put back before the checks, since the table is shared with every other test in the process.
    GNatives[146] = Registered;
    EXPECT_EQ(Value, 3);
    EXPECT_EQ(Calls, 1);
}

TEST(ScalarNatives, FloatOperatorsAndFunctions)
{
    const FLOAT NaN = std::nanf("");
    // For natives 247 and 248 the alpha comes first, so {2, 0, 10} goes twice the way from 0 to 10
    // and gives 20. The clamp compares with the min first: 2 is below 3 and gives 3, while 4 is
    // not and is held to the max of 1.
    struct
    {
        INT Native;
        std::vector<FLOAT> Args;
        FLOAT Expected;
    } Cases[] = {
        {173, {5.5f, 2.f}, 1.5f},     // % keeps the sign of a
        {173, {-5.5f, 2.f}, -1.5f},   //
        {172, {1.f, 4.f}, 0.25f},     // /
        {170, {2.f, 10.f}, 1024.f},   // **
        {241, {2.f, -1.f}, 0.5f},     // Pow
        {246, {5.f, 0.f, 3.f}, 3.f},  // FClamp
        {246, {-1.f, 0.f, 3.f}, 0.f}, //
        {246, {2.f, 3.f, 1.f}, 3.f},  // min above max: min below it,
        {246, {4.f, 3.f, 1.f}, 1.f},  // max from it on
        {247, {2.f, 0.f, 10.f}, 20.f},  // Lerp is not clamped
        {248, {0.5f, 0.f, 10.f}, 5.f},  // Smerp
        {248, {1.f, 0.f, 10.f}, 10.f},  //
        {244, {1.f, 2.f}, 1.f},       // FMin
        {245, {1.f, 2.f}, 2.f},       // FMax
        {186, {-2.f}, 2.f},           // Abs
        {194, {-3.f}, 9.f},           // Square
        {193, {16.f}, 4.f},           // Sqrt
        {169, {2.f}, -2.f},           // unary -
    };
    for (const auto& C : Cases)
        EXPECT_FLOAT_EQ(Eval<FLOAT>(Call(C.Native, Floats(C.Args))), C.Expected) << "native " << C.Native;

    // A comparison with NaN is false in C++, so an operator built as the negation of one comes out
    // true: NaN <= 1 is false, hence NaN > 1 gives 1. The rows for 210 differ by 0.00005 and
    // 0.0002, on either side of the limit.
    struct
    {
        INT Native;
        FLOAT A, B;
        DWORD Expected;
    } Comparisons[] = {
        {210, 1.f, 1.00005f, 1}, // ~= within 0.0001
        {210, 1.f, 1.0002f, 0},  //
        {177, NaN, 1.f, 1},      // > is "not <="
        {179, NaN, 1.f, 1},      // >= is "not <"
        {176, NaN, 1.f, 0},      //
        {180, 0.f, -0.f, 1},     // == exact
        {181, 1.f, 1.f, 0},      //
    };
    for (const auto& C : Comparisons)
        EXPECT_EQ(Eval<DWORD>(Call(C.Native, Floats({C.A, C.B}))), C.Expected) << "native " << C.Native;
}

TEST(ScalarNatives, CompoundOperatorsStoreIntoTheVariableAndReturnIt)
{
    const FLOAT Inf = INFINITY;
    const FLOAT NaN = std::nanf("");
    enum EOperand
    {
        NoOperand,
        IntOperand, // a byte constant for byte variables
        FloatOperand,
    };
    FTestVars& V = Vars();
    // Some rows worked out: -7 * 0.5 is -3.5, cut to -3. 200 * 2 is 400, which leaves 144 in a
    // byte. The forms with the operator in front return the new value, those with it behind the
    // old one. A byte divided by zero returns 0 but keeps its 9, so the variable and the result
    // are checked separately.
    struct
    {
        INT Native;
        UProperty* Var;
        INT Initial;
        EOperand Kind;
        FLOAT Operand;
        INT ExpectedVar;
        INT ExpectedResult;
    } Cases[] = {
        {159, V.Int, -7, FloatOperand, 0.5f, -3, -3},              // int *= float truncates
        {159, V.Int, 5, FloatOperand, Inf, INT_MAX, INT_MAX},      // saturates, defined
        {159, V.Int, -5, FloatOperand, Inf, INT_MIN, INT_MIN},     //
        {159, V.Int, 1, FloatOperand, NaN, INT_MAX, INT_MAX},      //
        {160, V.Int, 7, FloatOperand, 2.f, 3, 3},                  // int /= float
        {160, V.Int, 7, FloatOperand, 0.f, 0, 0},                  //
        {161, V.Int, INT_MAX, IntOperand, 1, INT_MIN, INT_MIN},    // +=
        {162, V.Int, INT_MIN, IntOperand, 1, INT_MAX, INT_MAX},    // -=
        {163, V.Int, 5, NoOperand, 0, 6, 6},                       // ++x
        {165, V.Int, 5, NoOperand, 0, 6, 5},                       // x++
        {164, V.Int, INT_MIN, NoOperand, 0, INT_MAX, INT_MAX},     // --x
        {166, V.Int, 5, NoOperand, 0, 4, 5},                       // x--
        {135, V.Byte, 255, IntOperand, 1, 0, 0},                   // byte +=
        {136, V.Byte, 0, IntOperand, 1, 255, 255},                 // byte -=
        {133, V.Byte, 200, IntOperand, 2, 144, 144},               // byte *=
        {134, V.Byte, 9, IntOperand, 0, 9, 0},                     // byte /= 0: kept, 0
        {134, V.Byte, 9, IntOperand, 2, 4, 4},                     //
        {137, V.Byte, 255, NoOperand, 0, 0, 0},                    // ++b
        {138, V.Byte, 0, NoOperand, 0, 255, 255},                  // --b
        {139, V.Byte, 255, NoOperand, 0, 0, 255},                  // b++
        {140, V.Byte, 0, NoOperand, 0, 255, 0},                    // b--
    };
    for (const auto& C : Cases)
    {
        FVarBlock Block;
        // Decides the width everywhere below: how the variable is set, which constant is written
        // and how the result and the variable are read back.
        const bool IsByte = C.Var == V.Byte;
        if (IsByte)
            Block.At<BYTE>(C.Var) = (BYTE)C.Initial;
        else
            Block.At<INT>(C.Var) = C.Initial;
        FScriptAssembler A;
        A.Native(C.Native).Local(C.Var);
        // NoOperand matches none of these branches, so the call ends right after the variable.
        if (C.Kind == FloatOperand)
            FloatConst(A, C.Operand);
        else if (C.Kind == IntOperand && IsByte)
            A.Token(EX_ByteConst).Byte((BYTE)C.Operand);
        else if (C.Kind == IntOperand)
            A.IntConst((INT)C.Operand);
        A.EndParms();
        const INT Result = IsByte ? Eval<BYTE>(A, &Block) : Eval<INT>(A, &Block);
        const INT Stored = IsByte ? Block.At<BYTE>(C.Var) : Block.At<INT>(C.Var);
        EXPECT_EQ(Stored, C.ExpectedVar) << "native " << C.Native << " from " << C.Initial;
        EXPECT_EQ(Result, C.ExpectedResult) << "native " << C.Native << " from " << C.Initial;
    }

    // A constant left operand: the result is right, the store goes nowhere.
    EXPECT_EQ(Eval<INT>(Call(161, Ints({5, 3}))), 8);
    {
        FVarBlock Block;
        Block.At<FLOAT>(V.Float) = 1.5f;
        FScriptAssembler A;
        // 1.5, 2 and their sum 3.5 have exact float values, so plain equality is enough for both
        // the result and the variable.
        A.Native(184).Local(V.Float);
        FloatConst(A, 2.f).EndParms();
        EXPECT_EQ(Eval<FLOAT>(A, &Block), 3.5f);
        EXPECT_EQ(Block.At<FLOAT>(V.Float), 3.5f);
    }
}

TEST(ScalarNatives, BooleanOperatorsAndShortCircuits)
{
    // Once per run: a second registration of the number counts as a
    // duplicate.
    static const BYTE Registered = GRegisterNative(NATIVE_CountCalls, &CountCalls);
    (void)Registered;
    // The operands are ints, and any value other than zero counts as true. 2 and 1 are therefore
    // equal as truth values, and 2 ^^ 3 is false because both are true.
    struct
    {
        INT Native;
        std::vector<INT> Args;
        DWORD Expected;
    } Cases[] = {
        {129, {0}, 1}, {129, {5}, 0},          // !
        {242, {2, 1}, 1}, {243, {2, 1}, 0},    // truth values compared
        {131, {2, 0}, 1}, {131, {2, 3}, 0},    // ^^
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Eval<DWORD>(Call(C.Native, Ints(C.Args))), C.Expected) << "native " << C.Native;

    // First operand, skip byte, length of the rest, second operand, end.
    struct
    {
        INT Native;
        BYTE First;
        DWORD Expected;
        INT Calls;
    } Short[] = {
        {130, EX_False, 0, 0}, {130, EX_True, 1, 1}, // &&
        {132, EX_True, 1, 0}, {132, EX_False, 1, 1}, // ||
    };
    for (const auto& C : Short)
    {
        FScriptAssembler A;
        A.Native(C.Native).Token(C.First).Token(EX_Skip);
        // Leaves room for the two-byte length, which is known only after the second operand has
        // been written.
        const INT Length = A.Hole();
        // The first end token closes the counting call, the second the operator itself.
        A.Native(NATIVE_CountCalls).EndParms().EndParms();
        // The length counts from just after its own two bytes to the end of the code: two bytes of
        // native number and two end tokens make 4. A skip therefore also passes the operator's end
        // token.
        A.Patch(Length, A.Here() - (Length + 2));
        GCalls = 0;
        EXPECT_EQ(Eval<DWORD>(A), C.Expected) << "native " << C.Native;
        // The result alone would not show a needless evaluation, because the second operand's
        // value could be thrown away. The count does: 0 when the first operand already decides,
        // otherwise 1.
        EXPECT_EQ(GCalls, C.Calls) << "native " << C.Native;
    }
}
