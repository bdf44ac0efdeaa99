// UViewport: a player's output and input surface. It owns its canvas, its
// input object and (once its window is open) its render device, locks and
// presents frames, routes console commands and log lines, and reads input
// every frame. The console viewport supplies the window operations.
#pragma once

#include "core/XnVector.h"
#include "world/XnPlayer.h"

class UCanvas;
class UClient;
class UInput;
class UInteraction;
class UInteractionMaster;
class URenderDevice;
class FRenderInterface;
class FNightVisionRIProxy;
class FHeatVisionRIProxy;

// The type of a console viewport, which lives above the engine: 0 full
// screen, 1 the upper and 2 the lower half of a split screen. The client
// installs it; without it every viewport is a full-screen one.
extern INT (*GPSX2ViewportType)(UViewport* Viewport);

class UViewport : public UPlayer
{
    DECLARE_ABSTRACT_CLASS(UViewport, UPlayer, CLASS_Abstract | CLASS_Transient, Engine)
    DECLARE_WITHIN(UClient)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    UInteractionMaster* InteractionMaster;
    TArrayNoInit<UInteraction*> LocalInteractions;
    UCanvas* Canvas;
    UInput* Input;
    URenderDevice* RenderDevice;
    UObject* MiscRes;
    DOUBLE LastPresentTime;
    INT SizeX;
    INT SizeY;
    INT ScreenOffsetX;
    INT ScreenOffsetY;
    // The projection's horizontal and vertical scales (1.0; the camera's
    // letterbox sets the vertical one to the ratio while it draws).
    FLOAT ScaleX;
    FLOAT ScaleY;
    INT ColorBytes;
    INT FrameCount;
    // While above 0 the axis bindings are not applied; the draw counts it
    // down.
    FLOAT InputDelayTime;
    UBOOL bDragging;
    // 0x10000 while the viewing actor's render mode is 2 or 4. Bit 0 is the
    // two-pass flag (the level's BSP sections are drawn again after the
    // attached emitters); nothing sets it.
    DWORD RenderFlags;
    DOUBLE LockTime;
    UBOOL HitTesting;
    // The render interface of the current lock.
    FRenderInterface* RI;
    // The stencil bit the next child view takes (each takes one, then the
    // byte shifts left): 1 after every lock, or 16 in render mode 8 (the
    // overdraw display counts in the low four bits).
    BYTE NextStencilBit;
    // The camera of the last drawn frame (that "NV" traces from): its
    // place, rotation, field of view (degrees) and the cosine of half of it.
    FVector CameraLocation;
    FRotator CameraRotation;
    FLOAT CameraFOV;
    FLOAT CameraCosHalfFOV;
    FVector ZeroVectors[3];
    // The height ratio of the letterbox the camera draws the level in.
    FLOAT LetterboxRatio; // 1.66
    DWORD bShotPending : 1;
    // The vision-mode render proxies: made with the viewport, freed by
    // Destroy.
    FHeatVisionRIProxy* HeatVisionProxy;
    FNightVisionRIProxy* NightVisionProxy;
    // Which pad record drives the viewport.
    INT ControllerIndex;
    // Which local player the viewport shows; filled by the console
    // viewport, given to the player controller at login.
    INT LocalPlayerIndex;
    // Kept by the game engine's draw.
    UBOOL bPrecachePass;
    // Frames since the last map load, counted to 3 by the audio subsystem.
    BYTE AudioWarmUp;
    UBOOL bHeatProxyStale;
    INT FloorTag;
    INT BlankFrames;
    DWORD bDrawMarkedActors : 1;
    DWORD bNoConsole : 1;
    DWORD bNoPrecachePass : 1;
    // The pointer's last position, kept by the game engine.
    FLOAT MouseX;
    FLOAT MouseY;
    // Set by the level's restart of a mission.
    INT bLevelReset;
    // The viewing actor's view settings, kept while the viewport has none.
    FLOAT SavedViewZoom;
    FLOAT SavedFieldOfView;
    INT SavedShowFlags;
    INT SavedRenderMode;
    INT SavedViewMisc1;
    INT SavedViewMisc2;
    // The pending client travel the game engine's tick performs.
    FString PendingTravelURL;
    INT PendingTravelType;
    UBOOL bPendingTravelItems;
    // Debug views (non-zero = on): bounds, skeletons (pose evaluation then
    // gathers the bone positions), hidden meshes, skinned normals.
    INT bShowBounds;
    INT bShowSkeleton;
    INT bHideMeshes;
    INT bShowSkinnedNormals;
    // Non-zero: the camera draws the level letterboxed (LetterboxRatio).
    INT bLetterbox;
    // Set by the menus' on-screen keyboard while its page is the uncovered
    // top page.
    INT bVirtualKeyboard;

    // Joins the client's list; builds the canvas and the input object.
    UViewport();
    ~UViewport() override { ConditionalDestroy(); }

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    using UPlayer::Serialize;

    UClient* GetOuterUClient() const { return (UClient*)GetOuter(); }
    // Whether the viewing actor's render mode draws wireframe.
    UBOOL IsWire();

    // Input object, render device, "SHOT", the console's script, the player.
    // ("NV" waits for the level's line trace.)
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    void ReadInput(FLOAT DeltaSeconds) override;
    // Log lines go to the interaction master.
    void Serialize(const char* Text, EName Event) override;
    virtual void UpdateRealTimeSettings() {}
    // The pad's big motor at Strength (0..1), for a while with the duration.
    virtual void SetRumble(FLOAT /*Strength*/, FLOAT) {}
    virtual void SetRumbleDuration(FLOAT /*Strength*/, FLOAT, FLOAT /*Duration*/, INT) {}
    virtual void SetAnalogJoystickAsDigital(UBOOL /*bDigital*/) {}
    virtual void LockOnCurrentController() {}
    // Locks the render device for a frame; whether a render interface was
    // obtained.
    virtual UBOOL Lock(BYTE* HitData = nullptr, INT* HitSize = nullptr);
    virtual void Unlock();
    virtual void Present();
    // Answers the old dragging flag.
    virtual UBOOL SetDrag(UBOOL NewDrag);
    virtual UBOOL IsFullscreen() = 0;
    virtual UBOOL ResizeViewport(DWORD BlitFlags, INT NewX = -1, INT NewY = -1, INT NewColorBytes = -1) = 0;
    virtual void SetModeCursor() = 0;
    virtual void UpdateWindowFrame() = 0;
    // -1 leaves a size to the viewport.
    virtual void OpenWindow(DWORD ParentWindow, INT Temporary, INT NewX, INT NewY, INT OpenX, INT OpenY) = 0;
    virtual void CloseWindow() = 0;
    // Polls the input devices; Reset drops what they hold.
    virtual void UpdateInput(UBOOL Reset, FLOAT DeltaSeconds) = 0;
    virtual void* GetWindow() = 0;
    virtual void* GetServer() { return nullptr; }
    virtual void SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly = 0) = 0;
    virtual void Repaint(UBOOL Blit) = 0;
    virtual void TryRenderDevice(const char* /*ClassName*/, INT /*NewX*/, INT /*NewY*/, INT /*NewColorBytes*/,
                                 UBOOL /*Fullscreen*/)
    {
    }
    virtual void Hold(UBOOL ShouldHold) = 0;
    virtual void Minimize() = 0;
    virtual void Maximize() = 0;
    virtual void Restore() = 0;
    virtual UBOOL CheckCD() = 0;
    virtual void AcquireKeyboard() = 0;
    virtual void ReleaseKeyboard() = 0;
    virtual UBOOL KeyPressed(INT Key) = 0;
    // Binds an analog key of a controller scheme (nothing on this platform).
    virtual INT SetAnalogKey(const FString& Key, const FString& Value) = 0;
    virtual INT GetAnalogActionKey(INT Key) = 0;
    // The analog key bound to Command, 0 when none.
    virtual INT GetAnalogKey(const char* Command) = 0;
    virtual void SetTitle(const char* /*Title*/) {}
};
