#include "console/vu1/Vif1.h"

#include "console/Fatal.h"
#include "console/gs/Gif.h"
#include "console/KeptState.h"
#include "console/vu1/Vu1.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace
{
enum
{
    VIF_NOP = 0x00,
    VIF_STCYCL = 0x01,
    VIF_OFFSET = 0x02,
    VIF_BASE = 0x03,
    VIF_STMOD = 0x05,
    VIF_FLUSHE = 0x10,
    VIF_FLUSH = 0x11,
    VIF_FLUSHA = 0x13,
    VIF_MSCAL = 0x14,
    VIF_MSCALF = 0x15,
    VIF_MSCNT = 0x17,
    VIF_STMASK = 0x20,
    VIF_STROW = 0x30,
    VIF_STCOL = 0x31,
    VIF_MPG = 0x4A,
    VIF_DIRECT = 0x50,
    VIF_DIRECTHL = 0x51,
    VIF_UNPACK = 0x60,
};

// Where decoding stands between two pieces of the stream.
struct FDecode
{
    DWORD Code;       // the code whose data is awaited
    DWORD Need;       // words of it still to come (0: none awaited)
    DWORD Staged;     // bytes of it gathered so far
    DWORD DirectLeft; // qwords of DIRECT data still to come
};

XN_KEPT FVif1State GState = {1, 1, 0, {}, {}, 0, 0, 0, false, 0};
XN_KEPT FDecode GDecode;
alignas(16) XN_KEPT BYTE GStage[4096];

DWORD Num(DWORD Code)
{
    const DWORD N = (Code >> 16) & 0xFF;
    return N ? N : 256;
}

// Bits of one unpacked vector.
DWORD VectorBits(DWORD Cmd)
{
    const DWORD Vn = (Cmd >> 2) & 3, Vl = Cmd & 3;
    if (Vl == 3)
    {
        if (Vn != 3)
            ConsoleFatalf("VIF1: UNPACK with code 0x%02X has no format", Cmd);
        return 16;
    }
    return (Vn + 1) * (32 >> Vl);
}

// Vector i of the data as four words; formats with fewer components leave
// the rest unset (a scalar fills all four).
template <DWORD Vn, DWORD Vl>
inline void ReadVector(const BYTE* Data, DWORD i, bool Usn, DWORD V[4])
{
    if constexpr (Vl == 3)
    {
        const DWORD H = appGetLE16(Data + i * 2);
        V[0] = (H & 31) << 3, V[1] = ((H >> 5) & 31) << 3, V[2] = ((H >> 10) & 31) << 3, V[3] = (H >> 15) << 7;
        return;
    }
    constexpr DWORD N = Vn + 1;
    for (DWORD c = 0; c < N; c++)
    {
        const DWORD At = i * N + c;
        if constexpr (Vl == 0)
            V[c] = appGetLE32(Data + At * 4);
        else if constexpr (Vl == 1)
        {
            const DWORD H = appGetLE16(Data + At * 2);
            V[c] = Usn ? H : (DWORD)(INT)(SWORD)H;
        }
        else
            V[c] = Usn ? Data[At] : (DWORD)(INT)(SBYTE)Data[At];
    }
    if constexpr (Vn == 0)
        V[1] = V[2] = V[3] = V[0];
}

template <DWORD Vn, DWORD Vl>
void UnpackAs(DWORD Code, const BYTE* Data)
{
    FVif1State& S = GState;
    const bool Masked = (Code >> 28) & 1, Usn = (Code >> 14) & 1;
    DWORD Addr = (Code & 0x3FF) + (((Code >> 15) & 1) ? S.Tops : 0);
    const DWORD Count = Num(Code);
    const DWORD Cl = S.Cl, Wl = S.Wl;
    if (Wl == 0 || Wl > Cl)
        ConsoleFatalf("VIF1: UNPACK with STCYCL CL %u WL %u (filling writes are not supported)", Cl, Wl);
    BYTE* Mem = Vu1DataMemory();
    // Components the format writes: a scalar all four, V4-5 all four.
    constexpr INT Written = (Vn == 0 || Vl == 3) ? 4 : (INT)Vn + 1;
    if constexpr (Vn == 3 && Vl == 0)
        if (!Masked)
        {
            if (Wl == Cl && (Addr & (VU1_DATA_QWORDS - 1)) + Count <= VU1_DATA_QWORDS)
            {
                __m128i* To = (__m128i*)(Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16);
                for (DWORD i = 0; i < Count; i++)
                    _mm_store_si128(To + i, _mm_loadu_si128((const __m128i*)Data + i));
                return;
            }
            // Whole qwords, WL at a time, CL - WL skipped.
            for (DWORD i = 0, Cycle = 0; i < Count; i++)
            {
                _mm_store_si128((__m128i*)(Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16),
                                _mm_loadu_si128((const __m128i*)Data + i));
                Addr++;
                if (++Cycle == Wl)
                {
                    Cycle = 0;
                    Addr += Cl - Wl;
                }
            }
            return;
        }
    // The formats the geometry packets use most, written straight: two
    // 32-bit components (x, y) and three or four bytes (extended to words).
    constexpr bool Pairs = Vn == 1 && Vl == 0, Bytes = Vl == 2 && Vn >= 2;
    if constexpr (Pairs || Bytes)
        if (!Masked)
        {
            DWORD i = 0;
            // Four bytes (colours) four vectors at a time into qwords in a
            // row.
            if constexpr (Vn == 3 && Vl == 2)
                if (Wl == Cl && (Addr & (VU1_DATA_QWORDS - 1)) + Count <= VU1_DATA_QWORDS)
                {
                    __m128i* To = (__m128i*)(Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16);
                    for (; i + 4 <= Count; i += 4, To += 4)
                    {
                        const __m128i B = _mm_loadu_si128((const __m128i*)(Data + 4 * i));
                        const __m128i Lo = _mm_unpacklo_epi8(B, B), Hi = _mm_unpackhi_epi8(B, B);
                        const __m128i W[4] = {_mm_unpacklo_epi16(Lo, Lo), _mm_unpackhi_epi16(Lo, Lo),
                                              _mm_unpacklo_epi16(Hi, Hi), _mm_unpackhi_epi16(Hi, Hi)};
                        for (INT k = 0; k < 4; k++)
                            _mm_store_si128(To + k, Usn ? _mm_srli_epi32(W[k], 24) : _mm_srai_epi32(W[k], 24));
                    }
                    Addr += i;
                }
            for (DWORD Cycle = i % Wl; i < Count; i++)
            {
                BYTE* Q = Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16;
                if constexpr (Pairs)
                    std::memcpy(Q, Data + 8 * i, 8);
                else
                {
                    // Each byte spread to the top of its word, then shifted
                    // down (in registers: narrow stores read back as a
                    // qword would stall).
                    const BYTE* B = Data + i * (Vn + 1);
                    const DWORD Packed = B[0] | B[1] << 8 | B[2] << 16 | (Vn == 3 ? (DWORD)B[3] << 24 : 0u);
                    __m128i W = _mm_cvtsi32_si128((INT)Packed);
                    W = _mm_unpacklo_epi16(_mm_unpacklo_epi8(W, W), _mm_unpacklo_epi8(W, W));
                    W = Usn ? _mm_srli_epi32(W, 24) : _mm_srai_epi32(W, 24);
                    if constexpr (Vn == 3)
                        _mm_store_si128((__m128i*)Q, W);
                    else
                    {
                        _mm_storel_epi64((__m128i*)Q, W);
                        const DWORD Z = (DWORD)_mm_cvtsi128_si32(_mm_srli_si128(W, 8));
                        std::memcpy(Q + 8, &Z, 4);
                    }
                }
                Addr++;
                if (++Cycle == Wl)
                {
                    Cycle = 0;
                    Addr += Cl - Wl;
                }
            }
            return;
        }
    // Scalars (heights, alphas), masked or not, a qword at a time: the
    // scalar in the words that take the data, the row or column register in
    // those that take it, the rest of the qword kept; each write cycle's
    // mask row made into those three once.
    if constexpr (Vn == 0 && Vl != 3)
    {
        __m128i Keep[4], Take[4], Put[4];
        for (DWORD r = 0; r < 4; r++)
        {
            const DWORD MaskRow = Masked ? (S.Mask >> (r * 8)) & 0xFF : 0;
            auto Sel = [MaskRow](INT c) { return (MaskRow >> (c * 2)) & 3; };
            auto K = [&](INT c) { return Sel(c) == 3 ? -1 : 0; };
            auto T = [&](INT c) { return Sel(c) == 0 ? -1 : 0; };
            auto P = [&](INT c) { return (INT)(Sel(c) == 1 ? S.Row[c] : Sel(c) == 2 ? S.Col[r] : 0u); };
            Keep[r] = _mm_setr_epi32(K(0), K(1), K(2), K(3));
            Take[r] = _mm_setr_epi32(T(0), T(1), T(2), T(3));
            Put[r] = _mm_setr_epi32(P(0), P(1), P(2), P(3));
        }
        DWORD i = 0;
        // Four scalars at a time into qwords in a row, when every write
        // cycle's mask row is the same.
        auto SameRows = [](const __m128i* R) {
            const __m128i Eq = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(R[0], R[1]), _mm_cmpeq_epi32(R[0], R[2])),
                                             _mm_cmpeq_epi32(R[0], R[3]));
            return _mm_movemask_epi8(Eq) == 0xFFFF;
        };
        const bool Uniform = Wl == 1 || (SameRows(Keep) && SameRows(Take) && SameRows(Put));
        if (Uniform && Wl == Cl && (Addr & (VU1_DATA_QWORDS - 1)) + Count <= VU1_DATA_QWORDS)
        {
            // The word taken when the mask row takes one and keeps the
            // other three (an alpha into w); -1 otherwise.
            INT OneWord = -1;
            const DWORD Row0 = Masked ? S.Mask & 0xFF : 0;
            for (INT c = 0; c < 4; c++)
                if (Row0 == (0xFFu & ~(3u << (2 * c))))
                    OneWord = c;
            __m128i* To = (__m128i*)(Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16);
            for (; i + 4 <= Count; i += 4, To += 4)
            {
                __m128i V;
                if constexpr (Vl == 0)
                    V = _mm_loadu_si128((const __m128i*)(Data + 4 * i));
                else if constexpr (Vl == 1)
                {
                    const __m128i H = _mm_loadl_epi64((const __m128i*)(Data + 2 * i));
                    V = Usn ? _mm_unpacklo_epi16(H, _mm_setzero_si128()) : _mm_srai_epi32(_mm_unpacklo_epi16(H, H), 16);
                }
                else
                {
                    const __m128i B = _mm_cvtsi32_si128((INT)appGetLE32(Data + i));
                    const __m128i W = _mm_unpacklo_epi16(_mm_unpacklo_epi8(B, B), _mm_unpacklo_epi8(B, B));
                    V = Usn ? _mm_srli_epi32(W, 24) : _mm_srai_epi32(W, 24);
                }
                if (OneWord >= 0)
                {
                    // One word of each qword takes the scalar, the rest is
                    // kept.
                    alignas(16) DWORD Words[4];
                    _mm_store_si128((__m128i*)Words, V);
                    for (INT k = 0; k < 4; k++)
                        std::memcpy((BYTE*)(To + k) + 4 * OneWord, &Words[k], 4);
                    continue;
                }
                const __m128i Lanes[4] = {_mm_shuffle_epi32(V, 0x00), _mm_shuffle_epi32(V, 0x55),
                                          _mm_shuffle_epi32(V, 0xAA), _mm_shuffle_epi32(V, 0xFF)};
                for (INT k = 0; k < 4; k++)
                    if (!Masked)
                        _mm_store_si128(To + k, Lanes[k]);
                    else
                    {
                        const __m128i Old = _mm_and_si128(_mm_load_si128(To + k), Keep[0]);
                        _mm_store_si128(To + k,
                                        _mm_or_si128(_mm_or_si128(Old, _mm_and_si128(Lanes[k], Take[0])), Put[0]));
                    }
            }
            Addr += i;
        }
        for (DWORD Cycle = i % Wl; i < Count; i++)
        {
            DWORD V;
            if constexpr (Vl == 0)
                V = appGetLE32(Data + 4 * i);
            else if constexpr (Vl == 1)
            {
                const DWORD H = appGetLE16(Data + 2 * i);
                V = Usn ? H : (DWORD)(INT)(SWORD)H;
            }
            else
                V = Usn ? Data[i] : (DWORD)(INT)(SBYTE)Data[i];
            __m128i* Q = (__m128i*)(Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16);
            const DWORD r = Cycle < 3 ? Cycle : 3;
            const __m128i Old = _mm_and_si128(_mm_load_si128(Q), Keep[r]);
            const __m128i New = _mm_and_si128(_mm_set1_epi32((INT)V), Take[r]);
            _mm_store_si128(Q, _mm_or_si128(_mm_or_si128(Old, New), Put[r]));
            Addr++;
            if (++Cycle == Wl)
            {
                Cycle = 0;
                Addr += Cl - Wl;
            }
        }
        return;
    }
    for (DWORD i = 0, Cycle = 0; i < Count; i++)
    {
        DWORD V[4];
        ReadVector<Vn, Vl>(Data, i, Usn, V);
        BYTE* Q = Mem + (Addr & (VU1_DATA_QWORDS - 1)) * 16;
        if (!Masked)
            // Word by word: a copy of the whole array would read back the
            // narrow stores ReadVector just made (a stalled forward).
            for (INT c = 0; c < Written; c++)
                appPutLE32(Q + c * 4, V[c]);
        else
        {
            const DWORD MaskRow = (S.Mask >> ((Cycle < 3 ? Cycle : 3) * 8)) & 0xFF;
            for (INT c = 0; c < 4; c++)
            {
                DWORD Value;
                switch ((MaskRow >> (c * 2)) & 3)
                {
                case 0:
                    if (c >= Written)
                        continue;
                    Value = V[c];
                    break;
                case 1: Value = S.Row[c]; break;
                case 2: Value = S.Col[Cycle < 3 ? Cycle : 3]; break;
                default: continue;
                }
                appPutLE32(Q + c * 4, Value);
            }
        }
        // WL vectors written, then CL - WL qwords skipped.
        Addr++;
        if (++Cycle == Wl)
        {
            Cycle = 0;
            Addr += Cl - Wl;
        }
    }
}

void Unpack(DWORD Code, const BYTE* Data)
{
    switch ((Code >> 24) & 15)
    {
    case 0x0: UnpackAs<0, 0>(Code, Data); break;
    case 0x1: UnpackAs<0, 1>(Code, Data); break;
    case 0x2: UnpackAs<0, 2>(Code, Data); break;
    case 0x4: UnpackAs<1, 0>(Code, Data); break;
    case 0x5: UnpackAs<1, 1>(Code, Data); break;
    case 0x6: UnpackAs<1, 2>(Code, Data); break;
    case 0x8: UnpackAs<2, 0>(Code, Data); break;
    case 0x9: UnpackAs<2, 1>(Code, Data); break;
    case 0xA: UnpackAs<2, 2>(Code, Data); break;
    case 0xC: UnpackAs<3, 0>(Code, Data); break;
    case 0xD: UnpackAs<3, 1>(Code, Data); break;
    case 0xE: UnpackAs<3, 2>(Code, Data); break;
    case 0xF: UnpackAs<3, 3>(Code, Data); break;
    default: break; // refused when decoded
    }
}

// Runs a code whose data (if any) is at Data.
void Execute(DWORD Code, const BYTE* Data)
{
    FVif1State& S = GState;
    const DWORD Cmd = (Code >> 24) & 0x7F;
    switch (Cmd)
    {
    case VIF_STMASK: S.Mask = appGetLE32(Data); return;
    case VIF_STROW:
    case VIF_STCOL:
        for (INT i = 0; i < 4; i++)
            (Cmd == VIF_STROW ? S.Row : S.Col)[i] = appGetLE32(Data + i * 4);
        return;
    case VIF_MPG:
    {
        // In at most two pieces: the address wraps at the memory's end.
        BYTE* Micro = Vu1MicroMemory();
        DWORD At = ((Code & 0xFFFF) * 8) & (VU1_MICRO_BYTES - 1);
        for (DWORD Left = Num(Code) * 8; Left;)
        {
            const DWORD N = std::min<DWORD>(Left, VU1_MICRO_BYTES - At);
            std::memcpy(Micro + At, Data, N);
            Data += N, Left -= N, At = 0;
        }
        return;
    }
    default: Unpack(Code, Data); return;
    }
}

void CallProgram(DWORD Cmd, DWORD Imm)
{
    FVif1State& S = GState;
    const DWORD Itops = S.Tops;
    S.Toggle = !S.Toggle;
    S.Tops = S.Base + (S.Toggle ? S.Offset : 0);
    if (Cmd == VIF_MSCNT)
        Vu1Continue(Itops);
    else
        Vu1Call(Imm, Itops);
}

// Decodes one code; answers the words of data it awaits.
DWORD Decode(DWORD Code, const BYTE* Next)
{
    FVif1State& S = GState;
    S.Codes++;
    const DWORD Cmd = (Code >> 24) & 0x7F, Imm = Code & 0xFFFF;
    switch (Cmd)
    {
    case VIF_NOP:
    case VIF_FLUSHE:
    case VIF_FLUSH:
    case VIF_FLUSHA: return 0;
    case VIF_STCYCL:
        S.Cl = Imm & 0xFF;
        S.Wl = (Imm >> 8) & 0xFF;
        return 0;
    case VIF_OFFSET:
        S.Offset = Imm & 0x3FF;
        S.Toggle = false;
        S.Tops = S.Base;
        return 0;
    case VIF_BASE: S.Base = Imm & 0x3FF; return 0;
    case VIF_STMOD:
        if (Imm & 3)
            ConsoleFatalf("VIF1: STMOD %u is not supported (only 0)", Imm & 3);
        return 0;
    case VIF_MSCAL:
    case VIF_MSCALF:
    case VIF_MSCNT: CallProgram(Cmd, Imm); return 0;
    case VIF_STMASK: return 1;
    case VIF_STROW:
    case VIF_STCOL: return 4;
    case VIF_MPG:
        if ((uintptr_t)Next & 7)
            ConsoleFatalf("VIF1: MPG data at 0x%lX does not start at a 64-bit boundary", (unsigned long)(uintptr_t)Next);
        return Num(Code) * 2;
    case VIF_DIRECT:
    case VIF_DIRECTHL:
        if ((uintptr_t)Next & 15)
            ConsoleFatalf("VIF1: DIRECT data at 0x%lX does not start at a qword", (unsigned long)(uintptr_t)Next);
        GDecode.DirectLeft = Imm ? Imm : 65536;
        return 0;
    default:
        if (Cmd >= VIF_UNPACK)
            return (Num(Code) * VectorBits(Cmd) + 31) / 32;
        ConsoleFatalf("VIF1: code 0x%08X is not supported", Code);
    }
}

// Codes that do nothing here: NOP and the flushes (nothing is pending).
inline bool DoesNothing(DWORD Code)
{
    const DWORD Cmd = (Code >> 24) & 0x7F;
    return Cmd == VIF_NOP || Cmd == VIF_FLUSHE || Cmd == VIF_FLUSH || Cmd == VIF_FLUSHA;
}

} // namespace

void Vif1Feed(const BYTE* Data, size_t Words)
{
    FDecode& D = GDecode;
    // A tag's two words of flushes and NOPs, the most common, at once.
    if (Words == 2 && !D.Need && !D.DirectLeft && DoesNothing(appGetLE32(Data)) && DoesNothing(appGetLE32(Data + 4)))
    {
        GState.Codes += 2;
        return;
    }
    while (Words)
    {
        if (D.DirectLeft)
        {
            if (((uintptr_t)Data & 15) || Words < 4)
                ConsoleFatalf("VIF1: DIRECT data at 0x%lX is not in whole qwords", (unsigned long)(uintptr_t)Data);
            const size_t N = Words / 4 < D.DirectLeft ? Words / 4 : D.DirectLeft;
            GifFeed(GIF_PATH2, Data, N);
            D.DirectLeft -= (DWORD)N;
            Data += N * 16, Words -= N * 4;
            continue;
        }
        if (D.Need)
        {
            // The whole data here: straight from the stream; else gathered.
            if (!D.Staged && Words >= D.Need)
            {
                const DWORD Need = D.Need;
                D.Need = 0;
                Execute(D.Code, Data);
                Data += (size_t)Need * 4, Words -= Need;
                continue;
            }
            const DWORD N = Words < D.Need ? (DWORD)Words : D.Need;
            std::memcpy(GStage + D.Staged, Data, (size_t)N * 4);
            D.Staged += N * 4, D.Need -= N;
            Data += (size_t)N * 4, Words -= N;
            if (!D.Need)
            {
                D.Staged = 0;
                Execute(D.Code, GStage);
            }
            continue;
        }
        const DWORD Code = appGetLE32(Data);
        Data += 4, Words--;
        if (Code == 0)
        {
            GState.Codes++;
            continue; // NOP
        }
        D.Code = Code;
        D.Staged = 0;
        D.Need = Decode(Code, Data);
    }
}

void Vif1Reset()
{
    GState = {1, 1, 0, {}, {}, 0, 0, 0, false, 0};
    GDecode = {};
}

const FVif1State& Vif1State()
{
    return GState;
}
