// Properties: the reflection record of one typed variable of a class, struct
// or function, with the per-type operations on its values.
#pragma once

#include <type_traits>

#include "core/XnClass.h"

class UPackageMap;

/*-----------------------------------------------------------------------------
	Flags.
-----------------------------------------------------------------------------*/

enum EPropertyFlags : DWORD
{
    PF_Const = 0x00000002,
    PF_ExportObject = 0x00000008,
    PF_OptionalParm = 0x00000010,
    PF_Net = 0x00000020,
    PF_Parm = 0x00000080,
    PF_OutParm = 0x00000100,
    PF_ReturnParm = 0x00000400,
    PF_Native = 0x00001000,
    PF_Transient = 0x00002000,
    PF_Config = 0x00004000,
    PF_Localized = 0x00008000,
    PF_Travel = 0x00010000,
    PF_GlobalConfig = 0x00040000,
    PF_Internal = 0x00080000,
    PF_NeedsConstruct = 0x00400000,
    PF_EditInline = 0x04000000,
    PF_Deprecated = 0x20000000,
    // Left out of text import and export when the category is None.
    PF_NoPortMask = PF_Native | PF_Transient | PF_Internal,
};

enum ETextFlags : DWORD
{
    TF_Localized = 0x1,
    TF_Delimited = 0x2,
};

// Selects the native declaration constructor.
enum ECppProperty { EC_CppProperty };

// The arguments a native declaration gives for a member: the constructor tag,
// the member's offset and its size.
#define CPP_PROPERTY(Member) EC_CppProperty, STRUCT_OFFSET(ThisClass, Member), (INT)sizeof(((ThisClass*)nullptr)->Member)

// The localised words for true and false ("True" and "False" until a
// language is set).
extern char GTrue[64];
extern char GFalse[64];

// 1 while ExportAllText runs, 0 while ExportText runs.
extern UBOOL ExportAll;

/*-----------------------------------------------------------------------------
	UProperty.
-----------------------------------------------------------------------------*/

class UProperty : public UField
{
    DECLARE_ABSTRACT_CLASS(UProperty, UField, 0x8001, Core)
    DECLARE_WITHIN(UField)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    _WORD ArrayDim;
    _WORD ElementSize;
    DWORD PropertyFlags;
    FName Category;
    INT Offset;
    UProperty* PropertyChainNext;
    UProperty* ConstructChainNext;
    UProperty* ReferenceChainNext;
    // For a native declaration, the size of the C++ member it describes
    // (0 otherwise); the layout check compares it with the linked size.
    INT NativeSize;
    // Set when the owner links (with its construct chain, from the same
    // fields, which do not change after linking) if the value is one plain
    // word, which the script machine then reads without a test of the fields.
    BYTE LinkedPlainWord;

    UProperty();
    UProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags);
    ~UProperty() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;

    // Operations, in slot order.
    virtual void CleanupDestroyed(BYTE*) {}
    virtual void Link(FArchive&, UProperty*) {}
    virtual UBOOL Identical(const void* A, const void* B) const = 0;
    virtual void ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL InitForm) const;
    virtual void ExportCppItem(FOutputDevice& Out, UBOOL InitForm) const = 0;
    virtual void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const = 0;
    virtual UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const;
    virtual void ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, INT TextFlags) const = 0;
    virtual const char* ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const = 0;
    virtual UBOOL ExportText(INT Index, char* ValueStr, BYTE* Data, BYTE* Delta, INT TextFlags) const;
    virtual void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const;
    virtual void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const;
    virtual void DestroyValue(void*) const {}
    virtual UBOOL Port() const;
    virtual BYTE GetID() const;
    virtual UBOOL ExportAllText(INT Index, char* ValueStr, BYTE* Data, BYTE* Delta, INT TextFlags) const;
    // The alignment of one element in instance data on this host.
    virtual INT GetMinAlignment() const { return 4; }
    // Whether values can hold object references (the reference chain).
    virtual UBOOL HoldsObjectReferences() const { return 0; }
    // Whether values can hold object references or names (the collector's steps).
    virtual UBOOL HoldsReferencesOrNames() const { return HoldsObjectReferences(); }
    // The struct of a struct value, else null.
    virtual UStruct* GetValueStruct() const { return nullptr; }
    // The element property of a dynamic array, else null.
    virtual UProperty* GetArrayInner() const { return nullptr; }
    // The bit mask of a boolean, which native linking keeps; else null.
    virtual DWORD* GetBitMaskField() { return nullptr; }

    // Whether the property's class is the property class of that name or
    // derives from it.
    UBOOL IsOfKind(EName KindName) const;
    // ArrayDim x ElementSize; linking keeps every property's end within
    // 31 bits.
    INT GetSize() const { return (INT)((DWORD)ArrayDim * (DWORD)ElementSize); }
    // One 4-byte element that needs no construction: a value of one word.
    bool IsPlainWord() const { return ElementSize == 4 && ArrayDim == 1 && !(PropertyFlags & PF_NeedsConstruct); }
    // A layout that cannot be represented: a loading archive is marked
    // broken (the load fails), any other link is a fatal error.
    void RefuseLayout(FArchive& Ar, const char* Why);
    // The owner's current size rounded up to Alignment: where Link places
    // this property.
    INT NextOffset(INT Alignment) const;
    // Whether binary and tagged serialisation pass this property by.
    UBOOL ShouldSerialize(const FArchive& Ar) const
    {
        return !((PropertyFlags & PF_Native) || ((PropertyFlags & PF_Transient) && Ar.Persistent) ||
                 ((PropertyFlags & PF_Deprecated) && Ar.Saving));
    }
};

// Reads one token of property text into String (MaxLength characters with
// the terminator): a quoted text with "\\" and two-digit hexadecimal escapes,
// an identifier (letters, digits, "_", "-", and "." with DottedNames), or one
// other character, for which the answer is Buffer itself. Null on failure.
const char* ReadToken(const char* Buffer, char* String, INT MaxLength, UBOOL DottedNames = 0);

// Room every ExportTextItem may fill, terminator included: callers give a
// buffer of this size, and longer texts are cut.
enum { PROPERTY_TEXT_SIZE = 65536 };

// A script delegate value: the object and the function name to call on it.
struct FScriptDelegate
{
    UObject* Object;
    FName FunctionName;
};

/*-----------------------------------------------------------------------------
	Scalars.
-----------------------------------------------------------------------------*/

#define XN_PROPERTY_VALUE_OPS                                                                                        \
    UBOOL Identical(const void* A, const void* B) const override;                                                    \
    void ExportCppItem(FOutputDevice& Out, UBOOL InitForm) const override;                                           \
    void SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const override;                                  \
    void ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, INT TextFlags) const override;      \
    const char* ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const override;

class UByteProperty : public UProperty
{
    DECLARE_CLASS(UByteProperty, UProperty, 0x8000, Core)
public:
    UEnum* Enum;
    UByteProperty() {}
    UByteProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags,
                  UEnum* InEnum = nullptr)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags), Enum(InEnum)
    {
    }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return 1; }
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
};

class UIntProperty : public UProperty
{
    DECLARE_CLASS(UIntProperty, UProperty, 0x8000, Core)
public:
    UIntProperty() {}
    UIntProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags)
    {
    }
    void Link(FArchive& Ar, UProperty* Prev) override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
};

class UBoolProperty : public UProperty
{
    DECLARE_CLASS(UBoolProperty, UProperty, 0x28000, Core)
public:
    DWORD BitMask;
    UBoolProperty() {}
    UBoolProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags), BitMask(1)
    {
    }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    DWORD* GetBitMaskField() override { return &BitMask; }
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
};

class UFloatProperty : public UProperty
{
    DECLARE_CLASS(UFloatProperty, UProperty, 0x8000, Core)
public:
    UFloatProperty() {}
    UFloatProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags)
    {
    }
    void Link(FArchive& Ar, UProperty* Prev) override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
};

class UNameProperty : public UProperty
{
    DECLARE_CLASS(UNameProperty, UProperty, 0x8000, Core)
public:
    UNameProperty() {}
    UNameProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags)
    {
    }
    void Link(FArchive& Ar, UProperty* Prev) override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    UBOOL HoldsReferencesOrNames() const override { return 1; }
    XN_PROPERTY_VALUE_OPS
};

class UStrProperty : public UProperty
{
    DECLARE_CLASS(UStrProperty, UProperty, 0x8000, Core)
public:
    UStrProperty() {}
    UStrProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags)
    {
    }
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return alignof(FString); }
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void DestroyValue(void* Dest) const override;
    XN_PROPERTY_VALUE_OPS
};

/*-----------------------------------------------------------------------------
	References.
-----------------------------------------------------------------------------*/

class UObjectProperty : public UProperty
{
    DECLARE_CLASS(UObjectProperty, UProperty, 0x18000, Core)
public:
    UClass* PropertyClass;
    UObjectProperty() {}
    UObjectProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags,
                    UClass* InClass)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags), PropertyClass(InClass)
    {
    }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return alignof(UObject*); }
    UBOOL HoldsObjectReferences() const override { return 1; }
    void CleanupDestroyed(BYTE* Data) override;
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
    // Whether the property may hold Object (null always may): native code reads
    // the value as a pointer to its declared class.
    virtual UBOOL AcceptsObject(UObject* Object) const;

    // What SerializeItem does with one value, on any archive type: a final
    // archive class gets its operator called directly.
    template <class TArchive>
    static void SerializeReference(TArchive& Ar, void* Value)
    {
        // A general archive meets the reference in its place (an archive that
        // finds references keeps where they are).
        if constexpr (std::is_same_v<TArchive, FArchive>)
        {
            Ar << *(UObject**)Value;
            return;
        }
        UObject* Object;
        appMemcpy(&Object, Value, sizeof(Object));
        UObject* const Before = Object;
        Ar << Object;
        // Mostly unchanged: no store then, which the compiler would have to
        // assume overwrites anything.
        if (Object != Before)
            appMemcpy(Value, &Object, sizeof(Object));
    }
};

class UClassProperty : public UObjectProperty
{
    DECLARE_CLASS(UClassProperty, UObjectProperty, 0x8000, Core)
public:
    UClass* MetaClass;
    UClassProperty() {}
    UClassProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags,
                   UClass* InMetaClass)
        : UObjectProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags, UClass::StaticClass()),
          MetaClass(InMetaClass)
    {
    }
    void Serialize(FArchive& Ar) override;
    UBOOL AcceptsObject(UObject* Object) const override;
    BYTE GetID() const override { return NAME_ObjectProperty; }
};

class UDelegateProperty : public UProperty
{
    DECLARE_CLASS(UDelegateProperty, UProperty, 0x8000, Core)
public:
    UFunction* Function;
    UDelegateProperty() {}
    UDelegateProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags,
                      UFunction* InFunction = nullptr)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags), Function(InFunction)
    {
    }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return alignof(FScriptDelegate); }
    UBOOL HoldsObjectReferences() const override { return 1; }
    void CleanupDestroyed(BYTE* Data) override;
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    XN_PROPERTY_VALUE_OPS
};

/*-----------------------------------------------------------------------------
	Compounds.
-----------------------------------------------------------------------------*/

class UStructProperty : public UProperty
{
    DECLARE_CLASS(UStructProperty, UProperty, 0x8000, Core)
public:
    UStruct* Struct;
    UStructProperty() {}
    UStructProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags,
                    UStruct* InStruct)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags), Struct(InStruct)
    {
    }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override;
    UBOOL HoldsObjectReferences() const override { return 1; }
    UStruct* GetValueStruct() const override { return Struct; }
    void CleanupDestroyed(BYTE* Data) override;
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void DestroyValue(void* Dest) const override;
    XN_PROPERTY_VALUE_OPS
};

class UArrayProperty : public UProperty
{
    DECLARE_CLASS(UArrayProperty, UProperty, 0x8000, Core)
public:
    UProperty* Inner;
    UArrayProperty() {}
    UArrayProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
        : UProperty(EC_CppProperty, InOffset, InNativeSize, InCategory, InFlags)
    {
    }
    void AddCppProperty(UProperty* Property) override { Inner = Property; }
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return alignof(FArray); }
    UBOOL HoldsObjectReferences() const override { return 1; }
    UBOOL HoldsReferencesOrNames() const override { return !Inner || Inner->HoldsReferencesOrNames(); }
    UProperty* GetArrayInner() const override { return Inner; }
    void CleanupDestroyed(BYTE* Data) override;
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void DestroyValue(void* Dest) const override;
    XN_PROPERTY_VALUE_OPS

    // Destroys the elements an array holds and releases its block.
    void EmptyArray(FArray* Array) const;
};

class UFixedArrayProperty : public UProperty
{
    DECLARE_CLASS(UFixedArrayProperty, UProperty, 0x8000, Core)
public:
    UProperty* Inner;
    INT Count;
    UFixedArrayProperty() {}
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return Inner ? Inner->GetMinAlignment() : 4; }
    void CleanupDestroyed(BYTE* Data) override;
    UBOOL HoldsReferencesOrNames() const override { return !Inner || Inner->HoldsReferencesOrNames(); }
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void DestroyValue(void* Dest) const override;
    XN_PROPERTY_VALUE_OPS
};

class UMapProperty : public UProperty
{
    DECLARE_CLASS(UMapProperty, UProperty, 0x8000, Core)
public:
    UProperty* KeyProperty;
    UProperty* ValueProperty;
    UMapProperty() {}
    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UProperty* Prev) override;
    INT GetMinAlignment() const override { return 8; }
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    void CopySingleValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject = nullptr) const override;
    void DestroyValue(void* Dest) const override;
    XN_PROPERTY_VALUE_OPS
};

#undef XN_PROPERTY_VALUE_OPS
