// Character, memory and math wrappers: the one place through which engine
// code reaches the runtime and math libraries, plus the lookup tables that
// start-up builds first (the string-hash CRC table and the bit-length table).
// All text of this build is 8-bit.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "console/CaseFold.h"
#include "core/CoreTypes.h"

// Marks a printf-style function: argument FmtIndex is the format, variadic
// arguments start at FirstArg (0 for a va_list form).
#define XN_PRINTF(FmtIndex, FirstArg) __attribute__((format(printf, FmtIndex, FirstArg)))

/*-----------------------------------------------------------------------------
	Fatal failures of the lowest layer.
-----------------------------------------------------------------------------*/

// Reports a fatal error through GError and ends the program: used for
// failures it cannot continue from (a size that overflows the 32-bit address
// space, an allocation that came back empty).
[[noreturn]] void appErrorf(const char* Fmt, ...) XN_PRINTF(1, 2);

/*-----------------------------------------------------------------------------
	Tables built at start-up.
-----------------------------------------------------------------------------*/

// CRC table of polynomial 0x04C11DB7 (most-significant bit first) used by the
// case-insensitive string and name hashes.
extern std::array<DWORD, 256> GCRCTable;
// Bit lengths of 0 to 256 for appCeilLogTwo.
extern std::array<BYTE, 257> GLogs;

// Builds GCRCTable and GLogs. The tables are also set up when the program is
// loaded, so hashes computed before start-up agree with later ones.
void InitCRCTable();

// The smallest e with 2^e >= N; 0 for N = 0 and N = 1.
inline BYTE appCeilLogTwo(DWORD N)
{
    if (N == 0)
        return 0;
    const DWORD M = N - 1;
    const DWORD Shift = M <= 256u ? 0 : M <= 65536u ? 8 : M <= 16777216u ? 16 : 24;
    return (BYTE)(Shift + GLogs[M >> Shift]);
}

/*-----------------------------------------------------------------------------
	Runtime library wrappers.
-----------------------------------------------------------------------------*/

inline void appQsort(void* Base, INT Num, INT Size, int (*Compare)(const void*, const void*))
{
    std::qsort(Base, (size_t)Num, (size_t)Size, Compare);
}
// atoi with a defined result out of range: saturates as the console's 32-bit
// strtol does.
inline INT appAtoi(const char* Str)
{
    const long long Value = std::strtoll(Str, nullptr, 10);
    return Value > INT_MAX ? INT_MAX : Value < INT_MIN ? INT_MIN : (INT)Value;
}
inline char* appStrcpy(char* Dest, const char* Src) { return std::strcpy(Dest, Src); }
inline INT appStrcmp(const char* A, const char* B) { return std::strcmp(A, B); }
inline char* appStrcat(char* Dest, const char* Src) { return std::strcat(Dest, Src); }
inline const char* appStrchr(const char* Str, int Char) { return std::strchr(Str, Char); }
inline char* appStrchr(char* Str, int Char) { return std::strchr(Str, Char); }
inline const char* appStrstr(const char* Str, const char* Find) { return std::strstr(Str, Find); }
inline char* appStrstr(char* Str, const char* Find) { return std::strstr(Str, Find); }
inline INT appStrlen(const char* Str) { return (INT)std::strlen(Str); }
// Empty blocks may have null addresses (an empty array has no data), which
// the C library's routines must never be given, even for no bytes.
inline void* appMemcpy(void* Dest, const void* Src, INT Count)
{
    return Count ? std::memcpy(Dest, Src, (size_t)Count) : Dest;
}
inline void* appMemset(void* Dest, int Char, INT Count)
{
    return Count ? std::memset(Dest, Char, (size_t)Count) : Dest;
}
inline void* appMemmove(void* Dest, const void* Src, INT Count)
{
    return Count ? std::memmove(Dest, Src, (size_t)Count) : Dest;
}
inline INT appMemcmp(const void* A, const void* B, INT Count) { return Count ? std::memcmp(A, B, (size_t)Count) : 0; }

// Case-insensitive comparisons: appStricmp and appStrncasecmp (console/CaseFold.h).
inline INT appStrnicmp(const char* A, const char* B, INT Count) { return appStrncasecmp(A, B, Count); }

// strtoul with 32-bit results: out-of-range texts give 0xFFFFFFFF, and the
// unsigned value comes back as its signed bit pattern.
INT appStrtoi(const char* Start, char** End, INT Base);
FLOAT appAtof(const char* Str);

// Copies at most Count - 1 characters and always terminates within Count
// bytes (the rest of them zero-filled).
char* appStrncpy(char* Dest, const char* Src, INT Count);
// Appends to Dest, a buffer of Count bytes in all; the result always ends
// within it. Nothing happens when Dest already fills the buffer.
char* appStrncat(char* Dest, const char* Src, INT Count);

// Upper-cases Str in place; returns it.
char* appCharUpper(char* Str);

// Bounded formatting. The result is always terminated within the buffer and
// truncated when it does not fit; the return value is the number of
// characters stored.
INT appVsnprintf(char* Dest, INT Size, const char* Fmt, va_list Args) XN_PRINTF(3, 0);
INT appSnprintf(char* Dest, INT Size, const char* Fmt, ...) XN_PRINTF(3, 4);

template <size_t N>
XN_PRINTF(2, 3) inline INT appSprintf(char (&Dest)[N], const char* Fmt, ...)
{
    static_assert(N > 0 && N <= 0x7FFFFFFF);
    va_list Args;
    va_start(Args, Fmt);
    const INT Result = appVsnprintf(Dest, (INT)N, Fmt, Args);
    va_end(Args);
    return Result;
}

/*-----------------------------------------------------------------------------
	Random numbers.
-----------------------------------------------------------------------------*/

inline void appRandInit(INT Seed) { std::srand((unsigned)Seed); }
// 0 to 2147483647.
inline INT appRand() { return std::rand(); }
// A float in [0, 1) from the runtime library's generator.
FLOAT appFrand();
// Maps a result of appRand onto [0, 1) as appFrand does.
FLOAT appRandToUnit(INT Rand);
// A float in [0, 1) from the system's own generator, which never disturbs
// the runtime library's sequence and gives the same sequence on every run.
FLOAT appSRand();
// The state of appSRand's generator (0 at program start).
extern DWORD SRandSeed;

/*-----------------------------------------------------------------------------
	Math wrappers.
-----------------------------------------------------------------------------*/

inline FLOAT appPow(FLOAT A, FLOAT B) { return powf(A, B); }
inline FLOAT appAtan2(FLOAT Y, FLOAT X) { return atan2f(Y, X); }
inline FLOAT appAtan(FLOAT V) { return atanf(V); }
inline FLOAT appTan(FLOAT V) { return tanf(V); }
inline FLOAT appAcos(FLOAT V) { return acosf(V); }
inline FLOAT appCos(FLOAT V) { return cosf(V); }
inline FLOAT appAsin(FLOAT V) { return asinf(V); }
inline FLOAT appSin(FLOAT V) { return sinf(V); }
inline FLOAT appFmod(FLOAT A, FLOAT B) { return fmodf(A, B); }
inline FLOAT appLoge(FLOAT V) { return logf(V); }
inline FLOAT appExp(FLOAT V) { return expf(V); }
inline FLOAT appSqrt(FLOAT V) { return sqrtf(V); }
inline UBOOL appIsNan(FLOAT V) { return std::isnan((DOUBLE)V) ? 1 : 0; }

// Float to integer, truncating towards zero. The console's conversion
// saturates: values beyond the 32-bit range give INT_MAX or INT_MIN by sign,
// and so do the bit patterns that the host reads as NaN (the console has no
// NaN and takes them as the largest magnitude of their sign).
inline INT appTrunc(FLOAT F)
{
    if (std::isnan(F))
        return std::signbit(F) ? INT_MIN : INT_MAX;
    if (F >= 2147483648.0f)
        return INT_MAX;
    if (F < -2147483648.0f)
        return INT_MIN;
    return static_cast<INT>(F);
}
// appTrunc, except that NaN gives 0: amounts computed from data that may
// divide by zero.
inline INT appTruncOrZero(FLOAT F) { return std::isnan(F) ? 0 : appTrunc(F); }
// ceilf as a 32-bit integer (saturating).
inline INT appCeil(FLOAT V) { return appTrunc(ceilf(V)); }
// V minus its truncation, minus one more for negative V: 0.75 for -2.25, and
// 1.0 (not 0) for a negative whole number.
FLOAT appFractional(FLOAT V);

/*-----------------------------------------------------------------------------
	Character-set conversion.
-----------------------------------------------------------------------------*/

// A 16-bit string as 8-bit text in the next rotating static buffer (at most
// 1023 characters; characters past 255 become 0x7F). Null gives null.
char* appFromUnicode(const UNICHAR* Str);
// Every character of this build is 8 bits: these return their argument.
inline const char* appFromAnsi(const char* Str) { return Str; }
inline const char* appToAnsi(const char* Str) { return Str; }
