// The MPEG stand-in (demultiplexer, to-IPU channel, decoder), the GIF DMA
// channel and timer 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "console/Mpeg.h"
#include "console/Timer.h"
#include "console/host/ClockControl.h"
#include "console/host/MpegHost.h"
#include "tools/MovieClip.h"

namespace
{
// BT.601 studio range to RGB, integer arithmetic rounded at the halves.
void ExpectedRgba(const FMovieTile& T, BYTE* Out)
{
    const auto Clamp = [](INT V) { return (BYTE)(V < 0 ? 0 : V > 255 ? 255 : V); };
    // Y of 16 is black and Cb and Cr of 128 are no colour. Y of 235 gives C = 219, and (298 * 219
    // + 128) >> 8 = 255 in each channel. Sums below zero rely on the shift keeping the sign, so
    // that Clamp turns them into 0.
    const INT C = T.Y - 16, D = T.Cb - 128, E = T.Cr - 128;
    Out[0] = Clamp((298 * C + 409 * E + 128) >> 8);
    Out[1] = Clamp((298 * C - 100 * D - 208 * E + 128) >> 8);
    Out[2] = Clamp((298 * C + 516 * D + 128) >> 8);
    // Full opacity in the GS's scale, where 0x80 stands for 1.0.
    Out[3] = 0x80;
}

// A decoder fed by the demultiplexer: its video packets collect in a buffer
// of main memory, which the no-data callback hands to the IPU channel in
// pieces of up to 4,096 bytes. The buffer starts cleared: the padding of the
// last piece reads no earlier test's stream.
struct FDecoderHarness
{
    // Shared by all harnesses, so only one can be in use at a time.
    alignas(64) static inline BYTE Video[1 << 20];
    sceMpeg Mp{};
    std::vector<BYTE> Stream;
    size_t Demuxed = 0; // bytes of Stream taken
    // VideoSent stays at or below VideoEnd, and VideoEnd within Video. The bytes between the two
    // wait to go to the IPU channel.
    DWORD VideoEnd = 0, VideoSent = 0;
    std::vector<BYTE> Audio;
    INT Errors = 0;
    INT RefuseEvery = 0, Offers = 0; // refuse every n-th packet offered
    size_t Piece = 4096;             // bytes offered to the demultiplexer at once

    explicit FDecoderHarness(std::vector<BYTE> InStream) : Stream(std::move(InStream))
    {
        std::memset(Video, 0, sizeof(Video));
        // The channel is reset and the decoder created before the callbacks are added to it. They
        // get this object's address, so the harness must not be copied or moved while in use.
        DmaHostReset();
        sceMpegInit();
        sceMpegCreate(&Mp, nullptr, 0);
        sceMpegAddStrCallback(&Mp, sceMpegStrM2V, 0, OnVideo, this);
        sceMpegAddStrCallback(&Mp, sceMpegStrADPCM, 0, OnAudio, this);
        sceMpegAddCallback(&Mp, sceMpegCbNodata, OnNodata, this);
        sceMpegAddCallback(&Mp, sceMpegCbError, OnError, this);
    }
    ~FDecoderHarness() { sceMpegDelete(&Mp); }

    // With RefuseEvery 2, offers 2, 4, 6 and so on are refused. The count goes on with each offer,
    // so a packet that comes back after a refusal is accepted the next time.
    bool Refuse() { return RefuseEvery && ++Offers % RefuseEvery == 0; }
    static INT OnVideo(sceMpeg*, sceMpegCbDataStr* Str, void* Data)
    {
        auto* H = static_cast<FDecoderHarness*>(Data);
        EXPECT_EQ(Str->type, sceMpegStrM2V);
        // Answering 0 refuses the packet and leaves VideoEnd alone, so no part of it is stored
        // twice when it is offered again.
        if (H->Refuse() || H->VideoEnd + Str->len > sizeof(Video))
            return 0;
        std::memcpy(Video + H->VideoEnd, Str->data, Str->len);
        H->VideoEnd += Str->len;
        return 1;
    }
    static INT OnAudio(sceMpeg*, sceMpegCbDataStr* Str, void* Data)
    {
        auto* H = static_cast<FDecoderHarness*>(Data);
        EXPECT_EQ(Str->type, sceMpegStrADPCM);
        if (H->Refuse())
            return 0;
        H->Audio.insert(H->Audio.end(), Str->data, Str->data + Str->len);
        return 1;
    }
    static INT OnError(sceMpeg*, sceMpegCbData*, void* Data)
    {
        static_cast<FDecoderHarness*>(Data)->Errors++;
        return 1;
    }
    // Offers the next piece once; answers the bytes taken.
    INT DemuxOnce()
    {
        const size_t N = std::min(Piece, Stream.size() - Demuxed);
        const INT Taken = sceMpegDemuxPss(&Mp, Stream.data() + Demuxed, (INT)N);
        Demuxed += (size_t)Taken;
        return Taken;
    }
    void DemuxAll()
    {
        // Gives up after three calls in a row that take nothing. One idle call is normal after a
        // refusal, while a demultiplexer that is stuck ends the loop and fails the test instead of
        // hanging it.
        for (INT Idle = 0; Demuxed < Stream.size() && Idle < 3;)
            Idle = DemuxOnce() ? 0 : Idle + 1;
    }
    static INT OnNodata(sceMpeg*, sceMpegCbData*, void* Data)
    {
        auto* H = static_cast<FDecoderHarness*>(Data);
        // Tops the buffer up to a full piece first. A refused packet ends the loop early, and
        // whatever has been collected is sent.
        while (H->VideoEnd - H->VideoSent < 4096 && H->Demuxed < H->Stream.size())
            if (!H->DemuxOnce())
                break;
        // Only whole qwords are sent while there are any: of 100 waiting bytes 96 go out and 4
        // stay. If nothing more arrives, the next call finds Count 0 and sends those 4 as one
        // padded qword. With nothing waiting no transfer starts, which is how the decoder learns
        // that its input is at an end.
        const DWORD Count = std::min<DWORD>(4096, H->VideoEnd - H->VideoSent) / 16 * 16;
        const DWORD Rest = H->VideoEnd - H->VideoSent;
        // The last bytes go out padded to a qword.
        const DWORD Send = Count ? Count : (Rest + 15) / 16 * 16;
        if (Send)
        {
            DmaPutReg(D4_QWC, Send / 16);
            DmaPutReg(D4_MADR, PtrToAddr32(Video + H->VideoSent));
            // Written last, because bit 0x100 starts the transfer and the count and address have
            // to be in place by then.
            DmaPutReg(D4_CHCR, 0x101);
            // Counts real bytes and not the padding; otherwise VideoSent would pass VideoEnd and
            // the unsigned difference would become huge.
            H->VideoSent += Send > Rest ? Rest : Send;
        }
        return 1;
    }
};

TEST(MpegDemux, SplitsStreamsWholeWhateverThePieces)
{
    FMovieClipOptions Options;
    Options.AudioBytes = 5000;
    const std::vector<BYTE> Clip = WriteMovieClip(Options);
    const std::vector<BYTE> Video = WriteMovieVideo(Options);
    // Pieces of 1 and 7 bytes split start codes and packet headers across calls, and the last two
    // cases refuse packets as well. Each case has to give the same video bytes as the stream
    // written without packets.
    struct
    {
        size_t Piece;
        INT RefuseEvery;
    } Cases[] = {{Clip.size(), 0}, {2048, 0}, {1000, 0}, {7, 0}, {1, 0}, {2048, 2}, {333, 3}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "piece " << C.Piece << ", refusing every " << C.RefuseEvery);
        FDecoderHarness H(Clip);
        H.Piece = C.Piece;
        H.RefuseEvery = C.RefuseEvery;
        H.DemuxAll();
        EXPECT_EQ(H.Demuxed, Clip.size());
        ASSERT_EQ(std::vector<BYTE>(FDecoderHarness::Video, FDecoderHarness::Video + H.VideoEnd), Video);
        // Audio packets: a 4-byte prefix each, the header and body after the first.
        ASSERT_GE(H.Audio.size(), 44u);
        EXPECT_EQ(std::memcmp(&H.Audio[4], "SShd", 4), 0);
        EXPECT_EQ(H.Audio[24] | H.Audio[25] << 8, 512);
        // Past the end code nothing more is handed out, and all is taken.
        const BYTE After[8] = {0, 0, 1, 0xE0, 0, 2, 0x81, 0};
        EXPECT_EQ(sceMpegDemuxPss(&H.Mp, After, 8), 8);
    }
}

TEST(MpegDemux, SkipsJunkPaddingAndUnknownStreams)
{
    const BYTE Payload[4] = {1, 2, 3, 4};
    std::vector<BYTE> S = {0x55, 0, 0x13};                           // junk
    // The two bytes after the start code are the packet's length, counted from the byte that
    // follows them: here 3 bytes to skip.
    S.insert(S.end(), {0, 0, 1, 0xBE, 0, 3, 0xFF, 0xFF, 0xFF});        // padding
    S.insert(S.end(), {0, 0, 1, 0xC0, 0, 3, 0x81, 0, 0});             // another stream
    // Length 7 is three header bytes, the last of which says that no further header follows, and
    // then the four bytes of Payload.
    S.insert(S.end(), {0, 0, 1, 0xE0, 0, 7, 0x81, 0, 0});             // video, MPEG-2 header
    S.insert(S.end(), Payload, Payload + 4);
    // Here 0x0F is the whole header, so of the length 5 four bytes are data.
    S.insert(S.end(), {0, 0, 1, 0xE0, 0, 5, 0x0F, 9, 8, 7, 6});       // video, MPEG-1 header
    // The third byte claims 9 more header bytes in a packet that has none left. It gives no data
    // and accounts for the single error expected below.
    S.insert(S.end(), {0, 0, 1, 0xE0, 0, 3, 0x81, 0, 9});             // header longer than the packet
    S.insert(S.end(), {0, 0, 1, 0xB9});
    FDecoderHarness H(S);
    H.DemuxAll();
    EXPECT_EQ(H.Demuxed, S.size());
    EXPECT_EQ(std::vector<BYTE>(FDecoderHarness::Video, FDecoderHarness::Video + H.VideoEnd),
              (std::vector<BYTE>{1, 2, 3, 4, 9, 8, 7, 6}));
    EXPECT_EQ(H.Errors, 1);
}

// Decodes the whole clip; answers the pictures' RGBA, one buffer each.
std::vector<std::vector<BYTE>> DecodeAll(FDecoderHarness& H, INT MbCount)
{
    std::vector<std::vector<BYTE>> Pictures;
    // A macroblock is 16 by 16 pixels of 4 bytes, hence 1024. The buffer is used again for each
    // picture, so every finished one is copied into the list.
    std::vector<BYTE> Rgb((size_t)MbCount * 1024);
    // The limit of 1000 pictures stops the loop if the decoder keeps giving pictures without
    // reaching an end.
    while (!sceMpegIsEnd(&H.Mp) && Pictures.size() < 1000)
        if (sceMpegGetPicture(&H.Mp, Rgb.data(), MbCount) == 1)
            Pictures.push_back(Rgb);
    return Pictures;
}

TEST(MpegDecode, PicturesComeOutAsConvertedTilesColumnByColumn)
{
    struct
    {
        INT Width, Height, Pictures;
        bool Mpeg1;
        bool Truncated; // no sequence or program end code
    } Cases[] = {{64, 32, 12, false, false}, {48, 48, 3, true, false}, {40, 24, 2, false, false},
                 {32, 16, 4, false, true}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Width << "x" << C.Height << (C.Mpeg1 ? " MPEG-1" : "")
                                        << (C.Truncated ? " truncated" : ""));
        FMovieClipOptions Options;
        Options.Width = C.Width;
        Options.Height = C.Height;
        Options.Pictures = C.Pictures;
        Options.Mpeg1 = C.Mpeg1;
        std::vector<BYTE> Clip = WriteMovieClip(Options);
        // The cut can cost the last pictures, so this case asks only for at least one, and for
        // each one shown to be right.
        if (C.Truncated)
            Clip.resize(Clip.size() - 4 - 2048); // the end code and the last pack
        FDecoderHarness H(Clip);
        // Whole macroblocks only: 40x24 gives 2 columns and 1 row, although the decoder still
        // reports 40 and 24. Tile 1 is then expected to be column 1, row 0, so the partial row
        // must not take a place in the output.
        const INT Columns = C.Width / 16, Rows = C.Height / 16;
        const auto Pictures = DecodeAll(H, Columns * Rows);
        EXPECT_EQ(H.Mp.width, C.Width);
        EXPECT_EQ(H.Mp.height, C.Height);
        EXPECT_EQ(H.Mp.frameCount, (INT)Pictures.size());
        if (!C.Truncated)
            ASSERT_EQ((INT)Pictures.size(), C.Pictures);
        else
            ASSERT_GE(Pictures.size(), 1u);
        // Tiles run down each column before the next one begins: at 64x32, with 2 rows, tile 3 is
        // column 1, row 1. Pixels 0, 17 and 255 are the first, the second of the second line, and
        // the last.
        for (size_t P = 0; P < Pictures.size(); P++)
            for (INT Column = 0, Mb = 0; Column < Columns; Column++)
                for (INT Row = 0; Row < Rows; Row++, Mb++)
                {
                    BYTE Want[4];
                    ExpectedRgba(DefaultMovieTile((INT)P, Column, Row), Want);
                    for (INT Pixel : {0, 17, 255})
                        ASSERT_EQ(std::memcmp(&Pictures[P][(size_t)Mb * 1024 + Pixel * 4], Want, 4), 0)
                            << "picture " << P << " tile " << Column << "," << Row;
                }
        EXPECT_EQ(H.Errors, 0);
        BYTE Unused[4];
        // After the end a further call answers 0; with a count of 0 there is nothing to write into
        // the small buffer.
        EXPECT_EQ(sceMpegGetPicture(&H.Mp, Unused, 0), 0);
    }
}

TEST(MpegDecode, WritesAtMostTheMacroblocksAsked)
{
    FMovieClipOptions Options;
    Options.Width = 64;
    Options.Height = 64;
    Options.Pictures = 1;
    FDecoderHarness H(WriteMovieClip(Options));
    // The filler marks what was not written: the picture has 16 tiles, 5 are asked for, and byte 5
    // * 1024 is the first that must stay as it is.
    std::vector<BYTE> Rgb(16 * 1024, 0xEE);
    ASSERT_EQ(sceMpegGetPicture(&H.Mp, Rgb.data(), 5), 1);
    BYTE Want[4];
    ExpectedRgba(DefaultMovieTile(0, 1, 0), Want); // the fifth: column 1, row 0
    EXPECT_EQ(std::memcmp(&Rgb[4 * 1024], Want, 4), 0);
    EXPECT_EQ(Rgb[5 * 1024], 0xEE);
    EXPECT_EQ(Rgb.back(), 0xEE);
}

// Every pixel of pictures of random planes (the clips' tiles are flat), in
// each chroma layout and with each body: the formula at its own luma and
// chroma samples, in tile order; the tiles past the count asked untouched.
TEST(MpegConvert, EveryPixelFromItsOwnSamplesInEachLayoutAndBody)
{
    struct
    {
        bool HalfX, HalfY;
    } Layouts[] = {{true, true}, {true, false}, {false, false}};
    // Each line is 64 bytes for a picture 48 wide, so a converter that takes the width for the
    // stride reads wrong samples.
    constexpr INT Columns = 3, Rows = 2, YStride = Columns * 16 + 16;
    DWORD Seed = 12345;
    // A fixed seed gives the same planes on each run. The byte is taken from bit 16 up, since the
    // low bits of such a generator repeat after a few steps.
    const auto Next = [&Seed] { return (BYTE)((Seed = Seed * 1103515245u + 12345u) >> 16); };
    const bool WasWide = MpegHostSetWide(true);
    for (const auto& L : Layouts)
        for (const bool Wide : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (L.HalfX ? L.HalfY ? "4:2:0" : "4:2:2" : "4:4:4") << (Wide ? " wide" : ""));
            MpegHostSetWide(Wide);
            const INT CStride = L.HalfX ? YStride / 2 : YStride, CRows = L.HalfY ? Rows * 8 : Rows * 16;
            std::vector<BYTE> Y((size_t)YStride * Rows * 16), Cb((size_t)CStride * CRows), Cr(Cb.size());
            for (auto* Plane : {&Y, &Cb, &Cr})
                for (BYTE& B : *Plane)
                    B = Next();
            const FMpegPlanes Planes = {Y.data(), Cb.data(), Cr.data(), YStride, CStride, L.HalfX, L.HalfY, Columns, Rows};
            // One tile fewer than the picture has, so the sixth must keep its 0xEE filler.
            const INT Asked = Columns * Rows - 1;
            std::vector<BYTE> Rgb((size_t)Columns * Rows * 1024, 0xEE);
            MpegConvertPicture(Planes, Rgb.data(), Asked);
            for (INT Mb = 0; Mb < Asked; Mb++)
                for (INT P = 0; P < 256; P++)
                {
                    const INT Px = Mb / Rows * 16 + P % 16, Py = Mb % Rows * 16 + P / 16;
                    const size_t C = (size_t)(L.HalfY ? Py / 2 : Py) * CStride + (L.HalfX ? Px / 2 : Px);
                    BYTE Want[4];
                    ExpectedRgba({Y[(size_t)Py * YStride + Px], Cb[C], Cr[C]}, Want);
                    ASSERT_EQ(std::memcmp(&Rgb[(size_t)Mb * 1024 + P * 4], Want, 4), 0) << "tile " << Mb << " pixel " << P;
                }
            EXPECT_TRUE(std::all_of(Rgb.end() - 1024, Rgb.end(), [](BYTE B) { return B == 0xEE; }));
        }
    MpegHostSetWide(WasWide);
}

TEST(MpegDecode, GarbageEndsWithErrorsNotACrash)
{
    std::vector<BYTE> Junk;
    for (INT i = 0; i < 20000; i++)
        Junk.push_back((BYTE)(i * 7919 >> 3));
    FMovieClipOptions Options;
    Options.Pictures = 2;
    std::vector<BYTE> Video = WriteMovieVideo(Options);
    // A valid start, then junk in the middle of the pictures.
    std::vector<BYTE> Stream(Video.begin(), Video.begin() + 60);
    Stream.insert(Stream.end(), Junk.begin(), Junk.end());
    // With an empty stream the demultiplexer has nothing to do, and OnNodata sends what is placed
    // in Video by hand. The copy has to follow the constructor, which clears that buffer.
    FDecoderHarness H({});
    std::memcpy(FDecoderHarness::Video, Stream.data(), Stream.size());
    H.VideoEnd = (DWORD)Stream.size();
    std::vector<BYTE> Rgb(8 * 1024);
    // Damaged input may give a picture or none, but not a negative answer, and the end has to come
    // within 100 calls.
    for (INT i = 0; i < 100 && !sceMpegIsEnd(&H.Mp); i++)
        EXPECT_GE(sceMpegGetPicture(&H.Mp, Rgb.data(), 8), 0);
    EXPECT_TRUE(sceMpegIsEnd(&H.Mp));
    EXPECT_EQ(sceMpegGetPicture(nullptr, Rgb.data(), 8), -1);
}

// Damaged streams after a decoder that has shown pictures was reset (its
// memory is reused): only pictures decoded into frames of the stream's size
// come out, and a change of size or a picture larger than the decoder takes
// ends the stream.
TEST(MpegDecode, DamagedStreamsShowOnlyDecodedPictures)
{
    const auto Video = [](INT Width, INT Pictures)
    {
        FMovieClipOptions Options;
        Options.Width = Width;
        Options.Height = 16;
        Options.Pictures = Pictures;
        return WriteMovieVideo(Options);
    };
    const BYTE PictureStart[4] = {0, 0, 1, 0};
    // Headers up to the first picture, then no start code at all.
    std::vector<BYTE> NoPicture = Video(48, 1);
    // Cuts from the first picture start code to the end, which leaves the sequence headers without
    // any picture.
    NoPicture.erase(std::search(NoPicture.begin(), NoPicture.end(), PictureStart, PictureStart + 4), NoPicture.end());
    NoPicture.insert(NoPicture.end(), 100, 0xFF);
    NoPicture.insert(NoPicture.end(), 300, 0);
    // Two pictures of 32x16, then a sequence of 48x16.
    std::vector<BYTE> SizeChange = Video(32, 2);
    // Drops the four-byte end code so that the wider sequence follows the pictures directly.
    SizeChange.resize(SizeChange.size() - 4);
    const std::vector<BYTE> Wider = Video(48, 2);
    SizeChange.insert(SizeChange.end(), Wider.begin(), Wider.end());
    const std::vector<BYTE> TooWide = Video(1936, 1);
    struct
    {
        const char* Name;
        const std::vector<BYTE>& Stream;
        size_t Pictures;
        bool Error;
    } Cases[] = {{"sequence without a picture", NoPicture, 0, true},
                 {"picture size changed", SizeChange, 2, false},
                 {"picture too large", TooWide, 0, true}};
    for (const auto& C : Cases)
        for (INT Round = 0; Round < 3; Round++)
        {
            SCOPED_TRACE(testing::Message() << C.Name << ", round " << Round);
            FMovieClipOptions Options;
            Options.Width = 48;
            Options.Height = 16;
            Options.Pictures = 3;
            FDecoderHarness H(WriteMovieClip(Options));
            // Leaves three good 48x16 pictures behind in the decoder, so a stale frame shown later
            // would be counted as an extra picture.
            ASSERT_EQ(DecodeAll(H, 3).size(), 3u);
            // The decoder's reset does not touch the harness. Its stream is emptied so that
            // nothing more is demultiplexed, and the damaged bytes go straight into Video with the
            // counters set to match.
            sceMpegReset(&H.Mp);
            H.Stream.clear();
            H.Demuxed = 0;
            std::memcpy(FDecoderHarness::Video, C.Stream.data(), C.Stream.size());
            H.VideoEnd = (DWORD)C.Stream.size();
            H.VideoSent = 0;
            H.Errors = 0;
            const auto Pictures = DecodeAll(H, 3);
            ASSERT_EQ(Pictures.size(), C.Pictures);
            for (size_t P = 0; P < Pictures.size(); P++)
            {
                // Tile 1 is column 1, row 0 at either width, so the same check serves the 32-wide
                // and the 48-wide stream.
                BYTE Want[4];
                ExpectedRgba(DefaultMovieTile((INT)P, 1, 0), Want);
                EXPECT_EQ(std::memcmp(&Pictures[P][1024], Want, 4), 0) << "picture " << P;
            }
            // A change of size ends the stream quietly after the pictures before it, while the
            // other two streams have to report an error.
            EXPECT_EQ(H.Errors > 0, C.Error);
            EXPECT_TRUE(sceMpegIsEnd(&H.Mp));
        }
}

TEST(MpegDecode, ResetStartsTheStreamAgain)
{
    FMovieClipOptions Options;
    Options.Pictures = 2;
    const std::vector<BYTE> Clip = WriteMovieClip(Options);
    FDecoderHarness H(Clip);
    EXPECT_EQ(DecodeAll(H, 8).size(), 2u);
    sceMpegReset(&H.Mp);
    EXPECT_EQ(H.Mp.frameCount, 0);
    EXPECT_EQ(H.Mp.width, 0);
    // The harness has to rewind as well: the clip is demultiplexed again from its start into the
    // front of Video.
    H.Demuxed = 0;
    H.VideoEnd = H.VideoSent = 0;
    EXPECT_EQ(DecodeAll(H, 8).size(), 2u);
}

TEST(GifChannel, WalksCntRefRetAndEndIntoTheGs)
{
    ResetGraphics();
    // Eight 32-bit pixels uploaded to (4, 2) of a buffer at block 0.
    FQwords Pixels(2);
    for (DWORD i = 0; i < 8; i++)
    {
        const DWORD Pixel = Rgba32(10 * i, 20, 30, 0x80);
        std::memcpy(Pixels.At() + i * 4, &Pixel, 4);
    }
    FQwords Chain;
    // Five qwords follow the tag: the GIF tag and the four register writes it announces, each a
    // value with its register's address.
    Chain.Put(DmaTag(TAG_CNT, 5));
    Chain.Put(GifTag(4, false, 0, 1), 0xE);
    // Destination block 0 with a buffer width of 1, which stands for 64 pixels.
    Chain.Put((QWORD)0 | (QWORD)1 << 48, GS_REG_BITBLTBUF);
    Chain.Put((QWORD)4 << 32 | (QWORD)2 << 48, GS_REG_TRXPOS);
    // A rectangle 8 pixels wide and 1 high, which is 32 bytes or the two qwords of Pixels.
    Chain.Put(8 | (QWORD)1 << 32, GS_REG_TRXREG);
    // Comes after the other three because this write starts the transfer they describe; 0 means
    // from the host to GS memory.
    Chain.Put(0, GS_REG_TRXDIR);
    Chain.Put(DmaTag(TAG_CNT, 1));
    // Announces two qwords of image data. They do not follow here: the ref tag below fetches them
    // from Pixels, and the chain then goes on after that tag.
    Chain.Put(GifTag(2, true, 2, 0));
    Chain.Put(DmaTag(TAG_REF, 2, Pixels.Addr()));
    Chain.Put(DmaTag(TAG_RET, 0));
    Chain.Put(DmaTag(TAG_END, 0)); // not reached: ret without a call ends
    DmaPutReg(D2_QWC, 0);
    DmaPutReg(D2_TADR, Chain.Addr());
    // Writing a 1 to a status bit clears it, so bit 2 found set afterwards comes from this
    // transfer.
    DmaPutReg(D_STAT, 4);
    // Starts the channel in chain mode. With the count at 0 it begins by fetching the tag at
    // D2_TADR.
    DmaPutReg(D2_CHCR, 0x145);
    EXPECT_FALSE(DmaGetReg(D2_CHCR) & DMA_CHCR_STR);
    EXPECT_TRUE(DmaGetReg(D_STAT) & 4);
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(GsHostReadPixel(0, 1, SCE_GS_PSMCT32, 4 + i, 2), Rgba32(10 * i, 20, 30, 0x80));
}

TEST(Timer0, CountsHorizontalBlanksAndAdvancesOnEveryVirtualRead)
{
    ClockStart(CLOCK_Virtual);
    // Selects horizontal blanks as the source and turns counting on with bit 0x80.
    TimerPutReg(T0_MODE, 0x83);
    TimerPutReg(T0_COUNT, 0);
    // A read moves the virtual clock on before it answers, so the first read after writing 0 gives
    // 1.
    EXPECT_EQ(TimerGetReg(T0_COUNT), 1u);
    EXPECT_EQ(TimerGetReg(T0_COUNT), 2u);
    TimerPutReg(T0_COUNT, 0xFFFF);
    EXPECT_EQ(TimerGetReg(T0_COUNT), 0u); // 16 bits wide
    TimerPutReg(T0_MODE, 0x03);           // counting off
    EXPECT_EQ(TimerGetReg(T0_COUNT), 0u);

    ClockStart(CLOCK_Real);
    TimerPutReg(T0_MODE, 0x83);
    TimerPutReg(T0_COUNT, 0);
    const DWORD First = TimerGetReg(T0_COUNT);
    // The real clock moves with time and not with reads, so this waits until a horizontal blank
    // has passed.
    while (TimerGetReg(T0_COUNT) == First)
        ;
    EXPECT_GE(TimerGetReg(T0_COUNT), First + 1);
    // Puts the virtual clock back for the tests that run afterwards in the same process.
    ClockStart(CLOCK_Virtual);
}

} // namespace
