// The engine's own script packages, "Core" and "Engine", written by the
// package saver: script classes over the native records the engine code
// uses (actors to the level info, brushes and volumes, pawns, controllers,
// the game info, interactions and the console, the menu interaction, the
// mission description) and the game's classes of the package
// (tools/GamePackages.h), each property on its native member, with the
// events native code sends and the few script bodies the engine relies on
// ("Login", "AddInteraction").
#pragma once

#include "core/CoreTypes.h"

struct FEnginePackageOptions
{
    // The events are natives bound by name (to recorders a test installs)
    // instead of empty script bodies.
    UBOOL bNativeEvents = 0;
    // Adds the test classes (the script game class "TestGame").
    UBOOL bTestClasses = 0;
    // Moves PlayerController's "Player" one slot on: a package whose layout
    // no longer matches the native record.
    UBOOL bMovedPlayer = 0;
    // Damages the saved script of Texture, a package whose layout of a
    // native class no longer ends where the native record's data does:
    // 1 ends it after its first two properties, 2 gives its palette
    // reference three slots.
    INT TextureDamage = 0;
};

// Builds the script of "Core" and "Engine" in memory and saves "Core.u" and
// "Engine.u" under the file manager's root. Fatal on failure.
void WriteEnginePackages(const FEnginePackageOptions& Options);
