// The USB keyboard server on the IOP (loaded with the program's own USB
// module): SIF server 0x80000210, one 512-byte buffer each way, words
// little-endian.
//   Function 0, the device table: 16 entries of 8 bytes at the start of the
//   reply, entry d at 8d: a status word (its low byte nonzero when a device
//   is in slot d) and the device's identifier.
//   Function 1, a keyboard's events: request word 0 the device identifier;
//   the reply is records of 12 bytes (type, key, axis value) ended by a
//   record of type 0, within the receive size. An unknown identifier answers
//   type 0 at once; events that do not fit wait for the next call.
// The host puts keyboards and their keys in (console/host/PadHost.h).
#pragma once

#include "console/BaseTypes.h"

enum : DWORD
{
    USB_KEYBOARD_SERVER = 0x80000210,
};

enum
{
    USBKEY_FuncDevices = 0,
    USBKEY_FuncEvents = 1,
    USBKEY_BUFFER_SIZE = 512,
    USBKEY_DEVICES = 16,
    USBKEY_DEVICE_ENTRY = 8,
    USBKEY_RECORD = 12,
    // Record types.
    USBKEY_End = 0,
    USBKEY_Press = 1,
    USBKEY_Release = 2,
    USBKEY_Axis = 3,
};
