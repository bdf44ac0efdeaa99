// A light as the renderer sees it at one moment, made from a light actor:
// its colour with the type's animation applied, its place, direction and
// reach; and the lookup tables of the light-map code.
#pragma once

#include "core/XnVector.h"

class AActor;

class FDynamicLight
{
public:
    AActor* Actor;
    // The light's colour now, brightness and animation applied.
    FPlane Color;
    // Set for every effect but the directional one (20).
    FVector Position;
    // The unit direction it shines along: directional (20) and spot (8, 12)
    // lights only.
    FVector Direction;
    FLOAT Radius;
    // Re-evaluated every frame and never baked.
    INT Dynamic;
    // Not dynamic, but not to be taken as baked either.
    INT Changed;
    // The light's importance for the actor last drawn with it (written by
    // actor drawing).
    INT SortKey;

    // Evaluates InActor at its level's current time. Fields the light's
    // effect leaves unset are cleared; a null actor gives a black, unplaced
    // record with both flags clear.
    explicit FDynamicLight(AActor* InActor);

    // The light's intensity factor at a point of a surface with the unit
    // normal: 2 is full perpendicular light at the source, 0 outside the
    // light's reach; never negative.
    FLOAT SampleIntensity(FVector SamplePosition, FVector SampleNormal) const;

    // The light actor's effect (20: directional); 0 without an actor.
    BYTE Effect() const;
};

// The light-map code's tables, filled once at start-up.
struct FLightingTables
{
    // Entry i: the point-light falloff (1 - 3s^2 + 2s^3) / s at the squared
    // normalised distance s^2 = (i + 1) / 4096.
    FLOAT Falloff[4096];
    // For a window of seven shadow bits and kernel row 0..3: four packed
    // bytes (byte j in bits 8j..8j+7), the row's weighted sum at bits j + 1
    // to j + 3 scaled to 0..255. Row 3 is zero.
    DWORD BitmapFilter[128][4];

    FLightingTables();
};

extern const FLightingTables LightingTables;
