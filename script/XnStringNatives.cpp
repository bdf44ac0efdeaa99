// Script text: logging and warnings, the string operators, slicing and
// searching, character codes and number conversion; also the comparisons of
// objects and names, the shortest angle and the linear-reading pause hook.
#include "script/XnNative.h"

void (*pPauseLinear)(INT Pause) = nullptr;

/*-----------------------------------------------------------------------------
	Logging.
-----------------------------------------------------------------------------*/

void UObject::execWarn(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_FINISH;
    Stack.Logf(NAME_Log, "%s", *Text);
}

// Script logging writes nothing in this program.
void UObject::execLog(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_GET_NAME_OPTX(Event, FName(NAME_ScriptLog));
    P_FINISH;
}

void UObject::execLogSnd(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_GET_NAME_OPTX(Event, FName(NAME_ScriptLog));
    P_FINISH;
}

/*-----------------------------------------------------------------------------
	Objects, names, angles, the pause hook.
-----------------------------------------------------------------------------*/

void UObject::execEqualEqual_ObjectObject(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UObject, A);
    P_GET_OBJECT(UObject, B);
    P_FINISH;
    StoreBoolResult(Result, A == B);
}

void UObject::execNotEqual_ObjectObject(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UObject, A);
    P_GET_OBJECT(UObject, B);
    P_FINISH;
    StoreBoolResult(Result, A != B);
}

void UObject::execEqualEqual_NameName(FFrame& Stack, void* Result)
{
    P_GET_NAME(A);
    P_GET_NAME(B);
    P_FINISH;
    StoreBoolResult(Result, A == B);
}

void UObject::execNotEqual_NameName(FFrame& Stack, void* Result)
{
    P_GET_NAME(A);
    P_GET_NAME(B);
    P_FINISH;
    StoreBoolResult(Result, !(A == B));
}

void UObject::execPauseLinear(FFrame& Stack, void*)
{
    P_GET_UBOOL(Pause);
    P_FINISH;
    if (pPauseLinear)
        pPauseLinear((INT)Pause);
}

void UObject::execShortestAngle2D(FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    const INT D = (INT)(((DWORD)A - (DWORD)B) & 0xFFFF);
    *(INT*)Result = D < 32768 ? D : 65536 - D;
}

/*-----------------------------------------------------------------------------
	Strings.
-----------------------------------------------------------------------------*/

namespace
{
// Whether the next token is a local string variable.
UBOOL IsLocalString(const BYTE* At)
{
    if (*At != EX_LocalVariable)
        return 0;
    const UProperty* Property = (const UProperty*)(uintptr_t)Read32(At + 1);
    return Property->GetClass() == UStrProperty::StaticClass() && Property->ArrayDim == 1;
}

// A string argument read where it lies when it is a local string variable,
// else evaluated into Temp. Only for an argument whose value is used before
// any other expression runs (no later argument could change it).
const FString& StepStringInPlace(FFrame& Stack, FString& Temp)
{
    if (IsLocalString(Stack.Code))
    {
        Stack.StepLocalVariable(Stack.Code + 1, nullptr);
        return *(const FString*)GPropAddr;
    }
    Stack.Step(Stack.Object, &Temp);
    return Temp;
}
} // namespace

void UObject::execLen(FFrame& Stack, void* Result)
{
    FString Temp;
    const FString& S = StepStringInPlace(Stack, Temp);
    P_FINISH;
    *(INT*)Result = S.Len();
}

void UObject::execLeft(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_GET_INT(N);
    P_FINISH;
    *(FString*)Result = S.Left(N);
}

void UObject::execRight(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_GET_INT(N);
    P_FINISH;
    *(FString*)Result = S.Right(N);
}

void UObject::execMid(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_GET_INT(Start);
    P_GET_INT_OPTX(Count, 65535);
    P_FINISH;
    *(FString*)Result = S.Mid(Start, Count);
}

void UObject::execInStr(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_GET_STR(Sought);
    P_FINISH;
    *(INT*)Result = S.InStr(Sought, 0);
}

void UObject::execCaps(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_FINISH;
    *(FString*)Result = S.Caps();
}

void UObject::execAsc(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_FINISH;
    *(INT*)Result = (INT)(signed char)(*S)[0];
}

void UObject::execChr(FFrame& Stack, void* Result)
{
    P_GET_INT(Code);
    P_FINISH;
    const char Text[2] = {(char)(BYTE)((DWORD)Code & 0xFF), 0};
    *(FString*)Result = Text;
}

void UObject::execAtoi(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_FINISH;
    *(INT*)Result = appAtoi(*S);
}

void UObject::execItoa(FFrame& Stack, void* Result)
{
    P_GET_INT(Value);
    P_FINISH;
    *(FString*)Result = FString::Printf("%i", Value);
}

void UObject::execRemoveInvalidChars(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    P_FINISH;
    FString Copy(S);
    for (INT i = 0; i < Copy.Len(); i++)
        if ((signed char)Copy(i) < 32)
            Copy(i) = '_';
    *(FString*)Result = Copy;
}

void UObject::execConcat_StringString(FFrame& Stack, void* Result)
{
    // The first operand stays in place only when the second is a plain
    // local, which cannot change it; the result reuses its own storage
    // unless it is one of the operands.
    FString TempA, TempB;
    const UBOOL InPlace = IsLocalString(Stack.Code) && IsLocalString(Stack.Code + 5);
    const FString& A = InPlace ? StepStringInPlace(Stack, TempA) : (Stack.Step(Stack.Object, &TempA), TempA);
    const FString& B = StepStringInPlace(Stack, TempB);
    P_FINISH;
    FString& Out = *(FString*)Result;
    if (&Out == &A || &Out == &B)
    {
        Out = A + B;
        return;
    }
    Out.Reset();
    Out += A;
    Out += B;
}

void UObject::execAt_StringString(FFrame& Stack, void* Result)
{
    P_GET_STR(A);
    P_GET_STR(B);
    P_FINISH;
    *(FString*)Result = A + " " + B;
}

// The string comparisons: case-sensitive as strcmp, except ~= which ignores
// case.
#define XN_STRING_COMPARISON(Func, Expr)                                                                             \
    void UObject::exec##Func(FFrame& Stack, void* Result)                                                            \
    {                                                                                                                \
        P_GET_STR(A);                                                                                                \
        P_GET_STR(B);                                                                                                \
        P_FINISH;                                                                                                    \
        StoreBoolResult(Result, (Expr));                                                                                   \
    }
XN_STRING_COMPARISON(EqualEqual_StringString, appStrcmp(*A, *B) == 0)
XN_STRING_COMPARISON(NotEqual_StringString, appStrcmp(*A, *B) != 0)
XN_STRING_COMPARISON(ComplementEqual_StringString, appStricmp(*A, *B) == 0)
XN_STRING_COMPARISON(Less_StringString, appStrcmp(*A, *B) < 0)
XN_STRING_COMPARISON(Greater_StringString, appStrcmp(*A, *B) > 0)
XN_STRING_COMPARISON(LessEqual_StringString, appStrcmp(*A, *B) <= 0)
XN_STRING_COMPARISON(GreaterEqual_StringString, appStrcmp(*A, *B) >= 0)
#undef XN_STRING_COMPARISON
