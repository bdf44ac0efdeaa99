// The audio bridge started over the whole sound engine (IOP link, sound
// processor's WAV sink, virtual clock) with a level, a viewport and its
// player; the project "Quellbar" and bank "Sample" are written in code.
#pragma once

#include "fixtures/LevelFixture.h"
#include "fixtures/NullClient.h"
#include "fixtures/SoundFixture.h"
#include "fixtures/SoundLink.h"

#include "console/host/SpuHost.h"
#include "engine/XnViewport.h"
#include "platform/FFileManagerHost.h"
#include "sound/XnOvixAudio.h"
#include "sound/XnSound.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndInit.h"
#include "world/XnController.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvVolumes.h"
#include "game/pawns/XnKvPawn.h"

class AudioBridgeTest : public SoundMediaTest
{
protected:
    // Editor ids of the bank's events: a one-second sound, a long one.
    static constexpr DWORD ShortEvent = 0x500, LongEvent = 0x600;

    std::unique_ptr<FLevelFixture> L;
    UNullViewport* Viewport = nullptr;
    APlayerController* Player = nullptr;
    UOvixAudioSubsystem* Audio = nullptr;
    std::unique_ptr<FFileManagerHost> Files;
    FFileManager* SavedFiles = nullptr;

    void SetUp() override
    {
        SoundMediaTest::SetUp();
        StartVirtualClock();
        StartSoundLink();
        SpuHostReset();
        ASSERT_TRUE(SpuHostOpenSink((Top / "out.wav").c_str()));
        WriteSoundData();
        Files = std::make_unique<FFileManagerHost>(Host.c_str());
        SavedFiles = GFileManager;
        GFileManager = Files.get();
        L = std::make_unique<FLevelFixture>();
        L->Info->SoundFlags = 3;
        Viewport = NewBareObject<UNullViewport>("AudioViewport");
        Player = L->Spawn<APlayerController>();
        Player->Player = Viewport;
        Viewport->Actor = Player;
        Viewport->AudioWarmUp = 3;
        Audio = ConstructObject<UOvixAudioSubsystem>(UOvixAudioSubsystem::StaticClass());
    }
    void TearDown() override
    {
        if (Audio)
            delete Audio;
        L.reset();
        GFileManager = SavedFiles;
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SpuHostCloseSink();
        StopVirtualClock();
        SoundMediaTest::TearDown();
    }

    // A mono PCM sample of Frames frames at 8 kHz in sound memory.
    static std::string SpuSample(DWORD Id, DWORD Frames)
    {
        SoundDataBuilder::FSampleRecord R;
        R.Id = Id;
        R.Channels = 1;
        R.Module0 = 8000;
        R.Frequency = 8000;
        R.Module1 = 0xFFFFFFFF;
        R.Module2 = Frames;
        R.Bytes = Frames * 2;
        return SoundDataBuilder::SampleRecord(R);
    }
    void WriteSoundData()
    {
        SoundDataBuilder::FProject P;
        P.RollOff[0] = 3 << 16;
        SoundDataBuilder::Write(Host, "Sounds\\Quellbar.SP1", SoundDataBuilder::Project(P));
        SoundDataBuilder::FBank B;
        B.Events = {SoundDataBuilder::PlayEventRecord(ShortEvent, 0), SoundDataBuilder::PlayEventRecord(LongEvent, 1)};
        B.Resources = {SpuSample(ShortEvent + 1, 8000), SpuSample(LongEvent + 1, 8000 * 30)};
        B.WaveForms = {{0, std::string(2 * (8000 + 8000 * 30), '\x01')}};
        SoundDataBuilder::Write(Host, "Sounds\\Sample.SB1", SoundDataBuilder::Bank(B));
    }
    // Starts the bridge with the bank loaded.
    void Start()
    {
        Audio->AddSoundBank(FString("Sample"), 0);
        ASSERT_TRUE(Audio->SetViewport(Viewport));
        ASSERT_EQ(Audio->SoundBanks(0)->LoadState, 1);
    }
    // A sound asset of the engine's events.
    USound* Sound(DWORD EventId, const char* Type = "OvixEvent")
    {
        USound* S = ConstructObject<USound>(USound::StaticClass());
        S->TypeName = FName(Type);
        S->EventId = EventId;
        return S;
    }
    // An actor heard from the camera (at the origin) within Radius.
    template <class T = ALevelTestActor>
    T* Emitter(FVector Location = FVector(0, 0, 0), FLOAT Radius = 1000.0f)
    {
        T* A = L->template Spawn<T>(Location, nullptr, T::StaticClass());
        A->AudibleRadius = Radius;
        return A;
    }
    std::vector<INT> Slots() const
    {
        std::vector<INT> Out;
        for (SoundInfo* Info : Audio->PlayingSounds)
            Out.push_back(Info->SoundSlot);
        return Out;
    }
    void Frames(INT Count)
    {
        for (INT i = 0; i < Count; i++)
        {
            ClockVblanks(1);
            Audio->Update(nullptr);
        }
    }
};
