// The game engine's frame: the subsystems and levels tick, one pending
// travel is served (in place, or by restarting the program), the client
// repaints or a loading frame is shown, and a pending save or load runs.
#include "engine/XnGame.h"

#include "core/FBufferArchive.h"
#include "core/FConfigCache.h"
#include "core/FOutputDevice.h"
#include "core/XnCache.h"
#include "core/XnNativeNames.h"
#include "core/XnPSX2.h"
#include "engine/UKvGameOptions.h"
#include "engine/XnClient.h"
#include "engine/XnGameHooks.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/framework/MNU_HourGlass.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FSolidColorTexture.h"
#include "render/XnSceneHooks.h"
#include "script/XnLinker.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnBulletTracer.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

INT g_bNeedToRequestedTravel = 0;
UBOOL bSetDeltaNextTime = 0;
UBOOL bPendingLevelFirstFrame = 1;
UProxyBitmapMaterial* WhiteTexture = nullptr;
UFinalBlend* FinalBlend = nullptr;

namespace
{
// The loading frame's grey: the last picture at half brightness.
constexpr BYTE LoadingGrey = 128;
// The blending mode that modulates the frame buffer.
constexpr BYTE BlendModulate = 8;
// The render flag a load of a saved game keeps.

FLOAT ClampRate(FLOAT Rate)
{
    return Rate < 1.0f ? 1.0f : Rate > 100.0f ? 100.0f : Rate;
}

// The travel text of a pawn and its travelling actors.
FString PawnTravelText(APawn* Pawn)
{
    FStringOutputDevice Text;
    if (Pawn)
    {
        ExportTravel(Text, Pawn);
        for (AActor* Actor : Pawn->TravellingActors)
            ExportTravel(Text, Actor);
    }
    return Text;
}

FString ReplicationTravelText(APlayerReplicationInfo* Info)
{
    FStringOutputDevice Text;
    ExportTravel(Text, Info);
    return Text;
}

// Whether the restart block read back whole: the address, then the options
// (into Options, null to check only).
UBOOL ReadTravelPayload(const TArray<BYTE>& Bytes, FURL& URL, UKvGameOptions* Options)
{
    FBufferReader Reader(Bytes);
    SerializeTravelPayload(Reader, URL, Options);
    return Bytes.Num() && !Reader.ErrorFlag;
}

// The white material and the blend of the loading frame, made when the
// last collection took them.
void BuildLoadingMaterials()
{
    static FSolidColorTexture White(FColor(255, 255, 255, 255));
    if (!WhiteTexture)
    {
        WhiteTexture = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        WhiteTexture->SetTextureInterface(&White);
        WhiteTexture->bRunTime = 1;
        KeepUntilCollected((UObject**)&WhiteTexture);
    }
    if (!FinalBlend)
    {
        FinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        FinalBlend->FrameBufferBlending = BlendModulate;
        FinalBlend->Material = WhiteTexture;
        FinalBlend->bZWrite = 0;
        FinalBlend->bZTest = 0;
        KeepUntilCollected((UObject**)&FinalBlend);
    }
}

// Shows a frame while the player waits for the game: the first of a
// loading period greys the last picture.
void DrawLoadingFrame(UViewport* Viewport)
{
    if (!Viewport || !Viewport->Lock())
        return;
    GUsingZolvaTexturesInShadowBuffer = 0;
    if (bPendingLevelFirstFrame)
    {
        bPendingLevelFirstFrame = 0;
        BuildLoadingMaterials();
        FCanvasUtil(Viewport, Viewport->RI)
            .DrawTile(0.0f, 0.0f, (FLOAT)Viewport->SizeX, (FLOAT)Viewport->SizeY, 0.0f, 0.0f, 8.0f, 8.0f, 1.0f,
                      FinalBlend, FColor(LoadingGrey, LoadingGrey, LoadingGrey, 255));
        StartTickedHourGlass();
    }
    if (UCanvas* Canvas = Viewport->Canvas)
    {
        Canvas->Font = Canvas->DefaultFont;
        Canvas->OriginX = 0.0f;
        Canvas->OriginY = 0.0f;
        Canvas->ClipX = 640.0f;
        Canvas->ClipY = 480.0f;
    }
    TickHourGlass();
    Viewport->Unlock();
    Viewport->Present();
}

UBOOL IsWaitingForGame(UViewport* Viewport)
{
    APlayerController* Actor = Viewport ? Viewport->Actor : nullptr;
    FStateFrame* Frame = Actor ? Actor->GetStateFrame() : nullptr;
    return Frame && Frame->StateNode && Frame->StateNode->GetFName() == NativeNameWaitForGameRepInfo;
}

// The first client travel after a soft restart goes where the last run
// asked: the restart block's address replaces URL and its options become
// the game's. A block that does not read back whole holds no address: the
// request stands, and the options stay as they are.
void TakeRestartAddress(FURL& URL)
{
    TArray<BYTE> Block;
    LoadRestartInfo(&Block);
    FURL Stored;
    UKvGameOptions* Scratch = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    if (ReadTravelPayload(Block, Stored, Scratch))
    {
        ReadTravelPayload(Block, Stored, GGameOptions);
        URL = Stored;
    }
    else
        GLog->Logf("The restart block holds no travel address: going to %s", *URL.String());
}

// Whether a travel restarts the program: every travel after the first of
// the run does while the global snapshot is on.
UBOOL TravelsByRestart()
{
    return GLoadGVs && g_bNeedToRequestedTravel;
}

// The frame's counters: no save or load of this frame runs yet.
void CountFrame(UBOOL bStandalone)
{
    g_temp_load = 0;
    g_temp_save = 0;
    GTicks++;
    if (!bStandalone)
        GBulletTracerFixedColours = 0;
}
} // namespace

void UGameEngine::Tick(FLOAT DeltaSeconds)
{
    const FLOAT D = TakeFrameDelta(DeltaSeconds);
    if (GGameHooks.TickStart)
        GGameHooks.TickStart();
    if (Client && !Client->Viewports.Num())
    {
        appRequestExit(0);
        return;
    }
    ALevelInfo* Info = GLevel ? GLevel->GetLevelInfo() : nullptr;
    UpdateAudioAndObjects(D, Info);
    UViewport* First = FirstViewportOf(Client);
    TickLevels(D, Info, First);
    TickInteractions(D);

    // One travel request served ends the frame; a server travel counting
    // down holds a client travel back.
    const UBOOL bStandalone = !Info || Info->NetMode == 0;
    if (Info && Info->NextTravelURL.Len() && !bDelaySaveLoad)
    {
        Info->SwitchCountdown -= D;
        const UBOOL bCountingDown = Info->SwitchCountdown > 0.0f;
        if (!bCountingDown)
        {
            ServerTravel(Info, bStandalone);
            return;
        }
    }
    else if (First && First->PendingTravelURL.Len() && !bDelaySaveLoad)
    {
        ClientTravel(First, bStandalone);
        return;
    }

    TickClient(First);
    CountFrame(bStandalone);
    ServeSaveOrLoad(Info);
    bDelaySaveLoad = 0;
}

FLOAT UGameEngine::TakeFrameDelta(FLOAT DeltaSeconds)
{
    FLOAT D = DeltaSeconds;
    g_frameTick = 0;
    if (bSetDeltaNextTime)
    {
        D = 0.0f;
        bSetDeltaNextTime = 0;
    }
    if (bPendingLoad)
        bSetDeltaNextTime = 1;
    LastDeltaSeconds = D;
    EngineTime += D;
    return D;
}

void UGameEngine::UpdateAudioAndObjects(FLOAT D, ALevelInfo* Info)
{
    if (Audio)
        Audio->TickUpdate(D, Info);
    UObject::StaticTick();
    GCache.Tick();
}

void UGameEngine::TickLevels(FLOAT D, ALevelInfo* Info, UViewport* First)
{
    if (GLevel)
    {
        if (Client && Info)
        {
            Info->bLowFrameRate = D > 1.0f / ClampRate(Client->MinDesiredFrameRate);
            Info->bVeryLowFrameRate = D > 1.0f / ClampRate(Client->MinDesiredFrameRate - 5.0f);
        }
        GLevel->Tick(LEVELTICK_All, D);
    }
    if (GEntry && GEntry != GLevel)
        GEntry->Tick(LEVELTICK_All, D);
    // The viewer's own level, once: neither the current level nor the entry
    // level again.
    ULevel* Viewed = First && First->Actor ? First->Actor->XLevel : nullptr;
    if (Viewed && Viewed != GLevel && Viewed != GEntry)
        Viewed->Tick(LEVELTICK_All, D);
}

void UGameEngine::TickInteractions(FLOAT D)
{
    UInteractionMaster* Master = Client && Client->InteractionMaster ? Client->InteractionMaster
                                 : DedicatedClient                    ? DedicatedClient->InteractionMaster
                                                                      : nullptr;
    if (Master)
        Master->MasterProcessTick(D);
}

void UGameEngine::ServerTravel(ALevelInfo* Info, UBOOL bStandalone)
{
    TMap<FString, FString> Items;
    if (bStandalone)
    {
        if (Info->NextTravelURL == "?RESTART")
            Items = GLevel->TravelInfo;
        else if (Info->bTravelItems)
        {
            Items = GLevel->TravelInfo;
            for (INT i = 0; i < GLevel->Actors.Num(); i++)
            {
                APlayerController* Controller = Cast<APlayerController>(GLevel->Actors(i));
                if (!Controller || !Controller->Player || !Controller->Pawn || !Controller->PlayerReplicationInfo)
                    continue;
                Items.Set(Controller->PlayerReplicationInfo->PlayerName, PawnTravelText(Controller->Pawn));
                if (UViewport* Viewport = Cast<UViewport>(Controller->Player))
                    Viewport->PendingTravelURL = "";
            }
        }
    }
    else if (Info->bTravelItems)
    {
        Items = GLevel->TravelInfo;
        for (INT i = 0; i < GLevel->Actors.Num(); i++)
        {
            APlayerController* Controller = Cast<APlayerController>(GLevel->Actors(i));
            if (Controller && Controller->Player && Controller->PlayerReplicationInfo)
                Items.Set(Controller->PlayerReplicationInfo->PlayerName,
                          ReplicationTravelText(Controller->PlayerReplicationInfo));
        }
    }
    ServerTravelURL = *Info->NextTravelURL;
    if (TravelsByRestart())
    {
        FURL URL(*ServerTravelURL);
        RequestTravel(URL, &Items);
        return;
    }
    // Travel in place.
    g_bNeedToRequestedTravel++;
    CleanupBeforeTravel();
    FString Error;
    Browse(FURL(&CurrentURL, *ServerTravelURL, TRAVEL_Relative), &Items, Error);
    if (GLevel && GLevel->GetLevelInfo())
        GLevel->GetLevelInfo()->NextTravelURL = "";
    ServerTravelURL = "";
}

void UGameEngine::ClientTravel(UViewport* First, UBOOL bStandalone)
{
    TMap<FString, FString> Items;
    APlayerController* Actor = First->Actor;
    APlayerReplicationInfo* Replication = Actor ? Actor->PlayerReplicationInfo : nullptr;
    if (bStandalone && First->PendingTravelURL == "?RESTART")
    {
        if (GLevel)
            Items = GLevel->TravelInfo;
    }
    else if (First->bPendingTravelItems && Replication)
        Items.Set(Replication->PlayerName,
                  bStandalone ? PawnTravelText(Actor->Pawn) : ReplicationTravelText(Replication));
    FURL URL(&CurrentURL, *First->PendingTravelURL, (ETravelType)First->PendingTravelType);
    if (TravelsByRestart())
    {
        RequestTravel(URL, &Items);
        return;
    }
    // Travel in place.
    const FString Requested = First->PendingTravelURL;
    if (GWantLoadItems)
    {
        TakeRestartAddress(URL);
        Items.Empty();
    }
    g_bNeedToRequestedTravel++;
    CleanupBeforeTravel();
    FString Error;
    Browse(URL, &Items, Error);
    if (First->PendingTravelURL == Requested)
        First->PendingTravelURL = "";
}

void UGameEngine::TickClient(UViewport* First)
{
    if (!Client)
        return;
    if (IsWaitingForGame(First))
        DrawLoadingFrame(First);
    else
    {
        StopTickedHourGlass();
        bPendingLevelFirstFrame = 1;
        Client->Tick();
    }
}

void UGameEngine::ServeSaveOrLoad(ALevelInfo* Info)
{
    if (!bPendingSave && !bPendingLoad)
        return;
    // A request seen with the delay set waits one frame.
    if (bDelaySaveLoad)
    {
        bDelaySaveLoad = 0;
        return;
    }
    FString Path;
    GConfig->GetString("Engine.User", "SaveGamePath", Path);
    const FString File = Path + "/" + SaveGameName;
    if (bPendingSave)
    {
        g_temp_save = 1;
        bPendingSave = 0;
        SaveGame(*File);
        if (GGameHooks.GameSaved)
            GGameHooks.GameSaved();
    }
    else
    {
        const BYTE Kept = Info ? (BYTE)(Info->RenderFlags & ALevelInfo::RENDERFLAG_InPlay) : 0;
        bPendingLoad = 0;
        g_temp_load = 1;
        UObject::GForbidLinkFlag = 1;
        LoadGame(*File);
        if (ALevelInfo* Now = GLevel ? GLevel->GetLevelInfo() : nullptr)
            Now->RenderFlags = (BYTE)((Now->RenderFlags & ~ALevelInfo::RENDERFLAG_InPlay) | Kept);
        if (GGameHooks.GameLoaded)
            GGameHooks.GameLoaded();
    }
}
