// Tokens with exact results: conversions and dynamic-array edits.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
// One counter serves the whole file and is never reset, so the functions made in a loop get names
// such as Convert0 and Convert1. NewFunction forgets an existing field of the same name, so a
// repeated name would replace the function of an earlier case.
INT GSerial = 0;
std::string Unique(const char* Base) { return Base + std::to_string(GSerial++); }
} // namespace

// Each case builds a small function that returns one cast of one constant, then runs it and reads
// the result back as an INT.
TEST(ScriptInstructions, ConversionsGiveTheirExactResults)
{
    // Byte results keep the low eight bits: 257.9 is cut to 257 and leaves 1, and 300 leaves 300 -
    // 256 = 44. The float 2147483904 is 2^31 + 256, too large for an INT. Its expected 0 is the
    // low byte of the whole number; clamping to the largest INT first would give 255.
    struct
    {
        BYTE Cast;
        std::function<void(FScriptAssembler&)> Operand;
        INT Expected;
    } Cases[] = {
        {68, [](FScriptAssembler& A) { A.Token(EX_FloatConst).Float(-1.7f); }, -1},   // FloatToInt
        {67, [](FScriptAssembler& A) { A.Token(EX_FloatConst).Float(257.9f); }, 1},   // FloatToByte
        {67, [](FScriptAssembler& A) { A.Token(EX_FloatConst).Float(2147483904.f); }, 0},
        {61, [](FScriptAssembler& A) { A.IntConst(300); }, 44},                        // IntToByte
        {75, [](FScriptAssembler& A) { A.Token(EX_StringConst).Str("1"); }, 1},        // StringToBool
        {75, [](FScriptAssembler& A) { A.Token(EX_StringConst).Str("word"); }, 0},
        {75, [](FScriptAssembler& A) { A.Token(EX_StringConst).Str("FALSE"); }, 0},
        {75, [](FScriptAssembler& A) { A.Token(EX_StringConst).Str("tRuE"); }, 1},
        {74, [](FScriptAssembler& A) { A.Token(EX_UnicodeStringConst).UStr("123"); }, 123},
        {72, [](FScriptAssembler& A) { A.Token(EX_NameConst).Name(FName(NAME_None)); }, 0},
    };
    UScriptTestObj* Obj = NewTestObject();
    for (const auto& C : Cases)
    {
        UFunction* F = NewFunction(TestClass(), Unique("Convert").c_str());
        // The return property has to exist before FinishFunction, which links the properties. Its
        // Offset, used below to find the result, means nothing until then.
        UIntProperty* Ret = AddParm<UIntProperty>(F, "ReturnValue", PF_ReturnParm);
        FScriptAssembler A;
        // The order of the calls is the order in the bytecode: return, cast token, cast number,
        // then the operand that the cast evaluates.
        A.Return().Token(EX_PrimitiveCast).Byte(C.Cast);
        C.Operand(A);
        FinishFunction(F, A);
        std::vector<BYTE> Block(F->ParameterSize, 0);
        Obj->ProcessEvent(F, Block.data());
        EXPECT_EQ(*(INT*)(Block.data() + Ret->Offset), C.Expected) << "conversion " << (INT)C.Cast;
    }
}

TEST(ScriptInstructions, ConversionsToText)
{
    // Names and objects give a fixed text whatever their value. Rotation parts are cut to 16 bits
    // before printing, so -1 becomes 65535 and 65536 becomes 0.
    struct
    {
        BYTE Cast;
        std::function<void(FScriptAssembler&)> Operand;
        const char* Expected;
    } Cases[] = {
        {87, [](FScriptAssembler& A) { A.Token(EX_NameConst).Name(FName("Anything")); }, "NameToStringBlocked"},
        {86, [](FScriptAssembler& A) { A.Token(EX_Self); }, "ObjectToStringBlocked"},
        {85, [](FScriptAssembler& A) { A.Token(EX_FloatConst).Float(1.5f); }, "1.50"},
        {84, [](FScriptAssembler& A) { A.Token(EX_True); }, "True"},
        {89, [](FScriptAssembler& A) { A.Token(EX_RotationConst).Int(-1).Int(65536).Int(5); }, "65535,0,5"},
    };
    UScriptTestObj* Obj = NewTestObject();
    for (const auto& C : Cases)
    {
        UFunction* F = NewFunction(TestClass(), Unique("ConvertText").c_str());
        UStrProperty* Ret = AddParm<UStrProperty>(F, "ReturnValue", PF_ReturnParm);
        FScriptAssembler A;
        A.Return().Token(EX_PrimitiveCast).Byte(C.Cast);
        C.Operand(A);
        FinishFunction(F, A);
        // The zeroed bytes stand for an empty FString, so the return value can be assigned over
        // them. The alignment lets the block be read as an FString in place.
        alignas(16) BYTE Block[64] = {};
        Obj->ProcessEvent(F, Block);
        FString* Text = (FString*)(Block + Ret->Offset);
        EXPECT_STREQ(**Text, C.Expected);
        // The block is raw bytes, so no destructor runs by itself. The string is ended by hand,
        // after its last use, to release its text.
        Text->~FString();
    }
}

TEST(ScriptInstructions, DynamicArrayEdits)
{
    enum EOp
    {
        Insert,
        Remove,
        Assign
    };
    // Every case starts from 10, 11, 12, 13. Remove 5 at 2 takes only the two elements there are,
    // and a negative index counts as 0. Insert at 9 appends at the end. Assign at 5 grows the
    // array to six elements and leaves a zero at index 4.
    struct
    {
        EOp Op;
        // For Assign, Count holds the value to store and not a number of elements.
        INT Index, Count;
        std::vector<INT> Expected;
    } Cases[] = {
        {Remove, 2, 5, {10, 11}},
        {Remove, 1, 1, {10, 12, 13}},
        {Remove, -1, 2, {12, 13}},
        {Remove, 0, -1, {10, 11, 12, 13}},
        {Insert, -3, 1, {0, 10, 11, 12, 13}},
        {Insert, 9, 1, {10, 11, 12, 13, 0}},
        {Insert, 1, 2, {10, 0, 0, 11, 12, 13}},
        {Assign, 5, 7, {10, 11, 12, 13, 0, 7}},
        // An index the heap could never hold: a script error, no change.
        {Assign, 0x7FFFFFF0, 7, {10, 11, 12, 13}},
        {Assign, -1, 7, {10, 11, 12, 13}},
    };
    UScriptTestObj* Obj = NewTestObject();
    for (const auto& C : Cases)
    {
        UFunction* F = NewFunction(TestClass(), Unique("EditArray").c_str());
        UArrayProperty* Arr = AddParm<UArrayProperty>(F, "Arr");
        // The element property must be in place before FinishFunction links the array.
        Arr->Inner = MakeInner<UIntProperty>(Arr, "Element");
        FScriptAssembler A;
        // The operand order differs: an element access takes the index before the array, while
        // insert and remove take the array first, then index and count.
        if (C.Op == Assign)
            A.Let().Token(EX_DynArrayElement).IntConst(C.Index).Local(Arr).IntConst(C.Count);
        else
            A.Token(C.Op == Insert ? EX_DynArrayInsert : EX_DynArrayRemove).Local(Arr).IntConst(C.Index).IntConst(C.Count);
        A.Return().Nothing();
        FinishFunction(F, A);

        TArray<INT> Values;
        for (INT V : {10, 11, 12, 13})
            Values.AddItem(V);
        // The array is the only parameter, so the TArray itself serves as the parameter block.
        // Were the sizes different, the call would work on memory that does not match the object,
        // hence the stop here.
        ASSERT_EQ(F->ParameterSize, (INT)sizeof(Values));
        Obj->ProcessEvent(F, &Values);
        std::vector<INT> Got(Values.GetTypedData(), Values.GetTypedData() + Values.Num());
        EXPECT_EQ(Got, C.Expected) << "op " << C.Op << " at " << C.Index << " count " << C.Count;
    }
}

TEST(ScriptInstructions, AssignmentThroughNoneStillEvaluatesTheValue)
{
    UFunction* F = NewFunction(TestClass(), "LetThroughNone");
    UIntProperty* Counter = AddParm<UIntProperty>(F, "Counter");
    // Target is not added to the function's own properties, so linking does not place it. Its
    // offset and size are set by hand to describe the Value member of the test class.
    UIntProperty* Target = MakeInner<UIntProperty>(Counter, "Target");
    Target->Offset = STRUCT_OFFSET(UScriptTestObj, Value);
    Target->ElementSize = 4;
    FScriptAssembler A;
    // None.Target = ++Counter;
    A.Let().Token(EX_Context).Token(EX_NoObject).Word(5).Byte(4).Instance(Target);
    A.Native(TEST_NATIVE_PREINCR).Local(Counter).EndParms();
    A.Return().Nothing();
    FinishFunction(F, A);
    INT Block[4] = {};
    NewTestObject()->ProcessEvent(F, Block);
    // The assignment has no object to write to, yet the increment on its right side must run
    // exactly once and take Counter from 0 to 1.
    EXPECT_EQ(Block[0], 1);
}

TEST(ScriptInstructions, StructMembersAndStructComparison)
{
    UStruct* Pair = MakeStruct("ScriptPair");
    UIntProperty* X = AddProp<UIntProperty>(Pair, "X");
    UStrProperty* Label = AddProp<UStrProperty>(Pair, "Label");
    // The members get their offsets here, so both must have been added before.
    LinkStruct(Pair);
    struct
    {
        INT BX;
        const char* BLabel;
        DWORD Equal;
    } Cases[] = {{5, "same", 1}, {6, "same", 0}, {5, "SAME", 1}, {5, "other", 0}};
    UScriptTestObj* Obj = NewTestObject();
    for (const auto& C : Cases)
    {
        UFunction* F = NewFunction(TestClass(), Unique("ComparePairs").c_str());
        UIntProperty* Eq = AddParm<UIntProperty>(F, "Eq", PF_OutParm);
        UIntProperty* Ne = AddParm<UIntProperty>(F, "Ne", PF_OutParm);
        UIntProperty* ReadBack = AddParm<UIntProperty>(F, "ReadBack", PF_OutParm);
        // A and B are added without the parameter flag, which makes them locals. Block holds only
        // Eq, Ne and ReadBack, in that order, and B's number has to be copied out through
        // ReadBack.
        UStructProperty* A = AddProp<UStructProperty>(F, "A");
        UStructProperty* B = AddProp<UStructProperty>(F, "B");
        A->Struct = Pair;
        B->Struct = Pair;
        FScriptAssembler Asm;
        Asm.Let().Token(EX_StructMember).Object(X).Local(A).IntConst(5);
        Asm.Let().Token(EX_StructMember).Object(Label).Local(A).Token(EX_StringConst).Str("same");
        Asm.Let().Token(EX_StructMember).Object(X).Local(B).IntConst(C.BX);
        Asm.Let().Token(EX_StructMember).Object(Label).Local(B).Token(EX_StringConst).Str(C.BLabel);
        Asm.Let().Local(Eq).Token(EX_StructCmpEq).Object(Pair).Local(A).Local(B);
        Asm.Let().Local(Ne).Token(EX_StructCmpNe).Object(Pair).Local(A).Local(B);
        Asm.Let().Local(ReadBack).Token(EX_StructMember).Object(X).Local(B);
        Asm.Return().Nothing();
        FinishFunction(F, Asm);
        INT Block[4] = {};
        Obj->ProcessEvent(F, Block);
        EXPECT_EQ((DWORD)Block[0], C.Equal) << C.BX << " " << C.BLabel;
        // The two comparisons must be exact opposites. The "SAME" case counts as equal, since
        // strings in structs compare without regard to case.
        EXPECT_EQ((DWORD)Block[1], !C.Equal);
        EXPECT_EQ(Block[2], C.BX);
    }
}
