// Rotators to coordinate systems and vector transforms through the sine table
// of GMath, against the same computed with the math library's sinf and cosf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnMath.h"

namespace
{

// Times two ways of turning rotators into coordinate systems, alone and followed by vector
// transforms. Both variants read one set of pseudo-random rotators and vectors, made on the first
// call of Input and shared from then on, so they do equal work on equal data. A template flag
// picks the / operator on the identity coordinates or DivideWithLibm, and the results go through
// DoNotOptimize, without which the work could be dropped.
constexpr INT NumItems = 1024;

struct FInput
{
    std::vector<FRotator> Rotators;
    std::vector<FVector> Vectors;
    FInput()
    {
        DWORD Seed = 1;
        auto Next = [&Seed]() { return Seed = Seed * 196314165u + 907633515u; };
        for (INT i = 0; i < NumItems; i++)
        {
            // The top 16 bits give 0 to 65535, one full turn per component. C++ leaves the order
            // of these three calls open, so values may differ between compilers, but not between
            // the variants of one build.
            Rotators.emplace_back(static_cast<INT>(Next() >> 16), static_cast<INT>(Next() >> 16),
                                  static_cast<INT>(Next() >> 16));
            Vectors.emplace_back(static_cast<FLOAT>(Next() >> 20), static_cast<FLOAT>(Next() >> 20),
                                 static_cast<FLOAT>(Next() >> 20));
        }
    }
};

const FInput& Input()
{
    static const FInput Data;
    return Data;
}

// The same plane rotations as FCoords::operator/=, with library sines.
FCoords DivideWithLibm(FCoords C, const FRotator& R)
{
    // 65536 units make a turn, so a yaw of 16384 becomes about 1.5708 and takes the X axis (1, 0,
    // 0) to about (0, 1, 0).
    const FLOAT Scale = 6.2831853f / 65536.0f;
    const FLOAT SY = sinf(R.Yaw * Scale), CY = cosf(R.Yaw * Scale);
    const FLOAT SP = sinf(R.Pitch * Scale), CP = cosf(R.Pitch * Scale);
    const FLOAT SR = sinf(R.Roll * Scale), CR = cosf(R.Roll * Scale);
    for (FVector* V : {&C.Origin, &C.XAxis, &C.YAxis, &C.ZAxis})
    {
        // A and B keep the old pair, because the first store of each rotation overwrites an input
        // of the second. Roll, pitch and yaw must stay in this order, as each turns the result of
        // the one before.
        FLOAT A = V->Y, B = V->Z;
        V->Y = A * CR + B * SR;
        V->Z = -A * SR + B * CR;
        A = V->X;
        B = V->Z;
        V->X = A * CP - B * SP;
        V->Z = A * SP + B * CP;
        A = V->X;
        B = V->Y;
        V->X = A * CY - B * SY;
        V->Y = A * SY + B * CY;
    }
    return C;
}

template <bool UseTable>
void RotatorToCoords(benchmark::State& State)
{
    const FInput& In = Input();
    for (auto _ : State)
        for (INT i = 0; i < NumItems; i++)
        {
            FCoords C = UseTable ? GMath.IdentityCoords / In.Rotators[i]
                                 : DivideWithLibm(GMath.IdentityCoords, In.Rotators[i]);
            benchmark::DoNotOptimize(C);
        }
    State.SetItemsProcessed(State.iterations() * NumItems);
}

// The conversion is timed together with two transforms per item, and the reported item count is of
// rotators, not of vectors.
template <bool UseTable>
void TransformVectors(benchmark::State& State)
{
    const FInput& In = Input();
    for (auto _ : State)
        for (INT i = 0; i < NumItems; i++)
        {
            const FCoords C = UseTable ? GMath.IdentityCoords / In.Rotators[i]
                                       : DivideWithLibm(GMath.IdentityCoords, In.Rotators[i]);
            FVector V = In.Vectors[i].TransformVectorBy(C);
            V = In.Vectors[(i + 1) % NumItems].TransformVectorBy(C) + V;
            benchmark::DoNotOptimize(V);
        }
    State.SetItemsProcessed(State.iterations() * NumItems);
}

BENCHMARK(RotatorToCoords<true>)->Name("RotatorToCoords/GMath");
BENCHMARK(RotatorToCoords<false>)->Name("RotatorToCoords/libm");
BENCHMARK(TransformVectors<true>)->Name("TransformVectors/GMath");
BENCHMARK(TransformVectors<false>)->Name("TransformVectors/libm");

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"rotator to coordinates: GMath vs sinf/cosf", "RotatorToCoords/GMath", "RotatorToCoords/libm"},
                          {"vector transforms: GMath vs sinf/cosf", "TransformVectors/GMath", "TransformVectors/libm"}});
}
