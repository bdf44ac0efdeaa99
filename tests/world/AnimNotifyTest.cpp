// Animation notifies as playback fires them: the owner's script function,
// the notify's own script event, a sound on the owning pawn, removing the
// owner's tagged effects and spawning an effect at a bone.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestActor.h"
#include "WorldTestSupport.h"
#include "engine/XnEngine.h"
#include "materials/particles/XnParticleSystem.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "sound/XnSound.h"
#include "tests/fixtures/LevelFixture.h"

// A notify class whose script event "Notify" the level recorder answers.
class UScriptedTestNotify : public UAnimNotify_Scripted
{
    // A class of its own lets a test add the script event here while UAnimNotify_Scripted itself
    // stays without one, which the warning check needs.
    DECLARE_CLASS(UScriptedTestNotify, UAnimNotify_Scripted, 0, WorldTest)
public:
    UScriptedTestNotify() {}
};
IMPLEMENT_CLASS(UScriptedTestNotify)

namespace
{
// A level with an engine whose audio records what it plays.
struct FNotifyLevel : FLevelFixture
{
    UNullEngine* Engine;
    URecordingAudio* Audio;

    FNotifyLevel()
    {
        Engine = NewTestObject<UNullEngine>();
        Audio = NewTestObject<URecordingAudio>();
        // Notifies reach the recorder through the level's engine. Audio keeps its own pointer, so
        // the calls can still be read after a test takes the audio away from the engine.
        Engine->Audio = Audio;
        Level->Engine = Engine;
    }
    // Runs before the base fixture's destructor, so the level no longer refers to the engine when
    // it is torn down.
    ~FNotifyLevel() { Level->Engine = nullptr; }
    // The live actors of the level with that tag.
    INT Count(FName Tag) const
    {
        INT N = 0;
        // Slots can be null, and a destroyed actor may still be listed with bDeleteMe set, so both
        // are skipped.
        for (AActor* Actor : Level->Actors)
            if (Actor && !Actor->bDeleteMe && Actor->Tag == Tag)
                N++;
        return N;
    }
};
} // namespace

TEST(AnimNotify, ScriptNotifiesCallTheOwnersFunctionWhenItHasOne)
{
    FNotifyLevel F;
    ALevelTestActor* Owner = F.Spawn();
    UAnimNotify_Script* Notify = NewTestObject<UAnimNotify_Script>();
    const struct
    {
        const char* Name;
        size_t Calls;
    } Cases[] = {{"DetailChange", 1}, {"NoSuchFunction", 0}, {nullptr, 0}};
    for (const auto& Case : Cases)
    {
        // The event record is global, so each case clears it to count only its own calls.
        GLevelEvents.clear();
        Notify->NotifyName = Case.Name ? FName(Case.Name) : NAME_None;
        Notify->Notify(nullptr, Owner);
        // The name to look for stays "DetailChange" in all rows, so an unknown name or None must
        // not end up calling that function either.
        EXPECT_EQ(LevelEventsWith("DetailChange").size(), Case.Calls) << (Case.Name ? Case.Name : "None");
    }
    Notify->NotifyName = FName("DetailChange");
    Notify->Notify(nullptr, nullptr); // no owner: nothing
}

TEST(AnimNotify, ScriptedNotifiesRunTheirOwnEventAndWarnOnceWithoutIt)
{
    FNotifyLevel F;
    ALevelTestActor* Owner = F.Spawn();
    // The event goes onto the class before the notify fires, since the notify finds it by name on
    // its own class.
    AddLevelEvents(UScriptedTestNotify::StaticClass());
    UScriptedTestNotify* Notify = NewTestObject<UScriptedTestNotify>();
    GLevelEvents.clear();
    Notify->Notify(nullptr, Owner);
    // Comparing the whole list checks that the event ran once, on the notify itself and not on the
    // owner, with the owner as its argument.
    EXPECT_EQ(LevelEventsWith(".Notify"), std::vector<std::string>{Named(Notify, "Notify", Owner)});

    // A class without the event: one warning naming it, nothing run (the
    // run's list of warned classes starts afresh).
    UAnimNotify_Scripted* Plain = NewTestObject<UAnimNotify_Scripted>();
    UAnimNotify_Scripted::WarnedClasses.Empty();
    GWarnings.clear();
    Plain->Notify(nullptr, Owner);
    // The class was entered in the warned list by the first call, so this one stays silent and the
    // count below remains 1.
    Plain->Notify(nullptr, Owner);
    ASSERT_EQ(GWarnings.size(), 1u);
    EXPECT_NE(GWarnings[0].find("AnimNotify_Scripted"), std::string::npos) << GWarnings[0];
}

TEST(AnimNotify, SoundsPlayOnTheFirstPawnWithinTwoOwnerSteps)
{
    FNotifyLevel F;
    USound* Sound = NewTestObject<USound>("Click");
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>();
    // The last argument of Spawn is the owner, which builds the chain Far, Part, Weapon, Pawn.
    // From Part the pawn is two steps up, from Far three.
    ALevelTestActor* Weapon = F.Spawn(FVector(0, 0, 0), Pawn);
    ALevelTestActor* Part = F.Spawn(FVector(0, 0, 0), Weapon);
    ALevelTestActor* Far = F.Spawn(FVector(0, 0, 0), Part); // three steps below the pawn
    ALevelTestActor* Loose = F.Spawn();
    UAnimNotify_Sound* Notify = NewTestObject<UAnimNotify_Sound>();
    Notify->Sound = Sound;
    const struct
    {
        AActor* Owner;
        // Only null or not null matters here: it says whether a sound is expected, and the full
        // text is put together in the loop.
        const char* Played;
    } Cases[] = {{Pawn, "PlaySound"}, {Weapon, "PlaySound"}, {Part, "PlaySound"}, {Far, nullptr}, {Loose, nullptr}};
    for (const auto& Case : Cases)
    {
        F.Audio->Calls.clear();
        Notify->Notify(nullptr, Case.Owner);
        // The expected call names the pawn in every case that plays, also when the notify fired on
        // the weapon or its part: the sound belongs to the pawn found, not to the actor passed in.
        const std::vector<std::string> Expected =
            Case.Played ? std::vector<std::string>{std::string("PlaySound ") + Pawn->GetName() + " Click 3 0"}
                        : std::vector<std::string>{};
        EXPECT_EQ(F.Audio->Calls, Expected) << Case.Owner->GetName();
    }
    F.Audio->Calls.clear();
    Notify->Sound = nullptr;
    Notify->Notify(nullptr, Weapon);
    // The sound is put back before the audio is removed, so the second call gets past the missing
    // sound and tests the missing audio alone.
    Notify->Sound = Sound;
    F.Engine->Audio = nullptr;
    Notify->Notify(nullptr, Weapon);
    EXPECT_TRUE(F.Audio->Calls.empty()) << "no sound, then no audio";
}

TEST(AnimNotify, DestroyEffectRemovesOnlyTheOwnersTaggedEffects)
{
    AddLevelEvents(AEmitter::StaticClass());
    ((AActor*)AEmitter::StaticClass()->GetDefaultObject())->Role = ROLE_Authority;
    // Each pass builds its own level, because the notify destroys actors that the other pass needs
    // alive.
    for (UBOOL bExpire : {0, 1})
    {
        FNotifyLevel F;
        const FName Smoke("Smoke");
        ALevelTestActor* Owner = F.Spawn();
        ALevelTestActor* Other = F.Spawn();
        ALevelTestActor* Mine[2] = {F.Spawn(FVector(0, 0, 0), Owner), F.Spawn(FVector(0, 0, 0), Owner)};
        ALevelTestActor* Theirs = F.Spawn(FVector(0, 0, 0), Other);
        ALevelTestActor* Untagged = F.Spawn(FVector(0, 0, 0), Owner);
        AEmitter* Emitter = F.Spawn<AEmitter>(FVector(0, 0, 0), Owner);
        ASSERT_NE(Emitter, nullptr);
        // Four actors get the tag, which is the 4 counted below. Untagged has the right owner and
        // Theirs the right tag, so each fails just one of the two conditions.
        for (AActor* Actor : {(AActor*)Mine[0], (AActor*)Mine[1], (AActor*)Theirs, (AActor*)Emitter})
            Actor->Tag = Smoke;
        UAnimNotify_DestroyEffect* Notify = NewTestObject<UAnimNotify_DestroyEffect>();
        Notify->bExpireParticles = bExpire;
        Notify->Notify(nullptr, Owner); // no tag: nothing
        EXPECT_EQ(F.Count(Smoke), 4);
        Notify->DestroyTag = Smoke;
        Notify->Notify(nullptr, Owner);
        // Plain actors are destroyed in both passes; bExpireParticles makes a difference only for
        // the emitter.
        EXPECT_TRUE(Mine[0]->bDeleteMe && Mine[1]->bDeleteMe);
        EXPECT_FALSE(Theirs->bDeleteMe) << "another owner's";
        EXPECT_FALSE(Untagged->bDeleteMe);
        // With bExpire 0 the emitter is deleted and bAutoDestroy stays 0. With 1 it lives on with
        // bAutoDestroy set, so its remaining particles can run out first.
        EXPECT_EQ(Emitter->bDeleteMe, !bExpire);
        EXPECT_EQ(Emitter->bAutoDestroy, bExpire) << "stopped instead of destroyed";
    }
}

TEST(AnimNotify, EffectsSpawnAtTheBoneAttachedOrAtTheOwner)
{
    FNotifyLevel F;
    ALevelTestActor* Owner = F.Spawn(FVector(100, 0, 0));
    Owner->Rotation = FRotator(0, 16384, 0); // facing +Y
    // Unit scales keep the bone's height of 10 unchanged in world space, which the expected
    // positions rely on.
    Owner->DrawScale = 1;
    Owner->DrawScale3D = FVector(1, 1, 1);
    Owner->DrawType = DT_Mesh;
    Owner->Mesh = NewAnimatedMesh();
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Owner->Mesh->MeshGetInstance(Owner));
    ASSERT_NE(Instance, nullptr);
    UAnimNotify_Effect* Notify = NewTestObject<UAnimNotify_Effect>();
    Notify->EffectClass = ALevelTestActor::StaticClass();
    Notify->OffsetLocation = FVector(5, 0, 0);
    Notify->Tag = FName("Spark");
    Notify->DrawScale = 2;
    Notify->DrawScale3D = FVector(1, 2, 3);
    // Fires the notify and returns the actor it added, or null if the actor list did not grow.
    // Without the count, Last would return an actor of an earlier step when nothing was spawned.
    auto Spawned = [&]() -> AActor* {
        const INT Before = F.Level->Actors.Num();
        Notify->Notify(Instance, Owner);
        return F.Level->Actors.Num() > Before ? F.Level->Actors.Last() : nullptr;
    };
    auto Near = [](FVector A, FVector B) { return (A - B).Size() < 0.01f; };

    // No bone: the offset turns with the owner.
    AActor* AtOwner = Spawned();
    ASSERT_NE(AtOwner, nullptr);
    // A yaw of 16384 is a quarter of the 65536 units in a full turn, so the offset (5, 0, 0)
    // becomes (0, 5, 0) and lands at (100, 5, 0).
    EXPECT_TRUE(Near(AtOwner->Location, FVector(100, 5, 0))) << AtOwner->Location.X << " " << AtOwner->Location.Y;
    // The mask brings the yaw into one turn before comparing, and the 2 units allow for rounding
    // in the conversion.
    EXPECT_NEAR(AtOwner->Rotation.Yaw & 0xFFFF, 16384, 2) << "the owner's";
    EXPECT_EQ(AtOwner->Tag, FName("Spark"));
    EXPECT_EQ(AtOwner->Owner, Owner);
    EXPECT_EQ(AtOwner->DrawScale, 2.0f);
    EXPECT_EQ(AtOwner->DrawScale3D, FVector(1, 2, 3));

    // A bone, not attached: the offset runs along the bone's axes from the
    // bone ("Arm" 10 above the root, turned with the owner).
    Notify->Bone = FName("Arm");
    AActor* AtBone = Spawned();
    ASSERT_NE(AtBone, nullptr);
    // The same turned offset as before, now starting from the bone, which adds its height: (100,
    // 0, 10) + (0, 5, 0).
    EXPECT_TRUE(Near(AtBone->Location, FVector(100, 5, 10))) << AtBone->Location.X << " " << AtBone->Location.Y
                                                            << " " << AtBone->Location.Z;
    EXPECT_EQ(AtBone->Base, nullptr);

    // Attached: at the owner, on the bone, the offsets relative.
    Notify->bAttach = 1;
    Notify->OffsetRotation = FRotator(0, 100, 0);
    AActor* Attached = Spawned();
    ASSERT_NE(Attached, nullptr);
    EXPECT_EQ(Attached->Base, Owner);
    EXPECT_EQ(Attached->AttachmentBone, FName("Arm"));
    // The relative fields hold the notify's offsets as given, not turned by the owner: (5, 0, 0),
    // where the unattached effect had a world position of (100, 5, 10).
    EXPECT_EQ(Attached->RelativeLocation, FVector(5, 0, 0));
    EXPECT_EQ(Attached->RelativeRotation, FRotator(0, 100, 0));

    // No class: nothing.
    Notify->EffectClass = nullptr;
    // The owner, bone and attachment are all still set, so the missing class alone stops the
    // spawn.
    EXPECT_EQ(Spawned(), nullptr);
}
