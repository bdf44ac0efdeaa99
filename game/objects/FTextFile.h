// FTextFile: a text file of the character-template reader, read whole into
// memory. Least form until the template reader lands: its fields, and the
// write-back of a loaded file that was changed when it is destroyed.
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

    FTextFile() = default;
    FTextFile(const FTextFile&) = delete;
    FTextFile& operator=(const FTextFile&) = delete;
    ~FTextFile();
};
