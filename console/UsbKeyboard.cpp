#include "console/UsbKeyboard.h"

#include "console/KeptState.h"
#include "console/host/PadHost.h"
#include "console/host/SifServer.h"

namespace
{
enum { QUEUE_SIZE = 256 };

struct FKeyEvent
{
    INT Type;
    INT Key;
    INT Value;
};

struct FKeyboard
{
    UBOOL Present;
    DWORD Id;
    INT Head;  // the oldest event waiting
    INT Count; // events waiting
    FKeyEvent Queue[QUEUE_SIZE];
};

// The IOP side carries over a restart in place.
XN_KEPT FKeyboard GKeyboards[USBKEY_DEVICES];

bool ValidSlot(INT Slot)
{
    return Slot >= 0 && Slot < USBKEY_DEVICES;
}

// Function 0: the device table, as much of it as the reply holds.
void WriteDevices(BYTE* Reply, INT ReplySize)
{
    for (INT d = 0; d < USBKEY_DEVICES && (d + 1) * USBKEY_DEVICE_ENTRY <= ReplySize; d++)
    {
        appPutLE32(Reply + d * USBKEY_DEVICE_ENTRY, GKeyboards[d].Present ? 1 : 0);
        appPutLE32(Reply + d * USBKEY_DEVICE_ENTRY + 4, GKeyboards[d].Present ? GKeyboards[d].Id : 0);
    }
}

// Function 1: the waiting events of the keyboard Id, as many as fit before
// the closing record of type 0 (the reply comes zeroed).
void WriteEvents(DWORD Id, BYTE* Reply, INT ReplySize)
{
    FKeyboard* K = nullptr;
    for (FKeyboard& Each : GKeyboards)
        if (Each.Present && Each.Id == Id)
            K = &Each;
    if (!K)
        return;
    const INT Room = (ReplySize < USBKEY_BUFFER_SIZE ? ReplySize : USBKEY_BUFFER_SIZE) / USBKEY_RECORD - 1;
    for (INT n = 0; n < Room && K->Count > 0; n++)
    {
        const FKeyEvent& E = K->Queue[K->Head];
        BYTE* Record = Reply + n * USBKEY_RECORD;
        appPutLE32(Record, (DWORD)E.Type);
        appPutLE32(Record + 4, (DWORD)E.Key);
        appPutLE32(Record + 8, (DWORD)E.Value);
        K->Head = (K->Head + 1) % QUEUE_SIZE;
        K->Count--;
    }
}

void Serve(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize, void*)
{
    PadHostApplyScript();
    if (Command == USBKEY_FuncDevices)
        WriteDevices(Reply, ReplySize);
    else if (Command == USBKEY_FuncEvents && ParamSize >= 4)
        WriteEvents(appGetLE32(Params), Reply, ReplySize);
}
} // namespace

void UsbKeyboardStart()
{
    SifRegisterServer(USB_KEYBOARD_SERVER, Serve, nullptr);
}

void UsbKeyboardPlug(INT Slot, DWORD Id)
{
    if (ValidSlot(Slot))
        GKeyboards[Slot] = {1, Id, 0, 0, {}};
}

void UsbKeyboardUnplug(INT Slot)
{
    if (ValidSlot(Slot))
        GKeyboards[Slot] = {};
}

void UsbKeyboardEvent(INT Slot, INT Type, INT Key, INT Value)
{
    if (!ValidSlot(Slot) || !GKeyboards[Slot].Present || Type < USBKEY_Press || Type > USBKEY_Axis || Key < 0 ||
        Key > 254)
        return;
    FKeyboard& K = GKeyboards[Slot];
    // A full queue drops the newest: the keyboard's own buffer has overflowed.
    if (K.Count == QUEUE_SIZE)
        return;
    K.Queue[(K.Head + K.Count) % QUEUE_SIZE] = {Type, Key, Type == USBKEY_Axis ? Value : 0};
    K.Count++;
}
