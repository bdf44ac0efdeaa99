// Natives on any object: class and state queries, probe masks, state
// changes, construction, lookup, localised and property texts, and the
// registration of every native.
#include "NativeTestSupport.h"
#include "core/FConfigCache.h"
#include "core/XnCommandlet.h"
#include "tests/fixtures/FakeConfig.h"

namespace
{
UClass* TestClass() { return UNativeTestObj::StaticClass(); }

// The code holds only the native's number, one name constant and the end token. The object the
// native runs on is not part of it but comes from the Context argument of Eval.
FScriptAssembler NameArg(INT Native, const char* Name)
{
    FScriptAssembler A;
    A.Native(Native).Token(EX_NameConst).Name(FName(Name)).EndParms();
    return A;
}

// Enters a state in the class's fields and function hash.
UState* AddState(const char* Name, UState* Super, QWORD ProbeMask, QWORD IgnoreMask)
{
    ForgetScriptField(TestClass(), FName(Name));
    UState* S = (UState*)UObject::StaticConstructObject(UState::StaticClass(), TestClass(), FName(Name));
    S->SuperField = Super;
    S->ProbeMask = ProbeMask;
    S->IgnoreMask = IgnoreMask;
    // Code: Stop at "Begin" (0) and at "Run" (1), then the label table.
    FScriptAssembler A;
    // The two stops sit at different offsets so that CodeOffsetOf can tell which label a state
    // change landed on.
    A.Token(EX_Stop).Token(EX_Stop);
    // Taken before LabelTable appends anything. The two stops are one byte each, so Here() is 2
    // and the stored offset is 3, one past the place where LabelTable starts to write.
    S->LabelTableOffset = (_WORD)(A.Here() + 1);
    A.LabelTable({{FName(NAME_Begin), 0}, {FName("Run"), 1}});
    A.WriteTo(S);
    AddScriptField(TestClass(), S);
    return S;
}

// Walking has code for probes 301 and 302 and ignores 302; Sprinting
// extends it.
struct FStates
{
    // Bit n stands for probe 300 + n, so 0x6 is probes 301 and 302. IgnoreMask is inverted: a
    // cleared bit is an ignored probe, here bit 2. The two combine to 0x6 & ~0x4 = 0x2, which
    // leaves only 301 active.
    UState* Walking = AddState("Walking", nullptr, 0x6, ~(QWORD)0x4);
    // Uses Walking as its super state, so it must stay declared after it: members are initialised
    // in the order of declaration.
    UState* Sprinting = AddState("Sprinting", Walking, 0x6, ~(QWORD)0x4);
};
FStates& States()
{
    // Built on the first call and then kept, so the pointers in it stay the ones entered in the
    // class. A test must call States() before it goes to one of these states by name.
    static FStates S;
    return S;
}

UNativeTestObj* NewObject(UObject* Outer = nullptr, const char* Name = nullptr)
{
    TestObject(); // gives the class its script properties
    UNativeTestObj* O = (UNativeTestObj*)UObject::StaticConstructObject(
        TestClass(), Outer ? Outer : (UObject*)UObject::GetTransientPackage(), Name ? FName(Name) : FName(NAME_None));
    // Gives the object its state frame. Construction alone leaves it without one, and both
    // GotoState and CodeOffsetOf need it.
    O->InitExecution();
    return O;
}

// Measures how far the frame's code pointer is into the script of its node, or gives -1 when there
// is no code to run. The frame itself is not checked, so the object must come from NewObject.
INT CodeOffsetOf(UObject* O)
{
    FStateFrame* F = O->GetStateFrame();
    return F->Code ? (INT)(F->Code - F->Node->Script.GetTypedData()) : -1;
}
} // namespace

TEST(ObjectNatives, ClassQueries)
{
    UObject* Child = UObject::StaticConstructObject(UNativeTestChild::StaticClass());
    struct
    {
        const char* Name;
        DWORD Expected;
    } IsA[] = {{"NativeTestChild", 1}, {"NativeTestObj", 1}, {"Object", 1}, {"Class", 0}};
    // The native gets a class name and compares it along the superclasses of the object's class.
    // "Class" gives 0 because the object is an instance and not itself a class.
    for (const auto& C : IsA)
        EXPECT_EQ(Eval<DWORD>(NameArg(303, C.Name), nullptr, Child), C.Expected) << C.Name;

    struct
    {
        UClass* Tested;
        UClass* Parent;
        DWORD Expected;
    } ChildOf[] = {
        {UNativeTestChild::StaticClass(), TestClass(), 1},
        {TestClass(), TestClass(), 1},
        {TestClass(), UNativeTestChild::StaticClass(), 0},
        {nullptr, TestClass(), 0},
        {TestClass(), nullptr, 0},
    };
    // The tested class goes first and the supposed parent second. A class counts as a child of
    // itself, and a null on either side gives 0.
    for (const auto& C : ChildOf)
    {
        FScriptAssembler A;
        A.Native(258).Token(EX_ObjectConst).Object(C.Tested).Token(EX_ObjectConst).Object(C.Parent).EndParms();
        EXPECT_EQ(Eval<DWORD>(A), C.Expected);
    }

    // GetEnum answers None outside the values.
    UEnum* Enum = (UEnum*)UObject::StaticConstructObject(UEnum::StaticClass(), TestClass(), FName("NativeTestEnum"));
    // The values get indexes 0 to 2, so 3 is the first index past the end and -1 the last before
    // the start.
    for (const char* Value : {"NTE_A", "NTE_B", "NTE_C"})
        Enum->Names.AddItem(FName(Value));
    struct
    {
        UObject* Object;
        INT Index;
        const char* Expected;
    } Enums[] = {{Enum, 1, "NTE_B"}, {Enum, -1, "None"}, {Enum, 3, "None"}, {TestClass(), 0, "None"}};
    // The last row passes a class where an enum is expected, which must also answer None.
    for (const auto& C : Enums)
    {
        FScriptAssembler A;
        A.Token(EX_ObjectConst).Object(C.Object).IntConst(C.Index).EndParms();
        // The handler is looked up by name and run directly, so the code starts with the arguments
        // and has no native number in front.
        EXPECT_STREQ(*Eval<FName>(A, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecGetEnum")), C.Expected);
    }
}

TEST(ObjectNatives, StatesProbesAndGotoState)
{
    FStates& S = States();
    UNativeTestObj* O = NewObject();
    FScriptAssembler StateName;
    StateName.Native(284).EndParms();
    // Before any GotoState the class itself is the state node, so the state name is the name of
    // the class.
    EXPECT_STREQ(*Eval<FName>(StateName, nullptr, O), "NativeTestObj");

    std::vector<std::string> Warnings;
    // A null State or Label leaves that argument out of the call altogether, which is not the same
    // as passing the name None. The exact comparisons of Warnings further down rely on each run
    // replacing the list instead of adding to it.
    auto Goto = [&](const char* State, const char* Label) {
        FScriptAssembler A;
        A.Native(113);
        if (State)
            A.Token(EX_NameConst).Name(FName(State));
        if (Label)
            A.Token(EX_NameConst).Name(FName(Label));
        A.EndParms();
        Eval<INT>(A, nullptr, O, &Warnings);
    };
    Goto("Walking", nullptr);
    EXPECT_EQ(O->GetStateFrame()->StateNode, S.Walking);
    EXPECT_EQ(CodeOffsetOf(O), 0);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(O->GetStateFrame()->ProbeMask, (QWORD)0x2);

    // Probe masks: only probes with code that the state does not ignore.
    Eval<INT>(NameArg(118, *FName((EName)301)), nullptr, O);
    EXPECT_EQ(O->GetStateFrame()->ProbeMask, (QWORD)0);
    // Only 301 comes back: 302 is ignored by the state, and 303 is bit 3, which is not in its
    // ProbeMask of 0x6.
    for (INT Probe : {301, 302, 303})
        Eval<INT>(NameArg(117, *FName((EName)Probe)), nullptr, O);
    EXPECT_EQ(O->GetStateFrame()->ProbeMask, (QWORD)0x2);
    // The mask has 64 bits, for probes 300 to 363. These two names lie just outside either end,
    // and neither may change the mask.
    for (INT Bad : {299, 364})
    {
        Eval<INT>(NameArg(117, *FName((EName)Bad)), nullptr, O, &Warnings);
        EXPECT_EQ(Warnings, std::vector<std::string>{std::string("Enable: '") + *FName((EName)Bad) +
                                                     "' is not a probe function"});
    }
    EXPECT_EQ(O->GetStateFrame()->ProbeMask, (QWORD)0x2);

    // The current state again: back to a label, no state change (the probe
    // mask is not rebuilt).
    Eval<INT>(NameArg(118, *FName((EName)301)), nullptr, O);
    Goto(nullptr, nullptr);
    EXPECT_EQ(O->GetStateFrame()->StateNode, S.Walking);
    EXPECT_EQ(CodeOffsetOf(O), 0);
    Goto("Walking", "Run");
    EXPECT_EQ(CodeOffsetOf(O), 1);
    // Probe 301 was disabled before these calls so that a rebuild would show: it would bring the
    // mask back to 0x2.
    EXPECT_EQ(O->GetStateFrame()->ProbeMask, (QWORD)0);
    EXPECT_TRUE(Warnings.empty());
    Goto("Walking", "Nowhere");
    EXPECT_EQ(Warnings, std::vector<std::string>{"GotoState (Walking Nowhere): Label not found"});

    // Sprinting extends Walking, so the query for Walking is true by inheritance while the state
    // name is still the object's own state, Sprinting.
    Goto("Sprinting", nullptr);
    FScriptAssembler InWalking = NameArg(281, "Walking");
    EXPECT_EQ(Eval<DWORD>(InWalking, nullptr, O), 1u);
    EXPECT_STREQ(*Eval<FName>(StateName, nullptr, O), "Sprinting");

    Goto("NoSuchState", nullptr);
    EXPECT_EQ(Warnings, std::vector<std::string>{"GotoState (NoSuchState None): State not found"});
    // Both names lead back to the class as the state node, without a warning. Walking is entered
    // first on each pass so that there is a state to leave.
    for (const char* Quiet : {"Auto", "None"})
    {
        Goto("Walking", nullptr);
        Goto(Quiet, nullptr);
        EXPECT_TRUE(Warnings.empty()) << Quiet;
        EXPECT_EQ(O->GetStateFrame()->StateNode, TestClass()) << Quiet;
    }

    // Without a state frame: no state, and Enable warns.
    UObject* Plain = UObject::StaticConstructObject(TestClass());
    EXPECT_STREQ(*Eval<FName>(StateName, nullptr, Plain), "None");
    Eval<INT>(NameArg(117, *FName((EName)301)), nullptr, Plain, &Warnings);
    EXPECT_EQ(Warnings.size(), 1u);
}

TEST(ObjectNatives, NewConstructsWithAllowedFlagsInTheRightOuter)
{
    UNativeTestObj* Owner = NewObject();
    // The operands of EX_New follow in a fixed order: outer, name, flags, class. The outer is
    // written as EX_Nothing, so the object that runs the code decides where the new one goes.
    auto New = [](INT Flags, const char* Name, UClass* Class, UObject* Context, std::vector<std::string>& Warnings) {
        FScriptAssembler A;
        A.Token(EX_New).Token(EX_Nothing);
        StrConst(A, Name).IntConst(Flags).Token(EX_ObjectConst).Object(Class);
        return Eval<UObject*>(A, nullptr, Context, &Warnings);
    };
    std::vector<std::string> Warnings;
    // A refused flag does not stop the construction: the object is made without it and the warning
    // names the flag.
    UObject* Made = New(0x2, "Made", TestClass(), Owner, Warnings);
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Warnings, std::vector<std::string>{"new: Flags 00000002 not allowed"});
    EXPECT_FALSE(Made->GetFlags() & 0x2);
    EXPECT_STREQ(Made->GetName(), "Made");
    EXPECT_EQ(Made->GetOuter(), Owner);

    UObject* Kept = New(0x1, "", TestClass(), Owner, Warnings);
    ASSERT_NE(Kept, nullptr);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_TRUE(Kept->GetFlags() & 0x1);

    // Run on the class defaults (not in the object table): the transient
    // package.
    UObject* Defaults = TestClass()->GetDefaultObject();
    ASSERT_EQ(Defaults->GetIndex(), INDEX_NONE);
    UObject* Loose = New(0, "", TestClass(), Defaults, Warnings);
    ASSERT_NE(Loose, nullptr);
    EXPECT_EQ(Loose->GetOuter(), UObject::GetTransientPackage());

    EXPECT_EQ(New(0, "NoClass", nullptr, Owner, Warnings), nullptr);
    EXPECT_EQ(Warnings, std::vector<std::string>{"Empty class for object NoClass"});
}

TEST(ObjectNatives, FindClearOuterAndLanguage)
{
    UNativeTestObj* Found = NewObject(nullptr, "Findable");
    struct
    {
        const char* Path;
        UObject* Expected;
    } Cases[] = {{"Transient.Findable", Found}, {"Findable", nullptr}, {"Transient.Nothing", nullptr}};
    // Only the full path finds the object. Its bare name gives null although the object exists in
    // the transient package.
    for (const auto& C : Cases)
    {
        FScriptAssembler A;
        StrConst(A, C.Path).Token(EX_ObjectConst).Object(TestClass()).EndParms();
        EXPECT_EQ(Eval<UObject*>(A, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecFindObject")), C.Expected)
            << C.Path;
    }

    // Remembered before the outer is cleared, to show that the object keeps its place in the
    // object table. With no outer its path shrinks to its bare name.
    const INT Index = Found->GetIndex();
    FScriptAssembler Clear;
    Clear.Native(1850).EndParms();
    Eval<INT>(Clear, nullptr, Found);
    EXPECT_EQ(Found->GetOuter(), nullptr);
    EXPECT_EQ(Found->GetIndex(), Index);
    EXPECT_STREQ(Found->GetPathName(), "Findable");
    delete Found; // a later test finds nothing by that name

    // 3552 is written 0x6D 0xE0.
    FScriptAssembler Language;
    // Native numbers above one byte take two: 0x60 plus the high part, then the low byte. 3552 is
    // 0xDE0, so 0x60 + 0xD = 0x6D, then 0xE0.
    Language.Byte(0x6D).Byte(0xE0).EndParms();
    EXPECT_STREQ(*Eval<FString>(Language), "int");
}

TEST(ObjectNatives, DynamicLoadObjectYieldsNoneWhenNothingLoads)
{
    struct
    {
        const char* Path;
        UClass* Class;
        BYTE MayFail;
    } Cases[] = {
        {"NoSuchPackage.Thing", TestClass(), EX_False},
        {"NoSuchPackage.Thing", TestClass(), EX_True},
        {"Transient.Thing", nullptr, EX_True}, // no class: nothing to load as
        {"Thing", nullptr, EX_False},
    };
    for (const auto& C : Cases)
    {
        FScriptAssembler A;
        StrConst(A, C.Path).Token(EX_ObjectConst).Object(C.Class).Token(C.MayFail).EndParms();
        EXPECT_EQ(Eval<UObject*>(A, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecDynamicLoadObject")),
                  nullptr)
            << C.Path;
    }
}

TEST(ObjectNatives, LocalizeJoinsNumberedLinesUpToTheFirstMissingOne)
{
    FFakeConfig Config;
    // The lines of a text are K, K1, K2 and so on. K2 is left out, so the joining ends after K1
    // and "four" under K3 must not appear.
    Config.Set("Pkg.int", "Sec", "K", "one");
    Config.Set("Pkg.int", "Sec", "K1", "two");
    Config.Set("Pkg.int", "Sec", "K3", "four");
    FConfigCache* Saved = GConfig;
    // Config is local, so GConfig must be put back before the function returns. The checks in
    // between are EXPECT and not ASSERT, because a failed ASSERT would return early and leave
    // GConfig pointing at a destroyed object.
    GConfig = &Config;
    struct
    {
        const char* Key;
        DWORD Optional, MultiLine;
        const char* Expected;
    } Cases[] = {
        {"K", 0, 1, "onetwo"},
        {"K", 0, 0, "one"},
        {"Missing", 0, 0, "<?int?Pkg.Sec.Missing?>"},
        {"Missing", 1, 0, ""},
        {"Missing", 0, 1, "<?int?Pkg.Sec.Missing?>"},
    };
    for (const auto& C : Cases)
    {
        FScriptAssembler A;
        // The innermost call writes first, so the arguments come out as section, key, package.
        StrConst(StrConst(StrConst(A, "Sec"), C.Key), "Pkg");
        A.Token(C.Optional ? EX_True : EX_False).Token(C.MultiLine ? EX_True : EX_False).EndParms();
        EXPECT_STREQ(*Eval<FString>(A, nullptr, nullptr, nullptr, NamedHandler("intUObjectexecLocalize")),
                     C.Expected)
            << C.Key;
    }
    GConfig = Saved;
}

TEST(ObjectNatives, LoadConfigReadsTheClassFileOrTheOneNamed)
{
    UClass* Class = UNativeConfigObj::StaticClass();
    UIntProperty* Rate = AddProp<UIntProperty>(Class, "Rate");
    // Ties the script property to the C++ member of the same name, so that a value loaded through
    // the property can be read as O->Rate.
    Rate->Offset = STRUCT_OFFSET(UNativeConfigObj, Rate);
    Rate->ElementSize = 4;
    Rate->PropertyFlags |= PF_Config;
    FFakeConfig Config;
    // Both files use the same section, the path of the class, and differ only in the value. The
    // result therefore tells which file was read: 5 for the class's own, 9 for the one named in
    // the call.
    Config.Set("NativeConf", "NativeTest.NativeConfigObj", "Rate", "5");
    Config.Set("Custom", "NativeTest.NativeConfigObj", "Rate", "9");
    FConfigCache* Saved = GConfig;
    GConfig = &Config;
    UNativeConfigObj* O = (UNativeConfigObj*)UObject::StaticConstructObject(Class);
    FScriptAssembler Own;
    Own.Native(1010).EndParms();
    Eval<INT>(Own, nullptr, O);
    EXPECT_EQ(O->Rate, 5);
    FScriptAssembler Named;
    StrConst(Named.Native(1010), "Custom").EndParms();
    Eval<INT>(Named, nullptr, O);
    EXPECT_EQ(O->Rate, 9);
    GConfig = Saved;
}

TEST(ObjectNatives, PropertyTexts)
{
    UNativeTestObj* O = NewObject();
    // Set from C++ because the native must refuse to write this property: the 9 sent below leaves
    // the 7 in place, while reading it still works.
    O->Limit = 7;
    auto Set = [&](const char* Name, const char* Value) {
        FScriptAssembler A;
        StrConst(StrConst(A, Name), Value).EndParms();
        Eval<INT>(A, nullptr, O, nullptr, NamedHandler("intUObjectexecSetPropertyText"));
    };
    auto Get = [&](const char* Name) {
        FScriptAssembler A;
        StrConst(A, Name).EndParms();
        return std::string(*Eval<FString>(A, nullptr, O, nullptr, NamedHandler("intUObjectexecGetPropertyText")));
    };
    Set("Speed", "42");
    EXPECT_EQ(O->Speed, 42);
    // Asked for in lower case although the property was set as "Speed": the lookup ignores case.
    EXPECT_EQ(Get("speed"), "42");
    Set("Limit", "9");
    EXPECT_EQ(O->Limit, 7);
    EXPECT_EQ(Get("Limit"), "7");
    EXPECT_EQ(Get("NoSuchPropertyName"), "");
    // Values longer than a fixed 1024-character buffer come back whole.
    O->Title = std::string(3000, 'x').c_str();
    EXPECT_NE(Get("Title").find(std::string(3000, 'x')), std::string::npos);
}

TEST(ObjectNatives, EveryNativeIsRegisteredAsItsTableSays)
{
    const Native Undefined = GNatives[3]; // a token number nobody registers
    for (INT Number : {112, 129, 145, 196, 203, 238, 258, 275, 303, 320, 536, 543, 1010, 1227, 1228, 1850, 1851, 1852,
                       1853, 1856, 2718, 3552})
        EXPECT_NE(GNatives[Number], Undefined) << Number;
    for (INT Number : {197, 228, 233, 253, 256, 1000, 4000})
        EXPECT_EQ(GNatives[Number], Undefined) << Number;
    EXPECT_EQ(FatalMessage([] { CheckNativeDuplicates(); }), "");

    INT Named = 0;
    // The table ends with an entry whose name is null. The expected count has to change whenever
    // an entry is added or removed.
    for (const FNativeEntry* Entry = GCoreUObjectNatives; Entry->Name; Entry++)
        Named++;
    EXPECT_EQ(Named, 264);
    // The lookup returns the address of a handler variable, not the handler, so it is dereferenced
    // before the comparison with the numbered table.
    EXPECT_EQ(*FindCoreUObjectNative("intUObjectexecIsA"), GNatives[303]);
    EXPECT_NE(FindCoreUObjectNative("intUObjectexecLocalize"), nullptr);
    // The last name differs from the one found above only in the case of one letter, so this
    // lookup must respect case.
    for (const char* NumberOnly : {"intUObjectexecRemoveInvalidChars", "intUObjectexecGetLanguage",
                                   "intUObjectexecClock", "intUObjectexecisA"})
        EXPECT_EQ(FindCoreUObjectNative(NumberOnly), nullptr) << NumberOnly;

    // The commandlet's Main is found by name only, and runs Main.
    Native* Main = FindCoreUCommandletNative("intUCommandletexecMain");
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(UObject::GetTransientPackage()->GetDllExport("intUCommandletexecMain", 0), (void*)Main);
    EXPECT_EQ(FindCoreUObjectNative("intUCommandletexecMain"), nullptr);
    UObject* Commandlet = UCommandlet::StaticClass()->GetDefaultObject();
    FScriptAssembler Parms;
    StrConst(Parms, "-x").EndParms();
    // Searching backwards from position 0 can match only at the start, so the result 0 means that
    // the message begins with this text. Reaching that message shows that the handler ran and
    // looked for a function called Main.
    EXPECT_EQ(FatalMessage([&] { Eval<INT>(Parms, nullptr, Commandlet, nullptr, *Main); }).rfind("Failed to find function Main", 0),
              0u);
}
