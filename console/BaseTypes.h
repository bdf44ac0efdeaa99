// Basic types and constants shared by every layer, the console stand-ins included.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t _WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int8_t SBYTE;
typedef int16_t SWORD;
typedef int32_t INT;
typedef int64_t SQWORD;
typedef uint32_t UBOOL;
typedef float FLOAT;
typedef double DOUBLE;
typedef char ANSICHAR;
typedef uint16_t UNICHAR;

// Index meaning "none" in every table and array search.
enum { INDEX_NONE = -1 };

// A cheap precondition (a container index, an argument's range) checked in
// debug and sanitizer builds (XN_CHECKS): a failure is fatal and names the
// expression and the line. In release builds the check compiles away and
// Expr is not evaluated.
[[noreturn]] void appCheckFailed(const char* Expr, const char* File, int Line);
#if XN_CHECKS
#define XN_CHECK(Expr) ((Expr) ? (void)0 : appCheckFailed(#Expr, __FILE__, __LINE__))
#else
#define XN_CHECK(Expr) ((void)sizeof(!(Expr)))
#endif

#define ARRAY_COUNT(a) (static_cast<INT>(sizeof(a) / sizeof((a)[0])))

// Little-endian fields of stored and transferred data, byte by byte so the
// host's own order and alignment never matter.
inline void appPutLE16(BYTE* P, _WORD V)
{
    P[0] = (BYTE)V;
    P[1] = (BYTE)(V >> 8);
}
inline void appPutLE32(BYTE* P, DWORD V)
{
    P[0] = (BYTE)V;
    P[1] = (BYTE)(V >> 8);
    P[2] = (BYTE)(V >> 16);
    P[3] = (BYTE)(V >> 24);
}
inline _WORD appGetLE16(const BYTE* P)
{
    return (_WORD)(P[0] | P[1] << 8);
}
inline DWORD appGetLE32(const BYTE* P)
{
    return (DWORD)P[0] | (DWORD)P[1] << 8 | (DWORD)P[2] << 16 | (DWORD)P[3] << 24;
}

// Holds an object that is built before any static initialiser runs (its
// constructor is constexpr) and is never destroyed, so that code running at
// program exit can still use it.
template <typename T>
union TStaticInstance
{
    T Value;
    constexpr TStaticInstance() : Value() {}
    ~TStaticInstance() {}
};

// Rounds Value up to a multiple of Alignment (a power of two).
template <typename T>
constexpr T Align(T Value, size_t Alignment)
{
    return (T)(((uintptr_t)Value + Alignment - 1) & ~(uintptr_t)(Alignment - 1));
}
