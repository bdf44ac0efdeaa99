// The pad input manager: polls up to four pads (two ports, or the four slots
// of a multitap in port 0) and up to sixteen USB keyboards every input read,
// and turns what they give into the viewports' input events, the viewing
// player controller's stick and turn values, the global stick values, the
// pads' vibration and a few console commands about devices, vibration and
// key bindings.
#pragma once

#include "console/Sif.h"
#include "core/XnSubsystem.h"

class UPSX2Client;
class UPSX2Viewport;
class APlayerController;

struct FPSX2KeyboardSlot
{
    BYTE Connected; // the device table's status byte: nonzero when a device is there
    DWORD DeviceId;
    INT ShiftCount; // shift keys held
    INT CapsLock;
    INT RepeatKey; // 0 when none repeats
    QWORD NextRepeatTime;
};

struct FPSX2PadSlot
{
    INT Port;
    INT Slot;
    UBOOL Opened;
    UBOOL NeedsSetup; // just opened or found unplugged: looked at again once stable
    DWORD Buttons;    // 1 = held
    alignas(16) BYTE ReadBuffer[32];
    UBOOL ButtonDown[17]; // per physical button; element 0 unused
    UBOOL ActuatorAligned;
    FLOAT RumbleTimeLeft;
    BYTE RumbleLevel; // the big motor, 0..255
    INT RepeatKey;
    QWORD NextRepeatTime;
};

class UPSX2InputManager : public USubsystem
{
    DECLARE_CLASS(UPSX2InputManager, USubsystem, CLASS_Transient | CLASS_Config, PSX2Drv)
    DECLARE_WITHIN(UPSX2Client)

public:
    enum
    {
        KEYBOARDS = 16,
        PADS = 4,
    };

    QWORD LastTickTime; // seconds as 32.32 fixed point
    FPSX2KeyboardSlot KeyboardSlots[KEYBOARDS];
    // Configuration: the controller index whose viewport takes each
    // keyboard's events.
    INT DevicePorts[KEYBOARDS];
    INT VibrationEnabled[PADS];
    FPSX2PadSlot PadSlots[PADS];
    UBOOL MultitapConnected;
    BYTE ShiftedChars[256];
    BYTE UnshiftedChars[256];
    UBOOL MenuWasShown;

    UPSX2InputManager();
    void StaticConstructor();

    // Once, after construction by the client.
    void Init();
    // One poll of every pad and keyboard.
    void Tick();
    using USubsystem::Tick;
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    UPSX2Client* GetOuterUPSX2Client() const { return (UPSX2Client*)GetOuter(); }

private:
    // The viewing controller class's script inputs "aForward" and "aStrafe"
    // (offsets, -1 when it has none), looked up once per class.
    UClass* InputClass;
    INT ForwardOffset;
    INT StrafeOffset;

    void PollPad(INT Index, QWORD Now, FLOAT& Delta, UBOOL& EndPass);
    void PollKeyboards(QWORD Now);
    void ClosePad(INT Index);
    void CloseAllPads();
    void SendTyped(UPSX2Viewport* Viewport, const FPSX2KeyboardSlot& Slot, INT Key);
    UPSX2Viewport* ViewportOf(INT ControllerIndex) const;
    // The controller's forward or strafe input, or null.
    FLOAT* ForwardInput(APlayerController* Controller);
    FLOAT* StrafeInput(APlayerController* Controller);
    void FindInputs(UClass* Class);
};

// Opens the pad library and ports 0 and 1 before any client exists.
void padInit();

// A stick byte (0..255, about 128 at rest) as -1..1 with a dead band
// around the rest position.
FLOAT NormalisePadStick(BYTE Value);
// The left stick's direction for the on-screen keyboard: degrees clockwise
// from straight up in (0, 360] (up itself is 360), or -1 while the stick
// (X right, Y up, each -1..1) is within DeadZone of rest.
FLOAT PadStickAngle(FLOAT X, FLOAT Y, FLOAT DeadZone);
