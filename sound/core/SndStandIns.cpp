#include "sound/core/SndStandIns.h"

#include "core/XnStandIns.h"
#include "sound/core/SndInit.h"

void (*GSndSynchroSndHook)() = nullptr;

namespace
{
INT GAudioMode = 0;
} // namespace

void init_object_type()
{
    RecordStandInCall("init_object_type", nullptr);
}

void desinit_object_type()
{
    RecordStandInCall("desinit_object_type", nullptr);
}

void desinit_volume_lines()
{
    RecordStandInCall("desinit_volume_lines", nullptr);
}

void init_association()
{
    RecordStandInCall("init_association", nullptr);
}

void StopAllSoundObjectsWithFade(SndReal rDuration, INT)
{
    RecordStandInCall("StopAllSoundObjectsWithFade", nullptr, (FLOAT)rDuration / 65536.0f);
}

void init_micro_fct()
{
    RecordStandInCall("init_micro_fct", nullptr);
}

void SND_fn_vDestroyAllSoundMicros()
{
    RecordStandInCall("SND_fn_vDestroyAllSoundMicros", nullptr);
}

INT SND_fn_eInitSnd(const _SND_tdstInitStruct*)
{
    RecordStandInCall("SND_fn_eInitSnd", nullptr);
    g_bInitDone = 1;
    return 1;
}

void SND_fn_vDesInitSnd()
{
    RecordStandInCall("SND_fn_vDesInitSnd", nullptr);
    g_bInitDone = 0;
}

void SND_fn_vSynchroSnd()
{
    RecordStandInCall("SND_fn_vSynchroSnd", nullptr);
    if (GSndSynchroSndHook)
        GSndSynchroSndHook();
}

UBOOL SND_bSetAudioModeSnd(INT eMode)
{
    RecordStandInCall("SND_bSetAudioModeSnd", nullptr);
    GAudioMode = eMode;
    return 1;
}

INT SND_tdeGetAudioModeSnd()
{
    return GAudioMode;
}

UBOOL SND_fn_bDesInitDataLoadSnd()
{
    RecordStandInCall("SND_fn_bDesInitDataLoadSnd", nullptr);
    return 0;
}

void SND_fn_vReloadData()
{
    RecordStandInCall("SND_fn_vReloadData", nullptr);
}

void* SND_fn_pGetBinRes_Bank(INT)
{
    RecordStandInCall("SND_fn_pGetBinRes_Bank", nullptr);
    return nullptr;
}

void* SND_fn_pGetBinEvent_Bank(INT)
{
    RecordStandInCall("SND_fn_pGetBinEvent_Bank", nullptr);
    return nullptr;
}

void* SND_fn_pGetBinRes_Map(INT)
{
    RecordStandInCall("SND_fn_pGetBinRes_Map", nullptr);
    return nullptr;
}

void* SND_fn_pGetBinEvent_Map(INT)
{
    RecordStandInCall("SND_fn_pGetBinEvent_Map", nullptr);
    return nullptr;
}

void SND_fn_vInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray)
{
    RecordStandInCall("SND_fn_vInitMTTrackVolumeArraySxd", nullptr);
    pArray->lPrepared = 1;
}

void SND_fn_vDesInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray)
{
    RecordStandInCall("SND_fn_vDesInitMTTrackVolumeArraySxd", nullptr);
    pArray->lPrepared = 0;
}

INT SND_fn_eInitSoundMemoryAllocatorSxd(_tdstSoundMemoryAllocator*)
{
    RecordStandInCall("SND_fn_eInitSoundMemoryAllocatorSxd", nullptr);
    return 1;
}

void SND_fn_vUpdateRenderer() {}
