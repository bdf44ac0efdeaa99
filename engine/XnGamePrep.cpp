// Level preparation after loading: the terrorist classes, the front end's
// fonts, scripted sequences and controllers, deployment zones, the impact-
// effect pools and the closing fade. (Zone distances, the actor order, the
// zone links and the sky zone's list are the level's own.)
#include "engine/XnGame.h"

#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvWallHit.h"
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

const char* const WallHitClassPaths[WALLHIT_KINDS] = {
    "KvSFX.KvBrickEffect",     "KvSFX.KvConcreteEffect", "KvSFX.KvBloodEffect",      "KvSFX.KvChainEffect",
    "KvSFX.KvBoomyWoodEffect", "KvSFX.KvDirtEffect",     "KvSFX.KvGlassEffect",      "KvSFX.KvHardMetalEffect",
    "KvSFX.KvWaterEffect",     "KvSFX.kvffsteameffect",  "KvSFX.kvgenericeffect",    "KvSFX.KvHardWoodEffect",
    "KvSFX.kvmarbleeffect",    "KvSFX.KvMeatEffect",     "KvSFX.KvMetalFenceEffect", "KvSFX.KvPianoEffect",
    "KvSFX.kvplatreeffect",    "KvSFX.KvPlushEffect",    "KvSFX.KvResonMetalEffect", "KvSFX.KvSandBagEffect",
    "KvSFX.KvSheetMetalEffect", "KvSFX.KvSnowEffect",
};

// The collector visits the pools from the first collection on.
const bool GPoolsVisited = (GSerializeAllHit = &SerializeAllHit, true);
} // namespace

UClass* WallHitClassName[WALLHIT_SLOTS];
AKvWallHit* AllWallHit[WALLHIT_SLOTS];
AEmitter* AllmSparksIn[WALLHIT_SLOTS];
INT loopbound = 0;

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
    {
        if (!Actor || !Actor->IsA(SequenceClass) || !Actor->IsA(AKvScriptedSequence::StaticClass()))
            continue;
        AKvScriptedSequence* Sequence = (AKvScriptedSequence*)Actor;
        for (AActor* Other : Level->Actors)
            if (APawn* Pawn = Cast<APawn>(Other); Pawn && Pawn->Tag == Sequence->ScriptedPawnTag)
                Sequence->ScriptedPawn = Pawn;
    }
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

/*-----------------------------------------------------------------------------
	The impact-effect pools.
-----------------------------------------------------------------------------*/

void InitAllWallHit(ULevel* Level)
{
    loopbound = WALLHIT_KINDS;
    for (INT i = 0; i < loopbound; i++)
    {
        WallHitClassName[i] = LoadClassQuietly(WallHitClassPaths[i], "KvSFX");
        AllWallHit[i] = nullptr;
        AllmSparksIn[i] = nullptr;
        if (!WallHitClassName[i])
            continue;
        AKvWallHit* Hit = Cast<AKvWallHit>(Level->SpawnActor(WallHitClassName[i]));
        if (!Hit)
            continue;
        AllWallHit[i] = Hit;
        Hit->LifeSpan = 0.0f;
        Hit->bNoDelete = 1;
        if (!Hit->m_SparksClass)
            continue;
        if (AEmitter* Sparks = Cast<AEmitter>(Level->SpawnActor(Hit->m_SparksClass)))
        {
            AllmSparksIn[i] = Sparks;
            Sparks->RemoteRole = ROLE_None;
            Sparks->bAutoDestroy = 0;
            Sparks->LifeSpan = 0.0f;
        }
    }
}

void EmptyWallHitPools()
{
    for (INT i = 0; i < WALLHIT_SLOTS; i++)
    {
        WallHitClassName[i] = nullptr;
        AllWallHit[i] = nullptr;
        AllmSparksIn[i] = nullptr;
    }
}

void SerializeAllHit(FArchive& Ar, DWORD, DWORD, TArray<UClass*>*)
{
    // The collector may drop a reference (an actor of a purged level): the
    // slot takes what it hands back.
    for (INT i = 0; i < loopbound && i < WALLHIT_SLOTS; i++)
    {
        if (AllWallHit[i])
        {
            UObject* Hit = AllWallHit[i];
            Ar << Hit;
            AllWallHit[i] = (AKvWallHit*)Hit;
        }
        if (AllmSparksIn[i])
        {
            UObject* Sparks = AllmSparksIn[i];
            Ar << Sparks;
            AllmSparksIn[i] = (AEmitter*)Sparks;
        }
    }
}
