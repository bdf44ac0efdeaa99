#include "core/XnAnsi.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdio>

#include "core/XnString.h"

/*-----------------------------------------------------------------------------
	Tables.
-----------------------------------------------------------------------------*/

static constexpr std::array<DWORD, 256> MakeCRCTable()
{
    std::array<DWORD, 256> Table{};
    for (DWORD i = 0; i < 256; i++)
    {
        DWORD C = i << 24;
        for (int Bit = 0; Bit < 8; Bit++)
            C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : C << 1;
        Table[i] = C;
    }
    return Table;
}

static constexpr std::array<BYTE, 257> MakeLogs()
{
    std::array<BYTE, 257> Table{};
    for (DWORD n = 1; n <= 256; n++)
    {
        BYTE Bits = 0;
        for (DWORD v = n; v; v >>= 1)
            Bits++;
        Table[n] = Bits;
    }
    return Table;
}

constinit std::array<DWORD, 256> GCRCTable = MakeCRCTable();
constinit std::array<BYTE, 257> GLogs = MakeLogs();

void InitCRCTable()
{
    GCRCTable = MakeCRCTable();
    GLogs = MakeLogs();
}

/*-----------------------------------------------------------------------------
	Text.
-----------------------------------------------------------------------------*/

INT appStrtoi(const char* Start, char** End, INT Base)
{
    // The console's strtoul is 32-bit: emulate its saturation and its
    // negation of a leading minus sign within 32 bits.
    errno = 0;
    const unsigned long long Value = std::strtoull(Start, End, Base);
    const bool RangeError = errno == ERANGE;
    const char* P = Start;
    while (std::isspace((unsigned char)*P))
        P++;
    const bool Negative = *P == '-';
    const unsigned long long Magnitude = Negative ? 0ull - Value : Value;
    if (RangeError || Magnitude > 0xFFFFFFFFull)
        return (INT)0xFFFFFFFFu;
    const DWORD Result = Negative ? 0u - (DWORD)Magnitude : (DWORD)Magnitude;
    return (INT)Result;
}

FLOAT appAtof(const char* Str)
{
    const DOUBLE Value = std::atof(appToAnsi(Str));
    // Narrowing a double beyond the float range is undefined: go to infinity
    // as the hardware conversion would.
    if (Value > FLT_MAX)
        return HUGE_VALF;
    if (Value < -FLT_MAX)
        return -HUGE_VALF;
    return (FLOAT)Value;
}

char* appStrncpy(char* Dest, const char* Src, INT Count)
{
    if (Count <= 0)
        return Dest;
    std::strncpy(Dest, Src, (size_t)Count);
    Dest[Count - 1] = 0;
    return Dest;
}

char* appStrncat(char* Dest, const char* Src, INT Count)
{
    if (Count <= 0)
        return Dest;
    const INT Len = (INT)strnlen(Dest, (size_t)Count);
    if (Count - Len > 0)
    {
        std::strncpy(Dest + Len, Src, (size_t)(Count - Len));
        Dest[Count - 1] = 0;
    }
    return Dest;
}

char* appCharUpper(char* Str)
{
    for (char* P = Str; *P; P++)
        *P = appToUpper(*P);
    return Str;
}

INT appVsnprintf(char* Dest, INT Size, const char* Fmt, va_list Args)
{
    if (Size <= 0)
        return 0;
    const int Written = std::vsnprintf(Dest, (size_t)Size, Fmt, Args);
    if (Written < 0)
    {
        Dest[0] = 0;
        return 0;
    }
    return Written < Size ? Written : Size - 1;
}

INT appSnprintf(char* Dest, INT Size, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const INT Result = appVsnprintf(Dest, Size, Fmt, Args);
    va_end(Args);
    return Result;
}

char* appFromUnicode(const UNICHAR* Str)
{
    if (!Str)
        return nullptr;
    char* Result = appStaticString1024();
    INT i = 0;
    for (; i < 1023 && Str[i]; i++)
        Result[i] = Str[i] < 256 ? (char)Str[i] : (char)0x7F;
    Result[i] = 0;
    return Result;
}

/*-----------------------------------------------------------------------------
	Random numbers and math.
-----------------------------------------------------------------------------*/

DWORD SRandSeed = 0;

FLOAT appRandToUnit(INT Rand)
{
    // Near the top of the range the quotient rounds up to 1.0 in single
    // precision; keep the result below 1.
    const FLOAT Result = (FLOAT)(Rand / 2147483648.0);
    return Result < 1.0f ? Result : 0.99999994f;
}

FLOAT appFrand()
{
    return appRandToUnit(appRand());
}

FLOAT appSRand()
{
    SRandSeed = SRandSeed * 196314165u + 907633515u;
    const DWORD Bits = 0x3F800000u | (SRandSeed & 0x007FFFFFu);
    FLOAT Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return appFractional(Value);
}

FLOAT appFractional(FLOAT V)
{
    // truncf gives the same whole part as a 32-bit truncation wherever that
    // is defined, and stays exact beyond it (where every float is whole).
    FLOAT Whole = truncf(V);
    if (V < 0.0f)
        Whole -= 1.0f;
    return V - Whole;
}
