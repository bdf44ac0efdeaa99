/*
 * Starts and stops the engine-wide services, routes input and console commands, runs the dedicated
 * server's loop and registers the engine package's numbered natives. Init builds the memory stack,
 * cache, default primitive and global singletons, and Serialize reports the singletons because the
 * rooted engine is what keeps them alive. Destroy undoes much of that work, while the audio
 * subsystem has its own pair, InitAudio and Exit. Input goes to the interaction master first when
 * it qualifies, then to the viewport's own input object. UServerCommandlet::Main drives an engine
 * of the configured class through Init and repeated Tick calls.
 */
#include "engine/XnEngine.h"

#include "core/FConfigCache.h"
#include "core/XnCache.h"
#include "core/XnMem.h"
#include "core/XnParse.h"
#include "core/XnStandIns.h"
#include "core/XnSystem.h"
#include "engine/XnClient.h"
#include "engine/XnEngineNames.h"
#include "engine/XnGame.h"
#include "engine/XnGameHooks.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnTexture.h"
#include "mesh/XnPrimitive.h"
#include "render/util/XnRenderEditorActor.h"
#include "render/util/XnStatGraph.h"
#include "render/util/FLineBatcher.h"
#include "script/XnNative.h"
#include "script/XnScriptCheck.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"

IMPLEMENT_CLASS(UEngine)
IMPLEMENT_CLASS(UKvServerInfo)
IMPLEMENT_CLASS(UServerCommandlet)

UEngine* g_pEngine = nullptr;
UKvServerInfo* GServerOptions = nullptr;
FGameHooks GGameHooks;

// The event list is expanded twice with different macros: here it defines one global name per
// event, and in Init it gives each its value. An event added to the list gets both without further
// edits.
#define XN_DEFINE_ENGINE_NAME(Event) FName ENGINE_##Event;
XN_ENGINE_EVENT_NAMES(XN_DEFINE_ENGINE_NAME)
#undef XN_DEFINE_ENGINE_NAME

namespace
{
// Load flags of the engine object's own loads (with XnEngine.h's).
constexpr DWORD LoadClassScript = 0x2002;

// The memory cache's fixed size and the engine stack's chunks.
constexpr INT EngineCacheBytes = 131072;
// With 131072 bytes shared by 1024 items, a full item table leaves 128 bytes an item on average.
constexpr INT EngineCacheItems = 1024;
constexpr INT EngineMemChunkBytes = 65536;

// Keys that always reach the interactions: Select, R2, keyboard Z and Space,
// Cross, Escape, Start; and those of them that open the way while held.
constexpr INT KeySelect = 0xD6, KeyR2 = 0xCB, KeyZ = 0x5A, KeySpace = 0x20, KeyCross = 0xCF, KeyEscape = 0x1B,
              KeyStart = 0xD7;
// The pad code of L2, Square or Circle (by button configuration): talk.
constexpr INT KeyTalk = 0xCD;

// Tells whether a key goes to the interactions whatever else is held. KeyTalk is left out on
// purpose of this test, because InputEvent lets it through only under a further condition.
UBOOL IsInteractionKey(INT Key)
{
    switch (Key)
    {
    case KeySelect:
    case KeyR2:
    case KeyZ:
    case KeySpace:
    case KeyCross:
    case KeyEscape:
    case KeyStart:
        return 1;
    default:
        return 0;
    }
}

// Creates a singleton in the transient package when its global is empty.
template <class T>
void CreateSingleton(T*& Global)
{
    // An existing object is kept, so running Init again does not replace singletons that other
    // code may already point to.
    if (!Global)
        Global = ConstructObject<T>(T::StaticClass());
}

// Deletes a singleton through its virtual destructor and clears the global.
template <class T>
void DeleteSingleton(T*& Global)
{
    // Deleting a null pointer does nothing, so a singleton that was never created needs no test.
    // Clearing the global lets CreateSingleton build a new one at the next start.
    delete Global;
    Global = nullptr;
}

// A texture manager goes with its texture.
template <class T>
void DeleteTexturesManager(T*& Global)
{
    // The texture has to go first, since it is reached through the manager. The test guards that
    // access, as the manager may never have been made, for instance in a run with GIsUCC set.
    if (Global)
        DeleteSingleton(Global->Texture);
    DeleteSingleton(Global);
}
} // namespace

/*-----------------------------------------------------------------------------
	UEngine.
-----------------------------------------------------------------------------*/

UEngine::UEngine()
{
    SaveGameName = "";
    CampaignParam = "";
}

void UEngine::StaticConstructor()
{
    UClass* Class = GetClass();
    new (Class, FName("UseSound"), OF_Public) UBoolProperty(CPP_PROPERTY(UseSound), "Settings", PF_Config);
    new (Class, FName("CacheSizeMegs"), OF_Public) UIntProperty(CPP_PROPERTY(CacheSizeMegs), "Settings", PF_Config);
    // The defaults block of an abstract class holds a plain object: written
    // by offset.
    *(FLOAT*)((BYTE*)this + STRUCT_OFFSET(UEngine, MeasuredTickRate)) = 0.0f;
}

void UEngine::Init()
{
// Until this expansion has run, the ENGINE_ names do not yet stand for their events, so it comes
// before everything else in the start-up.
#define XN_CREATE_ENGINE_NAME(Event) ENGINE_##Event = FName(#Event, FNAME_Intrinsic);
    XN_ENGINE_EVENT_NAMES(XN_CREATE_ENGINE_NAME)
#undef XN_CREATE_ENGINE_NAME

    FURL::StaticInit();
    // A repeated start-up hands back what the previous one took.
    GEngineMem.FreeChunks(nullptr);
    GEngineMem.Init(EngineMemChunkBytes);
    // On a first start the cache is not initialized and Exit is skipped; on a repeated one the old
    // cache must be released before Init takes new memory.
    if (GCache.IsInitialized)
        GCache.Exit(1);
    GCache.Init(EngineCacheBytes, EngineCacheItems, nullptr, 0);

    bShowFrameRate = 0;
    // Seeding from the cycle counter gives different runs different random sequences.
    appRandInit((INT)appCycles());

    InstallActorEditorDraw();
    if (!GStatGraph)
        GStatGraph = new FStatGraph;
    if (!GTempLineBatcher)
        GTempLineBatcher = new FTempLineBatcher;

    // The default primitive gets a zero box and a sphere of radius 0 at the origin, so an actor
    // that falls back on it brings no extent of its own.
    DefaultPrimitive = ConstructObject<UPrimitive>(UPrimitive::StaticClass());
    if (DefaultPrimitive)
    {
        DefaultPrimitive->BoundingBox = FBox(0);
        DefaultPrimitive->BoundingSphere = FSphere(FVector(0, 0, 0), 0.0f);
    }
    // Rooting the engine also protects what its Serialize reports, including the unrooted
    // singletons created below. Destroy takes the root away again.
    AddToRoot();

    // Always a new list; the constructor roots it.
    GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());

    // Not rooted: the engine's Serialize keeps them.
    CreateSingleton(GGameOptions);
    CreateSingleton(GGameplaySettings);
    CreateSingleton(GServerOptions);
    CreateSingleton(GKvMissionDescription);

    LoadNativeClassScripts();

    // The hook runs after the native classes have had their scripts loaded, so objects it
    // constructs can rely on that step being done.
    if (GGameHooks.StartSingletons)
        GGameHooks.StartSingletons();
    // The manager is created even if its texture cannot be found, so users of GHudTextures must
    // allow for a null Texture. When a manager already exists, the whole block is skipped and the
    // load is not tried again.
    if (!GHudTextures && !GIsUCC)
    {
        GHudTextures = ConstructObject<UKvHudTextures>(UKvHudTextures::StaticClass());
        if (GHudTextures && !GHudTextures->Texture)
            GHudTextures->Texture = Cast<UTexture>(UObject::StaticLoadObject(
                UTexture::StaticClass(), ANY_PACKAGE, "KvHUD.KvHudTextures", nullptr, LoadHudTexture, nullptr));
    }
}

void UEngine::LoadNativeClassScripts()
{
    // The table may grow while loading; new entries have linkers.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        // Slots in the object table can be empty, hence the null test. Comparing with
        // UClass::StaticClass() picks objects that are themselves classes, and one that has a
        // linker already came from a package and is passed over.
        UObject* Object = UObject::GObjObjects(i);
        if (Object && Object->GetClass() == UClass::StaticClass() && !Object->GetLinker())
            LoadObject<UClass>(Object->GetOuter(), Object->GetName(), nullptr, LoadClassScript, nullptr);
    }
}

void UEngine::InitAudio()
{
    // With sound off, Audio is left as it is, normally null. Code using it therefore has to test
    // the pointer, as Exec and Exit do.
    if (!UseSound || ParseParam(appCmdLine(), "NOSOUND"))
        return;
    // The "ini:" form takes the class name from the AudioDevice entry of the configuration, so the
    // sound implementation is chosen without this code knowing it.
    UClass* AudioClass = UObject::StaticLoadClass(UAudioSubsystem::StaticClass(), nullptr,
                                                  "ini:Engine.Engine.AudioDevice", nullptr, LoadNoFail, nullptr);
    Audio = AudioClass ? ConstructObject<UAudioSubsystem>(AudioClass) : nullptr;
    // Dropping a subsystem whose Init failed keeps a simple rule for the rest of the engine: a
    // non-null Audio set here has been started successfully.
    if (Audio && !Audio->Init())
    {
        delete Audio;
        Audio = nullptr;
    }
}

void UEngine::Exit()
{
    // One object is deleted, Audio being preferred over DedicatedAudio, and then both pointers are
    // cleared. That makes a second call harmless, because it finds neither.
    if (Audio || DedicatedAudio)
        delete (Audio ? Audio : DedicatedAudio);
    Audio = nullptr;
    DedicatedAudio = nullptr;
}

void UEngine::Destroy()
{
    RemoveFromRoot();
    // These two pointers are only forgotten here, not deleted. The audio subsystem's explicit
    // deletion is in Exit, which has to run earlier to find it, since afterwards the pointer is
    // gone.
    Audio = nullptr;
    Client = nullptr;
    FURL::StaticExit();
    UCanvas::StaticExit();
    FMemStack::Exit();
    GCache.Exit(1);
    // From here on the globals are deleted and cleared one after another, so code running later in
    // the shutdown must expect them to be null. The game's own singletons go through the hook,
    // after the ones above it and before the drawing helpers.
    DeleteSingleton(GGameOptions);
    DeleteSingleton(GGameplaySettings);
    DeleteTexturesManager(GHudTextures);
    DeleteTexturesManager(GTrainingTextures);
    DeleteSingleton(GServerOptions);
    if (GGameHooks.DestroySingletons)
        GGameHooks.DestroySingletons();
    DeleteSingleton(GStatGraph);
    DeleteSingleton(GTempLineBatcher);
    // The base class comes last, because the steps above still work on a live engine object.
    Super::Destroy();
}

void UKvServerInfo::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Without this reference the settings object would not hold on to its map list, and a
    // collection could remove the list while GServerOptions still pointed to it.
    SerializeRecordRef(Ar, MapList);
}

void UEngine::Serialize(FArchive& Ar)
{
    // Beside its own members the engine reports globals, as if it owned them. A new unrooted
    // singleton needs a line here as well as its creation in Init, or garbage collection may free
    // it while the global still points to it.
    Super::Serialize(Ar);
    SerializeRecordRef(Ar, DefaultPrimitive);
    SerializeRecordRef(Ar, Client);
    SerializeRecordRef(Ar, Audio);
    SerializeRecordRef(Ar, RenderDevice);
    SerializeRecordRef(Ar, GGameOptions);
    SerializeRecordRef(Ar, GGameplaySettings);
    SerializeRecordRef(Ar, GHudTextures);
    SerializeRecordRef(Ar, GTrainingTextures);
    SerializeRecordRef(Ar, GServerOptions);
    SerializeRecordRef(Ar, GKvMissionDescription);
    if (GGameHooks.SerializeSingletons)
        GGameHooks.SerializeSingletons(Ar);
}

void UEngine::Flush(INT AllowPrecache)
{
    // The memory cache is flushed even without a client, for example on a server. The client part
    // then reaches each viewport's render device.
    GCache.Flush(0, ~0u, 0);
    if (Client)
        Client->Flush(AllowPrecache);
}

void UEngine::UpdateGamma()
{
    if (Client)
        Client->UpdateGamma();
}

void UEngine::RestoreGamma()
{
    if (Client)
        Client->RestoreGamma();
}

INT UEngine::Key(UViewport* /*Viewport*/, INT InKey)
{
    // Characters typed before the main loop has set GIsRunning, or while no interaction master
    // exists, count as not taken.
    if (!GIsRunning || !Client || !Client->InteractionMaster)
        return 0;
    return Client->InteractionMaster->MasterProcessKeyType((EInputKey)InKey);
}

INT UEngine::InputEvent(UViewport* Viewport, INT InKey, INT Action, FLOAT Delta)
{
    // Early events are refused, so nothing below runs during start-up. The viewport itself must
    // not be null, as it is dereferenced next, whereas its Input may be and is tested at each use.
    if (!GIsRunning || (!Client && !DedicatedClient))
        return 0;
    UInput* Input = Viewport->Input;

    UBOOL ToInteractions = IsInteractionKey(InKey);
    // Another key gets through while R2, Z, Space or Cross is held: with R2 down, a press of key
    // 0x51 is offered to the interactions too. Select, Escape and Start pass by themselves but
    // open nothing for other keys. The held state is read before PreProcess receives the current
    // event.
    if (!ToInteractions && Input)
        ToInteractions = Input->KeyDown[KeyR2] || Input->KeyDown[KeyZ] || Input->KeyDown[KeySpace] ||
                         Input->KeyDown[KeyCross];
    // The menus hear of every event (their watchdog's activity) and take
    // every key while they show a page.
    if (GGameHooks.MenusTakeInput && GGameHooks.MenusTakeInput())
        ToInteractions = 1;
    // If an earlier rule already let the event through, this test is skipped, so talk pressed
    // while Cross is held reaches the interactions in a network game too.
    if (!ToInteractions && InKey == KeyTalk)
    {
        // Talk reaches the interactions in a standalone game only; without a
        // level or its level info it does not.
        UGameEngine* Game = Cast<UGameEngine>(this);
        // Each link may be missing: an engine that is not a game engine gives a null Game, and a
        // game between levels a null GLevel. Either leaves Info null and the key blocked.
        ALevelInfo* Info = Game && Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
        ToInteractions = Info && Info->NetMode == 0;
    }

    // PreProcess sees the event even if the interactions consume it afterwards. Moving it below
    // the next test would hide such events from the input object, which could then miss a press or
    // a release.
    if (Input)
        Input->PreProcess(InKey, Action, Delta);

    // The interactions come before the key bindings, and an event they consume ends here. One they
    // decline still falls through to Process, so being offered an event does not block normal
    // play.
    if (ToInteractions && Client && Client->InteractionMaster &&
        Client->InteractionMaster->MasterProcessKeyEvent(Viewport, (EInputKey)InKey, (EInputAction)Action, Delta))
        return 1;
    return Input && Input->Process(*GLog, InKey, Action, Delta) ? 1 : 0;
}

UBOOL UEngine::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // Each handler is asked in turn and the first to accept ends the search, so a command known to
    // two of them goes to the earlier one. The engine's own command comes last and works only if
    // none of the others has taken it.
    if (GSys && GSys->Exec(Cmd, Ar))
        return 1;
    if (UObject::StaticExec(Cmd, Ar))
        return 1;
    if (GCache.Exec(Cmd, Ar))
        return 1;
    if (GExec && GExec->Exec(Cmd, Ar))
        return 1;
    if (Client && Client->Exec(Cmd, Ar))
        return 1;
    if (Audio && Audio->Exec(Cmd, Ar))
        return 1;
    if (GStatGraph && GStatGraph->Exec(Cmd, Ar))
        return 1;

    // ParseCommand moves the pointer past a word it matches, which is why a copy is used. "STAT
    // FPS" matches both words and flips the flag, so repeating it turns the display off; "STAT"
    // with any other word returns 0 as unhandled.
    const char* Str = Cmd;
    if (ParseCommand(&Str, "STAT") && ParseCommand(&Str, "FPS"))
    {
        bShowFrameRate = !bShowFrameRate;
        return 1;
    }
    return 0;
}

/*-----------------------------------------------------------------------------
	The dedicated server's loop.
-----------------------------------------------------------------------------*/

void UServerCommandlet::StaticConstructor()
{
    // Options: bits 0, 1 and 4 set, bits 2 and 3 clear.
    CommandletFlags = (CommandletFlags | 0x13) & ~0x0Cu;
}

INT UServerCommandlet::Main(const char* /*Parms*/)
{
    char Language[256];
    // Without a Language entry the buffer is never read and the current language stays in force.
    if (GConfig->GetString("Engine.Engine", "Language", Language, sizeof(Language), nullptr))
        UObject::SetLanguage(Language);

    // The concrete engine class comes from the configuration, as UEngine is abstract. The flag
    // demands a successful load, and the lines below count on getting a class.
    UClass* EngineClass =
        UObject::StaticLoadClass(UEngine::StaticClass(), nullptr, "ini:Engine.Engine.GameEngine", nullptr, LoadNoFail,
                                 nullptr);
    UEngine* Engine = ConstructObject<UEngine>(EngineClass);
    Engine->Init();

    // Set only after Init has returned, since the loop condition and the engine's input functions
    // both take this flag to mean that start-up is complete.
    GIsRunning = 1;
    DOUBLE LastMeasure = appSeconds();
    DOUBLE LastTick = LastMeasure;
    INT Ticks = 0;
    while (GIsRunning && !GIsRequestingExit)
    {
        // The clock is read once per pass and that reading serves the delta, the rate and the
        // limit. Because LastTick takes the start of the pass, time spent in Tick and in sleep is
        // part of the next delta and none is lost. The first delta is close to zero.
        const DOUBLE Now = appSeconds();
        Engine->Tick((FLOAT)(Now - LastTick));
        LastTick = Now;
        Ticks++;
        // The count is divided by the time that really passed, not by one second: 31 ticks in 1.02
        // seconds give about 30.4. Both the count and the start time are then reset for the next
        // measurement.
        if (Now > LastMeasure + 1.0)
        {
            Engine->MeasuredTickRate = (FLOAT)(Ticks / (Now - LastMeasure));
            Ticks = 0;
            LastMeasure = Now;
        }
        // The limit is asked for on each pass, so it can change while the server runs. UEngine's
        // own version returns 0, which means no sleep at all.
        const FLOAT MaxTickRate = Engine->GetMaxTickRate();
        if (MaxTickRate > 0.0f)
        {
            // A second clock reading measures what this pass has used so far. At a limit of 20 a
            // pass may last 0.05 seconds: after 0.03 seconds of work it sleeps 0.02, and after
            // 0.07 the result is -0.02 and the next tick starts at once.
            const DOUBLE Spare = 1.0 / MaxTickRate - (appSeconds() - Now);
            if (Spare > 0.0)
                appSleep((FLOAT)Spare);
        }
    }
    // Needed for the case where GIsRequestingExit ended the loop, which leaves the running flag
    // still set.
    GIsRunning = 0;
    return 0;
}

/*-----------------------------------------------------------------------------
	The engine package's native numbers.
-----------------------------------------------------------------------------*/

// Natives of the engine classes, by number (the latent polls among them).
// Those of the game's classes that the engine package declares (the game
// manager's, the decals') are the game's to register (RegisterGameNatives).
#define XN_ENGINE_NUMBERED_NATIVES(X) \
    X(AActor, Error, 233) \
    X(AActor, Sleep, 256) \
    X(AActor, PlayAnim, 259) \
    X(AActor, LoopAnim, 260) \
    X(AActor, FinishAnim, 261) \
    X(AActor, SetCollision, 262) \
    X(AActor, HasAnim, 263) \
    X(AActor, PlaySound, 264) \
    X(AActor, Move, 266) \
    X(AActor, SetLocation, 267) \
    X(AActor, SetOwner, 272) \
    X(AActor, Trace, 277) \
    X(AActor, Spawn, 278) \
    X(AActor, Destroy, 279) \
    X(AActor, SetTimer, 280) \
    X(AActor, IsAnimating, 282) \
    X(AActor, SetCollisionSize, 283) \
    X(AActor, TweenAnim, 294) \
    X(AActor, SetBase, 298) \
    X(AActor, SetRotation, 299) \
    X(AActor, FinishInterpolation, 301) \
    X(AActor, PollFinishInterpolation, 302) \
    X(AActor, AllActors, 304) \
    X(AActor, ChildActors, 305) \
    X(AActor, BasedActors, 306) \
    X(AActor, TouchingActors, 307) \
    X(AActor, TraceActors, 309) \
    X(AActor, RadiusActors, 310) \
    X(AActor, VisibleActors, 311) \
    X(AActor, VisibleCollidingActors, 312) \
    X(AActor, DynamicActors, 313) \
    X(AActor, CollidingActors, 321) \
    X(AActor, PollSleep, 384) \
    X(AActor, PollFinishAnim, 385) \
    X(AActor, MakeNoise, 512) \
    X(AActor, GetMapName, 539) \
    X(AActor, FastTrace, 548) \
    X(AActor, Subtract_ColorColor, 549) \
    X(AActor, Multiply_FloatColor, 550) \
    X(AActor, Add_ColorColor, 551) \
    X(AActor, Multiply_ColorFloat, 552) \
    X(AActor, GetGameOptions, 1009) \
    X(AActor, GetTime, 1012) \
    X(AActor, GetFPlayerMenuInfo, 1230) \
    X(AActor, SetFPlayerMenuInfo, 1231) \
    X(AActor, GetPlayerSetupInfo, 1232) \
    X(AActor, ConvertGameTypeIntToEnum, 1256) \
    X(AActor, GetServerOptions, 1273) \
    X(AActor, SortFPlayerMenuInfo, 1279) \
    X(AActor, SaveServerOptions, 1283) \
    X(AActor, GetMissionDescription, 1302) \
    X(AActor, GetAnimGroup, 1500) \
    X(AActor, WasSkeletonUpdated, 1501) \
    X(AActor, DbgVectorReset, 1505) \
    X(AActor, DbgVectorAdd, 1506) \
    X(AActor, IsAvailableInGameType, 1513) \
    X(AActor, GetMapNameExt, 1519) \
    X(AActor, ConvertIntTimeToString, 1520) \
    X(AActor, FindSpot, 1800) \
    X(AActor, DbgAddLine, 1801) \
    X(AActor, AddTag, 1802) \
    X(AActor, ClearChannel, 1805) \
    X(AActor, KvTrace, 1806) \
    X(AActor, GetWeaponsManager, 1807) \
    X(AActor, ExplosionDamage, 1808) \
    X(AActor, GetTagInformations, 2008) \
    X(AActor, GetAnimBlendAlpha, 2208) \
    X(AActor, UnLinkSkelAnim, 2210) \
    X(AActor, GetGameplaySettings, 2223) \
    X(AActor, IsRunningOnXBox, 2227) \
    X(AActor, GetLocalPlayerController, 2228) \
    X(AActor, scriptclock, 2233) \
    X(AActor, scriptunclock, 2234) \
    X(AActor, SwitchController, 2242) \
    X(AActor, GetIndexofVoice, 2243) \
    X(AActor, PauseFlashandSmoke, 2249) \
    X(AActor, IsDemoVersion, 2256) \
    X(AActor, DrawDashedLine, 2608) \
    X(AActor, DrawText3D, 2609) \
    X(AActor, GetCanvas, 2618) \
    X(AActor, AddMessageToConsole, 2620) \
    X(AActor, GarbageCollect, 2622) \
    X(AActor, GetGameManager, 2632) \
    X(AActor, IsPlayingSound, 2703) \
    X(AActor, ResetVolume_AllTypeSound, 2704) \
    X(AActor, ChangeVolumeType, 2705) \
    X(AActor, StopAllSounds, 2712) \
    X(AActor, AddSoundBank, 2716) \
    X(AActor, AddAndFindBankInSound, 2717) \
    X(AActor, StopAllSoundsActor, 2719) \
    X(AActor, ResetVolume_TypeSound, 2720) \
    X(AActor, FadeSound, 2721) \
    X(AActor, SaveCurrentFadeValue, 2722) \
    X(AActor, ReturnSavedFadeValue, 2723) \
    X(AActor, StopSound, 2725) \
    X(AActor, GetHudTextures, 3512) \
    X(AActor, IsSignedInLive, 3536) \
    X(AActor, GetTrainingTextures, 3541) \
    X(AActor, MoveSmooth, 3969) \
    X(AActor, SetPhysics, 3970) \
    X(AActor, AutonomousPhysics, 3971) \
    X(APawn, NativeSetWalking, 1864) \
    X(APawn, PawnPossessedBy, 1882) \
    X(APawn, UndoKarmaModif, 3531) \
    X(AController, MoveTo, 500) \
    X(AController, PollMoveTo, 501) \
    X(AController, MoveToward, 502) \
    X(AController, PollMoveToward, 503) \
    X(AController, FinishRotation, 508) \
    X(AController, PollFinishRotation, 509) \
    X(AController, LineOfSightTo, 514) \
    X(AController, FindPathToward, 517) \
    X(AController, FindPathTo, 518) \
    X(AController, actorReachable, 520) \
    X(AController, pointReachable, 521) \
    X(AController, ClearPaths, 522) \
    X(AController, FindRandomDest, 525) \
    X(AController, PickWallAdjust, 526) \
    X(AController, WaitForLanding, 527) \
    X(AController, PollWaitForLanding, 528) \
    X(AController, AddController, 529) \
    X(AController, RemoveController, 530) \
    X(AController, CanSee, 533) \
    X(AAIController, WaitToSeeEnemy, 510) \
    X(AAIController, PollWaitToSeeEnemy, 511) \
    X(APlayerController, UpdateURL, 546) \
    X(APlayerController, SpecialDestroy, 1282) \
    X(APlayerController, IsKeyDown, 1803) \
    X(APlayerController, SetInChat, 2115) \
    X(APlayerController, AdjustAimForDisplay, 2435) \
    X(APlayerController, GetKey, 2706) \
    X(APlayerController, GetActionKey, 2707) \
    X(APlayerController, SetKey, 2710) \
    X(APlayerController, SetSoundOptions, 2713) \
    X(APlayerController, NativeServerMove, 2734) \
    X(APlayerController, MoveAutonomous, 2735) \
    X(APlayerController, HandleWalking, 2736) \
    X(APlayerController, GetKeyString, 3546) \
    X(UPlayerInput, DealWithPlayerInputEvent, 2434) \
    X(ALevelInfo, ResetLevelInNative, 1515) \
    X(ALevelInfo, GetCampaignNameFromParam, 1518) \
    X(ALevelInfo, IsSoundAudibleFromZone, 1521) \
    X(ALevelInfo, FinalizeLoading, 1604) \
    X(ALevelInfo, SetBankSound, 2711) \
    X(AZoneInfo, ZoneActors, 308) \
    X(AWarpZoneInfo, Warp, 314) \
    X(AWarpZoneInfo, UnWarp, 315) \
    X(AGameInfo, GetCurrentMapNum, 1280) \
    X(AGameInfo, SetCurrentMapNum, 1281) \
    X(AGameInfo, ProcessKvAvailabilty, 1514) \
    X(UInteractionMaster, SetFocusTo, 3515) \
    X(AKvActionSpot, IsNotInUse, 1880) \
    X(AKvColBox, EnableCollision, 1503) \
    X(AMover, UpdateMoverPath, 2230) \
    X(UKvMissionDescription, GetMissionBriefing, 2020) \
    X(UKvMissionDescription, GetMissionDebriefing, 2021) \
    X(UKvMissionDescription, GetMissionName, 2022) \
    X(UKvMissionDescription, GetMissionLocation, 2023) \
    X(AKvSoftBodyActor, SBBulletHit, 1137) \
    X(AKvSoftBodyActor, SBExplosionHit, 1138) \
    X(AKvSoftBodyActor, RemoveAttach, 1164) \
    X(AKvSBAttachment, CheckSBOwner, 3525) \
    X(UCanvas, StrLen, 464) \
    X(UCanvas, DrawText, 465) \
    X(UCanvas, DrawTile, 466) \
    X(UCanvas, DrawTileClipped, 468) \
    X(UCanvas, DrawTextClipped, 469) \
    X(UCanvas, TextSize, 470) \
    X(UCanvas, DrawPortal, 480) \
    X(UCanvas, UseVirtualSize, 1606) \
    X(UCanvas, SetMotionBlurIntensity, 2005) \
    X(UCanvas, Draw3DLine, 2403) \
    X(UCanvas, EnableAlphaWrite, 2500) \
    X(UCanvas, PushFullScreenMode, 2510) \
    X(UCanvas, PopFullScreenMode, 2511) \
    X(UCanvas, SetPos, 2623) \
    X(UCanvas, SetOrigin, 2624) \
    X(UCanvas, SetClip, 2625) \
    X(UCanvas, SetDrawColor, 2626) \
    X(UCanvas, DrawStretchedTextureSegmentNative, 2627) \
    X(UCanvas, ClipTextNative, 2628) \
    X(UCanvas, DrawCircle, 3502) \
    X(UCanvas, DrawString, 3524) \
    X(UCanvas, DrawLine, 3528) \
    X(UKvTexturesManager, DrawTile, 3516) \
    X(UKvTexturesManager, GetTextureInfo, 3517) \
    X(UKvTexturesManager, GetWidth, 3518) \
    X(UKvTexturesManager, GetHeight, 3519) \
    X(UKvTexturesManager, GetOriginX, 3520) \
    X(UKvTexturesManager, GetOriginY, 3521) \
    X(UKvTexturesManager, DrawTileEx, 3523)

// The handler objects, named "int" + class + "exec" + function.
#define XN_DEFINE_HANDLER(Class, Func, Number) Native int##Class##exec##Func = &NativeThunk<Class, &Class::exec##Func>;
// The entry for Sleep becomes an object named intAActorexecSleep that points to a thunk around
// AActor::execSleep. The number plays no part in this expansion, but each class and function pair
// may appear only once, or the object would be defined twice.
XN_ENGINE_NUMBERED_NATIVES(XN_DEFINE_HANDLER)
#undef XN_DEFINE_HANDLER

void RegisterEngineNatives()
{
    // The flag is static, so it lasts for the whole process and a second engine start registers
    // nothing again.
    static UBOOL Registered = 0;
    if (Registered)
        return;
    Registered = 1;
#define XN_REGISTER(Class, Func, Number) GRegisterNative(Number, int##Class##exec##Func);
    // The same list now pairs each number with its handler, such as 256 with intAActorexecSleep,
    // so the two cannot drift apart. The iterator numbers below are kept by hand: a new iterator
    // native needs its entry in the list and its number there too.
    XN_ENGINE_NUMBERED_NATIVES(XN_REGISTER)
#undef XN_REGISTER
    // The iterators drive their loops: the code check knows their calls are
    // followed by the loop's end offset.
    for (INT Number : {304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 321})
        GRegisterIteratorNative(Number);
}
