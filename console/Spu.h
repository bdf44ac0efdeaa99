// The sound processor through the sound library's remote interface, on the
// host: the calls the sound engine makes. A block transfer in loop mode plays
// a ring of IOP memory at 48,000 frames a second of the console's clock, in
// blocks of 256 frames (512 bytes of left samples, then 512 of right);
// without one the output is silence. Its output goes to the sink set through
// console/host/SpuHost.h. Any other call is fatal.
#pragma once

#include "console/BaseTypes.h"

enum
{
    // Commands of sceSdRemote.
    SD_REMOTE_Init = 0x8000,              // 0
    SD_REMOTE_SetParam = 0x8010,          // parameter, value
    SD_REMOTE_SetCoreAttr = 0x8070,       // attribute, value
    SD_REMOTE_BlockTrans = 0x80E0,        // channel, mode, IOP address, bytes
    SD_REMOTE_BlockTransStatus = 0x8100,  // channel -> the next block's IOP address

    // Parameters: core 0's sound-data input volume, left and right (0..0x7FFF).
    SD_P_BVOLL = 0x0F80,
    SD_P_BVOLR = 0x1080,
    // The core attribute the mixer sets at its start.
    SD_CORE_ATTR_10 = 10,
    // Block-transfer modes.
    SD_TRANS_MODE_STOP = 2,
    SD_TRANS_MODE_WRITE_LOOP = 0x10,

    SPU_FRAME_RATE = 48000,
    SPU_BLOCK_FRAMES = 256,
    SPU_BLOCK_BYTES = SPU_BLOCK_FRAMES * 4,
    SPU_INPUT_VOLUME_MAX = 0x7FFF,
};

int sceSdRemoteInit();
// Flag is the library's first argument (0 or 1); the arguments by command
// are listed above.
int sceSdRemote(int Flag, int Command, ...);
