/*
 * Registers small natives that give the test bytecode arithmetic, a comparison, state changes and
 * a call record to work with. Each one reads its operands from the running frame in bytecode order
 * and calls P_FINISH before it does its work. The recording ones append to GScriptCalls, which the
 * tests read afterwards.
 */
#include "ScriptTestSupport.h"

IMPLEMENT_CLASS(UScriptTestObj)

std::vector<std::string> GScriptCalls;

namespace
{
// Plain function pointers: no member thunk is needed for a native.
void TestLess(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *(DWORD*)Result = A < B;
}
void TestAddEqual(UObject*, FFrame& Stack, void* Result)
{
    // The operand is taken as a pointer to the script's variable, so the sum is stored there as
    // well as returned.
    P_GET_INT_REF(A);
    P_GET_INT(B);
    P_FINISH;
    *A += B;
    *(INT*)Result = *A;
}
void TestPreIncrement(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT_REF(A);
    P_FINISH;
    *(INT*)Result = ++*A;
}
void TestAdd(UObject*, FFrame& Stack, void* Result)
{
    P_GET_INT(A);
    P_GET_INT(B);
    P_FINISH;
    *(INT*)Result = A + B;
}
void TestGotoState(UObject* Context, FFrame& Stack, void*)
{
    P_GET_NAME(State);
    P_FINISH;
    // Recorded before the state change, so this entry precedes anything recorded during it.
    GScriptCalls.push_back(std::string("goto ") + *State);
    Context->GotoState(State);
}
void TestRecord(UObject*, FFrame& Stack, void*)
{
    P_GET_NAME(What);
    P_FINISH;
    GScriptCalls.push_back(*What);
}
void TestHighest(UObject*, FFrame& Stack, void* Result)
{
    P_FINISH;
    *(INT*)Result = 4095;
}
} // namespace

void RegisterTestNatives()
{
    GRegisterNative(TEST_NATIVE_LESS, &TestLess);
    GRegisterNative(TEST_NATIVE_ADDEQUAL, &TestAddEqual);
    GRegisterNative(TEST_NATIVE_PREINCR, &TestPreIncrement);
    GRegisterNative(TEST_NATIVE_ADD, &TestAdd);
    GRegisterNative(TEST_NATIVE_GOTOSTATE, &TestGotoState);
    GRegisterNative(TEST_NATIVE_RECORD, &TestRecord);
    GRegisterNative(TEST_NATIVE_HIGHEST, &TestHighest);
}
