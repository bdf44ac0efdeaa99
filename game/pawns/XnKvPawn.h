// The pawn family: the game's pawn and its team-member, terrorist and
// hostage kinds. Records only, beside the lip-synch request the audio bridge
// makes; their fields and behaviour come with the pawn code.
#pragma once

#include "physics/XnPawn.h"

class USound;

class AKvPawn : public APawn
{
    DECLARE_ENGINE_CLASS(AKvPawn, APawn, 0, KvEngine)
public:
    AKvPawn() {}
    // Speaking starts the lip synchronisation; recorded until the animation
    // side exists.
    virtual void StartLipSynch(USound* Sound);
};

class AKvTalvern : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvTalvern, AKvPawn, 0, KvEngine)
public:
    AKvTalvern() {}
};

class AKvTerrorist : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvTerrorist, AKvPawn, 0, KvEngine)
public:
    AKvTerrorist() {}
};

class AKvHostage : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvHostage, AKvPawn, 0, KvEngine)
public:
    AKvHostage() {}
};
