// The deployment zones' area questions: the rectangle and circle (answered
// by the base zone, by class), the path and its nodes, the point, the
// random points and their nodes; the nodes' bookkeeping and the editor
// drawing of each shape. The wave's are with its spawning.
#include <algorithm>
#include <cmath>

#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvPawn.h"
#include "render/util/FLineBatcher.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Inside means within this height of the centre.
constexpr FLOAT ZoneHeightTolerance = 100.0f;
// Rounds of candidates, and steps across the area from each.
constexpr INT ZoneRounds = 5;
// At worst 5 rounds of one candidate and 5 steps make 30 placement tests before the search gives
// up.
constexpr INT ZoneSteps = 5;
// A point zone without area: within 50 units horizontally.
constexpr FLOAT PointRadiusSquared = 2500.0f;

const FColor ZoneOutlineColour(191, 255, 0);
const FColor ZoneSpotLineColour(255, 255, 0);
const FColor PathNodeColour(0, 128, 128);
const FColor PathNodeSelectedColour(0, 255, 255);
const FColor RandomNodeColour(255, 128, 0);

// A yaw of 2 x (rand mod 32767): even, 0 to 65532.
INT RandomZoneYaw()
{
    // A full turn is 65536 units, so doubling stretches the draw over nearly the whole circle. A
    // remainder of 8192 gives 16384, a quarter turn.
    return 2 * (appRand() % 32767);
}

// The horizontal direction at Yaw.
FVector YawDirection(INT Yaw)
{
    // Zero pitch and roll leave Z at 0, so a point offset this way keeps the height of its centre.
    return FRotator(0, Yaw, 0).Vector();
}

// The shapes below are given in world coordinates, so the local-to-world transform must be
// identity before lines are batched; one left by an earlier draw would displace them.
void ZoneLinesInWorld(FRenderInterface* RI)
{
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
}

// Destroys every node of a zone's list, first to last; the list ends empty.
template <class NodeType> void DestroyZoneNodes(AActor* Zone, TArray<NodeType*>& Nodes)
{
    // Each node leaves the list before it is destroyed. Its own PostScriptDestroyed calls back
    // into DeleteANode, which then no longer finds it and returns, so the list is not changed
    // twice.
    while (Nodes.Num())
    {
        NodeType* Node = Nodes(0);
        Nodes.Remove(0);
        Zone->SafeDestroyActor(Node);
    }
}

// Takes Node off the list and destroys it unless it is already going.
template <class NodeType> void DeleteZoneNode(AActor* Zone, TArray<NodeType*>& Nodes, NodeType* Node)
{
    // Reached both from outside and from a node's own PostScriptDestroyed. The list entry goes in
    // either case, while the two deletion flags keep a node that is already being destroyed from
    // being destroyed again.
    const INT Index = Nodes.FindItem(Node);
    if (!Node || Index == INDEX_NONE)
        return;
    Nodes.Remove(Index);
    if (!Node->bDeleteMe && !Node->bPendingDelete && Zone->XLevel)
        Zone->XLevel->DestroyActor(Node, 0);
}

// A node added to a zone's list in the editor: placed beside the
// next-to-last node.
void PlaceAdoptedNode(AActor* Node, AActor* Beside)
{
    // With no neighbour to stand beside, the node stays where it was put.
    if (!Beside)
        return;
    const FVector Where = Beside->Location + FVector(25, 25, 0);
    // If the level cannot move the node, its Location is written directly, so it ends up at Where
    // either way.
    if (!Node->XLevel || !Node->XLevel->FarMoveActor(Node, Where, 0, 1))
        Node->Location = Where;
}

FLOAT Clamped(FLOAT Value, FLOAT Low, FLOAT High)
{
    return Value < Low ? Low : Value > High ? High : Value;
}
} // namespace

/*-----------------------------------------------------------------------------
	Rectangle and circle: the base zone's operations.
-----------------------------------------------------------------------------*/

UBOOL AKvDeploymentZone::IsPointInZone(FVector Point)
{
    // The height limit is exclusive and the horizontal edges are inclusive. In a rectangle 200
    // wide, a point 100 off in X is inside, but one exactly 100 above the centre is not.
    if (std::fabs(Point.Z - Location.Z) >= ZoneHeightTolerance)
        return 0;
    const FLOAT DX = Point.X - Location.X, DY = Point.Y - Location.Y;
    if (const AKvDZoneRectangle* Rectangle = Cast<AKvDZoneRectangle>(this))
        return std::fabs(DX) <= Rectangle->m_fWidth / 2.0f && std::fabs(DY) <= Rectangle->m_fDepth / 2.0f;
    if (const AKvDZoneCircle* Circle = Cast<AKvDZoneCircle>(this))
        return DX * DX + DY * DY <= Circle->m_fRadius * Circle->m_fRadius;
    // A zone that is neither rectangle nor circle contains nothing here; the point zone overrides
    // this with its own test.
    return 0;
}

// Each round draws a candidate and then walks from it toward the opposite side of the shape,
// returning the first place where HavePlaceForPawnAt agrees. The walk lets one unlucky draw still
// find room elsewhere in the zone.
FVector AKvDeploymentZone::FindRandomPointInArea()
{
    const AKvDZoneRectangle* Rectangle = Cast<AKvDZoneRectangle>(this);
    const AKvDZoneCircle* Circle = Cast<AKvDZoneCircle>(this);
    // Any other zone makes no candidate: its own location.
    if (!Rectangle && !Circle)
        return Location;
    FVector Point = Location;
    for (INT Round = 0; Round < ZoneRounds; Round++)
    {
        FVector Target;
        if (Rectangle)
        {
            const FLOAT W = Rectangle->m_fWidth, D = Rectangle->m_fDepth;
            // Both the draw and the sum are cut to whole units. With W 300, a draw of 0.5055 and
            // Location.X 1000.5, 151.65 becomes 151, and 1001.5 becomes 1001.
            Point.X = (FLOAT)(INT)((FLOAT)(INT)(W * appFrand()) + Location.X - W / 2.0f);
            Point.Y = (FLOAT)(INT)((FLOAT)(INT)(D * appFrand()) + Location.Y - D / 2.0f);
            Point.Z = Location.Z;
            // On each axis the target is the edge on the other side of the centre, so the walk
            // crosses the middle. With centre 0, W 200 and Point.X -60, the target is 100 and one
            // step is 40.
            Target = FVector(Point.X <= Location.X ? Location.X + W / 2.0f : Location.X - W / 2.0f,
                             Point.Y <= Location.Y ? Location.Y + D / 2.0f : Location.Y - D / 2.0f, Point.Z);
        }
        else
        {
            const INT Yaw = RandomZoneYaw();
            // The distance is drawn evenly along the radius, not over the surface, so candidates
            // lie denser near the centre.
            const FLOAT Distance = Circle->m_fRadius * appFrand();
            Point = Location + YawDirection(Yaw) * Distance;
            // This is the rim point straight across the centre. A candidate exactly on the centre
            // has no direction: the target is then the centre too, and the steps do not move.
            Target = Location + (Location - Point).SafeNormal() * Circle->m_fRadius;
        }
        if (HavePlaceForPawnAt(Point))
            return Point;
        const FVector Step = (Target - Point) / 4.0f;
        // The first step with room wins. When none has, the next round starts from a fresh draw,
        // not from where this walk ended.
        for (INT i = 0; i < ZoneSteps; i++)
        {
            Point += Step;
            if (HavePlaceForPawnAt(Point))
                return Point;
        }
    }
    // After all rounds have failed, the last place tried is returned although it had no room, so a
    // result does not prove that a pawn fits.
    return Point;
}

// The base zone sets no facing, group or stance; whatever the caller put in those outputs stays.
FVector AKvDeploymentZone::FindSpawningPoint(FRotator*, INT*, INT*)
{
    return FindRandomPointInArea();
}

// The rectangle clamps each axis, so a point inside comes back unchanged but for the zone's
// height. The circle answers on its rim in the point's direction, also for a point inside: with
// radius 100, an offset of (30, 40) gives (60, 80).
FVector AKvDeploymentZone::FindClosestPointTo(FVector Point)
{
    if (const AKvDZoneRectangle* Rectangle = Cast<AKvDZoneRectangle>(this))
    {
        const FLOAT HalfW = Rectangle->m_fWidth / 2.0f, HalfD = Rectangle->m_fDepth / 2.0f;
        return FVector(Clamped(Point.X, Location.X - HalfW, Location.X + HalfW),
                       Clamped(Point.Y, Location.Y - HalfD, Location.Y + HalfD), Location.Z);
    }
    if (const AKvDZoneCircle* Circle = Cast<AKvDZoneCircle>(this))
        return Location + FVector(Point.X - Location.X, Point.Y - Location.Y, 0).SafeNormal() * Circle->m_fRadius;
    return FVector(Point.X, Point.Y, Location.Z);
}

// Derived zones call this first for the spot lines and then add their own drawing. Nothing is
// drawn here while the zone is unselected.
void AKvDeploymentZone::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    if (!bSelected)
        return;
    ZoneLinesInWorld(RI);
    FLineBatcher Lines(RI);
    if (const AKvDZoneCircle* Circle = Cast<AKvDZoneCircle>(this))
        Lines.DrawCylinder(RI, Location, FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), ZoneOutlineColour,
                           Circle->m_fRadius, 50.0f, 12);
    else if (const AKvDZoneRectangle* Rectangle = Cast<AKvDZoneRectangle>(this))
    {
        // The half height of 50 makes a box 100 tall. It shows the ground area, while
        // IsPointInZone accepts heights up to 100 either side of the centre.
        const FVector Half(Rectangle->m_fWidth / 2.0f, Rectangle->m_fDepth / 2.0f, 50.0f);
        Lines.DrawBox(FBox(Location - Half, Location + Half), ZoneOutlineColour);
    }
    for (const AKvActionSpot* Spot : m_aActionSpots)
        if (Spot)
            Lines.DrawLine(Location, Spot->Location, ZoneSpotLineColour);
}

/*-----------------------------------------------------------------------------
	Path.
-----------------------------------------------------------------------------*/

void AKvDZonePath::Destroy()
{
    // Only the pointers are dropped here; destroying the nodes themselves is the work of
    // PostScriptDestroyed.
    m_aNodes.Empty();
    AKvDeploymentZone::Destroy();
}

// Shared by both random searches of the path. Node is cleared first, so callers can tell a real
// draw from the zero vector that stands for an empty list or a null entry.
FVector AKvDZonePath::DrawNearNode(AKvDZonePathNode*& Node)
{
    Node = nullptr;
    if (!m_aNodes.Num())
        return FVector(0, 0, 0);
    Node = m_aNodes(appRand() % m_aNodes.Num());
    // Yaw and distance are drawn before the null check, so a null entry uses up as many random
    // numbers as a valid one.
    const INT Yaw = RandomZoneYaw();
    const FLOAT Draw = appFrand();
    if (!Node)
        return FVector(0, 0, 0);
    // The point lies between the node and its radius: a radius of 200 and a draw of 0.25 put it 50
    // units away, at the node's height. Room for a pawn is not tested.
    return Node->Location + YawDirection(Yaw) * (Draw * Node->m_fRadius);
}

FVector AKvDZonePath::FindRandomPointInArea()
{
    AKvDZonePathNode* Node;
    return DrawNearNode(Node);
}

FVector AKvDZonePath::FindSpawningPoint(FRotator* OutRotation, INT*, INT*)
{
    AKvDZonePathNode* Node;
    const FVector Point = DrawNearNode(Node);
    // A pawn spawned on a path faces the way its drawn node does. Without a node the rotation is
    // left as the caller set it.
    if (Node && OutRotation)
        *OutRotation = Node->Rotation;
    return Point;
}

FVector AKvDZonePath::FindClosestPointTo(FVector Point)
{
    // Without a node, the zone's own location.
    FVector Best = Location;
    FLOAT BestDist = 0.0f;
    UBOOL bFound = 0;
    for (const AKvDZonePathNode* Node : m_aNodes)
    {
        if (!Node)
            continue;
        const FVector N = (Point - Node->Location).SafeNormal();
        // The zero Z keeps the candidate at the node's own height, whatever the height of Point.
        const FVector Rim = Node->Location + FVector(N.X * Node->m_fRadius, N.Y * Node->m_fRadius, 0);
        const FLOAT Dist = (Rim - Point).Size();
        // bFound lets the first valid node in at any distance, since BestDist starts at 0. On a
        // tie the earlier node stays.
        if (!bFound || Dist < BestDist)
        {
            Best = Rim;
            BestDist = Dist;
            bFound = 1;
        }
    }
    return Best;
}

void AKvDZonePath::Spawned()
{
    AKvDeploymentZone::Spawned();
    if (!XLevel)
        return;
    // A new path starts with two nodes, 20 and 100 units along Y, each skipped if its spawn fails.
    // Setting m_pPath at once keeps RenderEditorInfo from taking them for newly added nodes.
    for (const FLOAT Along : {20.0f, 100.0f})
        if (AKvDZonePathNode* Node = Cast<AKvDZonePathNode>(XLevel->SpawnActor(
                AKvDZonePathNode::StaticClass(), NAME_None, Location + FVector(0, Along, 0), FRotator(0, 0, 0))))
        {
            m_aNodes.AddItem(Node);
            Node->m_pPath = this;
        }
}

void AKvDZonePath::CheckForErrors()
{
    if (!m_aNodes.Num())
        GWarn->MapCheck_Add(0, this, *FString::Printf("%s don't have any node!", GetName()));
}

void AKvDZonePath::PostScriptDestroyed()
{
    DestroyZoneNodes(this, m_aNodes);
}

void AKvDZonePath::DeleteANode(AKvDZonePathNode* Node)
{
    DeleteZoneNode(this, m_aNodes, Node);
}

// Besides drawing, this is where nodes added in the editor get their owner: a listed node without
// m_pPath is taken over. It runs for the path and also from each owned node, so it must stand
// being repeated within a frame.
void AKvDZonePath::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AKvDeploymentZone::RenderEditorInfo(SceneNode, RI, FDA);
    // The selection spreads before anything is drawn, so the circles below already show the nodes
    // in their selected colour.
    if (bSelected && m_bSelectAllNodes)
        for (AKvDZonePathNode* Node : m_aNodes)
            if (Node)
                Node->bSelected = 1;
    const INT Count = m_aNodes.Num();
    for (AKvDZonePathNode* Node : m_aNodes)
        if (Node && !Node->m_pPath)
        {
            // Adopted: it alone is selected, and nothing more this frame.
            Node->m_pPath = this;
            // A node just added is expected at the end of the list, so the next-to-last entry is
            // its neighbour. With three nodes that is index 1; a lone node stays put.
            PlaceAdoptedNode(Node, Count >= 2 ? m_aNodes(Count - 2) : nullptr);
            bSelected = 0;
            for (AKvDZonePathNode* Other : m_aNodes)
                if (Other)
                    Other->bSelected = 0;
            Node->bSelected = 1;
            return;
        }
    // One selected node is enough to show the whole path, even when the zone itself is not
    // selected.
    UBOOL bShow = bSelected;
    for (const AKvDZonePathNode* Node : m_aNodes)
        bShow |= Node && Node->bSelected;
    if (!bShow || !Count)
        return;
    ZoneLinesInWorld(RI);
    FLineBatcher Lines(RI);
    for (INT i = 0; i < Count; i++)
    {
        const AKvDZonePathNode* Node = m_aNodes(i);
        if (!Node)
            continue;
        // A closed path joins its last node to the first: three nodes give 0-1, 1-2 and 2-0. The
        // test against Node itself drops the line of zero length that a closed path of one node
        // would get.
        const AKvDZonePathNode* Next = i + 1 < Count ? m_aNodes(i + 1) : m_bClosedPath ? m_aNodes(0) : nullptr;
        if (Next && Next != Node)
            Lines.DrawLine(Node->Location, Next->Location, PathNodeColour);
        Lines.DrawCircle(Node->Location, FVector(1, 0, 0), FVector(0, 1, 0),
                         Node->bSelected ? PathNodeSelectedColour : PathNodeColour, Node->m_fRadius, 12);
    }
}

void AKvDZonePathNode::CheckForErrors()
{
    // Both directions of the link must hold: the node names a path and that path lists the node. A
    // pointer alone is reported as not part of a path.
    if (m_pPath && m_pPath->m_aNodes.FindItem(this) != INDEX_NONE)
        CopyKvAvailability(m_pPath);
    else
        GWarn->MapCheck_Add(0, this, *FString::Printf("%s is not part of a path.", GetName()));
    // The node is put down first, and Base is tested as that call leaves it.
    PutOnGround();
    if (!Base)
        GWarn->MapCheck_Add(0, this, "Path node not on valid base.");
}

void AKvDZonePathNode::PostScriptDestroyed()
{
    // Taking itself off the path's list keeps the path from holding a pointer to a destroyed
    // actor.
    if (m_pPath)
        m_pPath->DeleteANode(this);
}

void AKvDZonePathNode::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    // The path's drawing does not call back into its nodes, so this cannot loop.
    if (m_pPath)
        m_pPath->RenderEditorInfo(SceneNode, RI, FDA);
}

/*-----------------------------------------------------------------------------
	Point.
-----------------------------------------------------------------------------*/

void AKvDZonePoint::Spawned()
{
    AKvDeploymentZone::Spawned();
    // The area's centre is a world position of its own, only started at the actor's place. The two
    // can differ afterwards, which is why the tests below choose between them.
    m_vAreaCenter = Location;
}

// Spawning uses the actor's exact place and facing even when an area is set; the area serves the
// containment and closest-point questions. The group output is left alone.
FVector AKvDZonePoint::FindSpawningPoint(FRotator* OutRotation, INT*, INT* OutStance)
{
    if (OutRotation)
        *OutRotation = Rotation;
    if (OutStance)
        *OutStance = m_eStance;
    return Location;
}

// With an area this is a box test around m_vAreaCenter; without one it is a circle around the
// actor. An offset of (30, 40) gives 900 + 1600 = 2500 and still counts as inside.
UBOOL AKvDZonePoint::IsPointInZone(FVector Point)
{
    const FVector Centre = m_bUseArea ? m_vAreaCenter : Location;
    if (std::fabs(Point.Z - Centre.Z) >= ZoneHeightTolerance)
        return 0;
    const FLOAT DX = Point.X - Centre.X, DY = Point.Y - Centre.Y;
    if (m_bUseArea)
        return std::fabs(DX) <= m_fAreaWidth / 2.0f && std::fabs(DY) <= m_fAreaDepth / 2.0f;
    return DX * DX + DY * DY <= PointRadiusSquared;
}

FVector AKvDZonePoint::FindClosestPointTo(FVector Point)
{
    if (!m_bUseArea)
        return Location;
    const FLOAT HalfW = m_fAreaWidth / 2.0f, HalfD = m_fAreaDepth / 2.0f;
    // Unlike the rectangle zone, the answer keeps the height of Point instead of taking the
    // zone's.
    return FVector(Clamped(Point.X, m_vAreaCenter.X - HalfW, m_vAreaCenter.X + HalfW),
                   Clamped(Point.Y, m_vAreaCenter.Y - HalfD, m_vAreaCenter.Y + HalfD), Point.Z);
}

AKvTerrorist* AKvDZonePoint::SpawnATerrorist(INT Index)
{
    AKvTerrorist* Terrorist = AKvDeploymentZone::SpawnATerrorist(Index);
    // The wave's list and its count grow together, and only for a spawn that succeeded.
    if (Terrorist && m_pWave)
    {
        m_pWave->m_aTerrorists.AddItem(Terrorist);
        m_pWave->m_iNbSpawned++;
    }
    return Terrorist;
}

void AKvDZonePoint::CheckForErrors()
{
    // A wave that does not know this point is let go; otherwise SpawnATerrorist would go on adding
    // to its list and count.
    if (m_pWave && !m_pWave->IsPointInWave(this))
        m_pWave = nullptr;
}

void AKvDZonePoint::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AKvDeploymentZone::RenderEditorInfo(SceneNode, RI, FDA);
    // An area in use stays visible without selection, while the small box marking the point itself
    // needs it.
    if (!bSelected && !m_bUseArea)
        return;
    ZoneLinesInWorld(RI);
    FLineBatcher Lines(RI);
    if (bSelected)
        Lines.DrawBox(FBox(Location - FVector(8, 8, 8), Location + FVector(8, 8, 8)), ZoneOutlineColour);
    if (m_bUseArea)
    {
        const FVector Half(m_fAreaWidth / 2.0f, m_fAreaDepth / 2.0f, 50.0f);
        Lines.DrawBox(FBox(m_vAreaCenter - Half, m_vAreaCenter + Half), ZoneOutlineColour);
    }
}

/*-----------------------------------------------------------------------------
	Random points.
-----------------------------------------------------------------------------*/

void AKvDZoneRandomPoints::Destroy()
{
    m_aNodes.Empty();
    m_aFirstNodes.Empty();
    m_aOtherNodes.Empty();
    AKvDeploymentZone::Destroy();
}

INT AKvDZoneRandomPoints::GetNbOfTerroristToSpawn()
{
    // Capped at one terrorist per node: 8 wanted with 5 nodes gives 5. During the first init each
    // can then have a node to itself.
    return std::min(AKvDeploymentZone::GetNbOfTerroristToSpawn(), m_aNodes.Num());
}

// Splits the nodes into two working lists that FindSpawningPoint uses up while the base init runs.
// Both are rebuilt from m_aNodes on every call; a null entry goes into the second list.
void AKvDZoneRandomPoints::FirstInit()
{
    m_aFirstNodes.Empty();
    m_aOtherNodes.Empty();
    for (AKvDZoneRandomPointNode* Node : m_aNodes)
        (Node && Node->m_bSpawnFirst ? m_aFirstNodes : m_aOtherNodes).AddItem(Node);
    // The flag is up only around the base init, so a spawn at another time leaves the lists alone
    // and may reuse a node.
    m_bInFirstInit = 1;
    AKvDeploymentZone::FirstInit();
    m_bInFirstInit = 0;
}

FVector AKvDZoneRandomPoints::FindSpawningPoint(FRotator* OutRotation, INT* OutGroupID, INT* OutStance)
{
    if (!m_aNodes.Num())
        return FVector(0, 0, 0);
    AKvDZoneRandomPointNode* Node = nullptr;
    // Nodes marked to spawn first are used up before the others are touched. With two of them and
    // three others, the first two draws take the marked ones in random order.
    TArray<AKvDZoneRandomPointNode*>& List = m_aFirstNodes.Num() ? m_aFirstNodes : m_aOtherNodes;
    if (m_bInFirstInit && List.Num())
    {
        const INT Index = appRand() % List.Num();
        Node = List(Index);
        // Removing the drawn node keeps a second terrorist of the first init from being placed on
        // it.
        List.Remove(Index);
    }
    else
        Node = m_aNodes(appRand() % m_aNodes.Num());
    // A null entry gives the zero vector and leaves all outputs untouched.
    if (!Node)
        return FVector(0, 0, 0);
    if (OutRotation)
        *OutRotation = Node->Rotation;
    if (OutGroupID)
        *OutGroupID = Node->m_iGroupID;
    if (OutStance)
        *OutStance = Node->m_eStance;
    return Node->Location;
}

FVector AKvDZoneRandomPoints::FindRandomPointInArea()
{
    if (!m_aNodes.Num())
        return FVector(0, 0, 0);
    const AKvDZoneRandomPointNode* Node = m_aNodes(appRand() % m_aNodes.Num());
    return Node ? Node->Location : FVector(0, 0, 0);
}

FVector AKvDZoneRandomPoints::FindClosestPointTo(FVector Point)
{
    // Without a node, the zone's own location.
    FVector Best = Location;
    FLOAT BestDist = 0.0f;
    UBOOL bFound = 0;
    for (const AKvDZoneRandomPointNode* Node : m_aNodes)
    {
        if (!Node)
            continue;
        const FLOAT Dist = (Node->Location - Point).Size();
        // The first valid node is taken at any distance, and a tie keeps the earlier one.
        if (!bFound || Dist < BestDist)
        {
            Best = Node->Location;
            BestDist = Dist;
            bFound = 1;
        }
    }
    return Best;
}

void AKvDZoneRandomPoints::Spawned()
{
    AKvDeploymentZone::Spawned();
    if (!XLevel)
        return;
    if (AKvDZoneRandomPointNode* Node = Cast<AKvDZoneRandomPointNode>(XLevel->SpawnActor(
            AKvDZoneRandomPointNode::StaticClass(), NAME_None, Location + FVector(0, 100, 0), FRotator(0, 0, 0))))
    {
        // A new zone starts with one node 100 units along Y. Owner and list entry are set
        // together, so the editor drawing does not treat it as newly added.
        m_aNodes.AddItem(Node);
        Node->m_pZone = this;
    }
}

void AKvDZoneRandomPoints::PostScriptDestroyed()
{
    DestroyZoneNodes(this, m_aNodes);
}

void AKvDZoneRandomPoints::DeleteANode(AKvDZoneRandomPointNode* Node)
{
    DeleteZoneNode(this, m_aNodes, Node);
}

// Takes over nodes without an owner, as the path does, but leaves the selection alone and goes on
// through the list. The boxes are drawn by the nodes themselves.
void AKvDZoneRandomPoints::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AKvDeploymentZone::RenderEditorInfo(SceneNode, RI, FDA);
    const INT Count = m_aNodes.Num();
    for (AKvDZoneRandomPointNode* Node : m_aNodes)
        if (Node && !Node->m_pZone)
        {
            Node->m_pZone = this;
            PlaceAdoptedNode(Node, Count >= 2 ? m_aNodes(Count - 2) : nullptr);
        }
}

void AKvDZoneRandomPointNode::CheckForErrors()
{
    if (m_pZone)
        CopyKvAvailability(m_pZone);
    PutOnGround();
    if (!Base)
        GWarn->MapCheck_Add(0, this, "Random point not on valid base.");
}

void AKvDZoneRandomPointNode::PostScriptDestroyed()
{
    if (m_pZone)
        m_pZone->DeleteANode(this);
}

void AKvDZoneRandomPointNode::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    // A node no zone has taken over yet gets no box.
    if (!m_pZone)
        return;
    // The node picks up the zone's select-all setting itself, when its own turn to draw comes.
    if (m_pZone->bSelected && m_pZone->m_bSelectAllNodes)
        bSelected = 1;
    UBOOL bShow = bSelected || m_pZone->bSelected;
    // One selected node makes its sisters show as well, so the whole group can be seen.
    for (const AKvDZoneRandomPointNode* Other : m_pZone->m_aNodes)
        bShow |= Other && Other->bSelected;
    if (!bShow)
        return;
    ZoneLinesInWorld(RI);
    FLineBatcher Lines(RI);
    // The box is 80 by 80 wide and 170 tall, centred on the node.
    Lines.DrawBox(FBox(Location - FVector(40, 40, 85), Location + FVector(40, 40, 85)), RandomNodeColour);
}
