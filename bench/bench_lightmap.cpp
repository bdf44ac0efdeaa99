// Lights of the level's surfaces:
// - a 64 x 64 run-time light map built from four point lights with shadow
//   bitmaps (FLightMap::GetTextureData, its cache entry dropped before each
//   build), against a plain loop doing the same work into a
//   std::vector<FColor>: the 3 x 3 smoothing read bit by bit, the falloff
//   from the table by the squared distance, the colour scaled and added with
//   saturation. Checked first: every texel's channels agree within 2 levels
//   (the engine steps the squared distance in fixed point);
// - FDynamicLight::SampleIntensity of 100,000 points and normals for each
//   effect (directional, cylinder, no incidence, spot, point), against the
//   same formulas written inline; the sums are checked equal first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnCache.h"
#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr INT MapSize = 64, LightCount = 4, SampleCount = 100000;

// Fixed start value, so each run draws the same sequence and the scene, the points and the normals
// come out alike from run to run.
DWORD GSeed = 104;
FLOAT Random(FLOAT Range)
{
    // The product wraps at 32 bits by design. The low eight bits are dropped and the other 24 fit
    // a FLOAT exactly, so the fraction runs from 0 to just under 1.
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// A level holding one floor surface with a 64 x 64 light map of 8-unit
// texels and four white-ish point lights over it, each with a bitmap over the
// part of the map it reaches and a random shadow pattern.
struct FLightMapScene
{
    ULevel* Level = nullptr;
    UModel* Model = nullptr;
    std::vector<AActor*> Lights;

    FLightMapScene()
    {
        // Names, classes and the object system are set up before the first ConstructObject, which
        // needs all three.
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        GSceneMem.Init(32768);
        GCache.Init(1 << 22, 1024, nullptr, 0);
        Level = ConstructObject<ULevel>(ULevel::StaticClass());
        Model = ConstructObject<UModel>(UModel::StaticClass(), Level);
        Level->Model = Model;
        ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass(), Level);
        Info->Brightness = 1.0f;
        Info->AmbientBrightness = 64;
        Info->AmbientSaturation = 255;
        // The level info goes in first, because BuildPlain and FSamples fetch it again as
        // Actors(0) with an unchecked cast.
        Level->Actors.AddItem(Info);
        FBspSurf& Surf = *new (Model->Surfs) FBspSurf;
        // A level floor facing up. BuildPlain writes this normal into its height formula, so
        // tilting the plane means changing that too.
        Surf.Plane = FPlane(0, 0, 1, 0);
        FLightMap& M = *new (Model->LightMaps) FLightMap;
        M.Level = Level;
        M.SizeX = M.SizeY = MapSize;
        M.UAxis = FVector(8, 0, 0);
        M.VAxis = FVector(0, 8, 0);
        for (INT i = 0; i < LightCount; i++)
        {
            AActor* L = ConstructObject<AActor>(AActor::StaticClass(), Level);
            L->Level = Info;
            L->LightType = 1;
            L->LightBrightness = 200.0f + 10.0f * i;
            L->LightHue = (BYTE)(60 * i);
            L->LightSaturation = 200;
            L->LightRadius = 9.0f + i; // 250 to 325
            // The map spans 64 * 8 = 512 units a side. X and Y stay within 64 to 448 and Z within
            // 32 to 128, so every light hangs above the map with a height over zero.
            L->Location = FVector(64 + Random(384), 64 + Random(384), 32 + Random(96));
            Lights.push_back(L);
            FLightBitmap& B = *new (M.Bitmaps) FLightBitmap;
            B.LightActor = L;
            // Reach is in texels. With a radius of 250 it is 31.25, so a light at X = 64 (texel 8)
            // covers -23.25 to 39.25, cut to columns 0 to 39. The division ignores Pan, so the box
            // is right only while the map starts at the origin.
            const FLOAT Reach = L->WorldLightRadius() / 8.0f;
            B.MinX = std::max(0, (INT)(L->Location.X / 8.0f - Reach));
            B.MinY = std::max(0, (INT)(L->Location.Y / 8.0f - Reach));
            B.MaxX = std::min(MapSize - 1, (INT)(L->Location.X / 8.0f + Reach));
            B.MaxY = std::min(MapSize - 1, (INT)(L->Location.Y / 8.0f + Reach));
            B.SizeY = B.MaxY - B.MinY + 1;
            // Bytes a row, rounded up: columns 0 to 39 give (39 + 8) / 8 = 5 bytes, and 41 columns
            // would give 6.
            B.Stride = (B.MaxX - B.MinX + 8) / 8;
            // About one byte in five gets a mixed pattern and the rest are fully lit. The test
            // turns on the top bits of the number just drawn, while the pattern is its lowest
            // eight, so a low draw does not fix the pattern.
            for (INT k = 0; k < B.Stride * B.SizeY; k++)
                B.Bits.AddItem(Random(1.0f) < 0.2f ? (BYTE)(GSeed >> 8) : 0xFF);
        }
    }
    FLightMap& Map() { return Model->LightMaps(0); }
};

FLightMapScene& Scene()
{
    // Built on first use and never deleted, so references into it hold until the process ends.
    static FLightMapScene* S = new FLightMapScene;
    return *S;
}

void BuildEngine(std::vector<FColor>& Out)
{
    // Without the flush, later passes could be served from the cache and would time a copy in
    // place of a build.
    GCache.Flush(0, 0, 1);
    // Out must already hold MapSize * MapSize colours; a row is 4 * 64 = 256 bytes.
    Scene().Map().GetTextureData(0, Out.data(), 4 * MapSize, TEXF_RGBA8, 0);
}

// The plain build: every step written out for one texel at a time.
void BuildPlain(std::vector<FColor>& Out)
{
    FLightMapScene& S = Scene();
    const FLightMap& M = S.Map();
    const AZoneInfo* Info = (AZoneInfo*)S.Level->Actors(0);
    const FPlane A = FGetHSV(Info->AmbientHue, Info->AmbientSaturation, Info->AmbientBrightness);
    const auto ToByte = [](FLOAT C) { return (BYTE)std::min(255, std::max(0, (INT)(255.0f * C))); };
    // Half the ambient colour is the base under every light. Alpha 127 stays only on texels that
    // no bitmap's box covers.
    std::fill(Out.begin(), Out.end(), FColor(ToByte(A.X * 0.5f), ToByte(A.Y * 0.5f), ToByte(A.Z * 0.5f), 127));
    // The nine weights add up to 320, the divisor used for each row below.
    static const INT Kernel[3][3] = {{24, 40, 24}, {40, 64, 40}, {24, 40, 24}};
    for (const FLightBitmap& B : M.Bitmaps)
    {
        const FDynamicLight& L = *B.LightActor->DynamicLight;
        // Maps the squared distance to a table index: 4093 at the radius, 1023 at half of it. The
        // floor of 1 keeps the division from blowing up on a tiny radius.
        const FLOAT R = std::max(L.Radius, 1.0f), K = 4093.0f / (R * R);
        // The surface is flat, so the light's height over it is the same for every texel and is
        // worked out once per light.
        const FLOAT Height = std::fabs((L.Position - M.Pan) | FVector(0, 0, 1)) / L.Radius;
        // Neighbours outside the bitmap repeat its edge. The X limit is the last stored bit, not
        // the last column, so the right edge can read the row's padding bits. Bits run from the
        // lowest up: x = 10 is bit 2 of byte 1.
        const auto Bit = [&](INT x, INT y) {
            x = std::clamp(x, 0, 8 * B.Stride - 1);
            y = std::clamp(y, 0, B.SizeY - 1);
            return (B.Bits(y * B.Stride + x / 8) >> (x % 8)) & 1;
        };
        for (INT y = B.MinY; y <= B.MaxY; y++)
            for (INT x = B.MinX; x <= B.MaxX; x++)
            {
                const INT bx = x - B.MinX, by = y - B.MinY;
                INT Sum = 0;
                for (INT j = -1; j <= 1; j++)
                    for (INT i = -1; i <= 1; i++)
                        Sum += Bit(bx + i, by + j) * Kernel[j + 1][i + 1];
                // Each kernel row is scaled on its own, as the table does.
                INT Seen = 0;
                for (INT j = -1; j <= 1; j++)
                {
                    INT Row = 0;
                    for (INT i = -1; i <= 1; i++)
                        Row += Bit(bx + i, by + j) * Kernel[j + 1][i + 1];
                    // The division truncates row by row, so a fully lit texel gets 70 + 114 + 70 =
                    // 254, where dividing the whole sum once would give 255.
                    Seen += 255 * Row / 320;
                }
                (void)Sum;
                // Measured from the texel's centre, hence the halves.
                const FVector V = M.Pan + M.UAxis * (x + 0.5f) + M.VAxis * (y + 0.5f) - L.Position;
                const INT N = (INT)(0.5f + K * V.SizeSquared());
                // The test on N also guards the table read. The mask keeps the low eight bits, so
                // a value above 255 would wrap, not saturate.
                const INT I = Seen && N < 4096 ? (INT)std::floor(Seen * Height * LightingTables.Falloff[N] + 0.5f) & 255 : 0;
                FColor& T = Out[y * MapSize + x];
                // Lights pile up on what is already there: 220 with I = 100 and a channel of 0.5
                // gives 270, stored as 255.
                const auto Add = [I](BYTE& C, FLOAT Channel) {
                    C = (BYTE)std::min(255, C + std::min(255, (INT)(I * std::clamp(Channel, 0.0f, 255.0f))));
                };
                Add(T.R, L.Color.X);
                Add(T.G, L.Color.Y);
                Add(T.B, L.Color.Z);
                // Set for the whole box, shadowed texels included.
                T.A = 255;
            }
    }
}

void CheckBuilds()
{
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    std::vector<FColor> Engine(MapSize * MapSize), Plain(MapSize * MapSize);
    // The engine build goes first: BuildPlain dereferences each actor's DynamicLight, which the
    // scene's constructor does not assign itself.
    BuildEngine(Engine);
    BuildPlain(Plain);
    INT Worst = 0;
    for (INT i = 0; i < MapSize * MapSize; i++)
    {
        const FColor &E = Engine[i], &P = Plain[i];
        // Alpha counts too, so a box that is off by one texel shows up as 127 against 255 and
        // fails.
        Worst = std::max({Worst, std::abs(E.R - P.R), std::abs(E.G - P.G), std::abs(E.B - P.B), std::abs(E.A - P.A)});
    }
    if (Worst > 2)
    {
        std::fprintf(stderr, "light maps differ by %i levels\n", Worst);
        std::abort();
    }
}

void BM_LightMapBuild(benchmark::State& State)
{
    // Runs before the timed loop, so neither the scene's construction nor the comparison is
    // measured.
    CheckBuilds();
    std::vector<FColor> Out(MapSize * MapSize);
    for (auto _ : State)
    {
        BuildEngine(Out);
        benchmark::DoNotOptimize(Out.data());
    }
}
void BM_LightMapPlain(benchmark::State& State)
{
    CheckBuilds();
    std::vector<FColor> Out(MapSize * MapSize);
    for (auto _ : State)
    {
        BuildPlain(Out);
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_LightMapBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightMapPlain)->Unit(benchmark::kMicrosecond);

/*-----------------------------------------------------------------------------
	Sampled intensity.
-----------------------------------------------------------------------------*/

const BYTE Effects[] = {20, 17, 13, 8, 0};

// One set of points and normals serves every effect. Lights[e] is built from Effects[e], and the
// benchmark arguments and the labels in main follow the same order.
struct FSamples
{
    std::vector<FVector> Points, Normals;
    std::vector<FDynamicLight> Lights;
    FSamples()
    {
        // Brings up the object system and the level before any light actor is constructed.
        FLightMapScene& S = Scene();
        for (INT i = 0; i < SampleCount; i++)
        {
            Points.push_back(FVector(Random(600) - 300, Random(600) - 300, Random(600) - 300));
            Normals.push_back(FVector(Random(2) - 1, Random(2) - 1, Random(2) - 1).SafeNormal());
        }
        for (BYTE Effect : Effects)
        {
            AActor* A = ConstructObject<AActor>(AActor::StaticClass(), S.Level);
            A->Level = (ALevelInfo*)S.Level->Actors(0);
            A->LightType = 1;
            A->LightBrightness = 255.0f;
            A->LightSaturation = 255;
            A->LightEffect = Effect;
            // Pairs with the 0.25 that SumInline is given as its cone (64 / 256); change them
            // together.
            A->LightCone = 64;
            A->LightRadius = 11.0f;
            A->Rotation = FRotator(-12000, 3000, 0);
            // Made last, once the actor's light fields are filled in.
            Lights.emplace_back(A);
        }
    }
};

FSamples& Samples()
{
    static FSamples* S = new FSamples;
    return *S;
}

FLOAT SumEngine(const FDynamicLight& L)
{
    const FSamples& S = Samples();
    FLOAT Sum = 0.0f;
    for (INT i = 0; i < SampleCount; i++)
        Sum += L.SampleIntensity(S.Points[i], S.Normals[i]);
    return Sum;
}

// The formulas of each effect, inline.
FLOAT SumInline(const FDynamicLight& L, BYTE Effect, FLOAT Cone)
{
    const FSamples& S = Samples();
    // Added up as FLOAT in the same order as SumEngine, so rounding builds up alike in both sums.
    FLOAT Sum = 0.0f;
    const FLOAT R = L.Radius;
    for (INT i = 0; i < SampleCount; i++)
    {
        const FVector& X = S.Points[i];
        const FVector& N = S.Normals[i];
        FLOAT Out = 0.0f;
        if (Effect == 20)
        {
            // Only the angle counts: a surface squarely facing the light has E = -1 and gives 2,
            // one turned away gives 0.
            const FLOAT E = L.Direction | N;
            Out = E < 0.0f ? -2.0f * E : 0.0f;
        }
        else
        {
            const FVector D = L.Position - X;
            const FLOAT DistSq = D.SizeSquared(), Dist = std::sqrt(DistSq);
            if (Effect == 17)
            {
                // The falloff uses the horizontal distance only, while the cut-off uses the full
                // one. At half the radius sideways F is 0.75 and the result 1.5; the normal plays
                // no part.
                const FLOAT F = 1.0f - (D.X * D.X + D.Y * D.Y) / (R * R);
                Out = Dist < R && F > 0.0f ? 2.0f * F : 0.0f;
            }
            else
            {
                // Not yet divided by the distance. A positive value also rules out Dist = 0, which
                // the divisions below rely on.
                const FLOAT Facing = D | N;
                if (Facing > 0.0f)
                {
                    // The normal matters only through its sign here. The 1.02 keeps the root's
                    // argument above zero up to the radius, where the result is still about 0.28
                    // before it drops to 0.
                    if (Effect == 13)
                        Out = Dist < R ? 2.0f * std::sqrt(1.02f - Dist / R) : 0.0f;
                    else if (Dist <= R)
                    {
                        // The curve falls from 1 at the light through 0.5 at half the radius to 0
                        // at the radius.
                        const FLOAT U = Dist / R;
                        Out = 2.0f * (Facing / Dist) * (1.0f - 3.0f * U * U + 2.0f * U * U * U);
                        if (Effect == 8 && Out > 0.0f)
                        {
                            // Comparing squares loses the sign, so points behind the light are
                            // thrown out first.
                            const FLOAT Along = -(D | L.Direction), Edge = 1.0f - Cone;
                            if (Along <= 0.0f || Along * Along <= Edge * Edge * DistSq)
                                Out = 0.0f;
                            else
                            {
                                // With a cone of 0.25 the edge lies at a cosine of 0.75. A cosine
                                // of 0.875 gives F = 0.5 and a quarter of the light.
                                const FLOAT F = (Along / Dist - Edge) / Cone;
                                Out *= F * F;
                            }
                        }
                        else if (Effect == 8)
                            Out = 0.0f;
                    }
                }
            }
        }
        Sum += Out;
    }
    return Sum;
}

void CheckSamples()
{
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    for (INT e = 0; e < 5; e++)
    {
        const FLOAT A = SumEngine(Samples().Lights[e]), B = SumInline(Samples().Lights[e], Effects[e], 0.25f);
        // The limit is relative for sums above 1 and absolute below. The negated comparison makes
        // a NaN fail as well, and a sum of zero is refused because two empty results would agree.
        if (!(std::fabs(A - B) <= 1e-4f * std::max(1.0f, std::fabs(B))) || A <= 0.0f)
        {
            std::fprintf(stderr, "effect %i: sums %f and %f\n", Effects[e], A, B);
            std::abort();
        }
    }
}

void BM_SampleIntensity(benchmark::State& State)
{
    CheckSamples();
    // The benchmark's argument is an index into Effects, not the effect's own number.
    const FDynamicLight& L = Samples().Lights[State.range(0)];
    for (auto _ : State)
        benchmark::DoNotOptimize(SumEngine(L));
}
void BM_SampleInline(benchmark::State& State)
{
    CheckSamples();
    const INT e = (INT)State.range(0);
    const FDynamicLight& L = Samples().Lights[e];
    for (auto _ : State)
        benchmark::DoNotOptimize(SumInline(L, Effects[e], 0.25f));
}
// The range 0 to 4 must cover Effects exactly; each value becomes the "/n" suffix of a name used
// in main.
BENCHMARK(BM_SampleIntensity)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleInline)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Benchmarks are paired by name as plain strings, so the compiler will not notice a renamed
    // function or a reordered effect here.
    return RunBenchmarks(
        argc, argv,
        {{"64 x 64 light map, 4 lights, vs plain loop", "BM_LightMapBuild", "BM_LightMapPlain", 1.2},
         {"sample intensity, directional, vs inline", "BM_SampleIntensity/0", "BM_SampleInline/0", 1.1},
         {"sample intensity, cylinder, vs inline", "BM_SampleIntensity/1", "BM_SampleInline/1", 1.1},
         {"sample intensity, no incidence, vs inline", "BM_SampleIntensity/2", "BM_SampleInline/2", 1.1},
         {"sample intensity, spot, vs inline", "BM_SampleIntensity/3", "BM_SampleInline/3", 1.1},
         {"sample intensity, point, vs inline", "BM_SampleIntensity/4", "BM_SampleInline/4", 1.1}});
}
