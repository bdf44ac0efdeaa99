// The console's client and viewport. The client owns the viewports (one per
// local player, two in split screen), the pad input manager and the
// memory-card manager; every frame it repaints its viewports and advances
// the memory-card manager, and it answers the split-screen commands. The
// viewport is where pad input enters the engine; it drives its pad's big
// motor, makes the render device and keeps the gameplay tuning values the
// pad code reads.
#pragma once

#include "engine/XnClient.h"
#include "engine/XnViewport.h"

class UPSX2InputManager;
class UPSX2McManager;

class UPSX2Client : public UClient
{
    DECLARE_CLASS(UPSX2Client, UClient, CLASS_Transient | CLASS_Config, PSX2Drv)

public:
    UPSX2InputManager* InputManager;
    UPSX2McManager* McManager;
    // The only viewport to repaint; -1 for all.
    INT FullscreenViewport;

    UPSX2Client() {}
    ~UPSX2Client() override { ConditionalDestroy(); }

    void Destroy() override;
    void Serialize(FArchive& Ar) override;

    void Init(UEngine* InEngine) override;
    void ShowViewportWindows(DWORD, UBOOL) override {}
    void EnableViewportWindows(DWORD, UBOOL) override {}
    // Repaints the viewports (the last with "last" set), then the
    // memory-card manager's tick.
    void Tick() override;
    // "ADDSPLIT", "CLEARSPLIT", "FULLSCREENVIEWPORT n", "NUMVIEWPORTS"; then
    // the input manager's commands, then the memory-card manager's.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    UViewport* NewViewport(FName Name, EViewportType Type) override;
    void MakeCurrent(UViewport*) override {}
    UViewport* GetLastCurrent() override { return nullptr; }
    // The audio subsystem, the viewports from the last, then the client.
    void ShutdownAfterError() override;

private:
    void AddSplit(const char* Options);
};

class UPSX2Viewport : public UViewport
{
    DECLARE_CLASS(UPSX2Viewport, UViewport, CLASS_Transient, PSX2Drv)
    DECLARE_WITHIN(UPSX2Client)

public:
    INT HoldCount;
    // Negates the right stick's vertical axis events.
    BYTE bInvertLookJoystick;
    // Copies of the gameplay settings the pad code reads.
    FLOAT StickDeadZone; // a fraction of the stick's travel
    FLOAT ZoomLookFactor;
    FLOAT TurnSpeed;
    FLOAT LookSpeed;
    FLOAT HorizontalLookScale;
    FLOAT VerticalLookScale;
    EViewportType ViewportType;
    // The render device's glow buffer for this viewport; null until it makes one.
    void* GlowBuffer = nullptr;

    // A full-screen viewport.
    UPSX2Viewport();
    ~UPSX2Viewport() override { ConditionalDestroy(); }
    // The type it shows, its size and position, its pad (the upper half the
    // first, the lower half the second); then the tuning copies.
    void SetType(EViewportType Type);

    UPSX2Client* GetOuterUPSX2Client() const { return (UPSX2Client*)GetOuter(); }

    // Hands a pad or keyboard event to the engine: keys 0..254; the right
    // stick's vertical axis negated while bInvertLookJoystick is set.
    INT CauseInputEvent(INT Key, INT Action, FLOAT Delta);

    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    void UpdateRealTimeSettings() override;
    void SetRumble(FLOAT Strength, FLOAT) override;
    void SetRumbleDuration(FLOAT Strength, FLOAT, FLOAT Duration, INT) override;
    UBOOL IsFullscreen() override { return 1; }
    UBOOL ResizeViewport(DWORD, INT, INT, INT) override { return 1; }
    void SetModeCursor() override {}
    void UpdateWindowFrame() override {}
    void OpenWindow(DWORD ParentWindow, INT Temporary, INT NewX, INT NewY, INT OpenX, INT OpenY) override;
    void CloseWindow() override {}
    // Runs the input manager's poll.
    void UpdateInput(UBOOL Reset, FLOAT DeltaSeconds) override;
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL, UBOOL, UBOOL) override {}
    void Repaint(UBOOL Last) override;
    void TryRenderDevice(const char* ClassName, INT NewX, INT NewY, INT NewColorBytes, UBOOL Fullscreen) override;
    void Hold(UBOOL ShouldHold) override { HoldCount += ShouldHold ? 1 : -1; }
    void Minimize() override {}
    void Maximize() override {}
    void Restore() override {}
    UBOOL CheckCD() override { return 0; }
    void AcquireKeyboard() override {}
    void ReleaseKeyboard() override {}
    UBOOL KeyPressed(INT) override { return 0; }
    INT SetAnalogKey(const FString&, const FString&) override { return 0; }
    INT GetAnalogActionKey(INT) override { return 0; }
    INT GetAnalogKey(const char*) override { return 0; }

private:
    struct FPSX2PadSlot* PadRecord() const;
};
