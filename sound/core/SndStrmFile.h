// The asynchronous stream reader: reads a byte range of a file ahead of its
// consumer into a ring buffer, so that a caller polling every frame takes
// the data in pieces without waiting on the disc. Serves the streaming
// source, the bank loader and the synchronous file reads.
#pragma once

#include "core/CoreTypes.h"

enum { SND_C_STRMFILE_FAILED = -1 };

// What a synchronisation answers.
enum
{
    SNDSTRMFILE_NOERROR = 0,    // the count asked was delivered; more follows
    SNDSTRMFILE_ENDOFFILE = 1,  // the count asked was delivered and ends the range
    SNDSTRMFILE_TOOBIG = 2,     // the count asked is larger than the ring: nothing
    SNDSTRMFILE_SHORT = 3,      // the range ended short, or a read could not start
    SNDSTRMFILE_LACKOFDATA = 4, // not enough buffered yet: nothing
    SNDSTRMFILE_INVALID = 5,    // invalid handle
};

// Number of audio streams; it sets the default ring size (1 until the
// stream module starts).
extern unsigned int g_ulNbStreamAudio;

UBOOL SND_fn_bInitStreamAsyncSnd(unsigned int ulNbStreams, FLOAT fPrefetchLength);
void SND_fn_vDesInitStreamAsyncSnd();

// A stream on the file with a ring of about twice lRequestSize bytes (-2:
// 102,400 per audio stream); -1 when it can't be had.
INT SND_fn_hCreateStreamAsyncSnd(const char* szName, INT lRequestSize);
void SND_fn_vStartStreamAsyncSnd(INT hStream, unsigned int ulOffset, unsigned int ulSize);
INT SND_fn_eSynchStreamAsyncSnd(INT hStream, unsigned int ulCount, void* pvDest, unsigned int* pulDelivered);
UBOOL SND_fn_bIsLastStreamAsyncDoneSnd(INT hStream);
// Back to idle; a read in flight is waited for or cancelled first, the file
// stays open.
void SND_fn_vAbortLastStreamAsyncSnd(INT hStream);
void SND_fn_vDestroyStreamAsyncSnd(INT hStream);

// The ring size a stream of that request size gets.
unsigned int SndStreamRingSize(INT lRequestSize);
// A stream's ring size and music mark, for tests.
unsigned int SndStreamRingSizeOf(INT hStream);
UBOOL SndStreamIsMusic(INT hStream);
