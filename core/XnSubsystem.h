// Console commands and subsystems: FExec answers a console command;
// USubsystem is the base of engine subsystems that tick and answer commands.
#pragma once

#include "core/XnClass.h"

class FExec
{
public:
    virtual ~FExec() = default;
    // Whether the command was handled; output goes to Ar.
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar) = 0;
};

// The global command hook the engine offers commands to; null when none.
extern FExec* GExec;

class USubsystem : public UObject, public FExec
{
    DECLARE_ABSTRACT_CLASS(USubsystem, UObject, CLASS_Abstract | CLASS_Transient, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    virtual void Tick(FLOAT /*DeltaTime*/) {}
};
