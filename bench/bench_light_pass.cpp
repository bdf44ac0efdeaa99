// The light-projector pass interface: 100,000 calls (materials, vertex
// streams, draws, and the lighting calls it drops) through it onto a
// recording interface, against the same calls made directly on that
// interface with each material's light chain built beforehand; what the
// recording interface received is checked equal first, and the engine heap
// calls of the measured passes are counted (none a call).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/projectors/XnLightProjectorPass.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT CallCount = 100000;

// Records what it receives, in a buffer made once: each call's kind and
// arguments (a material's receiver, a shader and stream count, a draw's
// primitives); Sum folds the records for the check.
class FCountingInterface : public FRenderInterface
{
public:
    struct FRecord
    {
        INT Kind;
        INT A, B;
        uintptr_t P;
    };
    static constexpr INT Capacity = 1 << 16;
    std::vector<FRecord> Records = std::vector<FRecord>(Capacity);
    INT Count = 0;
    uintptr_t Sum = 0;

    void Add(INT Kind, INT A, INT B, uintptr_t P)
    {
        FRecord& R = Records[Count++ & (Capacity - 1)];
        R = FRecord{Kind, A, B, P};
        Sum = Sum * 31 + (uintptr_t)Kind + (uintptr_t)A * 7 + (uintptr_t)B * 13 + P;
    }
    INT SetMaterial(UMaterial* Material, FString*, UMaterial**) override
    {
        UFinalBlend* Blend = (UFinalBlend*)Material;
        UCombiner* Outer = (UCombiner*)Blend->Material;
        Add(0, Blend->FrameBufferBlending, 0, (uintptr_t)((UCombiner*)Outer->Material1)->Material1);
        return 1;
    }
    INT SetVertexStreams(EVertexShader Shader, FVertexStream**, INT NumStreams) override
    {
        Add(1, (INT)Shader, NumStreams, 0);
        return 0;
    }
    void DrawPrimitive(EPrimitiveType Type, INT, INT NumPrimitives, INT, INT) override
    {
        Add(2, (INT)Type, NumPrimitives, 0);
    }
};

struct FPassScene
{
    AKvLightProjector* Light = nullptr;
    UKvLightBitmapMaterial* View = nullptr;
    std::vector<UMaterial*> Materials;
    // The reference's chains, one per material, built beforehand.
    std::vector<UFinalBlend*> Chains;
};

template <class T>
T* NewBenchObject()
{
    return ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
}

FPassScene& Scene()
{
    static FPassScene S;
    if (S.Light)
        return S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    GGlobalTempObjects = NewBenchObject<UGlobalTempObjects>();
    GGlobalTempObjects->AddToRoot();
    S.Light = NewBenchObject<AKvLightProjector>();
    S.Light->ProjectedMaterial = NewBenchObject<UTexture>();
    S.View = NewBenchObject<UKvLightBitmapMaterial>();
    for (INT i = 0; i < 16; i++)
    {
        UTexture* Texture = NewBenchObject<UTexture>();
        if (i % 2)
        {
            UShader* Shader = NewBenchObject<UShader>();
            Shader->Diffuse = Texture;
            S.Materials.push_back(Shader);
        }
        else
            S.Materials.push_back(Texture);
        UTexMatrix* Projection = NewBenchObject<UTexMatrix>();
        Projection->Material = S.Light->ProjectedMaterial;
        UTexMatrix* Shadow = NewBenchObject<UTexMatrix>();
        Shadow->Material = S.View;
        UCombiner* Inner = NewBenchObject<UCombiner>();
        Inner->Material1 = Texture;
        Inner->Material2 = Projection;
        UCombiner* Outer = NewBenchObject<UCombiner>();
        Outer->Material1 = Inner;
        Outer->Material2 = Shadow;
        UFinalBlend* Blend = NewBenchObject<UFinalBlend>();
        Blend->Material = Outer;
        Blend->FrameBufferBlending = 4;
        S.Chains.push_back(Blend);
    }
    return S;
}

// A draw's calls: the lighting, fog, cull and detail calls the pass drops,
// a material, the streams, a draw; ten calls a draw.
template <class MaterialOf>
void Draws(FRenderInterface& Interface, INT Count, INT OddShader, MaterialOf&& Material)
{
    // Called as the renderer calls it: through a pointer of unknown kind.
    FRenderInterface* Opaque = &Interface;
    benchmark::DoNotOptimize(Opaque);
    FRenderInterface& Target = *Opaque;
    FDynamicLight* None = nullptr;
    for (INT i = 0; i < Count; i++)
    {
        Target.EnableLighting(1, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
        Target.SetAmbientLight(FColor(0, 0, 0, 255));
        Target.SetLight(0, None);
        Target.SetCullMode(ECullMode(0));
        Target.SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0, 0));
        Target.SetGlobalColor(FColor(255, 255, 255, 255));
        Target.SetDetailTexture(nullptr);
        Target.SetMaterial(Material(i), nullptr, nullptr);
        Target.SetVertexStreams(EVertexShader(i % 2 ? OddShader : 0), nullptr, 1 + i % 3);
        Target.DrawPrimitive(EPrimitiveType(0), 0, 1 + i % 7, 0, 100);
    }
}

// The reference: the same calls straight onto the interface, vertex
// shader 6 in place of 5 and each material's chain built beforehand.
void ReferenceDraws(FCountingInterface& Target, INT Count, FPassScene& S)
{
    Draws(Target, Count, 6, [&](INT i) { return S.Chains[i % S.Chains.size()]; });
}

uintptr_t PassSum(FPassScene& S, FCountingInterface& Target, INT DrawCount)
{
    Target.Count = 0;
    Target.Sum = 0;
    {
        FLightProjectorPassRenderInterface Pass(&Target, S.Light, S.View);
        Draws(Pass, DrawCount, 5, [&](INT i) { return S.Materials[i % S.Materials.size()]; });
    }
    return Target.Sum;
}

uintptr_t ReferenceSum(FPassScene& S, FCountingInterface& Target, INT DrawCount)
{
    Target.Count = 0;
    Target.Sum = 0;
    ReferenceDraws(Target, DrawCount, S);
    return Target.Sum;
}

void Check(FPassScene& S)
{
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    FCountingInterface Pass, Reference;
    if (PassSum(S, Pass, CallCount / 10) != ReferenceSum(S, Reference, CallCount / 10) || Pass.Count != Reference.Count)
    {
        fprintf(stderr, "bench_light_pass: the pass and the reference delivered different calls\n");
        exit(1);
    }
}

void Run(benchmark::State& State, bool bPass)
{
    FPassScene& S = Scene();
    Check(S);
    FCountingInterface Target;
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    uintptr_t Sum = 0;
    for (auto _ : State)
        Sum += bPass ? PassSum(S, Target, CallCount / 10) : ReferenceSum(S, Target, CallCount / 10);
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Sum);
    State.counters["AllocsPerCall"] = (double)Counter.Calls / ((double)State.iterations() * CallCount);
    State.SetItemsProcessed(State.iterations() * CallCount);
}

void BM_LightPassInterface(benchmark::State& State) { Run(State, true); }
void BM_LightPassReference(benchmark::State& State) { Run(State, false); }
BENCHMARK(BM_LightPassInterface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightPassReference)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"light-projector pass interface, 100,000 calls, vs direct calls with built chains",
                           "BM_LightPassInterface", "BM_LightPassReference", 1.3}});
}
