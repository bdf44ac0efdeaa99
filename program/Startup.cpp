/*
 * Turns the launcher's arguments into one command line and takes the later start-up choices from
 * that text. ReadStartupOptions has to run before PrepareConsole and StartIop, because both test
 * PSX2Host before touching the disc drive. StartupSplashName compares names in the form
 * StartupMapName cuts out, and ShowSplash draws the image so named. StartIop adds one more option
 * to GCmdLine, in room the builder keeps free. The last functions work on loaded classes,
 * reloading their defaults or comparing a script layout with the native one.
 */
#include "program/Startup.h"

#include <cstdio>

#include "console/CdDrive.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/HostFileIo.h"
#include "console/IopLoad.h"
#include "console/IopMemory.h"
#include "console/KeptState.h"
#include "console/Sif.h"
#include "core/XnClass.h"
#include "core/XnCore.h"
#include "core/XnPSX2.h"
#include "core/XnParse.h"
#include "core/XnProp.h"
#include "mesh/XnTerrainInfo.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerPSX2.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/IopLink.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "platform/SndRpc.h"
#include "sound/render/SndIOPLink.h"

UBOOL GIsMenu = 0;
UBOOL GIsRestart = 0;
XN_KEPT UBOOL GDontRebootIop = 0;
BYTE gMovieSetting = 0;
FLOAT g_LoadingTime = 0.0f;
char GMapURL[MAP_URL_SIZE];

namespace
{
// What start-up appends to the command line after it is built: the
// snapshot option and the configuration files.
constexpr INT APPENDED_LATER = sizeof(" -savegvs") - 1 + sizeof(" INI=psx2game.ini USERINI=psx2user.ini") - 1;

bool Contains(const char* Text, const char* Part)
{
    return appStrstr(Text, Part) != nullptr;
}

char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? (char)(C - 'A' + 'a') : C;
}
} // namespace

// Works in two passes, measuring and then writing, so that nothing is appended until the whole
// line is known to fit. Both passes test the same conditions; a change to one has to be made in
// the other, or the limit no longer guards Out.
bool BuildStartupCommandLine(int argc, char** argv, char* Out, const char** Error)
{
    Out[0] = 0;
    if (argc > 0 && argv[0] && appStrlen(argv[0]) >= ARGV0_SIZE)
    {
        *Error = "the program's path is longer than 255 characters";
        return false;
    }
    DebugCD = argc == 2 && appStricmp(argv[1], "-debugcd") == 0;
    // Only the first argument is searched, so a map has to be named there to keep the menu options
    // off the front of the line.
    const bool NamesMap = argc >= 2 && Contains(argv[1], "map=");
    INT Length = 0;
    if (!NamesMap)
        Length += appStrlen(" -map=menu -ll -diskimage");
    // Each argument after the first counts one blank: "map=12_a" and "-ll" take 8 + 3 + 1 = 12
    // characters, the length of "map=12_a -ll". A lone "-debugcd" is not copied itself.
    if (argc <= 1 || DebugCD)
        Length += appStrlen("-map=menu -diskimage -ll");
    else
        for (int i = 1; i < argc; i++)
            Length += appStrlen(argv[i]) + (i > 1 ? 1 : 0);
    // APPENDED_LATER is 9 + 38 = 47 characters, and " -loadgvs" is as long as the " -savegvs" it
    // measures. Equality is refused too, because the terminating null needs a place.
    if (Length + APPENDED_LATER >= COMMAND_LINE_SIZE)
    {
        *Error = "the command line is longer than 4,095 characters";
        return false;
    }
    if (!NamesMap)
        appStrcat(Out, " -map=menu -ll -diskimage");
    if (argc <= 1 || DebugCD)
        appStrcat(Out, "-map=menu -diskimage -ll");
    else
        for (int i = 1; i < argc; i++)
        {
            if (i > 1)
                appStrcat(Out, " ");
            appStrcat(Out, argv[i]);
        }
    return true;
}

void ReadStartupOptions(const char* CmdLine)
{
    PSX2Host = ParseParam(CmdLine, "HOST");
    GIsMenu = Contains(CmdLine, "map=menu");
    GUseDiskImage = Contains(CmdLine, "-diskimage");
    GIsRestart = Contains(CmdLine, "-restart");
    GWantLoadItems = GIsRestart && Contains(CmdLine, "-wantload");
    GNoSound = Contains(CmdLine, "nosound");
    GSplitScreenMenu = Contains(CmdLine, "splitscreen");
}

bool StartupMapName(const char* CmdLine, char* Map, const char** Error)
{
    // The name is read from a copy whose first 128 characters only are
    // lower-cased: a map word reaching past them keeps its case there.
    auto At = [CmdLine](INT Pos) { return Pos < 128 ? Lower(CmdLine[Pos]) : CmdLine[Pos]; };
    // The line's terminating null differs from any character of Text, so a comparison near the end
    // stops there and never reads past the line.
    auto IsAt = [&At](INT Pos, const char* Text) {
        for (INT i = 0; Text[i]; i++)
            if (At(Pos + i) != Text[i])
                return false;
        return true;
    };
    INT Value = 0;
    while (CmdLine[Value] && !IsAt(Value, "map="))
        Value++;
    if (!CmdLine[Value])
    {
        appStrcpy(Map, "menu");
        return true;
    }
    Value += 4;
    // The map's word ends at the first blank or "?"; its directories are
    // cut within that word only (what follows may hold paths of its own).
    INT WordEnd = Value;
    while (CmdLine[WordEnd] && CmdLine[WordEnd] != ' ' && CmdLine[WordEnd] != '?')
        WordEnd++;
    // With "map=Maps/12_Foo.vqm?x=a/b" the word is "Maps/12_Foo.vqm": Start moves behind its
    // slash, the suffix search sets Length to 6, and Map gets "12_foo". Only a forward slash
    // separates directories.
    INT Start = Value;
    for (INT i = Value; i < WordEnd; i++)
        if (CmdLine[i] == '/')
            Start = i + 1;
    INT Length = WordEnd - Start;
    for (INT i = Start; i + 4 <= WordEnd; i++)
        if (IsAt(i, ".vqm"))
        {
            Length = i - Start;
            break;
        }
    // Checked before any copying, so Map is untouched when the name is refused; the longest
    // accepted name fills 123 characters with its null.
    if (Length > MAP_NAME_MAX)
    {
        *Error = "the map's name is longer than 122 characters";
        return false;
    }
    for (INT i = 0; i < Length; i++)
        Map[i] = At(Start + i);
    Map[Length] = 0;
    return true;
}

void StartupSplashName(const char* Map, char* Out, INT OutSize)
{
    // The menu names must match whole, but a digit needs only the first character: "12_foo" gives
    // "Raw\oldcity_mp_pal.raw", while names starting with 0 or 9 keep this default key.
    const char* Key = "loading_controller";
    if (appStrcmp(Map, "menu") == 0 || appStrcmp(Map, "entry") == 0)
        Key = "menu";
    else if (Map[0] >= '1' && Map[0] <= '8')
        Key = "oldcity_mp";
    appSnprintf(Out, OutSize, "Raw\\%s_pal.raw", Key);
}

void StartupFirstCommand(const char* CmdLine, char* Out, INT OutSize, char* MapValue, INT MapValueSize)
{
    MapValue[0] = 0;
    if (!Parse(CmdLine, "map=", MapValue, MapValueSize))
    {
        appSnprintf(Out, OutSize, "start menu");
        return;
    }
    // The second character is read only once the first proved to be a digit, so an empty value is
    // not read past its null. "12_foo" gives "open 12_foo", "1_foo" gives "start 1_foo".
    const bool Numbered = MapValue[0] >= '0' && MapValue[0] <= '9' && MapValue[1] >= '0' && MapValue[1] <= '9';
    appSnprintf(Out, OutSize, "%s %s", Numbered ? "open" : "start", MapValue);
}

/*-----------------------------------------------------------------------------
	The IOP.
-----------------------------------------------------------------------------*/

namespace
{
// Loaded in this order: an IOP module can link only to libraries already resident, so sio2man has
// to come before mtapman, mcman and padman, and mcman before mcserv.
const char* const FirstModules[] = {
    "\\QUIRN_DM\\IRX\\libsd.irx",   "\\QUIRN_DM\\IRX\\sdrdrv.irx", "\\QUIRN_DM\\IRX\\sio2man.irx",
    "\\QUIRN_DM\\IRX\\mtapman.irx", "\\QUIRN_DM\\IRX\\mcman.irx",  "\\QUIRN_DM\\IRX\\mcserv.irx",
    "\\QUIRN_DM\\IRX\\padman.irx",  "\\QUIRN_DM\\IRX\\psx2cda.irx", "\\QUIRN_DM\\IRX\\ovix_re.irx",
};
const char* const UsbModules[] = {
    "\\QUIRN_DM\\IRX\\usbd.irx",
    "\\QUIRN_DM\\IRX\\psx2usbc.irx",
    "\\QUIRN_DM\\IRX\\lgaud.irx",
};

// The media path of a file named from the disc's root ("\DIR\FILE"): the
// root's backslash is the device's own ("cdrom0:\DIR\FILE;1"), not doubled.
void MapRootedFile(const char* Name, char* Path, INT PathSize)
{
    FindPSX2File(Name[0] == '\\' ? Name + 1 : Name, Path, PathSize);
}

// Announces and loads one module: false (with its line) when it failed.
bool LoadModule(const char* Name)
{
    std::printf("Loading module %s\n", Name);
    char Path[PSX2_PATH_SIZE];
    MapRootedFile(Name, Path, sizeof(Path));
    const int Result = sceSifLoadModule(Path, 0, nullptr);
    if (Result >= 0)
        return true;
    std::printf("********* Failed loading module: %s (%i)\n", Path, Result);
    return false;
}

// The drive's start and its media mode.
void InitCdDvd()
{
    GLog->Logf("Initializing CD/DVD");
    sceCdInit(SCECdINIT);
    switch (sceCdGetDiskType())
    {
    case SCECdPS2CD:
        sceCdMmode(SCECdCD);
        break;
    case SCECdPS2DVD:
        sceCdMmode(SCECdDVD);
        break;
    default:
        GLog->Logf("Unknown disc type");
    }
}
} // namespace

void PrepareConsole()
{
    std::printf("Initializing DMA\n");
    sceDmaReset(1);
    std::printf("Initializing Vector Units\n");
    sceVpu0Reset();
    std::printf("Initializing RPC\n");
    // The remote calls have to be up before the drive is started, because the disc library sends
    // its requests to the IOP through them.
    sceSifInitRpc(0);
    if (!PSX2Host)
        InitCdDvd();
}

EIopStartup StartIop()
{
    // The flag outlives a restart in place, so a second start skips the reboot and goes straight
    // to the heap and the modules.
    if (!GDontRebootIop)
    {
        char Image[PSX2_PATH_SIZE];
        MapRootedFile("\\QUIRN_DM\\IRX\\ioprp280.img", Image, sizeof(Image));
        GLog->Logf("Rebooting IOP: %s", Image);
        // The console retries without end; a missing image would hang here.
        for (INT Attempt = 1; !sceSifRebootIop(Image); Attempt++)
        {
            GLog->Logf("IOP reboot failed");
            if (Attempt >= IOP_REBOOT_ATTEMPTS)
            {
                GLog->Logf("Can't reboot the IOP on %s: gave up after %i attempts", Image, Attempt);
                return IOPSTART_RebootFailed;
            }
        }
        GLog->Logf("Syncing IOP");
        // Each failed poll but the last waits for a vertical blank: 499 waits, about 8.3 seconds
        // at 60 Hz or 10 at 50 Hz.
        for (INT Poll = 1; !sceSifSyncIop(); Poll++)
        {
            if (Poll >= IOP_SYNC_POLLS)
            {
                GLog->Logf("The IOP did not finish its reboot: gave up after %i polls", Poll);
                return IOPSTART_RebootFailed;
            }
            sceGsSyncV(0);
        }
        ProgressCount = 0.1f;
        // The reboot discarded the IOP's side of these services, so the module loader, remote
        // calls, drive and file system are set up again before the modules are loaded.
        sceSifLoadFileReset();
        sceSifInitRpc(0);
        if (!PSX2Host)
            InitCdDvd();
        sceFsReset();
        if (!PSX2Host)
            sceCdDiskReady(0);
        // Set only once the whole sequence has succeeded; the two early returns above leave it
        // clear.
        GDontRebootIop = 1;
    }

    // The heap has to be ready before sceSifAllocIopHeap takes the restart block from it below.
    sceSifInitIopHeap();
    GLog->Logf("Loading IOP Modules");
    for (const char* Module : FirstModules)
        if (!LoadModule(Module))
            return IOPSTART_ModuleFailed;

    sndSetCDMode(PSX2Host ? 0 : 1);
    rpcInitialize();
    ssMovInit();
    ssSndInitMVol(1.0f);
    g_dwIOPRestartBuf = sceSifAllocIopHeap(RESTART_BLOCK_SIZE);

    for (const char* Module : UsbModules)
        LoadModule(Module);
    appStrcat(GCmdLine, PSX2Host || DebugCD ? " -savegvs" : " -loadgvs");
    return IOPSTART_Done;
}

/*-----------------------------------------------------------------------------
	Class defaults from the configuration.
-----------------------------------------------------------------------------*/

namespace
{
// Walks the whole object table, skipping empty slots, and picks out the classes. With UserOnly
// set, only those whose configuration name is "User" are reloaded; a class without a default
// object is passed over.
void ReloadClasses(bool UserOnly)
{
    const FName User("User", FNAME_Find);
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsA(UClass::StaticClass()))
        {
            UClass* Class = (UClass*)Object;
            if ((!UserOnly || Class->ConfigName == User) && Class->GetDefaultObject())
                Class->GetDefaultObject()->LoadConfig(0, nullptr, nullptr);
        }
}
} // namespace

void ReloadClassConfigs()
{
    ReloadClasses(false);
}

void ReloadUserConfig()
{
    ReloadClasses(true);
}

/*-----------------------------------------------------------------------------
	The splash screen and the terrain layout check.
-----------------------------------------------------------------------------*/

void ShowSplash(FOutputDevicePSX2Log& Log, FFileManager& Files, const char* Splash)
{
    SplashVisible = 1;
    if (!Log.ConsoleReady)
        Log.InitConsole();
    SetDisplayRegs();
    TArray<BYTE> Image;
    // A file that cannot be opened gives a null reader; Image then stays empty, and a size of 0 is
    // logged with nothing drawn.
    if (FArchive* Reader = Files.CreateFileReader(Splash, 0, GNull))
    {
        Image.Add(Reader->TotalSize());
        Reader->Serialize(Image.GetData(), Image.Num());
        delete Reader;
    }
    GLog->Logf("Displaying splash %s: %i", Splash, Image.Num());
    if (Image.Num())
    {
        Log.DrawSplash(Image);
        Log.Progress();
    }
}


void CheckTerrainInfoLayout(UClass* Class)
{
    // Equal sizes are taken as a match and end the check without looking at any offset.
    if (Class->GetPropertiesSize() == (INT)sizeof(ATerrainInfo))
        return;
    static const struct
    {
        const char* Name;
        INT Offset;
    } Members[] = {
        {"TerrainSectorSize", STRUCT_OFFSET(ATerrainInfo, TerrainSectorSize)},
        {"TerrainMap", STRUCT_OFFSET(ATerrainInfo, TerrainMap)},
        {"TerrainScale", STRUCT_OFFSET(ATerrainInfo, TerrainScale)},
        {"JustLoaded", STRUCT_OFFSET(ATerrainInfo, JustLoaded)},
    };
    // Stops at the first field that another object owns, so the comparison covers only what this
    // class declares itself.
    for (UField* Field = Class->Children; Field && Field->GetOuter() == Class; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property)
            continue;
        // Names compare without regard to case. A member the script class lacks matches nothing
        // and raises no error.
        for (const auto& Member : Members)
            if (appStricmp(Property->GetName(), Member.Name) == 0 && Property->Offset != Member.Offset)
                appErrorf("Class %s member %s: offset %i in the script class, %i in the native class",
                          Class->GetName(), Member.Name, Property->Offset, Member.Offset);
    }
}
