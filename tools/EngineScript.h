// The engine package's script classes, written in parts by what each part
// writes (EngineCoreScript.cpp: the core's classes; EngineActorScript.cpp:
// the actor; EngineLevelScript.cpp: the level and game infos;
// EngineControllerScript.cpp: the controllers; EngineInteractionScript.cpp:
// the interactions; EngineEffectScript.cpp: particles, materials and
// atlases; EngineWorldScript.cpp: terrain, ocean, projectors, lights,
// notifies, static meshes and navigation; EngineSampleScript.cpp: the
// mission description, the sound sample, soft bodies and the test classes).
// Private to tools/: what the parts share.
#pragma once

#include <vector>

#include "core/XnPackage.h"
#include "tools/EnginePackage.h"
#include "tools/ScriptClassWriter.h"

class AActor;

namespace EngineScript
{
using T = FScriptType;
using P = FScriptParm;

// Native numbers the script bodies call.
constexpr INT NativeSpawn = 278;
constexpr INT NativeAllActors = 304;
constexpr INT NativeNotEqualObject = 119, NativeEqualObject = 114;
constexpr INT NativeGotoState = 113;
constexpr INT NativeEqualInts = 154;
constexpr INT NativeNotEqualInts = 155, NativeLessEqualInts = 152, NativeSubtractInts = 147;
constexpr INT NativeMoveTo = 500, NativeMoveToward = 502;
constexpr INT NativeUpdateMoverPath = 2230;
constexpr INT NativePlaySound = 264;
constexpr INT NativeAddSoundBank = 2716, NativeIsPlayingSound = 2703;
constexpr INT NativeAddController = 529;
constexpr INT NativeRemoveController = 530;
constexpr INT NativeConcat = 112;
constexpr INT NativeComplementEqualStr = 124;
constexpr INT NativeInStr = 126;
constexpr INT NativeLeft = 128;
constexpr INT NativeLessInt = 150;
constexpr INT NativeAddInts = 146;
constexpr INT NativeLoadConfig = 1010;
constexpr INT NativeGetMissionDescription = 1302;
constexpr INT NativeGetGameManager = 2632;
constexpr INT NativeItoa = 1227;
constexpr INT NativeScaleVector = 213, NativeAddVectors = 215, NativeAddRotators = 316;
constexpr INT NativeVectorSize = 225;
constexpr INT NativeSubtractVectors = 216, NativeDotVectors = 219, NativeCrossVectors = 220;
constexpr INT NativeGreaterFloats = 177, NativeXorBools = 131;
constexpr INT NativeMultiplyFloats = 171, NativeAddFloats = 174, NativeSubtractFloats = 175;
constexpr INT NativePawnPossessedBy = 1882;

struct FCoreScript
{
    UStruct* Vector;
    UStruct* Rotator;
    UStruct* Color;
    UFunction* DynamicLoadObject;
};

// Declares events, either as empty script bodies or as natives bound by name.
struct FEvents
{
    FScriptClassWriter& W;
    UBOOL bNative;
    void operator()(const char* Name, const std::vector<FScriptParm>& Parms = {}) const
    {
        W.Function(Name, Parms, nullptr, bNative ? (DWORD)FUNC_Native : 0u);
    }
};

FCoreScript WriteCore();
void WriteActor(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteLevelInfo(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteGameInfo(const FEnginePackageOptions& Options);
void WriteControllers(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteInteractions(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteMissionDescription(const FEnginePackageOptions& Options);
void WriteEffects(const FCoreScript& Core);
void WriteMaterials(const FCoreScript& Core);
void WriteTextureAtlases();
void WriteNotifies(const FCoreScript& Core);
void WriteStaticMesh();
void WriteReachSpec();
void WriteNavigation(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteTerrainInfo(const FCoreScript& Core);
void WriteOceanInfo(const FCoreScript& Core);
void WriteProjectors(const FCoreScript& Core);
void WriteLights(const FCoreScript& Core);
void WriteSoundSample();
void WriteSoftBodies(const FCoreScript& Core, const FEnginePackageOptions& Options);
void WriteSampleProjector();
void WriteTestClasses();
// The actor script's defaults on a native actor class's defaults (the native
// default objects were made before it set them).
void ActorDefaults(AActor& Defaults);
} // namespace EngineScript
