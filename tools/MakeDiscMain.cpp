// makedisc FOLDER: writes the packages of the program's built-in sample disc
// ("Core.u", "Engine.u", the entry map "Entry.vqm" and the meshes it shows,
// "SampleMeshes.u"), its splash images ("Raw/*_pal.raw"), its profile files
// ("ProfileDefaults.ini", "controllerconfig.ini"), the maps' mission files
// ("Maps/*.ini"), its sound data ("Sounds/"), its movies ("*.pss") and its
// menus ("Zolva/Data/", "Zolva.u") into FOLDER.
#include <cstdio>
#include <new>

#include "core/FConfigCacheIni.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "engine/XnEngine.h"
#include "game/XnKvGame.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineNatives.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: makedisc FOLDER\n");
        return 2;
    }
    // Never destroyed: the object tables hold blocks until the process ends.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);
    static FOutputDevicePSX2Log Log;
    static FOutputDeviceAnsiError Error;
    static FFileManagerHost Files(argv[1]);
    if (!Files.HasRoot())
    {
        std::fprintf(stderr, "makedisc: can't open the folder %s\n", argv[1]);
        return 1;
    }
    GLog = &Log;
    GError = &Error;
    GFileManager = &Files;
    // The written packages depend on no configuration.
    static FConfigCacheIni Config;
    Config.Init("makedisc.ini", "makedisc.ini", 0);
    Config.Detach("makedisc.ini");
    GConfig = &Config;
    GIsStarted = 1;

    FName::StaticInit();
    // The classes, and the natives that script functions bind by name (the
    // game's among them: its hooks first).
    InstallGameHooks();
    InstallEngineNativeLookups();
    UObject::StaticInit();
    WriteDisc(FDiscOptions());
    if (!WriteSplashImages())
    {
        std::fprintf(stderr, "makedisc: can't write the splash images into %s\n", argv[1]);
        return 1;
    }
    if (!WriteProfileFiles())
    {
        std::fprintf(stderr, "makedisc: can't write the profile files into %s\n", argv[1]);
        return 1;
    }
    if (!WriteMissionFiles())
    {
        std::fprintf(stderr, "makedisc: can't write the mission files into %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleTemplates())
    {
        std::fprintf(stderr, "makedisc: can't write the character templates into %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleSounds())
    {
        std::fprintf(stderr, "makedisc: can't write the sound data into %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleVoiceData())
    {
        std::fprintf(stderr, "makedisc: can't write the voice data into %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleMovies())
    {
        std::fprintf(stderr, "makedisc: can't write the movies into %s\n", argv[1]);
        return 1;
    }
    if (!WriteSampleMenus())
    {
        std::fprintf(stderr, "makedisc: can't write the menus into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
