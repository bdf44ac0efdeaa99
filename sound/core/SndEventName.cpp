/*
 * Loads and unloads the event-name records of a map and looks up editor ids by the CRC of a name.
 * The map functions build the table file's name, create the shared converter when needed and hand
 * over to it. Both loading and unloading fetch the map's record list from the file through
 * bGetEventListAndNbOfEvent, one to insert the records into the tree and the other to know which
 * to remove. The converter is destroyed once an unload leaves the tree empty.
 */
#include "sound/core/SndEventName.h"

#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndFile.h"

#include <cstdio>
#include <cstring>

DWORD CRC32::s_aulTable[256];
bool CRC32::s_bTableReady = false;
// Null until the first map is loaded, and again after fn_vDestroyEventNameConverter.
CEventNameConverter* g_pEventNameConverter = nullptr;

// Mirrors the lowest lBits bits by moving them one at a time from the bottom of the input to the
// bottom of the result. With 3 bits, 6 (110) becomes 3 (011).
DWORD CRC32::ReverseBit(DWORD ulValue, INT lBits)
{
    DWORD Out = 0;
    for (INT i = 0; i < lBits; i++, ulValue >>= 1)
        Out = (Out << 1) | (ulValue & 1);
    return Out;
}

void CRC32::InitializeTable()
{
    const DWORD Polynomial = 0x04C11DB7u;
    for (DWORD i = 0; i < 256; i++)
    {
        // The remainder is worked out from the highest bit down, while CalcCRC32 shifts to the
        // right, so both the index and the result are mirrored. Index 1 starts as 0x80000000, ends
        // the eight steps as 0x690CE0EE and is stored as 0x77073096.
        DWORD Value = ReverseBit(i, 8) << 24;
        for (INT b = 0; b < 8; b++)
            Value = (Value << 1) ^ ((Value & 0x80000000u) ? Polynomial : 0);
        s_aulTable[i] = ReverseBit(Value, 32);
    }
    s_bTableReady = true;
}

DWORD CRC32::CalcCRC32(const char* szText)
{
    if (!s_bTableReady)
        InitializeTable();
    DWORD Crc = 0xFFFFFFFFu;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(szText); *p; p++)
        Crc = (Crc >> 8) ^ s_aulTable[(Crc ^ *p) & 0xFF];
    // The final inversion is part of the standard CRC; the text "123456789" gives 0xCBF43926. The
    // file's CRCs are compared with this value, so a change here would make every lookup fail.
    return ~Crc;
}

namespace
{
const char CorruptTable[] = "ERROR: Error reading, Event table file name ! (It's corrupted).";
enum { EVENT_RECORD = 8, TABLE_HEADER = 8 };

// Map names compare without regard to case.
bool SameMapName(const char* Stored, DWORD Length, const char* szMapName)
{
    // The stored name has no terminator. Comparing the lengths first keeps the loop inside both
    // names and rejects names that only share a beginning.
    if (std::strlen(szMapName) != Length)
        return false;
    for (DWORD i = 0; i < Length; i++)
    {
        const BYTE a = (BYTE)Stored[i], b = (BYTE)szMapName[i];
        // Only A to Z are folded, by adding 32; other bytes must match exactly.
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}
} // namespace

// Reads the header twice, first its eight fixed bytes to learn its size and then the whole of it,
// and walks its map entries to find the list. The caller must release the returned block with
// SND_fn_vFreeSnd. The event count is written only on success.
BYTE* CEventNameConverter::bGetEventListAndNbOfEvent(INT hFile, const char* szMapName, DWORD* pulNbEvents)
{
    // Read into the sound heap: a disc image read lands where the IOP can
    // reach, which a buffer on the stack need not be.
    BYTE* const Head = static_cast<BYTE*>(SND_fn_pvMallocSnd(TABLE_HEADER));
    if (!Head)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "CEventNameConverter::bGetEventListOffsetAndNbOfEvent> Cannot allocate sufficient memory to load event table file.");
        return nullptr;
    }
    SND_fn_ulSeekFileSnd(hFile, 0, SND_E_SEEK_SET);
    const bool bRead = SND_fn_ulReadFileSnd(hFile, TABLE_HEADER, Head) == TABLE_HEADER;
    // Bytes 0 to 3 hold the size of the whole header part, these eight bytes included, and bytes 4
    // to 7 the number of maps.
    const DWORD HeaderSize = bRead ? appGetLE32(Head) : 0, NbMaps = bRead ? appGetLE32(Head + 4) : 0;
    SND_fn_vFreeSnd(Head);
    if (!bRead)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, CorruptTable);
        return nullptr;
    }
    // The header part is checked against the file before it is taken.
    if (HeaderSize < TABLE_HEADER || !SND_fn_bFileReachesSnd(hFile, HeaderSize))
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, CorruptTable);
        return nullptr;
    }
    BYTE* Header = static_cast<BYTE*>(SND_fn_pvMallocSnd(HeaderSize));
    if (!Header)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "CEventNameConverter::bGetEventListOffsetAndNbOfEvent> Cannot allocate sufficient memory to load event table file.");
        return nullptr;
    }
    // Back to the start, because HeaderSize also counts the eight bytes already read.
    SND_fn_ulSeekFileSnd(hFile, 0, SND_E_SEEK_SET);
    if (SND_fn_ulReadFileSnd(hFile, HeaderSize, Header) != HeaderSize)
    {
        SND_fn_vFreeSnd(Header);
        _snd_assert_message("FALSE", __FILE__, __LINE__, CorruptTable);
        return nullptr;
    }
    DWORD At = TABLE_HEADER, ListOffset = 0, NbEvents = 0;
    bool Found = false;
    // An entry is a 16-bit name length, the name, the list's offset and its event count. For a
    // 5-letter name in the first entry, at 8, the offset lies at 15, the count at 19 and the next
    // entry starts at 23.
    for (DWORD i = 0; i < NbMaps && !Found; i++)
    {
        if (At + 2 > HeaderSize)
            break;
        const DWORD Length = appGetLE16(Header + At);
        // The whole entry must lie inside the header before its name or numbers are read. An entry
        // that runs over ends the search, and the map is then reported as not found.
        if ((QWORD)At + 2 + Length + 8 > HeaderSize)
            break;
        const char* Name = reinterpret_cast<const char*>(Header + At + 2);
        if (SameMapName(Name, Length, szMapName))
        {
            ListOffset = appGetLE32(Header + At + 2 + Length);
            NbEvents = appGetLE32(Header + At + 6 + Length);
            Found = true;
        }
        At += 2 + Length + 8;
    }
    SND_fn_vFreeSnd(Header);
    if (!Found)
    {
        char Text[SND_REPORT_TEXT];
        std::snprintf(Text, sizeof(Text), "CEventNameConverter::bGetEventListOffsetAndNbOfEvent> Map %s not found.",
                      szMapName);
        _snd_assert_message("FALSE", __FILE__, __LINE__, Text);
        return nullptr;
    }
    // The product needs 64 bits: a count of 0x20000000 makes 0x100000000 bytes, which would be 0
    // in 32 bits and would slip through the size test below.
    const QWORD ListBytes = (QWORD)NbEvents * EVENT_RECORD;
    if (!SND_fn_bFileReachesSnd(hFile, (QWORD)ListOffset + ListBytes))
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, CorruptTable);
        return nullptr;
    }
    // The extra byte keeps the request above zero for a map without events, as a null result would
    // be taken for a failure.
    BYTE* List = static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)ListBytes + 1));
    if (!List)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "CEventNameConverter::bGetEventListOffsetAndNbOfEvent> Cannot allocate sufficient memory to load event list.");
        return nullptr;
    }
    SND_fn_ulSeekFileSnd(hFile, (INT)ListOffset, SND_E_SEEK_SET);
    if (ListBytes && SND_fn_ulReadFileSnd(hFile, (unsigned int)ListBytes, List) != ListBytes)
    {
        SND_fn_vFreeSnd(List);
        _snd_assert_message("FALSE", __FILE__, __LINE__, CorruptTable);
        return nullptr;
    }
    *pulNbEvents = NbEvents;
    return List;
}

UBOOL CEventNameConverter::bLoadEventsForSpecificMap(const char* szMapName, const char* szFileName)
{
    const INT hFile = SND_fn_hOpenFileReadSnd(szFileName);
    if (hFile == OPENFILESND_FAILED)
    {
        SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, 0,
                              "Event table file name is invalid ! Cannot find the following file : %s", szFileName);
        return 0;
    }
    DWORD NbEvents = 0;
    BYTE* List = bGetEventListAndNbOfEvent(hFile, szMapName, &NbEvents);
    if (!List)
    {
        SND_fn_vCloseFileSnd(hFile);
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "CEventNameConverter::bLoadEventsForSpecificMap> bGetEventListOffsetAndNbOfEvent() failed");
        return 0;
    }
    bool Ok = true;
    // A record holds the CRC first and the id four bytes later, while the descriptor takes the id
    // first. The loop stops when a node cannot be allocated; records inserted before that stay in
    // the tree.
    for (DWORD i = 0; i < NbEvents && Ok; i++)
        Ok = m_Tree.Insert(CEventIdDecriptor(appGetLE32(List + i * EVENT_RECORD + 4), appGetLE32(List + i * EVENT_RECORD)));
    SND_fn_vFreeSnd(List);
    SND_fn_vCloseFileSnd(hFile);
    return Ok;
}

UBOOL CEventNameConverter::bUnloadEventsForSpecificMap(const char* szMapName, const char* szFileName)
{
    const INT hFile = SND_fn_hOpenFileReadSnd(szFileName);
    if (hFile == OPENFILESND_FAILED)
    {
        SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, 0, "ERROR: %s is missing. We need it to work correctly", szFileName);
        return 0;
    }
    DWORD NbEvents = 0;
    BYTE* List = bGetEventListAndNbOfEvent(hFile, szMapName, &NbEvents);
    SND_fn_vCloseFileSnd(hFile);
    if (!List)
        return 0;
    // The tree compares CRCs only, so the id can be 0 here. A record that is no longer in the tree
    // is passed over.
    for (DWORD i = 0; i < NbEvents; i++)
        m_Tree.Remove(CEventIdDecriptor(0, appGetLE32(List + i * EVENT_RECORD)));
    SND_fn_vFreeSnd(List);
    return 1;
}

UBOOL CEventNameConverter::bUnloadAllEvents()
{
    // The tree keeps its sentinel node, so events can be loaded into it again.
    m_Tree.MakeEmpty();
    return 1;
}

DWORD CEventNameConverter::ulGetEditorIdFromSoundEventName(const char* szName)
{
    // An empty tree is reported but does not end the call; the search below then finds nothing and
    // gives the usual failure value.
    if (m_Tree.IsEmpty())
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "CEventNameConverter::ulGetEditorIdFromSoundEventName> No event loaded!");
    const CEventIdDecriptor& Found = m_Tree.Find(CEventIdDecriptor(0, CRC32::CalcCRC32(szName ? szName : "")));
    // This must be asked before Found is used. A failed search returns the tree's sentinel, which
    // holds the search key with id 0.
    if (!m_Tree.WasFound())
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "ERROR: Cannot find the following event in the *.et? table!");
        return 0xFFFFFFFFu;
    }
    return Found.m_ulEventId;
}

namespace
{
// "<project>.ET1" through the data directories.
void EventTableFile(char* szOut, unsigned int ulSize)
{
    char Platform = '1';
    SND_fn_bGetPlatformChar(&Platform);
    // The dot, "ET", the platform character and the terminator take five of the eight extra
    // characters.
    char Name[SND_PROJECT_NAME + 8];
    std::snprintf(Name, sizeof(Name), "%s.ET%c", SND_fn_cGetProjectName(), Platform);
    SND_fn_vResolveFileName(Name, szOut, ulSize);
}
} // namespace

UBOOL fn_bLoadEventNameTableForSpecificMap(const char* szMapName)
{
    if (!SND_fn_bIsEventNameInBinaryModeEnabled())
        return 1;
    char File[SND_FILE_NAME];
    EventTableFile(File, sizeof(File));
    if (!g_pEventNameConverter)
    {
        g_pEventNameConverter = new CEventNameConverter;
        // The converter can exist while its tree has no sentinel node. Destroying it sets the
        // pointer back to null, so both kinds of failed allocation end in the same test below.
        if (g_pEventNameConverter && !g_pEventNameConverter->IsValid())
            fn_vDestroyEventNameConverter();
        if (!g_pEventNameConverter)
        {
            _snd_assert_message("FALSE", __FILE__, __LINE__,
                                "fn_bLoadEventNameTableForSpecificMap> No more memory to allocate g_pEventNameConverter");
            return 0;
        }
    }
    return g_pEventNameConverter->bLoadEventsForSpecificMap(szMapName, File);
}

UBOOL fn_bUnloadEventNameTableForSpecificMap(const char* szMapName)
{
    if (!SND_fn_bIsEventNameInBinaryModeEnabled() || !g_pEventNameConverter)
        return 1;
    char File[SND_FILE_NAME];
    EventTableFile(File, sizeof(File));
    const UBOOL Result = g_pEventNameConverter->bUnloadEventsForSpecificMap(szMapName, File);
    // Tested after the unload, so the converter goes with the last event; the next load creates a
    // new one.
    if (g_pEventNameConverter->IsEmpty())
        fn_vDestroyEventNameConverter();
    return Result;
}

void fn_vDestroyEventNameConverter()
{
    // Deleting null does nothing, so this can be called with no converter. The pointer must be
    // cleared because the load function creates a converter only when it is null.
    delete g_pEventNameConverter;
    g_pEventNameConverter = nullptr;
}
