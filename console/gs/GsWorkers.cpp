#include "console/gs/GsWorkers.h"

#include "console/gs/GsRaster.h"
#include "console/gs/GsRegisters.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <thread>
#include <time.h>

INT GGsWorkerCount = 0;

namespace
{
using namespace GsDraw;

/*-----------------------------------------------------------------------------
	The queue: a ring of commands that every worker reads in order.
-----------------------------------------------------------------------------*/

enum EQueueCommand : DWORD
{
    QUEUE_PAD,       // the rest of the ring, skipped
    QUEUE_STATE,     // a context's state
    QUEUE_CLUT_SET,  // the CLUT buffer's entries
    QUEUE_CLUT_LOAD, // a CLUT load from local memory, by every worker
    QUEUE_DRAWS,     // primitives of one context, each worker its own bands
    QUEUE_STOP,      // the worker ends
    // Singles: the first worker to come makes them alone, in their order.
    QUEUE_ALONE,     // a primitive whose buffers meet
    QUEUE_TRANSFER,  // a host-to-local transfer starts
    QUEUE_IMAGE,     // its data
    QUEUE_COPY,      // a local-to-local copy
    // With this bit a command's dependencies follow its header.
    QUEUE_DEPENDS = 0x100,
};

constexpr DWORD Align16(size_t Bytes)
{
    return (DWORD)((Bytes + 15) & ~(size_t)15);
}

inline bool IsSingle(DWORD Kind)
{
    return (Kind & ~(DWORD)QUEUE_DEPENDS) >= QUEUE_ALONE;
}

// What a command waits for before it touches memory: each worker of Mask
// past its ring position in Pos, and the singles up to Single made.
struct FDeps
{
    QWORD Mask = 0, Single = 0;
    // Set for Mask's workers only: an empty one, made for most commands
    // queued and each batch drawn, writes two words, not the whole array.
    QWORD Pos[GS_WORKERS_MAX];

    FDeps() {}

    bool Any() const { return Mask || Single; }
    // Workers passing their positions in At (from Start to Start + Count - 1).
    void Need(QWORD Workers, QWORD At)
    {
        for (QWORD M = Workers; M; M &= M - 1)
        {
            const INT w = __builtin_ctzll(M);
            Pos[w] = (Mask >> w & 1) && Pos[w] > At ? Pos[w] : At;
        }
        Mask |= Workers;
    }
    void Merge(const FDeps& O)
    {
        for (QWORD M = O.Mask; M; M &= M - 1)
        {
            const INT w = __builtin_ctzll(M);
            Pos[w] = (Mask >> w & 1) && Pos[w] > O.Pos[w] ? Pos[w] : O.Pos[w];
        }
        Mask |= O.Mask;
        Single = std::max(Single, O.Single);
    }
};

// Every command starts with its header (a single's number in Seq), then its
// dependencies when it has them (the workers of Mask, then their positions
// in order), and takes a multiple of 16 bytes.
struct FQueueHeader
{
    DWORD Kind;
    DWORD Bytes;
    QWORD Seq;
};
struct FQueueDeps
{
    QWORD Mask, Single;
};

size_t DepsBytes(const FDeps& D)
{
    return Align16(sizeof(FQueueDeps) + sizeof(QWORD) * (size_t)__builtin_popcountll(D.Mask));
}

void PutDeps(BYTE* Out, const FDeps& D)
{
    const FQueueDeps Q{D.Mask, D.Single};
    std::memcpy(Out, &Q, sizeof(Q));
    Out += sizeof(Q);
    for (QWORD M = D.Mask; M; M &= M - 1, Out += sizeof(QWORD))
        std::memcpy(Out, &D.Pos[__builtin_ctzll(M)], sizeof(QWORD));
}

const BYTE* GetDeps(const BYTE* In, FDeps& D)
{
    FQueueDeps Q;
    std::memcpy(&Q, In, sizeof(Q));
    D.Mask = Q.Mask, D.Single = Q.Single;
    const BYTE* At = In + sizeof(Q);
    for (QWORD M = D.Mask; M; M &= M - 1, At += sizeof(QWORD))
        std::memcpy(&D.Pos[__builtin_ctzll(M)], At, sizeof(QWORD));
    return In + DepsBytes(D);
}
struct FQueueState
{
    INT Ctx;
    FState S;
};
struct FQueueClut
{
    QWORD Loads;
    DWORD Entries[512];
};
struct FQueueClutLoad
{
    QWORD Tex0, TexClut, Loads;
};
// A single's primitive.
struct FQueueDraw
{
    INT Type;
    DWORD Attr;
    INT Ctx;
    INT Count;
    FGsVertex V[3];
};
// A batch of primitives: how many, of which context, drawn in stripes of
// how many columns; then each band's records, a bit each (BatchMasks), so
// that a band finds its own at a look; then a record each. (Each part takes
// a multiple of 16 bytes: records added to an open batch follow its
// command's end.)
struct FQueueBatch
{
    INT Ctx;
    INT Count;
    INT Columns;
    INT Unused;
};
// Where a primitive is drawn: the bands its columns [Lo, Hi] cross (none
// when it touches no pixel), as the EE found them for its state.
struct FPlace
{
    QWORD Bands;
    INT Lo, Hi;
};
struct alignas(16) FQueueRecord
{
    INT Lo, Hi;
    INT Type;
    DWORD Attr;
    FGsVertex V[3];
};
static_assert(sizeof(FQueueBatch) % 16 == 0 && sizeof(FQueueRecord) % 16 == 0);
// BITBLTBUF, TRXPOS and TRXREG's values.
struct FQueueTransfer
{
    QWORD Blt, Pos, Reg;
};

constexpr QWORD RING_BYTES = 8u << 20;
// Transfer data goes in pieces of at most this many bytes.
constexpr size_t IMAGE_PIECE = 256u << 10;
// What the EE queues is handed over once this much is waiting, at the end
// of every GIF feed, and before the EE waits.
constexpr QWORD PUBLISH_BYTES = 4096;
// A batch holds this many primitives at most (a band's records are bits of
// a word).
constexpr INT BATCH_MOST = 32;
// A waiting thread spins this long before it sleeps (nanoseconds).
constexpr QWORD SPIN_NS = 200000;
// Sleeping workers are woken for this much handed over at least (or when
// the EE is to wait for them, or a DMA chain ends).
constexpr QWORD WAKE_BYTES = 65536;

// A band: the stripes of columns it draws (every GBandCount-th of a
// buffer's) and how far it is, with its own copies of the drawing state and the CLUT
// buffer. Whichever thread holds it draws its commands in the queue's
// order; a band whose next command waits for another is left for a thread
// to take up again once that is done.
struct alignas(64) FBand
{
    // How far the band is: every command before this ring position done
    // (or, for a single another band makes, passed).
    std::atomic<QWORD> Pos{0};
    // A thread holds it; the queue's end reached it. (Lines of their own:
    // every thread looking for a band reads them.)
    alignas(64) std::atomic<bool> Held{false};
    std::atomic<bool> Stopped{false};
    // What its holder's thread alone touches.
    alignas(64) INT Index = 0;
    // The dependencies of commands passed without touching memory: met
    // before the band next touches it.
    FDeps Owed;
    // Its CLUT buffer's loads as its commands have made them.
    QWORD ClutLoads = 0;
    FState States[2] = {};
    alignas(64) DWORD Clut[512] = {};
};

// A drawing thread: its counts of drawing, and its time with bands to draw
// that all waited for others, and with nothing handed over.
struct alignas(64) FThread
{
    std::thread Thread;
    INT Index = 0;
    std::atomic<FGsRasterStats*> Stats{nullptr};
    QWORD WaitNs = 0, IdleNs = 0;
};

// The EE sleeping until its dependencies are met: the first it found unmet
// (a band to pass a position, or a single to be made), which whoever meets
// it wakes it for, and the word it sleeps on.
struct alignas(64) FWaiter
{
    std::atomic<bool> Sleeping{false};
    std::atomic<INT> Worker{-1};
    std::atomic<QWORD> Pos{0}, Single{0};
    std::atomic<uint32_t> Word{0};
};

BYTE* GRing = nullptr;
INT GBandCount = 0;
FBand* GBandList = nullptr;
FThread* GThreadList = nullptr;
FWaiter GEeWaiter;
// What the threads may read: the ring up to this position.
alignas(64) std::atomic<QWORD> GPublished{0};
// Moved on whenever a band may have become ready to draw (commands handed
// over, a band or a single done); threads with nothing to draw sleep on it.
alignas(64) std::atomic<uint32_t> GProgress{0};
std::atomic<INT> GProgressSleepers{0};
// Singles claimed and made, by number (made in their order).
alignas(64) std::atomic<QWORD> GSinglesClaimed{0};
alignas(64) std::atomic<QWORD> GSinglesDone{0};
// The queue's host-to-local transfer (its singles make it in order).
FGsTransfer GQueuedTransfer = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, false};

// The EE's own: where its next command goes, what it has handed over, the
// singles it numbered.
QWORD GWritePos = 0;
QWORD GHandedOver = 0;
QWORD GSingles = 0;
FGsWorkerStats GQueueStats;

QWORD NowNs()
{
    timespec T;
    clock_gettime(CLOCK_MONOTONIC, &T);
    return (QWORD)T.tv_sec * 1000000000u + (QWORD)T.tv_nsec;
}

// Spins until Done answers true or the spinning time is up: answers Done's
// last answer.
template <typename F> bool Spin(F&& Done)
{
    const QWORD Until = NowNs() + SPIN_NS;
    for (INT i = 1;; i++)
    {
        if (Done())
            return true;
        // Looked at every few pauses: the line polled is the one that
        // whoever moves on writes.
        for (INT p = 0; p < 8; p++)
            _mm_pause();
        if (!(i & 7) && NowNs() > Until)
            return Done();
    }
}

QWORD AllWorkers()
{
    return GBandCount >= 64 ? ~0ull : (1ull << GBandCount) - 1;
}

// Whether D is met; when not, the first condition that is not (Worker -1:
// the single).
bool Met(const FDeps& D, INT* Worker = nullptr)
{
    if (D.Single && GSinglesDone.load(std::memory_order_seq_cst) < D.Single)
    {
        if (Worker)
            *Worker = -1;
        return false;
    }
    for (QWORD M = D.Mask; M; M &= M - 1)
    {
        const INT w = __builtin_ctzll(M);
        if (GBandList[w].Pos.load(std::memory_order_seq_cst) < D.Pos[w])
        {
            if (Worker)
                *Worker = w;
            return false;
        }
    }
    return true;
}

// The EE waits for D: spins a while, then sleeps until a band that moves on
// (or a single made) finds D met. Answers the time it waited.
QWORD WaitFor(const FDeps& D)
{
    if (Met(D))
        return 0;
    const QWORD Start = NowNs();
    if (Spin([&] { return Met(D); }))
        return NowNs() - Start;
    FWaiter& W = GEeWaiter;
    INT Worker = -1;
    while (!Met(D, &Worker))
    {
        const uint32_t Word = W.Word.load(std::memory_order_seq_cst);
        W.Worker.store(Worker, std::memory_order_seq_cst);
        W.Pos.store(Worker < 0 ? 0 : D.Pos[Worker], std::memory_order_seq_cst);
        W.Single.store(Worker < 0 ? D.Single : 0, std::memory_order_seq_cst);
        W.Sleeping.store(true, std::memory_order_seq_cst);
        if (!Met(D))
            W.Word.wait(Word, std::memory_order_seq_cst);
        W.Sleeping.store(false, std::memory_order_seq_cst);
    }
    return NowNs() - Start;
}

// A band moved on (or a single was made): wakes the EE if that may have
// freed it.
void WakeEe()
{
    FWaiter& W = GEeWaiter;
    if (!W.Sleeping.load(std::memory_order_seq_cst))
        return;
    const INT Worker = W.Worker.load(std::memory_order_seq_cst);
    // (Whoever finds it so wakes it, once: the EE's waking takes a while,
    // and the bands moving on meanwhile would each wake it again.)
    if ((Worker < 0 ? GSinglesDone.load(std::memory_order_seq_cst) >= W.Single.load(std::memory_order_seq_cst)
                    : GBandList[Worker].Pos.load(std::memory_order_seq_cst) >= W.Pos.load(std::memory_order_seq_cst)) &&
        W.Sleeping.exchange(false, std::memory_order_seq_cst))
    {
        W.Word.fetch_add(1, std::memory_order_seq_cst);
        W.Word.notify_one();
    }
}

// A band may have become ready: threads looking for one see it.
void Progressed()
{
    GProgress.fetch_add(1, std::memory_order_seq_cst);
    if (GProgressSleepers.load(std::memory_order_seq_cst))
        GProgress.notify_all();
}

/*-----------------------------------------------------------------------------
	Bands.
-----------------------------------------------------------------------------*/

// The pixels along one axis (a vertex's X or Y, less the offset Of) a
// primitive may touch: its vertices' and one more either side (lines and
// points round to the nearest), inside the scissor's [ScLo, ScHi].
bool PrimitiveSpan(INT FGsVertex::*Axis, INT Of, INT ScLo, INT ScHi, INT Type, const FGsVertex* V, INT& Lo, INT& Hi)
{
    INT Min = V[0].*Axis, Max = V[0].*Axis;
    for (INT i = 1; i < GsVertexCount(Type); i++)
        Min = std::min(Min, V[i].*Axis), Max = std::max(Max, V[i].*Axis);
    Lo = std::max((INT)FloorDiv((SQWORD)Min - Of, 16) - 1, ScLo);
    Hi = std::min((INT)FloorDiv((SQWORD)Max - Of, 16) + 1, ScHi);
    return Lo <= Hi;
}

// The rows a primitive may touch.
bool PrimitiveRows(const FState& S, INT Type, const FGsVertex* V, INT& Lo, INT& Hi)
{
    return PrimitiveSpan(&FGsVertex::Y, S.OfY, S.ScY0, S.ScY1, Type, V, Lo, Hi);
}

// The pixels a primitive may draw: its box inside the scissor. A sprite's
// is the rectangle it draws, no more: with a margin, each of the tall
// narrow sprites a pass over a buffer is drawn in that ends at a stripe's
// edge would be drawn (into nothing) by the next band too, and wait for it.
bool PrimitiveBox(const FState& S, INT Type, const FGsVertex* V, INT& X0, INT& Y0, INT& X1, INT& Y1)
{
    if (Type == GS_PRIM_SPRITE)
    {
        const FSpriteRect R = SpriteRect(S, V);
        X0 = R.X0, X1 = R.X1, Y0 = R.Y0, Y1 = R.Y1;
        return X0 <= X1 && Y0 <= Y1;
    }
    return PrimitiveSpan(&FGsVertex::X, S.OfX, S.ScX0, S.ScX1, Type, V, X0, X1) &&
           PrimitiveRows(S, Type, V, Y0, Y1);
}

// The columns a primitive may touch (none when it touches no row).
bool PrimitiveColumns(const FState& S, INT Type, const FGsVertex* V, INT& Lo, INT& Hi)
{
    INT Y0, Y1;
    return PrimitiveBox(S, Type, V, Lo, Y0, Hi, Y1);
}

// The columns of a stripe of S's buffers: as many as still give every band
// a stripe of the buffer's width, from 128 (two pages of 32-bit pixels: a
// few bands) down to 16 (a narrow buffer, the small targets of a chain of
// passes). Each stripe a primitive crosses is drawn on its own, so wide
// ones cost less; narrow ones share the work out more evenly. Never fewer
// than 16: the back ends read and write sixteen columns at a time from a
// multiple of 16, writing back those they do not draw, so two bands must
// not share them. (Stripes of columns keep whole the tall narrow sprites
// that passes over the frame are drawn in.) Buffers of one geometry are
// striped alike; drawing into their memory as another geometry waits for
// what the first drew.
INT StripeColumns(const FState& S)
{
    const INT Width = (INT)S.Fbw * 64;
    INT Columns = 128;
    while (Columns > 16 && Width < GBandCount * Columns)
        Columns /= 2;
    return Columns;
}

// The bands whose stripes of Columns columns [Lo, Hi] cross: stripe i is
// band i's, modulo the bands.
QWORD BandWorkers(INT Columns, INT Lo, INT Hi)
{
    const INT Count = GBandCount, First = Lo / Columns, Last = Hi / Columns;
    if (Last - First + 1 >= Count)
        return AllWorkers();
    QWORD Mask = 0;
    for (INT Stripe = First; Stripe <= Last; Stripe++)
        Mask |= 1ull << (Stripe % Count);
    return Mask;
}

// A batch's bytes of bands' records (a word each, BATCH_MOST bits).
size_t BatchMasks()
{
    return Align16(sizeof(DWORD) * (size_t)GBandCount);
}

// Record Index of a batch whose bands' records are at Masks is drawn in
// the bands of Bands.
void MarkBands(BYTE* Masks, QWORD Bands, INT Index)
{
    for (; Bands; Bands &= Bands - 1)
    {
        BYTE* At = Masks + sizeof(DWORD) * (size_t)__builtin_ctzll(Bands);
        DWORD Mask;
        std::memcpy(&Mask, At, sizeof(Mask));
        Mask |= 1u << Index;
        std::memcpy(At, &Mask, sizeof(Mask));
    }
}

// Draws columns [Lo, Hi] of a primitive in band W's stripes: the scissor
// cut to each of them in turn.
void DrawBands(const FBand& W, FState& S, INT Columns, INT Type, const FGsVertex* V, DWORD Attr, INT Lo, INT Hi)
{
    const INT Count = GBandCount;
    if (Count == 1)
    {
        GsRasterDrawWith(S, Type, V, Attr);
        return;
    }
    const INT Left = S.ScX0, Right = S.ScX1;
    const INT First = Lo / Columns;
    for (INT Stripe = First + (W.Index - First % Count + Count) % Count; Stripe * Columns <= Hi; Stripe += Count)
    {
        S.ScX0 = std::max(Stripe * Columns, Left);
        S.ScX1 = std::min(Stripe * Columns + Columns - 1, Right);
        GsRasterDrawWith(S, Type, V, Attr);
    }
    S.ScX0 = Left;
    S.ScX1 = Right;
}

/*-----------------------------------------------------------------------------
	The drawing threads.
-----------------------------------------------------------------------------*/

// What a single makes.
void RunSingle(FBand& W, DWORD Kind, const BYTE* Body, size_t Size)
{
    switch (Kind)
    {
    case QUEUE_ALONE:
    {
        FQueueDraw D;
        std::memcpy(&D, Body, std::min(Size, sizeof(D)));
        GsRasterDrawWith(W.States[D.Ctx & 1], D.Type, D.V, D.Attr);
        break;
    }
    case QUEUE_TRANSFER:
    case QUEUE_COPY:
    {
        FQueueTransfer T;
        std::memcpy(&T, Body, sizeof(T));
        if (Kind == QUEUE_TRANSFER)
            GsStartTransfer(GQueuedTransfer, 0, T.Blt, T.Pos, T.Reg);
        else
            GsCopyLocal(T.Blt, T.Pos, T.Reg);
        break;
    }
    case QUEUE_IMAGE:
    {
        QWORD Bytes;
        std::memcpy(&Bytes, Body, sizeof(Bytes));
        GsTransferWrite(GQueuedTransfer, Body + 16, (size_t)Bytes);
        break;
    }
    default: break;
    }
}

// A band's position was stored: a fence between the store and the look at
// the EE, so that an EE that went to sleep on the old one is seen.
void BandMoved()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeEe();
}

// Commands a band passes between its looks at a sleeping EE.
constexpr INT WAKE_COMMANDS = 16;

// Draws band W's commands, from its position on, until it reaches what is
// handed over, or a command that waits for what is not done yet (left for
// later), or the queue's end. Answers whether it moved on. (Its caller
// looks at the EE once more on leaving it.)
bool RunBand(FBand& W)
{
    QWORD Pos = W.Pos.load(std::memory_order_relaxed);
    const QWORD From = Pos;
    const QWORD End = GPublished.load(std::memory_order_acquire);
    // The drawing's caches are the thread's own, keyed on its counts of
    // states and palettes: what it made for another band, or for this one
    // before another thread moved it on, is made again.
    SetClutVersion(W.ClutLoads);
    StateReplaced();
    // (A plain store a command: a locked one each time stalled the thread
    // and its line's readers.)
    INT Unseen = 0;
    auto Done = [&](QWORD To) {
        Pos = To;
        W.Pos.store(Pos, std::memory_order_release);
        if (++Unseen == WAKE_COMMANDS)
        {
            Unseen = 0;
            BandMoved();
        }
    };
    // Singles made in a row are made known once, as the band leaves them:
    // what waits for them mostly waits for the last (a picture uploaded in
    // hundreds of pieces), and each look the others take meanwhile slows
    // their maker.
    bool Unannounced = false;
    auto Announce = [&] {
        if (!Unannounced)
            return;
        Unannounced = false;
        WakeEe();
        Progressed();
    };
    while (Pos != End && !W.Stopped.load(std::memory_order_relaxed))
    {
        const BYTE* At = GRing + (Pos & (RING_BYTES - 1));
        FQueueHeader H;
        std::memcpy(&H, At, sizeof(H));
        const BYTE* Body = At + sizeof(H);
        FDeps D;
        if (H.Kind & QUEUE_DEPENDS)
            Body = GetDeps(Body, D);
        const DWORD Kind = H.Kind & ~(DWORD)QUEUE_DEPENDS;
        const size_t Size = H.Bytes - (size_t)(Body - At);
        if (IsSingle(Kind))
        {
            // The first band to come once it may be made makes it (the
            // singles before it made); the others go on, past the singles
            // that follow it too (its maker makes those as it comes to
            // them).
            if (GSinglesClaimed.load(std::memory_order_seq_cst) < H.Seq)
            {
                D.Single = std::max(D.Single, H.Seq - 1);
                if (!Met(D))
                    break;
                QWORD Claimed = H.Seq - 1;
                if (GSinglesClaimed.compare_exchange_strong(Claimed, H.Seq, std::memory_order_seq_cst))
                {
                    RunSingle(W, Kind, Body, Size);
                    GSinglesDone.store(H.Seq, std::memory_order_seq_cst);
                    Done(Pos + H.Bytes);
                    Unannounced = true;
                    continue;
                }
            }
            QWORD Next = Pos + H.Bytes;
            for (; Next < End; Next += H.Bytes)
            {
                std::memcpy(&H, GRing + (Next & (RING_BYTES - 1)), sizeof(H));
                if (!IsSingle(H.Kind))
                    break;
            }
            Done(Next);
            continue;
        }
        Announce();
        switch (Kind)
        {
        case QUEUE_STATE:
        {
            INT Ctx;
            std::memcpy(&Ctx, Body + offsetof(FQueueState, Ctx), sizeof(Ctx));
            FState& S = W.States[Ctx & 1];
            std::memcpy(&S, Body + offsetof(FQueueState, S), sizeof(S));
            S.Tex.Clut = W.Clut;
            StateReplaced();
            break;
        }
        case QUEUE_CLUT_SET:
        {
            QWORD Loads;
            std::memcpy(&Loads, Body + offsetof(FQueueClut, Loads), sizeof(Loads));
            std::memcpy(W.Clut, Body + offsetof(FQueueClut, Entries), sizeof(W.Clut));
            W.ClutLoads = Loads;
            SetClutVersion(Loads);
            break;
        }
        case QUEUE_CLUT_LOAD:
        {
            if (!Met(D))
                return Pos != From;
            FQueueClutLoad L;
            std::memcpy(&L, Body, sizeof(L));
            GsLoadClut(W.Clut, L.Tex0, L.TexClut);
            W.ClutLoads = L.Loads;
            SetClutVersion(L.Loads);
            break;
        }
        case QUEUE_DRAWS:
        {
            FQueueBatch B;
            std::memcpy(&B, Body, sizeof(B));
            // Primitives in none of the band's stripes only leave what the
            // batch waits for owed; the first it draws waits for all that
            // is owed.
            DWORD Mine;
            std::memcpy(&Mine, Body + sizeof(B) + sizeof(DWORD) * (size_t)W.Index, sizeof(Mine));
            if (!Mine)
            {
                W.Owed.Merge(D);
                break;
            }
            FState& S = W.States[B.Ctx & 1];
            const BYTE* Records = Body + sizeof(B) + BatchMasks();
            bool Settled = false;
            for (; Mine; Mine &= Mine - 1)
            {
                FQueueRecord R;
                std::memcpy(&R, Records + sizeof(R) * (size_t)__builtin_ctz(Mine), sizeof(R));
                if (!Settled)
                {
                    W.Owed.Merge(D);
                    if (!Met(W.Owed))
                        return Pos != From;
                    W.Owed = {};
                    Settled = true;
                }
                DrawBands(W, S, B.Columns, R.Type, R.V, R.Attr, R.Lo, R.Hi);
            }
            break;
        }
        case QUEUE_STOP: W.Stopped.store(true, std::memory_order_seq_cst); break;
        default: break;
        }
        Done(Pos + H.Bytes);
    }
    Announce();
    return Pos != From;
}

void ThreadMain(FThread* T)
{
    T->Stats.store(&Stats(), std::memory_order_release);
    INT Last = T->Index % GBandCount;
    for (;;)
    {
        const uint32_t Seen = GProgress.load(std::memory_order_seq_cst);
        const QWORD Published = GPublished.load(std::memory_order_acquire);
        bool Moved = false, Waiting = false, Running = false;
        auto Take = [&](INT b) {
            FBand& B = GBandList[b];
            if (B.Stopped.load(std::memory_order_seq_cst))
                return;
            Running = true;
            // (Taken only with commands to draw: taking writes its line.)
            if (B.Held.load(std::memory_order_relaxed) || B.Pos.load(std::memory_order_relaxed) == Published ||
                B.Held.exchange(true, std::memory_order_acquire))
                return;
            // (Stopped looked at again: it may have stopped before it was held.)
            bool Ran = false;
            if (!B.Stopped.load(std::memory_order_relaxed) && B.Pos.load(std::memory_order_relaxed) != Published)
            {
                Ran = RunBand(B);
                BandMoved();
                Waiting = Waiting || (!B.Stopped.load(std::memory_order_relaxed) &&
                                      B.Pos.load(std::memory_order_relaxed) != GPublished.load(std::memory_order_acquire));
            }
            B.Held.store(false, std::memory_order_release);
            // (Once let go: a thread that found it held looks again.)
            if (Ran)
            {
                Moved = true, Last = b;
                Progressed();
            }
        };
        // The thread's own bands first (their columns stay in its cache),
        // then, when none of them moves, the others in turn.
        for (INT b = T->Index % GBandCount; b < GBandCount; b += GGsWorkerCount)
            Take(b);
        if (!Moved)
            for (INT k = 0; k < GBandCount; k++)
                Take((Last + k) % GBandCount);
        if (Moved)
            continue;
        if (!Running)
            return;
        // Nothing to draw: wait until something moves.
        const QWORD Start = NowNs();
        if (!Spin([&] { return GProgress.load(std::memory_order_seq_cst) != Seen; }))
        {
            GProgressSleepers.fetch_add(1, std::memory_order_seq_cst);
            GProgress.wait(Seen, std::memory_order_seq_cst);
            GProgressSleepers.fetch_sub(1, std::memory_order_seq_cst);
        }
        (Waiting ? T->WaitNs : T->IdleNs) += NowNs() - Start;
    }
}

/*-----------------------------------------------------------------------------
	The EE's side of the queue.
-----------------------------------------------------------------------------*/

// Where the workers were last woken.
QWORD GWokenAt = 0;

void CloseBatch();

void HandOver(bool Wake)
{
    CloseBatch();
    if (GHandedOver != GWritePos)
    {
        GHandedOver = GWritePos;
        // (A plain store: the threads poll the line, and a locked write
        // would wait for it.)
        GPublished.store(GWritePos, std::memory_order_release);
    }
    if (GWokenAt == GWritePos || (!Wake && GWritePos - GWokenAt < WAKE_BYTES))
        return;
    GWokenAt = GWritePos;
    Progressed();
}

// The EE waits for D.
void EeWaitFor(const FDeps& D)
{
    if (Met(D))
        return;
    GQueueStats.EeWaits++;
    HandOver(true);
    GQueueStats.EeWaitNs += WaitFor(D);
}

// The least band position the EE last saw.
QWORD GLeastSeen = 0;
// What was queued when the program last synced at a vertical blank.
QWORD GBlankMark = 0;

// The EE waits until every worker is past Target.
void EeWaitForAll(QWORD Target)
{
    if (Target <= GLeastSeen)
        return;
    QWORD Least = ~0ull;
    for (INT i = 0; i < GBandCount; i++)
        Least = std::min(Least, GBandList[i].Pos.load(std::memory_order_seq_cst));
    GLeastSeen = Least;
    if (Target <= Least)
        return;
    FDeps D;
    D.Need(AllWorkers(), Target);
    EeWaitFor(D);
    GLeastSeen = Target;
}

// Room for a command of Bytes at the write position, in one piece.
BYTE* Reserve(DWORD Bytes)
{
    const QWORD Offset = GWritePos & (RING_BYTES - 1);
    if (Offset + Bytes > RING_BYTES)
    {
        // The ring's end is skipped.
        const DWORD Pad = (DWORD)(RING_BYTES - Offset);
        EeWaitForAll(GWritePos + Pad - RING_BYTES);
        const FQueueHeader H{QUEUE_PAD, Pad, 0};
        std::memcpy(GRing + Offset, &H, sizeof(H));
        GWritePos += Pad;
    }
    // A full ring waits for an eighth of it to be drawn, not for each
    // command's room in turn.
    if (GWritePos + Bytes > GLeastSeen + RING_BYTES)
        EeWaitForAll(std::min(GWritePos, GWritePos + Bytes + RING_BYTES / 8 - RING_BYTES));
    return GRing + (GWritePos & (RING_BYTES - 1));
}

// A batch being opened is not handed over yet.
bool GOpening = false;

void Commit(DWORD Bytes)
{
    GWritePos += Bytes;
    if (!GOpening && GWritePos - GHandedOver >= PUBLISH_BYTES)
        HandOver(false);
}

// A command of Kind with Size bytes of Body (and ExtraSize of Extra after
// it), after dependencies D; a single takes the next number. Answers where
// it went.
BYTE* Push(DWORD Kind, const FDeps& D, const void* Body, size_t Size, const void* Extra = nullptr,
           size_t ExtraSize = 0)
{
    CloseBatch();
    const bool Depends = D.Any() && !Met(D);
    const size_t DepsSize = Depends ? DepsBytes(D) : 0;
    const DWORD Bytes = Align16(sizeof(FQueueHeader) + DepsSize + Size + ExtraSize);
    BYTE* P = Reserve(Bytes);
    const FQueueHeader H{Kind | (Depends ? (DWORD)QUEUE_DEPENDS : 0u), Bytes, IsSingle(Kind) ? ++GSingles : 0};
    GQueueStats.Singles += IsSingle(Kind);
    std::memcpy(P, &H, sizeof(H));
    BYTE* Out = P + sizeof(H);
    if (Depends)
    {
        PutDeps(Out, D);
        Out += DepsSize;
        GQueueStats.Waiting++;
    }
    if (Size)
        std::memcpy(Out, Body, Size);
    if (ExtraSize)
        std::memcpy(Out + Size, Extra, ExtraSize);
    Commit(Bytes);
    return P;
}

/*-----------------------------------------------------------------------------
	What the queued drawing reads and writes, by pages.
-----------------------------------------------------------------------------*/

// A run of queued commands that write the same buffers, or read the same
// texture: the ring position after its last one and the workers that drew
// its primitives; or a single, by number.
struct FRun
{
    QWORD Id;
    FDeps Done;
};
constexpr QWORD RUN_SLOTS = 4096;
FRun GRuns[RUN_SLOTS];
QWORD GNextRun = 1;

// A written buffer's geometry: rows of one geometry are the same memory.
struct FBufferOf
{
    const FGsLayout* Layout;
    DWORD Base, Bw;
    bool operator==(const FBufferOf&) const = default;
};

// The buffers a context's primitives write.
struct FWritten
{
    FBufferOf Frame, Depth;
    bool DepthUsed;
    bool operator==(const FWritten&) const = default;
};

// Each page's last run writing it (as which buffer) and reading it as a
// texture.
struct FPageUse
{
    QWORD Writer;
    FBufferOf Buffer;
    QWORD Reader;
};
FPageUse GPageUses[GS_PAGE_COUNT];

// Where a context's drawing may read and write, for its state as last
// decoded: the frame and depth buffer inside the scissor, every texel of
// the texture's levels.
struct FFootprint
{
    FWritten Buffers;
    FGsPages FramePages, DepthPages, Writes;
    FGsPages Texture;
    // Those meet (the state could draw a primitive that must be drawn
    // alone), or the texture is large: each primitive's own pages are
    // looked at.
    bool ByPrimitive, TextureByPrimitive;
};

// A context as the queue has it: the state version it last handed the
// workers, its footprint, its open runs (0: none) and the pages they hold.
struct FQueueContext
{
    QWORD Version;
    bool Sent;
    FFootprint Foot;
    QWORD WriteRun, ReadRun;
    // The runs that took the whole footprint of a state version (a
    // primitive of it then joins them as they are).
    QWORD JoinedWrite, JoinedWriteVersion, JoinedRead, JoinedReadVersion;
    FWritten RunBuffers;
    FGsPages RunFrame, RunDepth, RunWrites, RunTexture;
};
FQueueContext GContexts[2];
// The run of the transfer the queue took last.
QWORD GTransferRun;

// What waiting for run Id's commands takes (nothing once it is gone).
const FDeps& RunDone(QWORD Id)
{
    static const FDeps None{};
    const FRun& R = GRuns[Id % RUN_SLOTS];
    return Id && R.Id == Id ? R.Done : None;
}

FRun* RunOf(QWORD Id)
{
    FRun& R = GRuns[Id % RUN_SLOTS];
    return Id && R.Id == Id ? &R : nullptr;
}

QWORD NewRun()
{
    const QWORD Id = GNextRun++;
    FRun& R = GRuns[Id % RUN_SLOTS];
    // Pages that still name the run this slot held must find it done, and
    // no primitive may join it any more.
    if (R.Id)
    {
        EeWaitFor(R.Done);
        for (FQueueContext& C : GContexts)
        {
            C.WriteRun = C.WriteRun == R.Id ? 0 : C.WriteRun;
            C.ReadRun = C.ReadRun == R.Id ? 0 : C.ReadRun;
        }
    }
    R.Id = Id;
    R.Done = {};
    return Id;
}

// The batch the EE is adding primitives to: where its command is, its
// context, its runs, and the workers its primitives' bands cross.
struct FOpenBatch
{
    BYTE* At;
    INT Ctx;
    QWORD WriteRun, ReadRun;
    QWORD Workers;
};
FOpenBatch GBatch;

// The batch's runs wait for its workers to pass it as it stands (it may
// still grow: nothing queued after it waits for them meanwhile, as that
// ends it).
void SettleBatch()
{
    if (!GBatch.At)
        return;
    for (QWORD Id : {GBatch.WriteRun, GBatch.ReadRun})
        if (FRun* R = RunOf(Id))
            R->Done.Need(GBatch.Workers, GWritePos);
}

// The batch is handed over as it stands.
void CloseBatch()
{
    SettleBatch();
    GBatch.At = nullptr;
}

template <typename F> void EachPage(const FGsPages& P, F&& Fn)
{
    for (INT i = 0; i < GS_PAGE_COUNT / 64; i++)
        for (QWORD B = P.Bits[i]; B; B &= B - 1)
            Fn((DWORD)(i * 64 + __builtin_ctzll(B)));
}

INT PageCount(const FGsPages& P)
{
    INT N = 0;
    for (QWORD B : P.Bits)
        N += __builtin_popcountll(B);
    return N;
}

// Pages in P that Held lacks.
FGsPages PagesNotIn(const FGsPages& P, const FGsPages& Held)
{
    FGsPages Out;
    for (INT i = 0; i < GS_PAGE_COUNT / 64; i++)
        Out.Bits[i] = P.Bits[i] & ~Held.Bits[i];
    return Out;
}

void MakeFootprint(const FState& S, FFootprint& F)
{
    F = {};
    const INT X0 = S.ScX0, X1 = S.ScX1, Y0 = S.ScY0, Y1 = S.ScY1;
    const bool DepthUsed = S.ZLayout && (S.Ztst != 1 || S.ZWrite);
    F.Buffers.Frame = {S.FLayout, S.Fbp, S.Fbw};
    if (DepthUsed)
        F.Buffers = {F.Buffers.Frame, {S.ZLayout, S.Zbp, S.Fbw}, true};
    if (X0 > X1 || Y0 > Y1)
        return;
    GsRectPages(F.FramePages, *S.FLayout, S.Fbp, S.Fbw, X0, Y0, X1, Y1);
    F.ByPrimitive = GsRectSharesMemory(*S.FLayout, S.Fbw, X0, Y0, X1, Y1);
    if (DepthUsed)
    {
        GsRectPages(F.DepthPages, *S.ZLayout, S.Zbp, S.Fbw, X0, Y0, X1, Y1);
        F.ByPrimitive = F.ByPrimitive || GsRectSharesMemory(*S.ZLayout, S.Fbw, X0, Y0, X1, Y1) ||
                        F.FramePages.Meets(F.DepthPages);
    }
    F.Writes = F.FramePages;
    F.Writes.Merge(F.DepthPages);
    if (S.Tex.Layout)
    {
        GsTexturePages(S.Tex, F.Texture);
        F.TextureByPrimitive = F.Texture.Meets(F.Writes) || PageCount(F.Texture) > 16;
    }
}

// Pages join a run: those still open that named them (which the next
// primitive would join without a look at the pages) end, so that what
// comes after them is looked at again.
void EndRunsMeeting(const FGsPages& Pages, QWORD Except)
{
    for (FQueueContext& C : GContexts)
    {
        if (C.WriteRun && C.WriteRun != Except && C.RunWrites.Meets(Pages))
            C.WriteRun = 0;
        if (C.ReadRun && C.ReadRun != Except && C.RunTexture.Meets(Pages))
            C.ReadRun = 0;
    }
}

// A primitive of context Ctx writes Frame and Depth of its buffers: its
// run takes the pages it had not yet. Answers what the primitive waits for.
FDeps JoinWriteRun(INT Ctx, const FGsPages& Frame, const FGsPages& Depth)
{
    FQueueContext& C = GContexts[Ctx];
    if (C.WriteRun && !(C.RunBuffers == C.Foot.Buffers))
        C.WriteRun = 0;
    if (!C.WriteRun)
    {
        C.WriteRun = NewRun();
        C.RunBuffers = C.Foot.Buffers;
        C.RunFrame = C.RunDepth = C.RunWrites = {};
    }
    const FGsPages NewFrame = PagesNotIn(Frame, C.RunFrame), NewDepth = PagesNotIn(Depth, C.RunDepth);
    FDeps Wait;
    if (!NewFrame.Any() && !NewDepth.Any())
        return Wait;
    const QWORD Run = C.WriteRun;
    // Whoever waits for the run waits for the writers it takes pages from
    // too (their workers may be others).
    FDeps Taken;
    auto Take = [&](const FGsPages& Pages, const FBufferOf& Buffer) {
        EachPage(Pages, [&](DWORD P) {
            FPageUse& U = GPageUses[P];
            // Another buffer's rows are other memory: written after it.
            if (U.Writer && !(U.Buffer == Buffer))
                Wait.Merge(RunDone(U.Writer));
            Wait.Merge(RunDone(U.Reader));
            if (U.Writer != Run)
                Taken.Merge(RunDone(U.Writer));
            U.Writer = Run;
            U.Buffer = Buffer;
        });
    };
    Take(NewFrame, C.RunBuffers.Frame);
    Take(NewDepth, C.RunBuffers.Depth);
    GRuns[Run % RUN_SLOTS].Done.Merge(Taken);
    C.RunFrame.Merge(NewFrame);
    C.RunDepth.Merge(NewDepth);
    C.RunWrites.Merge(NewFrame);
    C.RunWrites.Merge(NewDepth);
    FGsPages Pages = NewFrame;
    Pages.Merge(NewDepth);
    EndRunsMeeting(Pages, Run);
    return Wait;
}

// A primitive of context Ctx reads Texture's pages.
FDeps JoinReadRun(INT Ctx, const FGsPages& Texture)
{
    FQueueContext& C = GContexts[Ctx];
    if (!C.ReadRun)
    {
        C.ReadRun = NewRun();
        C.RunTexture = {};
    }
    const FGsPages New = PagesNotIn(Texture, C.RunTexture);
    FDeps Wait;
    if (!New.Any())
        return Wait;
    const QWORD Run = C.ReadRun;
    FDeps Taken;
    EachPage(New, [&](DWORD P) {
        FPageUse& U = GPageUses[P];
        Wait.Merge(RunDone(U.Writer));
        if (U.Reader != Run)
            Taken.Merge(RunDone(U.Reader));
        U.Reader = Run;
    });
    GRuns[Run % RUN_SLOTS].Done.Merge(Taken);
    C.RunTexture.Merge(New);
    EndRunsMeeting(New, Run);
    return Wait;
}

FDeps PagesWait(const FGsPages* Reads, const FGsPages* Writes)
{
    FDeps Wait;
    if (Reads)
        EachPage(*Reads, [&](DWORD P) { Wait.Merge(RunDone(GPageUses[P].Writer)); });
    if (Writes)
        EachPage(*Writes, [&](DWORD P) {
            Wait.Merge(RunDone(GPageUses[P].Writer));
            Wait.Merge(RunDone(GPageUses[P].Reader));
        });
    return Wait;
}

// A single reads and writes Pages: whatever reads or writes them next waits
// until it is made. Answers its run and what it waits for.
QWORD SingleRun(const FGsPages& Pages, FDeps& Wait)
{
    Wait = PagesWait(&Pages, &Pages);
    const QWORD Run = NewRun();
    GRuns[Run % RUN_SLOTS].Done.Single = GSingles + 1;
    EachPage(Pages, [&](DWORD P) {
        FPageUse& U = GPageUses[P];
        U.Writer = U.Reader = Run;
        U.Buffer = {};
    });
    EndRunsMeeting(Pages, Run);
    return Run;
}

void ForgetPages()
{
    std::memset(GPageUses, 0, sizeof(GPageUses));
    for (FRun& R : GRuns)
        R.Id = 0, R.Done = {};
    GNextRun = 1;
    for (FQueueContext& C : GContexts)
        C = {};
    GTransferRun = 0;
}

void PushState(INT Ctx, const FState& S)
{
    FQueueState C;
    std::memset(&C, 0, sizeof(C));
    C.Ctx = Ctx;
    C.S = S;
    Push(QUEUE_STATE, {}, &C, sizeof(C));
}

void StopWorkers()
{
    if (!GGsWorkerCount)
        return;
    CloseBatch();
    // The workers' counts and CLUT buffer become the EE's (they end with
    // their threads).
    EeWaitForAll(GWritePos);
    GsWorkersFoldStats(Stats());
    GsSetClutBuffer(GBandList[0].Clut);
    Push(QUEUE_STOP, {}, nullptr, 0);
    HandOver(true);
    for (INT i = 0; i < GGsWorkerCount; i++)
    {
        GThreadList[i].Thread.join();
        GQueueStats.WorkerWaitNs += GThreadList[i].WaitNs;
        GQueueStats.WorkerIdleNs += GThreadList[i].IdleNs;
    }
    delete[] GThreadList;
    delete[] GBandList;
    GThreadList = nullptr;
    GBandList = nullptr;
    GGsWorkerCount = GBandCount = 0;
}

} // namespace

/*-----------------------------------------------------------------------------
	Workers.
-----------------------------------------------------------------------------*/

void GsWorkersStart(INT Count)
{
    Count = Count < 0 ? 0 : Count > GS_WORKERS_MAX ? GS_WORKERS_MAX : Count;
    StopWorkers();
    ForgetPages();
    GWritePos = GHandedOver = GSingles = GLeastSeen = GWokenAt = GBlankMark = 0;
    GBatch = {};
    GPublished.store(0, std::memory_order_seq_cst);
    GSinglesClaimed.store(0, std::memory_order_seq_cst);
    GSinglesDone.store(0, std::memory_order_seq_cst);
    if (!Count)
        return;
    if (!GRing)
    {
        GRing = static_cast<BYTE*>(std::aligned_alloc(64, RING_BYTES));
        // Its pages made now, at start-up: else the first frames of play
        // wait for them as the EE first writes them (8 MB of page faults,
        // a blank or two missed in a window).
        std::memset(GRing, 0, RING_BYTES);
    }
    // One thread draws the whole frame; more share it by bands, more bands
    // than threads so that a thread done with its share takes up another's:
    // twice as many for a few threads (wider stripes, each drawn at less
    // cost), GS_BANDS at least for more (measured the faster).
    GBandCount = Count == 1 ? 1
                 : Count < 4 ? 2 * Count
                             : std::min<INT>(GS_WORKERS_MAX, std::max<INT>(Count, GS_BANDS));
    GBandList = new FBand[(size_t)GBandCount];
    for (INT i = 0; i < GBandCount; i++)
        GBandList[i].Index = i;
    GThreadList = new FThread[(size_t)Count];
    GGsWorkerCount = Count;
    for (INT i = 0; i < Count; i++)
    {
        GThreadList[i].Index = i;
        GThreadList[i].Thread = std::thread(ThreadMain, &GThreadList[i]);
    }
    GsWorkersSetClut(GsClutBuffer(), GsClutLoads());
    // The queue's workers end with the process, once what was queued is
    // drawn.
    static bool Registered = false;
    if (!Registered)
    {
        Registered = true;
        std::atexit([] { StopWorkers(); });
    }
}

INT GsWorkersCount()
{
    return GGsWorkerCount;
}

namespace
{
// Adds a primitive of context Ctx, joining runs WriteRun and ReadRun and
// drawn where At places it in stripes of Columns, to the batch open for
// them, or opens one that waits for D.
void AddToBatch(INT Ctx, QWORD WriteRun, QWORD ReadRun, INT Type, const FGsVertex* V, DWORD Attr, INT Columns,
                const FPlace& At, const FDeps& D)
{
    const QWORD Workers = At.Bands;
    FQueueRecord R;
    R.Lo = At.Lo;
    R.Hi = At.Hi;
    R.Type = Type;
    R.Attr = Attr;
    std::memcpy(R.V, V, sizeof(FGsVertex) * (size_t)GsVertexCount(Type));
    const QWORD Offset = GWritePos & (RING_BYTES - 1);
    // Added where it follows the batch's command in the ring (not past the
    // ring's end, back at its start) and room needs no wait; a batch
    // waiting for something holds that one primitive.
    if (GBatch.At && GBatch.Ctx == Ctx && GBatch.WriteRun == WriteRun && GBatch.ReadRun == ReadRun &&
        (!D.Any() || Met(D)) && Offset + sizeof(R) <= RING_BYTES && GWritePos + sizeof(R) <= GLeastSeen + RING_BYTES)
    {
        FQueueHeader H;
        std::memcpy(&H, GBatch.At, sizeof(H));
        if (!(H.Kind & QUEUE_DEPENDS) && GBatch.At + H.Bytes == GRing + Offset)
        {
            BYTE* Batch = GBatch.At + sizeof(H);
            FQueueBatch B;
            std::memcpy(&B, Batch, sizeof(B));
            std::memcpy(GRing + Offset, &R, sizeof(R));
            GWritePos += sizeof(R);
            H.Bytes += (DWORD)sizeof(R);
            MarkBands(Batch + sizeof(B), Workers, B.Count);
            B.Count++;
            std::memcpy(GBatch.At, &H, sizeof(H));
            std::memcpy(Batch, &B, sizeof(B));
            GBatch.Workers |= Workers;
            if (B.Count == BATCH_MOST || GWritePos - GHandedOver >= PUBLISH_BYTES)
                HandOver(false);
            return;
        }
    }
    CloseBatch();
    BYTE Head[sizeof(FQueueBatch) + sizeof(DWORD) * GS_WORKERS_MAX] = {};
    const FQueueBatch B{Ctx, 1, Columns, 0};
    std::memcpy(Head, &B, sizeof(B));
    MarkBands(Head + sizeof(B), Workers, 0);
    // (Handed over once it closes.)
    GOpening = true;
    BYTE* Command = Push(QUEUE_DRAWS, D, Head, sizeof(B) + BatchMasks(), &R, sizeof(R));
    GOpening = false;
    GBatch = {Command, Ctx, WriteRun, ReadRun, Workers};
    GQueueStats.Queued++;
}
} // namespace

void GsWorkersDraw(INT Ctx, const FState& S, INT Type, const FGsVertex* V, DWORD Attr)
{
    FQueueContext& C = GContexts[Ctx];
    const QWORD Version = StateVersion(Ctx);
    if (C.Version != Version)
    {
        CloseBatch();
        FFootprint Foot;
        MakeFootprint(S, Foot);
        // Another texture starts another run of its readers.
        if (!(Foot.Texture == C.Foot.Texture))
            C.ReadRun = 0;
        C.Foot = Foot;
        C.Version = Version;
        C.Sent = false;
    }
    if (!C.Sent)
    {
        PushState(Ctx, S);
        C.Sent = true;
    }
    const bool Textured = (Attr & ATTR_TEXTURE) && S.Tex.Layout;
    const INT Columns = StripeColumns(S);
    FPlace At{0, 0, -1};
    if (PrimitiveColumns(S, Type, V, At.Lo, At.Hi))
        At.Bands = BandWorkers(Columns, At.Lo, At.Hi);
    const bool ByPrimitive = C.Foot.ByPrimitive || (Textured && C.Foot.TextureByPrimitive);
    // The context's open runs hold its footprint: the primitive joins them.
    if (!ByPrimitive && C.WriteRun && C.WriteRun == C.JoinedWrite && C.JoinedWriteVersion == Version &&
        (!Textured || (C.ReadRun && C.ReadRun == C.JoinedRead && C.JoinedReadVersion == Version)))
    {
        AddToBatch(Ctx, C.WriteRun, Textured ? C.ReadRun : 0, Type, V, Attr, Columns, At, {});
        return;
    }
    // (The primitive may still join the batch when it joins its runs and
    // waits for nothing.)
    SettleBatch();
    const FGsPages *Frame = &C.Foot.FramePages, *Depth = &C.Foot.DepthPages, *Texture = &C.Foot.Texture;
    FGsPages OwnFrame, OwnDepth, OwnTexture;
    if (ByPrimitive)
    {
        // The primitive's own pixels and texels.
        INT X0, Y0, X1, Y1;
        bool Alone = false;
        if (PrimitiveBox(S, Type, V, X0, Y0, X1, Y1))
        {
            GsRectPages(OwnFrame, *S.FLayout, S.Fbp, S.Fbw, X0, Y0, X1, Y1);
            Alone = GsRectSharesMemory(*S.FLayout, S.Fbw, X0, Y0, X1, Y1);
            if (C.Foot.Buffers.DepthUsed)
            {
                GsRectPages(OwnDepth, *S.ZLayout, S.Zbp, S.Fbw, X0, Y0, X1, Y1);
                Alone = Alone || GsRectSharesMemory(*S.ZLayout, S.Fbw, X0, Y0, X1, Y1) || OwnFrame.Meets(OwnDepth);
            }
            if (Textured)
            {
                GsPrimitiveTexels(S, Type, V, Attr, OwnTexture);
                Alone = Alone || OwnTexture.Meets(OwnFrame) || OwnTexture.Meets(OwnDepth);
            }
        }
        if (Alone)
        {
            // Drawn by one worker alone, once the queue's use of its pages
            // is done.
            FGsPages Pages = OwnFrame;
            Pages.Merge(OwnDepth);
            Pages.Merge(OwnTexture);
            FDeps Wait;
            SingleRun(Pages, Wait);
            const INT Args[4] = {Type, (INT)Attr, Ctx, GsVertexCount(Type)};
            static_assert(offsetof(FQueueDraw, V) == sizeof(Args));
            Push(QUEUE_ALONE, Wait, Args, sizeof(Args), V, sizeof(FGsVertex) * (size_t)GsVertexCount(Type));
            GQueueStats.Alone++;
            return;
        }
        Frame = &OwnFrame, Depth = &OwnDepth, Texture = &OwnTexture;
    }
    // (Joining one run may end the other: the primitive is theirs all the
    // same.)
    FDeps Wait = JoinWriteRun(Ctx, *Frame, *Depth);
    const QWORD WriteRun = C.WriteRun;
    if (Textured)
        Wait.Merge(JoinReadRun(Ctx, *Texture));
    const QWORD ReadRun = Textured ? C.ReadRun : 0;
    if (!ByPrimitive)
    {
        if (C.WriteRun == WriteRun)
            C.JoinedWrite = WriteRun, C.JoinedWriteVersion = Version;
        if (Textured)
            C.JoinedRead = ReadRun, C.JoinedReadVersion = Version;
    }
    AddToBatch(Ctx, WriteRun, ReadRun, Type, V, Attr, Columns, At, Wait);
}

bool GsWorkersQueueTransfer(const FGsPages& Pages, QWORD Blt, QWORD Pos, QWORD Reg)
{
    CloseBatch();
    if (Met(PagesWait(&Pages, &Pages)))
        return false;
    FDeps Wait;
    GTransferRun = SingleRun(Pages, Wait);
    const FQueueTransfer T{Blt, Pos, Reg};
    Push(QUEUE_TRANSFER, Wait, &T, sizeof(T));
    return true;
}

void GsWorkersQueueImage(const BYTE* Data, size_t Bytes)
{
    while (Bytes)
    {
        // Each piece is a single of the transfer's run.
        if (FRun* R = RunOf(GTransferRun))
            R->Done.Single = GSingles + 1;
        const QWORD Piece = std::min(Bytes, IMAGE_PIECE);
        const QWORD Head[2] = {Piece, 0};
        Push(QUEUE_IMAGE, {}, Head, sizeof(Head), Data, (size_t)Piece);
        Data += Piece, Bytes -= (size_t)Piece;
    }
}

void GsWorkersQueueCopy(QWORD Blt, QWORD Pos, QWORD Reg)
{
    CloseBatch();
    using GsBits::Field;
    FGsPages Pages;
    const INT Spsm = (INT)Field(Blt, 24, 6), Dpsm = (INT)Field(Blt, 56, 6);
    const INT Sx = (INT)Field(Pos, 0, 11), Sy = (INT)Field(Pos, 16, 11), Dx = (INT)Field(Pos, 32, 11),
              Dy = (INT)Field(Pos, 48, 11), W = (INT)Field(Reg, 0, 12), H = (INT)Field(Reg, 32, 12);
    if (GsIsKnownFormat(Spsm))
        GsRectPages(Pages, *GsLayoutOf(Spsm), (DWORD)Field(Blt, 0, 14), (DWORD)Field(Blt, 16, 6), Sx, Sy, Sx + W - 1,
                    Sy + H - 1);
    if (GsIsKnownFormat(Dpsm))
        GsRectPages(Pages, *GsLayoutOf(Dpsm), (DWORD)Field(Blt, 32, 14), (DWORD)Field(Blt, 48, 6), Dx, Dy, Dx + W - 1,
                    Dy + H - 1);
    FDeps Wait;
    SingleRun(Pages, Wait);
    const FQueueTransfer T{Blt, Pos, Reg};
    Push(QUEUE_COPY, Wait, &T, sizeof(T));
}

void GsWorkersLoadClut(QWORD Tex0, QWORD TexClut, QWORD Loads)
{
    CloseBatch();
    INT Psm, X0, Y0, X1, Y1;
    DWORD Base, Bw;
    GsClutPicture(Tex0, TexClut, Psm, Base, Bw, X0, Y0, X1, Y1);
    FGsPages Pages;
    GsRectPages(Pages, *GsLayoutOf(Psm), Base, Bw, X0, Y0, X1, Y1);
    // Every worker reads the palette once the queue wrote it; whatever
    // writes it next waits for them all.
    const FDeps Wait = PagesWait(&Pages, nullptr);
    const QWORD Run = NewRun();
    EachPage(Pages, [&](DWORD P) { GPageUses[P].Reader = Run; });
    EndRunsMeeting(Pages, Run);
    const FQueueClutLoad L{Tex0, TexClut, Loads};
    Push(QUEUE_CLUT_LOAD, Wait, &L, sizeof(L));
    GRuns[Run % RUN_SLOTS].Done.Need(AllWorkers(), GWritePos);
}

void GsWorkersSetClut(const DWORD* Entries, QWORD Loads)
{
    Push(QUEUE_CLUT_SET, {}, &Loads, sizeof(Loads), Entries, sizeof(FQueueClut::Entries));
}

const DWORD* GsWorkersClut()
{
    GsWorkersDrain();
    return GBandList[0].Clut;
}

void GsWorkersWaitPages(const FGsPages* Reads, const FGsPages* Writes)
{
    if (!GGsWorkerCount)
        return;
    CloseBatch();
    EeWaitFor(PagesWait(Reads, Writes));
}

void GsWorkersWaitRect(bool Write, INT Psm, DWORD Base, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1)
{
    if (!GGsWorkerCount || !GsIsKnownFormat(Psm))
        return;
    FGsPages Pages;
    GsRectPages(Pages, *GsLayoutOf(Psm), Base, Bw, X0, Y0, X1, Y1);
    GsWorkersWaitPages(Write ? nullptr : &Pages, Write ? &Pages : nullptr);
}

void GsWorkersDrain()
{
    if (!GGsWorkerCount)
        return;
    CloseBatch();
    EeWaitForAll(GWritePos);
}

void GsWorkersSync(bool Blank)
{
    if (!GGsWorkerCount)
        return;
    CloseBatch();
    HandOver(true);
    EeWaitForAll(GBlankMark);
    if (Blank)
        GBlankMark = GWritePos;
}

QWORD GsWorkersQueued()
{
    return GWritePos;
}

void GsWorkersPublish(bool Wake)
{
    if (GGsWorkerCount)
        HandOver(Wake);
}

void GsWorkersFoldStats(FGsRasterStats& Into)
{
    for (INT i = 0; i < GGsWorkerCount; i++)
    {
        FGsRasterStats* From = GThreadList[i].Stats.load(std::memory_order_acquire);
        if (!From)
            continue;
        for (INT t = 0; t < 8; t++)
            Into.Primitives[t] += From->Primitives[t];
        Into.Undrawn += From->Undrawn;
        Into.Pixels += From->Pixels;
        for (INT p = 0; p < GS_PATH_COUNT; p++)
            Into.Paths[p] += From->Paths[p];
        *From = {};
    }
}

FGsWorkerStats& GsWorkerStats()
{
    return GQueueStats;
}
