// The game's script packages, written by the package saver over the game
// layer's native records: "KvAbstract", "KvEngine", "KvGame", "KvWeapons" and
// "KvGameplay", and the game's classes of package "Engine", which go into the
// engine's own package. Each class's script lies over its record (the fields
// of its least form, if it has one, as its properties), declares its class's
// numbered natives (game/XnKvNatives.h) and, as empty events, the events the
// game's native code raises on it. A class's code, when it lands, grows its
// script here: its properties, its natives' parameters, its events' bodies.
#pragma once

#include "core/CoreTypes.h"

// The game's classes of package "Engine", with the engine classes' scripts
// they need below them; written into the engine's package before it is
// saved (WriteEnginePackages).
void WriteGameEngineClasses();

// Declares, on the script of the native record of the writer's class, every
// numbered native of the game layer's list for that class.
class FScriptClassWriter;
void DeclareGameNatives(FScriptClassWriter& Writer);
// Declares the game options' properties (UKvGameOptions) on the writer of its
// native record, as the disc's script has them.
void WriteGameOptionsMembers(FScriptClassWriter& Writer);

// Saves "KvAbstract.u", "KvEngine.u", "KvGame.u", "KvWeapons.u" and
// "KvGameplay.u" under the file manager's root. "KvGame" also holds the
// sample mission's game "SampleMissionGame", whose "Login" keeps the note
// "SampleMission: login" in its class default "LoginNote" (the console command
// "get SampleMissionGame LoginNote" prints it) and then logs the player in as
// the engine's game does; and with TestClasses, the two split-screen games the
// tests choose. Fatal on failure.
void WriteGamePackages(UBOOL bTestClasses);
