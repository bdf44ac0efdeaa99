// Shared by the targets that load packages: a host file manager over a fresh
// directory that holds the core's and the engine's package files (empty: their
// classes are the native ones), a fatal-error device that throws, the object
// system running as a client; and a writer that stores objects built in
// memory as the exports of a package file.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "core/XnPSX2.h"
#include "core/XnPackage.h"
#include "fuzz/support/FuzzObjects.h"
#include "platform/FFileManagerHost.h"
#include "script/XnLinker.h"
#include "tests/fixtures/PackageWriter.h"
#include "tests/fixtures/ThrowingError.h"

// The directory the packages are read from.
inline std::string& FuzzRoot()
{
    static std::string Dir;
    return Dir;
}

inline void FuzzWriteFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Out(FuzzRoot() + "/" + Name, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
}

// Brings everything up once; RegisterClasses runs before the object system
// starts (the engine's classes register there).
inline void FuzzStartPackages(void (*RegisterClasses)() = nullptr)
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    char Template[] = "/tmp/xnfuzzpkgXXXXXX";
    if (!mkdtemp(Template))
        std::abort();
    FuzzRoot() = Template;
    static FThrowingError Error;
    static FOutputDeviceError* const Original = GError;
    GError = &Error;
    // Tables torn down at exit report through the original device.
    std::atexit([] { GError = Original; });
    static FFileManagerHost Files(Template);
    GFileManager = &Files;
    static FConfigCacheIni Config;
    GConfig = &Config;
    GIsClient = 1;
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    GPackageSearch.Paths = &Paths;
    FTestPackage Empty;
    Empty.Name("None");
    FuzzWriteFile("Core.u", Empty.Build());
    FuzzWriteFile("Engine.u", Empty.Build());
    FuzzStartObjects(RegisterClasses);
    // Names made after start-up take heap blocks, as once the program's
    // prune has released the pool: each run's names are purged and made
    // again.
    g_UseNamePool = 0;
}

// Loads the package file into a package of that name; answers the package,
// or null when the load failed (fatal or not), leaving the loaders and the
// load bracket as a fresh start would have them.
inline UPackage* FuzzLoadPackage(const char* PackageName, const char* Filename)
{
    UPackage* Pkg = UObject::CreatePackage(nullptr, PackageName);
    bool Loaded = false;
    try
    {
        try
        {
            Loaded = UObject::LoadPackage(Pkg, Filename, LOAD_Throw) != nullptr;
        }
        catch (const char*)
        {
        }
    }
    catch (const std::string&)
    {
        // A fatal error (which ends the program): the load was cut short where
        // it stood. Code read in part and supers not yet checked are
        // dropped, so that the collection that follows does not walk them.
        UObject::GObjBeginLoadCount = 0;
        UObject::GObjLoaded.Empty();
        for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
            if (UStruct* Struct = Cast<UStruct>(UObject::GObjObjects(i)))
                if (Struct->GetLinker() && !(Struct->GetFlags() & OF_Native))
                {
                    Struct->Script.Empty();
                    Struct->DiscardedValues.Empty();
                    // A super the load never got to check.
                    if (Struct->SuperField && !Struct->SuperField->IsA(Struct->GetClass()))
                        Struct->SuperField = nullptr;
                }
    }
    return Loaded ? Pkg : nullptr;
}

// Reads every lazy array still waiting, drops the loaders and collects
// everything the run made.
inline void FuzzCleanUp()
{
    try
    {
        UObject::ResetLoaders(nullptr, 0, 1);
    }
    catch (const std::string&)
    {
    }
    try
    {
        UObject::ResetLoaders(nullptr, 0, 0);
    }
    catch (const std::string&)
    {
    }
    UObject::CollectGarbage(OF_Native);
}

// Stores objects as a package's exports: each object through its own
// Serialize, names and object references as the package's compact indices.
// Objects outside the set are imports the caller gives.
class FFuzzPackageWriter
{
public:
    FTestPackage Pkg;
    std::map<UObject*, int32_t> Refs;

    FFuzzPackageWriter()
    {
        Pkg.Name("None");
        CorePackage = Pkg.Import("Core", "Package", 0, "Core");
    }
    // An import of a class of the core package (its object is the class).
    int32_t CoreClass(UClass* Class)
    {
        auto It = Refs.find(Class);
        if (It != Refs.end())
            return It->second;
        return Refs[Class] = Pkg.Import("Core", "Class", CorePackage, Class->GetName());
    }
    // Enters Object as an export (its data written later by Finish).
    void Add(UObject* Object, int32_t Outer, int32_t Super = 0)
    {
        const int32_t ClassRef = Object->GetClass() == UClass::StaticClass() ? 0 : CoreClass(Object->GetClass());
        Refs[Object] = Pkg.Export(ClassRef, Object->GetName(), {}, Outer);
        Pkg.Exports.back().SuperIndex = Super;
        Order.push_back(Object);
    }
    // Writes every export's data.
    void Finish()
    {
        for (UObject* Object : Order)
            Pkg.Exports[Refs[Object] - 1].Data = Data(Object);
    }
    std::vector<uint8_t> Data(UObject* Object)
    {
        FIndexArchive Ar(*this);
        Object->Serialize(Ar);
        return std::vector<uint8_t>(Ar.Bytes.GetTypedData(), Ar.Bytes.GetTypedData() + Ar.Bytes.Num());
    }

private:
    int32_t CorePackage;
    std::vector<UObject*> Order;

    class FIndexArchive : public FBufferArchive
    {
    public:
        explicit FIndexArchive(FFuzzPackageWriter& InOwner) : Owner(InOwner)
        {
            Saving = 1;
            Persistent = 1;
        }
        FArchive& operator<<(FName& N) override
        {
            INT Index = MapName(&N);
            return *this << AR_INDEX(Index);
        }
        FArchive& operator<<(UObject*& Object) override
        {
            INT Index = MapObject(Object);
            return *this << AR_INDEX(Index);
        }
        INT MapName(FName* N) override { return Owner.Pkg.Name(**N); }
        INT MapObject(UObject* Object) override
        {
            if (!Object)
                return 0;
            auto It = Owner.Refs.find(Object);
            if (It != Owner.Refs.end())
                return It->second;
            if (UClass* Class = Cast<UClass>(Object))
                return Owner.CoreClass(Class);
            return 0;
        }

    private:
        FFuzzPackageWriter& Owner;
    };
};
