/*
 * Builds levels for benchmarks on one engine object, created with its default primitive on the
 * first request and shared by all later ones.
 */
#include "bench/support/BenchLevel.h"

#include "mesh/XnPrimitive.h"
#include "tests/fixtures/NullClient.h"

UEngine* BenchEngine()
{
    static UEngine* Engine = [] {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        UEngine* New = (UEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
        New->DefaultPrimitive = (UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass());
        return New;
    }();
    return Engine;
}

ULevel* NewBenchLevel(UClass* LevelClass)
{
    UEngine* Engine = BenchEngine();
    ULevel* Level = (ULevel*)UObject::StaticConstructObject(LevelClass ? LevelClass : ULevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    // The info is its own level info, and XLevel leads back to the level whose actor list holds
    // it.
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    Level->Engine = Engine;
    return Level;
}
