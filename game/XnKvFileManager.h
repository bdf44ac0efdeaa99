// UKvFileManager: script's view of the file system through the engine's
// file manager: the names that match a path and an extension, handed out one
// by one in upper case, whether a file can be opened, and deleting a file.
#pragma once

#include "core/XnClass.h"

class UKvFileManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvFileManager, UObject, 0, KvGame)
public:
    // The names the last search found; the object owns them.
    TArray<FString> FileNames;

    UKvFileManager() {}
    ~UKvFileManager() override { ConditionalDestroy(); }
    void Destroy() override;

    // Name = the listed name of Index in upper case; "" for an index
    // outside the list.
    virtual void GetFileName(INT Index, FString* Name);
    // Lists the files (not directories) matching Path followed by "*.*"
    // (no Extension) or "*." and Extension; an extension holding "*." adds
    // nothing to Path. Answers how many.
    virtual INT GetNbFile(FString* Path, FString* Extension);
    // Whether the file opens for reading (it is closed at once, unread).
    virtual UBOOL FindFile(FString* Path);

    DECLARE_FUNCTION(execGetNbFile)
    DECLARE_FUNCTION(execGetFileName)
    DECLARE_FUNCTION(execDeleteFile)
    DECLARE_FUNCTION(execFindFile)
};
