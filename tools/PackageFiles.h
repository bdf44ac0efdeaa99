// Saving the packages the tools make, and the level objects of maps.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnColor.h"

class UObject;
class UPackage;
class ULevel;
class AActor;
class UClass;
struct FPathBuildStats;

// Saves Package as Filename under the file manager's root: Base and what it
// reaches, or (no Base) every standalone object of the package and what
// they reach. Fatal when the file cannot be written.
void SavePackageFile(UPackage* Package, const char* Filename, UObject* Base = nullptr);

// A map being written: the package, its level "MyLevel" with the level info
// at 0 and the default brush at 1, and a box room from (-2048, -2048, -512)
// to (2048, 2048, 1024) as its world geometry.
struct FMapWriter
{
    UPackage* Package = nullptr;
    ULevel* Level = nullptr;
    class ALevelInfo* Info = nullptr;

    // LevelClass: the level's class (ULevel when null). A lit room has
    // light maps on its walls and a floor of 32 vertices.
    explicit FMapWriter(const char* MapName, UClass* LevelClass = nullptr, UBOOL bLitRoom = 0);
    // An actor of Class placed in the level (appended to its actor list).
    AActor* Add(UClass* Class, const char* Name = nullptr);
    // Builds the level's navigation network (tools/PathBuilder.h) on the
    // level made ready for the scout's moves as a loaded one is (collision
    // hash, zones, default physics volume), then takes away what the build
    // needed: the scout, the volume and the hash are not stored. Answers
    // the build's counts.
    FPathBuildStats BuildPaths();
    // Saves the map as MapName + ".vqm" and destroys what was made, so a
    // later load reads the file.
    void Save();

private:
    const char* MapName;
};

// Writes Colour as a 32-bit texel in the order packages store it: blue,
// green, red, alpha. A texture's load turns each texel back into red, green,
// blue and alpha halved.
void StoreTexel(BYTE* Out, FColor Colour);

// Destroys every object inside Package (not the package) and collects them,
// so that loads read the file again.
void ForgetPackage(UPackage* Package);
