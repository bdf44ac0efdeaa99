// The fatal-error device start-up installs as GError.
#pragma once

#include "core/FOutputDevice.h"
#include "core/XnNames.h"

class FOutputDeviceAnsiError : public FOutputDeviceError
{
public:
    FOutputDeviceAnsiError() : ErrorPos(0), ErrorType(NAME_None) {}

    // The first fatal error marks the system critical, shuts the objects
    // down and keeps the text in GErrorHist. Guarded, it adds the history's
    // title and the steps open (FHistoryScope), then throws the integer 1
    // (as does every later fatal error); unguarded, it reports through
    // HandleError and ends the process with exit code 1. Never returns.
    void Serialize(const char* Msg, EName Event) override;
    // Prints the error history, then "Exiting due to error".
    void HandleError() override;

private:
    INT ErrorPos;    // length of the first error's text in GErrorHist, with its line breaks
    EName ErrorType; // event of the first error
};
