// Script execution: frames, events, function calls, the body of a script
// function, delegates and the state machine.
#include <alloca.h>

#include "core/XnAnsi.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "script/XnScriptCheck.h"
#include "script/XnScriptPrivate.h"

BYTE* GPropAddr = nullptr;
UObject* GPropObject = nullptr;
UProperty* GProperty = nullptr;
DWORD GRuntimeUCFlags = 0;
INT GScriptEntryTag = 0;
INT GScriptCallDepth = 0;
INT GScriptStackBytes = 0;
UFunction* GNativeFunction = nullptr;
INT GScriptRunawayLeft = MAX_RUNAWAY_JUMPS;
INT GScriptRunawayLimit = MAX_RUNAWAY_JUMPS;

namespace
{
// Counts a nesting level for the life of a scope, so a fatal error that
// unwinds leaves the count right.
struct FCountScope
{
    INT& Count;
    explicit FCountScope(INT& InCount) : Count(InCount) { ++Count; }
    ~FCountScope() { --Count; }
};

// Names the function being run in GNativeFunction for the life of a scope.
struct FNativeFunctionScope
{
    UFunction* Saved;
    explicit FNativeFunctionScope(UFunction* Function) : Saved(GNativeFunction) { GNativeFunction = Function; }
    ~FNativeFunctionScope() { GNativeFunction = Saved; }
};

// The statement of checked code at Offset whose value owns memory, or null.
const FScriptDiscard* FindDiscard(UStruct* Node, INT Offset)
{
    const TArray<FScriptDiscard>& Discards = Node->DiscardedValues;
    INT Low = 0, High = Discards.Num();
    while (Low < High)
    {
        const INT Mid = (Low + High) / 2;
        if (Discards(Mid).Offset < Offset)
            Low = Mid + 1;
        else
            High = Mid;
    }
    return Low < Discards.Num() && Discards(Low).Offset == Offset ? &Discards(Low) : nullptr;
}

INT DiscardSize(const FScriptDiscard* Drop)
{
    return Drop->Property ? Drop->Property->GetSize() : (INT)sizeof(FString);
}

// Runs the statement at Before: a value that owns memory goes into empty
// room (the statements before may have left any bytes there) and is
// destroyed after it.
template <class F>
void StepDiscarding(UStruct* Node, BYTE* Before, BYTE* Buffer, F&& Run)
{
    const FScriptDiscard* Drop = FindDiscard(Node, (INT)(Before - Node->Script.GetTypedData()));
    if (!Drop)
    {
        Run();
        return;
    }
    memset(Buffer, 0, DiscardSize(Drop));
    Run();
    if (Drop->Property)
        Drop->Property->DestroyValue(Buffer);
    else
        ((FString*)Buffer)->~FString();
    memset(Buffer, 0, DiscardSize(Drop));
}

// Zeroes a call's block (Size a multiple of 8): the few words of a small
// function's parameters and locals by fixed-size stores in place, anything
// larger through the library.
inline void ZeroBlock(BYTE* Block, INT Size)
{
    switch (Size)
    {
    case 32:
        memset(Block + 24, 0, 8);
        [[fallthrough]];
    case 24:
        memset(Block + 16, 0, 8);
        [[fallthrough]];
    case 16:
        memset(Block + 8, 0, 8);
        [[fallthrough]];
    case 8:
        memset(Block, 0, 8);
        [[fallthrough]];
    case 0:
        return;
    default:
        memset(Block, 0, Size);
    }
}

// Destroys the values of a function's locals from FromOffset on.
void DestroyLocals(UFunction* Function, BYTE* Block, INT FromOffset)
{
    for (UProperty* P = Function->ConstructChain; P; P = P->ConstructChainNext)
        if (P->Offset >= FromOffset)
            P->DestroyValue(Block + P->Offset);
}
} // namespace

/*-----------------------------------------------------------------------------
	Frames.
-----------------------------------------------------------------------------*/

FFrame::FFrame(UObject* InObject) : Node(InObject ? InObject->GetClass() : nullptr), Object(InObject), Code(nullptr), Locals(nullptr) {}

FFrame::FFrame(UObject* InObject, UStruct* InNode, INT Offset, BYTE* InLocals)
    : Node(InNode), Object(InObject), Code(InNode->Script.GetTypedData() + Offset), Locals(InLocals)
{
}

BYTE* FFrame::ScriptBase() const { return Node ? Node->Script.GetTypedData() : nullptr; }

INT FFrame::CodeOffset() const
{
    BYTE* Base = ScriptBase();
    return Code && Base ? (INT)(Code - Base) : 0;
}

void FFrame::Serialize(const char* Text, EName Event)
{
    if (Event != NAME_Critical && !GIsStrict)
        return;
    // GetFullName pads its path part to a whole static string past the
    // class name, so each buffer takes two.
    char ObjectName[2 * STATIC_STRING_SIZE], NodeName[2 * STATIC_STRING_SIZE];
    appErrorf("%s (%s:%04X) %s", GetFullNameSafe(Object, ObjectName), GetFullNameSafe(Node, NodeName), CodeOffset(),
              Text);
}

void RunawayLoop(FFrame& Stack)
{
    Stack.Logf(NAME_Critical, "Runaway loop detected (over %i iterations)", GScriptRunawayLimit);
    // Only reached when the fatal device returned.
    appErrorf("Runaway loop detected (over %i iterations)", GScriptRunawayLimit);
}

void FScriptStackUse::StackExhausted(FFrame& Stack)
{
    Stack.Logf(NAME_Critical, "Infinite script recursion (%i calls) detected", GScriptCallDepth);
    appErrorf("Infinite script recursion (%i calls) detected", GScriptCallDepth);
}

UBOOL ObjectIsA(const UObject* Value, UClass* Expected)
{
    return Value->IsA(Expected);
}

void ObjectArgumentMismatch(FFrame& Stack, UObject* Value, UClass* Expected)
{
    char Name[2 * STATIC_STRING_SIZE];
    Stack.Logf(NAME_Critical, "%s is not a %s", GetFullNameSafe(Value, Name), Expected->GetName());
    appErrorf("%s is not a %s", GetFullNameSafe(Value, Name), Expected->GetName());
}

FStateFrame::FStateFrame(UObject* InObject)
    : FFrame(InObject), StateNode(InObject->GetClass()), ProbeMask(~(QWORD)0), LatentAction(0)
{
}

UBOOL IsProbed(const UObject* Object, FName Name)
{
    const INT Index = Name.GetIndex();
    if (Index < NAME_PROBEMIN || Index >= NAME_PROBEMAX)
        return 1;
    const FStateFrame* Frame = Object->GetStateFrame();
    return !Frame || ((Frame->ProbeMask >> (Index - NAME_PROBEMIN)) & 1);
}

QWORD ProbeBit(FName Name)
{
    const INT Index = Name.GetIndex();
    return Index < NAME_PROBEMIN || Index >= NAME_PROBEMAX ? 0 : (QWORD)1 << (Index - NAME_PROBEMIN);
}

UBOOL DisableProbe(UObject* Object, FName Name)
{
    const INT Index = Name.GetIndex();
    FStateFrame* Frame = Object->GetStateFrame();
    if (Index < NAME_PROBEMIN || Index >= NAME_PROBEMAX || !Frame)
        return 0;
    Frame->ProbeMask &= ~((QWORD)1 << (Index - NAME_PROBEMIN));
    return 1;
}

/*-----------------------------------------------------------------------------
	Events and calls.
-----------------------------------------------------------------------------*/

void UObject::ProcessEvent(UFunction* Function, void* Parms, void*)
{
    if (!GIsScriptable || !Function || !Function->NativeHandler || !IsProbed(this, Function->GetFName()) ||
        IsPendingKill() ||
        Function->NativeIndex ||
        ((Function->FunctionFlags & FUNC_Native) && ProcessRemoteFunction(Function, Parms, nullptr)))
        return;
    // A new entry from native code starts the count of backward jumps.
    if (!GScriptEntryTag)
        GInitRunaway();
    FCountScope Entry(GScriptEntryTag);

    const INT ParmSize = Function->ParameterSize;
    const INT Size = Align(Function->PropertiesSize > ParmSize ? Function->PropertiesSize : ParmSize, 8);
    FScriptStackUse StackUse;
    {
        FFrame Entering(this, Function, 0, nullptr);
        StackUse.Take(Entering, Size);
    }
    BYTE* Block = SCRIPT_ALLOCA(Size);
    if (ParmSize && Parms)
        memcpy(Block, Parms, ParmSize);
    else
        memset(Block, 0, ParmSize);
    memset(Block + ParmSize, 0, Size - ParmSize);

    FFrame NewStack(this, Function, 0, Block);
    // A function without a return value still gets somewhere harmless to
    // write its (nothing) return expression.
    alignas(16) BYTE NoReturn[16] = {};
    void* Result = Function->ReturnValueOffset != 0xFFFF ? Block + Function->ReturnValueOffset : NoReturn;
    {
        FNativeFunctionScope Running(Function);
        Function->NativeHandler(this, NewStack, Result);
    }

    if (ParmSize && Parms)
        memcpy(Parms, Block, ParmSize);
    DestroyLocals(Function, Block, ParmSize);
}

// The statements of a function body up to its return or the end of its
// code, each statement's value in Buffer. Native calls, jumps and
// assignments, the commonest statements of loops, are dispatched here on the
// token read once.
namespace
{
template <bool Discards>
__attribute__((always_inline)) inline void RunStatements(UObject* Self, FFrame& Stack, BYTE* Buffer)
{
    UStruct* const Node = Stack.Node;
    BYTE* const Base = Node->Script.GetTypedData();
    // Assignments to locals run here when no statement's value is dropped
    // and the frame has its locals.
    const bool LetInPlace = !Discards && Stack.Locals;
    BYTE* Before = Stack.Code;
    while (Before)
    {
        // A jump's target is never null: it comes back here.
    Statement:
        const INT Token = *Before;
        if (Token >= EX_FirstNative)
        {
            Stack.Code = Before + 1;
            if (Discards)
                StepDiscarding(Node, Before, Buffer, [&] { GNatives[Token](Self, Stack, Buffer); });
            else
                GNatives[Token](Self, Stack, Buffer);
        }
        else if (Token == EX_Jump)
        {
            BYTE* const To = Base + Read16(Before + 1);
            if (To <= Before && --GScriptRunawayLeft <= 0)
                RunawayLoop(Stack);
            Stack.Code = Before = To;
            goto Statement;
        }
        else if (Token == EX_JumpIfNot)
        {
            DWORD Value = 0;
            Stack.StepOperator(Before + 3, Self, &Value);
            if (!Value)
            {
                BYTE* const To = Base + Read16(Before + 1);
                if (To <= Before && --GScriptRunawayLeft <= 0)
                    RunawayLoop(Stack);
                Stack.Code = Before = To;
                goto Statement;
            }
            Before = Stack.Code;
            continue;
        }
        else if (Token == EX_Let && Before[1] == EX_LocalVariable && LetInPlace &&
                 !(GRuntimeUCFlags & RUNTIMEUC_DynArrayLength))
        {
            // An assignment to a local, as execLet runs it: the frame's own
            // storage is there, and no object owns it.
            Stack.SetLocalGlobals((UProperty*)(uintptr_t)Read32(Before + 2));
            Stack.StepOperator(Before + 6, Stack.Object, GPropAddr);
        }
        else if (Token == EX_Let && !Discards)
        {
            Stack.Code = Before + 1;
            Self->execLet(Stack, Buffer);
        }
        else if (Token == EX_Return)
            return;
        else if (Discards)
            StepDiscarding(Node, Before, Buffer, [&] { Stack.Step(Self, Buffer); });
        else
            Stack.Step(Self, Buffer);
        if (Stack.Code == Before)
            StalledCode(Stack);
        Before = Stack.Code;
    }
}
} // namespace

void UObject::ProcessInternal(FFrame& Stack, void* Result)
{
    UFunction* Function = (UFunction*)Stack.Node;
    if (ProcessRemoteFunction(Function, Stack.Locals, nullptr) || !IsProbed(this, Function->GetFName()))
        return;
    const UBOOL Singular = (Function->FunctionFlags & FUNC_Singular) != 0;
    if (Singular && (ObjectFlags & RF_InSingularFunc))
        return;
    if (GScriptCallDepth >= MAX_SCRIPT_DEPTH)
        Stack.Logf(NAME_Critical, "Infinite script recursion (%i calls) detected", GScriptCallDepth);
    FCountScope Depth(GScriptCallDepth);
    if (Singular)
        ObjectFlags |= RF_InSingularFunc;
    struct FSingularScope
    {
        UObject* Obj;
        UBOOL On;
        ~FSingularScope()
        {
            if (On)
                Obj->ObjectFlags &= ~RF_InSingularFunc;
        }
    } SingularScope{this, Singular};

    // Room for the discarded result of any statement: any function's
    // return value, however large on this host.
    alignas(16) BYTE Scratch[SCRIPT_STATEMENT_SCRATCH];
    FScriptStackUse StackUse;
    BYTE* Buffer = Scratch;
    if (GLargestReturnValue > SCRIPT_STATEMENT_SCRATCH)
    {
        StackUse.Take(Stack, Align(GLargestReturnValue, 16));
        Buffer = SCRIPT_ALLOCA(Align(GLargestReturnValue, 16));
    }
    memset(Buffer, 0, sizeof(FString));
    // The node's code and its list of discarded values stay as they are
    // while it runs.
    if (Stack.Node->DiscardedValues.Num())
        RunStatements<true>(this, Stack, Buffer);
    else
        RunStatements<false>(this, Stack, Buffer);
    UStruct* const Node = Stack.Node;
    BYTE* const Base = Node->Script.GetTypedData();
    if (!Stack.Code)
        return;
    Stack.Code++;
    Stack.Step(this, Result);
    // Debug information may follow the return value; the code may also end
    // with it.
    if (Stack.Code && Stack.Code < Base + Node->Script.Num() && *Stack.Code == EX_DebugInfo)
        Stack.Step(this, nullptr);
}

UBOOL StepIteratorBody(FFrame& Stack)
{
    // Room for the discarded result of any statement, as a function body
    // has.
    alignas(16) BYTE Scratch[SCRIPT_STATEMENT_SCRATCH];
    FScriptStackUse StackUse;
    BYTE* Buffer = Scratch;
    if (GLargestReturnValue > SCRIPT_STATEMENT_SCRATCH)
    {
        StackUse.Take(Stack, Align(GLargestReturnValue, 16));
        Buffer = SCRIPT_ALLOCA(Align(GLargestReturnValue, 16));
    }
    memset(Buffer, 0, sizeof(FString));
    UStruct* const Node = Stack.Node;
    while (Stack.Code)
    {
        BYTE* const Before = Stack.Code;
        if (*Before == EX_IteratorPop || *Before == EX_IteratorNext)
        {
            Stack.Code++;
            return *Before == EX_IteratorNext;
        }
        if (Node && Node->DiscardedValues.Num())
            StepDiscarding(Node, Before, Buffer, [&] { Stack.Step(Stack.Object, Buffer); });
        else
            Stack.Step(Stack.Object, Buffer);
        if (Stack.Code == Before)
            StalledCode(Stack);
    }
    return 0;
}

void UObject::CallFunction(FFrame& Stack, void* Result, UFunction* Function)
{
    if (!Function || !Function->NativeHandler)
        Stack.Logf(NAME_Critical, "Call of %s, which has no code", Function ? Function->GetName() : "None");
    if (Function->NativeIndex)
    {
        Function->NativeHandler(this, Stack, Result);
        return;
    }
    UBOOL Skip = 0;
    FScriptStackUse StackUse;
    if (Function->FunctionFlags & FUNC_Native)
    {
        // The remote hook sees a block of the function's own parameter size.
        StackUse.Take(Stack, Align((INT)Function->ParameterSize, 8));
        BYTE* Buffer = SCRIPT_ALLOCA(Align((INT)Function->ParameterSize, 8));
        memset(Buffer, 0, Align((INT)Function->ParameterSize, 8));
        if (!ProcessRemoteFunction(Function, Buffer, &Stack))
        {
            FNativeFunctionScope Running(Function);
            Function->NativeHandler(this, Stack, Result);
            return;
        }
        Skip = 1;
    }

    const INT Size = Align(Function->PropertiesSize, 8);
    StackUse.Take(Stack, Size);
    BYTE* Block = SCRIPT_ALLOCA(Size);
    ZeroBlock(Block, Size);
    FFrame NewStack(this, Function, 0, Block);

    struct FOutParm
    {
        UProperty* Property;
        BYTE* Addr;
    } Outs[MAX_OUT_PARMS];
    INT NumOuts = 0;
    // The leading ParameterCount children are the parameters.
    UField* Field = Function->Children;
    // The check of loaded code proved the arguments fit the parameters and
    // the out parameters the list.
    while (*Stack.Code != EX_EndFunctionParms)
    {
        UProperty* Property = (UProperty*)Field;
        GPropAddr = nullptr;
        GPropObject = nullptr;
        Stack.Step(Stack.Object, Block + Property->Offset);
        if ((Property->PropertyFlags & PF_OutParm) && GPropAddr)
        {
            Outs[NumOuts++] = {Property, GPropAddr};
            if (GPropObject)
                GPropObject->NetDirty(GProperty);
        }
        Field = Field->Next;
    }
    Stack.Code++;
    if (*Stack.Code == EX_DebugInfo)
        Stack.Step(Stack.Object, nullptr);

    if (!Skip)
        ProcessInternal(NewStack, Result);

    for (INT i = NumOuts - 1; i >= 0; i--)
        Outs[i].Property->CopyCompleteValue(Outs[i].Addr, Block + Outs[i].Property->Offset);
    DestroyLocals(Function, Block, 0);
}

void UObject::ProcessDelegate(FName DelegateName, void* Delegate, void* Parms, void* Result)
{
    FScriptDelegate* D = (FScriptDelegate*)Delegate;
    if (D->Object && D->Object->IsPendingKill())
    {
        D->Object = nullptr;
        D->FunctionName = NAME_None;
    }
    if (D->Object)
    {
        // The parameters were laid out for the delegate's own function.
        UFunction* Bound = D->Object->FindFunctionChecked(D->FunctionName);
        UFunction* Own = FindFunction(DelegateName);
        if (Bound && Own && !DelegateFits(Bound, Own))
            appErrorf("Delegate %s is bound to %s, which takes other parameters", *DelegateName, Bound->GetFullName());
        D->Object->ProcessEvent(Bound, Parms, Result);
    }
    else
        ProcessEvent(FindFunctionChecked(DelegateName), Parms, Result);
}

/*-----------------------------------------------------------------------------
	States and labels.
-----------------------------------------------------------------------------*/

INT UObject::GotoState(FName NewState)
{
    if (!StateFrame)
        return 0;
    StateFrame->LatentAction = 0;
    FName OldStateName = StateFrame->StateNode != Class ? StateFrame->StateNode->GetFName() : FName(NAME_None);

    UState* StateNode = nullptr;
    if (NewState == FName(NAME_Auto))
    {
        for (TFieldIterator<UState> It(Class); It; ++It)
            if (It->StateFlags & STATE_Auto)
            {
                StateNode = *It;
                break;
            }
    }
    else
        StateNode = FindState(NewState);

    if (!StateNode)
    {
        NewState = NAME_None;
        StateNode = Class;
    }
    else if (NewState == FName(NAME_Auto))
        NewState = StateNode->GetFName();

    if (OldStateName != FName(NAME_None) && NewState != OldStateName && IsProbed(this, FName(NAME_EndState)) &&
        !(ObjectFlags & RF_InEndState))
    {
        ObjectFlags &= ~RF_StateChanged;
        ObjectFlags |= RF_InEndState;
        struct FEndStateScope
        {
            UObject* Obj;
            ~FEndStateScope() { Obj->ObjectFlags &= ~RF_InEndState; }
        } EndScope{this};
        if (UFunction* Event = FindFunction(FName(NAME_EndState)))
            ProcessEvent(Event, nullptr);
        if (ObjectFlags & RF_StateChanged)
            return 2;
    }

    StateFrame->Node = StateNode;
    StateFrame->StateNode = StateNode;
    StateFrame->Code = nullptr;
    StateFrame->ProbeMask = (StateNode->ProbeMask | Class->ProbeMask) & StateNode->IgnoreMask;

    if (NewState != FName(NAME_None) && NewState != OldStateName && IsProbed(this, FName(NAME_BeginState)))
    {
        ObjectFlags &= ~RF_StateChanged;
        if (UFunction* Event = FindFunction(FName(NAME_BeginState)))
            ProcessEvent(Event, nullptr);
        if (ObjectFlags & RF_StateChanged)
            return 2;
    }
    if (NewState != FName(NAME_None))
    {
        ObjectFlags |= RF_StateChanged;
        return 1;
    }
    return 0;
}

INT UObject::GotoLabel(FName Label)
{
    if (!StateFrame)
        return 0;
    StateFrame->LatentAction = 0;
    if (Label != FName(NAME_None))
    {
        for (UState* Source = StateFrame->StateNode; Source; Source = Cast<UState>(Source->SuperField))
        {
            if (Source->LabelTableOffset == 0xFFFF)
                continue;
            const INT Num = Source->Script.Num();
            const BYTE* Base = Source->Script.GetTypedData();
            // Entries of (name index, code offset); a table that runs off the
            // end of the bytecode or names an offset outside it ends here.
            for (INT At = Source->LabelTableOffset; At + 8 <= Num; At += 8)
            {
                const INT NameIndex = (INT)Read32(Base + At);
                const DWORD Offset = Read32(Base + At + 4);
                if (NameIndex == NAME_None)
                    break;
                if (NameIndex == Label.GetIndex() && Offset < (DWORD)Num)
                {
                    StateFrame->Node = Source;
                    StateFrame->Code = Source->Script.GetTypedData() + Offset;
                    return 1;
                }
            }
        }
    }
    StateFrame->Code = nullptr;
    return 0;
}

void UObject::InitExecution()
{
    if (StateFrame)
        appFree(StateFrame);
    StateFrame = new (appMalloc(sizeof(FStateFrame), "ObjectStateFrame")) FStateFrame(this);
    ObjectFlags |= OF_HasStack;
}

void UObject::ProcessState(FLOAT) {}
UBOOL UObject::ProcessRemoteFunction(UFunction*, void*, FFrame*) { return 0; }
