// Sound banks ("<name>.SB1"): named files holding events, the resources they
// play, the resources' extra data and the waveform blocks that go to sound
// memory. The bank manager keeps every bank ever named with its load state
// and a queue of load and unload requests that one loader and one unloader
// carry out; the synchronous load and unload run the queue until their
// request is done.
#pragma once

#include "sound/core/SndResource.h"
#include "sound/core/SndTypes.h"

struct _SND_tdstBlockEvent;

enum
{
    SND_BANK_HEADER_SIZE = 28,
    SND_BANK_EVENT_SIZE = 72,
    SND_BANK_WAVEFORM_ENTRY_SIZE = 8,
    SND_BANK_NAME = 32,
};

enum _tdeBankLoadState : BYTE
{
    SND_E_BANK_LOAD_INVALID = 0,
    SND_E_BANK_LOAD_PENDING = 1,
    SND_E_BANK_LOAD_RUNNING = 2,
    SND_E_BANK_LOAD_DONE = 3,
    SND_E_BANK_LOAD_ABORTED = 4,
    SND_E_BANK_UNLOAD_PENDING = 5,
    SND_E_BANK_UNLOAD_RUNNING = 6,
    SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING = 7,
    SND_E_BANK_UNLOAD_DONE = 8,
};

enum
{
    E_LOADING_MODE_BANK = 1,
    E_LOADING_MODE_BANK_SET = 2,
};

struct _tdstBankHeader
{
    DWORD ulVersion;
    DWORD ulNbEvents;
    DWORD ulNbResources;
    DWORD ulNbWaveForms;
    DWORD ulExtraDataSize;
    INT lAllocParam; // handed to the sound-memory allocator for every block
    DWORD ulUnused;
};
static_assert(sizeof(_tdstBankHeader) == SND_BANK_HEADER_SIZE, "the bank header is 28 bytes");

// A waveform block: its memory kind, and its size in the file, then its
// address once loaded.
struct _tdstWaveFormEntry
{
    DWORD ulKind;
    DWORD ulSizeOrAddress;
};

struct _tdstBankElement
{
    UBOOL bLoaded;
    char szName[SND_BANK_NAME + 1];
    _tdstBankHeader* pHeader;
    _SND_tdstBlockEvent* pEvents; // kept from the first load to the layer's shut-down
    DWORD ulNbEventsTable;        // records the event table holds
    _tdstBlockResourceMem* pResources;
    _tdstWaveFormEntry* pWaveForms;
    char* pExtraData;
    _tdeBankLoadState eState;
};

// Loads a whole bank in one step and takes one apart in one step, under the
// names and states the bank manager drives.
class CASyncBankLoader
{
public:
    static void* operator new(size_t Size);
    static void operator delete(void* Block);

    void Start(_tdstBankElement* pBank);
    void Synchro();
    // 0 idle, 1 busy, 2 aborted, 3 done (the last two make it idle).
    INT GetState();
    void Cancel();
    _tdstBankElement* GetBankHandle() const { return m_pBank; }
    UBOOL IsIdle() const { return m_bIdle; }
    // The bank being loaded, whose records references name by index.
    _tdstBankElement* m_pBank = nullptr;

    enum : BYTE { E_TEST_BANK_LOADED = 0, E_LOAD_BANK_ABORTING = 19, E_LOAD_BANK_ABORTED = 20, E_LOAD_BANK_DONE = 21 };

private:
    bool LoadWhole();
    void Abort();

    UBOOL m_bIdle = 1;
    BYTE m_eLoadingState = E_TEST_BANK_LOADED;
    INT m_hBankFile = -1;
    _tdstBlockResourceDisk* m_pResDisk = nullptr;
    DWORD m_lWaveFormAllocated = 0;
    DWORD m_lResourcesBuilt = 0;
};

class CASyncBankUnLoader
{
public:
    static void* operator new(size_t Size);
    static void operator delete(void* Block);

    void Start(_tdstBankElement* pBank);
    void Synchro();
    // 0 idle, 1 busy, 2 done (which makes it idle).
    INT GetState();
    UBOOL IsIdle() const { return m_bIdle; }

private:
    UBOOL m_bIdle = 1;
    BYTE m_eState = 0;
    _tdstBankElement* m_pBank = nullptr;
};

UBOOL SND_fn_bInitDataLoadSnd_Bank();
UBOOL SND_fn_bDesInitDataLoadSnd_Bank();
UBOOL SND_fn_bLoadBank(const char* szName);
UBOOL SND_fn_bUnLoadBank(const char* szName);
_tdstBankElement* fn_hLoadBankASync(const char* szName);
_tdstBankElement* fn_hUnLoadBankASync(const char* szName);
// 2 in progress, 3 loaded, 1 failed, 0 invalid.
INT fn_eTestLoadBank(const _tdstBankElement* hBank);
// 1 in progress, 2 unloaded, 0 invalid.
INT fn_eTestUnLoadBank(const _tdstBankElement* hBank);
void fn_vSynchroLoadBank();
void* SND_fn_pGetBinRes_Bank(INT lIndex);
void* SND_fn_pGetBinEvent_Bank(INT lIndex);
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Bank(DWORD ulEditorId);
void SND_fn_vReloadData_Bank();
// The project's bank sets: Count 48-byte sets, each naming its 44-byte
// entries by an offset into the project's data block pData.
void SND_fn_vSetBankSetList(const BYTE* pSets, DWORD ulCount, const BYTE* pData);
void SND_fn_vResetBankSetList();
INT SndBankLoadingMode();
// The element of a name, or null; for tests.
_tdstBankElement* SndFindBank(const char* szName);
