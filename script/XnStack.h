// Script execution frames: the frame a function, state or class body runs
// in, the per-object state frame, the interpreter's globals and the macros
// with which native functions read their arguments from the frame.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/FOutputDevice.h"
#include "core/XnName.h"

class UObject;
class UStruct;
class UState;
class UProperty;
class UFunction;
class UClass;

// Token numbers the frame code reads itself.
enum EExprToken
{
    EX_LocalVariable = 0x00,
    EX_InstanceVariable = 0x01,
    EX_DefaultVariable = 0x02,
    EX_Return = 0x04,
    EX_Switch = 0x05,
    EX_Jump = 0x06,
    EX_JumpIfNot = 0x07,
    EX_Stop = 0x08,
    EX_Assert = 0x09,
    EX_Case = 0x0A,
    EX_Nothing = 0x0B,
    EX_LabelTable = 0x0C,
    EX_GotoLabel = 0x0D,
    EX_EatString = 0x0E,
    EX_Let = 0x0F,
    EX_DynArrayElement = 0x10,
    EX_New = 0x11,
    EX_ClassContext = 0x12,
    EX_MetaCast = 0x13,
    EX_LetBool = 0x14,
    EX_EndFunctionParms = 0x16,
    EX_Self = 0x17,
    EX_Skip = 0x18,
    EX_Context = 0x19,
    EX_ArrayElement = 0x1A,
    EX_VirtualFunction = 0x1B,
    EX_FinalFunction = 0x1C,
    EX_IntConst = 0x1D,
    EX_FloatConst = 0x1E,
    EX_StringConst = 0x1F,
    EX_ObjectConst = 0x20,
    EX_NameConst = 0x21,
    EX_RotationConst = 0x22,
    EX_VectorConst = 0x23,
    EX_ByteConst = 0x24,
    EX_IntZero = 0x25,
    EX_IntOne = 0x26,
    EX_True = 0x27,
    EX_False = 0x28,
    EX_NativeParm = 0x29,
    EX_NoObject = 0x2A,
    EX_IntConstByte = 0x2C,
    EX_BoolVariable = 0x2D,
    EX_DynamicCast = 0x2E,
    EX_Iterator = 0x2F,
    EX_IteratorPop = 0x30,
    EX_IteratorNext = 0x31,
    EX_StructCmpEq = 0x32,
    EX_StructCmpNe = 0x33,
    EX_UnicodeStringConst = 0x34,
    EX_StructMember = 0x36,
    EX_DynArrayLength = 0x37,
    EX_GlobalFunction = 0x38,
    EX_PrimitiveCast = 0x39,
    EX_DynArrayInsert = 0x40,
    EX_DynArrayRemove = 0x41,
    EX_DebugInfo = 0x42,
    EX_DelegateFunction = 0x43,
    EX_DelegateProperty = 0x44,
    EX_LetDelegate = 0x45,
    EX_Max = 0x46,
    EX_ExtendedNative = 0x60,
    EX_FirstNative = 0x70,
};

// The version a debug-information token carries.
enum { DEBUG_INFO_VERSION = 100 };

// Unaligned little-endian reads of code operands.
inline DWORD Read32(const BYTE* In)
{
    DWORD V;
    memcpy(&V, In, 4);
    return V;
}
inline _WORD Read16(const BYTE* In)
{
    _WORD V;
    memcpy(&V, In, 2);
    return V;
}

/*-----------------------------------------------------------------------------
	FFrame.
-----------------------------------------------------------------------------*/

class FFrame : public FOutputDevice
{
public:
    UStruct* Node;  // function, state or class whose bytecode runs
    UObject* Object; // default context of every expression
    BYTE* Code;      // next byte to read; null when the code stopped
    BYTE* Locals;    // parameters and locals; null for state code

    FFrame(UObject* InObject);
    FFrame(UObject* InObject, UStruct* InNode, INT CodeOffset, BYTE* InLocals);

    // Warnings are dropped unless strict; critical messages are fatal.
    void Serialize(const char* Text, EName Event) override;

    // Executes Token (already read from Code) in Context into Result.
    void InstructionCase(UObject* Context, INT Token, void* Result);
    // Reads one token and executes it (defined with the native tables: a
    // local variable, the commonest operand, is read without the dispatch).
    inline void Step(UObject* Context, void* Result);
    // Step of the expression at At where an operator is the likeliest token
    // (a condition, the value of an assignment): natives are tested first.
    inline void StepOperator(BYTE* At, UObject* Context, void* Result);
    // A local variable's token whose operand starts at Operand; leaves Code
    // past the operand.
    inline void StepLocalVariable(BYTE* Operand, void* Result);
    // The same token's bookkeeping alone: Code past the operand, the
    // variable globals set; answers the local's property.
    inline UProperty* LocateLocal(BYTE* Operand);
    // The variable globals as reading the local Property sets them.
    inline void SetLocalGlobals(UProperty* Property);
    // Copies the value of the local LocateLocal found to Result.
    inline void StepLocalValue(UProperty* Property, void* Result);
    // Step of an int argument in the frame's object, answering its value:
    // locals and small constants without a call.
    inline INT StepInt();
    // Step of an int argument taken by reference: answers the variable, or
    // Temp (zeroed first) holding the value when the argument is no variable.
    inline INT* StepIntRef(INT* Temp);
    // The operands of a binary int operator when each is a plain local or
    // (the second) a byte constant, zero or one: reads them as StepInt
    // would but leaves Code for the caller to move, and answers the end
    // token's position; otherwise reads nothing and answers null. The
    // variable globals are set once, to the last local's.
    inline BYTE* ReadIntOperands(INT& A, INT& B);
    // The first argument of a compound int operator when it is a plain local
    // with an address: located as StepIntRef would; otherwise null, nothing
    // read.
    inline INT* StepIntRefLocal();
    // Step of any token but a local variable.
    void StepToken(UObject* Context, void* Result);
    // The whole value of a local that is not one plain word.
    static void CopyLocalValue(UProperty* Property, void* Result, BYTE* Addr);

    _WORD ReadWord()
    {
        const _WORD V = Read16(Code);
        Code += 2;
        return V;
    }
    INT ReadInt()
    {
        const INT V = (INT)Read32(Code);
        Code += 4;
        return V;
    }
    FLOAT ReadFloat()
    {
        FLOAT V;
        memcpy(&V, Code, 4);
        Code += 4;
        return V;
    }
    // A 4-byte object reference (the object's 32-bit address).
    UObject* ReadObject()
    {
        const DWORD V = Read32(Code);
        Code += 4;
        return (UObject*)(uintptr_t)V;
    }
    INT ReadNameIndex() { return ReadInt(); }
    // The offset of Code in the node's bytecode.
    INT CodeOffset() const;
    BYTE* ScriptBase() const;
};

/*-----------------------------------------------------------------------------
	FStateFrame.
-----------------------------------------------------------------------------*/

class FStateFrame : public FFrame
{
public:
    UState* StateNode; // the current state; the class when in no state
    QWORD ProbeMask;   // bit n: probe event 300 + n is delivered
    INT LatentAction;  // native number of the latent function in progress

    explicit FStateFrame(UObject* InObject);
};

/*-----------------------------------------------------------------------------
	Interpreter globals.
-----------------------------------------------------------------------------*/

// The variable the last variable expression designated.
extern BYTE* GPropAddr;
extern UObject* GPropObject;
extern UProperty* GProperty;
// Bit 0x1: the last dynamic-array length was an assignment target.
extern DWORD GRuntimeUCFlags;
enum { RUNTIMEUC_DynArrayLength = 0x1 };
// Nesting of entries into script from native code.
extern INT GScriptEntryTag;
// Every script warning is fatal ("STRICT" on the command line).
extern UBOOL GIsStrict;
// Nesting of running script functions; past MAX_SCRIPT_DEPTH a call is a
// script error rather than an overflow of the native stack.
extern INT GScriptCallDepth;
enum { MAX_SCRIPT_DEPTH = 250 };

// Bytes of parameters, locals and temporaries that running script holds on
// the native stack; a call past SCRIPT_STACK_BUDGET is a script error (the
// recursion error) rather than an overflow of the host stack.
extern INT GScriptStackBytes;
enum { SCRIPT_STACK_BUDGET = 1 << 20 };
// Backward jumps left before a loop counts as runaway: far above any real
// loop. Filled at every entry into script from native code and by
// GInitRunaway, which the level tick and map loading call.
extern INT GScriptRunawayLeft;
enum { MAX_RUNAWAY_JUMPS = 100000000 };
// The count each fill gives: MAX_RUNAWAY_JUMPS, lower where loops must end
// sooner (a fuzzing harness).
extern INT GScriptRunawayLimit;
inline void GInitRunaway() { GScriptRunawayLeft = GScriptRunawayLimit; }
// The fatal error of a runaway loop, naming the frame's function and offset.
[[noreturn]] void RunawayLoop(FFrame& Stack);

// The function of the innermost event or call of a native bound by name
// that is running: a native handler serving several functions finds its
// own there (the result's type, for one).
extern UFunction* GNativeFunction;

// Runs the body of an iterator loop: statements until the iterator's pop
// (0x30, the body leaves the loop) or next (0x31) token, which it consumes;
// answers 1 for next. Code that stops counts as a pop.
UBOOL StepIteratorBody(FFrame& Stack);

// The loop of an iterator native, called after its arguments: reads the
// loop's end offset (16 bits, low byte first), then while Next() finds a
// candidate (it has stored it in the loop variable) runs the body. Answers 1
// when the candidates ran out (Code then points behind the loop's end
// token), 0 when the body left the loop (Code behind its pop token).
template <class TNext>
UBOOL RunIteratorLoop(FFrame& Stack, TNext Next)
{
    const _WORD EndOffset = Stack.ReadWord();
    BYTE* const Body = Stack.Code;
    for (;;)
    {
        if (!Next())
        {
            Stack.Code = Stack.ScriptBase() + EndOffset + 1;
            return 1;
        }
        if (!StepIteratorBody(Stack))
            return 0;
        // Each pass is a backward jump: a body that keeps adding candidates
        // is a runaway loop.
        if (--GScriptRunawayLeft <= 0)
            RunawayLoop(Stack);
        Stack.Code = Body;
    }
}

// Whether an event name is delivered to Object: names 300..363 only while
// their bit of the state frame's probe mask is set.
UBOOL IsProbed(const UObject* Object, FName Name);
// Stops delivering the probe event Name to Object (its bit of the state
// frame's probe mask); false, changing nothing, for a name outside the
// probe range or an object without a state frame.
UBOOL DisableProbe(UObject* Object, FName Name);
// The probe-mask bit of an event name; 0 for a name outside the probe range.
QWORD ProbeBit(FName Name);

// An object argument a native takes as a class narrower than UObject: one of
// another class is a script error (the check of loaded code cannot know what
// class an object expression yields).
void ObjectArgumentMismatch(FFrame& Stack, UObject* Value, UClass* Expected);
UBOOL ObjectIsA(const UObject* Value, UClass* Expected);
template <class T>
inline void CheckObjectArgument(FFrame& Stack, T* Value)
{
    if constexpr (!std::is_same_v<T, UObject>)
        if (Value && !ObjectIsA(Value, T::StaticClass()))
            ObjectArgumentMismatch(Stack, Value, T::StaticClass());
}

// Declares a native handler member.
#define DECLARE_FUNCTION(Func) void Func(FFrame& Stack, void* Result);

/*-----------------------------------------------------------------------------
	Native argument macros.
-----------------------------------------------------------------------------*/

#define P_GET_INT(Var) INT Var = Stack.StepInt();
#define P_GET_INT_OPTX(Var, Def)                                                                                     \
    INT Var = Def;                                                                                                   \
    Stack.Step(Stack.Object, &Var);
#define P_GET_INT_REF(Var)                                                                                           \
    INT Var##T;                                                                                                      \
    INT* Var = Stack.StepIntRef(&Var##T);
#define P_GET_FLOAT(Var)                                                                                             \
    FLOAT Var = 0.f;                                                                                                 \
    Stack.Step(Stack.Object, &Var);
#define P_GET_UBOOL(Var)                                                                                             \
    DWORD Var = 0;                                                                                                   \
    Stack.Step(Stack.Object, &Var);
// A byte read into a whole word (its low byte), so no argument of another
// size can write past it.
#define P_GET_BYTE(Var)                                                                                              \
    DWORD Var##Word = 0;                                                                                             \
    Stack.Step(Stack.Object, &Var##Word);                                                                            \
    BYTE Var = (BYTE)(Var##Word & 0xFF);
#define P_GET_NAME(Var)                                                                                              \
    FName Var = NAME_None;                                                                                           \
    Stack.Step(Stack.Object, &Var);
#define P_GET_STR(Var)                                                                                               \
    FString Var;                                                                                                     \
    Stack.Step(Stack.Object, &Var);
#define P_GET_OBJECT(Class, Var)                                                                                     \
    Class* Var = nullptr;                                                                                            \
    Stack.Step(Stack.Object, &Var);                                                                                  \
    CheckObjectArgument<Class>(Stack, Var);
// Optional arguments start at their default: an omitted one leaves it.
#define P_GET_UBOOL_OPTX(Var, Def)                                                                                   \
    DWORD Var = (Def);                                                                                               \
    Stack.Step(Stack.Object, &Var);
#define P_GET_FLOAT_OPTX(Var, Def)                                                                                   \
    FLOAT Var = (Def);                                                                                               \
    Stack.Step(Stack.Object, &Var);
#define P_GET_VECTOR_OPTX(Var, Def)                                                                                  \
    FVector Var = (Def);                                                                                             \
    Stack.Step(Stack.Object, &Var);
#define P_GET_OBJECT_OPTX(Class, Var, Def)                                                                           \
    Class* Var = (Def);                                                                                              \
    Stack.Step(Stack.Object, &Var);                                                                                  \
    CheckObjectArgument<Class>(Stack, Var);
#define P_GET_NAME_OPTX(Var, Def)                                                                                    \
    FName Var = (Def);                                                                                               \
    Stack.Step(Stack.Object, &Var);
#define P_GET_STR_OPTX(Var, Def)                                                                                     \
    FString Var(Def);                                                                                                \
    Stack.Step(Stack.Object, &Var);
// Arguments taken by reference: Var points at the caller's variable, or at
// a temporary holding the value when the argument is no variable.
#define P_GET_FLOAT_REF(Var)                                                                                         \
    FLOAT Var##T = 0.f;                                                                                              \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var##T);                                                                               \
    FLOAT* Var = GPropAddr ? (FLOAT*)GPropAddr : &Var##T;
#define P_GET_NAME_REF(Var)                                                                                          \
    FName Var##T = NAME_None;                                                                                        \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var##T);                                                                               \
    FName* Var = GPropAddr ? (FName*)GPropAddr : &Var##T;
#define P_GET_STR_REF(Var)                                                                                           \
    FString Var##T;                                                                                                  \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var##T);                                                                               \
    FString* Var = GPropAddr ? (FString*)GPropAddr : &Var##T;
#define P_GET_BYTE_REF(Var)                                                                                          \
    DWORD Var##Word = 0;                                                                                             \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var##Word);                                                                            \
    BYTE Var##T = (BYTE)(Var##Word & 0xFF);                                                                          \
    BYTE* Var = GPropAddr ? (BYTE*)GPropAddr : &Var##T;
// Vectors and rotators: Var holds the value; a by-reference argument also
// gives Var##Addr, where the new value goes (X, Y and Z, or the three
// angles, only: a script vector's storage may end after Z).
#define P_GET_VECTOR(Var)                                                                                            \
    FVector Var(0.f, 0.f, 0.f);                                                                                      \
    Stack.Step(Stack.Object, &Var);
#define P_GET_ROTATOR(Var)                                                                                           \
    FRotator Var(0, 0, 0);                                                                                           \
    Stack.Step(Stack.Object, &Var);
#define P_GET_VECTOR_REF(Var)                                                                                        \
    FVector Var(0.f, 0.f, 0.f);                                                                                      \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var);                                                                                  \
    void* Var##Addr = GPropAddr ? (void*)GPropAddr : (void*)&Var;
#define P_GET_ROTATOR_REF(Var)                                                                                       \
    FRotator Var(0, 0, 0);                                                                                           \
    GPropAddr = nullptr;                                                                                             \
    Stack.Step(Stack.Object, &Var);                                                                                  \
    void* Var##Addr = GPropAddr ? (void*)GPropAddr : (void*)&Var;
// After the last argument: over the end-of-parameters token, then any
// debug information behind it.
#define P_FINISH                                                                                                     \
    Stack.Code++;                                                                                                    \
    if (*Stack.Code == EX_DebugInfo)                                                                                 \
        Stack.Step(Stack.Object, nullptr);
