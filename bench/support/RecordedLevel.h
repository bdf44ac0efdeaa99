// A level that records the level calls an actor's movement makes (while
// Record is set), and replays them directly on the base level: the
// reference of the movement benchmarks, the same collision work without the
// movement code around it.
#pragma once

#include <vector>

#include "world/XnLevel.h"

// One level call, as made.
struct FLevelCall
{
    enum EKind
    {
        Start,
        Move,     // MoveActorPS2
        FullMove, // MoveActor
        Probe,    // SingleLineCheck (Flags: its trace flags)
        End,
        Teleport // FarMoveActor
    } Kind;
    AActor* Actor;
    FVector A, B, Extent;
    FRotator Rotation;
    // The call's flag arguments, bit 0 the first of them.
    DWORD Flags;
};

class URecordedLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(URecordedLevel, ULevel, 0, BenchLevel)
public:
    std::vector<FLevelCall>* Record = nullptr;
    URecordedLevel() {}
    void MoveActorStart(AActor* Actor) override;
    UBOOL MoveActorPS2(AActor* Actor, FVector Delta, FCheckResult& Hit, UBOOL bNoCheck, UBOOL bQuickTest,
                       UBOOL bIgnorePawns) override;
    UBOOL MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit, UBOOL bTest,
                    UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail, UBOOL bColBoxProbe) override;
    void MoveAttachedEnd(AActor* Actor) override;
    UBOOL FarMoveActor(AActor* Actor, FVector Dest, UBOOL bTest, UBOOL bNoCheck, UBOOL bAttachedMove,
                       UBOOL bExactSpot) override;
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector Extent) override;

    // Makes the calls again on the base level, in order.
    void Replay(const std::vector<FLevelCall>& Calls);
};
