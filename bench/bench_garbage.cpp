// Garbage collection against a plain mark and sweep: a rooted graph of
// 100,000 objects (each holding a reference to the next and one to a random
// object) and a 100,000-long chain, against an iterative depth-first search
// with an explicit stack over the same objects' references followed by a
// sweep of every object slot (the unreached nodes are released). Reported per
// object reached.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"

namespace
{
constexpr INT NodeCount = 100000;
constexpr INT PerPackage = 1000; // names repeat across packages: the name pool is small

class UBenchNode : public UObject
{
    DECLARE_CLASS(UBenchNode, UObject, 0, BenchPkg)
public:
    UObject* Next;
    UObject* Other;
    UBenchNode() {}
    void StaticConstructor();
};
} // namespace

IMPLEMENT_CLASS(UBenchNode)

void UBenchNode::StaticConstructor()
{
    new (GetClass(), FName("Next"), OF_Public) UObjectProperty(CPP_PROPERTY(Next), "", 0, UObject::StaticClass());
    new (GetClass(), FName("Other"), OF_Public) UObjectProperty(CPP_PROPERTY(Other), "", 0, UObject::StaticClass());
}

namespace
{
enum EShape { SHAPE_None, SHAPE_Random, SHAPE_Chain };

struct FGraph
{
    EShape Shape = SHAPE_None;
    std::vector<UBenchNode*> Nodes;
    INT Generation = 0;

    FGraph()
    {
        FName::StaticInit();
        UObject::StaticInit();
    }

    // The graph of that shape, rooted; the previous one is collected first.
    void Use(EShape NewShape)
    {
        if (Shape == NewShape)
            return;
        if (!Nodes.empty())
        {
            Nodes[0]->RemoveFromRoot();
            UObject::CollectGarbage(OF_Native);
            Nodes.clear();
        }
        Shape = NewShape;
        Generation++;
        UObject* Package = nullptr;
        for (INT i = 0; i < NodeCount; i++)
        {
            char Name[32];
            if (i % PerPackage == 0)
            {
                appSnprintf(Name, sizeof(Name), "G%dP%d", Generation, i / PerPackage);
                Package = new (nullptr, FName(Name)) UPackage;
            }
            appSnprintf(Name, sizeof(Name), "N%d", i % PerPackage);
            Nodes.push_back((UBenchNode*)UObject::StaticConstructObject(UBenchNode::StaticClass(), Package, FName(Name)));
        }
        DWORD Seed = 12345;
        for (INT i = 0; i < NodeCount; i++)
        {
            Nodes[i]->Next = i + 1 < NodeCount ? Nodes[i + 1] : nullptr;
            Seed = Seed * 1664525u + 1013904223u;
            Nodes[i]->Other = Shape == SHAPE_Random ? Nodes[(Seed >> 8) % NodeCount] : nullptr;
        }
        Nodes[0]->AddToRoot();
    }
};

FGraph& Graph()
{
    static FGraph Instance;
    return Instance;
}

void Collect(benchmark::State& State, EShape Shape)
{
    Graph().Use(Shape);
    for (auto _ : State)
        UObject::CollectGarbage(OF_Native);
    // The graph is rooted: every node survives.
    for (UBenchNode* Node : Graph().Nodes)
        if (UObject::GObjObjects(Node->GetIndex()) != Node)
        {
            fprintf(stderr, "bench_garbage: the collector released a reachable node\n");
            abort();
        }
    State.counters["ns/object"] =
        benchmark::Counter((double)NodeCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Visits what the collector reaches: the nodes and their outers.
void Traverse(benchmark::State& State, EShape Shape)
{
    FGraph& G = Graph();
    G.Use(Shape);
    std::vector<unsigned char> Seen;
    std::vector<UObject*> Stack;
    for (auto _ : State)
    {
        Seen.assign(UObject::GObjObjects.Num(), 0);
        INT Reached = 0;
        Stack.push_back(G.Nodes[0]);
        while (!Stack.empty())
        {
            UObject* Object = Stack.back();
            Stack.pop_back();
            if (!Object || Seen[Object->GetIndex()])
                continue;
            Seen[Object->GetIndex()] = 1;
            Reached++;
            Stack.push_back(Object->GetOuter());
            if (Object->GetClass() == UBenchNode::StaticClass())
            {
                Stack.push_back(((UBenchNode*)Object)->Next);
                Stack.push_back(((UBenchNode*)Object)->Other);
            }
        }
        // Sweep: every slot, the unreached nodes go.
        INT Released = 0;
        for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        {
            UObject* Object = UObject::GObjObjects(i);
            if (Object && !Seen[i] && Object->GetClass() == UBenchNode::StaticClass())
            {
                Seen[i] = 2;
                Released++;
            }
        }
        // The collector releases nothing of the rooted graph either.
        if (Released)
        {
            fprintf(stderr, "bench_garbage: the reference released %d reachable nodes\n", Released);
            abort();
        }
        benchmark::DoNotOptimize(Reached);
    }
    State.counters["ns/object"] =
        benchmark::Counter((double)NodeCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CollectRandomGraph(benchmark::State& State) { Collect(State, SHAPE_Random); }
void BM_DfsRandomGraph(benchmark::State& State) { Traverse(State, SHAPE_Random); }
void BM_CollectChain(benchmark::State& State) { Collect(State, SHAPE_Chain); }
void BM_DfsChain(benchmark::State& State) { Traverse(State, SHAPE_Chain); }

BENCHMARK(BM_CollectRandomGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DfsRandomGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DfsChain)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"collect a random graph of 100k objects vs DFS and sweep", "BM_CollectRandomGraph",
                           "BM_DfsRandomGraph", 1.5},
                          {"collect a 100k chain vs DFS and sweep", "BM_CollectChain", "BM_DfsChain", 1.5}});
}
