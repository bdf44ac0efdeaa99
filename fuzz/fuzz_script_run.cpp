// Loads arbitrary bytecode as the stored script of a function and runs it:
// the input's first two bytes are the in-memory size the loader stores, the
// rest the stored code. The function (Main) sits in a package beside a class
// with variables of every common kind and a second function (Helper) it may
// call; the core's common natives are declared as the core package declares
// them. The package goes through the loader (reading, linking, the check of
// its code) and, when it loads, Main runs. Damaged or hostile code must end
// in a clear error (thrown here by the error device), never in a crash, an
// overrun, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz/support/FuzzPackages.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptPackage.h"

namespace
{
struct FTemplate
{
    std::vector<uint8_t> Head, Tail; // Main's stored data around its script
    FFuzzPackageWriter Writer;
    int32_t MainRef = 0;
};

void Declare(INT Number, const char* Name, std::initializer_list<UClass*> Parms, UClass* Return,
             DWORD FirstFlags = 0)
{
    FNativeDeclaration D(Number, Name);
    DWORD Flags = FirstFlags;
    for (UClass* Kind : Parms)
    {
        if (Kind == UIntProperty::StaticClass())
            D.Parm<UIntProperty>(Flags);
        else if (Kind == UStrProperty::StaticClass())
            D.Parm<UStrProperty>(Flags);
        else if (Kind == UBoolProperty::StaticClass())
            D.Parm<UBoolProperty>(Flags);
        else if (Kind == UFloatProperty::StaticClass())
            D.Parm<UFloatProperty>(Flags);
        else if (Kind == UNameProperty::StaticClass())
            D.Parm<UNameProperty>(Flags);
        else
            D.Parm<UObjectProperty>(Flags)->PropertyClass = UObject::StaticClass();
        Flags = 0;
    }
    if (Return == UIntProperty::StaticClass())
        D.Returns<UIntProperty>();
    else if (Return == UStrProperty::StaticClass())
        D.Returns<UStrProperty>();
    else if (Return == UBoolProperty::StaticClass())
        D.Returns<UBoolProperty>();
    else if (Return == UFloatProperty::StaticClass())
        D.Returns<UFloatProperty>();
    D.Done();
}

void DeclareCoreNatives()
{
    UClass* Int = UIntProperty::StaticClass();
    UClass* Str = UStrProperty::StaticClass();
    UClass* Bool = UBoolProperty::StaticClass();
    UClass* Float = UFloatProperty::StaticClass();
    UClass* Name = UNameProperty::StaticClass();
    UClass* Obj = UObjectProperty::StaticClass();
    Declare(112, "Concat_StringString", {Str, Str}, Str);
    Declare(114, "EqualEqual_ObjectObject", {Obj, Obj}, Bool);
    Declare(122, "EqualEqual_StringString", {Str, Str}, Bool);
    Declare(125, "Len", {Str}, Int);
    Declare(126, "InStr", {Str, Str}, Int);
    Declare(127, "Mid", {Str, Int, Int}, Str);
    Declare(128, "Left", {Str, Int}, Str);
    Declare(129, "Not_PreBool", {Bool}, Bool);
    Declare(130, "AndAnd_BoolBool", {Bool, Bool}, Bool);
    Declare(132, "OrOr_BoolBool", {Bool, Bool}, Bool);
    Declare(144, "Multiply_IntInt", {Int, Int}, Int);
    Declare(145, "Divide_IntInt", {Int, Int}, Int);
    Declare(146, "Add_IntInt", {Int, Int}, Int);
    Declare(147, "Subtract_IntInt", {Int, Int}, Int);
    Declare(150, "Less_IntInt", {Int, Int}, Bool);
    Declare(151, "Greater_IntInt", {Int, Int}, Bool);
    Declare(154, "EqualEqual_IntInt", {Int, Int}, Bool);
    Declare(161, "AddEqual_IntInt", {Int, Int}, Int, PF_OutParm);
    Declare(163, "AddAdd_PreInt", {Int}, Int, PF_OutParm);
    Declare(171, "Multiply_FloatFloat", {Float, Float}, Float);
    Declare(174, "Add_FloatFloat", {Float, Float}, Float);
    Declare(176, "Less_FloatFloat", {Float, Float}, Bool);
    Declare(234, "Right", {Str, Int}, Str);
    Declare(235, "Caps", {Str}, Str);
    Declare(236, "Chr", {Int}, Str);
    Declare(237, "Asc", {Str}, Int);
    Declare(254, "EqualEqual_NameName", {Name, Name}, Bool);
    Declare(303, "IsA", {Name}, Bool);
}

// The class Fuzz with its variables, Main (whose code the input gives) and
// Helper, stored as a package whose Main script is cut out.
FTemplate& Template()
{
    static FTemplate* T = nullptr;
    if (T)
        return *T;
    T = new FTemplate;
    FScriptPackage P("FuzzBuild", "Fuzz");
    P.Var<UIntProperty>("Total");
    P.Var<UStrProperty>("Text");
    UArrayProperty* Items = P.Var<UArrayProperty>("Items");
    Items->Inner = MakeInner<UIntProperty>(Items, "ItemsInner");
    P.Var<UObjectProperty>("Other")->PropertyClass = P.Class;
    P.Var<UBoolProperty>("Flag");
    P.Var<UFloatProperty>("Ratio");
    P.Var<UNameProperty>("Tag");
    P.Var<UByteProperty>("Small", 4);

    UFunction* Helper = P.Function("Helper");
    UIntProperty* X = P.Parm<UIntProperty>(Helper, "X", PF_OutParm);
    UStrProperty* Y = P.Parm<UStrProperty>(Helper, "Y");
    P.Parm<UStrProperty>(Helper, "ReturnValue", PF_ReturnParm);
    {
        FScriptAssembler A;
        A.Native(163).Local(X).EndParms();
        A.Return().Native(112).Local(Y).Token(EX_StringConst).Str("!").EndParms();
        A.Return().Nothing();
        P.Code(Helper, A);
    }

    UFunction* Main = P.Function("Main");
    P.Parm<UIntProperty>(Main, "N");
    P.Parm<UStrProperty>(Main, "S");
    P.Parm<UIntProperty>(Main, "O", PF_OutParm);
    P.Parm<UIntProperty>(Main, "ReturnValue", PF_ReturnParm);
    P.Local<UIntProperty>(Main, "I");
    P.Local<UStrProperty>(Main, "L");
    UArrayProperty* Lines = P.Local<UArrayProperty>(Main, "Lines");
    Lines->Inner = MakeInner<UStrProperty>(Lines, "LinesInner");
    P.Local<UObjectProperty>(Main, "V")->PropertyClass = P.Class;
    P.Local<UFloatProperty>(Main, "F");
    P.Local<UBoolProperty>(Main, "B");
    P.Link();

    FFuzzPackageWriter& W = T->Writer;
    const int32_t ClassRef = (W.Add(P.Class, 0, W.CoreClass(UObject::StaticClass())), W.Refs[P.Class]);
    for (UField* Field = P.Class->Children; Field; Field = Field->Next)
    {
        W.Add(Field, ClassRef);
        if (UArrayProperty* Array = Cast<UArrayProperty>(Field))
            W.Add(Array->Inner, W.Refs[Array]);
        if (UFunction* F = Cast<UFunction>(Field))
            for (UField* Local = F->Children; Local; Local = Local->Next)
            {
                W.Add(Local, W.Refs[F]);
                if (UArrayProperty* Array = Cast<UArrayProperty>(Local))
                    W.Add(Array->Inner, W.Refs[Array]);
            }
    }
    W.Finish();
    T->MainRef = W.Refs[Main];

    // Main stored without code and with one byte of it: the first byte that
    // differs is where the script's size is stored.
    const std::vector<uint8_t> Empty = W.Data(Main);
    FScriptAssembler One;
    One.Nothing();
    P.Code(Main, One);
    const std::vector<uint8_t> OneByte = W.Data(Main);
    size_t At = 0;
    while (At < Empty.size() && Empty[At] == OneByte[At])
        At++;
    T->Head.assign(Empty.begin(), Empty.begin() + (ptrdiff_t)At);
    T->Tail.assign(Empty.begin() + (ptrdiff_t)At + 4, Empty.end());
    // The objects themselves go with the first collection.
    W.Refs.clear();
    return *T;
}

// The package file with Code as Main's stored script.
std::vector<uint8_t> PackageWith(INT MemorySize, const uint8_t* Code, size_t Size)
{
    FTemplate& T = Template();
    std::vector<uint8_t> Data = T.Head;
    FTestPackage::Put32(Data, (uint32_t)MemorySize);
    Data.insert(Data.end(), Code, Code + Size);
    Data.insert(Data.end(), T.Tail.begin(), T.Tail.end());
    FTestPackage Pkg = T.Writer.Pkg;
    Pkg.Exports[T.MainRef - 1].Data = Data;
    return Pkg.Build();
}

void Start()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    FuzzStartPackages();
    DeclareCoreNatives();
    GIsScriptable = 1;
    // Loops end after a hundred thousand backward jumps, not a hundred
    // million: an input runs in well under a second.
    GScriptRunawayLimit = 100000;
    Template();
    if (const char* Dir = std::getenv("XN_FUZZ_WRITE_PACKAGE"))
    {
        // The whole package of one input, for the package target's seeds.
        static const uint8_t Code[] = {0x04, 0x1D, 0x07, 0, 0, 0, 0x04, 0x0B};
        const std::vector<uint8_t> Bytes = PackageWith(8, Code, sizeof(Code));
        std::ofstream Out(std::string(Dir) + "/script_class", std::ios::binary | std::ios::trunc);
        Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
    }
}

void Run(UPackage* Pkg)
{
    UClass* Class = FindObject<UClass>(Pkg, "Fuzz");
    UFunction* Main = Class ? FindObject<UFunction>(Class, "Main") : nullptr;
    if (!Main || !Main->ParameterSize)
        return;
    UObject* Object = UObject::StaticConstructObject(Class);
    std::vector<uint8_t> Parms((size_t)Main->ParameterSize + 16, 0);
    UProperty* StringParm = nullptr;
    for (UField* Field = Main->Children; Field; Field = Field->Next)
    {
        UProperty* P = Cast<UProperty>(Field);
        if (!P || !(P->PropertyFlags & PF_Parm))
            break;
        if (P->GetFName() == FName("S") && Cast<UStrProperty>(P))
        {
            new (&Parms[(size_t)P->Offset]) FString("Fuzz");
            StringParm = P;
        }
        if (P->GetFName() == FName("N") && Cast<UIntProperty>(P))
            *(INT*)&Parms[(size_t)P->Offset] = 3;
    }
    try
    {
        Object->ProcessEvent(Main, Parms.data());
    }
    catch (const std::string&)
    {
    }
    if (StringParm)
        StringParm->DestroyValue(&Parms[(size_t)StringParm->Offset]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 14)
        return 0;
    Start();
    const INT MemorySize = Data[0] | (Data[1] << 8);
    FuzzWriteFile("Fuzz.u", PackageWith(MemorySize, Data + 2, Size - 2));
    if (UPackage* Pkg = FuzzLoadPackage("Fuzz", "Fuzz.u"))
        Run(Pkg);
    FuzzCleanUp();
    return 0;
}
