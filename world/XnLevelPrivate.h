// Helpers shared by the level's actor files: script events sent by native
// code, their names, and the level's audio subsystem.
#pragma once

#include "engine/XnEngine.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnLevel.h"

// Sends Receiver the script event Name with one object parameter (or none:
// the function then reads zeroes). Probe events follow the receiver's mask.
inline void SendEvent(UObject* Receiver, FName Name, UObject* Param = nullptr)
{
    struct
    {
        UObject* Param;
    } Parms{Param};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}

// The event names native code sends, made once.
struct FLevelEventNames
{
    FName ZoneChange{"ZoneChange"};
    FName ActorEntered{"ActorEntered"};
    FName ActorLeaving{"ActorLeaving"};
    FName PhysicsVolumeChange{"PhysicsVolumeChange"};
    FName ActorEnteredVolume{"ActorEnteredVolume"};
    FName ActorLeavingVolume{"ActorLeavingVolume"};
    FName PawnEnteredVolume{"PawnEnteredVolume"};
    FName PawnLeavingVolume{"PawnLeavingVolume"};
    FName LostChild{"LostChild"};
    FName GainedChild{"GainedChild"};
    FName UnTouch{"UnTouch"};
    FName Attach{"Attach"};
    FName Detach{"Detach"};
    FName BaseChange{"BaseChange"};
    FName PreBeginPlay{"PreBeginPlay"};
    FName BeginPlay{"BeginPlay"};
    FName PostBeginPlay{"PostBeginPlay"};
    FName SaveAndResetData{"SaveAndResetData"};
    FName PostNetBeginPlay{"PostNetBeginPlay"};
    FName SetInitialState{"SetInitialState"};
    FName EndState{"EndState"};
    FName Destroyed{"Destroyed"};
};
inline const FLevelEventNames& Events()
{
    static const FLevelEventNames Names;
    return Names;
}

inline UAudioSubsystem* LevelAudio(ULevel* Level)
{
    return Level && Level->Engine ? Cast<UAudioSubsystem>(Level->Engine->Audio) : nullptr;
}
