#include "core/XnProp.h"

UBOOL ExportAll = 0;

IMPLEMENT_CLASS(UProperty)

/*-----------------------------------------------------------------------------
	UProperty.
-----------------------------------------------------------------------------*/

UProperty::UProperty() : UField(nullptr), ArrayDim(1), ReferenceChainNext(nullptr)
{
}

UProperty::UProperty(ECppProperty, INT InOffset, INT InNativeSize, const char* InCategory, DWORD InFlags)
    : UField(nullptr), ArrayDim(1), PropertyFlags(InFlags), Category(InCategory), Offset(InOffset),
      ReferenceChainNext(nullptr), NativeSize(InNativeSize)
{
    CastChecked<UField>(GetOuter())->AddCppProperty(this);
}

void UProperty::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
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
        _WORD ReplicationOffset = 0;
        Ar << ReplicationOffset;
    }
    if (Ar.IsLoading())
    {
        Offset = 0;
        ConstructChainNext = nullptr;
    }
}

UBOOL UProperty::IsOfKind(EName KindName) const
{
    for (UClass* It = GetClass(); It; It = It->GetSuperClass())
        if (It->GetFName() == FName(KindName))
            return 1;
    return 0;
}

void RegisterPropertyClasses()
{
    UProperty::StaticClass();
}

INT UProperty::NextOffset(INT Alignment) const
{
    return Align(GetOuter()->GetPropertiesSize(), (size_t)Alignment);
}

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
        if (ArrayDim == 1 && !IsLocal && !IsParm)
            Out.Logf(" %s%s:1", Text, ArrayStr);
        else if (IsParm && (PropertyFlags & PF_OutParm))
            Out.Logf("& %s%s", Text, ArrayStr);
        else
            Out.Logf(" %s%s", Text, ArrayStr);
    }
    else if (IsString)
    {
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

void UProperty::CopyCompleteValue(void* Dest, void* Src, UObject* SuperObject) const
{
    for (INT i = 0; i < ArrayDim; i++)
        CopySingleValue((BYTE*)Dest + i * ElementSize, (BYTE*)Src + i * ElementSize, SuperObject);
}

UBOOL UProperty::Port() const
{
    return GetSize() != 0 && (Category != NAME_None || !(PropertyFlags & PF_NoPortMask)) &&
           GetFName() != FName(NAME_Class);
}

BYTE UProperty::GetID() const
{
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
    return 0;
}
bool IsAsciiAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}
} // namespace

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
                String[Count++] = (char)(HexDigit(High) * 16 + HexDigit(Low));
                Buffer += 1 + (High ? 1 : 0) + (Low ? 1 : 0);
            }
        }
        if (Count == MaxLength - 1)
            return nullptr;
        String[Count] = 0;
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
    String[0] = *Buffer;
    String[1] = 0;
    return Buffer;
}
