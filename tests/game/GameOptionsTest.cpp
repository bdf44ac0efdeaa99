// The game options: the travel payload that carries them across a level
// change, and what applying them sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/FBufferArchive.h"
#include "tests/game/CampaignFixture.h"

namespace
{
UKvGameOptions* NewOptions()
{
    return ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
}

TArray<BYTE> Payload(UKvGameOptions* Options)
{
    FBufferArchive Ar;
    Ar << *Options;
    return Ar.Bytes;
}

// Reads Bytes into Options; whether the read went wrong.
bool ReadFails(const TArray<BYTE>& Bytes, UKvGameOptions* Options)
{
    FBufferReader Reader(Bytes);
    Reader << *Options;
    EXPECT_LE(Reader.Tell(), Bytes.Num());
    return Reader.ErrorFlag != 0;
}

// The option strings in payload order: the six, the server name, the two
// map lists.
std::vector<FString*> Strings(UKvGameOptions* O)
{
    std::vector<FString*> All{&O->LastCustomMission};
    for (FString& S : O->m_aPlayerSetup)
        All.push_back(&S);
    All.push_back(&O->m_szServerName);
    for (FString& S : O->m_aAdvMapList)
        All.push_back(&S);
    for (FString& S : O->m_aCoopMapList)
        All.push_back(&S);
    return All;
}

// Every travelling field a value of its own.
void Fill(UKvGameOptions* O)
{
    BYTE* Bytes = &O->CustomMissionGameType;
    for (INT i = 0; i < GAME_OPTIONS_BYTES; i++)
        Bytes[i] = (BYTE)(100 + i);
    INT Value = 0;
    for (INT* Integer : O->Integers())
        *Integer = -1000 * ++Value;
    O->m_aScriptValues[0] = 0x12345678;
    const std::vector<FString*> All = Strings(O);
    for (size_t i = 0; i < All.size(); i++)
        *All[i] = ("S" + std::to_string(i)).c_str();
    O->m_Flags = 0x3C00F1A5u | 0x00A50000u;
}

DWORD PackedWord(const TArray<BYTE>& Bytes, INT At)
{
    DWORD Word;
    memcpy(&Word, &Bytes(At), 4);
    return Word;
}
} // namespace

TEST(GameOptionsPayload, RestoresEveryFieldAndOnlyTheTravellingFlags)
{
    UKvGameOptions* From = NewOptions();
    Fill(From);
    const DWORD Flags = From->m_Flags;
    const TArray<BYTE> Bytes = Payload(From);
    EXPECT_EQ(From->m_Flags, Flags);

    UKvGameOptions* To = NewOptions();
    To->m_Flags = 0xC3FFFFFFu;
    ASSERT_FALSE(ReadFails(Bytes, To));
    EXPECT_EQ(memcmp(&To->CustomMissionGameType, &From->CustomMissionGameType, GAME_OPTIONS_BYTES), 0);
    for (size_t i = 0; i < To->Integers().size(); i++)
        EXPECT_EQ(*To->Integers()[i], *From->Integers()[i]) << i;
    EXPECT_EQ(To->m_aScriptValues[0], 0x12345678);
    EXPECT_EQ(To->m_iSessionDifficulty, -9000);
    const std::vector<FString*> Written = Strings(From), Read = Strings(To);
    ASSERT_EQ(Read.size(), 71u);
    for (size_t i = 0; i < Read.size(); i++)
        EXPECT_EQ(*Read[i], *Written[i]) << i;
    // Flags 0 to 23 from the payload, 24 to 31 the reader's own.
    EXPECT_EQ(To->m_Flags, (Flags & 0x00FFFFFFu) | 0xC3000000u);
}

TEST(GameOptionsPayload, LaysOutGroupsStringsAndThePackedFlags)
{
    UKvGameOptions* Options = NewOptions();
    Options->m_szServerName = "Srv";
    TArray<BYTE> Bytes = Payload(Options);
    // 29 bytes, 9 + 2 integers, six empty strings (length 0), the server
    // name, the packed word, 64 empty strings.
    ASSERT_EQ(Bytes.Num(), 73 + 6 + 5 + 4 + 64);
    for (INT i = 73; i < 79; i++)
        EXPECT_EQ(Bytes(i), 0) << i;
    EXPECT_EQ(Bytes(79), 4);
    EXPECT_EQ(std::string((const char*)&Bytes(80)), "Srv");
    EXPECT_EQ(PackedWord(Bytes, 84), 0u);

    // Where each flag travels; flags 24 to 31 do not.
    const struct
    {
        INT Flag;
        DWORD Packed;
    } Cases[] = {{0, 1u << 0}, {3, 1u << 3}, {4, 1u << 20}, {7, 1u << 23}, {8, 1u << 4}, {19, 1u << 15},
                 {20, 1u << 16}, {23, 1u << 19}, {24, 0u}, {31, 0u}};
    for (const auto& Case : Cases)
    {
        Options->m_Flags = 1u << Case.Flag;
        Bytes = Payload(Options);
        EXPECT_EQ(PackedWord(Bytes, 84), Case.Packed) << Case.Flag;
        UKvGameOptions* Back = NewOptions();
        ASSERT_FALSE(ReadFails(Bytes, Back));
        EXPECT_EQ(Back->m_Flags, Case.Flag < 24 ? 1u << Case.Flag : 0u) << Case.Flag;
    }
}

TEST(GameOptionsPayload, ABlockCutShortOrWithANegativeLengthFailsTheRead)
{
    UKvGameOptions* From = NewOptions();
    Fill(From);
    From->m_aAdvMapList[4] = std::string(300, 'm').c_str();
    const TArray<BYTE> Whole = Payload(From);
    // Inside the bytes, the integers, a string's length, its characters, the
    // packed word, the long map name, and one byte short.
    for (INT Cut : {0, 10, 40, 73, 75, 90, 103, 105, 150, Whole.Num() - 1})
    {
        TArray<BYTE> Bytes;
        for (INT i = 0; i < Cut; i++)
            Bytes.AddItem(Whole(i));
        EXPECT_TRUE(ReadFails(Bytes, NewOptions())) << Cut;
    }
    // The first string's length made negative (16-bit characters).
    TArray<BYTE> Bytes = Whole;
    ASSERT_EQ(Bytes(73), 3);
    Bytes(73) = 0x80 | 3;
    UKvGameOptions* To = NewOptions();
    To->LastCustomMission = "Kept";
    EXPECT_TRUE(ReadFails(Bytes, To));
    EXPECT_EQ(To->LastCustomMission, FString("Kept"));
}

class GameOptionsApply : public CampaignTest
{
};

TEST_F(GameOptionsApply, SendsTheGammaSetsVolumesOutputAndLookSpeeds)
{
    UCampaignTestSettings* Settings = ConstructObject<UCampaignTestSettings>(UCampaignTestSettings::StaticClass());
    Settings->BaseTurnSpeed = 1.5f;
    Settings->BaseLookSpeed = 2.0f;
    GGameplaySettings = Settings;
    const struct
    {
        BYTE Gamma, Sound, Music, Voice;
        bool bAudio;
        const char* Command;
        std::vector<std::pair<INT, INT>> Calls;
    } Cases[] = {
        {10, 10, 5, 11, true, "GAMMA 2.000000", {{3, 100}, {5, 50}, {6, 100}, {-1, 2}}},
        {0, 0, 1, 0, true, "GAMMA 0.000000", {{3, 0}, {5, 10}, {6, 0}, {-1, 2}}},
        {7, 255, 10, 3, true, "GAMMA 1.400000", {{3, 100}, {5, 100}, {6, 30}, {-1, 2}}},
        // Without an audio subsystem the gamma and the speeds still apply.
        {5, 10, 10, 10, false, "GAMMA 1.000000", {}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Command);
        UKvGameOptions* Options = NewOptions();
        Options->m_byGamma = Case.Gamma;
        Options->m_bySoundVolume = Case.Sound;
        Options->m_byMusicVolume = Case.Music;
        Options->m_byVoiceVolume = Case.Voice;
        Options->m_eAudioOutput = 2;
        Options->m_byTurnSensitivity = Case.Gamma;
        Options->m_byLookUpSensitivity = 3;
        Engine->Audio = Case.bAudio ? Audio : nullptr;
        Engine->Commands.clear();
        Audio->Calls.clear();
        Options->NotifyOptionChange();
        EXPECT_EQ(Engine->Commands, std::vector<std::string>{Case.Command});
        EXPECT_EQ(Audio->Calls, Case.Calls);
        EXPECT_FLOAT_EQ(Settings->TurnSpeed, Case.Gamma * 1.5f);
        EXPECT_FLOAT_EQ(Settings->LookSpeed, 6.0f);
    }

    // Settings that declare no speeds, and none at all: nothing to scale.
    GGameplaySettings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass());
    NewOptions()->NotifyOptionChange();
    GGameplaySettings = nullptr;
    NewOptions()->NotifyOptionChange();
    EXPECT_EQ(Engine->Commands.size(), 3u);
}
