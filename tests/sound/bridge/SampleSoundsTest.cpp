// The sample disc's sound data, as the disc tools write it, played through
// the bridge and the whole sound engine.
#include "AudioBridge.h"

#include "fixtures/SoundWav.h"
#include "sound/core/SndEventName.h"
#include "sound/core/SndMaps.h"
#include "sound/core/SndProject.h"
#include "tools/SampleDisc.h"

namespace
{

class SampleSoundsTest : public AudioBridgeTest
{
protected:
    void SetUp() override
    {
        AudioBridgeTest::SetUp();
        ASSERT_TRUE(WriteSampleSounds()); // over the fixture's own files
    }
    // Largest magnitude of the left channel over output frames [From, To).
    static INT Peak(const std::vector<SWORD>& Out, size_t From, size_t To)
    {
        INT Most = 0;
        for (size_t f = From; f < To && f * 2 < Out.size(); f++)
            Most = std::max(Most, std::abs((INT)Out[f * 2]));
        return Most;
    }
};

// With the front end's sound map loaded, the footstep plays at once on a
// hardware voice: 2,000 frames at 16 kHz are 6,000 output frames (from the
// frame it starts in). The music goes through the ring: its attack swells
// over half a second, then its loop keeps it playing past the 1.5 s its
// data last.
TEST_F(SampleSoundsTest, TheFootstepOnAVoiceTheMusicLoopingAfterItsAttack)
{
    ASSERT_TRUE(Audio->SetViewport(Viewport));
    Player->ViewTarget = Player;
    AActor* Source = Emitter(FVector(0, 0, 0));
    Source->RollOffSaturation = 300.0f;
    Source->RollOffTransition = 1000.0f;
    Source->RollOffInaudible = 2900.0f;
    ASSERT_TRUE(SND_fn_bLoadMap("menu"));
    EXPECT_EQ(Audio->PlayMusic(Sound(SampleMusicEvent), 0), 0);
    EXPECT_TRUE(Audio->PlaySound(Source, Sound(SampleFootstepEvent), 3, 0));
    Frames(150);
    EXPECT_TRUE(Audio->bMusicPlaying);
    const std::vector<SWORD> Out = PlayedSinceTransfer(Top / "out.wav");
    ASSERT_GT(Out.size(), (size_t)(SoundRingFrames + 48000 * 2) * 2);
    EXPECT_GT(Peak(Out, 0, 1000), 1000);
    EXPECT_GT(Peak(Out, 5000, 6000), 0);
    EXPECT_EQ(Peak(Out, 7000, SoundRingFrames - 1000), 0);
    const size_t Music = SoundRingFrames;
    const INT Early = Peak(Out, Music, Music + 4800), Late = Peak(Out, Music + 19200, Music + 24000);
    EXPECT_GT(Early, 0);
    EXPECT_GT(Late, Early * 3);
    // Deep in the loop, a second and a half on.
    EXPECT_GT(Peak(Out, Music + 48000 + 24000, Music + 48000 + 28800), 4000);
}

// Every map of the disc has its sound map: it loads with the names of its
// events and every sound the disc plays (the music, the footstep, the
// shot, the voice line and the menus' blips), whichever map was loaded
// before.
TEST_F(SampleSoundsTest, EveryMapOfTheDiscLoadsItsSounds)
{
    ASSERT_TRUE(Audio->SetViewport(Viewport));
    for (const char* Map : SampleSoundMaps)
    {
        ASSERT_TRUE(SND_fn_bLoadMap(Map)) << Map;
        EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Footstep"), (DWORD)SampleFootstepEvent) << Map;
        EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName("Music"), (DWORD)SampleMusicEvent) << Map;
        for (DWORD Event : {SampleMusicEvent, SampleFootstepEvent, SampleShotEvent, SampleSpeechEvent,
                            SampleMenuFocusEvent, SampleMenuAcceptEvent, SampleMenuBackEvent})
            EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(Event), nullptr) << Map << " " << Event;
    }
    AActor* Source = Emitter(FVector(0, 0, 0));
    EXPECT_TRUE(Audio->PlaySound(Source, Sound(SampleShotEvent), 3, 0));
}

} // namespace
