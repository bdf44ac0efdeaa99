// The level the collision and movement benchmarks build on: the object
// system with the engine's classes, one engine that does nothing (the tests'
// UNullEngine; its default primitive is the shared collision cylinder), and
// new levels holding their level info.
#pragma once

#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

class UEngine;

// Brings up the object system and the engine on first use; answers the engine.
UEngine* BenchEngine();

// A new level of class LevelClass (ULevel when null) served by BenchEngine(),
// its level info as actor 0.
ULevel* NewBenchLevel(UClass* LevelClass = nullptr);
