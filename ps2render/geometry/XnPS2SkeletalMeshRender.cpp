// Drawing skeletal sections on VU1: the staged bone matrices, the
// static-mesh environment block filled for skinned patches, and the
// instance's chain entry for the section.
#include <cstring>

#include "console/Addr32.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"

INT HideSkeletalMesh = 0;
INT gGlowReflectOnlyMode = 0;

namespace
{
constexpr INT BONE_BYTES = 64;

// The live half of the instance's bone matrices and their count, when its
// chain was relocated where it lies (word 0 is the address of a 16-aligned
// area holding both halves inside the copy); else null.
BYTE* LiveBoneMatrices(USkeletalMeshInstance* Instance, INT& Count)
{
    USkeletalMesh* Mesh = Instance ? Instance->SkelMesh() : nullptr;
    Count = Mesh ? Mesh->RefBones.Num() : 0;
    if (!Count || Instance->InstanceVU1Data.Num() < 4)
        return nullptr;
    BYTE* Chain = Instance->InstanceVU1Data.GetTypedData();
    DWORD Live;
    std::memcpy(&Live, Chain, 4);
    const DWORD Offset = Live - PtrToAddr32(Chain);
    if (Offset < 4 || (Offset & 15) ||
        (SQWORD)Offset + 2 * (SQWORD)Count * BONE_BYTES > Instance->InstanceVU1Data.Num())
        return nullptr;
    return Chain + Offset;
}

// The instance copy's chain of Section, or null when it has none.
void* SectionChain(USkeletalMeshInstance* Instance, INT Section)
{
    INT Bones;
    BYTE* Live = LiveBoneMatrices(Instance, Bones);
    const USkeletalMesh* Mesh = Instance ? Instance->SkelMesh() : nullptr;
    if (!Live || !Mesh->LodModels.Num() || Section < 0 || Section >= Mesh->LodModels(0).SmoothSections.Num() ||
        4 * (Section + 2) > Live - Instance->InstanceVU1Data.GetTypedData())
        return nullptr;
    DWORD Entry;
    std::memcpy(&Entry, Instance->InstanceVU1Data.GetTypedData() + 4 * (Section + 1), 4);
    return Addr32ToPtr<BYTE>(Entry);
}
} // namespace

void StageBoneMatrices(USkeletalMeshInstance* Instance, const TArray<FCoords>& BoneFrames)
{
    INT Count;
    BYTE* Live = LiveBoneMatrices(Instance, Count);
    if (!Live || !PSX2RenderInterface)
        return;
    BYTE* Staging = Live + Count * BONE_BYTES;
    for (INT b = 0; b < Count && b < BoneFrames.Num(); b++)
    {
        const FCoords& C = BoneFrames(b);
        const FLOAT Rows[16] = {C.XAxis.X, C.YAxis.X, C.ZAxis.X, 0.0f, C.XAxis.Y, C.YAxis.Y, C.ZAxis.Y, 0.0f,
                                C.XAxis.Z, C.YAxis.Z, C.ZAxis.Z, 0.0f, C.Origin.X, C.Origin.Y, C.Origin.Z, 1.0f};
        std::memcpy(Staging + b * BONE_BYTES, Rows, BONE_BYTES);
    }
    PSX2RenderInterface->SkeletalInstances.AddItem(Instance);
}

void CopyStagedBoneMatrices(USkeletalMeshInstance* Instance)
{
    INT Count;
    if (BYTE* Live = LiveBoneMatrices(Instance, Count))
        std::memcpy(Live, Live + Count * BONE_BYTES, (size_t)Count * BONE_BYTES);
}

void PSX2Render_ForgetSkeletalInstance(USkeletalMeshInstance* Instance)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->SkeletalInstances.RemoveItem(Instance);
}

void PSX2Render_RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames, INT Pass)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->RenderSkeletalMesh(Instance, Section, BoneFrames, Pass);
}

namespace
{
// The draw of both forms: LocalToWorld the matrix the patches' skinned
// positions go through (the mirrored one for a reflection).
void DrawSkinned(FPSX2RenderInterface& RI, USkeletalMeshInstance* Instance, INT Section,
                 const TArray<FCoords>& BoneFrames, INT ProjectorPass, const FMatrix& LocalToWorld)
{
    if (HideSkeletalMesh)
        return;
    void* Chain = SectionChain(Instance, Section);
    if (!Chain)
        return;
    if (RI.bHeatVision && !RI.bColdActor)
        RI.SetMaterial(RI.bWeaponPass ? RI.HandHeatTexture : RI.ActorHeatTexture, nullptr, nullptr);
    else if (RI.bShadowTargetActive)
        RI.SetMaterial(RI.ShadowCasterTexture ? RI.ShadowCasterTexture : RI.PureBlackTexture, nullptr, nullptr);

    BYTE* const Env = VU1StaticMeshEnv;
    SetEnvDoubleBuffer(Env, VU1_SKINNED_BUFFER_OFFSET, VU1_SKINNED_BUFFER_BASE);
    RI.UpdateVU1StaticMeshEnv(VU1StaticMeshEnv, !RI.bHeatVision, RI.ViewportChanged[VIEWPORT_CHANGED_STATIC_MESH],
                              1.2f);
    if (RI.bNightVision)
        for (INT c = 0; c < 3; c++)
            SetEnvFloat(Env, ENV_AMBIENT + 4 * c, GetEnvFloat(Env, ENV_AMBIENT + 4 * c) + 32.0f);
    if (RI.bHeatVision && RI.bColdActor)
    {
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 12, 0.0f);
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 8, 0.7f * (RI.HeatIntensity - 16) / 239.0f);
    }
    else if (RI.bHeatVision)
        SetEnvFloat(Env, ENV_HEAT_DISTANCE, 0.0f);
    // One colour for every vertex.
    SetEnvFloat(Env, ENV_INSTANCE_COLOUR, 0.0f);
    SetEnvFloat(Env, ENV_CONSTANT_COLOUR, 128.0f);
    SetTextureRegs(SavedTextureInfo[0], SMMip, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    // The block is shared with static meshes: texturing as these registers
    // say.
    SetEnvTextured(Env, SetsTexture(SavedTextureInfo[0]));
    PutMatrix(Env + ENV_LOCAL_TO_CAMERA, LocalToWorld * SavedWorldToCamera);
    if (ProjectorPass)
        PutMatrix(Env + ENV_TEXTURE_MATRIX, LocalToWorld * SavedTextureMatrix);
    SetEnvInt(Env, ENV_PASS, ProjectorPass);
    SetEnvInt(Env, ENV_CLIP_SWITCH, 0);
    SetEnvFloat(Env, ENV_TEXTURE_SCALE, RI.UScale * RI.ProjectionScale);
    SetEnvFloat(Env, ENV_TEXTURE_SCALE + 4, RI.VScale * RI.ProjectionScale);

    StageBoneMatrices(Instance, BoneFrames);
    const INT Passes = SavedEnvMap ? 2 : 1;
    for (INT Pass = 0; Pass < Passes; Pass++)
    {
        EnvMapPass = Pass;
        if (Pass == 1)
            RI.SetEnvMap(VU1StaticMeshEnv);
        if (!DmaHalfEmpty())
            FlushDMA(1, 0);
        FDeferredRenderer& R = CurrentDeferredRenderer();
        R.AddUniqueData(VU1StaticMeshEnv, VU1_STATIC_MESH_ENV_BYTES, 0);
        R.AddStaticData(Chain);
    }
    EnvMapPass = -1;
}
} // namespace

void FPSX2RenderInterface::RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames,
                                              INT Pass)
{
    DrawSkinned(*this, Instance, Section, BoneFrames, Pass, SavedLocalToWorld);
}

void FPSX2RenderInterface::RenderSkeletalMeshReflect(USkeletalMeshInstance* Instance, INT Section,
                                                     TArray<FCoords>& BoneFrames, INT Pass, FBspSurf*, FLOAT Height)
{
    // Mirrored in the floor: the local Z axis turned over, the origin as far
    // below the floor as it stands above.
    FMatrix Mirrored = SavedLocalToWorld;
    for (INT j = 0; j < 3; j++)
        Mirrored.M[2][j] = -Mirrored.M[2][j];
    Mirrored.M[3][2] = 2.0f * Height - Mirrored.M[3][2];
    DrawSkinned(*this, Instance, Section, BoneFrames, Pass, Mirrored);
}
