// The BSP model: the leaves that pawn-sized boxes reach in builder rooms of
// 100 and 1,000 solid boxes, against a loop over every leaf's cell box (the
// same leaves, checked equal first); loading a 1,000-box model with every
// check, against the record serialisers alone reading the same bytes; and
// the collision checks in the same rooms (zero-extent line, swept box of
// extent (20, 20, 40), resting box, on moves of 10 to 500 units) against
// brute-force loops over the room's boxes (slab test; slab test on boxes
// grown by the extent; overlap test), hit or miss checked equal first on
// moves kept 0.2 units off the faces; and the fast line walk against the
// zero-extent line check. Counters give the time per query, the model's node
// count and the heap allocations per query after the first calls (none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "tests/fixtures/RecordArchive.h"
#include "physics/XnTrace.h"
#include "tools/BspBuilder.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT QueryCount = 1000;

struct FMove
{
    FVector Start, End;
};

struct FRoom
{
    FBspBuilder Builder;
    UModel* Model = nullptr;
    std::vector<FBox> Queries;
    // Moves for each collision check: zero extent, swept box, resting box.
    std::vector<FMove> Moves[3];
};

const FVector SweepExtent(20, 20, 40);
const FVector CheckExtents[3] = {FVector(0, 0, 0), SweepExtent, SweepExtent};

void StartObjects()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
}

// Entry time of a segment into a box by slabs, 0 when it starts inside; -1
// when it misses.
FLOAT SlabTime(const FBox& Box, const FVector& Start, const FVector& End)
{
    FLOAT T0 = 0.0f, T1 = 1.0f;
    for (INT A = 0; A < 3; A++)
    {
        const FLOAT D = End[A] - Start[A];
        if (D == 0.0f)
        {
            if (Start[A] <= Box.Min[A] || Start[A] >= Box.Max[A])
                return -1.0f;
            continue;
        }
        FLOAT Ta = (Box.Min[A] - Start[A]) / D, Tb = (Box.Max[A] - Start[A]) / D;
        if (Ta > Tb)
            std::swap(Ta, Tb);
        T0 = std::max(T0, Ta);
        T1 = std::min(T1, Tb);
    }
    return T0 < T1 ? T0 : -1.0f;
}

// The brute-force answers: 0 on a hit, as the checks answer. Margin grows
// (or shrinks) every box; with bPastEnd a sweep also counts contacts up to
// its back-off past the end, as the model's check may.
UBOOL BruteLine(const FBspBuilder& B, const FMove& Move, FLOAT Margin = 0.0f)
{
    for (const FBuilderBox& Solid : B.Solids)
        if (SlabTime(FBox(Solid.Box.Min - FVector(Margin, Margin, Margin), Solid.Box.Max + FVector(Margin, Margin, Margin)),
                     Move.Start, Move.End) >= 0.0f)
            return 0;
    return 1;
}
UBOOL BruteSweep(const FBspBuilder& B, const FMove& Move, FLOAT Margin = 0.0f, UBOOL bPastEnd = 0)
{
    const FLOAT Length = (Move.End - Move.Start).Size();
    const FLOAT BackOff = bPastEnd ? std::min(std::max(0.1f, Length * 0.1f), 4.0f) : 0.0f;
    const FVector Far = Move.End + (Move.End - Move.Start) * (BackOff / Length);
    const FVector Grow = SweepExtent + FVector(Margin, Margin, Margin);
    for (const FBuilderBox& Solid : B.Solids)
        if (SlabTime(FBox(Solid.Box.Min - Grow, Solid.Box.Max + Grow), Move.Start, Far) >= 0.0f)
            return 0;
    return 1;
}
UBOOL BruteOverlap(const FBspBuilder& B, const FVector& Point, FLOAT Margin = 0.0f)
{
    const FVector Grow = SweepExtent + FVector(Margin, Margin, Margin);
    for (const FBuilderBox& Solid : B.Solids)
    {
        const FBox Box(Solid.Box.Min - Grow, Solid.Box.Max + Grow);
        if (Point.X > Box.Min.X && Point.X < Box.Max.X && Point.Y > Box.Min.Y && Point.Y < Box.Max.Y &&
            Point.Z > Box.Min.Z && Point.Z < Box.Max.Z)
            return 0;
    }
    return 1;
}
UBOOL Brute(const FBspBuilder& B, INT Kind, const FMove& Move, FLOAT Margin = 0.0f)
{
    return Kind == 0 ? BruteLine(B, Move, Margin) : Kind == 1 ? BruteSweep(B, Move, Margin) : BruteOverlap(B, Move.Start, Margin);
}
// Whether the answer stays the same with every face 0.2 units either way
// (and, for a sweep, the start clear of solid and no contact just past the
// end, which counts only when the walk reaches its leaf).
UBOOL Decided(const FRoom& R, INT Kind, const FMove& Move)
{
    if (Kind == 1 && (!BruteOverlap(R.Builder, Move.Start, 0.2f) ||
                      BruteSweep(R.Builder, Move, 0.2f, 1) != BruteSweep(R.Builder, Move, -0.2f)))
        return 0;
    return Brute(R.Builder, Kind, Move, -0.2f) == Brute(R.Builder, Kind, Move, 0.2f);
}

FRoom& Room(INT Boxes)
{
    static std::vector<std::pair<INT, FRoom*>> Rooms;
    for (auto& Entry : Rooms)
        if (Entry.first == Boxes)
            return *Entry.second;
    StartObjects();
    FRoom* R = new FRoom;
    R->Builder = RandomRoom(Boxes, 17);
    R->Model = R->Builder.Build();
    DWORD Seed = 3;
    auto Random = [&Seed](FLOAT Range) {
        Seed = Seed * 1664525u + 1013904223u;
        return (FLOAT)(Seed >> 8) / 16777216.0f * Range;
    };
    const FBox& Space = R->Builder.Room;
    for (INT i = 0; i < QueryCount; i++)
    {
        const FVector Centre(Space.Min.X + Random(Space.Max.X - Space.Min.X),
                             Space.Min.Y + Random(Space.Max.Y - Space.Min.Y), Random(512));
        const FVector Extent(25, 25, 45);
        R->Queries.push_back(FBox(Centre - Extent, Centre + Extent));
    }
    for (INT Kind = 0; Kind < 3; Kind++)
    {
        // Ends inside the room's walls, also where a sweep's contact past the
        // end still counts; nothing near a face decides.
        const FVector Extent = CheckExtents[Kind] + FVector(5, 5, 5);
        const FBox Inner(Space.Min + Extent, Space.Max - Extent);
        while (R->Moves[Kind].size() < QueryCount)
        {
            const FVector Start(Inner.Min.X + Random(Inner.Max.X - Inner.Min.X),
                                Inner.Min.Y + Random(Inner.Max.Y - Inner.Min.Y),
                                Inner.Min.Z + Random(Inner.Max.Z - Inner.Min.Z));
            const FVector Dir = FVector(Random(2) - 1, Random(2) - 1, Random(1) - 0.5f).SafeNormal();
            FVector End = Start + Dir * (10 + Random(490));
            for (INT A = 0; A < 3; A++)
                End[A] = std::clamp(End[A], Inner.Min[A], Inner.Max[A]);
            const FMove Move{Start, End};
            if ((End - Start).Size() >= 10 && Decided(*R, Kind, Move))
                R->Moves[Kind].push_back(Move);
        }
    }
    Rooms.push_back({Boxes, R});
    return *R;
}

// The reference: every leaf whose cell the box overlaps.
void CellLoop(const FRoom& R, const FBox& Box, TArray<INT>& Out)
{
    Out.Count = 0;
    const INT Num = (INT)R.Builder.LeafCells.size();
    const FBox* Cells = R.Builder.LeafCells.data();
    for (INT Leaf = 0; Leaf < Num; Leaf++)
    {
        const FBox& Cell = Cells[Leaf];
        if (Box.Min.X < Cell.Max.X && Box.Max.X > Cell.Min.X && Box.Min.Y < Cell.Max.Y && Box.Max.Y > Cell.Min.Y &&
            Box.Min.Z < Cell.Max.Z && Box.Max.Z > Cell.Min.Z)
            Out.AddItem(Leaf);
    }
}

void CheckLeavesEqual(FRoom& R)
{
    TArray<INT> A, B;
    for (const FBox& Box : R.Queries)
    {
        R.Model->BoxLeaves(Box, A);
        CellLoop(R, Box, B);
        std::vector<INT> SortedA(A.begin(), A.end()), SortedB(B.begin(), B.end());
        std::sort(SortedA.begin(), SortedA.end());
        if (SortedA != SortedB)
        {
            fprintf(stderr, "bench_bsp: BoxLeaves and the cell loop disagree (%d vs %d leaves)\n", A.Num(), B.Num());
            exit(1);
        }
    }
}

void RunLeaves(benchmark::State& State, UBOOL bModel)
{
    FRoom& R = Room((INT)State.range(0));
    CheckLeavesEqual(R);
    TArray<INT> Leaves;
    // The first calls size the arrays.
    for (const FBox& Box : R.Queries)
        bModel ? R.Model->BoxLeaves(Box, Leaves) : CellLoop(R, Box, Leaves);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Queries = 0, Found = 0;
    for (auto _ : State)
    {
        for (const FBox& Box : R.Queries)
        {
            bModel ? R.Model->BoxLeaves(Box, Leaves) : CellLoop(R, Box, Leaves);
            Found += Leaves.Num();
        }
        Queries += QueryCount;
    }
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Found);
    State.counters["Nodes"] = R.Model->Nodes.Num();
    State.counters["NsPerQuery"] =
        benchmark::Counter((double)Queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerQuery"] = (double)Counter.Calls / (double)(Queries ? Queries : 1);
}

void BM_BoxLeaves(benchmark::State& State) { RunLeaves(State, 1); }
void BM_BoxLeavesCellLoop(benchmark::State& State) { RunLeaves(State, 0); }
BENCHMARK(BM_BoxLeaves)->Arg(100)->Arg(1000);
BENCHMARK(BM_BoxLeavesCellLoop)->Arg(100)->Arg(1000);

// The stored form of the 1,000-box room, once.
const TArray<BYTE>& StoredRoom()
{
    static TArray<BYTE> Bytes;
    if (!Bytes.Num())
    {
        FRecordWriter Writer;
        Room(1000).Model->Serialize(Writer);
        Bytes = Writer.Bytes;
    }
    return Bytes;
}

void BM_LoadModel(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = StoredRoom();
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    for (auto _ : State)
    {
        FRecordReader Reader(Bytes);
        Model->Serialize(Reader);
        if (Reader.Offset != Bytes.Num() || Model->Nodes.Num() != Room(1000).Model->Nodes.Num())
            State.SkipWithError("the model did not load");
    }
}
BENCHMARK(BM_LoadModel);

// The same bytes through the record serialisers, in the model's order,
// checking nothing.
void BM_LoadRecords(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = StoredRoom();
    TArray<FVector> Vectors, Points;
    TArray<FBspNode> Nodes;
    TArray<FBspSurf> Surfs;
    TArray<FVert> Verts;
    TArray<FBox> Bounds;
    TArray<INT> LeafHulls;
    TArray<FLeaf> Leaves;
    TArray<UObject*> Lights;
    TArray<FBspSection> Sections;
    TArray<FLightMap> LightMaps;
    TArray<FLightMapTexture> LightMapTextures;
    for (auto _ : State)
    {
        FRecordReader Reader(Bytes);
        FName None;
        FBox Box;
        FSphere Sphere;
        INT SharedSides, NumZones, RootOutside, Linked;
        UObject* Polys;
        Reader << None << Box << Sphere << Vectors << Points << Nodes << Surfs << Verts << SharedSides << NumZones;
        for (INT i = 0; i < NumZones; i++)
        {
            UObject* Actor;
            FZoneBits Connectivity, Visibility;
            DWORD Value;
            Reader << Actor << Connectivity << Visibility << Value;
        }
        Reader << Polys << Bounds << LeafHulls << Leaves << Lights << RootOutside << Linked << Sections << LightMaps
               << LightMapTextures;
        if (Reader.Offset != Bytes.Num())
            State.SkipWithError("the records did not read the whole model");
    }
}
BENCHMARK(BM_LoadRecords);
UBOOL ModelCheck(UModel* Model, INT Kind, const FMove& Move)
{
    FCheckResult Hit(1.0f);
    return Kind == 2 ? Model->PointCheck(Hit, nullptr, Move.Start, CheckExtents[Kind], 0)
                     : Model->LineCheck(Hit, nullptr, Move.End, Move.Start, CheckExtents[Kind], 0, 0);
}

// Kind 0..2 as the moves; 3 is the fast line walk on the zero-extent moves.
void RunChecks(benchmark::State& State, INT Kind, UBOOL bModel)
{
    FRoom& R = Room((INT)State.range(0));
    const std::vector<FMove>& Moves = R.Moves[Kind == 3 ? 0 : Kind];
    for (const FMove& Move : Moves)
        if (ModelCheck(R.Model, Kind == 3 ? 0 : Kind, Move) != Brute(R.Builder, Kind == 3 ? 0 : Kind, Move) ||
            (Kind == 3 && R.Model->FastLineCheck(Move.End, Move.Start) != Brute(R.Builder, 0, Move)))
        {
            fprintf(stderr, "bench_bsp: the model and the box loop disagree on check %d\n", Kind);
            exit(1);
        }
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Queries = 0, Hits = 0;
    for (auto _ : State)
    {
        for (const FMove& Move : Moves)
            Hits += Kind == 3 ? (bModel ? R.Model->FastLineCheck(Move.End, Move.Start) : ModelCheck(R.Model, 0, Move))
                    : bModel  ? ModelCheck(R.Model, Kind, Move)
                              : Brute(R.Builder, Kind, Move);
        Queries += (long)Moves.size();
    }
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Hits);
    State.counters["Nodes"] = R.Model->Nodes.Num();
    State.counters["NsPerQuery"] =
        benchmark::Counter((double)Queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerQuery"] = (double)Counter.Calls / (double)(Queries ? Queries : 1);
}

void BM_LineCheck(benchmark::State& State) { RunChecks(State, 0, 1); }
void BM_LineSlabLoop(benchmark::State& State) { RunChecks(State, 0, 0); }
void BM_SweptBox(benchmark::State& State) { RunChecks(State, 1, 1); }
void BM_SweptBoxSlabLoop(benchmark::State& State) { RunChecks(State, 1, 0); }
void BM_BoxPointCheck(benchmark::State& State) { RunChecks(State, 2, 1); }
void BM_BoxOverlapLoop(benchmark::State& State) { RunChecks(State, 2, 0); }
void BM_FastLineCheck(benchmark::State& State) { RunChecks(State, 3, 1); }
void BM_FastLineAsLineCheck(benchmark::State& State) { RunChecks(State, 3, 0); }
BENCHMARK(BM_LineCheck)->Arg(100)->Arg(1000);
BENCHMARK(BM_LineSlabLoop)->Arg(100)->Arg(1000);
BENCHMARK(BM_SweptBox)->Arg(100)->Arg(1000);
BENCHMARK(BM_SweptBoxSlabLoop)->Arg(100)->Arg(1000);
BENCHMARK(BM_BoxPointCheck)->Arg(100)->Arg(1000);
BENCHMARK(BM_BoxOverlapLoop)->Arg(100)->Arg(1000);
BENCHMARK(BM_FastLineCheck)->Arg(1000);
BENCHMARK(BM_FastLineAsLineCheck)->Arg(1000);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"BoxLeaves, pawn boxes, 1,000-box room, vs loop over leaf cells", "BM_BoxLeaves/1000",
          "BM_BoxLeavesCellLoop/1000", 0.25},
         {"BoxLeaves, pawn boxes, 100-box room, vs loop over leaf cells", "BM_BoxLeaves/100",
          "BM_BoxLeavesCellLoop/100"},
         {"loading a 1,000-box model with its checks, vs the record serialisers alone", "BM_LoadModel",
          "BM_LoadRecords", 1.5},
         {"zero-extent line check, 1,000-box room, vs slab loop", "BM_LineCheck/1000", "BM_LineSlabLoop/1000", 0.5},
         {"swept box, 1,000-box room, vs slab loop on grown boxes", "BM_SweptBox/1000", "BM_SweptBoxSlabLoop/1000",
          0.5},
         {"box point check, 1,000-box room, vs overlap loop", "BM_BoxPointCheck/1000", "BM_BoxOverlapLoop/1000", 0.5},
         {"zero-extent line check, 100-box room, vs slab loop", "BM_LineCheck/100", "BM_LineSlabLoop/100"},
         {"swept box, 100-box room, vs slab loop on grown boxes", "BM_SweptBox/100", "BM_SweptBoxSlabLoop/100"},
         {"box point check, 100-box room, vs overlap loop", "BM_BoxPointCheck/100", "BM_BoxOverlapLoop/100"},
         {"FastLineCheck vs zero-extent LineCheck, 1,000-box room", "BM_FastLineCheck/1000",
          "BM_FastLineAsLineCheck/1000", 0.99}});
}
