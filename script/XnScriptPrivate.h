// Constants and helpers shared by the interpreter's source files.
#pragma once

#include "core/XnClass.h"
#include "script/XnStack.h"

// Object flags the interpreter keeps on the object running script.
enum : DWORD
{
    RF_InSingularFunc = 0x00000020, // a singular function runs on it
    RF_StateChanged = 0x00001000,   // a state change happened
    RF_InEndState = 0x00002000,     // its EndState event is running
};

enum : DWORD
{
    FUNC_Singular = 0x00000020,
    STATE_Auto = 0x00000002,
};

enum
{
    NAME_PROBEMIN = 300, // first probe name
    NAME_PROBEMAX = 364, // one past the last
    MAX_OUT_PARMS = 16,
    // Room for the discarded value of one statement.
    SCRIPT_STATEMENT_SCRATCH = 1024,
};

// Parameter, local and temporary blocks on the native stack: rounded up to
// 8 bytes, aligned to 16. Take the bytes from the budget first.
#define SCRIPT_ALLOCA(Size) ((BYTE*)(((uintptr_t)alloca((size_t)(Size) + 16) + 15) & ~(uintptr_t)15))

// The script's share of the native stack held by one scope.
struct FScriptStackUse
{
    INT Bytes = 0;
    FScriptStackUse() = default;
    FScriptStackUse(const FScriptStackUse&) = delete;
    ~FScriptStackUse() { GScriptStackBytes -= Bytes; }
    // Takes Size bytes more; past the budget, the recursion error on Stack.
    void Take(FFrame& Stack, INT Size)
    {
        if (Size < 0 || Size > SCRIPT_STACK_BUDGET - GScriptStackBytes)
            StackExhausted(Stack);
        GScriptStackBytes += Size;
        Bytes += Size;
    }
    [[noreturn]] static void StackExhausted(FFrame& Stack);
};

// A statement that left the code pointer where it was (a debug-information
// token of an unknown version): fatal, since the loop could never advance.
[[noreturn]] void StalledCode(FFrame& Stack);

// The property whose value the expression at Expr (inside Stack's node)
// yields, with Size set to the host size of that value; null, with Size
// untouched, when the expression's kind does not name one.
UProperty* FindExprProperty(FFrame& Stack, const BYTE* Expr, INT& Size);

// Offset just past the expression at Offset in Node's bytecode, as the
// interpreter reads it (a call's arguments belong to it).
INT ScriptExprEnd(UStruct* Node, INT Offset);
