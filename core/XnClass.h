// Reflection records: fields, structs, states, functions, constants,
// enumerations and classes, the field iterator and the type tests.
#pragma once

#include "core/XnObj.h"

/*-----------------------------------------------------------------------------
	Flags.
-----------------------------------------------------------------------------*/

enum EClassFlags : DWORD
{
    CLASS_Abstract = 0x00000001,
    CLASS_Config = 0x00000004,
    CLASS_Transient = 0x00000008,
    CLASS_Localized = 0x00000020,
    CLASS_Native = 0x00000080,
    CLASS_PerObjectConfig = 0x00000400,
    CLASS_IsAUProperty = 0x00008000,
    CLASS_IsAUObjectProperty = 0x00010000,
    CLASS_IsAUBoolProperty = 0x00020000,
    CLASS_IsAUState = 0x00040000,
    CLASS_IsAUFunction = 0x00080000,
    // Added to every registered class.
    CLASS_RegisterAdds = 0x00000012,
    // Inherited from the superclass at registration.
    CLASS_Inherit = 0x003F86EC,
};

enum EStructFlags : DWORD
{
    // Instance data 16-byte aligned, size a multiple of 16.
    STRUCT_Align16 = 0x00000002,
};

enum EFunctionFlags : DWORD
{
    FUNC_Exec = 0x00000200,
    FUNC_Native = 0x00000400,
    FUNC_Net = 0x00000040,
};

enum { FUNCTION_HASH_SIZE = 32 };

/*-----------------------------------------------------------------------------
	UField.
-----------------------------------------------------------------------------*/

class UField : public UObject
{
    DECLARE_ABSTRACT_CLASS(UField, UObject, 0x1, Core)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    UField* SuperField;
    UField* Next;
    UField* HashNext;

    UField() {}
    explicit UField(UField* InSuperField) : SuperField(InSuperField) {}
    UField(EStaticConstructor, const char* InName, const char* InPackageName, DWORD InFlags)
        : UObject(EC_StaticConstructor, InName, InPackageName, InFlags)
    {
    }
    ~UField() override { ConditionalDestroy(); }

    void PostLoad() override;
    void Serialize(FArchive& Ar) override;
    void Register() override;
    INT GetPropertiesSize() override { return 0; }

    virtual void AddCppProperty(UProperty* Property);
    virtual UBOOL MergeBools() { return 1; }
    virtual void Bind() {}
    virtual UClass* GetOwnerClass();
};

/*-----------------------------------------------------------------------------
	UStruct.
-----------------------------------------------------------------------------*/

// A statement of loaded script whose value is dropped and must be destroyed
// after it: at that offset, through the property (a string when none).
struct FScriptDiscard
{
    INT Offset;
    UProperty* Property;
};

// One step of the collector's walk over a struct's data: the value at
// Offset, through Property, or (null) one object reference tagged in place.
struct FTagStep
{
    INT Offset;
    UProperty* Property;
};

class UStruct : public UField
{
    DECLARE_CLASS(UStruct, UField, 0, Core)

public:
    UField* Children;
    INT PropertiesSize;
    // The bytecode; loading (and the tests' assembler) keep a zero byte past
    // its end, where the interpreter may look behind a call.
    TArray<BYTE> Script;
    DWORD StructFlags;
    UProperty* ReferenceChain;
    UProperty* PropertyChain;
    UProperty* ConfigChain;
    UProperty* ConstructChain;
    // What the collector's archive visits, in PropertyChain order: the
    // properties whose values can hold object references or names and that
    // serialise through it. Valid while TagStepsLinked, which linking sets
    // and adding a property or loading clears.
    TArray<FTagStep> TagSteps;
    UBOOL TagStepsLinked;
    // The strictest alignment its instance data needs on this host (4 at
    // least): pointers, strings and arrays take 8.
    INT MinAlignment;
    // Where its data ends before the size is rounded up to MinAlignment. A
    // derived class's own properties start here: the host compiler places a
    // derived class's first members in the tail padding of its (polymorphic)
    // base, and the script layout follows it.
    INT DataSize;
    // Set by linking when no two properties on PropertyChain share a name:
    // tagged loading may then try the property after the last one matched
    // before walking the chain.
    UBOOL UniqueChainNames;
    // Filled when loaded script is checked: the statements whose dropped
    // values the interpreter destroys, by offset.
    TArray<FScriptDiscard> DiscardedValues;

    UStruct() : Children(nullptr), PropertiesSize(0), StructFlags(0), ReferenceChain(nullptr), PropertyChain(nullptr),
                ConfigChain(nullptr), ConstructChain(nullptr), TagStepsLinked(0), MinAlignment(4), DataSize(0),
                UniqueChainNames(0) {}
    explicit UStruct(UStruct* InSuperStruct);
    UStruct(EStaticConstructor, INT InSize, const char* InName, const char* InPackageName, DWORD InFlags);
    ~UStruct() override { ConditionalDestroy(); }

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void Register() override;
    INT GetPropertiesSize() override { return PropertiesSize; }
    void AddCppProperty(UProperty* Property) override;

    virtual UStruct* GetInheritanceSuper() { return (UStruct*)SuperField; }
    virtual void Link(FArchive& Ar, UBOOL RecomputeOffsets);
    virtual void SerializeBin(FArchive& Ar, BYTE* Data, INT MaxReadBytes);
    virtual void SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass);
    virtual void CleanupDestroyed(BYTE* Data);
    // Serialises one bytecode expression; answers its token.
    virtual INT SerializeExpr(INT& iCode, FArchive& Ar);
    virtual const char* GetNameCPP();

    UStruct* GetSuperStruct() const { return (UStruct*)SuperField; }
    // 1 when every property (own and inherited, every array element) is
    // identical in A and B.
    UBOOL StructCompare(const void* A, const void* B);
    // Whether this struct is SomeBase or derives from it (super chain).
    UBOOL IsChildOf(const UStruct* SomeBase) const;
    // Whether the struct is one of the nine whose data is 16-byte aligned.
    UBOOL PSX2Needs16ByteAlignment();
    // Checks that native properties lie on their C++ members: each one
    // inside the instance, past the superclass's data, aligned for its type
    // and no larger than the member it was declared for. A mismatch is fatal.
    void CheckNativeLayout();

private:
    // A loaded super chain that comes back to this struct or runs longer
    // than the objects there are fails the load (the warning names the
    // struct, then the "Aborted" error).
    void CheckInheritanceChain();
    [[noreturn]] void FieldChainLoops(const char* What);
};

/*-----------------------------------------------------------------------------
	UFunction.
-----------------------------------------------------------------------------*/

class UFunction : public UStruct
{
    DECLARE_CLASS(UFunction, UStruct, 0x80000, Core)
    DECLARE_WITHIN(UState)

public:
    DWORD FunctionFlags;
    _WORD NativeIndex;
    _WORD ReplicationOffset;
    BYTE OperatorPrecedence;
    BYTE ParameterCount;
    _WORD ParameterSize;
    _WORD ReturnValueOffset;
    Native NativeHandler;

    UFunction() : FunctionFlags(0), NativeIndex(0), ReplicationOffset(0), OperatorPrecedence(0), ParameterCount(0),
                  ParameterSize(0), ReturnValueOffset(0xFFFF), NativeHandler(nullptr) {}
    ~UFunction() override { ConditionalDestroy(); }

    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    UBOOL MergeBools() override { return 0; }
    void Bind() override;
    UStruct* GetInheritanceSuper() override { return nullptr; }

    // Works out ParameterCount, ParameterSize and ReturnValueOffset from the
    // leading parameter properties.
    void CountParameters();
};

// Size of the largest return value of any function counted so far: a
// statement's discarded result needs room for it.
extern INT GLargestReturnValue;

/*-----------------------------------------------------------------------------
	UState.
-----------------------------------------------------------------------------*/

class UState : public UStruct
{
    DECLARE_CLASS(UState, UStruct, 0x40000, Core)

public:
    QWORD ProbeMask;
    QWORD IgnoreMask;
    DWORD StateFlags;
    _WORD LabelTableOffset;
    UField* FunctionHash[FUNCTION_HASH_SIZE];

    UState() : ProbeMask(0), IgnoreMask(0), StateFlags(0), LabelTableOffset(0xFFFF), FunctionHash{} {}
    explicit UState(UState* InSuperState);
    UState(EStaticConstructor, INT InSize, const char* InName, const char* InPackageName, DWORD InFlags);
    ~UState() override { ConditionalDestroy(); }

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    UStruct* GetInheritanceSuper() override { return (UStruct*)SuperField; }
    void Link(FArchive& Ar, UBOOL RecomputeOffsets) override;

    // The first field of that name in the hash (own ones hide inherited).
    UField* FindHashedField(FName InName) const;
};

/*-----------------------------------------------------------------------------
	UConst and UEnum.
-----------------------------------------------------------------------------*/

class UConst : public UField
{
    DECLARE_CLASS(UConst, UField, 0, Core)
    DECLARE_WITHIN(UStruct)

public:
    FString Value;

    UConst() {}
    UConst(UConst* InSuperConst, const char* InValue) : UField(InSuperConst), Value(InValue) {}
    ~UConst() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;
    void AddCppProperty(UProperty* Property) override;
};

class UEnum : public UField
{
    DECLARE_CLASS(UEnum, UField, 0, Core)
    DECLARE_WITHIN(UStruct)

public:
    TArray<FName> Names;

    UEnum() {}
    explicit UEnum(UEnum* InSuperEnum) : UField(InSuperEnum) {}
    ~UEnum() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;
    void AddCppProperty(UProperty* Property) override;
};

/*-----------------------------------------------------------------------------
	UClass.
-----------------------------------------------------------------------------*/

// One class dependency: the class, then two 32-bit values.
struct FDependency
{
    UClass* Class;
    DWORD Deep;
    DWORD ScriptTextCRC;
    friend FArchive& operator<<(FArchive& Ar, FDependency& Dep);
};

// A replicated field and its index.
struct FRepRecord
{
    UProperty* Property;
    INT Index;
};

class UClass : public UState
{
    DECLARE_CLASS(UClass, UState, 0, Core)
    DECLARE_WITHIN(UPackage)

public:
    DWORD ClassFlags;
    INT UniqueCounter;
    FGuid Guid;
    UClass* WithinClass;
    FName ConfigName;
    TArray<FRepRecord> ReplicationRecords;
    TArray<UField*> NetFields;
    TArray<FDependency> Dependencies;
    TArray<FName> PackageImports;
    TArray<BYTE> Defaults;
    TArray<FName> HideCategories;
    // Whether Defaults holds a whole default object of the class's layout (a
    // class whose load stopped short has none to walk or destroy).
    UBOOL HasDefaultsBlock()
    {
        return Defaults.Num() >= (INT)sizeof(UObject) && Defaults.Num() >= GetPropertiesSize();
    }
    void (*ClassConstructor)(void*);
    // Where the data of the object ClassConstructor builds ends (its native
    // class's members; 0 without a constructor): an object or defaults
    // block of the class is never smaller. Kept with ClassConstructor.
    INT ConstructorSize;
    // Whether the objects ClassConstructor builds serialise through
    // UObject::Serialize alone (no native class between UObject and theirs
    // declares Serialize): the collector then runs that body without the
    // virtual call. Kept with ClassConstructor.
    UBOOL SerializesAsObject;
    void (UObject::*ClassStaticConstructor)();
    // Between registration and Register: the configuration name's text.
    const char* PendingConfigName;

    UClass();
    UClass(EStaticConstructor, DWORD InSize, DWORD InClassFlags, FGuid InGuid, const char* InName,
           const char* InPackageName, const char* InConfigName, DWORD InFlags, void (*InClassConstructor)(void*),
           void (UObject::*InStaticConstructor)());
    ~UClass() override;

    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void Register() override;
    UBOOL MergeBools() override { return 1; }
    void Bind() override;
    UStruct* GetInheritanceSuper() override { return (UStruct*)SuperField; }
    void Link(FArchive& Ar, UBOOL RecomputeOffsets) override;
    const char* GetNameCPP() override;

    UClass* GetSuperClass() const { return (UClass*)SuperField; }
    // Whether a block of the class's layout holds what its constructor
    // builds in it (a loaded class with a damaged size may not).
    UBOOL FitsConstructor() const { return !ClassConstructor || PropertiesSize >= ConstructorSize; }
    UObject* GetDefaultObject() { return Defaults.Num() ? (UObject*)Defaults.GetTypedData() : nullptr; }
    BYTE* GetDefaults() { return Defaults.Num() ? Defaults.GetTypedData() : nullptr; }

    // The registration pattern: builds a native class's record, then sets
    // its super, within class and class and registers it when the object
    // system runs.
    static UClass* MakeNativeRecord(DWORD Size, INT DataSize, DWORD InClassFlags, const char* InName,
                                    const char* InPackageName, const char* InConfigName,
                                    void (*InClassConstructor)(void*), void (UObject::*InStaticConstructor)(),
                                    UBOOL InSerializesAsObject);
    static void LinkNativeRecord(UClass* Record, UClass* SuperClass, UClass* InWithinClass);
};

/*-----------------------------------------------------------------------------
	Field iteration and type tests.
-----------------------------------------------------------------------------*/

// The fields of a struct and then of its inheritance supers, own first,
// yielding those of kind T (properties: class flag 0x8000; structs: IsA).
template <class T>
class TFieldIterator
{
public:
    explicit TFieldIterator(UStruct* InStruct) : Struct(InStruct), Field(InStruct ? InStruct->Children : nullptr)
    {
        IterateToNext();
    }
    explicit operator bool() const { return Field != nullptr; }
    void operator++()
    {
        Field = Field->Next;
        IterateToNext();
    }
    T* operator*() const { return (T*)Field; }
    T* operator->() const { return (T*)Field; }
    UStruct* GetStruct() const { return Struct; }

private:
    UStruct* Struct;
    UField* Field;

    void IterateToNext();
};

// Type tests. The generic form answers an object of exactly the class in
// line (as IsA would, without its cache) and walks the super chain through
// IsA otherwise; the kinds with their own class flag test it.
template <class T>
inline T* Cast(UObject* Src)
{
    if (!Src)
        return nullptr;
    UClass* To = T::StaticClass();
    return Src->GetClass() == To || Src->IsA(To) ? (T*)Src : nullptr;
}
template <>
inline UFunction* Cast<UFunction>(UObject* Src)
{
    return Src && Src->GetClass() && (Src->GetClass()->ClassFlags & CLASS_IsAUFunction) ? (UFunction*)Src : nullptr;
}
template <>
inline UState* Cast<UState>(UObject* Src)
{
    return Src && Src->GetClass() && (Src->GetClass()->ClassFlags & CLASS_IsAUState) ? (UState*)Src : nullptr;
}
template <class T>
const T* ConstCast(const UObject* Src)
{
    return Cast<T>(const_cast<UObject*>(Src));
}

// A record's object reference field of kind T through an archive. A loaded
// reference that is not of that kind is dropped (null) and marks the archive
// broken, so damaged data never gives a record a wrong type. Any other
// archive that changes the reference (the collector cutting out an
// eliminated object) changes the field as well.
template <class T>
void SerializeRecordRef(FArchive& Ar, T*& Field)
{
    UObject* Object = Field;
    Ar << Object;
    if (Object == Field)
        return;
    T* Typed = Cast<T>(Object);
    if (Object && !Typed && Ar.IsLoading())
        Ar.SetCriticalError();
    Field = Typed;
}

// The object when it is of class T; otherwise the fatal "Cast of %s to %s
// failed".
[[noreturn]] void CastFailed(UObject* Src, UClass* To);
template <class T>
T* CastChecked(UObject* Src)
{
    if (!Src || !Src->IsA(T::StaticClass()))
        CastFailed(Src, T::StaticClass());
    return (T*)Src;
}

template <class T>
void TFieldIterator<T>::IterateToNext()
{
    for (;;)
    {
        while (Field)
        {
            if constexpr (std::is_same_v<T, UProperty>)
            {
                if (Field->GetClass() && (Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
                    return;
            }
            else if (Field->IsA(T::StaticClass()))
                return;
            Field = Field->Next;
        }
        Struct = Struct ? Struct->GetInheritanceSuper() : nullptr;
        if (!Struct)
            return;
        Field = Struct->Children;
    }
}

// The first field of kind T named Text among the fields of Owner and its
// inheritance supers, own first; the text must already be a name (it is
// looked up without being added), so an unknown text finds nothing.
template <class T>
T* FindField(UStruct* Owner, const char* Text)
{
    const FName Name(Text, FNAME_Find);
    if (Name == FName(NAME_None))
        return nullptr;
    for (TFieldIterator<T> It(Owner); It; ++It)
        if (It->GetFName() == Name)
            return *It;
    return nullptr;
}

// The offset of a member of a (not standard-layout) class, as the compiler
// lays it out.
#define STRUCT_OFFSET(Class, Member)                                                                                 \
    ([]() {                                                                                                          \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return (INT)         \
            offsetof(Class, Member);                                                                                 \
        _Pragma("GCC diagnostic pop")                                                                                \
    }())
