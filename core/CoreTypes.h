// Basic types and constants shared by every subsystem.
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

#define ARRAY_COUNT(a) (static_cast<INT>(sizeof(a) / sizeof((a)[0])))

// Rounds Value up to a multiple of Alignment (a power of two).
template <typename T>
constexpr T Align(T Value, size_t Alignment)
{
    return (T)(((uintptr_t)Value + Alignment - 1) & ~(uintptr_t)(Alignment - 1));
}
