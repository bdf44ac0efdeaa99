// The interpreter's step and the handlers of the language's tokens.
#include <alloca.h>

#include "core/XnAnsi.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "script/XnScriptCheck.h"
#include "script/XnScriptPrivate.h"

namespace
{
// Largest dynamic array script may grow: past it the index or count is a
// script error rather than an allocation the heap cannot give.
constexpr QWORD MAX_SCRIPT_ARRAY_BYTES = 0x4000000;

// The count is limited to the INT range before it is multiplied, so the 64-bit product cannot
// overflow. An element size of 0 or less counts as one byte. With 4-byte elements the largest
// count that passes is 16777216.
UBOOL CanHoldElements(QWORD Count, INT ElementSize)
{
    return Count <= 0x7FFFFFFF && Count * (QWORD)(ElementSize > 0 ? ElementSize : 1) <= MAX_SCRIPT_ARRAY_BYTES;
}

// Copies a variable's value to Result; plain 4-byte values go straight.
inline void CopyVariable(UProperty* Property, void* Result, BYTE* Addr)
{
    // The raw copy is right only for a single plain element. A bool is left out because it is one
    // bit of a word it may share, and a value that needs construction cannot be duplicated byte by
    // byte.
    if (Property->ElementSize == 4 && Property->ArrayDim == 1 && !(Property->PropertyFlags & PF_NeedsConstruct) &&
        !(Property->GetClass()->ClassFlags & CLASS_IsAUBoolProperty))
        memcpy(Result, Addr, 4);
    else
        Property->CopyCompleteValue(Result, Addr);
}

// A string value kept for the life of a scope in memory the caller zeroed.
struct FTempString
{
    // Null when the value is not a string, which makes the destructor do nothing. Only the
    // string's contents are released; the memory around it belongs to the caller.
    FString* Str;
    ~FTempString()
    {
        if (Str)
            Str->~FString();
    }
};
} // namespace

// Expects Code to be still on the debug information token, where execDebugInfo puts it back, so
// the version is read one byte further on. Code itself does not move.
void StalledCode(FFrame& Stack)
{
    Stack.Logf(NAME_Critical, "Bad debug information version %i", (INT)Read32(Stack.Code + 1));
    // Only reached when the fatal device returned.
    appErrorf("Bad debug information version %i", (INT)Read32(Stack.Code + 1));
}

// Reads compiled code without running it, to find the property that describes an expression's
// value and that value's size. Null means the kind cannot be told. Size is then left as the caller
// set it, except that a bool expression sets 4, so callers store their fallback in it first.
UProperty* FindExprProperty(FFrame& Stack, const BYTE* Expr, INT& Size)
{
    UStruct* Node = Stack.Node;
    const BYTE* Base = Node->Script.GetTypedData();
    const INT Num = Node->Script.Num();
    if (Expr < Base || Expr >= Base + Num)
        return nullptr;
    UProperty* Property = nullptr;
    switch (*Expr)
    {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_NativeParm:
    case EX_StructMember:
        // The token byte and its 4-byte operand must both lie inside the script.
        if (Expr + 5 > Base + Num)
            return nullptr;
        // Script stores object addresses in 32 bits, so the objects it names must live at
        // addresses that fit.
        Property = (UProperty*)(uintptr_t)Read32(Expr + 1);
        Size = Property->GetSize();
        return Property;
    case EX_BoolVariable:
    {
        UProperty* Bool = FindExprProperty(Stack, Expr + 1, Size);
        // A bool is passed as a 4-byte word, whatever size its property reports.
        Size = 4;
        return Bool;
    }
    case EX_ArrayElement:
    case EX_DynArrayElement:
    {
        // The index expression comes first in the code; the array variable begins where it ends.
        const INT Variable = ScriptExprEnd(Node, (INT)(Expr + 1 - Base));
        INT Whole = 0;
        Property = FindExprProperty(Stack, Base + Variable, Whole);
        if (!Property)
            return nullptr;
        // A dynamic array's element is described by the inner property. A static array's element
        // shares the array's property, so there only the size changes, from the whole array to one
        // element.
        if (*Expr == EX_DynArrayElement)
        {
            Property = Property->GetArrayInner();
            if (!Property)
                return nullptr;
            Size = Property->GetSize();
        }
        else
            Size = Property->ElementSize;
        return Property;
    }
    case EX_Context:
    case EX_ClassContext:
    {
        // The 3 bytes after the object expression are the 16-bit skip count and the size byte that
        // SkipNullContext reads; the member expression follows them.
        const INT Inner = ScriptExprEnd(Node, (INT)(Expr + 1 - Base)) + 3;
        return Inner < Num ? FindExprProperty(Stack, Base + Inner, Size) : nullptr;
    }
    case EX_FinalFunction:
    {
        if (Expr + 5 > Base + Num)
            return nullptr;
        // A numbered native returns what its declaration says.
        UFunction* Function = (UFunction*)(uintptr_t)Read32(Expr + 1);
        if (Function->NativeIndex)
            Function = GetNativeDeclaration(Function->NativeIndex);
        // The walk ends at the first field that is not a parameter, so it relies on the parameters
        // leading the list. A function without a return parameter gives null.
        for (UField* Field = Function ? Function->Children : nullptr; Field; Field = Field->Next)
        {
            UProperty* Parm = Cast<UProperty>(Field);
            if (!Parm || !(Parm->PropertyFlags & PF_Parm))
                break;
            if (Parm->PropertyFlags & PF_ReturnParm)
            {
                Size = Parm->GetSize();
                return Parm;
            }
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

/*-----------------------------------------------------------------------------
	The step.
-----------------------------------------------------------------------------*/

void FFrame::StepToken(UObject* Context, void* Result)
{
    // Code passes the token before the dispatch, so a handler finds its first operand at Code and
    // the token at Code[-1].
    const INT Token = *Code++;
    if (Token >= EX_FirstNative)
        GNatives[Token](Context, *this, Result);
    else
        InstructionCase(Context, Token, Result);
}

void FFrame::CopyLocalValue(UProperty* Property, void* Result, BYTE* Addr)
{
    Property->CopyCompleteValue(Result, Addr);
}

// Runs one token whose byte has already been read. A variable token can leave its address,
// property and owner in GPropAddr, GProperty and GPropObject; assignments, array elements and
// struct members build on these. A null Result asks a variable for its place only, while constants
// write through Result without a test. Context is the object whose members are meant, which inside
// a context expression differs from the frame's Object.
void FFrame::InstructionCase(UObject* Context, INT Token, void* Result)
{
    switch (Token)
    {
    case EX_LocalVariable:
        StepLocalVariable(Code, Result);
        return;
    case EX_InstanceVariable:
    {
        UProperty* Property = (UProperty*)ReadObject();
        GProperty = Property;
        GPropAddr = (BYTE*)Context + Property->Offset;
        // Recorded so that an assignment can mark the owner with NetDirty.
        GPropObject = Context;
        if (Result)
            CopyVariable(Property, Result, GPropAddr);
        return;
    }
    case EX_DefaultVariable:
        Context->execDefaultVariable(*this, Result);
        return;
    case EX_Jump:
    {
        // Taken before the operand is read, while Code - 1 is still the jump's own token. Only a
        // jump to this place or an earlier one uses up the runaway count, since a loop needs at
        // least one of those. Targets are offsets from the start of the script.
        BYTE* const Token = Code - 1;
        BYTE* const To = ScriptBase() + ReadWord();
        if (To <= Token && --GScriptRunawayLeft <= 0)
            RunawayLoop(*this);
        Code = To;
        return;
    }
    case EX_JumpIfNot:
    {
        // The target precedes the condition in the code, so it is read first. If the condition is
        // true, Code already stands on the next statement.
        BYTE* const Token = Code - 1;
        BYTE* const To = ScriptBase() + ReadWord();
        DWORD Value = 0;
        Step(Object, &Value);
        if (!Value)
        {
            // The runaway count is charged only when the jump is taken.
            if (To <= Token && --GScriptRunawayLeft <= 0)
                RunawayLoop(*this);
            Code = To;
        }
        return;
    }
    case EX_Stop:
        // After this the frame must not be stepped again until it is given new code, as StepToken
        // reads through Code at once.
        Code = nullptr;
        return;
    case EX_EndFunctionParms:
        // Code goes back onto the token, so reading a further omitted argument meets the end again
        // and leaves that argument's default alone. Whoever reads the arguments has to move past
        // the token once they are done.
        GPropObject = nullptr;
        Code--;
        return;
    case EX_Self:
        *(UObject**)Result = Context;
        return;
    case EX_VirtualFunction:
    case EX_GlobalFunction:
    {
        // The two tokens share this path and differ only in the flag given to the lookup.
        const FName Name((EName)ReadNameIndex());
        UFunction* Function = Context->FindFunctionChecked(Name, Token == EX_GlobalFunction);
        if (!Function)
            Logf(NAME_Critical, "Failed to find function %s in %s", *Name, Context->GetFullName());
        Context->CallFunction(*this, Result, Function);
        return;
    }
    case EX_FinalFunction:
        // The operand is the function itself, so no lookup by name takes place here.
        Context->CallFunction(*this, Result, (UFunction*)ReadObject());
        return;
    case EX_IntConst:
        *(INT*)Result = ReadInt();
        return;
    case EX_FloatConst:
        *(FLOAT*)Result = ReadFloat();
        return;
    case EX_ObjectConst:
        *(UObject**)Result = ReadObject();
        return;
    case EX_NameConst:
        *(FName*)Result = FName((EName)ReadNameIndex());
        return;
    case EX_ByteConst:
        *(BYTE*)Result = *Code++;
        return;
    case EX_IntZero:
        *(INT*)Result = 0;
        return;
    case EX_IntOne:
        *(INT*)Result = 1;
        return;
    case EX_True:
        *(DWORD*)Result = 1;
        return;
    case EX_False:
        *(DWORD*)Result = 0;
        return;
    case EX_NoObject:
        *(UObject**)Result = nullptr;
        return;
    // The byte is zero-extended, so this short form serves ints from 0 to 255.
    case EX_IntConstByte:
        *(INT*)Result = *Code++;
        return;
    case EX_Iterator:
        return;
    case EX_Let:
        Context->execLet(*this, Result);
        return;
    case EX_LetBool:
        Context->execLetBool(*this, Result);
        return;
    case EX_BoolVariable:
        Context->execBoolVariable(*this, Result);
        return;
    case EX_Context:
        Context->execContext(*this, Result);
        return;
    case EX_ClassContext:
        Context->execClassContext(*this, Result);
        return;
    case EX_ArrayElement:
        Context->execArrayElement(*this, Result);
        return;
    case EX_DynArrayElement:
        Context->execDynArrayElement(*this, Result);
        return;
    case EX_StructMember:
        Context->execStructMember(*this, Result);
        return;
    case EX_NativeParm:
        Context->execNativeParm(*this, Result);
        return;
    case EX_PrimitiveCast:
    {
        // A second byte selects the conversion, and a number outside the table goes to
        // execUndefined. The conversion runs on the frame's Object, not on Context.
        const INT Cast = *Code++;
        (Cast < EX_CastCount ? GCasts[Cast] : &NativeThunk<UObject, &UObject::execUndefined>)(Object, *this, Result);
        return;
    }
    default:
        // Several handlers, such as execJump, only call back into this switch. A token whose table
        // entry is such a handler must keep its case above, or the two would call each other
        // without end.
        GNatives[Token](Context, *this, Result);
        return;
    }
}

/*-----------------------------------------------------------------------------
	Variables.
-----------------------------------------------------------------------------*/

void UObject::execUndefined(FFrame& Stack, void*)
{
    // Code has moved on, so the byte before it is the one that was not understood. After a bad
    // conversion number that is the number, not the cast token.
    Stack.Logf(NAME_Critical, "Unknown code token %02X", Stack.Code[-1]);
}

// Forwards to the switch, so a call through the handler and a direct step behave alike.
void UObject::execLocalVariable(FFrame& Stack, void* Result) { Stack.InstructionCase(this, EX_LocalVariable, Result); }
void UObject::execInstanceVariable(FFrame& Stack, void* Result)
{
    Stack.InstructionCase(this, EX_InstanceVariable, Result);
}

void UObject::execDefaultVariable(FFrame& Stack, void* Result)
{
    UProperty* Property = (UProperty*)Stack.ReadObject();
    GProperty = Property;
    // The value comes from the defaults of this object's class, not from the object. No instance
    // is changed by a write here, so GPropObject stays null and nothing is marked dirty.
    BYTE* Defaults = Class->GetDefaults();
    // Without defaults the address is null, Result keeps what it held, and an assignment takes
    // execLet's None branch.
    GPropAddr = Defaults ? Defaults + Property->Offset : nullptr;
    GPropObject = nullptr;
    if (Result && GPropAddr)
        Property->CopyCompleteValue(Result, GPropAddr);
}

void UObject::execNativeParm(FFrame& Stack, void* Result)
{
    UProperty* Property = (UProperty*)Stack.ReadObject();
    // With a null Result only the operand is passed over; the address is not published.
    if (Result)
    {
        GPropAddr = Stack.Locals + Property->Offset;
        GPropObject = nullptr;
        Property->CopyCompleteValue(Result, GPropAddr);
    }
}

void UObject::execBoolVariable(FFrame& Stack, void* Result)
{
    // The inner variable token names the bool property in its operand.
    UBoolProperty* Property = (UBoolProperty*)(uintptr_t)Read32(Stack.Code + 1);
    const INT Inner = *Stack.Code++;
    // Steps the inner variable for its address alone, as its whole word is not the bool's value.
    Stack.InstructionCase(this, Inner, nullptr);
    // Set after the inner step, which writes the same globals; execLetBool relies on them.
    GPropObject = this;
    GProperty = Property;
    // Reduces the masked bit to 0 or 1: mask 4 over word 6 gives 1, not 4. An unknown address
    // reads as false.
    if (Result)
        *(DWORD*)Result = (GPropAddr && (*(DWORD*)GPropAddr & Property->BitMask)) ? 1 : 0;
}

/*-----------------------------------------------------------------------------
	Control flow.
-----------------------------------------------------------------------------*/

void UObject::execJump(FFrame& Stack, void* Result) { Stack.InstructionCase(this, EX_Jump, Result); }
void UObject::execJumpIfNot(FFrame& Stack, void* Result) { Stack.InstructionCase(this, EX_JumpIfNot, Result); }
void UObject::execStop(FFrame& Stack, void*) { Stack.Code = nullptr; }
void UObject::execNothing(FFrame&, void*) {}
void UObject::execEndFunctionParms(FFrame& Stack, void* Result)
{
    Stack.InstructionCase(this, EX_EndFunctionParms, Result);
}
void UObject::execIterator(FFrame&, void*) {}

void UObject::execAssert(FFrame& Stack, void*)
{
    // The line number stands before the condition in the code, so it has to be read first even
    // when the assertion holds.
    const _WORD Line = Stack.ReadWord();
    DWORD Value = 0;
    Stack.Step(Stack.Object, &Value);
    if (!Value)
        Stack.Logf(NAME_Critical, "Assertion failed, line %i", Line);
}

// Evaluates the switch value once, then follows the chain of cases, each of which holds the offset
// of the next. It stops with Code just behind the matching case's value, or behind the default's
// marker, so the next step runs that case's first statement. A size byte of 0 means that strings
// are compared.
void UObject::execSwitch(FFrame& Stack, void*)
{
    const INT ConsoleSize = *Stack.Code++;
    // Values compare over their size on this host; an expression whose
    // property cannot be seen keeps the compiler's size.
    INT Size = ConsoleSize;
    if (ConsoleSize)
        FindExprProperty(Stack, Stack.Code, Size);
    // Each buffer has room for at least an FString, because a string switch carries size 0, and is
    // rounded up to 16 bytes.
    const INT BufferSize = Align(Size > (INT)sizeof(FString) ? Size : (INT)sizeof(FString), 16);
    FScriptStackUse StackUse;
    StackUse.Take(Stack, 2 * BufferSize);
    BYTE* SwitchValue = SCRIPT_ALLOCA(BufferSize);
    BYTE* CaseValue = SCRIPT_ALLOCA(BufferSize);
    // Bytes that a handler does not write must be equal in both buffers for the byte comparison,
    // and a string must start out empty.
    memset(SwitchValue, 0, BufferSize);
    FTempString SwitchStr{ConsoleSize ? nullptr : (FString*)SwitchValue};
    Stack.Step(Stack.Object, SwitchValue);
    for (;;)
    {
        Stack.Code++; // the case token
        const _WORD Next = Stack.ReadWord();
        // The default case has no next offset and no value; reaching it counts as a match.
        if (Next == 0xFFFF)
            break;
        // The buffer is reused for each case. CaseStr has released the previous string at the end
        // of the last round, so clearing it here loses nothing.
        memset(CaseValue, 0, BufferSize);
        FTempString CaseStr{ConsoleSize ? nullptr : (FString*)CaseValue};
        Stack.Step(Stack.Object, CaseValue);
        // Strings are compared without regard to case. Other values are compared byte by byte, so
        // the floats 0.0 and -0.0 count as different.
        const UBOOL Equal = ConsoleSize ? appMemcmp(SwitchValue, CaseValue, Size) == 0
                                        : appStricmp(**(FString*)SwitchValue, **(FString*)CaseValue) == 0;
        if (Equal)
            break;
        Stack.Code = Stack.ScriptBase() + Next;
    }
}

// Runs when execution falls into a case from the statements above it; execSwitch reads the case
// tokens of its own search itself. The default case has no value to pass over.
void UObject::execCase(FFrame& Stack, void*)
{
    const _WORD Next = Stack.ReadWord();
    if (Next != 0xFFFF)
    {
        // Met in sequence: the value is evaluated and dropped. Its kind is
        // unknown here, so room for any value, with a string destroyed.
        alignas(16) BYTE Value[SCRIPT_STATEMENT_SCRATCH] = {};
        // Stays 0 when the expression's property cannot be told, and the fixed buffer is then
        // used.
        INT Size = 0;
        UProperty* Property = FindExprProperty(Stack, Stack.Code, Size);
        BYTE* Buffer = Value;
        FScriptStackUse StackUse;
        if (Size > (INT)sizeof(Value))
        {
            // A value too large for the fixed buffer gets stack memory of its own, counted before
            // it is taken. It must last until DestroyValue below.
            StackUse.Take(Stack, Size);
            Buffer = SCRIPT_ALLOCA(Size);
            memset(Buffer, 0, Size);
        }
        Stack.Step(Stack.Object, Buffer);
        if (Property)
            Property->DestroyValue(Buffer);
    }
}

// Each goto uses up the runaway count, forward or backward, as the label's position is not known
// here. A label that is not found is only logged.
void UObject::execGotoLabel(FFrame& Stack, void*)
{
    P_GET_NAME(Label);
    // State code loops through its labels.
    if (--GScriptRunawayLeft <= 0)
        RunawayLoop(Stack);
    if (!GotoLabel(Label))
        Stack.Logf("GotoLabel (%s): Label not found", *Label);
}

// Runs a string expression whose result nobody wants. The local string receives the result and
// releases it on return.
void UObject::execEatString(FFrame& Stack, void*)
{
    FString Discard;
    Stack.Step(this, &Discard);
}

/*-----------------------------------------------------------------------------
	Assignment.
-----------------------------------------------------------------------------*/

void UObject::execLet(FFrame& Stack, void*)
{
    // Kept so that the target's type can still be worked out if it turns out to have no address.
    const BYTE* Target = Stack.Code;
    // An address left over from an earlier expression would otherwise be taken for the target.
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, nullptr);
    if (!GPropAddr)
    {
        Stack.Logf(NAME_ScriptWarning, "Attempt to assigned variable through None");
        // The value is still evaluated, into room for the target's value on
        // this host, and then dropped.
        INT Size = 0;
        // Has to be looked up before the value is stepped into the scratch memory, since its size
        // decides how much is needed.
        UProperty* Property = FindExprProperty(Stack, Target, Size);
        const INT ScratchSize = Align(Size > SCRIPT_STATEMENT_SCRATCH ? Size : (INT)SCRIPT_STATEMENT_SCRATCH, 16);
        FScriptStackUse StackUse;
        StackUse.Take(Stack, ScratchSize);
        BYTE* Scratch = SCRIPT_ALLOCA(ScratchSize);
        memset(Scratch, 0, ScratchSize);
        Stack.Step(Stack.Object, Scratch);
        if (Property)
            Property->DestroyValue(Scratch);
        // A length request left standing would make the next assignment resize an array instead of
        // storing its value.
        GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
        return;
    }
    // Done before the value is evaluated, while the globals still describe the target; stepping
    // the value can overwrite them.
    if (GPropObject)
        GPropObject->NetDirty(GProperty);
    // execDynArrayLength raised this flag when it was stepped as the target, so the assignment
    // sets an array's length and GPropAddr points at the array itself.
    if (GRuntimeUCFlags & RUNTIMEUC_DynArrayLength)
    {
        // Lowered before the new length is evaluated, because that expression may run assignments
        // of its own.
        GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
        UArrayProperty* ArrayProp = (UArrayProperty*)GProperty;
        FArray* Array = (FArray*)GPropAddr;
        INT NewSize = 0;
        Stack.Step(Stack.Object, &NewSize);
        UProperty* Inner = ArrayProp->Inner;
        const INT ElementSize = Inner->ElementSize;
        // A refused length leaves the array unchanged, and the length expression has already been
        // consumed.
        if (NewSize < 0 || !CanHoldElements((QWORD)NewSize, ElementSize))
        {
            Stack.Logf("Accessed array '%s' out of bounds (%i/%i)", ArrayProp->GetName(), NewSize, Array->Num());
            return;
        }
        if (NewSize > Array->Num())
        {
            const INT Old = Array->Num();
            // New elements start as zero bytes: growing from 2 to 5 clears three elements,
            // beginning at index 2.
            Array->Add(NewSize - Old, ElementSize);
            memset((BYTE*)Array->GetData() + (size_t)Old * ElementSize, 0, (size_t)(NewSize - Old) * ElementSize);
        }
        else if (NewSize < Array->Num())
        {
            // The elements past the new end must be destroyed while their memory still belongs to
            // the array. Remove is given a size and no property, so it cannot release what they
            // hold.
            for (INT i = Array->Num() - 1; i >= NewSize; i--)
                Inner->DestroyValue((BYTE*)Array->GetData() + (size_t)i * ElementSize);
            Array->Remove(NewSize, Array->Num() - NewSize, ElementSize);
        }
        return;
    }
    // The value is written straight into the variable. The address is passed by value, so the
    // destination stays put even if evaluating the value changes GPropAddr.
    Stack.Step(Stack.Object, GPropAddr);
}

void UObject::execLetBool(FFrame& Stack, void*)
{
    // All three are read back after the step, so nothing may remain from an earlier expression.
    GPropAddr = nullptr;
    GProperty = nullptr;
    GPropObject = nullptr;
    Stack.Step(Stack.Object, nullptr);
    // Copied out because evaluating the new value can overwrite the globals.
    BYTE* BoolAddr = GPropAddr;
    UBoolProperty* Property = (UBoolProperty*)GProperty;
    UObject* Owner = GPropObject;
    if (Owner)
        Owner->NetDirty(Property);
    // The value goes through a local, as writing it straight to the target would overwrite the
    // other bits in the same word.
    DWORD Value = 0;
    Stack.Step(Stack.Object, &Value);
    if (BoolAddr && Property)
    {
        DWORD Word;
        memcpy(&Word, BoolAddr, 4);
        // Only the bool's own bit changes: with mask 4, word 3 becomes 7 when set, and 7 becomes 3
        // when cleared.
        Word = Value ? (Word | Property->BitMask) : (Word & ~Property->BitMask);
        memcpy(BoolAddr, &Word, 4);
    }
}

/*-----------------------------------------------------------------------------
	Contexts, arrays and structs.
-----------------------------------------------------------------------------*/

// The inner expression of a context whose object was None: skipped, its
// result zeroed over the host size of its value.
static void SkipNullContext(FFrame& Stack, void* Result)
{
    // The count covers the code after the size byte, so both are read before Code jumps over the
    // inner expression.
    const _WORD Skip = Stack.ReadWord();
    const INT ConsoleSize = *Stack.Code++;
    INT Size = ConsoleSize;
    // Must look at the inner expression before Code moves past it. The size byte stands if the
    // property cannot be told.
    if (Result)
        FindExprProperty(Stack, Stack.Code, Size);
    Stack.Code += Skip;
    // With no address left, an assignment through the missing object takes execLet's None branch.
    GPropAddr = nullptr;
    GProperty = nullptr;
    GPropObject = nullptr;
    if (Result)
        memset(Result, 0, Size);
}

// The object a context expression yields must be of the class its code was
// checked against.
static void CheckContextClass(FFrame& Stack, UObject* Value, const BYTE* Expr, UClass* ExprContext)
{
    UClass* Declared = ScriptExprClass(Stack.Node, Expr, ExprContext, 0);
    if (!Value->IsA(Declared))
        ObjectArgumentMismatch(Stack, Value, Declared);
}

void UObject::execContext(FFrame& Stack, void* Result)
{
    UObject* NewContext = nullptr;
    // The class check needs the start of the expression, and the step moves Code away from it.
    const BYTE* Expr = Stack.Code;
    Stack.Step(this, &NewContext);
    if (NewContext)
    {
        CheckContextClass(Stack, NewContext, Expr, GetClass());
        // Passes the skip count and the size byte, which matter only when the object is None.
        Stack.Code += 3;
        // The inner expression gets the new object as its context, while the frame's own Object
        // stays the same.
        Stack.Step(NewContext, Result);
    }
    else
    {
        Stack.Logf("Accessed None");
        SkipNullContext(Stack, Result);
    }
}

void UObject::execClassContext(FFrame& Stack, void* Result)
{
    UObject* Value = nullptr;
    const BYTE* Expr = Stack.Code;
    Stack.Step(Stack.Object, &Value);
    // Null both for None and for an object that is not a class; only the second is a mismatch.
    UClass* ClassContext = Cast<UClass>(Value);
    if (Value && !ClassContext)
        ObjectArgumentMismatch(Stack, Value, UClass::StaticClass());
    if (ClassContext && ClassContext->GetDefaultObject())
    {
        UClass* Declared = ScriptExprClass(Stack.Node, Expr, Stack.Object->GetClass(), 1);
        // The value is itself a class, so it is tested by descent rather than with IsA.
        if (!ClassContext->IsChildOf(Declared))
            ObjectArgumentMismatch(Stack, ClassContext, Declared);
        Stack.Code += 3;
        // The inner expression runs on the class's default object, as there is no instance.
        Stack.Step(ClassContext->GetDefaultObject(), Result);
    }
    else
    {
        Stack.Logf("Accessed null class context");
        SkipNullContext(Stack, Result);
    }
}

void UObject::execArrayElement(FFrame& Stack, void* Result)
{
    INT Index = 0;
    // The index belongs to the calling code and is evaluated in the frame's object. The array
    // belongs to this, which differs when the access goes through a context.
    Stack.Step(Stack.Object, &Index);
    // Cleared so that a step that names no variable can be told apart afterwards.
    GProperty = nullptr;
    Stack.Step(this, nullptr);
    GPropObject = this;
    if (GProperty && GPropAddr)
    {
        const INT Dim = GProperty->ArrayDim;
        // A bad index is logged and clamped, not refused: in an array of 4, -1 uses element 0 and
        // 9 uses element 3.
        if (Index < 0 || Index >= Dim)
        {
            Stack.Logf("Accessed array out of bounds (%i/%i)", Index, Dim);
            Index = Index < 0 ? 0 : Dim - 1;
        }
        GPropAddr += (size_t)Index * GProperty->ElementSize;
        // Copies one element; CopyCompleteValue would not stop at a single element of a static
        // array.
        if (Result)
            GProperty->CopySingleValue(Result, GPropAddr);
    }
}

// Reading outside the array gives zero, while writing past its end makes the array grow. A null
// Result is what marks a write, as execLet steps its target that way.
void UObject::execDynArrayElement(FFrame& Stack, void* Result)
{
    INT Index = 0;
    Stack.Step(Stack.Object, &Index);
    GProperty = nullptr;
    Stack.Step(this, nullptr);
    GPropObject = this;
    if (!GProperty || !GPropAddr)
        return;
    UArrayProperty* ArrayProp = (UArrayProperty*)GProperty;
    UProperty* Inner = ArrayProp->Inner;
    FArray* Array = (FArray*)GPropAddr;
    const INT ElementSize = Inner->ElementSize;
    if (Index < 0 || Index >= Array->Num())
    {
        // Reads never grow the array, and neither does a negative index or one beyond the size
        // limit.
        if (Result || Index < 0 || !CanHoldElements((QWORD)Index + 1, ElementSize))
        {
            Stack.Logf("Accessed array '%s' out of bounds (%i/%i)", ArrayProp->GetName(), Index, Array->Num());
            // Without an address, execLet drops the value instead of storing it.
            GPropAddr = nullptr;
            GPropObject = nullptr;
            if (Result)
                memset(Result, 0, ElementSize);
            return;
        }
        // Writing to index 5 of a 2-element array adds 4 elements; all are cleared, so those
        // skipped over are zero as well.
        const INT Old = Array->Num();
        Array->Add(Index + 1 - Old, ElementSize);
        memset((BYTE*)Array->GetData() + (size_t)Old * ElementSize, 0, (size_t)(Index + 1 - Old) * ElementSize);
    }
    // Computed after the array may have grown, since growing can move its data.
    GPropAddr = (BYTE*)Array->GetData() + (size_t)Index * ElementSize;
    // What is addressed now is an element, so later steps must see the element's property and not
    // the array's.
    GProperty = Inner;
    if (Result)
        Inner->CopyCompleteValue(Result, GPropAddr);
}

// Read as a value, the length is the element count. Stepped as a target it only raises a flag,
// which makes execLet resize the array at GPropAddr. Without an address neither happens.
void UObject::execDynArrayLength(FFrame& Stack, void* Result)
{
    GProperty = nullptr;
    Stack.Step(this, nullptr);
    GPropObject = this;
    if (GPropAddr)
    {
        if (Result)
            *(INT*)Result = ((FArray*)GPropAddr)->Num();
        else
            GRuntimeUCFlags |= RUNTIMEUC_DynArrayLength;
    }
}

void UObject::execDynArrayInsert(FFrame& Stack, void*)
{
    GProperty = nullptr;
    GPropObject = this;
    Stack.Step(this, nullptr);
    // Taken before the index and count are evaluated, as those expressions can overwrite the
    // globals.
    FArray* Array = (FArray*)GPropAddr;
    UArrayProperty* ArrayProp = (UArrayProperty*)GProperty;
    P_GET_INT(Index);
    P_GET_INT(Count);
    // Both arguments have been read by now, so an early return leaves Code behind them.
    if (!Array || !ArrayProp || !Count)
        return;
    if (Count < 0)
    {
        Stack.Logf("Attempt to insert a negative number of elements");
        return;
    }
    // An index equal to the element count is valid and appends. Others are clamped: in 4 elements,
    // -3 becomes 0 and 9 becomes 4.
    if (Index < 0 || Index > Array->Num())
    {
        Stack.Logf("Attempt to insert %i elements at %i an %i-element array", Count, Index, Array->Num());
        Index = Index < 0 ? 0 : Array->Num();
    }
    const INT ElementSize = ArrayProp->Inner->ElementSize;
    // Added up in 64 bits, so that a large count cannot wrap round and pass.
    if (!CanHoldElements((QWORD)Array->Num() + (QWORD)Count, ElementSize))
    {
        Stack.Logf("Attempt to insert %i elements at %i an %i-element array", Count, Index, Array->Num());
        return;
    }
    Array->Insert(Index, Count, ElementSize);
    // The gap that was opened is cleared, so the new elements begin as empty values and not as
    // leftovers of the moved ones.
    memset((BYTE*)Array->GetData() + (size_t)Index * ElementSize, 0, (size_t)Count * ElementSize);
}

void UObject::execDynArrayRemove(FFrame& Stack, void*)
{
    GProperty = nullptr;
    GPropObject = this;
    Stack.Step(this, nullptr);
    // As in execDynArrayInsert, these are saved before the arguments are evaluated.
    FArray* Array = (FArray*)GPropAddr;
    UArrayProperty* ArrayProp = (UArrayProperty*)GProperty;
    P_GET_INT(Index);
    P_GET_INT(Count);
    if (!Array || !ArrayProp || !Count)
        return;
    if (Count < 0)
    {
        Stack.Logf("Attempt to remove a negative number of elements");
        return;
    }
    const INT Num = Array->Num();
    // The end is computed in 64 bits, so a huge count cannot wrap to a small sum.
    if (Index < 0 || Index >= Num || (QWORD)(DWORD)Index + (QWORD)(DWORD)Count > (QWORD)(DWORD)Num)
    {
        if (Count == 1)
            Stack.Logf("Attempt to remove element %i in an %i-element array", Index, Num);
        else
            Stack.Logf("Attempt to remove elements %i through %i in an %i-element array", Index,
                       (INT)((DWORD)Index + (DWORD)Count - 1), Num);
        // The range is cut to what exists: removing 5 elements at index 3 of 5 removes 2. A
        // negative index moves to 0 without shortening the count, so -1 with count 2 removes
        // elements 0 and 1.
        Index = Index < 0 ? 0 : (Index > Num ? Num : Index);
        if (Count > Num - Index)
            Count = Num - Index;
    }
    // An index at or past the end has been cut to a count of 0.
    if (Count <= 0)
        return;
    UProperty* Inner = ArrayProp->Inner;
    // Each element releases what it holds before Remove closes the gap over its memory.
    for (INT i = Index + Count - 1; i >= Index; i--)
        Inner->DestroyValue((BYTE*)Array->GetData() + (size_t)i * Inner->ElementSize);
    Array->Remove(Index, Count, Inner->ElementSize);
}

// Evaluates the whole struct into a temporary copy and takes the member from there. The same step
// can leave the struct's address, which is moved on to the member so that it can be assigned to.
void UObject::execStructMember(FFrame& Stack, void* Result)
{
    UProperty* Member = (UProperty*)Stack.ReadObject();
    // The property that is read names only the member; its outer is the struct, whose size the
    // buffer needs.
    UStruct* Struct = CastChecked<UStruct>(Member->GetOuter());
    // At least one byte, rounded up to a multiple of 8: 12 becomes 16 and 0 becomes 8.
    const INT Size = Align(Struct->PropertiesSize > 0 ? Struct->PropertiesSize : 1, 8);
    FScriptStackUse StackUse;
    StackUse.Take(Stack, Size);
    BYTE* Buffer = SCRIPT_ALLOCA(Size);
    memset(Buffer, 0, Size);
    GPropAddr = nullptr;
    Stack.Step(this, Buffer);
    // Set after the step, which may have left the struct's own property and owner here.
    GPropObject = this;
    GProperty = Member;
    if (GPropAddr)
        GPropAddr += Member->Offset;
    // Read from the copy, so it works for a struct that has no address too.
    if (Result)
        Member->CopyCompleteValue(Result, Buffer + Member->Offset);
    // The copy owns its strings and arrays. They are released only now that Result has its own.
    for (UProperty* P = Struct->ConstructChain; P; P = P->ConstructChainNext)
        P->DestroyValue(Buffer + P->Offset);
}

// Compares property by property, so padding between members does not count. Each element of a
// static array is compared, and the first difference ends the search. A struct without properties
// equals any other of its type.
UBOOL UStruct::StructCompare(const void* A, const void* B)
{
    for (TFieldIterator<UProperty> It(this); It; ++It)
        for (INT i = 0; i < It->ArrayDim; i++)
        {
            const size_t At = (size_t)It->Offset + (size_t)i * It->ElementSize;
            if (!It->Identical((const BYTE*)A + At, (const BYTE*)B + At))
                return 0;
        }
    return 1;
}

// Serves both comparison tokens. The struct is named in the code before the two operands, because
// its size is needed to make room for them.
static DWORD StructCmp(UObject* Self, FFrame& Stack)
{
    UStruct* Struct = (UStruct*)Stack.ReadObject();
    const INT Size = Align(Struct->PropertiesSize > 0 ? Struct->PropertiesSize : 1, 8);
    FScriptStackUse StackUse;
    StackUse.Take(Stack, 2 * Size);
    BYTE* A = SCRIPT_ALLOCA(Size);
    BYTE* B = SCRIPT_ALLOCA(Size);
    memset(A, 0, Size);
    memset(B, 0, Size);
    Stack.Step(Self, A);
    Stack.Step(Self, B);
    const DWORD Equal = Struct->StructCompare(A, B);
    // Both copies are released only after the comparison, which still reads them.
    for (UProperty* P = Struct->ConstructChain; P; P = P->ConstructChainNext)
    {
        P->DestroyValue(A + P->Offset);
        P->DestroyValue(B + P->Offset);
    }
    return Equal;
}

void UObject::execStructCmpEq(FFrame& Stack, void* Result) { *(DWORD*)Result = StructCmp(this, Stack); }
void UObject::execStructCmpNe(FFrame& Stack, void* Result) { *(DWORD*)Result = !StructCmp(this, Stack); }

/*-----------------------------------------------------------------------------
	Calls, constants, casts of objects, delegates.
-----------------------------------------------------------------------------*/

void UObject::execVirtualFunction(FFrame& Stack, void* Result)
{
    Stack.InstructionCase(this, EX_VirtualFunction, Result);
}
void UObject::execFinalFunction(FFrame& Stack, void* Result) { Stack.InstructionCase(this, EX_FinalFunction, Result); }
void UObject::execGlobalFunction(FFrame& Stack, void* Result)
{
    Stack.InstructionCase(this, EX_GlobalFunction, Result);
}
void UObject::execIntConst(FFrame& Stack, void* Result) { *(INT*)Result = Stack.ReadInt(); }
void UObject::execFloatConst(FFrame& Stack, void* Result) { *(FLOAT*)Result = Stack.ReadFloat(); }
void UObject::execObjectConst(FFrame& Stack, void* Result) { *(UObject**)Result = Stack.ReadObject(); }
void UObject::execNameConst(FFrame& Stack, void* Result) { *(FName*)Result = FName((EName)Stack.ReadNameIndex()); }
void UObject::execByteConst(FFrame& Stack, void* Result) { *(BYTE*)Result = *Stack.Code++; }
void UObject::execIntZero(FFrame&, void* Result) { *(INT*)Result = 0; }
void UObject::execIntOne(FFrame&, void* Result) { *(INT*)Result = 1; }
void UObject::execTrue(FFrame&, void* Result) { *(DWORD*)Result = 1; }
void UObject::execFalse(FFrame&, void* Result) { *(DWORD*)Result = 0; }
void UObject::execNoObject(FFrame&, void* Result) { *(UObject**)Result = nullptr; }
void UObject::execSelf(FFrame&, void* Result) { *(UObject**)Result = this; }
void UObject::execIntConstByte(FFrame& Stack, void* Result) { *(INT*)Result = *Stack.Code++; }

void UObject::execStringConst(FFrame& Stack, void* Result)
{
    const char* Text = (const char*)Stack.Code;
    *(FString*)Result = Text;
    // The text lies in the code itself and its closing zero is skipped too: "abc" takes 4 bytes.
    Stack.Code += strlen(Text) + 1;
}

void UObject::execUnicodeStringConst(FFrame& Stack, void* Result)
{
    // Read unit by unit: the code is not aligned for 16-bit access.
    char Text[1024];
    INT Len = 0;
    for (;;)
    {
        const _WORD Unit = Stack.ReadWord();
        if (!Unit)
            break;
        // Keeps at most 1023 characters but goes on reading to the closing zero, so Code ends in
        // the right place. Units of 256 and above become 0x7F.
        if (Len < (INT)sizeof(Text) - 1)
            Text[Len++] = Unit < 256 ? (char)Unit : (char)0x7F;
    }
    Text[Len] = 0;
    *(FString*)Result = Text;
}

void UObject::execRotationConst(FFrame& Stack, void* Result)
{
    INT* R = (INT*)Result;
    // Separate statements fix the order of the reads, since each one moves Code.
    R[0] = Stack.ReadInt();
    R[1] = Stack.ReadInt();
    R[2] = Stack.ReadInt();
}

void UObject::execVectorConst(FFrame& Stack, void* Result)
{
    FLOAT* V = (FLOAT*)Result;
    V[0] = Stack.ReadFloat();
    V[1] = Stack.ReadFloat();
    V[2] = Stack.ReadFloat();
}

void UObject::execMetaCast(FFrame& Stack, void* Result)
{
    UClass* To = (UClass*)Stack.ReadObject();
    UObject* Value = nullptr;
    Stack.Step(Stack.Object, &Value);
    // None, an object that is not a class, and a class outside To all give null without a message.
    UClass* AsClass = Cast<UClass>(Value);
    *(UObject**)Result = AsClass && AsClass->IsChildOf(To) ? Value : nullptr;
}

// A failed cast is not an error: an object of another class gives null, and so does None.
void UObject::execDynamicCast(FFrame& Stack, void* Result)
{
    UClass* To = (UClass*)Stack.ReadObject();
    UObject* Value = nullptr;
    Stack.Step(Stack.Object, &Value);
    *(UObject**)Result = Value && Value->IsA(To) ? Value : nullptr;
}

void UObject::execPrimitiveCast(FFrame& Stack, void* Result) { Stack.InstructionCase(this, EX_PrimitiveCast, Result); }

void UObject::execDebugInfo(FFrame& Stack, void*)
{
    // On another version Code goes back 5 bytes, 4 for the version and 1 for the token, so the
    // next step would meet the same token again.
    const INT Version = Stack.ReadInt();
    if (Version != DEBUG_INFO_VERSION)
    {
        // Not debug information after all: leave the token under the code.
        Stack.Code -= 5;
        return;
    }
    // Two more ints and a text with a closing zero belong to the token; they are passed over
    // unused.
    Stack.ReadInt();
    Stack.ReadInt();
    while (*Stack.Code++)
    {
    }
}

void UObject::execDelegateFunction(FFrame& Stack, void* Result)
{
    UProperty* Property = (UProperty*)Stack.ReadObject();
    const FName Name((EName)Stack.ReadNameIndex());
    FScriptDelegate* Delegate = (FScriptDelegate*)((BYTE*)this + Property->Offset);
    // A binding to an object being destroyed is cleared first, and the call then goes the way of
    // an unbound delegate.
    if (Delegate->Object && Delegate->Object->IsPendingKill())
    {
        Delegate->Object = nullptr;
        Delegate->FunctionName = NAME_None;
    }
    // An unbound delegate calls the function named in the code on this object itself.
    UObject* Target = Delegate->Object ? Delegate->Object : this;
    UFunction* Found = Target->FindFunctionChecked(Delegate->Object ? Delegate->FunctionName : Name);
    // The arguments were checked against the delegate's own function.
    UDelegateProperty* Declared = Cast<UDelegateProperty>(Property);
    if (Found && Declared && Declared->Function && !DelegateFits(Found, Declared->Function))
        Stack.Logf(NAME_Critical, "Delegate %s reaches %s, which takes other parameters", Property->GetName(),
                   Found->GetFullName());
    Target->CallFunction(Stack, Result, Found);
}

void UObject::execDelegateProperty(FFrame& Stack, void* Result)
{
    const FName Name((EName)Stack.ReadNameIndex());
    FScriptDelegate* Delegate = (FScriptDelegate*)Result;
    // The name None gives an unbound delegate, so the object is cleared with it.
    Delegate->Object = Name != FName(NAME_None) ? this : nullptr;
    Delegate->FunctionName = Name;
}

void UObject::execLetDelegate(FFrame& Stack, void*)
{
    GPropAddr = nullptr;
    GProperty = nullptr;
    GPropObject = nullptr;
    Stack.Step(Stack.Object, nullptr);
    // Saved before the value is evaluated, since that step can change GPropAddr.
    BYTE* Target = GPropAddr;
    FScriptDelegate Value = {nullptr, NAME_None};
    Stack.Step(Stack.Object, &Value);
    // The value has been evaluated in any case, so Code is past it even when there is nowhere to
    // store it.
    if (Target)
        memcpy(Target, &Value, sizeof(Value));
}

// Reaches natives whose number does not fit in one byte: the handler supplies the high part and
// the next code byte the low part. Number 536 is 2 * 256 + 24, so execHighNative2 finds it with
// byte 24. The 16 handlers cover numbers up to 4095.
#define HIGH_NATIVE(n)                                                                                               \
    void UObject::execHighNative##n(FFrame& Stack, void* Result)                                                     \
    {                                                                                                                \
        const INT Number = n * 256 + *Stack.Code++;                                                                  \
        GNatives[Number](this, Stack, Result);                                                                       \
    }
HIGH_NATIVE(0)
HIGH_NATIVE(1)
HIGH_NATIVE(2)
HIGH_NATIVE(3)
HIGH_NATIVE(4)
HIGH_NATIVE(5)
HIGH_NATIVE(6)
HIGH_NATIVE(7)
HIGH_NATIVE(8)
HIGH_NATIVE(9)
HIGH_NATIVE(10)
HIGH_NATIVE(11)
HIGH_NATIVE(12)
HIGH_NATIVE(13)
HIGH_NATIVE(14)
HIGH_NATIVE(15)
#undef HIGH_NATIVE
