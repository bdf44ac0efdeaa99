// The game's rules: the game infos (configurable), the mission objectives,
// the insertion and extraction zones, the hostage manager and the noise
// managers that route noises to the AI. Records only until the game info's
// code lands.
#pragma once

#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

class AKvAbstractGameInfo : public AGameInfo
{
    DECLARE_ENGINE_CLASS(AKvAbstractGameInfo, AGameInfo, CLASS_Config, KvAbstract)
public:
    // Level time at which the round ended.
    FLOAT m_fGameEndTime;

    AKvAbstractGameInfo() {}
};

class AKvMissionObjectiveMgr;

class AKvGameInfo : public AKvAbstractGameInfo
{
    DECLARE_ENGINE_CLASS(AKvGameInfo, AKvAbstractGameInfo, CLASS_Config, KvGame)
public:
    // Least form: what the mission texts and the game manager read (the
    // game type is AGameInfo's). The difficulty is an EMissionDifficulty.
    BYTE m_eDifficulty;
    AKvMissionObjectiveMgr* m_pMissionObjectiveMgr;
    AKvGameInfo() {}
};

class AKvMultiPlayerGameInfo : public AKvGameInfo
{
    DECLARE_ENGINE_CLASS(AKvMultiPlayerGameInfo, AKvGameInfo, CLASS_Config, KvGame)
public:
    AKvMultiPlayerGameInfo() {}
};

class AKvAbstractExtractionZone : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvAbstractExtractionZone, ANavigationPoint, 0, KvAbstract)
public:
    AKvAbstractExtractionZone() {}
};

class AKvAbstractInsertionZone : public APlayerStart
{
    DECLARE_ENGINE_CLASS(AKvAbstractInsertionZone, APlayerStart, 0, KvAbstract)
public:
    AKvAbstractInsertionZone() {}
};

// The mission's objectives. Least form: the mission's status, and its
// script events naming the current objective and the reason of a failure.
class AKvMissionObjectiveMgr : public AActor
{
    DECLARE_ENGINE_CLASS(AKvMissionObjectiveMgr, AActor, 0, KvAbstract)
public:
    enum { MISSION_Accomplished = 1 };

    BYTE m_eMissionStatus;

    AKvMissionObjectiveMgr() {}
    // The current objective's text.
    FString eventGetCurrentObjectiveDesc();
    // The localisation key (section "Game" of "KvMissionObjectives") of the
    // reason the mission failed; empty for none.
    FString eventGetDescriptionFailure();
};

class UKvMObjWaitForEvent : public UKvMissionObjectiveBase
{
    DECLARE_ENGINE_CLASS(UKvMObjWaitForEvent, UKvMissionObjectiveBase, 0, KvGame)
public:
    UKvMObjWaitForEvent() {}
};

class AKvHostageMgr : public AKvAbstractHostageMgr
{
    DECLARE_ENGINE_CLASS(AKvHostageMgr, AKvAbstractHostageMgr, 0, KvEngine)
public:
    AKvHostageMgr() {}
};

class UKvAbstractNoiseMgr : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAbstractNoiseMgr, UObject, 0, KvAbstract)
public:
    UKvAbstractNoiseMgr() {}
};

class UKvNoiseMgr : public UKvAbstractNoiseMgr
{
    DECLARE_ENGINE_CLASS(UKvNoiseMgr, UKvAbstractNoiseMgr, CLASS_Config, KvGame)
public:
    UKvNoiseMgr() {}
};
