// The voice-chat interface of the console's headset library and the game's
// manager over it. Records only until the voice-chat code lands.
#pragma once

#include "world/XnActor.h"

class APSX2VoiceChatManagerInterface2 : public AActor
{
    DECLARE_ENGINE_CLASS(APSX2VoiceChatManagerInterface2, AActor, 0, KvEngine)
public:
    APSX2VoiceChatManagerInterface2() {}
};

class AKvVoiceChatGameplayManager : public APSX2VoiceChatManagerInterface2
{
    DECLARE_ENGINE_CLASS(AKvVoiceChatGameplayManager, APSX2VoiceChatManagerInterface2, 0, KvEngine)
public:
    AKvVoiceChatGameplayManager() {}
};
