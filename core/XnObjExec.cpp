// The object system's per-frame check, console commands, console calls of
// script functions, language, shut-down after an error and exit.
#include <cstring>

#include "core/FConfigCache.h"
#include "core/XnGarbage.h"
#include "core/XnLazyArray.h"
#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "core/XnProp.h"
#include "script/XnNative.h"

UBOOL GShutdownAfterErrorDone = 0;
UBOOL (*GEngineKeepsProperty)(const UProperty* Property) = nullptr;

namespace
{
enum { EXEC_TOKEN_SIZE = 256 };

// Imports Value into the property in every live object of the class, each
// then told of the change, and then into the class defaults.
void ImportEverywhere(UClass* Class, UProperty* Property, const char* Value)
{
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UObject* Object = UObject::GObjObjects(i);
        if (Object && Object->IsA(Class))
        {
            Property->ImportText(Value, (BYTE*)Object + Property->Offset, TF_Localized);
            Object->PostEditChange();
        }
    }
    if (BYTE* Defaults = Class->GetDefaults())
        Property->ImportText(Value, Defaults + Property->Offset, TF_Localized);
}

// Whether "SET" may write Value into the property; when not, the refusal
// goes to Ar. The object header (class, outer, name, flags) and what the
// engine keeps for itself are never written, and a reference only ever
// takes None or an object of its class: the objects that hold them, and
// the engine's code that follows them, count on that.
UBOOL SetAllowed(UClass* Class, UProperty* Property, const char* Value, FOutputDevice& Ar)
{
    if (Property->Offset < (INT)sizeof(UObject) || (GEngineKeepsProperty && GEngineKeepsProperty(Property)))
    {
        Ar.Logf(NAME_ExecWarning, "Can't set %s %s: the engine keeps it for itself", Class->GetName(),
                Property->GetName());
        return 0;
    }
    if (UObjectProperty* Reference = Cast<UObjectProperty>(Property))
    {
        // A trial import: a name that finds nothing, or finds an object the
        // reference may not hold (read as None), is refused.
        UObject* Found = nullptr;
        const char* Rest = Reference->ImportText(Value, (BYTE*)&Found, TF_Localized);
        const UBOOL None = !appStrnicmp(Value, "None", 4) && (!Value[4] || Value[4] == ' ' || Value[4] == '\t');
        if (!Rest || (!Found && !None))
        {
            UClass* Wanted = Reference->PropertyClass;
            Ar.Logf(NAME_ExecWarning, "Can't set %s %s to %s: not an object of class %s", Class->GetName(),
                    Property->GetName(), Value, Wanted ? Wanted->GetName() : "Object");
            return 0;
        }
    }
    return 1;
}
// Reads "<class> <property>" from Str for GET and SET; an unknown one is
// reported to Ar and gives null.
UProperty* ParseClassProperty(const char*& Str, FOutputDevice& Ar, UClass*& Class)
{
    char ClassName[EXEC_TOKEN_SIZE] = "", PropName[EXEC_TOKEN_SIZE] = "";
    Class = nullptr;
    if (ParseToken(Str, ClassName, sizeof(ClassName), 1))
        Class = FindObject<UClass>(ANY_PACKAGE, ClassName);
    if (!Class)
    {
        Ar.Logf(NAME_ExecWarning, "Unrecognized class %s", ClassName);
        return nullptr;
    }
    UProperty* Property = nullptr;
    if (ParseToken(Str, PropName, sizeof(PropName), 1))
        Property = FindField<UProperty>(Class, PropName);
    if (!Property)
        Ar.Logf(NAME_ExecWarning, "Unrecognized property %s", PropName);
    return Property;
}

} // namespace

/*-----------------------------------------------------------------------------
	Per-frame check and commands.
-----------------------------------------------------------------------------*/

void UObject::StaticTick()
{
    CheckNativeDuplicates();
}

UBOOL UObject::StaticExec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (ParseCommand(&Str, "GET"))
    {
        UClass* Class = nullptr;
        UProperty* Property = ParseClassProperty(Str, Ar, Class);
        if (!Property)
            return 1;
        char* Value = (char*)appMalloc(PROPERTY_TEXT_SIZE, "GetValue");
        Value[0] = 0;
        if (BYTE* Defaults = Class->GetDefaults())
            Property->ExportText(0, Value, Defaults, Defaults, TF_Localized);
        Ar.Log(Value);
        appFree(Value);
        return 1;
    }
    if (ParseCommand(&Str, "SET"))
    {
        // Without an input class the general form reads its class name
        // from the words after "INPUT".
        if (ParseCommand(&Str, "INPUT"))
        {
            if (UClass* Input = FindObject<UClass>(ANY_PACKAGE, "INPUT"))
            {
                UObject::SetKey(Input, Str);
                return 1;
            }
        }
        UClass* Class = nullptr;
        UProperty* Property = ParseClassProperty(Str, Ar, Class);
        if (!Property)
            return 1;
        while (*Str == ' ' || *Str == '\t')
            Str++;
        if (SetAllowed(Class, Property, Str, Ar))
            ImportEverywhere(Class, Property, Str);
        return 1;
    }
    if (ParseCommand(&Str, "OBJ"))
    {
        if (ParseCommand(&Str, "GARBAGE"))
        {
            const UBOOL SavedNoGC = GNoGC;
            GNoGC = 0;
            CollectGarbage(OF_Native);
            GNoGC = SavedNoGC;
            return 1;
        }
        return 0;
    }
    return 0;
}

UBOOL UObject::ScriptConsoleExec(const char* Cmd, FOutputDevice& Ar, UObject* Executor)
{
    if (!GIsScriptable)
        return 0;
    char Token[64];
    const char* Str = Cmd;
    if (!ParseToken(Str, Token, sizeof(Token), 1))
        return 0;
    const FName Message(Token, FNAME_Find);
    if (Message == NAME_None)
        return 0;
    UFunction* Function = Cast<UFunction>(FindObjectField(Message));
    if (!Function || !(Function->FunctionFlags & FUNC_Exec))
        return 0;

    const INT ParmsSize = (Function->ParameterSize + 7) & ~7;
    BYTE* Parms = (BYTE*)appMalloc((DWORD)(ParmsSize ? ParmsSize : 8), "ConsoleParms");
    appMemset(Parms, 0, ParmsSize);

    UBOOL Failed = 0;
    INT Count = 0;
    for (TFieldIterator<UProperty> It(Function); It && (It->PropertyFlags & (PF_Parm | PF_ReturnParm)) == PF_Parm;
         ++It, Count++)
    {
        if (Count == 0 && Executor)
        {
            UObjectProperty* Op = Cast<UObjectProperty>(*It);
            if (Op && Executor->IsA(Op->PropertyClass))
            {
                *(UObject**)(Parms + It->Offset) = Executor;
                continue;
            }
        }
        ParseNext(&Str);
        const char* Rest = It->ImportText(Str, Parms + It->Offset, TF_Localized);
        if (!Rest)
        {
            if (!(It->PropertyFlags & PF_OptionalParm))
            {
                Ar.Logf(LocalizeFormat(LocalizeError("BadProperty", "Core"), "'%s': Bad or missing property '%s'"),
                        Function->GetName(), It->GetName());
                Failed = 1;
            }
            break;
        }
        Str = Rest;
    }
    if (!Failed)
        ProcessEvent(Function, Parms, nullptr);
    for (TFieldIterator<UProperty> It(Function); It && (It->PropertyFlags & (PF_Parm | PF_ReturnParm)) == PF_Parm; ++It)
        It->DestroyValue(Parms + It->Offset);
    appFree(Parms);
    return 1;
}

/*-----------------------------------------------------------------------------
	Shut-down.
-----------------------------------------------------------------------------*/

void UObject::StaticShutdownAfterError()
{
    if (!GObjInitialized || GShutdownAfterErrorDone)
        return;
    GShutdownAfterErrorDone = 1;
    try
    {
        for (INT i = 0; i < GObjObjects.Num(); i++)
            if (UObject* Object = GObjObjects(i))
                Object->ConditionalShutdownAfterError();
    }
    catch (...)
    {
    }
}

void UObject::StaticExit()
{
    GObjRoot.RemoveItem(GObjTransientPkg);

    MarkAllUnreachable();

    GExitPurge = 1;
    GIsGarbageCollecting = 1;
    PurgeGarbage();

    GObjObjects.Empty();
    GObjLoaded.Empty();
    GObjAvailable.Empty();
    GObjLoaders.Empty();
    GObjRoot.Empty();
    GObjRegistrants.Empty();
    GIsGarbageCollecting = 0;
    if (GObjPackageRemap)
    {
        GObjPackageRemap->~TMultiMap();
        GObjPackageRemap = nullptr;
    }
    GObjTransientPkg = nullptr;
    GObjInitialized = 0;
}
