// Loading packages and objects: the load brackets, loading by name, the
// package loaders of packages and their reset.
#include <cstdarg>
#include <exception>

#include "core/FConfigCache.h"
#include "core/XnFile.h"
#include "core/XnLocalize.h"
#include "core/XnPSX2.h"
#include "core/XnPackage.h"
#include "script/XnLinker.h"
#include "script/XnScriptCheck.h"

// Depth of open load brackets. EndLoad does its work only when this returns to zero, so each
// BeginLoad needs exactly one matching decrement, also when an error unwinds the scope.
INT UObject::GObjBeginLoadCount = 0;
// Nonzero makes the finishing EndLoad sweep the import maps of all loaders; the sweep sets it back
// to zero.
INT UObject::GImportCount = 0;
// While nonzero, StaticLoadObject opens no package file and answers only with objects already in
// memory, whatever outer was asked for.
DWORD UObject::GForbidLinkFlag = 0;
// Maps a package name to one or more replacement names that StaticLoadObject tries after a failed
// load. Null means no remapping.
TMultiMap<FName, FName>* UObject::GObjPackageRemap = nullptr;

/*-----------------------------------------------------------------------------
	Load brackets.
-----------------------------------------------------------------------------*/

void UObject::BeginLoad()
{
    GObjBeginLoadCount++;
}

namespace
{
// Loads whose objects are being read (EndLoad's preload pass).
INT GReadingLoads = 0;

// Raises the count for its own lifetime, so that a throw out of Preload also lowers it again.
struct FReadingLoad
{
    FReadingLoad() { GReadingLoads++; }
    ~FReadingLoad() { GReadingLoads--; }
};
} // namespace

// With depth 2 this only lowers it to 1; the call that reaches 0 reads, checks and post-loads
// everything in GObjLoaded. The depth stays 0 during that work, so a bracket opened and closed by
// a Preload reaches 0 again and re-enters here, which is the nested case.
void UObject::EndLoad()
{
    if (--GObjBeginLoadCount != 0)
        return;
    // A load begun while another load's objects are read (an import that a
    // record being read resolves) only reads what it loaded. Its objects go
    // back to that load, which checks and finishes them with its own once
    // everything is read: a function must not be checked or post-loaded
    // while its own record, or its class's, is still being read.
    const UBOOL Nested = GReadingLoads > 0;
    try
    {
        TArray<UObject*> Loaded;
        // Kept outside the loop so that a further round checks only the structs added since. The
        // PostLoad pass starts from 0 each time instead and relies on the cleared OF_NeedPostLoad
        // flag.
        INT Checked = 0;
        while (GObjLoaded.Num())
        {
            // Every object of the load is read before the first PostLoad, so
            // objects that refer to each other see each other's data.
            do
            {
                for (INT i = 0; i < GObjLoaded.Num(); i++)
                    Loaded.AddItem(GObjLoaded(i));
                // Emptied before the reading starts, because Preload can add objects, also through
                // a nested EndLoad that hands its own back. Emptying afterwards would lose them;
                // this way the loop condition sees them and goes round again.
                GObjLoaded.Empty();
                // Lives to the end of this loop body and no longer. By the time PostLoad runs it
                // is gone, so a load that PostLoad begins does not count as nested on its account
                // and finishes its own objects.
                const FReadingLoad Reading;
                for (INT i = 0; i < Loaded.Num(); i++)
                {
                    UObject* Object = Loaded(i);
                    if ((Object->GetFlags() & OF_NeedLoad) && Object->GetLinker())
                        Object->GetLinker()->Preload(Object);
                }
            } while (GObjLoaded.Num());
            if (Nested)
            {
                // GObjLoaded is empty here, so the enclosing load receives exactly this list.
                // Flags are left alone: OF_NeedPostLoad must still be set for that load to finish
                // the objects.
                for (INT i = 0; i < Loaded.Num(); i++)
                    GObjLoaded.AddItem(Loaded(i));
                return;
            }
            // Script is proved safe to run before anything can run it.
            for (; Checked < Loaded.Num(); Checked++)
                if (UStruct* Struct = Cast<UStruct>(Loaded(Checked)))
                    CheckScript(Struct);
            for (INT i = 0; i < Loaded.Num(); i++)
            {
                UObject* Object = Loaded(i);
                if (Object->GetFlags() & OF_NeedPostLoad)
                {
                    // OF_NeedPostLoad goes first so that no later pass calls PostLoad again.
                    // OF_PostLoadRouted is cleared with it so that finding it set afterwards
                    // proves this very call set it.
                    Object->ClearFlags(OF_NeedPostLoad | OF_PostLoadRouted);
                    Object->PostLoad();
                    if (!(Object->GetFlags() & OF_PostLoadRouted))
                        appErrorf("%s failed to route PostLoad", Object->GetFullName());
                }
            }
        }
        if (GImportCount)
        {
            // Drops the cached import results of every loader, not just those of this load, so the
            // maps keep no pointers to non-native objects after it. Native objects stay cached.
            for (INT i = 0; i < GObjLoaders.Num(); i++)
                for (INT j = 0; j < GetLoader(i)->ImportMap.Num(); j++)
                {
                    FObjectImport& Import = GetLoader(i)->ImportMap(j);
                    if (Import.ResolvedObject && !(Import.ResolvedObject->GetFlags() & OF_Native))
                        Import.ResolvedObject = nullptr;
                }
            GImportCount = 0;
        }
    }
    catch (const char* Error)
    {
        // The caller's LoadFlags are not known here, so a text error goes to appErrorf even for a
        // load that asked to be quiet.
        appErrorf("%s", Error);
    }
}

namespace
{
// Keeps the load bracket balanced on every path out of a scope.
struct FLoadScope
{
    FLoadScope() { UObject::BeginLoad(); }
    // Destructors are noexcept by default; without noexcept(false), an error thrown out of EndLoad
    // here would end the program.
    ~FLoadScope() noexcept(false)
    {
        if (Ended)
            return;
        // Leaving through an error device that throws: only the depth is
        // restored, nothing more is loaded.
        if (std::uncaught_exceptions())
            UObject::GObjBeginLoadCount--;
        else
            UObject::EndLoad();
    }
    void End()
    {
        // Set before the call: if EndLoad throws, the depth has already been lowered, and the
        // destructor must not lower it a second time.
        Ended = 1;
        UObject::EndLoad();
    }
    UBOOL Ended = 0;
};

// A caught load error's text, copied out of the thrower's buffer (which the
// next error reuses), with the load bracket closed first when one is open.
struct FCaughtLoadError
{
    char Text[1024];
    explicit FCaughtLoadError(const char* Error, FLoadScope* Scope = nullptr)
    {
        appStrncpy(Text, Error, sizeof(Text));
        // Ended is already set when the error came out of End itself; closing again would take the
        // depth below zero.
        if (Scope && !Scope->Ended)
            Scope->End();
    }
};

// The outermost object of Object's outer chain.
UObject* Outermost(UObject* Object)
{
    // Null comes back as null, so StaticLoadObject can pass an absent outer straight on to
    // GetPackageLinker.
    while (Object && Object->GetOuter())
        Object = Object->GetOuter();
    return Object;
}

// The package name of a file name: everything up to the last "/", "\\" or
// ":" dropped, then cut at the first ".".
void PackageNameOfFile(const char* Filename, char (&Out)[256])
{
    // For "../System/Core.u" Start moves to "System/Core.u" and then to "Core.u", and the cut
    // leaves "Core". A name ending in a separator gives an empty string. Directories go first, so
    // their dots do no harm.
    const char* Start = Filename;
    for (const char* C = Filename; *C; C++)
        if (*C == '/' || *C == '\\' || *C == ':')
            Start = C + 1;
    appStrncpy(Out, Start, sizeof(Out));
    if (char* Dot = appStrchr(Out, '.'))
        *Dot = 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	Errors.
-----------------------------------------------------------------------------*/

void UObject::SafeLoadError(DWORD LoadFlags, const char* Error, const char* Fmt, ...)
{
    // LOAD_Throw outranks the other flags and passes on the bare Error, not Message, so an error
    // that climbs through several loads does not gather a prefix at each. Otherwise LOAD_Fatal
    // logs to GError, and unless LOAD_Quiet is set the warning log gets the message as well.
    char Message[4096];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Message, sizeof(Message), Fmt, Args);
    va_end(Args);
    if (LoadFlags & LOAD_Throw)
        appThrowf("%s", Error);
    if (LoadFlags & LOAD_Fatal)
        GError->Logf("%s", Message);
    if (!(LoadFlags & LOAD_Quiet) && GWarn)
        GWarn->Logf("%s", Message);
}

/*-----------------------------------------------------------------------------
	Packages.
-----------------------------------------------------------------------------*/

UPackage* UObject::CreatePackage(UObject* InOuter, const char* PkgName)
{
    // ResolveName takes both arguments by reference, so the search and the allocation below use
    // the outer and name it leaves behind. A package that already exists is returned, not made
    // twice.
    ResolveName(InOuter, PkgName, 1, 0);
    if (UPackage* Found = FindObject<UPackage>(InOuter, PkgName))
        return Found;
    UObject* Result = StaticAllocateObject(UPackage::StaticClass(), InOuter, FName(PkgName), OF_Public);
    if (!Result)
        return nullptr;
    UPackage::StaticClass()->ClassConstructor(Result);
    return (UPackage*)Result;
}

void UObject::BindPackage(UPackage* Pkg)
{
    // Binds only a registered package without an outer, and only once. AttemptedBind is set ahead
    // of ProcessRegistrants, so a call for the same package from there returns at once.
    if (!Pkg || Pkg->GetIndex() == INDEX_NONE || Pkg->DllHandle || Pkg->GetOuter() || Pkg->AttemptedBind)
        return;
    Pkg->AttemptedBind = 1;
    // All native code is linked into the program: every package is bound.
    Pkg->DllHandle = appGetDllHandle(Pkg->GetName());
    // Any non-null value marks the package as bound; GetPackageLinker tests DllHandle only for
    // null when it decides whether a package may lack a file.
    if (!Pkg->DllHandle)
        Pkg->DllHandle = (void*)&UPackage::GNativeLookupFuncs;
    if (GObjInitialized)
        ProcessRegistrants();
}

ULinkerLoad* UObject::GetPackageLinker(UObject* InOuter, const char* InFilename, DWORD LoadFlags, void*,
                                       FGuid* CompatibleGuid)
{
    ULinkerLoad* Result = nullptr;
    try
    {
        // A loader already rooted at InOuter wins over everything else: InFilename and
        // CompatibleGuid are then not looked at, and no file is searched for or opened.
        if (InOuter)
            for (INT i = 0; i < GObjLoaders.Num() && !Result; i++)
                if (GetLoader(i)->Root == InOuter)
                    Result = GetLoader(i);

        char NewFilename[PACKAGE_FILENAME_SIZE];
        if (Result)
        {
        }
        else if (!InFilename)
        {
            if (!InOuter)
                appThrowf("%s", CoreErrorFormat("PackageResolveFailed", "Can't resolve package name"));
            if (!appFindPackageFile(InOuter->GetName(), CompatibleGuid, NewFilename))
            {
                // A package bound to native code may have no file. With LOAD_AllowNative that is
                // no error but a null linker, and StaticLoadObject goes on to search memory.
                if ((LoadFlags & LOAD_AllowNative) && InOuter->IsA(UPackage::StaticClass()) &&
                    ((UPackage*)InOuter)->DllHandle)
                    return nullptr;
                appThrowf(CoreErrorFormat("PackageNotFound", "Can't find file for package '%s'"), InOuter->GetName());
            }
        }
        else
        {
            if (!appFindPackageFile(InFilename, CompatibleGuid, NewFilename))
                appThrowf(CoreErrorFormat("FileNotFound", "Can't find file '%s'"), InFilename);
            char PackageName[256];
            PackageNameOfFile(InFilename, PackageName);
            UObject* PackageOuter = nullptr;
            const char* Name = PackageName;
            UPackage* FilePackage = nullptr;
            if (*Name && ResolveName(PackageOuter, Name, 1, 0) && *Name)
                FilePackage = CreatePackage(PackageOuter, Name);
            // Without an outer the file names its own package: "Maps/Entry.u" loads into Entry.
            // That package was unknown to the first search, so the loaders are searched again lest
            // a second one be opened for it.
            if (!InOuter)
            {
                if (!FilePackage)
                    appThrowf(CoreErrorFormat("FilenameToPackage", "Can't convert filename '%s' to package name"),
                              InFilename);
                InOuter = FilePackage;
                for (INT i = 0; i < GObjLoaders.Num() && !Result; i++)
                    if (GetLoader(i)->Root == InOuter)
                        Result = GetLoader(i);
            }
            else if (InOuter != FilePackage)
                ResetLoaders(InOuter, 0, 1);
        }
        if (!Result)
            Result = ULinkerLoad::Open(InOuter, NewFilename, LoadFlags);
    }
    catch (const char* Error)
    {
        // With LOAD_Throw, SafeLoadError leaves by throwing the text again, so the null below is
        // reached only by callers that did not ask for that.
        const FCaughtLoadError Caught(Error);
        SafeLoadError(LoadFlags, Caught.Text, CoreErrorFormat("FailedLoad", "Failed to load '%s': %s"),
                      InFilename ? InFilename : InOuter ? InOuter->GetName() : "NULL", Caught.Text);
        return nullptr;
    }
    return Result;
}

UObject* UObject::LoadPackage(UObject* InOuter, const char* Filename, DWORD LoadFlags)
{
    UObject* Result = nullptr;
    FLoadScope Scope;
    try
    {
        ULinkerLoad* Linker = ULinkerLoad::Open(InOuter, Filename ? Filename : "", LoadFlags);
        // LOAD_Verify stops once the linker is open: the root is returned without its objects
        // being loaded.
        if (!(LoadFlags & LOAD_Verify))
            Linker->LoadAllObjects();
        Result = Linker->Root;
        // Closed inside the try, so that an error text thrown while the objects are finished
        // reaches the handler below; from the destructor it would pass it by.
        Scope.End();
    }
    catch (const char* Error)
    {
        const FCaughtLoadError Caught(Error, &Scope);
        SafeLoadError(LoadFlags, Caught.Text, CoreErrorFormat("FailedLoadPackage", "Failed to load package: %s"),
                      Caught.Text);
        return nullptr;
    }
    return Result;
}

/*-----------------------------------------------------------------------------
	Loading by name.
-----------------------------------------------------------------------------*/

// An outer's path for the load errors; "any package" is no object.
static const char* OuterPathName(UObject* Outer)
{
    // ANY_PACKAGE is a marker, not an object, so it is ruled out before GetPathName is called.
    return Outer == ANY_PACKAGE ? "Any" : Outer ? Outer->GetPathName() : "None";
}

UObject* UObject::StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const char* InName, const char* Filename,
                                   DWORD LoadFlags, void* Sandbox)
{
    const char* Name = InName;
    UObject* Result = nullptr;
    FLoadScope Scope;
    try
    {
        ResolveName(InOuter, Name, 1, 1);
        // Taken after ResolveName, which may have changed InOuter. Package files belong to
        // outermost objects, so the linker is asked for with this one, while the search in memory
        // keeps the exact outer.
        UObject* TopOuter = InOuter == ANY_PACKAGE ? nullptr : Outermost(InOuter);
        // "Any package" with a bare name names no file to load from: only an
        // object already loaded can answer.
        if (GForbidLinkFlag || InOuter == ANY_PACKAGE)
            Result = StaticFindObject(ObjectClass, ANY_PACKAGE, Name);
        else
        {
            if (!(LoadFlags & LOAD_FindOnly))
            {
                // LOAD_Throw is added so that a missing or bad file arrives in the handler below,
                // where remapping gets its chance, and is not reported twice.
                ULinkerLoad* Linker =
                    GetPackageLinker(TopOuter, Filename, LoadFlags | LOAD_AllowNative | LOAD_Throw, Sandbox, nullptr);
                if (Linker)
                    Result = Linker->Create(ObjectClass, FName(Name), LoadFlags, 0);
            }
            // Catches what the linker cannot give: LOAD_FindOnly requests, packages without a
            // file, and objects in memory that Create did not return.
            if (!Result)
                Result = StaticFindObject(ObjectClass, InOuter, Name);
        }
        // An object that is not found takes the same path as a failed file, so it too can be
        // answered through a remapped package.
        if (!Result)
            appThrowf(CoreErrorFormat("ObjectNotFound", "Failed to find object '%s %s.%s'"), ObjectClass->GetName(),
                      OuterPathName(InOuter), Name);
        Scope.End();
    }
    catch (const char* Error)
    {
        // Closing the bracket first finishes what was already loaded, so the remapped loads below
        // do not run inside the failed one.
        const FCaughtLoadError Caught(Error, &Scope);
        // LOAD_NoRemap stops chains: with A mapped to B and B to A, a missing object would
        // otherwise recurse without end. An explicit Filename also rules remapping out.
        if (InOuter && InOuter != ANY_PACKAGE && !(LoadFlags & LOAD_NoRemap) && !Filename && GObjPackageRemap)
        {
            TArray<FName> Remaps;
            GObjPackageRemap->MultiFind(InOuter->GetFName(), Remaps);
            for (INT i = 0; i < Remaps.Num(); i++)
            {
                UObject* RemapOuter = nullptr;
                const char* RemapName = *Remaps(i);
                if (!ResolveName(RemapOuter, RemapName, 1, 0))
                    continue;
                UPackage* RemapPackage = CreatePackage(RemapOuter, RemapName);
                if (UObject* Remapped =
                        StaticLoadObject(ObjectClass, RemapPackage, Name, nullptr, LoadFlags | LOAD_NoRemap, Sandbox))
                    return Remapped;
            }
        }
        // Reports the first failure, not that of a remap; this is why the text had to be copied
        // before other loads could reuse the error buffer.
        SafeLoadError(LoadFlags, Caught.Text, CoreErrorFormat("FailedLoadObject", "Failed to load '%s %s.%s': %s"),
                      ObjectClass->GetName(), OuterPathName(InOuter), Name, Caught.Text);
        return nullptr;
    }
    return Result;
}

UClass* UObject::StaticLoadClass(UClass* BaseClass, UObject* InOuter, const char* InName, const char* Filename,
                                 DWORD LoadFlags, void* Sandbox)
{
    try
    {
        // LOAD_Throw brings every failure to the handler below, which reports it once under the
        // caller's own flags.
        UClass* Class = (UClass*)StaticLoadObject(UClass::StaticClass(), InOuter, InName, Filename,
                                                  LoadFlags | LOAD_Throw, Sandbox);
        if (Class)
        {
            // The walk starts at Class itself, so BaseClass counts as its own child. Running off
            // the end of the superclass chain means a mismatch.
            UClass* It = Class;
            while (It && It != BaseClass)
                It = It->GetSuperClass();
            if (!It)
            {
                char ClassName[STATIC_STRING_SIZE];
                Class->GetFullName(ClassName);
                appThrowf(CoreErrorFormat("LoadClassMismatch", "%s is not a child class of %s"), ClassName,
                          GetFullNameSafe(BaseClass));
            }
        }
        return Class;
    }
    catch (const char* Error)
    {
        const FCaughtLoadError Caught(Error);
        // The text is passed through "%s" because it may hold percent signs from names.
        SafeLoadError(LoadFlags, Caught.Text, "%s", Caught.Text);
        return nullptr;
    }
}

/*-----------------------------------------------------------------------------
	Resetting loaders.
-----------------------------------------------------------------------------*/

void UObject::ResetLoaders(UObject* Pkg, UBOOL DynamicOnly, UBOOL ForceLazyLoad)
{
    // A null Pkg selects every loader. DynamicOnly takes precedence over ForceLazyLoad and keeps
    // the linkers alive; without it, the second loop deletes them. This pass must come first,
    // while the linkers it visits still exist.
    for (INT i = GObjLoaders.Num() - 1; i >= 0; i--)
    {
        ULinkerLoad* Linker = GetLoader(i);
        if (Pkg && Linker->Root != Pkg)
        {
            for (INT j = 0; j < Linker->ImportMap.Num(); j++)
            {
                FObjectImport& Import = Linker->ImportMap(j);
                if (Import.SourceLoader && Import.SourceLoader->Root == Pkg)
                {
                    // Imports of other loaders that point into Pkg's linker are cut before that
                    // linker is deleted, or they would dangle. Loader and export index are reset
                    // together, since the index means nothing without its loader.
                    Import.SourceLoader = nullptr;
                    Import.SourceExport = INDEX_NONE;
                }
            }
        }
        else if (DynamicOnly)
        {
            // Detaches only exports whose live object has a non-native class; objects of native
            // classes stay tied to the linker.
            for (INT j = 0; j < Linker->ExportMap.Num(); j++)
            {
                UObject* Live = Linker->ExportMap(j).LiveObject;
                if (Live && !(Live->GetClass()->ClassFlags & CLASS_Native))
                    Linker->DetachExport(j);
            }
        }
        else if (ForceLazyLoad)
            Linker->DetachAllLazyLoaders(1);
    }
    if (!DynamicOnly)
        for (INT i = GObjLoaders.Num() - 1; i >= 0; i--)
        {
            // Going downwards allows for one entry leaving the list per deletion. This test covers
            // a deletion that shortens it further, which would put i past the end.
            if (i >= GObjLoaders.Num())
                continue;
            ULinkerLoad* Linker = GetLoader(i);
            if (!Pkg || Linker->Root == Pkg)
                delete Linker;
        }
}
