#include "console/Mpeg.h"

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/HostMemory.h"
#include "console/host/MpegHost.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

#include <immintrin.h>

namespace
{
namespace mpeg
{
enum
{
    MB_BYTES = 16 * 16 * 4,
    MAX_UNIT = 6 + 65535, // the longest PES packet
    MAX_WIDTH = 1920,     // the largest picture the decoder takes
    MAX_HEIGHT = 1152,
};

const BYTE GSequenceEnd[4] = {0, 0, 1, 0xB7};

struct FMpegState
{
    mpeg2dec_t* Decoder = nullptr;
    sceMpegStrCallback Video = nullptr, Audio = nullptr;
    void* VideoData = nullptr;
    void* AudioData = nullptr;
    sceMpegCallback Error = nullptr, Nodata = nullptr;
    void* ErrorData = nullptr;
    void* NodataData = nullptr;
    // A packet cut by the end of the input, or refused by its callback.
    std::vector<BYTE> Hold;
    bool DemuxEnded = false; // the program end code was taken
    bool SuppliedEnd = false; // a sequence end code was fed for want of data
    bool Ended = false;      // no further picture will come
    // The first sequence's frame geometry: the pictures' buffers are laid
    // out for it, so a stream that changes it is not followed.
    unsigned Geometry[4] = {};
    // The decoder's three frames, sized from that geometry: its own would
    // leave a fresh decoder pointing at stale memory until a picture starts.
    std::vector<BYTE> FrameMemory;
    BYTE* Frames[3][3] = {};
    bool PictureStarted = false; // since the sequence header
};

FMpegState* State(sceMpeg* Mp)
{
    return Mp ? static_cast<FMpegState*>(Mp->sys) : nullptr;
}

// Hands the decoder three frames of the sequence's size, black (it draws
// into them from then on).
void SetFrames(FMpegState& S, const mpeg2_sequence_t& Seq)
{
    const size_t Luma = (size_t)Seq.width * Seq.height, Chroma = (size_t)Seq.chroma_width * Seq.chroma_height;
    const size_t Frame = Luma + 2 * Chroma;
    S.FrameMemory.assign(3 * Frame + 63, 128);
    BYTE* At = S.FrameMemory.data() + (-reinterpret_cast<uintptr_t>(S.FrameMemory.data()) & 63);
    for (auto& Planes : S.Frames)
    {
        std::memset(At, 16, Luma);
        Planes[0] = At;
        Planes[1] = At + Luma;
        Planes[2] = At + Luma + Chroma;
        mpeg2_set_buf(S.Decoder, Planes, Planes);
        At += Frame;
    }
}

// Whether Fbuf is one of the frames SetFrames handed out.
bool OwnFrame(const FMpegState& S, const mpeg2_fbuf_t& Fbuf)
{
    for (const auto& Planes : S.Frames)
        if (Fbuf.id == Planes && std::equal(Planes, Planes + 3, Fbuf.buf))
            return Planes[0] != nullptr;
    return false;
}

void ForgetFrames(FMpegState& S)
{
    S.FrameMemory.clear();
    for (auto& Planes : S.Frames)
        std::fill(std::begin(Planes), std::end(Planes), nullptr);
    S.PictureStarted = false;
}

// The length of the unit starting at P: a pack header, a PES packet or the
// end code. 0 when P does not start with a start code, -1 when more bytes
// are needed to tell.
INT UnitLength(const BYTE* P, size_t N)
{
    static const BYTE Prefix[3] = {0, 0, 1};
    if (std::memcmp(P, Prefix, N < 3 ? N : 3) != 0)
        return 0;
    if (N < 4)
        return -1;
    const BYTE Code = P[3];
    if (Code < 0xB9)
        return 0;
    if (Code == 0xB9)
        return 4;
    if (Code == 0xBA)
    {
        if (N < 5)
            return -1;
        if ((P[4] & 0xC0) != 0x40)
            return 12; // MPEG-1 pack header
        if (N < 14)
            return -1;
        return 14 + (P[13] & 7);
    }
    if (N < 6)
        return -1;
    return 6 + (P[4] << 8 | P[5]);
}

// Where a PES packet's payload starts, or -1 when its header is malformed.
INT PayloadOffset(const BYTE* P, INT Len)
{
    INT At = 6;
    if (Len > At && (P[At] & 0xC0) == 0x80)
        return Len >= 9 && 9 + P[8] <= Len ? 9 + P[8] : -1;
    // MPEG-1: stuffing, the buffer size, the time stamps.
    while (At < Len && P[At] == 0xFF)
        At++;
    if (At < Len && (P[At] & 0xC0) == 0x40)
        At += 2;
    if (At >= Len)
        return -1;
    if ((P[At] & 0xF0) == 0x20)
        At += 5;
    else if ((P[At] & 0xF0) == 0x30)
        At += 10;
    else if (P[At] == 0x0F)
        At += 1;
    else
        return -1;
    return At <= Len ? At : -1;
}

void ReportError(sceMpeg* Mp, FMpegState& S, const char* Message)
{
    if (!S.Error)
        return;
    sceMpegCbData Cb = {sceMpegCbError, Message};
    S.Error(Mp, &Cb, S.ErrorData);
}

// Hands out one whole unit; false when its callback refused it.
bool Deliver(sceMpeg* Mp, FMpegState& S, const BYTE* P, INT Len)
{
    const BYTE Code = P[3];
    if (Code == 0xB9)
    {
        S.DemuxEnded = true;
        return true;
    }
    const bool Video = Code == 0xE0, Audio = Code == 0xBD;
    if (!Video && !Audio)
        return true;
    const sceMpegStrCallback Func = Video ? S.Video : S.Audio;
    if (!Func)
        return true;
    const INT Offset = PayloadOffset(P, Len);
    if (Offset < 0)
    {
        ReportError(Mp, S, "malformed PES header");
        return true;
    }
    sceMpegCbDataStr Str = {Video ? sceMpegStrM2V : sceMpegStrADPCM, P + Offset, (DWORD)(Len - Offset)};
    return Func(Mp, &Str, Video ? S.VideoData : S.AudioData) != 0;
}

// Completes and hands out the held unit from the input. Answers the input
// bytes taken; Done is false while the unit is still held (cut or refused).
INT DrainHold(sceMpeg* Mp, FMpegState& S, const BYTE* Pss, INT Size, bool& Done)
{
    INT Taken = 0;
    Done = false;
    while (!S.Hold.empty())
    {
        const INT Len = UnitLength(S.Hold.data(), S.Hold.size());
        if (Len == 0)
        {
            S.Hold.erase(S.Hold.begin());
            continue;
        }
        if (Len > 0 && (INT)S.Hold.size() >= Len)
        {
            if (!Deliver(Mp, S, S.Hold.data(), Len))
                return Taken;
            S.Hold.clear();
            break;
        }
        if (Taken == Size)
            return Taken;
        const INT Want = Len < 0 ? 1 : Len - (INT)S.Hold.size();
        const INT N = Want < Size - Taken ? Want : Size - Taken;
        S.Hold.insert(S.Hold.end(), Pss + Taken, Pss + Taken + N);
        Taken += N;
    }
    Done = true;
    return Taken;
}

// Feeds the transfer the to-IPU channel names, if any; false when none.
bool FeedTransfer(FMpegState& S)
{
    if (!(DmaGetReg(D4_CHCR) & DMA_CHCR_STR))
        return false;
    const DWORD Madr = DmaGetReg(D4_MADR), Bytes = DmaGetReg(D4_QWC) * 16;
    DmaPutReg(D4_CHCR, DmaGetReg(D4_CHCR) & ~(DWORD)DMA_CHCR_STR);
    DmaPutReg(D4_QWC, 0);
    if (Bytes == 0)
        return false;
    uint64_t Begin, End;
    if (!HostIsMainMemory(Madr, Bytes, Begin, End))
        return false;
    DmaPutReg(D4_MADR, Madr + Bytes);
    BYTE* Data = Addr32ToPtr<BYTE>(Madr);
    mpeg2_buffer(S.Decoder, Data, Data + Bytes);
    return true;
}

// Eight pixels' red, green or blue from pairs of 16-bit terms: each pair
// times its two factors, plus the rest, shifted down and clamped to 0..255
// by the saturating packs (the low eight bytes hold the result).
inline __m128i Channel(__m128i Lo, __m128i Hi, __m128i Factors, __m128i RestLo, __m128i RestHi)
{
    const __m128i L = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(Lo, Factors), RestLo), 8);
    const __m128i H = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(Hi, Factors), RestHi), 8);
    return _mm_packs_epi32(L, H);
}

inline __m128i Pairs(INT Low, INT High)
{
    return _mm_set1_epi32((INT)(((DWORD)Low & 0xFFFF) | (DWORD)High << 16));
}

// Eight pixels as RGBA words (alpha 0x80): R = (298 (Y - 16) + 409 E + 128)
// >> 8, G = (298 (Y - 16) - 100 D - 208 E + 128) >> 8, B = (298 (Y - 16) +
// 516 D + 128) >> 8, each clamped; D and E the chroma less 128, as 16-bit
// lanes.
inline void ConvertEight(__m128i Y, __m128i D, __m128i E, BYTE* Out)
{
    const __m128i One = _mm_set1_epi16(1);
    const __m128i YeLo = _mm_unpacklo_epi16(Y, E), YeHi = _mm_unpackhi_epi16(Y, E);
    const __m128i YdLo = _mm_unpacklo_epi16(Y, D), YdHi = _mm_unpackhi_epi16(Y, D);
    const __m128i Round = _mm_set1_epi32(128);
    const __m128i GreenLo = _mm_madd_epi16(_mm_unpacklo_epi16(E, One), Pairs(-208, 128));
    const __m128i GreenHi = _mm_madd_epi16(_mm_unpackhi_epi16(E, One), Pairs(-208, 128));
    const __m128i R = Channel(YeLo, YeHi, Pairs(298, 409), Round, Round);
    const __m128i G = Channel(YdLo, YdHi, Pairs(298, -100), GreenLo, GreenHi);
    const __m128i B = Channel(YdLo, YdHi, Pairs(298, 516), Round, Round);
    const __m128i Rg = _mm_unpacklo_epi8(_mm_packus_epi16(R, R), _mm_packus_epi16(G, G));
    const __m128i Ba = _mm_unpacklo_epi8(_mm_packus_epi16(B, B), _mm_set1_epi8((char)0x80));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_unpacklo_epi16(Rg, Ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 16), _mm_unpackhi_epi16(Rg, Ba));
}

// One macroblock row of 16 pixels; each chroma sample serves 1 << ShiftX
// pixels.
template <INT ShiftX>
void ConvertRow(const BYTE* Luma, const BYTE* Cb, const BYTE* Cr, BYTE* Out)
{
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Luma));
    __m128i U, V;
    if (ShiftX)
    {
        const __m128i Cb8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Cb));
        const __m128i Cr8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Cr));
        U = _mm_unpacklo_epi8(Cb8, Cb8);
        V = _mm_unpacklo_epi8(Cr8, Cr8);
    }
    else
    {
        U = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cb));
        V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cr));
    }
    const __m128i Sixteen = _mm_set1_epi16(16), Half = _mm_set1_epi16(128);
    for (INT Side = 0; Side < 2; Side++, Out += 32)
    {
        const auto Widen = [&](__m128i Bytes) { return Side ? _mm_unpackhi_epi8(Bytes, Zero) : _mm_unpacklo_epi8(Bytes, Zero); };
        ConvertEight(_mm_sub_epi16(Widen(Y), Sixteen), _mm_sub_epi16(Widen(U), Half), _mm_sub_epi16(Widen(V), Half), Out);
    }
}

// The 512-bit body: a macroblock's rows two at a time (32 pixels), the same
// arithmetic lane for lane, the channels' bytes put in RGBA order by one
// byte permute for each row.
#define XN_MPEG_WIDE [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

bool WideOnThisProcessor()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
const bool GWideAvailable = WideOnThisProcessor();
bool GWide = GWideAvailable;

// Where a row's RGBA bytes come from, for the first row and the second:
// packed red/green (bytes 0-63) and blue/alpha (64-127) hold, in each
// 16-byte lane, eight pixels' first channel and then their second; lanes
// 0-1 are the first row's sixteen pixels, 2-3 the second's.
struct FRgbaOrder
{
    alignas(64) BYTE Rows[2][64];
};
constexpr FRgbaOrder MakeRgbaOrder()
{
    FRgbaOrder O{};
    for (INT Row = 0; Row < 2; Row++)
        for (INT P = 0; P < 16; P++)
        {
            const INT At = (Row * 2 + P / 8) * 16 + P % 8;
            O.Rows[Row][P * 4] = (BYTE)At;
            O.Rows[Row][P * 4 + 1] = (BYTE)(At + 8);
            O.Rows[Row][P * 4 + 2] = (BYTE)(64 + At);
            O.Rows[Row][P * 4 + 3] = (BYTE)(64 + At + 8);
        }
    return O;
}
constexpr FRgbaOrder GRgbaOrder = MakeRgbaOrder();

XN_MPEG_WIDE inline __m512i ChannelWide(__m512i Lo, __m512i Hi, __m512i Factors, __m512i RestLo, __m512i RestHi)
{
    const __m512i L = _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(_mm512_madd_epi16(Lo, Factors), RestLo), 8);
    const __m512i H = _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(_mm512_madd_epi16(Hi, Factors), RestHi), 8);
    return _mm512_packs_epi32(L, H);
}

XN_MPEG_WIDE inline __m512i PairsWide(INT Low, INT High)
{
    return _mm512_set1_epi32((INT)(((DWORD)Low & 0xFFFF) | (DWORD)High << 16));
}

// Two rows' 16 bytes as one vector.
XN_MPEG_WIDE inline __m256i TwoRows(__m128i First, __m128i Second)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(First), Second, 1);
}

inline __m128i Load16(const BYTE* At)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
}

XN_MPEG_WIDE void ConvertMacroblockWide(const FMpegPlanes& P, size_t YAt, size_t CAt, BYTE* Out)
{
    const __m512i One = _mm512_set1_epi16(1), Round = _mm512_set1_epi32(128);
    const __m512i Sixteen = _mm512_set1_epi16(16), Half = _mm512_set1_epi16(128), Alpha = _mm512_set1_epi16(0x80);
    const __m512i First = _mm512_load_si512(GRgbaOrder.Rows[0]), Second = _mm512_load_si512(GRgbaOrder.Rows[1]);
    for (INT Y = 0; Y < 16; Y += 2, Out += 128)
    {
        const BYTE* Luma = P.Y + YAt + (size_t)Y * P.YStride;
        const size_t C0 = CAt + (size_t)(P.HalfY ? Y / 2 : Y) * P.CStride, C1 = P.HalfY ? C0 : C0 + P.CStride;
        __m256i U, V;
        if (P.HalfX)
        {
            const __m128i U0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P.Cb + C0));
            const __m128i U1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P.Cb + C1));
            const __m128i V0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P.Cr + C0));
            const __m128i V1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P.Cr + C1));
            U = TwoRows(_mm_unpacklo_epi8(U0, U0), _mm_unpacklo_epi8(U1, U1));
            V = TwoRows(_mm_unpacklo_epi8(V0, V0), _mm_unpacklo_epi8(V1, V1));
        }
        else
        {
            U = TwoRows(Load16(P.Cb + C0), Load16(P.Cb + C1));
            V = TwoRows(Load16(P.Cr + C0), Load16(P.Cr + C1));
        }
        const __m512i Yw = _mm512_sub_epi16(_mm512_cvtepu8_epi16(TwoRows(Load16(Luma), Load16(Luma + P.YStride))), Sixteen);
        const __m512i D = _mm512_sub_epi16(_mm512_cvtepu8_epi16(U), Half);
        const __m512i E = _mm512_sub_epi16(_mm512_cvtepu8_epi16(V), Half);
        const __m512i YeLo = _mm512_unpacklo_epi16(Yw, E), YeHi = _mm512_unpackhi_epi16(Yw, E);
        const __m512i YdLo = _mm512_unpacklo_epi16(Yw, D), YdHi = _mm512_unpackhi_epi16(Yw, D);
        const __m512i GreenLo = _mm512_madd_epi16(_mm512_unpacklo_epi16(E, One), PairsWide(-208, 128));
        const __m512i GreenHi = _mm512_madd_epi16(_mm512_unpackhi_epi16(E, One), PairsWide(-208, 128));
        const __m512i R = ChannelWide(YeLo, YeHi, PairsWide(298, 409), Round, Round);
        const __m512i G = ChannelWide(YdLo, YdHi, PairsWide(298, -100), GreenLo, GreenHi);
        const __m512i B = ChannelWide(YdLo, YdHi, PairsWide(298, 516), Round, Round);
        const __m512i Rg = _mm512_packus_epi16(R, G), Ba = _mm512_packus_epi16(B, Alpha);
        _mm512_storeu_si512(Out, _mm512_permutex2var_epi8(Rg, First, Ba));
        _mm512_storeu_si512(Out + 64, _mm512_permutex2var_epi8(Rg, Second, Ba));
    }
}

} // namespace mpeg
} // namespace
using namespace mpeg;

void MpegConvertPicture(const FMpegPlanes& P, BYTE* Rgb, INT MbCount)
{
    const auto Row16 = P.HalfX ? ConvertRow<1> : ConvertRow<0>;
    INT Mb = 0;
    for (INT Column = 0; Column < P.Columns; Column++)
        for (INT Row = 0; Row < P.Rows; Row++, Mb++)
        {
            if (Mb >= MbCount)
                return;
            BYTE* Out = Rgb + (size_t)Mb * MB_BYTES;
            const size_t YAt = (size_t)Row * 16 * P.YStride + (size_t)Column * 16;
            const size_t CAt = (size_t)(P.HalfY ? Row * 8 : Row * 16) * P.CStride + (size_t)(P.HalfX ? Column * 8 : Column * 16);
            if (GWide)
            {
                ConvertMacroblockWide(P, YAt, CAt, Out);
                continue;
            }
            for (INT Y = 0; Y < 16; Y++, Out += 64)
            {
                const size_t CRow = CAt + (size_t)(P.HalfY ? Y / 2 : Y) * P.CStride;
                Row16(P.Y + YAt + (size_t)Y * P.YStride, P.Cb + CRow, P.Cr + CRow, Out);
            }
        }
}

bool MpegHostSetWide(bool On)
{
    const bool Before = GWide;
    GWide = On && GWideAvailable;
    return Before;
}

INT sceMpegInit()
{
    return 0;
}

INT sceMpegCreate(sceMpeg* Mp, BYTE*, INT)
{
    if (!Mp)
        return -1;
    Mp->width = Mp->height = Mp->frameCount = 0;
    FMpegState* S = new FMpegState;
    S->Decoder = mpeg2_init();
    S->Hold.reserve(MAX_UNIT);
    Mp->sys = S;
    return 0;
}

INT sceMpegDelete(sceMpeg* Mp)
{
    if (FMpegState* S = State(Mp))
    {
        if (S->Decoder)
            mpeg2_close(S->Decoder);
        delete S;
        Mp->sys = nullptr;
    }
    return 0;
}

INT sceMpegReset(sceMpeg* Mp)
{
    FMpegState* S = State(Mp);
    if (!S)
        return 0;
    mpeg2_close(S->Decoder);
    S->Decoder = mpeg2_init();
    S->Hold.clear();
    S->DemuxEnded = S->SuppliedEnd = S->Ended = false;
    std::fill(std::begin(S->Geometry), std::end(S->Geometry), 0u);
    ForgetFrames(*S);
    Mp->width = Mp->height = Mp->frameCount = 0;
    return 0;
}

INT sceMpegAddStrCallback(sceMpeg* Mp, sceMpegStrType Type, INT, sceMpegStrCallback Func, void* Data)
{
    FMpegState* S = State(Mp);
    if (!S || (Type != sceMpegStrM2V && Type != sceMpegStrADPCM))
        return -1;
    (Type == sceMpegStrM2V ? S->Video : S->Audio) = Func;
    (Type == sceMpegStrM2V ? S->VideoData : S->AudioData) = Data;
    return 0;
}

INT sceMpegAddCallback(sceMpeg* Mp, sceMpegCbType Type, sceMpegCallback Func, void* Data)
{
    FMpegState* S = State(Mp);
    if (!S || (Type != sceMpegCbError && Type != sceMpegCbNodata))
        return -1;
    (Type == sceMpegCbError ? S->Error : S->Nodata) = Func;
    (Type == sceMpegCbError ? S->ErrorData : S->NodataData) = Data;
    return 0;
}

INT sceMpegDemuxPss(sceMpeg* Mp, const BYTE* Pss, INT Size)
{
    FMpegState* S = State(Mp);
    if (!S || !Pss || Size <= 0)
        return 0;
    if (S->DemuxEnded)
        return Size;
    bool Done;
    INT Taken = DrainHold(Mp, *S, Pss, Size, Done);
    if (!Done)
        return Taken;
    while (Taken < Size && !S->DemuxEnded)
    {
        const BYTE* P = Pss + Taken;
        const size_t N = (size_t)(Size - Taken);
        const INT Len = UnitLength(P, N);
        if (Len == 0)
        {
            // Not a start code: look for the next one.
            const BYTE* Next = P + 1;
            while (Next < Pss + Size && *Next != 0)
                Next++;
            Taken = (INT)(Next - Pss);
            continue;
        }
        if (Len < 0 || (size_t)Len > N)
        {
            S->Hold.assign(P, P + N);
            return Size;
        }
        if (!Deliver(Mp, *S, P, Len))
            return Taken;
        Taken += Len;
    }
    return S->DemuxEnded ? Size : Taken;
}

INT sceMpegGetPicture(sceMpeg* Mp, BYTE* Rgb, INT MbCount)
{
    FMpegState* S = State(Mp);
    if (!S || !Rgb)
        return -1;
    while (!S->Ended)
    {
        const mpeg2_state_t St = mpeg2_parse(S->Decoder);
        const mpeg2_info_t* Info = mpeg2_info(S->Decoder);
        switch (St)
        {
        case STATE_BUFFER:
            if (FeedTransfer(*S))
                break;
            if (S->Nodata)
            {
                sceMpegCbData Cb = {sceMpegCbNodata, nullptr};
                S->Nodata(Mp, &Cb, S->NodataData);
                if (FeedTransfer(*S))
                    break;
            }
            // No more data: a sequence end code lets out a last picture.
            if (!S->SuppliedEnd)
            {
                S->SuppliedEnd = true;
                mpeg2_buffer(S->Decoder, const_cast<BYTE*>(GSequenceEnd), const_cast<BYTE*>(GSequenceEnd) + 4);
                break;
            }
            S->Ended = true;
            break;
        case STATE_SEQUENCE:
        case STATE_SEQUENCE_MODIFIED:
        case STATE_SEQUENCE_REPEATED:
        {
            const mpeg2_sequence_t& Seq = *Info->sequence;
            const unsigned Geometry[4] = {Seq.width, Seq.height, Seq.chroma_width, Seq.chroma_height};
            if (S->Geometry[0] && !std::equal(std::begin(Geometry), std::end(Geometry), std::begin(S->Geometry)))
            {
                ReportError(Mp, *S, "picture size changed");
                S->Ended = true;
                break;
            }
            // The decoder goes no further than MPEG-2's main profile at high
            // level; a larger header (damaged, most likely) would ask for
            // frames of up to a gigabyte.
            if (Seq.width > MAX_WIDTH || Seq.height > MAX_HEIGHT)
            {
                ReportError(Mp, *S, "picture too large");
                S->Ended = true;
                break;
            }
            std::copy(std::begin(Geometry), std::end(Geometry), std::begin(S->Geometry));
            // A first header (or one after the decoder restarted) takes frames.
            if (St == STATE_SEQUENCE)
            {
                SetFrames(*S, Seq);
                S->PictureStarted = false;
            }
            Mp->width = (INT)Seq.picture_width;
            Mp->height = (INT)Seq.picture_height;
            break;
        }
        case STATE_SLICE:
        case STATE_END:
        case STATE_INVALID_END:
            if (St != STATE_SLICE)
                S->Ended = true;
            // A damaged stream can end before any picture started: the
            // frame it names holds nothing.
            if (Info->display_fbuf && Info->sequence && !(S->PictureStarted && OwnFrame(*S, *Info->display_fbuf)))
            {
                ReportError(Mp, *S, "picture without data");
                break;
            }
            if (Info->display_fbuf && Info->sequence)
            {
                const mpeg2_sequence_t& Seq = *Info->sequence;
                const BYTE* const* Buf = Info->display_fbuf->buf;
                const FMpegPlanes Planes = {Buf[0], Buf[1], Buf[2], (INT)Seq.width, (INT)Seq.chroma_width,
                                            Seq.chroma_width < Seq.width, Seq.chroma_height < Seq.height,
                                            (INT)(Seq.picture_width / 16), (INT)(Seq.picture_height / 16)};
                MpegConvertPicture(Planes, Rgb, MbCount);
                Mp->frameCount++;
                return 1;
            }
            if (St == STATE_INVALID_END)
                ReportError(Mp, *S, "invalid stream");
            break;
        case STATE_PICTURE: S->PictureStarted = true; break;
        case STATE_INVALID: ReportError(Mp, *S, "invalid stream"); break;
        default: break;
        }
    }
    return 0;
}

INT sceMpegIsEnd(sceMpeg* Mp)
{
    const FMpegState* S = State(Mp);
    return S && S->Ended ? 1 : 0;
}
