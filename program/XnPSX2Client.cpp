/*
 * Connects the engine to the pads, the memory cards and the renderer. Init has to run before
 * anything is drawn or polled, since it installs the renderer's two callbacks and creates both
 * managers. Drawing runs from the client's Tick through Repaint to the engine's Draw; input goes
 * the other way, through CauseInputEvent to the engine's InputEvent. ControllerIndex links a
 * viewport to its slot in the input manager's pad table, where rumble requests are left. Viewports
 * added by AddSplit share the first one's render device.
 */
#include "program/XnPSX2Client.h"

#include "core/FConfigCache.h"
#include "core/XnLocalize.h"
#include "core/XnParse.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "engine/XnRenderDevice.h"
#include "platform/UPSX2McManager.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "program/XnPSX2Input.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UPSX2Client)
IMPLEMENT_CLASS(UPSX2Viewport)

/*-----------------------------------------------------------------------------
	The client.
-----------------------------------------------------------------------------*/

namespace
{
// What the render device asks of a viewport it draws: its type and its glow
// buffer's slot (other clients' viewports are full-screen, with no slot).
INT ViewportTypeOf(UViewport* Viewport)
{
    UPSX2Viewport* Console = Cast<UPSX2Viewport>(Viewport);
    return Console ? (INT)Console->ViewportType : 0;
}

// Gives the address of the field, not its value, so the renderer can store the buffer it makes
// there.
void** GlowBufferOf(UViewport* Viewport)
{
    UPSX2Viewport* Console = Cast<UPSX2Viewport>(Viewport);
    return Console ? &Console->GlowBuffer : nullptr;
}
} // namespace

void UPSX2Client::Init(UEngine* InEngine)
{
    Super::Init(InEngine);
    GPSX2ViewportType = ViewportTypeOf;
    GPSX2ViewportGlowBuffer = GlowBufferOf;
    FullscreenViewport = -1;
    // These sizes do not reach this client's own viewports: SetType makes them 512 wide whatever
    // is configured here.
    if (ParseParam(appCmdLine(), "defaultres"))
    {
        WindowedViewportX = FullscreenViewportX = 800;
        WindowedViewportY = FullscreenViewportY = 600;
    }
    InputManager = ConstructObject<UPSX2InputManager>(UPSX2InputManager::StaticClass(), this);
    InputManager->Init();
    McManager = new UPSX2McManager;
    McManager->Init(nullptr);
}

void UPSX2Client::Destroy()
{
    Super::Destroy();
    // The manager is a plain object made with new, so it is deleted by hand; the null keeps Tick
    // and Exec from using it afterwards.
    delete McManager;
    McManager = nullptr;
}

void UPSX2Client::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // The input manager is an engine object, and the garbage collector learns of references
    // through Serialize.
    SerializeRecordRef(Ar, InputManager);
}

void UPSX2Client::ShutdownAfterError()
{
    if (Engine && Engine->Audio)
        Engine->Audio->ConditionalShutdownAfterError();
    for (INT i = Viewports.Num() - 1; i >= 0; i--)
        Viewports(i)->ConditionalShutdownAfterError();
    Super::ShutdownAfterError();
}

UViewport* UPSX2Client::NewViewport(FName Name, EViewportType Type)
{
    UPSX2Viewport* Viewport = ConstructObject<UPSX2Viewport>(UPSX2Viewport::StaticClass(), this, Name);
    Viewport->SetType(Type);
    return Viewport;
}

void UPSX2Client::Tick()
{
    // A stored index that no longer fits the list, after a viewport went away, repaints nothing;
    // the memory-card manager is still ticked.
    if (FullscreenViewport == -1)
    {
        for (INT i = 0; i < Viewports.Num(); i++)
        {
            PaintViewport = Viewports(i);
            Viewports(i)->Repaint(i == Viewports.Num() - 1);
        }
    }
    else if (FullscreenViewport >= 0 && FullscreenViewport < Viewports.Num())
        Viewports(FullscreenViewport)->Repaint(1);
    if (McManager)
        McManager->Tick();
}

UBOOL UPSX2Client::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // ParseCommand moves Str only past a word it matched, so the tests can follow one another, and
    // Cmd stays whole for the managers.
    const char* Str = Cmd;
    if (ParseCommand(&Str, "ADDSPLIT"))
    {
        AddSplit(Str);
        return 1;
    }
    if (ParseCommand(&Str, "CLEARSPLIT"))
    {
        FullscreenViewport = -1;
        // The render device is the first viewport's.
        while (Viewports.Num() > 1)
        {
            UViewport* Last = Viewports.Last();
            // Detached before the delete, so that the dying viewport does not take the shared
            // device with it. The loop relies on the delete to shorten Viewports.
            Last->RenderDevice = nullptr;
            delete Last;
        }
        return 1;
    }
    if (ParseCommand(&Str, "FULLSCREENVIEWPORT"))
    {
        // An index beyond the list repaints them all.
        const INT Index = appAtoi(Str);
        FullscreenViewport = Index >= 0 && Index < Viewports.Num() ? Index : -1;
        return 1;
    }
    if (ParseCommand(&Str, "NUMVIEWPORTS"))
    {
        Ar.Logf("%u", (DWORD)Viewports.Num());
        return 1;
    }
    if (InputManager && InputManager->Exec(Cmd, Ar))
        return 1;
    return McManager && McManager->Exec(Cmd, Ar);
}

void UPSX2Client::AddSplit(const char* Options)
{
    FURL DefaultURL;
    DefaultURL.LoadURLConfig("DefaultPlayer", "User");
    FURL URL(&DefaultURL, Options, TRAVEL_Relative);

    UPSX2Viewport* Viewport = ConstructObject<UPSX2Viewport>(UPSX2Viewport::StaticClass(), this);
    Viewport->SetType(VIEWPORT_Full);
    // Set before OpenWindow, which makes a device only for a viewport without one.
    Viewport->RenderDevice = Viewports(0)->RenderDevice;

    if (UClass* ConsoleClass = StaticLoadClass(UConsole::StaticClass(), nullptr, "ini:Engine.Engine.Console", nullptr,
                                               0, nullptr))
        Viewport->Console = ConstructObject<UConsole>(ConsoleClass);

    UGameEngine* Game = Cast<UGameEngine>(Engine);
    if (Game && Game->GLevel)
    {
        FString Error;
        if (!Game->GLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, Error))
            GError->Logf("%s", *Error);
    }

    // SetType chose pad 0, so the index is replaced after it: the new viewport is the last in the
    // list, and as the second of two it gets pad 1.
    Viewport->ControllerIndex = Viewports.Num() - 1;
    Viewport->OpenWindow(0, 0, -1, -1, 0, 0);
    if (Viewport->Input)
        Viewport->Input->Init(Viewport);
}

/*-----------------------------------------------------------------------------
	The viewport.
-----------------------------------------------------------------------------*/

UPSX2Viewport::UPSX2Viewport()
{
    // Set before SetType, which ends by copying the gameplay settings over these values; the
    // invert flag is not among the copied ones.
    bInvertLookJoystick = 1;
    StickDeadZone = 0.2f;
    ZoomLookFactor = 1.f;
    TurnSpeed = 1.f;
    LookSpeed = 1.f;
    HorizontalLookScale = 1.f;
    VerticalLookScale = 1.f;
    // The class defaults belong to no client.
    if (GetClass())
        SetType(VIEWPORT_Full);
}

void UPSX2Viewport::SetType(EViewportType Type)
{
    ViewportType = Type;
    SizeX = 512;
    SizeY = Type == VIEWPORT_Full ? 512 : 256;
    ScreenOffsetY = Type == VIEWPORT_SplitLower ? 256 : 0;
    ControllerIndex = Type != VIEWPORT_Full ? (INT)Type - 1 : 0;
    UpdateRealTimeSettings();
}

// The result points into the manager's own table and is not to be freed. It is null without a
// manager or when AddSplit has given an index beyond PADS, so callers test it.
FPSX2PadSlot* UPSX2Viewport::PadRecord() const
{
    UPSX2InputManager* Manager = GetOuterUPSX2Client()->InputManager;
    return Manager && ControllerIndex >= 0 && ControllerIndex < UPSX2InputManager::PADS
               ? &Manager->PadSlots[ControllerIndex]
               : nullptr;
}

INT UPSX2Viewport::CauseInputEvent(INT Key, INT Action, FLOAT Delta)
{
    // The sign changes before the engine sees the event: a Delta of 0.5 arrives as -0.5.
    if (Key == 0xE9 && bInvertLookJoystick)
        Delta = -Delta;
    UEngine* Engine = GetOuterUPSX2Client()->Engine;
    return Key >= 0 && Key < IK_MAX && Engine ? Engine->InputEvent(this, Key, Action, Delta) : 0;
}

void UPSX2Viewport::UpdateRealTimeSettings()
{
    if (!GGameplaySettings)
        return;
    // The settings' layout is their script class's: each value is found by
    // its name; one the class does not declare keeps the viewport's value.
    static const struct
    {
        const char* Name;
        FLOAT UPSX2Viewport::*Field;
    } Copies[] = {
        {"StickDeadZone", &UPSX2Viewport::StickDeadZone},
        {"ZoomLookFactor", &UPSX2Viewport::ZoomLookFactor},
        {"TurnSpeed", &UPSX2Viewport::TurnSpeed},
        {"LookSpeed", &UPSX2Viewport::LookSpeed},
        {"HorizontalLookScale", &UPSX2Viewport::HorizontalLookScale},
        {"VerticalLookScale", &UPSX2Viewport::VerticalLookScale},
    };
    // Only float properties are visited, so a FLOAT can be read at the object's address plus the
    // property's offset: an offset of 64 reads the four bytes starting 64 past its beginning.
    for (TFieldIterator<UFloatProperty> It(GGameplaySettings->GetClass()); It; ++It)
        for (const auto& Copy : Copies)
            if (!appStricmp(It->GetName(), Copy.Name))
                this->*Copy.Field = *(FLOAT*)((BYTE*)GGameplaySettings + It->Offset);
}

namespace
{
// The result is cut, not rounded: 0.5 gives 127.5 and so 127, while 1.7 is first held at 1 and
// gives 255.
BYTE RumbleByte(FLOAT Strength)
{
    // Strengths beyond 0..1 are held at its ends.
    Strength = Strength < 0.f ? 0.f : Strength > 1.f ? 1.f : Strength;
    return (BYTE)(Strength * 255.f);
}
} // namespace

void UPSX2Viewport::SetRumble(FLOAT Strength, FLOAT)
{
    // Leaves RumbleTimeLeft as it was, unlike SetRumbleDuration.
    if (FPSX2PadSlot* Pad = PadRecord())
        Pad->RumbleLevel = RumbleByte(Strength);
}

void UPSX2Viewport::SetRumbleDuration(FLOAT Strength, FLOAT, FLOAT Duration, INT)
{
    if (FPSX2PadSlot* Pad = PadRecord())
    {
        Pad->RumbleLevel = RumbleByte(Strength);
        Pad->RumbleTimeLeft = Duration > 0.f ? Duration : 0.f;
    }
}

UBOOL UPSX2Viewport::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (Super::Exec(Cmd, Ar))
        return 1;
    const char* Str = Cmd;
    if (ParseCommand(&Str, "VIBRATE"))
    {
        // Values not given stay 0, so a bare VIBRATE sets level 0 with no time left;
        // "Magnitude=0.5 Length=2" sets level 127 and a time of 2.
        FLOAT Magnitude = 0.f, Length = 0.f;
        Parse(Str, "Magnitude=", Magnitude);
        Parse(Str, "Length=", Length);
        SetRumbleDuration(Magnitude, 0.f, Length, 0);
        return 1;
    }
    if (ParseCommand(&Str, "INVERTLOOKJOYSTICK"))
    {
        bInvertLookJoystick = !bInvertLookJoystick;
        Ar.Logf("Current 'Look' Joystick: %s", bInvertLookJoystick ? "Inverted" : "Not Inverted");
        return 1;
    }
    return 0;
}

void UPSX2Viewport::UpdateInput(UBOOL, FLOAT)
{
    if (UPSX2InputManager* Manager = GetOuterUPSX2Client()->InputManager)
        Manager->Tick();
}

void UPSX2Viewport::Repaint(UBOOL Last)
{
    if (UEngine* Engine = GetOuterUPSX2Client()->Engine)
        Engine->Draw(this, Last, nullptr, nullptr);
}

void UPSX2Viewport::OpenWindow(DWORD, INT, INT NewX, INT NewY, INT, INT)
{
    // With "nohard" the device stays null, yet the first repaint is still asked for.
    if (!RenderDevice && !ParseParam(appCmdLine(), "nohard"))
        TryRenderDevice("ini:Engine.Engine.GameRenderDevice", NewX, NewY, ColorBytes, 1);
    UpdateWindowFrame();
    Repaint(1);
}

void UPSX2Viewport::TryRenderDevice(const char* ClassName, INT NewX, INT NewY, INT, UBOOL)
{
    if (RenderDevice)
    {
        // Exit comes before the delete, and the pointer is cleared so that a class that fails to
        // load below leaves null, not a freed device.
        RenderDevice->Exit(this);
        delete RenderDevice;
        RenderDevice = nullptr;
    }
    // Replaces the size from SetType: -1 for both gives 640 by 512 for a full screen and 640 by
    // 256 for a half.
    SizeX = NewX == -1 ? 640 : NewX;
    SizeY = NewY != -1 ? NewY : ViewportType != VIEWPORT_Full ? 256 : 512;

    UClass* DeviceClass = StaticLoadClass(URenderDevice::StaticClass(), nullptr, ClassName, nullptr, 0, nullptr);
    if (!DeviceClass)
        return;
    // Raised only after the early return, so both outcomes of Init reach the matching decrement at
    // the end.
    HoldCount++;
    RenderDevice = ConstructObject<URenderDevice>(DeviceClass, this);
    if (!RenderDevice->Init())
    {
        // The text is made and not shown.
        Localize("Setup", "Failed3D", "Engine");
        delete RenderDevice;
        RenderDevice = nullptr;
    }
    else if (GIsRunning && Actor && Actor->XLevel)
        Actor->XLevel->DetailChange(1);
    HoldCount--;
}
