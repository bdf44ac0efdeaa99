// The player controller's natives over the voice-command engine: the talk
// input and the HUD's recording mark, the vocabulary, the phrase receiver.
// Each answers only for a local player (a controller with a viewport).
#include "engine/XnViewport.h"
#include "game/XnKvNatives.h"
#include "game/XnVoiceEngine.h"
#include "game/pawns/XnKvPlayerController.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"

// These natives are thin wrappers that carry script calls to the single global g_voiceEngine. Each
// one reads its parameters off the script stack and finishes the call; those that reach the engine
// first test for a viewport. Where the engine call takes an index it is the constant 0, not
// m_iPlayerIndex, so controllers with a viewport share the same voice state. Without a viewport,
// engine queries return zero or an empty string.
XN_GAME_NATIVE(AKvPlayerController, StartVoiceRecord)
XN_GAME_NATIVE(AKvPlayerController, StopVoiceRecord)
XN_GAME_NATIVE(AKvPlayerController, GetVoiceNbWords)
XN_GAME_NATIVE(AKvPlayerController, GetVoiceWord)
XN_GAME_NATIVE(AKvPlayerController, RegisterCallback)
XN_GAME_NATIVE(AKvPlayerController, SetVoiceVocabulary)
XN_GAME_NATIVE(AKvPlayerController, GetCurrentVoiceVocabulary)
XN_GAME_NATIVE(AKvPlayerController, IsTalking)
XN_GAME_NATIVE(AKvPlayerController, IsCommunicatorInserted)
XN_GAME_NATIVE(AKvPlayerController, GetVoiceInfo)
XN_GAME_NATIVE(AKvPlayerController, IsRecordingVoice)

namespace
{
UBOOL HasViewport(const AKvPlayerController* PC)
{
    // A Player of another class fails the cast, so its controller counts as not local.
    return Cast<UViewport>((UObject*)PC->Player) != nullptr;
}
} // namespace

void AKvPlayerController::execStartVoiceRecord(FFrame& Stack, void*)
{
    // Runs before the viewport test, so the early return also leaves the script stack past this
    // call's parameters.
    P_FINISH;
    if (!HasViewport(this))
        return;
    // A missing HUD skips only the mark; recording still starts.
    if (PlayerHUD)
        PlayerHUD->bVoiceRecording = 1;
    g_voiceEngine.StartRecord(0);
}

void AKvPlayerController::execStopVoiceRecord(FFrame& Stack, void*)
{
    P_FINISH;
    if (!HasViewport(this))
        return;
    if (PlayerHUD)
        PlayerHUD->bVoiceRecording = 0;
    g_voiceEngine.StopRecord(0);
}

void AKvPlayerController::execGetVoiceNbWords(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(INT*)Result = HasViewport(this) ? g_voiceEngine.GetNbWords(0) : 0;
}

void AKvPlayerController::execGetVoiceWord(FFrame& Stack, void* Result)
{
    // Read although unused: the parameter must be consumed for P_FINISH to find the end of the
    // call.
    P_GET_INT(Index);
    P_FINISH;
    (void)Index;
    *(FString*)Result = FString();
}

void AKvPlayerController::execRegisterCallback(FFrame& Stack, void*)
{
    P_GET_OBJECT(UObject, Receiver);
    P_GET_NAME(Event);
    P_FINISH;
    if (HasViewport(this))
        g_voiceEngine.RegisterEvent(Receiver, Event, 0);
}

void AKvPlayerController::execSetVoiceVocabulary(FFrame& Stack, void* Result)
{
    P_GET_STR(Vocabulary);
    P_FINISH;
    if (!HasViewport(this))
    {
        *(UBOOL*)Result = 0;
        return;
    }
    // The 1 returned below means the vocabulary was handed over, not that the engine reported
    // success.
    g_voiceEngine.EnableString(Vocabulary);
    *(UBOOL*)Result = 1;
}

void AKvPlayerController::execGetCurrentVoiceVocabulary(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = HasViewport(this) ? g_voiceEngine.GetCurrentVocabulary(0) : FString();
}

void AKvPlayerController::execIsTalking(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = 0;
}

void AKvPlayerController::execIsCommunicatorInserted(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = HasViewport(this) ? g_voiceEngine.IsCommunicatorInserted(0) : 0;
}

void AKvPlayerController::execGetVoiceInfo(FFrame& Stack, void* Result)
{
    P_GET_STR_REF(A);
    P_GET_INT_REF(B);
    P_GET_INT_REF(C);
    P_FINISH;
    // A, B and C point at the caller's variables, which keep their values when there is no
    // viewport.
    if (HasViewport(this))
    {
        *A = FString();
        *B = 0;
        *C = 0;
    }
    *(INT*)Result = 0;
}

// Asks the engine itself, not the HUD's bVoiceRecording mark.
void AKvPlayerController::execIsRecordingVoice(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = HasViewport(this) ? g_voiceEngine.IsRecording(0) : 0;
}
