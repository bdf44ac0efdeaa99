#include "sound/XnAudioSubsystem.h"

IMPLEMENT_CLASS(UAudioSubsystem)
