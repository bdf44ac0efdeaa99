/*
 * Runs a console client against virtual pads and keyboards and keeps what reaches the engine. The
 * constructor resets the clock and the devices before it builds client, viewport and controller;
 * Poll then moves the clock and reads input once, which drives the engine's recording overrides,
 * and TakeEvents hands the input events over as text. The engine is created once and outlives each
 * fixture, so the constructor empties its records and the destructor takes the client off it.
 */
#include "tests/program/input/PadInputFixture.h"

#include <cmath>
#include <cstdio>

#include "console/UsbKeyboard.h"
#include "core/FConfigCache.h"
#include "engine/XnInput.h"

IMPLEMENT_CLASS(URecordingGameEngine)
IMPLEMENT_CLASS(ATestPadController)
IMPLEMENT_CLASS(UTestPadSettings)
IMPLEMENT_CLASS(UFailingRenderDevice)

URecordingGameEngine* FPadInputFixture::Engine = nullptr;

INT URecordingGameEngine::InputEvent(UViewport* Viewport, INT InKey, INT Action, FLOAT Delta)
{
    // Recorded before the base engine acts on it, so the list keeps the order of arrival.
    Events.push_back({Viewport, InKey, Action, Delta});
    return UGameEngine::InputEvent(Viewport, InKey, Action, Delta);
}

INT URecordingGameEngine::Key(UViewport*, INT InKey)
{
    Typed.push_back(InKey);
    return 0;
}

void URecordingGameEngine::Draw(UViewport* Viewport, UBOOL Blit, BYTE*, INT*)
{
    Draws.push_back({Viewport, Blit});
}

void ATestPadController::StaticConstructor()
{
    new (GetClass(), FName("aForward"), OF_Public) UFloatProperty(CPP_PROPERTY(aForward), "", PF_Input);
}

void UTestPadSettings::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("VerticalLookScale"), OF_Public) UFloatProperty(CPP_PROPERTY(VerticalLookScale), "", 0);
    new (C, FName("HorizontalLookScale"), OF_Public) UFloatProperty(CPP_PROPERTY(HorizontalLookScale), "", 0);
    new (C, FName("LookSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(LookSpeed), "", 0);
    new (C, FName("TurnSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(TurnSpeed), "", 0);
    new (C, FName("ZoomLookFactor"), OF_Public) UFloatProperty(CPP_PROPERTY(ZoomLookFactor), "", 0);
    new (C, FName("StickDeadZone"), OF_Public) UFloatProperty(CPP_PROPERTY(StickDeadZone), "", 0);
}

FPadInputFixture::FPadInputFixture()
{
    EnsureInputClasses();
    UTestRenderDevice::StaticClass();
    GConfig->SetString("Engine.Engine", "GameRenderDevice", "Engine.TestRenderDevice");
    GExecLog.clear();
    ClockStart(CLOCK_Virtual);
    PadHostReset();
    PadHostPlug(0, 0);
    for (INT Slot = 0; Slot < USBKEY_DEVICES; Slot++)
        UsbKeyboardUnplug(Slot);
    UsbKeyboardStart();
    GIsRunning = 1;
    if (!Engine)
    {
        // The static pointer alone would not keep the object from garbage collection, so it is
        // added to the root set.
        Engine = ConstructObject<URecordingGameEngine>(URecordingGameEngine::StaticClass());
        Engine->AddToRoot();
    }
    Engine->Events.clear();
    Engine->Typed.clear();
    Engine->Draws.clear();
    Engine->GLevel = nullptr;

    Client = ConstructObject<UPSX2Client>(UPSX2Client::StaticClass());
    Client->Init(Engine);
    Engine->Client = Client;
    Manager = Client->InputManager;
    Viewport = (UPSX2Viewport*)Client->NewViewport(NAME_None, VIEWPORT_Full);
    Controller = ConstructObject<ATestPadController>(ATestPadController::StaticClass());
    Controller->FieldOfView = 90.f;
    Viewport->Actor = Controller;
    Viewport->Input->Init(Viewport);
}

FPadInputFixture::~FPadInputFixture()
{
    // Deleting a viewport must take it off the client's list, or this loop would not end.
    while (Client->Viewports.Num())
        delete Client->Viewports.Last();
    Engine->Client = nullptr;
    Client->ConditionalDestroy();
    delete Client;
    Controller->ConditionalDestroy();
    delete Controller;
    GIsRunning = 0;
}

void FPadInputFixture::Poll(INT Frames)
{
    // All the blanks pass before the single read, so Poll(24) is one input read 0.48 s later at 50
    // Hz, not 24 reads.
    ClockVblanks(Frames);
    Viewport->UpdateInput(0, 0.f);
}

std::vector<std::string> FPadInputFixture::TakeEvents()
{
    std::vector<std::string> Out;
    for (const FInputEvent& E : Engine->Events)
    {
        char Line[64];
        // Rounding to thousandths hides float error: 2999.9998 becomes 3000, so key E1 prints as
        // "E1 4 3000".
        if (E.Action == IST_Axis)
            std::snprintf(Line, sizeof(Line), "%02X 4 %g", E.Key, std::round(E.Delta * 1000.f) / 1000.f);
        else
            std::snprintf(Line, sizeof(Line), "%02X %d", E.Key, E.Action);
        Out.push_back(Line);
    }
    Engine->Events.clear();
    return Out;
}

std::string FPadInputFixture::Command(const char* Cmd, UBOOL* Handled)
{
    // Without its controller, which takes every command.
    FLineLog Log;
    APlayerController* Actor = Viewport->Actor;
    Viewport->Actor = nullptr;
    // The viewport is offered the command only when the client returned 0.
    const UBOOL Done = Client->Exec(Cmd, Log) || Viewport->Exec(Cmd, Log);
    Viewport->Actor = Actor;
    if (Handled)
        *Handled = Done;
    std::string Out;
    // A separator goes in only once the text is non-empty, so a leading empty line leaves no
    // trace: "" and "x" give "x".
    for (const std::string& Line : Log.Lines)
        Out += (Out.empty() ? "" : "|") + Line;
    return Out;
}
