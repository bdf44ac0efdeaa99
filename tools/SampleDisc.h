// The packages of a disc, written with the package saver under the file
// manager's root: the engine's script packages, the maps and the stand-in
// packages of game code not built yet. The program's built-in sample disc
// and the tests' discs are both written here; each kind of sample data adds
// its writer to WriteDisc.
#pragma once

#include "tools/EnginePackage.h"

struct FDiscOptions
{
    // The tests' content: test classes, test maps and stand-in packages.
    UBOOL bTestContent = 0;
    FEnginePackageOptions Engine;
    // Writes a caller's own packages after the others.
    void (*Extra)() = nullptr;
};

void WriteDisc(const FDiscOptions& Options);

// The parts, for tests that want one alone.
// "Entry": the entry level (level info and default brush).
void WriteEntryMap();
// "TestMap" and "TestMap2": actors for the begin-play and base cases.
void WriteTestMaps();
// "KvGame" (the two split-screen games) and "KvEngine" (the voice-chat
// manager), script classes standing in for the game's own.
void WriteStandInPackages();
