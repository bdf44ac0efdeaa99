// Start-up's command line, options, map, splash and first command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnPSX2.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerPSX2.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "program/Startup.h"

namespace
{
// Gives the built line or, when it is refused, the error text, so one string comparison serves
// both; Ok tells them apart. As with a main, the argument count leaves out the closing null
// pointer.
std::string CommandLine(std::vector<const char*> Args, bool* Ok = nullptr)
{
    std::vector<char*> Argv;
    for (const char* Arg : Args)
        Argv.push_back(const_cast<char*>(Arg));
    Argv.push_back(nullptr);
    static char Out[COMMAND_LINE_SIZE];
    const char* Error = nullptr;
    const bool Built = BuildStartupCommandLine((int)Args.size(), Argv.data(), Out, &Error);
    if (Ok)
        *Ok = Built;
    return Built ? Out : Error;
}
} // namespace

// With no argument the default options come twice, joined without a blank. A first argument of
// map=menu keeps them out, while -host in first place is put straight behind one set of them,
// giving -diskimage-host. -debugcd sets DebugCD and is left out of the line.
TEST(Startup, CommandLineFromTheLaunchersArguments)
{
    EXPECT_EQ(CommandLine({"xn"}), " -map=menu -ll -diskimage-map=menu -diskimage -ll");
    EXPECT_FALSE(DebugCD);
    EXPECT_EQ(CommandLine({"xn", "-debugcd"}), " -map=menu -ll -diskimage-map=menu -diskimage -ll");
    EXPECT_TRUE(DebugCD);
    EXPECT_EQ(CommandLine({"xn", "map=menu", "-host"}), "map=menu -host");
    EXPECT_EQ(CommandLine({"xn", "-host", "map=menu"}), " -map=menu -ll -diskimage-host map=menu");
    // The cases here run in the test process itself, so a global left set would reach the next
    // case.
    DebugCD = 0;
}

TEST(Startup, OverlongLinesAndPathsAreRefusedNotCut)
{
    bool Ok = true;
    // "map=a" and a blank, then the argument; " -loadgvs" and the 38
    // characters of the configuration files join later: 4,095 at most.
    const std::string Long(4043, 'x');
    // 5 + 1 + 4,043 characters, then 9 and 38, make 4,096, one too many; with 4,042 the sum is
    // 4,095 and fits.
    EXPECT_EQ(CommandLine({"xn", "map=a", Long.c_str()}, &Ok), "the command line is longer than 4,095 characters");
    EXPECT_FALSE(Ok);
    const std::string Fits(4042, 'x');
    CommandLine({"xn", "map=a", Fits.c_str()}, &Ok);
    EXPECT_TRUE(Ok);
    const std::string Path(256, 'p');
    EXPECT_EQ(CommandLine({Path.c_str()}, &Ok), "the program's path is longer than 255 characters");
    EXPECT_FALSE(Ok);
}

TEST(Startup, OptionsOfTheCommandLine)
{
    ReadStartupOptions("-map=menu -diskimage -host");
    EXPECT_TRUE(GIsMenu);
    EXPECT_TRUE(GUseDiskImage);
    EXPECT_TRUE(PSX2Host);
    EXPECT_FALSE(GWantLoadItems);
    // A call also clears options its line lacks: PSX2Host was true and is now false. -wantload
    // counts only together with -restart, as the next call shows.
    ReadStartupOptions("-map=x -wantload");
    EXPECT_FALSE(GWantLoadItems);
    EXPECT_FALSE(PSX2Host);
    ReadStartupOptions("-map=x -restart -wantload nosound splitscreen");
    EXPECT_TRUE(GIsRestart);
    EXPECT_TRUE(GWantLoadItems);
    EXPECT_TRUE(GNoSound);
    EXPECT_TRUE(GSplitScreenMenu);
    ReadStartupOptions("");
    // The line without -host has cleared it, so it is set again by hand.
    PSX2Host = 1;
}

TEST(Startup, MapSplashAndFirstCommand)
{
    struct FCase
    {
        const char* CmdLine;
        const char* Map;
        const char* Splash;
        const char* Command;
    };
    // Maps/Mission.vqm?D=2 shows the steps: the query, the directory and the ending go, and the
    // rest is lower-cased to mission, while the command keeps the word as written. 12abc is opened
    // but 9lives is started, so one leading digit is not enough for open.
    const FCase Cases[] = {
        {" -map=menu -ll -diskimage-map=menu", "menu", "Raw\\menu_pal.raw", "start menu"},
        {"-nothing", "menu", "Raw\\menu_pal.raw", "start menu"},
        {"map=12abc?x", "12abc", "Raw\\oldcity_mp_pal.raw", "open 12abc?x"},
        {"map=Maps/Mission.vqm?D=2", "mission", "Raw\\loading_controller_pal.raw", "start Maps/Mission.vqm?D=2"},
        {"map=Entry", "entry", "Raw\\menu_pal.raw", "start Entry"},
        {"map=9lives", "9lives", "Raw\\loading_controller_pal.raw", "start 9lives"},
        // Directories are cut within the map's word only; backslashes stay.
        {"map=menu EXEC=dir/cmds.txt", "menu", "Raw\\menu_pal.raw", "start menu"},
        {"map=a\\b/c\\d.VQM", "c\\d", "Raw\\loading_controller_pal.raw", "start a\\b/c\\d.VQM"},
    };
    for (const FCase& Case : Cases)
    {
        char Map[MAP_NAME_SIZE], Splash[SPLASH_NAME_SIZE], Command[256], Value[256];
        const char* Error = nullptr;
        ASSERT_TRUE(StartupMapName(Case.CmdLine, Map, &Error)) << Case.CmdLine;
        EXPECT_STREQ(Map, Case.Map) << Case.CmdLine;
        StartupSplashName(Map, Splash, sizeof(Splash));
        EXPECT_STREQ(Splash, Case.Splash) << Case.CmdLine;
        StartupFirstCommand(Case.CmdLine, Command, sizeof(Command), Value, sizeof(Value));
        EXPECT_STREQ(Command, Case.Command) << Case.CmdLine;
    }
    char Map[MAP_NAME_SIZE];
    const char* Error = nullptr;
    // The query does not count towards the limit: 122 characters pass with ?x behind them, 123
    // fail.
    EXPECT_TRUE(StartupMapName(("map=" + std::string(122, 'm') + "?x").c_str(), Map, &Error));
    EXPECT_FALSE(StartupMapName(("map=" + std::string(123, 'm')).c_str(), Map, &Error));
    EXPECT_STREQ(Error, "the map's name is longer than 122 characters");

    // Only the first 128 characters are lower-cased: past them a name keeps
    // its case, and "MAP=" or ".VQM" are not found there.
    const std::string Pad(122, 'x');
    // The pad's 122 characters and the 5 of " map=" make 127, so A is the 128th and the last to be
    // lower-cased: ABC becomes aBC, and .VQM stays on the name. After two pads MAP= lies past the
    // limit, and the default menu is taken.
    const struct
    {
        std::string CmdLine;
        const char* Map;
    } Lowered[] = {
        {Pad + " map=ABC", "aBC"},
        {Pad + " map=A.VQM", "a.VQM"},
        {"MAP=Abc.Vqm", "abc"},
        {Pad + Pad + " MAP=ABC", "menu"},
    };
    for (const auto& Case : Lowered)
    {
        ASSERT_TRUE(StartupMapName(Case.CmdLine.c_str(), Map, &Error)) << Case.CmdLine;
        EXPECT_STREQ(Map, Case.Map) << Case.CmdLine;
    }
}

