// Level preparation after loading: the terrorist classes, the front end's
// fonts, scripted sequences and controllers, deployment zones and the
// closing fade. (Zone distances, the actor order, the zone links and the sky
// zone's list are the level's own; the impact-effect pools are the game's.)
#include "engine/XnGame.h"

#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnFont.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
// Kept by every collection, and by the collection before travel.
constexpr DWORD KeepAlwaysFlags = 0x00000800 | 0x08000000;

UClass* LoadClassQuietly(const char* Path, const char* Package = nullptr)
{
    if (!Path || !*Path)
        return nullptr;
    return Cast<UClass>(UObject::StaticLoadObject(UClass::StaticClass(), nullptr, Path, Package, LoadQuiet, nullptr));
}
} // namespace

void UGameEngine::LoadTerroristClasses(ALevelInfo* Info)
{
    for (INT k = 0; k < 2; k++)
        Info->TerroristClasses[k] = LoadClassQuietly(*Info->TerroristClassNames[k]);
    if (!Info->TerroristClasses[0] && Info->TerroristClasses[1])
    {
        Info->TerroristClasses[0] = Info->TerroristClasses[1];
        Info->TerroristClasses[1] = nullptr;
    }
}

void UGameEngine::KeepFrontEndFonts()
{
    for (const char* Name : {"KvFont.Talvern8_17pt", "KvFont.Talvern8_22pt"})
        if (UObject* Font =
                UObject::StaticLoadObject(UFont::StaticClass(), ANY_PACKAGE, Name, nullptr, LoadNoWarn, nullptr))
            Font->SetFlags(KeepAlwaysFlags);
}

void UGameEngine::BindScriptedSequences(ULevel* Level)
{
    // Without the class nothing is a sequence.
    UClass* SequenceClass = LoadClassQuietly("KvGamePlay.KvScriptedSequence", "KvGamePlay");
    if (!SequenceClass)
        return;
    for (AActor* Actor : Level->Actors)
        if (Actor && Actor->IsA(SequenceClass))
            if (AAIScript* Sequence = Cast<AAIScript>(Actor))
                Sequence->BindScriptedPawn(Level);
}

void UGameEngine::SpawnScriptedControllers(ULevel* Level)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->ScriptedControllers.Empty();
    UClass* ControllerClass = LoadClassQuietly("KvGamePlay.KvScriptedController", "KvGamePlay");
    if (!ControllerClass)
        return;
    for (INT i = 0; i < 4; i++)
        if (AController* Controller = Cast<AController>(Level->SpawnActor(ControllerClass)))
        {
            Controller->bNoDelete = 1;
            Info->ScriptedControllers.AddItem(Controller);
        }
}

void UGameEngine::ListDeploymentZones(ULevel* Level)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    UClass* ZoneClass = LoadClassQuietly("KvEngine.KvDeploymentZone", "KvEngine");
    Info->DeploymentZones.Empty();
    if (!ZoneClass)
        return;
    for (AActor* Actor : Level->Actors)
        if (Actor && Actor->IsA(ZoneClass))
            Info->DeploymentZones.AddItem(Actor);
}

void UGameEngine::StartClosingFade()
{
    UViewport* First = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    // A run without a client (a server) has nothing to fade.
    if (First && First->Canvas)
        First->Canvas->StartFade(FColor(0, 0, 0, 128), FColor(0, 0, 0, 0), 10.0f, 1);
}
