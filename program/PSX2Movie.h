// Movie playback: PSS movies (MPEG-2 video with the console's interleaved
// ADPCM audio) decoded by the MPEG library, either full screen, blocking
// (MovieLoop32: the logos and demo movies of start-up), or as the silent
// in-game movie the render device draws in the canvas from the preloaded
// menu background movie.
//
// Data flows from the file (disc image, "host0:" in host mode, or the
// preload buffer) through the main ring in blocks, to the demultiplexer in
// 16 KB pieces; video packets go to the video ring, which the to-IPU DMA
// channel hands to the decoder; audio packets go through two staging
// buffers to the IOP. Pictures land in the RGB buffer as macroblocks, which
// a DMA chain built in the chain area uploads to the GS.
#pragma once

#include "console/Mpeg.h"
#include "core/CoreTypes.h"

// Vertical blanks counted by movVsyncCallback; full-screen playback zeroes it
// and reads it to pace its pictures.
extern INT frameVSync;
// The skip-all request: set when the player skips a full-screen movie
// holding START; while set, full-screen playback from the disc image returns
// at once. The main loop clears it every frame.
extern bool s_bSkipAll;
// Set to 1 when the user skips a full-screen movie.
extern BYTE GMovieSkipped;

// The preload buffer of the in-game movie.
extern BYTE* InGameBuff;
extern DWORD InGameBuffSize;
extern BYTE* InGameReadHead;
extern DWORD bg_movie_size;

enum
{
    MOVIE_PRELOAD_SIZE = 3145728,
    MOVIE_NAME_SIZE = 128,
    MOVIE_PIECE_SIZE = 16384,
    MOVIE_VIDEO_RING = 393216,
    MOVIE_VIDEO_RING_INGAME = 65536,
    MOVIE_CHAIN_SIZE = 262144,
    MOVIE_STAGING_SIZE = 1024,
    MOVIE_AUDIO_HEADER = 40,
};

// The audio staging of a full-screen player: each channel's bytes collect
// in its 1,024-byte buffer; each 512-byte half goes to the IOP once both
// channels have written it.
struct AdpcmDec
{
    BYTE Header[MOVIE_AUDIO_HEADER];
    BYTE* Left;  // MOVIE_STAGING_SIZE bytes each, 64-byte aligned
    BYTE* Right;
    INT LeftFill; // bytes in the staging buffer, wrapping at 1,024
    INT RightFill;
    BYTE bSecondHalfNext;
    BYTE bRight; // the current channel
    INT ChunkBytes;
    INT Total;
    BYTE bHeaderPending;
    // Beside the staging: the header's bytes gathered so far, each channel's
    // bytes written, the halves sent, and whether the track ended or was
    // dropped (an interleave that does not divide 1,024, a body under 64
    // bytes).
    INT HeaderHave;
    INT Written[2];
    INT HalvesSent;
    BYTE bDone;
    BYTE bDropped;

    INT Interleave() const;
    INT BodySize() const;
    void Reset();
    // Takes an audio packet; answers 1.
    INT CopyAudioData(const BYTE* Data, INT Length);

private:
    void SendReadyHalves();
    void SendLast();
};

class UPSX2Movie
{
public:
    sceMpeg Mpeg; // first: the player's address is the decoder's
    INT Fade;
    BYTE* RgbBuffer;
    BYTE bInGame;
    BYTE bRepeat;
    BYTE bPlaying;
    DWORD Width, Height;
    BYTE* WorkArea;
    INT WorkAreaSize;
    // Video ring.
    BYTE* VideoBase;
    INT VideoSize;
    BYTE* VideoWrite;
    BYTE* IpuRead;
    BYTE* IpuEnd;
    // Read piece.
    BYTE* Piece;
    INT PieceLeft; // bytes the demultiplexer has not taken, from PieceAt on
    INT PieceAt;
    // Main ring.
    BYTE* RingBase;
    BYTE* RingEnd;
    BYTE* RingRead;
    BYTE* RingWrite;
    INT RingSize;
    INT BlockSize;
    INT HostFd;
    INT DiscSlot;
    INT FileSize;
    INT FilePos;
    INT Consumed;
    char FileName[MOVIE_NAME_SIZE];
    INT Played;
    AdpcmDec Audio;
    SWORD AudioStream;
    SWORD AudioStarted;
    BYTE* ChainArea;
    BYTE bRenderList;

    static UPSX2Movie* inst;

    // Creates the player and makes it the current one; null (and no player)
    // when its file is absent or empty.
    static UPSX2Movie* Create(const char* Name, bool InGame, INT InWidth, INT InHeight, bool RenderList);
    ~UPSX2Movie();

    INT PlayMpeg(bool Advance);
    INT Restart();
    // Builds the full-screen upload of the current picture in the chain area.
    void Draw(INT Fbp, INT Tbp, INT X, INT Y, bool Centre);
    // Builds the canvas chain: the upload to texture memory and a textured
    // sprite at (X, Y) of the 640 x 480 canvas.
    void PreRender2(INT X, INT Y, FLOAT Scale);

    void InitRingBuffer();
    void ResetRingBuffer();
    void CheckNextBlock(bool Force);
    INT fileRead(BYTE* Dst);
    INT fillBuff(sceMpeg* Mp);

    INT videoProcess(const BYTE* Data, INT Length);
    INT nodataProcess();

    // Macroblocks of the current picture the chain lays out: the decoder's
    // picture size in whole macroblocks, at most what the RGB buffer holds.
    INT MacroblockCount(INT& Columns, INT& Rows) const;

private:
    UPSX2Movie(const char* Name, bool InGame, INT InWidth, INT InHeight, bool RenderList);
    void LoadFirstBlocks(bool Fresh);
    void StartBlock();
    void ResetVideoRing();
    INT Loaded() const;
    // The chain being built, and its tags' upper words.
    DWORD ChainAt;
    void PutQword(QWORD Lo, QWORD Hi);
    void PutTag(DWORD Id, DWORD Qwc, DWORD Addr = 0);
    void PutGifTag(DWORD Nloop, bool Eop, DWORD Flg);
    void PutReg(DWORD Reg, QWORD Value);
    void PutUpload(DWORD Dbp, DWORD Dbw, INT X, INT Y);
};

// Plays Name full screen; 1 when the user skipped it, 0 when it ended or
// could not play. The second and third arguments are always false.
INT MovieLoop32(const char* Name, bool, bool, bool Skippable);
// Creates the player (the last three arguments are always 0, 0, false).
UPSX2Movie* CreateSceMpeg(const char* Name, bool InGame, INT Width, INT Height, bool RenderList, INT, INT, bool);
INT PlayMpeg(bool Advance);
INT RestartMpeg();
INT ReleaseMpeg();
void movSkipAll(bool bSkip);
// Counts a blank: the vertical-blank handler's callback.
void movVsyncCallback();
// Reads the menu background movie into the preload buffer.
void PreloadInGameMenuMovie();
// Installs movVsyncCallback as the blank callback and the movie hooks the
// engine's code calls.
void InstallMoviePlayer();
