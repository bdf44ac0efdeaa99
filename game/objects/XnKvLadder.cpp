/*
 * Decides which traces hit a ladder volume, and places and links the two markers at a ladder's
 * ends. AddMyMarker drives the building: it finds the wall, traces down to the floor, then has
 * PlaceMarker spawn the foot and top markers, both turned toward the wall. ShouldTrace later
 * measures an actor's distance and facing against that foot marker. SingleLineCheck gives nonzero
 * when nothing was hit, so zero means the hit record can be read.
 */
#include "game/objects/XnKvLadder.h"

#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvLadder)
IMPLEMENT_CLASS(AKvLadderVolume)
IMPLEMENT_CLASS(AKvStairs)
IMPLEMENT_CLASS(AKvStairVolume)
IMPLEMENT_CLASS(AKvStairOrientation)

namespace
{
// The trace word of the marker probes: movers and level geometry.
constexpr DWORD LadderTraceFlags = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry;
// Near the foot an actor must face the ladder this closely (dot product).
constexpr FLOAT FootRange = 100.0f;
constexpr FLOAT FacingDot = 0.7f;
constexpr FLOAT WallProbe = 80.0f;
constexpr FLOAT WallRange = 100.0f;
constexpr FLOAT FloorProbe = 10000.0f;
constexpr FLOAT TopProbe = 1500.0f;
constexpr FLOAT BeyondProbe = 400.0f;
} // namespace

UBOOL AKvLadderVolume::ShouldTrace(AActor* Other, DWORD TraceFlags)
{
    if (!(TraceFlags & TRACE_NoTriggers))
        return ALadderVolume::ShouldTrace(Other, TraceFlags);
    // Without an actor, or before the foot's marker exists, the ladder is
    // simply hit.
    if (!Other || !m_BottomLadder)
        return 1;
    if ((Other->Location - m_BottomLadder->Location).Size() >= FootRange)
        return 1;
    // Both vectors have unit length, so this is the cosine of the angle between them: 60 units
    // from the foot, 45 degrees off gives 0.707 and a hit, while 46 degrees gives 0.695 and the
    // trace passes.
    return (Other->Rotation.Vector() | m_BottomLadder->Rotation.Vector()) > FacingDot;
}

FVector AKvLadderVolume::WallDirection()
{
    const FVector Probes[4] = {FVector(0, WallProbe, 0), FVector(0, -WallProbe, 0), FVector(WallProbe, 0, 0),
                               FVector(-WallProbe, 0, 0)};
    FLOAT Best = WallRange;
    // No wall within reach: the volume's own facing.
    FVector Dir = FaceDir;
    for (const FVector& Probe : Probes)
    {
        FCheckResult Hit(1.0f);
        if (XLevel->SingleLineCheck(Hit, this, Location + Probe, Location, LadderTraceFlags))
            continue;
        const FLOAT Distance = (Hit.Location - Location).Size();
        // With hits at 60 on +Y and 40 on +X, +X wins; on a tie the strict comparison keeps the
        // earlier probe.
        if (Distance < Best)
        {
            Best = Distance;
            // The normal points out of the wall, so its negative faces into it.
            Dir = -Hit.Normal;
        }
    }
    return Dir;
}

AKvLadder* AKvLadderVolume::PlaceMarker(UClass* Class, FVector Where, FVector Dir, INT Floor, FLOAT Beyond)
{
    const FRotator Facing = Dir.Rotation();
    AKvLadder* Marker = Cast<AKvLadder>(XLevel->SpawnActor(Class, NAME_None, Where, Facing));
    if (!Marker)
        return nullptr;
    Marker->m_iPlanningFloor = Marker->m_iPlanningFloor2 = Floor;
    Marker->m_u8PlanningYaw = (BYTE)(Facing.Yaw / 255 + 64);
    FCheckResult Hit(1.0f);
    // The facing vector is one unit long, so the sign of Beyond picks the side of the marker that
    // is traced.
    Marker->m_bBlockedBeyond = !XLevel->SingleLineCheck(
        Hit, Marker, Marker->Location + Marker->Rotation.Vector() * Beyond, Marker->Location, LadderTraceFlags);
    return Marker;
}

void AKvLadderVolume::AddMyMarker(AActor* Scout)
{
    if (!bAutoPlaceLadders || !Cast<AScout>(Scout) || !XLevel)
        return;
    LadderList = nullptr;
    UClass* LadderClass = FindObjectChecked<UClass>(ANY_PACKAGE, "KvLadder");
    if (!(PrePivot == FVector(0, 0, 0)))
    {
        // The probes and traces below start from Location, so the pivot offset has to be folded in
        // first.
        Location -= PrePivot;
        PrePivot = FVector(0, 0, 0);
    }
    const FVector Wall = WallDirection();

    FCheckResult Floor(1.0f);
    if (XLevel->SingleLineCheck(Floor, this, Location - ClimbDir * FloorProbe, Location, LadderTraceFlags))
        return;
    const FLOAT Height = ((AActor*)LadderClass->GetDefaultObject())->CollisionHeight;
    // Raised by the class's default collision height so the marker stands on the floor: climbing
    // straight up from a floor at Z 100 with height 40 puts it at 140.
    m_BottomLadder = PlaceMarker(LadderClass, Floor.Location + ClimbDir * Height, Wall, m_iPlanningFloor, -BeyondProbe);
    if (m_BottomLadder)
        m_BottomLadder->m_bIsTopOfLadder = 0;

    // The top: over the volume's top edge, a little down and toward the
    // wall.
    const FVector Top = FindTop(Location + ClimbDir * TopProbe);
    m_TopLadder = PlaceMarker(LadderClass, Top - FVector(0, 0, 15) + Wall * 30.0f, Wall, m_iPlanningFloor2, BeyondProbe);
    if (m_TopLadder)
    {
        // On one planning floor the top marker stays out of all-hits
        // traces.
        if (m_iPlanningFloor == m_iPlanningFloor2)
            m_TopLadder->bStaticTraceable = 0;
        m_TopLadder->m_bIsTopOfLadder = 1;
        m_TopLadder->SetCollisionSize(50.0f, 20.0f);
    }
    // Either spawn can fail, so the ends are linked only as a pair.
    if (m_BottomLadder && m_TopLadder)
    {
        m_BottomLadder->m_OtherEnd = m_TopLadder;
        m_TopLadder->m_OtherEnd = m_BottomLadder;
    }
}
