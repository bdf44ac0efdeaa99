// The gameplay settings the frame ticks read, in their least form; the
// engine object's code registers the full settings object.
#pragma once

#include "core/XnClass.h"
#include "core/XnColor.h"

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
    // Given as a float to the terrorists' search for a backup.
    INT m_iBackupSearchValue;
    // Wound rolls: at or below these a hit does not wound (head; chest and
    // abdomen; legs and arms).
    INT m_iWoundChanceHead;
    INT m_iWoundChanceBody;
    INT m_iWoundChanceLimbs;
    // Wound multipliers of the attacker: a player (with the game's
    // alternative set, without), an AI team member, a terrorist (without,
    // with armour); and of the body part for each, stored for part 0, parts
    // 1 and 2, part 4, part 3.
    INT m_iPlayerDamageMultAlt;
    INT m_iPlayerDamageMult;
    INT m_iTeamAIDamageMult;
    INT m_iTerroristDamageMult;
    INT m_iArmoredTerroristDamageMult;
    INT m_iPlayerAltPartMult[4];
    INT m_iPlayerPartMult[4];
    INT m_iTeamAIPartMult[4];
    INT m_iTerroristPartMult[4];
    INT m_iArmoredTerroristPartMult[4];
    // A player's weapon's reserve when its refilled last clip runs empty.
    INT m_iPlayerLastClipRefill;
    // Sight: the factor's base and its share of the observation skill; the
    // factors of a moving looker that is no team member (walking, running),
    // of a moving seen pawn that is none (walking, running), and of a seen
    // pawn lit darkly or dimly.
    FLOAT m_fSightBase;
    FLOAT m_fSightObservationScale;
    FLOAT m_fSightMovingWalk;
    FLOAT m_fSightMovingRun;
    FLOAT m_fSeenMovingWalk;
    FLOAT m_fSeenMovingRun;
    FLOAT m_fSeenDark;
    FLOAT m_fSeenDim;
    // Play rate of a team member's reload animation.
    FLOAT m_fTeamReloadRate;
    // Distance below which a terrorist's target counts as close.
    FLOAT m_fCloseTargetRange;
    // A terrorist's walking speeds: without a ready weapon, with one; its
    // running speed, and crouched running and walking.
    FLOAT m_fTerroristWalkRelaxed;
    FLOAT m_fTerroristWalkAlert;
    FLOAT m_fTerroristRun;
    FLOAT m_fTerroristCrouchRun;
    FLOAT m_fTerroristCrouchWalk;
    // Share of the spread between standing and moving an AI team member
    // keeps.
    FLOAT m_fTeamAccuracyFactor;
    // Kill value per wound point.
    FLOAT m_fDamagePerWound;
    // Share of a full stick deflection (x 255) above which moving while
    // peeking ends the peek.
    FLOAT m_fPeekResetMoveRate;
    // The player's reticule scales: still, moving, walking (also the aiming
    // radius's), and the extra one while crouch is held.
    FLOAT m_fReticuleScaleStationary;
    FLOAT m_fReticuleScaleMoving;
    FLOAT m_fReticuleScaleAimed;
    FLOAT m_fReticuleScaleMode;
    // The scope zoom's reticule bands: a zoom value above 2.5, up to 2.5,
    // up to 1.75, up to 1.0, up to 0.75.
    FLOAT m_fZoomReticuleBand[5];
    // The player's spread: its cap (x the weapon's moving spread), its
    // recovery per second and its kick per tick that fired (x the cap).
    FLOAT m_fRecoilCapFactor;
    FLOAT m_fRecoilRecovery;
    FLOAT m_fRecoilKick;
    // Seconds a hit-direction indicator stays on.
    FLOAT m_fHitIndicatorTime;
    // The map rating's factors: levels 1 to 3, sessions of 1 to 4 players,
    // and friendly fire off.
    FLOAT m_fMapRatingFactors[8];
    // Seconds a flickering HUD takes to come back to full alpha.
    FLOAT m_fHUDFlickerRecoveryTime;
    // Bullet tracers: their speed, their length (also what their flight is
    // shortened by) and the colours of their tail and head, for the
    // player's team and for everybody else.
    FLOAT m_fTracerSpeed;
    FLOAT m_fTracerLength;
    FColor m_TracerColourTeamTail;
    FColor m_TracerColourTeamHead;
    FColor m_TracerColourOtherTail;
    FColor m_TracerColourOtherHead;
    // The names over friendly players' heads: the score above which a name
    // shows, the score at which it is fully visible, and the height above a
    // standing and a crouched pawn's location it is shown at.
    INT m_iNameScoreThreshold;
    INT m_iNameScoreFull;
    FLOAT m_fNameOffsetStanding;
    FLOAT m_fNameOffsetCrouched;
    // The observer's centre mark on the post-fade HUD.
    FColor m_ObserverCentreColour;
    // The fastest a thrown grenade flies.
    FLOAT m_fGrenadeMaxSpeed;
    // How far the first-person weapon sways with the move and look sticks.
    FLOAT m_fWeaponSwayMove;
    FLOAT m_fWeaponSwayLook;
    // Seconds between two tracers of a remote shooter's bullets.
    FLOAT m_fTracerMinInterval;
    // The blink period of the radar's edge markers.
    FLOAT m_fRadarEdgeBlinkPeriod;
    // Seconds an enemy's reported position takes to fade off the radar.
    FLOAT m_fRadarFadeTime;
    // The reticule's target is sought in the zoomed view too.
    DWORD m_bAimAssistZoomed : 1;
    DWORD : 31;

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
