// USystem, the one system object GSys: the package search paths, the saved-game and cache
// settings, the log events to suppress and the "EXIT" and "DEBUG" commands.
#pragma once

#include "core/XnPackage.h"
#include "core/XnSubsystem.h"

class USystem : public USubsystem
{
    DECLARE_CLASS(USystem, USubsystem, 4, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    INT PurgeCacheDays;
    // Filled from the class defaults before the constructor runs.
    FStringNoInit SavePath;
    FStringNoInit CachePath;
    FStringNoInit CacheExt;
    TArrayNoInit<FString> Paths;
    TArrayNoInit<FName> Suppress;

    USystem() {}
    ~USystem() override;
    void StaticConstructor();
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
};

// The system object; null before the platform's start and after exit.
extern USystem* GSys;

// With the object system running: creates the system object, keeps it in the root set, points the package
// search at its settings and marks its suppressed log events.
void appCreateSystem();
