// Core start-up and shut-down over a temporary directory. Start-up happens
// once per process, so every case runs in a child process of its own; the
// directory goes once the child is done.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/FConfigCacheIni.h"
#include "core/XnCore.h"
#include "core/XnNativeNames.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "core/XnSystem.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "tests/fixtures/HostTree.h"
#include "tests/support/SourceDir.h"

namespace
{
// Throwing the message lets a fatal error leave appInit as a std::string, which the catch blocks
// below turn into a recorded failure or an exit code.
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, EName) override { throw std::string(V); }
    void HandleError() override {}
};

// A directory holding the three templates and the core's texts.
fs::path MakeDisc()
{
    const fs::path Dir = MakeTempDir("xn-startup");
    // No case expects the language "est", so a case that reads it has taken the language from the
    // template.
    WriteFile(Dir / "Default.ini", "[Engine.Engine]\nLanguage=est\n[Engine.Server]\nCurrentServerFile=DefServer.ini\n");
    WriteFile(Dir / "DefUser.ini", "[DefaultPlayer]\nName=Tester\n");
    WriteFile(Dir / "DefServer.ini", "[Engine.GameInfo]\nMaxPlayers=4\n");
    WriteFile(Dir / "Core.int", ReadFile(fs::path(TestSourceDir()) / "system" / "Core.int"));
    return Dir;
}

// Starts the core over Dir, as the program entry does.
void StartCore(const fs::path& Dir, const char* CmdLine, UBOOL RequireConfig)
{
    static FMallocAnsi Malloc;
    static FStringOutputDevice Log;
    static FThrowingError Error;
    static FFeedbackContextAnsi Warn;
    // Being static, this keeps the directory of the first call; a second call in the same process
    // would still serve that one.
    static FFileManagerHost Files(Dir.c_str());
    // The system file takes its default name from the module: the cases look for xntest.ini when
    // the command line gives no INI= of its own.
    appStrncpy(GModule, "xntest", MODULE_NAME_SIZE);
    GIsStarted = 1;
    appInit(appPackage(), CmdLine, &Malloc, &Log, &Error, &Warn, &Files, &FConfigCacheIni::Factory, RequireConfig);
}

// Starts the core over Dir in a child process, runs Body there and shuts
// down; the child's failed expectations fail the case.
void InChild(const fs::path& Dir, const char* CmdLine, UBOOL RequireConfig, const std::function<void()>& Body,
             const std::function<void()>& AfterExit = [] {})
{
    // The statement runs in a child process, Body and AfterExit included, so nothing it changes in
    // memory reaches the parent. Only the exit code, the stderr text and the files in Dir come
    // back.
    EXPECT_EXIT(
        {
            // The child's failures reach the parent's report through stderr.
            ::testing::TestPartResultArray Results;
            {
            ::testing::ScopedFakeTestPartResultReporter Reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Results);
            try
            {
                // Body sees the running core, AfterExit what is left after shut-down. A thrown
                // fatal error skips every step after it, while a failed ASSERT in Body only leaves
                // Body, so the shut-down still runs.
                StartCore(Dir, CmdLine, RequireConfig);
                Body();
                appPreExit();
                appExit();
                AfterExit();
            }
            catch (const std::string& Message)
            {
                // Reporter is still in scope here, so this failure lands in Results too and the
                // child ends with 1, not 0.
                ADD_FAILURE() << "fatal: " << Message;
            }
            }
            for (int i = 0; i < Results.size(); i++)
                std::fprintf(stderr, "%s:%d: %s\n", Results.GetTestPartResult(i).file_name(),
                             Results.GetTestPartResult(i).line_number(), Results.GetTestPartResult(i).message());
            std::fflush(nullptr);
            std::_Exit(Results.size() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(Dir);
}

std::string Config(const char* Section, const char* Key, const char* File = nullptr)
{
    char Value[256] = "";
    GConfig->GetString(Section, Key, Value, sizeof(Value), File);
    return Value;
}
} // namespace

TEST(CoreStartup, DefaultFilesAreMadeFromTheirTemplates)
{
    const fs::path Dir = MakeDisc();
    // "INI=" does not match inside "USERINI=".
    InChild(Dir, "-STRICT USERINI=Mine.ini", 1,
            [&] {
                EXPECT_TRUE(fs::exists(Dir / "xntest.ini"));
                EXPECT_TRUE(fs::exists(Dir / "Mine.ini"));
                EXPECT_TRUE(fs::exists(Dir / "Server.ini"));
                // Default.ini names DefServer.ini under this key, so the value shows that start-up
                // stored the copy's name in place of the template's.
                EXPECT_EQ(Config("Engine.Server", "CurrentServerFile"), "Server.ini");
                // The language is read before the system file is made.
                EXPECT_STREQ(UObject::GetLanguage(), "int");
                EXPECT_TRUE(GIsStrict);
                EXPECT_STREQ(appCmdLine(), "-STRICT USERINI=Mine.ini");
                EXPECT_STREQ(GErrorHist, "General protection fault!\r\n\r\nHistory: ");
                EXPECT_STREQ(*NativeNameKvDemolitionsUnit, "KvDemolitionsUnit");
                ASSERT_NE(GSys, nullptr);
                EXPECT_EQ(UObject::GetTransientPackage()->GetFName(), FName("Transient"));
                EXPECT_EQ(UObject::GObjPackageRemap->FindRef(FName("OstralI")), FName("OstralShare"));
            },
            [] {
                EXPECT_EQ(GConfig, nullptr);
                EXPECT_EQ(GSys, nullptr);
                EXPECT_FALSE(UObject::GetInitialized());
            });
}

TEST(CoreStartup, TheLanguageComesFromAnExistingSystemFile)
{
    const fs::path Dir = MakeDisc();
    // Present before start-up, so its "fra" has to win over the "est" of Default.ini.
    WriteFile(Dir / "xntest.ini", "[Engine.Engine]\nLanguage=fra\n");
    InChild(Dir, "", 1, [] { EXPECT_STREQ(UObject::GetLanguage(), "fra"); });
}

TEST(CoreStartup, WithoutRequireConfigNothingIsMade)
{
    const fs::path Dir = MakeDisc();
    InChild(Dir, "", 0, [&] {
        EXPECT_FALSE(fs::exists(Dir / "xntest.ini"));
        EXPECT_FALSE(fs::exists(Dir / "User.ini"));
        EXPECT_FALSE(fs::exists(Dir / "Server.ini"));
        // Default.ini is there, but its "est" is not taken up: with no system file the language
        // stays "int".
        EXPECT_STREQ(UObject::GetLanguage(), "int");
        EXPECT_FALSE(GIsStrict);
    });
}

TEST(CoreStartup, TheServerTemplateNameInAnyCaseBecomesServerIni)
{
    struct Case
    {
        const char* CmdLine;
        const char* Stored;
    };
    // In the first round defSERVER.ini differs from the template's name only in case and is stored
    // as Server.ini. In the second, Arena.ini is a different name and is stored as given.
    for (const Case& C : {Case{"INI=Sys.ini SERVERCFG=defSERVER.ini", "Server.ini"},
                          Case{"INI=Sys.ini SERVERCFG=Arena.ini", "Arena.ini"}})
    {
        const fs::path Dir = MakeDisc();
        WriteFile(Dir / "Sys.ini", "[Engine.Server]\nCurrentServerFile=Old.ini\n");
        WriteFile(Dir / "Arena.ini", "[Engine.GameInfo]\nMaxPlayers=8\n");
        InChild(Dir, C.CmdLine, 1, [&] {
            EXPECT_EQ(Config("Engine.Server", "CurrentServerFile"), C.Stored) << C.CmdLine;
            // Arena.ini was written above, but Server.ini is there only if start-up made it.
            EXPECT_TRUE(fs::exists(Dir / C.Stored)) << C.CmdLine;
        });
    }
}

TEST(CoreStartup, AMissingTemplateIsFatal)
{
    const fs::path Dir = MakeDisc();
    fs::remove(Dir / "DefUser.ini");
    EXPECT_EXIT(
        {
            try
            {
                // Called directly because InChild accepts only exit code 0. Here 3 stands for the
                // thrown message, and 0, a start-up that got through, fails the case.
                StartCore(Dir, "", 1);
            }
            catch (const std::string& Message)
            {
                std::fprintf(stderr, "%s\n", Message.c_str());
                // _Exit need not flush the C streams, so this makes sure the parent gets the
                // message to match.
                std::fflush(nullptr);
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "Can't find the configuration template DefUser.ini");
    fs::remove_all(Dir);
}
