// Saved games within a mission: the running level written as a package to
// an in-memory file and loaded back over the same level objects, after which
// the level's derived state is rebuilt.
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnName.h"
#include "engine/XnClient.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "console/KeptState.h"
#include "engine/XnRenderDevice.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnTexture.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnMesh.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

BYTE GCompileMaterialsRevision = 0;
XN_KEPT UBOOL bStartFlash = 0;

namespace
{
// The level information's save-state byte while saving and loading.
constexpr BYTE SavingState = 2;
constexpr BYTE LoadingState = 1;
// The load's collection keeps the native objects (and the resource classes
// it lists).
constexpr DWORD LoadKeepFlags = 0x04000000;

// A reloaded particle emitter whose automatic-reset timer has run out is
// set to initialise again at its next tick, with these two timers.
constexpr FLOAT ReloadedStartDelay = 30.0f;
constexpr FLOAT ReloadedAutoResetDelay = 5.0f;
// The pawn's grenade effect of a flash-bang.
constexpr BYTE FlashBangEffect = 3;

// The level's BSP model is no part of a saved game: it is held out of the
// package code and put back whether that succeeded or failed.
struct FModelScope
{
    ULevel* Level;
    UModel* Model;
    explicit FModelScope(ULevel* InLevel) : Level(InLevel), Model(InLevel->Model) { Level->Model = nullptr; }
    ~FModelScope() { Level->Model = Model; }
};

// The animation state of every skeletal actor, held in the actors' slots
// for the time of a save; destroyed with the scope, saved or not.
struct FAnimInfoScope
{
    ULevel* Level;
    explicit FAnimInfoScope(ULevel* InLevel) : Level(InLevel)
    {
        for (AActor* Actor : Level->Actors)
        {
            if (!Actor)
                continue;
            Actor->SavedAnimInfo = nullptr;
            if (USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Actor->MeshInstance))
            {
                UKvAnimInfo* Info = ConstructObject<UKvAnimInfo>(UKvAnimInfo::StaticClass(), Level);
                Info->Take(Instance);
                Actor->SavedAnimInfo = Info;
            }
        }
    }
    ~FAnimInfoScope()
    {
        for (AActor* Actor : Level->Actors)
            if (Actor && Actor->SavedAnimInfo)
            {
                UKvAnimInfo* Info = Actor->SavedAnimInfo;
                Actor->SavedAnimInfo = nullptr;
                delete Info;
            }
    }
};

// The render device's cached sectors and layer textures of every terrain.
void FlushTerrains(ULevel* Level, URenderDevice* Device)
{
    for (AZoneInfo* Zone : Level->TerrainZones)
        for (INT i = 0; Zone && i < Zone->Terrains.Num(); i++)
        {
            ATerrainInfo* Terrain = Zone->Terrains(i);
            if (!Terrain)
                continue;
            for (UTerrainSector* Sector : Terrain->TerrainSectors)
                if (Sector)
                    Device->FlushResource(Sector->SectorIndices.GetCacheId());
            for (TerrainLayer& Layer : Terrain->TerrainLayers)
                if (FRenderResource* Resource = Layer.AlphaTexture ? Layer.AlphaTexture->GetRenderInterface() : nullptr)
                    Device->FlushResource(Resource->GetCacheId());
        }
}
} // namespace

void UGameEngine::ReorderLoadedActors(ULevel* Level)
{
    for (ULevelBase::LevelGroup& Group : Level->TickGroups)
    {
        Group.Parity = 0;
        Group.ControllerCount = 0;
        Group.GroupActors.Empty();
    }
    Level->CurrentAIGroup = 0;
    Level->CurrentTickGroup = 0;
    const INT Count = Level->Actors.Num();
    TArray<AActor*> Order;
    Order.Empty(Count);
    for (INT i = 0; i < Count && i < 2; i++)
        Order.AddItem(Level->Actors(i));
    for (INT i = 2; i < Count; i++)
        if (AActor* Actor = Level->Actors(i); Actor && Actor->bStatic)
            Order.AddItem(Actor);
    Level->iFirstDynamicActor = Order.Num();
    for (INT i = 2; i < Count; i++)
    {
        AActor* Actor = Level->Actors(i);
        if (Actor && Actor->bStatic)
            continue;
        if (Actor)
            Level->AddActor(Actor, Order.Num());
        Order.AddItem(Actor);
    }
    for (INT i = 0; i < Count; i++)
        Level->Actors(i) = Order(i);
}

UBOOL UGameEngine::SaveGame(const char* Filename)
{
    if (!GLevel)
        return 0;
    ULevel* Level = GLevel;
    ALevelInfo* Info = Level->GetLevelInfo();
    GIsSavegame = 1;
    Level->CleanupDestroyed(1);
    Info->ActivityState = SavingState;
    UBOOL Saved = 0;
    {
        FModelScope Scope(Level);
        FAnimInfoScope AnimInfos(Level);
        UObject* Package = Level->GetOuter();
        ResetLoaders(Package, 0, 0);
        try
        {
            Saved = SavePackage(Package, Level, 0, Filename, GLog, nullptr);
        }
        catch (...)
        {
            Saved = 0;
        }
        ResetLoaders(Package, 0, 0);
    }
    Info->ActivityState = 0;
    GIsSavegame = 0;
    UObject::PurgeFNames();
    return Saved;
}

UBOOL UGameEngine::LoadGame(const char* Filename)
{
    if (!GLevel)
        return 0;
    // Nothing to read: nothing changes.
    FFileManager* MemFiles = GGetMemFileManager ? GGetMemFileManager() : nullptr;
    if (!MemFiles || !MemFiles->SelectFile(Filename))
        return 0;

    ULevel* Level = GLevel;
    ALevelInfo* Info = Level->GetLevelInfo();
    // Set through the whole load, its events included, until the collection.
    GIsSavegame = 1;
    {
        struct
        {
            INT A, B;
        } Parms{0, 1};
        Info->ProcessEvent(Info->FindFunctionChecked(FName("ResetLevel")), &Parms);
    }
    if (Audio)
    {
        LetSoundsSettle(Info);
        Audio->StopAllSounds();
    }
    Level->CleanupDestroyed(1);
    Info->ActivityState = LoadingState;
    Info->ResetPending = 0;

    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    if (Viewport && Viewport->RenderDevice)
        FlushTerrains(Level, Viewport->RenderDevice);
    APlayerController* Controller = Viewport ? Viewport->Actor : nullptr;
    UPlayer* ControllerLink = Controller ? Controller->Player : nullptr;
    Level->SetActorCollision(0, 0);

    UObject* Loaded = nullptr;
    {
        FModelScope Scope(Level);
        UObject* Package = Level->GetOuter();
        ResetLoaders(Package, 0, 0);
        try
        {
            Loaded = LoadPackage(Package, "", 0);
        }
        catch (...)
        {
            Loaded = nullptr;
        }
        ResetLoaders(Package, 0, 0);
    }
    // A drag begun before the load ends with it; the player's position is
    // sent again.
    if (Viewport)
    {
        Viewport->Actor = Controller;
        Viewport->bDragging = 0;
    }
    if (Controller)
        Controller->bUpdatePosition = 1;

    Level->UpdateTerrainArrays();
    Level->Engine = this;
    Info->bBegunPlay = 0;
    Level->SetActorCollision(1, 0);
    Info->bBegunPlay = 1;
    Level->UpdateTime(Info);
    Level->TimeSeconds = Info->TimeSeconds;
    if (Controller)
    {
        Controller->Player = ControllerLink;
        Controller->ProcessEvent(Controller->FindFunctionChecked(FName("InitInputSystem")), nullptr);
    }

    ReorderLoadedActors(Level);
    TArray<AEmitter*> Emitters;
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (AActor* Actor = Level->Actors(i))
        {
            if (Actor->IsA(AEmitter::StaticClass()))
                Emitters.AddItem((AEmitter*)Actor);
            Actor->UpdateRenderData();
            Actor->PostLoadGame();
        }
    for (AEmitter* Emitter : Emitters)
        for (UParticleEmitter* Particles : Emitter->Emitters)
            if (Particles && (Particles->EmitterFlags & EF_Initialized) && Particles->AutoResetLeft == 0.0f)
            {
                Particles->EmitterFlags &= ~EF_Initialized;
                Particles->StartDelayLeft = ReloadedStartDelay;
                Particles->AutoResetLeft = ReloadedAutoResetDelay;
            }
    Info->ActivityState = 0;
    Level->BuildSkyZoneActors();

    // A flash-bang still working on the player flashes again; its deafness
    // starts afresh.
    if (APawn* Pawn = Controller ? Controller->Pawn : nullptr;
        Pawn && Pawn->GrenadeEffectType == FlashBangEffect && Pawn->GrenadeEffectTime > 0.0f)
    {
        bStartFlash = 0;
        Pawn->bFlashPending = 1;
    }

    GCompileMaterialsRevision++;
    GIsSavegame = 0;
    TArray<UClass*> Kept;
    for (UClass* Class : {UClass::StaticClass(), USound::StaticClass(), UMesh::StaticClass(),
                          UStaticMesh::StaticClass(), UStaticMeshInstance::StaticClass(),
                          USkeletalMeshInstance::StaticClass(), UTexture::StaticClass(), UModel::StaticClass()})
        Kept.AddItem(Class);
    CollectGarbage(LoadKeepFlags, &Kept);
    return Loaded != nullptr;
}
