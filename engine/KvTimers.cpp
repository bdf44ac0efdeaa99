/*
 * Builds the global timer set and manages its heap-held extras. Construction fills the fixed slots
 * from a constant table and allocates nothing, so ExtraTimers stays null until Init runs; running
 * Init again replaces the map. Init and the destructor share FreeExtraTimers, since the set owns
 * both the map and the timers in it.
 */
#include "engine/KvTimers.h"

#include "core/XnMem.h"

stProfileStats stKvProfStats;

namespace
{
// The fixed timers in slot order: label and category.
const struct
{
    const char* Label;
    INT Category;
} GKvTimerTable[KVPROF_COUNT] = {
    {"DynamicLightProjector", 0},
    {"RenderShadowBuffer", 0},
    {"RenderShadowBufferActors", 0},
    {"RenderShadowBufferBSP", 0},
    {"AdditivePass", 0},
    {"AdditivePassActors", 0},
    {"AdditivePassBSP", 0},
    {"Add/Remove from hash", 3},
    {"BoxLeaves", 3},
    {"LightingLineCheck", 0},
    {"AttachProjector", 0},
    {"  AttachProjectorCalcMatrix", 0},
    {"  AttachProjectorMalloc", 0},
    {"  AttachProjectorTerrain", 0},
    {"  AttachProjectorBSP", 0},
    {"  AttachProjectorStaticMesh", 0},
    {"FullScreenEffects", 0},
    {"CompiledMaterials", 0},
    {"CompiledMaterialsBuild", 0},
    {"SetupCortonas", 0},
    {"DrawCortonas", 0},
    {"SkyboxDraw", 0},
    {"HUD draw", 0},
    {"First person gun draw", 0},
    {"OvixAudio", 4},
    {"Ambient Sound", 4},
    {"PlaySound", 4},
    {"  SendRequestSound", 4},
    {"  GetEventPointer", 4},
    {"StopSound", 4},
    {"AudioSubSystem", 4},
    {"PathReachable", 5},
    {"ReplicateActors", 3},
    {"  ReplicatePawns", 3},
    {"AIHearCheck", 3},
    {"GetKey", 3},
    {"AActor::Tick", 6},
    {"  AActor::ProcessState", 6},
    {"  AActor::eventTick", 6},
    {"  AActor::UpdateTimers", 6},
    {"  AActor::UpdateAnimation", 6},
    {"  APawn::TickSpecial", 6},
    {"    APawn::UpdateMovementAnimation", 6},
    {"    APawn::WeaponFarMoveActor", 6},
    {"  AActor::performPhysics", 6},
    {"  AMover::performPhysics", 6},
    {"  APawn::performPhysics", 6},
    {"  AKvPawn::performPhysics", 6},
    {"  AKvPawn::startNewPhysics", 6},
    {"AController::Tick", 6},
    {"APlayerController::Tick", 6},
    {"  APlayerController::eventTick", 6},
    {"TickProbe3", 6},
    {"TickProbe4", 6},
    {"Karma physics", 1},
};
} // namespace

stProfileStats::stProfileStats() : Lead(0), ExtraTimers(nullptr)
{
    appMemset(Timers, 0, (INT)sizeof(Timers));
    // Row i fills slot i, so the table must keep the order of EKvProfTimer: KVPROF_BoxLeaves is 8
    // and finds "BoxLeaves" in the ninth row.
    for (INT i = 0; i < KVPROF_COUNT; i++)
    {
        stProfileStatsTimer& Timer = Timers[i];
        Timer.Category = GKvTimerTable[i].Category;
        appStrncpy(Timer.Name, GKvTimerTable[i].Label, sizeof(Timer.Name));
        Timer.Enabled[0] = Timer.Enabled[1] = 1;
    }
}

stProfileStats::~stProfileStats()
{
    // At exit the heap may already be gone, and every block with it.
    if (appIsMallocInstalled())
        FreeExtraTimers();
}

void stProfileStats::FreeExtraTimers()
{
    if (!ExtraTimers)
        return;
    // The map holds plain pointers, so deleting it alone would leak the timers.
    for (auto& Pair : ExtraTimers->PairList)
        delete Pair.Value;
    delete ExtraTimers;
    // Init and the destructor both come here; null tells the next call that nothing is left to
    // free.
    ExtraTimers = nullptr;
}

void stProfileStats::Init()
{
    // Frees the previous level's map first; on the first call the pointer is null and nothing
    // happens.
    FreeExtraTimers();
    ExtraTimers = new TMap<INT, stUnknownTimer*>;
}
