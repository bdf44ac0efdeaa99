// Browsing to a travel address, and the travel request that hands a level
// change to the restart in place.
#include "engine/XnGame.h"

#include "core/FBufferArchive.h"
#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "core/XnSystem.h"
#include "engine/UKvGameOptions.h"
#include "engine/XnClient.h"
#include "engine/XnGameHooks.h"
#include "engine/XnViewport.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerLinear.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "render/util/XnStats.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"


UBOOL g_bRequestedTravel = 0;

bool TravelRequested()
{
    return g_bRequestedTravel != 0;
}

namespace
{
// Keep flags of the collection after a return to the entry level.
constexpr DWORD EntryReturnKeepFlags = 0x04000000;
// The longest destination the restart's "-map=" takes.
constexpr INT MaxDestination = 255;
// Saved-game slots and hub depths have one digit each in "Save%i%i.osa".
constexpr INT MaxSlot = 9;
constexpr INT MaxHubDepth = 9;

const char* SaveDir()
{
    return GSys ? *GSys->SavePath : ".";
}

// A destination main would read as it was written: no blank, no control
// character, no leading "-" (a switch).
UBOOL IsPlainDestination(const FString& Name)
{
    if (!Name.Len() || Name.Len() > MaxDestination || (*Name)[0] == '-')
        return 0;
    for (const char* C = *Name; *C; C++)
        if ((BYTE)*C <= ' ' || (BYTE)*C == 0x7F)
            return 0;
    return 1;
}

// The link file's map name: ".ostral" first found at the very end.
UBOOL IsLinkFile(const FString& Map)
{
    const INT At = Map.InStr(".ostral");
    return At >= 0 && At + 7 == Map.Len();
}

// The address of a file of the save directory: Base's options (and Extra),
// with the file name as its map. Parsed as text, the directory's "/" would
// split the name into a map and a portal.
FURL SaveFileAddress(FURL* Base, const FString& File, const char* Extra)
{
    FURL Address(Base, *(FString("Save") + Extra), TRAVEL_Partial);
    Address.Map = File;
    return Address;
}

// The localised error with its one argument, the built-in text deciding
// what the format may read.
FString ErrorText(const char* Key, const char* BuiltIn, const char* Arg)
{
    return FString::Printf(LocalizeFormat(LocalizeError(Key, "Engine"), BuiltIn), Arg);
}
} // namespace

void SerializeTravelPayload(FArchive& Ar, FURL& URL, UKvGameOptions* Options)
{
    Ar.Transacting = 1;
    Ar << URL;
    if (Options)
        Ar << *Options;
}

UBOOL RequestTravel(FURL& URL, TMap<FString, FString>* /*TravelInfo*/)
{
    FString Destination = URL.HasOption("Listen") ? URL.Map + "?listen" : URL.Host.Len() ? URL.Host : URL.Map;
    for (INT i = 0; i < Destination.Len(); i++)
        if (Destination(i) >= 'A' && Destination(i) <= 'Z')
            Destination(i) = (char)(Destination(i) - 'A' + 'a');
    if (!IsPlainDestination(Destination))
    {
        GLog->Logf("Travel to \"%s\" refused: the restart cannot name it", *Destination);
        return 0;
    }

    FBufferArchive Payload;
    SerializeTravelPayload(Payload, URL, GGameOptions);
    if (Payload.Bytes.Num() > RESTART_PAYLOAD_MAX)
    {
        GLog->Logf("Travel to %s refused: its data (%i bytes) exceeds the restart block", *Destination,
                   Payload.Bytes.Num());
        return 0;
    }
    char CmdLine[COMMAND_LINE_SIZE];
    const INT Length = appSnprintf(CmdLine, sizeof(CmdLine), "-map=%s %s %s -loadgvs %s INI=psx2game.ini USERINI=psx2user.ini",
                                   *Destination, PSX2Host ? "-host" : "", GNoSound ? "-nosound" : "",
                                   GLinearLoad ? "-ll" : "");
    if (Length < 0 || Length >= COMMAND_LINE_SIZE)
    {
        GLog->Logf("Travel to %s refused: the restart's command line is too long", *Destination);
        return 0;
    }

    if (Destination == "menu")
        GSplitScreenMenu = 0;
    SaveRestartInfo(&Payload.Bytes);
    if (GGameHooks.KeepCampaignState)
        GGameHooks.KeepCampaignState();
    appStrncpy(GCmdLine, CmdLine, COMMAND_LINE_SIZE);
    g_bRequestedTravel = 1;
    return 1;
}

UBOOL UGameEngine::Browse(FURL URL, const TMap<FString, FString>* TravelInfo, FString& Error)
{
    Error = "";
    if (UAudioSubsystem* Sound = Audio ? Audio : DedicatedAudio)
    {
        Sound->StopAllSounds();
        Sound->SetBankInfo(1);
        Sound->CleanUp();
    }

    if (IsLinkFile(URL.Map))
    {
        FString Server;
        if (!GConfig->GetString("Link", "Server", Server, *URL.Map))
        {
            Error = ErrorText("InvalidLink", "Invalid link: %s", *URL.Map);
            return 0;
        }
        URL = FURL(nullptr, *Server, TRAVEL_Absolute);
    }

    if (!URL.Valid)
    {
        Error = ErrorText("InvalidUrl", "Invalid URL: %s", *URL.String());
        return 0;
    }
    slMapName = URL.Map;

    if (URL.HasOption("failed") || URL.HasOption("entry") || URL.HasOption("userdisconnect") ||
        URL.HasOption("serverquit"))
    {
        // Without an entry level there is nowhere to return to: the current
        // level stays.
        if (!GEntry)
        {
            GLog->Logf("No entry level to return to from %s", *URL.String());
            return 0;
        }
        if (GLevel && GLevel != GEntry)
            ResetLoaders(GLevel->GetOuter(), 1, 0);
        NotifyLevelChange();
        GLevel = GEntry;
        GEntry->GetLevelInfo()->ActionState = 0;
        // The pools hold actors of the level left.
        if (GGameHooks.EmptyImpactPools)
            GGameHooks.EmptyImpactPools();
        if (Client)
            for (UViewport* Viewport : Client->Viewports)
            {
                FString SpawnError;
                if (!GEntry->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, SpawnError))
                    appErrorf("%s", *SpawnError);
            }
        if (Audio)
            Audio->SetViewport(Audio->GetViewport());
        CollectGarbage(EntryReturnKeepFlags);
        return 1;
    }

    if (URL.HasOption("pop"))
    {
        if (!GLevel)
            return 0;
        const INT Depth = GLevel->GetLevelInfo()->HubStackDepth;
        if (Depth < 1)
            return 0;
        const FString Portal = URL.Portal;
        const FString HubFile = FString::Printf("%s/Game%i.osa", SaveDir(), Depth - 1);
        // The parse drops the one-travel words of the base: "pop" is named
        // again, so that the level comes back at the depth below.
        URL = SaveFileAddress(&URL, HubFile, "?pop");
        URL.Portal = Portal;
    }
    else if (URL.HasOption("restart"))
        URL = CurrentURL;
    else
    {
        const char* Slot = nullptr;
        for (const FString& Option : URL.Options)
            if (appStrnicmp(*Option, "load=", 5) == 0)
            {
                Slot = *Option + 5;
                break;
            }
        if (Slot)
        {
            const INT N = appAtoi(Slot);
            // "Save%i%i.osa" names one slot per digit: slot 1 of depth 11
            // would be slot 11 of depth 1.
            if (N < 0 || N > MaxSlot)
            {
                GLog->Logf("No saved-game slot %s", Slot);
                return 0;
            }
            const FString SlotFile = FString::Printf("%s/Save%i.osa", SaveDir(), N);
            if (GFileManager->FileSize(*SlotFile) < 0)
            {
                GLog->Logf("No saved game in %s", *SlotFile);
                return 0;
            }
            FString LoadError;
            if (!LoadMap(SaveFileAddress(&CurrentURL, SlotFile, "?load"), nullptr, nullptr, LoadError))
                return 0;
            // The slot's hub levels become the live ones.
            INT Depth = 0;
            for (; Depth < GLevel->GetLevelInfo()->HubStackDepth; Depth++)
            {
                if (Depth > MaxHubDepth)
                {
                    GLog->Logf("Hub levels below depth %i are not kept with a saved game", MaxHubDepth + 1);
                    break;
                }
                const FString From = FString::Printf("%s/Save%i%i.osa", SaveDir(), N, Depth);
                const FString To = FString::Printf("%s/Game%i.osa", SaveDir(), Depth);
                if (!GFileManager->Copy(*To, *From, 1, 0, 0, nullptr))
                    GLog->Logf("Can't restore the hub level %s from %s", *To, *From);
            }
            for (;; Depth++)
            {
                const FString Stale = FString::Printf("%s/Game%i.osa", SaveDir(), Depth);
                if (GFileManager->FileSize(*Stale) <= 0)
                    break;
                GFileManager->Delete(*Stale, 0, 0);
            }
            CurrentURL = GLevel->LevelURL;
            return 1;
        }
    }

    if (URL.IsLocalInternal())
    {
        GMalloc->MemDebugPush(0);
        const UBOOL bLoaded = LoadMap(URL, nullptr, TravelInfo, Error) != nullptr;
        GMalloc->MemDebugPop();
        return bLoaded;
    }
    if (URL.IsInternal())
    {
        if (GIsClient)
        {
            GLog->Logf("Not travelling to the server %s: no network play", *URL.Host);
            return 1;
        }
        Error = ErrorText("ServerOpen", "Servers can't open network URLs", "");
        return 0;
    }
    if (UViewport* First = FirstViewportOf(Client))
        First->Exec("ENDFULLSCREEN", *GLog);
    appLaunchURL(*URL.String(), "", &Error);
    return 0;
}
