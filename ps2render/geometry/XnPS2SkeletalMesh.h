// Skeletal meshes on VU1. At load the first model's faces are cut into
// skinned patches of at most 16 triangles, 32 wedges and 6 bones (each
// section's patches in its SectionData, their count in its PS2PatchCount),
// and the mesh gets its PS2 chain (PrecacheData), which loads before each
// patch the bone matrices it needs into VU1's matrix cache; every instance
// draws through its own relocated copy of the chain (InstanceVU1Data) with
// its own bone matrices.
//
// A skinned patch (B bones, N wedges, C corners, A = C rounded up to 8):
//   qword 0   ret tag; FLUSHA; UNPACK V4-32 NUM 7 to TOPS+0
//   1-2       header words 2, 7 (the matrix cache: four qwords a bone),
//             7 + 4B (the records), 7 + 4B + 5N (the strip entries), that +
//             A, 91; sizes N, ceil(N / 2), ceil(N / 2), N, 5 commands, 0
//             registers, N, A
//   3-7       (10, 0, N, 5) skin, (2, 0, N, 5) transform, (4, 0, N, 5)
//             colour, (12, 0, C | 0x8000, 5) strip, end
//   then      records of five qwords from 7 + 4B: positions (x, y, z, 0);
//             normal bytes (x, y, z, 0) and matrix-address bytes (per
//             influence 7 + 4 x its bone's cache slot, 0 none) as 8 bytes a
//             wedge (V4-8 NUM 2N, STCYCL 2 5); weights (four floats) as the
//             colour block; UVs; the strip entries (339 + 3 x slot, bit 15
//             on all corners but every third: independent triangles)
//   last      NOP, MSCNT
//
// The PS2 chain (offsets from its start):
//   words 0-S  T, the matrix area (4 x (S + 1) rounded up to 16), then each
//              section's chain
//   T          the bones' matrices, 64 bytes each (rows (X.x, Y.x, Z.x, 0),
//              (X.y, Y.y, Z.y, 0), (X.z, Y.z, Z.z, 0), (origin, 1)): the
//              live half, then the staging half
//   sections   per patch a ref of each bone new to its cache (QWC 4 from T +
//              64 x bone; NOP; UNPACK V4-32 NUM 4 to TOPS + 7 + 4 x slot)
//              and a call of the patch; a ret after each section's last
// An instance's copy has its base added to words 0-S and to every ref.
#pragma once

#include "core/XnArray.h"
#include "core/XnCoords.h"

class USkeletalMesh;
class USkeletalMeshInstance;
struct FBspSurf;
struct FMeshFace;
struct FVU1QWdata;

// Debug switch of the device's console commands: no skeletal mesh is drawn.
extern INT HideSkeletalMesh;
// Non-zero while the device draws only glow and reflections: skeletal meshes
// draw nothing.
extern INT gGlowReflectOnlyMode;

// A patch being filled: its bones, wedges (-1 where empty) and the wedge
// slot of each corner.
struct UsedPatchData
{
    enum { MAX_BONES = 64, MAX_WEDGES = 32, MAX_CORNERS = 48 };
    INT Bones[MAX_BONES];
    INT Wedges[MAX_WEDGES];
    INT Corners[MAX_CORNERS];
    INT NumBones = 0, NumWedges = 0, NumCorners = 0;

    UsedPatchData();
};

// Rebuilds the first model's influences, wedges, faces (one a three
// indices of its index array, material 0) and points from its skinning
// stream: a new vertex (its first word's top bits + 1 influences of weight
// (word & 0x0FFFFFFF) x 2^-28, or 1.0 alone, on bone word & 0xFFF; bit 31
// keeps its point for reuse) takes the next skin point; a repeated vertex
// (top bits 0xF) the point of reuse entry (word & 0x0FFFFFFF) / 6. The bone
// fields end divided by 8, the unit the stream's writer stores them in.
// Answers 0 (one warning naming the mesh, the arrays left empty) when the
// stream ends before its end word, names a reuse entry or a skin point that
// does not exist or a bone not below the mesh's bone count (nor 255), or
// when a face or a section names a wedge or face that does not exist.
UBOOL TestSkeletalMesh(USkeletalMesh& Mesh);
// Builds the skinned patches of every section of the first model and the
// mesh's PS2 chain, then drops the models' and the mesh's geometry on the
// main processor (influences, wedges, faces, points, skin points, index
// buffers, skinned vertices, extra indices; the raw points, wedges, faces
// and influences). A point keeps its first four influences; a face whose
// points reach seven bones is left out. A mesh whose stream is refused gets
// no chain (and keeps its geometry).
void PreCachePS2SkeletalMesh(USkeletalMesh& Mesh);
// Adds Face to the patch when its wedges and their points' bones fit: the
// patch stops short of 7 bones, 33 wedges and 49 corners. PointBones: four
// bone numbers a point (255 none).
UBOOL IsFaceUsable(USkeletalMesh& Mesh, FMeshFace& Face, UsedPatchData& Patch, TArray<BYTE>& PointBones);
// The cache slot of Bone among the first CacheSize of Cache (-1 empty): a
// bone new to it takes the first empty slot and writes the ref of its
// matrix (from MatrixBase + 64 x Bone) at Out, which moves on a qword. Bone
// 255, a size below 1 or a full cache give slot 0.
INT FindMatrixCacheIndex(INT* Cache, INT Bone, INT CacheSize, FVU1QWdata*& Out, INT MatrixBase);
// Gives the instance its copy of the mesh's chain, relocated to where it
// lies, and empties its main-processor skinning caches (skinned vertices,
// normals and bone positions shown). None while the mesh has no chain.
void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance);

// The staging half of the instance's bone matrices: each frame as four rows,
// as many as the mesh has bones; the instance joins the device's list of
// instances skinned this frame. Nothing when the instance has no chain
// relocated where it lies now (none built, or a copy made elsewhere).
void StageBoneMatrices(USkeletalMeshInstance* Instance, const TArray<FCoords>& BoneFrames);
// Copies the instance's staging half over its live half (done for the
// listed instances when a frame is presented).
void CopyStagedBoneMatrices(USkeletalMeshInstance* Instance);
// Takes a destroyed instance off the device's list.
void PSX2Render_ForgetSkeletalInstance(USkeletalMeshInstance* Instance);

// Skins and draws one section of the first model with the bone frames, the
// current material and transform (FPSX2RenderInterface::RenderSkeletalMesh).
void PSX2Render_RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames,
                                   INT Pass);
