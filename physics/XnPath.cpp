// Scout placement and the markers other actors put into the navigation
// network before paths are built: ladder points at a ladder volume's foot
// and top, AI markers for scripts, warp-zone markers.
#include <cmath>

#include "physics/XnFPoly.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// A floor the scout can stand on.
constexpr FLOAT WalkableZ = 0.7f;
// The count is tested before the floor is, so findStart needs a standable floor within nine drops;
// the tenth fails even if it lands.
constexpr INT MaxDrops = 10;
constexpr FLOAT LadderProbeStep = 500.0f;
constexpr FLOAT TraceBack = 10000.0f;
// Half the side of the world cube.
constexpr FLOAT WorldHalf = 262144.0f;

// Gives a zero vector for a vector too short to have a direction, so that two parallel normals,
// whose cross product vanishes, yield no slide instead of a division by almost zero.
FVector DirectionOf(const FVector& V)
{
    return V.SizeSquared() < 0.0000001f ? FVector(0, 0, 0) : V.SafeNormal();
}

UBOOL InWorld(const FVector& P)
{
    return P.X >= -WorldHalf && P.X <= WorldHalf && P.Y >= -WorldHalf && P.Y <= WorldHalf && P.Z >= -WorldHalf &&
           P.Z <= WorldHalf;
}

UClass* MarkerClass(const char* Name)
{
    return FindObjectChecked<UClass>(ANY_PACKAGE, Name);
}
} // namespace

/*-----------------------------------------------------------------------------
	The scout.
-----------------------------------------------------------------------------*/

UBOOL AScout::findStart(FVector Start)
{
    // The move to Start can fail, for instance when the scout does not fit there; nothing is
    // searched then.
    if (!XLevel || !XLevel->FarMoveActor(this, Start))
        return 0;
    const FVector Delta(0, 0, -100.0f);
    FCheckResult Hit(1.0f);
    auto Move = [&](const FVector& By) {
        // Starts each move from a fresh result, so that the time and normal of the move before
        // cannot be taken for this one's.
        Hit = FCheckResult(1.0f);
        XLevel->MoveActor(this, By, Rotation, Hit, 1, 1);
    };
    for (INT Count = 0; Hit.Normal.Z < WalkableZ;)
    {
        Move(Delta);
        if (Hit.Time < 1.0f && Hit.Normal.Z < WalkableZ)
        {
            // Too steep to stand on: slide along it.
            const FVector OldNormal = Hit.Normal;
            // Removes the part of the drop that points into the surface and keeps what the move
            // left over. With normal (0.8, 0, 0.6) and a stop at time 0.25, the drop (0, 0, -100)
            // becomes (48, 0, -64), then (36, 0, -48).
            FVector Slide = (Delta - OldNormal * (Delta | OldNormal)) * (1.0f - Hit.Time);
            if ((Slide | Delta) >= 0.0f)
            {
                Move(Slide);
                if (Hit.Time < 1.0f && Hit.Normal.Z < WalkableZ)
                {
                    const FVector Dir = DirectionOf(Delta);
                    const FVector N = Hit.Normal;
                    const FLOAT T = Hit.Time;
                    // Two surfaces facing each other leave only the line where they meet: the
                    // slide runs along it, turned downward if needed. Otherwise the slide follows
                    // the second surface and is dropped if it no longer leads down.
                    if ((OldNormal | N) <= 0.0f)
                    {
                        const FVector Crease = DirectionOf(N ^ OldNormal);
                        Slide = Crease * ((Slide | Crease) * (1.0f - T));
                        if ((Slide | Dir) < 0.0f)
                            Slide = -Slide;
                    }
                    else
                    {
                        Slide = (Slide - N * (Slide | N)) * (1.0f - T);
                        if ((Slide | Dir) <= 0.0f)
                            Slide = FVector(0, 0, 0);
                    }
                    Move(Slide);
                }
            }
        }
        if (++Count == MaxDrops)
            return 0;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Ladder volumes.
-----------------------------------------------------------------------------*/

FVector ALadderVolume::FindTop(FVector InLocation)
{
    // Step up the climbing line until out of the volume; a line that never
    // leaves it (no climbing direction, or a volume holding every probe)
    // ends at the world's edge with no top.
    // (A probe that does not move counts as never leaving; a unit step
    // crosses the world cube's diagonal within MaxProbes.)
    constexpr INT MaxProbes = 2000;
    FVector P = InLocation;
    for (INT Probes = 0; Encompasses(P); Probes++)
    {
        P += ClimbDir * LadderProbeStep;
        if (!InWorld(P) || Probes == MaxProbes || ClimbDir.SizeSquared() < 0.0000001f)
            return FVector(0, 0, 0);
    }
    // P is now outside, at most one probe step beyond the volume if the walk began inside. Tracing
    // back along the climbing line meets the volume's upper surface exactly.
    FCheckResult Hit(1.0f);
    if (UPrimitive* Primitive = GetPrimitive())
        Primitive->LineCheck(Hit, this, P - ClimbDir * TraceBack, P, FVector(0, 0, 0), 0, 0);
    return Hit.Location;
}

FVector ALadderVolume::FindCenter()
{
    // Averages the faces' own averages, so each face weighs the same whatever its size or vertex
    // count. The result is in brush space, and the caller must transform it; a brush with no faces
    // gives the zero vector.
    FVector Sum(0, 0, 0);
    INT Count = 0;
    if (Brush && Brush->Polys)
        for (const FPoly& Poly : Brush->Polys->Element)
        {
            FVector Mean(0, 0, 0);
            for (INT i = 0; i < Poly.NumVertices; i++)
                Mean += Poly.Vertex[i];
            if (Poly.NumVertices > 0)
                Mean *= 1.0f / (FLOAT)Poly.NumVertices;
            Sum += Mean;
            Count++;
        }
    return Count ? Sum * (1.0f / (FLOAT)Count) : Sum;
}

void ALadderVolume::AddMyMarker(AActor* S)
{
    if (!bAutoPlaceLadders || !Brush || !XLevel)
        return;
    const FVector Centre = LocalToWorld().TransformFVector(FindCenter());
    if (!Cast<AScout>(S))
        return;
    UClass* Ladder = MarkerClass("AutoLadder");
    // Cleared before the foot is searched, so that the list is empty even when no floor is found.
    LadderList = nullptr;
    FCheckResult Hit(1.0f);
    // A true result means the line met nothing: without a floor under the centre neither marker is
    // spawned.
    if (XLevel->SingleLineCheck(Hit, this, Centre - ClimbDir * TraceBack, Centre, 0x86))
        return;
    // Read from the class default because no marker exists yet; it lifts the foot marker by its
    // own collision height off the surface that was hit.
    const FLOAT Height = ((AActor*)Ladder->GetDefaultObject())->CollisionHeight;
    XLevel->SpawnActor(Ladder, NAME_None, Hit.Location + ClimbDir * Height);
    // Starting one step above the centre is harmless on a short ladder: the start is then already
    // outside, and FindTop only traces back.
    const FVector Top = FindTop(Centre + ClimbDir * LadderProbeStep);
    XLevel->SpawnActor(Ladder, NAME_None, Top - ClimbDir * 5.0f);
}

/*-----------------------------------------------------------------------------
	AI scripts and warp zones.
-----------------------------------------------------------------------------*/

void AAIScript::AddMyMarker(AActor* S)
{
    AScout* Scout = Cast<AScout>(S);
    if (!bNeedsMarker || !Scout || !XLevel)
        return;
    // A scout that found no floor, or fell further than its own height from the script, is put
    // back at the script's position with a fixed height offset.
    if (!Scout->findStart(Location) || std::fabs(Scout->Location.Z - Location.Z) > Scout->CollisionHeight)
        XLevel->FarMoveActor(Scout, Location + FVector(0, 0, 40.0f - CollisionHeight), 1, 1);
    AAIMarker* Marker =
        Cast<AAIMarker>(XLevel->SpawnActor(MarkerClass("AIMarker"), NAME_None, Scout->Location, FRotator(0, 0, 0)));
    MyMarker = Marker;
    if (Marker)
        Marker->MarkedScript = this;
}

void AWarpZoneInfo::AddMyMarker(AActor* S)
{
    AScout* Scout = Cast<AScout>(S);
    if (!Scout || !XLevel)
        return;
    // Landing is not enough: a drop that carries the scout into another zone would mark the wrong
    // place. Failing that, the test is repeated with radius 40, and at last the scout is put at
    // the zone actor's own location.
    auto Placed = [&] { return Scout->findStart(Location) && Scout->Region.Zone == Region.Zone; };
    if (!Placed())
    {
        Scout->SetCollisionSize(40.0f, Scout->CollisionHeight);
        if (!Placed())
            XLevel->FarMoveActor(Scout, Location, 1, 1);
    }
    // Also needed when the first try succeeded, so that the radius is 40 on leaving whichever way
    // the place was found.
    Scout->SetCollisionSize(40.0f, Scout->CollisionHeight);
    AWarpZoneMarker* Marker = Cast<AWarpZoneMarker>(
        XLevel->SpawnActor(MarkerClass("WarpZoneMarker"), NAME_None, Scout->Location, FRotator(0, 0, 0)));
    if (Marker)
        Marker->MarkedWarpZone = this;
}
