// The travel hand-over of the game engine: the travel request on a
// viewport, the travel text of travelling actors, and the clean-up before an
// in-place travel.
#include "core/XnClass.h"
#include "core/XnMem.h"
#include "core/XnProp.h"
#include "engine/XnClient.h"
#include "engine/XnGame.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// The first clean-up of a run only marks what is loaded (plain data: the
// restart in place sets it again).
UBOOL GFirstTravelCleanup = 1;

namespace
{
// Objects loaded before the first travel, kept by every later collection.
constexpr DWORD KeptForGood = OF_Marked;
constexpr DWORD TransientFlag = OF_Transient;
} // namespace

// Gives the audio 50 x 0.007 = 0.35 seconds of game time and sleeps as long in real time. Audio is
// used unchecked, so the caller must have tested it.
void UGameEngine::LetSoundsSettle(ALevelInfo* Info)
{
    // 50 updates of 7 ms.
    for (INT i = 0; i < 50; i++)
    {
        Audio->TickUpdate(0.007f, Info);
        Audio->Update(nullptr);
        appSleep(0.007f);
    }
}

// Only records the request on the viewport; UGameEngine::Tick serves it later through
// ClientTravel. A second call before then replaces the first, and an empty address leaves nothing
// to serve.
void UGameEngine::SetClientTravel(UPlayer* Player, const char* NextURL, UBOOL bItems, ETravelType TravelType)
{
    UViewport* Viewport = CastChecked<UViewport>(Player);
    // Compares addresses, not text: when the caller passes the pending string's own buffer,
    // assigning it to itself is skipped.
    if (NextURL != *Viewport->PendingTravelURL)
        Viewport->PendingTravelURL = NextURL;
    Viewport->PendingTravelType = TravelType;
    Viewport->bPendingTravelItems = bItems;
}

// Writes one block per actor: a Class/Name line, then the travel properties between braces. A null
// actor or one without bTravel writes nothing, so callers need not check.
void ExportTravel(FOutputDevice& Out, AActor* Actor)
{
    if (!Actor || !Actor->bTravel)
        return;
    UClass* Class = Actor->GetClass();
    Out.Logf("Class=%s Name=%s\r\n{\r\n", Class->GetPathName(), Actor->GetName());
    // Every value whole: the room every property's text may take.
    FMemStackMark Mark(GMem);
    // One buffer serves all properties, each export overwriting the last; it stays valid until
    // Mark.Pop() below.
    char* Value = New<char>(GMem, PROPERTY_TEXT_SIZE);
    for (TFieldIterator<UProperty> It(Class); It; ++It)
    {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & PF_Travel))
            continue;
        for (INT Index = 0; Index < Property->ArrayDim; Index++)
        {
            if (!Property->ExportText(Index, Value, (BYTE*)Actor, (BYTE*)Class->GetDefaultObject(), 0))
                continue;
            // A single value is written as Name=, an array of two as Name[0]= and Name[1]=.
            FString Line = Property->GetName();
            if (Property->ArrayDim != 1)
                Line += FString::Printf("[%i]", Index);
            Line += "=";
            UObjectProperty* ObjectProperty = Cast<UObjectProperty>(Property);
            if (ObjectProperty && ObjectProperty->PropertyClass &&
                ObjectProperty->PropertyClass->IsChildOf(AActor::StaticClass()))
            {
                UObject* Referenced = *(UObject**)((BYTE*)Actor + Property->Offset + Index * Property->ElementSize);
                Line += Referenced ? Referenced->GetName() : "None";
                Line += "\r\n";
            }
            Line += Value;
            Line += "\r\n";
            Out.Log(*Line);
        }
    }
    Mark.Pop();
    Out.Log("}\r\n");
}

// Runs just before Browse in both in-place travels. The first call only marks objects; later ones
// take the old level down, make the entry level current and collect the rest.
void UGameEngine::CleanupBeforeTravel()
{
    // The menus go first.
    if (Client && Client->InteractionMaster)
    {
        UInteractionMaster* Master = Client->InteractionMaster;
        if (UInteraction* Menus = Master->MenuInteraction)
        {
            // ProcessEvent reads the arguments as raw memory, so this struct must match the script
            // function's parameters.
            struct
            {
                UInteraction* RemoveMe;
            } Parms{Menus};
            // The master lets go of the menus before they are deleted; afterwards its pointer is
            // cleared so that the next clean-up does not delete them twice.
            Master->ProcessEvent(Master->FindFunctionChecked(FName("RemoveInteraction")), &Parms);
            Menus->UnloadMenus();
            delete Menus;
        }
        Master->MenuInteraction = nullptr;
    }
    Flush(0);

    if (GFirstTravelCleanup)
    {
        for (UObject* Object : GObjObjects)
            if (Object)
                Object->SetFlags(KeptForGood);
        GFirstTravelCleanup = 0;
        return;
    }

    ALevelInfo* Info = GLevel ? GLevel->GetLevelInfo() : nullptr;
    if (UAudioSubsystem* Sound = Audio ? Audio : DedicatedAudio)
    {
        // DedicatedAudio may be the one in use here, and LetSoundsSettle works on Audio alone.
        if (Audio)
            LetSoundsSettle(Info);
        Sound->StopAllSounds();
        Sound->SetBankInfo(1);
        Sound->CleanUp();
    }

    // Must come before the OF_EliminateReferences pass below, which picks every object that lacks
    // the kept mark.
    for (UObject* Object : GObjObjects)
        if (Object && (Object->GetFlags() & TransientFlag))
            Object->SetFlags(KeptForGood);
    NotifyBeforeLevelChange();
    for (UObject* Object : GObjObjects)
        if (Object && !(Object->GetFlags() & KeptForGood))
            Object->SetFlags(OF_EliminateReferences);
    for (UObject* Object : GObjObjects)
        if (UKvServerInfo* Server = Cast<UKvServerInfo>(Object))
            Server->Values[ARRAY_COUNT(Server->Values) - 1] = 0;
    for (UObject* Object : GObjObjects)
        if (APlayerController* Controller = Cast<APlayerController>(Object))
            Controller->Player = nullptr;

    // The entry level is spared here and below because it becomes the current level.
    if (GLevel && GLevel != GEntry)
        ResetLoaders(GLevel->GetOuter(), 1, 0);
    if (GLevel && Info && Info->VoiceChatManager)
        GLevel->DestroyActor(Info->VoiceChatManager, 0);
    if (GLevel && GLevel != GEntry)
    {
        GLevel->CleanupDestroyed(1);
        if (GLevel->Hash)
            for (UObject* Object : GObjObjects)
            {
                AActor* Actor = Cast<AActor>(Object);
                if (Actor && Actor->bCollideActors)
                    GLevel->Hash->RemoveActor(Actor);
            }
    }
    // The steps above reach the old level through GLevel, so the switch waits until they are done.
    GLevel = GEntry;

    if (Client && GEntry)
    {
        const FURL Entry("Entry");
        // Each viewport gets a player in the entry level; a failure here is fatal.
        for (UViewport* Viewport : Client->Viewports)
        {
            FString Error;
            if (!GEntry->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, Entry, Error))
                appErrorf("%s", *Error);
        }
    }
    CollectGarbage(KeptForGood);
}
