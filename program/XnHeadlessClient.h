// A client without a screen, window or pads: its viewports have a canvas
// and an input object but no render device, and every window call does
// nothing. It stands in for the console's client (configured as
// "HostDrv.HeadlessClient") on the sample disc and in tests, until the
// console client lands.
#pragma once

#include "engine/XnClient.h"
#include "engine/XnViewport.h"

class UHeadlessClient : public UClient
{
    DECLARE_CLASS(UHeadlessClient, UClient, CLASS_Config, HostDrv)

public:
    UHeadlessClient() {}

    void ShowViewportWindows(DWORD, UBOOL) override {}
    void EnableViewportWindows(DWORD, UBOOL) override {}
    void Tick() override {}
    // A viewport of the type: the whole screen, or its upper or lower half.
    UViewport* NewViewport(FName Name, EViewportType Type) override;
    void MakeCurrent(UViewport*) override {}
    UViewport* GetLastCurrent() override { return Viewports.Num() ? Viewports(0) : nullptr; }
};

class UHeadlessViewport : public UViewport
{
    DECLARE_CLASS(UHeadlessViewport, UViewport, CLASS_Transient, HostDrv)

public:
    // Which part of the screen it shows.
    INT ViewportType;
    // Whether its window was opened.
    UBOOL bWindowOpen;

    UHeadlessViewport() {}

    UBOOL IsFullscreen() override { return 1; }
    UBOOL ResizeViewport(DWORD, INT, INT, INT) override { return 1; }
    void SetModeCursor() override {}
    void UpdateWindowFrame() override {}
    void OpenWindow(DWORD, INT, INT, INT, INT, INT) override { bWindowOpen = 1; }
    void CloseWindow() override { bWindowOpen = 0; }
    void UpdateInput(UBOOL, FLOAT) override {}
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL, UBOOL, UBOOL) override {}
    void Repaint(UBOOL) override {}
    void Hold(UBOOL) override {}
    void Minimize() override {}
    void Maximize() override {}
    void Restore() override {}
    UBOOL CheckCD() override { return 1; }
    void AcquireKeyboard() override {}
    void ReleaseKeyboard() override {}
    UBOOL KeyPressed(INT) override { return 0; }
    INT SetAnalogKey(const FString&, const FString&) override { return 0; }
    INT GetAnalogActionKey(INT) override { return 0; }
    INT GetAnalogKey(const char*) override { return 0; }
};
