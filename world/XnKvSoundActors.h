// Least forms of the game's actor classes the audio subsystem reads: the
// fields it needs under their own classes, nothing else of the game.
#pragma once

#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

class USound;

// A pawn of the game; speaking starts its lip synchronisation.
class AKvPawn : public APawn
{
    DECLARE_ENGINE_CLASS(AKvPawn, APawn, 0, KvEngine)
public:
    AKvPawn() {}
    // Records the request until the animation side exists.
    virtual void StartLipSynch(USound* Sound);
};

// The sound state of a pawn: its speaker and three switch values the
// sound engine asks for.
class AKvSoundReplicationInfo : public AKvAbstractSoundReplicationInfo
{
    DECLARE_ENGINE_CLASS(AKvSoundReplicationInfo, AKvAbstractSoundReplicationInfo, 0, KvEngine)
public:
    AKvPawn* SpeakingPawn;
    APawn* Pawn;
    BYTE SoundSwitchA;
    BYTE SoundSwitchB;
    BYTE SoundSwitchC;
    AKvSoundReplicationInfo() {}
};

// One damage state of an interactive object.
struct FstDamageState
{
    USound* StateSound;
    USound* StateStopSound;
};

class AKvInteractiveObject : public AActor
{
    DECLARE_ENGINE_CLASS(AKvInteractiveObject, AActor, 0, KvEngine)
public:
    TArrayNoInit<FstDamageState> DamageStates;
    // -1: none.
    INT CurrentDamageState;
    AKvInteractiveObject() {}
    void Destroy() override;
    // The current damage state, or null.
    FstDamageState* CurrentState();
};

class AKvIOObject : public AKvInteractiveObject
{
    DECLARE_ENGINE_CLASS(AKvIOObject, AKvInteractiveObject, 0, KvEngine)
public:
    // Carries ambience: the audio subsystem lists it at a map load.
    DWORD bAmbienceCandidate : 1;
    AKvIOObject() {}
};

class AKvIORotatingDoor : public AKvInteractiveObject
{
    DECLARE_ENGINE_CLASS(AKvIORotatingDoor, AKvInteractiveObject, 0, KvEngine)
public:
    USound* DoorSound;
    AKvIORotatingDoor() {}
};

class AKvIOSound : public AKvInteractiveObject
{
    DECLARE_ENGINE_CLASS(AKvIOSound, AKvInteractiveObject, 0, KvEngine)
public:
    AKvIOSound() {}
};

// A volume with its own ambience lists (plain and alternate).
class AKvSoundVolume : public AVolume
{
    DECLARE_ENGINE_CLASS(AKvSoundVolume, AVolume, 0, KvGame)
public:
    TArrayNoInit<USound*> VolumeAmbience;
    TArrayNoInit<USound*> VolumeAmbienceAlternate;
    AKvSoundVolume() {}
    void Destroy() override;
};
