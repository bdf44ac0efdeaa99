// Properties: the reflection record of one typed variable of a class, struct
// or function, with the per-type operations on its values.
#pragma once

#include "core/XnClass.h"

class UPackageMap;

/*-----------------------------------------------------------------------------
	Flags.
-----------------------------------------------------------------------------*/

enum EPropertyFlags : DWORD
{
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
    // The struct of a struct value, else null.
    virtual UStruct* GetValueStruct() const { return nullptr; }
    // The element property of a dynamic array, else null.
    virtual UProperty* GetArrayInner() const { return nullptr; }
    // The bit mask of a boolean, which native linking keeps; else null.
    virtual DWORD* GetBitMaskField() { return nullptr; }

    // Whether the property's class is the property class of that name or
    // derives from it.
    UBOOL IsOfKind(EName KindName) const;
    INT GetSize() const { return (INT)ArrayDim * (INT)ElementSize; }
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

// Makes the record of every property class exist (the object system's
// start-up).
void RegisterPropertyClasses();

// Reads one token of property text into String (MaxLength characters with
// the terminator): a quoted text with "\\" and two-digit hexadecimal escapes,
// an identifier (letters, digits, "_", "-", and "." with DottedNames), or one
// other character, for which the answer is Buffer itself. Null on failure.
const char* ReadToken(const char* Buffer, char* String, INT MaxLength, UBOOL DottedNames = 0);
