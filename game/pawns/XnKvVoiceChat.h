// The voice-chat interface script drives, and the game's manager over it.
// No chat engine stands behind it: its natives read their arguments, keep
// nothing and answer True.
#pragma once

#include "world/XnActor.h"

class APSX2VoiceChatManagerInterface2 : public AActor
{
    DECLARE_ENGINE_CLASS(APSX2VoiceChatManagerInterface2, AActor, 0, KvEngine)
public:
    APSX2VoiceChatManagerInterface2() {}

    DECLARE_FUNCTION(execStartVoiceChatEngine)
    DECLARE_FUNCTION(execStopVoiceChatEngine)
    DECLARE_FUNCTION(execSetLocalChatter)
    DECLARE_FUNCTION(execAddChatter)
    DECLARE_FUNCTION(execRemoveChatter)
    DECLARE_FUNCTION(execMuteChatter)
    DECLARE_FUNCTION(execUnMuteChatter)
    DECLARE_FUNCTION(execActivateChatter)
    DECLARE_FUNCTION(execDeactivateChatter)
    DECLARE_FUNCTION(execAddToRemoteMuteList)
    DECLARE_FUNCTION(execChatterShouldHearUs)
    DECLARE_FUNCTION(execChatterShouldNotHearUs)
    DECLARE_FUNCTION(execAllChattersShouldHearUs)
    DECLARE_FUNCTION(execNoChatterShouldHearUs)
    DECLARE_FUNCTION(execSetRemoteChatterHasVoicePeripheral)
};

class AKvVoiceChatGameplayManager : public APSX2VoiceChatManagerInterface2
{
    DECLARE_ENGINE_CLASS(AKvVoiceChatGameplayManager, APSX2VoiceChatManagerInterface2, 0, KvEngine)
public:
    AKvVoiceChatGameplayManager() {}
};
