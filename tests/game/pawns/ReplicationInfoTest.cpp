// The sound replication info's weapon sounds (layers by sound, distance
// tails, the full-auto loop, the replicated byte by net mode, the stop),
// following its pawn; the team-member info's publication; the switchable
// blocking volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/XnClient.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvVolumes.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "sound/XnSound.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/ScriptClassWriter.h"

namespace
{
// A weapon sound set as script declares one: its flag, owner and 15 groups
// of four sounds, each sound named "G<group>V<variant>".
UClass* SoundSetClass()
{
    // Built on the first call and kept for the whole run, so every fixture shares one class. The
    // root reference keeps it from garbage collection between tests.
    static UClass* Class = [] {
        UPackage* Package = UObject::CreatePackage(nullptr, "SoundSetTest");
        FScriptClassWriter W(Package, "TestWeaponSoundSet", UObject::StaticClass());
        W.Prop("m_eSoundKind", -1, FScriptType::Byte());
        W.Prop("m_bAutoFireStopped", -1, FScriptType::Bool());
        W.Prop("m_Controller", -1, FScriptType::Object(AController::StaticClass()));
        // The 15 groups of four lie flat in one array of 60, so variant v of group g is element g
        // * 4 + v: G13V1 is element 53.
        W.Prop("m_aSounds", -1, FScriptType::Object(USound::StaticClass()), 60);
        W.Finish();
        W.Class()->AddToRoot();
        return W.Class();
    }();
    return Class;
}

// Reaches a property that exists in the script class but has no C++ member, by adding the
// property's offset to the object's address. Name must be a property of the object's class and T
// must match its type; a script bool is read as a whole DWORD and masked. For an array this gives
// the first element.
template <class T>
T& Field(UObject* Object, const char* Name)
{
    return *(T*)((BYTE*)Object + FindField<UProperty>(Object->GetClass(), Name)->Offset);
}

// Wires a level to an engine whose audio device records its calls and whose client has one
// viewport, the camera of which is the listener. The info stands at the origin, so the listener's
// X is its distance from the sound.
struct FRepInfoFixture : FLevelFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("RepInfoEngine");
    URecordingAudio* Audio = NewBareObject<URecordingAudio>("RepInfoAudio");
    UNullClient* Client = NewBareObject<UNullClient>("RepInfoClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("RepInfoViewport");
    AKvSoundReplicationInfo* Info;
    UObject* Set;

    FRepInfoFixture()
    {
        // The events belong to the classes, not to a fixture, so they are added once per run
        // however many fixtures are built.
        static const UBOOL Ready = [] {
            for (UClass* Class : {AKvSoundReplicationInfo::StaticClass(), AKvTeamMemberReplicationInfo::StaticClass(),
                                  AKvPlayerController::StaticClass(), AKvTalvern::StaticClass(),
                                  AKvBlockingVolume::StaticClass(), AKvPawnReplicationInfo::StaticClass(),
                                  AKvTalvernTeam::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        Engine->Audio = Audio;
        Engine->Client = Client;
        Client->Viewports.AddItem(Viewport);
        Level->Engine = Engine;
        Info = Spawn<AKvSoundReplicationInfo>(FVector(0, 0, 0));
        Info->Role = ROLE_Authority;
        Set = ConstructObject<UObject>(SoundSetClass());
        for (INT i = 0; i < 60; i++)
        {
            const std::string Name = "G" + std::to_string(i / 4) + "V" + std::to_string(i % 4);
            // The package outlives the fixture, so a later fixture finds the sounds of the first
            // one by name instead of constructing them again.
            USound* Sound = FindObject<USound>(SoundSetClass()->GetOuter(), Name.c_str());
            if (!Sound)
            {
                Sound = ConstructObject<USound>(USound::StaticClass(), SoundSetClass()->GetOuter(), FName(Name.c_str()));
                Sound->AddToRoot();
            }
            (&Field<USound*>(Set, "m_aSounds"))[i] = Sound;
        }
        Info->m_WeaponSoundSet = Set;
        // Not zero, so that the reset done by the stop can be seen.
        Info->m_iSoundVariant = 1;
        Hear(1000.0f);
    }
    ~FRepInfoFixture()
    {
        // This runs before the base fixture's destructor, so the level and the client no longer
        // point at the engine and the viewport when the level itself is torn down.
        Level->Engine = nullptr;
        Client->Viewports.Empty();
    }
    // The listener stands Distance away on +X.
    void Hear(FLOAT Distance) { Viewport->CameraLocation = FVector(Distance, 0, 0); }
    // The sounds played since the last call, as "slot:name".
    std::vector<std::string> Played()
    {
        std::vector<std::string> Result;
        for (const std::string& Call : Audio->Calls)
        {
            // Calls other than PlaySound are kept whole and in order, which is how
            // StopAllSoundsActor appears in the expected lists.
            if (Call.rfind("PlaySound ", 0) != 0)
            {
                Result.push_back(Call);
                continue;
            }
            // "PlaySound <actor> <sound> <slot> <flags>"
            const size_t Sound = Call.find(' ', 10) + 1;
            // The search for the sound starts at 10, the length of "PlaySound ", and so skips the
            // actor. For "PlaySound A G0V1 2 0" the sound starts at 12 and the slot at 17, which
            // gives "2:G0V1". Names must hold no spaces.
            const size_t Slot = Call.find(' ', Sound) + 1;
            Result.push_back(Call.substr(Slot, Call.find(' ', Slot) - Slot) + ":" + Call.substr(Sound, Slot - 1 - Sound));
        }
        Audio->Calls.clear();
        return Result;
    }
    // A player controller of the client's viewport owning the set.
    void OwnedByLocalPlayer()
    {
        AKvPlayerController* PC = Spawn<AKvPlayerController>();
        PC->Player = Viewport;
        Field<AController*>(Set, "m_Controller") = PC;
    }
    // The natives as script calls them.
    void PlayNative(BYTE Sound)
    {
        // The bytecode of the call's arguments: one byte constant, the end of the parameters, then
        // a further token because the native's end looks one token on.
        FScriptAssembler Code;
        Code.Token(EX_ByteConst).Byte(Sound);
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Info);
        // The frame points into the assembler's buffer, so Code has to live until the native
        // returns.
        Stack.Code = Code.Code.data();
        Info->execPlayWeaponSound(Stack, nullptr);
    }
    void StopNative()
    {
        // The stop takes no arguments, so its code begins with the end of the parameters.
        FScriptAssembler Code;
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Info);
        Stack.Code = Code.Code.data();
        Info->execStopWeaponSound(Stack, nullptr);
    }
};
using VS = std::vector<std::string>;
} // namespace

// One row per sound number, compared in playing order. Layers go to slot 2 and distance tails to
// slot 3; a tail comes from group 13 at 1000, from group 14 at 2000, and is absent at 12000.
TEST(WeaponSoundLayers, EachSoundPlaysItsGroups)
{
    struct FCase
    {
        BYTE Sound;
        FLOAT Distance;
        UBOOL bLocal;
        VS Played;
    } Cases[] = {
        {3, 1000, 0, {"2:G0V1", "2:G1V1", "3:G13V1"}},            // near tail
        {3, 2000, 1, {"2:G0V1", "2:G1V1", "3:G14V1", "2:G9V1"}},  // far tail; the local player's layer
        {3, 12000, 0, {"2:G0V1", "2:G1V1"}},                      // too far for a tail
        {2, 1000, 1, {"2:G0V1"}},
        {4, 1000, 0, {"2:G2V1"}},
        {5, 1000, 1, {"2:G0V1", "2:G3V1", "2:G10V1"}},
        {6, 1000, 1, {"2:G0V1", "2:G4V1", "2:G11V1"}},
        {7, 1000, 1, {"2:G0V1", "2:G1V1", "2:G6V1"}},
        {8, 1000, 0, {"2:G7V1"}},
        {9, 1000, 0, {"2:G8V1"}},
        {10, 1000, 0, {}}, // no loop running, no shot owed
        {0, 1000, 0, {}},
        {1, 1000, 0, {}},
        {11, 1000, 0, {}},
    };
    for (const FCase& C : Cases)
    {
        // A new fixture for each row, since the last sound is remembered and a loop left running
        // by sound 6 would add its stop to the next row.
        FRepInfoFixture F;
        F.Hear(C.Distance);
        if (C.bLocal)
            F.OwnedByLocalPlayer();
        F.Info->PlayWeaponSound(C.Sound, 1);
        EXPECT_EQ(F.Played(), C.Played) << (INT)C.Sound << " from " << C.Distance;
        // The state is recorded even for the rows that play nothing, such as 0, 1, 10 and 11.
        EXPECT_EQ(F.Info->m_eLastWeaponSound, C.Sound);
        EXPECT_TRUE(F.Info->m_bSoundPlayed);
    }
    // Without a sound set nothing at all; without audio only the state.
    FRepInfoFixture F;
    F.Info->m_WeaponSoundSet = nullptr;
    F.Info->PlayWeaponSound(3, 1);
    EXPECT_FALSE(F.Info->m_bSoundPlayed);
    EXPECT_EQ(F.Info->m_eLastWeaponSound, 0);
    F.Info->m_WeaponSoundSet = F.Set;
    // Only the engine's pointer is cleared; the fixture still holds the recorder, so its empty
    // call list can be checked below.
    F.Engine->Audio = nullptr;
    F.Info->PlayWeaponSound(5, 1);
    EXPECT_TRUE(F.Info->m_bSoundPlayed);
    EXPECT_EQ(F.Info->m_eLastWeaponSound, 5);
    EXPECT_TRUE(F.Audio->Calls.empty());
}

TEST(WeaponSoundLayers, TheFullAutoLoop)
{
    FRepInfoFixture F;
    F.OwnedByLocalPlayer();
    F.Info->PlayWeaponSound(6, 1);
    EXPECT_EQ(F.Played(), (VS{"2:G0V1", "2:G4V1", "2:G11V1"}));
    // Another sound stops the loop with its tail first.
    F.Info->PlayWeaponSound(5, 1);
    // The first three entries end the loop: its stop layer, the near tail and the local player's
    // layer. The last three are sound 5's own.
    EXPECT_EQ(F.Played(), (VS{"2:G5V1", "3:G13V1", "2:G12V1", "2:G0V1", "2:G3V1", "2:G10V1"}));
    EXPECT_EQ(F.Info->m_eLastWeaponSound, 5);

    // The stop of a loop that never ran fires the shot it owes, once, unless
    // the set is stopped.
    F.Info->m_bShotOnAutoStop = 1;
    // The last sound is 5, not 6, so there is no loop to end. The owed shot then plays the same
    // layers as sound 3 does for a local player at this distance.
    F.Info->PlayWeaponSound(10, 1);
    EXPECT_EQ(F.Played(), (VS{"2:G0V1", "2:G1V1", "3:G13V1", "2:G9V1"}));
    EXPECT_FALSE(F.Info->m_bShotOnAutoStop);
    EXPECT_EQ(F.Info->m_eLastWeaponSound, 10);

    // Stopping silences the layers, resets the variant and marks the set:
    // no new loop and no owed shot until script clears the mark.
    F.Info->m_eLastWeaponSound = 6;
    F.StopNative();
    EXPECT_EQ(F.Played(), (VS{"StopAllSoundsActor " + std::string(F.Info->GetName()) + " 2"}));
    EXPECT_EQ(F.Info->m_iSoundVariant, 0);
    EXPECT_EQ(F.Info->m_eLastWeaponSound, 0);
    // The set's single bool is the lowest bit of its DWORD.
    EXPECT_TRUE(Field<DWORD>(F.Set, "m_bAutoFireStopped") & 1);
    F.Info->m_bShotOnAutoStop = 1;
    F.Info->PlayWeaponSound(10, 0);
    F.Info->PlayWeaponSound(6, 0);
    EXPECT_EQ(F.Played(), VS{});
    // The owed shot was refused, not used up, so the flag stays set.
    EXPECT_TRUE(F.Info->m_bShotOnAutoStop);
}

// A group has variants 0 to 3. Unchecked, variant 4 of group 0 would be element 4, which is G1V0,
// a sound of the next group. The sound number is still recorded when nothing plays.
TEST(WeaponSoundLayers, AVariantOutsideTheGroupPlaysNothing)
{
    FRepInfoFixture F;
    for (BYTE Variant : {4, 255})
    {
        F.Info->PlayWeaponSound(3, Variant);
        EXPECT_EQ(F.Played(), VS{}) << (INT)Variant;
        EXPECT_EQ(F.Info->m_eLastWeaponSound, 3);
    }
    F.Info->PlayWeaponSound(3, 3);
    EXPECT_EQ(F.Played(), (VS{"2:G0V3", "2:G1V3", "3:G13V3"}));
}

// The replicated byte holds a counter in its top three bits, 16 when the loop was on, and the
// sound number below. The counter steps with each packed call, so repeating a sound still changes
// the byte. Counter 2 with last sound 6 and new sound 5 gives 3 * 32 + 16 + 5 = 117.
TEST(WeaponSoundNative, PacksTheReplicatedByteAndPlaysByNetMode)
{
    struct FCase
    {
        BYTE NetMode;
        BYTE Counter;
        BYTE LastSound;
        BYTE Sound;
        INT Replicated;
        UBOOL bHeard;
    } Cases[] = {
        {2, 7, 0, 3, 3, 1},               // the counter wraps from 7 to 0
        {1, 2, 6, 5, 3 * 32 + 16 + 5, 0}, // the loop was on; a dedicated server hears nothing
        {0, 4, 0, 3, 4 * 32, 1},          // standalone: not packed
    };
    for (const FCase& C : Cases)
    {
        FRepInfoFixture F;
        F.Info->XLevel->GetLevelInfo()->NetMode = C.NetMode;
        F.Info->m_u8ReplicatedSound = (BYTE)(C.Counter << 5);
        F.Info->m_eLastWeaponSound = C.LastSound;
        // Cleared so that a set flag afterwards can come only from the native.
        F.Info->bNetDirty = 0;
        F.PlayNative(C.Sound);
        EXPECT_EQ(F.Info->m_u8ReplicatedSound, C.Replicated) << (INT)C.NetMode;
        EXPECT_EQ(F.Info->bNetDirty, (DWORD)(C.NetMode != 0));
        EXPECT_EQ(!F.Played().empty(), C.bHeard) << (INT)C.NetMode;
        // On the dedicated server nothing is played, so this flag stays clear, while the last
        // sound is recorded in all three modes.
        EXPECT_EQ(F.Info->m_bSoundPlayed, (DWORD)C.bHeard);
        EXPECT_EQ(F.Info->m_eLastWeaponSound, C.Sound);
    }
}

TEST(SoundReplicationInfo, FollowsItsPawnAndLeavesTheLevelList)
{
    FRepInfoFixture F;
    AKvTalvern* Pawn = F.Spawn<AKvTalvern>(FVector(100, 200, 300));
    Pawn->Velocity = FVector(1, 2, 3);
    Pawn->Region.ZoneNumber = 5;
    F.Info->m_PawnOwner = Pawn;
    F.Info->m_fLocationPeriod = 0.25f;
    F.Info->TickSpecial(0.2f);
    EXPECT_EQ(F.Info->Location, Pawn->Location);
    EXPECT_EQ(F.Info->Velocity, Pawn->Velocity);
    EXPECT_EQ(F.Info->Region.ZoneNumber, 5);
    EXPECT_EQ(F.Info->m_fLocationTimer, 0.0f) << "standalone: nothing published";
    F.Info->XLevel->GetLevelInfo()->NetMode = 2;
    // 0.2 is short of the 0.25 period, so the location is not yet published. The next tick of 0.1
    // brings the timer to 0.3, which publishes and resets it to zero without carrying over the
    // remainder.
    F.Info->TickSpecial(0.2f);
    EXPECT_EQ(F.Info->m_vReplicatedLocation, FVector(0, 0, 0));
    F.Info->bNetDirty = 0;
    F.Info->TickSpecial(0.1f);
    EXPECT_EQ(F.Info->m_vReplicatedLocation, Pawn->Location);
    EXPECT_EQ(F.Info->m_fLocationTimer, 0.0f);
    EXPECT_TRUE(F.Info->bNetDirty);

    // The reference is taken before the info is destroyed, so the list can be read afterwards
    // without going through it.
    TArray<AKvAbstractSoundReplicationInfo*>& List = F.Info->Level->SoundReplicationInfos;
    List.Empty();
    List.AddItem(F.Info);
    List.AddItem(F.Info);
    F.Info->Destroy();
    EXPECT_EQ(List.Num(), 1) << "the first occurrence goes";
}

TEST(TeamMemberReplicationInfo, PublishesOnServersOnly)
{
    FRepInfoFixture F;
    AKvTalvern* Member = F.Spawn<AKvTalvern>(FVector(10, 20, 30));
    Member->Team = 3;
    Member->HealthState = 2;
    Member->CharacterName = "Member";
    AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
    // The info finds the team through its member's controller, so both links must be set.
    PC->m_TeamManager = F.Spawn<AKvTalvernTeam>();
    Member->Controller = PC;
    AKvTeamMemberReplicationInfo* Info = F.Spawn<AKvTeamMemberReplicationInfo>();
    Info->Instigator = Member;
    Info->m_fUpdatePeriod = 0.5f;
    for (BYTE NetMode : {0, 3})
    {
        Info->XLevel->GetLevelInfo()->NetMode = NetMode;
        // A tick of twice the period: even the timer must stay still in standalone and on a
        // client.
        Info->TickSpecial(1.0f);
        EXPECT_EQ(Info->m_fUpdateTimer, 0.0f) << (INT)NetMode;
        EXPECT_EQ(Info->m_iTeamID, 0);
    }
    Info->XLevel->GetLevelInfo()->NetMode = 1;
    // Exactly the period is not enough; the timer has to exceed it, as the next tick does at 0.6.
    Info->TickSpecial(0.5f);
    EXPECT_EQ(Info->m_iTeamID, 0) << "not yet past the period";
    Info->TickSpecial(0.1f);
    EXPECT_EQ(Info->m_vLocation, Member->Location);
    EXPECT_EQ(Info->m_iTeamID, 3);
    EXPECT_EQ(Info->m_eHealthState, 2);
    EXPECT_EQ(Info->m_szName, FString("Member"));
    EXPECT_EQ(Info->m_TeamManagerRef, PC->m_TeamManager);
    EXPECT_EQ(Info->m_fUpdateTimer, 0.0f);
    // A replication info's name wins; the team once known stays.
    Member->PawnReplicationInfo = F.Spawn<AKvPawnReplicationInfo>();
    Member->PawnReplicationInfo->m_szPawnName = "Replicated";
    AKvTalvernTeam* Known = Info->m_TeamManagerRef;
    // With no team to be found, the published reference must be kept rather than overwritten with
    // null.
    PC->m_TeamManager = nullptr;
    Info->XLevel->GetLevelInfo()->NetMode = 2;
    Info->TickSpecial(0.6f);
    EXPECT_EQ(Info->m_szName, FString("Replicated"));
    EXPECT_EQ(Info->m_TeamManagerRef, Known);
}

TEST(KvBlockingVolume, EnableCollisionFollowsItsFlags)
{
    FRepInfoFixture F;
    AKvBlockingVolume* Volume = F.Spawn<AKvBlockingVolume>();
    Volume->m_bEnabledBlockActors = 1;
    Volume->m_bEnabledBlockPlayers = 0;
    // Set beforehand, so that disabling has to clear it and enabling must not bring it back.
    Volume->bBlockPlayers = 1;
    Volume->EnableCollision(0);
    EXPECT_FALSE(Volume->bWorldGeometry || Volume->bBlockActors || Volume->bBlockPlayers);
    // Each blocking flag returns from its own enabled flag, here actors but not players, whereas
    // the world geometry flag comes back without one.
    Volume->EnableCollision(1);
    EXPECT_TRUE(Volume->bWorldGeometry);
    EXPECT_TRUE(Volume->bBlockActors);
    EXPECT_FALSE(Volume->bBlockPlayers);
}
