// What skeletal meshes ask of the render device.
#pragma once

#include "core/XnArray.h"
#include "core/XnCoords.h"

class USkeletalMesh;
class USkeletalMeshInstance;
struct FBspSurf;

// Compiles the mesh's LOD models into packet data appended to its
// PrecacheData, reading no lazy array. Until the device builds packets it
// records the call and appends a summary: the model count, then per model
// its section count and stream vertex count (32-bit words each).
void PreCachePS2SkeletalMesh(USkeletalMesh& Mesh);

// Non-zero while the device draws only glow and reflections: skeletal meshes
// draw nothing.
extern INT gGlowReflectOnlyMode;

// Builds the instance's InstanceVU1Data. Until the device builds packets it
// records the call and stores a summary: the model count and the bone count.
void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance);

// A skeletal section as the device was asked to draw it: the instance, the
// section of model LodIndex, how many bone frames came with it, the pass (0
// the draw, 1 a projector), the cold-actor byte at the time and, for a
// reflection, the surface and its height.
struct FSkeletalDraw
{
    USkeletalMeshInstance* Instance;
    INT Section;
    INT LodIndex;
    INT FrameCount;
    INT Pass;
    INT bCold;
    FBspSurf* ReflectSurf;
    FLOAT ReflectHeight;
};
// Every skeletal draw, in order (least form until VU1 skinning lands);
// whoever reads it empties it.
extern TArray<FSkeletalDraw> GSkeletalDraws;

// Skins and draws one section of model LodIndex with the bone frames, the
// current material and transform.
void PSX2Render_RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames,
                                   INT Pass);
