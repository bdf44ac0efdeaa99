// The engine classes' natives found by name: the tables, their lookups and
// the one call that enters the lookups in the packages' list.
#pragma once

#include "core/XnObj.h"

// One entry: the full native name ("int" + class + "exec" + function) and
// the script machine's handler; a table ends with a null name.
struct FEngineNativeEntry
{
    const char* Name;
    Native Pointer;
};

extern const FEngineNativeEntry GEngineAActorNatives[];
extern const FEngineNativeEntry GEngineAPawnNatives[];
extern const FEngineNativeEntry GEngineALevelInfoNatives[];
extern const FEngineNativeEntry GEngineAGameInfoNatives[];
extern const FEngineNativeEntry GEngineAZoneInfoNatives[];
extern const FEngineNativeEntry GEngineAWarpZoneInfoNatives[];
extern const FEngineNativeEntry GEngineAControllerNatives[];
extern const FEngineNativeEntry GEngineAPlayerControllerNatives[];
extern const FEngineNativeEntry GEngineAVolumeNatives[];
extern const FEngineNativeEntry GEngineUInteractionNatives[];
extern const FEngineNativeEntry GEngineUInteractionMasterNatives[];

// The handler of the entry of exactly that name (case-sensitive) in Table,
// or null; the answer points into the table.
const Native* FindInTable(const FEngineNativeEntry* Table, const char* Name);

// The handler of the entry of exactly that name (case-sensitive) in the
// class's own table, or null; the answer points into the table.
const Native* FindEngineAActorNative(const char* Name);
const Native* FindEngineAPawnNative(const char* Name);
const Native* FindEngineALevelInfoNative(const char* Name);
const Native* FindEngineAGameInfoNative(const char* Name);
const Native* FindEngineAZoneInfoNative(const char* Name);
const Native* FindEngineAWarpZoneInfoNative(const char* Name);
const Native* FindEngineAControllerNative(const char* Name);
const Native* FindEngineAPlayerControllerNative(const char* Name);
const Native* FindEngineAVolumeNative(const char* Name);
const Native* FindEngineUInteractionNative(const char* Name);
const Native* FindEngineUInteractionMasterNative(const char* Name);

// Enters the core's two lookups (slots 0 and 1), the engine's in their
// slots of the packages' lookup list (2 to 8 and 10 to 17), the network
// stubs' six (18 to 23) and the game manager's (25). Slots 9 and 24 (canvas
// and menu interaction natives) stay as they are until those natives exist.
void InstallEngineNativeLookups();
