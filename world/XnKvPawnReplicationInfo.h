// Records of the game layer that the frame ticks read, in their least
// form: the pawn's replication info with its radar fields.
#pragma once

#include "world/XnEngineClasses.h"

class AKvPawnReplicationInfo : public AReplicationInfo
{
    DECLARE_ENGINE_CLASS(AKvPawnReplicationInfo, AReplicationInfo, 0, Engine)
public:
    enum { PAWN_Alive = 2 };

    BYTE PawnState;
    BYTE RadarUpdateCount;
    FLOAT LastRadarUpdateTime;
    FVector RadarLocation;

    AKvPawnReplicationInfo() {}
};
