// The pad, multitap and USB keyboard stand-ins, and the input script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/Addr32.h"
#include "console/Pad.h"
#include "console/Sif.h"
#include "console/UsbKeyboard.h"
#include "console/host/ClockControl.h"
#include "console/host/IopModules.h"
#include "console/host/PadHost.h"
#include "console/host/SifServer.h"
#include "fixtures/HostTree.h"

namespace
{
// Each port and slot has its own area, so pads open at the same time never share one. The
// alignment belongs to the whole array; the inner areas keep it only while SCE_PAD_DMA_SIZE is a
// multiple of 64.
alignas(64) BYTE GDma[SCE_PAD_PORTS][SCE_PAD_SLOTS][SCE_PAD_DMA_SIZE];
// Holds both the request and the reply of a keyboard call, so its contents last only until the
// next CallKeyboards.
alignas(16) BYTE GRpc[USBKEY_BUFFER_SIZE];

DWORD Dma(INT Port, INT Slot)
{
    return PtrToAddr32(GDma[Port][Slot]);
}

// There is no TearDown: whatever a test leaves plugged or open is cleared by the SetUp of the next
// one. The keyboard server is not part of this, so tests that need it start it themselves.
class PadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClockStart(CLOCK_Virtual);
        PadHostReset();
        // Closes the ports an earlier test left open; otherwise the first scePadPortOpen would
        // answer 0.
        scePadInit(0);
    }

    // A read into a buffer filled with 0xEE: its answer and bytes.
    static INT Read(INT Port, INT Slot, std::vector<BYTE>& Bytes)
    {
        // 40 bytes are 8 more than a read writes, so the fill shows both a read that writes too
        // much and one that should have written nothing.
        Bytes.assign(40, 0xEE);
        return scePadRead(Port, Slot, Bytes.data());
    }
};
} // namespace

TEST_F(PadTest, AReadGivesTheInvertedButtonsHighByteFirstAndTheSticks)
{
    PadHostPlug(0, 0);
    ASSERT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 1);
    EXPECT_EQ(scePadGetState(0, 0), scePadStateStable);
    // A held button is a cleared bit. PAD_Cross is bit 0x40 of the low byte, so 0xFF becomes 0xBF;
    // PAD_Start is bit 0x08 of the high byte, which becomes 0xF7. The last case clears one bit in
    // each byte, which would show the two being swapped.
    const struct
    {
        _WORD Held;
        BYTE High;
        BYTE Low;
    } Cases[] = {{0, 0xFF, 0xFF}, {PAD_Cross, 0xFF, 0xBF}, {PAD_Start, 0xF7, 0xFF}, {PAD_L2 | PAD_Up, 0xEF, 0xFE}};
    std::vector<BYTE> Bytes;
    for (const auto& C : Cases)
    {
        PadHostSetButtons(0, 0, C.Held);
        ASSERT_EQ(Read(0, 0, Bytes), SCE_PAD_READ_SIZE);
        EXPECT_EQ(Bytes[0], 0);
        EXPECT_EQ(Bytes[1], 0x73);
        EXPECT_EQ(Bytes[2], C.High) << C.Held;
        EXPECT_EQ(Bytes[3], C.Low) << C.Held;
        // Sticks nobody has moved rest at 0x80.
        EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + 4, Bytes.begin() + 8), std::vector<BYTE>(4, 0x80));
        // 32 bytes written, no more.
        EXPECT_EQ(Bytes[31], 0);
        EXPECT_EQ(Bytes[32], 0xEE);
    }
    // The two axes get opposite extremes so that their places can be told apart: RY lands in byte
    // 5 and LX in byte 6, while bytes 4 and 7 stay at 0x80.
    PadHostSetStick(0, 0, PADAXIS_LX, 0);
    PadHostSetStick(0, 0, PADAXIS_RY, 255);
    Read(0, 0, Bytes);
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + 4, Bytes.begin() + 8), (std::vector<BYTE>{0x80, 255, 0, 0x80}));

    // Unplugged: state 0, and a read touches nothing.
    PadHostUnplug(0, 0);
    // The port is still open here; the state follows the pad, not just the port.
    EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);
    EXPECT_EQ(Read(0, 0, Bytes), 0);
    EXPECT_EQ(Bytes, std::vector<BYTE>(40, 0xEE));
}

TEST_F(PadTest, KindsAnswerTheirIdentifiersAndStates)
{
    // With 2, a newly plugged pad answers two polls as still being looked for and is stable on the
    // third.
    PadHostSetSettlePolls(2);
    PadHostPlug(0, 0, PADKIND_Analog);
    PadHostPlug(1, 0, PADKIND_Digital);
    ASSERT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 1);
    ASSERT_EQ(scePadPortOpen(1, 0, Dma(1, 0)), 1);
    // Found after the polls the host asked for.
    for (INT Expected : {scePadStateFindPad, scePadStateFindPad, scePadStateStable})
        EXPECT_EQ(scePadGetState(0, 0), Expected);
    EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurID, 0), PAD_ID_Analog);
    EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurExID, 0), -1);

    // A digital pad answers 4 until switched to analog, which takes its polls.
    scePadGetState(1, 0);
    // Each pad counts its own polls. The loop above polled only port 0, so port 1 needs these two
    // before it is settled.
    scePadGetState(1, 0);
    EXPECT_EQ(scePadInfoMode(1, 0, InfoModeCurID, 0), PAD_ID_Digital);
    std::vector<BYTE> Bytes;
    ASSERT_EQ(Read(1, 0, Bytes), SCE_PAD_READ_SIZE);
    EXPECT_EQ(Bytes[1], 0x41);
    // The 1 says that the request was taken, not that it is done: the identifier is analog only
    // after the two busy polls below.
    EXPECT_EQ(scePadSetMainMode(1, 0, 1, 3), 1);
    for (INT Expected : {scePadStateExecCmd, scePadStateExecCmd, scePadStateStable})
        EXPECT_EQ(scePadGetState(1, 0), Expected);
    EXPECT_EQ(scePadInfoMode(1, 0, InfoModeCurID, 0), PAD_ID_Analog);

    // A legacy pad stays in state 2 and is never read; another kind has an
    // extended identifier and no analog mode.
    PadHostSetSettlePolls(0);
    // The port stays open while the pad in it is exchanged, so the new kind answers without
    // another scePadPortOpen.
    PadHostPlug(1, 0, PADKIND_Legacy);
    // No settling polls are asked for now, so repeating the poll shows that this state is lasting
    // and not a step on the way to stable.
    for (INT i = 0; i < 3; i++)
        EXPECT_EQ(scePadGetState(1, 0), scePadStateFindCTP1);
    EXPECT_EQ(Read(1, 0, Bytes), 0);
    PadHostPlug(1, 0, PADKIND_Other);
    EXPECT_EQ(scePadInfoMode(1, 0, InfoModeCurID, 0), 1);
    EXPECT_EQ(scePadInfoMode(1, 0, InfoModeCurExID, 0), 0x10);
    EXPECT_EQ(scePadSetMainMode(1, 0, 1, 3), 0);
}

TEST_F(PadTest, OpensCloseAndRefuseWhatIsOutOfRange)
{
    PadHostPlug(0, 0);
    ASSERT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 1);
    EXPECT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 0); // open already
    // Initialising closes every port: opening again works, after a restart too.
    EXPECT_EQ(scePadInit(0), 1);
    // The pad is still plugged in, but a closed port answers as if nothing were there.
    EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);
    EXPECT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 1);
    EXPECT_EQ(scePadPortClose(0, 0), 1);
    EXPECT_EQ(scePadPortClose(0, 0), 0);

    EXPECT_EQ(scePadPortOpen(0, 0, Dma(0, 0) + 8), 0); // a DMA area must be aligned
    // Zero would pass a check of alignment alone, so it has to be refused in its own right.
    EXPECT_EQ(scePadPortOpen(0, 0, 0), 0);
    EXPECT_EQ(scePadPortOpen(0, 1, Dma(0, 1)), 0); // no multitap
    EXPECT_EQ(scePadPortOpen(1, 1, Dma(1, 1)), 0);
    std::vector<BYTE> Bytes;
    // Each pair has one number just outside ports 0 to 1 or slots 0 to 3, on either side. The DMA
    // area is that of port 0, slot 0, because Dma(Port, Slot) would index outside GDma, and
    // because a valid area leaves the port or slot as the only reason to refuse.
    for (auto [Port, Slot] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1}})
    {
        EXPECT_EQ(scePadPortOpen(Port, Slot, Dma(0, 0)), 0);
        EXPECT_EQ(scePadGetState(Port, Slot), scePadStateDiscon);
        EXPECT_EQ(Read(Port, Slot, Bytes), 0);
        EXPECT_EQ(Bytes, std::vector<BYTE>(40, 0xEE));
        EXPECT_EQ(scePadInfoMode(Port, Slot, InfoModeCurID, 0), -1);
        EXPECT_EQ(scePadPortClose(Port, Slot), 0);
    }
    // The port was closed above. It is opened again so that the refusals below come from the
    // arguments and not from a closed port.
    scePadPortOpen(0, 0, Dma(0, 0));
    EXPECT_EQ(scePadInfoMode(0, 0, 3, 0), -1);
    EXPECT_EQ(scePadInfoMode(0, 0, 0, 0), -1);
    // The same call with 3 as its last argument is accepted for the digital pad in the test of the
    // kinds.
    EXPECT_EQ(scePadSetMainMode(0, 0, 1, 4), 0);
    EXPECT_EQ(scePadSetActAlign(0, 0, nullptr), 0);
}

TEST_F(PadTest, AMultitapGivesPortZeroFourSlots)
{
    PadHostSetMultitap(true);
    for (INT Slot = 0; Slot < SCE_PAD_SLOTS; Slot++)
    {
        PadHostPlug(0, Slot);
        // Each slot holds a different button, so a read that answered for the wrong slot would
        // show. Slot 2 holds 1 << 2 = 4, which reads back inverted as 0xFB.
        PadHostSetButtons(0, Slot, (_WORD)(1 << Slot));
    }
    EXPECT_EQ(sceMtapInit(), 1);
    EXPECT_EQ(sceMtapGetConnection(0), 0); // not open yet
    // The multitap and the pad in slot 1 are both plugged in, yet the slot stays shut until
    // sceMtapPortOpen has opened the port.
    EXPECT_EQ(scePadPortOpen(0, 1, Dma(0, 1)), 0);
    EXPECT_EQ(sceMtapPortOpen(0), 1);
    EXPECT_EQ(sceMtapGetConnection(0), 1);
    EXPECT_EQ(sceMtapGetConnection(1), 0);
    std::vector<BYTE> Bytes;
    for (INT Slot = 0; Slot < SCE_PAD_SLOTS; Slot++)
    {
        ASSERT_EQ(scePadPortOpen(0, Slot, Dma(0, Slot)), 1) << Slot;
        ASSERT_EQ(Read(0, Slot, Bytes), SCE_PAD_READ_SIZE);
        EXPECT_EQ(Bytes[3], (BYTE)~(1 << Slot)) << Slot;
    }
    // Pulled out: slots 1 to 3 are gone, slot 0 reads on.
    PadHostSetMultitap(false);
    // A connection needs the multitap to be present as well as its port open.
    EXPECT_EQ(sceMtapGetConnection(0), 0);
    for (INT Slot = 1; Slot < SCE_PAD_SLOTS; Slot++)
        EXPECT_EQ(scePadGetState(0, Slot), scePadStateDiscon) << Slot;
    EXPECT_EQ(Read(0, 0, Bytes), SCE_PAD_READ_SIZE);
    // Pulling the multitap out did not close its port, so there is still something to close.
    EXPECT_EQ(sceMtapPortClose(0), 1);
    EXPECT_EQ(sceMtapPortOpen(2), 0);
}

// Each change of the direct bytes is a line of the motors' log.
TEST_F(PadTest, TheMotorsLogEachChange)
{
    // With this alignment the first direct byte is logged as Small and the second as Big, which is
    // why On gives Small 0 and Big 127.
    static const BYTE Align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    static const BYTE On[6] = {0, 127, 0, 0, 0, 0}, Off[6] = {};
    PadHostPlug(0, 0);
    scePadPortOpen(0, 0, Dma(0, 0));
    EXPECT_EQ(scePadSetActDirect(0, 0, On), 0); // not aligned yet
    // A failed alignment is not final: the same call succeeds once the host stops failing it.
    PadHostSetAlignFails(0, 0, true);
    EXPECT_EQ(scePadSetActAlign(0, 0, Align), 0);
    PadHostSetAlignFails(0, 0, false);
    EXPECT_EQ(scePadSetActAlign(0, 0, Align), 1);
    // The log takes its frame from the virtual clock, so the first entry carries 3 and, one blank
    // later, the second carries 4.
    ClockVblanks(3);
    EXPECT_EQ(scePadSetActDirect(0, 0, On), 1);
    // Repeating the same bytes succeeds but changes nothing, so three accepted calls leave two
    // entries.
    EXPECT_EQ(scePadSetActDirect(0, 0, On), 1);
    ClockVblanks(1);
    EXPECT_EQ(scePadSetActDirect(0, 0, Off), 1);
    // This must stop the test on a wrong count, since the entries are fetched by index right
    // after.
    ASSERT_EQ(PadHostRumbleCount(), 2);
    const FPadRumble& First = PadHostRumble(0);
    const FPadRumble& Second = PadHostRumble(1);
    EXPECT_EQ(First.Frame, 3u);
    EXPECT_EQ(First.Port, 0);
    EXPECT_EQ(First.Slot, 0);
    EXPECT_EQ(First.Small, 0);
    EXPECT_EQ(First.Big, 127);
    EXPECT_EQ(Second.Frame, 4u);
    EXPECT_EQ(Second.Big, 0);
}

namespace
{
// Function Function of the keyboard server with Word as request word 0, the
// answer received into RecvSize bytes of a buffer filled with 0xEE.
std::vector<BYTE> CallKeyboards(DWORD Function, DWORD Word, INT RecvSize = USBKEY_BUFFER_SIZE)
{
    SifRpcClient Client;
    sceSifBindRpc(&Client, USB_KEYBOARD_SERVER, 0);
    // The fill has to come before the request word, which it would overwrite. Whatever is still
    // 0xEE after the call was written by neither the request nor the reply.
    std::memset(GRpc, 0xEE, sizeof(GRpc));
    appPutLE32(GRpc, Word);
    // The request is sent at full size whatever RecvSize is; only the reply is limited.
    EXPECT_EQ(sceSifCallRpc(&Client, Function, 0, GRpc, USBKEY_BUFFER_SIZE, GRpc, RecvSize, nullptr, nullptr), 0);
    // The whole buffer is returned, not just RecvSize bytes, so that a caller can check the fill
    // behind the reply.
    return std::vector<BYTE>(GRpc, GRpc + sizeof(GRpc));
}

// The records of an event reply up to the closing type 0: type, key, value.
std::vector<std::vector<INT>> Records(const std::vector<BYTE>& Reply)
{
    std::vector<std::vector<INT>> Out;
    // A record is three little-endian words, 12 bytes. The size is tested before the type is read,
    // so a reply without a closing record ends at its last whole record: 36 bytes give three at
    // most. The casts turn a value stored as 0xFFFFFFFB back into -5.
    for (size_t At = 0; At + 12 <= Reply.size() && appGetLE32(&Reply[At]) != 0; At += 12)
        Out.push_back({(INT)appGetLE32(&Reply[At]), (INT)appGetLE32(&Reply[At + 4]), (INT)appGetLE32(&Reply[At + 8])});
    return Out;
}
} // namespace

TEST_F(PadTest, TheKeyboardServerGivesTheDeviceTableAndEachKeyboardsEvents)
{
    UsbKeyboardStart();
    UsbKeyboardPlug(3, 0x1234);
    std::vector<BYTE> Table = CallKeyboards(USBKEY_FuncDevices, 0);
    // The table has 8 bytes for each slot, with the identifier in the second word: slot 3 starts
    // at 3 * 8 = 24 and its identifier is at 28. The 16 slots end at byte 128.
    EXPECT_EQ(appGetLE32(&Table[24]) & 0xFF, 1u);
    EXPECT_EQ(appGetLE32(&Table[28]), 0x1234u);
    EXPECT_EQ(appGetLE32(&Table[0]), 0u);
    EXPECT_EQ(Table[128], 0); // the rest of the reply is the server's zeros

    UsbKeyboardEvent(3, USBKEY_Press, 0x41);
    UsbKeyboardEvent(3, USBKEY_Release, 0x41);
    UsbKeyboardEvent(3, USBKEY_Axis, 0xE0, -5);
    // Events are asked for by device identifier, not by slot, and come back in the order they
    // happened.
    EXPECT_EQ(Records(CallKeyboards(USBKEY_FuncEvents, 0x1234)),
              (std::vector<std::vector<INT>>{{1, 0x41, 0}, {2, 0x41, 0}, {3, 0xE0, -5}}));
    // Giving the events out removes them, so a second request finds none. An identifier no
    // keyboard has gets an empty reply in the same way.
    EXPECT_EQ(Records(CallKeyboards(USBKEY_FuncEvents, 0x1234)).size(), 0u);
    EXPECT_EQ(appGetLE32(CallKeyboards(USBKEY_FuncEvents, 0x9999).data()), 0u);

    // A reply never runs past the receive size: what does not fit waits.
    for (INT Key = 0x30; Key < 0x35; Key++)
        UsbKeyboardEvent(3, USBKEY_Press, Key);
    // 36 bytes have room for three records, but the closing type 0 takes the place of the third.
    // Two of the five presses come now and the other three with the next request.
    const std::vector<BYTE> Short = CallKeyboards(USBKEY_FuncEvents, 0x1234, 36);
    EXPECT_EQ(Records(std::vector<BYTE>(Short.begin(), Short.begin() + 36)).size(), 2u);
    EXPECT_EQ(Short[36], 0xEE);
    EXPECT_EQ(Records(CallKeyboards(USBKEY_FuncEvents, 0x1234)).size(), 3u);
    // The table is cut at the receive size as well, here after its first entry.
    const std::vector<BYTE> Tiny = CallKeyboards(USBKEY_FuncDevices, 0, 8);
    EXPECT_EQ(Tiny[8], 0xEE);

    UsbKeyboardUnplug(3);
    EXPECT_EQ(CallKeyboards(USBKEY_FuncDevices, 0)[24], 0);
}

TEST_F(PadTest, LoadingTheUsbModuleStartsTheKeyboardServer)
{
    // Without it the input manager's poll finds no server and every key of
    // every keyboard is dropped.
    SifRegisterServer(USB_KEYBOARD_SERVER, nullptr, nullptr);
    // Registering a null handler removed any server an earlier test had started. Without that, the
    // last check could pass even if loading the module did nothing.
    SifRpcClient Client{};
    sceSifBindRpc(&Client, USB_KEYBOARD_SERVER, 0);
    ASSERT_FALSE(SifRpcIsBound(&Client));
    ASSERT_TRUE(IopHostLoadModule("cdrom0:\\QUIRN_DM\\IRX\\PSX2USBC.IRX;1"));
    // The first bind found no server, so the client has to bind again once the module is loaded.
    sceSifBindRpc(&Client, USB_KEYBOARD_SERVER, 0);
    EXPECT_TRUE(SifRpcIsBound(&Client));
}

TEST_F(PadTest, TheScriptAppliesEachEventAtItsBlank)
{
    // Button names are matched without regard to case, one event may name several buttons, and the
    // number after the port is a slot, 0 when left out.
    const char* Script = "# a pad, a keyboard and a multitap\n"
                         "0 pad 0 plug analog\n"
                         "2 pad 0 press Cross start\n"
                         "2 pad 0 lx 0\n"
                         "3 pad 0 release Cross\n"
                         "3 keyboard 2 plug 0x1234\n"
                         "4 key 2 press 65   # 'A'\n"
                         "4 multitap on\n"
                         "5 pad 0 2 plug digital\n"
                         "6 pad 0 unplug\n";
    char Error[256] = "";
    ASSERT_TRUE(PadScriptParse(Script, std::strlen(Script), "s.txt", Error, sizeof(Error))) << Error;
    UsbKeyboardStart();
    // Applies what is due at frame 0, so the pad is plugged in before its port is opened. The
    // events of later frames stay pending.
    PadHostApplyScript();
    ASSERT_EQ(scePadPortOpen(0, 0, Dma(0, 0)), 1);
    EXPECT_EQ(PadHostButtons(0, 0), 0);
    ClockVblanks(2);
    std::vector<BYTE> Bytes;
    // No PadHostApplyScript comes between the blanks and this read, and it still sees both events
    // of frame 2: the two buttons and the stick.
    ASSERT_EQ(Read(0, 0, Bytes), SCE_PAD_READ_SIZE);
    EXPECT_EQ(Bytes[2], 0xF7);
    EXPECT_EQ(Bytes[3], 0xBF);
    EXPECT_EQ(Bytes[6], 0);
    ClockVblanks(1);
    PadHostApplyScript();
    // Releasing Cross leaves the other button of the same press held.
    EXPECT_EQ(PadHostButtons(0, 0), PAD_Start);
    EXPECT_EQ(sceMtapGetConnection(0), 0);
    ClockVblanks(1);
    // The hexadecimal identifier, the decimal key code and the remark after it have all been
    // parsed: 65 arrives as a press, type 1.
    EXPECT_EQ(Records(CallKeyboards(USBKEY_FuncEvents, 0x1234)), (std::vector<std::vector<INT>>{{1, 65, 0}}));
    sceMtapPortOpen(0);
    EXPECT_EQ(sceMtapGetConnection(0), 1);
    ClockVblanks(1);
    ASSERT_EQ(scePadPortOpen(0, 2, Dma(0, 2)), 1);
    EXPECT_EQ(scePadInfoMode(0, 2, InfoModeCurID, 0), PAD_ID_Digital);
    ClockVblanks(1);
    EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);
}

// A bad line names the file and the line, and nothing of the script is
// applied.
TEST_F(PadTest, AScriptWithABadLineIsRefusedWhole)
{
    // Line follows one good line, hence the 2 in the messages. Numbers are tried just outside
    // their limits: 0x100000000 is one more than 4294967295.
    const struct
    {
        const char* Line;
        const char* Error;
    } Cases[] = {
        {"10 pad 0 lx 300", "s.txt:2: stick byte 300 is not in 0..255"},
        {"10 pad 2 press Cross", "s.txt:2: port 2 is not in 0..1"},
        {"10 pad 0 4 press Cross", "s.txt:2: slot 4 is not in 0..3"},
        {"10 pad 0 press Cros", "s.txt:2: unknown button 'Cros'"},
        {"10 pad 0 press", "s.txt:2: missing button"},
        {"10 pad 0 kind wheel", "s.txt:2: unknown pad kind 'wheel'"},
        {"10 pad 0 align maybe", "s.txt:2: unknown alignment outcome 'maybe'"},
        {"10 pad 0 jump", "s.txt:2: unknown pad event 'jump'"},
        {"10 dance", "s.txt:2: unknown event 'dance'"},
        {"x pad 0 plug", "s.txt:2: frame 'x' is not a number"},
        {"-1 pad 0 plug", "s.txt:2: frame -1 is not in 0..281474976710656"},
        {"0 pad 0 plug", "s.txt:2: frame 0 comes before frame 5"},
        {"10 pad 0 unplug now", "s.txt:2: unexpected 'now'"},
        {"10 multitap maybe", "s.txt:2: unknown multitap state 'maybe'"},
        {"10 keyboard 16 plug 1", "s.txt:2: keyboard slot 16 is not in 0..15"},
        {"10 keyboard 1 plug 0x100000000", "s.txt:2: device identifier 0x100000000 is not in 0..4294967295"},
        {"10 key 1 press 255", "s.txt:2: key code 255 is not in 0..254"},
        {"10 key 1 axis 224", "s.txt:2: missing axis value"},
        {"10 key 1 tap 65", "s.txt:2: unknown key event 'tap'"},
        {"10 pad 0 lx 12abc", "s.txt:2: stick byte '12abc' is not a number"},
        {"10 voice", "s.txt:2: missing words"},
        {"10 voice # nothing said", "s.txt:2: missing words"},
    };
    for (const auto& C : Cases)
    {
        // The good line at frame 5 serves two ends: it makes an event at frame 0 come too early,
        // and it would plug in a pad if part of a refused script were kept.
        const std::string Script = std::string("5 pad 0 plug\n") + C.Line + "\n";
        char Error[256] = "";
        EXPECT_FALSE(PadScriptParse(Script.data(), Script.size(), "s.txt", Error, sizeof(Error))) << C.Line;
        EXPECT_STREQ(Error, C.Error);
        // Moves the clock past frame 5, so the good line would be due. The clock is not restarted
        // between cases and only gets further beyond it.
        ClockVblanks(6);
        PadHostApplyScript();
        scePadPortOpen(0, 0, Dma(0, 0));
        EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon) << C.Line;
        // Closes the port so that the next case can open it again.
        scePadInit(0);
    }
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 12 characters, the zero, the x and the line end make 15.
    const std::string Zero("1 pad 0 plug\0x\n", 15);
    char Error[256] = "";
    EXPECT_FALSE(PadScriptParse(Zero.data(), Zero.size(), "z", Error, sizeof(Error)));
    EXPECT_STREQ(Error, "z:1: the line holds a zero byte");

    const fs::path Dir = MakeTempDir("padscript");
    WriteFile(Dir / "pads.txt", "1 pad 0 plug\n10 pad 0 lx 300\n");
    EXPECT_FALSE(PadScriptLoad((Dir / "pads.txt").c_str(), Error, sizeof(Error)));
    // Messages for a loaded file carry the path as it was passed in, not just the file name.
    EXPECT_EQ(std::string(Error), (Dir / "pads.txt").string() + ":2: stick byte 300 is not in 0..255");
    // What is not a script file is named as such; a pipe is never opened
    // (it would wait for a writer).
    ASSERT_EQ(mkfifo((Dir / "pipe").c_str(), 0600), 0);
    const struct
    {
        const char* Name;
        const char* Why;
    } Files[] = {
        {"none.txt", "does not exist"},
        {".", "is a directory, not a file"},
        {"pipe", "is not a regular file"},
    };
    for (const auto& F : Files)
    {
        EXPECT_FALSE(PadScriptLoad((Dir / F.Name).c_str(), Error, sizeof(Error)));
        EXPECT_EQ(std::string(Error), (Dir / F.Name).string() + ": the script " + F.Why);
    }
    fs::remove_all(Dir);
}

// Under the virtual clock a script and the same polls give the same motors'
// log, run after run.
TEST_F(PadTest, AReplayIsTheSame)
{
    const char* Script = "0 pad 0 plug\n3 pad 0 press Cross\n7 pad 0 release Cross\n9 pad 0 press Cross\n";
    auto Run = [&] {
        // Both the clock and the pads start afresh in each run; frames left over from the first
        // would shift those logged by the second.
        ClockStart(CLOCK_Virtual);
        PadHostReset();
        char Error[128];
        EXPECT_TRUE(PadScriptParse(Script, std::strlen(Script), "r", Error, sizeof(Error)));
        static const BYTE Align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
        // The order matters: the pad is plugged in by the event at frame 0, its port is opened,
        // and only then can the motors be aligned. Direct bytes are refused before that.
        PadHostApplyScript();
        scePadPortOpen(0, 0, Dma(0, 0));
        scePadSetActAlign(0, 0, Align);
        std::vector<std::string> Log;
        for (INT Frame = 0; Frame < 12; Frame++)
        {
            BYTE Data[32];
            // Data is not initialised, so it may be looked at only after a read that returned
            // bytes. A clear bit 0x40 means Cross is held.
            const bool Cross = scePadRead(0, 0, Data) > 0 && !(Data[3] & 0x40);
            const BYTE Direct[6] = {0, (BYTE)(Cross ? 200 : 0), 0, 0, 0, 0};
            // Sent before the blank, so a change is logged under the frame whose buttons caused
            // it: pressed at 3, released at 7, pressed again at 9. The other frames repeat the
            // same bytes and add nothing.
            scePadSetActDirect(0, 0, Direct);
            ClockVblanks(1);
        }
        for (INT i = 0; i < PadHostRumbleCount(); i++)
        {
            const FPadRumble& R = PadHostRumble(i);
            char Line[64];
            // The entries are copied out as text because the next run resets the log they live in.
            std::snprintf(Line, sizeof(Line), "%llu %d %d %d %d", (unsigned long long)R.Frame, R.Port, R.Slot,
                          R.Small, R.Big);
            Log.push_back(Line);
        }
        return Log;
    };
    const std::vector<std::string> First = Run();
    EXPECT_EQ(First, (std::vector<std::string>{"3 0 0 0 200", "7 0 0 0 0", "9 0 0 0 200"}));
    EXPECT_EQ(Run(), First);
}
