/*
 * Builds the memory block through which a skeletal mesh instance passes its bone matrices, and
 * records the draws asked for. PreCachePS2SkeletalMeshInstance lays the block out with absolute
 * addresses; a draw then logs itself and writes its bone frames into the staging half, and
 * CopyStagedBoneMatrices later moves them to the live half. Both go through LiveBoneMatrices,
 * which works the area out anew and refuses a block whose addresses do not match its place.
 */
#include "ps2render/XnPS2Skeletal.h"

#include "console/Addr32.h"
#include "core/FMalloc.h"
#include "core/XnStandIns.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPSX2RenderInterface.h"

namespace
{
void AppendWord(TArray<BYTE>& Data, INT Value)
{
    // Adding may move the array, so the address is taken from the index afterwards.
    const INT At = Data.Add(4);
    appMemcpy(&Data(At), &Value, 4);
}
} // namespace

void PreCachePS2SkeletalMesh(USkeletalMesh& Mesh)
{
    RecordStandInCall("PreCachePS2SkeletalMesh", &Mesh);
    AppendWord(Mesh.PrecacheData, Mesh.LodModels.Num());
    for (const FStaticLODModel& Model : Mesh.LodModels)
    {
        AppendWord(Mesh.PrecacheData, Model.SmoothSections.Num());
        AppendWord(Mesh.PrecacheData, Model.StreamVertexCount);
    }
}

INT gGlowReflectOnlyMode = 0;
TArray<FSkeletalDraw> GSkeletalDraws;

namespace
{
constexpr INT BONE_MATRIX_BYTES = 64;
constexpr INT MEMDEBUG_SkeletalPrecache = 12;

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
    appMemcpy(&Live, Chain, 4);
    // The subtraction is unsigned: an address below the chain wraps to a huge offset and fails the
    // size test, as does one far above it.
    const DWORD Offset = Live - PtrToAddr32(Chain);
    if (Offset < 4 || (Offset & 15) ||
        (SQWORD)Offset + 2 * (SQWORD)Count * BONE_MATRIX_BYTES > Instance->InstanceVU1Data.Num())
        return nullptr;
    return Chain + Offset;
}
} // namespace

void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance)
{
    RecordStandInCall("PreCachePS2SkeletalMeshInstance", Instance);
    if (!Instance)
        return;
    FMemDebugScope MemDebug(MEMDEBUG_SkeletalPrecache);
    TArray<BYTE>& Chain = Instance->InstanceVU1Data;
    // Emptied before the size test, so that a mesh refused below is left with no chain instead of
    // an old one.
    Chain.Empty();
    const SQWORD Sections = Mesh.LodModels.Num() ? Mesh.LodModels(0).SmoothSections.Num() : 0;
    // One word for the matrix area and one per section, rounded up to 16: 3 sections need 16
    // bytes, 4 need 20 and get 32.
    const SQWORD Matrices = (4 * (Sections + 1) + 15) & ~(SQWORD)15;
    // Eight qwords a bone are two 64-byte matrices, live and staging. With 3 sections and 20 bones
    // the size is 16 + 16 x (160 + 3) = 2624 bytes.
    const SQWORD Size = Matrices + 16 * ((SQWORD)Mesh.RefBones.Num() * 8 + Sections);
    // A mesh too large for one chain gets none (and draws no matrices).
    if (Size > 0x7FFFFFF)
        return;
    Chain.AddZeroed((INT)Size);
    BYTE* Data = Chain.GetTypedData();
    const DWORD Base = PtrToAddr32(Data);
    auto PutWord = [&](SQWORD At, DWORD Value) { appMemcpy(Data + At, &Value, 4); };
    PutWord(0, Base + (DWORD)Matrices);
    for (SQWORD s = 0; s < Sections; s++)
    {
        // The return tags fill the last qwords in section order: for 2624 bytes and 3 sections
        // they lie at 2576, 2592 and 2608.
        const SQWORD At = Size - 16 * (Sections - s);
        PutWord(4 * (s + 1), Base + (DWORD)At);
        const QWORD Ret = DmaTag(DMATAG_RET, 0);
        appMemcpy(Data + At, &Ret, 8);
    }
}

void StageBoneMatrices(USkeletalMeshInstance* Instance, const TArray<FCoords>& BoneFrames)
{
    INT Count;
    BYTE* Live = LiveBoneMatrices(Instance, Count);
    if (!Live || !PSX2RenderInterface)
        return;
    BYTE* Staging = Live + Count * BONE_MATRIX_BYTES;
    // Stops at the shorter of the two counts; bones without a frame keep the matrix staged before.
    for (INT b = 0; b < Count && b < BoneFrames.Num(); b++)
    {
        const FCoords& C = BoneFrames(b);
        const FLOAT Rows[16] = {C.XAxis.X, C.YAxis.X, C.ZAxis.X, 0.0f, C.XAxis.Y, C.YAxis.Y, C.ZAxis.Y, 0.0f,
                                C.XAxis.Z, C.YAxis.Z, C.ZAxis.Z, 0.0f, C.Origin.X, C.Origin.Y, C.Origin.Z, 1.0f};
        appMemcpy(Staging + b * BONE_MATRIX_BYTES, Rows, BONE_MATRIX_BYTES);
    }
    PSX2RenderInterface->SkeletalInstances.AddItem(Instance);
}

void CopyStagedBoneMatrices(USkeletalMeshInstance* Instance)
{
    INT Count;
    if (BYTE* Live = LiveBoneMatrices(Instance, Count))
        appMemcpy(Live, Live + Count * BONE_MATRIX_BYTES, Count * BONE_MATRIX_BYTES);
}

void PSX2Render_ForgetSkeletalInstance(USkeletalMeshInstance* Instance)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->SkeletalInstances.RemoveItem(Instance);
}

namespace
{
// Logs the draw whether or not matrices can be staged for it; a null instance is logged with model
// 0.
void RecordSkeletalDraw(USkeletalMeshInstance* Instance, INT Section, const TArray<FCoords>& BoneFrames, INT Pass,
                        FBspSurf* Surf, FLOAT Height)
{
    const INT bCold = PSX2RenderInterface ? PSX2RenderInterface->bColdActor : 0;
    GSkeletalDraws.AddItem({Instance, Section, Instance ? Instance->LodIndex : 0, BoneFrames.Num(), Pass, bCold, Surf,
                            Height});
}
} // namespace

void PSX2Render_RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames, INT Pass)
{
    RecordSkeletalDraw(Instance, Section, BoneFrames, Pass, nullptr, 0.0f);
    StageBoneMatrices(Instance, BoneFrames);
}

void FPSX2RenderInterface::RenderSkeletalMeshReflect(USkeletalMeshInstance* Instance, INT Section,
                                                     TArray<FCoords>& BoneFrames, INT Pass, FBspSurf* Surf,
                                                     FLOAT Height)
{
    RecordSkeletalDraw(Instance, Section, BoneFrames, Pass, Surf, Height);
    StageBoneMatrices(Instance, BoneFrames);
}
