// Test classes for the input, client and viewport tests: the key
// enumeration, a player controller and a pawn with input variables whose
// exec commands are recorded, a client, a viewport, a render device and an
// engine that record what they are asked, and the configuration that names
// the canvas and input classes.
#pragma once

#include <string>
#include <vector>

#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "world/XnController.h"
#include "world/XnPawn.h"

// Every command run on a test controller, pawn or console, as
// "<who>:<command>@<executor>" (executor "-" when none).
extern std::vector<std::string> GExecLog;

class ATestInputController : public APlayerController
{
    DECLARE_CLASS(ATestInputController, APlayerController, 0, Engine)

public:
    // Past the base's tail padding, which the compiler would otherwise fill.
    alignas(16) FLOAT aBaseY;
    FLOAT aStrafe;
    FLOAT aturn;
    FLOAT alookup;
    FLOAT aMouseX;
    FLOAT aMouseY;
    FLOAT aNotInput;
    BYTE bFire;
    BYTE m_bPlayerRun;
    BYTE bXAxis;
    BYTE bYAxis;
    BYTE bNotInput;

    ATestInputController() {}
    void StaticConstructor();
    UBOOL ScriptConsoleExec(const char* Cmd, FOutputDevice& Ar, UObject* Executor) override;
};

class ATestInputPawn : public APawn
{
    DECLARE_CLASS(ATestInputPawn, APawn, 0, Engine)

public:
    alignas(16) BYTE bDuck;

    ATestInputPawn() {}
    void StaticConstructor();
    UBOOL ScriptConsoleExec(const char* Cmd, FOutputDevice& Ar, UObject* Executor) override;
};

class UTestConsole : public UConsole
{
    DECLARE_CLASS(UTestConsole, UConsole, 0, Engine)

public:
    UTestConsole() {}
    UBOOL ScriptConsoleExec(const char* Cmd, FOutputDevice& Ar, UObject* Executor) override;
};

class UTestMaster : public UInteractionMaster
{
    DECLARE_CLASS(UTestMaster, UInteractionMaster, 0, Engine)

public:
    std::vector<std::string> Messages; // "<text>@<life>"

    UTestMaster() {}
};

class UTestEngine : public UEngine
{
    DECLARE_CLASS(UTestEngine, UEngine, 0, Engine)

public:
    std::vector<DWORD> MouseEvents;

    UTestEngine() {}
    void MouseDelta(UViewport* Viewport, DWORD ClickFlags, FLOAT DX, FLOAT DY) override;
    void Tick(FLOAT) override {}
    void Draw(UViewport*, UBOOL, BYTE*, INT*) override {}
    void MousePosition(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void MouseWheel(UViewport*, DWORD, INT) override {}
    void Click(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void UnClick(UViewport*, DWORD, INT, INT) override {}
    void SetClientTravel(UPlayer*, const char*, UBOOL, ETravelType) override {}
};

class UTestClient : public UClient
{
    DECLARE_CLASS(UTestClient, UClient, 0, Engine)

public:
    UTestClient() {}
    void ShowViewportWindows(DWORD, UBOOL) override {}
    void EnableViewportWindows(DWORD, UBOOL) override {}
    void Tick() override {}
    UViewport* NewViewport(FName, EViewportType) override { return nullptr; }
    void MakeCurrent(UViewport*) override {}
    UViewport* GetLastCurrent() override { return nullptr; }
};

class UTestViewport : public UViewport
{
    DECLARE_CLASS(UTestViewport, UViewport, 0, Engine)

public:
    INT Polls;       // UpdateInput calls
    INT ResetPolls;  // of them with Reset set
    INT WindowsClosed;

    UTestViewport() {}
    void SetRumbleDuration(FLOAT) override {}
    UBOOL IsFullscreen() override { return 1; }
    UBOOL ResizeViewport(DWORD, INT, INT, INT) override { return 1; }
    void SetModeCursor() override {}
    void UpdateWindowFrame() override {}
    void OpenWindow(DWORD, INT, INT, INT, INT, INT) override {}
    void CloseWindow() override { WindowsClosed++; }
    void UpdateInput(UBOOL Reset, FLOAT) override
    {
        Polls++;
        ResetPolls += Reset ? 1 : 0;
    }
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
    void SetAnalogKey(INT, const char*) override {}
    INT GetAnalogActionKey(INT) override { return 0; }
    INT GetAnalogKey(const char*) override { return 0; }
};

class UTestRenderDevice : public URenderDevice
{
    DECLARE_CLASS(UTestRenderDevice, URenderDevice, 0, Engine)

public:
    std::vector<std::string> Calls;
    FRenderInterface* LockResult = nullptr;

    UTestRenderDevice() {}
    UBOOL Init() override { return 1; }
    UBOOL SetRes(UViewport*, INT, INT, UBOOL, INT) override { return 1; }
    void Exit(UViewport*) override {}
    void Flush(UViewport*) override { Calls.push_back("Flush"); }
    void FlushResource(QWORD) override {}
    void UpdateGamma(UViewport*) override { Calls.push_back("UpdateGamma"); }
    void RestoreGamma() override { Calls.push_back("RestoreGamma"); }
    UBOOL Exec(const char* Cmd, FOutputDevice&) override;
    FRenderInterface* Lock(UViewport*, BYTE*, INT*) override
    {
        Calls.push_back("Lock");
        return LockResult;
    }
    void Unlock(FRenderInterface*) override { Calls.push_back("Unlock"); }
    void Present(UViewport*) override { Calls.push_back("Present"); }
    void ReadPixels(UViewport* Viewport, FColor* Pixels) override;
    void SetEmulationMode(INT) override {}
    FRenderCaps* GetRenderCaps() override { return nullptr; }
};

// A class that is no canvas.
class UNotCanvas : public UObject
{
    DECLARE_CLASS(UNotCanvas, UObject, 0, Engine)

public:
    UNotCanvas() {}
};

// An output device that keeps every line.
class FLineLog : public FOutputDevice
{
public:
    std::vector<std::string> Lines;
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

// The key enumeration (entries "IK_" + a name; 0x57 is "W", 0x01
// "LeftMouse", 0xE1 "JoyY", 0xE9 "JoyV", 0xD7 "Start"), the canvas and input
// classes in the configuration, and the input class's registration. Once.
void EnsureInputClasses();

// A client with a viewport viewed through a test controller with a pawn.
struct FViewportFixture
{
    UTestEngine* Engine;
    UTestClient* Client;
    UTestMaster* Master;
    UTestViewport* Viewport;
    ATestInputController* Controller;
    ATestInputPawn* Pawn;
    UInput* Input;

    FViewportFixture();
    ~FViewportFixture();
};
