// Feeds a composite resource record (random, switch, sequence, multilayer:
// the first 108 bytes) with its extra data (the bytes after a 4-byte control
// word) through the play layer's loader, then plays it through an event,
// updates it with changing switch and multilayer values, stops it and
// unloads it. Tables outside the extra data must be refused; whatever loads
// must play and stop without reading outside its data, and leave no voice,
// slot or association behind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/FMalloc.h"
#include "fixtures/SoundMemoryMap.h"
#include "fuzz/support/FuzzSound.h"
#include "sound/core/SndAsso.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndXdTool.h"

namespace
{
DWORD GControl = 0;
INT SwitchOf(INT, INT lType)
{
    return (INT)((GControl >> (lType * 2)) & 3);
}
INT LayerOf(INT, INT lIndex, INT lKind)
{
    return lKind ? (INT)((GControl >> (lIndex & 31)) & 1) : (INT)(GControl & 0xFF) - 64 + lIndex;
}

// References 0-3 name the elements, 4 the composite itself, 5 nothing.
FSoundMemoryMap* GMap = nullptr;
_tdstBlockResourceMem* GElements[4];
_tdstBlockResourceMem* GComposite = nullptr;
INT GType = 0;

_tdstBlockResourceMem* NewRes()
{
    void* Block = GMalloc->Malloc(sizeof(_tdstBlockResourceMem), "FuzzSound");
    std::memset(Block, 0, sizeof(_tdstBlockResourceMem));
    return static_cast<_tdstBlockResourceMem*>(Block);
}

bool Start()
{
    if (!StartSoundEngine())
        return false;
    gs_eLoadProjectType = SND_E_LOAD_MAP;
    // Elements: silences of a few frames and a short PCM sample.
    static SWORD Pcm[64];
    for (INT i = 0; i < 64; i++)
        Pcm[i] = (SWORD)(i * 512);
    for (INT i = 0; i < 4; i++)
    {
        _tdstBlockResourceMem* R = GElements[i] = NewRes();
        R->ulId = 0x100 + i;
        R->bIsLoaded = 1;
        if (i == 3)
        {
            R->eType = TYPE_SAMPLE;
            _tdstSampleResMem& S = R->uRes.stSample;
            S.ulFlags = SND_SAMPLE_TOOLS;
            S.uwNbChannels = 1;
            S.ulFrequency = 24000;
            S.eZip = SAMPLE_PCM;
            S.stSource.pvData = Pcm;
            S.stSource.ulNbBytes = sizeof(Pcm);
            S.stSource.ulNbFrames = 64;
            S.stSource.ulBytesPerSecond = 48000;
        }
        else
        {
            R->eType = TYPE_SILENCE;
            R->uRes.stSilence.rDuration = 65536 / 50 * (i + 1);
        }
    }
    GMap = new FSoundMemoryMap;
    for (_tdstBlockResourceMem*& R : GElements)
    {
        _tdstBlockResourceMem* Kept = GMap->Add(*R);
        GMalloc->Free(R);
        R = Kept;
    }
    GComposite = GMap->Add(_tdstBlockResourceMem{});
    _SND_tdstAllRetSoundObject Callbacks = {};
    Callbacks.pfnSwitch = SwitchOf;
    Callbacks.pfnMultiLayer = LayerOf;
    GType = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    return true;
}

void Update()
{
    SND_fn_vSynchroSound();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool Started = Start();
    if (!Started)
        __builtin_trap();
    if (Size < SND_RESOURCE_DISK_SIZE + 4 || Size > (1 << 16))
        return 0;
    _tdstBlockResourceDisk Disk;
    std::memcpy(Disk.aucBytes, Data, SND_RESOURCE_DISK_SIZE);
    // The composite types only (the others load from their own data blocks).
    DWORD Type;
    std::memcpy(&Type, Disk.aucBytes + 4, 4);
    if (Type != TYPE_SEQUENCE && Type != TYPE_SWITCH && Type != TYPE_RANDOM && Type != TYPE_MULTILAYER)
        return 0;
    std::memcpy(&GControl, Data + SND_RESOURCE_DISK_SIZE, 4);
    const size_t ExtraSize = Size - SND_RESOURCE_DISK_SIZE - 4;
    // The extra data in a block of exactly its size, so reads past it are caught.
    char* Extra = static_cast<char*>(GMalloc->Malloc((unsigned int)(ExtraSize ? ExtraSize : 1), "FuzzSound"));
    std::memcpy(Extra, Data + SND_RESOURCE_DISK_SIZE + 4, ExtraSize);

    _tdstBlockResourceMem* Mem = GComposite; // a composite may name itself
    std::memset(Mem, 0, sizeof(*Mem));
    if (SND_fn_bLoadResBinarySnd(&Disk, Mem, nullptr, Extra, (DWORD)ExtraSize))
    {
        // Played through an event, dynamic so that it is updated every frame.
        _SND_tdstBlockEvent* Event =
            static_cast<_SND_tdstBlockEvent*>(GMalloc->Malloc(sizeof(_SND_tdstBlockEvent), "FuzzSound"));
        std::memset(Event, 0, sizeof(*Event));
        Event->eType = EVT_SON_PLAY;
        Event->ulFlags = SND_EVT_LOADED | SND_EVT_DYNAMIC | SND_EVT_SWITCH | (GControl & SND_EVT_STOPPABLE);
        Event->ulSwitchMaskCreate = Event->ulSwitchMaskUpdate = 0x7F;
        Event->ulMLValueMask = Event->ulMLFlagMask = GControl | 1;
        DWORD* Words = reinterpret_cast<DWORD*>(Event);
        Words[2] = PtrToAddr32(Mem);
        Words[4] = 65536;
        for (INT i = 7; i <= 10; i++)
            Words[i] = (DWORD)SND_C_INVALID_VALUE;
        const INT Handle = SND_fn_lSendSoundRequestOnChannel(-1, 1, GType, Event, 0);
        for (INT Frame = 0; Frame < 8; Frame++)
        {
            GControl = GControl * 1103515245u + 12345u;
            Update();
            (void)SND_fn_fGetPosSoundRequest(Handle);
        }
        (void)SND_fn_rGetLengthSnd(Mem);
        if (GControl & 0x100)
            fn_vStopSoundRequestWithFade(Handle, 0.05f, 0);
        else
            SND_fn_vStopSoundRequest(Handle);
        Update();
        SND_fn_vStopEventBeforeUnloadSound(Event);
        SND_fn_vStopBeforeUnLoadResSnd(Mem);
        SND_fn_vKillAllSoundObjectTypes();
        Update();
        GMalloc->Free(Event);
    }
    SND_fn_vUnLoadResBinarySnd(Mem);
    // Nothing may be left playing.
    if (SndAssoCount() != 0 || SndPlaySlotsInUse() != 0 || pManager->m_lNbVoices != 0)
        __builtin_trap();
    GMalloc->Free(Extra);
    return 0;
}
