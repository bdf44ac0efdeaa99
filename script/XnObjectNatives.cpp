// Script natives on any object: class and state queries, finding, loading
// and clearing objects, configuration and localised texts, property texts,
// probe masks and state changes.
#include "core/XnCommandlet.h"
#include "core/XnLocalize.h"
#include "core/XnProp.h"
#include "script/XnLinker.h"
#include "script/XnNative.h"
#include "script/XnScriptPrivate.h"

namespace
{
// A load script allows to fail, passed on with the quiet flag.
constexpr DWORD LOAD_ScriptMayFail = 0x2000;

// A file name argument: none when empty.
const char* OptionalFile(const FString& File) { return File.Len() ? *File : nullptr; }

// The property of that name a script may reach by text: public, found in the
// class or its parents.
UProperty* FindPublicProperty(UObject* Object, const FString& Name)
{
    UProperty* Property = FindField<UProperty>(Object->GetClass(), *Name);
    return Property && (Property->GetFlags() & OF_Public) ? Property : nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	Classes and states.
-----------------------------------------------------------------------------*/

void UObject::execIsA(FFrame& Stack, void* Result)
{
    P_GET_NAME(ClassName);
    P_FINISH;
    UBOOL Found = 0;
    for (UClass* C = Class; C && !Found; C = C->GetSuperClass())
        Found = C->GetFName() == ClassName;
    *(DWORD*)Result = Found;
}

void UObject::execClassIsChildOf(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UClass, Tested);
    P_GET_OBJECT(UClass, Parent);
    P_FINISH;
    *(DWORD*)Result = Tested && Parent && Tested->IsChildOf(Parent);
}

void UObject::execGetStateName(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FName*)Result = StateFrame && StateFrame->StateNode ? StateFrame->StateNode->GetFName() : FName(NAME_None);
}

void UObject::execIsInState(FFrame& Stack, void* Result)
{
    P_GET_NAME(StateName);
    P_FINISH;
    UBOOL Found = 0;
    if (StateFrame)
        for (UField* Node = StateFrame->StateNode; Node && !Found; Node = Node->SuperField)
            Found = Node->GetFName() == StateName;
    *(DWORD*)Result = Found;
}

void UObject::execEnable(FFrame& Stack, void*)
{
    P_GET_NAME(Probe);
    P_FINISH;
    const INT Index = Probe.GetIndex();
    if (Index < NAME_PROBEMIN || Index >= NAME_PROBEMAX || !StateFrame)
    {
        Stack.Logf("Enable: '%s' is not a probe function", *Probe);
        return;
    }
    const QWORD Bit = (QWORD)1 << (Index - NAME_PROBEMIN);
    UState* Node = StateFrame->StateNode;
    StateFrame->ProbeMask |= Bit & Node->IgnoreMask & (Node->ProbeMask | Class->ProbeMask);
}

void UObject::execDisable(FFrame& Stack, void*)
{
    P_GET_NAME(Probe);
    P_FINISH;
    if (!DisableProbe(this, Probe))
        Stack.Logf("Disable: '%s' is not a probe function", *Probe);
}

void UObject::execGotoState(FFrame& Stack, void*)
{
    const FName Current =
        StateFrame && StateFrame->StateNode != Class ? StateFrame->StateNode->GetFName() : FName(NAME_None);
    P_GET_NAME_OPTX(State, Current);
    P_GET_NAME_OPTX(Label, FName(NAME_None));
    P_FINISH;
    // The current state again: no state change, no state events.
    const INT Outcome = State == Current ? 1 : GotoState(State);
    if (Outcome == 1)
    {
        if (!GotoLabel(Label == FName(NAME_None) ? FName(NAME_Begin) : Label) && Label != FName(NAME_None))
            Stack.Logf("GotoState (%s %s): Label not found", *State, *Label);
    }
    else if (Outcome == 0 && State != FName(NAME_None) && State != FName(NAME_Auto))
        Stack.Logf("GotoState (%s %s): State not found", *State, *Label);
}

/*-----------------------------------------------------------------------------
	Objects.
-----------------------------------------------------------------------------*/

void UObject::execFindObject(FFrame& Stack, void* Result)
{
    P_GET_STR(Path);
    P_GET_OBJECT(UClass, ObjectClass);
    P_FINISH;
    *(UObject**)Result = StaticFindObject(ObjectClass, nullptr, *Path, 0);
}

void UObject::execDynamicLoadObject(FFrame& Stack, void* Result)
{
    P_GET_STR(Path);
    P_GET_OBJECT(UClass, ObjectClass);
    P_GET_UBOOL_OPTX(MayFail, 0);
    P_FINISH;
    // Without a class the loader has nothing to create the object as.
    if (!ObjectClass)
    {
        *(UObject**)Result = nullptr;
        return;
    }
    const DWORD Flags = LOAD_Quiet | (MayFail ? LOAD_ScriptMayFail : 0);
    *(UObject**)Result = StaticLoadObject(ObjectClass, nullptr, *Path, nullptr, Flags, nullptr);
}

void UObject::execGetEnum(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UObject, Object);
    P_GET_INT(Index);
    P_FINISH;
    UEnum* Enum = Cast<UEnum>(Object);
    *(FName*)Result = Enum && Index >= 0 && Index < Enum->Names.Num() ? Enum->Names(Index) : FName(NAME_None);
}

void UObject::execClearOuter(FFrame& Stack, void*)
{
    P_FINISH;
    Outer = nullptr;
}

// The construction opcode: outer, name, flags and class, with no end token.
void UObject::execNew(FFrame& Stack, void* Result)
{
    UObject* NewOuter = Index != INDEX_NONE ? this : nullptr;
    Stack.Step(Stack.Object, &NewOuter);
    P_GET_STR(NewName);
    P_GET_INT(NewFlags);
    P_GET_OBJECT(UClass, NewClass);
    const DWORD Allowed = 0x00784085;
    if ((DWORD)NewFlags & ~Allowed)
        Stack.Logf("new: Flags %08X not allowed", (DWORD)NewFlags & ~Allowed);
    if (!NewOuter)
        NewOuter = (UObject*)GetTransientPackage();
    const FName Name = NewName.Len() ? FName(*NewName, FNAME_Add) : FName(NAME_None);
    *(UObject**)Result =
        StaticConstructObject(NewClass, NewOuter, Name, (DWORD)NewFlags & Allowed, nullptr, &Stack, 0);
}

/*-----------------------------------------------------------------------------
	Language, timing stand-ins.
-----------------------------------------------------------------------------*/

void UObject::execGetLanguage(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetLanguage();
}

// Profiling hooks of script: the argument is read, nothing is written back.
void UObject::execClock(FFrame& Stack, void*)
{
    P_GET_FLOAT(Time);
    P_FINISH;
}

void UObject::execUnclock(FFrame& Stack, void*)
{
    P_GET_FLOAT(Time);
    P_FINISH;
}

/*-----------------------------------------------------------------------------
	Localised texts and configuration.
-----------------------------------------------------------------------------*/

void UObject::execLocalize(FFrame& Stack, void* Result)
{
    P_GET_STR(Section);
    P_GET_STR(Key);
    P_GET_STR(Package);
    P_GET_UBOOL_OPTX(Optional, 0);
    P_GET_UBOOL_OPTX(MultiLine, 0);
    P_GET_UBOOL_OPTX(DefaultLanguage, 0);
    P_FINISH;
    // Each lookup is copied at once: its buffer rotates.
    FString Line = ::Localize(*Section, *Key, *Package, nullptr, Optional, DefaultLanguage);
    if (!MultiLine)
    {
        *(FString*)Result = Line;
        return;
    }
    // The key, then the key with 1, 2, ... appended, up to the first that is
    // missing or empty.
    FString Total;
    for (INT i = 1; Line.Len(); i++)
    {
        Total += Line;
        const FString NextKey = Key + FString::Printf("%i", i);
        Line = ::Localize(*Section, *NextKey, *Package, nullptr, 1, DefaultLanguage);
    }
    *(FString*)Result = Total;
}

void UObject::execLoadConfig(FFrame& Stack, void*)
{
    P_GET_STR(File);
    P_FINISH;
    LoadConfig(0, Class, OptionalFile(File));
}

// Objects never write their configuration: these calls change nothing.
void UObject::execSaveConfig(FFrame& Stack, void*)
{
    P_GET_STR(File);
    P_FINISH;
    SaveConfig(PF_Config, OptionalFile(File));
}

void UObject::execStaticSaveConfig(FFrame& Stack, void*)
{
    P_FINISH;
    if (UObject* Defaults = Class->GetDefaultObject())
        Defaults->SaveConfig(PF_Config, nullptr);
}

void UObject::execResetConfig(FFrame& Stack, void*)
{
    P_GET_STR(PropName);
    P_FINISH;
    ResetConfig(Class, *PropName, 1);
}

/*-----------------------------------------------------------------------------
	Property texts.
-----------------------------------------------------------------------------*/

void UObject::execSetPropertyText(FFrame& Stack, void*)
{
    P_GET_STR(PropName);
    P_GET_STR(Value);
    P_FINISH;
    UProperty* Property = FindPublicProperty(this, PropName);
    if (Property && !(Property->PropertyFlags & PF_Const))
        Property->ImportText(*Value, (BYTE*)this + Property->Offset, TF_Localized);
}

// The whole value of element 0: the exporter's full buffer, not a fixed
// 1024 characters.
void UObject::execGetPropertyText(FFrame& Stack, void* Result)
{
    P_GET_STR(PropName);
    P_FINISH;
    UProperty* Property = FindPublicProperty(this, PropName);
    if (!Property)
    {
        *(FString*)Result = "";
        return;
    }
    char* Text = (char*)appMalloc(PROPERTY_TEXT_SIZE, "GetPropertyText");
    Text[0] = 0;
    Property->ExportText(0, Text, (BYTE*)this, (BYTE*)this, TF_Localized);
    *(FString*)Result = Text;
    appFree(Text);
}

/*-----------------------------------------------------------------------------
	Commandlets.
-----------------------------------------------------------------------------*/

void UCommandlet::execMain(FFrame& Stack, void* Result)
{
    P_GET_STR(Parms);
    P_FINISH;
    *(INT*)Result = Main(*Parms);
}
