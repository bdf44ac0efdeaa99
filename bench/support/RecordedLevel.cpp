/*
 * Each override appends its arguments to the list Record points at, if one is set, then runs the
 * base level's version with the same arguments and returns its result. Bits packs the flag
 * arguments into one word and Bit takes them out again, so the order used when recording must
 * match the positions Replay reads. Replay then makes the listed calls straight on ULevel.
 */
#include "bench/support/RecordedLevel.h"

#include "world/XnActCol.h"

IMPLEMENT_CLASS(URecordedLevel)

namespace
{
// The first flag lands in bit 0, and a nonzero value counts as set: {1, 0, 1} gives 1 + 4 = 5.
DWORD Bits(std::initializer_list<UBOOL> Flags)
{
    DWORD Result = 0, Bit = 1;
    for (UBOOL Flag : Flags)
    {
        if (Flag)
            Result |= Bit;
        Bit <<= 1;
    }
    return Result;
}

UBOOL Bit(DWORD Flags, INT Index)
{
    return (Flags >> Index) & 1;
}
} // namespace

void URecordedLevel::MoveActorStart(AActor* Actor)
{
    // Pushed before the base call runs, so the list follows the order in which calls were entered.
    if (Record)
        Record->push_back({FLevelCall::Start, Actor, {}, {}, {}, {}, 0});
    ULevel::MoveActorStart(Actor);
}

UBOOL URecordedLevel::MoveActorPS2(AActor* Actor, FVector Delta, FCheckResult& Hit, UBOOL bNoCheck,
                                   UBOOL bQuickTest, UBOOL bIgnorePawns)
{
    // Hit is not kept: Replay passes a result of its own.
    if (Record)
        Record->push_back({FLevelCall::Move, Actor, Delta, {}, {}, {}, Bits({bNoCheck, bQuickTest, bIgnorePawns})});
    return ULevel::MoveActorPS2(Actor, Delta, Hit, bNoCheck, bQuickTest, bIgnorePawns);
}

UBOOL URecordedLevel::MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit,
                                UBOOL bTest, UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail,
                                UBOOL bColBoxProbe)
{
    if (Record)
        Record->push_back({FLevelCall::FullMove, Actor, Delta, {}, {}, NewRotation,
                           Bits({bTest, bIgnorePawns, bIgnoreBases, bNoFail, bColBoxProbe})});
    return ULevel::MoveActor(Actor, Delta, NewRotation, Hit, bTest, bIgnorePawns, bIgnoreBases, bNoFail,
                             bColBoxProbe);
}

void URecordedLevel::MoveAttachedEnd(AActor* Actor)
{
    if (Record)
        Record->push_back({FLevelCall::End, Actor, {}, {}, {}, {}, 0});
    ULevel::MoveAttachedEnd(Actor);
}

UBOOL URecordedLevel::FarMoveActor(AActor* Actor, FVector Dest, UBOOL bTest, UBOOL bNoCheck, UBOOL bAttachedMove,
                                   UBOOL bExactSpot)
{
    if (Record)
        Record->push_back({FLevelCall::Teleport, Actor, Dest, {}, {}, {}, Bits({bTest, bNoCheck, bAttachedMove, bExactSpot})});
    return ULevel::FarMoveActor(Actor, Dest, bTest, bNoCheck, bAttachedMove, bExactSpot);
}

UBOOL URecordedLevel::SingleLineCheck(FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Start,
                                      DWORD Flags, FVector Extent)
{
    // The end point goes into A and the start into B. Flags is stored whole, not packed by Bits,
    // and Replay hands it back the same way.
    if (Record)
        Record->push_back({FLevelCall::Probe, Source, End, Start, Extent, {}, Flags});
    return ULevel::SingleLineCheck(Hit, Source, End, Start, Flags, Extent);
}

void URecordedLevel::Replay(const std::vector<FLevelCall>& Calls)
{
    // Actors are kept by pointer and nothing puts them back first, so they must still exist and
    // stand where the replay is meant to begin. The qualified calls skip the overrides, so a
    // replayed call does not itself add to Record.
    for (const FLevelCall& Call : Calls)
    {
        // Fresh for each call, so no result carries over into the next.
        FCheckResult Hit(1.0f);
        const DWORD F = Call.Flags;
        switch (Call.Kind)
        {
        case FLevelCall::Start: ULevel::MoveActorStart(Call.Actor); break;
        case FLevelCall::Move: ULevel::MoveActorPS2(Call.Actor, Call.A, Hit, Bit(F, 0), Bit(F, 1), Bit(F, 2)); break;
        case FLevelCall::FullMove:
            ULevel::MoveActor(Call.Actor, Call.A, Call.Rotation, Hit, Bit(F, 0), Bit(F, 1), Bit(F, 2), Bit(F, 3),
                              Bit(F, 4));
            break;
        case FLevelCall::Probe: ULevel::SingleLineCheck(Hit, Call.Actor, Call.A, Call.B, F, Call.Extent); break;
        case FLevelCall::End: ULevel::MoveAttachedEnd(Call.Actor); break;
        case FLevelCall::Teleport:
            ULevel::FarMoveActor(Call.Actor, Call.A, Bit(F, 0), Bit(F, 1), Bit(F, 2), Bit(F, 3));
            break;
        }
    }
}
