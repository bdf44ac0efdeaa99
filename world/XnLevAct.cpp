// Zones and physics volumes, the level info's natives, owner, base and
// touch changes, the collision queries and free spots, moving actors and
// encroachment, and spawning and destroying actors.
#include "core/XnMem.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "core/XnParse.h"
#include "core/XnProp.h"
#include "world/XnPlayer.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnPrim.h"
#include "ps2render/XnPS2Present.h"
#include "render/XnSceneHooks.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
// Object flag of every spawned actor; flags that mark a viewport's camera.
enum : DWORD
{
    SPAWNED_FLAGS = 0x00000001,
    VIEW_ACTOR_FLAGS = 0x00300000,
};

// Sends Receiver the script event Name with one object parameter (or none:
// the function then reads zeroes). Probe events follow the receiver's mask.
void SendEvent(UObject* Receiver, FName Name, UObject* Param = nullptr)
{
    struct
    {
        UObject* Param;
    } Parms{Param};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}

// The event names native code sends, made once.
struct FLevelEventNames
{
    FName ZoneChange{"ZoneChange"};
    FName ActorEntered{"ActorEntered"};
    FName ActorLeaving{"ActorLeaving"};
    FName PhysicsVolumeChange{"PhysicsVolumeChange"};
    FName ActorEnteredVolume{"ActorEnteredVolume"};
    FName ActorLeavingVolume{"ActorLeavingVolume"};
    FName PawnEnteredVolume{"PawnEnteredVolume"};
    FName PawnLeavingVolume{"PawnLeavingVolume"};
    FName LostChild{"LostChild"};
    FName GainedChild{"GainedChild"};
    FName UnTouch{"UnTouch"};
    FName Attach{"Attach"};
    FName Detach{"Detach"};
    FName BaseChange{"BaseChange"};
    FName PreBeginPlay{"PreBeginPlay"};
    FName BeginPlay{"BeginPlay"};
    FName PostBeginPlay{"PostBeginPlay"};
    FName SaveAndResetData{"SaveAndResetData"};
    FName PostNetBeginPlay{"PostNetBeginPlay"};
    FName SetInitialState{"SetInitialState"};
    FName EndState{"EndState"};
    FName Destroyed{"Destroyed"};
};
// The names are built when the first event is sent, not during static start-up, and then shared by
// the senders here, which spares a name search for each event.
const FLevelEventNames& Events()
{
    static const FLevelEventNames Names;
    return Names;
}

UAudioSubsystem* LevelAudio(ULevel* Level)
{
    return Level && Level->Engine ? Cast<UAudioSubsystem>(Level->Engine->Audio) : nullptr;
}

// Steps shared by every SetZone: the new region from the model and the zone
// events. Answers 0 when the actor is gone (removed by its new zone, or
// destroyed by a handler).
UBOOL UpdateZone(AActor* Actor, UBOOL bTest, UBOOL bForceRefresh, UBOOL bRemovable)
{
    // A forced refresh first puts the actor back in the level info's region. The comparison below
    // then sees a change whenever the actor stands in a zone with its own zone actor, even if it
    // was there before, and the events are sent again.
    if (bForceRefresh)
        Actor->Region = FPointRegion(Actor->Level);
    FPointRegion New(Actor->Level);
    if (Actor->XLevel && Actor->XLevel->Model)
        Actor->XLevel->Model->PointRegion(New, Actor->Level, Actor->Location);
    if (New.Zone == Actor->Region.Zone)
    {
        Actor->Region = New;
        return 1;
    }
    // An actor marked bRemovedByZone is destroyed when it passes from zone number 0 into a
    // numbered zone that has bRemoveNewcomers set. Forced refreshes are exempt, so the SetZone of
    // a spawn does not trigger it. The caller must stop on the 0 answered here.
    if (bRemovable && Actor->bRemovedByZone && !bForceRefresh && New.ZoneNumber != 0 &&
        Actor->Region.ZoneNumber == 0 && New.Zone && New.Zone->bRemoveNewcomers)
    {
        Actor->XLevel->DestroyActor(Actor, 0);
        return 0;
    }
    // ActorLeaving and ZoneChange are sent while Region still names the old zone, ActorEntered
    // once it names the new one. In a test Region changes without events.
    if (!bTest)
    {
        if (Actor->Region.Zone)
            SendEvent(Actor->Region.Zone, Events().ActorLeaving, Actor);
        SendEvent(Actor, Events().ZoneChange, New.Zone);
    }
    Actor->Region = New;
    if (!bTest && New.Zone)
        SendEvent(New.Zone, Events().ActorEntered, Actor);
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
        PhysicsVolume = Volume;
        return;
    }
    if (Volume == PhysicsVolume)
        return;
    // An actor that had no volume yet gets just ActorEnteredVolume for its first one.
    // PhysicsVolume still holds the old volume while the two events here are sent.
    if (PhysicsVolume)
    {
        SendEvent(PhysicsVolume, Events().ActorLeavingVolume, this);
        SendEvent(this, Events().PhysicsVolumeChange, Volume);
    }
    PhysicsVolume = Volume;
    SendEvent(Volume, Events().ActorEnteredVolume, this);
}

void APawn::SetZone(UBOOL bTest, UBOOL bForceRefresh)
{
    if (bDeleteMe || !Level || !UpdateZone(this, bTest, bForceRefresh, 0))
        return;
    // An ordinary call on a colliding pawn searches its touch list. For a test, a forced refresh
    // or a pawn that does not collide, that list may not match the location, so the level's volume
    // list is searched instead.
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

// A physics volume is its own physics volume. It does not ask the level for the default one, which
// matters while that default is itself being spawned: the question would start another spawn.
void APhysicsVolume::SetZone(UBOOL bTest, UBOOL bForceRefresh)
{
    if (bDeleteMe || !Level || !UpdateZone(this, bTest, bForceRefresh, 0))
        return;
    PhysicsVolume = this;
}

// PhysicsVolume is left alone here, since GetDefaultPhysicsVolume keeps the level's default volume
// in that field of the level info.
void ALevelInfo::SetZone(UBOOL, UBOOL)
{
    if (!bDeleteMe)
        Region = FPointRegion(this);
}

// With a list the volumes in it are considered; with null the level's actors are asked for theirs.
// Touch pairs are entered straight into both lists, without touch events. The volume of highest
// priority becomes the physics volume, and on a tie the one already held stays.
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
        if (Physics && (!PhysicsVolume || Physics->Priority > PhysicsVolume->Priority))
            PhysicsVolume = Physics;
    };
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

void ALevelInfo::SetVolumes(TArray<AActor*>*) {}

APhysicsVolume* ALevelInfo::GetDefaultPhysicsVolume()
{
    if (!PhysicsVolume)
    {
        AActor* Spawned = XLevel ? XLevel->SpawnActor(ADefaultPhysicsVolume::StaticClass()) : nullptr;
        APhysicsVolume* Volume = Cast<APhysicsVolume>(Spawned);
        // Every caller relies on getting a volume.
        if (!Volume)
            appErrorf("%s: cannot spawn the default physics volume", GetFullName());
        PhysicsVolume = Volume;
        // The very low priority lets the map's volumes win against the default. bNoDelete is set
        // after the spawn because SpawnActor refuses a class whose defaults have it; from then on
        // DestroyActor refuses to remove the volume.
        Volume->Priority = -1000000;
        Volume->bNoDelete = 1;
    }
    return PhysicsVolume;
}

APhysicsVolume* ALevelInfo::GetPhysicsVolume(FVector Point, AActor* Actor, UBOOL bUseTouch)
{
    APhysicsVolume* Best = GetDefaultPhysicsVolume();
    // Starting from the actor's present volume while it still contains the point keeps the actor
    // there when a volume of equal priority overlaps, as the tests below ask for a strictly higher
    // one.
    if (Actor && Actor->PhysicsVolume && Actor->PhysicsVolume->Encompasses(Point))
        Best = Actor->PhysicsVolume;
    if (bUseTouch && Actor)
    {
        for (INT i = 0; i < Actor->Touching.Num(); i++)
        {
            APhysicsVolume* Volume = Cast<APhysicsVolume>(Actor->Touching(i));
            if (Volume && Volume->Priority > Best->Priority && Volume->Encompasses(Point))
                Best = Volume;
        }
        return Best;
    }
    // Built once: volumes spawned later are found only by touch.
    if (!bPhysicsVolumeListBuilt && XLevel)
    {
        // Each volume is put at the head of the list, so the search meets them in reverse order of
        // the level's list. DestroyActor takes a dying volume out again.
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
            if (APhysicsVolume* Volume = Cast<APhysicsVolume>(XLevel->Actors(i)))
            {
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
    if (!GIsSavegame)
    {
        bNightVision = 0;
        bHeatVision = 0;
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
    // For an out parameter Step leaves the variable's address in GPropAddr. It is cleared first,
    // so that null afterwards means the script passed no variable; the name then goes to the local
    // and is dropped.
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &NameValue);
    FString* Name = GPropAddr ? (FString*)GPropAddr : &NameValue;
    // Owner and property are saved before P_FINISH, because these globals describe the last
    // variable stepped over and later stepping may change them.
    UObject* const Owner = GPropObject;
    UProperty* const Property = GProperty;
    P_FINISH;
    UEngine* Engine = XLevel ? XLevel->Engine : nullptr;
    if (Owner)
        Owner->NetDirty(Property);
    *Name = Engine ? *Engine->CampaignParam : "";
}

// Lists the actors that share the zone number of the level's first sky zone. Without a sky zone
// the list stays empty.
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
        // come first as a group. The front inserts reverse their order among themselves.
        if (RequiresSorting(Actor))
            SkyZoneActors.AddItem(Actor);
        else
            SkyZoneActors.InsertItem(Actor, 0);
    }
}

// LinkedZones[i] is a mask in which bit j links zone i to zone j. If zone 2 has bit 5, zone 5 gets
// bit 2. Bits added on the way merely mirror existing ones, so links are not chained over a third
// zone. The cast to QWORD keeps shifts above 31 valid.
void ALevelInfo::MakeZoneLinksMutual()
{
    for (INT i = 0; i < 64; i++)
        for (INT j = 0; j < 64; j++)
            if ((LinkedZones[i] >> j) & 1)
                LinkedZones[j] |= (QWORD)1 << i;
}

UBOOL ALevelInfo::IsSoundAudibleFromZone(INT ZoneA, INT ZoneB) const
{
    // Equal zones are answered before the range test, so a zone hears itself even when its number
    // is outside 0 to 63.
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

/*-----------------------------------------------------------------------------
	Owner, base and touching.
-----------------------------------------------------------------------------*/

void AActor::SetOwner(AActor* NewOwner)
{
    // The old owner gets LostChild while Owner still points to it, the new one GainedChild once
    // the field has changed. Setting the same owner again sends both events.
    if (Owner)
        SendEvent(Owner, Events().LostChild, this);
    Owner = NewOwner;
    if (NewOwner)
        SendEvent(NewOwner, Events().GainedChild, this);
    bNetUpdatePending = 1;
}

void AActor::SetBase(AActor* NewBase, FVector, INT bNotifyActor)
{
    // A new base is refused when this actor is on that base's own chain or is the base itself.
    // Otherwise code that follows Base from actor to actor would go round in a loop.
    if (WalkActorChain(NewBase, [](const AActor* A) { return (const AActor*)A->Base; },
                       [this](const AActor* A) { return A == this; }))
        return;
    if (NewBase == Base)
        return;
    AActor* OldBase = Base;
    // World geometry keeps no Attached list unless bAcceptsAttachments is set, so the list and the
    // events are skipped for it. The same test guards the joining side below, which keeps the two
    // in balance.
    if (OldBase && (!OldBase->bWorldGeometry || OldBase->bAcceptsAttachments))
    {
        OldBase->Attached.RemoveItem(this);
        SendEvent(OldBase, Events().Detach, this);
    }
    Base = NewBase;
    // HardRelMatrix is the actor's pose in the base's frame: its world matrix times the inverse of
    // the base's. The inverse undoes the translation first and the rotation second, the reverse of
    // how a pose is built. HardPlace multiplies the matrix by the base's later pose to get the
    // world place back.
    if (NewBase && !NewBase->bWorldGeometry && AttachmentBone == NAME_None && bHardAttach)
        HardRelMatrix = (FRotationMatrix(Rotation) * FTranslationMatrix(Location)) *
                        (FTranslationMatrix(-NewBase->Location) * FInverseRotationMatrix(NewBase->Rotation));
    if (NewBase && (!NewBase->bWorldGeometry || NewBase->bAcceptsAttachments))
    {
        NewBase->Attached.AddItem(this);
        SendEvent(NewBase, Events().Attach, this);
    }
    if (bNotifyActor)
        SendEvent(this, Events().BaseChange);
}

// Ends the touch on both sides; Other must not be null. bNoNotifySelf keeps the event from this
// actor, which DestroyActor uses for an actor being torn down. The other side is told regardless.
void AActor::EndTouch(AActor* Other, UBOOL bNoNotifySelf)
{
    if (!bNoNotifySelf && Touching.ContainsItem(Other))
        SendEvent(this, Events().UnTouch, Other);
    Touching.RemoveItem(Other);
    // Other's list is looked at afresh, since the UnTouch handler above may have ended the pair
    // from that side already.
    if (Other->Touching.ContainsItem(this))
    {
        SendEvent(Other, Events().UnTouch, this);
        Other->Touching.RemoveItem(this);
    }
}

/*-----------------------------------------------------------------------------
	Collision queries.
-----------------------------------------------------------------------------*/

namespace
{
enum { MAX_LINE_HITS = 128 };

int CompareHitRecords(const void* A, const void* B)
{
    return CompareHits((const FCheckResult*)A, (const FCheckResult*)B);
}

// The zone the level's model gives for a point; the level info stands for
// zones without a zone actor (and for everything without a model).
AZoneInfo* ZoneAt(ULevel* Level, FVector Point)
{
    FPointRegion Region(Level->GetLevelInfo());
    if (Level->Model)
        Level->Model->PointRegion(Region, Level->GetLevelInfo(), Point);
    return Region.Zone;
}

// A copy of Hit pushed on Mem in front of List.
FCheckResult* PushHit(FMemStack& Mem, const FCheckResult& Hit, AActor* Actor, FCheckResult* List)
{
    FCheckResult* Copy = new (New<FCheckResult>(Mem, 1, 16)) FCheckResult(Hit);
    Copy->Actor = Actor;
    Copy->Next = List;
    return Copy;
}

// Whether Hit is the source itself or on its chain of owners.
UBOOL IsSourceOrOwner(AActor* SourceActor, const AActor* Hit)
{
    return SourceActor && WalkActorChain(
                              SourceActor, [](const AActor* A) { return (const AActor*)A->Owner; },
                              [Hit](const AActor* A) { return A == Hit; });
}
} // namespace

// Collects hits in three steps: terrain, the level's BSP model, then actors from the collision
// hash. The answer is a list on Mem in the order of CompareHits, or null when nothing was hit. At
// most 128 hits are kept. A null LevelInfo leaves the BSP out even when TRACE_Level is set.
FCheckResult* ULevel::MultiLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent,
                                     ALevelInfo* LevelInfo, DWORD TraceFlags, AActor* SourceActor)
{
    FCheckResult Hits[MAX_LINE_HITS];
    INT Count = 0;
    const FVector FullEnd = End;
    // Scale is the length of the line now being traced as a fraction of the full line. Times found
    // on the shortened line are multiplied by it, so that Time in the results refers to the full
    // line.
    FLOAT Scale = 1.0f;
    // Each later source looks only a little past the nearest hit so far.
    auto Shorten = [&](FCheckResult& Hit, FLOAT Slack) {
        Hit.Time *= Scale;
        const FLOAT Distance = (Hit.Location - Start).Size();
        const FLOAT Reach = Hit.Time * (Distance + Slack) / (Distance + 0.0001f);
        Scale = Reach < 1.0f ? Reach : 1.0f;
        End = Start + (FullEnd - Start) * Scale;
        Count++;
    };

    if ((TraceFlags & TRACE_Level) && (!(TraceFlags & TRACE_Lighting) || (TraceFlags & TRACE_AllHits)))
        for (INT z = 0; z < TerrainZones.Num() && Count < MAX_LINE_HITS; z++)
        {
            AZoneInfo* Zone = TerrainZones(z);
            for (INT t = 0; Zone && t < Zone->Terrains.Num() && Count < MAX_LINE_HITS; t++)
            {
                ATerrainInfo* Terrain = Zone->Terrains(t);
                FCheckResult& Hit = Hits[Count] = FCheckResult(1.0f);
                // LineCheck answers nonzero for a clear line. A hit also has to lie in the zone
                // that lists the terrain. A rejected record is overwritten by the next one, as
                // Count has not moved.
                if (!Terrain || Terrain->LineCheck(Hit, End, Start, Extent, 0) || ZoneAt(this, Hit.Location) != Zone)
                    continue;
                Hit.Actor = Terrain;
                Shorten(Hit, 20.0f);
            }
        }
    const UBOOL bStop = (TraceFlags & TRACE_StopAtFirstHit) != 0;
    if (!(Count && bStop))
    {
        UModel* BspModel = LevelInfo && LevelInfo->XLevel ? LevelInfo->XLevel->Model : nullptr;
        if ((TraceFlags & TRACE_Level) && BspModel && Count < MAX_LINE_HITS)
        {
            FCheckResult& Hit = Hits[Count] = FCheckResult(1.0f);
            if (!BspModel->LineCheck(Hit, nullptr, End, Start, Extent, 0, TraceFlags))
            {
                Hit.Actor = LevelInfo;
                Shorten(Hit, 5.0f);
            }
        }
        if (!(Count && bStop) && (TraceFlags & TRACE_Hash) && Hash)
            for (FCheckResult* Hit = Hash->ActorLineCheck(Mem, End, Start, Extent, TraceFlags,
                                                          TraceFlags & TRACE_NodeFlag, SourceActor);
                 Hit && Count < MAX_LINE_HITS; Hit = Hit->Next)
            {
                // The hash was given the shortened line, so its times are scaled as well. The line
                // is not shortened further, as no source follows.
                Hits[Count] = *Hit;
                Hits[Count++].Time *= Scale;
            }
    }
    if (!Count)
        return nullptr;
    appQsort(Hits, Count, (INT)sizeof(FCheckResult), &CompareHitRecords);
    // After the sort the Next links copied with the records no longer fit, so they are set anew to
    // run through this array. It lies in Mem, unlike the local Hits, and outlives the call.
    FCheckResult* Result = New<FCheckResult>(Mem, Count, 16);
    for (INT i = 0; i < Count; i++)
    {
        new (&Result[i]) FCheckResult(Hits[i]);
        Result[i].Next = i + 1 < Count ? &Result[i + 1] : nullptr;
    }
    return Result;
}

// Answers 1 for a clear line and 0 for a hit, so callers negate it to ask for a hit. The first
// acceptable record of the sorted list is the result.
UBOOL ULevel::SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                              DWORD TraceFlags, FVector Extent)
{
    TraceFlags |= TRACE_SingleResult;
    FMemStackMark Mark(GMem);
    ALevelInfo* Info = GetLevelInfo();
    FCheckResult* List = MultiLineCheck(GMem, End, Start, Extent, (TraceFlags & TRACE_Level) ? Info : nullptr,
                                        TraceFlags, SourceActor);
    const FCheckResult* Accepted = nullptr;
    for (const FCheckResult* Test = List; Test && !Accepted; Test = Test->Next)
    {
        if (IsSourceOrOwner(SourceActor, Test->Actor))
            continue;
        const UBOOL bLevel = Test->Actor == (AActor*)Info;
        if (Test->Item != INDEX_NONE && bLevel && (TraceFlags & TRACE_Lighting) && Model)
        {
            // Fake backdrops let light through unless they say otherwise.
            const DWORD SurfFlags = Model->SurfaceFlagsOfNode(Test->Item);
            if ((SurfFlags & 0x80) && !(SurfFlags & 0x40000))
                continue;
        }
        // Lighting traces that do not ask for all hits are stopped by the level and by actors with
        // bCastsShadows; other traces accept the first record left.
        if ((TraceFlags & TRACE_AllHits) || bLevel || (Test->Actor && Test->Actor->bCastsShadows) ||
            !(TraceFlags & TRACE_Lighting))
            Accepted = Test;
    }
    if (Accepted)
        Hit = *Accepted;
    else
    {
        // On a clear line just Time and Actor are set; the other fields of Hit keep what the
        // caller had in them.
        Hit.Time = 1.0f;
        Hit.Actor = nullptr;
    }
    Mark.Pop();
    return Accepted == nullptr;
}

// Collects overlaps at one place from actors, the BSP model and terrain. Later finds are pushed in
// front, so the list is not sorted by distance. With bSingleResult a BSP or terrain find ends the
// search, but actor overlaps do not: they stay behind the new head.
FCheckResult* ULevel::MultiPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                      ALevelInfo* LevelInfo, UBOOL bActors, UBOOL bOnlyWorldGeometry,
                                      UBOOL bSingleResult, AActor* SourceActor)
{
    DWORD ActorFlags = bOnlyWorldGeometry ? (DWORD)TRACE_World : (DWORD)TRACE_AllColliding;
    if (SourceActor && SourceActor->IsA(APawn::StaticClass()))
        ActorFlags |= TRACE_PawnMove;
    FCheckResult* List = nullptr;
    if (bActors && Hash)
        List = Hash->ActorPointCheck(Mem, Location, Extent, ActorFlags, ExtraNodeFlags, bSingleResult, SourceActor);
    UModel* BspModel = LevelInfo && LevelInfo->XLevel ? LevelInfo->XLevel->Model : nullptr;
    if (BspModel)
    {
        FCheckResult Hit(1.0f);
        if (!BspModel->PointCheck(Hit, nullptr, Location, Extent, 0))
        {
            List = PushHit(Mem, Hit, LevelInfo, List);
            if (bSingleResult)
                return List;
        }
    }
    if (Model)
    {
        ALevelInfo* Info = GetLevelInfo();
        for (FZoneProperties& Slot : Model->Zones)
        {
            // A zone slot without its own zone actor is covered by the level info, whose terrain
            // list is then used. As with lines, an overlap counts when its point lies in that same
            // zone.
            AZoneInfo* Zone = Slot.ZoneActor ? Slot.ZoneActor : Info;
            if (!Zone || !Zone->bTerrainZone)
                continue;
            for (INT t = 0; t < Zone->Terrains.Num(); t++)
            {
                ATerrainInfo* Terrain = Zone->Terrains(t);
                FCheckResult Hit(1.0f);
                if (!Terrain || Terrain->PointCheck(Hit, Location, Extent, 0) || ZoneAt(this, Hit.Location) != Zone)
                    continue;
                List = PushHit(Mem, Hit, Terrain, List);
                if (bSingleResult)
                    return List;
            }
        }
    }
    return List;
}

UBOOL ULevel::EncroachingWorldGeometry(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                       ALevelInfo* LevelInfo, AActor* SourceActor)
{
    // The query takes in actors but is held to world geometry. Hit receives whichever overlap
    // heads the list. The answer is 1 for a blocked place, the opposite sense to SinglePointCheck.
    FMemStackMark Mark(GMem);
    FCheckResult* List = MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, LevelInfo, 1, 1, 1, SourceActor);
    if (List)
        Hit = *List;
    Mark.Pop();
    return List != nullptr;
}

UBOOL ULevel::SinglePointCheck(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                               ALevelInfo* LevelInfo, UBOOL bActors)
{
    return SinglePointCheck(Hit, nullptr, Location, Extent, ExtraNodeFlags, LevelInfo, bActors);
}

// Answers 1 when nothing overlaps and then leaves Hit untouched. Otherwise Hit receives the
// overlap whose location is nearest to the tested one.
UBOOL ULevel::SinglePointCheck(FCheckResult& Hit, AActor* IgnoreActor, FVector Location, FVector Extent,
                               DWORD ExtraNodeFlags, ALevelInfo* LevelInfo, UBOOL bActors)
{
    FMemStackMark Mark(GMem);
    const FCheckResult* Best = nullptr;
    // Every record of IgnoreActor is passed over (none when it is null);
    // the first of equally near overlaps stays.
    for (const FCheckResult* Test =
             MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, LevelInfo, bActors, 0, 0, nullptr);
         Test; Test = Test->Next)
    {
        if (IgnoreActor && Test->Actor == IgnoreActor)
            continue;
        if (!Best || (Test->Location - Location).SizeSquared() < (Best->Location - Location).SizeSquared())
            Best = Test;
    }
    if (Best)
        Hit = *Best;
    Mark.Pop();
    return Best == nullptr;
}

/*-----------------------------------------------------------------------------
	Free spots.
-----------------------------------------------------------------------------*/

namespace
{
UBOOL BlockedAt(ULevel* Level, FVector Location, FVector Extent, AActor* Actor)
{
    FCheckResult Scratch(1.0f);
    return Level->EncroachingWorldGeometry(Scratch, Location, Extent, 0, Level->GetLevelInfo(), Actor);
}
} // namespace

// Looks for a place near Location where a box of Extent fits: first the place itself, then
// CheckSlice's shifts, then sideways probes. After an answer of 0 Location may hold a shifted
// value, so a caller that needs the original keeps its own copy.
UBOOL ULevel::FindSpot(FVector Extent, FVector& Location, UBOOL bSliceOnly, AActor* Actor)
{
    if (!BlockedAt(this, Location, Extent, Actor))
        return 1;
    if (Extent == FVector(0, 0, 0))
        return 0;
    const FVector Start = Location;
    INT bKeepTrying = 0;
    if (CheckSlice(Location, Extent, bKeepTrying, Actor))
        return 1;
    // The sideways search is for a centre that is inside geometry, which CheckSlice reports
    // through bKeepTrying. Location is still the start value then, as CheckSlice returned before
    // changing it.
    if (!bKeepTrying || bSliceOnly)
        return 0;

    const FVector ProbeExtent(Extent.X * 0.5f, Extent.Y * 0.5f, 1.0f);
    INT Free = 0;
    for (INT I = -1; I <= 1 && Free < 2; I += 2)
        for (INT J = -1; J <= 1 && Free < 2; J += 2)
        {
            // For an Extent.X of 40 the probes sit 22 to the side and a free one shifts Location
            // by 24.2. Two free corners on the same side add up to 48.4 that way and cancel out
            // along the other axis, so the box leaves the wall at a right angle.
            const FVector Offset(0.55f * Extent.X * I, 0.55f * Extent.Y * J, 0.0f);
            if (!BlockedAt(this, Start + Offset, ProbeExtent, Actor))
            {
                Free++;
                Location += Offset * 1.1f;
            }
        }
    if (Free == 0)
        return 0;
    if (Free == 1)
        Location = Start;
    if (BlockedAt(this, Location, Extent, Actor))
        return 0;
    // The box now fits but may be farther off than needed. It is swept back to the start and a
    // fifth of the distance beyond, and the place where the sweep is stopped becomes the final
    // one. With nothing in the way it stays where it is.
    FCheckResult Hit(1.0f);
    if (!SingleLineCheck(Hit, nullptr, Start + (Start - Location) * 0.2f, Location, TRACE_World, Extent))
        Location = Hit.Location;
    return 1;
}

// Tries to fit the box by moving it up or down and then along the floor's slope. bKeepTrying is
// set when even a thin slice is blocked at the centre, where vertical shifts cannot help.
UBOOL ULevel::CheckSlice(FVector& Location, FVector Extent, INT& bKeepTrying, AActor* Actor)
{
    const FVector Slice(Extent.X, Extent.Y, 1.0f);
    bKeepTrying = 0;
    if (BlockedAt(this, Location, Slice, Actor))
    {
        bKeepTrying = 1;
        return 0;
    }
    // Sweeps the slice down by twice the half-height, so a Time of 0.5 means a floor about where
    // the box's bottom would be.
    FCheckResult Hit(1.0f);
    const UBOOL bFloor = !SingleLineCheck(Hit, nullptr, Location - FVector(0, 0, 2.0f * Extent.Z), Location,
                                          TRACE_PawnMove | TRACE_World, Slice);
    const FVector Normal = bFloor ? Hit.Normal : FVector(0, 0, 0);
    if (bFloor && Hit.Time <= 0.5f)
    {
        // Puts the centre one half-height plus 1 above the floor. With Extent.Z 50 and a Time of
        // 0.3 the floor is 30 below, the shift is 50 * 0.4 + 1 = 21, and the centre ends 51 above
        // it.
        Location.Z += Extent.Z * (1.0f - 2.0f * Hit.Time) + 1.0f;
        if (!BlockedAt(this, Location, Extent, Actor))
            return 1;
    }
    else
    {
        // The floor is not what blocks the box here, so room is sought lower down: just above the
        // floor if there is one, a half-height down if not. The formula turns negative as Time
        // grows past 0.5; a Time of 0.8 with Extent.Z 50 gives -29.
        if (bFloor)
            Location.Z += Extent.Z * (1.0f - 2.0f * Hit.Time) + 1.0f;
        else
            Location.Z -= Extent.Z;
        if (!BlockedAt(this, Location, Extent, Actor))
        {
            // Having fitted lower down, the box is swept up by a half-height and put where it
            // meets something. If it meets nothing it keeps the lower place.
            FCheckResult Up(1.0f);
            if (!SingleLineCheck(Up, nullptr, Location + FVector(0, 0, Extent.Z), Location,
                                 TRACE_PawnMove | TRACE_World, Extent))
                Location = Up.Location;
            return 1;
        }
    }
    // The last attempt steps sideways by the horizontal part of the floor's normal. A normal of
    // (0.6, 0, 0.8) with Extent.X 40 moves the box 24 in X. Without a floor the normal is zero and
    // the box is not shifted.
    Location += FVector(Normal.X * Extent.X, Normal.Y * Extent.X, 0.0f);
    return !BlockedAt(this, Location, Extent, Actor);
}

/*-----------------------------------------------------------------------------
	Moving actors.
-----------------------------------------------------------------------------*/

namespace
{
enum { MAX_TOUCH_CANDIDATES = 128 };

// Below this every component of a delta counts as none (the float with the
// bits 0x3727C5AC, 0.00001).
const FLOAT NearlyZero = 0.00001f;

UBOOL IsNearlyZero(const FVector& V)
{
    auto Small = [](FLOAT F) { return F < NearlyZero && F > -NearlyZero; };
    return Small(V.X) && Small(V.Y) && Small(V.Z);
}

// Whether Other is Actor or on Actor's chain of bases.
UBOOL IsOnBaseChain(const AActor* Actor, const AActor* Other)
{
    return WalkActorChain(
        Actor, [](const AActor* A) { return (const AActor*)A->Base; }, [Other](const AActor* A) { return A == Other; });
}

// The actors whose moves are under way, innermost last: an attached actor or
// a far-moved rider already in it is not moved again (a stored base loop).
struct FMoveChain
{
    enum { MAX_DEPTH = 64 };
    AActor* Actors[MAX_DEPTH];
    INT Depth = 0;

    UBOOL Contains(const AActor* Actor) const
    {
        for (INT i = 0; i < Depth; i++)
            if (Actors[i] == Actor)
                return 1;
        return 0;
    }
};
FMoveChain GMoveChain;

// Holds an actor in the move chain for the time of its move.
class FMoveChainEntry
{
public:
    // bPushed remembers whether the actor found room among the 64 places. Without it, the
    // destructor of a deeper entry would take out one that belongs to an outer move. As a stack
    // object the entry also covers the moves' early returns.
    explicit FMoveChainEntry(AActor* Actor) : bPushed(GMoveChain.Depth < FMoveChain::MAX_DEPTH)
    {
        if (bPushed)
            GMoveChain.Actors[GMoveChain.Depth++] = Actor;
    }
    ~FMoveChainEntry()
    {
        if (bPushed)
            GMoveChain.Depth--;
    }

private:
    UBOOL bPushed;
};

// The move's trace flags from the moving actor.
DWORD MoveTraceFlags(const AActor* Actor, UBOOL bIgnorePawns, DWORD ActorExtra)
{
    // bIgnorePawns drops pawns from the trace itself, so they are neither bumped nor touched
    // through it. ActorExtra counts just for an actor with bCollideActors.
    DWORD Flags = 0;
    if (Actor->bCollideActors)
        Flags |= TRACE_Volumes | TRACE_Others | (bIgnorePawns ? 0u : (DWORD)TRACE_Pawns) | ActorExtra;
    if (Actor->bCollideWorld)
        Flags |= TRACE_World;
    if (Actor->bTraceNodeFlag)
        Flags |= TRACE_NodeFlag;
    return Flags;
}

FVector ExtentOf(const AActor* Actor)
{
    return FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
}

// Touch candidates of a move: the actors hit before its blocking hit.
struct FTouchCandidates
{
    AActor* Actors[MAX_TOUCH_CANDIDATES];
    INT Num = 0;

    // The walk stops at the first record at or past Time, so it relies on a list sorted nearest
    // first. Candidates past the array's 128 places are dropped and get no BeginTouch from the
    // move.
    void AddBefore(const FCheckResult* List, FLOAT Time)
    {
        for (; List && List->Time < Time && Num < MAX_TOUCH_CANDIDATES; List = List->Next)
            Actors[Num++] = List->Actor;
    }
};

void RemoveFromHash(ULevel* Level, AActor* Actor)
{
    // Used with AddToHash around a change of place: the actor leaves the hash at its old location
    // and enters at the new. Both look at bCollideActors, so that flag has to stay the same in
    // between.
    if (Actor->bCollideActors && Level->Hash)
        Level->Hash->RemoveActor(Actor);
}

void AddToHash(ULevel* Level, AActor* Actor)
{
    if (Actor->bCollideActors && Level->Hash)
        Level->Hash->AddActor(Actor);
}

// Untouches every toucher the actor no longer overlaps; the list is read
// afresh at every index, as EndTouch takes entries out.
void UntouchLeftBehind(AActor* Actor)
{
    for (INT i = 0; i < Actor->Touching.Num() && !Actor->bDeleteMe;)
    {
        AActor* Other = Actor->Touching(i);
        if (Other && !Actor->IsOverlapping(Other, nullptr))
            Actor->EndTouch(Other, 0);
        else
            i++;
    }
}

// The world pose of an attached actor for its base's present pose.
FCoords RelativeWorld(const AActor* Base, const AActor* Attached)
{
    FCoords Place = GMath.IdentityCoords / Attached->RelativeRotation;
    Place.Origin += Attached->RelativeLocation;
    Place *= Base->ToWorld();
    return Place;
}

// A rigidly attached actor's place for its base's present pose.
void HardPlace(const AActor* Base, const AActor* Attached, FVector& Location, FRotator& Rotation)
{
    // The stored relative matrix times the base's present world matrix gives the world matrix. Its
    // fourth row is the location, and its columns supply the axes from which the rotation is read
    // back.
    const FMatrix Place = Attached->HardRelMatrix * (FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location));
    Location = FVector(Place.M[3][0], Place.M[3][1], Place.M[3][2]);
    const FCoords Axes(Location, FVector(Place.M[0][0], Place.M[1][0], Place.M[2][0]),
                       FVector(Place.M[0][1], Place.M[1][1], Place.M[2][1]),
                       FVector(Place.M[0][2], Place.M[1][2], Place.M[2][2]));
    FCoords Turned = GMath.IdentityCoords;
    Turned *= Axes;
    Rotation = Turned.OrthoRotation();
}

// The base's rotation change, the two lowest bits of each component
// cleared first.
FRotator RotationDelta(const FRotator& Old, const FRotator& New)
{
    // Angles are compared in 16 bits, 65536 to a full turn. From 65532 to 4 the part is -65528,
    // which is the same turn as +8.
    auto Part = [](INT NewValue, INT OldValue) {
        return (INT)(((DWORD)NewValue & 0xFFFCu) - ((DWORD)OldValue & 0xFFFCu));
    };
    return FRotator(Part(New.Pitch, Old.Pitch), Part(New.Yaw, Old.Yaw), Part(New.Roll, Old.Roll));
}

UBOOL SendBoolEvent(UObject* Receiver, FName Name, UObject* Param)
{
    struct
    {
        UObject* Param;
        UBOOL ReturnValue;
    } Parms{Param, 0};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
    return Parms.ReturnValue;
}
// Declared ahead because it and MoveActor call each other: moving a base moves its riders, which
// may have riders of their own.
void MoveAttachedAfterMove(ULevel* Level, AActor* Actor, FVector Delta, FRotator OldRotation);

// The sweep of the moving actor's enabled collision box: it may block the
// move (Hit), names the second actor bumped, and adds touch candidates.
void SweepColBox(ULevel* Level, AActor* Actor, const FVector& TestDelta, DWORD Flags, UBOOL bIgnorePawns,
                 UBOOL bIgnoreBases, FCheckResult& Hit, UBOOL& MaybeTouched, AActor*& SecondBumpActor,
                 FTouchCandidates& Candidates)
{
    AKvColBox* Box = Cast<AKvColBox>(Actor->ColBox);
    if (!Box)
        return;
    // The flag is cleared before the return below, so a disabled box does not keep a blocked mark
    // from an earlier move.
    Box->m_bBlockedLastMove = 0;
    if (!Box->m_bColBoxEnabled || !(Actor->bCollideWorld || Actor->bBlockActors || Actor->bBlockPlayers))
        return;
    ALevelInfo* Info = Level->GetLevelInfo();
    auto Sweep = [&](FVector End, FCheckResult& ColHit) {
        FCheckResult* List = Level->MultiLineCheck(GMem, End, Box->Location, ExtentOf(Box),
                                                   Box->bCollideWorld ? Info : nullptr, Flags | TRACE_ColBox, Box);
        MaybeTouched |= Level->MoveActorFirstBlocking(Box, bIgnorePawns, bIgnoreBases, List, ColHit);
        Candidates.AddBefore(List, Hit.Time);
    };
    FCheckResult ColHit(1.0f);
    Sweep(Box->Location + TestDelta, ColHit);
    if (ColHit.Actor)
    {
        Box->m_bBlockedLastMove = 1;
        SecondBumpActor = ColHit.Actor;
    }
    // With a step height of 0 the move is stopped even if the box met nothing, and the Time of 0
    // makes the calling move report failure.
    const FLOAT Step = Box->GetMaxStepUp(0, 0.0f);
    if (Step == 0.0f)
    {
        // No step left: blocked outright.
        Hit.Actor = Info;
        Hit.Time = 0.0f;
        Hit.Normal = FVector(0, 0, 0);
    }
    else if (ColHit.Actor && ColHit.Time < Hit.Time)
    {
        // Stepping up as far as the box may.
        ColHit.Actor = nullptr;
        // ColHit is reset because MoveActorFirstBlocking leaves it alone when nothing blocks; the
        // first sweep's hit would otherwise pass for one of the second.
        ColHit.Time = 1.0f;
        // The end is raised but not the start, so the box is swept up along a slope. If that is
        // clear, the actor's own hit decides the move; if it is blocked nearer than that, the
        // box's hit replaces it.
        Sweep(Box->Location + TestDelta + FVector(0, 0, Step), ColHit);
        if (ColHit.Actor)
            SecondBumpActor = ColHit.Actor;
        else
            Box->m_bBlockedLastMove = 0;
        if (ColHit.Actor && ColHit.Time < Hit.Time)
            Hit = ColHit;
    }
}

// A finished move's bumps, its fake-backdrop notice (when it hit one),
// touches and untouches, in that order; every handler may destroy the
// actor, which ends the rest.
void NotifyMove(AActor* Actor, AActor* BumpActor, AActor* SecondBumpActor, UBOOL bHitFakeBackdrop,
                UBOOL MaybeTouched, const FTouchCandidates& Candidates, UBOOL bSkipJoined)
{
    // Both sides hear of a bump, the other actor first, unless a handler has destroyed one of
    // them. World geometry and the actors this one is based on are left out.
    for (AActor* Bumped : {BumpActor, SecondBumpActor})
    {
        if (Actor->bDeleteMe)
            return;
        if (!Bumped || Bumped->bDeleteMe || Bumped->bWorldGeometry || IsOnBaseChain(Actor, Bumped))
            continue;
        Bumped->NotifyBump(Actor);
        if (!Actor->bDeleteMe && !Bumped->bDeleteMe)
            Actor->NotifyBump(Bumped);
    }
    if (bHitFakeBackdrop && !Actor->bDeleteMe)
        Actor->ProcessEvent(Actor->FindFunctionChecked(FName("HitFakeBackDrop")), nullptr);
    // The candidates are passed over when the sweep met nothing to touch and the actor blocks both
    // actors and players. Within the loop a candidate that blocks is left out, as blocking
    // contacts are bumps and not touches.
    if (MaybeTouched || !Actor->bBlockActors || !Actor->bBlockPlayers)
        for (INT i = 0; i < Candidates.Num && !Actor->bDeleteMe; i++)
        {
            AActor* Other = Candidates.Actors[i];
            if (!Other || Other->bDeleteMe || Other == Actor || (bSkipJoined && Actor->IsJoinedTo(Other)) ||
                Actor->IsBlockedBy(Other))
                continue;
            Actor->BeginTouch(Other);
        }
    if (!Actor->bDeleteMe)
        UntouchLeftBehind(Actor);
}
} // namespace

// Finds the first record that really blocks and copies it to Hit; with none Hit stays as it was.
// The answer tells whether anything was met that may be touched, blocking or not.
UBOOL ULevel::MoveActorFirstBlocking(AActor* Actor, UBOOL bIgnorePawns, UBOOL bIgnoreBases, FCheckResult* List,
                                     FCheckResult& Hit)
{
    (void)bIgnorePawns;
    if (!Actor->bCollideWorld && !Actor->bBlockActors && !Actor->bBlockPlayers)
        return 0;
    UBOOL MaybeTouched = 0;
    for (FCheckResult* Test = List; Test; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (bIgnoreBases && IsOnBaseChain(Actor, Other))
            continue;
        // Actors riding on this one do not stop it, whatever bIgnoreBases says, since they are
        // moved along after it. The collision box and its actor ignore each other in the same way.
        if (Other && IsOnBaseChain(Other, Actor))
            continue;
        if (Other && (Other == Actor->ColBox || Actor == Other->ColBox))
            continue;
        MaybeTouched = 1;
        if (Other && Actor->IsBlockedBy(Other))
        {
            Hit = *Test;
            return 1;
        }
    }
    return MaybeTouched;
}

// Sweeps the actor along Delta, stops it short of what blocks it, carries its riders and tells
// those involved. Hit holds the blocking hit, and the answer is whether its Time is above 0. bTest
// moves the actor without riders or events, bNoFail moves it the whole way despite a hit, and
// bColBoxProbe asks without moving.
UBOOL ULevel::MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit, UBOOL bTest,
                        UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail, UBOOL bColBoxProbe)
{
    Hit = FCheckResult(1.0f);
    if (Actor->bStatic || !Actor->bMovable)
        return 0;
    const UBOOL bNoDelta = IsNearlyZero(Delta);
    if (bNoDelta)
    {
        if (NewRotation == Actor->Rotation)
            return 1;
        // A turn on the spot needs no sweep when no rider has to follow and the actor is not a
        // blocking static mesh whose rotation matters for collision. It is taken out of the hash
        // and put back around the change.
        if (!Actor->Attached.Num() &&
            !(Actor->bBlockActors && Actor->DrawType == DT_StaticMesh && !Actor->bCollisionIgnoresRotation))
        {
            RemoveFromHash(this, Actor);
            Actor->Rotation = NewRotation;
            // Moves of riders by their base pass bIgnoreBases, so the relative rotation is updated
            // just for a turn that does not come from the base.
            if (!bIgnoreBases)
                Actor->UpdateRelativeRotation();
            AddToHash(this, Actor);
            return 1;
        }
    }

    // The trace results below live on GMem, so each return from here on has to pop the mark first.
    FMemStackMark Mark(GMem);
    FMoveChainEntry Moving(Actor);
    const FLOAT DeltaSize = bNoDelta ? 0.0f : Delta.Size();
    const FVector Dir = DeltaSize > 0.0f ? Delta / DeltaSize : Delta;
    // The trace goes 2 units farther than the move, which leaves a gap of about 2 units, measured
    // along the move, to whatever stops it.
    const FVector TestAdjust = Dir * 2.0f;
    const FVector TestDelta = Delta + TestAdjust;
    UBOOL bTouchNotify = 1;
    UBOOL MaybeTouched = 0;
    AActor* BumpActor = nullptr;
    AActor* SecondBumpActor = nullptr;
    FTouchCandidates Candidates;
    ALevelInfo* Info = GetLevelInfo();

    AKvColBox* ProbingBox = bColBoxProbe ? Cast<AKvColBox>(Actor) : nullptr;
    if (ProbingBox && !ProbingBox->CanStepUp(TestDelta))
    {
        Mark.Pop();
        return 0;
    }

    if ((Actor->bCollideActors || Actor->bCollideWorld) && !Actor->IsMovingBrush() && DeltaSize != 0.0f)
    {
        // This sweep gathers its own touches for NotifyMove. A move that skips it, such as a
        // moving brush's, leaves the flag set, so that CheckEncroachment does the touching.
        bTouchNotify = 0;
        const DWORD Flags = MoveTraceFlags(Actor, bIgnorePawns, 0);
        FCheckResult* List = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, ExtentOf(Actor),
                                            Actor->bCollideWorld ? Info : nullptr, Flags, Actor);
        MaybeTouched = MoveActorFirstBlocking(Actor, bIgnorePawns, bIgnoreBases, List, Hit);
        BumpActor = Hit.Actor;
        Candidates.AddBefore(List, Hit.Time);

        SweepColBox(this, Actor, TestDelta, Flags, bIgnorePawns, bIgnoreBases, Hit, MaybeTouched, SecondBumpActor,
                    Candidates);
    }

    if (bColBoxProbe)
    {
        Mark.Pop();
        return Hit.Time > 0.0f;
    }

    if (Hit.Time < 1.0f && !bNoFail)
    {
        const FLOAT Dist = Hit.Time * (DeltaSize + 2.0f);
        // An actor with bHalfwayStop stops the mover at half the distance to it. For others a hit
        // within 2 units gives no move at all and a Time of 0, which the return value turns into a
        // failure.
        if (Hit.Actor && Hit.Actor->bHalfwayStop)
            Delta = Dir * (0.5f * Dist);
        else if (Dist <= 2.0f)
        {
            Delta = FVector(0, 0, 0);
            Hit.Time = 0.0f;
        }
        else
        {
            // A move of 10 is traced over 12. A hit at Time 0.5 is 6 away, so the actor moves 12 *
            // 0.5 - 2 = 4, and Time becomes (6 - 2) / 10 = 0.4, the share of the move that was
            // made.
            Delta = TestDelta * Hit.Time - TestAdjust;
            Hit.Time = (Dist - 2.0f) / DeltaSize;
        }
    }

    // The sweep above leaves out moving brushes. CheckEncroachment pushes or asks the actors in
    // the way instead, and a refusal cancels the whole move before the brush's own pose has
    // changed.
    if (Actor->IsMovingBrush() && !bTest && !bNoFail &&
        CheckEncroachment(Actor, Actor->Location + Delta, NewRotation, bTouchNotify))
    {
        Mark.Pop();
        return 0;
    }
    // A handler of the encroachment may have destroyed the actor.
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }

    // The actor has to leave the hash before its location changes. It is entered again after the
    // riders have moved, and not at all if a handler destroyed it.
    RemoveFromHash(this, Actor);
    Actor->Location += Delta;
    const FRotator OldRotation = Actor->Rotation;
    Actor->Rotation = NewRotation;
    if (Actor->Attached.Num() && !bTest)
        MoveAttachedAfterMove(this, Actor, Delta, OldRotation);
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    AddToHash(this, Actor);

    if (!bTest)
    {
        const UBOOL bHitFakeBackdrop = Hit.Actor == (AActor*)Info && Hit.Item != INDEX_NONE && Model &&
                                       (Model->SurfaceFlagsOfNode(Hit.Item) & 0x80);
        NotifyMove(Actor, BumpActor, SecondBumpActor, bHitFakeBackdrop, MaybeTouched, Candidates, bIgnoreBases);
    }
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    // The zone is updated after the notices, so events about a new zone follow the bumps and
    // touches of the move.
    Actor->SetZone(bTest, 0);
    Mark.Pop();
    if (!bTest && !Actor->bDeleteMe)
        Actor->UpdateRenderData();
    return Hit.Time > 0.0f;
}

namespace
{
// The attached actors' moves inside a move of their base, which went by
// Delta from OldRotation to its present rotation.
void MoveAttachedAfterMove(ULevel* Level, AActor* Actor, FVector Delta, FRotator OldRotation)
{
    const UBOOL bTurned = OldRotation != Actor->Rotation;
    const FRotator RotDelta = bTurned ? RotationDelta(OldRotation, Actor->Rotation) : FRotator(0, 0, 0);
    const FCoords OldAxes = GMath.IdentityCoords / OldRotation;
    const FCoords NewAxes = GMath.IdentityCoords / Actor->Rotation;
    // Takes the vector's components along the base's old axes and lays them along the new ones,
    // which turns it by the base's own rotation.
    auto Turned = [&](const FVector& V) {
        return NewAxes.XAxis * (OldAxes.XAxis | V) + NewAxes.YAxis * (OldAxes.YAxis | V) +
               NewAxes.ZAxis * (OldAxes.ZAxis | V);
    };
    // Walked by index, the count read afresh: handlers may change the list.
    for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
    {
        AActor* Other = Actor->Attached(i);
        // Riders on a bone are skipped, as are those whose own move is already under way further
        // out in the chain, which ends a loop of bases.
        if (!Other || Other->AttachmentBone != NAME_None || Other->bDeleteMe || GMoveChain.Contains(Other))
            continue;
        FCheckResult Scratch(1.0f);
        if (Other == Actor->ColBox)
        {
            const FCoords Place = RelativeWorld(Actor, Other);
            Level->MoveActor(Other, Place.Origin - Other->Location, Place.OrthoRotation() + RotDelta, Scratch, 0, 1, 1, 1, 0);
        }
        else if (Other->bHardAttach && !Other->bBlockActors && !Other->bBlockPlayers)
        {
            FVector Location;
            FRotator Rotation;
            HardPlace(Actor, Other, Location, Rotation);
            Level->MoveActor(Other, Location - Other->Location, Rotation, Scratch, 0, 0, 1, 0, 0);
        }
        else
        {
            FRotator Rotation = Other->Rotation + RotDelta;
            FVector Offset(0, 0, 0);
            if (bTurned)
            {
                // For a player's pawn the view turns along in pitch and yaw but not in roll, and
                // the pawn keeps its own roll, so a rolling base does not tip the player over.
                APawn* Pawn = Other->GetPlayerPawn();
                if (Pawn && Pawn->Controller)
                {
                    FRotator& View = Pawn->Controller->Rotation;
                    View = FRotator(View.Pitch, View.Yaw, View.Roll) + FRotator(RotDelta.Pitch, RotDelta.Yaw, 0);
                    Rotation.Roll = Other->Rotation.Roll;
                }
                // The offset swings the rider round the base. If the base goes from yaw 0 to a
                // quarter turn, a rider at (100, 0, 0) belongs at (0, 100, 0), so Offset is (-100,
                // 100, 0), added to the base's Delta.
                Offset = Turned(Other->RelativeLocation) - Other->RelativeLocation;
            }
            Level->MoveActor(Other, Delta + Offset, Rotation, Scratch, 0, 0, 1, 0, 0);
        }
    }
}
} // namespace

// Places the riders from their stored relative pose, so no Delta is needed. MoveAttachedEnd uses
// it after a run of MoveActorPS2 calls, which leave riders where they were.
void ULevel::MoveAttachedActor(AActor* Actor)
{
    FMoveChainEntry Moving(Actor);
    for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
    {
        AActor* Other = Actor->Attached(i);
        if (!Other || Other->AttachmentBone != NAME_None || Other->bDeleteMe || GMoveChain.Contains(Other))
            continue;
        FCheckResult Scratch(1.0f);
        if (Other->bHardAttach && !Other->bBlockActors && !Other->bBlockPlayers && Other != Actor->ColBox)
        {
            FVector Location;
            FRotator Rotation;
            HardPlace(Actor, Other, Location, Rotation);
            MoveActor(Other, Location - Other->Location, Rotation, Scratch, 0, 0, 1, 0, 0);
            continue;
        }
        const FCoords Place = RelativeWorld(Actor, Other);
        const UBOOL bBox = Other == Actor->ColBox;
        // The collision box ignores pawns and cannot be stopped; other riders are swept normally
        // and may be held back by an obstacle.
        MoveActor(Other, Place.Origin - Other->Location, Place.OrthoRotation(), Scratch, 0, bBox, 1, bBox, 0);
    }
}

// Opens a run of MoveActorPS2 calls: the actor stays out of the collision hash until
// MoveAttachedEnd enters it again. Without that closing call, hash queries would not find it.
void ULevel::MoveActorStart(AActor* Actor)
{
    RemoveFromHash(this, Actor);
}

// A lighter move for use between MoveActorStart and MoveAttachedEnd. Of the actor's pose it
// changes just Location: hash, riders, zone and render data wait for the closing call, so several
// small moves pay for them once.
UBOOL ULevel::MoveActorPS2(AActor* Actor, FVector Delta, FCheckResult& Hit, UBOOL bNoCheck, UBOOL bQuickTest,
                           UBOOL bIgnorePawns)
{
    // With bNoCheck Hit is not reset, and the answer then rests on the Time the caller left in it.
    if (!bNoCheck)
        Hit = FCheckResult(1.0f);
    FMemStackMark Mark(GMem);
    const FLOAT DeltaSize = Delta.Size();
    const FVector Dir = DeltaSize > 0.0f ? Delta / DeltaSize : Delta;
    const FVector TestAdjust = Dir * 2.0f;
    const FVector TestDelta = Delta + TestAdjust;
    UBOOL MaybeTouched = 0;
    AActor* BumpActor = nullptr;
    AActor* SecondBumpActor = nullptr;
    FTouchCandidates Candidates;
    ALevelInfo* Info = GetLevelInfo();

    if ((Actor->bCollideActors || Actor->bCollideWorld) && !Actor->IsMovingBrush() && DeltaSize != 0.0f && !bNoCheck)
    {
        const DWORD Flags = MoveTraceFlags(Actor, bIgnorePawns, TRACE_PawnMove);
        FCheckResult* List = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, ExtentOf(Actor),
                                            Actor->bCollideWorld ? Info : nullptr, Flags, Actor);
        // The quick test takes the first blocking record and collects neither bumps nor touches,
        // so NotifyMove is skipped for it below. It looks for blockers just when the actor has
        // bBlockPlayers.
        if (bQuickTest)
        {
            if (Actor->bBlockPlayers)
                for (FCheckResult* Test = List; Test; Test = Test->Next)
                {
                    AActor* Other = Test->Actor;
                    if (Other && Other != Actor->ColBox && Other->ColBox != Actor && Actor->IsBlockedBy(Other))
                    {
                        Hit = *Test;
                        break;
                    }
                }
        }
        else
        {
            MaybeTouched = MoveActorFirstBlocking(Actor, 0, 0, List, Hit);
            BumpActor = Hit.Actor;
            Candidates.AddBefore(List, Hit.Time);
            SweepColBox(this, Actor, TestDelta, Flags, 0, 0, Hit, MaybeTouched, SecondBumpActor, Candidates);
        }
    }

    if (Hit.Time < 1.0f && !bNoCheck)
    {
        const FLOAT Dist = Hit.Time * (DeltaSize + 2.0f);
        if (Hit.Actor && Hit.Actor->bHalfwayStop)
            Delta = Dir * (0.5f * Dist);
        else if (Dist <= 2.0f)
        {
            Delta = FVector(0, 0, 0);
            Hit.Time = 0.0f;
        }
        else
        {
            Delta = TestDelta * Hit.Time - TestAdjust;
            Hit.Time = (Dist - 2.0f) / DeltaSize;
        }
    }
    if (Actor->IsMovingBrush() && CheckEncroachment(Actor, Actor->Location + Delta, Actor->Rotation, 0))
    {
        Mark.Pop();
        return 0;
    }
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    Actor->Location += Delta;

    if (!bNoCheck && !bQuickTest)
        NotifyMove(Actor, BumpActor, SecondBumpActor, 0, MaybeTouched, Candidates, 1);
    Mark.Pop();
    return Hit.Time > 0.0f;
}

// Closes the run: riders first, then zone, render data and the hash. A handler may destroy the
// actor in the first two steps, and a destroyed actor must not return to the hash, hence the
// repeated tests.
void ULevel::MoveAttachedEnd(AActor* Actor)
{
    if (Actor->bDeleteMe)
        return;
    MoveAttachedActor(Actor);
    if (Actor->bDeleteMe)
        return;
    Actor->SetZone(0, 0);
    if (Actor->bDeleteMe)
        return;
    Actor->UpdateRenderData();
    AddToHash(this, Actor);
}

// Puts the actor at a place without a sweep. FindSpot may shift the place to make room; bExactSpot
// refuses such a shift. bAttachedMove marks the inner call for a rider, which keeps its base,
// while an actor moved on its own leaves it.
UBOOL ULevel::FarMoveActor(AActor* Actor, FVector DestLocation, UBOOL bTest, UBOOL bNoCheck, UBOOL bAttachedMove,
                           UBOOL bExactSpot)
{
    if (Actor->bStatic || !Actor->bMovable)
        return 0;
    FMoveChainEntry Moving(Actor);
    RemoveFromHash(this, Actor);
    FVector NewLocation = DestLocation;
    UBOOL OK = 1;
    ALevelInfo* Info = GetLevelInfo();
    if (!bNoCheck && (Actor->bCollideWorld || (Actor->bCollideWhenPlacing && (!Info || Info->NetMode != 3))))
    {
        OK = FindSpot(ExtentOf(Actor), NewLocation, 0, Actor);
        if (bExactSpot && NewLocation != DestLocation)
            OK = 0;
    }
    if (OK && !bTest && !bNoCheck)
        OK = !CheckEncroachment(Actor, NewLocation, Actor->Rotation, 1);
    if (OK && !Actor->bDeleteMe)
    {
        if (!bTest)
        {
            Actor->bJustTeleported = 1;
            if (!bAttachedMove)
                Actor->SetBase(nullptr, FVector(0, 0, 1), 1);
            // Riders keep their distance from the actor. Their targets are worked out from
            // Actor->Location, so this has to run before that field is changed below.
            for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
            {
                AActor* Other = Actor->Attached(i);
                if (Other && !Other->bDeleteMe && !GMoveChain.Contains(Other))
                    FarMoveActor(Other, NewLocation + (Other->Location - Actor->Location), 0, bNoCheck, 1, 0);
            }
        }
        // An event handler may have put the actor back into the hash meanwhile. It has to come out
        // again before its location changes, or its old entries would stay behind.
        if (Actor->OctreeNodes.Num() && Hash)
            Hash->RemoveActor(Actor);
        Actor->Location = NewLocation;
    }
    if (Actor->bDeleteMe)
        return 0;
    // This also runs when the move failed, since the actor was taken out at the top; it then goes
    // back in at its old place.
    AddToHash(this, Actor);
    if (OK)
    {
        Actor->SetZone(bTest, 0);
        if (!bTest && !Actor->bDeleteMe)
            Actor->UpdateRenderData();
    }
    return OK;
}

// Tests whether the actor can take the given pose. The answer is 1 when EncroachingOn answered
// true for an overlapping blocker. Otherwise the others hear EncroachedBy or, with bTouchNotify,
// begin a touch. An actor that neither collides nor blocks is let through at once, unless it is a
// moving brush.
UBOOL ULevel::CheckEncroachment(AActor* Actor, FVector TestLocation, FRotator TestRotation, UBOOL bTouchNotify)
{
    const UBOOL bMover = Actor->IsMovingBrush();
    if (!Actor->bCollideActors && !Actor->bBlockActors && !Actor->bBlockPlayers && !bMover)
        return 0;
    FMemStackMark Mark(GMem);
    FCheckResult* List =
        Hash ? Hash->ActorEncroachmentCheck(GMem, Actor, TestLocation, TestRotation, TRACE_AllColliding, 0) : nullptr;
    ALevelInfo* Info = GetLevelInfo();
    static const FName EncroachingOn("EncroachingOn"), EncroachedBy("EncroachedBy");
    auto Skipped = [&](AActor* Other) {
        return !Other || Other == Actor || Other == (AActor*)Info || Other->IsJoinedTo(Actor) ||
               Other->ColBox == Actor || Other->bDeleteMe;
    };
    for (FCheckResult* Test = List; Test && !Actor->bDeleteMe; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (Skipped(Other) || !Actor->IsBlockedBy(Other))
            continue;
        UBOOL Blocked = 1;
        if (bMover && !Other->IsMovingBrush())
        {
            Other->moveSmooth(TestLocation - Actor->Location);
            // Still in the way at the test pose? A missing primitive means
            // no overlap.
            const FVector OldLocation = Actor->Location;
            const FRotator OldRotation = Actor->Rotation;
            // The actor is put at the test pose for the overlap test and back afterwards, because
            // the checks read the pose from the actor. The hash is not updated for this.
            Actor->Location = TestLocation;
            Actor->Rotation = TestRotation;
            FCheckResult Overlap(1.0f);
            // Against a volume with a brush the roles are swapped: the moving actor's box is
            // tested against the volume's shape, otherwise the other actor's box against the
            // moving shape. PointCheck answers 0 for an overlap.
            if (Other->Brush && Other->IsA(AVolume::StaticClass()))
            {
                UPrimitive* Primitive = Other->GetPrimitive();
                Blocked = Primitive && !Primitive->PointCheck(Overlap, Other, Actor->Location, ExtentOf(Actor), 0);
            }
            else
            {
                UPrimitive* Primitive = Actor->GetPrimitive();
                Blocked = Primitive && !Primitive->PointCheck(Overlap, Actor, Other->Location, ExtentOf(Other), 0);
            }
            if (!Blocked)
            {
                FCheckResult Scratch(1.0f);
                MoveActor(Other, -(TestLocation - OldLocation), Other->Rotation, Scratch, 0, 0, 0, 0, 0);
            }
            Actor->Location = OldLocation;
            Actor->Rotation = OldRotation;
        }
        if (Blocked && !Other->bDeleteMe && SendBoolEvent(Actor, EncroachingOn, Other))
        {
            Mark.Pop();
            return 1;
        }
    }
    if (bTouchNotify && !Actor->bDeleteMe)
        UntouchLeftBehind(Actor);
    // This is a second walk, so that EncroachedBy and the new touches are sent only once the first
    // walk has ended without a refusal.
    for (FCheckResult* Test = List; Test && !Actor->bDeleteMe; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (Skipped(Other))
            continue;
        if (Actor->IsBlockedBy(Other))
            SendEvent(Other, EncroachedBy, Actor);
        else if (bTouchNotify)
            Actor->BeginTouch(Other);
    }
    Mark.Pop();
    return 0;
}

void AActor::NotifyBump(AActor* Other)
{
    static const FName Bump("Bump");
    SendEvent(this, Bump, Other);
}

void APawn::NotifyBump(AActor* Other)
{
    static const FName Bump("Bump"), NotifyBumpName("NotifyBump");
    // An actor based on one that has a collision box is reported as that base, so hitting the box
    // counts as hitting its actor.
    AActor* Reported = Other->Base && Other->Base->ColBox ? Other->Base : Other;
    // The controller is asked first. When it answers true the pawn's own Bump event is not sent.
    if (Controller && SendBoolEvent(Controller, NotifyBumpName, Reported))
        return;
    SendEvent(this, Bump, Reported);
}

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

AActor* ULevel::SpawnActor(UClass* Class, FName InName, FVector Location, FRotator Rotation, AActor* Template,
                           UBOOL bNoCollisionFail, UBOOL bRemoteOwned, AActor* Owner, APawn* Instigator)
{
    if (!Class || (Class->ClassFlags & CLASS_Abstract) || !Class->IsChildOf(AActor::StaticClass()))
        return nullptr;
    AActor* Defaults = (AActor*)Class->GetDefaultObject();
    // The class defaults are tested, not the template: a class that is static or not deletable by
    // default cannot be spawned.
    if (!Defaults || Defaults->bStatic || Defaults->bNoDelete)
        return nullptr;
    if (!Template)
        Template = Defaults;
    ALevelInfo* Info = GetLevelInfo();
    const BYTE NetMode = Info ? Info->NetMode : 0;

    // FindSpot may shift Location before the actor exists. With bNoCollisionFail the spawn goes on
    // even if no free spot was found.
    if (Template->bCollideWorld || (Template->bCollideWhenPlacing && NetMode != 3))
    {
        const FVector Extent(Template->CollisionRadius, Template->CollisionRadius, Template->CollisionHeight);
        if (!FindSpot(Extent, Location, 0, nullptr) && !bNoCollisionFail)
            return nullptr;
    }

    const INT Index = Actors.Add();
    AActor* Actor = (AActor*)StaticConstructObject(Class, GetOuter(), InName, 0, Template, GError);
    Actors(Index) = Actor;
    if (iFirstDynamicActor)
        AddActor(Actor, Index);

    Actor->SetFlags(SPAWNED_FLAGS);
    Actor->Tag = Class->GetFName();
    Actor->Region = FPointRegion(Info);
    Actor->Level = Info;
    const INT Group = CurrentTickGroup >= 0 && CurrentTickGroup < 3 ? CurrentTickGroup : 2;
    Actor->bTicked = !TickGroups[Group].Parity;
    Actor->XLevel = this;

    if (Info)
    {
        if (APlayerReplicationInfo* PRI = Cast<APlayerReplicationInfo>(Actor))
            Info->PlayerReplicationInfos.AddUniqueItem(PRI);
        if (AKvAbstractSoundReplicationInfo* SRI = Cast<AKvAbstractSoundReplicationInfo>(Actor))
            Info->SoundReplicationInfos.AddUniqueItem(SRI);
    }
    if (Actor->bLocalOnly)
        Actor->RemoteRole = ROLE_None;
    if (bRemoteOwned)
    {
        const BYTE Swap = Actor->Role;
        Actor->Role = Actor->RemoteRole;
        Actor->RemoteRole = Swap;
    }
    Actor->Brush = nullptr;
    Actor->Location = Location;
    Actor->Rotation = Rotation;
    if (Actor->bCollideActors && Hash)
        Hash->AddActor(Actor);
    Actor->Region = FPointRegion(Info);
    Actor->PhysicsVolume = Info ? Info->PhysicsVolume : nullptr;
    Actor->SetOwner(Owner);
    Actor->Instigator = Instigator;
    Actor->InitExecution();

    SendEvent(Actor, Events().PreBeginPlay);
    SendEvent(Actor, Events().BeginPlay);
    // A handler of the first two events may destroy the actor; the caller then gets null, and the
    // steps below are not run on it.
    if (Actor->bDeleteMe)
        return nullptr;

    // The forced refresh makes the zone be worked out from the start. For the actor in slot 0
    // bTest is set, so its zone is found without events.
    Actor->SetZone(Index == 0, 1);
    Actor->Spawned();
    Actor->UpdateRenderData();

    // FindSpot looked at world geometry; here the other actors in the way are tested as well. The
    // new actor is out of the hash meanwhile, and is destroyed again when the place is refused.
    if (!bNoCollisionFail)
    {
        if (Actor->bCollideActors && Hash)
            Hash->RemoveActor(Actor);
        if (CheckEncroachment(Actor, Actor->Location, Actor->Rotation, 1))
        {
            DestroyActor(Actor, 0);
            return nullptr;
        }
        if (Actor->bCollideActors && Hash)
            Hash->AddActor(Actor);
    }

    // The order is fixed: script and native PostBeginPlay, SaveAndResetData, PostNetBeginPlay
    // unless NetMode is 3, and SetInitialState last, once the other start-up events have run.
    SendEvent(Actor, Events().PostBeginPlay);
    Actor->PostBeginPlay();
    SendEvent(Actor, Events().SaveAndResetData);
    if (NetMode != 3)
        SendEvent(Actor, Events().PostNetBeginPlay);
    SendEvent(Actor, Events().SetInitialState);

    if (!Actor->Base && Actor->bCollideWorld && Actor->bShouldBaseAtStartup &&
        (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating))
        Actor->FindBase();

    // During a tick the actor is also linked into NewlySpawned, newest first. The link's memory
    // comes from the GEngineMem stack and is not freed one by one.
    if (InTick)
    {
        GMalloc->MemDebugPush(23);
        FActorLink* Link = New<FActorLink>(GEngineMem);
        Link->Actor = Actor;
        Link->Next = NewlySpawned;
        NewlySpawned = Link;
        GMalloc->MemDebugPop();
    }
    return Actor;
}

ABrush* ULevel::SpawnBrush()
{
    return (ABrush*)SpawnActor(ABrush::StaticClass());
}

void ULevel::SpawnViewActor(UViewport* Viewport)
{
    const FName ViewportName = Viewport->GetFName();
    // A camera without a player whose Tag is the viewport's name is reused. That is why a new
    // camera is given that name as its Tag below.
    for (INT i = 0; i < Actors.Num() && !Viewport->Actor; i++)
    {
        ACamera* Camera = Cast<ACamera>(Actors(i));
        if (Camera && !Camera->Player && Camera->Tag == ViewportName)
            Viewport->Actor = Camera;
    }
    if (!Viewport->Actor)
    {
        ACamera* Camera =
            Cast<ACamera>(SpawnActor(ACamera::StaticClass(), NAME_None, FVector(-500, -300, 300), FRotator(0, 0, 0),
                                     nullptr, 1));
        if (!Camera)
            appErrorf("%s: cannot spawn a camera for %s", GetFullName(), Viewport->GetName());
        Viewport->Actor = Camera;
        Camera->ViewTarget = Camera;
        Camera->Tag = ViewportName;
    }
    APlayerController* Actor = Viewport->Actor;
    if (!Actor->PlayerInput)
        Actor->PlayerInput = (UPlayerInput*)StaticConstructObject(UPlayerInput::StaticClass(), Actor);
    Actor->SetFlags(VIEW_ACTOR_FLAGS);
    Actor->ClearFlags(SPAWNED_FLAGS);
    Actor->Player = Viewport;
    Actor->ShowFlags = 0x23C6844D;
    Actor->RenderMode = 5;
    Actor->SetZone(0, 1);
}

/*-----------------------------------------------------------------------------
	The player's actors.
-----------------------------------------------------------------------------*/

namespace
{
enum : INT
{
    // Load flags of a travelled actor's class.
    TRAVEL_CLASS_LOAD_FLAGS = 0x22,
    // The longest class name, actor name and property line a travel block
    // may hold; longer ones are never cut to another name.
    TRAVEL_TEXT_MAX = 255,
};

// One accepted block of the travel text.
struct FAcceptInfo
{
    AActor* Actor;
    FString Name;
    TArray<FString> Lines;
};

// The next line of Text (without its CR LF or LF) into Line; Text moves past
// it. Answers whether there was one.
UBOOL ReadTravelLine(const char*& Text, FString& Line)
{
    if (!*Text)
        return 0;
    const char* End = Text;
    while (*End && *End != '\r' && *End != '\n')
        End++;
    Line = FString((INT)(End - Text), Text);
    // CR LF counts as one line end, and so does a lone CR or LF. The end is stepped over, so
    // repeated calls reach the end of the text.
    if (*End == '\r')
        End++;
    if (*End == '\n')
        End++;
    Text = End;
    return 1;
}

UBOOL IsNameChar(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

// Sets one travelled property line on Record's actor.
void ImportTravelLine(const FString& Text, const FAcceptInfo& Record, const TArray<FAcceptInfo>& Accepted)
{
    // The form is a name, an optional index, "=" and the value. "Ammo[2]=30" gives the name Ammo
    // and Index 2 and leaves Str at "30". A line that does not fit the form is ignored.
    const char* Str = *Text;
    while (*Str == ' ' || *Str == '\t')
        Str++;
    const char* NameStart = Str;
    while (IsNameChar(*Str))
        Str++;
    const FString Name((INT)(Str - NameStart), NameStart);
    INT Index = 0;
    if (*Str == '[')
    {
        // A decimal index, closed by "]"; no digits, other text or an
        // overflow ignore the line.
        Str++;
        if (*Str < '0' || *Str > '9')
            return;
        // The value is held in 64 bits and checked after every digit, so a long row of digits is
        // refused before it can overflow.
        QWORD Value = 0;
        while (*Str >= '0' && *Str <= '9')
        {
            Value = Value * 10 + (QWORD)(*Str++ - '0');
            if (Value > 0x7FFFFFFF)
                return;
        }
        if (*Str++ != ']')
            return;
        Index = (INT)Value;
    }
    if (*Str++ != '=' || !Name.Len())
        return;
    // Names are matched without regard to case against the class's properties, those of its
    // parents included. The property must have PF_Travel, and the index must be within its array,
    // or the write would land outside the property.
    for (TFieldIterator<UProperty> It(Record.Actor->GetClass()); It; ++It)
    {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & PF_Travel) || appStricmp(Property->GetName(), *Name) != 0 ||
            Index >= Property->ArrayDim)
            continue;
        BYTE* Data = (BYTE*)Record.Actor + Property->Offset + Index * Property->ElementSize;
        UObjectProperty* Reference = Cast<UObjectProperty>(Property);
        // A reference to an actor travels as that actor's name. It is resolved among the actors
        // accepted in this import; an unknown name leaves the field as it is.
        if (Reference && Reference->PropertyClass && Reference->PropertyClass->IsChildOf(AActor::StaticClass()))
        {
            for (const FAcceptInfo& Other : Accepted)
                if (appStricmp(*Other.Name, Str) == 0)
                {
                    *(AActor**)Data = Other.Actor;
                    break;
                }
        }
        else
            Property->ImportText(Str, Data, 0);
    }
}

// Restores the actors and properties that travelled with the player.
void ImportTravel(ULevel* Level, APlayerController* Controller, const char* Text)
{
    // Works in two passes: the first makes the actors and keeps their lines, the second sets the
    // properties. A line can therefore refer to an actor whose block comes later. The controller
    // must have a pawn, which SpawnPlayActor checks.
    TArray<FAcceptInfo> Accepted;
    FString ClassName, ActorName, Line;
    while (Parse(Text, "CLASS=", ClassName) && Parse(Text, "NAME=", ActorName))
    {
        const UBOOL bFits = ClassName.Len() <= TRAVEL_TEXT_MAX && ActorName.Len() <= TRAVEL_TEXT_MAX;
        AActor* Actor = nullptr;
        if (bFits)
            if (UClass* Class = UObject::StaticLoadClass(AActor::StaticClass(), nullptr, *ClassName, nullptr,
                                                         TRAVEL_CLASS_LOAD_FLAGS, nullptr))
            {
                APawn* Pawn = Controller->Pawn;
                // A pawn class is not spawned: its lines go to the pawn the player already has.
                // Other classes are spawned at the pawn, with it as owner, even if the spot is
                // blocked.
                if (Class->IsChildOf(APawn::StaticClass()))
                    Actor = Pawn;
                else
                    Actor = Level->SpawnActor(Class, NAME_None, Pawn->Location, Pawn->Rotation, nullptr, 1, 0, Pawn);
            }
        // Record stays null for a block without an actor, whose lines are then read but not kept,
        // so parsing continues at the next block. The pointer leads into Accepted and holds until
        // a later block adds to that array.
        FAcceptInfo* Record = nullptr;
        if (Actor)
        {
            Record = new (Accepted) FAcceptInfo;
            Record->Actor = Actor;
            Record->Name = ActorName;
        }
        // The header and "{" lines, then the block's lines up to "}". Every
        // pass moves on by at least one line.
        ReadTravelLine(Text, Line);
        ReadTravelLine(Text, Line);
        while (ReadTravelLine(Text, Line) && Line != FString("}"))
            if (Record && Line.Len() <= TRAVEL_TEXT_MAX)
                Record->Lines.AddItem(Line);
    }
    for (const FAcceptInfo& Record : Accepted)
        for (const FString& Text : Record.Lines)
            ImportTravelLine(Text, Record, Accepted);
}
} // namespace

UBOOL GIsVoiceBanned = 0;

// Logs a player in through the game's Login event and ties the controller it returns to Player. On
// a null answer Error holds the text Login gave, or the one set here when there is no game info.
APlayerController* ULevel::SpawnPlayActor(UPlayer* Player, ENetRole RemoteRole, const FURL& URL, FString& Error)
{
    Error = "";
    ALevelInfo* Info = GetLevelInfo();
    AGameInfo* Game = Info ? Info->Game : nullptr;
    if (!Game)
    {
        Error = "No game info to log the player in";
        return nullptr;
    }
    FString Options;
    for (const FString& Option : URL.Options)
        Options += FString("?") + Option;
    // The count is compared after Login, to tell whether the login added actors to the level.
    const INT ActorsBefore = Actors.Num();

    struct
    {
        FString Portal;
        FString Options;
        FString Error;
        APlayerController* ReturnValue;
    } Login{URL.Portal, Options, FString(), nullptr};
    Game->ProcessEvent(Game->FindFunctionChecked(FName("Login")), &Login);
    Error = Login.Error;
    APlayerController* Controller = Login.ReturnValue;
    if (!Controller)
        return nullptr;

    // For an autonomous proxy the identity comes from the connection URL. A missing entry gives an
    // empty text, and the voice ban is set for a value other than "false".
    if (RemoteRole == ROLE_AutonomousProxy)
    {
        Controller->GamerTag = URL.GetOption("XGAMERTAG=", "");
        Controller->PlayerXUID = URL.GetOption("XUID=", "");
        Controller->PlayerXNADDR = URL.GetOption("XNADDR=", "");
        Controller->bIsVoiceBanned = appStrcmp(URL.GetOption("ISVOICEBANNED=", "false"), "false") != 0;
    }
    else if (RemoteRole == ROLE_SimulatedProxy && GGameManager)
    {
        Controller->GamerTag = GGameManager->GetLocalPlayerName();
        Controller->PlayerXNADDR = GGameManager->GetLocalXNADDR();
        Controller->PlayerXUID = GGameManager->GetLocalXUID();
        Controller->bIsVoiceBanned = GIsVoiceBanned != 0;
    }
    else
    {
        Controller->GamerTag = "";
        Controller->PlayerXUID = "";
        Controller->PlayerXNADDR = "";
        Controller->bIsVoiceBanned = 0;
    }
    const UBOOL bLoginSpawned = Actors.Num() != ActorsBefore;

    Controller->SetPlayer(Player);
    Controller->Role = ROLE_Authority;
    Controller->RemoteRole = RemoteRole;
    Controller->ShowFlags = 0x234CC80C;
    Controller->RenderMode = 5;

    // Travel data is restored when Login added actors; otherwise the pawn keeps its present state.
    // The entry is looked up by player name, and with NetMode 0 the first entry in the map serves
    // if the name has none.
    if (Controller->Pawn && bLoginSpawned)
    {
        const FString* Travel = TravelInfo.Find(URL.GetOption("NAME=", *FURL::DefaultName));
        if (!Travel && Info->NetMode == 0)
            for (TMap<FString, FString>::TIterator It(TravelInfo); It && !Travel; ++It)
                Travel = &It.Value();
        if (Travel)
        {
            // The map may change while actors spawn: import from a copy.
            const FString Text = *Travel;
            ImportTravel(this, Controller, *Text);
        }
    }

    UViewport* Viewport = Cast<UViewport>(Player);
    Controller->LocalPlayerIndex = Viewport ? Viewport->LocalPlayerIndex : 0;
    SendEvent(Game, FName("PostLogin"), Controller);
    return Controller;
}

/*-----------------------------------------------------------------------------
	Destroying.
-----------------------------------------------------------------------------*/

UBOOL ULevel::DestroyActor(AActor* Actor, UBOOL)
{
    // An answer of 0 means refused; an actor already destroyed answers 1. Handlers run during the
    // tear-down and may destroy the same actor in a nested call, which then completes the work.
    // That is why bDeleteMe is tested after the events and the outer call returns.
    if (Actor->bStatic || Actor->bNoDelete)
        return 0;
    if (Actor->bDeleteMe)
        return 1;
    // Actors kept out of the list (map preparation drops those not kept in
    // it) are still torn down.
    const INT Index = Actors.FindItem(Actor);
    if (Index == INDEX_NONE)
        GLog->Logf(NAME_Warning, "Actor not found: %s", Actor->GetFullName());

    Actor->bPendingDelete = 1;
    FStateFrame* Frame = Actor->GetStateFrame();
    if (Frame && Frame->StateNode)
    {
        SendEvent(Actor, Events().EndState);
        if (Actor->bDeleteMe)
            return 1;
    }
    if (Actor->Base)
    {
        Actor->SetBase(nullptr, FVector(0, 0, 1), 1);
        if (Actor->bDeleteMe)
            return 1;
    }
    // Each detach takes the rider out of Attached: walk a copy, skipping
    // riders a handler already moved elsewhere.
    const TArray<AActor*> Riders = Actor->Attached;
    for (AActor* Other : Riders)
        if (Other && Other->Base == Actor)
            Other->SetBase(nullptr, FVector(0, 0, 1), 1);
    SendEvent(Actor, Events().Destroyed);
    Actor->PostScriptDestroyed();
    if (Actor->bDeleteMe)
        return 1;
    // A controller still listed (script normally takes it out in its
    // "Destroyed") leaves the list here, so the clean-up cannot cut off the
    // controllers behind it.
    if (AController* Controller = Cast<AController>(Actor))
        if (Controller->IsListed())
            Controller->RemoveController();

    // The count is read anew at each step, as handlers may spawn actors into the list. Owned
    // actors lose their owner and touching ones get UnTouch; the dying actor itself does not.
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Other = Actors(i);
        if (!Other)
            continue;
        if (Other->Owner == Actor)
        {
            Other->SetOwner(nullptr);
            if (Actor->bDeleteMe)
                return 1;
        }
        if (Other->Touching.ContainsItem(Actor))
        {
            Actor->EndTouch(Other, 1);
            if (Actor->bDeleteMe)
                return 1;
        }
    }
    if (Actor->Owner)
    {
        SendEvent(Actor->Owner, Events().LostChild, Actor);
        if (Actor->bDeleteMe)
            return 1;
    }
    if (Hash)
    {
        if (Actor->bCollideActors)
            Hash->RemoveActor(Actor);
        Hash->CheckActorNotReferenced(Actor);
    }
    // Slots only move in the clean-up, never during a tear-down.
    if (Index != INDEX_NONE && Actors(Index) == Actor)
        Actors(Index) = nullptr;
    // The mark is set late, because moves and several event senders skip an actor that has it, and
    // the events above still need the actor to be treated as present.
    Actor->bDeleteMe = 1;
    // The volume search's list is built once and never rebuilt: unlink a
    // dying volume so the search never reaches it once it is freed.
    if (APhysicsVolume* Volume = Cast<APhysicsVolume>(Actor))
        if (ALevelInfo* Info = GetLevelInfo())
            for (APhysicsVolume** Link = &Info->PhysicsVolumeList; *Link; Link = &(*Link)->NextPhysicsVolume)
                if (*Link == Volume)
                {
                    *Link = Volume->NextPhysicsVolume;
                    Volume->NextPhysicsVolume = nullptr;
                    break;
                }
    if (UAudioSubsystem* Audio = LevelAudio(this))
        Audio->NoteDestroy(Actor);
    Actor->ConditionalDestroy();
    // The memory is not freed here: the actor joins the level's destroyed list, newest first, and
    // CleanupDestroyed frees it later, after clearing references to it.
    Actor->Deleted = FirstDeleted;
    FirstDeleted = Actor;
    return 1;
}

namespace
{
// A damaged archive can link the destroyed list into a loop, which the
// clean-up would follow into actors it has already freed. Finds the loop
// (two walkers at different speeds), warns and opens it at its last link,
// so every member is still freed once.
void OpenDestroyedLoop(ULevel* Level)
{
    AActor* Slow = Level->FirstDeleted;
    AActor* Fast = Level->FirstDeleted;
    // A list without a loop lets Fast reach the end, and nothing is changed. Take four actors, the
    // fourth linked back to the second. The walkers meet at the fourth; one restarted from the
    // head and one going on from there then meet at the second, the loop's start. The fourth
    // actor's link is cut.
    while (Fast && Fast->Deleted)
    {
        Slow = Slow->Deleted;
        Fast = Fast->Deleted->Deleted;
        if (Slow != Fast)
            continue;
        // Where the loop starts: as far from the head as the meeting point
        // is from it, going round.
        AActor* Start = Level->FirstDeleted;
        while (Start != Slow)
        {
            Start = Start->Deleted;
            Slow = Slow->Deleted;
        }
        AActor* Last = Start;
        while (Last->Deleted != Start)
            Last = Last->Deleted;
        GLog->Logf(NAME_Warning, "%s: the destroyed list loops back to %s", Level->GetFullName(),
                   Start->GetFullName());
        Last->Deleted = nullptr;
        return;
    }
}
} // namespace

void ULevel::CleanupDestroyed(UBOOL bForce)
{
    // An unforced clean-up compacts the list and then waits until DESTROY_BATCH actors have
    // gathered. A forced one frees whatever there is.
    if (!bForce)
        CompactActors();
    if (!FirstDeleted)
        return;
    OpenDestroyedLoop(this);
    if (!bForce)
    {
        INT Count = 0;
        for (AActor* Actor = FirstDeleted; Actor && Count < DESTROY_BATCH; Actor = Actor->Deleted)
            Count++;
        if (Count < DESTROY_BATCH)
            return;
    }
    // References are cleared in the live actors while the destroyed ones are still readable and
    // their bDeleteMe can be tested. Freeing those first would leave pointers to freed memory.
    for (INT i = 0; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i))
            Actor->GetClass()->CleanupDestroyed((BYTE*)Actor);
    // The level's own lists hold no property records: they drop the
    // destroyed actors here.
    auto Prune = [](auto& List) {
        for (INT i = 0; i < List.Num();)
        {
            const AActor* Entry = reinterpret_cast<const AActor*>(List(i));
            if (Entry && Entry->bDeleteMe)
                List.Remove(i);
            else
                i++;
        }
    };
    Prune(TickNextPawns);
    Prune(SkyZoneActors);
    Prune(LightProjectors);
    Prune(RenderActors);

    while (AActor* Actor = FirstDeleted)
    {
        FirstDeleted = Actor->Deleted;
        // Only a damaged archive puts a live actor here: it stays alive.
        if (!Actor->bDeleteMe)
        {
            GLog->Logf(NAME_Warning, "%s: %s on the destroyed list was never destroyed", GetFullName(),
                       Actor->GetFullName());
            Actor->Deleted = nullptr;
            continue;
        }
        if (Actor->MeshInstance && !GIsLoading)
        {
            if (!bForce)
                g_need_skip_ps2buffer = 1;
            // The wait comes before the delete, so that a DMA transfer still running does not read
            // a freed mesh instance.
            WaitDma1();
            delete Actor->MeshInstance;
            Actor->MeshInstance = nullptr;
        }
        delete Actor;
    }
}

namespace
{
// The groups keep their storage and count their controllers afresh as the
// actors are added again.
void EmptyTickGroups(ULevel* Level)
{
    for (auto& Group : Level->TickGroups)
    {
        Group.GroupActors.Reset();
        Group.ControllerCount = 0;
    }
}
} // namespace

namespace
{
// Asks the cache for the head of an actor's record that a re-add reads: the
// virtual table, the class, the flag words with the group index, the owner.
// A list past the threshold outgrows the cache; fetching a few actors ahead
// overlaps their misses.
void PrefetchActorHead(const AActor* Actor)
{
    const char* Owner = (const char*)&Actor->Owner;
    for (const char* Line = (const char*)Actor; Line < Owner; Line += 64)
        __builtin_prefetch(Line);
    __builtin_prefetch(Owner);
}
} // namespace

void ULevel::CompactActors()
{
    if (Actors.Num() <= COMPACT_THRESHOLD)
        return;
    // One pass drops the empty and destroyed slots and files each live actor
    // again at its new slot, in slot order as a separate refile would: a
    // re-add reads the actor, its owner and the groups, never the list.
    EmptyTickGroups(this);
    const INT Num = Actors.Num();
    const INT First = iFirstDynamicActor > 0 ? iFirstDynamicActor : 0;
    // Write does not get ahead of Read, so packing in place overwrites just slots already read. If
    // slots 2 to 5, with 2 as the first, hold a live actor, nothing, a live actor and nothing, the
    // live ones end at 2 and 3 and the last two slots are removed.
    INT Write = First;
    constexpr INT Ahead = 8;
    for (INT Read = First; Read < Num; Read++)
    {
        if (Read + Ahead < Num && Actors(Read + Ahead))
            PrefetchActorHead(Actors(Read + Ahead));
        AActor* Actor = Actors(Read);
        if (Actor && !Actor->bDeleteMe)
        {
            Actors(Write) = Actor;
            AddActor(Actor, Write++);
        }
    }
    if (Write < Num)
        Actors.Remove(Write, Num - Write);
}

// Files the live dynamic actors into emptied groups under the slots they have, without packing the
// list.
void ULevel::RefileTickGroups()
{
    EmptyTickGroups(this);
    for (INT i = iFirstDynamicActor > 0 ? iFirstDynamicActor : 0; i < Actors.Num(); i++)
        if (AActor* Actor = Actors(i); Actor && !Actor->bDeleteMe)
            AddActor(Actor, i);
}

/*-----------------------------------------------------------------------------
	Explosion damage.
-----------------------------------------------------------------------------*/

namespace
{
struct FBlastNames
{
    FName KvDemolitionsUnit{"KvDemolitionsUnit"};
    FName KvTakeDamage{"KvTakeDamage"};
    FName EyePosition{"EyePosition"};
    FName ManageExplosionEffects{"ManageExplosionEffects"};
    FName IncrementRoundsFired{"IncrementRoundsFired"};
};
const FBlastNames& BlastNames()
{
    static const FBlastNames Names;
    return Names;
}

enum
{
    BLAST_DAMAGE_KIND = 3,
    BLAST_KILL = 999999,
};

void SendTakeDamage(AActor* Receiver, INT Kill, INT Stun, APawn* Instigator, FVector HitLocation, FVector Momentum)
{
    // The list of actors was made before the first event, so an earlier event of the same blast
    // may have destroyed this receiver.
    if (Receiver->bDeleteMe)
        return;
    struct
    {
        INT Kill;
        INT Stun;
        APawn* Instigator;
        FVector HitLocation;
        FVector Momentum;
        BYTE DamageKind;
        INT Extra;
        INT ReturnValue;
    } Parms{Kill, Stun, Instigator, HitLocation, Momentum, BLAST_DAMAGE_KIND, 0, 0};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(BlastNames().KvTakeDamage), &Parms);
}

void SendRoundsFired(ALevelInfo* Level, APawn* Instigator)
{
    if (!Level || !Level->Game)
        return;
    struct
    {
        APawn* Instigator;
        INT Value;
    } Parms{Instigator, 0};
    Level->Game->ProcessEvent(Level->Game->FindFunctionChecked(BlastNames().IncrementRoundsFired), &Parms);
}

FVector EyeOffset(APawn* Pawn)
{
    struct
    {
        FVector ReturnValue;
    } Parms{FVector(0, 0, 0)};
    Pawn->ProcessEvent(Pawn->FindFunctionChecked(BlastNames().EyePosition), &Parms);
    return Parms.ReturnValue;
}

// A GMem mark released however the blast's events end.
struct FBlastScratch
{
    FMemStackMark Mark{GMem};
    ~FBlastScratch() { Mark.Pop(); }
};
} // namespace

// Damages what the radius query finds, with InnerRadius bounding the full effect. The kinds are
// treated in separate passes, so an actor that fits more than one can get more than one event.
// Without a level or hash the list is empty, and at most the closing count event is sent.
void AActor::ExplosionDamage(FVector Center, FLOAT InnerRadius, FLOAT OuterRadius, INT Damage, UBOOL bCountHits,
                             FLOAT ConeDot, BYTE EffectKind)
{
    UClass* DemolitionsClass = FindObject<UClass>(ANY_PACKAGE, *BlastNames().KvDemolitionsUnit);
    FBlastScratch Scratch;
    FCheckResult* List =
        XLevel && XLevel->Hash ? XLevel->Hash->ActorRadiusCheck(GMem, Center, OuterRadius, 0) : nullptr;
    const UBOOL bCone = ConeDot != -1.0f;
    FVector Facing(1, 0, 0);
    if (bCone)
        Facing = (GMath.IdentityCoords / FRotator(0, Rotation.Yaw, Rotation.Roll)).XAxis;
    // Whether From lies in the blast cone: its horizontal direction toward
    // this actor against the facing.
    auto InCone = [&](const FVector& From) {
        // Height is left out, so the cone is a wedge seen from above. A target straight above or
        // below gives a zero vector with a dot product of 0, which is inside for a ConeDot of 0 or
        // less.
        FVector Toward = Location - From;
        Toward.Z = 0;
        const FLOAT Size = Toward.Size();
        if (Size >= 0.0000001f)
            Toward = Toward / Size;
        return (Toward | Facing) >= ConeDot;
    };
    auto ClearFromCenter = [&](AActor* Source, const FVector& To, AActor* Target, DWORD Flags) {
        FCheckResult Hit(1.0f);
        return XLevel->SingleLineCheck(Hit, Source, To, Center, Flags, FVector(0, 0, 0)) || Hit.Actor == Target;
    };
    auto AimPoint = [](const AActor* A) { return A->bUseVisibilityPoint ? A->VisibilityPoint : A->Location; };
    const FLOAT InnerSq = InnerRadius * InnerRadius;

    // Demolition units: a fixed event inside the inner radius.
    for (FCheckResult* Hit = List; DemolitionsClass && Hit; Hit = Hit->Next)
    {
        AActor* A = Hit->Actor;
        if (!A || A == this || !A->IsA(DemolitionsClass))
            continue;
        if ((A->Location - Center).SizeSquared() < InnerSq && ClearFromCenter(this, AimPoint(A), A, TRACE_World))
            SendTakeDamage(A, 0, 0, nullptr, FVector(0, 0, 0), FVector(0, 0, 0));
    }

    // Damageable actors: damage falling off with distance.
    for (FCheckResult* Hit = List; Hit; Hit = Hit->Next)
    {
        AActor* A = Hit->Actor;
        if (!A || A == this || !A->bExplosionTarget || A->bDeleteMe)
            continue;
        const FVector Aim = AimPoint(A);
        const FLOAT DistSq = (Aim - Center).SizeSquared();
        const UBOOL bInside = DistSq < InnerSq;
        const UBOOL bVisible = (bInside && !bCone) || ClearFromCenter(this, Aim, A, TRACE_World);
        // Inside the inner radius cover does not help; farther out the line from the centre must
        // be clear.
        if (!bInside && !bVisible)
            continue;
        if (bCone && DistSq != 0.0f && !InCone(Aim) && DistSq > 0.25f * InnerSq)
            continue;
        const INT Amount = bInside ? Damage
                                   : appTruncOrZero((FLOAT)Damage * (1.0f - (appSqrt(DistSq) - InnerRadius) /
                                                                                (OuterRadius - InnerRadius)));
        SendTakeDamage(A, Amount, 0, Instigator, Aim, Aim - Center);
    }

    // Pawns: kill and stun, with the kill zone at the centre.
    INT Hurt = 0;
    for (FCheckResult* Hit = List; Hit; Hit = Hit->Next)
    {
        APawn* P = Cast<APawn>(Hit->Actor);
        if (!P || !P->IsAlive() || P->bDeleteMe)
            continue;
        if (Instigator && Level->NetMode != 0 && Instigator->PawnType == 1)
        {
            if (!Instigator->bCanHurtFriends && Instigator->IsFriend(P))
                continue;
            if (!Instigator->bCanHurtNeutrals && Instigator->IsNeutral(P))
                continue;
        }
        FVector Exposed = P->Location;
        if (!ClearFromCenter(P, Exposed, P, TRACE_DamageCheck | TRACE_World))
        {
            Exposed = P->Location + EyeOffset(P);
            if (!ClearFromCenter(P, Exposed, P, TRACE_DamageCheck | TRACE_World))
                continue;
        }
        const FLOAT Dist = (Exposed - Center).Size();
        const UBOOL bInCone = !bCone || InCone(P->Location);
        INT Kill = 0;
        if (ConeDot == 0.0f && !bInCone)
        {
            // Behind the charge: stunned only, and only near it.
            if (Dist < 0.5f * OuterRadius)
                SendTakeDamage(P, 0, Damage, Instigator, P->Location, P->Location - Center);
            continue;
        }
        INT Stun = 0;
        // In the cone and within the inner radius the kill amount is the fixed BLAST_KILL,
        // whatever Damage is; Damage then sets just the stun.
        if (bInCone && Dist <= InnerRadius)
        {
            Kill = BLAST_KILL;
            Stun = Damage;
        }
        else
        {
            FLOAT Share = 0.0f;
            if (bInCone)
                Share = 1.0f - (Dist - InnerRadius) / (OuterRadius - InnerRadius);
            else if (Dist <= 0.5f * InnerRadius)
                Share = 1.0f - Dist / (0.5f * InnerRadius);
            // An exposed point beyond the outer radius gives a negative share. The clamp makes it
            // 0, and the pawn is passed over below.
            const FLOAT Amount = (FLOAT)Damage * Share;
            Kill = appTruncOrZero(Amount > 0.0f ? Amount : 0.0f);
            Stun = appTruncOrZero(1.35f * (FLOAT)Kill);
        }
        if (Kill == 0)
            continue;
        if (EffectKind != 0)
        {
            struct
            {
                FVector Center;
                BYTE EffectKind;
            } Parms{Center, EffectKind};
            P->ProcessEvent(P->FindFunctionChecked(BlastNames().ManageExplosionEffects), &Parms);
        }
        // The state is noted before the damage event, because that event may change it and the
        // comparison afterwards decides whether the hit counts.
        const BYTE HealthBefore = P->HealthState;
        SendTakeDamage(P, Kill, Stun, Instigator, Exposed, Exposed - Location);
        if (bCountHits && P->HealthState != HealthBefore && Instigator && !Instigator->IsFriend(P))
        {
            Hurt++;
            SendRoundsFired(Level, Instigator);
        }
    }
    if (bCountHits && Hurt == 0)
        SendRoundsFired(Level, Instigator);
}

void AActor::execExplosionDamage(FFrame& Stack, void*)
{
    P_GET_VECTOR(Center);
    P_GET_FLOAT(InnerRadius);
    P_GET_FLOAT(OuterRadius);
    P_GET_INT(Damage);
    P_GET_UBOOL(bCountHits);
    // This argument is stepped by hand and not through a macro, so that its preset of -1 remains
    // when the script leaves it out. The reads must follow the order of the script's parameters.
    FLOAT ConeDot = -1.0f;
    Stack.Step(Stack.Object, &ConeDot);
    P_GET_BYTE(EffectKind);
    P_FINISH;
    ExplosionDamage(Center, InnerRadius, OuterRadius, Damage, bCountHits, ConeDot, EffectKind);
}
