#include "world/XnActor.h"

#include "core/XnLazyArray.h"
#include "core/XnStandIns.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "mesh/XnMeshInstance.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnPawn.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AActor)

const BYTE* GGameOptionsExclusionSwitch = nullptr;

namespace
{
// The state flag that lets a proxy run its state code.
enum { STATE_Simulated = 0x00000004 };

// Whether the object's class or a superclass has that name (for classes of
// the game code that register their own records).
UBOOL IsAClassNamed(const UObject* Object, const char* Name)
{
    for (UClass* Class = Object ? Object->GetClass() : nullptr; Class; Class = Class->GetSuperClass())
        if (appStricmp(Class->GetName(), Name) == 0)
            return 1;
    return 0;
}
} // namespace

AActor::~AActor()
{
    ConditionalDestroy();
}

/*-----------------------------------------------------------------------------
	Operations whose bodies come with the movement, collision, animation,
	physics and editor code.
-----------------------------------------------------------------------------*/

UBOOL AActor::IsBlockedBy(const AActor*) const { appNotBuiltYet("AActor::IsBlockedBy"); }
UBOOL AActor::ShouldTrace(AActor*, DWORD) { appNotBuiltYet("AActor::ShouldTrace"); }
void AActor::BeginTouch(AActor*) { appNotBuiltYet("AActor::BeginTouch"); }
void AActor::NotifyBump(AActor*) { appNotBuiltYet("AActor::NotifyBump"); }
void AActor::StartAnimPoll() { appNotBuiltYet("AActor::StartAnimPoll"); }
UBOOL AActor::CheckAnimFinished(INT) { appNotBuiltYet("AActor::CheckAnimFinished"); }
void AActor::RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void AActor::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void AActor::setPhysics(BYTE, AActor*, FVector) { appNotBuiltYet("AActor::setPhysics"); }
void AActor::processHitWall(FVector, AActor*) { appNotBuiltYet("AActor::processHitWall"); }
void AActor::processLanded(FVector, AActor*, FLOAT, INT) { appNotBuiltYet("AActor::processLanded"); }
void AActor::physFalling(FLOAT, INT) { appNotBuiltYet("AActor::physFalling"); }
void AActor::SmoothHitWall(FVector, AActor*) { appNotBuiltYet("AActor::SmoothHitWall"); }
void AActor::stepUp(FVector, FVector, FVector, FCheckResult&) { appNotBuiltYet("AActor::stepUp"); }
AActor* AActor::AssociatedLevelGeometry() { return nullptr; }
UBOOL AActor::HasAssociatedLevelGeometry(AActor*) { return 0; }
AActor* AActor::GetProjectorBase() { return this; }
void AActor::PlayAnim(INT, FName, FLOAT, FLOAT, INT, INT, INT) { appNotBuiltYet("AActor::PlayAnim"); }
UBOOL AActor::SetRotation(FRotator) { appNotBuiltYet("AActor::SetRotation"); }
UBOOL AActor::SetLocation(FVector, UBOOL) { appNotBuiltYet("AActor::SetLocation"); }

/*-----------------------------------------------------------------------------
	Events and state code.
-----------------------------------------------------------------------------*/

void AActor::ProcessEvent(UFunction* Function, void* Parms, void* Result)
{
    // A class default or an actor outside any level has no play to run in.
    if (!Level || !Level->bBegunPlay || GIsGarbageCollecting)
        return;
    UObject::ProcessEvent(Function, Parms, Result);
}

void AActor::ProcessState(FLOAT DeltaSeconds)
{
    FStateFrame* Frame = GetStateFrame();
    if (!Frame || !Frame->Code)
        return;
    if (Role < ROLE_Authority && !(Frame->StateNode && (Frame->StateNode->StateFlags & STATE_Simulated)))
        return;
    if (IsPendingKill())
        return;

    GScriptEntryTag++;
    UState* LastState = Frame->StateNode;
    if (Frame->LatentAction)
    {
        // The number comes from the saved state frame: only a native number
        // is polled.
        if (Frame->LatentAction > 0 && Frame->LatentAction < EX_NativeCount)
            GNatives[Frame->LatentAction](this, *Frame, &DeltaSeconds);
        else
        {
            GWarn->Logf("%s: latent action %i is no native; cleared", GetFullName(), Frame->LatentAction);
            Frame->LatentAction = 0;
        }
    }

    // Room for the discarded result of any statement.
    alignas(16) BYTE Scratch[1024];
    BYTE* const Buffer = GLargestReturnValue > (INT)sizeof(Scratch)
                             ? (BYTE*)(((uintptr_t)alloca((size_t)GLargestReturnValue + 16) + 15) & ~(uintptr_t)15)
                             : Scratch;
    INT StateChanges = 0;
    while (!bDeleteMe && Frame->Code && !Frame->LatentAction)
    {
        Frame->Step(this, Buffer);
        if (Frame->StateNode != LastState)
        {
            LastState = Frame->StateNode;
            if (++StateChanges == 5)
                break;
        }
    }
    GScriptEntryTag--;
}

void AActor::InitExecution()
{
    GMalloc->MemDebugPush(1);
    UObject::InitExecution();
    GMalloc->MemDebugPop();
}

void AActor::PostLoadGame()
{
    ProcessEvent(FindFunctionChecked(FName("PostLoadGame")), nullptr);
}

void AActor::NotifyAnimEnd(INT Channel)
{
    struct
    {
        INT Channel;
    } Parms{Channel};
    ProcessEvent(FindFunctionChecked(NAME_AnimEnd), &Parms);
}

/*-----------------------------------------------------------------------------
	Loading, editing and destruction.
-----------------------------------------------------------------------------*/

void AActor::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // Versions 12 to 16 stored a list nothing reads any more.
    if (Ar.IsLoading() && Ar.Ver() >= 12 && Ar.Ver() <= 16)
    {
        TArray<INT> Discarded;
        Ar << Discarded;
    }
}

void AActor::PostLoad()
{
    UObject::PostLoad();
    if (GetClass()->ClassFlags & CLASS_Localized)
        LoadLocalized();
    if (Brush)
    {
        Brush->SetFlags(OF_Transactional);
        if (Brush->Polys)
            Brush->Polys->SetFlags(OF_Transactional);
    }
    if (StaticMesh && StaticMeshInstance && !g_temp_load)
        appNotBuiltYet("PreCachePS2StaticMeshLighting");
    for (INT i = 0; i < Attached.Num();)
        if (!Attached(i) || Attached(i)->Base != this)
            Attached.Remove(i);
        else
            i++;
}

void AActor::PostEditChange()
{
    UObject::PostEditChange();
    Attached.RemoveItem(nullptr);
    UpdateRenderData();
}

void AActor::Destroy()
{
    if (g_pEngine && g_pEngine->Audio)
        appNotBuiltYet("StopAllSoundsActor");
    for (INT i = Projectors.Num() - 1; i >= 0; i--)
    {
        FProjectorRenderInfo* Info = Projectors(i).RenderInfo;
        Projectors.Remove(i);
        if (Info && --Info->ReferenceCount == 0)
        {
            Info->~FProjectorRenderInfo();
            appFree(Info);
        }
    }
    if (AuxRenderBlock)
    {
        appFree(AuxRenderBlock);
        AuxRenderBlock = nullptr;
    }
    if (RenderDataBlock)
    {
        appFree(RenderDataBlock);
        RenderDataBlock = nullptr;
    }
    if (OctreeNodes.Num() && XLevel && XLevel->Hash)
        XLevel->Hash->RemoveActor(this);
    if (XLevel)
    {
        for (INT i = 0; i < XLevel->ActorBounds.Num();)
            if (XLevel->ActorBounds(i).Actor == this)
                XLevel->ActorBounds.Remove(i);
            else
                i++;
        for (FActorQueueID& Entry : XLevel->ActorQueueIDs)
            if (Entry.Actor == this)
                Entry.Actor = nullptr;
    }
    UObject::Destroy();
}

/*-----------------------------------------------------------------------------
	Transforms.
-----------------------------------------------------------------------------*/

FMatrix AActor::LocalToWorld() const
{
    const FLOAT SP = GMath.SinLookup(Rotation.Pitch), CP = GMath.CosLookup(Rotation.Pitch);
    const FLOAT SY = GMath.SinLookup(Rotation.Yaw), CY = GMath.CosLookup(Rotation.Yaw);
    const FLOAT SR = GMath.SinLookup(Rotation.Roll), CR = GMath.CosLookup(Rotation.Roll);
    const FLOAT Sx = DrawScale3D.X * DrawScale, Sy = DrawScale3D.Y * DrawScale, Sz = DrawScale3D.Z * DrawScale;
    FMatrix M;
    M.M[0][0] = CP * CY * Sx;
    M.M[0][1] = CP * SY * Sx;
    M.M[0][2] = SP * Sx;
    M.M[0][3] = 0.0f;
    M.M[1][0] = (SR * SP * CY - CR * SY) * Sy;
    M.M[1][1] = (SR * SP * SY + CR * CY) * Sy;
    M.M[1][2] = -SR * CP * Sy;
    M.M[1][3] = 0.0f;
    M.M[2][0] = -(CR * SP * CY + SR * SY) * Sz;
    M.M[2][1] = (CY * SR - CR * SP * SY) * Sz;
    M.M[2][2] = CR * CP * Sz;
    M.M[2][3] = 0.0f;
    for (INT i = 0; i < 3; i++)
        M.M[3][i] = Location[i] - PrePivot.X * M.M[0][i] - PrePivot.Y * M.M[1][i] - PrePivot.Z * M.M[2][i];
    M.M[3][3] = 1.0f;
    return M;
}

FMatrix AActor::WorldToLocal() const
{
    // A zero scale flattens that axis: its inverse keeps it at 0.
    auto Inverse = [](FLOAT S) { return S != 0.0f ? 1.0f / S : 0.0f; };
    const FLOAT InvScale = Inverse(DrawScale);
    const FVector Scale(Inverse(DrawScale3D.X) * InvScale, Inverse(DrawScale3D.Y) * InvScale,
                        Inverse(DrawScale3D.Z) * InvScale);
    return FTranslationMatrix(-Location) * FInverseRotationMatrix(Rotation) * FScaleMatrix(Scale) *
           FTranslationMatrix(PrePivot);
}

FCoords AActor::ToLocal() const
{
    FCoords Result = GMath.IdentityCoords / Rotation;
    Result.Origin += Location;
    return Result;
}

FCoords AActor::ToWorld() const
{
    FCoords Result = GMath.IdentityCoords;
    Result.Origin -= Location;
    Result *= Rotation;
    return Result;
}

/*-----------------------------------------------------------------------------
	Small defaults.
-----------------------------------------------------------------------------*/

UMaterial* AActor::GetSkin(INT Index)
{
    return Index >= 0 && Index < Skins.Num() ? Skins(Index) : nullptr;
}

FRotator AActor::GetViewRotation()
{
    APawn* Pawn = GetPlayerPawn();
    return Pawn && Pawn->Controller ? Pawn->Controller->Rotation : Rotation;
}

UBOOL AActor::IsMovingBrush() const
{
    return StaticMesh && IsAClassNamed(this, "Mover");
}

UPrimitive* AActor::GetPrimitive() const
{
    if (Mesh)
        return Mesh;
    if (StaticMesh)
        return StaticMesh;
    if (AntiPortal)
        return AntiPortal;
    return XLevel && XLevel->Engine ? XLevel->Engine->DefaultPrimitive : nullptr;
}

void AActor::UpdateAnimation(FLOAT DeltaSeconds)
{
    if (Mesh)
        if (UMeshInstance* Instance = Mesh->MeshGetInstance(this))
            Instance->UpdateAnimation(DeltaSeconds);
}

UBOOL AActor::IsAnimating(INT Channel)
{
    if (DrawType != DT_Mesh || !Mesh)
        return 0;
    UMeshInstance* Instance = Mesh->MeshGetInstance(this);
    return Instance && Instance->IsAnimating(Channel);
}

void AActor::AnimBlendParams(INT, FLOAT, FLOAT, FLOAT, FName)
{
    if (Mesh && IsAClassNamed(Mesh, "SkeletalMesh"))
        appNotBuiltYet("USkeletalMeshInstance::SetBlendParams");
}

void AActor::KvMakeNoise(INT Type)
{
    if (Type && Level && Level->Game)
        Level->Game->KvGameInfoMakeNoise(Type, this);
}

UBOOL AActor::HasGlowMaterial()
{
    if (DrawType == DT_StaticMesh && StaticMesh)
        return StaticMesh->HasGlowMaterial();
    if (DrawType == DT_Particle && IsAClassNamed(this, "Emitter"))
        appNotBuiltYet("AEmitter glow materials");
    return 0;
}

UBOOL AActor::TickThisFrame(FLOAT DeltaSeconds)
{
    // Outside a level there is no time to compare with: tick.
    if (!Level || Level->NetMode != 0)
        return 1;
    const UBOOL Seen = LastRenderTime + DeltaSeconds + 0.1f > Level->TimeSeconds;
    const UBOOL Tick = bTickOnlyWhenSeen ? Seen : (Seen || SkippedTickCount >= MaxSkippedTicks);
    if (SkippedTickCount == 255)
        SkippedTickCount = (BYTE)(appRand() % (MaxSkippedTicks + 1));
    if (Tick)
        SkippedTickCount = 0;
    else
    {
        SkippedTickTime += DeltaSeconds;
        SkippedTickCount++;
    }
    return Tick;
}

void AActor::KvQueryCircumstantialAction(FLOAT, FKvCircumstantialActionQuery* Query, APlayerController*)
{
    if (Query)
        Query->bHasAction = 0;
}

/*-----------------------------------------------------------------------------
	Availability per game type.
-----------------------------------------------------------------------------*/

BYTE* AActor::GetKvAvailabilityPtr(EKvGameType Type)
{
    // The availability byte of each game type; -1: none.
    static const INT ByteOfType[KV_GAMETYPE_COUNT] = {-1, 0, 0, 1, 2, 3, 4, 5, 6, 6, 2, 0, 0};
    if (Type < 0 || Type >= KV_GAMETYPE_COUNT || ByteOfType[Type] < 0)
        return nullptr;
    return &GameTypeExclusion[ByteOfType[Type]];
}

UBOOL AActor::IsAvailableInGameType(EKvGameType Type)
{
    if (bOptionExcluded && GGameOptionsExclusionSwitch && *GGameOptionsExclusionSwitch == 1)
        return 0;
    if (Type == 0)
        return 1;
    const BYTE* Byte = GetKvAvailabilityPtr(Type);
    return Byte && *Byte == 0;
}

void AActor::CopyKvAvailability(AActor* Other)
{
    for (EKvGameType Type = 0; Type < KV_GAMETYPE_COUNT; Type++)
        if (BYTE* Mine = GetKvAvailabilityPtr(Type))
            *Mine = *Other->GetKvAvailabilityPtr(Type);
}

/*-----------------------------------------------------------------------------
	Render data and the draw setters.
-----------------------------------------------------------------------------*/

void AActor::UpdateRenderData()
{
    if (bDeleteMe)
        return;
    GMalloc->MemDebugPush(39);
    if (RenderDataBlock)
    {
        appFree(RenderDataBlock);
        RenderDataBlock = nullptr;
    }
    // The leaves are the level model's: without a level or a model there is
    // nothing to collect or filter, and Leaves stays as it is.
    UModel* const Model = XLevel ? XLevel->Model : nullptr;
    if (!Model)
    {
        GMalloc->MemDebugPop();
        return;
    }
    Leaves.Empty();
    if (DrawType == DT_Mesh && Mesh)
    {
        UMeshInstance* Instance = Mesh->MeshGetInstance(this);
        const FMatrix ToWorld = Instance ? Instance->MeshToWorld() : FMatrix::Identity;
        Model->BoxLeaves(Mesh->GetRenderBoundingBox(this).TransformBy(ToWorld), Leaves);
        // Only leaves of zones the actor's own zone sees. A zone number past
        // the model's 128 zone records filters nothing; a leaf the model does
        // not know, or in such a zone, stays.
        const INT Own = Region.ZoneNumber;
        if (Own < UModel::MAX_ZONES)
            for (INT i = 0; i < Leaves.Num();)
            {
                const INT Leaf = Leaves(i);
                const INT Zone = Leaf >= 0 && Leaf < Model->Leaves.Num() ? Model->Leaves(Leaf).iZone : -1;
                if (Zone >= 0 && Zone < UModel::MAX_ZONES && !Model->Zones[Own].Connectivity.Contains(Zone))
                    Leaves.Remove(i);
                else
                    i++;
            }
    }
    else if (DrawType == DT_Particle && IsAClassNamed(this, "Emitter"))
        appNotBuiltYet("AEmitter bounding box");
    else if (UPrimitive* Primitive = GetPrimitive())
    {
        const FBox Local = Primitive->GetRenderBoundingBox(this);
        const FMatrix ToWorld = LocalToWorld();
        FBox World(0);
        for (INT i = 0; i < 8; i++)
            World += ToWorld.TransformFVector(FVector(i & 1 ? Local.Max.X : Local.Min.X,
                                                      i & 2 ? Local.Max.Y : Local.Min.Y,
                                                      i & 4 ? Local.Max.Z : Local.Min.Z));
        Model->BoxLeaves(World, Leaves);
    }
    else
        Model->BoxLeaves(FBox(Location, Location), Leaves);
    GMalloc->MemDebugPop();
}

namespace
{
// Writes a draw setting with the actor out of the collision hash, so that
// the hash sees the new extent.
template <class F>
void ChangeDrawSetting(AActor* Actor, F Write)
{
    FCollisionHashBase* Hash = Actor->XLevel ? Actor->XLevel->Hash : nullptr;
    const UBOOL InHash = Actor->bCollideActors && Hash;
    if (InHash)
        Hash->RemoveActor(Actor);
    Write();
    if (InHash)
        Hash->AddActor(Actor);
    Actor->bNetUpdatePending = 1;
}
} // namespace

void AActor::SetDrawType(EDrawType NewDrawType)
{
    ChangeDrawSetting(this, [&] { DrawType = NewDrawType; });
}

void AActor::SetStaticMesh(UStaticMesh* NewStaticMesh)
{
    ChangeDrawSetting(this, [&] { StaticMesh = NewStaticMesh; });
}

void AActor::SetDrawScale(FLOAT NewScale)
{
    ChangeDrawSetting(this, [&] { DrawScale = NewScale; });
}

void AActor::SetDrawScale3D(FVector NewScale3D)
{
    ChangeDrawSetting(this, [&] { DrawScale3D = NewScale3D; });
}

/*-----------------------------------------------------------------------------
	The player controller's player.
-----------------------------------------------------------------------------*/

void APlayerController::SetPlayer(UPlayer* InPlayer)
{
    if (InPlayer->Actor)
        InPlayer->Actor->Player = nullptr;
    Player = InPlayer;
    InPlayer->Actor = this;
    if (InPlayer->IsA(UViewport::StaticClass()))
    {
        ProcessEvent(FindFunctionChecked(FName("InitInputSystem")), nullptr);
        if (Level && Level->NetMode != 0)
            ProcessEvent(FindFunctionChecked(FName("InitMultiPlayerOptions")), nullptr);
    }
}
