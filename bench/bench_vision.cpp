// Drawing through the vision-mode render proxies: 1,000,000 render-interface
// calls of a drawing mix (state push and pop, cull mode, transform, material,
// vertex streams, index buffer, draw) made through the heat-vision proxy and
// through the night-vision proxy, each against the same calls made directly
// on the interface they wrap. The wrapped interface is an out-of-line virtual
// implementation reached through an opaque pointer in all three cases.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "core/XnCoords.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnMaterial.h"

class UBenchHeatMaterial : public UMaterial
{
    DECLARE_CLASS(UBenchHeatMaterial, UMaterial, 0, Engine)
public:
    UBenchHeatMaterial() {}
};
IMPLEMENT_CLASS(UBenchHeatMaterial)

namespace
{
constexpr INT CallsPerDraw = 8;
constexpr INT Draws = 1000000 / CallsPerDraw;

// A device that keeps its state as the console's render interface does: a
// stack of saved transforms, the three current transforms (the camera ones
// stored with their second column negated), cull mode, streams, index buffer
// and material; drawing only counts. Never inlined into the caller.
class FBenchDevice : public FRenderInterface
{
public:
    struct FSaved
    {
        FMatrix LocalToWorld, WorldToCamera, CameraToScreen;
    };
    FSaved Stack[16];
    INT Depth = 0;
    FMatrix LocalToWorld, WorldToCamera, CameraToScreen;
    INT CullMode = 0;
    INT Shader = 0;
    FVertexStream* Streams[4] = {};
    FIndexBuffer* IndexBuffer = nullptr;
    INT BaseIndex = 0;
    INT Drawn = 0;
    UMaterial* Material = nullptr;

    __attribute__((noinline)) void PushState() override
    {
        Stack[Depth] = {LocalToWorld, WorldToCamera, CameraToScreen};
        Depth++;
    }
    __attribute__((noinline)) void PopState() override
    {
        Depth--;
        LocalToWorld = Stack[Depth].LocalToWorld;
        WorldToCamera = Stack[Depth].WorldToCamera;
        CameraToScreen = Stack[Depth].CameraToScreen;
    }
    __attribute__((noinline)) void SetCullMode(ECullMode Mode) override { CullMode = Mode; }
    __attribute__((noinline)) void SetTransform(ETransformType Type, FMatrix& Matrix) override
    {
        if (Type == TT_LocalToWorld)
        {
            LocalToWorld = Matrix;
            return;
        }
        FMatrix& Slot = Type == TT_WorldToCamera ? WorldToCamera : CameraToScreen;
        Slot = Matrix;
        for (INT i = 0; i < 4; i++)
            Slot.M[i][1] = -Slot.M[i][1];
    }
    __attribute__((noinline)) INT SetMaterial(UMaterial* InMaterial, FString*, UMaterial**) override
    {
        Material = InMaterial;
        return 1;
    }
    __attribute__((noinline)) INT SetVertexStreams(EVertexShader InShader, FVertexStream** InStreams,
                                                   INT NumStreams) override
    {
        Shader = InShader;
        for (INT i = 0; i < 4; i++)
            Streams[i] = i < NumStreams ? InStreams[i] : nullptr;
        return 0;
    }
    __attribute__((noinline)) INT SetIndexBuffer(FIndexBuffer* InIndexBuffer, INT InBaseIndex) override
    {
        IndexBuffer = InIndexBuffer;
        BaseIndex = InBaseIndex;
        return 0;
    }
    __attribute__((noinline)) void DrawPrimitive(EPrimitiveType, INT, INT NumPrimitives, INT, INT) override
    {
        Drawn += NumPrimitives;
    }
};

struct FScene
{
    FBenchDevice Device;
    FHeatVisionRIProxy Heat;
    FNightVisionRIProxy Night;
    FMatrix Matrix;
    FVertexStream* Streams[1] = {nullptr};
    UMaterial* Materials[4];

    FScene()
    {
        BenchQuietBegin();
        FName::StaticInit();
        UObject::StaticInit();
        BenchQuietEnd();
        // A plain material, one with a heat replacement, and both wrapped in
        // a modifier: the heat proxy's every path but the pass-through.
        UBenchHeatMaterial* Plain = ConstructObject<UBenchHeatMaterial>(UBenchHeatMaterial::StaticClass());
        Plain->HeatIntensity = 40;
        UBenchHeatMaterial* Hot = ConstructObject<UBenchHeatMaterial>(UBenchHeatMaterial::StaticClass());
        Hot->ThermalMaterial = Plain;
        UModifier* WrappedPlain = ConstructObject<UModifier>(UModifier::StaticClass());
        WrappedPlain->Material = Plain;
        UModifier* WrappedHot = ConstructObject<UModifier>(UModifier::StaticClass());
        WrappedHot->Material = Hot;
        Materials[0] = Plain;
        Materials[1] = Hot;
        Materials[2] = WrappedPlain;
        Materials[3] = WrappedHot;
        Matrix = FMatrix::Identity;
        Heat.RenderInterface = &Device;
        Night.RenderInterface = &Device;
    }
};

FScene& Scene()
{
    static FScene S;
    return S;
}

void DrawMix(FRenderInterface* RI, FScene& S)
{
    for (INT i = 0; i < Draws; i++)
    {
        RI->PushState();
        RI->SetCullMode(ECullMode(i & 1));
        RI->SetTransform(TT_LocalToWorld, S.Matrix);
        RI->SetMaterial(S.Materials[i & 3], nullptr, nullptr);
        RI->SetVertexStreams(EVertexShader(i & 7), S.Streams, 1);
        RI->SetIndexBuffer(nullptr, i);
        RI->DrawPrimitive(PT_TriangleList, 0, 2, 0, 3);
        RI->PopState();
    }
}

// 0: directly on the device, 1: through the heat proxy, 2: through the night
// proxy.
template <INT Through> void BM_DrawMix(benchmark::State& State)
{
    FScene& S = Scene();
    FRenderInterface* RI = Through == 0   ? (FRenderInterface*)&S.Device
                           : Through == 1 ? (FRenderInterface*)&S.Heat
                                          : (FRenderInterface*)&S.Night;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(RI);
        DrawMix(RI, S);
        benchmark::DoNotOptimize(S.Device.Drawn);
    }
    State.SetItemsProcessed(State.iterations() * Draws * CallsPerDraw);
}

BENCHMARK(BM_DrawMix<0>)->Name("DrawMix/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMix<1>)->Name("DrawMix/heat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMix<2>)->Name("DrawMix/night")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"10^6 drawing calls: heat proxy vs direct", "DrawMix/heat", "DrawMix/direct", 1.3},
                          {"10^6 drawing calls: night proxy vs direct", "DrawMix/night", "DrawMix/direct", 1.3}});
}
