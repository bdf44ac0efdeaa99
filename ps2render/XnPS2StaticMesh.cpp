/*
 * Turns loaded static mesh data into small heap blocks and releases the arrays they replace.
 * PreCachePS2StaticMesh works on the mesh once, while PreCachePS2StaticMeshLighting can be run
 * again for an instance whenever its colours change, as it replaces its own block.
 */
#include "ps2render/XnPS2StaticMesh.h"

#include "core/XnStandIns.h"
#include "mesh/XnStaticMesh.h"

void PreCachePS2StaticMesh(UStaticMesh* Mesh, int bRunTime)
{
    RecordStandInCall("PreCachePS2StaticMesh", Mesh);
    // A section that already has its block keeps it, so converting the mesh again neither leaks
    // nor rebuilds it.
    for (FStaticMeshSection& Section : Mesh->Sections)
        if (Section.IsStrip && Section.NumPrimitives && !Section.PS2Data)
        {
            DWORD* Block = (DWORD*)appMalloc(2 * sizeof(DWORD), "StaticMesh PS2Data");
            Block[0] = Section.FirstIndex;
            Block[1] = Section.NumPrimitives;
            Section.PS2Data = Block;
        }
    Mesh->RawTriangles.Empty();
    Mesh->WireframeIndexBuffer.Indices.Empty();
    if (!bRunTime)
    {
        Mesh->IndexBuffer.Indices.Empty();
        for (FStaticMeshUVStream& Stream : Mesh->UVStreams)
            Stream.Vertices.Empty();
    }
    // Read before the vertices may be emptied below, after which the count would be 0.
    Mesh->VertexStream.Revision = Mesh->VertexStream.Vertices.Num();
    if (Mesh->OnlyForRender)
    {
        if (!bRunTime)
            Mesh->VertexStream.Vertices.Empty();
        Mesh->CollisionTriangles.Empty();
        Mesh->CollisionNodes.Empty();
        Mesh->SecondColorStream.Colors.Empty();
    }
}

void PreCachePS2StaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance)
{
    RecordStandInCall("PreCachePS2StaticMeshLighting", Instance);
    if (Instance->PS2LightingData)
        appFree(Instance->PS2LightingData);
    const TArray<FColor>& Lit = Instance->ColorStream.Colors;
    const TArray<FColor>& Own = Mesh->ColorStream.Colors;
    DWORD* Block = (DWORD*)appMalloc((1 + Lit.Num()) * sizeof(DWORD), "StaticMesh PS2Lighting");
    Block[0] = Lit.Num();
    for (INT i = 0; i < Lit.Num(); i++)
    {
        FColor C = Lit(i);
        // Vertices past the end of the mesh's own colour list keep their lit colour.
        if (Mesh->UseVertexColor && i < Own.Num())
        {
            // Dividing by 256 darkens slightly: 255 x 255 gives 254, and 128 x 128 gives 64. Alpha
            // is left as lit.
            C.R = (BYTE)(C.R * Own(i).R / 256);
            C.G = (BYTE)(C.G * Own(i).G / 256);
            C.B = (BYTE)(C.B * Own(i).B / 256);
        }
        appMemcpy(&Block[1 + i], &C, sizeof(DWORD));
    }
    Instance->PS2LightingData = Block;
}
