// Saved games within a mission: the running level written as a package to
// an in-memory file and loaded back over the same level objects, after which
// the level's derived state is rebuilt.
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnName.h"
#include "engine/XnClient.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "materials/XnEmitter.h"
#include "physics/XnModel.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

BYTE GCompileMaterialsRevision = 0;

namespace
{
// The level information's save-state byte while saving and loading.
constexpr BYTE SavingState = 2;
constexpr BYTE LoadingState = 1;
// What the load's collection keeps besides the native objects.
constexpr DWORD LoadKeepFlags = 0x04000000;

// Everything put back whether the package code succeeded or failed.
struct FSaveScope
{
    ULevel* Level;
    UModel* Model;
    explicit FSaveScope(ULevel* InLevel) : Level(InLevel), Model(InLevel->Model)
    {
        GIsSavegame = 1;
        Level->Model = nullptr;
    }
    ~FSaveScope()
    {
        Level->Model = Model;
        GIsSavegame = 0;
    }
};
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
    Level->CleanupDestroyed(1);
    Info->SaveGameState = SavingState;
    UBOOL Saved = 0;
    {
        FSaveScope Scope(Level);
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
    Info->SaveGameState = 0;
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
    Info->SaveGameState = LoadingState;
    Info->ResetPending = 0;

    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    APlayerController* Controller = Viewport ? Viewport->Actor : nullptr;
    UPlayer* ControllerLink = Controller ? Controller->Player : nullptr;
    Level->SetActorCollision(0, 0);

    UObject* Loaded = nullptr;
    {
        FSaveScope Scope(Level);
        GIsSavegame = 1;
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
        GIsSavegame = 1;
    }
    if (Viewport)
        Viewport->Actor = Controller;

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
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (AActor* Actor = Level->Actors(i))
        {
            Actor->UpdateRenderData();
            Actor->PostLoadGame();
        }
    Info->SaveGameState = 0;
    Level->BuildSkyZoneActors();

    GCompileMaterialsRevision++;
    GIsSavegame = 0;
    CollectGarbage(LoadKeepFlags);
    return Loaded != nullptr;
}
