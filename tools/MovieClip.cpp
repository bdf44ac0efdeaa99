#include "tools/MovieClip.h"

#include <algorithm>
#include <cstring>

namespace
{
enum
{
    PACK_SIZE = 2048,
    PACK_HEADER = 14,
    PES_HEADER = 9,
    AUDIO_PREFIX = 4,
    AUDIO_HEADER = 40,
};

// Bits, most significant first.
class FBitWriter
{
public:
    std::vector<BYTE>& Out;
    DWORD Acc = 0;
    INT Count = 0;

    explicit FBitWriter(std::vector<BYTE>& InOut) : Out(InOut) {}

    void Put(DWORD Value, INT Bits)
    {
        for (INT i = Bits - 1; i >= 0; i--)
        {
            Acc = Acc << 1 | ((Value >> i) & 1);
            if (++Count == 8)
            {
                Out.push_back((BYTE)Acc);
                Acc = 0;
                Count = 0;
            }
        }
    }
    // Zero bits up to the next byte, then a start code.
    void StartCode(BYTE Code)
    {
        if (Count)
            Put(0, 8 - Count);
        Out.insert(Out.end(), {0, 0, 1, Code});
    }
};

// dct_dc_size codes of luminance and chrominance, by size.
struct FCode
{
    DWORD Bits;
    INT Length;
};
const FCode GLumaDcSize[12] = {{0b100, 3},     {0b00, 2},       {0b01, 2},        {0b101, 3},
                               {0b110, 3},     {0b1110, 4},     {0b11110, 5},     {0b111110, 6},
                               {0b1111110, 7}, {0b11111110, 8}, {0b111111110, 9}, {0b111111111, 9}};
const FCode GChromaDcSize[12] = {{0b00, 2},        {0b01, 2},         {0b10, 2},          {0b110, 3},
                                 {0b1110, 4},      {0b11110, 5},      {0b111110, 6},      {0b1111110, 7},
                                 {0b11111110, 8},  {0b111111110, 9},  {0b1111111110, 10}, {0b1111111111, 10}};

// One intra block holding only its DC differential, then end of block.
void PutBlock(FBitWriter& W, const FCode* Sizes, INT Diff)
{
    const INT Magnitude = Diff < 0 ? -Diff : Diff;
    INT Size = 0;
    while ((1 << Size) <= Magnitude)
        Size++;
    W.Put(Sizes[Size].Bits, Sizes[Size].Length);
    if (Size)
        W.Put((DWORD)(Diff > 0 ? Diff : Diff + (1 << Size) - 1), Size);
    W.Put(0b10, 2); // end of block
}

void PutLE32(BYTE* P, DWORD V)
{
    for (INT i = 0; i < 4; i++)
        P[i] = (BYTE)(V >> (8 * i));
}

void PutPackHeader(std::vector<BYTE>& Out)
{
    // SCR 0, mux rate 10,080 x 50 bytes a second, no stuffing.
    static const BYTE Header[PACK_HEADER] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x00, 0x9D, 0x83, 0xF8};
    Out.insert(Out.end(), Header, Header + PACK_HEADER);
}

void PutPesHeader(std::vector<BYTE>& Out, BYTE Stream, INT Payload)
{
    const INT Length = 3 + Payload;
    Out.insert(Out.end(), {0, 0, 1, Stream, (BYTE)(Length >> 8), (BYTE)Length, 0x81, 0x00, 0x00});
}

// One pack: its PES packet of Stream with Payload, and a padding packet for
// the room left.
void PutPack(std::vector<BYTE>& Out, BYTE Stream, const BYTE* Payload, INT Size)
{
    PutPackHeader(Out);
    PutPesHeader(Out, Stream, Size);
    Out.insert(Out.end(), Payload, Payload + Size);
    const INT Room = PACK_SIZE - PACK_HEADER - PES_HEADER - Size;
    if (Room > 0)
    {
        const INT Padding = Room - 6;
        Out.insert(Out.end(), {0, 0, 1, 0xBE, (BYTE)(Padding >> 8), (BYTE)Padding});
        Out.insert(Out.end(), (size_t)Padding, 0xFF);
    }
}

// The payload of the next pack: all that fits, or less so that a padding
// packet fits in the room left.
INT PackPayload(INT Left)
{
    const INT Full = PACK_SIZE - PACK_HEADER - PES_HEADER;
    if (Left >= Full)
        return Full;
    return Full - Left < 6 ? Full - 6 : Left;
}

} // namespace

FMovieTile DefaultMovieTile(INT Picture, INT Column, INT Row)
{
    return {(BYTE)(16 + (Picture * 37 + Column * 23 + Row * 59) % 220), (BYTE)(16 + (Picture * 11 + Column * 53) % 224),
            (BYTE)(16 + (Picture * 29 + Row * 41 + Column * 7) % 224)};
}

std::vector<BYTE> WriteMovieVideo(const FMovieClipOptions& Options)
{
    std::vector<BYTE> Out;
    FBitWriter W(Out);
    const INT Columns = (Options.Width + 15) / 16, Rows = (Options.Height + 15) / 16;
    const bool Mpeg2 = !Options.Mpeg1;

    W.StartCode(0xB3); // sequence header
    W.Put((DWORD)Options.Width, 12);
    W.Put((DWORD)Options.Height, 12);
    W.Put(1, 4);       // square pixels
    W.Put(3, 4);       // 25 pictures a second
    W.Put(0x3FFFF, 18); // bit rate: variable
    W.Put(1, 1);
    W.Put(112, 10); // VBV buffer
    W.Put(0, 1);    // not constrained
    W.Put(0, 2);    // default quantiser matrices
    if (Mpeg2)
    {
        W.StartCode(0xB5); // sequence extension
        W.Put(1, 4);
        W.Put(0x48, 8); // main profile, main level
        W.Put(1, 1);    // progressive
        W.Put(1, 2);    // 4:2:0
        W.Put(0, 4);    // size extensions
        W.Put(0, 12);   // bit rate extension
        W.Put(1, 1);
        W.Put(0, 8); // VBV extension
        W.Put(0, 1); // low delay off
        W.Put(0, 7); // frame rate extension
    }
    W.StartCode(0xB8); // GOP: time code 0, closed
    W.Put(0, 12);
    W.Put(1, 1);
    W.Put(0, 12);
    W.Put(1, 1);
    W.Put(0, 1);

    for (INT Picture = 0; Picture < Options.Pictures; Picture++)
    {
        W.StartCode(0x00);
        W.Put((DWORD)Picture & 1023, 10);
        W.Put(1, 3); // I
        W.Put(0xFFFF, 16);
        W.Put(0, 1);
        if (Mpeg2)
        {
            W.StartCode(0xB5); // picture coding extension
            W.Put(8, 4);
            W.Put(0xFFFF, 16); // f_codes 15
            W.Put(0, 2);       // 8-bit DC
            W.Put(3, 2);       // frame picture
            W.Put(0, 1);       // top field first
            W.Put(1, 1);       // frame_pred_frame_dct
            W.Put(0, 5);       // concealment, q scale, VLC, scan, repeat
            W.Put(1, 1);       // chroma 4:2:0 type
            W.Put(1, 1);       // progressive frame
            W.Put(0, 1);       // no composite display
        }
        for (INT Row = 0; Row < Rows; Row++)
        {
            W.StartCode((BYTE)(Row + 1));
            W.Put(8, 5); // quantiser scale
            W.Put(0, 1);
            // The DC predictors start at 128 in every slice.
            INT PredY = 128, PredCb = 128, PredCr = 128;
            for (INT Column = 0; Column < Columns; Column++)
            {
                const FMovieTile T =
                    Options.Tile ? Options.Tile(Picture, Column, Row) : DefaultMovieTile(Picture, Column, Row);
                W.Put(1, 1); // address increment 1
                W.Put(1, 1); // intra
                PutBlock(W, GLumaDcSize, T.Y - PredY);
                for (INT i = 0; i < 3; i++)
                    PutBlock(W, GLumaDcSize, 0);
                PutBlock(W, GChromaDcSize, T.Cb - PredCb);
                PutBlock(W, GChromaDcSize, T.Cr - PredCr);
                PredY = T.Y;
                PredCb = T.Cb;
                PredCr = T.Cr;
            }
        }
    }
    W.StartCode(0xB7); // sequence end
    return Out;
}

std::vector<BYTE> WriteMovieClip(const FMovieClipOptions& Options)
{
    const std::vector<BYTE> Video = WriteMovieVideo(Options);
    std::vector<BYTE> Audio;
    if (Options.Audio)
    {
        const std::vector<BYTE> Body =
            Options.AudioBody.empty() ? std::vector<BYTE>((size_t)Options.AudioBytes, 0) : Options.AudioBody;
        Audio.resize(AUDIO_HEADER);
        std::memcpy(Audio.data(), "SShd", 4);
        PutLE32(&Audio[4], 24);
        PutLE32(&Audio[8], 1); // ADPCM
        PutLE32(&Audio[12], 48000);
        PutLE32(&Audio[16], 2);
        PutLE32(&Audio[20], (DWORD)Options.Interleave);
        PutLE32(&Audio[24], 0);
        PutLE32(&Audio[28], 0);
        std::memcpy(&Audio[32], "SSbd", 4);
        PutLE32(&Audio[36], (DWORD)Body.size());
        Audio.insert(Audio.end(), Body.begin(), Body.end());
    }

    std::vector<BYTE> Out;
    size_t VideoAt = 0, AudioAt = 0;
    // Audio packs go where the audio sent falls behind the video sent.
    while (VideoAt < Video.size() || AudioAt < Audio.size())
    {
        const bool TakeAudio = AudioAt < Audio.size() &&
                               (VideoAt == Video.size() || (double)AudioAt * Video.size() <= (double)VideoAt * Audio.size());
        if (TakeAudio)
        {
            const INT Size = PackPayload((INT)(Audio.size() - AudioAt) + AUDIO_PREFIX);
            std::vector<BYTE> Payload = {0xA0, 0, 0, 0};
            Payload.insert(Payload.end(), Audio.begin() + (ptrdiff_t)AudioAt,
                           Audio.begin() + (ptrdiff_t)(AudioAt + Size - AUDIO_PREFIX));
            PutPack(Out, 0xBD, Payload.data(), Size);
            AudioAt += (size_t)(Size - AUDIO_PREFIX);
        }
        else
        {
            const INT Size = PackPayload((INT)(Video.size() - VideoAt));
            PutPack(Out, 0xE0, Video.data() + VideoAt, Size);
            VideoAt += (size_t)Size;
        }
    }
    Out.insert(Out.end(), {0, 0, 1, 0xB9});
    return Out;
}
