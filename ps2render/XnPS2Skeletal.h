// What skeletal meshes ask of the render device.
#pragma once

class USkeletalMesh;

// Compiles the mesh's LOD models into packet data appended to its
// PrecacheData, reading no lazy array. Until the device builds packets it
// records the call and appends a summary: the model count, then per model
// its section count and stream vertex count (32-bit words each).
void PreCachePS2SkeletalMesh(USkeletalMesh& Mesh);
