// Drawing through the vision-mode render proxies: 1,000,000 render-interface
// calls of a drawing mix (state push and pop, cull mode, transform, material,
// vertex streams, index buffer, draw) made through the heat-vision proxy and
// through the night-vision proxy. The heat proxy is judged against the same
// mix drawn in heat vision without a proxy: the calls go straight to the
// device with heat vision's material choice, heat-table calls and shader
// swap written in at the call, and the two are checked to leave the same
// calls on the device and the same heat-table state. The night proxy, and the
// heat proxy for information, are set beside the mix drawn directly on the
// device, which does none of the heat work. The device is an out-of-line
// virtual implementation reached through an opaque pointer in every case.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/BenchMain.h"
#include "core/XnCoords.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/PSX2RenderHeat.h"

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

// The console device the heat-table calls reach: it keeps the table state
// and the intensity, and counts the reference materials bound through it.
class FBenchHeatDevice : public FPSX2RenderInterface
{
public:
    INT Binds = 0;
    UMaterial* Bound = nullptr;
    __attribute__((noinline)) INT SetMaterial(UMaterial* Material, FString*, UMaterial**) override
    {
        Binds++;
        Bound = Material;
        return 1;
    }
};

struct FScene
{
    FBenchDevice Device;
    FBenchHeatDevice HeatDevice;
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
        PSX2RenderInterface = &HeatDevice;
    }
};

FScene& Scene()
{
    static FScene S;
    return S;
}

// The mix, on a render interface or on the inline heat drawing below.
template <class FTarget> void DrawMix(FTarget* RI, FScene& S)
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

// Heat vision as a renderer without a proxy would draw it: each call goes
// straight to the device, with the heat work written in where the call is
// made. Nothing here is virtual; the compiler inlines it into the mix. The
// pass-through flag is the device's own (the emitters set it on the
// interface they draw with).
struct FInlineHeatDrawing
{
    FRenderInterface* Device;
    UClass* ModifierClass; // looked up once, before drawing

    void PushState() { Device->PushState(); }
    void PopState() { Device->PopState(); }
    void SetCullMode(ECullMode Mode) { Device->SetCullMode(Mode); }
    void SetTransform(ETransformType Type, FMatrix& Matrix) { Device->SetTransform(Type, Matrix); }
    INT SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex)
    {
        return Device->SetIndexBuffer(IndexBuffer, BaseIndex);
    }
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex)
    {
        Device->DrawPrimitive(Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
    }
    // Vertex shader 5 is drawn with shader 8 in heat vision.
    INT SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams)
    {
        return Device->SetVertexStreams(Shader == EVertexShader(5) ? EVertexShader(8) : Shader, Streams, NumStreams);
    }
    // The material under its modifiers decides: its heat replacement goes to
    // the device with the heat table off; else the table draws it at its
    // heat (16 without a material) against its heat reference material.
    INT SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
    {
        if (Device->bPassThrough)
        {
            Device->bPassThrough = 0;
            PSX2Render_SetHeatTableActive(false);
            return Device->SetMaterial(Material, ErrorString, ErrorMaterial);
        }
        while (Material && Material->IsA(ModifierClass))
            Material = static_cast<UModifier*>(Material)->Material;
        if (Material && Material->ThermalMaterial)
        {
            PSX2Render_SetHeatTableActive(false);
            return Device->SetMaterial(Material->ThermalMaterial, ErrorString, ErrorMaterial);
        }
        PSX2Render_SetHeatTableActive(true);
        PSX2Render_SetHeatIntensity(Material ? Material->HeatIntensity : 16);
        return PSX2Render_SetHeatReferenceMaterial(Material ? Material->HeatReferenceMaterial : nullptr, ErrorString,
                                                   ErrorMaterial);
    }
};

// A device that also folds every call it receives, with its arguments and
// the heat-table state at that moment, into a digest: two drawings that
// leave the same digest, call count and final state made the same calls.
class FDigestDevice : public FBenchDevice
{
public:
    uint64_t Digest = 1469598103934665603ull;
    INT Calls = 0;

    void Record(INT Call, uint64_t A = 0, uint64_t B = 0)
    {
        const FBenchHeatDevice& Heat = *static_cast<FBenchHeatDevice*>(PSX2RenderInterface);
        for (uint64_t Value : {(uint64_t)Call, A, B, (uint64_t)Heat.Binds, (uint64_t)Heat.HeatIntensity,
                               (uint64_t)Heat.bHeatTableActive, (uint64_t)(uintptr_t)Heat.Bound})
            Digest = (Digest ^ Value) * 1099511628211ull;
        Calls++;
    }

    void PushState() override
    {
        FBenchDevice::PushState();
        Record(0);
    }
    void PopState() override
    {
        FBenchDevice::PopState();
        Record(1);
    }
    void SetCullMode(ECullMode Mode) override
    {
        FBenchDevice::SetCullMode(Mode);
        Record(2, Mode);
    }
    void SetTransform(ETransformType Type, FMatrix& Matrix) override
    {
        FBenchDevice::SetTransform(Type, Matrix);
        Record(3, Type, (uintptr_t)&Matrix);
    }
    INT SetMaterial(UMaterial* InMaterial, FString* ErrorString, UMaterial** ErrorMaterial) override
    {
        Record(4, (uintptr_t)InMaterial);
        return FBenchDevice::SetMaterial(InMaterial, ErrorString, ErrorMaterial);
    }
    INT SetVertexStreams(EVertexShader InShader, FVertexStream** InStreams, INT NumStreams) override
    {
        Record(5, InShader, (uintptr_t)InStreams + NumStreams);
        return FBenchDevice::SetVertexStreams(InShader, InStreams, NumStreams);
    }
    INT SetIndexBuffer(FIndexBuffer* InIndexBuffer, INT InBaseIndex) override
    {
        Record(6, (uintptr_t)InIndexBuffer, InBaseIndex);
        return FBenchDevice::SetIndexBuffer(InIndexBuffer, InBaseIndex);
    }
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override
    {
        FBenchDevice::DrawPrimitive(Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
        Record(7, Type | (uint64_t)FirstIndex << 32,
               NumPrimitives | (uint64_t)MinIndex << 20 | (uint64_t)MaxIndex << 40);
    }
};

// What a drawing of the mix left: the device's digest and the heat table.
struct FDrawnHeat
{
    uint64_t Digest;
    INT Calls, Drawn, HeatCalls, Intensity;
    bool bTableActive;
    UMaterial* ReferenceMaterial;
    bool operator==(const FDrawnHeat&) const = default;
};

template <class FDraw> FDrawnHeat DrawHeatOnce(FDraw Draw)
{
    FDigestDevice Device;
    FBenchHeatDevice Heat;
    FPSX2RenderInterface* Kept = PSX2RenderInterface;
    PSX2RenderInterface = &Heat;
    Draw(&Device);
    PSX2RenderInterface = Kept;
    return {Device.Digest, Device.Calls, Device.Drawn, Heat.Binds, Heat.HeatIntensity, (bool)Heat.bHeatTableActive,
            Heat.Bound};
}

// Whether the mix through the heat proxy and the inline heat drawing leave
// the same calls on the device and the same heat-table state.
bool HeatDrawingsAgree(FScene& S)
{
    const FDrawnHeat ThroughProxy = DrawHeatOnce(
        [&](FRenderInterface* Device)
        {
            FHeatVisionRIProxy Heat;
            Heat.RenderInterface = Device;
            DrawMix((FRenderInterface*)&Heat, S);
        });
    const FDrawnHeat Inline = DrawHeatOnce(
        [&](FRenderInterface* Device)
        {
            FInlineHeatDrawing Heat{Device, UModifier::StaticClass()};
            DrawMix(&Heat, S);
        });
    return ThroughProxy == Inline;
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

// The mix in heat vision without a proxy, on the same device; checked once
// against the heat proxy.
void BM_DrawMixHeatInline(benchmark::State& State)
{
    FScene& S = Scene();
    FRenderInterface* Device = &S.Device;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Device);
        FInlineHeatDrawing Heat{Device, UModifier::StaticClass()};
        DrawMix(&Heat, S);
        benchmark::DoNotOptimize(S.Device.Drawn);
    }
    State.SetItemsProcessed(State.iterations() * Draws * CallsPerDraw);
    static const bool bAgree = HeatDrawingsAgree(S);
    if (!bAgree)
        State.SkipWithError("the heat proxy and the inline heat drawing leave different calls or heat state");
}

BENCHMARK(BM_DrawMix<0>)->Name("DrawMix/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMix<1>)->Name("DrawMix/heat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMix<2>)->Name("DrawMix/night")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMixHeatInline)->Name("DrawMix/heat-inline")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"10^6 drawing calls: heat proxy vs heat drawn inline", "DrawMix/heat",
                           "DrawMix/heat-inline", 1.3},
                          {"10^6 drawing calls: night proxy vs direct", "DrawMix/night", "DrawMix/direct", 1.3},
                          {"10^6 drawing calls: heat proxy vs direct (no heat work)", "DrawMix/heat",
                           "DrawMix/direct"}});
}
