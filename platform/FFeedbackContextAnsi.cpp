/*
 * Prints engine messages on the console and forwards the same text to GLog and AuxOut. Serialize
 * picks the wording from the event, then sends one string to all three, so the log shows the
 * decorations too. YesNof bypasses that path and talks to the console directly. Slow tasks keep a
 * depth that is mirrored in the global GIsSlowTask.
 */
#include "platform/FFeedbackContextAnsi.h"

#include <cstdio>

#include "core/XnName.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"


namespace
{
constexpr int MessageBufferSize = 4096;
// Headings and warnings with a context are formatted into this many bytes.
constexpr int DecoratedBufferSize = 1024;
} // namespace

void FFeedbackContextAnsi::Serialize(const char* V, EName Event)
{
    char Decorated[DecoratedBufferSize];
    const char* Text = V;
    switch (Event)
    {
    case NAME_Title:
        return;
    case NAME_Heading:
        appSnprintf(Decorated, sizeof(Decorated), "--------------------%s--------------------", V);
        Text = Decorated;
        break;
    case NAME_SubHeading:
        appSnprintf(Decorated, sizeof(Decorated), "%s...", V);
        Text = Decorated;
        break;
    case NAME_Warning:
    case NAME_ExecWarning:
    case NAME_ScriptWarning:
    case NAME_Error:
        // Counted before the context test, so a warning without a context counts as well.
        WarningCount++;
        if (Context)
        {
            appSnprintf(Decorated, sizeof(Decorated), "%s : %s, %s", *Context->GetContext(), *FName(Event), V);
            Text = Decorated;
        }
        break;
    // The "\r" lets the next message overwrite this one; with no newline, the text needs its own
    // flush to appear.
    case NAME_Progress:
        std::printf("%s\r", V);
        std::fflush(stdout);
        return;
    default:
        break;
    }
    std::printf("%s\n", Text);
    // When this device is itself GLog, the call would recurse without end.
    if (GLog != this)
        GLog->Serialize(Text, Event);
    if (AuxOut)
        AuxOut->Serialize(Text, Event);
    std::fflush(stdout);
}

int FFeedbackContextAnsi::YesNof(const char* Fmt, ...)
{
    char Question[MessageBufferSize];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Question, sizeof(Question), Fmt, Args);
    va_end(Args);

    // Only a client has someone to ask.
    if (!GIsClient)
        return 0;
    std::printf("%s (Y/N): ", Question);
    if (ParseParam(appCmdLine(), "Silent"))
    {
        std::printf("Y\n");
        std::fflush(stdout);
        return 1;
    }
    if (!bAskConsole)
    {
        std::printf("N\n");
        std::fflush(stdout);
        return 0;
    }
    std::fflush(stdout);
    // The first character of the line answers; the rest of it is read too.
    const int First = std::getchar();
    // Unread characters would answer the next question. End of input also stops the loop, and
    // counts as no.
    for (int Char = First; Char != EOF && Char != '\n';)
        Char = std::getchar();
    return First == 'Y' || First == 'y';
}

void FFeedbackContextAnsi::BeginSlowTask(const char*, int)
{
    SlowTaskCount++;
    GIsSlowTask = SlowTaskCount > 0;
}

void FFeedbackContextAnsi::EndSlowTask()
{
    // An unmatched end leaves the depth at zero, so the next begin still sets GIsSlowTask.
    if (SlowTaskCount > 0)
        SlowTaskCount--;
    GIsSlowTask = SlowTaskCount > 0;
}

int FFeedbackContextAnsi::StatusUpdatef(int, int, const char*, ...)
{
    return 1;
}

void FFeedbackContextAnsi::SetContext(FContextSupplier* InSupplier)
{
    Context = InSupplier;
}
