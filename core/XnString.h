// FString, the system's string: a TArray of 8-bit characters whose Count
// includes the terminating zero (an empty string has Count 0 and no buffer),
// and the small string helpers beside it.
#pragma once

#include "core/XnArray.h"

class FString : public TArray<char>
{
public:
    FString() : TArray<char>() {}
    FString(ENoInit) : TArray<char>(E_NoInit) {}
    // A copy of the text (null counts as empty); no buffer for empty text.
    FString(const char* In);
    // The first InCount characters of In.
    FString(INT InCount, const char* In);
    // Copies never share buffers: Count = Capacity = the source's Count.
    FString(const FString& Other);
    FString& operator=(const FString& Other);
    FString& operator=(const char* Other);

    // The text; never null (an empty string gives the empty text).
    const char* operator*() const { return Count ? (const char*)Elements : ""; }
    INT Len() const { return Count ? Count - 1 : 0; }

    // Appends over the old terminator, growing by the array's Add rule.
    FString& operator+=(const char* Str);
    FString& operator+=(const FString& Str) { return *this += *Str; }
    FString operator+(const char* Str) const { return FString(*this) += Str; }
    FString operator+(const FString& Str) const { return FString(*this) += *Str; }
    // Path join: "/" goes between the two unless this string is empty or
    // already ends with one.
    FString operator*(const char* Str) const;
    FString operator*(const FString& Str) const { return *this * *Str; }

    // Strings compare without regard to letter case, as keys and names do.
    bool operator==(const char* Other) const { return appStricmp(**this, Other) == 0; }
    bool operator==(const FString& Other) const { return appStricmp(**this, *Other) == 0; }

    // Substrings; counts are clamped to the string.
    FString Left(INT N) const;
    FString LeftChop(INT N) const;
    FString Right(INT N) const;
    // Characters from Start (taken as unsigned, so a negative start gives an
    // empty string) up to Start + N (wrapping: a huge N reaches the end; a
    // negative N gives nothing).
    FString Mid(INT Start, INT N = 0x7FFFFFFF) const;
    // Index of the first (or with FromRight the last) case-sensitive
    // occurrence of Sub, or INDEX_NONE.
    INT InStr(const char* Sub, UBOOL FromRight = 0) const;
    INT InStr(const FString& Sub, UBOOL FromRight = 0) const { return InStr(*Sub, FromRight); }
    FString Caps() const;
    // Every occurrence of From (case-sensitive, left to right, never
    // re-scanning replaced text) replaced by To. An empty From changes
    // nothing.
    FString Replace(const char* From, const char* To) const;

    // Formats into a 4096-byte buffer; longer results are truncated to 4095
    // characters.
    static FString Printf(const char* Fmt, ...) XN_PRINTF(1, 2);

private:
    void AppendChars(const char* Str, INT N);
    void Refit();
};

// An FString whose constructor writes nothing (members of cleared memory).
class FStringNoInit : public FString
{
public:
    FStringNoInit() : FString(E_NoInit) {}
    FStringNoInit& operator=(const char* Other)
    {
        FString::operator=(Other);
        return *this;
    }
    FStringNoInit& operator=(const FString& Other)
    {
        FString::operator=(Other);
        return *this;
    }
};

/*-----------------------------------------------------------------------------
	String helpers.
-----------------------------------------------------------------------------*/

// Size of each of the rotating static buffers.
enum { STATIC_STRING_SIZE = 1024 };

// The next of 64 static buffers of 1024 bytes, emptied; valid until 64
// further calls.
char* appStaticString1024();
// The value as text in one static buffer that the next call overwrites.
const char* appItoa(INT Value);
// The first place where Find occurs in Str as a word start (at the start of
// Str or after a character that is not a letter or digit), compared without
// regard to the case of 'a' to 'z'; null when there is none or Find is
// empty.
const char* appStrfind(const char* Str, const char* Find);
