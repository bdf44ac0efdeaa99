/*
 * Renders sound on demand: most entry points first run CatchUp, which produces the frames between
 * the last call and the clock's present, mixes the looping transfer with the hardware voices and
 * passes them to the sink if one is open. A command then changes the state, so it affects only
 * frames that come after it. GSpu carries the transfer, the volumes and the block being played
 * from call to call, and Emitted marks how far output has come.
 */
#include "console/host/SpuHost.h"

#include "console/KeptState.h"
#include "console/host/ClockControl.h"
#include "console/audio/HostWav.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/IopSoundModule.h"

#include <cstdarg>
#include <cstring>

namespace
{

// 6,250 cycles of the console's clock a frame.
constexpr QWORD CYCLES_PER_FRAME = (QWORD)CLOCK_CYCLES_PER_SECOND / (QWORD)SPU_FRAME_RATE;
enum { CHUNK_FRAMES = 1024 };
// A serial that playback does not reach, so the next comparison with it forces a fetch.
const QWORD NoBlock = ~0ull;

struct FSpu
{
    FSpuHostState Host;
    QWORD Emitted;       // frames of the console's clock up to which output exists
    QWORD TransferStart; // the clock's frame at which the transfer started
    QWORD BlockSerial;   // blocks since the transfer started, of the block held
    SWORD Block[SPU_BLOCK_FRAMES * 2]; // the block being played: left samples, then right
};

// The hardware does not restart with the engine.
XN_KEPT FSpu GSpu = {{}, 0, 0, NoBlock, {}};
XN_KEPT FHostWavWriter GSink;

QWORD ClockFrame()
{
    return ClockCycles() / CYCLES_PER_FRAME;
}

// The ring's block for a count of blocks since the transfer started: what the
// transfer reads from IOP memory when it gets there.
void Fetch(QWORD Serial)
{
    // The modulo wraps the ring: with four blocks, serial 5 reads block 1, at RingAddr + 1024.
    // BlockTransfer refuses a ring of zero bytes, so Blocks is not zero while a transfer runs.
    FSpuHostState& H = GSpu.Host;
    const DWORD Blocks = H.RingBytes / SPU_BLOCK_BYTES;
    BYTE Raw[SPU_BLOCK_BYTES];
    IopMemoryRead(H.RingAddr + (DWORD)(Serial % Blocks) * SPU_BLOCK_BYTES, Raw, SPU_BLOCK_BYTES);
    for (INT i = 0; i < SPU_BLOCK_FRAMES * 2; i++)
        GSpu.Block[i] = (SWORD)appGetLE16(Raw + i * 2);
    GSpu.BlockSerial = Serial;
    H.BlocksPlayed++;
}

// Dividing after each multiplication keeps the products within 32 bits, and each division
// truncates: 1000 at input volume 16383 and full master volume gives 499.
SWORD Scale(SWORD Sample, INT InputVolume, INT MasterVolume)
{
    return (SWORD)((INT)Sample * InputVolume / SPU_INPUT_VOLUME_MAX * MasterVolume / 16383);
}

// Output up to the present; the block under the present is fetched already.
void CatchUp()
{
    FSpuHostState& H = GSpu.Host;
    const QWORD Now = ClockFrame();
    if (Now < GSpu.Emitted)
    {
        // The clock was started again: go on from its present.
        GSpu.Emitted = Now;
        if (H.Transferring)
        {
            // The ring starts again from its first block at the new present; with the old start,
            // the frames would stay silent until the clock had passed it again.
            GSpu.TransferStart = Now;
            GSpu.BlockSerial = NoBlock;
        }
    }
    // Read once a call, so it applies to all the frames still due. Code that changes the master
    // volume can run SpuHostCatchUp first to have the earlier frames use the old one.
    INT Master = IopServiceState().MasterVolume;
    Master = Master < 0 ? 0 : Master > 16383 ? 16383 : Master;
    SWORD Chunk[CHUNK_FRAMES * 2];
    SWORD Voices[CHUNK_FRAMES * 2];
    while (GSpu.Emitted < Now)
    {
        // 2500 frames due are done in passes of 1024, 1024 and 452.
        const INT Count = Now - GSpu.Emitted < CHUNK_FRAMES ? (INT)(Now - GSpu.Emitted) : CHUNK_FRAMES;
        // The hardware voices, under the master volume like the sound-data input.
        std::memset(Voices, 0, sizeof(SWORD) * 2 * (size_t)Count);
        IopSoundModuleMix(Voices, Count);
        for (INT i = 0; i < Count; i++)
        {
            const QWORD Frame = GSpu.Emitted + (QWORD)i;
            SWORD L = 0, R = 0;
            if (H.Transferring && Frame >= GSpu.TransferStart)
            {
                // Frame 600 of the transfer lies in block 2 at sample 88, with its right sample at
                // 256 + 88 = 344.
                const QWORD Rel = Frame - GSpu.TransferStart;
                if (Rel / SPU_BLOCK_FRAMES != GSpu.BlockSerial)
                    Fetch(Rel / SPU_BLOCK_FRAMES);
                L = Scale(GSpu.Block[Rel % SPU_BLOCK_FRAMES], H.InputVolume[0], Master);
                R = Scale(GSpu.Block[SPU_BLOCK_FRAMES + Rel % SPU_BLOCK_FRAMES], H.InputVolume[1], Master);
            }
            // Summed as INT, since the two sources together can exceed 16 bits, then clamped so
            // loud passages do not wrap.
            const INT MixL = L + Voices[i * 2] * Master / 16383, MixR = R + Voices[i * 2 + 1] * Master / 16383;
            Chunk[i * 2] = (SWORD)(MixL < -32768 ? -32768 : MixL > 32767 ? 32767 : MixL);
            Chunk[i * 2 + 1] = (SWORD)(MixR < -32768 ? -32768 : MixR > 32767 ? 32767 : MixR);
        }
        if (GSink.IsOpen())
        {
            // FramesOut counts only frames given to an open sink, while Emitted advances either
            // way.
            GSink.Write(Chunk, Count);
            H.FramesOut += (QWORD)Count;
        }
        GSpu.Emitted += (QWORD)Count;
    }
    // The loop ends at the frame before Now. When Now is 256 frames after the start, the last
    // frame rendered was in block 0, and block 1 is fetched here so that the transfer status is
    // right for the present.
    if (H.Transferring)
    {
        const QWORD Serial = (Now - GSpu.TransferStart) / SPU_BLOCK_FRAMES;
        if (Serial != GSpu.BlockSerial)
            Fetch(Serial);
    }
}

// Args continues where sceSdRemote left it, after the channel and mode; the address and size are
// read only for a loop start.
void BlockTransfer(int Channel, int Mode, va_list Args)
{
    FSpuHostState& H = GSpu.Host;
    if (Channel != 0)
        IopFatal("Sound processor: block transfer on channel %d", Channel);
    CatchUp();
    if (Mode == SD_TRANS_MODE_STOP)
    {
        H.Transferring = 0;
        return;
    }
    if (Mode != SD_TRANS_MODE_WRITE_LOOP)
        IopFatal("Sound processor: block transfer mode 0x%x", Mode);
    const DWORD Addr = (DWORD)va_arg(Args, int);
    const DWORD Bytes = (DWORD)va_arg(Args, int);
    // Whole blocks inside valid memory mean that each later Fetch stays within the range checked
    // here.
    if ((Addr & 15) || !Bytes || Bytes % SPU_BLOCK_BYTES || !IopMemoryRangeValid(Addr, Bytes))
        IopFatal("Sound processor: a looping transfer of %u bytes at IOP 0x%08X", Bytes, Addr);
    H.Transferring = 1;
    H.RingAddr = Addr;
    H.RingBytes = Bytes;
    H.TransferFrame = H.FramesOut;
    H.BlocksPlayed = 0;
    // Emitted is the present after CatchUp, so block 0 sounds from the next frame rendered. It is
    // fetched now, which makes BlocksPlayed 1 and lets a status call answer with block 1.
    GSpu.TransferStart = GSpu.Emitted;
    GSpu.BlockSerial = NoBlock;
    Fetch(0);
}

} // namespace

int sceSdRemoteInit()
{
    CatchUp();
    return 0;
}

// Catching up before the switch makes the frames already due use the old volumes and transfer. The
// result is 0 except for the transfer status.
int sceSdRemote(int, int Command, ...)
{
    FSpuHostState& H = GSpu.Host;
    va_list Args;
    va_start(Args, Command);
    CatchUp();
    int Result = 0;
    switch (Command)
    {
    case SD_REMOTE_Init:
        H.Initialised = 1;
        break;
    case SD_REMOTE_SetParam:
    {
        // Separate declarators are evaluated in order, so the parameter is taken before the value.
        const int Param = va_arg(Args, int), Value = va_arg(Args, int);
        if (Param != SD_P_BVOLL && Param != SD_P_BVOLR)
            IopFatal("Sound processor: parameter 0x%04x is not served", Param);
        // The mask keeps the volume in 0..0x7FFF, the range for which the product in Scale fits.
        H.InputVolume[Param == SD_P_BVOLL ? 0 : 1] = Value & SPU_INPUT_VOLUME_MAX;
        break;
    }
    case SD_REMOTE_SetCoreAttr:
    {
        const int Attr = va_arg(Args, int), Value = va_arg(Args, int);
        if (Attr != SD_CORE_ATTR_10)
            IopFatal("Sound processor: core attribute %d is not served", Attr);
        H.CoreAttr10 = Value;
        break;
    }
    case SD_REMOTE_BlockTrans:
    {
        const int Channel = va_arg(Args, int), Mode = va_arg(Args, int);
        BlockTransfer(Channel, Mode, Args);
        break;
    }
    case SD_REMOTE_BlockTransStatus:
    {
        const int Channel = va_arg(Args, int);
        if (Channel != 0)
            IopFatal("Sound processor: transfer status of channel %d", Channel);
        if (H.Transferring)
        {
            const DWORD Blocks = H.RingBytes / SPU_BLOCK_BYTES;
            // The block after the one playing, wrapping at the end: for four blocks at 0x10000,
            // playing block 1 gives 0x10800 and playing block 3 gives 0x10000.
            Result = (int)(H.RingAddr + (DWORD)((GSpu.BlockSerial + 1) % Blocks) * SPU_BLOCK_BYTES);
        }
        break;
    }
    default:
        IopFatal("Sound processor: remote command 0x%04x is not served", Command);
    }
    va_end(Args);
    return Result;
}

// Frames due go to the old sink before it closes, and the count starts at zero for the new file.
bool SpuHostOpenSink(const char* HostPath)
{
    CatchUp();
    SpuHostCloseSink();
    GSpu.Host.FramesOut = 0;
    return GSink.Open(HostPath);
}

// Catching up first puts the frames up to the present into the file before its header is patched.
bool SpuHostCloseSink()
{
    CatchUp();
    return GSink.Close();
}

void SpuHostCatchUp()
{
    CatchUp();
}

// Leaves Emitted and the sink alone, and keeps FramesOut because an open file still holds those
// frames.
void SpuHostReset()
{
    CatchUp();
    const QWORD FramesOut = GSpu.Host.FramesOut;
    GSpu.Host = FSpuHostState{};
    GSpu.Host.FramesOut = FramesOut;
    GSpu.BlockSerial = NoBlock;
}

// Does not catch up, so the counters are as of the last call that did.
const FSpuHostState& SpuHostState()
{
    return GSpu.Host;
}
