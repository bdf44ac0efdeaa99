/*
 * Builds script events at run time and routes their calls to C++ handlers held in one map under
 * "Class.Event" keys. A builder creates a native function inside the class, the chained calls
 * append its parameters in order, and Done() stores the handler before it links, binds and adds
 * the function. Lookup answers a native name with one shared entry, Dispatch, which works out the
 * key again from the function that is running.
 */
#include "EventHandlers.h"

#include <map>
#include <string>

#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
std::map<std::string, FEventHandler>& Handlers()
{
    static std::map<std::string, FEventHandler> Map;
    return Map;
}

void Dispatch(UObject* Context, FFrame& Stack, void* Result)
{
    // The key uses the function's outer, not the class of Context, so an object of a subclass
    // still reaches the handler registered for the class that holds the function.
    const std::string Key = std::string(Stack.Node->GetOuter()->GetName()) + "." + Stack.Node->GetName();
    auto It = Handlers().find(Key);
    if (It != Handlers().end())
        It->second(Context, Stack, Result);
}
Native GDispatch = &Dispatch;

// Only names of events built here: "int" + prefix + class + "exec" + name.
void* Lookup(const char* Name)
{
    // For "intAMoverexecTick", Name + 4 skips "int" and the prefix letter, and the text around
    // "exec" gives the key "Mover.Tick". Testing Name[3] first keeps Name + 4 inside the string
    // when the name is just "int".
    const char* Exec = strncmp(Name, "int", 3) == 0 && Name[3] ? strstr(Name + 4, "exec") : nullptr;
    if (!Exec)
        return nullptr;
    const std::string Key = std::string(Name + 4, Exec) + "." + (Exec + 4);
    return Handlers().count(Key) ? &GDispatch : nullptr;
}
} // namespace

FEventBuilder::FEventBuilder(UClass* InClass, const char* InName) : Class(InClass), Name(InName), Function(nullptr)
{
    UPackage::GNativeLookupFuncs[27] = &Lookup;
    // Function stays null here, which turns the parameter calls into no-ops and lets Done() stop
    // after storing the handler.
    if (Class->FindHashedField(FName(Name)))
        return;
    Function = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Class, FName(Name));
    Function->FunctionFlags |= FUNC_Native;
}

FEventBuilder& FEventBuilder::Object(const char* Parm)
{
    if (Function)
    {
        UObjectProperty* P = AddProp<UObjectProperty>(Function, Parm);
        P->PropertyClass = UObject::StaticClass();
        P->PropertyFlags |= PF_Parm;
    }
    return *this;
}

FEventBuilder& FEventBuilder::Str(const char* Parm)
{
    if (Function)
        AddProp<UStrProperty>(Function, Parm)->PropertyFlags |= PF_Parm;
    return *this;
}

FEventBuilder& FEventBuilder::Float(const char* Parm)
{
    if (Function)
        AddProp<UFloatProperty>(Function, Parm)->PropertyFlags |= PF_Parm;
    return *this;
}

FEventBuilder& FEventBuilder::Int(const char* Parm)
{
    if (Function)
        AddProp<UIntProperty>(Function, Parm)->PropertyFlags |= PF_Parm;
    return *this;
}

FEventBuilder& FEventBuilder::Byte(const char* Parm)
{
    if (Function)
        AddProp<UByteProperty>(Function, Parm)->PropertyFlags |= PF_Parm;
    return *this;
}

namespace
{
// The script's vector struct (16-byte aligned, as FVector).
UStruct* VectorStruct()
{
    // Built on first use and then shared by the vector parameters and results, so they refer to
    // the same struct record.
    static UStruct* Vector = [] {
        UStruct* S = MakeStruct("Vector");
        for (const char* Axis : {"X", "Y", "Z"})
            AddProp<UFloatProperty>(S, Axis);
        LinkStruct(S);
        return S;
    }();
    return Vector;
}
} // namespace

FEventBuilder& FEventBuilder::Vector(const char* Parm)
{
    if (Function)
    {
        UStructProperty* P = AddProp<UStructProperty>(Function, Parm);
        P->Struct = VectorStruct();
        P->PropertyFlags |= PF_Parm;
    }
    return *this;
}

FEventBuilder& FEventBuilder::ReturnObject()
{
    if (Function)
    {
        UObjectProperty* P = AddProp<UObjectProperty>(Function, "ReturnValue");
        P->PropertyClass = UObject::StaticClass();
        P->PropertyFlags |= PF_Parm | PF_OutParm | PF_ReturnParm;
    }
    return *this;
}

FEventBuilder& FEventBuilder::ReturnBool()
{
    if (Function)
        AddProp<UBoolProperty>(Function, "ReturnValue")->PropertyFlags |= PF_Parm | PF_OutParm | PF_ReturnParm;
    return *this;
}

FEventBuilder& FEventBuilder::ReturnInt()
{
    if (Function)
        AddProp<UIntProperty>(Function, "ReturnValue")->PropertyFlags |= PF_Parm | PF_OutParm | PF_ReturnParm;
    return *this;
}

FEventBuilder& FEventBuilder::ReturnVector()
{
    if (Function)
    {
        UStructProperty* P = AddProp<UStructProperty>(Function, "ReturnValue");
        P->Struct = VectorStruct();
        P->PropertyFlags |= PF_Parm | PF_OutParm | PF_ReturnParm;
    }
    return *this;
}

void FEventBuilder::Done(FEventHandler Handler)
{
    // The handler goes in before Bind(), because Lookup answers only for keys already in the map.
    Handlers()[std::string(Class->GetName()) + "." + Name] = Handler;
    if (!Function)
        return;
    FArchive Ar;
    Function->Link(Ar, 1);
    Function->CountParameters();
    Function->Bind();
    AddScriptField(Class, Function);
}
