/*
 * Runs a level's housekeeping between loading and teardown: reading and writing its record, filing
 * actors into three tick groups, tying cameras to viewports, and answering sound questions about
 * zones. The actor list is the shared state. Slot 0 holds the level info, slots 0 and 1 are never
 * reordered, and tick groups refer to actors by slot number, so whatever moves actors must
 * renumber the groups too. Serialize fills the list before PostLoad links the actors to the level
 * and builds the terrain lists. ComputeZoneDistances fills the table that
 * CalculateRadiusMultiplier reads, and RememberActors saves what ReconcileActors later restores.
 */
#include "world/XnLevel.h"

#include "core/XnMem.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "world/XnBulletTracer.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnTerrainInfo.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

IMPLEMENT_CLASS(ULevelBase)
IMPLEMENT_CLASS(ULevel)


UBOOL IsOfClassNamed(const UObject* Object, const char* Name)
{
    // Names compare without regard to case by their table index; a name not
    // in the table names no class.
    const FName Wanted(Name, FNAME_Find);
    if (Wanted == NAME_None)
        return 0;
    // The object's own class is tested first, then each superclass up to the root. A null Object
    // starts with a null Class, so the loop does not run and the answer is 0.
    for (UClass* Class = Object ? Object->GetClass() : nullptr; Class; Class = Class->GetSuperClass())
        if (Class->GetFName() == Wanted)
            return 1;
    return 0;
}

/*-----------------------------------------------------------------------------
	Perlin tables.
-----------------------------------------------------------------------------*/

namespace
{
// A fresh draw mapped onto [-1, 1).
FLOAT PerlinDraw()
{
    // A remainder of 0 gives -1, 256 gives 0 and 511 gives 255/256, so 1 itself is not reached and
    // the values lie 1/256 apart.
    return (FLOAT)(appRand() % 512 - 256) / 256.0f;
}

// Scales V to unit length; an all-zero gradient stays zero.
template <INT N>
void NormalizeGradient(FLOAT (&V)[N])
{
    FLOAT SizeSquared = 0.0f;
    for (FLOAT C : V)
        SizeSquared += C * C;
    // PerlinDraw can return exactly 0 for each component, and the scale below would then divide by
    // zero.
    if (SizeSquared == 0.0f)
        return;
    const FLOAT Scale = 1.0f / appSqrt(SizeSquared);
    for (FLOAT& C : V)
        C *= Scale;
}
} // namespace

FPerlinNoise::FPerlinNoise()
{
    // The draws come from the shared random sequence, so their order is part of the result:
    // drawing the gradients in another order, or shuffling first, gives different tables from the
    // same starting point.
    for (INT i = 0; i < BASE; i++)
    {
        Permutation[i] = i;
        Gradient1[i] = PerlinDraw();
        for (FLOAT& C : Gradient2[i])
            C = PerlinDraw();
        NormalizeGradient(Gradient2[i]);
        for (FLOAT& C : Gradient3[i])
            C = PerlinDraw();
        NormalizeGradient(Gradient3[i]);
    }
    // The shuffle only swaps entries, so the first 256 remain a permutation of 0 to 255 whatever
    // is drawn.
    for (INT i = BASE - 1; i > 0; i--)
    {
        const INT j = appRand() % BASE;
        const INT Swap = Permutation[i];
        Permutation[i] = Permutation[j];
        Permutation[j] = Swap;
    }
    // Repeats the tables behind themselves, so an index up to 513 can be looked up without
    // wrapping. The loop must run upwards: at i = 256 it copies entry 256 to 512, and entry 256
    // was itself written at i = 0.
    for (INT i = 0; i < BASE + 2; i++)
    {
        Permutation[BASE + i] = Permutation[i];
        Gradient1[BASE + i] = Gradient1[i];
        for (INT c = 0; c < 2; c++)
            Gradient2[BASE + i][c] = Gradient2[i][c];
        for (INT c = 0; c < 3; c++)
            Gradient3[BASE + i][c] = Gradient3[i][c];
    }
}

/*-----------------------------------------------------------------------------
	ULevelBase.
-----------------------------------------------------------------------------*/

ULevelBase::ULevelBase()
    : Actors(this), CurrentAIGroup(0), CurrentTickGroup(0), DeferredTicks(nullptr), NetworkDriver(nullptr),
      Engine(nullptr), LevelURL(nullptr)
{
}

namespace
{
// Keeps three things in step: the actor's own group number, the group's index list and its
// controller count. Group must be 0, 1 or 2, as it indexes TickGroups directly.
void JoinGroup(ULevelBase* Level, AActor* Actor, INT Index, INT Group)
{
    Actor->TickGroupIndex = Group;
    Level->TickGroups[Group].GroupActors.AddItem(Index);
    Level->TickGroups[Group].ControllerCount += (BYTE)(Actor->IsController() ? 1 : 0);
}
} // namespace

INT ULevelBase::AddActor(AActor* Actor, INT Index)
{
    // Group 2 is the default. An owned actor follows its owner's group; an owner marked 3, which
    // is no index into TickGroups, sends it to one of the two AI groups instead, and any other
    // value out of range falls back to 2.
    INT Group = 2;
    if (Actor->Owner)
    {
        Group = Actor->Owner->TickGroupIndex;
        if (Group == 3)
            Group = EmptierAIGroup(Actor);
        else if (Group < 0 || Group > 2)
            Group = 2;
    }
    else
    {
        // Names compare without regard to case, by their index.
        static const FName AIControllerName("KvAIController");
        // Only the immediate superclass is compared, so a class two levels below the named one
        // goes to group 2 when it has no owner.
        UClass* Super = Actor->GetClass()->GetSuperClass();
        if (Super && Super->GetFName() == AIControllerName)
            Group = EmptierAIGroup(Actor);
    }
    JoinGroup(this, Actor, Index, Group);
    return 0;
}

// Controllers are balanced against controllers, other actors against the whole member list. A tie
// goes to group 1: with 4 controllers in each the next joins group 1, and at 4 against 5 the one
// after joins group 0. Member lists may still hold indices of actors that have moved away, and
// these count as well.
INT ULevelBase::EmptierAIGroup(AActor* Actor) const
{
    const UBOOL IsController = Actor->IsController();
    const INT Size0 = IsController ? TickGroups[0].ControllerCount : TickGroups[0].GroupActors.Num();
    const INT Size1 = IsController ? TickGroups[1].ControllerCount : TickGroups[1].GroupActors.Num();
    return Size0 < Size1 ? 0 : 1;
}

// The controller count leaves the old group at once although the index stays in its list, so the
// two can disagree until that list is next cleaned. A FromGroup outside 0 to 2 means the actor was
// in no group, and nothing is subtracted.
void ULevelBase::MoveGroupActor(AActor* Actor, INT Index, INT FromGroup, INT ToGroup)
{
    JoinGroup(this, Actor, Index, ToGroup);
    if (FromGroup >= 0 && FromGroup < 3)
        TickGroups[FromGroup].ControllerCount -= (BYTE)(Actor->IsController() ? 1 : 0);
}

void ULevelBase::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (!Ar.Transacting)
    {
        // The list is written by hand as two counts followed by the references. Reading and
        // writing share this code, so the order here is the stored format.
        Ar.CountBytes((DWORD)Actors.Num() * (DWORD)sizeof(AActor*), (DWORD)Actors.Capacity * (DWORD)sizeof(AActor*));
        INT Num = Actors.Num();
        // The second count stands where a capacity would be.
        INT Stored = Num;
        Ar.ByteOrderSerialize(&Num, 4);
        Ar.ByteOrderSerialize(&Stored, 4);
        if (Ar.IsLoading())
        {
            // Each slot takes at least one byte: a count the archive cannot
            // hold fails before anything is allocated.
            if (Ar.ErrorFlag || !Ar.CheckStoredCount(Num, 1, (INT)sizeof(AActor*)))
            {
                GLog->Logf(NAME_Warning, "%s: damaged actor list (%i actors)", GetFullName(), Num);
                Ar.SetCriticalError();
                Actors.Empty();
                return;
            }
            // The slots are zeroed before any reference is read, so if the archive fails part way
            // the remaining ones are null rather than undefined.
            Actors.Empty(Num);
            Actors.AddZeroed(Num);
        }
        for (INT i = 0; i < Actors.Num() && !Ar.ErrorFlag; i++)
            SerializeRecordRef(Ar, Actors(i));
        // GetLevelInfo takes the level info from slot 0, so a list without one there cannot be
        // used. An empty list fails the same test. Returning early also skips LevelURL, and
        // ULevel::Serialize checks the critical flag before it reads on.
        if (Ar.IsLoading() && (Actors.Num() == 0 || !Cast<ALevelInfo>(Actors(0))))
        {
            GLog->Logf(NAME_Warning, "%s: the first actor is no level info", GetFullName());
            Ar.SetCriticalError();
            Actors.Empty();
            return;
        }
    }
    Ar << LevelURL;
}

void ULevelBase::Destroy()
{
    // NetworkDriver is an untyped pointer: its memory is released without running a destructor.
    // Clearing it keeps a repeated call from freeing it twice.
    if (NetworkDriver)
    {
        appFree(NetworkDriver);
        NetworkDriver = nullptr;
    }
    UObject::Destroy();
}

/*-----------------------------------------------------------------------------
	ULevel.
-----------------------------------------------------------------------------*/

ULevel::ULevel()
    : Model(nullptr), TextBlocks{}, TimeSeconds(0.0f), Hash(nullptr), FirstDeleted(nullptr), NewlySpawned(nullptr),
      InTick(0), FrameParity(0), iFirstDynamicActor(0), ZoneDistance{}, bDrawZeroExtentLineChecks(0),
      bDrawExtentLineChecks(0), bDrawPointChecks(0), bPostRenderInteractions(0), bRenderedThisFrame(0),
      bDrawLightBeams(0),
      bSkinningMaterial(0), bDynamicActorPass(0), BulletTracers(nullptr)
{
}

ALevelInfo* ULevel::GetLevelInfo() const
{
    return Actors.Num() ? Cast<ALevelInfo>(Actors(0)) : nullptr;
}

void ULevel::Serialize(FArchive& Ar)
{
    ULevelBase::Serialize(Ar);
    if (Ar.CriticalErrorFlag)
        return;
    SerializeRecordRef(Ar, Model);
    // A loaded level keeps the time it was constructed with.
    FLOAT StoredTime = TimeSeconds;
    Ar.ByteOrderSerialize(&StoredTime, 4);
    SerializeRecordRef(Ar, FirstDeleted);
    for (UObject*& Block : TextBlocks)
        Ar << Block;
    Ar << TravelInfo;
    // The model is loaded along with the level because PostLoad ends in UpdateTerrainArrays, which
    // walks the model's zones.
    if (Model && !Ar.Transacting)
        Ar.Preload(Model);
    // Archives below licensee version 13 do not carry this map, so reading it from them would
    // consume bytes that belong to something else. Passes that neither load nor save skip it too.
    if (Ar.LicenseeVersion >= 13 && (Ar.IsLoading() || Ar.IsSaving()))
        Ar << LevelStrings;
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        // The destroyed actors behind the head are linked through the actors
        // alone: they are the level's until CleanupDestroyed frees them, so
        // the collector must not free them first. A damaged list may loop:
        // no walk is longer than there are objects.
        INT Left = UObject::GObjObjects.Num();
        // The walk starts behind the head because FirstDeleted itself was already passed to the
        // archive above.
        for (AActor* Next = FirstDeleted ? FirstDeleted->Deleted : nullptr; Next && Left-- > 0;)
        {
            // The next link is read before the archive gets the reference, and the archive gets a
            // local copy, so a change it makes to that pointer neither breaks the walk nor alters
            // the list.
            AActor* Actor = Next;
            Next = Next->Deleted;
            SerializeRecordRef(Ar, Actor);
        }
        // The sky zone list is reported and visited only here, so it is not part of the saved
        // level.
        Ar.CountBytes((DWORD)SkyZoneActors.Num() * (DWORD)sizeof(AActor*),
                      (DWORD)SkyZoneActors.Capacity * (DWORD)sizeof(AActor*));
        for (AActor*& Actor : SkyZoneActors)
            SerializeRecordRef(Ar, Actor);
    }
}

void ULevel::PostLoad()
{
    UObject::PostLoad();
    // Searches all objects rather than the Actors list, so an actor in the same outer is linked to
    // this level even if it holds no slot.
    for (UObject* Object : UObject::GObjObjects)
    {
        AActor* Actor = Cast<AActor>(Object);
        if (!Actor || Actor->GetOuter() != GetOuter())
            continue;
        APlayerController* Player = Cast<APlayerController>(Actor);
        if (Player && (Player->ShowFlags & 0x100))
            continue;
        Actor->XLevel = this;
    }
    // The level owns this manager; Destroy deletes it.
    BulletTracers = new FBulletTracerManager();
    BulletTracers->Level = this;
    TerrainZones.Empty();
    ALevelInfo* Info = GetLevelInfo();
    // Without a model no actor is registered with the level info, no render data is updated and
    // TerrainZones stays empty. The unique adds keep an entry that is already in the level info's
    // lists from appearing twice.
    if (Model)
        for (INT i = 0; i < Actors.Num(); i++)
        {
            AActor* Actor = Actors(i);
            if (!Actor)
                continue;
            if (Info)
            {
                if (APlayerReplicationInfo* PRI = Cast<APlayerReplicationInfo>(Actor))
                    Info->PlayerReplicationInfos.AddUniqueItem(PRI);
                if (AKvAbstractSoundReplicationInfo* SRI = Cast<AKvAbstractSoundReplicationInfo>(Actor))
                    Info->SoundReplicationInfos.AddUniqueItem(SRI);
            }
            Actor->UpdateRenderData();
            AZoneInfo* Zone = Cast<AZoneInfo>(Actor);
            if (Zone && Zone->bTerrainZone)
                TerrainZones.AddItem(Zone);
        }
    bDrawLightBeams = 1;
    bSkinningMaterial = 0;
    bDynamicActorPass = 1;
    UpdateTerrainArrays();
}

void ULevel::Destroy()
{
    // The hash is deleted without taking the actors out one by one, and before the base class
    // tears down the rest of the level.
    if (Hash)
    {
        delete Hash;
        Hash = nullptr;
    }
    if (BulletTracers)
    {
        delete BulletTracers;
        BulletTracers = nullptr;
    }
    ULevelBase::Destroy();
}

void ULevel::Modify()
{
    UObject::Modify();
    if (Model)
        Model->Modify();
}

void ULevel::SetActorCollision(UBOOL bCollision, UBOOL bSkipRemoval)
{
    // The push is matched by the pop at the end, so every path has to reach it; an early return in
    // between would leave the two unbalanced.
    GMalloc->MemDebugPush(2);
    // Whether Hash is set is the only record of collision being on, so asking for the present
    // state again does nothing. Turning it on enters only actors that have bCollideActors set at
    // that moment.
    if (bCollision && !Hash)
    {
        Hash = GNewCollisionHash();
        for (AActor* Actor : Actors)
            if (Actor && Actor->bCollideActors)
                Hash->AddActor(Actor);
    }
    else if (!bCollision && Hash)
    {
        // With bSkipRemoval the table is dropped as a whole and RemoveActor is called for no
        // actor.
        if (!bSkipRemoval)
            for (AActor* Actor : Actors)
                if (Actor && Actor->bCollideActors)
                    Hash->RemoveActor(Actor);
        delete Hash;
        Hash = nullptr;
    }
    GMalloc->MemDebugPop();
}

UBOOL ULevel::Exec(const char*, FOutputDevice&)
{
    return 0;
}

void ULevel::ShrinkLevel()
{
    if (Model)
        Model->ShrinkModel();
}

void ULevel::UpdateTerrainArrays()
{
    if (!Model)
        return;
    // All zone lists are emptied before any terrain is filed, so terrains that moved or are going
    // away do not linger in their former zone.
    for (FZoneProperties& Zone : Model->Zones)
        if (Zone.ZoneActor)
            Zone.ZoneActor->Terrains.Empty();
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        // A terrain being destroyed rebuilds the lists to leave them.
        if (!Actor || Actor->bDeleteMe || (Actor->GetFlags() & OF_Destroyed) ||
            !Actor->IsA(ATerrainInfo::StaticClass()))
            continue;
        // The zone is worked out afresh first, because the terrain is filed under Region.Zone.
        Actor->SetZone(1, 0);
        if (Actor->Region.Zone)
            Actor->Region.Zone->Terrains.AddUniqueItem((ATerrainInfo*)Actor);
    }
    // This comes after the walk, so a terrain that was filed under the level info itself is
    // dropped from its list again.
    if (ALevelInfo* Info = GetLevelInfo())
        Info->Terrains.Empty();
}

void ULevel::DetailChange(INT NewDetail)
{
    ALevelInfo* Info = GetLevelInfo();
    // Only the lowest bit counts: 2 turns high detail off and 3 turns it on.
    Info->bHighDetailMode = NewDetail & 1;
    if (Info->Game)
        Info->Game->ProcessEvent(Info->Game->FindFunctionChecked(FName("DetailChange")), nullptr);
}

void ULevel::UpdateTime(ALevelInfo* Info)
{
    appSystemTime(Info->Year, Info->Month, Info->DayOfWeek, Info->Day, Info->Hour, Info->Minute, Info->Second,
                  Info->Millisecond);
}

UBOOL ULevel::IsAudibleAt(FVector SoundLocation, FVector ListenerLocation, AActor* SourceActor,
                          ESoundOcclusion Occlusion)
{
    // The default and BSP modes test the model alone, and a level without a model blocks nothing.
    // OCCLUSION_None and stored values outside the enum both reach the last case and count as
    // audible.
    switch (Occlusion)
    {
    case OCCLUSION_Default:
    case OCCLUSION_BSP:
        return !Model || Model->FastLineCheck(SoundLocation, ListenerLocation);
    case OCCLUSION_StaticMeshes:
    {
        FCheckResult Hit(1.0f);
        // SingleLineCheck takes the end before the start, so this line runs from the listener to
        // the sound. It returns 1 when nothing was hit, which is the answer wanted here.
        return SingleLineCheck(Hit, SourceActor, SoundLocation, ListenerLocation,
                               TRACE_StopAtFirstHit | TRACE_WorldGeometry | TRACE_Level | TRACE_Movers);
    }
    default:
        return 1;
    }
}

FLOAT ULevel::CalculateRadiusMultiplier(INT ZoneA, INT ZoneB)
{
    // Zones outside the table are joined to nothing.
    if (ZoneA < 0 || ZoneA >= MAX_ZONES || ZoneB < 0 || ZoneB >= MAX_ZONES)
        return 0.0f;
    // 255 marks zones that no chain joins. It cannot be mistaken for a real distance, as the
    // longest possible among 128 zones is 127.
    const INT Distance = ZoneDistance[ZoneA][ZoneB];
    if (Distance == 255)
        return 0.0f;
    // Squaring the distance makes the falloff steepen: the same zone gives 1, one step 0.85, two
    // steps about 0.52 and three about 0.23.
    return appPow(0.85f, (FLOAT)(Distance * Distance));
}

/*-----------------------------------------------------------------------------
	Preparation after loading.
-----------------------------------------------------------------------------*/

namespace
{
// Calls Visit(Zone) for every zone whose bit is set, in zone order.
template <class F>
void ForEachZone(const FZoneBits& Bits, F&& Visit)
{
    // Left & (Left - 1) clears the lowest set bit, so each pass visits one zone and empty words
    // cost nothing. Bit 5 of word 2 is zone 2 * 32 + 5 = 69.
    for (INT w = 0; w < 4; w++)
        for (DWORD Left = Bits.Words[w]; Left; Left &= Left - 1)
            Visit(w * 32 + __builtin_ctz(Left));
}
} // namespace

void ULevel::ComputeZoneDistances()
{
    for (INT i = 0; i < MAX_ZONES; i++)
        for (INT j = 0; j < MAX_ZONES; j++)
            ZoneDistance[i][j] = i == j ? 0 : 255;
    if (!Model)
        return;
    // Breadth first from every zone over the zones' own connectivity: the
    // zones first reached at step d lie d steps away.
    for (INT i = 0; i < MAX_ZONES; i++)
    {
        // Row i follows the links outwards from zone i, so the table is symmetric only where the
        // connectivity is.
        FZoneBits Reached;
        Reached.Set(i);
        FZoneBits Frontier = Reached;
        for (INT Distance = 1; Distance < MAX_ZONES; Distance++)
        {
            FZoneBits Next;
            ForEachZone(Frontier, [&](INT Zone) {
                for (INT w = 0; w < 4; w++)
                    Next.Words[w] |= Model->Zones[Zone].Connectivity.Words[w];
            });
            DWORD Any = 0;
            for (INT w = 0; w < 4; w++)
            {
                // Zones reached earlier are taken out, so each keeps its first and therefore
                // shortest distance. If 0 joins 1 and 1 joins 2, step 1 from zone 0 finds 1; step
                // 2 finds 0 and 2 again, drops 0 and gives 2 the distance 2.
                Next.Words[w] &= ~Reached.Words[w];
                Reached.Words[w] |= Next.Words[w];
                Any |= Next.Words[w];
            }
            // Nothing new was reached, so further steps could not add anything; zones still
            // unvisited keep 255.
            if (!Any)
                break;
            ForEachZone(Next, [&](INT Zone) { ZoneDistance[i][Zone] = (BYTE)Distance; });
            Frontier = Next;
        }
    }
}

void ULevel::OrderActorList()
{
    // Fresh groups: their controller counts start again with their lists;
    // group 2, where most actors go, has room for all of them.
    const INT Count = Actors.Num();
    for (LevelGroup& Group : TickGroups)
    {
        Group.Parity = 0;
        Group.ControllerCount = 0;
        Group.GroupActors.Empty(&Group == &TickGroups[2] ? Count : 0);
    }

    // One look at each actor: the ones without bKeepInActorList leave the
    // list (they are not destroyed), the others go to their part of it,
    // gathered on the scratch stack and written back in place. A dynamic
    // actor joins its tick group at once, numbered among the dynamic ones;
    // the numbers move past the static actors once those are counted.
    FMemStackMark Mark(GMem);
    // Each array has room for the whole list, since all the actors could fall into one class; the
    // loop below therefore needs no bounds checks.
    AActor** Statics = New<AActor*>(GMem, Count);
    AActor** Lates = New<AActor*>(GMem, Count);
    AActor** Dynamics = New<AActor*>(GMem, Count);
    INT NumStatics = 0, NumLates = 0, NumDynamics = 0;
    for (INT i = 2; i < Count; i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor || !Actor->bKeepInActorList)
            continue;
        if (!Actor->bStatic)
        {
            AddActor(Actor, NumDynamics);
            Dynamics[NumDynamics++] = Actor;
        }
        else if (Actor->bLateStatic)
            Lates[NumLates++] = Actor;
        else
            Statics[NumStatics++] = Actor;
    }

    // The first two slots stay as they are, even when null. With fewer than two actors nothing was
    // gathered and Out already equals Count.
    INT Out = Count < 2 ? Count : 2;
    for (INT i = 0; i < NumStatics; i++)
        Actors(Out++) = Statics[i];
    for (INT i = 0; i < NumLates; i++)
        Actors(Out++) = Lates[i];
    // With 3 static, 1 late static and 2 dynamic actors, Out is 2 + 3 + 1 = 6 here. The dynamic
    // ones joined their groups as 0 and 1 and become 6 and 7, the slots they are written to next.
    iFirstDynamicActor = Out;
    for (LevelGroup& Group : TickGroups)
        for (INT& Index : Group.GroupActors)
            Index += iFirstDynamicActor;
    for (INT i = 0; i < NumDynamics; i++)
        Actors(Out++) = Dynamics[i];
    CurrentAIGroup = 0;
    CurrentTickGroup = 0;
    if (Out < Count)
        Actors.Remove(Out, Count - Out);
    // Releases the three scratch arrays, so it must follow the last read from them.
    Mark.Pop();
}

/*-----------------------------------------------------------------------------
	Viewports and their actors.
-----------------------------------------------------------------------------*/

namespace
{
// Null when there is no engine or it has no client, in which case callers have no viewports to
// walk.
TArray<UViewport*>* ClientViewports(UEngine* Engine)
{
    return Engine && Engine->Client ? &Engine->Client->Viewports : nullptr;
}
} // namespace

void ULevel::RememberActors()
{
    TArray<UViewport*>* Viewports = ClientViewports(Engine);
    if (!Viewports)
        return;
    for (UViewport* Viewport : *Viewports)
    {
        APlayerController* Actor = Viewport->Actor;
        // Viewports showing another level keep their actor and their saved settings.
        if (!Actor || Actor->XLevel != this)
            continue;
        Viewport->SavedViewZoom = Actor->ViewZoom;
        Viewport->SavedFieldOfView = Actor->DesiredFOV;
        Viewport->SavedShowFlags = (INT)Actor->ShowFlags;
        Viewport->SavedRenderMode = Actor->RenderMode;
        Viewport->SavedViewMisc1 = Actor->ViewMisc1;
        Viewport->SavedViewMisc2 = Actor->ViewMisc2;
        // The empty link is what ReconcileActors looks for when it decides which viewports need a
        // camera.
        Viewport->Actor = nullptr;
    }
}

void ULevel::ReconcileActors()
{
    // All player links are cleared first, so a link left over from before cannot keep an unclaimed
    // camera alive in the last loop.
    for (AActor* Actor : Actors)
        if (APlayerController* Player = Cast<APlayerController>(Actor))
            Player->Player = nullptr;
    TArray<UViewport*>* Viewports = ClientViewports(Engine);
    if (Viewports)
    {
        for (UViewport* Viewport : *Viewports)
        {
            if (Viewport->Actor)
                continue;
            for (AActor* Actor : Actors)
            {
                ACamera* Camera = Cast<ACamera>(Actor);
                // A camera belongs to the viewport whose name equals its Tag, ignoring case; the
                // first match in list order is taken.
                if (Camera && appStricmp(*Camera->Tag, Viewport->GetName()) == 0)
                {
                    Viewport->Actor = Camera;
                    Camera->Player = Viewport;
                    break;
                }
            }
        }
        // Spawning waits until every viewport has looked for an existing camera, and it stays
        // outside the range loops over Actors, which must not see the list grow.
        for (UViewport* Viewport : *Viewports)
            if (!Viewport->Actor)
                SpawnViewActor(Viewport);
    }
    for (INT i = 0; i < Actors.Num(); i++)
    {
        ACamera* Camera = Cast<ACamera>(Actors(i));
        if (!Camera)
            continue;
        // A camera survives only if its Player is a viewport, so SpawnViewActor has to set that
        // link on the cameras it makes. Without a client no viewport claims one, and all cameras
        // are destroyed.
        if (UViewport* Viewport = Cast<UViewport>(Camera->Player))
        {
            Camera->ClearFlags(OF_Transactional);
            Camera->ViewZoom = Viewport->SavedViewZoom;
            Camera->DesiredFOV = Viewport->SavedFieldOfView;
            Camera->ShowFlags = (DWORD)Viewport->SavedShowFlags;
            Camera->RenderMode = Viewport->SavedRenderMode;
            Camera->ViewMisc1 = Viewport->SavedViewMisc1;
            Camera->ViewMisc2 = Viewport->SavedViewMisc2;
        }
        else
            DestroyActor(Camera, 0);
    }
}
