// Core start-up and shut-down: the services handed in become the globals,
// the name table and native names start, the three configuration files are
// settled (made from their templates when missing), the language is read and
// the object system, scratch memory and platform start.
#pragma once

#include "core/CoreTypes.h"

class FMalloc;
class FOutputDevice;
class FOutputDeviceError;
class FFeedbackContext;
class FFileManager;
class FConfigCache;

// Set by "STRICT": script warnings become fatal errors.
extern UBOOL GIsStrict;

// InPackage is the program's name: without "INI=" the system file is
// "<InPackage>.ini". With RequireConfig, missing configuration files are made
// from "Default.ini", "DefUser.ini" and "DefServer.ini".
void appInit(const char* InPackage, const char* InCmdLine, FMalloc* InMalloc, FOutputDevice* InLog,
             FOutputDeviceError* InError, FFeedbackContext* InWarn, FFileManager* InFileManager,
             FConfigCache* (*ConfigFactory)(), UBOOL RequireConfig);
// The shut-down, in this order, at the end of a run.
void appPreExit();
void appExit();
