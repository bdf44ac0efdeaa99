// Terrain sectors: their place in the shared vertex streams, triangles,
// static lighting, layer coverage and projections; and the terrain's
// drawing through the render device's sector packets.
#include <algorithm>
#include <cmath>

#include "core/FOutputDevice.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "render/lighting/FDynamicLight.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/PSX2RenderHeat.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "world/XnLevel.h"

// Records which rectangle of quads the sector covers. StreamIndex -1 means that no stream vertices
// are reserved yet, so the next GenerateTriangles outside a savegame reserves a range.
// StreamOffset can stay unset until then, because StreamVertices returns null for a negative
// index.
void UTerrainSector::Place(ATerrainInfo* InTerrain, INT InFirstColumn, INT InFirstRow, INT InQuadColumns,
                           INT InQuadRows)
{
    OwnerTerrain = InTerrain;
    FirstColumn = InFirstColumn;
    FirstRow = InFirstRow;
    QuadColumns = InQuadColumns;
    QuadRows = InQuadRows;
    StreamIndex = -1;
}

// Frees what the sector alone holds: the device data and its projector infos. The vertices it
// reserved in the terrain's shared stream stay there, as other sectors' offsets count from the
// same array.
UTerrainSector::~UTerrainSector()
{
    ConditionalDestroy();
    FreePS2Terrain(DeviceData);
    for (FTerrainSectorProjectorInfo& Projector : SectorProjectors)
        if (Projector.RenderInfo)
            ReleaseProjectorRenderInfo(Projector.RenderInfo);
}

void UTerrainSector::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // The owner travels as a plain object pointer and is cast back, so a stored object of another
    // class ends up as null, which InGrid and StreamVertices both reject.
    UObject* Owner = OwnerTerrain;
    Ar << Owner;
    OwnerTerrain = Cast<ATerrainInfo>(Owner);
    Ar << QuadColumns << QuadRows << FirstColumn << FirstRow;
    Ar << SectorBounds.Min.X << SectorBounds.Min.Y << SectorBounds.Min.Z << SectorBounds.Max.X << SectorBounds.Max.Y
       << SectorBounds.Max.Z << SectorBounds.IsValid;
    Ar << SectorLights;
    // A savegame keeps the sector's place in the streams because GenerateTriangles reserves and
    // fills no vertices while GIsSavegame is set. Any other load drops the place, so that a new
    // range is reserved.
    if (GIsSavegame && (Ar.IsLoading() || Ar.IsSaving()))
        Ar << StreamIndex << StreamOffset;
    else if (Ar.IsLoading())
        StreamIndex = -1;
    // Projector entries are run-time state: they are shown to archives that neither load nor save,
    // and never stored.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        Ar << SectorProjectors;
}

// Turns a vertex position within the sector into its index in the terrain's row-by-row grid. With
// FirstColumn 16, FirstRow 8 and a width of 128, X 2 and Y 1 give 18 + 9 * 128 = 1170.
INT UTerrainSector::GetGlobalVertex(INT X, INT Y) const
{
    return (FirstColumn + X) + (FirstRow + Y) * OwnerTerrain->HeightmapWidth;
}

// Whether the sector's vertices all lie in the grid and fit in one stream. A sector has one more
// vertex than quads each way, so FirstColumn + QuadColumns is its last column and must stay below
// the width. The sums are widened to 64 bits so that huge stored values can't wrap, and the later
// terms rely on the limits checked before them.
UBOOL UTerrainSector::InGrid() const
{
    const ATerrainInfo* T = OwnerTerrain;
    return T && FirstColumn >= 0 && FirstRow >= 0 && QuadColumns >= 0 && QuadRows >= 0 &&
           (SQWORD)FirstColumn + QuadColumns < T->HeightmapWidth && (SQWORD)FirstRow + QuadRows < T->HeightmapHeight &&
           (SQWORD)(FirstRow + QuadRows + 1) * T->HeightmapWidth <= T->GridVertices.Num() &&
           (SQWORD)(QuadColumns + 1) * (QuadRows + 1) <= TERRAIN_STREAM_VERTICES;
}

// Finds the sector's first vertex in its stream, or null when it has no place or its range runs
// past the stream's end. The pointer goes straight into the array, so it must be fetched again
// after the stream grows.
FTerrainVertex* UTerrainSector::StreamVertices()
{
    ATerrainInfo* T = OwnerTerrain;
    if (!T || StreamIndex < 0 || StreamIndex >= T->SectorVertexStreams.Num())
        return nullptr;
    TArray<FTerrainVertex>& Vertices = T->SectorVertexStreams(StreamIndex).Vertices;
    if (StreamOffset + (QuadColumns + 1) * (QuadRows + 1) > Vertices.Num())
        return nullptr;
    return &Vertices(StreamOffset);
}

// Fills the sector's range of the vertex stream and its bounds, then builds the index list. In a
// savegame only the indices are built, from the stored StreamOffset. A sector outside the grid, or
// one whose range does not fit its stream, returns with its indices untouched.
void UTerrainSector::GenerateTriangles()
{
    ATerrainInfo* T = OwnerTerrain;
    if (!T || !T->TerrainMap || !InGrid())
        return;
    const INT W = T->HeightmapWidth, H = T->HeightmapHeight;
    const INT Row = QuadColumns + 1;
    const INT Count = Row * (QuadRows + 1);
    if (!GIsSavegame)
    {
        // The range is reserved once; later calls overwrite the same vertices, so indices and
        // offsets stay valid.
        if (StreamIndex == -1)
        {
            INT Stream = 0;
            // Takes the first stream with room for the whole sector, which may fill it exactly to
            // TERRAIN_STREAM_VERTICES. InGrid has limited Count to that size, so a new, empty
            // stream fits it.
            while (Stream < T->SectorVertexStreams.Num() &&
                   T->SectorVertexStreams(Stream).Vertices.Num() + Count >= TERRAIN_STREAM_VERTICES + 1)
                Stream++;
            if (Stream == T->SectorVertexStreams.Num())
                new (T->SectorVertexStreams) FTerrainVertexStream();
            TArray<FTerrainVertex>& Vertices = T->SectorVertexStreams(Stream).Vertices;
            StreamIndex = Stream;
            // The count before growing is the index of the first vertex added, so this must come
            // before AddZeroed.
            StreamOffset = (_WORD)Vertices.Num();
            Vertices.AddZeroed(Count);
        }
        FTerrainVertex* Out = StreamVertices();
        if (!Out)
            return;
        // Texel centres of the sector's columns (at most 9 in a sector).
        FLOAT U[TERRAIN_SECTOR_QUADS + 1];
        for (INT x = 0; x <= QuadColumns && x <= TERRAIN_SECTOR_QUADS; x++)
            U[x] = ((FLOAT)(FirstColumn + x) + 0.5f) / (FLOAT)W;
        const FVector* Grid = T->GridVertices.GetTypedData();
        const FColor* Colors = T->GridVertexColors.GetTypedData();
        const INT Colored = T->GridVertexColors.Num();
        // The bounds start from a real vertex; starting from zero would stretch them to the
        // origin.
        FVector Min = Grid[GetGlobalVertex(0, 0)], Max = Min;
        for (INT y = 0; y <= QuadRows; y++)
        {
            const FLOAT V = ((FLOAT)(FirstRow + y) + 0.5f) / (FLOAT)H;
            for (INT x = 0; x <= QuadColumns; x++)
            {
                const INT g = GetGlobalVertex(x, y);
                const FVector& P = Grid[g];
                Min = FVector(std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z));
                Max = FVector(std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z));
                FTerrainVertex& Vertex = Out[x + y * Row];
                Vertex.Position = P;
                Vertex.Normal = T->GetVertexNormal(FirstColumn + x, FirstRow + y);
                // Grid vertices without a stored colour start white.
                Vertex.Color = g < Colored ? Colors[g] : FColor(255, 255, 255, 255);
                // The table covers TERRAIN_SECTOR_QUADS + 1 columns; past that the same formula is
                // worked out on the spot. In a map 128 wide, column 0 gives 0.5 / 128 = 0.0039.
                Vertex.U = x <= TERRAIN_SECTOR_QUADS ? U[x] : ((FLOAT)(FirstColumn + x) + 0.5f) / (FLOAT)W;
                Vertex.V = V;
            }
        }
        SectorBounds = FBox(Min, Max);
        NextRevision(T->SectorVertexStreams(StreamIndex).Revision);
    }
    TArray<_WORD>& Indices = SectorIndices.Indices;
    const INT IndexCount = QuadColumns * QuadRows * 6;
    // The array is only resized when the quad count has changed, at six indices a quad: 8 by 8
    // quads need 384.
    if (Indices.Num() != IndexCount)
    {
        Indices.Empty(IndexCount);
        Indices.Add(IndexCount);
    }
    _WORD* Six = Indices.GetTypedData();
    for (INT y = 0; y < QuadRows; y++)
        for (INT x = 0; x < QuadColumns; x++, Six += 6)
        {
            // Indices count from the start of the stream, not of the sector. With StreamOffset 81,
            // Row 9, x 2 and y 1, V00 is 92, V10 is 93, V01 is 101 and V11 is 102.
            const _WORD V00 = (_WORD)(StreamOffset + x + y * Row), V10 = (_WORD)(V00 + 1);
            const _WORD V01 = (_WORD)(V00 + Row), V11 = (_WORD)(V01 + 1);
            const INT Quad = (FirstColumn + x) + (FirstRow + y) * W;
            // The quad's bit picks its diagonal. Set, the quad is cut from V01 to V10, as 92, 101,
            // 93 and 101, 102, 93; clear, it is cut from V00 to V11, as 92, 101, 102 and 92, 102,
            // 93. All four triangles wind the same way, which any change of order must keep.
            if (ATerrainInfo::QuadBit(T->EdgeTurnBits, Quad))
                Six[0] = V00, Six[1] = V01, Six[2] = V10, Six[3] = V01, Six[4] = V11, Six[5] = V10;
            else
                Six[0] = V00, Six[1] = V01, Six[2] = V11, Six[3] = V00, Six[4] = V11, Six[5] = V10;
        }
    NextRevision(SectorIndices.Revision);
}

// Recolours the sector's stream vertices from the zone's ambient light and the sector's lights,
// then copies the colours to the terrain's grid. It samples the positions and normals already in
// the stream, so GenerateTriangles must have run first. With Changed zero, it works only if one of
// the sector's lights has changed or is dynamic.
void UTerrainSector::StaticLight(INT Changed)
{
    ATerrainInfo* T = OwnerTerrain;
    FTerrainVertex* Vertices = InGrid() ? StreamVertices() : nullptr;
    if (!Vertices)
        return;
    if (!Changed)
    {
        UBOOL bAny = 0;
        for (const FTerrainSectorLightInfo& Light : SectorLights)
        {
            const AActor* Actor = (const AActor*)Light.LightActor;
            bAny |= Actor && (Actor->bLightChanged || Actor->bDynamicLight);
        }
        if (!bAny)
            return;
    }
    const INT Count = (QuadColumns + 1) * (QuadRows + 1);
    // Scales to a byte, cutting off fractions and clamping: 0.5 gives 127, 1.2 gives 255 and a
    // negative value gives 0.
    const auto ToByte = [](FLOAT C) { return (BYTE)std::min(255, std::max(0, appTrunc(255.0f * C))); };

    FPlane Ambient(0, 0, 0, 0);
    if (AZoneInfo* Zone = T->Region.Zone)
    {
        Ambient = FGetHSV(Zone->AmbientHue, Zone->AmbientSaturation, Zone->AmbientBrightness);
        // Ambient light is halved, as each light's share is below, so both add up on one scale.
        // Without a level the brightness counts as 1.
        const FLOAT Factor = (Zone->Level ? Zone->Level->Brightness : 1.0f) * 0.5f;
        Ambient = FPlane(Ambient.X * Factor, Ambient.Y * Factor, Ambient.Z * Factor, Ambient.W * Factor);
    }
    const FColor Base(ToByte(Ambient.X), ToByte(Ambient.Y), ToByte(Ambient.Z), 255);
    // Every vertex restarts from the ambient colour, so lighting the sector again does not pile up
    // on the last result.
    for (INT k = 0; k < Count; k++)
        Vertices[k].Color = Base;

    for (const FTerrainSectorLightInfo& Info : SectorLights)
    {
        if (!Info.LightActor)
            continue;
        FDynamicLight Light((AActor*)Info.LightActor);
        for (INT k = 0; k < Count; k++)
        {
            // One bit per vertex, lowest bit first and in the stream's row order: vertex 10 is bit
            // 2 of byte 1. A vertex past the end of the bits gets nothing from this light.
            if (k / 8 >= Info.VisibilityBits.Num() || !((Info.VisibilityBits(k / 8) >> (k % 8)) & 1))
                continue;
            FTerrainVertex& V = Vertices[k];
            const FLOAT I = std::max(0.0f, Light.SampleIntensity(V.Position, V.Normal)) * 0.5f;
            // Each light is cut to a byte and the sum held at 255, since a plain byte addition
            // would wrap round to dark.
            V.Color.R = (BYTE)std::min(255, V.Color.R + ToByte(Light.Color.X * I));
            V.Color.G = (BYTE)std::min(255, V.Color.G + ToByte(Light.Color.Y * I));
            V.Color.B = (BYTE)std::min(255, V.Color.B + ToByte(Light.Color.Z * I));
            V.Color.A = (BYTE)std::min(255, V.Color.A + ToByte(Light.Color.W * I));
        }
    }
    NextRevision(T->SectorVertexStreams(StreamIndex).Revision);
    // GenerateTriangles takes its colours from the grid, so this copy lets the lighting survive a
    // rebuild. It is skipped unless the grid has a colour for every vertex. Neighbouring sectors
    // share border vertices, where the last one lit decides.
    if (T->GridVertexColors.Num() >= T->HeightmapWidth * T->HeightmapHeight)
        for (INT y = 0; y <= QuadRows; y++)
            for (INT x = 0; x <= QuadColumns; x++)
                T->GridVertexColors(GetGlobalVertex(x, y)) = Vertices[x + y * (QuadColumns + 1)].Color;
}

// Returns 1 only when every alpha texel over the sector equals Value, and stops at the first that
// differs. A bad layer number or a layer without an alpha texture answers 0.
INT UTerrainSector::IsSectorAll(INT Layer, BYTE Value)
{
    ATerrainInfo* T = OwnerTerrain;
    if (!T || Layer < 0 || Layer >= TERRAIN_LAYERS || T->HeightmapWidth <= 0 || T->HeightmapHeight <= 0)
        return 0;
    UTexture* Alpha = T->TerrainLayers[Layer].AlphaTexture;
    if (!Alpha)
        return 0;
    // Alpha texels per heightmap vertex. A 256 wide texture over a 128 wide map gives 2, so a
    // sector of 8 quads from column 8 tests texels 16 to 32, both included. The range is rounded
    // outwards, so partly covered texels count too.
    const FLOAT RU = (FLOAT)Alpha->USize / (FLOAT)T->HeightmapWidth;
    const FLOAT RV = (FLOAT)Alpha->VSize / (FLOAT)T->HeightmapHeight;
    const INT X0 = appTrunc(floorf(RU * (FLOAT)FirstColumn)), X1 = appCeil(RU * (FLOAT)(FirstColumn + QuadColumns));
    const INT Y0 = appTrunc(floorf(RV * (FLOAT)FirstRow)), Y1 = appCeil(RV * (FLOAT)(FirstRow + QuadRows));
    for (INT x = X0; x <= X1; x++)
        for (INT y = Y0; y <= Y1; y++)
            if (T->GetLayerAlpha(x, y, -2, Alpha) != Value)
                return 0;
    return 1;
}

// Adds a projector's render info to the sector after clearing out inactive ones. Releasing
// RenderInfo becomes the sector's task, done here once it is inactive or else in the destructor.
void UTerrainSector::AttachProjector(AProjector*, FProjectorRenderInfo* RenderInfo)
{
    for (INT i = 0; i < SectorProjectors.Num();)
    {
        const FLOAT Now = (FLOAT)appSeconds();
        FProjectorRenderInfo* Info = SectorProjectors(i).RenderInfo;
        if (Info && !Info->IsActive())
        {
            ReleaseProjectorRenderInfo(Info);
            // Removal moves the following entries down, so i stays to look at the one now in this
            // slot.
            SectorProjectors.Remove(i);
            continue;
        }
        if (Info)
            Info->LastRenderTime = Now;
        i++;
    }
    FTerrainSectorProjectorInfo& Entry = *new (SectorProjectors) FTerrainSectorProjectorInfo();
    Entry.RenderInfo = RenderInfo;
}

/*-----------------------------------------------------------------------------
	Drawing.
-----------------------------------------------------------------------------*/

namespace
{
// The two materials every terrain layer is drawn with, made on first use
// and let go at each garbage collection.
UTexMatrix* GTerrainLayerMatrix;
UFinalBlend* GTerrainLayerBlend;

// Makes the material and registers the address of Slot itself, so Slot must outlive the call, as
// the two globals do. Users test the slot for null before each use and make the material again
// when it is gone.
template <class T>
T* RunTimeMaterial(T*& Slot)
{
    Slot = ConstructObject<T>(T::StaticClass());
    Slot->bRunTime = 1;
    KeepUntilCollected((UObject**)&Slot);
    return Slot;
}
} // namespace

// Draws the terrain one layer at a time: each pass points the two shared materials at its layer,
// then sends every visible sector's device data. The order of the layers matters, because the
// later ones blend over what is already drawn.
void ATerrainInfo::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility)
{
    PSX2Render_SetHeatIntensity(96);
    if (!TerrainMap)
        return;
    RI->PushState();
    FMatrix LocalToWorld = HeightmapToWorld.Matrix();
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    FMatrix Matrices[TERRAIN_RENDER_LAYERS];
    INT Layers = 0;
    // The first layer without a material ends the list, even if later ones have one.
    while (Layers < TERRAIN_RENDER_LAYERS && TerrainLayers[Layers].LayerMaterial)
        Layers++;
    // Layer matrices are worked out anew only when the last sector exists; otherwise the ones
    // already stored are used.
    const UBOOL bSectors = TerrainSectors.Num() && TerrainSectors.Last();
    for (INT i = 0; i < Layers; i++)
    {
        if (bSectors)
            TerrainLayers[i].LayerMatrix = LayerTextureMatrix(i);
        Matrices[i] = TerrainLayers[i].LayerMatrix;
    }
    const UBOOL bWire = SceneNode && SceneNode->Viewport && SceneNode->Viewport->IsWire();
    for (INT i = 0; i < Layers; i++)
    {
        TerrainLayer& Layer = TerrainLayers[i];
        // A layer without an alpha texture is passed over, and a wire view passes over them all.
        if (bWire || !Layer.AlphaTexture)
            continue;
        if (!GTerrainLayerMatrix)
            RunTimeMaterial(GTerrainLayerMatrix)->TexCoordSource = 8;
        if (!GTerrainLayerBlend)
        {
            UFinalBlend* Blend = RunTimeMaterial(GTerrainLayerBlend);
            Blend->bZWrite = 1;
            Blend->bZTest = 1;
            Blend->bAlphaTest = 0;
            Blend->AlphaRef = 0;
        }
        // The first layer covers, the others blend over it by their alphas.
        GTerrainLayerBlend->FrameBufferBlending = i == 0 ? 0 : 2;
        // The blend wraps the matrix material, which wraps the layer's own. Both objects are
        // reused for each layer, so they must be set up before SetMaterial.
        GTerrainLayerBlend->Material = GTerrainLayerMatrix;
        GTerrainLayerMatrix->M = Matrices[i];
        GTerrainLayerMatrix->Material = Layer.LayerMaterial;
        RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
        RI->SetMaterial(GTerrainLayerBlend, nullptr, nullptr);
        RI->SetZBias(15);
        // Stays 1 until a sector is really drawn, so skipped sectors don't use up the layer's
        // first-sector flag.
        INT First = 1;
        for (INT s = TerrainSectors.Num() - 1; s >= 0; s--)
        {
            UTerrainSector* Sector = TerrainSectors(s);
            if (!Sector || !Sector->DeviceData || !Visibility->Visible(Sector->SectorBounds, nullptr, nullptr, nullptr))
                continue;
            ResetPS2TerrainCounter(Sector->DeviceData);
            // The sizes are passed in vertices, one more than the quads each way.
            PSX2Render_RenderTerrainSector(Sector->DeviceData, i, Sector->QuadColumns + 1, Sector->QuadRows + 1,
                                           Sector->FirstColumn, Sector->FirstRow, First, 0);
            First = 0;
        }
    }
    RI->PopState();
}
