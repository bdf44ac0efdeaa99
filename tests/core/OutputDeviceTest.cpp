#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/FOutputDevice.h"

namespace
{
class FCaptureDevice : public FOutputDeviceError
{
public:
    std::vector<std::string> Lines;
    std::vector<EName> Events;
    void Serialize(const char* V, EName Event) override
    {
        Lines.push_back(V);
        Events.push_back(Event);
    }
    void HandleError() override {}
};

// Like the guarded error device of a running game: never comes back.
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char*, EName) override { throw 1; }
    void HandleError() override {}
};

// Reports on standard error, then returns (an unguarded run).
class FReturningError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, EName) override { std::fprintf(stderr, "device got: %s\n", V); }
    void HandleError() override {}
};
} // namespace

TEST(OutputDevice, BeforeStartupLogAndErrorAreSilent)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    GLog->Logf("log %d", 1);
    GLog->Log("log");
    GError->Logf(NAME_Critical, "error %s", "text");
    GNull->Logf("discarded");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(OutputDevice, LogHelpersFormatAndPassTheEvent)
{
    FCaptureDevice Device;
    Device.Log("plain %d");
    Device.Logf("%d-%s", 5, "a");
    Device.Logf(NAME_Warning, "warn %c", 'w');
    EXPECT_EQ(Device.Lines, (std::vector<std::string>{"plain %d", "5-a", "warn w"}));
    EXPECT_EQ(Device.Events, (std::vector<EName>{NAME_Log, NAME_Log, NAME_Warning}));
}

TEST(OutputDevice, LongMessagesAreCutAt4095Characters)
{
    FCaptureDevice Device;
    const std::string Long(5000, 'x');
    Device.Logf("%s", Long.c_str());
    Device.Logf(NAME_Log, "%s", Long.c_str());
    ASSERT_EQ(Device.Lines.size(), 2u);
    EXPECT_EQ(Device.Lines[0], std::string(4095, 'x'));
    EXPECT_EQ(Device.Lines[1], std::string(4095, 'x'));
}

TEST(OutputDevice, FatalErrorReachesTheInstalledDevice)
{
    FThrowingError Throwing;
    FOutputDeviceError* Saved = GError;
    GError = &Throwing;
    EXPECT_THROW(appErrorf("Failed %d", 3), int);
    GError = Saved;
}

TEST(OutputDeviceDeathTest, FatalErrorBeforeStartupStopsLoudly)
{
    EXPECT_DEATH(appErrorf("Lost %s at %d", "chunk", 12), "Fatal error: Lost chunk at 12");
}

TEST(OutputDeviceDeathTest, FatalErrorStopsWhenTheDeviceComesBack)
{
    EXPECT_DEATH(
        {
            static FReturningError Returning;
            GError = &Returning;
            appErrorf("Broken %s", "state");
        },
        "device got: Broken state");
}
