// The IOP link: the main processor's side of the program's own IOP service
// (SIF RPC server 0x12345678). Commands carry bit 31 and a group in bits
// 16-27: 1 system (copies from IOP memory), 2 disc image, 4 sound. Every
// call comes from the main thread and blocks until the IOP has answered.
// The RPC client is bound by the sound engine and handed to ssRpcInit.
//
// System and sound group here; the disc-image group in IopLinkDisc.h.
#pragma once

#include "core/CoreTypes.h"

struct SifRpcClient;

enum
{
    IOP_LINK_BUFFER_SIZE = 128, // largest parameter block and reply
    IOP_MVOL_MAX = 16383,
};

// Seconds for the master-volume fades: appSeconds unless a test sets another
// clock (null restores it).
typedef double (*FIopLinkClock)();
void IopLinkSetClock(FIopLinkClock Clock);
double IopLinkSeconds();

// Once only: records Client and sends the link start with CdMode
// (1 running from the disc, 0 from the host).
void ssRpcInit(SifRpcClient* Client, INT CdMode);

// Sends Command with its arguments and returns the 128-byte reply buffer
// (little-endian words), valid until the next command; null for a batched
// command. Arguments by command (console/IopProtocol.h names them): words
// are INT or DWORD, main-memory addresses are pointers, strings are const
// char*: LinkStart cdMode | System6 four words | IopToEe eeDest, iopSrc, size
// | Disc1, PollRead, Disc20 one word | LoadImage, SearchFile, SearchFileEx,
// Disc13, Disc21 string | StartRead fileId, eeBuffer, offset, count, request
// | EndRead readId, wait | Disc15 two words | ReadPrefetch eeBuffer, size |
// MasterVolume, MovDataEnd, MovStop, SimpleVolume one word | MovCreate
// iopSize, iopLeft, iopRight, spuSize, spuLeft, spuRight | MovStart pitch,
// volume | PlaySimple leftName, rightName, word3, word4 | the others nothing.
// A parameter block that would not fit its 128 bytes is not sent: the reply
// then reads -1 in every word.
BYTE* ssRpcSendCommand(DWORD Command, ...);

UBOOL ssIsRealtimeLoadingMode();

// Copies Size bytes of IOP memory at IopSrc into main memory at EeDest
// (16-byte aligned); returns Size.
INT ssIOPToEE(void* EeDest, DWORD IopSrc, INT Size);
// Copies Size bytes (a multiple of 16) from main memory at EeSrc (16-byte
// aligned) to IOP memory at IopDest by SIF DMA; returns Size.
INT ssEEToIOP(const void* EeSrc, DWORD IopDest, INT Size);

// Master volume, 0 to 1.
void set_mvol(FLOAT Volume);
void ssSndInitMVol(FLOAT Volume);
void ssSndChangeMVol(FLOAT Target, FLOAT Duration);
void ssSndMVolMgr();

// Movie audio: two IOP ring buffers, one per channel.
void ssMovInit();
void ssMovCreate(INT IopSize, INT SpuSize);
void ssMovDestroy();
void ssMovWriteData(const void* Left, const void* Right, INT Size, INT Last, INT ValidBytes);
void ssMovStart(INT Rate, INT Volume);
void ssMovStop(INT Final);
void ssMovReset();

// The pair of simple sounds played while loading.
void ssPlaySimpleSound(const char* LeftName, const char* RightName, INT Word3, INT Word4);
void ssSetVolSimpleSound(INT Volume);
void ssStopSimpleSound();

// 1 from ssMovCreate to ssMovDestroy.
extern INT g_MovPlaying;

// The link's records, for inspection.
struct FIopLinkMVol
{
    FLOAT Volume; // as last set, unclamped
    INT Fading;
    FLOAT Start;
    FLOAT Target;
    DOUBLE StartTime;
    FLOAT Duration;
};

struct FIopLinkMovie
{
    DWORD IopAddr[2]; // left, right; 0 when none
    INT IopSize;
    DWORD SpuAddr[2];
    INT SpuSize;
    INT WritePos;
    INT Total;
};

const FIopLinkMVol& IopLinkMVol();
const FIopLinkMovie& IopLinkMovie();
