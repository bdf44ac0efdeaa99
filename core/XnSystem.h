// USubsystem (an object that is also a command target) and USystem, the one
// system object GSys: the package search paths, the saved-game and cache
// settings, the log events to suppress and the "EXIT" and "DEBUG" commands.
#pragma once

#include "core/XnPackage.h"

// A target of console commands.
class FExec
{
public:
    virtual ~FExec() = default;
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar) = 0;
};

class USubsystem : public UObject, public FExec
{
    DECLARE_ABSTRACT_CLASS(USubsystem, UObject, CLASS_Abstract, Core)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    USubsystem() {}
    virtual void Tick(FLOAT) {}
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }
};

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
