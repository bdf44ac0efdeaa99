// FTime: a point in time as 64-bit fixed point, seconds times 2^32, so that
// differences of long-running times keep their fraction exactly.
#pragma once

#include "core/CoreTypes.h"

class FTime
{
public:
    constexpr FTime() : V(0) {}
    explicit FTime(DOUBLE Seconds) : V((SQWORD)(Seconds * 4294967296.0)) {}

    static constexpr FTime FromFixed(SQWORD Fixed)
    {
        FTime T;
        T.V = Fixed;
        return T;
    }
    constexpr SQWORD GetFixed() const { return V; }
    DOUBLE GetDouble() const { return (DOUBLE)V / 4294967296.0; }
    FLOAT GetFloat() const { return (FLOAT)GetDouble(); }

    // Seconds from T to this time.
    FLOAT operator-(const FTime& T) const { return (FLOAT)((DOUBLE)(V - T.V) / 4294967296.0); }
    FTime operator+(FLOAT Seconds) const { return FromFixed(V + (SQWORD)((DOUBLE)Seconds * 4294967296.0)); }
    constexpr bool operator==(const FTime& T) const { return V == T.V; }
    constexpr bool operator!=(const FTime& T) const { return V != T.V; }

private:
    SQWORD V;
};

static_assert(sizeof(FTime) == 8);
