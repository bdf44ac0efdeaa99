/*
 * Throws a material along a box or pyramid and shares one record of it with the terrain sectors,
 * BSP nodes and actors it reaches. CalcMatrix turns place, rotation and texture size into planes,
 * corners and matrices; Attach runs it first, then makes the record and picks receivers by that
 * volume. Later calculations write their matrices into the live record, so receivers follow
 * without a new Attach. References are counted by hand, and ReleaseProjectorRenderInfo frees the
 * record at the last one. Detach ends the projection at once, while Abandon leaves it with the
 * receivers.
 */
#include "render/projectors/AProjector.h"

#include "core/FMalloc.h"
#include "engine/KvTimers.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnModel.h"
#include "render/FRenderInterface.h"
#include "render/util/FLineBatcher.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AProjector)

UPrimitive* AProjector::GetPrimitive() const
{
    // One primitive serves all callers and is made on first use. The garbage collector does not
    // see this global pointer, so AddToRoot keeps the object alive.
    if (!GProjectorPrimitive)
    {
        GProjectorPrimitive = (UProjectorPrimitive*)StaticConstructObject(UProjectorPrimitive::StaticClass(),
                                                                         (UObject*)GetTransientPackage());
        GProjectorPrimitive->AddToRoot();
    }
    return GProjectorPrimitive;
}

/*-----------------------------------------------------------------------------
	Volume and matrices.
-----------------------------------------------------------------------------*/

namespace
{
constexpr FLOAT ProjectorDegToRad = 3.1415925f / 180.0f;

// The plane through A, B, C whose normal is (B - A) x (C - A), normalised.
FPlane PlaneThrough(const FVector& A, const FVector& B, const FVector& C)
{
    const FVector N = ((B - A) ^ (C - A)).SafeNormal();
    return FPlane(N.X, N.Y, N.Z, A | N);
}

FPlane PlaneAt(const FVector& Normal, const FVector& Point)
{
    return FPlane(Normal.X, Normal.Y, Normal.Z, Point | Normal);
}

// Maps a world point to its offset from Origin along X, Y and Z. The axes need not be unit length:
// one divided by 128 makes 128 units span 0 to 1.
FMatrix CoordsMatrix(const FVector& Origin, const FVector& X, const FVector& Y, const FVector& Z)
{
    FCoords C;
    C.Origin = Origin;
    C.XAxis = X;
    C.YAxis = Y;
    C.ZAxis = Z;
    return C.Matrix();
}
} // namespace

void AProjector::CalcMatrix()
{
    // With no material there is no size to work from, so the volume, box and matrices keep their
    // last values, and Attach carries on with those.
    if (!ProjectedMaterial)
        return;
    CalcMatrixSized((FLOAT)ProjectedMaterial->MaterialUSize(), (FLOAT)ProjectedMaterial->MaterialVSize());
}

void AProjector::CalcMatrix2(INT Width, INT Height)
{
    CalcMatrixSized((FLOAT)Width, (FLOAT)Height);
}

void AProjector::CalcMatrixSized(FLOAT TexWidth, FLOAT TexHeight)
{
    // A zero aspect would flatten the volume and divide by zero in BuildVolume's perspective
    // matrix.
    if (ProjectionAspect == 0.0f)
        ProjectionAspect = 1.0f;
    BuildVolume(DrawScale * DrawScale3D.X * TexWidth, DrawScale * DrawScale3D.Y * TexHeight, ProjectionAspect,
                Physics == PHYS_Rotating);
    if ((ProjectorFlags & bUseGradient) && GradientRamp)
    {
        const INT N = GradientRamp->MaterialVSize();
        if (N > 0)
        {
            FCoords Axes = GMath.IdentityCoords;
            Axes /= Rotation;
            const FVector X = Axes.XAxis;
            // Makes the range start and end about one texel inside the ramp. With ProjectionRange
            // 1000 and N 64, K is 62 / 64000 and B is 15 (integer division), so depth 0 reads
            // 0.0145 and depth 1000 reads 0.983, a texel being 0.0156.
            const FLOAT K = 1.0f / ((FLOAT)(ProjectionRange * N) / (FLOAT)(N - 2));
            const FLOAT B = (FLOAT)(ProjectionRange / N);
            GradientRampMatrix = CoordsMatrix(Location - X * B, X * K, FVector(0, 0, 0), FVector(0, 0, 0));
            if (ProjectionRecord)
                ProjectionRecord->GradientMatrix = GradientRampMatrix;
        }
    }
    // Receivers hold the record, not this matrix, so the new value reaches them through it. During
    // the first Attach there is no record yet, and its constructor copies the matrix instead.
    if (ProjectionRecord)
        ProjectionRecord->Matrix = TextureMatrix;
}

void AProjector::BuildVolume(FLOAT W, FLOAT H, FLOAT S, UBOOL bSpinning)
{
    FCoords Axes = GMath.IdentityCoords;
    Axes /= Rotation;
    const FVector X = Axes.XAxis;
    const FVector U = Axes.ZAxis;
    const FVector V = -Axes.YAxis * S;

    const FLOAT Half = appSqrt(0.25f * W * W + 0.25f * H * H);
    const FVector L = Location;

    const FVector Dir[4] = {U + V, U - V, -U - V, -U + V};
    FVector* C = VolumeCorners;
    // With aspect 1, unit diagonals put the corners of a 128 x 128 square 64 units out on each
    // axis. A spinning projector keeps the longer diagonals, so they go 90.5 out and cover the
    // square at any roll; this matters because TickSpecial turns the volume without picking
    // receivers again.
    for (INT i = 0; i < 4; i++)
        C[i] = L + (bSpinning ? Dir[i] : Dir[i].SafeNormal()) * Half;

    VolumePlanes[0] = PlaneAt(X, L);
    const FLOAT D = (FLOAT)ProjectionRange;
    if (ProjectionFov == 0)
    {
        for (INT i = 0; i < 4; i++)
            VolumePlanes[1 + i] = PlaneAt(-Dir[i].SafeNormal(), C[i]);
        // The texture's origin is the corner half a width along V and half a height along U. With
        // W 128 and aspect 1, 64 units along V reads 0, the centre 0.5 and the opposite side 1.
        TextureMatrix = CoordsMatrix(L + V * (0.5f * W) + U * (0.5f * H), -V / W, -U / H, X);
        for (INT i = 0; i < 4; i++)
            C[4 + i] = C[i] + X * D;
    }
    else
    {
        const FLOAT HalfAngle = (FLOAT)ProjectionFov * ProjectorDegToRad * 0.5f;
        const FLOAT T = appTan(HalfAngle);
        const FLOAT Cos = appCos(HalfAngle);
        // The apex lies far enough behind Location for the view to be W wide there: at 90 degrees
        // T is 1, so W 128 puts it 64 units back.
        const FVector A = L - X * (0.5f * W / T);
        VolumePlanes[1] = PlaneThrough(A, C[1], C[0]);
        VolumePlanes[2] = PlaneThrough(A, C[2], C[1]);
        VolumePlanes[3] = PlaneThrough(A, C[3], C[2]);
        VolumePlanes[4] = PlaneThrough(A, C[0], C[3]);
        const FMatrix View = CoordsMatrix(A, -V, -U, X);
        FMatrix P;
        P = FMatrix::Identity;
        // View gives offsets from the axis in x and y and the depth from A in z. M[2][3] copies
        // that depth into w, so after the divide the 0.5 terms centre the lookup. At 90 degrees
        // and aspect 1, x equal to z reads 0.5 + 0.5 = 1.
        P.M[0][0] = 0.5f / (T * S);
        P.M[1][1] = 0.5f * S / T;
        P.M[2][0] = 0.5f;
        P.M[2][1] = 0.5f;
        P.M[2][2] = 1.0f;
        P.M[2][3] = 1.0f;
        P.M[3][3] = 0.0f;
        TextureMatrix = View * P;
        for (INT i = 0; i < 4; i++)
            C[4 + i] = C[i] + (C[i] - A).SafeNormal() * (D / Cos);
    }
    VolumePlanes[5] = PlaneAt(-X, C[7]);

    VolumeBox = FBox();
    for (INT i = 0; i < 8; i++)
        VolumeBox += C[i];
}

/*-----------------------------------------------------------------------------
	Attaching.
-----------------------------------------------------------------------------*/

void AProjector::Attach()
{
    // If a record is already held it is kept: its matrices are refreshed, but material, blend
    // modes and flags stay as first copied. Detach must come first to have those taken again, as
    // in PostEditChange.
    FKvTimerScope Whole(stKvProfStats[KVPROF_AttachProjector]);
    {
        FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorCalcMatrix]);
        CalcMatrix();
    }
    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorMalloc]); !ProjectionRecord)
    {
        // Placement new on appMalloc memory pairs with the explicit destructor call and appFree in
        // ReleaseProjectorRenderInfo, so delete must not be used. The count of 1 is the
        // projector's own reference; the saved pose is what PreRender returns to.
        void* Mem = appMalloc(sizeof(FProjectorRenderInfo), "FProjectorRenderInfo");
        FProjectorRenderInfo* Record = new (Mem) FProjectorRenderInfo(this, 0.0f);
        Record->ReferenceCount = 1;
        Record->SavedRotation = Rotation;
        Record->SavedLocation = Location;
        ProjectionRecord = Record;
    }
    ULevel* Level = XLevel;
    if (!Level)
        return;

    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorTerrain]); ProjectorFlags & bOntoTerrain)
    {
        for (AZoneInfo* Zone : Level->TerrainZones)
        {
            if (!Zone)
                continue;
            for (ATerrainInfo* Terrain : Zone->Terrains)
            {
                if (!Terrain)
                    continue;
                for (UTerrainSector* Sector : Terrain->TerrainSectors)
                {
                    if (!Sector)
                        continue;
                    const FBox& B = Sector->SectorBounds;
                    if (B.Min.X <= VolumeBox.Max.X && B.Max.X >= VolumeBox.Min.X && B.Min.Y <= VolumeBox.Max.Y &&
                        B.Max.Y >= VolumeBox.Min.Y && B.Min.Z <= VolumeBox.Max.Z && B.Max.Z >= VolumeBox.Min.Z)
                    {
                        ProjectionRecord->ReferenceCount++;
                        Sector->AttachProjector(this, ProjectionRecord);
                    }
                }
            }
        }
    }

    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorBSP]); (ProjectorFlags & bOntoBsp) && Level->Model)
    {
        // The threshold is the smaller of two sines: a 90 degree field of view gives 0.707 and a
        // ReceiverAngleLimit of 30 gives 0.5, so 0.5 is passed on.
        FLOAT Threshold = appSin((FLOAT)ProjectionFov * ProjectorDegToRad * 0.5f);
        const FLOAT Limit = appSin(ReceiverAngleLimit * ProjectorDegToRad);
        if (Limit < Threshold)
            Threshold = Limit;
        FCoords Axes = GMath.IdentityCoords;
        Axes /= Rotation;
        UModel* Model = Level->Model;
        TArray<INT> Nodes;
        Model->ConvexVolumeMultiCheck(VolumeBox, VolumePlanes, 6, Axes.XAxis, Nodes, Threshold);
        for (INT i = 0; i < Nodes.Num(); i++)
        {
            const INT iNode = Nodes(i);
            const FBspNode& Node = Model->Nodes(iNode);
            UMaterial* Material = Cast<UMaterial>(Model->Surfs(Node.iSurf).Material);
            if (!(ProjectorFlags & bOntoTranslucent) && Material && Material->IsTransparent())
                continue;
            // A normal's Z of 0.5 means a 60 degree tilt: a 45 degree slope (0.707) is kept, a
            // wall (0) is not.
            if ((ProjectorFlags & bOnlyUpFacing) && Node.Plane.Z < 0.5f)
                continue;
            ProjectionRecord->ReferenceCount++;
            Model->AttachProjector(iNode, ProjectionRecord, (ProjectorFlags & bTrimBspToVolume) ? VolumePlanes : nullptr);
        }
    }

    if (FKvTimerScope Timer(stKvProfStats[KVPROF_AttachProjectorStaticMesh]);
        (ProjectorFlags & bOntoActors) && Level->Hash)
    {
        // The hits are allocated on GMem and are gone after Mark.Pop, so none may be kept past the
        // loop.
        FMemStackMark Mark(GMem);
        for (FCheckResult* Hit = Level->Hash->ActorEncroachmentCheck(GMem, this, Location, Rotation, 0x8002, 0); Hit;
             Hit = Hit->Next)
        {
            AActor* Actor = Hit->Actor;
            if (!Actor || !Actor->bAcceptsProjectors)
                continue;
            if (ReceiverTag != NAME_None && ReceiverTag != Actor->Tag)
                continue;
            if ((ProjectorFlags & bOnlyMarkedActors) && !Actor->bAcceptsMarkedProjectors)
                continue;
            if (!Actor->StaticMesh)
                continue;
            // No reference is added here, unlike for sectors and nodes: AttachActor counts one
            // itself when it adds an entry.
            Actor->AttachProjector(this);
        }
        Mark.Pop();
    }
}

void AProjector::Detach(INT ClearRenderTime)
{
    if (!ProjectionRecord)
        return;
    // Receivers may still hold references, so an expiry of now marks the projection as ended for
    // them. The record is written before the release, because the release may free it.
    ProjectionRecord->Expires = (FLOAT)appSeconds();
    if (ClearRenderTime)
        ProjectionRecord->LastRenderTime = 0.0f;
    ReleaseProjectorRenderInfo(ProjectionRecord);
    ProjectionRecord = nullptr;
}

void AProjector::Abandon()
{
    if (!ProjectionRecord)
        return;
    ReleaseProjectorRenderInfo(ProjectionRecord);
    ProjectionRecord = nullptr;
}

void AProjector::AttachActor(AActor* Actor)
{
    if (!ProjectionRecord || !Actor)
        return;
    // Drops entries whose projection has ended, whichever projector made them; an Expires of 0
    // means no end. After a removal the index stays put, because the next entry slides into its
    // place.
    for (INT i = 0; i < Actor->Projectors.Num();)
    {
        FProjectorRenderInfo* Info = Actor->Projectors(i).RenderInfo;
        const FLOAT Now = (FLOAT)appSeconds();
        if (Info && Info->Expires != 0.0f && Info->Expires <= Now)
        {
            ReleaseProjectorRenderInfo(Info);
            Actor->Projectors.Remove(i);
            continue;
        }
        if (Info)
            Info->LastRenderTime = Now;
        i++;
    }
    // Attaching the same actor twice adds neither a second entry nor a second reference, so
    // DetachActor can stop at its first match.
    for (INT i = 0; i < Actor->Projectors.Num(); i++)
        if (Actor->Projectors(i).RenderInfo == ProjectionRecord)
            return;
    ProjectionRecord->ReferenceCount++;
    FProjectorRelativeRenderInfo* Entry = new (Actor->Projectors) FProjectorRelativeRenderInfo;
    Entry->RenderInfo = ProjectionRecord;
    Entry->RelativeLocation = FVector(0, 0, 0);
    Entry->RelativeRotation = FRotator(0, 0, 0);
}

void AProjector::DetachActor(AActor* Actor)
{
    if (!ProjectionRecord || !Actor)
        return;
    for (INT i = 0; i < Actor->Projectors.Num(); i++)
        if (Actor->Projectors(i).RenderInfo == ProjectionRecord)
        {
            ReleaseProjectorRenderInfo(ProjectionRecord);
            Actor->Projectors.Remove(i);
            return;
        }
}

void AProjector::UpdateParticleMaterial(UParticleMaterial* Material, INT Index)
{
    if (!Material || Index < 0 || Index >= 8)
        return;
    FParticleProjectorInfo& Slot = Material->Projectors[Index];
    Slot.ProjectorTexture = Cast<UBitmapMaterial>(ProjectedMaterial);
    Slot.ProjectorMatrix = TextureMatrix;
    Slot.bProjectorPerspective = ProjectionFov != 0;
    Slot.ProjectorBlending = FrameBlendOp;
}

/*-----------------------------------------------------------------------------
	Actor hooks.
-----------------------------------------------------------------------------*/

UBOOL AProjector::ShouldTrace(AActor* Other, DWORD TraceFlags)
{
    // Tested first, so it wins when bits of both masks are set: 0x4020 returns 0.
    if (TraceFlags & 0x4E2060)
        return 0;
    if (TraceFlags & 0x4000)
        return 1;
    return AActor::ShouldTrace(Other, TraceFlags);
}

void AProjector::TickSpecial(FLOAT)
{
    if (Physics == PHYS_Rotating)
        CalcMatrix();
}

void AProjector::Destroy()
{
    Detach(1);
    AActor::Destroy();
}

void AProjector::PostEditChange()
{
    AActor::PostEditChange();
    Detach(1);
    Attach();
}

void AProjector::PostEditLoad()
{
    SetZone(0, 0);
    Attach();
}

void AProjector::PostEditMove()
{
    // Attaching afresh also stores the new place as the record's SavedLocation, which is written
    // only when a record is made.
    if (LastEditLocation.X != Location.X || LastEditLocation.Y != Location.Y || LastEditLocation.Z != Location.Z)
    {
        Detach(1);
        Attach();
    }
}

void AProjector::RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    RenderWireframe(RI);
    AActor::RenderEditorSelected(SceneNode, RI, FDA);
}

void AProjector::RenderWireframe(FRenderInterface* RI)
{
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    FLineBatcher Lines(RI, 1, 0);
    const FColor Edge(0, 255, 255, 255);
    const FVector* C = VolumeCorners;
    for (INT i = 0; i < 4; i++)
        Lines.DrawLine(C[i], C[(i + 1) & 3], Edge);
    for (INT i = 0; i < 4; i++)
        Lines.DrawLine(C[4 + i], C[4 + ((i + 1) & 3)], Edge);
    for (INT i = 0; i < 4; i++)
        Lines.DrawLine(C[i], C[4 + i], Edge);
    Lines.DrawBox(VolumeBox, FColor(255, 255, 0, 255));
}

/*-----------------------------------------------------------------------------
	Script natives, bound by name.
-----------------------------------------------------------------------------*/

void AProjector::execAttachProjector(FFrame& Stack, void*)
{
    P_FINISH;
    Attach();
}

void AProjector::execDetachProjector(FFrame& Stack, void*)
{
    P_GET_INT_OPTX(ClearRenderTime, 0);
    P_FINISH;
    Detach(ClearRenderTime);
}

void AProjector::execAbandonProjector(FFrame& Stack, void*)
{
    P_GET_FLOAT_OPTX(Lifetime, 0.0f);
    P_FINISH;
    // Expires must be set before Abandon clears ProjectionRecord. At 100 seconds a Lifetime of 5
    // gives 105; a Lifetime of 0 leaves the expiry alone, and Attach starts it at 0, for no end.
    if (ProjectionRecord && Lifetime != 0.0f)
        ProjectionRecord->Expires = (FLOAT)appSeconds() + Lifetime;
    Abandon();
}

void AProjector::execAttachActor(FFrame& Stack, void*)
{
    P_GET_OBJECT_OPTX(AActor, Actor, nullptr);
    P_FINISH;
    AttachActor(Actor);
}

void AProjector::execDetachActor(FFrame& Stack, void*)
{
    P_GET_OBJECT_OPTX(AActor, Actor, nullptr);
    P_FINISH;
    DetachActor(Actor);
}

void AProjector::execCalcMatrix(FFrame& Stack, void*)
{
    P_FINISH;
    CalcMatrix();
}

// Builds the lookup name from the function's name, so CalcMatrix is found as
// intAProjectorexecCalcMatrix. A native without a row here is not found by
// FindEngineAProjectorNative.
#define XN_PROJECTOR_ENTRY(Func) {"intAProjectorexec" #Func, &NativeThunk<AProjector, &AProjector::exec##Func>},
const FEngineNativeEntry GEngineAProjectorNatives[] = {
    XN_PROJECTOR_ENTRY(AttachProjector)
    XN_PROJECTOR_ENTRY(DetachProjector)
    XN_PROJECTOR_ENTRY(AbandonProjector)
    XN_PROJECTOR_ENTRY(AttachActor)
    XN_PROJECTOR_ENTRY(DetachActor)
    XN_PROJECTOR_ENTRY(CalcMatrix)
    {nullptr, nullptr}};
#undef XN_PROJECTOR_ENTRY

const Native* FindEngineAProjectorNative(const char* Name)
{
    return FindInTable(GEngineAProjectorNatives, Name);
}
