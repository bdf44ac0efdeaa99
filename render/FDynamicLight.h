// A light as the renderer hands it to the render interface: the light actor
// and its colour, place and direction at this moment.
#pragma once

#include "core/XnVector.h"

class AActor;

// Least form: the record and its fields; evaluating a light actor's type,
// effect and brightness into the colour comes with the scene's lighting.
// Until then a record built from an actor starts black, unplaced and with
// both flags clear, and its owner sets what it needs; its intensity at a
// point is the factor its owner sets in SampledIntensity (negative: not set).
class FDynamicLight
{
public:
    AActor* Actor;
    FPlane Color;
    FVector Position;
    FVector Direction;
    FLOAT Radius;
    INT Dynamic;
    INT Changed;
    INT SortKey;
    // The light actor's light effect (20: directional), filled with the
    // colour by the scene's lighting.
    BYTE LightEffect;
    FLOAT SampledIntensity;

    explicit FDynamicLight(AActor* InActor)
        : Actor(InActor), Color(0, 0, 0, 0), Position(0, 0, 0), Direction(0, 0, 0), Radius(0), Dynamic(0), Changed(0),
          SortKey(0), LightEffect(0), SampledIntensity(-1.0f)
    {
    }

    // The light's intensity at a point with a normal, never negative: the
    // factor set in SampledIntensity, else 1 on the side of the point facing
    // the light and 0 behind.
    FLOAT SampleIntensity(FVector SamplePosition, FVector SampleNormal) const
    {
        if (SampledIntensity >= 0.0f)
            return SampledIntensity;
        return ((Position - SamplePosition) | SampleNormal) > 0.0f ? 1.0f : 0.0f;
    }
};
