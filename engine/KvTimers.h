// The named profiling timers that the engine's hot paths bracket with start
// and stop. They measure no time here: start does nothing and stop counts
// how often the timed section ran.
#pragma once

#include "core/XnMap.h"

// One named timer.
class stProfileStatsTimer
{
public:
    // The timer's group (rendering 0, Karma 1, collision and queries 3,
    // sound 4, reachability 5, ticks and physics 6).
    INT Category;
    // The label; leading blanks show its nesting under the timer above it.
    char Name[64];
    // Timing fields, unused in this build.
    BYTE Time[8];
    BYTE History[128];
    BYTE bRunning;
    // stop calls since construction.
    INT StopCount;
    INT Enabled[2];

    void start() {}
    void stop() { StopCount++; }
};

// Brackets a scope with a timer's start and stop.
class FKvTimerScope
{
public:
    explicit FKvTimerScope(stProfileStatsTimer& InTimer) : Timer(InTimer) { Timer.start(); }
    ~FKvTimerScope() { Timer.stop(); }
    FKvTimerScope(const FKvTimerScope&) = delete;
    FKvTimerScope& operator=(const FKvTimerScope&) = delete;

private:
    stProfileStatsTimer& Timer;
};

// A timer without a fixed slot, kept in the set's map by its identifier.
struct stUnknownTimer : stProfileStatsTimer
{
};

// The slots that code brackets (the rest are listed in the constructor).
enum EKvProfTimer
{
    KVPROF_DynamicLightProjector = 0,
    KVPROF_RenderShadowBuffer = 1,
    KVPROF_RenderShadowBufferActors = 2,
    KVPROF_RenderShadowBufferBSP = 3,
    KVPROF_AdditivePass = 4,
    KVPROF_AdditivePassActors = 5,
    KVPROF_AdditivePassBSP = 6,
    KVPROF_BoxLeaves = 8,
    KVPROF_LightingLineCheck = 9,
    KVPROF_AttachProjector = 10,
    KVPROF_AttachProjectorCalcMatrix = 11,
    KVPROF_AttachProjectorMalloc = 12,
    KVPROF_AttachProjectorTerrain = 13,
    KVPROF_AttachProjectorBSP = 14,
    KVPROF_AttachProjectorStaticMesh = 15,
    KVPROF_FullScreenEffects = 16,
    KVPROF_SetupCoronas = 19,
    KVPROF_DrawCoronas = 20,
    KVPROF_SkyboxDraw = 21,
    KVPROF_HUDDraw = 22,
    KVPROF_FirstPersonGunDraw = 23,
    KVPROF_AmbientSound = 25,
    KVPROF_PlaySound = 26,
    KVPROF_SendRequestSound = 27,
    KVPROF_GetEventPointer = 28,
    KVPROF_StopSound = 29,
    KVPROF_AudioSubSystem = 30,
    KVPROF_PathReachable = 31,
    KVPROF_AIHearCheck = 34,
    KVPROF_GetKey = 35,
    KVPROF_ActorTick = 36,
    KVPROF_ActorProcessState = 37,
    KVPROF_ActorEventTick = 38,
    KVPROF_ActorUpdateTimers = 39,
    KVPROF_ActorUpdateAnimation = 40,
    KVPROF_PawnTickSpecial = 41,
    KVPROF_PawnUpdateMovementAnimation = 42,
    KVPROF_PawnWeaponFarMoveActor = 43,
    KVPROF_ActorPhysics = 44,
    KVPROF_MoverPhysics = 45,
    KVPROF_PawnPhysics = 46,
    KVPROF_KvPawnPhysics = 47,
    KVPROF_KvPawnStartNewPhysics = 48,
    KVPROF_ControllerTick = 49,
    KVPROF_PlayerControllerTick = 50,
    KVPROF_PlayerControllerEventTick = 51,
    KVPROF_TickProbe4 = 53,
    KVPROF_COUNT = 55,
};

// The set: a lead word, the fixed timers in slot order and the timers
// without a slot.
class stProfileStats
{
public:
    INT Lead;
    stProfileStatsTimer Timers[KVPROF_COUNT];
    TMap<INT, stUnknownTimer*>* ExtraTimers;

    // Every record cleared, then the labels, categories and enable words.
    stProfileStats();
    ~stProfileStats();
    stProfileStats(const stProfileStats&) = delete;
    stProfileStats& operator=(const stProfileStats&) = delete;

    // Once per map load: the timers without a slot start again from an
    // empty map; the fixed timers keep their counts.
    void Init();

    stProfileStatsTimer& operator[](EKvProfTimer Slot) { return Timers[Slot]; }

private:
    void FreeExtraTimers();
};

extern stProfileStats stKvProfStats;
