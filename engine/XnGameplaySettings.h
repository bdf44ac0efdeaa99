// The gameplay settings the frame ticks read, in their least form; the
// engine object's code registers the full settings object.
#pragma once

#include "core/XnClass.h"

class UKvGameplaySettings : public UObject
{
    DECLARE_ENGINE_CLASS(UKvGameplaySettings, UObject, CLASS_Config, Engine)
public:
    FLOAT HitMarkMaxAge;
    FLOAT RadarUpdateInterval;

    UKvGameplaySettings() : HitMarkMaxAge(0.0f), RadarUpdateInterval(0.0f) {}
};

// The settings singleton; null until the engine creates it.
extern UKvGameplaySettings* GGameplaySettings;
