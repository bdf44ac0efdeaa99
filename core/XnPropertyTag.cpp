/*
 * Stores the properties of a struct or class as a list of tags, each naming a property and giving
 * its type, size and array index ahead of the value, and ends the list with the name None. Saving
 * passes over elements equal to their defaults and runs each value through a counting archive
 * first, because the tag with the size goes out before the value. Loading finds properties by
 * name, converts a few older types, and uses the stored size to step over whatever it cannot
 * apply. Booleans have no value bytes, since their state travels in the tag's info byte.
 */
#include "core/XnPropertyTag.h"

namespace
{
// Bytes a compact index of Value takes.
INT CompactIndexBytes(INT Value)
{
    // The first byte has room for 6 bits of magnitude and each of the next three for 7, giving
    // limits of 2^6, 2^13, 2^20 and 2^27. The sign does not affect the length: -100 and 100 both
    // take 2 bytes. Negating as unsigned keeps the lowest INT defined, and it takes 5.
    const DWORD V = Value < 0 ? 0u - (DWORD)Value : (DWORD)Value;
    return V < 0x40 ? 1 : V < 0x2000 ? 2 : V < 0x100000 ? 3 : V < 0x8000000 ? 4 : 5;
}

// Reads and drops Count bytes.
void SkipBytes(FArchive& Ar, INT Count)
{
    BYTE Scratch[256];
    // Reads instead of seeking, so it also works where the archive reports no position. 600 bytes
    // go as 256, 256 and 88; a zero or negative Count reads nothing, and an archive error ends the
    // loop.
    while (Count > 0 && !Ar.ErrorFlag)
    {
        const INT Step = Count < (INT)sizeof(Scratch) ? Count : (INT)sizeof(Scratch);
        Ar.Serialize(Scratch, Step);
        Count -= Step;
    }
}

// Compares the class name itself, so a class derived from the boolean property is not matched and
// goes through SerializeItem.
bool IsExactlyBool(const UProperty* Property)
{
    return Property->GetClass()->GetFName() == FName(NAME_BoolProperty);
}

// Sets or clears a boolean's bit in its word.
void SetBoolFromInfo(UProperty* Property, BYTE* Word, BYTE Info)
{
    // Several booleans can share one word, so only the masked bit changes: with mask 4, a word of
    // 3 becomes 7 when set and stays 3 when cleared.
    const DWORD Mask = *Property->GetBitMaskField();
    DWORD Value;
    appMemcpy(&Value, Word, 4);
    Value = (Info & 0x80) ? (Value | Mask) : (Value & ~Mask);
    appMemcpy(Word, &Value, 4);
}
} // namespace

/*-----------------------------------------------------------------------------
	The size-measuring archive.
-----------------------------------------------------------------------------*/

FPropertyTag::FArchiveCountSize::FArchiveCountSize(FArchive& InTarget) : ByteCount(0), TargetArchive(InTarget)
{
    // With both flags copied, code that branches on them, such as ShouldSerialize, takes the same
    // path while counting as in the real write.
    Saving = InTarget.Saving;
    Persistent = InTarget.Persistent;
}

FArchive& FPropertyTag::FArchiveCountSize::operator<<(FName& N)
{
    // Counts the index the target archive maps the name to, since that number decides the length;
    // object references below are counted the same way.
    ByteCount += CompactIndexBytes(TargetArchive.MapName(&N));
    return *this;
}

FArchive& FPropertyTag::FArchiveCountSize::operator<<(UObject*& Object)
{
    ByteCount += CompactIndexBytes(TargetArchive.MapObject(Object));
    return *this;
}

/*-----------------------------------------------------------------------------
	Tags.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag)
{
    Ar << Tag.Name;
    if (Tag.Name == NAME_None)
        return Ar;
    Ar << Tag.Info;
    // When saving, the caller has already set Type and the same value in the low four bits of
    // Info; when loading, Info is the only source.
    if (Ar.IsLoading())
        Tag.Type = Tag.Info & 0x0F;
    if (Tag.Type == NAME_StructProperty)
        Ar << Tag.StructName;

    // Info holds the type in bits 0-3, the size code in bits 4-6 and a flag in bit 7. Codes 0 to 4
    // imply the size with no further bytes; 5, 6 and 7 are followed by a size of one, two or four
    // bytes. A 300-byte value uses code 6.
    const BYTE SizeCode = (Tag.Info >> 4) & 7;
    switch (SizeCode)
    {
    case 0: Tag.Size = 1; break;
    case 1: Tag.Size = 2; break;
    case 2: Tag.Size = 4; break;
    case 3: Tag.Size = 12; break;
    case 4: Tag.Size = 16; break;
    case 5:
    {
        BYTE B = (BYTE)Tag.Size;
        Ar << B;
        Tag.Size = B;
        break;
    }
    case 6:
    {
        _WORD W = (_WORD)Tag.Size;
        Ar << W;
        Tag.Size = W;
        break;
    }
    default:
    {
        DWORD D = (DWORD)Tag.Size;
        Ar << D;
        // Larger than any value a loader accepts: the reader refuses it.
        Tag.Size = D > 0x7FFFFFFFu ? -1 : (INT)D;
        break;
    }
    }

    // Bit 7 announces a stored array index, except for a boolean, where it is the value and no
    // index follows.
    if ((Tag.Info & 0x80) && Tag.Type != NAME_BoolProperty)
    {
        if (Ar.IsLoading())
        {
            BYTE B0 = 0;
            Ar << B0;
            if (!(B0 & 0x80))
                Tag.ArrayIndex = B0;
            else if ((B0 & 0xC0) == 0x80)
            {
                BYTE B1 = 0;
                Ar << B1;
                Tag.ArrayIndex = (INT)(((DWORD)(B0 & 0x7F) << 8) + B1);
            }
            else
            {
                BYTE B1 = 0, B2 = 0, B3 = 0;
                Ar << B1 << B2 << B3;
                Tag.ArrayIndex = (INT)(((DWORD)(B0 & 0x3F) << 24) + ((DWORD)B1 << 16) + ((DWORD)B2 << 8) + B3);
            }
        }
        else
        {
            // The top bits of the first byte tell the reader the length: 0 for one byte, 10 for
            // two, 11 for four. Index 300 (0x12C) is written as 0x81 0x2C and read back as (1 <<
            // 8) + 44. The high byte comes first, whatever the host's byte order.
            const DWORD Index = (DWORD)Tag.ArrayIndex;
            if (Index < 128)
            {
                BYTE B = (BYTE)Index;
                Ar << B;
            }
            else if (Index < 16384)
            {
                BYTE B[2] = {(BYTE)((Index >> 8) + 0x80), (BYTE)Index};
                Ar.Serialize(B, 2);
            }
            else
            {
                BYTE B[4] = {(BYTE)((Index >> 24) + 0xC0), (BYTE)(Index >> 16), (BYTE)(Index >> 8), (BYTE)Index};
                Ar.Serialize(B, 4);
            }
        }
    }
    else if (Ar.IsLoading())
        Tag.ArrayIndex = 0;
    return Ar;
}

void FPropertyTag::SerializeTaggedProperty(FArchive& Ar, UProperty* Property, BYTE* Value, INT MaxReadBytes) const
{
    if (IsExactlyBool(Property))
    {
        // When saving, nothing is written here, so a boolean is measured as 0 bytes and its tag
        // has size code 5 with a size byte of 0.
        if (Ar.IsLoading())
            SetBoolFromInfo(Property, Value, Info);
        return;
    }
    Property->SerializeItem(Ar, Value, MaxReadBytes);
}

/*-----------------------------------------------------------------------------
	Tagged lists.
-----------------------------------------------------------------------------*/

void UStruct::SerializeTaggedProperties(FArchive& Ar, BYTE* Data, UClass* DefaultsClass)
{
    // The loops below are left by break, not return, so the matching pop at the end is reached.
    GMalloc->MemDebugPush(5);
    if (!Ar.IsLoading())
    {
        // Without a comparison, every element that ShouldSerialize admits is written, whatever its
        // value.
        const bool Compare = IsA(UClass::StaticClass()) || (DefaultsClass && DefaultsClass->Defaults.Num());
        for (TFieldIterator<UProperty> It(this); It; ++It)
        {
            UProperty* Property = *It;
            if (!Property->ShouldSerialize(Ar))
                continue;
            // Each element has its own tag, so if only element 2 of a four-element array differs
            // from its default, one tag with index 2 is written.
            for (INT i = 0; i < Property->ArrayDim; i++)
            {
                const INT At = Property->Offset + i * Property->ElementSize;
                BYTE* Value = Data + At;
                if (Compare)
                {
                    BYTE* Default = nullptr;
                    // A defaults block that ends before this element is not read; Identical then
                    // gets a null default.
                    if (DefaultsClass && DefaultsClass->Defaults.Num() >= At + Property->ElementSize)
                        Default = DefaultsClass->Defaults.GetTypedData() + At;
                    if (Property->Identical(Value, Default))
                        continue;
                }
                FPropertyTag Tag;
                Tag.Type = Property->GetID();
                Tag.Info = Tag.Type;
                Tag.Name = Property->GetFName();
                if (UStruct* ValueStruct = Property->GetValueStruct())
                    Tag.StructName = ValueStruct->GetFName();
                Tag.ArrayIndex = i;

                // This trial pass must produce the same byte count as the real write further down,
                // because the loader finds the next tag from this size.
                FPropertyTag::FArchiveCountSize Counter(Ar);
                Tag.SerializeTaggedProperty(Counter, Property, Value, 0);
                Tag.Size = Counter.ByteCount;
                const INT Size = Tag.Size;
                const BYTE SizeCode = Size == 1    ? 0
                                      : Size == 2  ? 1
                                      : Size == 4  ? 2
                                      : Size == 12 ? 3
                                      : Size == 16 ? 4
                                      : Size < 256 ? 5
                                      : Size < 65536 ? 6
                                                   : 7;
                Tag.Info |= (BYTE)(SizeCode << 4);
                // Index 0 is left unflagged and unstored, and the loader fills in 0 for it. For a
                // boolean the flag is replaced by the state of its bit.
                bool High = i != 0;
                if (IsExactlyBool(Property))
                {
                    DWORD Word;
                    appMemcpy(&Word, Value, 4);
                    High = (Word & *Property->GetBitMaskField()) != 0;
                }
                if (High)
                    Tag.Info |= 0x80;
                Ar << Tag;
                Tag.SerializeTaggedProperty(Ar, Property, Value, 0);
            }
        }
        FName End(NAME_None);
        Ar << End;
    }
    else
    {
        UProperty* Hint = PropertyChain;
        for (;;)
        {
            FPropertyTag Tag;
            Ar << Tag;
            if (Ar.ErrorFlag || Tag.Name == NAME_None)
                break;
            const INT Start = Ar.Tell();
            // A negative position or total counts as unknown and turns off the comparison with the
            // remaining bytes, but a negative size is still refused.
            const INT Total = Ar.TotalSize();
            // A value that cannot fit in what is left fails the load.
            if (Tag.Size < 0 || (Start >= 0 && Total >= 0 && Tag.Size > Total - Start))
            {
                Ar.SetCriticalError();
                break;
            }

            // Tags follow the chain's order: with unique names the property
            // after the last one matched is the first to try.
            UProperty* Property = nullptr;
            // With repeated names the hint could pick a later property than the first match in the
            // chain, so it is used only when names are unique. A second element of the same array
            // misses the hint, which has moved on, and is found by the full walk.
            if (UniqueChainNames && Hint && Hint->GetFName() == Tag.Name)
                Property = Hint;
            else
                for (Property = PropertyChain; Property && Property->GetFName() != Tag.Name;)
                    Property = Property->PropertyChainNext;
            Hint = Property ? Property->PropertyChainNext : nullptr;

            bool Applied = false;
            if (Property)
            {
                const BYTE PropertyID = Property->GetID();
                // An index outside the property's fixed dimension leaves Element null; the
                // branches that use Element test InRange first, and the value is then skipped.
                const bool InRange = Tag.ArrayIndex >= 0 && Tag.ArrayIndex < Property->ArrayDim;
                BYTE* Element = InRange ? Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize : nullptr;
                UProperty* Inner = Property->GetArrayInner();
                if (Tag.Type == NAME_StringProperty && PropertyID == NAME_StrProperty)
                {
                    if (InRange)
                    {
                        // The old zero-terminated form, cut to its buffer.
                        char Text[255];
                        // At most 254 characters are read, leaving the last byte for the
                        // terminator. A stored size of 0 also reads up to 254 or the terminator,
                        // and the seek at the end of the loop returns to the value's recorded end.
                        const INT Max = Tag.Size && Tag.Size < 254 ? Tag.Size : 254;
                        INT Count = 0;
                        while (Count < Max && !Ar.ErrorFlag)
                        {
                            Ar << Text[Count];
                            if (!Text[Count++])
                                break;
                        }
                        Text[Count] = 0;
                        *(FString*)Element = Text;
                        Applied = true;
                    }
                }
                else if (Inner && Tag.Type != NAME_ArrayProperty && Tag.Type == Inner->GetID())
                {
                    // One element of a dynamic array. The array never grows
                    // past what the archive could describe.
                    FArray* Array = (FArray*)(Data + Property->Offset);
                    // The byte size is computed in 64 bits so that it cannot wrap before the
                    // 31-bit limit is tested; 16-byte elements allow at most 134217727 of them.
                    if (Tag.ArrayIndex < 0 || (Total >= 0 && Tag.ArrayIndex >= Total) ||
                        (QWORD)(DWORD)(Tag.ArrayIndex + 1) * (DWORD)Inner->ElementSize > 0x7FFFFFFFu)
                    {
                        Ar.SetCriticalError();
                        break;
                    }
                    // Tags can skip indices, so the gap is cleared too: with 2 elements and index
                    // 5, four are added and elements 2 to 5 are zeroed before the last is read. An
                    // array already long enough keeps its length.
                    if (Array->Count < Tag.ArrayIndex + 1)
                    {
                        const INT Old = Array->Count;
                        Array->Add(Tag.ArrayIndex + 1 - Old, Inner->ElementSize);
                        appMemset((BYTE*)Array->GetData() + Old * Inner->ElementSize, 0,
                                  (Tag.ArrayIndex + 1 - Old) * Inner->ElementSize);
                    }
                    BYTE* InnerElement = (BYTE*)Array->GetData() + Tag.ArrayIndex * Inner->ElementSize;
                    if (IsExactlyBool(Inner))
                        SetBoolFromInfo(Inner, InnerElement, Tag.Info);
                    else
                        Inner->SerializeItem(Ar, InnerElement, 0);
                    Applied = true;
                }
                else if (Tag.Type == NAME_ByteProperty && PropertyID == NAME_FloatProperty)
                {
                    // Converts the number instead of copying its bits: a stored byte of 200
                    // becomes 200.0.
                    if (InRange)
                    {
                        BYTE B = 0;
                        Ar << B;
                        const FLOAT F = (FLOAT)B;
                        appMemcpy(Element, &F, 4);
                        Applied = true;
                    }
                }
                else if (Tag.Type == PropertyID && InRange &&
                         (Tag.Type != NAME_StructProperty ||
                          (Property->GetValueStruct() && Property->GetValueStruct()->GetFName() == Tag.StructName)) &&
                         Property->ShouldSerialize(Ar))
                {
                    Tag.SerializeTaggedProperty(Ar, Property, Element, Tag.Size);
                    Applied = true;
                }
            }
            if (Ar.ErrorFlag)
                break;
            // Every tag ends at its value's start plus its stored size,
            // whatever was read of it.
            if (!Applied)
                SkipBytes(Ar, Tag.Size);
            else if (Start >= 0)
            {
                // For a stored size of 12, a reader that took 8 bytes skips 4 more, and one that
                // took 16 is moved back 4, so the next tag is read from the right place.
                const INT Now = Ar.Tell();
                if (Now < Start + Tag.Size)
                    SkipBytes(Ar, Start + Tag.Size - Now);
                else if (Now > Start + Tag.Size)
                    Ar.Seek(Start + Tag.Size);
            }
        }
    }
    GMalloc->MemDebugPop();
}
