/*
 * Registers the abstract subsystem class and starts the global command hook as null.
 */
#include "core/XnSubsystem.h"

IMPLEMENT_CLASS(USubsystem)

FExec* GExec = nullptr;
