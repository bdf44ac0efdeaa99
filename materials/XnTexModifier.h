// Texture-coordinate modifiers: each wraps a material and answers the 4 x 4
// matrix its coordinates are drawn with (row vectors (u, v, 1, 1); row 2 the
// translation, the upper-left 2 x 2 block scale and rotation).
#pragma once

#include "core/XnCoords.h"
#include "materials/XnMaterial.h"

// Scrolls along a direction at a rate.
class UTexPanner : public UTexModifier
{
    DECLARE_CLASS(UTexPanner, UTexModifier, 0, Engine)

public:
    FLOAT PanRate; // texture units per second
    FLOAT PanOffsetU;
    FLOAT PanOffsetV;
    FRotator PanDirection;
    alignas(16) FMatrix M;

    UTexPanner() {}
    FMatrix* GetMatrix(FLOAT Time) override;
};

// Scales and offsets; a zero scale leaves that axis unscaled.
class UTexScaler : public UTexModifier
{
    DECLARE_CLASS(UTexScaler, UTexModifier, 0, Engine)

public:
    FLOAT UScale;
    FLOAT VScale;
    FLOAT UOffset;
    FLOAT VOffset;
    alignas(16) FMatrix M;

    UTexScaler() {}
    FMatrix* GetMatrix(FLOAT Time) override;
};

// Turns about a centre given in texels: fixed (0), constantly (1) or
// oscillating (2).
class UTexRotator : public UTexModifier
{
    DECLARE_CLASS(UTexRotator, UTexModifier, 0, Engine)

public:
    BYTE RotationType;
    BYTE bConstantRotation : 1; // legacy: read at load as type 1
    BYTE : 7;
    FLOAT UOffset;
    FLOAT VOffset;
    alignas(16) FMatrix M;
    FRotator Rotation;
    FRotator OscillationRate;
    FRotator OscillationAmplitude;
    FRotator OscillationPhase;

    UTexRotator() {}
    FMatrix* GetMatrix(FLOAT Time) override;
    void PostLoad() override;
};

// Pans (type 0) or stretches (1, 2 at half speed) each axis by a sine.
class UTexOscillator : public UTexModifier
{
    DECLARE_CLASS(UTexOscillator, UTexModifier, 0, Engine)

public:
    BYTE UOscillationType;
    BYTE VOscillationType;
    FLOAT UOscillationRate;
    FLOAT VOscillationRate;
    FLOAT UOscillationPhase;
    FLOAT VOscillationPhase;
    FLOAT UOscillationAmplitude;
    FLOAT VOscillationAmplitude;
    FLOAT UOffset; // texels: the centre of stretching
    FLOAT VOffset;
    alignas(16) FMatrix M;

    UTexOscillator() {}
    FMatrix* GetMatrix(FLOAT Time) override;
};

// Selects generated coordinates: 0, 1, 2 give sources 10, 11, 14; no matrix.
class UTexEnvMap : public UTexModifier
{
    DECLARE_CLASS(UTexEnvMap, UTexModifier, 0, Engine)

public:
    BYTE EnvMapType;

    UTexEnvMap() {}
    FMatrix* GetMatrix(FLOAT Time) override;
};

// A matrix its owner writes (projectors, terrain layers).
class UTexMatrix : public UTexModifier
{
    DECLARE_CLASS(UTexMatrix, UTexModifier, 0, Engine)

public:
    alignas(16) FMatrix M;

    UTexMatrix() {}
    FMatrix* GetMatrix(FLOAT /*Time*/) override { return &M; }
};

// Draws the wrapped material with another UV stream.
class UTexCoordSource : public UTexModifier
{
    DECLARE_CLASS(UTexCoordSource, UTexModifier, 0, Engine)

public:
    INT SourceChannel; // 0..7

    UTexCoordSource() {}
    // Clamps the channel into 0..7 and draws with it.
    void PostEditChange() override;
};
