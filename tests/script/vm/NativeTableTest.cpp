// Native registration, duplicates and lookup by name.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
// The tests below only register this function and never call it.
void Marker(UObject*, FFrame&, void* Result) { *(INT*)Result = 77; }

// Puts the tables back as they were after a test that spoils them.
struct FTableGuard
{
    // The entries are saved on construction, so a guard must exist before the first registration.
    // Its destructor also clears the duplicate records, which would otherwise make each later
    // check fail.
    Native Saved0 = GNatives[0];
    Native Saved4000 = GNatives[4000];
    ~FTableGuard()
    {
        GNatives[0] = Saved0;
        GNatives[4000] = Saved4000;
        GNativeDuplicate = 0;
        GNativeDuplicateZero = 0;
        GCastDuplicate = 0;
        GCastDuplicateZero = 0;
    }
};
} // namespace

TEST(NativeTables, DuplicatesAndOutOfRangeNumbersAreFatalAtTheNextCheck)
{
    // The highest valid number is 4095, so 4096 is reported. Number 0 is reported after a single
    // registration, while -1 is ignored and leaves no record.
    struct
    {
        std::vector<INT> Numbers;
        const char* Expected;
    } Cases[] = {
        {{4000, 4000}, "Duplicate native registered: 4000"},
        {{4096}, "Duplicate native registered: 4096"},
        {{0}, "Duplicate native registered: 0"},
        {{-1, 4000}, ""},
    };
    for (const auto& C : Cases)
    {
        FTableGuard Guard;
        for (INT N : C.Numbers)
            GRegisterNative(N, &Marker);
        EXPECT_EQ(FatalMessage([] { CheckNativeDuplicates(); }), C.Expected);
    }
    {
        FTableGuard Guard;
        GRegisterCast(255, &Marker);
        EXPECT_EQ(FatalMessage([] { CheckNativeDuplicates(); }), "Duplicate cast registered: 255");
    }
    // With the guards gone, no record of a duplicate may remain.
    EXPECT_EQ(FatalMessage([] { CheckNativeDuplicates(); }), "");
}

TEST(NativeTables, NumberedAndNamedBinding)
{
    // A numbered native binds to its table entry; 0x6F 0xFF reaches 4095.
    UFunction* F = NewFunction(UScriptTestObj::StaticClass(), "Highest");
    F->FunctionFlags |= FUNC_Native;
    F->NativeIndex = TEST_NATIVE_HIGHEST;
    // Bind reads the native flag and the number, so both are set first.
    F->Bind();
    EXPECT_EQ(F->NativeHandler, GNatives[4095]);

    UFunction* G = NewFunction(UScriptTestObj::StaticClass(), "CallsHighest");
    UIntProperty* Ret = AddParm<UIntProperty>(G, "ReturnValue", PF_ReturnParm);
    FScriptAssembler A;
    // The low four bits of 0x6F are the high part of the number: 15 * 256 + 255 = 4095.
    A.Return().Byte(0x6F).Byte(0xFF).EndParms();
    FinishFunction(G, A);
    INT Block[4] = {};
    NewTestObject()->ProcessEvent(G, Block);
    EXPECT_EQ(Block[Ret->Offset / 4], 4095);

    // Names are matched with case.
    EXPECT_NE(FindCoreUObjectNative("intUObjectexecFloatToInt"), nullptr);
    EXPECT_EQ(FindCoreUObjectNative("intUObjectexecfloatToInt"), nullptr);
    EXPECT_EQ(UObject::GetTransientPackage()->GetDllExport("intUObjectexecLet", 0),
              (void*)FindCoreUObjectNative("intUObjectexecLet"));
    EXPECT_EQ(FindCoreUObjectNative("intUObjectexecDebugInfo"), nullptr);
}
