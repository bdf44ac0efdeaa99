// UGameEngine: the engine object of the running game: its levels (the
// current one and the entry level), map loading, the level change notices
// to the player console and the fields its tick, draw and travel use.
// XnGame.cpp defines map loading; XnGameDraw.cpp the draw (with
// XnGameDrawFlash.cpp and XnGameDrawOverlay.cpp); XnGamePrep.cpp the level preparation map
// loading runs; XnGameInit.cpp start-up and
// shutdown, menus and the mission description; XnGameBrowse.cpp browsing and
// travel requests; XnGameExec.cpp the console commands; XnGameTick.cpp the
// frame; XnGameTravel.cpp and XnGameSave.cpp the travel hand-over and saved
// games.
#pragma once

#include "core/XnMap.h"
#include "engine/XnEngine.h"

class ULevel;
class UPendingLevel;
class ALevelInfo;
class AActor;
class FOutputDevice;
class UKvGameOptions;
class UProxyBitmapMaterial;
class UFinalBlend;
struct FTextFile;

// The kinds of menu system: none, the front-end menus, the in-game menus,
// the in-game multiplayer menus.
enum eMenuType
{
    MENU_None = 0,
    MENU_FrontEnd = 1,
    MENU_InGame = 2,
    MENU_InGameMP = 3,
};

// Set by a travel request (RequestTravel): the main loop returns to the
// program entry, which restarts in place for the new level. Plain data: the
// restart's snapshot clears it.
extern UBOOL g_bRequestedTravel;
bool TravelRequested();
// Hands a level change to the restart in place: the address and the game
// options go to the restart block, the restart's command line to GCmdLine,
// and g_bRequestedTravel is set. A request the restart could not carry (a
// payload over the block, a destination over 255 characters or one the
// command line would read as switches) is logged and changes nothing; the
// result says whether it was made. TravelInfo is not used.
UBOOL RequestTravel(FURL& URL, TMap<FString, FString>* TravelInfo);
// The restart block's payload: the address, then the game options (when
// there are any). The writer and the reader are both transacting archives.
void SerializeTravelPayload(FArchive& Ar, FURL& URL, UKvGameOptions* Options);
// Travels carried out in place since the program (re)started: after the
// first, a travel restarts the program instead (while the globals snapshot
// is in use). Plain data: the restart's snapshot sets it to 0.
extern INT g_bNeedToRequestedTravel;
// The game tick's own state, plain data as well: the next tick runs with a
// delta of 0 (after a load); the next loading frame is the first of its
// period; the loading frame's white material and blend (rebuilt after every
// collection).
extern UBOOL bSetDeltaNextTime;
extern UBOOL bPendingLevelFirstFrame;
extern UProxyBitmapMaterial* WhiteTexture;
extern UFinalBlend* FinalBlend;

// The client's first viewport; null without a client or viewports.
UViewport* FirstViewportOf(UClient* Client);

class UGameEngine : public UEngine
{
    DECLARE_ENGINE_CLASS(UGameEngine, UEngine, 0xc, Engine)

public:
    // The current level and the entry level (or null).
    ULevel* GLevel;
    ULevel* GEntry;
    // The address of the level now loaded: the base of relative travels.
    FURL CurrentURL;
    // The next-level address a server travel took; empty otherwise.
    FStringNoInit ServerTravelURL;
    // The last draw finished a frame that the next one presents first.
    UBOOL PendingPresent;
    // The last progress message, and the travel text the tick takes from
    // the level before it travels.
    FStringNoInit ProgressText;
    FStringNoInit TravelText;
    // 0 for one player; 1 ("SSC") or 2 ("SST") for two, with the split-screen
    // menu flag or'ed in.
    INT SplitScreenMode;

    UGameEngine();
    ~UGameEngine() override { ConditionalDestroy(); }

    // UObject: both levels stay reachable.
    void Serialize(FArchive& Ar) override;
    // Forgets the current level, then destroys the engine base.
    void Destroy() override;

    // Start-up: the engine base, the client with its viewports, the
    // interaction master and the player console, the character templates and
    // localisation files, and the first level.
    void Init() override;
    // Shutdown: the engine base, then the render device.
    void Exit() override;
    // Shows Str2, or Str1 when Str2 is empty, as the progress message.
    void SetProgress(const char* Str1, const char* Str2, FLOAT Seconds) override;
    // A fixed mix of the challenge's bits.
    INT ChallengeResponse(INT Challenge) override;

    // The frame (XnGameTick.cpp): the voice engine, audio, objects and
    // cache, the levels, the interactions, one pending travel (which ends
    // the frame), the client or a loading frame, a pending save or load.
    void Tick(FLOAT DeltaSeconds) override;
    // One viewport's frame (XnGameDraw.cpp); the frame it finishes is
    // presented at the start of the next call.
    void Draw(UViewport* Viewport, UBOOL Blit, BYTE* HitData, INT* HitSize) override;
    // The mouse (XnGame.cpp): the pointer's position is kept; a drag (8)
    // captures the only, windowed viewport of a running level, its end (16)
    // lets go unless the client keeps the capture; nothing else.
    void MouseDelta(UViewport* Viewport, DWORD ClickFlags, FLOAT DX, FLOAT DY) override;
    void MousePosition(UViewport* Viewport, DWORD ClickFlags, FLOAT X, FLOAT Y) override;
    void MouseWheel(UViewport* Viewport, DWORD ClickFlags, INT Delta) override;
    void Click(UViewport* Viewport, DWORD ClickFlags, FLOAT X, FLOAT Y) override;
    void UnClick(UViewport* Viewport, DWORD ClickFlags, INT MouseX, INT MouseY) override;
    void SetClientTravel(UPlayer* Viewport, const char* NextURL, UBOOL bItems, ETravelType TravelType) override;
    // The console commands of level changes, the window, exit and quick
    // saves and loads (XnGameExec.cpp); the rest go to the level, the game
    // info and the engine base.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // The travel hand-over (XnGameTravel.cpp): what must not outlive the
    // level is let go and collected, the players wait in the entry level.
    // The first call of a run only marks everything loaded as kept.
    virtual void CleanupBeforeTravel();
    // The audio's last moment before its sounds stop: 0.35 s of updates.
    void LetSoundsSettle(ALevelInfo* Info);
    // Saved games within a mission (XnGameSave.cpp): the current level as a
    // package in the in-memory file of that name; loading it back over the
    // level and rebuilding what derives from it. False when the package
    // code failed (what they took away is put back) or, for a load, when
    // there is no file of that name (nothing changes).
    virtual UBOOL SaveGame(const char* Filename);
    virtual UBOOL LoadGame(const char* Filename);

    // Goes to a travel address (XnGameBrowse.cpp): a link file's address,
    // back to the entry level, a hub pop, the last level again, a saved
    // game or a local map. True when a level was entered (or a remote
    // address needed nothing); false with the reason in Error, if any.
    // Sounds stop in every case.
    virtual UBOOL Browse(FURL URL, const TMap<FString, FString>* TravelInfo, FString& Error);
    // Prepares the mission description of a mission map (MapName without
    // extension).
    virtual void InitializeMissionDescription(FString& MapName);
    // Makes the map the address names the current level (or, for the
    // front-end menu, hands back the entry level). Pending is not used.
    // Every inconsistency is fatal.
    virtual ULevel* LoadMap(const FURL& URL, UPendingLevel* Pending, const TMap<FString, FString>* TravelInfo,
                            FString& Error);
    // The player console hears that a level has changed, or is about to be
    // left.
    virtual void NotifyLevelChange();
    virtual void NotifyBeforeLevelChange();

    // Preloads the skins of a map; nothing on this console.
    void PreloadSkins(INT) {}
    // Gives the level entered the matching menu system: true for the
    // front-end menus (false without a client).
    UBOOL LoadMenu(const FURL& URL, INT bMultiplayer, INT bActive);
    // Adds one menu system through the interaction master.
    void LoadMenu(eMenuType Type, INT bActive);
    // Reads a file start to end and drops its bytes, so that a recorded
    // linear file holds it (false when the file does not open).
    static UBOOL PreReadFile(const char* Filename);

    // The steps of map loading.
    // Whether the address's map is the entry map (begins with "Entry").
    static UBOOL IsEntryMap(const FURL& URL);
    // The game info's class for the level: see LoadMap. The options text
    // handed to its "InitGame" comes back in Options.
    UClass* ChooseGameClass(const FURL& URL, ULevel* Level, FString& Options);
    // Begins play for every actor of the level.
    void BeginPlay(const FURL& URL, ULevel* Level, const FString& Options);

    // Level preparation (XnGamePrep.cpp).
    // The level info's terrorist classes from their names, non-empty first.
    static void LoadTerroristClasses(ALevelInfo* Info);
    // The front end's two fonts stay loaded for the whole run.
    static void KeepFrontEndFonts();
    // Binds each scripted sequence to the last pawn carrying its tag.
    static void BindScriptedSequences(ULevel* Level);
    // Four spare scripted controllers, and the level's deployment zones.
    static void SpawnScriptedControllers(ULevel* Level);
    static void ListDeploymentZones(ULevel* Level);
    // The fade from black on the first viewport's canvas that ends a load.
    void StartClosingFade();

    // Start-up steps.
    // Reads the character templates of GTemplateNames into tptfile.
    static void PreloadTemplates();
    // Makes the configuration cache read every package's localisation files.
    static void PreloadLocalisation();

private:
    // The frame's steps (XnGameTick.cpp), in the order Tick takes them.
    // The frame's delta (none in the frame after a load), kept as the last
    // delta and added to the engine time.
    FLOAT TakeFrameDelta(FLOAT DeltaSeconds);
    // The audio's update, then the objects' and the cache's ticks.
    void UpdateAudioAndObjects(FLOAT D, ALevelInfo* Info);
    // The current level (with its frame-rate flags), the entry level and the
    // level of the first viewport's actor, each ticked once.
    void TickLevels(FLOAT D, ALevelInfo* Info, UViewport* First);
    // The client's interactions, or the dedicated client's.
    void TickInteractions(FLOAT D);
    // The level's request for the next level: the players' travel items,
    // then a soft restart or a travel in place.
    void ServerTravel(ALevelInfo* Info, UBOOL bStandalone);
    // The first viewport's travel request: its player's travel items, then a
    // soft restart or a travel in place (the first after a soft restart to
    // the restart block's address).
    void ClientTravel(UViewport* First, UBOOL bStandalone);
    // The client's tick, or a loading frame while the game is awaited.
    void TickClient(UViewport* First);
    // A pending save or load, held back one frame by bDelaySaveLoad.
    void ServeSaveOrLoad(ALevelInfo* Info);

    // After a load: the level information, the second actor, the static
    // actors, then the others in fresh tick groups.
    static void ReorderLoadedActors(ULevel* Level);
    // Stops the program when the script layout of a checked member differs
    // from the native record's.
    static void CheckScriptLayout();
};

// Writes the actor's travel text to Out: nothing unless it travels.
void ExportTravel(FOutputDevice& Out, AActor* Actor);
// Set at the start of a run: its first clean-up before travel only marks.
extern UBOOL GFirstTravelCleanup;
// Counts material revisions; a loaded game makes the materials compile again.
extern BYTE GCompileMaterialsRevision;
// A flash-bang's deafness is in progress (the draw's; a level change keeps
// it). A reloaded game ends it.
extern UBOOL bStartFlash;

// The player is signed in to the online service (set by the menus; the
// player's name is then his gamer tag).
extern INT GSignedInLive;
// The voice chosen for the mission being played (set when it launches;
// script reads it).
extern INT Engine_IndexofVoice;

// The character templates start-up reads ("..\\template\\" + name +
// ".tpt"), GTemplateNameCount of them; tests may point it at their own.
extern const char* const* GTemplateNames;
extern INT GTemplateNameCount;
// The templates start-up loaded, in load order; the list owns them.
extern TArray<FTextFile*> tptfile;
// A new array of the loaded templates (count and capacity equal); the files
// stay owned by tptfile.
TArray<FTextFile*> readkao();
// The packages whose localisation files start-up reads, in order.
extern const char* const GLocalisationPackages[49];
