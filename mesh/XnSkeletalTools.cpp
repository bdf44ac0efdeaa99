// The skeletal mesh's model tools, in their least form until the LOD
// generator lands: a generated model is empty, and old data is not
// converted.
#include "core/XnNames.h"
#include "mesh/XnSkeletalMesh.h"

namespace
{
// Empties every array of the model and clears its numbers.
void LODModelErase(FStaticLODModel& M)
{
    M.SkinCommands.Empty();
    M.SkinPoints.Empty();
    M.StreamVertexCount = 0;
    M.SmoothSections.Empty();
    M.RigidSections.Empty();
    M.SmoothIndexBuffer.Indices.Empty();
    M.RigidIndexBuffer.Indices.Empty();
    M.SkinStream.Vertices.Empty();
    M.ExtraIndices.Empty();
    M.Influences.Empty();
    M.Wedges.Empty();
    M.Faces.Empty();
    M.Points.Empty();
    M.DisplayFactor = M.SwitchMargin = 0.0f;
    M.SharedVertexCount = M.MaxInfluences = 0;
    M.LodAux[0] = M.LodAux[1] = 0;
}
} // namespace

void USkeletalMesh::GenerateLodModel(INT LodIndex, FLOAT, FLOAT DisplayFactor, INT MaxInfluences, INT)
{
    if (LodIndex < 0 || LodIndex > 8)
        return;
    while (LodModels.Num() <= LodIndex)
        new (LodModels) FStaticLODModel();
    FStaticLODModel& M = LodModels(LodIndex);
    LODModelErase(M);
    M.DisplayFactor = DisplayFactor;
    M.SwitchMargin = 0.01f;
    M.MaxInfluences = MaxInfluences < 1 ? 1 : MaxInfluences > 7 ? 7 : MaxInfluences;
}

void USkeletalMesh::ReconstructRawMesh()
{
    GLog->Logf(NAME_Warning, "%s: old mesh data is not converted", GetFullName());
}
