// The pad and multitap libraries on the host. Two ports with a pad each; a
// multitap on port 0 gives it four slots (0 to 3), without one port 0 has
// slot 0 only, as port 1 always. What is plugged in where, what is held and
// the sticks come from the host (console/host/PadHost.h: tests, the input
// script, a game controller in the window). The pads carry over a restart in
// place, as the hardware does.
//
// A port, slot or term out of range answers failure and touches no memory.
#pragma once

#include "console/BaseTypes.h"

enum
{
    SCE_PAD_PORTS = 2,
    SCE_PAD_SLOTS = 4,
    SCE_PAD_DMA_SIZE = 256, // the DMA area of an open port and slot
    SCE_PAD_READ_SIZE = 32, // what a read writes
};

// scePadGetState answers.
enum
{
    scePadStateDiscon = 0,   // no pad, or the port is not open
    scePadStateFindPad = 1,  // opened, the pad is being found
    scePadStateFindCTP1 = 2, // found, but without the extended protocol (a legacy pad)
    scePadStateExecCmd = 5,  // a mode change is under way
    scePadStateStable = 6,
};

// scePadInfoMode terms and the identifiers it answers.
enum
{
    InfoModeCurID = 1,   // the current identifier
    InfoModeCurExID = 2, // the extended identifier, negative when there is none
    PAD_ID_Digital = 4,
    PAD_ID_Analog = 7,
};

// Closes every port and slot. 1.
int scePadInit(int Mode);
// Closes every port and slot. 1.
int scePadEnd();
// Opens Port and Slot, DmaArea (a 32-bit main-memory address, 16-byte
// aligned, SCE_PAD_DMA_SIZE bytes) its DMA area: 1, or 0 when the slot does
// not exist, is open already, or the area is not aligned.
int scePadPortOpen(int Port, int Slot, DWORD DmaArea);
// 1 when it was open.
int scePadPortClose(int Port, int Slot);
// The state of an open slot (scePadState*): 0 without a pad; after an open,
// a plug or a mode change not stable for as many polls as the host says.
int scePadGetState(int Port, int Slot);
// A stable pad's data into Data, 32 bytes: byte 0 0, byte 1 the mode
// (identifier << 4 | 16-bit words that follow), bytes 2-3 the buttons with 0
// for held, high byte first, bytes 4-7 the right stick's X and Y and the left
// stick's X and Y (0 to 255, 128 at rest, down positive), zeros after.
// Answers 32; 0, touching nothing, when the pad is not stable.
int scePadRead(int Port, int Slot, BYTE* Data);
// Term InfoModeCurID: the current identifier (0 without a pad); term
// InfoModeCurExID: the extended identifier, -1 when none. -1 for a bad
// argument.
int scePadInfoMode(int Port, int Slot, int Term, int Offset);
// Mode 1 analog, 0 digital; Lock 0 to 3 (3 locks it). 1 when the pad takes
// it (a pad that has both modes), which starts a mode change; 0 otherwise.
int scePadSetMainMode(int Port, int Slot, int Mode, int Lock);
// The vibration motors' alignment: Align[i] names the motor byte i of the
// direct data drives (0 the small, 1 the big, 0xFF none). 1 when accepted
// (by an open pad, unless the host says it fails).
int scePadSetActAlign(int Port, int Slot, const BYTE* Align);
// The six direct bytes for the motors of an aligned pad; 1 when sent.
int scePadSetActDirect(int Port, int Slot, const BYTE* Data);

// The multitap library. Only port 0 takes one.
int sceMtapInit();
// 1 for port 0 or 1 (the port's multitap service opens, with or without a
// multitap in it); 0 otherwise.
int sceMtapPortOpen(int Port);
int sceMtapPortClose(int Port);
// 1 while a multitap is plugged into the port and its service is open.
int sceMtapGetConnection(int Port);
