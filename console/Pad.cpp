/*
 * Keeps a table of simulated controllers by port and slot and answers the pad and multitap calls
 * from it. The PadHost functions write what is plugged in, held and tilted; the library functions
 * read it through PadIn, which yields a pad only when its slot is reachable, open and plugged.
 * Calls that go through PadIn first apply the script events that are due, so input changes just
 * before it is looked at. A program opens a slot, polls scePadGetState until the pad has settled,
 * then reads it. Motors need scePadSetActAlign before scePadSetActDirect, whose changes are logged
 * in a ring.
 */
#include "console/host/PadHost.h"

#include "console/KeptState.h"
#include "console/host/ClockControl.h"

namespace
{
enum
{
    RUMBLE_LOG_SIZE = 4096,
    MOTOR_BYTES = 6,
    ALIGN_NONE = 0xFF,
};

// A slot: unplugged, released, sticks at rest, no motor aligned.
struct FPad
{
    UBOOL Plugged = 0;
    EPadKind Kind = PADKIND_Analog;
    INT Id = PAD_ID_Analog; // the current identifier
    _WORD Buttons = 0;
    BYTE Sticks[4] = {0x80, 0x80, 0x80, 0x80};
    UBOOL Open = 0;
    // Only scePadGetState counts this down, so a pad that is never polled after an open, a plug or
    // a mode change stays unreadable.
    INT SettleLeft = 0;  // polls still unstable
    INT SettleState = 0; // what they answer
    UBOOL AlignFails = 0;
    UBOOL Aligned = 0;
    BYTE Align[MOTOR_BYTES] = {ALIGN_NONE, ALIGN_NONE, ALIGN_NONE, ALIGN_NONE, ALIGN_NONE, ALIGN_NONE};
    BYTE Direct[MOTOR_BYTES] = {};
    BYTE Small = 0;
    BYTE Big = 0;
};

// The hardware carries over a restart in place.
XN_KEPT FPad GPads[SCE_PAD_PORTS][SCE_PAD_SLOTS];
XN_KEPT UBOOL GMultitap = 0;
XN_KEPT UBOOL GMtapOpen[SCE_PAD_PORTS];
XN_KEPT INT GSettlePolls = 0;
XN_KEPT FPadRumble GRumble[RUMBLE_LOG_SIZE];
XN_KEPT INT GRumbleCount = 0; // lines ever logged; the last RUMBLE_LOG_SIZE are kept

// A legacy pad takes the default branch and so carries the digital identifier; Kind, not Id, tells
// the two apart.
INT IdentifierOf(EPadKind Kind)
{
    switch (Kind)
    {
    case PADKIND_Analog: return PAD_ID_Analog;
    case PADKIND_Other: return 1;
    default: return PAD_ID_Digital;
    }
}

bool ValidSlot(INT Port, INT Slot)
{
    return Port >= 0 && Port < SCE_PAD_PORTS && Slot >= 0 && Slot < SCE_PAD_SLOTS;
}

// Whether the slot exists: slot 0 of each port, the others of port 0
// through an open multitap.
bool Reachable(INT Port, INT Slot)
{
    return ValidSlot(Port, Slot) && (Slot == 0 || (Port == 0 && GMultitap && GMtapOpen[0]));
}

// The pad of an open, reachable slot with a pad in it; null otherwise.
FPad* PadIn(INT Port, INT Slot)
{
    if (!Reachable(Port, Slot))
        return nullptr;
    FPad& P = GPads[Port][Slot];
    return P.Open && P.Plugged ? &P : nullptr;
}

// With GSettlePolls at 2 the next two scePadGetState calls answer State and the third answers
// stable; at 0 the pad is stable at once.
void Settle(FPad& P, INT State)
{
    P.SettleLeft = GSettlePolls;
    P.SettleState = State;
}

// A legacy pad never counts as stable, so scePadRead and scePadSetActAlign refuse it however often
// it is polled.
bool Stable(const FPad& P)
{
    return P.Kind != PADKIND_Legacy && P.SettleLeft == 0;
}

// Plugs, buttons and sticks stay as they are, since they belong to the host side; an alignment has
// to be set again after reopening.
void CloseAll()
{
    for (auto& Port : GPads)
        for (FPad& P : Port)
        {
            P.Open = 0;
            P.Aligned = 0;
        }
}

void PutRumble(INT Port, INT Slot, const FPad& P)
{
    GRumble[GRumbleCount % RUMBLE_LOG_SIZE] = {ClockVblankCount(), Port, Slot, P.Small, P.Big};
    GRumbleCount++;
}

// Unlike PadIn this ignores multitap, open and plugged state, so the host can prepare a slot
// before the program can reach it.
FPad* HostPad(INT Port, INT Slot)
{
    return ValidSlot(Port, Slot) ? &GPads[Port][Slot] : nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	The pad library.
-----------------------------------------------------------------------------*/

int scePadInit(int)
{
    PadHostApplyScript();
    CloseAll();
    return 1;
}

int scePadEnd()
{
    CloseAll();
    return 1;
}

int scePadPortOpen(int Port, int Slot, DWORD DmaArea)
{
    PadHostApplyScript();
    // Reachable comes first because it also proves the indexes valid for GPads. DmaArea is only
    // checked, not stored. No pad is needed to open a slot; one plugged in later starts settling
    // then.
    if (!Reachable(Port, Slot) || DmaArea == 0 || (DmaArea & 15) || GPads[Port][Slot].Open)
        return 0;
    FPad& P = GPads[Port][Slot];
    P.Open = 1;
    Settle(P, scePadStateFindPad);
    return 1;
}

int scePadPortClose(int Port, int Slot)
{
    // Tests ValidSlot rather than Reachable, so a slot opened through a multitap can still be
    // closed after the multitap is gone.
    if (!ValidSlot(Port, Slot) || !GPads[Port][Slot].Open)
        return 0;
    GPads[Port][Slot].Open = 0;
    GPads[Port][Slot].Aligned = 0;
    return 1;
}

int scePadGetState(int Port, int Slot)
{
    PadHostApplyScript();
    FPad* P = PadIn(Port, Slot);
    if (!P)
        return scePadStateDiscon;
    // Answered before the settle count is looked at, so a legacy pad does not use up its settling
    // polls.
    if (P->Kind == PADKIND_Legacy)
        return scePadStateFindCTP1;
    if (P->SettleLeft > 0)
    {
        P->SettleLeft--;
        return P->SettleState;
    }
    return scePadStateStable;
}

int scePadRead(int Port, int Slot, BYTE* Data)
{
    PadHostApplyScript();
    FPad* P = PadIn(Port, Slot);
    if (!P || !Data || !Stable(*P))
        return 0;
    const bool Analog = P->Id == PAD_ID_Analog;
    // Buttons holds 1 for held while the data wants 0 for held, hence the complement: with nothing
    // held both bytes are 0xFF.
    const _WORD Word = (_WORD)~P->Buttons;
    for (INT i = 0; i < SCE_PAD_READ_SIZE; i++)
        Data[i] = 0;
    // An analog pad gives 7 << 4 | 3 = 0x73, a digital one 4 << 4 | 1 = 0x41.
    Data[1] = (BYTE)(P->Id << 4 | (Analog ? 3 : 1));
    Data[2] = (BYTE)(Word >> 8);
    Data[3] = (BYTE)Word;
    for (INT i = 0; i < 4; i++)
        Data[4 + i] = Analog ? P->Sticks[i] : 0x80;
    return SCE_PAD_READ_SIZE;
}

int scePadInfoMode(int Port, int Slot, int Term, int)
{
    PadHostApplyScript();
    if (!ValidSlot(Port, Slot) || (Term != InfoModeCurID && Term != InfoModeCurExID))
        return -1;
    const FPad* P = PadIn(Port, Slot);
    if (Term == InfoModeCurID)
        return P ? P->Id : 0;
    return P && P->Kind == PADKIND_Other ? 0x10 : -1;
}

int scePadSetMainMode(int Port, int Slot, int Mode, int Lock)
{
    PadHostApplyScript();
    FPad* P = PadIn(Port, Slot);
    // The mode may be changed while the pad is still settling; Settle then starts the count anew.
    if (!P || (P->Kind != PADKIND_Analog && P->Kind != PADKIND_Digital) || (Mode != 0 && Mode != 1) || Lock < 0 ||
        Lock > 3)
        return 0;
    P->Id = Mode ? PAD_ID_Analog : PAD_ID_Digital;
    Settle(*P, scePadStateExecCmd);
    return 1;
}

int scePadSetActAlign(int Port, int Slot, const BYTE* Align)
{
    PadHostApplyScript();
    FPad* P = PadIn(Port, Slot);
    if (!P || !Align || P->AlignFails || !Stable(*P))
        return 0;
    for (INT i = 0; i < MOTOR_BYTES; i++)
        P->Align[i] = Align[i];
    P->Aligned = 1;
    return 1;
}

int scePadSetActDirect(int Port, int Slot, const BYTE* Data)
{
    PadHostApplyScript();
    FPad* P = PadIn(Port, Slot);
    if (!P || !Data || !P->Aligned)
        return 0;
    bool Changed = false;
    BYTE Small = 0, Big = 0;
    for (INT i = 0; i < MOTOR_BYTES; i++)
    {
        // Compares the raw bytes, so a change in a byte that drives no motor logs a line too,
        // while sending the same six bytes again logs nothing.
        Changed = Changed || P->Direct[i] != Data[i];
        P->Direct[i] = Data[i];
        // With Align {0, 1, 0xFF...} and Data {1, 0x80, ...} Small becomes 1 and Big 0x80. A motor
        // that no byte is aligned to gets 0, and if several bytes name one motor the last wins.
        if (P->Align[i] == 0)
            Small = Data[i];
        else if (P->Align[i] == 1)
            Big = Data[i];
    }
    P->Small = Small;
    P->Big = Big;
    if (Changed)
        PutRumble(Port, Slot, *P);
    return 1;
}

/*-----------------------------------------------------------------------------
	The multitap library.
-----------------------------------------------------------------------------*/

int sceMtapInit()
{
    return 1;
}

int sceMtapPortOpen(int Port)
{
    PadHostApplyScript();
    if (Port < 0 || Port >= SCE_PAD_PORTS)
        return 0;
    GMtapOpen[Port] = 1;
    return 1;
}

int sceMtapPortClose(int Port)
{
    if (Port < 0 || Port >= SCE_PAD_PORTS || !GMtapOpen[Port])
        return 0;
    GMtapOpen[Port] = 0;
    return 1;
}

int sceMtapGetConnection(int Port)
{
    PadHostApplyScript();
    // Port 1 may have its service open and still answers 0.
    return Port == 0 && GMultitap && GMtapOpen[0] ? 1 : 0;
}

/*-----------------------------------------------------------------------------
	Host control.
-----------------------------------------------------------------------------*/

void PadHostReset()
{
    for (auto& Port : GPads)
        for (FPad& P : Port)
            P = FPad();
    GMultitap = 0;
    GMtapOpen[0] = GMtapOpen[1] = 0;
    GSettlePolls = 0;
    GRumbleCount = 0;
    // A size of 0 holds no lines, so this installs an empty script and no old event is applied
    // after the reset.
    PadScriptParse("", 0, "", nullptr, 0);
    for (INT Slot = 0; Slot < USBKEY_DEVICES; Slot++)
        UsbKeyboardUnplug(Slot);
}

void PadHostPlug(INT Port, INT Slot, EPadKind Kind)
{
    if (FPad* P = HostPad(Port, Slot))
    {
        P->Plugged = 1;
        P->Kind = Kind;
        P->Id = IdentifierOf(Kind);
        Settle(*P, scePadStateFindPad);
    }
}

void PadHostUnplug(INT Port, INT Slot)
{
    // Open is left set, so a pad plugged in again is found without the program reopening the slot.
    if (FPad* P = HostPad(Port, Slot))
        P->Plugged = 0;
}

// Neither plugs the pad in nor makes it settle, which is the difference from PadHostPlug.
void PadHostSetKind(INT Port, INT Slot, EPadKind Kind)
{
    if (FPad* P = HostPad(Port, Slot))
    {
        P->Kind = Kind;
        P->Id = IdentifierOf(Kind);
    }
}

void PadHostSetButtons(INT Port, INT Slot, _WORD Buttons)
{
    if (FPad* P = HostPad(Port, Slot))
        P->Buttons = Buttons;
}

void PadHostPress(INT Port, INT Slot, _WORD Buttons)
{
    if (FPad* P = HostPad(Port, Slot))
        P->Buttons |= Buttons;
}

void PadHostRelease(INT Port, INT Slot, _WORD Buttons)
{
    if (FPad* P = HostPad(Port, Slot))
        P->Buttons &= (_WORD)~Buttons;
}

_WORD PadHostButtons(INT Port, INT Slot)
{
    const FPad* P = HostPad(Port, Slot);
    return P ? P->Buttons : 0;
}

void PadHostSetStick(INT Port, INT Slot, EPadAxis Axis, BYTE Value)
{
    FPad* P = HostPad(Port, Slot);
    // Axis indexes Sticks directly, so a value outside the four axes must be dropped here.
    if (P && Axis >= PADAXIS_RX && Axis <= PADAXIS_LY)
        P->Sticks[Axis] = Value;
}

void PadHostSetMultitap(bool Plugged)
{
    GMultitap = Plugged;
}

void PadHostSetAlignFails(INT Port, INT Slot, bool Fails)
{
    if (FPad* P = HostPad(Port, Slot))
        P->AlignFails = Fails;
}

void PadHostSetSettlePolls(INT Polls)
{
    GSettlePolls = Polls > 0 ? Polls : 0;
}

void PadHostMotors(INT Port, INT Slot, BYTE& Small, BYTE& Big)
{
    const FPad* P = HostPad(Port, Slot);
    Small = P && P->Plugged ? P->Small : 0;
    Big = P && P->Plugged ? P->Big : 0;
}

INT PadHostRumbleCount()
{
    return GRumbleCount < RUMBLE_LOG_SIZE ? GRumbleCount : RUMBLE_LOG_SIZE;
}

const FPadRumble& PadHostRumble(INT Index)
{
    // After 5000 lines the oldest kept is number 904, at ring place 904, which is also where the
    // next line will go. Index counts from the oldest and must be below PadHostRumbleCount().
    const INT First = GRumbleCount < RUMBLE_LOG_SIZE ? 0 : GRumbleCount - RUMBLE_LOG_SIZE;
    return GRumble[(First + Index) % RUMBLE_LOG_SIZE];
}
