// Test classes and builders of the script-machine tests: script functions
// and states made at run time on a native class, as a loaded package would
// give them, with bytecode from the assembler.
#pragma once

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"

#include "tests/fixtures/ThrowingError.h"

class UScriptTestObj : public UObject
{
    DECLARE_CLASS(UScriptTestObj, UObject, 0, ScriptTest)
public:
    INT Value;
    UScriptTestObj() {}
};

inline UClass* TestClass()
{
    return UScriptTestObj::StaticClass();
}

// Numbers of the natives the tests register (free in the core's table).
enum
{
    TEST_NATIVE_LESS = 4001,      // int < int
    TEST_NATIVE_ADDEQUAL = 4002,  // out int += int, answers the sum
    TEST_NATIVE_PREINCR = 4003,   // ++out int
    TEST_NATIVE_ADD = 4004,       // int + int
    TEST_NATIVE_GOTOSTATE = 4005, // records the call, then GotoState(name)
    TEST_NATIVE_RECORD = 4006,    // records the call
    TEST_NATIVE_HIGHEST = 4095,   // answers 4095
};
// The calls the recording natives saw, as texts.
extern std::vector<std::string> GScriptCalls;
void RegisterTestNatives();

// A parameter of kind T with the given flags (PF_Parm added).
template <class T>
T* AddParm(UStruct* F, const char* Name, DWORD Flags = 0)
{
    T* P = AddProp<T>(F, Name);
    P->PropertyFlags |= PF_Parm | Flags;
    return P;
}

// A new, unlinked script function of Owner (a state or the test class).
inline UFunction* NewFunction(UState* Owner, const char* Name)
{
    ForgetScriptField(Owner, FName(Name));
    return (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Owner, FName(Name));
}

// Links the function's properties, counts its parameters, binds it, gives
// it its bytecode and enters it in its owner.
inline UFunction* FinishFunction(UFunction* F, const FScriptAssembler& Code)
{
    FArchive Ar;
    F->Link(Ar, 1);
    F->CountParameters();
    F->Bind();
    Code.WriteTo(F);
    AddScriptField((UState*)F->GetOuter(), F);
    return F;
}

// A new state of the test class, with every probe delivered.
inline UState* NewState(const char* Name)
{
    ForgetScriptField(UScriptTestObj::StaticClass(), FName(Name));
    UState* S = (UState*)UObject::StaticConstructObject(UState::StaticClass(), UScriptTestObj::StaticClass(),
                                                        FName(Name));
    S->IgnoreMask = ~(QWORD)0;
    S->SuperField = nullptr;
    AddScriptField(UScriptTestObj::StaticClass(), S);
    return S;
}

inline UScriptTestObj* NewTestObject()
{
    UScriptTestObj* O = ConstructObject<UScriptTestObj>(UScriptTestObj::StaticClass());
    O->InitExecution();
    return O;
}
