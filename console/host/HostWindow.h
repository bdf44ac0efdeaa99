// The window stand-in (SDL2): shows the displayed picture (the GS read-out,
// 640 x 512) at every vertical blank and takes the window's input. The
// first game controller is pad port 0, a second port 1 (plugged and
// unplugged as they come and go); the window's keyboard is USB keyboard
// slot 0; the big vibration motor of a pad drives its controller's rumble.
// Opened only by the host entry ("--window"): runs are headless otherwise,
// and tests never open it.
#pragma once

#include "console/BaseTypes.h"

enum
{
    HOST_WINDOW_KEYBOARD_ID = 1, // the window keyboard's USB device identifier
};

// Opens the window and the game controllers and has the clock call
// HostWindowBlank at every vertical blank. False, with a message in Error,
// when there is no display (or SDL cannot start).
bool HostWindowStart(char* Error, INT ErrorSize);
// Closes it again.
void HostWindowStop();
bool HostWindowOpen();
// The window's work of one vertical blank: its events (controllers, keys,
// closing), the motors, the picture.
void HostWindowBlank();
// Whether the user closed the window.
bool HostWindowClosed();

// The mappings, for tests (values are SDL's).
// The pad button bit of a controller button (SDL_GameControllerButton); 0
// for none.
_WORD HostWindowButton(INT ControllerButton);
// The pad stick (EPadAxis) a controller axis (SDL_GameControllerAxis) moves;
// -1 for a trigger.
INT HostWindowStickAxis(INT ControllerAxis);
// The button a trigger axis holds (L2 or R2) when it is pressed past a
// quarter of its travel; 0 for a stick axis.
_WORD HostWindowTriggerButton(INT ControllerAxis);
// A stick byte from a controller axis value (-32768..32767, down positive):
// 0..255, 128 at rest.
BYTE HostWindowStickByte(INT AxisValue);
// The EInputKey code of a key (SDL_Scancode): capitals and digits by their
// ASCII codes, 0x10 shift, 0x14 caps lock, punctuation and the editing keys
// by their key codes; 0 for a key with none.
INT HostWindowKeyCode(INT Scancode);
