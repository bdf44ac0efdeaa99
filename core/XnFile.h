// Whole-file helpers over a file manager: package search, reading and saving
// a whole file as a string or byte array, and the screenshot bitmap writer.
//
// Files are opened with no flags and GNull as the error device, so a file
// that cannot be opened is a silent false.
#pragma once

#include "core/CoreTypes.h"
#include "core/FGuid.h"
#include "core/XnString.h"

class FArchive;
class FFileManager;
class FOutputDevice;

/*-----------------------------------------------------------------------------
	Package search.
-----------------------------------------------------------------------------*/

// Size of the file-name buffer appFindPackageFile fills.
enum { PACKAGE_FILENAME_SIZE = 256 };

// What the package search reads of the system object: its package paths
// (each a directory prefix, "*" and an extension, e.g. "Maps/*.vqm"), its
// cache directory and cache extension (with its leading dot), and the current
// language. The system object points these at its own settings when it is
// created; while they are null there are no paths, no cache and the language
// is "int".
struct FPackageSearchSettings
{
    const TArray<FString>* Paths;
    const FString* CachePath;
    const FString* CacheExt;
    const char* (*GetLanguage)();
};
extern FPackageSearchSettings GPackageSearch;

// Finds the file of package In (with or without its extension) through
// GFileManager: the name as given, then each search path (in a localised run
// first in its "<name>.<language>_<ext>" form), then the download cache when
// Guid is given, then the same places listed without regard to case. Out
// (PACKAGE_FILENAME_SIZE characters) gets the file's name. A name of 200 or
// more characters, one ending in ".so", and (beyond the name as given) one
// holding a path or drive ("/", "\\", ":" or "..") is never found; a
// candidate that does not fit Out is skipped.
UBOOL appFindPackageFile(const char* In, const FGuid* Guid, char* Out);

/*-----------------------------------------------------------------------------
	Whole files.
-----------------------------------------------------------------------------*/

// Reads the whole file. False (Result empty) when it cannot be opened or
// read; 16-bit text with a byte-order mark (either byte order) becomes 8-bit,
// characters above 255 turning into 0x7F; other bytes are copied as they are.
UBOOL appLoadFileToString(FString& Result, const char* Filename, FFileManager* FileManager);
// What appLoadFileToStringExact found.
enum ELoadText
{
    LOADTEXT_Exact,      // the text holds the whole file
    LOADTEXT_Missing,    // there is no such file
    LOADTEXT_Unreadable, // the file exists but cannot be read
    LOADTEXT_Lossy,      // the text cannot hold all of the file: 16-bit characters above 255, or bytes after a zero
};
// appLoadFileToString that tells why the text is not the whole file; Reason
// gets a short description for LOADTEXT_Unreadable and LOADTEXT_Lossy. A
// lossy text still holds what appLoadFileToString gives.
ELoadText appLoadFileToStringExact(FString& Result, const char* Filename, FFileManager* FileManager, FString& Reason);
// Reads the whole file. False (Result empty) when it cannot be opened or read.
UBOOL appLoadFileToArray(TArray<BYTE>& Result, const char* Filename, FFileManager* FileManager);

// Writes the characters (no terminator) as the whole file. The text goes to
// a new file beside the target, which then replaces it (the manager's Move),
// so a failed save leaves the old file as it was. False for an empty string
// (no file is made) and for every failure to create, write, close or move;
// a failure is logged (GLog) with the manager's reason.
UBOOL appSaveStringToFile(const FString& String, const char* Filename, FFileManager* FileManager);
// The same for bytes: writes the array (which may be empty) as the whole
// file, through a new file that replaces the old one only once complete.
UBOOL appSaveArrayToFile(const TArray<BYTE>& Bytes, const char* Filename, FFileManager* FileManager);

// A writer of a new file beside Filename, under a name that no entry has yet
// (TempName gets it): Filename followed by ".tmp" and eight random hex
// digits. A name taken meanwhile only makes it try another; any other
// failure ends the attempts. Null when none
// can be made. Every failure goes to Error, which the writer keeps as its
// own error device.
FArchive* appCreateTempFileWriter(FFileManager* FileManager, const char* Filename, FString& TempName,
                                  FOutputDevice* Error);

/*-----------------------------------------------------------------------------
	Screenshots.
-----------------------------------------------------------------------------*/

// Writes Width x Height pixels (32-bit words, row 0 first; each pixel's three
// lowest-addressed bytes, blue-green-red for 0xAARRGGBB) as a 24-bit bitmap
// named Pattern followed by the next free five-digit number and ".bmp". An
// existing file is never overwritten: its number is passed over and the call
// answers false. A failed write leaves no file.
UBOOL appCreateBitmap(const char* Pattern, INT Width, INT Height, DWORD* Data, FFileManager* FileManager);
// The number the next screenshot takes; -1 until the first call of the run
// searches for the first free one.
extern INT BitmapIndex;
