/*
 * Loads and unloads sound banks a step at a time, from a queue of requests that is worked strictly
 * from its head. The ...ASync functions change a bank's eState and queue the work,
 * fn_vSynchroLoadBank advances it, and the blocking functions just call that until the state
 * settles. One loader and one unloader are shared by all banks, so a single request runs at once
 * and stays at the head until its result is taken. The loader reads header, tables and waveforms
 * from one stream, builds resources and then events, and undoes everything in steps if it fails or
 * is cancelled. Bank elements and their event tables outlive an unload and go at shut-down, so
 * eState, not the presence of an element, tells whether a bank is usable.
 */
#include "sound/core/SndBank.h"

#include "console/Addr32.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndList.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndString.h"
#include "sound/core/SndStrmFile.h"
#include "sound/core/SndSubBlock.h"
#include "sound/core/SndThread.h"
#include "sound/render/RPS2.h"

#include <cstdio>
#include <cstring>

namespace
{

// Kinds of queued request; fn_vSynchroLoadBank picks ExecuteLoad or ExecuteUnload by them.
enum : BYTE
{
    E_REQUEST_LOAD_BANK = 0,
    E_REQUEST_UNLOAD_BANK = 1,
};

// A unit of queued work. Two requests are equal when both kind and bank match, so a load and an
// unload of the same bank can be looked up apart.
struct _tdstASyncBankRequest
{
    BYTE eType;
    _tdstBankElement* pBank;
    bool operator==(const _tdstASyncBankRequest& Other) const { return eType == Other.eType && pBank == Other.pBank; }
};

// Every bank asked for so far, loaded or not. Elements are removed at shut-down, so a handle given
// to a caller keeps pointing at its element after an unload.
sndCList<_tdstBankElement*> gs_BankList;
// The head is the request being carried out, and it is removed once its result has been taken.
// Those behind it have not begun and can still be withdrawn.
sndCList<_tdstASyncBankRequest> gs_ASyncBankRequestList;
CASyncBankLoader* gs_pLoader = nullptr;
CASyncBankUnLoader* gs_pUnLoader = nullptr;
UBOOL gs_bInitBankDone = 0;
INT gs_eLoadingMode = E_LOADING_MODE_BANK;

// A single allocation with the set records first and the entries of all the sets after them.
// Resetting the list frees both together.
struct
{
    BYTE* pBlock;
    DWORD ulCount;
} gs_BankSetList = {nullptr, 0};

// High half 10, low half 7, which makes 655367. The header must hold exactly this value; a bank
// with a higher or lower one is refused alike.
const DWORD BankVersion = (10u << 16) + 7u;

// Leaves pEvents alone on purpose: the event table survives an unload and is used again by the
// next load. Clearing the pointers lets later steps and a second call see that the parts are gone.
void FreeLoadedParts(_tdstBankElement* B)
{
    SND_fn_vFreeSnd(B->pResources);
    B->pResources = nullptr;
    SND_fn_vFreeSnd(B->pExtraData);
    B->pExtraData = nullptr;
}

void RequestAdd(BYTE eType, _tdstBankElement* pBank)
{
    const _tdstASyncBankRequest R = {eType, pBank};
    // A bank may be queued once for each kind, with one exception. When a running load is
    // cancelled its request stays at the head, and a new load of the same bank is queued behind
    // it, so two equal load requests are then correct.
    if (gs_ASyncBankRequestList.Find(R) && !(eType == E_REQUEST_LOAD_BANK && pBank->eState == SND_E_BANK_UNLOAD_RUNNING))
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Incoherence in Async Bank Request List.");
    gs_ASyncBankRequestList.AddTail(R);
}

// Removes every matching request (the first only when bFirstOnly).
void RequestRemove(BYTE eType, _tdstBankElement* pBank, bool bFirstOnly)
{
    const _tdstASyncBankRequest R = {eType, pBank};
    INT Removed = 0;
    // The search starts again after each removal, because a position cannot be used once its node
    // has been removed.
    while (SNDPOSITION Pos = gs_ASyncBankRequestList.Find(R))
    {
        gs_ASyncBankRequestList.RemoveAt(Pos);
        Removed++;
        if (bFirstOnly)
            break;
    }
    // One match is expected even when the loop may remove more; none or several means that eState
    // and the queue no longer agree.
    SND_ASSERT_MSG(Removed == 1, "Incoherence in Async Bank Request List.");
}

_tdstBankElement* FindBank(const char* szName)
{
    for (SNDPOSITION Pos = gs_BankList.GetHeadPosition(); Pos;)
    {
        _tdstBankElement* B = gs_BankList.GetNext(Pos);
        if (SND_fn_lStriCmp(B->szName, szName) == 0)
            return B;
    }
    return nullptr;
}

// Runs a load request; true when it is finished.
bool ExecuteLoad(_tdstBankElement* pBank)
{
    // GetState does more than report: on 2 or 3 it makes the loader idle again. The result must
    // therefore be used here, since the next call would return 0 and start a load.
    switch (gs_pLoader->GetState())
    {
    case 0:
        // Start refuses a bank that is not in SND_E_BANK_LOAD_PENDING, so the state may change to
        // running only after it.
        gs_pLoader->Start(pBank);
        pBank->eState = SND_E_BANK_LOAD_RUNNING;
        gs_pLoader->Synchro();
        return false;
    case 1:
        gs_pLoader->Synchro();
        return false;
    case 3:
        if (pBank->eState == SND_E_BANK_LOAD_RUNNING)
        {
            pBank->eState = SND_E_BANK_LOAD_DONE;
            pBank->bLoaded = 1;
        }
        else
            _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid bank state.");
        return true;
    case 2:
        // An aborted load means one of three things, told apart by eState. Still running: it
        // failed by itself. Unload running: the caller cancelled it, which counts as a finished
        // unload. Unload running with a load pending: it was cancelled and then asked for again,
        // and the second load request waiting in the queue will start it anew.
        if (pBank->eState == SND_E_BANK_LOAD_RUNNING)
            pBank->eState = SND_E_BANK_LOAD_ABORTED;
        else if (pBank->eState == SND_E_BANK_UNLOAD_RUNNING)
            pBank->eState = SND_E_BANK_UNLOAD_DONE;
        else if (pBank->eState == SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING)
            pBank->eState = SND_E_BANK_LOAD_PENDING;
        else
            _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid bank state.");
        return true;
    default:
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid Loader state.");
        return true;
    }
}

bool ExecuteUnload(_tdstBankElement* pBank)
{
    switch (gs_pUnLoader->GetState())
    {
    case 0:
        // As for a load, Start checks for the pending state, so the running state is set
        // afterwards.
        gs_pUnLoader->Start(pBank);
        pBank->eState = SND_E_BANK_UNLOAD_RUNNING;
        gs_pUnLoader->Synchro();
        return false;
    case 1:
        gs_pUnLoader->Synchro();
        return false;
    case 2:
        // A load asked for while the unload ran is already queued behind this request. Making the
        // bank pending lets the loader accept it when its turn comes.
        if (pBank->eState == SND_E_BANK_UNLOAD_RUNNING)
            pBank->eState = SND_E_BANK_UNLOAD_DONE;
        else if (pBank->eState == SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING)
            pBank->eState = SND_E_BANK_LOAD_PENDING;
        pBank->bLoaded = 0;
        return true;
    default:
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid UnLoader state.");
        return true;
    }
}

} // namespace

/*-----------------------------------------------------------------------------
	The loader and the unloader.
-----------------------------------------------------------------------------*/

void* CASyncBankLoader::operator new(size_t Size)
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CASyncBankLoader::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

CASyncBankLoader::CASyncBankLoader()
{
    ResetFields();
}

// Puts the work fields back to their starting values without freeing anything, so whatever they
// own must be released or saved first. m_bIdle and m_pBank are left to the caller. The finished
// flags start at 1 because no read or transfer is under way, and -1 marks a missing stream or
// resource handle.
void CASyncBankLoader::ResetFields()
{
    m_eLoadingState = E_TEST_BANK_LOADED;
    m_eAbortingState = E_NOT_ABORTING;
    m_stAsyncRead = {};
    m_stAsyncRead.hBankFile = -1;
    m_stAsyncRead.bReadFinished = 1;
    m_stBlockTransfer = {};
    m_stBlockTransfer.bTransferFinished = 1;
    m_stBlockTransfer.lReadBufferIdx = m_stBlockTransfer.lTransferBufferIdx = SND_C_INVALID_VALUE;
    m_pstBankHeader = nullptr;
    m_pResDisk = nullptr;
    m_pulWaveFormSizes = nullptr;
    m_ulFileSize = 0;
    m_lWaveFormAllocated = m_lNextResource = m_lNextResourceToRelease = m_lNextBlockToFree = 0;
    m_hASyncLoadRes = -1;
}

CASyncBankLoader::~CASyncBankLoader()
{
    // The bank layer's shut-down has run any load to its end.
    SND_ASSERT_MSG(m_bIdle, "Bank loader destroyed while loading.");
    // After a normal end both calls find nothing to do, since LoadBankDone or AbortStep has
    // already released the stream and the buffers.
    CloseStream();
    FreeTransferBuffers();
}

UBOOL CASyncBankLoader::IsIdle() const
{
    SND_ASSERT_MSG(!m_bIdle || !m_pBank, "Idle bank loader with a bank.");
    return m_bIdle;
}

void CASyncBankLoader::FreeTransferBuffers()
{
    for (_tdstTransferBuffer& B : m_stBlockTransfer.stDoubleBuffer)
    {
        SND_fn_vFreeSndAligned(B.pvReadBuffer);
        B.pvReadBuffer = nullptr;
        B.ulSize = 0;
    }
}

void CASyncBankLoader::Start(_tdstBankElement* pBank)
{
    if (!pBank || !m_bIdle || pBank->eState != SND_E_BANK_LOAD_PENDING || pBank->bLoaded)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Loading already in progress.");
        return;
    }
    // ResetFields wipes the buffer pointers, so buffers still held are carried across it and used
    // again instead of being lost.
    BYTE* Buffers[2] = {m_stBlockTransfer.stDoubleBuffer[0].pvReadBuffer,
                        m_stBlockTransfer.stDoubleBuffer[1].pvReadBuffer};
    ResetFields();
    m_bIdle = 0;
    m_pBank = pBank;
    // Transfers move whole 16-byte units, so the buffers are aligned.
    for (INT i = 0; i < 2; i++)
    {
        if (!Buffers[i])
            Buffers[i] = static_cast<BYTE*>(SND_fn_pvMallocSndAligned(SND_C_MAX_SUBBLOCK_TRANSFER_SIZE, 16));
        m_stBlockTransfer.stDoubleBuffer[i].pvReadBuffer = Buffers[i];
    }
    if (!Buffers[0] || !Buffers[1])
    {
        SND_fn_vDisplayErrorEx(SND_ERR_OUT_OF_MEMORY, "Problem while Allocating memory.", SND_SEVERITY_ERROR);
        Fail();
    }
}

// Runs steps for as long as they make progress. Step returns false when it has to wait or wants to
// give up the rest of this call, so one call may cross several states but does not block on the
// disc. The clean-up after a successful load happens within the call that reaches the end.
void CASyncBankLoader::Synchro()
{
    if (m_bIdle)
        return;
    while (Step())
    {
    }
    if (m_eLoadingState == E_LOAD_BANK_DONE)
        LoadBankDone();
}

// Gives 0 idle, 1 busy, 2 aborted and 3 loaded. A result of 2 or 3 is handed out once, because
// reading it makes the loader idle and the next call gives 0.
INT CASyncBankLoader::GetState()
{
    if (m_bIdle)
        return 0;
    if (m_eLoadingState == E_LOAD_BANK_DONE || m_eLoadingState == E_LOAD_BANK_ABORTED)
    {
        m_bIdle = 1;
        return m_eLoadingState == E_LOAD_BANK_DONE ? 3 : 2;
    }
    return 1;
}

// Marks the load for undoing and returns at once. Later calls of Synchro do the work, so the
// bank's memory is still in use until GetState gives 2.
void CASyncBankLoader::Cancel()
{
    // A finished load is the bank manager's to take.
    if (m_eLoadingState != E_LOAD_BANK_ABORTED && m_eLoadingState != E_LOAD_BANK_ABORTING &&
        m_eLoadingState != E_LOAD_BANK_DONE)
        m_eLoadingState = E_LOAD_BANK_ABORTING;
}

// Frees what was needed during the load alone. The bank header is not freed, as the bank owns it
// by now. m_pBank is cleared so that the loader no longer refers to the bank, while the loading
// state stays at done until GetState has reported it.
void CASyncBankLoader::LoadBankDone()
{
    FreeTransferBuffers();
    SND_fn_vFreeSnd(m_pResDisk);
    m_pResDisk = nullptr;
    SND_fn_vFreeSnd(m_pulWaveFormSizes);
    m_pulWaveFormSizes = nullptr;
    CloseStream();
    m_pBank = nullptr;
}

void CASyncBankLoader::CloseStream()
{
    // Makes a second call harmless, so each way out of a load can close the stream without knowing
    // whether it is open.
    if (m_stAsyncRead.hBankFile == -1)
        return;
    // A read still under way is stopped before its stream is destroyed.
    if (!m_stAsyncRead.bReadFinished)
        SND_fn_vAbortLastStreamAsyncSnd(m_stAsyncRead.hBankFile);
    SND_fn_vDestroyStreamAsyncSnd(m_stAsyncRead.hBankFile);
    m_stAsyncRead.hBankFile = -1;
    m_stAsyncRead.bReadFinished = 1;
}

// Drops what was being streamed and starts again at ulOffset, the position PullSection has
// reached. A size of 0 leaves the stream stopped. One start may cover several sections that follow
// each other in the file.
void CASyncBankLoader::RestartStream(DWORD ulSize)
{
    SND_fn_vAbortLastStreamAsyncSnd(m_stAsyncRead.hBankFile);
    if (ulSize)
        SND_fn_vStartStreamAsyncSnd(m_stAsyncRead.hBankFile, m_stAsyncRead.ulOffset, ulSize);
}

// Sets the destination and size of the next piece of the running stream, without starting a read
// itself. pvDest must hold ulSize bytes and stay allocated until PullSection has finished or the
// stream is closed.
void CASyncBankLoader::StartSection(void* pvDest, DWORD ulSize)
{
    m_stAsyncRead.pvDest = m_stAsyncRead.pvSync = static_cast<BYTE*>(pvDest);
    m_stAsyncRead.ulSize = ulSize;
    m_stAsyncRead.ulSynched = 0;
    m_stAsyncRead.bReadFinished = 0;
}

// Returns 1 when the section is complete, 0 when data is still to come and -1 on failure. Progress
// is kept in m_stAsyncRead, so a later call goes on where this one stopped.
INT CASyncBankLoader::PullSection()
{
    _tdstAsyncRead& R = m_stAsyncRead;
    // A section is asked for in pieces of at most half the stream's ring:
    // a larger count is never delivered.
    const DWORD Piece = SndStreamRingSizeOf(R.hBankFile) / 2;
    // With a ring of 32768 bytes a piece is 16384, so a section of 40000 bytes is taken as 16384,
    // 16384 and 7232. If the second is not there yet, the first stays counted and only the
    // remaining 23616 bytes are asked for next time.
    while (R.ulSynched < R.ulSize)
    {
        const DWORD Missing = R.ulSize - R.ulSynched;
        const DWORD Want = Piece && Missing > Piece ? Piece : Missing;
        unsigned int Got = 0;
        const INT Status = SND_fn_eSynchStreamAsyncSnd(R.hBankFile, Want, R.pvSync, &Got);
        if (Status == SNDSTRMFILE_LACKOFDATA)
            return 0;
        // A piece must arrive whole. The end of the file is accepted with the last piece of the
        // section, where it is natural, but not earlier, where the rest could never come.
        if ((Status != SNDSTRMFILE_NOERROR && Status != SNDSTRMFILE_ENDOFFILE) || Got != Want ||
            (Status == SNDSTRMFILE_ENDOFFILE && Want != Missing))
        {
            SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR,
                                  "Unexpected return value %d of SND_fn_eSynchStreamAsyncSnd.", Status);
            R.bReadFinished = 1;
            Fail();
            return -1;
        }
        R.ulSynched += Got;
        R.pvSync += Got;
        // ulOffset runs on across sections, so after the tables it stands at the first waveform
        // byte, where the next RestartStream begins.
        R.ulOffset += Got;
    }
    R.bReadFinished = 1;
    R.pvDest = R.pvSync = nullptr;
    R.ulSize = R.ulSynched = 0;
    return 1;
}

// Sets up a section read, or skips an empty section.
void CASyncBankLoader::ReadBankFile(BYTE eNext, void* pvDest, DWORD ulSize)
{
    // Relies on the order of the states: the one after eNext, a state that waits for the read, is
    // the one that uses the data. An empty section goes straight there, as PullSection would have
    // nothing to wait for.
    if (!ulSize)
    {
        m_eLoadingState = (BYTE)(eNext + 1);
        return;
    }
    StartSection(pvDest, ulSize);
    m_eLoadingState = eNext;
}

// Carries out one state and tells Synchro whether to go on in this call. States that fail also
// return true, so the change of state is followed up at once.
bool CASyncBankLoader::Step()
{
    _tdstBankElement* B = m_pBank;
    switch (m_eLoadingState)
    {
    case E_TEST_BANK_LOADED:
        // A bank already in memory ends the load here without touching the file.
        m_eLoadingState = B->bLoaded ? E_LOAD_BANK_DONE : E_OPEN_BANK;
        return true;

    case E_OPEN_BANK:
    {
        // Names longer than SND_BANK_NAME are refused when the load is requested, so there is room
        // for the extension and the end mark. A bank named "music" gives "music.SB1" when the
        // platform character is '1', the value used unless SND_fn_bGetPlatformChar changes it.
        char File[SND_BANK_NAME + 8];
        char Platform = '1';
        SND_fn_bGetPlatformChar(&Platform);
        std::snprintf(File, sizeof(File), "%s.SB%c", B->szName, Platform);
        char Path[128];
        SND_fn_vResolveFileName(File, Path, sizeof(Path));
        // Every size the file gives is checked against its length before
        // anything is allocated or read for it.
        if (SND_fn_bGetFileSizeSnd(Path, &m_ulFileSize))
            m_stAsyncRead.hBankFile = SND_fn_hCreateStreamAsyncSnd(Path, -2);
        if (m_stAsyncRead.hBankFile == SND_C_STRMFILE_FAILED)
        {
            m_stAsyncRead.hBankFile = -1;
            SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, SND_SEVERITY_ERROR, "Problem while opening the bank file %s.",
                                  B->szName);
            Fail();
            return true;
        }
        m_eLoadingState = E_READ_BANK_HEADER;
        // Opening ends this call; the header read starts with the next one.
        return false;
    }

    case E_READ_BANK_HEADER:
        m_pstBankHeader = static_cast<_tdstBankHeader*>(SND_fn_pvMallocSnd(SND_BANK_HEADER_SIZE));
        // A file shorter than a header is reported as a wrong version. If the header could not be
        // allocated, that message is skipped, since it would name the wrong cause.
        if (!m_pstBankHeader || m_ulFileSize < SND_BANK_HEADER_SIZE)
        {
            if (m_pstBankHeader)
                SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR, "The version of the bank %s is incorrect.",
                                      B->szName);
            Fail();
            return true;
        }
        m_stAsyncRead.ulOffset = 0;
        RestartStream(SND_BANK_HEADER_SIZE);
        StartSection(m_pstBankHeader, SND_BANK_HEADER_SIZE);
        m_eLoadingState = E_TEST_READ_BANK_HEADER;
        return true;

    case E_TEST_READ_BANK_HEADER:
    case E_TEST_READ_BANK_EVENTS:
    case E_TEST_READ_BANK_RESOURCES:
    case E_TEST_READ_BANK_EXTRADATA:
    case E_TEST_READ_BANK_WAVEFORMS:
    {
        const INT Pulled = PullSection();
        // On 0 the loader waits for the next call; on a failure it continues at once with the
        // state set by then.
        if (Pulled <= 0)
            return Pulled < 0;
        // Data of another platform's byte order would be converted here.
        m_eLoadingState++;
        return true;
    }

    case E_TEST_BANK_HEADER:
    {
        const _tdstBankHeader& H = *m_pstBankHeader;
        if (H.ulVersion != BankVersion)
        {
            SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR, "The version of the bank %s is incorrect.",
                                  B->szName);
            Fail();
            return true;
        }
        // Added up in 64 bits, because counts from a damaged file could wrap a 32-bit sum to a
        // small value that would pass the test. With the tables known to lie within the file, the
        // allocations that follow are bounded by its length.
        const QWORD Tables = (QWORD)H.ulNbEvents * SND_BANK_EVENT_SIZE + (QWORD)H.ulNbResources * SND_RESOURCE_DISK_SIZE +
                             H.ulExtraDataSize + (QWORD)H.ulNbWaveForms * SND_BANK_WAVEFORM_ENTRY_SIZE;
        if (SND_BANK_HEADER_SIZE + Tables > m_ulFileSize)
        {
            SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR, "The bank %s is shorter than its tables.", B->szName);
            Fail();
            return true;
        }
        SND_ASSERT_MSG(!B->pHeader, "Bank header should not be valid at this moment.");
        SND_fn_vFreeSnd(B->pHeader);
        // The bank owns the header from here on, while the loader keeps its own pointer to the
        // same memory. AbortStep compares the two so that it is freed once.
        B->pHeader = m_pstBankHeader;
        m_eLoadingState = E_READ_BANK_EVENTS;
        return true;
    }

    case E_READ_BANK_EVENTS:
    {
        const _tdstBankHeader& H = *B->pHeader;
        const DWORD E = H.ulNbEvents;
        // The event table is kept between loads; a changed count gets a new one.
        if (B->pEvents && B->ulNbEventsTable != E)
        {
            SND_fn_vFreeSnd(B->pEvents);
            B->pEvents = nullptr;
            B->ulNbEventsTable = 0;
        }
        if (E && !B->pEvents)
        {
            B->pEvents = static_cast<_SND_tdstBlockEvent*>(SND_fn_pvMallocSnd(E * SND_BANK_EVENT_SIZE));
            if (!B->pEvents)
            {
                Fail();
                return true;
            }
            B->ulNbEventsTable = E;
        }
        // One start covers all four tables, which lie one after the other in the file. The
        // sections read by the following states take them in this order, so a table added or moved
        // must change both this sum and the states.
        RestartStream(E * SND_BANK_EVENT_SIZE + H.ulNbResources * SND_RESOURCE_DISK_SIZE + H.ulExtraDataSize +
                      H.ulNbWaveForms * SND_BANK_WAVEFORM_ENTRY_SIZE);
        ReadBankFile(E_TEST_READ_BANK_EVENTS, B->pEvents, E * SND_BANK_EVENT_SIZE);
        return true;
    }

    case E_READ_BANK_RESOURCES:
    {
        const DWORD R = B->pHeader->ulNbResources;
        // The records from disc are a temporary form, kept in m_pResDisk until StepResource has
        // built the memory form from each. The memory records are zeroed so that any not yet built
        // have defined contents if the load is undone.
        if (R)
        {
            B->pResources = static_cast<_tdstBlockResourceMem*>(SND_fn_pvMallocSnd(R * (unsigned int)sizeof(_tdstBlockResourceMem)));
            m_pResDisk = static_cast<_tdstBlockResourceDisk*>(SND_fn_pvMallocSnd(R * SND_RESOURCE_DISK_SIZE));
            if (!B->pResources || !m_pResDisk)
            {
                Fail();
                return true;
            }
            std::memset(B->pResources, 0, R * sizeof(_tdstBlockResourceMem));
        }
        ReadBankFile(E_TEST_READ_BANK_RESOURCES, m_pResDisk, R * SND_RESOURCE_DISK_SIZE);
        return true;
    }

    case E_READ_BANK_EXTRADATA:
    {
        const DWORD X = B->pHeader->ulExtraDataSize;
        // A bank without extra data keeps a null pExtraData, and the read below is then skipped.
        if (X && !(B->pExtraData = static_cast<char*>(SND_fn_pvMallocSnd(X))))
        {
            Fail();
            return true;
        }
        ReadBankFile(E_TEST_READ_BANK_EXTRADATA, B->pExtraData, X);
        return true;
    }

    case E_READ_BANK_WAVEFORMS:
    {
        const DWORD W = B->pHeader->ulNbWaveForms;
        if (W)
        {
            B->pWaveForms = static_cast<_tdstWaveFormEntry*>(SND_fn_pvMallocSnd(W * SND_BANK_WAVEFORM_ENTRY_SIZE));
            m_pulWaveFormSizes = static_cast<DWORD*>(SND_fn_pvMallocSnd(W * 4));
            if (!B->pWaveForms || !m_pulWaveFormSizes)
            {
                Fail();
                return true;
            }
            std::memset(B->pWaveForms, 0, W * SND_BANK_WAVEFORM_ENTRY_SIZE);
        }
        ReadBankFile(E_TEST_READ_BANK_WAVEFORMS, B->pWaveForms, W * SND_BANK_WAVEFORM_ENTRY_SIZE);
        // Overrides the state chosen by ReadBankFile: without waveforms there are no sizes to take
        // over and no blocks to fill, so the transfer states are passed by.
        if (!W)
            m_eLoadingState = E_INIT_BANK_RESOURCES;
        return true;
    }

    case E_TRANSFER_BANK_WAVEFORMS_PREPARE_TRANSFER:
    case E_TRANSFER_BANK_WAVEFORMS_START_READ_AND_TRANSFER:
    case E_TRANSFER_BANK_WAVEFORMS_TEST_READ_AND_TRANSFER:
        return StepWaveForms();

    case E_INIT_BANK_RESOURCES:
        return StepResource();

    case E_INIT_BANK_EVENTS:
        // Events come after the resources and get the extra data together with its size. An event
        // that cannot be set up is reported, but the load goes on with the others.
        for (DWORD i = 0; i < B->pHeader->ulNbEvents; i++)
            if (!SND_fn_bInitBinEvent(&B->pEvents[i], B->pExtraData, B->pHeader->ulExtraDataSize))
                _snd_assert_message("FALSE", __FILE__, __LINE__, "Problem with initilisation of BlockEvent");
        m_eLoadingState = E_FREE_BANK_WAVEFORMS;
        return true;

    case E_FREE_BANK_WAVEFORMS:
        for (DWORD k = 0; k < B->pHeader->ulNbWaveForms; k++)
        {
            _tdstWaveFormEntry& Entry = B->pWaveForms[k];
            // Some kinds of block are of no further use once the resources have been built from
            // them, so this must come after StepResource is through. Clearing the address keeps
            // the unloader from freeing the block a second time.
            if (Entry.ulSizeOrAddress && SND_fn_bCanFreeSubBlock((INT)(Entry.ulKind & 0xFF)))
            {
                SND_fn_vFreeSubBlock(Addr32ToPtr(Entry.ulSizeOrAddress), (INT)(Entry.ulKind & 0xFF));
                Entry.ulSizeOrAddress = 0;
            }
        }
        m_eLoadingState = E_LOAD_BANK_DONE;
        return false;

    case E_LOAD_BANK_ABORTING:
        // Undoing takes one step per call of Synchro, because this case returns false whatever
        // AbortStep did.
        AbortStep();
        return false;

    default:
        return false;
    }
}

// Fills the waveform blocks one after the other with two buffers: while the file is read into one,
// the other is sent to the block. Take a block of two and a half buffers. Round one reads buffer
// 0; round two reads 1 and sends 0; round three reads the last half into 0 and sends 1; round four
// sends 0. Both indices are then invalid and the next block is prepared.
bool CASyncBankLoader::StepWaveForms()
{
    _tdstBankElement* B = m_pBank;
    _tdstBlockTransfer& T = m_stBlockTransfer;
    const DWORD W = B->pHeader->ulNbWaveForms;
    switch (m_eLoadingState)
    {
    case E_TRANSFER_BANK_WAVEFORMS_PREPARE_TRANSFER:
    {
        // Done once, before the first block. An empty first block does not bring it back, as empty
        // blocks are counted too.
        if (m_lWaveFormAllocated == 0)
        {
            // The table's sizes become addresses as the blocks are made.
            QWORD Total = 0;
            // The sizes are copied because the same field will hold the address of the block.
            // StepResource needs them later to check that a resource stays inside its block.
            for (DWORD k = 0; k < W; k++)
                Total += m_pulWaveFormSizes[k] = B->pWaveForms[k].ulSizeOrAddress;
            if (m_stAsyncRead.ulOffset + Total > m_ulFileSize)
            {
                // Left in place, the sizes could be taken for addresses by code that frees the
                // blocks.
                for (DWORD k = 0; k < W; k++)
                    B->pWaveForms[k].ulSizeOrAddress = 0;
                SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR, "The bank %s is shorter than its waveforms.",
                                      B->szName);
                Fail();
                return true;
            }
            // One start for the data of all blocks; each buffer load is then a section of this
            // run.
            RestartStream((DWORD)Total);
        }
        T.stDoubleBuffer[0].ulSize = T.stDoubleBuffer[1].ulSize = 0;
        T.ulSynchedSize = T.ulTransferedSize = 0;
        // Each block starts with a read into buffer 0 and nothing to send.
        T.lReadBufferIdx = 0;
        T.lTransferBufferIdx = SND_C_INVALID_VALUE;
        if (m_lWaveFormAllocated >= W)
        {
            m_eLoadingState = E_INIT_BANK_RESOURCES;
            return true;
        }
        _tdstWaveFormEntry& Entry = B->pWaveForms[m_lWaveFormAllocated];
        T.ulTotalSize = Entry.ulSizeOrAddress;
        // Cleared before the allocation, so if that fails the entry holds no address instead of a
        // size that looks like one.
        Entry.ulSizeOrAddress = 0;
        if (!T.ulTotalSize)
        {
            // An empty block takes no memory.
            m_lWaveFormAllocated++;
            return true;
        }
        void* Block = SND_fn_pvMallocSubBlock(T.ulTotalSize, &B->pHeader->lAllocParam, (INT)(Entry.ulKind & 0xFF));
        if (!Block)
        {
            SND_fn_vDisplayErrorf(SND_ERR_OUT_OF_MEMORY, SND_SEVERITY_ERROR, "Problem while Allocating memory for Bank %s.",
                                  B->szName);
            Fail();
            return true;
        }
        Entry.ulSizeOrAddress = PtrToAddr32(Block);
        // Counted as soon as the memory exists and not when it is filled, so an abort in the
        // middle of the transfer still frees this block.
        m_lWaveFormAllocated++;
        m_eLoadingState = E_TRANSFER_BANK_WAVEFORMS_START_READ_AND_TRANSFER;
        return true;
    }

    case E_TRANSFER_BANK_WAVEFORMS_START_READ_AND_TRANSFER:
    {
        if (T.lReadBufferIdx != SND_C_INVALID_VALUE)
        {
            _tdstTransferBuffer& Read = T.stDoubleBuffer[T.lReadBufferIdx];
            SND_ASSERT_MSG(Read.ulSize == 0, "Read buffer should be empty.");
            const DWORD Left = T.ulTotalSize - T.ulSynchedSize;
            StartSection(Read.pvReadBuffer, Left < SND_C_MAX_SUBBLOCK_TRANSFER_SIZE ? Left : (DWORD)SND_C_MAX_SUBBLOCK_TRANSFER_SIZE);
        }
        if (T.lTransferBufferIdx != SND_C_INVALID_VALUE)
        {
            // The count was raised when the block was allocated, hence the one less.
            const _tdstWaveFormEntry& Entry = B->pWaveForms[m_lWaveFormAllocated - 1];
            const _tdstTransferBuffer& Send = T.stDoubleBuffer[T.lTransferBufferIdx];
            T.hAsyncTransfer = SND_fn_hStartAsyncSubBlockTransfer(
                Send.pvReadBuffer, Addr32ToPtr(Entry.ulSizeOrAddress + T.ulTransferedSize), Send.ulSize,
                (INT)(Entry.ulKind & 0xFF));
            if (!T.hAsyncTransfer)
            {
                SND_fn_vDisplayErrorEx(SND_ERR_READ, "Problem while transfering data to memory.", SND_SEVERITY_ERROR);
                Fail();
                return true;
            }
            // Set after a successful start, so an abort does not wait for a transfer that never
            // began.
            T.bTransferFinished = 0;
        }
        m_eLoadingState = E_TRANSFER_BANK_WAVEFORMS_TEST_READ_AND_TRANSFER;
        return true;
    }

    default: // E_TRANSFER_BANK_WAVEFORMS_TEST_READ_AND_TRANSFER
    {
        // Once the read is complete its flag keeps it from being counted again while the transfer
        // of the same round is still running.
        if (T.lReadBufferIdx != SND_C_INVALID_VALUE && !m_stAsyncRead.bReadFinished)
        {
            // Taken before PullSection, which resets ulSize to 0 when the section is complete.
            const DWORD Size = m_stAsyncRead.ulSize;
            const INT Pulled = PullSection();
            if (Pulled < 0)
                return true;
            if (Pulled > 0)
            {
                T.stDoubleBuffer[T.lReadBufferIdx].ulSize = Size;
                T.ulSynchedSize += Size;
                // Changes to the other buffer while there is more to read, and otherwise to none.
                // With one buffer load in all, the index becomes invalid after the first round.
                T.lReadBufferIdx = T.ulSynchedSize < T.ulTotalSize ? 1 - T.lReadBufferIdx : (INT)SND_C_INVALID_VALUE;
                // True just after the first read of a block: buffer 0 is now full, so sending can
                // start in the next round. From then on the transfer index is changed where a
                // transfer ends.
                if (T.lTransferBufferIdx == SND_C_INVALID_VALUE)
                    T.lTransferBufferIdx = 0;
            }
        }
        if (!T.bTransferFinished)
        {
            const INT Status = SND_fn_eSynchAsyncSubBlockTransfer(T.hAsyncTransfer);
            if (Status == SND_E_TRANSFER_DONE)
            {
                _tdstTransferBuffer& Sent = T.stDoubleBuffer[T.lTransferBufferIdx];
                // The size of what was sent moves the target address on for the next transfer.
                // Setting it to 0 marks the buffer as empty, which the next read into it checks.
                T.ulTransferedSize += Sent.ulSize;
                Sent.ulSize = 0;
                T.hAsyncTransfer = nullptr;
                T.bTransferFinished = 1;
                T.lTransferBufferIdx = T.ulTransferedSize < T.ulTotalSize ? 1 - T.lTransferBufferIdx : (INT)SND_C_INVALID_VALUE;
            }
            else if (Status != SND_E_TRANSFER_RUNNING)
            {
                _snd_assert_message("FALSE", __FILE__, __LINE__,
                                    Status == SND_E_TRANSFER_INVALID || Status == SND_E_TRANSFER_FAILED
                                        ? "Problem with transfer."
                                        : "Invalid transfer status.");
                // The failed transfer is forgotten, so AbortStep does not wait on it.
                T.hAsyncTransfer = nullptr;
                T.bTransferFinished = 1;
                Fail();
                return true;
            }
        }
        // Both halves of the round must end before a new one starts, because the buffers then
        // change roles: a read begun earlier could overwrite data still being sent.
        if (!m_stAsyncRead.bReadFinished || !T.bTransferFinished)
            return false;
        m_eLoadingState = T.lReadBufferIdx == SND_C_INVALID_VALUE && T.lTransferBufferIdx == SND_C_INVALID_VALUE
                              ? E_TRANSFER_BANK_WAVEFORMS_PREPARE_TRANSFER
                              : E_TRANSFER_BANK_WAVEFORMS_START_READ_AND_TRANSFER;
        return true;
    }
    }
}

// Builds one resource per call.
bool CASyncBankLoader::StepResource()
{
    _tdstBankElement* B = m_pBank;
    // A resource that did not finish at once is waited for before the next is begun. Here 2 means
    // still running and any other value ends the wait. Returning false leaves at most one resource
    // to a call, so a bank with 100 of them needs at least 100 calls of Synchro.
    if (m_hASyncLoadRes != -1)
    {
        if (SND_fn_eTestASyncLoadResBinarySnd(m_hASyncLoadRes) == 2)
            return false;
        m_hASyncLoadRes = -1;
        return false;
    }
    const DWORD R = B->pHeader->ulNbResources, W = B->pHeader->ulNbWaveForms, X = B->pHeader->ulExtraDataSize;
    if (m_lNextResource >= R)
    {
        m_eLoadingState = E_INIT_BANK_EVENTS;
        return true;
    }
    _tdstBlockResourceDisk& Disk = m_pResDisk[m_lNextResource];
    _tdstBlockResourceMem* Mem = &B->pResources[m_lNextResource];
    // Counted before it is built, so an abort also releases a resource whose build was under way
    // or refused.
    m_lNextResource++;
    char* Base = B->pExtraData;
    DWORD BaseSize = X;
    // By default a resource finds its data in the bank's extra data. One that needs a block takes
    // the first waveform block of its kind, with kinds compared by the low byte of ulKind, and its
    // limit becomes the size of that block.
    if (SndDiskNeedsBlock(Disk))
    {
        const INT Kind = SND_fn_lGetSubBlockId(&Disk);
        Base = nullptr;
        BaseSize = 0;
        for (DWORD k = 0; k < W; k++)
            if ((INT)(B->pWaveForms[k].ulKind & 0xFF) == Kind)
            {
                Base = Addr32ToPtr<char>(B->pWaveForms[k].ulSizeOrAddress);
                BaseSize = m_pulWaveFormSizes[k];
                break;
            }
        SND_ASSERT_MSG(Base, "Error Wave Form Block Not found.");
        // The data a resource names must lie inside its block.
        if (!Base || SndDiskDataEnd(Disk) > BaseSize)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Resource data outside its waveform block.");
            // Just this resource is given up. The loader has already moved past it and continues
            // with the next one at the next call.
            Mem->bIsLoaded = 0;
            return false;
        }
    }
    m_hASyncLoadRes = SND_fn_hASyncLoadResBinarySnd(&Disk, Mem, Base, Base, BaseSize);
    // A resource that is finished straight away needs no waiting call, so its handle is dropped
    // here.
    if (m_hASyncLoadRes != -1 && SND_fn_eTestASyncLoadResBinarySnd(m_hASyncLoadRes) != 2)
        m_hASyncLoadRes = -1;
    return false;
}

// Undoes a load from any point, one step per call. The order matters: first the stream and the
// transfer are stopped, since they use the buffers and blocks, then resources go before the blocks
// their data may lie in, and the header goes last. Each step checks for parts that were never
// made.
void CASyncBankLoader::AbortStep()
{
    _tdstBankElement* B = m_pBank;
    _tdstBlockTransfer& T = m_stBlockTransfer;
    // The first call of each abort starts the sequence; later calls go on where the previous one
    // left off.
    if (m_eAbortingState == E_NOT_ABORTING || m_eAbortingState == E_ABORTING_DONE)
        m_eAbortingState = E_CLOSE_BANK;
    switch (m_eAbortingState)
    {
    case E_CLOSE_BANK:
        CloseStream();
        m_eAbortingState = E_ABORT_LAST_TRANSFER;
        return;
    case E_ABORT_LAST_TRANSFER:
        // Memory goes back only once the transfer in flight has ended.
        if (!T.bTransferFinished && T.hAsyncTransfer &&
            SND_fn_eSynchAsyncSubBlockTransfer(T.hAsyncTransfer) == SND_E_TRANSFER_RUNNING)
            return;
        T.hAsyncTransfer = nullptr;
        T.bTransferFinished = 1;
        m_eAbortingState = B ? E_UNLOAD_EVENTS : E_FREE_MEMORY_AND_RESET_FIELDS;
        return;
    case E_UNLOAD_EVENTS:
        // The events stay in memory for a later load, so clearing the flag is what marks them as
        // not loaded.
        for (DWORD i = 0; B->pEvents && i < B->ulNbEventsTable; i++)
            B->pEvents[i].ulFlags &= ~(DWORD)SND_EVT_LOADED;
        m_eAbortingState = E_UNLOAD_RESOURCES;
        return;
    case E_UNLOAD_RESOURCES:
        // The resource still being built may be using its record, so it has to finish before any
        // are released.
        if (m_hASyncLoadRes != -1)
        {
            if (SND_fn_eTestASyncLoadResBinarySnd(m_hASyncLoadRes) == 2)
                return;
            m_hASyncLoadRes = -1;
        }
        // One resource per call, up to the number begun and not the number in the bank, as the
        // later records were never built.
        if (B->pResources && m_lNextResourceToRelease < m_lNextResource)
        {
            SND_fn_vUnLoadResBinarySnd(&B->pResources[m_lNextResourceToRelease++]);
            return;
        }
        SND_fn_vFreeSnd(B->pResources);
        B->pResources = nullptr;
        m_eAbortingState = E_FREE_SUB_BLOCKS_DATA;
        return;
    case E_FREE_SUB_BLOCKS_DATA:
        // One block per call. Empty blocks and those that got no memory have address 0 and are
        // passed over.
        if (B->pWaveForms && m_lNextBlockToFree < m_lWaveFormAllocated)
        {
            const _tdstWaveFormEntry& Entry = B->pWaveForms[m_lNextBlockToFree++];
            if (Entry.ulSizeOrAddress)
                SND_fn_vFreeSubBlock(Addr32ToPtr(Entry.ulSizeOrAddress), (INT)(Entry.ulKind & 0xFF));
            return;
        }
        SND_fn_vFreeSnd(B->pWaveForms);
        B->pWaveForms = nullptr;
        m_eAbortingState = E_FREE_MEMORY_AND_RESET_FIELDS;
        return;
    default: // E_FREE_MEMORY_AND_RESET_FIELDS
        FreeTransferBuffers();
        SND_fn_vFreeSnd(m_pResDisk);
        m_pResDisk = nullptr;
        SND_fn_vFreeSnd(m_pulWaveFormSizes);
        m_pulWaveFormSizes = nullptr;
        // After the version check the bank and the loader point to the same header; before it just
        // the loader has one. Clearing the bank's pointer when they are equal means that the
        // memory is freed once in both cases.
        if (B && B->pHeader == m_pstBankHeader)
            B->pHeader = nullptr;
        SND_fn_vFreeSnd(m_pstBankHeader);
        m_pstBankHeader = nullptr;
        if (B)
        {
            SND_fn_vFreeSnd(B->pHeader);
            B->pHeader = nullptr;
            SND_fn_vFreeSnd(B->pExtraData);
            B->pExtraData = nullptr;
        }
        m_pBank = nullptr;
        m_lWaveFormAllocated = m_lNextResource = m_lNextResourceToRelease = m_lNextBlockToFree = 0;
        m_eAbortingState = E_ABORTING_DONE;
        // This is what GetState turns into 2, so it is set when nothing of the load is left.
        m_eLoadingState = E_LOAD_BANK_ABORTED;
        return;
    }
}

void* CASyncBankUnLoader::operator new(size_t Size)
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CASyncBankUnLoader::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

// Takes a bank that is loaded and has a pending unload. The state becomes running in ExecuteUnload
// after this returns.
void CASyncBankUnLoader::Start(_tdstBankElement* pBank)
{
    if (!pBank || !m_bIdle || !pBank->bLoaded || pBank->eState != SND_E_BANK_UNLOAD_PENDING)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "UnLoading already in progress.");
        return;
    }
    m_bIdle = 0;
    m_eState = E_TEST_BANK_LOADED;
    m_pBank = pBank;
    m_lNextBlock = m_lNextResource = 0;
}

// Does one step per call, unlike the loader, which runs several. A bank with 3 resources and 2
// blocks takes 9 calls: one for the test, one for the stops, four for the resources and three for
// the blocks, the last of each group freeing the tables.
void CASyncBankUnLoader::Synchro()
{
    if (m_bIdle || !m_pBank)
        return;
    _tdstBankElement* B = m_pBank;
    // Read again at each call, and taken as 0 when there is no header, so the steps below find
    // nothing to release.
    const DWORD R = B->pHeader ? B->pHeader->ulNbResources : 0, W = B->pHeader ? B->pHeader->ulNbWaveForms : 0;
    switch (m_eState)
    {
    case E_TEST_BANK_LOADED:
        SND_ASSERT_MSG(B->bLoaded, "Bank is not loaded.");
        // Cleared first, so searches by editor id pass over this bank while it is being taken
        // apart.
        B->bLoaded = 0;
        m_eState = E_UNLOAD_EVENTS;
        return;
    case E_UNLOAD_EVENTS:
        for (DWORD i = 0; B->pEvents && i < B->ulNbEventsTable; i++)
        {
            // Sounds are stopped while the events and resources they refer to are still complete.
            // A sound update follows, and freeing starts with a later call.
            SND_fn_vStopEventBeforeUnloadSound(&B->pEvents[i]);
            B->pEvents[i].ulFlags &= ~(DWORD)SND_EVT_LOADED;
        }
        for (DWORD i = 0; B->pResources && i < R; i++)
            SND_fn_vStopBeforeUnLoadResSnd(&B->pResources[i]);
        SND_fn_vSynchroSound();
        m_eState = E_UNLOAD_RESOURCES;
        return;
    case E_UNLOAD_RESOURCES:
        if (B->pResources && m_lNextResource < R)
        {
            SND_fn_vUnLoadResBinarySnd(&B->pResources[m_lNextResource++]);
            return;
        }
        // Reached when every resource has been unloaded; the table itself and the extra data go
        // now, the events stay.
        FreeLoadedParts(B);
        m_eState = E_FREE_SUB_BLOCKS_DATA;
        return;
    case E_FREE_SUB_BLOCKS_DATA:
        if (B->pWaveForms && m_lNextBlock < W)
        {
            const _tdstWaveFormEntry& Entry = B->pWaveForms[m_lNextBlock++];
            if (Entry.ulSizeOrAddress)
                SND_fn_vFreeSubBlock(Addr32ToPtr(Entry.ulSizeOrAddress), (INT)(Entry.ulKind & 0xFF));
            return;
        }
        SND_fn_vFreeSnd(B->pWaveForms);
        B->pWaveForms = nullptr;
        // The header goes last because its counts guide the steps before.
        SND_fn_vFreeSnd(B->pHeader);
        B->pHeader = nullptr;
        m_pBank = nullptr;
        m_eState = E_UNLOAD_BANK_DONE;
        return;
    default:
        return;
    }
}

// Gives 0 idle, 1 busy and 2 finished. As with the loader, the finish is reported once and makes
// the unloader idle.
INT CASyncBankUnLoader::GetState()
{
    if (m_bIdle)
        return 0;
    if (m_eState == E_UNLOAD_BANK_DONE)
    {
        m_bIdle = 1;
        return 2;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	The bank manager.
-----------------------------------------------------------------------------*/

UBOOL SND_fn_bInitDataLoadSnd_Bank()
{
    // Both lists start empty, so a second start does not see banks or requests of the previous
    // one.
    gs_BankList.RemoveAll();
    gs_ASyncBankRequestList.RemoveAll();
    gs_bInitBankDone = 1;
    gs_pLoader = new CASyncBankLoader;
    gs_pUnLoader = new CASyncBankUnLoader;
    if (!gs_pLoader || !gs_pUnLoader)
    {
        delete gs_pLoader;
        delete gs_pUnLoader;
        gs_pLoader = nullptr;
        gs_pUnLoader = nullptr;
        gs_bInitBankDone = 0;
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Problem while Allocating memory.");
        return 0;
    }
    return 1;
}

UBOOL SND_fn_bDesInitDataLoadSnd_Bank()
{
    if (!gs_bInitBankDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot unload project, project has not been initialized yet.");
        return 0;
    }
    UBOOL Result = 1;
    // The request being carried out ends first (a load is cancelled), so no
    // bank is left half loaded or half unloaded.
    if (!gs_ASyncBankRequestList.IsEmpty())
    {
        const _tdstASyncBankRequest Head = gs_ASyncBankRequestList.GetHead();
        if (Head.eType == E_REQUEST_LOAD_BANK && !gs_pLoader->IsIdle())
        {
            // The loop then drives the undoing to its end. A load that has already finished
            // ignores the cancel and is taken as loaded, and the list below unloads it.
            gs_pLoader->Cancel();
            while (!ExecuteLoad(Head.pBank))
            {
            }
        }
        else if (Head.eType == E_REQUEST_UNLOAD_BANK && !gs_pUnLoader->IsIdle())
            while (!ExecuteUnload(Head.pBank))
            {
            }
    }
    // Requests that have not begun are dropped, so each unload below becomes the head of the queue
    // and runs immediately.
    gs_ASyncBankRequestList.RemoveAll();
    while (!gs_BankList.IsEmpty())
    {
        _tdstBankElement* B = gs_BankList.GetHead();
        // Uses the normal blocking unload, so the loader and unloader must still exist at this
        // point. A failure is remembered in the result, but the remaining banks are still
        // released.
        if (B->bLoaded && !SND_fn_bUnLoadBank(B->szName))
            Result = 0;
        gs_BankList.RemoveHead();
        // The event table has to be freed here, as an unload leaves it in place.
        SND_fn_vFreeSnd(B->pEvents);
        SND_fn_vFreeSnd(B);
    }
    SND_fn_vResetBankSetList();
    delete gs_pLoader;
    delete gs_pUnLoader;
    gs_pLoader = nullptr;
    gs_pUnLoader = nullptr;
    gs_bInitBankDone = 0;
    return Result;
}

CASyncBankLoader* SndBankLoader()
{
    return gs_pLoader;
}

_tdstBankElement* SndFindBank(const char* szName)
{
    return szName ? FindBank(szName) : nullptr;
}

// Queues a load and returns the handle to test, or null when there is nothing to wait for: a bad
// name, no memory, or a bank that is already loaded or being loaded.
_tdstBankElement* fn_hLoadBankASync(const char* szName)
{
    if (!szName || !szName[0] || std::strlen(szName) > SND_BANK_NAME)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Bank not found.");
        return nullptr;
    }
    _tdstBankElement* B = FindBank(szName);
    if (!B)
    {
        B = static_cast<_tdstBankElement*>(SND_fn_pvMallocSnd(sizeof(_tdstBankElement)));
        if (!B || !gs_BankList.AddTail(B))
        {
            SND_fn_vFreeSnd(B);
            SND_fn_vDisplayError(SND_ERR_REQUEST, "Bank not found.");
            return nullptr;
        }
        std::memset(B, 0, sizeof(*B));
        std::snprintf(B->szName, sizeof(B->szName), "%s", szName);
        // A new element looks like an unloaded bank, so the switch treats it as it would a bank
        // being loaded again.
        B->eState = SND_E_BANK_UNLOAD_DONE;
    }
    switch (B->eState)
    {
    case SND_E_BANK_LOAD_ABORTED:
    case SND_E_BANK_UNLOAD_DONE:
        RequestAdd(E_REQUEST_LOAD_BANK, B);
        B->eState = SND_E_BANK_LOAD_PENDING;
        return B;
    case SND_E_BANK_UNLOAD_PENDING:
        // The unload has not begun and the bank is still whole, so withdrawing the request is
        // enough and it counts as loaded at once.
        RequestRemove(E_REQUEST_UNLOAD_BANK, B, false);
        B->eState = SND_E_BANK_LOAD_DONE;
        return B;
    case SND_E_BANK_UNLOAD_RUNNING:
        // What is being undone cannot be stopped halfway. The load waits behind the running
        // request, which makes the bank pending when it ends.
        RequestAdd(E_REQUEST_LOAD_BANK, B);
        B->eState = SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING;
        return B;
    case SND_E_BANK_LOAD_INVALID:
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid bank state.");
        return nullptr;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Warning: Bank is already loaded or is being loaded.");
        return nullptr;
    }
}

// Queues an unload and returns the handle to test, or null when the bank is unknown or already
// unloaded or being unloaded. A load that has not begun is simply withdrawn.
_tdstBankElement* fn_hUnLoadBankASync(const char* szName)
{
    _tdstBankElement* B = szName ? FindBank(szName) : nullptr;
    if (!B)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid bank");
        return nullptr;
    }
    switch (B->eState)
    {
    case SND_E_BANK_LOAD_PENDING:
        RequestRemove(E_REQUEST_LOAD_BANK, B, false);
        B->eState = SND_E_BANK_UNLOAD_DONE;
        return B;
    case SND_E_BANK_LOAD_RUNNING:
        if (gs_pLoader->GetBankHandle() == B)
        {
            // No unload request is added: the load request at the head stays and carries the
            // undoing. When the abort is finished, ExecuteLoad turns this state into unloaded.
            gs_pLoader->Cancel();
            B->eState = SND_E_BANK_UNLOAD_RUNNING;
            return B;
        }
        // The loader is done with it: its result first, then the unload.
        ExecuteLoad(B);
        // The result was taken here and not by fn_vSynchroLoadBank, which would have removed the
        // request, so it must be removed by hand.
        RequestRemove(E_REQUEST_LOAD_BANK, B, false);
        if (B->eState != SND_E_BANK_LOAD_DONE)
        {
            B->eState = SND_E_BANK_UNLOAD_DONE; // it failed: nothing to unload
            return B;
        }
        RequestAdd(E_REQUEST_UNLOAD_BANK, B);
        B->eState = SND_E_BANK_UNLOAD_PENDING;
        return B;
    case SND_E_BANK_LOAD_DONE:
        RequestAdd(E_REQUEST_UNLOAD_BANK, B);
        B->eState = SND_E_BANK_UNLOAD_PENDING;
        return B;
    case SND_E_BANK_LOAD_ABORTED:
        // A failed load has already released its memory, so changing the state is all there is to
        // do.
        B->eState = SND_E_BANK_UNLOAD_DONE;
        return B;
    case SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING:
        // There may be two equal load requests: the cancelled one still being undone and the new
        // one behind it. Removing one withdraws the new load and leaves the other to finish the
        // undoing.
        RequestRemove(E_REQUEST_LOAD_BANK, B, true);
        B->eState = SND_E_BANK_UNLOAD_RUNNING;
        return B;
    case SND_E_BANK_LOAD_INVALID:
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid bank state.");
        return nullptr;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Warning: Bank is already unloaded or is being unloaded.");
        return nullptr;
    }
}

// Gives 0 for a bad handle or a bank in no loading state, 1 aborted, 2 in progress and 3 loaded. A
// load waiting for an unload to finish counts as in progress.
INT fn_eTestLoadBank(const _tdstBankElement* hBank)
{
    if (!hBank)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid sound bank handle.");
        return 0;
    }
    switch (hBank->eState)
    {
    case SND_E_BANK_LOAD_PENDING:
    case SND_E_BANK_LOAD_RUNNING:
    case SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING:
        return 2;
    case SND_E_BANK_LOAD_DONE:
        return 3;
    case SND_E_BANK_LOAD_ABORTED:
        return 1;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid load status.");
        return 0;
    }
}

// Gives 0 for a bad handle or a bank in no unloading state, 1 in progress and 2 unloaded. These
// numbers do not match those of fn_eTestLoadBank.
INT fn_eTestUnLoadBank(const _tdstBankElement* hBank)
{
    if (!hBank)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid sound bank handle.");
        return 0;
    }
    switch (hBank->eState)
    {
    case SND_E_BANK_UNLOAD_PENDING:
    case SND_E_BANK_UNLOAD_RUNNING:
        return 1;
    case SND_E_BANK_UNLOAD_DONE:
        return 2;
    default:
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid load status.");
        return 0;
    }
}

// To be called regularly, as nothing moves on without it. Works on the head request until that has
// to wait; when it finishes, the next one starts in the same call. Requests are thus carried out
// in the order they were made.
void fn_vSynchroLoadBank()
{
    while (!gs_ASyncBankRequestList.IsEmpty())
    {
        const _tdstASyncBankRequest Head = gs_ASyncBankRequestList.GetHead();
        bool Finished;
        if (Head.eType == E_REQUEST_LOAD_BANK)
            Finished = ExecuteLoad(Head.pBank);
        else if (Head.eType == E_REQUEST_UNLOAD_BANK)
            Finished = ExecuteUnload(Head.pBank);
        else
        {
            _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid request type.");
            Finished = true;
        }
        if (!Finished)
            return;
        gs_ASyncBankRequestList.RemoveHead();
    }
}

// Blocks until the bank is loaded or the load fails. Requests queued earlier are carried out first
// and add to the wait. A bank that is already loaded gives 0, since no handle is returned for it.
UBOOL SND_fn_bLoadBank(const char* szName)
{
    if (!gs_bInitBankDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot load Bank until InitDataLoad succeded.");
        return 0;
    }
    SND_ASSERT_MSG(gs_eLoadingMode == E_LOADING_MODE_BANK,
                   "This function cannot be called since project is not set for Bank loading.");
    // There is no return between this and SND_QUIT_CRITICAL, so the two stay balanced.
    SND_ENTER_CRITICAL();
    _tdstBankElement* B = fn_hLoadBankASync(szName);
    UBOOL Result = 0;
    if (B)
    {
        // Sound keeps playing while the load waits on the disc.
        for (fn_vSynchroLoadBank(); fn_eTestLoadBank(B) == 2; fn_vSynchroLoadBank())
            SND_fn_vUpdateRenderer();
        Result = B->eState == SND_E_BANK_LOAD_DONE;
    }
    SND_QUIT_CRITICAL();
    return Result;
}

UBOOL SND_fn_bUnLoadBank(const char* szName)
{
    if (!gs_bInitBankDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot unload Bank until InitDataLoad succeded.");
        return 0;
    }
    SND_ASSERT_MSG(gs_eLoadingMode == E_LOADING_MODE_BANK,
                   "This function cannot be called since project is not set for Bank loading.");
    SND_ENTER_CRITICAL();
    _tdstBankElement* B = fn_hUnLoadBankASync(szName);
    UBOOL Result = 0;
    if (B)
    {
        // Each turn does one step of the unloader, and any requests queued earlier are finished on
        // the way.
        while (fn_eTestUnLoadBank(B) == 1)
            fn_vSynchroLoadBank();
        Result = B->eState == SND_E_BANK_UNLOAD_DONE;
    }
    SND_QUIT_CRITICAL();
    return Result;
}

// An index counts within the bank being loaded, so this gives null when no load is under way or
// the index is outside that bank's table.
void* SND_fn_pGetBinRes_Bank(INT lIndex)
{
    const _tdstBankElement* B = gs_pLoader ? gs_pLoader->m_pBank : nullptr;
    if (!B || !B->pHeader || !B->pResources || lIndex < 0 || (DWORD)lIndex >= B->pHeader->ulNbResources)
        return nullptr;
    return &B->pResources[lIndex];
}

void* SND_fn_pGetBinEvent_Bank(INT lIndex)
{
    const _tdstBankElement* B = gs_pLoader ? gs_pLoader->m_pBank : nullptr;
    // Checked against the size of the allocated table and not the header, since the event table
    // exists apart from it.
    if (!B || !B->pEvents || lIndex < 0 || (DWORD)lIndex >= B->ulNbEventsTable)
        return nullptr;
    return &B->pEvents[lIndex];
}

// Searches loaded banks in the order they were first requested and returns the first match, so an
// id found in two banks gives the event of the earlier one. The cost grows with the number of
// loaded events.
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Bank(DWORD ulEditorId)
{
    for (SNDPOSITION Pos = gs_BankList.GetHeadPosition(); Pos;)
    {
        const _tdstBankElement* B = gs_BankList.GetNext(Pos);
        if (!B->bLoaded || !B->pEvents)
            continue;
        for (DWORD i = 0; i < B->ulNbEventsTable; i++)
            if (B->pEvents[i].ulId == ulEditorId)
                return &B->pEvents[i];
    }
    return nullptr;
}

void SND_fn_vReloadData_Bank()
{
    if (!gs_bInitBankDone)
        return;
    for (SNDPOSITION Pos = gs_BankList.GetHeadPosition(); Pos;)
    {
        // The position moves on before the reload. Unloading keeps the bank's element in the list,
        // so the position stays valid.
        _tdstBankElement* B = gs_BankList.GetNext(Pos);
        if (!B->bLoaded)
            continue;
        SND_fn_bUnLoadBank(B->szName);
        // If the number of events is unchanged, the new ones are read into the same table and
        // earlier pointers to them still point into it.
        SND_fn_bLoadBank(B->szName);
    }
}

// Copies the set records and all their entries into one block and links each set to its entries.
// pSets must not lie in the list set before, as that is freed first.
void SND_fn_vSetBankSetList(const BYTE* pSets, DWORD ulCount, const BYTE* pData)
{
    SND_fn_vResetBankSetList();
    // The mode depends on the count alone, whether or not the copy below is made.
    gs_eLoadingMode = ulCount ? E_LOADING_MODE_BANK_SET : E_LOADING_MODE_BANK;
    if (!ulCount || !pSets)
        return;
    QWORD Bytes = (QWORD)ulCount * SND_BANK_SET_SIZE;
    // The word at 44 is a set's number of entries. The sum is kept in 64 bits, so large counts
    // cannot wrap and lead to a block that is too small.
    for (DWORD i = 0; i < ulCount; i++)
        Bytes += (QWORD)appGetLE32(pSets + i * SND_BANK_SET_SIZE + 44) * SND_BANK_SET_ENTRY_SIZE;
    BYTE* Block = Bytes <= 0x7FFFFFFF ? static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)Bytes)) : nullptr;
    if (!Block)
        return;
    std::memcpy(Block, pSets, (size_t)ulCount * SND_BANK_SET_SIZE);
    // Entries follow the last set without gaps. For two sets with 3 and 1 entries, the first set's
    // entries start right after both records and the second's start three entries later.
    BYTE* Entries = Block + (size_t)ulCount * SND_BANK_SET_SIZE;
    for (DWORD i = 0; i < ulCount; i++)
    {
        BYTE* Set = Block + i * SND_BANK_SET_SIZE;
        const DWORD Count = appGetLE32(Set + 44);
        appPutLE32(Set + 36, 5);
        // In the copy the word at 40 becomes the address of the set's entries; in the source it is
        // their offset in pData. The offset is therefore read from pSets below and not from the
        // record just changed.
        appPutLE32(Set + 40, Count ? PtrToAddr32(Entries) : 0);
        if (Count)
            std::memcpy(Entries, pData + appGetLE32(pSets + i * SND_BANK_SET_SIZE + 40),
                        (size_t)Count * SND_BANK_SET_ENTRY_SIZE);
        // Also moves Entries on to where the next set's entries begin.
        for (DWORD e = 0; e < Count; e++, Entries += SND_BANK_SET_ENTRY_SIZE)
        {
            appPutLE32(Entries + 36, 0);
            appPutLE32(Entries + 40, 0);
        }
    }
    gs_BankSetList = {Block, ulCount};
}

// Frees the copied sets with their entries and returns to single-bank loading. It can be called
// when no list is set.
void SND_fn_vResetBankSetList()
{
    SND_fn_vFreeSnd(gs_BankSetList.pBlock);
    gs_BankSetList = {nullptr, 0};
    gs_eLoadingMode = E_LOADING_MODE_BANK;
}

INT SndBankLoadingMode()
{
    return gs_eLoadingMode;
}
