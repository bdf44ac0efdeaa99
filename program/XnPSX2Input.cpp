/*
 * Each Tick measures the time since the last pass, hands the controller indices to PollPad in turn
 * and then drains the USB keyboards. What a device gives goes to the viewport whose
 * ControllerIndex matches, as input events and, for the sticks, also as values written straight
 * into its player controller. Key repeat is timed here, per pad and per keyboard, from the same
 * clock reading. Init must run before the first Tick, since it fills the key tables and the pads'
 * port layout. Exec answers console commands from the same slots.
 */
#include "program/XnPSX2Input.h"

#include <cmath>

#include "console/Addr32.h"
#include "console/Pad.h"
#include "console/UsbKeyboard.h"
#include "core/XnParse.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "game/XnKvGame.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "program/XnPSX2Client.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UPSX2InputManager)

namespace
{
// The pad library's DMA areas, one per controller index, and the keyboard
// server's buffer: both sides of every call and, at the start of a pass,
// the device table.
alignas(16) BYTE PadDMABuffer[UPSX2InputManager::PADS][SCE_PAD_DMA_SIZE];
alignas(16) BYTE RpcBuffer[USBKEY_BUFFER_SIZE];
SifRpcClient InputServerRPC;
// Frames in which the first pad was of a kind that is neither digital nor
// analog.
INT iPadErrTick = 0;

constexpr DOUBLE FixedOne = 4294967296.0;     // 1 s in 32.32 fixed point
constexpr QWORD PadFirstRepeat = 0x80000000u; // 0.5 s
constexpr QWORD KeyFirstRepeat = 0x33333333u; // 0.2 s
constexpr QWORD NextRepeat = 0x1999999Au;     // 0.1 s

enum : INT
{
    KeyShift = 0x10,
    KeyCapsLock = 0x14,
    KeyEscape = 0x1B,
    KeyStart = 0xD7,
    AnalogKey = 0xFF,
    PadStart = 0x0800,
};

// A pad button: its bit in the button word and its flag in ButtonDown.
struct FPadButton
{
    DWORD Bit;
    // Index into FPSX2PadSlot::ButtonDown, 1 to 16: the number of the button's bit plus one.
    // Start, 0x0800, is bit 11 and so has 12.
    INT Down;
};
constexpr FPadButton L2{0x0001, 1}, R2{0x0002, 2}, L1{0x0004, 3}, R1{0x0008, 4}, Triangle{0x0010, 5},
    Circle{0x0020, 6}, Cross{0x0040, 7}, Square{0x0080, 8}, Select{0x0100, 9}, L3{0x0200, 10}, R3{0x0400, 11},
    Start{0x0800, 12}, Up{0x1000, 13}, Right{0x2000, 14}, Down{0x4000, 15}, Left{0x8000, 16};

struct FButtonCode
{
    FPadButton Button;
    INT Code;
};
// The second pad on the entry map.
constexpr FButtonCode SecondaryButtons[] = {{Left, 0xC1}, {Right, 0xC2},    {Up, 0xC3},
                                            {Down, 0xC4}, {Cross, 0xC5},    {Triangle, 0xC6}};
// L2, L1, Square and Circle per button configuration.
constexpr INT ConfiguredCodes[3][4] = {{0xCD, 0xC8, 0xC9, 0xCE}, {0xC9, 0xCE, 0xC8, 0xCD}, {0xC9, 0xC8, 0xCD, 0xCE}};
// In the order of the columns of ConfiguredCodes, which PollPad walks with the same index: L2
// sends 0xCD under scheme 0 and 0xC9 under scheme 1.
constexpr FPadButton ConfiguredButtons[4] = {L2, L1, Square, Circle};
// The same under every scheme. With any one row of ConfiguredCodes these fill 0xC8 to 0xD7 without
// gap or duplicate, the range PollPad releases when the last menu page closes; a code outside it
// would miss that release.
constexpr FButtonCode FixedButtons[] = {{R1, 0xCA},    {R2, 0xCB},    {Triangle, 0xCC}, {Cross, 0xCF},
                                        {Left, 0xD0},  {Right, 0xD1}, {Up, 0xD2},       {Down, 0xD3},
                                        {L3, 0xD4},    {R3, 0xD5},    {Select, 0xD6},   {Start, 0xD7}};

// Whole seconds sit in the upper 32 bits and the fraction in the lower, so 1.5 s is 0x180000000
// and the repeat delays above can be added as plain integers.
QWORD NowFixed()
{
    return (QWORD)(appSeconds() * FixedOne);
}

// Stretches what lies beyond the dead zone over the whole range, so the output rises from 0 at its
// edge instead of jumping. With a dead zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and -1 stays
// -1.
FLOAT Remap(FLOAT Value, FLOAT DeadZone)
{
    const FLOAT Size = Value < 0.f ? -Value : Value;
    if (Size <= DeadZone)
        return 0.f;
    const FLOAT Out = (Size - DeadZone) / (1.f - DeadZone);
    return Value < 0.f ? -Out : Out;
}

DWORD ReadWord(const BYTE* At)
{
    // Lowest byte first, read byte by byte, so At needs no alignment.
    return (DWORD)At[0] | (DWORD)At[1] << 8 | (DWORD)At[2] << 16 | (DWORD)At[3] << 24;
}

void WriteWord(BYTE* At, DWORD Value)
{
    for (INT i = 0; i < 4; i++)
        At[i] = (BYTE)(Value >> (8 * i));
}

// The kind of the pad on port 0 slot 0: its extended identifier, else its
// identifier.
INT FirstPadKind()
{
    const INT Kind = scePadInfoMode(0, 0, InfoModeCurExID, 0);
    return Kind < 0 ? scePadInfoMode(0, 0, InfoModeCurID, 0) : Kind;
}

bool MenuShown()
{
    return g_pDisplayPageStack && g_pDisplayPageStack->Peek(false);
}

} // namespace

UPSX2InputManager::UPSX2InputManager()
{
    LastTickTime = 0;
    // No controller's class is null, so the first ForwardInput or StrafeInput call is sure to look
    // the offsets up.
    InputClass = nullptr;
    for (FPSX2KeyboardSlot& Slot : KeyboardSlots)
        Slot.NextRepeatTime = 0;
    for (FPSX2PadSlot& Slot : PadSlots)
        Slot.NextRepeatTime = 0;
}

void UPSX2InputManager::StaticConstructor()
{
    UClass* Class = GetClass();
    UIntProperty* Ports =
        new (Class, FName("DevicePorts"), OF_Public) UIntProperty(CPP_PROPERTY(DevicePorts), "Devices", PF_Config);
    // One property stands for the whole array, so every keyboard's port is loaded and saved.
    Ports->ArrayDim = KEYBOARDS;
    Class->ConfigName = FName("User");
    for (INT& Enabled : VibrationEnabled)
        Enabled = 1;
}

void padInit()
{
    scePadInit(0);
    for (INT Port = 0; Port < SCE_PAD_PORTS; Port++)
        scePadPortOpen(Port, 0, PtrToAddr32(PadDMABuffer[Port]));
}

void UPSX2InputManager::Init()
{
    LastTickTime = NowFixed();
    sceMtapInit();
    MultitapConnected = 0;
    scePadInit(0);
    for (INT i = 0; i < PADS; i++)
    {
        FPSX2PadSlot& Pad = PadSlots[i];
        Pad.Opened = 0;
        Pad.ActuatorAligned = 0;
        // The layout without a multitap, one pad per port; PollPad moves the pads to the slots of
        // port 0 when it finds one.
        Pad.Port = i;
        Pad.Slot = 0;
        appMemset(Pad.ButtonDown, 0, sizeof(Pad.ButtonDown));
    }

    // A 0 means that the key types nothing; SendTyped relies on it for the keys left out of the
    // tables below.
    appMemset(ShiftedChars, 0, sizeof(ShiftedChars));
    appMemset(UnshiftedChars, 0, sizeof(UnshiftedChars));
    for (INT Key = 'A'; Key <= 'Z'; Key++)
    {
        ShiftedChars[Key] = (BYTE)Key;
        UnshiftedChars[Key] = (BYTE)(Key + 0x20);
    }
    // Indexed by the digit: '2' picks the third character, '@'.
    static const char DigitsShifted[] = ")!@#$%^&*(";
    for (INT Key = '0'; Key <= '9'; Key++)
    {
        UnshiftedChars[Key] = (BYTE)Key;
        ShiftedChars[Key] = (BYTE)DigitsShifted[Key - '0'];
    }
    static const struct
    {
        BYTE Key, Plain, Shifted;
    } Punctuation[] = {{0xBD, '-', '_'}, {0xBB, '=', '+'}, {0xDB, '[', '{'}, {0xDD, ']', '}'}, {0xDC, '\\', '|'},
                       {0xBA, ';', ':'}, {0xDE, '\'', '"'}, {0xBC, ',', '<'}, {0xBE, '.', '>'}, {0xBF, '/', '?'}};
    for (const auto& P : Punctuation)
    {
        UnshiftedChars[P.Key] = P.Plain;
        ShiftedChars[P.Key] = P.Shifted;
    }
    static const BYTE Both[][2] = {{0x08, 8},   {0x09, 9},   {0x0D, 13},  {0x20, ' '},
                                   {0x6A, '*'}, {0x6B, '+'}, {0x6D, '-'}, {0x6F, '/'}};
    for (const auto& B : Both)
        UnshiftedChars[B[0]] = ShiftedChars[B[0]] = B[1];

    MenuWasShown = 0;
    // A new manager counts wrong pads afresh.
    iPadErrTick = 0;
    sceSifBindRpc(&InputServerRPC, USB_KEYBOARD_SERVER, 0);
}

// The first viewport with the index wins. On null PollKeyboards leaves the keyboard unread, and
// PollPad closes the pad unless it is pad 1.
UPSX2Viewport* UPSX2InputManager::ViewportOf(INT ControllerIndex) const
{
    UPSX2Client* Client = GetOuterUPSX2Client();
    for (INT i = 0; i < Client->Viewports.Num(); i++)
        if (Client->Viewports(i)->ControllerIndex == ControllerIndex)
            return Cast<UPSX2Viewport>(Client->Viewports(i));
    return nullptr;
}

void UPSX2InputManager::FindInputs(UClass* Class)
{
    InputClass = Class;
    ForwardOffset = StrafeOffset = -1;
    for (TFieldIterator<UFloatProperty> It(Class); It; ++It)
        if (!appStricmp(It->GetName(), "aForward"))
            ForwardOffset = It->Offset;
        else if (!appStricmp(It->GetName(), "aStrafe"))
            StrafeOffset = It->Offset;
}

FLOAT* UPSX2InputManager::ForwardInput(APlayerController* Controller)
{
    // An offset holds only for the class it was found in, so the cache is renewed before it is
    // used on a controller of another class.
    if (Controller->GetClass() != InputClass)
        FindInputs(Controller->GetClass());
    return ForwardOffset >= 0 ? (FLOAT*)((BYTE*)Controller + ForwardOffset) : nullptr;
}

FLOAT* UPSX2InputManager::StrafeInput(APlayerController* Controller)
{
    if (Controller->GetClass() != InputClass)
        FindInputs(Controller->GetClass());
    return StrafeOffset >= 0 ? (FLOAT*)((BYTE*)Controller + StrafeOffset) : nullptr;
}

void UPSX2InputManager::ClosePad(INT Index)
{
    FPSX2PadSlot& Pad = PadSlots[Index];
    // A refused close leaves Opened set, so the next call tries again. Clearing ActuatorAligned
    // makes PollPad align the motors anew after the port is reopened.
    if (Pad.Opened && scePadPortClose(Pad.Port, Pad.Slot))
    {
        Pad.Opened = 0;
        Pad.ActuatorAligned = 0;
    }
}

void UPSX2InputManager::CloseAllPads()
{
    for (INT i = 0; i < PADS; i++)
        ClosePad(i);
}

void UPSX2InputManager::Tick()
{
    const QWORD Now = NowFixed();
    // The unsigned subtraction wraps, so a clock that went back gives a huge difference and meets
    // the same limit as a long stall: anything over a second counts as 0.04 s.
    FLOAT Delta = (FLOAT)((DOUBLE)(Now - LastTickTime) / FixedOne);
    if (Delta > 1.0f)
        Delta = 0.04f;
    // A second poll within one frame of the virtual clock measures no time:
    // the rates below divide by it.
    if (!(Delta > 0.0f))
        Delta = 0.05f;
    LastTickTime = Now;

    // Set when the pads have just been given new ports and slots. The other pads are then skipped
    // for this pass, while the keyboards are still polled.
    UBOOL EndPass = 0;
    for (INT i = 0; i < PADS && !EndPass; i++)
        PollPad(i, Now, Delta, EndPass);
    PollKeyboards(Now);
}

// Takes one pad through its stages and returns at the first that is not ready: viewport, port,
// stable state, motor alignment, analog mode, and last the sticks and buttons. Delta belongs to
// the whole pass, so a value raised here also holds for the pads after this one.
void UPSX2InputManager::PollPad(INT i, QWORD Now, FLOAT& Delta, UBOOL& EndPass)
{
    FPSX2PadSlot& Pad = PadSlots[i];
    UPSX2Client* Client = GetOuterUPSX2Client();
    UPSX2Viewport* V = ViewportOf(i);

    // The second pad drives the first viewport on the entry map.
    UBOOL Secondary = 0;
    if (i == 1 && !V && Client->Viewports.Num())
    {
        UGameEngine* Game = Cast<UGameEngine>(Client->Engine);
        if (Game && Game->GLevel && !appStricmp(*Game->GLevel->LevelURL.Map, "Entry.vqm"))
        {
            V = Cast<UPSX2Viewport>(Client->Viewports(0));
            Secondary = V != nullptr;
        }
    }
    // Pad 1 is exempt: it stays open without a viewport of its own, and on the entry map the test
    // above lends it the first one.
    if (i != 1 && !V)
    {
        ClosePad(i);
        return;
    }
    if (i == 1 && Delta < 0.033f)
        Delta = 0.05f;

    if (!Pad.Opened)
    {
        // A refused open is tried again on the next poll. Without a multitap pads 2 and 3 carry
        // ports 2 and 3 and always stop here.
        if (Pad.Port >= 2 || scePadPortOpen(Pad.Port, Pad.Slot, PtrToAddr32(PadDMABuffer[i])) != 1)
            return;
        Pad.Opened = 1;
        Pad.NeedsSetup = 1;
    }
    else if (i != 1)
    {
        INT Kind = FirstPadKind();
        if (Kind != PAD_ID_Digital && Kind != PAD_ID_Analog)
        {
            // Asked a second time before the poll is counted, so that a single odd answer does no
            // harm.
            Kind = FirstPadKind();
            if (Kind != PAD_ID_Digital && Kind != PAD_ID_Analog)
                iPadErrTick++;
        }
    }

    APlayerController* Controller = V ? V->Actor : nullptr;
    // Good polls do not lower the count, so the 61 need not come in a row.
    if (iPadErrTick >= 61)
    {
        if (Controller)
            Controller->PadState = 1;
        iPadErrTick = 0;
    }

    const INT State = scePadGetState(Pad.Port, Pad.Slot);
    const UBOOL FirstPad = Pad.Port == 0 && Pad.Slot == 0;
    if (State == scePadStateDiscon)
    {
        Pad.NeedsSetup = 1;
        if (Controller && FirstPad)
            Controller->PadState = 1;
    }
    // Reached at the first stable poll after an opening or a reconnection, not on every one. Only
    // pad 0 then checks for a multitap, as the answer moves all the pads.
    if (State == scePadStateStable && Pad.NeedsSetup)
    {
        Pad.NeedsSetup = 0;
        if (i == 0)
        {
            // A multitap plugged in or pulled out: every pad reopens in the
            // other layout on the next poll.
            if (MultitapConnected)
            {
                if (sceMtapGetConnection(0) == 0)
                {
                    // Closing comes before the new layout is written, because ClosePad takes the
                    // port and slot to close from the same fields.
                    CloseAllPads();
                    sceMtapPortClose(0);
                    MultitapConnected = 0;
                    for (INT j = 0; j < PADS; j++)
                        PadSlots[j].Port = j, PadSlots[j].Slot = 0;
                    EndPass = 1;
                    return;
                }
            }
            else
            {
                // Opened just to ask; when no multitap answers, the port is closed again below.
                sceMtapPortOpen(0);
                if (sceMtapGetConnection(0))
                {
                    MultitapConnected = 1;
                    CloseAllPads();
                    for (INT j = 0; j < PADS; j++)
                        PadSlots[j].Port = 0, PadSlots[j].Slot = j;
                    EndPass = 1;
                    return;
                }
                sceMtapPortClose(0);
            }
        }
    }
    if (State != scePadStateStable)
        return;

    if (VibrationEnabled[i])
    {
        // Alignment and motor data go out in separate polls: an accepted alignment ends this one.
        // After a refused one the pad is still read, and the alignment is tried again next time.
        if (!Pad.ActuatorAligned)
        {
            // Byte 0 of the motor data drives the small motor and byte 1 the big one, with 0xFF
            // for unused places; hence RumbleLevel goes into Direct[1].
            static const BYTE Align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
            if (scePadSetActAlign(Pad.Port, Pad.Slot, Align))
            {
                Pad.ActuatorAligned = 1;
                return;
            }
        }
        else
        {
            // Zeros unless rumble time is left, and sent on each poll that gets here, so the big
            // motor stops at the first one after the time has run out.
            BYTE Direct[6] = {};
            if (Pad.RumbleTimeLeft > 0.f)
            {
                Direct[1] = Pad.RumbleLevel;
                Pad.RumbleTimeLeft -= Delta;
            }
            scePadSetActDirect(Pad.Port, Pad.Slot, Direct);
        }
    }

    // A digital pad reports no sticks. It is asked to change mode, and nothing is read from it
    // until it has.
    if (scePadInfoMode(Pad.Port, Pad.Slot, InfoModeCurID, 0) == PAD_ID_Digital)
    {
        scePadSetMainMode(Pad.Port, Pad.Slot, 1, 3);
        return;
    }

    const DWORD OldButtons = Pad.Buttons;
    // The button bytes are active low, the high one first: 0xF7 and 0xFF make 0xF7FF, which
    // inverts to 0x0800, Start. A failed read counts as nothing held, so held buttons get their
    // releases below.
    if (scePadRead(Pad.Port, Pad.Slot, Pad.ReadBuffer) > 0)
        Pad.Buttons = ~((DWORD)Pad.ReadBuffer[2] << 8 | Pad.ReadBuffer[3]) & 0xFFFF;
    else
        Pad.Buttons = 0;

    if (FirstPad && Controller)
    {
        // PadState goes from 1, pad lost, to 2 once Start is let go, and back to 0 at the next
        // poll that gets this far. Holding Start is not enough: the last button word must have it
        // and the new one must not.
        if (Controller->PadState == 2)
            Controller->PadState = 0;
        else if (Controller->PadState == 1 && !Pad.NeedsSetup && (OldButtons & PadStart) && !(Pad.Buttons & PadStart))
            Controller->PadState = 2;
    }

    if (V)
    {
        const FLOAT DeadZone = V->StickDeadZone;
        const bool Menu = MenuShown();

        // Left stick, up positive.
        const FLOAT X = NormalisePadStick(Pad.ReadBuffer[6]);
        const FLOAT Y = -NormalisePadStick(Pad.ReadBuffer[7]);
        (Secondary ? GStrafeJoystick1 : GStrafeJoystick) = X;
        (Secondary ? GMoveJoystick1 : GMoveJoystick) = Y;
        // Inverse to the frame time, so that value times frame time stays the same: a full stick
        // gives 1200 at 0.05 s and 3600 at a sixtieth of a second, 60 per pass in both cases.
        const FLOAT K = 60.f / Delta;
        const FLOAT Forward = K * Remap(Y, DeadZone);
        const FLOAT Strafe = K * Remap(X, DeadZone);
        if (Controller)
        {
            Controller->aStrafeStick = X;
            Controller->aMoveStick = Y;
            if (!Menu)
            {
                // Written even when 0, so that centring the stick clears the input; the events
                // below are sent only outside the dead zone.
                if (FLOAT* Input = ForwardInput(Controller))
                    *Input = Forward;
                if (FLOAT* Input = StrafeInput(Controller))
                    *Input = Strafe;
            }
        }
        if ((X < 0.f ? -X : X) > DeadZone)
            V->CauseInputEvent(Secondary ? 0xE2 : 0xE0, IST_Axis, Strafe);
        if ((Y < 0.f ? -Y : Y) > DeadZone)
            V->CauseInputEvent(Secondary ? 0xE3 : 0xE1, IST_Axis, Forward);
        // While the on-screen keyboard is up the first viewport's own pad
        // also points with the left stick: its angle (the menus drop a
        // repeated value) as the analog key, straight into the engine's
        // input entry (the viewport's passes the key codes 0 to 254 only).
        if (!Secondary && V->bVirtualKeyboard && Client->Engine && Client->Viewports.Num() &&
            Client->Viewports(0) == V)
            Client->Engine->InputEvent(V, AnalogKey, IST_Axis, PadStickAngle(X, Y, DeadZone));

        // Right stick, down positive.
        const FLOAT RX = NormalisePadStick(Pad.ReadBuffer[4]);
        FLOAT RY = NormalisePadStick(Pad.ReadBuffer[5]);
        GTurnJoystick = RX;
        GLookUpJoystick = RY;
        // Inverted only after the global is set, so GLookUpJoystick keeps the stick's own
        // direction.
        if (GGameOptions && GGameOptions->GetFlag(GOFLAG_InvertLookUp))
            RY = -RY;
        // Slows the look as the view narrows: with a ZoomLookFactor of 1, a field of view of 30
        // gives 30 / 90, a third of the speed.
        const FLOAT Zoom =
            Controller && Controller->bZoomed ? V->ZoomLookFactor * Controller->FieldOfView / 90.f : 1.f;
        FLOAT Turn = 0.f;
        if ((RX < 0.f ? -RX : RX) > DeadZone)
        {
            V->CauseInputEvent(0xE8, IST_Axis, RX);
            // Cubing keeps the sign and gives finer control near the centre: an R of 0.5 turns at
            // 0.125 of full speed.
            const FLOAT R = Remap(RX, DeadZone);
            Turn = V->TurnSpeed * R * R * R * (GGameOptions ? (FLOAT)GGameOptions->m_byTurnSensitivity : 1.f) *
                   V->HorizontalLookScale * Zoom;
        }
        FLOAT Look = 0.f;
        if ((RY < 0.f ? -RY : RY) > DeadZone)
        {
            V->CauseInputEvent(0xE9, IST_Axis, RY);
            const FLOAT R = Remap(RY, DeadZone);
            Look = V->LookSpeed * R * R * R * (GGameOptions ? (FLOAT)GGameOptions->m_byLookUpSensitivity : 1.f) *
                   V->VerticalLookScale * Zoom;
        }
        if (Controller && !Menu)
        {
            Controller->aTurn = Turn * 20.f / Delta;
            Controller->aLookUp = Look * 20.f / Delta;
        }

        // Buttons: presses and releases on the edges, then the repeat.
        auto Edge = [&](const FPadButton& Button, INT Code)
        {
            // ButtonDown records the presses already sent, so a held button gives one press. A new
            // press takes the repeat over from the button before it, and any release ends it, even
            // while another button is held.
            const UBOOL Held = (Pad.Buttons & Button.Bit) != 0;
            if (Held && !Pad.ButtonDown[Button.Down])
            {
                V->CauseInputEvent(Code, IST_Press, 0.f);
                Pad.ButtonDown[Button.Down] = 1;
                Pad.RepeatKey = Code;
                Pad.NextRepeatTime = Now + PadFirstRepeat;
            }
            else if (!Held && Pad.ButtonDown[Button.Down])
            {
                V->CauseInputEvent(Code, IST_Release, 0.f);
                Pad.ButtonDown[Button.Down] = 0;
                Pad.RepeatKey = 0;
            }
        };
        if (Secondary)
            for (const FButtonCode& B : SecondaryButtons)
                Edge(B.Button, B.Code);
        else
        {
            INT Config = GGameManager ? GGameManager->m_byButtonScheme : 0;
            if (Config > 2)
                Config = 0;
            for (INT b = 0; b < 4; b++)
                Edge(ConfiguredButtons[b], ConfiguredCodes[Config][b]);
            for (const FButtonCode& B : FixedButtons)
                Edge(B.Button, B.Code);
            // The next time is counted from Now, so this runs at most once per poll and a stall is
            // not made up by a burst. It must move on for Start and Escape too, which send no
            // repeat; otherwise the loop would not end.
            while (Pad.RepeatKey && Now > Pad.NextRepeatTime)
            {
                if (Pad.RepeatKey != KeyStart && Pad.RepeatKey != KeyEscape)
                    V->CauseInputEvent(Pad.RepeatKey, IST_Hold, 0.f);
                Pad.NextRepeatTime = Now + NextRepeat;
            }
        }
    }

    // Closing the last menu page lets go of every pad button the menus took.
    if (MenuShown())
        MenuWasShown = 1;
    // MenuWasShown is shared by the pads: the first one with a viewport to find no page left sends
    // the releases and clears it. ButtonDown is left alone, so a button still held sends another
    // release when let go.
    if (MenuWasShown && g_pDisplayPageStack && !g_pDisplayPageStack->Peek(false) && V)
    {
        for (INT Code = 0xC8; Code <= 0xD7; Code++)
            V->CauseInputEvent(Code, IST_Release, 0.f);
        MenuWasShown = 0;
    }
}

void UPSX2InputManager::SendTyped(UPSX2Viewport* Viewport, const FPSX2KeyboardSlot& Slot, INT Key)
{
    // Caps Lock and Shift cancel out, and both act on digits and punctuation as well: Caps Lock
    // alone turns 1 into !, and with Shift added it is 1 again. The comparison needs CapsLock to
    // be exactly 0 or 1.
    const UBOOL Shifted = Slot.CapsLock != (Slot.ShiftCount != 0);
    const BYTE Char = Shifted && ShiftedChars[Key] ? ShiftedChars[Key] : UnshiftedChars[Key];
    UEngine* Engine = GetOuterUPSX2Client()->Engine;
    if (Char && Engine)
        Engine->Key(Viewport, Char);
}

void UPSX2InputManager::PollKeyboards(QWORD Now)
{
    // The keyboard server comes with the USB modules; without them there
    // is nothing to poll.
    if (!SifRpcIsBound(&InputServerRPC))
        sceSifBindRpc(&InputServerRPC, USB_KEYBOARD_SERVER, 0);
    // Mode 0 waits for the server's answer, so RpcBuffer can be read as soon as the call returns.
    if (sceSifCallRpc(&InputServerRPC, USBKEY_FuncDevices, 0, RpcBuffer, USBKEY_BUFFER_SIZE, RpcBuffer,
                      USBKEY_BUFFER_SIZE, nullptr, nullptr) < 0)
        return;
    // The whole table is taken over before any events are fetched, since those calls overwrite
    // RpcBuffer.
    for (INT d = 0; d < KEYBOARDS; d++)
    {
        FPSX2KeyboardSlot& Slot = KeyboardSlots[d];
        const BYTE* Entry = RpcBuffer + USBKEY_DEVICE_ENTRY * d;
        const DWORD Id = ReadWord(Entry + 4);
        if (Id != Slot.DeviceId)
        {
            // A new identifier means another device in this place, so Shift, Caps Lock and the
            // repeat start afresh instead of carrying over from the old one.
            Slot.Connected = (BYTE)ReadWord(Entry);
            Slot.DeviceId = Id;
            Slot.CapsLock = Slot.ShiftCount = Slot.RepeatKey = 0;
        }
    }

    for (INT d = 0; d < KEYBOARDS; d++)
    {
        FPSX2KeyboardSlot& Slot = KeyboardSlots[d];
        // The port may come from the configuration, hence the range check. A keyboard without a
        // viewport is not asked for its events.
        UPSX2Viewport* V = Slot.Connected && DevicePorts[d] >= 0 && DevicePorts[d] < PADS ? ViewportOf(DevicePorts[d])
                                                                                           : nullptr;
        if (!V)
            continue;
        WriteWord(RpcBuffer, Slot.DeviceId);
        if (sceSifCallRpc(&InputServerRPC, USBKEY_FuncEvents, 0, RpcBuffer, USBKEY_BUFFER_SIZE, RpcBuffer,
                          USBKEY_BUFFER_SIZE, nullptr, nullptr) < 0)
            continue;
        for (INT n = 0; n < USBKEY_BUFFER_SIZE / USBKEY_RECORD; n++)
        {
            const BYTE* Record = RpcBuffer + USBKEY_RECORD * n;
            const DWORD Type = ReadWord(Record);
            if (Type == USBKEY_End)
                break;
            const DWORD Key = ReadWord(Record + 4);
            // The key tables have 255 entries.
            if (Key >= IK_MAX)
                continue;
            if (Type == USBKEY_Press)
            {
                V->CauseInputEvent((INT)Key, IST_Press, 0.f);
                // Counted rather than flagged: with two Shift keys held, letting go of one leaves
                // the other in force.
                if (Key == KeyShift)
                    Slot.ShiftCount++;
                else if (Key == KeyCapsLock)
                    Slot.CapsLock = !Slot.CapsLock;
                Slot.RepeatKey = (INT)Key;
                Slot.NextRepeatTime = Now + KeyFirstRepeat;
                SendTyped(V, Slot, (INT)Key);
            }
            else if (Type == USBKEY_Release)
            {
                V->CauseInputEvent((INT)Key, IST_Release, 0.f);
                // A release whose press came before the slot was reset must not take the count
                // below 0.
                if (Key == KeyShift && Slot.ShiftCount > 0)
                    Slot.ShiftCount--;
                Slot.RepeatKey = 0;
            }
            else if (Type == USBKEY_Axis)
                V->CauseInputEvent((INT)Key, IST_Axis, (FLOAT)(INT)ReadWord(Record + 8));
        }
        // Works like the pads' repeat, but sends IST_Press instead of IST_Hold and types the
        // character again.
        while (Slot.RepeatKey && Now > Slot.NextRepeatTime)
        {
            if (Slot.RepeatKey != KeyStart && Slot.RepeatKey != KeyEscape)
                V->CauseInputEvent(Slot.RepeatKey, IST_Press, 0.f);
            SendTyped(V, Slot, Slot.RepeatKey);
            Slot.NextRepeatTime = Now + NextRepeat;
        }
    }
}

// Each side has its own scale, so both ends reach full deflection: 0 gives -1, 95 gives -1/96, 96
// to 149 give 0, 150 gives 1/106 and 255 gives 1.
FLOAT NormalisePadStick(BYTE Value)
{
    if (Value < 96)
        return -(FLOAT)(96 - Value) / 96.f;
    if (Value >= 150)
        return (FLOAT)(Value - 149) / 106.f;
    return 0.f;
}

FLOAT PadStickAngle(FLOAT X, FLOAT Y, FLOAT DeadZone)
{
    if (X * X + Y * Y <= DeadZone * DeadZone)
        return -1.f;
    // Straight up is the last degree of the turn, not 0 (0 is the accept
    // position): every direction off rest points at a key.
    const FLOAT Degrees = (FLOAT)(std::atan2((DOUBLE)X, (DOUBLE)Y) * 180.0 / 3.14159265358979323846);
    // With X as atan2's first argument the angle runs clockwise from up: right is 90, down 180,
    // and left comes out as -90 and becomes 270.
    return Degrees > 0.f ? Degrees : Degrees + 360.f;
}

/*-----------------------------------------------------------------------------
	Console commands.
-----------------------------------------------------------------------------*/

UBOOL UPSX2InputManager::Exec(const char* Cmd, FOutputDevice& Ar)
{
    // ParseCommand moves Str past the word it matches, and the helpers below read the arguments
    // from there, returning false for a missing or out-of-range value.
    const char* Str = Cmd;
    auto Keyboard = [&](INT& Slot) { return Parse(Str, "DEVICE=", Slot) && Slot >= 0 && Slot < KEYBOARDS; };
    auto Index = [&](const char* Match, INT& Value) { return Parse(Str, Match, Value) && Value >= 0 && Value < PADS; };
    auto NextIndex = [&](INT& Value)
    {
        char Word[32];
        if (!ParseToken(Str, Word, sizeof(Word), 0))
            return false;
        // Digits only, so a sign or a word is refused rather than converted.
        for (const char* C = Word; *C; C++)
            if (*C < '0' || *C > '9')
                return false;
        Value = appAtoi(Word);
        return Value < PADS;
    };
    auto PadState = [&](INT i)
    {
        const FPSX2PadSlot& Pad = PadSlots[i];
        return Pad.Opened ? scePadGetState(Pad.Port, Pad.Slot) : scePadStateDiscon;
    };
    INT Slot = -1, Port = -1;

    // A known command returns 1 even when its arguments are bad; the 0 at the end is for words not
    // known here.
    if (ParseCommand(&Str, "GetDevicePort"))
    {
        if (Keyboard(Slot))
            Ar.Logf("%u", (DWORD)DevicePorts[Slot]);
        return 1;
    }
    if (ParseCommand(&Str, "GetDeviceType"))
    {
        if (Keyboard(Slot))
            Ar.Logf("%u", (DWORD)KeyboardSlots[Slot].Connected);
        return 1;
    }
    if (ParseCommand(&Str, "SetDevicePort"))
    {
        if (Keyboard(Slot) && Index("PORT=", Port))
        {
            DevicePorts[Slot] = Port;
            SaveConfig();
        }
        return 1;
    }
    if (ParseCommand(&Str, "ControllerAvailable"))
    {
        bool Available = false;
        if (Index("PORT=", Port))
        {
            // Either an open pad that is not unplugged or a connected keyboard assigned to the
            // port is enough.
            Available = PadSlots[Port].Opened && PadState(Port) != scePadStateDiscon;
            for (INT d = 0; d < KEYBOARDS && !Available; d++)
                Available = KeyboardSlots[d].Connected && DevicePorts[d] == Port;
        }
        Ar.Logf("%s", Available ? "True" : "False");
        return 1;
    }
    if (ParseCommand(&Str, "LegacyController"))
    {
        // A pad in this state gives no input, since PollPad goes on only in scePadStateStable.
        const bool Legacy = Index("PORT=", Port) && PadSlots[Port].Opened && PadState(Port) == scePadStateFindCTP1;
        Ar.Logf("%s", Legacy ? "True" : "False");
        return 1;
    }
    for (const auto& [Word, Value] : {std::pair<const char*, INT>{"EnableVibration", 1}, {"DisableVibration", 0}})
        if (ParseCommand(&Str, Word))
        {
            if (NextIndex(Port))
            {
                VibrationEnabled[Port] = Value;
                SaveConfig();
            }
            return 1;
        }
    if (ParseCommand(&Str, "VibrationEnabled"))
    {
        Ar.Logf("%s", NextIndex(Port) && VibrationEnabled[Port] ? "True" : "False");
        return 1;
    }

    const bool GetBind = ParseCommand(&Str, "GetBind");
    const bool SetBind = !GetBind && ParseCommand(&Str, "SetBind");
    if (GetBind || SetBind)
    {
        UViewport* Viewport = Index("Port=", Port) ? ViewportOf(Port) : nullptr;
        FString KeyName, Command;
        INT Key = 0;
        // Each test guards the next. When one fails, GetBind prints an empty string and SetBind
        // changes nothing.
        const bool Found = Viewport && Viewport->Input && Parse(Str, "KeyName=", KeyName) &&
                           Viewport->Input->FindKeyName(*KeyName, Key) && Key >= 0 && Key < IK_MAX;
        if (GetBind)
            Ar.Logf("%s", Found ? *Viewport->Input->KeyBindings[Key] : "");
        else if (Found && Parse(Str, "Command=", Command))
            Viewport->Input->KeyBindings[Key] = Command;
        return 1;
    }
    if (ParseCommand(&Str, "SaveBind"))
    {
        UViewport* Viewport = Index("Port=", Port) ? ViewportOf(Port) : nullptr;
        // SetBind alone changes only the bindings in memory; this saves them.
        if (Viewport && Viewport->Input)
            Viewport->Input->SaveConfig();
        return 1;
    }
    if (ParseCommand(&Str, "GetPortName"))
    {
        if (Index("Port=", Port))
        {
            // With a multitap, index 2 is port 0, slot 2 and prints 1-C; without one, index 1
            // prints 2.
            if (MultitapConnected)
                Ar.Logf("%d-%c", PadSlots[Port].Port + 1, 'A' + PadSlots[Port].Slot);
            else
                Ar.Logf("%d", PadSlots[Port].Port + 1);
        }
        return 1;
    }
    return 0;
}
