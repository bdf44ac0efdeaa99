/*
 * Computes the 4 x 4 matrices that move, scale or turn a material's texture coordinates at a given
 * time. Each GetMatrix here except the environment map's rebuilds the object's own M from its
 * parameters and returns its address, so a result holds until the next call on that modifier.
 * Nothing accumulates between calls: the same time and parameters give the same matrix. The
 * environment map and the UV stream modifier pick a coordinate source instead.
 */
#include "materials/XnTexModifier.h"

#include <bit>
#include <cmath>

#include "core/XnArchiveFields.h"

IMPLEMENT_CLASS(UTexPanner)
IMPLEMENT_CLASS(UTexScaler)
IMPLEMENT_CLASS(UTexRotator)
IMPLEMENT_CLASS(UTexOscillator)
IMPLEMENT_CLASS(UTexEnvMap)
IMPLEMENT_CLASS(UTexMatrix)
IMPLEMENT_CLASS(UTexCoordSource)

namespace
{
// The float constants of the oscillations (pi and 2 pi as stored).
const FLOAT Pi = std::bit_cast<FLOAT>(0x40490FDAu);
const FLOAT TwoPi = std::bit_cast<FLOAT>(0x40C90FDAu);

// x - trunc(x): negative values keep a negative fraction.
FLOAT Frac(FLOAT X) { return X - std::trunc(X); }

// The identity with (A, B) as its translation.
FMatrix Translation(FLOAT A, FLOAT B)
{
    FMatrix T = FMatrix::Identity;
    T.M[2][0] = A;
    T.M[2][1] = B;
    return T;
}

// A texel offset over a material size as a coordinate; no size, no offset.
FLOAT OffsetTerm(FLOAT Offset, INT Size) { return Size ? Offset / (FLOAT)Size : 0.0f; }

// M centred on the modifier's texel offset.
void Centre(FMatrix& M, UTexModifier* Modifier, FLOAT UOffset, FLOAT VOffset)
{
    if (UOffset == 0.0f && VOffset == 0.0f)
        return;
    const FLOAT CU = OffsetTerm(UOffset, Modifier->MaterialUSize());
    const FLOAT CV = OffsetTerm(VOffset, Modifier->MaterialVSize());
    // Row vectors meet the leftmost factor first: the centre moves to the origin, M acts, and the
    // centre moves back. An offset of 32 texels on a 64-texel material centres on 0.5.
    M = Translation(-CU, -CV) * M * Translation(CU, CV);
}

// One axis of an oscillator: the stretch or pan of its sine.
void Oscillate(FMatrix& M, INT Axis, BYTE Type, FLOAT Rate, FLOAT Phase, FLOAT Amplitude, FLOAT Time)
{
    const FLOAT K = Type == 2 ? 0.5f : 2.0f;
    // With phase 0, rate 1 and amplitude 0.5, type 1 at time 0.25 gives sin(pi / 2) = 1 and so a
    // scale of 1.5.
    const FLOAT A = Amplitude * std::sin(Pi * K * (TwoPi * Phase + Frac(Time * Rate)));
    if (Type == 1 || Type == 2)
        M.M[Axis][Axis] = 1.0f + A;
    else if (Type == 0)
        M.M[2][Axis] = A;
}
} // namespace

FMatrix* UTexPanner::GetMatrix(FLOAT Time)
{
    const FVector D = (GMath.IdentityCoords / PanDirection).XAxis;
    const FLOAT Distance = Time * PanRate;
    // Whole tiles are dropped, so the translation stays within -1..1 however large the time grows:
    // 2.25 becomes 0.25.
    M = Translation(Frac(PanOffsetU + D.X * Distance), Frac(PanOffsetV + D.Y * Distance));
    return &M;
}

FMatrix* UTexScaler::GetMatrix(FLOAT)
{
    M = FMatrix::Identity;
    // Coordinates are divided by the scale, so UScale 2 gives 0.5 and the image looks twice as
    // wide.
    M.M[0][0] = UScale != 0.0f ? 1.0f / UScale : 1.0f;
    M.M[1][1] = VScale != 0.0f ? 1.0f / VScale : 1.0f;
    M.M[2][0] = OffsetTerm(UOffset, MaterialUSize());
    M.M[2][1] = OffsetTerm(VOffset, MaterialVSize());
    return &M;
}

FMatrix* UTexOscillator::GetMatrix(FLOAT Time)
{
    M = FMatrix::Identity;
    Oscillate(M, 0, UOscillationType, UOscillationRate, UOscillationPhase, UOscillationAmplitude, Time);
    Oscillate(M, 1, VOscillationType, VOscillationRate, VOscillationPhase, VOscillationAmplitude, Time);
    Centre(M, this, UOffset, VOffset);
    return &M;
}

FMatrix* UTexRotator::GetMatrix(FLOAT Time)
{
    FRotator R = Rotation;
    if (RotationType == 1)
        R = FRotator(appTruncWord(Rotation.Pitch * Time), appTruncWord(Rotation.Yaw * Time),
                     appTruncWord(Rotation.Roll * Time));
    else if (RotationType == 2)
    {
        // A rate of 65535 is one full swing per second.
        auto Swing = [Time](INT Base, INT Amplitude, INT Phase, INT Rate) {
            return Base + appTruncWord(Amplitude * std::sin(TwoPi * (Phase + Frac(Time * Rate / 65535.0f))));
        };
        R = FRotator(Swing(Rotation.Pitch, OscillationAmplitude.Pitch, OscillationPhase.Pitch, OscillationRate.Pitch),
                     Swing(Rotation.Yaw, OscillationAmplitude.Yaw, OscillationPhase.Yaw, OscillationRate.Yaw),
                     Swing(Rotation.Roll, OscillationAmplitude.Roll, OscillationPhase.Roll, OscillationRate.Roll));
    }
    M = FRotationMatrix(R);
    Centre(M, this, UOffset, VOffset);
    return &M;
}

void UTexRotator::PostLoad()
{
    UTexModifier::PostLoad();
    if (bConstantRotation)
    {
        // Clearing the flag leaves RotationType alone in charge; the type stored beside it is
        // overridden.
        bConstantRotation = 0;
        RotationType = 1;
    }
}

FMatrix* UTexEnvMap::GetMatrix(FLOAT)
{
    static constexpr BYTE Sources[3] = {10, 11, 14};
    if (EnvMapType < 3)
        TexCoordSource = Sources[EnvMapType];
    return nullptr;
}

void UTexCoordSource::PostEditChange()
{
    UTexModifier::PostEditChange();
    // The clamped value is written back, so -1 is kept as 0 and 9 as 7.
    SourceChannel = SourceChannel < 0 ? 0 : SourceChannel > 7 ? 7 : SourceChannel;
    TexCoordSource = (BYTE)SourceChannel;
}
