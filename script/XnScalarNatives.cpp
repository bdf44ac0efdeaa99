// Script arithmetic on floats, integers, bytes and booleans: the operators,
// the float math functions and the two random numbers. Integer and byte
// arithmetic wraps (computed unsigned); float-to-integer steps truncate
// toward zero and saturate, so no input traps.
#include "core/XnMath.h"
#include "script/XnNative.h"
#include "script/XnCoreNativeList.h"
#include "script/XnScriptCheck.h"

namespace
{
INT WrapAdd(INT A, INT B) { return (INT)((DWORD)A + (DWORD)B); }
INT WrapSub(INT A, INT B) { return (INT)((DWORD)A - (DWORD)B); }
INT WrapMul(INT A, INT B) { return (INT)((DWORD)A * (DWORD)B); }

// Truncating quotient; 0 for a zero divisor, and INT_MIN / -1 wraps to
// INT_MIN instead of trapping.
INT SafeDivide(INT A, INT B)
{
    if (B == 0)
        return 0;
    if (B == -1)
        return WrapSub(0, A);
    return A / B;
}

} // namespace

/*-----------------------------------------------------------------------------
	Booleans.
-----------------------------------------------------------------------------*/

void UObject::execNot_PreBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    P_FINISH;
    StoreBoolResult(Result, !A);
}

void UObject::execEqualEqual_BoolBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    P_GET_UBOOL(B);
    P_FINISH;
    StoreBoolResult(Result, !A == !B);
}

void UObject::execNotEqual_BoolBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    P_GET_UBOOL(B);
    P_FINISH;
    StoreBoolResult(Result, !A != !B);
}

void UObject::execXorXor_BoolBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    P_GET_UBOOL(B);
    P_FINISH;
    StoreBoolResult(Result, !A != !B);
}

// The operands of && and ||: the first expression, a skip byte, the 16-bit
// length of the rest (second expression and end token), the second
// expression, the end token.
static BYTE GAndAndSkips = GRegisterNativeSkip(130, 1);
static BYTE GOrOrSkips = GRegisterNativeSkip(132, 1);

void UObject::execAndAnd_BoolBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    Stack.Code++;
    const _WORD Skip = Stack.ReadWord();
    if (!A)
    {
        StoreBoolResult(Result, false);
        Stack.Code += Skip;
        return;
    }
    P_GET_UBOOL(B);
    StoreBoolResult(Result, B != 0);
    Stack.Code++;
}

void UObject::execOrOr_BoolBool(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(A);
    Stack.Code++;
    const _WORD Skip = Stack.ReadWord();
    if (A)
    {
        StoreBoolResult(Result, true);
        Stack.Code += Skip;
        return;
    }
    P_GET_UBOOL(B);
    StoreBoolResult(Result, B != 0);
    Stack.Code++;
}

/*-----------------------------------------------------------------------------
	Bytes.
-----------------------------------------------------------------------------*/

void UObject::execMultiplyEqual_ByteByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *(BYTE*)Result = *A = (BYTE)((DWORD)*A * B);
}

void UObject::execDivideEqual_ByteByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *(BYTE*)Result = B ? (*A = (BYTE)(*A / B)) : 0;
}

void UObject::execAddEqual_ByteByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *(BYTE*)Result = *A = (BYTE)(*A + B);
}

void UObject::execSubtractEqual_ByteByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_GET_BYTE(B);
    P_FINISH;
    *(BYTE*)Result = *A = (BYTE)(*A - B);
}

void UObject::execAddAdd_PreByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *(BYTE*)Result = ++*A;
}

void UObject::execSubtractSubtract_PreByte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *(BYTE*)Result = --*A;
}

void UObject::execAddAdd_Byte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *(BYTE*)Result = (*A)++;
}

void UObject::execSubtractSubtract_Byte(FFrame& Stack, void* Result)
{
    P_GET_BYTE_REF(A);
    P_FINISH;
    *(BYTE*)Result = (*A)--;
}

/*-----------------------------------------------------------------------------
	Integers.
-----------------------------------------------------------------------------*/

void UObject::execComplement_PreInt(FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_FINISH;
    *(INT*)Result = ~A;
}

void UObject::execSubtract_PreInt(FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_FINISH;
    *(INT*)Result = WrapSub(0, A);
}

// The end of a handler's arguments, their end token at End, as P_FINISH
// passes it, any debug information behind them stepped out of line: a
// handler that reads its arguments without a call then keeps no register
// for that step. The step takes the handler's own arguments (its object and
// result unused), so they stay in the registers they came in.
[[gnu::noipa]] void StepDebugInfo(UObject*, FFrame& Stack, void*) { Stack.Step(Stack.Object, nullptr); }
__attribute__((always_inline)) inline void FinishArguments(UObject* Self, FFrame& Stack, void* Result,
                                                           const BYTE* End)
{
    Stack.Code = (BYTE*)End + 1;
    if (End[1] == EX_DebugInfo)
        StepDebugInfo(Self, Stack, Result);
}

// The binary int operations, by their handlers' names in
// XN_OBJECT_INT_OPERATORS.
#define XN_INT_OPERATION(Func, Expr)                                                                                 \
    static INT Func##Op(INT A, INT B) { return (Expr); }
XN_INT_OPERATION(Multiply_IntInt, WrapMul(A, B))
XN_INT_OPERATION(Divide_IntInt, SafeDivide(A, B))
XN_INT_OPERATION(Add_IntInt, WrapAdd(A, B))
XN_INT_OPERATION(Subtract_IntInt, WrapSub(A, B))
XN_INT_OPERATION(LessLess_IntInt, (INT)((DWORD)A << (B & 31)))
XN_INT_OPERATION(GreaterGreater_IntInt, A >> (B & 31))
XN_INT_OPERATION(GreaterGreaterGreater_IntInt, (INT)((DWORD)A >> (B & 31)))
XN_INT_OPERATION(Less_IntInt, A < B)
XN_INT_OPERATION(Greater_IntInt, A > B)
XN_INT_OPERATION(LessEqual_IntInt, A <= B)
XN_INT_OPERATION(GreaterEqual_IntInt, A >= B)
XN_INT_OPERATION(EqualEqual_IntInt, A == B)
XN_INT_OPERATION(NotEqual_IntInt, A != B)
XN_INT_OPERATION(And_IntInt, A & B)
XN_INT_OPERATION(Xor_IntInt, A ^ B)
XN_INT_OPERATION(Or_IntInt, A | B)
XN_INT_OPERATION(Min, B < A ? B : A)
XN_INT_OPERATION(Max, A < B ? B : A)
#undef XN_INT_OPERATION

namespace
{
// The handler registered for each binary int operator, by token; for any
// other token one never registered. An operator nested in another's
// operands is evaluated in place only while the native table holds its
// registered handler.
void NoIntOperator(UObject*, FFrame&, void*) {}
struct FIntOperators
{
    Native Handler[256];
};
constexpr FIntOperators MakeIntOperators()
{
    FIntOperators Table{};
    for (Native& Handler : Table.Handler)
        Handler = &NoIntOperator;
#define XN_INT_OPERATOR_ENTRY(Func, Number) Table.Handler[Number] = &NativeThunk<UObject, &UObject::exec##Func>;
    XN_OBJECT_INT_OPERATORS(XN_INT_OPERATOR_ENTRY)
#undef XN_INT_OPERATOR_ENTRY
    return Table;
}
constexpr FIntOperators IntOperators = MakeIntOperators();

// The tokens an operand PeekInt may read can start with.
struct FPeekableTokens
{
    bool Is[256];
};
constexpr FPeekableTokens MakePeekableTokens()
{
    FPeekableTokens Tokens{};
    for (INT Token = EX_FirstNative; Token < 256; Token++)
        Tokens.Is[Token] = true;
    for (INT Token : {EX_LocalVariable, EX_IntConstByte, EX_IntZero, EX_IntOne, EX_IntConst})
        Tokens.Is[Token] = true;
    return Tokens;
}
constexpr FPeekableTokens PeekableToken = MakePeekableTokens();

// The operation of the int operator of that token.
__attribute__((always_inline)) inline INT EvaluateIntOperator(BYTE Token, INT A, INT B)
{
    switch (Token)
    {
#define XN_INT_OPERATOR_CASE(Func, Number)                                                                           \
    case Number:                                                                                                     \
        return Func##Op(A, B);
        XN_OBJECT_INT_OPERATORS(XN_INT_OPERATOR_CASE)
#undef XN_INT_OPERATOR_CASE
    default:
        __builtin_unreachable();
    }
}

template <int Depth>
inline const BYTE* PeekInt(const BYTE* At, BYTE* Locals, INT& Value, UProperty*& Last);

// PeekInt of a binary int operator the table holds as registered.
template <int Depth>
__attribute__((always_inline)) inline const BYTE* PeekIntOperator(const BYTE* At, BYTE* Locals, INT& Value,
                                                                  UProperty*& Last)
{
    INT A, B;
    const BYTE* Operand = PeekInt<Depth - 1>(At + 1, Locals, A, Last);
    if (!Operand)
        return nullptr;
    Operand = PeekInt<Depth - 1>(Operand, Locals, B, Last);
    // The end token, then no debug information.
    if (!Operand || Operand[1] == EX_DebugInfo)
        return nullptr;
    Value = EvaluateIntOperator(*At, A, B);
    return Operand + 1;
}

// The int operand at At read as the handlers read it, when that needs no
// call: a plain int local, a constant, or (Depth above 0) a binary int
// operator whose operands are such, with no debug information behind its
// end token. Touches nothing: answers the position behind the operand, its
// value and the last local read (left as it was when none), or null.
template <int Depth>
__attribute__((always_inline)) inline const BYTE* PeekInt(const BYTE* At, BYTE* Locals, INT& Value, UProperty*& Last)
{
    const BYTE Token = *At;
    if (Token == EX_LocalVariable)
    {
        UProperty* const Property = (UProperty*)(uintptr_t)Read32(At + 1);
        if (!IsPlainLocal(Property))
            return nullptr;
        Value = (INT)Read32(Locals + Property->Offset);
        Last = Property;
        return At + 5;
    }
    if (Token == EX_IntConstByte)
    {
        Value = At[1];
        return At + 2;
    }
    if constexpr (Depth > 0)
        if (IntOperators.Handler[Token] == GNatives[Token])
            return PeekIntOperator<Depth>(At, Locals, Value, Last);
    switch (Token)
    {
    case EX_IntZero:
        Value = 0;
        return At + 1;
    case EX_IntOne:
        Value = 1;
        return At + 1;
    case EX_IntConst:
        Value = (INT)Read32(At + 1);
        return At + 5;
    default:
        return nullptr;
    }
}

// The variable globals set as reading the local Last sets them (untouched
// when none was read), after PeekInt.
__attribute__((always_inline)) inline void SetPeekedGlobals(FFrame& Stack, UProperty* Last)
{
    if (Last)
    {
        GProperty = Last;
        GPropAddr = Stack.Locals + Last->Offset;
        GPropObject = nullptr;
    }
}
} // namespace

// The binary integer operators: two ints, one int or bool result. The
// result is stored before the end of the arguments is passed, so nothing
// but the frame needs keeping across that step. Operands that need no call
// are read in the handler, which then keeps nothing across a call; any
// other pair by the bodies out of line: in place when both are operands
// PeekInt reads (operators nested two deep), else step by step. The bodies
// take the handler's own arguments too.
template <INT (*Op)(INT, INT)>
[[gnu::noipa]] void IntOperatorSteps(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_GET_INT(B);
    *(INT*)Result = Op(A, B);
    P_FINISH;
}
template <INT (*Op)(INT, INT)>
[[gnu::noipa]] void IntOperatorInPlace(UObject* Self, FFrame& Stack, void* Result)
{
    INT A, B;
    UProperty* Last = nullptr;
    const BYTE* At = PeekInt<2>(Stack.Code, Stack.Locals, A, Last);
    if (At)
        At = PeekInt<2>(At, Stack.Locals, B, Last);
    if (!At)
        return IntOperatorSteps<Op>(Self, Stack, Result);
    SetPeekedGlobals(Stack, Last);
    *(INT*)Result = Op(A, B);
    FinishArguments(Self, Stack, Result, At);
}
template <INT (*Op)(INT, INT)>
__attribute__((always_inline)) inline void IntOperator(UObject* Self, FFrame& Stack, void* Result)
{
    INT A, B;
    const BYTE* const End = Stack.ReadIntOperands(A, B);
    if (!End)
        return PeekableToken.Is[*Stack.Code] ? IntOperatorInPlace<Op>(Self, Stack, Result)
                                             : IntOperatorSteps<Op>(Self, Stack, Result);
    *(INT*)Result = Op(A, B);
    FinishArguments(Self, Stack, Result, End);
}
#define XN_INT_OPERATOR(Func, Number)                                                                                \
    void UObject::exec##Func(FFrame& Stack, void* Result) { IntOperator<Func##Op>(this, Stack, Result); }
XN_OBJECT_INT_OPERATORS(XN_INT_OPERATOR)
#undef XN_INT_OPERATOR

void UObject::execMultiplyEqual_IntFloat(FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *(INT*)Result = *A = appTrunc((FLOAT)*A * B);
}

void UObject::execDivideEqual_IntFloat(FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *(INT*)Result = *A = B != 0.f ? appTrunc((FLOAT)*A / B) : 0;
}

// += and -= of an int store before the end of their arguments, as the
// binary operators do. When the variable is a plain local and the value an
// int operator, the value is evaluated in place if PeekInt reads it
// (operators nested three deep); anything else step by step.
template <INT (*Op)(INT, INT)>
[[gnu::noipa]] void IntCompoundSteps(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_GET_INT(B);
    *(INT*)Result = *A = Op(*A, B);
    P_FINISH;
}
// The variable's token is a local's, the value's an int operator the table
// holds as registered.
template <INT (*Op)(INT, INT)>
[[gnu::noipa]] void IntCompoundInPlace(UObject* Self, FFrame& Stack, void* Result)
{
    const BYTE* const At = Stack.Code;
    UProperty* const Variable = (UProperty*)(uintptr_t)Read32(At + 1);
    INT* const A = IsPlainLocal(Variable) ? (INT*)(Stack.Locals + Variable->Offset) : nullptr;
    INT B;
    UProperty* Last = Variable;
    const BYTE* const End = A ? PeekIntOperator<3>(At + 5, Stack.Locals, B, Last) : nullptr;
    if (!End)
        return IntCompoundSteps<Op>(Self, Stack, Result);
    SetPeekedGlobals(Stack, Last);
    *(INT*)Result = *A = Op(*A, B);
    FinishArguments(Self, Stack, Result, End);
}
template <INT (*Op)(INT, INT)>
__attribute__((always_inline)) inline void IntCompound(UObject* Self, FFrame& Stack, void* Result)
{
    const BYTE* const At = Stack.Code;
    if (At[0] == EX_LocalVariable && IntOperators.Handler[At[5]] == GNatives[At[5]])
        return IntCompoundInPlace<Op>(Self, Stack, Result);
    IntCompoundSteps<Op>(Self, Stack, Result);
}

void UObject::execAddEqual_IntInt(FFrame& Stack, void* Result) { IntCompound<WrapAdd>(this, Stack, Result); }

void UObject::execSubtractEqual_IntInt(FFrame& Stack, void* Result) { IntCompound<WrapSub>(this, Stack, Result); }

// ++x and --x: a plain local is stepped in the handler, anything else by
// the general body, out of line.
template <INT (*Op)(INT, INT)>
[[gnu::noipa]] void IntPreStepSteps(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    *(INT*)Result = *A = Op(*A, 1);
    P_FINISH;
}
template <INT (*Op)(INT, INT)>
__attribute__((always_inline)) inline void IntPreStep(UObject* Self, FFrame& Stack, void* Result)
{
    INT* const A = Stack.StepIntRefLocal();
    if (!A)
        return IntPreStepSteps<Op>(Self, Stack, Result);
    *(INT*)Result = *A = Op(*A, 1);
    FinishArguments(Self, Stack, Result, Stack.Code);
}

void UObject::execAddAdd_PreInt(FFrame& Stack, void* Result) { IntPreStep<WrapAdd>(this, Stack, Result); }

void UObject::execSubtractSubtract_PreInt(FFrame& Stack, void* Result) { IntPreStep<WrapSub>(this, Stack, Result); }

void UObject::execAddAdd_Int(FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *(INT*)Result = *A;
    *A = WrapAdd(*A, 1);
}

void UObject::execSubtractSubtract_Int(FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *(INT*)Result = *A;
    *A = WrapSub(*A, 1);
}

void UObject::execRand(FFrame& Stack, void* Result)
{
    P_GET_INT(N);
    P_FINISH;
    *(INT*)Result = N > 0 ? appRand() % N : 0;
}

void UObject::execClamp(FFrame& Stack, void* Result)
{
    P_GET_INT(V);
    P_GET_INT(Lo);
    P_GET_INT(Hi);
    P_FINISH;
    *(INT*)Result = V < Lo ? Lo : V < Hi ? V : Hi;
}

/*-----------------------------------------------------------------------------
	Floats.
-----------------------------------------------------------------------------*/

void UObject::execSubtract_PreFloat(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(A);
    P_FINISH;
    *(FLOAT*)Result = -A;
}

// The one-operand float functions.
#define XN_FLOAT_FUNCTION(Func, Expr)                                                                                \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_FLOAT(A);                                                                                              \
        P_FINISH;                                                                                                    \
        *(FLOAT*)Result = (Expr);                                                                                    \
    }
XN_FLOAT_FUNCTION(Abs, A < 0.f ? -A : A)
XN_FLOAT_FUNCTION(Sin, appSin(A))
XN_FLOAT_FUNCTION(Cos, appCos(A))
XN_FLOAT_FUNCTION(Tan, appTan(A))
XN_FLOAT_FUNCTION(Asin, appAsin(A))
XN_FLOAT_FUNCTION(Acos, appAcos(A))
XN_FLOAT_FUNCTION(Atan, appAtan(A))
XN_FLOAT_FUNCTION(Exp, appExp(A))
XN_FLOAT_FUNCTION(Loge, appLoge(A))
XN_FLOAT_FUNCTION(Sqrt, appSqrt(A))
XN_FLOAT_FUNCTION(Square, A * A)
#undef XN_FLOAT_FUNCTION

// The two-operand float operators with a float result.
#define XN_FLOAT_OPERATOR(Func, Expr)                                                                                \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_FLOAT(A);                                                                                              \
        P_GET_FLOAT(B);                                                                                              \
        P_FINISH;                                                                                                    \
        *(FLOAT*)Result = (Expr);                                                                                    \
    }
XN_FLOAT_OPERATOR(MultiplyMultiply_FloatFloat, appPow(A, B))
XN_FLOAT_OPERATOR(Pow, appPow(A, B))
XN_FLOAT_OPERATOR(Multiply_FloatFloat, A * B)
XN_FLOAT_OPERATOR(Divide_FloatFloat, A / B)
XN_FLOAT_OPERATOR(Percent_FloatFloat, appFmod(A, B))
XN_FLOAT_OPERATOR(Add_FloatFloat, A + B)
XN_FLOAT_OPERATOR(Subtract_FloatFloat, A - B)
XN_FLOAT_OPERATOR(FMin, A <= B ? A : B)
XN_FLOAT_OPERATOR(FMax, A < B ? B : A)
#undef XN_FLOAT_OPERATOR

// The float comparisons: a bool result.
#define XN_FLOAT_COMPARISON(Func, Expr)                                                                              \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_FLOAT(A);                                                                                              \
        P_GET_FLOAT(B);                                                                                              \
        P_FINISH;                                                                                                    \
        StoreBoolResult(Result, (Expr));                                                                                   \
    }
XN_FLOAT_COMPARISON(Less_FloatFloat, A < B)
XN_FLOAT_COMPARISON(Greater_FloatFloat, !(A <= B))
XN_FLOAT_COMPARISON(LessEqual_FloatFloat, A <= B)
XN_FLOAT_COMPARISON(GreaterEqual_FloatFloat, !(A < B))
XN_FLOAT_COMPARISON(EqualEqual_FloatFloat, A == B)
XN_FLOAT_COMPARISON(NotEqual_FloatFloat, A != B)
XN_FLOAT_COMPARISON(ComplementEqual_FloatFloat, fabsf(A - B) < 0.0001f)
#undef XN_FLOAT_COMPARISON

// The compound float operators: stored into the variable and returned.
#define XN_FLOAT_ASSIGNMENT(Func, Op)                                                                                \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_FLOAT_REF(A);                                                                                          \
        P_GET_FLOAT(B);                                                                                              \
        P_FINISH;                                                                                                    \
        *(FLOAT*)Result = (*A Op B);                                                                                 \
    }
XN_FLOAT_ASSIGNMENT(MultiplyEqual_FloatFloat, *=)
XN_FLOAT_ASSIGNMENT(DivideEqual_FloatFloat, /=)
XN_FLOAT_ASSIGNMENT(AddEqual_FloatFloat, +=)
XN_FLOAT_ASSIGNMENT(SubtractEqual_FloatFloat, -=)
#undef XN_FLOAT_ASSIGNMENT

void UObject::execFClamp(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(V);
    P_GET_FLOAT(Lo);
    P_GET_FLOAT(Hi);
    P_FINISH;
    *(FLOAT*)Result = V < Lo ? Lo : V < Hi ? V : Hi;
}

void UObject::execLerp(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(Alpha);
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *(FLOAT*)Result = A + Alpha * (B - A);
}

void UObject::execSmerp(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(Alpha);
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *(FLOAT*)Result = A + (B - A) * (3.f * Alpha * Alpha - 2.f * Alpha * Alpha * Alpha);
}

void UObject::execFRand(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FLOAT*)Result = appFrand();
}
