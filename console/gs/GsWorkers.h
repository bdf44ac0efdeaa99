// Drawing beside the EE. With workers on, the primitives the vertex queue
// kicks go into a queue with the drawing state they need, and worker
// threads draw them while the EE goes on. The frame's columns are dealt out
// in stripes (of 16 to 128 columns: as wide as still gives each band one)
// to bands (twice as many as threads for a few, else GS_BANDS at least),
// stripe i to band i modulo their number: a band draws every queued
// primitive in order, clipped to its own stripes (through the scissor), so
// each pixel is drawn by one band in the order the EE kicked its
// primitives, and local memory ends up as drawing inline leaves it,
// whatever the number of threads. A thread takes up a band with commands
// to draw and draws them until one waits for another band, then takes up
// another: its own bands (every thread-count-th) first, whose columns its
// cache holds, and another's only when none of its own can move on, so that
// a thread done with its share, or held up, leaves the rest to the others.
// One thread draws the whole frame as one band.
//
// What columns do not order, pages of local memory (8 KB) do. For each page
// the EE keeps the last queued drawing that reads it as a texture and the
// last that writes it, with the written buffer's geometry (writes of one
// buffer by stripes need no order among themselves):
// - a primitive whose texture, frame or depth buffer meet memory that
//   another of its own buffers writes (an effect textured from its own
//   frame, a depth buffer over its frame, a buffer too narrow for its
//   scissor, whose rows then share pages) is drawn by one band alone once
//   the queue is past the drawing of those pages;
// - a queued primitive that reads as a texture what queued drawing writes,
//   writes what queued drawing reads as a texture, or writes memory that
//   queued drawing writes as another buffer, is drawn by no band before
//   every band is past that drawing;
// - the EE's own reads and writes of local memory outside drawing (image
//   transfers both ways, local-to-local copies, CLUT loads, a drawing
//   environment's clear, the displayed picture) first wait until the queue
//   is past the drawing of the pages they touch; the host's inspection
//   waits for the whole queue, and the syncs the program calls for what was
//   queued before its last sync at a vertical blank.
// The EE runs ahead otherwise, a frame at most, until the queue is full.
// The threads touch nothing but local memory and the bands' own copies of
// the drawing state and the CLUT buffer, which the queue carries to them.
#pragma once

#include "console/gs/GsDrawState.h"

enum
{
    GS_PAGE_BYTES = GS_PAGE_BLOCKS * GS_BLOCK_BYTES,
    GS_PAGE_COUNT = GS_MEMORY_SIZE / GS_PAGE_BYTES,
    GS_WORKERS_MAX = 64,
    // The bands the frame is dealt out to when two threads or more draw it
    // (more when there are more threads).
    GS_BANDS = 16,
};

// A set of pages of local memory.
struct FGsPages
{
    QWORD Bits[GS_PAGE_COUNT / 64] = {};

    void Add(DWORD Page) { Bits[(Page / 64) % (GS_PAGE_COUNT / 64)] |= 1ull << (Page % 64); }
    bool Any() const
    {
        QWORD Or = 0;
        for (QWORD B : Bits)
            Or |= B;
        return Or != 0;
    }
    bool Meets(const FGsPages& O) const
    {
        QWORD Or = 0;
        for (INT i = 0; i < GS_PAGE_COUNT / 64; i++)
            Or |= Bits[i] & O.Bits[i];
        return Or != 0;
    }
    void Merge(const FGsPages& O)
    {
        for (INT i = 0; i < GS_PAGE_COUNT / 64; i++)
            Bits[i] |= O.Bits[i];
    }
    bool operator==(const FGsPages&) const = default;
};

// Adds the pages of pixels [X0, X1] x [Y0, Y1] of the buffer of layout L at
// base block Base, Bw 64-pixel units wide (coordinates wrap at 2048).
void GsRectPages(FGsPages& P, const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1);
// Whether two pixels of that rectangle (of a buffer starting on a page)
// share memory.
bool GsRectSharesMemory(const FGsLayout& L, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1);
// Adds the pages of every texel of texture T's levels.
void GsTexturePages(const GsDraw::FTexture& T, FGsPages& Out);
// Adds the pages of a primitive's texels: its vertices' texture coordinates
// bound them (UV and S / Q interpolate between them, ST over a positive Q
// too), at every level it may read, nearest or linear.
void GsPrimitiveTexels(const GsDraw::FState& S, INT Type, const FGsVertex* V, DWORD Attr, FGsPages& Out);
// The vertices a primitive of Type (GS_PRIM_*: strips and fans as
// triangles) takes.
inline INT GsVertexCount(INT Type)
{
    return Type == GS_PRIM_POINT ? 1 : Type == GS_PRIM_LINE || Type == GS_PRIM_SPRITE ? 2 : 3;
}

// Stops the workers (once the queue is drawn) and starts Count (0: drawing
// inline, at most GS_WORKERS_MAX).
void GsWorkersStart(INT Count);
INT GsWorkersCount();
extern INT GGsWorkerCount;
inline bool GsWorkersOn()
{
    return GGsWorkerCount > 0;
}

// The EE's side. Queues primitive V of Type (its state S of context Ctx,
// decoded by the EE), or draws it at once when its buffers meet.
void GsWorkersDraw(INT Ctx, const GsDraw::FState& S, INT Type, const FGsVertex* V, DWORD Attr);
// What the EE would do to local memory outside drawing, that the queue
// takes in order instead. A host-to-local transfer whose pages (Pages)
// queued drawing still reads or writes: answers whether the queue took it
// (then its data follows with GsWorkersQueueImage); a local-to-local copy;
// a CLUT load (Loads: the loads so far, its own counted); the CLUT buffer's
// entries set.
bool GsWorkersQueueTransfer(const FGsPages& Pages, QWORD Blt, QWORD Pos, QWORD Reg);
void GsWorkersQueueImage(const BYTE* Data, size_t Bytes);
void GsWorkersQueueCopy(QWORD Blt, QWORD Pos, QWORD Reg);
void GsWorkersLoadClut(QWORD Tex0, QWORD TexClut, QWORD Loads);
void GsWorkersSetClut(const DWORD* Entries, QWORD Loads);
// The CLUT buffer the queue's loads made (with the queue drawn).
const DWORD* GsWorkersClut();
// Waits until no queued drawing writes the pages of Reads (may be null) and
// none reads or writes those of Writes.
void GsWorkersWaitPages(const FGsPages* Reads, const FGsPages* Writes);
// The same for a rectangle of a buffer (as GsRectPages) that the EE reads,
// or writes.
void GsWorkersWaitRect(bool Write, INT Psm, DWORD Base, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1);
// Waits until the queue is drawn.
void GsWorkersDrain();
// A sync the program calls (at a vertical blank when Blank): waits until
// what was queued before the last sync at a blank is drawn. The EE may so
// run a frame ahead of the drawing; whatever it reads or writes of local
// memory waits for the drawing of its own pages.
void GsWorkersSync(bool Blank);
// The queue's write position: what was queued moves it on (a wait made at
// one position holds until it moves).
QWORD GsWorkersQueued();
// Hands the workers what was queued so far (queuing hands it over in
// batches), waking those asleep when Wake.
void GsWorkersPublish(bool Wake);
// Adds the workers' counts of drawing to Into and zeroes them (with the
// queue drawn).
void GsWorkersFoldStats(FGsRasterStats& Into);

// How the queue has gone, for the host's control.
struct FGsWorkerStats
{
    QWORD Queued;     // batches of primitives the bands drew, each its stripes
    QWORD Alone;      // primitives one band drew alone (their buffers meet)
    QWORD Singles;    // commands one band made alone (those, transfers, copies)
    QWORD Waiting;    // commands queued with what they wait for
    QWORD EeWaits;    // the EE's waits for the queue (pages, syncs, room)
    QWORD EeWaitNs;   // and their time
    QWORD WorkerWaitNs; // the threads' time with bands to draw that all waited, all told
    QWORD WorkerIdleNs; // and with nothing handed over
};
// (The workers' times are added as they stop.)
FGsWorkerStats& GsWorkerStats();
