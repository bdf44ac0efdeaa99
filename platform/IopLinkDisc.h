// The IOP link's disc-image group: load a disc image, search its files and
// read them into main memory through ten read slots. File ids and read ids
// are the IOP module's; negative ids and slots mean failure.
#pragma once

#include "core/CoreTypes.h"

enum { DI_READ_SLOTS = 10 };

// The request word the disc file readers pass with their reads.
enum { DI_REQUEST_SYNC = 102 };

// The sound engine's critical section around disc-image requests, entered
// only while the IOP link is in real-time loading mode.
void diEnterCriticalSection();
void diQuitCriticalSection();

void diInitialize();
UBOOL diIsImageLoaded();
INT diLoadImage(const char* Path);
void diUnloadImage();

INT diSearchFile(const char* Name);
// Reply word 1 is the file's size in bytes; word 3 is the size to read up to.
INT diSearchFileEx(const char* Name, INT* Out1, INT* Out2, INT* Out3, INT* Out4);

INT diOpenAsyncRead2(INT FileId);
INT diOpenAsyncRead(const char* Name);
// Reads Size rounded down to a multiple of 16 into EeBuffer (16-byte
// aligned); the buffer belongs to the IOP until the read has finished.
UBOOL diStartAsyncRead(INT Slot, void* EeBuffer, INT Offset, INT Size, INT Request);
INT diIsAsyncReadFinished(INT Slot, INT* BytesOut);
void diWaitAsyncRead(INT Slot);
void diCancelAsyncRead(INT Slot);
void diCloseAsyncRead(INT Slot, INT Wait);
void diCloseAllAsyncRead(INT Wait);

// Blocking reads of any size; return Size, or 0 when nothing could be read.
INT diSyncRead(INT FileId, void* EeBuffer, INT Offset, INT Size);
INT diSyncRead2(INT FileId, void* EeBuffer, INT Offset, INT Size, INT Request);

void diResetFileCache();
UBOOL diIsPrefetchStream(INT FileId);
void diReadPrefetchStream(void* EeBuffer, INT Size);

// The link's disc-image record, for inspection.
struct FIopLinkDiscSlot
{
    INT InUse;
    INT FileId;    // -1 when none
    INT ReadId;    // of the read in flight, -1 when none
    INT Requested; // byte count asked for by the last read started
};

struct FIopLinkDisc
{
    _WORD Initialised;
    INT ImageHandle; // -1 when no image is loaded
    FIopLinkDiscSlot Slots[DI_READ_SLOTS];
};

const FIopLinkDisc& IopLinkDisc();
