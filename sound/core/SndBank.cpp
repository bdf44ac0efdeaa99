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
#include "sound/core/SndSubBlock.h"
#include "sound/core/SndThread.h"

#include <cstdio>
#include <cstring>

namespace
{

enum : BYTE
{
    E_REQUEST_LOAD_BANK = 0,
    E_REQUEST_UNLOAD_BANK = 1,
};

struct _tdstASyncBankRequest
{
    BYTE eType;
    _tdstBankElement* pBank;
    bool operator==(const _tdstASyncBankRequest& Other) const { return eType == Other.eType && pBank == Other.pBank; }
};

sndCList<_tdstBankElement*> gs_BankList;
sndCList<_tdstASyncBankRequest> gs_ASyncBankRequestList;
CASyncBankLoader* gs_pLoader = nullptr;
CASyncBankUnLoader* gs_pUnLoader = nullptr;
UBOOL gs_bInitBankDone = 0;
INT gs_eLoadingMode = E_LOADING_MODE_BANK;

struct
{
    BYTE* pBlock;
    DWORD ulCount;
} gs_BankSetList = {nullptr, 0};

const DWORD BankVersion = (10u << 16) + 7u;

// Resource record fields of the disk form.
enum
{
    DISK_TYPE = 4,
    DISK_DATA_OFFSET = 16,
    DISK_FLAGS = 24,
    DISK_BYTES = 52,
    DISK_LOOP_BYTES = 60,
    DISK_MT_TRACKS_OFFSET = 12,
    DISK_MT_TRACKS = 32,
    DISK_MT_STREAMED = 44,
    DISK_MT_BYTES = 96,
    MT_TRACK_ENTRY = 20,
    DISK_FLAG_STREAMED = 0x04,
    DISK_FLAG_LOOPING = 0x10,
};

DWORD BankWord(const _tdstBlockResourceDisk& R, INT Offset)
{
    return appGetLE32(R.aucBytes + Offset);
}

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
    if (gs_ASyncBankRequestList.Find(R) && !(eType == E_REQUEST_LOAD_BANK && pBank->eState == SND_E_BANK_UNLOAD_RUNNING))
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Incoherence in Async Bank Request List.");
    gs_ASyncBankRequestList.AddTail(R);
}

// Removes every matching request (the first only when bFirstOnly).
void RequestRemove(BYTE eType, _tdstBankElement* pBank, bool bFirstOnly)
{
    const _tdstASyncBankRequest R = {eType, pBank};
    INT Removed = 0;
    while (SNDPOSITION Pos = gs_ASyncBankRequestList.Find(R))
    {
        gs_ASyncBankRequestList.RemoveAt(Pos);
        Removed++;
        if (bFirstOnly)
            break;
    }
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
    switch (gs_pLoader->GetState())
    {
    case 0:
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
        gs_pUnLoader->Start(pBank);
        pBank->eState = SND_E_BANK_UNLOAD_RUNNING;
        gs_pUnLoader->Synchro();
        return false;
    case 1:
        gs_pUnLoader->Synchro();
        return false;
    case 2:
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

void CASyncBankLoader::Start(_tdstBankElement* pBank)
{
    if (!pBank || !m_bIdle || pBank->eState != SND_E_BANK_LOAD_PENDING || pBank->bLoaded)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Loading already in progress.");
        return;
    }
    m_eLoadingState = E_TEST_BANK_LOADED;
    m_hBankFile = -1;
    m_pResDisk = nullptr;
    m_lWaveFormAllocated = m_lResourcesBuilt = 0;
    m_bIdle = 0;
    m_pBank = pBank;
}

void CASyncBankLoader::Synchro()
{
    if (m_bIdle || m_eLoadingState == E_LOAD_BANK_DONE || m_eLoadingState == E_LOAD_BANK_ABORTED)
        return;
    if (m_eLoadingState == E_LOAD_BANK_ABORTING || !LoadWhole())
    {
        Abort();
        return;
    }
    m_eLoadingState = E_LOAD_BANK_DONE;
    SND_fn_vFreeSnd(m_pResDisk);
    m_pResDisk = nullptr;
    if (m_hBankFile != -1)
        SND_fn_vCloseFileSnd(m_hBankFile);
    m_hBankFile = -1;
    m_pBank = nullptr;
}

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

void CASyncBankLoader::Cancel()
{
    if (m_eLoadingState != E_LOAD_BANK_ABORTED && m_eLoadingState != E_LOAD_BANK_DONE)
        m_eLoadingState = E_LOAD_BANK_ABORTING;
}

bool CASyncBankLoader::LoadWhole()
{
    _tdstBankElement* B = m_pBank;
    if (B->bLoaded)
        return true;
    char File[SND_BANK_NAME + 8];
    char Platform = '1';
    SND_fn_bGetPlatformChar(&Platform);
    std::snprintf(File, sizeof(File), "%s.SB%c", B->szName, Platform);
    char Path[128];
    SND_fn_vResolveFileName(File, Path, sizeof(Path));
    m_hBankFile = SND_fn_hOpenFileReadSnd(Path);
    if (m_hBankFile == OPENFILESND_FAILED)
    {
        m_hBankFile = -1;
        SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, 3, "Problem while opening the bank file %s.", B->szName);
        return false;
    }
    _tdstBankHeader Header;
    if (SND_fn_ulReadFileSnd(m_hBankFile, SND_BANK_HEADER_SIZE, &Header) != SND_BANK_HEADER_SIZE ||
        Header.ulVersion != BankVersion)
    {
        SND_fn_vDisplayErrorf(SND_ERR_READ, 3, "The version of the bank %s is incorrect.", B->szName);
        return false;
    }
    // Every count and size is checked against the file before anything is
    // allocated for it.
    const QWORD Tables = (QWORD)Header.ulNbEvents * SND_BANK_EVENT_SIZE +
                         (QWORD)Header.ulNbResources * SND_RESOURCE_DISK_SIZE + Header.ulExtraDataSize +
                         (QWORD)Header.ulNbWaveForms * SND_BANK_WAVEFORM_ENTRY_SIZE;
    if (!SND_fn_bFileReachesSnd(m_hBankFile, SND_BANK_HEADER_SIZE + Tables))
    {
        SND_fn_vDisplayErrorf(SND_ERR_READ, 3, "The bank %s is shorter than its tables.", B->szName);
        return false;
    }
    SND_ASSERT_MSG(!B->pHeader, "Bank header should not be valid at this moment.");
    B->pHeader = static_cast<_tdstBankHeader*>(SND_fn_pvMallocSnd(SND_BANK_HEADER_SIZE));
    if (!B->pHeader)
        return false;
    *B->pHeader = Header;

    const DWORD E = Header.ulNbEvents, R = Header.ulNbResources, W = Header.ulNbWaveForms, X = Header.ulExtraDataSize;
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
            return false;
        B->ulNbEventsTable = E;
    }
    if (E && SND_fn_ulReadFileSnd(m_hBankFile, E * SND_BANK_EVENT_SIZE, B->pEvents) != E * SND_BANK_EVENT_SIZE)
        return false;
    if (R)
    {
        B->pResources = static_cast<_tdstBlockResourceMem*>(SND_fn_pvMallocSnd(R * (unsigned int)sizeof(_tdstBlockResourceMem)));
        m_pResDisk = static_cast<_tdstBlockResourceDisk*>(SND_fn_pvMallocSnd(R * SND_RESOURCE_DISK_SIZE));
        if (!B->pResources || !m_pResDisk)
            return false;
        std::memset(B->pResources, 0, R * sizeof(_tdstBlockResourceMem));
        if (SND_fn_ulReadFileSnd(m_hBankFile, R * SND_RESOURCE_DISK_SIZE, m_pResDisk) != R * SND_RESOURCE_DISK_SIZE)
            return false;
    }
    if (X)
    {
        B->pExtraData = static_cast<char*>(SND_fn_pvMallocSnd(X));
        if (!B->pExtraData || SND_fn_ulReadFileSnd(m_hBankFile, X, B->pExtraData) != X)
            return false;
    }
    // Sizes as the file gives them: the table's second words become addresses.
    DWORD* Sizes = nullptr;
    if (W)
    {
        B->pWaveForms = static_cast<_tdstWaveFormEntry*>(SND_fn_pvMallocSnd(W * SND_BANK_WAVEFORM_ENTRY_SIZE));
        Sizes = static_cast<DWORD*>(SND_fn_pvMallocSnd(W * 4));
        if (!B->pWaveForms || !Sizes)
        {
            SND_fn_vFreeSnd(Sizes);
            return false;
        }
        std::memset(B->pWaveForms, 0, W * SND_BANK_WAVEFORM_ENTRY_SIZE);
        if (SND_fn_ulReadFileSnd(m_hBankFile, W * SND_BANK_WAVEFORM_ENTRY_SIZE, B->pWaveForms) !=
            W * SND_BANK_WAVEFORM_ENTRY_SIZE)
        {
            SND_fn_vFreeSnd(Sizes);
            return false;
        }
        QWORD Total = SND_BANK_HEADER_SIZE + Tables;
        for (DWORD k = 0; k < W; k++)
        {
            Sizes[k] = B->pWaveForms[k].ulSizeOrAddress;
            B->pWaveForms[k].ulSizeOrAddress = 0;
            Total += Sizes[k];
        }
        if (!SND_fn_bFileReachesSnd(m_hBankFile, Total))
        {
            SND_fn_vDisplayErrorf(SND_ERR_READ, 3, "The bank %s is shorter than its waveforms.", B->szName);
            SND_fn_vFreeSnd(Sizes);
            return false;
        }
    }
    bool Ok = true;
    for (; m_lWaveFormAllocated < W && Ok; m_lWaveFormAllocated++)
    {
        _tdstWaveFormEntry& Entry = B->pWaveForms[m_lWaveFormAllocated];
        const DWORD Size = Sizes[m_lWaveFormAllocated];
        if (!Size)
            continue;
        void* Block = SND_fn_pvMallocSubBlock(Size, &Header.lAllocParam, (INT)(Entry.ulKind & 0xFF));
        if (!Block)
        {
            SND_fn_vDisplayErrorf(SND_ERR_OUT_OF_MEMORY, 3, "Problem while Allocating memory for Bank %s.", B->szName);
            Ok = false;
            break;
        }
        Entry.ulSizeOrAddress = PtrToAddr32(Block);
        if (SND_fn_lSubBlockTransfer(m_hBankFile, (INT)Size, Block, (INT)(Entry.ulKind & 0xFF)) != (INT)Size)
        {
            SND_fn_vDisplayError(SND_ERR_READ, "Problem while transfering data to memory.");
            m_lWaveFormAllocated++;
            Ok = false;
        }
    }
    for (; Ok && m_lResourcesBuilt < R; m_lResourcesBuilt++)
    {
        const _tdstBlockResourceDisk& Disk = m_pResDisk[m_lResourcesBuilt];
        _tdstBlockResourceMem* Mem = &B->pResources[m_lResourcesBuilt];
        const DWORD Type = BankWord(Disk, DISK_TYPE);
        char* Base = B->pExtraData;
        DWORD BaseSize = X;
        const bool Streamed = Type == TYPE_SAMPLE ? (Disk.aucBytes[DISK_FLAGS] & DISK_FLAG_STREAMED) != 0
                                                  : BankWord(Disk, DISK_MT_STREAMED) != 0;
        if ((Type == TYPE_SAMPLE || Type == TYPE_MULTITRACK) && !Streamed)
        {
            const INT Kind = SND_fn_lGetSubBlockId(&Disk);
            Base = nullptr;
            BaseSize = 0;
            for (DWORD k = 0; k < W; k++)
                if ((INT)(B->pWaveForms[k].ulKind & 0xFF) == Kind)
                {
                    Base = Addr32ToPtr<char>(B->pWaveForms[k].ulSizeOrAddress);
                    BaseSize = Sizes[k];
                    break;
                }
            SND_ASSERT_MSG(Base, "Error Wave Form Block Not found.");
            // The data a resource names must lie inside its block.
            QWORD End;
            if (Type == TYPE_SAMPLE)
                End = (QWORD)BankWord(Disk, DISK_DATA_OFFSET) + BankWord(Disk, DISK_BYTES) +
                      ((Disk.aucBytes[DISK_FLAGS] & DISK_FLAG_LOOPING) ? BankWord(Disk, DISK_LOOP_BYTES) : 0);
            else
            {
                const QWORD Tracks = (QWORD)BankWord(Disk, DISK_MT_TRACKS_OFFSET) +
                                     (QWORD)BankWord(Disk, DISK_MT_TRACKS) * MT_TRACK_ENTRY;
                End = Tracks > BankWord(Disk, DISK_MT_BYTES) ? Tracks : BankWord(Disk, DISK_MT_BYTES);
            }
            if (!Base || End > BaseSize)
            {
                SND_fn_vDisplayError(SND_ERR_READ, "Resource data outside its waveform block.");
                Mem->bIsLoaded = 0;
                continue;
            }
        }
        SND_fn_bLoadResBinarySnd(const_cast<_tdstBlockResourceDisk*>(&Disk), Mem, Base, Base, BaseSize);
    }
    SND_fn_vFreeSnd(Sizes);
    if (!Ok)
        return false;
    for (DWORD i = 0; i < E; i++)
        if (!SND_fn_bInitBinEvent(&B->pEvents[i], B->pExtraData, X))
            _snd_assert_message("FALSE", __FILE__, __LINE__, "Problem with initilisation of BlockEvent");
    return true;
}

void CASyncBankLoader::Abort()
{
    if (m_hBankFile != -1)
        SND_fn_vCloseFileSnd(m_hBankFile);
    m_hBankFile = -1;
    if (_tdstBankElement* B = m_pBank)
    {
        for (DWORD i = 0; B->pEvents && i < B->ulNbEventsTable; i++)
            B->pEvents[i].ulFlags &= ~(DWORD)SND_EVT_LOADED;
        for (DWORD i = 0; B->pResources && i < m_lResourcesBuilt; i++)
            SND_fn_vUnLoadResBinarySnd(&B->pResources[i]);
        for (DWORD k = 0; B->pWaveForms && k < m_lWaveFormAllocated; k++)
            if (B->pWaveForms[k].ulSizeOrAddress)
                SND_fn_vFreeSubBlock(Addr32ToPtr(B->pWaveForms[k].ulSizeOrAddress), (INT)(B->pWaveForms[k].ulKind & 0xFF));
        SND_fn_vFreeSnd(B->pWaveForms);
        B->pWaveForms = nullptr;
        FreeLoadedParts(B);
        SND_fn_vFreeSnd(B->pHeader);
        B->pHeader = nullptr;
    }
    SND_fn_vFreeSnd(m_pResDisk);
    m_pResDisk = nullptr;
    m_pBank = nullptr;
    m_lWaveFormAllocated = m_lResourcesBuilt = 0;
    m_eLoadingState = E_LOAD_BANK_ABORTED;
}

void* CASyncBankUnLoader::operator new(size_t Size)
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CASyncBankUnLoader::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

void CASyncBankUnLoader::Start(_tdstBankElement* pBank)
{
    if (!pBank || !m_bIdle || !pBank->bLoaded)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "UnLoading already in progress.");
        return;
    }
    m_bIdle = 0;
    m_eState = 0;
    m_pBank = pBank;
}

void CASyncBankUnLoader::Synchro()
{
    if (m_bIdle || m_eState == 4 || !m_pBank)
        return;
    _tdstBankElement* B = m_pBank;
    B->bLoaded = 0;
    const DWORD R = B->pHeader ? B->pHeader->ulNbResources : 0, W = B->pHeader ? B->pHeader->ulNbWaveForms : 0;
    for (DWORD i = 0; B->pEvents && i < B->ulNbEventsTable; i++)
    {
        SND_fn_vStopEventBeforeUnloadSound(&B->pEvents[i]);
        B->pEvents[i].ulFlags &= ~(DWORD)SND_EVT_LOADED;
    }
    for (DWORD i = 0; B->pResources && i < R; i++)
        SND_fn_vStopBeforeUnLoadResSnd(&B->pResources[i]);
    SND_fn_vSynchroSound();
    for (DWORD i = 0; B->pResources && i < R; i++)
        SND_fn_vUnLoadResBinarySnd(&B->pResources[i]);
    FreeLoadedParts(B);
    for (DWORD k = 0; B->pWaveForms && k < W; k++)
        if (B->pWaveForms[k].ulSizeOrAddress)
            SND_fn_vFreeSubBlock(Addr32ToPtr(B->pWaveForms[k].ulSizeOrAddress), (INT)(B->pWaveForms[k].ulKind & 0xFF));
    SND_fn_vFreeSnd(B->pWaveForms);
    B->pWaveForms = nullptr;
    SND_fn_vFreeSnd(B->pHeader);
    B->pHeader = nullptr;
    m_pBank = nullptr;
    m_eState = 4;
}

INT CASyncBankUnLoader::GetState()
{
    if (m_bIdle)
        return 0;
    if (m_eState == 4)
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
    gs_ASyncBankRequestList.RemoveAll();
    while (!gs_BankList.IsEmpty())
    {
        _tdstBankElement* B = gs_BankList.GetHead();
        if (B->bLoaded && !SND_fn_bUnLoadBank(B->szName))
            Result = 0;
        gs_BankList.RemoveHead();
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

_tdstBankElement* SndFindBank(const char* szName)
{
    return szName ? FindBank(szName) : nullptr;
}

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
        RequestRemove(E_REQUEST_UNLOAD_BANK, B, false);
        B->eState = SND_E_BANK_LOAD_DONE;
        return B;
    case SND_E_BANK_UNLOAD_RUNNING:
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
            gs_pLoader->Cancel();
            B->eState = SND_E_BANK_UNLOAD_RUNNING;
            return B;
        }
        // The loader is done with it: its result first, then the unload.
        ExecuteLoad(B);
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
        B->eState = SND_E_BANK_UNLOAD_DONE;
        return B;
    case SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING:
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

UBOOL SND_fn_bLoadBank(const char* szName)
{
    if (!gs_bInitBankDone)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Cannot load Bank until InitDataLoad succeded.");
        return 0;
    }
    SND_ASSERT_MSG(gs_eLoadingMode == E_LOADING_MODE_BANK,
                   "This function cannot be called since project is not set for Bank loading.");
    SND_ENTER_CRITICAL();
    _tdstBankElement* B = fn_hLoadBankASync(szName);
    UBOOL Result = 0;
    if (B)
    {
        do
            fn_vSynchroLoadBank();
        while (fn_eTestLoadBank(B) == 2);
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
        while (fn_eTestUnLoadBank(B) == 1)
            fn_vSynchroLoadBank();
        Result = B->eState == SND_E_BANK_UNLOAD_DONE;
    }
    SND_QUIT_CRITICAL();
    return Result;
}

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
    if (!B || !B->pEvents || lIndex < 0 || (DWORD)lIndex >= B->ulNbEventsTable)
        return nullptr;
    return &B->pEvents[lIndex];
}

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
        _tdstBankElement* B = gs_BankList.GetNext(Pos);
        if (!B->bLoaded)
            continue;
        SND_fn_bUnLoadBank(B->szName);
        SND_fn_bLoadBank(B->szName);
    }
}

void SND_fn_vSetBankSetList(const BYTE* pSets, DWORD ulCount, const BYTE* pData)
{
    SND_fn_vResetBankSetList();
    gs_eLoadingMode = ulCount ? E_LOADING_MODE_BANK_SET : E_LOADING_MODE_BANK;
    if (!ulCount || !pSets)
        return;
    QWORD Bytes = (QWORD)ulCount * SND_BANK_SET_SIZE;
    for (DWORD i = 0; i < ulCount; i++)
        Bytes += (QWORD)appGetLE32(pSets + i * SND_BANK_SET_SIZE + 44) * SND_BANK_SET_ENTRY_SIZE;
    BYTE* Block = Bytes <= 0x7FFFFFFF ? static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)Bytes)) : nullptr;
    if (!Block)
        return;
    std::memcpy(Block, pSets, (size_t)ulCount * SND_BANK_SET_SIZE);
    BYTE* Entries = Block + (size_t)ulCount * SND_BANK_SET_SIZE;
    for (DWORD i = 0; i < ulCount; i++)
    {
        BYTE* Set = Block + i * SND_BANK_SET_SIZE;
        const DWORD Count = appGetLE32(Set + 44);
        appPutLE32(Set + 36, 5);
        appPutLE32(Set + 40, Count ? PtrToAddr32(Entries) : 0);
        if (Count)
            std::memcpy(Entries, pData + appGetLE32(pSets + i * SND_BANK_SET_SIZE + 40),
                        (size_t)Count * SND_BANK_SET_ENTRY_SIZE);
        for (DWORD e = 0; e < Count; e++, Entries += SND_BANK_SET_ENTRY_SIZE)
        {
            appPutLE32(Entries + 36, 0);
            appPutLE32(Entries + 40, 0);
        }
    }
    gs_BankSetList = {Block, ulCount};
}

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
