/*
 * Turns the relative name of a sound file into a path to open, by trying the partial directories
 * and the master directory, with or without the current language's sub-directory. The directory
 * setters check and normalise a path before storing it. The resolvers join directory and name
 * through fn_bGeneratePath and report a name they cannot place. The master directory must be set
 * before a partial one is accepted, and the language decides which candidates are formed. Paths
 * live in fixed 256-character buffers, so a path that does not fit is an outcome of its own,
 * distinct from a missing file.
 */
#include "sound/core/SndDirectory.h"

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndStrmFile.h"
#include "sound/core/SndString.h"
#include "sound/core/SndThread.h"
#include "sound/core/SndToc.h"

#include <cstdio>
#include <cstring>

// An empty string means the master directory is not set, which is what SND_fn_vAddPartialDirectory
// tests.
char g_czSndMasterDirectory[SND_DIRECTORY_PATH] = "";
char g_czSoundSoftDirectory[SND_DIRECTORY_PATH] = "";
char g_czCurrentLang[SND_LANGUAGE_NAME] = "";

namespace
{

// A list node with its own copy of the path, already normalised and ending in a separator, so a
// name can be appended directly.
struct FPartialDirectory
{
    char szPath[SND_DIRECTORY_PATH];
    FPartialDirectory* pNext;
    FPartialDirectory* pPrev;
};

// Head and tail are both null when the list is empty, and lCount follows the number of nodes.
// Order matters: earlier nodes are searched first.
struct FPartialDirectoryList
{
    FPartialDirectory* pHead;
    FPartialDirectory* pTail;
    INT lCount;
};

FPartialDirectoryList gs_stDataPartialDirectoryList = {nullptr, nullptr, 0};

// A language sub-directory's room beyond its parent.
enum { LANGUAGE_ROOM = 12 };

const char FinalSeparator[] = "path string must include final \\ or /.";

// Copies a directory given by the game with its separators made backslashes;
// false when it does not fit.
bool CopyDirectory(const char* szPath, char* szOut)
{
    // At most 255 characters are accepted, leaving room for the terminator, which the loop copies
    // too because it runs to i == Length. szOut must hold SND_DIRECTORY_PATH characters and is
    // untouched on failure.
    const size_t Length = std::strlen(szPath);
    if (Length >= SND_DIRECTORY_PATH)
        return false;
    for (size_t i = 0; i <= Length; i++)
        szOut[i] = szPath[i] == '/' ? '\\' : szPath[i];
    return true;
}

bool EndsWithSeparator(const char* szPath)
{
    // The length is tested first so that an empty string is not indexed at -1.
    const size_t Length = std::strlen(szPath);
    return Length && szPath[Length - 1] == SND_fn_cGetDirectorySeparator();
}

// Whether Path names Directory, or Directory's language sub-directory.
bool IsDirectoryOrLanguage(const char* szPath, const char* szDirectory, bool& bTooLong)
{
    if (SND_fn_lStriCmp(szPath, szDirectory) == 0)
        return true;
    if (!g_czCurrentLang[0])
        return false;
    // The room covers nine language characters, a separator and the terminator. A directory of 243
    // characters goes on, giving at most 243 + 9 + 1 = 253 characters; one of 244 is reported
    // through bTooLong, so the snprintf below cannot cut the name and compare a wrong one.
    if (std::strlen(szDirectory) + LANGUAGE_ROOM >= SND_DIRECTORY_PATH)
    {
        bTooLong = true;
        return false;
    }
    char WithLanguage[SND_DIRECTORY_PATH];
    std::snprintf(WithLanguage, sizeof(WithLanguage), "%s%s%c", szDirectory, g_czCurrentLang,
                  SND_fn_cGetDirectorySeparator());
    return SND_fn_lStriCmp(szPath, WithLanguage) == 0;
}

// The first candidate that exists, each formed in a 256-character buffer. A
// candidate that does not fit ends the search.
enum ETry
{
    TRY_FOUND,
    TRY_MISSING,
    TRY_TOO_LONG,
};

// szFound must hold 256 characters and is written only on TRY_FOUND, so a failed try leaves the
// caller's buffer alone.
ETry TryDirectory(const char* szDirectory, const char* szName, bool bWithLanguage, char* szFound)
{
    char Candidate[SND_DIRECTORY_PATH];
    if (!fn_bGeneratePath(szDirectory, szName, Candidate, sizeof(Candidate), bWithLanguage))
        return TRY_TOO_LONG;
    if (!SND_fn_bTestFileExistSnd(Candidate))
        return TRY_MISSING;
    std::memcpy(szFound, Candidate, sizeof(Candidate));
    return TRY_FOUND;
}

ETry TryPartials(const char* szName, bool bWithLanguage, char* szFound)
{
    // Directories are tried in the order they were added, so the first one holding the file wins.
    // Only TRY_MISSING moves on to the next; a candidate that is too long ends the search.
    for (FPartialDirectory* D = gs_stDataPartialDirectoryList.pHead; D; D = D->pNext)
    {
        const ETry Result = TryDirectory(D->szPath, szName, bWithLanguage, szFound);
        if (Result != TRY_MISSING)
            return Result;
    }
    return TRY_MISSING;
}

// Cuts the name to ulSize - 1 characters: with ulSize 4, "abcdef" becomes "abc". With ulSize 0
// nothing is written, not even a terminator.
void CopyResult(const char* szFrom, char* szResult, unsigned int ulSize)
{
    if (ulSize)
        std::snprintf(szResult, ulSize, "%s", szFrom);
}

// Also serves a candidate that was too long. The caller still receives a usable string, the
// relative name, and learns of the failure from the displayed error.
void NotFound(const char* szRelative, char* szResult, unsigned int ulSize)
{
    SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, SND_SEVERITY_ERROR, "File %s cannot be found in any DataDirectory",
                          szRelative);
    CopyResult(szRelative, szResult, ulSize);
}

} // namespace

// The path is checked in a local copy, so a refused one leaves the old master directory in place.
// The message about memory allocation is shown for a path of 256 characters or more. An empty path
// passes without a separator and unsets the directory.
void SND_fn_vSetMasterDirectory(const char* szPath)
{
    SND_ENTER_CRITICAL();
    char Copy[SND_DIRECTORY_PATH];
    if (!szPath)
        SND_fn_vDisplayError(SND_ERR_DIRECTORY, "Error in SND_fn_vSetMasterDirectory : Game send us a NULL pointer string");
    else if (!CopyDirectory(szPath, Copy))
        SND_fn_vDisplayError(SND_ERR_DIRECTORY, "Error in SND_fn_vSetMasterDirectory : Memory Allocation failed");
    else if (Copy[0] && !EndsWithSeparator(Copy))
        SND_fn_vDisplayErrorf(SND_ERR_DIRECTORY, 0, "Error in SND_fn_vSetMasterDirectory : %s", FinalSeparator);
    else
        std::memcpy(g_czSndMasterDirectory, Copy, sizeof(Copy));
    SND_QUIT_CRITICAL();
}

void SND_fn_vAddPartialDirectory(const char* szPath)
{
    SND_ENTER_CRITICAL();
    char Copy[SND_DIRECTORY_PATH];
    // The checks run in this order because the later ones need the normalised copy: "a/b/" and
    // "a\b\" must compare equal. An empty path is refused here, as it has no final separator. A
    // path that is already a data directory, or the current language's sub-directory of one, is
    // ignored without an error.
    if (!szPath)
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SndFile:SND_fn_vAddPartialDirectory : Game send us a NULL pointer string");
    else if (!g_czSndMasterDirectory[0])
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SndFile:SND_fn_vAddPartialDirectory : Game has not set the Master Directory.");
    else if (!CopyDirectory(szPath, Copy))
        SND_fn_vDisplayError(SND_ERR_DIRECTORY, "Error in SND_fn_vAddPartialDirectory : Memory Allocation failed");
    else if (!EndsWithSeparator(Copy))
        SND_fn_vDisplayErrorf(SND_ERR_DIRECTORY, 0, "Error in SND_fn_vAddPartialDirectory : %s", FinalSeparator);
    else if (!SND_fn_bIsDataDirectory(Copy))
    {
        FPartialDirectory* D = static_cast<FPartialDirectory*>(SND_fn_pvMallocSnd(sizeof(FPartialDirectory)));
        if (!D)
            SND_fn_vDisplayError(SND_ERR_DIRECTORY, "Error in SND_fn_vAddPartialDirectory : Memory Allocation failed");
        else
        {
            std::memcpy(D->szPath, Copy, sizeof(Copy));
            D->pNext = nullptr;
            // Appending at the tail keeps the search order equal to the order of addition. The
            // first node has no predecessor and becomes the head as well.
            D->pPrev = gs_stDataPartialDirectoryList.pTail;
            if (D->pPrev)
                D->pPrev->pNext = D;
            else
                gs_stDataPartialDirectoryList.pHead = D;
            gs_stDataPartialDirectoryList.pTail = D;
            gs_stDataPartialDirectoryList.lCount++;
        }
    }
    SND_QUIT_CRITICAL();
}

// Partial directories are refused after this until a master directory is set again. The language
// and the soft directory are kept.
void SND_fn_vPurgeAllDirectories()
{
    SND_ENTER_CRITICAL();
    g_czSndMasterDirectory[0] = 0;
    for (FPartialDirectory* D = gs_stDataPartialDirectoryList.pHead; D;)
    {
        // The link is read before the node that holds it is freed.
        FPartialDirectory* Next = D->pNext;
        SND_fn_vFreeSnd(D);
        D = Next;
    }
    gs_stDataPartialDirectoryList = {nullptr, nullptr, 0};
    SND_QUIT_CRITICAL();
}

// Checks the master directory first, then the partial ones, stopping at the first match. With the
// language "fr", both "D:\snd\" and "D:\snd\fr\" match a stored "D:\snd\". A stored directory too
// long for the language form ends the check with an error and 0.
UBOOL SND_fn_bIsDataDirectory(const char* szPath)
{
    bool TooLong = false;
    bool Found = IsDirectoryOrLanguage(szPath, g_czSndMasterDirectory, TooLong);
    for (FPartialDirectory* D = gs_stDataPartialDirectoryList.pHead; D && !Found && !TooLong; D = D->pNext)
        Found = IsDirectoryOrLanguage(szPath, D->szPath, TooLong);
    if (TooLong && !Found)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Invalid size of path.");
        return 0;
    }
    return Found;
}

INT SndPartialDirectoryCount()
{
    return gs_stDataPartialDirectoryList.lCount;
}

// Stored as given: separators are not converted or checked, a long path is cut to 255 characters
// and null empties it.
void SND_fn_vSetSoftDirectory(const char* szPath)
{
    std::snprintf(g_czSoundSoftDirectory, sizeof(g_czSoundSoftDirectory), "%s", szPath ? szPath : "");
}

void SND_fn_vSetCurrentLanguage(const char* szLanguage)
{
    if (!szLanguage)
        szLanguage = "";
    SND_ENTER_CRITICAL();
    if (SND_fn_lStriCmp(szLanguage, g_czCurrentLang) != 0)
    {
        // Read before the next call overwrites the name. The first language set triggers no
        // reload, while going from "fr" to "de", or from "fr" to none, does.
        const bool HadLanguage = g_czCurrentLang[0] != 0;
        SND_fn_vSetCurrentLangDirectory(szLanguage);
        if (HadLanguage)
            SND_fn_vReloadData();
    }
    SND_QUIT_CRITICAL();
}

// Stores the name without reloading anything. szLanguage must not be null;
// SND_fn_vSetCurrentLanguage replaces null by an empty string before calling. The copy keeps at
// most nine characters.
void SND_fn_vSetCurrentLangDirectory(const char* szLanguage)
{
    SND_ASSERT_MSG(std::strlen(szLanguage) < SND_LANGUAGE_NAME, "Language name is too long.");
    std::snprintf(g_czCurrentLang, sizeof(g_czCurrentLang), "%s", szLanguage);
}

const char* SND_fn_szGetCurrentLangDirectory()
{
    return g_czCurrentLang;
}

UBOOL fn_bGeneratePath(const char* szDirectory, const char* szName, char* szOut, unsigned int ulSize,
                       UBOOL bWithLanguage)
{
    if (!szDirectory || !szName || !szOut)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid entry.");
        return 0;
    }
    // No separator is inserted after the directory, so it must already end in one: "D:\snd\", "fr"
    // and "a.wav" give "D:\snd\fr\a.wav".
    const INT Length = bWithLanguage ? std::snprintf(szOut, ulSize, "%s%s%c%s", szDirectory, g_czCurrentLang,
                                                     SND_fn_cGetDirectorySeparator(), szName)
                                     : std::snprintf(szOut, ulSize, "%s%s", szDirectory, szName);
    // snprintf returns the length it wanted, without the terminator, so 255 fits a 256-character
    // buffer and 256 does not.
    if (Length < 0 || (unsigned int)Length >= ulSize)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Buffer of string name is too small");
        // Emptied so that a cut path is not mistaken for a real one.
        if (ulSize)
            szOut[0] = 0;
        return 0;
    }
    return 1;
}

void SND_fn_vResolveFileName(const char* szRelative, char* szResult, unsigned int ulSize)
{
    // Emptied first, so an invalid name yields an empty string rather than old contents.
    if (ulSize)
        szResult[0] = 0;
    if (!szRelative || !szRelative[0])
    {
        _snd_assert_message("szRelative && szRelative[0]", __FILE__, __LINE__, "Invalid file name.");
        return;
    }
    char Found[SND_DIRECTORY_PATH];
    const bool Language = g_czCurrentLang[0] != 0;
    ETry Result = TRY_MISSING;
    const INT Class = fn_eIsFileInTocAndLoc(szRelative);
    switch (Class)
    {
    case SND_E_TOC_LOCALISED:
    case SND_E_TOC_LISTED:
    {
        // A listed file is taken from the master directory without looking
        // when no partial directory holds it.
        const bool Localised = Class == SND_E_TOC_LOCALISED;
        // The table of contents already says whether the file is localised, so only that one form
        // is tried. The master path formed next is not tested on disk, so it can name a file that
        // is absent.
        Result = TryPartials(szRelative, Localised, Found);
        if (Result == TRY_MISSING)
            Result = fn_bGeneratePath(g_czSndMasterDirectory, szRelative, Found, sizeof(Found), Localised)
                         ? TRY_FOUND
                         : TRY_TOO_LONG;
        break;
    }
    case SND_E_TOC_NOT_LISTED:
        // For an unlisted file the disk decides: partial directories plain, then with the
        // language, then the master directory in the same two forms. A plain copy in a partial
        // directory thus hides a localised one. The language forms are skipped when no language is
        // set, as they would only add a bare separator.
        Result = TryPartials(szRelative, false, Found);
        if (Result == TRY_MISSING && Language)
            Result = TryPartials(szRelative, true, Found);
        if (Result == TRY_MISSING)
            Result = TryDirectory(g_czSndMasterDirectory, szRelative, false, Found);
        if (Result == TRY_MISSING && Language)
            Result = TryDirectory(g_czSndMasterDirectory, szRelative, true, Found);
        break;
    default:
        break;
    }
    if (Result == TRY_FOUND)
        CopyResult(Found, szResult, ulSize);
    else
        NotFound(szRelative, szResult, ulSize);
}

// Looks in the master directory alone, without partial directories or language, and requires the
// file to exist.
void SND_fn_vResolveProjectFileName(const char* szRelative, char* szResult, unsigned int ulSize)
{
    char Path[SND_DIRECTORY_PATH];
    if (fn_bGeneratePath(g_czSndMasterDirectory, szRelative, Path, sizeof(Path), 0) && SND_fn_bTestFileExistSnd(Path))
        CopyResult(Path, szResult, ulSize);
    else
        NotFound(szRelative, szResult, ulSize);
}

UBOOL SND_fn_bInitSourceStreamingModule()
{
    // Scales the configured length by 1/65536 after adding one: 32767 gives 0.5. The number of
    // streams must have been configured first, otherwise both getters assert and answer 0.
    const FLOAT Prefetch = (1.0f + (FLOAT)SND_fn_rGetStreamingPrefetchBufferLength()) / 65536.0f;
    return SND_fn_bInitStreamAsyncSnd(SND_fn_ulGetNumberOfStreams(), Prefetch);
}

void SND_fn_vDesInitSourceStreamingModule()
{
    SND_fn_vDesInitStreamAsyncSnd();
}
