#include "AudioBridge.h"

#include <cmath>

#include "console/Addr32.h"
#include "game/XnKvGame.h"
#include "platform/PSX2Main.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndObjectType.h"
#include "tests/fixtures/ProfileCounts.h"

namespace
{

using Vec = std::array<FLOAT, 3>;

Vec Micro(INT Callback)
{
    _SND_tdstVectorFloat V = {};
    g_st_pfnRetMicroSound[Callback](0, &V);
    return {V.x, V.y, V.z};
}

Vec ObjectPos(INT Object)
{
    _SND_tdstVectorFloat V = {9, 9, 9};
    SndObjectType(1).stCallbacks.pfnPosition(Object, &V);
    return {V.x, V.y, V.z};
}

INT Obj(AActor* A)
{
    return (INT)PtrToAddr32(A);
}

TEST_F(AudioBridgeTest, StartsAtTheFirstRealViewportOnly)
{
    // The marker changes nothing and starts nothing.
    EXPECT_TRUE(Audio->SetViewport(AUDIO_VIEWPORT_MARKER));
    EXPECT_FALSE(UOvixAudioSubsystem::m_bInitialized);
    EXPECT_EQ(Audio->GetViewport(), nullptr);

    Start();
    EXPECT_TRUE(UOvixAudioSubsystem::m_bInitialized);
    EXPECT_EQ(USound::Audio, Audio);
    EXPECT_EQ(SndObjectTypeCount(), 12);
    // The bank asked for before start-up was loaded by its clean-up.
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(ShortEvent), nullptr);

    // Later calls only switch the viewport.
    UNullViewport* Other = NewBareObject<UNullViewport>("OtherViewport");
    EXPECT_TRUE(Audio->SetViewport(Other));
    EXPECT_EQ(Audio->GetViewport(), Other);
    EXPECT_EQ(SndObjectTypeCount(), 12);
    EXPECT_TRUE(Audio->SetViewport(AUDIO_VIEWPORT_MARKER));
    EXPECT_EQ(Audio->GetViewport(), Other);

    delete Audio;
    Audio = nullptr;
    EXPECT_FALSE(UOvixAudioSubsystem::m_bInitialized);
    EXPECT_EQ(USound::Audio, nullptr);
}

TEST_F(AudioBridgeTest, DirectoriesAndVolumeOptions)
{
    UKvGameOptions* Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    UKvGameOptions* Saved = GGameOptions;
    GGameOptions = Options;
    Options->m_bySoundVolume = 15; // above 10: 100 percent
    Options->m_byMusicVolume = 5;
    Options->m_byVoiceVolume = 0;
    Start();
    // "Sounds\" and its language directory are the master's own.
    EXPECT_STREQ(g_czSndMasterDirectory, "Sounds\\");
    EXPECT_EQ(SndPartialDirectoryCount(), 0);
    EXPECT_NEAR(Audio->SND_GetVolumeLine(2), 0.0f, 1e-4);
    EXPECT_NEAR(Audio->SND_GetVolumeLine(3), 0.0f, 1e-4);
    EXPECT_NEAR(Audio->SND_GetVolumeLine(0), -6.0206f, 1e-3);
    EXPECT_NEAR(Audio->SND_GetVolumeLine(1), -96.0f, 1e-4);

    // With a disc path: the master directory under it, "Sounds\" added
    // twice (the second refused as a duplicate).
    appStrcpy(GCdPath, "cdrom0:\\");
    Audio->SND_SetSoundOptions();
    GCdPath[0] = 0;
    EXPECT_STREQ(g_czSndMasterDirectory, "cdrom0:\\Sounds\\");
    EXPECT_EQ(SndPartialDirectoryCount(), 1);
    GGameOptions = Saved;
}

TEST_F(AudioBridgeTest, ListenerAndObjectPlacement)
{
    Start();
    // No view target: the defaults.
    EXPECT_EQ(Micro(0), (Vec{1, 0, 0}));
    EXPECT_EQ(Micro(1), (Vec{1, 0, 0}));
    EXPECT_EQ(Micro(2), (Vec{1, 0, 0}));
    EXPECT_EQ(Micro(3), (Vec{0, -1, 0}));

    AActor* Target = Emitter(FVector(100, 200, 300));
    Player->ViewTarget = Target;
    Target->Velocity = FVector(-50, 50, 0);
    EXPECT_EQ(Micro(0), (Vec{1, -2, 3}));
    EXPECT_EQ(Micro(1), (Vec{-0.5f, -0.5f, 0}));
    Target->Rotation = FRotator(0, 16384, 0); // facing +y
    const Vec Normal = Micro(2), Tangent = Micro(3);
    EXPECT_NEAR(Normal[0], 0.0f, 1e-5);
    EXPECT_NEAR(Normal[1], -1.0f, 1e-5);
    EXPECT_NEAR(Tangent[0], -1.0f, 1e-5);
    EXPECT_NEAR(Tangent[1], 0.0f, 1e-5);

    // Objects: plain actors at their location, a door from its edge unless
    // deleted; nothing written for no object.
    EXPECT_EQ(ObjectPos(Obj(Target)), (Vec{1, -2, 3}));
    AKvIORotatingDoor* Door = Emitter<AKvIORotatingDoor>(FVector(0, 0, 0));
    Vec DoorPos = ObjectPos(Obj(Door));
    EXPECT_NEAR(DoorPos[0], -1.28f, 1e-5);
    EXPECT_NEAR(DoorPos[1], 0.0f, 1e-5);
    Door->bDeleteMe = 1;
    EXPECT_EQ(ObjectPos(Obj(Door)), (Vec{0, 0, 0}));
    Door->bDeleteMe = 0;
    EXPECT_EQ(ObjectPos(-1), (Vec{9, 9, 9}));

    // Roll-off, name and switches.
    const _SND_tdstTypeObjectSoundInfo& Type = SndObjectType(3);
    _SND_tdstRollOffParam R = {};
    EXPECT_FALSE(Type.pfnRollOff(-1, &R));
    Target->RollOffSaturation = 100;
    Target->RollOffTransition = 500;
    Target->RollOffInaudible = 900;
    ASSERT_TRUE(Type.pfnRollOff(Obj(Target), &R));
    EXPECT_EQ(R.fDistSatur, 1.0f);
    EXPECT_EQ(R.fDistBackGround, -1.0f);
    EXPECT_EQ(R.fDistTransitLinear, 5.0f);
    EXPECT_EQ(R.fDistInaudible, 9.0f);
    char Text[8];
    std::memset(Text, 'x', sizeof(Text));
    Type.pfnInfo(-1, Text, 4);
    EXPECT_EQ(std::string(Text, 5), "Dadax");
    AKvSoundReplicationInfo* Info = Emitter<AKvSoundReplicationInfo>();
    Info->m_eSurfaceSwitch = 4;
    Info->m_eMovementSwitch = 5;
    Info->m_eZoneSwitch = 7;
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Info), 0), 4);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Info), 1), 5);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Info), 2), 7);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Info), 6), 0);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Target), 0), 0);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(-1, 2), 0);
    // Any other actor: switch 2 is its zone's alternate-sound flag.
    Target->Region.Zone = L->Info;
    L->Info->bAltSoundZone = 0;
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Target), 2), 0);
    L->Info->bAltSoundZone = 1;
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Target), 2), 1);
    EXPECT_EQ(Type.stCallbacks.pfnSwitch(Obj(Target), 1), 0);
    L->Info->bAltSoundZone = 0;
}

TEST_F(AudioBridgeTest, PlayRulesBySlotDistanceAndWarmUp)
{
    Start();
    USound* S = Sound(ShortEvent);
    AActor* Far = Emitter(FVector(5000, 0, 0), 1000);
    Player->ViewTarget = Player;

    // Out of earshot in slot 3 with flags 0: the actor's slots 3, 6, 1, 4
    // stop and nothing plays; flags 1 plays; slot 2 plays anyway.
    EXPECT_TRUE(Audio->PlaySound(Far, S, 6, 1));
    EXPECT_TRUE(Audio->PlaySound(Far, S, 2, 1));
    EXPECT_FALSE(Audio->PlaySound(Far, S, 3, 0));
    EXPECT_EQ(Slots(), (std::vector<INT>{2}));
    EXPECT_TRUE(Audio->PlaySound(Far, S, 3, 1));
    EXPECT_TRUE(Audio->PlaySound(Far, S, 2, 0));

    // The first three frames after a map load refuse the in-game slots.
    Audio->StopSoundPlaying(FString());
    Audio->PostLoadMap(nullptr);
    AActor* Near = Emitter();
    for (INT Slot = 0; Slot <= 11; Slot++)
        EXPECT_EQ(Audio->PlaySound(Near, S, Slot, 0), Slot == 0 || Slot == 5 || Slot == 9 || Slot == 10)
            << "slot " << Slot;
    // Level permission (bit 0) refuses slots 1-4, 6, 8, 10, 11.
    Viewport->AudioWarmUp = 3;
    L->Info->SoundFlags = 2;
    for (INT Slot = 0; Slot <= 12; Slot++)
        EXPECT_EQ(Audio->PlaySound(Near, S, Slot, 0) != 0, Slot == 0 || Slot == 5 || Slot == 7 || Slot == 9 || Slot == 12)
            << "slot " << Slot;

    // No viewport player, a deleted actor, no sound, another kind: 0.
    L->Info->SoundFlags = 3;
    EXPECT_FALSE(Audio->PlaySound(Near, nullptr, 3, 1));
    EXPECT_FALSE(Audio->PlaySound(Near, Sound(ShortEvent, "OVIX"), 3, 1));
    Viewport->Actor = nullptr;
    EXPECT_FALSE(Audio->PlaySound(Near, S, 5, 1));
    Viewport->Actor = Player;
}

TEST_F(AudioBridgeTest, ZonesHearThroughTheEmittersMask)
{
    Start();
    USound* S = Sound(ShortEvent);
    AActor* A = Emitter();
    Player->ViewTarget = Player;
    A->Region.ZoneNumber = 2;
    Player->Region.ZoneNumber = 5;
    EXPECT_FALSE(Audio->PlaySound(A, S, 3, 0));
    L->Info->LinkedZones[2] = (QWORD)1 << 5;
    EXPECT_TRUE(Audio->PlaySound(A, S, 3, 0));
    // Indices past the masks' 64 bits are never heard from another zone.
    Player->Region.ZoneNumber = 64;
    L->Info->LinkedZones[2] = ~(QWORD)0;
    EXPECT_FALSE(Audio->PlaySound(A, S, 3, 0));
}

TEST_F(AudioBridgeTest, SpeechDeferredSlotAndSoundObjects)
{
    Start();
    AKvSoundReplicationInfo* Info = Emitter<AKvSoundReplicationInfo>();
    AKvPawn* Speaker = L->Spawn<AKvPawn>();
    Info->m_PawnOwner = Speaker;
    // Lip synchronisation starts even for a sound that is then refused.
    USound* Line = Sound(ShortEvent, "OVIX");
    EXPECT_FALSE(Audio->PlaySound(Info, Line, 6, 0));
    EXPECT_TRUE(Speaker->m_bLipSynching);
    EXPECT_EQ(Speaker->m_LipSyncSound, Line);

    // Deferred slot 10: the first call holds its sound, the next plays it.
    AActor* A = Emitter();
    A->bSoundAlternate = 1;
    USound* First = Sound(ShortEvent);
    EXPECT_FALSE(Audio->PlaySound(A, First, 10, 0));
    EXPECT_TRUE(Audio->PlaySound(A, Sound(LongEvent), 10, 0));
    ASSERT_EQ(Audio->PlayingSounds.Num(), 1);
    EXPECT_EQ(Audio->PlayingSounds(0)->PlayedSound, First);

    // Positional slots carry the actor when 3D is on and it asks for it.
    A->bPositionalSound = 1;
    ClearStandInCalls();
    EXPECT_TRUE(Audio->PlaySound(A, First, 3, 0));
    EXPECT_TRUE(Audio->SND_IsSoundPlaying(A, First));
    EXPECT_FALSE(Audio->SND_IsSoundPlaying(Info, First));
}

TEST_F(AudioBridgeTest, StopsKeepMusicAndMenuSounds)
{
    Start();
    USound* S = Sound(LongEvent);
    AActor* A = Emitter();
    for (INT Slot : {3, 5, 9, 6})
        ASSERT_TRUE(Audio->PlaySound(A, S, Slot, 0));
    Audio->StopAllSounds();
    EXPECT_EQ(Slots(), (std::vector<INT>{5, 9}));
    // Music and menu sounds are detached, not stopped.
    Audio->StopAllSoundsActor(A, 0);
    EXPECT_EQ(Slots(), (std::vector<INT>{5, 9}));
    EXPECT_EQ(Audio->PlayingSounds(1)->SourceActor, nullptr);
    // Only music was spared by the sound engine: the menu record goes once
    // its request is seen ended.
    Frames(2);
    EXPECT_EQ(Slots(), (std::vector<INT>{5}));

    // StopSound(null, null) stops everything but music and menus, answers 0.
    for (INT Slot : {3, 9})
        ASSERT_TRUE(Audio->PlaySound(A, S, Slot, 0));
    EXPECT_FALSE(Audio->StopSound(nullptr, nullptr));
    EXPECT_EQ(Slots(), (std::vector<INT>{5, 9}));
    USound* Other = Sound(ShortEvent);
    ASSERT_TRUE(Audio->PlaySound(A, Other, 3, 0));
    EXPECT_TRUE(Audio->StopSound(A, Other));
    EXPECT_FALSE(Audio->StopSound(A, Other));
    Audio->StopAllSoundsType(9);
    EXPECT_EQ(Slots(), (std::vector<INT>{5}));
    Audio->StopAllSoundsType(0);
    Audio->StopAllMusic();
    EXPECT_TRUE(Slots().empty());

    // "PLAY NAME=" without a name stops all; Exec never claims a command.
    ASSERT_TRUE(Audio->PlaySound(A, S, 3, 0));
    EXPECT_FALSE(Audio->Exec("PLAY NAME=", *GLog));
    EXPECT_TRUE(Slots().empty());
    EXPECT_FALSE(Audio->Exec("STOP", *GLog));
}

TEST_F(AudioBridgeTest, PlaysStopsFramesAmbienceAndCommandsAreCounted)
{
    Start();
    USound* S = Sound(LongEvent);
    AActor* A = Emitter();
    Viewport->AudioWarmUp = 3;
    FProfileCounts Counts;
    // A play refused before it starts (no sound) is not counted; one refused
    // later is, without its event or request.
    EXPECT_FALSE(Audio->PlaySound(A, nullptr, 3, 0));
    EXPECT_FALSE(Audio->PlaySound(A, Sound(ShortEvent, "OVIX"), 3, 0));
    ASSERT_TRUE(Audio->PlaySound(A, S, 3, 0));
    EXPECT_TRUE(Audio->StopSound(A, S));
    Frames(1);
    FCoords Listener = GMath.IdentityCoords;
    Audio->UpdateAmbientSounds(Listener);
    EXPECT_FALSE(Audio->Exec("STOP", *GLog));
    const auto Slots = {KVPROF_PlaySound, KVPROF_GetEventPointer, KVPROF_SendRequestSound,
                        KVPROF_StopSound, KVPROF_AmbientSound,    KVPROF_AudioSubSystem};
    // The stop and the frame's list update share a slot.
    EXPECT_EQ(Counts.Added(Slots), (std::vector<INT>{2, 1, 1, 2, 1, 1}));
}

TEST_F(AudioBridgeTest, EndedRequestsLeaveTheListAndMusicState)
{
    Start();
    Player->ViewTarget = Player;
    USound* Music = Sound(ShortEvent);
    EXPECT_EQ(Audio->PlayMusic(Music, 0), 0);
    EXPECT_TRUE(Audio->bMusicPlaying);
    // Playing music again needs force.
    Audio->PlayMusic(Sound(LongEvent), 0);
    EXPECT_EQ(Audio->PlayingSounds.Num(), 1);
    EXPECT_NEAR(Audio->GetDuration(Music), 1.0f, 1e-3);
    EXPECT_EQ(Audio->GetDuration(Sound(0x999)), 0.0f);
    Frames(90); // the one-second sound ends
    EXPECT_EQ(Audio->PlayingSounds.Num(), 0);
    EXPECT_FALSE(Audio->bMusicPlaying);
}

TEST_F(AudioBridgeTest, FadesInDecibelsOverTheInitialVolume)
{
    Start();
    ALevelInfo* Info = L->Info;
    struct FCase
    {
        INT Percent;
        BYTE NetMode;
        FLOAT Db;
    } Cases[] = {{50, 0, -6.0206f}, {50, 1, -3.0103f}, {0, 0, -96.0f}, {0, 1, -48.0f}};
    for (const FCase& C : Cases)
    {
        Audio->SND_ResetVolumeSoundObjectType(3);
        Info->NetMode = C.NetMode;
        Audio->SND_FadeSound(1.0f, C.Percent, 3);
        for (INT i = 0; i < 12; i++)
            Audio->TickUpdate(0.1f, Info);
        EXPECT_NEAR(Audio->SND_GetVolume_TypeSound(3), C.Db, 1e-3) << C.Percent << " " << (INT)C.NetMode;
        EXPECT_TRUE(Info->SoundFlags & 4);
    }
    Info->NetMode = 0;

    // Frames over 0.2 s advance nothing.
    Audio->SND_ResetVolumeSoundObjectType(3);
    Audio->SND_FadeSound(1.0f, 0, 3);
    Audio->TickUpdate(0.25f, Info);
    EXPECT_EQ(Audio->FadeCurrent[3], 100.0f);
    Audio->TickUpdate(0.1f, Info);
    EXPECT_NEAR(Audio->FadeCurrent[3], 90.0f, 1e-3);
    EXPECT_FALSE(Info->SoundFlags & 4);
    Audio->SND_ResetVolume_AllTypeSound();

    // Fade and stop: the music ends, the slot is back at its volume.
    Player->ViewTarget = Player;
    Audio->PlayMusic(Sound(LongEvent), 0);
    Audio->SND_FadeSoundAndStop(2.0f, 5);
    for (INT i = 0; i < 22; i++)
        Audio->TickUpdate(0.1f, Info);
    EXPECT_TRUE(Audio->PlayingSounds.Num() == 0);
    EXPECT_EQ(Audio->SND_GetVolume_TypeSound(5), 0.0f);
    EXPECT_EQ(Audio->FadeTarget[5], 100.0f);
    EXPECT_EQ(Audio->FadeCurrent[5], 100.0f);

    // The linear volume sets the lines of a slot.
    Audio->SND_ChangeVolumeLinear_TypeSound(3, 0);
    EXPECT_EQ(Audio->SND_GetVolumeLine(2), -96.0f);
    EXPECT_EQ(Audio->SND_GetVolumeLine(3), -96.0f);
    EXPECT_EQ(Audio->SND_GetVolumeLine(1), 0.0f);
    Audio->SND_ChangeVolumeLinear_TypeSound(11, 0);
    EXPECT_EQ(Audio->SND_GetVolumeLine(0), 0.0f);
    EXPECT_EQ(Audio->SND_GetVolumeLine(1), 0.0f);

    // Reset all but music leaves its fade untouched.
    Audio->SND_FadeSound(1.0f, 20, 5);
    Audio->SND_ResetVolume_ButOneTypeSound(5);
    EXPECT_EQ(Audio->FadeTarget[5], 20.0f);
}

TEST_F(AudioBridgeTest, SavedFadesPauseAtTheirEndAndResume)
{
    Start();
    ALevelInfo* Info = L->Info;
    Audio->SND_FadeSound(1.0f, 50, 3);
    Audio->TickUpdate(0.1f, Info);
    Audio->SND_SaveCurrentFadeValue();
    EXPECT_NEAR(Audio->SavedFadeRemaining[3], 0.9f, 1e-5);
    for (INT i = 0; i < 11; i++)
        Audio->TickUpdate(0.1f, Info);
    EXPECT_FALSE(Audio->bPauseWhenFadesDone); // paused at the end
    EXPECT_TRUE(Audio->bFadesIdle);
    Audio->SND_ReturnSavedFadeValue(2.0f);
    EXPECT_FALSE(Audio->bFadesIdle);
    EXPECT_EQ(Audio->FadeStart[3], Audio->FadeCurrent[3]);
    // Too little time was left: the fade takes the given time.
    EXPECT_EQ(Audio->FadeDuration[3], 2.0f);
}

TEST_F(AudioBridgeTest, BanksFollowTheSoundState)
{
    Start();
    Audio->AddSoundBank(FString("SAMPLE"), 1); // same bank, other case
    EXPECT_EQ(Audio->SoundBanks.Num(), 1);
    Audio->AddSoundBank(FString("Missing"), 1);
    Audio->AddSoundBank(FString("Other"), 3);
    Audio->AmbientActors.AddItem(Emitter());
    // State 0 touches only type-3 banks that were loaded (or are loading).
    Audio->SoundBanks(2)->LoadState = 1;
    Audio->SetBankInfo(0);
    EXPECT_EQ(Audio->SoundBanks(1)->LoadState, 0);
    EXPECT_EQ(Audio->SoundBanks(2)->LoadState, 2);
    // Asking again cancels the release.
    Audio->AddSoundBank(FString("other"), 3);
    EXPECT_EQ(Audio->SoundBanks(2)->LoadState, 1);
    // State 1: never-loaded banks go, type 0 stays, the ambience list empties.
    Audio->SetBankInfo(1);
    ASSERT_EQ(Audio->SoundBanks.Num(), 2);
    EXPECT_EQ(Audio->SoundBanks(0)->LoadState, 1);
    EXPECT_EQ(Audio->SoundBanks(1)->LoadState, 2);
    EXPECT_EQ(Audio->AmbientActors.Num(), 0);

    // An unload stops every tracked sound first; a failed unload is loaded
    // again by the next clean-up (and fails again, staying requested).
    ASSERT_TRUE(Audio->PlaySound(Emitter(), Sound(LongEvent), 5, 0));
    Audio->CleanUp();
    EXPECT_EQ(Audio->PlayingSounds.Num(), 0);
    ASSERT_EQ(Audio->SoundBanks.Num(), 2);
    EXPECT_EQ(Audio->SoundBanks(1)->LoadState, 0);
}

TEST_F(AudioBridgeTest, ADestroyedActorsSoundsStopAndItLeavesTheAmbience)
{
    Start();
    UNullEngine* Engine = NewBareObject<UNullEngine>("AudioEngine");
    Engine->Audio = Audio;
    UEngine* SavedEngine = g_pEngine;
    g_pEngine = Engine;
    L->Level->Engine = Engine;
    AActor* A = Emitter();
    AActor* B = Emitter();
    USound* S = Sound(LongEvent);
    ASSERT_TRUE(Audio->PlaySound(A, S, 3, 0));
    ASSERT_TRUE(Audio->PlaySound(A, S, 5, 0));
    ASSERT_TRUE(Audio->PlaySound(B, S, 3, 0));
    Audio->AmbientActors.AddItem(A);
    Audio->AmbientActors.AddItem(B);
    Audio->AmbientActors.AddItem(A);
    L->Level->DestroyActor(A);
    EXPECT_EQ(Slots(), (std::vector<INT>{5, 3}));
    EXPECT_EQ(Audio->PlayingSounds(0)->SourceActor, nullptr);
    EXPECT_EQ(Audio->AmbientActors.Num(), 1);
    L->Level->Engine = nullptr;
    g_pEngine = SavedEngine;
}

TEST_F(AudioBridgeTest, EntryMapsSkipTheFadeAndTheMap)
{
    Start();
    ClearStandInCalls();
    Audio->SND_FadeSound(1.0f, 20, 3);
    SND_vSetSoundMapName("MyEntry");
    const DOUBLE Before = appSeconds();
    Audio->LoadBankMap(nullptr, 0);
    EXPECT_LT(appSeconds() - Before, 0.1);
    EXPECT_FALSE(SndReported(SND_ERR_REQUEST, "Project has not been initialized yet."));
    EXPECT_EQ(Audio->FadeTarget[3], 100.0f);

    // Another map fades the loading sound out over two seconds (the wait
    // idles on the virtual clock), then loads its sound map: this bank
    // project has none, so the name stays for the next try.
    SND_vSetSoundMapName("Level1");
    const DOUBLE Start = appSeconds();
    Audio->LoadBankMap(nullptr, 0);
    EXPECT_GE(appSeconds() - Start, 2.0);
    EXPECT_LT(appSeconds() - Start, 2.5);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Project has not been initialized yet."));
}

} // namespace
