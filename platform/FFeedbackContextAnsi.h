// The warning device start-up installs as GWarn: prints warnings and errors
// as their bare text and passes them on to GLog.
#pragma once

#include "core/FOutputDevice.h"

class FFeedbackContextAnsi : public FFeedbackContext
{
public:
    INT SlowTaskCount = 0;               // depth of open slow tasks
    INT WarningCount = 0;                // warnings and errors seen
    FContextSupplier* Context = nullptr; // prefixes warnings when set
    FOutputDevice* AuxOut = nullptr;     // receives a copy of each message when set
    UBOOL bAskConsole = 0;               // someone at the console answers questions

    // Title is dropped; Heading and SubHeading are decorated (as are warnings
    // with a context), cut at 1023 characters; Progress is
    // printed with "\r" and not passed on; everything else is printed as a
    // line, then passed to GLog (unless that is this device) and AuxOut.
    void Serialize(const char* V, EName Event) override;
    // No at once unless running as a client; then prints the question and
    // " (Y/N): " and answers yes at once in a silent run, else reads a line
    // from the console when someone is there to answer (bAskConsole), and
    // answers "N" in a headless run.
    int YesNof(const char* Fmt, ...) override XN_PRINTF(2, 3);
    void BeginSlowTask(const char* Task, int StatusWindow) override;
    void EndSlowTask() override;
    int StatusUpdatef(int Numerator, int Denominator, const char* Fmt, ...) override XN_PRINTF(4, 5);
    void SetContext(FContextSupplier* InSupplier) override;
};
