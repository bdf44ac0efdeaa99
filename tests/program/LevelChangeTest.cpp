// The restart block, the level's clean-up and the hand-over to another
// executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "console/Clock.h"
#include "console/DemoDisc.h"
#include "console/Dma.h"
#include "console/Kernel.h"
#include "console/host/ClockControl.h"
#include "console/host/GsapiHost.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "core/XnPSX2.h"
#include "game/XnVoiceEngine.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerLinear.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "platform/SndRpc.h"
#include "program/LevelChange.h"
#include "ps2render/XnPS2Present.h"

namespace
{
TArray<BYTE> Bytes(INT Count)
{
    TArray<BYTE> Out;
    Out.Add(Count);
    for (INT i = 0; i < Count; i++)
        Out(i) = (BYTE)(i * 7 + 1);
    return Out;
}

std::vector<BYTE> IopBlock(INT Count)
{
    std::vector<BYTE> Out(Count);
    IopMemoryRead(g_dwIOPRestartBuf, Out.data(), Count);
    return Out;
}

// Writes a block header straight into IOP memory and marks it pending.
void PlantBlock(DWORD Magic, DWORD Length)
{
    BYTE Header[8];
    appPutLE32(Header, Magic);
    appPutLE32(Header + 4, Length);
    IopMemoryWrite(g_dwIOPRestartBuf, Header, 8);
    GWantLoadItems = 1;
}

// A regular expression matching Text as it stands.
std::string Literal(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
    {
        if (std::string("\\.[](){}*+?|^$").find(C) != std::string::npos)
            Out += '\\';
        Out += C;
    }
    return Out;
}

INT GBlankRuns = 0;
int CountingBlankHandler(int)
{
    GBlankRuns++;
    return 0;
}
int OtherBlankHandler(int)
{
    GBlankRuns += 100;
    return 0;
}
// The speech kit's closes so far: each shut-down of the voice engine.
INT KitCloses()
{
    INT Count = 0;
    for (INT i = 0; i < GsapiHostCallCount(); i++)
        Count += std::string(GsapiHostCall(i)) == "gsapi_Close";
    return Count;
}
} // namespace

TEST(RestartBlock, CarriesOnePayloadOfUpTo16376Bytes)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        EnterRestartPoint();
        StartCore();
        TArray<BYTE> Full = Bytes(RESTART_PAYLOAD_MAX);
        EXPECT_TRUE(SaveRestartInfo(&Full));
        EXPECT_EQ(GWantLoadItems, 1u);
        EXPECT_EQ(IopBlock(8), (std::vector<BYTE>{0x56, 0x50, 0x28, 0x20, 0xF8, 0x3F, 0x00, 0x00}));

        TArray<BYTE> Back;
        LoadRestartInfo(&Back);
        ASSERT_EQ(Back.Num(), RESTART_PAYLOAD_MAX);
        EXPECT_EQ(appMemcmp(Back.GetData(), Full.GetData(), Full.Num()), 0);
        EXPECT_EQ(GWantLoadItems, 0u);
        // The flag is down: a second read gets nothing and asks the IOP nothing.
        const INT Commands = IopLogCount();
        TArray<BYTE> Again;
        LoadRestartInfo(&Again);
        EXPECT_EQ(Again.Num(), 0);
        EXPECT_EQ(IopLogCount(), Commands);

        // Too big, or empty: nothing written, the flag down.
        TArray<BYTE> Small = Bytes(3);
        SaveRestartInfo(&Small);
        const std::vector<BYTE> Before = IopBlock(16);
        for (INT Size : {RESTART_PAYLOAD_MAX + 1, 0})
        {
            GWantLoadItems = 1;
            TArray<BYTE> Payload = Bytes(Size);
            EXPECT_FALSE(SaveRestartInfo(&Payload)) << Size;
            EXPECT_EQ(GWantLoadItems, 0u) << Size;
            EXPECT_EQ(IopBlock(16), Before) << Size;
        }

        // A block without the magic word or with a length outside 1..16,376
        // loads nothing, and the flag goes down all the same.
        const struct
        {
            DWORD Magic;
            DWORD Length;
        } Bad[] = {{0x20285057, 3}, {s_dwIOPBufMagicWord, 0}, {s_dwIOPBufMagicWord, RESTART_PAYLOAD_MAX + 1},
                   {s_dwIOPBufMagicWord, 0x80000000}};
        for (const auto& B : Bad)
        {
            PlantBlock(B.Magic, B.Length);
            TArray<BYTE> Out;
            LoadRestartInfo(&Out);
            EXPECT_EQ(Out.Num(), 0) << B.Length;
            EXPECT_EQ(GWantLoadItems, 0u) << B.Length;
        }
    }, "does not fit the restart block \\(at most 16376\\)");
}

TEST(CleanUpLevel, ReleasesWhatTheLevelHoldsOutsideTheObjects)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        EnterRestartPoint();
        StartCore();
        UProgramTestEngine* Engine = MakeTestEngine();
        Engine->Audio = ConstructObject<UProgramTestAudio>(UProgramTestAudio::StaticClass());
        G_IntcHandler[INTC_HANDLER_DmaEnd] = AddDmacHandler(DMA_CHANNEL_VIF1, CountingBlankHandler, 0);
        const INT DmaHandler = G_IntcHandler[INTC_HANDLER_DmaEnd];
        G_IntcHandler[INTC_HANDLER_RenderVblank] = AddIntcHandler(INTC_VBLANK_S, CountingBlankHandler, 0);
        GIdBlankHandler = AddIntcHandler(INTC_VBLANK_S, OtherBlankHandler, 0);
        const INT MainHandler = G_IntcHandler[INTC_HANDLER_MainVblank];
        const QWORD Blanks = ClockVblankCount();
        const INT Stops = KitCloses();
        IopLogClear();

        CleanUpLevel();
        EXPECT_EQ(ClockVblankCount(), Blanks + 2);
        EXPECT_EQ(KitCloses(), Stops + 1);
        EXPECT_EQ(UProgramTestAudio::Destroyed, 1);
        // The sound link starts over: the sound module is opened again.
        const INT Reopened = IopLogFind(SNDCMD_Init);
        ASSERT_GE(Reopened, 0);
        EXPECT_STREQ(IopLogEntry(Reopened).String(0), "10.7.2");
        // The disc image: its cache reset, then the image unloaded.
        const INT Reset = IopLogFind(IOPCMD_ResetFileCache);
        EXPECT_GE(Reset, 0);
        EXPECT_GT(IopLogFind(IOPCMD_UnloadImage), Reset);
        // The render device's handlers are gone, the program's own stays.
        EXPECT_EQ(G_IntcHandler[INTC_HANDLER_DmaEnd], -1);
        EXPECT_EQ(RemoveDmacHandler(DMA_CHANNEL_VIF1, DmaHandler), -1);
        EXPECT_EQ(G_IntcHandler[INTC_HANDLER_RenderVblank], -1);
        EXPECT_EQ(GIdBlankHandler, -1);
        EXPECT_EQ(G_IntcHandler[INTC_HANDLER_MainVblank], MainHandler);
        GBlankRuns = 0;
        const QWORD Cycles = GCycAcc;
        ClockVblanks(1);
        EXPECT_EQ(GBlankRuns, 0);
        EXPECT_GT(GCycAcc, Cycles);

        // In the split-screen menus the voice engine is left alone.
        GSplitScreenMenu = 1;
        CleanUpLevel();
        EXPECT_EQ(KitCloses(), Stops + 1);
    });
}

// The nine arguments of the executable started in place of the program.
TEST(RestartPS2, StartsThisProgramAgainWithItsFlags)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        PSX2Host = 0;
        GLinearLoad = 1;
        GUseDiskImage = 1;
        GWantLoadItems = 1; // not passed on by a plain start
        RestartPS2(true, "menu");
    }, Literal("launching cdrom0:\\QUIRN_DM\\QUIRN_DM.ELF;1......\nLoadExecPS2 \"cdrom0:\\QUIRN_DM\\QUIRN_DM.ELF;1\" "
               "\"-map=menu\" \"\" \"\" \"-ll\" \"-diskimage\" \"\" \"\" \"\" \"\"\n").c_str(),
       EXIT_LoadExec);

    RunProgram(Root, "-map=menu", [] {
        GWantLoadItems = 1;
        GNoSound = 1;
        GSplitScreenMenu = 1;
        RestartPS2(false, "m1");
    }, Literal("launching host0:stelmarDemo.elf......\nLoadExecPS2 \"host0:stelmarDemo.elf\" \"-map=m1\" \"-wantload\" "
               "\"-host\" \"\" \"\" \"-restart\" \"-nosound\" \"-splitscreen\" \"\"\n").c_str(),
       EXIT_LoadExec);
}

TEST(RestartPS2, SonyMenuInAnyCaseReturnsToTheDemoDisc)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        PSX2Host = 0;
        RestartPS2(true, "SonyMenu");
    }, Literal("launching cdrom0:\\SCEE_DD\\SCEE_DD.ELF;1......\nsceeDemoEnd\n").c_str(), EXIT_DemoEnd);
}

TEST(RestartPS2, RefusesAMapNameOver122Characters)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        const std::string Long(RESTART_MAP_NAME_MAX + 1, 'm');
        RestartPS2(true, Long.c_str());
    }, "longer than 122 characters");
    RunProgram(Root, "-map=menu", [] {
        const std::string Longest(RESTART_MAP_NAME_MAX, 'm');
        RestartPS2(true, Longest.c_str());
    }, ("\"-map=" + std::string(RESTART_MAP_NAME_MAX, 'm') + "\"").c_str(), EXIT_LoadExec);
}
