/*
 * Takes the program from one level to the next, or out to another executable. EnterRestartPoint
 * starts a pass on an empty heap with the globals put back, CleanUpLevel lets go of what the old
 * level still holds, and RestartPS2 turns the current mode flags into arguments, shuts the devices
 * down and launches. Handler ids are shared through G_IntcHandler and GIdBlankHandler, where a
 * negative id means none is installed, so removing one twice does no harm.
 */
#include "program/LevelChange.h"

#include <cstdio>
#include <cstring>

#include "console/CdDrive.h"
#include "console/Clock.h"
#include "console/DemoDisc.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/HostFileIo.h"
#include "console/Kernel.h"
#include "console/Pad.h"
#include "console/ProgramData.h"
#include "console/Sif.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "core/ps2malloc.h"
#include "engine/XnEngine.h"
#include "game/XnVoiceEngine.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerLinear.h"
#include "platform/IopLink.h"
#include "platform/IopLinkDisc.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "platform/SndRpc.h"
#include "program/GlobalVars.h"
#include "program/PSX2Movie.h"
#include "ps2render/XnPS2Present.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/render/SndIOPLink.h"

namespace
{
// Removes a vertical-blank handler the render device or start-up installed.
void RemoveBlankHandler(INT& Id)
{
    if (Id < 0)
        return;
    RemoveIntcHandler(INTC_VBLANK_S, Id);
    Id = -1;
}
} // namespace

void EnterRestartPoint()
{
    sceFsReset();
    malloc_init();
    if (ProgramGlobalsTaken())
        ProgramGlobalsRestore();
    // "SAVEGVS" wins when both switches are given. With "-sle" nothing is written, yet GLoadGVs is
    // set all the same.
    if (ParseParam(appCmdLine(), "SAVEGVS"))
    {
        GLoadGVs = 1;
        if (!appStrstr(appCmdLine(), "-sle"))
            SaveGVs();
    }
    else if (ParseParam(appCmdLine(), "LOADGVS"))
    {
        GLoadGVs = 1;
        LoadGVs();
    }
    else
        GLoadGVs = 0;
    if (!ProgramGlobalsTaken())
        TakeGlobalsSnapshot();
    if (GLoadGVs)
    {
        malloc_init();
        malloc_stats_fixed();
    }
}

void CleanUpLevel()
{
    sceGsSyncPath(0, 0);
    sceGsSyncV(0);
    sceGsSyncV(0);
    diCloseAllAsyncRead(0);
    diResetFileCache();
    diUnloadImage();
    if (!GSplitScreenMenu)
        g_voiceEngine.UnInitialize();
    if (g_pEngine && g_pEngine->Audio)
        g_pEngine->Audio->ConditionalDestroy();
    ReleaseMpeg();
    rpcReinitialize();
    // A reference, so that the -1 below lands in the table and a second clean-up skips the
    // removal.
    INT& DmaEnd = G_IntcHandler[INTC_HANDLER_DmaEnd];
    if (DmaEnd >= 0)
    {
        RemoveDmacHandler(DMA_CHANNEL_VIF1, DmaEnd);
        DmaEnd = -1;
    }
    RemoveBlankHandler(G_IntcHandler[INTC_HANDLER_RenderVblank]);
    RemoveBlankHandler(GIdBlankHandler);
}

void RestartPS2(bool bPlain, const char* MapName)
{
    // The limit comes from Map: "-map=" takes 5 characters, the name up to 122 and the terminator
    // 1, which fills its 128 bytes exactly.
    if (!MapName || appStrlen(MapName) > RESTART_MAP_NAME_MAX)
    {
        std::printf("RestartPS2: the map name is longer than %i characters; nothing started\n",
                    (INT)RESTART_MAP_NAME_MAX);
        return;
    }
    char Map[128];
    appSnprintf(Map, (INT)sizeof(Map), "-map=%s", MapName);
    char Empty[] = "";
    char WantLoad[] = "-wantload", Host[] = "-host", LinearLoad[] = "-ll", DiskImage[] = "-diskimage";
    char Restart[] = "-restart", NoSound[] = "-nosound", SplitScreen[] = "-splitscreen";
    // Each switch has its own slot, and one that is off leaves an empty string there, so the count
    // passed on is 9 in every case.
    char* Args[9] = {
        Map,
        !bPlain && GWantLoadItems ? WantLoad : Empty,
        PSX2Host ? Host : Empty,
        GLinearLoad ? LinearLoad : Empty,
        GUseDiskImage ? DiskImage : Empty,
        !bPlain ? Restart : Empty,
        GNoSound ? NoSound : Empty,
        GSplitScreenMenu ? SplitScreen : Empty,
        Empty,
    };
    ssSndInitMVol(1.0f);

    // Bring the drive's head to the executable, so that loading it starts at once.
    if (std::strncmp(gargv0, "cdrom0:", 7) == 0)
    {
        sceCdlFILE File;
        if (sceCdSearchFile(&File, gargv0 + 7))
        {
            sceCdSeek(File.lsn);
            sceCdSync(0);
        }
    }
    if (!PSX2Host)
        sceCdDiskReady(0);
    sceGsSyncV(0);
    sceGsSyncV(0);
    scePadPortClose(0, 0);
    scePadEnd();
    WaitDma1();
    sceDmaReset(0);
    sceFsReset();
    sceGsSyncV(0);
    // The blank interrupt is masked before its handlers go, so none of them is entered while being
    // removed.
    DisableIntc(INTC_VBLANK_S);
    RemoveBlankHandler(G_IntcHandler[INTC_HANDLER_MainVblank]);
    RemoveBlankHandler(GIdBlankHandler);

    const bool SonyMenu = appStricmp(MapName, "sonymenu") == 0;
    const char* Executable = SonyMenu ? (PSX2Host ? "host0:SCEE_DD\\SCEE_DD.ELF" : "cdrom0:\\SCEE_DD\\SCEE_DD.ELF;1")
                                      : (PSX2Host ? "host0:stelmarDemo.elf" : "cdrom0:\\QUIRN_DM\\QUIRN_DM.ELF;1");
    std::printf("launching %s......\n", Executable);

    sceGsSyncV(0);
    // Interrupts are off from here up to the launch, so the steps that wait for a blank stand
    // above this line.
    DIntr();
    sceCdInit(SCECdEXIT);
    sceSifExitCmd();
    if (SonyMenu)
    {
        sceGsResetGraph(0, 0, 3, 1);
        sceeDemoEnd();
    }
    LoadExecPS2(Executable, 9, Args);
}
