// The per-frame update of skeletal instances (UpdateAnimation: 1,000
// actors, four looping channels each, one notify per sequence) against the
// same update written over plain contiguous data: the same actors walked,
// the same fades and animating tests, each channel's sequence found and its
// notify list scanned for the nearest notify passed, the notify objects
// called and the loop ends sent to the actors. Both fold every notify and
// loop end into one checksum; the checksums, counts and frames must match
// before timing. A steady update must not allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/FMalloc.h"
#include "core/XnStandIns.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT InstanceCount = 1000, ChannelCount = 4;
constexpr FLOAT DeltaSeconds = 1.0f / 30.0f;

// Every notify and loop end, in order: (kind, actor, channel) folded in.
struct FEvents
{
    INT Notifies = 0, AnimEnds = 0;
    QWORD Hash = 0;
    void Add(INT Kind, INT Actor, INT Channel)
    {
        (Kind ? AnimEnds : Notifies)++;
        // Multiplying before adding makes the result depend on the order of events as well as on
        // their set; overflow just wraps, as the type is unsigned. A loop end on actor 2, channel
        // 3 adds 65536 + 16 + 3 + 1 = 65556. With 1,000 actors of four channels, no two different
        // events add the same number.
        Hash = Hash * 1000003u + (QWORD)(Kind * 65536 + Actor * 8 + Channel + 1);
    }
};
// A global, because the engine's callbacks are handed no place to record into. Agree() clears it
// before comparing.
FEvents GEngineEvents;

class ABenchActor : public AActor
{
    DECLARE_CLASS(ABenchActor, AActor, 0, Bench)
public:
    // The actor's position in the world's lists, which the plain update passes as its actor
    // number; the checksums match only if the two are equal.
    INT Index = 0;
    ABenchActor() {}
    void NotifyAnimEnd(INT Channel) override { GEngineEvents.Add(1, Index, Channel); }
};
IMPLEMENT_CLASS(ABenchActor)

class UCountingNotify : public UAnimNotify
{
    DECLARE_CLASS(UCountingNotify, UAnimNotify, 0, Bench)
public:
    UCountingNotify() {}
    void Notify(UMeshInstance* Instance, AActor* Owner) override
    {
        // Both casts hold only because these notifies are attached solely to the skeletal mesh
        // played by ABenchActor objects. The channel is read from the instance, as the call does
        // not pass it.
        GEngineEvents.Add(0, ((ABenchActor*)Owner)->Index, ((USkeletalMeshInstance*)Instance)->NotifyChannel);
    }
};
IMPLEMENT_CLASS(UCountingNotify)

// The reference: what the update decides, over its own flat arrays.
namespace Plain
{
struct FWorld;
// A notify's object, called when its time is passed.
struct FNotifyObject
{
    virtual ~FNotifyObject() = default;
    virtual void Notify(FWorld& World, INT Actor, INT Channel) = 0;
};
struct FNotify
{
    FLOAT Time;
    FNotifyObject* Object;
};
struct FSequence
{
    // A run of entries in FWorld::Notifies, so a sequence holds no list of its own.
    INT FirstNotify, NotifyCount;
};
struct FChannel
{
    // Frame runs from 0 to 1 over the sequence. A negative Frame means the channel is still
    // tweening in and moves by TweenRate instead of Rate.
    FLOAT Frame, Rate, LastFrame, TweenRate;
    FLOAT BlendAlpha, BlendToAlphaTarget, BlendToAlphaTime;
    INT Sequence; // index into FWorld::Sequences; -1: none
    bool bLooping, bHasNotifies, bNotifyDisabled, bBlendingToAlpha;
};
struct FActor
{
    INT FirstChannel, ChannelCount;
    bool bHasMesh, bDrawnAsMesh;
    FLOAT Speed;
};
struct FWorld
{
    std::vector<FActor> Actors;
    std::vector<FChannel> Channels;
    std::vector<FSequence> Sequences;
    std::vector<FNotify> Notifies;
    FEvents Events;
    void AnimEnd(INT Actor, INT Channel) { Events.Add(1, Actor, Channel); }
};
struct FCountingNotify : FNotifyObject
{
    void Notify(FWorld& World, INT Actor, INT Channel) override { World.Events.Add(0, Actor, Channel); }
};

// Which rate counts depends on the phase: a tweening channel needs a TweenRate, a playing one a
// Rate. Advance() stops a finished channel by zeroing Rate, which makes this false.
bool Animating(const FChannel& C)
{
    return C.Sequence >= 0 && (C.Frame < 0.0f ? C.TweenRate != 0.0f : C.Rate != 0.0f);
}

// One pass of a channel; false when it is done for this update.
bool Advance(FWorld& W, INT A, INT i, FChannel& C, FLOAT& Remaining)
{
    const FLOAT Old = C.Frame;
    if (Old < 0.0f)
    {
        // Tweening climbs towards 0, and the time left after reaching it is played in the next
        // pass. With Old -0.1, TweenRate 4 and 1/30 s, New is 0.0333, so a quarter of the time,
        // 1/120 s, remains.
        const FLOAT New = Old + C.TweenRate * Remaining;
        C.Frame = New;
        if (New < 0.0f)
            return false;
        Remaining = Remaining * New / (New - Old);
        C.Frame = 0.0f;
        // With no rate to play on, the end of the tween is the end of the animation, so it is
        // reported here.
        if (C.Rate == 0.0f && !C.bNotifyDisabled)
            W.AnimEnd(A, i);
        return true;
    }
    // A negative Rate is a factor on the actor's speed, with a floor of 0.3 per second: Rate -0.01
    // at speed 20 gives 0.2, so 0.3 is used. A positive Rate is used as it is.
    const FLOAT New = C.Rate < 0.0f ? Old + Remaining * std::max(0.3f, -C.Rate * W.Actors[A].Speed)
                                    : Old + C.Rate * Remaining;
    C.Frame = New;
    // Channel 0 calls its notifies at any alpha; the others must be more than half blended in.
    if (C.bHasNotifies && !C.bNotifyDisabled && (i == 0 || C.BlendAlpha > 0.5f))
    {
        const FSequence& S = W.Sequences[C.Sequence];
        const FNotify* Next = nullptr;
        // The window leaves out Old and includes New. After a notify the frame rests exactly on
        // its time, so leaving out Old keeps the next pass from calling it again. The list need
        // not be sorted, as the earliest time is searched for.
        for (const FNotify *N = &W.Notifies[S.FirstNotify], *End = N + S.NotifyCount; N != End; ++N)
            if (Old < N->Time && N->Time <= New && (!Next || N->Time < Next->Time))
                Next = N;
        if (Next)
        {
            // Steps back to the notify and keeps the unused time for the next pass. From 0.24 to
            // 0.26 with a notify at 0.25, half the time remains.
            Remaining = Remaining * (New - Next->Time) / (New - Old);
            C.Frame = Next->Time;
            if (Next->Object)
                Next->Object->Notify(W, A, i);
            return true;
        }
    }
    // The end is not reached, so the whole step has been used and the channel is done for this
    // update.
    if (C.Frame < C.LastFrame)
        return false;
    if (C.bLooping)
    {
        // A looping channel plays on from LastFrame to 1 before it wraps. Below 1 the step is used
        // up; past it the frame restarts at 0 with the excess: from 0.98 to 1.01, a third of the
        // time is left.
        if (New < 1.0f)
            Remaining = 0.0f;
        else
        {
            C.Frame = 0.0f;
            Remaining = Remaining * (New - 1.0f) / (New - Old);
        }
        // The loop end is reported on crossing LastFrame, not on wrapping, so a pass that starts
        // beyond LastFrame does not report it a second time.
        if (Old < C.LastFrame && !C.bNotifyDisabled)
            W.AnimEnd(A, i);
        return true;
    }
    // A channel that does not loop is held on its last frame, and zeroing Rate stops further
    // passes. The test of New against Old avoids a division by zero.
    C.Frame = C.LastFrame;
    Remaining = New > Old ? Remaining * (New - C.LastFrame) / (New - Old) : 0.0f;
    // Kept because Rate is cleared before the test below; a channel that was driven by speed
    // (negative Rate) ends without an event.
    const FLOAT RateBefore = C.Rate;
    C.Rate = 0.0f;
    if (!C.bNotifyDisabled && RateBefore > 0.0f)
        W.AnimEnd(A, i);
    return true;
}

void Update(FWorld& W, FLOAT DeltaSeconds)
{
    for (INT A = 0; A < (INT)W.Actors.size(); A++)
    {
        const FActor& Actor = W.Actors[A];
        if (!Actor.bHasMesh)
            continue;
        for (INT i = 0; i < Actor.ChannelCount; i++)
        {
            FChannel& C = W.Channels[Actor.FirstChannel + i];
            // Each update closes DeltaSeconds / BlendToAlphaTime of the gap and shortens the time
            // left, which makes a straight fade. From 0 to 1 over 0.1 s at 1/30 s, the alpha goes
            // to about 0.33, 0.67 and 1. A time of zero or less jumps to the target at once.
            if (C.bBlendingToAlpha && C.Sequence >= 0 && DeltaSeconds > 0.0f)
            {
                if (C.BlendToAlphaTime <= 0.0f)
                    C.BlendAlpha = C.BlendToAlphaTarget, C.BlendToAlphaTime = 0.0f;
                else
                {
                    C.BlendAlpha += std::min(DeltaSeconds / C.BlendToAlphaTime, 1.0f) *
                                    (C.BlendToAlphaTarget - C.BlendAlpha);
                    C.BlendToAlphaTime = std::max(C.BlendToAlphaTime - DeltaSeconds, 0.0f);
                }
                if (C.BlendToAlphaTime == 0.0f)
                    C.bBlendingToAlpha = false;
            }
            FLOAT Remaining = DeltaSeconds;
            // At most four passes per update, since each notify, tween end or loop uses one; time
            // left after the fourth is dropped. The tests are repeated before each pass because
            // Advance() changes the rate and the time left.
            for (INT Pass = 0; Pass < 4; Pass++)
                if (C.Sequence < 0 || Remaining <= 0.0f || !Actor.bDrawnAsMesh || !Animating(C) ||
                    !Advance(W, A, i, C, Remaining))
                    break;
        }
    }
}
} // namespace Plain

struct FAnimatedWorld
{
    std::vector<AActor*> Actors;
    std::vector<USkeletalMeshInstance*> Instances;
    Plain::FWorld Plain;
    // Plain.Notifies holds this member's address, so the world must stay where it was built, as
    // the static in World() does.
    Plain::FCountingNotify PlainNotify;

    FAnimatedWorld()
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass());
        new (Mesh->RefBones) FMeshBone();
        UMeshAnimation* Anim = (UMeshAnimation*)UObject::StaticConstructObject(UMeshAnimation::StaticClass());
        new (Anim->AnimBones) FNamedBone();
        static const char* Names[ChannelCount] = {"Walk", "Aim", "Breathe", "Sway"};
        for (INT s = 0; s < ChannelCount; s++)
        {
            FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
            Seq.Name = FName(Names[s]);
            Seq.FrameCount = (_WORD)(20 + 10 * s);
            Seq.FrameRate = 30;
            // The notify times are 0.25, 0.40, 0.55 and 0.70, one per sequence.
            UCountingNotify* Notify =
                (UCountingNotify*)UObject::StaticConstructObject(UCountingNotify::StaticClass());
            *new (Seq.Notifies) FMeshAnimNotify() = {0.25f + 0.15f * (FLOAT)s, NAME_None, Notify};
            // Pushed before its notify, so the current size of Notifies is the index that notify
            // will get.
            Plain.Sequences.push_back({(INT)Plain.Notifies.size(), 1});
            Plain.Notifies.push_back({Seq.Notifies(0).Time, &PlainNotify});
        }
        Mesh->DefaultAnimation = Anim;
        for (INT i = 0; i < InstanceCount; i++)
        {
            ABenchActor* Actor = (ABenchActor*)UObject::StaticConstructObject(ABenchActor::StaticClass());
            Actor->Index = i;
            Actor->DrawType = DT_Mesh;
            Actor->Mesh = Mesh;
            USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Mesh->MeshGetInstance(Actor);
            for (INT c = 0; c < ChannelCount; c++)
            {
                Instance->PlayAnim(c, FName(Names[c]), 0.5f + 0.001f * (FLOAT)(i % 97), 0, 1, 0, 0);
                // Full alpha lets channels 1 to 3 pass the half-blended test, so their notifies
                // are called too.
                Instance->Channels(c).BlendAlpha = 1.0f;
                // Spreads the starting frames so that the actors do not all reach a notify or a
                // loop end in the same update: actor 1, channel 2 starts at (7 + 26) / 100 = 0.33.
                Instance->Channels(c).Frame = (FLOAT)((i * 7 + c * 13) % 100) / 100.0f;
            }
            // Taken before the channels are added, so FirstChannel is i * 4, the layout
            // CopyToPlain() and Agree() index by.
            Plain.Actors.push_back({(INT)Plain.Channels.size(), ChannelCount, true, true, 0.0f});
            for (INT c = 0; c < ChannelCount; c++)
                Plain.Channels.push_back({});
            Actors.push_back(Actor);
            Instances.push_back(Instance);
        }
        CopyToPlain();
    }

    // The reference's channels from the engine's, field by field.
    void CopyToPlain()
    {
        for (INT i = 0; i < InstanceCount; i++)
            for (INT c = 0; c < ChannelCount; c++)
            {
                const MeshAnimChannel& E = Instances[i]->Channels(c);
                // The channel number c doubles as the sequence index, because channel c plays
                // Names[c] and the sequences were added in that order.
                Plain.Channels[i * ChannelCount + c] = {
                    E.Frame,     E.Rate,       E.LastFrame,       E.TweenRate,        E.BlendAlpha,
                    E.BlendToAlphaTarget,      E.BlendToAlphaTime, c,
                    E.bLooping != 0, E.bHasNotifies != 0, E.bNotifyDisabled != 0, E.bBlendingToAlpha != 0};
            }
    }
};

FAnimatedWorld& World()
{
    static FAnimatedWorld Instance;
    return Instance;
}

// Walks the actors in the order Plain::Update() does; any other order would change the checksum.
void EngineUpdate()
{
    for (AActor* Actor : World().Actors)
        Actor->UpdateAnimation(DeltaSeconds);
}

void PlainUpdate()
{
    Plain::Update(World().Plain, DeltaSeconds);
}

// Both forms from the same channels for a few updates: the same notifies and
// loop ends, in the same order, and the same frames.
bool Agree()
{
    FAnimatedWorld& W = World();
    // Timed runs move one side without the other, so both are brought back to the same channels
    // and empty event counts first.
    W.CopyToPlain();
    GEngineEvents = {};
    W.Plain.Events = {};
    for (INT k = 0; k < 60; k++)
    {
        EngineUpdate();
        PlainUpdate();
    }
    const FEvents &E = GEngineEvents, &P = W.Plain.Events;
    // Zero events on both sides would also match, so at least one notify and one loop end are
    // required.
    if (E.Notifies != P.Notifies || E.AnimEnds != P.AnimEnds || E.Hash != P.Hash || !E.Notifies || !E.AnimEnds)
        return false;
    for (INT i = 0; i < InstanceCount; i++)
        for (INT c = 0; c < ChannelCount; c++)
        {
            const MeshAnimChannel& C = W.Instances[i]->Channels(c);
            const Plain::FChannel& R = W.Plain.Channels[i * ChannelCount + c];
            // Compared exactly, without a tolerance: the plain update must keep the engine's
            // arithmetic, down to the order of the operations.
            if (C.Frame != R.Frame || C.Rate != R.Rate || C.BlendAlpha != R.BlendAlpha)
                return false;
        }
    return true;
}

void BM_UpdateAnimation(benchmark::State& State)
{
    // Also runs 60 updates before the allocations are counted, so first-time allocations there do
    // not count against the steady update.
    if (!Agree())
        State.SkipWithError("the updates disagree");
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    for (auto _ : State)
        EngineUpdate();
    // Counting lives on this stack frame, so the global must point back to the inner allocator
    // before the function returns.
    GMalloc = Counting.Inner;
    if (Counting.Calls)
        State.SkipWithError("a steady update allocated");
}

void BM_FlatUpdate(benchmark::State& State)
{
    // Builds the world before the clock starts, in case this benchmark runs first or alone.
    World();
    for (auto _ : State)
    {
        PlainUpdate();
        benchmark::DoNotOptimize(World().Plain.Events.Hash);
    }
}

BENCHMARK(BM_UpdateAnimation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatUpdate)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"UpdateAnimation (1000 x 4 looping channels) vs a flat update", "BM_UpdateAnimation",
                           "BM_FlatUpdate", 3.0}});
}
