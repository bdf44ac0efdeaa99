// Terrain: an actor that turns a heightmap texture into a grid of world
// vertices, cut into sectors of 8 x 8 quads for drawing, painted with up to
// 32 texture layers, and answering line and point checks against the grid.
#pragma once

#include "mesh/XnTerrain.h"
#include "physics/XnPrim.h"
#include "world/XnEngineClasses.h"

class AProjector;
class FLevelSceneNode;
class FRenderInterface;
class UMaterial;
class UTexture;
class ATerrainInfo;
struct FCheckResult;
struct FBspSurf;
class UViewport;

enum
{
    TERRAIN_LAYERS = 32,
    // Quads along each side of a sector (the last column and row of
    // sectors have one fewer).
    TERRAIN_SECTOR_QUADS = 8,
    // Vertices a sector stream holds at most (indices are 16 bits).
    TERRAIN_STREAM_VERTICES = 65534,
    // Layers Render draws at most.
    TERRAIN_RENDER_LAYERS = 16,
};

// One texture layer: its material, where it shows and how its texture lies.
struct TerrainLayer
{
    UMaterial* LayerMaterial;
    UTexture* AlphaTexture;
    FLOAT ScaleU; // divisors of the U and V axes
    FLOAT ScaleV;
    FLOAT PanU; // offsets, times ScaleU and ScaleV
    FLOAT PanV;
    BYTE ProjectionAxis; // 1 and 2 exchange coordinate components
    FLOAT TextureYaw; // rotation units, truncated when used
    FRotator LayerOrientation;
    FMatrix LayerMatrix; // computed
};

// The cull test the level renderer hands the terrain. Never deleted
// through this interface: a level pass makes 128 zone infos on its stack
// every frame, and they need no destruction.
class FVisibilityInterface
{
public:
    // Whether a world box or sphere may be seen; the actor it bounds (or
    // null), the surface and the viewport asking.
    virtual UBOOL Visible(const FBox& Box, AActor* Actor, FBspSurf* Surf, UViewport* Viewport) = 0;
    virtual UBOOL Visible(const FSphere& Sphere, AActor* Actor, FBspSurf* Surf, UViewport* Viewport) = 0;

protected:
    ~FVisibilityInterface() = default;
};

class UTerrainSector : public UObject
{
    DECLARE_ENGINE_CLASS(UTerrainSector, UObject, 0, Engine)

public:
    TArray<FTerrainSectorLightInfo> SectorLights;
    ATerrainInfo* OwnerTerrain;
    FBox SectorBounds;
    INT QuadColumns, QuadRows;
    INT FirstColumn, FirstRow;
    TArray<FTerrainSectorProjectorInfo> SectorProjectors;
    INT StreamIndex; // in the terrain's SectorVertexStreams; -1: none yet
    _WORD StreamOffset;
    FRawIndexBuffer SectorIndices;
    // The render device's packets of the sector; the device owns them.
    void* DeviceData;

    // A new object keeps what the object system gave it until it is
    // loaded or placed.
    UTerrainSector() {}
    // Releases its projections and the device's packets.
    ~UTerrainSector() override;
    // Sets the owner, the first vertex and the quad counts of a new sector;
    // it has no vertices in a stream yet.
    void Place(ATerrainInfo* InTerrain, INT InFirstColumn, INT InFirstRow, INT InQuadColumns, INT InQuadRows);

    void Serialize(FArchive& Ar) override;
    void PostLoad() override { UObject::PostLoad(); }

    // The grid index of local vertex (X, Y).
    INT GetGlobalVertex(INT X, INT Y) const;
    // Places the sector's vertices in a stream (unless a saved game is
    // loading), fills them and the box from the grid, and rebuilds the
    // triangle list along the quads' edge-turn bits.
    void GenerateTriangles();
    // Ambient plus the reaching lights into the vertex colours and the
    // grid's colours; with Changed 0 only when a light moved or changed.
    void StaticLight(INT Changed);
    // 1 when the layer's alpha is Value on every alpha texel covering the
    // sector.
    INT IsSectorAll(INT Layer, BYTE Value);
    // Drops expired projections and appends RenderInfo (whose reference the
    // caller added).
    void AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo);

    // Whether the sector lies within its terrain's grid and vertices.
    UBOOL InGrid() const;
    // The sector's first vertex in its stream; null when it has no place
    // there.
    FTerrainVertex* StreamVertices();
};

// The terrain's collision primitive: forwards the checks to the terrain.
class UTerrainPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UTerrainPrimitive, UPrimitive, 0, Engine)

public:
    ATerrainInfo* OwnerTerrain;

    UTerrainPrimitive() {}
    ~UTerrainPrimitive() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    void Illuminate(AActor*, INT) override {}
};

// A point through a terrain's coordinate system.
inline FVector ThroughTerrainCoords(const FVector& P, const FCoords& C)
{
    const FVector D = P - C.Origin;
    return FVector(D | C.XAxis, D | C.YAxis, D | C.ZAxis);
}

class ATerrainInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(ATerrainInfo, AInfo, 0, Engine)

public:
    // Script code reaches these members by offset (start-up checks them).
    INT TerrainSectorSize;
    UTexture* TerrainMap;
    // World units per vertex step in X and Y; Z per 256 height units.
    FVector TerrainScale;
    TerrainLayer TerrainLayers[TERRAIN_LAYERS];
    TArrayNoInit<BYTE> DecorationLayers; // script settings, never read here
    DWORD bUpsideDown : 1;
    DWORD : 1;
    DWORD bSerialized : 1;
    DWORD : 29;
    INT JustLoaded;
    // Native data.
    TArray<FDecorationLayerData> DecorationData;
    TArray<UTerrainSector*> TerrainSectors; // row by row
    TArray<FVector> GridVertices;
    INT HeightmapWidth, HeightmapHeight;
    INT SectorColumns, SectorRows;
    UTerrainPrimitive* CollisionPrimitive;
    TArray<FTerrainNormalPair> QuadNormals;
    FCoords HeightmapToWorld;
    FCoords WorldToHeightmap;
    TArray<FSelectedTerrainVertex> EditorSelection;
    INT EditorValue;
    // One bit per quad, bit n = X + Y * width: a clear visibility bit hides
    // the quad from collision; a set edge-turn bit takes the other diagonal.
    TArray<DWORD> QuadVisibilityBits;
    TArray<DWORD> EdgeTurnBits;
    TArray<FTerrainRenderCombination> LayerCombinations;
    TArray<FTerrainVertexStream> SectorVertexStreams;
    TArray<FColor> GridVertexColors;
    TArray<FColor> SecondVertexColors;
    UTexture* LoadedTerrainMap;
    TArray<_WORD> LegacyHeights;
    // A 4-bit code per texel, eight to a word; hits add code - 8 to Item.
    TArray<DWORD> QuadItemCodes;

    ATerrainInfo();
    ~ATerrainInfo() override { ConditionalDestroy(); }

    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void InitExecution() override;
    void PostEditChange() override;
    void PostLoadGame() override;
    UPrimitive* GetPrimitive() const override;
    void CheckForErrors() override {}

    // Grid and sector counts from TerrainMap; new sectors when their number
    // changed.
    void SetupSectors();
    // Layer matrices, the vertices of [StartX, EndX) x [StartY, EndY) (0
    // ends: the whole grid) and the sectors touching them.
    void Update(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY, INT UpdateLighting);
    void UpdateVertices(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY);
    // The 16-bit height of texel (X, Y) of TerrainMap; 0 outside its data.
    _WORD GetHeightmap(INT X, INT Y);
    FVector GetVertexNormal(INT X, INT Y);
    // Layer matrices of the layers with both a material and an alpha map.
    void CalcLayerTexCoords();
    // The texture matrix of layer Layer from its current settings; the
    // layer's last LayerMatrix when a scale is 0.
    FMatrix LayerTextureMatrix(INT Layer) const;
    // The alpha of a layer at grid position (X, Y) (Layer -1: TerrainMap;
    // -2: texel (X, Y) of Texture); 0 outside the texture's data.
    BYTE GetLayerAlpha(INT X, INT Y, INT Layer, UTexture* Texture);
    // Draws every visible sector once per layer through the render device.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility);

    // 0 on a hit, Result filled with the nearest; hidden quads collide only
    // with bShowHidden.
    UBOOL LineCheck(FCheckResult& Result, FVector End, FVector Start, FVector Extent, INT bShowHidden);
    UBOOL PointCheck(FCheckResult& Result, FVector Location, FVector Extent, INT bShowHidden);
    // 1 when a triangle of quad (X, Y) stored a new nearest hit.
    INT LineCheckWithQuad(INT X, INT Y, FCheckResult& Result, FVector End, FVector Start, FVector Extent,
                          INT bShowHidden);

    // Bit n of a quad bitmap; missing words count as clear.
    static UBOOL QuadBit(const TArray<DWORD>& Bits, INT n)
    {
        return n >= 0 && n / 32 < Bits.Num() && ((Bits(n / 32) >> (n % 32)) & 1);
    }
    // Words of a quad bitmap: one bit per heightmap texel, rounded up.
    INT QuadBitmapWords() const { return (INT)(((SQWORD)HeightmapWidth * HeightmapHeight + 31) / 32); }

    // HeightmapToWorld from Location and TerrainScale, WorldToHeightmap its
    // inverse.
    void UpdateCoords();

private:
    // Both bitmaps of exactly QuadBitmapWords() words, stored bits kept.
    void SizeQuadBitmaps();
    // QuadItemCodes of the words TerrainMap's size asks (new ones 0x88).
    void SizeItemCodes();
};
