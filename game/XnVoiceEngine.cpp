#include "game/XnVoiceEngine.h"

CVoiceEngine g_voiceEngine;
