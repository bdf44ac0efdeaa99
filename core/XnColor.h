// An 8-bit colour. Held in memory as blue, green, red, alpha; constructed
// from, and stored in archives as, red, green, blue, alpha.
#pragma once

#include "core/XnVector.h"

struct FColor
{
    BYTE B, G, R, A;

    FColor() = default;
    constexpr FColor(BYTE InR, BYTE InG, BYTE InB, BYTE InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
    // Each component of (red, green, blue, alpha) times 255, truncated and
    // kept within 0 to 255.
    explicit FColor(const FPlane& P) : B(FromFloat(P.Z)), G(FromFloat(P.Y)), R(FromFloat(P.X)), A(FromFloat(P.W)) {}

    // (red, green, blue, alpha), each channel / 255.
    FPlane Plane() const { return FPlane(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f); }

    bool operator==(const FColor& C) const { return B == C.B && G == C.G && R == C.R && A == C.A; }
    bool operator!=(const FColor& C) const { return !(*this == C); }

private:
    static BYTE FromFloat(FLOAT F)
    {
        const INT I = appTrunc(F * 255.0f);
        return static_cast<BYTE>(I < 0 ? 0 : I > 255 ? 255 : I);
    }
};

static_assert(sizeof(FColor) == 4);
