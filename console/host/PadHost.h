// Host control of the pads, the multitap and the USB keyboards
// (console/Pad.h, console/UsbKeyboard.h): what is plugged in, held and
// typed, the input script that says so frame by frame, and the log of the
// vibration motors. Tests, the window and the host entry.
#pragma once

#include "console/Pad.h"
#include "console/UsbKeyboard.h"

// What kind of pad a slot holds.
enum EPadKind
{
    PADKIND_Analog,  // identifier 7
    PADKIND_Digital, // identifier 4 until switched to analog
    PADKIND_Legacy,  // found, but stays in state 2
    PADKIND_Other,   // neither: identifier 1, extended identifier 0x10
};

// Button bits, 1 = held.
enum
{
    PAD_Select = 0x0100,
    PAD_L3 = 0x0200,
    PAD_R3 = 0x0400,
    PAD_Start = 0x0800,
    PAD_Up = 0x1000,
    PAD_Right = 0x2000,
    PAD_Down = 0x4000,
    PAD_Left = 0x8000,
    PAD_L2 = 0x0001,
    PAD_R2 = 0x0002,
    PAD_L1 = 0x0004,
    PAD_R1 = 0x0008,
    PAD_Triangle = 0x0010,
    PAD_Circle = 0x0020,
    PAD_Cross = 0x0040,
    PAD_Square = 0x0080,
};

// Stick axes, in the order of the read's bytes 4 to 7.
enum EPadAxis
{
    PADAXIS_RX,
    PADAXIS_RY,
    PADAXIS_LX,
    PADAXIS_LY,
};

// Everything unplugged, released and at rest, the multitap out, the motors
// and their log cleared, no script; the libraries' ports closed.
void PadHostReset();
// A pad of Kind plugged into Port and Slot (a slot above 0 of port 0 is
// reached through the multitap); it is found again as after an open.
void PadHostPlug(INT Port, INT Slot, EPadKind Kind = PADKIND_Analog);
void PadHostUnplug(INT Port, INT Slot);
// The kind of the pad there, plugged or not.
void PadHostSetKind(INT Port, INT Slot, EPadKind Kind);
// Held buttons (PAD_* bits): set whole, or pressed and released.
void PadHostSetButtons(INT Port, INT Slot, _WORD Buttons);
void PadHostPress(INT Port, INT Slot, _WORD Buttons);
void PadHostRelease(INT Port, INT Slot, _WORD Buttons);
_WORD PadHostButtons(INT Port, INT Slot);
void PadHostSetStick(INT Port, INT Slot, EPadAxis Axis, BYTE Value);
// The multitap plugged into port 0, or out.
void PadHostSetMultitap(bool Plugged);
// Whether the pad there refuses the motors' alignment.
void PadHostSetAlignFails(INT Port, INT Slot, bool Fails);
// Polls of scePadGetState that stay unstable after an open, a plug or a
// mode change (0 by default).
void PadHostSetSettlePolls(INT Polls);

// The motors as the last direct data left them.
void PadHostMotors(INT Port, INT Slot, BYTE& Small, BYTE& Big);
// One line of the motors' log: a change of the direct bytes sent.
struct FPadRumble
{
    QWORD Frame; // vertical blanks since the clock started
    INT Port;
    INT Slot;
    BYTE Small;
    BYTE Big;
};
INT PadHostRumbleCount();
const FPadRumble& PadHostRumble(INT Index);

// USB keyboards: a device with identifier Id in device slot Slot (0 to 15),
// or none; and their key events, queued for the server's next poll.
void UsbKeyboardPlug(INT Slot, DWORD Id);
void UsbKeyboardUnplug(INT Slot);
// Type USBKEY_Press, USBKEY_Release or USBKEY_Axis; Key an EInputKey code.
void UsbKeyboardEvent(INT Slot, INT Type, INT Key, INT Value = 0);
// Registers the keyboard server on its SIF server, as loading the USB
// keyboard module does.
void UsbKeyboardStart();

// The input script: lines "<frame> <event>", each applied when the clock
// reaches that vertical blank (at the next call of the pads, the multitap,
// the keyboard server or PadHostApplyScript). Events:
//   pad PORT [SLOT] press|release BUTTON...   (Select L3 R3 Start Up Right Down
//                                              Left L2 R2 L1 R1 Triangle Circle
//                                              Cross Square)
//   pad PORT [SLOT] lx|ly|rx|ry BYTE
//   pad PORT [SLOT] plug [KIND] | unplug | kind KIND   (analog digital legacy other)
//   pad PORT [SLOT] align fail|ok
//   multitap on|off
//   keyboard SLOT plug ID | unplug
//   key SLOT press|release CODE | axis CODE VALUE
//   voice WORDS...                             (said into the headset: the
//                                              speech kit's next step while
//                                              listening recognises them,
//                                              console/host/GsapiHost.h)
// "#" starts a comment. Every field is checked (port 0-1, slot 0-3, bytes
// 0-255, codes 0-254, keyboard slots 0-15, frames ascending, known words);
// a bad line is an error "<name>:<line>: <what>" in Error and nothing of the
// script is kept. Loading replaces the script in use.
bool PadScriptLoad(const char* FileName, char* Error, INT ErrorSize);
bool PadScriptParse(const char* Text, size_t Size, const char* Name, char* Error, INT ErrorSize);
// Applies the script's events that are due now.
void PadHostApplyScript();
