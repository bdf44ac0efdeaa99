// The window stand-in (SDL2): shows the displayed picture (the GS read-out,
// 640 x 512) at every vertical blank, scaled to fill the window with its
// shape kept, and takes the window's input. The window can be resized, and
// F11 (or HostWindowSetFullScreen) fills the screen with it and back. The
// first game controller is pad port 0, a second port 1 (plugged and
// unplugged as they come and go); the window's keyboard is USB keyboard
// slot 0, and its mouse's buttons and motion are that keyboard's keys and
// axes; the big vibration motor of a pad drives its controller's rumble.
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
// Full screen (on the desktop's own mode) or a window; may be asked before
// the window opens.
void HostWindowSetFullScreen(bool FullScreen);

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
// The EInputKey code of a mouse button (SDL's numbering): 0x01 the left,
// 0x02 the right; 0 for one with none.
INT HostWindowMouseButton(INT MouseButton);
// The keyboard's axis events of the mouse's motion over a blank (window
// pixels, right and down positive): 0xE4 the move right, 0xE5 the move up
// (pushing the mouse away looks up); none for an axis that did not move.
// Returns their count.
struct FHostMouseAxis
{
    INT Key;
    INT Value;
};
INT HostWindowMouseAxes(INT Dx, INT Dy, FHostMouseAxis Out[2]);
// Where the picture goes in a window (or screen) of Width x Height pixels:
// as large as fits with the picture's shape kept, centred.
void HostWindowPictureRect(INT Width, INT Height, INT& X, INT& Y, INT& W, INT& H);
