/*
 * Implements what actors share: running script events and state code, cleaning up on destruction,
 * building transforms, collecting the model leaves an actor lies in, and deciding who blocks,
 * touches or is traced by whom. The collision hash files an actor by its extent, so the setters of
 * draw and collision values take the actor out, write, and file it again. Script events pass
 * through ProcessEvent, which drops them until play has begun. A handler may change or destroy the
 * actor under the running code, so state is tested again after such calls. Placement is handed to
 * XLevel and does nothing without one.
 */
#include "world/XnActor.h"

#include "core/XnLazyArray.h"
#include "core/XnStandIns.h"
#include "engine/UKvGameOptions.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "materials/particles/XnParticleSystem.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "render/scene/FDynamicActor.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/AProjector.h"
#include "script/XnNative.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"
#include "world/XnEditorDraw.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AActor)


namespace
{
// The state flag that lets a proxy run its state code.
enum { STATE_Simulated = 0x00000004 };

// An actor's level and level info: the level's lists and ticking count on
// every actor holding its own, so the console's "SET" leaves them alone.
UBOOL ActorKeepsProperty(const UProperty* Property)
{
    // Both the declaring class and the name have to match, so a property called Level that a
    // subclass declares itself is not held back.
    return Property->GetOuter() == AActor::StaticClass() &&
           (!appStricmp(Property->GetName(), "XLevel") || !appStricmp(Property->GetName(), "Level"));
}
// The comma expression installs the hook during static initialisation; the bool only gives that
// assignment a place to run.
const bool GActorKeepsSet = (GEngineKeepsProperty = &ActorKeepsProperty, true);
} // namespace

AActor::~AActor()
{
    // Called here and not left to the base destructor: inside this body virtual calls still
    // resolve to AActor's overrides, which the UObject destructor could no longer reach.
    ConditionalDestroy();
}

/*-----------------------------------------------------------------------------
	Operations whose bodies come with the movement, collision, animation,
	physics and editor code.
-----------------------------------------------------------------------------*/

FActorEditorDraw GActorEditorDraw;

void AActor::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    // The drawing is reached through function pointers, so an entry that was not set simply draws
    // nothing.
    if (GActorEditorDraw.Info)
        GActorEditorDraw.Info(this, SceneNode, RI, FDA);
}

void AActor::RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    if (GActorEditorDraw.Selected)
        GActorEditorDraw.Selected(this, SceneNode, RI, FDA);
}

/*-----------------------------------------------------------------------------
	Events and state code.
-----------------------------------------------------------------------------*/

void AActor::ProcessEvent(UFunction* Function, void* Parms, void* Result)
{
    // A class default or an actor outside any level has no play to run in.
    if (!Level || !Level->bBegunPlay || GIsGarbageCollecting)
        return;
    // An event stopped by the test above is dropped, not queued, and Result stays unwritten, so a
    // caller that reads it has to give it a value beforehand.
    UObject::ProcessEvent(Function, Parms, Result);
}

namespace
{
// Runs the state code until it waits, ends, the actor goes or five state
// changes have happened. Kept apart from the pump, so a poll that keeps
// waiting never sets up the statement scratch.
void RunStateCode(AActor* Actor, FStateFrame* Frame, UState* LastState)
{
    // Room for the discarded result of any statement.
    alignas(16) BYTE Scratch[1024];
    // A statement's result may need more than the 1024 bytes; the room then comes from this
    // function's stack and is aligned by hand. The 16 extra bytes cover the rounding, which skips
    // at most 15: an address ending in 4 moves up by 12.
    BYTE* const Buffer = GLargestReturnValue > (INT)sizeof(Scratch)
                             ? (BYTE*)(((uintptr_t)alloca((size_t)GLargestReturnValue + 16) + 15) & ~(uintptr_t)15)
                             : Scratch;
    INT StateChanges = 0;
    // Tested again before each statement, since the one before may have destroyed the actor, ended
    // the code or begun a latent action.
    while (!Actor->bDeleteMe && Frame->Code && !Frame->LatentAction)
    {
        Frame->Step(Actor, Buffer);
        if (Frame->StateNode != LastState)
        {
            LastState = Frame->StateNode;
            // States that keep sending the actor to one another would otherwise hold this loop
            // forever. The fifth change ends the run but leaves Code as it is, so the next
            // ProcessState goes on from there.
            if (++StateChanges == 5)
                break;
        }
    }
}
} // namespace

void AActor::ProcessState(FLOAT DeltaSeconds)
{
    FStateFrame* Frame = GetStateFrame();
    if (!Frame || !Frame->Code)
        return;
    if (Role < ROLE_Authority && !(Frame->StateNode && (Frame->StateNode->StateFlags & STATE_Simulated)))
        return;
    if (IsPendingKill())
        return;

    // The returns above come before the increment. From here on it is paired with the decrement at
    // the end, so an early return added in between would leave the tag unbalanced.
    GScriptEntryTag++;
    // Taken before the latent poll, so that a state change made by the poll also counts towards
    // the five that RunStateCode allows.
    UState* const LastState = Frame->StateNode;
    if (Frame->LatentAction)
    {
        // The number comes from the saved state frame: only a native number
        // is polled.
        if (Frame->LatentAction > 0 && Frame->LatentAction < EX_NativeCount)
            GNatives[Frame->LatentAction](this, *Frame, &DeltaSeconds);
        else
        {
            GWarn->Logf("%s: latent action %i is no native; cleared", GetFullName(), Frame->LatentAction);
            // Cleared so that the state code can go on in this same call; left standing, the bad
            // number would block it and repeat the warning each time.
            Frame->LatentAction = 0;
        }
    }
    // The poll may have destroyed the actor or ended its code, so both are asked again. When it
    // left LatentAction at zero, the following statements run at once and not a tick later.
    if (!bDeleteMe && Frame->Code && !Frame->LatentAction)
        RunStateCode(this, Frame, LastState);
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
    // The script function reads its parameters straight from this block, so the members have to
    // match the declared parameters in type and order.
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
        // Read only to move the archive past the list; otherwise the next value serialized would
        // be taken from the middle of it. Both ends of the range count: 12 and 16 read it, 11 and
        // 17 do not.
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
    if (StaticMesh && StaticMeshInstance && !StaticMesh->OnlyForCollision && !g_temp_load)
        PreCachePS2StaticMeshLighting(StaticMesh, StaticMeshInstance);
    // The index advances only when an entry stays, because Remove moves the next one into slot i:
    // in {A, null, B}, removing slot 1 brings B there. An entry stays only if that actor still
    // names this one as its Base.
    for (INT i = 0; i < Attached.Num();)
        if (!Attached(i) || Attached(i)->Base != this)
            Attached.Remove(i);
        else
            i++;
}

void AActor::PostEditChange()
{
    UObject::PostEditChange();
    // Only null entries go here; unlike PostLoad, this keeps actors that have another Base.
    Attached.RemoveItem(nullptr);
    UpdateRenderData();
}

void AActor::Destroy()
{
    // Done while the actor is still whole, since the audio system is handed its pointer.
    if (g_pEngine && g_pEngine->Audio)
        g_pEngine->Audio->StopAllSoundsActor(this, 0);
    AmbienceZones.Empty();
    for (INT i = Projectors.Num() - 1; i >= 0; i--)
    {
        // The pointer is copied and the entry removed before the release, so the list no longer
        // names the info while it is being released. Going backwards keeps the entries still to be
        // visited in their places.
        FProjectorRenderInfo* Info = Projectors(i).RenderInfo;
        Projectors.Remove(i);
        ReleaseProjectorRenderInfo(Info);
    }
    // Cleared after deletion, as RenderData is below, so that running Destroy a second time
    // deletes nothing twice.
    delete DynamicLight;
    DynamicLight = nullptr;
    delete RenderData;
    RenderData = nullptr;
    // The node list decides here and not bCollideActors: as long as nodes are listed, the hash may
    // still hold a pointer to this actor.
    if (OctreeNodes.Num() && XLevel && XLevel->Hash)
        XLevel->Hash->RemoveActor(this);
    if (XLevel)
    {
        for (INT i = 0; i < XLevel->ActorBounds.Num();)
            if (XLevel->ActorBounds(i).Actor == this)
                XLevel->ActorBounds.Remove(i);
            else
                i++;
        // Queue entries are blanked where they stand, so the positions of the others do not shift;
        // code that walks this queue has to accept a null Actor. The ActorBounds entries above are
        // removed outright.
        for (FActorQueueID& Entry : XLevel->ActorQueueIDs)
            if (Entry.Actor == this)
                Entry.Actor = nullptr;
    }
    // The base class goes last, because the steps above still need the actor's own members and its
    // XLevel.
    UObject::Destroy();
}

/*-----------------------------------------------------------------------------
	Transforms.
-----------------------------------------------------------------------------*/

FMatrix AActor::LocalToWorld() const
{
    // Rows 0 to 2 of the result are the actor's X, Y and Z axes in world space, each stretched by
    // its own scale; row 3 is the translation. Points are row vectors, multiplied from the left.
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
    // Chosen so that the local point PrePivot lands on Location. With no rotation, scale 2,
    // PrePivot.X 10 and Location.X 100, the entry is 100 - 10 * 2 = 80, and local X 10 maps to 10
    // * 2 + 80 = 100.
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
    // The steps of LocalToWorld undone in reverse order: location, rotation, scale, pivot. In the
    // example there, world X 100 becomes 0, stays 0 when scaled by 0.5, and ends at the pivot's
    // 10. The order cannot be changed, since the scale applies along the actor's own axes.
    return FTranslationMatrix(-Location) * FInverseRotationMatrix(Rotation) * FScaleMatrix(Scale) *
           FTranslationMatrix(PrePivot);
}

FCoords AActor::ToLocal() const
{
    // Holds rotation and location only; DrawScale, DrawScale3D and PrePivot, which the matrices
    // include, play no part here or in ToWorld.
    FCoords Result = GMath.IdentityCoords / Rotation;
    Result.Origin += Location;
    return Result;
}

FCoords AActor::ToWorld() const
{
    // Shifts first and turns second, the reverse of ToLocal, which turns first and then moves the
    // origin.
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
    // A mover without a static mesh does not count as one in the blocking and overlap rules.
    return StaticMesh && IsA(AMover::StaticClass());
}

UPrimitive* AActor::GetPrimitive() const
{
    // The order sets the precedence and DrawType is not consulted: Mesh wins over StaticMesh, and
    // that over AntiPortal. The result can be null, for instance outside a level with none of the
    // three set, so callers have to test it.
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
    // A skeletal instance replaced during its update deletes itself as it
    // returns: nothing touches it after.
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

void AActor::AnimBlendParams(INT Stage, FLOAT BlendAlpha, FLOAT InTime, FLOAT OutTime, FName BoneName)
{
    if (USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh))
        if (USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Skeletal->MeshGetInstance(this)))
            Instance->SetBlendParams(Stage, BlendAlpha, InTime, OutTime, BoneName, 0);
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
    // DrawType can be set to DT_Particle on an actor of another class, so IsA has to confirm the
    // class before the cast.
    if (DrawType == DT_Particle && IsA(AEmitter::StaticClass()))
        return ((AEmitter*)this)->HasGlowingEmitter();
    return 0;
}

UBOOL AActor::TickThisFrame(FLOAT DeltaSeconds)
{
    // Outside a level there is no time to compare with: tick.
    if (!Level || Level->NetMode != 0)
        return 1;
    // Being drawn counts for one frame plus 0.1 seconds: with LastRenderTime 10.0 and DeltaSeconds
    // 0.03 the actor is seen until TimeSeconds reaches 10.13.
    const UBOOL Seen = LastRenderTime + DeltaSeconds + 0.1f > Level->TimeSeconds;
    // An unseen actor still ticks once it has skipped MaxSkippedTicks calls: with a maximum of 3
    // and a count of 0 it skips three and ticks on the fourth. Under bTickOnlyWhenSeen the count
    // does not help it.
    const UBOOL Tick = bTickOnlyWhenSeen ? Seen : (Seen || SkippedTickCount >= MaxSkippedTicks);
    if (SkippedTickCount == 255)
        SkippedTickCount = (BYTE)(appRand() % (MaxSkippedTicks + 1));
    if (Tick)
        SkippedTickCount = 0;
    else
    {
        // Skipped time is only added up here; a call that lets the tick through leaves the sum as
        // it stands.
        SkippedTickTime += DeltaSeconds;
        SkippedTickCount++;
    }
    return Tick;
}

void AActor::KvQueryCircumstantialAction(FLOAT, AKvAbstractCircumstantialActionQuery* Query, APlayerController*)
{
    if (Query)
        Query->m_bHasAction = 0;
}

/*-----------------------------------------------------------------------------
	Availability per game type.
-----------------------------------------------------------------------------*/

BYTE* AActor::GetKvAvailabilityPtr(EKvGameType Type)
{
    // The availability byte of each game type; -1: none.
    static const INT ByteOfType[KV_GAMETYPE_COUNT] = {-1, 0, 0, 1, 2, 3, 4, 5, 6, 6, 2, 0, 0};
    // Some types share a byte, so writing through the pointer changes them together: 1, 2, 11 and
    // 12 use byte 0, 4 and 10 use byte 2, 8 and 9 use byte 6. Type 0 has no byte and gives null,
    // as does a number out of range.
    if (Type < 0 || Type >= KV_GAMETYPE_COUNT || ByteOfType[Type] < 0)
        return nullptr;
    return &GameTypeExclusion[ByteOfType[Type]];
}

UBOOL AActor::IsAvailableInGameType(EKvGameType Type)
{
    // Asked before the type, so an actor excluded by option is turned down even for type 0, which
    // otherwise accepts every actor.
    if (bOptionExcluded && GGameOptions && GGameOptions->m_eActorGameType == 1)
        return 0;
    if (Type == 0)
        return 1;
    // The byte marks exclusion, so 0 means available. A type that has no byte counts as
    // unavailable.
    const BYTE* Byte = GetKvAvailabilityPtr(Type);
    return Byte && *Byte == 0;
}

void AActor::CopyKvAvailability(AActor* Other)
{
    // Whether a type has a byte depends on the type alone, so when Mine is not null the pointer
    // from Other is not null either. Shared bytes are copied more than once with the same value.
    // Other itself must not be null.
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
    // Each way out below this line has to pop again, as the early return does.
    GMalloc->MemDebugPush(39);
    delete RenderData;
    RenderData = nullptr;
    // The leaves are the level model's: without a level or a model there is
    // nothing to collect or filter, and Leaves stays as it is.
    UModel* const Model = XLevel ? XLevel->Model : nullptr;
    if (!Model)
    {
        GMalloc->MemDebugPop();
        return;
    }
    // Emptied keeping its storage: a moving actor collects its leaves again
    // at every move.
    Leaves.Reset();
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
    else if (DrawType == DT_Particle && IsA(AEmitter::StaticClass()))
    {
        // The particles' box, all leaves of it; an emitter without live
        // particles stands at its location.
        const FBox& Box = ((AEmitter*)this)->BoundingBox;
        Model->BoxLeaves(Box.IsValid ? Box : FBox(Location, Location), Leaves);
    }
    else if (UPrimitive* Primitive = GetPrimitive())
    {
        const FBox Local = Primitive->GetRenderBoundingBox(this);
        const FMatrix ToWorld = LocalToWorld();
        // All eight corners are transformed, because after a rotation the old minimum and maximum
        // no longer mark the extent. The bits of i choose the corner: 5 is binary 101 and takes
        // Max.X, Min.Y and Max.Z. The box starts out invalid, so the first corner sets both its
        // ends.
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
    // Hash and InHash are settled once, before the write, so that removal and adding pair up.
    // Write should therefore change nothing but the draw setting.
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
    // Has to come before the assignment below: if InPlayer already belongs to this controller,
    // this line clears its own Player, which is then set again. InPlayer must not be null.
    if (InPlayer->Actor)
        InPlayer->Actor->Player = nullptr;
    Player = InPlayer;
    InPlayer->Actor = this;
    if (InPlayer->IsA(UViewport::StaticClass()))
    {
        // Sent only once both links stand, so that the script handler can already reach the
        // player.
        ProcessEvent(FindFunctionChecked(FName("InitInputSystem")), nullptr);
        if (Level && Level->NetMode != 0)
            ProcessEvent(FindFunctionChecked(FName("InitMultiPlayerOptions")), nullptr);
    }
}

/*-----------------------------------------------------------------------------
	Collision settings and trace filters.
-----------------------------------------------------------------------------*/

namespace
{
// A brush actor with its model.
UBOOL IsBrushWithModel(const AActor* Actor)
{
    return Actor->Brush && Actor->IsA(ABrush::StaticClass());
}

// Sends Receiver the script event Name with the actor as its parameter.
void SendActorEvent(AActor* Receiver, FName Name, AActor* Param)
{
    struct
    {
        AActor* Param;
    } Parms{Param};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}

// The rules shared by every actor's IsBlockedBy.
UBOOL ActorIsBlockedBy(const AActor* Self, const AActor* Other)
{
    // The first rule that matches decides, and this one beats all the others. It is one-sided:
    // Self has to honour the force and Other has to exert it, so asking the other way round may
    // give a different answer.
    if (Self->bHonourForceBlock && Other->bForceBlock)
        return 1;
    // For world geometry Other's block flags do not count, except the player flag of a collision
    // mesh actor, and only when Self has a player pawn.
    if (Other->bWorldGeometry)
    {
        if (Other->IsA(ACollisionMeshActor::StaticClass()))
            return Self->bCollideWorld && (Self->GetPlayerPawn() ? Other->bBlockPlayers : 1);
        return Self->bCollideWorld;
    }
    // The brush or mover supplies the block flag, the other side supplies bCollideWorld and
    // decides which flag is read.
    if (IsBrushWithModel(Other) || Other->IsMovingBrush())
        return Self->bCollideWorld && (Self->GetPlayerPawn() ? Other->bBlockPlayers : Other->bBlockActors);
    // The mirror of the rule above with the roles exchanged, so a brush meeting an ordinary actor
    // gets the same answer from these two rules whichever of them asks.
    if (IsBrushWithModel(Self) || Self->IsMovingBrush())
        return Other->bCollideWorld && (Other->GetPlayerPawn() ? Self->bBlockPlayers : Self->bBlockActors);
    // Two ordinary actors block only if both agree. A pawn with both block flags set walks through
    // an actor that has bBlockActors but not bBlockPlayers, because OtherBlocksSelf is then 0.
    const UBOOL OtherBlocksSelf = Self->GetPawnOrColBoxOwner() ? Other->bBlockPlayers : Other->bBlockActors;
    const UBOOL SelfBlocksOther = Other->GetPawnOrColBoxOwner() ? Self->bBlockPlayers : Self->bBlockActors;
    return OtherBlocksSelf && SelfBlocksOther;
}
} // namespace

UBOOL AActor::IsBlockedBy(const AActor* Other) const
{
    return ActorIsBlockedBy(this, Other);
}

UBOOL APawn::IsBlockedBy(const AActor* Other) const
{
    // The pass-through flag is asked first and so outranks even a forced block. Only a pawn's own
    // question reads it; the base version does not.
    return !Other->bPawnsPassThrough && ActorIsBlockedBy(this, Other);
}

UBOOL AActor::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // Settled before the other filters, so a bullet trace also reaches actors that are hidden or
    // that let shots through, as long as they are projectile targets or world geometry.
    if (TraceFlags & TRACE_Bullets)
        return bProjTarget || bWorldGeometry;
    if ((TraceFlags & TRACE_AllHits) && (bHidden || !bStaticTraceable))
        return 0;
    if (((TraceFlags & TRACE_LineOfSight) && bSeeThrough) || ((TraceFlags & TRACE_DamageCheck) && bShootThrough) ||
        ((TraceFlags & TRACE_ColBox) && bPawnsPassThrough))
        return 0;
    // Keeps a source from colliding with its own collision box.
    if (SourceActor && SourceActor->ColBox == this)
        return 0;
    if (SourceActor && SourceActor->bOnlyAffectPawns)
        return 0;
    if (bOnlyAffectPawns && SourceActor && !SourceActor->GetPlayerPawn())
        return 0;
    if (TraceFlags & TRACE_Projectors)
        return bAcceptsProjectors;
    // Stands above the lighting test on purpose of order: a trace with both flags accepts a drawn
    // static mesh even if it casts no shadows.
    if ((TraceFlags & TRACE_AllHits) && StaticMesh && DrawType == DT_StaticMesh)
        return 1;
    if (TraceFlags & TRACE_Lighting)
        return bCastsShadows;
    // Decided before the trace's group flags are read. For a source that is itself a pawn,
    // APawn::IsBlockedBy answers 0 here because of bPawnsPassThrough; another source with a player
    // pawn gets the common rules.
    if (!(TraceFlags & (TRACE_LineOfSight | TRACE_DamageCheck)) && SourceActor && bPawnsPassThrough &&
        SourceActor->GetPlayerPawn())
        return SourceActor->IsBlockedBy(this);
    if (bWorldGeometry)
        return (TraceFlags & TRACE_WorldGeometry) != 0;
    if (TraceFlags & TRACE_Others)
    {
        // Projectile targeting takes precedence when a trace also asks for blocking. A blocking
        // trace without a source hits nothing, as there is no one to be blocked.
        if (TraceFlags & TRACE_ProjTargets)
            return bProjTarget || (bBlockActors && bBlockPlayers);
        if (TraceFlags & TRACE_Blocking)
            return SourceActor && SourceActor->IsBlockedBy(this);
        return 1;
    }
    return 0;
}

UBOOL AVolume::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // A volume does not fall back on AActor's filter: it answers to TRACE_Volumes, and
    // TRACE_Others has no effect on it.
    if (TraceFlags & TRACE_AllHits)
        return 0;
    // Decides alone, so a sight trace can hit a volume without asking for TRACE_Volumes.
    if (TraceFlags & TRACE_LineOfSight)
        return !bSeeThrough;
    if (bShootThrough && (TraceFlags & (TRACE_DamageCheck | TRACE_Bullets)))
        return 0;
    if (SourceActor && SourceActor->bOnlyAffectPawns)
        return 0;
    if (bOnlyAffectPawns && SourceActor && !SourceActor->GetPlayerPawn())
        return 0;
    if (bWorldGeometry && (TraceFlags & TRACE_WorldGeometry))
        return 1;
    if (!(TraceFlags & TRACE_Volumes))
        return 0;
    if (TraceFlags & TRACE_ProjTargets)
        return bProjTarget || (bBlockActors && bBlockPlayers);
    if (TraceFlags & TRACE_Blocking)
        return SourceActor && SourceActor->IsBlockedBy(this);
    return 1;
}

UBOOL ATrigger::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    return !(TraceFlags & TRACE_NoTriggers) && AActor::ShouldTrace(SourceActor, TraceFlags);
}

void AActor::SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers)
{
    FCollisionHashBase* const Hash = XLevel ? XLevel->Hash : nullptr;
    const UBOOL OldCollideActors = bCollideActors;
    // Taken out even if it is to go on colliding; it is filed again below, after the flags are
    // written.
    if (OldCollideActors && Hash)
        Hash->RemoveActor(this);
    if (OldCollideActors && !NewCollideActors)
    {
        // The other side hears first; NULL entries are stepped over.
        static const FName UnTouch("UnTouch");
        // The index stays put after a real entry, because each pass removes that entry and the
        // next one moves up. The handlers may edit both lists, so membership is tested again
        // before the second event.
        for (INT i = 0; i < Touching.Num();)
        {
            AActor* Other = Touching(i);
            if (!Other)
            {
                i++;
                continue;
            }
            // The event goes out before the removal, so the handler still finds the pair touching.
            if (Other->Touching.ContainsItem(this))
                SendActorEvent(Other, UnTouch, this);
            Other->Touching.RemoveItem(this);
            if (Touching.ContainsItem(Other))
            {
                SendActorEvent(this, UnTouch, Other);
                Touching.RemoveItem(Other);
            }
        }
    }
    bCollideActors = NewCollideActors != 0;
    bBlockActors = NewBlockActors != 0;
    bBlockPlayers = NewBlockPlayers != 0;
    // The hash may have gone with a handler above.
    FCollisionHashBase* const NewHash = XLevel ? XLevel->Hash : nullptr;
    if (bCollideActors && NewHash)
        NewHash->AddActor(this);
    // Only an actor that has just begun to collide looks for others it already overlaps.
    if (!OldCollideActors && bCollideActors && NewHash)
    {
        // The hits are allocated on GMem, so the mark may be popped only after the loop has read
        // the last Next.
        FMemStackMark Mark(GMem);
        for (FCheckResult* Hit = NewHash->ActorEncroachmentCheck(GMem, this, Location, Rotation, TRACE_AllColliding, 0);
             Hit; Hit = Hit->Next)
        {
            AActor* Other = Hit->Actor;
            // Passed over are the actor itself, whatever it rides on or shares a group with, the
            // level info, and actors that block it: blocking and touching exclude each other here.
            if (Other == this || !Other || Other->IsJoinedTo(this) || Other == (AActor*)Level || IsBlockedBy(Other))
                continue;
            BeginTouch(Other);
        }
        Mark.Pop();
    }
    bNetUpdatePending = 1;
}

void AActor::SetCollisionSize(FLOAT NewRadius, FLOAT NewHeight)
{
    FCollisionHashBase* const Hash = XLevel ? XLevel->Hash : nullptr;
    // The same removal and refiling as for the draw setters. Touching is not looked at here,
    // unlike in SetCollision.
    const UBOOL InHash = bCollideActors && Hash;
    if (InHash)
        Hash->RemoveActor(this);
    CollisionRadius = NewRadius;
    CollisionHeight = NewHeight;
    if (InHash)
        Hash->AddActor(this);
    bNetUpdatePending = 1;
    bCollisionChanged = 1;
}

/*-----------------------------------------------------------------------------
	Joining, bone attachment, touching and overlaps.
-----------------------------------------------------------------------------*/

UBOOL AActor::IsJoinedTo(const AActor* Other) const
{
    // Searches upwards only, from this actor through its bases. A crate based on a lift is joined
    // to the lift, but the lift is not joined to the crate unless both share a group; a caller
    // that wants either direction asks twice, as IsOverlapping does.
    return WalkActorChain(
        this, [](const AActor* A) { return (const AActor*)A->Base; },
        [Other](const AActor* A) {
            return A == Other || (Other && A->JoinedGroup && A->JoinedGroup == Other->JoinedGroup);
        });
}

UBOOL AActor::AttachToBone(AActor* Attachment, FName BoneName)
{
    USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh);
    if (!Skeletal)
        return 0;
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Skeletal->MeshGetInstance(this));
    if (!Instance || Instance->MatchRefBone(BoneName) < 0 || !Attachment || !Attachment->IsValid())
        return 0;
    // SetBase refuses a loop: so does the attachment, before it changes
    // anything.
    if (WalkActorChain(this, [](const AActor* A) { return (const AActor*)A->Base; },
                       [Attachment](const AActor* A) { return A == Attachment; }))
        return 0;
    // Set before SetBase, and cleared after it in DetachFromBone, so the attachment carries its
    // bone name throughout both calls.
    Attachment->AttachmentBone = BoneName;
    Attachment->SetBase(this, FVector(0, 0, 1), 1);
    return 1;
}

UBOOL AActor::DetachFromBone(AActor* Attachment)
{
    if (!Cast<USkeletalMesh>(Mesh) || !Attachment)
        return 0;
    Attachment->SetBase(nullptr, FVector(0, 0, 1), 1);
    Attachment->AttachmentBone = NAME_None;
    return 1;
}

void AActor::UpdateRelativeRotation()
{
    if (!Base || Base->bWorldGeometry || AttachmentBone != NAME_None)
        return;
    FCoords BaseCoords = GMath.IdentityCoords;
    BaseCoords *= Base->Rotation;
    // Multiplying the identity by the base's rotation gives the inverse turn, and dividing by that
    // takes the base's share out. With a base yaw of 16384 and an own yaw of 24576, 8192 remains.
    RelativeRotation = ((GMath.IdentityCoords / Rotation) / BaseCoords.OrthoRotation()).OrthoRotation();
}

void AActor::BeginTouch(AActor* Other)
{
    static const FName Touch("Touch");
    if (!Touching.ContainsItem(Other))
    {
        // Listed before the event is sent, so a handler that begins the same touch again does not
        // set off a second event on this side.
        Touching.AddItem(Other);
        SendActorEvent(this, Touch, Other);
    }
    // The handler may have ended the touch again; then the other side is not told of it.
    if (!Touching.ContainsItem(Other))
        return;
    if (!Other->Touching.ContainsItem(this))
    {
        Other->Touching.AddItem(this);
        SendActorEvent(Other, Touch, this);
    }
}

UBOOL AActor::IsOverlapping(AActor* Other, FCheckResult* Hit)
{
    if (IsBrushWithModel(this) && IsBrushWithModel(Other))
        return 0;
    if (Other == (AActor*)Level || Other == this)
        return 0;
    if (IsMovingBrush() && Other->IsMovingBrush())
        return 0;
    if (IsJoinedTo(Other) || Other->IsJoinedTo(this))
        return 0;
    if ((bOnlyAffectPawns && !Other->GetPlayerPawn()) || (Other->bOnlyAffectPawns && !GetPlayerPawn()))
        return 0;

    auto IsVolumeWithBrush = [](const AActor* Actor) { return Actor->Brush && Actor->IsA(AVolume::StaticClass()); };
    // Chosen is the side whose real shape is tested; Tested is reduced to a centre and an extent.
    // Projectors come before volumes with a brush, and those before movers; within a kind this
    // actor goes first.
    AActor* Chosen = nullptr;
    AActor* Tested = nullptr;
    if (IsA(AProjector::StaticClass()))
        Chosen = this, Tested = Other;
    else if (Other->IsA(AProjector::StaticClass()))
        Chosen = Other, Tested = this;
    else if (IsVolumeWithBrush(this))
        Chosen = this, Tested = Other;
    else if (IsVolumeWithBrush(Other))
        Chosen = Other, Tested = this;
    else if (IsMovingBrush())
        Chosen = this, Tested = Other;
    else if (Other->IsMovingBrush())
        Chosen = Other, Tested = this;

    if (Chosen)
    {
        // A missing primitive on either side overlaps nothing.
        UPrimitive* Primitive = Chosen->GetPrimitive();
        UPrimitive* TestedPrimitive = Tested->GetPrimitive();
        if (!Primitive || !TestedPrimitive)
            return 0;
        FCheckResult Local(1.0f);
        // PointCheck returns 0 for a hit, hence the comparison. Hit is filled only on this path;
        // the cylinder test below leaves it as the caller passed it.
        return Primitive->PointCheck(Hit ? *Hit : Local, Chosen, TestedPrimitive->GetEncroachCenter(Tested),
                                     TestedPrimitive->GetEncroachExtent(Tested), 0) == 0;
    }
    const FVector Delta = Other->Location - Location;
    const FLOAT Height = CollisionHeight + Other->CollisionHeight;
    const FLOAT Radius = CollisionRadius + Other->CollisionRadius;
    // Heights are measured from the centre, so they add up like radii. With heights 40 and 20, a
    // vertical distance of 59 can overlap and 60 does not: cylinders that just meet are apart.
    // Squaring spares the sign test and the square root.
    return Delta.Z * Delta.Z < Height * Height && Delta.X * Delta.X + Delta.Y * Delta.Y < Radius * Radius;
}

void AActor::SafeDestroyActor(AActor* Other)
{
    // Either flag means that the destruction is already under way, so it is not started twice.
    if (Other && !Other->bDeleteMe && !Other->bPendingDelete && XLevel)
        XLevel->DestroyActor(Other, 0);
}

/*-----------------------------------------------------------------------------
	Placement.
-----------------------------------------------------------------------------*/

UBOOL AActor::SetLocation(FVector NewLocation, UBOOL bNoCheck)
{
    return XLevel && XLevel->FarMoveActor(this, NewLocation, 0, bNoCheck, 0, 0);
}

UBOOL AActor::SetRotation(FRotator NewRotation)
{
    FCheckResult Hit(1.0f);
    // A zero move turns the actor in place; what it hit is not passed on to the caller.
    return XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit);
}

void AActor::PutOnGround()
{
    if (!XLevel)
        return;
    FCheckResult Hit(1.0f);
    // Sweeps a flat box from the centre down by three times CollisionHeight. The feet are one
    // height below the centre, so with a height of 40 ground is found down to about 80 units
    // beneath them.
    XLevel->SingleLineCheck(Hit, this, Location - FVector(0, 0, 3.0f * CollisionHeight), Location,
                            TRACE_Pawns | TRACE_Movers | TRACE_Level | TRACE_Volumes | TRACE_Others | TRACE_Blocking |
                                TRACE_WorldGeometry,
                            FVector(CollisionRadius, CollisionRadius, 1.0f));
    // A normal Z of 0.7 allows slopes up to about 45 degrees. The box has a half height of 1 and
    // stops that far above the floor, which the subtraction makes up for: over a floor at 0 with
    // height 40, the centre goes to 1 + 39 = 40.
    if (Hit.Time < 1.0f && Hit.Normal.Z > 0.7f)
        XLevel->FarMoveActor(this, Hit.Location + FVector(0, 0, CollisionHeight - 1.0f), 0, 1, 0, 0);
    else
        Hit = FCheckResult(1.0f);
    // After a miss or too steep a floor Hit has been reset, so its Actor is null and the actor is
    // left without a base.
    SetBase(Hit.Actor, Hit.Normal, 1);
}
