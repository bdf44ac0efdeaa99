// Axis-aligned BSP models built in code, for tests, benchmarks and the
// sample disc: a hollow room with solid boxes and zone boxes in it, or solid
// boxes in open space (a brush). The model comes out as a loaded one stands
// before its PostLoad: surface node lists empty, section vertices present.
//
// Layout of what is built:
// - A room (RootOutside 0) starts with its six walls, in the face order
//   below, each facing in: its back is a solid leaf, its front the next wall
//   and, after the last, the room's contents.
// - The contents are split by planes between cells (NumVertices 0, NodeFlags
//   0x01, a surface of their own) until a cell holds at most one solid box
//   and one zone. A solid box is a chain of its six faces (+X, -X, +Y, -Y,
//   +Z, -Z), each face's front an empty leaf and the last face's back the
//   solid leaf.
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

// Zone Zone fills Box (clipped to the room); elsewhere the zone is 0.
struct FBuilderZone
{
    FBox Box;
    BYTE Zone;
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
    // Light maps: every face node gets one (its light-map UVs span the face
    // once) on the model's one light-map page, which every section uses: a
    // 64 x 64 page of 8-bit indices, light at the middle fading to the
    // edges.
    UBOOL bLightMaps = 0;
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
    // A node of the rectangle of face Face of Box, with a surface and
    // geometry; FaceKey names its chain and surface (a solid face or a wall).
    INT FaceNode(const FBox& Box, INT Face, UBOOL bFacingIn, INT FaceKey, const FBuilderSurface& Surface,
                 INT SurfSlot);
    INT AddPolygon(INT iNode, const FVector* Corners, INT NumCorners, INT iSurf, const FBuilderSurface& Surface);
    void AddLightMapPage();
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

// A room of Count solid boxes of random sizes (10 to 170 units a side),
// placed apart at random with Seed, in a room sized to hold them.
FBspBuilder RandomRoom(INT Count, DWORD Seed);
