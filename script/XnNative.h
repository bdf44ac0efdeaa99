// The native-function tables: handlers by number (GNatives), conversions
// (GCasts), their registration with duplicate tracking, and the lookup of
// handlers by name for functions bound at load time.
#pragma once

#include "core/XnProp.h"
#include "script/XnStack.h"

enum
{
    EX_NativeCount = 4096, // native numbers 0..4095
    EX_CastCount = 255,    // conversion numbers 0..254
};

extern Native GNatives[EX_NativeCount];
extern Native GCasts[EX_CastCount];
// 0, or the last number whose registration was refused or replaced one.
extern INT GNativeDuplicate;
extern INT GCastDuplicate;
// Set when the duplicate was number 0, which the number alone cannot show.
extern UBOOL GNativeDuplicateZero;
extern UBOOL GCastDuplicateZero;

// Registers Handler under Number (-1: reachable by name only). Answers 0 so
// a static byte can be initialised with the call.
BYTE GRegisterNative(INT Number, const Native& Handler);
BYTE GRegisterCast(INT Number, const Native& Handler);
// The fatal "Duplicate native registered: %i" / "Duplicate cast registered:
// %i" when a registration was refused or replaced one; the object system's
// tick calls this.
void CheckNativeDuplicates();

// One name table entry; a table ends with a null name.
struct FNativeEntry
{
    const char* Name;
    Native* Handler;
};

// The core's tables of UObject's and UCommandlet's handlers by name.
extern FNativeEntry GCoreUObjectNatives[];
extern FNativeEntry GCoreUCommandletNatives[];

// The core's tables, searched with a case-sensitive comparison; answer the
// handler of the entry of that name, or null. Entered in the packages'
// lookup list (UPackage::GNativeLookupFuncs) at static initialisation.
Native* FindCoreUObjectNative(const char* Name);
Native* FindCoreUCommandletNative(const char* Name);
// Puts the core's two lookups in the list's first two slots, UObject's first.
void InstallCoreNativeLookups();

// Pauses (non-zero) or resumes linear-file reading around long loads; null
// unless something installs it.
extern void (*pPauseLinear)(INT Pause);

// A bool result: the 32-bit word 1 or 0.
inline void StoreBoolResult(void* Result, bool Value) { *(DWORD*)Result = Value ? 1 : 0; }

// Calls a member handler of class T on the context object.
template <class T, void (T::*F)(FFrame&, void*)>
void NativeThunk(UObject* Context, FFrame& Stack, void* Result)
{
    (static_cast<T*>(Context)->*F)(Stack, Result);
}

// Defines the handler object "int" + class + function and registers it.
#define IMPLEMENT_FUNCTION(Class, Number, Func)                                                                      \
    Native int##Class##Func = &NativeThunk<Class, &Class::Func>;                                                     \
    static BYTE Class##Func##Registered = GRegisterNative(Number, int##Class##Func);
#define IMPLEMENT_CAST_FUNCTION(Class, Number, Func)                                                                 \
    Native int##Class##Func = &NativeThunk<Class, &Class::Func>;                                                     \
    static BYTE Class##Func##Registered = GRegisterCast(Number, int##Class##Func);

/*-----------------------------------------------------------------------------
	The step.
-----------------------------------------------------------------------------*/

// Inlined into every handler that reads an argument: a local variable, the
// commonest operand, costs no call, and a native is called straight from
// the table; anything else goes through StepToken.
__attribute__((always_inline)) inline void FFrame::SetLocalGlobals(UProperty* Property)
{
    GProperty = Property;
    GPropAddr = Locals + Property->Offset;
    GPropObject = nullptr;
}

__attribute__((always_inline)) inline UProperty* FFrame::LocateLocal(BYTE* Operand)
{
    UProperty* Property = (UProperty*)(uintptr_t)Read32(Operand);
    Code = Operand + 4;
    SetLocalGlobals(Property);
    return Property;
}

// A function's bools are never packed, so every plain 4-byte local copies as
// a word. A linked local is known by its mark; any other is tested in full.
__attribute__((always_inline)) inline bool IsPlainLocal(const UProperty* Property)
{
    if (__builtin_expect(Property->LinkedPlainWord, 1))
    {
        XN_CHECK(Property->IsPlainWord());
        return true;
    }
    return Property->IsPlainWord();
}

__attribute__((always_inline)) inline void FFrame::StepLocalValue(UProperty* Property, void* Result)
{
    if (IsPlainLocal(Property))
        memcpy(Result, GPropAddr, 4);
    else
        CopyLocalValue(Property, Result, GPropAddr);
}

__attribute__((always_inline)) inline void FFrame::StepLocalVariable(BYTE* Operand, void* Result)
{
    UProperty* Property = LocateLocal(Operand);
    if (Result)
        StepLocalValue(Property, Result);
}

__attribute__((always_inline)) inline void FFrame::Step(UObject* Context, void* Result)
{
    // Code moves once per token on the local-variable path.
    BYTE* const At = Code;
    const INT Token = *At;
    if (Token == EX_LocalVariable)
        StepLocalVariable(At + 1, Result);
    else if (Token >= EX_FirstNative)
    {
        Code = At + 1;
        GNatives[Token](Context, *this, Result);
    }
    else
        StepToken(Context, Result);
}

__attribute__((always_inline)) inline void FFrame::StepOperator(BYTE* At, UObject* Context, void* Result)
{
    const INT Token = *At;
    if (Token >= EX_FirstNative)
    {
        Code = At + 1;
        GNatives[Token](Context, *this, Result);
    }
    else if (Token == EX_LocalVariable)
        StepLocalVariable(At + 1, Result);
    else
    {
        Code = At;
        StepToken(Context, Result);
    }
}

__attribute__((always_inline)) inline INT FFrame::StepInt()
{
    // The value stays in a register on the paths without a call; any other
    // token writes it to a word that starts at zero.
    BYTE* const At = Code;
    const INT Token = *At;
    if (Token == EX_LocalVariable)
    {
        UProperty* Property = LocateLocal(At + 1);
        if (__builtin_expect(IsPlainLocal(Property), 1))
            return (INT)Read32(GPropAddr);
        INT Value = 0;
        CopyLocalValue(Property, &Value, GPropAddr);
        return Value;
    }
    if (Token >= EX_FirstNative)
    {
        Code = At + 1;
        INT Value = 0;
        GNatives[Token](Object, *this, &Value);
        return Value;
    }
    switch (Token)
    {
    case EX_IntConstByte:
        Code = At + 2;
        return At[1];
    case EX_IntZero:
        Code = At + 1;
        return 0;
    case EX_IntOne:
        Code = At + 1;
        return 1;
    default:
    {
        INT Value = 0;
        StepToken(Object, &Value);
        return Value;
    }
    }
}

// The property of a plain one-word local whose token is at At, else null;
// nothing else is read.
__attribute__((always_inline)) inline UProperty* PlainLocalAt(const BYTE* At)
{
    if (*At != EX_LocalVariable)
        return nullptr;
    UProperty* Property = (UProperty*)(uintptr_t)Read32(At + 1);
    return IsPlainLocal(Property) ? Property : nullptr;
}

__attribute__((always_inline)) inline BYTE* FFrame::ReadIntOperands(INT& A, INT& B)
{
    // The tokens are tested before the properties: a pair that needs a call
    // costs the general body little. Nothing observes the globals or Code
    // between the two reads, so the first local's stores are left out.
    BYTE* const At = Code;
    if (At[0] != EX_LocalVariable)
        return nullptr;
    UProperty* const First = (UProperty*)(uintptr_t)Read32(At + 1);
    UProperty* Last = First;
    BYTE* End;
    if (At[5] == EX_LocalVariable)
    {
        Last = (UProperty*)(uintptr_t)Read32(At + 6);
        if (!IsPlainLocal(First) || !IsPlainLocal(Last))
            return nullptr;
        B = (INT)Read32(Locals + Last->Offset);
        End = At + 10;
    }
    else if (At[5] == EX_IntConstByte)
    {
        if (!IsPlainLocal(First))
            return nullptr;
        B = At[6];
        End = At + 7;
    }
    else if (At[5] == EX_IntOne || At[5] == EX_IntZero)
    {
        if (!IsPlainLocal(First))
            return nullptr;
        B = At[5] == EX_IntOne;
        End = At + 6;
    }
    else
        return nullptr;
    A = (INT)Read32(Locals + First->Offset);
    GProperty = Last;
    GPropAddr = Locals + Last->Offset;
    GPropObject = nullptr;
    return End;
}

__attribute__((always_inline)) inline INT* FFrame::StepIntRefLocal()
{
    UProperty* Property = PlainLocalAt(Code);
    if (!Property || !((uintptr_t)Locals + (uintptr_t)(intptr_t)Property->Offset))
        return nullptr;
    LocateLocal(Code + 1);
    return (INT*)GPropAddr;
}

__attribute__((always_inline)) inline INT* FFrame::StepIntRef(INT* Temp)
{
    BYTE* const At = Code;
    if (*At == EX_LocalVariable)
    {
        // The local itself is the variable: its value needs no copy.
        UProperty* Property = LocateLocal(At + 1);
        if (__builtin_expect(IsPlainLocal(Property) && GPropAddr, 1))
            return (INT*)GPropAddr;
        *Temp = 0;
        StepLocalValue(Property, Temp);
    }
    else
    {
        GPropAddr = nullptr;
        *Temp = 0;
        Step(Object, Temp);
    }
    return GPropAddr ? (INT*)GPropAddr : Temp;
}
