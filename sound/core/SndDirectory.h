// Where each sound data file lies: the master data directory, partial
// directories added by the game, the language sub-directory of a localised
// project, and the table of contents that lists the files (SndToc.h).
#pragma once

#include "core/CoreTypes.h"

enum
{
    SND_DIRECTORY_PATH = 256,
    SND_LANGUAGE_NAME = 10, // nine characters and the terminator
};

extern char g_czSndMasterDirectory[SND_DIRECTORY_PATH];
extern char g_czSoundSoftDirectory[SND_DIRECTORY_PATH];
extern char g_czCurrentLang[SND_LANGUAGE_NAME];

// Directories given by the game: every '/' becomes a backslash and the path
// must end in one (error 47 otherwise, nothing changed).
void SND_fn_vSetMasterDirectory(const char* szPath);
void SND_fn_vAddPartialDirectory(const char* szPath);
void SND_fn_vPurgeAllDirectories();
UBOOL SND_fn_bIsDataDirectory(const char* szPath);
INT SndPartialDirectoryCount();
void SND_fn_vSetSoftDirectory(const char* szPath);

// A new language (compared without regard to case) is kept; when one was set
// before, the project's localised data is reloaded.
void SND_fn_vSetCurrentLanguage(const char* szLanguage);
void SND_fn_vSetCurrentLangDirectory(const char* szLanguage);
const char* SND_fn_szGetCurrentLangDirectory();

// Out = directory (+ language + separator) + name; false when it would not
// fit in ulSize characters with the terminator.
UBOOL fn_bGeneratePath(const char* szDirectory, const char* szName, char* szOut, unsigned int ulSize,
                       UBOOL bWithLanguage);
// The full name of a data file, at most ulSize - 1 characters; the relative
// name itself (with error 12) when it is found nowhere.
void SND_fn_vResolveFileName(const char* szRelative, char* szResult, unsigned int ulSize);
void SND_fn_vResolveProjectFileName(const char* szRelative, char* szResult, unsigned int ulSize);

// The stream module, with the project's number of streams and prefetch length.
UBOOL SND_fn_bInitSourceStreamingModule();
void SND_fn_vDesInitSourceStreamingModule();
