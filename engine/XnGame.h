// UGameEngine: the engine object of the running game: its levels (the
// current one and the entry level), map loading, the level change notices
// to the player console and the fields its tick, draw and travel use.
#pragma once

#include "core/XnMap.h"
#include "engine/XnEngine.h"

class ULevel;
class UPendingLevel;

// Set by a travel request (RequestTravel): the main loop returns to the
// program entry, which restarts in place for the new level. The restart's
// snapshot clears it. Least form until travel requests are built.
extern UBOOL g_bRequestedTravel;
bool TravelRequested();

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
    // A drawn frame still has to be presented.
    UBOOL bFramePending;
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

    void Tick(FLOAT DeltaSeconds) override;
    void Draw(UViewport* Viewport, UBOOL Blit, BYTE* HitData, INT* HitSize) override;
    void MouseDelta(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void MousePosition(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void MouseWheel(UViewport*, DWORD, INT) override {}
    void Click(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void UnClick(UViewport*, DWORD, INT, INT) override {}
    void SetClientTravel(UPlayer* Viewport, const char* NextURL, UBOOL bItems, ETravelType TravelType) override;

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
    // front-end menus.
    UBOOL LoadMenu(const FURL& URL, INT bMultiplayer, INT bActive);

    // The steps of map loading.
    // Whether the address's map is the entry map (begins with "Entry").
    static UBOOL IsEntryMap(const FURL& URL);
    // The game info's class for the level: see LoadMap. The options text
    // handed to its "InitGame" comes back in Options.
    UClass* ChooseGameClass(const FURL& URL, ULevel* Level, FString& Options);
    // Begins play for every actor of the level.
    void BeginPlay(const FURL& URL, ULevel* Level, const FString& Options);

private:
    // Stops the program when the script layout of a checked member differs
    // from the native record's.
    static void CheckScriptLayout();
};
