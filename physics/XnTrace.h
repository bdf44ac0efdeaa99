// Collision against a BSP model: the zero-extent walks (line, fast line,
// point region, the node under a hit point) and the two box queries (a box
// swept along a segment, a box resting at a point), which share their record,
// the leaf's hull planes and the plane transform of a placed model.
#pragma once

#include "physics/XnModel.h"
#include "world/XnActCol.h"

// Set when the zero-extent line walk reaches empty space; cleared by
// UModel::LineCheck before each zero-extent walk.
extern INT GOutOfCorner;
// The nodes LineCheckInner reads: the model of the last FastLineCheck.
extern FBspNode* GLineCheckNodes;

// Node flag bits that keep a node from making solid, whatever the query.
inline constexpr DWORD NF_NotCsg = 0x21;
// As an extra node flag: the zero-extent line walk skips the solid it starts
// in.
inline constexpr DWORD NF_IgnoreStartSolid = 0x10;
// Surface flag: solid entered through such a surface is passed through by
// the zero-extent line walk when the trace carries TRACE_PassThrough.
inline constexpr DWORD PF_PassThrough = 0x08000000;
inline constexpr DWORD TRACE_PassThrough = 0x00100000;

// Leaf-hull runs hold at most this many plane references.
inline constexpr INT MAX_LEAF_HULLS = 64;

// Sign code of a normal: two bits per axis (X 1/2, Y 4/8, Z 16/32 for a
// negative/positive component, none for zero).
INT HullSignCode(const FVector& Normal);

// What both box queries share. No virtuals: each query runs the leaf plane
// sequence with its own ClipTo.
struct FBoxCheckInfo
{
    FCheckResult& Hit;
    UModel& Model;
    AActor* Owner;
    FMatrix Matrix; // the owner's LocalToWorld, else the identity
    FVector Extent;
    DWORD ExtraNodeFlags;
    INT NumHulls;
    FPlane HitNormal;
    FBox LocalHullBox; // model space
    FLOAT T0, T1;
    FMatrix MatrixTA; // carries normals into the world
    FLOAT Determinant;
    FPlane Hulls[MAX_LEAF_HULLS];
    INT HullFlags[MAX_LEAF_HULLS];
    const INT* HullNodes;

    FBoxCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InExtent, DWORD InExtraNodeFlags);

    // A model plane in the world (as stored without an owner).
    FPlane WorldPlane(const FPlane& P) const { return Owner ? TransformPlane(P) : P; }
    FPlane TransformPlane(const FPlane& P) const;
    // Hull planes, sign codes and model-space box of the run Node owns
    // (iCollisionBound set; loading checked that the run ends in time).
    void SetupHulls(const FBspNode& Node);
    // Offers the leaf's planes to Check.ClipTo (hulls, the box's six faces,
    // the edge bevels) until one clears the box; 1 when none did.
    template <class TCheck> UBOOL ClipLeaf(TCheck& Check, const FBspNode& Parent);
};

// A box swept from Start to End: the earliest entry into solid.
struct FBoxLineCheckInfo : FBoxCheckInfo
{
    FVector End;
    FVector Start;
    FVector Vector;
    FLOAT Dist;
    INT bHit;

    FBoxLineCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InEnd, FVector InStart,
                      FVector InExtent, DWORD InExtraNodeFlags);
    // Clips the entry/exit interval by one plane; 0 once the box cannot
    // touch the leaf.
    UBOOL ClipTo(const FPlane& P, INT iNode);
    // Walks the subtree of iNode (reached from iParent), near side first.
    void BoxLineCheck(INT iParent, INT iNode, INT Outside);
};

// A box resting at Point: whether it overlaps solid, and the plane that
// pushes it out the least.
struct FBoxPointCheckInfo : FBoxCheckInfo
{
    FVector Point;
    FLOAT BestDist;
    // The current leaf's best push-out plane, recorded once the leaf is
    // found touched.
    FLOAT LeafDist;
    FLOAT LeafReach;
    FVector LeafNormal;
    INT LeafItem;

    FBoxPointCheckInfo(FCheckResult& InHit, UModel& InModel, AActor* InOwner, FVector InPoint, FVector InExtent,
                       DWORD InExtraNodeFlags);
    // 1 while the box reaches behind the plane.
    UBOOL ClipTo(const FPlane& P, INT Item);
    // 1 when no solid leaf below iNode touches the box.
    UBOOL BoxPointCheck(INT iParent, INT iNode, INT Outside);
};

template <class TCheck> inline UBOOL FBoxCheckInfo::ClipLeaf(TCheck& Check, const FBspNode& Parent)
{
    SetupHulls(Parent);
    for (INT i = 0; i < NumHulls; i++)
        if (!Check.ClipTo(Hulls[i], HullNodes[i] & ~0x40000000))
            return 0;

    // The leaf's box; its +X and +Y faces lie 0.1 inside it, the others 0.1
    // outside.
    const FVector& Min = LocalHullBox.Min;
    const FVector& Max = LocalHullBox.Max;
    const FPlane Faces[6] = {
        FPlane(0, 0, -1, 0.1f - Min.Z), FPlane(0, 0, 1, Max.Z + 0.1f), FPlane(-1, 0, 0, 0.1f - Min.X),
        FPlane(1, 0, 0, Max.X - 0.1f),  FPlane(0, -1, 0, 0.1f - Min.Y), FPlane(0, 1, 0, Max.Y - 0.1f),
    };
    for (const FPlane& Face : Faces)
        if (!Check.ClipTo(WorldPlane(Face), INDEX_NONE))
            return 0;

    // Edge bevels: along each world axis on which two hull normals point to
    // opposite sides, the plane through their meeting line facing out.
    static const FVector Axes[3] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
    static const INT Masks[3] = {3, 12, 48};
    for (INT i = 0; i < NumHulls; i++)
    {
        const FPlane& Hi = Hulls[i];
        for (INT j = 0; j < i; j++)
        {
            const FPlane& Hj = Hulls[j];
            const INT Codes = HullFlags[i] | HullFlags[j];
            for (INT a = 0; a < 3; a++)
            {
                if ((Codes & Masks[a]) != Masks[a])
                    continue;
                const FVector& A = Axes[a];
                if (((A ^ Hi) | (A ^ Hj)) <= 0.001f)
                    continue;
                FVector D = Hi ^ Hj;
                FVector Q(0, 0, 0);
                const FLOAT L = D | D;
                if (L < 0.0000010000001f)
                    D = FVector(0, 0, 0);
                else
                {
                    Q = ((Hj ^ D) * Hi.W + (D ^ Hi) * Hj.W) / L;
                    D.Normalize();
                }
                // A pair too close to parallel gives no plane: it is skipped
                // (for the sweep a zero plane changes nothing anyway).
                FVector N = A ^ D;
                const FLOAT Length = N.Size();
                if (Length == 0.0f)
                    continue;
                N = N / Length;
                if ((Hi | N) < 0.0f)
                    N = -N;
                if (!Check.ClipTo(FPlane(N, Q | N), INDEX_NONE))
                    return 0;
            }
        }
    }
    return 1;
}

// The zero-extent walk: 0 when the segment meets solid below iNode (Result:
// the entry point, the model-space plane of the node crossed last, Item that
// node), else the outside state of the last leaf. Matrix places the model.
INT LineCheck(FCheckResult& Result, UModel& Model, const FMatrix* Matrix, INT iHit, INT iNode, FVector End,
              FVector Start, INT Outside, DWORD ExtraNodeFlags);
// The first node of iNode's coplanar chain whose polygon holds Point, or -1.
INT ClipNode(UModel& Model, INT iNode, FVector Point, INT bSkipPassThrough);
// FastLineCheck's walk over GLineCheckNodes: 1 when every leaf the segment
// touches is empty.
BYTE LineCheckInner(INT iNode, FVector End, FVector Start, BYTE Outside);
