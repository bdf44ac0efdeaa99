/*
 * Searches a text forward only: ReadString uses up the lines it passes, so keys must be requested
 * in the order the file holds them.
 */
#include "engine/FTextFile.h"

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnParse.h"

FTextFile::~FTextFile()
{
    if (bLoaded && bDirty)
        appSaveStringToFile(Text, *FileName, GFileManager);
}

FString FTextFile::ReadString(const char* Key)
{
    FString Value;
    if (!ReadPos)
        return Value;
    char Line[1024];
    while (ParseLine(&ReadPos, Line, sizeof(Line), 0))
        if (Parse(Line, Key, Value))
            return Value;
    return Value;
}
