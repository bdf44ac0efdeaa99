// A light as the renderer sees it at one moment, made from a light actor:
// its colour with the type's animation applied, its place, direction and
// reach; and the lookup tables of the light-map code.
#pragma once

#include <cmath>

#include "core/XnVector.h"
#include "world/XnActor.h"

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

    // The light actor's effect (20: directional); 0 without an actor.
    BYTE Effect() const { return Actor ? Actor->LightEffect : 0; }

    // The light's intensity factor at a point of a surface with the unit
    // normal: 2 is full perpendicular light at the source, 0 outside the
    // light's reach; never negative. Inline: callers sample many points.
    FLOAT SampleIntensity(FVector SamplePosition, FVector SampleNormal) const
    {
        const BYTE LightEffect = Effect();
        if (LightEffect == 20) // directional
        {
            const FLOAT E = Direction | SampleNormal;
            return E < 0.0f ? -2.0f * E : 0.0f;
        }
        const FVector D = Position - SamplePosition;
        const FLOAT DistSq = D.SizeSquared(), Dist = std::sqrt(DistSq);
        const FLOAT R = Radius;
        if (LightEffect == 17) // cylinder: only the horizontal distance
        {
            const FLOAT F = 1.0f - (D.X * D.X + D.Y * D.Y) / (R * R);
            return Dist < R && F > 0.0f ? 2.0f * F : 0.0f;
        }
        const FLOAT Facing = D | SampleNormal;
        if (Facing <= 0.0f)
            return 0.0f;
        if (LightEffect == 13) // no incidence
            return Dist < R ? 2.0f * std::sqrt(1.02f - Dist / R) : 0.0f;
        if (Dist > R)
            return 0.0f;
        const FLOAT U = Dist / R;
        const FLOAT Base = 2.0f * (Facing / Dist) * (1.0f - 3.0f * U * U + 2.0f * U * U * U);
        if (LightEffect != 8 && LightEffect != 12) // point
            return Base;
        // Spot: limited to the cone around Direction.
        const FLOAT Cone = Actor->LightCone / 256.0f;
        const FLOAT Along = -(D | Direction), Edge = 1.0f - Cone;
        if (Base <= 0.0f || Along <= 0.0f || Along * Along <= Edge * Edge * DistSq)
            return 0.0f;
        const FLOAT F = (Along / Dist - Edge) / Cone;
        return Base * F * F;
    }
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
