/*
 * Gathers what a light projector falls on. Attach drops the old receivers, rebuilds the projection
 * volume, then hands the projector to the level's BSP nodes and to the actors that volume reaches.
 * Both passes filter by the projector's flags and by zone, and rely on the volume being rebuilt
 * first. AttachActor and DetachActor change one receiver at a time.
 */
#include "render/projectors/AKvLightProjector.h"

#include "engine/KvTimers.h"
#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvLightProjector)

AKvLightProjector::~AKvLightProjector()
{
    LitVertices.Empty();
    LitNodes.Empty();
    LitActors.Empty();
    PassActors.Empty();
    ConditionalDestroy();
}

UPrimitive* AKvLightProjector::GetPrimitive() const
{
    // One primitive serves every light projector. It is made on first use and rooted, so garbage
    // collection can't free it while the global still points to it.
    if (!GLightProjectorPrimitive)
    {
        GLightProjectorPrimitive = (ULightProjectorPrimitive*)StaticConstructObject(
            ULightProjectorPrimitive::StaticClass(), (UObject*)GetTransientPackage());
        GLightProjectorPrimitive->AddToRoot();
    }
    return GLightProjectorPrimitive;
}

UBOOL ZoneAdmitsLightProjector(const AZoneInfo* Zone, const AKvLightProjector* Light)
{
    // No zone counts as admitted; otherwise the zone must list this projector.
    return !Zone || Zone->LightProjectors.ContainsItem(const_cast<AKvLightProjector*>(Light));
}

void AKvLightProjector::CalcMatrix()
{
    BuildVolume(LightSize, LightSize, 1.0f, 0);
    const FCoords Local = ToLocal();
    // Starts from an empty box and grows it over the volume's corners, each measured along the
    // projector's own axes, so BuildVolume must have run before.
    LocalBox = FBox();
    for (const FVector& C : VolumeCorners)
    {
        const FVector R = C - Local.Origin;
        LocalBox += FVector(R | Local.XAxis, R | Local.YAxis, R | Local.ZAxis);
    }
    if (ProjectionRecord)
        ProjectionRecord->Matrix = TextureMatrix;
}

void AKvLightProjector::Attach()
{
    FKvTimerScope Whole(stKvProfStats[KVPROF_AttachProjector]);
    Detach(1);
    {
        FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorCalcMatrix]);
        CalcMatrix();
    }
    ULevel* Level = XLevel;
    if (!Level)
        return;

    // The timer is declared in the condition, so it covers the test and the whole block.
    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorBSP]); (ProjectorFlags & bOntoBsp) && Level->Model)
    {
        // Sine of half the field of view: 90 degrees gives about 0.707.
        const FLOAT Threshold = appSin((FLOAT)ProjectionFov * (3.1415925f / 180.0f) * 0.5f);
        FCoords Axes = GMath.IdentityCoords;
        Axes /= Rotation;
        UModel* Model = Level->Model;
        TArray<INT> Nodes;
        Model->ConvexVolumeMultiCheck(VolumeBox, VolumePlanes, 6, Axes.XAxis, Nodes, Threshold);
        for (INT i = 0; i < Nodes.Num(); i++)
        {
            const INT iNode = Nodes(i);
            const FBspNode& Node = Model->Nodes(iNode);
            const FBspSurf& Surf = Model->Surfs(Node.iSurf);
            if (Surf.PolyFlags & (0x04000000 | 0x08000000))
                continue;
            UMaterial* Material = Cast<UMaterial>(Surf.Material);
            // A surface without a material passes this test.
            if (!(ProjectorFlags & bOntoTranslucent) && Material && Material->IsTransparent())
                continue;
            // Keeps surfaces whose normal is within 60 degrees of straight up; a 45 degree slope
            // has Z of about 0.707 and stays.
            if ((ProjectorFlags & bOnlyUpFacing) && Node.Plane.Z < 0.5f)
                continue;
            if (!ZoneAdmitsLightProjector(Model->Zones[Node.iZone[1]].ZoneActor, this))
                continue;
            Model->AttachLightProjector(this, iNode, (ProjectorFlags & bTrimBspToVolume) ? VolumePlanes : nullptr);
        }
    }

    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorStaticMesh]);
        (ProjectorFlags & bOntoActors) && Level->Hash)
    {
        FMemStackMark Mark(GMem);
        for (FCheckResult* Hit = Level->Hash->ActorEncroachmentCheck(GMem, this, Location, Rotation, 0x8002, 0); Hit;
             Hit = Hit->Next)
        {
            AActor* Actor = Hit->Actor;
            if (!Actor || !Actor->bAcceptsProjectors)
                continue;
            if (ReceiverTag != NAME_None && ReceiverTag != Actor->Tag)
                continue;
            if (!Actor->StaticMesh && !Actor->IsA(AKvSoftBodyActor::StaticClass()))
                continue;
            if (!ZoneAdmitsLightProjector(Actor->Region.Zone, this))
                continue;
            Actor->AttachLightProjector(this);
        }
        // The hits live in GMem, so the mark is popped only after the walk.
        Mark.Pop();
    }
}

void AKvLightProjector::Detach(INT)
{
    for (INT i = 0; i < LitActors.Num();)
    {
        // Removal shifts the next entry into slot i, so i advances only when an entry stays. Null
        // entries and actors with a player pawn are kept.
        if (LitActors(i) && !LitActors(i)->GetPlayerPawn())
            LitActors.Remove(i);
        else
            i++;
    }
    LitNodes.Empty();
    LitVertices.Empty();
}

void AKvLightProjector::AttachActor(AActor* Actor)
{
    if (Actor)
        Actor->AttachLightProjector(this);
    else
        LitActors.AddUniqueItem(nullptr);
}

void AKvLightProjector::DetachActor(AActor* Actor)
{
    if (Actor)
        Actor->DetachLightProjector(this);
    else
        LitActors.RemoveItem(nullptr);
}
