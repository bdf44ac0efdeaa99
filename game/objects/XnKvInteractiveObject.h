// Interactive objects (doors, breakable and sounding objects) and the door
// nodes beside a door. Least forms until their code lands: the fields the
// audio bridge reads (damage-state sounds, the door's sound, the ambience
// candidate).
#pragma once

#include "world/XnEngineClasses.h"

class USound;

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

class AKvIActionObject : public AKvInteractiveObject
{
    DECLARE_ENGINE_CLASS(AKvIActionObject, AKvInteractiveObject, 0, KvEngine)
public:
    AKvIActionObject() {}
};

class AKvIOObject : public AKvIActionObject
{
    DECLARE_ENGINE_CLASS(AKvIOObject, AKvIActionObject, 0, KvEngine)
public:
    // Carries ambience: the audio subsystem lists it at a map load.
    DWORD bAmbienceCandidate : 1;
    AKvIOObject() {}
};

class AKvIORotatingDoor : public AKvIActionObject
{
    DECLARE_ENGINE_CLASS(AKvIORotatingDoor, AKvIActionObject, 0, KvEngine)
public:
    USound* DoorSound;
    AKvIORotatingDoor() {}
};

// A sounding object: the class alone lists it with the ambient sounds.
class AKvIOSound : public AActor
{
    DECLARE_ENGINE_CLASS(AKvIOSound, AActor, 0, KvEngine)
public:
    AKvIOSound() {}
};

class AKvDoor : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvDoor, ANavigationPoint, 0, KvEngine)
public:
    // The room's layout behind the node, the node on the door's other side
    // and the door itself.
    BYTE m_eRoomLayout;
    AKvDoor* m_CorrespondingDoor;
    AKvIORotatingDoor* m_RotatingDoor;
    AKvDoor() {}
};
