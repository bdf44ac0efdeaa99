// The player controller's voice-line queue over an audio subsystem that
// records what it plays and stops and says what still plays: priorities,
// speakers, delays, dead speakers and the HUD's speaking marks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/XnEngineNames.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "sound/XnSound.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tools/ScriptClassWriter.h"

namespace
{
// Plays until the test ends a sound; each line lasts 2.7 seconds.
class UVoiceAudio : public URecordingAudio
{
    DECLARE_ENGINE_CLASS(UVoiceAudio, URecordingAudio, 0, PawnTest)
public:
    std::set<std::pair<AActor*, USound*>> Playing;
    UVoiceAudio() {}
    UBOOL PlaySound(AActor* Actor, USound* Sound, INT Slot, INT Flags) override
    {
        Playing.insert({Actor, Sound});
        return URecordingAudio::PlaySound(Actor, Sound, Slot, Flags);
    }
    UBOOL StopSound(AActor* Actor, USound* Sound) override
    {
        Playing.erase({Actor, Sound});
        Calls.push_back(std::string("StopSound ") + Actor->GetName() + " " + ((UObject*)Sound)->GetName());
        return 1;
    }
    UBOOL SND_IsSoundPlaying(AActor* Actor, USound* Sound) override { return Playing.count({Actor, Sound}) != 0; }
    FLOAT GetDuration(USound*) override { return 2.7f; }
};
IMPLEMENT_CLASS(UVoiceAudio)

// A sound set whose first field is the speaker's kind.
UClass* VoiceSetClass()
{
    static UClass* Class = [] {
        FScriptClassWriter W(UObject::CreatePackage(nullptr, "VoiceQueueTest"), "TestVoiceSet",
                             UObject::StaticClass());
        W.Prop("m_eSoundKind", -1, FScriptType::Byte());
        W.Prop("m_bAutoFireStopped", -1, FScriptType::Bool());
        W.Finish();
        W.Class()->AddToRoot();
        return W.Class();
    }();
    return Class;
}

// The HUD's speaking marks, as "position value".
std::vector<std::string> GMarks;

void RecordMark(UObject*, FFrame& Stack, void*)
{
    GMarks.push_back(std::to_string(EventParm<INT>(Stack, "TeamPosition")) + " " +
                     std::to_string(EventParm<INT>(Stack, "Value")));
}

struct FQueueFixture : FLevelFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("VoiceQueueEngine");
    UVoiceAudio* Audio = NewBareObject<UVoiceAudio>("VoiceQueueAudio");
    FEventStandInScope StandIns;
    AKvPlayerController* PC;
    // A team member's sound actor (kind 1, HUD position 2) and a
    // terrorist's (kind 2).
    AKvTalvern* Member;
    AKvSoundReplicationInfo* Team;
    AKvSoundReplicationInfo* Other;
    USound* A;
    USound* B;

    FQueueFixture()
    {
        static const UBOOL Ready = [] {
            for (UClass* Class : {AKvSoundReplicationInfo::StaticClass(), AKvPlayerController::StaticClass(),
                                  AKvTalvern::StaticClass(), AKvTerrorist::StaticClass(), AHUD::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        StandIns.Add(AHUD::StaticClass(), "SetTeamMemberSpeaking",
                     {{"TeamPosition", FStandInParm::Int}, {"Value", FStandInParm::Int}}, &RecordMark);
        GMarks.clear();
        // The engine's start makes the name; these tests start no engine.
        ENGINE_SetTeamMemberSpeaking = FName("SetTeamMemberSpeaking");
        Engine->Audio = Audio;
        Level->Engine = Engine;
        Level->TimeSeconds = 10.0f;
        PC = Spawn<AKvPlayerController>();
        PC->PlayerHUD = Spawn<AHUD>();
        Member = Spawn<AKvTalvern>();
        Member->m_iHUDTeamPosition = 2;
        Team = Speaker(Member, 1);
        Other = Speaker(Spawn<AKvTerrorist>(), 2);
        A = ConstructObject<USound>(USound::StaticClass(), Package, FName("LineA"));
        B = ConstructObject<USound>(USound::StaticClass(), Package, FName("LineB"));
    }
    ~FQueueFixture()
    {
        PC->StopAllVoicesPriority();
        Level->Engine = nullptr;
    }
    AKvSoundReplicationInfo* Speaker(AKvPawn* Pawn, BYTE Kind)
    {
        AKvSoundReplicationInfo* Info = Spawn<AKvSoundReplicationInfo>();
        Info->m_PawnOwner = Pawn;
        Info->m_WeaponSoundSet = ConstructObject<UObject>(VoiceSetClass(), Package);
        *(BYTE*)((BYTE*)Info->m_WeaponSoundSet + FindField<UProperty>(VoiceSetClass(), "m_eSoundKind")->Offset) = Kind;
        return Info;
    }
    void Ask(AKvSoundReplicationInfo* Source, USound* Line, BYTE Priority, UBOOL bWait = 0, FLOAT Delay = 0.0f)
    {
        PC->PlayVoicesPriority(Source, Line, 6, Priority, bWait, Delay);
    }
    // The audio calls since the last look.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> Out = Audio->Calls;
        Audio->Calls.clear();
        return Out;
    }
    std::string Play(AActor* Source, USound* Line) const
    {
        return std::string("PlaySound ") + Source->GetName() + " " + ((UObject*)Line)->GetName() + " 6 0";
    }
    std::string Stop(AActor* Source, USound* Line) const
    {
        return std::string("StopSound ") + Source->GetName() + " " + ((UObject*)Line)->GetName();
    }
    void End(AActor* Source, USound* Line) { Audio->Playing.erase({Source, Line}); }
};
} // namespace

TEST(VoiceQueue, ALowLineWaitsForTheNextUpdateAndForBusierPriorities)
{
    FQueueFixture F;
    F.Ask(F.Other, F.A, VP_Medium);
    F.Ask(F.Team, F.B, VP_Low);
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Play(F.Other, F.A)}));
    // The medium line plays: the low one waits.
    F.PC->PlayVoicesPriority();
    EXPECT_TRUE(F.Heard().empty());
    // Once it has ended it leaves the queue and the low line starts, its
    // level time passed.
    F.End(F.Other, F.A);
    F.Level->TimeSeconds = 10.02f;
    F.PC->PlayVoicesPriority();
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Stop(F.Other, F.A), F.Play(F.Team, F.B)}));
    // A team member's line marks it speaking for its whole seconds.
    EXPECT_EQ(GMarks, (std::vector<std::string>{"2 2"}));
    EXPECT_EQ(F.PC->m_aSoundPriority.Num(), 1);
}

TEST(VoiceQueue, ASpeakersNewLineCutsItsLastUnlessThatOneWaits)
{
    for (UBOOL bWait : {0, 1})
    {
        SCOPED_TRACE(bWait);
        FQueueFixture F;
        F.Ask(F.Other, F.A, VP_Medium, bWait);
        F.Ask(F.Other, F.B, VP_Medium);
        std::vector<std::string> Expected{F.Play(F.Other, F.A)};
        if (!bWait)
            Expected.push_back(F.Stop(F.Other, F.A));
        Expected.push_back(F.Play(F.Other, F.B));
        EXPECT_EQ(F.Heard(), Expected);
        EXPECT_EQ(F.PC->m_aSoundPriority.Num(), bWait ? 2 : 1);
    }
    // The same line asked again while it plays is heard once.
    FQueueFixture F;
    F.Ask(F.Other, F.A, VP_Medium);
    F.Ask(F.Other, F.A, VP_Medium);
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Play(F.Other, F.A)}));
    EXPECT_EQ(F.PC->m_aSoundPriority.Num(), 1);
}

TEST(VoiceQueue, ADelayedLineWaitsForItsLevelTime)
{
    FQueueFixture F;
    F.Ask(F.Other, F.A, VP_Critical, 0, 0.5f);
    F.PC->PlayVoicesPriority();
    F.Level->TimeSeconds = 10.5f;
    F.PC->PlayVoicesPriority();
    EXPECT_TRUE(F.Heard().empty());
    F.Level->TimeSeconds = 10.51f;
    F.PC->PlayVoicesPriority();
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Play(F.Other, F.A)}));
}

TEST(VoiceQueue, ADeadMembersLineIsDroppedUnheard)
{
    FQueueFixture F;
    F.Ask(F.Team, F.A, VP_Normal, 0, 0.1f);
    F.Member->HealthState = 4;
    F.Level->TimeSeconds = 11.0f;
    F.PC->PlayVoicesPriority();
    EXPECT_EQ(F.PC->m_aSoundPriority.Num(), 0);
    for (const std::string& Call : F.Heard())
        EXPECT_EQ(Call.find("PlaySound"), std::string::npos) << Call;
}

TEST(VoiceQueue, StoppingAndReplacing)
{
    FQueueFixture F;
    // A normal team line starts at once and marks its speaker.
    F.Ask(F.Team, F.A, VP_Normal);
    EXPECT_EQ(GMarks, (std::vector<std::string>{"2 1"}));
    // StopAllVoicesPriority forgets the queue; the line plays on.
    F.PC->StopAllVoicesPriority();
    EXPECT_EQ(F.PC->m_aSoundPriority.Num(), 0);
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Play(F.Team, F.A)}));
    EXPECT_EQ(F.Audio->Playing.size(), 1u);

    // A critical line removes every team-kind record, stopping what plays.
    F.Audio->Playing.clear();
    F.Ask(F.Team, F.A, VP_Normal);
    F.Ask(F.Other, F.B, VP_Low);
    F.Heard();
    GMarks.clear();
    F.Ask(F.Other, F.A, VP_Critical);
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Stop(F.Team, F.A), F.Play(F.Other, F.A)}));
    EXPECT_EQ(GMarks, (std::vector<std::string>{"2 0"}));
    // With a critical line queued a team member's medium line is dropped.
    F.Ask(F.Team, F.B, VP_Medium);
    EXPECT_TRUE(F.Heard().empty());

    // ClientStopVoices stops and removes every record of its line.
    F.PC->ClientStopVoices(F.A);
    EXPECT_EQ(F.Heard(), (std::vector<std::string>{F.Stop(F.Other, F.A)}));
    EXPECT_EQ(F.PC->m_aSoundPriority.Num(), 1);
}
