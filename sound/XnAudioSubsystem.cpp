#include "sound/XnAudioSubsystem.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(UAudioSubsystem)

UBOOL UAudioSubsystem::SetViewport(UViewport* InViewport)
{
    if (InViewport != AUDIO_VIEWPORT_MARKER)
        Viewport = InViewport;
    return 1;
}

void SND_vSetSoundMapName(const char* /*Map*/)
{
    // The sound engine's map data come with the sound engine.
    RecordStandInCall("SND_vSetSoundMapName", nullptr);
}
