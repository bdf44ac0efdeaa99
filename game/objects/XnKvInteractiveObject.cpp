/*
 * Runs the native side of interactive objects and rotating doors: timers, trace filtering, state
 * sounds, path costs and editor drawing. A door points at its two nodes and each node back at the
 * door. While paths are built a node adds a one-way link to its counterpart, and SetDoorState
 * later changes the nodes' cost and the blocked flag on those links. DoorOpenTowards leaves the
 * panel's centre and normal in the door, and the node's drawing reads the centre back, so that
 * call has to come first. The exec functions take script's arguments off the stack before they
 * act.
 */
#include "game/objects/XnKvInteractiveObject.h"

#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnPawn.h"
#include "render/util/FLineBatcher.h"
#include "world/XnActCol.h"

IMPLEMENT_CLASS(AKvInteractiveObject)
IMPLEMENT_CLASS(AKvIActionObject)
IMPLEMENT_CLASS(AKvIOObject)
IMPLEMENT_CLASS(AKvIORotatingDoor)
IMPLEMENT_CLASS(AKvIOSound)
IMPLEMENT_CLASS(AKvDoor)

XN_GAME_NATIVE(AKvIORotatingDoor, WillOpenOnTouch)
XN_GAME_NATIVE(AKvIORotatingDoor, SetDoorState)
XN_GAME_NATIVE(AKvIORotatingDoor, AddBreach)
XN_GAME_NATIVE(AKvIORotatingDoor, RemoveBreach)
XN_GAME_NATIVE(AKvIORotatingDoor, SetDoorTexturePenetration)

namespace
{
// A locked door's cost to the route search; the bullet resistance of a
// door's materials.
constexpr INT LockedDoorCost = 1000;
constexpr INT DoorPenetrationResistance = 500;
// The panel's length from the hinge, and half of it.
constexpr FLOAT PanelLength = 128.0f;
constexpr FLOAT HalfPanel = 64.0f;
// The link between a door's two nodes: the size of who passes and the
// abilities it asks (walking through a door).
constexpr INT DoorLinkRadius = 40, DoorLinkHeight = 85;
constexpr DWORD DoorLinkFlags = REACH_Walk | REACH_Door;
// Editor drawing: the object's sphere, the team's waiting spots.
const FColor EditorSphereColour(191, 255, 0);
const FColor SwingColour(0, 0, 255);
const FColor TeamSpotColour(255, 255, 0);
constexpr FLOAT TeamSpotRadius = 38.0f;
constexpr INT SphereSegments = 16;

// Sets or clears the blocked flag of the first link from From to To.
void MarkDoorLink(ANavigationPoint* From, ANavigationPoint* To, UBOOL bMark)
{
    // With no link from From to To nothing happens, so a door's state may be set on a network that
    // lacks the link. From itself must not be null.
    if (UReachSpec* Spec = From->GetReachSpecTo(To))
    {
        if (bMark)
            Spec->ReachFlags |= REACH_Blocked;
        else
            Spec->ReachFlags &= ~(DWORD)REACH_Blocked;
    }
}

// The trace rules the door shares with every interactive object: 0 not
// hit, 1 hit, -1 no rule applies.
INT SharedTraceRule(const AActor* Actor, DWORD TraceFlags)
{
    // A trace that carries both flags is let through as soon as one of the two properties matches.
    if (((TraceFlags & TRACE_LineOfSight) && Actor->bSeeThrough) ||
        ((TraceFlags & TRACE_DamageCheck) && Actor->bShootThrough))
        return 0;
    return -1;
}

// Line drawing in world space.
void IdentityTransform(FRenderInterface* RI)
{
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
}
} // namespace

/*-----------------------------------------------------------------------------
	Interactive objects.
-----------------------------------------------------------------------------*/

void AKvInteractiveObject::Destroy()
{
    // The damage states' own lists and texts go with them.
    m_ActionList.Empty();
    m_MaterialList.Empty();
    m_NameList.Empty();
    m_StateList.Empty();
    // Only the pointers are dropped here; the actors listed are not destroyed.
    m_ActorList.Empty();
    AActor::Destroy();
}

FstDamageState* AKvInteractiveObject::CurrentState()
{
    // The pointer leads into m_StateList itself, so it must not be kept across a change to that
    // list. With 3 states, indices 0 to 2 give a state; -1 and 3 give null.
    return CurrentDamageState >= 0 && CurrentDamageState < m_StateList.Num() ? &m_StateList(CurrentDamageState)
                                                                             : nullptr;
}

UBOOL AKvInteractiveObject::IsAmbienceSource()
{
    // Looks at every state, not just the current one: an object that is silent now may sound after
    // it changes state.
    for (const FstDamageState& State : m_StateList)
        if (State.StateSound)
            return 1;
    return 0;
}

UBOOL AKvInteractiveObject::GetStateAmbience(USound*& Sound, USound*& StopSound)
{
    const FstDamageState* State = CurrentState();
    // On a 0 return both output arguments are left untouched. A state without a sound still
    // returns 1 while AmbienceSound is set, and then hands back a null Sound.
    if (!State || State->StateSound == AmbienceSound)
        return 0;
    Sound = State->StateSound;
    StopSound = State->StateStopSound;
    return 1;
}

UBOOL AKvInteractiveObject::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // This trace class is decided by the object's own bit alone, ahead of the see-through and
    // shoot-through rules.
    if (TraceFlags & TRACE_AllHits)
        return m_bHitByTrace2000;
    const INT Shared = SharedTraceRule(this, TraceFlags);
    if (Shared >= 0)
        return Shared;
    // Has to precede the movers test, or a trace with both flags would hit an object that pawns
    // pass through.
    if ((TraceFlags & TRACE_ColBox) && bPawnsPassThrough)
        return 0;
    if (TraceFlags & TRACE_Movers)
        return 1;
    return AActor::ShouldTrace(SourceActor, TraceFlags);
}

void AKvInteractiveObject::UpdateTimers(FLOAT DeltaSeconds)
{
    // -1 is a marker and is compared exactly. Any other value counts down: 0.1 less a 0.25 second
    // update gives -0.15 and sends the event, while a result of exactly 0 waits for the next
    // update.
    if (m_fNextAnimationTimer != -1.0f)
    {
        m_fNextAnimationTimer -= DeltaSeconds;
        if (m_fNextAnimationTimer < 0.0f)
            ProcessEvent(FindFunctionChecked(KvENGINE_PlayNextAnimation), nullptr);
    }
    AActor::UpdateTimers(DeltaSeconds);
}

void AKvInteractiveObject::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    if (!bSelected || m_fEditorSphereShown == 0.0f)
        return;
    IdentityTransform(RI);
    FLineBatcher Lines(RI);
    Lines.DrawSphere(Location, EditorSphereColour, m_fEditorSphereRadius, SphereSegments);
}

/*-----------------------------------------------------------------------------
	The rotating door.
-----------------------------------------------------------------------------*/

void AKvIORotatingDoor::Destroy()
{
    // Forgets the attached charges without destroying them.
    m_BreachAttached.Empty();
    AKvIActionObject::Destroy();
}

void AKvIORotatingDoor::PostScriptDestroyed()
{
    SafeDestroyActor(m_DoorActorA);
    SafeDestroyActor(m_DoorActorB);
    AKvIActionObject::PostScriptDestroyed();
}

UBOOL AKvIORotatingDoor::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // Comes before the shared rules, so even a see-through door stops a trace that carries this
    // flag.
    if (TraceFlags & TRACE_NoTriggers)
        return 1;
    const INT Shared = SharedTraceRule(this, TraceFlags);
    if (Shared >= 0)
        return Shared;
    if (TraceFlags & TRACE_Movers)
        return 1;
    // m_bHitByTrace2000 is read further up the class chain, so for a door it counts only when none
    // of the tests above has decided.
    return AKvIActionObject::ShouldTrace(SourceActor, TraceFlags);
}

void AKvIORotatingDoor::CheckForErrors()
{
    if (Region.ZoneNumber == 0)
        GWarn->MapCheck_Add(0, this, "Door is in the univers - No sound will be played");
}

UBOOL AKvIORotatingDoor::WillOpenOnTouch(APawn* Pawn)
{
    // The yaws are compared exactly, so a shut door that is off its shut yaw by a single unit
    // already counts as ajar.
    return Pawn && !Pawn->bIsPlayer && m_bIsDoorClosed && Rotation.Yaw != m_iYawInit;
}

UBOOL AKvIORotatingDoor::DoorOpenTowards(FVector Point)
{
    const FVector X = Rotation.Vector();
    // With the hinge at the origin and yaw 0, X is (1,0,0), the centre (-64,0,0) and the normal
    // (0,-1,0). For Point (-64,100,0), D becomes (0,-1,0) and the product is 1: the point lies on
    // the side away from the normal, so the panel swings toward it only if m_bOpenTowardNormal is
    // clear.
    m_vDoorCentre = Location - X * HalfPanel;
    m_vDoorNormal = FVector(X.Y, -X.X, 0.0f);
    FVector D = m_vDoorCentre - Point;
    const FLOAT Length = D.Size();
    // Scaling does not change the sign tested below; the guard avoids a division by zero when
    // Point is at the panel's centre.
    if (Length >= 1e-07f)
        D = D / Length;
    return (D | m_vDoorNormal) > 0.0f ? !m_bOpenTowardNormal : m_bOpenTowardNormal;
}

void AKvIORotatingDoor::SetDoorState(UBOOL bClosed)
{
    // Stored before the early returns, so the door's own flag is right even when the path network
    // is left alone.
    m_bIsDoorClosed = bClosed ? 1 : 0;
    if (m_bNoPassage || !m_DoorActorA || !m_DoorActorB)
        return;
    // Without a Game object the game type cannot be checked, and the state is applied.
    if (Level && Level->Game && !IsAvailableInGameType(Level->Game->GameType))
        return;
    INT Cost = 0;
    // An open door costs 0 even if its locked bit is set. A shut one costs LockedDoorCost when
    // locked, otherwise the node class's default BaseCost.
    if (bClosed)
        Cost = m_bIsDoorLocked ? LockedDoorCost : ((AKvDoor*)AKvDoor::StaticClass()->GetDefaultObject())->BaseCost;
    m_DoorActorA->BaseCost = Cost;
    m_DoorActorB->BaseCost = Cost;
    // The two flags only hold back the blocked mark: the cost above still applies, and opening the
    // door clears the mark whatever they say.
    const UBOOL bMark = bClosed && !m_bDoorPathFlagOff1 && !m_bDoorPathFlagOff2;
    MarkDoorLink(m_DoorActorA, m_DoorActorB, bMark);
    MarkDoorLink(m_DoorActorB, m_DoorActorA, bMark);
}

FVector AKvIORotatingDoor::GetAudioLocation()
{
    return bDeleteMe ? Location : Location - 128.0f * (GMath.IdentityCoords / Rotation).XAxis;
}

FRotator AKvIORotatingDoor::OpenRotation() const
{
    // Multiplying before dividing keeps the precision: 90 degrees gives 5898150 / 360 = 16383.
    // From yaw 0 the open yaw is then -16385 with m_bOpenTowardNormal set, which points along the
    // normal DoorOpenTowards computes. The result starts from the current Rotation, so it is the
    // open direction only while the door stands at its shut yaw.
    const INT Swing = m_iMaxOpening * 65535 / 360;
    return FRotator(Rotation.Pitch, Rotation.Yaw - 32768 + (m_bOpenTowardNormal ? Swing : -Swing), Rotation.Roll);
}

void AKvIORotatingDoor::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AKvIActionObject::RenderEditorInfo(SceneNode, RI, FDA);
    if (!bSelected || m_bNoPassage)
        return;
    IdentityTransform(RI);
    FLineBatcher Lines(RI);
    Lines.DrawLine(Location, Location + OpenRotation().Vector() * PanelLength, SwingColour);
}

void AKvIORotatingDoor::execWillOpenOnTouch(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AKvPawn, Pawn);
    P_FINISH;
    *(DWORD*)Result = WillOpenOnTouch(Pawn);
}

void AKvIORotatingDoor::execSetDoorState(FFrame& Stack, void*)
{
    // Left out, the argument defaults to the current state, which applies cost and links again,
    // for instance after the locked bit has changed.
    P_GET_UBOOL_OPTX(bClosed, m_bIsDoorClosed);
    P_FINISH;
    SetDoorState(bClosed);
}

void AKvIORotatingDoor::execAddBreach(FFrame& Stack, void*)
{
    P_GET_OBJECT(AKvAbstractBullet, Charge);
    P_FINISH;
    // There is no check for duplicates: a charge added twice is listed twice.
    m_BreachAttached.AddItem(Charge);
}

void AKvIORotatingDoor::execRemoveBreach(FFrame& Stack, void*)
{
    P_GET_OBJECT(AKvAbstractBullet, Charge);
    P_FINISH;
    m_BreachAttached.RemoveItem(Charge);
}

void AKvIORotatingDoor::execSetDoorTexturePenetration(FFrame& Stack, void*)
{
    P_FINISH;
    if (!StaticMesh)
        return;
    // This writes to the material objects themselves, so anything else that uses the same
    // materials gets the new resistance too.
    for (FStaticMeshMaterial& Slot : StaticMesh->Materials)
        if (Slot.Material)
            Slot.Material->m_iPenetrationResistance = DoorPenetrationResistance;
}

/*-----------------------------------------------------------------------------
	Door nodes.
-----------------------------------------------------------------------------*/

void AKvDoor::addReachSpecs(APawn* Scout, INT bOnlyChanged)
{
    // Returns before the ordinary links as well, so a node without a door, or with a door that is
    // no passage, adds no links here at all.
    if (!m_RotatingDoor || m_RotatingDoor->m_bNoPassage)
        return;
    if (m_CorrespondingDoor)
    {
        // The link is filled in by hand, without trying the route with Scout. It runs one way; the
        // way back exists only if the other node adds its own.
        UReachSpec* Spec =
            ConstructObject<UReachSpec>(UReachSpec::StaticClass(), XLevel ? XLevel->GetOuter() : GetOuter(), NAME_None, 4);
        Spec->Init();
        Spec->CollisionRadius = DoorLinkRadius;
        Spec->CollisionHeight = DoorLinkHeight;
        Spec->ReachFlags = DoorLinkFlags;
        Spec->Start = this;
        Spec->End = m_CorrespondingDoor;
        Spec->Distance = appTrunc((Location - m_CorrespondingDoor->Location).Size());
        ReachSpecs.AddItem(Spec);
    }
    ANavigationPoint::addReachSpecs(Scout, bOnlyChanged);
}

INT AKvDoor::PrunePaths()
{
    // The link to the door's other node is never redundant.
    const INT Pruned = MarkRedundantPaths(m_CorrespondingDoor);
    CleanUpPruned();
    return Pruned;
}

void AKvDoor::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    ANavigationPoint::RenderEditorInfo(SceneNode, RI, FDA);
    AKvIORotatingDoor* Door = m_RotatingDoor;
    if (!bSelected || !Door || Door->m_bNoPassage)
        return;
    IdentityTransform(RI);
    FLineBatcher Lines(RI);
    Lines.DrawLine(Door->Location, Door->Location + Door->OpenRotation().Vector() * PanelLength, SwingColour);
    // The panel's direction from the hinge, and into the room across it.
    const FVector Panel = (Door->Rotation + FRotator(0, 32768, 0)).Vector();
    // Must run before m_vDoorCentre is read below, since this call brings it up to date.
    const UBOOL bTowardUs = Door->DoorOpenTowards(Location);
    FVector Into = Door->m_vDoorCentre - Location;
    Into.Z = 0.0f;
    // A node directly above or below the centre has no horizontal direction left, so the panel's
    // own direction stands in and nothing is divided by zero.
    Into = Into.SizeSquared() > 0.0f ? Into / Into.Size() : Panel;
    // The team waits beside the door, on the side the panel does not sweep.
    const FVector Beside = bTowardUs ? -Panel : Panel;
    // The spots lie 64 units back from the centre on the node's side, and 64 + 48 = 112 and 64 +
    // 96 = 160 units along the panel's line, so 48 and 96 units past the panel's end.
    for (const FLOAT Step : {1.0f, 2.0f})
        Lines.DrawSphere(Door->m_vDoorCentre - Into * 64.0f + Beside * (HalfPanel + 48.0f * Step), TeamSpotColour,
                         TeamSpotRadius, SphereSegments);
    // The positions inside the room, by its layout.
    const FVector Left(-Into.Y, Into.X, 0.0f);
    // Two entries are enough: no layout fills more, and Count keeps the unfilled ones from being
    // drawn.
    FVector Spots[2];
    INT Count = 0;
    switch (m_eRoomLayout)
    {
    case 0: // centre: both sides
        Spots[Count++] = Door->m_vDoorCentre + Into * 192.0f + Left * 128.0f;
        Spots[Count++] = Door->m_vDoorCentre + Into * 192.0f - Left * 128.0f;
        break;
    case 1: // left
        Spots[Count++] = Door->m_vDoorCentre + Into * 192.0f + Left * 128.0f;
        break;
    case 2: // right
        Spots[Count++] = Door->m_vDoorCentre + Into * 192.0f - Left * 128.0f;
        break;
    default:
        break;
    }
    for (INT i = 0; i < Count; i++)
    {
        Lines.DrawLine(Location, Spots[i], TeamSpotColour);
        Lines.DrawDirectionalArrow(Spots[i], (Spots[i] - Location).Rotation(), TeamSpotColour, 1.0f);
    }
}
