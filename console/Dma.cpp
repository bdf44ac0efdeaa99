/*
 * Runs VIF1 and GIF chains to their end inside the DmaPutReg call that sets STR. Start refuses to
 * nest, Walk decodes the tags from main memory and passes each one's data to SendVif1 or SendGif,
 * and Start then marks the channel finished and calls its handlers. D_STAT in the shared register
 * array holds both the finished bits and the interrupt masks, so EnableDmac and DisableDmac work
 * on the same word that Start tests.
 */
#include "console/Dma.h"

#include "console/Addr32.h"
#include "console/Fatal.h"
#include "console/HostMemory.h"
#include "console/KeptState.h"
#include "console/gs/Gif.h"
#include "console/vu1/Vif1.h"
#include "console/host/DmaHost.h"

#include <cstring>

namespace
{
enum
{
    CHANNELS = 10,
    HANDLERS = 8,
    TAG_REFE = 0,
    TAG_CNT = 1,
    TAG_NEXT = 2,
    TAG_REF = 3,
    TAG_CALL = 5,
    TAG_RET = 6,
    TAG_END = 7,
    CHCR_DIR = 1,
    CHCR_MOD_CHAIN = 1 << 2,
    CHCR_MOD_MASK = 3 << 2,
    CHCR_TTE = 1 << 6,
};

struct FHandler
{
    INT (*Handler)(INT);
    INT Id;
};

// The hardware does not restart with the program.
XN_KEPT DWORD GRegs[DMA_REG_COUNT];
XN_KEPT FHandler GHandlers[CHANNELS][HANDLERS];
XN_KEPT INT GNextHandlerId = 1;
sceDmaChan GChans[CHANNELS] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}};
QWORD GTagLimit = 1u << 24;
FDmaStats GStats;
bool GWalking;

const char* TagName(DWORD Id)
{
    static const char* const Names[8] = {"refe", "cnt", "next", "ref", "refs", "call", "ret", "end"};
    return Names[Id & 7];
}

// The part of main memory the walker last read in: a chain keeps to a few.
uint64_t GPartBegin, GPartEnd;

[[gnu::noinline]] void CheckMemory(DWORD Addr, DWORD Bytes, DWORD TagAddr, const char* What)
{
    if (!HostIsMainMemory(Addr, Bytes, GPartBegin, GPartEnd))
        ConsoleFatalf("DMA: %s of %u bytes at 0x%08X (tag at 0x%08X) is outside main memory", What, Bytes, Addr,
                      TagAddr);
}

// Main memory at a 32-bit address, or a fatal error naming what was read.
inline const BYTE* Memory(DWORD Addr, DWORD Bytes, DWORD TagAddr, const char* What)
{
    // The sum is made in 64 bits: 0xFFFFFFF0 + 16 would wrap to 0 in 32 and pass. Both bounds
    // begin at 0, so the first read goes to CheckMemory.
    if (Addr < GPartBegin || (uint64_t)Addr + Bytes > GPartEnd)
        CheckMemory(Addr, Bytes, TagAddr, What);
    return Addr32ToPtr<const BYTE>(Addr);
}

// The registers of a chain channel.
struct FChainRegs
{
    INT Channel;
    EDmaReg Chcr, Qwc, Tadr;
};
const FChainRegs GVif1Regs = {DMA_CHANNEL_VIF1, D1_CHCR, D1_QWC, D1_TADR};
const FChainRegs GGifRegs = {DMA_CHANNEL_GIF, D2_CHCR, D2_QWC, D2_TADR};

// Sends Qwc qwords of a tag's data, Tag the tag itself, to the channel's
// receiver.
void SendVif1(const BYTE* Tag, const BYTE* Bytes, DWORD Qwc, bool Tte)
{
    // Data right behind the tag goes to VIF1 with the tag's words at once.
    if (Tte && Bytes == Tag + 16)
        Vif1Feed(Tag + 8, 2 + (size_t)Qwc * 4);
    else
    {
        // Reached with TTE when the data lies elsewhere (ref) or there is none and Bytes is null.
        // The count is in 32-bit words: two for the tag's upper half, four for each qword.
        if (Tte)
            Vif1Feed(Tag + 8, 2);
        if (Qwc)
            Vif1Feed(Bytes, (size_t)Qwc * 4);
    }
}

void SendGif(const BYTE*, const BYTE* Bytes, DWORD Qwc, bool)
{
    if (Qwc)
        GifFeed(GIF_PATH3, Bytes, Qwc);
}

// Send is a template argument, so each channel gets a walker of its own that calls its receiver
// directly for every tag.
template <void (*Send)(const BYTE*, const BYTE*, DWORD, bool)>
void Walk(const FChainRegs& R)
{
    const DWORD Chcr = GRegs[R.Chcr];
    if (!(Chcr & CHCR_DIR) || (Chcr & CHCR_MOD_MASK) != CHCR_MOD_CHAIN || GRegs[R.Qwc] != 0)
        ConsoleFatalf("DMA: channel %d started with CHCR 0x%X and QWC %u (only source chains with QWC 0)",
                      R.Channel, Chcr, GRegs[R.Qwc]);
    const bool Tte = Chcr & CHCR_TTE;
    DWORD Tadr = GRegs[R.Tadr] & ~15u;
    DWORD Stack[2];
    INT Depth = 0;
    GStats.Chains++;
    for (QWORD Tags = 0;; Tags++)
    {
        // Stops a chain that loops back on itself: with a limit of 3, three tags are sent and the
        // fourth pass is fatal.
        if (Tags == GTagLimit)
            ConsoleFatalf("DMA: the chain started at 0x%08X does not end within %llu tags", GRegs[R.Tadr] & ~15u,
                          (unsigned long long)GTagLimit);
        const BYTE* Tag = Memory(Tadr, 16, Tadr, "a tag");
        QWORD Lo;
        std::memcpy(&Lo, Tag, 8);
        // For example, 0x0012345050000002 gives QWC 2, ID 5 (call) and ADDR 0x00123450. The
        // address mask drops the scratchpad bit and the low four bits, which keeps tags and data
        // on qword boundaries.
        const DWORD Qwc = (DWORD)(Lo & 0xFFFF), Id = (DWORD)(Lo >> 28) & 7;
        const DWORD Addr = (DWORD)(Lo >> 32) & 0x7FFFFFF0;
        const bool Scratchpad = Lo >> 63;
        // Data follows the tag unless a ref says otherwise.
        DWORD Data = Tadr + 16, Next = 0;
        bool End = false;
        switch (Id)
        {
        case TAG_CNT: Next = Data + Qwc * 16; break;
        case TAG_NEXT: Next = Addr; break;
        case TAG_REF:
            Data = Addr;
            Next = Tadr + 16;
            break;
        case TAG_CALL:
            if (Depth == 2)
                ConsoleFatalf("DMA: a third call level at 0x%08X (calls nest two deep)", Tadr);
            // The return address is the qword after the call's own data: a call at 0x1000 with QWC
            // 2 has data at 0x1010 and returns to 0x1030.
            Stack[Depth++] = Data + Qwc * 16;
            Next = Addr;
            break;
        case TAG_RET:
            if (Depth)
                Next = Stack[--Depth];
            else
                End = true;
            break;
        case TAG_END: End = true; break;
        default: ConsoleFatalf("DMA: tag %s (ID %u) at 0x%08X is not supported", TagName(Id), Id, Tadr);
        }
        // cnt, ret and end do not use ADDR, so the bit is ignored on them.
        if (Scratchpad && Id != TAG_CNT && Id != TAG_RET && Id != TAG_END)
            ConsoleFatalf("DMA: tag %s at 0x%08X names scratchpad memory", TagName(Id), Tadr);
        GStats.Tags++;
        GStats.Qwords += Qwc;
        // An empty tag's data address is not checked, so it may point anywhere.
        const BYTE* Bytes = Qwc ? Memory(Data, Qwc * 16, Tadr, "data") : nullptr;
        Send(Tag, Bytes, Qwc, Tte);
        Tadr = Next;
        if (End)
            break;
    }
    // Until here the register keeps the chain's start, which the tag-limit message names. Next is
    // 0 when the chain ends, so TADR then reads 0 and needs writing before another start.
    GRegs[R.Tadr] = Tadr;
}

template <void (*Send)(const BYTE*, const BYTE*, DWORD, bool)>
void Start(const FChainRegs& R)
{
    // A start made from inside a walk only leaves its value in the register; no second walk
    // begins.
    if (GWalking)
        return;
    GWalking = true;
    Walk<Send>(R);
    // The walking flag, STR and the status bit are all settled before the handlers run, so a
    // handler sees a finished channel and can start the next chain itself.
    GWalking = false;
    GifChainEnded();
    GRegs[R.Chcr] &= ~(DWORD)DMA_CHCR_STR;
    GRegs[D_STAT] |= 1u << R.Channel;
    if (GRegs[D_STAT] & (1u << (16 + R.Channel)))
        for (const FHandler& H : GHandlers[R.Channel])
            if (H.Handler)
                H.Handler(R.Channel);
}

} // namespace

void DmaPutReg(EDmaReg Reg, DWORD Value)
{
    switch (Reg)
    {
    case D1_CHCR:
        GRegs[Reg] = Value;
        if (Value & DMA_CHCR_STR)
            Start<SendVif1>(GVif1Regs);
        break;
    case D2_CHCR:
        GRegs[Reg] = Value;
        if (Value & DMA_CHCR_STR)
            Start<SendGif>(GGifRegs);
        break;
    case D_STAT:
        // With channel 2 enabled and finished the register holds 0x00040004. Writing 4 leaves
        // 0x00040000; writing 0x00040004 would flip the mask off as well and leave 0.
        GRegs[Reg] = (GRegs[Reg] & ~(Value & 0x3FF)) ^ (Value & 0x3FF0000);
        break;
    case D1_MADR:
    case D1_QWC:
    case D1_TADR:
    case D2_MADR:
    case D2_QWC:
    case D2_TADR:
    case D4_CHCR:
    case D4_MADR:
    case D4_QWC:
    case D_PCR: GRegs[Reg] = Value; break;
    default: break;
    }
}

DWORD DmaGetReg(EDmaReg Reg)
{
    return Reg >= 0 && Reg < DMA_REG_COUNT ? GRegs[Reg] : 0;
}

INT sceDmaReset(INT)
{
    // This clears the interrupt masks in D_STAT too. Handlers stay installed but do not run until
    // EnableDmac is called again.
    std::memset(GRegs, 0, sizeof(GRegs));
    return 0;
}

sceDmaChan* sceDmaGetChan(INT Id)
{
    return Id >= 0 && Id < CHANNELS ? &GChans[Id] : nullptr;
}

INT sceDmaSync(sceDmaChan*, INT, INT)
{
    return 0;
}

INT AddDmacHandler(INT Channel, INT (*Handler)(INT), INT)
{
    if (Channel < 0 || Channel >= CHANNELS || !Handler)
        return -1;
    for (const FHandler& H : GHandlers[Channel])
        if (H.Handler == Handler)
            return H.Id;
    for (FHandler& H : GHandlers[Channel])
        if (!H.Handler)
        {
            // Ids come from one counter shared by the channels, which DmaHostReset does not
            // rewind.
            H = {Handler, GNextHandlerId++};
            return H.Id;
        }
    return -1;
}

INT RemoveDmacHandler(INT Channel, INT HandlerId)
{
    if (Channel < 0 || Channel >= CHANNELS)
        return -1;
    for (FHandler& H : GHandlers[Channel])
        if (H.Handler && H.Id == HandlerId)
        {
            H = {};
            return 0;
        }
    return -1;
}

INT EnableDmac(INT Channel)
{
    if (Channel < 0 || Channel >= CHANNELS)
        return -1;
    const DWORD Bit = 1u << (16 + Channel);
    const INT Changed = (GRegs[D_STAT] & Bit) ? 0 : 1;
    // Set directly, because writing the bit through DmaPutReg would toggle it and turn off a
    // channel that was on.
    GRegs[D_STAT] |= Bit;
    return Changed;
}

INT DisableDmac(INT Channel)
{
    if (Channel < 0 || Channel >= CHANNELS)
        return -1;
    const DWORD Bit = 1u << (16 + Channel);
    const INT Changed = (GRegs[D_STAT] & Bit) ? 1 : 0;
    GRegs[D_STAT] &= ~Bit;
    return Changed;
}

/*-----------------------------------------------------------------------------
	Host control.
-----------------------------------------------------------------------------*/

void DmaHostSetTagLimit(QWORD Tags)
{
    // 0 brings back the default of 16777216 tags.
    GTagLimit = Tags ? Tags : 1u << 24;
}

FDmaStats& DmaHostStats()
{
    return GStats;
}

void DmaHostReset()
{
    std::memset(GRegs, 0, sizeof(GRegs));
    std::memset(GHandlers, 0, sizeof(GHandlers));
    // Matters when a fatal hook left a walk by throwing: Start never cleared the flag, and later
    // starts would be ignored.
    GWalking = false;
    GStats = {};
}

void sceVpu0Reset() {}
