/*
 * Keeps the global object table and its name hash, and carries objects through creation, lookup,
 * registration, serialization and destruction. Creation checks the class, settles the name, takes
 * new memory or that of an object being replaced, fills header and properties, and then enters the
 * object in table and hash; the class constructor runs last, over the prepared memory. The table,
 * the hash chains and the list of free indices have to stay in step, and both creation and the
 * destructor change them. StaticInit has to come first, as it clears the hash and registers the
 * core classes.
 */
#include "core/XnObj.h"

#include <cstdarg>

#include "core/FConfigCache.h"
#include "core/XnLocalize.h"
#include "core/XnGarbage.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "core/XnSystem.h"
#include "core/XnCommandlet.h"
#include "core/XnLanguage.h"
#include "core/XnTextBuffer.h"
#include "script/XnLinker.h"
#include "core/XnProp.h"
#include "script/XnLinker.h"

/*-----------------------------------------------------------------------------
	Globals.
-----------------------------------------------------------------------------*/

UBOOL g_temp_load = 0;
// While this is zero, FindFunctionChecked answers null without searching.
UBOOL GIsScriptable = 0;
void (*GSerializeAllHit)(FArchive& Ar, DWORD KeepFlags, DWORD TagFlag, TArray<UClass*>* ClassList) = nullptr;
// Optional hook, called by ConditionalDestroy before Destroy, while the object's properties and
// loader are still in place.
void (*GObjectDestroyed)(UObject* Object) = nullptr;

TArray<UObject*> UObject::GObjObjects;
TArray<INT> UObject::GObjAvailable;
// Bucket heads. The bucket depends on the name alone, so objects of one name in different outers
// share a chain.
UObject* UObject::GObjHash[OBJ_HASH_SIZE];
TArray<UObject*> UObject::GObjRoot;
TArray<ULinkerLoad*> UObject::GObjLoaders;
TArray<UObject*> UObject::GObjLoaded;
UPackage* UObject::GObjTransientPkg = nullptr;
INT UObject::GObjInitialized = 0;
// Nesting depth of ProcessRegistrants. While it is above zero, StaticAllocateObject accepts
// classes that have no index yet.
INT UObject::GObjRegisterCount = 0;
UObject* UObject::GAutoRegister = nullptr;
TArray<UObject*> UObject::GObjRegistrants;

IMPLEMENT_CLASS(UObject)

namespace
{
// The one-entry cache of IsA: (base asked for, object class, answer).
UClass* IsACacheBase = nullptr;
UClass* IsACacheClass = nullptr;
bool IsACacheResult = false;

// Appends Src to the text in Dest (STATIC_STRING_SIZE bytes), cutting it at
// the end of the buffer.
void AppendText(char* Dest, const char* Src)
{
    // Dest has to be terminated within its buffer, so at least one byte is left for the copy.
    const INT Len = appStrlen(Dest);
    appStrncpy(Dest + Len, Src, STATIC_STRING_SIZE - Len);
}

// A localised error text used as a format, checked against the built-in one.
const char* ErrorFormat(const char* Key, const char* Package, const char* BuiltIn)
{
    return LocalizeFormat(LocalizeError(Key, Package), BuiltIn);
}

// A class whose stored layout is smaller than the native object its
// constructor builds (a damaged package): nothing of it may be built.
[[noreturn]] void RefuseSmallerThanConstructor(UClass* Class)
{
    appErrorf("Class %s: properties size %i is smaller than the %i bytes of its native object; package %s is damaged",
              Class->GetPathName(), Class->GetPropertiesSize(), Class->ConstructorSize,
              Class->GetOuter() ? Class->GetOuter()->GetName() : "None");
}
} // namespace

/*-----------------------------------------------------------------------------
	Construction and destruction.
-----------------------------------------------------------------------------*/

UObject::UObject(EStaticConstructor, const char* InName, const char* InPackageName, DWORD InFlags)
    : Index(INDEX_NONE), HashNext(nullptr), StateFrame(nullptr), Linker(nullptr), LinkerIndex(INDEX_NONE),
      PendingPackage(InPackageName), ObjectFlags(InFlags | OF_Native), Name(NAME_None), Class(nullptr),
      NameText(InName)
{
    // Before the object system runs, wait on the auto-registration list
    // (linked through HashNext, which holds a whole pointer on this host).
    if (!GObjInitialized)
    {
        HashNext = GAutoRegister;
        GAutoRegister = this;
    }
}

UObject::~UObject()
{
    // An object that never got an index is in neither table nor hash, so there is nothing to undo.
    if (Index != INDEX_NONE && GObjInitialized && !GIsCriticalError)
    {
        ConditionalDestroy();
        // The bucket is computed from Name, which must therefore still be the name the object was
        // hashed under.
        UnhashObject(0);
        GObjObjects(Index) = nullptr;
        // The freed index goes to the end of the list; StaticAllocateObject relies on that when it
        // rebuilds an object in its old slot.
        GObjAvailable.AddItem(Index);
    }
    if (StateFrame)
    {
        appFree(StateFrame);
        StateFrame = nullptr;
    }
}

void UObject::FreeObjectMemory(void* Object)
{
    appFree(Object);
}

/*-----------------------------------------------------------------------------
	Table, hash and root set.
-----------------------------------------------------------------------------*/

void UObject::AddObject(INT InIndex)
{
    // INDEX_NONE asks for a slot: the index freed last, or else a new one at the end. Any other
    // value is the slot to fill, as when an object is rebuilt in place.
    if (InIndex == INDEX_NONE)
    {
        if (GObjAvailable.Num())
        {
            InIndex = GObjAvailable.Last();
            GObjAvailable.Remove(GObjAvailable.Num() - 1);
        }
        else
        {
            if (GObjObjects.Capacity == 0)
            {
                GObjObjects.Empty(OBJ_INITIAL_SLOTS);
                appMemset(GObjObjects.GetData(), 0, (INT)FArray::ByteCount(OBJ_INITIAL_SLOTS, sizeof(UObject*)));
            }
            else if (GObjObjects.Num() == GObjObjects.Capacity)
            {
                // Grow as one append of 8,192 slots would, all null, then put
                // the count back.
                const INT Old = GObjObjects.Num();
                GObjObjects.AddZeroed(OBJ_GROW_SLOTS);
                // Cleared up to the capacity and not just over the appended slots, since growth
                // may reserve more than was asked for.
                appMemset(&GObjObjects(Old), 0,
                          (INT)FArray::ByteCount(GObjObjects.Capacity - Old, sizeof(UObject*)));
                // With the old count restored, the Add below hands out index Old and the rest
                // stays as spare room.
                GObjObjects.Count = Old;
            }
            InIndex = GObjObjects.Add();
        }
    }
    GObjObjects(InIndex) = this;
    Index = InIndex;
    HashObject();
}

void UObject::HashObject()
{
    // The mask works as a modulus only while OBJ_HASH_SIZE is a power of two.
    const INT Bucket = Name.GetIndex() & (OBJ_HASH_SIZE - 1);
    // New objects go to the head, so of several matches a lookup finds the one hashed last.
    HashNext = GObjHash[Bucket];
    GObjHash[Bucket] = this;
}

void UObject::UnhashObject(INT)
{
    // Link is the address of the pointer that leads to the current object, so removing the head of
    // a chain needs no case of its own.
    UObject** Link = &GObjHash[Name.GetIndex() & (OBJ_HASH_SIZE - 1)];
    while (*Link)
    {
        if (*Link == this)
            *Link = HashNext;
        else
            Link = &(*Link)->HashNext;
    }
}

void UObject::AddToRoot()
{
    GObjRoot.AddItem(this);
}

void UObject::RemoveFromRoot()
{
    GObjRoot.RemoveItem(this);
}

// The range test keeps an unset index away from the table, and the last test catches a slot that
// now holds another object. Index is read from the object itself, so its memory must still be
// readable.
UBOOL UObject::IsValid() const
{
    return Index >= 0 && Index < GObjObjects.Num() && GObjObjects(Index) == this;
}

// Attaches the object to a loader, or detaches it with null and INDEX_NONE, as Destroy does. The
// old export entry is cleared only if it still points at this object, so an entry taken over by
// another one is kept. The entry of the new loader is not written here.
void UObject::SetLinker(ULinkerLoad* L, INT I)
{
    // The export entry of the loader the object leaves forgets it.
    if (Linker && Linker != L && Linker->ExportMap.IsValidIndex(LinkerIndex) &&
        Linker->ExportMap(LinkerIndex).LiveObject == this)
        Linker->ExportMap(LinkerIndex).LiveObject = nullptr;
    Linker = L;
    LinkerIndex = I;
}

// The walk starts at Outer, so an object is not in itself. A null SomeOuter answers 1 for every
// object.
UBOOL UObject::IsIn(UObject* SomeOuter) const
{
    for (UObject* It = Outer; It; It = It->Outer)
        if (It == SomeOuter)
            return 1;
    return SomeOuter == nullptr;
}

/*-----------------------------------------------------------------------------
	Type test.
-----------------------------------------------------------------------------*/

bool UObject::IsA(UClass* SomeBase) const
{
    // An object of the class itself is the common case: answered without
    // the cache, so it keeps the last walked answer.
    if (!SomeBase || Class == SomeBase)
        return true;
    // SomeBase is not null here, so the nulls that ResetIsACache leaves can never match.
    if (SomeBase == IsACacheBase && Class == IsACacheClass)
        return IsACacheResult;
    bool Result = false;
    // Walked as fields: a damaged package can put a field of another kind
    // (a property, say) in a class's chain before loading rejects it.
    for (const UField* It = Class; It; It = It->SuperField)
    {
        if (It == SomeBase)
        {
            Result = true;
            break;
        }
    }
    IsACacheBase = SomeBase;
    IsACacheClass = Class;
    IsACacheResult = Result;
    return Result;
}

// Needed when a class goes away or its parent chain changes: the cache compares addresses, and a
// new class at an old address would get the old answer.
void UObject::ResetIsACache()
{
    IsACacheBase = IsACacheClass = nullptr;
    IsACacheResult = false;
}

/*-----------------------------------------------------------------------------
	Names.
-----------------------------------------------------------------------------*/

const char* UObject::GetPathName(UObject* StopOuter, char* Str) const
{
    // A buffer given by the caller has to hold STATIC_STRING_SIZE bytes, because AppendText cuts
    // the text only there.
    char* Result = Str ? Str : appStaticString1024();
    // The recursion below stops before it reaches StopOuter, so this case only answers a caller
    // asking for an object relative to itself.
    if (this == StopOuter)
    {
        appStrcpy(Result, "None");
        return Result;
    }
    Result[0] = 0;
    if (Outer != StopOuter && Outer)
    {
        // The outer's path is written into the same buffer first. For C in B in A the result is
        // A.B.C, or B.C when StopOuter is A.
        Outer->GetPathName(StopOuter, Result);
        AppendText(Result, ".");
    }
    AppendText(Result, GetName());
    return Result;
}

const char* UObject::GetFullName(char* Str) const
{
    char* Result = Str ? Str : appStaticString1024();
    appStrncpy(Result, Class ? Class->GetName() : "None", STATIC_STRING_SIZE);
    AppendText(Result, " ");
    // The path is built apart: GetPathName fills a whole buffer.
    char Path[STATIC_STRING_SIZE];
    AppendText(Result, GetPathName(nullptr, Path));
    return Result;
}

const char* GetFullNameSafe(const UObject* Object, char* Str)
{
    if (Object)
        return Object->GetFullName(Str);
    char* Result = Str ? Str : appStaticString1024();
    appStrcpy(Result, "None");
    return Result;
}

// Strips trailing digits from the class name and appends the class's own counter until the name is
// free in InOuter. For a class Light2 with its counter at 7, the first candidate is Light7; if
// that is taken, Light8 follows.
FName UObject::MakeUniqueObjectName(UObject* InOuter, UClass* InClass)
{
    // Class names are bounded by the name table's 63 characters, so the base
    // always fits its buffer.
    char Base[NAME_SIZE];
    appStrncpy(Base, InClass->GetName(), NAME_SIZE);
    INT BaseLen = appStrlen(Base);
    while (BaseLen > 0 && Base[BaseLen - 1] >= '0' && Base[BaseLen - 1] <= '9')
        Base[--BaseLen] = 0;
    char Candidate[NAME_SIZE];
    for (;;)
    {
        const INT Number = InClass->UniqueCounter;
        // Added as unsigned, because overflow of a signed number is undefined.
        InClass->UniqueCounter = (INT)((DWORD)InClass->UniqueCounter + 1u);
        char Digits[16];
        appSnprintf(Digits, sizeof(Digits), "%i", Number);
        // Base and digits together keep to 62 characters, and it is the base that gets cut: with a
        // three-digit number at most 59 of its characters remain.
        const INT Keep = BaseLen < 62 - appStrlen(Digits) ? BaseLen : 62 - appStrlen(Digits);
        appMemcpy(Candidate, Base, Keep);
        appStrcpy(Candidate + Keep, Digits);
        // Searched without a class, since an object of any class with this name in the same outer
        // would clash.
        if (!StaticFindObject(nullptr, InOuter, Candidate))
            return FName(Candidate);
    }
}

// Underscores pair up from the left: Fire_Hit gives "Fire Hit", A__B gives A_B, and three in a row
// give an underscore and then a blank.
void appAssignName(FName& Name, const char* Ident)
{
    char Local[256];
    const INT Len = appStrlen(Ident);
    // The result is never longer than Ident, so Len + 1 bytes are enough; up to 255 characters fit
    // in Local with the terminator.
    char* Buffer = Len >= 256 ? (char*)appMalloc((unsigned)Len + 1, "AssignName") : Local;
    INT Out = 0;
    for (INT i = 0; i < Len; i++)
    {
        if (Ident[i] == '_')
        {
            // At the last character this reads the terminator, so a single trailing underscore
            // becomes a blank.
            if (Ident[i + 1] == '_')
            {
                Buffer[Out++] = '_';
                i++;
            }
            else
                Buffer[Out++] = ' ';
        }
        else
            Buffer[Out++] = Ident[i];
    }
    Buffer[Out] = 0;
    Name = FName(Buffer);
    if (Buffer != Local)
        appFree(Buffer);
}

/*-----------------------------------------------------------------------------
	Finding.
-----------------------------------------------------------------------------*/

UObject* UObject::StaticFindObject(UClass* InClass, UObject* InOuter, FName InName, UBOOL ExactClass)
{
    if (InName == NAME_None)
        return nullptr;
    for (UObject* Hash = GObjHash[InName.GetIndex() & (OBJ_HASH_SIZE - 1)]; Hash; Hash = Hash->HashNext)
    {
        // Other names can share the bucket, so the name itself is compared. A null InOuter matches
        // only objects without an outer, while ANY_PACKAGE leaves the outer out of the test.
        if (Hash->Name == InName && (InOuter == ANY_PACKAGE || Hash->Outer == InOuter) &&
            (!InClass || (ExactClass ? Hash->Class == InClass : Hash->IsA(InClass))))
            return Hash;
    }
    return nullptr;
}

UObject* UObject::StaticFindObject(UClass* InClass, UObject* InOuter, const char* InName, UBOOL ExactClass)
{
    // ANY_PACKAGE is a marker and not an object to search in, so the path is resolved from the top
    // instead.
    UObject* Resolved = InOuter == ANY_PACKAGE ? nullptr : InOuter;
    if (!ResolveName(Resolved, InName, 0, 0))
        return nullptr;
    // FNAME_Find keeps a failed search from adding its text to the name table. A text the table
    // lacks cannot be the name of an object.
    const FName Found(InName, FNAME_Find);
    if (Found == NAME_None)
        return nullptr;
    return StaticFindObject(InClass, InOuter == ANY_PACKAGE ? ANY_PACKAGE : Resolved, Found, ExactClass);
}

UObject* UObject::StaticFindObjectChecked(UClass* InClass, UObject* InOuter, const char* InName, UBOOL ExactClass)
{
    UObject* Result = StaticFindObject(InClass, InOuter, InName, ExactClass);
    if (!Result)
        appErrorf(ErrorFormat("ObjectNotFound", "Core", "Failed to find object '%s %s.%s'"), InClass->GetName(),
                  InOuter == ANY_PACKAGE ? "Any" : InOuter ? InOuter->GetName() : "None", InName);
    return Result;
}

// Compares the name of the direct outer only, so equally named outers are not told apart and
// objects without an outer never match.
UObject* UObject::StaticFindObjectByName(UClass* InClass, FName OuterName, FName InName)
{
    for (UObject* Hash = GObjHash[InName.GetIndex() & (OBJ_HASH_SIZE - 1)]; Hash; Hash = Hash->HashNext)
        if (Hash->Name == InName && Hash->Outer && Hash->Outer->Name == OuterName && (!InClass || Hash->IsA(InClass)))
            return Hash;
    return nullptr;
}

// Reduces a path to its last part and moves InOuter to the object holding it: A.B.C leaves B in
// InOuter and C in InName. InName then points into the given text, or into a static buffer after a
// configuration reference. When a later part is not found, both have already moved past the
// earlier ones.
UBOOL UObject::ResolveName(UObject*& InOuter, const char*& InName, UBOOL Create, UBOOL Throw)
{
    // A configuration reference: "ini:" or "usr:", a section and a key.
    if ((!appStrnicmp(InName, "ini:", 4) || !appStrnicmp(InName, "usr:", 4)) && appStrlen(InName) < 1024 &&
        appStrchr(InName, '.'))
    {
        char Text[256];
        appStrncpy(Text, InName + 4, sizeof(Text));
        // Split at the last dot, because a section may contain dots itself:
        // ini:Engine.Engine.Console gives the section Engine.Engine and the key Console.
        char* Dot = Text + appStrlen(Text);
        while (Dot > Text && *Dot != '.')
            Dot--;
        char* Result = appStaticString1024();
        if (*Dot != '.' || !GConfig)
            return 0;
        *Dot = 0;
        if (!GConfig->GetString(Text, Dot + 1, Result, STATIC_STRING_SIZE,
                                !appStrnicmp(InName, "ini:", 4) ? "System" : "User"))
        {
            if (Throw)
                appThrowf(ErrorFormat("ConfigNotFound", "Core", "Can't find '%s' in configuration"), InName);
            return 0;
        }
        // The configured value takes the place of the reference and is resolved below like any
        // other path, package parts included.
        InName = Result;
    }
    // Every leading dotted part becomes the outer; a path names its packages
    // from the top, whatever outer ("any package" included) was given.
    if (InOuter == ANY_PACKAGE && appStrchr(InName, '.'))
        InOuter = nullptr;
    while (const char* Dot = appStrchr(InName, '.'))
    {
        char Part[256];
        const INT Len = (INT)(Dot - InName) < 255 ? (INT)(Dot - InName) : 255;
        appMemcpy(Part, InName, Len);
        Part[Len] = 0;
        UObject* Found = nullptr;
        if (Create)
        {
            const char* PartName = Part;
            // Part has no dot in it, so the nested call goes no deeper.
            if (!ResolveName(InOuter, PartName, 1, 0))
                return 0;
            const FName PackageName(PartName);
            Found = StaticFindObject(UPackage::StaticClass(), InOuter, PackageName);
            if (!Found)
            {
                // Allocation leaves the package without its constructor run, hence the call that
                // follows.
                Found = StaticAllocateObject(UPackage::StaticClass(), InOuter, PackageName, OF_Public);
                if (Found)
                    UPackage::StaticClass()->ClassConstructor(Found);
            }
        }
        else
        {
            // When nothing is to be created, a part unknown to the name table ends the search at
            // once and is not added to it.
            const FName PartName(Part, FNAME_Find);
            if (PartName == NAME_None)
                return 0;
            Found = StaticFindObject(UPackage::StaticClass(), InOuter, PartName);
            // Packages take precedence, but any other object can be a step of the path too, such
            // as a class that holds the last part.
            if (!Found)
                Found = StaticFindObject(nullptr, InOuter, PartName);
        }
        if (!Found)
            return 0;
        InOuter = Found;
        InName = Dot + 1;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Creation.
-----------------------------------------------------------------------------*/

UObject* UObject::StaticAllocateObject(UClass* InClass, UObject* InOuter, FName InName, DWORD SetFlags,
                                       UObject* Template, FOutputDevice* Error, UObject* Ptr, UBOOL bTemplateInstance)
{
    // Answers an object with header, properties and table entry in place but its class constructor
    // not yet run; the caller runs that next, as StaticConstructObject does. Refusals are logged
    // to Error and answer null, except for a class smaller than its native object and a
    // replacement by another class, which go to appErrorf.
    if (!Error)
        Error = GError;
    if (!InClass)
    {
        Error->Logf("Empty class for object %s", *InName);
        return nullptr;
    }
    // During ProcessRegistrants a class may be used before its own turn comes, for instance
    // UPackage when Register has to make a package.
    if (InClass->Index == INDEX_NONE && GObjRegisterCount == 0)
    {
        Error->Logf("Unregistered class for %s", *InName);
        return nullptr;
    }
    // A layout too small for the object header (a damaged loaded class)
    // cannot hold an object.
    if (InClass->GetPropertiesSize() < (INT)sizeof(UObject))
    {
        Error->Logf("Class %s is too small for an object: %s", InClass->GetName(), *InName);
        return nullptr;
    }
    if (!InClass->FitsConstructor())
        RefuseSmallerThanConstructor(InClass);
    if (InClass->ClassFlags & CLASS_Abstract)
    {
        Error->Logf(ErrorFormat("Abstract", "Core", "Can't create object %s: class %s is abstract"), *InName,
                    InClass->GetName());
        return nullptr;
    }
    if (!InOuter && InClass != UPackage::StaticClass())
    {
        Error->Logf(ErrorFormat("NotPackaged", "Core", "Objects of class %s must be in a package: %s"),
                    InClass->GetName(), *InName);
        return nullptr;
    }
    // The outer may also be of a class derived from WithinClass; a null WithinClass sets no limit.
    if (InOuter && InClass->WithinClass && !InOuter->IsA(InClass->WithinClass))
    {
        Error->Logf(ErrorFormat("NotWithin", "Core", "Object %s %s created in %s instead of %s"), InClass->GetName(),
                    *InName, InOuter->GetClass()->GetName(), InClass->WithinClass->GetName());
        return nullptr;
    }

    if (InName == NAME_None)
    {
        // FName::GetEntry reports names only outside loading, so raising the flag keeps the name
        // lookups made here out of the run-time report. The former value is put back because a
        // load may be running already.
        const UBOOL WasLoading = GIsLoading;
        GIsLoading = 1;
        InName = MakeUniqueObjectName(InOuter, InClass);
        GIsLoading = WasLoading;
    }
    if (FNameEntry* Entry = FName::GetEntry(InName.GetIndex()))
        Entry->Flags |= NAMEF_Reported;

    // The same name, outer and class is rebuilt in place. The name is looked
    // up as a name, never as a dotted path.
    UObject* Existing = StaticFindObject(InClass, InOuter, InName);
    // Stays INDEX_NONE for a new object, which makes AddObject choose the slot.
    INT Slot = INDEX_NONE;
    UObject* Result;
    UClass* SavedWithin = nullptr;
    DWORD SavedAbstract = 0;
    void (*SavedConstructor)(void*) = nullptr;
    INT SavedConstructorSize = 0;
    UBOOL SavedSerializesAsObject = 0;
    // Marks the native record a loaded class lies over (the check of loaded
    // script knows native classes by it).
    void (UObject::*SavedStaticConstructor)() = nullptr;
    bool WasClass = false;
    if (!Existing)
    {
        // A block passed as Ptr has to hold GetPropertiesSize() bytes. It is used only for a new
        // object, not when an existing one is replaced.
        Result = Ptr ? Ptr
                     : (UObject*)appMalloc((unsigned)InClass->GetPropertiesSize(),
                                           FName::GetEntry(InName.GetIndex())->Name);
    }
    else
    {
        // The search also accepts derived classes, so the object found can be of another class,
        // and its block was sized for that class.
        if (Existing->GetClass() != InClass)
            appErrorf(ErrorFormat("NoReplace", "Engine", "Can't replace %s with %s"), Existing->GetFullName(),
                      InClass->GetName());
        // The bits in OF_KeepFlags outlive the replacement; the others come from the caller.
        SetFlags |= Existing->GetFlags() & OF_KeepFlags;
        Slot = Existing->Index;
        if (Existing->IsA(UClass::StaticClass()))
        {
            // The refill below overwrites the whole record, so these fields are saved before the
            // destructor runs and written back at the end.
            UClass* OldClass = (UClass*)Existing;
            WasClass = true;
            SavedWithin = OldClass->WithinClass;
            SavedAbstract = OldClass->ClassFlags & CLASS_Abstract;
            SavedConstructor = OldClass->ClassConstructor;
            SavedConstructorSize = OldClass->ConstructorSize;
            SavedSerializesAsObject = OldClass->SerializesAsObject;
            SavedStaticConstructor = OldClass->ClassStaticConstructor;
        }
        // Only the contents go: the block is used again at the same address, so pointers held
        // elsewhere lead to the rebuilt object.
        Existing->~UObject();
        // The destructor has just put Slot at the end of the free list. It is taken back, or
        // AddObject would later give the same index to a second object.
        GObjAvailable.Remove(GObjAvailable.Num() - 1);
        Result = Existing;
    }

    if (InClass->ClassFlags & CLASS_Transient)
        SetFlags |= OF_Transient;

    // A plain object header first; the class constructor builds the rest.
    Result = new ((EInternal*)Result) UObject;
    // The header is set field by field, because InitProperties starts only after it.
    Result->Index = INDEX_NONE;
    Result->HashNext = nullptr;
    Result->StateFrame = nullptr;
    Result->Linker = nullptr;
    Result->LinkerIndex = INDEX_NONE;
    Result->Outer = InOuter;
    Result->ObjectFlags = SetFlags;
    Result->Name = InName;
    Result->Class = InClass;
    Result->NameText = FName::GetEntry(InName.GetIndex())->Name;

    const INT Size = InClass->GetPropertiesSize();
    // Both counts are Size, so a template has to be at least as large as an object of InClass.
    // Without one, the class defaults are used.
    InitProperties((BYTE*)Result, Size, InClass, (BYTE*)Template, Size, Result, bTemplateInstance);
    // From here on the object can be found. Name has to be final by now, since it chooses the
    // bucket.
    Result->AddObject(Slot);

    if (InClass->ClassFlags & CLASS_PerObjectConfig)
    {
        Result->LoadConfig(0, nullptr, nullptr);
        Result->LoadLocalized(0, nullptr);
    }
    if (WasClass)
    {
        // The record is not constructed yet: its fields are written in
        // place, and its constructor keeps them.
        BYTE* Raw = (BYTE*)Result;
        DWORD Flags;
        appMemcpy(Raw + STRUCT_OFFSET(UClass, WithinClass), &SavedWithin, sizeof(SavedWithin));
        // Read, merged and written back, so that the flags filled in above stay and only the
        // abstract bit is added.
        appMemcpy(&Flags, Raw + STRUCT_OFFSET(UClass, ClassFlags), sizeof(Flags));
        Flags |= SavedAbstract;
        appMemcpy(Raw + STRUCT_OFFSET(UClass, ClassFlags), &Flags, sizeof(Flags));
        appMemcpy(Raw + STRUCT_OFFSET(UClass, ClassConstructor), &SavedConstructor, sizeof(SavedConstructor));
        appMemcpy(Raw + STRUCT_OFFSET(UClass, ConstructorSize), &SavedConstructorSize, sizeof(SavedConstructorSize));
        appMemcpy(Raw + STRUCT_OFFSET(UClass, SerializesAsObject), &SavedSerializesAsObject,
                  sizeof(SavedSerializesAsObject));
        appMemcpy(Raw + STRUCT_OFFSET(UClass, ClassStaticConstructor), &SavedStaticConstructor,
                  sizeof(SavedStaticConstructor));
    }
    return Result;
}

UObject* UObject::StaticConstructObject(UClass* InClass, UObject* InOuter, FName InName, DWORD SetFlags,
                                        UObject* Template, FOutputDevice* Error, UBOOL bTemplateInstance)
{
    UObject* Result =
        StaticAllocateObject(InClass, InOuter, InName, SetFlags, Template, Error, nullptr, bTemplateInstance);
    // The constructor runs over a finished header and filled properties and must not reset them.
    if (Result)
        InClass->ClassConstructor(Result);
    return Result;
}

void UObject::InitProperties(BYTE* Data, INT DataCount, UClass* DefaultsClass, BYTE* Defaults, INT DefaultsCount,
                             UObject* DestObject, UBOOL bTemplateInstance)
{
    // Fills the block behind the header in layers: a raw copy of the template or the class
    // defaults, zeros for the rest, class defaults for the transient properties of a template
    // instance, and last a proper copy of each property on ConstructChain.
    const INT HeaderSize = (INT)sizeof(UObject);
    if (!Defaults && DefaultsClass && DefaultsClass->Defaults.Num())
    {
        Defaults = DefaultsClass->Defaults.GetTypedData();
        DefaultsCount = DefaultsClass->Defaults.Num();
    }
    INT Inited = HeaderSize;
    if (Defaults)
    {
        // Never past the block being filled.
        if (DefaultsCount > DataCount)
            DefaultsCount = DataCount;
        if (DefaultsCount > HeaderSize)
            appMemcpy(Data + HeaderSize, Defaults + HeaderSize, DefaultsCount - HeaderSize);
        Inited = DefaultsCount > HeaderSize ? DefaultsCount : HeaderSize;
    }
    // If, say, the header took 64 bytes, with 200 bytes of defaults for a block of 240, bytes 64
    // to 199 would be copied and 200 to 239 cleared here.
    if (Inited < DataCount)
        appMemset(Data + Inited, 0, DataCount - Inited);

    const bool ClassHasDefaults = DefaultsClass && DefaultsClass->Defaults.Num();
    if (bTemplateInstance && DestObject && ClassHasDefaults)
    {
        // Transient values are not taken over from a template but start from the class default.
        // Properties that reach past either block are left out.
        BYTE* ClassDefaults = DefaultsClass->Defaults.GetTypedData();
        const INT ClassDefaultsCount = DefaultsClass->Defaults.Num();
        for (TFieldIterator<UProperty> It(DestObject->GetClass()); It; ++It)
            if ((It->PropertyFlags & PF_Transient) && It->Offset + It->GetSize() <= ClassDefaultsCount &&
                It->Offset + It->GetSize() <= DataCount)
                appMemcpy(Data + It->Offset, ClassDefaults + It->Offset, It->GetSize());
    }
    if (ClassHasDefaults && Defaults)
    {
        // After the raw copy these properties still share whatever memory the source values own.
        // Each is cleared first, so that CopyCompleteValue does not take the source's storage for
        // the destination's own.
        for (UProperty* P = DefaultsClass->ConstructChain; P; P = P->ConstructChainNext)
        {
            if (P->Offset < DefaultsCount)
            {
                appMemset(Data + P->Offset, 0, P->GetSize());
                P->CopyCompleteValue(Data + P->Offset, Defaults + P->Offset, DestObject);
            }
        }
    }
}

// Counterpart of the ConstructChain pass in InitProperties: destroys the values made there.
// Destroy runs it, and the properties must not be used afterwards.
void UObject::ExitProperties(BYTE* Data, UClass* InClass)
{
    for (UProperty* P = InClass->ConstructChain; P; P = P->ConstructChainNext)
        P->DestroyValue(Data + P->Offset);
}

void UObject::InitClassDefaultObject(BYTE* Block, UClass* InClass, UBOOL SetOuter)
{
    // The block becomes an object of the class (its constructor, where it
    // has one), with a header of its own.
    if (!InClass->FitsConstructor())
        RefuseSmallerThanConstructor(InClass);
    appMemset(Block, 0, sizeof(UObject));
    if (InClass->ClassConstructor)
        InClass->ClassConstructor(Block);
    else
        new ((EInternal*)Block) UObject;
    UObject* Header = (UObject*)Block;
    Header->Class = InClass;
    // The block never enters the object table; without an index its destructor leaves table and
    // hash alone.
    Header->Index = INDEX_NONE;
    Header->LinkerIndex = INDEX_NONE;
    if (SetOuter)
        Header->Outer = InClass->GetOuter();
    // Starts from the parent's defaults; what this class adds beyond them becomes zero. It runs
    // after the constructor and so replaces what that left behind the header.
    InitProperties(Block, InClass->GetPropertiesSize(), InClass->GetSuperClass(), nullptr, 0,
                   SetOuter ? Header : nullptr, 0);
}

/*-----------------------------------------------------------------------------
	Registration.
-----------------------------------------------------------------------------*/

void UObject::Register()
{
    // Read before the fields change: up to now they hold the texts given to the static
    // constructor, and NameText is replaced below.
    const char* PackageText = PendingPackage;
    const char* ObjectName = NameText;

    UObject* PackageOuter = nullptr;
    const char* PackageName = PackageText;
    UObject* Package = nullptr;
    // Leading packages are created on the way: for the text A.B this leaves A in PackageOuter and
    // B in PackageName.
    if (PackageText && ResolveName(PackageOuter, PackageName, 1, 0))
    {
        const FName Resolved(PackageName);
        Package = StaticFindObject(UPackage::StaticClass(), PackageOuter, Resolved);
        if (!Package)
        {
            Package = StaticAllocateObject(UPackage::StaticClass(), PackageOuter, Resolved, OF_Public, nullptr,
                                           GError, nullptr, 0);
            if (Package)
                UPackage::StaticClass()->ClassConstructor(Package);
        }
    }
    Outer = Package;
    Name = FName(ObjectName ? ObjectName : "");
    // The text now comes from the name table, whose spelling may differ in letter case from the
    // one given.
    NameText = FName::GetEntry(Name.GetIndex())->Name;
    LinkerIndex = INDEX_NONE;
    HashNext = nullptr;

    if (!Outer)
        appErrorf("Autoregistered object %s is unpackaged", GetFullName());
    if (Name == NAME_None)
        appErrorf("Autoregistered object %s has invalid name", GetFullName());
    // An object of any class with this name and outer is a conflict; nothing is rebuilt in place
    // here.
    if (StaticFindObject(nullptr, Outer, Name))
        appErrorf("Autoregistered object %s already exists", GetFullName());
    AddObject(INDEX_NONE);
}

void UObject::ConditionalRegister()
{
    if (Index == INDEX_NONE)
        Register();
}

void UObject::ProcessRegistrants()
{
    // Only the outermost call does the work. The waiting list is emptied into GObjRegistrants
    // first, because registering an object reuses its HashNext for the hash chain.
    if (++GObjRegisterCount == 1)
    {
        // Newest first, as the list holds them.
        while (GAutoRegister)
        {
            UObject* Object = GAutoRegister;
            GAutoRegister = Object->HashNext;
            Object->HashNext = nullptr;
            GObjRegistrants.AddItem(Object);
        }
        // ConditionalRegister passes over objects that already have an index.
        for (INT i = 0; i < GObjRegistrants.Num(); i++)
            GObjRegistrants(i)->ConditionalRegister();
        GObjRegistrants.Empty();
    }
    GObjRegisterCount--;
}

void UObject::StaticInit()
{
    GNoGC = ParseParam(appCmdLine(), "NOGC");
    for (INT i = 0; i < OBJ_HASH_SIZE; i++)
        GObjHash[i] = nullptr;

    // The core records, built (and queued) on first use, in this order.
    UObject::StaticClass();
    UClass::StaticClass();
    USubsystem::StaticClass();
    USystem::StaticClass();
    UProperty::StaticClass();
    UStructProperty::StaticClass();
    UField::StaticClass();
    UMapProperty::StaticClass();
    UArrayProperty::StaticClass();
    UFixedArrayProperty::StaticClass();
    UStrProperty::StaticClass();
    UNameProperty::StaticClass();
    UClassProperty::StaticClass();
    UObjectProperty::StaticClass();
    UFloatProperty::StaticClass();
    UBoolProperty::StaticClass();
    UIntProperty::StaticClass();
    UByteProperty::StaticClass();
    UDelegateProperty::StaticClass();
    ULanguage::StaticClass();
    UTextBufferFactory::StaticClass();
    UFactory::StaticClass();
    UPackage::StaticClass();
    UCommandlet::StaticClass();
    ULinker::StaticClass();
    ULinkerLoad::StaticClass();
    UEnum::StaticClass();
    UTextBuffer::StaticClass();
    UConst::StaticClass();
    UFunction::StaticClass();
    UStruct::StaticClass();

    // Has to follow the calls above: records built while this is zero queue themselves for
    // registration, and later ones do not. ProcessRegistrants then works off the queue.
    GObjInitialized = 1;
    ProcessRegistrants();

    UObject* Transient =
        StaticAllocateObject(UPackage::StaticClass(), nullptr, FName("Transient"), 0, nullptr, GError, nullptr, 0);
    UPackage::StaticClass()->ClassConstructor(Transient);
    GObjTransientPkg = (UPackage*)Transient;
    GObjTransientPkg->AddToRoot();

    // Built in place in storage of its own: its tables come from GMalloc,
    // which exists only once start-up has installed it.
    alignas(TMultiMap<FName, FName>) static unsigned char RemapStorage[sizeof(TMultiMap<FName, FName>)];
    // The test keeps a second call from building a new map over the one in use.
    if (!GObjPackageRemap)
        GObjPackageRemap = new (RemapStorage) TMultiMap<FName, FName>;
    GObjPackageRemap->Add(FName("OstralI"), FName("OstralShare"));
}

/*-----------------------------------------------------------------------------
	Routed protocols.
-----------------------------------------------------------------------------*/

UBOOL UObject::ConditionalDestroy()
{
    if (Index == INDEX_NONE || (ObjectFlags & OF_Destroyed))
        return 0;
    // Set before the hook and Destroy run, so that a nested call from either returns 0 at once.
    ObjectFlags |= OF_Destroyed;
    // UObject::Destroy sets this bit again. If it is still clear afterwards, an override did not
    // call its base version, and the error below says so.
    ObjectFlags &= ~OF_DestroyRouted;
    if (GObjectDestroyed)
        GObjectDestroyed(this);
    Destroy();
    if (!(ObjectFlags & OF_DestroyRouted))
        appErrorf("%s failed to route Destroy", GetFullName());
    return 1;
}

void UObject::Destroy()
{
    // An override has to finish with its properties before it calls this, since ExitProperties
    // destroys their values.
    ObjectFlags |= OF_DestroyRouted;
    if (Class)
        ExitProperties((BYTE*)this, Class);
    SetLinker(nullptr, INDEX_NONE);
}

void UObject::ConditionalPostLoad()
{
    if (!(ObjectFlags & OF_NeedPostLoad))
        return;
    // The request is cleared first, so a nested call does not run PostLoad twice. The routing bit
    // is checked as in ConditionalDestroy.
    ObjectFlags &= ~(OF_NeedPostLoad | OF_PostLoadRouted);
    PostLoad();
    if (!(ObjectFlags & OF_PostLoadRouted))
        appErrorf("%s failed to route PostLoad", GetFullName());
}

void UObject::PostLoad()
{
    ObjectFlags |= OF_PostLoadRouted;
}

void UObject::ConditionalShutdownAfterError()
{
    if (ObjectFlags & OF_ErrorShutdown)
        return;
    // Set before the call, so the shutdown is not tried again if it throws or comes back here.
    ObjectFlags |= OF_ErrorShutdown;
    try
    {
        ShutdownAfterError();
    }
    catch (...)
    {
    }
}

void UObject::Serialize(FArchive& Ar)
{
    // The cast is unchecked, so TagUsed may be set only on an FArchiveTagUsed.
    if (Ar.TagUsed)
        SerializeThrough(static_cast<FArchiveTagUsed&>(Ar));
    else
        SerializeThrough(Ar);
}

// The collector's archive, or the list its drain tags through.
template <class TArchive>
constexpr bool IsTagArchive = std::is_same_v<TArchive, FArchiveTagUsed> || std::is_same_v<TArchive, FArchiveTagUsed::FDrainList>;

// One body for ordinary archives and the collector's, with the differences settled at compile
// time. It passes the header references, then the state frame, then the properties.
template <class TArchive>
void UObject::SerializeThrough(TArchive& Ar)
{
    // Drain raises an error for an object that comes back without this bit.
    ObjectFlags |= OF_SerializeRouted;
    // For other objects the class has to be loaded before its properties can be walked. Records
    // whose class is UClass skip both that preload and the property pass below.
    const bool IsClassRecord = Class == UClass::StaticClass();
    if (!IsClassRecord)
        Ar.Preload(Class);

    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        Ar << Name;
        Ar << Outer;
        // A copy is passed, so the archive cannot change Class through the reference; the same
        // goes for the linker below.
        UObject* ClassRef = Class;
        Ar << ClassRef;
        if (!g_temp_load)
        {
            UObject* LinkerRef = (UObject*)Linker;
            Ar << LinkerRef;
        }
    }

    if (!Ar.Transacting)
    {
        if (ObjectFlags & OF_HasStack)
        {
            if (!StateFrame)
            {
                // A frame has to exist before its fields can be passed through the archive.
                // InitExecution is not to affect the flags, so they are put back.
                const DWORD Flags = ObjectFlags;
                InitExecution();
                ObjectFlags = Flags;
            }
            // Passed as plain objects and cast afterwards, so an object of the wrong kind becomes
            // null instead of being used as a node.
            UObject* Node = StateFrame->Node;
            UObject* StateNode = StateFrame->StateNode;
            Ar << Node;
            Ar << StateNode;
            StateFrame->Node = Cast<UStruct>(Node);
            StateFrame->StateNode = Cast<UState>(StateNode);
            Ar.ByteOrderSerialize(&StateFrame->ProbeMask, 8);
            Ar.ByteOrderSerialize(&StateFrame->LatentAction, 4);
            if (StateFrame->Node)
            {
                // The script has to be present before an offset into it can be checked or turned
                // into a pointer.
                Ar.Preload(StateFrame->Node);
                UStruct* CodeNode = StateFrame->Node;
                // The code position travels as an offset from the start of the node's script,
                // because an address is of no use in another run. INDEX_NONE stands for no code;
                // for a script of 100 bytes, 0 to 99 are accepted.
                INT Offset = StateFrame->Code ? (INT)(StateFrame->Code - CodeNode->Script.GetTypedData()) : INDEX_NONE;
                Ar << AR_INDEX(Offset);
                if (Offset != INDEX_NONE && (Offset < 0 || Offset >= CodeNode->Script.Num()))
                    appErrorf("%s: Offset mismatch: %i %i", GetFullName(), Offset, CodeNode->Script.Num());
                StateFrame->Code = Offset != INDEX_NONE ? CodeNode->Script.GetTypedData() + Offset : nullptr;
            }
            else
                StateFrame->Code = nullptr;
        }
        else if (StateFrame)
        {
            // The flag decides: an object without OF_HasStack does not keep a frame it had before.
            appFree(StateFrame);
            StateFrame = nullptr;
        }
    }

    if (!IsClassRecord)
    {
        // The collector's archive tags the values directly, loads and saves use the tagged form,
        // and the rest, transactions included, takes the plain binary walk.
        if constexpr (IsTagArchive<TArchive>)
            Ar.TagValues(Class, (BYTE*)this);
        else if ((Ar.IsLoading() || Ar.IsSaving()) && !Ar.Transacting)
            Class->SerializeTaggedProperties(Ar, (BYTE*)this, Class);
        else
            Class->SerializeBin(Ar, (BYTE*)this, 0);
    }
    // The collector counts nothing.
    if constexpr (!IsTagArchive<TArchive>)
    {
        const DWORD Size = (DWORD)GetPropertiesSize();
        Ar.CountBytes(Size, Size);
    }
}

// Beside Serialize's body, which it runs in line.
void FArchiveTagUsed::Drain()
{
    // Nothing reads the context between two objects: it is put back once.
    UObject* const SavedContext = Context;
    FDrainList List(*this);
    // Serializing one object can add others to the list, so the loop runs until it is empty,
    // newest first. References are followed through the list and not by recursion.
    while (List.Top != List.Bottom)
    {
        // The last element goes; the buffer stays for the next.
        UObject* Object = *--List.Top;
        Context = Object;
        // The body UObject::Serialize runs, without the virtual call, where
        // the object's class does not override it.
        if (Object->GetClass()->SerializesAsObject)
            Object->SerializeThrough(List);
        else
            List.OutOfLine([&](FArchiveTagUsed& Ar) { Object->Serialize(Ar); });
        if (!(Object->GetFlags() & OF_SerializeRouted))
        {
            // Sync comes before both ways out, the error as well as the normal end.
            List.Sync();
            appErrorf("%s failed to route Serialize", Object->GetFullName());
        }
    }
    List.Sync();
    Context = SavedContext;
}

void UObject::Modify()
{
    // No undo buffer is ever installed here.
}

void UObject::PostEditChange()
{
    Modify();
}

void UObject::LanguageChange()
{
    LoadLocalized(0, nullptr);
}

INT UObject::GetPropertiesSize()
{
    return Class->GetPropertiesSize();
}


/*-----------------------------------------------------------------------------
	Field lookup.
-----------------------------------------------------------------------------*/

UField* UObject::FindObjectField(FName InName, UBOOL Global)
{
    // The current state comes first, so its fields hide those of the same name in the class.
    // Global leaves the state out.
    if (StateFrame && StateFrame->StateNode && !Global)
        if (UField* Field = StateFrame->StateNode->FindHashedField(InName))
            return Field;
    return Class ? Class->FindHashedField(InName) : nullptr;
}

UFunction* UObject::FindFunction(FName InName, UBOOL Global)
{
    // If the name belongs to a field of another kind, the answer is null; the search does not go
    // on behind that field.
    return Cast<UFunction>(FindObjectField(InName, Global));
}

UFunction* UObject::FindFunctionChecked(FName InName, UBOOL Global)
{
    // Callers have to allow for null even from this checked form, as it is the answer whenever
    // scripts are off.
    if (!GIsScriptable)
        return nullptr;
    UFunction* Result = FindFunction(InName, Global);
    if (!Result)
        appErrorf("Failed to find function %s in %s", *InName, GetFullName());
    return Result;
}

UState* UObject::FindState(FName InName)
{
    // The 1 is for Global: states are looked up in the class, whatever state the object is in.
    return Cast<UState>(FindObjectField(InName, 1));
}
