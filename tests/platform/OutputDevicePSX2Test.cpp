/*
 * Exercises the text output devices, mostly against captured stdout: the PSX2 log, the fatal-error
 * device and the console feedback context. The devices steer by globals such as GIsGuarded, GLog
 * and GIsClient, so tests set the ones they need and put them back, partly through a fixture. A
 * fatal error text goes into GErrorHist with the history steps after it, and then leaves by a
 * throw or by the end of the process. Feedback messages are formatted, printed and handed on to
 * GLog and AuxOut.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/FConfigCacheIni.h"
#include "core/XnName.h"
#include "core/XnPSX2.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/FOutputDevicePSX2Log.h"

namespace
{
class FCaptureDevice : public FOutputDevice
{
public:
    // Lines and Events grow together, so Lines[i] and Events[i] describe the same call.
    std::vector<std::string> Lines;
    std::vector<EName> Events;
    void Serialize(const char* V, EName Event) override
    {
        Lines.push_back(V);
        Events.push_back(Event);
    }
};

class FFixedContext : public FContextSupplier
{
public:
    FString GetContext() override { return FString("Level.Actor3"); }
};

// Restores the run state the fatal-error device changes.
class FatalErrorDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Guarded, an error throws an int that the test can catch; with 0 it would end the
        // process, as UnguardedErrorEndsTheProcess shows.
        GIsGuarded = 1;
    }
    void TearDown() override
    {
        GIsGuarded = 0;
        GIsCriticalError = 0;
        GIsRunning = 0;
        GErrorHist[0] = 0;
        // A step that closes normally leaves no failed one behind.
        int Step = 0;
        const FHistoryScope Clear(&Step, "", "");
    }
};

} // namespace

TEST(OutputDevicePSX2Log, PrintsBareLinesAndDropsColours)
{
    FOutputDevicePSX2Log Log;
    const std::string Long(1500, 'w');
    ::testing::internal::CaptureStdout();
    Log.Logf("loaded %d", 3);
    Log.Logf(NAME_Warning, "warned");
    // Relies on the colour names being consecutive enum values from NAME_White to NAME_Yellow.
    // None of these lines may reach stdout, while NAME_DefaultColor is printed like ordinary text.
    for (INT Event = NAME_White; Event <= NAME_Yellow; Event++)
        Log.Serialize("colour", (EName)Event);
    Log.Serialize("default", NAME_DefaultColor);
    Log.Log(Long.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "loaded 3\nwarned\ndefault\n" + std::string(1023, 'w') + "\n");
}

TEST_F(FatalErrorDevice, GuardedErrorKeepsTheHistoryAndThrows)
{
    FOutputDeviceAnsiError Error;
    EXPECT_THROW(Error.Logf("Bad %s", "thing"), int);
    EXPECT_TRUE(GIsCriticalError);
    EXPECT_STREQ(GErrorHist, "Bad thing\r\n\r\nHistory: ");

    // A later error throws again and leaves the history alone.
    try
    {
        Error.Logf("Second");
        FAIL();
    }
    catch (int Code)
    {
        EXPECT_EQ(Code, 1);
    }
    EXPECT_STREQ(GErrorHist, "Bad thing\r\n\r\nHistory: ");
}

TEST_F(FatalErrorDevice, HistoryNamesTheStepsOpenInnermostFirst)
{
    // A step of the owner already innermost adds none; closed steps are
    // gone.
    int Map = 0, Package = 0, Done = 0;
    {
        const FHistoryScope Closed(&Done, "loading", "Old.u");
    }
    const FHistoryScope Outer(&Map, "loading", "Entry.vqm");
    const FHistoryScope Inner(&Package, "loading", "Engine.u");
    const FHistoryScope Again(&Package, "loading", "Engine.u");
    FOutputDeviceAnsiError Error;
    EXPECT_THROW(Error.Logf("Bad name index 9/3"), int);
    EXPECT_STREQ(GErrorHist, "Bad name index 9/3\r\n\r\nHistory: loading Engine.u <- loading Entry.vqm");
}

TEST_F(FatalErrorDevice, HistoryNamesTheStepAnErrorLeftWhenNoneIsOpen)
{
    // A load that failed and was reported as fatal by its caller, after
    // every step had closed.
    auto Fail = [] {
        int Package = 0;
        try
        {
            // The throw unwinds Inner before Outer, so both steps close during the same exception.
            // The text expected is that of Entry.vqm: the innermost failure is kept, and the
            // closing of Outer does not replace it.
            const FHistoryScope Outer(&Package, "loading", "Engine.u");
            int Map = 0;
            const FHistoryScope Inner(&Map, "loading", "Entry.vqm");
            throw "Aborted";
        }
        catch (const char*)
        {
        }
    };
    auto History = [] {
        char Text[128] = "";
        appAppendHistory(Text, sizeof(Text));
        return std::string(Text);
    };
    Fail();
    EXPECT_EQ(History(), "loading Entry.vqm (failed)");
    // Steps that close normally forget it; a new outermost step as well.
    {
        int Other = 0;
        const FHistoryScope Step(&Other, "loading", "Other.u");
        EXPECT_EQ(History(), "loading Other.u");
    }
    EXPECT_EQ(History(), "");
    Fail();
    FOutputDeviceAnsiError Error;
    EXPECT_THROW(Error.Logf("Aborted"), int);
    EXPECT_STREQ(GErrorHist, "Aborted\r\n\r\nHistory: loading Entry.vqm (failed)");
}

TEST_F(FatalErrorDevice, HistoryTitleComesFromTheErrorTexts)
{
    FConfigCacheIni Config;
    // The same key stands in [General] with another value, so the test fails if the title is
    // looked up outside [Errors].
    Config.FileMap.Set("Core.int", FConfigFile()).ReadText("[General]\r\nHistory=Wrong\r\n"
                                                           "[Errors]\r\nHistory=Verlauf\r\n");
    GConfig = &Config;
    GIsStarted = 1;
    FOutputDeviceAnsiError Error;
    EXPECT_THROW(Error.Logf("Bad"), int);
    // Undone straight after the throw: Config is a local, and GConfig must not point to it once
    // the test returns.
    GIsStarted = 0;
    GConfig = nullptr;
    EXPECT_STREQ(GErrorHist, "Bad\r\n\r\nVerlauf: ");
}

TEST_F(FatalErrorDevice, HandleErrorPrintsTheHistory)
{
    const struct
    {
        EName Event;
        const char* Printed;
    } Cases[] = {
        {NAME_FriendlyError, "Friendly\r\n\r\n\n\nExiting due to error\n"},
        {NAME_Critical, "Friendly\r\n\r\nHistory: \n\nExiting due to error\n"},
    };
    for (const auto& Case : Cases)
    {
        // Set again on each pass: HandleError clears GIsGuarded and GIsRunning, and a critical
        // flag left at 1 would make the second error count as a later one, which leaves GErrorHist
        // as it was.
        GIsGuarded = 1;
        GIsCriticalError = 0;
        GIsRunning = 1;
        FOutputDeviceAnsiError Error;
        EXPECT_THROW(Error.Serialize("Friendly", Case.Event), int);
        ::testing::internal::CaptureStdout();
        Error.HandleError();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), Case.Printed);
        EXPECT_FALSE(GIsGuarded);
        EXPECT_FALSE(GIsRunning);
    }
}

TEST_F(FatalErrorDevice, LongMessageLeavesRoomForTheLineBreaks)
{
    FOutputDeviceAnsiError Error;
    const std::string Long(5000, 'e');
    EXPECT_THROW(Error.Serialize(Long.c_str(), NAME_Critical), int);
    const std::string History(GErrorHist);
    // 4095 characters are 4091 of the message plus the 4 of the two line breaks. Nothing is left
    // for the history title, so the text ends there.
    EXPECT_EQ(History.size(), 4095u);
    EXPECT_EQ(History.substr(0, 4095 - 4), std::string(4091, 'e'));
    EXPECT_EQ(History.substr(4091), "\r\n\r\n");
}

TEST_F(FatalErrorDevice, UnguardedErrorEndsTheProcess)
{
    GIsGuarded = 0;
    // The statement runs in a child process, so the exit does not end the test run. Death tests
    // match what the child writes to stderr, hence the dup2 that points stdout there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            FOutputDeviceAnsiError Error;
            Error.Logf("Out of %s", "luck");
        },
        ::testing::ExitedWithCode(1), "Out of luck\r\n\r\n\n\nExiting due to error");
}

TEST(FeedbackContextAnsi, FormatsCountsAndPassesOnToTheLog)
{
    FName::StaticInit();
    FCaptureDevice Log, Aux;
    FOutputDevice* SavedLog = GLog;
    GLog = &Log;
    FFeedbackContextAnsi Warn;
    Warn.AuxOut = &Aux;

    ::testing::internal::CaptureStdout();
    Warn.Logf(NAME_Title, "title");
    Warn.Logf(NAME_Heading, "Head");
    Warn.Logf(NAME_SubHeading, "Sub");
    Warn.Logf(NAME_Warning, "careful");
    // The text is a format string, so %% prints one percent sign. Progress ends in a carriage
    // return and is not passed on to the logs.
    Warn.Logf(NAME_Progress, "50%%");
    Warn.Logf("plain");
    FFixedContext Context;
    Warn.SetContext(&Context);
    Warn.Logf(NAME_ScriptWarning, "accessed none");
    Warn.Logf(NAME_Error, "broken");
    Warn.Logf(NAME_Log, "not counted");
    const std::string Printed = ::testing::internal::GetCapturedStdout();

    const std::vector<std::string> Lines = {
        "--------------------Head--------------------", "Sub...", "careful", "plain",
        "Level.Actor3 : ScriptWarning, accessed none", "Level.Actor3 : Error, broken", "not counted"};
    std::string Expected;
    // Stdout differs from the logs in one place: the progress text came between "careful" and
    // "plain", so "50%\r" precedes the line with index 3.
    for (size_t i = 0; i < Lines.size(); i++)
        Expected += (i == 3 ? "50%\r" : "") + Lines[i] + "\n";
    EXPECT_EQ(Printed, Expected);
    EXPECT_EQ(Log.Lines, Lines);
    EXPECT_EQ(Aux.Lines, Lines);
    EXPECT_EQ(Log.Events[0], NAME_Heading);
    EXPECT_EQ(Warn.WarningCount, 3);

    // As the log itself it does not feed itself.
    GLog = &Warn;
    Warn.AuxOut = nullptr;
    ::testing::internal::CaptureStdout();
    // Handing the text on to GLog would call Warn again without end.
    Warn.Log("once");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "once\n");

    // Decorated texts are cut at 1023 characters; plain ones are not.
    const std::string Long(1500, 'h');
    ::testing::internal::CaptureStdout();
    // 20 dashes and 1003 characters fill the 1023, so the closing dashes are lost.
    Warn.Serialize(Long.c_str(), NAME_Heading);
    Warn.Serialize(Long.c_str(), NAME_Log);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(20, '-') + std::string(1003, 'h') + "\n" + Long + "\n");
    GLog = SavedLog;
    FName::StaticExit();
}

TEST(FeedbackContextAnsi, SlowTasksNest)
{
    FFeedbackContextAnsi Warn;
    Warn.BeginSlowTask("Loading", 1);
    Warn.BeginSlowTask("Inner", 0);
    EXPECT_TRUE(GIsSlowTask);
    Warn.EndSlowTask();
    EXPECT_TRUE(GIsSlowTask);
    Warn.EndSlowTask();
    EXPECT_FALSE(GIsSlowTask);
    // An unmatched end leaves the depth at zero.
    Warn.EndSlowTask();
    // Had the depth gone to -1, this call would bring it only to 0 and the flag would stay clear.
    Warn.BeginSlowTask("Again", 0);
    EXPECT_TRUE(GIsSlowTask);
    Warn.EndSlowTask();
    EXPECT_EQ(Warn.StatusUpdatef(1, 2, "%s", "half"), 1);
}

TEST(FeedbackContextAnsi, QuestionsAreAnsweredFromTheConsole)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const char Input[] = "yes please\nNo\n";
    ASSERT_EQ(write(Pipe[1], Input, sizeof(Input) - 1), (ssize_t)(sizeof(Input) - 1));
    // With the writing end closed, reading past the two lines meets the end of input; left open,
    // the third question would wait for ever.
    close(Pipe[1]);
    const int SavedStdin = dup(0);
    dup2(Pipe[0], 0);
    close(Pipe[0]);
    // stdin may still hold an end-of-file flag, which could stop reads from the new descriptor.
    clearerr(stdin);

    FFeedbackContextAnsi Warn;
    ::testing::internal::CaptureStdout();
    // Not a client: no at once, and nothing is read.
    const int NotClient = Warn.YesNof("Anyone?");
    GIsClient = 1;
    // Headless: nobody answers, so no, and nothing is read.
    const int Headless = Warn.YesNof("Headless?");
    Warn.bAskConsole = 1;
    // "yes please" counts as yes and "No" as no, so each of these questions uses up one whole
    // line; the third finds no input and gets no.
    const int First = Warn.YesNof("Overwrite %s?", "save");
    const int Second = Warn.YesNof("Really?");
    const int AtEnd = Warn.YesNof("More?");
    appStrcpy(GCmdLine, "-silent");
    const int Silent = Warn.YesNof("Quietly?");
    GCmdLine[0] = 0;
    GIsClient = 0;
    const std::string Printed = ::testing::internal::GetCapturedStdout();

    dup2(SavedStdin, 0);
    close(SavedStdin);
    clearerr(stdin);
    EXPECT_EQ(NotClient, 0);
    EXPECT_EQ(Headless, 0);
    EXPECT_EQ(First, 1);
    EXPECT_EQ(Second, 0);
    EXPECT_EQ(AtEnd, 0);
    EXPECT_EQ(Silent, 1);
    EXPECT_EQ(Printed, "Headless? (Y/N): N\nOverwrite save? (Y/N): Really? (Y/N): More? (Y/N): Quietly? (Y/N): Y\n");
}
