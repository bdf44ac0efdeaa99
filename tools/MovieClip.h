// Movie clips for the player: intra-only MPEG-2 (or MPEG-1) video of flat
// 16 x 16 tiles in a PSS program stream, with an optional audio track.
//
// The video: a sequence header (with a 4:2:0 sequence extension for MPEG-2),
// a GOP header, then per picture an I picture header (MPEG-2: a coding
// extension with f_codes 15, 8-bit DC, frame picture, frame_pred_frame_dct),
// a slice per macroblock row and per macroblock its six blocks coded by their
// DC differentials alone; a sequence end code, which lets a decoder out with
// the last picture. Each tile decodes exactly to its (Y, Cb, Cr).
//
// The stream: 2,048-byte packs, each a pack header and one PES packet
// (stream 0xE0 for video, private stream 1, 0xBD, for audio; a short last
// one is filled with a padding packet), audio packs spread evenly among the
// video ones, then the program end code. The audio packets begin with a
// 4-byte prefix; the first then holds a 40-byte header (interleave at byte
// 20, body size at byte 36, little-endian), then the body follows.
#pragma once

#include "console/BaseTypes.h"

#include <functional>
#include <vector>

struct FMovieTile
{
    BYTE Y, Cb, Cr;
};

struct FMovieClipOptions
{
    INT Width = 64;  // 16 to 4,095; a part tile at the edges is coded too
    INT Height = 32;
    INT Pictures = 12;
    bool Mpeg1 = false; // no sequence extension
    // The tile at (Column, Row) of a picture; null: DefaultMovieTile.
    std::function<FMovieTile(INT Picture, INT Column, INT Row)> Tile;
    // Audio: Interleave bytes of one channel before the other's; the body is
    // AudioBody, or AudioBytes of silence when AudioBody is empty.
    bool Audio = true;
    INT Interleave = 512;
    INT AudioBytes = 8192;
    std::vector<BYTE> AudioBody;
};

// A tile colour that differs between neighbouring tiles and pictures.
FMovieTile DefaultMovieTile(INT Picture, INT Column, INT Row);

// The video elementary stream alone.
std::vector<BYTE> WriteMovieVideo(const FMovieClipOptions& Options);
// The whole clip.
std::vector<BYTE> WriteMovieClip(const FMovieClipOptions& Options);
