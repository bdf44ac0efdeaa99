#include "ps2render/XnPS2Skeletal.h"

#include "core/XnStandIns.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPSX2RenderInterface.h"

namespace
{
void AppendWord(TArray<BYTE>& Data, INT Value)
{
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

void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance)
{
    RecordStandInCall("PreCachePS2SkeletalMeshInstance", Instance);
    if (!Instance)
        return;
    Instance->InstanceVU1Data.Empty();
    AppendWord(Instance->InstanceVU1Data, Mesh.LodModels.Num());
    AppendWord(Instance->InstanceVU1Data, Mesh.RefBones.Num());
}

namespace
{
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
}

void FPSX2RenderInterface::RenderSkeletalMeshReflect(USkeletalMeshInstance* Instance, INT Section,
                                                     TArray<FCoords>& BoneFrames, INT Pass, FBspSurf* Surf,
                                                     FLOAT Height)
{
    RecordSkeletalDraw(Instance, Section, BoneFrames, Pass, Surf, Height);
}
