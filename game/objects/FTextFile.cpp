/*
 * Saves a loaded text back to its file upon destruction, if changed.
 */
#include "game/objects/FTextFile.h"

#include "core/FFileManager.h"
#include "core/XnFile.h"

FTextFile::~FTextFile()
{
    if (bLoaded && bDirty)
        appSaveStringToFile(Text, *FileName, GFileManager);
}
