// The collision octree: filing actors by the single-node rule (during play)
// or the many-node rule (while a level loads), lazy splits of crowded
// leaves, and the line, point, radius, encroachment and overlap queries.
// All arithmetic is single precision as written, so the strict and
// inclusive comparisons are exact.
#include "physics/XnOctree.h"

#include <utility>

#include "core/FMalloc.h"
#include "core/XnAddr.h"
#include "physics/XnPrim.h"
#include "render/util/FLineBatcher.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Sorts actors into a tree of cubes by their grown boxes and answers spatial queries by walking
// that tree. AddActor caches the box on the actor and descends from the root; the node that takes
// the actor also puts its own address in the actor's OctreeNodes, so RemoveActor can unfile it
// without a search. A query passes BeginQuery, which advances the stamp, then leaves its inputs in
// octree members that the recursive node steps read. The stamp on an actor tells a later node that
// it was already examined. Hits are copied to the caller's memory stack and linked newest first.
// Since this state is shared, filing, unfiling or starting a second query during a query is an
// error.
const FPlane RootNodeBox(0.0f, 0.0f, 0.0f, 262144.0f);
INT GOctreeBytesUsed = 0;
DWORD GOctreeNodeSteps = 0;
TArray<FVector> TmpStart;
TArray<FVector> TmpEnd;
TArray<FBox> TmpBox;

namespace
{
// The filed box is the collision box grown by this on every side.
constexpr FLOAT HashBoxGrowth = 4.2f;
// A leaf splits only when its children would be larger than this half-size.
constexpr FLOAT SmallestChildHalfSize = 100.0f;
// A leaf keeps this many actors before it splits.
constexpr INT LeafActors = 3;

// Ends a node's work at a hit, which need not be the nearest one. SingleResult instead lets a line
// walk go on and hands back the hit with the least Time.
constexpr DWORD StopAtFirstHit = TRACE_StopAtFirstHit; // 0x200
constexpr DWORD SingleResult = TRACE_SingleResult;     // 0x400

// The cube of child I of the node.
FPlane ChildCube(const FPlane* NodeBox, INT I)
{
    // A child has half its parent's half-size, and its centre lies that far from the parent's on
    // each axis. Child 5 (bits 4 and 1) of the root has half-size 131072 and centre (131072,
    // -131072, 131072).
    const FLOAT H = NodeBox->W * 0.5f;
    return FPlane(NodeBox->X + ((I & 4) ? H : -H), NodeBox->Y + ((I & 2) ? H : -H),
                  NodeBox->Z + ((I & 1) ? H : -H), H);
}

// Boxes that share just a face, edge or corner count as meeting. FindTouchedChildren is inclusive
// in the same way, so the walk reaches the nodes where such neighbours are filed.
UBOOL BoxesIntersect(const FBox& A, const FBox& B)
{
    return A.Min.X <= B.Max.X && B.Min.X <= A.Max.X && A.Min.Y <= B.Max.Y && B.Min.Y <= A.Max.Y &&
           A.Min.Z <= B.Max.Z && B.Min.Z <= A.Max.Z;
}

FLOAT Largest(FLOAT A, FLOAT B, FLOAT C)
{
    const FLOAT AB = A > B ? A : B;
    return AB > C ? AB : C;
}

// Actors name their nodes by 32-bit address. RemoveActor turns the value back into a pointer, so a
// node must stay where it is while an actor is filed in it.
INT NodeAddress(const FOctreeNode* Node)
{
    return (INT)PtrToAddr32(Node);
}

// Children of a node, chosen per axis: the + side when PlusSide holds for
// the box and the centre, the - side when MinusSide does; listed 7 down
// to 0.
template <class TPlus, class TMinus>
INT ListChildren(const FPlane* NodeBox, const FBox* Box, INT* Out, TPlus PlusSide, TMinus MinusSide)
{
    // Both flags of an axis hold when the box straddles that centre plane, which doubles the
    // children listed. A box that straddles x but lies on the + side of y and z gives children 7
    // and 3.
    UBOOL Plus[3], Minus[3];
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT C = (*NodeBox)[Axis];
        Plus[Axis] = PlusSide(Box->Max[Axis], C);
        Minus[Axis] = MinusSide(Box->Min[Axis], C);
    }
    INT Count = 0;
    // The order decides which child is filled or walked first, and with it the order of hits in
    // the result list.
    for (INT I = 7; I >= 0; I--)
        if (((I & 4) ? Plus[0] : Minus[0]) && ((I & 2) ? Plus[1] : Minus[1]) && ((I & 1) ? Plus[2] : Minus[2]))
            Out[Count++] = I;
    return Count;
}

// Takes every actor out of the node's list: through the octree when the
// actor still names nodes, else from this list alone.
void EmptyNode(FOctreeNode* Node, FCollisionOctree* Octree)
{
    // Each round takes at least the first actor off the list, so the loop ends. RemoveActor can
    // shorten the lists of other nodes too, as a many-node actor may be filed in several.
    while (Node->Actors.Num())
    {
        AActor* Actor = Node->Actors(0);
        if (Actor->OctreeNodes.Num())
            Octree->RemoveActor(Actor);
        // An actor that did not name this node leaves the list here.
        if (Node->Actors.Num() && Node->Actors(0) == Actor)
            Node->Actors.Remove(0);
    }
}

// Clears the octree's query flag however the query ends.
struct FQueryScope
{
    // Refers to the octree's own flag, so an early return, such as the one for an invalid box in
    // ActorOverlapCheck, ends the query as well.
    UBOOL& bInQuery;
    explicit FQueryScope(UBOOL& InFlag) : bInQuery(InFlag) {}
    ~FQueryScope() { bInQuery = 0; }
};
} // namespace

/*-----------------------------------------------------------------------------
	Box tests against a node's cube.
-----------------------------------------------------------------------------*/

INT FindChild(const FPlane* NodeBox, const FBox* Box)
{
    // Builds the child number one axis at a time: 4 for x, 2 for y, 1 for z. With centre 0, a box
    // of x 10 to 20, y -20 to -10 and z 5 to 8 gives 4 + 0 + 1 = 5. The plane itself belongs to
    // the - side: a box from -10 to 0 fits there, while one from 0 to 10 counts as straddling and
    // gives -1.
    INT Result = 0;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT C = (*NodeBox)[Axis];
        if (Box->Min[Axis] > C)
            Result |= 4 >> Axis;
        else if (Box->Max[Axis] > C)
            return -1;
    }
    return Result;
}

INT FindChildren(const FPlane* NodeBox, const FBox* Box, INT* Out)
{
    // Strict on both sides, so a box from 0 to 10 against centre 0 is listed on the + side alone.
    // A box with no thickness that lies on the plane would get no child at all.
    return ListChildren(
        NodeBox, Box, Out, [](FLOAT Max, FLOAT C) { return Max > C; }, [](FLOAT Min, FLOAT C) { return Min < C; });
}

// Queries need the inclusive form to agree with BoxesIntersect. With centre 0, an actor box from
// -10 to 0 is filed on the - side; a query box from 0 to 5 touches it, yet FindChildren would list
// just the + side and miss it.
INT FindTouchedChildren(const FPlane* NodeBox, const FBox* Box, INT* Out)
{
    return ListChildren(
        NodeBox, Box, Out, [](FLOAT Max, FLOAT C) { return Max >= C; },
        [](FLOAT Min, FLOAT C) { return Min <= C; });
}

// Lets the many-node rule stop early: an actor whose box covers the whole cube is filed here once
// instead of in all the leaves below.
UBOOL NodeIsInside(const FPlane* NodeBox, const FBox* Box)
{
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT C = (*NodeBox)[Axis];
        if (!(C - NodeBox->W >= Box->Min[Axis] && C + NodeBox->W <= Box->Max[Axis]))
            return 0;
    }
    return 1;
}

// The test runs one way: extra addresses in B do not matter, and an empty A passes.
UBOOL CompareArray(TArray<FOctreeNode*>* A, TArray<INT>* B)
{
    for (INT i = 0; i < A->Num(); i++)
        if (B->FindItem(NodeAddress((*A)(i))) == INDEX_NONE)
            return 0;
    return 1;
}

// Slab test: on each axis it finds the times at which the line enters and leaves the box, and
// keeps the span common to all three. InvDir must be finite, which ActorLineCheck ensures by
// replacing zero components of the direction.
UBOOL LineBoxIntersect(const FVector& Center, const FVector& Extent, const FVector& Start, const FVector& Dir,
                       const FVector& InvDir)
{
    (void)Dir;
    const FVector T = Start - Center;
    // The span starts as the segment itself, 0 at Start and 1 at its end, so boxes behind the
    // start or past the end drop out without a separate test.
    FLOAT TMin = 0.0f, TMax = 1.0f;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT Inv = InvDir[Axis];
        // The absolute value keeps E1 the entry and E2 the exit whichever way the line runs. Start
        // -10, centre 0, half-size 2 and direction 20 (inverse 0.05) give 0.5 - 0.1 = 0.4 and 0.5
        // + 0.1 = 0.6.
        const FLOAT AbsInv = Inv < 0.0f ? -Inv : Inv;
        const FLOAT E1 = -T[Axis] * Inv - Extent[Axis] * AbsInv;
        const FLOAT E2 = -T[Axis] * Inv + Extent[Axis] * AbsInv;
        if (E1 > TMin)
            TMin = E1;
        if (E2 < TMax)
            TMax = E2;
        // Strict, so a line that just grazes an edge or a corner, where both times are equal,
        // still counts as touching.
        if (TMax < TMin)
            return 0;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Nodes and filing.
-----------------------------------------------------------------------------*/

FOctreeNode::~FOctreeNode()
{
    // The eight children share one appMalloc block and were built in place, so each is destroyed
    // by hand and the block is freed once. Actors are not told; their OctreeNodes must be cleared
    // beforehand, as the octree's destructor does.
    if (Children)
    {
        for (INT i = 0; i < 8; i++)
            Children[i].~FOctreeNode();
        appFree(Children);
        Children = nullptr;
    }
    Actors.Empty();
}

void FOctreeNode::StoreActor(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox)
{
    FMemDebugScope Debug(2);
    // A leaf splits on its fourth actor unless its cube is too small. Halving from 262144 reaches
    // 256, which may split because 128 is above 100; a cube of 128 would have children of 64, so
    // it stays a leaf and takes actors without limit. A node that has children also has no limit,
    // since the filters leave here just the actors that straddle its centre or cover its cube.
    if (Actors.Num() < LeafActors || Children || NodeBox->W * 0.5f <= SmallestChildHalfSize)
    {
        // The two lists mirror each other and must change together: RemoveActor finds the nodes
        // through the actor's list alone.
        Actors.AddItem(Actor);
        Actor->OctreeNodes.AddItem(NodeAddress(this));
        return;
    }
    SplitAndRefile(Actor, Octree, NodeBox);
}

void FOctreeNode::SplitAndRefile(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox)
{
    // Children must be set before the refiling below. StoreActor then sees a node with children
    // and keeps a straddling actor here, where it would otherwise start another split.
    Children = (FOctreeNode*)appMalloc(8 * sizeof(FOctreeNode), "FOctreeNode");
    for (INT i = 0; i < 8; i++)
        new (&Children[i]) FOctreeNode;
    GOctreeBytesUsed += 8 * (INT)sizeof(FOctreeNode);

    // The old actors in their order, then the new one, each filed again from
    // here by the rule it was filed with.
    TArray<AActor*> Refile = Actors;
    Refile.AddItem(Actor);
    // Emptied before the loop because StoreActor may put some of the same actors back into this
    // list. The loop therefore runs over the copy.
    Actors.Empty();
    const INT Self = NodeAddress(this);
    for (INT i = 0; i < Refile.Num(); i++)
    {
        AActor* Other = Refile(i);
        // Drops this node's address alone; a many-node actor keeps its entries for the other nodes
        // it is filed in.
        Other->OctreeNodes.RemoveItem(Self);
        // Actors filed during loading and during play can share a leaf, so the rule is read from
        // each actor and not from the present state of the level.
        if (Other->bHashSingleNode)
        {
            const INT Child = FindChild(NodeBox, &Other->HashBox);
            if (Child < 0)
                StoreActor(Other, Octree, NodeBox);
            else
            {
                const FPlane Cube = ChildCube(NodeBox, Child);
                // This can split the child in turn: when all four actors fit in the same child,
                // its fourth arrival splits it, and so on down to the size limit.
                Children[Child].SingleNodeFilter(Other, Octree, &Cube);
            }
        }
        else if (NodeIsInside(NodeBox, &Other->HashBox))
            StoreActor(Other, Octree, NodeBox);
        else
        {
            INT List[8];
            const INT Count = FindChildren(NodeBox, &Other->HashBox, List);
            for (INT j = 0; j < Count; j++)
            {
                const FPlane Cube = ChildCube(NodeBox, List[j]);
                Children[List[j]].MultiNodeFilter(Other, Octree, &Cube);
            }
        }
    }
}

void FOctreeNode::SingleNodeFilter(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox)
{
    // The actor ends in exactly one node: the first on the way down that is a leaf or whose centre
    // planes the box straddles. A small actor lying across the root's centre plane thus stays in
    // the root.
    const INT Child = FindChild(NodeBox, &Actor->HashBox);
    if (!Children || Child < 0)
        StoreActor(Actor, Octree, NodeBox);
    else
    {
        const FPlane Cube = ChildCube(NodeBox, Child);
        Children[Child].SingleNodeFilter(Actor, Octree, &Cube);
    }
}

void FOctreeNode::MultiNodeFilter(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox)
{
    // Descends into every child the box overlaps, so the actor can end in many leaves. A cube
    // lying wholly inside the box ends the descent, which keeps a large actor from filling the
    // leaves beneath it.
    if (!Children || NodeIsInside(NodeBox, &Actor->HashBox))
    {
        StoreActor(Actor, Octree, NodeBox);
        return;
    }
    INT List[8];
    const INT Count = FindChildren(NodeBox, &Actor->HashBox, List);
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].MultiNodeFilter(Actor, Octree, &Cube);
    }
}

// Follows the same decisions as SingleNodeFilter and MultiNodeFilter. A change to either rule must
// be made here too, or CheckActorLocations would compare against the wrong nodes.
void FOctreeNode::FilterTest(FBox* Box, INT bMany, TArray<FOctreeNode*>* Nodes, const FPlane* NodeBox)
{
    if (!bMany)
    {
        const INT Child = FindChild(NodeBox, Box);
        if (!Children || Child < 0)
            Nodes->AddItem(this);
        else
        {
            const FPlane Cube = ChildCube(NodeBox, Child);
            Children[Child].FilterTest(Box, bMany, Nodes, &Cube);
        }
        return;
    }
    if (!Children || NodeIsInside(NodeBox, Box))
    {
        Nodes->AddItem(this);
        return;
    }
    INT List[8];
    const INT Count = FindChildren(NodeBox, Box, List);
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].FilterTest(Box, bMany, Nodes, &Cube);
    }
}

void FOctreeNode::RemoveAllActors(FCollisionOctree* Octree)
{
    // Going through RemoveActor also takes the actors off the lists of nodes not yet visited, so
    // those may be empty already when the recursion reaches them.
    EmptyNode(this, Octree);
    if (Children)
        for (INT i = 0; i < 8; i++)
            Children[i].RemoveAllActors(Octree);
}

void FOctreeNode::CheckIsEmpty()
{
    for (INT i = 0; i < Actors.Num(); i++)
        (void)Actors(i);
    if (Children)
        for (INT i = 0; i < 8; i++)
            Children[i].CheckIsEmpty();
}

/*-----------------------------------------------------------------------------
	The octree.
-----------------------------------------------------------------------------*/

FCollisionOctree::FCollisionOctree() : QueryStamp(0x1FFFFFFF), bInQuery(0)
{
    GOctreeBytesUsed = (INT)sizeof(FCollisionOctree);
    // The root starts as a leaf. It is built in place in appMalloc storage, which is why the
    // destructor ends it with an explicit destructor call and appFree.
    RootNode = new (appMalloc(sizeof(FOctreeNode), "FCollisionOctree RootNode")) FOctreeNode;
    GOctreeBytesUsed += (INT)sizeof(FOctreeNode);
}

FCollisionOctree::~FCollisionOctree()
{
    // Actors are unfiled before nodes are freed, so that no filed actor is left holding the
    // address of a dead node.
    EmptyNode(RootNode, this);
    if (RootNode->Children)
        for (INT i = 0; i < 8; i++)
            RootNode->Children[i].RemoveAllActors(this);
    RootNode->~FOctreeNode();
    appFree(RootNode);
}

void FCollisionOctree::Tick()
{
    if (!GTempLineBatcher)
        return;
    // Entry i of the three arrays belongs together, and the shortest array ends the loop.
    for (INT i = 0; i < TmpStart.Num() && i < TmpEnd.Num() && i < TmpBox.Num(); i++)
    {
        GTempLineBatcher->AddLine(TmpStart(i), TmpEnd(i), FColor(0, 255, 0, 255));
        GTempLineBatcher->AddBox(TmpBox(i), FColor(70, 255, 70, 255));
    }
}

void FCollisionOctree::CheckNotInQuery(const char* Name) const
{
    // A walk goes through node lists by index and reads the shared query members. Filing or
    // unfiling would shift those lists under it, and a nested query would overwrite its inputs and
    // results.
    if (bInQuery)
        appErrorf("Collision octree: %s during a query of the same octree", Name);
}

void FCollisionOctree::BeginQuery(FMemStack& Mem, const char* Name)
{
    CheckNotInQuery(Name);
    // Callers must create an FQueryScope straight after this call, as nothing else clears the
    // flag.
    bInQuery = 1;
    // A new stamp makes the actors marked by earlier queries count as unexamined at once, with no
    // pass over them to reset a flag.
    QueryStamp++;
    QueryResults = nullptr;
    QueryMem = &Mem;
}

void FCollisionOctree::RecordHit(const FCheckResult& Hit)
{
    // The node steps build their hits in local variables, so a hit must be copied to outlive the
    // step. The copy belongs to the caller's memory stack and lasts as long as the caller keeps
    // that memory.
    FCheckResult* Copy = new (New<FCheckResult>(*QueryMem, 1, alignof(FCheckResult))) FCheckResult(Hit);
    Copy->Next = QueryResults;
    // The newest hit is now the head of the list; LineCandidate relies on this to find the hit it
    // has just recorded.
    QueryResults = Copy;
}

void FCollisionOctree::AddActor(AActor* Actor)
{
    FMemDebugScope Debug(2);
    CheckNotInQuery("AddActor");
    if (!Actor || Actor->bDeleteMe || Actor->bPendingDelete)
        return;
    // Adding a filed actor again moves it. If a later check refuses it, for want of a primitive or
    // for lying outside the world, it stays unfiled.
    if (Actor->OctreeNodes.Num())
        RemoveActor(Actor);
    // An actor without a primitive has no box to be filed by.
    UPrimitive* Primitive = Actor->GetPrimitive();
    if (!Primitive)
        return;

    FBox Box = Primitive->GetCollisionBoundingBox(Actor);
    const FVector Growth(HashBoxGrowth, HashBoxGrowth, HashBoxGrowth);
    // A box from -10 to 10 is filed as -14.2 to 14.2. The queries compare against this grown box
    // first, and the point and line checks then ask the primitive itself.
    Box.Min = Box.Min - Growth;
    Box.Max = Box.Max + Growth;
    Box.IsValid = 1;
    Actor->HashBox = Box;
    // Centre and half-size are stored beside the box because the slab test in LineCandidate needs
    // that form for each line check.
    Actor->HashBoxExtent = (Box.Max - Box.Min) * 0.5f;
    Actor->HashBoxCenter = Box.Min + Actor->HashBoxExtent;

    const FLOAT W = RootNodeBox.W;
    // Refuses a box that lies wholly beyond the root cube on some axis. One that reaches in
    // partly, or just touches a face at 262144, is filed.
    for (INT Axis = 0; Axis < 3; Axis++)
        if (Box.Max[Axis] < -W || Box.Min[Axis] > W)
        {
            // Warns once per stay outside: the flag holds back repeats until a later AddActor
            // finds the actor inside and clears it.
            if (!Actor->bHashRefusalLogged)
                GLog->Logf(NAME_Warning, "%s lies outside the world: left out of the collision hash",
                           Actor->GetName());
            Actor->bHashRefusalLogged = 1;
            return;
        }
    Actor->bHashRefusalLogged = 0;
    // Queries already made by this octree never count it as examined.
    Actor->HashQueryStamp = QueryStamp;

    ALevelInfo* Info = Actor->XLevel ? Actor->XLevel->GetLevelInfo() : nullptr;
    // An actor with no level is filed by the single-node rule; one whose level has no info object
    // yet gets the many-node rule.
    if (!Actor->XLevel || (Info && Info->bBegunPlay))
    {
        Actor->bHashSingleNode = 1;
        // The first step of SingleNodeFilter, written out for the root; the branch below does the
        // same for MultiNodeFilter. Both must stay in line with those methods.
        const INT Child = FindChild(&RootNodeBox, &Actor->HashBox);
        if (!RootNode->Children || Child < 0)
            RootNode->StoreActor(Actor, this, &RootNodeBox);
        else
        {
            const FPlane Cube = ChildCube(&RootNodeBox, Child);
            RootNode->Children[Child].SingleNodeFilter(Actor, this, &Cube);
        }
    }
    else
    {
        Actor->bHashSingleNode = 0;
        if (!RootNode->Children || NodeIsInside(&RootNodeBox, &Actor->HashBox))
            RootNode->StoreActor(Actor, this, &RootNodeBox);
        else
        {
            INT List[8];
            const INT Count = FindChildren(&RootNodeBox, &Actor->HashBox, List);
            for (INT i = 0; i < Count; i++)
            {
                const FPlane Cube = ChildCube(&RootNodeBox, List[i]);
                RootNode->Children[List[i]].MultiNodeFilter(Actor, this, &Cube);
            }
        }
    }
    // Reached just when the actor was filed; a refused actor keeps its former value.
    Actor->HashLocation = Actor->Location;
}

void FCollisionOctree::RemoveActor(AActor* Actor)
{
    FMemDebugScope Debug(2);
    CheckNotInQuery("RemoveActor");
    if (!Actor)
        return;
    // The work depends on the number of nodes the actor is in, not on the size of the tree. For an
    // actor that is not filed the list is empty and nothing happens, so removing twice does no
    // harm.
    for (INT i = 0; i < Actor->OctreeNodes.Num(); i++)
        Addr32ToPtr<FOctreeNode>((DWORD)Actor->OctreeNodes(i))->Actors.RemoveItem(Actor);
    // Keeps the list's storage: a moving actor is filed again at once.
    Actor->OctreeNodes.Reset();
}

void FCollisionOctree::CheckIsEmpty()
{
    RootNode->CheckIsEmpty();
}

void FCollisionOctree::CheckActorLocations(ULevel* Level)
{
    // A null Level ends the loop before its first round.
    for (INT i = 0; Level && i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || !Actor->bCollideActors || Actor->bDeleteMe)
            continue;
        TArray<FOctreeNode*> Nodes;
        FBox Box = Actor->HashBox;
        // Uses the box and the rule stored at filing time, so an actor that has moved since is
        // still looked up where it was filed.
        RootNode->FilterTest(&Box, !Actor->bHashSingleNode, &Nodes, &RootNodeBox);
        (void)CompareArray(&Nodes, &Actor->OctreeNodes);
    }
}

/*-----------------------------------------------------------------------------
	Radius, overlap, point and encroachment queries.
-----------------------------------------------------------------------------*/

FCheckResult* FCollisionOctree::ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD)
{
    BeginQuery(Mem, "ActorRadiusCheck");
    FQueryScope Scope(bInQuery);
    QueryStart = Location;
    QueryRadiusSquared = Radius * Radius;
    const FVector R(Radius, Radius, Radius);
    // The cube around the sphere picks the nodes to visit; the distance test in the node step then
    // decides on each actor.
    QueryBox = FBox(Location - R, Location + R);
    RootNode->ActorRadiusCheck(this, &RootNodeBox);
    return QueryResults;
}

void FOctreeNode::ActorRadiusCheck(FCollisionOctree* Octree, const FPlane* NodeBox)
{
    GOctreeNodeSteps++;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (Actor->HashQueryStamp == Octree->QueryStamp)
            continue;
        Actor->HashQueryStamp = Octree->QueryStamp;
        // The distance is measured to the centre of the filed box, so a large actor that reaches
        // into the sphere with its centre outside is not returned.
        const FVector Center = (Actor->HashBox.Min + Actor->HashBox.Max) * 0.5f;
        // Strict and squared, which avoids a square root: with radius 5, a centre exactly 5 away
        // gives 25 < 25 and is no hit.
        if ((Center - Octree->QueryStart).SizeSquared() < Octree->QueryRadiusSquared)
        {
            FCheckResult Hit(1.0f);
            Hit.Actor = Actor;
            Octree->RecordHit(Hit);
        }
    }
    INT List[8];
    // A leaf gets a count of 0, which skips the loop and never touches the null Children pointer.
    const INT Count = Children ? FindTouchedChildren(NodeBox, &Octree->QueryBox, List) : 0;
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].ActorRadiusCheck(Octree, &Cube);
    }
}

FCheckResult* FCollisionOctree::ActorOverlapCheck(FMemStack& Mem, AActor* Actor, FBox* Box, UBOOL bKarmaOnly)
{
    BeginQuery(Mem, "ActorOverlapCheck");
    FQueryScope Scope(bInQuery);
    QueryBox = *Box;
    QueryActor = Actor;
    QueryKarmaOnly = bKarmaOnly;
    // The result list is already empty here, and the scope object clears the query flag on the way
    // out.
    if (!Box->IsValid)
        return nullptr;
    RootNode->ActorOverlapCheck(this, &RootNodeBox);
    return QueryResults;
}

void FOctreeNode::ActorOverlapCheck(FCollisionOctree* Octree, const FPlane* NodeBox)
{
    GOctreeNodeSteps++;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (Actor == Octree->QueryActor || Actor->HashQueryStamp == Octree->QueryStamp)
            continue;
        // Stamped before the Karma and box tests, so an actor they reject is not looked at again
        // in another node.
        Actor->HashQueryStamp = Octree->QueryStamp;
        if (Octree->QueryKarmaOnly && !(Actor->bBlockKarma && Actor->KarmaParams))
            continue;
        // Box against box is the whole test; the actor's real shape is not consulted, so a hit
        // means that the grown box meets the query box.
        if (BoxesIntersect(Actor->HashBox, Octree->QueryBox))
        {
            FCheckResult Hit(1.0f);
            Hit.Actor = Actor;
            Octree->RecordHit(Hit);
        }
    }
    INT List[8];
    const INT Count = Children ? FindTouchedChildren(NodeBox, &Octree->QueryBox, List) : 0;
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].ActorOverlapCheck(Octree, &Cube);
    }
}

FCheckResult* FCollisionOctree::ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD TraceFlags,
                                                DWORD ExtraNodeFlags, UBOOL bSingleResult, AActor* SourceActor)
{
    BeginQuery(Mem, "ActorPointCheck");
    FQueryScope Scope(bInQuery);
    QueryStart = Location;
    QueryExtent = Extent;
    // A single-result query becomes a stop-at-first-hit query: flags of 0 turn into 0x200.
    QueryTraceFlags = TraceFlags | (bSingleResult ? StopAtFirstHit : 0);
    QueryNodeFlags = ExtraNodeFlags;
    // A zero extent gives a box that is a single point. The inclusive comparisons in the walk
    // still work with it, where the strict ones could find no child for a point on a centre plane.
    QueryBox = FBox(Location - Extent, Location + Extent);
    RootNode->ActorPointCheck(this, &RootNodeBox, SourceActor);
    return QueryResults;
}

void FOctreeNode::ActorPointCheck(FCollisionOctree* Octree, const FPlane* NodeBox, AActor* SourceActor)
{
    GOctreeNodeSteps++;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        // The box test comes before the trace filter: the filter has no
        // effect, and an actor left unstamped by either is only tested
        // again, with the same answer, in another node.
        if (Actor->HashQueryStamp == Octree->QueryStamp || !BoxesIntersect(Actor->HashBox, Octree->QueryBox) ||
            !Actor->ShouldTrace(SourceActor, Octree->QueryTraceFlags))
            continue;
        Actor->HashQueryStamp = Octree->QueryStamp;
        UPrimitive* Primitive = Actor->GetPrimitive();
        FCheckResult Test(1.0f);
        // PointCheck answers 0 for a hit, hence the negation. An actor without a primitive cannot
        // be hit.
        if (Primitive && !Primitive->PointCheck(Test, Actor, Octree->QueryStart, Octree->QueryExtent, 0))
        {
            Octree->RecordHit(Test);
            // Returning here skips the rest of this node's list and its children.
            if (Octree->QueryTraceFlags & StopAtFirstHit)
                return;
        }
    }
    INT List[8];
    const INT Count = Children ? FindTouchedChildren(NodeBox, &Octree->QueryBox, List) : 0;
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].ActorPointCheck(Octree, &Cube, SourceActor);
    }
}

FCheckResult* FCollisionOctree::ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, FVector Location,
                                                       FRotator Rotation, DWORD TraceFlags, DWORD ExtraNodeFlags)
{
    BeginQuery(Mem, "ActorEncroachmentCheck");
    FQueryScope Scope(bInQuery);
    QueryActor = Actor;
    QueryTraceFlags = TraceFlags;
    QueryNodeFlags = ExtraNodeFlags;
    // The actor is tested where it would be, then put back bit for bit.
    std::swap(Actor->Location, Location);
    // Until the second pair of swaps, the parameters hold the actor's real place and rotation. A
    // return in between would leave the actor at the tried position.
    std::swap(Actor->Rotation, Rotation);
    UPrimitive* Primitive = Actor->GetPrimitive();
    // Computed after the swaps, so this is the box at the tried place. The actor's stored HashBox
    // still describes where it is filed.
    QueryBox = Primitive ? Primitive->GetCollisionBoundingBox(Actor) : FBox(0);
    if (QueryBox.IsValid)
        RootNode->ActorEncroachmentCheck(this, &RootNodeBox);
    std::swap(Actor->Location, Location);
    std::swap(Actor->Rotation, Rotation);
    return QueryResults;
}

void FOctreeNode::ActorEncroachmentCheck(FCollisionOctree* Octree, const FPlane* NodeBox)
{
    GOctreeNodeSteps++;
    AActor* Mover = Octree->QueryActor;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        // Leaves out actors joined to the mover, actors the trace filter refuses and, for a moving
        // brush, world geometry. They stay unstamped and may be asked again in another node.
        if (Actor->HashQueryStamp == Octree->QueryStamp || Actor->IsJoinedTo(Mover) ||
            !Actor->ShouldTrace(Mover, Octree->QueryTraceFlags) || (Mover->IsMovingBrush() && Actor->bWorldGeometry))
            continue;
        Actor->HashQueryStamp = Octree->QueryStamp;
        FCheckResult Test(1.0f);
        // The cheap box test comes first and spares most of the far dearer exact overlap test,
        // which runs with the mover at its tried position.
        if (BoxesIntersect(Actor->HashBox, Octree->QueryBox) && Mover->IsOverlapping(Actor, &Test))
        {
            // Set after IsOverlapping, so the hit names the actor found whatever that call wrote
            // into these two fields.
            Test.Actor = Actor;
            Test.Primitive = nullptr;
            Octree->RecordHit(Test);
        }
    }
    INT List[8];
    const INT Count = Children ? FindTouchedChildren(NodeBox, &Octree->QueryBox, List) : 0;
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        Children[List[i]].ActorEncroachmentCheck(Octree, &Cube);
    }
}

/*-----------------------------------------------------------------------------
	Line checks.
-----------------------------------------------------------------------------*/

FCheckResult* FCollisionOctree::ActorLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent,
                                               DWORD TraceFlags, DWORD ExtraNodeFlags, AActor* SourceActor)
{
    BeginQuery(Mem, "ActorLineCheck");
    FQueryScope Scope(bInQuery);
    QueryEnd = End;
    QueryStart = Start;
    QueryExtent = Extent;
    QueryTraceFlags = TraceFlags;
    QueryNodeFlags = ExtraNodeFlags;
    QueryActor = SourceActor;
    QueryDir = End - Start;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        FLOAT& D = Axis == 0 ? QueryDir.X : Axis == 1 ? QueryDir.Y : QueryDir.Z;
        // A zero component would make the reciprocal infinite and could spoil the plane times. A
        // run of (100, 0, 0) becomes (100, 0.00001, 0.00001), with inverses of about 0.01, 100000
        // and 100000. QueryEnd is left exact, so the primitives test the true line.
        if (D == 0.0f)
            D = 0.00001f;
    }
    QueryInvDir = FVector(1.0f / QueryDir.X, 1.0f / QueryDir.Y, 1.0f / QueryDir.Z);
    QueryNearest = nullptr;

    if (Extent.X == 0.0f && Extent.Y == 0.0f && Extent.Z == 0.0f)
    {
        // Mirror the ray through the root's centre so that it runs along
        // every axis's + direction.
        FVector D = QueryDir;
        RayOrigin = Start;
        RayMirror = 0;
        // Negating the coordinate mirrors it through the centre plane because the root is centred
        // on 0. The bit set in RayMirror is the child bit of the same axis, so the walk can turn a
        // mirrored child number into a real one by XOR.
        if (D.X < 0.0f)
        {
            D.X = -D.X;
            RayOrigin.X = -RayOrigin.X;
            RayMirror |= 4;
        }
        if (D.Y < 0.0f)
        {
            D.Y = -D.Y;
            RayOrigin.Y = -RayOrigin.Y;
            RayMirror |= 2;
        }
        if (D.Z < 0.0f)
        {
            D.Z = -D.Z;
            RayOrigin.Z = -RayOrigin.Z;
            RayMirror |= 1;
        }
        const FPlane& C = RootNodeBox;
        // Times at which the ray meets the low and high planes of the root cube, with 0 at Start
        // and 1 at End. For a start at x 0 and a run of 1000 they are -262.144 and 262.144. The
        // walk derives the times of smaller cubes from these by halving.
        const FLOAT tx0 = (C.X - C.W - RayOrigin.X) / D.X, tx1 = (C.X + C.W - RayOrigin.X) / D.X;
        const FLOAT ty0 = (C.Y - C.W - RayOrigin.Y) / D.Y, ty1 = (C.Y + C.W - RayOrigin.Y) / D.Y;
        const FLOAT tz0 = (C.Z - C.W - RayOrigin.Z) / D.Z, tz1 = (C.Z + C.W - RayOrigin.Z) / D.Z;
        if (Largest(tx0, ty0, tz0) < Largest(tx1, ty1, tz1))
            RootNode->ActorZeroExtentLineCheck(this, tx0, ty0, tz0, tx1, ty1, tz1, &RootNodeBox);
        // LineCandidate kept the nearest hit up to date during the walk. It is null when nothing
        // was hit, and the result is then null too.
        if (QueryTraceFlags & SingleResult)
        {
            QueryResults = QueryNearest;
            if (QueryResults)
                QueryResults->Next = nullptr;
        }
    }
    else
    {
        // Starting from a box at Start and adding End gets Min and Max the right way round
        // whichever way the line runs. Growing it by the extent covers the whole path of the swept
        // box.
        QueryBox = FBox(Start, Start);
        QueryBox += End;
        QueryBox.Min = QueryBox.Min - Extent;
        QueryBox.Max = QueryBox.Max + Extent;
        RootNode->ActorNonZeroExtentLineCheck(this, &RootNodeBox);
    }

    if (QueryResults && (QueryTraceFlags & SingleResult))
    {
        FCheckResult* Best = QueryResults;
        // Strict, so hits with equal times leave the one nearest the head, which was recorded
        // last. The chosen hit is then cut loose to form a list of one.
        for (FCheckResult* Hit = QueryResults->Next; Hit; Hit = Hit->Next)
            if (Hit->Time < Best->Time)
                Best = Hit;
        Best->Next = nullptr;
        return Best;
    }
    return QueryResults;
}

UBOOL FOctreeNode::LineCandidate(FCollisionOctree* Octree, AActor* Actor, UBOOL bZeroExtent)
{
    if (Actor->HashQueryStamp == Octree->QueryStamp)
        return 0;
    // Stamped before the tests, so a rejected actor is finished with for this query even if it is
    // filed in other nodes.
    Actor->HashQueryStamp = Octree->QueryStamp;
    // The slab test first: it is the cheapest, and the three tests only
    // reject.
    const FVector Extent = bZeroExtent ? Actor->HashBoxExtent : Actor->HashBoxExtent + Octree->QueryExtent;
    // Growing the actor's box by the query extent lets a thin line stand in for the moving box: a
    // half-size of 14.2 and an extent of 10 are tested as 24.2.
    if (!LineBoxIntersect(Actor->HashBoxCenter, Extent, Octree->QueryStart, Octree->QueryDir, Octree->QueryInvDir))
        return 0;
    AActor* Source = Octree->QueryActor;
    // An actor found on the source's chain of owners is passed over, so a trace does not hit what
    // owns the actor that made it.
    if (Source && WalkActorChain(
                      Source, [](const AActor* A) { return (const AActor*)A->Owner; },
                      [Actor](const AActor* A) { return A == Actor; }))
        return 0;
    if (!Actor->ShouldTrace(Source, Octree->QueryTraceFlags))
        return 0;
    UPrimitive* Primitive = Actor->GetPrimitive();
    FCheckResult Test(1.0f);
    // LineCheck answers nonzero for a miss, so a hit falls through to RecordHit. It gets the
    // original start, end and extent, not the adjusted direction.
    if (!Primitive || Primitive->LineCheck(Test, Actor, Octree->QueryEnd, Octree->QueryStart, Octree->QueryExtent,
                                           Octree->QueryNodeFlags, Octree->QueryTraceFlags))
        return 0;
    Octree->RecordHit(Test);
    // QueryResults is the hit just recorded. On equal times the earlier find stays nearest. The
    // value is kept for the zero-extent walk, which uses it to skip cubes farther away.
    if (bZeroExtent && (!Octree->QueryNearest || Octree->QueryResults->Time < Octree->QueryNearest->Time))
        Octree->QueryNearest = Octree->QueryResults;
    return (Octree->QueryTraceFlags & StopAtFirstHit) != 0;
}

void FOctreeNode::ActorNonZeroExtentLineCheck(FCollisionOctree* Octree, const FPlane* NodeBox)
{
    GOctreeNodeSteps++;
    for (INT i = 0; i < Actors.Num(); i++)
        if (LineCandidate(Octree, Actors(i), 0))
            return;
    if (!Children)
        return;
    INT List[8];
    const INT Count = FindTouchedChildren(NodeBox, &Octree->QueryBox, List);
    for (INT i = 0; i < Count; i++)
    {
        const FPlane Cube = ChildCube(NodeBox, List[i]);
        // The cube is grown by the extent for the same reason as the actor's box. On a long
        // diagonal, the box around the path touches many cubes that the path itself passes by, and
        // this test drops them.
        const FVector Reach(Cube.W + Octree->QueryExtent.X, Cube.W + Octree->QueryExtent.Y,
                            Cube.W + Octree->QueryExtent.Z);
        if (!LineBoxIntersect(Cube, Reach, Octree->QueryStart, Octree->QueryDir, Octree->QueryInvDir))
            continue;
        Children[List[i]].ActorNonZeroExtentLineCheck(Octree, &Cube);
        // Checked after each child, so a stop found deep in the tree is passed up through the
        // callers to the root.
        if (Octree->QueryResults && (Octree->QueryTraceFlags & StopAtFirstHit))
            return;
    }
}

namespace
{
// The candidate whose value is least; ties go to the later candidate.
INT LeastOf(FLOAT a, INT A, FLOAT b, INT B, FLOAT c, INT C)
{
    if (a < b)
        return a < c ? A : C;
    return b < c ? B : C;
}
} // namespace

void FOctreeNode::ActorZeroExtentLineCheck(FCollisionOctree* Octree, FLOAT tx0, FLOAT ty0, FLOAT tz0, FLOAT tx1,
                                           FLOAT ty1, FLOAT tz1, const FPlane* NodeBox)
{
    // The six times say when the ray crosses this cube's low and high planes on each axis, in the
    // mirrored space where it runs along + on all three.
    GOctreeNodeSteps++;
    // Behind the start, beyond the end or beyond the nearest hit kept.
    if (tx1 < 0.0f || ty1 < 0.0f || tz1 < 0.0f)
        return;
    FLOAT Limit = 1.0f;
    // Once a hit at 0.4 is kept, a cube entered at 0.5 is skipped with everything below it, as it
    // cannot hold a nearer one.
    if ((Octree->QueryTraceFlags & SingleResult) && Octree->QueryNearest)
        Limit = Octree->QueryNearest->Time;
    if (tx0 > Limit || ty0 > Limit || tz0 > Limit)
        return;

    for (INT i = 0; i < Actors.Num(); i++)
        if (LineCandidate(Octree, Actors(i), 1))
            return;
    if (!Children)
        return;

    // Time runs evenly along the ray, so the centre plane is met halfway between the two faces:
    // faces at -0.2 and 0.6 put it at 0.2.
    const FLOAT txm = 0.5f * (tx0 + tx1), tym = 0.5f * (ty0 + ty1), tzm = 0.5f * (tz0 + tz1);
    // The first child crossed, by the plane the ray enters through.
    INT n;
    // The ray enters through the plane with the latest entry time. On the two other axes it starts
    // in the + half if that centre plane was crossed earlier. With entries 0.1, -0.1, -0.2 and
    // centres tym 0.05 and tzm 0.3, it enters through x and n is 2.
    if (tx0 > ty0 && tx0 > tz0)
        n = (tym < tx0 ? 2 : 0) + (tzm < tx0 ? 1 : 0);
    else if (tx0 > ty0)
        n = (txm < tz0 ? 4 : 0) + (tym < tz0 ? 2 : 0);
    else if (ty0 > tz0)
        n = (txm < ty0 ? 4 : 0) + (tzm < ty0 ? 1 : 0);
    else
        n = (txm < tz0 ? 4 : 0) + (tym < tz0 ? 2 : 0);

    // Then the children in the order the ray crosses them.
    while (n < 8)
    {
        // n counts children in mirrored space. For a ray running towards -x the mirror is 4, so n
        // = 0 means child 4, the + x half, which such a ray crosses first.
        const INT Child = n ^ Octree->RayMirror;
        const FPlane Cube = ChildCube(NodeBox, Child);
        FOctreeNode& Node = Children[Child];
        // Each case hands the child its own half of the times: low to centre where its bit is
        // clear, centre to high where it is set. The plane the ray leaves by first picks the next
        // child, and 8 means it leaves this cube. In case 0, centres of 0.3, 0.2 and 0.5 lead to
        // child 2. As n only gains bits, at most four children are visited.
        switch (n)
        {
        case 0:
            Node.ActorZeroExtentLineCheck(Octree, tx0, ty0, tz0, txm, tym, tzm, &Cube);
            n = LeastOf(txm, 4, tym, 2, tzm, 1);
            break;
        case 1:
            Node.ActorZeroExtentLineCheck(Octree, tx0, ty0, tzm, txm, tym, tz1, &Cube);
            n = LeastOf(txm, 5, tym, 3, tz1, 8);
            break;
        case 2:
            Node.ActorZeroExtentLineCheck(Octree, tx0, tym, tz0, txm, ty1, tzm, &Cube);
            n = LeastOf(txm, 6, ty1, 8, tzm, 3);
            break;
        case 3:
            Node.ActorZeroExtentLineCheck(Octree, tx0, tym, tzm, txm, ty1, tz1, &Cube);
            n = LeastOf(txm, 7, ty1, 8, tz1, 8);
            break;
        case 4:
            Node.ActorZeroExtentLineCheck(Octree, txm, ty0, tz0, tx1, tym, tzm, &Cube);
            n = LeastOf(tx1, 8, tym, 6, tzm, 5);
            break;
        case 5:
            Node.ActorZeroExtentLineCheck(Octree, txm, ty0, tzm, tx1, tym, tz1, &Cube);
            n = LeastOf(tx1, 8, tym, 7, tz1, 8);
            break;
        case 6:
            Node.ActorZeroExtentLineCheck(Octree, txm, tym, tz0, tx1, ty1, tzm, &Cube);
            n = LeastOf(tx1, 8, ty1, 8, tzm, 7);
            break;
        default:
            Node.ActorZeroExtentLineCheck(Octree, txm, tym, tzm, tx1, ty1, tz1, &Cube);
            n = 8;
            break;
        }
    }
}
