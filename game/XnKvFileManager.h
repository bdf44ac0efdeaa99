// UKvFileManager: script's view of the file system (lists, finds and
// deletes files). Least form until its natives land: the name list of the
// last search, which a new object starts empty.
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
};
