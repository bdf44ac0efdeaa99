// The game engine's console commands: level changes, the window, exit and
// quick saves and loads; the rest go on to the level, the game info and the
// engine base.
#include "engine/XnGame.h"

#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "core/XnSystem.h"
#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The longest map name the mission description is prepared for.
constexpr INT MaxMissionMap = 255;

// The number goes through an unsigned cast, so "3" names "quicksave3.vqs" and a negative argument
// becomes a large positive number instead of putting a minus sign into the name.
FString QuickSaveName(const char* Arg)
{
    return FString::Printf("quicksave%u.vqs", (DWORD)appAtoi(Arg));
}
} // namespace

UBOOL UGameEngine::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // ParseCommand moves Str past the word it matches, leaving the argument there. Cmd stays whole
    // for the handlers that parse the command again.
    const char* Str = Cmd;
    UViewport* First = FirstViewportOf(Client);
    // Browses to the argument now; a failure with a reason is replied.
    auto BrowseNow = [&](const char* Arg, ETravelType Type, const char* FailFormat) {
        FString Error;
        if (!Browse(FURL(&CurrentURL, Arg, Type), nullptr, Error) && Error.Len())
            Ar.Logf(FailFormat, *Error);
    };

    if (ParseCommand(&Str, "SERVER"))
    {
        // Output goes to the log instead of Ar, and the 0 returned tells the caller the command
        // was not taken, whether or not GSys ran it.
        if (GSys)
            GSys->Exec(Cmd, *GLog);
        return 0;
    }
    if (ParseCommand(&Str, "OPEN"))
    {
        if (First)
            SetClientTravel(First, Str, 0, TRAVEL_Partial);
        else
            BrowseNow(Str, TRAVEL_Partial, "Open failed: %s");
        // The name ends at its first dot, so "Oil.map" prepares the description of "Oil". The cut
        // is made on a copy, after the travel request has had the full argument.
        FString MapName = FString(Str).Left(MaxMissionMap);
        const INT Dot = MapName.InStr(".");
        if (Dot >= 0)
            MapName = MapName.Left(Dot);
        InitializeMissionDescription(MapName);
        return 1;
    }
    if (ParseCommand(&Str, "START"))
    {
        if (First)
            SetClientTravel(First, Str, 0, TRAVEL_Absolute);
        else if (GLevel && GLevel->GetLevelInfo())
            GLevel->GetLevelInfo()->NextTravelURL = Str;
        return 1;
    }
    if (ParseCommand(&Str, "reloadmap"))
    {
        if (!GLevel)
        {
            GLog->Log("No level to reload");
            return 1;
        }
        // Only the map name of the level's address is carried over. The rebuilt "start" line then
        // takes the START branch above, with its absolute travel.
        const FString Start = FString("start ") + GLevel->LevelURL.Map;
        return Exec(*Start, Ar);
    }
    if (ParseCommand(&Str, "STARTMINIMIZED"))
    {
        if (First)
        {
            First->Minimize();
            SetClientTravel(First, Str, 0, TRAVEL_Absolute);
        }
        else
            BrowseNow(Str, TRAVEL_Absolute, "Start failed: %s");
        return 1;
    }
    if (ParseCommand(&Str, "MINIMIZEAPP"))
    {
        if (First)
            First->Minimize();
        return 1;
    }
    if (ParseCommand(&Str, "MAXIMIZEAPP"))
    {
        if (First)
            First->Maximize();
        return 1;
    }
    if (ParseCommand(&Str, "EXIT") || ParseCommand(&Str, "QUIT"))
    {
        Ar.Log("Closing by request");
        appRequestExit(0);
        return 1;
    }
    if (ParseCommand(&Str, "SAVEGAME"))
    {
        // The command only records a request and the file name; SaveGame is not called from here.
        bPendingSave = 1;
        bDelaySaveLoad = 1;
        SaveGameName = *QuickSaveName(Str);
        return 1;
    }
    if (ParseCommand(&Str, "LOADGAME"))
    {
        bPendingLoad = 1;
        bDelaySaveLoad = 1;
        SaveGameName = *QuickSaveName(Str);
        return 1;
    }

    // The handlers get the untouched Cmd in turn and the first to accept it ends the search:
    // level, then the game info's script, then the engine base. Without a level the first two are
    // skipped.
    if (GLevel && GLevel->Exec(Cmd, Ar))
        return 1;
    ALevelInfo* Info = GLevel ? GLevel->GetLevelInfo() : nullptr;
    if (Info && Info->Game && Info->Game->ScriptConsoleExec(Cmd, Ar, nullptr))
        return 1;
    return UEngine::Exec(Cmd, Ar);
}
