/*
 * Places surface marks by reusing a fixed stock of projectors instead of spawning one for each
 * mark. The manager's Spawned makes the groups and activates them, and activation fills each pool
 * and applies the settings of its type. An add then runs from script through the manager, which
 * may thin it out, to the group stored under the type, which takes the projector at its ring index
 * off its old place, moves it and attaches it again. Adds before activation fail, since the pool
 * is still empty. The thinning count is shared by the whole program, while pools and ring indices
 * belong to their group.
 */
#include "game/objects/XnKvDecal.h"

#include "core/XnPSX2.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "engine/UKvGameOptions.h"
#include "game/XnKvNatives.h"
#include "materials/XnTexture.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvDecal)
IMPLEMENT_CLASS(AKvDecalManager)
IMPLEMENT_CLASS(AKvDecalGroup)

XN_GAME_NATIVE(AKvDecalManager, AddDecal)
XN_GAME_NATIVE(AKvDecalManager, ResetDecals)
XN_GAME_NATIVE(AKvDecalGroup, AddDecal)
XN_GAME_NATIVE(AKvDecalGroup, ActivateGroup)
XN_GAME_NATIVE(AKvDecalGroup, DeActivateGroup)

namespace
{
// Classes of the required content; load flags 65 (no warning, quiet).
UClass* LoadDecalClass(UClass* Base, const char* Path)
{
    return UObject::StaticLoadClass(Base, nullptr, Path, nullptr, 65, nullptr);
}

// Type-1 decals in front of no camera counted so far: every sixteenth is
// placed.
DWORD GThinnedDecals = 0;

// How each type's decals project. Draw scale 0 keeps the class's; the
// flags given on are set, those given off cleared, the others kept.
struct FDecalTypeSettings
{
    FLOAT DrawScale;
    BYTE BlendingMode;
    DWORD On;
    DWORD Off;
    FLOAT ProjectionAngle; // 0 keeps the class's
};

constexpr DWORD ClipToFrustum = AProjector::bTrimBspToVolume;
constexpr DWORD OnStaticMeshes = AProjector::bTrimMeshesToVolume;
constexpr DWORD UseGradient = AProjector::bUseGradient;
constexpr DWORD OnTransparent = AProjector::bOntoTranslucent;
constexpr DWORD FloorsOnly = AProjector::bOnlyUpFacing;
constexpr DWORD ActorOptionA = AProjector::bRelativeToMovers;
constexpr DWORD OnlyFlaggedActors = AProjector::bOnlyMarkedActors;
constexpr DWORD OnTerrain = AProjector::bOntoTerrain;

// Row n serves decal type n, so the rows must keep the order of EDecalType. A flag named in
// neither column keeps the class's value: OnTerrain is left alone for types 0 to 3 and cleared for
// type 4.
const FDecalTypeSettings GDecalTypeSettings[DECAL_TypeCount] = {
    {0.0f, 5, ClipToFrustum | OnStaticMeshes | UseGradient | FloorsOnly, OnTransparent, 0.0f},
    {1.0f, 3, ClipToFrustum | OnStaticMeshes | UseGradient | OnTransparent | ActorOptionA, FloorsOnly, 0.0f},
    {0.4f, 3, ClipToFrustum | OnStaticMeshes | UseGradient | ActorOptionA, OnTransparent | FloorsOnly, -15.0f},
    {0.0f, 3, UseGradient, ClipToFrustum | OnStaticMeshes | OnTransparent | FloorsOnly, 0.0f},
    {8.0f, 1, OnStaticMeshes | FloorsOnly | OnlyFlaggedActors, ClipToFrustum | UseGradient | OnTransparent | OnTerrain,
     0.0f},
};

void SetProjectorFlag(AProjector* Projector, DWORD Flag, UBOOL bOn)
{
    Projector->ProjectorFlags = bOn ? Projector->ProjectorFlags | Flag : Projector->ProjectorFlags & ~Flag;
}

// The cosine of half the field of view, location and rotation of the first
// viewport's camera; false without one.
UBOOL FirstCamera(const AActor* Actor, FVector& Location, FRotator& Rotation, FLOAT& CosHalfFOV)
{
    UEngine* Engine = Actor->XLevel ? Actor->XLevel->Engine : nullptr;
    UClient* Client = Engine ? Engine->Client : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    // Without a viewport the outputs stay unset, so a caller must test the answer before reading
    // them.
    if (!Viewport)
        return 0;
    Location = Viewport->CameraLocation;
    Rotation = Viewport->CameraRotation;
    CosHalfFOV = Viewport->CameraCosHalfFOV;
    return 1;
}
} // namespace

/*-----------------------------------------------------------------------------
	A decal.
-----------------------------------------------------------------------------*/

void AKvDecal::Hide()
{
    // AddDecal calls this before it changes the location, so the projector leaves its old
    // receivers first.
    bHidden = 1;
    Detach(1);
    Abandon();
}

/*-----------------------------------------------------------------------------
	A group.
-----------------------------------------------------------------------------*/

void AKvDecalGroup::Configure(AKvDecal* Decal) const
{
    // A type beyond the table falls back to row 0.
    const FDecalTypeSettings& S = GDecalTypeSettings[m_eDecalType < DECAL_TypeCount ? m_eDecalType : 0];
    if (S.DrawScale != 0.0f)
        Decal->DrawScale = S.DrawScale;
    Decal->FrameBlendOp = S.BlendingMode;
    // The clearing comes last and would win if a row named a flag in both columns; no row does.
    Decal->ProjectorFlags = (Decal->ProjectorFlags | S.On) & ~S.Off;
    if (S.ProjectionAngle != 0.0f)
        Decal->ReceiverAngleLimit = S.ProjectionAngle;
}

void AKvDecalGroup::ActivateGroup()
{
    // The pool is filled only while it is empty, so activating again after DeActivateGroup reuses
    // the same decals. m_eDecalType and m_iNbDecals must be set before the first call.
    if (!m_Decals.Num() && XLevel)
    {
        // A missing decal class leaves the pool empty: adds to it fail.
        if (UClass* DecalClass = LoadDecalClass(AKvDecal::StaticClass(), "Engine.KvDecal"))
            for (INT i = 0; i < m_iNbDecals; i++)
            {
                AKvDecal* Decal = Cast<AKvDecal>(XLevel->SpawnActor(DecalClass));
                // A failed spawn is skipped, which can leave the pool shorter than m_iNbDecals.
                if (!Decal)
                    continue;
                Configure(Decal);
                Decal->Detach(1);
                m_Decals.AddItem(Decal);
            }
    }
    m_bActive = 1;
}

UBOOL AKvDecalGroup::AddDecal(const FVector& DecalLocation, const FRotator& DecalRotation, UTexture* Texture,
                              INT FOV, FLOAT Duration, FLOAT Elapsed, FLOAT ProjectionDepth)
{
    if (!m_bActive || !Texture || !m_Decals.Num())
        return 0;
    // The ring counts up to m_iNbDecals, but the pool may hold fewer. With a size of 32 and 30
    // decals spawned, index 30 is out of range and starts again at 0 here.
    if (!m_Decals.IsValidIndex(m_iNextDecal))
        m_iNextDecal = 0;
    AKvDecal* D = m_Decals(m_iNextDecal);
    if (!D)
        return 0;
    // The fraction is dropped: a depth of 12.9 becomes 12.
    D->ProjectionRange = (INT)ProjectionDepth;
    if (D->m_bDecalInUse)
        D->Hide();
    D->ProjectionFov = FOV;
    D->Location = DecalLocation;
    D->Rotation = DecalRotation;
    D->ProjectedMaterial = Texture;
    D->bHidden = 0;
    D->m_bDecalInUse = 1;
    if (m_eDecalType == DECAL_Scaling)
    {
        // A recycled decal still holds the values of its last use, so the scaling starts again
        // from zero.
        D->m_fScaleTime = 0.0f;
        D->m_fScaleValue = 0.0f;
        D->m_bDecalScaling = 1;
        // FNAME_Find looks the name up without creating it. If nothing has registered the name, no
        // state is entered and the decal is placed all the same.
        const FName ScaleState(FName("ScaleProjector", FNAME_Find));
        if (ScaleState != NAME_None)
            D->GotoState(ScaleState);
    }
    if (m_eDecalType == DECAL_Footprint)
    {
        // Set both ways at each use, because one projector may serve a lasting footprint now and a
        // fading one later. A duration of 0 clears the gradient and blends with 2, any other sets
        // it and blends with 5.
        SetProjectorFlag(D, AProjector::bUseGradient, Duration != 0.0f);
        D->FrameBlendOp = Duration != 0.0f ? 5 : 2;
    }
    // The place, texture and flags are set before attaching, and the projection record is read
    // only afterwards; it can be null.
    D->Attach();
    if (FProjectorRenderInfo* Info = D->ProjectionRecord)
    {
        // Zeroed first, so a decal without a duration doesn't fade.
        Info->FadeTime = 0.0f;
        if (Duration != 0.0f)
        {
            // Elapsed shortens the remaining life but not the fade time. At second 100, a duration
            // of 10 with 4 elapsed expires at 106, with FadeTime still 10.
            Info->Expires = (FLOAT)(appSeconds() + Duration - Elapsed);
            Info->FadeTime = Duration;
        }
    }
    if (++m_iNextDecal >= m_iNbDecals)
        m_iNextDecal = 0;
    // From the decal's next use on, whatever its type.
    SetProjectorFlag(D, AProjector::bTrimBspToVolume, 1);
    return 1;
}

void AKvDecalGroup::Reset()
{
    // Beyond what Hide does, this also leaves the script state, so a scaling decal stops being
    // animated. The group stays active and can take new adds at once.
    for (AKvDecal* Decal : m_Decals)
        if (Decal && Decal->m_bDecalInUse)
        {
            Decal->bHidden = 1;
            Decal->GotoState(NAME_None);
            Decal->Detach(1);
            Decal->Abandon();
        }
}

void AKvDecalGroup::PostScriptDestroyed()
{
    // The decals are actors of the level in their own right and would outlive the group, so they
    // are destroyed one by one and the list is then emptied.
    for (AKvDecal* Decal : m_Decals)
    {
        if (!Decal)
            continue;
        if (Decal->m_bDecalInUse)
            Decal->Hide();
        if (XLevel)
            XLevel->DestroyActor(Decal);
    }
    m_Decals.Reset();
}

void AKvDecalGroup::execAddDecal(FFrame& Stack, void* Result)
{
    // The parameters must be read in the order in which script declares them, with P_FINISH after
    // the last.
    P_GET_VECTOR(DecalLocation);
    P_GET_ROTATOR(DecalRotation);
    P_GET_OBJECT(UTexture, Texture);
    P_GET_INT(FOV);
    P_GET_FLOAT(Duration);
    P_GET_FLOAT(Elapsed);
    P_GET_FLOAT(ProjectionDepth);
    P_FINISH;
    *(DWORD*)Result = AddDecal(DecalLocation, DecalRotation, Texture, FOV, Duration, Elapsed, ProjectionDepth);
}

void AKvDecalGroup::execActivateGroup(FFrame& Stack, void*)
{
    P_FINISH;
    ActivateGroup();
}

void AKvDecalGroup::execDeActivateGroup(FFrame& Stack, void*)
{
    P_FINISH;
    DeActivateGroup();
}

/*-----------------------------------------------------------------------------
	The manager.
-----------------------------------------------------------------------------*/

void AKvDecalManager::Spawned()
{
    UClass* GroupClass = LoadDecalClass(AKvDecalGroup::StaticClass(), "Engine.KvDecalGroup");
    // Without an options object, full detail is assumed.
    const UBOOL bLowDetail = GGameOptions && GGameOptions->GetFlag(GOFLAG_FewerDecals);
    // The entries are not in type order, so each group is stored by its Type. Together they make
    // 96 decals, or 72 when types 2 and 3 are left out.
    struct
    {
        BYTE Type;
        INT Size;
    } const Pools[] = {{0, 32}, {1, 32}, {4, 8}, {2, 16}, {3, 8}};
    for (const auto& Pool : Pools)
    {
        // Cleared first, so that every way of skipping a type leaves a null that AddDecal and
        // ResetDecals test for.
        m_DecalGroups[Pool.Type] = nullptr;
        if (!GroupClass || !XLevel || (bLowDetail && (Pool.Type == 2 || Pool.Type == 3)))
            continue;
        AKvDecalGroup* Group = Cast<AKvDecalGroup>(XLevel->SpawnActor(GroupClass));
        if (!Group)
            continue;
        // Type and size come before ActivateGroup, which reads both while it fills the pool.
        Group->m_eDecalType = Pool.Type;
        Group->m_iNbDecals = Pool.Size;
        Group->ActivateGroup();
        m_DecalGroups[Pool.Type] = Group;
    }
}

UBOOL AKvDecalManager::AddDecal(const FVector& DecalLocation, const FRotator& DecalRotation, UTexture* Texture,
                                BYTE Type, INT FOV, FLOAT Duration, FLOAT Elapsed, FLOAT ProjectionDepth)
{
    UBOOL bResult = 1;
    FVector Camera;
    FRotator View;
    FLOAT CosHalfFOV;
    // The offset is not normalised, so the product is the depth along the view in world units. A
    // mark 100 units ahead gives 100 and is placed as usual; one 50 units behind gives -50 and is
    // thinned.
    if (Type == DECAL_Thinned && FirstCamera(this, Camera, View, CosHalfFOV) &&
        ((DecalLocation - Camera) | View.Vector()) < CosHalfFOV)
    {
        // Behind the camera (or barely in front): one in sixteen is placed,
        // and even that one answers false.
        if ((++GThinnedDecals & 15) != 15)
            return 0;
        // Reached on the 15th, 31st and 47th thinned call and so on, when the low four bits of the
        // count are all set.
        bResult = 0;
    }
    AKvDecalGroup* Group = Type < DECAL_TypeCount ? m_DecalGroups[Type] : nullptr;
    if (!Group)
        return 0;
    // The group's own answer is not passed on: true means that the mark was not thinned and its
    // type has a group.
    Group->AddDecal(DecalLocation, DecalRotation, Texture, FOV, Duration, Elapsed, ProjectionDepth);
    return bResult;
}

void AKvDecalManager::execAddDecal(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(DecalLocation);
    P_GET_ROTATOR(DecalRotation);
    P_GET_OBJECT(UTexture, Texture);
    P_GET_BYTE(Type);
    P_GET_INT(FOV);
    P_GET_FLOAT(Duration);
    P_GET_FLOAT(Elapsed);
    P_GET_FLOAT(ProjectionDepth);
    P_FINISH;
    *(DWORD*)Result = AddDecal(DecalLocation, DecalRotation, Texture, Type, FOV, Duration, Elapsed, ProjectionDepth);
}

void AKvDecalManager::ResetDecals()
{
    for (AKvDecalGroup* Group : m_DecalGroups)
        if (Group)
            Group->Reset();
}

void AKvDecalManager::execResetDecals(FFrame& Stack, void*)
{
    P_FINISH;
    ResetDecals();
}
