// Builds script classes, structs and functions in memory, ready for the
// package saver. Over a native record the properties lie on its members:
// each is placed at the member's offset (hidden native filler covers what
// script does not declare), booleans on the member's own bit, and the record
// keeps its size. Script-only classes and structs lay their properties out
// one after the other, as the compiler would.
#pragma once

#include <vector>

#include "core/XnProp.h"

class FScriptAssembler;
class UPackage;

// The type of a property: its property class and what it refers to.
struct FScriptType
{
    UClass* PropertyClass;
    UClass* ObjectClass = nullptr;  // object references; the meta class of class references
    UStruct* ValueStruct = nullptr; // struct values

    static FScriptType Byte();
    static FScriptType Int();
    static FScriptType Bool();
    static FScriptType Float();
    static FScriptType Name();
    static FScriptType Str();
    static FScriptType Object(UClass* Class);
    static FScriptType ClassOf(UClass* MetaClass);
    static FScriptType Struct(UStruct* Struct);
    // A dynamic array of object references.
    static FScriptType ObjectArray(UClass* Class);
    // A dynamic array of strings.
    static FScriptType StrArray();

    bool bStrElements = false; // a dynamic array of strings
    UEnum* Enum = nullptr;     // a byte's enumeration
    // A byte holding a value of Enum (texts import as its value names).
    static FScriptType EnumByte(UEnum* Enum);
};

// One parameter or local of a script function, in declaration order.
struct FScriptParm
{
    enum EKind
    {
        Parm,     // an input
        Optional, // an input the caller may leave out
        Out,      // an input written back
        Return,   // the result
        Local,    // a local variable
    };
    const char* Name;
    FScriptType Type;
    EKind Kind = Parm;
};

class FScriptStructWriter
{
public:
    // Writes Struct's properties. With a NativeSize they lie over a native
    // record of that many bytes, at the members' offsets, and the struct
    // keeps that size; with 0 they follow one another and the size is what
    // they take.
    // A native class's data may end before its size (NativeDataSize): the
    // host compiler puts a derived class's first members there.
    FScriptStructWriter(UStruct* Struct, INT NativeSize, INT NativeDataSize = -1);
    virtual ~FScriptStructWriter() = default;

    UStruct* const Struct;

    // A member at Offset of the native record (offsets increasing), or the
    // next property of a script-only struct (Offset -1). Dim > 1 makes a
    // static array.
    UProperty* Prop(const char* Name, INT Offset, FScriptType Type, INT Dim = 1, DWORD Flags = 0);
    // A dynamic array of Inner elements.
    UArrayProperty* Array(const char* Name, INT Offset, FScriptType Inner, DWORD Flags = 0);
    // A boolean on bit Mask of the 32-bit word at Offset (booleans of one
    // word in bit order).
    UBoolProperty* Bool(const char* Name, INT Offset, DWORD Mask, DWORD Flags = 0);
    // A boolean on the bit that Set turns on in the struct's default object
    // (native bitfields have no offset of their own). Classes only.
    UBoolProperty* Bool(const char* Name, void (*Set)(UObject*), DWORD Flags = 0);

    // Fills the native record up to its size, links the struct and checks
    // that every property landed where it was asked to: a miss is fatal
    // (the stored layout would not match the native one).
    virtual void Finish();

protected:
    struct FPlaced
    {
        UProperty* Property;
        INT Offset;
        DWORD Mask;
    };

    const INT NativeSize;
    const INT NativeDataSize;
    // Where the next property would start.
    INT End = 0;
    // The open boolean word: its offset (-1 when none) and last bit.
    INT BoolOffset = -1;
    DWORD LastBit = 0;
    INT Fillers = 0;
    UField** Tail;
    UProperty* Prev = nullptr;
    std::vector<FPlaced> Placed;

    UProperty* Place(UProperty* Property, INT Offset, DWORD Mask = 0);
    // Hidden bytes up to Offset.
    void FillTo(INT Offset);
    const char* NextFillerName();
    void AddField(UField* Field);
};

// Makes a property of Type in Outer, not yet linked.
UProperty* NewScriptProperty(UObject* Outer, const char* Name, const FScriptType& Type, INT Dim = 1, DWORD Flags = 0);

// A class: a struct with functions and defaults.
class FScriptClassWriter : public FScriptStructWriter
{
public:
    // Script over a registered native class whose data ends at DataSize; it
    // keeps its record's size. XN_NATIVE_SCRIPT(Class) gives both.
    FScriptClassWriter(UClass* Native, INT DataSize);
    // A script-only class Name below Super in Package.
    FScriptClassWriter(UPackage* Package, const char* Name, UClass* Super, DWORD ClassFlags = 0);

    UClass* Class() const { return (UClass*)Struct; }

    // A struct declared inside the class, for a writer of its own.
    UStruct* NewStruct(const char* Name);
    // An enumeration declared inside the class, its entries in value order.
    UEnum* Enum(const char* Name, const std::vector<FName>& Entries);

    // A function with its parameters and locals in order and its body (none:
    // an empty body that returns). Native functions (FUNC_Native) bind by
    // NativeIndex, or by name when it is 0.
    UFunction* Function(const char* Name, const std::vector<FScriptParm>& Parms = {},
                        const FScriptAssembler* Body = nullptr, DWORD FunctionFlags = 0, INT NativeIndex = 0);
    // An event with an empty body: what native code sends by name.
    UFunction* Event(const char* Name, const std::vector<FScriptParm>& Parms = {}) { return Function(Name, Parms); }
    // A state whose code (label "Begin" at its start) is Code; it hears
    // every event.
    UState* State(const char* Name, const FScriptAssembler& Code, DWORD StateFlags = 0);

    // The default object, to set default values on before Finish.
    template <class T>
    T& Defaults()
    {
        return *(T*)Class()->GetDefaultObject();
    }

    void Finish() override;
};

// Gives every class of Package the probe mask a compiler gives it: the
// probe events with script code in the class or in one of its superclasses,
// bodies written after the class was finished among them. The disc's
// packages get theirs as they are saved.
void SetScriptProbeMasks(UPackage* Package);

// The arguments of a writer of native class Class's script.
#define XN_NATIVE_SCRIPT(Class) Class::StaticClass(), XN_NATIVE_DATA_SIZE(Class)

// Members of native records for the writers.
#define XN_SCRIPT_MEMBER(Writer, Class, Member, Type, ...)                                                          \
    (Writer).Prop(#Member, STRUCT_OFFSET(Class, Member), (Type), ##__VA_ARGS__)
#define XN_SCRIPT_ARRAY(Writer, Class, Member, Inner, ...)                                                          \
    (Writer).Array(#Member, STRUCT_OFFSET(Class, Member), (Inner), ##__VA_ARGS__)
#define XN_SCRIPT_BOOL(Writer, Class, Member, ...)                                                                  \
    (Writer).Bool(#Member, [](UObject* Object) { ((Class*)Object)->Member = 1; }, ##__VA_ARGS__)
// The element count of a native static array member.
#define XN_SCRIPT_DIM(Class, Member) ((INT)(sizeof(((Class*)nullptr)->Member) / sizeof(((Class*)nullptr)->Member[0])))
