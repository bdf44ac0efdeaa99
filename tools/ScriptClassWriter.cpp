/*
 * Builds script properties, functions, enums, states and classes in memory and chains them into a
 * struct's field list. Prop, Array and Bool all pass through Place, which links one property at a
 * time from the running End and, over a native record, demands the exact offset and bit. Gaps on
 * the way are covered by hidden filler properties from FillTo. End, Prev, Tail and the open
 * boolean word carry over from one call to the next, so members must be declared in increasing
 * offset order. Finish comes last: it pads the record, links the whole struct again and compares
 * the outcome with what Place recorded.
 */
#include "tools/ScriptClassWriter.h"

#include <cstring>

#include "core/XnClass.h"
#include "core/XnPackage.h"
#include "script/XnStack.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// Fillers never reach a file, the collector or text: the native code owns
// those bytes.
constexpr DWORD FillerFlags = PF_Native | PF_Transient;
// ArrayDim is stored in 16 bits, so one filler can cover no more bytes than this; FillTo splits
// larger gaps.
constexpr INT MaxFillerDim = 0xFFFF;

// A local gets no PF_Parm, which is what tells it apart from the parameters in the same field
// list. The result also counts as an out parameter.
DWORD ParmFlags(FScriptParm::EKind Kind)
{
    switch (Kind)
    {
    case FScriptParm::Parm:
        return PF_Parm;
    case FScriptParm::Optional:
        return PF_Parm | PF_OptionalParm;
    case FScriptParm::Out:
        return PF_Parm | PF_OutParm;
    case FScriptParm::Return:
        return PF_Parm | PF_OutParm | PF_ReturnParm;
    case FScriptParm::Local:
        return 0;
    }
    return 0;
}

// The body of a function declared without one: it returns at once.
FScriptAssembler EmptyBody()
{
    FScriptAssembler Empty;
    Empty.Return().Nothing();
    return Empty;
}

// A script function with code of its own: not native, nor only declared
// (the empty body), whether its body came with it or was written later.
bool HasScriptCode(UFunction* Function)
{
    if (Function->FunctionFlags & FUNC_Native)
        return false;
    // The empty body is assembled afresh and compared byte for byte, so a function whose written
    // body is just a bare return also counts as only declared. The lengths are compared first,
    // which keeps memcmp inside both buffers.
    const std::vector<BYTE> Declared = EmptyBody().Code;
    const bool bEmpty = Function->Script.Num() == (INT)Declared.size() &&
                        std::memcmp(Function->Script.GetData(), Declared.data(), Declared.size()) == 0;
    return Function->Script.Num() && !bEmpty;
}

// The probe events with script code in Class or one of its superclasses.
QWORD ScriptedProbes(UClass* Class)
{
    // Bits are only ever added to the mask the class has, so those that Function() set stay. The
    // recursion follows superclasses into other packages too, but stores nothing there.
    QWORD Mask = Class->ProbeMask;
    for (UField* Field = Class->Children; Field; Field = Field->Next)
        if (UFunction* Function = Cast<UFunction>(Field); Function && HasScriptCode(Function))
            Mask |= ProbeBit(Function->GetFName());
    if (UClass* Super = Class->GetSuperClass())
        Mask |= ScriptedProbes(Super);
    return Mask;
}
} // namespace

// The order in which classes are visited does not matter: a superclass updated earlier holds just
// the bits the recursion would work out for it again.
void SetScriptProbeMasks(UPackage* Package)
{
    for (UObject* Object : UObject::GObjObjects)
        if (UClass* Class = Cast<UClass>(Object); Class && Class->IsIn(Package))
            Class->ProbeMask = ScriptedProbes(Class);
}

/*-----------------------------------------------------------------------------
	Types.
-----------------------------------------------------------------------------*/

FScriptType FScriptType::Byte() { return {UByteProperty::StaticClass()}; }
FScriptType FScriptType::EnumByte(UEnum* Enum)
{
    FScriptType Type{UByteProperty::StaticClass()};
    Type.Enum = Enum;
    return Type;
}
FScriptType FScriptType::Int() { return {UIntProperty::StaticClass()}; }
FScriptType FScriptType::Bool() { return {UBoolProperty::StaticClass()}; }
FScriptType FScriptType::Float() { return {UFloatProperty::StaticClass()}; }
FScriptType FScriptType::Name() { return {UNameProperty::StaticClass()}; }
FScriptType FScriptType::Str() { return {UStrProperty::StaticClass()}; }
FScriptType FScriptType::Object(UClass* Class) { return {UObjectProperty::StaticClass(), Class}; }
// The meta class travels in ObjectClass; NewScriptProperty moves it to the property's MetaClass.
FScriptType FScriptType::ClassOf(UClass* MetaClass) { return {UClassProperty::StaticClass(), MetaClass}; }
FScriptType FScriptType::Struct(UStruct* Struct) { return {UStructProperty::StaticClass(), nullptr, Struct}; }
// ObjectClass describes the elements here, not the array itself.
FScriptType FScriptType::ObjectArray(UClass* Class) { return {UArrayProperty::StaticClass(), Class}; }
FScriptType FScriptType::StrArray() { return {UArrayProperty::StaticClass(), nullptr, nullptr, true}; }

// Only sets what the type refers to; offset and bit mask come later, when Place or a function's
// Link runs. An array type without an element type gets no Inner here, and Array() supplies it.
// The recursion for Inner goes one level deep, as its type is a string or an object reference.
UProperty* NewScriptProperty(UObject* Outer, const char* Name, const FScriptType& Type, INT Dim, DWORD Flags)
{
    UProperty* Property =
        (UProperty*)UObject::StaticConstructObject(Type.PropertyClass, Outer, FName(Name), OF_Public);
    // Narrowed to 16 bits: a Dim above 65535 would lose its upper part.
    Property->ArrayDim = (_WORD)Dim;
    Property->PropertyFlags = Flags;
    Property->Category = FName(NAME_None);
    Property->Next = nullptr;
    // Class references are tested before object references because they are a kind of them: the
    // object branch would store the meta class as PropertyClass and leave MetaClass unset.
    if (UClassProperty* ClassRef = Cast<UClassProperty>(Property))
    {
        ClassRef->PropertyClass = UClass::StaticClass();
        ClassRef->MetaClass = Type.ObjectClass;
    }
    else if (UObjectProperty* ObjectRef = Cast<UObjectProperty>(Property))
        ObjectRef->PropertyClass = Type.ObjectClass;
    else if (UStructProperty* Value = Cast<UStructProperty>(Property))
        Value->Struct = Type.ValueStruct;
    else if (UByteProperty* Byte = Cast<UByteProperty>(Property))
        Byte->Enum = Type.Enum;
    else if (UArrayProperty* Array = Cast<UArrayProperty>(Property); Array && (Type.ObjectClass || Type.bStrElements))
        Array->Inner = NewScriptProperty(Array, Name,
                                         Type.bStrElements ? FScriptType::Str() : FScriptType::Object(Type.ObjectClass),
                                         1, Flags & ~PF_Config);
    return Property;
}

/*-----------------------------------------------------------------------------
	Structs.
-----------------------------------------------------------------------------*/

FScriptStructWriter::FScriptStructWriter(UStruct* InStruct, INT InNativeSize, INT InNativeDataSize)
    : Struct(InStruct), NativeSize(InNativeSize), NativeDataSize(InNativeDataSize >= 0 ? InNativeDataSize : InNativeSize),
      Tail(&InStruct->Children)
{
    // A struct is written once: fields of an earlier pass are dropped.
    Struct->Children = nullptr;
    Struct->Script.Empty();
    // Where the loader's linking starts this struct's own properties.
    if (UStruct* Super = Struct->GetInheritanceSuper())
        End = Struct->IsA(UClass::StaticClass()) ? Super->DataSize : Align(Super->GetPropertiesSize(), 4);
    // A class starts at its superclass's DataSize, so its first members may lie in the
    // superclass's tail. Any other struct starts at the rounded-up size, 10 becoming 12, for
    // example. Without a superclass End stays 0.
    Struct->PropertiesSize = End;
}

// Tail points at the slot to fill next: Children at first, then the Next of the last field.
// Appending this way keeps declaration order without walking the list.
void FScriptStructWriter::AddField(UField* Field)
{
    Field->Next = nullptr;
    *Tail = Field;
    Tail = &Field->Next;
}

// The name lives in one static buffer and is overwritten by the next call, so it must be turned
// into an FName at once, as NewScriptProperty does. The counter belongs to the writer, which keeps
// filler names distinct within a struct.
const char* FScriptStructWriter::NextFillerName()
{
    static char Name[32];
    appSnprintf(Name, sizeof(Name), "NativeData%i", Fillers++);
    return Name;
}

void FScriptStructWriter::FillTo(INT Offset)
{
    // Closes the open boolean word even when there is nothing to fill.
    BoolOffset = -1;
    while (End < Offset)
    {
        // A gap of 70000 bytes becomes two fillers, of 65535 and 4465 bytes. Place moves End
        // forward each time, which ends the loop.
        const INT Count = Offset - End < MaxFillerDim ? Offset - End : MaxFillerDim;
        Place(NewScriptProperty(Struct, NextFillerName(), FScriptType::Byte(), Count, FillerFlags), End);
    }
}

// Takes a property from NewScriptProperty, links it and makes it the struct's newest field. A
// negative Offset accepts whatever place linking chooses; a Mask of 0 skips the bit check.
UProperty* FScriptStructWriter::Place(UProperty* Property, INT Offset, DWORD Mask)
{
    // Link as the loader will: from the struct's size so far.
    FArchive Ar;
    Struct->PropertiesSize = End;
    Property->Link(Ar, Prev);
    if (Offset >= 0 && (Property->Offset != Offset || (Mask && *Property->GetBitMaskField() != Mask)))
        appErrorf("Script property %s lands at %i (mask %x), not at the member's %i (mask %x)",
                  Property->GetFullName(), Property->Offset, Mask ? *Property->GetBitMaskField() : 0, Offset, Mask);
    AddField(Property);
    // Kept for Finish, which links everything once more and must find the same offsets and bits.
    Placed.push_back({Property, Property->Offset, Mask ? *Property->GetBitMaskField() : 0});
    // Taken from the linked offset, so alignment padding is included. Booleans sharing one word
    // leave End at the same value each time.
    End = Property->Offset + Property->GetSize();
    Struct->PropertiesSize = End;
    Prev = Property;
    return Property;
}

UProperty* FScriptStructWriter::Prop(const char* Name, INT Offset, FScriptType Type, INT Dim, DWORD Flags)
{
    // Tested before filling, since FillTo does nothing when End is already past Offset.
    if (NativeSize && Offset < End)
        appErrorf("Script property %s at %i overlaps what %s declares before it (up to %i)", Name, Offset,
                  Struct->GetName(), End);
    if (NativeSize)
        FillTo(Offset);
    // Needed for script-only structs, where FillTo, which also closes the word, is not called.
    BoolOffset = -1;
    return Place(NewScriptProperty(Struct, Name, Type, Dim, Flags), NativeSize ? Offset : -1);
}

UArrayProperty* FScriptStructWriter::Array(const char* Name, INT Offset, FScriptType Inner, DWORD Flags)
{
    // An Offset before End adds no filler here; the mismatch is then caught in Place.
    if (NativeSize)
        FillTo(Offset);
    BoolOffset = -1;
    UArrayProperty* Array = (UArrayProperty*)NewScriptProperty(Struct, Name, {UArrayProperty::StaticClass()}, 1, Flags);
    // The element property belongs to the array, not to the struct, so it is neither placed nor
    // added to the field list. It is not a config value of its own, hence the removed flag.
    Array->Inner = NewScriptProperty(Array, Name, Inner, 1, Flags & ~PF_Config);
    return (UArrayProperty*)Place(Array, NativeSize ? Offset : -1);
}

UBoolProperty* FScriptStructWriter::Bool(const char* Name, INT Offset, DWORD Mask, DWORD Flags)
{
    // Offset and Mask are ignored in a script-only struct: linking picks the bit.
    if (!NativeSize)
    {
        BoolOffset = -1;
        return (UBoolProperty*)Place(NewScriptProperty(Struct, Name, FScriptType::Bool(), 1, Flags), -1);
    }
    // Mask & (Mask - 1) drops the lowest set bit, so anything left means a second one: 6 & 5 is 4
    // and fails, 8 & 7 is 0 and passes.
    if (!Mask || (Mask & (Mask - 1)))
        appErrorf("Script boolean %s: %x is no single bit", Name, Mask);
    if (BoolOffset != Offset)
    {
        if (Offset < End)
            appErrorf("Script boolean %s at %i overlaps what %s declares before it (up to %i)", Name, Offset,
                      Struct->GetName(), End);
        // A word right behind an open one would continue it: its remaining
        // bits are filled first.
        if (Offset == End && BoolOffset >= 0)
            for (DWORD Bit = LastBit << 1; Bit; Bit <<= 1)
                Place(NewScriptProperty(Struct, NextFillerName(), FScriptType::Bool(), 1, FillerFlags), BoolOffset,
                      Bit);
        // Adds bytes only if the word starts beyond End; those bytes also separate it from an
        // earlier boolean word.
        FillTo(Offset);
        // No bit of the new word is taken yet, so the filler loop below starts at bit 1.
        LastBit = 0;
    }
    else if (Mask <= LastBit)
        appErrorf("Script boolean %s of %s comes after a higher bit of its word", Name, Struct->GetName());
    // Hidden booleans for the bits below this one.
    for (DWORD Bit = LastBit ? LastBit << 1 : 1; Bit < Mask; Bit <<= 1)
        Place(NewScriptProperty(Struct, NextFillerName(), FScriptType::Bool(), 1, FillerFlags), Offset, Bit);
    // Linking hands out bits one after the other, so the fillers decide which one this property
    // gets. With LastBit 2 and Mask 0x10, fillers take 4 and 8 and this property lands on 0x10.
    UProperty* Result = Place(NewScriptProperty(Struct, Name, FScriptType::Bool(), 1, Flags), Offset, Mask);
    // Set only after placing, because FillTo has closed the word on the way here.
    BoolOffset = Offset;
    LastBit = Mask;
    return (UBoolProperty*)Result;
}

// Finds the member by experiment, then hands over to the overload with an offset and mask. Set
// must turn on a single bit: a wider value would reach that overload as a mask and be refused.
UBoolProperty* FScriptStructWriter::Bool(const char* Name, void (*Set)(UObject*), DWORD Flags)
{
    UClass* Class = Cast<UClass>(Struct);
    UObject* Defaults = Class ? Class->GetDefaultObject() : nullptr;
    if (!Defaults || !NativeSize)
        appErrorf("Script boolean %s: %s has no native record", Name, Struct->GetName());
    // The bit that Set changes in the default object is the member's. When
    // the default has it already, the word it is in is the one that Set
    // fills again after being cleared.
    BYTE* Bytes = (BYTE*)Defaults;
    // The default object is altered during the search, so its contents are saved and put back
    // after each try, the successful one included.
    const std::vector<BYTE> Saved(Bytes, Bytes + NativeSize);
    INT Offset = -1;
    DWORD Mask = 0;
    // Goes word by word behind the UObject part. If the default word holds 5 and Set turns on bit
    // 4, clearing it first leaves exactly 4 to read back. Clearing any other word leaves 0 there,
    // and the search goes on.
    for (INT i = (INT)sizeof(UObject); i + 4 <= NativeSize && Offset < 0; i += 4)
    {
        DWORD Old, New;
        memcpy(&Old, &Saved[i], 4);
        memset(Bytes + i, 0, 4);
        Set(Defaults);
        memcpy(&New, Bytes + i, 4);
        if (New)
        {
            Offset = i;
            Mask = New;
        }
        memcpy(Bytes, Saved.data(), Saved.size());
    }
    if (Offset < 0)
        appErrorf("Script boolean %s: no bit of %s found", Name, Struct->GetName());
    return Bool(Name, Offset, Mask, Flags);
}

void FScriptStructWriter::Finish()
{
    // Stops at the end of the data, not of the record, so that the tail stays free for a derived
    // class's first members.
    if (NativeSize)
        FillTo(NativeDataSize);
    // Linking the struct as a whole can assign offsets anew, which is why each one is compared
    // with what Place recorded.
    FArchive Ar;
    Struct->Link(Ar, 1);
    for (const FPlaced& P : Placed)
        if (P.Property->Offset != P.Offset || (P.Mask && *P.Property->GetBitMaskField() != P.Mask))
            appErrorf("Script property %s moved to %i when %s was linked", P.Property->GetFullName(),
                      P.Property->Offset, Struct->GetName());
    if (NativeSize && Struct->GetPropertiesSize() != NativeSize)
        appErrorf("Script struct %s takes %i bytes, its native record %i", Struct->GetName(),
                  Struct->GetPropertiesSize(), NativeSize);
}

/*-----------------------------------------------------------------------------
	Classes.
-----------------------------------------------------------------------------*/

FScriptClassWriter::FScriptClassWriter(UClass* Native, INT DataSize)
    : FScriptStructWriter(Native, Native->GetPropertiesSize(), DataSize)
{
    // A native superclass without script keeps its whole size as its data:
    // its own tail, which the compiler may fill with this class's members,
    // is only known once its script is written.
    UClass* Super = Native->GetSuperClass();
    // Finish clears OF_Transient, so a superclass that still has it was not finished yet. Its
    // DataSize has already served as this writer's starting End, which would then lie past the end
    // of this class's own data.
    if (Super && (Super->GetFlags() & OF_Transient) && Super->DataSize > DataSize)
        appErrorf("Write the script of %s before that of %s", Super->GetName(), Native->GetName());
}

namespace
{
// Runs before the base constructor, whose argument it is, so the superclass must be set here for
// that constructor to find where the properties start.
UClass* NewScriptClass(UPackage* Package, const char* Name, UClass* Super, DWORD ClassFlags)
{
    UClass* Class = (UClass*)UObject::StaticConstructObject(UClass::StaticClass(), Package, FName(Name),
                                                            OF_Public | OF_Standalone);
    Class->SuperField = Super;
    Class->ClassFlags = ClassFlags | (Super->ClassFlags & CLASS_Inherit);
    Class->WithinClass = Super->WithinClass;
    Class->ConfigName = Super->ConfigName;
    Class->PropertiesSize = Super->GetPropertiesSize();
    Class->Bind();
    return Class;
}
} // namespace

FScriptClassWriter::FScriptClassWriter(UPackage* Package, const char* Name, UClass* Super, DWORD ClassFlags)
    : FScriptStructWriter(NewScriptClass(Package, Name, Super, ClassFlags), 0)
{
    // The defaults start as the superclass's.
    UClass* Class = this->Class();
    // Sized for the superclass alone, since no property has been added yet; Finish appends zeroed
    // bytes for the new ones.
    Class->Defaults.Empty();
    Class->Defaults.AddZeroed(Super->GetPropertiesSize());
    UObject::InitClassDefaultObject(Class->Defaults.GetTypedData(), Class, 0);
}

// The struct is still empty. Finish its own writer before declaring a property of it, because
// Place takes the property's size straight away.
UStruct* FScriptClassWriter::NewStruct(const char* Name)
{
    UStruct* Result = (UStruct*)UObject::StaticConstructObject(UStruct::StaticClass(), Struct, FName(Name),
                                                               OF_Public);
    Result->SuperField = nullptr;
    AddField(Result);
    return Result;
}

UEnum* FScriptClassWriter::Enum(const char* Name, const std::vector<FName>& Entries)
{
    UEnum* Result = (UEnum*)UObject::StaticConstructObject(UEnum::StaticClass(), Struct, FName(Name), OF_Public);
    // An entry's value is its position: the first is 0, the second 1.
    Result->Names.Empty();
    for (const FName& Entry : Entries)
        Result->Names.AddItem(Entry);
    AddField(Result);
    return Result;
}

// Children, flags and code are all in place before the function is linked, counted and bound. It
// joins the struct's field list through AddField, not Place, so End does not move.
UFunction* FScriptClassWriter::Function(const char* Name, const std::vector<FScriptParm>& Parms,
                                        const FScriptAssembler* Body, DWORD FunctionFlags, INT NativeIndex)
{
    UFunction* Function =
        (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Struct, FName(Name), OF_Public);
    Function->SuperField = nullptr;
    Function->FunctionFlags = FunctionFlags;
    Function->NativeIndex = (_WORD)NativeIndex;
    Function->Children = nullptr;
    UField** FunctionTail = &Function->Children;
    // A native bound by name, when an event runs it, reads its parameters
    // from its own code: a parameter token for each, then the end of the
    // list.
    FScriptAssembler NativeCode;
    for (const FScriptParm& Parm : Parms)
    {
        UProperty* Property = NewScriptProperty(Function, Parm.Name, Parm.Type, 1, ParmFlags(Parm.Kind));
        *FunctionTail = Property;
        FunctionTail = &Property->Next;
        // The result and the locals are not passed by the caller, so they get no token.
        if (Parm.Kind != FScriptParm::Return && Parm.Kind != FScriptParm::Local)
            NativeCode.Token(EX_NativeParm).Object(Property);
    }
    // A given body wins even over FUNC_Native. Without one, a script function gets the bare
    // return, a native bound by name gets the parameter tokens, and a native with an index gets no
    // code.
    if (Body)
    {
        Body->WriteTo(Function);
        // A probe event the class or state handles in script is probed, as
        // the compiler marks it.
        if (Struct->IsA(UState::StaticClass()))
            ((UState*)Struct)->ProbeMask |= ProbeBit(Function->GetFName());
    }
    else if (!(FunctionFlags & FUNC_Native))
        EmptyBody().WriteTo(Function);
    else if (!NativeIndex)
    {
        NativeCode.EndParms().Nothing();
        NativeCode.WriteTo(Function);
    }
    FArchive Ar;
    Function->Link(Ar, 1);
    Function->CountParameters();
    Function->Bind();
    AddField(Function);
    return Function;
}

UState* FScriptClassWriter::State(const char* Name, const FScriptAssembler& Code, DWORD StateFlags)
{
    UState* Result = (UState*)UObject::StaticConstructObject(UState::StaticClass(), Struct, FName(Name), OF_Public);
    Result->SuperField = nullptr;
    Result->Children = nullptr;
    Result->StateFlags = StateFlags;
    // With every bit set, no event is masked out.
    Result->IgnoreMask = ~(QWORD)0;
    FScriptAssembler Body = Code;
    // Must be read before LabelTable moves the end of the code. Code of 20 bytes gives 21, one
    // byte past the start of what LabelTable appends.
    Result->LabelTableOffset = (_WORD)(Body.Here() + 1);
    Body.LabelTable({{FName(NAME_Begin), 0}});
    Body.WriteTo(Result);
    FArchive Ar;
    Result->Link(Ar, 1);
    AddField(Result);
    return Result;
}

void FScriptClassWriter::Finish()
{
    // Has to run first: the size that the defaults are measured against is settled there.
    FScriptStructWriter::Finish();
    // The class defaults grow (or stay) with the script's size; a native
    // record keeps its own.
    UClass* Class = this->Class();
    // Growing may move the buffer, so a reference obtained from Defaults() must not be used after
    // this.
    if (Class->Defaults.Num() < Class->GetPropertiesSize())
        Class->Defaults.AddZeroed(Class->GetPropertiesSize() - Class->Defaults.Num());
    // Part of its package's stored form from now on.
    Class->ClearFlags(OF_Transient);
    Class->SetFlags(OF_Public | OF_Standalone);
}

