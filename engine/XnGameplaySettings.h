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
    // Stick deflection below which the player walks.
    FLOAT WalkThreshold;
    // Cosines of the aim-assist cone, normal and zoomed view.
    FLOAT AimConeNormal;
    FLOAT AimConeZoomed;
    // Distance below which a terrorist's target counts as close.
    FLOAT m_fCloseTargetRange;
    // A terrorist's walking speeds: without a ready weapon, with one; its
    // running speed, and crouched running and walking.
    FLOAT m_fTerroristWalkRelaxed;
    FLOAT m_fTerroristWalkAlert;
    FLOAT m_fTerroristRun;
    FLOAT m_fTerroristCrouchRun;
    FLOAT m_fTerroristCrouchWalk;
    // Share of a full stick deflection (x 255) above which moving while
    // peeking ends the peek.
    FLOAT m_fPeekResetMoveRate;

    // Every value comes from the class defaults (the configuration).
    UKvGameplaySettings() {}

    // The float setting of that name its script class declares (among them
    // the base turn and look-up speeds, "BaseTurnSpeed" and "BaseLookSpeed",
    // and the speeds the options scale from them, "TurnSpeed" and
    // "LookSpeed"); null when it declares none.
    FLOAT* FindFloat(const char* Name);
};

// The settings singleton; null until the engine creates it.
extern UKvGameplaySettings* GGameplaySettings;
