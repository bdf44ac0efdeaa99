#include "AudioBridge.h"

#include "physics/XnMover.h"

namespace
{
// A damage state that plays Sound while current.
FstDamageState StateWithSound(USound* Sound)
{
    FstDamageState State;
    State.StateSound = Sound;
    return State;
}
} // namespace

namespace
{

class AmbienceTest : public AudioBridgeTest
{
protected:
    FCoords Unused;
    USound* Hum = nullptr;
    USound* Click = nullptr;

    void SetUp() override
    {
        AudioBridgeTest::SetUp();
        Start();
        Hum = Sound(LongEvent);
        Click = Sound(ShortEvent);
        Player->ViewTarget = Player;
    }
    // An ambient actor within reach of the camera (at the origin).
    AActor* Ambient(FVector Location = FVector(100, 0, 0))
    {
        AActor* A = Emitter(Location, 500);
        A->AmbienceSound = Hum;
        return A;
    }
    // A map load (the list rebuilt, warm-up from 0) and the three updates
    // that only count.
    void LoadAndWarmUp()
    {
        Audio->PostLoadMap(L->Level);
        for (INT i = 0; i < 3; i++)
            Update();
    }
    void Update() { Audio->UpdateAmbientSounds(Unused); }
    INT Playing(AActor* A, USound* S) { return Audio->SND_IsSoundPlaying(A, S); }
};

TEST_F(AmbienceTest, TheMapLoadListsTheActorsThatMayCarryAmbience)
{
    AActor* Plain = Emitter();
    AActor* WithSound = Ambient();
    AActor* Deleted = Ambient();
    AKvIORotatingDoor* Door = Emitter<AKvIORotatingDoor>();
    Door->DoorSound = Click;
    Emitter<AKvIORotatingDoor>(); // no door sound
    AKvIOObject* Candidate = Emitter<AKvIOObject>();
    Candidate->bAmbienceCandidate = 1;
    AKvInteractiveObject* Stateful = Emitter<AKvInteractiveObject>();
    Stateful->m_StateList.AddItem(StateWithSound(nullptr));
    Stateful->m_StateList.AddItem(StateWithSound(Hum));
    Emitter<AKvInteractiveObject>(); // no state sound
    AKvIOSound* IOSound = Emitter<AKvIOSound>();
    AMover* Mover = Emitter<AMover>();
    Mover->OpeningSound = Click;
    Emitter<AMover>();
    Deleted->bDeleteMe = 1;
    Viewport->AudioWarmUp = 3;
    Audio->DeferredSound = Hum;
    Audio->PostLoadMap(L->Level);
    std::vector<AActor*> Want = {WithSound, Door, Candidate, Stateful, IOSound, Mover};
    EXPECT_EQ(std::vector<AActor*>(Audio->AmbientActors.begin(), Audio->AmbientActors.end()), Want);
    EXPECT_EQ(Viewport->AudioWarmUp, 0);
    EXPECT_EQ(Audio->DeferredSound, nullptr);
    (void)Plain;
}

TEST_F(AmbienceTest, StartsOnTheFourthUpdateAndStopsWhenTheListenerLeaves)
{
    AActor* A = Ambient();
    A->AmbienceStopSound = Click;
    Audio->PostLoadMap(L->Level);
    for (INT i = 0; i < 3; i++)
    {
        Update();
        EXPECT_FALSE(A->bAmbiencePlaying) << i;
    }
    Update();
    EXPECT_TRUE(Playing(A, Hum));
    // Leaving plays the closing sound (which stops the hum by its event).
    Viewport->CameraLocation = FVector(2000, 0, 0);
    Update();
    EXPECT_FALSE(A->bAmbiencePlaying);
    EXPECT_TRUE(Playing(A, Click));

    // While the level's bit 1 is clear nothing starts, and the choice of
    // zone ambience is made again once it is set.
    Viewport->CameraLocation = FVector(0, 0, 0);
    L->Info->SoundFlags = 1;
    Update();
    EXPECT_FALSE(A->bAmbiencePlaying);
    EXPECT_EQ(UOvixAudioSubsystem::m_pLastViewPortActor, nullptr);
    L->Info->SoundFlags = 3;
    Update();
    EXPECT_TRUE(A->bAmbiencePlaying);
    EXPECT_EQ(UOvixAudioSubsystem::m_pLastViewPortActor, Player);
}

TEST_F(AmbienceTest, PlayOnceMarksButDoesNotReplay)
{
    AActor* A = Ambient();
    A->bAmbiencePlayOnce = 1;
    LoadAndWarmUp();
    Update();
    EXPECT_TRUE(Playing(A, Hum));
    Viewport->CameraLocation = FVector(2000, 0, 0);
    Update();
    EXPECT_FALSE(Playing(A, Hum)); // no closing sound: stopped
    Viewport->CameraLocation = FVector(0, 0, 0);
    Update();
    EXPECT_TRUE(A->bAmbiencePlaying);
    EXPECT_FALSE(Playing(A, Hum));
    A->AmbienceStopSound = Click;
    Viewport->CameraLocation = FVector(2000, 0, 0);
    Update();
    EXPECT_TRUE(Playing(A, Click));
}

TEST_F(AmbienceTest, ZonesAndSightDecideAudibility)
{
    UScriptedLevel* Level = L->Level;
    AActor* Listed = Ambient();
    AActor* Sighted = Ambient();
    AActor* OwnZone = Ambient();
    AActor* Excluded = Ambient();
    AZoneInfo* Here = L->AddZone(4, FBox(FVector(5000, 5000, 5000), FVector(6000, 6000, 6000)));
    Here->Region.ZoneNumber = 4;
    Player->Region.ZoneNumber = 4;
    Listed->bAmbienceNeedsSight = Sighted->bAmbienceNeedsSight = 1;
    Listed->bAmbienceZonesInclusive = 1;
    Listed->AmbienceZones.AddItem(Here);
    OwnZone->bAmbienceOwnZoneOnly = 1;
    OwnZone->Region.ZoneNumber = 2;
    Excluded->AmbienceZones.AddItem(Here);
    L->Info->LinkedZones[0] = (QWORD)1 << 4; // the actors' zone 0 is heard from 4
    Level->bLineBlocked = 1;
    LoadAndWarmUp();
    Level->LineChecks = 0;
    Update();
    // An inclusive list beats the blocked line; sight alone does not.
    EXPECT_TRUE(Playing(Listed, Hum));
    EXPECT_FALSE(Playing(Sighted, Hum));
    EXPECT_FALSE(Playing(OwnZone, Hum));
    EXPECT_FALSE(Playing(Excluded, Hum));
    EXPECT_EQ(Level->LineChecks, 2);
    Level->bLineBlocked = 0;
    Update();
    EXPECT_TRUE(Playing(Sighted, Hum));
}

TEST_F(AmbienceTest, ADamageStateChangeSwapsTheSoundAFrameLater)
{
    AKvInteractiveObject* Object = Emitter<AKvInteractiveObject>(FVector(100, 0, 0), 500);
    USound* Broken = Sound(ShortEvent);
    Object->m_StateList.AddItem(StateWithSound(Hum));
    Object->m_StateList.AddItem(StateWithSound(Broken));
    Object->CurrentDamageState = 0;
    LoadAndWarmUp();
    Update(); // takes the state's sound
    EXPECT_EQ(Object->AmbienceSound, Hum);
    Update();
    EXPECT_TRUE(Playing(Object, Hum));
    Object->CurrentDamageState = 1;
    Update();
    EXPECT_FALSE(Playing(Object, Hum));
    EXPECT_TRUE(Playing(Object, Broken)); // started in the same pass, once audible
    // Without a current state nothing changes; a cleared sound ends it.
    Object->CurrentDamageState = -1;
    Object->AmbienceSound = nullptr;
    Update();
    EXPECT_FALSE(Object->bAmbiencePlaying);
}

TEST_F(AmbienceTest, ZoneListsFollowTheViewTargetAndRestart)
{
    AZoneInfo* Zone = L->AddZone(3, FBox(FVector(5000, 5000, 5000), FVector(6000, 6000, 6000)));
    Zone->AudibleRadius = 100000;
    USound* Wind = Sound(LongEvent), *Storm = Sound(ShortEvent), *Restart = Sound(ShortEvent);
    Zone->ZoneAmbience.AddItem(Wind);
    Zone->ZoneAmbienceAlternate.AddItem(Storm);
    Zone->ZoneAmbienceRestart.AddItem(Restart);
    AKvSoundVolume* Volume = Emitter<AKvSoundVolume>(FVector(0, 0, 0), 100000);
    USound* Drip = Sound(LongEvent);
    Volume->VolumeAmbience.AddItem(Drip);
    AActor* A = Ambient();
    LoadAndWarmUp();
    Player->CurrentAmbience = Zone;
    Update();
    EXPECT_TRUE(Playing(Zone, Wind));
    EXPECT_TRUE(Playing(A, Hum));
    // A new view target in a sound volume: the zone's list stops, the
    // volume's starts.
    Player->CurrentAmbience = Volume;
    Player->ViewTarget = A;
    Update();
    EXPECT_FALSE(Playing(Zone, Wind));
    EXPECT_TRUE(Playing(Volume, Drip));
    // Without a new view target nothing is chosen again.
    Player->CurrentAmbience = Zone;
    Update();
    EXPECT_TRUE(Playing(Volume, Drip));
    EXPECT_FALSE(Playing(Zone, Wind));

    // A restart plays the zone's restart list and restarts actor ambience.
    Player->bRestartAmbience = 1;
    Player->ViewTarget = Player;
    Update();
    EXPECT_TRUE(Playing(Zone, Restart));
    EXPECT_FALSE(Playing(Zone, Wind));
    EXPECT_FALSE(Player->bRestartAmbience);
    INT Hums = 0;
    for (SoundInfo* Info : Audio->PlayingSounds)
        Hums += Info->SourceActor == A && Info->PlayedSound == Hum;
    EXPECT_EQ(Hums, 2); // started again beside the first request
}

} // namespace
