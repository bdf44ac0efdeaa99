// UGameEngine::Draw: one viewport's frame, in the frame's order: the camera,
// the previous frame presented, the lock, the flash-bang and the floor tag,
// the vision state, the scene (through a vision proxy), the full-screen
// effects, the HUD and menu post-render, the fade, the movie, the overlays,
// the unlock, and the device's precache passes. A finished frame is
// presented at the start of the next call, so the frame is built while the
// last one is drawn.
#include "engine/XnGameDraw.h"

#include <algorithm>

#include "console/Gs.h"
#include "console/KeptState.h"
#include "console/Kernel.h"
#include "core/FOutputDevice.h"
#include "core/XnLazyArray.h"
#include "engine/XnGame.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "engine/XnVisionProxies.h"
#include "engine/KvTimers.h"
#include "engine/XnGameplaySettings.h"
#include "materials/XnCanvas.h"
#include "physics/XnPawn.h"
#include "platform/MovieHooks.h"
#include "render/PSX2RenderDraw.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

FDrawDeviceCalls GDrawDeviceCalls = {PSX2Render_HandleFullScreenEffects, PSX2Render_FlashBangExploded,
                                     PSX2Render_DoFade, PSX2Render_SetScopeBlurMask, PSX2Render_SetScopeBlurAdd};
UBOOL GIsRenderingMenus = 0;

namespace
{
// The draw's state from call to call. It outlives a level change (a soft
// restart keeps it): the first client frame, the pause before this frame,
// the fade's frame count and whether one was drawn, the first movie's
// fade-in, the first frame that reached the end.
XN_KEPT INT bOneFrame = 0;
XN_KEPT INT bWasPaused = 0;
XN_KEPT BYTE bFrame = 0;
XN_KEPT INT bWasFading = 0;
XN_KEPT INT pass = 128;
XN_KEPT INT bFirstFrame = 1;

// Heat vision lifts the motion blur to at least this.
constexpr BYTE HeatVisionMotionBlur = 96;
// The text-only frame: its grey, its lines' place and opacity.
constexpr BYTE TextFrameGrey = 32;
// The effect flags the heat proxy takes from the interface when it was
// left stale: bEffectsActive, the vision modes, the scope overlay, bit 6.
constexpr BYTE ProxyEffectFlags = 0x02 | 0x04 | 0x08 | 0x20 | 0x40;

// Sends a script event with its parameters when the object's class has it.
void SendDrawEvent(UObject* Receiver, const char* Name, void* Parms)
{
    if (UFunction* Function = Receiver->FindFunction(FName(Name)))
        Receiver->ProcessEvent(Function, Parms);
}

void SendCanvasEvent(UObject* Receiver, const char* Name, UCanvas* Canvas)
{
    struct
    {
        UCanvas* Canvas;
    } Parms{Canvas};
    SendDrawEvent(Receiver, Name, &Parms);
}

// The camera from the controller's script: the view actor, the place and the
// rotation (the controller's own when the script leaves them).
AActor* CalcView(UViewport* Viewport, APlayerController* Controller)
{
    struct
    {
        AActor* ViewActor;
        FVector CameraLocation;
        FRotator CameraRotation;
    } Parms{Controller, Controller->Location, Controller->Rotation};
    SendDrawEvent(Controller, "PlayerCalcView", &Parms);
    Viewport->CameraLocation = Parms.CameraLocation;
    Viewport->CameraRotation = Parms.CameraRotation;
    Viewport->CameraFOV = Controller->FieldOfView;
    Viewport->CameraCosHalfFOV = appCos(Viewport->CameraFOV * 0.5f * 3.1415925f / 180.0f);
    return Parms.ViewActor;
}

void SetCanvasClipToViewport(UViewport* Viewport)
{
    if (UCanvas* Canvas = Viewport->Canvas)
    {
        Canvas->ClipX = (FLOAT)Viewport->SizeX;
        Canvas->ClipY = (FLOAT)Viewport->SizeY;
        Canvas->HalfClipX = Canvas->ClipX * 0.5f;
        Canvas->HalfClipY = Canvas->ClipY * 0.5f;
    }
}

// The vision modes of the viewport (bits 1 and 3 for the lower split-screen
// viewport, 0 and 2 for any other), the motion blur and the scope overlay
// into the render interface; the scope textures to the device.
void TakeVisionState(UViewport* Viewport, FRenderInterface* RI, ALevelInfo* Info)
{
    const UBOOL bLower = GPSX2ViewportType && GPSX2ViewportType(Viewport) == 2;
    RI->bNightVision = bLower ? Info->bNightVisionPlayer1 : Info->bNightVisionPlayer0;
    RI->bHeatVision = bLower ? Info->bHeatVisionPlayer1 : Info->bHeatVisionPlayer0;
    RI->MotionBlurIntensity = (BYTE)Info->MotionBlurIntensity;
    RI->bScopeOverlay = Info->bScopeVision;
    PSX2Render_StoreScopeBlur(Viewport->RenderDevice, Info->ScopeBlurMask, Info->ScopeBlurAdd);
    GDrawDeviceCalls.SetScopeBlurMask(Info->ScopeBlurMask);
    GDrawDeviceCalls.SetScopeBlurAdd(Info->ScopeBlurAdd);
}

// Motion blur is off in a paused frame, in the first frame after a pause
// and in a frame the level asks to skip.
void TakePauseState(FRenderInterface* RI, ULevel* Level, ALevelInfo* Info)
{
    if (Level->IsPaused() || Info->bSkipMotionBlurOnce)
    {
        bWasPaused = 1;
        RI->MotionBlurIntensity = 0;
    }
    else if (bWasPaused)
    {
        bWasPaused = 0;
        RI->MotionBlurIntensity = 0;
    }
    Info->bSkipMotionBlurOnce = 0;
}

UBOOL AnyEffectActive(const UViewport* Viewport, const FRenderInterface* RI, ULevel* Level, const ALevelInfo* Info)
{
    if (Viewport->bPrecachePass)
        return 0;
    return RI->MotionBlurIntensity || RI->bNightVision || RI->bHeatVision || Info->EffectAmount != 0.0f ||
           (Level->DynamicActors.Num() > 0 && Level->bDynamicActorPass);
}

// The scene through the heat proxy, after the night proxy's clear and push,
// or straight through the interface.
void RenderScene(UViewport* Viewport, APlayerController* Controller, ULevel* Level, FCameraSceneNode& SceneNode)
{
    FRenderInterface* RI = Viewport->RI;
    if (RI->bHeatVision && Viewport->HeatVisionProxy)
    {
        FHeatVisionRIProxy& Heat = *Viewport->HeatVisionProxy;
        if (Viewport->bHeatProxyStale)
        {
            Viewport->bHeatProxyStale = 0;
            Heat.SetEffectFlags((BYTE)((Heat.GetEffectFlags() & ~ProxyEffectFlags) |
                                       (RI->GetEffectFlags() & ProxyEffectFlags)));
            Heat.HeatIntensity = RI->HeatIntensity;
            Heat.MotionBlurIntensity = RI->MotionBlurIntensity;
        }
        Heat.Open(Viewport, FHeatVisionView{RI, &Controller->ShowFlags, Controller->FieldOfView}, Level,
                  Viewport->CameraRotation);
        SceneNode.Render(&Heat);
        return;
    }
    Viewport->bHeatProxyStale = 1;
    if (RI->bNightVision && Viewport->NightVisionProxy)
    {
        FNightVisionRIProxy& Night = *Viewport->NightVisionProxy;
        Night.RenderInterface = RI;
        Night.Viewport = Viewport;
        Night.CopyEffectState(*RI);
        RI->Clear(1, FColor(0, 0, 0, 0), 0, 0.0f, 0, 0);
        RI->PushState();
    }
    SceneNode.Render(RI);
}

// The level's marked actors, drawn again over the scene.
void RenderMarkedActors(ULevel* Level, FCameraSceneNode& SceneNode, FRenderInterface* RI)
{
    for (INT i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || !Actor->bMarked)
            continue;
        Actor->bHidden = 0;
        FDynamicActor(Actor).Render(&SceneNode, nullptr, RI);
        Actor->bHidden = 1;
    }
}

// The full-screen effects go to the device with the flash's strength: its
// level of 10 is 255.
void HandOverEffects(UViewport* Viewport, FCameraSceneNode& SceneNode, APawn* Pawn, UBOOL bEffectsActive,
                     INT FlashStarted)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_FullScreenEffects]);
    if (!bEffectsActive && !(FlashStarted && GUsingZolvaTexturesInShadowBuffer))
        return;
    if (UCanvas* Canvas = Viewport->Canvas)
    {
        Canvas->SizeX = Viewport->SizeX;
        Canvas->SizeY = Viewport->SizeY;
    }
    SetCanvasClipToViewport(Viewport);
    if (Pawn && Pawn->FlashLevel > 0.0f)
    {
        const BYTE Strength = (BYTE)(DWORD)(Pawn->FlashLevel / 10.0f * 255.0f);
        if (Strength)
            GDrawDeviceCalls.HandleFullScreenEffects(&SceneNode, FlashStarted, Strength);
        else if (bEffectsActive)
            GDrawDeviceCalls.HandleFullScreenEffects(&SceneNode, 0, 0);
        return;
    }
    GDrawDeviceCalls.HandleFullScreenEffects(&SceneNode, 0, 0);
}

// The HUD's and the interactions' drawing over the scene.
void PostRenderLocal(UViewport* Viewport, ULevel* Level, AHUD* HUD, FCameraSceneNode& SceneNode,
                     UBOOL bAllowPostRender)
{
    FRenderInterface* RI = Viewport->RI;
    if (bAllowPostRender && HUD)
    {
        if (HUD->FlickerAlpha < 255)
            RI->SetAlphaModulateMode(1, (BYTE)(DWORD)(HUD->FlickerAlpha + (255 - HUD->FlickerAlpha) * appFrand()));
        else
            RI->SetAlphaModulateMode(0, 0);
    }
    RI->PushState();
    RI->SetOutputMask(1, 1, 1, 1);
    if (Level->bPostRenderInteractions && Viewport->InteractionMaster && bAllowPostRender)
        Viewport->InteractionMaster->MasterProcessLocalPostRender(Viewport->Canvas);
    if (bAllowPostRender && HUD)
        HUD->DrawRadar(&SceneNode, Viewport);
    {
        FKvTimerScope Timer(stKvProfStats[KVPROF_HUDDraw]);
        GUglyHackFlags |= 1;
        if (bAllowPostRender && HUD)
        {
            RI->SetTransform(TT_WorldToCamera, SceneNode.WorldToCamera);
            RI->SetTransform(TT_CameraToScreen, SceneNode.CameraToScreen);
            SendCanvasEvent(HUD, "PostRender", Viewport->Canvas);
        }
        GUglyHackFlags &= ~1;
    }
    RI->PopState();
}

// The canvas's colour fade; its clock starts on the fade's third frame.
void DrawFade(UViewport* Viewport, FLOAT DeltaSeconds, UBOOL bAllowPostRender)
{
    UCanvas* Canvas = Viewport->Canvas;
    if (!Canvas || Viewport->bPrecachePass || GUsingZolvaTexturesInShadowBuffer || !Canvas->bFading ||
        !bAllowPostRender)
    {
        if (bWasFading)
        {
            bFrame = 0;
            bWasFading = 0;
        }
        return;
    }
    // A fade of no length is past its end at once.
    FLOAT F = Canvas->FadeDuration > 0.0f ? Canvas->FadeTime / Canvas->FadeDuration : 2.0f;
    if (F > 1.0f)
    {
        if (Canvas->bFadeEnds)
        {
            bFrame = 0;
            Canvas->bFading = 0;
            Canvas->FadeTime = 0.0f;
            return;
        }
        F = 1.0f;
    }
    bWasFading = 1;
    const FColor& A = Canvas->FadeStartColor;
    const FColor& B = Canvas->FadeEndColor;
    const auto Mix = [F](BYTE X, BYTE Y) { return (BYTE)(INT)((FLOAT)X * (1.0f - F) + (FLOAT)Y * F); };
    GDrawDeviceCalls.DoFade(FColor(Mix(A.R, B.R), Mix(A.G, B.G), Mix(A.B, B.B), Mix(A.A, B.A)));
    bFrame++;
    if (bFrame >= 3)
        Canvas->FadeTime += DeltaSeconds;
}

void EndMovie()
{
    FlushCache(0);
    sceGsSyncPath(0, 0);
    GMovieHooks.ReleaseMpeg();
}

// The full-screen movie: the next picture (restarted or ended at the end of
// its stream), drawn by the device; only the program's first movie fades
// in.
void DrawMovie(UViewport* Viewport)
{
    FMoviePlayerView Movie;
    if (!GMovieHooks.Current || !GMovieHooks.Current(Movie))
        return;
    if (!*Movie.Playing)
        EndMovie();
    else if (!GMovieHooks.PlayMpeg(true))
    {
        if (*Movie.Repeat)
            GMovieHooks.RestartMpeg();
        else
            EndMovie();
    }
    if (!GMovieHooks.Current(Movie))
        return;
    *Movie.Fade = pass;
    if (pass > 0)
        pass--;
    if (Viewport->RenderDevice)
        Viewport->RenderDevice->DisplayVideo(Viewport->Canvas, nullptr, 1);
}

// The HUD flickers back to full alpha over the recovery time.
void RecoverFlicker(AHUD* HUD, FLOAT DeltaSeconds)
{
    const FLOAT Recovery = GGameplaySettings ? GGameplaySettings->m_fHUDFlickerRecoveryTime : 0.0f;
    const FLOAT Alpha = Recovery > 0.0f ? HUD->FlickerAlpha + 255.0f * DeltaSeconds / Recovery : 255.0f;
    HUD->FlickerAlpha = (BYTE)(INT)std::min(255.0f, Alpha);
}

// Steps 8 to 37 of a client frame: everything between the lock and the
// unlock. False when the lock failed (nothing drawn).
UBOOL DrawClientFrame(UGameEngine* Engine, UViewport* Viewport, APlayerController* Controller, AActor* ViewActor,
                      UBOOL Blit, BYTE* HitData, INT* HitSize, UBOOL bAllowPostRender)
{
    if (!Viewport->Lock(HitData, HitSize))
        return 0;
    FRenderInterface* RI = Viewport->RI;
    ULevel* Level = Engine->GLevel;
    ALevelInfo* Info = Level->GetLevelInfo();
    const FLOAT Delta = Engine->LastDeltaSeconds;
    RI->SetOutputMask(1, 1, 1, 0);
    FCameraSceneNode SceneNode(Viewport, ViewActor, Viewport->CameraLocation, Viewport->CameraRotation,
                               Viewport->CameraFOV);

    const INT FlashStarted = StartDrawFlashBang(Engine, Viewport, SceneNode) != nullptr;
    UpdateDrawFloorTag(Viewport, SceneNode);
    TakeVisionState(Viewport, RI, Info);
    TakePauseState(RI, Level, Info);

    const UBOOL bEffectsActive = AnyEffectActive(Viewport, RI, Level, Info);
    RI->bEffectsActive = bEffectsActive ? 1 : 0;
    if (RI->bHeatVision)
        RI->MotionBlurIntensity = std::max(RI->MotionBlurIntensity, HeatVisionMotionBlur);
    if (bEffectsActive)
        RI->PushState();
    URenderDevice* Device = Viewport->RenderDevice;
    if ((bEffectsActive || FlashStarted) && bOneFrame)
    {
        if (Device)
            Device->ChangeDrawingSurface(1, 1);
        SetCanvasClipToViewport(Viewport);
    }
    else
    {
        if (Device)
            Device->ChangeDrawingSurface(2, 0);
        bOneFrame = 1;
    }
    EndDrawFlashBang(Engine, Controller);

    if (Engine->Audio)
        Engine->Audio->Update(&SceneNode);
    Viewport->bPrecachePass = 0;
    Level->bRenderedThisFrame = 1;
    Level->bPostRenderInteractions = 1;

    RenderScene(Viewport, Controller, Level, SceneNode);
    RI->SetTransform(TT_WorldToCamera, SceneNode.WorldToCamera);
    RI->SetTransform(TT_CameraToScreen, SceneNode.CameraToScreen);
    if (Viewport->bDrawMarkedActors)
        RenderMarkedActors(Level, SceneNode, RI);
    if (FlashStarted)
    {
        GDrawDeviceCalls.FlashBangExploded(5.0f, false);
        if (!bEffectsActive && Device)
            Device->ChangeDrawingSurface(2, 0);
    }
    Engine->PostRenderFullScreenEffects(&SceneNode, Viewport);
    HandOverEffects(Viewport, SceneNode, Controller->Pawn, bEffectsActive, FlashStarted);
    if (bEffectsActive)
        RI->PopState();

    AHUD* HUD = Controller->PlayerHUD;
    PostRenderLocal(Viewport, Level, HUD, SceneNode, bAllowPostRender);
    DrawFade(Viewport, Delta, bAllowPostRender);
    DrawMovie(Viewport);
    RI->SetOutputMask(1, 1, 1, 0);
    RI->SetAlphaModulateMode(0, 255);
    if (HUD)
        RecoverFlicker(HUD, Delta);
    if (bAllowPostRender && HUD)
    {
        RI->PushState();
        SendCanvasEvent(HUD, "PostFadeRender", Viewport->Canvas);
        RI->PopState();
    }
    GIsRenderingMenus = 1;
    if (Level->bPostRenderInteractions && Viewport->InteractionMaster)
        Viewport->InteractionMaster->MasterProcessGlobalPostRender(Viewport->Canvas);
    GIsRenderingMenus = 0;
    DrawFrameOverlays(Engine, Viewport);
    if (Viewport->BlankFrames)
    {
        Viewport->BlankFrames--;
        RI->Clear(1, FColor(0, 0, 0, 255), 1, 1.0f, 1, 0);
    }
    Viewport->Unlock();
    if (!(FlashStarted && GUsingZolvaTexturesInShadowBuffer))
        Engine->PendingPresent = Blit ? 1 : 0;
    return 1;
}

// The device's precache passes: the scene rendered once in each precache
// mode into a frame that is then blacked out.
void RunPrecachePasses(UViewport* Viewport, APlayerController* Controller, AActor* ViewActor, BYTE* HitData,
                       INT* HitSize)
{
    const ALevelInfo* Info = Controller->Level;
    if ((Info && Info->bNoPrecachePass) || !Viewport->Lock(HitData, HitSize))
        return;
    Viewport->bPrecachePass = 1;
    FRenderInterface* RI = Viewport->RI;
    FCameraSceneNode SceneNode(Viewport, ViewActor, Viewport->CameraLocation, Viewport->CameraRotation,
                               Viewport->CameraFOV);
    RI->SetPrecacheMode((EPrecacheMode)0);
    SceneNode.Render(RI);
    RI->SetPrecacheMode((EPrecacheMode)1);
    SceneNode.Render(RI);
    Viewport->bPrecachePass = 0;
    RI->Clear(1, FColor(0, 0, 0, 255), 1, 1.0f, 1, 0);
    Viewport->Unlock();
}

// A frame without the game: the console history over grey and the menus,
// unlocked and presented at once.
void DrawTextOnlyFrame(UGameEngine* Engine, UViewport* Viewport, BYTE* HitData, INT* HitSize)
{
    if (!Viewport->Lock(HitData, HitSize))
        return;
    if (UCanvas* Canvas = Viewport->Canvas)
    {
        Canvas->SizeX = 640;
        Canvas->SizeY = 480;
    }
    // The overdraw view counts in the stencil's low four bits.
    const APlayerController* Controller = Viewport->Actor;
    const DWORD Stencil = Controller && Controller->RenderMode == 8 ? ~0xFu : ~0u;
    Viewport->RI->Clear(1, FColor(TextFrameGrey, TextFrameGrey, TextFrameGrey, 255), 1, 1.0f, 1, Stencil);
    DrawTextOnlyConsole(Engine, Viewport);
    GIsRenderingMenus = 1;
    if (Viewport->InteractionMaster)
        Viewport->InteractionMaster->MasterProcessPostRender(Viewport->Canvas);
    GIsRenderingMenus = 0;
    Viewport->Unlock();
    Viewport->Present();
}

// The end of every call that got there: the first restores the viewport,
// each later one clears the lowest of the canvas's three one-frame flags.
void EndFrame(UViewport* Viewport)
{
    if (bFirstFrame)
    {
        bFirstFrame = 0;
        Viewport->Restore();
        return;
    }
    UCanvas* Canvas = Viewport->Canvas;
    if (!Canvas)
        return;
    if (Canvas->bCampaignComplete)
        Canvas->bCampaignComplete = 0;
    else if (Canvas->bBriefingNext)
        Canvas->bBriefingNext = 0;
    else if (Canvas->bStateFlag2)
        Canvas->bStateFlag2 = 0;
}
} // namespace

void ResetDrawState()
{
    bOneFrame = 0;
    bWasPaused = 0;
    bFrame = 0;
    bWasFading = 0;
    pass = 128;
    bFirstFrame = 1;
    GIsRenderingMenus = 0;
    ResetDrawFlashState();
    ResetDrawOverlayState();
}

void UGameEngine::Draw(UViewport* Viewport, UBOOL Blit, BYTE* HitData, INT* HitSize)
{
    if (!GIsRunning || !Viewport)
        return;
    ALevelInfo* Info = GLevel ? GLevel->GetLevelInfo() : nullptr;
    const UBOOL bAllowPostRender = Info && Info->bAllowPostRender && !GUsingZolvaTexturesInShadowBuffer;
    if (!GIsClient)
    {
        DrawTextOnlyFrame(this, Viewport, HitData, HitSize);
        return;
    }
    APlayerController* Controller = Viewport->Actor;
    if (!Controller || !Info)
    {
        // Nobody to view the level through: the frame stays empty.
        if (PendingPresent)
        {
            Viewport->Present();
            PendingPresent = 0;
        }
        if (Viewport->Lock(HitData, HitSize))
        {
            Viewport->Unlock();
            PendingPresent = Blit ? 1 : 0;
        }
        if (Audio)
            Audio->Update(nullptr);
        return;
    }

    AActor* ViewActor = CalcView(Viewport, Controller);
    Viewport->InputDelayTime = std::max(0.0f, Viewport->InputDelayTime - LastDeltaSeconds);
    ALevelInfo* Activity = Controller->Level;
    const BYTE SavedActivity = Activity ? Activity->ActivityState : 0;
    const UBOOL bPrecacheWanted =
        PSX2Render_PrecacheRequested(Viewport->RenderDevice) && !Viewport->bNoPrecachePass;
    if (Activity && bPrecacheWanted)
        Activity->ActivityState = 4;
    if (PendingPresent)
    {
        Viewport->Present();
        PendingPresent = 0;
    }
    DrawClientFrame(this, Viewport, Controller, ViewActor, Blit, HitData, HitSize, bAllowPostRender);
    if (Activity)
        Activity->ActivityState = SavedActivity;
    if (bPrecacheWanted)
    {
        RunPrecachePasses(Viewport, Controller, ViewActor, HitData, HitSize);
        PSX2Render_ClearPrecacheRequest(Viewport->RenderDevice);
    }
    EndFrame(Viewport);
}
