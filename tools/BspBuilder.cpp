/*
 * Turns axis-aligned boxes, an optional room around them, zone boxes and flat portals into a BSP
 * model. Build checks the input, makes the room's walls, then has BuildCell split the space until
 * a cell is a leaf or holds one solid, which SolidChain encloses with six face nodes. The steps
 * append to the shared Model and refer to its records by index. Two tables indexed by a face key
 * tie the pieces of one face together: FaceSurf to their surfaces, LastFaceNode to the end of
 * their chain. Zone masks need the finished tree, so they come after it.
 */
#include "tools/BspBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "world/XnLevel.h"

namespace
{
FVector Axis(INT A)
{
    return FVector(A == 0 ? 1.0f : 0.0f, A == 1 ? 1.0f : 0.0f, A == 2 ? 1.0f : 0.0f);
}

// The two in-plane axes of a face on axis A, in X, Y, Z order.
void InPlaneAxes(INT A, INT& U, INT& V)
{
    U = A == 0 ? 1 : 0;
    V = A == 2 ? 1 : 2;
}

// Strict overlap: touching faces do not overlap.
UBOOL Overlaps(const FBox& A, const FBox& B)
{
    for (INT i = 0; i < 3; i++)
        if (A.Min[i] >= B.Max[i] || A.Max[i] <= B.Min[i])
            return 0;
    return 1;
}

// Boxes that do not meet give Min above Max on some axis, so callers compare the two or test
// Overlaps first. Coordinates are copied and not computed, which is why SameBox and the exact
// plane test in PortalNode can compare floats for equality.
FBox Clipped(const FBox& Box, const FBox& Cell)
{
    FBox Result = Box;
    for (INT i = 0; i < 3; i++)
    {
        Result.Min[i] = std::max(Box.Min[i], Cell.Min[i]);
        Result.Max[i] = std::min(Box.Max[i], Cell.Max[i]);
    }
    return Result;
}

UBOOL SameBox(const FBox& A, const FBox& B)
{
    return A.Min == B.Min && A.Max == B.Max;
}

// The corners of the rectangle where Box meets the plane Coord on axis A,
// wound counter-clockwise seen from the side Normal points to.
void FaceCorners(const FBox& Box, INT A, FLOAT Coord, const FVector& Normal, FVector (&Corners)[4])
{
    INT U, V;
    InPlaneAxes(A, U, V);
    const FLOAT Us[4] = {Box.Min[U], Box.Max[U], Box.Max[U], Box.Min[U]};
    const FLOAT Vs[4] = {Box.Min[V], Box.Min[V], Box.Max[V], Box.Max[V]};
    // U x V points along +A for A = X and Z, along -A for A = Y.
    const FLOAT Turn = (Axis(U) ^ Axis(V)) | Normal;
    // Reading the corners backwards reverses the winding. For a face on Y the product is negative
    // when Normal is +Y, so the order is 3, 2, 1, 0 and the first corner is the one at Min U, Max
    // V.
    for (INT k = 0; k < 4; k++)
    {
        const INT From = Turn > 0.0f ? k : 3 - k;
        FVector& C = Corners[k];
        C = FVector(0, 0, 0);
        C[A] = Coord;
        C[U] = Us[From];
        C[V] = Vs[From];
    }
}
} // namespace

/*-----------------------------------------------------------------------------
	Records.
-----------------------------------------------------------------------------*/

void FBspBuilder::Attach(INT iParent, INT Side, const FChild& Child)
{
    // Side 1 is the front and 0 the back. The leaf and zone are written only where the branch
    // ends; with a child node the parent's iZone on that side stays as it was. A child with
    // neither node nor leaf marks solid space.
    FBspNode& Parent = Model->Nodes(iParent);
    (Side ? Parent.iFront : Parent.iBack) = Child.iNode;
    if (Child.iNode == INDEX_NONE)
    {
        Parent.iLeaf[Side] = Child.iLeaf;
        Parent.iZone[Side] = Child.Zone;
    }
}

// The cell is stored in step with the record, so LeafCells[i] is the box of leaf i. Build clears
// LeafCells when it starts a new model, which keeps the two lists aligned.
INT FBspBuilder::Leaf(const FBox& Cell, BYTE Zone)
{
    FLeaf Record;
    Record.iZone = Zone;
    Record.iPermeating = INDEX_NONE;
    LeafCells.push_back(Cell);
    return Model->Leaves.AddItem(Record);
}

// Gives the surface of a face, made on the first request and shared by the face's later pieces, so
// Base comes from the first piece only. SurfSlot picks one of two entries per key: 0 for the main
// surface, 1 for the part beyond a solid's SplitAt. Key 7 with slot 1 is entry 15.
INT FBspBuilder::SurfaceFor(INT FaceKey, INT SurfSlot, const FBuilderSurface& Surface, const FPlane& Plane,
                            const FVector& Base, INT A)
{
    INT& Slot = FaceSurf[FaceKey * 2 + SurfSlot];
    if (Slot != INDEX_NONE)
        return Slot;
    INT U, V;
    InPlaneAxes(A, U, V);
    Slot = Model->Surfs.Num();
    FBspSurf* Surf = new (Model->Surfs) FBspSurf;
    Surf->Material = Surface.Material;
    Surf->PolyFlags = Surface.PolyFlags;
    Surf->pBase = Model->Points.AddItem(Base);
    Surf->vNormal = Model->Vectors.AddItem(FVector(Plane.X, Plane.Y, Plane.Z));
    Surf->vTextureU = Model->Vectors.AddItem(Axis(U));
    Surf->vTextureV = Model->Vectors.AddItem(Axis(V));
    Surf->Plane = Plane;
    Surf->LightMapScale = 32.0f;
    // Only portal and anti-portal surfaces are tied to the brush, and only when one is set. The
    // others keep the iBrushPoly they were constructed with, which Build fills in for a brush if
    // it is INDEX_NONE.
    if ((Surface.PolyFlags & (PF_Portal | PF_AntiPortal)) && SurfaceBrush)
    {
        Surf->Actor = SurfaceBrush;
        Surf->iBrushPoly = BrushPolygon(FaceKey, Surface, Plane);
    }
    return Slot;
}

// Adds the whole face as a source polygon, not just the piece at hand, and returns its index. Keys
// run six per solid, then six for the walls, then one per portal. With two solids, key 9 is solid
// 1 at its lower Y face (9 / 6 = 1, 9 % 6 / 2 = 1, odd), key 15 is the room's lower Y wall (15 -
// 12 = 3) and key 18 is portal 0.
INT FBspBuilder::BrushPolygon(INT FaceKey, const FBuilderSurface& Surface, const FPlane& Plane)
{
    // The box and face the key names: a solid's face, a wall, or a portal
    // (its rectangle as the face on its flat axis).
    const INT SolidKeys = (INT)Solids.size() * 6;
    FBox Box = Room;
    INT A = (FaceKey - SolidKeys) / 2;
    UBOOL bMax = (FaceKey - SolidKeys) % 2 == 0;
    if (FaceKey < SolidKeys)
    {
        Box = Solids[FaceKey / 6].Box;
        A = FaceKey % 6 / 2;
        bMax = FaceKey % 2 == 0;
    }
    else if (FaceKey >= SolidKeys + 6)
    {
        Box = Portals[FaceKey - SolidKeys - 6].Rect;
        A = Box.Min.X == Box.Max.X ? 0 : Box.Min.Y == Box.Max.Y ? 1 : 2;
        bMax = 1;
    }
    const FVector Normal(Plane.X, Plane.Y, Plane.Z);
    FVector Corners[4];
    FaceCorners(Box, A, bMax ? Box.Max[A] : Box.Min[A], Normal, Corners);
    // The model that holds these polygons is made when the first one is needed, so it stays null
    // if no surface asks for one. Build resets it, and each build thus gets its own.
    if (!SurfaceBrushModel)
    {
        UObject* Outer = Model->GetOuter();
        SurfaceBrushModel = ConstructObject<UModel>(UModel::StaticClass(), Outer);
        SurfaceBrushModel->Polys = ConstructObject<UPolys>(UPolys::StaticClass(), Outer, NAME_None, OF_Transactional);
    }
    FPoly Poly;
    Poly.Normal = Normal;
    Poly.NumVertices = 4;
    for (INT k = 0; k < 4; k++)
        Poly.Vertex[k] = Corners[3 - k];
    Poly.Base = Poly.Vertex[0];
    Poly.PolyFlags = Surface.PolyFlags;
    Poly.Material = Surface.Material;
    Poly.iBrushPoly = SurfaceBrushModel->Polys->Element.Num();
    return SurfaceBrushModel->Polys->Element.AddItem(Poly);
}

// Bounds are inclusive, so a point on the border of two zones belongs to the one listed first.
// Callers avoid that by sampling a little off the plane they ask about. A point outside the listed
// zones is in zone 0.
BYTE FBspBuilder::ZoneAt(const FVector& Point) const
{
    for (const FBuilderZone& Z : Zones)
        if (Point.X >= Z.Box.Min.X && Point.X <= Z.Box.Max.X && Point.Y >= Z.Box.Min.Y && Point.Y <= Z.Box.Max.Y &&
            Point.Z >= Z.Box.Min.Z && Point.Z <= Z.Box.Max.Z)
            return Z.Zone;
    return 0;
}

// Makes a node with a polygon for the first portal that lies in the plane At on axis A and has
// some area inside Cell; INDEX_NONE tells BuildCell to make a plain splitting node instead. The
// match is exact, so a plane moved off the portal's coordinate does not find it.
INT FBspBuilder::PortalNode(const FBox& Cell, INT A, FLOAT At)
{
    for (size_t k = 0; k < Portals.size(); k++)
    {
        const FBox& Rect = Portals[k].Rect;
        if (Rect.Min[A] != At || Rect.Max[A] != At)
            continue;
        FBox Piece = Clipped(Rect, Cell);
        INT U, V;
        InPlaneAxes(A, U, V);
        if (Piece.Min[U] >= Piece.Max[U] || Piece.Min[V] >= Piece.Max[V])
            continue;
        const FVector Normal = Axis(A);
        const FPlane Plane(Normal, At);
        FVector Corners[4];
        FaceCorners(Piece, A, At, Normal, Corners);
        const INT FaceKey = (INT)Solids.size() * 6 + 6 + (INT)k;
        const INT iSurf = SurfaceFor(FaceKey, 0, Portals[k].Surface, Plane, Corners[0], A);
        const INT iNode = Model->Nodes.Num();
        FBspNode* Node = new (Model->Nodes) FBspNode;
        Node->Plane = Plane;
        Node->NodeFlags = 0x01;
        // The zones are read one unit to each side of the plane. Attach later replaces the value
        // on a side whose child is a leaf.
        const FVector Centre = (Piece.Min + Piece.Max) * 0.5f;
        Node->iZone[0] = ZoneAt(Centre - Normal);
        Node->iZone[1] = ZoneAt(Centre + Normal);
        // Nodes of one face or portal form a chain through iPlane. LastFaceNode holds the tail, so
        // a new piece is appended behind the earlier ones and the first one made stays the head.
        if (LastFaceNode[FaceKey] != INDEX_NONE)
            Model->Nodes(LastFaceNode[FaceKey]).iPlane = iNode;
        LastFaceNode[FaceKey] = iNode;
        return AddPolygon(iNode, Corners, 4, iSurf, Portals[k].Surface);
    }
    return INDEX_NONE;
}

INT FBspBuilder::AddPolygon(INT iNode, const FVector* Corners, INT NumCorners, INT iSurf,
                            const FBuilderSurface& Surface)
{
    // The section of this material and these flags.
    INT iSection = 0;
    // SectionKeys runs parallel to Model->Sections: a key and its section are added together, so
    // one index serves both. Polygons that share material and flags end up in one vertex buffer.
    const std::pair<UObject*, DWORD> Key(Surface.Material, Surface.PolyFlags);
    while (iSection < (INT)SectionKeys.size() && SectionKeys[iSection] != Key)
        iSection++;
    if (iSection == (INT)SectionKeys.size())
    {
        SectionKeys.push_back(Key);
        FBspSection* Section = new (Model->Sections) FBspSection;
        Section->Material = Surface.Material;
        Section->PolyFlags = Surface.PolyFlags;
    }
    // These references point into growing arrays. They are taken after the section is added, and
    // the loop below appends only to Points, Verts and the section's own vertices; adding a node,
    // surface or section while they are held could leave them dangling.
    FBspSection& Section = Model->Sections(iSection);
    FBspNode& Node = Model->Nodes(iNode);
    const FBspSurf& Surf = Model->Surfs(iSurf);
    const FVector Normal = Model->Vectors(Surf.vNormal);
    const FVector TextureU = Model->Vectors(Surf.vTextureU), TextureV = Model->Vectors(Surf.vTextureV);
    Node.iSurf = iSurf;
    Node.NumVertices = (BYTE)NumCorners;
    // Both start indices are read before the loop appends, so they name this polygon's first
    // vertex. NumVertices is a byte, which limits a polygon to 255 corners; the callers here pass
    // at most 32.
    Node.iVertPool = Model->Verts.Num();
    Node.iSection = iSection;
    Node.iFirstVertex = Section.Vertices.Vertices.Num();
    Node.ExclusiveSphereBound = FSphere(Corners, NumCorners);
    Section.NumNodes++;
    for (INT k = 0; k < NumCorners; k++)
    {
        FVert Vert;
        Vert.pVertex = Model->Points.AddItem(Corners[k]);
        Vert.iSide = INDEX_NONE;
        Model->Verts.AddItem(Vert);
        FBspVertex Vertex;
        Vertex.Position = Corners[k];
        Vertex.Normal = Normal;
        // Texture coordinates are the position projected on the surface's texture axes, in world
        // units. A floor corner at (64, -128, 0) gets U 64 and V -128.
        Vertex.U = Corners[k] | TextureU;
        Vertex.V = Corners[k] | TextureV;
        // Placed on the light-map page when the light maps are baked.
        Vertex.U2 = Vertex.V2 = 0.0f;
        Section.Vertices.Vertices.AddItem(Vertex);
    }
    return iNode;
}

// Makes one node for a rectangle of a box's face. Face / 2 is the axis, and an even Face is the
// upper side. The node is not placed in the tree here: the caller attaches it, or leaves it
// reachable only through the face's chain.
INT FBspBuilder::FaceNode(const FBox& Box, INT Face, UBOOL bFacingIn, INT FaceKey, const FBuilderSurface& Surface,
                          INT SurfSlot)
{
    const INT A = Face / 2;
    const UBOOL bMax = Face % 2 == 0;
    const FLOAT Coord = bMax ? Box.Max[A] : Box.Min[A];
    // The two flags are compared as integers, so bFacingIn must be exactly 0 or 1. A room's floor
    // has bMax 0 and bFacingIn 1, which differ, so its normal is +Z; the same face of a solid gets
    // -Z.
    FVector Normal = Axis(A) * ((bMax != bFacingIn) ? 1.0f : -1.0f);
    const FPlane Plane(Normal, Normal | (Axis(A) * Coord));
    FVector Corners[4];
    FaceCorners(Box, A, Coord, Normal, Corners);
    const INT iSurf = SurfaceFor(FaceKey, SurfSlot, Surface, Plane, Corners[0], A);

    const INT iNode = Model->Nodes.Num();
    FBspNode* Node = new (Model->Nodes) FBspNode;
    Node->Plane = Plane;
    if (LastFaceNode[FaceKey] != INDEX_NONE)
        Model->Nodes(LastFaceNode[FaceKey]).iPlane = iNode;
    LastFaceNode[FaceKey] = iNode;
    // The room's floor with its sides cut into as many pieces as asked.
    const INT Count = bFacingIn && Face == BF_NegZ ? std::clamp(FloorVertices, 4, 32) : 4;
    FVector Polygon[32];
    for (INT k = 0; k < Count; k++)
    {
        // (Side * Count + 3) / 4 is the first k that falls on a side, so Step counts from that
        // side's corner. With Count 6 the sides start at k = 0, 2, 3 and 5 and have 2, 1, 2 and 1
        // steps: the four corners plus the midpoints of sides 0 and 2. With Count 4 the corners
        // come out unchanged.
        const INT Side = k * 4 / Count, Step = k - (Side * Count + 3) / 4;
        const INT Steps = ((Side + 1) * Count + 3) / 4 - (Side * Count + 3) / 4;
        const FVector &From = Corners[Side], &To = Corners[(Side + 1) % 4];
        Polygon[k] = From + (To - From) * ((FLOAT)Step / (FLOAT)Steps);
    }
    return AddPolygon(iNode, Polygon, Count, iSurf, Surface);
}

/*-----------------------------------------------------------------------------
	Walls, solids and cells.
-----------------------------------------------------------------------------*/

namespace
{
// Appends a leaf-hull run for iOwner: Entries, -1, the cell's box.
void AddHullRun(UModel* Model, INT iOwner, const std::vector<INT>& Entries, const FBox& Cell)
{
    // The owner stores where its run begins, so this is read before anything is appended. The box
    // follows the terminator as six floats whose bits are kept in the integer array; converting
    // them by value would lose the fractions.
    Model->Nodes(iOwner).iCollisionBound = Model->LeafHulls.Num();
    for (INT Entry : Entries)
        Model->LeafHulls.AddItem(Entry);
    Model->LeafHulls.AddItem(INDEX_NONE);
    const FLOAT Corners[6] = {Cell.Min.X, Cell.Min.Y, Cell.Min.Z, Cell.Max.X, Cell.Max.Y, Cell.Max.Z};
    for (FLOAT F : Corners)
        Model->LeafHulls.AddItem(std::bit_cast<INT>(F));
}

// Stands in for the room when there is none, and is the space from which BuildWalls cuts the solid
// cells behind the walls.
const FBox GWorldBox(FVector(-BUILDER_WORLD, -BUILDER_WORLD, -BUILDER_WORLD),
                     FVector(BUILDER_WORLD, BUILDER_WORLD, BUILDER_WORLD));
} // namespace

// Splits a face into rectangles that each face one zone. Box must have some extent along both
// in-plane axes, otherwise the grid has no cells and the list is empty, while ZoneFaceNodes
// expects a first piece.
std::vector<FBspBuilder::FZonePiece> FBspBuilder::ZonePieces(const FBox& Box, INT Face, UBOOL bFacingIn) const
{
    const INT A = Face / 2;
    const UBOOL bMax = Face % 2 == 0;
    const FLOAT Coord = bMax ? Box.Max[A] : Box.Min[A];
    const FVector Front = Axis(A) * ((bMax != bFacingIn) ? 1.0f : -1.0f);
    INT U, V;
    InPlaneAxes(A, U, V);
    FBox Rect = Box;
    Rect.Min[A] = Rect.Max[A] = Coord;
    // The face is cut along the edges of the zones that touch it, into a
    // grid; each cell takes the zone in front of it.
    std::vector<FLOAT> Us{Rect.Min[U], Rect.Max[U]}, Vs{Rect.Min[V], Rect.Max[V]};
    for (const FBuilderZone& Z : Zones)
    {
        const FBox Touch = Clipped(Z.Box, Rect);
        // A zone that touches the plane from either side adds its cuts. One that lies only behind
        // the face changes nothing in front, so the merging below removes its cuts again.
        if (Z.Box.Min[A] > Coord || Z.Box.Max[A] < Coord || Touch.Min[U] >= Touch.Max[U] ||
            Touch.Min[V] >= Touch.Max[V])
            continue;
        Us.insert(Us.end(), {Touch.Min[U], Touch.Max[U]});
        Vs.insert(Vs.end(), {Touch.Min[V], Touch.Max[V]});
    }
    for (std::vector<FLOAT>* Cuts : {&Us, &Vs})
    {
        std::sort(Cuts->begin(), Cuts->end());
        Cuts->erase(std::unique(Cuts->begin(), Cuts->end()), Cuts->end());
    }
    // Each column's cells, those of one zone in a row merged; then columns
    // with the same cells merged.
    std::vector<std::vector<FZonePiece>> Columns;
    for (size_t i = 0; i + 1 < Us.size(); i++)
    {
        std::vector<FZonePiece> Column;
        for (size_t j = 0; j + 1 < Vs.size(); j++)
        {
            FBox Cell = Rect;
            Cell.Min[U] = Us[i];
            Cell.Max[U] = Us[i + 1];
            Cell.Min[V] = Vs[j];
            Cell.Max[V] = Vs[j + 1];
            // The sample is half a unit in front of the cell's centre. On a face from 0 to 100
            // along U, with zone 1 in front of 0 to 40 and no zone beyond, the cuts are 0, 40 and
            // 100, and the two cells get zones 1 and 0.
            const BYTE Zone = ZoneAt((Cell.Min + Cell.Max) * 0.5f + Front * 0.5f);
            if (!Column.empty() && Column.back().Zone == Zone)
                Column.back().Box.Max[V] = Vs[j + 1];
            else
                Column.push_back(FZonePiece{Cell, Zone});
        }
        const auto SameCells = [&](const std::vector<FZonePiece>& Other) {
            if (Other.size() != Column.size())
                return false;
            for (size_t k = 0; k < Column.size(); k++)
                if (Other[k].Zone != Column[k].Zone || Other[k].Box.Min[V] != Column[k].Box.Min[V] ||
                    Other[k].Box.Max[V] != Column[k].Box.Max[V])
                    return false;
            return true;
        };
        // Only the neighbouring column is compared, and just by zones and V ranges. Equal columns
        // are joined by moving the upper U edge, so the pieces stay rectangles.
        if (!Columns.empty() && SameCells(Columns.back()))
            for (FZonePiece& Piece : Columns.back())
                Piece.Box.Max[U] = Us[i + 1];
        else
            Columns.push_back(Column);
    }
    std::vector<FZonePiece> Pieces;
    for (const std::vector<FZonePiece>& Column : Columns)
        Pieces.insert(Pieces.end(), Column.begin(), Column.end());
    return Pieces;
}

// bFirst and bRest choose which pieces get nodes: 1, 0 makes only the first, 0, 1 only the later
// ones, and 1, 1 all of them. The result is the first piece's node, which belongs in the tree, or
// INDEX_NONE when it was skipped.
INT FBspBuilder::ZoneFaceNodes(const FBox& Box, INT Face, UBOOL bFacingIn, INT FaceKey,
                               const FBuilderSurface& Surface, INT SurfSlot, UBOOL bFirst, UBOOL bRest)
{
    const std::vector<FZonePiece> Pieces = ZonePieces(Box, Face, bFacingIn);
    INT iFirst = INDEX_NONE;
    for (size_t k = bFirst ? 0 : 1; k < (bRest ? Pieces.size() : 1); k++)
    {
        const INT iNode = FaceNode(Pieces[k].Box, Face, bFacingIn, FaceKey, Surface, SurfSlot);
        Model->Nodes(iNode).iZone[1] = Pieces[k].Zone;
        if (k == 0)
            iFirst = iNode;
    }
    return iFirst;
}

void FBspBuilder::BuildWalls(INT& iFirst, INT& iLastWall)
{
    // Each wall faces in; behind it lies the solid cell outside the walls
    // before it. A wall that borders several zones is cut into a piece for
    // each: the first stands in the tree, the others only in its chain, made
    // once the room's contents are built.
    FBox Inside = GWorldBox;
    std::vector<INT> Entries;
    iFirst = iLastWall = INDEX_NONE;
    for (INT Face = 0; Face < 6; Face++)
    {
        const INT A = Face / 2;
        const UBOOL bMax = Face % 2 == 0;
        const INT iNode = ZoneFaceNodes(Room, Face, 1, (INT)Solids.size() * 6 + Face, Walls[Face], 0, 1, 0);
        // Inside shrinks wall by wall. With a room from -100 to 100 on X, the first cell is
        // everything beyond X = 100; the second lies below X = -100 and already ends at 100, so
        // the solid cells do not overlap.
        FBox Cell = Inside;
        (bMax ? Cell.Min[A] : Cell.Max[A]) = bMax ? Room.Max[A] : Room.Min[A];
        (bMax ? Inside.Max[A] : Inside.Min[A]) = bMax ? Room.Max[A] : Room.Min[A];
        Entries.push_back(iNode);
        AddHullRun(Model, iNode, Entries, Cell);
        // The mark is set only after this wall's own run is written. In the runs that follow, it
        // tells the earlier walls, whose front side the cell lies on, from the run's own wall,
        // which the cell lies behind.
        Entries.back() |= 0x40000000;
        Attach(iNode, 0, FChild{INDEX_NONE, INDEX_NONE, 0});
        if (iLastWall == INDEX_NONE)
            iFirst = iNode;
        else
            Attach(iLastWall, 1, FChild{iNode, INDEX_NONE, 0});
        iLastWall = iNode;
    }
}

void FBspBuilder::BuildLaterWallPieces()
{
    // ZonePieces gets the same input as in BuildWalls and returns the pieces in the same order, so
    // the one skipped here is the one already in the tree. A wall with a single piece adds
    // nothing.
    for (INT Face = 0; Face < 6; Face++)
        ZoneFaceNodes(Room, Face, 1, (INT)Solids.size() * 6 + Face, Walls[Face], 0, 0, 1);
}

// Encloses one solid in its cell with six nodes linked through their backs. In front of each lies
// a leaf, and behind the last is solid. For a cell from 0 to 100 and a box from 20 to 60 on X, the
// first two leaves span 60 to 100 and 0 to 20, leaving 20 to 60 for the Y and Z faces. Where the
// box touches the cell's edge the leaf is flat but is still made.
FBspBuilder::FChild FBspBuilder::SolidChain(const FBox& Cell, const FPiece& Piece, BYTE Zone)
{
    const FBuilderBox& Solid = Solids[Piece.Solid];
    const FBox& Box = Piece.Box;
    FBox Inside = Cell;
    std::vector<INT> Chain;
    for (INT Face = 0; Face < 6; Face++)
    {
        const INT A = Face / 2;
        const UBOOL bMax = Face % 2 == 0;
        // The key comes from the solid and not the piece, so when a splitting plane has cut a
        // solid into several cells, its pieces still share surfaces and one chain per face.
        const INT FaceKey = Piece.Solid * 6 + Face;
        INT iNode;
        if (Solid.SplitFace == Face)
        {
            INT U, V;
            InPlaneAxes(A, U, V);
            // SplitAt divides the face along its first in-plane axis. The piece may straddle it
            // or, after earlier cuts, lie wholly on one side; a piece that starts exactly at
            // SplitAt takes the second surface.
            if (Box.Min[U] < Solid.SplitAt && Box.Max[U] > Solid.SplitAt)
            {
                // The lower piece stands in the tree, the upper one only in
                // the face's chain.
                FBox Lower = Box, Upper = Box;
                Lower.Max[U] = Upper.Min[U] = Solid.SplitAt;
                iNode = ZoneFaceNodes(Lower, Face, 0, FaceKey, Solid.Faces[Face], 0, 1, 1);
                ZoneFaceNodes(Upper, Face, 0, FaceKey, Solid.SplitSurface, 1, 1, 1);
            }
            else if (Box.Min[U] >= Solid.SplitAt)
                iNode = ZoneFaceNodes(Box, Face, 0, FaceKey, Solid.SplitSurface, 1, 1, 1);
            else
                iNode = ZoneFaceNodes(Box, Face, 0, FaceKey, Solid.Faces[Face], 0, 1, 1);
        }
        else
            iNode = ZoneFaceNodes(Box, Face, 0, FaceKey, Solid.Faces[Face], 0, 1, 1);
        FBox Outside = Inside;
        const FLOAT Coord = bMax ? Box.Max[A] : Box.Min[A];
        (bMax ? Outside.Min[A] : Outside.Max[A]) = Coord;
        (bMax ? Inside.Max[A] : Inside.Min[A]) = Coord;
        // The leaf in front is the cell's; the face keeps the zone it faces
        // (a face on a zone's edge faces the zone beyond the cell).
        const BYTE Facing = Model->Nodes(iNode).iZone[1];
        Attach(iNode, 1, FChild{INDEX_NONE, Leaf(Outside, Zone), Zone});
        Model->Nodes(iNode).iZone[1] = Facing;
        if (!Chain.empty())
            Attach(Chain.back(), 0, FChild{iNode, INDEX_NONE, 0});
        Chain.push_back(iNode);
    }
    Attach(Chain.back(), 0, FChild{INDEX_NONE, INDEX_NONE, 0});
    // The run goes to the last node because its back is where a descent reaches the solid. The
    // entries carry no mark, since the box lies behind all six faces.
    AddHullRun(Model, Chain.back(), Chain, Box);
    return FChild{Chain.front(), INDEX_NONE, 0};
}

// Returns a leaf or a solid's chain when the cell is simple enough, otherwise splits it by a plane
// and builds both halves. Each candidate plane lies strictly inside the cell, so the halves are
// smaller and the recursion ends. Pieces and CellZones must already be clipped to Cell.
FBspBuilder::FChild FBspBuilder::BuildCell(const FBox& Cell, const std::vector<FPiece>& Pieces,
                                           const std::vector<FBuilderZone>& CellZones)
{
    // A cell without zones counts as one zone, number 0. A single zone that covers only part of
    // the cell does not, so the cell is split further until the zone's edges are cell edges.
    const UBOOL bOneZone = CellZones.empty() || (CellZones.size() == 1 && SameBox(CellZones[0].Box, Cell));
    const BYTE Zone = CellZones.empty() ? 0 : CellZones[0].Zone;
    if (bOneZone && Pieces.empty())
        return FChild{INDEX_NONE, Leaf(Cell, Zone), Zone};
    if (bOneZone && Pieces.size() == 1)
        return SolidChain(Cell, Pieces[0], Zone);

    // The plane between cells that cuts the fewest solids, then splits the
    // boxes most evenly; one that cuts none lies midway in the gap it finds.
    INT BestAxis = INDEX_NONE;
    FLOAT BestAt = 0.0f;
    SQWORD BestScore = 0;
    const SQWORD NumPieces = (SQWORD)Pieces.size();
    for (INT A = 0; A < 3; A++)
    {
        std::vector<FLOAT> Mins, Maxs, ZoneMins, ZoneMaxs, Candidates;
        for (const FPiece& Piece : Pieces)
        {
            Mins.push_back(Piece.Box.Min[A]);
            Maxs.push_back(Piece.Box.Max[A]);
        }
        for (const FBuilderZone& Z : CellZones)
        {
            ZoneMins.push_back(Z.Box.Min[A]);
            ZoneMaxs.push_back(Z.Box.Max[A]);
        }
        for (const std::vector<FLOAT>* List : {&Mins, &Maxs, &ZoneMins, &ZoneMaxs})
            for (FLOAT F : *List)
                if (F > Cell.Min[A] && F < Cell.Max[A])
                    Candidates.push_back(F);
        for (std::vector<FLOAT>* List : {&Mins, &Maxs, &ZoneMins, &ZoneMaxs, &Candidates})
            std::sort(List->begin(), List->end());
        Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());
        for (FLOAT At : Candidates)
        {
            // Back counts the solids that begin before the plane and Front those that end after
            // it. One that crosses is in both, so the excess over NumPieces is the number cut. For
            // spans 10-20, 40-60 and 50-80, a plane at 20 gives 1 + 2 - 3 = 0 and a plane at 50
            // gives 2 + 2 - 3 = 1.
            const SQWORD Back = std::lower_bound(Mins.begin(), Mins.end(), At) - Mins.begin();
            const SQWORD Front = Maxs.end() - std::upper_bound(Maxs.begin(), Maxs.end(), At);
            const SQWORD ZoneBack = std::lower_bound(ZoneMins.begin(), ZoneMins.end(), At) - ZoneMins.begin();
            const SQWORD ZoneFront = ZoneMaxs.end() - std::upper_bound(ZoneMaxs.begin(), ZoneMaxs.end(), At);
            const SQWORD Cuts = Back + Front - NumPieces;
            // The factor makes one cut solid outweigh any difference in balance while there are
            // fewer than a million boxes. Split zones do not count as cuts; they weigh only in the
            // balance. On a tie the earlier candidate stays, X before Y before Z.
            const SQWORD Score = Cuts * 1000000 + std::max(Back + ZoneBack, Front + ZoneFront);
            if (BestAxis != INDEX_NONE && Score >= BestScore)
                continue;
            BestAxis = A;
            BestAt = At;
            BestScore = Score;
            // With no solid cut and some on both sides, the last end at or before the plane and
            // the first start at or after it both exist. In the example above, 20 and 40 move the
            // plane to 30. A zone edge passed over this way still lies inside one half and is a
            // candidate again there.
            if (Cuts == 0 && Back && Front)
            {
                const FLOAT BackEnd = *(std::upper_bound(Maxs.begin(), Maxs.end(), At) - 1);
                const FLOAT FrontStart = *std::lower_bound(Mins.begin(), Mins.end(), At);
                if (FrontStart > BackEnd)
                    BestAt = (BackEnd + FrontStart) * 0.5f;
            }
        }
    }
    // Without a candidate each box fills the whole cell. Since the simple cases have returned
    // above, at least two boxes then share the same space.
    if (BestAxis == INDEX_NONE)
        appErrorf("BSP builder: boxes overlap in the cell (%g %g %g)-(%g %g %g)", Cell.Min.X, Cell.Min.Y, Cell.Min.Z,
                  Cell.Max.X, Cell.Max.Y, Cell.Max.Z);

    // Portals offer no candidate planes of their own. One gets a node only where the plane chosen
    // from solid and zone edges coincides with it.
    INT iNode = PortalNode(Cell, BestAxis, BestAt);
    if (iNode == INDEX_NONE)
    {
        // Splitting nodes without a polygon share a single surface, made when the first of them
        // needs it, so that their iSurf refers to a real record.
        if (SheetSurf == INDEX_NONE)
        {
            SheetSurf = Model->Surfs.Num();
            FBspSurf* Sheet = new (Model->Surfs) FBspSurf;
            Sheet->pBase = Model->Points.AddItem(FVector(0, 0, 0));
            Sheet->vNormal = Sheet->vTextureU = Sheet->vTextureV = Model->Vectors.AddItem(FVector(0, 0, 1));
            Sheet->LightMapScale = 32.0f;
        }
        iNode = Model->Nodes.Num();
        FBspNode* Node = new (Model->Nodes) FBspNode;
        Node->Plane = FPlane(Axis(BestAxis), BestAt);
        Node->NodeFlags = 0x01;
        Node->iSurf = SheetSurf;
    }

    for (INT Side = 0; Side < 2; Side++)
    {
        FBox SideCell = Cell;
        (Side ? SideCell.Min[BestAxis] : SideCell.Max[BestAxis]) = BestAt;
        std::vector<FPiece> SidePieces;
        std::vector<FBuilderZone> SideZones;
        // The overlap test is strict, so a box that only touches the plane goes to one side. A box
        // that crosses it goes to both, clipped, and keeps its solid's index.
        for (const FPiece& Piece : Pieces)
            if (Overlaps(Piece.Box, SideCell))
                SidePieces.push_back(FPiece{Clipped(Piece.Box, SideCell), Piece.Solid});
        for (const FBuilderZone& Z : CellZones)
            if (Overlaps(Z.Box, SideCell))
                SideZones.push_back(FBuilderZone{Clipped(Z.Box, SideCell), Z.Zone});
        // The node is passed on by index because the recursion appends to Model->Nodes and may
        // move the array. The child is built in full before it is linked.
        Attach(iNode, Side, BuildCell(SideCell, SidePieces, SideZones));
    }
    return FChild{iNode, INDEX_NONE, 0};
}

// Fills in the masks from the leaves up and returns the union for the parent. A side with neither
// child nor leaf is solid and adds no zone.
FZoneBits FBspBuilder::ZoneMaskOf(INT iNode)
{
    FZoneBits Mask;
    for (INT Side = 0; Side < 2; Side++)
    {
        const FBspNode& Node = Model->Nodes(iNode);
        const INT Child = Side ? Node.iFront : Node.iBack;
        if (Child != INDEX_NONE)
        {
            const FZoneBits Below = ZoneMaskOf(Child);
            for (INT w = 0; w < 4; w++)
                Mask.Words[w] |= Below.Words[w];
        }
        else if (Node.iLeaf[Side] != INDEX_NONE)
            Mask.Set(Node.iZone[Side]);
    }
    // A face on a zone's edge touches the zone it faces too (its front leaf
    // is its cell's).
    for (INT i = iNode, Steps = 0; i != INDEX_NONE && Steps < Model->Nodes.Num(); i = Model->Nodes(i).iPlane, Steps++)
        if (Model->Nodes(i).NumVertices)
            Mask.Set(Model->Nodes(i).iZone[1]);
    Model->Nodes(iNode).ZoneMask = Mask;
    return Mask;
}

/*-----------------------------------------------------------------------------
	The model.
-----------------------------------------------------------------------------*/

UModel* FBspBuilder::Build(UObject* Outer, FName Name)
{
    // Clipping a solid to the room leaves it unchanged only if it lies wholly inside. Solids may
    // touch the walls and each other, as the overlap test is strict; BuildCell depends on them
    // being apart.
    for (size_t i = 0; i < Solids.size(); i++)
    {
        if (Room.IsValid && !SameBox(Clipped(Solids[i].Box, Room), Solids[i].Box))
            appErrorf("BSP builder: solid %i leaves the room", (INT)i);
        for (size_t j = 0; j < i; j++)
            if (Overlaps(Solids[i].Box, Solids[j].Box))
                appErrorf("BSP builder: solids %i and %i overlap", (INT)j, (INT)i);
    }
    for (size_t i = 0; i < Zones.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (Overlaps(Zones[i].Box, Zones[j].Box))
                appErrorf("BSP builder: zones %i and %i overlap", (INT)j, (INT)i);

    Model = ConstructObject<UModel>(UModel::StaticClass(), Outer ? Outer : (UObject*)UObject::GetTransientPackage(),
                                    Name);
    for (size_t i = 0; i < Portals.size(); i++)
    {
        const FBox& Rect = Portals[i].Rect;
        // The comparisons count the axes without extent, and exactly one is required: none would
        // be a box, two a line. BrushPolygon and PortalNode rely on this to find the portal's
        // plane.
        if ((Rect.Min.X == Rect.Max.X) + (Rect.Min.Y == Rect.Max.Y) + (Rect.Min.Z == Rect.Max.Z) != 1)
            appErrorf("BSP builder: portal %i is not flat along one axis", (INT)i);
    }
    LeafCells.clear();
    SurfaceBrushModel = nullptr;
    SheetSurf = INDEX_NONE;
    // One entry per face key: two solids and one portal need 12 + 6 + 1 = 19, and FaceSurf twice
    // that for its two slots. Resetting these tables lets the same builder be used again, as their
    // indices refer to one model only.
    LastFaceNode.assign(Solids.size() * 6 + 6 + Portals.size(), INDEX_NONE);
    FaceSurf.assign(LastFaceNode.size() * 2, INDEX_NONE);
    SectionKeys.clear();

    const FBox Space = Room.IsValid ? Room : GWorldBox;
    std::vector<FPiece> Pieces;
    for (size_t i = 0; i < Solids.size(); i++)
        Pieces.push_back(FPiece{Solids[i].Box, (INT)i});
    std::vector<FBuilderZone> SpaceZones;
    for (const FBuilderZone& Z : Zones)
    {
        // The count is the highest zone number plus one, so gaps in the numbering are included,
        // and a zone outside the space still counts.
        Model->NumZones = std::max(Model->NumZones, Z.Zone + 1);
        if (Overlaps(Z.Box, Space))
            SpaceZones.push_back(FBuilderZone{Clipped(Z.Box, Space), Z.Zone});
    }
    // Without a room the solids stand in open space; with one, everything beyond the walls is
    // solid.
    Model->RootOutside = Room.IsValid ? 0 : 1;
    if (Room.IsValid)
    {
        INT iFirst, iLastWall;
        BuildWalls(iFirst, iLastWall);
        Attach(iLastWall, 1, BuildCell(Room, Pieces, SpaceZones));
        BuildLaterWallPieces();
    }
    else if (!Pieces.empty() || !SpaceZones.empty())
        BuildCell(Space, Pieces, SpaceZones);
    // Node 0 is the root either way: the first wall when there is a room, otherwise the first node
    // BuildCell makes. A space that is a single leaf has no nodes and needs no masks.
    if (Model->Nodes.Num())
        ZoneMaskOf(0);
    for (const FBuilderZone& Z : Zones)
        if (Z.ZoneActor)
            Model->Zones[Z.Zone].ZoneActor = Z.ZoneActor;
    AddPermeatingLights();
    if (bLightMaps)
        BakeLightMaps();

    if (Room.IsValid)
    {
        Model->BoundingBox = FBox(Model->Points.GetTypedData(), Model->Points.Num());
        Model->BoundingSphere = FSphere(Model->Points.GetTypedData(), Model->Points.Num());
    }
    else
    {
        // A brush: its faces are its source polygons too.
        Model->Polys = ConstructObject<UPolys>(UPolys::StaticClass(), Model->GetOuter(), NAME_None, OF_Transactional);
        for (INT i = 0; i < Model->Nodes.Num(); i++)
        {
            const FBspNode& Node = Model->Nodes(i);
            if (!Node.NumVertices)
                continue;
            FBspSurf& Surf = Model->Surfs(Node.iSurf);
            FPoly* Poly = new (Model->Polys->Element) FPoly;
            Poly->NumVertices = Node.NumVertices;
            for (INT k = 0; k < Node.NumVertices; k++)
                Poly->Vertex[k] = Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
            Poly->Base = Poly->Vertex[0];
            Poly->Normal = Model->Vectors(Surf.vNormal);
            Poly->TextureU = Model->Vectors(Surf.vTextureU);
            Poly->TextureV = Model->Vectors(Surf.vTextureV);
            Poly->PolyFlags = Surf.PolyFlags;
            Poly->Material = Surf.Material;
            Poly->iBrushPoly = Model->Polys->Element.Num() - 1;
            // A surface cut into several polygons refers to the first of them. One that already
            // has an index from BrushPolygon keeps it.
            if (Surf.iBrushPoly == INDEX_NONE)
                Surf.iBrushPoly = Poly->iBrushPoly;
        }
        Model->BuildBound();
    }
    // The builder lets go of the model, so a later Build starts a new one. SurfaceBrushModel stays
    // set until then.
    UModel* Result = Model;
    Model = nullptr;
    return Result;
}

// Room keeps its default, and the box is the builder's only solid.
UModel* BuildBrushBox(const FBuilderBox& Box, UObject* Outer, UBOOL bLightMaps)
{
    FBspBuilder Builder;
    Builder.Solids.push_back(Box);
    Builder.bLightMaps = bLightMaps;
    return Builder.Build(Outer);
}

// Places Count solids at random, trying again whenever one lands too close to another. The floor
// grows with the count: for 10 solids Side is 4 and Half 500, giving a room 1000 units square and
// 512 high.
FBspBuilder RandomRoom(INT Count, DWORD Seed)
{
    DWORD State = Seed;
    auto Random = [&State](INT Range) {
        // A linear congruential generator: the same Seed gives the same series. The low eight bits
        // are dropped because they repeat with short periods. Range must be above zero.
        State = State * 1664525u + 1013904223u;
        return (INT)((State >> 8) % (DWORD)Range);
    };
    FBspBuilder Builder;
    INT Side = 1;
    while (Side * Side < Count)
        Side++;
    const FLOAT Half = (FLOAT)(Side * 100 + 100);
    Builder.Room = FBox(FVector(-Half, -Half, 0), FVector(Half, Half, 512));
    while ((INT)Builder.Solids.size() < Count)
    {
        // Integer corners keep every plane exact; a third stand on the floor.
        const FVector Size((FLOAT)(10 + Random(160)), (FLOAT)(10 + Random(160)), (FLOAT)(10 + Random(160)));
        // The ranges keep each solid inside the room, as Build demands. Sizes run from 10 to 169
        // and Half is at least 200, so the range passed to Random stays positive.
        const FVector Min((FLOAT)(Random((INT)(2 * Half - Size.X)) - (INT)Half),
                          (FLOAT)(Random((INT)(2 * Half - Size.Y)) - (INT)Half),
                          Random(3) == 0 ? 0.0f : (FLOAT)Random((INT)(512 - Size.Z)));
        const FBox Box(Min, Min + Size);
        // Apart from the others by at least a unit.
        const FBox Grown(Box.Min - FVector(1, 1, 1), Box.Max + FVector(1, 1, 1));
        UBOOL bFree = 1;
        for (const FBuilderBox& Other : Builder.Solids)
            bFree &= !Overlaps(Grown, Other.Box);
        if (bFree)
            Builder.Solids.push_back(FBuilderBox(Box));
    }
    return Builder;
}
