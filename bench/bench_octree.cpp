// The collision octree's queries among pawn cylinders over a 16,384-unit
// level: lines (zero extent and swept, 50 to 5,000 units) against the list
// hash that tests every actor, at 100, 2,000 and 8,000 actors and with the
// level centred on the origin (actors across the root's centre planes stay
// in the root); and lines, point checks, radius checks and refiling per move
// against a plain uniform grid. Every answer is checked equal before timing.
// Counters: the time per query, the octree's node steps per query and the
// heap allocations per query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "physics/XnPrim.h"
#include "physics/XnOctree.h"
#include "tests/fixtures/CollisionHashList.h"
#include "world/XnLevel.h"

namespace
{
// The actor class of all pawns in the scenes. Scene constructs them, sets their place and size,
// and files the same pointers in the octree, the list and the grid, so the three can be asked the
// same questions.
class ABenchPawn : public AActor
{
    DECLARE_ENGINE_CLASS(ABenchPawn, AActor, 0, BenchOctree)
public:
    ABenchPawn() {}
};

} // namespace

IMPLEMENT_CLASS(ABenchPawn)

namespace
{
// The number of lines, of points and of moves in a scene, and so the queries in one timed
// iteration.
constexpr INT QueryCount = 1000;
constexpr FLOAT LevelSize = 16384.0f;
constexpr DWORD Flags = TRACE_Others;
// The largest query half-size the grid's filing allows for.
constexpr FLOAT GridPad = 64.0f;
const FVector NoExtent(0, 0, 0);
// Its x and y half-size of 20 must stay within GridPad, or the grid could miss actors beside a
// swept line.
const FVector PawnExtent(20, 20, 40);

// Shared generator state. Scene sets it back to 51 before building, so a scene depends on its
// count and origin and not on which benchmarks ran earlier.
DWORD GSeed = 51;
// Returns a value from 0 up to but not including Range. The upper 24 bits of the seed fit a FLOAT
// exactly. From seed 51 the next seed is 1,098,794,998, its upper bits are 4,292,167, and
// Random(16384) gives about 4,191.57.
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// The actor's grown collision box, as the octree files it.
FBox GrownBox(AActor* Actor)
{
    FBox Box = Actor->GetPrimitive()->GetCollisionBoundingBox(Actor);
    Box.Min = Box.Min - FVector(4.2f, 4.2f, 4.2f);
    Box.Max = Box.Max + FVector(4.2f, 4.2f, 4.2f);
    return Box;
}

// The comparisons include equality, so boxes that share just a face count as touching.
UBOOL Touch(const FBox& A, const FBox& B)
{
    return A.Min.X <= B.Max.X && B.Min.X <= A.Max.X && A.Min.Y <= B.Max.Y && B.Min.Y <= A.Max.Y &&
           A.Min.Z <= B.Max.Z && B.Min.Z <= A.Max.Z;
}

// Copies a hit into Mem and puts it in front of the list, so hits come out in the reverse of the
// order found. The copy lives until the caller pops its memory mark.
FCheckResult* Push(FMemStack& Mem, const FCheckResult& Hit, FCheckResult* Next)
{
    FCheckResult* Copy = new (New<FCheckResult>(Mem, 1, alignof(FCheckResult))) FCheckResult(Hit);
    Copy->Next = Next;
    return Copy;
}

// A plain uniform grid over the level's square in x and y: each actor is
// listed in every cell its grown box, padded by the largest query
// half-size, overlaps; a query stamp skips actors met in several cells.
class FUniformGrid
{
public:
    // 32 cells over 16,384 units make each cell 512 units wide.
    static constexpr INT Cells = 32;
    FLOAT Origin;
    FLOAT CellSize = LevelSize / Cells;
    // Keeps the box and the cell range from the last Add. Remove relies on the stored range,
    // because by then the actor's Location has already changed.
    struct FEntry
    {
        AActor* Actor;
        FBox Box;
        DWORD Stamp;
        INT X0, Y0, X1, Y1;
    };
    // An entry's index is also its pawn's index in FScene::Pawns. Cells store indexes and not
    // pointers, so they stay valid when this vector grows.
    std::vector<FEntry> Entries;
    std::vector<std::vector<INT>> Grid;
    // The number of the current query. It is raised before a query looks at any entry, so a new
    // entry's stamp of 0 does not pass for one already met.
    DWORD Stamp = 0;

    explicit FUniformGrid(FLOAT InOrigin) : Origin(InOrigin), Grid(Cells * Cells) {}

    // Rounds down and then clamps, so a position outside the level falls into a border cell. With
    // Origin at -8192, V = -100 gives 8092 / 512 = 15.8 and so cell 15.
    INT CellOf(FLOAT V) const
    {
        const INT C = (INT)std::floor((V - Origin) / CellSize);
        return C < 0 ? 0 : C >= Cells ? Cells - 1 : C;
    }
    // Files an entry by its actor's present place. It must not be filed already, since the new
    // cell range overwrites the old one and Remove could no longer find the old cells.
    void Add(INT Index)
    {
        FEntry& E = Entries[Index];
        E.Box = GrownBox(E.Actor);
        // The padding lets a line query visit just the cells under its centre line and still meet
        // actors its extent reaches. A box from x = 500 to 540 is filed as 436 to 604, in cells 0
        // and 1.
        E.X0 = CellOf(E.Box.Min.X - GridPad), E.X1 = CellOf(E.Box.Max.X + GridPad);
        E.Y0 = CellOf(E.Box.Min.Y - GridPad), E.Y1 = CellOf(E.Box.Max.Y + GridPad);
        for (INT Y = E.Y0; Y <= E.Y1; Y++)
            for (INT X = E.X0; X <= E.X1; X++)
                Grid[Y * Cells + X].push_back(Index);
    }
    // The entry must be filed: the result of the search goes straight to erase, which needs a real
    // element.
    void Remove(INT Index)
    {
        const FEntry& E = Entries[Index];
        for (INT Y = E.Y0; Y <= E.Y1; Y++)
            for (INT X = E.X0; X <= E.X1; X++)
            {
                std::vector<INT>& Cell = Grid[Y * Cells + X];
                Cell.erase(std::find(Cell.begin(), Cell.end(), Index));
            }
    }

    // Visits the cells the segment's xy shadow crosses, in order.
    template <class TVisit>
    void WalkLine(const FVector& Start, const FVector& End, TVisit Visit) const
    {
        INT X = CellOf(Start.X), Y = CellOf(Start.Y);
        const INT EndX = CellOf(End.X), EndY = CellOf(End.Y);
        const FLOAT DX = End.X - Start.X, DY = End.Y - Start.Y;
        const INT StepX = DX > 0 ? 1 : -1, StepY = DY > 0 ? 1 : -1;
        // DeltaX and DeltaY are the fractions of the segment needed to cross one cell. On an axis
        // without movement the huge value keeps that axis from being stepped.
        const FLOAT DeltaX = DX != 0 ? std::fabs(CellSize / DX) : 1e30f;
        const FLOAT DeltaY = DY != 0 ? std::fabs(CellSize / DY) : 1e30f;
        const FLOAT NextX = Origin + (FLOAT)(X + (StepX > 0)) * CellSize;
        const FLOAT NextY = Origin + (FLOAT)(Y + (StepY > 0)) * CellSize;
        // TX and TY are the fractions at which the next cell border is met. With Origin 0, a line
        // from x = 100 to 1,124 meets the border at 512 at 412 / 1024 = 0.40, and the next one 0.5
        // later.
        FLOAT TX = DX != 0 ? (NextX - Start.X) / DX : 1e30f;
        FLOAT TY = DY != 0 ? (NextY - Start.Y) / DY : 1e30f;
        for (;;)
        {
            Visit(Grid[Y * Cells + X]);
            if (X == EndX && Y == EndY)
                return;
            // Steps over whichever border comes first; on a tie it steps in y.
            if (TX < TY)
            {
                X += StepX;
                TX += DeltaX;
            }
            else
            {
                Y += StepY;
                TY += DeltaY;
            }
            // Ends the walk at the grid's edge, in case rounding made it pass by the end cell.
            if (X < 0 || X >= Cells || Y < 0 || Y >= Cells)
                return;
        }
    }

    // Collects every hit along the line, not just the nearest. An actor has to pass the trace
    // flags, then a cheap test against its box, before its primitive does the exact check.
    FCheckResult* LineCheck(FMemStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent)
    {
        Stamp++;
        FCheckResult* Result = nullptr;
        FVector Dir = End - Start;
        // Zero components become 0.00001 so that the inverse below stays finite, at most 100,000
        // for those axes. The adjusted direction serves the box test alone; the primitive gets the
        // true Start and End.
        for (INT A = 0; A < 3; A++)
            if (Dir[A] == 0.0f)
                (A == 0 ? Dir.X : A == 1 ? Dir.Y : Dir.Z) = 0.00001f;
        const FVector Inv(1.0f / Dir.X, 1.0f / Dir.Y, 1.0f / Dir.Z);
        WalkLine(Start, End, [&](const std::vector<INT>& Cell) {
            for (INT Index : Cell)
            {
                FEntry& E = Entries[Index];
                if (E.Stamp == Stamp)
                    continue;
                // Stamped before the tests, so an actor that fails them is not tested again in the
                // next cell.
                E.Stamp = Stamp;
                if (!E.Actor->ShouldTrace(nullptr, Flags))
                    continue;
                const FVector Half = (E.Box.Max - E.Box.Min) * 0.5f;
                // Sweeping a box along the line is the same as testing the bare line against a
                // target grown by the sweep's half-size.
                if (!LineBoxIntersect(E.Box.Min + Half, Half + Extent, Start, Dir, Inv))
                    continue;
                FCheckResult Test(1.0f);
                // The primitive returns zero for a hit, hence the negation.
                if (!E.Actor->GetPrimitive()->LineCheck(Test, E.Actor, End, Start, Extent, 0, Flags))
                    Result = Push(Mem, Test, Result);
            }
        });
        return Result;
    }

    // Calls Test once for every entry filed in the cells under Query, and keeps the hits for which
    // it returns true. Test has to reject entries that merely share a cell with the query.
    template <class TTest>
    FCheckResult* BoxQuery(FMemStack& Mem, const FBox& Query, TTest Test)
    {
        Stamp++;
        FCheckResult* Result = nullptr;
        const INT X0 = CellOf(Query.Min.X), X1 = CellOf(Query.Max.X);
        const INT Y0 = CellOf(Query.Min.Y), Y1 = CellOf(Query.Max.Y);
        for (INT Y = Y0; Y <= Y1; Y++)
            for (INT X = X0; X <= X1; X++)
                for (INT Index : Grid[Y * Cells + X])
                {
                    FEntry& E = Entries[Index];
                    if (E.Stamp == Stamp)
                        continue;
                    E.Stamp = Stamp;
                    FCheckResult Hit(1.0f);
                    if (Test(E, Hit))
                        Result = Push(Mem, Hit, Result);
                }
        return Result;
    }

    // The stored boxes are compared first, which spares the primitive's exact check for actors
    // that are just nearby. As with lines, zero from the primitive means a hit.
    FCheckResult* PointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent)
    {
        const FBox Query(Location - Extent, Location + Extent);
        return BoxQuery(Mem, Query, [&](FEntry& E, FCheckResult& Hit) {
            return E.Actor->ShouldTrace(nullptr, Flags) && Touch(E.Box, Query) &&
                   !E.Actor->GetPrimitive()->PointCheck(Hit, E.Actor, Location, Extent, 0);
        });
    }

    // An actor counts when the centre of its box is closer than Radius; its own size does not
    // matter. The radius may exceed GridPad, because the query box covers the full radius and an
    // actor is also listed in the cell of its centre.
    FCheckResult* RadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius)
    {
        const FVector R(Radius, Radius, Radius);
        return BoxQuery(Mem, FBox(Location - R, Location + R), [&](FEntry& E, FCheckResult& Hit) {
            if (((E.Box.Min + E.Box.Max) * 0.5f - Location).SizeSquared() >= Radius * Radius)
                return false;
            // Just the actor is filled in, so the time CheckEqual compares is the one the hit was
            // created with.
            Hit.Actor = E.Actor;
            return true;
        });
    }
};

struct FQueryLine
{
    FVector Start, End, Extent;
};

struct FScene
{
    ULevel* Level = nullptr;
    FCollisionOctree* Octree = nullptr;
    FCollisionHashList List;
    FUniformGrid* Grid = nullptr;
    // In the same order as Grid->Entries, so the index in a move selects the pawn and its grid
    // entry alike.
    std::vector<AActor*> Pawns;
    std::vector<FQueryLine> Lines;
    std::vector<FVector> Points;
    // Per move: the pawn and where it goes (then it comes back).
    std::vector<std::pair<INT, FVector>> Moves;
};

// A scene of Count pawns; the level's square starts at Origin in x and y
// (0: all in one octant of the root; -8192: centred on the origin).
FScene& Scene(INT Count, FLOAT Origin)
{
    // Scenes are kept by count and origin, since a benchmark function can be called several times
    // and several benchmarks share a scene. The exact FLOAT comparison works because callers pass
    // the same constants.
    static std::vector<std::pair<std::pair<INT, FLOAT>, FScene*>> Scenes;
    for (auto& Entry : Scenes)
        if (Entry.first.first == Count && Entry.first.second == Origin)
            return *Entry.second;
    GSeed = 51;
    FScene* S = new FScene;
    S->Level = NewBenchLevel();
    ALevelInfo* Info = S->Level->GetLevelInfo();
    Info->bBegunPlay = 1;
    S->Octree = new FCollisionOctree;
    S->Grid = new FUniformGrid(Origin);
    // Off the root's z = 0 plane unless centred.
    const FLOAT ZBase = Origin < 0 ? -200.0f : 100.0f;
    // Heights run from 100 to 500 with Origin 0, clear of the root's z plane, and from -200 to 200
    // when centred, across it.
    auto Place = [&] { return FVector(Origin + Random(LevelSize), Origin + Random(LevelSize), ZBase + Random(400)); };
    for (INT i = 0; i < Count; i++)
    {
        AActor* Pawn = (AActor*)UObject::StaticConstructObject(ABenchPawn::StaticClass());
        // The pawns are constructed directly and not spawned, so their level pointers are set by
        // hand.
        Pawn->XLevel = S->Level;
        Pawn->Level = Info;
        // Place and size come before the filing below, since the grid computes its cells from
        // them.
        Pawn->Location = Place();
        Pawn->CollisionRadius = 17 + Random(8);
        Pawn->CollisionHeight = 39 + Random(10);
        S->Pawns.push_back(Pawn);
        S->Octree->AddActor(Pawn);
        S->List.AddActor(Pawn);
        // The zero box and cells are placeholders that Add fills in at once. The entry must be
        // pushed first, and its index is i.
        S->Grid->Entries.push_back({Pawn, FBox(0), 0, 0, 0, 0, 0});
        S->Grid->Add(i);
    }
    for (INT i = 0; i < QueryCount; i++)
    {
        // 50 to 5,000 units, mostly level; every other one swept.
        const FVector Start = Place();
        const FLOAT Length = 50 + Random(4950), Angle = Random(6.2831853f);
        FVector End = Start + FVector(Length * std::cos(Angle), Length * std::sin(Angle), Random(200) - 100);
        // Keeps the end inside the level, which can shorten or turn a line. Taking off 1 leaves it
        // in the last cell: 16,383 / 512 is just under 32, so cell 31.
        End.X = std::clamp(End.X, Origin, Origin + LevelSize - 1);
        End.Y = std::clamp(End.Y, Origin, Origin + LevelSize - 1);
        S->Lines.push_back({Start, End, i % 2 ? PawnExtent : NoExtent});
        S->Points.push_back(Place());
        // Moves go up to 100 units either way in x and y and keep the height. The remainder holds
        // the index below Count however the product rounds.
        S->Moves.push_back({(INT)(Random(1.0f) * (FLOAT)Count) % Count, FVector(Random(200) - 100, Random(200) - 100, 0)});
    }
    Scenes.push_back({{Count, Origin}, S});
    return *S;
}

enum EWay
{
    WAY_Octree,
    WAY_List,
    WAY_Grid
};

enum EQuery
{
    QUERY_Line,
    QUERY_Point,
    QUERY_Radius
};

constexpr FLOAT QueryRadius = 300.0f;

// Sends query i to one of the three structures with matching arguments. The hits lie in GMem, so
// callers set a mark before the call and pop it when done with the list.
FCheckResult* Query(FScene& S, EWay Way, EQuery Kind, INT i)
{
    const FQueryLine& L = S.Lines[i];
    const FVector& P = S.Points[i];
    switch (Kind)
    {
    case QUERY_Line:
        return Way == WAY_Octree ? S.Octree->ActorLineCheck(GMem, L.End, L.Start, L.Extent, Flags, 0, nullptr)
               : Way == WAY_List ? S.List.ActorLineCheck(GMem, L.End, L.Start, L.Extent, Flags, 0, nullptr)
                                 : S.Grid->LineCheck(GMem, L.End, L.Start, L.Extent);
    case QUERY_Point:
        return Way == WAY_Octree ? S.Octree->ActorPointCheck(GMem, P, PawnExtent, Flags, 0, 0, nullptr)
               : Way == WAY_List ? S.List.ActorPointCheck(GMem, P, PawnExtent, Flags, 0, 0, nullptr)
                                 : S.Grid->PointCheck(GMem, P, PawnExtent);
    default:
        return Way == WAY_Octree ? S.Octree->ActorRadiusCheck(GMem, P, QueryRadius, 0)
               : Way == WAY_List ? S.List.ActorRadiusCheck(GMem, P, QueryRadius, 0)
                                 : S.Grid->RadiusCheck(GMem, P, QueryRadius);
    }
}

// The hits as (actor, time) pairs in a fixed order.
std::vector<std::pair<AActor*, FLOAT>> Sorted(FCheckResult* List)
{
    std::vector<std::pair<AActor*, FLOAT>> Out;
    for (; List; List = List->Next)
        Out.push_back({List->Actor, List->Time});
    // Each structure finds its hits in its own order, so they are sorted before comparison.
    // Ordering by address is enough, as the lists compared hold the same pawn pointers.
    std::sort(Out.begin(), Out.end());
    return Out;
}

// Every way answers every query alike before anything is timed.
void CheckEqual(FScene& S, EQuery Kind)
{
    static long Hits = 0;
    for (INT i = 0; i < QueryCount; i++)
    {
        FMemStackMark Mark(GMem);
        const auto Octree = Sorted(Query(S, WAY_Octree, Kind, i));
        const auto List = Sorted(Query(S, WAY_List, Kind, i));
        const auto Grid = Sorted(Query(S, WAY_Grid, Kind, i));
        // The hits have been copied into the vectors by now, so the stack memory can go.
        Mark.Pop();
        // Times must match exactly, not within a tolerance.
        if (Octree != List || Octree != Grid)
        {
            fprintf(stderr, "bench_octree: query %d of kind %d disagrees (%zu, %zu, %zu hits)\n", i, (int)Kind,
                    Octree.size(), List.size(), Grid.size());
            exit(1);
        }
        Hits += (long)Octree.size();
    }
    if (Hits == 0)
    {
        fprintf(stderr, "bench_octree: the queries hit nothing\n");
        exit(1);
    }
}

void Report(benchmark::State& State, long Queries, long Allocs, DWORD Steps)
{
    const double N = (double)(Queries ? Queries : 1);
    // A rate divides the count by the elapsed time, and the inversion turns it into seconds per
    // query.
    State.counters["NsPerQuery"] =
        benchmark::Counter((double)Queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerQuery"] = (double)Allocs / N;
    State.counters["NodesPerQuery"] = (double)Steps / N;
}

// Building the scene and comparing the answers happen before the timed loop and before the
// counting allocator is installed.
void RunQueries(benchmark::State& State, EWay Way, EQuery Kind, FLOAT Origin)
{
    FScene& S = Scene((INT)State.range(0), Origin);
    CheckEqual(S, Kind);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    // The global step count also includes the queries CheckEqual has just made, so the timed share
    // is the difference from this value.
    const DWORD Steps = GOctreeNodeSteps;
    long Queries = 0;
    for (auto _ : State)
    {
        for (INT i = 0; i < QueryCount; i++)
        {
            // A mark per query keeps stack use level, so results do not pile up over an iteration.
            FMemStackMark Mark(GMem);
            benchmark::DoNotOptimize(Query(S, Way, Kind, i));
            Mark.Pop();
        }
        Queries += QueryCount;
    }
    // Counter is a local, so the real allocator goes back before it is destroyed.
    GMalloc = Counter.Inner;
    Report(State, Queries, Counter.Calls, GOctreeNodeSteps - Steps);
}

// Each pawn of the move list goes by its offset and comes back, refiled
// after each step.
void RunMoves(benchmark::State& State, EWay Way)
{
    FScene& S = Scene((INT)State.range(0), 0.0f);
    // Confirms that the pawns are filed alike before any are moved. Each move ends at home, so the
    // cached scene stays valid for later benchmarks.
    CheckEqual(S, QUERY_Line);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Moves = 0;
    for (auto _ : State)
    {
        for (const auto& [Index, Offset] : S.Moves)
        {
            AActor* Pawn = S.Pawns[Index];
            const FVector Home = Pawn->Location;
            for (const UBOOL bBack : {0, 1})
            {
                // Going back assigns the saved position and does not subtract the offset, so
                // rounding cannot make pawns drift over many iterations.
                Pawn->Location = bBack ? Home : Home + Offset;
                // The octree gets a bare AddActor for a pawn it already holds, while the grid has
                // to drop the old cells before filing the new ones.
                if (Way == WAY_Octree)
                    S.Octree->AddActor(Pawn);
                else
                {
                    S.Grid->Remove(Index);
                    S.Grid->Add(Index);
                }
            }
        }
        // A move out and back is two refilings, so 1,000 moves count as 2,000.
        Moves += 2 * (long)S.Moves.size();
    }
    GMalloc = Counter.Inner;
    Report(State, Moves, Counter.Calls, 0);
}

void BM_OctreeLines(benchmark::State& State) { RunQueries(State, WAY_Octree, QUERY_Line, 0.0f); }
void BM_ListLines(benchmark::State& State) { RunQueries(State, WAY_List, QUERY_Line, 0.0f); }
void BM_GridLines(benchmark::State& State) { RunQueries(State, WAY_Grid, QUERY_Line, 0.0f); }
// An origin of -8192 is minus half of LevelSize, which puts the level's middle at zero in x and y.
void BM_OctreeLinesCentred(benchmark::State& State) { RunQueries(State, WAY_Octree, QUERY_Line, -8192.0f); }
void BM_ListLinesCentred(benchmark::State& State) { RunQueries(State, WAY_List, QUERY_Line, -8192.0f); }
void BM_GridLinesCentred(benchmark::State& State) { RunQueries(State, WAY_Grid, QUERY_Line, -8192.0f); }
void BM_OctreePoints(benchmark::State& State) { RunQueries(State, WAY_Octree, QUERY_Point, 0.0f); }
void BM_GridPoints(benchmark::State& State) { RunQueries(State, WAY_Grid, QUERY_Point, 0.0f); }
void BM_OctreeRadius(benchmark::State& State) { RunQueries(State, WAY_Octree, QUERY_Radius, 0.0f); }
void BM_GridRadius(benchmark::State& State) { RunQueries(State, WAY_Grid, QUERY_Radius, 0.0f); }
void BM_OctreeMoves(benchmark::State& State) { RunMoves(State, WAY_Octree); }
void BM_GridMoves(benchmark::State& State) { RunMoves(State, WAY_Grid); }

// The argument is the number of pawns, read through State.range(0). The library also adds it to
// the benchmark's name, as in BM_OctreeLines/2000.
#define XN_OCTREE_BENCH(F, ...)                                                                                     \
    BENCHMARK(F)->Args({__VA_ARGS__})->Unit(benchmark::kMicrosecond);
XN_OCTREE_BENCH(BM_OctreeLines, 100)
XN_OCTREE_BENCH(BM_ListLines, 100)
XN_OCTREE_BENCH(BM_OctreeLines, 2000)
XN_OCTREE_BENCH(BM_ListLines, 2000)
XN_OCTREE_BENCH(BM_GridLines, 2000)
XN_OCTREE_BENCH(BM_OctreeLines, 8000)
XN_OCTREE_BENCH(BM_ListLines, 8000)
XN_OCTREE_BENCH(BM_OctreeLinesCentred, 2000)
XN_OCTREE_BENCH(BM_ListLinesCentred, 2000)
XN_OCTREE_BENCH(BM_GridLinesCentred, 2000)
XN_OCTREE_BENCH(BM_OctreePoints, 2000)
XN_OCTREE_BENCH(BM_GridPoints, 2000)
XN_OCTREE_BENCH(BM_OctreeRadius, 2000)
XN_OCTREE_BENCH(BM_GridRadius, 2000)
XN_OCTREE_BENCH(BM_OctreeMoves, 2000)
XN_OCTREE_BENCH(BM_GridMoves, 2000)
#undef XN_OCTREE_BENCH
} // namespace

int main(int argc, char** argv)
{
    // Names here carry the pawn count after a slash and must match a registration above, count
    // included.
    return RunBenchmarks(
        argc, argv,
        {{"octree lines, 2,000 pawns, vs list hash", "BM_OctreeLines/2000", "BM_ListLines/2000", 0.05},
         {"octree lines, 100 pawns, vs list hash", "BM_OctreeLines/100", "BM_ListLines/100"},
         {"octree lines, 8,000 pawns, vs list hash", "BM_OctreeLines/8000", "BM_ListLines/8000"},
         {"octree lines, 2,000 pawns centred, vs list hash", "BM_OctreeLinesCentred/2000", "BM_ListLinesCentred/2000"},
         {"octree lines, 2,000 pawns, vs uniform grid", "BM_OctreeLines/2000", "BM_GridLines/2000", 3.0},
         {"octree lines, 2,000 pawns centred, vs uniform grid", "BM_OctreeLinesCentred/2000",
          "BM_GridLinesCentred/2000"},
         {"octree point checks, 2,000 pawns, vs uniform grid", "BM_OctreePoints/2000", "BM_GridPoints/2000", 3.0},
         {"octree radius checks, 2,000 pawns, vs uniform grid", "BM_OctreeRadius/2000", "BM_GridRadius/2000", 3.0},
         {"octree refiling per move, 2,000 pawns, vs uniform grid", "BM_OctreeMoves/2000", "BM_GridMoves/2000",
          3.0}});
}
