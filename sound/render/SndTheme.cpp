#include "sound/render/SndTheme.h"

#include "core/XnStandIns.h"
#include "sound/render/SndToolFormat.h"

void SND_fn_vInitTheme() {}
void SND_fn_vDesInitTheme() {}
void SND_fn_vSynchroTheme() {}

INT SND_fn_lPlayTheme(INT, _tdstBlockResourceMem*, _SoundParam*, INT)
{
    RecordStandInCall("SND_fn_lPlayTheme", nullptr);
    return -1;
}

UBOOL SND_fn_bSetParamTheme(INT, _SoundParam*, _MultiLayerParam*)
{
    return 0;
}

UBOOL SND_fn_bTestIsPlayingTheme(INT)
{
    return 0;
}

void SND_fn_vStopTheme(INT) {}
void SND_fn_vPauseTheme(INT) {}
void SND_fn_vResumeTheme(INT) {}

SndReal SND_fn_rGetPosTheme(INT)
{
    return SND_TOOL_POS_NONE;
}

SndReal SND_fn_rGetLengthTheme(const _tdstBlockResourceMem*)
{
    return SND_TOOL_POS_NONE;
}

UBOOL SND_fn_bLoadResBinaryTheme(_tdstBlockResourceDisk*, _tdstBlockResourceMem*, char*)
{
    RecordStandInCall("SND_fn_bLoadResBinaryTheme", nullptr);
    return 0;
}
