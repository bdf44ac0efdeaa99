/*
 * Answers point, line and swept-box queries against a static mesh's own triangles, or passes them
 * to the base class or the mesh's simple model, and serializes the triangle tree. PointCheck and
 * LineCheck first have the tree validated, then build a check object whose Check walks it from
 * node 0. The walks cull in mesh space; box queries then clip in world space, using vertices and
 * planes held in a cache entry per owner and mesh, while a zero-extent line stays in mesh space.
 * All walks share one global frame stack, so one must finish before the next begins. Check returns
 * 1 for a hit, whereas PointCheck and LineCheck return 0 for a hit and 1 for none.
 */
#include "physics/XnStaticMeshCollision.h"

#include "core/XnArchiveFields.h"

// The order of the fields here is the archive layout, for loading as well as saving, so moving a
// line changes how existing data is read.
FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionTriangle& T)
{
    Ar << T.Plane;
    for (FPlane& P : T.EdgePlanes)
        Ar << P;
    // Indices go through SerializeIndexWidened instead of a plain <<, here and for the nodes
    // below, so both types must keep using the same helper to stay readable.
    for (_WORD& Index : T.VertexIndices)
        SerializeIndexWidened(Ar, Index);
    SerializeIndexWidened(Ar, T.MaterialIndex);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionNode& N)
{
    // The order is triangle, coplanar link, back child, front child, then bounds; ChildIndices[0]
    // is the side behind the triangle's plane and ChildIndices[1] the side in front.
    SerializeIndexWidened(Ar, N.TriangleIndex);
    SerializeIndexWidened(Ar, N.CoplanarIndex);
    SerializeIndexWidened(Ar, N.ChildIndices[0]);
    SerializeIndexWidened(Ar, N.ChildIndices[1]);
    return Ar << N.BoundingBox;
}

/*-----------------------------------------------------------------------------
	Static-mesh collision: the cached world copy, clipping and the checks.
-----------------------------------------------------------------------------*/

#include "core/FOutputDevice.h"
#include "materials/XnMaterial.h"
#include "mesh/XnPrimitive.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

// Zero makes LineCheck ignore the simple model and test the triangles. PointCheck does not read
// this switch.
INT GUseStaticMeshSimpleCollision = 1;

namespace
{
constexpr _WORD NoNode = 0xFFFF;
// Trace flag: the query wants the mesh's own triangles.
constexpr DWORD TraceOwnTriangles = 0x100;
// Entries of this size or more are refused.
constexpr INT LargestEntry = 0x20000;

// Half the width of a box with half-extents E, measured along the plane's normal: the box touches
// the plane when its centre is within this distance of it. For the normal (0.6, 0.8, 0) and E =
// (10, 10, 20) it is 6 + 8 + 0 = 14. W plays no part.
FLOAT MeshPushOut(const FPlane& P, const FVector& E)
{
    return (fabsf(P.X * E.X) + fabsf(P.Y * E.Y)) + fabsf(P.Z * E.Z);
}

// The entry of (Owner, StaticMesh) in the memory cache, locked, with its
// check count raised; null (after the message) when it would be too large.
FCachedCollisionData* GetCollisionEntry(AActor* Owner, UStaticMesh* StaticMesh, FMemCache::FCacheItem*& Item)
{
    // The mesh index fills the upper 32 bits. Shifting the owner index left by 8 drops its top 8
    // bits, so owners whose indices differ by 0x1000000 get the same id; the pointer comparison
    // below catches that.
    const QWORD Id = ((QWORD)(DWORD)StaticMesh->GetIndex() << 32) |
                     (QWORD)(DWORD)(((DWORD)Owner->GetIndex() << 8) + 0xE3u);
    Item = nullptr;
    FCachedCollisionData* Data = (FCachedCollisionData*)GCache.Get(Id, Item, 16);
    if (Data && (Data->Owner != Owner || Data->StaticMesh != StaticMesh))
    {
        // Two pairs share the id: rebuild it for this one.
        Item->Unlock();
        // The lock taken by Get has to be released before the flush, and both pointers are cleared
        // so that the creation branch below runs as for a plain miss.
        GCache.Flush(Id, 0xFFFFFFFF, 0);
        Data = nullptr;
        Item = nullptr;
    }
    // A new entry takes the owner's placement in its constructor. A found one takes it again
    // unless the owner is bStatic, because a movable owner may have a different transform since
    // the last check.
    if (!Data)
    {
        // Summed in 64 bits, so that large face and vertex counts cannot wrap round and slip under
        // the limit. The terms must match the layout the constructor sets up: header, faces,
        // vertices.
        const long long Size = FCachedCollisionData::HeaderBytes +
                               (long long)FCachedCollisionData::FaceBytes * StaticMesh->CollisionTriangles.Num() +
                               (long long)FCachedCollisionData::VertexBytes * StaticMesh->VertexStream.Vertices.Num();
        if (Size > LargestEntry)
        {
            GLog->Logf("ERROR: too many faces in CollisionMesh %s, %d faces , %d bytes", StaticMesh->GetFullName(),
                       StaticMesh->CollisionTriangles.Num(), (INT)(Size > 0x7FFFFFFF ? 0x7FFFFFFF : Size));
            // The box checks treat this null as no hit, so a mesh over the limit does not stop
            // boxes by its triangles. Zero-extent lines use no entry and are not affected.
            return nullptr;
        }
        BYTE* Block = GCache.Create(Id, Item, (INT)Size, 16, 0);
        // Built in place because the constructor derives the face and vertex arrays from its own
        // address; a copy of the object elsewhere would still point into this block.
        Data = new (Block) FCachedCollisionData(Owner, StaticMesh);
    }
    else if (!Owner->bStatic)
        Data->TakePlacement();
    // Raising the count makes the LastCheck stamps of earlier checks stale without touching the
    // faces. A new entry goes from 0 to 1, so its faces, stamped 0, do not count as tested
    // already.
    Data->CheckCount++;
    return Data;
}

// The material of a hit on the triangle: the owner's skin, the mesh's slot,
// or the default material (a slot beyond the mesh's is none).
UMaterial* HitMaterial(AActor* Owner, UStaticMesh* StaticMesh, BYTE MaterialIndex)
{
    // A skin on the owner wins over the mesh's own material for the same slot.
    if (UMaterial* Skin = Owner->GetSkin(MaterialIndex))
        return Skin;
    if (MaterialIndex < StaticMesh->Materials.Num() && StaticMesh->Materials(MaterialIndex).Material)
        return StaticMesh->Materials(MaterialIndex).Material;
    // The class default is property data laid out as the class's objects.
    BYTE* Defaults = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
    // The result may be null when no default is set, so a hit can carry no material.
    UMaterial* Default = *(UMaterial**)(Defaults + STRUCT_OFFSET(UMaterial, DefaultMaterial));
    return Default ? CastChecked<UMaterial>(Default) : nullptr;
}

// One frame of a tree walk kept on an explicit stack (a chain of nodes
// must not exhaust the call stack): the walk's node, the side it started
// on, where it stands and whether it has a hit.
enum EWalkStage : BYTE
{
    // F.Node is still to be examined. Moving on to a child without pushing stays in this stage and
    // reuses the frame.
    WALK_Loop,
    // The walk of the near child has ended and its result is in bReturned.
    WALK_AfterNear,
    // The walk of the coplanar chain has ended; the node's own triangle comes next, then the far
    // child.
    WALK_AfterCoplanar,
};

struct FWalkFrame
{
    // NoNode is allowed here and ends the walk at once with whatever bHit holds.
    INT Node;
    // Index into ChildIndices of the near child, so 1 - Side is the far one.
    BYTE Side;
    BYTE Stage;
    // Collects hits over all the nodes this frame passes through, since one frame may move down
    // several levels.
    BYTE bHit;
    // Distances of the sweep's start and end from the node's plane, and the box's half width along
    // it. They are kept in the frame because they are needed again after the nested walks. The box
    // at rest leaves them zero, and the line leaves Push zero.
    FLOAT D0, D1, Push;
};

// Room for a walk down a tree of every node the indices can name. The
// checks run one at a time on the main thread.
constexpr INT WalkDepth = 0x10001;
// A sound tree has at most 65535 nodes, so the longest chain needs that many frames plus one for
// its closing NoNode: 65536, within the 65537 here. Each Check starts at frame 0, so starting one
// inside another would overwrite the outer walk.
FWalkFrame GWalkFrames[WalkDepth];

// Starts a nested walk from Node; 0 when the stack is full (only a tree the
// soundness check refused could get there).
UBOOL PushWalk(INT& Depth, INT Node)
{
    // The callers turn this 0 into the end of their current walk, which then returns the hits
    // found so far.
    if (Depth + 1 >= WalkDepth)
        return 0;
    // Depth is the caller's own variable, so its loop continues in the new frame on the next pass.
    // The caller must set its Stage before calling, or it would resume in the wrong place when
    // this walk ends.
    GWalkFrames[++Depth] = FWalkFrame{Node, 0, WALK_Loop, 0, 0, 0, 0};
    return 1;
}
} // namespace

/*-----------------------------------------------------------------------------
	The cached world copy.
-----------------------------------------------------------------------------*/

FCachedCollisionData::FCachedCollisionData(AActor* InOwner, UStaticMesh* InStaticMesh)
    : Owner(InOwner), StaticMesh(InStaticMesh), CheckCount(0)
{
    TakePlacement();
    // Both arrays live in the same cache block, directly behind the header, and are sized by the
    // mesh's counts at this moment.
    CachedFaces = (FCachedCollisionFace*)((BYTE*)this + HeaderBytes);
    CachedVertices = (FCachedCollisionVertex*)((BYTE*)CachedFaces + FaceBytes * StaticMesh->CollisionTriangles.Num());
    for (INT i = 0; i < StaticMesh->CollisionTriangles.Num(); i++)
    {
        // The block is raw memory, so the flags must be cleared by hand. Planes and positions are
        // left unset and worked out when first asked for.
        CachedFaces[i].bValid = 0;
        CachedFaces[i].LastCheck = 0;
    }
    for (INT i = 0; i < StaticMesh->VertexStream.Vertices.Num(); i++)
        CachedVertices[i].bValid = 0;
}

void FCachedCollisionData::TakePlacement()
{
    // The cached faces and vertices need no reset here: while the owner is not bStatic nothing
    // marks them valid, so they are computed afresh from the current transform.
    WorldToLocal = Owner->WorldToLocal();
    // A negative determinant means the owner is mirrored, which turns the winding of the triangles
    // round; ClipWithTriangle corrects for it.
    Determinant = Owner->LocalToWorld().Determinant();
}

FVector* FCachedCollisionData::GetCachedVertex(INT VertexIndex)
{
    // The index is not checked here; StaticMeshCollisionIsSound has compared every triangle's
    // indices with the vertex count beforehand.
    FCachedCollisionVertex& Vertex = CachedVertices[VertexIndex];
    if (!Vertex.bValid)
    {
        // The flag is set only for a bStatic owner, so its vertices are transformed once per entry
        // and those of a movable owner at each call.
        Vertex.bValid = Owner->bStatic;
        Vertex.Position = Owner->LocalToWorld().TransformFVector(StaticMesh->VertexStream.Vertices(VertexIndex).Position);
    }
    // This points into the cache entry, so it must not be kept after the entry is unlocked.
    return &Vertex.Position;
}

/*-----------------------------------------------------------------------------
	Clipping.
-----------------------------------------------------------------------------*/

UBOOL FClippedBox::ClipTo(const FPlane& P)
{
    // How far the box must move along the normal to clear the plane. With the plane z = 0 facing
    // up, a centre at z = 5 and a half height of 8, it is 8 - 5 = 3.
    const FLOAT Depth = MeshPushOut(P, Extent) - P.PlaneDot(Center);
    // Keeping the smallest depth over all planes gives the shortest way out of the triangle, and
    // its direction.
    if (Depth < HitDist)
    {
        HitNormal = P;
        HitDist = Depth;
    }
    // A box that just touches the plane has depth 0 and counts as outside. One such plane
    // separates box and triangle, so the callers drop the clip.
    return Depth > 0.0f;
}

// Narrows the span T0 to T1 of the sweep in which the box is behind all planes so far. Growing the
// plane outward by Push lets the box be treated as a point.
UBOOL FClippedLine::ClipTo(const FPlane& P)
{
    const FLOAT Push = MeshPushOut(P, Extent);
    const FLOAT D0 = P.PlaneDot(Start), D1 = P.PlaneDot(End);
    // The sweep heads into the plane, so it sets an entry time. With D0 = 10, D1 = -10 and Push =
    // 2, T = (2 - 10) / (-20) = 0.4. The latest entry wins, and its plane gives the contact
    // normal. The threshold also keeps the divisor away from zero.
    if (D0 - D1 > 0.00001f)
    {
        const FLOAT T = (Push - D0) / (D1 - D0);
        if (T > T0)
        {
            T0 = T;
            HitNormal = P;
            bEntered = 1;
        }
    }
    else if (D0 - D1 < -0.00001f)
    {
        // Heading out of the plane gives an exit time, of which the earliest wins: D0 = -10, D1 =
        // 10 and Push = 2 give 12 / 20 = 0.6.
        const FLOAT T = (Push - D0) / (D1 - D0);
        if (T < T1)
            T1 = T;
    }
    else if (D0 > Push && D1 > Push)
        return 0;
    // A sweep parallel to the plane and behind it changes neither time. An empty span is a miss,
    // as is one that ends at or before the start.
    return T0 < T1 && T1 > 0.0f;
}

// Clips against the six faces of the box, each with an outward normal. For Min.X = 2 the first
// plane gives -x + 2, which is positive, hence outside, for x below 2. It stops at the first plane
// that leaves nothing.
template <class T>
UBOOL ClipWithBox(FBox Box, T& Clip)
{
    return Clip.ClipTo(FPlane(-1, 0, 0, -Box.Min.X)) && Clip.ClipTo(FPlane(1, 0, 0, Box.Max.X)) &&
           Clip.ClipTo(FPlane(0, -1, 0, -Box.Min.Y)) && Clip.ClipTo(FPlane(0, 1, 0, Box.Max.Y)) &&
           Clip.ClipTo(FPlane(0, 0, -1, -Box.Min.Z)) && Clip.ClipTo(FPlane(0, 0, 1, Box.Max.Z));
}

// Clips against the plane that holds the edge and runs parallel to the axis. These planes catch a
// box that passes beside a slanted edge, which the bounds and the face plane alone would let
// through as a hit.
template <class T>
UBOOL ClipWithEdge(FVector Point, FVector Edge, FVector EdgeNormal, FVector Axis, T& Clip)
{
    FVector L = (Axis ^ Edge).SafeNormal();
    // The cross product may point to either side, so it is turned to agree with EdgeNormal;
    // otherwise the wrong side of the edge would count as outside.
    if ((L | EdgeNormal) < 0.0f)
        L = -L;
    return Clip.ClipTo(FPlane(L, Point | L));
}

// Tests box against triangle with separating planes: six from the triangle's bounds, two from its
// face and up to nine from three edges and three axes, 17 in all. It returns 0 at the first plane
// that separates them, and then the values in Clip are partial and must not be used.
template <class T>
UBOOL ClipWithTriangle(FCachedCollisionData* Data, const FStaticMeshCollisionTriangle* Triangle, _WORD TriangleIndex,
                       T& Clip)
{
    FCachedCollisionFace& Face = Data->CachedFaces[TriangleIndex];
    if (!Face.bValid)
    {
        // As with the vertices, a movable owner's plane is never marked valid and is rebuilt for
        // each test.
        Face.bValid = Data->Owner->bStatic;
        FPlane Plane(*Data->GetCachedVertex(Triangle->VertexIndices[2]), *Data->GetCachedVertex(Triangle->VertexIndices[1]),
                     *Data->GetCachedVertex(Triangle->VertexIndices[0]));
        // Mirroring reverses the winding, so the plane built from the corners faces the wrong way
        // and has to be negated as a whole, W included.
        if (Data->Determinant < 0.0f)
            Plane = FPlane(-Plane.X, -Plane.Y, -Plane.Z, -Plane.W);
        Face.Plane = Plane;
    }
    FVector V[3] = {*Data->GetCachedVertex(Triangle->VertexIndices[0]), *Data->GetCachedVertex(Triangle->VertexIndices[1]),
                    *Data->GetCachedVertex(Triangle->VertexIndices[2])};
    // The corners are reversed for the same reason as the plane. Both must change together, or
    // EdgeNormal below would point to the other side of every edge.
    if (Data->Determinant < 0.0f)
    {
        const FVector Swap = V[0];
        V[0] = V[2];
        V[2] = Swap;
    }
    if (!ClipWithBox(FBox(V, 3), Clip))
        return 0;
    const FPlane& P = Face.Plane;
    // The triangle has no thickness, so it is clipped from both sides; a box can therefore be
    // stopped by, or pushed out of, its back as well.
    if (!Clip.ClipTo(P) || !Clip.ClipTo(FPlane(-P.X, -P.Y, -P.Z, -P.W)))
        return 0;
    static const FVector Axes[3] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
    for (INT i = 0; i < 3; i++)
    {
        const FVector Edge = V[(i + 1) % 3] - V[i];
        const FVector EdgeNormal = static_cast<const FVector&>(P) ^ Edge;
        for (INT A = 0; A < 3; A++)
        {
            // An axis the edge runs along offers no plane.
            const FLOAT O1 = Edge[(A + 1) % 3], O2 = Edge[(A + 2) % 3];
            if (O1 == 0.0f && O2 == 0.0f)
                continue;
            if (!ClipWithEdge(V[i], Edge, EdgeNormal, Axes[A], Clip))
                return 0;
        }
    }
    return 1;
}

// The template bodies are in this source file, so other files can link against them only through
// these explicit instantiations.
template UBOOL ClipWithBox<FClippedBox>(FBox, FClippedBox&);
template UBOOL ClipWithBox<FClippedLine>(FBox, FClippedLine&);
template UBOOL ClipWithEdge<FClippedBox>(FVector, FVector, FVector, FVector, FClippedBox&);
template UBOOL ClipWithEdge<FClippedLine>(FVector, FVector, FVector, FVector, FClippedLine&);
template UBOOL ClipWithTriangle<FClippedBox>(FCachedCollisionData*, const FStaticMeshCollisionTriangle*, _WORD,
                                             FClippedBox&);
template UBOOL ClipWithTriangle<FClippedLine>(FCachedCollisionData*, const FStaticMeshCollisionTriangle*, _WORD,
                                              FClippedLine&);

// Finds when the line crosses the nearer face on each axis, and takes the latest of these times as
// the moment it could enter the box. For a box from 0 to 10, Start (-5, 5, 5) and Direction (20,
// 0, 0) that is 5 / 20 = 0.25. Times are fractions of Direction, which must therefore be the full,
// unnormalized way from start to end.
UBOOL FLineBoxIntersection(const FBox& Box, const FVector& Start, const FVector&, const FVector& Direction,
                           const FVector& OneOverDirection)
{
    UBOOL bStartInside = 1;
    FLOAT Time[3];
    for (INT A = 0; A < 3; A++)
    {
        if (Start[A] < Box.Min[A])
        {
            // A line that starts below the box and does not move up on this axis cannot reach it.
            // Leaving here also keeps the reciprocal of a zero component from being used.
            if (Direction[A] <= 0.0f)
                return 0;
            bStartInside = 0;
            Time[A] = (Box.Min[A] - Start[A]) * OneOverDirection[A];
        }
        else if (Start[A] > Box.Max[A])
        {
            if (Direction[A] >= 0.0f)
                return 0;
            bStartInside = 0;
            Time[A] = (Box.Max[A] - Start[A]) * OneOverDirection[A];
        }
        else
            Time[A] = 0.0f;
    }
    if (bStartInside)
        return 1;
    FLOAT MaxTime = Time[0] > Time[1] ? Time[0] : Time[1];
    MaxTime = MaxTime > Time[2] ? MaxTime : Time[2];
    // Past 1 the line ends before it gets to the box.
    if (MaxTime < 0.0f || MaxTime > 1.0f)
        return 0;
    // The latest crossing is a real entry only if the point lies within the box on the other axes
    // too. The slack of 0.1 absorbs rounding, at the price of letting a few near misses through to
    // the finer tests.
    const FVector P = Start + Direction * MaxTime;
    for (INT A = 0; A < 3; A++)
        if (!(P[A] > Box.Min[A] - 0.1f && P[A] < Box.Max[A] + 0.1f))
            return 0;
    return 1;
}

/*-----------------------------------------------------------------------------
	The soundness check.
-----------------------------------------------------------------------------*/

UBOOL StaticMeshCollisionIsSound(UStaticMesh* StaticMesh)
{
    // Zero means not examined yet, 1 sound, -1 refused. The verdict is kept, so changes to the
    // arrays after the first call go unnoticed while the state is nonzero.
    if (StaticMesh->CollisionDataState)
        return StaticMesh->CollisionDataState > 0;
    const TArray<FStaticMeshCollisionNode>& Nodes = StaticMesh->CollisionNodes;
    const TArray<FStaticMeshCollisionTriangle>& Triangles = StaticMesh->CollisionTriangles;
    const INT VertexCount = StaticMesh->VertexStream.Vertices.Num();
    // With at most 0xFFFF nodes the highest index is 0xFFFE, which leaves 0xFFFF free to mean no
    // node. Triangles have no such reserved value, so all 0x10000 indices may be used.
    UBOOL bSound = Nodes.Num() <= NoNode && Triangles.Num() <= 0x10000;
    for (INT i = 0; bSound && i < Triangles.Num(); i++)
        for (_WORD Index : Triangles(i).VertexIndices)
            bSound &= Index < VertexCount;
    auto Link = [&](_WORD Index) { return Index == NoNode || Index < Nodes.Num(); };
    for (INT i = 0; bSound && i < Nodes.Num(); i++)
    {
        const FStaticMeshCollisionNode& Node = Nodes(i);
        // The triangle must exist for each node, while the three links may be NoNode.
        bSound = Node.TriangleIndex < Triangles.Num() && Link(Node.CoplanarIndex) && Link(Node.ChildIndices[0]) &&
                 Link(Node.ChildIndices[1]);
    }
    // No node may be reached twice from node 0 (that would be a loop or a
    // shared subtree).
    if (bSound && Nodes.Num())
    {
        TArray<BYTE> Reached;
        Reached.AddZeroed(Nodes.Num());
        TArray<_WORD> Pending;
        // The walk uses a list instead of recursion, so that a long chain cannot exhaust the call
        // stack. Nodes that node 0 does not lead to are not counted as an error.
        Pending.AddItem(0);
        while (bSound && Pending.Num())
        {
            const _WORD Index = Pending(Pending.Num() - 1);
            Pending.Remove(Pending.Num() - 1);
            // The first visit reads 0 and marks the node; a second visit reads nonzero and ends
            // the loop. This is also what makes the loop finish on a cyclic tree.
            if (Reached(Index)++)
                bSound = 0;
            const FStaticMeshCollisionNode& Node = Nodes(Index);
            for (_WORD Next : {Node.ChildIndices[0], Node.ChildIndices[1], Node.CoplanarIndex})
                if (Next != NoNode)
                    Pending.AddItem(Next);
        }
    }
    // Storing the verdict also means that the warning below appears once for a refused mesh, not
    // at every query.
    StaticMesh->CollisionDataState = bSound ? 1 : -1;
    if (!bSound)
        GLog->Logf(NAME_Warning, "%s: collision triangles or tree out of range or looping; no triangle collision",
                   StaticMesh->GetFullName());
    return bSound;
}

/*-----------------------------------------------------------------------------
	The box at rest.
-----------------------------------------------------------------------------*/

FBoxCollisionCheck::FBoxCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh,
                                       FVector InLocation, FVector InExtent)
    : Hit(InHit), Owner(InOwner), StaticMesh(InStaticMesh), Location(InLocation), Extent(InExtent),
      LocalLocation(0, 0, 0), LocalExtent(0, 0, 0), BestDist(100000.0f), CacheItem(nullptr), CachedData(nullptr)
{
    // The entry stays locked for the life of this object, since Check keeps using its faces and
    // vertices.
    CachedData = GetCollisionEntry(Owner, StaticMesh, CacheItem);
    if (!CachedData)
        return;
    LocalLocation = CachedData->WorldToLocal.TransformFVector(Location);
    // The transformed box is the axis-aligned bound of the turned one, so it can be larger:
    // extents (10, 10, 10) turned 45 degrees about z become about (14.1, 14.1, 10). That is enough
    // for culling, and the exact test is done in world space. The subtraction cancels the
    // translation.
    const FBox Box = FBox(-Extent, Extent).TransformBy(CachedData->WorldToLocal);
    LocalExtent = (Box.Max - Box.Min) * 0.5f;
}

// Releases the lock taken by GetCollisionEntry; FSweptBoxCollisionCheck relies on this destructor
// as well.
FBoxCollisionCheck::~FBoxCollisionCheck()
{
    if (CacheItem)
        CacheItem->Unlock();
}

// Walks the near child, the coplanar chain if that found nothing, the node's own triangle and then
// the far child. A hit does not stop the walk, because a later triangle may offer a shorter way
// out.
UBOOL FBoxCollisionCheck::Check(INT NodeIndex)
{
    if (!CachedData)
        return 0;
    const TArray<FStaticMeshCollisionNode>& Nodes = StaticMesh->CollisionNodes;
    const TArray<FStaticMeshCollisionTriangle>& Triangles = StaticMesh->CollisionTriangles;
    INT Depth = 0;
    GWalkFrames[0] = FWalkFrame{NodeIndex, 0, WALK_Loop, 0, 0, 0, 0};
    UBOOL bReturned = 0;
    for (;;)
    {
        // Fetched anew at each pass, because pushing or ending a walk changes Depth.
        FWalkFrame& F = GWalkFrames[Depth];
        UBOOL bEnd = 0;
        if (F.Stage == WALK_Loop)
        {
            if (F.Node == NoNode)
                bEnd = 1;
            else
            {
                const FStaticMeshCollisionNode& Node = Nodes(F.Node);
                const FPlane& Plane = Triangles(Node.TriangleIndex).Plane;
                const FBox& B = Node.BoundingBox;
                // The node's bounds, grown by the box, decide about its whole subtree: a miss
                // drops the children and the coplanar chain too, so the bounds must enclose them
                // all.
                if (!(B.Min.X - LocalExtent.X <= LocalLocation.X && LocalLocation.X <= B.Max.X + LocalExtent.X &&
                      B.Min.Y - LocalExtent.Y <= LocalLocation.Y && LocalLocation.Y <= B.Max.Y + LocalExtent.Y &&
                      B.Min.Z - LocalExtent.Z <= LocalLocation.Z && LocalLocation.Z <= B.Max.Z + LocalExtent.Z))
                    bEnd = 1;
                else
                {
                    // With Push = 14, a Dist of -20 puts the box wholly behind the plane, so only
                    // child 0 matters, and 20 puts it wholly in front, so only child 1. In neither
                    // case can the node's own triangle be touched. Anything between straddles the
                    // plane and needs both sides.
                    const FLOAT Dist = Plane.PlaneDot(LocalLocation), Push = MeshPushOut(Plane, LocalExtent);
                    if (Dist <= -Push)
                        F.Node = Node.ChildIndices[0];
                    else if (Dist >= Push)
                        F.Node = Node.ChildIndices[1];
                    else
                    {
                        F.Side = Dist > 0.0f;
                        F.Stage = WALK_AfterNear;
                        bEnd = !PushWalk(Depth, Node.ChildIndices[F.Side]);
                    }
                }
            }
        }
        else
        {
            const FStaticMeshCollisionNode& Node = Nodes(F.Node);
            if (F.Stage == WALK_AfterNear && !bReturned)
            {
                // The coplanar chain only when the near side had no hit.
                F.Stage = WALK_AfterCoplanar;
                bEnd = !PushWalk(Depth, Node.CoplanarIndex);
            }
            else
            {
                F.bHit |= bReturned;
                // The clip is given the best distance and normal so far, so a triangle needing a
                // longer push does not replace them.
                FClippedBox Clip(Location, Extent, BestDist, Hit->Normal);
                if (ClipWithTriangle(CachedData, &Triangles(Node.TriangleIndex), Node.TriangleIndex, Clip))
                {
                    // Moves the box out along the contact normal: z = 5 with an upward normal and
                    // HitDist = 3 gives z = 8.
                    Hit->Location = Location + static_cast<const FVector&>(Clip.HitNormal) * Clip.HitDist;
                    Hit->Normal = static_cast<const FVector&>(Clip.HitNormal);
                    Hit->Item = Node.TriangleIndex;
                    Hit->Material = HitMaterial(Owner, StaticMesh, Triangles(Node.TriangleIndex).MaterialIndex);
                    BestDist = Clip.HitDist;
                    F.bHit = 1;
                }
                // The far child takes over this frame instead of getting its own, which keeps the
                // stack from growing and bHit from being lost.
                F.Node = Node.ChildIndices[1 - F.Side];
                F.Stage = WALK_Loop;
            }
        }
        if (!bEnd)
        {
            bReturned = 0;
            continue;
        }
        // This walk ends: hand its result to the one that started it.
        bReturned = GWalkFrames[Depth].bHit;
        if (Depth == 0)
            return bReturned;
        Depth--;
    }
}

/*-----------------------------------------------------------------------------
	The zero-extent line.
-----------------------------------------------------------------------------*/

FLineCollisionCheck::FLineCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh,
                                         FVector InStart, FVector InEnd)
    : Hit(InHit), Owner(InOwner), StaticMesh(InStaticMesh), Start(InStart), End(InEnd),
      WorldToLocal(InOwner->WorldToLocal())
{
    // Works straight from the owner's matrix, without a cache entry, since the line is tested
    // against the mesh's own planes.
    LocalStart = WorldToLocal.TransformFVector(Start);
    LocalEnd = WorldToLocal.TransformFVector(End);
    // Left unnormalized, so that a time along the line is the same fraction in mesh space and in
    // world space.
    LocalDir = LocalEnd - LocalStart;
    // A zero component's reciprocal is never read.
    LocalOneOverDir = FVector(LocalDir.X != 0.0f ? 1.0f / LocalDir.X : 0.0f, LocalDir.Y != 0.0f ? 1.0f / LocalDir.Y : 0.0f,
                              LocalDir.Z != 0.0f ? 1.0f / LocalDir.Z : 0.0f);
}

// Visits the side the line starts on first, then the plane, then the far side, so the first hit
// found is the nearest and ends every walk above it.
UBOOL FLineCollisionCheck::Check(INT NodeIndex)
{
    const TArray<FStaticMeshCollisionNode>& Nodes = StaticMesh->CollisionNodes;
    const TArray<FStaticMeshCollisionTriangle>& Triangles = StaticMesh->CollisionTriangles;
    INT Depth = 0;
    GWalkFrames[0] = FWalkFrame{NodeIndex, 0, WALK_Loop, 0, 0, 0, 0};
    UBOOL bReturned = 0;
    for (;;)
    {
        FWalkFrame& F = GWalkFrames[Depth];
        UBOOL bEnd = 0;
        if (F.Stage == WALK_Loop)
        {
            if (F.Node == NoNode)
                bEnd = 1;
            else
            {
                const FStaticMeshCollisionNode& Node = Nodes(F.Node);
                const FPlane& Plane = Triangles(Node.TriangleIndex).Plane;
                if (!FLineBoxIntersection(Node.BoundingBox, LocalStart, LocalEnd, LocalDir, LocalOneOverDir))
                    bEnd = 1;
                else
                {
                    F.D0 = Plane.PlaneDot(LocalStart);
                    F.D1 = Plane.PlaneDot(LocalEnd);
                    // A line lying within 0.001 of the plane at both ends passes both tests; being
                    // first, this one sends it to the front child.
                    if (F.D0 > -0.001f && F.D1 > -0.001f)
                        F.Node = Node.ChildIndices[1];
                    else if (F.D0 < 0.001f && F.D1 < 0.001f)
                        F.Node = Node.ChildIndices[0];
                    else
                    {
                        // Here one end is at least 0.001 in front and the other at least 0.001
                        // behind, so D1 - D0 cannot be zero in the division for T later on.
                        F.Side = F.D0 > -0.001f;
                        F.Stage = WALK_AfterNear;
                        bEnd = !PushWalk(Depth, Node.ChildIndices[F.Side]);
                    }
                }
            }
        }
        else if (bReturned)
        {
            // The near side or the coplanar chain hit: that is the first hit.
            F.bHit = 1;
            bEnd = 1;
        }
        else if (F.Stage == WALK_AfterNear)
        {
            F.Stage = WALK_AfterCoplanar;
            bEnd = !PushWalk(Depth, Nodes(F.Node).CoplanarIndex);
        }
        else
        {
            const FStaticMeshCollisionNode& Node = Nodes(F.Node);
            const FStaticMeshCollisionTriangle& Triangle = Triangles(Node.TriangleIndex);
            // The crossing of the plane: D0 = 6 and D1 = -2 give T = -6 / -8 = 0.75.
            const FLOAT T = -F.D0 / (F.D1 - F.D0);
            const FVector P = LocalStart + LocalDir * T;
            // The edge planes face outward, so the point is inside when it is behind all three. A
            // point exactly on an edge is a miss.
            if (Triangle.EdgePlanes[0].PlaneDot(P) < 0.0f && Triangle.EdgePlanes[1].PlaneDot(P) < 0.0f &&
                Triangle.EdgePlanes[2].PlaneDot(P) < 0.0f)
            {
                // The planes are in mesh space, so the normal is turned to world space here;
                // LineCheck brings it to unit length and sets the location.
                Hit->Normal = Owner->LocalToWorld().TransformNormal(Triangle.Plane);
                Hit->Time = T;
                Hit->Item = Node.TriangleIndex;
                Hit->Material = HitMaterial(Owner, StaticMesh, Triangle.MaterialIndex);
                F.bHit = 1;
                bEnd = 1;
            }
            else
            {
                F.Node = Node.ChildIndices[1 - F.Side];
                F.Stage = WALK_Loop;
            }
        }
        if (!bEnd)
        {
            bReturned = 0;
            continue;
        }
        bReturned = GWalkFrames[Depth].bHit;
        if (Depth == 0)
            return bReturned;
        Depth--;
    }
}

/*-----------------------------------------------------------------------------
	The swept box.
-----------------------------------------------------------------------------*/

FSweptBoxCollisionCheck::FSweptBoxCollisionCheck(FCheckResult* InHit, AActor* InOwner, UStaticMesh* InStaticMesh,
                                                 FVector InStart, FVector InEnd, FVector InExtent)
    : FBoxCollisionCheck(InHit, InOwner, InStaticMesh, InStart, InExtent), Start(InStart), End(InEnd),
      LocalStart(LocalLocation), LocalEnd(0, 0, 0), LocalDir(0, 0, 0), LocalOneOverDir(0, 0, 0)
{
    // Without an entry the base class left its local values at zero, and Check returns before it
    // uses any of them.
    if (!CachedData)
        return;
    LocalEnd = CachedData->WorldToLocal.TransformFVector(End);
    LocalDir = LocalEnd - LocalStart;
    // A zero component gets a tiny value so that its reciprocal is finite. If the box starts one
    // unit outside the bounds on that axis, the time becomes 1 * 100000, far beyond 1, and counts
    // as a miss.
    for (INT A = 0; A < 3; A++)
        if (LocalDir[A] == 0.0f)
            (A == 0 ? LocalDir.X : A == 1 ? LocalDir.Y : LocalDir.Z) = 0.00001f;
    LocalOneOverDir = FVector(1.0f / LocalDir.X, 1.0f / LocalDir.Y, 1.0f / LocalDir.Z);
}

// Hit->Time is the best time so far and is read from the start, so the caller must set it
// beforehand; LineCheck sets 1. Unlike the line, a hit does not always end the walk, because a
// wide box can touch a triangle on the far side earlier.
UBOOL FSweptBoxCollisionCheck::Check(INT NodeIndex)
{
    if (!CachedData)
        return 0;
    const TArray<FStaticMeshCollisionNode>& Nodes = StaticMesh->CollisionNodes;
    const TArray<FStaticMeshCollisionTriangle>& Triangles = StaticMesh->CollisionTriangles;
    INT Depth = 0;
    GWalkFrames[0] = FWalkFrame{NodeIndex, 0, WALK_Loop, 0, 0, 0, 0};
    UBOOL bReturned = 0;
    // Where the sweep stands, against the plane, at the best hit so far.
    auto HitDist = [&](const FPlane& Plane) { return Plane.PlaneDot(LocalStart + LocalDir * Hit->Time); };
    for (;;)
    {
        FWalkFrame& F = GWalkFrames[Depth];
        UBOOL bEnd = 0;
        if (F.Stage == WALK_Loop)
        {
            if (F.Node == NoNode)
                bEnd = 1;
            else
            {
                const FStaticMeshCollisionNode& Node = Nodes(F.Node);
                const FPlane& Plane = Triangles(Node.TriangleIndex).Plane;
                // Growing the bounds by the box's extents turns the sweep of a box into that of
                // its centre.
                const FBox Reach(Node.BoundingBox.Min - LocalExtent, Node.BoundingBox.Max + LocalExtent);
                if (!FLineBoxIntersection(Reach, LocalStart, LocalEnd, LocalDir, LocalOneOverDir))
                    bEnd = 1;
                else
                {
                    F.D0 = Plane.PlaneDot(LocalStart);
                    F.D1 = Plane.PlaneDot(LocalEnd);
                    F.Push = MeshPushOut(Plane, LocalExtent);
                    // A side may be skipped only if the box clears the plane at both ends. With
                    // Push = 4, distances of -6 and -5 lead to child 0 alone, while -6 and -2 need
                    // both children.
                    if (F.D0 <= -F.Push && F.D1 <= -F.Push)
                        F.Node = Node.ChildIndices[0];
                    else if (F.D0 >= F.Push && F.D1 >= F.Push)
                        F.Node = Node.ChildIndices[1];
                    else
                    {
                        // Near is the side the sweep comes from, judged by its direction and not
                        // by where it starts: D0 = 3 and D1 = -9 move backward, so the front child
                        // goes first.
                        F.Side = F.D0 >= F.D1;
                        F.Stage = WALK_AfterNear;
                        bEnd = !PushWalk(Depth, Node.ChildIndices[F.Side]);
                    }
                }
            }
        }
        else if (F.Stage == WALK_AfterNear)
        {
            const FStaticMeshCollisionNode& Node = Nodes(F.Node);
            if (bReturned)
            {
                F.bHit = 1;
                // A hit before the box reaches the plane ends this walk.
                const FLOAT HD = HitDist(Triangles(Node.TriangleIndex).Plane);
                // With Side = 1 and Push = 4, a hit at distance 7 happens while the box is still
                // clear of the plane, so neither the plane's triangles nor those beyond it can be
                // hit earlier.
                if ((F.Side == 1 && HD > F.Push) || (F.Side == 0 && HD < -F.Push))
                    bEnd = 1;
            }
            if (!bEnd)
            {
                F.Stage = WALK_AfterCoplanar;
                bEnd = !PushWalk(Depth, Node.CoplanarIndex);
            }
        }
        else
        {
            F.bHit |= bReturned;
            const FStaticMeshCollisionNode& Node = Nodes(F.Node);
            const FStaticMeshCollisionTriangle& Triangle = Triangles(Node.TriangleIndex);
            FCachedCollisionFace& Face = CachedData->CachedFaces[Node.TriangleIndex];
            // Several nodes may refer to the same triangle. The stamp makes each one clipped at
            // most once per check, and it is set after a miss too.
            if (Face.LastCheck != CachedData->CheckCount)
            {
                // Hit->Time goes in as the limit for the clip, since T0 replaces it below without
                // another comparison.
                FClippedLine Clip(Start, End, Extent, Hit->Time);
                // If no plane raised T0 there is no entry and no contact normal, so the overlap is
                // not reported as a hit.
                if (ClipWithTriangle(CachedData, &Triangle, Node.TriangleIndex, Clip) && Clip.bEntered)
                {
                    Hit->Normal = static_cast<const FVector&>(Clip.HitNormal);
                    Hit->Time = Clip.T0;
                    Hit->Item = Node.TriangleIndex;
                    Hit->Material = HitMaterial(Owner, StaticMesh, Triangle.MaterialIndex);
                    F.bHit = 1;
                }
                Face.LastCheck = CachedData->CheckCount;
            }
            // The far side only when the sweep reaches it before the best hit.
            const INT Far = 1 - F.Side;
            UBOOL bNeeded = 1;
            if (F.bHit)
            {
                const FLOAT HD = HitDist(Triangle.Plane);
                // With Push = 4, a far child behind the plane, D0 = 20 and the hit at distance 9,
                // the box never reaches that side before the hit and it is skipped. A hit at
                // distance 3 would make the walk necessary.
                bNeeded = Far == 0 ? (F.D0 <= F.Push || HD <= F.Push) : (F.D0 >= -F.Push || HD >= -F.Push);
            }
            if (!bNeeded)
                bEnd = 1;
            else
            {
                F.Node = Node.ChildIndices[Far];
                F.Stage = WALK_Loop;
            }
        }
        if (!bEnd)
        {
            bReturned = 0;
            continue;
        }
        bReturned = GWalkFrames[Depth].bHit;
        if (Depth == 0)
            return bReturned;
        Depth--;
    }
}

/*-----------------------------------------------------------------------------
	The static mesh's checks.
-----------------------------------------------------------------------------*/

UBOOL UStaticMesh::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                              DWORD ExtraNodeFlags)
{
    // Returning 1 means nothing was hit.
    if (!Owner)
        return 1;
    if (Owner->bUseCylinderCollision)
        return UPrimitive::PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
    // The simple model replaces the triangles altogether here: when it reports no hit, they are
    // not tried.
    if (CollisionModel && UseSimpleBoxCollision)
        return CollisionModel->PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
    if (!CollisionNodes.Num() || !StaticMeshCollisionIsSound(this))
        return 1;
    UBOOL bHit;
    {
        // The inner block ends the check object, and with it the lock on the cache entry, before
        // the result is completed.
        FBoxCollisionCheck Check(&Result, Owner, this, Location, Extent);
        bHit = Check.Check(0);
    }
    if (!bHit)
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    // A normal of almost no length is left as it is, since dividing by its size would blow it up.
    if (Result.Normal.Size() >= 0.0000001f)
        Result.Normal = Result.Normal * (1.0f / Result.Normal.Size());
    return 0;
}

// End comes before Start in the parameters, whereas the check objects take Start first.
UBOOL UStaticMesh::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                             DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    if (!Owner)
        return 1;
    // The test is exact: the smallest nonzero extent on any axis makes this a swept box, with its
    // own simple-collision flag and its own check.
    const UBOOL bZeroExtent = Extent.X == 0.0f && Extent.Y == 0.0f && Extent.Z == 0.0f;
    if (Owner->bUseCylinderCollision)
        return UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    // The simple model answers alone when it is chosen, unless the caller asks for the triangles
    // through TraceFlags.
    if (GUseStaticMeshSimpleCollision && CollisionModel &&
        (bZeroExtent ? UseSimpleLineCollision : UseSimpleBoxCollision) && !(TraceFlags & TraceOwnTriangles))
    {
        const UBOOL R = CollisionModel->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
        if (UseSimpleLineCollision && Materials.Num())
            Result.Material = Materials(0).Material;
        return R;
    }
    if (!CollisionNodes.Num() || !StaticMeshCollisionIsSound(this))
        return 1;
    // This must come before the check, because the swept box takes it as the best time so far and
    // accepts earlier contacts.
    Result.Time = 1.0f;
    UBOOL bHit;
    if (bZeroExtent)
    {
        FLineCollisionCheck Check(&Result, Owner, this, Start, End);
        bHit = Check.Check(0);
    }
    else
    {
        FSweptBoxCollisionCheck Check(&Result, Owner, this, Start, End, Extent);
        bHit = Check.Check(0);
    }
    if (!bHit)
        return 1;
    // Stop just short of the contact: a tenth of the way back, at least 0.1
    // and at most 4 units.
    Result.Actor = Owner;
    Result.Primitive = this;
    const FVector Dir = End - Start;
    const FLOAT Len = Dir.Size();
    FLOAT PullBack;
    // PullBack is a fraction of the length. A length of 0.5 gives 0.2, or 0.1 units; 20 gives 0.1,
    // or 2 units; 400 gives 0.01, or 4 units. A length of zero gives infinity, which the clamp
    // below turns into time 0.
    if (0.1f < 0.1f / Len)
        PullBack = 0.1f / Len;
    else if (0.1f < 4.0f / Len)
        PullBack = 0.1f;
    else
        PullBack = 4.0f / Len;
    Result.Time -= PullBack;
    if (Result.Time < 0.0f)
        Result.Time = 0.0f;
    // Written as a negated comparison so that a time that is not a number also ends up as 1.
    if (!(Result.Time < 1.0f))
        Result.Time = 1.0f;
    // Computed from the shortened time, so location and time agree.
    Result.Location = Start + Dir * Result.Time;
    if (Result.Normal.Size() >= 0.0000001f)
        Result.Normal = Result.Normal * (1.0f / Result.Normal.Size());
    return 0;
}

FBox UStaticMesh::GetCollisionBoundingBox(const AActor* Owner) const
{
    // Without an owner there is no transform, so the box stays in mesh space.
    if (!Owner)
        return BoundingBox;
    if (Owner->bUseCylinderCollision)
        return UPrimitive::GetCollisionBoundingBox(Owner);
    FBox Box = BoundingBox.TransformBy(Owner->LocalToWorld());
    // Either the triangles or the simple model may answer a query, so the bounds have to cover
    // both.
    if (CollisionModel)
        Box += CollisionModel->GetCollisionBoundingBox(Owner);
    return Box;
}
