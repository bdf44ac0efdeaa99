#include "ps2render/XnPS2Skeletal.h"

#include "core/XnStandIns.h"
#include "mesh/XnSkeletalMesh.h"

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
