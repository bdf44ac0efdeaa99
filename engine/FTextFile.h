// FTextFile: a text file read whole into memory (the character templates),
// with a read position that moves on line by line, and the write-back of a
// loaded file that was changed when it is destroyed.
#pragma once

#include "core/XnString.h"

struct FTextFile
{
    FString Text;
    UBOOL bLoaded = 0;
    UBOOL bDirty = 0;
    // Where reading goes on: into Text (its start once loaded).
    const char* ReadPos = nullptr;
    FString FileName;
    FString Directory;
    FString Extension;
    // The template reader logged its reports of this file (the host's
    // stand-in for a message box: once, not on every reading).
    UBOOL bReported = 0;

    FTextFile() = default;
    FTextFile(const FTextFile&) = delete;
    FTextFile& operator=(const FTextFile&) = delete;
    ~FTextFile();

    FString getfilename() const { return FileName; }
    // Reads lines from ReadPos (comments dropped, 1023 characters at most)
    // until one holds Key, and answers the value after it in that line: a
    // quoted text to its closing quote, else up to the first blank, line
    // end, tab or comma. Empty when the text ends first.
    FString ReadString(const char* Key);
};
