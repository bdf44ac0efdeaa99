/*
 * Puts the engine package's classes on record and gives the shorter bodies of several: the level
 * info's construction, a pawn's collision box, the AI's action and cover spots, brushes and the
 * level summary. The collision box works through its base: EnableCollision attaches it to its
 * owner, and BasePawn then finds the pawn that answers blocking, trace and action queries for it.
 * Action spots drop a dead holder when asked whether they are free, and cover spots mend their
 * group when one is destroyed. The spots draw their own editor overlays, while the ladder volume's
 * arrow goes through GActorEditorDraw.
 */
#include "world/XnEngineClasses.h"

#include "core/XnLocalize.h"
#include "core/XnStandIns.h"
#include "engine/UKvMissionDescription.h"
#include "engine/XnGame.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnAnimNotify.h"
#include "sound/XnSound.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/KConstraint.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/scene/FSpriteVertexStream.h"
#include "render/util/FLineBatcher.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnInput.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "world/OffEngDummy.h"
#include "world/XnController.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"
#include "physics/XnPrim.h"
#include "world/XnEditorDraw.h"
#include "world/XnPlayer.h"
#include "script/XnNative.h"

// IMPLEMENT_CLASS supplies what a class's StaticClass() hands out. The calls in
// RegisterEngineClasses are what bring the records into being ahead of first use, so a new class
// wants thought in both places.
IMPLEMENT_CLASS(ABrush)
IMPLEMENT_CLASS(AVolume)
IMPLEMENT_CLASS(ABlockingVolume)
IMPLEMENT_CLASS(APhysicsVolume)
IMPLEMENT_CLASS(ADefaultPhysicsVolume)
IMPLEMENT_CLASS(ALadderVolume)
IMPLEMENT_CLASS(AAntiPortalActor)
IMPLEMENT_CLASS(AHUD)
IMPLEMENT_CLASS(AKeypoint)
IMPLEMENT_CLASS(AAIScript)
IMPLEMENT_CLASS(AClipMarker)
IMPLEMENT_CLASS(APolyMarker)
IMPLEMENT_CLASS(ALight)
IMPLEMENT_CLASS(AKvGlowLight)
IMPLEMENT_CLASS(ANote)
IMPLEMENT_CLASS(ATriggers)
IMPLEMENT_CLASS(ALineOfSightTrigger)
IMPLEMENT_CLASS(ATrigger)
IMPLEMENT_CLASS(AKvAbstractCircumstantialActionQuery)
IMPLEMENT_CLASS(AKvAbstractSoundReplicationInfo)
IMPLEMENT_CLASS(AKvActionSpot)
IMPLEMENT_CLASS(AKvColBox)
IMPLEMENT_CLASS(AKvEngineFirstPersonWeapon)
IMPLEMENT_CLASS(AKvEngineWeapon)
IMPLEMENT_CLASS(AKvFootStep)
IMPLEMENT_CLASS(AKvTalvernCoverSpot)
IMPLEMENT_CLASS(AInfo)
IMPLEMENT_CLASS(AGameInfo)
IMPLEMENT_CLASS(AInternetInfo)
IMPLEMENT_CLASS(AMapList)
IMPLEMENT_CLASS(AKvMapList)
IMPLEMENT_CLASS(AMutator)
IMPLEMENT_CLASS(APotentialClimbWatcher)
IMPLEMENT_CLASS(AReplicationInfo)
IMPLEMENT_CLASS(AGameReplicationInfo)
IMPLEMENT_CLASS(APlayerReplicationInfo)
IMPLEMENT_CLASS(ASavedMove)
IMPLEMENT_CLASS(AZoneInfo)
IMPLEMENT_CLASS(ALevelInfo)
IMPLEMENT_CLASS(ASkyZoneInfo)
IMPLEMENT_CLASS(AWarpZoneInfo)
IMPLEMENT_CLASS(ANavigationPoint)
IMPLEMENT_CLASS(ADoor)
IMPLEMENT_CLASS(APathNode)
IMPLEMENT_CLASS(ASmallNavigationPoint)
IMPLEMENT_CLASS(AAIMarker)
IMPLEMENT_CLASS(ALadder)
IMPLEMENT_CLASS(AAutoLadder)
IMPLEMENT_CLASS(APlayerStart)
IMPLEMENT_CLASS(AWarpZoneMarker)
IMPLEMENT_CLASS(UReachSpec)
IMPLEMENT_CLASS(ULevelSummary)
IMPLEMENT_CLASS(UEModifier)
IMPLEMENT_CLASS(UKvAbstractTerroristMgr)
IMPLEMENT_CLASS(UKvMissionObjectiveBase)
IMPLEMENT_CLASS(UPlayerInput)
IMPLEMENT_CLASS(UCheatManager)

/*-----------------------------------------------------------------------------
	The class list.
-----------------------------------------------------------------------------*/

void RegisterEngineClasses()
{
    // Each call creates and links a record only when it does not exist yet.
    AActor::StaticClass();
    // These calls are made for their side effect and the returned class is dropped. Calling the
    // function twice does no harm, since an existing record is left as it is.
    AAntiPortalActor::StaticClass();
    ABrush::StaticClass();
    AVolume::StaticClass();
    ABlockingVolume::StaticClass();
    APhysicsVolume::StaticClass();
    ADefaultPhysicsVolume::StaticClass();
    ALadderVolume::StaticClass();
    AController::StaticClass();
    AAIController::StaticClass();
    APlayerController::StaticClass();
    ACamera::StaticClass();
    AHUD::StaticClass();
    AInfo::StaticClass();
    AGameInfo::StaticClass();
    AInternetInfo::StaticClass();
    AMapList::StaticClass();
    AKvMapList::StaticClass();
    AMutator::StaticClass();
    APotentialClimbWatcher::StaticClass();
    AReplicationInfo::StaticClass();
    AGameReplicationInfo::StaticClass();
    APlayerReplicationInfo::StaticClass();
    ASavedMove::StaticClass();
    AZoneInfo::StaticClass();
    ALevelInfo::StaticClass();
    ASkyZoneInfo::StaticClass();
    AWarpZoneInfo::StaticClass();
    AKeypoint::StaticClass();
    AAIScript::StaticClass();
    AClipMarker::StaticClass();
    APolyMarker::StaticClass();
    ALight::StaticClass();
    AKvGlowLight::StaticClass();
    ANavigationPoint::StaticClass();
    ADoor::StaticClass();
    APathNode::StaticClass();
    ASmallNavigationPoint::StaticClass();
    AAIMarker::StaticClass();
    ALadder::StaticClass();
    AAutoLadder::StaticClass();
    APlayerStart::StaticClass();
    AWarpZoneMarker::StaticClass();
    ANote::StaticClass();
    ATriggers::StaticClass();
    ALineOfSightTrigger::StaticClass();
    ATrigger::StaticClass();
    AKvAbstractCircumstantialActionQuery::StaticClass();
    AKvActionSpot::StaticClass();
    AKvColBox::StaticClass();
    AKvEngineFirstPersonWeapon::StaticClass();
    AKvEngineWeapon::StaticClass();
    AKvFootStep::StaticClass();
    AKvTalvernCoverSpot::StaticClass();
    APawn::StaticClass();
    AKvAbstractHostageMgr::StaticClass();
    UHeatShimmerPrimitive::StaticClass();
    ULightBeamPrimitive::StaticClass();
    AKvHeatShimmer::StaticClass();
    AKvLightBeam::StaticClass();
    AScout::StaticClass();
    UReachSpec::StaticClass();
    ULevelSummary::StaticClass();
    UEModifier::StaticClass();
    UKMeshProps::StaticClass();
    UKarmaParams::StaticClass();
    UKarmaParamsRBFull::StaticClass();
    UKarmaParamsSkel::StaticClass();
    AKActor::StaticClass();
    AKConstraint::StaticClass();
    AKBSJoint::StaticClass();
    AKHinge::StaticClass();
    AKConeLimit::StaticClass();
    UKvAbstractTerroristMgr::StaticClass();
    UKvMissionObjectiveBase::StaticClass();
    ULevelBase::StaticClass();
    ULevel::StaticClass();
    UPlayer::StaticClass();
    UPlayerInput::StaticClass();
    UCheatManager::StaticClass();
    UInteractions::StaticClass();
    UInteraction::StaticClass();
    UConsole::StaticClass();
    UInteractionMaster::StaticClass();
    UParticleEmitter::StaticClass();
    USpriteEmitter::StaticClass();
    USparkEmitter::StaticClass();
    UMeshEmitter::StaticClass();
    UBeamEmitter::StaticClass();
    AEmitter::StaticClass();
    // The material classes keep a list of their own, run here as one step of this one.
    RegisterMaterialClasses();
    UInput::StaticClass();
    UKvMissionDescription::StaticClass();
    UGameEngine::StaticClass();
    AInternetLink::StaticClass();
    AUdpLink::StaticClass();
    ATcpLink::StaticClass();
    AUdpBeacon::StaticClass();
    AXBOXServerBeacon::StaticClass();
    AXBOXClientBeaconReceiver::StaticClass();
    UStaticMesh::StaticClass();
    UStaticMeshInstance::StaticClass();
    AStaticMeshActor::StaticClass();
    ACollisionMeshActor::StaticClass();
    UTerrainSector::StaticClass();
    UTerrainPrimitive::StaticClass();
    ATerrainInfo::StaticClass();
    UEOceanPrimitive::StaticClass();
    AEOceanInfo::StaticClass();
    AMover::StaticClass();
    AProjector::StaticClass();
    AKvLightProjector::StaticClass();
    UProjectorPrimitive::StaticClass();
    UModel::StaticClass();
    UPolys::StaticClass();
    UConvexVolume::StaticClass();
    USkeletalMesh::StaticClass();
    USkeletalMeshInstance::StaticClass();
    UKvAnimInfo::StaticClass();
    UMeshAnimation::StaticClass();
    UAnimation::StaticClass();
    UAnimNotify_Script::StaticClass();
    UAnimNotify_Scripted::StaticClass();
    UAnimNotify_Sound::StaticClass();
    UAnimNotify_DestroyEffect::StaticClass();
    UAnimNotify_Effect::StaticClass();
    USound::StaticClass();
}

/*-----------------------------------------------------------------------------
	Construction.
-----------------------------------------------------------------------------*/

void ALevelInfo::InternalConstructor(void* X)
{
    // A null address means there is nothing to construct, so the call does nothing.
    if (!X)
        return;
    ALevelInfo::StaticClass();
    // Construction in place: the cast to EInternal* picks the object system's placement new, which
    // runs the constructor on the memory at X and allocates nothing.
    new ((EInternal*)X) ALevelInfo;
}

// Only the 15 records' three texts each are emptied, 45 in all. The level info's other
// FStringNoInit members keep what the object system filled in before the constructor ran.
ALevelInfo::ALevelInfo()
{
    // The records' texts start empty; whatever the defaults held is freed.
    for (FGameTypeInfo& Info : GameTypeInfos)
        for (FStringNoInit& Text : Info.Texts)
            Text.Empty();
}

/*-----------------------------------------------------------------------------
	Virtual defaults.
-----------------------------------------------------------------------------*/

INT APathNode::MemFootprint()
{
    // Counts the list's allocated slots, not the used ones: a list with room for 8 paths holding 3
    // adds 32 bytes with 4-byte pointers. The UReachSpec objects themselves are not included.
    return (INT)sizeof(APathNode) + ReachSpecs.Capacity * (INT)sizeof(UReachSpec*);
}

// A zone tidies up after an edit as any actor does.
void AZoneInfo::PostEditChange()
{
    AActor::PostEditChange();
}

/*-----------------------------------------------------------------------------
	Operations whose bodies come with the zone, navigation, editor, pawn and
	game code.
-----------------------------------------------------------------------------*/

void AVolume::SetVolumes(TArray<AActor*>*) {}
// The volume code hooks up its associated actor here; until it lands
// nothing is associated.
void AVolume::PostBeginPlay() {}
void ALadderVolume::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    // The common overlay comes first, so the arrow is added after it. The hook may be unset, in
    // which case only the common part is drawn.
    APhysicsVolume::RenderEditorInfo(SceneNode, RI, FDA);
    if (GActorEditorDraw.LadderArrow)
        GActorEditorDraw.LadderArrow(this, SceneNode, RI, FDA);
}
void AKvAbstractSoundReplicationInfo::Destroy() { AActor::Destroy(); }
// Goes by Owner where BasePawn goes by Base. Switching the box off clears its base but not its
// owner, so this still finds the pawn of a box that is off.
AActor* AKvColBox::GetPawnOrColBoxOwner() const { return Owner ? Owner->GetPlayerPawn() : nullptr; }
APawn* AKvColBox::BasePawn() const
{
    // Null while the box is not based on anything, which is its state after EnableCollision has
    // switched it off. Callers have to allow for that.
    return Base ? Base->GetPlayerPawn() : nullptr;
}
// The box answers in its pawn's name while it is enabled and based.
UBOOL AKvColBox::IsBlockedBy(const AActor* Other) const
{
    APawn* Pawn = BasePawn();
    return Pawn && m_bColBoxEnabled && Pawn->IsBlockedBy(Other);
}
// The box is passed over when it has no pawn, is off, or is the source's own ColBox; without that
// last test a pawn's traces could be stopped by the box it carries. Otherwise the pawn decides,
// with the same source and flags.
UBOOL AKvColBox::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    APawn* Pawn = BasePawn();
    if (!Pawn || !m_bColBoxEnabled || (SourceActor && SourceActor->ColBox == this))
        return 0;
    return Pawn->ShouldTrace(SourceActor, TraceFlags);
}
// Taking the base away means switching the box off, so a null base goes to EnableCollision, which
// detaches the box and clears its flags and collision together. Any other base is set as for a
// plain actor, without enabling anything.
void AKvColBox::SetBase(AActor* NewBase, FVector NewFloor, INT bNotifyActor)
{
    if (!NewBase)
        EnableCollision(0, 0, 0);
    else
        AActor::SetBase(NewBase, NewFloor, bNotifyActor);
}
void AKvColBox::EnableCollision(UBOOL bEnable, UBOOL bCheckLedges, UBOOL bLimitStepUp)
{
    // The box is placed from its owner's position, facing and radius, so without an owner the call
    // changes nothing.
    if (!Owner)
        return;
    // The flags are one bit wide. Without the comparison a true value such as 2 would store its
    // low bit, 0, and read back as false.
    m_bCheckLedges = bCheckLedges != 0;
    m_bLimitStepUp = bLimitStepUp != 0;
    // Placing and attaching happen only on the change from unbased to based. Enabling a box that
    // already has a base refreshes its flags, range and collision but does not move it.
    if (bEnable && !Base)
    {
        // Two owner radii straight back along the facing: an owner at the origin facing +X with
        // radius 40 puts the box at (-80, 0, 0).
        Location = Owner->Location - Owner->Rotation.Vector() * (2.0f * Owner->CollisionRadius);
        // AActor's version is named outright, here and in the detaching branch. The box's own
        // SetBase turns a null base into EnableCollision(0, 0, 0), so detaching through it would
        // call back into this function without end.
        AActor::SetBase(Owner, FVector(0, 0, 0), 1);
    }
    else if (!bEnable && Base)
        AActor::SetBase(nullptr, FVector(0, 0, 0), 1);
    // The box offers its pawn's action within the pawn's range.
    if (bEnable && Base)
        CircumstantialRange = Base->CircumstantialRange;
    m_bColBoxEnabled = bEnable != 0;
    bCollideWorld = bEnable != 0;
    SetCollision(bEnable, bEnable, bEnable);
    if (!bEnable)
        for (INT i = 0; i < Attached.Num(); i++)
            if (AKvColBox* Box = Cast<AKvColBox>(Attached(i)))
                Box->EnableCollision(0, 0, 0);
}
// How high the box may rise above its pawn: 25, or 50 on terrain.
static FLOAT ColBoxStepLimit(const APawn* Pawn)
{
    // IsA also accepts classes derived from ATerrainInfo. A pawn with no base gets the lower
    // limit.
    return Pawn->Base && Pawn->Base->IsA(ATerrainInfo::StaticClass()) ? 50.0f : 25.0f;
}
// Tests the height the box would have above its pawn after the move. With the box at 110 and the
// pawn at 100, a rise of 12 gives 22 and passes, while 15 gives exactly 25 and fails off terrain.
// A box that is off, unbased or not limiting, or a pawn with StepUpOverride, lets any rise
// through.
UBOOL AKvColBox::CanStepUp(FVector Delta)
{
    APawn* Pawn = BasePawn();
    if (!m_bLimitStepUp || !Pawn || Pawn->StepUpOverride || !m_bColBoxEnabled)
        return 1;
    return Location.Z - Pawn->Location.Z + Delta.Z < ColBoxStepLimit(Pawn);
}
// Answers the room left under the same limit CanStepUp uses. Off terrain, a height of 10 leaves
// 15, and 30 leaves 0, never a negative step; a height of -10 leaves 35, more than the unlimited
// case's 33.
FLOAT AKvColBox::GetMaxStepUp(UBOOL bUseHeight, FLOAT Height)
{
    // A caller that passes its own height gets the limit worked out even when the box is off or
    // does not limit step-ups. Only the test for a pawn and its StepUpOverride still applies then.
    if (!bUseHeight && !(m_bLimitStepUp && m_bColBoxEnabled))
        return 33.0f;
    APawn* Pawn = BasePawn();
    if (!Pawn || Pawn->StepUpOverride)
        return 33.0f;
    const FLOAT H = bUseHeight ? Height : Location.Z - Pawn->Location.Z;
    const FLOAT Limit = ColBoxStepLimit(Pawn);
    return H < Limit ? Limit - H : 0.0f;
}
// Swings the box round its pawn without moving either; NewRotation is only read. An unbased box
// has nothing to turn about and answers its present place.
void AKvColBox::GetDestination(FVector& Dest, FRotator& NewRotation)
{
    APawn* Pawn = BasePawn();
    if (!Pawn)
    {
        Dest = Location;
        return;
    }
    // The box's offset turned with the pawn by the change of rotation: the
    // axes of the turn, with the offset's components along them.
    const FRotator Turn(NewRotation.Pitch - Pawn->Rotation.Pitch, NewRotation.Yaw - Pawn->Rotation.Yaw,
                        NewRotation.Roll - Pawn->Rotation.Roll);
    // With a yaw change of 16384, a quarter of the 65536 units in a full turn, the X axis becomes
    // +Y, so an offset of (-80, 0, 0) turns into (0, -80, 0). With no change the axes stay as they
    // were and Dest is the box's own Location.
    const FCoords C = GMath.IdentityCoords / Turn;
    const FVector V = Location - Pawn->Location - C.Origin;
    Dest = Pawn->Location + C.XAxis * V.X + C.YAxis * V.Y + C.ZAxis * V.Z;
}
void AKvColBox::execEnableCollision(FFrame& Stack, void*)
{
    // The macros read the script call's arguments in sequence, so their order must match the
    // script declaration. P_FINISH then steps past the end of the argument list and has to come
    // before the native work.
    P_GET_UBOOL(bEnable);
    P_GET_UBOOL(bCheckLedges);
    P_GET_UBOOL(bLimitStepUp);
    P_FINISH;
    EnableCollision(bEnable, bCheckLedges, bLimitStepUp);
}
// The box answers for its pawn: the query names the pawn, which answers.
void AKvColBox::KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                            APlayerController* PlayerController)
{
    APawn* Pawn = BasePawn();
    // With no pawn the query is left exactly as the caller passed it.
    if (!Pawn)
        return;
    // The target is filled in before the pawn is asked, so the pawn's own answer has the last
    // word. A null query is passed on as it is.
    if (Query)
        Query->m_aQueryTarget = Pawn;
    Pawn->KvQueryCircumstantialAction(Distance, Query, PlayerController);
}
// More than a test: it clears m_pCurrentUser when the holder is dead. Code that reads the field
// directly can still meet a dead pawn until someone asks here.
UBOOL AKvActionSpot::IsNotInUse()
{
    // A dead holder lets go of the spot.
    if (m_pCurrentUser && !m_pCurrentUser->IsAlive())
        m_pCurrentUser = nullptr;
    return !m_pCurrentUser;
}
void AKvActionSpot::execIsNotInUse(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsNotInUse();
}
// A destroyed spot leaves its group whole: the head's first member heads
// what is left, a member is taken off its head's list.
void AKvTalvernCoverSpot::PostScriptDestroyed()
{
    // With head A and members B and C, destroying A makes B the head with C as its only member,
    // and C then names B as its head. Destroying B instead leaves A as head with C moved into the
    // first slot.
    if (m_bCoverGroupHead)
    {
        AKvTalvernCoverSpot* First = m_CoverGroup[0];
        // Members are taken as packed from slot 0, so an empty first slot means there is no one to
        // hand the group to.
        if (!First)
            return;
        AKvTalvernCoverSpot* Second = m_CoverGroup[1];
        First->m_bCoverGroupHead = 1;
        if (Second)
            Second->m_CoverGroupHead = First;
        First->m_CoverGroup[0] = Second;
        First->m_CoverGroup[1] = nullptr;
    }
    else if (AKvTalvernCoverSpot* Head = m_CoverGroupHead)
    {
        if (Head->m_CoverGroup[0] == this)
        {
            // Moving the second member down keeps the list packed, which the head's case above
            // relies on when it picks its successor.
            Head->m_CoverGroup[0] = Head->m_CoverGroup[1];
            Head->m_CoverGroup[1] = nullptr;
        }
        else if (Head->m_CoverGroup[1] == this)
            Head->m_CoverGroup[1] = nullptr;
    }
}
// The spots' editor overlays, in world space.
namespace
{
void SpotLinesInWorld(FRenderInterface* RI)
{
    // The overlays' points are already world positions. Under a transform left by an earlier draw
    // they would be moved a second time.
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
}
// A line of 75 from the spot at its facing turned by Yaw.
void SpotFacingLine(FLineBatcher& Lines, const AActor* Spot, INT Yaw, FColor Colour)
{
    // Only the yaw is used, so the line stays level even when the spot is pitched or rolled.
    const FRotator Edge(0, Spot->Rotation.Yaw + Yaw, 0);
    Lines.DrawLine(Spot->Location, Spot->Location + Edge.Vector() * 75.0f, Colour);
}
} // namespace
void AKvActionSpot::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor*)
{
    // The icons by kind (looked up at each draw: the editor's view only).
    auto Icon = [](const char* Name) { return FindObject<UTexture>(ANY_PACKAGE, Name); };
    if (m_bInvestigate)
        DrawSprite(this, Location, Icon("Engine.ASInvest"), SceneNode, RI);
    // One icon for the two kinds: a spot that gives both fire and cover shows the fire icon. The
    // investigation icon is independent and may be drawn at the same place as well.
    if (m_eFire)
        DrawSprite(this, Location, Icon("Engine.ASFire"), SceneNode, RI);
    else if (m_eCover)
        DrawSprite(this, Location, Icon("Engine.ASCover"), SceneNode, RI);
    if (!bSelected)
        return;
    SpotLinesInWorld(RI);
    FLineBatcher Lines(RI);
    const FColor Colour(255, 255, 0, 255);
    // The half-extents make a box 80 units square and 170 high, centred on the spot.
    Lines.DrawBox(FBox(Location - FVector(40, 40, 85), Location + FVector(40, 40, 85)), Colour);
    if (m_Anchor)
        Lines.DrawLine(Location, m_Anchor->Location, Colour);
    // The facing window's edges.
    if (m_eCover)
    {
        // 12500 of 65536 units is about 69 degrees to each side of the facing; the firing window's
        // 10000 is about 55. A spot of both kinds shows all four edges.
        SpotFacingLine(Lines, this, 12500, Colour);
        SpotFacingLine(Lines, this, -12500, Colour);
    }
    if (m_eFire)
    {
        SpotFacingLine(Lines, this, 10000, Colour);
        SpotFacingLine(Lines, this, -10000, Colour);
    }
}
void AKvTalvernCoverSpot::RenderEditorInfo(FLevelSceneNode*, FRenderInterface* RI, FDynamicActor*)
{
    if (!bSelected)
        return;
    SpotLinesInWorld(RI);
    FLineBatcher Lines(RI);
    Lines.DrawBox(FBox(Location - FVector(40, 40, 80), Location + FVector(40, 40, 80)), FColor(255, 0, 0, 255));
    // The group: from its head to both members.
    const FColor Blue(0, 0, 255, 255);
    // A member reaches the group through its head, so selecting any spot of a group draws the same
    // lines. A spot with no head shows just its box.
    const AKvTalvernCoverSpot* Head = m_bCoverGroupHead ? this : m_CoverGroupHead;
    if (Head)
        for (const AKvTalvernCoverSpot* Member : Head->m_CoverGroup)
            if (Member)
                Lines.DrawLine(Head->Location, Member->Location, Blue);
}
void AKvTalvernCoverSpot::CheckForErrors()
{
    AActor::CheckForErrors();
    if (m_bCoverGroupHead)
    {
        // The first slot is tested for null because two empty slots are equal too, and a head
        // without members is no error. The chain stops at its first match, so a head gets at most
        // one of these three warnings.
        if (m_CoverGroup[0] && m_CoverGroup[0] == m_CoverGroup[1])
            GWarn->MapCheck_Add(1, this,
                                *FString::Printf("CoverSpot %s has identical references in m_CoverGroup[0] & [1]",
                                                 GetName()));
        else if (m_CoverGroup[0] == this)
            GWarn->MapCheck_Add(1, this, *FString::Printf("CoverSpot %s references itself in CoverGroup[0]", GetName()));
        else if (m_CoverGroup[1] == this)
            GWarn->MapCheck_Add(1, this, *FString::Printf("CoverSpot %s references itself in CoverGroup[1]", GetName()));
    }
    // Checked for heads and members alike, on top of any group warning.
    if (!m_Anchor)
        GWarn->MapCheck_Add(1, this, *FString::Printf("No paths from %s", GetName()));
}

/*-----------------------------------------------------------------------------
	Brushes.
-----------------------------------------------------------------------------*/

void ABrush::PostLoad()
{
    AActor::PostLoad();
}

// PrePivot goes in before the rotation and Location after it, so the brush turns about its pivot
// and its position is not itself turned.
FCoords ABrush::ToLocal() const
{
    FCoords Result = GMath.IdentityCoords;
    Result.Origin -= PrePivot;
    Result /= Rotation;
    Result.Origin += Location;
    return Result;
}

// The actor's own transform first, then the pivot offset that ToLocal took off at its start, put
// back as the last step.
FCoords ABrush::ToWorld() const
{
    FCoords Result = AActor::ToWorld();
    Result.Origin += PrePivot;
    return Result;
}

// A brush without a model falls back on the engine's default primitive. The answer is null when
// there is no level or the level has no engine, so callers must check it.
UPrimitive* ABrush::GetPrimitive() const
{
    if (Brush)
        return Brush;
    return XLevel && XLevel->Engine ? XLevel->Engine->DefaultPrimitive : nullptr;
}

// Copies the placement only: the polygons, flags and colour of this brush stay its own. Other must
// not be null. The model's bound is rebuilt last, once the new values are in place.
void ABrush::CopyPosRotScaleFrom(ABrush* Other)
{
    Location = Other->Location;
    Rotation = Other->Rotation;
    PrePivot = Other->PrePivot;
    PrimaryScale = Other->PrimaryScale;
    SecondaryScale = Other->SecondaryScale;
    if (Brush)
        Brush->BuildBound();
}

// Puts the brush at the origin, unturned, unscaled and without a pivot offset. The model and its
// bound are left untouched.
void ABrush::InitPosRotScale()
{
    PrimaryScale = GMath.IdentityScale;
    SecondaryScale = GMath.IdentityScale;
    Location = FVector(0, 0, 0);
    Rotation = FRotator(0, 0, 0);
    PrePivot = FVector(0, 0, 0);
}

void ABrush::PostEditChange()
{
    AActor::PostEditChange();
    // An edit may have changed the model or the brush's placement, so the bound is worked out
    // afresh. A brush with no model has none to rebuild.
    if (Brush)
        Brush->BuildBound();
}

/*-----------------------------------------------------------------------------
	The level summary.
-----------------------------------------------------------------------------*/

void ULevelSummary::PostLoad()
{
    // The stored title is loaded first and then replaced by a localised one, looked up under the
    // name of the summary's package. The final 1 marks the lookup as optional, so a package
    // without a translation gives an empty text and the stored title stays.
    UObject::PostLoad();
    const char* Package = GetOuter() ? GetOuter()->GetName() : "";
    const char* Localized = Localize("LevelInfo0", "Title", Package, nullptr, 1);
    if (Localized && *Localized)
        Title = Localized;
}
