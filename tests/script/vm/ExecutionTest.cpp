// Running script: events, calls with out parameters, the state machine and
// the fatal paths of damaged or runaway code.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{

// A zeroed parameter block for a function.
std::vector<BYTE> Parms(UFunction* F) { return std::vector<BYTE>(F->ParameterSize + 16, 0); }

// Gives a reference into the block at the property's offset. Neither type nor bounds are checked:
// P must belong to the function the block was made for, and T must match the property.
template <class T>
T& At(std::vector<BYTE>& Block, UProperty* P)
{
    return *(T*)(Block.data() + P->Offset);
}
} // namespace

// Sums the numbers below N: with N = 10 the loop adds 0 to 9 and returns 45. N is not an out
// parameter and must keep its value in the caller's block.
TEST(ScriptExecution, HandAssembledLoopSumsThroughProcessEvent)
{
    UFunction* F = NewFunction(TestClass(), "SumBelow");
    UIntProperty* N = AddParm<UIntProperty>(F, "N");
    UIntProperty* Ret = AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
    UIntProperty* I = AddProp<UIntProperty>(F, "I");
    UIntProperty* S = AddProp<UIntProperty>(F, "S");

    FScriptAssembler A;
    A.Let().Local(S).Token(EX_IntZero);
    A.Let().Local(I).Token(EX_IntZero);
    const INT Loop = A.Here();
    A.Token(EX_JumpIfNot);
    // The jump target comes before the condition in the code, but the address of the exit is not
    // known yet. Hole reserves its place and Patch fills it in once the loop body has been
    // written.
    const INT Exit = A.Hole();
    A.Native(TEST_NATIVE_LESS).Local(I).Local(N).EndParms();
    A.Native(TEST_NATIVE_ADDEQUAL).Local(S).Local(I).EndParms();
    A.Native(TEST_NATIVE_PREINCR).Local(I).EndParms();
    A.Jump(Loop);
    A.Patch(Exit, A.Here());
    A.Return().Local(S);
    FinishFunction(F, A);

    UScriptTestObj* Obj = NewTestObject();
    std::vector<BYTE> Block = Parms(F);
    At<INT>(Block, N) = 10;
    Obj->ProcessEvent(F, Block.data());
    EXPECT_EQ(At<INT>(Block, Ret), 45);
    EXPECT_EQ(At<INT>(Block, N), 10);
    // The entry tag must be back at zero once the outermost call from native code has returned.
    EXPECT_EQ(GScriptEntryTag, 0);
}

TEST(ScriptExecution, OutParametersReachTheCallerAndConstantsCopyNothingBack)
{
    // Bump(out X, Y): X += Y, returns X + 100.
    UFunction* Bump = NewFunction(TestClass(), "Bump");
    UIntProperty* X = AddParm<UIntProperty>(Bump, "X", PF_OutParm);
    UIntProperty* Y = AddParm<UIntProperty>(Bump, "Y");
    AddParm<UIntProperty>(Bump, "ReturnValue", PF_ReturnParm);
    FScriptAssembler B;
    B.Native(TEST_NATIVE_ADDEQUAL).Local(X).Local(Y).EndParms();
    B.Return().Native(TEST_NATIVE_ADD).Local(X).IntConst(100).EndParms();
    FinishFunction(Bump, B);

    // SetOut(In, out Out): Out = 99.
    UFunction* SetOut = NewFunction(TestClass(), "SetOut");
    AddParm<UIntProperty>(SetOut, "In");
    UIntProperty* Out = AddParm<UIntProperty>(SetOut, "Out", PF_OutParm);
    FScriptAssembler C;
    C.Let().Local(Out).IntConst(99);
    C.Return().Nothing();
    FinishFunction(SetOut, C);

    // Caller(out A, out Bv, out R): A = 5; Bv = 1; R = Bump(A, 3);
    // SetOut(Bv, 7) passes a constant to the out parameter.
    UFunction* Caller = NewFunction(TestClass(), "CallBump");
    UIntProperty* PA = AddParm<UIntProperty>(Caller, "A", PF_OutParm);
    UIntProperty* PB = AddParm<UIntProperty>(Caller, "Bv", PF_OutParm);
    UIntProperty* PR = AddParm<UIntProperty>(Caller, "R", PF_OutParm);
    FScriptAssembler D;
    D.Let().Local(PA).IntConst(5);
    D.Let().Local(PB).IntConst(1);
    // A goes in as 5, Bump adds 3 and returns 8 + 100. The 8 is copied back to A and the 108 goes
    // to R.
    D.Let().Local(PR).Token(EX_FinalFunction).Object(Bump).Local(PA).IntConst(3).EndParms();
    // SetOut writes 99 to its own Out, but the operand was the constant 7, so there is no variable
    // to copy it to. Bv, the operand before it, must still be 1 and not receive the 99 by mistake.
    D.Token(EX_FinalFunction).Object(SetOut).Local(PB).IntConst(7).EndParms();
    D.Return().Nothing();
    FinishFunction(Caller, D);

    UScriptTestObj* Obj = NewTestObject();
    std::vector<BYTE> Block = Parms(Caller);
    Obj->ProcessEvent(Caller, Block.data());
    EXPECT_EQ(At<INT>(Block, PA), 8);
    EXPECT_EQ(At<INT>(Block, PR), 108);
    EXPECT_EQ(At<INT>(Block, PB), 1);
}

TEST(ScriptExecution, ExtendedNativeNumbersAndStringSwitch)
{
    // 0x60 0x05 is token 5, Switch: on the int parameter, or on the string
    // parameter without regard to case.
    UFunction* F = NewFunction(TestClass(), "SwitchOn");
    UIntProperty* V = AddParm<UIntProperty>(F, "V");
    UStrProperty* S = AddParm<UStrProperty>(F, "S");
    UIntProperty* Ret = AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
    FScriptAssembler A;
    // One function holds both switches: a V of zero jumps to the string switch, any other value
    // falls through to the integer one.
    A.Token(EX_JumpIfNot);
    const INT ToStrings = A.Hole();
    A.Local(V); // V != 0: switch on V
    A.Byte(0x60).Byte(0x05).Byte(4).Local(V);
    A.Token(EX_Case);
    // Each case carries the address of the next one, to go to when its value does not match. It is
    // patched after the body, when that address is known.
    INT Next = A.Hole();
    A.IntConst(1).Return().IntConst(10);
    A.Patch(Next, A.Here());
    A.Token(EX_Case);
    Next = A.Hole();
    A.IntConst(2).Return().IntConst(20);
    A.Patch(Next, A.Here());
    // 0xFFFF in place of the next address marks the default case, which has no value to compare. A
    // V of 7 matches neither 1 nor 2 and ends here, with the 4095 that the native returns.
    A.Token(EX_Case).Word(0xFFFF).Return().Native(TEST_NATIVE_HIGHEST).EndParms();
    A.Patch(ToStrings, A.Here());
    A.Token(EX_Switch).Byte(0).Local(S);
    A.Token(EX_Case);
    Next = A.Hole();
    A.Token(EX_StringConst).Str("HELLO").Return().IntConst(1);
    A.Patch(Next, A.Here());
    A.Token(EX_Case).Word(0xFFFF).Return().IntConst(0);
    FinishFunction(F, A);

    struct
    {
        INT V;
        const char* S;
        INT Expected;
    } Cases[] = {{1, "", 10}, {2, "", 20}, {7, "", 4095}, {0, "hello", 1}, {0, "Hellos", 0}};
    UScriptTestObj* Obj = NewTestObject();
    for (const auto& C : Cases)
    {
        std::vector<BYTE> Block = Parms(F);
        At<INT>(Block, V) = C.V;
        // The block is raw zeroed bytes, so the string parameter is constructed in place. The
        // vector frees only its bytes, which is why the destructor is called by hand after the
        // check.
        new (&At<FString>(Block, S)) FString(C.S);
        Obj->ProcessEvent(F, Block.data());
        EXPECT_EQ(At<INT>(Block, Ret), C.Expected) << C.V << " " << C.S;
        At<FString>(Block, S).~FString();
    }
}

TEST(ScriptExecution, UnregisteredNativeEndsTheRunNamingTheFrame)
{
    // The first case is a two-byte native number: (0x6B - 0x60) * 256 + 0xB8 = 3000. The message
    // gives the last byte read and the offset just after it, so 0002 for the pair and 0001 for the
    // single byte.
    struct
    {
        std::vector<BYTE> Call;
        const char* Expected;
    } Cases[] = {{{0x6B, 0xB8}, "0002) Unknown code token B8"}, {{0x03}, "0001) Unknown code token 03"}};
    UScriptTestObj* Obj = NewTestObject();
    // Gives each function its own name, Undefined0 and Undefined1, since both are added to the
    // same class.
    INT Serial = 0;
    for (const auto& C : Cases)
    {
        UFunction* F = NewFunction(TestClass(), ("Undefined" + std::to_string(Serial++)).c_str());
        FScriptAssembler A;
        for (BYTE B : C.Call)
            A.Byte(B);
        A.Return().Nothing();
        FinishFunction(F, A);
        const std::string Message = FatalMessage([&] { Obj->ProcessEvent(F, nullptr); });
        EXPECT_EQ(Message, std::string(Obj->GetFullName()) + " (" + F->GetFullName() + ":" + C.Expected);
    }
    // The error leaves the run without a normal return, yet the entry tag and the call depth must
    // be zero again, or later calls would start from wrong counts.
    EXPECT_EQ(GScriptEntryTag, 0);
    EXPECT_EQ(GScriptCallDepth, 0);
}

TEST(ScriptExecution, FatalScriptErrors)
{
    UScriptTestObj* Obj = NewTestObject();
    // Each body, and the end of the fatal message it gives.
    UFunction* Recurse = NewFunction(TestClass(), "Recurse");
    FScriptAssembler R;
    // The function refers to itself before its code is finished, which works because the call
    // stores the object and not its code.
    R.Token(EX_FinalFunction).Object(Recurse).EndParms().Return().Nothing();
    FinishFunction(Recurse, R);

    UFunction* Assert = NewFunction(TestClass(), "Asserts");
    FScriptAssembler S;
    // The line number comes before the condition, and the false condition raises the error that
    // quotes it.
    S.Token(EX_Assert).Word(12).Token(EX_False).Return().Nothing();
    FinishFunction(Assert, S);

    // Debug information of an unknown version would leave the statement
    // loop where it was.
    UFunction* Debug = NewFunction(TestClass(), "BadDebugInfo");
    FScriptAssembler T;
    T.Token(EX_DebugInfo).Int(99).Int(1).Int(2).Str("x").Return().Nothing();
    FinishFunction(Debug, T);

    struct
    {
        UFunction* F;
        const char* Ending;
    } Cases[] = {{Recurse, "Infinite script recursion (250 calls) detected"},
                 {Assert, "Assertion failed, line 12"},
                 {Debug, "Bad debug information version 99"}};
    for (const auto& C : Cases)
    {
        const std::string Message = FatalMessage([&] { Obj->ProcessEvent(C.F, nullptr); });
        // Guards the subtraction in the next line: with a message shorter than the ending the
        // unsigned difference would wrap, and substr would throw instead of showing the message.
        ASSERT_GE(Message.size(), strlen(C.Ending)) << Message;
        // Only the ending is compared, because the text before it names the object and the
        // function.
        EXPECT_EQ(Message.substr(Message.size() - strlen(C.Ending)), C.Ending);
        EXPECT_EQ(GScriptCallDepth, 0);
    }
}

// Deep recursion with large locals ends in the recursion error well before
// the host stack runs out; a loop that never ends, in the runaway error.
// A called function's parameters and locals start at zero whatever the
// call before left on the stack, for blocks of every small size and a
// larger one.
TEST(ScriptExecution, CalledFunctionsStartWithZeroedLocals)
{
    UScriptTestObj* Obj = NewTestObject();
    // With the return value the blocks run from 8 to 40 bytes in steps of 4, so that sizes on both
    // sides of any wider clearing step are covered.
    for (INT Count = 1; Count <= 9; Count++)
    {
        const std::string Suffix = std::to_string(Count);
        // Dirty sets its locals to -1; Sum answers the sum of its own; both
        // lay out the same block (the return value, then the locals).
        auto Make = [&](const char* Name, bool bDirty) {
            UFunction* F = NewFunction(TestClass(), (Name + Suffix).c_str());
            AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
            std::vector<UIntProperty*> Locals;
            for (INT i = 0; i < Count; i++)
                Locals.push_back(AddProp<UIntProperty>(F, ("L" + std::to_string(i)).c_str()));
            FScriptAssembler A;
            if (bDirty)
            {
                for (UIntProperty* L : Locals)
                    A.Let().Local(L).IntConst(-1);
                A.Return().Token(EX_IntZero);
            }
            else
            {
                A.Return();
                // The additions are nested in prefix form, all operators first. Three locals give
                // ADD ADD L0 L1 end L2 end, that is (L0 + L1) + L2; a single local needs no
                // operator at all.
                for (INT i = 1; i < Count; i++)
                    A.Native(TEST_NATIVE_ADD);
                A.Local(Locals[0]);
                for (INT i = 1; i < Count; i++)
                    A.Local(Locals[i]).EndParms();
            }
            return FinishFunction(F, A);
        };
        UFunction* Dirty = Make("Dirty", true);
        UFunction* Sum = Make("Sum", false);
        UFunction* Caller = NewFunction(TestClass(), ("DirtyThenSum" + Suffix).c_str());
        UIntProperty* Ret = AddParm<UIntProperty>(Caller, "ReturnValue", PF_ReturnParm);
        FScriptAssembler C;
        // Dirty runs immediately before Sum at the same depth, so Sum's block can fall on the
        // stack bytes that were just set to -1. Locals not cleared would then show up as a
        // negative sum.
        C.Token(EX_FinalFunction).Object(Dirty).EndParms();
        C.Return().Token(EX_FinalFunction).Object(Sum).EndParms();
        FinishFunction(Caller, C);

        std::vector<BYTE> Block = Parms(Caller);
        // A value that cannot be the right answer, so that the zero checked below must have been
        // written by the call.
        At<INT>(Block, Ret) = 12345;
        Obj->ProcessEvent(Caller, Block.data());
        EXPECT_EQ(At<INT>(Block, Ret), 0) << Count << " locals";
    }
}

TEST(ScriptExecution, StackBudgetAndRunawayLimit)
{
    UScriptTestObj* Obj = NewTestObject();
    UFunction* Heavy = NewFunction(TestClass(), "HeavyRecurse");
    // 8000 integers of 4 bytes for each call, so the limit on stack bytes is reached long before
    // the limit of 250 calls.
    AddProp<UIntProperty>(Heavy, "Locals", 8000); // 32,000 bytes
    FScriptAssembler R;
    R.Token(EX_FinalFunction).Object(Heavy).EndParms().Return().Nothing();
    FinishFunction(Heavy, R);
    std::string Message = FatalMessage([&] { Obj->ProcessEvent(Heavy, nullptr); });
    const size_t Open = Message.find("Infinite script recursion (");
    ASSERT_NE(Open, std::string::npos) << Message;
    // 27 is the length of the text searched for above, so the number starts there, and stoi stops
    // at the space after it. Fewer than 40 calls shows that the bytes and not the call count ended
    // the recursion.
    EXPECT_LT(std::stoi(Message.substr(Open + 27)), 40) << Message;
    EXPECT_EQ(GScriptCallDepth, 0);
    // The byte count must be released along with the depth, or later calls would begin with part
    // of the budget used up.
    EXPECT_EQ(GScriptStackBytes, 0);

    UFunction* Spin = NewFunction(TestClass(), "Spin");
    FScriptAssembler S;
    // The jump at offset 0 leads to itself, so the Return is not reached and the message names
    // offset 0000.
    S.Jump(0).Return().Nothing();
    FinishFunction(Spin, S);
    Message = FatalMessage([&] { Obj->ProcessEvent(Spin, nullptr); });
    EXPECT_EQ(Message, std::string(Obj->GetFullName()) + " (" + Spin->GetFullName() +
                           ":0000) Runaway loop detected (over 100000000 iterations)");
    // The count starts again at the next entry from native code.
    UFunction* Loop = NewFunction(TestClass(), "CountTo");
    UIntProperty* I = AddProp<UIntProperty>(Loop, "I");
    FScriptAssembler L;
    L.Token(EX_JumpIfNot);
    const INT Exit = L.Hole();
    L.Native(TEST_NATIVE_LESS).Local(I).IntConst(1000).EndParms();
    L.Native(TEST_NATIVE_PREINCR).Local(I).EndParms();
    L.Jump(0);
    L.Patch(Exit, L.Here());
    L.Return().Nothing();
    FinishFunction(Loop, L);
    // Ten iterations would not be enough for a loop of 1000 rounds. The empty message shows that
    // ProcessEvent set a full allowance on entry.
    GScriptRunawayLeft = 10;
    EXPECT_EQ(FatalMessage([&] { Obj->ProcessEvent(Loop, nullptr); }), "");
}

TEST(ScriptExecution, DebugInformationOfVersion100IsSkipped)
{
    UFunction* F = NewFunction(TestClass(), "WithDebugInfo");
    UIntProperty* Ret = AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
    FScriptAssembler A;
    // One record stands as a statement of its own and the other follows the returned expression.
    // The returned 7 must come through unchanged by either.
    A.Token(EX_DebugInfo).Int(100).Int(3).Int(4).Str("line");
    A.Return().IntConst(7).Token(EX_DebugInfo).Int(100).Int(5).Int(6).Str("");
    FinishFunction(F, A);
    std::vector<BYTE> Block = Parms(F);
    NewTestObject()->ProcessEvent(F, Block.data());
    EXPECT_EQ(At<INT>(Block, Ret), 7);
}

// Only two of the four events run. With a mask of 0 Timer is dropped but FlushCalls, which no mask
// bit covers, still runs; with bit 308 - 300 = 8 set Timer runs; and once Timer has a native
// number ProcessEvent does not run it, whatever the mask.
TEST(ScriptExecution, EventsRespectProbeMaskAndNativeNumbers)
{
    // "Timer" is a probe name (308); "Flush" is not.
    UFunction* Timer = NewFunction(TestClass(), "Timer");
    UFunction* Other = NewFunction(TestClass(), "FlushCalls");
    for (UFunction* F : {Timer, Other})
    {
        FScriptAssembler A;
        A.Native(TEST_NATIVE_RECORD).Token(EX_NameConst).Name(F->GetFName()).EndParms().Return().Nothing();
        FinishFunction(F, A);
    }
    UScriptTestObj* Obj = NewTestObject();
    GScriptCalls.clear();
    Obj->GetStateFrame()->ProbeMask = 0;
    Obj->ProcessEvent(Timer, nullptr);
    Obj->ProcessEvent(Other, nullptr);
    Obj->GetStateFrame()->ProbeMask = (QWORD)1 << (308 - 300);
    Obj->ProcessEvent(Timer, nullptr);
    Timer->NativeIndex = TEST_NATIVE_RECORD;
    Obj->ProcessEvent(Timer, nullptr);
    // Put back at once, so that the function is an ordinary script function again.
    Timer->NativeIndex = 0;
    EXPECT_EQ(GScriptCalls, (std::vector<std::string>{"FlushCalls", "Timer"}));
}

TEST(ScriptExecution, GotoStateRaisesEndAndBeginOnlyAroundRealChanges)
{
    // All probe bits are set for the three states, so that the mask does not hold back their
    // BeginState and EndState events.
    UState* SA = NewState("StateA");
    UState* SB = NewState("StateB");
    UState* SC = NewState("StateC");
    for (UState* S : {SA, SB, SC})
        S->ProbeMask = ~(QWORD)0;
    auto Event = [](UState* S, const char* Name, INT Native, FName Arg) {
        UFunction* F = NewFunction(S, Name);
        FScriptAssembler A;
        A.Native(Native).Token(EX_NameConst).Name(Arg).EndParms().Return().Nothing();
        FinishFunction(F, A);
    };
    // Leaving A moves the object to C at once.
    Event(SA, "EndState", TEST_NATIVE_GOTOSTATE, FName("StateC"));
    Event(SB, "BeginState", TEST_NATIVE_RECORD, FName("BeginB"));
    Event(SC, "BeginState", TEST_NATIVE_RECORD, FName("BeginC"));
    Event(SC, "EndState", TEST_NATIVE_RECORD, FName("EndC"));

    UScriptTestObj* Obj = NewTestObject();
    GScriptCalls.clear();
    EXPECT_EQ(Obj->GotoState(FName("StateA")), 1);
    // Going to the state the object is already in raises no events, but it does drop the current
    // code position. Code is set to something non-null here to make that visible.
    Obj->GetStateFrame()->Code = SA->Script.GetTypedData();
    EXPECT_EQ(Obj->GotoState(FName("StateA")), 1);
    EXPECT_EQ(Obj->GetStateFrame()->Code, nullptr);
    EXPECT_TRUE(GScriptCalls.empty());

    // EndState of A goes to C while the move to B is under way. The inner move wins: the answer is
    // 2, the object stays in C, BeginState of B is not raised and EndState of A is not raised a
    // second time.
    EXPECT_EQ(Obj->GotoState(FName("StateB")), 2);
    EXPECT_EQ(Obj->GetStateFrame()->StateNode, SC);
    EXPECT_EQ(GScriptCalls, (std::vector<std::string>{"goto StateC", "BeginC"}));

    // No such state: in no state, 0, with EndState raised on the old one.
    GScriptCalls.clear();
    EXPECT_EQ(Obj->GotoState(FName("NoSuchState")), 0);
    // Being in no state is expressed by the class itself as the state node, not by a null pointer.
    EXPECT_EQ(Obj->GetStateFrame()->StateNode, TestClass());
    EXPECT_EQ(GScriptCalls, (std::vector<std::string>{"EndC"}));
}

TEST(ScriptExecution, GotoLabelFindsLabelsInTheStateTable)
{
    // Two one-byte statements give two distinct label positions, 0 and 1. The table's token then
    // stands at offset 2 and its first entry at 3, so the offset must be taken before the table is
    // written.
    UState* S = NewState("Labelled");
    FScriptAssembler A;
    A.Token(EX_Stop);
    A.Token(EX_Stop);
    // The offset names the first entry, just past the table's token.
    S->LabelTableOffset = (_WORD)(A.Here() + 1);
    A.LabelTable({{FName("Begin"), 0}, {FName("Later"), 1}});
    A.WriteTo(S);
    UScriptTestObj* Obj = NewTestObject();
    // ASSERT, because the label lookups below mean nothing unless the object is in this state.
    ASSERT_EQ(Obj->GotoState(FName("Labelled")), 1);
    EXPECT_EQ(Obj->GotoLabel(FName("Later")), 1);
    EXPECT_EQ(Obj->GetStateFrame()->Code, S->Script.GetTypedData() + 1);
    // A label that is not found also clears the position set by the successful lookup before it,
    // so the state code does not carry on from the old place.
    EXPECT_EQ(Obj->GotoLabel(FName("Missing")), 0);
    EXPECT_EQ(Obj->GetStateFrame()->Code, nullptr);
    EXPECT_EQ(Obj->GotoLabel(FName(NAME_None)), 0);
}

TEST(ScriptExecution, SingularFunctionDoesNotReenterOnTheSameObject)
{
    UFunction* F = NewFunction(TestClass(), "Singular");
    // This bit makes a call return without running the body while the same function is already
    // active on the object.
    F->FunctionFlags |= 0x20;
    UIntProperty* Ret = AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
    UIntProperty* Inner = AddProp<UIntProperty>(F, "Inner");
    FScriptAssembler A;
    A.Native(TEST_NATIVE_RECORD).Token(EX_NameConst).Name(FName("Singular")).EndParms();
    // Inner = 5 before the nested call, which must leave it alone.
    A.Let().Local(Inner).IntConst(5);
    // The skipped call must leave its result untouched: if a zero were stored, Inner would lose
    // its 5 and the function would return 0.
    A.Let().Local(Inner).Token(EX_FinalFunction).Object(F).EndParms();
    A.Return().Local(Inner);
    FinishFunction(F, A);
    GScriptCalls.clear();
    std::vector<BYTE> Block = Parms(F);
    UScriptTestObj* Obj = NewTestObject();
    Obj->ProcessEvent(F, Block.data());
    EXPECT_EQ(At<INT>(Block, Ret), 5);
    EXPECT_EQ(GScriptCalls.size(), 1u);
    // The flag is gone once the body ends: it runs again.
    Obj->ProcessEvent(F, Block.data());
    EXPECT_EQ(GScriptCalls.size(), 2u);
}

// A call made as a statement drops its result, which may be larger than the
// loop's usual scratch room.
TEST(ScriptExecution, ADiscardedLargeReturnValueHasRoom)
{
    UFunction* Big = NewFunction(TestClass(), "BigResult");
    // An array of 600 integers, 2400 bytes, serves as the return value. The parameter flags are
    // added by hand and must be in place before FinishFunction.
    UIntProperty* Ret = AddProp<UIntProperty>(Big, "ReturnValue", 600);
    Ret->PropertyFlags |= PF_Parm | PF_ReturnParm;
    FScriptAssembler A;
    A.Return().Local(Ret);
    FinishFunction(Big, A);

    UFunction* Caller = NewFunction(TestClass(), "DropBigResult");
    FScriptAssembler D;
    // The call is a statement with no Let around it, so the interpreter itself has to provide room
    // for the 2400 bytes that Return writes.
    D.Token(EX_FinalFunction).Object(Big).EndParms();
    D.Return().Nothing();
    FinishFunction(Caller, D);

    NewTestObject()->ProcessEvent(Caller, nullptr);
    // The recorded largest size has to cover this function, 600 * 4 = 2400 bytes. It is a lower
    // bound, so a still larger result elsewhere does not break the test.
    EXPECT_GE(GLargestReturnValue, 2400);
}
