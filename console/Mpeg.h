// The MPEG library on the host: a program-stream demultiplexer in front of
// libmpeg2, which stands in for the image processing unit (IPU).
//
// Demultiplexing (sceMpegDemuxPss) splits a PSS program stream into its
// packets: packs and system headers are skipped, PES packets of stream 0xE0
// go whole (their payload, after the PES header) to the callback of stream
// type 0 (MPEG-2 video), those of private stream 1 (0xBD) to the callback of
// type 3 (ADPCM audio), padding and other streams are skipped; the program
// end code 0x000001B9 ends the stream (bytes after it are taken and dropped).
// A callback answering 0 refuses its packet: demultiplexing stops and that
// packet comes first again at the next call. A packet cut by the end of the
// input is held by the library, which takes its bytes, so the caller's
// buffer drains; the packet goes out when its rest arrives.
//
// Decoding (sceMpegGetPicture) reads the video from main memory through the
// to-IPU DMA channel: whenever the decoder needs data it calls the no-data
// callback, which is to start channel 4 (D4_MADR, D4_QWC, D4_CHCR with STR);
// the decoder then takes those bytes and stops the channel. A callback that
// starts no transfer twice in a row ends the stream (a sequence end code is
// supplied, so a last picture still comes out). Each picture is converted to
// RGBA (BT.601, integers, alpha 0x80) and written as 16 x 16 macroblocks of
// 1,024 bytes, macroblock column after column, top to bottom within a
// column. Stream errors go to the error callback (type 0) and decoding goes
// on.
#pragma once

#include "console/BaseTypes.h"

// Stream types of sceMpegAddStrCallback.
enum sceMpegStrType : INT
{
    sceMpegStrM2V = 0,
    sceMpegStrADPCM = 3,
};

// Callback types of sceMpegAddCallback.
enum sceMpegCbType : INT
{
    sceMpegCbError = 0,
    sceMpegCbNodata = 1,
};

struct sceMpeg;

// A demultiplexed packet: its payload, after the PES header.
struct sceMpegCbDataStr
{
    INT type; // sceMpegStrType
    const BYTE* data;
    DWORD len;
};

// What a plain callback is told.
struct sceMpegCbData
{
    INT type; // sceMpegCbType
    const char* message; // for an error: what went wrong
};

typedef INT (*sceMpegStrCallback)(sceMpeg* Mp, sceMpegCbDataStr* Str, void* Data);
typedef INT (*sceMpegCallback)(sceMpeg* Mp, sceMpegCbData* Cb, void* Data);

// The decoder record. The fields before `sys` are the library's answers.
struct sceMpeg
{
    INT width;      // picture size, 0 until a sequence header is seen
    INT height;
    INT frameCount; // pictures decoded
    void* sys;      // the stand-in's own state (host memory)
};

// Once per program; nothing to do on the host. 0.
INT sceMpegInit();
// Sets the decoder up; the work area is not needed on the host. 0, or -1
// when Mp is null.
INT sceMpegCreate(sceMpeg* Mp, BYTE* WorkArea, INT WorkAreaSize);
// Releases what Create took. 0.
INT sceMpegDelete(sceMpeg* Mp);
// Forgets the stream: decoder, held packet, end and counts (the callbacks
// stay). 0.
INT sceMpegReset(sceMpeg* Mp);
// Installs the callback of a stream type and number (only stream 0 is
// demultiplexed). 0, or -1 for another type.
INT sceMpegAddStrCallback(sceMpeg* Mp, sceMpegStrType Type, INT Stream, sceMpegStrCallback Func, void* Data);
// Installs the error or no-data callback. 0, or -1 for another type.
INT sceMpegAddCallback(sceMpeg* Mp, sceMpegCbType Type, sceMpegCallback Func, void* Data);
// Demultiplexes from Pss; answers the bytes taken (0 when the first packet
// was refused or the stream has ended and nothing was given).
INT sceMpegDemuxPss(sceMpeg* Mp, const BYTE* Pss, INT Size);
// Decodes the next picture into Rgb, at most MbCount macroblocks of it.
// Answers 1 with a picture, 0 when the stream ended without one, -1 when Mp
// or Rgb is null.
INT sceMpegGetPicture(sceMpeg* Mp, BYTE* Rgb, INT MbCount);
// 1 once the stream has ended and its last picture was fetched.
INT sceMpegIsEnd(sceMpeg* Mp);
