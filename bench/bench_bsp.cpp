// The BSP model: the leaves that pawn-sized boxes reach in builder rooms of
// 100 and 1,000 solid boxes, against a loop over every leaf's cell box (the
// same leaves, checked equal first); and loading a 1,000-box model with
// every check, against the record serialisers alone reading the same bytes.
// Counters give the time per query and the heap allocations per query after
// the first calls (none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "tests/fixtures/RecordArchive.h"
#include "tools/BspBuilder.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT QueryCount = 1000;

class FCountingMalloc : public FMalloc
{
public:
    FMalloc* Inner;
    long Calls = 0;
    explicit FCountingMalloc(FMalloc* InInner) : Inner(InInner) {}
    void* Malloc(unsigned int Size, const char* Tag) override
    {
        Calls++;
        return Inner->Malloc(Size, Tag);
    }
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override
    {
        Calls++;
        return Inner->Realloc(Block, Size, Tag);
    }
    void Free(void* Block) override { Inner->Free(Block); }
    void MemDebugPush(int Tag) override { Inner->MemDebugPush(Tag); }
    void MemDebugPop() override { Inner->MemDebugPop(); }
};

struct FRoom
{
    FBspBuilder Builder;
    UModel* Model = nullptr;
    std::vector<FBox> Queries;
};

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
          "BM_LoadRecords", 1.5}});
}
