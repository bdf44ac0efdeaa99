/*
 * Builds the system object and connects its settings to the package search. Class setup describes
 * the settings as config properties; appCreateSystem then constructs the object, roots it and
 * publishes it through GSys. The search receives the addresses of the object's members, not
 * copies, so it sees later changes to them, and the destructor has to withdraw them.
 */
#include "core/XnSystem.h"

#include "core/XnFile.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "core/XnProp.h"

USystem* GSys = nullptr;

IMPLEMENT_CLASS(USystem)

USystem::~USystem()
{
    // Runs while this class's strings and arrays still exist; they are destroyed as soon as this
    // body ends.
    ConditionalDestroy();
    // Another instance of the class can be destroyed without disconnecting the live system object.
    if (GSys == this)
    {
        GSys = nullptr;
        GPackageSearch = {nullptr, nullptr, nullptr, nullptr};
    }
}

void USystem::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("PurgeCacheDays"), OF_Public) UIntProperty(CPP_PROPERTY(PurgeCacheDays), "Options", PF_Config);
    new (C, FName("SavePath"), OF_Public) UStrProperty(CPP_PROPERTY(SavePath), "Options", PF_Config);
    new (C, FName("CachePath"), OF_Public) UStrProperty(CPP_PROPERTY(CachePath), "Options", PF_Config);
    new (C, FName("CacheExt"), OF_Public) UStrProperty(CPP_PROPERTY(CacheExt), "Options", PF_Config);
    UArrayProperty* A = new (C, FName("Paths"), OF_Public) UArrayProperty(CPP_PROPERTY(Paths), "Options", PF_Config);
    new (A, FName("StrProperty0"), OF_Public) UStrProperty(EC_CppProperty, 0, 0, "Options", PF_Config);
    A = new (C, FName("Suppress"), OF_Public) UArrayProperty(CPP_PROPERTY(Suppress), "Options", PF_Config);
    new (A, FName("NameProperty0"), OF_Public) UNameProperty(EC_CppProperty, 0, 0, "Options", PF_Config);
}

UBOOL USystem::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(&Cmd, "EXIT"))
    {
        Ar.Log("Closing by request");
        appRequestExit(0);
        return 1;
    }
    // ParseCommand moves Cmd past a word it matches, so the nested tests see the next word: "DEBUG
    // GPF" matches DEBUG, fails CRASH, then matches GPF. Cmd is this method's own copy of the
    // pointer, so a caller that gets 0 can still offer the full text elsewhere.
    if (ParseCommand(&Cmd, "DEBUG"))
    {
        // The deliberate faults end the run through the fatal-error device
        // after their message, which ends it the same way on every host.
        if (ParseCommand(&Cmd, "CRASH"))
        {
            appErrorf("%s", "Ostral crashed at your request");
            return 1;
        }
        const char* Message = nullptr;
        if (ParseCommand(&Cmd, "GPF"))
            Message = "Ostral crashing with voluntary GPF";
        else if (ParseCommand(&Cmd, "RECURSE"))
            Message = "Recursing";
        else if (ParseCommand(&Cmd, "EATMEM"))
            Message = "Eating up all available memory";
        if (!Message)
            return 0;
        Ar.Log(Message);
        appErrorf("%s", Message);
        return 1;
    }
    return 0;
}

void appCreateSystem()
{
    // Hardware-only starts (tools, tests of the clock) run without objects.
    if (!UObject::GetInitialized() || GSys)
        return;
    GSys = (USystem*)UObject::StaticConstructObject(USystem::StaticClass(), UObject::GetTransientPackage(),
                                                    NAME_None, 0, nullptr, GError);
    GSys->AddToRoot();
    GPackageSearch.Paths = &GSys->Paths;
    GPackageSearch.CachePath = &GSys->CachePath;
    GPackageSearch.CacheExt = &GSys->CacheExt;
    GPackageSearch.GetLanguage = &UObject::GetLanguage;
    // The flag goes on the shared name entry, beside the flags it already has; an index without an
    // entry is skipped.
    for (INT i = 0; i < GSys->Suppress.Num(); i++)
        if (FNameEntry* Entry = FName::GetEntry(GSys->Suppress(i).GetIndex()))
            Entry->Flags |= NAMEF_Suppressed;
}
