// Loading tagged property lists: 10,000 instances of a layout with 200
// properties (integers, floats, names, strings, booleans), each stored with
// every property, read back by the engine (tags matched along the property
// chain) and by a reference reader that finds each tag's property in a
// per-struct hash of names. Reports instances per second and the ratio.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "core/XnPropertyTag.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
constexpr INT InstanceCount = 10000;
constexpr INT PropertyCount = 200;

// Both loaders read from this one fixture, so they see identical bytes and the same layout. Its
// constructor builds the layout, links it, fills one value, and then writes that value out once
// per instance.
struct FStored
{
    UStruct* Layout = nullptr;
    std::vector<TArray<BYTE>> Lists;
    std::unordered_map<INT, UProperty*> ByName;

    FStored()
    {
        FName::StaticInit();
        UObject::StaticInit();
        Layout = MakeStruct("BenchLayout");
        for (INT i = 0; i < PropertyCount; i++)
        {
            char Name[32];
            appSnprintf(Name, sizeof(Name), "Prop%i", i);
            // The remainder cycles through the five types, so 200 properties give 40 of each:
            // Prop0 is an integer, Prop7 a name, Prop199 a boolean.
            switch (i % 5)
            {
            case 0: AddProp<UIntProperty>(Layout, Name); break;
            case 1: AddProp<UFloatProperty>(Layout, Name); break;
            case 2: AddProp<UNameProperty>(Layout, Name); break;
            case 3: AddProp<UStrProperty>(Layout, Name); break;
            default: AddProp<UBoolProperty>(Layout, Name); break;
            }
        }
        LinkStruct(Layout);
        for (UProperty* P = Layout->PropertyChain; P; P = P->PropertyChainNext)
            ByName.emplace(P->GetFName().GetIndex(), P);

        // Raw zeroed bytes stand in for an instance, and no constructor runs on them. The size and
        // offsets used here are read only after LinkStruct has run.
        std::vector<BYTE> Value(Layout->PropertiesSize, 0);
        for (TFieldIterator<UProperty> It(Layout); It; ++It)
        {
            const char* Text = It->IsA(UNameProperty::StaticClass()) ? "SomeName"
                               : It->IsA(UStrProperty::StaticClass()) ? "Some text of a property"
                               : It->IsA(UBoolProperty::StaticClass()) ? "True"
                                                                         : "12345";
            It->ImportText(Text, Value.data() + It->Offset, 0);
        }
        Lists.resize(InstanceCount);
        for (INT i = 0; i < InstanceCount; i++)
        {
            // Each list gets its own writer and its own copy of the bytes. The contents are equal,
            // but a load pass still walks 10,000 separate arrays.
            FNameWriter Out;
            Layout->SerializeTaggedProperties(Out, Value.data(), nullptr);
            Lists[i] = Out.Bytes;
        }
        // The byte vector knows nothing of the strings imported into it, so their values must be
        // destroyed before it goes out of scope.
        DestroyValues(Layout, Value.data());
    }
};

FStored& Stored()
{
    static FStored Instance;
    return Instance;
}

// The reference reader: the same tags and values, each property found in a
// hash of the struct's names.
void LoadByHash(FStored& S, FArchive& Ar, BYTE* Data)
{
    // Reading stops at the NAME_None tag that closes a list, or at an archive error, which would
    // otherwise leave the loop acting on a tag that was not read properly.
    for (;;)
    {
        FPropertyTag Tag;
        Ar << Tag;
        if (Ar.ErrorFlag || Tag.Name == NAME_None)
            break;
        auto Found = S.ByName.find(Tag.Name.GetIndex());
        UProperty* Property = Found != S.ByName.end() ? Found->second : nullptr;
        // A value is loaded only if name, type and array index all fit the layout. Element 2 of an
        // array lands at Offset + 2 * ElementSize.
        if (Property && Tag.Type == Property->GetID() && Tag.ArrayIndex < Property->ArrayDim)
            Tag.SerializeTaggedProperty(Ar, Property, Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize,
                                        Tag.Size);
        else
        {
            BYTE Skip;
            // An unmatched value is still consumed byte by byte, because the next tag begins right
            // after its Tag.Size bytes.
            for (INT i = 0; i < Tag.Size; i++)
                Ar << Skip;
        }
    }
}

// The reader is chosen at compile time, so the timed loop carries no test for it.
template <bool Engine>
void RunLoads(benchmark::State& State)
{
    FStored& S = Stored();
    // One buffer takes every load in turn, so each load after the first overwrites the values left
    // by the one before. They are destroyed once, after timing.
    std::vector<BYTE> Value(S.Layout->PropertiesSize, 0);
    for (auto _ : State)
    {
        for (const TArray<BYTE>& List : S.Lists)
        {
            FNameReader In(List);
            if constexpr (Engine)
                S.Layout->SerializeTaggedProperties(In, Value.data(), nullptr);
            else
                LoadByHash(S, In, Value.data());
        }
        benchmark::DoNotOptimize(Value.data());
    }
    State.SetItemsProcessed(State.iterations() * InstanceCount);
    DestroyValues(S.Layout, Value.data());
}

void BM_TaggedLoad(benchmark::State& State)
{
    RunLoads<true>(State);
}
void BM_TaggedLoadNameHash(benchmark::State& State)
{
    RunLoads<false>(State);
}

BENCHMARK(BM_TaggedLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedLoadNameHash)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"tagged load of 10k x 200 properties vs name hash lookup", "BM_TaggedLoad",
                           "BM_TaggedLoadNameHash"}});
}
