// A test actor class with script states and functions made at run time,
// the recorders its native functions bind to through the test lookup slot,
// and a model with fixed leaves and zone masks.
#pragma once

#include <string>
#include <vector>

#include "mesh/XnMeshInstance.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"

class AWorldTestActor : public AActor
{
    DECLARE_ENGINE_CLASS(AWorldTestActor, AActor, 0, WorldTest)
public:
    AWorldTestActor() {}
};

// Natives of the test scripts (numbers above the engine's).
enum
{
    WORLD_NATIVE_GOTOSTATE = 4010, // counts the call, then GotoState(name)
    WORLD_NATIVE_POLL = 4011,      // counts the poll, then ends the wait
};
extern INT GGotoStateCalls;
extern INT GPollCalls;

// The calls the test recorders saw: "function(channel)".
extern std::vector<std::string> GRecordedEvents;

// A native function of the test class, bound by name: slot 25 answers any
// "intAWorldTestActorexec..." with a recorder of the call.
UFunction* NewRecordedEvent(const char* Name, BYTE ParmCount = 0);

// A state of the test class whose code is Code, entered at its label
// "Begin"; Flags are its state flags.
UState* NewActorState(const char* Name, const FScriptAssembler& Code, DWORD Flags = 0);

// A level info ready for play, and an actor of the test class in it.
ALevelInfo* NewLevelInfo(UBOOL bBegunPlay);
AWorldTestActor* NewTestActor(ALevelInfo* Level);

void RegisterWorldTestNatives();

// Goes to the state and to its label "Begin", as script's GotoState does.
INT EnterState(UObject* Object, FName State);

// A two-bone mesh ("Root", "Arm" at (0, 0, 10)) whose default animation
// holds "Walk" (20 frames at 30, one key per bone).
class USkeletalMesh;
USkeletalMesh* NewAnimatedMesh();

// A mesh whose instance is fixed and whose box is the unit cube.
class UTestMesh : public UMesh
{
    DECLARE_ENGINE_CLASS(UTestMesh, UMesh, 0, WorldTest)
public:
    UMeshInstance* Instance;
    UTestMesh() {}
    UMeshInstance* MeshGetInstance(const AActor*) override { return Instance; }
    FBox GetRenderBoundingBox(const AActor*) override { return FBox(FVector(-1, -1, -1), FVector(1, 1, 1)); }
};
