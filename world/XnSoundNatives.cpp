// The actor's sound natives: forwarders to the engine's audio subsystem
// (nothing, and 0, without one), and PlaySound, which offers the sound to the
// players that may hear it.
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "world/XnActor.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Radius passed to CheckHearSound when PlayUSound walks the controller list; the viewport route
// passes 0 instead. It is a mutable global, so a change affects the next sound offered.
FLOAT GAudioDefaultRadius = 80.0f;

namespace
{
constexpr DWORD FunctionSimulated = 0x100;

// Folds the whole chain into one pointer: a missing level, engine or subsystem yields null, so
// callers need a single test.
UAudioSubsystem* ActorAudio(const AActor* Actor)
{
    return Actor->XLevel && Actor->XLevel->Engine ? Actor->XLevel->Engine->Audio : nullptr;
}
} // namespace

// Takes one of two routes. With bClientOnly zero, the level's controllers flagged bIsPlayer are
// offered the sound; otherwise only the actors behind this client's viewports are. Either way
// CheckHearSound is called on the listener, with this actor as the source.
void AActor::PlayUSound(USound* Sound, INT bClientOnly, INT Slot)
{
    if (!Sound)
        return;
    if (!bClientOnly)
    {
        // A null Level starts the walk at null, so the loop body never runs.
        for (AController* C = Level ? Level->ControllerList : nullptr; C; C = C->nextController)
            if (C->bIsPlayer)
                C->CheckHearSound(this, Slot, Sound, FVector(0, 0, 0), GAudioDefaultRadius, 1);
        return;
    }
    UClient* Client = XLevel && XLevel->Engine ? XLevel->Engine->Client : nullptr;
    if (!Client)
        return;
    // A viewport may be empty or have no actor, and one showing another level is skipped, so a
    // sound stays within its own level.
    for (UViewport* Viewport : Client->Viewports)
        if (Viewport && Viewport->Actor && Viewport->Actor->XLevel == XLevel)
            Viewport->Actor->CheckHearSound(this, Slot, Sound, FVector(0, 0, 0), 0.0f, 1);
}

void AActor::execPlaySound(FFrame& Stack, void*)
{
    // Parameters are read from the script's bytecode in sequence, so the order and types of these
    // macros must match the script declaration. P_FINISH must follow the last one, before any work
    // or early exit, to leave the stream at the right place.
    P_GET_OBJECT(USound, Sound);
    P_GET_BYTE(Slot);
    P_FINISH;
    // Stack.Node is the script code making the call. When it is not a function, such as a state,
    // the cast gives null and the flag test below counts as false.
    UFunction* Caller = Cast<UFunction>(Stack.Node);
    // NetMode 3 selects the viewport route whatever the caller. Otherwise the caller's flags
    // decide: 0x102 & 0x100 is nonzero, so viewports; 0x002 & 0x100 is 0, so the controller list.
    const INT bClientOnly =
        (Level && Level->NetMode == 3) || (Caller && (Caller->FunctionFlags & FunctionSimulated) != 0);
    PlayUSound(Sound, bClientOnly, Slot);
}

void AActor::execGetSoundDuration(FFrame& Stack, void* Result)
{
    // The length comes from the sound itself, so this works without an audio subsystem; a null
    // sound gives 0.
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    *(FLOAT*)Result = Sound ? Sound->GetDuration() : 0.0f;
}

void AActor::execAddAndFindBankInSound(FFrame& Stack, void*)
{
    P_GET_OBJECT(USound, Sound);
    P_GET_BYTE(Mode);
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->AddAndFindBankInSound(Sound, Mode);
}

void AActor::execAddSoundBank(FFrame& Stack, void*)
{
    P_GET_STR(Name);
    P_GET_BYTE(Mode);
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->AddSoundBank(FString(Name), Mode);
}

void AActor::execStopAllSoundsActor(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Actor);
    P_FINISH;
    // The actor to silence is the script's argument; this actor only supplies the way to the
    // subsystem.
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->StopAllSoundsActor(Actor, 0);
}

void AActor::execStopAllSounds(FFrame& Stack, void*)
{
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->StopAllSounds();
}

void AActor::execStopSound(FFrame& Stack, void*)
{
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    // Here, by contrast, the calling actor itself is passed along with the sound.
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->StopSound(this, Sound);
}

void AActor::execChangeVolumeType(FFrame& Stack, void*)
{
    P_GET_BYTE(Slot);
    P_GET_FLOAT(Volume);
    P_FINISH;
    // Slot 0 is dropped without effect, but only after all parameters have been read.
    if (UAudioSubsystem* Audio = ActorAudio(this))
        if (Slot != 0)
            Audio->SND_ChangeVolume_TypeSound(Slot, Volume);
}

void AActor::execIsPlayingSound(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Actor);
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    // Result is written on both paths, because the script reads it even when there is no audio.
    UAudioSubsystem* Audio = ActorAudio(this);
    *(UBOOL*)Result = Audio ? Audio->SND_IsSoundPlaying(Actor, Sound) : 0;
}

void AActor::execSaveCurrentFadeValue(FFrame& Stack, void*)
{
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->SND_SaveCurrentFadeValue();
}

void AActor::execReturnSavedFadeValue(FFrame& Stack, void*)
{
    P_GET_FLOAT(Time);
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->SND_ReturnSavedFadeValue(Time);
}

void AActor::execFadeSound(FFrame& Stack, void*)
{
    P_GET_FLOAT(Time);
    // Volume is an integer here but a float in execChangeVolumeType; the macros cannot be swapped,
    // since each reads its own kind of script expression.
    P_GET_INT(Volume);
    P_GET_BYTE(Slot);
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->SND_FadeSound(Time, Volume, Slot);
}

void AActor::execResetVolume_TypeSound(FFrame& Stack, void*)
{
    P_GET_BYTE(Slot);
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->SND_ResetVolumeSoundObjectType(Slot);
}

void AActor::execResetVolume_AllTypeSound(FFrame& Stack, void*)
{
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->SND_ResetVolume_AllTypeSound();
}

void AActor::execPlayMusic(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(USound, Sound);
    P_GET_INT(Force);
    P_FINISH;
    UAudioSubsystem* Audio = ActorAudio(this);
    *(INT*)Result = Audio ? Audio->PlayMusic(Sound, Force) : 0;
}

void AActor::execStopMusic(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    UAudioSubsystem* Audio = ActorAudio(this);
    *(INT*)Result = Audio ? Audio->StopMusic(Sound) : 0;
}

void AActor::execStopAllMusic(FFrame& Stack, void*)
{
    P_FINISH;
    if (UAudioSubsystem* Audio = ActorAudio(this))
        Audio->StopAllMusic();
}
