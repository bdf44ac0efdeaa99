// What the game options and the game manager talk to, recording what they
// are told: an engine (console commands), an audio subsystem (volumes and
// audio output), gameplay settings declaring the look speeds, a viewport
// and its key bindings (scheme lines); and option and manager classes
// declaring a few configuration properties, as their script classes do.
// The fixture keeps the game layer's globals and puts them back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "game/XnKvGame.h"
#include "materials/XnCanvas.h"
#include "sound/XnAudioSubsystem.h"
#include "tests/fixtures/NullClient.h"

class UCampaignTestEngine : public UNullEngine
{
    DECLARE_CLASS(UCampaignTestEngine, UNullEngine, 0, CampaignTest)
public:
    std::vector<std::string> Commands;
    UCampaignTestEngine() {}
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        Commands.push_back(Cmd);
        return 1;
    }
};

class UCampaignTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UCampaignTestAudio, UAudioSubsystem, 0, CampaignTest)
public:
    // Slot and percent of each volume set; the audio output as the last
    // pair's slot -1.
    std::vector<std::pair<INT, INT>> Calls;
    UCampaignTestAudio() {}
    UBOOL Init() override { return 1; }
    void SND_ChangeVolumeLinear_TypeSound(ESoundSlot Slot, INT Percent) override { Calls.push_back({Slot, Percent}); }
    void SetAudioOutputVoice(EGameOptionsAudioOutput Mode) override { Calls.push_back({-1, Mode}); }
    // The fades, bank states, stops, resets and music, in order.
    std::vector<std::string> Events;
    void SND_FadeSoundAndStop(FLOAT Seconds, ESoundSlot Slot) override
    {
        Events.push_back("fade " + std::to_string(Slot) + " " + std::to_string(Seconds).substr(0, 3));
    }
    void SetBankInfo(EKvSoundState State) override { Events.push_back("bank " + std::to_string((INT)State)); }
    void StopAllSounds() override { Events.push_back("stop"); }
    void SND_ResetVolume_AllTypeSound() override { Events.push_back("reset all"); }
    void SND_ResetVolume_ButOneTypeSound(ESoundSlot Slot) override
    {
        Events.push_back("reset but " + std::to_string(Slot));
    }
    INT PlayMusic(USound*, INT) override
    {
        Events.push_back("music");
        return 1;
    }
};

class UCampaignTestSettings : public UKvGameplaySettings
{
    DECLARE_CLASS(UCampaignTestSettings, UKvGameplaySettings, 0, CampaignTest)
public:
    alignas(16) FLOAT BaseTurnSpeed;
    FLOAT TurnSpeed;
    FLOAT BaseLookSpeed;
    FLOAT LookSpeed;
    UCampaignTestSettings() {}
    void StaticConstructor();
};

// A canvas that needs no font.
class UCampaignTestCanvas : public UCanvas
{
    DECLARE_CLASS(UCampaignTestCanvas, UCanvas, 0, Engine)
public:
    UCampaignTestCanvas() {}
    void Init(UViewport*) override {}
};

class UCampaignTestViewport : public UNullViewport
{
    DECLARE_CLASS(UCampaignTestViewport, UNullViewport, 0, CampaignTest)
public:
    std::vector<std::string> AnalogKeys;
    UCampaignTestViewport() {}
    INT SetAnalogKey(const FString& Key, const FString& Value) override
    {
        AnalogKeys.push_back(std::string(*Key) + "=" + *Value);
        return 0;
    }
};

class UCampaignTestInput : public UInput
{
    DECLARE_CLASS(UCampaignTestInput, UInput, 0, Engine)
public:
    std::vector<std::string> Keys;
    UCampaignTestInput() {}
    void SetKey(const char* Str) override { Keys.push_back(Str); }
};

// The options with three configuration properties: the music volume, the
// gamma and the server name.
class UProfileTestOptions : public UKvGameOptions
{
    DECLARE_CLASS(UProfileTestOptions, UKvGameOptions, CLASS_Config, CampaignTest)
public:
    UProfileTestOptions() {}
    void StaticConstructor();
};

// The manager with its campaign list and its analog scheme as
// configuration properties.
class UProfileTestManager : public UKvGameManager
{
    DECLARE_CLASS(UProfileTestManager, UKvGameManager, CLASS_Config, CampaignTest)
public:
    UProfileTestManager() {}
    void StaticConstructor();
};

class CampaignTest : public ::testing::Test
{
protected:
    UEngine* KeptEngine = g_pEngine;
    UKvGameOptions* KeptOptions = GGameOptions;
    UKvGameManager* KeptManager = GGameManager;
    UKvGameplaySettings* KeptSettings = GGameplaySettings;
    UKvServerInfo* KeptServer = GServerOptions;

    UCampaignTestEngine* Engine = nullptr;
    UCampaignTestAudio* Audio = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The client of the engine (or its dedicated client), with a master
    // whose base menu is Menu, and one viewport with its key bindings.
    UNullClient* NewClient(UInteraction* Menu);
    // Writes the profile defaults of the test classes in memory: music 7,
    // gamma 10, a server name; campaign "M1", "M2", analog scheme 4.
    static void WriteProfileDefaults();
};
