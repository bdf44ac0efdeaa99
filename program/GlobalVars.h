// The global-variable snapshot: every global of the program's engine layers
// goes back to its start-up value at each restart in place, except those
// declared XN_KEPT (console/ProgramData.h says which globals are restored).
//
// The program keeps the snapshot in memory (taken at the first pass through
// the restart point, restored at every later one) and can also store it in
// "GVSOFF.DAT" and read it back in a later run of the same build. The file is
// zlib's compress format of little-endian records, each a key, a length and
// that many bytes; the key 0xFFFFFFFF (no length follows) ends them. A key
// is a global's id in this build's symbol table; the first record, key 0,
// holds the build's identity. At most 4,194,304 bytes inflated.
#pragma once

#include "core/CoreTypes.h"

enum
{
    GVS_DATA_MAX = 4194304,       // inflated records, at most
    GVS_COMPRESSED_MAX = 1048576, // the stored file, at most
};
constexpr DWORD GVS_KEY_BUILD = 0;
constexpr DWORD GVS_KEY_END = 0xFFFFFFFF;

// Nonzero when the global Name, of source file SourceFile, goes into the
// snapshot: 0 for the names and source files whose globals keep their live
// value across a restart. Lower-cases SourceFile in place.
INT IsVarNeedSave(const char* Name, char* SourceFile);

// Writes "GVSOFF.DAT" (on the host, else on the disc) from the live values
// of the restored globals: "GVSOFF.DAT saved" once it is written whole.
void SaveGVs();
// Reads "GVSOFF.DAT" and applies it, or refuses it whole with a message.
void LoadGVs();
// A stored snapshot as read from the file: true, after applying it (when
// Apply is set), when it inflates to records that hold this build's
// identity, only globals of this build with their lengths, and the end
// marker. Otherwise false, nothing applied, and Error (when given) says why.
UBOOL ApplyGVs(const BYTE* File, INT Size, UBOOL Apply = 1, const char** Error = nullptr);
// The same checks on records already inflated, applying nothing.
UBOOL CheckGVs(const BYTE* Data, INT Size, const char** Error = nullptr);

// Takes the in-process snapshot (console/ProgramData.h), after checking
// that no restored global points into the engine heap (fatal, naming them).
void TakeGlobalsSnapshot();
