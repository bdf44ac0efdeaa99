#include "game/pawns/XnKvVoiceChat.h"

IMPLEMENT_CLASS(APSX2VoiceChatManagerInterface2)
IMPLEMENT_CLASS(AKvVoiceChatGameplayManager)
