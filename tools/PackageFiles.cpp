/*
 * Saves tool-made packages through the global file manager and assembles maps in memory before
 * writing them out. The map writer's constructor makes the package, the level, the level info and
 * the brush in that order, and later actors are appended to the same list through Add. Path
 * building works on the actors present when it is called, so it belongs after the last Add. Save
 * comes last, because it destroys the level objects that the writer's pointers refer to.
 */
#include "tools/PackageFiles.h"

#include "core/FFileManager.h"
#include "core/XnPackage.h"
#include "tools/BspBuilder.h"
#include "tools/PathBuilder.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

void SavePackageFile(UPackage* Package, const char* Filename, UObject* Base)
{
    SetScriptProbeMasks(Package);
    if (!UObject::SavePackage(Package, Base, Base ? 0u : (DWORD)OF_Standalone, Filename, GError, nullptr,
                              GFileManager))
        appErrorf("Can't save the package %s as %s", Package->GetName(), Filename);
}

void StoreTexel(BYTE* Out, FColor Colour)
{
    Out[0] = Colour.B;
    Out[1] = Colour.G;
    Out[2] = Colour.R;
    Out[3] = Colour.A;
}

FMapWriter::FMapWriter(const char* InMapName, UClass* LevelClass, UBOOL bLitRoom) : MapName(InMapName)
{
    Package = UObject::CreatePackage(nullptr, MapName);
    Level = (ULevel*)UObject::StaticConstructObject(LevelClass ? LevelClass : ULevel::StaticClass(), Package,
                                                    FName("MyLevel"));
    // Info is still null during this call, so Add makes the new actor its own level info and the
    // owner of its region. The brush that follows then gets both from Info; with the two calls
    // swapped, the brush would be treated as the level info.
    Info = (ALevelInfo*)Add(ALevelInfo::StaticClass());
    Add(ABrush::StaticClass());
    // The world geometry: a hollow box room around the origin.
    FBspBuilder Room;
    Room.Room = FBox(FVector(-2048, -2048, -512), FVector(2048, 2048, 1024));
    Room.bLightMaps = bLitRoom;
    Room.FloorVertices = bLitRoom ? 32 : 4;
    Level->Model = Room.Build(Level);
}

AActor* FMapWriter::Add(UClass* Class, const char* Name)
{
    AActor* Actor = (AActor*)UObject::StaticConstructObject(Class, Package, Name ? FName(Name) : FName(NAME_None));
    Actor->XLevel = Level;
    Actor->Level = Info ? Info : (ALevelInfo*)Actor;
    Actor->Region = FPointRegion(Info ? Info : (ALevelInfo*)Actor);
    Level->Actors.AddItem(Actor);
    return Actor;
}

FPathBuildStats FMapWriter::BuildPaths()
{
    Level->SetActorCollision(1, 0);
    APhysicsVolume* Volume = Info->GetDefaultPhysicsVolume();
    for (AActor* Actor : Level->Actors)
        if (Actor)
            Actor->SetZone(1, 1);
    Level->UpdateTerrainArrays();
    AScout* Scout = (AScout*)Level->SpawnActor(AScout::StaticClass(), NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0),
                                               nullptr, 1);
    if (!Scout)
        appErrorf("%s: can't spawn the path-building scout", MapName);
    const FPathBuildStats Stats = ::BuildPaths(Level, Scout);

    Level->DestroyActor(Scout);
    // Made for the build: a loaded level makes its own.
    Volume->bNoDelete = 0;
    Level->DestroyActor(Volume);
    // The destroyed volume must not remain referenced by the info or by an actor, since saving the
    // level follows such references.
    Info->PhysicsVolume = nullptr;
    for (AActor* Actor : Level->Actors)
        if (Actor)
            Actor->PhysicsVolume = nullptr;
    Level->SetActorCollision(0, 0);
    Level->CleanupDestroyed(1);
    // Goes from the end because Remove closes the gap, and an upward walk would skip the element
    // that moves into slot i. For A, null, null, B it removes slot 2, then slot 1, and leaves A,
    // B.
    for (INT i = Level->Actors.Num() - 1; i >= 0; i--)
        if (!Level->Actors(i))
            Level->Actors.Remove(i);
    return Stats;
}

void FMapWriter::Save()
{
    char Filename[256];
    appSnprintf(Filename, sizeof(Filename), "%s.vqm", MapName);
    SavePackageFile(Package, Filename, Level);
    ForgetPackage(Package);
}

// The collection is not limited to Package: unreferenced objects elsewhere can go as well, so a
// caller must root what it still needs. Rooted objects inside Package survive, so their root hold
// has to be dropped before this call.
void ForgetPackage(UPackage* Package)
{
    UObject::ResetLoaders(Package, 0, 1);
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object != Package && Object->IsIn(Package))
            Object->ClearFlags(OF_Standalone);
    UObject::CollectGarbage(OF_Native);
}
