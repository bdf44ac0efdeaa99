// Zones and physics volumes, the level info's natives and its zone links.
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnPawn.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FDynamicActor.h"
#include "script/XnNative.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevelPrivate.h"

namespace
{
// Steps shared by every SetZone: the new region from the model and the zone
// events. Answers 0 when the actor is gone (removed by its new zone, or
// destroyed by a handler).
UBOOL UpdateZone(AActor* Actor, UBOOL bTest, UBOOL bForceRefresh, UBOOL bRemovable)
{
    // A forced refresh first puts the actor back in the level's own region, so the comparison
    // below finds a change for an actor standing in a real zone, and the zone events are sent
    // again although it has not moved.
    if (bForceRefresh)
        Actor->Region = FPointRegion(Actor->Level);
    FPointRegion New(Actor->Level);
    if (Actor->XLevel && Actor->XLevel->Model)
        Actor->XLevel->Model->PointRegion(New, Actor->Level, Actor->Location);
    if (New.Zone == Actor->Region.Zone)
    {
        // The new region is kept even when the zone is the same, since its other members may
        // differ, but no event goes out.
        Actor->Region = New;
        return 1;
    }
    // Removal needs both the actor's flag and the zone's, and a step from zone number 0 into a
    // numbered zone. It comes before the events, so neither zone is told of a crossing by an actor
    // that is about to go.
    if (bRemovable && Actor->bRemovedByZone && !bForceRefresh && New.ZoneNumber != 0 &&
        Actor->Region.ZoneNumber == 0 && New.Zone && New.Zone->bRemoveNewcomers)
    {
        Actor->XLevel->DestroyActor(Actor, 0);
        return 0;
    }
    if (!bTest)
    {
        // ActorLeaving and ZoneChange are sent while Region still holds the old zone, so a handler
        // can compare old and new. ActorEntered waits until Region is updated.
        if (Actor->Region.Zone)
            SendEvent(Actor->Region.Zone, Events().ActorLeaving, Actor);
        SendEvent(Actor, Events().ZoneChange, New.Zone);
    }
    Actor->Region = New;
    if (!bTest && New.Zone)
        SendEvent(New.Zone, Events().ActorEntered, Actor);
    // A handler may have destroyed the actor; the 0 makes SetZone stop before it touches the
    // volumes.
    return !Actor->bDeleteMe;
}
} // namespace

/*-----------------------------------------------------------------------------
	Zones and volumes.
-----------------------------------------------------------------------------*/

void AActor::SetZone(UBOOL bTest, UBOOL bForceRefresh)
{
    if (bDeleteMe || !Level || !UpdateZone(this, bTest, bForceRefresh, 1))
        return;
    // A plain actor always gets the default volume; only pawns search.
    APhysicsVolume* Volume = Level->GetDefaultPhysicsVolume();
    if (bTest)
    {
        // A test stores the volume without sending events.
        PhysicsVolume = Volume;
        return;
    }
    if (Volume == PhysicsVolume)
        return;
    // An actor that had no volume yet gets neither the leaving nor the change event, just the
    // entered event below.
    if (PhysicsVolume)
    {
        SendEvent(PhysicsVolume, Events().ActorLeavingVolume, this);
        SendEvent(this, Events().PhysicsVolumeChange, Volume);
    }
    PhysicsVolume = Volume;
    SendEvent(Volume, Events().ActorEnteredVolume, this);
}

// A pawn passes 0 for bRemovable, so a zone that removes newcomers leaves it in place, and it
// looks up the volume at its Location instead of taking the default one.
void APawn::SetZone(UBOOL bTest, UBOOL bForceRefresh)
{
    if (bDeleteMe || !Level || !UpdateZone(this, bTest, bForceRefresh, 0))
        return;
    // The touch list is used in an ordinary update of a colliding pawn. In a test or a forced
    // refresh, and for a pawn that does not collide, the search walks the level's volume list
    // instead.
    APhysicsVolume* Volume = Level->GetPhysicsVolume(Location, this, bCollideActors && !bTest && !bForceRefresh);
    if (Volume == PhysicsVolume)
        return;
    if (!bTest && PhysicsVolume)
    {
        SendEvent(PhysicsVolume, Events().PawnLeavingVolume, this);
        SendEvent(this, Events().PhysicsVolumeChange, Volume);
    }
    PhysicsVolume = Volume;
    if (!bTest)
        SendEvent(Volume, Events().PawnEnteredVolume, this);
}

// A physics volume is its own volume. This override asks the level for none, so spawning the
// default volume does not lead back into GetDefaultPhysicsVolume from here.
void APhysicsVolume::SetZone(UBOOL bTest, UBOOL bForceRefresh)
{
    if (bDeleteMe || !Level || !UpdateZone(this, bTest, bForceRefresh, 0))
        return;
    PhysicsVolume = this;
}

void ALevelInfo::SetZone(UBOOL, UBOOL)
{
    if (!bDeleteMe)
        Region = FPointRegion(this);
}

// Finds the volumes around the actor's Location, records the touch on both sides if the actor
// collides, and leaves PhysicsVolume at the one with the highest priority.
void AActor::SetVolumes(TArray<AActor*>* Volumes)
{
    auto Consider = [this](AVolume* Volume) {
        if (!Volume || !Volume->Encompasses(Location))
            return;
        if (bCollideActors)
        {
            Touching.AddItem(Volume);
            Volume->Touching.AddItem(this);
        }
        APhysicsVolume* Physics = Volume->GetPhysicsVolume();
        // The test is strict, so of two volumes with equal priority the first one met stays: from
        // priority 0, candidates of 5, 5 and 3 leave the first 5.
        if (Physics && (!PhysicsVolume || Physics->Priority > PhysicsVolume->Priority))
            PhysicsVolume = Physics;
    };
    // A given list is taken as the candidates, which spares the walk over the whole actor list.
    if (Volumes)
    {
        for (INT i = 0; i < Volumes->Num(); i++)
            Consider(Cast<AVolume>((*Volumes)(i)));
    }
    else if (XLevel)
    {
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
            if (AActor* Actor = XLevel->Actors(i))
                Consider(Cast<AVolume>(Actor->GetVolume()));
    }
}

// GetDefaultPhysicsVolume keeps the default volume in this object's own PhysicsVolume. The
// inherited search could replace it with a placed volume, so it is turned off here.
void ALevelInfo::SetVolumes(TArray<AActor*>*) {}

APhysicsVolume* ALevelInfo::GetDefaultPhysicsVolume()
{
    // Spawned at the first request and then reused through PhysicsVolume.
    if (!PhysicsVolume)
    {
        AActor* Spawned = XLevel ? XLevel->SpawnActor(ADefaultPhysicsVolume::StaticClass()) : nullptr;
        APhysicsVolume* Volume = Cast<APhysicsVolume>(Spawned);
        // Every caller relies on getting a volume.
        if (!Volume)
            appErrorf("%s: cannot spawn the default physics volume", GetFullName());
        PhysicsVolume = Volume;
        // The searches replace a volume just for a strictly higher priority, so this very low
        // value lets practically any placed volume win over the default.
        Volume->Priority = -1000000;
        Volume->bNoDelete = 1;
    }
    return PhysicsVolume;
}

APhysicsVolume* ALevelInfo::GetPhysicsVolume(FVector Point, AActor* Actor, UBOOL bUseTouch)
{
    APhysicsVolume* Best = GetDefaultPhysicsVolume();
    // The actor's present volume is the starting point while it still holds the point, so another
    // volume of equal priority does not take over.
    if (Actor && Actor->PhysicsVolume && Actor->PhysicsVolume->Encompasses(Point))
        Best = Actor->PhysicsVolume;
    if (bUseTouch && Actor)
    {
        for (INT i = 0; i < Actor->Touching.Num(); i++)
        {
            APhysicsVolume* Volume = Cast<APhysicsVolume>(Actor->Touching(i));
            // The cheap priority comparison comes first, so Encompasses runs just for volumes that
            // could win.
            if (Volume && Volume->Priority > Best->Priority && Volume->Encompasses(Point))
                Best = Volume;
        }
        return Best;
    }
    // Built once: volumes spawned later are found only by touch.
    if (!bPhysicsVolumeListBuilt && XLevel)
    {
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
            if (APhysicsVolume* Volume = Cast<APhysicsVolume>(XLevel->Actors(i)))
            {
                // Each volume is put at the head, so the list runs against the order of the actor
                // list. With volumes P and then Q of equal priority, the search meets Q first and
                // keeps it.
                Volume->NextPhysicsVolume = PhysicsVolumeList;
                PhysicsVolumeList = Volume;
            }
        bPhysicsVolumeListBuilt = 1;
    }
    for (APhysicsVolume* Volume = PhysicsVolumeList; Volume; Volume = Volume->NextPhysicsVolume)
        if (Volume->Priority > Best->Priority && Volume->Encompasses(Point))
            Best = Volume;
    return Best;
}

void ALevelInfo::PostLoad()
{
    // A savegame keeps the vision flags it was stored with; other loads start with both players'
    // modes off.
    if (!GIsSavegame)
    {
        bNightVisionPlayer0 = bNightVisionPlayer1 = 0;
        bHeatVisionPlayer0 = bHeatVisionPlayer1 = 0;
    }
    AActor::PostLoad();
}

/*-----------------------------------------------------------------------------
	The level info's natives.
-----------------------------------------------------------------------------*/

void ALevelInfo::ResetLevelInNative()
{
    ResetPending = 0;
    g_bInitialFadeFromBlack = 1;
    UEngine* Engine = XLevel ? XLevel->Engine : nullptr;
    UViewport* First = Engine && Engine->Client && Engine->Client->Viewports.Num() ? Engine->Client->Viewports(0)
                                                                                   : nullptr;
    if (First && First->Actor && First->Input)
        First->Input->ResetInput();
    if (XLevel)
    {
        // Both render lists may point at actors from before the reset, so one is emptied and the
        // sky list is built again from the present actors.
        XLevel->RenderActors.Empty();
        XLevel->BuildSkyZoneActors();
    }
    GCoronaRender.Reset();
    if (First)
        First->bLevelReset = 1;
}

void ALevelInfo::execResetLevelInNative(FFrame& Stack, void*)
{
    P_FINISH;
    ResetLevelInNative();
}

void ALevelInfo::execGetCampaignNameFromParam(FFrame& Stack, void*)
{
    FString NameValue;
    // Cleared so that a non-null address after the step means the script passed a variable.
    // Otherwise the name goes into the local and is dropped.
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &NameValue);
    FString* Name = GPropAddr ? (FString*)GPropAddr : &NameValue;
    // Later steps may overwrite these globals, so the owner and property are saved before
    // P_FINISH.
    UObject* const Owner = GPropObject;
    UProperty* const Property = GProperty;
    P_FINISH;
    UEngine* Engine = XLevel ? XLevel->Engine : nullptr;
    if (Owner)
        Owner->NetDirty(Property);
    *Name = Engine ? *Engine->CampaignParam : "";
}

// Collects what is drawn with the sky: static meshes, emitters and renderable actors whose zone
// number equals that of the first sky zone found. The list is cleared first, so a level without a
// sky zone ends with an empty one.
void ULevel::BuildSkyZoneActors()
{
    SkyZoneActors.Empty();
    ASkyZoneInfo* Sky = nullptr;
    for (INT i = 0; i < Actors.Num() && !Sky; i++)
        Sky = Cast<ASkyZoneInfo>(Actors(i));
    if (!Sky)
        return;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor || Actor->Region.ZoneNumber != Sky->Region.ZoneNumber)
            continue;
        if (!Actor->IsA(AStaticMeshActor::StaticClass()) && !IsOfClassNamed(Actor, "Emitter") &&
            !Actor->bRenderable)
            continue;
        // Actors that need sorting go to the end and the others to the front, so the unsorted ones
        // come first. X plain, Y sorted, Z plain gives Z, X, Y.
        if (RequiresSorting(Actor))
            SkyZoneActors.AddItem(Actor);
        else
            SkyZoneActors.InsertItem(Actor, 0);
    }
}

// Bit j of LinkedZones[i] links zone i to zone j, and this adds the reverse link. If entry 2 has
// bit 5 set, entry 5 gets bit 2, that is 4. Bits added during the loop mirror links that exist
// already, so working in place creates no indirect links.
void ALevelInfo::MakeZoneLinksMutual()
{
    for (INT i = 0; i < 64; i++)
        for (INT j = 0; j < 64; j++)
            if ((LinkedZones[i] >> j) & 1)
                LinkedZones[j] |= (QWORD)1 << i;
}

// Reads one direction of the link, so the answer is the same both ways just when the masks are
// mutual, as MakeZoneLinksMutual leaves them.
UBOOL ALevelInfo::IsSoundAudibleFromZone(INT ZoneA, INT ZoneB) const
{
    // Tested before the range, so equal numbers answer 1 even outside 0 to 63.
    if (ZoneA == ZoneB)
        return 1;
    // The masks hold zones 0 to 63.
    if (ZoneA < 0 || ZoneA >= 64 || ZoneB < 0 || ZoneB >= 64)
        return 0;
    return (LinkedZones[ZoneA] >> ZoneB) & 1;
}

void ALevelInfo::execIsSoundAudibleFromZone(FFrame& Stack, void* Result)
{
    P_GET_INT(ZoneA);
    P_GET_INT(ZoneB);
    P_FINISH;
    *(UBOOL*)Result = IsSoundAudibleFromZone(ZoneA, ZoneB);
}

void ALevelInfo::execSetBankSound(FFrame& Stack, void*)
{
    P_GET_BYTE(State);
    P_FINISH;
    if (UAudioSubsystem* Audio = LevelAudio(XLevel))
        Audio->SetBankInfo(State);
}

void ALevelInfo::execFinalizeLoading(FFrame& Stack, void*)
{
    P_FINISH;
    if (UAudioSubsystem* Audio = LevelAudio(XLevel))
        Audio->CleanUp();
}
