// Host control of the sound processor (console/Spu.h): where its output
// goes, and what it has done, for tests and the host entry.
#pragma once

#include "console/Spu.h"

// Starts writing the output as a WAV file from now on; false when the file
// cannot be made. Without a sink the output is consumed and dropped.
bool SpuHostOpenSink(const char* HostPath);
// Brings the output up to the present, then closes the WAV file; false when
// it could not be written whole.
bool SpuHostCloseSink();

// Brings the output up to the present (every access to the processor does).
void SpuHostCatchUp();

// Forgets every setting and stops the transfer; the sink stays as it is.
void SpuHostReset();

struct FSpuHostState
{
    INT Initialised;
    INT InputVolume[2];   // left, right
    INT CoreAttr10;
    INT Transferring;
    DWORD RingAddr;
    DWORD RingBytes;
    QWORD FramesOut;      // frames given to the sink since it opened
    QWORD TransferFrame;  // the sink's frame at which the transfer started
    QWORD BlocksPlayed;   // blocks fetched from the ring since the transfer started
};
const FSpuHostState& SpuHostState();
