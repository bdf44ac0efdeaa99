/*
 * Checks the log and error devices: their silence before startup, how messages are formatted, cut
 * and filtered by event, and how fatal errors and thrown messages leave the caller. Log and Logf
 * end in a device's Serialize unless the event is suppressed, so small devices that record, throw
 * or return show what gets there. GError is a shared global: a test that points it at a local
 * device puts the old one back, and the death test changes it in a child process only.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnName.h"

namespace
{
// Derives from the error device, so one object can serve as GError or as a plain device. Lines and
// Events grow together, so the same position in both belongs to one message. The text is copied,
// since the caller's buffer need not outlive the call.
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
    // Throws an int so that it cannot be mistaken for the text that appThrowf and GThrow throw.
    void Serialize(const char*, EName) override { throw 1; }
    void HandleError() override {}
};

// Reports on standard error, then returns (an unguarded run).
class FReturningError : public FOutputDeviceError
{
public:
    // Writes to standard error because that is the stream EXPECT_DEATH matches its pattern
    // against.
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
    // GLog, GError and GNull can be used from the start; GWarn is null until something sets it.
    EXPECT_EQ(GWarn, nullptr);
}

TEST(OutputDevice, LogHelpersFormatAndPassTheEvent)
{
    FCaptureDevice Device;
    // Log takes its text as it stands, so the %d is kept. Only Logf treats it as a format.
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
    // Stops the test here if a line is missing, as the checks below index into the vector. With
    // the terminator, 4095 characters fill 4096 bytes.
    ASSERT_EQ(Device.Lines.size(), 2u);
    EXPECT_EQ(Device.Lines[0], std::string(4095, 'x'));
    EXPECT_EQ(Device.Lines[1], std::string(4095, 'x'));
}

TEST(OutputDevice, FatalErrorReachesTheInstalledDevice)
{
    FThrowingError Throwing;
    FOutputDeviceError* Saved = GError;
    GError = &Throwing;
    // The exception has to pass through appErrorf uncaught; this is how a guarded run gets out of
    // a fatal error.
    EXPECT_THROW(appErrorf("Failed %d", 3), int);
    GError = Saved;
}

TEST(OutputDeviceDeathTest, FatalErrorBeforeStartupStopsLoudly)
{
    // The first error device prints nothing, so the message must be written by appErrorf itself.
    EXPECT_DEATH(appErrorf("Lost %s at %d", "chunk", 12), "Fatal error: Lost chunk at 12");
}

TEST(OutputDeviceDeathTest, FatalErrorStopsWhenTheDeviceComesBack)
{
    // Serialize returns here, yet appErrorf must still end the process and not go back to its
    // caller. The device is static so that GError stays valid while the process ends.
    EXPECT_DEATH(
        {
            static FReturningError Returning;
            GError = &Returning;
            appErrorf("Broken %s", "state");
        },
        "device got: Broken state");
}

TEST(OutputDevice, SuppressedEventsAreDropped)
{
    FName::StaticInit();
    FName::GetEntry(NAME_Log)->Flags |= NAMEF_Suppressed;
    FCaptureDevice Device;
    // The same object is used through two types, and the type of the reference decides: through
    // FOutputDevice a suppressed event is dropped, through FOutputDeviceError the same event gets
    // through.
    FOutputDevice& Plain = Device;
    Plain.Log("plain");
    Plain.Logf("formatted %d", 1);
    Plain.Logf(NAME_Log, "as log");
    Plain.Logf(NAME_Warning, "warning %d", 2);
    // Fatal errors get through whatever is suppressed.
    FOutputDeviceError& Error = Device;
    Error.Logf("fatal %d", 3);
    Error.Log("fatal");
    // Taking the table down also drops the suppressed flag, which would otherwise go on silencing
    // NAME_Log.
    FName::StaticExit();
    EXPECT_EQ(Device.Lines, (std::vector<std::string>{"warning 2", "fatal 3", "fatal"}));
}

TEST(OutputDevice, StringDeviceCollectsTheTextOnly)
{
    FStringOutputDevice Two;
    Two.Log("a");
    Two.Logf(NAME_Warning, "%s", "b");
    EXPECT_STREQ(*Two, "ab");
    // Counts the terminator: 'a', 'b' and the zero.
    EXPECT_EQ(Two.Num(), 3);

    FStringOutputDevice Empty;
    Empty.Log("");
    // Adding an empty text leaves the string without even a terminator, so the count is 0, not 1.
    EXPECT_EQ(Empty.Num(), 0);

    FStringOutputDevice Started("x=");
    Started.Logf("%d", 12);
    EXPECT_STREQ(*Started, "x=12");
}

TEST(OutputDevice, ThrowfThrowsTheFormattedText)
{
    try
    {
        appThrowf("%s failed: %d", "Load", 7);
        FAIL();
    }
    catch (const char* Message)
    {
        // The text is read after appThrowf has been left, so it cannot lie in that call's own
        // stack frame.
        EXPECT_STREQ(Message, "Load failed: 7");
        // The last message can be passed on in the next one.
        try
        {
            appThrowf("Again: %s", Message);
        }
        catch (const char* Next)
        {
            EXPECT_STREQ(Next, "Again: Load failed: 7");
        }
    }
    const std::string Long(2000, 'z');
    try
    {
        appThrowf("%s", Long.c_str());
    }
    catch (const char* Message)
    {
        // With the terminator this is 1024 bytes, a quarter of what Logf allows.
        EXPECT_EQ(std::string(Message), std::string(1023, 'z'));
    }
}

TEST(OutputDevice, ThrowDeviceThrowsACopyOfTheMessage)
{
    ASSERT_NE(GThrow, nullptr);
    try
    {
        GThrow->Logf("Can't open %s", "file.u");
        FAIL();
    }
    catch (const char* Message)
    {
        // Logf's own buffer is gone by now.
        char Scratch[4096];
        // Overwrites as much stack as Logf's buffer took, so a thrown pointer into that buffer
        // would most likely show '#' here.
        std::memset(Scratch, '#', sizeof(Scratch));
        EXPECT_STREQ(Message, "Can't open file.u");
    }
}

TEST(OutputDevice, PlaceholderFileManagerReportsAndAnswersEmpty)
{
    FCaptureDevice Error;
    FOutputDeviceError* Saved = GError;
    GError = &Error;
    EXPECT_EQ(GFileManager->CreateFileReader("a", 0, GNull), nullptr);
    EXPECT_EQ(GFileManager->CreateFileWriter("b", 0, GNull), nullptr);
    GError = Saved;
    EXPECT_EQ(Error.Lines, (std::vector<std::string>{"Called FFileManagerError::CreateFileReader",
                                                     "Called FFileManagerError::CreateFileWriter"}));

    // -1 sets a missing file apart from an empty one, whose size would be 0.
    EXPECT_EQ(GFileManager->FileSize("a"), -1);
    EXPECT_EQ(GFileManager->FileExist("a"), 0);
    EXPECT_EQ(GFileManager->FindFiles("*.u", 1, 0).Num(), 0);
    EXPECT_EQ(GFileManager->GetDefaultDirectory().Num(), 0);
    // Starts at 5 so that the 0 below shows the call wrote it.
    DWORD Offset = 5;
    char Name[] = "x";
    GFileManager->GetRealFileInfos(Name, 0, Offset, 0);
    EXPECT_EQ(Offset, 0u);
    EXPECT_EQ(GFileManager->ValidatePackage("x"), 1);
    EXPECT_EQ(GFileManager->Pop(), nullptr);
    EXPECT_EQ(GFileManager->IsContentDownload(), 0);
}
