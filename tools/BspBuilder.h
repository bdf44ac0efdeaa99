// Axis-aligned BSP models built in code, for tests, benchmarks and the
// sample disc: a hollow room with solid boxes and zone boxes in it, or solid
// boxes in open space (a brush). The model comes out as a loaded one stands
// before its PostLoad: surface node lists empty, section vertices present.
//
// Layout of what is built:
// - A room (RootOutside 0) starts with its six walls, in the face order
//   below, each facing in: its back is a solid leaf, its front the next wall
//   and, after the last, the room's contents. A wall that several zones
//   touch is cut along their edges into pieces, each with the zone in front
//   of it; the first piece stands in the tree, the others follow the
//   room's contents in its chain (iPlane), off the tree.
// - The contents are split by planes between cells (NumVertices 0, NodeFlags
//   0x01, a surface of their own) until a cell holds at most one solid box
//   and one zone. A solid box is a chain of its six faces (+X, -X, +Y, -Y,
//   +Z, -Z), each face's front an empty leaf and the last face's back the
//   solid leaf. A face on the edge of a zone other than its cell's is cut
//   like a wall, each piece facing the zone in front of it (its later pieces
//   follow it in its chain, off the tree).
// - The parent of each solid leaf owns a leaf-hull run: the cell's bounding
//   planes facing out (bit 30 when a node's plane is used negated), -1, the
//   cell's box as six floats.
// - Every face node has a surface, points, vertex references and section
//   vertices (one section per material and flag pair). The pieces of one
//   face (cut by cells, or split on purpose) are chained by iPlane; a face
//   split on purpose keeps its second piece off the tree.
// - Empty leaves get a leaf record with the zone of their cell; solid leaves
//   have none and zone 0.
// - A zone portal is a flat rectangle on the boundary between two zone
//   boxes: the cell splits on its plane carry its pieces (each split node
//   with the piece's polygon, its surface and the zones on either side;
//   still no solid, NodeFlags 0x01).
// - Surfaces with the portal or anti-portal flag name SurfaceBrush as their
//   brush and index its polygon list, SurfaceBrushModel's: each surface's
//   whole rectangle in world space, wound as a brush's polygons are (the
//   normal along (V0 - V1) x (V2 - V0)).
#pragma once

#include <vector>

#include "physics/XnModel.h"

// Faces of a box, in the order its chain holds them.
enum EBuilderFace
{
    BF_PosX,
    BF_NegX,
    BF_PosY,
    BF_NegY,
    BF_PosZ,
    BF_NegZ,
};

struct FBuilderSurface
{
    UObject* Material = nullptr;
    DWORD PolyFlags = 0;
};

struct FBuilderBox
{
    FBox Box;
    FBuilderSurface Faces[6];
    // With SplitFace set, that face is two coplanar pieces divided at
    // SplitAt along its first in-plane axis (Y for the X faces, X for the
    // others); the piece above SplitAt has SplitSurface.
    INT SplitFace = INDEX_NONE;
    FLOAT SplitAt = 0.0f;
    FBuilderSurface SplitSurface;

    FBuilderBox() = default;
    explicit FBuilderBox(const FBox& InBox) : Box(InBox) {}
};

// Zone Zone fills Box (clipped to the room); elsewhere the zone is 0. The
// zone actor, when given, goes into the model's zone table (its ambient light
// is the base of the zone's light maps).
struct FBuilderZone
{
    FBox Box;
    BYTE Zone;
    AZoneInfo* ZoneActor = nullptr;
};

// A zone portal: Rect is flat along one axis (Min and Max equal there) and
// faces along that axis.
struct FBuilderPortal
{
    FBox Rect;
    FBuilderSurface Surface;
};

// Half the side of the world cube that bounds the open cells.
inline constexpr FLOAT BUILDER_WORLD = 262144.0f;

class FBspBuilder
{
public:
    // The hollow room; without one (IsValid 0) the boxes stand in open space
    // and their faces also go into Polys.
    FBox Room{0};
    FBuilderSurface Walls[6];
    // Solid boxes: inside the room, not overlapping each other.
    std::vector<FBuilderBox> Solids;
    // Zone boxes: not overlapping each other.
    std::vector<FBuilderZone> Zones;
    // Light maps: every face node that is not invisible gets one, a texel
    // every LightMapScale units of its surface (at most 256 a side), packed
    // on its section's page (format 0, at most 1024 x 1024: a fatal error
    // beyond) with its second coordinates placed there. Each is baked from
    // its zone's ambient light at half strength (the level info's for zones
    // without an actor; a model outside a level shows its faces unchanged)
    // and the lights of Lights that are static (not bLightIsDynamic nor
    // bLightNotBaked), each through a shadow bitmap of line checks through
    // the model, as a run-time light map is built; then each page is reduced
    // to 256 colours. The same static lights are listed (the model's Lights,
    // each run ended by null) for every leaf whose cell they reach, light
    // maps or not: the lights actors there are lit by.
    UBOOL bLightMaps = 0;
    std::vector<AActor*> Lights;
    // The room's floor as one polygon of this many vertices (4 to 32; its
    // sides cut evenly), the same rectangle.
    INT FloorVertices = 4;
    // Zone portals, each on the boundary between two zone boxes.
    std::vector<FBuilderPortal> Portals;
    // The brush actor (standing at the origin, unscaled) that the portal and
    // anti-portal surfaces name; with none they name no brush.
    UObject* SurfaceBrush = nullptr;

    // After Build: the cell of each leaf record, by leaf index.
    std::vector<FBox> LeafCells;
    // After Build: the model whose polygon list the portal and anti-portal
    // surfaces index (for SurfaceBrush's Brush); null when there are none.
    UModel* SurfaceBrushModel = nullptr;

    // A model in Outer (the transient package when null); a fatal error when
    // boxes overlap or a solid leaves the room.
    UModel* Build(UObject* Outer = nullptr, FName Name = NAME_None);

private:
    struct FPiece
    {
        FBox Box;
        INT Solid;
    };
    // A piece of a face and the zone in front of it.
    struct FZonePiece
    {
        FBox Box;
        BYTE Zone;
    };
    struct FChild
    {
        INT iNode;
        INT iLeaf;
        BYTE Zone;
    };

    UModel* Model = nullptr;
    INT SheetSurf = INDEX_NONE;
    // Last node made for each solid face (6 per solid) and each wall, for the
    // iPlane chains; the surface of each solid face's two pieces.
    std::vector<INT> LastFaceNode;
    std::vector<INT> FaceSurf;
    std::vector<std::pair<UObject*, DWORD>> SectionKeys;

    FChild BuildCell(const FBox& Cell, const std::vector<FPiece>& Pieces, const std::vector<FBuilderZone>& CellZones);
    FChild SolidChain(const FBox& Cell, const FPiece& Piece, BYTE Zone);
    void BuildWalls(INT& iFirst, INT& iLastWall);
    // The pieces of face Face of Box: its rectangle cut along the zones
    // touching it, each with the zone in front.
    std::vector<FZonePiece> ZonePieces(const FBox& Box, INT Face, UBOOL bFacingIn) const;
    // The nodes of those pieces (the first and/or the rest), each facing its
    // zone; the first piece's node, or -1.
    INT ZoneFaceNodes(const FBox& Box, INT Face, UBOOL bFacingIn, INT FaceKey, const FBuilderSurface& Surface,
                      INT SurfSlot, UBOOL bFirst, UBOOL bRest);
    void BuildLaterWallPieces();
    // A node of the rectangle of face Face of Box, with a surface and
    // geometry; FaceKey names its chain and surface (a solid face or a wall).
    INT FaceNode(const FBox& Box, INT Face, UBOOL bFacingIn, INT FaceKey, const FBuilderSurface& Surface,
                 INT SurfSlot);
    INT AddPolygon(INT iNode, const FVector* Corners, INT NumCorners, INT iSurf, const FBuilderSurface& Surface);
    // In BspLightMaps.cpp.
    void AddPermeatingLights();
    void BakeLightMaps();
    INT SurfaceFor(INT FaceKey, INT SurfSlot, const FBuilderSurface& Surface, const FPlane& Plane,
                   const FVector& Base, INT Axis);
    INT Leaf(const FBox& Cell, BYTE Zone);
    // The portal node of a split at At on Axis through Cell, or -1.
    INT PortalNode(const FBox& Cell, INT Axis, FLOAT At);
    // The whole rectangle of surface key FaceKey (a solid's face, a wall or
    // a portal) appended to SurfaceBrushModel's polygons; its index.
    INT BrushPolygon(INT FaceKey, const FBuilderSurface& Surface, const FPlane& Plane);
    BYTE ZoneAt(const FVector& Point) const;
    void Attach(INT iParent, INT Side, const FChild& Child);
    FZoneBits ZoneMaskOf(INT iNode);
};

// A brush's model of one solid box (RootOutside 1; node 5 owns the run),
// with light maps when asked.
UModel* BuildBrushBox(const FBuilderBox& Box, UObject* Outer = nullptr, UBOOL bLightMaps = 0);

// Texels reduced to at most 256 palette entries by median cut (the box of
// colours widest in red, green or blue split at its median texel), one
// index a texel; entries past those used are left as they were.
void ReduceToPalette(const std::vector<FColor>& Texels, FColor* Palette, TArray<BYTE>& Indices);

// A room of Count solid boxes of random sizes (10 to 170 units a side),
// placed apart at random with Seed, in a room sized to hold them.
FBspBuilder RandomRoom(INT Count, DWORD Seed);
