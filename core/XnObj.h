// UObject: the base of every reflected object, with the global object table,
// the name hash, the root set, naming and finding, creation and the routed
// Destroy/PostLoad/Serialize protocols.
//
// UObject's operations are defined over several files:
//   core/XnObj.cpp         the object table, naming, finding, creation,
//                          properties and the routed protocols
//   core/XnLoad.cpp        loading packages and objects
//   core/XnSavePackage.cpp saving a package
//   core/XnGarbage.cpp     garbage collection
//   core/XnObjConfig.cpp   configuration and localised properties, language
//   core/XnObjExec.cpp     the tick, console commands, shutdown
//   script/XnScript.cpp    events, functions, states (running script)
//   script/XnExec.cpp      the script machine's instructions
//   script/Xn*Natives.cpp, script/XnCasts.cpp  the native functions
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/FGuid.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "core/XnMap.h"
#include "core/XnName.h"
#include "core/XnString.h"
#include "script/XnStack.h"

class UObject;
class UField;
class UStruct;
class UState;
class UClass;
class UFunction;
class UProperty;
class UPackage;
class ULinkerLoad;
class FFrame;
class FFileManager;

/*-----------------------------------------------------------------------------
	Flags and markers.
-----------------------------------------------------------------------------*/

enum EObjectFlags : DWORD
{
    OF_Transactional = 0x00000001,
    OF_Unreachable = 0x00000002,
    OF_Public = 0x00000004,
    OF_TagImport = 0x00000008,
    OF_TagExport = 0x00000010,
    OF_TagGarbage = 0x00000040,
    OF_NeedLoad = 0x00000200,
    OF_EliminateReferences = 0x00000400,
    OF_Transient = 0x00004000,
    OF_Preloading = 0x00008000,
    OF_LoadForClient = 0x00010000,
    OF_LoadForServer = 0x00020000,
    OF_LoadForEdit = 0x00040000,
    OF_Standalone = 0x00080000,
    OF_NotForClient = 0x00100000,
    OF_NotForServer = 0x00200000,
    OF_NotForEdit = 0x00400000,
    OF_Destroyed = 0x00800000,
    OF_NeedPostLoad = 0x01000000,
    OF_HasStack = 0x02000000,
    OF_Native = 0x04000000,
    OF_Marked = 0x08000000,
    OF_ErrorShutdown = 0x10000000,
    OF_PostLoadRouted = 0x20000000,
    OF_SerializeRouted = 0x40000000,
    OF_DestroyRouted = 0x80000000,
    // Kept when an object is replaced in place.
    OF_KeepFlags = OF_Native | OF_Marked,
};

// Given as an outer to find and load: any outer. A pointer-sized marker with
// every bit set.
#define ANY_PACKAGE ((UObject*)(intptr_t)-1)

// Selects the registration constructor of objects built by native code.
enum EStaticConstructor { EC_StaticConstructor };
// Selects the placement operator new that builds in given memory.
enum EInternal { EC_Internal };

// Tables of the object system.
enum
{
    OBJ_HASH_SIZE = 4096,
    OBJ_INITIAL_SLOTS = 32768,
    OBJ_GROW_SLOTS = 8192,
};

// A native handler: called on the context object with the script frame and
// a result pointer (members are reached through NativeThunk).
typedef void (*Native)(UObject* Context, FFrame& Stack, void* Result);

// Set by the engine's tick around its temporary in-memory level load; while
// set, reference gathering does not follow an object's loader.
extern UBOOL g_temp_load;
// Set while script may run; function lookup answers null while it is clear.
extern UBOOL GIsScriptable;
// The engine's extra garbage-collection roots (its effect-object pools), run
// through the collector's archive; installed by the engine, null until then.
extern void (*GSerializeAllHit)(FArchive& Ar, DWORD KeepFlags, DWORD TagFlag, TArray<UClass*>* ClassList);
// Properties the engine keeps for itself beside the object header (an
// actor's level), which the console's "SET" refuses to write; installed by
// the engine, null until then.
extern UBOOL (*GEngineKeepsProperty)(const UProperty* Property);
// Told of every object as it is destroyed (before its Destroy runs), so a
// layer above that keeps a plain pointer to an object can let go of it:
// the voice engine's phrase receiver. Installed by that layer; null until.
extern void (*GObjectDestroyed)(UObject* Object);

/*-----------------------------------------------------------------------------
	FUnknown and the state frame.
-----------------------------------------------------------------------------*/

class FUnknown
{
public:
    virtual DWORD QueryInterface(const FGuid&, void**) { return 0; }
    virtual DWORD AddRef() { return 0; }
    virtual DWORD Release() { return 0; }
};


/*-----------------------------------------------------------------------------
	Class declaration macros.
-----------------------------------------------------------------------------*/

// Everything a native class declares besides its own members: its record
// (built on first use of StaticClass), the functions that build and link it,
// its class-level constants and the operators new that build objects of it.
#define DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                              \
private:                                                                                                             \
    static UClass* PrivateStaticClass;                                                                               \
                                                                                                                     \
public:                                                                                                              \
    typedef TSuperClass Super;                                                                                       \
    typedef TClass ThisClass;                                                                                        \
    enum { StaticClassFlags = (TStaticFlags) };                                                                      \
    static UClass* GetPrivateStaticClass##TClass(const char* Package);                                               \
    static void InitializePrivateStaticClass##TClass();                                                              \
    static UClass* StaticClass()                                                                                     \
    {                                                                                                                \
        if (!PrivateStaticClass)                                                                                     \
        {                                                                                                            \
            PrivateStaticClass = GetPrivateStaticClass##TClass(#TPackage);                                           \
            InitializePrivateStaticClass##TClass();                                                                  \
        }                                                                                                            \
        return PrivateStaticClass;                                                                                   \
    }                                                                                                                \
    /* The record, or null while not yet made (no object of the class exists then). */                               \
    static UClass* StaticClassIfMade() { return PrivateStaticClass; }                                                \
    static const char* StaticPackage() { return #TPackage; }                                                         \
    void* operator new(size_t, UObject* InOuter = (UObject*)UObject::GetTransientPackage(), FName InName = NAME_None, \
                       DWORD InFlags = 0)                                                                            \
    {                                                                                                                \
        return UObject::StaticAllocateObject(StaticClass(), InOuter, InName, InFlags);                               \
    }                                                                                                                \
    void* operator new(size_t, EInternal* Mem) { return (void*)Mem; }                                               \
    void operator delete(void* Object) { UObject::FreeObjectMemory(Object); }                                        \
    void operator delete(void*, UObject*, FName, DWORD) {}                                                           \
    void operator delete(void*, EInternal*) {}

// A native class with its own placement constructor.
#define DECLARE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                                   \
    DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                                  \
    static void InternalConstructor(void* X) { new ((EInternal*)X) TClass; }

// A class whose objects construct as one of its ancestors (abstract classes).
#define DECLARE_ABSTRACT_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                          \
    DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)

// A native class of the engine: its placement constructor leaves a null
// block alone.
#define DECLARE_ENGINE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                            \
    DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                                  \
    static void InternalConstructor(void* X)                                                                         \
    {                                                                                                                \
        if (X)                                                                                                       \
            new ((EInternal*)X) TClass;                                                                              \
    }

// The class an outer of every object of this class must belong to.
#define DECLARE_WITHIN(TWithinClass) typedef TWithinClass StaticWithinClass;

// The class declaring the Serialize(FArchive&) its argument names (only
// named in decltype: other overloads of Serialize are passed by).
template <class TDeclarer>
TDeclarer* SerializeDeclarer(void (TDeclarer::*)(FArchive&));

// Where the data of native class T ends: the offset a derived class's first
// byte member gets (a script subclass's properties may fill T's tail).
template <class T>
struct TDataSizeProbe : T
{
    BYTE DataSizeProbe;
};
#define XN_NATIVE_DATA_SIZE(Class) STRUCT_OFFSET(TDataSizeProbe<Class>, DataSizeProbe)

// Defines the record pointer and the two registration functions.
#define IMPLEMENT_CLASS(TClass)                                                                                      \
    UClass* TClass::PrivateStaticClass = nullptr;                                                                    \
    UClass* TClass::GetPrivateStaticClass##TClass(const char* Package)                                               \
    {                                                                                                                \
        return UClass::MakeNativeRecord(sizeof(TClass), XN_NATIVE_DATA_SIZE(TClass), StaticClassFlags, &#TClass[1],  \
                                        Package,                                                                     \
                                        TClass::StaticConfigName(), &TClass::InternalConstructor,                    \
                                        static_cast<void (UObject::*)()>(&TClass::StaticConstructor),                \
                                        std::is_same_v<decltype(SerializeDeclarer(&TClass::Serialize)), UObject*>); \
    }                                                                                                                \
    void TClass::InitializePrivateStaticClass##TClass()                                                              \
    {                                                                                                                \
        UClass::LinkNativeRecord(PrivateStaticClass, TClass::Super::StaticClass(), TClass::StaticWithinClass::StaticClass()); \
    }

/*-----------------------------------------------------------------------------
	UObject.
-----------------------------------------------------------------------------*/

class UObject : public FUnknown
{
    DECLARE_BASE_CLASS(UObject, UObject, 0x1, Core)
    DECLARE_WITHIN(UObject)
    static void InternalConstructor(void* X) { new ((EInternal*)X) UObject; }
    static const char* StaticConfigName() { return "System"; }

public:
    // Header, in declared order.
    INT Index;                // slot in GObjObjects; INDEX_NONE until added
    UObject* HashNext;        // next in the name bucket; before registration the auto-registration link
    FStateFrame* StateFrame;  // owned; set only with OF_HasStack
    ULinkerLoad* Linker;      // loader the object came from
    INT LinkerIndex;          // export index in Linker
    union
    {
        UObject* Outer;             // containing object; null only for top-level packages
        const char* PendingPackage; // before registration: the package-name text
    };
    DWORD ObjectFlags;
    FName Name;
    UClass* Class;
    const char* NameText; // the name's characters; before registration the name text

    // Only StaticAllocateObject fills the header; the class constructor then
    // sets the dispatch pointer.
    UObject() : Name(E_NoInit) {}
    // The registration constructor of objects built by native code.
    UObject(EStaticConstructor, const char* InName, const char* InPackageName, DWORD InFlags);
    UObject(const UObject&) = delete;
    UObject& operator=(const UObject&) = delete;

    // Virtual operations, in slot order after FUnknown's.
    virtual ~UObject();
    virtual void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr);
    virtual void ProcessDelegate(FName DelegateName, void* Delegate, void* Parms, void* Result = nullptr);
    virtual void ProcessState(FLOAT DeltaSeconds);
    virtual UBOOL ProcessRemoteFunction(UFunction* Function, void* Parms, FFrame* Stack);
    virtual void Modify();
    virtual void PostLoad();
    virtual void Destroy();
    virtual void Serialize(FArchive& Ar);
    virtual UBOOL IsPendingKill() { return 0; }
    virtual INT GotoState(FName State);
    virtual INT GotoLabel(FName Label);
    virtual void InitExecution();
    virtual void ShutdownAfterError() {}
    virtual void PostEditChange();
    virtual void CallFunction(FFrame& Stack, void* Result, UFunction* Function);
    virtual UBOOL ScriptConsoleExec(const char* Cmd, FOutputDevice& Ar, UObject* Executor);
    virtual void Register();
    virtual void LanguageChange();
    virtual UBOOL IsPendingDelete() { return 0; }
    virtual INT GetPropertiesSize();
    virtual void NetDirty(UProperty*) {}

    // Run once on a class's defaults when the class registers; nothing here.
    void StaticConstructor() {}

    // Accessors.
    INT GetIndex() const { return Index; }
    FName GetFName() const { return Name; }
    const char* GetName() const { return NameText ? NameText : *Name; }
    UObject* GetOuter() const { return Outer; }
    UClass* GetClass() const { return Class; }
    DWORD GetFlags() const { return ObjectFlags; }
    void SetFlags(DWORD F) { ObjectFlags |= F; }
    void ClearFlags(DWORD F) { ObjectFlags &= ~F; }
    ULinkerLoad* GetLinker() const { return Linker; }
    INT GetLinkerIndex() const { return LinkerIndex; }
    FStateFrame* GetStateFrame() const { return StateFrame; }

    // Whether the object's class or one of its superclasses is SomeBase; a
    // null SomeBase answers true. Shares one cache entry with Cast.
    bool IsA(UClass* SomeBase) const;
    // Whether the object lies (directly or through outers) inside SomeOuter.
    UBOOL IsIn(UObject* SomeOuter) const;
    UBOOL IsValid() const;

    // Table and hash.
    void AddObject(INT InIndex);
    void HashObject();
    void UnhashObject(INT OuterIndex);
    void AddToRoot();
    void RemoveFromRoot();
    void SetLinker(ULinkerLoad* L, INT I);

    // Texts: into Str, or into a rotating static buffer when Str is null.
    const char* GetPathName(UObject* StopOuter = nullptr, char* Str = nullptr) const;
    const char* GetFullName(char* Str = nullptr) const;

    // Creation and the routed protocols.
    void ConditionalRegister();
    UBOOL ConditionalDestroy();
    void ConditionalPostLoad();
    void ConditionalShutdownAfterError();
    // Prepares Block (the class's properties size) as the default object of
    // InClass: a header of that class, then the superclass's defaults.
    static void InitClassDefaultObject(BYTE* Block, UClass* InClass, UBOOL SetOuter);
    // Per-class configuration and localised texts.
    void LoadConfig(UBOOL Propagate = 0, UClass* InClass = nullptr, const char* Filename = nullptr);
    void LoadLocalized(UBOOL Propagate = 0, UClass* InClass = nullptr);
    // Objects never write their configuration back.
    void SaveConfig(DWORD = 0, const char* = nullptr) {}
    static void ResetConfig(UClass* InClass, const char* PropName = nullptr, UBOOL Propagate = 0);
    static void SetKey(UClass* InClass, const char* Str);

    // Script fields of the object: current state first, then the class.
    UField* FindObjectField(FName InName, UBOOL Global = 0);
    UFunction* FindFunction(FName InName, UBOOL Global = 0);
    UFunction* FindFunctionChecked(FName InName, UBOOL Global = 0);
    UState* FindState(FName InName);

    // Statics: table state.
    static TArray<UObject*> GObjObjects;
    static TArray<INT> GObjAvailable;
    static UObject* GObjHash[OBJ_HASH_SIZE];
    static TArray<UObject*> GObjRoot;
    static TArray<ULinkerLoad*> GObjLoaders;
    static TArray<UObject*> GObjLoaded;
    static UPackage* GObjTransientPkg;
    static INT GObjInitialized;
    static INT GObjRegisterCount;
    static UObject* GAutoRegister;
    static TArray<UObject*> GObjRegistrants;

    // Loading (see XnLoad.cpp).
    static INT GObjBeginLoadCount;
    static INT GImportCount;
    static DWORD GForbidLinkFlag;
    static TMultiMap<FName, FName>* GObjPackageRemap;
    static void BeginLoad();
    static void EndLoad();
    static UObject* LoadPackage(UObject* InOuter, const char* Filename, DWORD LoadFlags);
    static UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const char* InName, const char* Filename,
                                     DWORD LoadFlags, void* Sandbox);
    static UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const char* Name, const char* Filename,
                                   DWORD LoadFlags, void* Sandbox);
    static UPackage* CreatePackage(UObject* InOuter, const char* PkgName);
    static ULinkerLoad* GetPackageLinker(UObject* InOuter, const char* Filename, DWORD LoadFlags, void* Sandbox,
                                         FGuid* CompatibleGuid);
    static void SafeLoadError(DWORD LoadFlags, const char* Error, const char* Fmt, ...);
    static void BindPackage(UPackage* Pkg);
    static void ResetLoaders(UObject* Pkg, UBOOL DynamicOnly, UBOOL ForceLazyLoad);
    // Writes the objects of package InOuter that Base and the objects
    // carrying TopLevelFlags reach (see XnSavePackage.cpp); true when the
    // file was written. Conform: the loader of an earlier version whose
    // indices the file keeps. The file is the in-memory one, or with
    // HostFiles that manager's Filename, replaced only by a complete file.
    static UBOOL SavePackage(UObject* InOuter, UObject* Base, DWORD TopLevelFlags, const char* Filename,
                             FOutputDevice* Error, ULinkerLoad* Conform = nullptr, FFileManager* HostFiles = nullptr);
    // The language of localised texts ("int" at first).
    static void SetLanguage(const char* LanguageExt);
    static const char* GetLanguage();

    static ULinkerLoad* GetLoader(INT i) { return GObjLoaders(i); }
    static UPackage* GetTransientPackage() { return GObjTransientPkg; }
    static INT GetInitialized() { return GObjInitialized; }

    static FName MakeUniqueObjectName(UObject* InOuter, UClass* InClass);
    static UObject* StaticFindObject(UClass* InClass, UObject* InOuter, FName InName, UBOOL ExactClass = 0);
    static UObject* StaticFindObject(UClass* InClass, UObject* InOuter, const char* InName, UBOOL ExactClass = 0);
    static UObject* StaticFindObjectChecked(UClass* InClass, UObject* InOuter, const char* InName,
                                            UBOOL ExactClass = 0);
    static UObject* StaticFindObjectByName(UClass* InClass, FName OuterName, FName InName);
    // Splits a dotted path: every leading part becomes InOuter (found, or
    // with Create made as a package); InName is left at the last part.
    static UBOOL ResolveName(UObject*& InOuter, const char*& InName, UBOOL Create, UBOOL Throw);

    static UObject* StaticAllocateObject(UClass* InClass, UObject* InOuter = (UObject*)GetTransientPackage(),
                                         FName InName = NAME_None, DWORD SetFlags = 0, UObject* Template = nullptr,
                                         FOutputDevice* Error = GError, UObject* Ptr = nullptr,
                                         UBOOL bTemplateInstance = 0);
    static UObject* StaticConstructObject(UClass* InClass, UObject* InOuter = (UObject*)GetTransientPackage(),
                                          FName InName = NAME_None, DWORD SetFlags = 0, UObject* Template = nullptr,
                                          FOutputDevice* Error = GError, UBOOL bTemplateInstance = 0);
    static void InitProperties(BYTE* Data, INT DataCount, UClass* DefaultsClass, BYTE* Defaults, INT DefaultsCount,
                               UObject* DestObject, UBOOL bTemplateInstance);
    static void ExitProperties(BYTE* Data, UClass* InClass);

    // Starts the object system: the core class records, the registrants and
    // the "Transient" package.
    static void StaticInit();
    // Registers every object waiting on the auto-registration list (only in
    // the outermost of nested calls).
    static void ProcessRegistrants();
    // Collection: marks from the root set, objects carrying a keep flag and
    // the objects of the listed classes; destroys and deletes the rest.
    static void CollectGarbage(DWORD KeepFlags, TArray<UClass*>* ClassList = nullptr);
    // Destroys, then deletes, every object still marked unreachable, and
    // purges unreached names. AllReached: the caller knows every object was
    // reached, so only names are purged.
    static void PurgeGarbage(UBOOL AllReached = 0);
    // Names are never purged on this platform: kept for its callers.
    static void PurgeFNames() {}
    // Closes every package loader; later loads by name search memory only.
    static void CleanUpLiners();
    // The per-frame check: a table conflict made at start-up is fatal.
    static void StaticTick();
    // The object system's console commands; 1 when taken.
    static UBOOL StaticExec(const char* Cmd, FOutputDevice& Ar = *GLog);
    // Lets every object shut down after a fatal error (once).
    static void StaticShutdownAfterError();
    // Destroys every object and empties the tables.
    static void StaticExit();
    // Returns an object's memory to GMalloc.
    static void FreeObjectMemory(void* Object);
    // Forgets the cached answer of IsA (a class record is going away).
    static void ResetIsACache();

    // Script interpreter entry bound to every script function.
    void ProcessInternal(FFrame& Stack, void* Result);
    // The script machine's token, conversion and native handlers.
#include "script/XnObjNatives.inl"

    // Serialize's body, on the archive's own type when that is final. The
    // collector calls it directly for an object whose class does not
    // override Serialize (UClass::SerializesAsObject). In line (in
    // Serialize and the collector's work-list loop, both beside it): the
    // collector runs it once an object.
    template <class TArchive>
    [[gnu::always_inline]] inline void SerializeThrough(TArchive& Ar);

private:
    void ClearHeaderForRegistration();
};

// Objects by the template class's record.
template <class T>
T* FindObject(UObject* Outer, const char* Name, UBOOL ExactClass = 0)
{
    return (T*)UObject::StaticFindObject(T::StaticClass(), Outer, Name, ExactClass);
}
template <class T>
T* FindObjectChecked(UObject* Outer, const char* Name, UBOOL ExactClass = 0)
{
    return (T*)UObject::StaticFindObjectChecked(T::StaticClass(), Outer, Name, ExactClass);
}
template <class T>
T* ConstructObject(UClass* Class, UObject* Outer = (UObject*)UObject::GetTransientPackage(),
                   FName Name = NAME_None, DWORD SetFlags = 0, UObject* Template = nullptr)
{
    return (T*)UObject::StaticConstructObject(Class, Outer, Name, SetFlags, Template);
}

template <class T>
T* LoadObject(UObject* Outer, const char* Name, const char* Filename = nullptr, DWORD LoadFlags = 0,
              void* Sandbox = nullptr)
{
    return (T*)UObject::StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox);
}
template <class T>
UClass* LoadClass(UObject* Outer, const char* Name, const char* Filename = nullptr, DWORD LoadFlags = 0,
                  void* Sandbox = nullptr)
{
    return UObject::StaticLoadClass(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox);
}

// The language extension of localisation files (63 characters at most).
extern char GLanguage[64];

// The full name of an object, "None" for null.
const char* GetFullNameSafe(const UObject* Object, char* Str = nullptr);

// The last native or cast number registered twice or outside its table; 0
// when none. Checked once per frame.
extern INT GNativeDuplicate;
extern INT GCastDuplicate;

// Set once StaticShutdownAfterError has run: it runs once per run.
extern UBOOL GShutdownAfterErrorDone;

// Assigns to Name the name made from an identifier: "_" becomes a blank and
// "__" one "_".
void appAssignName(FName& Name, const char* Ident);
