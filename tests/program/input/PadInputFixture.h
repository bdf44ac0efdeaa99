// A console client with one viewport viewed through a test controller, on
// an engine that records every input event, typed character and repaint,
// with pads and keyboards driven through the stand-ins on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "console/host/ClockControl.h"
#include "console/host/PadHost.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "program/XnPSX2Client.h"
#include "program/XnPSX2Input.h"
#include "tests/fixtures/ViewportFixture.h"

struct FInputEvent
{
    UViewport* Viewport;
    INT Key;
    INT Action;
    FLOAT Delta;
};

class URecordingGameEngine : public UGameEngine
{
    DECLARE_CLASS(URecordingGameEngine, UGameEngine, 0, PadTest)

public:
    std::vector<FInputEvent> Events;
    std::vector<INT> Typed;
    std::vector<std::pair<UViewport*, UBOOL>> Draws;

    URecordingGameEngine() {}
    INT InputEvent(UViewport* Viewport, INT Key, INT Action, FLOAT Delta) override;
    INT Key(UViewport* Viewport, INT Key) override;
    void Draw(UViewport* Viewport, UBOOL Blit, BYTE*, INT*) override;
};

// The controller's own forward input besides the fixture's inputs.
class ATestPadController : public ATestInputController
{
    DECLARE_CLASS(ATestPadController, ATestInputController, 0, PadTest)

public:
    alignas(16) FLOAT aForward;

    ATestPadController() {}
    void StaticConstructor();
};

// Gameplay settings declaring the pad's tuning values.
class UTestPadSettings : public UKvGameplaySettings
{
    DECLARE_CLASS(UTestPadSettings, UKvGameplaySettings, 0, PadTest)

public:
    alignas(16) FLOAT StickDeadZone;
    FLOAT ZoomLookFactor;
    FLOAT TurnSpeed;
    FLOAT LookSpeed;
    FLOAT HorizontalLookScale;
    FLOAT VerticalLookScale;

    UTestPadSettings() {}
    void StaticConstructor();
};

// A render device whose start fails.
class UFailingRenderDevice : public UTestRenderDevice
{
    DECLARE_CLASS(UFailingRenderDevice, UTestRenderDevice, 0, PadTest)

public:
    UFailingRenderDevice() {}
    UBOOL Init() override { return 0; }
};

struct FPadInputFixture
{
    // One engine for the whole binary: an engine's destruction ends the
    // memory cache.
    static URecordingGameEngine* Engine;
    UPSX2Client* Client;
    UPSX2Viewport* Viewport;
    ATestPadController* Controller;
    UPSX2InputManager* Manager;

    FPadInputFixture();
    ~FPadInputFixture();

    // Lets Frames blanks pass, then one input read through the viewport.
    void Poll(INT Frames = 1);
    // The events since the last call, as "KEY ACTION" (hex key), axis events
    // with their delta rounded: "E1 4 3000".
    std::vector<std::string> TakeEvents();
    // A console command's answer, its lines joined by "|".
    std::string Command(const char* Cmd, UBOOL* Handled = nullptr);
};
