/*
 * Stores the listener's viewport unless given the marker, answering true.
 */
#include "sound/XnAudioSubsystem.h"

IMPLEMENT_CLASS(UAudioSubsystem)

UBOOL UAudioSubsystem::SetViewport(UViewport* InViewport)
{
    if (InViewport != AUDIO_VIEWPORT_MARKER)
        Viewport = InViewport;
    return 1;
}
