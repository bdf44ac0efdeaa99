/*
 * Starts the sound engine's layers in order, stops them and runs the per-frame update, with the
 * main steps inside the critical section. Start-up brings up threads, error reporting and the heap
 * before the play layer, and shutdown stops those three last. Two flags steer it:
 * SND_g_bInitDoneSound makes a second shutdown do nothing, and gs_bInitDoneSnd says whether the
 * lower layers need stopping.
 */
#include "sound/core/SndInit.h"

#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndAsso.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndThread.h"
#include "sound/core/SndToc.h"
#include "sound/render/SndTimer.h"

UBOOL SND_g_bInitDoneSound = 0;
UBOOL g_bInitDone = 0;

namespace
{
// The lower layers (play layer and tool graph) started.
UBOOL gs_bInitDoneSnd = 0;
// An update is running.
UBOOL gs_bInSynchro = 0;
} // namespace

INT SND_fn_eInitSound(const _SND_tdstInitStruct* pInit)
{
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    SND_ENTER_CRITICAL();
    SND_fn_vSetSoftDirectory(pInit ? pInit->szSoftDirectory : nullptr);
    SND_fn_vInitErrorSnd(pInit);
    if (!SND_fn_bInitMallocSnd())
    {
        // Without the heap nothing further is started, so just the error and thread services are
        // undone here.
        SND_fn_vDesInitErrorSnd();
        SND_QUIT_CRITICAL();
        SND_fn_vDesInitThreadSnd();
        return 0;
    }
    init_object_type();
    init_micro_fct();
    init_association();
    const INT Result = SND_fn_eInitSnd(pInit);
    SND_fn_vInitRandomSnd();
    SND_fn_eInitEngineConf();
    SND_fn_bInitSndToc();
    gs_bInitDoneSnd = Result == 1;
    SND_g_bInitDoneSound = 1;
    SND_QUIT_CRITICAL();
    return Result == 1 ? 1 : 0;
}

void SND_fn_vDesInitSound()
{
    if (!SND_g_bInitDoneSound)
        return;
    // Cleared before the work, so a repeated call returns at once.
    SND_g_bInitDoneSound = 0;
    SND_fn_vDestroyAllSoundMicros();
    SND_ENTER_CRITICAL();
    StopAllSoundObjectsWithFade(0, 0);
    desinit_object_type();
    desinit_volume_lines();
    SND_fn_bDesInitDataLoadSnd();
    SND_QUIT_CRITICAL();
    // Skipped when SND_fn_eInitSnd answered anything but 1; the public layer above is torn down
    // all the same.
    if (gs_bInitDoneSnd)
    {
        SND_fn_vDesInitEngineConf();
        SND_fn_vDesInitSndToc();
        SND_fn_vDesInitSnd();
        gs_bInitDoneSnd = 0;
    }
    SND_fn_vDesInitThreadSnd();
    SND_fn_vDesInitMallocSnd();
    SND_fn_vDesInitErrorSnd();
}

void SND_fn_vSynchroSound()
{
    SND_ENTER_CRITICAL();
    SND_fn_vSynchroTimer();
    if (gs_bInSynchro)
        SND_fn_vDisplayError(SND_ERR_NESTED_UPDATE, "SND_fn_vSynchroSound called from inside an update.");
    gs_bInSynchro = 1;
    fn_vSynchroMicros();
    fn_vSynchroAssociations();
    SND_fn_vSynchroSnd();
    gs_bInSynchro = 0;
    SND_QUIT_CRITICAL();
}

