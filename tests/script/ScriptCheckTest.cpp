// Loaded script is checked before anything runs it: code the compiler would
// write loads and runs; hostile code fails the load naming the function and
// the offset; loops in loaded field chains fail the load instead of hanging.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>

#include "PackageTestSupport.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptPackage.h"

namespace
{
// The core's natives the code calls, by their script numbers.
enum
{
    N_Concat = 112,
    N_AndAnd = 130,
    N_Add = 146,
    N_Less = 150,
    N_AddEqual = 161,
    N_PreIncrement = 163,
};

// Records what is written to it, for the warnings of a failed load.
class FWarnRecorder : public FFeedbackContext
{
public:
    std::string Text;
    void Serialize(const char* V, EName) override { Text += std::string(V) + "\n"; }
    int YesNof(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, int) override {}
    void EndSlowTask() override {}
    int StatusUpdatef(int, int, const char*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
};

class ScriptCheckTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FTestPackage Empty;
        Empty.Name("None");
        WriteTestFile("Core.u", Empty.Build());
        // As the core package declares them.
        {
            FNativeDeclaration D(N_Concat, "Concat_StringString");
            D.Parm<UStrProperty>();
            D.Parm<UStrProperty>();
            D.Returns<UStrProperty>();
            D.Done();
        }
        {
            FNativeDeclaration D(N_AndAnd, "AndAnd_BoolBool");
            D.Parm<UBoolProperty>();
            D.Parm<UBoolProperty>();
            D.Returns<UBoolProperty>();
            D.Done();
        }
        for (auto [Number, Name] : {std::pair{N_Add, "Add_IntInt"}, std::pair{N_Less, "Less_IntInt"}})
        {
            FNativeDeclaration D(Number, Name);
            D.Parm<UIntProperty>();
            D.Parm<UIntProperty>();
            if (Number == N_Less)
                D.Returns<UBoolProperty>();
            else
                D.Returns<UIntProperty>();
            D.Done();
        }
        {
            FNativeDeclaration D(N_AddEqual, "AddEqual_IntInt");
            D.Parm<UIntProperty>(PF_OutParm);
            D.Parm<UIntProperty>();
            D.Returns<UIntProperty>();
            D.Done();
        }
        {
            FNativeDeclaration D(N_PreIncrement, "AddAdd_PreInt");
            D.Parm<UIntProperty>(PF_OutParm);
            D.Returns<UIntProperty>();
            D.Done();
        }
    }
    void SetUp() override { GIsScriptable = 1; }
    void TearDown() override
    {
        GIsScriptable = 0;
        UObject::ResetLoaders(nullptr, 0, 0);
        EXPECT_EQ(UObject::GObjBeginLoadCount, 0);
    }

    // Loads the package file Name.u into package Name; answers its class.
    static UClass* Load(const std::string& Name, const char* ClassName = "Scr")
    {
        UPackage* Pkg = UObject::CreatePackage(nullptr, Name.c_str());
        UObject::LoadPackage(Pkg, (Name + ".u").c_str(), LOAD_Throw);
        return FindObject<UClass>(Pkg, ClassName);
    }
    // The error a load ends in, fatal or thrown; "" when it succeeds.
    static std::string LoadError(const std::string& Name)
    {
        std::string Thrown;
        const std::string Fatal = FatalMessage([&] { Thrown = ThrownMessage([&] { Load(Name); }); });
        return Fatal.empty() ? Thrown : Fatal;
    }
};

// A class with a counter and a function Main(int N) returning an int, whose
// code the case writes; saved as <Name>.u.
struct FMainCase
{
    FScriptPackage P;
    UIntProperty* Total;
    UStrProperty* Text;
    UFunction* Main;
    UIntProperty* N;
    UIntProperty* I;
    UStrProperty* S;
    UArrayProperty* List;

    explicit FMainCase(const std::string& Name) : P(("Build" + Name).c_str(), "Scr")
    {
        Total = P.Var<UIntProperty>("Total");
        Text = P.Var<UStrProperty>("Text");
        Main = P.Function("Main");
        N = P.Parm<UIntProperty>(Main, "N");
        P.Parm<UIntProperty>(Main, "ReturnValue", PF_ReturnParm);
        I = P.Local<UIntProperty>(Main, "I");
        S = P.Local<UStrProperty>(Main, "S");
        List = P.Local<UArrayProperty>(Main, "List");
        List->Inner = MakeInner<UIntProperty>(List, "ListInner");
    }
};

TEST_F(ScriptCheckTest, CompiledCodeLoadsAndRuns)
{
    // Total = 0; I = 0; while (I < N) { Total += I; ++I; }
    // S = "a" $ "b"; switch (S) { case "AB": Total += 1000; }
    // if (I < 100 && I < N + 1) Total += 1;  List.Length = 3;
    // I = List.Length; Total += List.Length;  return Total;
    FMainCase C("Good");
    FScriptAssembler A;
    A.Let().Instance(C.Total).Token(EX_IntZero);
    A.Let().Local(C.I).Token(EX_IntZero);
    const INT Loop = A.Here();
    A.Token(EX_JumpIfNot);
    const INT Exit = A.Hole();
    A.Native(N_Less).Local(C.I).Local(C.N).EndParms();
    A.Native(N_AddEqual).Instance(C.Total).Local(C.I).EndParms();
    A.Native(N_PreIncrement).Local(C.I).EndParms();
    A.Jump(Loop);
    A.Patch(Exit, A.Here());
    // Statements whose values are dropped: an object, a bool over its bytes,
    // then a string, which must not take those bytes for a string of its own.
    A.Token(EX_Self);
    A.Native(N_Less).Local(C.I).Token(EX_IntOne).EndParms();
    A.Native(N_Concat).Token(EX_StringConst).Str("x").Token(EX_StringConst).Str("y").EndParms();
    A.Let().Local(C.S).Native(N_Concat).Token(EX_StringConst).Str("a").Token(EX_StringConst).Str("b").EndParms();
    A.Token(EX_Switch).Byte(0).Local(C.S);
    const INT FirstCase = A.Here();
    A.Token(EX_Case);
    const INT NextCase = A.Hole();
    A.Token(EX_StringConst).Str("AB");
    A.Native(N_AddEqual).Instance(C.Total).IntConst(1000).EndParms();
    A.Patch(NextCase, A.Here());
    A.Token(EX_Case).Word(0xFFFF);
    (void)FirstCase;
    A.Token(EX_JumpIfNot);
    const INT Skip = A.Hole();
    A.Native(N_AndAnd).Native(N_Less).Local(C.I).IntConst(100).EndParms();
    const INT SkipAt = A.Here();
    A.Token(EX_Skip);
    const INT SkipCount = A.Hole();
    const INT Second = A.Here();
    A.Native(N_Less).Local(C.I).Native(N_Add).Local(C.N).Token(EX_IntOne).EndParms().EndParms();
    A.Patch(SkipCount, A.Here() + 1 - Second);
    A.EndParms();
    (void)SkipAt;
    A.Native(N_AddEqual).Instance(C.Total).Token(EX_IntOne).EndParms();
    A.Patch(Skip, A.Here());
    // List.Length = 3; I = List.Length; Total += List.Length;
    A.Let().Token(EX_DynArrayLength).Local(C.List).IntConst(3);
    A.Let().Local(C.I).Token(EX_DynArrayLength).Local(C.List);
    A.Native(N_AddEqual).Instance(C.Total).Token(EX_DynArrayLength).Local(C.List).EndParms();
    A.Return().Instance(C.Total);
    A.Return().Nothing();
    C.P.Code(C.Main, A);
    ASSERT_TRUE(C.P.Save("Good.u"));

    ASSERT_EQ(LoadError("Good"), "");
    UClass* Loaded = FindObject<UClass>(UObject::CreatePackage(nullptr, "Good"), "Scr");
    ASSERT_NE(Loaded, nullptr);
    UFunction* Main = FindObject<UFunction>(Loaded, "Main");
    ASSERT_NE(Main, nullptr);
    UObject* Obj = UObject::StaticConstructObject(Loaded);
    INT Parms[2] = {10, 0};
    Obj->ProcessEvent(Main, Parms);
    EXPECT_EQ(Parms[1], 45 + 1000 + 1 + 3);
}

TEST_F(ScriptCheckTest, HostileCodeFailsTheLoadNamingFunctionAndOffset)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMainCase&, FScriptAssembler&)> Write;
        const char* Reason;
        INT Offset;
    };
    const FCase Cases[] = {
        {"NullLocal", [](FMainCase&, FScriptAssembler& A) { A.Return().Token(EX_LocalVariable).Object(nullptr); },
         "the operand is no property", 1},
        {"OnlyNothing", [](FMainCase&, FScriptAssembler& A) { A.Nothing(); }, "the code runs past its end", 0},
        {"SwitchOverString",
         [](FMainCase& C, FScriptAssembler& A) {
             A.Token(EX_Switch).Byte(4).Local(C.S).Token(EX_Case).Word(0xFFFF).Return().Nothing();
         },
         "a switch over a value it cannot compare", 0},
        {"IntoArray",
         [](FMainCase& C, FScriptAssembler& A) { A.Let().Local(C.List).IntConst(5).Return().Nothing(); },
         "the value is of the wrong kind", 6},
        {"OtherClassVariable",
         [](FMainCase& C, FScriptAssembler& A) {
             FScriptPackage Far(C.P.Pkg, "Far");
             UIntProperty* Distant = Far.Var<UIntProperty>("Distant", 16000);
             Far.Link();
             A.Return().Instance(Distant);
         },
         "a variable of another class", 1},
        {"JumpIntoOperand", [](FMainCase&, FScriptAssembler& A) { A.Jump(4).Return().IntConst(7); },
         "the jump lands inside an expression", 0},
        {"StringToAdd",
         [](FMainCase&, FScriptAssembler& A) {
             A.Return().Native(N_Add).Token(EX_StringConst).Str("x").Token(EX_IntOne).EndParms().Return().Nothing();
         },
         "the argument is of the wrong kind", 2},
        {"UndeclaredNative",
         [](FMainCase&, FScriptAssembler& A) { A.Native(0xF5).EndParms().Return().Nothing(); },
         "the native is declared by no native class", 0},
        {"LocalOfAnother",
         [](FMainCase& C, FScriptAssembler& A) {
             UFunction* Other = C.P.Function("Other");
             UIntProperty* Foreign = C.P.Local<UIntProperty>(Other, "Foreign");
             FScriptAssembler B;
             B.Return().Nothing();
             C.P.Code(Other, B);
             A.Return().Local(Foreign);
         },
         "not a local variable of this function", 1},
        {"CallEndsTheCode",
         [](FMainCase& C, FScriptAssembler& A) { A.Return().Native(N_Add).Local(C.N).Local(C.N).EndParms(); },
         "a call ends the code", 12},
        {"TooManyArguments",
         [](FMainCase& C, FScriptAssembler& A) {
             A.Return().Native(N_Add).Local(C.N).Local(C.N).Local(C.N).EndParms().Return().Nothing();
         },
         "too many arguments", 12},
        {"JumpInsideAnExpression",
         [](FMainCase& C, FScriptAssembler& A) { A.Let().Local(C.I).Jump(0).Return().Nothing(); },
         "the token cannot stand inside an expression", 6},
        {"CallAsOutArgument",
         [](FMainCase& C, FScriptAssembler& A) {
             // The sum's last variable read would take the value back.
             A.Native(N_AddEqual).Native(N_Add).Local(C.N).Local(C.I).EndParms().IntConst(1).EndParms();
             A.Return().Nothing();
         },
         "an out argument is no variable", 1},
        {"LengthAsOutArgument",
         [](FMainCase& C, FScriptAssembler& A) {
             A.Native(N_AddEqual).Token(EX_DynArrayLength).Local(C.List).IntConst(1).EndParms();
             A.Return().Nothing();
         },
         "the out argument is of the wrong kind", 1},
        {"SkipOffsetWrong",
         [](FMainCase&, FScriptAssembler& A) {
             A.Return().Native(N_AndAnd).Token(EX_True).Token(EX_Skip).Word(1).Token(EX_False).EndParms();
             A.Return().Nothing();
         },
         "the skip offset does not match its argument", 6},
    };
    INT Serial = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::string Name = std::string("Bad") + std::to_string(Serial++);
        FMainCase C(Name);
        FScriptAssembler A;
        Case.Write(C, A);
        C.P.Code(C.Main, A);
        ASSERT_TRUE(C.P.Save((Name + ".u").c_str()));
        const std::string Message = LoadError(Name);
        char Expected[256];
        appSnprintf(Expected, sizeof(Expected), "Bad script in Function %s.Scr.Main at %04X: ", Name.c_str(),
                    Case.Offset);
        EXPECT_EQ(Message.find(Expected), 0u) << Message;
        EXPECT_NE(Message.find(Case.Reason), std::string::npos) << Message;
        UObject::ResetLoaders(nullptr, 0, 0);
    }
}

TEST_F(ScriptCheckTest, AClassLoadedByItselfIsCheckedOnceItsFunctionsAreRead)
{
    // A game class whose Login overrides its super's, in a package that is
    // not loaded: loading the class alone (as a map's game class is) reads
    // its functions while the class is read, and Login's call of its super
    // resolves an import, a load of its own inside the class's.
    FScriptPackage Base("LazyGameBase", "Game");
    UFunction* BaseLogin = Base.Function("Login");
    UIntProperty* BaseN = Base.Parm<UIntProperty>(BaseLogin, "N");
    Base.Parm<UIntProperty>(BaseLogin, "ReturnValue", PF_ReturnParm);
    FScriptAssembler B;
    B.Return().Native(N_Add).Local(BaseN).Token(EX_IntOne).EndParms();
    B.Return().Nothing();
    Base.Code(BaseLogin, B);
    ASSERT_TRUE(Base.Save("LazyGameBase.u"));
    Base.Class->Bind();

    FScriptPackage Mod("BuildLazyGame", "ModGame", Base.Class);
    UFunction* Login = Mod.Function("Login");
    UIntProperty* N = Mod.Parm<UIntProperty>(Login, "N");
    Mod.Parm<UIntProperty>(Login, "ReturnValue", PF_ReturnParm);
    UIntProperty* I = Mod.Local<UIntProperty>(Login, "I");
    FScriptAssembler A;
    // I = N + 10; return Super.Login(I);
    A.Let().Local(I).Native(N_Add).Local(N).IntConst(10).EndParms();
    A.Return().Token(EX_FinalFunction).Object(BaseLogin).Local(I).EndParms();
    A.Return().Nothing();
    Mod.Code(Login, A);
    ASSERT_TRUE(Mod.Save("LazyGame.u"));
    // The mod's loader is open from an earlier load, and its base's loader
    // has been reset since (as a map's load resets loaders): the super's
    // Login is found again when Login's code names it.
    UObject::GetPackageLinker(UObject::CreatePackage(nullptr, "LazyGame"), nullptr, LOAD_Throw, nullptr, nullptr);
    UObject::ResetLoaders(UObject::CreatePackage(nullptr, "LazyGameBase"), 0, 1);

    UClass* Loaded = nullptr;
    std::string Thrown;
    const std::string Fatal = FatalMessage([&] {
        Thrown = ThrownMessage([&] {
            Loaded = UObject::StaticLoadClass(Base.Class, nullptr, "LazyGame.ModGame", nullptr, LOAD_Throw, nullptr);
        });
    });
    ASSERT_EQ(Fatal + Thrown, "");
    ASSERT_NE(Loaded, nullptr);
    UFunction* LoadedLogin = FindObject<UFunction>(Loaded, "Login");
    ASSERT_NE(LoadedLogin, nullptr);
    EXPECT_EQ(LoadedLogin->ParameterCount, 2);
    UObject* Game = UObject::StaticConstructObject(Loaded);
    INT Parms[2] = {5, 0};
    Game->ProcessEvent(LoadedLogin, Parms);
    EXPECT_EQ(Parms[1], 16);
}

// A compound property stored without its parts cannot be laid out: the load
// fails instead of leaving a class whose defaults cannot be destroyed.
TEST_F(ScriptCheckTest, PropertiesWithoutTheirPartsFailTheLoad)
{
    FWarnRecorder Warn;
    FFeedbackContext* SavedWarn = GWarn;
    GWarn = &Warn;
    FMainCase C("NoInner");
    FScriptAssembler A;
    A.Return().Nothing();
    C.P.Code(C.Main, A);
    C.P.Var<UArrayProperty>("Broken");
    ASSERT_TRUE(C.P.Save("NoInner.u"));
    EXPECT_EQ(LoadError("NoInner"), "Aborted");
    EXPECT_NE(Warn.Text.find("NoInner.u' contains unrecognizable data"), std::string::npos) << Warn.Text;

    // A property of no elements would lie over the next one's value.
    FMainCase E("NoElements");
    E.P.Code(E.Main, A);
    E.P.Var<UIntProperty>("Count", 0);
    ASSERT_TRUE(E.P.Save("NoElements.u"));
    EXPECT_EQ(LoadError("NoElements"), "Aborted");
    EXPECT_NE(Warn.Text.find("NoElements.u' contains unrecognizable data"), std::string::npos) << Warn.Text;

    // A class stored without a super would lay its string over the object
    // header.
    FMainCase H("NoSuper");
    H.P.Code(H.Main, A);
    H.P.Link();
    H.P.Class->SuperField = nullptr;
    ASSERT_TRUE(H.P.Write("NoSuper.u"));
    H.P.Class->SuperField = UObject::StaticClass();
    EXPECT_EQ(LoadError("NoSuper"), "Aborted");
    EXPECT_NE(Warn.Text.find("The class Class NoSuper.Scr has no room for its object header"), std::string::npos)
        << Warn.Text;
    GWarn = SavedWarn;
}

TEST_F(ScriptCheckTest, LoopsInLoadedFieldChainsFailTheLoad)
{
    FWarnRecorder Warn;
    FFeedbackContext* SavedWarn = GWarn;
    GWarn = &Warn;

    // A local whose stored next field is itself.
    FMainCase C("NextLoop");
    FScriptAssembler A;
    A.Return().Nothing();
    C.P.Code(C.Main, A);
    C.P.Link();
    C.I->Next = C.I;
    ASSERT_TRUE(C.P.Write("NextLoop.u"));
    C.I->Next = C.S;
    EXPECT_EQ(LoadError("NextLoop"), "Aborted");
    EXPECT_NE(Warn.Text.find("The fields of Function NextLoop.Scr.Main loop"), std::string::npos) << Warn.Text;

    // A struct whose stored super is itself (the export table's super index
    // is checked on its own), as the loader links it.
    Warn.Text.clear();
    UStruct* Loop = MakeStruct("SuperLoop");
    Loop->SuperField = Loop;
    FArchive Loading;
    EXPECT_EQ(ThrownMessage([&] { Loop->Link(Loading, 1); }), "Aborted");
    EXPECT_NE(Warn.Text.find("The supers of Struct Transient.SuperLoop loop"), std::string::npos) << Warn.Text;

    // A struct whose stored super is no struct.
    Warn.Text.clear();
    Loop->SuperField = AddProp<UIntProperty>(Loop, "NotAStruct");
    EXPECT_EQ(ThrownMessage([&] { Loop->Link(Loading, 1); }), "Aborted");
    EXPECT_NE(Warn.Text.find("The super of Struct Transient.SuperLoop is not a Struct"), std::string::npos)
        << Warn.Text;
    Loop->SuperField = nullptr;
    GWarn = SavedWarn;
}
} // namespace
