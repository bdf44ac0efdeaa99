#include "console/gs/GsFastFused.h"
#include "console/gs/GsWorkers.h"

namespace GsDraw
{
/*-----------------------------------------------------------------------------
	Triangles.
-----------------------------------------------------------------------------*/

namespace
{
// The texture's fetch, and what it was made from (what PrepareFetch reads
// of a texture, and the CLUT buffer's loads).
thread_local FFetch GFetch;
struct FFetchMade
{
    INT Psm;
    const FGsLayout* Layout;
    INT Ta0, Ta1, Csa;
    bool Aem, Clut16;
    const DWORD* Clut;
    QWORD ClutLoads;
    bool operator==(const FFetchMade&) const = default;
};
thread_local FFetchMade GFetchMade;

// The fetch of texture T, made again only when what it is made from changes
// (an indexed texture's palette takes a while to make).
const FFetch& FetchOf(const FTexture& T)
{
    const FFetchMade Made{T.Psm, T.Layout, T.Ta0, T.Ta1, T.Csa, T.Aem, T.Clut16, T.Clut, ClutVersion()};
    if (!(Made == GFetchMade))
    {
        GFetchMade = Made;
        PrepareFetch(T, GFetch);
    }
    return GFetch;
}
alignas(64) thread_local INT GVs[SPAN];
alignas(64) thread_local INT GFogs[SPAN];
alignas(64) thread_local DWORD GGouraud[SPAN + SLACK];
alignas(64) thread_local INT GChannel[4][SPAN];

// The attribute's values along a span, stepping exactly.
XN_GS_KERNEL void StepSpan(FStep& St, INT* Out, INT N)
{
    if (St.Dq == 0 && St.Dr == 0)
    {
        std::fill(Out, Out + N, (INT)St.Q);
        return;
    }
    SQWORD Q = St.Q, R = St.R;
    const SQWORD Dq = St.Dq, Dr = St.Dr, D = St.D;
    for (INT i = 0; i < N; i++)
    {
        Out[i] = (INT)Q;
        Q += Dq;
        R += Dr;
        if (R >= D)
            Q++, R -= D;
    }
    St.Q = Q, St.R = R;
}

// ToFixed of four lanes: not a number 0, saturated, floored.
[[gnu::always_inline]] inline FV4I ToFixed4(FV4D D)
{
    const FV4D Limit = FV4D{} + 1073741824.0;
    D = (FV4D)((FV4L)D & (FV4L)(D == D));
    D = (FV4D)(((FV4L)D & (FV4L)(D < Limit)) | ((FV4L)Limit & ~(FV4L)(D < Limit)));
    D = (FV4D)(((FV4L)D & (FV4L)(D > -Limit)) | ((FV4L)-Limit & ~(FV4L)(D > -Limit)));
    const FV4I T = __builtin_convertvector(D, FV4I);
    return T + __builtin_convertvector(__builtin_convertvector(T, FV4D) > D, FV4I);
}

// The span's texel coordinates of STQ: the vertices' S, T and Q weighted by
// the edge functions from W0, W1, W2 (stepping by A0, A1, A2 a pixel;
// integers a double holds exactly), divided as the general path does.
XN_GS_KERNEL void StqSpan(const double* Sv, const double* Tv, const double* Qv, double W0, double W1, double W2,
                          double A0, double A1, double A2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    INT i = 0;
    const FV4D Step = {0, 1, 2, 3};
    for (; i + 4 <= N; i += 4)
    {
        const FV4D I = Step + (double)i;
        const FV4D w0 = W0 + I * A0, w1 = W1 + I * A1, w2 = W2 + I * A2;
        const FV4D Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const FV4D Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const FV4D Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        const FV4I U = ToFixed4(Sn / Qn * Su), V = ToFixed4(Tn / Qn * Sv16);
        std::memcpy(Us + i, &U, sizeof(U));
        std::memcpy(Vs + i, &V, sizeof(V));
    }
    for (; i < N; i++)
    {
        const double w0 = W0 + (double)i * A0, w1 = W1 + (double)i * A1, w2 = W2 + (double)i * A2;
        const double Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const double Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const double Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        Us[i] = ToFixed(Sn / Qn * Su);
        Vs[i] = ToFixed(Tn / Qn * Sv16);
    }
}

// The STQ texture coordinates of pixels whose edge functions are W0, W1,
// W2 (each pixel's, as StqSpan steps them), divided as the general path does.
XN_GS_KERNEL void StqPixels(const double* Sv, const double* Tv, const double* Qv, const double* W0, const double* W1,
                            const double* W2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    for (INT i = 0; i < N; i++)
    {
        const double Sn = Sv[0] * W0[i] + Sv[1] * W1[i] + Sv[2] * W2[i];
        const double Tn = Tv[0] * W0[i] + Tv[1] * W1[i] + Tv[2] * W2[i];
        const double Qn = Qv[0] * W0[i] + Qv[1] * W1[i] + Qv[2] * W2[i];
        Us[i] = ToFixed(Sn / Qn * Su);
        Vs[i] = ToFixed(Tn / Qn * Sv16);
    }
}

XN_GS_WIDE void StqPixelsWide(const double* Sv, const double* Tv, const double* Qv, const double* W0, const double* W1,
                              const double* W2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    for (INT i = 0; i < N; i += 8)
    {
        const __mmask8 Lanes = N - i >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N - i)) - 1);
        StoreStqEight(Sv, Tv, Qv, (FV8D)_mm512_maskz_loadu_pd(Lanes, W0 + i), (FV8D)_mm512_maskz_loadu_pd(Lanes, W1 + i),
                      (FV8D)_mm512_maskz_loadu_pd(Lanes, W2 + i), Su, Sv16, Lanes, Us + i, Vs + i);
    }
}

// Attributes weighed straight from each pixel's edge functions: vertex
// values C times W0, W1, W2, floor-divided by the area W into Out, each
// product and sum an integer below 2^53 (so exact in doubles, and the
// quotient's estimate through 1/W off by one at most, then corrected).
struct FWeighed
{
    INT Count;
    double C[8][3];
    INT* Out[8];
    double W, Inverse;
};

XN_GS_KERNEL void Weigh(const FWeighed& A, const double* W0, const double* W1, const double* W2, INT N)
{
    for (INT k = 0; k < A.Count; k++)
        for (INT i = 0; i < N; i++)
        {
            const double Sum = A.C[k][0] * W0[i] + A.C[k][1] * W1[i] + A.C[k][2] * W2[i];
            double Q = (double)(QWORD)(Sum * A.Inverse);
            const double R = Sum - Q * A.W;
            Q += R >= A.W ? 1.0 : R < 0 ? -1.0 : 0.0;
            A.Out[k][i] = (INT)(DWORD)Q;
        }
}

// Eight lanes of Weigh's values of vertex values C.
XN_GS_WIDE [[gnu::always_inline]] inline __m256i WeighEight(const double* C, __m512d w0, __m512d w1, __m512d w2,
                                                            __m512d Area, __m512d Inverse)
{
    const __m512d Sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(C[0]), w0), _mm512_mul_pd(_mm512_set1_pd(C[1]), w1)),
                                      _mm512_mul_pd(_mm512_set1_pd(C[2]), w2));
    const __m512d One = _mm512_set1_pd(1.0);
    __m512d Q = _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(Sum, Inverse), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d R = _mm512_sub_pd(Sum, _mm512_mul_pd(Q, Area));
    Q = _mm512_mask_add_pd(Q, _mm512_cmp_pd_mask(R, Area, _CMP_GE_OQ), Q, One);
    Q = _mm512_mask_sub_pd(Q, _mm512_cmp_pd_mask(R, _mm512_setzero_pd(), _CMP_LT_OQ), Q, One);
    return _mm512_maskz_cvttpd_epu32(0xFF, Q);
}

XN_GS_WIDE void WeighWide(const FWeighed& A, const double* W0, const double* W1, const double* W2, INT N)
{
    const __m512d Area = _mm512_set1_pd(A.W), Inverse = _mm512_set1_pd(A.Inverse), Zero = _mm512_setzero_pd();
    const __m512d One = _mm512_set1_pd(1.0);
    for (INT i = 0; i < N; i += 8)
    {
        const __mmask8 Lanes = N - i >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N - i)) - 1);
        const __m512d w0 = _mm512_maskz_loadu_pd(Lanes, W0 + i), w1 = _mm512_maskz_loadu_pd(Lanes, W1 + i),
                      w2 = _mm512_maskz_loadu_pd(Lanes, W2 + i);
        for (INT k = 0; k < A.Count; k++)
        {
            const __m512d Sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(A.C[k][0]), w0),
                                                            _mm512_mul_pd(_mm512_set1_pd(A.C[k][1]), w1)),
                                              _mm512_mul_pd(_mm512_set1_pd(A.C[k][2]), w2));
            __m512d Q = _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(Sum, Inverse), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            const __m512d R = _mm512_sub_pd(Sum, _mm512_mul_pd(Q, Area));
            Q = _mm512_mask_add_pd(Q, _mm512_cmp_pd_mask(R, Area, _CMP_GE_OQ), Q, One);
            Q = _mm512_mask_sub_pd(Q, _mm512_cmp_pd_mask(R, Zero, _CMP_LT_OQ), Q, One);
            _mm256_mask_storeu_epi32(A.Out[k] + i, Lanes, _mm512_maskz_cvttpd_epu32(0xFF, Q));
        }
    }
}

// The last triangle's back end, and what it was made for (Alpha 0x100:
// the colour's alpha not known).
struct FKeptBackEnd
{
    const FState* S;
    QWORD Decodes;
    DWORD Attr, Alpha;
    FBackEnd B;
};
thread_local FKeptBackEnd GBackEnd;

// Rows drawn together: their pixels' values side by side (a row's from
// At), made a batch at a time, then each row's back end.
struct FBatchRow
{
    INT Y, X0, N, At;
};
// A batch is drawn once it has BATCH pixels, or before a row would take
// it past a span's (the texel stages' buffers). (1,024 measured 2-3 %
// faster than 256 on the scene's larger triangles: fewer, fuller passes.)
constexpr INT BATCH = 1024;
// A triangle of fewer than 32 columns whose box holds at most BOX pixels
// has its rows found at once. (512 measured 5-9 % faster than 256 on the
// boxes between.)
constexpr INT BOX = 512;
thread_local FBatchRow GBatchRows[BATCH];
alignas(64) thread_local double GBatchW[3][SPAN + 4];
alignas(64) thread_local DWORD GBatchZ[SPAN];
alignas(64) thread_local INT GBatchFogs[SPAN];
alignas(64) thread_local INT GBatchChannel[4][SPAN];
alignas(64) const INT GNoChannel[SPAN] = {};
alignas(64) thread_local DWORD GBatchGouraud[SPAN + SLACK];
alignas(64) thread_local INT GBatchUs[SPAN], GBatchVs[SPAN];
alignas(64) thread_local DWORD GBatchColour[SPAN + SLACK];
alignas(64) thread_local DWORD GBatchTexels[SPAN + SLACK];
// The colours of a batch of one colour: Count of them, Value (kept from
// batch to batch).
struct FFlatColours
{
    DWORD Value;
    INT Count;
    alignas(64) DWORD Colours[SPAN + SLACK];
};
thread_local FFlatColours GFlat;

// A row's edge functions (W at its first pixel, steps A) into the batch's
// from At, N of them rounded up to four (as the plain loop writes them).
XN_GS_WIDE void BatchEdgesWide(const double* W, const double* A, INT At, INT N)
{
    const __m512d Step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const INT Count = (N + 3) & ~3;
    for (INT i = 0; i < Count; i += 8)
    {
        const __mmask8 Lanes = Count - i >= 8 ? (__mmask8)0xFF : (__mmask8)0x0F;
        const __m512d I = _mm512_add_pd(Step, _mm512_set1_pd((double)i));
        for (INT k = 0; k < 3; k++)
            _mm512_mask_storeu_pd(&GBatchW[k][At + i], Lanes,
                                  _mm512_add_pd(_mm512_set1_pd(W[k]), _mm512_mul_pd(I, _mm512_set1_pd(A[k]))));
    }
}

// The columns of a triangle's rows (bit i: column Bx0 + i, of fewer than
// 32) inside all three edges, eight columns a time: each group's column
// offsets times the edges' steps less their biases made once, a row's edge
// functions at Bx0 (negated) compared with them (integers below 2^53: exact
// in doubles, as the sums and biases would compare).
struct FCoverage
{
    __m512d Off[4][3];
    INT Eights;
    DWORD Columns;
};

XN_GS_WIDE [[gnu::always_inline]] inline void PrepareCoverage(const FTriangleEdges& E, INT Bx0, INT Bx1, FCoverage& C)
{
    const __m512d Step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    C.Eights = (Bx1 - Bx0) / 8 + 1;
    C.Columns = 0xFFFFFFFFu >> (31 - (Bx1 - Bx0));
    for (INT g = 0; g < C.Eights; g++)
        for (INT k = 0; k < 3; k++)
            C.Off[g][k] = _mm512_sub_pd(_mm512_mul_pd(_mm512_add_pd(Step, _mm512_set1_pd(8.0 * g)), _mm512_set1_pd((double)E.Ae[k])),
                                        _mm512_set1_pd((double)E.Bias[k]));
}

// The covered columns of a row whose edge functions at Bx0 are Row.
XN_GS_WIDE [[gnu::always_inline]] inline DWORD CoveredRow(const FCoverage& C, const double* Row)
{
    const __m512d N0 = _mm512_set1_pd(-Row[0]), N1 = _mm512_set1_pd(-Row[1]), N2 = _mm512_set1_pd(-Row[2]);
    DWORD Covered = 0;
    for (INT g = 0; g < C.Eights; g++)
    {
        const __mmask8 In = _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(C.Off[g][0], N0, _CMP_GE_OQ),
                                                                           C.Off[g][1], N1, _CMP_GE_OQ),
                                                    C.Off[g][2], N2, _CMP_GE_OQ);
        Covered |= (DWORD)In << (8 * g);
    }
    return Covered & C.Columns;
}

// The rows of a triangle whose columns Bx0 to Bx1 are fewer than 32, found
// from the edge functions of all its columns at once (integers below 2^53,
// exact in doubles): each row's covered columns (an interval) into Rows from
// the first on, their pixels' edge functions into W side by side. Answers
// the rows; Pixels, the pixels.
XN_GS_WIDE INT BoxRows(const FTriangleEdges& E, INT Bx0, INT Bx1, FBatchRow* Rows, double (*W)[SPAN + 4], INT& Pixels)
{
    const __m512d Step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    __m512d A[3];
    double Row[3], Down[3];
    for (INT k = 0; k < 3; k++)
    {
        A[k] = _mm512_set1_pd((double)E.Ae[k]);
        Row[k] = (double)(E.Ce[k] + E.Ae[k] * Bx0 + E.Be[k] * E.Y0);
        Down[k] = (double)E.Be[k];
    }
    FCoverage Cover;
    PrepareCoverage(E, Bx0, Bx1, Cover);
    INT Count = 0, At = 0;
    for (INT y = E.Y0; y <= E.Y1; y++)
    {
        const DWORD Covered = CoveredRow(Cover, Row);
        if (Covered)
        {
            const INT Lo = __builtin_ctz(Covered), N = __builtin_popcount(Covered);
            Rows[Count++] = {y, Bx0 + Lo, N, At};
            for (INT k = 0; k < 3; k++)
            {
                const __m512d First = _mm512_set1_pd(Row[k] + (double)Lo * (double)E.Ae[k]);
                for (INT i = 0; i < N; i += 8)
                    _mm512_mask_storeu_pd(W[k] + At + i, N - i >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N - i)) - 1),
                                          _mm512_add_pd(First, _mm512_mul_pd(_mm512_add_pd(Step, _mm512_set1_pd((double)i)), A[k])));
            }
            At += N;
        }
        for (INT k = 0; k < 3; k++)
            Row[k] += Down[k];
    }
    Pixels = At;
    return Count;
}

// An attribute's value and remainder moved on by Q and R (R below the
// divisor D). (A branch on the carry measured faster than none here.)
[[gnu::always_inline]] inline void MoveOn(SQWORD& Value, SQWORD& Rest, SQWORD Q, SQWORD R, SQWORD D)
{
    Rest += R;
    Value = (SQWORD)((QWORD)Value + (QWORD)Q);
    if (Rest >= D)
        Value++, Rest -= D;
}

// A row of N values of an attribute stepping exactly from St.
[[gnu::always_inline]] inline void StepRow(const FStep& St, INT* Out, INT N)
{
    SQWORD Q = St.Q, R = St.R;
    for (INT i = 0; i < N; i++)
    {
        Out[i] = (INT)Q;
        MoveOn(Q, R, St.Dq, St.Dr, St.D);
    }
}

// A row of N Gouraud colours, their channels stepping exactly from C.
[[gnu::always_inline]] inline void GouraudRow(const FStep* C, DWORD* Out, INT N)
{
    SQWORD Q[4] = {C[0].Q, C[1].Q, C[2].Q, C[3].Q}, R[4] = {C[0].R, C[1].R, C[2].R, C[3].R};
    for (INT i = 0; i < N; i++)
    {
        Out[i] = (DWORD)Q[0] | (DWORD)Q[1] << 8 | (DWORD)Q[2] << 16 | (DWORD)Q[3] << 24;
        for (INT c = 0; c < 4; c++)
            MoveOn(Q[c], R[c], C[c].Dq, C[c].Dr, C[c].D);
    }
}

// How a triangle's texel reads stand to its writes.
enum EReads
{
    READS_APART,    // no texel read is a pixel it draws: any order draws alike
    READS_OWN_ROWS, // the texture is the frame's own buffer, texel (u, v) pixel (u, v)
    READS_ENTANGLED // left to the general path
};

// Where the texels a triangle reads lie: in other pages than the pixels it
// draws, or, where the texture is the frame's own buffer, in texels (each
// the pixel of its coordinates) it does not draw, or anywhere in its own
// frame. Its pixels lie in [X0, X1] x [Y0, Y1] of pages Frame;
// Covered(x, y) says whether it draws pixel (x, y).
template <typename FCovered>
EReads TexelReads(const FState& S, const FGsVertex* V, bool Uv, const FFilter& Filter, const FBytes& Frame,
                  const FBytes& ZPages, INT X0, INT X1, INT Y0, INT Y1, const FCovered& Covered)
{
    const FTexture& T = S.Tex;
    auto Apart = [&](const FBytes& Tex) {
        return Tex.Hi <= GS_MEMORY_SIZE && !Overlap(Tex, Frame) && !(S.ZWrite && Overlap(Tex, ZPages));
    };
    if (Apart(TexturePages(T, Filter.M)) && (!Filter.F || Apart(TexturePages(T, Filter.M + 1))))
        return READS_APART;
    // The pixels' texture coordinates lie between the vertices'.
    INT U0 = V[0].U, U1 = V[0].U, V0 = V[0].V, V1 = V[0].V;
    bool Known = true;
    if (Uv)
        for (INT i = 1; i < 3; i++)
            U0 = std::min(U0, V[i].U), U1 = std::max(U1, V[i].U), V0 = std::min(V0, V[i].V), V1 = std::max(V1, V[i].V);
    else
    {
        const FLOAT Ss[3] = {V[0].S, V[1].S, V[2].S}, Ts[3] = {V[0].T, V[1].T, V[2].T}, Qs[3] = {V[0].Q, V[1].Q, V[2].Q};
        Known = StqRange(Ss, Qs, 3, T.Tw, U0, U1) && StqRange(Ts, Qs, 3, T.Th, V0, V1);
    }
    EReads Reads = READS_APART;
    for (INT l = 0; l < (Filter.F ? 2 : 1); l++)
    {
        const INT M = Filter.M + l;
        const FLevel& Lv = T.Levels[M];
        const FTexelRect R = Known ? TexelsRead(T, M, Filter.Linear, U0, U1, V0, V1) : FTexelRect{0, Lv.W - 1, 0, Lv.H - 1};
        const FBytes Tex = Known ? PagesOf(*T.Layout, Lv.Tbp, Lv.Tbw, R.U0, R.U1, R.V0, R.V1) : TexturePages(T, M);
        if (Tex.Hi > GS_MEMORY_SIZE || (S.ZWrite && Overlap(Tex, ZPages)))
            return READS_ENTANGLED;
        if (!Overlap(Tex, Frame))
            continue;
        // The frame's own buffer, both inside its width (no coordinate
        // reaching another page row); one level (runs follow its texels).
        if (T.Layout != S.FLayout || Lv.Tbp != S.Fbp || Lv.Tbw != S.Fbw || R.U1 >= (INT)Lv.Tbw * 64 ||
            X1 >= (INT)S.Fbw * 64 || Filter.F)
            return READS_ENTANGLED;
        if (R.U1 < X0 || R.U0 > X1 || R.V1 < Y0 || R.V0 > Y1)
            continue;
        // A few texels among the pixels' rectangle: none of them drawn.
        bool Drawn = (R.U1 - R.U0 + 1) * (R.V1 - R.V0 + 1) > 16;
        for (INT v = R.V0; v <= R.V1 && !Drawn; v++)
            for (INT u = R.U0; u <= R.U1 && !Drawn; u++)
                Drawn = Covered(u, v);
        if (Drawn)
            Reads = READS_OWN_ROWS;
    }
    return Reads;
}

// The end of a run of a row's pixels (from First, of coordinates Us, Vs)
// none of which reads a texel among the run's pixels before it: drawn
// together, they draw as one at a time would. The row is Y of the frame,
// from column X0, and the texture its own buffer (level M).
INT RunEnd(const FTexture& T, INT M, bool Linear, const INT* Us, const INT* Vs, INT First, INT N, INT X0, INT Y)
{
    const FLevel& Lv = T.Levels[M];
    for (INT i = First + 1; i < N; i++)
    {
        INT U = Us[i] >> M, V = Vs[i] >> M;
        if (Linear)
            U -= 8, V -= 8;
        const INT Tu = U >> 4, Tv = V >> 4, Extra = Linear ? 1 : 0;
        for (INT dv = 0; dv <= Extra; dv++)
        {
            if (Wrap(Tv + dv, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV) != Y)
                continue;
            for (INT du = 0; du <= Extra; du++)
            {
                const INT C = Wrap(Tu + du, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) - X0;
                if (C >= First && C < i)
                    return i;
            }
        }
    }
    return N;
}

// What a small textured STQ triangle of one colour is shaded with: its
// texture, depth, fog and STQ at the vertices.
struct FSmallShade
{
    const FFetch* Fetch;
    const FTexture* T;
    FWideLevel Level;
    INT M, Tfx;
    bool Linear, Tcc, AsTexels, Depth, FogStepped, Fogged;
    DWORD Flat, Fog, FogR, FogG, FogB;
    double Sv[3], Tv[3], Qv[3], Su, Sv16;
    double Zv[3], Fv[3], W, Inverse;
    // What Level was made for: the texture, its level and the state's
    // decode count.
    QWORD LevelDecodes;
};
thread_local FSmallShade GShade;

// Colours C fogged by the values F (each below 256) as FogOne: each sum of
// products stays below 2^16, so two channels share a 32-bit lane.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i FogWide(__m512i C, __m512i F, __m512i FogRb, __m512i FogG)
{
    const __m512i Low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i Fw = _mm512_or_si512(F, _mm512_maskz_slli_epi32(0xFFFF, F, 16)), Gw = _mm512_sub_epi16(_mm512_set1_epi16(255), Fw);
    const __m512i Rb = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(C, Low), Fw), _mm512_mullo_epi16(FogRb, Gw));
    const __m512i G = _mm512_add_epi16(
        _mm512_mullo_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, C, 8), _mm512_set1_epi32(0xFF)), Fw),
        _mm512_mullo_epi16(FogG, Gw));
    return _mm512_ternarylogic_epi32(_mm512_and_si512(_mm512_maskz_srli_epi16(0xFFFFFFFF, Rb, 8), Low),
                                     _mm512_and_si512(G, _mm512_set1_epi32(0xFF00)),
                                     _mm512_and_si512(C, _mm512_set1_epi32((INT)0xFF000000)), 0xFE);
}

// Sixteen pixels' colours (Lanes of them; the second eight only where
// Second) of edge functions W (two halves of eight lanes), and their
// depths into Z where weighed.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i ShadeSixteen(const FSmallShade& K, const __m512d (*W)[3], __mmask16 Lanes,
                                                              bool Second, __m512i& Z)
{
    const __m512d Area = _mm512_set1_pd(K.W), Inverse = _mm512_set1_pd(K.Inverse);
    __m256i U[2] = {}, V[2] = {}, F[2] = {}, Zs[2] = {};
    for (INT h = 0; h < (Second ? 2 : 1); h++)
    {
        const __m512d w0 = W[h][0], w1 = W[h][1], w2 = W[h][2];
        if (K.Depth)
            Zs[h] = WeighEight(K.Zv, w0, w1, w2, Area, Inverse);
        if (K.FogStepped)
            F[h] = WeighEight(K.Fv, w0, w1, w2, Area, Inverse);
        const __m512d Qn = Weighted(K.Qv, w0, w1, w2);
        U[h] = ToFixedWide(_mm512_mul_pd(_mm512_div_pd(Weighted(K.Sv, w0, w1, w2), Qn), _mm512_set1_pd(K.Su)));
        V[h] = ToFixedWide(_mm512_mul_pd(_mm512_div_pd(Weighted(K.Tv, w0, w1, w2), Qn), _mm512_set1_pd(K.Sv16)));
    }
    Z = Halves(Zs[0], Zs[1]);
    const __m128i Shift = _mm_cvtsi32_si128(K.M);
    const __m512i Us = _mm512_maskz_sra_epi32(0xFFFF, Halves(U[0], U[1]), Shift);
    const __m512i Vs = _mm512_maskz_sra_epi32(0xFFFF, Halves(V[0], V[1]), Shift);
    const __m512i Texels = SampleSixteen(*K.Fetch, *K.T, K.Level, K.Linear, Us, Vs, Lanes);
    const __m512i C = K.AsTexels ? Texels : CombineWide(K.Tfx, K.Tcc, Texels, _mm512_set1_epi32((INT)K.Flat));
    if (!K.Fogged)
        return C;
    return FogWide(C, K.FogStepped ? Halves(F[0], F[1]) : _mm512_set1_epi32((INT)K.Fog),
                   _mm512_set1_epi32((INT)(K.FogR | K.FogB << 16)), _mm512_set1_epi32((INT)K.FogG));
}

constexpr INT SMALL = 64, SMALL_BOX = 128;

// Sixteen pixels' colours (Lanes of them) at columns X and rows Y from the
// box's corner, whose edge functions are Origin there stepping A a column
// and Down a row; their depths into Z.
XN_GS_WIDE [[gnu::noinline]] __m512i ShadeVector(const FSmallShade& K, const double* Origin, const double* A,
                                                 const double* Down, __m512i X, __m512i Y, __mmask16 Lanes, __m512i& Z)
{
    __m512d Ws[2][3];
    for (INT h = 0; h < 2; h++)
    {
        const __m512d Xd = _mm512_maskz_cvtepi32_pd(0xFF, h ? _mm512_maskz_extracti64x4_epi64(0xFF, X, 1)
                                                            : _mm512_maskz_extracti64x4_epi64(0xFF, X, 0));
        const __m512d Yd = _mm512_maskz_cvtepi32_pd(0xFF, h ? _mm512_maskz_extracti64x4_epi64(0xFF, Y, 1)
                                                            : _mm512_maskz_extracti64x4_epi64(0xFF, Y, 0));
        for (INT k = 0; k < 3; k++)
            Ws[h][k] = _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(Origin[k]), _mm512_mul_pd(Xd, _mm512_set1_pd(A[k]))),
                                     _mm512_mul_pd(Yd, _mm512_set1_pd(Down[k])));
    }
    return ShadeSixteen(K, Ws, Lanes, Lanes > 0xFF, Z);
}

// A small textured STQ triangle of one colour drawn in one pass: its rows
// found as BoxRows finds them (columns Bx0 to Bx1, fewer than 32), its
// pixels' columns and rows kept side by side in registers, their colours
// and depths made sixteen at a time (at most SMALL of them) into buffers,
// and each row's back end loading them from there (a 32-bit frame and a
// 16-, 24- or 32-bit depth buffer, as BackEndWide). Answers the pixels, or
// -1 (nothing drawn) where they are more than SMALL. Taken for boxes of at
// most SMALL_BOX pixels (between those and the batch's, measured no faster).
template <INT Blend, bool Masked>
XN_GS_WIDE INT SmallTriangleWide(const FSmallShade& K, const FBackEnd& B, const FTriangleEdges& E, INT Bx0, INT Bx1)
{
    const __m512i Iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    double Origin[3], Row[3], Down[3], Across[3];
    for (INT k = 0; k < 3; k++)
    {
        Origin[k] = Row[k] = (double)(E.Ce[k] + E.Ae[k] * Bx0 + E.Be[k] * E.Y0);
        Down[k] = (double)E.Be[k];
        Across[k] = (double)E.Ae[k];
    }
    FCoverage Cover;
    PrepareCoverage(E, Bx0, Bx1, Cover);
    const FState& S = *B.S;
    const FGsLayout& FL = *S.FLayout;
    const FGsLayout& ZL = *S.ZLayout;
    const FGsRowParts FParts = GsRowParts(FL, S.Fbp, S.Fbw), ZParts = GsRowParts(ZL, S.Zbp, S.Fbw);
    const bool Depth = B.DepthTest || B.WriteZ;
    BYTE* const Memory = GsLocalMemory();
    // Each pixel's column and row from (Bx0, Y0), side by side.
    __m512i Xs[SMALL / 16], Ys[SMALL / 16];
    for (INT v = 0; v < SMALL / 16; v++)
        Xs[v] = Ys[v] = _mm512_setzero_si512();
    struct
    {
        INT X0, N, At;
        DWORD FRow, ZRow;
    } Rows[SMALL];
    INT Count = 0, At = 0;
    for (INT y = E.Y0; y <= E.Y1; y++)
    {
        const DWORD Covered = CoveredRow(Cover, Row);
        for (INT k = 0; k < 3; k++)
            Row[k] += Down[k];
        if (!Covered)
            continue;
        const INT Lo = __builtin_ctz(Covered), N = __builtin_popcount(Covered);
        if (At + N > SMALL)
            return -1;
        const DWORD FRow = GsRowAddress(FL, FParts, (DWORD)y), ZRow = GsRowAddress(ZL, ZParts, (DWORD)y);
        Rows[Count++] = {Bx0 + Lo, N, At, FRow, ZRow};
        const QWORD Lanes = ((1ull << N) - 1) << At;
        for (INT v = 0; v < SMALL / 16; v++)
        {
            Xs[v] = _mm512_mask_add_epi32(Xs[v], (__mmask16)(Lanes >> 16 * v), Iota, _mm512_set1_epi32(Lo - At + 16 * v));
            Ys[v] = _mm512_mask_mov_epi32(Ys[v], (__mmask16)(Lanes >> 16 * v), _mm512_set1_epi32(y - E.Y0));
        }
        At += N;
    }
    // The pixels' colours and depths, from their edge functions (integers
    // below 2^53, as BoxRows makes them), side by side from lane 16 on (the
    // lanes before and after are the back end's slack).
    alignas(64) DWORD Cs[SMALL + 32], Zs[SMALL + 32];
    for (INT v = 0; 16 * v < At; v++)
    {
        const INT Left = At - 16 * v;
        __m512i Z;
        const __m512i C = ShadeVector(K, Origin, Across, Down, Xs[v], Ys[v],
                                      Left >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << Left) - 1), Z);
        _mm512_store_si512((void*)(Cs + 16 + 16 * v), C);
        _mm512_store_si512((void*)(Zs + 16 + 16 * v), Z);
    }
    // Each row's back end, sixteen columns from x (a multiple of 16) at a
    // time, its pixels' values loaded from the side-by-side ones.
    const FFrameSetup& F = B.Frame;
    const __m512i Kept = _mm512_set1_epi32((INT)(B.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    const __m512i ZMax = _mm512_set1_epi32((INT)S.ZMax), Fba = _mm512_set1_epi32((INT)(F.FbaBit << 24));
    for (INT r = 0; r < Count; r++)
    {
        const INT X0 = Rows[r].X0, N = Rows[r].N;
        const DWORD FRow = Rows[r].FRow, ZRow = Rows[r].ZRow;
        for (INT x = X0 & ~15; x < X0 + N; x += 16)
        {
            const INT i = x - X0, Before = std::max(-i, 0), After = std::max(i + 16 - N, 0);
            const __mmask16 Lanes = (__mmask16)((0xFFFFu << Before) & (0xFFFFu >> After));
            const INT From = 16 + Rows[r].At + i;
            __mmask16 Pass = Lanes;
            if (Depth)
                Pass = DepthWide(B, ZRow, x, Lanes,
                                 K.Depth ? _mm512_maskz_min_epu32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Zs + From), ZMax)
                                         : _mm512_set1_epi32((INT)B.Z));
            if (!B.WriteFrame || !Pass)
                continue;
            BYTE* P0 = Memory + (size_t)((FRow + FL.X[x]) & FL.UnitMask) * 4;
            BYTE* P1 = Memory + (size_t)((FRow + FL.X[x + 8]) & FL.UnitMask) * 4;
            PutColours<Blend, Masked>(F, P0, P1, _mm512_maskz_loadu_epi32(Lanes, Cs + From), Pass, Kept, Fba);
        }
    }
    return At;
}

struct FSmallTriangleCall
{
    const FSmallShade& K;
    const FBackEnd& B;
    const FTriangleEdges& E;
    INT Bx0, Bx1;
    INT& Pixels;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16)
            Pixels = SmallTriangleWide<Blend, Masked>(K, B, E, Bx0, Bx1);
    }
};

// A small textured STQ triangle of one colour (columns Bx0 to Bx1 of its
// edges E) drawn in one pass: answers its pixels, or -1 (nothing drawn).
[[gnu::noinline]] INT SmallTriangle(const FState& S, const FGsVertex* V, const FFetch& Fetch, const FFilter& Filter,
                                   const FBackEnd& B, const FTriangleEdges& E, INT Bx0, INT Bx1, bool ZStepped,
                                   bool FogStepped, bool Fogged)
{
    const FTexture& T = S.Tex;
    FSmallShade& Shade = GShade;
    if (Shade.T != &T || Shade.M != Filter.M || Shade.LevelDecodes != StateDecodes())
    {
        PrepareWideLevel(T, Filter.M, Shade.Level);
        Shade.LevelDecodes = StateDecodes();
    }
    const DWORD Flat = ColourOf(V[2]);
    Shade.Fetch = &Fetch, Shade.T = &T;
    Shade.M = Filter.M, Shade.Tfx = T.Tfx;
    Shade.Linear = Filter.Linear, Shade.Tcc = T.Tcc, Shade.AsTexels = KeepsTexels(T, Flat);
    Shade.Depth = ZStepped, Shade.FogStepped = FogStepped, Shade.Fogged = Fogged;
    Shade.Flat = Flat, Shade.Fog = V[2].F, Shade.FogR = (DWORD)S.FogR, Shade.FogG = (DWORD)S.FogG,
    Shade.FogB = (DWORD)S.FogB;
    for (INT i = 0; i < 3; i++)
    {
        Shade.Sv[i] = V[i].S, Shade.Tv[i] = V[i].T, Shade.Qv[i] = V[i].Q;
        Shade.Zv[i] = (double)V[i].Z, Shade.Fv[i] = (double)V[i].F;
    }
    Shade.Su = (double)(1 << (T.Tw + 4)), Shade.Sv16 = (double)(1 << (T.Th + 4));
    Shade.W = (double)E.W, Shade.Inverse = 1.0 / (double)E.W;
    INT Pixels = -1;
    ForFrame(B.Frame, B.Frame.Mask || !B.WriteAlpha, FSmallTriangleCall{Shade, B, E, Bx0, Bx1, Pixels});
    return Pixels;
}

// (Channels of one value come from Base, their arrays zeros.)
XN_GS_KERNEL void PackGouraud(const INT* R, const INT* G, const INT* B, const INT* A, DWORD Base, DWORD* Out, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = Base | (DWORD)R[i] | (DWORD)G[i] << 8 | (DWORD)B[i] << 16 | (DWORD)A[i] << 24;
}
} // namespace

namespace
{
// The triangle untextured (Attr), flat in colour C.
[[gnu::noinline]] bool FlatTriangle(const FState& S, const FGsVertex* V, DWORD Attr, DWORD C)
{
    FGsVertex One[3] = {V[0], V[1], V[2]};
    One[2].R = (BYTE)C, One[2].G = (BYTE)(C >> 8), One[2].B = (BYTE)(C >> 16), One[2].A = (BYTE)(C >> 24);
    return FastTriangle(S, One, Attr);
}

// Narrows rows Y0 to Y1 to those whose pixels in the scissor's columns the
// triangle may cover: where it crosses those columns (pixels sample at
// whole pixels, 16 units apart), a row's margin either side. Nothing to do
// when its columns lie inside them.
void StripeRows(const FState& S, const FGsVertex* V, const FTriangleEdges& E, INT& Y0, INT& Y1)
{
    const SQWORD Left = 16 * (SQWORD)S.ScX0, Right = 16 * (SQWORD)S.ScX1;
    if (E.MinX >= Left && E.MaxX <= Right)
        return;
    double X[3], Y[3];
    for (INT i = 0; i < 3; i++)
        X[i] = (double)(V[i].X - S.OfX), Y[i] = (double)(V[i].Y - S.OfY);
    double Top = INFINITY, Bottom = -INFINITY;
    auto Take = [&](double At) { Top = std::min(Top, At), Bottom = std::max(Bottom, At); };
    for (INT i = 0; i < 3; i++)
    {
        if (X[i] >= (double)Left && X[i] <= (double)Right)
            Take(Y[i]);
        // Where the edge to the next vertex crosses either side.
        const INT j = (i + 1) % 3;
        for (const double Side : {(double)Left, (double)Right})
            if (std::min(X[i], X[j]) < Side && Side < std::max(X[i], X[j]))
                Take(Y[i] + (Side - X[i]) * (Y[j] - Y[i]) / (X[j] - X[i]));
    }
    if (Top > Bottom)
    {
        Y1 = Y0 - 1;
        return;
    }
    Y0 = std::max(Y0, (INT)std::floor(Top / 16) - 1);
    Y1 = std::min(Y1, (INT)std::ceil(Bottom / 16) + 1);
}
} // namespace

bool FastTriangle(const FState& S, const FGsVertex* V, DWORD Attr)
{
    Attr = WithoutIdleBlend(S, Attr);
    // An attribute of one value at the three vertices has that value at
    // every pixel (the edge functions sum to the area): a Gouraud colour of
    // one value is flat, and such depth or fog is not stepped.
    auto Same = [&](auto Of) { return Of(V[0]) == Of(V[1]) && Of(V[1]) == Of(V[2]); };
    const bool Gouraud = (Attr & ATTR_GOURAUD) && !Same([](const FGsVertex& A) { return ColourOf(A); });
    const bool Uv = Attr & ATTR_UV, Textured = Attr & ATTR_TEXTURE;
    const FTexture& T = S.Tex;
    if (Textured && T.PerPixelLod)
        return false;
    FTriangleEdges Edges;
    if (!TriangleEdges(S, V, Edges))
        return true;
    const SQWORD *Ce = Edges.Ce, *Ae = Edges.Ae, *Be = Edges.Be, *Bias = Edges.Bias;
    const SQWORD W = Edges.W;
    const INT Y0 = Edges.Y0, Y1 = Edges.Y1;
    // The columns the triangle can cover (its rows' spans lie inside).
    const INT Bx0 = std::max((INT)FloorDiv(Edges.MinX, 16), S.ScX0),
              Bx1 = std::min((INT)FloorDiv(Edges.MaxX, 16) + 1, S.ScX1);
    if (Y0 > Y1 || Bx0 > Bx1)
        return true;
    const FFilter Filter = Textured ? T.Fixed : FFilter{};
    const FBytes Frame = PagesOf(*S.FLayout, S.Fbp, S.Fbw, Bx0, Bx1, Y0, Y1);
    const bool Depth = S.Ztst >= 2 || S.ZWrite;
    const FBytes ZPages = Depth ? PagesOf(*S.ZLayout, S.Zbp, S.Fbw, Bx0, Bx1, Y0, Y1) : FBytes{0, 0};
    if (Frame.Hi > GS_MEMORY_SIZE || ZPages.Hi > GS_MEMORY_SIZE || Overlap(Frame, ZPages))
        return false;
    auto Covered = [&](INT x, INT y) {
        if (x < S.ScX0 || x > S.ScX1 || y < Y0 || y > Y1)
            return false;
        for (INT i = 0; i < 3; i++)
            if (Ce[i] + Ae[i] * x + Be[i] * y < Bias[i])
                return false;
        return true;
    };
    const EReads Reads = Textured ? TexelReads(S, V, Uv, Filter, Frame, ZPages, Bx0, Bx1, Y0, Y1, Covered) : READS_APART;
    if (Reads == READS_ENTANGLED)
        return false;
    // A frame none of whose bits are written, no alpha test reading the
    // colours: the depth alone. Every pixel reading the one texel at (0, 0),
    // of one colour without Gouraud or fog. Either drawn as a flat triangle.
    const DWORD Flat = ColourOf(V[2]);
    if (Textured && S.FbMask == 0xFFFFFFFFu && !S.Ate)
        return FlatTriangle(S, V, Attr & ~(DWORD)(ATTR_TEXTURE | ATTR_GOURAUD | ATTR_FOG), Flat);
    if (Textured && !Uv && !Gouraud && !(Attr & ATTR_FOG) && !Filter.F && Reads == READS_APART && TexelsAtOrigin(V))
        return FlatTriangle(S, V, Attr & ~(DWORD)(ATTR_TEXTURE | ATTR_GOURAUD),
                            ColourAtOrigin(T, Filter.M, Filter.Linear, Flat));

    // The integer attributes stepped or weighed: colour when Gouraud, Z when
    // tested or written, fog with FGE (each unless of one value), U and V
    // with UV.
    enum
    {
        AR,
        AG,
        AB,
        AA,
        AZ,
        AF,
        AU,
        AV,
        ATTRS
    };
    const bool Fogged = Attr & ATTR_FOG;
    const bool ZStepped = (S.Ztst > 1 || S.ZWrite) && !Same([](const FGsVertex& A) { return A.Z; });
    const bool FogStepped = Fogged && !Same([](const FGsVertex& A) { return A.F; });
    const bool Needed[ATTRS] = {Gouraud, Gouraud, Gouraud, Gouraud, ZStepped, FogStepped, Textured && Uv, Textured && Uv};
    SQWORD Values[ATTRS][3];
    for (INT i = 0; i < 3; i++)
    {
        Values[AR][i] = V[i].R, Values[AG][i] = V[i].G, Values[AB][i] = V[i].B, Values[AA][i] = V[i].A;
        Values[AZ][i] = V[i].Z, Values[AF][i] = V[i].F, Values[AU][i] = V[i].U, Values[AV][i] = V[i].V;
    }
    // Each attribute's steps along x and down y (only the needed ones are
    // set and read); after the first row's seek, each row's start moves on
    // from the last one's.
    FStep Step[ATTRS], Down[ATTRS];
    SQWORD StartQ[ATTRS], StartR[ATTRS];
    bool Stepped = false;
    auto PrepareSteps = [&] {
        Stepped = true;
        for (INT k = 0; k < ATTRS; k++)
            if (Needed[k])
            {
                Step[k].Init(Values[k][0] * Ae[0] + Values[k][1] * Ae[1] + Values[k][2] * Ae[2], W);
                Down[k].Init(Values[k][0] * Be[0] + Values[k][1] * Be[1] + Values[k][2] * Be[2], W);
            }
    };
    bool Placed = false;
    INT AtX = 0, AtY = 0;
    // The moves from one row's start to the next, each attribute's whole
    // and remainder parts (the remainder below the divisor): a row start
    // mostly moves as one of the last two did, without a division.
    struct FRowMove
    {
        SQWORD Dx = 0, Dy = 0;
        SQWORD Q[ATTRS], R[ATTRS];
        bool Made = false;
    } Moves[2];
    INT LastMove = 0;
    auto MoveOf = [&](SQWORD Dx, SQWORD Dy) -> const FRowMove& {
        for (INT m = 0; m < 2; m++)
            if (Moves[m].Made && Moves[m].Dx == Dx && Moves[m].Dy == Dy)
                return Moves[LastMove = m];
        FRowMove& M = Moves[LastMove ^= 1];
        M.Dx = Dx, M.Dy = Dy, M.Made = true;
        for (INT k = 0; k < ATTRS; k++)
            if (Needed[k])
            {
                SQWORD Carry;
                FloorDivMod((__int128)Dx * Step[k].Dr + (__int128)Dy * Down[k].Dr, W, Carry, M.R[k]);
                M.Q[k] = (SQWORD)((QWORD)Dx * (QWORD)Step[k].Dq + (QWORD)Dy * (QWORD)Down[k].Dq + (QWORD)Carry);
            }
        return M;
    };
    const double Sv[3] = {V[0].S, V[1].S, V[2].S}, Tv[3] = {V[0].T, V[1].T, V[2].T}, Qv[3] = {V[0].Q, V[1].Q, V[2].Q};
    const double Su = (double)(1 << (T.Tw + 4)), Sv16 = (double)(1 << (T.Th + 4));

    const bool AlphaKnown = !Gouraud && (!Textured || !T.Tcc);
    // The back end's decisions, kept while the state, the primitive's bits
    // and what they read of its colour stay the same.
    FBackEnd& B = GBackEnd.B;
    const DWORD Alpha = AlphaKnown ? Flat >> 24 : 0x100;
    if (GBackEnd.S != &S || GBackEnd.Decodes != StateDecodes() || GBackEnd.Attr != Attr || GBackEnd.Alpha != Alpha)
    {
        GBackEnd.S = &S, GBackEnd.Decodes = StateDecodes(), GBackEnd.Attr = Attr, GBackEnd.Alpha = Alpha;
        if (!PrepareBackEnd(S, Attr, AlphaKnown, Flat >> 24, B))
        {
            // Drawn into nothing: the pixels are counted all the same.
            B.WriteFrame = B.WriteZ = false;
            B.AlphaTest = B.DestTest = B.DepthTest = B.ReadFrame = false;
        }
    }
    B.Z = V[2].Z > S.ZMax ? S.ZMax : V[2].Z;
    FGsRasterStats& Counts = Stats();
    Counts.Paths[GS_PATH_SPANS]++;
    const FFetch& Fetch = Textured ? FetchOf(T) : GFetch;
    const bool Draws = B.WriteFrame || B.WriteZ;
    // The batch's attributes weighed from the pixels' edge functions where
    // every vertex value times the area stays below 2^51 (no row start
    // stepped); else stepped along each row.
    SQWORD Largest = 0;
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
            Largest = std::max({Largest, Values[k][0], Values[k][1], Values[k][2]});
    const bool Weighed = Reads == READS_APART && (double)(Largest + 1) * (double)W < 0x1p51;
    // A small textured STQ triangle of one colour drawn in one pass where
    // its back end takes sixteen columns at a time (BackEnd's choice):
    // before the batch's and the fused spans' set-up, which it does not use.
    if (GWide && Draws && Weighed && Textured && !Uv && !Gouraud && !Filter.F && SampledWide(Fetch, T) &&
        Bx1 - Bx0 < 32 && (Bx1 - Bx0 + 1) * (Y1 - Y0 + 1) <= SMALL_BOX && !B.AlphaTest && !B.DestTest &&
        !B.ZElsewhere && !B.Frame.Frame16 && S.FLayout->Bits == 32 && !(B.Frame.Plain && !B.DepthTest) &&
        (!(B.DepthTest || B.WriteZ) || S.ZLayout->Bits >= 16))
    {
        const INT Pixels = SmallTriangle(S, V, Fetch, Filter, B, Edges, Bx0, Bx1, ZStepped, FogStepped, Fogged);
        if (Pixels >= 0)
        {
            Counts.Pixels += (QWORD)Pixels;
            return true;
        }
    }
    // One pass a span of sixteen lanes where the remainders fit them and
    // the texels are sampled sixteen at a time.
    FFused& K = GFused;
    const bool Fused = GWide && W < (1ll << 31) && (Gouraud || Textured) && Reads == READS_APART &&
                       (!Textured || (SampledWide(Fetch, T) && !Filter.F));
    // Made when the first span that takes it comes.
    bool FusedReady = false;
    auto PrepareFused = [&] {
        FusedReady = true;
        K.Attrs = 0;
        K.DepthAt = K.FogAt = -1;
        for (INT k = 0; k < ATTRS; k++)
            if (Needed[k])
            {
                K.FirstUv = k == AU ? K.Attrs : K.FirstUv;
                K.DepthAt = k == AZ ? K.Attrs : K.DepthAt;
                K.FogAt = k == AF ? K.Attrs : K.FogAt;
                PrepareLaneSteps(Step[k], K.Steps[K.Attrs++]);
            }
        K.D = (DWORD)W;
        K.Gouraud = Gouraud, K.Textured = Textured, K.Uv = Uv, K.Linear = Filter.Linear;
        K.M = Filter.M, K.Tfx = T.Tfx, K.Tcc = T.Tcc, K.Flat = Flat;
        K.T = &T, K.Fetch = &Fetch;
        GLines.Made = GStqKept.Made = false;
        if (Textured)
            PrepareWideLevel(T, Filter.M, K.Level);
        for (INT i = 0; i < 3; i++)
            K.Sv[i] = Sv[i], K.Tv[i] = Tv[i], K.Qv[i] = Qv[i];
        K.Su = Su, K.Sv16 = Sv16;
    };
    FWeighed Weights;
    // A Gouraud channel of one value at the three vertices has that value at
    // every pixel: not weighed, but packed from Base.
    const INT* Channels[4] = {GBatchChannel[0], GBatchChannel[1], GBatchChannel[2], GBatchChannel[3]};
    DWORD Base = 0;
    if (Weighed)
    {
        INT* const Outs[ATTRS] = {GBatchChannel[0], GBatchChannel[1], GBatchChannel[2], GBatchChannel[3],
                                  (INT*)GBatchZ,     GBatchFogs,       GBatchUs,         GBatchVs};
        Weights.Count = 0;
        Weights.W = (double)W, Weights.Inverse = 1.0 / (double)W;
        for (INT k = 0; k < ATTRS; k++)
            if (Needed[k])
            {
                if (k <= AA && Values[k][0] == Values[k][1] && Values[k][1] == Values[k][2])
                {
                    Base |= (DWORD)Values[k][0] << 8 * k;
                    Channels[k] = GNoChannel;
                    continue;
                }
                for (INT j = 0; j < 3; j++)
                    Weights.C[Weights.Count][j] = (double)Values[k][j];
                Weights.Out[Weights.Count++] = Outs[k];
            }
    }
    // The batch's edge functions are read where it weighs attributes or
    // divides STQ.
    const bool BatchEdges = (Weighed && Weights.Count) || (Textured && !Uv);
    // The rows waiting in the batch, and its pixels.
    INT Rows = 0, Batched = 0;
    auto DrawBatch = [&] {
        const INT P = Batched;
        if (Weighed)
        {
            if (Weights.Count)
                (GWide ? WeighWide : Weigh)(Weights, GBatchW[0], GBatchW[1], GBatchW[2], P);
            if (Gouraud)
                PackGouraud(Channels[0], Channels[1], Channels[2], Channels[3], Base, GBatchGouraud, P);
        }
        const DWORD* Colours = GBatchColour;
        const DWORD* Vertex = Gouraud ? GBatchGouraud : nullptr;
        if (Textured)
        {
            if (!Uv)
                (GWide ? StqPixelsWide : StqPixels)(Sv, Tv, Qv, GBatchW[0], GBatchW[1], GBatchW[2], P, Su, Sv16, GBatchUs,
                                                    GBatchVs);
            SampleTexels(Fetch, T, Filter.M, Filter.Linear, GBatchUs, GBatchVs, P, GBatchTexels);
            if (Filter.F)
            {
                SampleTexels(Fetch, T, Filter.M + 1, Filter.Linear, GBatchUs, GBatchVs, P, GOut);
                MipBlend(GBatchTexels, GOut, P, Filter.F);
            }
            // Whole vectors: the buffers have slack.
            Colours = Combine(T, GBatchColour, GBatchTexels, Vertex, Flat, (P + 7) & ~7);
        }
        else if (Vertex)
            Colours = GBatchGouraud;
        else
        {
            if (GFlat.Value != Flat)
                GFlat.Value = Flat, GFlat.Count = 0;
            if (GFlat.Count < P)
                std::fill(GFlat.Colours + GFlat.Count, GFlat.Colours + P, Flat), GFlat.Count = P;
            Colours = GFlat.Colours;
        }
        if (Fogged)
        {
            FogSpan(GBatchColour, Colours, FogStepped ? GBatchFogs : nullptr, V[2].F, P, (DWORD)S.FogR, (DWORD)S.FogG,
                    (DWORD)S.FogB);
            Colours = GBatchColour;
        }
        BackEndRows(B, GBatchRows, Rows, Colours, ZStepped ? GBatchZ : nullptr);
        Rows = Batched = 0;
    };
    // A triangle of few columns and pixels: its rows all found at once, one
    // batch.
    if (GWide && Draws && Weighed && Bx1 - Bx0 < 32 && (Bx1 - Bx0 + 1) * (Y1 - Y0 + 1) <= BOX)
    {
        Rows = BoxRows(Edges, Bx0, Bx1, GBatchRows, GBatchW, Batched);
        Counts.Pixels += (QWORD)Batched;
        if (Batched)
            DrawBatch();
        return true;
    }
    // Only the rows that can meet the scissor's columns are walked (a
    // triangle drawn in the workers' stripes crosses each in a run of rows).
    INT Ya = Y0, Yb = Y1;
    StripeRows(S, V, Edges, Ya, Yb);
    // Each edge's limit of a row, floor((Ce - Bias + Be y) / |Ae|) (the
    // first column for Ae > 0, negated, the last for Ae < 0), stepped down
    // the rows from Ya; for Ae = 0 the numerator itself, no row where it is
    // negative.
    FStep Limit[3];
    SQWORD Level[3];
    for (INT i = 0; i < 3; i++)
    {
        Level[i] = Ce[i] - Bias[i] + Be[i] * Ya;
        if (Ae[i] == 0)
            continue;
        Limit[i].Init(Be[i], Ae[i] > 0 ? Ae[i] : -Ae[i]);
        Limit[i].Seek(Level[i]);
    }
    // The fused rows' back end takes them in pairs.
    FRowPairs Pairs;
    // (The steps along a row as doubles; the needed attributes in order.)
    const double Ad[3] = {(double)Ae[0], (double)Ae[1], (double)Ae[2]};
    INT Order[ATTRS], Orders = 0;
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
            Order[Orders++] = k;
    for (INT y = Ya; y <= Yb; y++)
    {
        SQWORD Lo = S.ScX0, Hi = S.ScX1;
        // The edge functions at the row's column 0.
        const SQWORD Row[3] = {Level[0] + Bias[0], Level[1] + Bias[1], Level[2] + Bias[2]};
        for (INT i = 0; i < 3; i++)
        {
            if (Ae[i] > 0)
                Lo = std::max(Lo, -Limit[i].Q);
            else if (Ae[i] < 0)
                Hi = std::min(Hi, Limit[i].Q);
            else if (Level[i] < 0)
                Hi = Lo - 1;
            if (Ae[i] != 0)
            {
                // (Without a branch: an edge's carries follow its slope,
                // which the processor does not foresee.)
                FStep& L = Limit[i];
                L.R += L.Dr;
                const SQWORD Carry = L.R >= L.D;
                L.Q += L.Dq + Carry;
                L.R -= L.D & -Carry;
            }
            Level[i] += Be[i];
        }
        if (Lo > Hi)
            continue;
        const INT X0 = (INT)Lo, N = (INT)(Hi - Lo + 1);
        Counts.Pixels += (QWORD)N;
        if (!Draws)
            continue;
        SQWORD Wx[3];
        for (INT i = 0; i < 3; i++)
            Wx[i] = Row[i] + Ae[i] * X0;
        // The row's values start from where the last placed row's started.
        auto Place = [&] {
            if (!Stepped)
                PrepareSteps();
            const FRowMove* Move = Placed ? &MoveOf(X0 - AtX, y - AtY) : nullptr;
            for (INT j = 0; j < Orders; j++)
            {
                const INT k = Order[j];
                if (Move)
                    MoveOn(StartQ[k], StartR[k], Move->Q[k], Move->R[k], W);
                else
                    FloorDivMod((__int128)Values[k][0] * Wx[0] + (__int128)Values[k][1] * Wx[1] +
                                    (__int128)Values[k][2] * Wx[2],
                                W, StartQ[k], StartR[k]);
                Step[k].Q = StartQ[k], Step[k].R = StartR[k];
            }
            Placed = true, AtX = X0, AtY = y;
        };
        const double Wd[3] = {(double)Wx[0], (double)Wx[1], (double)Wx[2]};
        const DWORD* Zs = ZStepped ? GDepth : nullptr;
        const INT* Fogs = FogStepped ? GFogs : nullptr;
        // (Spans shorter than two vectors of sixteen lanes draw faster in the
        // batch.)
        if (Fused && N >= 32)
        {
            Place();
            if (!FusedReady)
                PrepareFused();
            DWORD Q[ATTRS], R[ATTRS];
            for (INT j = 0; j < Orders; j++)
                Q[j] = (DWORD)Step[Order[j]].Q, R[j] = (DWORD)Step[Order[j]].R;
            // (Drawn in pairs of rows: into the buffers the held row leaves.)
            const INT Buffer = Pairs.Free();
            DWORD* Colours = GRowColours[Buffer];
            FusedSpan(K, Q, R, Wd, Ad, X0, N, Colours, GRowDepths[Buffer], GFogs);
            if (Fogged)
                FogSpan(Colours, Colours, Fogs, V[2].F, N, (DWORD)S.FogR, (DWORD)S.FogG, (DWORD)S.FogB);
            BackEndRow(Pairs, B, y, X0, N, Buffer, ZStepped);
            continue;
        }
        if (Reads == READS_APART)
        {
            // Into the batch.
            if (Batched + N > SPAN)
                DrawBatch();
            const INT At = Batched;
            GBatchRows[Rows++] = {y, X0, N, At};
            // Four at a time, eight where wide (the buffers have room past
            // the row).
            if (BatchEdges && GWide)
                BatchEdgesWide(Wd, Ad, At, N);
            else if (BatchEdges)
                for (INT i = 0; i < N; i += 4)
                {
                    const FV4D I = FV4D{0, 1, 2, 3} + (double)i;
                    for (INT k = 0; k < 3; k++)
                    {
                        const FV4D E = Wd[k] + I * Ad[k];
                        std::memcpy(&GBatchW[k][At + i], &E, sizeof(E));
                    }
                }
            if (!Weighed)
            {
                Place();
                if (ZStepped)
                    StepRow(Step[AZ], (INT*)GBatchZ + At, N);
                if (Fogs)
                    StepRow(Step[AF], GBatchFogs + At, N);
                if (Gouraud)
                    GouraudRow(Step + AR, GBatchGouraud + At, N);
                if (Textured && Uv)
                {
                    StepRow(Step[AU], GBatchUs + At, N);
                    StepRow(Step[AV], GBatchVs + At, N);
                }
            }
            Batched += N;
            if (Batched >= BATCH)
                DrawBatch();
            continue;
        }
        Place();
        if (ZStepped)
            StepSpan(Step[AZ], (INT*)GDepth, N);
        if (Fogs)
            StepSpan(Step[AF], GFogs, N);
        const DWORD* Vertex = nullptr;
        if (Gouraud)
        {
            for (INT c = 0; c < 4; c++)
                StepSpan(Step[AR + c], GChannel[c], N);
            PackGouraud(GChannel[0], GChannel[1], GChannel[2], GChannel[3], 0, GGouraud, N);
            Vertex = GGouraud;
        }
        if (Textured)
        {
            if (Uv)
            {
                StepSpan(Step[AU], GUs, N);
                StepSpan(Step[AV], GVs, N);
            }
            else
                (GWide && N >= 8 ? StqSpanWide : StqSpan)(Sv, Tv, Qv, Wd[0], Wd[1], Wd[2], Ad[0], Ad[1], Ad[2], N,
                                                         Su, Sv16, GUs, GVs);
        }
        // Pixels First to First + Count - 1 of the span.
        auto Run = [&](INT First, INT Count) {
            DWORD* Colours = GColour + First;
            if (Textured)
            {
                DWORD* Texels = GTexels + First;
                SampleTexels(Fetch, T, Filter.M, Filter.Linear, GUs + First, GVs + First, Count, Texels);
                if (Filter.F)
                {
                    SampleTexels(Fetch, T, Filter.M + 1, Filter.Linear, GUs + First, GVs + First, Count, GOut);
                    MipBlend(Texels, GOut, Count, Filter.F);
                }
                // Whole vectors: the buffers have slack.
                if (Combine(T, Colours, Texels, Vertex ? Vertex + First : nullptr, Flat, (Count + 7) & ~7) != Colours)
                    std::memcpy(Colours, Texels, (size_t)Count * 4);
            }
            else if (Vertex)
                std::memcpy(Colours, Vertex + First, (size_t)Count * 4);
            else
                std::fill(Colours, Colours + Count, Flat);
            if (Fogged)
                FogSpan(Colours, Colours, Fogs ? Fogs + First : nullptr, V[2].F, Count, (DWORD)S.FogR, (DWORD)S.FogG,
                        (DWORD)S.FogB);
            BackEnd(B, y, X0 + First, Count, Colours, 0, Zs ? Zs + First : nullptr);
        };
        if (Reads != READS_OWN_ROWS)
        {
            Run(0, N);
            continue;
        }
        // Reading its own frame: each run drawn before the next reads it.
        for (INT First = 0; First < N;)
        {
            const INT End = RunEnd(T, Filter.M, Filter.Linear, GUs, GVs, First, N, X0, y);
            Run(First, End - First);
            First = End;
        }
    }
    DrawHeldRow(Pairs, B);
    if (Batched)
        DrawBatch();
    return true;
}

} // namespace GsDraw

bool GsRasterSetWideKernels(bool On)
{
    // The workers read it as they draw.
    GsWorkersDrain();
    GsDraw::GWide = On && GsDraw::GWideAvailable;
    return GsDraw::GWide;
}
