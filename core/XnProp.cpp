/*
 * Implements the property kinds that describe values inside an object's memory: laying them out,
 * comparing, copying, destroying, serializing, and turning them into text and back. Link has to
 * come before work on values, since it sets the Offset and ElementSize used to find them;
 * compounds first link their inner property or preload their struct. Item methods work on one
 * element at a given address, and arrays and structs pass the work on to their inner property or
 * members. Text export shares the global ExportAll between the base methods and the struct
 * exporter. Layouts that cannot be honoured go through RefuseLayout.
 */
#include "core/XnProp.h"

#include <cstdarg>

#include "core/XnMap.h"

char GTrue[64] = "True";
char GFalse[64] = "False";

UBOOL ExportAll = 0;

IMPLEMENT_CLASS(UProperty)

/*-----------------------------------------------------------------------------
	UProperty.
-----------------------------------------------------------------------------*/

UProperty::UProperty() : UField(nullptr), ArrayDim(1), ReferenceChainNext(nullptr)
{
}

// Used for a property declared in code: offset and flags come from the caller instead of from Link
// and an archive. The property hands itself to its outer, which therefore has to be a UField.
UProperty::UProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
    : UField(nullptr), ArrayDim(1), PropertyFlags(InFlags), Category(InCategory), Offset(InOffset),
      ReferenceChainNext(nullptr), NativeSize(InNativeSize)
{
    CastChecked<UField>(GetOuter())->AddCppProperty(this);
}

void UProperty::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
    // Archives below licensee version 21 hold the dimension as a 32-bit integer, later ones in the
    // field's own 16 bits. Reading through Dim keeps the old form from overrunning the field. A
    // stored 0x10000 narrows to 0 and is refused below when loading.
    if (Ar.LicenseeVersion < 21)
    {
        INT Dim = ArrayDim;
        Ar << Dim;
        ArrayDim = (_WORD)Dim;
    }
    else
        Ar << ArrayDim;
    Ar << PropertyFlags << Category;
    if (PropertyFlags & PF_Net)
    {
        // The value is read and dropped, and written as 0, but it has to pass through the archive
        // or everything after it would be read from the wrong place.
        _WORD ReplicationOffset = 0;
        Ar << ReplicationOffset;
    }
    if (Ar.IsLoading())
    {
        Offset = 0;
        ConstructChainNext = nullptr;
        // A property of no elements takes no room, so its value would lie
        // over whatever follows it.
        if (ArrayDim == 0)
            RefuseLayout(Ar, "no elements");
    }
}

// While loading, the failure is recorded in the archive and control returns, so a caller must
// still leave behind a layout the rest of the code can handle, such as a size or count of 0. At
// any other time the refusal is fatal.
void UProperty::RefuseLayout(FArchive& Ar, const char* Why)
{
    if (Ar.IsLoading())
        Ar.SetCriticalError();
    else
        appErrorf("Property %s cannot be laid out: %s", GetFullName(), Why);
}

UBOOL UProperty::IsOfKind(EName KindName) const
{
    // Walks up the class chain comparing names, so a kind derived from the asked one counts as
    // well.
    for (UClass* It = GetClass(); It; It = It->GetSuperClass())
        if (It->GetFName() == FName(KindName))
            return 1;
    return 0;
}

INT UProperty::NextOffset(INT Alignment) const
{
    // The outer's size so far, rounded up: 13 bytes with alignment 4 gives offset 16. A property
    // must therefore be linked only after the outer's size has grown over the one before it, or
    // the two would overlap.
    return Align(GetOuter()->GetPropertiesSize(), (size_t)Alignment);
}

// The item method writes the type and the code below adds the name in the form its place needs. A
// float out parameter becomes "FLOAT& X", a float array parameter "FLOAT* X", and a string
// parameter that is not an out parameter "const FString& X".
void UProperty::ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm, UBOOL InitForm) const
{
    const bool IsBool = IsOfKind(NAME_BoolProperty);
    const bool IsString = IsOfKind(NAME_StrProperty);
    if (IsParm && IsString && !(PropertyFlags & PF_OutParm))
        Out.Log("const ");
    ExportCppItem(Out, InitForm);
    char ArrayStr[32] = "";
    if (ArrayDim != 1)
        appSnprintf(ArrayStr, sizeof(ArrayStr), "[%i]", ArrayDim);
    const char* Text = GetName();
    if (IsBool)
    {
        // A single boolean member is declared one bit wide, matching the way UBoolProperty::Link
        // packs neighbours into one DWORD.
        if (ArrayDim == 1 && !IsLocal && !IsParm)
            Out.Logf(" %s%s:1", Text, ArrayStr);
        else if (IsParm && (PropertyFlags & PF_OutParm))
            Out.Logf("& %s%s", Text, ArrayStr);
        else
            Out.Logf(" %s%s", Text, ArrayStr);
    }
    else if (IsString)
    {
        // An array parameter decays to a pointer, so the dimension is not written.
        if (IsParm && ArrayDim > 1)
            Out.Logf("* %s", Text);
        else if (IsParm)
            Out.Logf("& %s", Text);
        else if (IsLocal)
            Out.Logf(" %s", Text);
        else
            Out.Logf("NoInit %s%s", Text, ArrayStr);
    }
    else if (IsParm && ArrayDim > 1)
        Out.Logf("* %s", Text);
    else if (IsParm && (PropertyFlags & PF_OutParm))
        Out.Logf("& %s%s", Text, ArrayStr);
    else
        Out.Logf(" %s%s", Text, ArrayStr);
}

UBOOL UProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Data) const
{
    SerializeItem(Ar, Data, 0);
    return 1;
}

// Data and Delta are the bases of whole containers, so Offset is added here. An element equal to
// its default answers 0 with empty text; a null Delta compares against the kind's own empty value.
// Passing the same pointer as Data and Delta skips the comparison and writes the text in any case.
UBOOL UProperty::ExportText(INT Index, char* ValueStr, BYTE* Data, BYTE* Delta, INT TextFlags) const
{
    ValueStr[0] = 0;
    ExportAll = 0;
    BYTE* Value = Data + Offset + Index * ElementSize;
    BYTE* Default = Delta ? Delta + Offset + Index * ElementSize : nullptr;
    if (Data != Delta && Identical(Value, Default))
        return 0;
    ExportTextItem(ValueStr, Value, Default, TextFlags);
    return 1;
}

UBOOL UProperty::ExportAllText(INT Index, char* ValueStr, BYTE* Data, BYTE* Delta, INT TextFlags) const
{
    ValueStr[0] = 0;
    // The flag outlives this line on purpose of the call below: a struct value reads it in its
    // ExportTextItem and then writes its members whether or not they differ from the defaults.
    ExportAll = 1;
    BYTE* Value = Data + Offset + Index * ElementSize;
    BYTE* Default = Delta ? Delta + Offset + Index * ElementSize : nullptr;
    ExportTextItem(ValueStr, Value, Default, TextFlags);
    return 1;
}

void UProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemcpy(Dest, Src, ElementSize);
}

// Dest and Src address the first element itself; unlike in ExportText, Offset is not added. Going
// element by element lets a kind override only CopySingleValue, as strings and booleans do.
void UProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject) const
{
    for (INT i = 0; i < ArrayDim; i++)
        CopySingleValue((BYTE*)Dest + i * ElementSize, (BYTE*)Src + i * ElementSize, SuperObject);
}

// Decides which struct members take part in text export and import. A category outranks the flags:
// a property that has one passes even with a flag of PF_NoPortMask set, while one without a
// category passes only with none of them.
UBOOL UProperty::Port() const
{
    return GetSize() != 0 && (Category != NAME_None || !(PropertyFlags & PF_NoPortMask)) &&
           GetFName() != FName(NAME_Class);
}

BYTE UProperty::GetID() const
{
    // Only the low byte of the class name's index is kept, so index 258 gives 2. Two kinds are
    // told apart only if their indices differ in that byte.
    return (BYTE)(GetClass()->GetFName().GetIndex() & 0xFF);
}

/*-----------------------------------------------------------------------------
	ReadToken.
-----------------------------------------------------------------------------*/

namespace
{
INT HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    // A character that is no hexadecimal digit counts as 0 instead of failing the token.
    return 0;
}
bool IsAsciiAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}
} // namespace

// Reads one token and answers the position to go on from, or null on failure. Quoted text loses
// its quotes and has its escapes resolved; a plain word runs over letters, digits, "_" and "-",
// and also over "." when DottedNames is set.
const char* ReadToken(const char* Buffer, char* String, INT MaxLength, UBOOL DottedNames)
{
    INT Count = 0;
    if (*Buffer == '"')
    {
        Buffer++;
        while (*Buffer && *Buffer != '"' && *Buffer != '\r' && *Buffer != '\n' && Count < MaxLength - 1)
        {
            if (*Buffer != '\\')
                String[Count++] = *Buffer++;
            else if (Buffer[1] == '\\')
            {
                String[Count++] = '\\';
                Buffer += 2;
            }
            else
            {
                // Two hexadecimal digits, never past the end of the text.
                const char High = Buffer[1];
                const char Low = High ? Buffer[2] : 0;
                // The escape \4A gives 4 * 16 + 10 = 74, the letter "J".
                String[Count++] = (char)(HexDigit(High) * 16 + HexDigit(Low));
                // Steps over the backslash and over as many of the two characters as exist, so a
                // text that ends inside an escape leaves Buffer on its terminator.
                Buffer += 1 + (High ? 1 : 0) + (Low ? 1 : 0);
            }
        }
        // A full buffer counts as failure because the token may have been cut. The longest token
        // is thus MaxLength - 2 characters, 1022 for a buffer of TOKEN_SIZE.
        if (Count == MaxLength - 1)
            return nullptr;
        String[Count] = 0;
        // A line end or the end of the text came before the closing quote.
        if (*Buffer != '"')
        {
            if (GWarn)
                GWarn->Logf(NAME_Warning, "ReadToken: Bad quoted string");
            return nullptr;
        }
        return Buffer + 1;
    }
    if (IsAsciiAlnum(*Buffer))
    {
        // "_" and "-" may continue a word but not begin one, because the test above asks for a
        // letter or digit first.
        while ((IsAsciiAlnum(*Buffer) || *Buffer == '_' || *Buffer == '-' || (DottedNames && *Buffer == '.')) &&
               Count < MaxLength - 1)
            String[Count++] = *Buffer++;
        if (Count == MaxLength - 1)
            return nullptr;
        String[Count] = 0;
        return Buffer;
    }
    if (MaxLength < 2)
        return nullptr;
    // Other characters are handed out alone but not consumed, so a caller has to step over them
    // itself. At the end of the text this gives an empty token.
    String[0] = *Buffer;
    String[1] = 0;
    return Buffer;
}

IMPLEMENT_CLASS(UByteProperty)
IMPLEMENT_CLASS(UIntProperty)
IMPLEMENT_CLASS(UBoolProperty)
IMPLEMENT_CLASS(UFloatProperty)
IMPLEMENT_CLASS(UNameProperty)
IMPLEMENT_CLASS(UStrProperty)
IMPLEMENT_CLASS(UObjectProperty)
IMPLEMENT_CLASS(UClassProperty)
IMPLEMENT_CLASS(UDelegateProperty)
IMPLEMENT_CLASS(UStructProperty)
IMPLEMENT_CLASS(UArrayProperty)
IMPLEMENT_CLASS(UFixedArrayProperty)
IMPLEMENT_CLASS(UMapProperty)

namespace
{
enum { TOKEN_SIZE = 1024 };

// Writes formatted text into an export buffer.
void ExportPrintf(char* ValueStr, const char* Fmt, ...) XN_PRINTF(2, 3);
void ExportPrintf(char* ValueStr, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    // The limit is fixed, not passed in: ValueStr must have room for PROPERTY_TEXT_SIZE
    // characters. Text already in the buffer is replaced, whereas ExportAppend keeps it.
    appVsnprintf(ValueStr, PROPERTY_TEXT_SIZE, Fmt, Args);
    va_end(Args);
}
// Appends to an export buffer, cutting at its end.
void ExportAppend(char* ValueStr, const char* Text)
{
    const INT Len = appStrlen(ValueStr);
    appStrncpy(ValueStr + Len, Text, PROPERTY_TEXT_SIZE - Len);
}

// Load and Store copy bytes instead of dereferencing, so the address need not be aligned for T and
// the memory need not have been declared as T.
template <class T>
T Load(const void* P)
{
    T V;
    appMemcpy(&V, P, sizeof(T));
    return V;
}
template <class T>
void Store(void* P, T V)
{
    appMemcpy(P, &V, sizeof(T));
}

// Links an inner property of a compound on its own (offset 0).
void LinkInner(FArchive& Ar, UProperty* Inner)
{
    // A missing inner property is tolerated because a compound may have refused its layout and
    // gone on.
    if (!Inner)
        return;
    // The inner property must be loaded before it is linked, since its Link reads fields that
    // loading fills. It gets no predecessor, so an inner boolean starts at bit 1 of its own DWORD.
    Ar.Preload(Inner);
    Inner->Link(Ar, nullptr);
}

const char* SkipSpaces(const char* P)
{
    while (*P == ' ')
        P++;
    return P;
}
} // namespace

/*-----------------------------------------------------------------------------
	UByteProperty.
-----------------------------------------------------------------------------*/

void UByteProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, Enum);
}
void UByteProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(1);
    ElementSize = 1;
}
UBOOL UByteProperty::Identical(const void* A, const void* B) const
{
    // A null B stands for the default value, here 0. The other simple kinds follow the same
    // convention with their own zero, None, null or empty text.
    return *(const BYTE*)A == (B ? *(const BYTE*)B : 0);
}
void UByteProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("BYTE");
}
void UByteProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    Ar.Serialize(Value, 1);
}
UBOOL UByteProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Data) const
{
    // An enum value is sent in just the bits its name count needs: 5 names take 3 bits, and a
    // plain byte takes 8. Both ends must therefore know the same enum.
    Ar.SerializeBits(Data, Enum ? appCeilLogTwo((DWORD)Enum->Names.Num()) : 8);
    return 1;
}
void UByteProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT) const
{
    // The range check keeps a value past the last name from indexing outside the enum's list.
    if (Enum)
        ExportPrintf(ValueStr, "%s", *PropertyValue < Enum->Names.Num() ? *Enum->Names(*PropertyValue) : "(INVALID)");
    else
        ExportPrintf(ValueStr, "%i", *PropertyValue);
}
const char* UByteProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    if (Enum)
    {
        char Token[TOKEN_SIZE];
        const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
        if (!After)
            return nullptr;
        // Find mode adds no new name for a misspelt value. An unknown name comes back as None, so
        // the next test lets None through only when the text really says "None".
        const FName Found(Token, FNAME_Find);
        if (Found == NAME_None && appStricmp(Token, "None"))
            return nullptr;
        const INT Index = Enum->Names.FindItem(Found);
        if (Index == INDEX_NONE)
            return nullptr;
        *Data = (BYTE)Index;
        return After;
    }
    // Without an enum only a number is accepted, and no sign. The result is narrowed to a byte, so
    // "300" stores 44.
    if (*Buffer < '0' || *Buffer > '9')
        return nullptr;
    *Data = (BYTE)appAtoi(Buffer);
    while (*Buffer >= '0' && *Buffer <= '9')
        Buffer++;
    return Buffer;
}
void UByteProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    *(BYTE*)Dest = *(BYTE*)Src;
}
void UByteProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const
{
    // Elements are one byte each, so the dimension is also the size in bytes.
    appMemmove(Dest, Src, ArrayDim);
}

/*-----------------------------------------------------------------------------
	UIntProperty.
-----------------------------------------------------------------------------*/

void UIntProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(4);
    ElementSize = 4;
}
UBOOL UIntProperty::Identical(const void* A, const void* B) const
{
    return Load<INT>(A) == (B ? Load<INT>(B) : 0);
}
void UIntProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("INT");
}
void UIntProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    Ar.ByteOrderSerialize(Value, 4);
}
void UIntProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT) const
{
    ExportPrintf(ValueStr, "%i", Load<INT>(PropertyValue));
}
const char* UIntProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    // Text that does not begin like a number leaves the value as it was; Buffer is then returned
    // unmoved, which still counts as success.
    if (*Buffer == '-' || (*Buffer >= '0' && *Buffer <= '9'))
        Store<INT>(Data, appAtoi(Buffer));
    while (*Buffer == '-' || (*Buffer >= '0' && *Buffer <= '9'))
        Buffer++;
    return Buffer;
}
void UIntProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, 4);
}
void UIntProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, 4 * ArrayDim);
}

/*-----------------------------------------------------------------------------
	UBoolProperty.
-----------------------------------------------------------------------------*/

void UBoolProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    // The mask is passed, as 64 bits, only to archives that neither load nor save. It is not part
    // of stored data, because Link works it out again.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        QWORD Mask = BitMask;
        Ar << Mask;
        BitMask = (DWORD)Mask;
    }
}
void UBoolProperty::Link(FArchive& Ar, UProperty* Prev)
{
    // The tagged form has no element index for booleans.
    if (ArrayDim > 1)
    {
        RefuseLayout(Ar, "boolean static array");
        // When loading, RefuseLayout returns, so the property goes on as a single boolean.
        ArrayDim = 1;
    }
    UBoolProperty* PrevBool = Cast<UBoolProperty>(Prev);
    UField* Owner = Cast<UField>(GetOuter());
    // Neighbouring booleans share one DWORD, with masks 1, 2, 4 and so on. After the 32nd, mask
    // 0x80000000 shifted left gives 0, the test fails, and the next boolean opens a new DWORD with
    // mask 1. Prev must already be linked, as its mask and offset are used here.
    if (Owner && Owner->MergeBools() && PrevBool && (PrevBool->BitMask << 1))
    {
        Offset = Prev->Offset;
        BitMask = PrevBool->BitMask << 1;
    }
    else
    {
        Offset = NextOffset(4);
        BitMask = 1;
    }
    ElementSize = 4;
}
UBOOL UBoolProperty::Identical(const void* A, const void* B) const
{
    // The XOR marks the bits that differ and the mask keeps only this property's own. With A = 5
    // and B = 4 the XOR is 1: mask 1 reports a difference, mask 4 does not.
    return ((Load<DWORD>(A) ^ (B ? Load<DWORD>(B) : 0)) & BitMask) == 0;
}
void UBoolProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("BITFIELD");
}
void UBoolProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    BYTE B = (Load<DWORD>(Value) & BitMask) ? 1 : 0;
    Ar << B;
    // Loading and saving share this path. When saving, B still holds the bit just read, so the
    // write changes nothing; when loading, the other booleans in the DWORD keep their bits.
    Store<DWORD>(Value, B ? Load<DWORD>(Value) | BitMask : Load<DWORD>(Value) & ~BitMask);
}
UBOOL UBoolProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Data) const
{
    BYTE B = (Load<DWORD>(Data) & BitMask) ? 1 : 0;
    Ar.SerializeBits(&B, 1);
    Store<DWORD>(Data, B ? Load<DWORD>(Data) | BitMask : Load<DWORD>(Data) & ~BitMask);
    return 1;
}
void UBoolProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT TextFlags) const
{
    const bool Value = Load<DWORD>(PropertyValue) & BitMask;
    // Only localized text uses the replaceable words of GTrue and GFalse. ImportText accepts
    // these, the fixed English words, and "1" or "0", so both forms can be read back.
    if (TextFlags & TF_Localized)
        ExportPrintf(ValueStr, "%s", Value ? GTrue : GFalse);
    else
        ExportPrintf(ValueStr, "%s", Value ? "True" : "False");
}
const char* UBoolProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    char Token[TOKEN_SIZE];
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
    if (!After)
        return nullptr;
    if (!appStricmp(Token, "1") || !appStricmp(Token, "True") || !appStricmp(Token, GTrue))
        Store<DWORD>(Data, Load<DWORD>(Data) | BitMask);
    else if (!appStricmp(Token, "0") || !appStricmp(Token, "False") || !appStricmp(Token, GFalse))
        Store<DWORD>(Data, Load<DWORD>(Data) & ~BitMask);
    else
        return nullptr;
    return After;
}
void UBoolProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    // Copying the whole DWORD would overwrite the neighbours. With Dest 6, Src 1 and mask 1 the
    // result is 7: bits 2 and 4 stay and bit 1 is taken from Src.
    Store<DWORD>(Dest, (Load<DWORD>(Dest) & ~BitMask) | (Load<DWORD>(Src) & BitMask));
}

/*-----------------------------------------------------------------------------
	UFloatProperty.
-----------------------------------------------------------------------------*/

void UFloatProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(4);
    ElementSize = 4;
}
UBOOL UFloatProperty::Identical(const void* A, const void* B) const
{
    // Compared as numbers, not bits: 0 equals -0, while a NaN differs even from itself and so is
    // exported as changed.
    return Load<FLOAT>(A) == (B ? Load<FLOAT>(B) : 0.0f);
}
void UFloatProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("FLOAT");
}
void UFloatProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    Ar.ByteOrderSerialize(Value, 4);
}
void UFloatProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT) const
{
    // Six decimals are written, so a value such as 0.0000001 becomes "0.000000" and reads back as
    // 0.
    ExportPrintf(ValueStr, "%f", (DOUBLE)Load<FLOAT>(PropertyValue));
}
const char* UFloatProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    Store<FLOAT>(Data, appAtof(Buffer));
    // Skips to the separator that ends the value, so characters after the number do not disturb a
    // surrounding struct or array.
    while (*Buffer && *Buffer != ',' && *Buffer != ')' && *Buffer != '\r' && *Buffer != '\n')
        Buffer++;
    return Buffer;
}
void UFloatProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, 4);
}
void UFloatProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, 4 * ArrayDim);
}

/*-----------------------------------------------------------------------------
	UNameProperty.
-----------------------------------------------------------------------------*/

void UNameProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(4);
    ElementSize = sizeof(FName);
}
UBOOL UNameProperty::Identical(const void* A, const void* B) const
{
    // The name is compared as its 32-bit value without looking at its text.
    return Load<INT>(A) == (B ? Load<INT>(B) : (INT)NAME_None);
}
void UNameProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("FName");
}
void UNameProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    Ar << *(FName*)Value;
}
void UNameProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT TextFlags) const
{
    const FName N = *(FName*)PropertyValue;
    // Delimited text is quoted so that ReadToken takes back the whole name, including characters
    // that would end a plain word.
    ExportPrintf(ValueStr, (TextFlags & TF_Delimited) ? "\"%s\"" : "%s", *N);
}
const char* UNameProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    char Token[TOKEN_SIZE];
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
    if (!After)
        return nullptr;
    *(FName*)Data = FName(Token);
    return After;
}
void UNameProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, sizeof(FName));
}
void UNameProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, sizeof(FName) * ArrayDim);
}

/*-----------------------------------------------------------------------------
	UStrProperty.
-----------------------------------------------------------------------------*/

void UStrProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(alignof(FString));
    ElementSize = sizeof(FString);
    // UArrayProperty reads this mark to decide whether elements have to be destroyed and copied
    // one by one instead of as raw memory. A string flagged native is left unmarked.
    if (!(PropertyFlags & PF_Native))
        PropertyFlags |= PF_NeedsConstruct;
}
UBOOL UStrProperty::Identical(const void* A, const void* B) const
{
    // Letter case is ignored, so a string that differs from its default only in case counts as
    // unchanged and is not exported.
    return appStricmp(**(const FString*)A, B ? **(const FString*)B : "") == 0;
}
void UStrProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("FString");
}
void UStrProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    Ar << *(FString*)Value;
}
void UStrProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT TextFlags) const
{
    ExportPrintf(ValueStr, (TextFlags & TF_Delimited) ? "\"%s\"" : "%s", **(FString*)PropertyValue);
}
const char* UStrProperty::ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const
{
    FString& Str = *(FString*)Data;
    // Without delimiters the entire remaining text is the value, and Buffer is returned unmoved.
    // The pointer test avoids assigning the string from its own storage.
    if (!(TextFlags & TF_Delimited))
    {
        if (Str.GetData() != Buffer)
            Str = FString(Buffer);
        return Buffer;
    }
    char* Token = (char*)appMalloc(4096, "ImportText");
    const char* After = ReadToken(Buffer, Token, 4096);
    // The string is assigned only after a complete token was read, so malformed text leaves the
    // old value in place. The temporary buffer is freed on both paths.
    if (After)
        Str = Token;
    appFree(Token);
    return After;
}
void UStrProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    if (Dest != Src)
        *(FString*)Dest = *(FString*)Src;
}
void UStrProperty::DestroyValue(void* Dest) const
{
    // Offset and size both 0 mean the property was never linked. Its elements cannot be located,
    // so the value is left alone with a warning.
    if (Offset == 0 && ElementSize == 0)
    {
        if (GWarn)
            GWarn->Logf(NAME_Warning, "Bad StrProperty destruction: %s", GetFullName());
        return;
    }
    for (INT i = 0; i < ArrayDim; i++)
        ((FString*)((BYTE*)Dest + i * ElementSize))->Empty();
}

/*-----------------------------------------------------------------------------
	UObjectProperty and UClassProperty.
-----------------------------------------------------------------------------*/

void UObjectProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, PropertyClass);
}
void UObjectProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(alignof(UObject*));
    ElementSize = sizeof(UObject*);
    // Only both flags together mark the reference as owning its object. CopyCompleteValue then
    // duplicates the object instead of sharing the pointer.
    if ((PropertyFlags & PF_EditInline) && (PropertyFlags & PF_ExportObject))
        PropertyFlags |= PF_NeedsConstruct;
}
UBOOL UObjectProperty::Identical(const void* A, const void* B) const
{
    return Load<UObject*>(A) == (B ? Load<UObject*>(B) : nullptr);
}
void UObjectProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Logf("class %s*", PropertyClass ? PropertyClass->GetNameCPP() : "UObject");
}
UBOOL UObjectProperty::AcceptsObject(UObject* Object) const
{
    // Null fits every property, and a property without a class takes any object.
    return !Object || !PropertyClass || Object->IsA(PropertyClass);
}
void UObjectProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    SerializeReference(Ar, Value);
    // Damaged or mismatched data never gives a typed reference the wrong class.
    if (Ar.IsLoading())
    {
        UObject* Object = Load<UObject*>(Value);
        // The check is virtual, so a class property applies its stricter rule here and in
        // ImportText without code of its own.
        if (!AcceptsObject(Object))
        {
            if (GWarn)
                GWarn->Logf(NAME_Warning, "%s cannot hold %s: cleared", GetFullName(), Object->GetFullName());
            Store<UObject*>(Value, nullptr);
        }
    }
}
UBOOL UObjectProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Data) const
{
    // No package map exists in this system: the reference passes as it is.
    SerializeItem(Ar, Data, 0);
    return 1;
}
void UObjectProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT) const
{
    UObject* Object = Load<UObject*>(PropertyValue);
    // The written form is the class and the quoted path, as in Texture'Pack.Skin', which
    // ImportText takes apart again.
    if (!Object)
        ExportPrintf(ValueStr, "None");
    else
        ExportPrintf(ValueStr, "%s'%s'", Object->GetClass()->GetName(), Object->GetPathName());
}
const char* UObjectProperty::ImportText(const char* Buffer, BYTE* Data, INT) const
{
    char Token[TOKEN_SIZE];
    // Dots are allowed so that a path such as Pack.Group.Skin stays one token.
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE, 1);
    if (!After)
        return nullptr;
    if (!appStricmp(Token, "None"))
    {
        Store<UObject*>(Data, nullptr);
        return After;
    }
    // Spaces may stand between the class name and the opening quote. Without a quote the token is
    // itself the object's path.
    After = SkipSpaces(After);
    if (*After == '\'')
    {
        char Path[TOKEN_SIZE];
        After = ReadToken(After + 1, Path, TOKEN_SIZE, 1);
        // ReadToken stops at the single quote because it is no word character, so the closing
        // quote must be exactly here. It is stepped over on return.
        if (!After || *After != '\'')
            return nullptr;
        UClass* ObjectClass = FindObject<UClass>(ANY_PACKAGE, Token);
        if (!ObjectClass)
            return nullptr;
        // Loading by path comes with package loading; a find must do here.
        // A found object the property may not hold is read as None.
        UObject* Found = UObject::StaticFindObject(ObjectClass, ANY_PACKAGE, Path);
        Store<UObject*>(Data, AcceptsObject(Found) ? Found : nullptr);
        // An object that is found but not accepted still counts as read, with null stored. Only an
        // object that cannot be found fails the import, and null has been stored then too.
        return Found ? After + 1 : nullptr;
    }
    UObject* Found = UObject::StaticFindObject(PropertyClass, ANY_PACKAGE, Token);
    Store<UObject*>(Data, AcceptsObject(Found) ? Found : nullptr);
    return Found ? After : nullptr;
}
void UObjectProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, sizeof(UObject*));
}
void UObjectProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject) const
{
    // Ordinary references just share the object, so the pointers are moved as one block. An owning
    // reference needs the loop below, which makes a new object for each element.
    if (!(PropertyFlags & PF_NeedsConstruct))
    {
        appMemmove(Dest, Src, sizeof(UObject*) * ArrayDim);
        return;
    }
    for (INT i = 0; i < ArrayDim; i++)
    {
        UObject* Source = Load<UObject*>((BYTE*)Src + i * ElementSize);
        UObject* Copy = nullptr;
        if (Source)
        {
            // The copy is placed beside the object that will hold it, under the same outer. With
            // no holder given it goes into the transient package.
            UObject* Outer = SuperObject ? SuperObject->GetOuter() : (UObject*)UObject::GetTransientPackage();
            Copy = UObject::StaticConstructObject(Source->GetClass(), Outer);
            if (Copy)
            {
                const INT Size = Source->GetClass()->GetPropertiesSize();
                // Source's own memory is passed in place of class defaults, which gives the new
                // object the values of Source.
                UObject::InitProperties((BYTE*)Copy, Size, Source->GetClass(), (BYTE*)Source, Size, Copy, 1);
            }
        }
        // A null source, or a copy that could not be constructed, leaves null in Dest.
        Store<UObject*>((BYTE*)Dest + i * ElementSize, Copy);
    }
}
void UObjectProperty::CleanupDestroyed(BYTE* Data)
{
    for (INT i = 0; i < ArrayDim; i++)
    {
        UObject* Object = Load<UObject*>(Data + i * ElementSize);
        if (Object && Object->IsPendingKill())
        {
            // Modify is called while the pointer is still at hand; the reference is cleared
            // afterwards.
            Object->Modify();
            Store<UObject*>(Data + i * ElementSize, nullptr);
        }
    }
}

void UClassProperty::Serialize(FArchive& Ar)
{
    UObjectProperty::Serialize(Ar);
    SerializeRecordRef(Ar, MetaClass);
}
// Only classes derived from the meta class.
UBOOL UClassProperty::AcceptsObject(UObject* Object) const
{
    if (!Object)
        return 1;
    // The object must itself be a class, and this is tested before the cast. Without a meta class,
    // anything but null is refused.
    return Object->GetClass() == UClass::StaticClass() && MetaClass && ((UClass*)Object)->IsChildOf(MetaClass);
}

/*-----------------------------------------------------------------------------
	UDelegateProperty.
-----------------------------------------------------------------------------*/

void UDelegateProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, Function);
}
void UDelegateProperty::Link(FArchive&, UProperty*)
{
    Offset = NextOffset(alignof(FScriptDelegate));
    ElementSize = sizeof(FScriptDelegate);
}
UBOOL UDelegateProperty::Identical(const void* A, const void* B) const
{
    // With no default to compare against, a delegate counts as different even when it is unset,
    // unlike the other kinds, which compare with an empty value.
    if (!B)
        return 0;
    const FScriptDelegate* DA = (const FScriptDelegate*)A;
    const FScriptDelegate* DB = (const FScriptDelegate*)B;
    return DA->Object == DB->Object && DA->FunctionName == DB->FunctionName;
}
void UDelegateProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("FScriptDelegate");
}
void UDelegateProperty::SerializeItem(FArchive& Ar, void* Value, INT) const
{
    FScriptDelegate* D = (FScriptDelegate*)Value;
    Ar << D->Object << D->FunctionName;
}
UBOOL UDelegateProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Data) const
{
    SerializeItem(Ar, Data, 0);
    return 1;
}
void UDelegateProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE*, INT) const
{
    const FScriptDelegate* D = (const FScriptDelegate*)PropertyValue;
    // A delegate without object names None as its object.
    ExportPrintf(ValueStr, "%s::%s", D->Object ? D->Object->GetName() : "None", *D->FunctionName);
}
const char* UDelegateProperty::ImportText(const char* Buffer, BYTE*, INT) const
{
    return Buffer;
}
void UDelegateProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, sizeof(FScriptDelegate));
}
void UDelegateProperty::CopyCompleteValue(void* Dest, void* Src, UObject*) const
{
    appMemmove(Dest, Src, sizeof(FScriptDelegate) * ArrayDim);
}
void UDelegateProperty::CleanupDestroyed(BYTE* Data)
{
    for (INT i = 0; i < ArrayDim; i++)
    {
        FScriptDelegate* D = (FScriptDelegate*)(Data + i * ElementSize);
        if (D->Object && D->Object->IsPendingKill())
        {
            D->Object->Modify();
            // Object and function name are cleared together, so no name is left without the object
            // it belongs to.
            D->Object = nullptr;
            D->FunctionName = NAME_None;
        }
    }
}

/*-----------------------------------------------------------------------------
	UStructProperty.
-----------------------------------------------------------------------------*/

void UStructProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, Struct);
}
INT UStructProperty::GetMinAlignment() const
{
    if (!Struct)
        return 4;
    // The 16-byte flag wins over the struct's own minimum.
    return Struct->StructFlags & STRUCT_Align16 ? 16 : Struct->MinAlignment;
}
void UStructProperty::Link(FArchive& Ar, UProperty*)
{
    // Size, flags and construct chain of the struct are read below, so it has to be loaded first.
    if (Struct)
        Ar.Preload(Struct);
    else if (Ar.IsLoading())
        RefuseLayout(Ar, "struct value without its struct");
    const bool Align16 = Struct && Struct->PSX2Needs16ByteAlignment();
    INT Size = Struct ? Struct->GetPropertiesSize() : 0;
    // Rounding the size keeps the second and later elements of an array aligned too: 20 bytes
    // become 32.
    if (Align16)
        Size = Align(Size, 16);
    // An element size is 16 bits: a larger struct cannot be a value.
    if (Size < 0 || Size > 0xFFFF)
    {
        RefuseLayout(Ar, "struct too large for a value");
        Size = 0;
    }
    ElementSize = (_WORD)Size;
    // Alignment follows the size: 12 bytes align to 4, 2 bytes to 2, and 1 or 3 bytes to 1. The
    // struct's own minimum can then only raise it.
    INT Alignment = Align16 ? 16 : ElementSize == 2 ? 2 : ElementSize >= 4 ? 4 : 1;
    if (GetMinAlignment() > Alignment)
        Alignment = GetMinAlignment();
    Offset = NextOffset(Alignment);
    // Only a struct with members on its construct chain needs the mark. DestroyValue walks that
    // same chain.
    if (Struct && Struct->ConstructChain && !(PropertyFlags & PF_Native))
        PropertyFlags |= PF_NeedsConstruct;
}
UBOOL UStructProperty::Identical(const void* A, const void* B) const
{
    // Comparing member by member leaves out padding and compares strings and arrays by content,
    // not by pointer. A null B is passed down, so each member is held against its own empty value.
    for (TFieldIterator<UProperty> It(Struct); It; ++It)
        for (INT i = 0; i < It->ArrayDim; i++)
        {
            const INT At = It->Offset + i * It->ElementSize;
            if (!It->Identical((const BYTE*)A + At, B ? (const BYTE*)B + At : nullptr))
                return 0;
        }
    return 1;
}
void UStructProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log(Struct ? Struct->GetNameCPP() : "FStruct");
}
void UStructProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const
{
    const FName StructName = Struct->GetFName();
    const bool Binary = StructName == FName(NAME_Vector) || StructName == FName(NAME_Rotator) ||
                        StructName == FName(NAME_Color);
    // Vectors, rotators and colors are stored as bare members, other structs as tagged properties.
    // The choice is part of the stored format: changing it for a struct makes existing data
    // unreadable. Archives that neither load nor save take the binary path for all structs.
    if ((Ar.IsLoading() || Ar.IsSaving()) && !Binary)
        Struct->SerializeTaggedProperties(Ar, (BYTE*)Value, nullptr);
    else
    {
        Ar.Preload(Struct);
        Struct->SerializeBin(Ar, (BYTE*)Value, MaxReadBytes);
    }
}
namespace
{
// A vector as three integers of a shared, sent bit width.
void SerializePackedVector(FArchive& Ar, BYTE* Value)
{
    INT Parts[3];
    DWORD Largest = 0;
    for (INT i = 0; i < 3; i++)
    {
        // Fractions are cut off here, so the receiver gets whole numbers only.
        Parts[i] = appTrunc(Load<FLOAT>(Value + 4 * i));
        // The negation is done unsigned because the magnitude of the lowest integer, 0x80000000,
        // does not fit a signed one.
        const DWORD Magnitude = Parts[i] < 0 ? 0u - (DWORD)Parts[i] : (DWORD)Parts[i];
        Largest = Magnitude > Largest ? Magnitude : Largest;
    }
    // The guard keeps 1u + Largest from wrapping round to 0.
    const DWORD Log = Largest == 0xFFFFFFFFu ? 32u : appCeilLogTwo(1u + Largest);
    // For (100, -5, 3) the largest magnitude is 100, the logarithm of 101 rounds up to 7, and Bits
    // is 6. Bias is then 128 and Max 256, so the parts travel as 228, 123 and 131.
    DWORD Bits = (Log < 1 ? 1 : Log > 20 ? 20 : Log) - 1;
    Ar.SerializeInt(Bits, 20);
    // Bits may have just been received. The limit bounds the shifts below to 1 << 20 and 1 << 21.
    if (Bits > 19)
        Bits = 19;
    const DWORD Bias = 1u << (Bits + 1), Max = 1u << (Bits + 2);
    for (INT i = 0; i < 3; i++)
    {
        DWORD Sent = (DWORD)Parts[i] + Bias;
        Ar.SerializeInt(Sent, Max);
        // Only a receiver writes back, so sending leaves the fractions in the caller's vector
        // untouched.
        if (Ar.IsLoading())
            Store<FLOAT>(Value + 4 * i, (FLOAT)(INT)(Sent - Bias));
    }
}

// Bits 8 to 15 of a rotator component as one byte.
BYTE RotatorByte(BYTE* Component)
{
    // The component 0x40FF gives 0x40 and comes back as 0x4000: the low eight bits are lost.
    return (BYTE)(Load<DWORD>(Component) >> 8);
}

// The Skip + 1st struct member whose value is a struct of that name, or null.
UProperty* FindMemberOfStruct(UStruct* Struct, EName StructName, INT Skip)
{
    for (TFieldIterator<UProperty> It(Struct); It; ++It)
        if (It->GetValueStruct() && It->GetValueStruct()->GetFName() == FName(StructName) && Skip-- == 0)
            return *It;
    return nullptr;
}
} // namespace

UBOOL UStructProperty::NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Data) const
{
    BYTE* Value = (BYTE*)Data;
    const FName StructName = Struct->GetFName();
    if (StructName == FName(NAME_Vector))
        SerializePackedVector(Ar, Value);
    else if (StructName == FName(NAME_Rotator))
    {
        for (INT i = 0; i < 3; i++)
        {
            BYTE B = RotatorByte(Value + 4 * i);
            // One flag bit tells whether a byte follows, so a component whose byte is 0 costs a
            // single bit. That includes small turns such as 0x00FF, which arrive as 0.
            BYTE Sent = B != 0;
            Ar.SerializeBits(&Sent, 1);
            if (Sent)
                Ar << B;
            else
                B = 0;
            if (Ar.IsLoading())
                Store<INT>(Value + 4 * i, (INT)B << 8);
        }
    }
    else if (StructName == FName(NAME_CompressedPosition))
    {
        // A vector, a rotator and a vector, in member order.
        UProperty* First = FindMemberOfStruct(Struct, NAME_Vector, 0);
        UProperty* Turn = FindMemberOfStruct(Struct, NAME_Rotator, 0);
        UProperty* Second = FindMemberOfStruct(Struct, NAME_Vector, 1);
        // The members are found by the type of their value, not by name. If one of the three is
        // absent, nothing is sent or read.
        if (First && Turn && Second)
        {
            SerializePackedVector(Ar, Value + First->Offset);
            BYTE* Rotation = Value + Turn->Offset;
            BYTE Pitch = RotatorByte(Rotation), Yaw = RotatorByte(Rotation + 4);
            Ar << Pitch << Yaw;
            if (Ar.IsLoading())
            {
                Store<INT>(Rotation, (INT)Pitch << 8);
                Store<INT>(Rotation + 4, (INT)Yaw << 8);
                // Only two components travel; the third is set to 0 on arrival.
                Store<INT>(Rotation + 8, 0);
            }
            SerializePackedVector(Ar, Value + Second->Offset);
        }
    }
    else if (StructName == FName(NAME_Plane))
    {
        for (INT i = 0; i < 4; i++)
        {
            // Each component becomes a signed 16-bit integer: -1.5 is cut to -1 and sent as
            // 0xFFFF. The cast to SWORD on arrival restores the sign.
            _WORD W = (_WORD)appTrunc(Load<FLOAT>(Value + 4 * i));
            Ar << W;
            if (Ar.IsLoading())
                Store<FLOAT>(Value + 4 * i, (FLOAT)(SWORD)W);
        }
    }
    else
    {
        // No package map exists: every member passes in its own network form.
        for (TFieldIterator<UProperty> It(Struct); It; ++It)
            for (INT i = 0; i < It->ArrayDim; i++)
                It->NetSerializeItem(Ar, Map, Value + It->Offset + i * It->ElementSize);
    }
    return 1;
}
void UStructProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, INT) const
{
    // Nested structs and arrays export recursively, and each level needs a scratch text of its own
    // while the outer one is being built.
    char* Scratch = (char*)appMalloc(PROPERTY_TEXT_SIZE, "ExportText");
    // Each member export sets the global ExportAll, so the mode is remembered here and put back
    // after every member. Otherwise one member could change the mode for whatever is exported
    // next.
    const UBOOL All = ExportAll;
    INT Items = 0;
    char Prefix[NAME_SIZE + 16];
    for (TFieldIterator<UProperty> It(Struct); It; ++It)
    {
        if (!It->Port())
            continue;
        for (INT i = 0; i < It->ArrayDim; i++)
        {
            // The struct's base address is passed because the member adds its own Offset.
            // Delimited mode quotes strings, so that commas inside them do not split the list.
            const UBOOL Wrote = All ? It->ExportAllText(i, Scratch, PropertyValue, DefaultValue, TF_Delimited)
                                    : It->ExportText(i, Scratch, PropertyValue, DefaultValue, TF_Delimited);
            ExportAll = All;
            if (!Wrote)
                continue;
            // The opening parenthesis comes with the first member written. A struct whose members
            // all equal their defaults therefore gives empty text, not "()". An array member is
            // written per element, as in "(A[2]=5".
            if (It->ArrayDim == 1)
                appSnprintf(Prefix, sizeof(Prefix), "%s%s=", Items ? "," : "(", It->GetName());
            else
                appSnprintf(Prefix, sizeof(Prefix), "%s%s[%i]=", Items ? "," : "(", It->GetName(), i);
            ExportAppend(ValueStr, Prefix);
            ExportAppend(ValueStr, Scratch);
            Items++;
        }
    }
    if (Items)
        ExportAppend(ValueStr, ")");
    appFree(Scratch);
}
// Reads the form ExportTextItem writes, such as "(X=1,Tag[2]=5)". Members not named keep their
// values. On failure the answer is null, and members read before the fault stay changed.
const char* UStructProperty::ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const
{
    if (*Buffer != '(')
        return nullptr;
    Buffer++;
    while (*Buffer != ')')
    {
        char Item[NAME_SIZE];
        INT Len = 0;
        while (*Buffer && *Buffer != '=' && *Buffer != '[')
        {
            // A name too long for the buffer is cut, but the whole of it is consumed so that the
            // scan still ends on "=" or "[".
            if (Len < NAME_SIZE - 1)
                Item[Len++] = *Buffer;
            Buffer++;
        }
        Item[Len] = 0;
        INT Index = 0;
        if (*Buffer == '[')
        {
            Buffer++;
            if (*Buffer < '0' || *Buffer > '9')
                return nullptr;
            Index = 0;
            while (*Buffer >= '0' && *Buffer <= '9')
            {
                // Growth stops once the index reaches 0x10000, which keeps a long row of digits
                // from overflowing. A dimension has 16 bits, so such an index matches no element
                // anyway.
                if (Index < 0x10000)
                    Index = Index * 10 + (*Buffer - '0');
                Buffer++;
            }
            if (*Buffer != ']')
                return nullptr;
            Buffer++;
        }
        // Truncated text ends here too: the name scan stops at the terminator, which is not "=",
        // so the outer loop cannot run past the end.
        if (*Buffer != '=')
            return nullptr;
        Buffer++;

        bool Read = false;
        // Looking the name up without adding it keeps unknown items from filling the name table.
        const FName ItemName(Item, FNAME_Find);
        if (ItemName != NAME_None)
        {
            for (TFieldIterator<UProperty> It(Struct); It; ++It)
            {
                // An index outside the dimension, or a member that is not ported, is treated like
                // an unknown item and skipped below.
                if (It->GetFName() != ItemName || Index >= It->ArrayDim || !It->GetSize() || !It->Port())
                    continue;
                const char* After = It->ImportText(Buffer, Data + It->Offset + Index * It->ElementSize,
                                                   TextFlags | TF_Delimited);
                if (!After)
                    return nullptr;
                Buffer = After;
                Read = true;
            }
        }
        if (!Read)
        {
            if (GWarn)
                GWarn->Logf(NAME_Warning, "ImportText: Unknown struct item %s in property %s", Item, GetName());
            // An unknown value is passed over as a whole so that later items can still be read. In
            // "Old=(X=1,Y=2),New=3" the comma after X=1 lies at depth 1 and does not end the
            // value.
            INT Depth = 0;
            while (*Buffer && *Buffer != '\r' && *Buffer != '\n' &&
                   !(Depth == 0 && (*Buffer == ',' || *Buffer == ')')))
            {
                // Commas and parentheses inside quotes belong to the text and must not affect the
                // depth.
                if (*Buffer == '"')
                {
                    Buffer++;
                    while (*Buffer && *Buffer != '"' && *Buffer != '\r' && *Buffer != '\n')
                        Buffer++;
                    if (*Buffer != '"')
                    {
                        if (GWarn)
                            GWarn->Logf(NAME_Warning, "ImportText: Bad quoted string");
                        return nullptr;
                    }
                }
                else if (*Buffer == '(')
                    Depth++;
                else if (*Buffer == ')' && --Depth < 0)
                    return nullptr;
                Buffer++;
            }
            if (Depth > 0)
                return nullptr;
        }
        if (*Buffer == ',')
            Buffer++;
        else if (*Buffer != ')')
            return nullptr;
    }
    return Buffer + 1;
}
void UStructProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    // Members copy themselves so that strings and arrays get storage of their own. The holder is
    // not passed down, so an owned object inside a struct is duplicated into the transient
    // package.
    for (TFieldIterator<UProperty> It(Struct); It; ++It)
        It->CopyCompleteValue((BYTE*)Dest + It->Offset, (BYTE*)Src + It->Offset, nullptr);
}
void UStructProperty::DestroyValue(void* Dest) const
{
    // Only members on the construct chain hold something to release. The loop covers this
    // property's elements, and each member sees to its own dimension.
    for (UProperty* P = Struct->ConstructChain; P; P = P->ConstructChainNext)
        for (INT i = 0; i < ArrayDim; i++)
            P->DestroyValue((BYTE*)Dest + i * ElementSize + P->Offset);
}
void UStructProperty::CleanupDestroyed(BYTE* Data)
{
    for (INT i = 0; i < ArrayDim; i++)
        Struct->CleanupDestroyed(Data + i * ElementSize);
}

/*-----------------------------------------------------------------------------
	UArrayProperty.
-----------------------------------------------------------------------------*/

void UArrayProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, Inner);
}
void UArrayProperty::Link(FArchive& Ar, UProperty*)
{
    if (!Inner && Ar.IsLoading())
        RefuseLayout(Ar, "array without its element");
    // Damaged data can make an array its own element, or nest arrays in a
    // ring: linking would recurse without end. No real layout nests this deep.
    static INT NestedArrays = 0;
    if (Inner == this || NestedArrays >= 16)
    {
        RefuseLayout(Ar, "arrays nested without end");
        // Dropping the element ends the recursion, since LinkInner does nothing for null.
        Inner = nullptr;
    }
    // The count is raised only around the inner link, so it measures nesting depth, not the number
    // of arrays linked.
    NestedArrays++;
    LinkInner(Ar, Inner);
    NestedArrays--;
    Offset = NextOffset(alignof(FArray));
    ElementSize = sizeof(FArray);
    if (!(PropertyFlags & PF_Native))
        PropertyFlags |= PF_NeedsConstruct;
}
UBOOL UArrayProperty::Identical(const void* A, const void* B) const
{
    const FArray* AA = (const FArray*)A;
    const FArray* BA = (const FArray*)B;
    const INT Num = AA->Num();
    if (Num != (BA ? BA->Num() : 0))
        return 0;
    // BA cannot be null inside the loop: a null B passes the count test only when the array is
    // empty.
    for (INT i = 0; i < Num; i++)
        if (!Inner->Identical((const BYTE*)AA->GetData() + i * Inner->ElementSize,
                              (const BYTE*)BA->GetData() + i * Inner->ElementSize))
            return 0;
    return 1;
}
void UArrayProperty::ExportCppItem(FOutputDevice& Out, UBOOL InitForm) const
{
    Out.Log(InitForm ? "TArray<" : "TArrayNoInit<");
    Inner->ExportCppItem(Out, 0);
    Out.Log(">");
}
void UArrayProperty::EmptyArray(FArray* Array) const
{
    // A refused layout (a damaged package's array without its element) may
    // still be torn down with its class: it frees its storage only.
    if (Inner && (Inner->PropertyFlags & PF_NeedsConstruct))
        for (INT i = 0; i < Array->Num(); i++)
            Inner->DestroyValue((BYTE*)Array->GetData() + i * Inner->ElementSize);
    // Elements have been destroyed by now, as their addresses are lost with the storage. Count and
    // capacity must be 0 before Realloc, which then gives the memory back.
    Array->Count = 0;
    Array->Capacity = 0;
    Array->Realloc(Inner ? Inner->ElementSize : 1);
}
void UArrayProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const
{
    FArray* Array = (FArray*)Value;
    INT Num = Array->Num();
    Ar << AR_INDEX(Num);
    if (Ar.IsLoading())
    {
        EmptyArray(Array);
        // A count the rest of the archive cannot hold fails the load.
        const INT Stored = Inner->IsA(UMapProperty::StaticClass()) ? 0 : 1;
        // Stored is the least number of bytes an element is taken to need: 0 for maps, whose
        // SerializeItem does nothing, and 1 for the rest. If the count is refused, the array stays
        // empty.
        if (!Ar.CheckStoredCount(Num, Stored, Inner->ElementSize))
            return;
        if (Num)
        {
            Array->Add(Num, Inner->ElementSize);
            // Zeroed memory is a valid empty value for the element kinds. Reading into it needs
            // this, since a string replaces its old content and a boolean merges into the bits
            // already there.
            appMemset(Array->GetData(), 0, (INT)FArray::ByteCount(Num, Inner->ElementSize));
        }
    }
    // The read limit is shared evenly: 100 bytes over 4 elements gives 25 each. It is 0 when no
    // limit was given or there are no elements.
    const INT Each = MaxReadBytes > 0 && Num > 0 ? MaxReadBytes / Num : 0;
    for (INT i = 0; i < Num && !Ar.ErrorFlag; i++)
        Inner->SerializeItem(Ar, (BYTE*)Array->GetData() + i * Inner->ElementSize, Each);
}
UBOOL UArrayProperty::NetSerializeItem(FArchive&, UPackageMap*, void*) const
{
    // Dynamic arrays are not sent; the call still answers success.
    return 1;
}
void UArrayProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE* DefaultValue, INT TextFlags) const
{
    const FArray* Array = (const FArray*)PropertyValue;
    const FArray* Default = (const FArray*)DefaultValue;
    char* Scratch = (char*)appMalloc(PROPERTY_TEXT_SIZE, "ExportText");
    ExportAppend(ValueStr, "(");
    for (INT i = 0; i < Array->Num(); i++)
    {
        if (i)
            ExportAppend(ValueStr, ",");
        // Struct and array exporters append to their buffer, so the text of the previous element
        // has to be cleared first.
        Scratch[0] = 0;
        BYTE* Element = (BYTE*)Array->GetData() + i * Inner->ElementSize;
        // Elements past the end of the default array have no counterpart and are exported against
        // null.
        BYTE* Def = Default && i < Default->Num() ? (BYTE*)Default->GetData() + i * Inner->ElementSize : nullptr;
        Inner->ExportTextItem(Scratch, Element, Def, TextFlags | TF_Delimited);
        ExportAppend(ValueStr, Scratch);
    }
    ExportAppend(ValueStr, ")");
    appFree(Scratch);
}
const char* UArrayProperty::ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const
{
    if (*Buffer != '(')
        return nullptr;
    Buffer++;
    FArray* Array = (FArray*)Data;
    // The old elements go before the first new one is read, so text that fails part-way leaves the
    // elements read up to then. "()" gives an empty array.
    EmptyArray(Array);
    while (*Buffer != ')')
    {
        const INT Index = Array->Add(1, Inner->ElementSize);
        // The address is taken afresh after each Add, because growing may move the storage.
        BYTE* Element = (BYTE*)Array->GetData() + Index * Inner->ElementSize;
        appMemset(Element, 0, Inner->ElementSize);
        Buffer = Inner->ImportText(Buffer, Element, TextFlags | TF_Delimited);
        if (!Buffer)
            return nullptr;
        if (*Buffer != ',')
            break;
        Buffer++;
    }
    if (*Buffer != ')')
        return nullptr;
    return Buffer + 1;
}
void UArrayProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject) const
{
    FArray* To = (FArray*)Dest;
    FArray* From = (FArray*)Src;
    // Copying an array onto itself must stop here, or emptying the target would destroy the
    // source.
    if (To == From)
        return;
    EmptyArray(To);
    // Capacity is set to the exact count before the elements are added, so the storage is
    // allocated once.
    To->Capacity = From->Num();
    To->Realloc(Inner->ElementSize);
    if (!From->Num())
        return;
    if (Inner->PropertyFlags & PF_NeedsConstruct)
    {
        To->Add(From->Num(), Inner->ElementSize);
        // The inner copies assign over what is already in the slot, so it has to look like an
        // empty string or array and not like leftover memory.
        appMemset(To->GetData(), 0, (INT)FArray::ByteCount(From->Num(), Inner->ElementSize));
        for (INT i = 0; i < From->Num(); i++)
            Inner->CopyCompleteValue((BYTE*)To->GetData() + i * Inner->ElementSize,
                                     (BYTE*)From->GetData() + i * Inner->ElementSize, SuperObject);
    }
    else
    {
        To->Add(From->Num(), Inner->ElementSize);
        appMemcpy(To->GetData(), From->GetData(), (INT)FArray::ByteCount(From->Num(), Inner->ElementSize));
    }
}
void UArrayProperty::DestroyValue(void* Dest) const
{
    // Offset 0 is what Serialize gives a property that has not been linked. For an array directly
    // in a class it is taken as that, and nothing at Dest is touched.
    if (Offset == 0 && GetOuter() && GetOuter()->IsA(UClass::StaticClass()))
        return;
    EmptyArray((FArray*)Dest);
}
void UArrayProperty::CleanupDestroyed(BYTE* Data)
{
    for (INT a = 0; a < ArrayDim; a++)
    {
        FArray* Array = (FArray*)(Data + a * ElementSize);
        for (INT i = 0; i < Array->Num(); i++)
            Inner->CleanupDestroyed((BYTE*)Array->GetData() + i * Inner->ElementSize);
    }
}

/*-----------------------------------------------------------------------------
	UFixedArrayProperty.
-----------------------------------------------------------------------------*/

void UFixedArrayProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, Inner);
    Ar << Count;
}
void UFixedArrayProperty::Link(FArchive& Ar, UProperty*)
{
    if (!Inner && Ar.IsLoading())
        RefuseLayout(Ar, "array without its element");
    LinkInner(Ar, Inner);
    // The product below is formed in 64 bits. In 32 bits an element size of 4 and a count of
    // 0x40000000 would wrap to 0 and pass the limit.
    const INT InnerSize = Inner ? Inner->ElementSize : 0;
    // The element size is 16 bits: a count it cannot hold is refused.
    if (Count < 0 || (QWORD)(DWORD)InnerSize * (DWORD)Count > 0xFFFF)
    {
        RefuseLayout(Ar, "fixed array too large");
        Count = 0;
    }
    ElementSize = (_WORD)((DWORD)InnerSize * (DWORD)Count);
    Offset = NextOffset(GetMinAlignment() > 4 ? GetMinAlignment() : 4);
    // The mark is copied from the element in both directions: an older mark is cleared when the
    // element does not need construction.
    if (!(PropertyFlags & PF_Native) && Inner)
        PropertyFlags = (PropertyFlags & ~PF_NeedsConstruct) | (Inner->PropertyFlags & PF_NeedsConstruct);
}
UBOOL UFixedArrayProperty::Identical(const void* A, const void* B) const
{
    for (INT i = 0; i < Count; i++)
        if (!Inner->Identical((const BYTE*)A + i * Inner->ElementSize,
                              B ? (const BYTE*)B + i * Inner->ElementSize : nullptr))
            return 0;
    return 1;
}
void UFixedArrayProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Inner->ExportCppItem(Out, 0);
    Out.Logf("[%i]", Count);
}
void UFixedArrayProperty::SerializeItem(FArchive& Ar, void* Value, INT MaxReadBytes) const
{
    // As for dynamic arrays, the read limit is divided evenly among the elements.
    const INT Each = MaxReadBytes > 0 && Count > 0 ? MaxReadBytes / Count : 0;
    for (INT i = 0; i < Count; i++)
        Inner->SerializeItem(Ar, (BYTE*)Value + i * Inner->ElementSize, Each);
}
UBOOL UFixedArrayProperty::NetSerializeItem(FArchive&, UPackageMap*, void*) const
{
    return 1;
}
void UFixedArrayProperty::ExportTextItem(char* ValueStr, BYTE* PropertyValue, BYTE* DefaultValue,
                                         INT TextFlags) const
{
    char* Scratch = (char*)appMalloc(PROPERTY_TEXT_SIZE, "ExportText");
    ExportAppend(ValueStr, "(");
    for (INT i = 0; i < Count; i++)
    {
        if (i)
            ExportAppend(ValueStr, ",");
        Scratch[0] = 0;
        Inner->ExportTextItem(Scratch, PropertyValue + i * Inner->ElementSize,
                              DefaultValue ? DefaultValue + i * Inner->ElementSize : nullptr,
                              TextFlags | TF_Delimited);
        ExportAppend(ValueStr, Scratch);
    }
    ExportAppend(ValueStr, ")");
    appFree(Scratch);
}
const char* UFixedArrayProperty::ImportText(const char* Buffer, BYTE* Data, INT TextFlags) const
{
    if (*Buffer != '(')
        return nullptr;
    Buffer++;
    // The whole value is cleared first, so elements after a fault in the text are zero instead of
    // keeping old contents.
    appMemset(Data, 0, ElementSize);
    for (INT i = 0; i < Count; i++)
    {
        Buffer = Inner->ImportText(Buffer, Data + i * Inner->ElementSize, TextFlags | TF_Delimited);
        if (!Buffer)
            return nullptr;
        // The number of elements has to match: with a count of 3, "(1,2,3)" is read, while "(1,2)"
        // and "(1,2,3,4)" fail at the wrong separator.
        if (*Buffer != (i + 1 < Count ? ',' : ')'))
            return nullptr;
        Buffer++;
    }
    return Buffer;
}
void UFixedArrayProperty::CopySingleValue(void* Dest, void* Src, UObject*) const
{
    for (INT i = 0; i < Count; i++)
        Inner->CopyCompleteValue((BYTE*)Dest + i * Inner->ElementSize, (BYTE*)Src + i * Inner->ElementSize, nullptr);
}
void UFixedArrayProperty::DestroyValue(void* Dest) const
{
    for (INT i = 0; i < Count; i++)
        Inner->DestroyValue((BYTE*)Dest + i * Inner->ElementSize);
}
void UFixedArrayProperty::CleanupDestroyed(BYTE* Data)
{
    for (INT i = 0; i < Count; i++)
        Inner->CleanupDestroyed(Data + i * Inner->ElementSize);
}

/*-----------------------------------------------------------------------------
	UMapProperty: declares a type; its values are never touched.
-----------------------------------------------------------------------------*/

void UMapProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    SerializeRecordRef(Ar, KeyProperty);
    SerializeRecordRef(Ar, ValueProperty);
}
void UMapProperty::Link(FArchive& Ar, UProperty*)
{
    if ((!KeyProperty || !ValueProperty) && Ar.IsLoading())
        RefuseLayout(Ar, "map without its key or value");
    LinkInner(Ar, KeyProperty);
    LinkInner(Ar, ValueProperty);
    // Every map gets the room of a TMap<INT, INT>, whatever its key and value kinds are.
    Offset = NextOffset(alignof(TMap<INT, INT>));
    ElementSize = sizeof(TMap<INT, INT>);
    if (!(PropertyFlags & PF_Native))
        PropertyFlags |= PF_NeedsConstruct;
}
void UMapProperty::CopySingleValue(void* Dest, void*, UObject*) const
{
    // Each copy is a map of its own, empty: the core never fills one.
    for (INT i = 0; i < ArrayDim; i++)
        new ((BYTE*)Dest + i * ElementSize) TMap<INT, INT>();
}
void UMapProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject) const
{
    // CopySingleValue already covers all elements of the dimension. The base method's loop would
    // call it once per element and write past the end.
    CopySingleValue(Dest, Src, SuperObject);
}
void UMapProperty::DestroyValue(void* Dest) const
{
    for (INT i = 0; i < ArrayDim; i++)
    {
        BYTE* Value = (BYTE*)Dest + i * ElementSize;
        ((TMap<INT, INT>*)Value)->~TMap<INT, INT>();
        // The slot is cleared after the destructor so that no pointer to released storage stays
        // behind.
        appMemset(Value, 0, ElementSize);
    }
}
UBOOL UMapProperty::Identical(const void*, const void*) const
{
    // Maps always compare equal, so ExportText writes nothing for them unless Data and Delta are
    // the same pointer.
    return 1;
}
void UMapProperty::ExportCppItem(FOutputDevice& Out, UBOOL) const
{
    Out.Log("TMap<");
    if (KeyProperty)
        KeyProperty->ExportCppItem(Out, 0);
    Out.Log(",");
    if (ValueProperty)
        ValueProperty->ExportCppItem(Out, 0);
    Out.Log(">");
}
void UMapProperty::SerializeItem(FArchive&, void*, INT) const {}
UBOOL UMapProperty::NetSerializeItem(FArchive&, UPackageMap*, void*) const
{
    return 1;
}
void UMapProperty::ExportTextItem(char*, BYTE*, BYTE*, INT) const {}
const char* UMapProperty::ImportText(const char* Buffer, BYTE*, INT) const
{
    return Buffer;
}
