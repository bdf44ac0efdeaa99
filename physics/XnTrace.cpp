// Collision against a BSP model: the model's entry points and the walks
// behind them.
#include "physics/XnTrace.h"

#include <cmath>

#include "materials/XnMaterial.h"
#include "world/XnActor.h"

// Moves a point or a box through a BSP tree, or rests it there; the checks answer nonzero for
// clear and zero for blocked, with the hit in an FCheckResult. A walk goes down from node 0
// carrying Outside, nonzero in empty space, which nodes may change as it passes to their front or
// back. Box walks then clip the solid leaves they reach through ClipTo, while zero-extent lines
// are split at the planes they cross. The entry points prepare the result and the two globals
// before a walk and turn the raw hit into the final one, so walks sharing a global must not
// overlap.
INT GOutOfCorner = 0;
// Borrowed from the model by FastLineCheck for LineCheckInner. It holds only while that model's
// node array stays where it is, so it is set again at each call.
FBspNode* GLineCheckNodes = nullptr;

namespace
{
// Whether a node makes solid under the mask of flags that rule it out.
inline UBOOL MakesSolid(const FBspNode& Node, DWORD NotCsgMask)
{
    // A node without a polygon never changes the solid state; it only divides space.
    return Node.NumVertices > 0 && !(Node.NodeFlags & NotCsgMask);
}
// The outside state past a node: its front is empty when the node makes
// solid; its back solid.
inline INT PassFront(INT Outside, UBOOL bCsg)
{
    return Outside || bCsg;
}
inline INT PassBack(INT Outside, UBOOL bCsg)
{
    return Outside && !bCsg;
}
// How far a box of half-size Extent reaches along the plane's normal.
inline FLOAT PushOut(const FPlane& P, const FVector& Extent)
{
    // Adding the absolute parts gives the distance of the box's farthest corner whichever way the
    // normal points. For the normal (0.6, 0, -0.8) and the extent (10, 10, 10) it is 6 + 0 + 8 =
    // 14.
    return std::fabs(P.X * Extent.X) + std::fabs(P.Y * Extent.Y) + std::fabs(P.Z * Extent.Z);
}
// A model plane carried into the world by Matrix (TA its transposed
// adjoint): the normal turned (flipped by a mirroring matrix), the distance
// from the plane's point nearest the model origin.
FPlane PlaceModelPlane(const FMatrix& Matrix, const FMatrix& TA, FLOAT Determinant, const FPlane& P)
{
    FVector N = TA.TransformNormal(FVector(P.X, P.Y, P.Z)).SafeNormal();
    if (Determinant < 0.0f)
        N = -N;
    // The normal times W lies on the plane only when the normal has unit length, so the model's
    // planes must be normalized. Transforming that point and measuring it along the new normal
    // makes the distance right under scaling and translation too.
    const FVector Base = Matrix.TransformFVector(FVector(P.X * P.W, P.Y * P.W, P.Z * P.W));
    return FPlane(N, Base | N);
}
} // namespace

// Packs the sign of each axis into two bits, X lowest: 1 for negative, 2 for positive, 0 for zero.
// (0.6, 0, -0.8) gives 2 | (1 << 4) = 18.
INT HullSignCode(const FVector& Normal)
{
    INT Code = 0;
    for (INT Axis = 0; Axis < 3; Axis++)
        if (Normal[Axis] < 0.0f)
            Code |= 1 << (Axis * 2);
        else if (Normal[Axis] > 0.0f)
            Code |= 2 << (Axis * 2);
    return Code;
}

/*-----------------------------------------------------------------------------
	The box queries' record.
-----------------------------------------------------------------------------*/

FBoxCheckInfo::FBoxCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InExtent,
                             DWORD InExtraNodeFlags)
    : Hit(InHit), Model(InModel), Owner(InOwner), Matrix(InOwner ? InOwner->LocalToWorld() : FMatrix::Identity),
      Extent(InExtent), ExtraNodeFlags(InExtraNodeFlags), LocalHullBox(0), MatrixTA(Matrix.TransposeAdjoint()),
      Determinant(Matrix.Determinant())
{
}

FPlane FBoxCheckInfo::TransformPlane(const FPlane& P) const
{
    return PlaceModelPlane(Matrix, MatrixTA, Determinant, P);
}

// Loads the hull of the leaf below Node, which must have a collision bound. The planes are carried
// into the world once here, with their sign codes beside them, so that clipping the leaf need not
// transform them again.
void FBoxCheckInfo::SetupHulls(const FBspNode& Node)
{
    HullNodes = &Model.LeafHulls(Node.iCollisionBound);
    NumHulls = 0;
    // The end mark is compared before the flip bit is masked off, because INDEX_NONE has that bit
    // set as well.
    for (; HullNodes[NumHulls] != INDEX_NONE && NumHulls < MAX_LEAF_HULLS; NumHulls++)
    {
        const INT Entry = HullNodes[NumHulls];
        FPlane Plane = WorldPlane(Model.Nodes(Entry & ~0x40000000).Plane);
        // Negating all four parts keeps the same plane and swaps its sides, so one node plane can
        // bound leaves on either side of it.
        if (Entry & 0x40000000)
            Plane = FPlane(-Plane.X, -Plane.Y, -Plane.Z, -Plane.W);
        Hulls[NumHulls] = Plane;
        HullFlags[NumHulls] = HullSignCode(Plane);
    }
    // The six floats behind the end mark lie as raw bits in an integer array, so they are copied,
    // not converted. They are the minimum and then the maximum corner, and unlike the planes they
    // are not transformed.
    FLOAT Box[6];
    appMemcpy(Box, HullNodes + NumHulls + 1, sizeof(Box));
    LocalHullBox.Min = FVector(Box[0], Box[1], Box[2]);
    LocalHullBox.Max = FVector(Box[3], Box[4], Box[5]);
}

/*-----------------------------------------------------------------------------
	The swept box.
-----------------------------------------------------------------------------*/

FBoxLineCheckInfo::FBoxLineCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InEnd,
                                     FVector InStart, FVector InExtent, DWORD InExtraNodeFlags)
    : FBoxCheckInfo(InHit, InModel, InOwner, InExtent, InExtraNodeFlags), End(InEnd), Start(InStart),
      Vector(InEnd - InStart), Dist(appSqrt(Vector | Vector)), bHit(0)
{
}

// Narrows the time span T0 to T1 in which the box overlaps the leaf, treating the box as a point
// and moving the plane out by Push. With Dist1 = 10, Dist2 = -10 and Push = 2 the entry is at 8 /
// 20 = 0.4. Returns 0 as soon as the span is empty.
UBOOL FBoxLineCheckInfo::ClipTo(const FPlane& P, INT)
{
    const FLOAT Push = PushOut(P, Extent);
    const FLOAT Dist1 = P.PlaneDot(Start);
    const FLOAT Dist2 = P.PlaneDot(End);
    // A start in front of the plane but within the box's reach, moving in,
    // enters at once rather than in the past.
    FLOAT Num = Dist1 - Push;
    // With Dist1 = 1, Dist2 = -3 and Push = 2, Num would be -1 and the entry -0.25; it becomes 0.
    // A start behind the plane keeps its negative time.
    if (Dist1 > Dist2 && Num >= -Push && Num < 0.0f)
        Num = 0.0f;
    const FLOAT T = Dist1 != Dist2 ? Num / (Dist1 - Dist2) : Num;
    const FLOAT Closing = Dist1 - Dist2;
    if (Closing < -0.00001f)
    {
        // Moving away from the plane, the box leaves the leaf here, so the earliest exit counts.
        if (T < T1)
            T1 = T;
    }
    else if (Closing > 0.00001f)
    {
        // Moving in, the box is inside the leaf only after it has entered through every plane, so
        // the latest entry counts and its plane gives the hit normal.
        if (T > T0)
        {
            T0 = T;
            HitNormal = P;
        }
    }
    else if (Dist1 > Push && Dist2 > Push)
        return 0;
    return T0 < T1;
}

// Walks the side nearer the start by recursion and the farther one in the loop, then clips the
// solid leaf it ends at. The walk does not stop at a hit; later leaves must beat the time recorded
// so far, and at equal times the first one visited stays.
void FBoxLineCheckInfo::BoxLineCheck(INT iParent, INT iNode, INT Outside)
{
    while (iNode != INDEX_NONE)
    {
        const FBspNode& Node = Model.Nodes(iNode);
        const FPlane P = WorldPlane(Node.Plane);
        const FLOAT Dist1 = P.PlaneDot(Start);
        const FLOAT Dist2 = P.PlaneDot(End);
        // The walk picks sides with an extent a tenth larger than the one ClipTo uses, so a leaf
        // the box barely reaches is still visited and then judged by the exact extent.
        const FLOAT Push = PushOut(P, Extent * 1.1f);
        const UBOOL bNeedBack = Dist1 <= Push || Dist2 <= Push;
        const UBOOL bNeedFront = !(Dist1 < -Push && Dist2 < -Push);
        const UBOOL bCsg = MakesSolid(Node, NF_NotCsg);
        const INT FrontOutside = PassFront(Outside, bCsg);
        const INT BackOutside = PassBack(Outside, bCsg);
        const UBOOL bNearFront = Dist1 >= Dist2;
        if (bNearFront ? bNeedFront : bNeedBack)
            BoxLineCheck(iNode, bNearFront ? Node.iFront : Node.iBack, bNearFront ? FrontOutside : BackOutside);
        if (!(bNearFront ? bNeedBack : bNeedFront))
            return;
        iParent = iNode;
        iNode = bNearFront ? Node.iBack : Node.iFront;
        Outside = bNearFront ? BackOutside : FrontOutside;
    }

    // A solid leaf below iParent.
    if (Outside)
        return;
    // The leaf has no record of its own: its hull hangs on the last node passed, which is why
    // iParent follows the loop.
    const FBspNode& Parent = Model.Nodes(iParent);
    if (Parent.iCollisionBound == INDEX_NONE)
        return;
    T0 = -1.0f;
    // The exit time starts at the best hit so far, so a leaf entered later than that fails in the
    // clipping.
    T1 = Hit.Time;
    HitNormal = FPlane(0, 0, 0, 0);
    if (!ClipLeaf(*this, Parent))
        return;
    // T0 still at -1 means that no plane was entered, as for a box that does not move. An entry
    // between -1 and 0 is accepted and is clamped to 0 by UModel::LineCheck; an exit at or before
    // time 0 means the leaf was already left.
    if (T0 > -1.0f && T0 < T1 && T1 > 0.0f)
    {
        Hit.Time = T0;
        Hit.Normal = FVector(HitNormal.X, HitNormal.Y, HitNormal.Z);
        Hit.Actor = Owner;
        Hit.Primitive = &Model;
        Hit.Item = iParent;
        bHit = 1;
    }
}

/*-----------------------------------------------------------------------------
	The resting box.
-----------------------------------------------------------------------------*/

FBoxPointCheckInfo::FBoxPointCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InPoint,
                                       FVector InExtent, DWORD InExtraNodeFlags)
    : FBoxCheckInfo(InHit, InModel, InOwner, InExtent, InExtraNodeFlags), Point(InPoint), BestDist(100000.0f)
{
}

// Returns 0 when the plane separates the box from the leaf. Otherwise it remembers the plane in
// front of which the box's centre lies closest. Planes the centre is behind give no push-out but
// still let the leaf count as touched.
UBOOL FBoxPointCheckInfo::ClipTo(const FPlane& P, INT Item)
{
    const FLOAT Reach = PushOut(P, Extent);
    const FLOAT D = P.PlaneDot(Point);
    if (D > 0.0f && D < LeafDist && D < Reach)
    {
        LeafDist = D;
        LeafReach = Reach;
        LeafNormal = FVector(P.X, P.Y, P.Z);
        LeafItem = Item;
    }
    return D < Reach;
}

// Answers 0 when the box touches a solid leaf. It goes on after a touch, since another leaf may
// hold a plane closer to the centre, and so it visits both sides of a node the box straddles.
UBOOL FBoxPointCheckInfo::BoxPointCheck(INT iParent, INT iNode, INT Outside)
{
    UBOOL Result = 1;
    while (iNode != INDEX_NONE)
    {
        const FBspNode& Node = Model.Nodes(iNode);
        const FPlane P = WorldPlane(Node.Plane);
        const FLOAT Reach = PushOut(P, Extent * 1.1f);
        const FLOAT D = P.PlaneDot(Point);
        const UBOOL bCsg = MakesSolid(Node, ExtraNodeFlags | NF_NotCsg);
        if (D > -Reach && !BoxPointCheck(iNode, Node.iFront, PassFront(Outside, bCsg)))
            Result = 0;
        // The box lies wholly in front, so the back needs no walk and the front's answer is final.
        if (D > Reach)
            return Result;
        iParent = iNode;
        Outside = PassBack(Outside, bCsg);
        iNode = Node.iBack;
    }

    const FBspNode& Parent = Model.Nodes(iParent);
    if (Outside || Parent.iCollisionBound == INDEX_NONE)
        return Result;
    // The leaf's best push-out plane counts only when the leaf is touched.
    LeafDist = BestDist;
    LeafItem = INDEX_NONE;
    if (!ClipLeaf(*this, Parent))
        return Result;
    // LeafDist started at BestDist, so it is smaller only when this leaf offered a closer plane.
    // With the centre behind all the leaf's planes nothing is recorded, yet the answer is still 0.
    if (LeafDist < BestDist)
    {
        BestDist = LeafDist;
        // The centre moves out by the depth and 2 percent more. With a reach of 20 and a distance
        // of 15 it moves 1.02 * 5 = 5.1 and ends 20.1 from the plane, just clear of it.
        Hit.Location = Point + LeafNormal * (1.02f * (LeafReach - LeafDist));
        Hit.Normal = LeafNormal;
        Hit.Actor = Owner;
        Hit.Primitive = &Model;
        Hit.Item = LeafItem;
        Hit.Time = 0.0f;
    }
    return 0;
}

/*-----------------------------------------------------------------------------
	Zero-extent walks.
-----------------------------------------------------------------------------*/

INT LineCheck(FCheckResult& Result, UModel& Model, const FMatrix* Matrix, INT iHit, INT iNode, FVector End,
              FVector Start, INT Outside, DWORD ExtraNodeFlags)
{
    FMatrix TA;
    FLOAT Determinant = 1.0f;
    if (Matrix)
    {
        TA = Matrix->TransposeAdjoint();
        Determinant = Matrix->Determinant();
    }
    // A node the segment stays on one side of, and one it crosses.
    const DWORD Ma = (ExtraNodeFlags & ~NF_IgnoreStartSolid) | NF_NotCsg;
    // The two masks differ only in NF_IgnoreStartSolid, which can rule out a node solely where the
    // segment crosses it.
    const DWORD Mb = ExtraNodeFlags | NF_NotCsg;
    while (iNode != INDEX_NONE)
    {
        const FBspNode& Node = Model.Nodes(iNode);
        const FPlane P = Matrix ? PlaceModelPlane(*Matrix, TA, Determinant, Node.Plane) : Node.Plane;
        const FLOAT Dist1 = P.PlaneDot(Start);
        const FLOAT Dist2 = P.PlaneDot(End);
        // A segment lying within 0.001 of the plane at both ends passes this test first and so
        // counts as in front.
        if (Dist1 > -0.001f && Dist2 > -0.001f)
        {
            Outside = PassFront(Outside, MakesSolid(Node, Ma));
            iNode = Node.iFront;
        }
        else if (Dist1 < 0.001f && Dist2 < 0.001f)
        {
            Outside = PassBack(Outside, MakesSolid(Node, Ma));
            iNode = Node.iBack;
        }
        else
        {
            // Past the two tests above, the ends lie on opposite sides and at least 0.001 from the
            // plane each, so the divisor cannot be zero. With Dist1 = 6 and Dist2 = -2 the factor
            // is -0.75, which puts Middle three quarters of the way to End.
            const FVector Middle = Start + (Start - End) * (Dist1 / (Dist2 - Dist1));
            const UBOOL bCsg = MakesSolid(Node, Mb);
            const UBOOL bNearFront = Dist1 > 0.0f;
            // The near half goes first, so the first block found is the one closest to the start,
            // and its result stands. It keeps the old iHit because it still begins where the
            // segment began.
            if (!LineCheck(Result, Model, Matrix, iHit, bNearFront ? Node.iFront : Node.iBack, Middle, Start,
                           bNearFront ? PassFront(Outside, bCsg) : PassBack(Outside, bCsg), ExtraNodeFlags))
                return 0;
            Outside = bNearFront ? PassBack(Outside, bCsg) : PassFront(Outside, bCsg);
            // The rest begins on this node's plane, so if it proves solid, this node is the
            // surface hit and Start the point of impact.
            iHit = iNode;
            iNode = bNearFront ? Node.iBack : Node.iFront;
            Start = Middle;
        }
    }
    if (Outside)
    {
        // The near parts are walked first, so once an empty leaf has been reached, any solid met
        // later was entered from outside and is not the solid of the start.
        GOutOfCorner = 1;
        return Outside;
    }
    // Still in the solid the segment began in.
    if (!GOutOfCorner && (ExtraNodeFlags & NF_IgnoreStartSolid))
        return 1;
    if ((ExtraNodeFlags & TRACE_PassThrough) && (Model.Surfs(Model.Nodes(iHit).iSurf).PolyFlags & PF_PassThrough))
        return 1;
    // Location is in the space of Start, but the normal is still the model's own and no time is
    // set; UModel::LineCheck completes both.
    const FPlane& Plane = Model.Nodes(iHit).Plane;
    Result.Location = Start;
    Result.Normal = FVector(Plane.X, Plane.Y, Plane.Z);
    Result.Normal.W = Plane.W;
    Result.Primitive = &Model;
    Result.Item = iHit;
    return 0;
}

// Looks along the chain of nodes linked by iPlane for the first polygon that holds Point, and
// gives INDEX_NONE when none does. The hit found by a walk names only a plane, on which several
// polygons may lie.
INT ClipNode(UModel& Model, INT iNode, FVector Point, INT bSkipPassThrough)
{
    for (; iNode != INDEX_NONE; iNode = Model.Nodes(iNode).iPlane)
    {
        const FBspNode& Node = Model.Nodes(iNode);
        const FBspSurf& Surf = Model.Surfs(Node.iSurf);
        if (bSkipPassThrough && (Surf.PolyFlags & PF_PassThrough))
            continue;
        // A node without a polygon has no edge to fail.
        if (!Node.NumVertices)
            return iNode;
        const FVector N(Surf.Plane.X, Surf.Plane.Y, Surf.Plane.Z);
        const FVert* Verts = &Model.Verts(Node.iVertPool);
        FVector Prev = Model.Points(Verts[Node.NumVertices - 1].pVertex);
        FLOAT PrevDist = 0.0f;
        UBOOL bInside = 1;
        for (INT k = 0; k < Node.NumVertices && bInside; k++)
        {
            const FVector V = Model.Points(Verts[k].pVertex);
            // The sign tells on which side of the edge the point lies. With N = (0, 0, 1) and the
            // edge from (0, 0, 0) to (4, 0, 0), the point (1, 1, 0) gives 4 and (1, -1, 0) gives
            // -4. Only a change of sign rejects, so either winding works and a point on an edge is
            // not rejected by it.
            const FLOAT D = (N ^ (V - Prev)) | (Point - V);
            if ((D < 0.0f && PrevDist > 0.0f) || (D > 0.0f && PrevDist < 0.0f))
                bInside = 0;
            PrevDist = D;
            Prev = V;
        }
        if (bInside)
            return iNode;
    }
    return INDEX_NONE;
}

// Answers only whether the segment is clear, so the order of the halves does not matter: the part
// at End is walked by recursion with its ends swapped, the part at Start in the loop. Any part
// ending in solid makes the whole answer 0.
BYTE LineCheckInner(INT iNode, FVector End, FVector Start, BYTE Outside)
{
    const FBspNode* Nodes = GLineCheckNodes;
    while (iNode != INDEX_NONE)
    {
        const FBspNode& Node = Nodes[iNode];
        // A point whose distance has its sign bit clear is in front (-0.0 is
        // behind). A node flagged 0x01 leaves the state as it was; any other
        // sets it to the side entered.
        const FLOAT DistS = Node.Plane.PlaneDot(Start), DistE = Node.Plane.PlaneDot(End);
        const BYTE FrontS = !std::signbit(DistS), FrontE = !std::signbit(DistE);
        const UBOOL bKeep = Node.NodeFlags & 0x01;
        if (FrontS != FrontE)
        {
            const FVector Middle = Start + (End - Start) * (DistS / (DistS - DistE));
            if (!LineCheckInner(FrontE ? Node.iFront : Node.iBack, Middle, End, bKeep ? Outside : FrontE))
                return 0;
            End = Middle;
        }
        if (!bKeep)
            Outside = FrontS;
        iNode = FrontS ? Node.iFront : Node.iBack;
    }
    return Outside;
}

/*-----------------------------------------------------------------------------
	The model's entry points.
-----------------------------------------------------------------------------*/

UBOOL UModel::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                        DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    // The pass-through bit travels in the node flags because the free LineCheck takes no trace
    // flags.
    const DWORD NodeFlags = ExtraNodeFlags | (TraceFlags & TRACE_PassThrough);
    if (!Nodes.Num())
        return RootOutside;

    if (Extent.X == 0.0f && Extent.Y == 0.0f && Extent.Z == 0.0f)
    {
        // Must be cleared before each trace: the recursion only ever sets it, and a value left
        // from the last trace would defeat NF_IgnoreStartSolid.
        GOutOfCorner = 0;
        const FMatrix Matrix = Owner ? Owner->LocalToWorld() : FMatrix::Identity;
        const INT Answer =
            ::LineCheck(Result, *this, Owner ? &Matrix : nullptr, 0, 0, End, Start, RootOutside, NodeFlags);
        if (Answer)
            return Answer;
        // Half a unit back toward the start; a segment of no length stays
        // where it is.
        const FVector D = End - Start;
        const FLOAT LengthSquared = D | D;
        // The hit point is projected on the segment to get its time. On a segment of 100 units hit
        // after 40, this is 0.4 - 0.005 = 0.395, so Location ends at 39.5 units.
        FLOAT Time = LengthSquared > 0.0f ? ((Result.Location - Start) | D) / LengthSquared - 0.5f / appSqrt(LengthSquared)
                                          : 0.0f;
        Result.Time = Time < 0.0f ? 0.0f : Time >= 1.0f ? 1.0f : Time;
        Result.Location = Start + D * Result.Time;
        Result.Actor = Owner;
        if (TraceFlags & TRACE_Material)
        {
            const INT iNode = ClipNode(*this, Result.Item, Result.Location, (TraceFlags & TRACE_PassThrough) != 0);
            if (iNode != INDEX_NONE)
                Result.Item = iNode;
            // A damaged package's surface may name an object that is no material.
            Result.Material =
                Result.Item == INDEX_NONE ? nullptr : Cast<UMaterial>(Surfs(Nodes(Result.Item).iSurf).Material);
        }
        if (Owner)
        {
            // The walk left the normal in model space. The transposed adjoint also scales its
            // length, hence the normalizing below whenever the owner has a draw scale.
            Result.Normal = Matrix.TransposeAdjoint().TransformNormal(Result.Normal);
            if (Owner->DrawScale != 1.0f || Owner->DrawScale3D.X != 1.0f || Owner->DrawScale3D.Y != 1.0f ||
                Owner->DrawScale3D.Z != 1.0f)
                Result.Normal.Normalize();
        }
        // The normal must face against the movement, whichever side of the plane was hit and even
        // under a mirroring matrix.
        if (((-D) | Result.Normal) < 0.0f)
            Result.Normal = -Result.Normal;
        return 0;
    }

    // Starting at 2 lets a leaf just past the end be found: on a 20-unit sweep an entry at 1.05
    // backs off by 0.1 to 0.95 and blocks. Without a hit, the 2 stays in Result.Time.
    Result.Time = 2.0f;
    FBoxLineCheckInfo Check(Result, *this, Owner, End, Start, Extent, NodeFlags);
    Check.BoxLineCheck(0, 0, RootOutside);
    if (!Check.bHit)
        return 1;
    // Back off a tenth of the sweep, at least 0.1 and at most 4 units.
    const FLOAT Dist = Check.Dist;
    // For 0.5 units this gives 0.2, for 20 units 0.1 and for 100 units 0.04. Dist is not zero
    // here, since a box that does not move enters no plane and records no hit.
    const FLOAT BackOff = 0.1f / Dist > 0.1f ? 0.1f / Dist : 4.0f / Dist > 0.1f ? 0.1f : 4.0f / Dist;
    const FLOAT Time = Result.Time - BackOff;
    Result.Time = Time < 0.0f ? 0.0f : Time >= 1.0f ? 1.0f : Time;
    Result.Location = Start + (End - Start) * Result.Time;
    // A hit that still lies at or past the end after backing off is clamped to 1 and counts as
    // clear.
    return Result.Time == 1.0f;
}

UBOOL UModel::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                         DWORD ExtraNodeFlags)
{
    // The result is filled in before the tree is walked, so a box that touches solid without
    // finding a push-out plane still returns its own location and a zero normal.
    Result.Normal = FVector(0, 0, 0);
    Result.Location = Location;
    Result.Primitive = this;
    Result.Actor = Owner;
    Result.Time = 0.0f;
    if (!Nodes.Num())
        return RootOutside;

    if (Extent.X != 0.0f || Extent.Y != 0.0f || Extent.Z != 0.0f)
    {
        FBoxPointCheckInfo Check(Result, *this, Owner, Location, Extent, ExtraNodeFlags);
        return Check.BoxPointCheck(0, 0, RootOutside);
    }

    // The leaf of the point; on a plane counts behind it.
    const FMatrix Matrix = Owner ? Owner->LocalToWorld() : FMatrix::Identity;
    const FMatrix TA = Matrix.TransposeAdjoint();
    const FLOAT Determinant = Matrix.Determinant();
    INT Outside = RootOutside;
    INT iNode = 0, iLast = 0, bFront = 0;
    while (iNode != INDEX_NONE)
    {
        const FBspNode& Node = Nodes(iNode);
        const FPlane P = PlaceModelPlane(Matrix, TA, Determinant, Node.Plane);
        const UBOOL bCsg = MakesSolid(Node, NF_NotCsg);
        bFront = P.PlaneDot(Location) > 0.0f;
        Outside = bFront ? PassFront(Outside, bCsg) : PassBack(Outside, bCsg);
        iLast = iNode;
        iNode = bFront ? Node.iFront : Node.iBack;
    }
    // Packs the last node and the side taken: the front of node 7 gives 15, so half of it is the
    // node and the lowest bit the side.
    Result.Item = 2 * iLast + bFront;
    return Outside;
}

FBox UModel::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? BoundingBox.TransformBy(Owner->LocalToWorld()) : BoundingBox;
}

// Together with GetEncroachCenter this describes the axis-aligned box around the placed model;
// both start from the same bounding box, so centre plus or minus extent gives its corners.
FVector UModel::GetEncroachExtent(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Max - Box.Min) * 0.5f;
}

FVector UModel::GetEncroachCenter(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Min + Box.Max) * 0.5f;
}

// Finds the leaf and zone of a location given in the model's own space, as no matrix is applied. A
// location on a plane counts as in front, unlike in PointCheck. The caller's Zone stays when the
// model has no nodes or the zone found has no actor.
void UModel::PointRegion(FPointRegion& Result, AZoneInfo* Zone, FVector Location) const
{
    Result = FPointRegion(Zone);
    if (!Nodes.Num())
        return;
    // A damaged model's child index outside the nodes ends the walk there,
    // and a walk longer than the node count is a loop.
    INT iNode = 0, iLast = 0, Side = 0;
    for (INT Steps = 0; Nodes.IsValidIndex(iNode) && Steps < Nodes.Num(); Steps++)
    {
        const FBspNode& Node = Nodes(iNode);
        Side = Node.Plane.PlaneDot(Location) >= 0.0f;
        iLast = iNode;
        iNode = Side ? Node.iFront : Node.iBack;
    }
    // Node 0 exists here, so the loop ran at least once and iLast and Side describe a real node,
    // even when a bad child index ended the walk.
    Result.iLeaf = Nodes(iLast).iLeaf[Side];
    Result.ZoneNumber = NumZones ? Nodes(iLast).iZone[Side] : 0;
    // A zone number past the model's zones is no zone.
    if (Result.ZoneNumber >= MAX_ZONES)
        Result.ZoneNumber = 0;
    if (Zones[Result.ZoneNumber].ZoneActor)
        Result.Zone = Zones[Result.ZoneNumber].ZoneActor;
}

// A yes-or-no test in the model's own space, with no owner, extent or hit record: nonzero when the
// segment is clear.
BYTE UModel::FastLineCheck(FVector End, FVector Start)
{
    GLineCheckNodes = Nodes.GetTypedData();
    if (!Nodes.Num())
        return (BYTE)RootOutside;
    return LineCheckInner(0, End, Start, (BYTE)RootOutside);
}
