// Sound banks ("<name>.SB1"): named files holding events, the resources they
// play, the resources' extra data and the waveform blocks that go to sound
// memory. The bank manager keeps every bank ever named with its load state
// and a queue of load and unload requests that one loader and one unloader
// carry out a step per call; the synchronous load and unload run the queue
// until their request is done.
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

// The bank loader: a step machine the bank manager drives one step per call.
// It reads the bank file through an asynchronous stream, sends each waveform
// block to its memory in 32 KB pieces (the next piece is read while the last
// one is sent) and builds the bank's resources one per call. Every failure
// goes through the aborting steps, which give back all the load took.
class CASyncBankLoader
{
public:
    static void* operator new(size_t Size);
    static void operator delete(void* Block);
    CASyncBankLoader();
    ~CASyncBankLoader();

    void Start(_tdstBankElement* pBank);
    void Synchro();
    // 0 idle, 1 busy, 2 aborted, 3 done (the last two make it idle).
    INT GetState();
    void Cancel();
    _tdstBankElement* GetBankHandle() const { return m_pBank; }
    UBOOL IsIdle() const;

    enum : BYTE
    {
        E_TEST_BANK_LOADED = 0,
        E_OPEN_BANK = 1,
        E_READ_BANK_HEADER = 2,
        E_TEST_READ_BANK_HEADER = 3,
        E_TEST_BANK_HEADER = 4,
        E_READ_BANK_EVENTS = 5,
        E_TEST_READ_BANK_EVENTS = 6,
        E_READ_BANK_RESOURCES = 7,
        E_TEST_READ_BANK_RESOURCES = 8,
        E_READ_BANK_EXTRADATA = 9,
        E_TEST_READ_BANK_EXTRADATA = 10,
        E_READ_BANK_WAVEFORMS = 11,
        E_TEST_READ_BANK_WAVEFORMS = 12,
        E_TRANSFER_BANK_WAVEFORMS_PREPARE_TRANSFER = 13,
        E_TRANSFER_BANK_WAVEFORMS_START_READ_AND_TRANSFER = 14,
        E_TRANSFER_BANK_WAVEFORMS_TEST_READ_AND_TRANSFER = 15,
        E_INIT_BANK_RESOURCES = 16,
        E_INIT_BANK_EVENTS = 17,
        E_FREE_BANK_WAVEFORMS = 18,
        E_LOAD_BANK_ABORTING = 19,
        E_LOAD_BANK_ABORTED = 20,
        E_LOAD_BANK_DONE = 21,
    };
    enum : BYTE
    {
        E_NOT_ABORTING = 0,
        E_CLOSE_BANK = 1,
        E_ABORT_LAST_TRANSFER = 2,
        E_UNLOAD_EVENTS = 3,
        E_UNLOAD_RESOURCES = 4,
        E_FREE_SUB_BLOCKS_DATA = 5,
        E_FREE_MEMORY_AND_RESET_FIELDS = 6,
        E_ABORTING_DONE = 7,
    };

    struct _tdstAsyncRead
    {
        INT hBankFile;        // the stream, -1 none
        UBOOL bReadFinished;
        DWORD ulOffset;       // file offset of the next byte
        DWORD ulSize;         // size asked
        DWORD ulSynched;      // bytes received
        BYTE* pvSync;         // where the next bytes go
        BYTE* pvDest;
    };
    struct _tdstTransferBuffer
    {
        BYTE* pvReadBuffer;
        DWORD ulSize;
    };
    struct _tdstBlockTransfer
    {
        UBOOL bTransferFinished;
        INT lReadBufferIdx;     // 0, 1 or SND_C_INVALID_VALUE
        INT lTransferBufferIdx; // 0, 1 or SND_C_INVALID_VALUE
        DWORD ulTotalSize;
        _tdstTransferBuffer stDoubleBuffer[2];
        DWORD ulSynchedSize;
        DWORD ulTransferedSize;
        void* hAsyncTransfer;
    };

    // The bank being loaded, whose records references name by index.
    _tdstBankElement* m_pBank = nullptr;
    BYTE m_eLoadingState;
    BYTE m_eAbortingState;
    _tdstAsyncRead m_stAsyncRead;
    _tdstBlockTransfer m_stBlockTransfer;

private:
    // Every field but the idle flag, the bank and the transfer buffers.
    void ResetFields();
    // Runs the step of the current state; false when it waits.
    bool Step();
    void AbortStep();
    void Fail() { m_eLoadingState = E_LOAD_BANK_ABORTING; }
    void StartSection(void* pvDest, DWORD ulSize);
    // 1 the section arrived, 0 wait, -1 failed (the load aborts).
    INT PullSection();
    void RestartStream(DWORD ulSize);
    void CloseStream();
    void LoadBankDone();
    void FreeTransferBuffers();
    void ReadBankFile(BYTE eNext, void* pvDest, DWORD ulSize);
    bool StepWaveForms();
    bool StepResource();

    UBOOL m_bIdle = 1;
    _tdstBankHeader* m_pstBankHeader;
    _tdstBlockResourceDisk* m_pResDisk;
    DWORD* m_pulWaveFormSizes; // each block's size in the file
    QWORD m_ulFileSize;
    DWORD m_lWaveFormAllocated;
    DWORD m_lNextResource;
    DWORD m_lNextResourceToRelease;
    DWORD m_lNextBlockToFree;
    INT m_hASyncLoadRes;
};

// The bank unloader: stops a bank's events, then releases its resources and
// its waveform blocks, one per call.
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

    enum : BYTE
    {
        E_TEST_BANK_LOADED = 0,
        E_UNLOAD_EVENTS = 1,
        E_UNLOAD_RESOURCES = 2,
        E_FREE_SUB_BLOCKS_DATA = 3,
        E_UNLOAD_BANK_DONE = 4,
    };

private:
    UBOOL m_bIdle = 1;
    BYTE m_eState = E_TEST_BANK_LOADED;
    _tdstBankElement* m_pBank = nullptr;
    DWORD m_lNextBlock = 0;
    DWORD m_lNextResource = 0;
};

// The loader, for tests (null before the bank layer starts).
CASyncBankLoader* SndBankLoader();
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
