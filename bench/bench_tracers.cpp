// The level's bullet tracers: five ticks of FBulletTracerManager::Update over
// 2,000 tracers of which a tenth expires every tick, against a std::vector
// of the same records advanced by the same sums and compacted with
// erase-remove. Both end with the same records (checked before timing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchMain.h"
#include "world/XnBulletTracer.h"

namespace
{
constexpr INT TracerCount = 2000;
constexpr INT Ticks = 5;
constexpr FLOAT Delta = 0.02f;

// The tracers at the start: a tenth of them (spread through the array)
// expires in each tick.
std::vector<FBulletTracerVertex> StartTracers()
{
    std::vector<FBulletTracerVertex> Records;
    for (INT i = 0; i < TracerCount; i++)
    {
        const FLOAT Angle = 0.001f * (FLOAT)i;
        FBulletTracerVertex R;
        R.Position = FVector((FLOAT)i, (FLOAT)(i % 37), 70.0f);
        R.Direction = FVector(1.0f - Angle * Angle * 0.5f, Angle, 0.0f);
        R.Speed = 5000.0f + (FLOAT)(i % 7);
        R.LifeTime = ((FLOAT)((i * 7) % 10) + 0.5f) * Delta;
        R.Age = 0.0f;
        R.bTeamShot = i & 1;
        Records.push_back(R);
    }
    return Records;
}

void Fill(FBulletTracerManager& Manager, const std::vector<FBulletTracerVertex>& Records)
{
    Manager.Tracers.Reset();
    for (const FBulletTracerVertex& R : Records)
        Manager.Tracers.AddItem(R);
}

// The reference: the same sums, then the expired records erased.
void ReferenceUpdate(std::vector<FBulletTracerVertex>& Records, FLOAT DeltaSeconds)
{
    for (FBulletTracerVertex& T : Records)
    {
        T.Position += T.Direction * (T.Speed * DeltaSeconds);
        T.Age += DeltaSeconds;
        T.LifeTime -= DeltaSeconds;
    }
    Records.erase(std::remove_if(Records.begin(), Records.end(),
                                 [](const FBulletTracerVertex& T) { return T.LifeTime < 0.0f; }),
                  Records.end());
}

bool SameRecords(const FBulletTracerManager& Manager, const std::vector<FBulletTracerVertex>& Records)
{
    if (Manager.Tracers.Num() != (INT)Records.size())
        return false;
    for (INT i = 0; i < Manager.Tracers.Num(); i++)
    {
        const FBulletTracerVertex &A = Manager.Tracers(i), &B = Records[i];
        if (A.Position != B.Position || A.LifeTime != B.LifeTime || A.Age != B.Age || A.bTeamShot != B.bTeamShot)
            return false;
    }
    return true;
}

// Runs both once and compares them; false when they differ.
bool BothAgree(const std::vector<FBulletTracerVertex>& Start)
{
    FBulletTracerManager Manager;
    Fill(Manager, Start);
    std::vector<FBulletTracerVertex> Records = Start;
    for (INT Tick = 0; Tick < Ticks; Tick++)
    {
        Manager.Update(Delta);
        ReferenceUpdate(Records, Delta);
    }
    return SameRecords(Manager, Records) && Records.size() == TracerCount / 2;
}

void BM_TracerUpdate(benchmark::State& State)
{
    const std::vector<FBulletTracerVertex> Start = StartTracers();
    if (!BothAgree(Start))
    {
        State.SkipWithError("the manager and the reference ended with different tracers");
        return;
    }
    FBulletTracerManager Manager;
    for (auto _ : State)
    {
        State.PauseTiming();
        Fill(Manager, Start);
        State.ResumeTiming();
        for (INT Tick = 0; Tick < Ticks; Tick++)
            Manager.Update(Delta);
        benchmark::DoNotOptimize(Manager.Tracers.GetData());
    }
}

void BM_VectorEraseRemove(benchmark::State& State)
{
    const std::vector<FBulletTracerVertex> Start = StartTracers();
    std::vector<FBulletTracerVertex> Records;
    Records.reserve(TracerCount);
    for (auto _ : State)
    {
        State.PauseTiming();
        Records.assign(Start.begin(), Start.end());
        State.ResumeTiming();
        for (INT Tick = 0; Tick < Ticks; Tick++)
            ReferenceUpdate(Records, Delta);
        benchmark::DoNotOptimize(Records.data());
    }
}

BENCHMARK(BM_TracerUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorEraseRemove)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"tracer update, 2,000 tracers, a tenth expiring a tick: manager vs vector erase-remove",
                           "BM_TracerUpdate", "BM_VectorEraseRemove", 1.2}});
}
