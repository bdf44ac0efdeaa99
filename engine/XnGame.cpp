/*
 * Takes the engine from one level to the next and starts play there. LoadMap drives the change: it
 * detaches the players from the old level, lets that level go, loads the new one, spawns the game
 * info picked by ChooseGameClass, runs BeginPlay and then gives each viewport a player. The steps
 * share GLevel, GEntry and the client's viewports, and GIsLoading stays set from LoadMap's start
 * to either of its returns. Further code withdraws actors that the game type does not offer, gives
 * script access to the map number and captures the mouse during drags.
 */
#include "engine/XnGame.h"

#include "core/FConfigCache.h"
#include "core/XnMem.h"
#include "core/XnParse.h"
#include "core/XnStandIns.h"
#include "core/XnSystem.h"
#include "engine/KvTimers.h"
#include "engine/XnClient.h"
#include "engine/XnGameHooks.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "materials/XnTexture.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/PSX2Main.h"
#include "platform/MovieHooks.h"
#include "render/scene/FSceneNode.h"
#include "render/util/XnStatGraph.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

IMPLEMENT_CLASS(UGameEngine)

INT GSignedInLive = 0;
INT Engine_IndexofVoice = 0;

// Null without a client or without viewports, so callers test one pointer instead of both
// conditions.
UViewport* FirstViewportOf(UClient* Client)
{
    return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
}

namespace
{
// Keep flags of the map-load collection; the flag that makes the collector
// drop every reference to an object.
constexpr DWORD MapLoadKeepFlags = 0x04000000;
constexpr DWORD EliminateReferences = 0x00000400;
// Sound slot of the front-end music faded out when a standalone level loads.
constexpr INT MenuMusicSlot = 5;

// The client's viewports; none without a client.
TArray<UViewport*>* ViewportsOf(UClient* Client)
{
    return Client ? &Client->Viewports : nullptr;
}

// Sends Receiver a script event with no parameters.
void SendEvent(UObject* Receiver, const char* Name)
{
    // The checked lookup treats a missing function as a fatal error, so Receiver's class must have
    // the event. The null parameter block means that an event with parameters cannot be sent this
    // way.
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(FName(Name)), nullptr);
}

// Visits every actor of the level, reading the count again at every step so
// that actors the events spawn are visited too.
template <class F>
void ForEachActor(ULevel* Level, F&& Visit)
{
    // Empty slots are skipped. Visit may append actors but must not shift the slots, or the actor
    // that moves into slot i would be passed over.
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (AActor* Actor = Level->Actors(i))
            Visit(Actor);
}

// The map name cut before its first ".".
FString BaseName(const FString& Map)
{
    // "Depot.v2.map" gives "Depot", and a name without a dot comes back whole.
    const INT Dot = Map.InStr(".");
    return Dot >= 0 ? Map.Left(Dot) : Map;
}

// Whether the address travels to another machine or listens for one.
UBOOL IsMultiplayer(const FURL& URL, UClient* StandbyClient)
{
    // Callers pass DedicatedClient as StandbyClient, so its mere presence makes the result true,
    // even for a plain local address.
    return URL.Host.Len() || URL.HasOption("Listen") || StandbyClient;
}
} // namespace

/*-----------------------------------------------------------------------------
	Construction and the collector.
-----------------------------------------------------------------------------*/

UGameEngine::UGameEngine()
{
    ServerTravelURL = "";
    ProgressText = "";
    TravelText = "";
}

// Reports both levels to the archive, which is how a reference collector learns that the engine
// still uses them. A level held by GLevel alone could otherwise be freed while it is being played.
void UGameEngine::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    SerializeRecordRef(Ar, GLevel);
    SerializeRecordRef(Ar, GEntry);
}


/*-----------------------------------------------------------------------------
	Level change notices.
-----------------------------------------------------------------------------*/

namespace
{
// Tells the console of the first viewport and no other. Without a client, viewport or console the
// notice is dropped silently.
void NotifyConsole(UClient* Client, const char* Event)
{
    UViewport* Viewport = FirstViewportOf(Client);
    if (Viewport && Viewport->Console)
        SendEvent(Viewport->Console, Event);
}
} // namespace

// LoadMap calls this before it detaches the players, so the console's handler still finds the old
// level and its controllers in place.
void UGameEngine::NotifyLevelChange()
{
    NotifyConsole(Client, "NotifyLevelChange");
}

void UGameEngine::NotifyBeforeLevelChange()
{
    NotifyConsole(Client, "NotifyBeforeLevelChange");
}

/*-----------------------------------------------------------------------------
	Map loading.
-----------------------------------------------------------------------------*/

UBOOL UGameEngine::IsEntryMap(const FURL& URL)
{
    // Compares the first five characters without regard to case, so "entry" and "Entry.map" match,
    // and so does a longer name such as "Entry2".
    return appStrnicmp(*URL.Map, "Entry", 5) == 0;
}

// Native code reaches script objects through C++ structs, so both sides must place a member at the
// same offset; otherwise reads and writes would hit the wrong memory. This compares a few sample
// members and stops the program at the first mismatch. One field added to the C++ Actor ahead of
// TimerCounter, for example, would show up as a higher C++ offset.
void UGameEngine::CheckScriptLayout()
{
    static const struct
    {
        const char* Class;
        const char* Member;
        INT Native;
    } Members[] = {
        {"Actor", "Owner", STRUCT_OFFSET(AActor, Owner)},
        {"Actor", "TimerCounter", STRUCT_OFFSET(AActor, TimerCounter)},
        {"PlayerController", "Player", STRUCT_OFFSET(APlayerController, Player)},
        {"Pawn", "CrouchRadius", STRUCT_OFFSET(APawn, CrouchRadius)},
    };
    UPackage* Engine = FindObject<UPackage>(nullptr, "Engine");
    for (const auto& Member : Members)
    {
        UClass* Class = Engine ? FindObject<UClass>(Engine, Member.Class) : nullptr;
        // A class or member the package lacks has no script offset (-1).
        INT Script = -1;
        // The search goes on after a matching offset and stops at a differing one, so if several
        // properties bear the name, each of them has to agree.
        UBOOL Found = 0;
        for (TFieldIterator<UProperty> It(Class); Class && It; ++It)
            if (appStricmp(It->GetName(), Member.Member) == 0)
            {
                Found = 1;
                Script = It->Offset;
                if (Script != Member.Native)
                    break;
            }
        // A missing package, class or member arrives here with Found at 0 and Script at -1, and is
        // as fatal as a wrong offset.
        if (!Found || Script != Member.Native)
            appErrorf("Class %s Member %s problem: Script=%i C++=%i", Member.Class, Member.Member, Script,
                      Member.Native);
    }
}

// Picks the game class from the first source that names one: a GAME= option, the server's map
// list, the level's own default, plain AGameInfo for the entry level, and last the launched
// mission. Options is filled on the way and LoadMap hands it to BeginPlay for InitGame.
UClass* UGameEngine::ChooseGameClass(const FURL& URL, ULevel* Level, FString& Options)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    FString GameClassName;
    if (!IsEntryMap(URL))
        for (INT i = 0; i < URL.Options.Num(); i++)
        {
            // Rebuilds the option text up to and including the first GAME= that has a value:
            // "Name=A", "GAME=Pkg.Cls" and "Listen" give "?Name=A?GAME=Pkg.Cls". An empty GAME=
            // does not end the loop.
            Options += "?";
            Options += URL.Options(i);
            FString Value;
            if (Parse(*URL.Options(i), "GAME=", Value) && Value.Len())
            {
                GameClassName = Value;
                break;
            }
        }
    if (!GameClassName.Len() && ((GIsServer && !GIsClient) || URL.HasOption("Listen")))
    {
        FString ServerFile;
        GConfig->GetString("Engine.Server", "CurrentServerFile", ServerFile);
        // The map list is indexed by the current map number: with CurrentMapNum at 3, the key is
        // "GameType[3]". If there are no server options, no current server file or no such key,
        // GameClassName stays empty and the level's default is tried next.
        char Key[32];
        appSnprintf(Key, sizeof(Key), "GameType[%i]", CurrentMapNum);
        if (GServerOptions && ServerFile.Len())
            GConfig->GetString(*GServerOptions->MapListSection, Key, GameClassName, *ServerFile);
    }

    // Name borrows the text of GameClassName or of the level info without copying it, so
    // GameClassName has to live until the class is loaded at the end.
    const char* Name = nullptr;
    if (GameClassName.Len())
        Name = *GameClassName;
    else if (Info->DefaultGameClass.Len())
        Name = *Info->DefaultGameClass;
    else if (appStricmp(Level->GetOuter()->GetName(), "Entry") == 0)
        return AGameInfo::StaticClass();
    else
    {
        // The mission's, as the game manager launched it.
        Name = GGameHooks.MissionGameClass ? GGameHooks.MissionGameClass(GSplitScreenMenu ? 0 : SplitScreenMode)
                                           : nullptr;
        if (!Name || !*Name)
            appErrorf("No game class for the map %s", *URL.Map);
    }
    return StaticLoadClass(AGameInfo::StaticClass(), nullptr, Name, nullptr, LoadNoFail, nullptr);
}

// Starts the level in passes over the whole actor list instead of finishing one actor at a time.
// An event may look at other actors, so each stage must be complete for all of them before the
// next begins. LoadMap calls this for levels whose bBegunPlay is still clear.
void UGameEngine::BeginPlay(const FURL& URL, ULevel* Level, const FString& Options)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    Level->TimeSeconds = 0.0f;
    Info->TimeSeconds = 0.0f;
    APhysicsVolume* DefaultVolume = Info->GetDefaultPhysicsVolume();
    // Every actor's PhysicsVolume is pointed at this volume just below, so it must not be deleted
    // under them.
    DefaultVolume->bNoDelete = 1;
    Level->CleanupDestroyed(1);

    // Resets what the actors may carry from when the level was saved. Touching lists and volumes
    // are worked out anew once play starts.
    ForEachActor(Level, [&](AActor* Actor) {
        Actor->LastRenderTime = 0.0f;
        Actor->Touching.Empty();
        Actor->PhysicsVolume = DefaultVolume;
    });
    // Each actor gets its script execution state before InitGame, the first event sent here, can
    // run code that reaches it.
    ForEachActor(Level, [](AActor* Actor) { Actor->InitExecution(); });
    Info->bBegunPlay = 1;
    // Stays set through all the passes and is cleared at the end, so code called in between can
    // tell start-up from normal play.
    Info->bStartup = 1;

    if (Info->Game)
    {
        // ProcessEvent gets this block by address, so its members must match the parameters of the
        // script's InitGame in order and type.
        struct
        {
            FString Options;
            FString Error;
        } Parms{Options, FString()};
        Info->Game->ProcessEvent(Info->Game->FindFunctionChecked(FName("InitGame")), &Parms);
    }
    stKvProfStats.Init();

    // Tests the flag at every visit, so an actor that sets bSkipBeginPlay in one pass is left out
    // of the following ones.
    auto ForEachPlaying = [&](auto&& Visit) {
        ForEachActor(Level, [&](AActor* Actor) {
            if (!Actor->bSkipBeginPlay)
                Visit(Actor);
        });
    };
    ForEachPlaying([](AActor* Actor) { SendEvent(Actor, "PreBeginPlay"); });
    if (Info->NetMode != 0 && appStricmp(*URL.Map, "Entry") != 0)
    {
        FString MapName = BaseName(URL.Map);
        InitializeMissionDescription(MapName);
    }
    if (Info->NetMode != 0)
    {
        UClass* ManagerClass = StaticLoadClass(AActor::StaticClass(), nullptr, "KvEngine.KvVoiceChatGameplayManager",
                                               nullptr, LoadNoFail, nullptr);
        Info->VoiceChatManager = Level->SpawnActor(ManagerClass);
    }
    ForEachPlaying([](AActor* Actor) { SendEvent(Actor, "BeginPlay"); });
    // Zones and volumes are settled before the PostBeginPlay pass, so its handlers can rely on
    // them.
    ForEachPlaying([](AActor* Actor) { Actor->SetZone(1, 1); });

    // Gathers the volumes once, so that each actor is checked against this short list and not
    // against the whole level.
    TArray<AActor*> Volumes;
    ForEachActor(Level, [&](AActor* Actor) {
        if (Actor->GetVolume())
            Volumes.AddItem(Actor);
    });
    ForEachPlaying([&](AActor* Actor) { Actor->SetVolumes(&Volumes); });

    // For each actor the script event comes before the native PostBeginPlay, which therefore sees
    // what the script has set.
    ForEachPlaying([](AActor* Actor) {
        SendEvent(Actor, "PostBeginPlay");
        Actor->PostBeginPlay();
    });
    ForEachPlaying([](AActor* Actor) { SendEvent(Actor, "PostNetBeginPlay"); });
    ForEachPlaying([](AActor* Actor) { SendEvent(Actor, "SaveAndResetData"); });
    ForEachPlaying([](AActor* Actor) { SendEvent(Actor, "SetInitialState"); });

    // An actor with an AttachTag is based on the first actor in list order that bears this tag;
    // later ones are ignored. If none bears it, the actor stays without a base, because the floor
    // search in the other branch is for actors without an AttachTag.
    ForEachActor(Level, [&](AActor* Actor) {
        if (Actor->AttachTag != NAME_None)
        {
            for (INT i = 0; i < Level->Actors.Num(); i++)
            {
                AActor* Other = Level->Actors(i);
                if (Other && Other->Tag == Actor->AttachTag)
                {
                    Actor->SetBase(Other, FVector(0, 0, 1), 0);
                    break;
                }
            }
        }
        else if (Actor->bCollideWorld && Actor->bShouldBaseAtStartup &&
                 (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating))
            Actor->FindBase();
    });
    Info->bStartup = 0;
}

// Returns the new level, or GEntry when the front-end menu could be opened without a level change.
// Most steps depend on their order: the old level must be left before it is released, released
// before the new one loads, and the game info must exist before BeginPlay. Fatal problems end in
// appErrorf; Error is merely emptied.
ULevel* UGameEngine::LoadMap(const FURL& URL, UPendingLevel*, const TMap<FString, FString>* TravelInfo,
                             FString& Error)
{
    loop_count = 0;
    GIsLoading = 1;
    const UBOOL bEntry = IsEntryMap(URL);
    const UBOOL bMenu = appStricmp(*URL.Map, "Menu") == 0;
    const UBOOL bListen = URL.HasOption("Listen");
    const UBOOL bServerRun = GIsServer && !GIsClient;
    UClient* Viewer = DedicatedClient ? DedicatedClient : Client;
    const UBOOL bHasViewports = Client && Client->Viewports.Num() > 0;

    // A frame drawn from the old level and not yet shown is shown now: its
    // chain reads that level's textures and meshes, which the change frees.
    if (PendingPresent)
    {
        PendingPresent = 0;
        if (UViewport* Viewport = FirstViewportOf(Client))
            Viewport->Present();
    }

    // The recorded linear file of the map.
    if (!bEntry)
    {
        // Builds the recorded file's name from the map and the way it is run. "Depot" gives
        // "Depot_S_ss" for a listen server in split screen, "Depot_Coff" for a joining client with
        // one screen, and "Depotoff" for a local game. The "off" ending has no underscore, and
        // names must keep this exact form to find their files.
        FString Linear = URL.Map;
        if (bListen)
            Linear += "_S";
        else if (URL.Host.Len() && GIsClient)
            Linear += "_C";
        Linear += GSplitScreen ? "_ss" : "off";
        // A name the recording cannot hold is not cut to another map's.
        if (Linear.Len() < LINEAR_URL_SIZE)
            appStrncpy(GLinearURL, *Linear, LINEAR_URL_SIZE);
        else
        {
            // The recorded name is left empty here, while the open below still gets the full name.
            GLog->Logf("The linear file name of %s is too long to record", *URL.Map);
            GLinearURL[0] = 0;
        }
        OpenLinearFile(*Linear);
    }

    // The front-end menu runs on the entry level.
    if (bMenu)
    {
        if (GMovieHooks.PreloadInGameMenuMovie)
            GMovieHooks.PreloadInGameMenuMovie();
        // On success the method returns inside this block, so GLevel is neither left nor released.
        // If the menu cannot be loaded, "Menu" goes through the steps below like any other map.
        if (LoadMenu(URL, IsMultiplayer(URL, DedicatedClient), 1))
        {
            if (TArray<UViewport*>* Viewports = ViewportsOf(Client))
                for (UViewport* Viewport : *Viewports)
                    if (Viewport->Input)
                        Viewport->Input->ResetInput();
            const char* Page = URL.GetOption("page=", nullptr);
            UInteractionMaster* Master = Viewer ? Viewer->InteractionMaster : nullptr;
            if (Page && *Page && Master && Master->MenuInteraction)
                Master->MenuInteraction->ForceMenuPage(FString(Page));
            StopThreadedHourGlass();
            if (Audio)
            {
                SND_vSetSoundMapName(*URL.Map);
                Audio->LoadBankMap(GLevel, 0);
            }
            SplashVisible = 0;
            // The front end runs with loading over, and nothing of the last
            // level stays reachable through the pools.
            if (GGameHooks.EmptyImpactPools)
                GGameHooks.EmptyImpactPools();
            GIsLoading = 0;
            return GEntry;
        }
    }

    // GLevel still points at the level being left, so this tests the net mode of the old level and
    // not of the new one.
    if (bHasViewports && !bEntry && !bMenu && GLevel && GLevel->GetLevelInfo() &&
        GLevel->GetLevelInfo()->NetMode != 0)
    {
        FString MapName = BaseName(URL.Map);
        InitializeMissionDescription(MapName);
    }

    g_bInitialFadeFromBlack = 1;
    Error = "";
    GInitRunaway();
    ALevelInfo* OldInfo = GLevel ? GLevel->GetLevelInfo() : nullptr;
    // Copied now, because the old info is let go before the new level's depth is worked out.
    const INT OldHubDepth = OldInfo ? OldInfo->HubStackDepth : 0;

    // The loading state is shown while the old level is left.
    if (bHasViewports && OldInfo && !URL.HasOption("quiet"))
    {
        OldInfo->ActionState = 1;
        OldInfo->Pauser = nullptr;
        if (Audio)
            Audio->SetViewport(Audio->GetViewport());
        OldInfo->ActionState = 0;
    }

    // The players leave the old level.
    if (GLevel)
    {
        NotifyLevelChange();
        if (TArray<UViewport*>* Viewports = ViewportsOf(Client))
            for (UViewport* Viewport : *Viewports)
            {
                APlayerController* Controller = Viewport->Actor;
                if (!Controller)
                    continue;
                // Both ends of the link are cut before anything is destroyed, so the viewport is
                // not left pointing at a dead controller. The pawn goes first, while the
                // controller can still name it.
                Controller->Player = nullptr;
                Viewport->Actor = nullptr;
                if (ULevel* Own = Controller->XLevel)
                {
                    if (Controller->Pawn)
                        Own->DestroyActor(Controller->Pawn);
                    Own->DestroyActor(Controller);
                }
            }
    }

    // The old level is released, and saved for a hub push.
    if (GLevel)
    {
        // Detaches the old package from its file before the package is saved or released.
        UObject::ResetLoaders(GLevel->GetOuter(), 1, 0);
        if (URL.HasOption("push"))
        {
            // Destroyed actors are cleared out first so that they do not end up in the saved file.
            // The file is numbered by the old depth: a push from depth 2 writes Game2.osa.
            GLevel->CleanupDestroyed(1);
            char HubFile[256];
            appSnprintf(HubFile, sizeof(HubFile), "%s/Game%i.osa", GSys ? *GSys->SavePath : ".", OldHubDepth);
            if (!UObject::SavePackage(GLevel->GetOuter(), GLevel, 0, HubFile, GLog))
                GLog->Logf("Can't save the hub level %s", HubFile);
        }
        // The pools hold actors of the level let go: they would keep it.
        if (GGameHooks.EmptyImpactPools)
            GGameHooks.EmptyImpactPools();
        // This drops the engine's reference and frees nothing yet; the objects go in the
        // collection further down.
        GLevel = nullptr;
    }

    // LoadNoFail makes a map that cannot be loaded a fatal error, which is why GLevel is used
    // below without a test.
    GLevel = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "MyLevel", *URL.Map, LoadNoFail,
                                                nullptr);
    CheckScriptLayout();

    ALevelInfo* Info = GLevel->GetLevelInfo();
    Info->ComputerName = appComputerName();
    // The depth follows the option: from an old depth of 2, "push" gives 3, "pop" 1, "peer" 2 and
    // no option 0. A "pop" at depth 0 stays at 0.
    if (URL.HasOption("load"))
    {
        // The saved level keeps its own depth.
    }
    else if (URL.HasOption("push"))
        Info->HubStackDepth = OldHubDepth + 1;
    else if (URL.HasOption("pop"))
        Info->HubStackDepth = OldHubDepth > 0 ? OldHubDepth - 1 : 0;
    else if (URL.HasOption("peer"))
        Info->HubStackDepth = OldHubDepth;
    else
        Info->HubStackDepth = 0;

    if (Info->bUseTrainingTextures && !GTrainingTextures)
    {
        GTrainingTextures = ConstructObject<UKvTrainingTextures>(UKvTrainingTextures::StaticClass());
        if (!GTrainingTextures->Texture)
            GTrainingTextures->Texture = Cast<UTexture>(StaticLoadObject(
                UTexture::StaticClass(), ANY_PACKAGE, "KvHUD.KvTrainingTextures", nullptr, LoadHudTexture, nullptr));
    }
    else if (!Info->bUseTrainingTextures && GTrainingTextures)
    {
        // Linear-file reading pauses while the atlas goes.
        if (pPauseLinear)
            pPauseLinear(1);
        delete GTrainingTextures->Texture;
        // The pointer is cleared before its owner is deleted, so nothing that runs during that
        // delete can reach the freed texture.
        GTrainingTextures->Texture = nullptr;
        delete GTrainingTextures;
        GTrainingTextures = nullptr;
        if (pPauseLinear)
            pPauseLinear(0);
    }
    // A level loaded from a save keeps the address it was saved with.
    if (!URL.GetOption("load", nullptr))
        GLevel->LevelURL = URL;
    Info->EngineVersion = "927";
    Info->MinCompatibleVersion = "600";
    // ProcessKvAvailabilty finds the audio through this pointer, so it must be set before that
    // call.
    GLevel->Engine = this;
    if (TravelInfo)
        GLevel->TravelInfo = *TravelInfo;

    // What the old level left behind goes.
    if (appStricmp(GLevel->GetOuter()->GetName(), "Entry") != 0)
    {
        Flush(0);
        // Marks every actor inside the map's package, then unmarks those in the level's list. The
        // ones still marked belong to the package but no longer to the level, and the collection
        // drops the references to them.
        for (UObject* Object : UObject::GObjObjects)
            if (Object && Object->IsA(AActor::StaticClass()) && Object->IsIn(GLevel->GetOuter()))
                Object->SetFlags(EliminateReferences);
        for (AActor* Actor : GLevel->Actors)
            if (Actor)
                Actor->ClearFlags(EliminateReferences);
        // A server info that still names a level would keep it alive through the collection.
        for (UObject* Object : UObject::GObjObjects)
            if (UKvServerInfo* Server = Cast<UKvServerInfo>(Object))
                Server->LevelObject = nullptr;
        UObject::CollectGarbage(MapLoadKeepFlags);
    }

    if (!bEntry && !bMenu)
        StartThreadedHourGlass();
    GLevel->SetActorCollision(1, 0);
    GLevel->ComputeZoneDistances();
    GLevel->UpdateTime(Info);

    // The game info.
    FString Options;
    UClass* GameClass = ChooseGameClass(URL, GLevel, Options);
    Info->Game = Cast<AGameInfo>(GLevel->SpawnActor(GameClass));
    if (!Info->Game)
        appErrorf("Can't spawn the game info %s of the map %s", GameClass->GetPathName(), *URL.Map);
    // Copied early: the bank load near the end uses it if Info->Game has gone by then.
    const BYTE GameType = Info->Game->GameType;

    if (bServerRun || bListen)
    {
        FString MapName = BaseName(URL.Map);
        InitializeMissionDescription(MapName);
    }

    Info->bHighDetailMode = 1;
    UViewport* First = FirstViewportOf(Client);
    if (First && First->RenderDevice && !First->RenderDevice->HighDetailActors)
        Info->bHighDetailMode = 0;
    if (GStatGraph)
        GStatGraph->Reset();
    GLevel->iFirstDynamicActor = 0;

    // A level saved during play comes back with bBegunPlay set. Its actors are not started a
    // second time, and its clock goes on from the saved time.
    if (!Info->bBegunPlay)
    {
        GMalloc->MemDebugPush(1);
        BeginPlay(URL, GLevel, Options);
        GMalloc->MemDebugPop();
    }
    else
        GLevel->TimeSeconds = Info->TimeSeconds;
    // Done after BeginPlay, whose events may have spawned more actors.
    GLevel->OrderActorList();
    Info->MakeZoneLinksMutual();

    // The players.
    if (Client)
    {
        // Players enter once the level's own actors have begun play. A viewport that gets no
        // player is a fatal error.
        for (UViewport* Viewport : Client->Viewports)
        {
            FString SpawnError;
            if (!GLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, SpawnError))
                appErrorf("%s", *SpawnError);
        }
        if (Audio)
        {
            Audio->SetViewport(Audio->GetViewport());
            SND_vSetSoundMapName(*URL.Map);
            Audio->PostLoadMap(GLevel);
        }
        for (UViewport* Viewport : Client->Viewports)
        {
            if (Viewport->Input)
                Viewport->Input->ResetInput();
            if (Viewport->RenderDevice)
                Viewport->RenderDevice->Flush(Viewport);
        }
    }
    else if (DedicatedClient && !bEntry && DedicatedAudio)
    {
        DedicatedAudio->SetViewport(DedicatedAudio->GetViewport());
        DedicatedAudio->LoadBankMap(GLevel, 0);
    }
    GLevel->DetailChange(Info->bHighDetailMode);

    CurrentURL = URL;
    if (GIsClient)
        for (const char* Key : {"Name", "Team", "Class", "Skin", "Face", "Voice", "OverrideClass"})
        {
            // Turns the key into the form GetOption looks for, for example "Name=".
            char Match[32];
            appSnprintf(Match, sizeof(Match), "%s=", Key);
            const char* Value = URL.GetOption(Match, nullptr);
            // A control character such as a line break could split the entry in the settings file,
            // so the value is skipped and the loop goes on to the next key.
            if (Value && HasControlCharacter(Value))
            {
                GLog->Logf("The player option %s holds a control character: not saved", Key);
                continue;
            }
            URL.SaveURLConfig("DefaultPlayer", Key, "User");
        }

    if (!bEntry)
        LoadTerroristClasses(Info);
    else
        KeepFrontEndFonts();
    if (!bEntry)
        PreloadSkins(0);
    if (!bEntry && !bMenu)
    {
        LoadMenu(URL, IsMultiplayer(URL, DedicatedClient), 1);
        if (GGameHooks.InGameMenusLoaded)
            GGameHooks.InGameMenusLoaded();
    }
    if (GEntry)
        GEntry->CleanupDestroyed(1);
    GLevel->BuildSkyZoneActors();
    if (Audio && Info->NetMode == 0)
        Audio->SND_FadeSoundAndStop(3.0f, MenuMusicSlot);

    // The results are not used: these loads bring the classes into memory ahead of the steps for
    // sequences, controllers and deployment zones below. LoadQuiet lets a missing class pass.
    StaticLoadClass(AActor::StaticClass(), nullptr, "KvGamePlay.KvScriptedSequence", nullptr, LoadQuiet, nullptr);
    StaticLoadClass(AActor::StaticClass(), nullptr, "KvGamePlay.KvScriptedController", nullptr, LoadQuiet, nullptr);
    StaticLoadClass(AActor::StaticClass(), nullptr, "KvEngine.KvDeploymentZone", nullptr, LoadQuiet, nullptr);
    if (!bEntry && GGameHooks.StartImpactPools)
        GGameHooks.StartImpactPools(GLevel);

    if (First && First->Console)
        SendEvent(First->Console, "NotifyAfterLevelChange");
    // Comes after OrderActorList, because it corrects the start of the dynamic part, and before
    // the scripted sequences are bound, so they are bound against the list without the withdrawn
    // actors.
    if (Info->Game)
        AGameInfo::ProcessKvAvailabilty(GLevel, Info->Game->GameType);
    StopThreadedHourGlass();
    if (!bEntry)
        GMalloc->FreeExtraMem();
    if (!bEntry)
    {
        BindScriptedSequences(GLevel);
        SpawnScriptedControllers(GLevel);
        ListDeploymentZones(GLevel);
    }
    if (Client && Audio)
        Audio->LoadBankMap(GLevel, Info->Game ? Info->Game->GameType : GameType);
    if (!bEntry && GLoadGVs)
    {
        UObject::CleanUpLiners();
        FName::DeleteEntry(-1);
    }
    if (!bEntry)
    {
        SplashVisible = 0;
        StartClosingFade();
    }
    GIsLoading = 0;
    return GLevel;
}

/*-----------------------------------------------------------------------------
	Mission availability and the map number.
-----------------------------------------------------------------------------*/

void AGameInfo::ProcessKvAvailabilty(ULevel* Level, BYTE InGameType)
{
    // Without the class (or with a damaged package) every unavailable actor
    // is withdrawn as an interactive object.
    UClass* InteractiveClass = nullptr;
    // A load error thrown as text ends up the same as a class that was not found.
    try
    {
        InteractiveClass = (UClass*)StaticLoadObject(UClass::StaticClass(), nullptr, "KvEngine.KvInteractiveObject",
                                                     "KvEngine", LoadNoWarn, nullptr);
    }
    catch (const char*)
    {
        InteractiveClass = nullptr;
    }
    UAudioSubsystem* Audio = Level->Engine ? Level->Engine->Audio : nullptr;
    const INT FirstDynamic = Level->iFirstDynamicActor;
    INT Removed = 0;
    INT RemovedStatic = 0;
    // Starts at 1 because slot 0 of an Unreal level holds the level info, which must stay.
    for (INT i = 1; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || Actor->IsAvailableInGameType(InGameType))
            continue;
        // An unavailable actor meets one of three ends. An interactive object is hidden and taken
        // off the list without being destroyed; one that may not be deleted is hidden but keeps
        // its slot; the rest are destroyed.
        if (!InteractiveClass || Actor->IsA(InteractiveClass))
        {
            Actor->bHidden = Actor->bHiddenUnavailable = 1;
            Actor->SetCollision(0, 0, 0);
            if (Audio)
                Audio->NoteDestroy(Actor);
            Level->Actors.Remove(i);
            Removed++;
            // Counts removals ahead of the dynamic part against a border that moves down with each
            // one. With FirstDynamic at 10, removing slot 4 counts and moves the border to 9; a
            // removal at slot 9 then is the old slot 10, a dynamic actor, and does not count.
            RemovedStatic += i < FirstDynamic - RemovedStatic ? 1 : 0;
            // The next actor has moved into slot i, so the index steps back to visit it.
            i--;
        }
        else if (Actor->bNoDelete && !Actor->bDestroyWhenUnavailable)
        {
            Actor->bHidden = Actor->bHiddenUnavailable = 1;
            Actor->SetCollision(0, 0, 0);
            if (Audio)
                Audio->NoteDestroy(Actor);
        }
        else
        {
            // DestroyActor refuses actors with these flags, so they are cleared first.
            Actor->bStatic = Actor->bNoDelete = 0;
            // A pawn of this type takes its controller along, which is destroyed first, while the
            // pawn still points to it.
            APawn* Pawn = Cast<APawn>(Actor);
            if (Pawn && Pawn->PawnType == 3 && Pawn->Controller)
                Level->DestroyActor(Pawn->Controller, 0);
            Level->DestroyActor(Actor, 0);
        }
    }
    // The tick groups name their members by slot: after a removal they are
    // filed again from the final list, and the dynamic part starts lower by
    // each removal before it.
    if (Removed)
    {
        Level->iFirstDynamicActor -= RemovedStatic;
        Level->RefileTickGroups();
    }
}

void AGameInfo::execProcessKvAvailabilty(FFrame& Stack, void*)
{
    // Parameters must be read in the order the script declares them and closed with P_FINISH
    // before anything else, or the script would resume at the wrong place in its code.
    P_GET_BYTE(InGameType);
    P_FINISH;
    if (XLevel)
        ProcessKvAvailabilty(XLevel, InGameType);
}

void AGameInfo::execGetCurrentMapNum(FFrame& Stack, void* Result)
{
    // Needed even without parameters, to step past the end mark of the call. Without an engine the
    // script gets 0.
    P_FINISH;
    *(INT*)Result = g_pEngine ? g_pEngine->CurrentMapNum : 0;
}

void AGameInfo::execSetCurrentMapNum(FFrame& Stack, void*)
{
    // This number selects the GameType entry that ChooseGameClass reads from the map list at the
    // next load on a server.
    P_GET_INT(MapNum);
    P_FINISH;
    if (g_pEngine)
        g_pEngine->CurrentMapNum = MapNum;
}

/*-----------------------------------------------------------------------------
	The mouse: a drag captures a windowed viewport, its end lets go.
-----------------------------------------------------------------------------*/

void UGameEngine::MousePosition(UViewport* Viewport, DWORD, FLOAT X, FLOAT Y)
{
    if (!Viewport)
        return;
    Viewport->MouseX = X;
    Viewport->MouseY = Y;
}

void UGameEngine::MouseDelta(UViewport* Viewport, DWORD ClickFlags, FLOAT, FLOAT)
{
    if (!Viewport)
        return;
    // Capture needs a single windowed viewport, a level that is not paused and a viewport that
    // allows a console. The return keeps the release test below from undoing the capture in the
    // same call.
    if ((ClickFlags & 8) && Client && Client->Viewports.Num() == 1 && GLevel && !Client->Viewports(0)->IsFullscreen() &&
        !GLevel->IsPaused() && !Viewport->bNoConsole)
    {
        Viewport->SetMouseCapture(1, 1, 1);
        return;
    }
    // A client with CaptureMouse set keeps the mouse when the drag ends.
    if ((ClickFlags & 16) && Client && !Client->CaptureMouse)
        Viewport->SetMouseCapture(0, 0, 0);
}

// Clicks and wheel moves have no effect here; the engine handles just the position and the drag.
void UGameEngine::Click(UViewport*, DWORD, FLOAT, FLOAT) {}
void UGameEngine::UnClick(UViewport*, DWORD, INT, INT) {}
void UGameEngine::MouseWheel(UViewport*, DWORD, INT) {}
