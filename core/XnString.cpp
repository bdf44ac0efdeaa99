/*
 * Implements the string as a char array whose Count includes the terminator; an empty string has
 * Count 0 and no block. Construction and assignment fit the block exactly, while appending grows
 * it through FArray::Add. The slicing, joining and replacing methods leave their source alone and
 * return new strings. The helpers at the end include two that return static buffers, which later
 * calls reuse.
 */
#include "core/XnString.h"

#include <cstdio>

// Length of a text that must fit an FString's Count with its terminator.
static INT TextLength(const char* Str)
{
    // Null counts as empty. The limit leaves room for the terminator, so Count stays within an
    // INT.
    const size_t Len = Str ? std::strlen(Str) : 0;
    if (Len > 0x7FFFFFFEu)
        appErrorf("Text of %zu characters is too long for a string", Len);
    return (INT)Len;
}

FString::FString(const char* In) : FString(TextLength(In), In)
{
}

FString::FString(INT InCount, const char* In) : TArray<char>()
{
    // In is not read on this path, so it may be null when the count is zero or negative.
    if (InCount <= 0)
        return;
    if (InCount > 0x7FFFFFFE)
        appErrorf("Text of %i characters is too long for a string", InCount);
    // "abc" gives a Count of 4.
    Count = Capacity = InCount + 1;
    Realloc(1);
    // Copies by count without looking for a terminator, which lets Left and Mid pass a pointer
    // into a longer text.
    std::memcpy(Elements, In, (size_t)InCount);
    ((char*)Elements)[InCount] = 0;
}

FString::FString(const FString& Other) : TArray<char>()
{
    // The other string's Count already covers its terminator, so the copy brings it along.
    Count = Capacity = Other.Count;
    Realloc(1);
    if (Count)
        std::memcpy(Elements, Other.Elements, (size_t)Count);
}

// A text of Count characters with its terminator now fits exactly: the block
// is made to fit (kept where it fits already, as a string set to a text of
// its own length every frame is).
void FString::Refit()
{
    if (Capacity != Count || (Count != 0) != (Elements != nullptr))
    {
        Capacity = Count;
        Realloc(1);
    }
}

FString& FString::operator=(const FString& Other)
{
    if (this != &Other)
    {
        Count = Other.Count;
        Refit();
        if (Count)
            std::memcpy(Elements, Other.Elements, (size_t)Count);
    }
    return *this;
}

FString& FString::operator=(const char* Other)
{
    // Text from this string's own buffer is copied to a temporary first, since Refit may move or
    // free the block it lies in.
    if (IsInBuffer(Other))
        return *this = FString(Other);
    const INT Len = TextLength(Other);
    Count = Len ? Len + 1 : 0;
    Refit();
    if (Count)
        std::memcpy(Elements, Other, (size_t)Count);
    return *this;
}

void FString::AppendChars(const char* Str, INT N)
{
    if (N <= 0)
        return;
    // The text may be part of this string: find it again after growing.
    const ptrdiff_t Offset = IsInBuffer(Str) ? Str - (const char*)Elements : -1;
    if (Count)
    {
        // The new text starts on the old terminator. Adding "cd" to "ab" writes at index 2, raises
        // Count from 3 to 5 and puts the new terminator at index 4.
        const INT At = Count - 1;
        FArray::Add(N, 1);
        if (Offset >= 0)
            Str = (const char*)Elements + Offset;
        std::memmove((char*)Elements + At, Str, (size_t)N);
    }
    else
    {
        if (N > 0x7FFFFFFE)
            appErrorf("Text of %i characters is too long for a string", N);
        // An empty string has no terminator to overwrite, so room for one is added.
        FArray::Add(N + 1, 1);
        std::memcpy(Elements, Str, (size_t)N);
    }
    ((char*)Elements)[Count - 1] = 0;
}

FString& FString::operator+=(const char* Str)
{
    AppendChars(Str, TextLength(Str));
    return *this;
}

FString FString::operator*(const char* Str) const
{
    FString Result(*this);
    // Count - 2 is the last character before the terminator. "a" * "b" gives "a/b", but an empty
    // left side gets no slash and gives "b".
    if (Len() > 0 && (*this)(Count - 2) != '/')
        Result += "/";
    Result += Str;
    return Result;
}

FString FString::Left(INT N) const
{
    return FString(N < 0 ? 0 : N > Len() ? Len() : N, **this);
}

FString FString::LeftChop(INT N) const
{
    // Computed in 64 bits because subtracting a large negative N would overflow an INT. A negative
    // N keeps the whole text.
    const SQWORD Keep = (SQWORD)Len() - N;
    return FString(Keep < 0 ? 0 : Keep > Len() ? Len() : (INT)Keep, **this);
}

FString FString::Right(INT N) const
{
    const INT Keep = N < 0 ? 0 : N > Len() ? Len() : N;
    // Starts Keep characters before the end: Right(2) of "hello" starts at index 3.
    return FString(Keep, **this + Len() - Keep);
}

FString FString::Mid(INT Start, INT N) const
{
    const DWORD Length = (DWORD)Len();
    // A negative Start becomes a huge unsigned value, is clamped to the end and yields an empty
    // string.
    DWORD First = (DWORD)Start;
    if (First > Length)
        First = Length;
    // The end wraps and compares unsigned, so a huge count reaches the end
    // of the text; a negative count takes nothing (wrapping would otherwise
    // turn it into a huge one).
    DWORD End = (DWORD)Start + (DWORD)N;
    if (End < First || N < 0)
        End = First;
    // For "hello", Mid(2, 2) ends at 4 and gives "ll"; Mid(2, 0x7FFFFFFF) is clamped to 5 and
    // gives "llo".
    if (End > Length)
        End = Length;
    return FString((INT)(End - First), **this + First);
}

INT FString::InStr(const char* Sub, UBOOL FromRight) const
{
    const char* Text = **this;
    if (!FromRight)
    {
        const char* Hit = appStrstr(Text, Sub);
        return Hit ? (INT)(Hit - Text) : INDEX_NONE;
    }
    const size_t SubLen = std::strlen(Sub);
    // Walks back from the last character, so the first hit is the rightmost one. strncmp stops at
    // the terminator, so a Sub longer than the rest simply fails to match.
    for (INT i = Len() - 1; i >= 0; i--)
        if (std::strncmp(Text + i, Sub, SubLen) == 0)
            return i;
    return INDEX_NONE;
}

FString FString::Caps() const
{
    FString Result(*this);
    if (Result.Count)
        appCharUpper((char*)Result.Elements);
    return Result;
}

FString FString::Replace(const char* From, const char* To) const
{
    // An empty From would match without moving forward, and the loop below would not end.
    if (!From || !*From)
        return *this;
    if (!To)
        To = "";
    const INT FromLen = TextLength(From);
    const INT ToLen = TextLength(To);
    FString Result;
    const char* Rest = **this;
    while (const char* Hit = appStrstr(Rest, From))
    {
        Result.AppendChars(Rest, (INT)(Hit - Rest));
        Result.AppendChars(To, ToLen);
        // The search goes on in the source text behind the match, so inserted text is not searched
        // again, even if To contains From.
        Rest = Hit + FromLen;
    }
    Result.AppendChars(Rest, TextLength(Rest));
    return Result;
}

FString FString::Printf(const char* Fmt, ...)
{
    char Buffer[4096];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);
    return FString(Buffer);
}

/*-----------------------------------------------------------------------------
	String helpers.
-----------------------------------------------------------------------------*/

char* appStaticString1024()
{
    // The buffers are handed out in turn: a result lasts through the next 63 calls, and the one
    // after that clears and reuses it.
    static char Buffers[64][STATIC_STRING_SIZE];
    static DWORD Calls = 0;
    char* Result = Buffers[Calls++ % 64];
    Result[0] = 0;
    return Result;
}

const char* appItoa(INT Value)
{
    // One buffer serves all calls, so a result must be used or copied before the next call.
    static char Buffer[20];
    std::snprintf(Buffer, sizeof(Buffer), "%i", Value);
    return Buffer;
}

// Finds text regardless of case, but only where the character before it is not a letter or digit.
// Looking for "B=" in "ab= b=" skips index 1, which follows an "a", and returns the place at index
// 4.
const char* appStrfind(const char* Str, const char* Find)
{
    if (!Str || !Find || !*Find)
        return nullptr;
    auto Fold = [](char C) -> int { return (unsigned char)appToUpper(C); };
    for (const char* P = Str; *P; P++)
    {
        if (P != Str)
        {
            const int Prev = Fold(P[-1]);
            if ((Prev >= 'A' && Prev <= 'Z') || (Prev >= '0' && Prev <= '9'))
                continue;
        }
        INT i = 0;
        while (Find[i] && Fold(P[i]) == Fold(Find[i]))
            i++;
        if (!Find[i])
            return P;
    }
    return nullptr;
}
