// The game engine's start-up and shutdown, the progress message, the menu
// systems and the mission description, the character templates and the
// localisation preload.
#include "engine/XnGame.h"

#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnLocalize.h"
#include "core/XnMem.h"
#include "core/XnParse.h"
#include "core/ps2malloc.h"
#include "engine/FTextFile.h"
#include "engine/UKvMissionDescription.h"
#include "engine/XnClient.h"
#include "engine/XnGameHooks.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/PSX2Main.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Memory-debug tags of start-up, the client and menu loading.
constexpr INT TagLoading = 15;
constexpr INT TagClient = 17;
constexpr INT TagMenus = 33;
// The one address map names of a server run may hold ("Map=" is read into
// 256 characters).
constexpr INT MapNameSize = 256;

// The templates of the sample disc.
const char* const SampleTemplates[] = {"Sample_THT", "Sample-T-MP5"};

// The client menus and progress go to: the standby client when there is one.
UClient* ActiveClient(UClient* Client, UClient* Standby)
{
    return Standby ? Standby : Client;
}

// Adds an interaction through the master's script: the class key, no
// viewport.
UInteraction* AddInteraction(UInteractionMaster* Master, const char* ClassKey)
{
    // The members stand in for the script function's parameters, with the return value last, so
    // their order and types must match its declaration. ProcessEvent writes the new interaction
    // into ReturnValue, which stays null if the script returns none.
    struct
    {
        FString InteractionName;
        UPlayer* AttachTo;
        UInteraction* ReturnValue;
    } Parms{FString(ClassKey), nullptr, nullptr};
    Master->ProcessEvent(Master->FindFunctionChecked(FName("AddInteraction")), &Parms);
    return Parms.ReturnValue;
}

// The fatal error of a failed start-up browse, or a bad address.
[[noreturn]] void StartupError(const char* Key, const char* Text, const char* Error = nullptr)
{
    // The localised text serves as the format itself: Text fills its first placeholder and Error
    // the second. A translation must therefore keep the placeholders as strings and in that order.
    char Format[256];
    appStrncpy(Format, LocalizeError(Key, "Engine"), sizeof(Format));
    appErrorf(Format, Text, Error ? Error : "");
}
} // namespace

// The list and its count are separate variables. Code that points GTemplateNames at another list
// must set GTemplateNameCount with it, since PreloadTemplates trusts the count as its bound.
const char* const* GTemplateNames = SampleTemplates;
INT GTemplateNameCount = (INT)(sizeof(SampleTemplates) / sizeof(SampleTemplates[0]));

// The list owns the files; they live until the program ends.
TArray<FTextFile*> tptfile;

// The stated size must match the entries. With fewer names the remaining slots would be null
// pointers, and PreloadLocalisation would pass them to Localize.
const char* const GLocalisationPackages[49] = {
    "ALAudio",          "Core",          "D3DDrv",           "Editor",           "Engine",
    "GCNConvert",       "GearRoomMenu",  "InGameMenus",      "IpDrv",            "Manifest",
    "PregameMenus",     "PSX2Convert",   "Kv3rdWeapons",     "KvAmmo",           "KvArmor",
    "KvCommon",         "KvDebug",       "KvEngine",         "KvGameInfo",       "KvGameMode",
    "KvInGameMP",       "KvMenu",        "KvMission",        "KvMissionObjectives", "KvMissiontraining",
    "KvRecMessages",    "KvTraining",    "KvWeapons",        "Xn",               "XnGame",
    "Setup",            "setupstelmar",  "SetupStelmarPSX2", "SetupStelmarPSX2Lins", "SetupStelmarPSX2Ship",
    "SetupXn",          "SetupStelmarXbox", "SetupStelmarXboxShip", "SoftDrv", "Startup",
    "System",           "UDebugger",     "OstralEd",         "UWeb",             "Window",
    "WinDrv",           "XboxDynamic",   "XBOXLive",         "XboxStatic",
};

// Hands out a copy of the list but not of the files: the caller may change the array freely, yet
// must not delete what it points to.
TArray<FTextFile*> readkao()
{
    TArray<FTextFile*> Result;
    Result.Empty(tptfile.Num());
    for (FTextFile* File : tptfile)
        Result.AddItem(File);
    return Result;
}

/*-----------------------------------------------------------------------------
	Start-up steps.
-----------------------------------------------------------------------------*/

void UGameEngine::PreloadTemplates()
{
    for (INT i = 0; i < GTemplateNameCount; i++)
    {
        FTextFile* File = new FTextFile;
        File->Directory = "..\\template\\";
        File->Extension = ".tpt";
        // Directory, name and extension are joined as they stand, giving
        // "..\template\Sample_THT.tpt" for the first sample name. The directory must keep its
        // closing backslash and the extension its dot.
        File->FileName = File->Directory + GTemplateNames[i] + File->Extension;
        if (appLoadFileToString(File->Text, *File->FileName, GFileManager))
        {
            File->bLoaded = 1;
            // The read position points into Text's own buffer, so assigning or growing Text later
            // would leave it dangling unless it is set again.
            File->ReadPos = *File->Text;
            // Uniqueness here is by pointer, not by file name. Each file object is new, so a
            // second run of this function would list the same templates again.
            tptfile.AddUniqueItem(File);
        }
        else
            delete File;
    }
}

void UGameEngine::PreloadLocalisation()
{
    // The answers are not used: the look-ups make the cache read the files.
    for (const char* Package : GLocalisationPackages)
        Localize("NONE", "NONE", Package);
}

/*-----------------------------------------------------------------------------
	Start-up and shutdown.
-----------------------------------------------------------------------------*/

void UGameEngine::Init()
{
    UEngine::Init();
    g_pEngine = this;
    GLevel = nullptr;

    // SSC gives 1, SST gives 2, and SSC wins when both are present. The menu's choice is then
    // or-ed in, and any result other than 0 makes two viewports below.
    SplitScreenMode = ParseParam(appCmdLine(), "SSC") ? 1 : ParseParam(appCmdLine(), "SST") ? 2 : 0;
    SplitScreenMode |= GSplitScreenMenu;

    // The tags nest: the client is counted under its own tag, the templates under the loading tag
    // again after the first pop. Each push needs its pop, or later allocations are booked under
    // the wrong tag.
    GMalloc->MemDebugPush(TagLoading);
    appCleanFileCache();
    GMalloc->MemDebugPush(TagClient);
    if (GIsClient)
    {
        UClass* ClientClass = StaticLoadClass(UClient::StaticClass(), nullptr, "ini:Engine.Engine.ViewportManager",
                                              nullptr, LoadNoFail, nullptr);
        Client = ConstructObject<UClient>(ClientClass);
        Client->Init(this);
        // Set after the client's Init, so these sizes replace whatever it put there, windowed and
        // full screen alike.
        Client->WindowedViewportX = Client->FullscreenViewportX = 640;
        Client->WindowedViewportY = Client->FullscreenViewportY = 480;
    }
    GMalloc->MemDebugPop();
    PreloadTemplates();
    GMalloc->MemDebugPop();
    PreloadLocalisation();

    GMalloc->MemDebugPush(TagLoading);
    FURL DefaultURL;
    DefaultURL.LoadURLConfig("DefaultPlayer", "User");
    if (GGameHooks.StartGameManager)
        GGameHooks.StartGameManager();
    FString StartupText;
    if (ParseParam(appCmdLine(), "LIVE"))
        StartupText += "?live";
    InitAudio();
    // The start-up text is either empty or "?live" and is read relative to the default address, so
    // the map and player options come from DefaultURL unless a server's "Map=" replaces the map
    // below.
    FURL URL(&DefaultURL, *StartupText, TRAVEL_Partial);
    if (GIsServer && !GIsClient)
    {
        FString Map;
        if (Parse(appCmdLine(), "Map=", Map))
        {
            // A name the 256-character buffer cannot hold is not cut to
            // another map's.
            if (Map.Len() >= MapNameSize)
                GLog->Logf("The map name on the command line is too long (%i characters): not used", Map.Len());
            else
                URL.Map = Map;
        }
    }
    if (!URL.Valid)
        StartupError("InvalidUrl", *StartupText);
    if (g_bMallocInited)
        dlmalloc_stats();

    FString Error;
    UBOOL bBrowsed = Browse(URL, nullptr, Error);
    // The level of the first browse becomes the entry level. If the browse failed, this may be
    // null until the fallback below sets it again.
    GEntry = GLevel;
    // The default map is tried only when the browse failed without giving a reason. A failure with
    // an error text goes straight to the fatal error, so that reason is not lost behind a second
    // attempt.
    if (!bBrowsed && !Error.Len() && appStricmp(*StartupText, *FURL::DefaultLocalMap) != 0)
    {
        bBrowsed = Browse(FURL(&DefaultURL, *FURL::DefaultLocalMap, TRAVEL_Partial), nullptr, Error);
        // Every return to the entry level needs it.
        GEntry = GLevel;
    }
    if (!bBrowsed)
        StartupError("FailedBrowse", *StartupText, *Error);
    if (GIsServer && !GIsClient)
    {
        // A dedicated server's client stands by in DedicatedClient during the first browse and
        // moves to Client only now. ActiveClient finds it in either slot; clearing the old one
        // leaves a single pointer to it. The block below then runs for the server too.
        Client = DedicatedClient;
        DedicatedClient = nullptr;
    }

    if (Client)
    {
        UInput::StaticInitInput();
        UClass* MasterClass = StaticLoadClass(UInteractionMaster::StaticClass(), nullptr, "engine.InteractionMaster",
                                              nullptr, LoadNoFail, nullptr);
        UInteractionMaster* Master = ConstructObject<UInteractionMaster>(MasterClass);
        // Master and client are linked both ways before any interaction is added. While a client
        // has no master, LoadMenu returns without loading a menu.
        Client->InteractionMaster = Master;
        Master->Client = Client;

        TArray<UViewport*> Created;
        if (SplitScreenMode == 0)
            Created.AddItem(Client->NewViewport(NAME_None, VIEWPORT_Full));
        else
        {
            Created.AddItem(Client->NewViewport(NAME_None, VIEWPORT_SplitUpper));
            Created.AddItem(Client->NewViewport(NAME_None, VIEWPORT_SplitLower));
        }
        // One console object is shared by all the viewports created, so both halves of a split
        // screen show the same progress message. The cast is unchecked: the configured class must
        // derive from UConsole.
        if (UInteraction* Console = AddInteraction(Master, "ini:Engine.Engine.PlayerConsole"))
        {
            for (UViewport* Viewport : Created)
                if (Viewport)
                    Viewport->Console = (UConsole*)Console;
            Master->Console = Console;
        }
        for (UViewport* Viewport : Created)
        {
            if (!Viewport)
                continue;
            // A dedicated server spawns no player here, but its viewport still goes through the
            // input and window steps. For a client, a player that cannot be spawned ends the
            // program.
            if (GIsClient)
            {
                FString SpawnError;
                if (!GLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, SpawnError))
                    appErrorf("%s", *SpawnError);
            }
            if (Viewport->Input)
                Viewport->Input->Init(Viewport);
            Viewport->OpenWindow(0, 0, -1, -1, -1, -1);
            GLevel->DetailChange(Viewport->RenderDevice ? Viewport->RenderDevice->HighDetailActors : 1);
        }

        // Sound follows the first viewport only, even with a split screen. If the audio system
        // refuses it, the object is deleted and Audio set to null, which later code tests before
        // using sound.
        if (Audio && Created.Num() && !Audio->SetViewport(Created(0)))
        {
            delete Audio;
            Audio = nullptr;
        }
        if (Audio)
        {
            Audio->SetViewport(AUDIO_VIEWPORT_MARKER);
            if (GIsServer && !GIsClient)
            {
                // On a dedicated server the audio object changes slots: Audio becomes null, so
                // code that tests it, such as LoadGame, skips sound, while DedicatedAudio keeps
                // the object.
                DedicatedAudio = Audio;
                DedicatedAudio->SetViewport(AUDIO_VIEWPORT_MARKER);
                Audio = nullptr;
            }
        }
    }
    GMalloc->MemDebugPop();
}

void UGameEngine::Exit()
{
    UEngine::Exit();
    if (RenderDevice)
    {
        delete RenderDevice;
        RenderDevice = nullptr;
        // The viewports hold plain pointers to the device just deleted. They are cleared so that
        // tests such as the one in LoadGame see null instead of a dangling pointer.
        if (UClient* Viewer = ActiveClient(Client, DedicatedClient))
            for (UViewport* Viewport : Viewer->Viewports)
                Viewport->RenderDevice = nullptr;
    }
}

void UGameEngine::Destroy()
{
    GLevel = nullptr;
    // Nothing may reach the engine through the global once it is gone.
    if (g_pEngine == this)
        g_pEngine = nullptr;
    UEngine::Destroy();
}

void UGameEngine::SetProgress(const char* Str1, const char* Str2, FLOAT /*Seconds*/)
{
    // The second text wins when it is not empty, then the first, then an empty string: "Loading"
    // with "" keeps "Loading". LoadMenu later shows this message as the error text.
    ProgressText = Str2 && *Str2 ? Str2 : Str1 ? Str1 : "";
    // Without a viewport or its console only the text is kept.
    UViewport* First = FirstViewportOf(ActiveClient(Client, DedicatedClient));
    if (First && First->Console)
        First->Console->ProgressMessage = ProgressText;
}

INT UGameEngine::ChallengeResponse(INT Challenge)
{
    // A fixed, invertible mix of the 32 bits (unsigned arithmetic).
    DWORD X = (DWORD)Challenge;
    // Shifts, multipliers and their order together define the answer, so changing one changes the
    // reply to nearly every challenge. A challenge of 0 gives 0.
    X ^= X >> 16;
    X *= 0x7FEB352Du;
    X ^= X >> 15;
    X *= 0x846CA68Bu;
    X ^= X >> 16;
    return (INT)X;
}

/*-----------------------------------------------------------------------------
	Menus.
-----------------------------------------------------------------------------*/

UBOOL UGameEngine::LoadMenu(const FURL& URL, INT bMultiplayer, INT bActive)
{
    UClient* Viewer = ActiveClient(Client, DedicatedClient);
    if (!Viewer)
        return 0;
    GMalloc->MemDebugPush(TagMenus);
    const UBOOL bFrontEnd = appStricmp(*URL.Map, "Menu") == 0;
    LoadMenu(bFrontEnd ? MENU_FrontEnd : bMultiplayer ? MENU_InGameMP : MENU_InGame, bActive);
    // The option only says that there is an error; the text shown is the console's progress
    // message, so SetProgress must have stored it before. The menus are loaded first because the
    // message goes to the interaction they set.
    const char* ErrorOption = URL.GetOption("error=", nullptr);
    UInteractionMaster* Master = Viewer->InteractionMaster;
    UViewport* First = FirstViewportOf(Viewer);
    // Without a viewport's console there is no message to show.
    if (ErrorOption && *ErrorOption && Master && First && First->Console && Master->MenuInteraction)
        Master->MenuInteraction->DisplayEngineError(First->Console->ProgressMessage);
    GMalloc->MemDebugPop();
    return bFrontEnd;
}

void UGameEngine::LoadMenu(eMenuType Type, INT bActive)
{
    UClient* Viewer = ActiveClient(Client, DedicatedClient);
    UInteractionMaster* Master = Viewer ? Viewer->InteractionMaster : nullptr;
    if (!Master)
        return;
    if (Type == MENU_FrontEnd)
    {
        TArray<BYTE> Picture;
        // The picture is drawn before the menus load, so it covers that wait. A missing or empty
        // file just leaves it out.
        if (appLoadFileToArray(Picture, "Raw\\Menu.raw", GFileManager) && Picture.Num())
            DrawLoadingScreen(Picture);
    }
    // The table is indexed by eMenuType, so its order must follow the enumeration. The range test
    // below keeps the null first entry and anything past the end from being used.
    static const char* const Keys[] = {nullptr, "ini:Engine.Engine.MenuInteraction",
                                       "ini:Engine.Engine.InGameMenuInteraction",
                                       "ini:Engine.Engine.InGameMPMenuInteraction"};
    if (Type < MENU_FrontEnd || Type > MENU_InGameMP)
        return;
    if (UInteraction* Menus = AddInteraction(Master, Keys[Type]))
    {
        // The master points to the new menus before their LoadMenus runs, so anything that call
        // reaches through the master finds them and not the previous ones.
        Master->MenuInteraction = Menus;
        Menus->LoadMenus();
        // Only the lowest bit counts: 1 gives the menus focus, while 2 would leave them without
        // it.
        Menus->bFocusEnabled = bActive & 1;
        Menus->bFocusShown = bActive & 1;
    }
}

UBOOL UGameEngine::PreReadFile(const char* Filename)
{
    FArchive* Reader = GFileManager->CreateFileReader(Filename, 0, GNull);
    if (!Reader)
        return 0;
    // The same bytes in the same order as one byte a call, in blocks of up
    // to a megabyte.
    constexpr INT MaxBlock = 1 << 20;
    // An empty file still gets a block of one byte, which avoids a zero-sized allocation. A file
    // of 2,621,440 bytes is read in steps of 1,048,576, 1,048,576 and 524,288.
    const INT BlockSize = Reader->TotalSize() < MaxBlock ? (Reader->TotalSize() > 0 ? Reader->TotalSize() : 1) : MaxBlock;
    BYTE* Block = (BYTE*)appMalloc((DWORD)BlockSize, "PreReadBlock");
    // The data is read and dropped. A read error ends the loop early but the function still
    // returns 1: its result says only that the file could be opened.
    for (INT Left = Reader->TotalSize(); Left > 0 && !Reader->ErrorFlag;)
    {
        const INT Step = Left < BlockSize ? Left : BlockSize;
        Reader->Serialize(Block, Step);
        Left -= Step;
    }
    appFree(Block);
    delete Reader;
    return 1;
}

/*-----------------------------------------------------------------------------
	The mission description.
-----------------------------------------------------------------------------*/

void UGameEngine::InitializeMissionDescription(FString& MapName)
{
    // "OPEN" may ask before any level is current.
    if (!GLevel || !GLevel->GetLevelInfo())
    {
        GLog->Logf("No level to prepare the mission description of %s for", *MapName);
        return;
    }
    UKvMissionDescription* Description = GKvMissionDescription;
    if (!Description)
        return;
    // The suffix is added to a copy, because MapName is needed unchanged for the description's map
    // name at the end.
    FString Mission = MapName;
    const FString Tail = Mission.Right(2);
    const UBOOL bTraining = appStricmp(*Mission, "Training_team") == 0 ||
                            appStricmp(*Mission, "Training_basics") == 0 ||
                            appStricmp(*Mission, "Training_shooting") == 0;
    // A name without a known ending gets "_a": "Oil" leads to "Oil_a.INI", while "Oil_b", "OilMP"
    // and the three training maps keep their names. The comparisons ignore case.
    if (!bTraining && appStricmp(*Tail, "MP") != 0 && appStricmp(*Tail, "_b") != 0 && appStricmp(*Tail, "_a") != 0)
        Mission += "_a";
    const FString MissionFile = Mission + ".INI";

    // Reset runs before the first Init, so the description does not start from the previous
    // mission's values.
    Description->ProcessEvent(Description->FindFunctionChecked(FName("Reset")), nullptr);
    auto SendInit = [&](ALevelInfo* Info) {
        struct
        {
            ALevelInfo* Info;
            FString MissionFile;
        } Parms{Info, MissionFile};
        Description->ProcessEvent(Description->FindFunctionChecked(FName("Init")), &Parms);
    };
    SendInit(GLevel->GetLevelInfo());
    // The entry level's information is initialised as well when there is one. Without it, and
    // without a client, the current level's is sent a second time.
    if (GEntry && GEntry->GetLevelInfo())
        SendInit(GEntry->GetLevelInfo());
    else if (!Client)
        SendInit(GLevel->GetLevelInfo());

    // The map name is replaced only if Init left one in the description. "_a" and "_b" are then
    // cut off, so "Oil_b" is stored as "Oil", but "OilMP" stays whole.
    if (Description->m_szMapName.Len())
    {
        Description->m_szMapName = MapName;
        const FString End = Description->m_szMapName.Right(2);
        if (appStricmp(*End, "_b") == 0 || appStricmp(*End, "_a") == 0)
            Description->m_szMapName = Description->m_szMapName.Left(Description->m_szMapName.Len() - 2);
    }
}
