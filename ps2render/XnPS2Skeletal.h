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

// Builds the instance's InstanceVU1Data: its own copy of the mesh's chain,
// relocated to where it lies. Word 0 addresses the bone-matrix area (the
// live half, then the staging half, 64 bytes per bone of the mesh), words 1
// to S each section's chain; the area starts at 4 x (S + 1) rounded up to
// 16. Until the device builds patches, each section's chain is only its
// return qword (the call is recorded).
void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance);

// The staging half of the instance's bone matrices: each frame as four rows
// (X.x, Y.x, Z.x, 0), (X.y, Y.y, Z.y, 0), (X.z, Y.z, Z.z, 0), (origin, 1),
// as many as the mesh has bones; the instance joins the device's list of
// instances skinned this frame. Nothing when the instance has no chain
// relocated where it lies now (none built, or a copy made elsewhere).
void StageBoneMatrices(USkeletalMeshInstance* Instance, const TArray<FCoords>& BoneFrames);
// Copies the instance's staging half over its live half (done for the
// listed instances when a frame is presented).
void CopyStagedBoneMatrices(USkeletalMeshInstance* Instance);
// Takes a destroyed instance off the device's list.
void PSX2Render_ForgetSkeletalInstance(USkeletalMeshInstance* Instance);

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
// Every skeletal draw of the frame being built, in order (least form until
// VU1 skinning lands); emptied when the device locks the next frame.
extern TArray<FSkeletalDraw> GSkeletalDraws;

// Skins and draws one section of model LodIndex with the bone frames, the
// current material and transform.
void PSX2Render_RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames,
                                   INT Pass);
