/*
 * Loads and saves the terrain records and describes a terrain vertex's components to the renderer.
 * Each operator serves both directions, so its field order is the stored format. Array fields
 * bring in their elements' operators: a decoration layer stores its sectors, and a sector its
 * placements.
 */
#include "mesh/XnTerrain.h"

FArchive& operator<<(FArchive& Ar, FTerrainVertex& V)
{
    return Ar << V.Position << V.Normal << V.Color << V.U << V.V;
}

INT FTerrainVertexStream::GetComponents(FVertexComponent* Components)
{
    // Entries follow FTerrainVertex's field order; the caller's array needs room for four.
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Float3, FVF_Normal};
    Components[2] = {CT_Color, FVF_Diffuse};
    Components[3] = {CT_Float2, FVF_TexCoord0};
    return 4;
}

FArchive& operator<<(FArchive& Ar, FTerrainVertexStream& S)
{
    return Ar << S.Vertices << S.Revision;
}

FArchive& operator<<(FArchive& Ar, FTerrainNormalPair& P)
{
    return Ar << P.FirstNormal << P.SecondNormal;
}

FArchive& operator<<(FArchive& Ar, FSelectedTerrainVertex& V)
{
    // Loading applies the same swap, so values 1, 2, 3, 4, 5 go out as 1, 2, 4, 3, 5 and come back
    // in order.
    return Ar << V.Values[0] << V.Values[1] << V.Values[3] << V.Values[2] << V.Values[4];
}

FArchive& operator<<(FArchive& Ar, FTerrainSectorLightInfo& L)
{
    return Ar << L.LightActor << L.VisibilityBits;
}

FArchive& operator<<(FArchive& Ar, FTerrainRenderCombination& C)
{
    return Ar << C.Layers << C.RenderMethod << C.Shader;
}

FArchive& operator<<(FArchive& Ar, FTerrainSectorRenderPass& P)
{
    // LeadingWord is skipped, so a load leaves its old value in place.
    Ar << P.RenderCombinationIndex << P.Indices;
    for (INT& V : P.Values)
        Ar << V;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FTerrainSectorProjectorInfo& P)
{
    SerializeActiveProjector(Ar, P.RenderInfo);
    return Ar << P.ProjectorIndices << P.Values[0] << P.Values[1] << P.Values[2];
}

FArchive& operator<<(FArchive& Ar, FDecoInfo& D)
{
    return Ar << D.Location << D.Rotation << D.Scale << D.TempScale << D.Color << D.Distance;
}

FArchive& operator<<(FArchive& Ar, FDecoSectorInfo& D)
{
    return Ar << D.DecoInfo << D.Location << D.Radius;
}

FArchive& operator<<(FArchive& Ar, FDecorationLayerData& D)
{
    return Ar << D.Sectors;
}
